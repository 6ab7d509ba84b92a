#pragma once
// Expense claims driven through the claim object, on the engine of the run: detail expense
// accounts (6601 a debit account) and a heading account, a department, a claimant and a boss
// holding every right.

#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "Prompt.h"
#include "expense/ExpenseClaim.h"
#include "Edition.h"

namespace qen::test {

inline const QDate kClaimDate(2026, 3, 10);
inline QDateTime claimAt(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

class ExpenseClaimTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, DC, CLS) VALUES ('6601', 'Travel', 'D', '0'), "
                           "('6602', 'Meals', 'D', '0'), ('66', 'Expenses', 'D', '1')"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Claimant')"));
        makeClaim();
    }
    void TearDown() override {
        claim_.reset();
        other_.reset();
        PostingTest::TearDown();
    }
    // Claims of `usr` need approval by the boss.
    void addClaimFlow(const QString& usr) {
        addApprovalFlow(usr, "BX");
    }
    void makeClaim() { claim_ = std::make_unique<ExpenseClaim>(ctx()); }
    ExpenseClaim& claim() { return *claim_; }
    MSQLTable& head() { return claim_->head(); }
    LineTable& lines() { return claim_->lines(); }
    QString number() { return head().asString("BX_NO").trimmed(); }

    void start(const QDate& date = kClaimDate) {
        claim().newClaim();
        head().setValue("BX_DD", claimAt(date));
        claim().leaveDate();
        head().setValue("DEP", "D1");
        head().setValue("USR_NO", "SM1");
    }
    void line(const char* acc, const char* amt) {
        lines().append();
        lines().setValue("ACC_NO", acc);
        lines().setValue("AMT", D(amt).toVariant());
        lines().post();
    }
    bool save() {
        prompts_.shown.clear();
        return claim().save();
    }
    QString saveText() { return prompts_.shown.join(" / "); }
    // A stored claim of the lines (account, amount).
    QString storedClaim(std::initializer_list<std::pair<const char*, const char*>> rows) {
        start();
        for (const auto& [acc, amt] : rows) line(acc, amt);
        EXPECT_TRUE(save()) << saveText().toStdString();
        return number();
    }
    // "ITM:BX_ITM:AMT:BX_AMT" of the stored lines.
    QStringList storedLines(const QString& no) {
        QStringList out;
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT ITM, BX_ITM, AMT, BX_AMT FROM TF_BX WHERE BX_NO = ? ORDER BY ITM", {no}));
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), Decimal::fromVariant(q.value(2)).toString(2),
                               Decimal::fromVariant(q.value(3)).toString(2)}
                       .join(u':');
        return out;
    }
    // Another desk's connection (the bank side, an approver).
    QSqlDatabase other() {
        if (!other_) other_ = OpenDesk(company().setting(), ctx().record, "_other");
        return other_->orvData();
    }
    // The bank side pays a claim line, on its own connection.
    void pay(const QString& no, int bxItm, const char* amount) {
        Database::exec(other(), Sql("UPDATE TF_BX SET BX_AMT = ? WHERE BX_NO = ? AND BX_ITM = ?", {D(amount).toVariant(), no, bxItm}));
    }
    // "AMT/AMTN" of the stored lines.
    QStringList storedAmounts(const QString& no) {
        QStringList out;
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT AMT, AMTN FROM TF_BX WHERE BX_NO = ? ORDER BY ITM", {no}));
        while (q.next()) out << Decimal::fromVariant(q.value(0)).toString(2) + "/" + Decimal::fromVariant(q.value(1)).toString(2);
        return out;
    }

    ScriptedPrompter prompts_;
    std::unique_ptr<ExpenseClaim> claim_;
    std::unique_ptr<CompanyContext> other_;
};

}  // namespace qen::test
