// The computation of the balances: the one ordered statement of a run and the pass that writes
// its rows, names and group heads into the result.
#include <QDateTime>
#include <QSet>
#include <QSqlQuery>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Progress.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "balances/AccountConditions.h"
#include "balances/Balance.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/ReportLookups.h"

namespace qen {

namespace {

QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }

// The columns of the statement, in its order.
enum Col {
    cKind, cCusNo, cSalNo, cCurId, cExcRto, cBilDd, cPayDd, cBilId, cBilNo, cInvNo, cDep, cRem, cAmtn, cAmtnRcv, cAmt, cAmtRcv,
    cCusUp, cCusDw, cAreaNo, kCols
};
const char* const kColNames[kCols] = {"KIND",   "CUS_NO", "SAL_NO", "CUR_ID", "EXC_RTO", "BIL_DD",  "PAY_DD",  "BIL_ID", "BIL_NO",
                                      "INV_NO", "DEP",    "REM",    "AMTN",   "AMTN_RCV", "AMT",    "AMT_RCV", "CUS_UP", "CUS_DW",
                                      "AREA_NO"};

}  // namespace

// The first group key of the type over an item of MF_ARP A (type 2: the date, an opening item
// aside), by which a first-rows run reads only the groups up to the key of the item after its
// first rows.
QString BalanceReport::groupKey() const {
    const BalanceConditions& c = conditions;
    const bool groups = c.includeSubordinates && c.type != 1 && c.type != 2;
    switch (c.type) {
    case 0:
    case 3: return groups ? QStringLiteral("COALESCE((SELECT G.UP FROM G WHERE G.DW = A.CUS_NO), A.CUS_NO)") : QStringLiteral("A.CUS_NO");
    case 1:
    case 4: return QStringLiteral("A.SAL_NO");
    case 2: return c.dateBasis == 1 ? QStringLiteral("A.PAY_DD") : QStringLiteral("A.BIL_DD");
    default: return QStringLiteral("(SELECT CA.CUS_ARE FROM CUST CA WHERE CA.CUS_NO = A.CUS_NO)");
    }
}

// The item's set over MF_ARP A: the opening balance (before the period, or an opening item) and
// the period. The two never overlap: an item of the period is a regular item dated in it.
std::pair<Sql, Sql> BalanceReport::itemSets() const {
    const BalanceConditions& c = conditions;
    const QString df = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");
    Sql openingSet = c.from.isValid() ? OpeningItemCondition(QStringLiteral("A"), df, at(c.from)) : Sql(QStringLiteral("A.OPN_ID = '1'"));
    Sql periodSet(QStringLiteral("A.OPN_ID = '2'"));
    if (c.from.isValid()) periodSet.add(QStringLiteral(" AND A.%1 >= ?").arg(df), {at(c.from)});
    if (c.to.isValid())
        periodSet.add(c.from.isValid() ? QStringLiteral(" AND A.%1 < ?").arg(df) : QStringLiteral(" AND (A.%1 < ? OR A.%1 IS NULL)").arg(df),
                      {at(c.to.addDays(1))});
    return {openingSet, periodSet};
}

// The side and the conditions of the type over MF_ARP A; with `bound` only the items of the
// groups up to it (and those without a key). Without `byIndex` the side is tested so that SQLite
// scans the table, as every item of the side is read, in place of reading it row by row through
// an index that holds the side.
Sql BalanceReport::itemConditions(const QVariant& bound, bool byIndex) const {
    const BalanceConditions& c = conditions;
    const int type = c.type;
    const bool groups = c.includeSubordinates && type != 1 && type != 2;
    const QString sideColumn = byIndex ? QStringLiteral("A.ARP_ID") : ctx_.dialect().unindexed(QStringLiteral("A.ARP_ID"));
    Sql s(sideColumn + QStringLiteral(" = ?"), {receivable() ? QStringLiteral("1") : QStringLiteral("2")});
    if (type != 1 && type != 2) {
        Sql range;
        AddRangeCondition(range, {}, QStringLiteral("A.CUS_NO"), c.partyFrom, c.partyTo, false);
        if (!range.isEmpty() && groups)
            s.add(QStringLiteral(" AND (A.CUS_NO IN (SELECT G.DW FROM G) OR 1 = 1")).add(range).add(QStringLiteral(")"));
        else
            s.add(range);
    }
    if (type == 1 && !c.list.trimmed().isEmpty()) s.add(AddEqualsAnyCondition(QStringLiteral("A.SAL_NO"), SplitCodeList(c.list.trimmed())));
    if (type == 3 || type == 4) {
        if (!c.salesmanFrom.isEmpty()) s.add(QStringLiteral(" AND A.SAL_NO >= ?"), {c.salesmanFrom});
        if (!c.salesmanTo.isEmpty())
            s.add(c.salesmanFrom.isEmpty() ? QStringLiteral(" AND (A.SAL_NO <= ? OR A.SAL_NO IS NULL)") : QStringLiteral(" AND A.SAL_NO <= ?"),
                  {c.salesmanTo});
    }
    if (type == 5 && receivable()) {
        QStringList items;
        for (const QString& code : NormalizeCodeList(c.list).split(u';', Qt::SkipEmptyParts)) items << code + QStringLiteral(" --- ");
        Sql areas;
        AddListConditionSql(areas, items, QStringLiteral("A.CUS_NO"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_ARE"), QStringLiteral("CUST"));
        if (!areas.isEmpty()) s.add(QStringLiteral(" AND")).add(areas);
    }
    if (type == 0 && !c.currency.isEmpty()) s.add(QStringLiteral(" AND A.CUR_ID = ?"), {c.currency});
    if (!bound.isNull()) {
        // The groups up to the bound; in the date view the one opening row of all stays.
        if (type == 2) {
            const QString df = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");
            s.add(QStringLiteral(" AND (")).add(itemSets().first).add(QStringLiteral(" OR A.%1 <= ? OR A.%1 IS NULL)").arg(df), {bound});
        } else {
            s.add(QStringLiteral(" AND (%1 <= ? OR %1 IS NULL)").arg(groupKey()), {bound});
        }
    }
    return s;
}

// WITH and G: the leaf members of the customer groups in the range, each with its (first) group.
Sql BalanceReport::withGroups() const {
    const BalanceConditions& c = conditions;
    Sql s(QStringLiteral("WITH "));
    if (c.includeSubordinates && c.type != 1 && c.type != 2) s.add(CustomerGroupsCte(c.partyFrom, c.partyTo));
    return s;
}

// The department: of the opening items by the statement; of the period's items the same on the
// payable side, while the receivable side admits items without a department in mode 1 only when
// the list asks for them.
std::pair<Sql, Sql> BalanceReport::departmentConditions() const {
    const BalanceConditions& c = conditions;
    Sql openingDep = DepartmentConditionSql(ctx_, QStringLiteral("A.DEP"), c.departments, c.departmentMode);
    Sql periodDep = openingDep;
    const QString deps = c.departments.trimmed();
    if (receivable() && c.departmentMode == 1 && !deps.isEmpty() && deps != QLatin1String(kAllDepartments)) {
        periodDep = Sql(QStringLiteral(" AND (")).add(AddDeptCondition(ctx_, QStringLiteral("A.DEP"), deps));
        if (SplitCodeList(deps).contains(QString())) periodDep.add(QStringLiteral(" OR A.DEP IS NULL OR A.DEP = ''"));
        periodDep.add(QStringLiteral(")"));
    }
    return {openingDep, periodDep};
}

// The group key of the period's item after the first rows in key order (keys that are not NULL,
// which sort apart): a first-rows run reads the groups up to it. Null when there is none.
Sql BalanceReport::boundStatement() const {
    Sql s = withGroups();
    if (s.text == QLatin1String("WITH ")) {
        s = Sql();
    } else {
        s.text.chop(2);
        s.add(QStringLiteral(" "));
    }
    const QString key = groupKey();
    return s.add(QStringLiteral("SELECT %1 FROM MF_ARP A WHERE ").arg(key))
        .add(itemConditions({}, true))
        .add(QStringLiteral(" AND "))
        .add(itemSets().second)
        .add(departmentConditions().second)
        .add(QStringLiteral(" AND %1 IS NOT NULL ORDER BY %1 LIMIT 1 OFFSET ?").arg(key), {frame_.rowLimit()});
}

// Then L: the write-off lines of the side (of the items read when bounded); K: what they took off
// each item number, by the receipt-date condition of an opening item and of an item of the
// period, summed once per run before the join; U: the opening sums by the type's keys and the
// items of the period with what was received on them; then named and ordered.
Sql BalanceReport::runStatement(const QVariant& bound) const {
    const BalanceConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    const int type = c.type;
    const QString side = receivable() ? QStringLiteral("1") : QStringLiteral("2");
    const QString other = receivable() ? QStringLiteral("2") : QStringLiteral("1");
    const QString df = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");
    const bool groups = c.includeSubordinates && type != 1 && type != 2;
    const bool byCurrency = !c.currency.isEmpty() && (type == 0 || type == 5);

    Sql s = withGroups();
    // Receipt-date conditions on a line's date column: an opening item counts every line up to
    // the cut-off date (and the undated ones), an item of the period the lines from the period's
    // start to the cut-off date.
    const auto receiptDates = [&](const QString& col) {
        Sql opening(QStringLiteral("1 = 1")), period(QStringLiteral("1 = 1"));
        if (c.to.isValid()) opening = Sql(QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(col), {at(c.cutOff.addDays(1))});
        if (c.from.isValid()) period.add(QStringLiteral(" AND %1 >= ?").arg(col), {at(c.from)});
        if (c.to.isValid())
            period.add(c.from.isValid() ? QStringLiteral(" AND %1 < ?").arg(col) : QStringLiteral(" AND (%1 < ? OR %1 IS NULL)").arg(col),
                       {at(c.cutOff.addDays(1))});
        return std::make_pair(opening, period);
    };
    const auto sumWhen = [&](const Sql& cond, const QString& column) {
        return Sql(d.sum(QStringLiteral("CASE WHEN ") + cond.text + QStringLiteral(" THEN %1 END").arg(column)), cond.values);
    };
    // The lines are receipts (payments), offsets from the other side and batch write-offs; each is
    // matched to the side's item of its number.
    const Sql items = itemConditions(bound, !bound.isNull());
    // (A batch write-off line without its item's side takes its own; tested without COALESCE, so
    // that PostgreSQL estimates it by the column's statistics.)
    const auto lines = [&](const char* table, const char* date, const Sql& sideTest) {
        Sql l(QStringLiteral("SELECT T.ARP_NO AS N, T.%1 AS D, T.AMTN_CLS AS AN, T.AMT_CLS AS AA FROM %2 T WHERE ")
                  .arg(QLatin1String(date), QLatin1String(table)));
        l.add(sideTest);
        if (!bound.isNull()) l.add(QStringLiteral(" AND T.ARP_NO IN (SELECT A.ARP_NO FROM MF_ARP A WHERE ")).add(items).add(QStringLiteral(")"));
        return l;
    };
    // (The side of a receipt or offset line is tested so that SQLite scans its table, or reads it
    // by the item numbers when bounded, not row by row through its key.)
    const QString lineSide = d.unindexed(QStringLiteral("T.RP_ID")) + QStringLiteral(" = ?");
    s.add(QStringLiteral("L AS ("))
        .add(lines("TC_QEN", "RP_DD", Sql(lineSide, {side})))
        .add(QStringLiteral(" UNION ALL "))
        .add(lines("TF_QEN2", "RP_DD", Sql(lineSide, {other})))
        .add(QStringLiteral(" UNION ALL "))
        .add(lines("TF_CLS", "CLS_DD", Sql(QStringLiteral("(T.ARP_ID = ? OR (T.ARP_ID IS NULL AND T.RP_ID = ?))"), {side, side})))
        .add(QStringLiteral("), "));
    const auto [opening, period] = receiptDates(QStringLiteral("L.D"));
    s.add(QStringLiteral("K AS MATERIALIZED (SELECT L.N, "))
        .add(sumWhen(opening, QStringLiteral("L.AN"))).add(QStringLiteral(" AS OR_N, "))
        .add(sumWhen(opening, QStringLiteral("L.AA"))).add(QStringLiteral(" AS OR_A, "))
        .add(sumWhen(period, QStringLiteral("L.AN"))).add(QStringLiteral(" AS PR_N, "))
        .add(sumWhen(period, QStringLiteral("L.AA"))).add(QStringLiteral(" AS PR_A FROM L GROUP BY L.N), "));

    // The opening sums by the keys of the type (a NULL salesman counts as the empty one).
    const auto [openingSet, periodSet] = itemSets();
    const auto [openingDep, periodDep] = departmentConditions();
    QStringList keys;
    QString cusKey = QStringLiteral("NULL"), salKey = QStringLiteral("NULL"), curKey = QStringLiteral("NULL");
    if (type != 1 && type != 2) cusKey = QStringLiteral("A.CUS_NO"), keys << cusKey;
    if (type == 1 || type == 3 || type == 4) salKey = QStringLiteral("COALESCE(A.SAL_NO, '')"), keys << salKey;
    if (byCurrency) curKey = QStringLiteral("A.CUR_ID"), keys << curKey;
    s.add(QStringLiteral("U AS (SELECT '1' AS KIND, %1 AS CUS_NO, %2 AS SAL_NO, %3 AS CUR_ID, NULL AS EXC_RTO, NULL AS BIL_DD, "
                         "NULL AS PAY_DD, NULL AS BIL_ID, NULL AS BIL_NO, NULL AS INV_NO, NULL AS DEP, NULL AS REM, %4 AS AMTN, "
                         "%5 AS AMTN_RCV, %6 AS AMT, %7 AS AMT_RCV FROM MF_ARP A LEFT JOIN K ON K.N = A.ARP_NO WHERE ")
              .arg(cusKey, salKey, curKey, d.sum(QStringLiteral("A.AMTN")), d.sum(QStringLiteral("K.OR_N")), d.sum(QStringLiteral("A.AMT")),
                   d.sum(QStringLiteral("K.OR_A"))))
        .add(items)
        .add(QStringLiteral(" AND "))
        .add(openingSet)
        .add(openingDep);
    if (!keys.isEmpty()) s.add(QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", ")));
    s.add(QStringLiteral(" UNION ALL SELECT '2', A.CUS_NO, A.SAL_NO, A.CUR_ID, A.EXC_RTO, A.BIL_DD, A.PAY_DD, A.BIL_ID, A.BIL_NO, "
                         "A.INV_NO, A.DEP, A.REM, A.AMTN, K.PR_N, A.AMT, K.PR_A FROM MF_ARP A LEFT JOIN K ON K.N = A.ARP_NO WHERE "))
        .add(items)
        .add(QStringLiteral(" AND "))
        .add(periodSet)
        .add(periodDep)
        .add(QStringLiteral(") "));

    // Keyed and ordered (the names come by code after the read, so that the rows sort narrower); the
    // opening row of a group comes before its items. The area of the row's own customer is read
    // here only where it orders the rows.
    s.add(QStringLiteral("SELECT X.* FROM (SELECT U.*, %1 AS CUS_UP, %2 AS CUS_DW, %3 AS AREA_NO FROM U%4%5) X ORDER BY ")
              .arg(groups ? QStringLiteral("COALESCE(G.UP, U.CUS_NO)") : QStringLiteral("U.CUS_NO"),
                   groups ? QStringLiteral("CASE WHEN G.UP IS NOT NULL THEN U.CUS_NO END") : QStringLiteral("NULL"),
                   type == 5 ? QStringLiteral("C.CUS_ARE") : QStringLiteral("NULL"),
                   groups ? QStringLiteral(" LEFT JOIN G ON G.DW = U.CUS_NO") : QString(),
                   type == 5 ? QStringLiteral(" LEFT JOIN CUST C ON C.CUS_NO = U.CUS_NO") : QString()));
    const QString date = QStringLiteral("X.%1 NULLS FIRST").arg(df);
    const QString cus = QStringLiteral("COALESCE(X.CUS_UP, '')"), sal = QStringLiteral("COALESCE(X.SAL_NO, '')");
    const QString bil = QStringLiteral("COALESCE(X.BIL_NO, '')");
    QStringList order;
    switch (type) {
    case 0: order = {cus, QStringLiteral("X.KIND"), date, bil}; break;
    case 1: order = {sal, QStringLiteral("X.KIND"), date, bil}; break;
    case 2: order = {date, QStringLiteral("X.KIND"), cus, bil}; break;
    case 3: order = {cus, sal, QStringLiteral("X.KIND"), date, bil}; break;
    case 4: order = {sal, cus, QStringLiteral("X.KIND"), date, bil}; break;
    default: order = {QStringLiteral("COALESCE(X.AREA_NO, '')"), cus, QStringLiteral("X.KIND"), date, bil}; break;
    }
    if (byCurrency) order.insert(order.indexOf(QStringLiteral("X.KIND")) + 1, QStringLiteral("COALESCE(X.CUR_ID, '')"));
    s.add(order.join(QStringLiteral(", ")));
    if (frame_.rowLimit() > 0) s.add(QStringLiteral(" LIMIT ?"), {frame_.rowLimit() + 1});
    return s;
}

void BalanceReport::makeTable() {
    MMemTable& report = frame_.mainTable();
    MMemTable& heads = frame_.groupHeadTable();
    report.emptyTable();
    heads.emptyTable();
    normalizeConditions();
    statements_ = 0;
    const BalanceConditions& c = conditions;
    const int type = c.type;
    const bool dueDate = c.dateBasis == 1;

    adjustKeyColumns(true);
    // A first-rows run reads the groups up to the key of the item after its first rows: those
    // groups hold more than the rows shown, and every later group sorts after them.
    QVariant bound;
    if (frame_.rowLimit() > 0) {
        QSqlQuery b = Database::exec(ctx_.orvData(), boundStatement());
        ++statements_;
        if (b.next()) bound = b.value(0);
    }
    MQuery q(ctx_.orvDataName());
    q.setSql(runStatement(bound));
    for (const char* f : {"AMTN", "AMTN_RCV", "AMT", "AMT_RCV", "EXC_RTO"}) q.setFieldType(QLatin1String(f), FieldType::Decimal);
    for (const char* f : {"BIL_DD", "PAY_DD"}) q.setFieldType(QLatin1String(f), FieldType::DateTime);
    ++statements_;

    const int nFields = int(report.fieldDefs().size());
    const auto rf = [&](const char* n) { return report.fieldIndex(QLatin1String(n)); };
    const int rCusSnm = rf("CUS_SNM"), rBilDd = rf("BIL_DD"), rBilNo = rf("BIL_NO"), rInvNo = rf("INV_NO"), rAmtn = rf("AMTN"),
              rAmtnRcv = rf("AMTN_RCV"), rAmtnNo = rf("AMTN_NO"), rSalName = rf("SAL_NAME"), rCusUp = rf("CUS_UP"),
              rCusName = rf("CUS_NAME"), rPayDd = rf("PAY_DD"), rSalNo = rf("SAL_NO"), rDep = rf("DEP"), rDepName = rf("DEP_NAME"),
              rBilName = rf("Bil_NAME"), rCusDw = rf("CUS_DW"), rCusDwSnm = rf("CUS_DW_SNM"), rCurId = rf("CUR_ID"),
              rExcRto = rf("EXC_RTO"), rAmt = rf("Amt"), rAmtRcv = rf("Amt_Rcv"), rAmtNo = rf("Amt_No"), rRem = rf("REM"),
              rBilId = rf("BIL_ID"), rAreaNo = rf("AREA_NO"), rAreaName = rf("AREA_NAME"), rGroup = rf("GROUP");
    const QString openingLabel = sharedText(10090);
    const QString mark = mixedCurrencyMark();
    const QString custLabel = text(10010).left(2);
    const QString salLabel = sharedText(10017);
    const QString periodText = R_ChinaToTWData(ctx_, c.from) + QStringLiteral(" -- ") + R_ChinaToTWData(ctx_, c.to);
    const QString periodLabel = type == 3 || type == 4 ? text(10004) : sharedText(dueDate ? 10006 : 10002);
    const QString dateLabel = sharedText(dueDate ? 10020 : 10011);
    const auto put = [](QVariantList& out, int index, const QVariant& v) {
        if (index >= 0) out[index] = v;
    };
    const auto dec = [](const QVariant& v) { return v.isNull() ? Decimal() : Decimal::fromVariant(v); };
    const auto decv = [](const Decimal& x) { return QVariant::fromValue(x); };
    const MasterNames masters = ReadMasterNames(ctx_, true);
    ++statements_;
    // A code without a master shows the empty name, as a join that finds nothing.
    const QString none = DisplayText(ctx_, QString());
    const auto nameOf = [&](const QHash<QString, QString>& names, const QString& code) { return names.value(code, none); };

    ProgressPass pass(frame_.progress(), 0, 200);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    QSet<QString> headKeys;
    QString firstKey, secondKey;
    bool started = false;
    int ix[kCols];
    bool indexed = false;
    qint64 rowsRead = 0;
    bool stopped = false;
    q.forEachRow([&](const DataSet& r) {
        if (stopped) return;
        if (!indexed) {
            for (int i = 0; i < kCols; ++i) ix[i] = r.fieldIndex(QLatin1String(kColNames[i]));
            indexed = true;
        }
        const auto v = [&](Col col) { return r.value(ix[col]); };
        const auto str = [&](Col col) { return r.value(ix[col]).toString(); };
        if (!pass.step(progressText + str(cBilNo))) Abort();
        if ((stopped = frame_.pastRowLimit(++rowsRead))) return;
        const bool openingRow = str(cKind) == u"1";
        const Decimal amtn = dec(v(cAmtn)), amtnRcv = dec(v(cAmtnRcv)), amt = dec(v(cAmt)), amtRcv = dec(v(cAmtRcv));
        const Decimal amtnNo = amtn - amtnRcv, amtNo = amt - amtRcv;
        if (!c.zeroBalances && amtnNo.isZero()) return;
        const QVariant rowDate = v(dueDate ? cPayDd : cBilDd);

        // The groups of the type.
        QString first, second;
        switch (type) {
        case 0: case 3: first = str(cCusUp); break;
        case 1: case 4: first = str(cSalNo); break;
        case 2: first = rowDate.isNull() ? QString() : rowDate.toDateTime().date().toString(Qt::ISODate); break;
        default: first = str(cAreaNo); break;
        }
        if (type == 3) second = str(cSalNo);
        if (type == 4 || type == 5) second = str(cCusUp);
        const bool newFirst = !started || first != firstKey;
        const bool newSecond = newFirst || second != secondKey;
        started = true;
        firstKey = first;
        secondKey = second;

        QVariantList out(nFields);
        const QString cusUp = str(cCusUp), salNo = str(cSalNo);
        put(out, rCusUp, cusUp);
        put(out, rSalNo, salNo);
        const QString areaNo = type == 5 ? str(cAreaNo) : masters.customerAreas.value(str(cCusNo));
        put(out, rAreaNo, areaNo);
        const QString salName = nameOf(masters.salesmen, salNo);
        const QString upSnm = nameOf(masters.shortNames, cusUp);
        const QString upName = nameOf(masters.names, cusUp);
        const QString areaName = nameOf(masters.areas, areaNo);
        if (newFirst) {
            if (type == 1 || type == 4) put(out, rSalName, salName);
            else if (type == 2) put(out, dueDate ? rPayDd : rBilDd, rowDate);
            else if (type == 5) put(out, rAreaName, areaName);
            else put(out, rCusSnm, upSnm);
        }
        if (newSecond && type == 3) put(out, rSalName, salName);
        if (newSecond && (type == 4 || type == 5)) put(out, rCusSnm, upSnm);
        if (type != 1 && type != 2) {
            put(out, rCusDw, str(cCusDw));
            put(out, rCusDwSnm, v(cCusDw).isNull() ? QString() : nameOf(masters.shortNames, str(cCusNo)));
        }
        if (openingRow) {
            put(out, rBilNo, openingLabel);
            put(out, rAmtnNo, decv(amtnNo));
            put(out, rAmtNo, decv(amtNo));
            if (!amtNo.isZero()) put(out, rCurId, type == 0 && !c.currency.isEmpty() ? c.currency : mark);
        } else {
            put(out, rCusName, upName);
            if (type == 1 || type == 2) put(out, rCusSnm, upSnm);
            if (type == 0 || type == 2) put(out, rSalName, salName);
            if (type != 5) put(out, rAreaName, areaName);
            const QString dep = str(cDep);
            put(out, rDep, dep);
            put(out, rDepName, nameOf(masters.departments, dep));
            put(out, rInvNo, str(cInvNo));
            const QString bilNo = str(cBilNo);
            put(out, rBilNo, bilNo);
            if (bilNo.size() > 2) put(out, rBilName, bilNo.left(2));
            if (type != 2) {
                put(out, rBilDd, v(cBilDd));
                put(out, rPayDd, v(cPayDd));
            }
            put(out, rBilId, str(cBilId));
            put(out, rRem, str(cRem));
            const QString cur = str(cCurId);
            put(out, rCurId, cur);
            put(out, rExcRto, decv(cur.isEmpty() ? Decimal(1) : dec(v(cExcRto))));
            put(out, rAmtn, decv(amtn));
            put(out, rAmtnRcv, decv(amtnRcv));
            put(out, rAmtnNo, decv(amtnNo));
            put(out, rAmt, decv(amt));
            put(out, rAmtRcv, decv(amtRcv));
            put(out, rAmtNo, decv(amtNo));
        }
        if (c.pagePerGroup) {
            const QString group = (first + (type >= 3 ? second : QString())).left(40);
            put(out, rGroup, group);
            if (!headKeys.contains(group)) {
                headKeys.insert(group);
                heads.append();
                heads.setValue(QStringLiteral("GROUP"), group);
                heads.setValue(QStringLiteral("TableHead1"), (periodLabel + u':' + periodText).left(60));
                const QString cusHead = custLabel + u':' + cusUp + QStringLiteral("---") + (type == 0 ? upName : upSnm);
                const QString salHead = salLabel + u':' + salNo + QStringLiteral("---") + salName;
                QString head3, head4;
                switch (type) {
                case 0: head3 = cusHead; break;
                case 1: head3 = salHead; break;
                case 2: head3 = dateLabel + u':' + (rowDate.isNull() ? QString() : R_ChinaToTWData(ctx_, rowDate.toDate())); break;
                case 3: head3 = cusHead, head4 = salHead; break;
                case 4: head3 = salHead, head4 = cusHead; break;
                default:
                    head3 = LoadFormStr(ctx_, QStringLiteral("INVJF"), 10051) + u':' + areaNo + QStringLiteral("---") + areaName;
                    head4 = cusHead;
                }
                heads.setValue(QStringLiteral("TableHead3"), head3.left(60));
                if (!head4.isEmpty()) heads.setValue(QStringLiteral("TableHead4"), head4.left(60));
                heads.post();
            }
        }
        report.appendRow(std::move(out));
    });
    if (!c.pagePerGroup) makeHeadingLines();
}

void BalanceReport::makeHeadingLines() {
    const BalanceConditions& c = conditions;
    const bool dueDate = c.dateBasis == 1;
    const QString period = R_ChinaToTWData(ctx_, c.from) + QStringLiteral(" -- ") + R_ChinaToTWData(ctx_, c.to);
    const QString all = sharedText(10092);
    const auto range = [&](const QString& a, const QString& b) {
        return a.isEmpty() && b.isEmpty() ? all : a + QStringLiteral("---") + b;
    };
    const QString partyLabel = text(10001);
    frame_.setHeading(1, (c.type == 3 || c.type == 4 ? text(10004) : sharedText(dueDate ? 10006 : 10002)) + u':' + period);
    switch (c.type) {
    case 0: frame_.setHeading(3, partyLabel + u':' + range(c.partyFrom, c.partyTo)); break;
    case 1: frame_.setHeading(3, sharedText(10017) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.list)); break;
    case 2: frame_.setHeading(3, sharedText(dueDate ? 10020 : 10011) + u':' + period); break;
    case 3:
    case 4:
        frame_.setHeading(3, partyLabel + u':' + range(c.partyFrom, c.partyTo));
        frame_.setHeading(5, text(10005) + u':' + range(c.salesmanFrom, c.salesmanTo));
        // The salesman list serves types 1 and 5 only.
        if (c.list.trimmed().isEmpty()) frame_.setHeading(4, partyLabel + u':' + all);
        break;
    default:
        frame_.setHeading(3, LoadFormStr(ctx_, QStringLiteral("INVJF"), 10051) + u':' + CodeListHeading(ctx_, CodeKind::Area, c.list));
        frame_.setHeading(5, partyLabel + u':' + range(c.partyFrom, c.partyTo));
    }
}

}  // namespace qen
