#pragma once
// One company's connections, its company record and its caches. Services take a context and read
// the language, calendar and display conversion from its record; the module keeps one current
// context that SetCompanyData fills and cData points at.

#include <QSqlDatabase>
#include <QString>
#include <any>
#include <map>
#include <memory>

#include "CompanyRecord.h"
#include "Database.h"

namespace qen {

class CompanyContext {
public:
    // The current context uses the alias names themselves; a second one adds `suffix` to them.
    explicit CompanyContext(QString suffix = {});
    ~CompanyContext();
    CompanyContext(const CompanyContext&) = delete;
    CompanyContext& operator=(const CompanyContext&) = delete;

    // Opens the three databases; throws DbError with a clear message.
    void open(const ConnectionSetting& setting);
    void close();
    bool isOpen() const;
    const ConnectionSetting& setting() const { return setting_; }

    // Connection names of the aliases ("OrvData", "JxxSystem", "Template" + suffix).
    QString orvDataName() const { return QStringLiteral("OrvData") + suffix_; }
    QString systemName() const { return QStringLiteral("JxxSystem") + suffix_; }
    QString templateName() const { return QStringLiteral("Template") + suffix_; }
    QSqlDatabase orvData() const { return QSqlDatabase::database(orvDataName(), false); }
    QSqlDatabase system() const { return QSqlDatabase::database(systemName(), false); }
    QSqlDatabase templateDb() const { return QSqlDatabase::database(templateName(), false); }
    Dialect dialect() const { return Dialect(setting_.engine); }

    // Disconnects and connects the company database again (when it is open).
    void reconnectOrvData();
    // Closes the company database, if it is held.
    void closeOrvData();

    TCompanyRecord record;

    // What the services read from the record.
    int language() const;          // LanguageNo: 0 Simplified, 1 Traditional, 2 English; others as 0
    bool rocCalendar() const;      // CalendarMode 1: ROC years
    quint8 displayChType() const;  // 1 stored GB shown as Big5, 2 stored Big5 shown as GB, 0 none

    // Per-context objects of the services (numbering tables, shared datasets ...), made on first use.
    template <typename T, typename Make>
    T& cache(const char* key, Make make) {
        auto it = caches_.find(key);
        if (it == caches_.end()) it = caches_.emplace(key, std::shared_ptr<void>(make())).first;
        return *static_cast<T*>(it->second.get());
    }
    void dropCache(const char* key) { caches_.erase(key); }
    void dropCaches() { caches_.clear(); }

    static CompanyContext* current();
    // Also points cData at the context's record (null for none).
    static void setCurrent(CompanyContext* ctx);

private:
    QString suffix_;
    ConnectionSetting setting_;
    bool open_ = false;
    std::map<std::string, std::shared_ptr<void>> caches_;
};

// The current context; throws when there is none.
CompanyContext& currentContext();

}  // namespace qen
