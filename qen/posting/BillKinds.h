#pragma once
// Where each bill kind lives (head, body and third table with their keys), how one bill is found
// in its head table and which reader turns it into the generation state. Table names of bills
// come only from this catalogue.

#include <QString>
#include <QVariantList>
#include <functional>

#include "posting/VoucherState.h"

namespace qen {

// Bill kinds whose voucher is built by their reader alone, without a template.
extern const char* const kTemplatelessBillIds;  // "IJ,BT,BM,F1,F3,FX,FZ"
bool IsTemplatelessBill(const QString& bilId);
// Membership of a bill id in a comma-separated list.
bool BillIdIn(const QString& list, const QString& bilId);

struct BillTables {
    QString head, headKeys, body, bodyKeys, third, thirdKeys;
    bool isEmpty() const { return head.isEmpty(); }
};
// The tables of a bill id; a generation for line `itm` (> 0) of note and asset bills takes the
// line's tables. Empty for a bill id of no group.
BillTables ChooseBillTables(const QString& bilId, int itm);

// The key values that find the bill (bill id and number, side and number ...) in a head table;
// empty when that head table has none for the bill id.
QVariantList BillHeadKeyValues(const QString& headTable, const QString& bilId, const QString& bilNo);

// A reader: the head table stands on the bill; it fills g.var and may append lines to
// g.tables.Lines (counting them in ReaderLineCount). False: no voucher.
using BillReader = std::function<bool(VoucherGeneration& g)>;
// The reader's name for a head table ("ReadReceiptPayment" for MF_QEN ...); the template-less
// readers of MF_FX, MF_BD, MF_IJ, MF_BAC when `templateless`. Empty for none.
QString BillReaderName(const QString& headTable, const QString& bilId, bool templateless);
// Readers are registered by the subsystems that own the bills; a null reader unregisters.
void RegisterBillReader(const QString& name, BillReader reader);
const BillReader* FindBillReader(const QString& name);

// Chooses and opens the tables of the generation (mode "3": only empties the lines). False when
// the bill id has no tables or lacks a body table it needs.
bool OpenBillTables(VoucherGeneration& g);
// Finds the bill in its head table and runs its reader; false when either is missing.
bool ReadBill(VoucherGeneration& g);
// The same for template-less bill kinds.
bool ReadTemplatelessBill(VoucherGeneration& g);
// Makes the bill's head record current; false when it is not found.
bool LocateBill(VoucherGeneration& g);

}  // namespace qen
