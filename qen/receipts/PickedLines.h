#pragma once
// What the advance and offset dialogs share: the bill they serve, the grid of lines picked with
// their amount cells (AMTN_CLS, AMT_CLS in local and bill currency, and the free part in
// AMTN_MAX, AMT_MAX), the confirmed choice and the running total. Amounts are those of the bill's
// currency mode: bill currency when the bill window works in its currency, local otherwise.

#include <QString>
#include <functional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"

namespace qen {

class PickedLines {
public:
    PickedLines(const PickedLines&) = delete;
    PickedLines& operator=(const PickedLines&) = delete;

    CompanyContext& ctx() const { return ctx_; }
    DataSet* head() const { return head_; }
    MMemTable& grid() { return grid_; }
    MMemTable& chosen() { return chosen_; }
    QString loadedNumber() const { return rpNo_; }
    bool includeSub() const { return includeSub_; }
    bool currencyMode() const { return currencyMode_; }
    Decimal amountToCover() const { return amount_; }
    Decimal total() const { return total_; }
    QString amountField() const;   // AMT_CLS or AMTN_CLS
    QString balanceField() const;  // AMT_MAX or AMTN_MAX
    QString displayMask() const;
    QString partyNo() const;
    int failedRow() const { return failedRow_; }

    // Empties both tables (the bill's party changed).
    void clear();

protected:
    // keyField: the grid's column that names the line picked (a row without it counts for nothing).
    PickedLines(CompanyContext& ctx, const char* keyField);
    ~PickedLines() = default;

    void setupBill(DataSet& head, const QString& rpNo, bool includeSub, const Decimal& amount, bool currencyMode);
    // The heading of a grid column as defined.
    QString gridLabel(const QString& field) const;
    void recomputeTotal();
    // Empties the grid and fills it again with the amount handler quiet, then stands on its first row.
    void refillGrid(const std::function<void()>& fill);
    // A local amount typed on a bill with a currency also sets the row's bill-currency amount.
    void convertTypedAmount(DataSet& ds, const QString& field);
    // Sets the current grid row's amount to what is left to cover, at most its free part, and
    // counts it in the total.
    void spreadOntoRow(Decimal& remaining, const Decimal& balance, const Decimal& rate);

    CompanyContext& ctx_;
    DataSet* head_ = nullptr;
    QString rpNo_;
    bool includeSub_ = false, currencyMode_ = false;
    Decimal amount_, total_;
    MMemTable grid_, chosen_;
    bool writing_ = false;  // the logic writes rows itself: the amount handler stays quiet
    int failedRow_ = -1;

private:
    QString keyField_;
};

}  // namespace qen
