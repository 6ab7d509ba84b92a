// The note status hub driven through its widgets (offscreen): the query and its filters, the
// buttons each status enables, operations typed into their dialogs and saved, the undo, the
// gate, a stored discount viewed, and the hub opened from its export in the host.
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "HostInterface.h"
#include "HostWindow.h"
#include "MIniFile.h"
#include "MMemDBGrid.h"
#include "MPrintWindow.h"
#include "MQueryWindow.h"
#include "NoteHubFixture.h"
#include "common/ui/InvModelForm.h"
#include "notes/ui/QenCC.h"
#include "notes/ui/QenCCOps.h"

// Drives the hub form with real key presses and mouse clicks, then checks the outcome both in its
// widgets and in the database. A test stores its notes through the fixture, calls open(), presses
// F3Btn to run the query and clicks an operation button. Dialogs would block inside that click, so
// open() replaces the form's runModal with a hook that runs the test's fill_ callback from within
// the dialog's own event loop. The click therefore returns after the dialog has closed, and the
// lines below it see the finished operation. A fill_ must be set before the click that opens its
// dialog, and it stays in force until another one is assigned.
extern "C" int DoQenCC();

using namespace qen;
using namespace qen::test;

namespace {
using Op = NoteOperation;

class NoteHubWindowTest : public NoteHubTest {
protected:
    // The ini file is pointed into the temporary directory before anything else, so whatever the
    // hub reads or saves as settings stays inside one test. The earlier file name is kept for
    // TearDown.
    void SetUp() override {
        savedIni_ = IniFile().fileName();
        IniFile().setFileName(iniDir_.filePath("Qen.ini"));
        NoteHubTest::SetUp();
    }
    // The window goes first because it was built on ctx(), which the base fixture takes down. The
    // ini name is put back last, once nothing of the test can write settings any more.
    void TearDown() override {
        window_.reset();
        NoteHubTest::TearDown();
        IniFile().setFileName(savedIni_);
    }
    // Builds a fresh hub on each call. The new form is constructed before the assignment frees the
    // old one, so a test that wants the old hub gone first resets window_ itself.
    TQenCcForm& open() {
        window_ = std::make_unique<TQenCcForm>(ctx());
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // A dialog is driven by `fill` once it shows; it closes on OK or is cancelled.
        window_->runModal = [this](QDialog& d, std::function<int()> run) {
            // Without a callback the dialog simply runs, with nobody to close it.
            if (fill_) {
                auto fill = fill_;
                // The zero timer cannot fire until run() below starts the dialog's event loop, so
                // the callback finds the dialog on screen. The dialog is the timer's context
                // object: if it is destroyed early, the call is dropped instead of reaching a dead
                // reference.
                QTimer::singleShot(0, &d, [&d, fill] {
                    fill(d);
                    // Ends the modal loop when the callback left the dialog open, for instance
                    // after a failed ASSERT returned from it early. Otherwise run() would never
                    // return and the test would hang.
                    if (d.isVisible()) d.reject();
                });
            }
            return run();
        };
        return *window_;
    }
    TQenCcForm& w() { return *window_; }
    template <typename T>
    T* child(QWidget& parent, const char* name) {
        T* c = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Selecting everything first makes the typed text replace the old value. Return then finishes
    // the entry as a user would, so the edit's checks and name lookups run, which setText alone
    // would not trigger.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(w(), name), Qt::LeftButton); }
    // The operation buttons enabled now, by name.
    QStringList enabled() {
        QStringList out;
        for (QPushButton* b : w().opButtons)
            if (b->isEnabled()) out << b->objectName();
        // The undo button is not taken from opButtons but added at the end, so it comes last in
        // the expected lists, which are compared in order.
        if (w().HTBtn->isEnabled()) out << "HTBtn";
        return out;
    }
    // Reads the hub's own row, not the database, so a test can check separately that the window
    // follows what was stored.
    QString shown(const char* field) { return w().hub().rowText(field); }

    std::function<void(QDialog&)> fill_;
    std::unique_ptr<TQenCcForm> window_;
    QTemporaryDir iniDir_;
    QString savedIni_;
};

// The grid shows a note's amount as its total does, in a column wide enough for it.
TEST_F(NoteHubWindowTest, TheGridShowsAmountsInTheirFormat) {
    Typed big;
    big.amount = "58000";
    ASSERT_TRUE(typeNote(big));
    open();
    click("F3Btn");
    ASSERT_EQ(w().ToTal_Rec->text(), "1");
    DataSetModel& m = *w().Mf_Grid->dataModel();
    const int col = m.columnOf("AMT");
    const QString shownAmount = m.data(m.index(0, col), Qt::DisplayRole).toString();
    // With a single note listed, the total equals that note's amount, so the cell and the total
    // must give the same text, 58,000.00.
    EXPECT_EQ(shownAmount, "58,000.00");
    EXPECT_EQ(w().ToTal_AmtN->text(), shownAmount);
    // A long negative amount serves as the yardstick for the width, measured in the grid's own
    // font.
    EXPECT_GT(w().Mf_Grid->columnWidth(col), w().Mf_Grid->fontMetrics().horizontalAdvance("-999,999,999.00"));
}

TEST_F(NoteHubWindowTest, TheQueryListsTheSidesNotesAndEnablesTheirOperations) {
    ASSERT_TRUE(typeNote({}));
    Typed other;
    other.no = "N2";
    other.party = "K2";
    other.amount = "50.5";
    ASSERT_TRUE(typeNote(other));
    Typed p;
    p.side = "1";
    p.no = "P1";
    ASSERT_TRUE(typeNote(p));
    open();
    EXPECT_EQ(enabled(), QStringList());
    EXPECT_TRUE(w().SDBtn->isEnabled());
    click("F3Btn");
    // The two receivable notes count, 100 + 50.5 = 150.50; P1 belongs to the payable side and
    // stays out.
    EXPECT_EQ(w().ToTal_Rec->text(), "2");
    EXPECT_EQ(w().ToTal_AmtN->text(), "150.50");
    // Sorted by the expected cash date: N2's customer names no bank, so it is cashed on its due date.
    EXPECT_EQ(shown("Chk_No"), "N2");
    EXPECT_EQ(shown("Cus_Name"), "Cus2");
    EXPECT_EQ(enabled(), (QStringList{"TSBtn", "DXBtn", "ZFBtn", "ZHFBtn", "TXBtn", "DZBtn", "ZYBTN", "HPBtn"}));
    // The customer filter, typed and checked on leaving.
    type(w().Cus_No_Edit, "K1");
    EXPECT_EQ(w().Cus_Name_Lab->text(), "Cus1");
    click("F3Btn");
    EXPECT_EQ(w().ToTal_Rec->text(), "1");
    EXPECT_EQ(shown("Chk_No"), "N1");
    w().Cus_No_Edit->clear();
    // The payable side: the list stays until the next query.
    w().Chk_ID_Edit->setCurrentIndex(1);
    EXPECT_EQ(w().ToTal_Rec->text(), "1");
    EXPECT_EQ(w().Chk_Sts_Edit->count(), 7);
    click("F3Btn");
    EXPECT_EQ(shown("Chk_No"), "P1");
    EXPECT_EQ(enabled(), (QStringList{"DXBtn", "ZXBtn", "YPBtn"}));
    // A status filter with nothing in it.
    w().Chk_Sts_Edit->setCurrentIndex(2);
    click("F3Btn");
    EXPECT_EQ(w().ToTal_Rec->text(), "0");
    EXPECT_EQ(enabled(), QStringList());
    EXPECT_FALSE(w().XgBtn->isEnabled());
    // A reversed date range is put in order.
    w().Chk_Sts_Edit->setCurrentIndex(0);
    w().F_DD_Edit->setDate(QDate(2026, 3, 31));
    w().E_DD_Edit->setDate(QDate(2026, 3, 1));
    click("F3Btn");
    EXPECT_EQ(w().F_DD_Edit->date(), QDate(2026, 3, 1));
    // P1 was received on March 2 and is due on March 10, so it falls within March 1 to 31 once the
    // ends are swapped.
    EXPECT_EQ(w().ToTal_Rec->text(), "1");
    // The printed list: its headings and its row.
    type(w().Bacc_No_edit, "B1");
    QTemporaryDir dir;
    ASSERT_TRUE(w().MPrintWindow1->renderToPdf(dir.filePath("list.pdf"))) << w().MPrintWindow1->errorText().toStdString();
    const QString page = w().MPrintWindow1->pageText(0);
    for (const QString& line : w().printHeadings()) EXPECT_TRUE(page.contains(line)) << line.toStdString();
    EXPECT_TRUE(page.contains("P1"));
    EXPECT_EQ(w().printHeadings().size(), 3);
    EXPECT_TRUE(w().printHeadings().at(2).startsWith(LoadFormResourceStr(ctx(), "QENCC", 13012) + ": B1"));
}

TEST_F(NoteHubWindowTest, AnOperationTypedIntoItsDialogMovesTheNoteAndTheUndoTakesItBack) {
    ASSERT_TRUE(typeNote({}));
    open();
    click("F3Btn");
    // Taken after the note is stored and before the collection, so the comparison after the undo
    // covers just these two steps.
    const RoundTripSnapshot before = snapshot();
    // The collection asks for its account.
    int tries = 0;
    // The expectations in here count only if the dialog really opens; the check on tries after the
    // click proves that it did, and just once.
    fill_ = [&](QDialog& d) {
        ++tries;
        EXPECT_EQ(d.objectName(), "TQENCc2Form");
        EXPECT_EQ(child<QLineEdit>(d, "Chk_No_Edit")->text(), "N1");
        EXPECT_EQ(child<QLineEdit>(d, "Amtn_Edit")->text(), "100.00");
        EXPECT_EQ(child<QLineEdit>(d, "Voh_ID_Edit")->text(), "01");
        // The template lookup's edit button opens the collection's own templates.
        auto* lookup = d.findChild<MQueryWindow*>("VHID_Win");
        ASSERT_NE(lookup, nullptr);
        QString editedBill;
        QTimer closer;
        closer.setInterval(20);
        // The click on the lookup's edit button does not return while the template form is open,
        // so a timer polls every 20 ms from inside that form's loop. It notes the form's bill
        // kind, then cancels it to let the click return.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* e = qobject_cast<TINV_MODELForm*>(top); e && e->isVisible()) {
                    // Stopped before the form is closed, so no further tick handles the same form
                    // again.
                    closer.stop();
                    editedBill = e->editor().head.asString("BIL_ID").trimmed();
                    e->setModalResult(mrCancel);
                }
        });
        closer.start();
        lookup->findChild<QPushButton*>("EditBtn")->click();
        EXPECT_EQ(editedBill, "R1");
        child<MDateEdit>(d, "Trs_DD_Edit")->setDate(kChangeDate);
        // The account is still empty here: saving must be refused with a message and leave the
        // dialog open for the correction.
        QTest::keyClick(&d, Qt::Key_F8);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(messages().contains(LoadFormResourceStr(ctx(), "QENCC2", 13001))) << messages().toStdString();
        type(child<QLineEdit>(d, "Bacc_No_Edit"), "B1");
        EXPECT_EQ(child<QLineEdit>(d, "Bacc_No_Name")->text(), "");
        QTest::mouseClick(child<QPushButton>(d, "SaveBtn"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    };
    prompts_.shown.clear();
    click("TSBtn");
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(shown("Chk_Sts"), "1");
    EXPECT_EQ(shown("Chk_Sts_Name"), HubStatusName(ctx(), "1"));
    EXPECT_EQ(shown("Bacc_No"), "B1");
    // Status and account joined: "1" for the new status, followed by "B1".
    EXPECT_EQ(text(Sql("SELECT CHK_STS || BACC_NO FROM MF_CHK")), "1B1");
    EXPECT_EQ(enabled(), (QStringList{"DXBtn", "CPBtn", "HTBtn"}));

    // The undo shows what it does and takes the collection back.
    fill_ = [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "TQenCc12Form");
        const QString label = child<QLabel>(d, "MLabel1")->text();
        // The label must name status "0", the one the note returns to.
        EXPECT_TRUE(label.contains(HubStatusName(ctx(), "0"))) << label.toStdString();
        QTest::keyClick(&d, Qt::Key_F8);
    };
    click("HTBtn");
    EXPECT_EQ(shown("Chk_Sts"), "0");
    EXPECT_EQ(shown("Bacc_No"), "");
    // An empty difference means that the undo left the tables in hubTables() as they were before
    // the collection.
    EXPECT_EQ(DiffRoundTripSnapshots(before, snapshot()), "");
    EXPECT_FALSE(w().HTBtn->isEnabled());
}

TEST_F(NoteHubWindowTest, TheCommonDialogsSaveWhatIsTypedIntoThem) {
    ASSERT_TRUE(typeNote({}));
    open();
    click("F3Btn");
    // The endorsement: endorsee and number, with an offsetting payable.
    fill_ = [&](QDialog& d) {
        child<MDateEdit>(d, "Trs_DD_Edit")->setDate(kChangeDate);
        type(child<QLineEdit>(d, "Ct_Sup_Edit"), "S1");
        EXPECT_EQ(child<QLineEdit>(d, "Ct_Sup_Name")->text(), "Sup1");
        type(child<QLineEdit>(d, "Ct_Bil_No_Edit"), "E7");
        type(child<QLineEdit>(d, "Voh_Id_Edit"), "01");
        // Ticking this box is what yields the payable entry of -100 checked below.
        child<QCheckBox>(d, "MCheckBox1")->setChecked(true);
        QTest::keyClick(&d, Qt::Key_F8);
    };
    click("ZHFBtn");
    EXPECT_EQ(shown("Chk_Sts"), "6");
    EXPECT_EQ(text(Sql("SELECT CT_SUP || '/' || CT_BIL_NO FROM MF_CHK")), "S1/E7");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE ARP_ID = '2'")), D("-100"));
    fill_ = [&](QDialog& d) { QTest::keyClick(&d, Qt::Key_F8); };
    click("HTBtn");
    // The undo must remove the offsetting payable too. It also frees the note for the discount
    // that follows.
    EXPECT_EQ(count("MF_ARP"), 0);

    // The discount: amounts that do not add up are refused and the dialog stays open.
    fill_ = [&](QDialog& d) {
        child<MDateEdit>(d, "Trs_DD_Edit")->setDate(kChangeDate);
        type(child<QLineEdit>(d, "Bacc_No_Edit"), "B1");
        type(child<QLineEdit>(d, "Cas_Days_Edit"), "30");
        type(child<QLineEdit>(d, "Amtn_Cas_Edit"), "95");
        // 95 + 4.99 = 99.99 falls short of the note's 100 and is refused; 95 + 5 = 100 is accepted
        // below.
        type(child<QLineEdit>(d, "Amtn_Dif_Cas_Edit"), "4.99");
        // Cleared so that the comparison below sees the refusal alone, without earlier messages.
        prompts_.shown.clear();
        QTest::keyClick(&d, Qt::Key_F8);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(messages(), LoadFormResourceStr(ctx(), "QENCC8", 12001));
        type(child<QLineEdit>(d, "Amtn_Dif_Cas_Edit"), "5");
        QTest::keyClick(&d, Qt::Key_F8);
        EXPECT_FALSE(d.isVisible());
    };
    click("TXBtn");
    EXPECT_EQ(shown("Chk_Sts"), "3");
    EXPECT_EQ(amount(Sql("SELECT AMTN_CAS FROM MF_CHK")), D("95"));
    EXPECT_EQ(count("MF_BAC"), 1);
    // Viewed with Ctrl+B: the stored values, no save.
    fill_ = [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "TQenCc8Form");
        EXPECT_EQ(child<QLineEdit>(d, "Cas_Days_Edit")->text(), "30");
        EXPECT_EQ(child<MCurrencyEdit>(d, "Amtn_Cas_Edit")->value(), D("95"));
        EXPECT_FALSE(child<QPushButton>(d, "SaveBtn")->isEnabled());
        QTest::keyClick(&d, Qt::Key_F8);
    };
    w().Mf_Grid->setFocus();
    QTest::keyClick(w().Mf_Grid, Qt::Key_B, Qt::ControlModifier);
    // One line from entering the note and one from the discount; pressing F8 in the viewed dialog
    // must not add a third.
    EXPECT_EQ(count("TF_CHK"), 2);

    // The bounce of the discounted note, with the salesperson check.
    fill_ = [&](QDialog& d) {
        child<MDateEdit>(d, "Trs_DD_Edit")->setDate(kChangeDate);
        QTest::keyClick(&d, Qt::Key_F8);
    };
    click("TPBtn");
    EXPECT_EQ(shown("Chk_Sts"), "8");
    // The sum is still the 95 paid in by the discount: the bounce adds a second bank slip, but no
    // further "+" amount.
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM TF_BAC WHERE ADD_ID = '+'")), D("95"));
    EXPECT_EQ(count("MF_BAC"), 2);
}

TEST_F(NoteHubWindowTest, AnUnapprovedChangeShutsTheOperationsButNotTheUndo) {
    ASSERT_TRUE(typeNote({}));
    // Collected directly through the hub's operation, without the window, since only the state it
    // leaves behind matters here.
    ASSERT_TRUE(change(Op::Collect));
    company().exec(Sql("UPDATE TF_CHK SET CHK_MAN = NULL WHERE ITM = 2"));
    open();
    click("F3Btn");
    bool opened = false;
    fill_ = [&](QDialog& d) {
        opened = true;
        EXPECT_EQ(d.objectName(), "TQenCc12Form");
        // Cancelled on purpose: it is enough that the undo gets as far as its dialog.
        d.reject();
    };
    prompts_.shown.clear();
    click("DXBtn");
    // The gate must act before any dialog is shown, with its message as the only reaction.
    EXPECT_FALSE(opened);
    EXPECT_EQ(messages(), LoadFormResourceStr(ctx(), "QENCC", 19006));
    click("HTBtn");
    EXPECT_TRUE(opened);
}

TEST_F(NoteHubWindowTest, TheSettingsKeepTheSortAndTheDateKind) {
    ASSERT_TRUE(typeNote({}));
    Typed other;
    other.no = "N0";
    other.due = QDate(2026, 4, 30);
    ASSERT_TRUE(typeNote(other));
    open();
    click("F3Btn");
    // N1 is due on March 10 and N0 on April 30, so the date order puts N1 first, while the order
    // by number would put N0 first. That makes the change of sort visible at the end.
    EXPECT_EQ(shown("Chk_No"), "N1");
    fill_ = [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "TQenCC1Form");
        child<QComboBox>(d, "Index_Box")->setCurrentIndex(4);
        child<QRadioButton>(d, "END_DD_Btn")->setChecked(true);
        child<MDateEdit>(d, "F_DD_Edit")->setDate(QDate(2026, 4, 1));
        QTest::keyClick(&d, Qt::Key_F8);
    };
    click("SDBtn");
    // Read back through a separate MIniFile, so the values are checked in the settings file and
    // not just in the form.
    EXPECT_EQ(MIniFile(IniFile().fileName()).ReadString("QENCC1", "IndexItem"), "4");
    EXPECT_EQ(MIniFile(IniFile().fileName()).ReadString("QENCC1", "Date_Type"), "1");
    EXPECT_EQ(w().End_DD_Lab->text(), LoadFormResourceStr(ctx(), "QENCC", 12012));
    EXPECT_EQ(w().F_DD_Edit->date(), QDate(2026, 4, 1));
    // Due from April on: only N0.
    click("F3Btn");
    EXPECT_EQ(w().ToTal_Rec->text(), "1");
    EXPECT_EQ(shown("Chk_No"), "N0");
    // A new hub starts from what was saved: sorted by number.
    window_.reset();
    open();
    EXPECT_EQ(w().End_DD_Lab->text(), LoadFormResourceStr(ctx(), "QENCC", 12012));
    click("F3Btn");
    // Both notes are back, so the April start date was not carried over to the new hub, unlike the
    // sort and the date kind.
    EXPECT_EQ(w().ToTal_Rec->text(), "2");
    EXPECT_EQ(shown("Chk_No"), "N0");
}

TEST_F(NoteHubWindowTest, TheHubOpensFromItsExport) {
    // No library is loaded: the host gets the entry point from resolveExport below, which returns
    // the function linked into the test and null for other names.
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.resolveExport = [](const QString& name) -> void* {
        return name == "DoQenCC" ? reinterpret_cast<void*>(&DoQenCC) : nullptr;
    };
    // Must come before the entry point is called, because the hub opens its window through the
    // host's functions.
    win.installHostFunctions();
    ASSERT_TRUE(win.callEntryPoint("DoQenCC"));
    QCoreApplication::processEvents();
    QStringList opened;
    for (QMdiSubWindow* s : win.mdiArea()->subWindowList()) opened << s->widget()->objectName();
    EXPECT_EQ(opened, QStringList{"TQenCcForm"});
    win.mdiArea()->closeAllSubWindows();
    // Deferred deletions normally wait for the event loop, which does not run again here. Sending
    // them now destroys the closed windows while win and the company context still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The host interface is shared by the whole process and was filled in for win, which is about
    // to go out of scope; an empty one keeps later tests from calling into it.
    host() = HostInterface();
}

}  // namespace
