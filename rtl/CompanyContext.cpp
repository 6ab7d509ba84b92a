/*
 * Opens, reopens and closes a company's three named connections and tracks which context is
 * current. Opening first closes what this context held, and a failure part way removes all three
 * connections again. setCurrent moves g_current and cData together, so the exported pointer
 * follows the current record.
 */
#include "CompanyContext.h"

#include <QSqlError>

namespace qen {

TCompanyRecord* cData = nullptr;
int iAMT_PointOfZelk = 2;
int iCST_PointOfZelk = 2;
int iUP_PointOfZelk = 4;
int iQTY_PointOfZelk = 2;
int iTAX_PointOfZelk = 2;
bool Prd_MarkIsNum = false;
quint8 DisplayChType = 0;

namespace {
CompanyContext* g_current = nullptr;
}

CompanyContext::CompanyContext(QString suffix) : suffix_(std::move(suffix)) {}

CompanyContext::~CompanyContext() {
    close();
    // Otherwise g_current and cData would point into a destroyed object. Another context that is
    // current stays so.
    if (g_current == this) setCurrent(nullptr);
}

int CompanyContext::language() const { return record.LanguageNo >= 0 && record.LanguageNo <= 2 ? record.LanguageNo : 0; }

bool CompanyContext::rocCalendar() const { return record.CalendarMode == 1; }

quint8 CompanyContext::displayChType() const {
    // Converts only when stored script and interface script differ. LanguageNo is read directly,
    // so an out-of-range 5 converts nothing, although language() reports it as 0.
    if (record.StoreChType == 0 && record.LanguageNo == 1) return 1;
    if (record.StoreChType == 1 && record.LanguageNo == 0) return 2;
    return 0;
}

void CompanyContext::open(const ConnectionSetting& setting) {
    close();
    setting_ = setting;
    try {
        Database::open(setting_, QStringLiteral("OrvData"), orvDataName());
        Database::open(setting_, QStringLiteral("JxxSystem"), systemName());
        Database::open(setting_, QStringLiteral("Template"), templateName());
    } catch (...) {
        // open_ is still false here, so close() would skip these connections; they are closed by
        // name instead.
        Database::close(orvDataName());
        Database::close(systemName());
        Database::close(templateName());
        throw;
    }
    open_ = true;
}

void CompanyContext::close() {
    // Datasets made for this company go before their connections.
    caches_.clear();
    // A context that was never opened leaves connections of the same names alone.
    if (!open_) return;
    Database::close(orvDataName());
    Database::close(systemName());
    Database::close(templateName());
    open_ = false;
}

bool CompanyContext::isOpen() const { return open_; }

void CompanyContext::reconnectOrvData() {
    // Tests that the connection is registered, not that it is open, so this also revives one shut
    // by closeOrvData.
    if (!QSqlDatabase::contains(orvDataName())) return;
    QSqlDatabase db = orvData();
    Database::dropStatementCache(db);
    db.close();
    if (!db.open()) throw DbError(QStringLiteral("The company database cannot be opened again: %1").arg(db.lastError().text()));
    // The new session does not inherit settings made on the old one, so the connection is prepared
    // again.
    Database::prepareConnection(db);
}

// The connection stays registered and open_ stays true, so close() still removes it later.
void CompanyContext::closeOrvData() {
    if (!QSqlDatabase::contains(orvDataName())) return;
    QSqlDatabase db = orvData();
    Database::dropStatementCache(db);
    db.close();
}

CompanyContext* CompanyContext::current() { return g_current; }
void CompanyContext::setCurrent(CompanyContext* ctx) {
    g_current = ctx;
    cData = ctx ? &ctx->record : nullptr;
}

CompanyContext& currentContext() {
    if (!g_current) throw DbError(QStringLiteral("No company is open."));
    return *g_current;
}

}  // namespace qen
