// The automatic allocation over the item lines.
#include <gtest/gtest.h>

#include "writeoff/Allocation.h"

namespace qen::test {
namespace {

// Runs AllocateWriteOff on a received total, a head and item lines, and compares the amount given
// to each line in grid order. The first test is a table of cases going through localResults, which
// fixes a local head at rate 1 and returns the amounts as two-decimal text. The other two build a
// USD head and read the foreign and local amounts from the results themselves. N needs text that
// parses, since it dereferences the result at once.
Decimal N(const char* t) { return *Decimal::parse(QString::fromLatin1(t)); }

// A local line open at `amtn` (nothing written off by others).
AllocationLine local(const char* amtn) { return {N(amtn), {}, {}, {}, {}, N("1")}; }

QStringList localResults(const char* received, bool back, const QVector<AllocationLine>& lines) {
    QStringList out;
    for (const AllocationResult& r : AllocateWriteOff(N(received), {{}, N("1"), false, back}, lines))
        out << r.amtnCls.toString(2);
    return out;
}

TEST(WriteOffAllocation, SpreadsTheReceivedTotalInGridOrder) {
    struct Case {
        const char* name;
        const char* received;
        bool back;
        QVector<AllocationLine> lines;
        QStringList expected;
    };
    AllocationLine partly = local("600");
    // Open is 600 - 250 = 350, so a received 400 leaves 50 for the next line.
    partly.amtnOther = N("250");
    const Case cases[] = {
        {"last line takes the rest", "1000", false, {local("600"), local("300"), local("400")}, {"600.00", "300.00", "100.00"}},
        {"used up exactly", "1000", false, {local("600"), local("400"), local("50")}, {"600.00", "400.00", "0.00"}},
        {"nothing received", "0", false, {local("600"), local("300")}, {"0.00", "0.00"}},
        {"offset ignored without IsBackAmtn", "500", false, {local("300"), local("-200"), local("300")},
         {"300.00", "0.00", "200.00"}},
        {"offset adds to the total with IsBackAmtn", "500", true, {local("300"), local("-200"), local("300")},
         {"300.00", "-200.00", "300.00"}},
        {"offset first in the grid", "500", true, {local("-200"), local("300"), local("300")},
         {"-200.00", "300.00", "300.00"}},
        {"open is amount less what others wrote off", "400", false, {partly, local("300")}, {"350.00", "50.00"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localResults(c.received, c.back, c.lines), c.expected) << c.name;
}

TEST(WriteOffAllocation, ForeignDisplayWritesOffInTheHeadCurrency) {
    // Head in USD at 30; a USD item at 31 open at 100 takes 100 dollars and 3,100 local.
    const AllocationHead head{"USD", N("30"), true, true};
    // The local amount follows the item's own rate, 100 * 31 = 3100; the head's 30 would give
    // 3000.
    AllocationLine usd{N("3100"), {}, N("100"), {}, "USD", N("31")};
    auto r = AllocateWriteOff(N("100"), head, {usd});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].amtCls.toString(2), "100.00");
    EXPECT_EQ(r[0].amtnCls.toString(2), "3100.00");

    // Offsets count in the head currency: a local one as AMTN / 30, one in euro as AMT * its rate / 30.
    AllocationLine localOffset{N("-600"), {}, {}, {}, "", N("1")};
    AllocationLine euroOffset{N("-900"), {}, N("-25"), {}, "EUR", N("36")};
    // The item is widened to 200 dollars, the full total expected below, so an offset left out or
    // converted too low shows as a smaller write-off.
    usd.amt = N("200");
    usd.amtn = N("6200");
    r = AllocateWriteOff(N("150"), head, {usd, localOffset, euroOffset});
    // 150 + 600 / 30 + 25 * 36 / 30 = 200.
    EXPECT_EQ(r[0].amtCls.toString(2), "200.00");
    EXPECT_EQ(r[0].amtnCls.toString(2), "6200.00");
}

TEST(WriteOffAllocation, HeadRateZeroCountsAsOne) {
    const AllocationHead head{"USD", N("0"), true, true};
    AllocationLine usd{N("310"), {}, N("10"), {}, "USD", N("31")};
    AllocationLine localOffset{N("-5"), {}, {}, {}, "", N("1")};
    // With the rate taken as 1 the offset adds 5 / 1, so 5 + 5 = 10 covers the item's 10 dollars
    // exactly.
    const auto r = AllocateWriteOff(N("5"), head, {usd, localOffset});
    EXPECT_EQ(r[0].amtCls.toString(2), "10.00");
}

}  // namespace
}  // namespace qen::test
