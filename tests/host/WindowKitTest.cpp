// The window kit: edits bound to a dataset, the lines grid, lookups and the window base.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "MForm.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "WindowMessages.h"

using namespace qen;

namespace {
// Drives the widgets through the signals, model calls and window messages that a user's actions
// would cause, then reads the dataset or rows behind them. The first two tests use in-memory
// tables; the fixture's tests need a company database, and the lookup tests fill CUST before
// searching. Where a message is expected, a ScriptedPrompter collects it to be counted. The table
// built here opens empty, and the grid test appends its own line.
void lines(MMemTable& m) {
    m.addField({"ITM", FieldType::Integer});
    m.addField({"ACC_NO", FieldType::String});
    FieldDef amt{"AMT", FieldType::Decimal};
    amt.displayFormat = ",0.00";
    m.addField(amt);
    m.open();
}
}  // namespace

TEST(WindowKit, HeadPanelEditsFollowTheDatasetAndWriteBack) {
    MMemTable bill;
    bill.addField({"CUS_NO", FieldType::String});
    bill.addField({"RP_DD", FieldType::DateTime});
    bill.addField({"AMTN", FieldType::Decimal});
    bill.open();
    bill.append();
    bill.setValue("CUS_NO", "C1");
    bill.setValue("RP_DD", QDate(2026, 11, 3));
    bill.setValue("AMTN", "1234.5");
    bill.post();
    CompanyContext ctx;
    HeadPanel head(ctx, &bill, 2);
    QLineEdit* cus = head.text("CUS_NO", "Customer");
    MDateEdit* dd = head.date("RP_DD", "Date");
    MCurrencyEdit* amt = head.amount("AMTN", "Amount");
    head.refresh();
    EXPECT_EQ(cus->text(), "C1");
    EXPECT_EQ(dd->date(), QDate(2026, 11, 3));
    EXPECT_EQ(amt->value(), Decimal::fromString("1234.5"));

    cus->setText("C2");
    // setText does not emit editingFinished, so the test emits it; the write-back hangs on that
    // signal.
    emit cus->editingFinished();
    EXPECT_EQ(bill.state(), DataSetState::Edit);
    EXPECT_EQ(bill.asString("CUS_NO"), "C2");

    ScriptedPrompter prompts;
    dd->setText("2026/13/45");
    emit dd->editingFinished();
    EXPECT_EQ(prompts.shown.size(), 1) << "a bad date is refused with a message";
    EXPECT_EQ(bill.asDateTime("RP_DD").date(), QDate(2026, 11, 3));
    EXPECT_EQ(dd->date(), QDate(2026, 11, 3)) << "the edit shows the kept value again";
    // Cancel drops the whole pending edit, so C2 goes too, and the edit follows without a
    // refresh() call.
    bill.cancel();
    EXPECT_EQ(cus->text(), "C1");

    // Typing into two edits and leaving the first keeps what was typed into the second.
    cus->setText("C9");
    // QLineEdit::setText resets the modified flag, so the flag must be set after it for the text
    // to count as typed.
    cus->setModified(true);
    amt->setText("77");
    amt->setModified(true);
    // AMTN still holds 1234.5 when CUS_NO is written, so reloading the amount edit at this point
    // would lose the 77.
    emit cus->editingFinished();
    EXPECT_EQ(amt->text(), "77");
    emit amt->editingFinished();
    EXPECT_EQ(bill.asString("CUS_NO"), "C9");
    EXPECT_EQ(bill.asDecimal("AMTN"), Decimal(77));
    bill.post();
    EXPECT_EQ(amt->text(), "77.00");
}

TEST(WindowKit, LinesGridAddsAndDeletesByRightsAndKeepsReadOnlyCells) {
    MMemTable m;
    lines(m);
    MMemDBGrid grid;
    grid.setDataSet(&m, {"ITM", "ACC_NO", "AMT"});
    grid.setCellReadOnly([](int, const QString& f) { return f == "ITM"; });
    EXPECT_TRUE(grid.appendLine());
    DataSetModel* model = grid.dataModel();
    // Column numbers follow the field list given to setDataSet: 1 is ACC_NO, 2 is AMT.
    EXPECT_TRUE(model->setData(model->index(0, 1), "1101", Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(0, 2), "1500", Qt::EditRole));
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    m.post();
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), "1,500.00");
    {
        ScriptedPrompter prompts;
        EXPECT_FALSE(model->setData(model->index(0, 2), "abc", Qt::EditRole));
        EXPECT_EQ(prompts.shown.size(), 1);
        // Ends whatever edit the refused value left open, so the rights checks start from the
        // posted line.
        m.cancel();
    }
    grid.canAppend = false;
    EXPECT_FALSE(grid.appendLine());
    grid.canDelete = false;
    EXPECT_FALSE(grid.deleteLine());
    grid.canDelete = true;
    EXPECT_TRUE(grid.deleteLine());
    // The second append was refused, so deleting one line empties the table.
    EXPECT_TRUE(m.isEmpty());
}

class WindowKitDbTest : public test::CompanyTest {};

TEST_F(WindowKitDbTest, LookupOffersRowsOfItsConditionAndFindsDetails) {
    for (auto [c, n, stop] : {std::tuple{"C1", "Alpha Trading", ""}, {"C2", "Beta's Goods", ""}, {"C3", "Gamma", "X"}})
        company().exec(Sql("INSERT INTO CUST (CUS_NO, NAME, SNM) VALUES (?, ?, ?)", {c, n, stop}));
    MQueryWindow q(ctx(), ctx().orvDataName(), "CUST", "CUS_NO", "NAME");
    // COALESCE keeps customers whose SNM is NULL: NULL <> 'X' is not true in SQL and would drop
    // them.
    q.condition = Sql("COALESCE(SNM, '') <> ?", {"X"});
    q.search("");
    EXPECT_EQ(q.rows().recordCount(), 2);
    q.search("Beta's");
    ASSERT_EQ(q.rows().recordCount(), 1);
    EXPECT_EQ(q.rows().asString("CUS_NO"), "C2");
    EXPECT_EQ(q.detailOf("C1"), "Alpha Trading");
    EXPECT_EQ(q.detailOf("C3"), "") << "rows outside the condition are not found";
    // A table name cannot be passed as an SQL parameter, so the constructor must refuse one that
    // is not a plain name.
    EXPECT_THROW(MQueryWindow(ctx(), ctx().orvDataName(), "CUST; DROP TABLE CUST", "CUS_NO", "NAME"), DataSetError);
}

TEST_F(WindowKitDbTest, LookupListsAFewThousandRowsPageByPageAndFiltersThemAll) {
    // Adding 10000 gives codes of equal length, C10001 to C13000, so text order equals numeric
    // order.
    company().exec(Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO CUST (CUS_NO, NAME) SELECT 'C' || (10000 + i), 'Customer ' || i FROM n"));
    MQueryWindow q(ctx(), ctx().orvDataName(), "CUST", "CUS_NO", "NAME");
    q.search("");
    q.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&q));
    auto* view = q.findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 200) << "the window opens with one page";
    view->scrollToBottom();
    QCoreApplication::processEvents();
    ASSERT_EQ(view->model()->rowCount(), 400) << "scrolling to the end reads the next page";
    // Rows count from 0, so row 200 is the first of the second page: i = 201, code C10201.
    EXPECT_EQ(q.rows().rowValue(200, 0).toString(), "C10201");

    // Customer 2999 lies far beyond the 400 rows read so far, so filtering only those would find
    // nothing.
    q.findChild<QLineEdit*>()->setText("Customer 2999");
    ASSERT_EQ(view->model()->rowCount(), 1) << "the typed filter is searched in the whole table";
    EXPECT_EQ(q.rows().asString("CUS_NO"), "C12999");
}

TEST_F(WindowKitDbTest, FormChecksRightsAndReceivesMessages) {
    struct Probe : MForm {
        using MForm::MForm;
        QStringList got;
        void windowMessage(int m, const QString& t, int) override { got << QString::number(m) + ":" + t; }
    } form(ctx());
    form.FormRcID = "QENAA";
    form.FormName = "UAA";
    // The service is shared by all forms, so it is copied here and put back below; otherwise later
    // tests would run with the stub.
    const auto installed = MForm::rightsService();
    // The two answers differ only in their first letter, so that position decides whether the form
    // may open.
    MForm::rightsService() = [](CompanyContext&, const QString& pgm) { return pgm == "UAA" ? "YNNNNN" : "NNNNNN"; };
    EXPECT_TRUE(form.mayOpen());
    form.FormName = "UBA";
    {
        ScriptedPrompter prompts;
        EXPECT_FALSE(form.mayOpen());
        EXPECT_EQ(prompts.shown.size(), 1);
    }
    MForm::rightsService() = installed;
    const int h = WindowRegistry::add(&form);
    WindowRegistry::send(h, WM_OPENWITHPARAM, "RT0001");
    // Read straight after send, without processing events, so delivery has to be synchronous.
    EXPECT_EQ(form.got, QStringList{"2024:RT0001"});
}
