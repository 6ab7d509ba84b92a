// The customer statement of account on real databases: note rows of a receipt, the opening
// balance removed when zero, the closing balance of opening + bills - receipts against SARP, a
// cancel that keeps the whole customers written, and the settings text.
#include <gtest/gtest.h>

#include "OverviewFixture.h"
#include "balances/Statement.h"

using namespace qen;
using namespace qen::test;

namespace {

// Runs the customer statement report over the bills and receipts a test has entered, then reads
// its result table by row content instead of by fixed position. Each test enters its documents
// first, calls run() and then uses the lookups below it. These all go through statement_, so they
// see the latest run only and cannot be called before the first one.
class StatementRun : public OverviewTest {
protected:
    // The returned reference and earlier row numbers hold only until the next call, which replaces
    // statement_. A test that expects a cancel must pass that as expected, because the result is
    // checked here.
    StatementReport& run(const StatementConditions& c, ProgressSink* progress = nullptr,
                         TFunctionButtons::RunResult expected = TFunctionButtons::RunResult::Done) {
        statement_ = std::make_unique<StatementReport>(ctx());
        statement_->show();
        statement_->conditions = c;
        if (progress) statement_->frame().setProgress(progress);
        EXPECT_EQ(statement_->frame().runReport(), expected) << statement_->frame().lastError().toStdString();
        return *statement_;
    }
    static StatementConditions march(int type = 0) {
        StatementConditions c;
        c.type = type;
        c.pagePerGroup = false;
        c.from = QDate(2026, 3, 1);
        c.to = QDate(2026, 3, 31);
        return c;
    }
    MMemTable& rows() { return statement_->frame().mainTable(); }
    // Decimal fields go through dec() and compare as text with two places, such as "0.00"; other
    // fields use their plain text.
    QString cell(int r, const char* f) {
        const QVariant v = rows().rowValue(r, rows().fieldIndex(f));
        return rows().fieldDefs()[rows().fieldIndex(f)].type == FieldType::Decimal ? dec(v) : v.toString();
    }
    // Row numbers come back in table order, so a test can tell a receipt's own row from the note
    // rows after it by index.
    QList<int> rowsWith(const char* field, const QString& value) {
        QList<int> out;
        for (int r = 0; r < rows().recordCount(); ++r)
            if (cell(r, field) == value) out << r;
        return out;
    }
    // Finds the customer's total row by its caption in BIL_NO and the customer in CUS_UP. It gives
    // -1 when there is none, so check the result before passing it to cell().
    int totalOf(const QString& cus) {
        for (int r : rowsWith("BIL_NO", statement_->text(10054)))
            if (cell(r, "CUS_UP") == cus) return r;
        return -1;
    }
    std::unique_ptr<StatementReport> statement_;
};

TEST_F(StatementRun, AReceiptPaidByTwoNotesGivesAReceiptRowOfZeroAndTwoNoteRows) {
    item({.no = "A1", .bilDd = QDate(2026, 3, 5), .amtn = "300"});
    line({.no = "RC1", .dd = QDate(2026, 3, 10), .chk1 = "100", .chk2 = "200", .chk1No = "N-1", .chk2No = "N-2"});
    run(march());
    const QList<int> receipt = rowsWith("BIL_NO", "RC1");
    ASSERT_EQ(receipt.size(), 3);
    EXPECT_EQ(cell(receipt[0], "Amtn_Rcv"), "0.00");
    EXPECT_EQ(cell(receipt[0], "INV_NO"), "");
    EXPECT_EQ(cell(receipt[1], "INV_NO"), "N-1");
    EXPECT_EQ(cell(receipt[1], "Amtn_Rcv"), "100.00");
    EXPECT_EQ(cell(receipt[2], "INV_NO"), "N-2");
    EXPECT_EQ(cell(receipt[2], "Amtn_Rcv"), "200.00");
    EXPECT_EQ(cell(receipt[1], "IRP_ID"), statement_->text(10050));
    const int total = totalOf("C1");
    ASSERT_GE(total, 0);
    // The receipt's own row adds 0 and the notes add 100 + 200, so the payment counts once and the
    // balance is 300 - 300 = 0.
    EXPECT_EQ(cell(total, "Amtn_Rcv"), "300.00");
    EXPECT_EQ(cell(total, "Amtn_No"), "0.00");
    EXPECT_EQ(statement_->statementsOfLastRun(), 3) << "the key after the first rows, the rows and the names";
}

TEST_F(StatementRun, TheTotalBalanceIsOpeningPlusBillsLessReceiptsAndAZeroOpeningBalanceIsRemoved) {
    // C1 opens with 500 - 200 = 300, and March adds 150 - 120, so it closes at 330.
    owed({.opn = "1", .no = "O1", .bilDd = QDate(2025, 12, 1), .amtn = "500"});
    line({.no = "RB1", .dd = QDate(2026, 2, 1), .bb = "200"});
    sarp("1", "C1", QDate(2026, 2, 1), Decimal(), Decimal(200));
    owed({.no = "A1", .bilDd = QDate(2026, 3, 5), .amtn = "150"});
    line({.no = "RC1", .dd = QDate(2026, 3, 9), .bc = "120", .irp = "30"});
    // The SARP entry takes the 120 without the 30 advance. A report that took the advance off
    // would close at 300 and differ from SARP below.
    sarp("1", "C1", QDate(2026, 3, 9), Decimal(), Decimal(120));
    // C2 owes nothing at the period's start.
    owed({.no = "A2", .cus = "C2", .bilDd = QDate(2026, 1, 5), .amtn = "100"});
    // This receipt brings C2's opening to 100 - 100 = 0; its March bill then closes it at 40.
    line({.no = "RB2", .cus = "C2", .dd = QDate(2026, 2, 2), .bb = "100"});
    sarp("1", "C2", QDate(2026, 2, 2), Decimal(), Decimal(100));
    owed({.no = "A3", .cus = "C2", .bilDd = QDate(2026, 3, 7), .amtn = "40"});
    writeSarp();

    run(march());
    const QList<int> openings = rowsWith("BIL_NO", statement_->text(10052));
    ASSERT_EQ(openings.size(), 1) << "C2's zero opening balance is removed";
    EXPECT_EQ(cell(openings[0], "CUS_UP"), "C1");
    EXPECT_EQ(cell(openings[0], "Amtn_No"), "300.00");
    EXPECT_EQ(cell(openings[0], "AMTN"), "0.00") << "an opening row carries only its balance";
    const QMap<QString, Decimal> sarp = sarpBalances("1");
    for (const QString cus : {"C1", "C2"}) {
        const int total = totalOf(cus);
        ASSERT_GE(total, 0) << cus.toStdString();
        EXPECT_EQ(cell(total, "Amtn_No"), sarp.value(cus).toString(2)) << cus.toStdString();
    }
    EXPECT_EQ(cell(totalOf("C1"), "AMTN_IRP_C"), "30.00") << "the advance used is shown, not taken off";
    const QList<int> grand = rowsWith("CUS_SNM", statement_->text(10055));
    ASSERT_EQ(grand.size(), 1);
    // 330 for C1 plus 40 for C2.
    EXPECT_EQ(cell(grand[0], "Amtn_No"), "370.00");

    // Without the opening balance the total is the period's bills less its receipts.
    StatementConditions c = march();
    c.opening = false;
    run(c);
    EXPECT_TRUE(rowsWith("BIL_NO", statement_->text(10052)).isEmpty());
    // 150 - 120 = 30, with the 300 from before March left out.
    EXPECT_EQ(cell(totalOf("C1"), "Amtn_No"), "30.00");
}

TEST_F(StatementRun, ACancelDuringTheThirdCustomerLeavesTheFirstTwoComplete) {
    int n = 0;
    // Numbers run on across the customers: K1 to K3 for C1, K4 to K6 for C2, K7 to K9 for V2. K8
    // is therefore V2's bill of 4 March.
    for (const char* cus : {"C1", "C2", "V2"})
        for (int d = 3; d <= 5; ++d) item({.no = QString("K%1").arg(++n), .cus = cus, .bilDd = QDate(2026, 3, d), .amtn = "10"});
    CancelAt cancel("BK8");  // the third customer's second date
    StatementConditions c = march();
    c.subtotals = true;
    run(c, &cancel, TFunctionButtons::RunResult::Cancelled);
    EXPECT_TRUE(statement_->frame().incomplete());
    ASSERT_GE(totalOf("C1"), 0);
    ASSERT_GE(totalOf("C2"), 0);
    EXPECT_EQ(cell(totalOf("C2"), "Amtn_No"), "30.00");
    // V2 had finished only its first date, so it keeps that date's subtotal but gets no total row.
    EXPECT_EQ(totalOf("V2"), -1);
    EXPECT_EQ(rowsWith("BIL_NO", "BK8").size(), 0);
    EXPECT_TRUE(rowsWith("CUS_SNM", statement_->text(10055)).isEmpty()) << "no grand total after a cancel";
    EXPECT_EQ(rowsWith("BIL_NO", statement_->text(10053)).size(), 7) << "three subtotals each of C1 and C2, one of V2";
    EXPECT_FALSE(statement_->frame().outputRefusal(TFunctionButtons::Output::Export).isEmpty()) << "a stopped run is not exported";
}

TEST_F(StatementRun, SettingsTextKeepsTenFieldsAndAFirstUseKeepsTheFaxSwitches) {
    StatementConditions c;
    c.includeFax = true;
    c.subtotals = true;
    c.faxStatus = 2;
    c.pagePerGroup = false;
    // An empty text puts pagePerGroup back to true but leaves the two switches and faxStatus as
    // they were set above.
    ReadStatementSettings("", c);
    EXPECT_TRUE(c.includeFax && c.subtotals && c.pagePerGroup);
    EXPECT_EQ(c.faxStatus, 2);
    c.departments = "D1;D2";
    c.departmentMode = 1;
    // With department mode 1 only the first of "D1;D2" is written, so the list does not survive
    // being saved in this mode.
    EXPECT_EQ(StatementSettingsText(c), "0,D1,1,1,1,1,0,1,1,2");
    StatementConditions back;
    // The fourth field " 1" is opening and the fifth "1 " is pagePerGroup, so a blank matters by
    // its side of the digit. The seventh field is approval and the tenth faxStatus.
    ReadStatementSettings("1,D2, 0, 1,1 ,1,2,1,0,1", back);
    EXPECT_EQ(back.departmentMode, 0);
    EXPECT_TRUE(back.opening) << "a blank before the 1 reads as set";
    EXPECT_FALSE(back.pagePerGroup) << "a blank after the 1 does not";
    EXPECT_EQ(back.approval, 2);
    EXPECT_EQ(back.faxStatus, 1);
}

}  // namespace
