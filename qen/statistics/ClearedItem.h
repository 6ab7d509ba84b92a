#pragma once
// The open item a clearing line clears. A line names the item by side, opening flag and number;
// the flag column allows it to be empty (lines written by other programs of the suite), and
// then the item is the one of that side and number.

#include <QString>

namespace qen {

// SQL of the opening flag of the item cleared by a line whose flag is `lineFlag`, whose item's
// side is `side` and whose item number is `number` (expressions, from code). With the flag empty
// it is the flag of the item of the side and number (the first, should both kinds hold it), NULL
// when there is none.
inline QString ClearedItemFlag(const QString& lineFlag, const QString& side, const QString& number) {
    return QStringLiteral("(CASE WHEN COALESCE(%1, '') <> '' THEN %1 ELSE (SELECT MIN(QF.OPN_ID) FROM MF_ARP QF "
                          "WHERE QF.ARP_ID = %2 AND QF.ARP_NO = %3) END)")
        .arg(lineFlag, side, number);
}

}  // namespace qen
