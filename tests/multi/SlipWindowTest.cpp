// The receipt and payment slip windows driven through their widgets (offscreen): a slip typed
// field by field and saved with F8, a stored slip shown as stored, edited and deleted; the
// other-account dialog and the note places of the line panel.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DataSetModel.h"
#include "MMemDBGrid.h"
#include "SlipFixture.h"
#include "multi/ui/QenAB.h"

using namespace qen;
using namespace qen::test;

namespace {

class SlipWindowTest : public SlipTest {
protected:
    void TearDown() override {
        window_.reset();
        SlipTest::TearDown();
    }
    TQenABForm& open(bool payment = false) {
        window_.reset(payment ? new TQenBBForm(ctx()) : new TQenABForm(ctx()));
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQenABForm& w() { return *window_; }
    SlipBill& slip() { return w().bill(); }
    DataSetModel& model() { return *w().Grid->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(QString::fromLatin1(field))); }
    QLineEdit* edit(const char* name) {
        auto* e = w().findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    void type(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void click(QPushButton* b) {
        b->click();
        QCoreApplication::processEvents();
    }
    // A new line of the party typed into the grid; the cell is left.
    void typeLine(const QString& cus) {
        MMemDBGrid* g = w().Grid;
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        const int row = slip().lines().recordCount() - 1;
        g->setCurrentIndex(cell(row, "CUS_NO"));
        model().setData(cell(row, "CUS_NO"), cus, Qt::EditRole);
        g->setCurrentIndex(cell(row, "REM"));
        QCoreApplication::processEvents();
    }
    QString count(const char* table) { return text(Sql(QString("SELECT COUNT(*) FROM %1").arg(table))); }

    std::unique_ptr<TQenABForm> window_;
};

}  // namespace

TEST_F(SlipWindowTest, ASlipTypedSavedShownEditedAndDeleted) {
    open();
    EXPECT_EQ(w().windowTitle(), LoadFormResourceStr(ctx(), "QENAB", 10000));
    const QString proposed = slip().head().asString("RP_NO").trimmed();
    EXPECT_FALSE(proposed.isEmpty());
    type("REMEdit", "from the window");
    typeLine("K1");
    EXPECT_EQ(slip().lines().asString("CUS_NO"), "K1");
    type("CACC_NOEdit", "C1");
    type("AMTN_BCEdit", "100");
    type("BACC_NOEdit", "B1");
    type("AMTN_BBEdit", "200");
    type("CHK1_NOEdit", "W1");
    EXPECT_EQ(slip().lines().asString("BACC_NO1"), "BK1") << "the note takes the customer's bank";
    type("AMTN_CHK1Edit", "30");
    type("END_DD1Edit", QDate::currentDate().addDays(40).toString("yyyy/MM/dd"));
    type("VOH_IDEdit", "01");
    typeLine("K2");
    type("CACC_NOEdit", "C1");
    type("AMTN_BCEdit", "20.005");
    EXPECT_EQ(slip().lines().asDecimal("AMTN_BC"), D("20.01")) << "rounded as it is entered";
    EXPECT_EQ(slip().head().asDecimal("AMTN"), D("350.01"));
    EXPECT_EQ(edit("TotalAMTN")->text(), "350.01");
    click(w().SaveBtn);
    ASSERT_EQ(count("MF_QEN"), "1") << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT RP_NO FROM MF_QEN")), proposed);
    EXPECT_EQ(count("TF_QEN"), "2");
    EXPECT_EQ(count("MF_BAC"), "3");
    EXPECT_EQ(text(Sql("SELECT RPC_NO FROM MF_CHK WHERE CHK_NO = 'W1'")), proposed);
    EXPECT_EQ(text(Sql("SELECT REM FROM MF_QEN")), "from the window");
    EXPECT_EQ(slip().head().state(), DataSetState::Insert) << "a new slip follows the saved one";

    // Shown again as stored.
    click(w().FirstBtn);
    EXPECT_EQ(slip().head().asString("RP_NO").trimmed(), proposed);
    EXPECT_FALSE(slip().head().isEditing());
    EXPECT_EQ(edit("REMEdit")->text(), "from the window");
    EXPECT_EQ(edit("TotalAMTN")->text(), "350.01");
    EXPECT_EQ(model().data(cell(0, "CUS_NO"), Qt::DisplayRole).toString().trimmed(), "Customer one");
    EXPECT_EQ(model().data(cell(0, "CUS_NO"), Qt::EditRole).toString().trimmed(), "K1");
    EXPECT_EQ(model().data(cell(1, "CUS_NO"), Qt::DisplayRole).toString().trimmed(), "Customer two");
    w().Grid->setCurrentIndex(cell(0, "REM"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit("AMTN_BCEdit")->text(), "100.00");
    EXPECT_EQ(edit("CHK1_NOEdit")->text(), "W1");
    EXPECT_EQ(w().LineLbl->text(), "1");
    EXPECT_FALSE(slip().head().isEditing()) << "moving between lines changes nothing";

    // An edit of the first line's cash.
    type("AMTN_BCEdit", "120");
    EXPECT_TRUE(slip().head().isEditing());
    click(w().SaveBtn);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN")), D("370.01")) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_BAC WHERE BB_NO = (SELECT BC_NO FROM TF_QEN WHERE ITM = 1)")), D("120"));
    EXPECT_FALSE(slip().head().isEditing());

    // The delete.
    prompts_.answers = {mrYes, mrYes};
    click(w().DeleteBtn);
    EXPECT_EQ(count("MF_QEN"), "0") << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("TF_QEN"), "0");
    EXPECT_EQ(count("MF_BAC"), "0");
    EXPECT_EQ(count("MF_CHK"), "0");
}

// The payment window: a supplier line with a bank amount and other accounts through the dialog;
// a note place cleared with Ctrl+n; a refused party keeps the grid on its cell.
TEST_F(SlipWindowTest, PaymentSlipWithOtherAccountsAndNotePlaces) {
    side_ = "2";
    open(true);
    EXPECT_EQ(w().objectName(), "TQenBBForm");
    typeLine("K1");
    EXPECT_EQ(w().Grid->currentIndex().column(), model().columnOf("CUS_NO")) << "a customer is refused on a payment";
    slip().lines().setValue("CUS_NO", "S1");
    ASSERT_TRUE(slip().leaveParty());
    type("BACC_NOEdit", "B1");
    type("AMTN_BBEdit", "80");
    type("CHK2_NOEdit", "P77");
    type("AMTN_CHK2Edit", "15");
    EXPECT_EQ(slip().head().asDecimal("AMTN_CHK"), D("15"));
    QTest::keyClick(&w(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(slip().lines().asString("CHK2_NO").trimmed().isEmpty());
    EXPECT_EQ(slip().head().asDecimal("AMTN_CHK"), D("0"));

    TQenAB1Form& d = w().otherDialog();
    d.load();
    d.table().append();
    d.table().setValue("ACC_NO", "6605");
    d.table().setValue("AMTN", D("0").toVariant());
    d.table().post();
    EXPECT_FALSE(d.ok()) << "an account without amount blocks OK";
    d.table().edit();
    d.table().setValue("AMTN", D("12.5").toVariant());
    d.table().post();
    EXPECT_EQ(d.TotalLbl->text(), "12.50");
    EXPECT_EQ(d.table().asString("ACC_NAME").trimmed(), "Other");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(slip().head().asDecimal("AMTN_OTHER"), D("12.5"));
    w().Grid->setCurrentIndex(cell(0, "REM"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w().OthTotal->text(), "12.50");
    click(w().SaveBtn);
    ASSERT_EQ(count("MF_QEN"), "1") << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT ADD_ID FROM TF_BAC")), "-");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_ID = '2'")), D("12.5"));
}
