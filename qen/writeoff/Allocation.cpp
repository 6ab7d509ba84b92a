/*
 * Spreads a received total over item lines in their order and returns one result per line, in the
 * foreign or the local amounts as the head asks.
 */
#include "writeoff/Allocation.h"

namespace qen {

QVector<AllocationResult> AllocateWriteOff(const Decimal& received, const AllocationHead& head,
                                           const QVector<AllocationLine>& lines) {
    const Decimal headRate = head.rate == Decimal() ? Decimal(1) : head.rate;
    const QString headCur = head.curId.trimmed();
    Decimal localOffsets, foreignOffsets;
    if (head.backAmounts) {
        for (const AllocationLine& l : lines) {
            if (l.amtn >= Decimal()) continue;
            localOffsets += l.amtn;
            const QString cur = l.curId.trimmed();
            if (!headCur.isEmpty() && cur == headCur)
                foreignOffsets += l.amt;
            else if (cur.isEmpty() || l.rate == Decimal())
                foreignOffsets += l.amtn / headRate;
            else
                foreignOffsets += l.amt * l.rate / headRate;
        }
    }
    Decimal available = received;
    const Decimal offsets = head.foreign ? foreignOffsets : localOffsets;
    if (offsets < Decimal()) available -= offsets;

    QVector<AllocationResult> out;
    out.reserve(lines.size());
    for (const AllocationLine& l : lines) {
        Decimal open = head.foreign ? l.amt - l.amtOther : l.amtn - l.amtnOther;
        if (!head.backAmounts && open < Decimal()) open = Decimal();
        // A negative line is taken whole and leaves the pool alone, as its amount was added up
        // front. With backAmounts on, 100 received and local lines of -30, 80 and 60, the pool
        // starts at 130; the lines get -30, 80 and 50, which again makes 100.
        if (available > open) {
            if (open >= Decimal()) available -= open;
        } else {
            open = available;
            available = Decimal();
        }
        AllocationResult r;
        if (head.foreign) {
            r.amtCls = open;
            r.amtnCls = l.rate * open;
        } else {
            r.amtnCls = open;
        }
        out << r;
    }
    return out;
}

}  // namespace qen
