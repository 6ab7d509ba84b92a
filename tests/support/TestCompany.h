#pragma once
// A fresh company for one test: three SQLite files in a private folder, or three PostgreSQL
// databases copied from a template that holds the installed schema. The engine comes from
// QEN_TEST_ENGINE ("sqlite", the default, or "pg" with QEN_TEST_PG, e.g. postgresql://postgres@127.0.0.1:55432).

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "CompanyContext.h"
#include "QtPrinters.h"
#include "Sql.h"

namespace qen::test {

bool usingPostgres();

class TestCompany {
public:
    explicit TestCompany(const QString& suffix = {});
    ~TestCompany();
    CompanyContext& ctx() { return *ctx_; }
    const ConnectionSetting& setting() const { return setting_; }
    QSqlDatabase orv() { return ctx_->orvData(); }
    QSqlDatabase sys() { return ctx_->system(); }
    QSqlDatabase tpl() { return ctx_->templateDb(); }
    // Runs a statement on the company database.
    void exec(const Sql& sql) { Database::exec(orv(), sql); }
    QVariant scalar(const Sql& sql) { return Database::scalar(orv(), sql); }
    int count(const QString& table, const Sql& where = {});

private:
    std::unique_ptr<QTemporaryDir> dir_;
    ConnectionSetting setting_;
    std::unique_ptr<CompanyContext> ctx_;
};

// Another desk on the same company: its own connection under its own name, the same company
// record, and its entry in the runtime's table of transaction depths made.
std::unique_ptr<CompanyContext> OpenDesk(const ConnectionSetting& setting, const TCompanyRecord& record,
                                         const QString& name);

// The usual fixture: one company as the current context (cData points at its record).
class CompanyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TestCompany& company() { return *company_; }
    CompanyContext& ctx() { return company_->ctx(); }
    std::unique_ptr<TestCompany> company_;
};

}  // namespace qen::test
