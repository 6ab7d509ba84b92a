#pragma once
// The open item a clearing line clears. A line names the item by side, opening flag and number;
// the flag column allows it to be empty (lines written by other programs of the suite), and then
// the item is the one of that side and number: the opening item ("1") when there is one, else the
// regular one ("2"). The item is found by joins only (no subquery per line), so that PostgreSQL
// still reads the lines in parallel.

#include <QString>

namespace qen {

struct ClearedItem {
    // To follow the line's table in FROM: finds the opening item of a line without a flag.
    QString join;
    // The opening flag of the item the line clears (never NULL).
    QString flag;
};

// The item cleared by a line whose flag is `lineFlag`, whose item's side is `side` and whose item
// number is `number` (expressions, from code); `alias` names the join's table.
inline ClearedItem ClearedItemOf(const QString& lineFlag, const QString& side, const QString& number, const QString& alias) {
    ClearedItem c;
    c.join = QStringLiteral(" LEFT JOIN MF_ARP %1 ON %1.ARP_ID = %2 AND %1.OPN_ID = '1' AND %1.ARP_NO = %3 AND COALESCE(%4, '') = ''")
                 .arg(alias, side, number, lineFlag);
    c.flag = QStringLiteral("(CASE WHEN COALESCE(%1, '') <> '' THEN %1 WHEN %2.ARP_NO IS NOT NULL THEN '1' ELSE '2' END)").arg(lineFlag, alias);
    return c;
}

// A condition on the item `item`: the line could be clearing it (enough where one item or more
// is tested for, as in EXISTS).
inline QString ClearsItem(const QString& item, const QString& lineFlag, const QString& side, const QString& number) {
    // One list, so that the engines look the item up by its whole key.
    return QStringLiteral("%1.ARP_ID = %2 AND %1.ARP_NO = %3 AND %1.OPN_ID IN (%4, CASE WHEN COALESCE(%4, '') = '' THEN '1' END, "
                          "CASE WHEN COALESCE(%4, '') = '' THEN '2' END)")
        .arg(item, side, number, lineFlag);
}

}  // namespace qen
