// The open-item filter on a customer's items from sales bills with product lines, loan and
// other bills, on the engine of the run.
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "receipts/OpenItemFilter.h"
#include "../posting/PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// Runs the open-item filter on a small set of items, A01 to A10, made so that each rule of the
// list shows up as an item that appears or stays away. SetUp() writes products, customer and
// department trees, items and product lines; a test then changes the filter's settings or
// conditions and compares listed(), which runs the filter and joins the item numbers in the order
// returned. Order is thus checked along with content. The expected texts depend on the whole set,
// so a new or changed item can alter many of them.
class OpenItemFilterTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        filter = std::make_unique<OpenItemFilter>(ctx());
        // LED_10 and LED 10 differ in a single character, so a typed D_1 that finds both shows
        // that _ stands for any character there. Only P3 has Lamp with a capital, which the
        // letter-case tests use.
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, SPC, IDX1) VALUES ('P1', 'Desk lamp', 'LED_10', 'I1'), "
                           "('P2', 'Floor lamp', 'LED 10', 'I2'), ('P3', 'Lamp shade', 'Linen', 'I3')"));
        // K2 stands under K1; it is listed only when subordinates are asked for.
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('K1', 'K2')"));
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('D1', 'D1'), ('D1', 'D11')"));
        //   number, party, kind, bill, date, batch, dept, currency
        item("A01", "K1", "SA", "S01", day(2026, 3, 5), "B1", "D1", "");
        item("A02", "K1", "SA", "S02", day(2026, 3, 1), "B1-02", "D11", "USD");  // lines P2 and P3
        item("A03", "K1", "SA", "S03", day(2026, 3, 2), "B2", "D2", "");         // a sales bill without lines
        item("A04", "K1", "ER", "E01", QDate(), "B10", "", "");                  // no lines are kept for "ER"
        item("A05", "K1", "LN", "L01", day(2026, 2, 20), "", "D1", "");
        item("A06", "K2", "SB", "S04", day(2026, 3, 3), "", "D2", "");           // a subordinate customer
        item("A07", "K1", "SA", "S05", day(2026, 3, 4), "", "D1", "");           // closed
        company().exec(Sql("UPDATE MF_ARP SET CLOSE_ID = 'T' WHERE ARP_NO = 'A07'"));
        item("A08", "K1", "SA", "S06", day(2026, 3, 6), "", "D1", "");           // touched by a batch write-off
        // A08 and A09 have both received 10 and differ in ISMULTCUS. One shows up only for a batch
        // write-off, the other only for a single bill.
        company().exec(Sql("UPDATE MF_ARP SET ISMULTCUS = 'T', AMTN_RCV = 10 WHERE ARP_NO = 'A08'"));
        item("A09", "K1", "SA", "S07", day(2026, 3, 7), "", "D1", "");           // partly received on a receipt
        company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 10 WHERE ARP_NO = 'A09'"));
        // Shares the bill number S01 with A01 but has another bill kind, so product lines must be
        // matched on both.
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, AMTN) "
                           "VALUES ('2', '2', 'A10', 'K1', 'PC', 'S01', 50)"));  // the payable side
        // S03 is left out on purpose, which keeps A03 off every list. A07 and A08 do have lines,
        // so lines are not the reason when they are missing.
        lines("TF_PSS (PS_ID, PS_NO, ITM, PRD_NO)", {{"SA", "S01", 1, "P1"}, {"SA", "S02", 1, "P2"}, {"SA", "S02", 2, "P3"},
                                                     {"SB", "S04", 1, "P1"}, {"SA", "S05", 1, "P1"}, {"SA", "S06", 1, "P1"},
                                                     {"SA", "S07", 1, "P1"}, {"PC", "S01", 1, "P1"}});
        // Loan bills keep their product lines in a table of their own, so a product condition has
        // to look there for A05.
        lines("TF_BLN (BL_ID, BL_NO, ITM, PRD_NO)", {{"LN", "L01", 1, "P3"}});
        filter->settings.party = "K1";
    }

    void item(const char* no, const char* cus, const char* kind, const char* bill, const QDate& date, const char* batch,
              const char* dep, const char* cur) {
        // Every item is an open one of 100 on the receivable side; tests needing another state
        // update it afterwards. Empty texts and an invalid date go in as NULL, which is how an
        // item without a date or department is made.
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, BAT_NO, DEP, CUR_ID, "
                           "AMTN, CLOSE_ID) VALUES ('1', '2', ?, ?, ?, ?, ?, ?, ?, ?, 100, 'F')",
                           {no, cus, kind, bill, date.isValid() ? QVariant(QDateTime(date, QTime())) : QVariant(),
                            *batch ? QVariant(batch) : QVariant(), *dep ? QVariant(dep) : QVariant(),
                            *cur ? QVariant(cur) : QVariant()}));
    }
    void lines(const char* into, const QList<QVariantList>& rows) {
        // `into` holds the table with its column list and must name exactly four columns, one for
        // each placeholder.
        for (const QVariantList& r : rows) company().exec(Sql(QString("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(into), r));
    }
    QString listed() {
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(filter->run());
        QStringList out;
        DataSet& r = filter->result();
        // Leaves the result past its last row, so a caller that wants a field has to move to a row
        // first.
        for (r.first(); !r.eof(); r.next()) out << r.asString("ARP_NO");
        return out.join(u',');
    }

    std::unique_ptr<OpenItemFilter> filter;
};

TEST_F(OpenItemFilterTest, ItemsComeInTheOrderOfTheSortFieldWithoutDatesFirst) {
    // A04 has no date and comes first, then 20 February, 1 March, 5 March and 7 March.
    EXPECT_EQ(listed(), "A04,A05,A02,A01,A09") << "open, own side, not multi-party, with lines or of a kind without";
    filter->settings.sortField = OpenItemFilter::SortFieldOf("3");
    EXPECT_EQ(filter->settings.sortField, "BIL_NO");
    // By bill number: E01, L01, S01, S02, S07. A01 and A02 change places against the order by
    // date.
    EXPECT_EQ(listed(), "A04,A05,A01,A02,A09");
    EXPECT_EQ(OpenItemFilter::SortFieldOf(""), "BIL_DD");
    EXPECT_EQ(OpenItemFilter::SortFieldOf("9"), "BIL_DD");
    // Not one of the known fields, so the list comes in date order as at the start.
    filter->settings.sortField = "BIL_DD; DROP TABLE MF_ARP";
    EXPECT_EQ(listed(), "A04,A05,A02,A01,A09") << "an unknown sort field reads as the date";

    DataSet& r = filter->result();
    ASSERT_TRUE(r.locate("ARP_NO", {"A02"}));
    EXPECT_EQ(r.asString("CUR_ID"), "USD");
    EXPECT_EQ(r.asDecimal("AMTN"), D("100"));
    EXPECT_EQ(r.asDateTime("BIL_DD").date(), day(2026, 3, 1));
    EXPECT_EQ(r.asString("BIL_ID"), "SA");
}

TEST_F(OpenItemFilterTest, SettingsAndConditionsNarrowTheList) {
    // Each case is one setting and the items it leaves. A bill counts as soon as one of its lines
    // fits: A02 has P2 and P3 and is found through either. Ends typed the wrong way round are
    // swapped, so P3 to P2 finds what P2 to P3 would.
    const struct {
        const char* name;
        // An open start of the date range lets in A04, which has no date, while any from-date
        // shuts it out. Batch B1 is matched as a beginning, so it finds B1, B1-02 and also B10.
        // Sub-departments bring in A02 of D11 as well as A04, which has no department.
        std::function<void(OpenItemFilter&)> set;
        // The numbers in listed order; an empty text means that the run succeeds and finds
        // nothing.
        const char* expected;
    } cases[] = {
        {"product range", [](auto& f) { f.conditions.productRange = true, f.conditions.fromProduct = "P1", f.conditions.toProduct = "P1"; }, "A01,A09"},
        {"reversed product range", [](auto& f) { f.conditions.productRange = true, f.conditions.fromProduct = "P3", f.conditions.toProduct = "P2"; }, "A05,A02"},
        {"ticked box with empty ends", [](auto& f) { f.conditions.productRange = true; }, "A05,A02,A01,A09"},
        {"name contains, letter case counting on both engines", [](auto& f) { f.conditions.productName = true, f.conditions.name = "lamp"; }, "A02,A01,A09"},
        {"name begins with", [](auto& f) { f.conditions.productName = true, f.conditions.name = "Lamp", f.conditions.nameMode = TextMatch::BeginsWith; }, "A05,A02"},
        {"name ends with", [](auto& f) { f.conditions.productName = true, f.conditions.name = "shade", f.conditions.nameMode = TextMatch::EndsWith; }, "A05,A02"},
        {"a text longer than every name", [](auto& f) { f.conditions.productName = true, f.conditions.name = "Big desk lamp", f.conditions.nameMode = TextMatch::EndsWith; }, ""},
        {"a typed _ stands for any one character", [](auto& f) { f.conditions.productModel = true, f.conditions.model = "D_1"; }, "A02,A01,A09"},
        {"a typed % stands for any characters", [](auto& f) { f.conditions.productName = true, f.conditions.name = "D%p", f.conditions.nameMode = TextMatch::BeginsWith; }, "A01,A09"},
        {"a GLOB character typed is a plain one", [](auto& f) { f.conditions.productName = true, f.conditions.name = "*lamp"; }, ""},
        {"blank model text", [](auto& f) { f.conditions.productModel = true, f.conditions.model = "  "; }, "A05,A02,A01,A09"},
        {"category range", [](auto& f) { f.conditions.categoryRange = true, f.conditions.fromCategory = "I2", f.conditions.toCategory = "I3"; }, "A05,A02"},
        {"only a to-date includes items without a date", [](auto& f) { f.conditions.dateRange = true, f.conditions.toDate = day(2026, 3, 1); }, "A04,A05,A02"},
        {"both dates", [](auto& f) { f.conditions.dateRange = true, f.conditions.fromDate = day(2026, 3, 5), f.conditions.toDate = day(2026, 3, 1); }, "A02,A01"},
        {"only a from-date", [](auto& f) { f.conditions.dateRange = true, f.conditions.fromDate = day(2026, 3, 2); }, "A01,A09"},
        {"dates while the box is off", [](auto& f) { f.conditions.fromDate = day(2027, 1, 1); }, "A04,A05,A02,A01,A09"},
        {"batch and batches under it", [](auto& f) { f.settings.batchNo = "B1"; }, "A04,A02,A01"},
        {"currency", [](auto& f) { f.settings.currencyOn = true, f.settings.currency = "USD"; }, "A02"},
        {"currency while off", [](auto& f) { f.settings.currency = "USD"; }, "A04,A05,A02,A01,A09"},
        {"department", [](auto& f) { f.settings.byDept = true, f.settings.dept = "D1"; }, "A05,A01,A09"},
        {"department with sub-departments and none", [](auto& f) { f.settings.byDept = true, f.settings.dept = "D1", f.settings.includeSubDept = true; }, "A04,A05,A02,A01,A09"},
        {"subordinate customers", [](auto& f) { f.settings.includeSub = true; }, "A04,A05,A02,A06,A01,A09"},
        {"payable side", [](auto& f) { f.settings.side = "2"; }, "A10"},
        {"both sides", [](auto& f) { f.settings.bothSides = true, f.settings.side = "2"; }, "A04,A10,A05,A02,A01,A09"},
        {"batch write-off owner", [](auto& f) { f.settings.singleBillOwner = false; }, "A04,A05,A02,A01,A08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh filter for each case, so no setting of the case before carries over. The party
        // has to be set again for the same reason.
        OpenItemFilter f(ctx());
        f.settings.party = "K1";
        c.set(f);
        // listed() works on the member filter, so the case's values are moved there; what that
        // held before goes away with `f`.
        std::swap(filter->settings, f.settings);
        std::swap(filter->conditions, f.conditions);
        EXPECT_EQ(listed(), c.expected);
    }
}

TEST_F(OpenItemFilterTest, AProductConditionDropsKindsWithoutLinesAndACategoryOnTheHeadLocksIt) {
    EXPECT_NE(listed().indexOf("A04"), -1);
    // Both ends are empty and so exclude no product. The tick alone is enough to drop A04, whose
    // kind has no lines.
    filter->conditions.categoryRange = true;
    EXPECT_EQ(listed().indexOf("A04"), -1) << "an ER item drops out once a product box is ticked";

    filter->conditions.productName = true;
    filter->conditions.name = "Lamp";
    // Locking must switch off the name condition set just before: product P1 of category I1 is
    // called Desk lamp, has no capital Lamp in it, and the list would come out empty.
    filter->lockCategory("I1");
    EXPECT_TRUE(filter->categoryLocked());
    EXPECT_FALSE(filter->conditions.productName);
    EXPECT_EQ(listed(), "A01,A09");
    filter->lockCategory("");
    EXPECT_FALSE(filter->categoryLocked());

    // Clears the category range as well, so that only the dates count below.
    filter->conditions = {};
    filter->conditions.dateRange = true;
    filter->conditions.fromDate = day(2026, 3, 5);
    filter->conditions.toDate = day(2026, 3, 1);
    EXPECT_EQ(listed(), "A02,A01");
    // The swap is written back to the conditions and not just used in the query.
    EXPECT_EQ(filter->conditions.fromDate, day(2026, 3, 1)) << "a reversed range is swapped where the user sees it";
}

TEST_F(OpenItemFilterTest, WithoutAPartyNothingIsReadAndTheUserIsTold) {
    // Set up here because this test alone looks at messages.
    ScriptedPrompter prompts;
    EXPECT_EQ(listed(), "A04,A05,A02,A01,A09");
    // A blank counts as no party.
    filter->settings.party = " ";
    EXPECT_FALSE(filter->run());
    // Compares the whole list, so it also shows that the successful run before gave no message.
    EXPECT_EQ(prompts.shown, QStringList{LoadFormStr(ctx(), "ORVECA", 13023)});
    EXPECT_EQ(filter->result().recordCount(), 5) << "the list of the last run stays";
}

}  // namespace
