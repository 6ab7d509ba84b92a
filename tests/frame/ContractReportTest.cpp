// A sales report made only of the frame's pieces, driven through its window: two report types
// with settings of their own, a checked date condition, groups with subtotals and a sort that
// keeps them, group heads, a graph of two series, a quantity and a price column in their
// decimals, footer lines, a user-defined field shown with F5, the user's visibility level, and
// rights that refuse the export.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MForm.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "ScopedProgramRights.h"
#include "ReportFormats.h"
#include "ReportGraph.h"
#include "ReportGraphView.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "common/Rights.h"

using namespace qen;

namespace {

// The window: type 0 by customer, type 1 by salesman; the cut-off date is each type's setting.
class TSalesForm : public MForm {
public:
    // The order here matters. AddToFldInfoTable is filled before defineTables() asks the frame for
    // extra fields, and the tables exist before the model and the graph are bound to them. The
    // callbacks are in place before loadSettings(). layout() uses bar, so no type change may reach
    // OnMakeSelectType until the bar is created.
    explicit TSalesForm(CompanyContext& ctx) : MForm(ctx), frame(ctx, "QENZZ", this) {
        FormName = "UTS";
        frame.ReportTypeCount = 2;
        frame.F2LabelToolFunctionID = {"1.Cut-off date,MDateEdit,ED_DATE"};
        frame.AddToFldInfoTable = {"ORVDATA,T_SALE_Z"};
        frame.GroupFieldName = "GROUP";
        frame.Tag = 2;  // the user's own bills
        frame.PrintExtras.footerLines = {"Checked by ________"};
        // The dialog has one control, so neither callback checks its name. With a second line in
        // F2LabelToolFunctionID both would need a test such as c.is("ED_DATE"), or the values
        // would overwrite each other.
        frame.F2UserInitValue = [this](DialogControl& c, const QString&) { c.text = cutOff; };
        frame.F2ReturnUser = [this](DialogControl& c, const QString&) { cutOff = c.text; };
        // Stored as type and date, for example "0,2026/01/31". Loading takes what follows the
        // first comma, so a type without stored settings, whose text is empty, sets cutOff back to
        // empty rather than keeping the other type's date.
        frame.SaveUserData = [this](QString& t) { t = QStringLiteral("%1,%2").arg(frame.reportType()).arg(cutOff); };
        frame.LoadUserData = [this](const QString& t, int) { cutOff = t.section(u',', 1); };
        frame.OnMakeSelectType = [this](int type) { layout(type); };
        frame.OnMakeTable = [this] { make(); };
        defineTables();
        bar = new FunctionButtonsBar(frame, this);
        grid = new QTableView(this);
        model = new DataSetModel(&frame.mainTable(), this);
        grid->setModel(model);
        graph = new ReportGraphView(frame.graphTable(), this);
        // make() fills the graph table during the run, so the view is redrawn when the run has
        // finished.
        connect(&frame, &TFunctionButtons::runFinished, graph, &ReportGraphView::refresh);
        frame.loadSettings();
        bar->setGrid(grid, model);
        layout(frame.reportType());
    }
    TFunctionButtons frame;
    FunctionButtonsBar* bar;
    QTableView* grid;
    DataSetModel* model;
    ReportGraphView* graph;
    QString cutOff;

private:
    // The statement's order, the GROUP value and the key column of the layout all come from this
    // one name, so they cannot disagree. Its result changes with the report type, so it must be
    // asked again for each run.
    QString key() const { return frame.reportType() == 0 ? QStringLiteral("CUS_NO") : QStringLiteral("SAL_NO"); }
    void defineTables() {
        MMemTable& t = frame.mainTable();
        for (const char* f : {"CUS_NO", "SAL_NO", "BIL_NO", "GROUP"})
            t.addField(ReportField(ctx().record, {f, FieldType::String, 12, f}));
        for (const char* f : {"QTY", "UP", "AMTN"}) t.addField(ReportField(ctx().record, {f, FieldType::Decimal, 0, f}));
        // The user fields of T_SALE_Z join the table's own fields here, before open(), so that
        // make() can copy XNOTE into the rows.
        frame.TableAddFields(t);
        t.open();
        MMemTable& heads = frame.groupHeadTable();
        heads.addField({"GROUP", FieldType::String, 12});
        heads.addField({"TABLEHEAD1", FieldType::String, 60});
        heads.open();
        MMemTable& g = frame.graphTable();
        g.addField({"MEASURE", FieldType::String, 20});
        g.addField({"LABEL", FieldType::String, 20});
        g.addField({"VALUE", FieldType::Decimal, 0, "Value"});
        g.open();
        frame.TableDefined = true;
    }
    // Called at the end of construction and again on a type change. The columns, keys, sums and
    // heading are set on the frame first, because applyColumns() then brings the grid in line with
    // them.
    void layout(int type) {
        frame.setColumnOrder({key(), "BIL_NO", "QTY", "UP", "AMTN"});
        frame.setKeyColumns({key()});
        frame.setSumColumns(1, {"QTY", "AMTN"});
        frame.setHeading(1, type == 0 ? "Sales by customer" : "Sales by salesman");
        bar->applyColumns();
    }
    // Reads the bills once, appending a row for each and adding up its group at the same time,
    // then writes one head row and two graph rows per group from the sums. GROUP holds the same
    // key in the main and the head table, which is how a head finds its rows.
    void make() {
        // AddSQLString gives either an empty text or a list that begins with its own comma, so it
        // follows A.AMTN directly.
        Sql sql("SELECT A.BIL_NO, A.CUS_NO, A.SAL_NO, A.QTY, A.UP, A.AMTN" + frame.AddSQLString("TABLE='T_SALE_Z'") +
                " FROM T_SALE A LEFT OUTER JOIN T_SALE_Z ON T_SALE_Z.BIL_NO = A.BIL_NO WHERE ");
        // This condition stands straight after WHERE and the date condition starts with AND, so it
        // has to come first.
        sql.add(UserFilterSql(ctx(), "A.USR", frame.Tag));
        // The bound is the start of the next day: a cut-off of 2026/01/31 asks for BIL_DD before
        // 2026/02/01 00:00, which keeps bills from any hour of the 31st. An empty cut-off gives no
        // valid date and so no condition.
        if (const QDate d = R_TWtoChina(ctx(), cutOff); d.isValid())
            sql.add(" AND A.BIL_DD < ?", {QDateTime(d.addDays(1), QTime(0, 0))});
        // Sorting by the group key first keeps the rows of a group together, as the subtotals
        // need; the bill number fixes the order inside a group.
        sql.add(" ORDER BY A." + key() + ", A.BIL_NO");
        MQuery q(ctx().orvDataName());
        q.setSql(sql);
        MMemTable &r = frame.mainTable(), &heads = frame.groupHeadTable();
        // All three tables are emptied before reading, otherwise a second F3 would add its rows to
        // those of the first.
        r.emptyTable();
        heads.emptyTable();
        frame.graphTable().emptyTable();
        GraphTableWriter graphRows(frame.graphTable());
        // Keyed by group, with the quantity first and the amount second. QMap iterates in key
        // order, so heads and graph categories come out as C1, C2 whatever order the rows had.
        QMap<QString, QPair<Decimal, Decimal>> sums;
        q.forEachRow([&](const DataSet& row) {
            const QString k = row.value(key()).toString();
            r.append();
            for (const char* f : {"BIL_NO", "CUS_NO", "SAL_NO", "QTY", "UP", "AMTN"}) r.setValue(f, row.value(f));
            r.setValue("GROUP", k);
            frame.DataMove("TABLE='T_SALE_Z'", row, r);
            r.post();
            // By customer and without a cut-off, C1 adds 2.5 and 1 to a quantity of 3.5 and 25.31
            // and 100 to an amount of 125.31; C2 reaches 7 and 26.
            sums[k].first += Decimal::fromVariant(row.value("QTY"));
            sums[k].second += Decimal::fromVariant(row.value("AMTN"));
        });
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            heads.append();
            heads.setValue("GROUP", it.key());
            heads.setValue("TABLEHEAD1", "Group " + it.key());
            heads.post();
            graphRows.add("Quantity", it.key(), it->first);
            graphRows.add("Amount", it.key(), it->second);
        }
        // Appending leaves the table on its last row, so the run ends by going back to the first.
        r.first();
    }
};

// Holds a small sales table whose rows tell the filters apart, a granted set of rights, a prompter
// that records messages and a temporary directory for output. The helpers work through the
// window's own controls, so the tests take the clerk's path.
class ContractReportTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // The decimals must be set before a TSalesForm is built, because its fields are made from
        // this record in the constructor.
        ctx().record.QtyPoint = 3;
        ctx().record.UpPoint = 4;
        ctx().record.AmtPoint = 2;
        ctx().record.LanguageNo = 2;
        company().exec(Sql("CREATE TABLE T_SALE (BIL_NO VARCHAR(12) NOT NULL, BIL_DD TIMESTAMP, CUS_NO VARCHAR(12), "
                           "SAL_NO VARCHAR(12), QTY NUMERIC(28,8), UP NUMERIC(28,8), AMTN NUMERIC(28,8), USR VARCHAR(20), "
                           "PRIMARY KEY (BIL_NO))"));
        company().exec(Sql("CREATE TABLE T_SALE_Z (BIL_NO VARCHAR(12) NOT NULL, XNOTE VARCHAR(20), PRIMARY KEY (BIL_NO))"));
        // B4 belongs to another user and must not appear in these reports. B2 is dated February,
        // so a January cut-off drops it. B3 is the one bill with a row in T_SALE_Z. Customers and
        // salesmen cross, so the two report types give different orders.
        const struct {
            const char *no, *cus, *sal, *qty, *up, *amtn, *usr;
            QDate dd;
        } sales[] = {{"B1", "C1", "S1", "2.5", "10.1234", "25.31", "ADMIN", {2026, 1, 10}},
                     {"B2", "C1", "S2", "1", "100", "100", "ADMIN", {2026, 2, 10}},
                     {"B3", "C2", "S1", "4", "5", "20", "ADMIN", {2026, 1, 20}},
                     {"B4", "C2", "S1", "1", "1", "1", "OTHER", {2026, 1, 5}},
                     {"B5", "C2", "S2", "3", "2", "6", "ADMIN", {2026, 1, 25}}};
        for (const auto& s : sales)
            company().exec(Sql("INSERT INTO T_SALE (BIL_NO, BIL_DD, CUS_NO, SAL_NO, QTY, UP, AMTN, USR) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                               {s.no, QDateTime(s.dd, QTime(0, 0)), s.cus, s.sal, QVariant::fromValue(Decimal::fromString(s.qty)),
                                QVariant::fromValue(Decimal::fromString(s.up)), QVariant::fromValue(Decimal::fromString(s.amtn)), s.usr}));
        company().exec(Sql("INSERT INTO T_SALE_Z (BIL_NO, XNOTE) VALUES ('B3', 'rush')"));
    }
    // F2 through the dialog's date edit, confirmed with OK.
    void setCutOff(TSalesForm& w, const QString& typed) {
        // F2 opens a modal dialog, and keyClick does not return until it is closed. The timer is
        // therefore set beforehand and fires inside the dialog's own event loop.
        QTimer::singleShot(0, &w, [&] {
            auto* dlg = qobject_cast<ConditionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            auto* date = qobject_cast<MDateEdit*>(dlg->widgetOf("ED_DATE"));
            ASSERT_NE(date, nullptr);
            date->clear();
            QTest::keyClicks(date, typed);
            QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // A refused date leaves the dialog open. It is cancelled here, as nothing else would
            // end the modal loop and the test would hang.
            if (dlg->isVisible()) dlg->reject();
        });
        QTest::keyClick(w.bar, Qt::Key_F2);
    }
    // Collects the display text rather than the stored value, so the tests see 2.5 as "2.500" with
    // three decimals.
    QStringList column(TSalesForm& w, const char* field) {
        QStringList out;
        const MMemTable& t = w.frame.mainTable();
        for (int r = 0; r < t.recordCount(); ++r) out << t.displayTextAt(r, t.fieldIndex(field));
        return out;
    }
    void chooseType(TSalesForm& w, int type) {
        auto* types = w.bar->findChild<QComboBox*>("ReportType");
        types->setCurrentIndex(type);
        // setCurrentIndex does not emit activated(), which Qt keeps for a choice by the user, so
        // the signal is sent by hand.
        emit types->activated(type);
    }
    // Rights are granted for UTS alone, the FormName the window sets; another program code would
    // get an empty text.
    test::ScopedProgramRights rights{[](const QString& pgm) { return pgm == "UTS" ? QString("YYYYYY") : QString(); }};
    ScriptedPrompter prompts;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ContractReportTest, TwoTypesKeepTheirSettingsAndRunWhenAsked) {
    TSalesForm w(ctx());
    w.show();
    EXPECT_EQ(w.frame.mainTable().recordCount(), 0) << "nothing runs before F3";

    // February has no 30th day, so the text has the right form but is no date. The dialog refuses
    // it and cutOff stays empty.
    setCutOff(w, "2026/02/30");
    EXPECT_EQ(prompts.shown.size(), 1) << "a date that cannot be read is refused";
    EXPECT_EQ(w.cutOff, "");
    setCutOff(w, "2026/1/31");
    EXPECT_EQ(w.cutOff, "2026/01/31");
    QTest::keyClick(w.bar, Qt::Key_F3);
    EXPECT_EQ(column(w, "BIL_NO"), (QStringList{"B1", "B3", "B5"})) << "before the cut-off, the user's own bills";

    chooseType(w, 1);
    EXPECT_EQ(w.frame.mainTable().recordCount(), 0) << "the other type's rows are gone";
    EXPECT_EQ(w.cutOff, "") << "type 1 has no settings yet";
    EXPECT_EQ(w.model->fieldAt(0), "SAL_NO");
    QTest::keyClick(w.bar, Qt::Key_F3);
    // With no cut-off B2 is back. S1 has B1 and B3, S2 has B2 and B5.
    EXPECT_EQ(column(w, "BIL_NO"), (QStringList{"B1", "B3", "B2", "B5"}));
    // Type 1 gets its date without a run. Switching to type 0 and back shows that OK alone stored
    // it.
    setCutOff(w, "2026/01/20");
    chooseType(w, 0);
    EXPECT_EQ(w.cutOff, "2026/01/31");
    chooseType(w, 1);
    EXPECT_EQ(w.cutOff, "2026/01/20");
}

TEST_F(ContractReportTest, GroupsSubtotalsSortGraphFormatsAndFootersReachPrintAndSpreadsheet) {
    TSalesForm w(ctx());
    w.show();
    QTest::keyClick(w.bar, Qt::Key_F3);
    ASSERT_EQ(column(w, "BIL_NO"), (QStringList{"B1", "B2", "B3", "B5"}));
    EXPECT_EQ(column(w, "QTY"), (QStringList{"2.500", "1.000", "4.000", "3.000"})) << "quantities in their decimals";
    EXPECT_EQ(column(w, "UP").first(), "10.1234") << "prices in theirs";

    // F6 on the amounts: the rows are sorted within their customer.
    w.grid->setCurrentIndex(w.model->index(0, w.model->columnOf("AMTN")));
    QTest::mouseClick(w.bar->button("btF6"), Qt::LeftButton);
    // C1 keeps 25.31 before 100, while C2 turns to 6 before 20. A sort over the whole table would
    // have put B5 first.
    EXPECT_EQ(column(w, "BIL_NO"), (QStringList{"B1", "B2", "B5", "B3"}));

    EXPECT_EQ(w.graph->seriesCount(), 2);
    EXPECT_EQ(w.graph->categories(), (QStringList{"C1", "C2"}));

    const QString xlsx = dir.filePath("sales.xlsx");
    w.bar->exportXlsx(xlsx);
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    const QString styles = QString::fromUtf8(zip.read("xl/styles.xml"));
    for (const char* text : {"Group C1", "Group C2", "Checked by ________", "Sales by customer"})
        EXPECT_TRUE(strings.contains(text)) << text;
    EXPECT_TRUE(strings.contains(SubtotalCaption(2)));
    // The closing quote belongs to the attribute in the XML. Without it the format with three
    // decimals would also be found inside the one with four.
    EXPECT_TRUE(styles.contains("#,##0.000\"") && styles.contains("#,##0.0000\"")) << styles.toStdString();

    MPrintWindow print(ctx());
    print.setLayout(FrameReportLayout(w.frame, "Sales"));
    print.data = FrameReportData(w.frame);
    ASSERT_TRUE(print.renderToPdf(dir.filePath("sales.pdf"))) << print.errorText().toStdString();
    EXPECT_EQ(print.pageCount(), 1);
    const QString page = print.pageText(0);
    for (const char* text : {"Group C2", "2.500", "10.1234", "Checked by", "Sales by customer"})
        EXPECT_TRUE(page.contains(text)) << text << "\n" << page.toStdString();
    w.frame.PageSwitch1 = w.frame.PageSwitch2 = 0;  // one customer per page
    // Layout and data are built again because the earlier ones were made before the page switch
    // changed. Two customers now give two pages.
    print.setLayout(FrameReportLayout(w.frame, "Sales"));
    print.data = FrameReportData(w.frame);
    ASSERT_TRUE(print.renderToPdf(dir.filePath("paged.pdf")));
    EXPECT_EQ(print.pageCount(), 2);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}

TEST_F(ContractReportTest, AUserFieldComesWithF5AndRightsRefuseTheExport) {
    TSalesForm w(ctx());
    w.show();
    QTest::keyClick(w.bar, Qt::Key_F3);
    w.frame.defineColumns({"CUS_NO", "BIL_NO", "XNOTE", "AMTN"});
    // The first run did not select XNOTE, so the report has to run again before the new column has
    // values. Only B3, the third row, has a note.
    QTest::keyClick(w.bar, Qt::Key_F3);
    EXPECT_EQ(column(w, "XNOTE"), (QStringList{"", "", "rush", ""}));
    EXPECT_EQ(w.model->fieldAt(2), "XNOTE");

    w.frame.GridRights = "YYYNY";
    // Setting the same buttons again makes the bar work out their state under the new rights.
    w.frame.setVisibleButtons(w.frame.visibleButtons());
    EXPECT_FALSE(w.bar->button("btExcel")->isEnabled());
    const QString xlsx = dir.filePath("refused.xlsx");
    w.bar->exportXlsx(xlsx);
    EXPECT_FALSE(QFile::exists(xlsx));
    EXPECT_EQ(prompts.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 10342)});
    EXPECT_FALSE(w.frame.exportXlsx(xlsx)) << "refused by the frame itself, not only by the bar";
    QString why;
    // The N in the fourth place of GridRights stops the export only; the PDF counts as print and
    // is still allowed.
    EXPECT_TRUE(FramePrintToPdf(w.frame, "Sales", dir.filePath("allowed.pdf"), &why)) << why.toStdString();
}
