#pragma once
// Helpers that fill a voucher line's account, object and remark from the generation state, and
// the lines of the bill kind's voucher template.

#include <QString>

#include "posting/VoucherState.h"

namespace qen {

// Object kind, object, date and details of the line by its account's SW_OBJ (account must be known).
void FillLineObject(VoucherGeneration& g, VoucherLine& line, const AccountInfo& account);
// FillLineObject when the line's account is in ACCN.
void FillLineObjectIfKnown(VoucherGeneration& g, VoucherLine& line);
// The object a line on the account would carry; `obj` unchanged for an account without one.
void ObjectOfAccount(VoucherGeneration& g, const QString& accNo, QString& obj);

void SetCashAccountLine(VoucherGeneration& g, VoucherLine& line);
void SetBankAccountLine(VoucherGeneration& g, VoucherLine& line);
void SetNoteBankLine(VoucherGeneration& g, VoucherLine& line);
QString NoteKindName(VoucherGeneration& g, const QString& knd);
void SetNoteLineRemark(VoucherGeneration& g, VoucherLine& line, const QString& side);
void SetPartyLineRemark(VoucherGeneration& g, VoucherLine& line, const QString& partyKind, const QString& side);
void SetInvoiceRemark(VoucherGeneration& g, VoucherLine& line);
// Remark and object of a line for the linked income or expense bill (epId, epNo): cases 3 and 11
// name its first item with its line count, 6 and 10 its first party; nothing when epNo is empty.
void SetExpenseLineRemark(VoucherGeneration& g, VoucherLine& line, int caseNo, const QString& epId, const QString& epNo);
void SetProductRemark(VoucherGeneration& g, VoucherLine& line);
void AppendBillRemark(VoucherGeneration& g, VoucherLine& line);
void AppendLineRemark(VoucherLine& line, const QString& text);
void SetReturnDateRemark(VoucherGeneration& g, VoucherLine& line);
void SetBankNameRemark(VoucherGeneration& g, VoucherLine& line);
void SetNameRemark(VoucherGeneration& g, VoucherLine& line, const QString& which);
void SetPeriodRemark(VoucherGeneration& g, VoucherLine& line);
// The account, and its object when it is in ACCN; the first only when the line has none.
void SetLineAccountIfEmpty(VoucherGeneration& g, VoucherLine& line, const QString& accNo);
void SetLineAccount(VoucherGeneration& g, VoucherLine& line, const QString& accNo);

// Appends one line per template line of (BilId, VohId) in ITM order; false when there is none.
bool AppendTemplateLines(VoucherGeneration& g);

}  // namespace qen
