/*
 * Runs random sequences of operations on bills and checks after each step that the stored postings
 * still agree with the bills. PostingRoundTripTables names the posted tables and how to read them,
 * ReceiptRoundTripTables gives the selects that work the same figures out from receipts and
 * payments, and operator+= joins such descriptions into one. RunRoundTrip takes a snapshot, rolls
 * the steps, has CheckRoundTripRebuilds compare sums and rules after each, then clears everything
 * and expects the first snapshot again. Amounts are summed as Decimal throughout, because binary
 * sums would show differences that are not there.
 */
#include "RoundTrip.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <tuple>

#include "Database.h"

namespace qen::test {

namespace {

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// The amount columns of a table (upper case): NUMERIC and floating point.
QStringList amountColumns(QSqlDatabase db, const QString& table) {
    QStringList out;
    // PostgreSQL is asked through its catalogue, where unquoted table names are stored in lower
    // case; any other driver is asked for the column types of the table's record. Both ways give
    // upper case names, which is what the snapshot looks up.
    if (db.driverName() == QLatin1String("QPSQL")) {
        QSqlQuery q = Database::exec(db, Sql(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                            "table_name = ? AND data_type IN ('numeric', 'double precision', 'real')"),
                                             {table.toLower()}));
        while (q.next()) out << q.value(0).toString().toUpper();
        return out;
    }
    const QSqlRecord columns = db.record(table);
    for (int i = 0; i < columns.count(); ++i) {
        const int t = columns.field(i).metaType().id();
        if (t == QMetaType::Double || t == QMetaType::Float) out << columns.fieldName(i).toUpper();
    }
    return out;
}

// A stored amount as one text: exact to 8 decimals, zero and NULL both empty.
QString amountText(const QVariant& v) {
    // Both engines must give the same text for the same amount: 12.50 as a number and 12.5 as a
    // floating value are equal once they are rounded decimals. Zero becomes empty because a
    // posting that was taken back may leave 0 where NULL stood before.
    const Decimal d = Decimal::fromStored(v).round(8);
    return d.isZero() ? QString() : d.toString();
}

QDate dateOf(const QVariant& v) {
    QDateTime dt = v.toDateTime();
    // A date may come from the driver as plain text that does not convert by itself; it is then
    // read as an ISO date.
    if (!dt.isValid()) dt = QDateTime::fromString(text(v), Qt::ISODate);
    return dt.date();
}

QString valueText(const QVariant& v) {
    if (v.isNull()) return {};
    // Only the day is kept of a date with a time, so a bill saved again at another hour of the
    // same day does not count as changed.
    if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate)
        return dateOf(v).toString(Qt::ISODate);
    return text(v);
}

using Sums = std::map<QStringList, std::vector<Decimal>>;

// Runs one select of a rebuild and adds its rows into `sums`; its first `keys` columns make the key.
void addRows(QSqlDatabase db, const Sql& sql, int keys, const std::set<int>& monthKeys, Sums& sums) {
    // Rows with the same key are added up, and several selects may add into the same `sums`. The
    // select must give its key columns first and nothing but amounts after them.
    QSqlQuery q = Database::exec(db, sql);
    while (q.next()) {
        QStringList key;
        int col = 0;
        for (; col < keys; ++col) {
            const QVariant v = q.value(col);
            // A month key is a date that turns into two key parts, year and month: 2026-03-15
            // becomes 2026 and 3. This lets a bill's date meet the separate YEARS and MONTHS
            // columns of a posted table.
            if (monthKeys.count(col)) {
                const QDate d = dateOf(v);
                key << QString::number(d.year()) << QString::number(d.month());
            } else {
                // Whole numbers (years, months) compare as numbers whatever the column type.
                const QString t = text(v);
                // Text that reads as a whole number is written again without leading zeros or
                // other padding, so '03' and 3 give the same key.
                bool whole = false;
                const qlonglong n = t.toLongLong(&whole);
                key << (whole ? QString::number(n) : t);
            }
        }
        std::vector<Decimal>& row = sums[key];
        // The number of amounts follows from the select itself: all columns behind the keys. A new
        // row starts out empty and is widened here before the first addition.
        const int n = q.record().count() - col;
        row.resize(size_t(n));
        for (int i = 0; i < n; ++i) row[size_t(i)] = row[size_t(i)] + Decimal::fromStored(q.value(col + i));
    }
}

QString rowText(const QStringList& key, const std::vector<Decimal>& amounts, int places) {
    QStringList a;
    for (const Decimal& d : amounts) a << d.round(places).toString();
    return key.join(u'|') + QStringLiteral(" = ") + a.join(u' ');
}

bool allZero(const std::vector<Decimal>& amounts, int places) {
    for (const Decimal& d : amounts)
        if (!d.round(places).isZero()) return false;
    return true;
}

}  // namespace

bool RoundTripEnabled(const QString& name) {
    // The variable holds a list of names separated by commas, and the word 'all' switches on
    // everything that is left out by default. Names are compared whole, so they must be written
    // just as the operation or rule has them.
    const QStringList names = QString::fromUtf8(qgetenv("QEN_ROUNDTRIP_ENABLE")).split(u',', Qt::SkipEmptyParts);
    return names.contains(QStringLiteral("all")) || names.contains(name);
}

RoundTripRebuild& RoundTripTables::rebuild(const QString& name) {
    for (RoundTripRebuild& r : rebuilds)
        if (r.name == name) return r;
    // A misspelt name ends in an exception rather than in a new, empty rebuild that would check
    // nothing. The reference returned points into the vector and holds only until a rebuild is
    // added.
    throw std::logic_error("no rebuild " + name.toStdString());
}

RoundTripTables& RoundTripTables::operator+=(const RoundTripTables& o) {
    // A table named on both sides is kept once, with the ignored columns of both; its balance flag
    // and its keys stay those of the left side.
    for (const RoundTripTable& t : o.tables) {
        RoundTripTable* mine = nullptr;
        for (RoundTripTable& m : tables)
            if (m.name == t.name) mine = &m;
        if (!mine) {
            tables.push_back(t);
            continue;
        }
        for (const QString& column : t.ignore)
            if (!mine->ignore.contains(column)) mine->ignore << column;
    }
    for (const RoundTripRebuild& r : o.rebuilds) {
        RoundTripRebuild* mine = nullptr;
        for (RoundTripRebuild& m : rebuilds)
            if (m.name == r.name) mine = &m;
        if (!mine) {
            rebuilds.push_back(r);
            continue;
        }
        // One side may bring only parts, with no posted select and a key count of 0; the select
        // and the count then come together from the side that has them. The month keys are not
        // taken over, so both sides must state the same ones.
        if (mine->posted.isEmpty()) {
            mine->posted = r.posted;
            mine->keys = r.keys;
        }
        // The parts of both sides are added up against one posted figure, since bills of several
        // kinds post into the same tables.
        mine->parts.insert(mine->parts.end(), r.parts.begin(), r.parts.end());
    }
    for (const RoundTripRule& r : o.rules) {
        RoundTripRule* mine = nullptr;
        // Only rules marked joint on both sides are merged. Any other rule is simply added, even
        // if its name is already there.
        for (RoundTripRule& m : rules)
            if (r.joint && m.joint && m.name == r.name) mine = &m;
        if (!mine) {
            rules.push_back(r);
            continue;
        }
        // The rows of both selects, each as its own table (a compound member keeps its own order).
        const int n = int(rules.size());
        // A joint rule is broken only by a row that both selects report. A voucher made by a bill
        // of one kind looks ownerless to the rule of the other kind, but not to its own, so the
        // intersection drops it. Both selects must give the same number of columns.
        mine->violations = Sql(QStringLiteral("SELECT * FROM (")) + mine->violations +
                           Sql(QStringLiteral(") J%1A INTERSECT SELECT * FROM (").arg(n)) + r.violations +
                           Sql(QStringLiteral(") J%1B").arg(n));
    }
    return *this;
}

RoundTripTables PostingRoundTripTables() {
    RoundTripTables t;
    // The flag marks balance tables, whose rows the snapshot leaves out when all their amounts are
    // zero. The names after it are key columns; they do not count as amounts in that test, even
    // where a key such as YEARS is stored as a number.
    t.tables = {
        {"SARP", true, {"ARP_ID", "YEARS", "CUS_NO", "MONTHS", "IDX_NO"}, {}},
        {"MF_ARP", false, {}, {}},
        {"SBAC", true, {"YEARS", "BACC_NO", "DEP", "MONTHS", "OPN_ID"}, {}},
        {"MF_BAC", false, {}, {}},
        {"TF_BAC", false, {}, {}},
        {"MF_CHK", false, {}, {}},
        {"TF_CHK", false, {}, {}},
        {"SDEP", true, {"YEARS", "DEP", "ACC_NO"}, {}},
        {"SOBJ", true, {"YEARS", "DEP", "ACC_NO", "OBJ"}, {}},
        {"VHED", false, {}, {}},
        {"VDTL", false, {}, {}},
        {"SH_DJ", false, {}, {}},
    };
    // Postings with no bill behind them show as rows the parts do not give.
    t.rebuilds = {
        {"SARP", Sql("SELECT ARP_ID, YEARS, MONTHS, CUS_NO, IDX_NO, AMTN_ARP, AMTN_CLS, AMTN_CHK, AMTN_FAX FROM SARP"), 5, {1}, {}},
        {"MF_ARP received", Sql("SELECT ARP_ID, OPN_ID, ARP_NO, AMTN_RCV FROM MF_ARP"), 3, {}, {}},
        {"SBAC", Sql("SELECT BACC_NO, DEP, YEARS, MONTHS, AMTN FROM SBAC WHERE OPN_ID = 'F'"), 4, {2}, {}},
        {"MF_BAC", Sql("SELECT BB_NO, BIL_NO, BACC_NO, AMTN FROM MF_BAC WHERE BB_ID = 'BT'"), 3, {}, {}},
        {"MF_CHK", Sql("SELECT CHK_ID, CHK_NO, RPC_NO, CUS_NO, AMTN FROM MF_CHK"), 4, {}, {}},
    };
    // Each rule is a select of the rows that break it, so an empty result means that it holds. The
    // tolerance is 0.005: an item of 100.00 marked closed with 99.99 received is reported, and so
    // is one still open with 99.996 received.
    t.rules = {
        // (an item settled beyond its amount may be either)
        {"an item is closed when it is fully received and open while something is left",
         Sql("SELECT ARP_ID, ARP_NO FROM MF_ARP WHERE AMTN <> 0 AND ((CLOSE_ID = 'T' AND COALESCE(AMTN_RCV, 0) < AMTN - 0.005) "
             "OR (COALESCE(CLOSE_ID, '') <> 'T' AND ABS(AMTN - COALESCE(AMTN_RCV, 0)) < 0.005))")},
        // A document's lines are positive with their direction; the head holds their net.
        {"a bank document holds the net of its lines",
         Sql("SELECT M.BB_NO FROM MF_BAC M WHERE M.BB_ID = 'BT' AND ABS(COALESCE(M.AMTN, 0) - COALESCE((SELECT "
             "SUM(CASE WHEN L.ADD_ID = '+' THEN L.AMTN ELSE -L.AMTN END) FROM TF_BAC L WHERE L.BB_ID = M.BB_ID "
             "AND L.BB_NO = M.BB_NO), 0)) > 0.005 OR NOT EXISTS (SELECT 1 FROM TF_BAC L WHERE L.BB_ID = M.BB_ID "
             "AND L.BB_NO = M.BB_NO)")},
        {"a bank document line has its document",
         Sql("SELECT L.BB_NO FROM TF_BAC L LEFT JOIN MF_BAC M ON M.BB_ID = L.BB_ID AND M.BB_NO = L.BB_NO "
             "WHERE M.BB_NO IS NULL")},
        {"a note's history has its note",
         Sql("SELECT H.CHK_NO FROM TF_CHK H LEFT JOIN MF_CHK N ON N.CHK_ID = H.CHK_ID AND N.CHK_NO = H.CHK_NO "
             "WHERE N.CHK_NO IS NULL")},
        {"a note has its first history row",
         Sql("SELECT N.CHK_NO FROM MF_CHK N LEFT JOIN TF_CHK H ON H.CHK_ID = N.CHK_ID AND H.CHK_NO = N.CHK_NO "
             "AND H.ITM = 1 WHERE H.CHK_NO IS NULL")},
        // Received amounts and balances have no more decimals than their columns: running totals
        // are added exactly, never in binary (on SQLite 0 would come back as -2.8e-14).
        {"digits",
         Sql("SELECT 'MF_ARP', ARP_NO, AMTN_RCV FROM MF_ARP WHERE AMTN_RCV <> ROUND(AMTN_RCV, 8) OR AMT_RCV <> ROUND(AMT_RCV, 8) "
             "UNION ALL SELECT 'SARP', CUS_NO, AMTN_CLS FROM SARP WHERE AMTN_CLS <> ROUND(AMTN_CLS, 8) OR "
             "AMTN_CHK <> ROUND(AMTN_CHK, 8) OR AMTN_ARP <> ROUND(AMTN_ARP, 8) "
             "UNION ALL SELECT 'SBAC', BACC_NO, AMTN FROM SBAC WHERE AMTN <> ROUND(AMTN, 8)")},
        {"a voucher line has its voucher",
         Sql("SELECT L.MAK_NO FROM VDTL L LEFT JOIN VHED V ON V.MAK_NO = L.MAK_NO WHERE V.MAK_NO IS NULL")},
        {"a voucher balances",
         Sql("SELECT MAK_NO FROM VDTL GROUP BY MAK_NO "
             "HAVING ABS(SUM(CASE WHEN DC = 'D' THEN AMTN ELSE 0 END) - SUM(CASE WHEN DC = 'C' THEN AMTN ELSE 0 END)) > 0.005")},
    };
    return t;
}

void AddCashAndBankRebuilds(RoundTripRebuild& sbac, RoundTripRebuild& documents, const QString& receiptKind,
                            const QString& paymentKind, const QString& rows, const QString& approved) {
    // The same two selects are built once for the cash columns and once for the bank columns. A
    // receipt of 500 gives 500 and a payment of 500 gives -500. The conditions passed in must call
    // the line table T, as the selects here do.
    for (const auto& [no, acc, amtn] : {std::tuple{"BC_NO", "CACC_NO", "AMTN_BC"}, std::tuple{"BB_NO", "BACC_NO", "AMTN_BB"}}) {
        const QString signedAmount = QStringLiteral("CASE WHEN T.RP_ID = '1' THEN T.%1 ELSE -T.%1 END").arg(amtn);
        // The outer join keeps a movement whose account has no record; it then counts under an
        // empty department instead of dropping out of the sum.
        sbac.parts.push_back(Sql(QStringLiteral("SELECT T.%1, COALESCE(A.DEP, ''), T.RP_DD, %2 FROM TF_QEN T LEFT JOIN BACC A "
                                                "ON A.BACC_NO = T.%1 WHERE COALESCE(T.%3, 0) <> 0 AND ")
                                     .arg(acc, signedAmount, amtn) +
                                 rows + " AND " + approved));
        // The document's number is taken from the bill line, and its source is the kind followed
        // by the bill number: kind RT and bill 17 give RT17. `approved` is not used here, so
        // documents are expected for unapproved bills too.
        documents.parts.push_back(Sql(QStringLiteral("SELECT T.%1, CASE WHEN T.RP_ID = '1' THEN '%4' ELSE '%5' END || T.RP_NO, "
                                                     "T.%2, %3 FROM TF_QEN T WHERE COALESCE(T.%1, '') <> '' AND ")
                                          .arg(no, acc, signedAmount, receiptKind, paymentKind) +
                                      rows));
    }
}

RoundTripTables ReceiptRoundTripTables() {
    RoundTripTables t;
    for (const char* name : {"MF_QEN", "TF_QEN", "TC_QEN", "TF_QEN1", "TF_QEN2", "TF_QEN3"}) t.tables.push_back({name, false, {}, {}});
    const QString approved = QStringLiteral("COALESCE(T.CHK_MAN, '') <> ''");
    // The lines of single bills: a multi-party slip's lines post by the slip's rules.
    const QString single = QStringLiteral("COALESCE(T.ISMULTCUS, '') <> 'T'");
    // This ties a detail row C to its bill line T by side, number and line. It ends in WHERE, so a
    // condition must follow wherever it is used.
    const QString lineHead = QStringLiteral(" JOIN TF_QEN T ON T.RP_ID = C.RP_ID AND T.RP_NO = C.RP_NO AND T.ITM = C.ITM WHERE ");
    QString notes;
    // The five note columns are added with NULL as zero, because a single NULL would make the
    // whole sum NULL.
    for (int i = 1; i <= 5; ++i) notes += QStringLiteral("%1COALESCE(T.AMTN_CHK%2, 0)").arg(i > 1 ? " + " : "").arg(i);

    const QString automatic = QStringLiteral("EXISTS (SELECT 1 FROM MF_QEN M WHERE M.RP_ID = T.RP_ID AND M.RP_NO = T.RP_NO "
                                             "AND M.BIL_ID IN ('ER', 'EP', 'KL'))");
    // Settled in the month of the item's bill date; an automatic bill settles what it pays and
    // the advances it uses, in its own month, with or without write-off line. Notes held and fax
    // amounts taken over in the month of the receipt (the receivable side only). All by approved
    // bills only.
    RoundTripRebuild sarp{"SARP", {}, 0, {1}, {}};
    // The four amounts must stand in the order of the posted select: item amount, settled, notes,
    // fax. A part fills the one it knows and gives 0 for the rest, so that parts can be added
    // column by column.
    sarp.parts.push_back(Sql("SELECT C.RP_ID, C.BIL_DD, C.CUS_NO, T.IDX_NO, 0, C.AMTN_CLS, 0, 0 FROM TC_QEN C" + lineHead +
                             approved + " AND NOT " + automatic));
    // These bills are excluded from the part above and are counted here from the amounts on the
    // line itself, so no settlement is counted twice.
    sarp.parts.push_back(Sql("SELECT T.RP_ID, T.RP_DD, T.CUS_NO, T.IDX_NO, 0, COALESCE(T.AMTN_BC, 0) + COALESCE(T.AMTN_BB, 0) + "
                             "COALESCE(T.AMTN_CHK1, 0) + COALESCE(T.AMTN_IRP, 0), 0, 0 FROM TF_QEN T WHERE " +
                             approved + " AND " + automatic));
    sarp.parts.push_back(Sql("SELECT T.RP_ID, T.RP_DD, T.CUS_NO, T.IDX_NO, 0, 0, " + notes +
                             ", -COALESCE(T.AMTN_FAX, 0) FROM TF_QEN T WHERE T.RP_ID = '1' AND " + single + " AND " + approved));
    // What approved write-off lines and offsets settled on each item.
    RoundTripRebuild received{"MF_ARP received", {}, 0, {}, {}};
    // A write-off line with no opening kind, NULL or empty, counts under kind '2', so that it
    // meets the item's own key.
    received.parts.push_back(Sql("SELECT C.RP_ID, COALESCE(NULLIF(C.ARP_OPN_ID, ''), '2'), C.ARP_NO, C.AMTN_CLS FROM TC_QEN C" +
                                 lineHead + approved));
    // An offset settles an item of the opposite side, so the side is turned round: a line of a
    // bill with RP_ID '1' is counted on an item with ARP_ID '2'.
    received.parts.push_back(Sql("SELECT CASE WHEN C.RP_ID = '1' THEN '2' ELSE '1' END, C.OPN_ID, C.ARP_NO, C.AMTN_CLS "
                                 "FROM TF_QEN2 C" + lineHead + approved));
    // Cash and bank move money in on a receipt and out on a payment; the month total only when approved.
    RoundTripRebuild sbac{"SBAC", {}, 0, {2}, {}};
    RoundTripRebuild documents{"MF_BAC", {}, 0, {}, {}};
    AddCashAndBankRebuilds(sbac, documents, QStringLiteral("RT"), QStringLiteral("PT"), single, approved);
    // Every note of a bill is registered to it, approved or not.
    RoundTripRebuild register_{"MF_CHK", {}, 0, {}, {}};
    // A bill line has room for five notes in numbered columns, so the select is written once for
    // each number. Only a note that has both a number and an amount above zero is expected in the
    // register.
    for (int i = 1; i <= 5; ++i)
        register_.parts.push_back(Sql(QStringLiteral("SELECT CASE WHEN T.RP_ID = '1' THEN '0' ELSE '1' END, T.CHK%1_NO, T.RP_NO, "
                                                     "T.CUS_NO, T.AMTN_CHK%1 FROM TF_QEN T WHERE COALESCE(T.CHK%1_NO, '') <> '' "
                                                     "AND COALESCE(T.AMTN_CHK%1, 0) > 0 AND ")
                                          .arg(i) +
                                      single));
    // The advance bill of an over-receipt holds what its source booked off as the surplus.
    RoundTripRebuild advances{"advance bills",
                              Sql("SELECT A.RP_ID, A.RP_NO, M.BIL_NO, L.AMTN FROM TF_QEN A JOIN TF_QEN3 L ON L.RP_ID = A.RP_ID "
                                  "AND L.RP_NO = A.RP_NO AND L.ITM = A.ITM JOIN MF_QEN M ON M.RP_ID = A.RP_ID AND "
                                  "M.RP_NO = A.RP_NO WHERE A.IRP_ID = 'T' AND M.BIL_ID IN ('RT', 'PT')"),
                              3,
                              {},
                              {Sql("SELECT T.RP_ID, T.IRP_NO, T.RP_NO, -L.AMTN FROM TF_QEN T JOIN TF_QEN3 L ON L.RP_ID = T.RP_ID "
                                   "AND L.RP_NO = T.RP_NO AND L.ITM = T.ITM AND L.YS_ID = 'T' "
                                   "WHERE COALESCE(T.IRP_NO, '') <> '' AND T.CS_ID = '2'")}};
    t.rebuilds = {sarp, received, sbac, documents, register_, advances};
    // The voucher rule is marked joint by its last value, because bills of other kinds make
    // vouchers as well. When descriptions are added, a voucher is reported only if it is ownerless
    // for each of them.
    t.rules = {
        {"a bill's voucher exists",
         Sql("SELECT T.RP_NO FROM TF_QEN T LEFT JOIN VHED V ON V.MAK_NO = T.VOH_NO WHERE COALESCE(T.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
        {"a voucher has its bill",
         Sql("SELECT V.MAK_NO FROM VHED V WHERE NOT EXISTS (SELECT 1 FROM TF_QEN T WHERE T.VOH_NO = V.MAK_NO) "
             "AND NOT EXISTS (SELECT 1 FROM MF_QEN M WHERE M.VOH_NO = V.MAK_NO) "
             "AND NOT EXISTS (SELECT 1 FROM MF_EXP E WHERE E.VOH_NO = V.MAK_NO)"),
         {},
         true},
        {"a summary row has its head",
         Sql("SELECT M.RP_NO FROM MF_QEN M LEFT JOIN TF_QEN T ON T.RP_ID = M.RP_ID AND T.RP_NO = M.RP_NO AND T.ITM = 1 "
             "WHERE T.RP_NO IS NULL")},
        {"a write-off line has its head",
         Sql("SELECT C.RP_NO FROM TC_QEN C LEFT JOIN TF_QEN T ON T.RP_ID = C.RP_ID AND T.RP_NO = C.RP_NO AND T.ITM = C.ITM "
             "WHERE T.RP_NO IS NULL")},
    };
    return t;
}

RoundTripSnapshot TakeRoundTripSnapshot(QSqlDatabase db, const std::vector<RoundTripTable>& tables) {
    RoundTripSnapshot out;
    for (const RoundTripTable& t : tables) {
        // The amount columns are read from the database and not listed by hand, so a new amount
        // column is compared without a change here.
        const QStringList amounts = amountColumns(db, t.name);
        QStringList rows;
        QSqlQuery q = Database::exec(db, Sql(QStringLiteral("SELECT * FROM ") + t.name));
        while (q.next()) {
            const QSqlRecord r = q.record();
            QStringList cells;
            // Posting a bill and taking it back can leave a balance row with zeros where there was
            // no row before. Such a row counts as absent, and the first non-zero amount outside
            // the keys brings it back in. Rows of other tables always stay in.
            bool zero = t.balance;
            for (int i = 0; i < r.count(); ++i) {
                const QString name = r.fieldName(i).toUpper();
                if (t.ignore.contains(name, Qt::CaseInsensitive)) continue;
                const bool numeric = amounts.contains(name);
                const QString v = numeric ? amountText(q.value(i)) : valueText(q.value(i));
                if (numeric && !t.keys.contains(name) && !v.isEmpty()) zero = false;
                cells << name + u'=' + v;
            }
            if (!zero) rows << cells.join(u' ');
        }
        // The select has no order of its own, so the rows are sorted to give the same list for the
        // same content.
        rows.sort();
        out[t.name] = rows;
    }
    return out;
}

QString DiffRoundTripSnapshots(const RoundTripSnapshot& before, const RoundTripSnapshot& after) {
    QStringList out;
    // Rows are compared as whole texts, so a changed row appears twice: once as gone with its old
    // values and once as left with its new ones. The tables are those of the first snapshot, so
    // both must be taken with the same list.
    for (const auto& [table, rows] : before) {
        const auto it = after.find(table);
        const QStringList other = it == after.end() ? QStringList() : it->second;
        for (const QString& r : rows)
            if (!other.contains(r)) out << table + QStringLiteral(" gone:  ") + r;
        for (const QString& r : other)
            if (!rows.contains(r)) out << table + QStringLiteral(" left:  ") + r;
    }
    return out.join(u'\n');
}

QString CheckRoundTripRebuilds(QSqlDatabase db, const RoundTripTables& tables) {
    QStringList out;
    for (const RoundTripRebuild& r : tables.rebuilds) {
        Sums posted, expected;
        // The posted select already has year and month in separate columns, so it is read without
        // month keys.
        addRows(db, r.posted, r.keys, {}, posted);
        // A date in a part stands for two key columns, so a part has one key column less for each
        // month key. SARP has 5 keys and one month key: its parts give 4 columns, which become 5
        // key parts.
        for (const Sql& part : r.parts) addRows(db, part, r.keys - int(r.monthKeys.size()), r.monthKeys, expected);
        // The keys of both sides are gone through, so that a posting with no bill behind it and a
        // bill with no posting are both found.
        std::set<QStringList> keys;
        for (const auto& [k, v] : posted) keys.insert(k);
        for (const auto& [k, v] : expected) keys.insert(k);
        for (const QStringList& k : keys) {
            std::vector<Decimal> p = posted.count(k) ? posted[k] : std::vector<Decimal>();
            std::vector<Decimal> e = expected.count(k) ? expected[k] : std::vector<Decimal>();
            // A side that lacks the key has no amounts at all; it is widened with empty decimals,
            // so that a missing row compares equal to a row of zeros.
            const size_t n = std::max(p.size(), e.size());
            p.resize(n);
            e.resize(n);
            bool same = true;
            // Stored figures are compared exactly, to the columns' 8 decimals, not at the company's.
            for (size_t i = 0; i < n; ++i) same = same && p[i].round(8) == e[i].round(8);
            if (same || (allZero(p, 8) && allZero(e, 8))) continue;
            out << r.name + QStringLiteral(": posted ") + rowText(k, p, 8) + QStringLiteral(", rebuilt ") + rowText(k, e, 8);
        }
    }
    for (const RoundTripRule& rule : tables.rules) {
        // A rule that gives a reason for being left out is skipped until its name, or 'all', is in
        // the variable that RoundTripEnabled reads.
        if (!rule.leftOut.isEmpty() && !RoundTripEnabled(rule.name)) continue;
        QSqlQuery q = Database::exec(db, rule.violations);
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) cells << text(q.value(i));
            rows << cells.join(u'|');
        }
        if (!rows.isEmpty()) out << QStringLiteral("not so that ") + rule.name + QStringLiteral(": ") + rows.join(u", ");
    }
    return out.join(u'\n');
}

::testing::AssertionResult RunRoundTrip(RoundTripDriver& driver, const std::vector<quint64>& seeds, int steps) {
    std::vector<quint64> run = seeds;
    // The environment can replace the list of seeds by a single one, and the number of steps as
    // well, to run a reported failure again without changing the test.
    if (!qEnvironmentVariableIsEmpty("QEN_ROUNDTRIP_SEED")) run = {qgetenv("QEN_ROUNDTRIP_SEED").toULongLong()};
    if (!qEnvironmentVariableIsEmpty("QEN_ROUNDTRIP_STEPS")) steps = qEnvironmentVariableIntValue("QEN_ROUNDTRIP_STEPS");
    // The mix holds pointers into driver.ops, so that list must not grow or move while the seeds
    // run.
    std::vector<const RoundTripOp*> mix;
    int total = 0;
    for (const RoundTripOp& op : driver.ops)
        if (op.weight > 0 && (op.leftOut.isEmpty() || RoundTripEnabled(op.name))) {
            mix.push_back(&op);
            total += op.weight;
        }
    if (mix.empty()) return ::testing::AssertionFailure() << "no operation in the mix";

    for (const quint64 seed : run) {
        // Every seed begins with its own generator. The operations draw from the same one, so a
        // change in how much an operation draws also changes the steps after it.
        RoundTripRandom rnd(seed);
        QStringList log;
        // The log is captured by reference, so a failure lists the steps made up to that moment.
        const auto fail = [&](int step, const QString& what) {
            return ::testing::AssertionFailure()
                   << driver.kind.toStdString() << ", seed " << seed << " (QEN_ROUNDTRIP_SEED=" << seed
                   << " runs it again), step " << step << ":\n"
                   << what.toStdString() << "\nsteps:\n"
                   << log.join(u'\n').toStdString();
        };
        driver.start();
        const RoundTripSnapshot before = TakeRoundTripSnapshot(driver.db, driver.tables.tables);
        // The figures must agree before the first step; otherwise an old difference in the data
        // would be blamed on an operation.
        const QString atStart = CheckRoundTripRebuilds(driver.db, driver.tables);
        if (!atStart.isEmpty()) return fail(0, QStringLiteral("the start does not hold:\n") + atStart);
        // One step more than asked for is made: the last one clears the bills and is checked like
        // any other.
        for (int step = 1; step <= steps + 1; ++step) {
            QString line;
            try {
                if (step > steps) {
                    driver.clearAll(line);
                    log << QStringLiteral("%1 clear: %2").arg(step).arg(line);
                } else {
                    // The roll walks through the weights. With weights 3 and 5 the total is 8; a
                    // roll of 4 is not below 3, goes down to 1, and 1 is below 5, so the second
                    // operation is taken.
                    int roll = rnd.below(total);
                    const RoundTripOp* op = mix.front();
                    for (const RoundTripOp* o : mix) {
                        if (roll < o->weight) {
                            op = o;
                            break;
                        }
                        roll -= o->weight;
                    }
                    const bool did = op->run(rnd, line);
                    log << QStringLiteral("%1 %2: %3").arg(step).arg(op->name, did ? line : QStringLiteral("(nothing)"));
                }
            } catch (const std::exception& e) {
                // `line` holds whatever the step had written before it was thrown out, so the log
                // still shows how far it came.
                log << QStringLiteral("%1 ...: %2").arg(step).arg(line);
                return fail(step, QStringLiteral("error: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                // An exception that is not a std::exception ends up here; it also fails the run,
                // because no step may end in one.
                log << QStringLiteral("%1 ...: %2").arg(step).arg(line);
                return fail(step, QStringLiteral("an abort or a question left the step"));
            }
            const QString problems = CheckRoundTripRebuilds(driver.db, driver.tables);
            if (!problems.isEmpty()) return fail(step, problems);
        }
        if (qEnvironmentVariableIntValue("QEN_ROUNDTRIP_LOG") == 1)
            std::cout << driver.kind.toStdString() << ", seed " << seed << ":\n" << log.join(u'\n').toStdString() << "\n";
        // Agreement after each step is not enough: figures and bills could both be left behind and
        // still match. The cleared database must therefore equal the snapshot taken before the
        // first step.
        const QString diff = DiffRoundTripSnapshots(before, TakeRoundTripSnapshot(driver.db, driver.tables.tables));
        if (!diff.isEmpty()) return fail(steps + 1, QStringLiteral("the end differs from the start:\n") + diff);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qen::test
