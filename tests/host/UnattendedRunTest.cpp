// The host runs the rebuild of the monthly account totals without a user: it tells the dialog
// its batch mode and reads back its identity, then hands it the run parameter; the dialog runs
// on its own and closes, and the host's call returns.
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <gtest/gtest.h>

#include "HostInterface.h"
#include "HostWindow.h"
#include "Language.h"
#include "Prompt.h"
#include "ScopedProgramRights.h"
#include "TestCompany.h"

extern "C" int DoQenDJ();

using namespace qen;

namespace {
class UnattendedRunTest : public test::CompanyTest {
protected:
    test::ScopedProgramRights rights{[](const QString& pgm) { return pgm == "UDC" ? QString("YYYYYY") : QString(); }};
    ScriptedPrompter prompts;
};
}  // namespace

TEST_F(UnattendedRunTest, TheRebuildRunsWithoutAUserAndAnswersItsIdentity) {
    const int year = QDate::currentDate().year();
    const QVariant day(QDateTime(QDate(year, 3, 4), QTime(0, 0)));
    company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, DEP, AMTN, OPN_ID, CHK_MAN) "
                       "VALUES ('BT', 'T1', ?, 'C1', 'D1', 120, 'F', 'BOSS')", {day}));
    company().exec(Sql("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, BB_DD, ADD_ID, AMTN) VALUES ('BT', 'T1', 1, ?, '+', 120)", {day}));
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.installHostFunctions();
    win.resolveExport = [](const QString& name) -> void* {
        return name == "DoQenDJ" ? reinterpret_cast<void*>(&DoQenDJ) : nullptr;
    };
    QObject watchdog;
    QTimer::singleShot(10000, &watchdog, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    ASSERT_TRUE(win.runUnattended("DoQenDJ", 3, "2"));
    const auto info = win.lastBatchInfo();
    EXPECT_EQ(info.formRcId, "QENDJ");
    EXPECT_EQ(info.kind, "0");
    EXPECT_EQ(info.caption, LoadFormResourceStr(ctx(), "QENDJ", 10000));
    EXPECT_EQ(Decimal::fromVariant(company().scalar(Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'C1' AND YEARS = ? AND MONTHS = 3", {year}))),
              Decimal(120));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(" / ").toStdString();
}
