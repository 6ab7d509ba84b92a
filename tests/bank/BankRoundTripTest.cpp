// Deposit/withdrawal and transfer documents saved, changed and deleted at random through the
// document object, with claims taken over now and then and the approval flow switched on and
// off: after every step the monthly account totals and the claims' paid amounts equal a rebuild
// from the stored documents, and after the last document is deleted every table is back where
// it started.
#include "BankFixture.h"
#include "BankRoundTripSteps.h"
#include "RoundTrip.h"
#include "bank/ClaimImport.h"

using namespace qen;
using namespace qen::test;

namespace {

// Days stop at 28 so that the date exists in every month drawn; the four months spread the
// postings over several SBAC rows.
QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

// What the bank windows post to, and how it is rebuilt from their documents.
RoundTripTables BankRoundTripTables() {
    // Starts from the tables of the posting tests and replaces the SBAC and MF_BAC rebuilds with
    // ones that read the stored bank documents.
    RoundTripTables t = PostingRoundTripTables();
    // These documents have their own rebuild.
    std::erase_if(t.rebuilds, [](const RoundTripRebuild& r) { return r.name == "SBAC" || r.name == "MF_BAC"; });
    // Claims are written by the bank documents as well, so both claim tables join the comparison.
    for (const char* name : {"MF_BX", "TF_BX"}) t.tables.push_back({name, false, {}, {}});
    const QString approved = "COALESCE(M.CHK_MAN, '') <> ''";
    const QString join = " FROM TF_BAC L JOIN MF_BAC M ON M.BB_ID = L.BB_ID AND M.BB_NO = L.BB_NO WHERE ";
    // The first five columns are the key. The parts below return a date at position 3, which
    // stands for YEARS and MONTHS: a '-' line of 200 on C1 dated 10 March 2026 counts as -200
    // under C1, D1, F, 2026, 3. Only documents with a CHK_MAN count, since the others have posted
    // nothing.
    RoundTripRebuild sbac{"SBAC", Sql("SELECT BACC_NO, DEP, OPN_ID, YEARS, MONTHS, AMTN, AMT FROM SBAC"), 5, {3}, {}};
    sbac.parts.push_back(Sql("SELECT M.BACC_NO, M.DEP, CASE WHEN M.OPN_ID = 'T' THEN 'T' ELSE 'F' END, M.BB_DD, "
                             "CASE WHEN L.ADD_ID = '+' THEN L.AMTN ELSE -L.AMTN END, "
                             "CASE WHEN COALESCE(M.CUR_ID, '') = '' THEN 0 WHEN L.ADD_ID = '+' THEN L.AMT ELSE -L.AMT END" +
                             join + "M.BB_ID = 'BT' AND " + approved));
    // A transfer takes its money out through the head, once, whatever its lines add up to.
    sbac.parts.push_back(Sql("SELECT M.BACC_NO, M.DEP, 'F', M.BB_DD, -M.AMTN, "
                             "CASE WHEN COALESCE(M.CUR_ID, '') = '' THEN 0 ELSE -M.AMT END FROM MF_BAC M "
                             "WHERE M.BB_ID = 'BM' AND " + approved));
    // The receiving side comes from each line, with the line's own department and date; a line
    // without an account adds nothing.
    sbac.parts.push_back(Sql("SELECT L.BACC_NO, L.DEP, 'F', L.BB_DD, L.AMTN, "
                             "CASE WHEN COALESCE(L.CUR_ID, '') = '' THEN 0 ELSE L.AMT END" +
                             join + "M.BB_ID = 'BM' AND COALESCE(L.BACC_NO, '') <> '' AND " + approved));
    // What a claim line has been paid must equal the amounts of the approved document lines that
    // took it over.
    RoundTripRebuild claims{"claims paid", Sql("SELECT BX_NO, BX_ITM, BX_AMT FROM TF_BX"), 2, {}, {}};
    claims.parts.push_back(Sql("SELECT L.BX_NO, L.BX_ITM, L.AMTN" + join + "L.OS_ID = 'BX' AND " + approved));
    t.rebuilds.push_back(sbac);
    t.rebuilds.push_back(claims);
    // The query returns the claims that break the rule, where the flag and the paid state
    // disagree. Half a cent is allowed for rounding: with 100 approved, 99.996 counts as paid and
    // 99.99 does not.
    t.rules.push_back({"a claim is closed exactly when every line has its approved amount",
                       Sql("SELECT H.BX_NO FROM MF_BX H WHERE (H.CLS_ID = 'T') <> NOT EXISTS (SELECT 1 FROM TF_BX L "
                           "WHERE L.BX_NO = H.BX_NO AND COALESCE(L.BX_AMT, 0) < L.AMTN_SH - 0.005)"), {}});
    // Document numbers are counted distinct, so two lines of the same document on one claim line
    // don't break the rule.
    t.rules.push_back({"a claim line is paid by one document at most",
                       Sql("SELECT L.BX_NO FROM TF_BAC L WHERE L.OS_ID = 'BX' GROUP BY L.BX_NO, L.BX_ITM "
                           "HAVING COUNT(DISTINCT L.BB_NO) > 1"), {}});
    return t;
}

// Deposits run through DepositSteps, which owns its own data object and document; transfers use
// the fixture's dcb(). Each side keeps its own list of stored numbers and its own count of saves.
class BankRoundTrip : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        // Odd claims have less approved than claimed on their first line (120 claimed, 100
        // approved), even ones have the full 120, so paying the claimed amount by mistake would
        // show.
        for (int i = 1; i <= 6; ++i)
            addClaim(qPrintable(QString("BX%1").arg(i)), {{"120", i % 2 ? "100" : "120"}, {"35.50", "35.50"}});
        // These rows stay for the whole test; switching the flow on and off touches SH_USR only.
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('BT', 'M1', 1, 'BOSS'), "
                           "('BM', 'M1', 1, 'BOSS')"));
        steps_ = std::make_unique<DepositSteps>(ctx(), prompts_);
        steps_->beforeLines = [this](RoundTripRandom& r, const char* account) { return importClaim(r, account); };
    }
    void TearDown() override {
        // The steps hold a document on this context, so they go before the base takes it down.
        steps_.reset();
        BankTest::TearDown();
    }

    // An empty result means that no claim was taken. DepositSteps::create then finds the document
    // without lines and adds random ones, so a document is not saved empty. The dollar account B3
    // is left out because the claims here are in local currency.
    QString importClaim(RoundTripRandom& r, const char* account) {
        if (QString(account) == "B3" || !r.chance(35)) return {};
        const QStringList offered = offeredClaims(&steps_->doc());
        if (offered.isEmpty()) return {};
        QStringList chosen{offered.at(r.below(int(offered.size())))};
        // The last claim offered may be the one already drawn, hence the removal of duplicates
        // below.
        if (offered.size() > 1 && r.chance(30)) chosen << offered.last();
        chosen.removeDuplicates();
        ClaimImport pick(steps_->doc());
        if (!pick.fill(chosen)) return {};
        // Now and then the first line is unticked, which leaves its claim partly paid.
        if (r.chance(30)) pick.toggle(0);
        if (!pick.confirm()) return {};
        pick.apply();
        return " claims " + chosen.join(",");
    }

    // B1 is not among the receivers because it is the paying account of these transfers. A line on
    // B3 is typed in dollars (AMT), one on C1 in local currency (AMTN).
    QString transferLines(RoundTripRandom& r) {
        QString log;
        const int n = 1 + r.below(2);
        for (int i = 0; i < n; ++i) {
            const char* to = r.pick(std::vector<const char*>{"C1", "B3"});
            DataSet& l = dcb().lines();
            l.append();
            l.setValue("BACC_NO", to);
            dcb().leaveLineCell("BACC_NO", QVariant());
            const Decimal amt = r.cents(1, 200);
            l.setValue(QString(to) == "B3" ? "AMT" : "AMTN", amt.toVariant());
            l.post();
            log += QString(" %1 %2").arg(to, amt.toString());
        }
        return log;
    }

    bool createTransfer(RoundTripRandom& r, QString& log) {
        const QDate date = someDate(r);
        start(dcb(), "B1", date);
        // The amount going out is drawn apart from the lines, so the two sides usually differ; the
        // exchange account is filled in before saving for that reason.
        const Decimal out = r.cents(100, 600);
        dcb().head().setValue("AMTN", out.toVariant());
        dcb().head().setValue("ACC_NO_EXCHANGE", "6603");
        log = "B1 " + date.toString(Qt::ISODate) + " out " + out.toString() + transferLines(r);
        log += SaveBankDocument(dcb(), prompts_, transfers_, saved_);
        return true;
    }

    // False tells the driver that there was nothing to edit. A new amount on the head leaves the
    // lines alone, which changes the difference of the transfer.
    bool editTransfer(RoundTripRandom& r, QString& log) {
        if (transfers_.isEmpty()) return false;
        const QString bb = transfers_.at(r.below(int(transfers_.size())));
        if (!dcb().showDocument(bb)) throw std::runtime_error("transfer " + bb.toStdString() + " is gone");
        dcb().editHead();
        log = bb;
        if (r.chance(40)) {
            const QDate date = someDate(r);
            dcb().head().setValue("BB_DD", at(date));
            log += " date " + date.toString(Qt::ISODate);
        }
        if (r.chance(50)) {
            const Decimal out = r.cents(100, 600);
            dcb().head().setValue("AMTN", out.toVariant());
            log += " out " + out.toString();
        }
        if (r.chance(40)) log += transferLines(r);
        log += SaveBankDocument(dcb(), prompts_, transfers_, saved_);
        return true;
    }

    // With no deposits left a transfer is taken for certain; with neither kind left, the call to
    // steps_ returns false.
    bool removeOne(RoundTripRandom& r, QString& log) {
        QStringList& deposits = steps_->live;
        const bool transfer = !transfers_.isEmpty() && (deposits.isEmpty() || r.chance(40));
        if (!transfer) return steps_->remove(r, log);
        const QString bb = transfers_.at(r.below(int(transfers_.size())));
        log = bb + RemoveBankDocument(dcb(), prompts_, transfers_, bb);
        return true;
    }

    bool switchFlow(RoundTripRandom&, QString& log) {
        flowOn_ = !flowOn_;
        // Cleared in both directions, so switching on can't leave doubled rows behind.
        company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID IN ('BT', 'BM')"));
        if (flowOn_) {
            addApprovalFlow(ctx().record.UserName, "BT");
            addApprovalFlow(ctx().record.UserName, "BM");
        }
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }

    RoundTripDriver driver() {
        // The operations share the lists of live documents, so an edit or delete picks from
        // whatever the earlier steps saved.
        RoundTripDriver d;
        d.kind = "bank documents";
        d.tables = BankRoundTripTables();
        d.db = company().orv();
        d.ops = {
            {"deposit/withdrawal", 4, [this](RoundTripRandom& r, QString& l) { return steps_->create(r, l); }, {}},
            {"edit deposit/withdrawal", 4, [this](RoundTripRandom& r, QString& l) { return steps_->change(r, l); }, {}},
            {"transfer", 2, [this](RoundTripRandom& r, QString& l) { return createTransfer(r, l); }, {}},
            {"edit transfer", 2, [this](RoundTripRandom& r, QString& l) { return editTransfer(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return removeOne(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        // The flag and the SH_USR rows are reset together: switchFlow only flips the flag, and a
        // leftover row would make it describe the wrong state.
        d.start = [this] {
            steps_->live.clear();
            transfers_.clear();
            flowOn_ = false;
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID IN ('BT', 'BM')"));
        };
        // Both loops walk over copies, because each delete takes its number out of the list. A
        // refused delete throws here, since the tables can't be compared with their start while a
        // document remains.
        d.clearAll = [this](QString& l) {
            for (const QString& bb : QStringList(steps_->live)) l += bb + steps_->removeDoc(bb) + " ";
            for (const QString& bb : QStringList(transfers_)) l += bb + RemoveBankDocument(dcb(), prompts_, transfers_, bb) + " ";
        };
        return d;
    }

    std::unique_ptr<DepositSteps> steps_;
    QStringList transfers_;
    bool flowOn_ = false;
    int saved_ = 0;
};

}  // namespace

// A refused save is cancelled and logged, not failed. The count at the end therefore makes sure
// that the run really posted something and didn't pass on refusals.
TEST_F(BankRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {21, 22, 23}, 40));
    EXPECT_GT(saved_ + steps_->saved, 40) << "most saves go through";
}
