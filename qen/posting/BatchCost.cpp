#include "posting/BatchCost.h"

#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

namespace {

// The stored bill head, locked until the caller's commit (a second desk saving the bill waits).
std::unique_ptr<MQuery> storedHead(CompanyContext& ctx, const QString& bilId, const QString& bilNo) {
    return select(ctx, Sql(QStringLiteral("SELECT PC_NO, CHK_MAN, OPN_ID FROM MF_EXP WHERE EP_ID = ? AND EP_NO = ?") +
                               forUpdate(ctx),
                           {bilId, bilNo}));
}

// An opening bill (OPN_ID "1") keeps its own number in PC_NO: it has no source bill, and it
// posts by its own approval stamp.
bool opening(MQuery& head) { return head.asString(QStringLiteral("OPN_ID")) == u"1"; }
bool sourceless(MQuery& head) { return opening(head) || head.asString(QStringLiteral("PC_NO")).isEmpty(); }

// The bill posts batch costs: no approval flow, the head exists and has no source bill.
bool postsBatchCost(CompanyContext& ctx, const QString& bilId, const QString& bilNo, const QString& usr) {
    auto head = storedHead(ctx, bilId, bilNo);
    if (!head->isEmpty() && opening(*head)) return !head->asString(QStringLiteral("CHK_MAN")).isEmpty();
    if (!approvedAtOnce(ctx, bilId, usr)) return false;
    return !head->isEmpty() && sourceless(*head);
}

// The stored bill's costs are in its batches: it has no source bill and its approval stamp says
// it was posted, whatever the approval flow is today.
bool postedBatchCost(CompanyContext& ctx, const QString& bilId, const QString& bilNo) {
    auto head = storedHead(ctx, bilId, bilNo);
    return !head->isEmpty() && sourceless(*head) && !head->asString(QStringLiteral("CHK_MAN")).isEmpty();
}

template <typename Fn>
void forEachBatchLine(DataSet& lines, Fn fn) {
    lines.disableControls();
    try {
        for (lines.first(); !lines.eof(); lines.next()) {
            const QString batch = lines.asString(QStringLiteral("BAT_NO"));
            if (!batch.isEmpty()) fn(batch, lines.asDecimal(QStringLiteral("AMTN_NET")));
        }
    } catch (...) {
        lines.first();
        lines.enableControls();
        throw;
    }
    lines.first();
    lines.enableControls();
}

const QString kBatchKey = QStringLiteral(" WHERE BAT_NO = ? AND PRD_NO = '' AND WH = '' AND PRD_MARK = ''");

// Whether a line names a batch (nothing to post or take out otherwise, and nothing to read).
bool hasBatchLine(const DataSet& lines) {
    const int col = lines.fieldIndex(QStringLiteral("BAT_NO"));
    if (col < 0 || lines.isEditing()) return true;  // the pass over the lines decides
    for (int r = 0; r < lines.recordCount(); ++r)
        if (!lines.rowValue(r, col).toString().isEmpty()) return true;
    return false;
}

}  // namespace

void PostBatchCost(CompanyContext& ctx, DataSet& lines, const QString& bilId, const QString& bilNo, const QString& usr) {
    if (!hasBatchLine(lines) || !postsBatchCost(ctx, bilId, bilNo, usr)) return;
    forEachBatchLine(lines, [&](const QString& batch, const Decimal& amount) {
        exec(ctx, Sql(QStringLiteral("INSERT INTO Bat_Rec1 (BAT_NO, PRD_NO, WH, PRD_MARK, CST, CLS_ID) "
                                     "VALUES (?, '', '', '', ?, 'F') ON CONFLICT (BAT_NO, PRD_NO, WH, PRD_MARK) "
                                     "DO UPDATE SET CST = ") +
                          ctx.dialect().plus(QStringLiteral("COALESCE(Bat_Rec1.CST, 0)"), QStringLiteral("excluded.CST")),
                      {batch, dec(amount)}));
        exec(ctx, Sql(QStringLiteral("UPDATE Bat_Rec1 SET CLS_ID = CASE WHEN COALESCE(QTY_IN, 0) <> 0 AND "
                                     "COALESCE(QTY_OUT, 0) = QTY_IN THEN 'T' ELSE 'F' END") +
                          kBatchKey,
                      {batch}));
    });
}

void UnpostBatchCost(CompanyContext& ctx, DataSet& lines, const QString& bilId, const QString& bilNo,
                     const QString&) {
    if (!hasBatchLine(lines) || !postedBatchCost(ctx, bilId, bilNo)) return;
    forEachBatchLine(lines, [&](const QString& batch, const Decimal& amount) {
        exec(ctx, Sql(QStringLiteral("UPDATE Bat_Rec1 SET CST = ") +
                                  ctx.dialect().minus(QStringLiteral("COALESCE(CST, 0)"), QStringLiteral("?")) + kBatchKey, {dec(amount), batch}));
    });
}

}  // namespace qen
