// The deposit/withdrawal and transfer windows driven through their widgets (offscreen): a new
// document typed field by field and saved with F8, a stored one shown as stored, edited and
// deleted; the claim pick of the claim-number field; the print and the options; the lookups and
// buttons of the line cells and the currency captions.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTableView>
#include <QTimer>

#include "BankFixture.h"
#include "DataSetModel.h"
#include "HeadPanel.h"
#include "MFindWindow.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "WindowMessages.h"
#include "MPrintWindow.h"
#include "MPropertyWindow.h"
#include "bank/ui/BankWindow.h"
#include "bank/ui/QenDcb1.h"
#include "bank/ui/Qendca1.h"
#include "common/ui/InvBA3Form.h"
#include "common/ui/InvNoForm.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives real widgets, so focus, shortcuts and modal windows matter. Modal windows block the call
// that opens them; the tests therefore set a timer first, and its handler runs inside the window's
// own event loop to fill it in and close it.
class BankWindowTest : public BankTest {
protected:
    // The window works on data_, so it must be gone before the base fixture releases it.
    void TearDown() override {
        window_.reset();
        BankTest::TearDown();
    }
    // The old window is destroyed first; otherwise the new one would be built while the old one
    // still used the shared data object.
    TQenBankForm& open(bool transfer = false) {
        window_.reset();
        window_.reset(transfer ? static_cast<TQenBankForm*>(new TQenDcbForm(ctx(), *data_))
                               : static_cast<TQenBankForm*>(new TQenDcaForm(ctx(), *data_)));
        window_->show();
        window_->activateWindow();
        // EXPECT is used because ASSERT can't stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQenBankForm& w() { return *window_; }
    BankDocument& doc() { return w().document(); }
    DataSetModel& model() { return *w().BodyGrid->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(field)); }
    QLineEdit* edit(const char* name) {
        auto* e = w().findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Selecting everything makes the typed text replace the old value. Return leaves the field,
    // and only then does the document take the value and look up what belongs to it.
    void type(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // A key pressed in a head field (the grid's cell editors keep F8 from the tool bar here).
    void key(int k) {
        // Focus goes to the remark field when it is in the grid, outside this window or nowhere; a
        // head field that already has it keeps it.
        QWidget* f = QApplication::focusWidget();
        if (!f || f == w().BodyGrid || w().BodyGrid->isAncestorOf(f) || !w().isAncestorOf(f)) edit("REMEdit")->setFocus();
        w().activateWindow();
        QTest::qWaitForWindowActive(&w());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w(), Qt::Key(k));
        QTest::qWait(400);  // a button's shortcut clicks it a moment later
    }
    // A new line typed into the grid: Insert, then each cell typed and left.
    void typeLine(std::vector<std::pair<const char*, QString>> cells) {
        MMemDBGrid* g = w().BodyGrid;
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        // Insert puts the new line at the end, so its row is the last one.
        const int row = doc().lines().recordCount() - 1;
        for (const auto& [field, value] : cells) {
            g->setCurrentIndex(cell(row, field));
            // The direction cell is set by the plus or minus key itself; the other cells take
            // their value through the model, as a cell editor would hand it over.
            if (QString(field) == "ADD_ID") QTest::keyClick(g, value == "+" ? Qt::Key_Plus : Qt::Key_Minus);
            else model().setData(cell(row, field), value, Qt::EditRole);
        }
        // Moving to ITM leaves the last cell typed, so its handling runs too before the totals are
        // read.
        g->setCurrentIndex(cell(row, "ITM"));
        QCoreApplication::processEvents();
    }
    // Documents typed in these tests keep the date a new document gets, so the expected month is
    // today's, written without a leading zero as totals() writes it.
    static QString thisMonth() {
        const QDate d = QDate::currentDate();
        return QString("%1-%2").arg(d.year()).arg(d.month());
    }
    QString label(const char* name) { return w().findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QString header(const char* field) {
        return model().headerData(model().columnOf(field), Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QString shown(int row, const char* field) { return model().data(cell(row, field), Qt::DisplayRole).toString(); }
    // Item 0 reads the head, any other the line with that ITM. The field name is put into the
    // statement because a name can't be bound as a parameter.
    QString stored(const char* field, const QString& bb, int itm = 0) {
        return itm ? text(Sql(QString("SELECT %1 FROM TF_BAC WHERE BB_NO = ? AND ITM = ?").arg(field), {bb, itm}))
                   : text(Sql(QString("SELECT %1 FROM MF_BAC WHERE BB_NO = ?").arg(field), {bb}));
    }
    // Presses the button of a line cell with the mouse (the cell is made current first).
    void clickCellButton(int row, const char* field) {
        // The button's rectangle is asked for only after the cell has become current.
        w().BodyGrid->setCurrentIndex(cell(row, field));
        QTest::mouseClick(w().BodyGrid->viewport(), Qt::LeftButton, {}, w().cellButtonRect(cell(row, field)).center());
    }
    // Chooses a row of the lookup window that opens next: the one found for `filter`; the
    // results the lookup offered without a filter are kept.
    void chooseInLookup(const QString& filter, QStringList* offered = nullptr) {
        // Call this before the action that opens the lookup, which blocks until a row is chosen.
        // The filter is copied into the handler, while the list behind `offered` must live until
        // the handler has run.
        QTimer::singleShot(0, [filter, offered] {
            for (QWidget* m : QApplication::topLevelWidgets())
                if (auto* q = qobject_cast<MQueryWindow*>(m); q && q->isVisible()) {
                    if (offered) {
                        // An empty search lists everything the lookup allows; the real filter
                        // follows, because the choice is made from the rows shown last.
                        q->search({});
                        DataSet& r = q->rows();
                        for (int i = 0; i < r.recordCount(); ++i)
                            *offered << r.rowValue(i, r.fieldIndex(q->resultField())).toString().trimmed();
                    }
                    q->search(filter);
                    auto* view = q->findChild<QTableView*>();
                    const QModelIndex first = view->model()->index(0, 0);
                    view->setCurrentIndex(first);
                    emit view->doubleClicked(first);
                }
        });
    }
    // An empty text means that the tool isn't installed; callers then leave out this check and
    // rely on the text of the print window.
    static QString pdfText(const QString& path) {
        const QString tool = QStandardPaths::findExecutable("pdftotext");
        if (tool.isEmpty()) return {};
        QProcess p;
        p.start(tool, {"-enc", "UTF-8", path, "-"});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // A deposit of 500 on C1 typed and saved with F8; its number.
    QString savedDeposit() {
        open();
        type("BACC_NOEdit", "C1");
        typeLine({{"ADD_ID", "+"}, {"ACC_NO", "6601"}, {"AMTN", "500"}});
        // Read before F8, because after the save the window moves on to a new document with
        // another number.
        const QString bb = no(doc());
        key(Qt::Key_F8);
        EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
        return bb;
    }
    // The window opened again and moved to the last document, `bb`: shown read-only, printable.
    void opensReadOnly(const QString& bb) {
        // A fresh window is needed: whether a document may be changed is decided when it is
        // loaded, and the callers change the conditions after saving it.
        open();
        QTest::mouseClick(w().LastBtn, Qt::LeftButton);
        ASSERT_EQ(no(doc()), bb);
        EXPECT_TRUE(doc().readOnly());
        EXPECT_TRUE(edit("REMEdit")->isReadOnly());
        EXPECT_FALSE(w().DeleteBtn->isEnabled());
        EXPECT_FALSE(w().hasCellButton(0, "ACC_NO")) << "no lookup on a locked line";
        EXPECT_TRUE(w().PrintBtn->isEnabled()) << "it still prints";
    }

    std::unique_ptr<TQenBankForm> window_;
};

}  // namespace

// Follows one document through its whole life and checks the widgets and the tables after each
// step. The widgets show in and out apart (500 and 200), while the head stores the net amount of
// 300.
TEST_F(BankWindowTest, ADepositIsTypedSavedShownAsStoredEditedAndDeleted) {
    open();
    ASSERT_EQ(doc().head().state(), DataSetState::Insert);
    type("BACC_NOEdit", "C1");
    // The name appears because leaving the account field looked up its ledger account, 1001.
    EXPECT_EQ(edit("ACC_NAME")->text(), "Cash");
    typeLine({{"ADD_ID", "+"}, {"ACC_NO", "6601"}, {"AMTN", "500"}});
    typeLine({{"ADD_ID", "-"}, {"ACC_NO", "6601"}, {"AMTN", "200"}});
    EXPECT_EQ(label("Total_Inc_lab"), "500.00");
    EXPECT_EQ(label("Total_Dec_lab"), "200.00");
    // The cell shows a text from the form's resources, not the stored '+'.
    EXPECT_EQ(model().data(cell(0, "ADD_ID"), Qt::DisplayRole).toString(), LoadFormResourceStr(ctx(), "QENDCA", 10020));
    // Kept now, since the window shows the next document once the save is done.
    const QString bb = doc().head().asString("BB_NO").trimmed();
    key(Qt::Key_F8);
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = ?", {bb})), D("300"));
    EXPECT_EQ(totals("C1"), QStringList{"D1 " + thisMonth() + " F 300"});
    EXPECT_EQ(doc().head().state(), DataSetState::Insert) << "the next document";
    EXPECT_TRUE(doc().lines().isEmpty());

    // Handed over as the host hands a number to the window it opens: shown as stored.
    company().exec(Sql("UPDATE ACCN SET NAME = 'Petty cash' WHERE ACC_NO = '1001'"));
    // The number is posted as a message, so nothing happens until the events are processed.
    WindowRegistry::post(WindowRegistry::add(&w()), WM_OPENWITHPARAM, bb);
    QCoreApplication::processEvents();
    ASSERT_EQ(doc().head().asString("BB_NO").trimmed(), bb);
    // The account was renamed in between; a name that differs from the one at saving must not turn
    // showing the document into an edit.
    EXPECT_EQ(doc().head().state(), DataSetState::Browse);
    EXPECT_EQ(doc().lines().recordCount(), 2);
    EXPECT_EQ(label("Total_Inc_lab"), "500.00");
    EXPECT_FALSE(w().SaveBtn->isEnabled());
    EXPECT_EQ(w().ToTal_KY_Amt_Lab->text(), "300.00") << "the account's balance";

    type("REMEdit", "second look");
    EXPECT_EQ(doc().head().state(), DataSetState::Edit);
    prompts_.answers = {mrYes};  // the voucher is made again
    key(Qt::Key_F8);
    // The question about the voucher is expected and taken out of the list, so that any other
    // prompt still fails the test.
    prompts_.shown.removeAll(LoadFormResourceStr(ctx(), "COMMON", 19004));
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT REM FROM MF_BAC WHERE BB_NO = ?", {bb})), "second look");
    // The second save takes back the first posting before it posts again; it must not leave a
    // second row.
    EXPECT_EQ(totals("C1").size(), 1);

    // After the save a new document is shown again, so the stored one has to be fetched before it
    // can be deleted.
    QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
    ASSERT_EQ(doc().head().asString("BB_NO").trimmed(), bb);
    prompts_.answers = {mrYes};
    QTest::mouseClick(w().DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_BAC"), 0);
    EXPECT_EQ(count("TF_BAC"), 0);
    // Deleting takes the posting back as well, leaving no total other than zero.
    EXPECT_TRUE(totals("C1").isEmpty());
}

// Goes from the rule for the currency amount to the difference, a refused line, the postings and
// the find window.
TEST_F(BankWindowTest, ATransferIsTypedAndShowsItsDifference) {
    open(true);
    // The amount in the account's currency is typed only for a paying account with one.
    type("BACC_NOEdit", "B3");
    EXPECT_TRUE(w().Head->editOf("AMT")->isEnabled());
    // Changing from the dollar account to a local one locks the field and leaves no foreign amount
    // on the head.
    type("BACC_NOEdit", "B1");
    EXPECT_FALSE(w().Head->editOf("AMT")->isEnabled());
    EXPECT_TRUE(doc().head().asDecimal("AMT").isZero());
    type("AMTN", "1000");
    typeLine({{"BACC_NO", "C1"}, {"AMTN", "990"}});
    EXPECT_EQ(label("Total_Dec_lab"), "990.00");
    // 1000 out less 990 in leaves 10.
    EXPECT_EQ(label("Dec_Amtn_Lab"), "10.00");
    // The paying account on a line is refused and the cell goes back.
    typeLine({{"BACC_NO", "B1"}});
    // The tag tells which rule refused the account, so another refusal would not pass for this
    // one.
    EXPECT_EQ(doc().lastTag(), 18006);
    EXPECT_TRUE(doc().lines().asString("BACC_NO").isEmpty());
    key(Qt::Key_F8);
    ASSERT_EQ(count("MF_BAC"), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("TF_BAC"), 1) << "the empty line went";
    // Each account is posted in its own department, B1 with the full amount out and C1 with what
    // came in; the difference of 10 appears in neither.
    EXPECT_EQ(totals("B1"), QStringList{"D2 " + thisMonth() + " F -1000"});
    EXPECT_EQ(totals("C1"), QStringList{"D1 " + thisMonth() + " F 990"});

    // The find window lists the transfers by the date they went out.
    QStringList headings;
    // Set before the click, which doesn't return while the find window is open. The handler
    // collects the column headings and closes the window.
    QTimer::singleShot(0, [&] {
        for (QWidget* m : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<MFindWindow*>(m); f && f->isVisible()) {
                QAbstractItemModel* list = f->findChild<QTableView*>()->model();
                for (int c = 0; list && c < list->columnCount(); ++c)
                    headings << list->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                f->reject();
            }
    });
    QTest::mouseClick(w().FindBtn, Qt::LeftButton);
    EXPECT_TRUE(headings.contains(LoadFormResourceStr(ctx(), "QENDCB", 11021))) << headings.join(' ').toStdString();
}

// The first line was claimed at 200 and approved at 180, so the test shows that the approved
// amount is the one taken over and paid.
TEST_F(BankWindowTest, AClaimIsPickedIntoTheDocument) {
    addClaim("BX1", {{"200", "180"}, {"50", "50"}});
    open();
    type("BACC_NOEdit", "C1");
    // The lookup chooses the claim; the tick list unticks the second line and confirms.
    QTimer::singleShot(0, [] {
        for (QWidget* m : QApplication::topLevelWidgets())
            if (auto* q = qobject_cast<MQueryWindow*>(m); q && q->isVisible()) {
                auto* view = q->findChild<QTableView*>();
                const QModelIndex first = view->model()->index(0, 0);
                view->setCurrentIndex(first);
                emit view->doubleClicked(first);
            }
        // The tick list opens only after the lookup has closed, so a second, later timer is needed
        // to reach it.
        QTimer::singleShot(50, [] {
            for (QWidget* m : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TQendca1Form*>(m); d && d->isVisible()) {
                    // Row 1 is the second claim line; the double click takes its tick away, and F8
                    // confirms the rest.
                    emit d->Grid->doubleClicked(d->Grid->model()->index(1, 1));
                    QTest::keyClick(d, Qt::Key_F8);
                }
        });
    });
    w().pickClaims();
    ASSERT_EQ(doc().lines().recordCount(), 1);
    EXPECT_EQ(edit("BX_NOEdit")->text(), "BX1");
    EXPECT_EQ(label("Total_Dec_lab"), "180.00");
    key(Qt::Key_F8);
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(paid("BX1", 1), D("180"));
    EXPECT_EQ(paid("BX1", 2), D("0"));
    // The second line is still unpaid, so the claim stays open.
    EXPECT_EQ(closed("BX1"), "F");
}

// Both windows go through the same steps: save, show again, print, mark as printed, save again.
TEST_F(BankWindowTest, BothDocumentsPrintTheirLayoutAndAreMarkedPrinted) {
    for (const bool transfer : {false, true}) {
        SCOPED_TRACE(transfer ? "transfer" : "deposit");
        // The second save at the end of the first pass may have left its question in the list.
        prompts_.shown.clear();
        open(transfer);
        EXPECT_FALSE(w().PrintBtn->isEnabled()) << "a new document";
        type("BACC_NOEdit", "B1");
        type("PAY_MANEdit", "SM1");
        if (transfer) {
            type("AMTN", "1000");
            type("ACC_NO_EXCHANGEEdit", "6603");
            typeLine({{"BACC_NO", "C1"}, {"RCV_MAN", "E1"}, {"REM", "to the till"}, {"AMTN", "990"}});
        } else {
            typeLine({{"ADD_ID", "+"}, {"ACC_NO", "6601"}, {"RCV_MAN", "E1"}, {"REM", "fees back"}, {"AMTN", "500"}});
        }
        const QString bb = no(doc());
        key(Qt::Key_F8);
        ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
        // The save moved on to a new document, which can't be printed; the stored one is fetched
        // again.
        QTest::mouseClick(w().LastBtn, Qt::LeftButton);
        ASSERT_EQ(no(doc()), bb);
        EXPECT_TRUE(w().PrintBtn->isEnabled());
        EXPECT_EQ(stored("PRT_SW", bb), "N");

        // Fills the print window from the document shown, so it has to run after the move to the
        // stored one.
        w().fillPrint();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("bank.pdf");
        ASSERT_TRUE(w().MPrintWindow1->renderToPdf(pdf)) << w().MPrintWindow1->errorText().toStdString();
        // The page is checked twice: here as the print window lays it out and, where the tool is
        // installed, as text read back from the PDF.
        const QString page = w().MPrintWindow1->pageText(0);
        const QString amount = transfer ? "990.00" : "500.00";
        for (const QString& part : {bb, QString("Seller"), QString("Clerk"), amount, QString(transfer ? "to the till" : "fees back")})
            EXPECT_TRUE(page.contains(part)) << part.toStdString() << "\n" << page.toStdString();
        // The 10.00 is in no line; it is 1000 out less 990 in.
        if (transfer) EXPECT_TRUE(page.contains("10.00")) << "the difference\n" << page.toStdString();
        const QString read = pdfText(pdf);
        if (!read.isEmpty()) EXPECT_TRUE(read.contains(bb) && read.contains("Clerk") && read.contains(amount)) << read.toStdString();

        // Once the pages went to the printer the document is marked printed and shown so.
        w().MPrintWindow1->afterPrint(*w().MPrintWindow1);
        // The mark is compared in the table and in the document, and the document must stay in
        // Browse: marking it is not an edit the user would have to save.
        EXPECT_EQ(stored("PRT_SW", bb), "Y");
        EXPECT_EQ(doc().head().asString("PRT_SW").trimmed(), "Y");
        EXPECT_EQ(doc().head().state(), DataSetState::Browse);
        // Saved again it is not printed.
        type("REMEdit", "again");
        // Answers the question that saving a stored document brings up.
        prompts_.answers = {mrYes};
        key(Qt::Key_F8);
        EXPECT_EQ(stored("PRT_SW", bb), "N");
    }
}

// Covers both options: staying on the saved document, and previewing it after the save.
TEST_F(BankWindowTest, TheOptionsKeepTheSavedDocumentShownAndPrintIt) {
    open();
    EXPECT_TRUE(w().AddAfterAdd);
    EXPECT_FALSE(w().PrintAfterAdd);
    w().MPropertyWindow1->setBoolOption("AddAfterAdd", false);
    // Setting an option only changes the property window; this call hands the change to the form,
    // as confirming the options would.
    w().MPropertyWindow1->onSetProperty();
    type("BACC_NOEdit", "C1");
    typeLine({{"ADD_ID", "+"}, {"ACC_NO", "6601"}, {"AMTN", "500"}});
    const QString first = no(doc());
    key(Qt::Key_F8);
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(no(doc()), first) << "the saved document stays";
    EXPECT_EQ(doc().head().state(), DataSetState::Browse);
    // The user has no approval flow in this fixture, so the save approves the document itself and
    // the button carries the check mark.
    EXPECT_TRUE(w().Chk_ManBtn->text().endsWith(QString::fromUtf8("✓"))) << "approved at once";
    EXPECT_EQ(doc().lines().recordCount(), 1);

    // The options are the user's: a window opened later has them.
    open();
    // Read from a newly built window, which shows that the option was stored and not just held by
    // the old one.
    EXPECT_FALSE(w().AddAfterAdd);
    w().MPropertyWindow1->setBoolOption("PrintAfterAdd", true);
    w().MPropertyWindow1->onSetProperty();
    ASSERT_TRUE(w().PrintAfterAdd);
    type("BACC_NOEdit", "C1");
    typeLine({{"ADD_ID", "-"}, {"ACC_NO", "6601"}, {"AMTN", "80"}});
    const QString second = no(doc());
    int previews = 0;
    QTimer poll;
    // The preview opens at some point during the save, so a repeating timer watches for it. Each
    // preview is counted and closed at once; a closed one is no longer visible and isn't counted
    // twice.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* m : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(m); d && d->isVisible()) {
                ++previews;
                d->reject();
            }
    });
    poll.start(50);
    key(Qt::Key_F8);
    poll.stop();
    EXPECT_EQ(previews, 1) << "the saved document is previewed";
    EXPECT_EQ(stored("PRT_SW", second), "N") << "the preview was closed without printing";
    // With AddAfterAdd still off from before, the window stays on the document it saved.
    EXPECT_EQ(no(doc()), second);
}

// Checks the head first, then the line cells, with lookups opened by key and by mouse; what was
// chosen is read back from the tables at the end.
TEST_F(BankWindowTest, LineCellsOfferTheirLookupsAndShowNames) {
    open();
    // An account chosen in its lookup moves the focus on.
    edit("BACC_NOEdit")->setFocus();
    // Set before F9, because the lookup blocks the key press that opens it.
    chooseInLookup("B3");
    QTest::keyClick(edit("BACC_NOEdit"), Qt::Key_F9);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc().head().asString("BACC_NO").trimmed(), "B3");
    EXPECT_FALSE(edit("BACC_NOEdit")->hasFocus());
    EXPECT_EQ(label("CurName"), "Dollar");
    EXPECT_EQ(header("AMT"), "Dollar") << "the document's currency titles the foreign amount";
    type("BACC_NOEdit", "C1");
    // C1 has no currency, so the column goes back to its general heading.
    EXPECT_EQ(header("AMT"), LoadFormResourceStr(ctx(), "QENDCA", 13001));
    type("PAY_MANEdit", "SM1");
    // The head's codes with their names: the account without a number shows its name.
    EXPECT_EQ(edit("BACC_NO_SHOW")->text(), "Cash");
    EXPECT_EQ(edit("PAY_MAN_SHOW")->text(), "Seller");
    // Nobody typed a department: it came with the account, as C1 belongs to D1.
    EXPECT_EQ(edit("DEP_SHOW")->text(), "Sales");
    EXPECT_TRUE(edit("DEP_SHOW")->isReadOnly());
    typeLine({{"ADD_ID", "-"}, {"AMTN", "50"}});
    MMemDBGrid* g = w().BodyGrid;
    g->setFocus();
    g->setCurrentIndex(cell(0, "ACC_NO"));
    EXPECT_TRUE(w().hasCellButton(0, "ACC_NO"));
    EXPECT_FALSE(w().hasCellButton(0, "AMTN"));
    QStringList offered;
    // Also collects what the unfiltered lookup lists. Account 66 is stored with CLS '1' and the
    // others with '0', so it must be missing.
    chooseInLookup("6602", &offered);
    QTest::keyClick(g, Qt::Key_F9);
    EXPECT_EQ(doc().lines().asString("ACC_NO").trimmed(), "6602");
    EXPECT_TRUE(offered.contains("6601")) << offered.join(' ').toStdString();
    EXPECT_FALSE(offered.contains("66")) << "only detail accounts";
    EXPECT_EQ(shown(0, "ACC_NO"), "Travel");
    EXPECT_EQ(model().data(cell(0, "ACC_NO"), Qt::EditRole).toString(), "6602") << "the code while edited";
    // The line has a department of its own: 0000 is named Company, while the head is in D1.
    EXPECT_EQ(shown(0, "DEP"), "Company");

    // The cell's button with the mouse.
    chooseInLookup("E1");
    clickCellButton(0, "RCV_MAN");
    EXPECT_EQ(doc().lines().asString("RCV_MAN").trimmed(), "E1");
    EXPECT_EQ(shown(0, "RCV_MAN"), "Clerk");
    const QString bb = no(doc());
    // Saves with the button here, so the focus may stay in the grid, where F8 would not reach the
    // tool bar.
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(stored("ACC_NO", bb, 1), "6602");
    EXPECT_EQ(stored("RCV_MAN", bb, 1), "E1");
}

// The dollar line of 100 at rate 7 makes 700, which with the 300 on C1 uses up the 1000 going out.
// The adjustments below then upset that balance by cents.
TEST_F(BankWindowTest, ATransferLineInAnotherCurrencyIsCaptionedAndAdjustedFromItsButton) {
    // Done before the window opens, so that B3 has an account number to show in place of its code.
    company().exec(Sql("UPDATE BACC SET ID_CODE = '123-456' WHERE BACC_NO = 'B3'"));
    open(true);
    // The heading of the local currency comes from the company's settings and falls back to the
    // form's resources when none is set.
    const QString local =
        ctx().record.LocalCurName.isEmpty() ? LoadFormResourceStr(ctx(), "QENDCB", 10023) : ctx().record.LocalCurName;
    EXPECT_EQ(w().MLabel16->text(), local);
    EXPECT_EQ(header("AMTN"), local);
    type("BACC_NOEdit", "B1");
    type("AMTN", "1000");
    typeLine({{"BACC_NO", "C1"}, {"AMTN", "300"}});
    typeLine({{"BACC_NO", "B3"}, {"AMT", "100"}});
    MMemDBGrid* g = w().BodyGrid;
    ASSERT_EQ(doc().lines().recordCount(), 2);
    // The heading follows the current line, so each currency is tested by moving to a line that
    // has it.
    g->setCurrentIndex(cell(1, "AMT"));
    EXPECT_EQ(header("AMT"), "Dollar") << "the line's currency";
    EXPECT_EQ(shown(1, "BACC_NO"), "123-456") << "the account number";
    EXPECT_EQ(model().data(cell(1, "BACC_NO"), Qt::ToolTipRole).toString(), "B3") << "the account code";
    EXPECT_GT(g->columnWidth(cell(1, "BACC_NO").column()), g->fontMetrics().horizontalAdvance("820-05-018654-0"))
        << "an account number of fifteen characters shows whole";
    g->setCurrentIndex(cell(0, "AMT"));
    EXPECT_EQ(header("AMT"), LoadFormResourceStr(ctx(), "QENDCB", 13001));
    EXPECT_FALSE(w().hasCellButton(0, "AMT")) << "a line in the head's currency";
    EXPECT_TRUE(w().hasCellButton(1, "AMT"));

    // The adjustment typed and confirmed with F8, changed, then left with Esc.
    const auto adjust = [&](const QString& typed, int key) {
        // Returns what the dialog showed when it opened. If it didn't open, the list stays empty
        // and the comparison fails. The handler may refer to the list because the click below
        // returns only after the dialog has closed.
        QStringList seen;
        QTimer::singleShot(0, [&, typed, key] {
            TQenDcb1Form* d = w().adjustDialog();
            if (!d || !d->isVisible()) return;
            seen << d->AccountText->text() << d->CurrencyText->text() << d->AdjustEdit->text();
            d->AdjustEdit->setText(typed);
            QTest::keyClick(d, Qt::Key(key));
            // A dialog that the key didn't close would block the test, so it is dismissed here.
            if (d->isVisible()) d->reject();
        });
        clickCellButton(1, "AMT");
        return seen;
    };
    EXPECT_EQ(adjust("0.03", Qt::Key_F8), (QStringList{"123-456", "Dollar", "0.0000"}));
    // 100 plus 0.03 is 100.03, and the local amount follows at rate 7: 700.21.
    EXPECT_EQ(doc().lines().asDecimal("AMT"), D("100.03"));
    EXPECT_EQ(doc().lines().asDecimal("AMTN"), D("700.21"));
    // The dialog opens with the adjustment in force, and the new one replaces it: 100.03 becomes
    // 100.01, not 100.04.
    EXPECT_EQ(adjust("0.01", Qt::Key_F8).value(2), "0.0300");
    EXPECT_EQ(doc().lines().asDecimal("AMT"), D("100.01"));
    // After Esc the typed 5 is dropped and the amount stays.
    EXPECT_EQ(adjust("5", Qt::Key_Escape).value(2), "0.0100");
    EXPECT_EQ(doc().lines().asDecimal("AMT"), D("100.01"));
    // 300 plus 100.01 times 7 is 1000.07, so 0.07 more comes in than the 1000 that goes out.
    EXPECT_EQ(label("Total_Dec_lab"), "1,000.07");
    EXPECT_EQ(label("Dec_Amtn_Lab"), "-0.07");

    // A double click on the amount edits it and opens no dialog.
    emit g->doubleClicked(cell(1, "AMT"));
    EXPECT_TRUE(!w().adjustDialog() || !w().adjustDialog()->isVisible());

    const QString bb = no(doc());
    prompts_.answers = {mrNo};  // more came in than went out: saved all the same
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    // The adjustment is stored by itself, while AMT already contains it; adding the two would
    // count the cent twice.
    EXPECT_EQ(amount(Sql("SELECT AMT_TF FROM TF_BAC WHERE BB_NO = ? AND ITM = 2", {bb})), D("0.01"));
    EXPECT_EQ(amount(Sql("SELECT AMT FROM TF_BAC WHERE BB_NO = ? AND ITM = 2", {bb})), D("100.01"));
}

// Opens the invoice form twice from the same cell: first left without entering anything, then
// filled in and confirmed.
TEST_F(BankWindowTest, TheInvoiceCellOfATransferLineOpensItsInvoice) {
    open(true);
    type("BACC_NOEdit", "B1");
    type("AMTN", "500");
    typeLine({{"BACC_NO", "C1"}, {"AMTN", "500"}});
    MMemDBGrid* g = w().BodyGrid;
    g->setFocus();
    g->setCurrentIndex(cell(0, "INV_NO"));
    ASSERT_TRUE(w().hasCellButton(0, "INV_NO"));
    bool opened = false;
    // Starts at -1, so that a 0 afterwards can only have come from the form.
    int side = -1;
    QTimer::singleShot(0, [&] {
        TINV_NoForm* f = TINV_NoForm::findFor(&w());
        if (!f) return;
        opened = f->isVisible();
        side = f->editor().record().SalesSide;
        // Closes the form, which lets the F9 key press below return.
        f->exitClick();
    });
    QTest::keyClick(g, Qt::Key_F9);
    EXPECT_TRUE(opened);
    EXPECT_EQ(side, 0) << "a line leaving the account";
    EXPECT_TRUE(doc().lines().asString("INV_NO").trimmed().isEmpty()) << "left without an invoice";

    // An invoice typed and confirmed: the line takes its number, the save stores both.
    QString refused;
    QTimer::singleShot(0, [&] {
        TINV_NoForm* f = TINV_NoForm::findFor(&w());
        if (!f || !f->isVisible()) return;
        // Return after each text leaves the field, as a user would, so the form takes the value
        // before F8.
        const auto typeIn = [](QLineEdit* e, const QString& t) {
            e->setFocus();
            e->clear();
            QTest::keyClicks(e, t);
            QTest::keyClick(e, Qt::Key_Return);
        };
        typeIn(f->MDBEdit1, "AB12345678");
        typeIn(f->MDBEdit2, "202603");
        QTest::keyClick(f, Qt::Key_F8);
        // A form that refused the invoice is still open. Its prompts are kept for the failure
        // message, and it is closed so that the test can go on.
        if (f->isVisible()) {
            refused = prompts_.shown.join(" / ");
            f->exitClick();
        }
    });
    QTest::keyClick(g, Qt::Key_F9);
    EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
    EXPECT_EQ(doc().lines().asString("INV_NO").trimmed(), "AB12345678");
    const QString bb = no(doc());
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    EXPECT_EQ(stored("INV_NO", bb, 1), "AB12345678") << prompts_.shown.join(" / ").toStdString();
    // Confirming only puts the number on the line; after the save exactly one invoice record must
    // exist as well.
    EXPECT_EQ(count("INV_NO", Sql("INV_NO = 'AB12345678'")), 1);
}

// Two claims with three lines together are taken over in one go, then looked up again from the
// claim field.
TEST_F(BankWindowTest, SeveralClaimsArePickedAtOnceAndOpenedFromTheField) {
    addClaim("BX1", {{"200", "200"}, {"100", "100"}});
    addClaim("BX2", {{"50", "50"}});
    open();
    type("BACC_NOEdit", "C1");  // a head with a department takes several claims
    bool several = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* m : QApplication::topLevelWidgets())
            if (auto* q = qobject_cast<MQueryWindow*>(m); q && q->isVisible()) {
                several = q->multiSelect;
                auto* view = q->findChild<QTableView*>();
                // All rows are selected before the double click, which confirms the whole
                // selection and not just the row it hits.
                view->selectAll();
                emit view->doubleClicked(view->model()->index(1, 0));
            }
        // Nothing is unticked this time; the tick list is only confirmed once it has opened after
        // the lookup.
        QTimer::singleShot(50, [] {
            for (QWidget* m : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TQendca1Form*>(m); d && d->isVisible()) QTest::keyClick(d, Qt::Key_F8);
        });
    });
    w().pickClaims();
    EXPECT_TRUE(several);
    ASSERT_EQ(doc().lines().recordCount(), 3);
    // With more than one claim the field holds a combined text, where a single claim shows its
    // plain number.
    EXPECT_EQ(edit("BX_NOEdit")->text(), "BX2-2");
    // 200 and 100 from BX1 and 50 from BX2.
    EXPECT_EQ(label("Total_Dec_lab"), "350.00");

    // A double click on the field offers the claims of the lines, one of them to open.
    QStringList offered;
    QTimer poll;
    // The choice window may open only after the double click has returned, so a repeating timer
    // looks for it while the loop below waits, for about two seconds at most.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* m : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TInvBA3Form*>(m); d && d->isVisible()) {
                for (int i = 0; i < d->ListBox->count(); ++i) offered << d->ListBox->item(i)->text();
                d->reject();
            }
    });
    poll.start(20);
    QTest::mouseDClick(edit("BX_NOEdit"), Qt::LeftButton);
    for (int i = 0; i < 100 && offered.isEmpty(); ++i) QTest::qWait(20);
    poll.stop();
    // BX1 has two lines in the document but is offered once.
    EXPECT_EQ(offered, (QStringList{"BX1", "BX2"}));
    EXPECT_EQ(doc().lines().recordCount(), 3) << "the lines stay as they were";
}

// The switch is set before each window is opened, so both states are checked on a newly built
// window.
TEST_F(BankWindowTest, TheExtraControlsHideWithTheirSwitch) {
    ctx().record.ShowExtras = false;
    open();
    EXPECT_FALSE(edit("BX_NOEdit")->isVisible());
    // The field's label is found through its buddy; if it stayed visible, it would stand beside an
    // empty place.
    for (QLabel* l : w().findChildren<QLabel*>())
        if (l->buddy() == edit("BX_NOEdit")) EXPECT_FALSE(l->isVisible());
    EXPECT_FALSE(w().Chk_ManBtn->isVisible());
    ctx().record.ShowExtras = true;
    open();
    EXPECT_TRUE(edit("BX_NOEdit")->isVisible());
    EXPECT_TRUE(w().Chk_ManBtn->isVisible());
}

// A number cut off at the edge could be read as a smaller amount, so it is replaced as a whole.
// One pixel to spare shows the text; one pixel short gives twelve stars, one for each of its
// characters.
TEST_F(BankWindowTest, AnAmountWiderThanItsCellShowsAsStars) {
    open();
    const QFontMetrics fm = w().BodyGrid->fontMetrics();
    const QString text = "1,234,567.00";
    EXPECT_EQ(FittedAmountText(text, fm, fm.horizontalAdvance(text) + 1), text);
    EXPECT_EQ(FittedAmountText(text, fm, fm.horizontalAdvance(text) - 1), QString(text.size(), '*'));
}

TEST_F(BankWindowTest, ADocumentOfAClosedPeriodOpensReadOnly) {
    const QString bb = savedDeposit();
    // Set after the save, so that the document could still be stored; its date, today, then falls
    // within the closed period.
    ctx().record.CloseDate = QDate::currentDate();
    opensReadOnly(bb);
    // The assertion inside opensReadOnly returns only from that helper, so the closing date is
    // cleared even when the check fails.
    ctx().record.CloseDate = QDate();
}

// A half of a transfer between group companies opens read-only in the window.
TEST_F(BankWindowTest, AHalfOfAGroupTransferOpensReadOnly) {
    // The document is saved as an ordinary deposit; the row added afterwards in BAC_GRP is all
    // that makes it one half of a group transfer.
    const QString bb = savedDeposit();
    company().exec(Sql("INSERT INTO BAC_GRP (BB_NO, GRP_ID, OTH_COMP, OTH_BB_NO) VALUES (?, 'I', '02', 'BT9')", {bb}));
    opensReadOnly(bb);
}
