// Every window the module registers opens on a company under the offscreen platform and closes again.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

// Takes the registered classes through creation, showing, closing and deletion one at a time, with
// one prompter across the loop so that a message from any of them fails the test.
class WindowSmokeTest : public test::CompanyTest {};

TEST_F(WindowSmokeTest, EveryRegisteredWindowOpensAndCloses) {
    ScriptedPrompter prompts;
    int windows = 0;
    for (const QString& name : ClassRegistry::names()) {
        QObject* obj = ClassRegistry::create(name, ctx(), nullptr);
        ASSERT_NE(obj, nullptr) << name.toStdString();
        if (auto* w = qobject_cast<QWidget*>(obj)) {
            w->setWindowModality(Qt::NonModal);
            w->show();
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << name.toStdString();
            w->close();
            ++windows;
        }
        delete obj;
    }
    // Objects that are not widgets are not counted, so an empty or windowless registry cannot
    // pass.
    EXPECT_GE(windows, 1);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("\n").toStdString();
}
