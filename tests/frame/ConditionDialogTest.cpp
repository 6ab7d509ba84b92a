// The condition dialog as the clerk uses it: a date condition is a date edit, and one that cannot
// be read is refused with its message, the dialog staying open and the window's value untouched.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Edits.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

namespace {
// Drives one dialog through OK with four typed texts and compares what the frame's two callbacks
// leave behind. F2UserInitValue fills the edit from cutOff and F2ReturnUser writes cutOff and
// cutOffDate back. Both variables outlive the dialogs, so a case starts from what the case before
// it stored.
class ConditionDialogTest : public test::CompanyTest {};
}  // namespace

TEST_F(ConditionDialogTest, ADateThatCannotBeReadIsRefusedInTheDialog) {
    ScriptedPrompter prompts;
    TFunctionButtons frame(ctx(), "QENZZ");
    frame.F2LabelToolFunctionID = {"1.Department,Tedit,ED_DEP", "8.Cut-off date,MDateEdit,ED_DATE"};
    QString cutOff = "2026/03/31";
    QDate cutOffDate;
    frame.F2UserInitValue = [&](DialogControl& c, const QString&) {
        if (c.is("ED_DATE")) c.text = cutOff;
    };
    frame.F2ReturnUser = [&](DialogControl& c, const QString&) {
        if (!c.is("ED_DATE")) return;
        cutOff = c.text;
        cutOffDate = c.date;
    };
    // Order matters: the two refused texts come first, while cutOff still holds 2026/03/31 and
    // cutOffDate is a null date. The third is stored padded, 2026-1-5 as 2026/01/05, and the last
    // shows that an empty condition is accepted and clears both values.
    const struct {
        const char* typed;
        bool accepted;
        const char* stored;
        QDate date;
    } cases[] = {
        {"2026/13/45", false, "2026/03/31", {}},
        {"31/31/31x", false, "2026/03/31", {}},
        {"2026-1-5", true, "2026/01/05", QDate(2026, 1, 5)},
        {"", true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.shown.clear();
        ConditionDialog dlg(frame);
        dlg.build();
        auto* date = qobject_cast<MDateEdit*>(dlg.widgetOf("ED_DATE"));
        ASSERT_NE(date, nullptr) << "a date condition is a date edit";
        EXPECT_EQ(date->text(), cutOff);
        dlg.show();
        // The edit already holds cutOff, so without clearing, the typed keys would mix with the
        // old text.
        date->clear();
        QTest::keyClicks(date, c.typed);
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // A dialog that is still open also has a result other than Accepted, which is why the
        // refused cases check isVisible() as well.
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(cutOff, c.stored);
        EXPECT_EQ(cutOffDate, c.date);
        if (!c.accepted) {
            EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
            EXPECT_EQ(prompts.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 10343).arg("Cut-off date", c.typed)});
        } else {
            EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
        }
    }
}
