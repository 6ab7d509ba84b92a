#pragma once
// Readers of receipts and payments (MF_QEN / TF_QEN): the amounts of one party of the bill for
// the RT and PT layouts and the lines a fixed template cannot hold.

#include "posting/VoucherState.h"

namespace qen {

// One part (TF_QEN row) of a receipt or payment; always true.
bool ReadReceiptPayment(VoucherGeneration& g);
// A batch write-off (MF_CLS): the advances it wrote off against the receivable or payable.
bool ReadBatchWriteOff(VoucherGeneration& g);
// Registers the readers of this file with the engine.
void RegisterReceiptReaders();

}  // namespace qen
