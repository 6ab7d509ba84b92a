// The switches of the account movement reports' condition dialogs, each case's rows against the
// stored rows of tests/bank/rows (the same on SQLite and PostgreSQL): the approval settings, the
// listed departments and a department with its sub-departments (documents without a department
// among them), the page per account and the account totals of the detail, the zero balances of
// the summary, and the account list. The bank book has approved and unapproved documents before
// and after the start date, an opening entry dated after the period, a dollar account, an
// account whose movements leave it at zero and a transfer line without an account, which both
// engines list first.
#include "Calendar.h"
#include "MovementFixture.h"
#include "StoredRows.h"
#include "bank/AccountMovements.h"

using namespace qen;
using namespace qen::test;

namespace {

const QDate kFrom(2026, 3, 10), kTo(2026, 3, 31);

class MovementSwitchesTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D3', 'Branch')"));
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('D2', 'D3')"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO) VALUES ('B4', 'Savings', '1', 'D2', '1002')"));
        // The cash account C1 (D1): before the start from the totals, from the documents of
        // February and of March before the 10th, in the period, and an opening entry of June.
        doc("BT", "CA", QDate(2026, 1, 15), "C1", true, {{"+", "100"}});
        doc("BT", "CB", QDate(2026, 2, 20), "C1", false, {{"+", "40"}});
        doc("BT", "CC", QDate(2026, 3, 5), "C1", true, {{"-", "15"}});
        doc("BT", "CD", QDate(2026, 3, 12), "C1", true, {{"+", "60.10"}});
        doc("BT", "CE", QDate(2026, 3, 20), "C1", false, {{"-", "20.20"}});
        doc("BT", "CF", QDate(2026, 6, 1), "C1", true, {{"+", "500"}}, "T");
        // The bank account B1 (D2): a transfer to C1 and the dollar account, a deposit of the
        // sub-department D3 and one without a department.
        doc("BT", "BA", QDate(2026, 2, 1), "B1", true, {{"+", "1000"}});
        doc("BM", "BB", QDate(2026, 3, 15), "B1", true, {{"C1", "30"}, {"B3", "70", "10"}});
        doc("BT", "BC", QDate(2026, 3, 18), "B1", true, {{"+", "5"}});
        doc("BT", "BD", QDate(2026, 3, 25), "B1", true, {{"+", "7"}});
        company().exec(Sql("UPDATE MF_BAC SET DEP = 'D3' WHERE BB_NO = 'BC'"));
        company().exec(Sql("UPDATE MF_BAC SET DEP = NULL WHERE BB_NO = 'BD'"));
        // The dollar account B3 (D2).
        doc("BT", "UA", QDate(2026, 2, 10), "B3", true, {{"+", "70", "10"}}, "F", "USD");
        doc("BT", "UB", QDate(2026, 3, 22), "B3", false, {{"-", "35", "5"}}, "F", "USD");
        // B4 ends the period where it began; C1's transfer has a line without an account.
        doc("BT", "SA", QDate(2026, 3, 11), "B4", true, {{"+", "50"}, {"-", "50"}});
        doc("BM", "BN", QDate(2026, 3, 28), "C1", true, {{"B1", "12"}, {"", "8"}});
        company().exec(Sql("UPDATE TF_BAC SET BACC_NO = NULL WHERE BB_NO = 'BN' AND ITM = 2"));
        rebuildTotals();
    }
    void period(AccountMovementReport& r) {
        r.conditions.from = R_ChinaToTWData(ctx(), kFrom);
        r.conditions.to = R_ChinaToTWData(ctx(), kTo);
    }
    struct Case {
        const char* name;
        std::function<void(MovementConditions&)> set;
    };
    // The switches both reports share.
    static std::vector<Case> sharedCases() {
        return {{"", [](MovementConditions&) {}},
                {"-approved", [](MovementConditions& c) { c.approval = 1; }},
                {"-unapproved", [](MovementConditions& c) { c.approval = 2; }},
                {"-listed-departments",
                 [](MovementConditions& c) {
                     c.departments = "D1;D3";
                     c.departmentMode = 0;
                 }},
                {"-department-tree",
                 [](MovementConditions& c) {
                     c.departments = "D2";
                     c.departmentMode = 1;
                 }},
                {"-accounts", [](MovementConditions& c) { c.accounts = "B1;B3"; }}};
    }
};

const QStringList kDetailFields{"BACC_NO", "BACC_NAME", "BB_DD", "TYPE_ID_NAME", "BB_NO", "DEP",    "AMTN_D",
                                "AMTN_C",  "AMTN_DC",   "AMT_D", "AMT_C",        "AMT_DC", "GROUP"};
const QStringList kSummaryFields{"BACC_NO", "BACC_NAME", "AMTN_INT", "AMTN_D", "AMTN_C",   "AMTN_DC",
                                 "AMT_INT", "AMT_D",     "AMT_C",    "AMT_DC", "COUNTINC", "COUNTDEC"};

}  // namespace

TEST_F(MovementSwitchesTest, EachSwitchOfTheDetailGivesTheStoredRows) {
    std::vector<Case> cases = sharedCases();
    cases.push_back({"-no-totals", [](MovementConditions& c) { c.accountTotals = false; }});
    cases.push_back({"-one-page", [](MovementConditions& c) { c.pagePerAccount = false; }});
    for (const Case& k : cases) {
        const QString name = QStringLiteral("movement-detail") + k.name;
        SCOPED_TRACE(name.toStdString());
        AccountMovementDetail detail(ctx());
        detail.show();
        detail.frame().FirstRows = 0;
        period(detail);
        k.set(detail.conditions);
        ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done) << detail.frame().lastError().toStdString();
        EXPECT_TRUE(MatchesStoredRows("bank", name, detail.frame().mainTable(), kDetailFields));
        EXPECT_EQ(detail.frame().groupHeadTable().recordCount() > 0, detail.conditions.pagePerAccount);
    }
}

// The first rows of a run are the first rows of the whole result on both engines, the transfer
// line without an account among them.
TEST_F(MovementSwitchesTest, TheFirstRowsOfTheDetailBeginWithTheLineWithoutAnAccount) {
    AccountMovementDetail detail(ctx());
    detail.show();
    period(detail);
    detail.frame().FirstRows = 3;
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done) << detail.frame().lastError().toStdString();
    EXPECT_TRUE(detail.frame().hasMoreRows());
    const QStringList first = StoredRowsOf(detail.frame().mainTable(), kDetailFields);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first[0].startsWith(u'\t')) << first[0].toStdString();
    ASSERT_TRUE(detail.frame().completeResult());
    const QStringList whole = StoredRowsOf(detail.frame().mainTable(), kDetailFields);
    EXPECT_EQ(first, whole.mid(0, first.size()));
    EXPECT_TRUE(MatchesStoredRows("bank", "movement-detail", kDetailFields, whole));
}

TEST_F(MovementSwitchesTest, EachSwitchOfTheSummaryGivesTheStoredRows) {
    std::vector<Case> cases = sharedCases();
    cases.push_back({"-zero-balances", [](MovementConditions& c) { c.zeroBalances = true; }});
    for (const Case& k : cases) {
        const QString name = QStringLiteral("movement-summary") + k.name;
        SCOPED_TRACE(name.toStdString());
        AccountMovementSummary summary(ctx());
        summary.show();
        period(summary);
        k.set(summary.conditions);
        ASSERT_EQ(summary.frame().runReport(), TFunctionButtons::RunResult::Done) << summary.frame().lastError().toStdString();
        EXPECT_TRUE(MatchesStoredRows("bank", name, summary.frame().mainTable(), kSummaryFields));
    }
}
