// The note entry windows driven through their widgets (offscreen): a note typed field by field
// and saved, shown as stored in browse state, edited and deleted; both windows opened
// from their exports through the host; the save-and-close message only from this process.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "Calendar.h"
#include "ClassRegistry.h"
#include "DataSetModel.h"
#include "HostInterface.h"
#include "HostWindow.h"
#include "MMemDBGrid.h"
#include "NoteFixture.h"
#include "WindowMessages.h"
#include "notes/ui/QenCA.h"
#include "notes/ui/QenCA1.h"
#include "Edits.h"
#include <QTimer>

// Declared by hand so that the host test can take their addresses; C linkage keeps the plain
// names.
extern "C" int DoQenCA();
extern "C" int DoQenCB();

using namespace qen;
using namespace qen::test;

namespace {

// Holds one window at a time. The payable window is kept through the receivable form's type, so
// the same helpers drive both.
class NoteWindowTest : public NoteTest {
protected:
    void TearDown() override {
        // The window was built on ctx() and *data_, so it goes before the base fixture takes those
        // down.
        window_.reset();
        NoteTest::TearDown();
    }
    TQenCaForm& open(bool payable) {
        // Destroys the old window before the new one is built; the reset below alone would
        // construct the new one while the old still lived.
        window_.reset();
        window_.reset(payable ? new TQenCbForm(ctx(), *data_) : new TQenCaForm(ctx(), *data_));
        window_->show();
        window_->activateWindow();
        // Key presses and focus checks need an active window, so wait for it here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQenCaForm& w() { return *window_; }
    MSQLTable& head() { return w().entry().head(); }
    QLineEdit* edit(const char* name) {
        auto* e = w().findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Selecting all makes the text replace what the field held, and Return finishes the field as a
    // user would, so its checks and lookups run before the next step.
    void type(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // A key pressed in the field that has the focus; a button's key clicks it a moment later.
    void key(int k) {
        w().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w()));
        // Goes to the focused field, or to the window itself when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w(), Qt::Key(k));
        // Keeps the event loop running so that the delayed click is handled before the caller
        // looks at the tables; a plain sleep would not deliver it.
        QTest::qWait(150);
    }
    // Gives the date as the display calendar writes it, so the tests type and compare dates in the
    // form the fields use.
    QString dateText(const QDate& d) { return R_ChinaToTWData(ctx(), d); }
    // The stored note and its history, as one text.
    QString stored(const char* no) {
        // Looks the note up by number alone, whatever its side. NULL and the empty string come out
        // the same in this text.
        QStringList out;
        for (const char* sql : {"SELECT CHK_ID, CHK_NO, AMT, AMTN, CUS_NO, CHK_STS, INT_STS, CHK_MAN, REM, BANK_NO, CAH_DD "
                                "FROM MF_CHK WHERE CHK_NO = ?",
                                "SELECT ITM, CHK_STS, CHK_REM, VOH_ID, VOH_NO, CHK_MAN, BB_NO FROM TF_CHK WHERE CHK_NO = ?"}) {
            QSqlQuery q = Database::exec(company().orv(), Sql(sql, {no}));
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i) out << q.value(i).toString();
        }
        return out.join(u'|');
    }

    std::unique_ptr<TQenCaForm> window_;
};

}  // namespace

TEST_F(NoteWindowTest, ANoteIsTypedSavedShownAsStoredEditedAndDeleted) {
    struct Case {
        bool payable;
        const char* party;
        const char* partyName;
    };
    // Both rounds use number W1 and count whole tables at the end, so the second relies on the
    // first having deleted everything it saved.
    for (const Case& c : {Case{false, "K1", "Cus1"}, Case{true, "S1", "Sup1"}}) {
        SCOPED_TRACE(c.party);
        prompts_.shown.clear();
        open(c.payable);
        ASSERT_EQ(head().state(), DataSetState::Insert);
        type("CHK_NOEdit", "W1");
        type("RCV_DDEdit", dateText(kNoteDate));
        type("END_DDEdit", dateText(QDate(2026, 3, 10)));
        type("CUS_NOEdit", c.party);
        EXPECT_EQ(w().CusName->text(), c.partyName);
        if (c.payable) type("BACC_NOEdit", "B1");
        type("AMTEdit", "123.456");
        EXPECT_EQ(head().asDecimal("AMT"), D("123.46")) << "rounded as typed";
        // No currency was typed, so the local amount equals the rounded one.
        EXPECT_EQ(head().asDecimal("AMTN"), D("123.46"));
        w().Chk_Knd_Edit->setCurrentIndex(2);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand.
        emit w().Chk_Knd_Edit->activated(2);
        DataSetModel& m = *w().Tf_grid->dataModel();
        // Set in the first history row through the grid's model, as a cell edit would be; the save
        // must then fill that row's VOH_NO.
        ASSERT_TRUE(m.setData(m.index(0, m.columnOf("VOH_ID")), "01", Qt::EditRole)) << m.lastError().toStdString();
        QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
        ASSERT_TRUE(prompts_.shown.isEmpty()) << messages().toStdString();
        const char* side = c.payable ? "1" : "0";
        EXPECT_EQ(amount(Sql("SELECT AMT FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = 'W1'", {side})), D("123.46"));
        EXPECT_EQ(text(Sql("SELECT CHK_KND FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = 'W1'", {side})), "2");
        EXPECT_FALSE(text(Sql("SELECT VOH_NO FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = 'W1'", {side})).isEmpty());
        EXPECT_EQ(head().state(), DataSetState::Insert) << "the next note";
        EXPECT_TRUE(w().CusName->text().isEmpty());

        // Shown as stored: the head and history as saved, in browse state, nothing written.
        const QString before = stored("W1");
        WindowRegistry::post(WindowRegistry::add(&w()), WM_OPENWITHPARAM, "W1");
        // The message is posted, not sent, so the note is on show only after the events have run.
        QCoreApplication::processEvents();
        ASSERT_EQ(head().asString("CHK_NO"), "W1");
        EXPECT_EQ(head().state(), DataSetState::Browse);
        EXPECT_EQ(edit("AMTEdit")->text(), "123.46");
        EXPECT_EQ(w().CusName->text(), c.partyName);
        EXPECT_EQ(w().Chk_Knd_Edit->currentIndex(), 2);
        // Both windows use the same text number, but each reads it from its own form's resources.
        EXPECT_EQ(w().Chk_Sts_Edit->text(), LoadFormResourceStr(ctx(), c.payable ? "QENCB" : "QENCA", 13020));
        EXPECT_EQ(w().Tf_grid->dataModel()->rowCount(), 1);
        EXPECT_FALSE(w().SaveBtn->isEnabled());
        EXPECT_EQ(stored("W1"), before);

        type("REMEdit", "second look");
        EXPECT_EQ(head().state(), DataSetState::Edit);
        prompts_.answers = {mrYes};  // the voucher is built again
        QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
        // Rebuilding the voucher may ask one question; a second prompt would mean the save had
        // something else to say.
        ASSERT_LE(prompts_.shown.size(), 1) << messages().toStdString();
        EXPECT_EQ(text(Sql("SELECT REM FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = 'W1'", {side})), "second look");
        // Changing only the remark must not touch the amount, which was rounded when it was typed.
        EXPECT_EQ(amount(Sql("SELECT AMT FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = 'W1'", {side})), D("123.46"));

        // W1 is the only note stored, so going to the first one puts it on show for the delete.
        QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
        ASSERT_EQ(head().asString("CHK_NO"), "W1");
        prompts_.answers = {mrYes};
        QTest::mouseClick(w().DeleteBtn, Qt::LeftButton);
        EXPECT_EQ(count("MF_CHK"), 0) << messages().toStdString();
        EXPECT_EQ(count("TF_CHK"), 0);
        EXPECT_EQ(count("VHED"), 0);
        // Rows may remain in SARP after the delete as long as their note amount is back to zero.
        EXPECT_EQ(count("SARP", Sql("AMTN_CHK <> 0")), 0);
    }
}

// The message that saves the shown note and closes the window counts only from a window of
// this process; anything else is ignored.
TEST_F(NoteWindowTest, SaveAndCloseIsTakenOnlyFromAWindowOfThisProcess) {
    open(false);
    type("CHK_NOEdit", "W2");
    type("CUS_NOEdit", "K1");
    type("AMTEdit", "10");
    const int handle = WindowRegistry::add(&w());
    // Neither sender is the handle of a window registered here: one is 0, the other a number that
    // was not handed out. sendEvent delivers at once, so the checks can follow directly.
    QCoreApplication::sendEvent(&w(), new QenMessageEvent(WM_NOTESAVEANDCLOSE, QString(), 0));
    QCoreApplication::sendEvent(&w(), new QenMessageEvent(WM_NOTESAVEANDCLOSE, QString(), 987654));
    EXPECT_EQ(count("MF_CHK"), 0);
    EXPECT_TRUE(w().isVisible());
    QWidget other;
    // Being registered in this process is enough for a sender; this widget is not even shown. The
    // note typed above is still unsaved, so the sender is what differs from the two ignored
    // messages.
    const int sender = WindowRegistry::add(&other);
    WindowRegistry::send(handle, WM_NOTESAVEANDCLOSE, QString(), sender);
    EXPECT_EQ(count("MF_CHK", Sql("CHK_NO = 'W2'")), 1) << messages().toStdString();
    EXPECT_FALSE(w().isVisible());
}

// Both entry points ask for their data modules and open their windows in the host.
TEST_F(NoteWindowTest, BothWindowsOpenFromTheirExports) {
    // No library is loaded; the resolver below supplies the two entry points in its place.
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.resolveExport = [](const QString& name) -> void* {
        if (name == "DoQenCA") return reinterpret_cast<void*>(&DoQenCA);
        if (name == "DoQenCB") return reinterpret_cast<void*>(&DoQenCB);
        // Any other name resolves to nothing, so the list of entry points must come out as exactly
        // these two.
        return nullptr;
    };
    // Done before the entry points are called, since they open their windows through the host.
    win.installHostFunctions();
    EXPECT_EQ(win.exportedEntryPoints(), (QStringList{"DoQenCA", "DoQenCB"}));
    for (const char* name : {"DoQenCA", "DoQenCB"}) ASSERT_TRUE(win.callEntryPoint(name));
    QCoreApplication::processEvents();
    QStringList opened;
    for (QMdiSubWindow* s : win.mdiArea()->subWindowList()) opened << s->widget()->objectName();
    EXPECT_EQ(opened, (QStringList{"TQenCaForm", "TQenCbForm"}));
    EXPECT_TRUE(prompts_.shown.isEmpty()) << messages().toStdString();
    win.mdiArea()->closeAllSubWindows();
    // Deferred deletes are not carried out by a plain processEvents here, so they are flushed
    // while win still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The host functions are shared beyond this test and would go on referring to win, a local
    // about to be destroyed.
    host() = HostInterface();
}

// A note registered by a receipt gets a new expected cash date through its own dialog, written
// as a date whatever the display calendar; Esc leaves it as it was.
TEST_F(NoteWindowTest, TheExpectedCashDateOfANoteFromABill) {
    // Written by SQL because it must carry an RPC_NO, which marks it as coming from a receipt; the
    // window then locks its customer. Its cash date starts at 13 March 2026.
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, END_DD, CAH_DD, TRS_DD, INT_STS, CHK_STS, CASH_ID, CUS_NO, "
                       "AMT, AMTN, EXC_RTO, RPC_NO, BIL_ID, USR, CHK_MAN) VALUES ('0', 'R1', ?, ?, ?, ?, '0', '0', 'F', 'K1', "
                       "10, 10, 1, 'RT01', 'RT', ?, ?)",
                       {kNoteDate, QDate(2026, 3, 10), QDate(2026, 3, 13), kNoteDate, ctx().record.UserName,
                        ctx().record.UserName}));
    company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD) VALUES ('0', 'R1', 1, '0', ?)", {kNoteDate}));
    open(false);
    WindowRegistry::post(WindowRegistry::add(&w()), WM_OPENWITHPARAM, "R1");
    QCoreApplication::processEvents();
    ASSERT_EQ(head().asString("CHK_NO"), "R1");
    EXPECT_TRUE(w().Cah_DDBtn->isVisible());
    EXPECT_TRUE(edit("CUS_NOEdit")->isReadOnly());
    // F8 must store 31 May; Esc then enters 30 June and must leave 31 May standing. The order
    // matters, as the checks after the loop see only the final date.
    for (const auto& [date, keyName] : {std::pair{QDate(2026, 5, 31), Qt::Key_F8}, {QDate(2026, 6, 30), Qt::Key_Escape}}) {
        // Queued before the click, because the click does not return until the modal dialog
        // closes; the timer fires inside the dialog's own loop. The bindings are copied by name
        // since lambdas could not capture structured bindings before C++20.
        QTimer::singleShot(0, [&, date = date, k = keyName] {
            auto* d = qobject_cast<TQenCA1Form*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->Cah_DD->setText(dateText(date));
            QTest::keyClick(d, k);
        });
        QTest::mouseClick(w().Cah_DDBtn, Qt::LeftButton);
    }
    // Compared as a real date, so a year stored in the display calendar's count would fail here.
    EXPECT_EQ(company().scalar(Sql("SELECT CAH_DD FROM MF_CHK WHERE CHK_NO = 'R1'")).toDateTime().date(), QDate(2026, 5, 31));
    EXPECT_EQ(edit("CAH_DDEdit")->text(), dateText(QDate(2026, 5, 31)));
    // The dialog's change does not put the note into edit state, so nothing is left to save.
    EXPECT_EQ(head().state(), DataSetState::Browse);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << messages().toStdString();
}

// The tool bar's keys: F8 saves the note typed, Esc drops an edit.
TEST_F(NoteWindowTest, TheToolBarKeys) {
    open(false);
    type("CHK_NOEdit", "W3");
    type("CUS_NOEdit", "K1");
    type("AMTEdit", "10");
    key(Qt::Key_F8);
    EXPECT_EQ(count("MF_CHK", Sql("CHK_NO = 'W3'")), 1) << messages().toStdString();
    // The save left the window on a new note, so W4 is typed straight into it.
    type("CHK_NOEdit", "W4");
    prompts_.shown.clear();
    // Answers the question that Esc raises; without a yes the typed note would not be dropped.
    prompts_.answers = {mrYes};
    key(Qt::Key_Escape);
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 10250)}) << "asked before it goes";
    EXPECT_EQ(head().state(), DataSetState::Insert);
    EXPECT_TRUE(head().asString("CHK_NO").isEmpty()) << "a new note again";

    // The amount typed last and saved at once, the focus still in the amount.
    type("CHK_NOEdit", "W5");
    type("CUS_NOEdit", "K1");
    QLineEdit* amt = edit("AMTEdit");
    amt->setFocus();
    amt->selectAll();
    // Unlike type(), no Return follows, so the text is still pending in the field. Finding 58000
    // stored shows that F8 takes it over before saving.
    QTest::keyClicks(amt, "58000");
    prompts_.shown.clear();
    key(Qt::Key_F8);
    EXPECT_EQ(amount(Sql("SELECT AMT FROM MF_CHK WHERE CHK_NO = 'W5'")), D("58000")) << messages().toStdString();
}
