/*
 * Fills two in-memory tables with a statement of receivables: a head row per customer and, per
 * listed item, its detail rows followed by a summary row. PrepareConditions puts the typed ranges
 * in order and is to be called before Build, which does not call it. Build turns the conditions
 * into one SQL condition, shared by the reads of items and of source bill lines, and loads the
 * names in batches before it handles the first item. Items arrive either from a held, sorted list
 * or straight from the query, and both ways pass through the same lambda, which relies on a
 * customer's items being adjacent. A cancelled run returns false and keeps the rows filled so far.
 */
#include "mail/ReceivableStatement.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "common/Rights.h"
#include "mail/ArpRequests.h"
#include "ResultRow.h"

namespace qen {

namespace {

const FieldType S = FieldType::String, N = FieldType::Decimal, D = FieldType::DateTime, I = FieldType::Integer;

// The column lists are expanded twice, into the enum of indexes and into the addField calls, so an
// index always equals the column's position. Add or move a column here and both follow.
#define HEAD_FIELDS(X)                                                                                              \
    X(CUS_NO, S, 12) X(CUS_NAME, S, 50) X(CUS_ADR, S, 100) X(CUS_TEL, S, 20) X(CUS_REM, S, 100) X(TableHead, S, 50) \
    X(CMP_NAME, S, 40) X(SAL_NAME, S, 20)
// The last eight columns are two blocks of four in the same order: AMTN, AMTN_Rcv, AMT, AMT_Rcv,
// first with _QC and then with _BQ. Build writes them by offset from the first of a block, so the
// order within a block must stay.
#define BODY_FIELDS(X)                                                                                              \
    X(CUS_NO, S, 12) X(ITM, I, 0) X(BIL_DD, D, 0) X(BIL_NO, S, 13) X(ARP_NO, S, 10) X(TYPE, S, 20) X(PRD_NO, S, 20) \
    X(PRD_NAME, S, 10) X(UNIT_NAME, S, 10) X(CUR_ID, S, 4) X(Exc_RTO, N, 0) X(OPN_ID, S, 1) X(QTY, N, 0)            \
    X(UP, N, 0) X(AMTN, N, 0) X(AMTN_Rcv, N, 0) X(AMTN_NO, N, 0) X(AMT, N, 0) X(AMT_Rcv, N, 0) X(AMT_NO, N, 0)       \
    X(DIS_CNT, N, 0) X(TAX, N, 0) X(INV_NO, S, 10) X(AMTN_QC, N, 0) X(AMTN_Rcv_QC, N, 0) X(AMT_QC, N, 0)             \
    X(AMT_Rcv_QC, N, 0) X(AMTN_BQ, N, 0) X(AMTN_Rcv_BQ, N, 0) X(AMT_BQ, N, 0) X(AMT_Rcv_BQ, N, 0)

enum Hf {
#define X(name, type, size) h##name,
    HEAD_FIELDS(X)
#undef X
        hCount
};
enum Bf {
#define X(name, type, size) b##name,
    BODY_FIELDS(X)
#undef X
        bCount
};

using Row = QVariantList;

}  // namespace

QenReceivableStatement::QenReceivableStatement(CompanyContext& ctx) : ctx_(ctx) {}

QString QenReceivableStatement::text(int n) const { return LoadFormResourceStr(ctx_, QStringLiteral("QENALB"), n); }

QString QenReceivableStatement::TotalMask(int places) { return NumberDisplayFormat(places); }

void QenReceivableStatement::defineHead(MMemTable& head) {
#define X(name, type, size) head.addField({QStringLiteral(#name), type, size});
    HEAD_FIELDS(X)
#undef X
}

void QenReceivableStatement::defineBody(MMemTable& body) {
#define X(name, type, size) body.addField({QStringLiteral(#name), type, size});
    BODY_FIELDS(X)
#undef X
}

bool QenReceivableStatement::PrepareConditions(const QDate& today) {
    // The empty dates are handled before the date range is put in order. The results are gathered
    // with |= rather than ||, so that a change in one step does not keep the next from running.
    bool changed = FillThisMonth(ctx_, fromDate, toDate, today);
    changed |= PrepareDateRange(ctx_, fromDate, toDate, today);
    changed |= SwapReversedRanges({{&fromCust, &toCust}, {&fromSal, &toSal}, {&fromDep, &toDep}});
    return changed;
}

// The From date is deliberately absent from the condition: items before it are still read, and
// Build sorts them into the earlier ones by comparing dates itself.
Sql QenReceivableStatement::itemCondition() const {
    Sql c;
    const QDate to = TypedDate(ctx_, toDate);
    const QString date = dateItem == 1 ? QStringLiteral("A.PAY_DD") : QStringLiteral("A.BIL_DD");
    // The bound is the start of the day after To, so items with a time on the last day are
    // included: To 31 March gives "< 1 April 00:00". Opening items pass whatever their date; other
    // items without a date fail the comparison and drop out once To is set.
    if (to.isValid()) c.add(QStringLiteral(" AND (A.OPN_ID = '1' OR %1 < ?)").arg(date), {QDateTime(to.addDays(1), QTime(0, 0))});
    if (!fromCust.isEmpty() || !toCust.isEmpty()) {
        // The "1 = 1" gives the appended range condition something to follow. The outer bracket
        // keeps the OR of the subordinate customers from escaping the date condition before it and
        // the salesman and department conditions after it.
        c.add(QStringLiteral(" AND (1 = 1"));
        c += CodeRangeCondition(QStringLiteral("A.CUS_NO"), fromCust, toCust, true);
        if (includeSons) {
            // The members of the parents in the range, unless a member is a parent itself.
            c.add(QStringLiteral(" OR A.CUS_NO IN (SELECT T.CUST_DW FROM CUST_CHK T WHERE 1 = 1"));
            c += CodeRangeCondition(QStringLiteral("T.CUST_UP"), fromCust, toCust, false);
            c.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM CUST_CHK P WHERE P.CUST_UP = T.CUST_DW))"));
        }
        c.add(QStringLiteral(")"));
    }
    c += CodeRangeCondition(QStringLiteral("A.SAL_NO"), fromSal, toSal, true);
    c += CodeRangeCondition(QStringLiteral("A.DEP"), fromDep, toDep, false);
    return c;
}

bool QenReceivableStatement::Build(MMemTable& head, MMemTable& body) {
    // The fourth character of the rights must be Y. This is tested before the tables are touched,
    // so a refusal leaves their contents as they were.
    const QString rights = GetProgramRights(ctx_, QStringLiteral("QENALB"));
    if (rights.size() < 4 || rights[3] != u'Y')
        throw DataSetError(LoadFormResourceStr(ctx_, QStringLiteral("QEN"), 14).arg(QStringLiteral("QENALB")));
    built_ = false;
    for (MMemTable* t : {&head, &body}) {
        t->close();
        t->clearFields();
        t->setPackedRows(true);  // a run over many items holds its rows packed
    }
    defineHead(head), defineBody(body);
    head.open(), body.open();

    const Sql where = itemCondition();
    const QDate from = TypedDate(ctx_, fromDate), to = TypedDate(ctx_, toDate);
    const bool pay = dateItem == 1;
    // Customer, opening flag, chosen date (empty first), bill id and number: read in that order
    // and passed on as read; when the parents take their members' items, held and sorted here.
    const QString orderBy =
        QStringLiteral("A.CUS_NO, A.OPN_ID, %1 NULLS FIRST, A.BIL_ID, A.BIL_NO, A.ARP_NO").arg(pay ? "A.PAY_DD" : "A.BIL_DD");
    // A single span without a lower bound, so index 0 of an item's cleared amounts holds what was
    // received up to To, receipts before From included.
    const QList<ClearingSpan> spans{{QDate(), to, !to.isValid()}};
    // Of every customer the items are most of the table: their clearings are summed whole.
    const bool everyCustomer = ArpEveryCustomer(fromCust, toCust);
    QList<ArpItem> items;
    QStringList customers;
    int total = 0;
    if (includeSons) {
        items = ReadArpItems(ctx_, where, orderBy, spans, everyCustomer);
        const CustomerTree tree = ReadCustomerTree(ctx_, fromCust, toCust, true);
        // Giving the items their parent's number breaks the order the query delivered, since a
        // member's items now belong among those of another customer.
        for (ArpItem& i : items) i.cusNo = tree.parentOf(i.cusNo);
        // Repeats orderBy field by field, including empty dates first. Keep the two in step, or
        // the statement's order will depend on includeSons.
        const auto order = [pay](const ArpItem& a, const ArpItem& b) {
            if (a.cusNo != b.cusNo) return a.cusNo < b.cusNo;
            if (a.opnId != b.opnId) return a.opnId < b.opnId;
            const QDate da = a.date(pay), db = b.date(pay);
            if (da.isValid() != db.isValid()) return !da.isValid();
            if (da != db) return da < db;
            if (a.bilId != b.bilId) return a.bilId < b.bilId;
            if (a.bilNo != b.bilNo) return a.bilNo < b.bilNo;
            return a.arpNo < b.arpNo;
        };
        if (!std::is_sorted(items.begin(), items.end(), order)) std::sort(items.begin(), items.end(), order);
        // Equal customer numbers are adjacent after the sort, so comparing with the last one is
        // enough to keep the list free of duplicates.
        for (const ArpItem& i : items)
            if (customers.isEmpty() || customers.last() != i.cusNo) customers << i.cusNo;
        total = int(items.size());
    } else {
        // The customers and the number of their items, for the names and the progress.
        Sql count(QStringLiteral("SELECT A.CUS_NO, COUNT(*) FROM MF_ARP A WHERE A.ARP_ID = '1'"));
        count += where;
        count.add(QStringLiteral(" GROUP BY A.CUS_NO"));
        QSqlQuery q = Database::exec(ctx_.orvData(), count);
        while (q.next()) customers << q.value(0).toString().trimmed(), total += q.value(1).toInt();
    }
    const QStringList salesIds{QStringLiteral("SA"), QStringLiteral("SB"), QStringLiteral("SD")};
    const QStringList loanIds{QStringLiteral("LN"), QStringLiteral("LB")};
    const auto sales = ReadSourceLines(ctx_, SourceTable::Sales, where, salesIds);
    const auto loans = ReadSourceLines(ctx_, SourceTable::Loans, where, loanIds);
    const auto lz = ReadSourceLines(ctx_, SourceTable::Lz, where);

    QStringList productKeys;
    // The lines of LZ bills are left out because no product is shown for them.
    for (const auto* lines : {&sales, &loans})
        for (const QList<SourceLine>& ls : *lines)
            for (const SourceLine& l : ls)
                if (!l.prdNo.isEmpty()) productKeys << l.prdNo;
    productKeys.removeDuplicates();
    // The columns are addressed by position further down: 0 is the name, 1 and 2 the addresses, 3
    // the telephone, 4 the remark and 5 the salesman. The salesman on the head therefore comes
    // from the customer's record, not from the items.
    const auto cust = ReadMasterRows(ctx_.orvData(), QStringLiteral("CUST"), QStringLiteral("CUS_NO"),
                                     {QStringLiteral("SNM"), QStringLiteral("ADR1"), QStringLiteral("ADR2"), QStringLiteral("TEL1"),
                                      QStringLiteral("REM"), QStringLiteral("SAL")},
                                     customers);
    QStringList salesmen;
    for (const QVariantList& c : cust) salesmen << c.value(5).toString().trimmed();
    salesmen.removeAll(QString());
    salesmen.removeDuplicates();
    const auto salm = ReadMasterRows(ctx_.orvData(), QStringLiteral("SALM"), QStringLiteral("SAL_NO"), {QStringLiteral("NAME")}, salesmen);
    const auto prdt = ReadMasterRows(ctx_.orvData(), QStringLiteral("PRDT"), QStringLiteral("PRD_NO"),
                                     {QStringLiteral("SNM"), QStringLiteral("UT"), QStringLiteral("PK2_UT"), QStringLiteral("PK3_UT")},
                                     productKeys);

    const QString summaryLabel = text(14003), earlierKind = text(15001);
    // The semicolon-separated text holds one label per dateItem; the first two characters of the
    // chosen label are cut off before the period is appended.
    const QString heading = text(12001).split(u';').value(dateItem).mid(2) + u':' + PeriodHeading(fromDate, toDate);
    QHash<QString, QString> kinds;
    // Looks each bill kind up once and keeps the result. When the lookup hands back the id itself,
    // the name is left empty.
    auto kindName = [&](const QString& id) {
        auto it = kinds.find(id);
        if (it == kinds.end()) {
            const QString r = GetRemarkByLanguage(ctx_, id);
            it = kinds.insert(id, r == id ? QString() : r);
        }
        return *it;
    };

    QSet<QString> withoutItems;
    ResultRow x(body);
    int n = 0, itm = 0;
    QString current;
    // One item's rows; false when cancelled.
    const auto add = [&](const ArpItem& r) {
        if (progress && !progress(n++, total, r.cusNo)) return false;
        // A change of customer number starts a new head row and restarts the item numbering. Were
        // a customer's items not adjacent, the customer would get several heads.
        if (r.cusNo != current) {
            current = r.cusNo, itm = 0;
            Row h(hCount);
            const QVariantList c = cust.value(r.cusNo);
            h[hCUS_NO] = r.cusNo, h[hTableHead] = heading, h[hCMP_NAME] = ctx_.record.CompName;
            // A customer without a master record still gets a head row, with its number, the
            // heading and the company name.
            if (!c.isEmpty()) {
                h[hCUS_NAME] = c.value(0).toString() + u'(' + r.cusNo + u')';
                h[hCUS_ADR] = addressItem == 1 ? c.value(1) : c.value(2);
                h[hCUS_TEL] = c.value(3), h[hCUS_REM] = c.value(4);
                h[hSAL_NAME] = salm.value(c.value(5).toString().trimmed()).value(0);
            }
            head.appendRow(h);
            withoutItems.insert(r.cusNo);
        }
        if (!closedItems && r.closeId == u"T") return true;
        if (leaveOutEmpty) withoutItems.remove(r.cusNo);
        const QDate chosen = r.date(pay);
        // Earlier means an opening item or one dated before From. An item without a date counts as
        // earlier only through its opening flag.
        const bool earlier = r.opnId == u"1" || (chosen.isValid() && chosen < from);
        if (earlier && !earlierItems) return true;
        const QString opn = earlier ? QStringLiteral("1") : QStringLiteral("2");
        // The asterisk marks the bill number of an earlier item.
        const QString billNo = earlier && !r.bilNo.isEmpty() ? u'*' + r.bilNo : r.bilNo;
        // Detail amounts of these kinds are shown with the opposite sign; the summary row takes
        // the item's own amounts unchanged.
        const bool negative = r.bilId == u"SB" || r.bilId == u"SD" || r.bilId == u"LB";
        Decimal q(0);
        QString invoice = r.invNo;
        // The bill kind picks the table of source lines. Kinds without one leave the pointer null
        // and get a single detail row made from the item itself.
        const QHash<QString, QList<SourceLine>>* table =
            salesIds.contains(r.bilId) ? &sales : loanIds.contains(r.bilId) ? &loans : r.bilId == u"LZ" ? &lz : nullptr;
        if (table) {
            int lines = 0;
            for (const SourceLine& l : table->value(SourceKey(r.bilId, r.bilNo))) {
                if (!l.hasHead) continue;
                x.text(bCUS_NO, r.cusNo), x.whole(bITM, ++itm), x.text(bOPN_ID, opn), x.text(bARP_NO, r.arpNo);
                // Date, bill number and kind appear on the first line of a bill only.
                if (lines++ == 0) x.day(bBIL_DD, chosen), x.text(bBIL_NO, billNo), x.text(bTYPE, kindName(r.bilId));
                if (products && r.bilId != u"LZ") {
                    const QVariantList p = prdt.value(l.prdNo);
                    x.value(bPRD_NAME, p.value(0)), x.text(bUNIT_NAME, UnitTextOf(p, l.unit, 1));
                    x.decimal(bQTY, l.qty), x.decimal(bUP, l.up);
                    q += l.qty;
                }
                // The local amount includes tax: net 100 and tax 13 give 113, or -113 for a
                // negative kind.
                const Decimal amtn = l.amtnNet + l.tax;
                x.decimal(bAMTN, negative ? -amtn : amtn);
                x.decimal(bExc_RTO, Decimal(1));
                if (!r.curId.isEmpty()) {
                    Decimal amt = l.amt;
                    // For tax kind 3 the tax is converted at the item's rate and added: amount
                    // 1000, tax 130 and rate 6.5 give 1000 + 20 = 1020. A zero rate skips this and
                    // so avoids the division.
                    if (l.taxId == u"3" && !r.excRto.isZero()) amt = l.tax / r.excRto + l.amt;
                    x.text(bCUR_ID, r.curId), x.decimal(bExc_RTO, r.excRto), x.decimal(bAMT, negative ? -amt : amt);
                }
                if (salesIds.contains(r.bilId)) x.decimal(bDIS_CNT, l.disCnt), x.decimal(bTAX, l.tax), x.text(bINV_NO, r.invNo);
                x.end();
            }
            // Without a detail line the summary carries no invoice number either.
            if (lines == 0) invoice.clear();
        } else {
            x.text(bCUS_NO, r.cusNo), x.whole(bITM, ++itm), x.day(bBIL_DD, chosen), x.text(bOPN_ID, opn), x.text(bBIL_NO, billNo);
            x.text(bARP_NO, r.arpNo), x.text(bTYPE, earlier ? earlierKind : kindName(r.bilId)), x.decimal(bAMTN, r.amtn);
            x.decimal(bExc_RTO, Decimal(1));
            if (!r.curId.isEmpty()) x.text(bCUR_ID, r.curId), x.decimal(bExc_RTO, r.excRto), x.decimal(bAMT, r.amt);
            x.decimal(bTAX, r.tax), x.text(bINV_NO, r.invNo);
            x.end();
        }
        // The item's summary: its amount, received up to To and what remains.
        const Decimal rcvN = r.clearedN[0], rcvF = r.clearedF[0];
        x.text(bCUS_NO, r.cusNo), x.whole(bITM, ++itm), x.text(bBIL_NO, summaryLabel);
        if (products && !q.isZero()) x.decimal(bQTY, q);
        if (!r.amtn.isZero()) x.decimal(bAMTN, r.amtn);
        if (!r.amt.isZero()) x.decimal(bAMT, r.amt);
        // What remains is the amount less the receipts: 1000 with 300 received leaves 700, worked
        // out separately for the local and the bill currency.
        x.decimal(bAMTN_Rcv, rcvN), x.decimal(bAMT_Rcv, rcvF), x.decimal(bAMTN_NO, r.amtn - rcvN), x.decimal(bAMT_NO, r.amt - rcvF);
        // Picks the first column of the _QC block for earlier items and of the _BQ block for those
        // of the period; k + 1 to k + 3 reach the other three, so totals over each block stay
        // apart.
        const int k = earlier ? bAMTN_QC : bAMTN_BQ;
        x.decimal(k, r.amtn), x.decimal(k + 1, rcvN), x.decimal(k + 2, r.amt), x.decimal(k + 3, rcvF);
        // On the summary row the product name column carries the invoice number.
        if (!invoice.isEmpty()) x.text(bPRD_NAME, invoice);
        x.end();
        return true;
    };
    if (includeSons) {
        for (const ArpItem& r : items)
            if (!add(r)) return false;
    } else {
        // The callback's result is kept here as well, because after the loop a cancelled read must
        // be told from one that reached its end.
        bool going = true;
        ForEachArpItem(
            ctx_, where, orderBy, spans, [&](ArpItem& r) { return going = add(r); }, everyCustomer);
        if (!going) return false;
    }
    if (leaveOutEmpty && !withoutItems.isEmpty()) {
        // The head rows of customers without listed items go; they have no body rows.
        QList<QVariantList> kept;
        // The rows to keep are copied out before the table is emptied, then appended again in
        // their old order.
        for (int i = 0; i < head.recordCount(); ++i)
            if (!withoutItems.contains(head.rowValue(i, hCUS_NO).toString())) {
                QVariantList v;
                for (int f = 0; f < hCount; ++f) v << head.rowValue(i, f);
                kept << v;
            }
        head.emptyTable();
        for (const QVariantList& v : kept) head.appendRow(v);
    }
    // Set as the last step, so a cancelled run or an exception after the reset leaves it false.
    built_ = true;
    return true;
}

}  // namespace qen
