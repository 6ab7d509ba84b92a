// The cheque print: issued notes of the ranges, one cheque form each, payee and bank names,
// ROC dates in Traditional Chinese, and the window's question before printing every cheque.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "Decimal.h"
#include "Edits.h"
#include "MExcelPrinterView.h"
#include "Prompt.h"
#include "SlipFixture.h"
#include "slips/ChequePrint.h"
#include "slips/ui/QenCB1.h"

using namespace qen;
using namespace qen::test;

namespace {

// Checks which cheques QenChequePrint selects, how it fills their forms and how TQenCB1Form drives
// it. The Cheques fixture adds a payee, a bank and four notes to the company of SlipTest, and
// rows() runs the head fill alone and turns its rows into texts to compare. The second test goes
// through MExcelPrinter up to the filled forms and a PDF. ChequeWindow swaps the shared preview
// service for a recorder, so the window tests see which cheques would come out and in which mode
// without a dialog.
class Cheques : public SlipTest {
protected:
    void SetUp() override {
        SlipTest::SetUp();
        RegisterChequeTemplates();
        // The expected captions are English and the dates Gregorian under this number; the ROC
        // date test switches it to 1 for its first part.
        ctx().record.LanguageNo = 2;
        company().exec(Sql("INSERT INTO CUST (CUS_NO, NAME, SNM) VALUES ('PAY1', 'Payee One Ltd', 'Payee One')"));
        company().exec(Sql("INSERT INTO BANK (BNK_NO, NAME) VALUES ('BK07', 'First Bank')"));
        // P1 (from the fixture) has no issue date; the others: a voided one, one of an unknown bank
        // and party, and a received note that never prints.
        const struct {
            // The amounts are texts, so 250.5 is never a binary fraction on its way to the
            // database. C02 has 80 and 10 in its two amounts, so mixed-up columns would show.
            const char *id, *no, *cus, *bank, *sts, *amtn, *amt;
            QDateTime rcv, end;
        } notes[] = {
            {"1", "C03", "PAY1", "BK07", "0", "1000", "1000", day(2026, 3, 1), day(2026, 4, 30)},
            {"1", "C01", "PAY1", "BK07", "4", "250.5", "250.5", day(2026, 3, 2), day(2026, 5, 31)},
            {"1", "C02", "NOONE", "BK99", "0", "80", "10", day(2026, 3, 20), day(2026, 6, 30)},
            {"0", "C00", "PAY1", "BK07", "0", "5", "5", day(2026, 3, 5), day(2026, 6, 30)},
        };
        // The notes go in as C03, C01, C02, C00, so a result in cheque order cannot come from the
        // order of insertion.
        for (const auto& n : notes)
            company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, CUS_NO, BANK_NO, CHK_STS, AMTN, AMT, RCV_DD, END_DD) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {n.id, n.no, n.cus, n.bank, n.sts, n.amtn, n.amt, n.rcv, n.end}));
    }
    // Today is a parameter with a fixed default, which makes the print date in PRT_DD predictable.
    // The print is taken by non-const reference because fillHead may change its range, and the
    // caller looks at that afterwards.
    QStringList rows(QenChequePrint& c, const QDate& today = QDate(2026, 3, 25)) {
        MMemTable head;
        c.defineHead(head);
        head.open();
        c.fillHead(head, today);
        QStringList out;
        for (int r = 0; r < head.recordCount(); ++r) {
            head.setRecNo(r);
            auto s = [&](const char* f) { return head.asString(QString::fromLatin1(f)); };
            out << QStringList{s("CHK_NO"), s("CUS_NO"), s("CUS_NAME"), s("CUS_SNM"), s("END_DD"), s("PRT_DD"),
                               Decimal::fromVariant(head.value(QStringLiteral("AMTN"))).toString(),
                               Decimal::fromVariant(head.value(QStringLiteral("AMT"))).toString(), s("BANK_NO"),
                               s("BANK_NAME"), s("SIGN")}
                       .join(u'|');
        }
        return out;
    }
};

TEST_F(Cheques, IssuedNotesOfTheRangesInChequeOrderWithPayeeAndBank) {
    QenChequePrint c(ctx());
    // After the swap the range is C00 to C02. C00 lies inside it but is a received note, so only
    // C01 and C02 remain.
    c.fromCheque = QStringLiteral("C02"), c.toCheque = QStringLiteral("C00");  // reversed: swapped
    // An unknown payee or bank leaves the name fields empty and must not drop the cheque, as C02
    // shows.
    EXPECT_EQ(rows(c), (QStringList{"C01|PAY1|Payee One Ltd|Payee One|2026/05/31|2026/03/25|250.5|250.5|BK07|First Bank|Signature",
                                    "C02|NOONE|||2026/06/30|2026/03/25|80|10|BK99||Signature"}));
    // The swap is written back to the object itself, which is how the window can show the
    // corrected range.
    EXPECT_EQ(c.fromCheque, "C00");

    // Dates: only the issue dates count; a reversed date range is not swapped and selects nothing.
    QenChequePrint d(ctx());
    // C03 was issued on 1 March and C01 on 2 March, so both ends of the range count. P1 has no
    // issue date and falls out as soon as a date range is set.
    d.fromDate = QStringLiteral("2026/03/01"), d.toDate = QStringLiteral("2026/03/02");
    EXPECT_EQ(rows(d).size(), 2);
    d.fromDate = QStringLiteral("2026/03/31"), d.toDate = QStringLiteral("2026/03/01");
    EXPECT_TRUE(rows(d).isEmpty());

    // No range: every issued cheque, voided ones too.
    QenChequePrint all(ctx());
    EXPECT_TRUE(all.rangesEmpty());
    QStringList numbers;
    for (const QString& r : rows(all)) numbers << r.section(u'|', 0, 0);
    // P1 appears here only because no date range is set, and C01 is the voided one with status 4.
    EXPECT_EQ(numbers, (QStringList{"C01", "C02", "C03", "P1"}));
}

TEST_F(Cheques, RocDateTextsForTraditionalChineseAndOneFormPerCheque) {
    ctx().record.LanguageNo = 1;
    QenChequePrint c(ctx());
    // With only the upper end set the range is open below. Of the issued notes just C01 sorts up
    // to it, so row 0 is C01.
    c.toCheque = QStringLiteral("C01");
    // Fields 4 and 5 of the joined row are END_DD and PRT_DD. The ROC year is the Gregorian year
    // less 1911, so 2026 gives 115.
    EXPECT_EQ(rows(c).value(0).section(u'|', 4, 5), "115/05/31|115/03/25");

    ctx().record.LanguageNo = 2;
    QenChequePrint range(ctx());
    // Both ranges apply together: C01, C02 and C03 pass both, while P1 has neither a number nor a
    // date inside them.
    range.fromCheque = QStringLiteral("C01"), range.toCheque = QStringLiteral("C03");
    range.fromDate = QStringLiteral("2026/03/01"), range.toDate = QStringLiteral("2026/03/31");
    MExcelPrinter printer;
    range.attach(printer);
    // An assertion that ends the test, because the lines below index into the documents.
    ASSERT_TRUE(printer.prepare()) << printer.errorText().toStdString();
    ASSERT_EQ(printer.documents().size(), 3);
    const XlsxSheet& first = printer.documents()[0];
    EXPECT_EQ(first.cell(0, 0).toString(), "Cheque printing");
    EXPECT_EQ(first.cell(1, 0).toString(), "Issue dates: 2026/03/01 ~ 2026/03/31");
    EXPECT_EQ(first.cell(2, 0).toString(), "Cheque numbers: C01 ~ C03");
    EXPECT_EQ(first.cell(4, 1).toString(), "C01");
    EXPECT_EQ(first.cell(5, 1).toString(), "Payee One Ltd");
    EXPECT_EQ(Decimal::fromVariant(first.cell(6, 1)), Decimal::fromString(QStringLiteral("250.5")));
    QTemporaryDir dir;
    // The result counts the forms put out: three cheques, three forms.
    EXPECT_EQ(ExcelPrintToPdf(printer, dir.filePath(QStringLiteral("cheques.pdf"))), 3);
}

// The preview service is one static function shared by the whole process, so this fixture saves
// it, replaces it and puts it back around each test.
class ChequeWindow : public Cheques {
protected:
    void SetUp() override {
        Cheques::SetUp();
        saved = MExcelPrinter::previewService();
        // Printing arrives at this same service as previewing does; PrintModeSetting is what tells
        // the two apart in the recorded text.
        MExcelPrinter::previewService() = [this](MExcelPrinter& p) {
            QStringList names;
            // Cell (4, 1) holds the cheque number on the default form, as the test of the forms
            // above checks.
            for (const XlsxSheet& d : p.documents()) names << d.cell(4, 1).toString();
            calls << QStringLiteral("%1 %2").arg(p.PrintModeSetting ? "print" : "preview", names.join(u','));
            ExcelSessionPrinter().setCopyCount(4);  // the user changes the settings in the preview
            return true;
        };
    }
    void TearDown() override {
        // The recorder captures this fixture, so it must not stay installed once the fixture is
        // gone.
        MExcelPrinter::previewService() = saved;
        Cheques::TearDown();
    }
    std::function<bool(MExcelPrinter&)> saved;
    QStringList calls;
    ScriptedPrompter prompts;
};

TEST_F(ChequeWindow, AnEmptyRangeAsksFirstAndTheButtonKeepsThePrinterSettings) {
    TQenCB1Form w(ctx());
    w.show();
    // The answers are used in order: No for the first F7, Yes for the second.
    prompts.answers = {mrNo, mrYes};
    QTest::keyClick(&w, Qt::Key_F7);
    // Answering No stops before the preview service is reached.
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.types[0], MsgDlgType::Confirmation);
    QTest::keyClick(&w, Qt::Key_F7);
    // F7 still previews here because the print button has not yet been pressed. The empty range
    // takes in P1, which has no issue date.
    EXPECT_EQ(calls, QStringList{"preview C01,C02,C03,P1"});

    // The recorder set four copies during the preview just made; back to one, so that the check
    // after the button means something.
    ExcelSessionPrinter().setCopyCount(1);
    w.BCHK_NO->setFocus();
    QTest::keyClicks(w.BCHK_NO, QStringLiteral("C03"));
    QTest::keyClicks(w.ECHK_NO, QStringLiteral("C02"));
    QTest::mouseClick(w.MSpeedButton3, Qt::LeftButton);
    EXPECT_EQ(calls.last(), "print C02,C03");
    EXPECT_EQ(w.BCHK_NO->text(), "C02");  // the swapped range is shown
    // The recorder set four copies during this print as well, so a count of one shows that the
    // button put the settings back afterwards.
    EXPECT_EQ(ExcelSessionPrinter().copyCount(), 1);
    // The print-mode setting stays on for the F7 key.
    QTest::keyClick(&w, Qt::Key_F7);
    EXPECT_EQ(calls.last(), "print C02,C03");
    EXPECT_EQ(ExcelSessionPrinter().copyCount(), 4);  // the key keeps nothing
    // Still the two questions from the empty range: a range with numbers in it is printed without
    // asking.
    EXPECT_EQ(prompts.shown.size(), 2);
}

}  // namespace
