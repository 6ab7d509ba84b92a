// The columns of the frame's result: the user's choice of columns (F5), kept per report type, never
// offering the fields the window hides, and the user-defined fields of the suite's extra-field
// tables, selected only while shown and copied into the result.
#include <QApplication>
#include <QListWidget>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include "AccessRights.h"
#include "ColumnDefineDialog.h"
#include "DataSetModel.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// Runs a small report over bills and their user fields and follows a choice of columns from the
// frame into the statement, the result and the stored settings. build() gives a frame its fields
// and its OnMakeTable, so a second frame built the same way can stand for the next window. Each
// run adds the field list it asked for to selects, which is how the tests see whether user fields
// were read at all.
class FrameColumnsTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        company().exec(Sql("CREATE TABLE T_BILL (BIL_NO VARCHAR(12) NOT NULL, AMTN NUMERIC(28,8), PRIMARY KEY (BIL_NO))"));
        company().exec(Sql("CREATE TABLE T_BILL_Z (BIL_NO VARCHAR(12) NOT NULL, XNOTE VARCHAR(20), XQTY NUMERIC(28,8), "
                           "PRIMARY KEY (BIL_NO))"));
        company().exec(Sql("INSERT INTO T_BILL (BIL_NO, AMTN) VALUES ('B1', 10), ('B2', 20)"));
        // B1 has no row here, so the outer join returns it with a null XNOTE instead of dropping
        // it.
        company().exec(Sql("INSERT INTO T_BILL_Z (BIL_NO, XNOTE, XQTY) VALUES ('B2', 'rush', 3.5)"));
    }
    // A report over T_BILL with the user fields of T_BILL_Z, as a window builds one.
    void build(TFunctionButtons& f) {
        f.ReportTypeCount = 2;
        f.InVisibleFlds = "BIL_ID";
        // The second table does not exist. It must add no field and raise no error, since a
        // company may lack an extra-field table.
        f.AddToFldInfoTable = {"ORVDATA,T_BILL_Z", "ORVDATA,T_NO_SUCH_Z"};
        MMemTable& t = f.mainTable();
        t.addField({"BIL_NO", FieldType::String, 12, "Bill"});
        t.addField({"BIL_ID", FieldType::String, 2, "Kind"});
        t.addField({"AMTN", FieldType::Decimal, 0, "Amount"});
        // Has to follow AddToFldInfoTable, which names the tables to look in, and precede open().
        f.TableAddFields(t);
        t.open();
        f.setColumnOrder({"BIL_NO", "AMTN"});
        f.OnMakeTable = [this, &f] {
            // Empty while no user field is shown, otherwise a list with a leading comma, so it can
            // be put straight after A.AMTN.
            selects << f.AddSQLString("TABLE='T_BILL_Z'");
            MQuery q(ctx().orvDataName());
            q.setSql(Sql("SELECT A.BIL_NO, A.AMTN" + selects.last() +
                         " FROM T_BILL A LEFT OUTER JOIN T_BILL_Z ON T_BILL_Z.BIL_NO = A.BIL_NO ORDER BY A.BIL_NO"));
            q.setFieldType("AMTN", FieldType::Decimal);
            MMemTable& r = f.mainTable();
            r.emptyTable();
            q.forEachRow([&](const DataSet& row) {
                r.append();
                r.setValue("BIL_NO", row.value("BIL_NO"));
                r.setValue("AMTN", row.value("AMTN"));
                // Called for every row, also in runs whose statement holds no user field.
                f.DataMove("TABLE='T_BILL_Z'", row, r);
                r.post();
            });
        };
    }
    QStringList selects;
};

}  // namespace

TEST_F(FrameColumnsTest, UserFieldsAreSelectedOnlyWhileShownAndCopiedIntoTheResult) {
    ScriptedPrompter prompts;
    TFunctionButtons f(ctx(), "QENZZ");
    build(f);
    EXPECT_TRUE(f.mainTable().hasField("XNOTE") && f.mainTable().hasField("XQTY")) << "the key field is not a user field";
    EXPECT_FALSE(f.mainTable().hasField("T_NO_SUCH_Z"));
    // Three fields of the window plus XNOTE and XQTY; BIL_NO of T_BILL_Z is not added a second
    // time.
    EXPECT_EQ(f.mainTable().fieldDefs().size(), 5);
    ASSERT_EQ(f.runReport(), TFunctionButtons::RunResult::Done) << f.lastError().toStdString();
    EXPECT_EQ(selects.last(), "") << "no join for user fields nobody sees";

    EXPECT_EQ(f.choosableColumns(), (QStringList{"BIL_NO", "AMTN", "XNOTE", "XQTY"})) << "a hidden field is never offered";
    // BIL_ID is hidden by the window and NO_SUCH is no field, so both are dropped without a
    // message and the other two keep the order given.
    f.defineColumns({"XNOTE", "BIL_NO", "BIL_ID", "NO_SUCH"});
    EXPECT_EQ(f.columnOrder(), (QStringList{"XNOTE", "BIL_NO"}));
    EXPECT_TRUE(f.NeedRebuild) << "the result was made without the field";
    ASSERT_EQ(f.runReport(), TFunctionButtons::RunResult::Done) << f.lastError().toStdString();
    // XQTY is known to the frame but not shown, so it is not selected.
    EXPECT_EQ(selects.last(), ", T_BILL_Z.XNOTE AS XNOTE");
    MMemTable& r = f.mainTable();
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_TRUE(r.rowValue(0, r.fieldIndex("XNOTE")).isNull());
    EXPECT_EQ(r.rowValue(1, r.fieldIndex("XNOTE")).toString(), "rush");
    EXPECT_EQ(f.AddSQLString("TABLE='OTHER_Z'"), "");
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}

// F5 through its dialog: the user's columns are kept per type and read back by the next window.
TEST_F(FrameColumnsTest, TheUsersColumnsAreKeptPerType) {
    ScriptedPrompter prompts;
    QWidget form;
    TFunctionButtons f(ctx(), "QENZZ");
    build(f);
    // Reads the stored settings first, as a window does on opening, before the user changes
    // anything.
    f.loadSettings();
    FunctionButtonsBar bar(f, &form);
    auto* grid = new QTableView(&form);
    DataSetModel model(&f.mainTable());
    grid->setModel(&model);
    bar.setGrid(grid, &model);
    QStringList offered;
    // defineColumns() blocks in a modal dialog, so the timer is set first and does the user's work
    // from inside it.
    QTimer::singleShot(0, &bar, [&] {
        auto* dlg = qobject_cast<ColumnDefineDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QListWidget* list = dlg->list();
        for (int i = 0; i < list->count(); ++i) offered << list->item(i)->data(Qt::UserRole).toString();
        list->item(2)->setCheckState(Qt::Checked);  // XNOTE
        list->setCurrentRow(2);
        // Two steps up take XNOTE from the third place to the first, ahead of BIL_NO and AMTN.
        // XQTY stays unchecked and is left out.
        dlg->moveCurrent(-1);
        dlg->moveCurrent(-1);
        dlg->accept();
    });
    bar.defineColumns();
    EXPECT_EQ(offered, (QStringList{"BIL_NO", "AMTN", "XNOTE", "XQTY"}));
    EXPECT_EQ(f.columnOrder(), (QStringList{"XNOTE", "BIL_NO", "AMTN"}));
    EXPECT_EQ(model.fieldAt(0), "XNOTE");
    f.selectType(1);
    EXPECT_EQ(f.columnOrder(), (QStringList{"BIL_NO", "AMTN"})) << "type 1 has the window's columns";

    // A new frame starts on type 0, so it must find the columns stored there and not the default
    // ones that type 1 still has.
    TFunctionButtons again(ctx(), "QENZZ");
    build(again);
    again.loadSettings();
    EXPECT_EQ(again.columnOrder(), (QStringList{"XNOTE", "BIL_NO", "AMTN"}));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}
