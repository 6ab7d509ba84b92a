// The expense claim window driven through its widgets (offscreen): a claim typed field by field
// and saved with F8, shown as stored, edited, its total typed and spread, an approved amount set
// in the dialog, closed by its box, and deleted; the department and a line typed key by key.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "DataSetModel.h"
#include "Edits.h"
#include "ExpenseClaimFixture.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "WindowMessages.h"
#include "common/ui/CellExitGrid.h"
#include "expense/ui/QenDA.h"

using namespace qen;
using namespace qen::test;

namespace {

class ExpenseClaimWindowTest : public ExpenseClaimTest {
protected:
    void TearDown() override {
        window_.reset();
        ExpenseClaimTest::TearDown();
    }
    TQenDAForm& open() {
        window_ = std::make_unique<TQenDAForm>(ctx());
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQenDAForm& w() { return *window_; }
    ExpenseClaim& c() { return w().claim(); }
    DataSetModel& model() { return *w().BodyGrid->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(QString::fromLatin1(field))); }
    QLineEdit* edit(const char* name) {
        auto* e = w().findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void typeLine(const char* acc, const char* amt) {
        MMemDBGrid* g = w().BodyGrid;
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        const int row = c().lines().recordCount() - 1;
        g->setCurrentIndex(cell(row, "ACC_NO"));
        model().setData(cell(row, "ACC_NO"), QString::fromLatin1(acc), Qt::EditRole);
        g->setCurrentIndex(cell(row, "AMT"));
        model().setData(cell(row, "AMT"), QString::fromLatin1(amt), Qt::EditRole);
        g->setCurrentIndex(cell(row, "REM"));
        QCoreApplication::processEvents();
    }
    void click(QPushButton* b) {
        b->click();
        QCoreApplication::processEvents();
    }
    // Runs `act` while the dialog that opens is handled by `handle`.
    void whileDialog(const std::function<void()>& act, const std::function<void(TQenDA1Form&)>& handle) {
        bool seen = false;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (w().Dialog->isVisible()) {
                seen = true;
                timer.stop();
                handle(*w().Dialog);
            }
        });
        timer.start();
        act();
        timer.stop();
        EXPECT_TRUE(seen) << "no dialog opened";
    }

    std::unique_ptr<TQenDAForm> window_;
};

}  // namespace

TEST_F(ExpenseClaimWindowTest, AClaimTypedSavedShownEditedAndDeleted) {
    open();
    EXPECT_EQ(w().windowTitle(), LoadFormResourceStr(ctx(), "QENDA", 10000));
    c().addAfterAdd = false;
    EXPECT_EQ(c().head().state(), DataSetState::Insert);
    type(edit("BX_DDEdit"), "2026/03/10");
    const QString proposed = edit("BX_NOEdit")->text().trimmed();
    EXPECT_FALSE(proposed.isEmpty());
    type(edit("USR_NOEdit"), "SM1");
    EXPECT_EQ(edit("USR_NO_NAME")->text(), "Claimant");
    type(edit("DEPEdit"), "D1");
    type(edit("REMEdit"), "Trip");
    typeLine("6601", "120.456");
    typeLine("6602", "30");
    // Amounts are rounded as entered; the total follows.
    EXPECT_EQ(Decimal::fromVariant(c().lines().rowValue(0, c().lines().fieldIndex("AMT"))), D("120.46"));
    EXPECT_EQ(w().TotalEdit->value(), D("150.46"));
    // A heading account is refused and keeps the focus in its cell.
    typeLine("66", "1");
    EXPECT_TRUE(prompts_.shown.contains(LoadFormResourceStr(ctx(), "QENDA", 11030)));
    QCoreApplication::processEvents();
    EXPECT_EQ(w().BodyGrid->currentIndex(), cell(2, "ACC_NO"));
    c().lines().edit();
    c().lines().setValue("ACC_NO", "6602");
    c().lines().post();
    click(w().SaveBtn);
    ASSERT_EQ(count("MF_BX"), 1) << saveText().toStdString();
    const QString no = text(Sql("SELECT BX_NO FROM MF_BX"));
    EXPECT_EQ(no, proposed);
    EXPECT_EQ(storedLines(no), (QStringList{"1:1:120.46:0.00", "2:2:30.00:0.00", "3:3:1.00:0.00"}));

    // Shown as stored, in browse state.
    ASSERT_TRUE(c().showClaim(no));
    QCoreApplication::processEvents();
    EXPECT_EQ(c().head().state(), DataSetState::Browse);
    EXPECT_EQ(edit("REMEdit")->text(), "Trip");
    EXPECT_EQ(edit("DEP_NAME")->text(), "Sales");
    EXPECT_EQ(model().data(cell(0, "ACC_NO"), Qt::DisplayRole).toString(), "Travel");
    EXPECT_EQ(w().TotalEdit->value(), D("151.46"));
    EXPECT_EQ(c().head().state(), DataSetState::Browse);

    // The total typed is spread over the lines, then saved.
    type(w().TotalEdit, "300");
    EXPECT_EQ(c().total(), D("300"));
    EXPECT_EQ(c().head().state(), DataSetState::Edit);
    click(w().SaveBtn);
    EXPECT_EQ(amount(Sql("SELECT SUM(AMT) FROM TF_BX WHERE BX_NO = ?", {no})), D("300"));

    // An approved amount through the dialog: too large is refused, then one within the claim.
    ASSERT_TRUE(c().showClaim(no));
    w().BodyGrid->setCurrentIndex(cell(1, "AMT_SH"));
    const Decimal second = Decimal::fromVariant(c().lines().rowValue(1, c().lines().fieldIndex("AMT")));
    whileDialog([&] { w().approveClick(); },
                [&](TQenDA1Form& d) {
                    EXPECT_EQ(d.AmtShEdit->text(), second.toString(2)) << "the claimed amount is proposed";
                    d.AmtShEdit->setText("100000");
                    EXPECT_FALSE(d.confirm());
                    d.AmtShEdit->setText("20");
                    d.OKBtn->click();
                });
    EXPECT_EQ(Decimal::fromVariant(c().lines().rowValue(1, c().lines().fieldIndex("AMT_SH"))), D("20"));
    click(w().SaveBtn);
    EXPECT_EQ(amount(Sql("SELECT AMT_SH FROM TF_BX WHERE BX_NO = ? AND ITM = 2", {no})), D("20"));

    // Closed by its box and saved: the head and lines become read-only; delete is refused.
    ASSERT_TRUE(c().showClaim(no));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w().CLS_ID->isEnabled());
    EXPECT_FALSE(w().CloseBtn->isVisible()) << "no approval flow";
    w().CLS_ID->click();
    click(w().SaveBtn);
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "T");
    EXPECT_TRUE(edit("REMEdit")->isReadOnly());
    prompts_.answers = {mrYes};
    click(w().DeleteBtn);
    EXPECT_EQ(count("MF_BX"), 1);
    // Reopened, then deleted.
    prompts_.shown.clear();
    w().CLS_ID->click();
    click(w().SaveBtn);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "F");
    EXPECT_FALSE(edit("REMEdit")->isReadOnly());
    prompts_.answers = {mrYes};
    click(w().DeleteBtn);
    EXPECT_EQ(count("MF_BX"), 0);
    EXPECT_EQ(count("TF_BX"), 0);
}

TEST_F(ExpenseClaimWindowTest, TheCloseButtonClosesAnApprovedClaimUnderAFlow) {
    addClaimFlow(ctx().record.UserName);
    const QString no = storedClaim({{"6601", "100"}});
    company().exec(Sql("UPDATE MF_BX SET CHK_MAN = 'BOSS' WHERE BX_NO = ?", {no}));
    open();
    QenMessageEvent param(WM_OPENWITHPARAM, no);
    QCoreApplication::sendEvent(&w(), &param);
    QCoreApplication::processEvents();
    ASSERT_EQ(c().storedNo(), no);
    EXPECT_TRUE(w().CloseBtn->isVisible());
    EXPECT_FALSE(w().OtherLabel->isVisible());
    EXPECT_EQ(w().CloseBtn->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    click(w().CloseBtn);
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "T");
    EXPECT_TRUE(w().CLS_ID->isChecked());
    click(w().CloseBtn);
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "F");
}

// A claim in a currency: the approved-amount dialog shows and rounds to the foreign decimals; the
// payment method takes no more than its width as typed.
TEST_F(ExpenseClaimWindowTest, AForeignClaimsDialogUsesItsDecimals) {
    ctx().record.ForeignAmtPoint = 3;
    start();
    head().setValue("CUR_ID", "USD");
    head().setValue("EXC_RTO", D("7").toVariant());
    line("6601", "10.125");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    open();
    QenMessageEvent param(WM_OPENWITHPARAM, no);
    QCoreApplication::sendEvent(&w(), &param);
    QCoreApplication::processEvents();
    ASSERT_EQ(c().storedNo(), no);
    w().BodyGrid->setCurrentIndex(cell(0, "AMT_SH"));
    whileDialog([&] { w().approveClick(); },
                [&](TQenDA1Form& d) {
                    EXPECT_EQ(d.AmtEdit->text(), "10.125");
                    EXPECT_EQ(d.AmtShEdit->text(), "10.125");
                    d.AmtShEdit->setText("10.1234");
                    d.OKBtn->click();
                });
    EXPECT_EQ(Decimal::fromVariant(c().lines().rowValue(0, c().lines().fieldIndex("AMT_SH"))), D("10.123"));

    auto* pay = w().findChild<QComboBox*>("PAY_ID");
    ASSERT_NE(pay, nullptr);
    pay->setFocus();
    QTest::keyClicks(pay->lineEdit(), "Bank transfer");
    QTest::keyClick(pay->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(pay->currentText(), "Bank trans") << "what is kept is what the clerk sees";
    EXPECT_EQ(c().head().asString("PAY_ID").trimmed(), "Bank trans");
}

// The department's default is replaced by what is typed, and F8 pressed in a cell of the lines
// saves the claim with the amount typed last. Each field is reached as the focus mover reaches it
// (no selection made by the test) and each key goes where the focus is.
TEST_F(ExpenseClaimWindowTest, TheDepartmentTypedReplacesItsDefaultAndF8SavesFromAGridCell) {
    open();
    c().addAfterAdd = false;
    ASSERT_EQ(c().head().state(), DataSetState::Insert);
    const auto typeInto = [](QLineEdit* e, const QString& text) {
        e->setFocus();
        QCoreApplication::processEvents();
        for (const QChar ch : text) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    typeInto(edit("BX_DDEdit"), "2026/03/10");
    typeInto(edit("USR_NOEdit"), "SM1");
    typeInto(edit("DEPEdit"), "D1");
    EXPECT_EQ(c().head().asString("DEP").trimmed(), "D1") << "the default shown is replaced, not typed after";

    MMemDBGrid* g = w().BodyGrid;
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Insert);
    g->setCurrentIndex(cell(0, "ACC_NO"));
    model().setData(cell(0, "ACC_NO"), "6601", Qt::EditRole);
    g->setCurrentIndex(cell(0, "AMT"));
    QCoreApplication::processEvents();
    for (const QChar ch : QStringLiteral("45")) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    ASSERT_NE(QApplication::focusWidget(), g) << "typed into the amount cell's editor";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QCoreApplication::processEvents();
    ASSERT_EQ(count("MF_BX"), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMT FROM TF_BX WHERE ITM = 1")), D("45"));
    EXPECT_EQ(text(Sql("SELECT DEP FROM MF_BX")), "D1");
}
