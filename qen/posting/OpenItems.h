#pragma once
// Open receivable and payable items (MF_ARP) as the postings settle them. AMTN_RCV/AMT_RCV move
// by the write-off amounts in the same statement, and CLOSE_ID follows from the amounts rounded
// to the company's decimals: "T" when the received amount equals the item's amount.

#include <QString>

#include "CompanyContext.h"
#include "Sql.h"
#include "Decimal.h"

namespace qen {

// False when the item exists and something has been received or paid on it (AMTN_RCV not zero
// at the company's decimals); true otherwise. A found item gives its AMTN and AMTN_RCV (NULL as 0).
bool IsArpItemUnpaid(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                     Decimal& amtn, Decimal& amtnRcv);

// The one move of an item's received amounts, for every bill that settles items: AMTN_RCV and
// AMT_RCV move by (amtn, amt), exactly, and CLOSE_ID is set in the same statement: "T" when the
// received amount equals the amount at the company's decimals (in the item's currency, at the
// currency's decimals, when `foreignMode`), else "F"; a take-back never closes an item of amount
// 0. AMT_RCV stays NULL for an item without currency. An empty opnId finds the item by side and
// number whatever its opening flag. `alsoSet` ("FIELD = 'X'", from the code) is set with them.
Sql ItemReceivedMove(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                     const Decimal& amtn, const Decimal& amt, bool takingBack, bool foreignMode = false,
                     const QString& alsoSet = {});
// Runs that move; false (nothing changed) when the item does not exist.
bool MoveItemReceived(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                      const Decimal& amtn, const Decimal& amt, bool takingBack, bool foreignMode = false);

// Moves the item's settled amounts by what a write-off line changes: the line's old amounts
// (0 for a new line) out, its new ones in. False (nothing changed) when the item does not exist.
bool SettleArpItem(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                   const Decimal& oldAmtnCls, const Decimal& oldAmtCls, const Decimal& newAmtnCls,
                   const Decimal& newAmtCls);
// Takes a write-off line back: its amounts out, CLOSE_ID recomputed.
bool TakeBackArpSettlement(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                           const Decimal& amtnCls, const Decimal& amtCls);

// Whether a used amount reaches a total of `amtn`, both rounded to `places` decimals (an advance
// used up).
bool ArpItemClosed(const Decimal& amtn, const Decimal& amtnRcv, int places);

}  // namespace qen
