// The receivable and payable summaries on real databases: opening balances, items and write-off
// documents of the period, settled items, what clears an item, approval, departments, totals per
// group and currency, page mode, the settings text, and totals against an independent query.
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "ledgers/Summary.h"

using namespace qen;

namespace {

// Runs the receivable and payable summaries for November 2026 on a real company database and
// checks single cells by field name. Tests insert items into MF_ARP and write-off lines into the
// receipt, offset and batch tables, then call run(), which makes a new report and keeps it in
// report_. The reading helpers work on that last report, so they need a run before them, and row
// numbers or references from an earlier run are void after the next. Opening, subtotal and total
// rows are found by their resource texts.
const QDate kFrom(2026, 11, 1), kTo(2026, 11, 30);
QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// Amounts go from text to Decimal without passing through a floating-point number, so the stored
// value is exactly the one written in the test.
QVariant money(const QString& v) { return QVariant::fromValue(Decimal::fromString(v)); }
// An empty string in the test data stands for a missing value and is stored as null, for example
// an item without a department.
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// One open item, a row of MF_ARP. Side "1" is receivable and "2" payable; opening flag "2" is an
// ordinary item and "1" an opening item. amtn is the local amount and amt the amount in the
// currency cur; leaving cur and amt empty makes a local item.
struct Item {
    QString no, cus;
    QDate bil;
    QString amtn;
    QString side = QStringLiteral("1");
    QString opn = QStringLiteral("2");
    QString cur = {};
    QString amt = {};
    QString sal = {};
    QString dep = {};
    QString bilId = QStringLiteral("SA");
};

// Write-off lines of the three kinds: 1 offset (TF_QEN2), 2 receipt or payment (TC_QEN), 3 batch (TF_CLS).
struct Line {
    int kind;
    // For receipts, payments and batches rpId equals the side of the item cleared. For an offset
    // it is the opposite side: a payment "2" clears a receivable item "1".
    QString rpId, rpNo;
    int itm;
    QString arpNo, cus;
    QDate date;  // null: undated
    QString amtn;
    // The approver; an empty text is stored as null and makes the document unapproved.
    QString chkMan = QStringLiteral("BOSS");
    // Must equal the item's opening flag, because the item number alone does not identify an item.
    QString arpOpn = QStringLiteral("2");
    // Tells apart several lines under the same itm of one document.
    int itm2 = 1;
    QString amt = {};
};

class SummaryTest : public test::CompanyTest {
protected:
    // The bill number is "B" plus the item number, so item A1 is looked for as BA1 in the report.
    // The opening flag and the party are bound as they stand, without orNull, so an empty one is
    // stored as empty text and not as null.
    void add(const Item& i) {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, CUR_ID, AMT, AMTN, SAL_NO, DEP) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {i.side, i.opn, i.no, i.cus, i.bilId, "B" + i.no, day(i.bil), day(i.bil.addDays(30)), orNull(i.cur),
                            i.amt.isEmpty() ? QVariant() : money(i.amt), money(i.amtn), orNull(i.sal), orNull(i.dep)}));
    }
    // Writes the document's parent row when it is not there yet, then the line itself. Since an
    // existing parent is left alone, the date, party and approver of the first line added hold for
    // the later ones that share it.
    void add(const Line& l) {
        const QVariant date = l.date.isValid() ? day(l.date) : QVariant();
        const QVariant amt = l.amt.isEmpty() ? QVariant() : money(l.amt);
        if (l.kind == 3) {
            if (company().count("MF_CLS", Sql("RP_ID = ? AND CLS_NO = ?", {l.rpId, l.rpNo})) == 0)
                company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, CHK_MAN) VALUES (?, ?, ?, ?, ?)",
                                   {l.rpId, l.rpNo, date, l.cus, orNull(l.chkMan)}));
            // TF_CLS has one line number where Line has two, so they are folded together: itm 2
            // with itm2 1 becomes 201. They stay distinct while itm2 is below 100.
            company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS, AMT_CLS) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {l.rpId, l.rpNo, l.itm * 100 + l.itm2, l.rpId, l.arpOpn, l.arpNo, date, money(l.amtn), amt}));
            return;
        }
        // The parent is looked up with its ITM, so a second itm under the same number adds another
        // party row to the same receipt.
        if (company().count("TF_QEN", Sql("RP_ID = ? AND RP_NO = ? AND ITM = ?", {l.rpId, l.rpNo, l.itm})) == 0)
            company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES (?, ?, ?, ?, ?, ?)",
                               {l.rpId, l.rpNo, l.itm, date, l.cus, orNull(l.chkMan)}));
        if (l.kind == 1)
            company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, RP_DD, AMTN_CLS, AMT_CLS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                               {l.rpId, l.rpNo, l.itm, l.arpNo, l.arpOpn, date, money(l.amtn), amt}));
        else
            company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS, AMT_CLS) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {l.rpId, l.rpNo, l.itm, l.itm2, l.arpNo, l.arpOpn, l.cus, date, money(l.amtn), amt}));
    }
    // The full name is the short name plus " Ltd", which lets a test see which of the two the
    // report prints.
    void customer(const QString& no, const QString& snm, const QString& area = {}) {
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUS_ARE) VALUES (?, '3', ?, ?, ?)", {no, snm + " Ltd", snm, orNull(area)}));
    }
    // The common starting point: November, no page mode, settled items left out, write-off
    // documents listed. Tests change just what they are about, and what is not set here keeps the
    // default of SummaryConditions.
    static SummaryConditions plain() {
        SummaryConditions c;
        c.pagePerGroup = false;
        c.listSettled = false;
        c.listReceipts = true;
        c.periodFrom = QStringLiteral("2026/11/01");
        c.periodTo = QStringLiteral("2026/11/30");
        return c;
    }
    // Builds a fresh report, so no state of an earlier run leaks in. The report it replaces is
    // destroyed, and with it the tables and references taken from it. A run that does not finish
    // is recorded as a failure, but the test goes on.
    SummaryReport& run(const SummaryConditions& c, SummaryReport::Side side = SummaryReport::Side::Receivable) {
        report_ = std::make_unique<SummaryReport>(ctx(), side);
        report_->conditions = c;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    MMemTable& table() { return report_->frame().mainTable(); }
    // The text of a cell (decimals as numbers, empty for null).
    QString val(int row, const QString& field) {
        MMemTable& t = table();
        const int f = t.fieldIndex(field);
        EXPECT_GE(f, 0) << field.toStdString();
        const QVariant v = t.rowValue(row, f);
        // A null cell reads as the empty string, so an expected "" is met by null as well as by
        // empty text.
        if (v.isNull()) return {};
        return t.fieldDefs()[f].type == FieldType::Decimal ? Decimal::fromVariant(v).toString() : v.toString();
    }
    // Rows where the field holds the value.
    QVector<int> rowsWhere(const QString& field, const QString& value) {
        QVector<int> out;
        for (int r = 0; r < table().recordCount(); ++r)
            if (val(r, field) == value) out << r;
        return out;
    }
    // For rows that must be unique. With no match the result is -1, with several it is the first,
    // and both cases are recorded as failures.
    int rowOf(const QString& field, const QString& value) {
        const QVector<int> r = rowsWhere(field, value);
        EXPECT_EQ(r.size(), 1) << field.toStdString() << "=" << value.toStdString();
        return r.value(0, -1);
    }
    // Titles come from the same context as the report, so the tests do not depend on the language.
    // The grand total's title is taken from the set QENAF, unlike the default here.
    QString text(int n, const QString& set = "QENAG") { return LoadFormResourceStr(ctx(), set, n); }
    std::unique_ptr<SummaryReport> report_;
};

}  // namespace

TEST(SummarySettings, WithoutACommaTheDefaultsAndTheApprovalKept) {
    // The fields are set away from their defaults first, so that the checks below show a reset and
    // not a value that happened to be right.
    SummaryConditions c;
    c.departments = "D1";
    c.departmentMode = 0;
    c.listSettled = false;
    c.dateBasis = 1;
    c.pagePerGroup = false;
    c.includeSubordinates = false;
    c.listReceipts = true;
    c.currency = "USD";
    c.approval = 2;
    c.perCurrency = true;
    ReadSummarySettings("garbage", 2, c);
    EXPECT_EQ(c.view, 2);
    EXPECT_EQ(c.departments, "0000");
    EXPECT_EQ(c.departmentMode, 1);
    EXPECT_TRUE(c.listSettled);
    EXPECT_EQ(c.dateBasis, 0);
    EXPECT_TRUE(c.pagePerGroup);
    EXPECT_TRUE(c.includeSubordinates);
    EXPECT_FALSE(c.listReceipts);
    EXPECT_EQ(c.currency, "");
    EXPECT_FALSE(c.perCurrency);
    EXPECT_EQ(c.approval, 2) << "the approval filter keeps its value";

    // A text round-trips; the view comes from the frame, not from the text.
    SummaryConditions s;
    s.view = 1, s.departments = "D2", s.departmentMode = 0, s.listSettled = false, s.dateBasis = 1, s.pagePerGroup = false;
    s.includeSubordinates = false, s.listReceipts = true, s.currency = "EUR", s.approval = 1, s.perCurrency = true;
    const QString t = SummarySettingsText(s);
    // Eleven fields in a fixed order, view and departments first, with flags as 1 or 0. Reading
    // goes by position, so moving a field would misread texts already saved.
    EXPECT_EQ(t, "1,D2,0,0,1,0,0,1,EUR,1,1");
    SummaryConditions back;
    // The text starts with view 1 but 0 is passed in, and the argument wins: the text written back
    // starts with 0.
    ReadSummarySettings(t, 0, back);
    EXPECT_EQ(back.view, 0);
    EXPECT_EQ(SummarySettingsText(back), "0,D2,0,0,1,0,0,1,EUR,1,1");
    // An older text with fewer fields: what is missing keeps the defaults.
    SummaryConditions older;
    // Four fields are present. Departments and listSettled come from them, while pagePerGroup lies
    // beyond the end and stays true.
    ReadSummarySettings("0,D3,0,0", 0, older);
    EXPECT_EQ(older.departments, "D3");
    EXPECT_FALSE(older.listSettled);
    EXPECT_TRUE(older.pagePerGroup);
}

TEST_F(SummaryTest, ASettledItemDisappearsUnlessListedAndShowsItsBalanceWhenListed) {
    customer("C1", "Acme");
    add(Item{"A1", "C1", QDate(2026, 9, 10), "100"});
    // October's 60 leaves an opening balance of 40, and November's 40 then brings the item to
    // zero, so it counts as settled at the end of the period.
    add(Line{2, "1", "R1", 1, "A1", "C1", QDate(2026, 10, 5), "60"});
    add(Line{2, "1", "R2", 1, "A1", "C1", QDate(2026, 11, 12), "40"});
    // Another customer keeps the report from being empty.
    customer("C2", "Beta");
    add(Item{"A2", "C2", QDate(2026, 11, 3), "70"});

    SummaryConditions c = plain();
    run(c);
    EXPECT_TRUE(rowsWhere("CUS_UP", "C1").isEmpty()) << "the settled item, its opening row and its receipt are left out";
    EXPECT_TRUE(rowsWhere("BIL_NO", "R2").isEmpty());
    const int total = rowOf("CUS_SNM", text(10114, "QENAF"));
    // Only A2's 70 is left; the settled item adds nothing to the total either.
    EXPECT_EQ(val(total, "AMTN"), "70");

    c.listSettled = true;
    run(c);
    const int opening = rowOf("BIL_NO", text(10111));
    EXPECT_EQ(val(opening, "CUS_UP"), "C1");
    EXPECT_EQ(val(opening, "AMTN"), "40") << "100 less the 60 cleared before the period";
    EXPECT_EQ(val(opening, "AMTN_RCVED"), "40");
    EXPECT_EQ(val(opening, "AMTN_NO"), "0");
    EXPECT_EQ(val(opening, "AMTN_RCV"), "") << "an opening row shows no receipt amount";
    const int receipt = rowOf("BIL_NO", "R2");
    EXPECT_EQ(val(receipt, "BIL_ID"), "RT");
    EXPECT_EQ(val(receipt, "AMTN_RCV"), "40");
    EXPECT_EQ(val(receipt, "CUS_UP"), "C1");
    EXPECT_TRUE(rowsWhere("BIL_NO", "R1").isEmpty()) << "a receipt before the period only lowers the opening balance";
}

TEST_F(SummaryTest, AnOffsetIsAPtRowOnTheReceivableSideAndAnRtRowOnThePayableSide) {
    customer("C1", "Acme");
    add(Item{"A1", "C1", QDate(2026, 11, 2), "500"});
    // The empty braces skip currency, foreign amount, salesman and department to reach the bill
    // kind.
    add(Item{"P1", "C1", QDate(2026, 11, 2), "300", "2", "2", {}, {}, {}, {}, "PC"});
    // A payment offsets 120 of the receivable item; a receipt offsets 80 of the payable one.
    add(Line{1, "2", "PAY1", 1, "A1", "C1", QDate(2026, 11, 20), "120"});
    add(Line{1, "1", "REC1", 1, "P1", "C1", QDate(2026, 11, 21), "80"});

    run(plain());
    int r = rowOf("BIL_NO", "PAY1");
    EXPECT_EQ(val(r, "BIL_ID"), "PT");
    EXPECT_EQ(val(r, "BIL_NAME"), text(11001));
    EXPECT_EQ(val(r, "AMTN_RCV"), "120");
    int item = rowOf("BIL_NO", "BA1");
    // The offset of 120 against 500 leaves 380 open, and the ratio is 120 / 500 = 0.24.
    EXPECT_EQ(val(item, "AMTN_RCVED"), "120");
    EXPECT_EQ(val(item, "AMTN_NO"), "380");
    EXPECT_EQ(val(item, "RTO_HS"), "0.24");
    EXPECT_TRUE(rowsWhere("BIL_NO", "REC1").isEmpty()) << "the payable item's offset is not the receivable side's";

    // The same data seen from the other side: the item of 300 less the 80 offset by the receipt
    // leaves 220.
    run(plain(), SummaryReport::Side::Payable);
    r = rowOf("BIL_NO", "REC1");
    EXPECT_EQ(val(r, "BIL_ID"), "RT");
    EXPECT_EQ(val(r, "BIL_NAME"), text(11001, "QENBG"));
    EXPECT_EQ(val(r, "AMTN_RCV"), "80");
    item = rowOf("BIL_NO", "BP1");
    EXPECT_EQ(val(item, "AMTN_NO"), "220");
    EXPECT_TRUE(rowsWhere("BIL_NO", "PAY1").isEmpty());
}

TEST_F(SummaryTest, LinesMatchTheFullKeyOfTheirItemAndIdenticalLinesCountEach) {
    customer("C1", "Acme");
    add(Item{"N1", "C1", QDate(2026, 11, 2), "1000"});
    // The same number on the payable side and as an opening item: neither's lines clear it.
    add(Item{"N1", "C1", QDate(2026, 11, 2), "900", "2"});
    add(Item{"N1", "C1", QDate(2026, 1, 2), "50", "1", "1"});
    // A payment, so it belongs to the payable N1 of 900. Matched by number alone it would clear
    // the receivable item as well.
    add(Line{2, "2", "PAYX", 1, "N1", "C1", QDate(2026, 11, 5), "900"});
    add(Line{2, "1", "ROPN", 1, "N1", "C1", QDate(2026, 11, 6), "50", "BOSS", "1"});
    // Two identical lines of one receipt (same item, amount and date) are two real lines; a
    // second party row of the receipt does not double them.
    add(Line{2, "1", "R9", 1, "N1", "C1", QDate(2026, 11, 7), "100", "BOSS", "2", 1});
    add(Line{2, "1", "R9", 1, "N1", "C1", QDate(2026, 11, 7), "100", "BOSS", "2", 2});
    // This gives receipt R9 a second party row, on an item number that does not exist. Joining the
    // lines to the party rows by receipt number only would turn the 200 into 400; the 5 must not
    // be added either.
    add(Line{2, "1", "R9", 2, "XX", "C1", QDate(2026, 11, 7), "5"});

    SummaryConditions c = plain();
    // The opening item of 50 is fully cleared by ROPN, so without this it would be left out and
    // there would be no opening row to check.
    c.listSettled = true;
    run(c);
    const int item = rowOf("BIL_NO", "BN1");
    // 100 + 100 cleared, which leaves 800 of the 1000. The 900 of PAYX and the 50 of ROPN belong
    // to the other two items named N1.
    EXPECT_EQ(val(item, "AMTN_RCVED"), "200") << "only the two receivable lines of the item count";
    EXPECT_EQ(val(item, "AMTN_NO"), "800");
    const int receipt = rowOf("BIL_NO", "R9");
    EXPECT_EQ(val(receipt, "AMTN_RCV"), "200");
    const int opening = rowOf("BIL_NO", text(10111));
    EXPECT_EQ(val(opening, "AMTN"), "50");
    EXPECT_EQ(val(opening, "AMTN_RCVED"), "50") << "the opening item's own line";
}

TEST_F(SummaryTest, PerCurrencyTotalsCarryTheCurrencyInBrackets) {
    customer("C1", "Acme");
    add(Item{"A1", "C1", QDate(2026, 11, 2), "3100", "1", "2", "USD", "100"});
    add(Item{"A2", "C1", QDate(2026, 11, 3), "700"});
    // Dated before the period, so it goes into the opening row of its currency and is still part
    // of the subtotal.
    add(Item{"A0", "C1", QDate(2026, 8, 3), "620", "1", "2", "USD", "20"});
    SummaryConditions c = plain();
    c.perCurrency = true;
    run(c);
    const QString sub = text(10112), total = text(10114, "QENAF");
    const int usd = rowOf("BIL_NO", "[USD]" + sub);
    EXPECT_EQ(val(usd, "CUR_ID"), "USD");
    // 3100 + 620 = 3720 in local money and 100 + 20 = 120 in dollars. The local item of 700 is
    // kept out and has its own subtotal without brackets.
    EXPECT_EQ(val(usd, "AMTN"), "3720");
    EXPECT_EQ(val(usd, "AMT"), "120");
    const int local = rowOf("BIL_NO", sub);
    EXPECT_EQ(val(local, "CUR_ID"), "");
    EXPECT_EQ(val(local, "AMTN"), "700");
    const int opening = rowOf("BIL_NO", "[USD]" + text(10111));
    EXPECT_EQ(val(opening, "CUR_ID"), "USD");
    EXPECT_EQ(val(opening, "AMT"), "20");
    EXPECT_EQ(val(rowOf("CUS_SNM", "[USD]" + total), "AMTN"), "3720");
    EXPECT_EQ(val(rowOf("CUS_SNM", total), "AMTN"), "700");
}

TEST_F(SummaryTest, PageModeGivesOneHeadPerGroupAndNoGrandTotal) {
    customer("C1", "Acme");
    customer("C2", "Beta");
    add(Item{"A1", "C1", QDate(2026, 11, 2), "100"});
    add(Item{"A2", "C1", QDate(2026, 11, 5), "200"});
    add(Item{"A3", "C2", QDate(2026, 11, 6), "300"});
    SummaryConditions c = plain();
    c.pagePerGroup = true;
    SummaryReport& r = run(c);
    EXPECT_TRUE(rowsWhere("CUS_SNM", text(10114, "QENAF")).isEmpty()) << "no grand total in page mode";
    // This reference belongs to the report of the first run and must not be used after run() is
    // called again below.
    MMemTable& heads = r.frame().groupHeadTable();
    ASSERT_EQ(heads.recordCount(), 2);
    EXPECT_EQ(heads.rowValue(0, heads.fieldIndex("GROUP")).toString(), "C1");
    EXPECT_EQ(heads.rowValue(1, heads.fieldIndex("GROUP")).toString(), "C2");
    // The head shows the party's code with its full name in brackets, not the short name.
    EXPECT_EQ(heads.rowValue(0, heads.fieldIndex("TABLEHEAD3")).toString(), text(12002) + ":C1(Acme Ltd)");
    EXPECT_TRUE(heads.rowValue(0, heads.fieldIndex("TABLEHEAD1")).toString().startsWith(text(10001) + ":"));
    // Subtotal rows need their group too, not just items, as the rows belong to a page head by
    // this field.
    for (int row = 0; row < table().recordCount(); ++row) EXPECT_FALSE(val(row, "GROUP").isEmpty()) << row;
    EXPECT_EQ(rowsWhere("BIL_NO", text(10112)).size(), 2);
    EXPECT_TRUE(r.frame().heading(1).isEmpty()) << "no heading lines in page mode";

    c.pagePerGroup = false;
    SummaryReport& plainRun = run(c);
    EXPECT_EQ(plainRun.frame().groupHeadTable().recordCount(), 0);
    // 100 + 200 + 300, now that the run has no pages and ends with a grand total.
    EXPECT_EQ(val(rowOf("CUS_SNM", text(10114, "QENAF")), "AMTN"), "600");
    EXPECT_TRUE(plainRun.frame().heading(1).startsWith(text(10001) + ":"));
    EXPECT_TRUE(IsMarkedTotalRow(table(), rowsWhere("BIL_NO", text(10112)).value(0)));
}

TEST_F(SummaryTest, ApprovalFiltersTheWriteOffDocumentsOnly) {
    customer("C1", "Acme");
    add(Item{"A0", "C1", QDate(2026, 9, 1), "1000"});
    add(Item{"A1", "C1", QDate(2026, 11, 3), "400"});
    add(Line{2, "1", "ROLD", 1, "A0", "C1", QDate(2026, 10, 1), "300", ""});  // unapproved, before the period
    add(Line{2, "1", "RNEW", 1, "A1", "C1", QDate(2026, 11, 9), "150", ""});  // unapproved, in the period
    add(Line{3, "1", "CLS1", 1, "A1", "C1", QDate(2026, 11, 10), "50"});      // approved batch write-off

    SummaryConditions c = plain();
    // 1 lists approved write-off documents, 2 the unapproved ones. The filter acts on the opening
    // balance and the listed documents but not on an item's own cleared sum: BA1 shows 150 + 50 =
    // 200 although RNEW is not listed.
    c.approval = 1;
    run(c);
    EXPECT_EQ(val(rowOf("BIL_NO", text(10111)), "AMTN"), "1000") << "the unapproved earlier receipt does not lower the opening";
    EXPECT_EQ(val(rowOf("BIL_NO", "BA1"), "AMTN_RCVED"), "200") << "an item's cleared sum ignores approval";
    EXPECT_TRUE(rowsWhere("BIL_NO", "RNEW").isEmpty());
    EXPECT_EQ(val(rowOf("BIL_NO", "CLS1"), "BIL_ID"), "CR");

    c.approval = 2;
    run(c);
    // No items are taken in this mode, so the opening starts from zero and ROLD's 300 makes it
    // negative.
    EXPECT_EQ(val(rowOf("BIL_NO", text(10111)), "AMTN"), "-300") << "minus the unapproved write-offs before the period";
    EXPECT_TRUE(rowsWhere("BIL_NO", "BA1").isEmpty()) << "no items in unapproved-only mode";
    EXPECT_EQ(val(rowOf("BIL_NO", "RNEW"), "AMTN_RCV"), "150");
    EXPECT_TRUE(rowsWhere("BIL_NO", "CLS1").isEmpty());
}

TEST_F(SummaryTest, EveryDepartmentSalesmenAreasAndSubordinates) {
    customer("C1", "Acme", "N");
    customer("C2", "Beta", "S");
    customer("H", "Holding");
    // Makes C2 a member under H. plain() leaves subordinates included, so C2's item is grouped
    // under H in the runs that do not switch this off.
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('H', 'C2')"));
    company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Amy'), ('S2', 'Ben')"));
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
    add(Item{"A1", "C1", QDate(2026, 11, 2), "100", "1", "2", {}, {}, "S1", "D1"});
    add(Item{"A2", "C2", QDate(2026, 11, 3), "200", "1", "2", {}, {}, "S2"});

    SummaryConditions c = plain();
    c.departments = "0000";
    c.departmentMode = 1;
    run(c);
    EXPECT_EQ(val(rowOf("BIL_NO", "BA1"), "DEP_NAME"), "Sales") << "0000 is every department";
    // Subordinates included: C2 falls under its head with its own short name beside it.
    const int member = rowOf("BIL_NO", "BA2");
    EXPECT_EQ(val(member, "CUS_UP"), "H");
    EXPECT_EQ(val(member, "CUS_DW"), "C2");
    EXPECT_EQ(val(member, "CUS_DW_SNM"), "Beta");

    // A1 has department D1 and A2 has none. Mode 1 therefore takes both, and mode 0 below drops
    // A2.
    c.departments = "D1";
    run(c);
    EXPECT_EQ(rowsWhere("BIL_NO", "BA1").size(), 1);
    EXPECT_EQ(rowsWhere("BIL_NO", "BA2").size(), 1) << "mode 1 also takes the items without department";
    c.departmentMode = 0;
    run(c);
    EXPECT_TRUE(rowsWhere("BIL_NO", "BA2").isEmpty());

    // Starting again from plain() drops the department filter, which would otherwise hide A2 from
    // the salesman view.
    c = plain();
    c.view = 1;
    c.salesmen = "S2";
    run(c);
    EXPECT_TRUE(rowsWhere("BIL_NO", "BA1").isEmpty());
    EXPECT_EQ(val(rowOf("BIL_NO", "BA2"), "SAL_NAME"), "Ben");

    c = plain();
    c.view = 2;
    // Parties now stand for themselves, C1 with area N and C2 with area S, instead of C2 being
    // counted under H.
    c.includeSubordinates = false;
    c.areas = "N";
    run(c);
    EXPECT_EQ(val(rowOf("BIL_NO", "BA1"), "AREA_NAME"), "North");
    EXPECT_TRUE(rowsWhere("BIL_NO", "BA2").isEmpty());
}

TEST_F(SummaryTest, TheClosingBalancesAgreeWithAnIndependentQuery) {
    for (const char* c : {"C1", "C2", "C3"}) customer(c, QString(c) + " Co");
    // Numbers the items 1 to 12 across all parties. The remainders below spread the variants: 5
    // and 10 are opening items, multiples of 3 are in dollars, odd ones get a batch write-off and
    // multiples of 4 an undated offset.
    int n = 0;
    for (const char* cus : {"C1", "C2", "C3"})
        for (int m : {7, 9, 10, 11}) {
            ++n;
            const QString no = QStringLiteral("I%1").arg(n), opn = n % 5 == 0 ? "1" : "2";
            add(Item{no, cus, QDate(2026, m, 3 + n), QString::number(100 * n), "1", opn, n % 3 == 0 ? "USD" : ""});
            add(Line{2, "1", QStringLiteral("R%1").arg(n), 1, no, cus, QDate(2026, m, 20), QString::number(30 * n), "BOSS", opn});
            if (n % 2) add(Line{3, "1", QStringLiteral("K%1").arg(n), 1, no, cus, QDate(2026, 11, 25), "7", "BOSS", opn});
            if (n % 4 == 0) add(Line{1, "2", QStringLiteral("P%1").arg(n), 1, no, cus, {}, "11", "BOSS", opn});
        }
    // A line after the period changes nothing.
    add(Line{2, "1", "RLATE", 1, "I4", "C1", QDate(2026, 12, 5), "9"});
    SummaryConditions c = plain();
    c.listSettled = true;
    run(c);
    const int total = rowOf("CUS_SNM", text(10114, "QENAF"));
    // What is open at the end of the period: every item billed by then less every line dated by then.
    const Sql independent(
        "SELECT SUM(A.AMTN) - COALESCE((SELECT SUM(L.AMTN_CLS) FROM (SELECT AMTN_CLS, RP_DD AS D FROM TC_QEN WHERE RP_ID = '1' "
        "UNION ALL SELECT AMTN_CLS, RP_DD FROM TF_QEN2 WHERE RP_ID = '2' UNION ALL SELECT AMTN_CLS, CLS_DD FROM TF_CLS WHERE ARP_ID = '1') L "
        "WHERE L.D < ? OR L.D IS NULL), 0) FROM MF_ARP A WHERE A.ARP_ID = '1' AND (A.BIL_DD < ? OR A.OPN_ID = '1')",
        {day(kTo.addDays(1)), day(kTo.addDays(1))});
    // Items come to 100 * 78 = 7800, receipts to 30 * 78 = 2340, six batch lines to 42 and three
    // offsets to 33, which leaves 5385 open.
    EXPECT_EQ(val(total, "AMTN_NO"), Decimal::fromVariant(company().scalar(independent)).toString());
    // The subtotals add up to the total, per group the opening plus the period less what was cleared in it.
    Decimal sum;
    for (int r : rowsWhere("BIL_NO", text(10112))) sum += Decimal::fromString(val(r, "AMTN_NO"));
    EXPECT_EQ(sum.toString(), val(total, "AMTN_NO"));
    // The total row must also agree with itself: what it shows as owed less what it shows as
    // cleared is what stays open.
    const Decimal open = Decimal::fromString(val(total, "AMTN")) - Decimal::fromString(val(total, "AMTN_RCVED"));
    EXPECT_EQ(open.toString(), val(total, "AMTN_NO"));
}

TEST_F(SummaryTest, ADateThatCannotBeReadIsRefused) {
    ScriptedPrompter prompts;
    // Built by hand because run() expects the report to finish, while here the run has to be
    // refused. The prompter made before it collects the message.
    SummaryReport r(ctx(), SummaryReport::Side::Payable);
    r.show();
    r.conditions.periodFrom = "2026/13/45";
    EXPECT_NE(r.frame().runReport(), TFunctionButtons::RunResult::Done);
    ASSERT_EQ(prompts.shown.size(), 1);
    // The payable side takes its message from its own resource set and puts the typed text into it
    // unchanged.
    EXPECT_EQ(prompts.shown[0], LoadFormResourceStr(ctx(), "QENBG", 19001).arg("2026/13/45"));
    EXPECT_EQ(r.frame().mainTable().recordCount(), 0);
}

TEST_F(SummaryTest, AFirstRowsRunShowsTheFirstPartiesWholeAndReadsTheRestOnDemand) {
    for (const char* c : {"C1", "C2", "C3", "C4", "C5"}) customer(c, QString(c) + "s");
    // C4 has just an opening item: 500 less October's 100 opens at 400, and November clears 50
    // more. It tests a party without items of the period.
    add(Item{"O4", "C4", QDate(2026, 5, 1), "500", "1", "1"});
    add(Line{2, "1", "R40", 1, "O4", "C4", QDate(2026, 10, 2), "100", "BOSS", "1"});
    add(Line{2, "1", "R41", 1, "O4", "C4", QDate(2026, 11, 15), "50", "BOSS", "1"});
    add(Item{"O1", "C1", QDate(2026, 9, 1), "300"});
    add(Line{2, "1", "R10", 1, "O1", "C1", QDate(2026, 11, 12), "100"});
    add(Item{"A11", "C1", QDate(2026, 11, 2), "100"});
    add(Item{"A12", "C1", QDate(2026, 11, 5), "200", "1", "2", "USD", "10"});
    add(Line{2, "1", "R11", 1, "A11", "C1", QDate(2026, 11, 10), "60"});
    // Unapproved, like R51 further down, so that the cases with approval 1 and 2 give different
    // rows.
    add(Line{2, "1", "R13", 1, "A11", "C1", QDate(2026, 11, 11), "5", ""});
    add(Line{3, "1", "K12", 1, "A12", "C1", QDate(2026, 11, 20), "20"});
    add(Item{"A21", "C2", QDate(2026, 11, 3), "80"});
    add(Line{1, "2", "P21", 1, "A21", "C2", QDate(2026, 11, 21), "30"});
    add(Item{"A22", "C2", QDate(2026, 11, 4), "40"});
    // Clears A22 completely, as R31 does with A31, so the case without settled items has something
    // to leave out.
    add(Line{2, "1", "R22", 1, "A22", "C2", QDate(2026, 11, 22), "40"});
    add(Item{"A31", "C3", QDate(2026, 11, 6), "150"});
    add(Item{"A32", "C3", QDate(2026, 11, 7), "90", "1", "2", "USD", "3"});
    add(Line{2, "1", "R31", 1, "A31", "C3", QDate(2026, 11, 23), "150"});
    add(Item{"A51", "C5", QDate(2026, 11, 8), "70"});
    add(Line{2, "1", "R51", 1, "A51", "C5", QDate(2026, 11, 24), "20", ""});
    add(Line{2, "1", "R52", 1, "A51", "C5", QDate(2026, 11, 25), "10"});
    // An item of no party comes first.
    add(Item{"N0", "C1", QDate(2026, 11, 9), "25"});
    // The party is removed by an update because add() would store an empty text and not null.
    company().exec(Sql("UPDATE MF_ARP SET CUS_NO = NULL WHERE ARP_NO = 'N0'"));
    add(Line{2, "1", "R0", 1, "N0", "C1", QDate(2026, 11, 26), "5"});
    add(Item{"P1", "C1", QDate(2026, 11, 2), "300", "2", "2", {}, {}, {}, {}, "PC"});
    add(Item{"P2", "C3", QDate(2026, 11, 3), "100", "2", "2", {}, {}, {}, {}, "PC"});
    add(Item{"P3", "C5", QDate(2026, 11, 5), "50", "2", "2", {}, {}, {}, {}, "PC"});
    add(Line{2, "2", "Y1", 1, "P2", "C3", QDate(2026, 11, 9), "40"});

    // Joins all cells of a row into one string, so comparing two lists compares every field and
    // the row order at once. It reads the report that ran last.
    const auto rowsOf = [&] {
        QStringList out;
        MMemTable& t = table();
        for (int r = 0; r < t.recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < t.fieldDefs().size(); ++f) cells << t.rowValue(r, f).toString();
            out << cells.join(u'|');
        }
        return out;
    };
    // Like run(), but sets the first-rows limit before the report is shown and run. Zero reads
    // everything and gives the result the limited runs are compared with.
    const auto runWith = [&](const SummaryConditions& c, SummaryReport::Side side, int firstRows) {
        report_ = std::make_unique<SummaryReport>(ctx(), side);
        report_->frame().FirstRows = firstRows;
        report_->conditions = c;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return rowsOf();
    };
    // The cases vary the limit, page mode, currency totals, settled items, approval, the first
    // party and the side, since a partly read result has to stay a true beginning of the whole
    // under all of these settings.
    struct Case {
        SummaryReport::Side side;
        int firstRows;
        bool pagePerGroup, perCurrency, listSettled;
        int approval;
        const char* customerFrom;
    } cases[] = {
        {SummaryReport::Side::Receivable, 2, false, false, true, 0, ""}, {SummaryReport::Side::Receivable, 1, false, false, true, 0, ""},
        {SummaryReport::Side::Receivable, 4, false, false, true, 0, ""}, {SummaryReport::Side::Receivable, 2, true, false, true, 0, ""},
        {SummaryReport::Side::Receivable, 2, false, true, true, 0, ""},  {SummaryReport::Side::Receivable, 2, false, false, false, 0, ""},
        {SummaryReport::Side::Receivable, 2, false, false, true, 1, ""}, {SummaryReport::Side::Receivable, 2, false, false, true, 2, ""},
        {SummaryReport::Side::Receivable, 1, false, false, true, 0, "C2"}, {SummaryReport::Side::Payable, 1, false, false, true, 0, ""},
    };
    const QString total = text(10114, "QENAF");
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "side " << int(k.side) << " first " << k.firstRows << " page " << k.pagePerGroup << " currency "
                                        << k.perCurrency << " settled " << k.listSettled << " approval " << k.approval << " from "
                                        << k.customerFrom);
        SummaryConditions c = plain();
        c.pagePerGroup = k.pagePerGroup;
        c.perCurrency = k.perCurrency;
        c.listSettled = k.listSettled;
        c.approval = k.approval;
        c.customerFrom = k.customerFrom;
        const QStringList whole = runWith(c, k.side, 0);
        // Kept now, because the next runWith() destroys this report and its group heads.
        const int wholeHeads = report_->frame().groupHeadTable().recordCount();
        const QStringList first = runWith(c, k.side, k.firstRows);
        EXPECT_TRUE(report_->frame().hasMoreRows());
        // The limited run must really be shorter; with equal sizes the comparison below would
        // prove nothing about stopping early.
        ASSERT_LT(first.size(), whole.size());
        // The shown rows must equal the beginning of the whole cell by cell, subtotals included,
        // so nothing already on screen may change when the rest is read.
        EXPECT_EQ(first, whole.mid(0, first.size()));
        EXPECT_TRUE(rowsWhere("CUS_SNM", total).isEmpty() && rowsWhere("CUS_SNM", "[USD]" + total).isEmpty()) << "no grand total";
        // Reads the remaining parties into the same report. The result must then equal the whole
        // run, with no party repeated or lost where the two parts meet, and with the same number
        // of group heads.
        ASSERT_TRUE(report_->frame().completeResult());
        EXPECT_FALSE(report_->frame().hasMoreRows());
        EXPECT_EQ(rowsOf(), whole);
        EXPECT_EQ(report_->frame().groupHeadTable().recordCount(), wholeHeads);
    }

    // By salesman, and with a member under its head, the run reads the whole at once.
    SummaryConditions bySalesman = plain();
    bySalesman.view = 1;
    const QStringList salesmanWhole = runWith(bySalesman, SummaryReport::Side::Receivable, 0);
    // The limit of 2 is given but has no effect in this view: all rows are there and none are
    // outstanding.
    EXPECT_EQ(runWith(bySalesman, SummaryReport::Side::Receivable, 2), salesmanWhole);
    EXPECT_FALSE(report_->frame().hasMoreRows());
    // Added after the cases above, because a member under a head makes the run read everything at
    // once and they would no longer find rows outstanding. C5 now belongs to C1's group, so the
    // first group also needs the items of the last party.
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C1', 'C5')"));
    const QStringList rolledUp = runWith(plain(), SummaryReport::Side::Receivable, 0);
    EXPECT_EQ(runWith(plain(), SummaryReport::Side::Receivable, 2), rolledUp);
    EXPECT_FALSE(report_->frame().hasMoreRows());
    EXPECT_EQ(rowsWhere("CUS_SNM", total).size(), 1);
}

// An item whose opening flag is empty is neither an opening nor a period item: dated before the
// period or undated it adds nothing to the opening and closing balances, on either side.
TEST_F(SummaryTest, AnItemWithoutOpeningFlagShowsNowhere) {
    customer("C1", "Acme");
    for (const auto side : {SummaryReport::Side::Receivable, SummaryReport::Side::Payable}) {
        // The side is also added to the item numbers, which keeps the two passes apart: the
        // receivable items are still in the table when the payable report runs.
        const QString s = side == SummaryReport::Side::Receivable ? "1" : "2";
        SCOPED_TRACE(s.toStdString());
        add(Item{"A1" + s, "C1", QDate(2026, 9, 10), "100", s});
        // The last value is the opening flag, stored as empty text. This item is dated before the
        // period and the next one has no date at all.
        add(Item{"X1" + s, "C1", QDate(2026, 10, 10), "70", s, ""});
        add(Item{"X2" + s, "C1", QDate(), "9", s, ""});
        SummaryConditions c = plain();
        // With settled items listed, an item cannot be missing merely because it counts as
        // settled.
        c.listSettled = true;
        run(c, side);
        // Just A1's 100; counting the items without a flag would give 170 or 179.
        EXPECT_EQ(val(rowOf("BIL_NO", text(10111)), "AMTN"), "100");
        const int total = rowOf("CUS_SNM", text(10114, "QENAF"));
        EXPECT_EQ(val(total, "AMTN_NO"), "100");
    }
}
