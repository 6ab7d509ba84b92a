// The account overview and statement windows driven as a clerk: the condition dialog, the
// panel of each type, F3, the graph, drill-down to a bill and, in-process, to a fax remittance,
// and the spreadsheet and PDF read back.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "GroupedHeaderView.h"
#include "MQueryWindow.h"
#include "HostInterface.h"
#include "OverviewFixture.h"
#include "ReportGraph.h"
#include "WindowMessages.h"
#include "ZipEntries.h"
#include "balances/ui/QenAQ.h"
#include "balances/ui/QenAS.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives the overview and statement windows through their own widgets over a tiny book of one
// customer, C1. SetUp books the documents and replaces the host's two program launchers with
// recorders, so a drill-down leaves a text in opened_ instead of starting a program. The tests
// open a window, set dialog controls or range edits, press F3 and then check the result table, the
// visible widgets and the exported files. Range edits have to be filled after the dialog is
// confirmed or the view is changed, since both can empty them.
class AccountWindowsTest : public OverviewTest {
protected:
    void SetUp() override {
        OverviewTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        // Supplies the menu name for bill kind SA. The statement test expects it back as InvSA
        // when it opens SA001.
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME, REM_GB) VALUES ('SA', 'InvSA', 'Sales')"));
        item({.opn = "1", .no = "O1", .bilDd = QDate(2025, 12, 1), .amtn = "900", .sal = "S1"});
        // The item number A1 and the bill number SA001 differ on purpose of the checks: the
        // receipt settles by A1, while the statement lists and opens SA001.
        item({.no = "A1", .bilNo = "SA001", .bilDd = QDate(2026, 3, 5), .amtn = "1370", .sal = "S1"});
        settle(Settlement::Receipt, "1", "RC1", "A1", "2", QDate(2026, 3, 20), "370");
        line({.no = "RC1", .dd = QDate(2026, 3, 20), .bb = "370"});
        line({.no = "AD1", .dd = QDate(2026, 3, 2), .bb = "250", .irpId = "T"});
        company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, FAX_DD, CUS_NO, AMTN, CHK_MAN) VALUES ('FX01', ?, 'C1', 55, 'BOSS')",
                           {day(QDate(2026, 3, 25))}));
        opened_.clear();
        // Both recorders capture this, so they may not outlive the fixture; TearDown takes them
        // out again.
        host().RunDLL1 = [this](const QString& menu, const QString& param) { opened_ << menu + ':' + param; };
        host().RunDLL = [this](const QString& program, const QString& param) {
            // The hand-over has to be taken during the launch, as the started program would do.
            // With an empty param, a fax gives QenAR::FAX_ID=FX01, the two colons enclosing that
            // empty param.
            const auto handOver = TakeEditHandOver();
            opened_ << program + ':' + param + ':' + (handOver ? handOver->first + '=' + handOver->second : QString());
        };
    }
    // The launchers are cleared before the base class tears down, so no later call can reach a
    // recorder of a destroyed test.
    void TearDown() override {
        host().RunDLL1 = nullptr;
        host().RunDLL = nullptr;
        OverviewTest::TearDown();
    }
    // Showing a window queues further events, and handling them can queue more. Several passes let
    // layout and visibility settle before a test looks at the widgets.
    static void open(QWidget& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // A missing button fails the test, but ASSERT returns from this helper only and the calling
    // test goes on.
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    static void typeMarch(MDateEdit* from, MDateEdit* to) {
        from->setDate(QDate(2026, 3, 1));
        to->setDate(QDate(2026, 3, 31));
    }
    // The spreadsheet's texts and the PDF's texts.
    void readBack(FunctionButtonsBar& bar, const QStringList& xlsxTexts, const QStringList& pdfTexts) {
        QTemporaryDir dir;
        const QString xlsx = dir.filePath("out.xlsx"), pdf = dir.filePath("out.pdf");
        bar.exportXlsx(xlsx);
        const ZipEntries zip(xlsx);
        ASSERT_TRUE(zip.ok());
        // An xlsx file is a zip archive that keeps its cell texts in this shared entry. Numeric
        // cells are not stored there, so callers look for names and bill numbers here and check
        // amounts in the PDF.
        const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
        for (const QString& t : xlsxTexts) EXPECT_TRUE(strings.contains(t)) << t.toStdString() << "\n" << strings.toStdString();
        bar.exportPdf(pdf);
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(4) == "%PDF");
        QProcess p;
        // Needs the pdftotext program on the path; the dash sends the text to standard output. If
        // it can't start, the text stays empty and each expected PDF text is reported as not
        // found.
        p.start("pdftotext", {pdf, "-"});
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& t : pdfTexts) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    }
    QStringList opened_;
};

TEST_F(AccountWindowsTest, TheCustomerOverviewRunsWithItsDialogDrawsItsGraphAndWritesSpreadsheetAndPdf) {
    TQenAQForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
    EXPECT_EQ(frame.ReportTypeCount, 4);

    // The opening columns go with the switch; the range is emptied with them.
    w.B_Condition->setText("C1");
    frame.openDialog();
    frame.dialogControl("CHK_INT")->checked = false;
    // Index 1 picks the open items for the graph, which the count of points and series further
    // down relies on.
    frame.dialogControl("COMBOGRAPH")->itemIndex = 1;
    ASSERT_TRUE(frame.confirmDialog());
    EXPECT_FALSE(frame.columnOrder().contains("AMTN_FIRST_ARP"));
    EXPECT_TRUE(w.B_Condition->text().isEmpty());
    frame.openDialog();
    frame.dialogControl("CHK_INT")->checked = true;
    ASSERT_TRUE(frame.confirmDialog());
    EXPECT_TRUE(frame.columnOrder().contains("AMTN_FIRST_ARP"));

    typeMarch(w.B_DD, w.E_DD);
    // Typed only now, because confirming the dialog above emptied the range.
    w.B_Condition->setText("C1");
    w.E_Condition->setText("C1");
    click(w, "btF3");
    MMemTable& t = frame.mainTable();
    ASSERT_EQ(t.recordCount(), 1) << frame.lastError().toStdString();
    // Opening 900 plus bill 1370 less receipt 370 gives 1900. The advance of 250 is kept apart in
    // the IRP column and not deducted.
    EXPECT_EQ(dec(t.rowValue(0, t.fieldIndex("AMTN_LAST_ARP"))), "1900.00");
    EXPECT_EQ(dec(t.rowValue(0, t.fieldIndex("AMTN_LAST_IRP"))), "250.00");
    const GraphData graph = ReadGraph(frame.graphTable());
    EXPECT_EQ(graph.points, 4) << "four stages of the open items";
    EXPECT_EQ(graph.series.size(), 4);
    readBack(w.bar(), {"C1s"}, {"C1s", "1,900.00", "250.00"});

    // The area view switches between its area list and the customer range.
    frame.selectType(3);
    EXPECT_TRUE(w.EditAREA->isVisible());
    EXPECT_FALSE(w.B_Condition->isVisible());
    // The button swaps the two inputs in place: the area list goes and the customer range comes,
    // so exactly one of them is visible.
    w.Btn->click();
    EXPECT_TRUE(w.B_Condition->isVisible());
    EXPECT_FALSE(w.EditAREA->isVisible());
    frame.selectType(1);
    EXPECT_TRUE(w.EditPRD_DSC->isVisible());
    EXPECT_FALSE(w.Btn->isVisible());
    EXPECT_TRUE(w.windowTitle().contains(frame.typeCaption(1)));
}

TEST_F(AccountWindowsTest, TheAreaViewLooksCustomersUpByAreaAndTheGridHeadsEachStageOverItsTwoColumns) {
    TQenAQForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    // F9 on a range edit: the lookup of the view, its filter on the chosen field; its pick.
    const auto lookUp = [&](int field, const QString& filter) {
        QString name;
        QStringList listed;
        // The lookup is modal and holds up sendEvent below until it closes. The steps are
        // therefore queued beforehand and run inside the dialog's own event loop; the captured
        // locals stay alive because sendEvent has not yet returned.
        QTimer::singleShot(0, [&] {
            auto* q = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(q, nullptr) << "no lookup window";
            name = q->objectName();
            auto* fields = q->findChild<QComboBox*>("SearchField");
            if (fields->isVisible()) {
                fields->setCurrentIndex(field);
                // Setting the index from code does not emit activated, which Qt sends for a user's
                // choice, so the signal is sent by hand.
                emit fields->activated(field);
            }
            q->findChild<QLineEdit*>()->setText(filter);
            auto* view = q->findChild<QTableView*>();
            for (int r = 0; r < view->model()->rowCount(); ++r) listed << view->model()->index(r, 0).data().toString();
            // The dialog must be closed even when nothing matches, otherwise sendEvent would not
            // return and the test would hang.
            if (listed.isEmpty()) return q->reject();
            view->setCurrentIndex(view->model()->index(0, 0));
            q->findChild<QPushButton*>("OKBtn")->click();
        });
        QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QApplication::sendEvent(w.B_Condition, &f9);
        return std::make_pair(name, listed);
    };

    frame.selectType(3);
    w.Btn->click();
    ASSERT_TRUE(w.B_Condition->isVisible());
    // Field 1 searches by area, so S finds C2 and C3 although neither code begins with it. The
    // first row is picked, which is why the edit then holds C2.
    const auto [areaLookup, southern] = lookUp(1, "S");
    EXPECT_EQ(areaLookup, "QueryWinCUS_ARE");
    EXPECT_EQ(southern, QStringList({"C2", "C3"})) << "the customers of the areas matching the filter";
    EXPECT_EQ(w.B_Condition->text(), "C2");
    EXPECT_EQ(lookUp(0, "G").second, QStringList({"G1"})) << "searched by code";
    frame.selectType(0);
    EXPECT_EQ(lookUp(0, "").first, "Cus_Win") << "the other views keep the plain customer lookup";

    // Each stage's caption over its advances and items columns; a party column under its own.
    typeMarch(w.B_DD, w.E_DD);
    // The last lookup left its pick in this edit, and it would narrow the run if it stayed.
    w.B_Condition->clear();
    click(w, "btF3");
    ASSERT_GT(frame.mainTable().recordCount(), 0) << frame.lastError().toStdString();
    auto* header = qobject_cast<GroupedHeaderView*>(w.grid().horizontalHeader());
    ASSERT_NE(header, nullptr);
    const auto* model = qobject_cast<DataSetModel*>(w.grid().model());
    // Gives the grid column of a field, or -1 when the grid does not show it. Grid columns are
    // looked up here because the header counts those, not the fields of the table.
    const auto column = [&](const char* field) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldAt(c) == field) return c;
        return -1;
    };
    for (int stage = 0; stage < 4; ++stage) {
        static const char* const fields[4][2] = {{"AMTN_FIRST_IRP", "AMTN_FIRST_ARP"}, {"AMTN_IRP", "AMTN_ARP"},
                                                 {"AMTN_RCL_IRP", "AMTN_RCL_ARP"}, {"AMTN_LAST_IRP", "AMTN_LAST_ARP"}};
        const int irp = column(fields[stage][0]), arp = column(fields[stage][1]);
        ASSERT_GE(irp, 0);
        // The four captions have consecutive text numbers, 10120 to 10123, in the order of the
        // stages in the array above.
        EXPECT_EQ(header->groupTitle(irp), w.report().text(10120 + stage));
        // The run must consist of the two columns side by side; a column moved between them would
        // split the caption.
        EXPECT_EQ(header->runOf(irp), QList<int>({irp, arp}));
    }
    EXPECT_TRUE(header->groupTitle(column("CUS_SNM")).isEmpty());
    EXPECT_TRUE(header->isVisible());
    // A plain header serves as the measure: the caption row above the column titles has to make
    // this one taller.
    EXPECT_GT(header->sizeHint().height(), QHeaderView(Qt::Horizontal).sizeHint().height());
    // Grabbing renders the window, so the header's painting code is run too.
    EXPECT_FALSE(w.grab().isNull());
}

TEST_F(AccountWindowsTest, TheSupplierOverviewHasThreeTypesAndNoAreas) {
    // SetUp books receivables only, so the supplier side needs an item of its own. The single row
    // for V1 also shows that the items of C1 stay out.
    item({.side = "2", .no = "B1", .cus = "V1", .bilDd = QDate(2026, 3, 4), .amtn = "120"});
    TQenBQForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.ReportTypeCount, 3);
    EXPECT_EQ(w.report().formRcId(), "QENBQ");
    EXPECT_EQ(w.Btn, nullptr);
    EXPECT_LT(frame.mainTable().fieldIndex("AREA_NO"), 0);
    typeMarch(w.B_DD, w.E_DD);
    click(w, "btF3");
    ASSERT_EQ(frame.mainTable().recordCount(), 1);
    EXPECT_EQ(frame.mainTable().rowValue(0, frame.mainTable().fieldIndex("CUS_NO")).toString(), "V1");
}

TEST_F(AccountWindowsTest, TheStatementOpensBillsAndHandsAFaxOverToTheFaxEntry) {
    TQenASForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.ReportTypeCount, 3);
    frame.openDialog();
    frame.dialogControl("CHKPAGE")->checked = false;
    // Brings in the AMTN_FAX column and the fax rows; without it the row FX01 looked up below
    // would be missing.
    frame.dialogControl("INCLUDEFAX")->checked = true;
    ASSERT_TRUE(frame.confirmDialog());
    EXPECT_TRUE(frame.columnOrder().contains("AMTN_FAX"));
    typeMarch(w.B_DD, w.E_DD);
    w.B_Condition->setText("C1");
    w.E_Condition->setText("C1");
    click(w, "btF3");
    MMemTable& t = frame.mainTable();
    ASSERT_GT(t.recordCount(), 0) << frame.lastError().toStdString();
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    // Finds a row by bill number, since the order of the statement is not what is tested here. It
    // returns -1 for an absent number, so both numbers are asserted before they are used as an
    // index.
    const auto rowOf = [&](const QString& no) {
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.rowValue(r, t.fieldIndex("BIL_NO")).toString() == no) return r;
        return -1;
    };
    ASSERT_GE(rowOf("SA001"), 0);
    ASSERT_GE(rowOf("FX01"), 0);
    w.drillOut(model->index(rowOf("SA001"), model->columnOf("AMTN")));
    EXPECT_TRUE(opened_.isEmpty()) << "the amount column opens nothing";
    w.drillOut(model->index(rowOf("SA001"), model->columnOf("BIL_NO")));
    w.drillOut(model->index(rowOf("FX01"), model->columnOf("BIL_NO")));
    EXPECT_EQ(opened_, (QStringList{"InvSA:SA001", "QenAR::FAX_ID=FX01"}));
    // The closing balance nets the advance, unlike the overview: 900 + 1370 - 370 - 250 = 1650.
    // The 55 of the fax is not part of that figure.
    readBack(w.bar(), {"SA001", "FX01"}, {"SA001", "FX01", "1,370.00", "1,650.00"});

    // The salesman view works with its own list, so the customer range is hidden and its C1
    // cleared; left in place, it would be a condition the clerk can't see.
    frame.selectType(2);
    EXPECT_TRUE(w.EditPRD_DSC->isVisible());
    EXPECT_FALSE(w.B_Condition->isVisible());
    EXPECT_TRUE(w.B_Condition->text().isEmpty());
}

}  // namespace
