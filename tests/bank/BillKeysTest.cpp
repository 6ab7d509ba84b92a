// The keys of a bill window as a clerk presses them, on the deposit/withdrawal window: the tool
// bar's keys from wherever the focus is, what was typed last taken in before a save, Esc asking
// before a bill with changes goes, the arrows of a lookup, Tab over cells that cannot be edited,
// Down on the last line and the direction typed as "+".
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "BankFixture.h"
#include "DataSetModel.h"
#include "HeadPanel.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "bank/ui/BankWindow.h"

using namespace qen;
using namespace qen::test;

namespace {

class BillKeysTest : public BankTest {
protected:
    void TearDown() override {
        window_.reset();
        BankTest::TearDown();
    }
    TQenBankForm& open() {
        window_ = std::make_unique<TQenDcaForm>(ctx(), *data_);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQenBankForm& w() { return *window_; }
    BankDocument& doc() { return w().document(); }
    MMemDBGrid* grid() { return w().BodyGrid; }
    DataSetModel& model() { return *grid()->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(field)); }
    QLineEdit* edit(const char* name) { return w().findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // A key pressed where the focus is, as the clerk presses it.
    static void press(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), m);
        QCoreApplication::processEvents();
    }
    // Each character goes where the focus is then (the first one may open a cell's editor).
    static void typeHere(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QCoreApplication::processEvents();
        }
    }
    // Until the focus is in `w` (a window just shown gets it from the window system).
    static void waitForFocusIn(QWidget* w) {
        for (int i = 0; i < 100 && !(QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget())); ++i)
            QTest::qWait(10);
    }
    // The account typed, then a first line put in through the model, its amount cell current.
    void startDeposit() {
        open();
        typeAccountAndLine();
    }
    void typeAccountAndLine() {
        QLineEdit* acc = edit("BACC_NOEdit");
        acc->setFocus();
        QTest::keyClicks(acc, "C1");
        QTest::keyClick(acc, Qt::Key_Return);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Insert);
        model().setData(cell(0, "ACC_NO"), "6601", Qt::EditRole);
        grid()->setCurrentIndex(cell(0, "AMTN"));
        QCoreApplication::processEvents();
        grid()->setFocus();
    }
    QString no() { return doc().head().asString("BB_NO").trimmed(); }
    // A cell editor open in the grid (a line edit inside its viewport).
    bool cellEditorOpen() {
        QWidget* f = QApplication::focusWidget();
        return f && grid()->viewport()->isAncestorOf(f);
    }

    std::unique_ptr<TQenBankForm> window_;
};

// F8 and F2 from a cell editor of the lines grid, from the grid itself and from a head edit: the
// value typed last is in what is saved.
TEST_F(BillKeysTest, ToolBarKeysWorkWhereverTheFocusIsAndTakeInWhatWasTyped) {
    startDeposit();
    typeHere("500");  // typed into the amount cell: its editor opens
    ASSERT_TRUE(cellEditorOpen());
    const QString first = no();
    press(Qt::Key_F8);
    ASSERT_EQ(count("MF_BAC"), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_BAC WHERE BB_NO = ?", {first})), D("500"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = ?", {first})), D("-500")) << "a withdrawal";

    // The next document: the memo typed last and F8 at once, with the focus still in the memo.
    typeAccountAndLine();
    model().setData(cell(0, "AMTN"), "80", Qt::EditRole);
    QLineEdit* rem = edit("REMEdit");
    rem->setFocus();
    const QString second = no();
    typeHere("paid in by hand");
    press(Qt::Key_F8);
    ASSERT_EQ(count("MF_BAC"), 2) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT REM FROM MF_BAC WHERE BB_NO = ?", {second})), "paid in by hand");

    // F2 from the grid with no editor open starts a new document (the one shown is not changed).
    grid()->setFocus();
    ASSERT_FALSE(cellEditorOpen());
    QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
    ASSERT_EQ(no(), first);
    grid()->setFocus();
    press(Qt::Key_F2);
    EXPECT_EQ(doc().head().state(), DataSetState::Insert);
}

// Esc in an open cell editor closes the editor only; on the bill being entered it asks first,
// by key and by mouse, and No keeps everything; Yes throws the changes away.
TEST_F(BillKeysTest, EscAsksBeforeABillWithChangesIsThrownAway) {
    startDeposit();
    typeHere("75");
    ASSERT_TRUE(cellEditorOpen());
    prompts_.shown.clear();
    press(Qt::Key_Escape);
    EXPECT_FALSE(cellEditorOpen()) << "the editor closed";
    EXPECT_TRUE(prompts_.shown.isEmpty()) << "and nothing was asked";
    EXPECT_EQ(doc().head().state(), DataSetState::Insert);
    ASSERT_EQ(doc().lines().recordCount(), 1);

    const QString discard = LoadFormResourceStr(ctx(), "COMMON", 10250);
    edit("REMEdit")->setFocus();
    prompts_.answers = {mrNo};
    press(Qt::Key_Escape);
    EXPECT_EQ(prompts_.shown, QStringList{discard});
    EXPECT_EQ(doc().head().state(), DataSetState::Insert) << "No keeps the document";
    EXPECT_EQ(doc().lines().recordCount(), 1);
    EXPECT_TRUE(w().isVisible());

    prompts_.shown.clear();
    prompts_.answers = {mrNo};
    QTest::mouseClick(w().CancelBtn, Qt::LeftButton);
    EXPECT_EQ(prompts_.shown, QStringList{discard}) << "the mouse asks too";
    EXPECT_EQ(doc().lines().recordCount(), 1);

    prompts_.shown.clear();
    prompts_.answers = {mrYes};
    press(Qt::Key_Escape);
    EXPECT_EQ(prompts_.shown, QStringList{discard});
    EXPECT_TRUE(doc().lines().isEmpty()) << "Yes throws the document away";
    EXPECT_EQ(count("MF_BAC"), 0);
}

// "+" typed in the direction is taken; Tab passes over the foreign amount, which a line without a
// currency does not take; Down on the last line adds one (not a second empty one); the bar shows
// the keys of the lines.
TEST_F(BillKeysTest, LinesTakeDownTabAndTheDirectionAsTyped) {
    startDeposit();
    EXPECT_TRUE(w().findChild<QLabel*>("LineKeysHint")->isVisible());
    DataSet& l = doc().lines();
    grid()->setCurrentIndex(cell(0, "ADD_ID"));
    ASSERT_EQ(l.asString("ADD_ID").trimmed(), "-");
    typeHere("+");  // into the cell's editor, which opens as the cell becomes current
    press(Qt::Key_Return);
    EXPECT_EQ(l.asString("ADD_ID").trimmed(), "+");
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();

    grid()->setCurrentIndex(cell(0, "DEP"));
    press(Qt::Key_Tab);
    EXPECT_EQ(model().fieldAt(grid()->currentIndex().column()), "AMTN") << "the foreign amount is passed over";
    press(Qt::Key_Backtab);
    EXPECT_EQ(model().fieldAt(grid()->currentIndex().column()), "DEP");

    model().setData(cell(0, "AMTN"), "10", Qt::EditRole);
    grid()->setCurrentIndex(cell(0, "AMTN"));
    press(Qt::Key_Down);
    ASSERT_EQ(l.recordCount(), 2) << "Down on the last line adds one";
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    press(Qt::Key_Down);
    EXPECT_EQ(l.recordCount(), 2) << "not while the new line is still empty";
    press(Qt::Key_Up);
    EXPECT_EQ(grid()->currentIndex().row(), 0);
}

// In a lookup the arrows move the highlighted row while the filter has the focus, and Enter takes
// the row highlighted.
TEST_F(BillKeysTest, ALookupFollowsTheArrows) {
    open();
    QLineEdit* acc = edit("BACC_NOEdit");
    acc->setFocus();
    QStringList offered;
    QString highlighted;
    QTimer::singleShot(0, [&] {
        auto* q = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(q, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(q));
        waitForFocusIn(q);
        DataSet& r = q->rows();
        for (int i = 0; i < r.recordCount(); ++i) offered << r.rowValue(i, r.fieldIndex("BACC_NO")).toString().trimmed();
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        highlighted = q->highlighted();
        press(Qt::Key_Up);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
    });
    QTest::keyClick(acc, Qt::Key_F9);
    ASSERT_GE(offered.size(), 3);
    EXPECT_EQ(highlighted, offered.at(2));
    EXPECT_EQ(acc->text().trimmed(), offered.at(2)) << "Enter took the row highlighted";
}

}  // namespace
