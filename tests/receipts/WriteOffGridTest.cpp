// The write-off grid of the single receipt: listing, distribution, packing, the over-receipt
// line and the received amounts of the items, on the engine of the run.
#include <gtest/gtest.h>

#include <QDate>
#include <functional>
#include <optional>
#include <vector>

#include "Database.h"
#include "Decimal.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "receipts/WriteOffGrid.h"

using namespace qen;
using namespace qen::test;

namespace {

// Checks how a receipt or payment is spread over a party's open items and how the result reaches
// those items. Parties and MF_ARP items are inserted by SQL, and an in-memory head carries the
// received amounts, currency and options of the bill. A grid built on that head and the options is
// loaded for a party, distributed, and then read through its table and totals. The head is shared
// both ways: the grid reads its amounts, and a load may write a currency and rate into it. Posting
// and reversing are static functions that change MF_ARP inside the caller's transaction.
Decimal D(const char* t) { return *Decimal::parse(QString::fromLatin1(t)); }
// Fixed, so that due dates and exchange rates can be set before or after it without depending on
// the day of the run.
const QDate kBillDate(2026, 3, 10);

// The defaults describe an open item of K1 with nothing received, no due date, no department and
// no currency. The positional initialisers in the tests rely on this field order, so a new field
// belongs at the end.
struct Item {
    const char* arpNo;
    const char* amtn;
    // An invalid date is stored as NULL, meaning the item has no due date.
    QDate pay = {};
    const char* bat = "";
    const char* cus = "K1";
    const char* rcv = "0";
    const char* closeId = "F";
    const char* dep = "";
    const char* cur = "";
    const char* amt = "0";
    const char* rate = "0";
};

class WriteOffGridTest : public CompanyTest {
protected:
    // The base set-up runs first because the inserts need its company. K2 is made a subordinate of
    // K1, while K3 stays unrelated and serves as the foreign party.
    void SetUp() override {
        CompanyTest::SetUp();
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME) VALUES ('K1', '1', 'Customer one'), "
                           "('K2', '1', 'Customer two'), ('K3', '1', 'Customer three')"));
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('K1', 'K2')"));
        // The head copies the columns of the real table, so each field the grid looks up by name
        // exists here as well.
        for (const FieldDef& f : tableColumns(company().orv(), "TF_QEN")) head.addField(f);
        head.open();
        // The row is appended but not posted, so the head stays in edit and tests can set further
        // fields at any point.
        head.append();
        head.setValue("RP_ID", "1");
        head.setValue("RP_NO", "RT0001");
        head.setValue("ITM", 1);
        head.setValue("CUS_NO", "K1");
        head.setValue("RP_DD", kBillDate);
        head.setValue("EXC_RTO", D("1").toVariant());
        head.setValue("INCLUDESON", "F");
        head.setValue("USR", "ADMIN");
    }

    void addItem(const Item& i) {
        // An empty department or currency becomes NULL, while an empty batch number is stored as
        // an empty text. BIL_NO repeats ARP_NO, which lets a test tie an item to its source bill
        // by the same number.
        auto orNull = [](const char* t) { return *t ? QVariant(QString::fromLatin1(t)) : QVariant(); };
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, BAT_NO, "
                           "AMTN, AMTN_RCV, CLOSE_ID, DEP, CUR_ID, AMT, EXC_RTO) "
                           "VALUES ('1', '2', ?, ?, 'SA', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {i.arpNo, i.cus, i.arpNo, QDate(2026, 3, 1), i.pay.isValid() ? QVariant(i.pay) : QVariant(),
                            i.bat, D(i.amtn).toVariant(), D(i.rcv).toVariant(), i.closeId, orNull(i.dep), orNull(i.cur),
                            D(i.amt).toVariant(), D(i.rate).toVariant()}));
    }
    void addItems(const std::vector<Item>& items) {
        for (const Item& i : items) addItem(i);
    }
    // Fills a single fund field, so in a test that sets no other one the cash is the entire
    // received amount.
    void receive(const char* cash) { head.setValue("AMTN_BC", D(cash).toVariant()); }

    // ARP_NO and AMTN_CLS of every row, in grid order.
    std::vector<std::pair<QString, Decimal>> written(WriteOffGrid& g) {
        // Walks the grid to its end and leaves the cursor there; locate a row again before reading
        // or editing single fields afterwards.
        std::vector<std::pair<QString, Decimal>> r;
        MMemTable& t = g.table();
        for (t.first(); !t.eof(); t.next()) r.emplace_back(t.asString("ARP_NO"), t.asDecimal("AMTN_CLS"));
        return r;
    }
    // The column name is put into the SQL text and only the item number is bound, so field must be
    // a real column of MF_ARP.
    Decimal itemField(const char* arpNo, const char* field) {
        return Decimal::fromStored(company().scalar(
            Sql(QStringLiteral("SELECT %1 FROM MF_ARP WHERE ARP_ID = '1' AND ARP_NO = ?").arg(field), {arpNo})));
    }
    QString closeId(const char* arpNo) {
        return company().scalar(Sql("SELECT CLOSE_ID FROM MF_ARP WHERE ARP_ID = '1' AND ARP_NO = ?", {arpNo})).toString();
    }

    MMemTable head;
    // Change the options before building a grid, as the tests here do; the grid gets them in its
    // constructor.
    ReceiptOptions options;
};

using Written = std::vector<std::pair<QString, Decimal>>;
// Builds the expected list from texts in the shape written() returns, so row order and exact
// decimals are compared in one step.
Written rows(std::initializer_list<std::pair<const char*, const char*>> l) {
    Written r;
    for (const auto& [a, c] : l) r.emplace_back(QString::fromLatin1(a), D(c));
    return r;
}

}  // namespace

// Which items are listed, in which order, and what F5 writes off on each.
TEST_F(WriteOffGridTest, DistributionSettlesTheListedItemsInOrder) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::function<void(ReceiptOptions&)> option;
        const char* cash;
        const char* batch;
        Written expected;
    };
    // In the first case 170 pays A2 with 50 and A3 with 80, which leaves 40 of A1's 100 and
    // nothing for A4. In the credit case the -30 counts before the first item is paid: 80 + 30 =
    // 110 settles A1 with 100 and leaves 10 for A3. With 100.004 received, the remaining 0.004 is
    // too small to write anything on A2.
    const std::vector<Case> cases = {
        {"due-date order, last settled partly, later ones not at all",
         {{"A1", "100", QDate(2026, 3, 20)}, {"A2", "50", QDate(2026, 3, 5)}, {"A3", "80", QDate(2026, 3, 15)},
          {"A4", "10", QDate(2026, 3, 25)}},
         [](ReceiptOptions& o) { o.SortFld = "4"; }, "170", "",
         rows({{"A2", "50"}, {"A3", "80"}, {"A1", "40"}, {"A4", "0"}})},
        {"a credit item is written off in full and widens the budget",
         {{"A1", "100"}, {"A2", "-30"}, {"A3", "20"}},
         [](ReceiptOptions& o) { o.IsBackAmtn = true; o.SortFld = "1"; }, "80", "",
         rows({{"A1", "100"}, {"A2", "-30"}, {"A3", "10"}})},
        {"without IsBackAmtn a credit item takes nothing",
         {{"A1", "100"}, {"A2", "-30"}},
         [](ReceiptOptions& o) { o.SortFld = "1"; }, "80", "",
         rows({{"A1", "80"}, {"A2", "0"}})},
        {"LessPay False drops an item due after the bill date",
         {{"A1", "40", kBillDate}, {"A2", "30", kBillDate.addDays(1)}, {"A3", "20"}},
         [](ReceiptOptions& o) { o.LessPay = false; o.SortFld = "1"; }, "100", "",
         rows({{"A1", "40"}, {"A3", "20"}})},
        {"batch B1 lists B1 and B10, not B2 nor B1 of another party",
         {{"A1", "10", {}, "B1"}, {"A2", "20", {}, "B10"}, {"A3", "30", {}, "B2"}, {"A4", "40", {}, "B1", "K3"},
          {"A5", "50", {}, "XB1"}},
         [](ReceiptOptions& o) { o.SortFld = "1"; }, "25", "B1",
         rows({{"A1", "10"}, {"A2", "15"}})},
        {"a budget equal to the open amount at the company's decimals leaves nothing for the next",
         {{"A1", "100"}, {"A2", "50"}},
         [](ReceiptOptions& o) { o.SortFld = "1"; }, "100.004", "",
         rows({{"A1", "100"}, {"A2", "0"}})},
        {"partly received items count only their open rest; closed items are not listed",
         {{"A1", "100", {}, "", "K1", "60"}, {"A2", "70", {}, "", "K1", "70", "T"}, {"A3", "30"}},
         [](ReceiptOptions& o) { o.SortFld = "1"; }, "50", "",
         rows({{"A1", "40"}, {"A3", "10"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same item numbers, so the items of the previous case have to go
        // first.
        company().exec(Sql("DELETE FROM MF_ARP"));
        addItems(c.items);
        // Starts from default options in each case, so a sort order or switch set by one case does
        // not leak into the next.
        options = ReceiptOptions();
        c.option(options);
        receive(c.cash);
        // Written for each case, also when empty, because the head lives through the loop and
        // would keep the batch of an earlier case.
        head.setValue("BAT_NO", c.batch);
        WriteOffGrid g(ctx(), "1", head, options);
        // The null argument means the bill has no stored lines yet, so the grid is filled from the
        // open items alone.
        g.LoadWriteOffGrid("K1", nullptr);
        g.DistributeReceipt();
        EXPECT_EQ(written(g), c.expected);
    }
}

TEST_F(WriteOffGridTest, PartlySettledItemKeepsItsRestOpenAndTotalsFollow) {
    // A1 has 100 - 10 = 90 open. The 60 received all goes there, which leaves 30 on A1 and the
    // full 50 on A2.
    addItems({{"A1", "100", {}, "", "K1", "10"}, {"A2", "50"}});
    receive("60");
    int requests = 0;
    WriteOffGrid g(ctx(), "1", head, options);
    g.onTotalsRequested = [&] { ++requests; };
    g.LoadWriteOffGrid("K1", nullptr);
    g.DistributeReceipt();
    EXPECT_EQ(requests, 1) << "one totals request for the whole distribution";
    MMemTable& t = g.table();
    ASSERT_TRUE(t.locate("ARP_NO", {"A1"}));
    EXPECT_EQ(t.asDecimal("AMTN_CLS"), D("60"));
    EXPECT_EQ(t.asDecimal("AMTN_UNCLS"), D("30"));
    ASSERT_TRUE(t.locate("ARP_NO", {"A2"}));
    EXPECT_EQ(t.asDecimal("AMTN_UNCLS"), D("50"));

    const WriteOffTotals tot = g.RecalcWriteOffTotals();
    EXPECT_EQ(tot.items, D("150"));
    EXPECT_EQ(tot.writtenOff, D("60"));
    EXPECT_EQ(tot.stillOpen, D("80"));
    // Open before the bill is 90 + 50 = 140, which equals the 60 written off plus the 80 still
    // open. The items total of 150 is the full amount and ignores the 10 received earlier.
    EXPECT_EQ(tot.openBefore, D("140"));
    EXPECT_FALSE(tot.choiceEnabled) << "nothing received beyond the written-off total";

    // A hand edit of the amount keeps the rest in step and asks for the totals once more.
    ASSERT_TRUE(t.locate("ARP_NO", {"A1"}));
    // Posting the row is what recalculates the rest: 90 open less 55 gives 35. The post also asks
    // for the totals, which makes the second request.
    t.setValue("AMTN_CLS", D("55").toVariant());
    t.post();
    EXPECT_EQ(t.asDecimal("AMTN_UNCLS"), D("35"));
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(g.RecalcWriteOffTotals().choiceEnabled) << "received 60 against 55 written off";
}

TEST_F(WriteOffGridTest, PackingKeepsWriteOffsAndWithIsBackAmtnZeroItems) {
    // The 30 received is used up on A1, so A3 has no write-off and is packed away in both passes.
    // A2 has amount 0 and stays only when zero items are kept.
    addItems({{"A1", "100"}, {"A2", "0"}, {"A3", "20"}});
    for (const bool keepZero : {true, false}) {
        SCOPED_TRACE(keepZero);
        receive("30");
        options.SortFld = "1";
        // Packing removes rows for good, so each pass loads a new grid.
        WriteOffGrid g(ctx(), "1", head, options);
        g.LoadWriteOffGrid("K1", nullptr);
        g.DistributeReceipt();
        g.PackWriteOffGrid(keepZero);
        EXPECT_EQ(written(g), keepZero ? rows({{"A1", "30"}, {"A2", "0"}}) : rows({{"A1", "30"}}));
    }
}

// Items taken by hand: only open items of the party (or of a subordinate with the box), once each.
TEST_F(WriteOffGridTest, HandEnteredItemsMustBeOpenItemsOfTheParty) {
    // A2 belongs to the subordinate K2, A3 to the unrelated K3, and A4 is a closed item of K1.
    addItems({{"A1", "100"}, {"A2", "40", {}, "", "K2"}, {"A3", "10", {}, "", "K3"}, {"A4", "20", {}, "", "K1", "20", "T"}});
    struct Case {
        const char* arpNo;
        const char* includeSon;
        bool accepted;
    } cases[] = {{"A1", "F", true},  {"A2", "F", false}, {"A2", "T", true},
                 {"A3", "T", false}, {"A4", "F", false}, {"NONE", "F", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arpNo) + c.includeSon);
        head.setValue("INCLUDESON", c.includeSon);
        WriteOffGrid g(ctx(), "1", head, options);
        MMemTable& t = g.table();
        t.append();
        t.setValue("ARP_NO", c.arpNo);
        if (c.accepted) {
            // An accepted number returns false and fills the row from the item; a refused one ends
            // in EAbort.
            EXPECT_FALSE(g.GridCellExit("ARP_NO", false));
            // Works because the only accepted case with "T" is A2 of K2. A new accepted case for
            // an item of K1 under "T" would need its own expected party here.
            EXPECT_EQ(t.asString("CUS_NO"), c.includeSon == std::string("T") ? "K2" : "K1");
            EXPECT_FALSE(t.asDecimal("AMTN").isZero());
            t.post();
            t.append();  // the same item on a second row
            t.setValue("ARP_NO", c.arpNo);
            // The first row was posted, so the second entry of the same number is a duplicate. The
            // refusal also removes the row being typed, which leaves one record.
            EXPECT_THROW(g.GridCellExit("ARP_NO", false), EAbort);
            EXPECT_EQ(t.recordCount(), 1) << "the duplicate row is dropped";
        } else {
            EXPECT_THROW(g.GridCellExit("ARP_NO", false), EAbort);
        }
    }
}

// A stored line of a bill waiting for approval: the item's received amount does not hold it yet.
TEST_F(WriteOffGridTest, StoredLinesComeFirstWithTheirWriteOff) {
    // A1 has 70 open and A2 has 50. The stored line takes 20 of A2, so both passes must end with
    // 70 + 30 = 100 still open.
    addItems({{"A1", "100", {}, "", "K1", "30"}, {"A2", "50"}});
    MMemTable lines;
    for (const FieldDef& f : tableColumns(company().orv(), "TC_QEN")) lines.addField(f);
    lines.open();
    lines.append();
    lines.setValue("ARP_NO", "A2");
    lines.setValue("AMTN_CLS", D("20").toVariant());
    lines.post();
    for (const char* chkMan : {"", "BOSS"}) {
        SCOPED_TRACE(chkMan);
        // The approver decides whether the bill's own 20 has to be taken out of AMTN_RCV.
        // Approved, 20 - 20 = 0 was received by others; unapproved, AMTN_RCV is 0 and must not be
        // reduced. Getting this wrong would count the bill's write-off twice or not at all.
        head.setValue("CHK_MAN", chkMan);
        // Approved: the item's received amount holds this bill's 20.
        company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = ? WHERE ARP_NO = 'A2'",
                           {(*chkMan ? D("20") : D("0")).toVariant()}));
        WriteOffGrid g(ctx(), "1", head, options);
        g.LoadWriteOffGrid("K1", &lines);
        MMemTable& t = g.table();
        t.first();
        // A2 comes first although A1 has the lower number, because stored lines go ahead of the
        // other open items.
        EXPECT_EQ(t.asString("ARP_NO"), "A2");
        EXPECT_EQ(t.asDecimal("AMTN_CLS"), D("20"));
        EXPECT_EQ(t.asDecimal("AMTN_OTHERCLS"), D("0"));
        EXPECT_EQ(t.asDecimal("AMTN_UNCLS"), D("30"));
        EXPECT_EQ(g.totals().stillOpen, D("100"));
    }
}

TEST_F(WriteOffGridTest, WriteOffsMoveAndReopenTheItems) {
    // A3 starts with 30 of its 80 already received, so its later amounts must always keep that 30
    // from elsewhere.
    addItems({{"A1", "100"}, {"A2", "0"}, {"A3", "80", {}, "", "K1", "30"}});
    MMemTable lines;
    for (const FieldDef& f : tableColumns(company().orv(), "TC_QEN")) lines.addField(f);
    lines.open();
    auto line = [&](const char* arpNo, const char* cls) {
        lines.append();
        lines.setValue("ARP_NO", arpNo);
        lines.setValue("ARP_OPN_ID", "2");
        lines.setValue("AMTN_CLS", D(cls).toVariant());
        lines.post();
    };
    line("A1", "100");
    line("A2", "0");
    line("A3", "20");
    // Wraps each posting in its own committed transaction. old holds the lines as they were before
    // the change and is null for a new bill.
    auto post = [&](bool editing, DataSet* old, DataSet& now) {
        Transaction t(company().orv());
        WriteOffGrid::PostWriteOffToOpenItems(ctx(), "1", "SM1", "ADMIN", editing, old, now, kBillDate);
        t.commit();
    };
    post(false, nullptr, lines);
    // Posting also writes the salesperson and the bill date into the lines themselves, so the
    // dataset passed in is changed.
    EXPECT_EQ(lines.asString("SAL_NO"), "SM1");
    EXPECT_EQ(lines.fieldByName("RP_DD").asDate(), kBillDate);
    EXPECT_EQ(itemField("A1", "AMTN_RCV"), D("100"));
    EXPECT_EQ(closeId("A1"), "T");
    EXPECT_EQ(closeId("A2"), "T") << "an item of amount 0 closes on write-off";
    // 30 + 20 = 50 of 80, so the item stays open, while A1 reached its full 100 and closed.
    EXPECT_EQ(itemField("A3", "AMTN_RCV"), D("50"));
    EXPECT_EQ(closeId("A3"), "F");

    // The bill changed: A1 now gets 40, A3 the rest of its 50.
    MMemTable changed;
    for (const FieldDef& f : lines.fieldDefs()) changed.addField(f);
    changed.open();
    for (const auto& [arp, cls] : {std::pair{"A1", "40"}, std::pair{"A3", "50"}}) {
        changed.append();
        changed.setValue("ARP_NO", arp);
        changed.setValue("AMTN_CLS", D(cls).toVariant());
        changed.post();
    }
    // The old lines are taken back before the new ones are added. A1 goes 100 - 100 + 40 = 40 and
    // opens again; A3 goes 50 - 20 + 50 = 80 and closes. A2 has no line any more, so it is only
    // taken back.
    post(true, &lines, changed);
    EXPECT_EQ(itemField("A1", "AMTN_RCV"), D("40"));
    EXPECT_EQ(closeId("A1"), "F");
    EXPECT_EQ(closeId("A2"), "F") << "the zero item is open again once its line is taken back";
    EXPECT_EQ(itemField("A3", "AMTN_RCV"), D("80"));
    EXPECT_EQ(closeId("A3"), "T");

    {
        Transaction t(company().orv());
        // Takes back the lines last posted, not the first set: A1 40 - 40 = 0, and A3 80 - 50 =
        // 30, its amount from before the bill.
        WriteOffGrid::ReverseWriteOffFromOpenItems(ctx(), "1", changed, "ADMIN");
        t.commit();
    }
    EXPECT_EQ(itemField("A1", "AMTN_RCV"), D("0"));
    EXPECT_EQ(itemField("A3", "AMTN_RCV"), D("30"));
    EXPECT_EQ(closeId("A3"), "F");

    // Under an approval flow the lines are stamped but the items stay as they are.
    company().exec(Sql("INSERT INTO SH_USR (USR, BIL_ID, MOB_ID) VALUES ('ADMIN', 'RT', 'M1')"));
    // The flow needs both rows: one assigns ADMIN to M1 for 'RT', the other gives M1 a step.
    company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('RT', 'M1', 1, 'BOSS')"));
    post(false, nullptr, lines);
    EXPECT_EQ(itemField("A1", "AMTN_RCV"), D("0"));
    EXPECT_EQ(closeId("A1"), "F");
}

TEST_F(WriteOffGridTest, OverReceiptLineByChoiceAndCurrencyMode) {
    // Three different accounts, so the account on the line shows which choice was applied: 1 takes
    // Accn_YS, 2 Accn_ZS and 3 Accn_QT.
    options.Accn_YS = "2201";
    options.Accn_ZS = "2202";
    options.Accn_QT = "2203";
    // received and writtenOff are in the bill's currency when billCurrencyMode is set, and in
    // local currency otherwise. A surplus of 20 at rate 7 then gives amt -20 and amtn -140. In
    // local mode the surplus is divided instead: 20 / 8 gives -2.5, and 10 / 3 is rounded to
    // -3.33. Without a currency there is no amt at all.
    struct Case {
        const char* choice;
        const char* cur;
        const char* rate;
        bool billCurrencyMode;
        const char* received;
        const char* writtenOff;
        const char* acc;  // nullptr: no line
        const char* amtn;
        std::optional<const char*> amt;
    } cases[] = {
        {"1", "", "1", false, "120", "100", "2201", "-20", std::nullopt},
        {"2", "USD", "7", true, "120", "100", "2202", "-140", "-20"},
        {"3", "USD", "8", false, "120", "100", "2203", "-20", "-2.5"},
        {"3", "USD", "3", false, "110", "100", "2203", "-10", "-3.33"},
        {"1", "", "1", false, "100", "100", nullptr, "", std::nullopt},
        {"1", "", "1", false, "90", "100", nullptr, "", std::nullopt},
        {"", "", "1", false, "120", "100", nullptr, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + "/" + c.cur + "/" + c.received);
        const auto line = WriteOffGrid::MakeOverReceiptLine(ctx(), "1", "RT0001", c.choice, D(c.received),
                                                            D(c.writtenOff), c.cur, D(c.rate), c.billCurrencyMode,
                                                            options);
        // No line arises when the received amount equals or falls below the written-off total, nor
        // when no choice was made.
        if (!c.acc) {
            EXPECT_FALSE(line.has_value());
            continue;
        }
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->accNo, c.acc);
        EXPECT_EQ(line->amtn, D(c.amtn));
        EXPECT_EQ(line->amt.has_value(), c.amt.has_value());
        if (c.amt) EXPECT_EQ(*line->amt, D(*c.amt));
        EXPECT_EQ(line->rpNo, "RT0001");
        EXPECT_EQ(line->ysId, "T");
    }

    // From the grid: 150 received against 100 written off.
    addItems({{"A1", "100"}});
    receive("150");
    WriteOffGrid g(ctx(), "1", head, options);
    g.LoadWriteOffGrid("K1", nullptr);
    g.DistributeReceipt();
    // The item takes 100 of the 150, so 50 is left over. That surplus enables the choice and
    // appears on the line with a negative sign.
    EXPECT_TRUE(g.RecalcWriteOffTotals().choiceEnabled);
    const auto line = g.OverReceiptChoiceLine("2");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->accNo, "2202");
    EXPECT_EQ(line->amtn, D("-50"));
}

// Which open items a load lists under the department, subordinate and source options.
TEST_F(WriteOffGridTest, ListingFollowsPartyDepartmentAndSourceOptions) {
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('D1', 'D2')"));
    // All amounts are 1 because only the listing matters. L3 has no department, L4 has one outside
    // D1 and its sub-department D2, and L5 belongs to the subordinate customer.
    addItems({{.arpNo = "L1", .amtn = "1", .dep = "D1"},
              {.arpNo = "L2", .amtn = "1", .dep = "D2"},
              {.arpNo = "L3", .amtn = "1"},
              {.arpNo = "L4", .amtn = "1", .dep = "D3"},
              {.arpNo = "L5", .amtn = "1", .cus = "K2", .dep = "D1"},
              {.arpNo = "L6", .amtn = "1", .dep = "D1"},
              {.arpNo = "L7", .amtn = "1", .dep = "D1"}});
    // L6 comes from a bill of an order still open, L7 from one of a closed order.
    company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, OS_ID, OS_NO) VALUES ('SA', 'L6', 'SO', 'O1'), "
                       "('SA', 'L7', 'SO', 'O2'), ('SA', 'L1', '', '')"));
    // L6 leads through its bill to the open order O1 and L7 to the closed O2. L1 has a bill
    // without an order, and L2 to L4 have no such bill row; none of these is held back by the
    // source option.
    company().exec(Sql("INSERT INTO MF_POS (OS_ID, OS_NO, CLS_ID) VALUES ('SO', 'O1', 'F'), ('SO', 'O2', 'T')"));
    // The department filter has no effect when the head has no department. IncludeDep widens it in
    // two ways, adding L2 from the sub-department and L3 without one, but not L4.
    struct Case {
        const char* name;
        const char* includeSon;
        const char* dep;
        std::function<void(ReceiptOptions&)> option;
        QStringList listed;
    } cases[] = {
        {"the party's items", "F", "D1", [](ReceiptOptions&) {}, {"L1", "L2", "L3", "L4", "L6", "L7"}},
        {"with a subordinate customer", "T", "D1", [](ReceiptOptions&) {},
         {"L1", "L2", "L3", "L4", "L5", "L6", "L7"}},
        {"the bill's department", "F", "D1", [](ReceiptOptions& o) { o.FilterByDep = true; }, {"L1", "L6", "L7"}},
        {"sub-departments and items without department", "F", "D1",
         [](ReceiptOptions& o) { o.FilterByDep = o.IncludeDep = true; }, {"L1", "L2", "L3", "L6", "L7"}},
        {"no department on the bill", "F", "", [](ReceiptOptions& o) { o.FilterByDep = true; },
         {"L1", "L2", "L3", "L4", "L6", "L7"}},
        {"only items whose order is closed", "F", "D1", [](ReceiptOptions& o) { o.QenSource = "1"; },
         {"L1", "L2", "L3", "L4", "L7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options = ReceiptOptions();
        options.SortFld = "1";
        c.option(options);
        // Party scope and department are read from the head, so both are set before the load.
        head.setValue("INCLUDESON", c.includeSon);
        head.setValue("DEP", c.dep);
        WriteOffGrid g(ctx(), "1", head, options);
        g.LoadWriteOffGrid("K1", nullptr);
        QStringList listed;
        for (const auto& [arpNo, cls] : written(g)) listed << arpNo;
        EXPECT_EQ(listed, c.listed);
    }
}

// A party settled in its currency: the bill takes it, lists only items in it and works in it.
TEST_F(WriteOffGridTest, BillCurrencyModeWorksInTheBillCurrency) {
    // The payment test further down sets CUR alone and still lists an item without a currency.
    // Here ID2_TAX is 'T' as well, and N1, which has no currency, must stay out.
    company().exec(Sql("UPDATE CUST SET CUR = 'USD', ID2_TAX = 'T' WHERE CUS_NO = 'K1'"));
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES "
                       "('USD', ?, 7, 6.9, 7.2)", {QDate(2026, 1, 1)}));
    addItems({{.arpNo = "U1", .amtn = "700", .cur = "USD", .amt = "100", .rate = "7"},
              {.arpNo = "U2", .amtn = "350", .cur = "USD", .amt = "50", .rate = "7"},
              {.arpNo = "N1", .amtn = "90"}});
    options.SortFld = "1";
    int currencyShown = 0;
    WriteOffGrid g(ctx(), "1", head, options);
    // Counts how often the load tells the bill's screen that it changed the currency; one load
    // that sets both currency and rate must notify once.
    g.onHeadCurrencyChanged = [&] { ++currencyShown; };
    g.LoadWriteOffGrid("K1", nullptr);
    EXPECT_EQ(currencyShown, 1);
    EXPECT_EQ(head.asString("CUR_ID"), "USD");
    EXPECT_EQ(head.asDecimal("EXC_RTO"), D("7.2")) << "the selling rate of the bill date";
    EXPECT_TRUE(g.state.billCurrencyMode);

    // The two amounts agree at the head's rate: 120 * 7.2 = 864. In this mode the 120 is what gets
    // distributed.
    head.setValue("AMT_BC", D("120").toVariant());
    head.setValue("AMTN_BC", D("864").toVariant());
    // U1 takes 100 of the 120 and U2 the remaining 20. Its local amount uses the item's own rate,
    // 20 * 7 = 140, where the bill's 7.2 would give 144 and drift away from the amount booked on
    // the item.
    g.DistributeReceipt();
    MMemTable& t = g.table();
    ASSERT_EQ(t.recordCount(), 2) << "only items in the bill's currency";
    ASSERT_TRUE(t.locate("ARP_NO", {"U1"}));
    EXPECT_EQ(t.asDecimal("AMT_CLS"), D("100"));
    EXPECT_EQ(t.asDecimal("AMTN_CLS"), D("700")) << "the whole rest of the item in local currency";
    ASSERT_TRUE(t.locate("ARP_NO", {"U2"}));
    EXPECT_EQ(t.asDecimal("AMT_CLS"), D("20"));
    EXPECT_EQ(t.asDecimal("AMTN_CLS"), D("140")) << "at the item's rate";
    EXPECT_EQ(t.asDecimal("AMT_UNCLS"), D("30"));

    WriteOffTotals tot = g.RecalcWriteOffTotals();
    // Totals count in the bill's currency here, so 150 is 100 + 50 dollars. The local sum is kept
    // beside them: 700 + 140 = 840.
    EXPECT_EQ(tot.items, D("150"));
    EXPECT_EQ(tot.writtenOff, D("120"));
    EXPECT_EQ(tot.localWrittenOff, D("840"));

    // By hand: the rest of U2 in full gives its exact local rest.
    t.setValue("AMT_CLS", D("50").toVariant());
    t.post();
    EXPECT_EQ(t.asDecimal("AMTN_CLS"), D("350"));
    EXPECT_EQ(t.asDecimal("AMTN_UNCLS"), D("0"));
    tot = g.RecalcWriteOffTotals();
    EXPECT_EQ(tot.writtenOff, D("150"));
    EXPECT_FALSE(tot.choiceEnabled) << "120 received, 150 written off";

    // The over-receipt line of a bill-currency surplus.
    head.setValue("AMT_BC", D("160").toVariant());
    const auto line = g.OverReceiptChoiceLine("1");
    ASSERT_TRUE(line.has_value());
    ASSERT_TRUE(line->amt.has_value());
    EXPECT_EQ(*line->amt, D("-10"));
    EXPECT_EQ(line->amtn, D("-72"));
}

// A bill in a currency for a party settled locally: F5 may convert the items of other currencies.
TEST_F(WriteOffGridTest, ConvertingDistributionWritesOtherCurrenciesInTheirOwn) {
    // K1 has no currency of its own in this test, so the bill is in dollars while the write-off
    // budget stays local: 100 * 7 = 700.
    head.setValue("CUR_ID", "USD");
    head.setValue("EXC_RTO", D("7").toVariant());
    head.setValue("AMT_BC", D("100").toVariant());
    head.setValue("AMTN_BC", D("700").toVariant());
    addItems({{.arpNo = "E1", .amtn = "400", .cur = "EUR", .amt = "50", .rate = "8"},
              {.arpNo = "U1", .amtn = "700", .cur = "USD", .amt = "100", .rate = "7"}});
    options.SortFld = "1";
    // With this option the euro item is listed next to the dollar item, which is the mix that
    // raises the currency question.
    options.DiffCur = true;
    for (const bool convert : {false, true}) {
        SCOPED_TRACE(convert);
        WriteOffGrid g(ctx(), "1", head, options);
        // Set before the load, because the amounts below count on the head keeping dollars at rate
        // 7.
        g.state.currencyDefaultAllowed = false;
        g.LoadWriteOffGrid("K1", nullptr);
        EXPECT_FALSE(g.state.billCurrencyMode);
        EXPECT_TRUE(g.NeedsCurrencyQuestion());
        g.DistributeReceipt(convert);
        // The flag must not stay set after the run, or later edits and distributions would convert
        // without being asked to.
        EXPECT_FALSE(g.state.convertCurrencies) << "only for the run";
        MMemTable& t = g.table();
        ASSERT_TRUE(t.locate("ARP_NO", {"E1"}));
        // The local write-off is the same in both passes; converting only decides whether the euro
        // amount is filled in, 400 / 8 = 50.
        EXPECT_EQ(t.asDecimal("AMTN_CLS"), D("400"));
        EXPECT_EQ(t.asDecimal("AMT_CLS"), convert ? D("50") : D("0")) << "the item settled in full in euros";
        ASSERT_TRUE(t.locate("ARP_NO", {"U1"}));
        // 700 less the 400 for E1 leaves 300 of U1's 700.
        EXPECT_EQ(t.asDecimal("AMTN_CLS"), D("300"));
        // 100 dollars less the euro item's 57.14 dollars.
        EXPECT_EQ(t.asDecimal("AMT_CLS"), D("42.86"));
    }
}

TEST_F(WriteOffGridTest, ReceivedTotalCountsFundsOtherLinesOffsetsAndAdvances) {
    // The counted head fields add up to 10 + 20 + 5 + 5 + 7 + 3 = 50. The two amounts of 1000 are
    // there to spoil the sum if either field were ever included.
    for (const auto& [f, v] : {std::pair{"AMTN_BC", "10"}, {"AMTN_BB", "20"}, {"AMTN_CHK1", "5"}, {"AMTN_CHK3", "5"},
                               {"AMTN_ARP", "7"}, {"AMTN_IRP", "3"}, {"AMTN_LC", "1000"}, {"AMTN_DISCNT", "1000"}})
        head.setValue(f, D(v).toVariant());
    company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN, AMT, YS_ID) VALUES "
                       "('1', 'RT0001', 1, 1, '1131', 50, 5, NULL), ('1', 'RT0001', 1, 2, '2201', -8, -1, 'T'), "
                       "('2', 'RT0001', 1, 1, '1131', 900, 0, NULL)"));
    WriteOffGrid g(ctx(), "1", head, options);
    // 50 from the head plus 50 - 8 from the other-account lines gives 92, so the over-receipt line
    // with YS_ID 'T' reduces the total. The 900 belongs to a payment with the same number and must
    // not count.
    EXPECT_EQ(g.ReceivedTotal(false), D("92")) << "letters of credit and discounts are no receipt";
    // The first argument limits the sum to lines with YS_ID 'T'; the second asks for the AMT
    // column, here 5 - 1 = 4.
    EXPECT_EQ(g.OtherAccountsTotal(true, false), D("-8"));
    EXPECT_EQ(g.OtherAccountsTotal(false, true), D("4"));

    head.setValue("EXC_RTO", D("9").toVariant());
    // Once the rate was edited, the stored local amounts are out of date, so the sum is taken from
    // the foreign amounts: 4 * 9 = 36.
    g.state.rateEdited = true;
    EXPECT_EQ(g.OtherAccountsTotal(false, false), D("36")) << "the stored lines at the new rate";

    MMemTable working;
    for (const char* f : {"ACC_NO", "AMTN", "AMT", "YS_ID"}) {
        FieldDef d;
        d.name = f;
        d.type = QByteArray(f).startsWith("AMT") ? FieldType::Decimal : FieldType::String;
        working.addField(d);
    }
    working.open();
    working.append();
    working.setValue("AMTN", D("11").toVariant());
    working.post();
    // The pointer and the edited flag are set together, and the working table then replaces the
    // stored lines instead of adding to them: 50 + 11 = 61. The grid holds a plain pointer, so the
    // table stays the caller's.
    g.otherLines = &working;
    g.state.otherLinesEdited = true;
    EXPECT_EQ(g.ReceivedTotal(false), D("61")) << "the dialog's working lines once they hold the bill's";
    EXPECT_EQ(g.OtherAccountsTotal(true, false), D("0"));
}

TEST_F(WriteOffGridTest, AvailableAdvancesOfThePartyAndItsSubordinates) {
    // The column for the amount is passed in, so advances can be received through different funds
    // and the sum has to look at more than one field.
    auto advance = [&](const char* rpId, const char* no, const char* cus, const char* irpId, const char* clsId,
                       const char* field, const char* amount, const char* used) {
        company().exec(Sql(QStringLiteral("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, CUS_NO, IRP_ID, CLS_ID, %1, AMTN_CLS) "
                                          "VALUES (?, ?, 1, ?, ?, ?, ?, ?)")
                               .arg(field),
                           {rpId, no, cus, irpId, clsId, D(amount).toVariant(), D(used).toVariant()}));
    };
    // ADV1 is worth 100 from the bank field plus 20 from its other-account line, less the 30
    // already used: 90.
    advance("1", "ADV1", "K1", "T", "F", "AMTN_BB", "100", "30");
    company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN) VALUES ('1', 'ADV1', 1, 1, '2203', 20)"));
    advance("1", "ADV2", "K1", "T", "T", "AMTN_BC", "500", "500");    // used up
    advance("1", "ADV3", "K2", "T", "F", "AMTN_BC", "40", "0");       // of the subordinate
    advance("1", "ADV4", "K1", "T", "F", "AMTN_BC", "1000", "0");     // on a multi-party slip
    // A NULL in ISMULTCUS counts as a single-party slip, and so does having no MF_QEN row, as with
    // ADV3. Only 'T' excludes the advance.
    company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, ISMULTCUS) VALUES ('1', 'ADV4', 'T'), ('1', 'ADV1', NULL)"));
    advance("1", "ADV5", "K1", "F", "F", "AMTN_BC", "700", "0");      // no advance
    advance("2", "ADV6", "K1", "T", "F", "AMTN_BC", "800", "0");      // an advance payment
    advance("1", "ADV7", "K3", "T", "F", "AMTN_BC", "900", "0");      // another party
    // With the subordinate box on, the 40 of K2's ADV3 is added to the 90, giving 130.
    for (const auto& [includeSon, available] : {std::pair{"F", "90"}, std::pair{"T", "130"}}) {
        SCOPED_TRACE(includeSon);
        head.setValue("INCLUDESON", includeSon);
        WriteOffGrid g(ctx(), "1", head, options);
        EXPECT_EQ(g.AvailableAdvances(), D(available));
        // AvailableAdvances() works the sum out on demand, while availableAdvances() returns what
        // the load stored; both have to agree.
        g.LoadWriteOffGrid("K1", nullptr);
        EXPECT_EQ(g.availableAdvances(), D(available)) << "a new bill shows them after each load";
    }
}

TEST_F(WriteOffGridTest, UnapprovedWriteOffsOfOtherBillsUnderAnApprovalFlow) {
    addItems({{"A1", "100"}, {"A2", "50"}});
    // Writes a head and one line for another bill. An empty approver is stored as NULL here, and
    // RT0004 is changed to an empty text afterwards, so both forms of unapproved are covered.
    auto bill = [&](const char* rpId, const char* no, const char* chkMan, const char* arpNo, const char* cls) {
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, CUS_NO, CHK_MAN) VALUES (?, ?, 1, 'K1', ?)",
                           {rpId, no, *chkMan ? QVariant(chkMan) : QVariant()}));
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, AMTN_CLS) VALUES (?, ?, 1, 1, ?, ?)",
                           {rpId, no, arpNo, D(cls).toVariant()}));
    };
    bill("1", "RT0002", "", "A1", "15");
    bill("1", "RT0003", "BOSS", "A1", "25");
    bill("1", "RT0004", "", "A1", "5");
    bill("2", "PT0001", "", "A1", "100");
    company().exec(Sql("UPDATE TF_QEN SET CHK_MAN = '' WHERE RP_NO = 'RT0004'"));
    options.SortFld = "1";
    // The amount appears only with both the flow and the option. It is then 15 + 5 = 20: the
    // approved 25 is left out, and so are the payment's 100, which are on the other side.
    struct Case {
        bool flow, option;
        const char* a1;
    } cases[] = {{false, true, "0"}, {true, false, "0"}, {true, true, "20"}};
    company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('RT', 'M1', 1, 'BOSS')"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flow) + std::to_string(c.option));
        // The step in TF_SHLC stays in place for all cases; without a row in SH_USR for the user
        // it does not make a flow.
        company().exec(Sql("DELETE FROM SH_USR"));
        if (c.flow) company().exec(Sql("INSERT INTO SH_USR (USR, BIL_ID, MOB_ID) VALUES ('ADMIN', 'RT', 'M1')"));
        options.IsLoadAmtn_UnSH = c.option;
        WriteOffGrid g(ctx(), "1", head, options);
        g.LoadWriteOffGrid("K1", nullptr);
        MMemTable& t = g.table();
        ASSERT_TRUE(t.locate("ARP_NO", {"A1"}));
        EXPECT_EQ(t.asDecimal("AMTN_UNSH"), D(c.a1));
        ASSERT_TRUE(t.locate("ARP_NO", {"A2"}));
        EXPECT_EQ(t.asDecimal("AMTN_UNSH"), D("0"));
    }
}

// The filter's rows replace the grid; a shown bill's lines are refreshed from their items.
TEST_F(WriteOffGridTest, FilterResultAndShownBillLines) {
    // A1 falls due after the bill date and is dropped by LessPay even when the filter returns it.
    // A3 has 10 of its 30 open.
    addItems({{"A1", "100", kBillDate.addDays(5)}, {"A2", "50"}, {"A3", "30", {}, "", "K1", "20"}});
    options.LessPay = false;
    WriteOffGrid g(ctx(), "1", head, options);
    int requests = 0;
    g.onTotalsRequested = [&] { ++requests; };
    MQuery result(ctx().orvDataName());
    // Descending on purpose, so the check can tell the filter's own order from the order a normal
    // load would give.
    result.setSql(Sql("SELECT * FROM MF_ARP WHERE ARP_ID = '1' ORDER BY ARP_NO DESC"));
    result.open();
    g.LoadFilterResult(result);
    EXPECT_TRUE(g.state.filterApplied);
    EXPECT_EQ(written(g), rows({{"A3", "0"}, {"A2", "0"}})) << "in the filter's order, under the options";
    EXPECT_EQ(requests, 1);
    // A normal load replaces the filter's rows and must clear the flag again.
    g.LoadWriteOffGrid("K1", nullptr);
    EXPECT_FALSE(g.state.filterApplied);

    MMemTable lines;
    for (const FieldDef& f : tableColumns(company().orv(), "TC_QEN")) lines.addField(f);
    lines.open();
    lines.append();
    lines.setValue("ARP_NO", "A3");
    lines.setValue("ITM2", 4);
    lines.setValue("AMTN_CLS", D("10").toVariant());
    lines.post();
    head.setValue("CHK_MAN", "BOSS");  // approved: A3's received 20 holds these 10
    g.ShowBillLines(lines);
    EXPECT_TRUE(g.holdsStoredLines());
    MMemTable& t = g.table();
    ASSERT_EQ(t.recordCount(), 1);
    // The line itself never set AMTN, so the 30 has to come from the item.
    EXPECT_EQ(t.asDecimal("AMTN"), D("30"));
    // Received by others is 20 - 10 = 10, and the rest is 30 - 10 - 10 = 10. Without taking out
    // the bill's own 10 the item would look fully settled.
    EXPECT_EQ(t.asDecimal("AMTN_OTHERCLS"), D("10"));
    EXPECT_EQ(t.asDecimal("AMTN_UNCLS"), D("10"));
    EXPECT_EQ(g.totals().writtenOff, D("10"));
}

TEST_F(WriteOffGridTest, DoubleClickOpensTheSourceBillOrTheOpeningBill) {
    // O1 and O2 share the bill kind ER and differ in OPN_ID. An opening item with '1' must lead to
    // E1 instead, while the others open the bill named in BIL_ID.
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, AMTN) VALUES "
                       "('1', '1', 'O1', 'K1', 'ER', 'E0001', 10), ('1', '2', 'O2', 'K1', 'ER', 'E0002', 10), "
                       "('1', '2', 'O3', 'K1', 'SA', 'S0003', 10)"));
    options.SortFld = "1";
    WriteOffGrid g(ctx(), "1", head, options);
    g.LoadWriteOffGrid("K1", nullptr);
    const std::pair<QString, QString> expected[] = {{"E1", "E0001"}, {"ER", "E0002"}, {"SA", "S0003"}};
    MMemTable& t = g.table();
    ASSERT_EQ(t.recordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Record numbers start at 0 here, and the sort option puts O1, O2 and O3 in the order of
        // the expected pairs.
        t.setRecNo(i);
        EXPECT_EQ(g.SourceBillOfRow(), expected[i]);
    }
}

// The payment's grid: the supplier's payables, its default currency at the buying rate.
TEST_F(WriteOffGridTest, PaymentSideListsPayablesAtTheBuyingRate) {
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, CUR) VALUES ('S1', '2', 'Supplier one', 'USD')"));
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES "
                       "('USD', ?, 7, 6.9, 7.2)", {QDate(2026, 1, 1)}));
    // Both items belong to S1, so only ARP_ID keeps the receivable R1 out of the payment's grid.
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, AMTN, CLOSE_ID) VALUES "
                       "('2', '2', 'P1', 'S1', 60, 'F'), ('1', '2', 'R1', 'S1', 70, 'F')"));
    // The head built by the set-up is a receipt for K1, so side and party are changed before the
    // grid is made with the matching "2".
    head.setValue("RP_ID", "2");
    head.setValue("CUS_NO", "S1");
    head.setValue("AMTN_BB", D("25").toVariant());
    WriteOffGrid g(ctx(), "2", head, options);
    g.LoadWriteOffGrid("S1", nullptr);
    // The payment takes EXC_RTO_I, 6.9, where the receipt in the bill-currency test took EXC_RTO_O
    // from the same rates.
    EXPECT_EQ(head.asDecimal("EXC_RTO"), D("6.9"));
    g.DistributeReceipt();
    // The 25 sits in AMTN_BB, so the distribution has to take its budget from the received total
    // and not from AMTN_BC alone.
    EXPECT_EQ(written(g), rows({{"P1", "25"}}));
    EXPECT_EQ(g.table().asString("RP_ID"), "2");
}
