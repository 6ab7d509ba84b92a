// Notes received and issued saved, changed and deleted at random through the entry object: after
// every step the notes held by the customers, the bank documents of cash notes and their month
// totals equal a rebuild from the stored notes, and after the last note is deleted every table
// is back where it started.
#include "NoteFixture.h"
#include "RoundTrip.h"

using namespace qen;
using namespace qen::test;

namespace {

// The index draws in this class use below(n) as 0 to n-1, so dates run from 1 January to 28 April
// 2026. Stopping at day 28 keeps every draw a real date, February included.
QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

// What hand-entered notes post.
RoundTripTables NoteRoundTripTables() {
    RoundTripTables t;
    // Keeps notes that carry no RPC_NO. COALESCE makes NULL and the empty string count alike; a
    // bare = '' would lose the NULL rows.
    const QString own = QStringLiteral("COALESCE(N.RPC_NO, '') = ''");
    // A note without a CHK_MAN is not expected in the customer or bank totals, so a note saved
    // while the approval flow holds it back must not show there.
    const QString approved = QStringLiteral("COALESCE(N.CHK_MAN, '') <> ''");
    // A note held by the customer in the month it was received, unless pledged or cashed.
    RoundTripRebuild sarp{"SARP", {}, 0, {1}, {}};
    // Only side '0' posts here, dated by RCV_DD. A NULL CHK_STS or CASH_ID would drop the note
    // too, since <> against NULL is not true. The 1 in the list above is the zero-based place of
    // the date in this SELECT, as the 2 for SBAC is that of TRS_DD; keep them in step when adding
    // columns.
    sarp.parts.push_back(Sql("SELECT '1', N.RCV_DD, N.CUS_NO, '', 0, 0, N.AMTN, 0 FROM MF_CHK N WHERE N.CHK_ID = '0' AND " +
                             own + " AND " + approved + " AND N.CHK_STS <> '2' AND N.CASH_ID <> 'T'"));
    // A cash note's document moves its amount in (receivable) or out (payable) of its account.
    const QString signedAmount = QStringLiteral("CASE WHEN N.CHK_ID = '0' THEN N.AMTN ELSE -N.AMTN END");
    // Ends in an open AND, so whoever uses it must append a condition. The inner join takes BB_NO
    // from the first history row only; the left join keeps a note whose account is not in BACC,
    // with an empty DEP.
    const QString cashRow = QStringLiteral(" FROM MF_CHK N JOIN TF_CHK H ON H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND "
                                           "H.ITM = 1 LEFT JOIN BACC A ON A.BACC_NO = N.BACC_NO WHERE N.CASH_ID = 'T' AND ");
    RoundTripRebuild sbac{"SBAC", {}, 0, {2}, {}};
    // A cash receivable of 100 counts as +100 on its account and a payable of 100 as -100, on
    // TRS_DD and only once approved.
    sbac.parts.push_back(Sql("SELECT N.BACC_NO, COALESCE(A.DEP, ''), N.TRS_DD, " + signedAmount + cashRow + own + " AND " +
                             approved));
    RoundTripRebuild documents{"MF_BAC", {}, 0, {}, {}};
    // No approval filter here, unlike the account totals: the document is expected as soon as the
    // cash note is stored. Its key is the kind and the note number run together, so receivable R7
    // gives R2R7.
    documents.parts.push_back(Sql("SELECT H.BB_NO, CASE WHEN N.CHK_ID = '0' THEN 'R2' ELSE 'P2' END || N.CHK_NO, N.BACC_NO, " +
                                  signedAmount + cashRow + own));
    RoundTripRebuild notes{"MF_CHK", {}, 0, {}, {}};
    // The inner join makes a note without its first history row fall out of the rebuild, so a lost
    // row shows up as a difference.
    notes.parts.push_back(Sql("SELECT N.CHK_ID, N.CHK_NO, N.RPC_NO, N.CUS_NO, N.AMTN FROM MF_CHK N JOIN TF_CHK H ON "
                              "H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.ITM = 1 WHERE " + own));
    t.rebuilds = {sarp, sbac, documents, notes};
    // Each query selects the offenders, so a rule holds when its query returns nothing. The last
    // two compare two truth values with <>, which catches a mismatch in either direction.
    t.rules = {
        {"a history row's voucher exists",
         Sql("SELECT H.CHK_NO FROM TF_CHK H LEFT JOIN VHED V ON V.MAK_NO = H.VOH_NO WHERE COALESCE(H.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
        {"a voucher has its history row",
         Sql("SELECT V.MAK_NO FROM VHED V WHERE NOT EXISTS (SELECT 1 FROM TF_CHK H WHERE H.VOH_NO = V.MAK_NO)")},
        {"a note and its first row are approved together",
         Sql("SELECT N.CHK_NO FROM MF_CHK N JOIN TF_CHK H ON H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.ITM = 1 "
             "WHERE (COALESCE(N.CHK_MAN, '') = '') <> (COALESCE(H.CHK_MAN, '') = '')")},
        {"a cash note has its document and no other note has one",
         Sql("SELECT N.CHK_NO FROM MF_CHK N JOIN TF_CHK H ON H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.ITM = 1 "
             "WHERE (N.CASH_ID = 'T') <> (COALESCE(H.BB_NO, '') <> '')")},
    };
    return t;
}

const char* const kFlowKinds[] = {"R0", "R1", "R6", "R2", "P0", "P5", "P2"};

}  // namespace

// Each operation picks from live_, drives the entry object and writes a log text. A refused save
// is a valid outcome: the edit is cancelled and the run goes on.
class NoteRoundTrip : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        // Turning the flow off deletes from SH_USR only, so these rows stay in place for the whole
        // test.
        for (const char* k : kFlowKinds)
            company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES (?, 'M1', 1, 'BOSS')", {k}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2')"));
    }

    // A new note of a side: regular, cash or opening, in local currency or dollars.
    bool create(RoundTripRandom& r, QString& log, const QString& side) {
        Typed t;
        t.side = side;
        // Both sides share one counter that is never set back, so a number is not used twice: R1,
        // then P2, then R3, even after a refusal or a delete.
        t.no = QString("%1%2").arg(side == "0" ? "R" : "P").arg(++made_);
        t.party = side == "0" ? r.pick(std::vector<QString>{"K1", "K2"}) : r.pick(std::vector<QString>{"S1", "S2"});
        t.received = someDate(r);
        t.due = t.received.addDays(30 + r.below(60));
        const QString amount = r.cents(5, 400).toString();
        // constData() points into this array, so it is a named local that outlives the typeNote
        // call below.
        const QByteArray a = amount.toLatin1();
        t.amount = a.constData();
        // Receivables draw 0 to 4 and payables 0 to 3. Draws that match no branch below, such as
        // 0, or 3 and 4 for a receivable, leave a regular note.
        const int kind = r.below(side == "0" ? 5 : 4);
        if (kind == 1) {
            t.cash = true;
            t.status = 1;
            t.account = r.chance(30) ? "B2" : "B1";
        } else if (kind == 2 && side == "0") {
            t.opening = true;
            t.status = r.below(3);
            if (t.status == 1) t.account = "B1";
        } else if (kind == 2) {
            t.opening = true;
            t.status = r.below(2);
        } else if (kind == 3 && side == "1") {
            t.account = "B2";
        }
        log = QString("%1 %2 %3 %4%5%6").arg(t.no, t.party, t.received.toString(Qt::ISODate), amount,
                                                t.cash ? " cash" : "", t.opening ? " opening" : "");
        if (typeNote(t)) {
            live_ << std::make_pair(side, t.no);
            log += " saved";
        } else {
            log += QString(" refused %1 %2").arg(entry(side).lastTag()).arg(messages());
            // Drops the refused note so that the next step does not start in a half-typed one.
            entry(side).cancelEdit();
        }
        return true;
    }

    bool change(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const auto [side, no] = live_.at(r.below(int(live_.size())));
        NoteEntry& e = entry(side);
        // live_ holds only notes that were saved and not deleted, so a missing one is a fault and
        // not a refusal.
        if (!e.showNote(no)) throw std::runtime_error("note " + no.toStdString() + " is gone");
        MSQLTable& h = e.head();
        h.edit();
        log = no;
        if (r.chance(50)) {
            const Decimal amt = r.cents(5, 400);
            h.setValue("AMT", amt.toVariant());
            log += " amount " + amt.toString();
        }
        if (r.chance(40)) {
            const QDate d = someDate(r);
            h.setValue("RCV_DD", at(d));
            // Setting the field directly does not pass through a widget, so the step for leaving
            // the field is called by hand.
            e.leaveReceiptDate();
            log += " date " + d.toString(Qt::ISODate);
        }
        if (r.chance(30) && h.asString("CUR_ID").trimmed().isEmpty()) {
            const QString party = side == "0" ? r.pick(std::vector<QString>{"K1", "K2"}) : "S1";
            // Read before the new party is set, because leaveCustomer needs the one it replaces.
            const QString old = h.asString("CUS_NO").trimmed();
            h.setValue("CUS_NO", party);
            e.leaveCustomer(old);
            log += " party " + party;
        }
        if (side == "0" && r.chance(20) && e.statusListEnabled()) {
            const bool cash = h.asString("CASH_ID").trimmed() == "T";
            if (!cash && !e.opening()) {
                // Status 2 takes the note out of the SARP rebuild, so this edit must give back
                // what the customer held.
                e.setOpening(true);
                e.chooseStatus(2);
                log += " pledged";
            }
        }
        prompts_.shown.clear();
        if (e.save()) log += " saved";
        else {
            log += QString(" refused %1 %2").arg(e.lastTag()).arg(messages());
            e.cancelEdit();
        }
        return true;
    }

    bool remove(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const int i = r.below(int(live_.size()));
        // Logged before removeAt, while index i still points at this note.
        log = live_.at(i).second + removeNote(live_.at(i).first, live_.at(i).second);
        live_.removeAt(i);
        return true;
    }

    bool switchFlow(QString& log) {
        // Starts from off, so the first call after a start turns the flow on for every kind in
        // kFlowKinds.
        flowOn_ = !flowOn_;
        for (const char* k : kFlowKinds)
            if (flowOn_) addApprovalFlow(ctx().record.UserName, k);
        if (!flowOn_) company().exec(Sql("DELETE FROM SH_USR"));
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }

    // The lambdas capture this, so the driver must not outlive the fixture.
    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "note";
        d.tables = PostingRoundTripTables();
        d.tables += NoteRoundTripTables();
        d.db = company().orv();
        d.ops = {
            {"receivable", 4, [this](RoundTripRandom& r, QString& l) { return create(r, l, "0"); }, {}},
            {"payable", 3, [this](RoundTripRandom& r, QString& l) { return create(r, l, "1"); }, {}},
            {"edit", 4, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return remove(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom&, QString& l) { return switchFlow(l); }, {}},
        };
        // live_ and flowOn_ must agree with the tables: no notes yet and no SH_USR rows. made_ is
        // left to count on.
        d.start = [this] {
            live_.clear();
            flowOn_ = false;
            company().exec(Sql("DELETE FROM SH_USR"));
        };
        d.clearAll = [this](QString& l) {
            const auto all = live_;
            for (const auto& [side, no] : all) l += no + removeNote(side, no) + " ";
            live_.clear();
        };
        return d;
    }

    // Side first, then number, for notes stored at this moment.
    QList<std::pair<QString, QString>> live_;
    int made_ = 0;
    bool flowOn_ = false;
};

TEST_F(NoteRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {21, 22, 23}, 40));
}
