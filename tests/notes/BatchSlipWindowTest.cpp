// The batch slip windows driven through their widgets (offscreen): a slip typed field by field
// and saved, shown again as stored, edited and deleted; the discount slip's sum check; the
// selection dialogs; and the four windows opened from their exports in the host.
#include <QApplication>
#include <QLibrary>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTableView>
#include <QTimer>

#include "BatchSlipFixture.h"
#include "Calendar.h"
#include "HostInterface.h"
#include "HostWindow.h"
#include "WindowMessages.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/InvModelForm.h"
#include "notes/ui/QenCC41.h"

// The entry points that open the four windows, declared here so that the last test can hand their
// addresses to the host by name.
extern "C" int DoQenCC41();
extern "C" int DoQenCC42();
extern "C" int DoQenCC45();
extern "C" int DoQenCC421();

using namespace qen;
using namespace qen::test;

namespace {

// Runs the slip windows with real key and mouse events on top of the slip company. Modal dialogs
// block the step that opens them, so whatever drives one has to be set up beforehand: `fill_` for
// the selection dialog and onModal() for other windows. Saved results are checked in the tables as
// well as in the widgets.
class BatchSlipWindowTest : public BatchSlipTest {
protected:
    // The window works on ctx(), so it goes before the base class takes the company down.
    void TearDown() override {
        window_.reset();
        BatchSlipTest::TearDown();
    }
    // Opens a fresh window for the kind, with any kind other than R1, R2 and R8 giving the payable
    // cashing window. The one opened before is destroyed first, so a reference to it must not be
    // used after this call.
    BatchSlipWindow& open(const QString& pcId) {
        window_.reset();
        if (pcId == "R1") window_ = std::make_unique<TQenCC41Form>(ctx());
        else if (pcId == "R2") window_ = std::make_unique<TQenCc42Form>(ctx());
        else if (pcId == "R8") window_ = std::make_unique<TQenCc45Form>(ctx());
        else window_ = std::make_unique<TQenCc421Form>(ctx());
        // With this option on, a save would clear the window for the next slip, and tests could
        // not read the saved number from it. The window takes the new value only through
        // readOptions().
        if (!keepOptions_) {
            window_->MPropertyWindow1->setBoolOption("AddAfterAdd", false);
            window_->readOptions();
        }
        window_->show();
        window_->activateWindow();
        // Key events and focus changes need an active window, so nothing is typed before this.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // The selection dialog is driven by `fill_` once it shows; it is closed afterwards.
        window_->runModal = [this](QDialog& d, std::function<int()> run) {
            dialogShown_ = true;
            auto fill = fill_;
            // The timer is set before run() and fires once the dialog's own event loop is running.
            // A dialog that the test leaves open is rejected, as run() would otherwise never
            // return.
            QTimer::singleShot(0, &d, [&d, fill] {
                if (fill) fill(static_cast<BatchSlipSelectForm&>(d));
                if (d.isVisible()) d.reject();
            });
            return run();
        };
        return *window_;
    }
    BatchSlipWindow& w() { return *window_; }

    // Replaces the whole text the way a user would. The Delete key clears the field even when the
    // new text is empty, and Tab leaves the field, which is when the window reads and formats the
    // entry.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // The grid's open cell editor, if any.
    static QLineEdit* openEditor(QTableWidget* g) {
        // An editor that has been closed may still be a child of the viewport for a while, so only
        // a visible one counts.
        for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Types a note number into a line of the grid through its cell editor. The grid fills itself
    // again after each line, so this waits for the cell and its editor.
    void typeLine(int row, const QString& no) {
        QTableWidget* g = w().Tmp_Grid;
        QLineEdit* line = nullptr;
        // Gives the grid up to 300 rounds of about 10 ms, roughly three seconds, to offer the
        // cell. An editor that is already open is used as it is.
        for (int tries = 0; tries < 300 && !line; ++tries) {
            QCoreApplication::processEvents();
            if (!openEditor(g)) {
                if (!g->item(row, 0)) {
                    QTest::qWait(10);
                    continue;
                }
                g->setFocus();
                g->setCurrentCell(row, 0);
                g->editItem(g->item(row, 0));
            }
            line = openEditor(g);
            if (!line) QTest::qWait(10);
        }
        // A failure here leaves only this helper; the test that called it goes on.
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, no);
        QTest::keyClick(line, Qt::Key_Return);
        // Waits for the editor to close, and then a little longer for the grid to refill, so that
        // the next step does not meet the old cells.
        for (int tries = 0; tries < 300 && openEditor(g); ++tries) QTest::qWait(10);
        QTest::qWait(20);
    }
    // Runs `drive` on the modal window the next step opens (nullptr when none), then closes it.
    static void onModal(std::function<void(QWidget*)> drive) {
        // Must be called before the step that opens the window, since that step blocks until the
        // window closes. If nothing modal opens, the timer fires at the next event processing and
        // `drive` gets nullptr.
        QTimer::singleShot(0, [drive] {
            QWidget* m = QApplication::activeModalWidget();
            drive(m);
            // The template editor is ended by its modal result, other windows by an ordinary
            // close.
            if (auto* e = qobject_cast<TINV_MODELForm*>(m)) e->setModalResult(mrCancel);
            else if (m && m->isVisible()) m->close();
        });
    }
    // The rows the note lookup offers on F9 in the grid: note and the text beside it.
    QStringList offeredNotes() {
        QStringList rows;
        // The lookup runs inside the F9 key press below, so the rows are already collected when
        // that call returns.
        onModal([&](QWidget* m) {
            auto* view = m ? m->findChild<QTableView*>() : nullptr;
            ASSERT_NE(view, nullptr);
            for (int r = 0; r < view->model()->rowCount(); ++r)
                rows << view->model()->index(r, 0).data().toString() + "/" + view->model()->index(r, 1).data().toString();
        });
        w().Tmp_Grid->setFocus();
        QTest::keyClick(w().Tmp_Grid, Qt::Key_F9);
        // Sorted so that the tests do not depend on the order of the lookup.
        rows.sort();
        return rows;
    }
    // A cell the grid has not filled has no item and reads as empty text.
    QString cellText(int row, int column) {
        QTableWidgetItem* it = w().Tmp_Grid->item(row, column);
        return it ? it->text() : QString();
    }

    std::unique_ptr<BatchSlipWindow> window_;
    // Fills in the selection dialog the next time it opens; while unset, the dialog is just closed
    // again.
    std::function<void(BatchSlipSelectForm&)> fill_;
    // Set once a selection dialog has been run and not cleared by open(), so checking that none
    // opened only makes sense before the first one.
    bool dialogShown_ = false;
    // Leaves the window's options at their defaults; it has to be set before open().
    bool keepOptions_ = false;
};

}  // namespace

// Takes one slip through its whole life in the window, checking at each stage both what is shown
// and what is stored.
TEST_F(BatchSlipWindowTest, ACollectionSlipTypedSavedShownEditedAndDeleted) {
    note("N1", "100");
    note("N2", "250");
    BatchSlipWindow& win = open("R1");
    win.Pc_DD_Edit->setDate(QDate(2026, 3, 20));
    win.Pc_DD_Edit->setFocus();
    QTest::keyClick(win.Pc_DD_Edit, Qt::Key_Tab);
    // The field already shows a number before anything is saved, but shownNumber() stays empty
    // until there is a stored slip.
    const QString peeked = win.Pc_No_edit->text();
    EXPECT_FALSE(peeked.isEmpty());
    type(win.Bacc_No_edit, "B1");
    type(win.Ref_No_Edit, "REF-7");
    typeLine(0, "N1");
    typeLine(1, "N2");
    EXPECT_EQ(cellText(0, 2), "2026/03/13") << "the cash date comes from the note";
    EXPECT_EQ(cellText(1, 4), "250.00");
    // 100 + 250 over the two lines typed; the count beside it follows the lines too.
    EXPECT_EQ(win.ToTal_AmtN->text(), "350.00");
    EXPECT_EQ(win.ToTal_Rec->text(), "2");
    prompts_.shown.clear();
    QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
    ASSERT_FALSE(win.shownNumber().isEmpty()) << messages().toStdString();
    const QString no = win.shownNumber();
    EXPECT_TRUE(no.startsWith("AT")) << "the series' number is taken at save";
    EXPECT_EQ(status("N2"), "1");

    // Shown again as stored.
    BatchSlipWindow& again = open("R1");
    ASSERT_TRUE(again.showSlip(no));
    EXPECT_EQ(again.Pc_DD_Edit->date(), QDate(2026, 3, 20));
    EXPECT_EQ(again.Bacc_No_edit->text(), "B1");
    EXPECT_EQ(again.Ref_No_Edit->text(), "REF-7");
    EXPECT_EQ(again.Voh_Id_Edit->text(), "01");
    EXPECT_EQ(cellText(0, 0), "N1");
    // The status column shows the name cut to its first four bytes, so the expected text is cut
    // the same way.
    EXPECT_EQ(cellText(1, 1), LeftBytes(LoadFormResourceStr(ctx(), "QENCC", 13033), 4));
    EXPECT_EQ(again.ToTal_AmtN->text(), "350.00");
    EXPECT_TRUE(again.Pc_No_edit->isReadOnly());

    // An edit: the second line emptied.
    typeLine(1, "");
    // Clearing the number removes the line at once in the window, but N2 is released only by the
    // save that follows.
    EXPECT_EQ(again.lines().size(), 1);
    QTest::mouseClick(again.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(status("N2"), "0") << messages().toStdString();
    EXPECT_EQ(flag("N2"), "F");
    EXPECT_EQ(count("TF_TCHK"), 1);

    // A refused note leaves the line empty.
    prompts_.shown.clear();
    typeLine(1, "N1X");
    EXPECT_EQ(again.lines().size(), 1);
    // The unknown number brings up exactly one message.
    EXPECT_EQ(prompts_.shown.size(), 1);

    // Answers the questions asked before the delete.
    prompts_.answers = {mrYes, mrYes};
    QTest::mouseClick(again.DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_TCHK"), 0) << messages().toStdString();
    EXPECT_EQ(status("N1"), "0");
    EXPECT_TRUE(again.shownNumber().isEmpty()) << "a new slip after the last one went";
}

// Types a sum that is 1 short, 100,000 + 1,499 against a face total of 101,500, and then corrects
// only the interest. The refused save must leave the entries in the window, since the second save
// relies on the lines, account and proceeds already typed.
TEST_F(BatchSlipWindowTest, TheDiscountSlipChecksItsSumAtSave) {
    note("N1", "60000");
    note("N2", "41500");
    BatchSlipWindow& win = open("R8");
    win.Pc_DD_Edit->setDate(QDate(2026, 3, 20));
    type(win.Bacc_No_edit, "B1");
    typeLine(0, "N1");
    typeLine(1, "N2");
    EXPECT_EQ(win.ToTal_AmtN->text(), "101,500.00");
    type(win.Amtn_Cas_Edit, "100000");
    // Leaving the field formats the amount with separators and two decimals.
    EXPECT_EQ(win.Amtn_Cas_Edit->text(), "100,000.00");
    type(win.Amtn_Dif_Cas_Edit, "1499");
    prompts_.shown.clear();
    QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(win.shownNumber().isEmpty());
    EXPECT_EQ(win.slip.lastTag(), 19010);
    EXPECT_EQ(count("MF_TCHK"), 0);
    type(win.Amtn_Dif_Cas_Edit, "1500");
    QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
    ASSERT_FALSE(win.shownNumber().isEmpty()) << messages().toStdString();
    EXPECT_EQ(status("N1"), "3");
    EXPECT_EQ(bankTotal("B1"), D("100000"));
    EXPECT_EQ(win.Amtn_Dif_Cas_Edit->text(), "1,500.00");
}

// Takes both outcomes of the dialog: a search that finds nothing keeps it open and leaves the
// slip's lines alone, and one that finds notes fills the slip.
TEST_F(BatchSlipWindowTest, SelectionDialogsFillTheSlip) {
    note("N1", "100", "0", {}, QDate(2026, 4, 1));
    note("N2", "200", "0", {}, QDate(2026, 5, 1));
    // The cash-in slip asks for its account before its dialog opens.
    BatchSlipWindow& cash = open("R2");
    prompts_.shown.clear();
    QTest::mouseClick(cash.FilterBtn, Qt::LeftButton);
    EXPECT_FALSE(dialogShown_);
    // Without an account the button only brings up a message.
    EXPECT_EQ(prompts_.shown.size(), 1);
    type(cash.Bacc_No_edit, "B1");
    typeLine(0, "N2");
    // Nothing in collection at B1: the dialog stays open and the line stays.
    bool closed = true;
    // The dialog starts at index 2, the notes in collection. N1 and N2 are both still in hand, so
    // confirm() finds nothing and returns false.
    fill_ = [&](BatchSlipSelectForm& d) {
        EXPECT_EQ(d.objectName(), "TQenCc44Form");
        EXPECT_EQ(d.Chk_StsCBX->currentIndex(), 2);
        closed = d.confirm();
    };
    QTest::mouseClick(cash.FilterBtn, Qt::LeftButton);
    EXPECT_TRUE(dialogShown_);
    EXPECT_FALSE(closed);
    ASSERT_EQ(cash.lines().size(), 1);
    EXPECT_EQ(cash.lines()[0].chkNo, "N2");

    // The collection dialog: a reversed range, swapped and shown swapped.
    BatchSlipWindow& collect = open("R1");
    // F8 confirms the dialog. Once swapped, the range runs from 1 March to 30 April, which takes
    // in N1 at 1 April and leaves out N2 at 1 May.
    fill_ = [&](BatchSlipSelectForm& d) {
        EXPECT_EQ(d.objectName(), "TQenCc43Form");
        type(d.range("CAH_DD")->from, "2026/04/30");
        type(d.range("CAH_DD")->to, "2026/03/01");
        QTest::keyClick(&d, Qt::Key_F8);
        EXPECT_EQ(d.range("CAH_DD")->from->text(), "2026/03/01");
    };
    QTest::keyClick(&collect, Qt::Key_F5);
    ASSERT_EQ(collect.lines().size(), 1);
    EXPECT_EQ(collect.lines()[0].chkNo, "N1");
    EXPECT_EQ(collect.ToTal_AmtN->text(), "100.00");
}

// In the ROC calendar the dialog's dates, the slip's date and its lines' dates are ROC; a date
// that cannot be read is refused with its field named, not taken as no bound.
TEST_F(BatchSlipWindowTest, TheRocCalendarAndAnUnreadableDateInTheSelection) {
    // Set before the window opens, so that it is built with ROC dates. An ROC year is the
    // Gregorian year less 1911, which makes 2026 the year 115.
    ctx().record.CalendarMode = 1;
    note("N1", "100", "0", {}, QDate(2026, 4, 15));
    note("N2", "200", "0", {}, QDate(2026, 5, 10));
    BatchSlipWindow& collect = open("R1");
    EXPECT_EQ(collect.Pc_DD_Edit->text(), R_ChinaToTWData(QDate::currentDate(), true));
    type(collect.Pc_DD_Edit, "115/03/20");
    EXPECT_EQ(collect.Pc_DD_Edit->date(), QDate(2026, 3, 20));
    const QString caption = LoadFormResourceStr(ctx(), "QENCC43", 10005);
    bool closed = true;
    // April has 30 days, so 115/04/31 cannot be read and the dialog stays open with a message
    // naming the field and the text. Corrected to 115/04/30, the range holds N1 at 15 April but
    // not N2 at 10 May.
    fill_ = [&](BatchSlipSelectForm& d) {
        type(d.range("CAH_DD")->from, "115/04/01");
        type(d.range("CAH_DD")->to, "115/04/31");
        prompts_.shown.clear();
        closed = d.confirm();
        ASSERT_EQ(prompts_.shown.size(), 1);
        EXPECT_TRUE(prompts_.shown[0].contains(caption) && prompts_.shown[0].contains("115/04/31")) << messages().toStdString();
        EXPECT_FALSE(closed);
        type(d.range("CAH_DD")->to, "115/04/30");
        closed = d.confirm();
    };
    QTest::keyClick(&collect, Qt::Key_F5);
    EXPECT_TRUE(closed);
    ASSERT_EQ(collect.lines().size(), 1);
    EXPECT_EQ(collect.lines()[0].chkNo, "N1");
    EXPECT_EQ(cellText(0, 2), "115/04/15");

    // The slip's own date: an unreadable one is refused at save, naming it.
    type(collect.Bacc_No_edit, "B1");
    // 30 February is set as plain text, without leaving the field, so it is the save that has to
    // find it unreadable.
    collect.Pc_DD_Edit->setText("115/02/30");
    prompts_.shown.clear();
    QTest::mouseClick(collect.SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(collect.shownNumber().isEmpty());
    ASSERT_FALSE(prompts_.shown.isEmpty());
    EXPECT_TRUE(prompts_.shown.last().contains(LoadFormResourceStr(ctx(), "QENCC41", 10002))) << messages().toStdString();
    EXPECT_EQ(count("MF_TCHK"), 0);
}

// Covers a slip opened by a message from elsewhere, its printing, and the lock once its note has
// changed status.
TEST_F(BatchSlipWindowTest, ASlipAskedForIsShownAndABouncedNoteLocksIt) {
    note("N1", "100");
    BatchSlipHead h = head();
    h.amtnCas = D("99");
    h.amtnDifCas = D("1");
    const QString no = saveSlip("R8", h, {"N1"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    BatchSlipWindow& win = open("R8");
    // The message is addressed by handle and only queued, so it reaches the window when the events
    // are processed.
    const int handle = WindowRegistry::add(&win);
    WindowRegistry::post(handle, WM_OPENWITHPARAM, no);
    QCoreApplication::processEvents();
    ASSERT_EQ(win.shownNumber(), no);
    EXPECT_EQ(win.Amtn_Cas_Edit->text(), "99.00");
    EXPECT_FALSE(win.readOnly());
    EXPECT_TRUE(win.SaveBtn->isEnabled());
    prompts_.shown.clear();
    WindowRegistry::post(handle, WM_OPENWITHPARAM, "NOSUCH");
    QCoreApplication::processEvents();
    EXPECT_EQ(win.shownNumber(), no) << "the window stays on its slip";
    EXPECT_EQ(prompts_.shown.size(), 1);

    // Printed: the notes with their customers and amounts, and the slip marked printed.
    QTemporaryDir dir;
    ASSERT_TRUE(win.MPrintWindow1->renderToPdf(dir.filePath("slip.pdf"))) << win.MPrintWindow1->errorText().toStdString();
    const QString page = win.MPrintWindow1->pageText(0);
    EXPECT_TRUE(page.contains("N1") && page.contains("100.00") && page.contains(no)) << page.toStdString();
    // Making the PDF does not mark the slip as printed; that is a separate call.
    EXPECT_EQ(text(Sql("SELECT PRT_SW FROM MF_TCHK WHERE PC_NO = ?", {no})), "N");
    ASSERT_TRUE(win.slip.markPrinted(no));
    EXPECT_EQ(text(Sql("SELECT PRT_SW FROM MF_TCHK WHERE PC_NO = ?", {no})), "Y");

    // The status is written straight to the table, so the window learns of it only when showSlip()
    // reads the slip again.
    company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '8' WHERE CHK_NO = 'N1'"));
    ASSERT_TRUE(win.showSlip(no));
    EXPECT_TRUE(win.readOnly());
    EXPECT_FALSE(win.SaveBtn->isEnabled());
    EXPECT_FALSE(win.DeleteBtn->isEnabled());
    EXPECT_TRUE(win.Bacc_No_edit->isReadOnly());
    // A separate object without a window, to show that the refusal does not depend on the disabled
    // buttons.
    BatchSlip slip(ctx(), "R8");
    EXPECT_FALSE(slip.remove(no)) << "the service refuses too";
    EXPECT_EQ(count("MF_TCHK"), 1);
}

// Goes through the secondary windows of a slip: the approval details, the template editor and the
// note lookup. Each opens modally, so each click has its onModal() set up just before it.
TEST_F(BatchSlipWindowTest, TheOtherInformationTheTemplatesAndTheNoteLookup) {
    note("N1", "100");
    note("N2", "200");
    const QString no = saveSlip("R1", head(), {"N1"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    BatchSlipWindow& win = open("R1");
    EXPECT_FALSE(win.Chk_ManBtn->isEnabled()) << "a new slip has no other information";
    ASSERT_TRUE(win.showSlip(no));
    QString maker, approver, mark;
    onModal([&](QWidget* m) {
        auto* f = qobject_cast<TChk_ManForm*>(m);
        ASSERT_NE(f, nullptr);
        maker = f->Usr_Lbl->text();
        approver = f->Chk_ManBtn->text();
        mark = f->Prt_Sw_Lbl->text();
    });
    QTest::mouseClick(win.Chk_ManBtn, Qt::LeftButton);
    EXPECT_EQ(maker, ctx().record.UserName);
    EXPECT_EQ(approver, ctx().record.UserName) << "approved at once without a flow";
    EXPECT_EQ(mark, "N");
    // Dated on the close date, the slip only warns.
    ctx().record.CloseDate = QDate(2026, 3, 31);
    prompts_.shown.clear();
    // Starts as true, so that false at the end proves the callback ran and found no modal window.
    bool opened = true;
    onModal([&](QWidget* m) { opened = m != nullptr; });
    QTest::mouseClick(win.Chk_ManBtn, Qt::LeftButton);
    // As no modal loop ran, the waiting timer gets its turn only here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(prompts_.shown.size(), 1);
    // Opens the books again for the rest of the test.
    ctx().record.CloseDate = QDate();

    // The template lookup's edit button: the kind's own templates, one editor per window.
    auto* editBtn = win.VHIDQueryWin->findChild<QPushButton*>("EditBtn");
    ASSERT_NE(editBtn, nullptr);
    QString edited;
    onModal([&](QWidget* m) {
        auto* e = qobject_cast<TINV_MODELForm*>(m);
        ASSERT_NE(e, nullptr);
        edited = e->editor().head.asString("BIL_ID").trimmed();
    });
    editBtn->click();
    EXPECT_EQ(edited, "R1");
    TINV_MODELForm* editor = win.templateEditor();
    ASSERT_NE(editor, nullptr);
    // The second click opens the editor modally again, so something has to close it even though
    // there is nothing to read from it.
    onModal([](QWidget*) {});
    editBtn->click();
    EXPECT_EQ(win.templateEditor(), editor) << "made once per window";

    // The note lookups show each candidate's status name: received ones on a collection slip,
    // received or in collection at the slip's account on a cash-in slip.
    const QString received = LeftBytes(LoadFormResourceStr(ctx(), "QENCC", 13032), 4);
    const QString collected = LeftBytes(LoadFormResourceStr(ctx(), "QENCC", 13033), 4);
    open("R1");
    // N1 is already in collection, so a new collection slip is offered only N2, while the cash-in
    // slip at B1 below is offered both.
    EXPECT_EQ(offeredNotes(), QStringList({"N2/" + received}));
    BatchSlipWindow& cash = open("R2");
    type(cash.Bacc_No_edit, "B1");
    EXPECT_EQ(offeredNotes(), QStringList({"N1/" + collected, "N2/" + received}));
}

// The copy keeps the account, the reference and the lines, but drops whatever belongs to the
// stored slip: its number, date, template, voucher and approval. Saving it must then create a
// second slip and leave the first with its bank document and voucher.
TEST_F(BatchSlipWindowTest, ACopiedSlipIsANewSlipOfItsOwn) {
    note("N1", "100");
    note("N2", "200");
    BatchSlipHead h = head();
    h.vohId = "01";
    h.refNo = "REF-9";
    const QString no = saveSlip("R2", h, {"N1"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    // Kept so that the original's document can be compared after the copy is saved.
    const QString bank = text(Sql("SELECT BB_NO FROM MF_TCHK WHERE PC_NO = ?", {no})).trimmed();
    ASSERT_FALSE(bank.isEmpty());
    BatchSlipWindow& win = open("R2");
    EXPECT_FALSE(win.CopyBtn->isEnabled());
    ASSERT_TRUE(win.showSlip(no));
    ASSERT_FALSE(win.Voh_No_Edit->text().isEmpty());
    QTest::mouseClick(win.CopyBtn, Qt::LeftButton);
    // With no stored number the next save creates a slip instead of editing the original.
    EXPECT_TRUE(win.shownNumber().isEmpty());
    EXPECT_EQ(win.Pc_No_edit->text(), "");
    EXPECT_EQ(win.Pc_DD_Edit->date(), QDate::currentDate());
    EXPECT_EQ(win.Voh_Id_Edit->text(), "");
    EXPECT_TRUE(win.Voh_No_Edit->isHidden());
    EXPECT_EQ(win.Chk_ManBtn->property("picture").toString(), "UNCHECK");
    EXPECT_EQ(win.Chk_ManBtn->text(), LoadFormResourceStr(ctx(), "QENCC41", 10031));
    EXPECT_FALSE(win.Chk_ManBtn->isEnabled());
    EXPECT_FALSE(win.DeleteBtn->isEnabled());
    EXPECT_EQ(win.Bacc_No_edit->text(), "B1");
    EXPECT_EQ(win.Ref_No_Edit->text(), "REF-9");
    ASSERT_EQ(win.lines().size(), 1);
    // Entering the empty template offers the first one.
    win.Voh_Id_Edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(win.Voh_Id_Edit->text(), "01");
    // The copied line's note is cashed already: the copy takes another note.
    typeLine(0, "N2");
    QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
    // The only slip other than the original is the copy.
    const QString copy = text(Sql("SELECT PC_NO FROM MF_TCHK WHERE PC_NO <> ?", {no})).trimmed();
    ASSERT_FALSE(copy.isEmpty()) << messages().toStdString();
    EXPECT_TRUE(copy.startsWith("AD"));
    EXPECT_EQ(status("N1"), "7");
    EXPECT_EQ(status("N2"), "7");
    EXPECT_EQ(text(Sql("SELECT BB_NO FROM MF_TCHK WHERE PC_NO = ?", {no})).trimmed(), bank) << "the original keeps its document";
    EXPECT_EQ(count("MF_BAC"), 2) << "the copy writes a bank document of its own";
    EXPECT_EQ(text(Sql("SELECT REF_NO FROM MF_TCHK WHERE PC_NO = ?", {copy})).trimmed(), "REF-9");
    EXPECT_EQ(text(Sql("SELECT USR FROM MF_TCHK WHERE PC_NO = ?", {copy})).trimmed(), ctx().record.UserName);
    const QString voucher = text(Sql("SELECT VOH_NO FROM MF_TCHK WHERE PC_NO = ?", {copy})).trimmed();
    EXPECT_FALSE(voucher.isEmpty());
    EXPECT_NE(voucher, text(Sql("SELECT VOH_NO FROM MF_TCHK WHERE PC_NO = ?", {no})).trimmed()) << "a voucher of its own";
}

// Checks the defaults and the department option. `keepOptions_` is set before open(), which would
// otherwise switch off the new slip after a save.
TEST_F(BatchSlipWindowTest, TheWindowsOptions) {
    note("N1", "100");
    note("N2", "200");
    company().exec(Sql("UPDATE MF_CHK SET DEP = 'D1' WHERE CHK_NO = 'N1'"));
    keepOptions_ = true;
    BatchSlipWindow& win = open("R2");
    EXPECT_TRUE(win.AddAfterAdd) << "by default a new slip follows a saved one";
    // Notes of one department.
    win.MPropertyWindow1->setBoolOption("Checkdep", true);
    win.MPropertyWindow1->setOption("Dept_NO", "D1");
    win.readOptions();
    // With the department option on, the cash-in slip uses another voucher kind.
    EXPECT_EQ(win.slip.voucherKind(), "R22");
    type(win.Bacc_No_edit, "B1");
    fill_ = [&](BatchSlipSelectForm& d) {
        // Index 1 finds the notes still in hand. Both notes are, but only N1 belongs to D1, so the
        // department option alone keeps N2 out.
        d.Chk_StsCBX->setCurrentIndex(1);
        QTest::mouseClick(d.SaveBtn, Qt::LeftButton);
    };
    QTest::mouseClick(win.FilterBtn, Qt::LeftButton);
    ASSERT_EQ(win.lines().size(), 1);
    EXPECT_EQ(win.lines()[0].chkNo, "N1");
    QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_TCHK"), 1) << messages().toStdString();
    // The window has gone on to an empty slip, so the save is checked in the table instead of by
    // the shown number.
    EXPECT_TRUE(win.shownNumber().isEmpty());
    EXPECT_TRUE(win.lines().isEmpty());
    EXPECT_EQ(status("N1"), "7");
}

// Opens the windows the way the host does, by export name. The library is empty, and resolveExport
// hands out the functions linked into the test in its place.
TEST_F(BatchSlipWindowTest, TheSlipsOpenFromTheirExports) {
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.resolveExport = [](const QString& name) -> void* {
        if (name == "DoQenCC41") return reinterpret_cast<void*>(&DoQenCC41);
        if (name == "DoQenCC42") return reinterpret_cast<void*>(&DoQenCC42);
        if (name == "DoQenCC45") return reinterpret_cast<void*>(&DoQenCC45);
        if (name == "DoQenCC421") return reinterpret_cast<void*>(&DoQenCC421);
        return nullptr;
    };
    // The entry points open their windows through the host's functions, so these are installed
    // before the first call.
    win.installHostFunctions();
    for (const char* e : {"DoQenCC41", "DoQenCC42", "DoQenCC45", "DoQenCC421"}) ASSERT_TRUE(win.callEntryPoint(e)) << e;
    QCoreApplication::processEvents();
    QStringList opened;
    for (QMdiSubWindow* s : win.mdiArea()->subWindowList()) opened << s->widget()->objectName();
    opened.sort();
    // The sort is case-sensitive, which puts the name with the capital CC first.
    EXPECT_EQ(opened, QStringList({"TQenCC41Form", "TQenCc421Form", "TQenCc42Form", "TQenCc45Form"}));
    win.mdiArea()->closeAllSubWindows();
    // Closed windows may only be marked for deletion; this deletes them now, while the host window
    // still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The host interface outlives this test but the host window does not, so it is set back to an
    // empty one.
    host() = HostInterface();
}
