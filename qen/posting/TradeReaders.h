#pragma once
// Readers of the suite's sales and purchase bills (MF_PSS / TF_PSS, with their linked other income
// and expense bills in TF_EXP) and of BW bills (MF_BIL / TF_BIL), whose lines point at purchase
// lines.

#include <QString>
#include <vector>

#include "Decimal.h"

#include "posting/VoucherState.h"

namespace qen {

// SA, SB, SD, PC, PB, PD: the bill's amounts, its settlement, and lines of its own per product, per
// product kind, per price difference and per line of a linked income or expense bill; always true.
bool ReadSalesPurchaseBill(VoucherGeneration& g);
// BW: the net and tax of the purchase lines its lines point at; always true.
bool ReadBwBill(VoucherGeneration& g);

// The price difference of an own-account product bought (PC) or returned (PB) at other than its
// standard cost: PC net - standard cost, PB standard cost - net.
struct PriceDifference {
    Decimal qty;
    QString prdNo, name;
    int count = 0;
    Decimal difference;
};
// Under VoucherLineOption "T" on PC and PB: a line of its own per difference when the template's
// difference line tracks products, else the difference in AmtnDiffD or AmtnDiffC.
void AddPriceDifferenceLines(VoucherGeneration& g, const std::vector<PriceDifference>& differences, int& counter);
// The lines of linked bill 1 or 2 (LinkedId/LinkedNo): own lines for lines with an account unless
// netOnTemplate, and one receivable or payable line each on templateAccount when LinkedByParty.
void AddLinkedBillLines(VoucherGeneration& g, int which, int& counter, const QString& templateAccount,
                        bool netOnTemplate);

// Registers the readers of this file with the engine.
void RegisterTradeReaders();

}  // namespace qen
