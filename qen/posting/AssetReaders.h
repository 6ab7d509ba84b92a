#pragma once
// Readers of fixed-asset change lines (MF_FX / TF_FX, with a linked income or expense bill in
// TF_EXP) and of depreciation bills (MF_BD / TF_BD), and the depreciation of a period.

#include <QDate>

#include "Decimal.h"
#include "posting/VoucherState.h"

namespace qen {

// What the depreciation of an asset is computed from.
struct DepreciationBasis {
    int lifeMonths = 0;
    int method = 0;       // 1 straight line, 2 fixed-rate declining, 3 sum of the years' digits, 4 double declining
    QDate nextDate;       // the day after the last depreciation (null: never depreciated)
    QDate transDate;      // the change; its month is the last one counted
    QDate acquireDate;
    Decimal cost, residual;
    Decimal cap;          // the most the period may take (the accumulated depreciation)
};
struct Depreciation {
    Decimal amount;
    // False when the card's life, method, cost, residual value or acquisition date allow no
    // computation (a life of 0 months, under a year for the declining and digit methods, no
    // rate for the fixed-rate method); the amount is then 0.
    bool computable = true;
};
// The depreciation from the month of the later of nextDate and the acquisition up to and
// including the month of transDate, at most the cap, rounded to the company's decimals.
// A method other than 1 to 4 charges nothing. Throws EConvertError when the company's
// FiscalStart is not a whole number.
Depreciation DepreciationForPeriod(const CompanyContext& ctx, const DepreciationBasis& basis);

// One change line of an asset card: accounts, value, depreciation and share of the period,
// amounts received and paid through a linked income or expense bill and the gain or loss; one
// line per linked bill line with its own account. False when the card or the change line is
// missing, or (with a message) when the depreciation cannot be computed.
bool ReadFxBill(VoucherGeneration& g);
// The whole voucher of a share change ("F3", "FX", "FZ"): depreciation expense against
// accumulated depreciation. False when ReadFxBill fails or the card lacks either account.
bool ReadFxShareBill(VoucherGeneration& g);
// The whole voucher of a depreciation bill: one debit and one credit line per account and
// department, summed over its assets; always true.
bool ReadBdBill(VoucherGeneration& g);

// Registers the readers of this file with the engine.
void RegisterAssetReaders();

}  // namespace qen
