// The frame's tool bar as the clerk sees it: the buttons the window shows and relabels, captions
// removed to keys, output buttons by the rights, the record moves, the incomplete-result mark and
// the close button of a report in the host's MDI area.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MForm.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "ScopedProgramRights.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// A report window: the bar over a frame with three rows, and its grid.
class ProbeReport : public MForm {
public:
    // The main table is defined and opened before the model is put on it, and setGrid() comes last
    // because it needs the bar, the grid and the model.
    explicit ProbeReport(CompanyContext& ctx) : MForm(ctx), frame(ctx, "QENZZ", this) {
        FormName = "UZZ";
        MMemTable& t = frame.mainTable();
        t.addField({"CUS_NO", FieldType::String, 12, "Customer"});
        t.open();
        frame.OnMakeTable = [this] {
            // Thrown before the table is emptied, so a failed run leaves the rows of the previous
            // run in place.
            if (fail) throw std::runtime_error("lost connection");
            MMemTable& r = frame.mainTable();
            r.emptyTable();
            int read = 0;
            for (const char* c : {"C1", "C2", "C3"}) {
                // The count includes the row just read, and the row past the limit is not added.
                // With FirstRows at 2, C1 and C2 are appended, and reading C3 stops the run and
                // tells the frame that more rows exist.
                if (frame.pastRowLimit(++read)) return;
                r.append();
                r.setValue("CUS_NO", c);
                r.post();
            }
        };
        bar = new FunctionButtonsBar(frame, this);
        grid = new QTableView(this);
        model = new DataSetModel(&frame.mainTable(), this);
        grid->setModel(model);
        bar->setGrid(grid, model);
    }
    TFunctionButtons frame;
    FunctionButtonsBar* bar;
    QTableView* grid;
    DataSetModel* model;
    bool fail = false;
};

// Gives the window with program code UZZ its rights and records the messages shown.
class FrameBarTest : public test::CompanyTest {
protected:
    // The function reads letters when it is called, not when it is created. That matters because
    // letters is declared below and gets its value later, and it lets a test change the rights
    // halfway.
    test::ScopedProgramRights rights{[this](const QString& pgm) { return pgm == "UZZ" ? letters : QString(); }};
    QString letters = "YYYYYY";
    ScriptedPrompter prompts;
};

}  // namespace

TEST_F(FrameBarTest, TheWindowChoosesAndLabelsTheButtons) {
    ProbeReport w(ctx());
    w.show();
    FunctionButtonsBar& bar = *w.bar;
    EXPECT_EQ(w.frame.ProgramCode, "UZZ") << "the window's program code";
    EXPECT_EQ(bar.button("btF3")->text(), "F3");
    EXPECT_EQ(bar.button("btF3")->toolTip(), LoadFormResourceStr(ctx(), "COMMON", 10302));
    EXPECT_FALSE(bar.button("btMail")->isVisible()) << "the window's own button only when listed";

    // fbSort is in the list below, yet btF6 must stay hidden: a window that cannot sort overrules
    // its own list.
    w.frame.CanRunF6Sort = false;
    w.frame.setVisibleButtons({fbRun, fbSort, fbMail, fbClose});
    w.frame.RemoveCaption = false;
    w.frame.setButtonCaption(fbMail, "Send");
    for (const char* name : {"btF2", "btF5", "btF6", "btF7", "btFirst"}) EXPECT_FALSE(bar.button(name)->isVisible()) << name;
    // The preview, print, PDF and spreadsheet buttons are not in the list and are still shown;
    // they depend on the rights.
    for (const char* name : {"btF3", "btMail", "btClose", "btPreview", "btPrint", "btPdf", "btExcel"})
        EXPECT_TRUE(bar.button(name)->isVisible()) << name;
    EXPECT_EQ(bar.button("btMail")->text(), "Send");
    EXPECT_EQ(bar.button("btF3")->text(), LoadFormResourceStr(ctx(), "COMMON", 10302));

    QList<int> clicks;
    w.frame.OnClick = [&](int b) { clicks << b; };
    QTest::mouseClick(bar.button("btMail"), Qt::LeftButton);
    QTest::mouseClick(bar.button("btF3"), Qt::LeftButton);
    EXPECT_EQ(clicks, (QList<int>{fbMail, fbRun}));
    // Listening to OnClick does not replace the button's action, so F3 has also run the report.
    EXPECT_EQ(w.frame.mainTable().recordCount(), 3);

    // Without the export letter the spreadsheet button cannot be used; print still can.
    w.frame.GridRights = "YYYNY";
    w.frame.setVisibleButtons(w.frame.visibleButtons());
    EXPECT_FALSE(bar.button("btExcel")->isEnabled());
    EXPECT_TRUE(bar.button("btPdf")->isEnabled());
}

TEST_F(FrameBarTest, RecordMovesTheIncompleteMarkAndClose) {
    QMdiArea mdi;
    auto* w = new ProbeReport(ctx());
    // Closing has to delete the window, not just hide it, for the MDI area to lose its sub-window
    // at the end.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi.addSubWindow(w);
    mdi.show();
    w->show();
    FunctionButtonsBar& bar = *w->bar;
    QTest::keyClick(&bar, Qt::Key_F3);
    ASSERT_EQ(w->frame.mainTable().recordCount(), 3);
    QTest::mouseClick(bar.button("btLast"), Qt::LeftButton);
    EXPECT_EQ(w->grid->currentIndex().row(), 2);
    QTest::mouseClick(bar.button("btPrior"), Qt::LeftButton);
    EXPECT_EQ(w->grid->currentIndex().row(), 1);
    // The grid's current row and the table's record number move together, both counted from 0.
    EXPECT_EQ(w->frame.mainTable().recNo(), 1);
    QTest::mouseClick(bar.button("btFirst"), Qt::LeftButton);
    EXPECT_EQ(w->grid->currentIndex().row(), 0);

    auto* mark = bar.findChild<QWidget*>("Incomplete");
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());
    // The next run throws before it touches the table, so the old rows stay on screen and the mark
    // has to warn about them. One message is shown, and the next good run takes the mark away.
    w->fail = true;
    QTest::keyClick(&bar, Qt::Key_F3);
    EXPECT_TRUE(mark->isVisible()) << "the rows shown are only part of the result";
    EXPECT_EQ(prompts.shown.size(), 1);
    w->fail = false;
    QTest::keyClick(&bar, Qt::Key_F3);
    EXPECT_FALSE(mark->isVisible());

    QPointer<QMdiSubWindow> alive(sub);
    QTest::mouseClick(bar.button("btClose"), Qt::LeftButton);
    // Deletion on close is only queued, and no event loop is running in the test, so the queued
    // deletes are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mdi.isVisible()) << "the host stays";
    EXPECT_TRUE(mdi.subWindowList().isEmpty());
}

// A report that shows its first rows reads the rest once the grid reaches its end, or on the
// move to the last row.
TEST_F(FrameBarTest, TheGridReachingItsEndReadsTheRestOfTheResult) {
    ProbeReport w(ctx());
    w.frame.FirstRows = 2;
    w.resize(600, 400);
    // The report runs while the window is still hidden, so the grid has not yet asked for more and
    // the two first rows can be checked.
    QTest::keyClick(w.bar, Qt::Key_F3);
    EXPECT_EQ(w.frame.mainTable().recordCount(), 2);
    ASSERT_TRUE(w.frame.hasMoreRows());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Two rows do not fill a grid of this size, so once shown it reaches its end and fetches the
    // third. That happens while events are processed, hence the waiting comparison.
    QTRY_COMPARE(w.frame.mainTable().recordCount(), 3);
    EXPECT_EQ(w.model->rowCount(), 3);
    EXPECT_FALSE(w.frame.hasMoreRows());

    QTest::keyClick(w.bar, Qt::Key_F3);
    w.frame.mainTable().setRecNo(0);
    // The move must read the rest before it picks a row; otherwise it would stop at the last row
    // loaded.
    QTest::mouseClick(w.bar->button("btLast"), Qt::LeftButton);
    EXPECT_EQ(w.frame.mainTable().recordCount(), 3);
    EXPECT_EQ(w.grid->currentIndex().row(), 2);
}

TEST_F(FrameBarTest, ButtonWidthsAndTheCurrencyCellOfTotalRows) {
    ProbeReport w(ctx());
    w.show();
    FunctionButtonsBar& bar = *w.bar;
    // RemoveCaption is still at its default here, so F3 shows its key alone and takes the narrow
    // width.
    EXPECT_EQ(bar.button("btF3")->width(), w.frame.HasNoCaptionWidth) << "a key alone";
    EXPECT_EQ(bar.button("btPreview")->width(), w.frame.HasCaptionWidth) << "a caption";
    w.frame.RemoveCaption = false;
    w.frame.setVisibleButtons(w.frame.visibleButtons());
    EXPECT_EQ(bar.button("btF3")->width(), w.frame.HasCaptionWidth);

    // The grid shows a subtotal row's currency as empty, while the row keeps its mark.
    TFunctionButtons frame(ctx(), "QENZZ", &w);
    FunctionButtonsBar totals(frame, &w);
    MMemTable& t = frame.mainTable();
    t.addField({"CUR_ID", FieldType::String, 4, "Currency"});
    t.open();
    for (const QString& c : {QStringLiteral("USD"), kTotalRowMark}) {
        t.append();
        t.setValue("CUR_ID", c);
        t.post();
    }
    QTableView grid;
    DataSetModel model(&t);
    // Set before setGrid() on purpose: what the bar adds for the currency cell must leave the
    // window's own function working. It answers for one tooltip and returns an invalid value
    // otherwise, which leaves the cell to the model.
    model.cellData = [](int row, const QString&, int role) -> QVariant {
        return row == 0 && role == Qt::ToolTipRole ? QVariant(QStringLiteral("own")) : QVariant();
    };
    grid.setModel(&model);
    totals.setGrid(&grid, &model);
    ASSERT_EQ(model.fieldAt(0), "CUR_ID");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "USD");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), "own") << "the window's own texts stay";
    // The blank is a matter of display only. Code that looks for total rows by their mark still
    // finds it in the table.
    EXPECT_EQ(t.rowValue(1, 0).toString(), kTotalRowMark);
}
