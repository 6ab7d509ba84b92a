// The deposit/withdrawal and transfer windows driven through their widgets (offscreen): a new
// document typed field by field and saved with F8, a stored one shown as stored, edited and
// deleted; the claim pick of the claim-number field.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QTimer>

#include "BankFixture.h"
#include "DataSetModel.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "WindowMessages.h"
#include "bank/ui/BankWindow.h"
#include "bank/ui/Qendca1.h"

using namespace qen;
using namespace qen::test;

namespace {

class BankWindowTest : public BankTest {
protected:
    void TearDown() override {
        window_.reset();
        BankTest::TearDown();
    }
    TQenBankForm& open(bool transfer = false) {
        window_.reset();
        window_.reset(transfer ? static_cast<TQenBankForm*>(new TQenDcbForm(ctx(), *data_))
                               : static_cast<TQenBankForm*>(new TQenDcaForm(ctx(), *data_)));
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQenBankForm& w() { return *window_; }
    BankDocument& doc() { return w().document(); }
    DataSetModel& model() { return *w().BodyGrid->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(field)); }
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
    }
    // A key pressed in a head field (the grid's cell editors keep F8 from the tool bar here).
    void key(int k) {
        QWidget* f = QApplication::focusWidget();
        if (!f || f == w().BodyGrid || w().BodyGrid->isAncestorOf(f)) edit("REMEdit")->setFocus();
        w().activateWindow();
        QTest::qWaitForWindowActive(&w());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w(), Qt::Key(k));
        QTest::qWait(400);  // a button's shortcut clicks it a moment later
    }
    // A new line typed into the grid: Insert, then each cell typed and left.
    void typeLine(std::vector<std::pair<const char*, QString>> cells) {
        MMemDBGrid* g = w().BodyGrid;
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        const int row = doc().lines().recordCount() - 1;
        for (const auto& [field, value] : cells) {
            g->setCurrentIndex(cell(row, field));
            if (QString(field) == "ADD_ID") QTest::keyClick(g, value == "+" ? Qt::Key_Plus : Qt::Key_Minus);
            else model().setData(cell(row, field), value, Qt::EditRole);
        }
        g->setCurrentIndex(cell(row, "ITM"));
        QCoreApplication::processEvents();
    }
    static QString thisMonth() {
        const QDate d = QDate::currentDate();
        return QString("%1-%2").arg(d.year()).arg(d.month());
    }
    QString label(const char* name) { return w().findChild<QLabel*>(QString::fromLatin1(name))->text(); }

    std::unique_ptr<TQenBankForm> window_;
};

}  // namespace

TEST_F(BankWindowTest, ADepositIsTypedSavedShownAsStoredEditedAndDeleted) {
    open();
    ASSERT_EQ(doc().head().state(), DataSetState::Insert);
    type("BACC_NOEdit", "C1");
    EXPECT_EQ(edit("ACC_NAME")->text(), "Cash");
    typeLine({{"ADD_ID", "+"}, {"ACC_NO", "6601"}, {"AMTN", "500"}});
    typeLine({{"ADD_ID", "-"}, {"ACC_NO", "6601"}, {"AMTN", "200"}});
    EXPECT_EQ(label("Total_Inc_lab"), "500.00");
    EXPECT_EQ(label("Total_Dec_lab"), "200.00");
    EXPECT_EQ(model().data(cell(0, "ADD_ID"), Qt::DisplayRole).toString(), LoadFormResourceStr(ctx(), "QENDCA", 10020));
    const QString bb = doc().head().asString("BB_NO").trimmed();
    key(Qt::Key_F8);
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = ?", {bb})), D("300"));
    EXPECT_EQ(totals("C1"), QStringList{"D1 " + thisMonth() + " F 300"});
    EXPECT_EQ(doc().head().state(), DataSetState::Insert) << "the next document";
    EXPECT_TRUE(doc().lines().isEmpty());

    // Handed over as the host hands a number to the window it opens: shown as stored.
    company().exec(Sql("UPDATE ACCN SET NAME = 'Petty cash' WHERE ACC_NO = '1001'"));
    WindowRegistry::post(WindowRegistry::add(&w()), WM_OPENWITHPARAM, bb);
    QCoreApplication::processEvents();
    ASSERT_EQ(doc().head().asString("BB_NO").trimmed(), bb);
    EXPECT_EQ(doc().head().state(), DataSetState::Browse);
    EXPECT_EQ(doc().lines().recordCount(), 2);
    EXPECT_EQ(label("Total_Inc_lab"), "500.00");
    EXPECT_FALSE(w().SaveBtn->isEnabled());
    EXPECT_EQ(w().ToTal_KY_Amt_Lab->text(), "300.00") << "the account's balance";

    type("REMEdit", "second look");
    EXPECT_EQ(doc().head().state(), DataSetState::Edit);
    prompts_.answers = {mrYes};  // the voucher is made again
    key(Qt::Key_F8);
    prompts_.shown.removeAll(LoadFormResourceStr(ctx(), "COMMON", 19004));
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT REM FROM MF_BAC WHERE BB_NO = ?", {bb})), "second look");
    EXPECT_EQ(totals("C1").size(), 1);

    QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
    ASSERT_EQ(doc().head().asString("BB_NO").trimmed(), bb);
    prompts_.answers = {mrYes};
    QTest::mouseClick(w().DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_BAC"), 0);
    EXPECT_EQ(count("TF_BAC"), 0);
    EXPECT_TRUE(totals("C1").isEmpty());
}

TEST_F(BankWindowTest, ATransferIsTypedAndShowsItsDifference) {
    open(true);
    type("BACC_NOEdit", "B1");
    type("AMTN", "1000");
    typeLine({{"BACC_NO", "C1"}, {"AMTN", "990"}});
    EXPECT_EQ(label("Total_Dec_lab"), "990.00");
    EXPECT_EQ(label("Dec_Amtn_Lab"), "10.00");
    // The paying account on a line is refused and the cell goes back.
    typeLine({{"BACC_NO", "B1"}});
    EXPECT_EQ(doc().lastTag(), 18006);
    EXPECT_TRUE(doc().lines().asString("BACC_NO").isEmpty());
    key(Qt::Key_F8);
    ASSERT_EQ(count("MF_BAC"), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("TF_BAC"), 1) << "the empty line went";
    EXPECT_EQ(totals("B1"), QStringList{"D2 " + thisMonth() + " F -1000"});
    EXPECT_EQ(totals("C1"), QStringList{"D1 " + thisMonth() + " F 990"});
}

TEST_F(BankWindowTest, AClaimIsPickedIntoTheDocument) {
    addClaim("BX1", {{"200", "180"}, {"50", "50"}});
    open();
    type("BACC_NOEdit", "C1");
    // The lookup chooses the claim; the tick list unticks the second line and confirms.
    QTimer::singleShot(0, [] {
        for (QWidget* m : QApplication::topLevelWidgets())
            if (auto* q = qobject_cast<MQueryWindow*>(m); q && q->isVisible()) {
                auto* view = q->findChild<QTableView*>();
                const QModelIndex first = view->model()->index(0, 0);
                view->setCurrentIndex(first);
                emit view->doubleClicked(first);
            }
        QTimer::singleShot(50, [] {
            for (QWidget* m : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TQendca1Form*>(m); d && d->isVisible()) {
                    emit d->Grid->doubleClicked(d->Grid->model()->index(1, 1));
                    QTest::keyClick(d, Qt::Key_F8);
                }
        });
    });
    w().pickClaims();
    ASSERT_EQ(doc().lines().recordCount(), 1);
    EXPECT_EQ(edit("BX_NOEdit")->text(), "BX1");
    EXPECT_EQ(label("Total_Dec_lab"), "180.00");
    key(Qt::Key_F8);
    ASSERT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(paid("BX1", 1), D("180"));
    EXPECT_EQ(paid("BX1", 2), D("0"));
    EXPECT_EQ(closed("BX1"), "F");
}
