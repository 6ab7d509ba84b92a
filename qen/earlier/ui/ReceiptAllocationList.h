#pragma once
// The earlier edition's receipt list of the batch write-offs: each open receipt or payment line
// of the party with its amount, what other bills took and an editable part for this bill; the
// rows flagged go into the bill as allocations. It takes over the window's receipt grid.

#include <QObject>
#include <QVector>
#include <functional>

#include "earlier/AdvanceAllocations.h"

class QTableWidget;

namespace qen::earlier {

class ReceiptAllocationList : public QObject {
    Q_OBJECT
public:
    // The list on `grid`; nullptr in the later edition. `changed` runs after the chosen total
    // may have changed.
    static ReceiptAllocationList* attach(CompanyContext& ctx, QTableWidget& grid, const QString& side, std::function<void()> changed);

    enum Column { ColIrp, ColRpDd, ColRpNo, ColRtItm, ColAmtn, ColAmt, ColAmtnEx, ColAmtEx, ColAmtnCls, ColAmtCls, ColFlag, ColRem,
                  ColCount };

    void loadOpen(const QString& cusNo, const QString& batNo, const QString& curId, bool advancesOnly, const QString& sortFld);
    void loadStored(const QString& clsNo);
    void clear() { rows_.clear(); }
    // Shows the rows; `readOnly` for a locked bill, `foreign` leads with the bill-currency columns.
    void fill(bool readOnly, bool foreign);
    void toggle(int row);
    void chooseAll(bool on);
    Decimal total() const { return ChosenTotal(rows_, foreign_); }
    const QVector<AllocationRow>& rows() const { return rows_; }
    // The amount typed in a row, checked against what is left (cut back with a message).
    void enterAmount(int row, bool billCurrency, const Decimal& amount);

private:
    ReceiptAllocationList(CompanyContext& ctx, QTableWidget& grid, const QString& side, std::function<void()> changed);
    CompanyContext& ctx_;
    QTableWidget& grid_;
    QString side_;
    std::function<void()> changed_;
    QVector<AllocationRow> rows_;
    bool foreign_ = false, readOnly_ = false, filling_ = false;
};

}  // namespace qen::earlier
