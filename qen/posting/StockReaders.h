#pragma once
// Readers of the suite's stock bills: transfers between warehouses (MF_IC / TF_IC), stock
// adjustments (MF_IJ / TF_IJ, a voucher without template) and transfers of the MC kind
// (MF_MC / TF_MC). Costs of products on their own stock accounts are summed in the engine's
// cost work tables.

#include "posting/VoucherState.h"

namespace qen {

// A stock transfer: per own stock account one debit and one credit line of the summed standard
// cost; the cost of the other lines in AmtnTotal (ItemCount of them) for the template; always true.
bool ReadIcBill(VoucherGeneration& g);

// The totals of a stock adjustment: gain and loss costs, the summary remarks of a one-sided bill,
// the head's reason, department and staff. False when gains and losses are both there and differ.
bool ReadIjTotals(VoucherGeneration& g);
// The whole voucher of a stock adjustment: one line per account and side, or per bill line for an
// account with an object kind, and the offset on the gain or loss account of a one-sided bill.
// False when ReadIjTotals refuses or the head lacks either account.
bool ReadIjBill(VoucherGeneration& g);

// An MC transfer: dates, first product, departments and the summed cost for the template;
// appends no line; always true.
bool ReadMcBill(VoucherGeneration& g);

// Registers the readers of this file with the engine.
void RegisterStockReaders();

}  // namespace qen
