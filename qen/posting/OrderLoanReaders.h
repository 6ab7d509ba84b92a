#pragma once
// Readers of the suite's order bills (SO, SR, PO, PR in MF_POS / TF_POS) and loan bills (BN, BB,
// LN, LB in MF_BLN / TF_BLN).

#include "posting/VoucherState.h"

namespace qen {

// An order or order return: head, first line, the order's automatic receipt or payment and the
// bill-currency net of a foreign order; no lines of its own. Always true.
bool ReadOrderBill(VoucherGeneration& g);
// A loan bill: head, line sums, settlement, and one cost line per side and account for the
// products kept on their own stock accounts, with the difference to the bill amount. Always true.
bool ReadLoanBill(VoucherGeneration& g);

// Registers the readers of this file with the engine.
void RegisterOrderLoanReaders();

}  // namespace qen
