// Two desks saving slips at once, each on its own connection (threads): one note is never
// registered twice, and two desks changing one slip take back what is stored, not what they
// showed.
#include <QCoreApplication>
#include <QThread>
#include <array>
#include <cstdio>
#include <latch>
#include <mutex>
#include <thread>

#include "DeskProcess.h"
#include "SlipFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// What a desk does before it saves: a new slip of the party with cash and a note, or the stored
// slip with its first line's cash (or note amount) changed.
struct DeskPlan {
    QString party = QStringLiteral("K1"), editNo, note;
    const char* cash = "10";
    const char* noteAmount = nullptr;
};

void prepare(SlipBill& b, const DeskPlan& p) {
    SlipTable& l = b.lines();
    if (p.editNo.isEmpty()) {
        b.newSlip();
        b.head().setValue("RP_DD", at(kDate));
        b.leaveDate();
        l.append();
        l.setValue("CUS_NO", p.party);
        if (!b.leaveParty()) throw DbError("the party was refused");
        if (!p.note.isEmpty()) {
            l.setValue("CHK1_NO", p.note);
            l.setValue("AMTN_CHK1", D(p.noteAmount).toVariant());
            l.setValue("BACC_NO1", "BK1");
            l.setValue("END_DD1", at(kDate.addDays(30)));
        }
    } else {
        if (!b.showSlip(p.editNo)) throw DbError("no such slip");
        l.first();
        l.edit();
        if (p.noteAmount) l.setValue("AMTN_CHK1", D(p.noteAmount).toVariant());
    }
    l.setValue("CACC_NO", "C1");
    l.setValue("AMTN_BC", D(p.cash).toVariant());
    l.post();
}

struct Desk {
    Desk(const ConnectionSetting& setting, const TCompanyRecord& record, const QString& name) {
        ctx = OpenDesk(setting, record, name);
        bill = std::make_unique<SlipBill>(*ctx, QStringLiteral("1"));
    }
    ~Desk() {
        bill.reset();
        ctx.reset();
    }
    std::unique_ptr<CompanyContext> ctx;
    std::unique_ptr<SlipBill> bill;
};

class DeskPrompter : public Prompter {
public:
    int messageDlg(const QString& text, MsgDlgType, int buttons) override {
        std::lock_guard lock(mutex_);
        shown_ << text;
        return (buttons & mbYes) ? mrYes : mrOK;
    }

private:
    std::mutex mutex_;
    QStringList shown_;
};

// The second desk's plan when it is another process: a slip of K2 with note D1.
DeskPlan childPlan() {
    DeskPlan p;
    p.party = QStringLiteral("K2");
    p.note = QStringLiteral("D1");
    p.noteAmount = "25";
    return p;
}

}  // namespace

class SlipDesksTest : public SlipTest {
protected:
    // Desk 0 saves first and holds its transaction until desk 1 waits for one of its locks (on
    // SQLite the second writer waits at the start of its transaction), then commits.
    std::array<QString, 2> saveAtOnce(const DeskPlan& first, const DeskPlan& second) {
        TCompanyRecord record = ctx().record;
        record.VoucherOnSave = QString(20, u'T');
        LoadFormResourceStr(ctx(), "QENAB", 19015);  // the catalogue is read before the threads start
        DeskPrompter messages;
        setPrompter(&messages);
        std::mutex setup;
        std::latch ready(2), firstSaved(1), commitNow(1);
        std::array<QString, 2> results;
        std::array<std::string, 2> errors;
        const DeskPlan plans[2] = {first, second};
        std::vector<std::thread> threads;
        for (int d = 0; d < 2; ++d) {
            threads.emplace_back([&, d] {
                std::unique_ptr<Desk> desk;
                try {
                    std::lock_guard lock(setup);
                    desk = std::make_unique<Desk>(company().setting(), record, QStringLiteral("_slipdesk%1").arg(d));
                    prepare(*desk->bill, plans[d]);
                } catch (const std::exception& e) {
                    errors[d] = e.what();
                }
                ready.arrive_and_wait();
                bool counted = false;
                try {
                    if (d == 1) firstSaved.wait();
                    if (errors[d].empty()) {
                        Transaction own(desk->ctx->orvData());
                        const bool ok = desk->bill->save();
                        results[d] = ok ? QStringLiteral("saved") : QStringLiteral("refused");
                        if (d == 0) {
                            firstSaved.count_down();
                            counted = true;
                            commitNow.wait();
                        }
                        if (ok) own.commit();
                    }
                } catch (const std::exception& e) {
                    errors[d] = e.what();
                }
                if (d == 0 && !counted) firstSaved.count_down();
                std::lock_guard lock(setup);
                desk.reset();
            });
        }
        firstSaved.wait();
        if (usingPostgres()) {
            const bool waiting = WaitForDesk([&] {
                return company()
                           .scalar(Sql("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                       "wait_event_type = 'Lock'"))
                           .toInt() > 0;
            }, 30000);
            EXPECT_TRUE(waiting) << "desk 1 waits for a lock of desk 0";
        } else {
            QThread::msleep(200);
        }
        commitNow.count_down();
        for (auto& t : threads) t.join();
        setPrompter(&prompts_);
        for (int d = 0; d < 2; ++d) EXPECT_EQ(errors[d], "") << "desk " << d;
        return results;
    }

    // The postings agree with the stored lines: notes held, the register and the bank book.
    void expectPostingsOfStoredLines() {
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CHK) FROM SARP")), amount(Sql("SELECT SUM(AMTN_CHK1) FROM TF_QEN")));
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM MF_CHK")), amount(Sql("SELECT SUM(AMTN_CHK1) FROM TF_QEN")));
        EXPECT_EQ(count("MF_BAC"), count("TF_QEN", Sql("COALESCE(BC_NO, '') <> ''")));
        EXPECT_EQ(count("MF_BAC", Sql("BB_NO NOT IN (SELECT BC_NO FROM TF_QEN WHERE BC_NO IS NOT NULL)")), 0);
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM SBAC")), amount(Sql("SELECT SUM(AMTN_BC) FROM TF_QEN")));
        EXPECT_EQ(count("VHED", Sql("MAK_NO NOT IN (SELECT VOH_NO FROM TF_QEN WHERE VOH_NO IS NOT NULL)")), 0);
    }
};

TEST_F(SlipDesksTest, TwoNewSlipsDoNotRegisterTheSameNote) {
    DeskPlan a;
    a.note = QStringLiteral("D1");
    a.noteAmount = "40";
    DeskPlan b = a;
    b.party = QStringLiteral("K2");
    b.noteAmount = "25";
    const auto r = saveAtOnce(a, b);
    EXPECT_EQ(r[0], "saved");
    EXPECT_EQ(r[1], "refused");
    EXPECT_EQ(count("MF_CHK"), 1);
    EXPECT_EQ(text(Sql("SELECT CUS_NO FROM MF_CHK WHERE CHK_NO = 'D1'")), "K1");
    EXPECT_EQ(count("MF_QEN"), 1) << "the refused slip wrote nothing";
    EXPECT_EQ(count("TF_QEN"), 1);
    expectPostingsOfStoredLines();
}

// The other desk is this test program run again: it shows its slip, says so in DESK_SYNC, and
// saves when this process has saved.
TEST_F(SlipDesksTest, ADeskInAnotherProcessDoesNotRegisterTheSameNote) {
    DeskPlan mine;
    mine.note = QStringLiteral("D1");
    mine.noteAmount = "40";
    prepare(bill(), mine);
    const QString result = RunDeskChild(company(), "SlipDeskChild.SavesWhenTold", "child",
                                        [&] { EXPECT_TRUE(save()) << saveText().toStdString(); });
    EXPECT_EQ(result, "refused 19015");
    EXPECT_EQ(count("MF_CHK"), 1);
    EXPECT_EQ(text(Sql("SELECT CUS_NO FROM MF_CHK")), "K1");
    EXPECT_EQ(count("MF_QEN"), 1);
    expectPostingsOfStoredLines();
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(SlipDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of SlipDesksTest";
    RunSlipChildDesk(*setup, [](SlipBill& bill) {
        prepare(bill, childPlan());
        if (!DeskChildReady(bill.ctx)) return QStringLiteral("no go");
        return bill.save() ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(bill.lastTag());
    });
}

TEST_F(SlipDesksTest, TwoDesksChangingOneSlipTakeBackWhatIsStored) {
    start();
    line("K1", "10", "", "E1", "100");
    ASSERT_TRUE(save()) << saveText().toStdString();
    DeskPlan raise;
    raise.editNo = number();
    raise.noteAmount = "130";
    DeskPlan cash = raise;
    cash.noteAmount = nullptr;
    cash.cash = "15";
    const auto r = saveAtOnce(raise, cash);
    EXPECT_EQ(r[0], "saved");
    EXPECT_EQ(r[1], "saved");
    // The second desk's lines stand, and so do their postings only.
    EXPECT_EQ(amount(Sql("SELECT AMTN_BC FROM TF_QEN")), D("15"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_CHK1 FROM TF_QEN")), D("100"));
    EXPECT_EQ(notesHeld("K1", 3), D("100"));
    expectPostingsOfStoredLines();
}
