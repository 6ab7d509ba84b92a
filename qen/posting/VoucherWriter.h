#pragma once
// The balance check of a built voucher, its kind, and writing and removing the voucher with its
// account balances (SDEP, SOBJ).

#include <QString>

#include "posting/VoucherState.h"

namespace qen {

// Drops lines without amount or account, refuses control accounts and accounts missing from
// ACCN, turns negative amounts to the other side, gives the lines their departments, sorts the
// debits first and checks that debits equal credits, every line at the company's amount decimals.
// Sides that differ only by what the rounding of their lines took off are made equal: each side
// totals its exact total at those decimals, the rounding carried by its largest line. False,
// after its message, when the voucher cannot be written.
bool CheckVoucherBalance(VoucherGeneration& g);
// Debit lines first, each side in its previous order.
void SortLinesDebitFirst(std::vector<VoucherLine>& lines);

// The voucher kind ("2" cash receipt, "3" transfer, "4" cash payment, "6" bank receipt, "7" bank
// payment) from the lines on the ledger accounts of the bill's cash and bank accounts.
QString ChooseVoucherKind(VoucherGeneration& g);

// Writes VHED, VDTL and, for a voucher numbered at once, SDEP and SOBJ. A MAK_NO taken by
// another desk meanwhile is replaced by the next one and the lines follow it.
void WriteVoucher(VoucherGeneration& g);

// Removes the voucher g.var.MakNo: takes its posted amounts back from SDEP and SOBJ, deletes its
// lines and head, remembers its maker, checker and poster and frees its two numbers. False when
// there is no such voucher.
bool RemoveOldVoucher(VoucherGeneration& g);

// SDEP / SOBJ amount columns of a voucher kind and side in a period ("AMTN_D3", "AMT_D3" ...).
QString BalanceColumn(bool local, const QString& voucherKind, const QString& dc, int period);

}  // namespace qen
