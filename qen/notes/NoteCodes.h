#pragma once
// The codes of notes and their history rows: sides, statuses, kinds, the bill id of each status
// and of a note's entry, the initial statuses the entry windows offer, and the approval gate of
// a note's next operation.

#include <QString>
#include <QStringList>

#include "CompanyContext.h"

namespace qen {

inline bool isReceivableSide(const QString& chkId) { return chkId == u"0"; }

// The first `bytes` bytes of a text as stored (a Chinese character takes two).
QString LeftBytes(const QString& s, int bytes);

// The bill id of a note's entry by its initial status: receivable "1" R1, "2" R6, "7" R2, else
// R0; payable "4" P5, "7" P2, else P0.
QString NoteEntryBillId(const QString& chkId, const QString& intSts);
// The bill id of a history row in a status (approval kind of the change); empty for a withdrawal
// "B" and for a status the side does not have. A payable note in "5" takes "R4".
QString NoteStatusBillId(const QString& chkId, const QString& sts);
// The bill id a history row's voucher is rebuilt with after a save: receivable "0" R0, "1" R1,
// "3" and "7" R2, "8" R3; payable "D" P0, "7" P2, "8" P3; empty for any other status.
QString NoteVoucherBillId(const QString& chkId, const QString& sts);
// The statuses whose rows the entry window rebuilds vouchers of and lets a template be chosen for.
QStringList NoteVoucherStatuses(const QString& chkId);
// Number of the status name in the window's text set (QENCA, QENCB); 0 for an unknown status.
int NoteStatusText(const QString& chkId, const QString& sts);
// The status name in the language of the company; the receivable side shows nothing for an
// unknown code, the payable side text 13020.
QString NoteStatusName(CompanyContext& ctx, const QString& chkId, const QString& sts);
// The text set of a side's entry window.
inline QString NoteTextSet(const QString& chkId) { return isReceivableSide(chkId) ? QStringLiteral("QENCA") : QStringLiteral("QENCB"); }

// The kinds as the list shows them ("0-支票" ...), the position being the code.
QStringList NoteKindTexts(CompanyContext& ctx);

// The initial statuses offered for a regular or an opening note, in list order, with their
// list texts.
QStringList NoteInitialStatuses(const QString& chkId, bool opening);
QStringList NoteInitialStatusTexts(CompanyContext& ctx, const QString& chkId, bool opening);

// The approval gate: true when the note's newest history row is approved (or the note has no
// history row, or that row has no status). The hub's operations start only then.
bool NoteNewestChangeApproved(CompanyContext& ctx, const QString& chkId, const QString& chkNo);
// Shows message 19006 of "QENCC" and aborts when the gate is shut.
void CheckNoteApprovalGate(CompanyContext& ctx, const QString& chkId, const QString& chkNo);

}  // namespace qen
