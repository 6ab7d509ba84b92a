#pragma once
// Reader of bank documents (MF_BAC / TF_BAC): deposits and withdrawals ("BT") and transfers
// ("BM") make every line of their voucher themselves.

#include "posting/VoucherState.h"

namespace qen {

// False when the head has no ledger account.
bool ReadBankDocument(VoucherGeneration& g);
// Registers the readers of this file with the engine.
void RegisterBankReaders();

}  // namespace qen
