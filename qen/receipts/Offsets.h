#pragma once
// Offsets of a single receipt or payment against open items of the opposite side (a receipt
// offsets the party's payables, a payment its receivables): the offset kind of PickedLines, and
// the routines the bill calls from its record check, save, date change, renumbering and delete.

#include <QDate>

#include "receipts/PickedLines.h"

namespace qen {

class OffsetWriteOff : public PickedLines {
public:
    explicit OffsetWriteOff(CompanyContext& ctx) : PickedLines(ctx, PickedKind::Offset) {}
    QString itemSide() const { return docSide(); }
    Decimal offsetBalance(const QString& arpNo, const QString& opnId = {}) { return balance(arpNo, opnId); }
};

inline bool CheckOffsetLines(CompanyContext& ctx, bool includeSub, const QString& side, const QString& rpNo, int itm,
                             const QString& cusNo) {
    return CheckPickedLines(ctx, PickedKind::Offset, includeSub, side, rpNo, itm, cusNo);
}
inline void SaveOffsetLines(CompanyContext& ctx, OffsetWriteOff& logic, DataSet& head, bool includeSub) {
    SavePickedLines(ctx, logic, head, includeSub);
}
// The bill's rows take its new date.
void SetOffsetLinesDate(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, const QDate& date);
inline void RenumberOffsetLines(CompanyContext& ctx, const QString& rpId, const QString& oldNo, const QString& newNo) {
    RenumberPickedLines(ctx, PickedKind::Offset, rpId, oldNo, newNo);
}
// rpId: the bill's own side.
inline void DeleteOffsetLines(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm,
                              bool currencyMode = false) {
    DeletePickedLines(ctx, PickedKind::Offset, rpId, rpNo, itm, currencyMode);
}

}  // namespace qen
