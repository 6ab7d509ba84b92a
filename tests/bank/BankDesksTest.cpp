// Two desks paying the same expense claim at once, each on its own connection, and in two
// processes: the claim is paid by one document only.
#include <QCoreApplication>
#include <mutex>

#include "BankFixture.h"
#include "DeskProcess.h"
#include "../posting/TwoDesks.h"
#include "bank/ClaimImport.h"

using namespace qen;
using namespace qen::test;

namespace {

class DeskPrompter : public Prompter {
public:
    int messageDlg(const QString& text, MsgDlgType, int buttons) override {
        std::lock_guard lock(mutex_);
        shown << text;
        return (buttons & mbYes) ? mrYes : mrOK;
    }
    std::mutex mutex_;
    QStringList shown;
};

// A deposit/withdrawal document of a desk taking claim BX1 over; its save's outcome.
QString payClaim(BankDocument& doc, const char* bacc, const std::function<void()>& beforeSave = {}) {
    doc.newDocument();
    doc.head().setValue("BB_DD", at(kMar));
    doc.leaveDate();
    doc.head().setValue("BACC_NO", bacc);
    doc.leaveAccount({});
    ClaimImport pick(doc);
    if (!pick.fill({"BX1"})) return QStringLiteral("nothing to pick");
    pick.apply();
    if (beforeSave) beforeSave();
    return doc.save() ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(doc.lastTag());
}

}  // namespace

TEST_F(BankTest, TwoDesksNeverBothPayOneClaim) {
    addClaim("BX1", {{"200", "180"}});
    LoadFormResourceStr(ctx(), "QENDCA", 19011);  // the catalogue is read before the threads start
    DeskPrompter messages;
    setPrompter(&messages);
    bool saved[2] = {false, false};
    int tags[2] = {0, 0};
    const auto desk = [&](int d) {
        return [&, d](CompanyContext& c) {
            TQenOutBankData data(c);
            BankDocument doc(c, data, "BT");
            const auto number = [&] { doc.head().setValue("BB_NO", "DESK2"); };
            saved[d] = payClaim(doc, d == 0 ? "C1" : "B1", d == 1 ? std::function<void()>(number) : nullptr) == u"saved";
            tags[d] = doc.lastTag();
        };
    };
    onTwoDesks(company().setting(), ctx().record, desk(0), desk(1));
    setPrompter(&prompts_);
    EXPECT_TRUE(saved[0]) << messages.shown.join(" / ").toStdString();
    EXPECT_FALSE(saved[1]);
    EXPECT_EQ(tags[1], 19011) << messages.shown.join(" / ").toStdString();
    EXPECT_EQ(paid("BX1", 1), D("180"));
    EXPECT_EQ(count("MF_BAC"), 1);
    EXPECT_EQ(count("TF_BAC"), 1);
}

// The other desk is this test program run again: it takes the claim over and saves when this
// process has saved its own payment of it.
TEST_F(BankTest, TwoProcessesNeverBothPayOneClaim) {
    addClaim("BX1", {{"200", "180"}});
    const QString result =
        RunDeskChild(company(), "BankDeskChild.PaysWhenTold", ctx().record.UserName + u'|' + ctx().record.CompNo,
                     [&] { EXPECT_EQ(payClaim(dca(), "C1"), "saved") << prompts_.shown.join(" / ").toStdString(); });
    EXPECT_EQ(result, "refused 19011");
    EXPECT_EQ(paid("BX1", 1), D("180"));
    EXPECT_EQ(count("MF_BAC"), 1);
    EXPECT_EQ(count("TF_BAC"), 1);
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(BankDeskChild, PaysWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of TwoProcessesNeverBothPayOneClaim";
    const QStringList who = setup->plan.split(u'|');
    ASSERT_EQ(who.size(), 2);
    ScriptedPrompter messages;
    TCompanyRecord record;
    record.UserName = who[0];
    record.CompNo = who[1];
    QString out;
    {
        auto ctx = OpenDesk(setup->company, record, QStringLiteral("_child"));
        CompanyContext::setCurrent(ctx.get());
        {
            TQenOutBankData data(*ctx);
            BankDocument doc(*ctx, data, "BT");
            out = payClaim(doc, "B1", [&] { DeskChildReady(*ctx); });
        }
        CompanyContext::setCurrent(nullptr);
    }
    PrintDeskResult(out);
}
