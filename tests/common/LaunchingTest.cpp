// Opening programs through the host and the voucher program's hand-over to a bill window.
#include <gtest/gtest.h>

#include "HostInterface.h"
#include "common/Launching.h"
#include "MessageRecorder.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "WindowMessages.h"

using namespace qen;

namespace {
// Stands in for the host: it replaces both launch callbacks and notes each call as text, so no
// program is started. The callbacks keep a pointer to this object.
struct RecordingHost {
    QStringList calls;
    RecordingHost() {
        host().RunDLL1 = [this](const QString& m, const QString& p) { calls << "DLL1:" + m + ":" + p; };
        host().RunDLL2 = [this](const QString& m, const QString& p) { calls << "DLL2:" + m + ":" + p; };
    }
    // Puts back a default host, since the callbacks would otherwise point to a destroyed object.
    ~RecordingHost() { host() = HostInterface(); }
};

class LaunchingTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // RunMenuProgram finds the program for a bill kind in this table, here QENAA for RT.
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES (?, ?)", {"RT", "QENAA"}));
        company().exec(Sql("CREATE TABLE T_BILL (RP_ID VARCHAR(2) NOT NULL, RP_NO VARCHAR(20) NOT NULL, "
                           "ITM INTEGER NOT NULL, REM VARCHAR(40), PRIMARY KEY (RP_ID, RP_NO, ITM))"));
        company().exec(Sql("INSERT INTO T_BILL (RP_ID, RP_NO, ITM) VALUES (?, ?, ?)", {"1", "RT0001", 1}));
        bill = std::make_unique<MSQLTable>(ctx().orvDataName(), "T_BILL", "RP_ID;RP_NO;ITM");
        bill->keyRecordOnly = true;
        bill->open();
    }
    void TearDown() override {
        bill.reset();
        CompanyTest::TearDown();
    }
    std::unique_ptr<MSQLTable> bill;
    RecordingHost rec;
    ScriptedPrompter prompts;
};
}  // namespace

TEST_F(LaunchingTest, MenuProgramOpensTheSourceBillByKind) {
    EXPECT_TRUE(RunMenuProgram(ctx(), "RT", "RT0001"));
    // ZZ has no DATAEX row and a blank number opens nothing, so only the first of the three calls
    // may reach the host.
    EXPECT_FALSE(RunMenuProgram(ctx(), "ZZ", "X1"));
    EXPECT_FALSE(RunMenuProgram(ctx(), "RT", "   "));
    EXPECT_EQ(rec.calls, QStringList{"DLL1:QENAA:RT0001"});
    EXPECT_TRUE(RunDllProgram("QENAF", "A,B"));
    EXPECT_FALSE(RunDllProgram("", "A"));
    EXPECT_EQ(rec.calls.last(), "DLL2:QENAF:A,B");
}

TEST_F(LaunchingTest, PlainNumberIsLookedUpWithPrefixAndLine) {
    EXPECT_EQ(LocateBillFromParam(ctx(), "1", "RT0001", *bill, 1, {}), 0);
    EXPECT_EQ(bill->asString("RP_NO"), "RT0001");
    EXPECT_EQ(LocateBillFromParam(ctx(), "1", "RT9999", *bill, 1, {}), 0);
    EXPECT_EQ(prompts.shown.size(), 1) << "a missing bill is reported";
}

// The text after FROMMK holds the opener's handle, a bill number or NULL, and a flag. NULL starts
// a new bill, while RT0001 with T runs both hooks once. The handle comes back only when
// WindowRegistry knows it.
TEST_F(LaunchingTest, VoucherHandOverOnlyForARegisteredOpener) {
    QObject opener;
    const int handle = WindowRegistry::add(&opener);
    int closed = 0, commands = 0;
    BillWindowHooks hooks{[&] { ++closed; }, [&] { ++commands; }, {}};

    EXPECT_EQ(LocateBillFromParam(ctx(), "1", QString("FROMMK;%1;NULL;").arg(handle), *bill, 1, hooks), handle);
    EXPECT_EQ(bill->state(), DataSetState::Insert);
    // Ends the insert so that the next hand-over does not start on a half-entered bill.
    bill->cancel();

    EXPECT_EQ(LocateBillFromParam(ctx(), "1", QString("FROMMK;%1;RT0001;T").arg(handle), *bill, 1, hooks), handle);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(closed, 1);

    // A handle nobody registered, or one that is no number, is refused and changes nothing.
    for (const QString& p : {QString("FROMMK;%1;RT0001;T").arg(handle + 777), QString("FROMMK;abc;RT0001;T")}) {
        EXPECT_EQ(LocateBillFromParam(ctx(), "1", p, *bill, 1, hooks), 0);
    }
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(LocateBillFromParam(ctx(), "1", "FROMMK", *bill, 1, hooks), 0);
}

TEST(WindowMessages, ResultsReachOnlyRegisteredWindows) {
    using Receiver = test::MessageRecorder<QObject>;
    int handle = 0;
    {
        Receiver r;
        handle = WindowRegistry::add(&r);
        // Registering the same object again returns its existing handle.
        EXPECT_EQ(WindowRegistry::add(&r), handle);
        EXPECT_TRUE(WindowRegistry::send(handle, WM_BILLRESULT, "RT&RT0001;100"));
        EXPECT_EQ(r.got, QStringList{"1937:RT&RT0001;100"});
    }
    // The receiver went out of scope without being unregistered here, so the registry itself has
    // to notice that it is gone.
    EXPECT_FALSE(WindowRegistry::send(handle, WM_BILLRESULT, "NULL;0")) << "a closed window gets nothing";
    WriteEditHandOver("RP_NO", "RT0001");
    auto h = TakeEditHandOver();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->second, "RT0001");
    EXPECT_FALSE(TakeEditHandOver()) << "taking it erases it";
}
