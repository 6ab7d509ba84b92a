// The other income and expense detail reports on real databases: an income line paid at once shows
// its receipt with the bank and cash documents the receipt carries; the types' ranges and lists,
// the approval, bill kind and department source; the settings text; the totals against an
// independent query of the lines; each switch of the condition dialog against stored rows.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "ExpenseBillFixture.h"
#include "ReportColumns.h"
#include "StoredRows.h"
#include "expense/IncomeExpenseReports.h"

using namespace qen;
using namespace qen::test;

namespace {

// Each run replaces report_, and column() reads whatever report_ holds, so a test must take its
// expectations from one run before it starts the next. A reference returned by run() is dangling
// once the next report is made.
class IncomeExpenseReportsTest : public ExpenseBillTest {
protected:
    // Runs a fresh report over a copy of the conditions, so nothing set for an earlier case
    // carries over. The order matters: the conditions are in place before show(), and runReport()
    // comes last.
    IncomeExpenseReport& run(IncomeExpenseReport::Side side, IncomeExpenseConditions c) {
        report_ = std::make_unique<IncomeExpenseReport>(ctx(), side);
        report_->conditions = c;
        // An empty limit becomes the first or last day of March 2026, in the report's own date
        // text; a limit the test sets itself is kept. Bills stored with kBillDate must fall in
        // this month to be listed.
        if (c.from.isEmpty()) report_->conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        if (c.to.isEmpty()) report_->conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        report_->show();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failed run the test therefore goes on, and the error text
        // printed here explains the later mismatches.
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    // One text per row, in the order the report shows the rows, so comparing the list checks the
    // sorting as well as the selection.
    QStringList column(const char* field) { return test::ColumnTexts(report_->frame().mainTable(), field); }
    // A stored expense line written as another program would.
    void expenseLine(const char* no, int itm, const char* item, const char* party, const char* batch, const char* dep,
                     const char* usrNo, const char* chk, const char* opn = "2", const char* lineDep = nullptr) {
        if (itm == 1)
            company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID, DEP, USR_NO, CHK_MAN, PC_NO, REM) "
                               "VALUES ('EP', ?, ?, ?, ?, ?, ?, 'PC01', 'head')",
                               {no, QDateTime(kBillDate, QTime(0, 0)), opn, dep, usrNo, chk ? QVariant(chk) : QVariant()}));
        // A null party or batch is stored as NULL, and a null lineDep takes the bill's department.
        // Each line has net 100 and tax 5, so its amount with tax is 105; the receipts written by
        // hand in the tests below use that figure.
        company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, BAT_NO, DEP, TAX_ID, AMTN_NET, TAX, SAL_NO) "
                           "VALUES ('EP', ?, ?, ?, ?, ?, ?, '1', 100, 5, 'SM1')",
                           {no, itm, item, party ? QVariant(party) : QVariant(), batch ? QVariant(batch) : QVariant(),
                            lineDep ? lineDep : dep}));
    }
    // Also filled directly by tests that need a row limit or their own conditions; column() must
    // not be called before one is made.
    std::unique_ptr<IncomeExpenseReport> report_;
};

}  // namespace

// Goes through the real bill object, so the receipt and its documents are the ones taking a
// payment creates. The result is then checked both against literal accounts and against the stored
// rows.
TEST_F(IncomeExpenseReportsTest, AnIncomeLinePaidAtOnceShowsItsReceiptWithTheBankAndCashDocuments) {
    start(er());
    line(er(), "R1", "K1", "1", "500");
    PayParams p = er().paymentParams();
    // 300 in cash and 200 through the bank make up the line's 500. Splitting the sum gives the
    // receipt both kinds of document, so both columns can be checked on one row.
    p.CashAmt = D("300");
    p.CashAcc = "C1";
    p.BankAmt = D("200");
    p.BankAcc = "B1";
    er().takePayment(p);
    ASSERT_EQ(saveOrWhy(er()), "");
    line(er(), "R1", "K2", "2", "40");  // unpaid
    er().editHead();
    ASSERT_EQ(saveOrWhy(er()), "");
    // The number is read from the stored line, not from the report, so the later comparison of
    // RP_NO is independent of the code under test.
    const QString rpNo = text(Sql("SELECT RP_NO FROM TF_EXP WHERE EP_ID = 'ER' AND ITM = 1"));
    ASSERT_FALSE(rpNo.isEmpty());
    // The receipt's documents as the receipt holds them.
    const QString bb = text(Sql("SELECT BB_NO FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ?", {rpNo})),
                  bc = text(Sql("SELECT BC_NO FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ?", {rpNo}));
    // If the receipt carried no documents, the account columns checked below would prove nothing
    // about the lookup.
    ASSERT_FALSE(bb.isEmpty());
    ASSERT_FALSE(bc.isEmpty());
    // The receipt holds a document number, and MF_BAC leads from it to the account. This confirms
    // the stored link to B1 before the report is expected to follow it.
    ASSERT_EQ(text(Sql("SELECT BACC_NO FROM MF_BAC WHERE BB_ID = 'BT' AND BB_NO = ?", {bb})), "B1");

    run(IncomeExpenseReport::Side::Income, IncomeExpenseConditions());
    // Fatal on a wrong count, because the checks below index rows 0 and 1 directly.
    ASSERT_EQ(report_->frame().mainTable().recordCount(), 2);
    // The blank second entry shows that an unpaid line stays in the report with empty receipt
    // columns instead of being dropped by the lookup.
    EXPECT_EQ(column("RP_NO"), (QStringList{rpNo, ""}));
    EXPECT_EQ(column("BB_NO"), (QStringList{"B1", ""})) << "the bank document's account";
    EXPECT_EQ(column("BC_NO"), (QStringList{"C1", ""})) << "the cash document's account";
    EXPECT_EQ(column("CUS_SNM"), (QStringList{"Cus1", "Cus2"}));
    EXPECT_EQ(column("IDX_NAME"), (QStringList{"Commission", "Commission"}));
    const QStringList amtn = column("AMTN"), net = column("AMTN_NET"), tax = column("TAX");
    // The texts are parsed before comparing, so the number of decimals a column displays makes no
    // difference and the addition is exact.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Decimal::fromString(amtn[i]), Decimal::fromString(net[i]) + Decimal::fromString(tax[i])) << "AMTN is the net amount and its tax";
    // The column is expected to show a caption from the form strings, in the language of the
    // context, so the test loads the same string instead of spelling it out.
    EXPECT_EQ(column("TAX_ID")[0], LoadFormStr(ctx(), "QENFC", 10090));
    EXPECT_TRUE(report_->frame().sumColumns(1).contains("AMT_RP"));
    // The receipt opens as "RT", although its rows in TF_QEN are stored under RP_ID '1'; the two
    // codes must not be mixed up.
    const auto target = report_->drillTarget("RP_NO");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->first, "RT");
    EXPECT_EQ(report_->drillTarget("EP_NO")->first, "ER");

    // The totals against a plain query of the income lines; the expense report lists none of them.
    const Dialect d = ctx().dialect();
    // The sums are held in a local, so they stay valid when the run below replaces the report. The
    // dialect writes the SUM and the addition, which lets the same query run on either engine.
    const QHash<QString, Decimal> sums = report_->frame().columnSums();
    EXPECT_EQ(sums.value("AMTN"), amount(Sql("SELECT " + d.sum(d.plus("AMTN_NET", "TAX")) + " FROM TF_EXP WHERE EP_ID = 'ER'")));
    EXPECT_EQ(sums.value("AMT_RP"), amount(Sql("SELECT " + d.sum("AMT_RP") + " FROM TF_EXP WHERE EP_ID = 'ER'")));
    // Only income lines were entered, so a row here would mean that the side does not restrict
    // EP_ID.
    run(IncomeExpenseReport::Side::Expense, IncomeExpenseConditions());
    EXPECT_EQ(report_->frame().mainTable().recordCount(), 0);
    EXPECT_EQ(report_->frame().mainTable().fieldIndex("BB_NO"), -1) << "the expense report has no receipt columns";
}

// The documents come from the receipt's own row, also when the receipt does not number it 1.
TEST_F(IncomeExpenseReportsTest, AReceiptWhoseRowIsNotLineOneShowsItsDocuments) {
    // Written straight into the tables, because the test needs a receipt row number that it
    // chooses itself.
    company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID) VALUES ('ER', 'R1', ?, '2')", {QDateTime(kBillDate, QTime(0, 0))}));
    company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, TAX_ID, AMTN_NET, TAX, AMT_RP, RP_NO) "
                       "VALUES ('ER', 'R1', 1, 'R1', 'K1', '1', 100, 5, 105, 'RTP1')"));
    // The receipt row is number 3 while the income line is number 1. A lookup that fixed the row
    // at 1, or matched it to the line's own number, would find no documents here.
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, BB_NO, BC_NO) VALUES ('1', 'RTP1', 3, 'BB1', 'BC1')"));
    // The cash document is stored under BB_ID 'BT' just like the bank one, so both are resolved
    // the same way: BB1 to B1 and BC1 to C1.
    company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BACC_NO) VALUES ('BT', 'BB1', 'B1'), ('BT', 'BC1', 'C1')"));
    run(IncomeExpenseReport::Side::Income, IncomeExpenseConditions());
    EXPECT_EQ(column("RP_NO"), QStringList{"RTP1"});
    EXPECT_EQ(column("BB_NO"), QStringList{"B1"});
    EXPECT_EQ(column("BC_NO"), QStringList{"C1"});
}

// Four stored lines are enough to tell the switches apart: each case keeps a different part of
// them or puts them in a different order.
TEST_F(IncomeExpenseReportsTest, TypesConditionsAndDepartmentsSelectTheLines) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D2', 'Other')"));
    company().exec(Sql("INSERT INTO CASN (CAS_NO, NAME) VALUES ('B02', 'Batch two')"));
    expenseLine("P1", 1, "E1", "S1", "B01", "D1", "SM1", "BOSS");
    // The bill belongs to D1 but this line to D2, which is what separates the two department
    // sources. It also has no party and no batch, for the range and batch cases.
    expenseLine("P1", 2, "E2", nullptr, nullptr, "D1", "SM1", "BOSS", "2", "D2");
    expenseLine("P2", 1, "E2", "S3", "B02", "D2", "SM2", nullptr);
    expenseLine("P3", 1, "E1", "S1", nullptr, "D1", "SM1", nullptr, "1");  // an opening bill
    // Types 1 to 5 apply the range or list to item, party, approver, batch and handler; type 0
    // applies neither. Approval 1 keeps approved bills and 2 unapproved ones; bill kind 1 takes
    // the opening bills in place of the ordinary ones; source 1 looks at the line's department
    // instead of the bill's.
    const struct {
        int type;
        const char *from, *to, *list;
        int approval, billKind, source, mode;
        const char* deps;
        // The order is part of the expectation. With type 2 and to-code S1, P1/E2 has no party and
        // comes first, P1/E1 with S1 follows, P2/E2 with S3 lies beyond the range, and P3 is left
        // out as an opening bill.
        QStringList lines;  // EP_NO/IDX_NO
    } cases[] = {
        {0, "", "", "", 0, 0, 0, 0, "D1;D2", {"P1/E1", "P1/E2", "P2/E2"}},
        {0, "", "", "", 0, 1, 0, 0, "D1;D2", {"P3/E1"}},
        {0, "", "", "", 1, 0, 0, 0, "D1;D2", {"P1/E1", "P1/E2"}},
        {0, "", "", "", 2, 0, 0, 0, "D1;D2", {"P2/E2"}},
        {0, "", "", "", 0, 0, 0, 0, "D2", {"P2/E2"}},
        {0, "", "", "", 0, 0, 1, 0, "D2", {"P1/E2", "P2/E2"}},  // the line's department
        {1, "", "", "E1", 0, 0, 0, 0, "D1;D2", {"P1/E1"}},
        {2, "", "S1", "", 0, 0, 0, 0, "D1;D2", {"P1/E2", "P1/E1"}},  // only a to-code: lines without a party too
        {2, "S1", "S3", "", 0, 0, 0, 0, "D1;D2", {"P1/E1", "P2/E2"}},
        {3, "", "", "BOSS", 1, 0, 0, 0, "D1;D2", {"P1/E1", "P1/E2"}},
        {3, "", "", "NOBODY", 0, 0, 0, 0, "D1;D2", {"P2/E2", "P1/E1", "P1/E2"}},  // approval 0: the list is not applied; unapproved first
        {4, "", "", "", 0, 0, 0, 0, "D1;D2", {"P1/E1", "P2/E2"}},  // never lines without a batch
        {5, "", "SM1", "", 0, 0, 0, 0, "D1;D2", {"P1/E1", "P1/E2"}},
    };
    for (const auto& k : cases) {
        IncomeExpenseConditions c;
        c.type = k.type;
        c.rangeFrom = k.from;
        c.rangeTo = k.to;
        c.list = k.list;
        c.approval = k.approval;
        c.billKind = k.billKind;
        c.departmentSource = k.source;
        c.departmentMode = k.mode;
        c.departments = k.deps;
        run(IncomeExpenseReport::Side::Expense, c);
        QStringList lines;
        const QStringList no = column("EP_NO"), idx = column("IDX_NO");
        // Bill and item together identify a line in this data, so one list comparison covers
        // missing, extra and misplaced rows.
        for (int i = 0; i < no.size(); ++i) lines << no[i] + "/" + idx[i];
        EXPECT_EQ(lines, k.lines) << "type " << k.type << " " << k.from << "-" << k.to << " " << k.list;
    }
    // report_ still holds the last case, handlers up to SM1, so row 0 belongs to P1. A case added
    // at the end of the table changes what these three checks look at.
    EXPECT_EQ(column("USR_NAME")[0], "Seller") << "the handler's name";
    EXPECT_EQ(column("SAL_NO")[0], "Seller") << "the salesman's name";
    EXPECT_EQ(column("EP_DD")[0], R_ChinaToTWData(ctx(), kBillDate));

    // Lines of the bill's department in mode 1 with their sub-departments.
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('D1', 'D2')"));
    // The mode is left at its default. D1 brings in its own bill P1 with two lines, and the pair
    // stored above adds D2 with P2, which makes three; P3 stays out as an opening bill.
    IncomeExpenseConditions c;
    c.departments = "D1";
    run(IncomeExpenseReport::Side::Expense, c);
    EXPECT_EQ(report_->frame().mainTable().recordCount(), 3);
}

// A result made up of a single line with an empty item counts as no result at all.
TEST_F(IncomeExpenseReportsTest, OneLineWithoutItemGivesAnEmptyReport) {
    expenseLine("P9", 1, "", "S1", nullptr, "D1", "SM1", nullptr);
    IncomeExpenseConditions c;
    c.departments = "D1";
    c.departmentMode = 0;
    run(IncomeExpenseReport::Side::Expense, c);
    EXPECT_EQ(report_->frame().mainTable().recordCount(), 0);
    expenseLine("P9", 2, "E1", "S1", nullptr, "D1", "SM1", nullptr);
    run(IncomeExpenseReport::Side::Expense, c);
    EXPECT_EQ(report_->frame().mainTable().recordCount(), 2);
}

// Both reports show their first rows at once: in every type they are the whole result's first
// rows, with nothing after them, and reading the rest gives the whole result, the income lines'
// receipts and documents too.
TEST_F(IncomeExpenseReportsTest, TheFirstRowsAreTheWholeResultsFirstRowsAndTheRestIsReadWhenAsked) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D2', 'Other')"));
    expenseLine("P1", 1, "E1", "S1", "B01", "D1", "SM1", "BOSS");
    expenseLine("P1", 2, "E2", nullptr, nullptr, "D1", "SM1", "BOSS");
    expenseLine("P2", 1, "E2", "S3", "B02", "D2", "SM2", nullptr);
    expenseLine("P2", 2, "E1", "S1", "B01", "D2", "SM2", nullptr);
    // A bill without lines, listed first by its number.
    company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID, DEP, USR_NO, PC_NO, REM) VALUES ('EP', 'P0', ?, '2', 'D1', 'SM1', 'PC01', 'head')",
                       {QDateTime(kBillDate, QTime(0, 0))}));
    // The same lines as income, the first line of each bill paid at once by a receipt with a bank
    // and a cash document.
    company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID, DEP, USR_NO, CHK_MAN, PC_NO, REM) "
                       "SELECT 'ER', EP_NO, EP_DD, OPN_ID, DEP, USR_NO, CHK_MAN, PC_NO, REM FROM MF_EXP WHERE EP_ID = 'EP'"));
    // CASE without ELSE leaves NULL, so second lines have no receipt. For first lines 'RT' joined
    // to the bill number gives RTP1 and RTP2, which must match the receipt rows inserted next.
    company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, BAT_NO, DEP, TAX_ID, AMTN_NET, TAX, SAL_NO, AMT_RP, RP_NO) "
                       "SELECT 'ER', EP_NO, ITM, IDX_NO, CUS_NO, BAT_NO, DEP, TAX_ID, AMTN_NET, TAX, SAL_NO, "
                       "CASE WHEN ITM = 1 THEN 105 END, CASE WHEN ITM = 1 THEN 'RT' || EP_NO END FROM TF_EXP WHERE EP_ID = 'EP'"));
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, BB_NO, BC_NO) VALUES ('1', 'RTP1', 1, 'BB1', 'BC1'), "
                       "('1', 'RTP2', 1, 'BB2', 'BC2')"));
    // Each document has its own account, so one attached to the wrong bill's row would show up in
    // the comparison.
    company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BACC_NO) VALUES ('BT', 'BB1', 'K1'), ('BT', 'BC1', 'C1'), "
                       "('BT', 'BB2', 'K2'), ('BT', 'BC2', 'C2')"));
    // A limit of 0 reads the whole result. The report stays in report_ afterwards, so the caller
    // can ask it for the remaining rows.
    const auto runWith = [&](IncomeExpenseReport::Side side, int type, int firstRows) {
        report_ = std::make_unique<IncomeExpenseReport>(ctx(), side);
        report_->conditions.type = type;
        report_->conditions.departmentMode = 0;
        report_->conditions.departments = "D1;D2";
        return test::RunFirstRows(*report_, firstRows);
    };
    for (const auto side : {IncomeExpenseReport::Side::Expense, IncomeExpenseReport::Side::Income}) {
        // Checks that a new report starts out with the frame's usual limit; the runs below replace
        // it with small ones.
        EXPECT_EQ(IncomeExpenseReport(ctx(), side).frame().FirstRows, TFunctionButtons::kFirstRows);
        for (int type = 0; type < 6; ++type) {
            const bool income = side == IncomeExpenseReport::Side::Income;
            const QList<QStringList> whole = runWith(side, type, 0);
            // P1 and P2 have two lines each and P0 has none, which gives four rows. Type 4 drops
            // the second line of P1, which has no batch, and leaves three.
            ASSERT_EQ(whole.size(), type == 4 ? 3 : 4) << "income " << income << " type " << type;
            // Two is below both possible totals, three and four, so there must be more rows to
            // read in every type.
            EXPECT_EQ(runWith(side, type, 2), whole.mid(0, 2)) << "income " << income << " type " << type;
            EXPECT_TRUE(report_->frame().hasMoreRows());
            ASSERT_TRUE(report_->frame().completeResult());
            // completeResult() fills up the same table, so this also catches rows repeated or lost
            // where the first portion ends.
            EXPECT_EQ(test::RowTexts(report_->frame().mainTable()), whole) << "income " << income << " type " << type;
            EXPECT_FALSE(report_->frame().hasMoreRows());
            // The boundary case: a limit equal to the row count, such as 4 for four rows, must
            // show everything and not announce more.
            EXPECT_EQ(runWith(side, type, int(whole.size())), whole);
            EXPECT_FALSE(report_->frame().hasMoreRows());
        }
    }
    // The line's department: the first bills hold no line of D2, and the rest is still read.
    report_ = std::make_unique<IncomeExpenseReport>(ctx(), IncomeExpenseReport::Side::Expense);
    report_->conditions.departments = "D2";
    report_->conditions.departmentMode = 0;
    report_->conditions.departmentSource = 1;
    // An empty first portion does not mean an empty result: with a limit of 1 nothing is shown
    // yet, but hasMoreRows() must still be true, because both lines of P2 belong to D2.
    EXPECT_TRUE(test::RunFirstRows(*report_, 1).isEmpty());
    EXPECT_TRUE(report_->frame().hasMoreRows());
    ASSERT_TRUE(report_->frame().completeResult());
    EXPECT_EQ(column("EP_NO"), (QStringList{"P2", "P2"}));

    runWith(IncomeExpenseReport::Side::Income, 0, 1);
    EXPECT_EQ(column("BB_NO"), (QStringList{"K1"})) << "the first row's receipt documents";
    EXPECT_EQ(column("BC_NO"), (QStringList{"C1"}));
    ASSERT_TRUE(report_->frame().completeResult());
    // The documents must be filled in for rows read later too: K2 belongs to the first line of P2,
    // which was not in the first portion, and the blanks are the unpaid second lines.
    EXPECT_EQ(column("BB_NO"), (QStringList{"K1", "", "K2", ""}));
}

TEST(IncomeExpenseSettings, TheTextRoundTripsAndShortTextsTakeDefaults) {
    IncomeExpenseConditions c;
    c.type = 3;
    c.approval = 1;
    c.departments = "D1;D2";
    c.departmentMode = 1;
    c.currencies = "USD;EUR";
    c.billKind = 1;
    c.departmentSource = 1;
    // The order is type, approval, department, mode, currencies, bill kind, source. Of the listed
    // departments only the first is kept, so D1;D2 becomes D1, while the currencies stay whole;
    // their semicolons do not clash with the commas between fields.
    EXPECT_EQ(IncomeExpenseReport::settingsText(c), "3,1,D1,1,USD;EUR,1,1");
    IncomeExpenseConditions back;
    // The type passed in wins over the one in the text, 4 over 3, and the blanks around D1 are
    // trimmed.
    IncomeExpenseReport::readSettings("3,1, D1 ,0,USD,1,1", 4, back);
    EXPECT_EQ(back.type, 4);
    EXPECT_EQ(back.departments, "D1");
    EXPECT_EQ(back.departmentMode, 0);
    EXPECT_EQ(back.currencies, "USD");
    EXPECT_EQ(back.billKind, 1);
    EXPECT_EQ(back.departmentSource, 1);
    // back still holds 1 for bill kind and source from the text before, so the zeros below show
    // that absent fields are reset rather than left alone.
    IncomeExpenseReport::readSettings("0,2,D5,0,", 0, back);  // saved without bill kind and source
    EXPECT_EQ(back.approval, 2);
    EXPECT_EQ(back.billKind, 0);
    EXPECT_EQ(back.departmentSource, 0);
    // A value other than the one read earlier, so that keeping it can be told apart from restoring
    // an old one.
    back.currencies = "EUR";
    IncomeExpenseReport::readSettings("", 1, back);
    EXPECT_EQ(back.departments, "0000");
    EXPECT_EQ(back.departmentMode, 1);
    EXPECT_EQ(back.currencies, "EUR") << "the currencies keep their value";
}

// Each type and filter of the dialog over lines that make them matter (approved, unapproved and
// opening bills, a line of another department than its bill, lines without party, item or batch,
// a bill without department or handler, a dollar line), on both sides: the rows are the stored
// ones on both engines.
TEST_F(IncomeExpenseReportsTest, EachSwitchGivesTheStoredRows) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D2', 'Other')"));
    // '0000' is the department that empty settings fall back to. D2 is stored under both '0000'
    // and D1, so it is reached from either one.
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D1'), ('0000', 'D2'), ('D1', 'D2')"));
    company().exec(Sql("INSERT INTO CASN (CAS_NO, NAME) VALUES ('B02', 'Batch two')"));
    expenseLine("P1", 1, "E1", "S1", "B01", "D1", "SM1", "BOSS");
    expenseLine("P1", 2, "E2", nullptr, nullptr, "D1", "SM1", "BOSS", "2", "D2");
    expenseLine("P2", 1, "E2", "S3", "B02", "D2", "SM2", nullptr);
    expenseLine("P2", 2, "E1", "S1", "B01", "D2", "SM2", nullptr);
    expenseLine("P3", 1, "E1", "S1", nullptr, "D1", "SM1", nullptr, "1");
    expenseLine("P4", 1, "E1", "S3", "B01", "D1", "SM1", "BOSS");
    // The helper cannot store a missing item, so the gaps are made afterwards. These updates must
    // come before the copy to 'ER', or the income side would lack them.
    company().exec(Sql("UPDATE TF_EXP SET IDX_NO = NULL WHERE EP_NO = 'P2' AND ITM = 2"));
    company().exec(Sql("UPDATE MF_EXP SET DEP = NULL, USR_NO = NULL WHERE EP_NO = 'P4'"));
    // The amounts agree with each other: 15 dollars at 7 are 105, the same as 100.10 net plus 4.90
    // tax.
    company().exec(Sql("UPDATE TF_EXP SET DEP = NULL, CUR_ID = 'USD', EXC_RTO = 7, AMT = 15, AMTN_NET = 100.10, TAX = 4.90 "
                       "WHERE EP_NO = 'P4'"));
    // The same bills as income, the first line of P1 paid at once.
    company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID, DEP, USR_NO, CHK_MAN, PC_NO, REM) "
                       "SELECT 'ER', EP_NO, EP_DD, OPN_ID, DEP, USR_NO, CHK_MAN, PC_NO, REM FROM MF_EXP WHERE EP_ID = 'EP'"));
    company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, BAT_NO, DEP, TAX_ID, AMTN_NET, TAX, SAL_NO, CUR_ID, "
                       "EXC_RTO, AMT) SELECT 'ER', EP_NO, ITM, IDX_NO, CUS_NO, BAT_NO, DEP, TAX_ID, AMTN_NET, TAX, SAL_NO, CUR_ID, "
                       "EXC_RTO, AMT FROM TF_EXP WHERE EP_ID = 'EP'"));
    // The copy left the receipt fields out, so this is the one paid income line. The condition on
    // EP_ID keeps the expense line with the same number untouched.
    company().exec(Sql("UPDATE TF_EXP SET AMT_RP = 105, RP_NO = 'RTP1' WHERE EP_ID = 'ER' AND EP_NO = 'P1' AND ITM = 1"));
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, BB_NO, BC_NO) VALUES ('1', 'RTP1', 1, 'BB1', 'BC1')"));
    company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BACC_NO) VALUES ('BT', 'BB1', 'B1'), ('BT', 'BC1', 'C1')"));
    using Side = IncomeExpenseReport::Side;
    // The name selects the stored rows a case is compared with, so renaming a case means renaming
    // its rows too. set changes just the switch under test on otherwise default conditions.
    struct Case {
        const char* name;
        Side side;
        std::function<void(IncomeExpenseConditions&)> set;
    };
    // t is captured by value because the returned function is called long after this one has
    // ended.
    const auto type = [](int t) { return [t](IncomeExpenseConditions& c) { c.type = t; }; };
    const Case cases[] = {
        {"expense-detail", Side::Expense, type(0)},
        {"expense-detail-by-item", Side::Expense, type(1)},
        {"expense-detail-by-party", Side::Expense, type(2)},
        {"expense-detail-by-approver", Side::Expense, type(3)},
        {"expense-detail-by-batch", Side::Expense, type(4)},
        {"expense-detail-by-handler", Side::Expense, type(5)},
        {"expense-detail-approved", Side::Expense, [](IncomeExpenseConditions& c) { c.approval = 1; }},
        {"expense-detail-unapproved", Side::Expense, [](IncomeExpenseConditions& c) { c.approval = 2; }},
        {"expense-detail-opening-bills", Side::Expense, [](IncomeExpenseConditions& c) { c.billKind = 1; }},
        {"expense-detail-listed-departments", Side::Expense,
         [](IncomeExpenseConditions& c) {
             c.departments = "D2";
             c.departmentMode = 0;
         }},
        {"expense-detail-line-departments", Side::Expense,
         [](IncomeExpenseConditions& c) {
             c.departments = "D2";
             c.departmentMode = 0;
             c.departmentSource = 1;
         }},
        {"expense-detail-department-tree", Side::Expense,
         [](IncomeExpenseConditions& c) {
             c.departments = "D1";
             c.departmentMode = 1;
         }},
        {"expense-detail-dollars", Side::Expense, [](IncomeExpenseConditions& c) { c.currencies = "USD"; }},
        {"income-detail", Side::Income, type(0)},
        {"income-detail-by-party", Side::Income, type(2)},
        {"income-detail-approved", Side::Income, [](IncomeExpenseConditions& c) { c.approval = 1; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        IncomeExpenseConditions c;
        k.set(c);
        report_ = std::make_unique<IncomeExpenseReport>(ctx(), k.side);
        report_->conditions = c;
        // No row limit, so the comparison covers the complete result and not just its first
        // portion.
        test::RunFirstRows(*report_, 0);
        QStringList fields{"EP_NO", "IDX_NO", "CUS_NO", "TAX_ID", "AMTN", "AMTN_NET", "TAX", "DEP", "B_DEP",
                           "CUR_ID", "EXC_RTO", "AMT", "CHK_MAN", "BAT_NO", "USR_NO", "OPN_ID"};
        // These are compared on the income side only, since the expense report has no receipt
        // columns to read.
        if (k.side == Side::Income) fields << "AMT_RP" << "RP_NO" << "BB_NO" << "BC_NO";
        EXPECT_TRUE(test::MatchesStoredRows("expense", k.name, report_->frame().mainTable(), fields));
    }
}
