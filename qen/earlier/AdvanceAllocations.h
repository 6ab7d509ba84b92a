#pragma once
// The earlier edition's batch write-offs take parts of multi-party receipt and payment lines:
// each chosen line of the receipt list gives one allocation row (TF_CLS1) of the bill, and the
// line's AMTN_CLS/AMT_CLS add up the allocations; the line counts as written off (CLS_ID "T")
// once they reach its full amount. The save and the delete of the write-off call the steps
// below inside their one transaction.

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "Database.h"
#include "Decimal.h"
#include "Sql.h"

namespace qen {
class TakeSet;
}

namespace qen::earlier {

// One row of the window's receipt list.
struct AllocationRow {
    bool advance = false;  // an advance line (IRP_ID "T")
    QDate rpDd;
    QString rpNo;
    int rtItm = 0;
    Decimal amtn, amt;             // the line's full amount, local and bill currency
    Decimal amtnExCls, amtExCls;   // taken by other bills
    Decimal amtnCls, amtCls;       // taken by this bill (editable)
    bool flag = false;             // the line takes part in this bill
    QString rem;
    int itm = 0;                   // row number in the bill
    QString cusNo, dep, batNo, salNo, curId;
    Decimal excRto{1};
    bool lineFound = true;         // false: the allocation's receipt line is gone

    // What is left of the line for this bill, local or bill currency.
    Decimal limit(bool billCurrency) const { return billCurrency ? amt - amtExCls : amtn - amtnExCls; }
};

// The full amount of a receipt line: cash, bank, letter of credit, notes and other accounts.
Decimal FullLineAmount(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm, bool billCurrency);

// The open lines of a party: approved multi-party lines of the side not written off in full,
// of the batch (or a sub-batch) and currency; only advances when `advancesOnly`. `sortFld` is
// the option RPSortFld ("0" date, number, line; "1" number, date; "2" advances first).
QVector<AllocationRow> OpenReceiptLines(CompanyContext& ctx, const QString& side, const QString& cusNo, const QString& batNo,
                                        const QString& curId, bool advancesOnly, const QString& sortFld);
// The receipt list of a stored bill, from its allocation rows.
QVector<AllocationRow> StoredAllocations(CompanyContext& ctx, const QString& side, const QString& clsNo);

// The editing check of a row's amount (local, or bill currency when `billCurrency` and the line
// has one, which then also sets the local amount at the rate): an amount above what is left is
// cut to it; the limit is returned then (for the clerk's message), nothing otherwise.
std::optional<Decimal> CutToLimit(AllocationRow& row, bool billCurrency, int places);
// What the chosen rows take, local or bill currency.
Decimal ChosenTotal(const QVector<AllocationRow>& rows, bool billCurrency);
bool ChoosesAdvance(const QVector<AllocationRow>& rows);

// The save's and delete's steps, inside their transaction:
// the receipt lines of the bill's stored allocations and of the chosen rows, to be locked;
void AddAllocatedLines(CompanyContext& ctx, const QString& side, const QString& clsNo, TakeSet& takes);
void AddChosenLines(const QVector<AllocationRow>& rows, const QString& side, TakeSet& takes);
// the stored allocations taken back from their lines (exactly what they added) and deleted;
void TakeBackAllocations(CompanyContext& ctx, const QString& side, const QString& clsNo);

struct AllocationRefusal {
    int tag = 0;
    QString textSet, text;
};
// the chosen rows added to their lines and written as the bill's allocation rows. Each line is
// read again (locked by the caller): one that is gone is skipped and gets no row; one of another
// party, unapproved or not a multi-party line, or with less left than the row takes (compared
// rounded), refuses the save.
std::optional<AllocationRefusal> PostAllocations(CompanyContext& ctx, const QString& side, const QString& clsNo,
                                                 const QString& cusNo, const QVector<AllocationRow>& rows, bool billCurrency);

// The rebuild of the advance lines (after they were made again from their uses): an advance
// that batch write-offs took parts of uses its uses and those parts, and is written off in full
// when they reach its full amount (compared rounded). One statement for the lines of the party
// range `onCusNo` (a condition on TF_QEN.CUS_NO that starts with " AND ", or empty).
Sql ApplyAllocationsToAdvancesSql(const Dialect& d, const Sql& onCusNo, int places);

}  // namespace qen::earlier
