// The slips' tables: lines per means of payment in their order, zero amounts skipped, an empty
// slip getting line 1, multi-party slips, the conditions, the note texts and the ROC dates.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "Decimal.h"
#include "MExcelPrinter.h"
#include "MExcelPrinterView.h"
#include "SlipFixture.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

// Checks the head and body tables QenSlipPrint fills for receipt and payment slips, and the
// documents made from them. The helpers turn table rows into short texts, keeping a NULL amount
// (empty) apart from a zero ("0"). SlipLines stores slips that cover the odd cases, and its fill()
// runs the steps in the order they depend on: define, open, head, then body, which also writes the
// totals into the head rows. Later tests go through MExcelPrinter for the default templates, or
// stop the fill halfway.
QString money(const QVariant& v) { return v.isNull() ? QString() : Decimal::fromVariant(v).toString(); }

// Each line as "slip itm party | label amount | note kind status bank due | bank-of-note | account".
QStringList lines(MMemTable& body, bool receipts) {
    QStringList out;
    for (int r = 0; r < body.recordCount(); ++r) {
        body.setRecNo(r);
        auto s = [&](const char* f) { return body.asString(QString::fromLatin1(f)); };
        // The texts are passed in one arg() call, so a percent sign inside a value is not taken
        // for a placeholder.
        QString line = QStringLiteral("%1 %2 %3 | %4 %5").arg(s("RP_NO"), s("ITM"), s("CUS_NO"), s("CHK_TYPE"),
                                                           money(body.value(QStringLiteral("AMTN_REV"))));
        // A kind is present only when the note was found in MF_CHK. For an unknown note this part
        // is skipped and its number is added at the end instead.
        if (!s("CHK_KND").isEmpty())
            line += QStringLiteral(" | %1 %2/%3 %4/%5 %6 %7")
                        .arg(s("CHK_NO"), s("CHK_KND"), s("CHK_KND_NAME"), s("CHK_STS"), s("CHK_STS_NAME"), s("BANK_NO"),
                             body.value(QStringLiteral("END_DD")).toDate().toString(Qt::ISODate));
        // The two sides have different fields: receipts carry the account names and the note's
        // bank, payments carry ID_CODE.
        if (receipts) {
            for (const char* f : {"BACC_BNK", "CACC_NAME", "BACC_NAME"})
                if (!s(f).isEmpty()) line += QStringLiteral(" | %1=%2").arg(QString::fromLatin1(f), s(f));
        } else if (!s("ID_CODE").isEmpty()) {
            line += QStringLiteral(" | ID_CODE=") + s("ID_CODE");
        }
        if (!s("ACC_NO_OTHER").isEmpty()) line += QStringLiteral(" | ") + s("ACC_NO_OTHER");
        if (s("CHK_KND").isEmpty() && !s("CHK_NO").isEmpty()) line += QStringLiteral(" | ") + s("CHK_NO");
        // Cuts off the separators left by empty parts, so a line with no means of payment reads
        // just "R02 1 K1".
        out << line.remove(QRegularExpression(QStringLiteral("[ |]+$")));
    }
    return out;
}

QString totals(MMemTable& head, const QString& slip, const QString& party) {
    // The slip number alone is not enough, since a slip with several parties has a head row for
    // each. locate() also makes the row it finds the current one, from which the amounts are read.
    EXPECT_TRUE(head.locate(QStringLiteral("RP_NO;CUS_NO"), {slip, party}));
    QStringList t;
    for (const char* f : {"AMTN_BC", "AMTN_BB", "AMTN_CHK", "AMTN_OTHER", "AMTN_ARP", "AMTN_IRP"})
        t << money(head.value(QString::fromLatin1(f)));
    // Totals that were never written are NULL and empty here, so six of them give five spaces,
    // while zeros give "0 0 0 0 0 0".
    return t.join(u' ');
}

class SlipLines : public SlipTest {
protected:
    void SetUp() override {
        SlipTest::SetUp();
        ctx().record.LanguageNo = 2;
        // R01: two party lines (multi-party): cash, bank, notes 1 and 2, three other accounts (one
        // zero), offset, advance; the second party only a note in position 3 and a negative cash.
        partyLine("1", "R01", 1, day(2026, 3, 10), "K1", {"100", "200", "30", "40", "", "", "", "5", "6"}, {"N1", "N2"});
        // Note NX does not exist in MF_CHK, and it stands in position 3 with positions 1 and 2
        // empty.
        partyLine("1", "R01", 2, day(2026, 3, 10), "K2", {"-7", "0", "", "", "50"}, {"", "", "NX"});
        otherLine("1", "R01", 1, 1, "6605", "11");
        otherLine("1", "R01", 1, 2, "6606", "0");
        otherLine("1", "R01", 1, 3, "6607", "13");
        // R02: all zero; R03 (the last slip): all zero too. A payment slip in the same range.
        partyLine("1", "R02", 1, day(2026, 3, 11), "K1", {"0", "0"});
        // The amounts here are NULL, where those of R02 are zeros; both must count as an empty
        // slip.
        partyLine("1", "R03", 1, day(2026, 3, 12), "K3", {});
        partyLine("2", "P01", 1, day(2026, 3, 10), "S1", {"0", "0", "70"}, {"P1"});
    }
    // Runs the printer's fills the way it does, without a template.
    void fill(QenSlipPrint& slips) {
        slips.defineHead(head);
        slips.defineBody(body);
        head.open(), body.open();
        slips.fillHead(head);
        slips.fillBody(head, body);
    }
    MMemTable head, body;
};

TEST_F(SlipLines, LinesComeInOrderZeroAmountsMakeNoneAndAnEmptySlipGetsLineOne) {
    QenSlipPrint slips(ctx(), QStringLiteral("1"));
    fill(slips);
    // One query serves both the head and the body.
    EXPECT_EQ(slips.queryRuns(), 1);
    EXPECT_EQ(lines(body, true), (QStringList{
                                     "R01 1 K1 | Cash 100 | CACC_NAME=Till",
                                     "R01 2 K1 | Bank 200 | BACC_NAME=Current account",
                                     "R01 3 K1 | Note 30 | N1 1/Cheque A/Deposited BK09 2026-06-30 | BACC_BNK=BK02",
                                     "R01 4 K1 | Note 40 | N2 2/Cashier's cheque 0/Open BK08 2026-07-31",
                                     "R01 5 K1 | Other account 11 | 6605",
                                     "R01 6 K1 | Other account 13 | 6607",
                                     "R01 7 K1 | Payables (offset) 5",
                                     "R01 8 K1 | Advance 6",
                                     "R01 1 K2 | Cash -7 | CACC_NAME=Till",
                                     "R01 2 K2 | Note 50 | NX",
                                     "R02 1 K1",
                                     "R03 1 K3",
                                 }));
    // Bank lines carry the account's bank number too.
    body.setRecNo(1);
    EXPECT_EQ(body.asString(QStringLiteral("BANK_NO")), "BK01");

    // One head row per slip and party, each party with its own lines and totals.
    ASSERT_EQ(head.recordCount(), 4);
    ASSERT_TRUE(head.locate(QStringLiteral("RP_NO"), {QStringLiteral("R01")}));
    EXPECT_EQ(head.asString(QStringLiteral("CUS_NO")), "K1");
    EXPECT_EQ(head.asString(QStringLiteral("VOH_NO")), "V-R01");
    EXPECT_EQ(head.asString(QStringLiteral("REM")), "remark R01");
    // The notes total is 30 + 40 = 70, and the other accounts give 11 + 0 + 13 = 24.
    EXPECT_EQ(totals(head, QStringLiteral("R01"), QStringLiteral("K1")), "100 200 70 24 5 6");
    EXPECT_EQ(totals(head, QStringLiteral("R01"), QStringLiteral("K2")), "-7 0 50 0 0 0");
    EXPECT_EQ(totals(head, QStringLiteral("R02"), QStringLiteral("K1")), "0 0 0 0 0 0");
    // The amounts of R03 are NULL in the table, yet its totals come out as zeros.
    EXPECT_EQ(totals(head, QStringLiteral("R03"), QStringLiteral("K3")), "0 0 0 0 0 0");
}

TEST_F(SlipLines, PaymentSlipsTakeIssuedNotesAndTheirAccountsCode) {
    QenSlipPrint slips(ctx(), QStringLiteral("2"));
    fill(slips);
    // The payment body is built without the receipt fields and has ID_CODE as its last one.
    EXPECT_FALSE(body.hasField(QStringLiteral("CACC_NAME")));
    EXPECT_EQ(body.fieldDefs().last().name, "ID_CODE");
    // Status E has no text, so nothing follows the slash. ID-B1 is the code stored for account B1.
    EXPECT_EQ(lines(body, false), (QStringList{"P01 1 S1 | Note 70 | P1 1/Cheque E/ BK07 2026-05-31 | ID_CODE=ID-B1"}));
    EXPECT_EQ(totals(head, QStringLiteral("P01"), QStringLiteral("S1")), "0 0 70 0 0 0");
}

TEST_F(SlipLines, ConditionsSelectTheSlips) {
    // R04 is the only slip of 2025, so it shows whether the default year applies.
    partyLine("1", "R04", 1, day(2025, 12, 31), "K1", {"1"});
    // R05 has no party at all. It passes when no party is asked for or only an upper end is given,
    // but not once a lower end is set.
    partyLine("1", "R05", 1, day(2026, 3, 12), QVariant(), {"1"});
    // In the second case the swap gives 2025/12/31 to 2026/03/11, which takes in R04, R01 and R02
    // and leaves out R03 and R05 of 12 March. Dates and parties are put in order this way; a
    // reversed slip range stays as it is and finds nothing.
    const struct {
        const char *fromDate, *toDate, *fromParty, *toParty, *fromSlip, *toSlip;
        QStringList slips;
    } cases[] = {
        {"", "", "", "", "", "", {"R01", "R02", "R03", "R05"}},         // this year only
        {"2026/03/11", "2025/12/31", "", "", "", "", {"R01", "R02", "R04"}},  // dates swapped
        {"", "", "K3", "K1", "", "", {"R01", "R02", "R03"}},            // parties swapped
        {"", "", "", "K1", "", "", {"R01", "R02", "R05"}},              // only To: no party too
        {"", "", "K1", "K1", "", "", {"R01", "R02"}},
        {"", "", "", "", "R02", "R03", {"R02", "R03"}},
        {"", "", "", "", "R03", "R02", {}},                             // slip range not swapped
        {"2026/03/12", "2026/03/12", "", "", "", "", {"R03", "R05"}},   // a whole day
    };
    for (const auto& c : cases) {
        QenSlipPrint slips(ctx(), QStringLiteral("1"));
        slips.fromDate = QString::fromLatin1(c.fromDate), slips.toDate = QString::fromLatin1(c.toDate);
        slips.fromParty = QString::fromLatin1(c.fromParty), slips.toParty = QString::fromLatin1(c.toParty);
        slips.fromSlip = QString::fromLatin1(c.fromSlip), slips.toSlip = QString::fromLatin1(c.toSlip);
        // The fixed date makes "this year" 2026 whenever the test runs.
        slips.PrepareConditions(QDate(2026, 5, 1));
        // The tables belong to the fixture and still hold the last case, so they are closed and
        // emptied of fields before fill() defines them again.
        head.close(), body.close(), head.clearFields(), body.clearFields();
        fill(slips);
        QStringList got;
        for (int r = 0; r < head.recordCount(); ++r)
            if (!got.contains(head.rowValue(r, 0).toString())) got << head.rowValue(r, 0).toString();
        EXPECT_EQ(got, c.slips) << c.fromDate << " " << c.toDate << " " << c.fromParty << " " << c.toParty << " "
                                << c.fromSlip << " " << c.toSlip;
    }

    QenSlipPrint bad(ctx(), QStringLiteral("1"));
    bad.fromDate = QStringLiteral("2026/13/45");
    head.close(), body.close(), head.clearFields(), body.clearFields();
    // A date that cannot be read throws and does not count as an empty condition.
    EXPECT_THROW(fill(bad), DataSetError);
}

TEST_F(SlipLines, EmptyDatesAreThisCalendarYearAndRocYearsInTheRocCalendar) {
    QenSlipPrint slips(ctx(), QStringLiteral("1"));
    // The result tells whether conditions were changed: true while the dates were empty, false the
    // second time, when they are already there.
    EXPECT_TRUE(slips.PrepareConditions(QDate(2026, 5, 1)));
    EXPECT_EQ(slips.fromDate, "2026/01/01");
    EXPECT_EQ(slips.toDate, "2026/12/31");
    EXPECT_FALSE(slips.PrepareConditions(QDate(2026, 5, 1)));

    // CalendarMode governs how dates in the conditions are written and read. It is separate from
    // LanguageNo, which is still 2 here.
    ctx().record.CalendarMode = 1;
    QenSlipPrint roc(ctx(), QStringLiteral("1"));
    roc.PrepareConditions(QDate(2026, 5, 1));
    EXPECT_EQ(roc.fromDate, "115/01/01");
    EXPECT_EQ(roc.toDate, "115/12/31");
    head.close(), body.close(), head.clearFields(), body.clearFields();
    fill(roc);
    // The ROC texts are read back as the same days, so the same four head rows are found as with
    // Gregorian dates.
    EXPECT_EQ(head.recordCount(), 4);
    EXPECT_EQ(QenSlipPrint::MakeDateHead(roc.fromDate, roc.toDate), "115/01/01 ~ 115/12/31");
}

TEST_F(SlipLines, NoteKindAndStatusTexts) {
    QenSlipPrint slips(ctx(), QStringLiteral("1"));
    const struct {
        // The codes E and empty have no text, and the name is then empty and not the code itself.
        const char *code, *status;
    } statuses[] = {{"0", "Open"}, {"1", "Cashed"}, {"9", "Pledged"}, {"A", "Deposited"},
                    {"D", "Passed on"}, {"E", ""}, {"", ""}};
    for (const auto& s : statuses) EXPECT_EQ(slips.NoteStatusName(QString::fromLatin1(s.code)), s.status) << s.code;
    EXPECT_EQ(slips.NoteKindName(QStringLiteral("1")), "Cheque");
    // An unknown kind likewise gives an empty text.
    EXPECT_EQ(slips.NoteKindName(QStringLiteral("X")), "");
}

TEST_F(SlipLines, RocDateTextsForTraditionalChinese) {
    // Only language 1 writes the ROC year, 2026 - 1911 = 115, and a null date gives an empty text.
    EXPECT_EQ(SlipDateText(1, QDate(2026, 3, 10)), "115/03/10");
    EXPECT_EQ(SlipDateText(0, QDate(2026, 3, 10)), "2026/03/10");
    EXPECT_EQ(SlipDateText(2, QDate(2026, 3, 10)), "2026/03/10");
    EXPECT_EQ(SlipDateText(1, QDate()), "");

    // The default template in each language: captions of that language, dates as it writes them.
    const struct {
        int language;
        const char *title, *date;
    } cases[] = {{0, "收款单打印", "2026/03/10"}, {1, "收款單列印", "115/03/10"}, {2, "Receipt slip printing", "2026/03/10"}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        ctx().record.LanguageNo = c.language;
        QenSlipPrint slips(ctx(), QStringLiteral("1"));
        // With only the upper end set, R02 and R03 fall out and the one slip with two parties is
        // left.
        slips.toSlip = QStringLiteral("R01");
        MExcelPrinter printer;
        slips.attach(printer);
        // The documents are indexed below, so a failed preparation must end the test here.
        ASSERT_TRUE(printer.prepare()) << printer.errorText().toStdString();
        // The two parties of the slip: a document each, with its own lines and totals.
        ASSERT_EQ(printer.documents().size(), 2);
        EXPECT_EQ(printer.documents()[0].name, "R01 K1");
        EXPECT_EQ(printer.documents()[1].name, "R01 K2");
        const XlsxSheet& doc = printer.documents()[0];
        EXPECT_EQ(doc.cell(0, 0).toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(doc.cell(2, 1).toString(), "R01");
        EXPECT_EQ(doc.cell(2, 4).toString(), c.date) << c.language;
        // The lines start in row 7, and K1's eight lines reach row 14. The totals move down with
        // them: cash in row 15, notes in row 17.
        EXPECT_EQ(Decimal::fromVariant(doc.cell(7, 3)), Decimal(100));    // first line's amount
        EXPECT_EQ(Decimal::fromVariant(doc.cell(14, 3)), Decimal(6));     // the eighth and last line
        EXPECT_EQ(Decimal::fromVariant(doc.cell(15, 3)), Decimal(100));   // cash total below the lines
        EXPECT_EQ(Decimal::fromVariant(doc.cell(17, 3)), Decimal(70));    // notes total
        const XlsxSheet& second = printer.documents()[1];
        EXPECT_EQ(second.cell(3, 1).toString(), "K2");
        // K2 has just two lines, rows 7 and 8, so its cash total stands in row 9 and its notes
        // total in row 11.
        EXPECT_EQ(Decimal::fromVariant(second.cell(8, 3)), Decimal(50));  // its second line
        EXPECT_EQ(Decimal::fromVariant(second.cell(9, 3)), Decimal(-7));  // its own cash total
        EXPECT_EQ(Decimal::fromVariant(second.cell(11, 3)), Decimal(50)); // its own notes total
        // The filled slip as xlsx and as a PDF page.
        const QString xlsx = dir.filePath(QStringLiteral("slip%1.xlsx").arg(c.language));
        ASSERT_TRUE(printer.saveXlsx(xlsx));
        XlsxSheet back;
        ASSERT_TRUE(ReadXlsxSheet(xlsx, &back));
        // Written to a file and read back, the filled slip must have the same cell texts.
        EXPECT_EQ(back.cellTexts(), doc.cellTexts());
        // The result is 2, one for each party's document.
        EXPECT_EQ(ExcelPrintToPdf(printer, dir.filePath(QStringLiteral("slip.pdf"))), 2);
    }
}

TEST_F(SlipLines, PrintingNeedsThePrintRight) {
    // Takes away the entry that SlipTest made to let the user print.
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("DELETE FROM PSWD"));
    QenSlipPrint slips(ctx(), QStringLiteral("1"));
    MExcelPrinter printer;
    slips.attach(printer);
    EXPECT_THROW(printer.prepare(), DataSetError);
    // The refusal comes before any document is made.
    EXPECT_TRUE(printer.documents().isEmpty());
}

TEST_F(SlipLines, ACancelledFillKeepsItsRowsAndWritesNoTotals) {
    QenSlipPrint slips(ctx(), QStringLiteral("1"));
    int calls = 0;
    // Keeps progress calls made during the head fill out of the count, so the head is always
    // filled completely.
    bool inBody = false;
    // Returning false cancels the fill. The first call from the body passes whatever its row, and
    // a later call for row 1 stops it, once the first party line is done.
    slips.progress = [&](int row, int, const QString&) { return !(inBody && ++calls > 1 && row == 1); };
    slips.defineHead(head), slips.defineBody(body);
    head.open(), body.open();
    slips.fillHead(head);
    inBody = true;
    slips.fillBody(head, body);
    EXPECT_EQ(head.recordCount(), 4);
    // These are the eight lines of K1 in R01, the same ones the full fill makes first.
    EXPECT_EQ(body.recordCount(), 8);  // the first party line's lines only
    // Five spaces stand for six NULL totals: a fill that stops early leaves the head rows without
    // any, even for the party whose lines are complete.
    EXPECT_EQ(totals(head, QStringLiteral("R01"), QStringLiteral("K1")), "     ");
    // A cancelled fill must not pass for a finished one.
    EXPECT_FALSE(slips.filled());
}

}  // namespace
