// The host: login against stored hashes, the company record from the system database, and the
// host functions the module calls.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "ClassRegistry.h"
#include "HostInterface.h"
#include "HostSession.h"
#include "HostWindow.h"
#include "Language.h"
#include "MessageRecorder.h"
#include "Password.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/CompanySettings.h"
#include "common/EntryPoints.h"
#include "common/Launching.h"
#include "TestCompany.h"
#include "WindowMessages.h"
#include "Edition.h"

using namespace qen;

namespace {
class HostTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        Database::exec(company().sys(),
                       Sql("INSERT INTO COMP (COMPNO, NAME, AMT_POINT, LANGUAGE_NO, CLOSE_DD, COLUMN_WIDTHS, TAX_RATE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {"01", "Demo Ltd", 3, 1, QDate(2026, 10, 31), "12,8,6", "5.5"}));
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, PWD, E_DAT) VALUES (?, ?, ?, ?, ?)",
                                            {"01", "AMY", "Amy", HashPassword("s3cret"), QVariant()}));
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, PWD, E_DAT) VALUES (?, ?, ?, ?, ?)",
                                            {"01", "OLD", "Old", HashPassword("x"), QDate(2000, 1, 1)}));
    }
};

using Probe = test::MessageRecorder<QWidget>;

// The host's MDI child call as the edition of the run offers it: the earlier host takes no
// parameter.
int runMdiChild(const QString& windowClass, QObject** form) {
    return IsEarlierEdition() ? HostRunMDIChildNoParam()(windowClass, form) : host().RunMDIChild(windowClass, form, QString());
}
}  // namespace

TEST_F(HostTest, LoginChecksTheStoredHashAndExpiry) {
    QString why;
    EXPECT_TRUE(qenhost::checkLogin(ctx(), "01", "AMY", "s3cret", &why));
    EXPECT_FALSE(qenhost::checkLogin(ctx(), "01", "AMY", "wrong", &why));
    EXPECT_FALSE(qenhost::checkLogin(ctx(), "01", "NOBODY", "s3cret", &why));
    EXPECT_FALSE(qenhost::checkLogin(ctx(), "01", "OLD", "x", &why));
    EXPECT_TRUE(why.contains("expired"));
    const QString stored = Database::scalar(qen::UsersDatabase(company().ctx()), Sql("SELECT PWD FROM PSWD WHERE USR = ?", {"AMY"})).toString();
    EXPECT_FALSE(stored.contains("s3cret"));
}

TEST_F(HostTest, CompanyRecordComesFromTheSystemDatabase) {
    qenhost::loadCompanyRecord(ctx(), "01", "AMY");
    const TCompanyRecord& r = ctx().record;
    EXPECT_EQ(r.UserName, "AMY");
    EXPECT_EQ(r.CompName, "Demo Ltd");
    EXPECT_EQ(r.AmtPoint, 3);
    EXPECT_EQ(r.UpPoint, 4) << "an empty setting keeps its default";
    EXPECT_EQ(r.LanguageNo, 1);
    EXPECT_EQ(r.CloseDate, QDate(2026, 10, 31));
    EXPECT_EQ(r.TaxRate, Decimal::fromString("5.5"));
    EXPECT_EQ(r.ColumnWidths[1], 8);
    EXPECT_EQ(qenhost::companyList(ctx()), QStringList{"01 --- Demo Ltd"});
    EXPECT_THROW(qenhost::loadCompanyRecord(ctx(), "99", "AMY"), DbError);
}

// The schema check runs after the password check: a company database made by a newer program
// makes only an accepted login fail.
TEST_F(HostTest, TheDatabasesAreUpgradedOnlyAfterTheLogin) {
    company().exec(Sql("INSERT INTO QEN_SCHEMA (STEP, NAME) VALUES (?, ?)", {9999, "future"}));
    QString why;
    EXPECT_FALSE(qenhost::logIn(ctx(), "01", "AMY", "wrong", &why));
    EXPECT_TRUE(why.contains("password")) << why.toStdString();
    try {
        qenhost::logIn(ctx(), "01", "AMY", "s3cret", &why);
        FAIL() << "a newer database is refused once the user is known";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("newer version")) << e.message().toStdString();
    }
    EXPECT_TRUE(ctx().record.CompName.isEmpty());

    company().exec(Sql("DELETE FROM QEN_SCHEMA WHERE STEP = ?", {9999}));
    EXPECT_TRUE(qenhost::logIn(ctx(), "01", "AMY", "s3cret", &why));
    EXPECT_EQ(ctx().record.CompName, "Demo Ltd");
}

TEST_F(HostTest, HostFunctionsCreateReuseAndHandOver) {
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.installHostFunctions();
    ClassRegistry::add("TProbeForm", [](CompanyContext&, QObject*) -> QObject* { return new Probe; });
    ClassRegistry::add("TProbeData", [](CompanyContext&, QObject* parent) -> QObject* { return new QObject(parent); });

    QObject* data = nullptr;
    EXPECT_EQ(host().RunDataModule("TProbeData", &data), 1);
    QObject* first = data;
    EXPECT_EQ(host().RunDataModule("TProbeData", &data), 1);
    EXPECT_EQ(data, first) << "an existing data module is reused";

    QObject* form = nullptr;
    const int handle = runMdiChild("TProbeForm", &form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(runMdiChild("TProbeForm", &form), handle) << "an open window is reused";
    // Only the later host takes a parameter to hand over.
    if (!IsEarlierEdition()) {
        EXPECT_EQ(host().RunMDIChild("TProbeForm", &form, "RT0001"), handle);
        QCoreApplication::processEvents();
        EXPECT_EQ(static_cast<Probe*>(form)->got, QStringList{"2024:RT0001"});
    }
    EXPECT_EQ(win.mdiArea()->subWindowList().size(), 1);

    QObject* missing = nullptr;
    EXPECT_EQ(host().RunDataModule("TNoSuch", &missing), 0);

    host().RunEXE("EA");
    EXPECT_EQ(win.mdiArea()->subWindowList().size(), 2);
    host().RunEXE("XX");
    EXPECT_EQ(win.mdiArea()->subWindowList().size(), 2);
    EXPECT_TRUE(win.exportedEntryPoints().isEmpty());

    win.mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form, nullptr) << "a closed window clears its instance variable";
}

namespace {
// A modal window of the module that records the parameters it receives and closes on the first.
QStringList g_dialogGot;
class ParamDialog : public QDialog {
public:
    ParamDialog() { QTimer::singleShot(5000, this, &QDialog::reject); }  // never left waiting
    bool event(QEvent* e) override {
        if (e->type() != QenMessageEvent::eventType()) return QDialog::event(e);
        auto* m = static_cast<QenMessageEvent*>(e);
        g_dialogGot << QString::number(m->message()) + ":" + m->text();
        QTimer::singleShot(0, this, &QDialog::accept);
        return true;
    }
};
int rebuildEntryPoint() { return RunEntryPoint("DoQenAK"); }  // a modal entry point
}  // namespace

// A parameter handed to RunDLL, RunDLL1 or RunDLL2 for a modal entry point reaches that dialog
// while it shows; the next MDI window gets none.
TEST_F(HostTest, AParameterForAModalEntryPointGoesToItsDialog) {
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.resolveExport = [](const QString& name) -> void* {
        return name == "DoQenAK" ? reinterpret_cast<void*>(&rebuildEntryPoint) : nullptr;
    };
    win.installHostFunctions();
    ClassRegistry::add("TQenAkForm", [](CompanyContext&, QObject*) -> QObject* { return new ParamDialog; });
    ClassRegistry::add("TProbeForm", [](CompanyContext&, QObject*) -> QObject* { return new Probe; });

    const std::pair<std::function<void(const QString&, const QString&)>, QString> calls[] = {
        {host().RunDLL, "QenAK"}, {host().RunDLL1, "DoQenAK"}, {host().RunDLL2, "QenAK"}};
    for (const auto& [call, program] : calls) {
        g_dialogGot.clear();
        call(program, "2026,01");
        EXPECT_EQ(g_dialogGot, QStringList{"2024:2026,01"}) << program.toStdString();
    }
    QObject* form = nullptr;
    runMdiChild("TProbeForm", &form);
    QCoreApplication::processEvents();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(static_cast<Probe*>(form)->got.isEmpty()) << static_cast<Probe*>(form)->got.join(", ").toStdString();
}

namespace {
QObject* g_probeWindow = nullptr;
// As the module's entry points ask: the edition's form of the call.
int probeEntryPoint() { return RunHostMDIChild("TProbeForm", &g_probeWindow); }
}  // namespace

// The hand-over text given with an entry point (the host's --param) reaches the window it opens
// as its open-with-parameter message, once; the next entry point gets none.
TEST_F(HostTest, AnEntryPointOpensItsWindowWithTheHandOverText) {
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.resolveExport = [](const QString& name) -> void* {
        return name == "DoQenAA" ? reinterpret_cast<void*>(&probeEntryPoint) : nullptr;
    };
    win.installHostFunctions();
    ClassRegistry::add("TProbeForm", [](CompanyContext&, QObject*) -> QObject* { return new Probe; });
    EXPECT_FALSE(win.callEntryPoint("DoQenXX", "RT0001"));
    ASSERT_TRUE(win.callEntryPoint("DoQenAA", "RT0001"));
    QCoreApplication::processEvents();
    ASSERT_NE(g_probeWindow, nullptr);
    EXPECT_EQ(static_cast<Probe*>(g_probeWindow)->got, QStringList{"2024:RT0001"});
    ASSERT_TRUE(win.callEntryPoint("DoQenAA"));
    QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<Probe*>(g_probeWindow)->got, QStringList{"2024:RT0001"});
    win.mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The host offers the company's approval switches as the suite's settings program does; only a
// boss saves them.
TEST_F(HostTest, ApprovalSwitchesAreSetByABoss) {
    ScriptedPrompter prompts;
    ctx().record.UserName = "AMY";
    {
        qenhost::ApprovalSwitchesDialog dlg(ctx());
        EXPECT_FALSE(dlg.approveOnSave->isChecked());
        dlg.approveOnSave->setChecked(true);
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << "refused: the dialog stays open";
        EXPECT_EQ(prompts.shown, QStringList{LoadFormResourceStr("COMMON", 18101)});
        EXPECT_FALSE(ReadCompanySetting(ctx(), kSettingIsChkLimNrSH).has_value());
    }
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("UPDATE PSWD SET COMP_BOSS = ? WHERE USR = ?", {"T", "AMY"}));
    {
        qenhost::ApprovalSwitchesDialog dlg(ctx());
        dlg.approveOnSave->setChecked(true);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(ReadApprovalSwitches(ctx()).isChkLimNrSH);
    EXPECT_FALSE(ReadApprovalSwitches(ctx()).isOutLimNrDisCnt);
    company().exec(Sql("INSERT INTO SH_USR (USR, BIL_ID, MOB_ID) VALUES (?, ?, ?)", {"AMY", "SA", "M1"}));
    company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('SA', 'M1', 1, 'BOSS')"));
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "") << "in effect at once";
    qenhost::ApprovalSwitchesDialog again(ctx());
    EXPECT_TRUE(again.approveOnSave->isChecked());
    EXPECT_TRUE(again.keepFlows->isEnabled());
}

namespace {
// Runs a function on the event it is posted: work queued at low priority, as paints are.
class LowPriorityStep : public QObject {
public:
    std::function<void()> run;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        run();
        return true;
    }
};
}  // namespace

// --screenshot and --quit: the picture is taken once what the shown window queued has run, also
// what that queued in turn (one step at low priority), then the window closes.
TEST(HostQuitTest, ScreenshotWaitsForTheQueuedWorkThenCloses) {
    QMainWindow win;
    auto* label = new QLabel(QStringLiteral("step 0"), &win);
    win.setCentralWidget(label);
    win.resize(320, 200);
    win.show();
    LowPriorityStep low;
    std::function<void(int)> step = [&](int n) {
        label->setText(QStringLiteral("step %1").arg(n));
        if (n == 3) {
            low.run = [&step] { step(4); };
            QCoreApplication::postEvent(&low, new QEvent(QEvent::User), Qt::LowEventPriority);
        } else if (n < 5) {
            QTimer::singleShot(0, label, [&step, n] { step(n + 1); });
        }
    };
    QTimer::singleShot(0, label, [&step] { step(1); });

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    qenhost::closeWhenSettled(win, file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.isVisible(); }, 20000)) << "the window is closed";
    EXPECT_EQ(label->text(), QStringLiteral("step 5"));
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull()) << "a PNG was saved";
    EXPECT_EQ(shot.size(), win.size());
    const auto picture = [&] { return win.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), picture()) << "the picture shows the last step";
    label->setText(QStringLiteral("step 3"));
    EXPECT_NE(shot.convertToFormat(QImage::Format_RGB32), picture()) << "an earlier step looks different";
}

// A report row's source bill opens through the launcher table; a bill of another program of the
// suite, which this host does not hold, is not passed over in silence: the clerk is told which
// program holds it.
TEST_F(HostTest, ABillOfAnotherProgramSaysWhichProgramHoldsIt) {
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.resolveExport = [](const QString& name) -> void* {
        return name == "DoQenAA" ? reinterpret_cast<void*>(&probeEntryPoint) : nullptr;
    };
    win.installHostFunctions();
    ClassRegistry::add("TProbeForm", [](CompanyContext&, QObject*) -> QObject* { return new Probe; });
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME, REM_GB, REM_BIG5, REM_ENG) VALUES "
                                        "('SA', 'SALEA', '销货', '銷貨', 'Sales'), ('RT', 'QenAA', '收款', '收款', 'Receipt')"));
    ScriptedPrompter prompts;
    ASSERT_TRUE(RunMenuProgram(ctx(), "SA", "SA26030001"));
    EXPECT_EQ(prompts.shown, QStringList{LoadFormResourceStr(ctx(), "HOST", 900).arg("SA26030001", "SALEA")});

    prompts.shown.clear();
    ASSERT_TRUE(RunMenuProgram(ctx(), "RT", "RT26030001"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.shown.isEmpty()) << "a bill of the module opens";
    ASSERT_NE(g_probeWindow, nullptr);
    EXPECT_EQ(static_cast<Probe*>(g_probeWindow)->got, QStringList{"2024:RT26030001"});
    win.mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
