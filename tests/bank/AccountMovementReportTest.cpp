// The account movement detail and summary over a bank book with approved and unapproved
// documents on both sides of the start date: the opening balance counts every movement before
// the start exactly once under each approval setting (checked against an independent query of
// the documents), opening entries count whatever their date and never show as movements, the
// running balance and the total rows, the closing balance against SBAC, the summary's movement
// counts and zero balances, and the settings and parameter texts.
#include "Calendar.h"
#include "MovementFixture.h"
#include "bank/AccountMovements.h"

using namespace qen;
using namespace qen::test;

namespace {

const QDate kStart(2026, 3, 15), kEnd(2026, 4, 30);

class AccountMovementReportTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        doc("BT", "A", QDate(2026, 1, 10), "C1", true, {{"+", "100"}});
        doc("BT", "B", QDate(2026, 2, 10), "C1", false, {{"+", "20"}});
        doc("BT", "C", QDate(2026, 3, 5), "C1", true, {{"+", "3"}});
        doc("BT", "D", QDate(2026, 3, 6), "C1", false, {{"-", "1"}});
        doc("BT", "E", QDate(2026, 6, 1), "C1", true, {{"+", "1000"}}, "T");   // after the end
        doc("BT", "F", QDate(2026, 4, 1), "C1", false, {{"+", "5000"}}, "T");  // inside the period
        doc("BM", "G", QDate(2026, 2, 1), "B1", true, {{"C1", "7"}});
        doc("BM", "H", QDate(2026, 3, 10), "C1", false, {{"B1", "9"}});
        doc("BT", "I", QDate(2026, 3, 20), "C1", true, {{"+", "50"}});
        doc("BT", "J", QDate(2026, 4, 2), "C1", false, {{"-", "30"}});
        doc("BM", "K", QDate(2026, 4, 3), "C1", true, {{"B1", "40"}});
        doc("BT", "L", QDate(2026, 5, 1), "C1", true, {{"+", "999"}});
        doc("BT", "M", kStart, "C1", true, {{"+", "2"}});
        rebuildTotals();
    }
    void period(AccountMovementReport& r, const QDate& from, const QDate& to) {
        r.conditions.from = R_ChinaToTWData(ctx(), from);
        r.conditions.to = R_ChinaToTWData(ctx(), to);
    }
    // The result rows: "kind in out balance" of the local amounts.
    QStringList rows(TFunctionButtons& frame, const QString& account) {
        QStringList out;
        MMemTable& t = frame.mainTable();
        for (t.first(); !t.eof(); t.next()) {
            if (t.asString("BACC_NO") != account) continue;
            const auto n = [&](const char* f) {
                return t.fieldByName(f).isNull() ? QString("-") : t.asDecimal(f).round(2).toString();
            };
            out << QString("%1 %2 %3 %4").arg(t.asString("TYPE_ID_NAME"), n("AMTN_D"), n("AMTN_C"), n("AMTN_DC"));
        }
        return out;
    }
    // The opening balance straight from the documents: every movement before the start and every
    // opening entry, under the approval setting.
    Decimal openingFromDocuments(const char* account, int approval) {
        const QString chk = approval == 1 ? " AND COALESCE(A.CHK_MAN, '') <> ''" : approval == 2 ? " AND COALESCE(A.CHK_MAN, '') = ''" : "";
        const QVariant s = at(kStart);
        return amount(Sql("SELECT COALESCE(SUM(V), 0) FROM ("
                          "SELECT CASE WHEN B.ADD_ID = '+' THEN B.AMTN ELSE -B.AMTN END AS V FROM MF_BAC A JOIN TF_BAC B "
                          "ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO WHERE A.BB_ID = 'BT' AND A.BACC_NO = ? "
                          "AND (A.OPN_ID = 'T' OR A.BB_DD < ?)" + chk +
                          " UNION ALL SELECT -A.AMTN FROM MF_BAC A WHERE A.BB_ID = 'BM' AND A.BACC_NO = ? AND A.BB_DD < ?" + chk +
                          " UNION ALL SELECT B.AMTN FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO "
                          "WHERE A.BB_ID = 'BM' AND B.BACC_NO = ? AND B.BB_DD < ?" + chk + ") X",
                          {account, s, account, s, account, s}));
    }
    QString caption(int n) { return LoadFormStr(ctx(), "QENDE", n); }
};

}  // namespace

// The condition table: each approval setting's opening takes each movement before the start once,
// from the totals or from the documents, and the period lists the rest with a running balance.
TEST_F(AccountMovementReportTest, TheOpeningCountsEveryMovementBeforeTheStartOnceUnderEachApprovalSetting) {
    AccountMovementDetail detail(ctx());
    detail.show();
    detail.conditions.accountTotals = true;
    const struct {
        int approval;
        const char* opening;
        QStringList movements;
    } cases[] = {
        {0, "6120", {caption(10031) + " 2 0 6122", caption(10031) + " 50 0 6172", caption(10032) + " 0 30 6142",
                     caption(10035) + " 0 40 6102", caption(13001) + " 52 70 -", caption(13002) + " 6172 70 6102"}},
        {1, "1110", {caption(10031) + " 2 0 1112", caption(10031) + " 50 0 1162", caption(10035) + " 0 40 1122",
                     caption(13001) + " 52 40 -", caption(13002) + " 1162 40 1122"}},
        {2, "5010", {caption(10032) + " 0 30 4980", caption(13001) + " 0 30 -", caption(13002) + " 5010 30 4980"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.approval);
        detail.conditions.approval = c.approval;
        period(detail, kStart, kEnd);
        ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done) << detail.frame().lastError().toStdString();
        EXPECT_EQ(openingFromDocuments("C1", c.approval), D(c.opening));
        QStringList expected{caption(10033) + " 0 0 " + c.opening};
        expected += c.movements;
        EXPECT_EQ(rows(detail.frame(), "C1"), expected);
    }
}

// With approved documents only and the period running to the last movement, the closing balance
// is the account's balance in the monthly totals.
TEST_F(AccountMovementReportTest, TheClosingBalanceOfApprovedMovementsIsTheBalanceOfTheMonthlyTotals) {
    AccountMovementDetail detail(ctx());
    detail.show();
    detail.conditions.approval = 1;
    period(detail, QDate(2026, 2, 20), QDate(2026, 12, 31));
    AccountMovementSummary summary(ctx());
    summary.show();
    summary.conditions.approval = 1;
    period(summary, QDate(2026, 2, 20), QDate(2026, 12, 31));
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done) << detail.frame().lastError().toStdString();
    ASSERT_EQ(summary.frame().runReport(), TFunctionButtons::RunResult::Done) << summary.frame().lastError().toStdString();
    for (const char* account : {"C1", "B1"}) {
        SCOPED_TRACE(account);
        Decimal amtn, amt;
        BankAccountBalance(ctx(), account, amtn, amt);
        const QStringList r = rows(detail.frame(), account);
        ASSERT_FALSE(r.isEmpty());
        EXPECT_EQ(r.last().section(' ', -1), amtn.round(2).toString());
        MMemTable& s = summary.frame().mainTable();
        ASSERT_TRUE(s.locate("BACC_NO", {QString(account)}));
        EXPECT_EQ(s.asDecimal("AMTN_DC"), amtn);
    }
    // The opening entry dated after the end is in the opening, not among the movements.
    EXPECT_EQ(rows(detail.frame(), "C1").first(), caption(10033) + " 0 0 1107");
}

TEST_F(AccountMovementReportTest, TheSummaryCountsMovementsInAndOutAndLeavesOutZeroBalances) {
    doc("BT", "N", QDate(2026, 4, 5), "B1", true, {{"?", "4"}});  // neither in nor out
    doc("BT", "P", QDate(2026, 2, 5), "B3", true, {{"+", "10", "2"}}, "F", "USD");
    doc("BT", "Q", QDate(2026, 3, 20), "B3", true, {{"-", "10", "1"}}, "F", "USD");
    rebuildTotals();
    AccountMovementSummary summary(ctx());
    summary.show();
    period(summary, kStart, kEnd);
    ASSERT_EQ(summary.frame().runReport(), TFunctionButtons::RunResult::Done) << summary.frame().lastError().toStdString();
    const auto line = [&](const char* account) -> QString {
        MMemTable& s = summary.frame().mainTable();
        if (!s.locate("BACC_NO", {QString(account)})) return "none";
        QStringList v;
        for (const char* f : {"AMTN_INT", "AMTN_D", "AMTN_C", "AMTN_DC", "AMT_INT", "AMT_DC"}) v << s.asDecimal(f).round(2).toString();
        return v.join(' ') + QString(" in %1 out %2").arg(s.asInteger("COUNTINC")).arg(s.asInteger("COUNTDEC"));
    };
    EXPECT_EQ(line("C1"), "6120 52 70 6102 0 0 in 2 out 2") << "deposit lines and one per transfer head";
    EXPECT_EQ(line("B1"), "2 40 0 42 0 0 in 1 out 0") << "the transfer line in; the line neither in nor out counts nowhere";
    EXPECT_EQ(line("B3"), "none") << "a zero closing balance is left out, whatever its currency balance";
    EXPECT_EQ(summary.frame().graphTable().recordCount(), 8);
    summary.conditions.zeroBalances = true;
    ASSERT_EQ(summary.frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(line("B3"), "10 0 10 0 2 1 in 0 out 1");
    // The opening from the totals plus the documents agrees with the documents alone.
    EXPECT_EQ(openingFromDocuments("B1", 0), D("2"));
}

TEST_F(AccountMovementReportTest, DepartmentsAccountsAndTheUserFilterNarrowTheRows) {
    AccountMovementDetail detail(ctx());
    detail.show();
    period(detail, kStart, kEnd);
    detail.conditions.accounts = "B1";
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done);
    QStringList accounts;
    MMemTable& t = detail.frame().mainTable();
    for (t.first(); !t.eof(); t.next()) accounts << t.asString("BACC_NO");
    accounts.removeDuplicates();
    EXPECT_EQ(accounts, QStringList{"B1"});
    EXPECT_EQ(rows(detail.frame(), "B1").first(), caption(10033) + " 0 0 2");
    // The listed department D2 only: the documents of C1 (D1) go, B1's stay.
    detail.conditions.accounts.clear();
    detail.conditions.departments = "D2";
    detail.conditions.departmentMode = 0;
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_TRUE(rows(detail.frame(), "C1").isEmpty());
    EXPECT_FALSE(rows(detail.frame(), "B1").isEmpty());
    // A clerk who sees only his own documents: another user's deposit in the period is left out.
    doc("BT", "U", QDate(2026, 4, 10), "C1", true, {{"+", "11"}}, "F", "", "OTHER");
    detail.conditions.departments = "0000";
    detail.conditions.departmentMode = 1;
    detail.frame().Tag = 2;
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done);
    for (const QString& r : rows(detail.frame(), "C1")) EXPECT_FALSE(r.startsWith(caption(10031) + " 11 ")) << r.toStdString();
    detail.frame().Tag = 0;
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_TRUE(rows(detail.frame(), "C1").contains(caption(10031) + " 11 0 6113"));
}

TEST_F(AccountMovementReportTest, AReversedPeriodIsPutInOrderAndAnUnreadableDateIsRefused) {
    AccountMovementDetail detail(ctx());
    detail.show();
    period(detail, kEnd, kStart);
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(detail.conditions.from, R_ChinaToTWData(ctx(), kStart));
    EXPECT_EQ(rows(detail.frame(), "C1").first(), caption(10033) + " 0 0 6120");
    detail.conditions.from = "2026/13/45";
    prompts_.shown.clear();
    EXPECT_NE(detail.frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(detail.frame().mainTable().recordCount() == 0 || detail.frame().incomplete() || detail.frame().NeedRebuild, true);
}

// Drill-down by column: the voucher, the claim, the bank document and the source bill.
TEST_F(AccountMovementReportTest, ADoubleClickOpensWhatItsColumnNames) {
    company().exec(Sql("UPDATE MF_BAC SET VOH_NO = 'V0001', BX_NO = 'BX26', BIL_NO = 'RT0042' WHERE BB_NO = 'I'"));
    AccountMovementDetail detail(ctx());
    detail.show();
    period(detail, kStart, kEnd);
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done);
    MMemTable& t = detail.frame().mainTable();
    ASSERT_TRUE(t.locate("BB_NO", {QString("I")}));
    using Target = std::optional<std::pair<QString, QString>>;
    EXPECT_EQ(detail.drillTarget("VOH_NO"), Target({"MK", "V0001"}));
    EXPECT_EQ(detail.drillTarget("BX_NO"), Target({"BX", "BX26"}));
    EXPECT_EQ(detail.drillTarget("BB_NO"), Target({"BT", "I"}));
    EXPECT_EQ(detail.drillTarget("BIL_NO"), Target({"RT", "0042"}));
    EXPECT_EQ(detail.drillTarget("REM"), Target());
    t.first();
    EXPECT_EQ(detail.drillTarget("BB_NO"), Target()) << "the opening row has no document";
}

// A run that shows its first rows: they are the first rows of the whole result with the same
// running balances, the account it stopped in has no total rows yet, and the rest is read on demand.
TEST_F(AccountMovementReportTest, TheFirstRowsAreThoseOfTheWholeResultAndTheRestIsReadOnDemand) {
    for (const char* no : {"R1", "R2", "R3"}) doc("BT", no, QDate(2026, 3, 16), "B3", true, {{"+", "10", "1"}}, "F", "USD");
    AccountMovementDetail detail(ctx());
    detail.show();
    period(detail, kStart, kEnd);
    const auto all = [&] {
        QStringList out;
        MMemTable& t = detail.frame().mainTable();
        for (t.first(); !t.eof(); t.next()) {
            QStringList v;
            for (const char* f : {"BACC_NO", "TYPE_ID_NAME", "BB_NO", "BB_DD", "AMTN_D", "AMTN_C", "AMTN_DC", "AMT_DC", "REM", "GROUP"})
                v << t.asString(f);
            out << v.join(u'|');
        }
        return out;
    };
    const auto heads = [&] {
        QStringList out;
        MMemTable& t = detail.frame().groupHeadTable();
        for (t.first(); !t.eof(); t.next()) out << t.asString("GROUP") + u'|' + t.asString("TABLEHEAD3");
        return out;
    };
    const struct {
        const char* what;
        int firstRows, approval;
        const char* accounts;
        int shown;  // rows of the first run
    } cases[] = {
        {"stops in the second account", 3, 0, "", 5},
        {"stops as the second account begins", 2, 0, "", 4},
        {"the accounts up to the bound hold fewer rows than asked", 2, 2, "", 3},
        {"one listed account", 2, 0, "C1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        detail.conditions.approval = c.approval;
        detail.conditions.accounts = c.accounts;
        detail.frame().FirstRows = 0;
        ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done) << detail.frame().lastError().toStdString();
        ASSERT_FALSE(detail.frame().hasMoreRows());
        const QStringList whole = all(), wholeHeads = heads();
        detail.frame().FirstRows = c.firstRows;
        ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done) << detail.frame().lastError().toStdString();
        EXPECT_TRUE(detail.frame().hasMoreRows());
        const QStringList first = all();
        ASSERT_EQ(first.size(), c.shown) << first.join(u'\n').toStdString();
        ASSERT_LT(first.size(), whole.size());
        EXPECT_EQ(first, whole.mid(0, first.size()));
        // The account after the shown rows has no total row among them.
        const QString cut = whole[first.size()].section(u'|', 0, 0);
        for (const QString& r : first) {
            if (!r.startsWith(cut + u'|')) continue;
            EXPECT_NE(r.section(u'|', 1, 1), caption(13001)) << r.toStdString();
            EXPECT_NE(r.section(u'|', 1, 1), caption(13002)) << r.toStdString();
        }
        ASSERT_TRUE(detail.frame().completeResult());
        EXPECT_FALSE(detail.frame().hasMoreRows());
        EXPECT_EQ(all(), whole);
        EXPECT_EQ(heads(), wholeHeads);
    }
}

TEST(AccountMovementSettings, TextsReadBackAndFallBackToTheDefaults) {
    MovementConditions c;
    EXPECT_EQ(MovementDetailSettingsText(c), "0000,1,1,1,0");
    c.departments = "D1;D2";
    c.departmentMode = 1;
    c.pagePerAccount = false;
    c.approval = 2;
    EXPECT_EQ(MovementDetailSettingsText(c), "D1,1,0,1,2") << "mode 1 keeps the first department";
    MovementConditions r;
    ReadMovementDetailSettings("D1;D2,0,0,0,1", r);
    EXPECT_EQ(r.departments, "D1;D2");
    EXPECT_EQ(r.departmentMode, 0);
    EXPECT_FALSE(r.pagePerAccount);
    EXPECT_FALSE(r.accountTotals);
    EXPECT_EQ(r.approval, 1);
    ReadMovementDetailSettings("garbage", r);
    EXPECT_EQ(MovementDetailSettingsText(r), "0000,1,1,1,0");
    r.approval = 2;
    ReadMovementSummarySettings("D2,0,1,1", r);
    EXPECT_EQ(MovementSummarySettingsText(r), "D2,0,1,1");
    ReadMovementSummarySettings("", r);
    EXPECT_EQ(MovementSummarySettingsText(r), "0000,1,0,1") << "a text without a comma keeps the approval setting";

    c.from = "2026/03/01";
    c.to = "2026/03/31";
    c.departments = "D1;D2";
    c.departmentMode = 0;
    const QString param = MovementParamText(c, "B1");
    EXPECT_EQ(param, "2026/03/01,2026/03/31,B1,D1;D2,0,QenDGRunQenDE,");
    const auto p = ParseMovementParam(param);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->accounts, "B1");
    EXPECT_EQ(p->departments, "D1;D2");
    EXPECT_EQ(p->departmentMode, 0);
    EXPECT_EQ(p->marker, "QenDGRunQenDE");
    EXPECT_FALSE(ParseMovementParam("").has_value());
}
