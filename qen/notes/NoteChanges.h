#pragma once
// The status changes of single notes as the hub offers them: the twelve operations, each run as
// one transaction that locks the note, reads its status and approval gate again and appends the
// next history row; with the postings they carry into the bank book, the open items, the monthly
// balances and the batch slips. Windows and tests drive them through NoteChangeInput.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "Decimal.h"
#include "notes/NoteCodes.h"

namespace qen {

enum class NoteOperation {
    Collect,
    CashIn,
    Withdraw,
    Void,
    Endorse,
    Discount,
    Bounce,
    Cancel,
    BadDebt,
    Pledge,
    PledgePayable,
    Return,
};
inline constexpr int kNoteOperationCount = 12;

struct NoteOperationInfo {
    NoteOperation op;
    const char* dialogClass;
    const char* textSet;
    const char* button;       // the hub's button
    const char* sources[2];   // statuses it starts from: receivable, payable (comma-separated)
    const char* target[2];    // new status
    const char* bilId[2];     // bill id of the history row
};
const NoteOperationInfo& NoteOperationOf(NoteOperation op);
const NoteOperationInfo* NoteOperationOfClass(const QString& dialogClass);

// Whether the operation serves a note of the side in the status.
bool NoteOperationAllowed(NoteOperation op, const QString& chkId, const QString& sts);
// The operations a note of the side in the status offers, in button order.
QList<NoteOperation> EnabledNoteOperations(const QString& chkId, const QString& sts);
inline QString NoteOperationBillId(NoteOperation op, const QString& chkId) {
    return QLatin1String(NoteOperationOf(op).bilId[chkId == u"1" ? 1 : 0]);
}
inline QString NoteOperationTarget(NoteOperation op, const QString& chkId) {
    return QLatin1String(NoteOperationOf(op).target[chkId == u"1" ? 1 : 0]);
}
// Whether the operation's dialog has a template field.
inline bool NoteOperationHasTemplate(NoteOperation op) {
    return op != NoteOperation::BadDebt && op != NoteOperation::PledgePayable;
}

// The hub's short status names (first 4 bytes of texts of "QENCC") and kind names.
QString HubStatusName(CompanyContext& ctx, const QString& sts);
QString HubKindName(CompanyContext& ctx, const QString& knd);

// What one operation's dialog hands over on OK.
struct NoteChangeInput {
    NoteOperation op = NoteOperation::Collect;
    QString chkId = QStringLiteral("0");
    QString chkNo;
    QString listStatus;  // the status the list row shows: the note must still be in it
    QString pcFlag;      // the list row's batch-slip mark
    QString partyName;   // the list row's short name of the party (remarks)
    QDate date;          // date of the change
    QString dateText;    // as typed (remarks)
    QString vohId = QStringLiteral("01");
    QString account;      // collection, cash-in (when asked), discount
    bool openItem = false;  // void, endorsement, bounce, cancel, return
    // Endorsement.
    QString ctSup, ctBilNo;
    QDate ctDd;
    Decimal interest;  // endorsement, bounce: AMTN_DIF_CAS; discount: CAS_RTO
    // Discount.
    int casDays = 0;
    Decimal amtnCas, amtCas, amtnDifCas, amtDifCas;
    // Bounce, return: salesperson of the new item.
    QString salNo;
};

struct NoteChangeResult {
    int refusal = 0;     // message number of a refusal (0: none)
    QString refusalSet;  // its text set
    QString field;       // the field a refusal concerns
    QString status, statusName;
    QDate trsDd;
    QString vohNo;          // the voucher made ("" when none)
    QString baccNo;         // collection, cash-in: the account the list row gets ("" unchanged)
    bool accountSet = false;
    int itm = 0;            // the new history row (the "B" row of a withdrawal)
};

// Whether a cash-in of the note asks for an account: a note receivable not in collection.
inline bool CashInAsksAccount(const QString& chkId, const QString& sts) { return chkId == u"0" && sts != u"1"; }

// Runs the operation in one transaction. Input checks and refusals show their message and
// return false with nothing written; so does a date in the closed period (10122 of "COMMON"), a
// note that another desk moved on (19007 of "QENCC") or whose newest change is not approved
// (19006). What the change posts follows the approval stamp of its history row.
bool ChangeNoteStatus(CompanyContext& ctx, const NoteChangeInput& in, NoteChangeResult& out);

// The undo of a note's newest change, as the dialog shows it.
struct NoteUndoPlan {
    bool mayUndo = false;
    int refusal = 0;  // 12001, 12002, 12008, 12009 of "QENCC12"
    bool withdrawal = false;
    QString current, currentName, restored, restoredName;
};
// Reads the note's history: what the undo would do, or why it refuses. A change whose row names a
// batch slip is the slip's (12001).
NoteUndoPlan PlanNoteUndo(CompanyContext& ctx, const QString& chkId, const QString& chkNo, const QString& listStatus,
                          const QString& cashId);

struct NoteUndoResult {
    int refusal = 0;
    QString refusalSet = QStringLiteral("QENCC12");  // "COMMON" for a change in the closed period
    QString status, statusName;
    QDate trsDd;
    bool accountCleared = false;
};
// Takes the newest change back in one transaction, checking the plan again under the lock of
// the note (by what the stored note and its newest row say, not the list row) and taking back
// what the change posted by its row's stamp; stops (nothing written) when its voucher cannot be
// removed (12010 of "QENCC12") or the change is dated in the closed period (10122 of "COMMON").
bool UndoNoteChange(CompanyContext& ctx, const QString& chkId, const QString& chkNo, const QString& listStatus,
                    NoteUndoResult& out);

}  // namespace qen
