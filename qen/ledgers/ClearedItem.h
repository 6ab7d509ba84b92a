#pragma once
// The item a clearing line (TC_QEN, TF_QEN2, TF_CLS) clears, shared by the ledgers and summaries.

#include "Sql.h"

namespace qen {

// The opening flag (MF_ARP.OPN_ID) of the item of `side` that the line clears: the line's own
// flag, or, when the line leaves it empty, that of the side's item with the line's number (the
// opening item first when both kinds carry the number); NULL when there is no such item.
// `flag` and `number` are the line's columns, qualified by the line's alias.
inline Sql ClearedItemOpening(const QString& flag, const QString& number, const QString& side) {
    return Sql(QStringLiteral("COALESCE(NULLIF(%1, ''), (SELECT MIN(OX.OPN_ID) FROM MF_ARP OX WHERE OX.ARP_ID = ? "
                              "AND OX.ARP_NO = %2))")
                   .arg(flag, number),
               {side});
}

}  // namespace qen
