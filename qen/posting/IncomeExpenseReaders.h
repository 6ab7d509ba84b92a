#pragma once
// Readers of other income and expense bills (MF_EXP / TF_EXP) and of an asset purchase ("F1")
// whose supplier invoice was entered as an other-expense bill.

#include "posting/VoucherState.h"

namespace qen {

// An "ER" or "EP" bill: the lines of the bill lines' own accounts, of the party and the tax when
// the template's accounts carry those objects, and of automatic receipts or payments; always true.
bool ReadIncomeExpense(VoucherGeneration& g);
// The whole voucher of an asset purchase; false when the asset card or its change line is
// missing, or the asset account or the expense bill number is empty.
bool ReadAssetPurchase(VoucherGeneration& g);

// Registers the readers of this file with the engine.
void RegisterIncomeExpenseReaders();

}  // namespace qen
