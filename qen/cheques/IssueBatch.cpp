#include "cheques/IssueBatch.h"

#include "Database.h"
#include "posting/NotesRegister.h"
#include "posting/PostingRows.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

const IssueSheetKind kIssueBatchKind{
    F("KM"), F("MF_KP"), F("TF_KP"), F("KP_NO"), F("KP_DD"), F("KP_MAN"), F("QENCL"), F("UCM"),
    {F("KP_NO"), F("ITM"), F("CUS_NO"), F("AMTN"), F("END_DD"), F("CHK_NO"), F("CHK_SW"), F("PRT_SW"), F("REM"), F("KP_DD")},
    19009, 19010, 19004, 19011, 19012, 19013, 19014,
    19001, 0, 0, 19004, 19006, 19007, 19008, 19015, 19016};

IssueBatch::IssueBatch(CompanyContext& ctx, QObject* parent) : IssueSheet(ctx, kIssueBatchKind, parent) {}

void IssueBatch::defineExtraFields(IssueLines&) {}

// A note number that the register already holds for anything but this batch, on either side,
// is refused: the batch would otherwise pass a customer's note on or take over another bill's note.
// The notes of both sides are locked since the save began.
void IssueBatch::checkLines() {
    IssueLines& l = lines();
    for (int r = 0; r < l.recordCount(); ++r) {
        const QString no = l.textOf(r, F("CHK_NO"));
        auto q = posting::select(ctx, Sql(QStringLiteral("SELECT CHK_ID, BIL_ID, RPC_NO FROM MF_CHK WHERE CHK_NO = ?"), {no}));
        for (q->first(); !q->eof(); q->next()) {
            const bool ours = q->asString(F("CHK_ID")).trimmed() == u"1" && q->asString(F("BIL_ID")).trimmed() == u"KM" &&
                              isStored() && q->asString(F("RPC_NO")).trimmed() == shownNumber();
            if (ours) continue;
            l.setRecNo(r);
            refuse(kind.numberTaken, F("CHK_NO"), text(kind.numberTaken).arg(no));
        }
    }
}

void IssueBatch::flush() {
    if (isStored()) unregisterNotes(*stored_);
    registerNotes();
    buildVoucher();
}

void IssueBatch::deleteSheet() { unregisterNotes(*stored_); }

void IssueBatch::unregisterNotes(const IssueLines& l) {
    for (int r = 0; r < l.recordCount(); ++r) {
        const QString no = l.textOf(r, F("CHK_NO"));
        if (!no.isEmpty()) UnregisterNote(ctx, F("1"), no, F("KM"), storedUsr_, shownNumber());
    }
}

// One note per number: the supplier, due date and bank of its first line, the sum of its lines.
void IssueBatch::registerNotes() {
    IssueLines& l = lines();
    QStringList order;
    QHash<QString, TParaRec> notes;
    MSQLTable& h = head();
    for (int r = 0; r < l.recordCount(); ++r) {
        const QString no = l.textOf(r, F("CHK_NO"));
        const Decimal amt = Decimal::fromVariant(l.rowValueOf(r, F("AMTN")));
        if (notes.contains(no)) {
            notes[no].AMT += amt;
            continue;
        }
        TParaRec rec;
        rec.CHK_ID = F("1");
        rec.CHK_NO = no;
        rec.TRS_DD = sheetDate();
        rec.BIL_NO = number();
        rec.DEP = h.asString(F("DEP")).trimmed();
        rec.CUS_NO = l.textOf(r, F("CUS_NO"));
        rec.BANK_ACC = h.asString(F("BACC_NO")).trimmed();
        rec.END_DD = l.rowValueOf(r, F("END_DD")).toDateTime().date();
        rec.AMT = amt;
        rec.EXC_RTO = Decimal(1);
        rec.CASH_ID = F("F");
        rec.CHK_KND = noteKind.isEmpty() ? F("0") : noteKind;
        rec.BIL_ID = F("KM");
        rec.FLOW_BIL_ID = F("KM");
        rec.USR = h.asString(F("USR")).trimmed();
        notes.insert(no, rec);
        order << no;
    }
    for (const QString& no : order) RegisterNote(ctx, notes[no]);
}

}  // namespace qen
