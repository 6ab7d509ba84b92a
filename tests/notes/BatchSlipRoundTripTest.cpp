// Batch slips of the four kinds saved, edited (notes, dates across months, account) and deleted
// at random, beside the hub's single changes of the same notes and their undo, with the approval
// flows switched on and off: after every step the notes on hand, the open items, the bank
// documents and their month totals equal a rebuild from the stored slips, notes and history, and
// once every slip, change and note is taken back each table is back where it started.
#include "NoteSlipRoundTripSteps.h"
#include "RoundTrip.h"
#include "RoundTripTables.h"

using namespace qen;
using namespace qen::test;

namespace {

const char* const kSeries[] = {"AT", "AD", "TX", "FD"};
// The kinds of the single changes; under their flows a change waits for its first step.
const char* const kChangeKinds[] = {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "RA", "P2", "P3", "P4", "P5"};

}  // namespace

class BatchSlipRoundTrip : public BatchSlipChangeTest {
protected:
    void SetUp() override {
        BatchSlipChangeTest::SetUp();
        steps_ = std::make_unique<NoteSlipSteps>(ctx(), prompts_);
    }

    bool createNote(RoundTripRandom& r, QString& log, const QString& side) {
        Typed t;
        t.side = side;
        t.no = QString("%1%2").arg(side == "0" ? "R" : "P").arg(++made_);
        t.party = side == "0" ? r.pick(std::vector<QString>{"K1", "K2"}) : QString("S1");
        t.received = QDate(2026, 1 + r.below(3), 1 + r.below(28));
        t.due = t.received.addDays(40);
        const QByteArray a = r.cents(5, 400).toString().toLatin1();
        t.amount = a.constData();
        t.account = side == "1" ? r.pick(std::vector<QString>{"B1", "B3"}) : QString();
        log = QString("%1 %2 %3").arg(t.no, t.party, QLatin1String(a));
        if (!typeNote(t)) throw std::runtime_error("note refused: " + messages().toStdString());
        steps_->notes << std::make_pair(side, t.no);
        return true;
    }

    bool switchFlow(QString& log) {
        flowOn_ = !flowOn_;
        for (const char* k : kSeries)
            if (flowOn_) addApprovalFlow(ctx().record.UserName, k);
        for (const char* k : kChangeKinds)
            if (flowOn_) addApprovalFlow(ctx().record.UserName, k);
        if (!flowOn_) flowsOff();
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }
    void flowsOff() {
        company().exec(Sql("DELETE FROM SH_USR"));
        company().exec(Sql("DELETE FROM TF_SHLC"));
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "batch slip";
        d.tables = PostingRoundTripTables();
        d.tables += NoteSlipRoundTripTables();
        d.db = company().orv();
        NoteSlipSteps& s = *steps_;
        d.ops = {
            {"receivable", 3, [this](RoundTripRandom& r, QString& l) { return createNote(r, l, "0"); }, {}},
            {"payable", 1, [this](RoundTripRandom& r, QString& l) { return createNote(r, l, "1"); }, {}},
            {"new slip", 4, [&s](RoundTripRandom& r, QString& l) { return s.newSlip(r, l); }, {}},
            {"edit slip", 4, [&s](RoundTripRandom& r, QString& l) { return s.editSlip(r, l); }, {}},
            {"delete slip", 2, [&s](RoundTripRandom& r, QString& l) { return s.removeSlip(r, l); }, {}},
            {"single change", 3, [&s](RoundTripRandom& r, QString& l) { return s.changeOne(r, l); }, {}},
            {"undo", 2, [&s](RoundTripRandom& r, QString& l) { return s.undoOne(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom&, QString& l) { return switchFlow(l); }, {}},
        };
        d.start = [this] {
            steps_->slips.clear();
            steps_->notes.clear();
            flowOn_ = false;
            flowsOff();
        };
        d.clearAll = [this](QString& l) {
            flowsOff();
            for (int pass = 0; !steps_->takeBackPass(l); ++pass)
                if (pass == 20) throw std::runtime_error("the slips and changes could not be taken back: " + l.toStdString());
            for (const auto& [side, no] : steps_->notes) l += no + removeNote(side, no) + " ";
            steps_->notes.clear();
        };
        return d;
    }

    std::unique_ptr<NoteSlipSteps> steps_;
    bool flowOn_ = false;
    int made_ = 0;
};

TEST_F(BatchSlipRoundTrip, RandomSlipsGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {41, 42, 43, 44}, 60));
}
