// The expense claim reports on real databases: outstanding amounts never below 0 (in the claim's
// currency too), the approval, closed and department filters in SQL, the views' lists, the
// summary's groups, ranks and graph, the settings texts, the totals against an independent
// query, and each switch of both condition dialogs against stored rows.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "ReportColumns.h"
#include "StoredRows.h"
#include "expense/ClaimReports.h"
#include "Edition.h"

using namespace qen;

namespace {

// These three helpers turn literals into bound values. Dates become midnight timestamps, and a
// null pointer becomes an invalid QVariant, which stands for a NULL column, so a test can leave a
// field out by passing nullptr.
QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QVariant money(const char* v) { return v ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v))) : QVariant(); }
QVariant text(const char* v) { return v ? QVariant(QString::fromUtf8(v)) : QVariant(); }

// Inside March 2026, the range that run() fills in, so a claim without its own date is found by
// default.
const QDate kDay(2026, 3, 10);

// One claim head for MF_BX, filled by position, so the order of the fields matters. In these tests
// a null chk means not approved, cls "T" means closed, and a null cur means the claim has no
// currency of its own.
struct Claim {
    const char *no, *dep, *usr, *pay, *chk, *cls;
    const char* cur = nullptr;
    const char* rate = "1";
    QDate date = kDay;
};
// One claim line for TF_BX, also filled by position. amtn is the claimed amount, paid goes to
// BX_AMT, and amt and amtSh are the amounts in the claim's currency.
struct Line {
    const char *no;
    int itm;
    const char *acc, *amtn, *amtnSh, *paid;
    // Left null, amt and amtSh are stored with the values of amtn and amtnSh, so lines without a
    // foreign currency need not repeat them.
    const char* amt = nullptr;
    const char* amtSh = nullptr;
};

// Fixture with a small company: departments, claimants, accounts, one currency and one approver.
// Tests store claims with add() or standardClaims(), run a report with run() and read the result
// with column(), which looks at the report made last.
class ClaimReportsTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D1', 'North'), ('D2', 'South'), ('D9', 'Outside')"));
        // The pairs of upper and lower department used by department mode 1. D9 has no pair here,
        // so a claim of D9 is outside the tree of 0000 and shows up only when D9 itself is listed.
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D1'), ('0000', 'D2'), ('D1', 'D1')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Amy'), ('S2', 'Ben')"));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('6601', 'Travel', '0'), ('6602', 'Meals', '0')"));
        // The currency's own rate is 7, but each claim stores its rate in EXC_RTO, which may
        // differ, as BX04 does with 0.
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'US dollar', 7)", {day(QDate(2026, 1, 1))}));
        // User names are in the users database, not in the company's, and are stored with the
        // company number. This row gives the approver BOSS the name expected in CHK_MAN_NAME.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME) VALUES (?, 'BOSS', 'The boss')", {ctx().record.CompNo}));
    }
    // The remark is fixed as 'head', and the lines have 'line', so a test can tell which of the
    // two a remark column came from.
    void add(const Claim& c) {
        company().exec(Sql("INSERT INTO MF_BX (BX_NO, BX_DD, DEP, USR_NO, PAY_ID, CHK_MAN, CLS_ID, CUR_ID, EXC_RTO, REM) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'head')",
                           {text(c.no), day(c.date), text(c.dep), text(c.usr), text(c.pay), text(c.chk), text(c.cls), text(c.cur),
                            money(c.rate)}));
    }
    // BX_ITM repeats the line number, so it is bound from the same field as ITM.
    void add(const Line& l) {
        company().exec(Sql("INSERT INTO TF_BX (BX_NO, ITM, ACC_NO, AMT, AMTN, AMT_SH, AMTN_SH, BX_AMT, BX_ITM, REM) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'line')",
                           {text(l.no), l.itm, text(l.acc), money(l.amt ? l.amt : l.amtn), money(l.amtn),
                            money(l.amtSh ? l.amtSh : l.amtnSh), money(l.amtnSh), money(l.paid), l.itm}));
    }
    // Replaces report_ with a new report, so references taken from an earlier run are no longer
    // valid afterwards. Empty dates become March 2026 in the report's copy of the conditions; the
    // caller's stay as they were. The run is expected to succeed, so tests of refused, cancelled
    // or failed runs call the frame themselves.
    ClaimReport& run(ClaimReport::Kind kind, ClaimConditions c) {
        report_ = std::make_unique<ClaimReport>(ctx(), kind);
        report_->conditions = c;
        if (c.from.isEmpty()) report_->conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        if (c.to.isEmpty()) report_->conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    // Column values of every result row, as text.
    QStringList column(const char* field) { return test::ColumnTexts(report_->frame().mainTable(), field); }
    // Four claims that differ in what the filters look at: BX01 is approved and open, BX02 is not
    // approved and has NULL as its closed mark, BX03 is closed and of a department outside the
    // tree, and BX04 is in dollars with rate 0.
    void standardClaims() {
        add(Claim{"BX01", "D1", "S1", "Bank", "BOSS", "F"});
        add(Line{"BX01", 1, "6601", "100", "100", "120"});  // paid more than claimed
        // Claimed 50, AMTN_SH 40 and paid 10 are all different, so the expected 40 outstanding can
        // only be 50 - 10, not 40 - 10.
        add(Line{"BX01", 2, "6602", "50", "40", "10"});
        add(Claim{"BX02", "D2", "S2", "Cash", nullptr, nullptr});
        add(Line{"BX02", 1, "6601", "80", "0", nullptr});
        add(Claim{"BX03", "D9", "S1", "Cash", "BOSS", "T"});
        add(Line{"BX03", 1, "6602", "30", "30", "30"});
        add(Claim{"BX04", "D1", "S2", "Bank", "BOSS", "F", "USD", "0"});
        // AMT_SH is 60 where AMTN_SH is 70, which keeps the two columns apart in a result.
        add(Line{"BX04", 1, "6601", "70", "70", "50", "70", "60"});
    }
    std::unique_ptr<ClaimReport> report_;
};

}  // namespace

TEST_F(ClaimReportsTest, OutstandingIsNeverBelowZeroAndForeignClaimsShowTheirCurrency) {
    standardClaims();
    ClaimConditions c;
    c.departmentMode = 0;
    // D9 must be listed by name, because the department tree would leave BX03 out.
    c.departments = "D1;D2;D9";
    run(ClaimReport::Kind::Detail, c);
    EXPECT_EQ(column("BX_NO"), (QStringList{"BX01", "BX01", "BX02", "BX03", "BX04"})) << "by claim date, then number and line";
    EXPECT_EQ(column("AMTN_UNSH"), (QStringList{"0", "40", "80", "0", "20"})) << "100 claimed with 120 paid leaves 0, not -20";
    // Rate 0 counts as 1: 70 in the claim's currency less the 50 paid.
    EXPECT_EQ(column("AMT_UNSH"), (QStringList{"", "", "", "", "20"}));
    EXPECT_EQ(column("AMT"), (QStringList{"", "", "", "", "70"})) << "claim-currency amounts only for claims with a currency";
    EXPECT_EQ(column("CUR_NAME"), (QStringList{"", "", "", "", "US dollar"}));
    EXPECT_EQ(column("USR_NAME"), (QStringList{"Amy", "Amy", "Ben", "Amy", "Ben"}));
    EXPECT_EQ(column("ACC_NAME")[1], "Meals");
    EXPECT_EQ(column("DEP_NAME")[0], "North");
    EXPECT_EQ(column("CHK_MAN_NAME"), (QStringList{"The boss", "The boss", "", "The boss", "The boss"}));
    EXPECT_EQ(column("M_REM")[0], "head");

    // The totals against a plain query of the same lines.
    const Dialect d = ctx().dialect();
    // Sums an expression over the whole of TF_BX without conditions. This matches the report only
    // because every stored line belongs to a claim that the conditions above select.
    const auto sum = [&](const QString& e) {
        return Decimal::fromVariant(company().scalar(Sql("SELECT " + d.sum(e) + " FROM TF_BX B")));
    };
    const QHash<QString, Decimal> sums = report_->frame().columnSums();
    EXPECT_EQ(sums.value("AMTN"), sum("B.AMTN"));
    EXPECT_EQ(sums.value("AMTN_SH"), sum("B.AMTN_SH"));
    // The floor of 0 applies to each line before adding: 0 + 40 + 80 + 0 + 20 = 140. Taking the
    // paid total from the claimed total would give 330 - 210 = 120, as the overpaid 20 of BX01
    // would reduce the other lines.
    EXPECT_EQ(sums.value("AMTN_UNSH"),
              sum("CASE WHEN B.AMTN > COALESCE(B.BX_AMT, 0) THEN " + d.minus("B.AMTN", "COALESCE(B.BX_AMT, 0)") + " ELSE 0 END"));
}

TEST_F(ClaimReportsTest, ApprovalClosedAndDepartmentFiltersSelectTheClaims) {
    standardClaims();
    // approval 1 selects approved claims and 2 the others; closed 1 selects closed claims and 2
    // open ones; 0 switches either filter off. Mode 0 takes the listed departments as they are,
    // mode 1 the ones below the given department.
    const struct {
        int approval, closed, mode;
        const char* deps;
        QStringList claims;
    } cases[] = {
        {0, 0, 0, "D1;D2;D9", {"BX01", "BX02", "BX03", "BX04"}},
        {1, 0, 0, "D1;D2;D9", {"BX01", "BX03", "BX04"}},
        {2, 0, 0, "D1;D2;D9", {"BX02"}},
        {0, 1, 0, "D1;D2;D9", {"BX03"}},
        {0, 2, 0, "D1;D2;D9", {"BX01", "BX02", "BX04"}},  // NULL counts as open
        {0, 0, 0, "D1", {"BX01", "BX04"}},
        {0, 0, 1, "0000", {"BX01", "BX02", "BX04"}},      // D9 is not under 0000
        {0, 0, 0, "0000", {}},                            // only claims of 0000 itself
        {0, 0, 1, "D1", {"BX01", "BX04"}},
    };
    for (const auto& k : cases) {
        ClaimConditions c;
        c.approval = k.approval;
        c.closed = k.closed;
        c.departmentMode = k.mode;
        c.departments = k.deps;
        c.view = 1;
        run(ClaimReport::Kind::Detail, c);
        QStringList claims = column("BX_NO");
        // BX01 has two lines and so appears twice. Removing duplicates keeps the first of each, so
        // the order of the claims is still compared.
        claims.removeDuplicates();
        EXPECT_EQ(claims, k.claims) << k.approval << k.closed << k.mode << k.deps;
    }
}

TEST_F(ClaimReportsTest, ViewsFilterByTheirRangeOrList) {
    standardClaims();
    // Dated in April, outside the range run() fills in. It is paid in cash by S1, so the views by
    // payment method and by approver would show it if the date filter were lost.
    add(Claim{"BX05", "D1", "S1", "Cash", "BOSS", "F", nullptr, "1", QDate(2026, 4, 2)});
    add(Line{"BX05", 1, "6601", "9", "9", nullptr});
    // What the range or list means depends on the view: claim numbers in 1, claimants in 2,
    // payment methods in 3, approvers in 4 and accounts in 5. In view 5 only BX01 and BX03 have a
    // line on 6602.
    const struct {
        int view;
        const char *from, *to, *list;
        int approval;
        QStringList claims;
    } cases[] = {
        {1, "BX02", "BX03", "", 0, {"BX02", "BX03"}},
        {1, "BX03", "BX02", "", 0, {"BX02", "BX03"}},  // a reversed range is exchanged
        {2, "", "", "S2", 0, {"BX02", "BX04"}},
        {3, "", "", "Cash", 0, {"BX02", "BX03"}},
        {4, "", "", "NOBODY", 0, {"BX01", "BX02", "BX03", "BX04"}},  // the list applies only to approved claims
        {4, "", "", "NOBODY", 1, {}},
        {5, "6602", "6602", "", 0, {"BX01", "BX03"}},
    };
    for (const auto& k : cases) {
        ClaimConditions c;
        c.view = k.view;
        c.departmentMode = 0;
        c.departments = "D1;D2;D9";
        c.rangeFrom = k.from;
        c.rangeTo = k.to;
        c.list = k.list;
        c.approval = k.approval;
        run(ClaimReport::Kind::Detail, c);
        QStringList claims = column("BX_NO");
        // The views sort by different columns, so the numbers are sorted here and only the
        // selection is compared.
        claims.sort();
        claims.removeDuplicates();
        EXPECT_EQ(claims, k.claims) << k.view << k.list;
    }
    // report_ still holds the last case, the account range 6602 to 6602, so its headings must show
    // that account and the default dates.
    EXPECT_TRUE(report_->frame().heading(2).contains("6602")) << report_->frame().heading(2).toStdString();
    EXPECT_TRUE(report_->frame().heading(1).contains("2026")) << report_->frame().heading(1).toStdString();
}

TEST_F(ClaimReportsTest, AnUnreadableDateIsRefusedAndEmptyDatesGiveTheCurrentMonth) {
    // The claim is dated today so that it falls in the current month whenever the test runs.
    const QDate today = QDate::currentDate();
    add(Claim{"BX10", "D1", "S1", "Bank", "BOSS", "F", nullptr, "1", today});
    add(Line{"BX10", 1, "6601", "5", "5", nullptr});
    // Must exist before the report runs, as it collects the messages that the run shows.
    ScriptedPrompter prompts;
    // Built here and not through run(), which would replace the empty dates with March 2026 and
    // expect success.
    ClaimReport r(ctx(), ClaimReport::Kind::Detail);
    r.show();
    r.conditions.departments = "D1";
    r.conditions.departmentMode = 0;
    // February has no 30th day, so this has the form of a date but is not one. It has to be
    // refused with a message that quotes it, and no rows may appear.
    r.conditions.from = "2026/02/30";
    EXPECT_NE(r.frame().runReport(), TFunctionButtons::RunResult::Done);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("2026/02/30"));
    EXPECT_EQ(r.frame().mainTable().recordCount(), 0);
    r.conditions.from.clear();
    ASSERT_EQ(r.frame().runReport(), TFunctionButtons::RunResult::Done) << r.frame().lastError().toStdString();
    EXPECT_EQ(r.frame().mainTable().recordCount(), 1);
    // The default is written back into the conditions as the first day of the month, so the dates
    // used can be seen after the run.
    EXPECT_EQ(r.conditions.from, R_ChinaToTWData(ctx(), QDate(today.year(), today.month(), 1)));
}

TEST_F(ClaimReportsTest, TheSummaryGroupsRanksAndDrawsItsGroups) {
    standardClaims();
    // Two lines of one claimant, 100 and 50 paid 120 and 60: 150 claimed, outstanding 0.
    add(Claim{"BX06", "D1", "S9", "Card", "BOSS", "F"});
    add(Line{"BX06", 1, "6601", "100", "100", "120"});
    add(Line{"BX06", 2, "6601", "50", "50", "60"});
    add(Line{"BX06", 3, "6602", "0", "0", nullptr});  // never counts
    ClaimConditions c;
    c.departmentMode = 0;
    c.departments = "D1;D2;D9";
    run(ClaimReport::Kind::Summary, c);
    // S1 has 150 from BX01 and 30 from BX03, together 180. S2 has 80 + 70 and S9 100 + 50, both
    // 150, so their codes decide, and they still get separate ranks 2 and 3.
    EXPECT_EQ(column("USR_NO"), (QStringList{"S1", "S2", "S9"})) << "ranked by the claimed amount, equal ones by code";
    EXPECT_EQ(column("LINE"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column("AMTN"), (QStringList{"180", "150", "150"}));
    // Unlike the detail, the summary applies the floor after adding up the group. S1 claimed 180
    // and was paid 120 + 10 + 30 = 160, which leaves 20, where the detail's lines would add up to
    // 40. S9 comes to -30 and shows 0.
    EXPECT_EQ(column("AMTN_UNSH"), (QStringList{"20", "100", "0"})) << "S9 paid 180 of 150";
    EXPECT_EQ(column("USR_NAME"), (QStringList{"Amy", "Ben", ""}));
    MMemTable& g = report_->frame().graphTable();
    ASSERT_EQ(g.recordCount(), 3);
    // In the graph table column 0 has the group's code and column 2 its claimed amount, in the
    // order of the ranked rows.
    EXPECT_EQ(g.rowValue(0, 0).toString(), "S1");
    EXPECT_EQ(Decimal::fromVariant(g.rowValue(0, 2)).toString(), "180");
    EXPECT_TRUE(report_->frame().columnOrder().contains("LINE"));

    // ranking 1 turns ranking off: the LINE column goes and the rows follow their codes.
    c.ranking = 1;
    c.view = 3;
    run(ClaimReport::Kind::Summary, c);
    EXPECT_EQ(column("USR_NO"), (QStringList{"S1", "S1", "S2", "S2", "S9"})) << "one row per claimant and payment method";
    EXPECT_EQ(column("PAY_ID"), (QStringList{"Bank", "Cash", "Bank", "Cash", "Card"}));
    EXPECT_FALSE(report_->frame().columnOrder().contains("LINE")) << "no rank when not ranked";
    EXPECT_EQ(report_->frame().graphTable().rowValue(1, 1).toString(), "Cash");

    // The payment-method list of view 3 once its label names payment methods.
    c.list = "Card";
    // The flag makes the list in this view hold payment methods, so "Card" leaves only the
    // claimant of BX06.
    c.listHoldsPayMethods = true;
    run(ClaimReport::Kind::Summary, c);
    EXPECT_EQ(column("USR_NO"), QStringList{"S9"});

    // Starts from new conditions so that the list, its flag and the ranking set above do not reach
    // this run.
    c = ClaimConditions();
    // View numbers differ between the two reports: 4 groups by account here but is the approver
    // view in the detail.
    c.view = 4;
    c.departmentMode = 0;
    c.departments = "D1;D2;D9";
    run(ClaimReport::Kind::Summary, c);
    EXPECT_EQ(column("ACC_NO"), (QStringList{"6601", "6602"}));
    EXPECT_EQ(column("ACC_NAME"), (QStringList{"Travel", "Meals"}));
    const Dialect d = ctx().dialect();
    // The plain sum also reads the line with amount 0, which changes nothing.
    EXPECT_EQ(report_->frame().columnSums().value("AMTN"),
              Decimal::fromVariant(company().scalar(Sql("SELECT " + d.sum("AMTN") + " FROM TF_BX"))));
}

// The saved text is a comma-separated list in fixed order: view, approval, closed, departments,
// department mode, and last the currency for the detail or the ranking for the summary. Reading
// must keep the same order as writing.
TEST(ClaimSettings, TheTextsRoundTripAndFallBackToTheDefaults) {
    ClaimConditions c;
    c.view = 2;
    c.approval = 1;
    c.closed = 2;
    c.departments = "D1;D2";
    c.departmentMode = 1;
    c.currency = "USD";
    EXPECT_EQ(ClaimReport::settingsText(ClaimReport::Kind::Detail, c), "2,1,2,D1,1,USD") << "mode 1 keeps one department";
    c.departmentMode = 0;
    c.ranking = 1;
    EXPECT_EQ(ClaimReport::settingsText(ClaimReport::Kind::Summary, c), "2,1,2,D1;D2,0,1");
    ClaimConditions back;
    // The view passed as an argument wins over the saved one, so 5 is expected and not 4. Spaces
    // around the parts are dropped.
    ClaimReport::readSettings(ClaimReport::Kind::Detail, "4, 1 ,2, D3 ,0,EUR", 5, back);
    EXPECT_EQ(back.view, 5);
    EXPECT_EQ(back.approval, 1);
    EXPECT_EQ(back.closed, 2);
    EXPECT_EQ(back.departments, "D3");
    EXPECT_EQ(back.departmentMode, 0);
    EXPECT_EQ(back.currency, "EUR");
    ClaimReport::readSettings(ClaimReport::Kind::Summary, "0,1,1,D4,0,1", 0, back);
    EXPECT_EQ(back.ranking, 1);
    // back still has D4, mode 0, approval 1 and ranking 1 from the call before, so this shows that
    // an empty text resets the fields to their defaults instead of leaving them alone.
    ClaimReport::readSettings(ClaimReport::Kind::Summary, "", 3, back);
    EXPECT_EQ(back.departments, "0000");
    EXPECT_EQ(back.departmentMode, 1);
    EXPECT_EQ(back.approval, 0);
    EXPECT_EQ(back.ranking, 0);
    EXPECT_EQ(back.view, 3);
}

namespace {
// Progress sink that reports a cancel from the first time it is asked, so a run stops at its first
// check.
class CancelAtOnce : public ProgressSink {
public:
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void setText(const QString&) override {}
    bool cancelled() const override { return true; }
};
}  // namespace

TEST_F(ClaimReportsTest, ACancelledRunClearsTheResultAndAFailedOneIsShown) {
    standardClaims();
    ClaimConditions c;
    c.departments = "D1";
    c.departmentMode = 0;
    for (const ClaimReport::Kind kind : {ClaimReport::Kind::Detail, ClaimReport::Kind::Summary}) {
        run(kind, c);
        // Rows must be there first; otherwise the count of 0 after the cancelled run would prove
        // nothing about clearing.
        ASSERT_GT(report_->frame().mainTable().recordCount(), 0);
        CancelAtOnce cancel;
        report_->frame().setProgress(&cancel);
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Cancelled);
        EXPECT_EQ(report_->frame().mainTable().recordCount(), 0) << "no part of a stopped run is shown";
        // The frame was given a pointer to a local object, so it is detached before that object
        // goes out of scope. It also lets the run after the loop get as far as its query instead
        // of being cancelled.
        report_->frame().setProgress(nullptr);
    }
    ScriptedPrompter prompts;
    // Without the table of claim lines the query must fail. report_ is the summary report from the
    // last round of the loop.
    company().exec(Sql("DROP TABLE TF_BX"));
    EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Failed);
    EXPECT_TRUE(report_->frame().incomplete());
    EXPECT_EQ(prompts.shown.size(), 1) << "the error is shown";
}

// The detail shows its first rows at once: they are the whole result's first rows in every view,
// with nothing after them, and reading the rest gives the whole result; claims without lines
// among the first claims may shorten them but hide no rows; a limit the result does not pass
// leaves no more rows.
// The summary reads its groups whole.
TEST_F(ClaimReportsTest, TheDetailShowsItsFirstRowsAndReadsTheRestWhenAsked) {
    standardClaims();
    // Two claims without lines whose numbers sort before BX01. They use up places among the first
    // claims read but give no rows.
    add(Claim{"BX00A", "D1", "S1", "Bank", "BOSS", "F"});
    add(Claim{"BX00B", "D1", "S1", "Bank", "BOSS", "F"});
    EXPECT_EQ(ClaimReport(ctx(), ClaimReport::Kind::Detail).frame().FirstRows, TFunctionButtons::kFirstRows);
    // FirstRows 0 means no limit.
    EXPECT_EQ(ClaimReport(ctx(), ClaimReport::Kind::Summary).frame().FirstRows, 0);
    // Makes a new report for each run, so neither rows nor a limit carry over from the run before.
    const auto runWith = [&](int view, int firstRows) {
        report_ = std::make_unique<ClaimReport>(ctx(), ClaimReport::Kind::Detail);
        report_->conditions.departmentMode = 0;
        report_->conditions.departments = "D1;D2;D9";
        report_->conditions.view = view;
        return test::RunFirstRows(*report_, firstRows);
    };
    for (int view = 0; view < 6; ++view) {
        const QList<QStringList> whole = runWith(view, 0);
        // BX01 gives two rows and BX02, BX03 and BX04 one each; the two claims without lines give
        // none.
        ASSERT_EQ(whole.size(), 5) << "view " << view;
        EXPECT_FALSE(report_->frame().hasMoreRows());
        // Claims without lines among the first claims may leave fewer rows, never other ones.
        const QList<QStringList> first = runWith(view, 2);
        // In view 4 one of the first claims has no lines, so a single row comes instead of two. It
        // must still be the first row of the whole result.
        EXPECT_EQ(first, whole.mid(0, view == 4 ? 1 : 2)) << "view " << view;
        EXPECT_TRUE(report_->frame().hasMoreRows());
        // Reads the remaining rows into the same table, which must then equal the result read
        // without a limit, with nothing repeated or left out.
        ASSERT_TRUE(report_->frame().completeResult());
        EXPECT_EQ(test::RowTexts(report_->frame().mainTable()), whole) << "view " << view;
        EXPECT_FALSE(report_->frame().hasMoreRows());
        EXPECT_EQ(runWith(view, 7), whole);
        EXPECT_FALSE(report_->frame().hasMoreRows()) << "six claims and five rows with a limit of seven";
    }
    runWith(0, 2);
    // Only the first two rows, 100 + 50, are loaded at this point, yet the sum is 100 + 50 + 80 +
    // 30 + 70 = 330. Asking for sums completes the result, which is why the table has five rows on
    // the next line.
    EXPECT_EQ(report_->frame().columnSums().value("AMTN"), Decimal::fromString("330")) << "the sums are of the whole result";
    EXPECT_EQ(report_->frame().mainTable().recordCount(), 5);
}

// Each view and filter of both dialogs over claims that make them matter: a closed one without
// claimant, payment method or department, an unapproved one in dollars, one of a department
// outside the company's tree; the rows are the stored ones on both engines.
TEST_F(ClaimReportsTest, EachSwitchOfBothDialogsGivesTheStoredRows) {
    standardClaims();
    add(Claim{"BX05", nullptr, nullptr, nullptr, "BOSS", "T", nullptr, "1", QDate(2026, 3, 12)});
    add(Line{"BX05", 1, "6601", "25", "20", "5"});
    // At rate 7 the 10 dollars claimed are the 70 in AMTN, and the 14 paid are 2 dollars, so
    // mixing up the two currencies changes the figures.
    add(Claim{"BX06", "D2", "S1", "Card", nullptr, "F", "USD", "7", QDate(2026, 3, 2)});
    add(Line{"BX06", 1, "6602", "70", "70", "14", "10", "10"});
    // Puts D9 below D2, which gives the tree case for D2 a claim to find, while 0000 still has no
    // pair with D9.
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('D2', 'D9')"));
    // name is also the key under which the expected rows are stored, so renaming a case separates
    // it from them. set changes the default conditions for that case.
    struct Case {
        const char* name;
        ClaimReport::Kind kind;
        std::function<void(ClaimConditions&)> set;
    };
    const auto view = [](int v) { return [v](ClaimConditions& c) { c.view = v; }; };
    // The returned function keeps the pointer, not a copy of the text, so codes must outlive it;
    // the string literals used below do.
    const auto departments = [](const char* codes, int mode) {
        return [codes, mode](ClaimConditions& c) {
            c.departments = codes;
            c.departmentMode = mode;
        };
    };
    const auto detail = ClaimReport::Kind::Detail, summary = ClaimReport::Kind::Summary;
    const Case cases[] = {
        {"claim-detail", detail, view(0)},
        {"claim-detail-by-number", detail, view(1)},
        {"claim-detail-by-claimant", detail, view(2)},
        {"claim-detail-by-payment", detail, view(3)},
        {"claim-detail-by-approver", detail, view(4)},
        {"claim-detail-by-account", detail, view(5)},
        {"claim-detail-approved", detail, [](ClaimConditions& c) { c.approval = 1; }},
        {"claim-detail-unapproved", detail, [](ClaimConditions& c) { c.approval = 2; }},
        {"claim-detail-closed", detail, [](ClaimConditions& c) { c.closed = 1; }},
        {"claim-detail-open", detail, [](ClaimConditions& c) { c.closed = 2; }},
        {"claim-detail-listed-departments", detail, departments("D1;D9", 0)},
        {"claim-detail-department-tree", detail, departments("D2", 1)},
        {"claim-detail-dollars", detail, [](ClaimConditions& c) { c.currency = "USD"; }},
        {"claim-summary", summary, view(0)},
        {"claim-summary-by-payment", summary, view(1)},
        {"claim-summary-by-approver", summary, view(2)},
        {"claim-summary-by-claimant-and-payment", summary, view(3)},
        {"claim-summary-by-account", summary, view(4)},
        {"claim-summary-not-ranked", summary, [](ClaimConditions& c) { c.ranking = 1; }},
        {"claim-summary-approved", summary, [](ClaimConditions& c) { c.approval = 1; }},
        {"claim-summary-unapproved", summary, [](ClaimConditions& c) { c.approval = 2; }},
        {"claim-summary-open", summary, [](ClaimConditions& c) { c.closed = 2; }},
        {"claim-summary-listed-departments", summary, departments("D1;D9", 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // New conditions for each case, so that one switch is tested at a time.
        ClaimConditions c;
        k.set(c);
        report_ = std::make_unique<ClaimReport>(ctx(), k.kind);
        report_->conditions = c;
        // Limit 0 reads the whole result, as the stored rows are compared with complete tables.
        test::RunFirstRows(*report_, 0);
        // The two reports have different columns: the detail has the claim's date, number, rate
        // and currency amounts, the summary its rank and the codes it groups by.
        const QStringList fields =
            k.kind == detail ? QStringList{"BX_DD", "BX_NO", "DEP", "USR_NO", "PAY_ID", "ACC_NO", "CHK_MAN", "CUR_NAME", "EXC_RTO",
                                           "AMT", "AMTN", "AMTN_SH", "AMT_SH", "AMTN_UNSH", "AMT_UNSH"}
                             : QStringList{"LINE", "USR_NO", "PAY_ID", "CHK_MAN", "ACC_NO", "AMTN", "AMTN_SH", "AMTN_UNSH"};
        EXPECT_TRUE(test::MatchesStoredRows("expense", k.name, report_->frame().mainTable(), fields));
    }
}
