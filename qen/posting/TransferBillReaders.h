#pragma once
// Readers of the suite's TW, TB, TC and LZ bills, whose tables are keyed by the bill number alone
// (MF_TW / TF_TW, MF_TB / TF_TB, MF_TC / TF_TC, MF_LZ / TF_LZ with the source lines in TF_PSS
// or TF_CK).

#include "posting/VoucherState.h"

namespace qen {

// Head, first line and the automatic payment of a TW bill. Always true.
bool ReadTwBill(VoucherGeneration& g);
// Head, line sums and the automatic payment of a TB bill. Always true.
bool ReadTbBill(VoucherGeneration& g);
// Head, line sums and the automatic receipt of a TC bill. Always true.
bool ReadTcBill(VoucherGeneration& g);
// Head of an LZ bill and, when the template's goods account tracks products, one credit line per
// product of the lines' source lines. Always true.
bool ReadLzBill(VoucherGeneration& g);

// Registers the readers of this file with the engine.
void RegisterTransferBillReaders();

}  // namespace qen
