// Batch slips of the four kinds saved, edited (notes, dates across months, account) and deleted
// at random, beside the hub's single changes of the same notes and their undo, with the approval
// flows switched on and off: after every step the notes on hand, the open items, the bank
// documents and their month totals equal a rebuild from the stored slips, notes and history, and
// once every slip, change and note is taken back each table is back where it started.
#include "BatchSlipFixture.h"
#include "RoundTrip.h"

using namespace qen;
using namespace qen::test;

namespace {

QDate someDate(RoundTripRandom& r) { return QDate(2026, 3 + r.below(3), 1 + r.below(28)); }

RoundTripTables BatchSlipRoundTripTables() {
    RoundTripTables t;
    t.tables = {{"MF_TCHK", false, {}, {}}, {"TF_TCHK", false, {}, {}}};
    // A note receivable is in the customer's hand until a change that takes it out (a cash-in, a
    // discount, a void, an endorsement, a bad debt, a return; by a slip or singly) was approved at
    // once: its history row carries the stamp.
    RoundTripRebuild sarp{"SARP", {}, 0, {1}, {}};
    sarp.parts.push_back(Sql(
        "SELECT '1', N.RCV_DD, N.CUS_NO, '', 0, 0, N.AMTN, 0 FROM MF_CHK N WHERE N.CHK_ID = '0' AND COALESCE(N.CHK_MAN, '') <> '' "
        "AND NOT EXISTS (SELECT 1 FROM TF_CHK H WHERE H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.CHK_STS IN ('3', '5', "
        "'6', '7', 'A', 'C') AND COALESCE(H.CHK_MAN, '') <> '')"));
    // Every open item a single change made, in the month of its date.
    sarp.parts.push_back(Sql("SELECT A.ARP_ID, A.BIL_DD, A.CUS_NO, '', A.AMTN, 0, 0, 0 FROM MF_ARP A"));
    // The approved documents of the slips move their accounts.
    RoundTripRebuild sbac{"SBAC", {}, 0, {2}, {}};
    sbac.parts.push_back(Sql("SELECT M.BACC_NO, M.DEP, M.BB_DD, CASE WHEN L.ADD_ID = '+' THEN L.AMTN ELSE -L.AMTN END FROM "
                             "MF_BAC M JOIN TF_BAC L ON L.BB_ID = M.BB_ID AND L.BB_NO = M.BB_NO WHERE COALESCE(M.CHK_MAN, '') "
                             "<> ''"));
    // Each slip with money has its document: the proceeds, or its notes' local amounts in or out.
    const QString notes = QStringLiteral("(SELECT SUM(N.AMTN) FROM TF_TCHK L JOIN MF_CHK N ON N.CHK_ID = CASE WHEN "
                                         "L.PC_ID = 'P2' THEN '1' ELSE '0' END AND N.CHK_NO = L.CHK_NO WHERE L.PC_ID = S.PC_ID "
                                         "AND L.PC_NO = S.PC_NO)");
    RoundTripRebuild documents{"MF_BAC", {}, 0, {}, {}};
    documents.parts.push_back(Sql("SELECT S.BB_NO, CASE S.PC_ID WHEN 'R2' THEN 'AD' WHEN 'R8' THEN 'TX' ELSE 'FD' END || "
                                  "S.PC_NO, S.BACC_NO, CASE S.PC_ID WHEN 'R8' THEN S.AMTN_CAS WHEN 'R2' THEN " + notes +
                                  " ELSE -" + notes + " END FROM MF_TCHK S WHERE S.PC_ID <> 'R1'"));
    // The documents of the single cash-ins, discounts and bounces, by their history rows.
    documents.parts.push_back(Sql(
        "SELECT H.BB_NO, CASE WHEN N.CHK_ID = '0' THEN 'R0' ELSE 'P0' END || N.CHK_NO, N.BACC_NO, CASE WHEN H.CHK_STS = '3' "
        "THEN N.AMTN_CAS WHEN (H.CHK_STS = '7' AND N.CHK_ID = '0') OR (H.CHK_STS = '8' AND N.CHK_ID = '1') THEN N.AMTN ELSE "
        "-N.AMTN END FROM TF_CHK H JOIN MF_CHK N ON N.CHK_ID = H.CHK_ID AND N.CHK_NO = H.CHK_NO WHERE COALESCE(H.BB_NO, '') "
        "<> ''"));
    RoundTripRebuild register_{"MF_CHK", {}, 0, {}, {}};
    register_.parts.push_back(Sql("SELECT N.CHK_ID, N.CHK_NO, N.RPC_NO, N.CUS_NO, N.AMTN FROM MF_CHK N"));
    t.rebuilds = {sarp, sbac, documents, register_};
    t.rules = {
        {"a note is in the status of its newest history row",
         Sql("SELECT N.CHK_NO FROM MF_CHK N JOIN TF_CHK H ON H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO AND H.ITM = "
             "(SELECT MAX(L.ITM) FROM TF_CHK L WHERE L.CHK_ID = N.CHK_ID AND L.CHK_NO = N.CHK_NO) WHERE H.CHK_STS <> "
             "N.CHK_STS")},
        {"history rows are numbered from 1 without a gap",
         Sql("SELECT CHK_NO FROM TF_CHK GROUP BY CHK_ID, CHK_NO HAVING MAX(ITM) <> COUNT(*)")},
        {"every note of a slip has the slip's one history row",
         Sql("SELECT L.CHK_NO FROM TF_TCHK L WHERE (SELECT COUNT(*) FROM TF_CHK H WHERE H.CHK_ID = CASE WHEN L.PC_ID = 'P2' "
             "THEN '1' ELSE '0' END AND H.CHK_NO = L.CHK_NO AND H.PZ_NO = L.PC_NO AND H.CHK_STS = CASE L.PC_ID WHEN 'R1' "
             "THEN '1' WHEN 'R8' THEN '3' ELSE '7' END) <> 1")},
        {"a note on no slip is free",
         Sql("SELECT N.CHK_NO FROM MF_CHK N WHERE COALESCE(N.PC_FLAG, 'F') NOT IN ('F', '') AND NOT EXISTS (SELECT 1 FROM "
             "TF_TCHK L WHERE L.CHK_NO = N.CHK_NO AND L.PC_ID = N.PC_FLAG)")},
        {"a voucher has its slip or note",
         Sql("SELECT V.MAK_NO FROM VHED V WHERE NOT EXISTS (SELECT 1 FROM MF_TCHK S WHERE S.VOH_NO = V.MAK_NO) AND NOT "
             "EXISTS (SELECT 1 FROM TF_CHK H WHERE H.VOH_NO = V.MAK_NO)")},
        {"a history row's voucher exists",
         Sql("SELECT H.CHK_NO FROM TF_CHK H LEFT JOIN VHED V ON V.MAK_NO = H.VOH_NO WHERE COALESCE(H.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
        {"a history row's item exists and an item has its row",
         Sql("SELECT H.ARP_NO FROM TF_CHK H LEFT JOIN MF_ARP A ON A.ARP_NO = H.ARP_NO WHERE COALESCE(H.ARP_NO, '') <> '' "
             "AND A.ARP_NO IS NULL UNION SELECT A.ARP_NO FROM MF_ARP A WHERE NOT EXISTS (SELECT 1 FROM TF_CHK H WHERE "
             "H.ARP_NO = A.ARP_NO)")},
        {"a slip's voucher exists",
         Sql("SELECT S.PC_NO FROM MF_TCHK S LEFT JOIN VHED V ON V.MAK_NO = S.VOH_NO WHERE COALESCE(S.VOH_NO, '') <> '' AND "
             "V.MAK_NO IS NULL")},
    };
    return t;
}

const char* const kSeries[] = {"AT", "AD", "TX", "FD"};
// The kinds of the single changes; under their flows a change waits for its first step.
const char* const kChangeKinds[] = {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "RA", "P2", "P3", "P4", "P5"};

}  // namespace

class BatchSlipRoundTrip : public BatchSlipChangeTest {
protected:
    struct Live {
        QString kind, no;
    };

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
        notes_ << std::make_pair(side, t.no);
        return true;
    }

    // Notes the kind may take on the account, picked at random (now and then one it may not).
    QStringList pickNotes(RoundTripRandom& r, const QString& kind, const QString& account, const QStringList& own) {
        const BatchSlipKind& k = BatchSlipKindOf(kind);
        QStringList out = own;
        for (const auto& [side, no] : notes_) {
            if (side != QLatin1String(k.chkId) || out.contains(no)) continue;
            const QVariantList n = Database::firstRow(company().orv(), Sql("SELECT CHK_STS, BACC_NO FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?",
                                                          {side, no}));
            const QString sts = n.at(0).toString().trimmed();
            bool fits = QString::fromLatin1(k.sources).split(',').contains(sts);
            if (kind == "R2" && sts == "1") fits = n.at(1).toString().trimmed() == account;
            if (kind == "P2") fits = fits && n.at(1).toString().trimmed() == account;
            if ((fits && r.chance(50)) || r.chance(3)) out << no;
        }
        for (int i = out.size() - 1; i >= 0; --i)
            if (r.chance(25)) out.removeAt(i);
        return out;
    }

    BatchSlipHead randomHead(RoundTripRandom& r, const QString& kind, const QStringList& notes) {
        BatchSlipHead h = head(r.pick(std::vector<QString>{"B1", "B3"}), someDate(r));
        if (kind == "R8") {
            Decimal face;
            for (const QString& n : notes)
                face += amount(Sql("SELECT AMT FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = ?", {n}));
            h.amtnDifCas = r.cents(1, 4);
            h.amtnCas = face - h.amtnDifCas;
        }
        return h;
    }

    bool newSlip(RoundTripRandom& r, QString& log) {
        const QString kind = r.pick(std::vector<QString>(kBatchSlipKinds.begin(), kBatchSlipKinds.end()));
        BatchSlipHead h = randomHead(r, kind, {});
        const QStringList notes = pickNotes(r, kind, h.baccNo, {});
        if (kind == "R8") h = [&] {
            BatchSlipHead d = randomHead(r, kind, notes);
            d.baccNo = h.baccNo;
            return d;
        }();
        const QString no = saveSlip(kind, h, notes);
        log = QString("new %1 %2 %3 %4 -> %5").arg(kind, h.baccNo, h.pcDd.toString(Qt::ISODate), notes.join(','),
                                                     no.isEmpty() ? QString("refused %1").arg(lastTag_) : no);
        if (!no.isEmpty()) slips_.push_back({kind, no});
        return true;
    }

    bool editSlip(RoundTripRandom& r, QString& log) {
        if (slips_.empty()) return false;
        const Live s = r.pick(slips_);
        BatchSlip slip(ctx(), s.kind);
        BatchSlipHead stored;
        QVector<BatchSlipLine> lines;
        if (!slip.load(s.no, stored, lines)) throw std::runtime_error("slip " + s.no.toStdString() + " is gone");
        QStringList own;
        for (const BatchSlipLine& l : lines) own << l.chkNo;
        BatchSlipHead h = randomHead(r, s.kind, {});
        if (r.chance(50)) h.baccNo = stored.baccNo;
        const QStringList notes = pickNotes(r, s.kind, h.baccNo, own);
        if (s.kind == "R8") {
            const BatchSlipHead d = randomHead(r, s.kind, notes);
            h.amtnCas = d.amtnCas;
            h.amtnDifCas = d.amtnDifCas;
        }
        const QString no = saveSlip(s.kind, h, notes, s.no);
        log = QString("edit %1 %2 %3 %4 %5 -> %6").arg(s.kind, s.no, h.baccNo, h.pcDd.toString(Qt::ISODate), notes.join(','),
                                                       no.isEmpty() ? QString("refused %1").arg(lastTag_) : "saved");
        return true;
    }

    bool removeSlip(RoundTripRandom& r, QString& log) {
        if (slips_.empty()) return false;
        const int i = r.below(int(slips_.size()));
        const Live s = slips_[size_t(i)];
        BatchSlip slip(ctx(), s.kind);
        prompts_.answers = {mrYes, mrYes};
        const bool ok = slip.remove(s.no);
        log = QString("delete %1 %2%3").arg(s.kind, s.no, ok ? "" : " refused");
        if (ok) slips_.erase(slips_.begin() + i);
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

    // A single change of a note on or off a slip, as the hub offers it for its status.
    bool changeOne(RoundTripRandom& r, QString& log) {
        if (notes_.isEmpty()) return false;
        const auto [side, no] = notes_.at(r.below(int(notes_.size())));
        const QString sts = status(no.toLatin1().constData(), side.toLatin1().constData());
        const QList<NoteOperation> ops = EnabledNoteOperations(side, sts);
        if (ops.isEmpty()) return false;
        NoteChangeInput in = StoredNoteChange(ctx(), ops.at(r.below(int(ops.size()))), side, no, someDate(r));
        in.account = r.pick(std::vector<QString>{"B1", "B3"});
        in.openItem = r.chance(60);
        in.ctSup = "S1";
        in.ctBilNo = "E1";
        in.ctDd = in.date;
        in.amtnDifCas = r.cents(0, 4);
        in.amtnCas = in.amtnCas - in.amtnDifCas;
        NoteChangeResult result;
        prompts_.shown.clear();
        log = QString("%1 %2 %3 %4%5").arg(no, QLatin1String(NoteOperationOf(in.op).dialogClass), sts,
                                            in.date.toString(Qt::ISODate), in.openItem ? " item" : "");
        log += ChangeNoteStatus(ctx(), in, result) ? " -> " + result.status : QString(" refused %1").arg(result.refusal);
        return true;
    }

    // The undo of a note's newest change; " refused" when it may not (a slip's change among them).
    QString undoNewest(const QString& side, const QString& no) {
        const QString sts = status(no.toLatin1().constData(), side.toLatin1().constData());
        const int refusal = PlanNoteUndo(ctx(), side, no, sts, {}).refusal;
        if (refusal) return QString(" undo refused %1").arg(refusal);
        NoteUndoResult u;
        if (!UndoNoteChange(ctx(), side, no, sts, u))
            throw std::runtime_error("undo of " + no.toStdString() + " failed: " + messages().toStdString());
        return " undone to " + u.status;
    }
    bool undoOne(RoundTripRandom& r, QString& log) {
        if (notes_.isEmpty()) return false;
        const auto [side, no] = notes_.at(r.below(int(notes_.size())));
        log = no + undoNewest(side, no);
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "batch slip";
        d.tables = PostingRoundTripTables();
        d.tables += BatchSlipRoundTripTables();
        // The slips' documents have a line per note: their lines add up to the head.
        std::erase_if(d.tables.rules, [](const RoundTripRule& r) { return r.name == "a bank document has its one line, of its amount"; });
        d.tables.rules.push_back({"a bank document's lines add up to its amount",
                                  Sql("SELECT M.BB_NO FROM MF_BAC M WHERE ABS(ABS(M.AMTN) - (SELECT COALESCE(SUM(L.AMTN), 0) FROM "
                                      "TF_BAC L WHERE L.BB_ID = M.BB_ID AND L.BB_NO = M.BB_NO)) > 0.005")});
        d.db = company().orv();
        d.ops = {
            {"receivable", 3, [this](RoundTripRandom& r, QString& l) { return createNote(r, l, "0"); }, {}},
            {"payable", 1, [this](RoundTripRandom& r, QString& l) { return createNote(r, l, "1"); }, {}},
            {"new slip", 4, [this](RoundTripRandom& r, QString& l) { return newSlip(r, l); }, {}},
            {"edit slip", 4, [this](RoundTripRandom& r, QString& l) { return editSlip(r, l); }, {}},
            {"delete slip", 2, [this](RoundTripRandom& r, QString& l) { return removeSlip(r, l); }, {}},
            {"single change", 3, [this](RoundTripRandom& r, QString& l) { return changeOne(r, l); }, {}},
            {"undo", 2, [this](RoundTripRandom& r, QString& l) { return undoOne(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom&, QString& l) { return switchFlow(l); }, {}},
        };
        d.start = [this] {
            slips_.clear();
            notes_.clear();
            flowOn_ = false;
            flowsOff();
        };
        d.clearAll = [this](QString& l) {
            flowsOff();
            // The newest first: a slip whose note moved on is deleted once the move is taken back,
            // by the undo of a single change or the delete of a later slip.
            const auto changed = [this] {
                for (const auto& [side, no] : notes_)
                    if (count("TF_CHK", Sql("CHK_ID = ? AND CHK_NO = ?", {side, no})) > 1) return true;
                return false;
            };
            for (int pass = 0; !slips_.empty() || changed(); ++pass) {
                if (pass == 20) throw std::runtime_error("the slips and changes could not be taken back: " + l.toStdString());
                for (int i = int(slips_.size()) - 1; i >= 0; --i) {
                    BatchSlip slip(ctx(), slips_[size_t(i)].kind);
                    prompts_.answers = {mrYes, mrYes};
                    if (slip.remove(slips_[size_t(i)].no)) {
                        l += slips_[size_t(i)].no + " deleted ";
                        slips_.erase(slips_.begin() + i);
                    }
                }
                for (const auto& [side, no] : notes_)
                    while (count("TF_CHK", Sql("CHK_ID = ? AND CHK_NO = ?", {side, no})) > 1) {
                        const QString undone = undoNewest(side, no);
                        l += no + undone + " ";
                        if (undone.contains("refused")) break;
                    }
            }
            for (const auto& [side, no] : notes_) l += no + removeNote(side, no) + " ";
            notes_.clear();
        };
        return d;
    }

    std::vector<Live> slips_;
    QList<std::pair<QString, QString>> notes_;
    bool flowOn_ = false;
    int made_ = 0;
};

TEST_F(BatchSlipRoundTrip, RandomSlipsGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {41, 42, 43, 44}, 60));
}
