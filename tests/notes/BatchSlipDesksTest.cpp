// Two desks saving batch slips at once, on two connections and in two processes: one note is
// never taken by two slips, and the bank book gets its money once.
#include <mutex>

#include "BatchSlipFixture.h"
#include "DeskProcess.h"
#include "../posting/TwoDesks.h"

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

// One desk's slip of the kind with the notes, saved on the desk's own connection.
QString saveOnDesk(CompanyContext& c, const QString& kind, const QString& account, const QStringList& notes) {
    BatchSlip slip(c, kind);
    BatchSlipHead h;
    h.pcDd = QDate(2026, 3, 20);
    h.baccNo = account;
    return slip.save(h, notes) ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(slip.lastTag());
}

}  // namespace

class BatchSlipDesksTest : public BatchSlipTest {
protected:
    void SetUp() override {
        BatchSlipTest::SetUp();
        LoadFormResourceStr(ctx(), "QENCC41", 15005);  // the catalogue is read before the threads start
        record_ = ctx().record;
    }
    std::array<QString, 2> atOnce(const QString& kind, const QString& first, const QString& second) {
        DeskPrompter messages;
        setPrompter(&messages);
        std::array<QString, 2> results;
        onTwoDesks(
            company().setting(), record_, [&](CompanyContext& c) { results[0] = saveOnDesk(c, kind, first, {"N1", "N2"}); },
            [&](CompanyContext& c) { results[1] = saveOnDesk(c, kind, second, {"N1"}); });
        setPrompter(&prompts_);
        prompts_.shown = messages.shown;
        return results;
    }
    TCompanyRecord record_;
};

TEST_F(BatchSlipDesksTest, TwoSlipsNeverTakeOneNote) {
    const struct {
        const char* kind;
        int refusal;
    } cases[] = {{"R1", 15005}, {"R2", 15009}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        company().exec(Sql("DELETE FROM TF_CHK"));
        company().exec(Sql("DELETE FROM MF_CHK"));
        company().exec(Sql("DELETE FROM SARP"));
        note("N1", "100");
        note("N2", "50");
        const auto r = atOnce(c.kind, "B1", "B3");
        QStringList results{r[0], r[1]};
        results.sort();
        EXPECT_EQ(results, QStringList({QString("refused %1").arg(c.refusal), "saved"})) << messages().toStdString();
        EXPECT_EQ(count("MF_TCHK", Sql("PC_ID = ?", {c.kind})), 1);
        EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = 'N1'")), 2) << "one slip's row";
        if (QString(c.kind) == "R2") {
            EXPECT_EQ(count("MF_BAC"), 1);
            EXPECT_EQ(bankTotal("B1") + bankTotal("B3"), r[0] == "saved" ? D("150") : D("100"));
            EXPECT_EQ(notesHeld("K1"), r[0] == "saved" ? D("0") : D("50"));
        }
    }
}

// The other desk is this test program run again: it saves a cash-in slip of N1 when this
// process has saved its own.
TEST_F(BatchSlipDesksTest, TwoProcessesNeverCashOneNoteTwice) {
    note("N1", "100");
    const QString result = RunDeskChild(company(), "BatchSlipDeskChild.SavesWhenTold", "N1", [&] {
        EXPECT_EQ(saveOnDesk(ctx(), "R2", "B1", {"N1"}), "saved") << messages().toStdString();
    });
    EXPECT_EQ(result, "refused 15009");
    EXPECT_EQ(count("MF_TCHK"), 1);
    EXPECT_EQ(count("MF_BAC"), 1);
    EXPECT_EQ(bankTotal("B1"), D("100"));
    EXPECT_EQ(notesHeld("K1"), D("0"));
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(BatchSlipDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of BatchSlipDesksTest";
    ScriptedPrompter messages;
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    QString out;
    {
        auto ctx = OpenDesk(setup->company, record, QStringLiteral("_child"));
        CompanyContext::setCurrent(ctx.get());
        ASSERT_TRUE(DeskChildReady(*ctx));
        out = saveOnDesk(*ctx, "R2", "B3", {setup->plan});
        CompanyContext::setCurrent(nullptr);
    }
    PrintDeskResult(out);
}
