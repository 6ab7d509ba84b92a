#pragma once
// The approval flow of bills: flows per user and bill kind (SH_USR), their steps (TF_SHLC), the
// superiors of users (TF_USR) and the pending approval records of bills (SH_DJ). Also whether a
// bill builds its voucher on save and copies its remark into it, by the 20 bill groups.

#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>

#include "CompanyContext.h"
#include "DataSet.h"

namespace qen {

// The two company-wide approval switches, kept in QEN_SETTING.
extern const char* const kSettingIsChkLimNrSH;      // "ORVSH.LIM_NRSH.IsChkLim_NrSH"
extern const char* const kSettingIsOutLimNrDisCnt;  // "ORVSH.LIM_NRSH.IsOutLimNr_DisCnt"

struct ApprovalSwitches {
    bool isChkLimNrSH = false;
    bool isOutLimNrDisCnt = false;
};
ApprovalSwitches ReadApprovalSwitches(CompanyContext& ctx);
// A boss's change of the switches; false (after the refusal message) for anyone else.
[[nodiscard]] bool WriteApprovalSwitches(CompanyContext& ctx, const ApprovalSwitches& switches);

// Takes the switches over from ORVSH.INI, section LIM_NRSH (`iniPath` is the file or the folder
// holding it, name matched case-insensitively), when neither is stored yet. True when taken over;
// false when they were stored already or there is no such file. The file is not read afterwards.
bool MigrateApprovalIni(CompanyContext& ctx, const QString& iniPath);

// The flow that applies to the user's (empty: the current user's) bills of a kind; empty for none,
// also for a flow that has no first step (such a bill is approved at once).
QString GetApprovalFlow(CompanyContext& ctx, const QString& bilId, const QString& usr = {});
// GetApprovalFlow, with `alsoReads` (SELECTs of one text or NULL each, from the code) read in the
// statement that reads the flow, or in one of their own when the transaction knows the flow
// already; their values (NULL for no row) in `alsoValues`, in their order.
QString GetApprovalFlowReading(CompanyContext& ctx, const QString& bilId, const QString& usr, const QList<Sql>& alsoReads,
                               QVariantList& alsoValues);

// After a bill (line) is saved: approves it at once when no flow applies (CLS_DATE := date,
// empty CHK_MAN := the current user, posted when the bill was in browse state), else writes or
// updates its pending SH_DJ record. Vouchers ("VH", "VK") are left alone without a flow.
void RegisterForApproval(CompanyContext& ctx, const QString& bilId, const QString& bilNo, int itm,
                         const QDateTime& date, DataSet& bill);

// Whether the bill (line) is approved once RegisterForApproval has run on it: it is approved
// already, or it is approved at once (no flow applies and no approval record waits for it).
// What a save posts before that call goes by this.
bool ApprovedOnSave(CompanyContext& ctx, const QString& bilId, const QString& bilNo, int itm, DataSet& bill);

// Before a new bill's first post: when no flow applies to its maker (USR), stamps it approved as
// RegisterForApproval would after the post (the insert then carries the stamp) and returns
// true; false, with nothing done, when a flow applies: RegisterForApproval after the post writes
// its record then. A new bill has no approval record of its own.
bool ApproveNewBillAtOnce(CompanyContext& ctx, const QString& bilId, const QDateTime& date, DataSet& bill);

// Deletes the SH_DJ record of the bill (line), when there is one.
void DeleteApprovalRecord(CompanyContext& ctx, const QString& bilId, const QString& bilNo, int itm);

// 1 when the current user may no longer change the bill of maker `usr`: its approval record is
// closed or pre-checked, or the user is neither the maker nor a superior. 0 otherwise and for an
// empty bill number. The approver is not looked at.
int IsApprovalFinished(CompanyContext& ctx, const QString& usr, const QString& chkMan, const QString& bilId,
                       int itm, const QString& bilNo);

// True when usr is empty, the current user, or has the current user as superior for the kind.
bool CanActForUser(CompanyContext& ctx, const QString& usr, const QString& bilId);

// Whether the bill builds its voucher on save: no flow applies and its group's VoucherOnSave is "T".
bool IsAutoVoucher(CompanyContext& ctx, const QString& bilId, const QString& usr = {});
// Whether the bill's remark goes into its voucher lines (its group's RemarkToVoucher is "T").
bool UseBillRemarkInVoucher(CompanyContext& ctx, const QString& bilId);

// What the other-information dialog of a bill shows.
struct BillOtherInfo {
    QString maker;         // USR
    QString approver;      // CHK_MAN
    QDateTime approvedAt;  // CLS_DATE
    QString printMark;     // PRT_SW
    bool showSource = false;  // a source field was named
    QString sourceKind;    // SourceText up to its first ";"
    QString sourceNo;      // value of the source field
};
// Gathers it from the tool bar's data source; fields missing from it give empty values.
BillOtherInfo GetBillOtherInfo(CompanyContext& ctx, DataSet& source, const QString& sourceNoField,
                               const QString& sourceText);
// The (kind, number) a click on the source number opens: the kind defaults to the first two
// characters of the number; nothing when it is still empty.
std::optional<std::pair<QString, QString>> SourceBillToOpen(CompanyContext& ctx, const BillOtherInfo& info);

}  // namespace qen
