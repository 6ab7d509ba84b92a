// Two desks saving batch slips at once, on two connections and in two processes: one note is
// never taken by two slips, the bank book gets its money once, and a slip never gives back a note
// that a single change at another desk has moved on.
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

class BatchSlipDesksTest : public BatchSlipChangeTest {
protected:
    void SetUp() override {
        BatchSlipChangeTest::SetUp();
        for (const auto& [set, text] : {std::pair{"QENCC41", 15005}, std::pair{"QENCC", 19007}})
            LoadFormResourceStr(ctx(), set, text);  // the catalogue is read before the threads start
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

// One desk withdraws N1 from its collection slip while the other deletes that slip: the note
// moves once, and the slip never puts back a note that has moved on.
TEST_F(BatchSlipDesksTest, AWithdrawalBesideTheSlipsDeleteMovesTheNoteOnce) {
    const struct {
        const char* name;
        const char* note;
        bool withdrawFirst;
        QStringList results;
        int rows, slips;
    } cases[] = {
        {"withdrawal first", "W1", true, {"withdrawn", "refused 15012"}, 4, 1},
        {"delete first", "W2", false, {"deleted", "refused 19007"}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        note(c.note, "100");
        const QString no = saveSlip("R1", head(), {c.note});
        ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
        const NoteChangeInput withdraw = StoredNoteChange(ctx(), NoteOperation::Withdraw, "0", c.note);
        QString withdrawn, deleted;
        const auto withdrawing = [&](CompanyContext& d) {
            NoteChangeResult r;
            withdrawn = ChangeNoteStatus(d, withdraw, r) ? QStringLiteral("withdrawn") : QStringLiteral("refused %1").arg(r.refusal);
        };
        const auto deleting = [&](CompanyContext& d) {
            BatchSlip slip(d, "R1");
            deleted = slip.remove(no) ? QStringLiteral("deleted") : QStringLiteral("refused %1").arg(slip.lastTag());
        };
        DeskPrompter messages;
        setPrompter(&messages);
        if (c.withdrawFirst) onTwoDesks(company().setting(), record_, withdrawing, deleting);
        else onTwoDesks(company().setting(), record_, deleting, withdrawing);
        setPrompter(&prompts_);
        EXPECT_EQ(c.withdrawFirst ? QStringList({withdrawn, deleted}) : QStringList({deleted, withdrawn}), c.results)
            << messages.shown.join(" / ").toStdString();
        EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = ?", {c.note})), c.rows);
        EXPECT_EQ(count("MF_TCHK", Sql("PC_NO = ?", {no})), c.slips);
        EXPECT_EQ(status(c.note), "0");
    }
}

// The other desk is this test program run again: it deletes the collection slip of N1 once this
// process has withdrawn N1 from it.
TEST_F(BatchSlipDesksTest, TwoProcessesNeverReleaseAWithdrawnNote) {
    note("N1", "100");
    const QString no = saveSlip("R1", head(), {"N1"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    const QString result = RunDeskChild(company(), "BatchSlipDeskChild.DeletesWhenTold", no, [&] {
        NoteChangeResult r;
        EXPECT_TRUE(ChangeNoteStatus(ctx(), StoredNoteChange(ctx(), NoteOperation::Withdraw, "0", "N1"), r))
            << messages().toStdString();
    });
    EXPECT_EQ(result, "refused 15012");
    EXPECT_EQ(count("MF_TCHK"), 1);
    EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = 'N1'")), 4);
    EXPECT_EQ(status("N1"), "0");
}

namespace {

// The child's desk: its own connection to the parent's company; `work` runs once the parent has
// said go and gives the line the child prints.
void RunChildDesk(const DeskChildSetup& setup, const std::function<QString(CompanyContext&)>& work) {
    ScriptedPrompter messages;
    messages.answers = {mrYes, mrYes};
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    QString out;
    {
        auto ctx = OpenDesk(setup.company, record, QStringLiteral("_child"));
        CompanyContext::setCurrent(ctx.get());
        ASSERT_TRUE(DeskChildReady(*ctx));
        out = work(*ctx);
        CompanyContext::setCurrent(nullptr);
    }
    PrintDeskResult(out);
}

}  // namespace

// The other process of the test above; skipped when the test program runs by itself.
TEST(BatchSlipDeskChild, DeletesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of BatchSlipDesksTest";
    RunChildDesk(*setup, [&](CompanyContext& c) {
        BatchSlip slip(c, "R1");
        return slip.remove(setup->plan) ? QStringLiteral("deleted") : QStringLiteral("refused %1").arg(slip.lastTag());
    });
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(BatchSlipDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of BatchSlipDesksTest";
    RunChildDesk(*setup, [&](CompanyContext& c) { return saveOnDesk(c, "R2", "B3", {setup->plan}); });
}
