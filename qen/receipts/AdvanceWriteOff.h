#pragma once
// Advances used by a single receipt or payment: the advance kind of PickedLines, and the
// routines the bill calls from its record check, save, renumbering and delete.

#include "receipts/PickedLines.h"

namespace qen {

// Funds total of a receipt or payment line (TF_QEN): cash, bank, letter of credit, discount,
// loss, transferred note, the five notes and the other-account lines, in the bill currency
// (AMT_...) or in local currency; 0 when the line is missing.
Decimal ReceiptFundsTotal(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, bool billCurrency);

class AdvanceWriteOff : public PickedLines {
public:
    explicit AdvanceWriteOff(CompanyContext& ctx) : PickedLines(ctx, PickedKind::Advance) {}
    Decimal advanceBalance(const QString& irpNo, int itm) { return balance(irpNo, itm); }
};

inline bool CheckAdvanceLines(CompanyContext& ctx, bool includeSub, const QString& side, const QString& rpNo, int itm,
                              const QString& cusNo) {
    return CheckPickedLines(ctx, PickedKind::Advance, includeSub, side, rpNo, itm, cusNo);
}
inline void SaveAdvanceLines(CompanyContext& ctx, AdvanceWriteOff& logic, DataSet& head, bool includeSub) {
    SavePickedLines(ctx, logic, head, includeSub);
}
// rpId here and in DeleteAdvanceLines is the side the rows are stored under: the opposite one on
// a refund.
inline void RenumberAdvanceLines(CompanyContext& ctx, const QString& rpId, const QString& oldNo, const QString& newNo) {
    RenumberPickedLines(ctx, PickedKind::Advance, rpId, oldNo, newNo);
}
inline void DeleteAdvanceLines(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm,
                               bool currencyMode = false) {
    DeletePickedLines(ctx, PickedKind::Advance, rpId, rpNo, itm, currencyMode);
}

}  // namespace qen
