// Settling open items and taking settlements back, on the engine of the run.
#include <gtest/gtest.h>

#include "posting/OpenItems.h"
#include "PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {
// Checks that the received amount, the close flag and the unpaid answer of an open item stay in
// step as settlements change. Each test plants an item with addItem, runs its settlements inside
// inBill so that they are committed, and reads MF_ARP back. The first walks one item through
// successive states; the second takes a foreign item and then the closing rule by itself.
class OpenItems : public PostingTest {};
}  // namespace

TEST_F(OpenItems, SettledTakenBackAndSettledAgain) {
    addItem("1", "A001", "K1", "100");
    Decimal amtn, rcv;
    EXPECT_TRUE(IsArpItemUnpaid(ctx(), "1", "2", "A001", amtn, rcv)) << "AMTN_RCV NULL is unpaid";

    const struct {
        const char *oldAmtn, *newAmtn, *received, *closeId;
        bool unpaid;
    } steps[] = {
        {"0", "100", "100", "T", false},   // settled in full
        {"100", "40", "40", "F", false},   // the line lowered: re-opened
        {"40", "0", "0", "F", true},       // taken back to nothing: unpaid again
        {"0", "99.999", "99.999", "T", false},  // 100.00 at two decimals
    };
    // The order of the steps matters: the old amount of a step is what the step before left. The
    // item moves by new minus old, so going from 100 to 40 takes the received sum from 100 down to
    // 40.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.newAmtn);
        inBill([&] { EXPECT_TRUE(SettleArpItem(ctx(), "1", "2", "A001", D(s.oldAmtn), D("0"), D(s.newAmtn), D("0"))); });
        EXPECT_EQ(received("1", "A001"), D(s.received));
        EXPECT_EQ(closeId("1", "A001"), s.closeId);
        EXPECT_TRUE(isNull(Sql("SELECT AMT_RCV FROM MF_ARP WHERE ARP_NO = 'A001'"))) << "no currency, no AMT_RCV";
        EXPECT_EQ(IsArpItemUnpaid(ctx(), "1", "2", "A001", amtn, rcv), s.unpaid);
        EXPECT_EQ(amtn, D("100"));
    }
    inBill([&] { EXPECT_TRUE(TakeBackArpSettlement(ctx(), "1", "2", "A001", D("99.999"), D("0"))); });
    EXPECT_EQ(closeId("1", "A001"), "F");
    EXPECT_FALSE(SettleArpItem(ctx(), "1", "2", "NONE", D("0"), D("0"), D("5"), D("5")));
}

TEST_F(OpenItems, AForeignItemKeepsBothSettledAmounts) {
    addItem("2", "P001", "S1", "700", "USD", "100");
    inBill([&] { SettleArpItem(ctx(), "2", "2", "P001", D("0"), D("0"), D("700"), D("100")); });
    EXPECT_EQ(amount(Sql("SELECT AMT_RCV FROM MF_ARP WHERE ARP_NO = 'P001'")), D("100"));
    EXPECT_EQ(closeId("2", "P001"), "T");
    // At 2 decimals -50.004 is -50.00 and reaches the item's amount, while -49.99 stops a cent
    // short.
    EXPECT_TRUE(ArpItemClosed(D("-50"), D("-50.004"), 2)) << "a credit item closes at its negative amount";
    EXPECT_FALSE(ArpItemClosed(D("-50"), D("-49.99"), 2));
}
