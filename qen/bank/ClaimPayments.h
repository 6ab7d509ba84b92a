#pragma once
// What the bank documents keep of the expense claims they pay (MF_BX/TF_BX): the paid amount of
// each claim line (BX_AMT) and the closed flag of the claim (CLS_ID). Nothing else of a claim
// is written here. Runs inside the caller's transaction; the claim head is locked first.

#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

// A paying line is removed or changed: its amount comes off the claim line and the claim is open
// again. Only for kind "BX"; a claim that does not exist is left alone.
void SubtractClaimPaidAmount(CompanyContext& ctx, const QString& kind, const QString& bxNo, int bxItm,
                             const Decimal& amount);
// A paying line is saved: its amount goes onto the claim line, and the claim closes when every
// line has been paid its approved amount (AMTN_SH). Only for kind "BX".
void AddClaimPaidAmountAndClose(CompanyContext& ctx, const QString& kind, const QString& bxNo, int bxItm,
                                const Decimal& amount);
// True when every line of the claim has been paid what was approved (lines paid back below zero
// are tested the other way); a claim without lines counts as paid.
bool IsClaimFullyPaid(CompanyContext& ctx, const QString& bxNo);

// The claim numbers on the lines of a document, each once, in line order ("BX" lines only).
QStringList ClaimNumbersOfLines(const class DataSet& lines);

}  // namespace qen
