#pragma once
// Clearing simulations on the engine of the run: the payment company (supplier S1 with open payables
// P1 and P2 of 150, a boss holding every right) and the helpers to write a simulation.

#include "../receipts/ReceiptBillFixture.h"
#include "common/Approval.h"
#include "common/BillNumbering.h"
#include "writeoff/Simulation.h"

namespace qen::test {

class SimulationTest : public ReceiptBillTest {
protected:
    SimulationTest() { side_ = QStringLiteral("2"); }

    SimulationHead simHead(const QString& no = {}) {
        SimulationHead h;
        h.no = no;
        h.date = kDate;
        h.cusNo = "S1";
        h.kinds.cash = true;
        if (no.isEmpty()) h.shownNo = h.peekedNo = PeekNextBillNo(ctx(), "CM", 0, kDate);
        return h;
    }
    // A line clearing `amtn` of item `arpNo` of S1.
    SimulationLine simLine(const char* arpNo, const char* amtn) {
        auto l = SimulationItem(ctx(), arpNo, "S1", false, "1");
        EXPECT_TRUE(l.has_value()) << arpNo;
        SimulationLine out = l.value_or(SimulationLine{});
        out.amtnCls = D(amtn);
        return out;
    }
    // Saves a new simulation of S1 with the lines; its number.
    QString saveSim(std::initializer_list<std::pair<const char*, const char*>> lines) {
        SimulationBill b(ctx());
        SimulationHead h = simHead();
        QVector<SimulationLine> ls;
        for (const auto& [arpNo, amtn] : lines) ls << simLine(arpNo, amtn);
        EXPECT_TRUE(b.save(h, ls)) << b.lastTag();
        return h.no;
    }
    QStringList offered(const char* calId, const char* batNo = "") {
        SimulationItemQuery q;
        q.cusNo = "S1";
        q.batNo = batNo;
        q.calId = calId;
        QStringList out;
        for (const SimulationLine& l : LoadSimulationItems(ctx(), q)) out << l.arpNo + " " + l.amtnUncls.toString(2);
        return out;
    }
};

}  // namespace qen::test
