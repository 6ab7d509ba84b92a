#pragma once
// Open receivable and payable items (MF_ARP) as the postings settle them. AMTN_RCV/AMT_RCV move
// by the write-off amounts in the same statement, and CLOSE_ID follows from the amounts rounded
// to the company's decimals: "T" once the received amount reaches the item's amount.

#include <QString>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

// False when the item exists and something has been received or paid on it (AMTN_RCV not zero
// at the company's decimals); true otherwise. A found item gives its AMTN and AMTN_RCV (NULL as 0).
bool IsArpItemUnpaid(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                     Decimal& amtn, Decimal& amtnRcv);

// Moves the item's settled amounts by what a write-off line changes: the line's old amounts
// (0 for a new line) out, its new ones in; AMT_RCV stays NULL for an item without currency.
// False (nothing changed) when the item does not exist.
bool SettleArpItem(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                   const Decimal& oldAmtnCls, const Decimal& oldAmtCls, const Decimal& newAmtnCls,
                   const Decimal& newAmtCls);
// Takes a write-off line back: its amounts out, CLOSE_ID recomputed (re-opened when no longer reached).
bool TakeBackArpSettlement(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                           const Decimal& amtnCls, const Decimal& amtCls);

// Whether a received amount closes an item of amount `amtn`, both rounded to `places` decimals.
bool ArpItemClosed(const Decimal& amtn, const Decimal& amtnRcv, int places);

}  // namespace qen
