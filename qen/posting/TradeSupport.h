#pragma once
// What the readers of trade, stock and manufacturing bills share: the settlement of a bill's
// automatic receipt or payment, the own-stock-account test, per-product tallies and the cost
// work tables (Temp_VOH, Temp_VOH1, Temp_VOH2) that the engine makes for each generation.

#include <QHash>
#include <QString>
#include <vector>

#include "Decimal.h"
#include "posting/VoucherState.h"

namespace qen {

// Bill ids whose automatic settlement is a receipt, and those whose is a payment.
extern const char* const kReceiptSideBills;  // "SO,PB,SA,PR,PD,LN,LB,ER"
extern const char* const kPaymentSideBills;  // "PO,SB,PC,SR,SD,BN,BB,TB,EP"

enum class SettlementSide { ByBillId, Receipt, Payment };

// Reads the first line of the bill's automatic receipt or payment (g.var.RpNo) into the cash,
// bank and notes fields of the state; local amounts stored as 0 are the foreign ones at
// g.var.ExcRto, which must be set before. Nothing when RpNo is empty or the row is not there.
void ReadBillSettlement(VoucherGeneration& g, SettlementSide side);

// True when the company posts products on their own stock accounts (VoucherLineOption "T") and
// the product has both ACC_NO_IN and ACC_NO_OUT; they are returned when asked for.
bool HasOwnStockAccounts(CompanyContext& ctx, const QString& prdNo, QString* accIn = nullptr,
                         QString* accOut = nullptr);

// A product's kind: found is false when PRDT does not hold it; knd is PRDT.KND as stored.
struct ProductKind {
    bool found = false;
    QString knd;
};
ProductKind ProductKindOf(CompanyContext& ctx, const QString& prdNo);

// Lines of one product summed in order of first appearance.
struct ProductTally {
    QString prdNo, name, rem, kind;
    bool hasKind = false;
    int count = 0;
    Decimal qty, net, amt, cst, stdCost;
};
class ProductTallies {
public:
    // The product's entry, one line more; a new entry takes the name, remark and kind given.
    ProductTally& add(const QString& prdNo, const QString& name, const QString& rem, const QString& kind,
                      bool hasKind);
    const std::vector<ProductTally>& items() const { return items_; }
    bool isEmpty() const { return items_.empty(); }

private:
    std::vector<ProductTally> items_;
    QHash<QString, size_t> index_;
};

// A row of the cost work tables.
struct CostRow {
    QString dc, accNo;
    Decimal cst;
    QString prdNo;
    Decimal qty;
    QString prdRem, accRem;
};
// Into Temp_VOH: side, account and cost only, or every column.
void AddCostRow(VoucherGeneration& g, const QString& dc, const QString& accNo, const Decimal& cst);
void AddCostDetailRow(VoucherGeneration& g, const CostRow& row);
// Into Temp_VOH1 (summed by RegroupCostByAccount).
void AddSummedCostRow(VoucherGeneration& g, const QString& dc, const QString& accNo, const Decimal& cst);
// Temp_VOH1 := the sums of Temp_VOH per side and account; returns them, debits first, by account.
std::vector<CostRow> GroupCostByAccount(VoucherGeneration& g);
// Adds the sums of Temp_VOH1 per side and account to Temp_VOH2; returns Temp_VOH2 in that order.
std::vector<CostRow> RegroupCostByAccount(VoucherGeneration& g);
// One reader line per summed row (side, account, amount), numbered on from the counter.
void AppendCostLines(VoucherGeneration& g, const std::vector<CostRow>& rows, int& counter);
// The rows of Temp_VOH in the order they were added.
std::vector<CostRow> CostDetailRows(VoucherGeneration& g);

}  // namespace qen
