#pragma once
// The automatic allocation of a batch write-off: the received total spread over the item lines in
// their order, each line taking its whole open amount until the total is used up. Lines of the
// opposite side (negative) add to the amount available when `backAmounts` is on.

#include <QString>
#include <QVector>

#include "Decimal.h"

namespace qen {

// One item line as shown (opposite-side lines negated).
struct AllocationLine {
    Decimal amtn, amtnOther;  // AMTN, AMTN_OTHERCLS
    Decimal amt, amtOther;    // AMT, AMT_OTHERCLS
    QString curId;
    Decimal rate;             // EXC_RTO of the item
};

struct AllocationHead {
    QString curId;
    Decimal rate;          // 0 is taken as 1
    bool foreign = false;  // the foreign-currency display
    bool backAmounts = false;  // IsBackAmtn
};

struct AllocationResult {
    Decimal amtnCls, amtCls;  // AMT_CLS only in the foreign-currency display
};

QVector<AllocationResult> AllocateWriteOff(const Decimal& received, const AllocationHead& head,
                                           const QVector<AllocationLine>& lines);

}  // namespace qen
