// Windows work on the company they are made for: a window of a second company speaks its language
// and shows its calendar while the first company is the current one.
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "ClassRegistry.h"
#include "Edits.h"
#include "Language.h"
#include "MForm.h"
#include "MProgressForm.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "common/VoucherTemplates.h"
#include "common/ui/InvModelForm.h"

using namespace qen;

class WindowContextTest : public test::CompanyTest {};

TEST_F(WindowContextTest, AWindowOfASecondCompanyFollowsThatCompanyNotTheCurrentOne) {
    ScriptedPrompter prompts;
    test::TestCompany other("_B");
    ctx().record.LanguageNo = 0;
    other.ctx().record.LanguageNo = 2;
    other.ctx().record.CalendarMode = 1;
    ASSERT_EQ(CompanyContext::current(), &ctx());

    // Made through the registry, as the host makes the windows the module asks for.
    std::unique_ptr<QObject> mine(ClassRegistry::create("TINV_MODELForm", ctx(), nullptr));
    std::unique_ptr<QObject> theirs(ClassRegistry::create("TINV_MODELForm", other.ctx(), nullptr));
    auto* mineForm = qobject_cast<TINV_MODELForm*>(mine.get());
    auto* theirForm = qobject_cast<TINV_MODELForm*>(theirs.get());
    ASSERT_NE(mineForm, nullptr);
    ASSERT_NE(theirForm, nullptr);
    EXPECT_EQ(&theirForm->ctx(), &other.ctx());
    const QString set = QString::fromLatin1(kVoucherTemplateTexts);
    ASSERT_NE(LoadFormResourceStr(0, set, 10000), LoadFormResourceStr(2, set, 10000));
    EXPECT_EQ(mineForm->windowTitle(), LoadFormResourceStr(0, set, 10000));
    EXPECT_EQ(theirForm->windowTitle(), LoadFormResourceStr(2, set, 10000));
    EXPECT_EQ(theirForm->AddBtn->text(), LoadFormResourceStr(2, "COMMON", 10241));
    EXPECT_EQ(theirForm->TicketCB->itemText(0), TemplateBillKindName(other.ctx(), 0));
    EXPECT_NE(theirForm->TicketCB->itemText(0), mineForm->TicketCB->itemText(0));

    // The kit's widgets and dialogs take the company too.
    MDateEdit here(ctx()), there(other.ctx());
    here.setDate(QDate(2004, 3, 15));
    there.setDate(QDate(2004, 3, 15));
    EXPECT_EQ(here.text(), "2004/03/15");
    EXPECT_EQ(there.text(), "093/03/15");
    there.setText("93/3/16");
    EXPECT_EQ(there.date(), QDate(2004, 3, 16));
    MProgressForm progress(other.ctx());
    EXPECT_EQ(progress.cancelButton()->text(), LoadFormResourceStr(2, "COMMON", 10003));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("\n").toStdString();
}
