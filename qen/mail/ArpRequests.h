#pragma once
// What the payment requests and the receivable statement read of the receivable open items: the
// items themselves, their clearings and the lines of their source bills, each in one statement
// per table for all the items of a run, plus the customer tree and the customers' names.
//
// An item selection is a condition on MF_ARP under the alias A (with its bound values); every
// reader restricts its own table to the items of that selection.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include "CompanyContext.h"
#include "Decimal.h"
#include "Sql.h"

namespace qen {

// A receivable open item as the requests read it.
struct ArpItem {
    QString opnId, arpNo, cusNo, bilId, bilNo, invNo, batNo, rem, salNo, dep, curId, closeId;
    int bilItm = 0;
    QDate bilDd, payDd;
    Decimal excRto, amt, amtn, amtnNet, amtRcv, amtnRcv, tax;
    // Per span of the reader, the item's clearings in it added up (local and bill currency).
    std::array<Decimal, 3> clearedN, clearedF;
    QDate date(bool settlementDate) const { return settlementDate ? payDd : bilDd; }
};

// Clearings dated from `from` to `to` (an invalid bound is open); with `undated`, those without
// a date too.
struct ClearingSpan {
    QDate from, to;
    bool undated = false;
};

// Per kind of clearing that has lines, one statement: `keys` (expressions on the item A) and the sum of the
// local amounts of the clearing lines of the items of `where` in the span (with the opening
// items' lines counted whatever their date when `openingWhenever`), grouped by the keys.
QList<Sql> ArpClearedSums(CompanyContext& ctx, const Sql& where, const QString& keys, const ClearingSpan& span, bool openingWhenever);

// A date column as a CASE of a sum compares it: on SQLite without the column's numeric affinity
// ("+A.BIL_DD"), so that the bound date is not tried as a number at every row (dates are texts
// there, compared the same either way). Not for conditions that an index could serve.
QString ArpComparedDate(CompanyContext& ctx, const QString& column);

// Whether a request asks for every customer (no bound of the customer range): its items are then
// most of the table, which decides how they and their clearings are best read.
inline bool ArpEveryCustomer(const QString& fromCust, const QString& toCust) {
    return fromCust.trimmed().isEmpty() && toCust.trimmed().isEmpty();
}

// The items of "MF_ARP A WHERE A.ARP_ID = '1'" and `where` one by one, in the order given
// ("A.CUS_NO"), each with its clearings added up per span, read in one statement; `take`
// returning false stops the reading. With `allClearings` (for a `where` that keeps most items, as
// one of every customer does) the clearings are added up for every item number, not only for those
// of `where`: PostgreSQL then reads them once, without a second reading of the items to choose them.
void ForEachArpItem(CompanyContext& ctx, const Sql& where, const QString& orderBy, const QList<ClearingSpan>& spans,
                    const std::function<bool(ArpItem&)>& take, bool allClearings = false);
// The same items in a list.
QList<ArpItem> ReadArpItems(CompanyContext& ctx, const Sql& where, const QString& orderBy,
                            const QList<ClearingSpan>& spans = {}, bool allClearings = false);

// Per kind of clearing that has lines, one statement of its lines in `span` (receipt write-offs
// TC_QEN side "1", payments offset against an item TF_QEN2 side "2", batch write-offs TF_CLS side
// "1") on the items of `where`: `select` (expressions on the item A), then the line's number, date,
// local and bill-currency amounts, in the order given. With `everyItem` the first statement has
// every item of `where`, those without a line of its kind with the line's columns NULL; with
// `tableOrder` too, that statement reads the items in the table's own order, through no index (on
// SQLite: for a `where` that keeps most items, whose index would only visit them all at random).
QList<Sql> ArpItemClearingLines(CompanyContext& ctx, const Sql& select, const Sql& where, const ClearingSpan& span,
                                const QString& orderBy, bool everyItem = false, bool tableOrder = false);
// A date read from the database (an invalid date for NULL).
QDate ArpDate(const QVariant& v);

// A line of a source bill, as far as the requests show it.
struct SourceLine {
    int itm = 0;
    QString prdNo, prdName, unit, rem, taxId, invNo, idxNo, idxName;
    Decimal qty, up, amt, amtnNet, tax, disCnt;
    bool hasHead = false;  // the bill's head row exists
};
enum class SourceTable {
    Sales,    // TF_PSS with MF_PSS, by PS_ID and PS_NO
    Loans,    // TF_BLN with MF_BLN, by BL_ID and BL_NO (rent amounts as the line's amounts)
    Lz,       // TF_LZ with MF_LZ, by LZ_NO
    Expense,  // TF_EXP with the income item's name, by EP_ID and EP_NO
};
// The lines of the bills of the selected items whose bill id is in `billIds` (all when empty),
// by SourceKey(bill id, bill number), in line order.
QHash<QString, QList<SourceLine>> ReadSourceLines(CompanyContext& ctx, SourceTable table, const Sql& where,
                                                  const QStringList& billIds = {});
inline QString SourceKey(const QString& billId, const QString& billNo) { return billId + u'|' + billNo; }

// Parent customers and their members (CUST_CHK) whose parent lies in the range.
struct CustomerTree {
    QStringList members, parents;  // parallel, in the order read
    QHash<QString, QString> firstParent;  // of each member, its parent at its first place
    // The parent of a member at its first place, else the customer itself.
    QString parentOf(const QString& customer) const;
    QStringList membersOf(const QString& parent) const;
};
// `withoutParents`: members that are themselves parents are left out.
CustomerTree ReadCustomerTree(CompanyContext& ctx, const QString& from, const QString& to, bool withoutParents = false);

// " AND (field >= ?)" and " AND (field <= ?)" for the bounds given; with only the upper bound,
// rows without a value pass too when `nullWithUpperOnly`.
Sql CodeRangeCondition(const QString& field, const QString& from, const QString& to, bool nullWithUpperOnly);

// Fields of master rows by key, in statements of many keys.
QHash<QString, QVariantList> ReadMasterRows(QSqlDatabase db, const QString& table, const QString& key,
                                            const QStringList& fields, const QStringList& keys);

// A unit's text from a product's UT, PK2_UT, PK3_UT (unit "1", "2", "3").
QString UnitTextOf(const QVariantList& productRow, const QString& unit, int utIndex);

// A date typed in the company's calendar; an invalid date for an empty text; DataSetError
// naming the text when it cannot be read.
QDate TypedDate(const CompanyContext& ctx, const QString& text);
// The date as the company's calendar writes it (ROC year in the ROC calendar).
QString DateText(const CompanyContext& ctx, const QDate& date);

// Both texts empty: the first and the last day of this month. A reversed range is swapped.
// Returns true when it changed a text.
bool PrepareDateRange(const CompanyContext& ctx, QString& from, QString& to, const QDate& today);
// An empty end of the period takes this month's first or last day, the end no earlier than the
// start. Returns true when either end was empty.
bool FillThisMonth(const CompanyContext& ctx, QString& from, QString& to, const QDate& today);
// Swaps each reversed code range (from, to). Returns true when one was swapped.
bool SwapReversedRanges(std::initializer_list<std::pair<QString*, QString*>> ranges);
// The period heading of the From and To texts.
QString PeriodHeading(const QString& from, const QString& to);

// The ageing bucket of an item's date against the standard date: the months between them
// (12 x years + months), -1 for a date after the standard date's month, 6 for six months or more.
int AgeingBucket(const QDate& item, const QDate& standard);

}  // namespace qen
