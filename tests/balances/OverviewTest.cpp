// The customer and supplier account overviews on real databases: settled items left out with
// their settlements (matched to their item by side and opening flag), advances with their uses
// and refunds, parties whose movements cancel out, the closing balances against SARP, the
// settings text, and a run that cannot start twice.
#include <gtest/gtest.h>

#include "OverviewFixture.h"
#include "balances/Overview.h"

using namespace qen;
using namespace qen::test;

namespace {

// Each run() builds a new report, and rows(), rowOf() and amount() read the latest one. A
// reference kept from an earlier run is no longer valid after the next.
class OverviewRun : public OverviewTest {
protected:
    OverviewReport& run(const OverviewConditions& c, BalanceSide side = BalanceSide::Receivable) {
        overview_ = std::make_unique<OverviewReport>(ctx(), side);
        overview_->show();
        // Set after show() and right before the run, so these are the conditions the run uses.
        overview_->conditions = c;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_EQ(overview_->frame().runReport(), TFunctionButtons::RunResult::Done) << overview_->frame().lastError().toStdString();
        return *overview_;
    }
    static OverviewConditions march(int type = 0) {
        OverviewConditions c;
        c.type = type;
        c.from = QDate(2026, 3, 1);
        c.to = QDate(2026, 3, 31);
        return c;
    }
    MMemTable& rows() { return overview_->frame().mainTable(); }
    // Gives the first row of the customer, or -1 if the report does not list it.
    int rowOf(const QString& cus) {
        for (int r = 0; r < rows().recordCount(); ++r)
            if (rows().rowValue(r, rows().fieldIndex("CUS_NO")).toString() == cus) return r;
        return -1;
    }
    QString amount(const QString& cus, const char* field) {
        const int r = rowOf(cus);
        // A missing customer gives the text "no row", so a comparison fails readably and no row -1
        // is read.
        return r < 0 ? QString("no row") : dec(rows().rowValue(r, rows().fieldIndex(field)));
    }
    std::unique_ptr<OverviewReport> overview_;
};

TEST_F(OverviewRun, AFullySettledOpeningItemIsLeftOutWithItsSettlementsWhenTheSettledSwitchIsOff) {
    // An opening item settled in full by the period's end, and an item of the period with the
    // same number that is not; a payable item of that number too.
    item({.opn = "1", .no = "N1", .bilDd = QDate(2025, 12, 1), .amtn = "100"});
    settle(Settlement::Receipt, "1", "R1", "N1", "1", QDate(2026, 2, 10), "60");
    settle(Settlement::Batch, "1", "W1", "N1", "1", QDate(2026, 3, 10), "40");
    item({.no = "N1", .bilDd = QDate(2026, 3, 5), .amtn = "100"});
    // The opening flag is what tells the two N1 items apart: "1" means the opening one, "2" the
    // one of the period.
    settle(Settlement::Offset, "1", "P1", "N1", "2", QDate(2026, 3, 20), "30");
    item({.side = "2", .opn = "1", .no = "N1", .cus = "V1", .bilDd = QDate(2025, 12, 1), .amtn = "100"});
    settle(Settlement::Receipt, "2", "Y1", "N1", "1", QDate(2026, 3, 12), "100", "V1");
    // An item of the period settled in full in it and closed by the rebuild.
    item({.no = "N2", .cus = "C2", .bilDd = QDate(2026, 3, 6), .amtn = "50"});
    // Closed by its flag in the item table; the receipt below settles the full 50 as well.
    company().exec(Sql("UPDATE MF_ARP SET CLOSE_ID = 'T' WHERE ARP_NO = 'N2'"));
    settle(Settlement::Receipt, "1", "R2", "N2", "2", QDate(2026, 3, 7), "50", "C2");

    run(march());
    // Before March only R1 counts: 100 - 60 = 40.
    EXPECT_EQ(amount("C1", "AMTN_FIRST_ARP"), "40.00");
    EXPECT_EQ(amount("C1", "AMTN_ARP"), "100.00");
    EXPECT_EQ(amount("C1", "AMTN_RCL_ARP"), "70.00");
    // In March W1 settles 40 and P1 30, together 70, so the closing balance is 40 + 100 - 70 = 70.
    EXPECT_EQ(amount("C1", "AMTN_LAST_ARP"), "70.00");
    // C2 ends at zero but had movements in the period, so it is still listed while settled items
    // are shown.
    EXPECT_EQ(amount("C2", "AMTN_LAST_ARP"), "0.00");

    OverviewConditions off = march();
    off.settled = false;
    run(off);
    EXPECT_EQ(amount("C1", "AMTN_FIRST_ARP"), "0.00") << "the opening item and both its settlements are left out";
    EXPECT_EQ(amount("C1", "AMTN_ARP"), "100.00");
    // W1 falls in March but goes with its opening item, which leaves 30 of the 70. Matching by
    // number alone would drop P1 too.
    EXPECT_EQ(amount("C1", "AMTN_RCL_ARP"), "30.00") << "the period's item keeps its own settlement";
    EXPECT_EQ(rowOf("C2"), -1) << "a closed item settled in the period goes with its settlement";

    // The payable side sees only its own item and payment.
    run(off, BalanceSide::Payable);
    // V1's only item is fully paid on 12 March, so nothing remains on this side. With settled
    // items shown, the same data gives 100 opening and 100 settled.
    EXPECT_EQ(rows().recordCount(), 0);
    run(march(), BalanceSide::Payable);
    EXPECT_EQ(amount("V1", "AMTN_FIRST_ARP"), "100.00");
    EXPECT_EQ(amount("V1", "AMTN_RCL_ARP"), "100.00");
}

TEST_F(OverviewRun, AClosedItemThatIsNotAskedForStillLeavesOutItsSettlementOfThePeriod) {
    // A closed item of C3 settled in the period by a receipt that names C1; only C1 is asked for.
    item({.no = "N3", .cus = "C3", .bilDd = QDate(2026, 3, 6), .amtn = "50"});
    // Only 20 of the 50 is settled, so it is the flag, not the amounts, that makes this item
    // closed.
    company().exec(Sql("UPDATE MF_ARP SET CLOSE_ID = 'T' WHERE ARP_NO = 'N3'"));
    settle(Settlement::Receipt, "1", "R3", "N3", "2", QDate(2026, 3, 8), "20", "C1");
    OverviewConditions c = march();
    c.partyFrom = c.partyTo = "C1";
    run(c);
    EXPECT_EQ(amount("C1", "AMTN_RCL_ARP"), "20.00");
    c.settled = false;
    run(c);
    // The item belongs to C3, outside the range asked for, so its state has to be looked up
    // regardless of the range. Otherwise the 20 would stay on C1 without an item. With it gone C1
    // has no movement left, hence no row.
    EXPECT_EQ(rowOf("C1"), -1);
}

TEST_F(OverviewRun, ARefundLowersTheAdvancesUsed) {
    line({.no = "AD0", .dd = QDate(2026, 1, 5), .bb = "300", .irpId = "T"});
    // An advance line and a line that uses one are tied together by use(); the amount is given in
    // both places.
    line({.no = "U0", .dd = QDate(2026, 2, 1), .irp = "100"});
    use("1", "U0", 1, "AD0", 1, "100");
    line({.no = "AD1", .dd = QDate(2026, 3, 2), .bb = "450", .chk1 = "50", .irpId = "T"});
    line({.no = "U1", .dd = QDate(2026, 3, 10), .irp = "200"});
    use("1", "U1", 1, "AD1", 1, "200");
    // The refund is a payment line, so it lies on the other side from the advance it gives back.
    line({.rp = "2", .no = "F1", .dd = QDate(2026, 3, 15), .irp = "50", .rtId = "T"});
    use("2", "F1", 1, "AD1", 1, "50");

    run(march());
    // 300 brought in by AD0 less 100 used by U0 in February.
    EXPECT_EQ(amount("C1", "AMTN_FIRST_IRP"), "200.00");
    // AD1 comes in two parts, 450 and 50, and both count as the advance.
    EXPECT_EQ(amount("C1", "AMTN_IRP"), "500.00");
    EXPECT_EQ(amount("C1", "AMTN_RCL_IRP"), "150.00") << "used 200, given back 50";
    // 200 + 500 - 150 = 550.
    EXPECT_EQ(amount("C1", "AMTN_LAST_IRP"), "550.00");

    // Fully used advances and their uses are left out when asked.
    line({.no = "AD2", .cus = "C2", .dd = QDate(2026, 3, 3), .bc = "80", .irpId = "T"});
    line({.no = "U2", .cus = "C2", .dd = QDate(2026, 3, 4), .irp = "80"});
    use("1", "U2", 1, "AD2", 1, "80");
    OverviewConditions off = march();
    off.settled = false;
    run(off);
    EXPECT_EQ(rowOf("C2"), -1);
    // AD1 is only partly used, so it stays in full when used-up advances are left out.
    EXPECT_EQ(amount("C1", "AMTN_IRP"), "500.00");
}

TEST_F(OverviewRun, APartyWhoseMovementsCancelOutIsNotListedAndUnapprovedRunsHaveNoItems) {
    item({.no = "A1", .cus = "C2", .bilDd = QDate(2026, 3, 5), .amtn = "70"});
    item({.no = "A2", .cus = "C2", .bilDd = QDate(2026, 3, 6), .amtn = "-70"});
    item({.no = "A3", .bilDd = QDate(2026, 3, 5), .amtn = "20"});
    // The last argument is an empty approver, which makes R1 an unapproved receipt.
    settle(Settlement::Receipt, "1", "R1", "A3", "2", QDate(2026, 3, 8), "5", "C1", "");
    run(march());
    // 70 - 70 = 0 in the same month, so C2 is left out even though it has two items.
    EXPECT_EQ(rowOf("C2"), -1);
    EXPECT_EQ(amount("C1", "AMTN_RCL_ARP"), "5.00");

    OverviewConditions unapproved = march();
    // Approval 2 takes unapproved bills only, while the first run without a choice counted R1 as
    // well.
    unapproved.approval = 2;
    run(unapproved);
    EXPECT_EQ(amount("C1", "AMTN_ARP"), "0.00") << "no items, only the unapproved receipt";
    EXPECT_EQ(amount("C1", "AMTN_RCL_ARP"), "5.00");
    OverviewConditions approved = march();
    approved.approval = 1;
    run(approved);
    // Approval 1 drops R1. Item A3 keeps C1 in the list, so the result is 0.00 and not "no row".
    EXPECT_EQ(amount("C1", "AMTN_RCL_ARP"), "0.00");
    EXPECT_EQ(overview_->statementsOfLastRun(), 1);
}

TEST_F(OverviewRun, ClosingBalancesEqualSarp) {
    const char* customers[] = {"C1", "C2", "C3", "G1"};
    int n = 0;
    for (const char* cus : customers)
        for (int m = 1; m <= 6; ++m) {
            const QString no = QString("K%1").arg(++n);
            // Numbers run from K1 to K24 without repeats. January's item is an opening item; the
            // others are ordinary ones.
            owed({.opn = m == 1 ? "1" : "2", .no = no, .cus = cus, .bilDd = QDate(2026, m, 3), .amtn = QString::number(100 * m + n)});
            if (m % 2 == 0) settle(Settlement::Receipt, "1", "R" + no, no, "2", QDate(2026, m, 20), QString::number(10 * m), cus);
            // The offset is dated in the following month, so items and their settlements fall in
            // different SARP months, and K3's offset of 2 April falls in the period while its item
            // is in the opening balance.
            if (m % 3 == 0) settle(Settlement::Offset, "1", "P" + no, no, "2", QDate(2026, m + 1, 2), QString::number(7 * m), cus);
            if (m == 1) settle(Settlement::Batch, "1", "W" + no, no, "1", QDate(2026, 2, 9), "11", cus);
        }
    // Must come before sarpBalances(), which reads the table and not the tally in memory.
    writeSarp();
    OverviewConditions c;
    // Starts in the middle of the data and ends after the last settlement of 2 July, so the
    // closing balance joins an opening part with movements of the period.
    c.from = QDate(2026, 4, 1);
    c.to = QDate(2026, 12, 31);
    c.includeSubordinates = false;
    run(c);
    const QMap<QString, Decimal> expected = sarpBalances("1");
    Decimal all;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // For C1 the items come to 2121 and the settlements to 120 + 63 + 11 = 194, so both sides
        // should show 1927.00.
        EXPECT_EQ(amount(it.key(), "AMTN_LAST_ARP"), it.value().toString(2)) << it.key().toStdString();
        all += it.value();
    }
    // Catches rows for customers that SARP does not know; the loop above would miss them.
    EXPECT_EQ(rows().recordCount(), expected.size());
    EXPECT_EQ(overview_->frame().columnSums().value("AMTN_LAST_ARP").toString(2), all.toString(2));
}

TEST_F(OverviewRun, SettingsTextKeepsElevenFieldsAndAFirstUseGivesTheDefaults) {
    OverviewConditions c;
    // Empty text stands for a first use and must give usable defaults.
    ReadOverviewSettings("", c);
    EXPECT_EQ(c.departments, "0000");
    EXPECT_EQ(c.departmentMode, 1);
    EXPECT_TRUE(c.opening && c.includeSubordinates && c.settled);
    EXPECT_EQ(c.graphValue, 0);
    c.type = 2;
    c.departments = "D1;D2";
    c.departmentMode = 1;
    c.currency = "USD";
    c.perCurrency = true;
    c.approval = 2;
    c.settled = false;
    const QString text = OverviewSettingsText(c);
    // The last three places hold the currency split, the approval choice and the settled switch:
    // 1, 2, 0.
    EXPECT_EQ(text, "2,D1,1,1,0,1,USD,0,1,2,0") << "one department in one-department mode";
    OverviewConditions back;
    ReadOverviewSettings(text, back);
    // The type is written but not read back, so 2 turns into 0 here while the other ten fields
    // survive.
    EXPECT_EQ(OverviewSettingsText(back), "0,D1,1,1,0,1,USD,0,1,2,0") << "the type comes from the frame";
}

TEST_F(OverviewRun, HeadingsAreCutByCharacters) {
    QStringList codes;
    // Nine codes with Chinese names make the list longer than a heading may be, so it has to be
    // cut.
    for (int i = 1; i <= 9; ++i) {
        const QString no = QString("Z%1").arg(i);
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES (?, ?)", {no, QString("业务员第%1号").arg(i)}));
        codes << no;
    }
    OverviewConditions c = march(1);
    c.list = codes.join(';');
    run(c);
    const QString heading = overview_->frame().heading(3);
    // Equality shows that the heading was filled to its limit; size() counts UTF-16 units, not
    // bytes.
    EXPECT_EQ(heading.size(), TFunctionButtons::kHeadingLength);
    EXPECT_TRUE(heading.startsWith(overview_->text(10104) + ":Z1(业务员第1号)")) << heading.toStdString();
    // A character outside the basic plane takes two units, and a cut between them would leave half
    // a character at the end.
    EXPECT_FALSE(heading.back().isHighSurrogate());
}

// Tries to start a second run and to close while the first is running.
struct DuringRun : ProgressSink {
    std::function<void()> once;
    void setMaximum(int) override {}
    void setPosition(int) override {
        // The callback is taken out before it is called. It starts a run itself, so a further
        // setPosition() from inside must not call it again.
        if (auto f = std::exchange(once, nullptr)) f();
    }
    void setText(const QString&) override {}
    bool cancelled() const override { return false; }
};

TEST_F(OverviewRun, ARunCannotStartTwice) {
    item({.no = "A1", .bilDd = QDate(2026, 3, 5), .amtn = "20"});
    overview_ = std::make_unique<OverviewReport>(ctx(), BalanceSide::Receivable);
    overview_->show();
    overview_->conditions = march();
    DuringRun during;
    // Both values start as the opposite of what is expected, so the test also fails if the
    // callback is never reached.
    TFunctionButtons::RunResult second = TFunctionButtons::RunResult::Done;
    bool mayClose = true;
    during.once = [&] {
        second = overview_->frame().runReport();
        mayClose = overview_->frame().mayClose();
    };
    // The frame gets a pointer to a local object, which has to live until the run is over.
    overview_->frame().setProgress(&during);
    EXPECT_EQ(overview_->frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(second, TFunctionButtons::RunResult::Refused);
    EXPECT_FALSE(mayClose);
    // The refused second start must not disturb the run in progress, which still delivers its row.
    EXPECT_EQ(amount("C1", "AMTN_ARP"), "20.00");
}

}  // namespace
