// The other expense and income windows driven through their widgets (offscreen): a bill typed
// field by field and saved, a stored bill shown as stored, an edit, a delete, and the hand-over of
// a bill that does not exist.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "DataSetModel.h"
#include "ExpenseBillFixture.h"
#include "MMemDBGrid.h"
#include "expense/ui/Pay.h"
#include "expense/ui/QenExp.h"

using namespace qen;
using namespace qen::test;

namespace {

class ExpenseWindowTest : public ExpenseBillTest {
protected:
    void TearDown() override {
        window_.reset();
        ExpenseBillTest::TearDown();
    }
    TQENEXPForm& open(bool income = false) {
        window_.reset();
        window_.reset(income ? new TQENEXRForm(ctx(), *data_) : new TQENEXPForm(ctx(), *data_));
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQENEXPForm& w() { return *window_; }
    DataSet& lines() { return w().bill().lines(); }
    DataSetModel& model() { return *w().BodyGrid->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(QString::fromLatin1(field))); }
    void type(const char* name, const QString& text) {
        auto* e = w().findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // A new line typed cell by cell.
    void typeLine(const QStringList& fieldsAndValues) {
        MMemDBGrid* g = w().BodyGrid;
        QTest::mouseClick(w().LineAddBtn, Qt::LeftButton);
        const int row = lines().recordCount() - 1;
        for (int i = 0; i + 1 < fieldsAndValues.size(); i += 2) {
            const QModelIndex c = cell(row, qPrintable(fieldsAndValues[i]));
            g->setCurrentIndex(c);
            ASSERT_TRUE(model().setData(c, fieldsAndValues[i + 1], Qt::EditRole)) << qPrintable(fieldsAndValues[i]);
        }
        QCoreApplication::processEvents();
    }
    QString stored(const char* field, const QString& no) {
        return text(Sql(QString("SELECT %1 FROM TF_EXP WHERE EP_NO = ? ORDER BY ITM").arg(field), {no}));
    }

    std::unique_ptr<TQENEXPForm> window_;
};

}  // namespace

TEST_F(ExpenseWindowTest, ABillTypedSavedShownEditedAndDeleted) {
    open();
    type("EP_DDEdit", "2026/03/10");
    type("DEPEdit", "D1");
    type("USR_NOEdit", "SM1");
    type("VOH_IDEdit", "01");
    typeLine({"IDX_NO", "E1", "CUS_NO", "S1", "TAX_ID", "3", "AMT", "200"});
    EXPECT_EQ(lines().asDecimal("TAX"), D("10"));
    EXPECT_EQ(lines().asString("ACC_NO").trimmed(), "6602") << "the item's account";
    typeLine({"IDX_NO", "E2", "CUS_NO", "S3", "TAX_ID", "1", "AMT", "10"});
    EXPECT_EQ(lines().asDecimal("AMTN_NET"), D("300")) << "the dollar supplier's rate";
    // A supplier that is a customer only is refused and the cell keeps what it had.
    typeLine({"IDX_NO", "E1"});
    EXPECT_FALSE(model().setData(cell(2, "CUS_NO"), "K1", Qt::EditRole));
    EXPECT_EQ(lines().asString("CUS_NO").trimmed(), "");
    QTest::mouseClick(w().LineDeleteBtn, Qt::LeftButton);
    const QString no = w().bill().head().asString("EP_NO").trimmed();
    prompts_.shown.clear();
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    ASSERT_EQ(count("MF_EXP", Sql("EP_NO = ?", {no})), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("TF_EXP", Sql("EP_NO = ?", {no})), 2);
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = ?", {no})), 2);
    EXPECT_EQ(text(Sql("SELECT DEP FROM MF_EXP WHERE EP_NO = ?", {no})), "D1");
    EXPECT_EQ(w().bill().head().state(), DataSetState::Insert) << "a new bill follows";

    // Shown again the bill is as stored, though the supplier's terms changed since.
    company().exec(Sql("UPDATE CUST SET ID1_TAX = '2' WHERE CUS_NO = 'S1'"));
    company().exec(Sql("UPDATE CUR_ID SET EXC_RTO_I = 31"));
    QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
    EXPECT_EQ(w().bill().head().asString("EP_NO").trimmed(), no);
    EXPECT_EQ(w().bill().head().state(), DataSetState::Browse);
    EXPECT_EQ(lines().state(), DataSetState::Browse);
    EXPECT_EQ(model().data(cell(0, "TAX_ID"), Qt::EditRole).toString().trimmed(), "3");
    EXPECT_EQ(Decimal::fromVariant(model().data(cell(1, "AMTN_NET"), Qt::EditRole)), D("300"));
    EXPECT_FALSE(w().bill().readOnly());

    // An edit of one amount.
    w().BodyGrid->setCurrentIndex(cell(0, "AMT"));
    ASSERT_TRUE(model().setData(cell(0, "AMT"), "100", Qt::EditRole));
    EXPECT_EQ(w().bill().head().state(), DataSetState::Edit);
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    EXPECT_EQ(Decimal::fromStored(company().scalar(Sql("SELECT TAX FROM TF_EXP WHERE EP_NO = ? AND ITM = 1", {no}))), D("5"));
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP WHERE ARP_ID = '2'")), D("405"));

    // And the delete, confirmed.
    prompts_.answers = {mrYes};
    QTest::mouseClick(w().DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_EXP"), 0);
    EXPECT_EQ(count("MF_ARP"), 0);
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP")), D("0"));
}

TEST_F(ExpenseWindowTest, IncomeWindowAnswersAHandOverOfAMissingBill) {
    ReplyCatcher opener;
    open(true);
    EXPECT_EQ(w().windowTitle(), LoadFormResourceStr(ctx(), "QENEXR", 10000));
    QCoreApplication::sendEvent(&w(), new QenMessageEvent(WM_OPENWITHPARAM,
                                                          QString("NOSUCH;%1;P1;SA;D1;0").arg(opener.handle())));
    EXPECT_EQ(opener.replies, QStringList{QString("%1:;0").arg(WM_INCOMEBILLDONE)});
}

TEST_F(ExpenseWindowTest, PaymentDialogTypedFromTheLine) {
    open();
    type("EP_DDEdit", "2026/03/10");
    typeLine({"IDX_NO", "E1", "CUS_NO", "S1", "TAX_ID", "1", "AMT", "400"});
    QStringList steps;
    // The dialog: 300 cash and 200 transfer are refused, 200 and 200 taken.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TPay_Form*>(QApplication::activeModalWidget());
        if (!dlg) {
            steps << "no dialog";
            return;
        }
        const auto fill = [&](QLineEdit* e, const char* t) {
            e->setText(QString::fromLatin1(t));
        };
        fill(dlg->Amt_Cash, "300");
        fill(dlg->Cash_Acc, "C1");
        fill(dlg->Amt_Bank, "200");
        fill(dlg->Bank_Acc, "B1");
        auto* ok = dlg->findChild<QPushButton*>("OkBtn");
        QTest::mouseClick(ok, Qt::LeftButton);
        steps << (dlg->isVisible() ? "open" : "closed");
        fill(dlg->Amt_Cash, "200");
        QTest::mouseClick(ok, Qt::LeftButton);
        steps << (dlg->isVisible() ? "open" : "closed");
        if (dlg->isVisible()) dlg->reject();
    });
    prompts_.shown.clear();
    QTest::mouseClick(w().PaymentBtn, Qt::LeftButton);
    EXPECT_EQ(steps, (QStringList{"open", "closed"}));
    EXPECT_EQ(prompts_.shown.value(0), LoadFormResourceStr(ctx(), "INVPAY", 14006) + "400.00!");
    EXPECT_EQ(lines().asDecimal("AMT_RP"), D("400"));
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_QEN", Sql("RP_ID = '2' AND BIL_ID = 'EP'")), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN_RCV FROM MF_ARP WHERE BIL_ID = 'EP'")), D("400"));
}
