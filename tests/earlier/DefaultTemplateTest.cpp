// The earlier edition's default voucher template (option SelVohID) and the other income and
// expense bills' differences: the decision of the record check, the option's editor in the
// property window (a code of another bill kind keeps the clerk in it), a saved bill taking the
// default, the totals panel, and the head's template check.
#include "../expense/ExpenseWindowFixture.h"
#include "EarlierEdition.h"
#include "Language.h"
#include "MPropertyWindow.h"
#include "earlier/DefaultVoucherTemplate.h"

using namespace qen;
using namespace qen::test;

namespace {

TEST(DefaultTemplate, DecisionTable) {
    struct Case {
        const char *vohNo, *vohId, *def;
        bool skip;
        std::optional<const char*> applied;
    };
    const Case cases[] = {
        {"", "02", "01", false, "01"},          // another template typed: the default wins
        {"", "", "01", false, "01"},            // none typed
        {"", "01", "01", false, std::nullopt},  // already the default
        {"", "01 ", "01", false, "01"},         // compared as text, exactly
        {"MK001", "02", "01", false, std::nullopt},  // a voucher exists: left as it is
        {"", "02", "", false, std::nullopt},    // no default
        {"", "02", "01", true, std::nullopt},   // opened by the voucher program or with a source bill
    };
    for (const Case& c : cases) {
        const auto got = earlier::DefaultTemplateToApply(c.vohNo, c.vohId, c.def, c.skip);
        EXPECT_EQ(got.has_value(), c.applied.has_value()) << c.vohNo << "|" << c.vohId << "|" << c.def << "|" << c.skip;
        if (got && c.applied) EXPECT_EQ(*got, QString(*c.applied));
    }
}

class EarlierExpenseWindowTest : public ExpenseWindowFixture<ExpenseBillTest> {
protected:
    void SetUp() override {
        ExpenseWindowFixture<ExpenseBillTest>::SetUp();
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('EP', '02', 'Second'), ('CR', '09', 'Write-offs')"));
        company().exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) SELECT BIL_ID, '02', ITM, DC, ACC_NO FROM TF_VHID "
                           "WHERE BIL_ID = 'EP' AND VOH_ID = '01'"));
    }
    ScopedEdition earlier_{Edition::Earlier};
};

TEST_F(EarlierExpenseWindowTest, TheOptionsEditorRefusesAnotherKindsCodeAndTheSavedBillTakesTheDefault) {
    show(new TQENEXPForm(ctx(), *data_));
    bool refusedKept = false;
    onModal([&](QWidget* dlg) {
        ASSERT_NE(dlg, nullptr);
        auto* edit = dlg->findChild<QLineEdit*>("SelVohID");
        ASSERT_NE(edit, nullptr);
        EXPECT_NE(edit->actions().size(), 0) << "its lookup button";
        QWidget* other = nullptr;
        for (QWidget* c : dlg->findChildren<QWidget*>())
            if (c != edit && c->focusPolicy() != Qt::NoFocus && c->isVisible() && !qobject_cast<QLineEdit*>(c)) other = c;
        ASSERT_NE(other, nullptr);
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        edit->setFocus();
        QTest::keyClicks(edit, "09");
        other->setFocus();
        emit edit->editingFinished();  // as the focus leaves it
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        refusedKept = dlg->focusWidget() == edit && edit->text() == "09";
        edit->selectAll();
        QTest::keyClicks(edit, "02");
        other->setFocus();
        QCoreApplication::processEvents();
        EXPECT_NE(dlg->focusWidget(), edit);
        QPushButton* ok = buttonOf(dlg, LoadFormResourceStr(ctx(), "COMMON", 10002));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QTest::mouseClick(w().PropBtn, Qt::LeftButton);
    EXPECT_TRUE(refusedKept) << "a CR template is no EP template: the editor keeps the focus and the text";

    type("EP_DDEdit", "2026/03/10");
    type("VOH_IDEdit", "01");
    typeLine({"IDX_NO", "E1", "CUS_NO", "S1", "TAX_ID", "3", "AMT", "200"});
    const QString no = w().bill().head().asString("EP_NO").trimmed();
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    ASSERT_EQ(count("MF_EXP", Sql("EP_NO = ?", {no})), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT VOH_ID FROM MF_EXP WHERE EP_NO = ?", {no})), "02");
}

TEST_F(EarlierExpenseWindowTest, TheTotalsPanelShowsNetTaxAndTotalWithTwoDecimals) {
    // Two decimals whatever the company keeps (a company of no decimals has whole amounts).
    struct Case {
        int places;
        const char *net, *tax, *shownNet, *shownTax, *shownTotal;
    };
    for (const Case& c : {Case{2, "1234.5", "61.5", "1,234.50", "61.50", "1,296.00"}, Case{4, "1234.5", "61.5", "1,234.50", "61.50", "1,296.00"},
                          Case{0, "1234", "62", "1,234.00", "62.00", "1,296.00"}}) {
        ctx().record.AmtPoint = c.places;
        show(new TQENEXPForm(ctx(), *data_));
        ASSERT_NE(w().AMTN_NETLabel, nullptr);
        EXPECT_EQ(w().AMTN_NETLabel->text(), "0.00") << c.places;
        EXPECT_EQ(w().TotalLabel->text(), "0.00") << c.places;
        typeLine({"IDX_NO", "E1", "CUS_NO", "S1", "TAX_ID", "3", "AMT", c.net});
        lines().edit();
        lines().setValue("AMTN_NET", D(c.net).toVariant());
        lines().setValue("TAX", D(c.tax).toVariant());
        lines().post();
        ASSERT_TRUE(bool(w().bill().onLinesChanged));
        w().bill().onLinesChanged();
        EXPECT_EQ(w().AMTN_NETLabel->text(), c.shownNet) << c.places;
        EXPECT_EQ(w().TAXLabel->text(), c.shownTax) << c.places;
        EXPECT_EQ(w().TotalLabel->text(), c.shownTotal) << c.places;
    }
}

TEST_F(EarlierExpenseWindowTest, TheHeadChecksItsTemplateAndDemandsNone) {
    ctx().record.VoucherTemplateRequired = "T";
    start(er());
    er().head().setValue("VOH_ID", QVariant());
    line(er(), "R1", "K1", "1", "100");
    EXPECT_EQ(saveOrWhy(er()), "") << "no template demanded";
    start(er());
    er().head().setValue("VOH_ID", "02");  // an expense template only
    line(er(), "R1", "K1", "1", "100");
    EXPECT_NE(saveOrWhy(er()), "");
    EXPECT_EQ(er().lastTag(), 10060);
}

}  // namespace
