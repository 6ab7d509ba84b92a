#pragma once
// Readers of notes: the note lines of a receipt or payment part, one status change of a note
// (MF_CHK / TF_CHK), batch slips of notes (MF_TCHK / TF_TCHK) and issues of notes payable
// (MF_CHK1 / TF_CHK1, MF_KP / TF_KP).

#include "posting/VoucherState.h"

namespace qen {

// The notes of the receipt or payment part the body table stands on (CHK1_NO .. CHK5_NO):
// ordinary notes on one line, cash notes one line per bank account. Advances the counter.
void AddGroupedNoteLines(VoucherGeneration& g, int& counter);
// The same notes one line each.
void AddNoteLinePerNote(VoucherGeneration& g, int& counter);

// One history row of a note; false when the row is missing.
bool ReadNoteChange(VoucherGeneration& g);
// A collection, cash-in or payable cash-in slip; always true.
bool ReadNoteBatchSlip(VoucherGeneration& g);
// A discount slip; always true.
bool ReadDiscountSlip(VoucherGeneration& g);
// A cheque-issuing worksheet ("KL") or a batch issue ("KM"); always true.
bool ReadIssueBatch(VoucherGeneration& g);

// Registers the readers of this file with the engine.
void RegisterNoteReaders();

}  // namespace qen
