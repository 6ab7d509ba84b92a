// The expense claim window of the earlier edition: the amount column named by the head's
// currency (text 12005 for a currency not in the table, the caption left alone without one), the
// rate shown with four decimals, and a line's changed local amount refreshing both.
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "../expense/ExpenseClaimFixture.h"
#include "DataSetModel.h"
#include "EarlierEdition.h"
#include "Language.h"
#include "WindowMessages.h"
#include "common/ui/CellExitGrid.h"
#include "expense/ui/QenDA.h"

using namespace qen;
using namespace qen::test;

namespace {

// The tests save claims with claimIn(), then open() the window and load a claim into it with
// showClaim(). The claims are stored before the window exists.
class ClaimCurrencyTest : public ExpenseClaimTest {
protected:
    void SetUp() override {
        ExpenseClaimTest::SetUp();
        makeClaim();  // under the edition of the test
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'US Dollar', 31)",
                           {claimAt(QDate(2026, 1, 1))}));
    }
    void TearDown() override {
        // The window was built on the company's context, so it is destroyed before the base class
        // clears up.
        window_.reset();
        ExpenseClaimTest::TearDown();
    }
    // Saves a claim of one line with amount 10 in the given currency and returns its number. An
    // empty currency makes a local claim.
    QString claimIn(const char* cur, const char* rate) {
        start();
        head().setValue("CUR_ID", cur);
        head().setValue("EXC_RTO", D(rate).toVariant());
        line("6601", "10");
        EXPECT_TRUE(save()) << saveText().toStdString();
        return number();
    }
    TQenDAForm& open() {
        window_ = std::make_unique<TQenDAForm>(ctx());
        window_->show();
        QCoreApplication::processEvents();
        return *window_;
    }
    void showClaim(const QString& no) {
        QenMessageEvent param(WM_OPENWITHPARAM, no);
        QCoreApplication::sendEvent(window_.get(), &param);
        QCoreApplication::processEvents();
        // Makes sure the claim really changed, as otherwise the captions could be read from the
        // one shown before.
        ASSERT_EQ(window_->claim().storedNo(), no);
    }
    DataSetModel& model() { return *window_->BodyGrid->dataModel(); }
    // Asks the model for the heading by field name, so the place of the column in the grid does
    // not matter.
    QString amountCaption() { return model().headerData(model().columnOf("AMT"), Qt::Horizontal, Qt::DisplayRole).toString(); }

    ScopedEdition earlier_{Edition::Earlier};
    std::unique_ptr<TQenDAForm> window_;
};

TEST_F(ClaimCurrencyTest, TheAmountColumnIsNamedByTheHeadsCurrency) {
    const QString unknown = claimIn("XYZ", "7.5"), dollars = claimIn("USD", "31"), local = claimIn("", "1");
    TQenDAForm& w = open();
    EXPECT_EQ(w.OtherLabel->text(), LoadFormResourceStr(ctx(), "ORVEA", 10215));
    const QString claimed = LoadFormStr(ctx(), "QENDA", 12005);
    struct Case {
        QString no, caption, rate;
    };
    // The order of the cases matters. The local claim has no currency and leaves the caption
    // alone, so it still reads US Dollar from the claim before it, while its rate is emptied.
    for (const Case& c : {Case{unknown, claimed, "XYZ: 7.5000"}, Case{dollars, "US Dollar", "USD: 31.0000"},
                          Case{local, "US Dollar", ""}}) {
        showClaim(c.no);
        EXPECT_EQ(amountCaption(), c.caption) << c.no.toStdString();
        EXPECT_EQ(w.CurLabel->text(), c.rate) << c.no.toStdString();
    }
}

TEST_F(ClaimCurrencyTest, AChangedLocalAmountRefreshesTheRateAndTheTotal) {
    const QString dollars = claimIn("USD", "31");
    TQenDAForm& w = open();
    showClaim(dollars);
    // Loading the claim has already put the right rate here. Only a wrong text can show that the
    // change of the amount writes it again.
    w.CurLabel->setText("stale");
    w.BodyGrid->setCurrentIndex(model().index(0, model().columnOf("AMT")));
    model().setData(model().index(0, model().columnOf("AMT")), QStringLiteral("20"), Qt::EditRole);
    QCoreApplication::processEvents();
    LineTable& l = w.claim().lines();
    // 20 dollars at rate 31 make 620 in local money. The line is still being edited, so the
    // refresh comes from the change itself and not from posting the line, and the total stays in
    // the claim's currency at 20.
    EXPECT_EQ(l.asDecimal("AMTN"), D("620"));
    EXPECT_TRUE(l.isEditing());
    EXPECT_EQ(w.CurLabel->text(), "USD: 31.0000");
    EXPECT_EQ(amountCaption(), "US Dollar");
    EXPECT_EQ(w.claim().total(), D("20"));
}

}  // namespace
