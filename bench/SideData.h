#pragma once
// The benchmarks of the reports both sides share (receipts and payments): the side comes from the
// benchmark's argument (1 receipts, 2 payments), and both sides' rows go in one company with one
// department and 5,000 parties, a side's rows made the first time the side is asked for.

#include <benchmark/benchmark.h>

#include <functional>

#include "BenchData.h"
#include "receiptreports/ReceiptDetail.h"

namespace qen::bench {

inline ReceiptSide SideOf(const benchmark::State& state) { return state.range(0) == 2 ? ReceiptSide::Payment : ReceiptSide::Receipt; }
// The side's code of its bills and open items, and of its notes.
inline QString BillId(ReceiptSide side) { return side == ReceiptSide::Receipt ? QStringLiteral("1") : QStringLiteral("2"); }
inline QString NoteId(ReceiptSide side) { return side == ReceiptSide::Receipt ? QStringLiteral("0") : QStringLiteral("1"); }

// `makeSide` writes the side's rows, given the side's codes as SQL texts ("'1'", "'0'").
inline test::TestCompany& SideCompany(ReceiptSide side,
                                      const std::function<void(const BenchRows&, const QString& bill, const QString& note)>& makeSide) {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        made->exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
        const BenchRows r(*made);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 4, "I") + ", '3', 'Customer ' || I, 'C' || I", 5000);
        return made;
    }();
    static bool made[3] = {};
    if (!made[int(side)]) {
        made[int(side)] = true;
        makeSide(BenchRows(*c), u'\'' + BillId(side) + u'\'', u'\'' + NoteId(side) + u'\'');
    }
    return *c;
}

}  // namespace qen::bench
