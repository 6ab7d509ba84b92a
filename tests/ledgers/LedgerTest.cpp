// The receivable and payable detail ledgers on real databases: opening balances and the hiding of
// cleared items, the amounts of the bill families, continuation lines, per-currency rows, the
// closing balance against an independent query, settings and drill-in strings.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "Language.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "ledgers/Ledger.h"

using namespace qen;

namespace {

// run() puts these two days in where a test's conditions have no valid date, so the dates in the
// tests are chosen around March 2026.
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);

// A day is bound as a date-time at midnight. An invalid date gives an invalid date-time, which the
// last test uses to enter an undated item.
QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// The amount is parsed from text into a Decimal, so no binary floating point comes between the
// figure written in a test and the one bound.
QVariant money(const QString& v) { return QVariant::fromValue(Decimal::fromString(v)); }
// Null gives an empty string and zero gives "0.00", so a test that expects "0.00" also proves that
// the column was filled.
QString dec(const QVariant& v) { return v.isNull() ? QString() : Decimal::fromVariant(v).toString(2); }

// The fixture writes rows straight into the tables the ledger reads: items into MF_ARP, clearings
// into TF_QEN and TC_QEN, bills into their own tables. run() then builds a report and keeps it in
// report_, and result(), at(), rowsOf() and detailSum() read from that one. A new run replaces the
// report, so row numbers taken from the run before no longer hold.
class LedgerTest : public test::CompanyTest {
protected:
    // All parties get the same OBJ_ID, and the tests use them on both sides: C2 and C3 also have
    // purchase bills in the first-rows test.
    void SetUp() override {
        CompanyTest::SetUp();
        for (const char* c : {"C1", "C2", "S1"})
            company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES (?, '3', ?, ?)",
                               {c, QString(c) + " Ltd", QString(c) + "s"}));
    }
    // An open item of the side: ARP_ID, OPN_ID, number, party, bill kind and number, date, amount.
    void item(const QString& side, const QString& opn, const QString& no, const QString& cus, const QString& bilId,
              const QString& bilNo, const QDate& dd, const QString& amtn, const QString& cur = {}, const QString& amt = {}) {
        // Without a currency, CUR_ID and AMT are null and the rate is 1. With one, the rate is
        // fixed at 7, so a caller gives amounts that fit it, such as 700 with USD 100. PAY_DD is
        // set to the bill date.
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN, CUR_ID, "
                           "AMT, EXC_RTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {side, opn, no, cus, bilId, bilNo, day(dd), day(dd), money(amtn), cur.isEmpty() ? QVariant() : cur,
                            amt.isEmpty() ? QVariant() : money(amt), money(cur.isEmpty() ? "1" : "7")}));
    }
    // A receipt (side 1) or payment (side 2) writing off `amtn` of an item; approved unless told.
    void writeOff(const QString& side, const QString& rpNo, const QString& arpNo, const QString& opn, const QString& cus,
                  const QDate& dd, const QString& amtn, bool approved = true) {
        // Each call writes one header line and one clearing line, both as ITM 1. Use a number once
        // per side: two headers with the same RP_ID and RP_NO would double the clearings in the
        // joined query of the closing balance test.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES (?, ?, 1, ?, ?, ?)",
                           {side, rpNo, day(dd), cus, approved ? QVariant("ADMIN") : QVariant()}));
        // The clearing names its item by ARP_NO and ARP_OPN_ID together, so `opn` has to be the
        // value the item was written with: "1" for the opening items entered by hand, "2" for
        // those trade() makes.
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS) "
                           "VALUES (?, ?, 1, 1, ?, ?, ?, ?, ?)",
                           {side, rpNo, arpNo, opn, cus, day(dd), money(amtn)}));
    }
    // A sales (or purchase) bill with its lines (net, tax) and its item.
    void trade(const QString& side, const QString& psId, const QString& no, const QString& cus, const QDate& dd,
               const QList<std::pair<QString, QString>>& lines, const QString& discount = "0", const QString& osNo = {}) {
        // The discount goes into the bill's header alone. The item below is written at the full
        // total, so a discounted figure in a result was worked out by the report from the bill.
        company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, DIS_CNT, OS_NO) VALUES (?, ?, ?, ?, ?, ?)",
                           {psId, no, day(dd), cus, money(discount), osNo.isEmpty() ? QVariant() : osNo}));
        Decimal total;
        int itm = 0;
        for (const auto& [net, tax] : lines) {
            // Lines are numbered from 1 in the order of the list, each with quantity 1 of product
            // P1. Tests that need another product, unit or price update the lines afterwards by
            // bill number and ITM.
            company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX) VALUES (?, ?, ?, 'P1', 1, ?, ?)",
                               {psId, no, ++itm, money(net), money(tax)}));
            total += Decimal::fromString(net) + Decimal::fromString(tax);
        }
        // The lines of a return stay positive and only the item turns negative: 90 net and 10 tax
        // on an SB bill give an item of -100.
        const bool back = psId == "SB" || psId == "SD" || psId == "PB" || psId == "PD";
        // The item takes the bill number with "A" in front and OPN_ID "2", so a clearing of bill
        // S1 is written against "AS1", "2".
        item(side, "2", "A" + no, cus, psId, no, dd, back ? (Decimal() - total).toString() : total.toString());
    }
    // firstRows: the rows a run shows first (-1: as the report is made).
    LedgerReport& run(const LedgerConditions& c, LedgerSide side = LedgerSide::Receivable, int firstRows = -1) {
        // A fresh report for each run carries nothing over from the last one, neither its rows nor
        // a drill-in.
        report_ = std::make_unique<LedgerReport>(ctx(), side);
        if (firstRows >= 0) report_->frame().FirstRows = firstRows;
        report_->show();
        // The report works on a copy, so filling in the dates below leaves the caller's conditions
        // as they were and a test can change one flag and run them again.
        report_->conditions = c;
        if (!c.from.isValid()) report_->conditions.from = kFrom;
        if (!c.to.isValid()) report_->conditions.to = kTo;
        // This is EXPECT and not ASSERT because a fatal assertion can only stand in a function
        // that returns void. After a failed run the test goes on, and the checks after it may fail
        // as a result.
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    // Clearing rows are asked for so that tests can look them up by receipt number. Cleared items
    // are left at their default, which shows them; the first test relies on that.
    static LedgerConditions plain() {
        LedgerConditions c;
        c.pagePerGroup = false;
        c.showReceipts = true;
        return c;
    }
    MMemTable& result() { return report_->frame().mainTable(); }
    QVariant at(int row, const char* f) { return result().rowValue(row, result().fieldIndex(f)); }
    // Rows whose BIL_NO is `no`.
    QList<int> rowsOf(const QString& no) {
        // Rows come back in ascending order, so [0] is the first and last() the lowest on the
        // report. Opening, subtotal and group total rows carry their label in BIL_NO and are found
        // by that text. Continuation lines have an empty BIL_NO and are not found by the bill's
        // number.
        QList<int> out;
        for (int r = 0; r < result().recordCount(); ++r)
            if (at(r, "BIL_NO").toString() == no) out << r;
        return out;
    }
    // The label is loaded through the report's own resource id and the test's context, so the
    // lookup follows the side being run.
    QString openingText() { return LoadFormStr(ctx(), report_->formRcId(), 10111); }
    // Sum of a column over the detail rows (not subtotal or total rows).
    Decimal detailSum(const char* f) {
        // Rows of kind XJ and rows whose CUR_ID is character 29 are passed over, and a row without
        // a kind counts only if it is the opening row. Continuation lines keep their kind and so
        // are added. Without this filter the subtotals and totals would be counted on top of the
        // lines they sum.
        Decimal s;
        for (int r = 0; r < result().recordCount(); ++r)
            if (at(r, "Bil_ID").toString() != "XJ" && at(r, "CUR_ID").toString() != QString(QChar(29)) &&
                (!at(r, "Bil_ID").toString().isEmpty() || at(r, "BIL_NO").toString() == openingText()))
                s += Decimal::fromVariant(at(r, f));
        return s;
    }
    // It is empty until run() or a test makes a report, so result(), at(), rowsOf() and
    // openingText() may only be called after that.
    std::unique_ptr<LedgerReport> report_;
};

// O1 is 100 less 40 in January and 60 in March, so nothing is left of it at the end. O2 is 50 less
// 10, so 40 is left. Both runs have to close C1 at 40; they differ in whether O1's last 60 is
// counted as opening and as received.
TEST_F(LedgerTest, OpeningItemClearedByTheEndIsHiddenWithItsEarlierClearingsAndTheBalanceStays) {
    item("1", "1", "O1", "C1", "AR", "O1", QDate(2025, 12, 1), "100");
    writeOff("1", "R1", "O1", "1", "C1", QDate(2026, 1, 10), "40");
    writeOff("1", "R2", "O1", "1", "C1", QDate(2026, 3, 10), "60");
    item("1", "1", "O2", "C1", "AR", "O2", QDate(2025, 12, 1), "50");
    writeOff("1", "R3", "O2", "1", "C1", QDate(2026, 1, 10), "10");
    // Not approved: clears nothing.
    writeOff("1", "R4", "O2", "1", "C1", QDate(2026, 1, 11), "5", false);
    // An opening item dated after the end is still opening.
    item("1", "1", "O3", "C2", "AR", "O3", QDate(2026, 5, 1), "30");

    LedgerConditions shown = plain();
    run(shown);
    // There is one opening row for each customer with opening items, C1 before C2. S1 has no items
    // and gets no row.
    ASSERT_EQ(rowsOf(openingText()).size(), 2);
    const int c1 = rowsOf(openingText())[0], c2 = rowsOf(openingText())[1];
    EXPECT_EQ(at(c1, "CUS_UP").toString(), "C1");
    EXPECT_EQ(dec(at(c1, "AMTN")), "100.00");  // 60 + 40 left at the from-date
    // This is R2 alone. The January clearings of 40 and 10 have already lowered the opening figure
    // and must not be counted again as received.
    EXPECT_EQ(dec(at(c1, "Amtn_Rcved")), "60.00");
    EXPECT_EQ(dec(at(c1, "Amtn_No")), "40.00");
    EXPECT_EQ(rowsOf("R2").size(), 1);
    EXPECT_EQ(dec(at(c2, "AMTN")), "30.00");

    LedgerConditions hidden = plain();
    hidden.showCleared = false;
    run(hidden);
    // Hiding O1 takes its 60 out of both columns, from 100 to 40 and from 60 to 0, so the
    // difference between them stays 40.
    const int h1 = rowsOf(openingText())[0];
    EXPECT_EQ(dec(at(h1, "AMTN")), "40.00");  // only what is left of O2
    EXPECT_EQ(dec(at(h1, "Amtn_Rcved")), "0.00");
    EXPECT_EQ(dec(at(h1, "Amtn_No")), "40.00");  // the balance at the end is the same
    EXPECT_TRUE(rowsOf("R2").isEmpty());          // the cleared item's clearing goes with it
}

TEST_F(LedgerTest, SalesDiscountsAndReturns) {
    // Each bill is 90 net plus 10 tax. On this total of 100, a discount of 95 leaves 95.00 and one
    // of -5 also leaves 95.00, 0 means no discount, and both 100 and -100 bring the bill to
    // nothing. A bill with an OS_NO shows its full 100.00 whatever its discount.
    struct Case {
        const char *no, *kind, *discount, *osNo, *amtn;
    } cases[] = {
        {"S100", "SA", "100", "", "0.00"},   {"S-100", "SA", "-100", "", "0.00"}, {"S-5", "SA", "-5", "", "95.00"},
        {"S95", "SA", "95", "", "95.00"},    {"S0", "SA", "0", "", "100.00"},     {"SO-", "SA", "-5", "O-1", "100.00"},
        {"SB1", "SB", "0", "", "-100.00"},
    };
    for (const Case& k : cases) trade("1", k.kind, k.no, "C1", QDate(2026, 3, 5), {{"90", "10"}}, k.discount, k.osNo);
    run(plain());
    for (const Case& k : cases) {
        const QList<int> rows = rowsOf(k.no);
        ASSERT_EQ(rows.size(), 1) << k.no;
        EXPECT_EQ(dec(at(rows[0], "AMTN")), k.amtn) << k.no;
    }
    // The line was stored with quantity 1 and tax 10, so the minus signs here are put on by the
    // report because of the bill's kind.
    EXPECT_EQ(dec(at(rowsOf("SB1")[0], "QTY")), "-1.00");
    EXPECT_EQ(dec(at(rowsOf("SB1")[0], "TAX")), "-10.00");
}

// A dollar loan of tax kind "3" carries its tax at the item's rate in its dollar amount, at the
// foreign amounts' decimals, the same figure on both engines.
TEST_F(LedgerTest, ALoanOfTaxKindThreeAddsItsTaxInDollarsExactly) {
    // Loans have their own tables with other column names, so trade() cannot write them. The
    // header holds the tax kind and the line below the amounts.
    company().exec(Sql("INSERT INTO MF_BLN (BL_ID, BL_NO, BL_DD, CUS_NO, TAX_ID) VALUES ('LN', 'L1', ?, 'C1', '3')",
                       {day(QDate(2026, 3, 5))}));
    // The line holds 700 and a tax of 10 in local money, but only the 100 before tax in dollars,
    // so the tax has to be turned into dollars by the report.
    company().exec(Sql("INSERT INTO TF_BLN (BL_ID, BL_NO, ITM, PRD_NO, QTY, AMTN_RNT_NET, TAX_RNT, AMT_RNT) "
                       "VALUES ('LN', 'L1', 1, 'P1', 1, 700, 10, 100)"));
    item("1", "2", "AL1", "C1", "LN", "L1", QDate(2026, 3, 5), "710", "USD", "100");
    run(plain());
    ASSERT_EQ(rowsOf("L1").size(), 1);
    const int r = rowsOf("L1")[0];
    EXPECT_EQ(Decimal::fromVariant(at(r, "AMTN")).toString(), "710");
    // 10 / 7 is 1.428571..., which gives 101.43 at two decimals. toString() is called without a
    // number of places, unlike in dec(), so that a figure left at more decimals fails here instead
    // of being rounded by the test.
    EXPECT_EQ(Decimal::fromVariant(at(r, "Amt")).toString(), "101.43");  // 100 + 10 / 7
}

// A line sold by the package of three at 10 shows the base unit's price, whole numbers or not.
TEST_F(LedgerTest, APackagePriceIsShownPerBaseUnitOnBothEngines) {
    // The product has to be P1, the number trade() gives to its lines.
    company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, UT, PK2_QTY) VALUES ('P1', 'Pen', 'pc', 3)"));
    trade("1", "SA", "S1", "C1", QDate(2026, 3, 5), {{"10", "0"}});
    // trade() writes neither unit nor price, so both are set here. The line then means one package
    // of three at 10.
    company().exec(Sql("UPDATE TF_PSS SET UNIT = '2', UP = 10 WHERE PS_NO = 'S1'"));
    run(plain());
    ASSERT_EQ(rowsOf("S1").size(), 1);
    // 10 / 3 is kept to eight decimals. Both operands are whole numbers, so a division done in
    // integers would give 3 and fail here. The quantity is turned the other way: 1 package becomes
    // 3 base units.
    EXPECT_EQ(Decimal::fromVariant(at(rowsOf("S1")[0], "UP")).toString(), "3.33333333");
    EXPECT_EQ(Decimal::fromVariant(at(rowsOf("S1")[0], "QTY")).toString(), "3");
}

TEST_F(LedgerTest, ContinuationLinesShowNoNumberButAddTheirAmounts) {
    // The bill totals 100 + 50 + 25 = 175 and is cleared by 75 as a whole, not line by line. What
    // is received and what is left can therefore stand on one line only, or a sum over the lines
    // would count them three times.
    trade("1", "SA", "S1", "C1", QDate(2026, 3, 5), {{"100", "0"}, {"50", "0"}, {"25", "0"}});
    writeOff("1", "R1", "AS1", "2", "C1", QDate(2026, 3, 20), "75");
    run(plain());
    const QList<int> first = rowsOf("S1");
    ASSERT_EQ(first.size(), 1);
    const int r = first[0];
    EXPECT_EQ(dec(at(r, "AMTN")), "100.00");
    EXPECT_EQ(dec(at(r, "Amtn_Rcved")), "75.00");
    EXPECT_EQ(dec(at(r, "Amtn_No")), "100.00");  // 175 - 75
    // These lines have no number to search for, so they are reached by their place right after the
    // first one. They still carry the kind, which is how detailSum() tells them from subtotals.
    for (int k : {r + 1, r + 2}) {
        EXPECT_EQ(at(k, "BIL_NO").toString(), "");
        EXPECT_EQ(dec(at(k, "Amtn_No")), "0.00");
        EXPECT_EQ(at(k, "Bil_ID").toString(), "SA");
    }
    // The group total holds every line.
    const QString total = LoadFormStr(ctx(), "QENAF", 10113);
    // The label may be found on more than one row, and the last one is the one checked.
    const QList<int> totals = rowsOf(total);
    ASSERT_FALSE(totals.isEmpty());
    // 100 + 50 + 25. The continuation lines add their amounts here, while the balance of 100 comes
    // from the first line alone. The received 75 is read from Amtn_Rcv on this row, not from
    // Amtn_Rcved as on the bill's line.
    EXPECT_EQ(dec(at(totals.last(), "AMTN")), "175.00");
    EXPECT_EQ(dec(at(totals.last(), "Amtn_No")), "100.00");
    EXPECT_EQ(dec(at(totals.last(), "Amtn_Rcv")), "75.00");
}

TEST_F(LedgerTest, PerCurrencySubtotalsAreLabelledWithTheCurrency) {
    trade("1", "SA", "S1", "C1", QDate(2026, 3, 5), {{"100", "0"}});
    // trade() passes no currency on, so the dollar bill is put together by hand as item, header
    // and line. 700 in local money and 100 in dollars agree with the rate of 7 that item() writes.
    item("1", "2", "AU1", "C1", "SA", "U1", QDate(2026, 3, 5), "700", "USD", "100");
    company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO) VALUES ('SA', 'U1', ?, 'C1')", {day(QDate(2026, 3, 5))}));
    company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX, AMT) VALUES ('SA', 'U1', 1, 'P1', 1, 700, 0, 100)"));
    LedgerConditions c = plain();
    c.perCurrency = true;
    run(c);
    const QString sub = LoadFormStr(ctx(), "QENAF", 10112);
    // The foreign subtotal has its currency in brackets before the label and the local one has the
    // bare label. rowsOf() compares the whole text, so each search finds only its own kind.
    const QList<int> usd = rowsOf("[USD]" + sub), local = rowsOf(sub);
    ASSERT_EQ(usd.size(), 1);
    EXPECT_EQ(at(usd[0], "CUR_ID").toString(), "USD");
    EXPECT_EQ(dec(at(usd[0], "AMTN")), "700.00");
    EXPECT_EQ(dec(at(usd[0], "Amt")), "100.00");
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(at(local[0], "CUR_ID").toString(), "");
    EXPECT_EQ(dec(at(local[0], "AMTN")), "100.00");
}

// The items up to the end come to 100 for O1, 167 for S1, 80 for S2, -20 for S3 and 40 for X1,
// which is 367. The clearings up to the end are 30 and 67, so 270 is left. R3 and A9 are dated in
// April and have to stay out.
TEST_F(LedgerTest, ClosingBalanceMatchesAnIndependentQueryOnEveryType) {
    item("1", "1", "O1", "C1", "AR", "O1", QDate(2025, 12, 1), "100");
    writeOff("1", "R1", "O1", "1", "C1", QDate(2026, 1, 10), "30");
    trade("1", "SA", "S1", "C1", QDate(2026, 3, 5), {{"100", "17"}, {"50", "0"}});
    trade("1", "SA", "S2", "C2", QDate(2026, 3, 6), {{"80", "0"}});
    trade("1", "SB", "S3", "C2", QDate(2026, 3, 7), {{"20", "0"}});
    writeOff("1", "R2", "AS1", "2", "C1", QDate(2026, 3, 20), "67");
    writeOff("1", "R3", "AS2", "2", "C2", QDate(2026, 4, 2), "80");  // after the end
    item("1", "2", "A9", "C2", "SA", "S9", QDate(2026, 4, 5), "500");  // after the end
    item("1", "2", "X1", "C1", "AR", "X1", QDate(2026, 3, 8), "40");   // an item without source lines
    // The query takes the items and the approved clearings without touching the bill tables, so it
    // does not share the report's way to the figure. Comparing with less than the day after the
    // end takes in the whole last day whatever the time. A null CHK_MAN fails the test against ''
    // and leaves an unapproved clearing out.
    const Decimal expected = Decimal::fromVariant(company().scalar(
        Sql("SELECT SUM(A.AMTN) - (SELECT SUM(T.AMTN_CLS) FROM TC_QEN T JOIN TF_QEN B ON B.RP_ID = T.RP_ID AND B.RP_NO = T.RP_NO "
            "WHERE T.RP_ID = '1' AND T.RP_DD < ? AND B.CHK_MAN <> '') FROM MF_ARP A WHERE A.ARP_ID = '1' AND (A.OPN_ID = '1' OR A.BIL_DD < ?)",
            {day(kTo.addDays(1)), day(kTo.addDays(1))})));
    // The figure is pinned as well, so that a mistake common to the query and the report cannot
    // pass unseen.
    EXPECT_EQ(expected.toString(2), "270.00");
    // The views that list every item (the batch and category views list only items that have one).
    for (int type : {0, 1, 2, 6}) {
        LedgerConditions c = plain();
        c.type = type;
        run(c);
        // Every detail row's share of the balance is added, so a bill listed twice or a clearing
        // missed in one of the views changes the sum. Both sides are rounded to two decimals so
        // that only the amounts are compared.
        EXPECT_EQ(detailSum("Amtn_No").round(2), expected.round(2)) << "type " << type;
    }
}

TEST_F(LedgerTest, PayablePurchasesDiscountReturnsAndCredits) {
    trade("2", "PC", "P90", "S1", QDate(2026, 3, 5), {{"100", "0"}}, "90");
    trade("2", "PB", "PB1", "S1", QDate(2026, 3, 6), {{"40", "0"}});
    // The credit has its own tables, so it is written by hand. As with returns, its line is
    // positive, 2 pieces for 10 plus 1 tax, and its item is negative.
    company().exec(Sql("INSERT INTO MF_TC (TC_NO, TC_DD, CUS_NO) VALUES ('T1', ?, 'S1')", {day(QDate(2026, 3, 7))}));
    company().exec(Sql("INSERT INTO TF_TC (TC_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX) VALUES ('T1', 1, 'P1', 2, 10, 1)"));
    item("2", "2", "AT1", "S1", "TC", "T1", QDate(2026, 3, 7), "-11");
    // The payment of 90 settles P90 in full although its item was written at 100: what is left is
    // taken from the discounted amount. This is also what lets the bill be hidden in the second
    // run.
    writeOff("2", "Y1", "AP90", "2", "S1", QDate(2026, 3, 9), "90");
    LedgerConditions c = plain();
    run(c, LedgerSide::Payable);
    EXPECT_EQ(dec(at(rowsOf("P90")[0], "AMTN")), "90.00");
    EXPECT_EQ(dec(at(rowsOf("P90")[0], "Amtn_No")), "0.00");
    EXPECT_EQ(dec(at(rowsOf("PB1")[0], "AMTN")), "-40.00");
    EXPECT_EQ(dec(at(rowsOf("T1")[0], "AMTN")), "-11.00");
    EXPECT_EQ(dec(at(rowsOf("T1")[0], "QTY")), "-2.00");
    // The payment row carries a kind of its own, not the RP_ID "2" it was stored with.
    EXPECT_EQ(at(rowsOf("Y1")[0], "Bil_ID").toString(), "PT");
    // Fully paid and hidden: the bill and its payment go.
    c.showCleared = false;
    run(c, LedgerSide::Payable);
    EXPECT_TRUE(rowsOf("P90").isEmpty());
    EXPECT_TRUE(rowsOf("Y1").isEmpty());
    // The return is still open at -40, so hiding cleared items must not take it away.
    EXPECT_EQ(rowsOf("PB1").size(), 1);
}

TEST_F(LedgerTest, ClearingRowsLeftOutKeepTheSubtotals) {
    trade("1", "SA", "S1", "C1", QDate(2026, 3, 5), {{"100", "0"}});
    writeOff("1", "R1", "AS1", "2", "C1", QDate(2026, 3, 20), "30");
    LedgerConditions c = plain();
    // With the clearing rows switched off, the 30 received has no row of its own but still has to
    // reach the subtotal: 100 - 30 = 70.
    c.showReceipts = false;
    run(c);
    EXPECT_TRUE(rowsOf("R1").isEmpty());
    const QList<int> subs = rowsOf(LoadFormStr(ctx(), "QENAF", 10112));
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(dec(at(subs[0], "AMTN")), "100.00");
    EXPECT_EQ(dec(at(subs[0], "Amtn_No")), "70.00");
}

TEST_F(LedgerTest, GroupKeysHoldLongBatchNumbers) {
    // The two batch numbers are alike in their first 16 characters, and b[16] is the last letter,
    // A or B. A group key cut to 16 characters or fewer would put both bills into one group.
    for (const char* b : {"BATCH-2026-0001-A", "BATCH-2026-0001-B"}) {
        trade("1", "SA", QString("S") + b[16], "C1", QDate(2026, 3, 5), {{"10", "0"}});
        company().exec(Sql("UPDATE MF_ARP SET BAT_NO = ? WHERE ARP_NO = ?", {b, QString("AS") + b[16]}));
    }
    LedgerConditions c = plain();
    // In this test and the first-rows test, type 4 is the batch view. With a page for each group,
    // every group has one row in the head table, so two rows mean that two keys were kept apart.
    c.type = 4;
    c.pagePerGroup = true;
    run(c);
    EXPECT_EQ(report_->frame().groupHeadTable().recordCount(), 2);
}

// All three parties open with 10. C1 has an open bill in the period and C3 a cleared one, while C2
// has nothing, so C2's opening row is the one that goes.
TEST_F(LedgerTest, PartiesWithoutMovementLoseTheirOpeningRow) {
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C3', '3', 'C3 Ltd', 'C3s')"));
    for (const char* c : {"C1", "C2", "C3"}) item("1", "1", QString("O") + c, c, "AR", QString("O") + c, QDate(2025, 12, 1), "10");
    trade("1", "SA", "S1", "C1", QDate(2026, 3, 5), {{"100", "0"}});
    // C3 moved only by an item the period cleared in full: hidden, yet a movement.
    trade("1", "SA", "S3", "C3", QDate(2026, 3, 5), {{"50", "0"}});
    writeOff("1", "R3", "AS3", "2", "C3", QDate(2026, 3, 9), "50");
    LedgerConditions c = plain();
    c.showWithoutMovement = false;
    // Hiding S3 and dropping parties without movement are both asked for, because the point is
    // that a hidden bill still counts as movement for C3.
    c.showCleared = false;
    run(c);
    QStringList parties;
    for (int r : rowsOf(openingText())) parties << at(r, "CUS_UP").toString();
    EXPECT_EQ(parties, (QStringList{"C1", "C3"}));
    EXPECT_TRUE(rowsOf("S3").isEmpty());
    // By salesman the opening rows are tested on the salesman.
    c.type = 1;
    run(c);
    // No item here has a salesman, so the parties fall together under the empty one, which has
    // movement in the period, and a single opening row is expected.
    EXPECT_EQ(rowsOf(openingText()).size(), 1);
}

TEST(LedgerSettings, DefaultsRoundTripAndDepartmentMode) {
    LedgerConditions c;
    // The text pins the order and number of the fields, fourteen with the empty currency among
    // them, on which ReadLedgerSettings() depends.
    EXPECT_EQ(LedgerSettingsText(c), "0,0000,1,1,0,1,1,1,1,0,,1,1,0");
    LedgerConditions r;
    r.perCurrency = true;
    // Each of the fourteen fields differs from the default text above, so a checked field that was
    // skipped or read from a neighbouring place is likely to show the wrong value.
    ReadLedgerSettings("3,A;B,0,0,1,0,0,0,0,1,USD,0,0,1", r);
    EXPECT_EQ(r.departments, "A;B");
    EXPECT_EQ(r.departmentMode, 0);
    EXPECT_FALSE(r.includeOpening);
    EXPECT_EQ(r.dateBasis, 1);
    EXPECT_FALSE(r.pagePerGroup);
    EXPECT_TRUE(r.showReceipts);
    EXPECT_EQ(r.currency, "USD");
    EXPECT_FALSE(r.showWithoutMovement);
    LedgerConditions d;
    // The flag is switched on first, so that finding it off afterwards shows that reading a text
    // without commas sets it and does not just leave it alone.
    d.perCurrency = true;
    ReadLedgerSettings("no commas", d);
    EXPECT_FALSE(d.perCurrency);
}

TEST(LedgerDrillInStrings, EveryViewOfTheStatisticsParses) {
    // Type and kind, the third and fourth fields, decide how the rest is read. At type 0 the next
    // two are a range, at type 1 a list and one party, at type 6 a list and a party that fills
    // both ends of the range. Kind 2 adds a salesman before the departments. In these strings the
    // receivable side has a currency only after a flag of 1, while the payable side keeps a
    // currency field, empty or not, with the flag behind it.
    struct Case {
        LedgerSide side;
        const char* text;
        int type, kind;
        const char *from, *to, *list, *salesman, *party, *currency;
        bool byCurrency;
    } cases[] = {
        {LedgerSide::Receivable, "26/03/01,26/03/31,0,0,C1,C1,0000,1,1,0,1,0,0,RUNQenAF,", 0, 0, "C1", "C1", "", "", "", "", false},
        {LedgerSide::Receivable, "26/03/01,26/03/31,1,1,S1;S2,C1,0000,1,1,0,1,0,0,RUNQenAF,", 1, 1, "", "", "S1;S2", "", "C1", "", false},
        {LedgerSide::Receivable, "26/03/01,26/03/31,0,2,C1,C1,S1,D1;D2,0,0,1,0,1,USD,0,RUNQenAF,", 0, 2, "C1", "C1", "", "S1", "", "USD", true},
        {LedgerSide::Receivable, "26/03/01,26/03/31,5,3,M1,M1,0000,1,1,0,1,0,0,RUNQenAF,", 5, 3, "M1", "M1", "", "", "", "", false},
        {LedgerSide::Receivable, "26/03/01,26/03/31,6,4,A1,C1,0000,1,1,0,1,0,0,RUNQenAF,", 6, 4, "C1", "C1", "A1", "", "", "", false},
        {LedgerSide::Payable, "26/03/01,26/03/31,0,0,S1,S1,0000,1,1,0,1,,0,RUNQenBF,", 0, 0, "S1", "S1", "", "", "", "", false},
        {LedgerSide::Payable, "26/03/01,26/03/31,1,1,E1,S1,0000,1,1,0,1,USD,1,RUNQenBF,", 1, 1, "", "", "E1", "", "S1", "USD", true},
        {LedgerSide::Payable, "26/03/01,26/03/31,1,0,E1,S1,0000,1,1,0,1,,0,RUNQenBF,", 1, 0, "", "", "E1", "", "S1", "", false},
        {LedgerSide::Payable, "26/03/01,26/03/31,0,2,S1,S1,E1,0000,1,1,0,1,,0,RUNQenBF,", 0, 2, "S1", "S1", "", "E1", "", "", false},
    };
    for (const Case& k : cases) {
        const LedgerDrillIn d = ParseLedgerDrillIn(k.side, QString::fromUtf8(k.text));
        SCOPED_TRACE(k.text);
        EXPECT_EQ(d.fromDate, "26/03/01");
        EXPECT_EQ(d.toDate, "26/03/31");
        EXPECT_EQ(d.type, k.type);
        EXPECT_EQ(d.kind, k.kind);
        EXPECT_EQ(d.rangeFrom, k.from);
        EXPECT_EQ(d.rangeTo, k.to);
        EXPECT_EQ(d.list, k.list);
        EXPECT_EQ(d.salesman, k.salesman);
        EXPECT_EQ(d.party, k.party);
        EXPECT_EQ(d.currency, k.currency);
        EXPECT_EQ(d.byCurrency, k.byCurrency);
        EXPECT_EQ(d.marker, k.side == LedgerSide::Receivable ? "RUNQenAF" : "RUNQenBF");
    }
    // The customer-and-salesman view's common fields.
    const LedgerDrillIn d = ParseLedgerDrillIn(LedgerSide::Receivable, cases[2].text);
    // After the salesman S1 this string goes on with D1;D2,0,0,1,0, which are read in turn as the
    // departments, their mode, the opening flag, the date basis and the subordinates.
    EXPECT_EQ(d.departments, "D1;D2");
    EXPECT_EQ(d.departmentMode, 0);
    EXPECT_FALSE(d.includeOpening);
    EXPECT_EQ(d.dateBasis, 1);
    EXPECT_FALSE(d.includeSubordinates);
    // A field that must be a number and is not names its place.
    try {
        // The third field should be the type, and the error counts fields from one, so it reports
        // 3. FAIL() is reached only if nothing was thrown.
        ParseLedgerDrillIn(LedgerSide::Receivable, "26/03/01,26/03/31,X,0,");
        FAIL();
    } catch (const LedgerDrillInError& e) {
        EXPECT_EQ(e.field, 3);
    }
}

TEST_F(LedgerTest, DrillInRestrictsTheFirstRunOnly) {
    trade("1", "SA", "S1", "C1", QDate(2026, 3, 5), {{"10", "0"}});
    trade("1", "SA", "S2", "C2", QDate(2026, 3, 5), {{"20", "0"}});
    company().exec(Sql("UPDATE MF_ARP SET SAL_NO = 'E1' WHERE ARP_NO = 'AS1'"));
    // The report is built by hand because run() would overwrite the conditions that applyDrillIn()
    // is about to fill.
    report_ = std::make_unique<LedgerReport>(ctx(), LedgerSide::Receivable);
    report_->show();
    // Both ends of the customer range are empty and the salesman is E1. The dates are turned into
    // the form drill-in strings use, and the check of conditions.from below shows that they are
    // turned back.
    report_->applyDrillIn(QStringLiteral("%1,%2,0,2,,,E1,0000,1,1,0,1,0,0,RUNQenAF,")
                              .arg(R_ChinaToTWData(ctx(), kFrom), R_ChinaToTWData(ctx(), kTo)));
    ASSERT_TRUE(report_->drill.active);
    EXPECT_EQ(report_->conditions.from, kFrom);
    report_->conditions.pagePerGroup = false;
    ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
    // The drill for salesman E1 and an empty customer: only rows without customer.
    EXPECT_TRUE(rowsOf("S1").isEmpty());
    // The run uses the drill-in up. Running the same report again with the same conditions
    // therefore lists both bills.
    EXPECT_FALSE(report_->drill.active);
    ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(rowsOf("S1").size(), 1);
    EXPECT_EQ(rowsOf("S2").size(), 1);
}

// Every row of the result as text, field by field.
QStringList resultRows(MMemTable& t) {
    // Null becomes "-" so that it differs from empty text, and decimals are written to four places
    // so that equal amounts with different numbers of decimals compare equal. Two results can then
    // be compared as plain string lists.
    QStringList rows;
    const auto& defs = t.fieldDefs();
    for (int r = 0; r < t.recordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < int(defs.size()); ++f) {
            const QVariant v = t.rowValue(r, f);
            cells << (v.isNull() ? QStringLiteral("-") : defs[f].type == FieldType::Decimal ? Decimal::fromVariant(v).toString(4) : v.toString());
        }
        rows << cells.join(u'|');
    }
    return rows;
}

TEST_F(LedgerTest, AFirstRowsRunShowsTheFirstRowsOfTheWholeAndReadsTheRestOnDemand) {
    for (const char* c : {"C3", "C4"})
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES (?, '3', ?, ?)", {c, QString(c) + " Ltd", QString(c) + "s"}));
    // The CASE has no ELSE, so C4 and S1 get a null CUS_ARE and the groups also include one
    // without a value.
    company().exec(Sql("UPDATE CUST SET CUS_ARE = CASE WHEN CUS_NO IN ('C1', 'C3') THEN 'N' WHEN CUS_NO = 'C2' THEN 'S' END"));
    // C4 stands under C1: its rows belong to C1's group, ahead of C2's.
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C1', 'C4')"));
    item("1", "1", "O1", "C1", "AR", "O1", QDate(2025, 12, 1), "100");
    item("1", "1", "O2", "C3", "AR", "O2", QDate(2025, 12, 2), "60");
    writeOff("1", "R1", "O1", "1", "C1", QDate(2026, 1, 10), "30");
    trade("1", "SA", "S1", "C1", QDate(2026, 3, 5), {{"100", "0"}, {"50", "5"}});
    trade("1", "SA", "S2", "C2", QDate(2026, 3, 6), {{"80", "0"}});
    // A bill of three lines gives a small number of first rows the chance to end in the middle of
    // a bill.
    trade("1", "SA", "S3", "C3", QDate(2026, 3, 7), {{"30", "0"}, {"20", "0"}, {"10", "0"}});
    trade("1", "SA", "S4", "C4", QDate(2026, 3, 8), {{"40", "0"}});
    trade("1", "SA", "S5", "C1", QDate(2026, 3, 9), {{"70", "0"}});
    trade("1", "SB", "S6", "C2", QDate(2026, 3, 9), {{"15", "0"}});
    // The dollar items have no source lines behind them. Together they give the cases restricted
    // to USD enough rows to be cut.
    item("1", "2", "AU1", "C1", "AR", "U1", QDate(2026, 3, 10), "70", "USD", "10");
    item("1", "2", "AU3", "C3", "AR", "U3", QDate(2026, 3, 11), "140", "USD", "20");
    writeOff("1", "R2", "AS1", "2", "C1", QDate(2026, 3, 20), "67");
    writeOff("1", "R3", "AS3", "2", "C3", QDate(2026, 3, 21), "25");
    writeOff("1", "R4", "O2", "1", "C3", QDate(2026, 3, 22), "60");
    // This update names no side, so it has to run before the payable items are entered. The one
    // for those below is limited to ARP_ID '2' and leaves the batches set here alone.
    company().exec(Sql("UPDATE MF_ARP SET SAL_NO = CASE WHEN CUS_NO IN ('C1', 'C3') THEN 'E1' WHEN CUS_NO = 'C2' THEN 'E2' END, "
                       "BAT_NO = CASE WHEN CUS_NO IN ('C1', 'C2') THEN 'B1' WHEN CUS_NO = 'C3' THEN 'B2' END"));
    trade("2", "PC", "P1", "S1", QDate(2026, 3, 5), {{"100", "0"}, {"20", "0"}});
    trade("2", "PC", "P2", "C2", QDate(2026, 3, 6), {{"50", "0"}});
    trade("2", "PC", "P3", "C3", QDate(2026, 3, 7), {{"60", "0"}});
    writeOff("2", "Y1", "AP1", "2", "S1", QDate(2026, 3, 9), "40");
    company().exec(Sql("UPDATE MF_ARP SET BAT_NO = CASE WHEN CUS_NO = 'S1' THEN 'B1' ELSE 'B2' END WHERE ARP_ID = '2'"));

    struct Case {
        LedgerSide side;
        int type;
        int firstRows;
        bool pagePerGroup, perCurrency, showCleared;
        const char* currency;
    } cases[] = {
        {LedgerSide::Receivable, 0, 2, false, false, true, ""},  {LedgerSide::Receivable, 0, 3, false, false, true, ""},
        {LedgerSide::Receivable, 0, 6, false, false, true, ""},
        {LedgerSide::Receivable, 0, 3, true, false, true, ""},   {LedgerSide::Receivable, 0, 3, false, true, true, ""},
        {LedgerSide::Receivable, 0, 1, false, false, true, "USD"}, {LedgerSide::Receivable, 0, 3, false, false, false, ""},
        {LedgerSide::Receivable, 1, 3, false, false, true, ""},  {LedgerSide::Receivable, 2, 3, false, false, true, ""},
        {LedgerSide::Receivable, 2, 1, false, false, true, "USD"},
        {LedgerSide::Receivable, 3, 3, false, false, true, ""},  {LedgerSide::Receivable, 4, 2, false, false, true, ""},
        {LedgerSide::Receivable, 3, 2, false, false, true, "USD"}, {LedgerSide::Payable, 3, 2, false, false, true, ""},
        {LedgerSide::Receivable, 5, 3, false, false, true, ""},  {LedgerSide::Receivable, 4, 3, true, false, true, ""},   {LedgerSide::Receivable, 4, 6, false, true, true, ""},
        {LedgerSide::Receivable, 6, 3, false, false, true, ""},  {LedgerSide::Payable, 0, 2, false, false, true, ""},
        {LedgerSide::Payable, 1, 2, false, false, true, ""},     {LedgerSide::Payable, 4, 1, false, false, true, ""},
    };
    const QString total = LoadFormStr(ctx(), "QENAF", 10114);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "side " << int(k.side) << " type " << k.type << " first " << k.firstRows << " page "
                                        << k.pagePerGroup << " currency " << k.perCurrency << k.currency);
        LedgerConditions c = plain();
        c.type = k.type;
        c.pagePerGroup = k.pagePerGroup;
        c.perCurrency = k.perCurrency;
        c.showCleared = k.showCleared;
        c.currency = k.currency;
        // A FirstRows of 0 reads everything at once. That result is the measure for the cut run
        // and for its completion, which use the same report and conditions.
        run(c, k.side, 0);
        const QStringList whole = resultRows(result());
        report_->frame().FirstRows = k.firstRows;
        ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
        const QStringList first = resultRows(result());
        // Each case has to be really cut, or the checks after this would compare the whole with
        // itself. When test data is taken away, the numbers of first rows may have to go down with
        // it.
        EXPECT_TRUE(report_->frame().hasMoreRows());
        ASSERT_LT(first.size(), whole.size());
        // The cut run has to match the whole row by row from the top, so it may not order rows or
        // work out balances differently because it stops early.
        EXPECT_EQ(first, whole.mid(0, first.size()));
        // Neither the cut group's subtotal nor the report total: the next row of the whole is
        // a line of a bill, never one of them.
        for (int r = 0; r < result().recordCount(); ++r) EXPECT_NE(at(r, "CUS_SNM").toString(), total);
        // Completing has to give the same rows as the uncut run, with the subtotals and totals
        // that were held back.
        ASSERT_TRUE(report_->frame().completeResult());
        EXPECT_FALSE(report_->frame().hasMoreRows());
        EXPECT_EQ(resultRows(result()), whole);
    }

    // The rest of a run after a drill-in is read under the same drill-in.
    const QString drill = QStringLiteral("%1,%2,1,1,E1,C1,0000,1,1,0,1,0,0,RUNQenAF,").arg(R_ChinaToTWData(ctx(), kFrom), R_ChinaToTWData(ctx(), kTo));
    QStringList drilled;
    // The run with 0 has to come first, since it supplies the rows that the cut run is compared
    // with.
    for (int firstRows : {0, 2}) {
        report_ = std::make_unique<LedgerReport>(ctx(), LedgerSide::Receivable);
        report_->frame().FirstRows = firstRows;
        report_->show();
        report_->applyDrillIn(drill);
        report_->conditions.pagePerGroup = false;
        ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
        if (firstRows == 0) {
            drilled = resultRows(result());
            continue;
        }
        EXPECT_TRUE(report_->frame().hasMoreRows());
        // The run has already used the drill-in up, as the test before shows, so the completion
        // has to remember it. Otherwise rows of other salesmen and customers would appear here.
        ASSERT_TRUE(report_->frame().completeResult());
        EXPECT_EQ(resultRows(result()), drilled);
    }
}

// The rest of a first-rows run reads only the groups after those the run wrote whole: those stay
// as they were read, the group the run stopped in is read again, and the totals go on from the
// kept groups. (A change made meanwhile shows in the groups read by the rest alone.) So in the
// party view, the batch view and the category view, whose groups here are C1, C2 and S1's bills,
// and in the date view, which goes on from the day it stopped in.
TEST_F(LedgerTest, TheRestOfAFirstRowsRunKeepsTheWholeGroupsItShowedAndReadsTheOthers) {
    trade("1", "SA", "S1", "C1", kFrom.addDays(1), {{"10", "0"}});
    trade("1", "SA", "S2", "C2", kFrom.addDays(2), {{"20", "0"}});
    trade("1", "SA", "S3", "C2", kFrom.addDays(3), {{"30", "0"}});
    trade("1", "SA", "S4", "C2", kFrom.addDays(4), {{"40", "0"}});
    trade("1", "SA", "S5", "S1", kFrom.addDays(5), {{"50", "0"}});
    // Batches follow the customers, and the products below follow them too. The party, batch and
    // category views therefore all have the same three groups: S1 alone, then S2 to S4, then S5.
    company().exec(Sql("UPDATE MF_ARP SET BAT_NO = CASE CUS_NO WHEN 'C1' THEN 'B1' WHEN 'C2' THEN 'B2' ELSE 'B3' END"));
    company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, IDX1) VALUES ('K1', 'One', 'K1'), ('K2', 'Two', 'K2'), ('K3', 'Three', 'K3')"));
    company().exec(Sql("UPDATE TF_PSS SET PRD_NO = CASE PS_NO WHEN 'S1' THEN 'K1' WHEN 'S5' THEN 'K3' ELSE 'K2' END"));
    const int views[] = {0, 2, 4, 5};
    for (const auto& view : views) {
        for (const bool perCurrency : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << view << " per currency " << perCurrency);
            // Each round starts from the same amounts, because the round before left 11 and 33 in
            // these lines. Only the lines are changed, not the items, and the results below follow
            // the lines.
            company().exec(Sql("UPDATE TF_PSS SET AMTN_NET = ? WHERE PS_NO = 'S1'", {money("10")}));
            company().exec(Sql("UPDATE TF_PSS SET AMTN_NET = ? WHERE PS_NO = 'S3'", {money("30")}));
            LedgerConditions c = plain();
            c.type = view;
            c.perCurrency = perCurrency;
            run(c, LedgerSide::Receivable, 2);
            ASSERT_TRUE(report_->frame().hasMoreRows());
            // The first group is written whole, the second (from S2 on) is cut.
            ASSERT_EQ(rowsOf("S1").size(), 1);
            ASSERT_EQ(rowsOf("S4").size(), 0);
            ASSERT_EQ(rowsOf("S2").size(), 1);
            // This is the place where the second group's bills begin. It serves for both results
            // below, because the first group has the same number of rows in each.
            const int cut = rowsOf("S2")[0];
            // Between the cut and the completion one line changes in the finished group (S1) and
            // one in the group that was cut (S3). The first must not show in the completed result
            // and the second must.
            company().exec(Sql("UPDATE TF_PSS SET AMTN_NET = ? WHERE PS_NO = 'S1'", {money("11")}));
            company().exec(Sql("UPDATE TF_PSS SET AMTN_NET = ? WHERE PS_NO = 'S3'", {money("33")}));
            ASSERT_TRUE(report_->frame().completeResult());
            const QStringList rest = resultRows(result());
            EXPECT_EQ(dec(at(rowsOf("S1")[0], "AMTN")), "10.00");
            EXPECT_EQ(dec(at(rowsOf("S3")[0], "AMTN")), "33.00");
            EXPECT_EQ(dec(at(result().recordCount() - 1, "AMTN")), "153.00");  // 10 + 20 + 33 + 40 + 50
            // A whole run of the same data differs only in the first group's rows and in the total.
            run(c, LedgerSide::Receivable, 0);
            const QStringList whole = resultRows(result());
            ASSERT_EQ(rest.size(), whole.size());
            EXPECT_NE(rest.mid(0, cut), whole.mid(0, cut));
            // The last row, the report total, is left out of the comparison because it still holds
            // the 10 that was kept for S1.
            EXPECT_EQ(rest.mid(cut, rest.size() - cut - 1), whole.mid(cut, whole.size() - cut - 1));
            // 11 + 20 + 33 + 40 + 50: a new run reads S1 again, one more than the completed result
            // had.
            EXPECT_EQ(dec(at(result().recordCount() - 1, "AMTN")), "154.00");
        }
    }
}

// The bill-number view's rest goes on from the bill kind it stopped in: the kinds before stay as
// they were read.
TEST_F(LedgerTest, TheRestOfTheBillNumberViewKeepsTheBillKindsItShowed) {
    // The first kind, SA, has one bill and the second, SB, has three. Stopping after two rows
    // therefore finishes the first kind and cuts the second.
    trade("1", "SA", "S1", "C1", kFrom.addDays(1), {{"10", "0"}});
    trade("1", "SB", "S2", "C1", kFrom.addDays(2), {{"5", "0"}});
    trade("1", "SB", "S3", "C2", kFrom.addDays(3), {{"6", "0"}});
    trade("1", "SB", "S4", "C2", kFrom.addDays(4), {{"7", "0"}});
    LedgerConditions c = plain();
    c.type = 3;
    run(c, LedgerSide::Receivable, 2);
    ASSERT_TRUE(report_->frame().hasMoreRows());
    ASSERT_EQ(rowsOf("S1").size(), 1);
    ASSERT_EQ(rowsOf("S4").size(), 0);
    company().exec(Sql("UPDATE TF_PSS SET AMTN_NET = ? WHERE PS_NO = 'S1'", {money("11")}));
    company().exec(Sql("UPDATE TF_PSS SET AMTN_NET = ? WHERE PS_NO = 'S3'", {money("8")}));
    ASSERT_TRUE(report_->frame().completeResult());
    EXPECT_EQ(dec(at(rowsOf("S1")[0], "AMTN")), "10.00");
    EXPECT_EQ(dec(at(rowsOf("S3")[0], "AMTN")), "-8.00");
    EXPECT_EQ(dec(at(result().recordCount() - 1, "AMTN")), "-10.00");  // 10 - 5 - 8 - 7
    run(c, LedgerSide::Receivable, 0);
    // 11 - 5 - 8 - 7. Only a new run picks up the changed S1.
    EXPECT_EQ(dec(at(result().recordCount() - 1, "AMTN")), "-9.00");
}

// The category view reads its first categories whole: a bill's opening and clearing rows go with
// the least category of its lines, and the lines without a category (or a product on file) and
// the kinds without lines come first. Every cut is the start of the whole, in every range.
TEST_F(LedgerTest, ACategoryRunShowsItsFirstCategoriesWholeAndTheRestOnDemand) {
    // Category numbers equal product numbers here, so a product code in a sale below also tells
    // its category. N is on file without a category, while PX is not entered at all, which gives
    // two different ways of having none.
    company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, IDX1) VALUES ('K1', 'One', 'K1'), ('K2', 'Two', 'K2'), "
                       "('K3', 'Three', 'K3'), ('N', 'None', NULL)"));
    company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('K1', 'First'), ('K2', 'Second'), ('K3', 'Third')"));
    // The amounts are 10, 20, 30 by position, so the lines of a bill can be told apart. trade()
    // writes P1 on every line, and the second loop then puts in the product by ITM, which starts
    // at 1.
    const auto sale = [&](const QString& no, const QDate& dd, const QStringList& products) {
        QList<std::pair<QString, QString>> lines;
        for (int i = 0; i < products.size(); ++i) lines.append({QString::number(10 * (i + 1)), "0"});
        trade("1", "SA", no, "C1", dd, lines);
        for (int i = 0; i < products.size(); ++i)
            company().exec(Sql("UPDATE TF_PSS SET PRD_NO = ? WHERE PS_ID = 'SA' AND PS_NO = ? AND ITM = ?", {products[i], no, i + 1}));
    };
    // trade() writes OPN_ID "2", so this bill counts as opening because of its date before the
    // period and not because of its flag.
    sale("S0", kFrom.addDays(-20), {"K2", "K3"});  // an opening item of K2
    sale("S1", kFrom.addDays(3), {"K3", "K1"});
    sale("S2", kFrom.addDays(4), {"K2"});
    sale("S3", kFrom.addDays(5), {"N", "K3"});  // a line without a category in a bill of K3
    sale("S4", kFrom.addDays(6), {"PX"});       // a product not on file
    sale("S5", kFrom.addDays(7), {"K1", "K1", "K1"});
    sale("S6", kFrom.addDays(8), {"K3"});
    // The header has no lines, so this item has no product to take a category from.
    company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO) VALUES ('ER', 'E1')"));
    item("1", "2", "AE1", "C2", "ER", "E1", kFrom.addDays(9), "25");  // other income: no product lines
    writeOff("1", "R1", "AS0", "2", "C1", kFrom.addDays(10), "5");
    writeOff("1", "R2", "AS1", "2", "C1", kFrom.addDays(11), "7");
    writeOff("1", "R3", "AS3", "2", "C1", kFrom.addDays(12), "9");
    writeOff("1", "R4", "AS6", "2", "C1", kFrom.addDays(13), "4");
    writeOff("1", "R5", "AE1", "2", "C2", kFrom.addDays(14), "3");
    // In dollars, the first categories have fewer rows than those shown first.
    company().exec(Sql("UPDATE MF_ARP SET CUR_ID = 'USD', AMT = AMTN / 7, EXC_RTO = 7 WHERE ARP_NO IN ('AS1', 'AS6')"));

    // An empty end leaves the range open on that side. Together the rows cover no limit, a lower
    // one, an upper one, both, and no limit with a currency.
    const struct {
        const char *from, *to, *currency;
    } ranges[] = {{"", "", ""}, {"K2", "", ""}, {"", "K2", ""}, {"K1", "K3", ""}, {"", "", "USD"}};
    for (const auto& range : ranges) {
        LedgerConditions c = plain();
        c.type = 5;
        c.categoryFrom = range.from;
        c.categoryTo = range.to;
        c.currency = range.currency;
        run(c, LedgerSide::Receivable, 0);
        const QStringList whole = resultRows(result());
        // The order is checked only without limits, because a range or a currency leaves out some
        // of the bills named below.
        if (range.from[0] == 0 && range.to[0] == 0 && range.currency[0] == 0) {
            // The lines without a category and the other income lead; S1's clearing goes with
            // its K1 line, S3's with its K3 line.
            QStringList order;
            // Continuation lines have no number and are skipped, so the list holds only rows that
            // carry one.
            for (int r = 0; r < result().recordCount(); ++r)
                if (!at(r, "BIL_NO").toString().isEmpty()) order << at(r, "BIL_NO").toString();
            const auto first = [&](const QString& no) { return order.indexOf(no); };
            EXPECT_LT(first("S4"), first("S1"));
            EXPECT_LT(first("E1"), first("S1"));
            EXPECT_LT(first("R2"), first("S2"));
            // S3 has a line without a category and one of K3. The missing category does not count
            // as the least, so its clearing comes with K3, after the bills of K2.
            EXPECT_GT(first("R3"), first("S2"));
        }
        // Going up one row at a time puts the cut in as many places as the result has, including
        // inside a bill and at the edges of groups. Once everything fits, hasMoreRows() is false
        // and the run has to equal the whole.
        for (int firstRows = 1; firstRows < 20; ++firstRows) {
            SCOPED_TRACE(testing::Message() << "range " << range.from << "-" << range.to << " " << range.currency << " first " << firstRows);
            report_->frame().FirstRows = firstRows;
            ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
            const QStringList first = resultRows(result());
            if (!report_->frame().hasMoreRows()) {
                EXPECT_EQ(first, whole);
                continue;
            }
            ASSERT_LT(first.size(), whole.size());
            EXPECT_EQ(first, whole.mid(0, first.size()));
            ASSERT_TRUE(report_->frame().completeResult());
            EXPECT_EQ(resultRows(result()), whole);
        }
    }
}

}  // namespace

// An item whose opening flag is empty is no opening item: dated before the period or undated it
// adds nothing to the opening balance, on either side.
TEST_F(LedgerTest, AnItemWithoutOpeningFlagOpensNothing) {
    // Both sides are entered in the same database, so the second round also runs with the first
    // side's items present. The side's digit is added to each number to keep them apart.
    for (const auto side : {LedgerSide::Receivable, LedgerSide::Payable}) {
        const QString s = side == LedgerSide::Receivable ? "1" : "2";
        SCOPED_TRACE(s.toStdString());
        item(s, "1", "O" + s, "C1", "AR", "O" + s, QDate(2025, 12, 1), "100");
        // Only the first item has the opening flag. If these two were taken in by date or for want
        // of one, the opening would be 170, 109 or 179 instead of 100, so the figure tells which
        // of them slipped in.
        item(s, "", "X" + s, "C1", "SA", "X" + s, QDate(2026, 2, 10), "70");
        item(s, "", "Y" + s, "C1", "SA", "Y" + s, QDate(), "9");
        run(plain(), side);
        ASSERT_EQ(rowsOf(openingText()).size(), 1);
        const int opening = rowsOf(openingText())[0];
        EXPECT_EQ(dec(at(opening, "AMTN")), "100.00");
        EXPECT_EQ(dec(at(opening, "Amtn_No")), "100.00");
    }
}
