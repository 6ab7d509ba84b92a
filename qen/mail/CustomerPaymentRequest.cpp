/*
 * Fills a head table with one row per customer request and a body table with its rows: an amount
 * brought forward, then the items of the period. Build first sums earlier items and clearings per
 * customer and counts the period's items, then loads bill lines and master data, and at last
 * streams the items. A request is written once its counted items have arrived, in customer order,
 * by summary in the short form or by request itself when details is set. PrepareConditions
 * completes the typed conditions and belongs before Build. The item condition and the period
 * conditions are shared by the queries and must stay the same in them.
 */
#include "mail/CustomerPaymentRequest.h"

#include <algorithm>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "common/Lookups.h"
#include "common/Rights.h"
#include "mail/ArpRequests.h"
#include "ResultRow.h"

namespace qen {

namespace {

const FieldType S = FieldType::String, N = FieldType::Decimal, D = FieldType::DateTime, I = FieldType::Integer;

// The list expands twice, into the h... indexes and into the addField calls, so an index always
// matches its column. Add or move a field only here. The name also becomes the field's name in the
// table, with its spelling and case.
#define HEAD_FIELDS(X)                                                                                                \
    X(CUS_NO, S, 12) X(CUS_NAME, S, 50) X(CUS_ADR, S, 200) X(CUS_TEL, S, 20) X(CMP_NAME, S, 50) X(CMP_ADR, S, 200)   \
    X(TableHead, S, 50) X(Standard_Date, D, 0)
// Works like the head list, with indexes starting with b. RBIL_DD and RBIL_NO serve as sort keys:
// they stay filled on rows whose BIL_DD and BIL_NO are blanked for display.
#define BODY_FIELDS(X)                                                                                                \
    X(CUS_NO, S, 12) X(RBIL_DD, D, 0) X(RBIL_NO, S, 12) X(ARP_NO, S, 10) X(LINE, I, 0) X(PRD_NO, S, 20)               \
    X(PRD_NAME, S, 40) X(CUS_NO1, S, 12) X(ARP_ID, S, 1) X(OPN_ID, S, 1) X(BIL_DD, D, 0) X(BIL_NO, S, 12)              \
    X(PAY_DD, D, 0) X(TYPE, S, 10) X(BAT_NO, S, 20) X(INV_NO, S, 10) X(SAL_NO, S, 12) X(DEP, S, 4) X(AMTN, N, 0)        \
    X(AMTN_NET, N, 0) X(TAX, N, 0) X(AMTN_BALANCE, N, 0) X(SAL_REM, S, 80) X(REM, S, 80) X(QTY, N, 0) X(UP, N, 0)      \
    X(UNIT_NAME, S, 10) X(PRD_REM, S, 40) X(Bil_ID, S, 10) X(AMTN_Rcv, N, 0) X(Tax_Flag, S, 1) X(AMTN_Int, N, 0)      \
    X(AMTN_Rcv_Int, N, 0) X(Bil_ITM, I, 0)

// hCount and, below, bCount come last and so equal the number of fields, the length of a fresh
// row.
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

QVariant dec(const Decimal& d) { return d.toVariant(); }
// An invalid date is stored as null, which before sorts ahead of every real date.
QVariant at(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }
// Null counts as 0, as for a sum over no rows or a row without a clearing.
Decimal decOf(const QVariant& v) { return v.isNull() ? Decimal(0) : Decimal::fromStored(v); }
using Row = QVariantList;

// Index order of a customer's rows: empty sort dates first, then sort number, item, line.
bool before(const Row& a, const Row& b) {
    // A tax row has the bill's number with a T added, so "100" comes before "100T" on the same
    // day. Rows equal in all three keys keep the order they were added in, because the sort is
    // stable.
    const QDateTime da = a[bRBIL_DD].toDateTime(), db = b[bRBIL_DD].toDateTime();
    if (da.isValid() != db.isValid()) return !da.isValid();
    if (da != db) return da < db;
    if (a[bRBIL_NO].toString() != b[bRBIL_NO].toString()) return a[bRBIL_NO].toString() < b[bRBIL_NO].toString();
    return a[bARP_NO].toString() < b[bARP_NO].toString();
}

}  // namespace

QenCustomerPaymentRequest::QenCustomerPaymentRequest(CompanyContext& ctx) : ctx_(ctx) {}

QString QenCustomerPaymentRequest::text(const QString& set, int n) const { return LoadFormResourceStr(ctx_, set, n); }

// The table must be closed and without fields at this point; Build sees to that before it calls
// this and defineBody.
void QenCustomerPaymentRequest::defineHead(MMemTable& head) {
#define X(name, type, size) head.addField({QStringLiteral(#name), type, size});
    HEAD_FIELDS(X)
#undef X
}

void QenCustomerPaymentRequest::defineBody(MMemTable& body) {
#define X(name, type, size) body.addField({QStringLiteral(#name), type, size});
    BODY_FIELDS(X)
#undef X
}

bool QenCustomerPaymentRequest::PrepareConditions(const QDate& today) {
    // The steps are joined with |= and not with ||, so that each one runs even when an earlier one
    // has already changed something. The result tells whether any of them did.
    bool changed = FillThisMonth(ctx_, fromDate, toDate, today);
    changed |= PrepareDateRange(ctx_, fromDate, toDate, today);
    changed |= SwapReversedRanges({{&fromCust, &toCust}, {&fromSal, &toSal}, {&fromDep, &toDep}});
    return changed;
}

// Returns a fragment that starts with AND and names the item table A, so it can only follow an
// existing condition on that alias. The values travel with the text in the order of their question
// marks.
Sql QenCustomerPaymentRequest::itemCondition() const {
    Sql c;
    const QDate to = TypedDate(ctx_, toDate);
    const QString date = settlementDate ? QStringLiteral("A.PAY_DD") : QStringLiteral("A.BIL_DD");
    // The day after To with "less than" keeps items that carry a time of day: To 31 March becomes
    // before 1 April, 0:00. Opening items pass whatever their date.
    if (to.isValid()) c.add(QStringLiteral(" AND (A.OPN_ID = '1' OR %1 < ?)").arg(date), {QDateTime(to.addDays(1), QTime(0, 0))});
    // The parenthesis opened here also encloses the test on subordinates below and is closed after
    // it; otherwise its OR would bypass the other conditions.
    c.add(QStringLiteral(" AND (A.CUS_NO IN (SELECT U.CUS_NO FROM CUST U WHERE 1 = 1"));
    c += CodeRangeCondition(QStringLiteral("U.CUS_NO"), fromCust, toCust, false);
    c.add(QStringLiteral(")"));
    if (includeSons) {
        // Takes in the members (CUST_DW) whose parent (CUST_UP) lies in the range, even if their
        // own number lies outside it.
        c.add(QStringLiteral(" OR A.CUS_NO IN (SELECT T.CUST_DW FROM CUST_CHK T WHERE 1 = 1"));
        c += CodeRangeCondition(QStringLiteral("T.CUST_UP"), fromCust, toCust, false);
        c.add(QStringLiteral(")"));
    }
    c.add(QStringLiteral(")"));
    c += CodeRangeCondition(QStringLiteral("A.SAL_NO"), fromSal, toSal, true);
    c += CodeRangeCondition(QStringLiteral("A.DEP"), fromDep, toDep, false);
    // A customer's characteristics tested apart, so that one with several still gives its items once.
    if (!fromDsc.isEmpty() || !toDsc.isEmpty()) {
        c.add(QStringLiteral(" AND EXISTS (SELECT 1 FROM CUST_DSC G WHERE G.CUS_NO = A.CUS_NO"));
        c += CodeRangeCondition(QStringLiteral("G.DSC_NO"), fromDsc, toDsc, false);
        c.add(QStringLiteral(")"));
    }
    return c;
}

bool QenCustomerPaymentRequest::Build(MMemTable& head, MMemTable& body) {
    const QString rights = GetProgramRights(ctx_, QStringLiteral("QENALA"));
    // The fourth letter of the rights must be Y. The check comes before the tables are touched, so
    // a refused call leaves them as they were.
    if (rights.size() < 4 || rights[3] != u'Y')
        throw DataSetError(text(QStringLiteral("QEN"), 14).arg(QStringLiteral("QENALA")));
    // Stays false until the very end, so a run that throws or is cancelled does not count as
    // built.
    built_ = false;
    for (MMemTable* t : {&head, &body}) {
        t->close();
        t->clearFields();
        t->setPackedRows(true);  // a run over many items holds its rows packed
    }
    // The fields have to be defined between clearFields and open.
    defineHead(head), defineBody(body);
    head.open(), body.open();

    const Sql where = itemCondition();
    const QDate from = TypedDate(ctx_, fromDate), to = TypedDate(ctx_, toDate);
    const QString date = settlementDate ? QStringLiteral("A.PAY_DD") : QStringLiteral("A.BIL_DD");
    // The tree is read only when members are gathered under their parents; otherwise requestOf
    // returns the customer unchanged.
    const CustomerTree tree = includeSons ? ReadCustomerTree(ctx_, fromCust, toCust) : CustomerTree{};
    const auto requestOf = [&](const QString& own) { return includeSons ? tree.parentOf(own) : own; };
    // The earlier and opening items, and those of the period.
    const Sql earlier = from.isValid() ? Sql(QStringLiteral("(A.OPN_ID = '1' OR %1 < ?)").arg(date), {at(from)})
                                       : Sql(QStringLiteral("A.OPN_ID = '1'"));
    // An undated item of kind 2 fails both comparisons with From, as a comparison with null is not
    // true in SQL. IS NOT NULL leaves the same items out when there is no From.
    const Sql inPeriod = from.isValid() ? Sql(QStringLiteral("A.OPN_ID = '2' AND %1 >= ?").arg(date), {at(from)})
                                        : Sql(QStringLiteral("A.OPN_ID = '2' AND %1 IS NOT NULL").arg(date));

    // Per customer of the items: what the earlier items bring forward (the opening items'
    // clearings whenever they were, the others' up to To) and how many items the period has.
    struct Forward {
        Decimal amount{0}, cleared{0};
        // This is the number of items send waits for, so it must be counted with the same
        // condition the items are later read with.
        int periodItems = 0;
    };
    // The map keeps its keys sorted, and that order becomes the order of the requests.
    QMap<QString, Forward> forward;  // by the request's customer
    {
        const Dialect d = ctx_.dialect();
        // The same tests inside the sums, the date compared as a text on SQLite.
        const QString compared = ArpComparedDate(ctx_, date);
        const Sql earlierCase = from.isValid() ? Sql(QStringLiteral("(A.OPN_ID = '1' OR %1 < ?)").arg(compared), {at(from)}) : earlier;
        const Sql inPeriodCase = from.isValid() ? Sql(QStringLiteral("A.OPN_ID = '2' AND %1 >= ?").arg(compared), {at(from)}) : inPeriod;
        // Both figures come from one pass over the items. The values are added in the order their
        // placeholders stand in the text: those of the first CASE, those of the second, then those
        // of the item condition.
        Sql items(QStringLiteral("SELECT A.CUS_NO, %1").arg(d.sum(QStringLiteral("CASE WHEN %1 THEN A.AMTN END").arg(earlierCase.text))),
                  earlierCase.values);
        items += Sql(QStringLiteral(", SUM(CASE WHEN %1 THEN 1 ELSE 0 END) FROM MF_ARP A WHERE A.ARP_ID = '1'").arg(inPeriodCase.text),
                     inPeriodCase.values);
        // The fragment begins with AND, so it needs the WHERE on ARP_ID in front of it.
        items += where;
        items.add(QStringLiteral(" GROUP BY A.CUS_NO"));
        QSqlQuery q = Database::exec(ctx_.orvData(), items);
        while (q.next()) {
            // Added up and not assigned, because several members can fall to the same parent. The
            // lookup also creates the entry, so a customer with items only in the period gets one
            // as well.
            Forward& f = forward[requestOf(q.value(0).toString().trimmed())];
            f.amount += decOf(q.value(1)), f.periodItems += q.value(2).toInt();
        }
        // Several statements may come back; their results are added together per request.
        for (const Sql& cleared : ArpClearedSums(ctx_, where + Sql(QStringLiteral(" AND ")) + earlier, QStringLiteral("A.CUS_NO"),
                                                 {QDate(), to, true}, true)) {
            q = Database::exec(ctx_.orvData(), cleared);
            while (q.next()) forward[requestOf(q.value(0).toString().trimmed())].cleared += decOf(q.value(1));
        }
    }
    // Taken only now that the map is complete, so the names are read for every request and for no
    // other customer.
    const QStringList customerKeys = forward.keys();
    const QStringList salesIds{QStringLiteral("SA"), QStringLiteral("SB"), QStringLiteral("SD")};
    const QStringList loanIds{QStringLiteral("LN"), QStringLiteral("LB")};
    const auto sales = ReadSourceLines(ctx_, SourceTable::Sales, where, salesIds);
    const auto loans = ReadSourceLines(ctx_, SourceTable::Loans, where, loanIds);
    const auto expenses = ReadSourceLines(ctx_, SourceTable::Expense, where, {QStringLiteral("ER")});

    // Only sales and loan lines name products whose units are needed; expense lines are shown by
    // their idxName or idxNo.
    QStringList productKeys;
    for (const auto* lines : {&sales, &loans})
        for (const QList<SourceLine>& ls : *lines)
            for (const SourceLine& l : ls)
                if (!l.prdNo.isEmpty()) productKeys << l.prdNo;
    productKeys.removeDuplicates();
    // The order of the columns matters: the head rows read them by position, 0 for the name, 1 for
    // the address, 2 for the telephone.
    const auto cust = ReadMasterRows(ctx_.orvData(), QStringLiteral("CUST"), QStringLiteral("CUS_NO"),
                                     {QStringLiteral("NAME"), QStringLiteral("ADR2"), QStringLiteral("TEL1")}, customerKeys);
    const auto prdt = ReadMasterRows(ctx_.orvData(), QStringLiteral("PRDT"), QStringLiteral("PRD_NO"),
                                     {QStringLiteral("UT"), QStringLiteral("PK2_UT"), QStringLiteral("PK3_UT")}, productKeys);
    const QVariantList comp = Database::firstRow(ctx_.system(), Sql("SELECT NAME, CMP_ADR FROM COMP WHERE COMPNO = ?", {ctx_.record.CompNo}));

    const QString taxWord = text(QStringLiteral("ORVEI1"), 12005), received = text(QStringLiteral("QENBK"), 10059);
    const QString broughtForward = QStringLiteral("**") + text(QStringLiteral("QENAL"), 10011) + QStringLiteral("**");
    const QString heading = PeriodHeading(fromDate, toDate);
    QHash<QString, QString> kinds;
    // Each kind is looked up once and remembered. When the lookup gives back the id itself, there
    // is no name for it and the column stays blank.
    auto kindName = [&](const QString& id) {
        auto it = kinds.find(id);
        if (it == kinds.end()) {
            const QString r = GetRemarkByLanguage(ctx_, id);
            it = kinds.insert(id, r == id ? QString() : r);
        }
        return *it;
    };
    // The pointer leads into the hash passed in, so the source lines must not change while it is
    // in use.
    auto line = [](const QHash<QString, QList<SourceLine>>& lines, const ArpItem& i, int itm) -> const SourceLine* {
        auto it = lines.find(SourceKey(i.bilId, i.bilNo));
        if (it == lines.end()) return nullptr;
        for (const SourceLine& l : *it)
            if (l.itm == itm) return &l;
        return nullptr;
    };
    auto summaryText = [&](const ArpItem& i) -> QString {
        const SourceLine* l = nullptr;
        if (salesIds.contains(i.bilId)) l = line(sales, i, 1);
        else if (loanIds.contains(i.bilId)) l = line(loans, i, 1);
        else if (i.bilId == u"ER") {
            l = line(expenses, i, i.bilItm);
            return !l ? QString() : l->idxName.isEmpty() ? l->idxNo : l->idxName;
        } else return {};
        if (!l) return {};
        return l->prdName + u' ' + l->qty.toString() + u' ' + UnitTextOf(prdt.value(l->prdNo), l->unit, 0);
    };

    // A request in summary: the row brought forward, then per item its row and its tax row, in
    // the body's order, written packed.
    struct SummaryRow {
        // Points into the period's list, so that list must not be sorted or extended once the
        // summary rows are collected.
        const ArpItem* item;
        QString number;  // RBIL_NO
        bool tax;
    };
    // Shared by all requests and cleared for each, so its storage is reused.
    std::vector<SummaryRow> summaryRows;
    ResultRow out(body);
    const auto summary = [&](const QString& key, const Decimal& b, const Decimal& k, QList<ArpItem>& period) {
        // Nothing is brought forward and nothing falls in the period: no head and no rows are
        // written. True still means that the run goes on.
        if (b.isZero() && period.isEmpty()) return true;
        // Has to come before the pointers below are taken, since sorting moves the items.
        std::stable_sort(period.begin(), period.end(), [](const ArpItem& x, const ArpItem& y) { return x.bilNo < y.bilNo; });
        summaryRows.clear();
        for (const ArpItem& i : period) {
            summaryRows.push_back({&i, i.bilNo, false});
            if (!i.tax.isZero()) summaryRows.push_back({&i, i.bilNo + u'T', true});
        }
        // Follows the same order as before does for the detailed form; a change to one belongs in
        // the other too.
        std::stable_sort(summaryRows.begin(), summaryRows.end(), [](const SummaryRow& x, const SummaryRow& y) {
            const QDate dx = x.item->bilDd, dy = y.item->bilDd;
            if (dx.isValid() != dy.isValid()) return !dx.isValid();
            if (dx != dy) return dx < dy;
            if (x.number != y.number) return x.number < y.number;
            return x.item->arpNo < y.item->arpNo;
        });
        Row h(hCount);
        const QVariantList cu = cust.value(key);
        h[hCUS_NO] = key, h[hCUS_NAME] = cu.value(0), h[hCUS_ADR] = cu.value(1), h[hCUS_TEL] = cu.value(2);
        h[hCMP_NAME] = comp.value(0), h[hCMP_ADR] = comp.value(1), h[hTableHead] = heading;
        head.appendRow(h);
        out.text(bCUS_NO, key), out.text(bCUS_NO1, key), out.text(bPRD_NAME, broughtForward), out.text(bSAL_REM, broughtForward);
        out.decimal(bAMTN, b), out.whole(bLINE, 1);
        if (!k.isZero()) out.text(bREM, received + k.toString());
        out.end();
        int line = 1;
        for (const SummaryRow& r : summaryRows) {
            const ArpItem& i = *r.item;
            out.text(bCUS_NO, key), out.day(bRBIL_DD, i.bilDd), out.text(bRBIL_NO, r.number), out.text(bCUS_NO1, i.cusNo);
            out.text(bBAT_NO, i.batNo), out.text(bARP_ID, QStringLiteral("1")), out.text(bOPN_ID, i.opnId), out.text(bARP_NO, i.arpNo);
            out.text(bSAL_NO, i.salNo), out.text(bDEP, i.dep), out.whole(bLINE, ++line);
            if (r.tax) {
                // A tax row carries only its amount and the tax word, without the bill's number,
                // kind or dates for display.
                out.decimal(bAMTN, i.tax), out.text(bSAL_REM, u'(' + taxWord + u')');
            } else {
                const Decimal rcv = i.clearedN[0];
                out.day(bBIL_DD, i.bilDd), out.text(bBIL_NO, i.bilNo), out.text(bTYPE, kindName(i.bilId)), out.day(bPAY_DD, i.payDd);
                out.text(bBil_ID, i.bilId), out.decimal(bAMTN_Rcv, rcv), out.text(bINV_NO, i.invNo), out.whole(bBil_ITM, i.bilItm);
                out.text(bSAL_REM, summaryText(i));
                // What was cleared is taken off the net row alone, never off the tax row. With net
                // 1000, tax 50 and 1050 cleared the rows show -50 and 50, together 0. The item's
                // own remark appears only when nothing was cleared.
                if (!rcv.isZero()) out.decimal(bAMTN, i.amtnNet - rcv), out.text(bREM, received + rcv.toString());
                else out.decimal(bAMTN, i.amtnNet), out.text(bREM, i.rem);
            }
            out.end();
        }
        return true;
    };
    // One request: its customer and the period's items (of it and its members); false when cancelled.
    int n = 0;
    const auto request = [&](const QString& key, QList<ArpItem>& period) {
        // Cancelling works through the return value: false passes through send and the reading
        // callback and ends the run.
        if (progress && !progress(n++, int(forward.size()), key)) return false;
        const Forward& f = forward[key];
        QList<Row> rows;
        const Decimal a = f.amount, k = f.cleared;
        const Decimal b = a - k;
        // The short form is written completely by summary; what follows builds the detailed one.
        if (!details) return summary(key, b, k, period);
        {
            Row r(bCount);
            r[bCUS_NO] = key, r[bCUS_NO1] = key, r[bPRD_NAME] = broughtForward;
            if (details) {
                // Amount and clearing stay apart here: 500 earlier with 200 cleared gives the
                // balance 300. AMTN_Int and AMTN_Rcv_Int are filled on this row alone, so their
                // sums over a request give the part brought forward.
                r[bAMTN] = dec(a), r[bAMTN_Rcv] = dec(k), r[bAMTN_BALANCE] = dec(b), r[bAMTN_Int] = dec(a), r[bAMTN_Rcv_Int] = dec(k);
            } else {
                r[bSAL_REM] = broughtForward, r[bAMTN] = dec(b);
                if (!k.isZero()) r[bREM] = received + k.toString();
            }
            rows << r;
        }
        std::stable_sort(period.begin(), period.end(), [](const ArpItem& x, const ArpItem& y) { return x.bilNo < y.bilNo; });
        for (const ArpItem& i : period) {
            const Decimal rcv = i.clearedN[0];
            Row r(bCount);
            // Date and number are set twice: the RBIL fields keep the sort order, the BIL fields
            // are shown and later blanked on the bill's further lines.
            r[bCUS_NO] = key, r[bRBIL_DD] = at(i.bilDd), r[bBIL_DD] = at(i.bilDd), r[bRBIL_NO] = i.bilNo, r[bBIL_NO] = i.bilNo;
            r[bCUS_NO1] = i.cusNo, r[bTYPE] = kindName(i.bilId), r[bPAY_DD] = at(i.payDd), r[bBAT_NO] = i.batNo;
            r[bBil_ID] = i.bilId, r[bAMTN_Rcv] = dec(rcv), r[bARP_ID] = QStringLiteral("1"), r[bOPN_ID] = i.opnId;
            r[bARP_NO] = i.arpNo, r[bINV_NO] = i.invNo, r[bSAL_NO] = i.salNo, r[bDEP] = i.dep, r[bBil_ITM] = i.bilItm;
            Decimal amount = i.amtnNet;
            if (!details) {
                r[bSAL_REM] = summaryText(i);
                if (!rcv.isZero()) amount -= rcv, r[bREM] = received + rcv.toString();
                else r[bREM] = i.rem;
            }
            r[bAMTN] = dec(amount);
            rows << r;
            if (i.tax.isZero()) continue;
            Row t(bCount);
            t[bCUS_NO] = key, t[bRBIL_DD] = at(i.bilDd), t[bRBIL_NO] = i.bilNo + u'T', t[bCUS_NO1] = i.cusNo;
            t[bAMTN] = dec(i.tax), t[bBAT_NO] = i.batNo, t[bARP_ID] = QStringLiteral("1"), t[bOPN_ID] = i.opnId;
            t[bARP_NO] = i.arpNo, t[bSAL_NO] = i.salNo, t[bDEP] = i.dep;
            // The bill's id and number tie the tax row to its bill in the grouping below, and the
            // flag T keeps it from being expanded into lines again.
            if (details) t[bBil_ID] = i.bilId, t[bBIL_NO] = i.bilNo, t[bPRD_NAME] = u'(' + taxWord + u')', t[bTax_Flag] = QStringLiteral("T");
            else t[bSAL_REM] = u'(' + taxWord + u')';
            rows << t;
        }
        // Nothing brought forward and nothing in the period: no request, neither head nor rows.
        if (b.isZero() && period.isEmpty()) return true;
        // Starts at the second row so that the one brought forward stays on top.
        std::stable_sort(rows.begin() + 1, rows.end(), before);

        if (details) {
            // Each sales, loan or other-income item becomes the lines of its bill.
            QList<Row> lines;
            for (const Row& r : rows) {
                const QString id = r[bBil_ID].toString();
                const bool expand = r[bTax_Flag].toString() != u"T" &&
                                    (salesIds.contains(id) || loanIds.contains(id) || id == u"ER");
                if (!expand) {
                    lines << r;
                    continue;
                }
                // Lines of SB and SD count against the customer: quantity 3 and amount 90 become
                // -3 and -90, while the unit price keeps its sign.
                const Decimal s(id == u"SB" || id == u"SD" ? -1 : 1);
                const auto& table = salesIds.contains(id) ? sales : loanIds.contains(id) ? loans : expenses;
                for (const SourceLine& l : table.value(SourceKey(id, r[bBIL_NO].toString()))) {
                    // An expense item stands for a single line of its bill, so only the line with
                    // its number is taken.
                    if (id == u"ER" && l.itm != r[bBil_ITM].toInt()) continue;
                    // Every line starts as a copy of the item's row and so repeats its cleared
                    // amount; the grouping below removes the repeats.
                    Row x = r;
                    x[bPRD_NAME] = id == u"ER" ? l.idxName : l.prdName;
                    if (id != u"ER") x[bQTY] = dec(l.qty * s), x[bUP] = dec(l.up);
                    x[bAMTN] = dec(l.amtnNet * s);
                    lines << x;
                }
            }
            // Each bill's rows: its balance on the last of them, what the first names cleared from the rest.
            for (int g = 0; g < lines.size();) {
                // The row brought forward has no bill number and already carries its balance.
                if (lines[g][bBIL_NO].toString().isEmpty()) {
                    ++g;
                    continue;
                }
                // Copies are needed, because the loop blanks these fields on the rows it has
                // passed. The grouping relies on the sort having put the rows of a bill next to
                // each other.
                const QString id = lines[g][bBil_ID].toString(), no = lines[g][bBIL_NO].toString();
                // Lines of 600 and 400 with tax 50 and 300 cleared give the balance 750 on the tax
                // row, while the 300 stays on the first line.
                Decimal sum = decOf(lines[g][bAMTN]), rcv = decOf(lines[g][bAMTN_Rcv]);
                int last = g;
                while (last + 1 < lines.size() && lines[last + 1][bBil_ID].toString() == id && lines[last + 1][bBIL_NO].toString() == no) {
                    Row& x = lines[++last];
                    sum += decOf(x[bAMTN]);
                    // Expense rows come from separate items, each with its own clearing, so these
                    // add up. On other bills the further rows hold copies, which are dropped.
                    if (id == u"ER") rcv += decOf(x[bAMTN_Rcv]);
                    else x[bAMTN_Rcv] = QVariant();
                    x[bBIL_DD] = QVariant(), x[bBIL_NO] = QVariant(), x[bTYPE] = QVariant(), x[bAMTN_BALANCE] = QVariant();
                }
                Row& end = lines[last];
                // Set after the loop, which blanks the balance on every row after the first.
                end[bAMTN_BALANCE] = dec(sum - rcv);
                // Further rows are blanked already; this covers a tax row that forms a group by
                // itself.
                if (end[bTax_Flag].toString() == u"T") end[bBIL_DD] = QVariant(), end[bBIL_NO] = QVariant(), end[bTYPE] = QVariant();
                g = last + 1;
            }
            rows = lines;
        }
        // Numbered only now, since expanding the bills changed the number of rows.
        for (int l = 0; l < rows.size(); ++l) rows[l][bLINE] = l + 1;

        Row h(hCount);
        const QVariantList cu = cust.value(key);
        h[hCUS_NO] = key, h[hCUS_NAME] = cu.value(0), h[hCUS_ADR] = cu.value(1), h[hCUS_TEL] = cu.value(2);
        h[hCMP_NAME] = comp.value(0), h[hCMP_ADR] = comp.value(1), h[hTableHead] = heading;
        head.appendRow(h);
        // The rows are not needed afterwards and are moved into the table.
        for (Row& r : rows) body.appendRow(std::move(r));
        return true;
    };
    // The requests in the order of their customers, each as soon as the items of its period are
    // read (with subordinates a parent waits for those of its members).
    QHash<QString, QList<ArpItem>> pending;
    auto next = forward.cbegin();
    bool going = true;
    // Writes requests strictly in map order and stops at the first one still short of items. If A
    // expects 2 items, B none and C 1, the second item of A releases A and B, and C waits for its
    // own.
    const auto send = [&] {
        for (; going && next != forward.cend(); ++next) {
            auto it = pending.find(next.key());
            const int have = it == pending.end() ? 0 : int(it->size());
            if (have < next->periodItems) return;
            QList<ArpItem> period = it == pending.end() ? QList<ArpItem>() : std::move(*it);
            // The entry is dropped before the request is written, so only the items of waiting
            // requests are held.
            if (it != pending.end()) pending.erase(it);
            going = request(next.key(), period);
        }
    };
    // Of every customer the period's items are most of those the period's clearings are on: these
    // are summed whole.
    const bool everyCustomer = ArpEveryCustomer(fromCust, toCust);
    // The condition matches the one periodItems was counted with; if the two differed, send would
    // stop at a request that never becomes complete.
    ForEachArpItem(
        ctx_, where + Sql(QStringLiteral(" AND ")) + inPeriod, QStringLiteral("A.CUS_NO, A.BIL_NO, A.ARP_NO"), {{from, to, false}},
        [&](ArpItem& i) {
            // With subordinates, a member's item is filed under its parent, the same key the count
            // was made under.
            pending[requestOf(i.cusNo)].push_back(i);
            send();
            return going;
        },
        everyCustomer);
    // Releases the customers after the last item read, those with only an amount brought forward,
    // and all of them if the period had no items.
    send();
    // After a cancel the tables keep the requests already written, and built_ stays false.
    if (!going) return false;
    built_ = true;
    return true;
}

}  // namespace qen
