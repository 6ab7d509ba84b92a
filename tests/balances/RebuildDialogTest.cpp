// The rebuild dialog as a clerk and the host drive it: one option at a time, a reversed range put
// in order, two questions before a run, the job's range stored under the job's own key and run
// unattended without a question; F8 runs nothing while the run button is off.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../posting/PostingFixture.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "balances/ui/QenAK.h"

using namespace qen;
using namespace qen::test;

namespace {

class RebuildDialogTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        addItem("1", "B1", "K1", "100");
        addItem("1", "B2", "K2", "100");
        company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 7, CLOSE_ID = 'T'"));
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    QString rcv(const char* no) { return received("1", no).toString(); }
    TQenAkForm* open(int batchMode, const QString& param, QString* answer, const QString& job = " - nightly") {
        auto* w = new TQenAkForm(ctx());
        const int handle = WindowRegistry::add(w);
        if (batchMode >= 0) *answer = WindowRegistry::query(handle, WM_QUERYBATCHINFO, batchMode, job).value_or("none");
        if (!param.isEmpty()) WindowRegistry::post(handle, WM_OPENWITHPARAM, param);
        return w;
    }
    ScriptedPrompter prompts_;
};

}  // namespace

TEST_F(RebuildDialogTest, AClerkRunsItAfterTwoQuestions) {
    TQenAkForm w(ctx());
    w.show();
    settle();
    // One option at a time; clicking the one that is on leaves none.
    w.MCheckBox1->click();
    w.MCheckBox5->click();
    EXPECT_FALSE(w.MCheckBox1->isChecked());
    EXPECT_TRUE(w.MCheckBox5->isChecked());
    w.MCheckBox5->click();
    EXPECT_FALSE(w.MCheckBox5->isChecked());

    QTest::keyClicks(w.F_Cus_No_Edit, "K2");
    QTest::keyClicks(w.E_Cus_No_Edit, "A0");
    // No to the second question: nothing runs, the focus goes back to the first code.
    prompts_.answers = {mrYes, mrNo};
    QTest::keyClick(w.E_Cus_No_Edit, Qt::Key_F8);
    EXPECT_EQ(prompts_.shown.size(), 2);
    EXPECT_FALSE(w.lastResult.has_value());
    EXPECT_EQ(rcv("B1"), "7");
    prompts_.shown.clear();
    prompts_.answers = {mrYes, mrYes, mrOK};
    QTest::keyClick(w.E_Cus_No_Edit, Qt::Key_F8);
    ASSERT_EQ(prompts_.shown.size(), 3);
    EXPECT_EQ(prompts_.shown[2], LoadFormResourceStr(ctx(), "QENAK", 15001));
    EXPECT_EQ(w.F_Cus_No_Edit->text(), "A0") << "a reversed range is put in order";
    EXPECT_EQ(w.E_Cus_No_Edit->text(), "K2");
    EXPECT_EQ(rcv("B1"), "0");
    EXPECT_EQ(rcv("B2"), "0");
    EXPECT_FALSE(w.isVisible());

    // A single-purpose option keeps the dialog open.
    TQenAkForm again(ctx());
    again.show();
    settle();
    again.MCheckBox4->click();
    prompts_.shown.clear();
    prompts_.answers = {mrYes, mrYes, mrOK};
    again.SaveBtn->click();
    ASSERT_EQ(prompts_.shown.size(), 3);
    EXPECT_EQ(prompts_.shown[2], LoadFormResourceStr(ctx(), "QENAK", 11015));
    EXPECT_TRUE(again.isVisible());
}

TEST_F(RebuildDialogTest, TheHostSetsUpAJobAndRunsItUnattended) {
    // Set-up: the range is stored under the job's key, whatever the caption's language; F8 is off.
    QString answer;
    std::unique_ptr<TQenAkForm> setUp(open(1, {}, &answer));
    EXPECT_EQ(answer, "QENAK" + QString(QChar(1)) + "0" + QString(QChar(2)) + " - nightly");
    EXPECT_TRUE(setUp->windowTitle().endsWith(" - nightly"));
    setUp->show();
    settle();
    EXPECT_FALSE(setUp->SaveBtn->isEnabled());
    setUp->F_Cus_No_Edit->setText("K2");
    setUp->E_Cus_No_Edit->setText("K2");
    QTest::keyClick(setUp->F_Cus_No_Edit, Qt::Key_F8);
    EXPECT_FALSE(setUp->lastResult.has_value()) << "F8 runs nothing while the button is off";
    EXPECT_EQ(rcv("B2"), "7");
    setUp->ExitBtn->click();
    EXPECT_EQ(text(Sql("SELECT USERDATA FROM REPORTS WHERE FORMRCID = 'QENAK' AND REPORTNAME = ' - nightly'")), "K2;K2");

    // The job: its stored range, no question, closed afterwards.
    prompts_.shown.clear();
    std::unique_ptr<TQenAkForm> run(open(3, "2", &answer));
    run->show();
    settle();
    ASSERT_TRUE(run->lastResult.has_value());
    EXPECT_TRUE(*run->lastResult);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_FALSE(run->isVisible());
    EXPECT_EQ(rcv("B1"), "7");
    EXPECT_EQ(rcv("B2"), "0");

    // Run parameter 1 with no job: every customer at once; a text that is no number changes nothing.
    std::unique_ptr<TQenAkForm> all(open(-1, "x", nullptr));
    WindowRegistry::post(WindowRegistry::handleOf(all.get()), WM_OPENWITHPARAM, "1");
    all->show();
    settle();
    EXPECT_EQ(all->runParameter(), 1);
    ASSERT_TRUE(all->lastResult.has_value());
    EXPECT_EQ(rcv("B1"), "0");
}
