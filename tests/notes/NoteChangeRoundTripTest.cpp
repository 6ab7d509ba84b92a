// Notes moved at random through their statuses by the hub's operations and taken back by the
// undo: after every step the notes held by the customers, the open items' balances, the bank
// documents and their month totals equal a rebuild from the stored notes and their history,
// and once every change is undone and every note deleted each table is back where it started.
#include "NoteHubFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// Supplies random steps for notes (enter, change status, undo, delete) and the queries that say
// what the tables must hold after them. The driver picks the steps, while the fixture keeps the
// list of notes still alive that they draw from. Expected balances are rebuilt from the notes and
// their history, and rules look for rows that contradict each other. At the end every change is
// undone, newest first, before its note is deleted, because only a note with nothing but its entry
// row is removed.
QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

// What the notes and their changes post.
RoundTripTables NoteChangeRoundTripTables() {
    RoundTripTables t;
    // A note receivable is in the customer's hand while received, in collection or pledged by
    // a change, in the month it was received.
    RoundTripRebuild sarp{"SARP", {}, 0, {1}, {}};
    sarp.parts.push_back(Sql("SELECT '1', N.RCV_DD, N.CUS_NO, '', 0, 0, N.AMTN, 0 FROM MF_CHK N WHERE N.CHK_ID = '0' AND "
                             "N.CASH_ID <> 'T' AND (N.CHK_STS IN ('0', '1') OR (N.CHK_STS = '2' AND N.INT_STS <> '2'))"));
    // Every open item a change made, in the month of its date.
    sarp.parts.push_back(Sql("SELECT A.ARP_ID, A.BIL_DD, A.CUS_NO, '', A.AMTN, 0, 0, 0 FROM MF_ARP A"));
    // The bank documents of the cash-ins, discounts and bounces, by their history rows.
    const QString amount = QStringLiteral(
        "CASE WHEN H.CHK_STS = '3' THEN N.AMTN_CAS WHEN (H.CHK_STS = '7' AND N.CHK_ID = '0') OR (H.CHK_STS = '8' AND "
        "N.CHK_ID = '1') THEN N.AMTN ELSE -N.AMTN END");
    // Shared by both bank rebuilds: one row for each history row that names a bank document. The
    // left join keeps the row even if the note's account is not found.
    const QString rows = QStringLiteral(" FROM TF_CHK H JOIN MF_CHK N ON N.CHK_ID = H.CHK_ID AND N.CHK_NO = H.CHK_NO LEFT "
                                        "JOIN BACC A ON A.BACC_NO = N.BACC_NO WHERE COALESCE(H.BB_NO, '') <> ''");
    RoundTripRebuild sbac{"SBAC", {}, 0, {2}, {}};
    // For a received note of 100 a cash-in counts 100, its bounce -100, and a discount the cash
    // amount actually paid out. For a payable the signs turn round: the cash-in is -100 and the
    // bounce 100.
    sbac.parts.push_back(Sql("SELECT N.BACC_NO, COALESCE(A.DEP, ''), H.TRS_DD, " + amount + rows));
    RoundTripRebuild documents{"MF_BAC", {}, 0, {}, {}};
    // Here the documents are compared one by one with note and amount, so two errors that cancel
    // out in a month's total still show.
    documents.parts.push_back(Sql("SELECT H.BB_NO, CASE WHEN N.CHK_ID = '0' THEN 'R0' ELSE 'P0' END || N.CHK_NO, "
                                  "N.BACC_NO, " + amount + rows));
    RoundTripRebuild notes{"MF_CHK", {}, 0, {}, {}};
    notes.parts.push_back(Sql("SELECT N.CHK_ID, N.CHK_NO, N.RPC_NO, N.CUS_NO, N.AMTN FROM MF_CHK N"));
    t.rebuilds = {sarp, sbac, documents, notes};
    // Each rule is a query for the rows that break it, so a sound database returns nothing. For
    // the last one, rows 1, 2 and 4 give a highest number of 4 but a count of 3.
    t.rules = {
        {"a history row's voucher exists",
         Sql("SELECT H.CHK_NO FROM TF_CHK H LEFT JOIN VHED V ON V.MAK_NO = H.VOH_NO WHERE COALESCE(H.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
        {"a voucher has its history row",
         Sql("SELECT V.MAK_NO FROM VHED V WHERE NOT EXISTS (SELECT 1 FROM TF_CHK H WHERE H.VOH_NO = V.MAK_NO)")},
        {"a history row's item exists and an item has its row",
         Sql("SELECT H.ARP_NO FROM TF_CHK H LEFT JOIN MF_ARP A ON A.ARP_NO = H.ARP_NO WHERE COALESCE(H.ARP_NO, '') <> '' "
             "AND A.ARP_NO IS NULL UNION SELECT A.ARP_NO FROM MF_ARP A WHERE NOT EXISTS (SELECT 1 FROM TF_CHK H WHERE "
             "H.ARP_NO = A.ARP_NO)")},
        {"a note is in the status of its newest history row",
         Sql("SELECT N.CHK_NO FROM MF_CHK N JOIN TF_CHK H ON H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.ITM = "
             "(SELECT MAX(L.ITM) FROM TF_CHK L WHERE L.CHK_ID = N.CHK_ID AND L.CHK_NO = N.CHK_NO) WHERE H.CHK_STS <> "
             "N.CHK_STS")},
        {"history rows are numbered from 1 without a gap",
         Sql("SELECT CHK_NO FROM TF_CHK GROUP BY CHK_ID, CHK_NO HAVING MAX(ITM) <> COUNT(*)")},
    };
    return t;
}

}  // namespace

class NoteChangeRoundTrip : public NoteHubTest {
protected:
    void SetUp() override {
        NoteHubTest::SetUp();
        // A second account and a second supplier give the random picks below something to choose
        // between.
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, BNK_NO) VALUES "
                           "('B3', 'Second bank', '1', 'D3', '1002', 'BK1')"));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2')"));
    }

    bool create(RoundTripRandom& r, QString& log, const QString& side) {
        Typed t;
        t.side = side;
        // The counter is part of the number, so a number is not used twice, not even after its
        // note was deleted.
        t.no = QString("%1%2").arg(side == "0" ? "R" : "P").arg(++made_);
        t.party = side == "0" ? r.pick(std::vector<QString>{"K1", "K2"}) : r.pick(std::vector<QString>{"S1", "S2"});
        t.received = someDate(r);
        // Due 30 to 89 days after it was received, so never before.
        t.due = t.received.addDays(30 + r.below(60));
        const QString amount = r.cents(5, 400).toString();
        const QByteArray a = amount.toLatin1();
        // The amount is handed over as a bare pointer into these bytes, so the array must live
        // until typeNote() has returned.
        t.amount = a.constData();
        t.account = r.pick(std::vector<QString>{"B1", "B3"});
        log = QString("%1 %2 %3 %4").arg(t.no, t.party, t.received.toString(Qt::ISODate), amount);
        // An entry is valid by construction. A refusal is therefore an error that ends the run,
        // unlike a refused operation, which is an ordinary outcome.
        if (!typeNote(t)) throw std::runtime_error("note refused: " + messages().toStdString());
        live_ << std::make_pair(side, t.no);
        return true;
    }

    bool operate(RoundTripRandom& r, QString& log) {
        // False tells the driver that the step could not be taken; there is no note to work on.
        if (live_.isEmpty()) return false;
        const auto [side, no] = live_.at(r.below(int(live_.size())));
        const Row now = row(side, no);
        const QList<NoteOperation> ops = EnabledNoteOperations(side, now.sts);
        // Some statuses are final and offer nothing.
        if (ops.isEmpty()) return false;
        NoteChangeInput in = input(ops.at(r.below(int(ops.size()))), side, no);
        in.date = someDate(r);
        in.dateText = in.date.toString("yyyy/MM/dd");
        in.account = r.pick(std::vector<QString>{"B1", "B3"});
        in.openItem = r.chance(60);
        in.ctSup = r.pick(std::vector<QString>{"S1", "S2"});
        const Decimal amtn = amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {side, no}));
        in.amtnDifCas = r.cents(0, 4);
        // Cash and charge normally add up to the note: 100.00 with a charge of 2.00 leaves 98.00.
        // Now and then the cash is a cent too high, 98.01, so that the refusal of a discount is
        // met as well.
        in.amtnCas = amtn - in.amtnDifCas + (r.chance(10) ? Decimal(1) / Decimal(100) : Decimal(0));
        log = QString("%1 %2 %3 %4%5").arg(no, QLatin1String(NoteOperationOf(in.op).dialogClass), now.sts,
                                            in.date.toString(Qt::ISODate), in.openItem ? " item" : "");
        prompts_.shown.clear();
        NoteChangeResult result;
        // A refused change is logged and still counts as a step, since the tables must agree after
        // it too.
        if (ChangeNoteStatus(ctx(), in, result)) log += " -> " + result.status;
        else log += QString(" refused %1").arg(result.refusal);
        return true;
    }

    bool undoOne(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const auto [side, no] = live_.at(r.below(int(live_.size())));
        log = no + undoNote(side, no);
        return true;
    }

    QString undoNote(const QString& side, const QString& no) {
        // The refusal is asked for first. Once none is reported the undo has to succeed, and a
        // failure then ends the run.
        const int refusal = undoRefusal(side, no);
        if (refusal) return QString(" undo refused %1").arg(refusal);
        NoteUndoResult u;
        if (!undo(side, no, &u)) throw std::runtime_error("undo of " + no.toStdString() + " failed: " + messages().toStdString());
        return " undone to " + u.status;
    }

    bool remove(RoundTripRandom& r, QString& log) {
        QList<int> fresh;
        // Only notes with their entry row alone qualify. Positions in the list are collected, not
        // notes, so the chosen one can be taken out of the list afterwards.
        for (int i = 0; i < live_.size(); ++i)
            if (count("TF_CHK", Sql("CHK_ID = ? AND CHK_NO = ?", {live_[i].first, live_[i].second})) == 1) fresh << i;
        if (fresh.isEmpty()) return false;
        const int i = fresh.at(r.below(int(fresh.size())));
        log = live_.at(i).second + removeNote(live_.at(i).first, live_.at(i).second);
        live_.removeAt(i);
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "note change";
        // The general posting tables are compared together with the note tables, so side effects
        // outside the notes are caught too.
        d.tables = PostingRoundTripTables();
        d.tables += NoteChangeRoundTripTables();
        d.db = company().orv();
        d.ops = {
            {"receivable", 2, [this](RoundTripRandom& r, QString& l) { return create(r, l, "0"); }, {}},
            {"payable", 1, [this](RoundTripRandom& r, QString& l) { return create(r, l, "1"); }, {}},
            {"operation", 7, [this](RoundTripRandom& r, QString& l) { return operate(r, l); }, {}},
            {"undo", 3, [this](RoundTripRandom& r, QString& l) { return undoOne(r, l); }, {}},
            {"delete", 1, [this](RoundTripRandom& r, QString& l) { return remove(r, l); }, {}},
        };
        // Forgets the notes of the run before. The number counter is deliberately not part of this
        // and runs on.
        d.start = [this] { live_.clear(); };
        d.clearAll = [this](QString& l) {
            for (const auto& [side, no] : live_) {
                // Each pass takes back the newest change and so removes at least one history row,
                // until only the entry row is left.
                while (count("TF_CHK", Sql("CHK_ID = ? AND CHK_NO = ?", {side, no})) > 1) {
                    const QString undone = undoNote(side, no);
                    // A refused undo would leave the row count as it is and the loop would never
                    // end, so it is thrown.
                    if (undone.contains("refused")) throw std::runtime_error(no.toStdString() + undone.toStdString());
                }
                l += no + removeNote(side, no) + " ";
            }
            // Emptied only after the loop, which is still walking through the list.
            live_.clear();
        };
        return d;
    }

    // Side and number of the notes entered and not yet deleted. The number alone does not say
    // which side a note is on.
    QList<std::pair<QString, QString>> live_;
    int made_ = 0;
};

TEST_F(NoteChangeRoundTrip, RandomChangesAndUndosGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {31, 32, 33, 34}, 80));
}
