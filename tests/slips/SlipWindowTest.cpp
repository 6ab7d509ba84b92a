// The slip print windows driven through their widgets: ranges typed, preview and print by button
// and key, the prepared mark, swapped ranges shown back, a missing template refused, the rights
// on opening, F4 handing each party its own slips to the batch e-mail window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Edits.h"
#include "Language.h"
#include "MExcelTemplateWindow.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "ScopedProgramRights.h"
#include "SlipFixture.h"
#include "mail/ui/Qenalbm.h"
#include "slips/SlipPrint.h"
#include "slips/ui/QenCB1.h"
#include "slips/ui/QenAN.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives the receipt, payment and cheque windows through real key and mouse events and checks what
// reaches the printer. The fixture stores three receipts and one payment slip and replaces the
// shared preview and print services with recorders, whose entries in calls name the action, the
// report and the documents. ScriptedPrompter collects the messages and gives the answers. Template
// and mail windows are modal, so the tests set a timer before the key that opens them and do their
// work from inside its loop.
class SlipWindow : public SlipTest {
protected:
    void SetUp() override {
        SlipTest::SetUp();
        ctx().record.LanguageNo = 2;
        partyLine("1", "R01", 1, day(2026, 3, 10), "K1", {"100"});
        // The cash of R02 is zero and its bank amount is 20, so it prints a single line of 20.
        partyLine("1", "R02", 1, day(2026, 3, 11), "K2", {"0", "20"});
        // Dated in April, so ranges within March leave it out.
        partyLine("1", "R03", 1, day(2026, 4, 2), "K3", {"30"});
        partyLine("2", "P01", 1, day(2026, 3, 10), "S1", {"40"});
        savedPreview = MExcelPrinter::previewService();
        savedPrint = MExcelPrinter::printService();
        // Makes a service for the given word. The inner function copies the pointer to a string
        // literal, so it stays valid after SetUp has returned.
        auto record = [this](const char* how) {
            return [this, how](MExcelPrinter& p) {
                QStringList slips;
                // A document's name is made of the slip number and the party, as in "R01 K1".
                for (const XlsxSheet& d : p.documents()) slips << d.name;
                calls << QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(how), p.RptFileName, slips.join(u','));
                return true;
            };
        };
        MExcelPrinter::previewService() = record("preview");
        MExcelPrinter::printService() = record("print");
    }
    void TearDown() override {
        // The recorders capture this fixture and must be gone from the shared services before it
        // is destroyed.
        MExcelPrinter::previewService() = savedPreview;
        MExcelPrinter::printService() = savedPrint;
        SlipTest::TearDown();
    }
    // Clears the field first, because the windows write into their fields themselves, for example
    // the dates of the year. Typing by key also sends the change signals that setting the text in
    // code would not all send.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    QStringList calls;
    ScriptedPrompter prompts;
    std::function<bool(MExcelPrinter&)> savedPreview, savedPrint;
};

TEST_F(SlipWindow, RangesTypedPreviewAndPrintTheSlipsOfTheRange) {
    TQenANForm w(ctx());
    w.show();
    EXPECT_EQ(w.windowTitle(), "Receipt slip printing");
    EXPECT_EQ(w.REPORT_NAME->text(), "Receipt slip printing");
    type(w.B_DD, QStringLiteral("2026/03/31"));
    type(w.E_DD, QStringLiteral("2026/03/01"));  // reversed: swapped before the query
    type(w.B_CUST, QStringLiteral("K9"));
    type(w.E_CUST, QStringLiteral("K1"));
    EXPECT_FALSE(w.prepared());
    QTest::mouseClick(w.MBitBtn4, Qt::LeftButton);
    // The swapped conditions are 1 to 31 March and K1 to K9. R03 has a matching party but an April
    // date.
    EXPECT_EQ(calls, QStringList{"preview QENAN: R01 K1,R02 K2"});
    // The preview button sets the prepared mark, which F4 later relies on to decide whether it
    // must preview first.
    EXPECT_TRUE(w.prepared());
    EXPECT_EQ(w.B_DD->text(), "2026/03/01");
    EXPECT_EQ(w.E_DD->text(), "2026/03/31");
    EXPECT_EQ(w.B_CUST->text(), "K1");
    EXPECT_EQ(w.E_CUST->text(), "K9");
    // Reversed ranges are corrected without a message.
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'\n').toStdString();

    // A changed condition clears the mark; the keys run without setting it.
    type(w.ERP_NO, QStringLiteral("R01"));
    EXPECT_FALSE(w.prepared());
    // F7 prints with the new condition but leaves the mark cleared; the print button below sets
    // it.
    QTest::keyClick(&w, Qt::Key_F7);
    EXPECT_EQ(calls.last(), "print QENAN: R01 K1");
    EXPECT_FALSE(w.prepared());
    QTest::mouseClick(w.MBitBtn5, Qt::LeftButton);
    EXPECT_EQ(calls.last(), "print QENAN: R01 K1");
    EXPECT_TRUE(w.prepared());

    // The slip lookup offers the side's slips of the dates and parties, not the slip range.
    const Sql c = w.QryWin_Bil->condition;
    // The lookup's condition starts with the side of the slips, "1" for receipts. It leaves out
    // the slip range, or the user could only look up slips inside the range already entered.
    EXPECT_TRUE(c.text.startsWith("(RP_ID = ?)"));
    EXPECT_EQ(c.values.first().toString(), "1");
    EXPECT_FALSE(c.text.contains("RP_NO"));
}

TEST_F(SlipWindow, EmptyRangesPrintThisYearAndAMissingTemplateIsRefused) {
    TQenBNForm w(ctx());
    w.show();
    EXPECT_EQ(w.REPORT_NAME->text(), "Payment slip printing");
    type(w.MODAL_NO, QStringLiteral("7"));
    // Template 7 does not exist, so the window shows a message with the number and never reaches
    // the preview service.
    QTest::mouseClick(w.MBitBtn4, Qt::LeftButton);
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("7"));

    type(w.MODAL_NO, QStringLiteral("1"));
    QTest::mouseClick(w.MBitBtn4, Qt::LeftButton);
    // The window takes the year from the clock, so the expected texts do too. The only payment
    // slip is dated 2026; in another year the preview comes out without documents.
    const int year = QDate::currentDate().year();
    EXPECT_EQ(w.B_DD->text(), QStringLiteral("%1/01/01").arg(year));
    EXPECT_EQ(w.E_DD->text(), QStringLiteral("%1/12/31").arg(year));
    EXPECT_EQ(calls, QStringList{year == 2026 ? "preview QENBN: P01 S1" : "preview QENBN: "});

    // A date that cannot be read is shown, nothing printed.
    type(w.B_DD, QStringLiteral("2026/02/31"));
    QTest::mouseClick(w.MBitBtn5, Qt::LeftButton);
    // The count is still the one preview from before; the unreadable date only adds a second
    // message.
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(prompts.shown.size(), 2);

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// A company on either engine keeps its templates in the folder its setting names: the window
// prints template 7 from there.
TEST_F(SlipWindow, TemplatesComeFromTheFolderTheCompanySettingNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    XlsxSheet sheet;
    // The default template serves as the base, so only its title has to be changed to recognise
    // the company's own copy.
    ASSERT_TRUE(MExcelPrinter::loadTemplate("QENBN", "1", ctx().record.LanguageNo, &sheet, nullptr));
    sheet.setCell(0, 0, QStringLiteral("Our own slip"));
    // Template files are named by the report and a two-digit number, so template 7 is QENBN_07.
    ASSERT_TRUE(WriteXlsxSheets(dir.filePath("QENBN_07.xlsx"), {sheet}));
    company().exec(Sql("INSERT INTO QEN_SETTING (NAME, VALUE) VALUES (?, ?)", {kTemplateFolderSetting, dir.path()}));
    EXPECT_EQ(CompanyTemplateFolder(ctx()), dir.path());

    TQenBNForm w(ctx());
    w.show();
    // The printer's template folder is shared by all prints; by now the window has set it to the
    // company's.
    EXPECT_EQ(MExcelPrinter::templateFolder(), dir.path());
    type(w.MODAL_NO, QStringLiteral("7"));
    // Explicit dates, so the slip of March 2026 is found in whatever year the test runs.
    type(w.B_DD, QStringLiteral("2026/03/01"));
    type(w.E_DD, QStringLiteral("2026/03/31"));
    // Records the title cell in place of the document names. TearDown puts back the service saved
    // in SetUp, so this one needs no care of its own.
    MExcelPrinter::previewService() = [this](MExcelPrinter& p) {
        for (const XlsxSheet& d : p.documents()) calls << d.cell(0, 0).toString();
        return true;
    };
    QTest::mouseClick(w.MBitBtn4, Qt::LeftButton);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'\n').toStdString();
    EXPECT_EQ(calls, QStringList{"Our own slip"});
}

// The template window, opened by F9 in the template number: a cell typed and the fields put in
// by a double click, kept with F8 where the company keeps its templates (the Templates folder of
// a company in files, the shared database of a server company without a folder), and printed.
TEST_F(SlipWindow, TheTemplateWindowKeepsAnEditedTemplateThatThePrintFills) {
    // The engine decides where templates are kept, and the checks on the folder and the stored
    // template below follow it.
    const bool server = company().setting().engine == Engine::PostgreSQL;
    TQenANForm w(ctx());
    w.show();
    EXPECT_EQ(MExcelPrinter::templateFolder().isEmpty(), server);
    type(w.MODAL_NO, QStringLiteral("3"));
    QStringList offered;
    // Starts at -1, so the check for 0 after the window closes also fails if the timer never
    // reached a window.
    int cellsShown = -1;
    bool closed = false;
    // F9 does not return until the modal window closes, so this is queued first and runs inside
    // the window's own event loop. It must close the window at its end, or the test would hang.
    QTimer::singleShot(0, [&] {
        auto* t = qobject_cast<MExcelTemplateWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(t, nullptr) << "no template window";
        cellsShown = t->sheet().cells.size();
        for (int i = 0; i < t->Fields->count(); ++i) offered << t->Fields->item(i)->text();
        // The cell editor the key opened.
        const auto editor = [](MExcelTemplateWindow* t) -> QWidget* {
            // The table puts its editor in the viewport as a line edit. One that is finished may
            // still exist but is hidden, so only a visible one counts; without any, the keys go to
            // the table itself.
            for (QLineEdit* e : t->Cells->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) return e;
            return t->Cells;
        };
        const auto putField = [&](const QString& marker) {
            const auto found = t->Fields->findItems(marker, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << marker.toStdString();
            // The clicks need the item inside the visible part of the list.
            t->Fields->scrollToItem(found[0]);
            const QRect r = t->Fields->visualItemRect(found[0]);
            QTest::mouseClick(t->Fields->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(t->Fields->viewport(), Qt::LeftButton, {}, r.center());
        };
        t->Cells->setFocus();
        t->Cells->setCurrentCell(0, 0);
        // The first letter opens the editor and is its first character, so the rest must be sent
        // to the editor and not to the table.
        QTest::keyClick(t->Cells, 'S');
        QTest::keyClicks(editor(t), QStringLiteral("lip "));
        QTest::keyClick(editor(t), Qt::Key_Return);
        QApplication::processEvents();  // the editor hands its text over queued
        // The field is added behind the text already in the cell, which becomes "Slip {{RP_NO}}"
        // and prints as "Slip R01".
        putField(QStringLiteral("{{RP_NO}}"));
        t->Cells->setCurrentCell(1, 1);
        putField(QStringLiteral("[[AMTN_REV]]"));
        t->Cells->setCurrentCell(2, 0);
        QTest::keyClick(t->Cells, 'E');
        QTest::keyClicks(editor(t), QStringLiteral("nd"));  // still in the editor at F8
        // Saving has to take over the text still being edited; "End" in the printed slips below
        // shows that it did.
        QTest::keyClick(t, Qt::Key_F8);
        EXPECT_FALSE(t->isModified());
        QTest::keyClick(t, Qt::Key_Escape);
        closed = !t->isVisible();
    });
    QTest::keyClick(w.MODAL_NO, Qt::Key_F9);
    EXPECT_EQ(cellsShown, 0) << "template 3 starts empty";
    EXPECT_TRUE(offered.contains("{{RP_NO}}") && offered.contains("[[CHK_TYPE]]")) << offered.join(' ').toStdString();
    EXPECT_TRUE(closed);
    // The text is looked up by its number, so this compares with what the window's language gives.
    // Saving produces just this one message.
    EXPECT_EQ(prompts.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 10356)});
    // One row is stored for each filled cell: (0, 0), (1, 1) and (2, 0).
    if (server)
        EXPECT_EQ(Database::scalar(company().tpl(), Sql("SELECT COUNT(*) FROM PRINT_TEMPLATE_CELL WHERE COMPNO = ? AND "
                                                        "RPT_NAME = 'QENAN' AND TEMPLATE_NO = 3",
                                                        {ctx().record.CompNo}))
                      .toInt(),
                  3);
    else
        EXPECT_TRUE(QFile::exists(CompanyTemplateFolder(ctx()) + "/QENAN_03.xlsx"));

    type(w.B_DD, QStringLiteral("2026/03/01"));
    type(w.E_DD, QStringLiteral("2026/03/31"));
    MExcelPrinter::previewService() = [this](MExcelPrinter& p) {
        // The double brackets are filled from the slip lines: 100 is the cash line of R01 and 20
        // the bank line of R02.
        for (const XlsxSheet& d : p.documents())
            calls << d.cell(0, 0).toString() + '|' + Decimal::fromVariant(d.cell(1, 1)).toString() + '|' + d.cell(2, 0).toString();
        return true;
    };
    QTest::mouseClick(w.MBitBtn4, Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{"Slip R01|100|End", "Slip R02|20|End"}));

    // Deleted again: number 3 has no template to print.
    prompts.shown.clear();
    // The Yes is for the question that deleting asks.
    prompts.answers = {mrYes};
    // Queued again before the window opens, for the same reason as above. This time a double click
    // in the number opens it.
    QTimer::singleShot(0, [&] {
        auto* t = qobject_cast<MExcelTemplateWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(t, nullptr);
        QTest::mouseClick(t->DeleteBtn, Qt::LeftButton);
        cellsShown = t->sheet().cells.size();
        QTest::mouseClick(t->CloseBtn, Qt::LeftButton);
    });
    QTest::mouseDClick(w.MODAL_NO, Qt::LeftButton);
    EXPECT_EQ(cellsShown, 0);
    calls.clear();
    QTest::mouseClick(w.MBitBtn4, Qt::LeftButton);
    EXPECT_TRUE(calls.isEmpty());
    // The first message is the question on deleting, the second the refusal to print with a
    // template that is gone.
    ASSERT_EQ(prompts.shown.size(), 2) << prompts.shown.join('\n').toStdString();
    EXPECT_TRUE(prompts.shown[1].contains("3"));
}

// A template brought in from an xlsx file keeps its numbers and column widths where it is kept;
// a template number that is not a number opens no window.
TEST_F(SlipWindow, AnImportedTemplateKeepsItsNumbersAndWidths) {
    QTemporaryDir dir;
    XlsxSheet designed;
    designed.setCell(0, 0, QStringLiteral("{{RP_NO}}"));
    // A number and a text of digits lie side by side, because both must keep their type through
    // the file, the import and the store.
    designed.setCell(0, 2, Decimal::fromString("12.5").toVariant());
    designed.setCell(3, 1, QStringLiteral("007"));
    designed.columnWidths[1] = 18;
    ASSERT_TRUE(WriteXlsxSheets(dir.filePath("designed.xlsx"), {designed}));
    TQenBNForm w(ctx());
    w.show();
    type(w.MODAL_NO, QStringLiteral("4"));
    QTimer::singleShot(0, [&] {
        auto* t = qobject_cast<MExcelTemplateWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->importFrom(dir.filePath("designed.xlsx")));
        // Importing only changes the window's sheet; nothing is kept until the save button is
        // clicked.
        EXPECT_TRUE(t->isModified());
        QTest::mouseClick(t->SaveBtn, Qt::LeftButton);
        QTest::mouseClick(t->CloseBtn, Qt::LeftButton);
    });
    QTest::keyClick(w.MODAL_NO, Qt::Key_F9);
    XlsxSheet kept;
    // Typed as 4 and loaded as 04, the two-digit form of the number.
    ASSERT_TRUE(MExcelPrinter::loadTemplate("QENBN", "04", 2, &kept, nullptr));
    EXPECT_EQ(kept.cellTexts(), designed.cellTexts());
    // The comparison of texts above would not notice a number turned into text, so the type is
    // checked by itself.
    EXPECT_EQ(kept.cell(0, 2).userType(), qMetaTypeId<Decimal>()) << "a number stays a number";
    EXPECT_EQ(kept.cell(3, 1).toString(), "007") << "a text of digits stays a text";
    EXPECT_EQ(kept.columnWidths, designed.columnWidths);

    prompts.shown.clear();
    type(w.MODAL_NO, QStringLiteral("x"));
    // No timer is set here, so a window that did open would block the test.
    QTest::keyClick(w.MODAL_NO, Qt::Key_F9);
    EXPECT_EQ(prompts.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 10359)});
}

TEST_F(SlipWindow, TheWindowsOpenOnlyForAUserWhoMayDisplayThem) {
    // The rights function returns a rights text for QENBN only and a null string for the other
    // programs, which are therefore refused.
    ScopedProgramRights rights{[](const QString& pgm) { return pgm == "QENBN" ? QString("YNNYNN") : QString(); }};
    TQenANForm receipts(ctx());
    TQenBNForm payments(ctx());
    TQenCB1Form cheques(ctx());
    EXPECT_FALSE(receipts.mayOpen());
    EXPECT_TRUE(payments.mayOpen());
    EXPECT_FALSE(cheques.mayOpen());
    // Each refused window gives one message with its program's code; the permitted one gives none.
    EXPECT_EQ(prompts.shown, (QStringList{LoadFormResourceStr(ctx(), "QEN", 14).arg("QENAN"),
                                          LoadFormResourceStr(ctx(), "QEN", 14).arg("QENCB1")}));
}

TEST_F(SlipWindow, F4PreparesFirstAndMailsEachPartyItsOwnSlips) {
    // Gives K2 a share in R01 besides its own slip R02, so that its sum must come from two slips.
    partyLine("1", "R01", 2, day(2026, 3, 10), "K2", {"7"});
    TQenANForm w(ctx());
    w.show();
    type(w.B_DD, QStringLiteral("2026/03/01"));
    type(w.E_DD, QStringLiteral("2026/03/31"));
    QStringList seen;
    // The mail window is modal: looked at and closed once it shows.
    QTimer poll;
    // F4 previews before it opens the mail window, so the time it appears is not known. The poll
    // looks for it every 10 ms and does nothing until it is visible.
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        auto* m = w.findChild<Tqenalbmform*>();
        if (!m || !m->isVisible()) return;
        seen << m->mail().reportCode() + u':' + m->mail().recipients().join(u',');
        // Takes the last word of the third foot line, which is K2's sum: 7 from R01 and 20 from
        // R02 make 27.00.
        seen << m->mail().footLines(QStringLiteral("K2")).at(2).section(u' ', -1);
        m->close();
    });
    poll.start(10);
    // A way out after five seconds, so that a failed check cannot leave the modal window open and
    // the test hanging.
    QTimer::singleShot(5000, &w, [&] { poll.stop(); if (auto* m = w.findChild<Tqenalbmform*>()) m->close(); });
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(calls, QStringList{"preview QENAN: R01 K1,R01 K2,R02 K2"});  // not prepared: previewed first
    EXPECT_TRUE(w.prepared());
    // K2's sums are its own: its line of R01 and its slip R02.
    EXPECT_EQ(seen, (QStringList{"QENAN1:K1,K2", "27.00"}));
    // The mail window is not merely hidden after closing but no longer exists.
    EXPECT_EQ(w.findChild<Tqenalbmform*>(), nullptr);

    // Nothing in the range: nothing to mail, no mail window.
    type(w.B_CUST, QStringLiteral("K8"));
    type(w.E_CUST, QStringLiteral("K9"));
    QTest::mouseClick(w.F4Btn, Qt::LeftButton);
    EXPECT_EQ(prompts.shown.last(), LoadFormResourceStr(ctx(), "COMMON", 19012));
    // Still the two entries of the first mail, so no second window was seen.
    EXPECT_EQ(seen.size(), 2);
}

}  // namespace
