/*
 * Lists the receipt lines (TF_QEN) a bill can draw on and books the parts it takes from them in
 * TF_CLS1. Each line carries running sums of what was taken, AMTN_CLS in local and AMT_CLS in bill
 * currency, and CLS_ID 'T' once it is used up; setLineSums keeps these in step with the parts.
 * OpenReceiptLines and StoredAllocations produce the rows, CutToLimit and ChosenTotal work on them
 * in memory, and PostAllocations writes them. To save a bill again, TakeBackAllocations must run
 * before PostAllocations. No transaction is opened here, so the caller has to hold the steps
 * together.
 */
#include "earlier/AdvanceAllocations.h"

#include <QHash>

#include "Database.h"
#include "Language.h"
#include "SqlDataSets.h"
#include "posting/PostingRows.h"
#include "posting/Takes.h"

namespace qen::earlier {

using posting::exec;
using posting::select;

namespace {

// Builds the select list that partsSum reads back. The alias appears only in the SQL, as partsSum
// asks for the bare column names, so both must be called for the same currency.
QString partsOf(const QString& alias, bool billCurrency) {
    QStringList out;
    for (const char* p : kReceiptLineParts) out << alias + (billCurrency ? QStringLiteral("AMT") : QStringLiteral("AMTN")) + QLatin1String(p);
    return out.join(u',');
}

// The line's own parts of its full amount (without its other-account rows).
Decimal partsSum(const DataSet& q, bool billCurrency) {
    Decimal s;
    for (const char* p : kReceiptLineParts) s += q.asDecimal((billCurrency ? QStringLiteral("AMT") : QStringLiteral("AMTN")) + QLatin1String(p));
    return s;
}

// The separator keeps number A1 with item 2 (A1|2) apart from number A with item 12 (A|12).
// Trimming lets a padded number from one query match the trimmed one of another.
QString key(const QString& rpNo, int itm) { return rpNo.trimmed() + u'|' + QString::number(itm); }

QDateTime atMidnight(const QDate& d) { return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime(); }
QVariant orNull(const QString& s) { return s.trimmed().isEmpty() ? QVariant() : QVariant(s.trimmed()); }

// Both hashes are filled under the keys made by key(); a line without other-account rows has no
// entry, and value() then gives a default Decimal.
struct OtherTotals {
    QHash<QString, Decimal> local, bill;
};
// The other-account rows (TF_QEN3) of the lines the condition picks, summed per line.
OtherTotals otherTotals(CompanyContext& ctx, const Sql& linesWhere) {
    // The condition must name MF_QEN as A and TF_QEN as B, since it is appended to this join as
    // well as to the query in OpenReceiptLines. One query serves the whole list instead of one for
    // each line.
    OtherTotals t;
    auto q = select(ctx, Sql(QStringLiteral("SELECT O.RP_NO, O.ITM, O.AMTN, O.AMT FROM TF_QEN3 O JOIN TF_QEN B ON B.RP_ID = O.RP_ID "
                                            "AND B.RP_NO = O.RP_NO AND B.ITM = O.ITM JOIN MF_QEN A ON A.RP_ID = B.RP_ID AND "
                                            "A.RP_NO = B.RP_NO WHERE ")) +
                             linesWhere);
    for (q->first(); !q->eof(); q->next()) {
        const QString k = key(q->asString(QStringLiteral("RP_NO")), q->asInteger(QStringLiteral("ITM")));
        t.local[k] += q->asDecimal(QStringLiteral("AMTN"));
        t.bill[k] += q->asDecimal(QStringLiteral("AMT"));
    }
    return t;
}

}  // namespace

// Adds the line's own parts and its TF_QEN3 rows in one currency: own parts of 100 and 20 with
// other-account rows of 5 and 3 give 128. A line that doesn't exist gives a default Decimal,
// without TF_QEN3 being read.
Decimal FullLineAmount(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm, bool billCurrency) {
    auto q = select(ctx, Sql(QStringLiteral("SELECT %1 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?").arg(partsOf({}, billCurrency)),
                             {side, rpNo, itm}));
    if (q->isEmpty()) return {};
    Decimal sum = partsSum(*q, billCurrency);
    auto o = select(ctx, Sql(QStringLiteral("SELECT %1 AS V FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?")
                                 .arg(billCurrency ? QStringLiteral("AMT") : QStringLiteral("AMTN")),
                             {side, rpNo, itm}));
    for (o->first(); !o->eof(); o->next()) sum += o->asDecimal(QStringLiteral("V"));
    return sum;
}

// Collects the lines of one customer that have ISMULTCUS 'T', a filled CHK_MAN and are not yet
// written off. The condition is built piece by piece, each piece bringing its own values, so that
// the order of the values stays that of the question marks. CLS_ID needs its own NULL test because
// in SQL NULL <> 'T' is not true, and such lines would drop out.
QVector<AllocationRow> OpenReceiptLines(CompanyContext& ctx, const QString& side, const QString& cusNo, const QString& batNo,
                                        const QString& curId, bool advancesOnly, const QString& sortFld) {
    Sql where(QStringLiteral("A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO AND B.ISMULTCUS = 'T' AND B.RP_ID = ? AND B.CUS_NO = ? AND "
                             "(B.CLS_ID IS NULL OR B.CLS_ID <> 'T') AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> ''"),
              {side, cusNo.trimmed()});
    const QString bat = batNo.trimmed();
    // Takes the batch itself and longer ones that begin with it: AB finds AB and AB01, but not
    // XAB. An empty batch number sets no limit.
    if (!bat.isEmpty())
        where.add(QStringLiteral(" AND (B.BAT_NO = ? OR (LENGTH(B.BAT_NO) > ? AND SUBSTR(B.BAT_NO, 1, ?) = ?))"),
                  {bat, int(bat.size()), int(bat.size()), bat});
    // A blank currency does not mean every currency: it picks only the lines that have none.
    if (curId.trimmed().isEmpty())
        where.add(QStringLiteral(" AND (B.CUR_ID = '' OR B.CUR_ID IS NULL)"));
    else
        where.add(QStringLiteral(" AND B.CUR_ID = ?"), {curId.trimmed()});
    if (advancesOnly) where.add(QStringLiteral(" AND B.IRP_ID = 'T'"));
    const QString s = sortFld.trimmed();
    // Sort "2" orders by IRP_ID descending, which puts T before F and so the advances ahead; a
    // value other than "1" or "2" sorts by date.
    const QString order = s == u"1"   ? QStringLiteral(" ORDER BY B.RP_NO, B.RP_DD")
                          : s == u"2" ? QStringLiteral(" ORDER BY B.IRP_ID DESC, B.RP_DD, B.RP_NO, B.ITM")
                                      : QStringLiteral(" ORDER BY B.RP_DD, B.RP_NO, B.ITM");
    // Uses the same condition as the main query, so the totals cover exactly the lines listed
    // below.
    const OtherTotals other = otherTotals(ctx, where);
    auto q = select(ctx, Sql(QStringLiteral("SELECT B.RP_NO, B.ITM, B.RP_DD, B.IRP_ID, B.REM, B.CUS_NO, B.BAT_NO, B.CUR_ID, B.EXC_RTO, "
                                            "B.AMTN_CLS, B.AMT_CLS, A.USR_NO AS SAL_NO, A.DEP AS DEP_NO, %1, %2 FROM MF_QEN A, "
                                            "TF_QEN B WHERE ")
                                 .arg(partsOf(QStringLiteral("B."), false), partsOf(QStringLiteral("B."), true))) +
                             where + Sql(order));
    QVector<AllocationRow> rows;
    for (q->first(); !q->eof(); q->next()) {
        AllocationRow r;
        r.advance = q->asString(QStringLiteral("IRP_ID")).trimmed() == u"T";
        r.rpDd = q->asDateTime(QStringLiteral("RP_DD")).date();
        r.rpNo = q->asString(QStringLiteral("RP_NO")).trimmed();
        r.rtItm = q->asInteger(QStringLiteral("ITM"));
        r.rem = q->asString(QStringLiteral("REM"));
        // itm is the position in this list, counted from 1, and is what PostAllocations stores as
        // ITM; rtItm is the item number within the receipt and identifies the line.
        r.itm = int(rows.size()) + 1;
        r.cusNo = q->asString(QStringLiteral("CUS_NO")).trimmed();
        r.dep = q->asString(QStringLiteral("DEP_NO")).trimmed();
        r.batNo = q->asString(QStringLiteral("BAT_NO")).trimmed();
        r.salNo = q->asString(QStringLiteral("SAL_NO")).trimmed();
        r.curId = q->asString(QStringLiteral("CUR_ID")).trimmed();
        r.excRto = q->asDecimal(QStringLiteral("EXC_RTO"));
        const QString k = key(r.rpNo, r.rtItm);
        r.amtn = partsSum(*q, false) + other.local.value(k);
        r.amt = partsSum(*q, true) + other.bill.value(k);
        r.amtnExCls = q->asDecimal(QStringLiteral("AMTN_CLS"));
        r.amtExCls = q->asDecimal(QStringLiteral("AMT_CLS"));
        // The proposal is everything still open: a line of 1000 with 300 already taken starts with
        // 700.
        r.amtnCls = r.amtn - r.amtnExCls;
        r.amtCls = r.amt - r.amtExCls;
        rows << r;
    }
    return rows;
}

// Rebuilds the rows of a saved bill from its parts in TF_CLS1 and adds the present state of each
// line. The line's sum includes this bill's part, so that is subtracted to get what others took:
// with AMTN_CLS at 500 and an own part of 200, amtnExCls is 300.
QVector<AllocationRow> StoredAllocations(CompanyContext& ctx, const QString& side, const QString& clsNo) {
    auto a = select(ctx, Sql(QStringLiteral("SELECT ITM, RT_NO, RT_ITM, RP_DD, AMTN_CLS, AMT_CLS, CUS_NO, DEP, BAT_NO, SAL_NO, CUR_ID, "
                                            "EXC_RTO FROM TF_CLS1 WHERE RP_ID = ? AND CLS_NO = ? ORDER BY ITM"),
                             {side, clsNo.trimmed()}));
    QVector<AllocationRow> rows;
    for (a->first(); !a->eof(); a->next()) {
        AllocationRow r;
        r.itm = a->asInteger(QStringLiteral("ITM"));
        r.rpNo = a->asString(QStringLiteral("RT_NO")).trimmed();
        r.rtItm = a->asInteger(QStringLiteral("RT_ITM"));
        r.rpDd = a->asDateTime(QStringLiteral("RP_DD")).date();
        r.amtnCls = a->asDecimal(QStringLiteral("AMTN_CLS"));
        r.amtCls = a->asDecimal(QStringLiteral("AMT_CLS"));
        r.cusNo = a->asString(QStringLiteral("CUS_NO")).trimmed();
        r.dep = a->asString(QStringLiteral("DEP")).trimmed();
        r.batNo = a->asString(QStringLiteral("BAT_NO")).trimmed();
        r.salNo = a->asString(QStringLiteral("SAL_NO")).trimmed();
        r.curId = a->asString(QStringLiteral("CUR_ID")).trimmed();
        r.excRto = a->asDecimal(QStringLiteral("EXC_RTO"));
        r.flag = true;  // every part the bill took stays in it until the clerk takes it out
        auto l = select(ctx, Sql(QStringLiteral("SELECT IRP_ID, REM, AMTN_CLS, AMT_CLS FROM TF_QEN WHERE RP_ID = ? AND "
                                                "RP_NO = ? AND ITM = ?"),
                                 {side, r.rpNo, r.rtItm}));
        // A part whose line is gone still gives a row, but full amounts, remark and the sums of
        // the others are then not filled in; lineFound tells the two cases apart.
        r.lineFound = !l->isEmpty();
        if (r.lineFound) {
            r.advance = l->asString(QStringLiteral("IRP_ID")).trimmed() == u"T";
            r.rem = l->asString(QStringLiteral("REM"));
            r.amtn = FullLineAmount(ctx, side, r.rpNo, r.rtItm, false);
            r.amt = FullLineAmount(ctx, side, r.rpNo, r.rtItm, true);
            // What the others took: the line's sum less this bill's own part (its save always adds it).
            r.amtnExCls = l->asDecimal(QStringLiteral("AMTN_CLS")) - r.amtnCls;
            r.amtExCls = l->asDecimal(QStringLiteral("AMT_CLS")) - r.amtCls;
        }
        rows << r;
    }
    return rows;
}

// Cuts a row's amount down to its limit and returns the limit if it had to cut, otherwise nullopt.
// In bill currency the local amount is always derived again, cut or not: amtCls 120 against a
// limit of 100 at rate 1.5 becomes 100, amtnCls becomes 150, and 100 is returned.
std::optional<Decimal> CutToLimit(AllocationRow& row, bool billCurrency, int places) {
    if (billCurrency) {
        // Without a full amount in bill currency there is nothing to measure against, so the row
        // stays as it is, local amount included.
        if (row.amt.isZero()) return std::nullopt;
        std::optional<Decimal> cut;
        const Decimal limit = row.limit(true);
        if (row.amtCls.round(places) > limit.round(places)) {
            row.amtCls = limit;
            cut = limit;
        }
        row.amtnCls = (row.amtCls * row.excRto).round(places);
        return cut;
    }
    const Decimal limit = row.limit(false);
    // Both sides are rounded so that digits beyond the shown places don't cause a cut: with two
    // places, 100.004 passes a limit of 100 and is left unrounded.
    if (row.amtnCls.round(places) <= limit.round(places)) return std::nullopt;
    row.amtnCls = limit;
    return limit;
}

// Adds only the flagged rows, with their unrounded amounts, in the currency asked for.
Decimal ChosenTotal(const QVector<AllocationRow>& rows, bool billCurrency) {
    Decimal t;
    for (const AllocationRow& r : rows)
        if (r.flag) t += billCurrency ? r.amtCls : r.amtnCls;
    return t;
}

bool ChoosesAdvance(const QVector<AllocationRow>& rows) {
    for (const AllocationRow& r : rows)
        if (r.flag && r.advance) return true;
    return false;
}

// Reads the parts from TF_CLS1, so it has to run before TakeBackAllocations deletes them;
// afterwards it would add nothing.
void AddAllocatedLines(CompanyContext& ctx, const QString& side, const QString& clsNo, TakeSet& takes) {
    auto q = select(ctx, Sql(QStringLiteral("SELECT RT_NO, RT_ITM FROM TF_CLS1 WHERE RP_ID = ? AND CLS_NO = ?"), {side, clsNo.trimmed()}));
    for (q->first(); !q->eof(); q->next())
        takes.addReceiptLine(side, q->asString(QStringLiteral("RT_NO")).trimmed(), q->asInteger(QStringLiteral("RT_ITM")));
}

// Goes by the flag alone: a flagged row with a zero amount is added too, though PostAllocations
// will write no part for it.
void AddChosenLines(const QVector<AllocationRow>& rows, const QString& side, TakeSet& takes) {
    for (const AllocationRow& r : rows)
        if (r.flag) takes.addReceiptLine(side, r.rpNo, r.rtItm);
}

namespace {

// The line's sums set to `amtn`/`amt`, written off in full when they reach its full amount
// (compared rounded); `clsNo` marks it, or clears this bill's mark when it is no longer full.
void setLineSums(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm, const Decimal& amtn, const Decimal& amt,
                 const QString& clsNo, bool adding) {
    const int places = ctx.record.AmtPoint, foreignPlaces = ctx.record.ForeignAmtPoint;
    const Decimal fullN = FullLineAmount(ctx, side, rpNo, itm, false), fullF = FullLineAmount(ctx, side, rpNo, itm, true);
    // Reaching the full amount in either currency is enough. The zero test matters for lines
    // without a bill amount: with 400 of 1000 taken locally and 0 of 0 in bill currency, the equal
    // zeros would otherwise mark the line as written off.
    const bool full = fullN.round(places) == amtn.round(places) || (!fullF.isZero() && fullF.round(foreignPlaces) == amt.round(foreignPlaces));
    // Adding puts this bill's number on the line even if it is only partly used, replacing the
    // number of an earlier bill. Taking back therefore blanks CLS_NO only where it still holds
    // this bill's number.
    if (adding)
        exec(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = ?, AMT_CLS = ?, CLS_NO = ?, CLS_ID = ? WHERE RP_ID = ? AND RP_NO = ? "
                                     "AND ITM = ?"),
                      {amtn.toVariant(), amt.toVariant(), clsNo, full ? "T" : "F", side, rpNo, itm}));
    else if (full)
        exec(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = ?, AMT_CLS = ?, CLS_ID = 'T' WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                      {amtn.toVariant(), amt.toVariant(), side, rpNo, itm}));
    else
        exec(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = ?, AMT_CLS = ?, CLS_ID = 'F', CLS_NO = CASE WHEN CLS_NO = ? THEN '' "
                                     "ELSE CLS_NO END WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                      {amtn.toVariant(), amt.toVariant(), clsNo, side, rpNo, itm}));
}

}  // namespace

// Subtracts each part of the bill from its line, then deletes the parts. What other bills took
// stays: a sum of 500 less a part of 200 leaves 300. The deletion comes last because the rows hold
// the amounts to give back.
void TakeBackAllocations(CompanyContext& ctx, const QString& side, const QString& clsNo) {
    const QString no = clsNo.trimmed();
    auto a = select(ctx, Sql(QStringLiteral("SELECT RT_NO, RT_ITM, AMTN_CLS, AMT_CLS FROM TF_CLS1 WHERE RP_ID = ? AND CLS_NO = ? "
                                            "ORDER BY ITM"),
                             {side, no}));
    for (a->first(); !a->eof(); a->next()) {
        const QString rpNo = a->asString(QStringLiteral("RT_NO")).trimmed();
        const int itm = a->asInteger(QStringLiteral("RT_ITM"));
        // Read afresh for each part, so that two parts on the same line each subtract from the
        // current sum.
        auto l = select(ctx, Sql(QStringLiteral("SELECT AMTN_CLS, AMT_CLS FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                                 {side, rpNo, itm}));
        if (l->isEmpty()) continue;  // a line that is gone has nothing to give back
        setLineSums(ctx, side, rpNo, itm, l->asDecimal(QStringLiteral("AMTN_CLS")) - a->asDecimal(QStringLiteral("AMTN_CLS")),
                    l->asDecimal(QStringLiteral("AMT_CLS")) - a->asDecimal(QStringLiteral("AMT_CLS")), no, false);
    }
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CLS1 WHERE RP_ID = ? AND CLS_NO = ?"), {side, no}));
}

// Writes the flagged rows as parts of the bill and raises the sums of their lines. The bill's old
// parts must be taken back beforehand, or they count as taken: a line of 1000 wholly held by this
// bill would have 0 left and refuse the same 1000. Rows are checked and written one after another,
// so a refusal can come after earlier rows are stored, and the caller has to undo those.
std::optional<AllocationRefusal> PostAllocations(CompanyContext& ctx, const QString& side, const QString& clsNo,
                                                 const QString& cusNo, const QVector<AllocationRow>& rows, bool billCurrency) {
    const QString no = clsNo.trimmed();
    const int places = ctx.record.AmtPoint, foreignPlaces = ctx.record.ForeignAmtPoint;
    // Date, user, checker and closing date of the bill's head are copied into each part; without a
    // head row they stay empty.
    auto h = select(ctx, Sql(QStringLiteral("SELECT CLS_DD, USR, CHK_MAN, CLS_DATE FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ?"), {side, no}));
    const QVariant clsDd = h->isEmpty() ? QVariant() : QVariant(h->asDateTime(QStringLiteral("CLS_DD")));
    const QString usr = h->isEmpty() ? QString() : h->asString(QStringLiteral("USR")).trimmed();
    const QString chkMan = h->isEmpty() ? QString() : h->asString(QStringLiteral("CHK_MAN")).trimmed();
    const QDateTime clsDate = h->isEmpty() ? QDateTime() : h->asDateTime(QStringLiteral("CLS_DATE"));
    for (const AllocationRow& r : rows) {
        if (!r.flag) continue;
        auto l = select(ctx, Sql(QStringLiteral("SELECT CUS_NO, CHK_MAN, ISMULTCUS, AMTN_CLS, AMT_CLS FROM TF_QEN WHERE RP_ID = ? AND "
                                                "RP_NO = ? AND ITM = ?"),
                                 {side, r.rpNo, r.rtItm}));
        if (l->isEmpty()) continue;  // the line is gone: no allocation for it
        // Repeats the customer, CHK_MAN and ISMULTCUS conditions of OpenReceiptLines, as the line
        // may have changed since it was listed. CLS_ID is not asked; the amounts are checked
        // further down instead.
        if (l->asString(QStringLiteral("CUS_NO")).trimmed() != cusNo.trimmed() ||
            l->asString(QStringLiteral("CHK_MAN")).trimmed().isEmpty() || l->asString(QStringLiteral("ISMULTCUS")).trimmed() != u"T")
            return AllocationRefusal{side == u"1" ? 19007 : 19009, QStringLiteral("QENAC"), {}};
        const Decimal takenN = l->asDecimal(QStringLiteral("AMTN_CLS")), takenF = l->asDecimal(QStringLiteral("AMT_CLS"));
        // When posting in local currency the bill amount is stored as zero, whatever the row
        // holds, and AMT_CLS of the line doesn't change.
        const Decimal amtn = r.amtnCls, amt = billCurrency ? r.amtCls : Decimal();
        if (amtn.isZero() && amt.isZero()) continue;  // nothing taken: no part and no mark on the line
        // Checked again here: another bill may have taken from the line since the list was shown.
        const Decimal leftN = FullLineAmount(ctx, side, r.rpNo, r.rtItm, false) - takenN;
        const Decimal leftF = FullLineAmount(ctx, side, r.rpNo, r.rtItm, true) - takenF;
        // Only the currency being posted is compared, rounded to its own places: with 300 left and
        // two places, 300.004 passes and 300.01 is refused.
        const bool over = billCurrency ? amt.round(foreignPlaces) > leftF.round(foreignPlaces) : amtn.round(places) > leftN.round(places);
        // A negative amount is refused in either currency, because it would lower the line's sum
        // and so free an amount that others have taken.
        if (over || amtn.isNegative() || amt.isNegative())
            return AllocationRefusal{10029, QStringLiteral("EARLIER"),
                                     LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), 10029)
                                         .arg(r.itm)
                                         .arg(billCurrency ? leftF.round(foreignPlaces).toString(foreignPlaces)
                                                           : leftN.round(places).toString(places))};
        // The sums were read in this same pass, so two rows on one line add up and the second is
        // measured against what the first left.
        setLineSums(ctx, side, r.rpNo, r.rtItm, takenN + amtn, takenF + amt, no, true);
        // ITM keeps the row's number from the list, so choosing rows 1 and 3 leaves a gap at 2.
        exec(ctx, Sql(QStringLiteral("INSERT INTO TF_CLS1 (RP_ID, CLS_NO, ITM, RP_DD, RT_NO, RT_ITM, CLS_DD, CUS_NO, DEP, BAT_NO, SAL_NO, "
                                     "CUR_ID, EXC_RTO, AMTN_CLS, AMT_CLS, USR, CHK_MAN, CLS_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "?, ?, ?, ?, ?, ?, ?)"),
                      {side, no, r.itm, atMidnight(r.rpDd), r.rpNo, r.rtItm, clsDd, orNull(r.cusNo), orNull(r.dep),
                       orNull(r.batNo), orNull(r.salNo), orNull(r.curId), r.excRto.toVariant(), amtn.toVariant(), amt.toVariant(),
                       orNull(usr), orNull(chkMan), clsDate.isValid() ? QVariant(clsDate) : QVariant()}));
    }
    return std::nullopt;
}

// Builds, without running it, one UPDATE that recomputes the sums and CLS_ID of advance lines from
// their source rows instead of adjusting them by differences. Only advances with at least one part
// in TF_CLS1 are touched; the others keep their values.
Sql ApplyAllocationsToAdvancesSql(const Dialect& d, const Sql& onCusNo, int places) {
    // A single NULL operand would make the whole SQL sum NULL, so each column counts as 0 when
    // empty.
    const auto z = [](const QString& e) { return QStringLiteral("COALESCE(%1, 0)").arg(e); };
    const auto full = [&](const QString& prefix, const QString& other) {
        QString t = z(QStringLiteral("TF_QEN.%1BC").arg(prefix));
        for (const char* f : {"BB", "LC", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"})
            t = d.plus(t, z(QStringLiteral("TF_QEN.%1%2").arg(prefix, QLatin1String(f))));
        // COALESCE stands outside the subquery because a SUM over no rows is NULL, not 0.
        return d.plus(t, QStringLiteral("COALESCE((SELECT %1 FROM TF_QEN3 O WHERE O.RP_ID = TF_QEN.RP_ID AND O.RP_NO = TF_QEN.RP_NO "
                                        "AND O.ITM = TF_QEN.ITM), 0)")
                             .arg(d.sum(QStringLiteral("O.") + other)));
    };
    const QString uses = QStringLiteral(" FROM TF_QEN1 U WHERE U.RP_ID = TF_QEN.RP_ID AND U.IRP_NO = TF_QEN.RP_NO AND "
                                        "U.IRPITM = TF_QEN.ITM");
    const QString parts = QStringLiteral(" FROM TF_CLS1 B WHERE B.RP_ID = TF_QEN.RP_ID AND B.RT_NO = TF_QEN.RP_NO AND "
                                         "B.RT_ITM = TF_QEN.ITM");
    // Taken is the total of two sources: the uses of the advance in TF_QEN1 and the parts of bills
    // in TF_CLS1. Uses of 200 and parts of 300 give 500.
    const auto taken = [&](const char* field) {
        return d.plus(QStringLiteral("COALESCE((SELECT %1%2), 0)").arg(d.sum(QStringLiteral("U.") + QLatin1String(field)), uses),
                      QStringLiteral("COALESCE((SELECT %1%2), 0)").arg(d.sum(QStringLiteral("B.") + QLatin1String(field)), parts));
    };
    // The bill currency may decide only for lines with a currency whose customer has ID2_TAX 'T'.
    // Elsewhere both bill amounts could be 0, and their equality would mark an advance as written
    // off that is still open locally.
    const QString foreign = QStringLiteral("(COALESCE(TF_QEN.CUR_ID, '') <> '' AND EXISTS (SELECT 1 FROM CUST C WHERE "
                                           "C.CUS_NO = TF_QEN.CUS_NO AND C.ID2_TAX = 'T'))");
    // CLS_ID compares the taken expressions themselves, not the columns just set, since the
    // right-hand sides of an UPDATE see the old column values in standard SQL. Both currencies are
    // rounded to the same places.
    Sql s(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = %1, AMT_CLS = %2, CLS_ID = CASE WHEN %3 = %4 OR (%5 AND %6 = %7) THEN 'T' "
                         "ELSE 'F' END WHERE IRP_ID = 'T' AND EXISTS (SELECT 1%8)")
              .arg(taken("AMTN_CLS"), taken("AMT_CLS"), d.round(full(QStringLiteral("AMTN_"), QStringLiteral("AMTN")), places),
                   d.round(taken("AMTN_CLS"), places), foreign, d.round(full(QStringLiteral("AMT_"), QStringLiteral("AMT")), places),
                   d.round(taken("AMT_CLS"), places), parts));
    // The extra condition is appended straight after the WHERE clause, so it must be empty or
    // bring its own leading AND.
    return s.add(onCusNo);
}

}  // namespace qen::earlier
