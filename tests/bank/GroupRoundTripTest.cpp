// Transfers between the two companies made, failed and undone at random (dates across months,
// local and dollar amounts, with and without a fee): after every step each company's monthly
// account totals equal a rebuild from its stored documents and every half has its partner in the
// other company; once the last transfer is undone both companies are back where they started.
#include "GroupFixture.h"
#include "RoundTrip.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives random transfers, failing transfers and undos between two companies and checks the books
// of both after each step. GroupRoundTripTables says what is compared: the posting tables plus the
// transfer links, with the account totals recomputed from the bank documents. The round-trip
// driver works on the first company's database only, so make() and undoOne() call checkOther() for
// the second, and the test compares its snapshots by itself. live_ holds the transfers that still
// stand; the final clearing must undo them all before the snapshots are compared.
RoundTripTables GroupRoundTripTables() {
    RoundTripTables t = PostingRoundTripTables();
    // The inherited SBAC rebuild has to go before the one below is added, or the totals would be
    // checked against two different sources.
    std::erase_if(t.rebuilds, [](const RoundTripRebuild& r) { return r.name == "SBAC" || r.name == "MF_BAC"; });
    t.tables.push_back({"BAC_GRP", false, {}, {"SYS_DATE"}});
    RoundTripRebuild sbac{"SBAC", Sql("SELECT BACC_NO, DEP, OPN_ID, YEARS, MONTHS, AMTN, AMT FROM SBAC"), 5, {3}, {}};
    // Deposits count as plus and other lines as minus, so a withdrawal of 100 adds -100 to its
    // account. A document without a currency adds 0 to the foreign amount, and one with an empty
    // CHK_MAN is left out. BB_DD stands where SBAC has its year and month.
    sbac.parts.push_back(Sql("SELECT M.BACC_NO, M.DEP, 'F', M.BB_DD, CASE WHEN L.ADD_ID = '+' THEN L.AMTN ELSE -L.AMTN END, "
                             "CASE WHEN COALESCE(M.CUR_ID, '') = '' THEN 0 WHEN L.ADD_ID = '+' THEN L.AMT ELSE -L.AMT END "
                             "FROM TF_BAC L JOIN MF_BAC M ON M.BB_ID = L.BB_ID AND M.BB_NO = L.BB_NO "
                             "WHERE M.BB_ID = 'BT' AND COALESCE(M.CHK_MAN, '') <> ''"));
    t.rebuilds.push_back(sbac);
    t.rules.push_back({"a transfer half has its document",
                       Sql("SELECT G.BB_NO FROM BAC_GRP G WHERE NOT EXISTS (SELECT 1 FROM MF_BAC M WHERE M.BB_ID = 'BT' "
                           "AND M.BB_NO = G.BB_NO)"),
                       {}});
    return t;
}

class GroupRoundTrip : public GroupTest {
protected:
    // The halves each company links to the other, "own>other".
    static QStringList links(QSqlDatabase db, bool reversed) {
        QStringList out;
        QSqlQuery q = Database::exec(db, Sql("SELECT BB_NO, OTH_BB_NO FROM BAC_GRP"));
        // Each company stores its own number first. Swapping the second company's pair makes both
        // sides read alike: 01 holding A with partner B and 02 holding B with partner A both give
        // "A>B".
        while (q.next())
            out << (reversed ? q.value(1).toString().trimmed() + ">" + q.value(0).toString().trimmed()
                             : q.value(0).toString().trimmed() + ">" + q.value(1).toString().trimmed());
        out.sort();
        return out;
    }
    // The other company after a step: its totals and its halves.
    void checkOther(const QString& log) {
        const QString why = CheckRoundTripRebuilds(bctx().orvData(), tables_);
        EXPECT_TRUE(why.isEmpty()) << log.toStdString() << ": " << why.toStdString();
        // A half without a partner shows up here as an entry in just one of the lists.
        EXPECT_EQ(links(company().orv(), false), links(bctx().orvData(), true)) << log.toStdString();
    }

    bool make(RoundTripRandom& r, QString& log, bool failing) {
        // False means that no step was made; a transfer that fails as planned still returns true.
        // At most four transfers stand at a time.
        if (live_.size() >= 4) return false;
        auto t = std::make_unique<GroupTransfer>(ctx());
        // Days stop at 28 so that the date exists in February too.
        const QDate date(2026, 1 + r.below(4), 1 + r.below(28));
        const bool dollar = r.chance(50);
        const Decimal amount = r.cents(1, 5000);
        const bool withFee = r.chance(40);
        const Decimal fee = withFee ? r.cents(1, 30) : Decimal();
        // fill() takes its amounts as text, so zeros go in here and the random decimals replace
        // them below. The fee account is given only along with a fee.
        fill(*t, "0", dollar ? "USD" : "", "0", withFee ? "6601" : "", date);
        t->amount = amount;
        t->fee = fee;
        // The exception comes before the first commit, so the whole transfer must leave nothing in
        // either company.
        if (failing) t->beforeFirstCommit = [] { throw DbError("commit refused"); };
        log = QString("%1 %2 %3 fee %4 on %5").arg(failing ? "failing" : "transfer", dollar ? "USD" : "local",
                                                     amount.toString(), fee.toString(), date.toString(Qt::ISODate));
        const bool done = run(*t);
        // Catches both wrong outcomes: a planned failure that went through and an ordinary
        // transfer that was refused.
        if (done == failing) throw std::runtime_error(("unexpected outcome: " + prompts_.shown.join(" / ")).toStdString());
        if (done) {
            // The numbers must be read before the move, which leaves t empty. The object itself is
            // kept because undo() is called on it later.
            log += " " + t->written().no[kOut] + "/" + t->written().no[kIn];
            live_.push_back(std::move(t));
        }
        checkOther(log);
        return true;
    }
    bool undoOne(RoundTripRandom& r, QString& log) {
        if (live_.empty()) return false;
        const size_t i = size_t(r.below(int(live_.size())));
        log = "undo " + live_[i]->written().no[kOut];
        undo(i);
        checkOther(log);
        return true;
    }
    void undo(size_t i) {
        if (!live_[i]->undo()) throw std::runtime_error(("undo refused: " + prompts_.shown.join(" / ")).toStdString());
        // Erased only after a successful undo, so live_ keeps matching what is posted.
        live_.erase(live_.begin() + long(i));
    }

    RoundTripTables tables_ = GroupRoundTripTables();
    std::vector<std::unique_ptr<GroupTransfer>> live_;
};

}  // namespace

TEST_F(GroupRoundTrip, RandomTransfersAndUndosGiveBackWhatTheyPosted) {
    // Taken before the first step, as the driver is given only the first company's database.
    const RoundTripSnapshot otherBefore = TakeRoundTripSnapshot(bctx().orvData(), tables_.tables);
    RoundTripDriver d;
    d.kind = "group transfers";
    d.tables = tables_;
    d.db = company().orv();
    d.ops = {
        {"transfer", 3, [this](RoundTripRandom& r, QString& l) { return make(r, l, false); }, {}},
        {"failing transfer", 1, [this](RoundTripRandom& r, QString& l) { return make(r, l, true); }, {}},
        {"undo", 2, [this](RoundTripRandom& r, QString& l) { return undoOne(r, l); }, {}},
    };
    d.start = [this] { live_.clear(); };
    // Undoes the newest transfer first and logs its number beforehand, since undo() removes the
    // entry it is read from.
    d.clearAll = [this](QString& l) {
        while (!live_.empty()) {
            l += live_.back()->written().no[kOut] + " ";
            undo(live_.size() - 1);
        }
    };
    EXPECT_TRUE(RunRoundTrip(d, {31, 32}, 16));
    EXPECT_EQ(DiffRoundTripSnapshots(otherBefore, TakeRoundTripSnapshot(bctx().orvData(), tables_.tables)), QString());
}
