// The cheque issuing worksheet and batch issue windows driven through their widgets
// (offscreen): a sheet typed field by field, numbered and saved, shown as stored, edited,
// generated and deleted; the print windows marking only the lines of the range, and only when
// the clerk confirms that they printed.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ChequeFixture.h"
#include "DataSetModel.h"
#include "MExcelPrinter.h"
#include "QtPrinters.h"
#include "common/ui/CellExitGrid.h"
#include "cheques/ui/QenCJ.h"
#include "cheques/ui/QenCJ2.h"
#include "cheques/ui/QenCL.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives the two issue windows through their own widgets on the fixture's company data. A test
// opens a window, types the head and the lines, presses keys and buttons, then compares the sheet
// in memory and the stored rows, which it reads by SQL. Previews go to a hook that records the
// line numbers sent to the printer, so a print is checked without one. Questions are answered from
// the prompter's answers, which have to be filled before the click that asks. One window at a time
// lives in the fixture and the typing helpers act on it.
class ChequeWindowTest : public ChequeTest {
protected:
    void SetUp() override {
        ChequeTest::SetUp();
        // previewService() hands out a reference to one shared function. The former one is kept
        // here because the replacement captures this test object and must not outlive it; TearDown
        // puts it back.
        saved_ = MExcelPrinter::previewService();
        MExcelPrinter::previewService() = [this](MExcelPrinter& p) {
            QStringList lines;
            MMemTable& b = p.bodyTable();
            // Each preview becomes one string of ITM values in body order, such as "3,4,5".
            for (int r = 0; r < b.recordCount(); ++r) lines << b.rowValue(r, b.fieldIndex("ITM")).toString();
            previews << lines.join(",");
            return true;
        };
    }
    void TearDown() override {
        MExcelPrinter::previewService() = saved_;
        // The window was built on ctx(), so it is destroyed before the base fixture takes its
        // things down.
        window_.reset();
        ChequeTest::TearDown();
    }
    template <class W>
    W& open() {
        // The new window is constructed before reset() deletes the one held until then, so for a
        // moment both exist.
        window_.reset(new W(ctx()));
        window_->show();
        window_->activateWindow();
        // Typed keys and focus need an active window, and activation arrives as an event. This is
        // an EXPECT because an ASSERT returns without a value, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return static_cast<W&>(*window_);
    }
    IssueWindow& w() { return *window_; }
    IssueSheet& s() { return w().sheet(); }
    DataSetModel& model() { return *w().Grid->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(QString::fromLatin1(field))); }
    void type(const QString& name, const QString& text) {
        // Editors are found by object name, which is the field name followed by "Edit". A missing
        // one ends only this helper; the test itself runs on.
        auto* e = w().findChild<QLineEdit*>(name);
        ASSERT_NE(e, nullptr) << name.toStdString();
        e->setFocus();
        // Selecting everything makes the typed text replace what the field held, and Return then
        // ends the entry as a clerk would.
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void click(QPushButton* b) {
        // click() does nothing on a disabled button, so a button that should be enabled but is not
        // shows up in the checks that follow.
        b->click();
        QCoreApplication::processEvents();
    }
    void typeHead() {
        // The date and the handler have different field names in the two windows, so both are
        // taken from the sheet's kind; the other fields share their names.
        type(s().kind.dateField + "Edit", "2026/03/10");
        type("BACC_NOEdit", "B1");
        type("END_DDEdit", "2026/04/30");
        type(s().kind.manField + "Edit", ctx().record.UserName);
        type("DEPEdit", "D1");
    }
    // A line typed into the grid: supplier, amount, and the number when given.
    void typeLine(const QString& cus, const QString& amount, const QString& no = {}) {
        CellExitGrid* g = w().Grid;
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        // The Insert key is expected to append, so the new line is taken to be the last record.
        const int row = s().lines().recordCount() - 1;
        g->setCurrentIndex(cell(row, "CUS_NO"));
        model().setData(cell(row, "CUS_NO"), cus, Qt::EditRole);
        g->setCurrentIndex(cell(row, "AMTN"));
        model().setData(cell(row, "AMTN"), amount, Qt::EditRole);
        if (!no.isEmpty()) model().setData(cell(row, "CHK_NO"), no, Qt::EditRole);
        // The current cell ends on END_DD, so the amount cell has been left before the events are
        // processed and the caller looks at the line.
        g->setCurrentIndex(cell(row, "END_DD"));
        QCoreApplication::processEvents();
    }
    // Runs `act` while the next modal window of type T that opens is handled by `handle`.
    template <class T>
    void whileModal(const std::function<void()>& act, const std::function<void(T&)>& handle) {
        // Tells a handled window from one that never opened; without it an act that opens nothing
        // would pass unnoticed.
        bool seen = false;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<T*>(top); t && t->isVisible()) {
                    seen = true;
                    // Stopped before the handler runs, because the handler may process events
                    // itself and a further tick would then call it a second time on the same
                    // window.
                    timer.stop();
                    handle(*t);
                    return;
                }
        });
        // act() blocks while the modal window is open, so the timer has to run beforehand; it
        // ticks inside the window's own event loop. The handler must see to it that the window
        // closes, or act() does not return.
        timer.start();
        act();
        timer.stop();
        EXPECT_TRUE(seen) << "no modal window opened";
    }
    QStringList printed(const char* table, const char* key, const QString& no) {
        return column(table, "ITM", Sql(QString("%1 = ? AND PRT_SW = 'Y'").arg(key), {no}));
    }

    // Holds either window by its base type; open() hands back the concrete one.
    std::unique_ptr<IssueWindow> window_;
    std::function<bool(MExcelPrinter&)> saved_;
    QStringList previews;
};

}  // namespace

TEST_F(ChequeWindowTest, AWorksheetTypedNumberedSavedGeneratedAndDeleted) {
    auto& cj = open<TQENCJForm>();
    EXPECT_EQ(cj.windowTitle(), LoadFormResourceStr(ctx(), "QENCJ", 10000));
    EXPECT_FALSE(cj.F12Btn->isEnabled()) << "not while a new sheet is entered";
    typeHead();
    // Only the account B1 was typed; the bank and its name were filled in from it.
    EXPECT_EQ(s().head().asString("BNK_NO").trimmed(), "BK1");
    EXPECT_EQ(cj.BankName->text(), "First bank");
    typeLine("S1", "100.004", "C1");
    typeLine("S2", "80");
    typeLine("S1", "20");
    EXPECT_EQ(Decimal::fromVariant(s().lines().rowValueOf(0, "AMTN")), D("100")) << "rounded on entry";
    EXPECT_EQ(s().lines().textOf(0, "CUS_SNM"), "Sup1");
    // Ticked by a double click on the approval column, then numbered from the first line.
    cj.lineDoubleClicked(1, "CHK_SW");
    cj.lineDoubleClicked(2, "CHK_SW");
    // Numbering starts at the current line. C1 is kept there, the second line is another supplier
    // and gets C2, and the third is S1 again and shares C1.
    cj.Grid->setCurrentIndex(cell(0, "CHK_NO"));
    click(cj.NumberBtn);
    EXPECT_EQ(lineNumbers(s()), (QStringList{"C1", "C2", "C1"}));
    // 100 + 80 + 20, with the first amount already rounded down from 100.004.
    EXPECT_EQ(cj.Total->text(), "200.00");
    click(cj.SaveBtn);
    ASSERT_EQ(count("MF_CHK1"), 1) << messages().toStdString();
    const QString no = text(Sql("SELECT OPN_NO FROM MF_CHK1"));
    // The expected list is sorted by number, while the sheet's own line order is C1, C2, C1.
    EXPECT_EQ(column("TF_CHK1", "CHK_NO", Sql("OPN_NO = ?", {no})), (QStringList{"C1", "C1", "C2"}));
    // A new sheet follows; the stored one is shown as stored.
    EXPECT_FALSE(s().isStored());
    click(cj.FirstBtn);
    ASSERT_EQ(s().shownNumber(), no);
    EXPECT_EQ(s().head().state(), DataSetState::Browse);
    EXPECT_EQ(cj.Total->text(), "200.00");
    EXPECT_EQ(w().findChild<QLineEdit*>("BACC_NOEdit")->text(), "B1");
    EXPECT_TRUE(cj.F12Btn->isEnabled());
    // An edit of an amount.
    model().setData(cell(1, "AMTN"), "70", Qt::EditRole);
    click(cj.SaveBtn);
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM TF_CHK1 WHERE OPN_NO = ?", {no})), D("190"));
    // F12: one payment per cheque.
    click(cj.FirstBtn);
    prompts_.answers = {mrYes};
    click(cj.F12Btn);
    // Three lines but two numbers: C1 pays the lines of S1 together and C2 pays S2.
    EXPECT_EQ(count("MF_QEN"), 2) << messages().toStdString();
    EXPECT_EQ(count("MF_CHK", Sql("CHK_ID = '1'")), 2);
    // Once its payments exist the sheet takes no further lines.
    EXPECT_FALSE(w().Grid->canAppend);
    // Deleting the sheet deletes its payments.
    prompts_.answers = {mrYes, mrYes, mrYes};
    click(cj.DeleteBtn);
    EXPECT_EQ(count("MF_CHK1"), 0) << messages().toStdString();
    EXPECT_EQ(count("MF_QEN"), 0);
    EXPECT_EQ(count("MF_CHK"), 0);
}

TEST_F(ChequeWindowTest, ABatchTypedNumberedWithF5SavedEditedAndDeleted) {
    auto& cl = open<TQENCLForm>();
    EXPECT_EQ(cl.windowTitle(), LoadFormResourceStr(ctx(), "QENCL", 10000));
    typeHead();
    typeLine("S1", "10", "100");
    typeLine("S2", "20");
    typeLine("S1", "30");
    ASSERT_TRUE(cl.CHK_BOX->isEnabled());
    // Unlike the worksheet test, no line is ticked by a double click here; the check box is
    // clicked before the numbering.
    cl.CHK_BOX->click();
    cl.Grid->setCurrentIndex(cell(0, "CHK_NO"));
    QTest::keyClick(cl.Grid, Qt::Key_F5);
    click(cl.NumberBtn);
    // Read after both F5 and the button have run: the typed 100 stays, S2 gets the next number,
    // and the second line of S1 shares 100.
    EXPECT_EQ(lineNumbers(s()), (QStringList{"100", "101", "100"}));
    click(cl.SaveBtn);
    ASSERT_EQ(count("MF_KP"), 1) << messages().toStdString();
    const QString no = text(Sql("SELECT KP_NO FROM MF_KP"));
    // The two lines of S1 make one note of 10 + 30.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = '100'")), D("40"));
    click(cl.FirstBtn);
    ASSERT_EQ(s().shownNumber(), no);
    EXPECT_EQ(s().lines().textOf(0, "CHK_STS"), NoteStatusName(ctx(), "1", "D"));
    model().setData(cell(1, "AMTN"), "25", Qt::EditRole);
    prompts_.answers = {mrYes};
    click(cl.SaveBtn);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = '101'")), D("25")) << messages().toStdString();
    click(cl.FirstBtn);
    prompts_.answers = {mrYes, mrYes};
    click(cl.DeleteBtn);
    EXPECT_EQ(count("MF_KP"), 0) << messages().toStdString();
    EXPECT_EQ(count("MF_CHK"), 0);
}

TEST_F(ChequeWindowTest, APrintRangeMarksOnlyItsLinesAndOnlyWhenThePrintIsConfirmed) {
    // Names the tables and columns of one kind of sheet, so that the same steps run on both
    // windows.
    struct Kind {
        const char* name;
        const char* head;
        const char* lines;
        const char* key;
        const char* date;
        // open() returns a different type for each window; the wrapper reduces both to the common
        // base.
        std::function<IssueWindow&()> open;
    };
    const Kind kinds[] = {
        {"worksheet", "MF_CHK1", "TF_CHK1", "OPN_NO", "CHK_DD", [this]() -> IssueWindow& { return open<TQENCJForm>(); }},
        {"batch", "MF_KP", "TF_KP", "KP_NO", "KP_DD", [this]() -> IssueWindow& { return open<TQENCLForm>(); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // The sheet is inserted by SQL, since only printing is tested. Its seven lines have
        // numbers of their own, Q1 to Q7, and no print mark.
        company().exec(Sql(QString("INSERT INTO %1 (%2, %3, BACC_NO) VALUES ('W1', ?, 'B1')").arg(k.head, k.key, k.date), {at(kSheetDate)}));
        for (int itm = 1; itm <= 7; ++itm)
            company().exec(Sql(QString("INSERT INTO %1 (%2, ITM, CUS_NO, AMTN, END_DD, CHK_NO) VALUES ('W1', ?, 'S1', 10, ?, ?)")
                                   .arg(k.lines, k.key),
                               {itm, at(kDue), QString("Q%1").arg(itm)}));
        IssueWindow& win = k.open();
        ASSERT_TRUE(win.sheet().showSheet("W1"));
        const auto print = [&](const std::function<void(IssuePrintForm&)>& handle) {
            whileModal<IssuePrintForm>([&] { click(win.PrintBtn); }, handle);
        };
        previews.clear();
        // The F7 key previews only.
        print([&](IssuePrintForm& p) {
            EXPECT_EQ(p.Itm1->text(), "1");
            EXPECT_EQ(p.Itm2->text(), "7");
            p.Itm1->setText("3");
            p.Itm2->setText("5");
            QTest::keyClick(&p, Qt::Key_F7);
            // The key leaves the form open and no answer is queued for it, so the form is closed
            // by hand.
            EXPECT_TRUE(p.isVisible());
            click(p.ExitBtn);
        });
        EXPECT_EQ(previews, QStringList{"3,4,5"});
        EXPECT_TRUE(printed(k.lines, k.key, "W1").isEmpty());
        // The button, but the clerk says the cheques did not print.
        prompts_.answers = {mrNo};
        print([&](IssuePrintForm& p) {
            p.Itm1->setText("3");
            p.Itm2->setText("5");
            click(p.F7Btn);
            // Closed only if the No left it open, because the modal call must end before the test
            // can go on.
            if (p.isVisible()) click(p.ExitBtn);
        });
        EXPECT_TRUE(printed(k.lines, k.key, "W1").isEmpty());
        // Confirmed: lines 3 to 5 only, and the sheet shows the marks.
        prompts_.answers = {mrYes};
        print([&](IssuePrintForm& p) {
            p.Itm1->setText("3");
            p.Itm2->setText("5");
            click(p.F7Btn);
        });
        EXPECT_EQ(printed(k.lines, k.key, "W1"), (QStringList{"3", "4", "5"}));
        EXPECT_EQ(win.sheet().lines().textOf(2, "PRT_SW"), "Y");
        // Printed again with an open range: the lines not printed yet.
        prompts_.answers = {mrYes};
        print([&](IssuePrintForm& p) {
            p.Itm1->clear();
            p.Itm2->clear();
            click(p.F7Btn);
        });
        // Empty ends take in all seven lines, but 3 to 5 already carry the mark, which leaves 1,
        // 2, 6 and 7. After the Yes all seven are marked.
        EXPECT_EQ(previews.last(), "1,2,6,7");
        EXPECT_EQ(printed(k.lines, k.key, "W1").size(), 7);
        window_.reset();
    }
}

TEST_F(ChequeWindowTest, ThePayablesQueryFillsTheGridFromItsDialog) {
    auto& cj = open<TQENCJForm>();
    // Without a bank account the dialog does not open.
    prompts_.shown.clear();
    click(cj.QueryBtn);
    EXPECT_EQ(messages(), LoadFormResourceStr(ctx(), "QENCJ", 19002));
    typeHead();
    whileModal<TQenCJ1Form>([&] { click(cj.QueryBtn); }, [&](TQenCJ1Form& q) {
        q.B_CUS_NO->setText("S2");
        q.E_CUS_NO->setText("S1");
        // F8 runs the query and ends the dialog; the swapped bounds are read while the dialog
        // object still exists.
        QTest::keyClick(&q, Qt::Key_F8);
        EXPECT_EQ(q.B_CUS_NO->text(), "S1") << "a reversed range is shown swapped";
        EXPECT_EQ(q.E_CUS_NO->text(), "S2");
    });
    QStringList loaded;
    for (int r = 0; r < s().lines().recordCount(); ++r) loaded << s().lines().textOf(r, "ARP_NO");
    EXPECT_EQ(loaded, (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(cj.Total->text(), "230.00");
}
