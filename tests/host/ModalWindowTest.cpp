// The host shows the module's modal windows, which are MForms: with their texts and program code,
// only to a user with the right to display them.
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "HostInterface.h"
#include "HostWindow.h"
#include "Language.h"
#include "MForm.h"
#include "Prompt.h"
#include "ScopedProgramRights.h"
#include "TestCompany.h"

using namespace qen;

namespace {

QString g_programCode;
QStringList g_shown;

// A modal window of the module: it notes how it was shown and answers OK.
class ModalProbe : public MForm {
public:
    explicit ModalProbe(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent) {
        FormRcID = QStringLiteral("QENAI");
        FormName = g_programCode;
    }

protected:
    void showEvent(QShowEvent* e) override {
        MForm::showEvent(e);
        g_shown << QStringLiteral("%1 %2 %3").arg(FormName, LoadFormStr(10000)).arg(isModal() && isWindow());
        QTimer::singleShot(0, this, [this] { setModalResult(mrOK); });
    }
};

class ModalWindowTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        ClassRegistry::add("TModalProbe", [](CompanyContext& c, QObject* parent) -> QObject* {
            return new ModalProbe(c, qobject_cast<QWidget*>(parent));
        });
        g_shown.clear();
        // Never left waiting on a box the host might raise (while this test runs).
        QTimer::singleShot(5000, &watchdog, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
    }
    test::ScopedProgramRights rights{[](const QString& pgm) { return pgm == "UQM" ? QString("YNNNNN") : QString(); }};
    QObject watchdog;
    ScriptedPrompter prompts;
};

}  // namespace

TEST_F(ModalWindowTest, AModalMFormIsShownWithItsTextsToAUserWithTheRight) {
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.installHostFunctions();
    QObject* instance = nullptr;
    g_programCode = "UQM";
    EXPECT_EQ(host().RunDialog("TModalProbe", &instance), mrOK);
    EXPECT_EQ(g_shown, QStringList{"UQM " + LoadFormResourceStr(ctx(), "QENAI", 10000) + " 1"});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(host().RunDialog("TModalProbe", &instance), mrOK) << "the instance is shown again";
    EXPECT_EQ(g_shown.size(), 2);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    delete instance;
    EXPECT_EQ(instance, nullptr);

    // No display right, or no program code: refused with the rights message, never shown.
    for (const char* code : {"UNO", ""}) {
        SCOPED_TRACE(code);
        g_programCode = code;
        prompts.shown.clear();
        EXPECT_EQ(host().RunDialog("TModalProbe", &instance), 0);
        EXPECT_EQ(instance, nullptr);
        EXPECT_EQ(g_shown.size(), 2);
        EXPECT_EQ(prompts.shown, QStringList{LoadFormResourceStr(ctx(), "QEN", 14).arg(code)});
    }
}

// A modal window closed without an answer ends as cancelled.
TEST_F(ModalWindowTest, ClosingAModalMFormCancelsIt) {
    MForm form(ctx());
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    EXPECT_EQ(form.showModal(), mrCancel);
}
