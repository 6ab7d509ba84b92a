// Two desks paying the same expense claim at once, each on its own connection: the claim is paid
// by one document only.
#include <mutex>

#include "BankFixture.h"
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
            doc.newDocument();
            doc.head().setValue("BB_DD", at(kMar));
            doc.leaveDate();
            doc.head().setValue("BACC_NO", d == 0 ? "C1" : "B1");
            doc.leaveAccount({});
            if (d == 1) doc.head().setValue("BB_NO", "DESK2");
            ClaimImport pick(doc);
            if (!pick.fill({"BX1"})) return;
            pick.apply();
            saved[d] = doc.save();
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
