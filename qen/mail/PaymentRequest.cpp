/*
 * Builds the head and body tables of payment requests: per customer what was open before the
 * period, the period's items and receipts with a running balance, and amounts by month. Once
 * attach has hooked the object to a printer, the printer's callbacks drive the work. fillHead runs
 * build, which sums items and clearings and leaves the requests in customers_ and their receipts
 * in receiptsOf_; fillBody lets buildBody turn both into rows and then empties them. So the head
 * has to be filled before the body, with the conditions unchanged in between. A false from
 * progress stops either step.
 */
#include "mail/PaymentRequest.h"

#include <QSqlQuery>
#include <algorithm>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "common/Lookups.h"
#include "common/Rights.h"
#include "mail/ArpRequests.h"
#include "ResultRow.h"
#include "SqlDataSets.h"

namespace qen {

namespace {

// Short names for the field types, so that the two field lists below stay readable as tables.
const FieldType S = FieldType::String, N = FieldType::Decimal, D = FieldType::DateTime, I = FieldType::Integer;

// The order here is the order of the values in Customer::head. build writes by position, so a
// field put in the middle shifts everything after it.
const FieldDef kHead[] = {
    {QStringLiteral("CUS_NO"), S, 12},       {QStringLiteral("TableHead"), S, 50},   {QStringLiteral("Standard_Date"), D},
    {QStringLiteral("AMTN_INT_PRE"), N},     {QStringLiteral("AMT_INT_PRE"), N},     {QStringLiteral("AMTN_PRE"), N},
    {QStringLiteral("Amtn_Cur"), N},         {QStringLiteral("AMTN1"), N},           {QStringLiteral("AMTN2"), N},
    {QStringLiteral("AMTN3"), N},            {QStringLiteral("AMTN4"), N},           {QStringLiteral("AMTN5"), N},
    {QStringLiteral("AMTN6"), N},            {QStringLiteral("CUS_NAME"), S, 50},    {QStringLiteral("CUS_ADR"), S, 200},
    {QStringLiteral("CUS_TEL"), S, 20},      {QStringLiteral("CMP_NAME"), S, 50},    {QStringLiteral("CMP_ADR"), S, 200},
    {QStringLiteral("AMTN_IRP_TOTAL"), N},
};
// Names only the first six positions; the eight amounts from AMTN_PRE on are reached by offset and
// 13 to 18 by plain number. hCount has to equal the number of entries in kHead, 19.
enum H { hCUS_NO, hTableHead, hStandard_Date, hAMTN_INT_PRE, hAMT_INT_PRE, hAMTN_PRE, hCount = 19 };

// The one list of body fields. It is expanded twice, into the positions of enum B and into the
// definitions of kBody, so a field added here gets both in the same place and the two cannot drift
// apart.
#define BODY_FIELDS(X)                                                                                                   \
    X(CUS_NO, S, 12) X(RBIL_DD, D, 0) X(RBIL_NO, S, 12) X(ITM, I, 0) X(PRD_NO, S, 20) X(ARP_NO, S, 12)                    \
    X(PRD_NAME, S, 40) X(LINE, I, 0) X(CUS_NO1, S, 12) X(ARP_ID, S, 1) X(OPN_ID, S, 1) X(BIL_DD, D, 0) X(BIL_NO, S, 12)    \
    X(PAY_DD, D, 0) X(TYPE, S, 20) X(BAT_NO, S, 20) X(INV_NO, S, 10) X(SAL_NO, S, 12) X(DEP, S, 4) X(AMTN, N, 0)           \
    X(AMTN_NET, N, 0) X(AMTN_RCV, N, 0) X(AMT_RCV, N, 0) X(AMTN_NO_RCV, N, 0) X(AMT_NO_RCV, N, 0) X(TAX, N, 0)             \
    X(AMTN_C, N, 0) X(AMTN_INT, N, 0) X(AMTN_BALANCE, N, 0) X(AMTN_Rest, N, 0) X(AMT, N, 0) X(AMT_C, N, 0)                 \
    X(AMT_INT, N, 0) X(AMT_BALANCE, N, 0) X(AMT_Rest, N, 0) X(CUR_ID, S, 4) X(SAL_REM, S, 80) X(REM, FieldType::Text, 0)  \
    X(QTY, N, 0) X(UP, N, 0) X(UNIT_NAME, S, 10) X(PRD_REM, S, 40)

// Each field becomes its position with a b before the name: bCUS_NO is 0, bRBIL_DD is 1, and
// bCount is the number of fields.
enum B {
#define X(name, type, size) b##name,
    BODY_FIELDS(X)
#undef X
        bCount
};
const FieldDef kBody[] = {
#define X(name, type, size) {QStringLiteral(#name), type, size},
    BODY_FIELDS(X)
#undef X
};

QVariant dec(const Decimal& d) { return d.toVariant(); }
// A date as midnight of its day, for bound values and date fields alike; an invalid date becomes a
// null value.
QVariant at(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }
// A SUM over no matching rows is null in SQL, so null has to count as 0 here.
Decimal decOf(const QVariant& v) { return v.isNull() ? Decimal(0) : Decimal::fromStored(v); }

using Row = QVariantList;

}  // namespace

// One request as build leaves it for buildBody. openingN is the opening balance from the AMTN
// columns and openingF the one from the AMT columns; periodItems tells buildBody how many items to
// wait for before the request can be written.
struct QenPaymentRequest::Customer {
    QString cusNo;
    Row head;
    Decimal openingN{0}, openingF{0};
    int periodItems = 0;
};

QenPaymentRequest::QenPaymentRequest(CompanyContext& ctx) : ctx_(ctx) {}

QString QenPaymentRequest::text(int n) const { return LoadFormResourceStr(ctx_, QStringLiteral("QENAL"), n); }

// Completes the typed conditions in place and tells whether a text was changed. An empty standard
// date becomes today's.
bool QenPaymentRequest::PrepareConditions(const QDate& today) {
    bool changed = false;
    if (DateIsEmpty(standardDate)) standardDate = DateText(ctx_, today), changed = true;
    TypedDate(ctx_, standardDate);
    // The |= does not short-circuit, so both calls run even when something has been changed
    // already.
    changed |= PrepareDateRange(ctx_, fromDate, toDate, today);
    changed |= SwapReversedRanges({{&fromCust, &toCust}, {&fromSal, &toSal}, {&fromDep, &toDep}});
    return changed;
}

// The callbacks hold this object's address, so it has to live as long as the printer may call
// them. CUS_NO is named as the field that tells one head row from another.
void QenPaymentRequest::attach(MExcelPrinter& printer) {
    printer.RptFileName = QStringLiteral("QENAL");
    printer.HUniqueFldName = QStringLiteral("CUS_NO");
    printer.LanguageID = ctx_.language();
    printer.DateFormat = [this](const QDate& d) { return DateText(ctx_, d); };
    printer.OnDefHeadFields = [this](MMemTable& t) { defineHead(t); };
    printer.OnDefBodyFields = [this](MMemTable& t) { defineBody(t); };
    printer.OnSetHeadTable = [this](MMemTable& t) { fillHead(t); };
    printer.OnSetBodyTable = [this](MMemTable& h, MMemTable& b) { fillBody(h, b); };
}

// A run over many items holds its rows packed.
void QenPaymentRequest::defineHead(MMemTable& head) const {
    head.setPackedRows(true);
    for (const FieldDef& f : kHead) head.addField(f);
}

void QenPaymentRequest::defineBody(MMemTable& body) const {
    body.setPackedRows(true);
    for (const FieldDef& f : kBody) body.addField(f);
}

// The condition shared by all reads of items; it names the item table A, so each statement using
// it needs that alias. It has no lower date on purpose: build also needs the items before the
// period, and buildBody adds the From date itself.
Sql QenPaymentRequest::itemCondition() const {
    Sql c;
    const QDate to = TypedDate(ctx_, toDate);
    const QString date = settlementDate ? QStringLiteral("A.PAY_DD") : QStringLiteral("A.BIL_DD");
    // The end is the day after To, exclusive, so that an item with a time of day on the last day
    // still counts: To 31 March gives a date before 1 April 00:00.
    if (to.isValid()) c.add(QStringLiteral(" AND %1 < ?").arg(date), {QDateTime(to.addDays(1), QTime(0, 0))});
    // The customers of the range, and with subordinates the members of the parents in it.
    c.add(QStringLiteral(" AND (A.CUS_NO IN (SELECT U.CUS_NO FROM CUST U WHERE 1 = 1"));
    c += CodeRangeCondition(QStringLiteral("U.CUS_NO"), fromCust, toCust, false);
    c.add(QStringLiteral(")"));
    // The OR stays inside the parenthesis opened above; outside it, it would let rows past the
    // salesman, department and batch conditions that follow.
    if (includeSons) {
        c.add(QStringLiteral(" OR A.CUS_NO IN (SELECT T.CUST_DW FROM CUST_CHK T WHERE 1 = 1"));
        c += CodeRangeCondition(QStringLiteral("T.CUST_UP"), fromCust, toCust, false);
        c.add(QStringLiteral(")"));
    }
    c.add(QStringLiteral(")"));
    c += CodeRangeCondition(QStringLiteral("A.SAL_NO"), fromSal, toSal, true);
    c += CodeRangeCondition(QStringLiteral("A.DEP"), fromDep, toDep, true);
    c += CodeRangeCondition(QStringLiteral("A.BAT_NO"), fromBat, toBat, true);
    c.add(QStringLiteral(" AND A.CUS_NO IS NOT NULL AND A.CUS_NO <> ''"));
    return c;
}

// Checks the right, forgets the previous run, computes all requests and only then writes the head
// rows. A cancel leaves the head shorter than customers_, which is how fillBody notices it.
void QenPaymentRequest::fillHead(MMemTable& head) {
    const QString rights = GetProgramRights(ctx_, QStringLiteral("QENAL"));
    // The fourth letter of the rights decides; the length is tested first so that a shorter text
    // counts as no right instead of being read past its end.
    if (rights.size() < 4 || rights[3] != u'Y')
        throw DataSetError(LoadFormResourceStr(ctx_, QStringLiteral("QEN"), 14).arg(QStringLiteral("QENAL")));
    filled_ = false;
    customers_.clear(), receiptsOf_.clear();
    build();
    for (int i = 0; i < customers_.size(); ++i) {
        if (progress && !progress(i, int(customers_.size()), customers_[i]->cusNo)) return;
        head.appendRow(customers_[i]->head);
    }
}

// Both lists are emptied afterwards, so a second body needs a new head fill first. With no
// customers at all the counts are equal (0) and the run counts as filled.
void QenPaymentRequest::fillBody(MMemTable& head, MMemTable& body) {
    if (head.recordCount() != customers_.size()) return;  // the head fill was cancelled
    filled_ = buildBody(body);
    customers_.clear(), receiptsOf_.clear();
}

namespace {
// The items of the run dated on or after `d` on the date chosen.
Sql dateFrom(const QString& date, const QDate& d) { return Sql(QStringLiteral(" AND %1 >= ?").arg(date), {at(d)}); }
}  // namespace

// Works in three steps: sums per request from items and clearings, then names and open advances,
// then one Customer per request worth sending. Nothing is written to a table here.
void QenPaymentRequest::build() {
    const Sql where = itemCondition();
    const QDate from = TypedDate(ctx_, fromDate), to = TypedDate(ctx_, toDate), standard = TypedDate(ctx_, standardDate);
    // Without a start nothing is before the period or in it.
    if (!from.isValid()) return;
    const CustomerTree tree = includeSons ? ReadCustomerTree(ctx_, fromCust, toCust) : CustomerTree{};
    // The code of the request an own customer belongs to: its parent with subordinates, else
    // itself. Sums, receipts and advances are all filed through it, so that the amounts of a
    // parent's members meet in one request.
    const auto requestOf = [&](const QString& own) { return includeSons ? tree.parentOf(own) : own; };
    const QString date = settlementDate ? QStringLiteral("A.PAY_DD") : QStringLiteral("A.BIL_DD");
    const Dialect d = Database::dialectOf(ctx_.orvData());

    // Per request: the opening balance (the earlier items less what was cleared of them before
    // the period), the ageing of the earlier items (less all their clearings) and of the period's
    // (less their clearings in it), by the month of the item's date; how many items the period has.
    struct Sums {
        Decimal openingN{0}, openingF{0};
        Decimal buckets[8] = {Decimal(0), Decimal(0), Decimal(0), Decimal(0), Decimal(0), Decimal(0), Decimal(0), Decimal(0)};
        int periodItems = 0;
    };
    QMap<QString, Sums> sums;
    {
        // With To empty, an item without a date would pass the condition, fall into the ELSE of
        // the earlier test and be counted for the period. The body's read by From date never
        // returns such an item, so its request would wait for it in vain.
        const Sql items = where + Sql(QStringLiteral(" AND %1 IS NOT NULL").arg(date));
        const QString compared = ArpComparedDate(ctx_, date);
        const Sql earlier(QStringLiteral("%1 < ?").arg(compared), {at(from)});
        // The dates of each bucket -1 .. 6, by the months before the standard date's.
        QList<Sql> buckets;
        // Without a standard date there is no ageing: the first bucket takes everything and seven
        // conditions that are never true keep the number at eight.
        if (!standard.isValid()) {
            buckets << Sql(QStringLiteral("1 = 1"));
            for (int b = 0; b < 7; ++b) buckets << Sql(QStringLiteral("1 = 0"));
        } else {
            // Example with standard date 20 May 2024: bucket 0 starts at 1 June, bucket 1 is May,
            // bucket 2 April, down to bucket 6 for December 2023, and bucket 7 takes all before 1
            // December 2023. The ranges touch without overlapping, so a date falls into exactly
            // one.
            const QDate month(standard.year(), standard.month(), 1);
            buckets << Sql(QStringLiteral("%1 >= ?").arg(compared), {at(month.addMonths(1))});
            for (int b = 0; b < 6; ++b)
                buckets << Sql(QStringLiteral("%1 >= ? AND %1 < ?").arg(compared), {at(month.addMonths(-b)), at(month.addMonths(1 - b))});
            buckets << Sql(QStringLiteral("%1 < ?").arg(compared), {at(month.addMonths(-5))});
        }
        // The buckets are kept in one amount only, AMT or AMTN as chosen; the opening balance is
        // kept in both.
        const QString chosen = billCurrency ? QStringLiteral("AMT") : QStringLiteral("AMTN");
        // The bound values travel with the text they belong to, so the pieces have to be joined in
        // the order in which their question marks appear. A sum without a match is null and is
        // turned into 0 when read.
        const auto sumWhen = [&](const Sql& when, const QString& value) {
            return Sql(QStringLiteral(", ") + d.sum(QStringLiteral("CASE WHEN %1 THEN %2 END").arg(when.text, value)), when.values);
        };
        // With the receipts, the clearing lines of the items, an item's rows together; on SQLite the
        // first kind's statement has every item (joining them costs there about what reading the
        // lines alone does), and an item counts once, there. Of an earlier item the lines before
        // the period come off the opening balance, and all its lines off its bucket; of an item of
        // the period those in it come off its bucket. The lines of the period are the receipts of
        // the body: per item, number and date added up, those on the period's items kept when not 0
        // (the lines of one number are put together when its request is written).
        Sql select(QStringLiteral("A.CUS_NO, A.ARP_NO, A.OPN_ID, CASE WHEN %1 THEN 1 ELSE 0 END AS EARLIER, CASE").arg(earlier.text), earlier.values);
        // The bucket number is the index in the list. An item that matches none gets a null, read
        // below as -1, and is left out of the ageing.
        for (int b = 0; b < 8; ++b) select += Sql(QStringLiteral(" WHEN ")) + buckets[b] + Sql(QStringLiteral(" THEN %1").arg(b));
        select.add(QStringLiteral(" END AS BUCKET, A.AMTN, A.AMT"));
        // Decides where the items themselves are added up: in the first clearing statement on
        // SQLite, in a statement of their own elsewhere. Doing both would count each item twice.
        const bool withItems = d.engine() == Engine::SQLite;
        // An item's rows need only be together. On SQLite its row id keeps them so without a sort:
        // of every customer the items are read in the table's order (each is visited anyway), of
        // a range of customers in the order of their index.
        const bool everyCustomer = ArpEveryCustomer(fromCust, toCust);
        const QString byItem = !withItems      ? QStringLiteral("A.CUS_NO, A.ARP_NO, A.OPN_ID")
                               : everyCustomer ? QStringLiteral("A.ROWID")
                                               : QStringLiteral("A.CUS_NO, A.ROWID");
        const QList<Sql> reads = receipts ? ArpItemClearingLines(ctx_, select, items, {QDate(), QDate(), true}, byItem, withItems,
                                                                 withItems && everyCustomer)
                                          : QList<Sql>{};
        // Also taken when receipts are off, as there are then no clearing statements to carry the
        // items.
        if (!withItems || reads.isEmpty()) {
            // The items alone, summed by customer (read in the order of its index, so that no engine
            // sorts): the earlier items (1) and those of the period (0), and per ageing bucket its items.
            Sql sql(QStringLiteral("SELECT A.CUS_NO"));
            sql += sumWhen(earlier, QStringLiteral("A.AMTN")) + sumWhen(earlier, QStringLiteral("A.AMT"));
            // Counts the items that are not earlier. buildBody relies on this number being exactly
            // what its own read returns.
            sql += Sql(QStringLiteral(", SUM(CASE WHEN %1 THEN 0 ELSE 1 END)").arg(earlier.text), earlier.values);
            for (const Sql& b : buckets) sql += sumWhen(b, QStringLiteral("A.") + chosen);
            sql.add(QStringLiteral(" FROM MF_ARP A WHERE A.ARP_ID = '1'"));
            sql += items;
            sql.add(QStringLiteral(" GROUP BY A.CUS_NO"));
            QSqlQuery q = Database::exec(ctx_.orvData(), sql);
            while (q.next()) {
                // Added and not assigned, because several own customers can lead to the same
                // parent.
                Sums& s = sums[requestOf(q.value(0).toString().trimmed())];
                s.openingN += decOf(q.value(1)), s.openingF += decOf(q.value(2)), s.periodItems += q.value(3).toInt();
                for (int b = 0; b < 8; ++b) s.buckets[b] += decOf(q.value(4 + b));
            }
        }
        // What was cleared of one item under one number on one day, added up over its clearing
        // lines.
        struct Line {
            QString number;
            QDate date;
            Decimal amtn, amt;
        };
        QList<Line> lines;  // of the item being read in the period, by number and date
        QString item, opening, own;
        bool earlierItem = false;
        int bucket = -1;
        Sums* s = nullptr;
        // Files the lines of the item just finished. It uses own and earlierItem, so it has to run
        // before they are set to the next item. A sum of 0 in AMTN is dropped for an item of the
        // period but kept for an earlier one.
        const auto flush = [&] {
            if (lines.isEmpty()) return;
            QList<Receipt>& kept = receiptsOf_[requestOf(own)];
            for (const Line& l : lines)
                if (earlierItem || !l.amtn.isZero()) kept << Receipt{l.number, own, l.date, l.amtn, l.amt};
            lines.clear();
        };
        for (qsizetype k = 0; k < reads.size(); ++k) {
            // Read packed from the engine's result, one row at a time.
            MQuery q(ctx_.orvDataName());
            q.setSql(reads[k]);
            // The two CASE columns are computed, so their type is set here and not taken from a
            // table column.
            q.setFieldType(QStringLiteral("EARLIER"), FieldType::Integer);
            q.setFieldType(QStringLiteral("BUCKET"), FieldType::Integer);
            PackedRows read;
            q.forEachPackedRow(read, [&] {
                // Columns 0 to 6 are the select list built above, the item's customer, number,
                // OPN_ID, EARLIER, BUCKET, AMTN and AMT; 7 to 10 are the clearing line's number,
                // date and two amounts. A new item is seen only by a change from the row before,
                // so the order of the statement has to keep an item's rows together.
                if (const QString arpNo = read.text(0, 1), opn = read.text(0, 2); !s || arpNo != item || opn != opening) {
                    flush();
                    item = arpNo, opening = opn, own = read.text(0, 0).trimmed(), earlierItem = read.decimal(0, 3) == Decimal(1);
                    bucket = read.isNull(0, 4) ? -1 : int(read.decimal(0, 4).toLongLong());
                    s = &sums[requestOf(own)];
                    // The item's amounts are repeated on each of its rows and may come again in
                    // the later statements, so they are added on its first row of the first
                    // statement only.
                    if (withItems && k == 0) {
                        const Decimal amtn = read.decimal(0, 5), amt = read.decimal(0, 6);
                        if (earlierItem) s->openingN += amtn, s->openingF += amt;
                        else ++s->periodItems;
                        if (bucket >= 0) s->buckets[bucket] += billCurrency ? amt : amtn;
                    }
                }
                // A null number marks an item without a clearing line; its row only serves to
                // count the item.
                if (!read.isNull(0, 7)) {
                    const QDate day = read.day(0, 8);
                    const Decimal amtn = read.decimal(0, 9), amt = read.decimal(0, 10);
                    // An empty To leaves the period open at its end. A line without a date is
                    // never in the period.
                    const bool inPeriod = day.isValid() && day >= from && (!to.isValid() || day <= to);
                    // Example with the period March: a January item of 1000, cleared by 300 in
                    // February and 200 in March, has 700 in the opening balance and 500 in its
                    // bucket, and the 200 become a receipt row.
                    if (earlierItem && day.isValid() && day < from) s->openingN -= amtn, s->openingF -= amt;
                    // For an item of the period only the clearings in it count: 500 from March,
                    // cleared by 100 in March and 50 in April, leaves 400 in its bucket.
                    if (bucket >= 0 && (earlierItem || inPeriod)) s->buckets[bucket] -= billCurrency ? amt : amtn;
                    if (inPeriod) {
                        const QString number = read.text(0, 7).trimmed();
                        // A plain search is enough, as the list holds only the lines of one item.
                        auto l = std::find_if(lines.begin(), lines.end(), [&](const Line& x) { return x.number == number && x.date == day; });
                        if (l == lines.end()) lines << Line{number, day, amtn, amt};
                        else l->amtn += amtn, l->amt += amt;
                    }
                }
                // All reads above use row 0, so the buffer is emptied for the next row to take
                // that place.
                read.clear();
            });
            // The last item is followed by no change of item, so its lines are filed here.
            flush();
            // Makes the first row of the next statement start a new item even if it has the same
            // number as the last one read.
            s = nullptr;
        }
    }

    // Names in batches: customers and the company.
    const QStringList customerKeys = sums.keys();
    const auto cust = ReadMasterRows(ctx_.orvData(), QStringLiteral("CUST"), QStringLiteral("CUS_NO"),
                                     {QStringLiteral("NAME"), QStringLiteral("ADR2"), QStringLiteral("TEL1")}, customerKeys);
    const QVariantList comp = Database::firstRow(ctx_.system(), Sql("SELECT NAME, CMP_ADR FROM COMP WHERE COMPNO = ?", {ctx_.record.CompNo}));

    // Open advances by customer: the parts of each advance line summed apart, added exactly here.
    QHash<QString, Decimal> advances;
    {
        // The same customer rule as in itemCondition, written again because the advances carry the
        // customer in table B.
        Sql customers(QStringLiteral(" AND (B.CUS_NO IN (SELECT U.CUS_NO FROM CUST U WHERE 1 = 1"));
        customers += CodeRangeCondition(QStringLiteral("U.CUS_NO"), fromCust, toCust, false);
        customers.add(QStringLiteral(")"));
        if (includeSons) {
            customers.add(QStringLiteral(" OR B.CUS_NO IN (SELECT T.CUST_DW FROM CUST_CHK T WHERE 1 = 1"));
            customers += CodeRangeCondition(QStringLiteral("T.CUST_UP"), fromCust, toCust, false);
            customers.add(QStringLiteral(")"));
        }
        customers.add(QStringLiteral(")"));
        // AMTN_CLS has to stay last: the loop below adds every part but the last, which it takes
        // off.
        const QStringList parts = {"AMTN_IRP", "AMTN_BC", "AMTN_LC", "AMTN_BB", "AMTN_ARP", "AMTN_CHK1",
                                   "AMTN_CHK2", "AMTN_CHK3", "AMTN_CHK4", "AMTN_CHK5", "AMTN_CLS"};
        QStringList columns;
        for (const QString& p : parts) columns << d.sum(QStringLiteral("B.") + p);
        Sql q(QStringLiteral("SELECT B.CUS_NO, %1 FROM TF_QEN B JOIN MF_QEN A ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO "
                             "WHERE B.RP_ID = '1' AND B.IRP_ID = 'T' AND B.CLS_ID = 'F'")
                  .arg(columns.join(QStringLiteral(", "))));
        q += customers;
        q.add(QStringLiteral(" GROUP BY B.CUS_NO"));
        QSqlQuery rows = Database::exec(ctx_.orvData(), q);
        while (rows.next()) {
            Decimal total(0);
            for (int k = 0; k < parts.size(); ++k) {
                const Decimal v = decOf(rows.value(k + 1));
                // Example: AMTN_BC 100, AMTN_LC 50, AMTN_CLS 30 and the rest null give 100 + 50 -
                // 30 = 120.
                total = k + 1 == parts.size() ? total - v : total + v;
            }
            advances[requestOf(rows.value(0).toString().trimmed())] += total;
        }
        // A statement of its own: joined into the first, a line of B would appear once for each of
        // its lines in C and its parts would be summed repeatedly.
        Sql o(QStringLiteral("SELECT B.CUS_NO, %1 FROM TF_QEN B JOIN TF_QEN3 C ON C.RP_ID = B.RP_ID AND C.RP_NO = B.RP_NO "
                             "AND C.ITM = B.ITM WHERE B.RP_ID = '1' AND B.IRP_ID = 'T' AND B.CLS_ID = 'F'")
                  .arg(d.sum(QStringLiteral("C.AMTN"))));
        o += customers;
        o.add(QStringLiteral(" GROUP BY B.CUS_NO"));
        rows = Database::exec(ctx_.orvData(), o);
        while (rows.next()) advances[requestOf(rows.value(0).toString().trimmed())] += decOf(rows.value(1));
    }

    const QString heading = PeriodHeading(fromDate, toDate);
    // The map runs in the order of the codes, which gives the requests, and with them both tables,
    // their order.
    for (auto c = sums.cbegin(); c != sums.cend(); ++c) {
        // A customer with nothing before the period and nothing in it gets no request; with the
        // box, one without items in the period neither.
        const Sums& s = *c;
        // Whether something was open before is judged by openingN alone. With leaveOutEmpty even
        // an opening balance of 700 gives no request when the period has no item. The receipts of
        // a request left out are dropped with it.
        if ((s.openingN.isZero() && s.periodItems == 0) || (leaveOutEmpty && s.periodItems == 0)) {
            receiptsOf_.remove(c.key());
            continue;
        }
        auto customer = std::make_shared<Customer>();
        customer->cusNo = c.key(), customer->openingN = s.openingN, customer->openingF = s.openingF;
        customer->periodItems = s.periodItems;
        Row& h = customer->head;
        // As many null values as the head has fields, so that whatever is not set below stays
        // empty.
        h = Row(hCount);
        const QVariantList cu = cust.value(c.key());
        h[hCUS_NO] = c.key(), h[hTableHead] = heading, h[hStandard_Date] = at(standard);
        h[hAMTN_INT_PRE] = dec(s.openingN), h[hAMT_INT_PRE] = dec(s.openingF);
        // Bucket 0 goes to AMTN_PRE, bucket 1 to Amtn_Cur and buckets 2 to 7 to AMTN1 to AMTN6.
        for (int b = 0; b < 8; ++b) h[hAMTN_PRE + b] = dec(s.buckets[b]);
        // value() gives an empty value past the end of a list, so a customer or company not found
        // leaves its names empty and the row is still written.
        h[13] = cu.value(0), h[14] = cu.value(1), h[15] = cu.value(2), h[16] = comp.value(0), h[17] = comp.value(1);
        h[18] = dec(advances.value(c.key(), Decimal(0)));
        customers_ << customer;
    }
}

// Reads the bill lines and product names up front, then the items one by one, and writes each
// request as soon as it is complete, so that not all items are held at once. Returns false only
// when cancelled; requests written before that stay in the table.
bool QenPaymentRequest::buildBody(MMemTable& body) {
    if (customers_.isEmpty()) return true;
    const Sql where = itemCondition();
    const QDate from = TypedDate(ctx_, fromDate);
    const CustomerTree tree = includeSons ? ReadCustomerTree(ctx_, fromCust, toCust) : CustomerTree{};
    const auto requestOf = [&](const QString& own) { return includeSons ? tree.parentOf(own) : own; };
    const QString date = settlementDate ? QStringLiteral("A.PAY_DD") : QStringLiteral("A.BIL_DD");
    // Together with the condition on the date in build this has to select exactly the items
    // counted there as periodItems.
    const Sql periodItems = where + dateFrom(date, from);

    // The lines of the source bills: every sales line with the products, else the first lines
    // that describe an item.
    const auto sales = ReadSourceLines(ctx_, SourceTable::Sales, periodItems,
                                       products ? QStringList{} : QStringList{QStringLiteral("SA"), QStringLiteral("SB"), QStringLiteral("SD")});
    const auto loans = ReadSourceLines(ctx_, SourceTable::Loans, periodItems,
                                       {QStringLiteral("BL"), QStringLiteral("LN"), QStringLiteral("BB"), QStringLiteral("LB")});
    const auto expenses = ReadSourceLines(ctx_, SourceTable::Expense, periodItems, {QStringLiteral("ER"), QStringLiteral("EP")});
    const auto lz = ReadSourceLines(ctx_, SourceTable::Lz, periodItems);
    // The products of all bill lines are gathered first, so that their names and units come in
    // batches and not with a read per line.
    QStringList productKeys;
    for (const auto* lines : {&sales, &loans, &lz})
        for (const QList<SourceLine>& ls : *lines)
            for (const SourceLine& l : ls)
                if (!l.prdNo.isEmpty()) productKeys << l.prdNo;
    productKeys.removeDuplicates();
    const auto prdt = ReadMasterRows(ctx_.orvData(), QStringLiteral("PRDT"), QStringLiteral("PRD_NO"),
                                     {QStringLiteral("NAME"), QStringLiteral("UT"), QStringLiteral("PK2_UT"), QStringLiteral("PK3_UT")},
                                     productKeys);

    const QString openingText = text(10011), receiptText = text(10012),
                  receiptKind = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 11017);
    QHash<QString, QString> kinds;
    // Each kind is looked up once and remembered. A text equal to the code itself is taken as no
    // text and stored as empty.
    auto kindName = [&](const QString& id) {
        auto it = kinds.find(id);
        if (it == kinds.end()) {
            const QString r = GetRemarkByLanguage(ctx_, id);
            it = kinds.insert(id, r == id ? QString() : r);
        }
        return *it;
    };
    // Finds the bill's line with the given number, or null when the bill or the line is missing.
    // The pointer leads into the hash, which is not changed after reading.
    auto firstLine = [](const QHash<QString, QList<SourceLine>>& lines, const ArpItem& i, int itm) -> const SourceLine* {
        auto it = lines.find(SourceKey(i.bilId, i.bilNo));
        if (it == lines.end()) return nullptr;
        for (const SourceLine& l : *it)
            if (l.itm == itm) return &l;
        return nullptr;
    };
    // Product name, quantity and unit text, joined by blanks.
    auto productName = [&](const SourceLine& l) {
        const QVariantList p = prdt.value(l.prdNo);
        return l.prdName + u' ' + l.qty.toString() + u' ' + UnitTextOf(p, l.unit, 1);
    };
    auto description = [&](const ArpItem& i) -> QString {
        const QString id = i.bilId;
        if (id == u"SA" || id == u"SB" || id == u"SD") {
            const SourceLine* l = firstLine(sales, i, 1);
            return l ? productName(*l) : QString();
        }
        if (id == u"BL" || id == u"LN" || id == u"BB" || id == u"LB") {
            const SourceLine* l = firstLine(loans, i, 1);
            return l ? productName(*l) : QString();
        }
        if (id == u"ER" || id == u"EP") {
            const SourceLine* l = firstLine(expenses, i, i.bilItm);
            return !l ? QString() : l->idxName.isEmpty() ? l->idxNo : l->idxName;
        }
        if (id == u"LZ") {
            const SourceLine* l = firstLine(lz, i, 1);
            if (!l) return {};
            const QString name = prdt.value(l->prdNo).value(0).toString();
            return name.isEmpty() ? l->prdNo : name;
        }
        return {};
    };

    // One request's rows: the opening row, the receipts, the period's items by bill number. Each
    // row is its keys of the body's order, its amounts for the balance and what it is made of,
    // and is written packed once the balances are known.
    struct BodyRow {
        QDate day;         // RBIL_DD
        QString number;    // RBIL_NO
        int itm = 0;       // ITM, 0 when empty
        QString prdNo;     // PRD_NO
        QString arpNo;     // ARP_NO
        Decimal amtn, amtnC, amt, amtC;  // AMTN, AMTN_C, AMT, AMT_C (0 when empty)
        // These three point into the receipts, items and bill lines of the request being written,
        // so none of those lists may be changed once rows exist. The opening row has none of them
        // set.
        const Receipt* receipt = nullptr;
        const ArpItem* item = nullptr;
        const SourceLine* line = nullptr;  // a product of the item
        int m = 0;                         // the product's place among the item's lines
    };
    // Rows without a date come first, then day, number, line, product and item number decide. As
    // itm stays 0 unless sourceLineOrder is set, the lines of one bill are otherwise ordered by
    // product.
    const auto sooner = [](const BodyRow& a, const BodyRow& b) {
        if (a.day.isValid() != b.day.isValid()) return !a.day.isValid();
        if (a.day != b.day) return a.day < b.day;
        if (a.number != b.number) return a.number < b.number;
        if (a.itm != b.itm) return a.itm < b.itm;
        if (a.prdNo != b.prdNo) return a.prdNo < b.prdNo;
        return a.arpNo < b.arpNo;
    };
    ResultRow out(body);
    std::vector<BodyRow> rows;
    int n = 0;
    // Writes one request completely or, when progress says stop, not at all.
    const auto request = [&](const Customer& customer, QList<ArpItem>& period) {
        if (progress && !progress(n++, int(customers_.size()), customer.cusNo)) return false;
        rows.clear();
        rows.emplace_back();  // the opening row
        // A number on several items or days is one row: its earliest date (on the same day the
        // lower own customer) and the sum.
        QList<Receipt> received = receiptsOf_.take(customer.cusNo);
        std::sort(received.begin(), received.end(), [](const Receipt& a, const Receipt& b) {
            if (a.number != b.number) return a.number < b.number;
            if (a.date != b.date) return a.date < b.date;
            return a.cusNo < b.cusNo;
        });
        // Merges in place: after the sort equal numbers are neighbours, and kept is the next free
        // place. R1 of 3 March with 100, R1 of 5 March with 50 and R2 of 4 March with 70 become R1
        // of 3 March with 150 and R2 with 70.
        qsizetype kept = 0;
        for (qsizetype i = 0; i < received.size(); ++i) {
            if (kept > 0 && received[kept - 1].number == received[i].number) {
                received[kept - 1].amtn += received[i].amtn, received[kept - 1].amt += received[i].amt;
                continue;
            }
            // An entry already in its place is not moved onto itself.
            if (kept != i) received[kept] = std::move(received[i]);
            ++kept;
        }
        received.resize(kept);
        for (const Receipt& k : received) {
            BodyRow& r = rows.emplace_back();
            // The S before the number tells a receipt from a bill in RBIL_NO. Its amounts go to
            // the cleared side, which the balance subtracts.
            r.day = k.date, r.number = QStringLiteral("S") + k.number, r.amtnC = k.amtn, r.amtC = k.amt, r.receipt = &k;
        }
        // Has to be done before the rows take the addresses of the items. Items of the same bill
        // keep the order in which they were read.
        std::stable_sort(period.begin(), period.end(), [](const ArpItem& a, const ArpItem& b) { return a.bilNo < b.bilNo; });
        for (const ArpItem& i : period) {
            BodyRow r;
            r.day = i.bilDd, r.number = i.bilNo, r.arpNo = i.arpNo, r.amtn = i.amtn, r.amt = i.amt, r.item = &i;
            // With products each bill line gets a row. The first shares the item's own row, the
            // others get the index added to the item number: A7 with three lines gives A7, A71 and
            // A72. A bill without lines keeps the item's row as it is.
            if (products) {
                // SB and SD bills count negative: lines of 100 with tax 5 and 200 with tax 10 give
                // -105 and -210.
                const Decimal s(i.bilId == u"SB" || i.bilId == u"SD" ? -1 : 1);
                const auto lines = sales.constFind(SourceKey(i.bilId, i.bilNo));
                for (int m = 0; lines != sales.constEnd() && m < lines->size(); ++m) {
                    const SourceLine& l = (*lines)[m];
                    BodyRow p;
                    if (m > 0) p.day = i.bilDd, p.number = i.bilNo, p.arpNo = i.arpNo + QString::number(m);
                    BodyRow& t = m == 0 ? r : p;
                    if (sourceLineOrder) t.itm = l.itm;
                    // Net plus tax of the line replaces the item's AMTN in the row, so that the
                    // balance moves line by line. AMT is not split: the first row keeps the item's
                    // and the others have 0.
                    t.prdNo = l.prdNo, t.amtn = s * (l.amtnNet + l.tax), t.item = &i, t.line = &l, t.m = m;
                    if (m > 0) rows.push_back(std::move(p));
                }
            }
            rows.push_back(std::move(r));
        }
        // Starts at the second row, so the opening row stays on top whatever the dates are.
        std::stable_sort(rows.begin() + 1, rows.end(), sooner);
        // Example: opening 700, an item of 500 and a receipt of 200 give the balances 700, 1200
        // and 1000, while AMTN_Rest shows each row's own part, 700, 500 and -200.
        Decimal balanceN = customer.openingN, balanceF = customer.openingF;
        // Here at is the row's index and hides the date helper of that name. Index 0 is the
        // opening row, and LINE counts from 1.
        for (int at = 0; at < int(rows.size()); ++at) {
            const BodyRow& r = rows[size_t(at)];
            out.text(bCUS_NO, customer.cusNo);
            if (at == 0) {
                out.text(bCUS_NO1, customer.cusNo), out.text(bPRD_NAME, openingText), out.text(bSAL_REM, openingText);
                out.decimal(bAMTN_INT, customer.openingN), out.decimal(bAMT_INT, customer.openingF);
                out.decimal(bAMTN_Rest, customer.openingN), out.decimal(bAMT_Rest, customer.openingF);
            } else {
                out.decimal(bAMTN_Rest, r.amtn - r.amtnC), out.decimal(bAMT_Rest, r.amt - r.amtC);
                balanceN = r.amtn + balanceN - r.amtnC;
                balanceF = r.amt + balanceF - r.amtC;
            }
            if (const Receipt* k = r.receipt) {
                // RBIL_NO carries the number with its S, BIL_NO the plain one.
                out.day(bRBIL_DD, k->date), out.text(bRBIL_NO, r.number), out.text(bBIL_NO, k->number), out.day(bBIL_DD, k->date);
                out.text(bSAL_REM, receiptText), out.text(bPRD_NAME, receiptText), out.text(bTYPE, receiptKind);
                out.text(bCUS_NO1, k->cusNo), out.decimal(bAMTN_C, k->amtn), out.decimal(bAMT_C, k->amt);
            } else if (const ArpItem* i = r.item) {
                out.day(bRBIL_DD, i->bilDd), out.text(bRBIL_NO, i->bilNo);
                if (r.m == 0) {
                    // The item's own row.
                    out.day(bBIL_DD, i->bilDd), out.text(bBIL_NO, i->bilNo), out.day(bPAY_DD, i->payDd), out.text(bBAT_NO, i->batNo);
                    out.text(bREM, i->rem), out.text(bARP_ID, QStringLiteral("1")), out.text(bOPN_ID, i->opnId);
                    out.text(bARP_NO, i->arpNo), out.text(bINV_NO, i->invNo), out.text(bSAL_NO, i->salNo), out.text(bDEP, i->dep);
                    out.text(bCUR_ID, i->curId), out.decimal(bAMTN, i->amtn), out.decimal(bAMTN_NET, i->amtnNet);
                    out.decimal(bAMTN_RCV, i->amtnRcv), out.decimal(bAMT_RCV, i->amtRcv), out.decimal(bTAX, i->tax);
                    out.decimal(bAMT, i->amt), out.text(bCUS_NO1, i->cusNo), out.decimal(bAMTN_NO_RCV, i->amtn - i->amtnRcv);
                    out.decimal(bAMT_NO_RCV, i->amt - i->amtRcv), out.text(bTYPE, kindName(i->bilId)), out.text(bSAL_REM, description(*i));
                } else {
                    // A further product line gets only its item number here, so the item's own
                    // amounts appear once.
                    out.text(bARP_NO, r.arpNo);
                }
                // On the first line's row this sets AMTN_NET, TAX and AMTN again, now for the line
                // and not the whole item, so it has to follow the block above.
                if (const SourceLine* l = r.line) {
                    const Decimal s(i->bilId == u"SB" || i->bilId == u"SD" ? -1 : 1);
                    if (sourceLineOrder) out.whole(bITM, l->itm);
                    out.text(bPRD_NO, l->prdNo), out.text(bPRD_NAME, l->prdName), out.decimal(bQTY, l->qty), out.decimal(bUP, l->up);
                    out.decimal(bAMTN_NET, s * l->amtnNet), out.decimal(bTAX, s * l->tax), out.decimal(bAMTN, r.amtn);
                    out.text(bUNIT_NAME, UnitTextOf(prdt.value(l->prdNo), l->unit, 1)), out.text(bPRD_REM, l->rem);
                }
            }
            out.decimal(bAMTN_BALANCE, balanceN), out.decimal(bAMT_BALANCE, balanceF), out.whole(bLINE, at + 1);
            out.end();
        }
        return true;
    };

    // The requests in order, each as soon as the items of its period are read (with subordinates
    // a parent waits for those of its members).
    QHash<QString, QList<ArpItem>> pending;
    // Index of the first request not written yet; all before it are done.
    int next = 0;
    bool going = true;
    const auto send = [&] {
        for (; going && next < customers_.size(); ++next) {
            const Customer& c = *customers_[next];
            auto it = pending.find(c.cusNo);
            // Stops at the first request still short of items, which keeps the order of
            // customers_. If A needs 2 items, B none and C one, the second item of A releases A
            // and B, and C waits. One without items in the period needs no entry in pending.
            if ((it == pending.end() ? 0 : int(it->size())) < c.periodItems) return;
            // The items are moved out and their entry removed before writing, so a finished
            // request takes no more room.
            QList<ArpItem> period = it == pending.end() ? QList<ArpItem>() : std::move(*it);
            if (it != pending.end()) pending.erase(it);
            going = request(c, period);
        }
    };
    // A request's items are sorted here: only the customers' order is asked of the engine (on
    // SQLite the customer index's own, without a sort).
    const bool sqlite = Database::dialectOf(ctx_.orvData()).engine() == Engine::SQLite;
    // The items come by customer so that few requests are open at a time; completeness is judged
    // by the counts, not by this order.
    const QString order = sqlite ? QStringLiteral("A.CUS_NO, A.ROWID") : QStringLiteral("A.CUS_NO, A.BIL_NO, A.ARP_NO");
    ForEachArpItem(ctx_, periodItems, order, {}, [&](ArpItem& i) {
        pending[requestOf(i.cusNo)].push_back(i);
        send();
        // False ends the reading of further items after a cancel.
        return going;
    });
    // Writes the requests that no later item releases, such as those at the end with only an
    // opening balance, or all of them when the period has no items.
    send();
    return going;
}

}  // namespace qen
