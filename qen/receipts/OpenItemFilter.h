#pragma once
// The open-item filter of the receipt, the payment and the batch write-offs: the party's open
// items (MF_ARP) that meet the caller's settings and the user's product and date conditions.
//
//   OpenItemFilter& f = ...;              // one per owner window, kept between runs
//   f.settings = {...};                   // the caller overwrites its settings before each run
//   f.lockCategory(head IDX_NO);          // receipt and payment only
//   if (f.run()) read f.result() from its first row
//
// The result keeps the order in which the items were read (the sort field, then ARP_NO).

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "DataSet.h"

namespace qen {

// How a product name or model text is matched (the order of the mode list).
enum class TextMatch { Contains = 0, BeginsWith = 1, EndsWith = 2 };

// What the caller fixes.
struct OpenItemFilterSettings {
    QString party;                 // CUS_NO; empty stops the run
    QString side = QStringLiteral("1");  // ARP_ID: "1" receivable, "2" payable
    bool bothSides = false;        // the kinds of both sides, ARP_ID not tested
    bool includeSub = false;       // the party's subordinate customers (CUST_CHK) too
    bool currencyOn = false;
    QString currency;
    QString batchNo;               // the batch and batches under it
    bool byDept = false;
    QString dept;
    bool includeSubDept = false;   // sub-departments and items without a department
    QString sortField = QStringLiteral("BIL_DD");  // one of SortFields(); anything else reads as BIL_DD
    // The receipt and payment list items no batch write-off has touched; the batch write-offs list
    // items that are multi-party or not received at all.
    bool singleBillOwner = true;
};

// What the user narrows the list by; each group counts only while its box is ticked.
struct OpenItemConditions {
    bool productRange = false;
    QString fromProduct, toProduct;
    bool productName = false;
    QString name;
    TextMatch nameMode = TextMatch::Contains;
    bool productModel = false;
    QString model;
    TextMatch modelMode = TextMatch::Contains;
    bool categoryRange = false;
    QString fromCategory, toCategory;
    bool dateRange = false;
    QDate fromDate, toDate;  // a null date is an empty edit
};

class OpenItemFilter {
public:
    explicit OpenItemFilter(CompanyContext& ctx);
    CompanyContext& ctx() const { return ctx_; }

    OpenItemFilterSettings settings;
    OpenItemConditions conditions;

    // A receipt whose head names a product category fixes the filter to it: no product code, name
    // or model text, the category range both ends the category. Empty frees the conditions.
    void lockCategory(const QString& category);
    bool categoryLocked() const { return categoryLocked_; }

    // The OK work: swaps reversed ranges, then reads the items into result(). False, after
    // message 13023, when there is no party (the result is then left as it was).
    bool run();
    // The items of the last run: the columns of MF_ARP that the callers read, in reading order.
    MMemTable& result() { return result_; }

    // The sort field of the bill windows' SortFld property ("0" or empty BIL_DD, "1" ARP_NO,
    // "2" INV_NO, "3" BIL_NO, "4" PAY_DD, "5" CUS_NO; by its first character).
    static QString SortFieldOf(const QString& sortFld);
    static const QStringList& SortFields();
    static const QStringList& ResultColumns();

private:
    CompanyContext& ctx_;
    MMemTable result_;
    bool categoryLocked_ = false;
};

}  // namespace qen
