#pragma once
// The steps of the round trip of batch slips of notes and single note changes on one desk: a new
// slip of one of the four kinds with notes it may take (now and then one it may not), an edit of
// its notes, date and account, a delete; a single change of a note as the hub offers it for its
// status, and the undo of a note's newest change. The notes the steps pick from are in `notes`
// (side, number), the slips they made in `slips`.

#include <functional>
#include <stdexcept>

#include "BatchSlipFixture.h"
#include "RoundTrip.h"

namespace qen::test {

class NoteSlipSteps {
public:
    NoteSlipSteps(CompanyContext& ctx, ScriptedPrompter& prompts) : ctx_(ctx), prompts_(prompts) {}

    struct Live {
        QString kind, no;
    };
    std::vector<Live> slips;
    QList<std::pair<QString, QString>> notes;
    int saved = 0;
    QStringList accounts{QStringLiteral("B1"), QStringLiteral("B3")};
    QString supplier = QStringLiteral("S1");  // the endorsee of a single change
    // Runs just before each save, delete or generation (two desks meet there).
    std::function<void()> beforeWrite;
    // Other desks write meanwhile: an undo whose note another desk moved since its plan is a
    // refusal, not a fault of the steps.
    bool othersWrite = false;

    static QDate someDate(RoundTripRandom& r) { return QDate(2026, 3 + r.below(3), 1 + r.below(28)); }

    // Notes the kind may take on the account, picked at random (now and then one it may not).
    QStringList pickNotes(RoundTripRandom& r, const QString& kind, const QString& account, const QStringList& own) {
        const BatchSlipKind& k = BatchSlipKindOf(kind);
        QStringList out = own;
        for (const auto& [side, no] : notes) {
            if (side != QLatin1String(k.chkId) || out.contains(no)) continue;
            const QVariantList n = Database::firstRow(
                ctx_.orvData(), Sql("SELECT CHK_STS, BACC_NO FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {side, no}));
            const QString sts = n.value(0).toString().trimmed();
            bool fits = QString::fromLatin1(k.sources).split(',').contains(sts);
            if (kind == "R2" && sts == "1") fits = n.value(1).toString().trimmed() == account;
            if (kind == "P2") fits = fits && n.value(1).toString().trimmed() == account;
            if ((fits && r.chance(50)) || r.chance(3)) out << no;
        }
        for (int i = out.size() - 1; i >= 0; --i)
            if (r.chance(25)) out.removeAt(i);
        return out;
    }

    BatchSlipHead randomHead(RoundTripRandom& r, const QString& kind, const QStringList& onSlip) {
        BatchSlipHead h;
        h.pcDd = someDate(r);
        h.baccNo = accounts.at(r.below(int(accounts.size())));
        if (kind == "R8") {
            Decimal face;
            for (const QString& n : onSlip)
                face += Decimal::fromStored(
                    Database::scalar(ctx_.orvData(), Sql("SELECT AMT FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = ?", {n})));
            h.amtnDifCas = r.cents(1, 4);
            h.amtnCas = face - h.amtnDifCas;
        }
        return h;
    }

    QString saveSlip(const QString& kind, BatchSlipHead& h, const QStringList& onSlip, const QString& stored = {}) {
        if (beforeWrite) beforeWrite();
        const QString no = SaveBatchSlip(ctx_, prompts_, kind, h, onSlip, stored, lastTag_);
        if (!no.isEmpty()) ++saved;
        return no;
    }

    bool newSlip(RoundTripRandom& r, QString& log) {
        const QString kind = r.pick(std::vector<QString>(kBatchSlipKinds.begin(), kBatchSlipKinds.end()));
        BatchSlipHead h = randomHead(r, kind, {});
        const QStringList onSlip = pickNotes(r, kind, h.baccNo, {});
        if (kind == "R8") h = [&] {
            BatchSlipHead d = randomHead(r, kind, onSlip);
            d.baccNo = h.baccNo;
            return d;
        }();
        const QString no = saveSlip(kind, h, onSlip);
        log = QString("new %1 %2 %3 %4 -> %5").arg(kind, h.baccNo, h.pcDd.toString(Qt::ISODate), onSlip.join(','),
                                                     no.isEmpty() ? QString("refused %1").arg(lastTag_) : no);
        if (!no.isEmpty()) slips.push_back({kind, no});
        return true;
    }

    bool editSlip(RoundTripRandom& r, QString& log) {
        if (slips.empty()) return false;
        const Live s = r.pick(slips);
        BatchSlip slip(ctx_, s.kind);
        BatchSlipHead stored;
        QVector<BatchSlipLine> lines;
        if (!slip.load(s.no, stored, lines)) throw std::runtime_error("slip " + s.no.toStdString() + " is gone");
        QStringList own;
        for (const BatchSlipLine& l : lines) own << l.chkNo;
        BatchSlipHead h = randomHead(r, s.kind, {});
        if (r.chance(50)) h.baccNo = stored.baccNo;
        const QStringList onSlip = pickNotes(r, s.kind, h.baccNo, own);
        if (s.kind == "R8") {
            const BatchSlipHead d = randomHead(r, s.kind, onSlip);
            h.amtnCas = d.amtnCas;
            h.amtnDifCas = d.amtnDifCas;
        }
        const QString no = saveSlip(s.kind, h, onSlip, s.no);
        log = QString("edit %1 %2 %3 %4 %5 -> %6").arg(s.kind, s.no, h.baccNo, h.pcDd.toString(Qt::ISODate), onSlip.join(','),
                                                       no.isEmpty() ? QString("refused %1").arg(lastTag_) : "saved");
        return true;
    }

    bool removeSlip(RoundTripRandom& r, QString& log) {
        if (slips.empty()) return false;
        const int i = r.below(int(slips.size()));
        const Live s = slips[size_t(i)];
        const bool ok = removeSlip(s);
        log = QString("delete %1 %2%3").arg(s.kind, s.no, ok ? "" : " refused");
        if (ok) slips.erase(slips.begin() + i);
        return true;
    }
    bool removeSlip(const Live& s) {
        BatchSlip slip(ctx_, s.kind);
        prompts_.answers = {mrYes, mrYes};
        if (beforeWrite) beforeWrite();
        return slip.remove(s.no);
    }

    // A single change of a note on or off a slip, as the hub offers it for its status.
    bool changeOne(RoundTripRandom& r, QString& log) {
        if (notes.isEmpty()) return false;
        const auto [side, no] = notes.at(r.below(int(notes.size())));
        const QString sts = status(side, no);
        const QList<NoteOperation> ops = EnabledNoteOperations(side, sts);
        if (ops.isEmpty()) return false;
        NoteChangeInput in = StoredNoteChange(ctx_, ops.at(r.below(int(ops.size()))), side, no, someDate(r));
        in.account = accounts.at(r.below(int(accounts.size())));
        in.openItem = r.chance(60);
        in.ctSup = supplier;
        in.ctBilNo = "E1";
        in.ctDd = in.date;
        in.amtnDifCas = r.cents(0, 4);
        in.amtnCas = in.amtnCas - in.amtnDifCas;
        NoteChangeResult result;
        prompts_.shown.clear();
        log = QString("%1 %2 %3 %4%5").arg(no, QLatin1String(NoteOperationOf(in.op).dialogClass), sts,
                                            in.date.toString(Qt::ISODate), in.openItem ? " item" : "");
        if (beforeWrite) beforeWrite();
        log += ChangeNoteStatus(ctx_, in, result) ? " -> " + result.status : QString(" refused %1").arg(result.refusal);
        return true;
    }

    // The undo of a note's newest change; " refused" when it may not (a slip's change among them).
    QString undoNewest(const QString& side, const QString& no) {
        const QString sts = status(side, no);
        const int refusal = PlanNoteUndo(ctx_, side, no, sts, {}).refusal;
        if (refusal) return QString(" undo refused %1").arg(refusal);
        NoteUndoResult u;
        prompts_.shown.clear();
        if (beforeWrite) beforeWrite();
        if (!UndoNoteChange(ctx_, side, no, sts, u)) {
            if (othersWrite) return " undo refused " + prompts_.shown.join(" / ");
            throw std::runtime_error("undo of " + no.toStdString() + " failed: " + prompts_.shown.join(" / ").toStdString());
        }
        return " undone to " + u.status;
    }
    bool undoOne(RoundTripRandom& r, QString& log) {
        if (notes.isEmpty()) return false;
        const auto [side, no] = notes.at(r.below(int(notes.size())));
        log = no + undoNewest(side, no);
        return true;
    }

    // Whether a note moved since it came in: a row of history after its first.
    bool changed(const QString& side, const QString& no) {
        return Database::scalar(ctx_.orvData(),
                                Sql("SELECT COUNT(*) FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {side, no}))
                   .toInt() > 1;
    }
    // One pass of taking everything back, the newest first: a slip whose note moved on is deleted
    // once the move is taken back, by the undo of a single change or the delete of a later slip.
    // True when nothing is left.
    bool takeBackPass(QString& log) {
        for (int i = int(slips.size()) - 1; i >= 0; --i) {
            if (removeSlip(slips[size_t(i)])) {
                log += slips[size_t(i)].no + " deleted ";
                slips.erase(slips.begin() + i);
            }
        }
        bool left = !slips.empty();
        for (const auto& [side, no] : notes)
            while (changed(side, no)) {
                const QString undone = undoNewest(side, no);
                log += no + undone + " ";
                if (undone.contains("refused")) {
                    left = true;
                    break;
                }
            }
        return !left;
    }

    QString status(const QString& side, const QString& no) {
        return Database::scalar(ctx_.orvData(), Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {side, no}))
            .toString()
            .trimmed();
    }

private:
    CompanyContext& ctx_;
    ScriptedPrompter& prompts_;
    int lastTag_ = 0;
};

}  // namespace qen::test
