// Random saves, edits and deletes of clearing simulations (dates across months, both modes, the
// approval flow on and off, payments taking them over) post nothing and end where they began.
#include "RoundTrip.h"
#include "SimulationFixture.h"
#include "receipts/SimulatedPayments.h"

namespace qen::test {
namespace {

// Random saves, edits, deletes, payment take-overs and approval-flow switches are handed as named
// operations to a round-trip driver, which runs them with several seeds. The operations share
// live_, the numbers of stored simulations: an accepted save adds one, an accepted delete drops
// it, and edits, deletes and take-overs pick from it. They return false when there is nothing to
// pick. At the end clearAll frees and removes what is left, so the tables can be compared with the
// beginning.
class SimulationRoundTrip : public SimulationTest {
protected:
    void SetUp() override {
        SimulationTest::SetUp();
        for (int i = 0; i < 4; ++i) {
            const QByteArray no = QByteArray("Q") + QByteArray::number(i);
            addItem("2", no.constData(), "S1", QByteArray::number(100 + 40 * i).constData());
        }
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('CM', 'M1', 1, 'BOSS')"));
    }

    bool fill(RoundTripRandom& r, SimulationHead& h, QString& log) {
        h.date = QDate(2026, 1 + r.below(6), 1 + r.below(28));
        h.calId = r.chance(50) ? "1" : "2";
        // The last flag is fixed to true, so the draw cannot give a head without a payment kind,
        // which the service refuses with 19008.
        h.kinds = {r.chance(50), r.chance(50), r.chance(30), r.chance(30), r.chance(20), true};
        QVector<SimulationLine> lines;
        for (const char* no : {"P1", "P2", "Q0", "Q1", "Q2", "Q3"})
            if (r.chance(50)) {
                auto l = SimulationItem(ctx(), no, "S1", true, h.calId);
                if (!l) continue;
                // The amount can be 0. Such a line is not stored, so the log may count more lines
                // than TF_CLSML gets.
                l->amtnCls = r.cents(0, 120);
                lines << *l;
            }
        SimulationBill bill(ctx());
        const bool ok = bill.save(h, lines);
        log += QString(" %1 lines on %2: %3").arg(lines.size()).arg(h.date.toString("MM-dd")).arg(ok ? "saved" : QString::number(bill.lastTag()));
        return ok;
    }
    bool create(RoundTripRandom& r, QString& log) {
        SimulationHead h = simHead();
        log = "new";
        // A refused save still counts as a step that ran; just its number stays out of live_.
        if (fill(r, h, log)) {
            live_ << h.no;
            ++saved_;
        }
        return true;
    }
    bool change(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        // The loaded head is used unchecked, which holds because live_ keeps stored numbers only.
        auto h = SimulationBill(ctx()).load(live_[r.below(int(live_.size()))]);
        log = "edit " + h->no;
        fill(r, *h, log);
        return true;
    }
    bool removeOne(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const int at = r.below(int(live_.size()));
        log = "delete " + live_[at];
        // A simulation held by a payment refuses the delete and must stay in live_, or clearAll
        // would miss it.
        if (SimulationBill(ctx()).remove(live_[at])) live_.removeAt(at);
        return true;
    }
    // A payment takes a simulation over or gives it back.
    bool takeOver(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString no = live_[r.below(int(live_.size()))];
        const QString rpNo = text(Sql("SELECT RP_NO FROM TF_QENML WHERE RP_ML_NO = ?", {no}));
        Transaction t(company().orv());
        // RP_NO picks the direction, so a second hit on the same simulation undoes the first.
        if (rpNo.isEmpty()) {
            log = "take over " + no;
            LinkSimulatedPayment(ctx(), no, "PT" + no);
        } else {
            log = "give back " + no;
            ReleaseSimulatedPayment(ctx(), no, rpNo);
        }
        t.commit();
        return true;
    }
    bool switchFlow(RoundTripRandom&, QString& log) {
        flow_ = !flow_;
        log = flow_ ? "flow on" : "flow off";
        if (flow_)
            addApprovalFlow(ctx().record.UserName, "CM");
        else
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = 'CM'"));
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "clearing simulation";
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        for (const char* t : {"TF_QENML", "TF_CLSML"}) d.tables.tables.push_back({t, false, {}, {}});
        // The condition is true for what goes: just the rebuilds named SARP and "MF_ARP received"
        // stay.
        std::erase_if(d.tables.rebuilds,
                      [](const RoundTripRebuild& b) { return b.name != u"SARP" && b.name != u"MF_ARP received"; });
        d.db = company().orv();
        d.ops = {
            {"save", 4, [this](RoundTripRandom& r, QString& l) { return create(r, l); }, {}},
            {"edit", 4, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return removeOne(r, l); }, {}},
            {"take over", 2, [this](RoundTripRandom& r, QString& l) { return takeOver(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        d.start = [this] {
            live_.clear();
            company().exec(Sql("DELETE FROM BILD"));
        };
        d.clearAll = [this](QString& l) {
            // The payment links go first, because remove refuses a simulation that a payment
            // holds.
            company().exec(Sql("UPDATE TF_QENML SET RP_NO = NULL, ITM = NULL"));
            for (const QString& no : live_) l += no + (SimulationBill(ctx()).remove(no) ? " " : "? ");
            live_.clear();
            // Each remove above puts its freed number into BILD, so this has to follow the loop.
            company().exec(Sql("DELETE FROM BILD"));
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = 'CM'"));
            // flow_ must match the SH_USR rows just deleted, otherwise the next switch would go
            // the wrong way.
            flow_ = false;
        };
        return d;
    }

    QStringList live_;
    bool flow_ = false;
    int saved_ = 0;
};

TEST_F(SimulationRoundTrip, RandomSavesEditsAndDeletesPostNothingAndEndWhereTheyBegan) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {41, 42, 43, 44}, 30));
    // Without this check the test would pass even if every save were refused. The count covers new
    // simulations over all seeds, not edits.
    EXPECT_GT(saved_, 10) << "many saves go through";
}

}  // namespace
}  // namespace qen::test
