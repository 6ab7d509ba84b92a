// The issued-note lists of the cheque issuing worksheet and the batch issue: the sheet's lines
// not printed yet within the range, the head with the company number, the default templates
// filled, and the mark on exactly the lines printed.
#include <gtest/gtest.h>

#include "Decimal.h"
#include "SlipFixture.h"
#include "slips/IssuePrint.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

// Checks QenIssuePrint for both of its kinds, the cheque issuing worksheet and the batch issue.
// The fixture stores sheet W1 with seven lines, the fourth already printed, and a second sheet W2
// that must stay out of it. Each test attaches the print to an MExcelPrinter, lets prepare() load
// and fill, and then calls markPrinted(), which works on the lines the last prepare() loaded.
// printedOf() reads what was loaded from the printer's body table and marked() reads what is
// stored in the database, so the two can be compared.
class IssuePrint : public SlipTest {
protected:
    void SetUp() override {
        SlipTest::SetUp();
        ctx().record.LanguageNo = 2;
        RegisterIssueTemplates();
        company().exec(Sql("INSERT INTO MF_CHK1 (OPN_NO, CHK_DD, BNK_NO, BACC_NO) VALUES ('W1', ?, 'BK01', 'B1'), ('W2', ?, 'BK01', 'B1')",
                           {day(2026, 3, 10), day(2026, 3, 11)}));
        // Line n has the amount n times 100 and the cheque number Pn. The lines other than 4 have
        // NULL in PRT_SW rather than an N, so the selection must take NULL as not printed.
        for (int itm = 1; itm <= 7; ++itm)
            company().exec(Sql("INSERT INTO TF_CHK1 (OPN_NO, ITM, CUS_NO, AMTN, CHK_NO, PRT_SW) VALUES ('W1', ?, 'S1', ?, ?, ?)",
                               {itm, QString::number(itm * 100), QStringLiteral("P%1").arg(itm), itm == 4 ? QVariant("Y") : QVariant()}));
        // This line has number 3 as well, so a selection or mark that forgot the sheet number
        // would hit it in a range from 3 to 5.
        company().exec(Sql("INSERT INTO TF_CHK1 (OPN_NO, ITM, CUS_NO, AMTN, CHK_NO) VALUES ('W2', 3, 'S9', 1, 'Q1')"));
    }
    // Shows the rows of the most recent prepare(); another prepare() replaces them.
    QStringList printedOf(MExcelPrinter& p) {
        QStringList out;
        MMemTable& b = p.bodyTable();
        for (int r = 0; r < b.recordCount(); ++r) out << b.rowValue(r, b.fieldIndex("CHK_NO")).toString();
        return out;
    }
    // Asks the database rather than the print object, and for W1 only; the mark on W2 is checked
    // where it matters.
    QStringList marked() {
        QStringList out;
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT ITM FROM TF_CHK1 WHERE OPN_NO = 'W1' AND PRT_SW = 'Y' ORDER BY ITM"));
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};

TEST_F(IssuePrint, ARangePrintsAndMarksItsUnprintedLinesOnce) {
    QenIssuePrint sheet(ctx(), QenIssuePrint::Kind::ChequeSheet);
    sheet.sheetNo = QStringLiteral("W1");
    EXPECT_EQ(sheet.lastItm(), 7);
    // The range ends are texts, as typed in a window, and are turned into numbers only when the
    // printer prepares.
    sheet.fromItm = QStringLiteral("3"), sheet.toItm = QStringLiteral("5");
    MExcelPrinter printer;
    sheet.attach(printer);
    ASSERT_TRUE(printer.prepare()) << printer.errorText().toStdString();
    EXPECT_EQ(printedOf(printer), (QStringList{"P3", "P5"}));  // line 4 was printed before
    ASSERT_EQ(printer.documents().size(), 1);
    const XlsxSheet& doc = printer.documents()[0];
    EXPECT_EQ(doc.cell(0, 0).toString(), "Cheque issuing worksheet");
    EXPECT_EQ(doc.cell(1, 1).toString(), "W1");
    EXPECT_EQ(doc.cell(1, 4).toString(), "2026/03/10");
    EXPECT_EQ(doc.cell(6, 4).toString(), "P3");
    EXPECT_EQ(Decimal::fromVariant(doc.cell(7, 2)), Decimal(500));
    EXPECT_EQ(doc.cell(9, 3).toString(), ctx().record.CompNo);  // the company number below the lines
    EXPECT_EQ(sheet.markPrinted(), 2);
    EXPECT_EQ(marked(), (QStringList{"3", "4", "5"}));

    // Printed again: nothing left in the range.
    ASSERT_TRUE(printer.prepare());
    // An empty selection is not an error: prepare() succeeds and the body table simply has no
    // rows.
    EXPECT_TRUE(printedOf(printer).isEmpty());
    EXPECT_EQ(sheet.markPrinted(), 0);

    sheet.fromItm = QStringLiteral("x");
    // A line number that cannot be read is refused with an exception during prepare(), not taken
    // as an open end.
    EXPECT_THROW(printer.prepare(), DataSetError);
}

TEST_F(IssuePrint, OnlyTheLinesPrintedAreMarkedNotOnesAddedMeanwhile) {
    QenIssuePrint sheet(ctx(), QenIssuePrint::Kind::ChequeSheet);
    sheet.sheetNo = QStringLiteral("W1");
    MExcelPrinter printer;
    sheet.attach(printer);
    ASSERT_TRUE(printer.prepare());
    // No range is set, so the whole sheet counts: seven lines less the fourth.
    EXPECT_EQ(printedOf(printer).size(), 6);
    // Another desk adds a line and prints line 7 before this desk marks.
    company().exec(Sql("INSERT INTO TF_CHK1 (OPN_NO, ITM, CUS_NO, AMTN, CHK_NO) VALUES ('W1', 8, 'S1', 800, 'P8')"));
    company().exec(Sql("UPDATE TF_CHK1 SET PRT_SW = 'Y' WHERE OPN_NO = 'W1' AND ITM = 7"));
    EXPECT_EQ(sheet.markPrinted(), 5);
    EXPECT_EQ(marked(), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(company().scalar(Sql("SELECT COUNT(*) FROM TF_CHK1 WHERE OPN_NO = 'W2' AND PRT_SW = 'Y'")).toInt(), 0);
}

// The other kind reads MF_KP and TF_KP, has its own report code and title, and writes its mark to
// TF_KP.
TEST_F(IssuePrint, TheBatchIssuePrintsItsNotes) {
    company().exec(Sql("INSERT INTO MF_KP (KP_NO, KP_DD, BNK_NO) VALUES ('K1', ?, 'BK02')", {day(2026, 4, 1)}));
    company().exec(Sql("INSERT INTO TF_KP (KP_NO, ITM, CUS_NO, AMTN, CHK_NO) VALUES ('K1', 1, 'S1', 5, 'X1'), ('K1', 2, 'S2', 6, 'X2')"));
    QenIssuePrint batch(ctx(), QenIssuePrint::Kind::BatchIssue);
    batch.sheetNo = QStringLiteral("K1");
    batch.toItm = QStringLiteral("1");
    MExcelPrinter printer;
    batch.attach(printer);
    ASSERT_TRUE(printer.prepare());
    EXPECT_EQ(printer.RptFileName, "QENCL");
    EXPECT_EQ(printer.documents()[0].cell(0, 0).toString(), "Batch note issue");
    EXPECT_EQ(printedOf(printer), QStringList{"X1"});
    EXPECT_EQ(printer.headTable().asString("COMPNO"), ctx().record.CompNo);
    EXPECT_EQ(batch.markPrinted(), 1);
    EXPECT_EQ(company().scalar(Sql("SELECT PRT_SW FROM TF_KP WHERE KP_NO = 'K1' AND ITM = 1")).toString(), "Y");
}

TEST_F(IssuePrint, PrintingNeedsThePrintRight) {
    // Removes the entry SlipTest made for the user, and with it the right to print.
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("DELETE FROM PSWD"));
    QenIssuePrint sheet(ctx(), QenIssuePrint::Kind::ChequeSheet);
    sheet.sheetNo = QStringLiteral("W1");
    MExcelPrinter printer;
    sheet.attach(printer);
    EXPECT_THROW(printer.prepare(), DataSetError);
    EXPECT_EQ(sheet.markPrinted(), 0);
    EXPECT_TRUE(marked() == QStringList{"4"});
}

}  // namespace
