#pragma once
// Readers of the suite's manufacturing bills: production and its reverse ("MB", "MD" on MF_MB /
// TF_MB), cost bills of a product made ("MM" on MF_MM) and material bills ("ML" on MF_ML /
// TF_ML, built as "ML" or "MT" by their kind of issue).

#include <QString>
#include <array>

#include "Decimal.h"
#include "posting/VoucherState.h"

namespace qen {

// What the lines of one product kind add up to during a reader run.
struct KindTally {
    QString accNo;  // the kind's stock account (ALIM.ACC_NO_PRDk)
    QString firstPrdNo, firstName;
    Decimal firstQty;  // in base units
    int count = 0;
    Decimal cost;
    bool seen = false;
};
// Indexes 1 to 7; kinds "1" to "5" have their own, every other kind counts under 6.
using KindTallies = std::array<KindTally, 8>;
// The tally index of a product kind (PRDT.KND, not empty).
int KindTallyIndex(const QString& knd);

// One component line of a production bill: the kind's first product, one line more, and its
// cost unless the product posts on its own stock accounts.
void TallyKindLine(CompanyContext& ctx, KindTallies& tallies, int kind, const QString& prdNo, const QString& prdName,
                   const Decimal& qty, const Decimal& cost);
// The same for material bills, which add the cost in every case.
void TallyKindLineAll(KindTallies& tallies, int kind, const QString& prdNo, const QString& prdName, const Decimal& qty,
                      const Decimal& cost);

// "MB" or "MD": one line per component product or per product kind (credits for "MB", debits
// for "MD"), the head's cost parts, its total and the cost difference; always true.
bool ReadMbBill(VoucherGeneration& g);
// "MM": the product made, its cost parts and their total; no line; always true.
bool ReadMmBill(VoucherGeneration& g);
// "ML": materials issued (credits, built as "ML") or returned (debits, built as "MT"); always true.
bool ReadMlBill(VoucherGeneration& g);

// Registers the readers of this file with the engine.
void RegisterManufacturingReaders();

}  // namespace qen
