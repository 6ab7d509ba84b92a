// Receipts, payments, multi-party slips, batch write-offs, cheque worksheets and their payments,
// batch slips and single changes of notes and other income and expense bills saved, changed and
// deleted at random on one company, taking from the same items, receipt lines and notes, with the
// approval flows of each kind switched on and off between a save and its edit or delete, and now
// and then two desks of different kinds at once: after every step every posting equals its
// rebuild from the stored bills and no item is received beyond its amount unless the clerk
// confirmed it; once every bill is taken back every table is back where it started. Two desks
// at once may meet in another order when a seed runs again.
#include <barrier>
#include <optional>

#include "DeskThreads.h"
#include "MixedFixture.h"

namespace qen::test {
namespace {

class MixedRoundTrip : public ExpenseRoundTripDriver<MixedTest> {
protected:
    void SetUp() override {
        MixedTest::SetUp();
        data_ = std::make_unique<TQENEXPDATA>(ctx());
        expense_ = std::make_unique<ExpenseBill>(ctx(), *data_, "EP");
        income_ = std::make_unique<ExpenseBill>(ctx(), *data_, "ER");
        notePrefix_ = "E";
        desk_ = std::make_unique<MixedDesk>(ctx(), prompts_, "M");
    }
    void TearDown() override {
        desk_.reset();
        expense_.reset();
        income_.reset();
        data_.reset();
        MixedTest::TearDown();
    }

    ExpenseBill& bill(const QString& bilId) override { return bilId == "ER" ? *income_ : *expense_; }
    void startBill(ExpenseBill& b) override { b.head().setValue("VOH_ID", "01"); }
    QString afterLineEdit(RoundTripRandom& r, ExpenseBill& b) override { return payAtOnce(r, b); }
    QString afterLineTyped(RoundTripRandom& r, ExpenseBill& b) override { return payAtOnce(r, b); }

    // The approval flows of one group of bill kinds on or off.
    bool switchGroup(RoundTripRandom& r, QString& log) {
        const QStringList& group = kMixedFlowGroups.at(size_t(r.below(int(kMixedFlowGroups.size()))));
        const bool on = count("SH_USR", Sql("BIL_ID = ?", {group.first()})) == 0;
        for (const QString& bilId : group) {
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {bilId}));
            if (on) addApprovalFlow(ctx().record.UserName, bilId);
        }
        log = group.join(',') + (on ? " approval flow on" : " approval flow off");
        return true;
    }

    // Two desks of different kinds at once, each on its own connection, with choices of its own:
    // both have shown what they take before either writes.
    bool twoDesks(RoundTripRandom& r, QString& log) {
        // Half the time a receipt and a write-off, which take from the same items.
        int first = int(MixedKind::Receipt), second = int(MixedKind::WriteOff);
        if (r.chance(50)) {
            first = r.below(6);
            second = r.below(5);
            if (second >= first) ++second;
        }
        const MixedKind kinds[2] = {MixedKind(first), MixedKind(second)};
        const quint64 seeds[2] = {quint64(r.below(1 << 30)), quint64(r.below(1 << 30))};
        QString logs[2];
        bool did[2] = {false, false};
        std::vector<DeskMaker> makers;
        std::barrier<> meet(2);
        ++twoDeskRuns_;
        for (int i = 0; i < 2; ++i)
            makers.push_back([&, i](CompanyContext& c, ScriptedPrompter& p) -> DeskWork {
                auto desk = std::make_shared<MixedDesk>(c, p, QString("T%1%2").arg(twoDeskRuns_).arg(char('a' + i)));
                // The write runs in a transaction of the desk's own that it opens once both desks
                // have shown what they take: the save's unit of work runs inside it (see DeskThreads.h).
                auto write = std::make_shared<std::optional<Transaction>>();
                desk->setBeforeWrite([&meet, write, &c] {
                    if (*write) return;
                    meet.arrive_and_wait();
                    write->emplace(c.orvData());
                });
                desk->noteSlips.othersWrite = true;
                TakeLive(*desk, *desk_, kinds[i]);
                return [&, desk, write, i] {
                    struct Leave {
                        std::barrier<>& meet;
                        ~Leave() { meet.arrive_and_drop(); }  // the other desk writes on without this one
                    } leave{meet};
                    RoundTripRandom rnd(seeds[i]);
                    did[i] = MixedStep(*desk, kinds[i], rnd, logs[i]);
                    if (*write) (*write)->commit();
                    TakeLive(*desk_, *desk, kinds[i]);
                    for (const auto& [arpId, arpNo] : desk->confirmed) desk_->confirm(arpId, arpNo);
                };
            });
        const std::vector<QString> errors = RunDesksAtOnce(company().setting(), ctx().record, makers);
        for (int i = 0; i < 2; ++i) {
            log += QString("%1desk %2 %3: %4")
                       .arg(i ? " | " : "")
                       .arg(i + 1)
                       .arg(QLatin1String(kMixedKindNames[int(kinds[i])]), did[i] ? logs[i] : QStringLiteral("(nothing)"));
            if (!errors[size_t(i)].isEmpty()) throw std::runtime_error(log.toStdString() + ": " + errors[size_t(i)].toStdString());
        }
        return true;
    }

    // Takes every bill back, in passes: a bill another bill took from goes once that one is gone.
    void clearAll(QString& l) {
        company().exec(Sql("DELETE FROM SH_USR"));
        MixedDesk& d = *desk_;
        for (int pass = 0;; ++pass) {
            if (pass == 20) throw std::runtime_error("the bills could not be taken back: " + l.toStdString());
            d.writeOffs.clearAll(l);
            d.refreshNotes();
            const bool notesBack = d.noteSlips.takeBackPass(l);
            for (const QString& no : QStringList(d.sheets.live)) l += no + d.sheets.removeSheet(no, true) + " ";
            for (ReceiptSteps* s : {&d.receipts, &d.payments})
                for (const QString& no : QStringList(s->live)) l += no + s->removeBill(no, true) + " ";
            for (const QString& no : QStringList(d.slips.live)) l += no + d.slips.removeSlip(no, true) + " ";
            for (const QString& key : QStringList(live_)) l += key + removeBill(key, true) + " ";
            for (const QString& bb : QStringList(d.deposits.live)) l += bb + d.deposits.removeDoc(bb, true) + " ";
            if (notesBack && d.sheets.live.isEmpty() && d.receipts.live.isEmpty() && d.payments.live.isEmpty() &&
                d.slips.live.isEmpty() && live_.isEmpty() && d.deposits.live.isEmpty())
                break;
            l += "| ";
        }
        company().exec(Sql("DELETE FROM BILD"));
        company().exec(Sql("DELETE FROM SH_DJ"));
    }

    // An op whose confirmations are recorded once it has run.
    RoundTripOp op(const char* name, int weight, std::function<bool(RoundTripRandom&, QString&)> run) {
        return {name, weight, [this, run](RoundTripRandom& r, QString& l) {
                    const bool did = run(r, l);
                    desk_->flushConfirmations(company().orv());
                    return did;
                }, {}};
    }
    std::function<bool(RoundTripRandom&, QString&)> of(MixedKind kind) {
        return [this, kind](RoundTripRandom& r, QString& l) { return MixedStep(*desk_, kind, r, l); };
    }

    RoundTripDriver mixedDriver() {
        RoundTripDriver d;
        d.kind = "mixed bills";
        d.tables = MixedRoundTripTables();
        d.db = company().orv();
        ChequeSteps& sheets = desk_->sheets;
        d.ops = {
            op("receipt", 6, of(MixedKind::Receipt)),
            op("payment", 4, of(MixedKind::Payment)),
            op("slip", 4, of(MixedKind::Slip)),
            op("write-off", 5, of(MixedKind::WriteOff)),
            op("note slip or change", 5, of(MixedKind::NoteSlip)),
            op("deposit or withdrawal", 2, of(MixedKind::Deposit)),
            op("worksheet", 2, [&sheets](RoundTripRandom& r, QString& l) { return sheets.create(r, l); }),
            op("edit worksheet", 1, [&sheets](RoundTripRandom& r, QString& l) { return sheets.change(r, l); }),
            op("generate worksheet", 2, [&sheets](RoundTripRandom& r, QString& l) { return sheets.generate(r, l); }),
            op("delete worksheet", 1, [&sheets](RoundTripRandom& r, QString& l) { return sheets.remove(r, l, true); }),
            op("expense or income bill", 3, [this](RoundTripRandom& r, QString& l) { return create(r, l); }),
            op("edit expense or income bill", 2, [this](RoundTripRandom& r, QString& l) { return change(r, l); }),
            op("delete expense or income bill", 1, [this](RoundTripRandom& r, QString& l) { return remove(r, l, true); }),
            op("flow", 3, [this](RoundTripRandom& r, QString& l) { return switchGroup(r, l); }),
            op("two desks", 3, [this](RoundTripRandom& r, QString& l) { return twoDesks(r, l); }),
        };
        d.start = [this] {
            company().exec(Sql("DELETE FROM SH_USR"));
            company().exec(Sql("DELETE FROM BILD"));
        };
        d.clearAll = [this](QString& l) { clearAll(l); };
        return d;
    }

    std::unique_ptr<TQENEXPDATA> data_;
    std::unique_ptr<ExpenseBill> expense_, income_;
    std::unique_ptr<MixedDesk> desk_;
    int twoDeskRuns_ = 0;
};

TEST_F(MixedRoundTrip, RandomBillsOfEveryKindOnTheSameItemsGiveBackWhatTheyPosted) {
    RoundTripDriver d = mixedDriver();
    EXPECT_TRUE(RunRoundTrip(d, {61, 62}, 40));
    // Over the two seeds most saves go through (one seed run again by itself has fewer).
    if (qEnvironmentVariableIsEmpty("QEN_ROUNDTRIP_SEED"))
        EXPECT_GT(desk_->receipts.saved + desk_->writeOffs.saved + desk_->slips.saved + saved_, 20) << "most saves go through";
}

}  // namespace
}  // namespace qen::test
