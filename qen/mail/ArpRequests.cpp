/*
 * Reads receivable open items from MF_ARP together with their clearings, source bill lines and
 * parent customers, and prepares the date and code ranges that select them. A caller's condition
 * on the alias A is appended to the text of each item statement, so it has to start with " AND".
 * The table kClearingKinds and spanCondition shape every clearing query. ForEachArpItem joins the
 * columns built by clearedColumns to the items and hands over one item per row, while
 * ArpClearedSums and ArpItemClearingLines only build statements and leave running them to the
 * caller. The range helpers at the end work on the typed texts and change them in place.
 */
#include "mail/ArpRequests.h"

#include <QSqlQuery>

#include "BatchLookup.h"
#include "Calendar.h"
#include "DataSet.h"
#include "Database.h"
#include "Language.h"
#include "SqlDataSets.h"

namespace qen {

namespace {

// The day of a stored "yyyy-MM-dd[ hh:mm:ss]" read by its digits; an invalid date otherwise.
QDate storedDay(const QString& s) {
    // Only the separators are checked here, and whatever follows the eleventh character is
    // ignored: "2024-03-15 08:30:00" and "2024-03-15" give the same day, "2024/03/15" none.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-' || (s.size() > 10 && s[10] != u' ' && s[10] != u'T')) return {};
    int n[3] = {0, 0, 0};
    for (int i = 0, part = 0; i < 10; ++i) {
        // The dashes at 4 and 7 move on to the next number, so "2024-03-15" fills n with 2024, 3
        // and 15.
        if (i == 4 || i == 7) {
            ++part;
            continue;
        }
        const int digit = s[i].unicode() - '0';
        if (digit < 0 || digit > 9) return {};
        n[part] = n[part] * 10 + digit;
    }
    // An impossible day such as 2024-02-30 passes the digit test but makes an invalid QDate, which
    // dateOf takes as not read.
    return QDate(n[0], n[1], n[2]);
}

// Typed values are taken directly. A text is tried by its digits first, and the general parser
// gets it only when that fails. The cast to QString holds only because the type id was tested just
// before it.
QDate dateOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QString)
        if (const QDate d = storedDay(*static_cast<const QString*>(v.constData())); d.isValid()) return d;
    return parseDateTimeText(v.toString()).date();
}
// NULL counts as zero here and as an empty text in str, so the readers can add and compare without
// testing each column.
Decimal dec(const QVariant& v) { return v.isNull() ? Decimal(0) : Decimal::fromStored(v); }
QString str(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The items of the selection, as a subquery of their numbers.
Sql itemNumbers(const Sql& where) {
    return Sql(QStringLiteral("SELECT A.ARP_NO FROM MF_ARP A WHERE A.ARP_ID = '1'")) + where;
}

// The kinds of clearings: table, side, number and date columns.
struct ClearingKind {
    const char *table, *side, *number, *date;
};
// The position in this table is the kind number used in the names of clearedName and in the joins
// K0 to K2, and it fixes the order of the three sums added up per item.
const ClearingKind kClearingKinds[] = {
    {"TC_QEN", "1", "RP_NO", "RP_DD"}, {"TF_QEN2", "2", "RP_NO", "RP_DD"}, {"TF_CLS", "1", "CLS_NO", "CLS_DD"}};

// The clearings of one kind of the selected items (of every item with `allItems`) as X, with the
// select list given.
Sql clearingsOf(const ClearingKind& k, const Sql& select, const Sql& where, bool allItems) {
    // The parts are appended in the order of the text, so that the bound values of the select list
    // come before those of the item condition, as their placeholders do.
    Sql b(QStringLiteral("SELECT "));
    b += select;
    b.add(QStringLiteral(" FROM %1 X WHERE X.RP_ID = '%2'").arg(QLatin1String(k.table), QLatin1String(k.side)));
    if (allItems) return b;
    b.add(QStringLiteral(" AND X.ARP_NO IN ("));
    b += itemNumbers(where);
    b.add(QStringLiteral(")"));
    return b;
}

// Whether the date column lies in the span.
Sql spanCondition(const QString& date, const ClearingSpan& span) {
    // The upper bound is the midnight after the last day, exclusive: with `to` on 2024-03-31 the
    // test is < 2024-04-01 00:00, so a clearing stored at 15:30 on the 31st still counts. With
    // both bounds open, any dated line passes.
    Sql dated(QStringLiteral("%1 IS NOT NULL").arg(date));
    if (span.from.isValid()) dated.add(QStringLiteral(" AND %1 >= ?").arg(date), {at(span.from)});
    if (span.to.isValid()) dated.add(QStringLiteral(" AND %1 < ?").arg(date), {at(span.to.addDays(1))});
    // The outer parentheses keep the OR of the undated case together when callers put AND or
    // another OR in front of the condition.
    Sql when(span.undated ? QStringLiteral("(%1 IS NULL OR ").arg(date) : QStringLiteral("("));
    when += dated;
    when.add(QStringLiteral(")"));
    return when;
}

// Whether the kind has any clearing line of its side.
bool hasLines(CompanyContext& ctx, const ClearingKind& k) {
    return Database::exec(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM %1 WHERE RP_ID = '%2' LIMIT 1")
                                                 .arg(QLatin1String(k.table), QLatin1String(k.side))))
        .next();
}

// The columns of each span's clearing sums of the item A: per span the local sums of the three
// kinds, then those in bill currency.
//
// PostgreSQL: the items joined to each kind of their clearings added up (grouped by table, so that
// the engine knows how many groups to expect), the items read once, as K0, K1, K2 with the columns
// N<span> and F<span>. SQLite would sort each kind's clearings for the grouping: there each sum is
// looked up by the item's number through the kind's index, and a kind without lines gives NULL.
struct ClearedColumns {
    // Both parts are appended as they stand: `select` starts with a comma after the item's last
    // column, `from` with a space after "MF_ARP A".
    Sql select, from;
};
// The name of a span's sum of one kind of clearings in one currency ('N' local, 'F' the bill's).
QString clearedName(int span, char currency, int kind) {
    return QStringLiteral("CLEARED_%1%2%3").arg(QLatin1Char(currency)).arg(span).arg(kind);
}
ClearedColumns clearedColumns(CompanyContext& ctx, const Sql& where, const QList<ClearingSpan>& spans, bool allClearings) {
    ClearedColumns out;
    // Without spans both parts stay empty, and the items are read with no clearing columns at all.
    if (spans.isEmpty()) return out;
    const Dialect d = Database::dialectOf(ctx.orvData());
    const auto column = [](char currency) { return currency == 'N' ? QStringLiteral("AMTN_CLS") : QStringLiteral("AMT_CLS"); };
    if (d.engine() == Engine::SQLite) {
        bool used[3];
        // Tested once per kind before the loops, as the answer holds for every span and currency.
        for (int k = 0; k < 3; ++k) used[k] = hasLines(ctx, kClearingKinds[k]);
        // The nesting order, span then currency then kind, is the column order that ForEachArpItem
        // reads by position: six columns per span, three local sums and then three in bill
        // currency.
        for (int s = 0; s < spans.size(); ++s)
            for (const char c : {'N', 'F'})
                for (int k = 0; k < 3; ++k) {
                    const ClearingKind& kind = kClearingKinds[k];
                    if (!used[k]) {
                        // The NULL column keeps the place of the unused kind, so the columns after
                        // it do not shift.
                        out.select.add(QStringLiteral(", NULL AS %1").arg(clearedName(s, c, k)));
                        continue;
                    }
                    out.select.add(QStringLiteral(", (SELECT %1 FROM %2 X WHERE X.ARP_NO = A.ARP_NO AND X.RP_ID = '%3' AND ")
                                       .arg(d.sum(QStringLiteral("X.") + column(c)), QLatin1String(kind.table), QLatin1String(kind.side)));
                    // The line's date only tested (compared as a text): the lines are found by the item.
                    out.select += spanCondition(QStringLiteral("+X.") + QLatin1String(kind.date), spans[s]);
                    out.select.add(QStringLiteral(") AS %1").arg(clearedName(s, c, k)));
                }
        return out;
    }
    // Same column order as in the SQLite branch, since one reading loop serves both engines.
    for (int s = 0; s < spans.size(); ++s)
        for (const char c : {'N', 'F'})
            for (int k = 0; k < 3; ++k) out.select.add(QStringLiteral(", K%1.%2%3 AS %4").arg(k).arg(QLatin1Char(c)).arg(s).arg(clearedName(s, c, k)));
    for (int k = 0; k < 3; ++k) {
        const ClearingKind& kind = kClearingKinds[k];
        const QString date = QStringLiteral("X.") + QLatin1String(kind.date);
        Sql select(QStringLiteral("X.ARP_NO"));
        for (int s = 0; s < spans.size(); ++s) {
            // The condition's text goes into both the local and the bill-currency sum, so its
            // values are bound twice, once with each.
            const Sql when = spanCondition(date, spans[s]);
            for (const char c : {'N', 'F'})
                select += Sql(QStringLiteral(", %1 AS %2%3")
                                  .arg(d.sum(QStringLiteral("CASE WHEN %1 THEN X.%2 END").arg(when.text, column(c))), QString(QLatin1Char(c)))
                                  .arg(s),
                              when.values);
        }
        out.from.add(QStringLiteral(" LEFT JOIN ("));
        out.from += clearingsOf(kind, select, where, allClearings);
        // One span: only its clearings are added up.
        if (spans.size() == 1) out.from += Sql(QStringLiteral(" AND ")) + spanCondition(date, spans[0]);
        // Grouping by item number gives at most one row per item in each K, so joining three kinds
        // does not multiply the items or their sums. The left join keeps an item that has no
        // clearing, with NULL sums.
        out.from.add(QStringLiteral(" GROUP BY X.ARP_NO) K%1 ON K%1.ARP_NO = A.ARP_NO").arg(k));
    }
    return out;
}

}  // namespace

// The same keys can come back from more than one of the statements, one per kind, so a total per
// key needs the rows of all of them added together. The span is tested inside the sum and not in
// the WHERE, so a key whose lines all lie outside it still gives a row.
QList<Sql> ArpClearedSums(CompanyContext& ctx, const Sql& where, const QString& keys, const ClearingSpan& span,
                          bool openingWhenever) {
    const Dialect d = Database::dialectOf(ctx.orvData());
    QList<Sql> out;
    for (const ClearingKind& kind : kClearingKinds) {
        if (!hasLines(ctx, kind)) continue;
        const Sql in = spanCondition(ArpComparedDate(ctx, QStringLiteral("X.") + QLatin1String(kind.date)), span);
        const QString sum = d.sum(QStringLiteral("CASE WHEN %1%2 THEN X.AMTN_CLS END")
                                      .arg(openingWhenever ? QStringLiteral("A.OPN_ID = '1' OR ") : QString(), in.text));
        // The values of the span stand before those of `where`, because the sum is in the select
        // list and the item condition is appended after it.
        Sql sql(QStringLiteral("SELECT %1, %2 FROM %3 X JOIN MF_ARP A ON A.ARP_ID = '1' AND A.ARP_NO = X.ARP_NO WHERE X.RP_ID = '%4'")
                    .arg(keys, sum, QLatin1String(kind.table), QLatin1String(kind.side)),
                in.values);
        sql += where;
        sql.add(QStringLiteral(" GROUP BY ") + keys);
        out << sql;
    }
    return out;
}

QString ArpComparedDate(CompanyContext& ctx, const QString& column) {
    return Database::dialectOf(ctx.orvData()).unindexed(column);
}

void ForEachArpItem(CompanyContext& ctx, const Sql& where, const QString& orderBy, const QList<ClearingSpan>& spans,
                    const std::function<bool(ArpItem&)>& take, bool allClearings) {
    // The arrays clearedN and clearedF of ArpItem have room for three spans, and the loop below
    // writes one entry for each span.
    Q_ASSERT(spans.size() <= 3);
    // These 22 columns are read below by position, 0 to 21, and the clearing sums start at 22. A
    // column added here must move those numbers too.
    Sql sql(QStringLiteral("SELECT A.OPN_ID, A.ARP_NO, A.CUS_NO, A.BIL_ID, A.BIL_NO, A.INV_NO, A.BAT_NO, A.REM, A.SAL_NO, "
                           "A.DEP, A.CUR_ID, A.CLOSE_ID, A.BIL_ITM, A.BIL_DD, A.PAY_DD, A.EXC_RTO, A.AMT, A.AMTN, "
                           "A.AMTN_NET, A.AMT_RCV, A.AMTN_RCV, A.TAX"));
    const ClearedColumns cleared = clearedColumns(ctx, where, spans, allClearings);
    sql += cleared.select;
    sql.add(QStringLiteral(" FROM MF_ARP A"));
    // The joins' bound values must be added before those of the final WHERE, as their placeholders
    // come first in the text.
    sql += cleared.from;
    sql.add(QStringLiteral(" WHERE A.ARP_ID = '1'"));
    sql += where;
    if (!orderBy.isEmpty()) sql.add(QStringLiteral(" ORDER BY ") + orderBy);
    // Read packed from the engine's result, without a value of Qt's made of each column.
    MQuery q(ctx.orvDataName());
    q.setSql(sql);
    // The names come from the same clearedName calls as in the select list, so each computed sum
    // is declared a decimal under the name it is returned with.
    for (int s = 0; s < spans.size(); ++s)
        for (const char c : {'N', 'F'})
            for (int k = 0; k < 3; ++k) q.setFieldType(clearedName(s, c, k), FieldType::Decimal);
    PackedRows rows;
    // One item is filled again for each row. `take` gets a reference to it and must copy what it
    // wants to keep after returning.
    ArpItem i;
    // Thrown to leave forEachPackedRow when `take` returns false, and caught right after the loop.
    // Other exceptions pass on to the caller.
    struct Stop {};
    const auto text = [&](int c) {
        QString t = rows.text(0, c);
        // Trims only when a space stands at either end, which spares a second string for the other
        // texts.
        return t.isEmpty() || (!t.front().isSpace() && !t.back().isSpace()) ? t : t.trimmed();
    };
    try {
        q.forEachPackedRow(rows, [&] {
            i.opnId = text(0), i.arpNo = text(1), i.cusNo = text(2), i.bilId = text(3), i.bilNo = text(4), i.invNo = text(5);
            i.batNo = text(6), i.rem = text(7), i.salNo = text(8), i.dep = text(9), i.curId = text(10), i.closeId = text(11);
            i.bilItm = rows.isNull(0, 12) ? 0 : rows.cell(0, 12).toInt(), i.bilDd = rows.day(0, 13), i.payDd = rows.day(0, 14);
            i.excRto = rows.decimal(0, 15), i.amt = rows.decimal(0, 16), i.amtn = rows.decimal(0, 17), i.amtnNet = rows.decimal(0, 18);
            i.amtRcv = rows.decimal(0, 19), i.amtnRcv = rows.decimal(0, 20), i.tax = rows.decimal(0, 21);
            // Span 0 takes columns 22 to 27 and span 1 columns 28 to 33: for span 1, 28 to 30 are
            // the local sums of the three kinds and 31 to 33 those in bill currency.
            for (int s = 0, c = 22; s < spans.size(); ++s, c += 6) {
                i.clearedN[s] = rows.decimal(0, c) + rows.decimal(0, c + 1) + rows.decimal(0, c + 2);
                i.clearedF[s] = rows.decimal(0, c + 3) + rows.decimal(0, c + 4) + rows.decimal(0, c + 5);
            }
            // Every field is read from row 0, so the row is dropped once its values are copied and
            // the next one lands in the same place.
            rows.clear();
            if (!take(i)) throw Stop{};
        });
    } catch (const Stop&) {
    }
}

QList<ArpItem> ReadArpItems(CompanyContext& ctx, const Sql& where, const QString& orderBy, const QList<ClearingSpan>& spans,
                            bool allClearings) {
    QList<ArpItem> items;
    ForEachArpItem(
        ctx, where, orderBy, spans,
        [&](ArpItem& i) {
            // Copies the item, since the reader overwrites it with the next row.
            items.push_back(i);
            return true;
        },
        allClearings);
    return items;
}

QList<Sql> ArpItemClearingLines(CompanyContext& ctx, const Sql& select, const Sql& where, const ClearingSpan& span,
                                const QString& orderBy, bool everyItem, bool tableOrder) {
    QList<Sql> out;
    for (const ClearingKind& k : kClearingKinds) {
        if (!hasLines(ctx, k)) continue;
        Sql sql(QStringLiteral("SELECT "));
        sql += select;
        const QString columns = QStringLiteral(", X.%1, X.%2, X.AMTN_CLS, X.AMT_CLS FROM ").arg(QLatin1String(k.number), QLatin1String(k.date));
        // An empty `out` marks the first kind that has lines, not the first of the table: when
        // TC_QEN has none, the statement on TF_QEN2 carries all the items. Later kinds use the
        // inner join, so an item without lines is not listed again.
        if (everyItem && out.isEmpty()) {
            // NOT INDEXED is SQLite's own syntax, so `tableOrder` can be asked for only on that
            // engine.
            sql.add(columns + QStringLiteral("MF_ARP A%3 LEFT JOIN %1 X ON X.ARP_NO = A.ARP_NO AND X.RP_ID = '%2' AND ")
                                  .arg(QLatin1String(k.table), QLatin1String(k.side),
                                       tableOrder ? QStringLiteral(" NOT INDEXED") : QString()));
            // The span belongs to the join's ON part. In the WHERE it would drop the items whose
            // lines all lie outside the span.
            sql += spanCondition(QStringLiteral("X.") + QLatin1String(k.date), span);
            sql.add(QStringLiteral(" WHERE A.ARP_ID = '1'"));
        } else {
            sql.add(columns + QStringLiteral("%1 X JOIN MF_ARP A ON A.ARP_ID = '1' AND A.ARP_NO = X.ARP_NO WHERE X.RP_ID = '%2' AND ")
                                  .arg(QLatin1String(k.table), QLatin1String(k.side)));
            sql += spanCondition(QStringLiteral("X.") + QLatin1String(k.date), span);
        }
        sql += where;
        sql.add(QStringLiteral(" ORDER BY ") + orderBy);
        out << sql;
    }
    return out;
}

QDate ArpDate(const QVariant& v) { return dateOf(v); }

// Each table gets a select list of the same 18 columns in the same order, with NULL where it has
// no such value, so one loop can read all four by position. The last column tells whether the head
// row was found: it is NULL when the left join had no match. Expense lines have no head table and
// give their own number there.
QHash<QString, QList<SourceLine>> ReadSourceLines(CompanyContext& ctx, SourceTable table, const Sql& where,
                                                  const QStringList& billIds) {
    // The bill id and number columns of the lines, the select list and the head's join.
    QString id, no, select;
    switch (table) {
    case SourceTable::Sales:
        id = QStringLiteral("B.PS_ID"), no = QStringLiteral("B.PS_NO");
        select = QStringLiteral("B.PS_ID, B.PS_NO, B.ITM, B.PRD_NO, B.PRD_NAME, B.UNIT, B.REM, H.TAX_ID, H.INV_NO, NULL, "
                                "NULL, B.QTY, B.UP, B.AMT, B.AMTN_NET, B.TAX, H.DIS_CNT, H.PS_NO FROM TF_PSS B LEFT JOIN "
                                "MF_PSS H ON H.PS_ID = B.PS_ID AND H.PS_NO = B.PS_NO");
        break;
    case SourceTable::Loans:
        id = QStringLiteral("B.BL_ID"), no = QStringLiteral("B.BL_NO");
        select = QStringLiteral("B.BL_ID, B.BL_NO, B.ITM, B.PRD_NO, B.PRD_NAME, B.UNIT, B.REM, H.TAX_ID, H.INV_NO, NULL, "
                                "NULL, B.QTY, B.UP, B.AMT_RNT, B.AMTN_RNT_NET, B.TAX_RNT, NULL, H.BL_NO FROM TF_BLN B "
                                "LEFT JOIN MF_BLN H ON H.BL_ID = B.BL_ID AND H.BL_NO = B.BL_NO");
        break;
    // TF_LZ is read without a bill id column. The constant 'LZ' stands in for it, both in the
    // match with A.BIL_ID and in the key of the result.
    case SourceTable::Lz:
        id = QStringLiteral("'LZ'"), no = QStringLiteral("B.LZ_NO");
        select = QStringLiteral("'LZ', B.LZ_NO, B.ITM, B.PRD_NO, NULL, NULL, NULL, H.TAX_ID, H.INV_NO, NULL, NULL, NULL, "
                                "NULL, B.AMT, B.AMTN_NET, B.TAX, NULL, H.LZ_NO FROM TF_LZ B LEFT JOIN MF_LZ H ON "
                                "H.LZ_NO = B.LZ_NO");
        break;
    case SourceTable::Expense:
        id = QStringLiteral("B.EP_ID"), no = QStringLiteral("B.EP_NO");
        select = QStringLiteral("B.EP_ID, B.EP_NO, B.ITM, NULL, NULL, NULL, B.REM, B.TAX_ID, B.INV_NO, B.IDX_NO, G.NAME, "
                                "NULL, NULL, B.AMT, B.AMTN_NET, B.TAX, NULL, B.EP_NO FROM TF_EXP B LEFT JOIN INDX1 G ON "
                                "G.IDX1 = B.IDX_NO");
        break;
    }
    // EXISTS instead of a join keeps each line single: a bill of three lines with two open items
    // gives three lines, not six.
    Sql sql(QStringLiteral("SELECT ") + select +
            QStringLiteral(" WHERE EXISTS (SELECT 1 FROM MF_ARP A WHERE A.ARP_ID = '1' AND A.BIL_ID = %1 AND A.BIL_NO = %2")
                .arg(table == SourceTable::Lz ? QStringLiteral("'LZ'") : id, no));
    sql += where;
    sql.add(QStringLiteral(")"));
    // The id filter is left out for Lz, whose lines all carry the one constant id.
    if (!billIds.isEmpty() && table != SourceTable::Lz) {
        sql.add(QStringLiteral(" AND %1 IN (").arg(id));
        for (int i = 0; i < billIds.size(); ++i) sql.add(i ? QStringLiteral(", ?") : QStringLiteral("?"), {billIds[i]});
        sql.add(QStringLiteral(")"));
    }
    sql.add(table == SourceTable::Lz ? QStringLiteral(" ORDER BY B.LZ_NO, B.ITM") : QStringLiteral(" ORDER BY %1, %2, B.ITM").arg(id, no));
    QSqlQuery q = Database::stream(ctx.orvData(), sql);
    QHash<QString, QList<SourceLine>> out;
    while (q.next()) {
        SourceLine l;
        l.itm = q.value(2).toInt(), l.prdNo = str(q.value(3)), l.prdName = str(q.value(4)), l.unit = str(q.value(5));
        l.rem = str(q.value(6)), l.taxId = str(q.value(7)), l.invNo = str(q.value(8)), l.idxNo = str(q.value(9));
        l.idxName = str(q.value(10));
        l.qty = dec(q.value(11)), l.up = dec(q.value(12)), l.amt = dec(q.value(13)), l.amtnNet = dec(q.value(14));
        l.tax = dec(q.value(15)), l.disCnt = dec(q.value(16)), l.hasHead = !q.value(17).isNull();
        // The hash has no order of its own, but lines are appended as read, so each bill's list
        // follows B.ITM.
        out[SourceKey(str(q.value(0)), str(q.value(1)))] << l;
    }
    return out;
}

QString CustomerTree::parentOf(const QString& customer) const {
    // A customer without a parent in the tree stands for itself, so grouping by this result needs
    // no special case.
    return firstParent.value(customer, customer);
}

QStringList CustomerTree::membersOf(const QString& parent) const {
    QStringList out;
    // The two lists are walked by the same index, and a member recorded twice under the parent is
    // returned once.
    for (int i = 0; i < parents.size(); ++i)
        if (parents[i] == parent && !out.contains(members[i])) out << members[i];
    return out;
}

CustomerTree ReadCustomerTree(CompanyContext& ctx, const QString& from, const QString& to, bool withoutParents) {
    // The condition 1 = 1 is always true and lets each optional part start with " AND".
    Sql sql(QStringLiteral("SELECT T.CUST_DW, T.CUST_UP FROM CUST_CHK T WHERE 1 = 1"));
    sql += CodeRangeCondition(QStringLiteral("T.CUST_UP"), from, to, false);
    // With B under A and C under B, the row of B is left out because B is itself a parent, while C
    // under B stays. The test looks at the whole of CUST_CHK, not only at the range of parents.
    if (withoutParents) sql.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM CUST_CHK P WHERE P.CUST_UP = T.CUST_DW)"));
    sql.add(QStringLiteral(" ORDER BY T.CUST_UP, T.CUST_DW"));
    QSqlQuery q = Database::exec(ctx.orvData(), sql);
    CustomerTree t;
    while (q.next()) {
        t.members << str(q.value(0)), t.parents << str(q.value(1));
        // Rows come sorted by parent, so a member under both P1 and P2 keeps P1. Both places still
        // stay in the parallel lists.
        if (!t.firstParent.contains(t.members.last())) t.firstParent.insert(t.members.last(), t.parents.last());
    }
    return t;
}

// With both bounds empty nothing is added and every row passes, NULL included. As soon as a lower
// bound is given, rows without a value fail the comparison, whatever the flag says.
Sql CodeRangeCondition(const QString& field, const QString& from, const QString& to, bool nullWithUpperOnly) {
    Sql s;
    if (!from.isEmpty()) s.add(QStringLiteral(" AND (%1 >= ?)").arg(field), {from});
    if (!to.isEmpty()) {
        if (from.isEmpty() && nullWithUpperOnly)
            s.add(QStringLiteral(" AND ((%1 <= ?) OR (%1 IS NULL))").arg(field), {to});
        else
            s.add(QStringLiteral(" AND (%1 <= ?)").arg(field), {to});
    }
    return s;
}

QHash<QString, QVariantList> ReadMasterRows(QSqlDatabase db, const QString& table, const QString& key,
                                            const QStringList& fields, const QStringList& keys) {
    if (keys.isEmpty()) return {};
    BatchLookup lookup(db, table, key, fields);
    return lookup.fetch(keys);
}

// `utIndex` is the place of UT in the row, with the other two texts right after it: with `utIndex`
// 4, unit "2" reads entry 5. Only the first character of the unit counts, and anything but 1 to 3
// gives an empty text.
QString UnitTextOf(const QVariantList& productRow, const QString& unit, int utIndex) {
    if (productRow.isEmpty() || unit.isEmpty()) return {};
    const int k = unit.at(0).digitValue();
    if (k < 1 || k > 3) return {};
    return str(productRow.value(utIndex + k - 1));
}

QDate TypedDate(const CompanyContext& ctx, const QString& text) {
    // Tested before the conversion, so that an empty field means an open bound and not an
    // unreadable date.
    if (DateIsEmpty(text)) return {};
    const QDate d = R_TWtoChina(ctx, text);
    if (!d.isValid()) throw DataSetError(LoadFormResourceStr(ctx, QStringLiteral("QEN"), 16).arg(text));
    return d;
}

QString DateText(const CompanyContext& ctx, const QDate& date) { return R_ChinaToTWData(ctx, date); }

bool PrepareDateRange(const CompanyContext& ctx, QString& from, QString& to, const QDate& today) {
    bool changed = false;
    if (DateIsEmpty(from) && DateIsEmpty(to)) {
        // Going one month on and one day back finds the last day for any month length: 1 February
        // 2024 becomes 1 March, then 29 February.
        const QDate first(today.year(), today.month(), 1);
        from = DateText(ctx, first), to = DateText(ctx, first.addMonths(1).addDays(-1));
        changed = true;
    }
    // Both texts are read before either is swapped, so an unreadable one throws with the typed
    // order intact. The dates are compared, not the texts, and a single empty end stays open.
    const QDate f = TypedDate(ctx, from), t = TypedDate(ctx, to);
    if (f.isValid() && t.isValid() && t < f) {
        std::swap(from, to);
        changed = true;
    }
    return changed;
}

bool FillThisMonth(const CompanyContext& ctx, QString& from, QString& to, const QDate& today) {
    // Unlike PrepareDateRange, which fills only a fully empty period, this one also completes a
    // period with one end typed.
    if (!DateIsEmpty(from) && !DateIsEmpty(to)) return false;
    const QDate first(today.year(), today.month(), 1);
    if (DateIsEmpty(from)) from = DateText(ctx, first);
    if (DateIsEmpty(to)) to = DateText(ctx, first.addMonths(1).addDays(-1));
    // On 10 March 2024 with only a start of 5 April typed, the end is first filled with 31 March
    // and then moved to 5 April, a period of one day.
    if (TypedDate(ctx, to) < TypedDate(ctx, from)) to = from;
    return true;
}

bool SwapReversedRanges(std::initializer_list<std::pair<QString*, QString*>> ranges) {
    bool swapped = false;
    for (const auto& [from, to] : ranges) {
        // An empty end is an open bound and never counts as reversed. Codes are compared as texts,
        // character by character, so a range from "9" to "10" is swapped.
        if (from->isEmpty() || to->isEmpty() || *from <= *to) continue;
        std::swap(*from, *to);
        swapped = true;
    }
    return swapped;
}

QString PeriodHeading(const QString& from, const QString& to) {
    const QString f = from.trimmed(), t = to.trimmed();
    // With just one end given the separator still shows, so the reader sees which side is open.
    if (f.isEmpty() && t.isEmpty()) return {};
    return QStringLiteral("%1 ~ %2").arg(f, t);
}

int AgeingBucket(const QDate& item, const QDate& standard) {
    if (!item.isValid() || !standard.isValid()) return -1;
    // Days play no part: 31 January to 1 February is one month. From 20 November 2023 to 5
    // February 2024 the result is 12 x 1 + 2 - 11 = 3. A missing date gives -1 as well, the same
    // as a date in a later month.
    const int months = 12 * (standard.year() - item.year()) + standard.month() - item.month();
    return months < 0 ? -1 : std::min(months, 6);
}

}  // namespace qen
