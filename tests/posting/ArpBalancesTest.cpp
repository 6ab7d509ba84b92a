// Monthly receivable and payable balances, on the engine of the run.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "DataSet.h"
#include "posting/ArpBalances.h"
#include "PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// The balances are held as text and turned into decimals with D() at the check, so "100" also
// matches a stored 100.00. The order arp, cls, chk, so, fax is the order of the column names in
// the Cases test; the two have to change together.
struct Row {
    const char* arpId;
    const char* cusNo;
    int month;
    const char* idxNo;
    const char *arp, *cls, *chk, *so, *fax;
};

// The post function runs inside one inBill call and may hold expectations of its own on return
// values. The row list has to be complete: its size is compared with the number of rows in SARP,
// so an empty list means the table must end up empty.
struct Case {
    const char* name;
    std::function<void(CompanyContext&)> post;
    std::vector<Row> rows;  // every SARP row afterwards (year 2026)
};

// The two dates lie in different months of 2026, so an amount moved from one to the other has to
// change rows. The day plays no part in the expected rows, which are told apart by month.
const QDate kMar = QDate(2026, 3, 15), kApr = QDate(2026, 4, 2);

// The bill kind follows the side: an id starting with '1' gives ER, another gives EP. Old party,
// old date and old amounts keep their defaults, so a case that replaces an earlier posting sets
// the ones it needs. Usr stays blank as well, which keeps CLERK's flow out of the way unless a
// case names that user.
ArpBalanceChange change(const char* arpId, const char* cusNo, const QDate& date) {
    ArpBalanceChange c;
    c.BilId = arpId[0] == '1' ? "ER" : "EP";
    c.ArpId = arpId;
    c.NewCusNo = cusNo;
    c.NewDate = date;
    return c;
}

class ArpBalances : public PostingTest {};

}  // namespace

TEST_F(ArpBalances, Cases) {
    // The flow is set up once and stays for the whole list, because only SARP is emptied between
    // cases. It touches the cases that pass CLERK with an ER bill.
    addApprovalFlow("CLERK", "ER");
    const std::vector<Case> cases = {
        {"payable replace ignores notes",
         [](CompanyContext& x) {
             // A note amount of 40 is handed in, yet the expected row has 0 in AMTN_CHK: on side 2
             // the arp and cls amounts are posted and the note amount is dropped.
             ArpBalanceChange c = change("2", "S1", kMar);
             c.NewAmtnArp = D("100");
             c.NewAmtnCls = D("40");
             c.NewAmtnChk = D("40");
             ReplaceArpBalance(x, c);
         },
         {{"2", "S1", 3, "", "100", "40", "0", "0", "0"}}},
        {"payable receipt and its take-back ignore notes and fax",
         [](CompanyContext& x) {
             // The three amounts are settled, notes and fax. Settled goes 0 + 30 - 10 = 20, while
             // the 10 for notes and the 10 for fax leave no trace in either direction.
             UpdateArpBalance(x, "+", "PT", "2", "S1", kMar, D("30"), D("10"), D("10"), "", "");
             ReverseArpBalance(x, "PT", "2", "S1", kMar, D("10"), D("10"), "", "");
         },
         {{"2", "S1", 3, "", "0", "20", "0", "0", "0"}}},
        {"a new index takes the old amounts off the old index's row",
         [](CompanyContext& x) {
             ArpBalanceChange c = change("1", "K1", kMar);
             c.NewAmtnArp = D("100");
             ReplaceArpBalance(x, c);
             // The old party and date are left unset here, and the old 100 still comes off K1's
             // March row, so blank old keys stand for the new ones. The row without index falls to
             // 0 and stays in the table, and the 100 moves to a second row under I2.
             ArpBalanceChange again = change("1", "K1", kMar);
             again.OldAmtnArp = D("100");
             again.NewIdxNo = "I2";
             again.NewAmtnArp = D("100");
             ReplaceArpBalance(x, again);
         },
         {{"1", "K1", 3, "", "0", "0", "0", "0", "0"}, {"1", "K1", 3, "I2", "100", "0", "0", "0", "0"}}},
        {"receipt RT lowers the fax total",
         [](CompanyContext& x) { UpdateArpBalance(x, "+", "RT", "1", "K1", kMar, D("50"), D("20"), D("100"), "", ""); },
         {{"1", "K1", 3, "", "0", "50", "20", "0", "-100"}}},
        {"taking the receipt back raises it",
         [](CompanyContext& x) {
             UpdateArpBalance(x, "+", "RT", "1", "K1", kMar, D("50"), D("0"), D("100"), "", "");
             // The sign turns the fax effect round too: RT with "+" gives -100, and this call adds
             // the 100 back. The emptied row remains with zeros.
             UpdateArpBalance(x, "-", "RT", "1", "K1", kMar, D("50"), D("0"), D("100"), "", "");
         },
         {{"1", "K1", 3, "", "0", "0", "0", "0", "0"}}},
        {"fax entry raises the fax total",
         [](CompanyContext& x) { UpdateArpBalance(x, "+", "FX", "1", "K1", kMar, D("0"), D("0"), D("100"), "", ""); },
         {{"1", "K1", 3, "", "0", "0", "0", "0", "100"}}},
        {"subtraction to zero deletes the row",
         [](CompanyContext& x) {
             // The column name is accepted in either letter case, and 100.10 less 100.1 counts as
             // exactly zero. The subtraction then removes the row, unlike UpdateArpBalanceField in
             // the next case, which leaves a row of zeros.
             AddArpBalanceField(x, "ER", "1", "K1", "amtn_arp", kMar, D("100.10"), "", "I1");
             SubArpBalanceField(x, "ER", "1", "K1", "AMTN_ARP", kMar, D("100.1"), "", "I1");
         },
         {}},
        {"the field update keeps a zero row",
         [](CompanyContext& x) {
             UpdateArpBalanceField(x, "+", "1", "K1", "AMTN_ARP", kMar, D("100"), "");
             UpdateArpBalanceField(x, "-", "1", "K1", "AMTN_ARP", kMar, D("100"), "");
         },
         {{"1", "K1", 3, "", "0", "0", "0", "0", "0"}}},
        {"subtraction from a missing row does nothing",
         [](CompanyContext& x) { SubArpBalanceField(x, "ER", "1", "K1", "AMTN_CHK", kMar, D("5"), "", ""); },
         {}},
        {"orders only for customers with SO_CRD",
         [](CompanyContext& x) {
             // K1 must not even get a row of zeros from this call, since the expected list holds
             // K2 alone.
             AddArpBalanceField(x, "ER", "1", "K1", "Amtn_So", kMar, D("70"), "", "");
             AddArpBalanceField(x, "ER", "1", "K2", "AMTN_SO", kMar, D("70"), "", "");
         },
         {{"1", "K2", 3, "", "0", "0", "0", "70", "0"}}},
        {"another customer and month take the old amounts off the old row",
         [](CompanyContext& x) {
             ArpBalanceChange c = change("1", "K1", kMar);
             c.NewAmtnArp = D("100");
             c.NewAmtnCls = D("60");
             c.NewAmtnChk = D("10");
             ReplaceArpBalance(x, c);
             // The second change names both keys, so it works on two rows: 100, 60 and 10 come off
             // K1 in March, leaving zeros, and 90 and 90 go to K2 in April. The old amounts must
             // repeat what the first change posted, or a remainder would stay on K1.
             ArpBalanceChange again = change("1", "K2", kApr);
             again.OldCusNo = "K1";
             again.OldDate = kMar;
             again.OldAmtnArp = D("100");
             again.OldAmtnCls = D("60");
             again.OldAmtnChk = D("10");
             again.NewAmtnArp = D("90");
             again.NewAmtnCls = D("90");
             ReplaceArpBalance(x, again);
         },
         {{"1", "K1", 3, "", "0", "0", "0", "0", "0"}, {"1", "K2", 4, "", "90", "90", "0", "0", "0"}}},
        {"an old contribution never posted is not taken off",
         [](CompanyContext& x) {
             ArpBalanceChange c = change("1", "K1", kMar);
             c.OldAmtnArp = D("100");
             c.NewAmtnArp = D("100");
             // Without this stamp the old 100 would be taken off and the row would end at 0 - 100
             // + 100 = 0. With it the old part is skipped and the new 100 stands alone.
             c.OldPosted = false;
             ReplaceArpBalance(x, c);
             // The last argument says the bill was never posted, so the call reports 0 and leaves
             // the row as it is, although a matching row exists.
             EXPECT_EQ(ReverseArpBalance(x, "ER", "1", "K1", kMar, D("1"), D("1"), "CLERK", "", false), 0);
         },
         {{"1", "K1", 3, "", "100", "0", "0", "0", "0"}}},
        {"under an approval flow nothing is posted",
         [](CompanyContext& x) {
             ArpBalanceChange c = change("1", "K1", kMar);
             c.Usr = "CLERK";
             c.NewAmtnArp = D("100");
             // The false result tells the caller that nothing was posted. The two calls below take
             // the same user and have to leave SARP empty as well.
             EXPECT_FALSE(ReplaceArpBalance(x, c));
             AddArpBalanceField(x, "ER", "1", "K1", "AMTN_ARP", kMar, D("5"), "CLERK", "");
             UpdateArpBalance(x, "+", "ER", "1", "K1", kMar, D("5"), D("5"), D("5"), "CLERK", "");
         },
         {}},
        {"reverse takes off settled and notes of the receivable side",
         [](CompanyContext& x) {
             UpdateArpBalance(x, "+", "ER", "1", "K1", kMar, D("80"), D("30"), D("0"), "", "I1");
             // The result is 1 when a row was found and 0 when there was none. Settled goes 80 -
             // 50 = 30 and notes 30 - 30 = 0. The April call meets no row and must not create one
             // with negative amounts.
             EXPECT_EQ(ReverseArpBalance(x, "ER", "1", "K1", kMar, D("50"), D("30"), "", "I1"), 1);
             EXPECT_EQ(ReverseArpBalance(x, "ER", "1", "K1", kApr, D("50"), D("30"), "", "I1"), 0);
         },
         {{"1", "K1", 3, "I1", "0", "30", "0", "0", "0"}}},
        {"a code in another letter case is the same customer",
         [](CompanyContext& x) {
             ArpBalanceChange c = change("1", "K1", kMar);
             c.NewAmtnArp = D("100");
             ReplaceArpBalance(x, c);
             // Old and new party differ only in letter case, so both halves of the change belong
             // to one row: 100 - 100 + 120 = 120. A comparison by exact spelling would split the
             // balance into a K1 row and a k1 row.
             ArpBalanceChange again = change("1", "k1", kMar);
             again.OldCusNo = "K1";
             again.OldAmtnArp = D("100");
             again.NewAmtnArp = D("120");
             ReplaceArpBalance(x, again);
             UpdateArpBalance(x, "+", "RT", "1", "k1", kMar, D("50"), D("0"), D("0"), "", "");
         },
         {{"1", "K1", 3, "", "120", "50", "0", "0", "0"}}},
        {"a code the master lacks keeps the spelling of its rows",
         [](CompanyContext& x) {
             // Z9 has no customer record to take a spelling from, so the first row decides it and
             // the second call adds to that row: 10 + 5 = 15.
             AddArpBalanceField(x, "ER", "1", "Z9", "AMTN_ARP", kMar, D("10"), "", "");
             AddArpBalanceField(x, "ER", "1", "z9", "AMTN_ARP", kMar, D("5"), "", "");
         },
         {{"1", "Z9", 3, "", "15", "0", "0", "0", "0"}}},
        {"take-backs follow the stamp of what they take back, not today's flow",
         [](CompanyContext& x) {
             UpdateArpBalance(x, "+", "ER", "1", "K1", kMar, D("80"), D("30"), D("0"), "", "");
             AddArpBalanceField(x, "ER", "1", "K1", "AMTN_ARP", kMar, D("40"), "", "");
             // Posted before the clerk's flow was set up: they come out all the same.
             UpdateArpBalance(x, "-", "ER", "1", "K1", kMar, D("80"), D("30"), D("0"), "CLERK", "", true);
             // After the call above, arp 40 is the last amount left on the row. Taking it off
             // brings every balance to zero, and this function then deletes the row, which is why
             // the expected list is empty.
             SubArpBalanceField(x, "ER", "1", "K1", "AMTN_ARP", kMar, D("40"), "CLERK", "", true);
             // Never posted: nothing comes out, though no flow applies today.
             UpdateArpBalance(x, "-", "ER", "1", "K1", kMar, D("7"), D("7"), D("0"), "", "", false);
             // A false stamp wins even though the blank user has no flow. Otherwise these last two
             // calls would leave a row with negative amounts behind.
             SubArpBalanceField(x, "ER", "1", "K1", "AMTN_ARP", kMar, D("7"), "", "", false);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one company database, so balances left by one case would otherwise count
        // in the next.
        company().exec(Sql("DELETE FROM SARP"));
        inBill([&] { c.post(ctx()); });
        // The count catches rows that nobody expected; the loop below looks only at the listed
        // ones.
        EXPECT_EQ(count("SARP"), int(c.rows.size()));
        for (const Row& r : c.rows) {
            // The tail of the statement and its values are kept once and put behind the count as
            // well as behind each column's SELECT, so all of them look at the same row.
            const Sql where(" FROM SARP WHERE ARP_ID = ? AND YEARS = 2026 AND CUS_NO = ? AND MONTHS = ? AND IDX_NO = ?",
                            {r.arpId, r.cusNo, r.month, r.idxNo});
            // A missing or doubled row ends the whole test here, since an ASSERT returns from the
            // test function; the reads below need exactly one row.
            ASSERT_EQ(amount(Sql("SELECT COUNT(*)" + where.text, where.values)), D("1")) << r.cusNo << " month " << r.month;
            const char* fields[] = {"AMTN_ARP", "AMTN_CLS", "AMTN_CHK", "AMTN_SO", "AMTN_FAX"};
            const char* want[] = {r.arp, r.cls, r.chk, r.so, r.fax};
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(amount(Sql(QString("SELECT %1").arg(fields[i]) + where.text, where.values)), D(want[i]))
                    << fields[i];
        }
    }
}

// One call posts every line of the table, and the month comes from the line's own BIL_DD. The
// later part shows that the stamp passed as last argument outweighs the approval flow in both
// directions.
TEST_F(ArpBalances, WriteOffLinesPostIntoTheMonthsOfTheirItems) {
    MMemTable lines;
    lines.addField({"BIL_DD", FieldType::DateTime});
    lines.addField({"CUS_NO", FieldType::String, 12});
    lines.addField({"AMTN_CLS", FieldType::Decimal});
    lines.open();
    for (const auto& [date, amt] : {std::pair{QDate(2026, 1, 20), "30"}, std::pair{QDate(2026, 2, 3), "45.5"}}) {
        lines.append();
        lines.setValue("BIL_DD", QDateTime(date, QTime(0, 0)));
        lines.setValue("CUS_NO", "K1");
        // The amount goes in as a decimal, not a double, so that 45.5 can be compared exactly
        // after it has been posted and taken back.
        lines.setValue("AMTN_CLS", D(amt).toVariant());
        lines.post();
    }
    inBill([&] { PostArpClosing(ctx(), "+", "RT", "1", lines, "", ""); });
    // The month alone picks the row, because the lines have one customer and one year.
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE MONTHS = 1")), D("30"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE MONTHS = 2")), D("45.5"));
    inBill([&] { PostArpClosing(ctx(), "-", "RT", "1", lines, "", ""); });
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE MONTHS = 1")), D("0"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE MONTHS = 2")), D("0"));
    // Posted, then a flow set up: the stored bill's stamp says the lines are in.
    inBill([&] { PostArpClosing(ctx(), "+", "RT", "1", lines, "CLERK", ""); });
    // The flow comes after the posting on purpose: judged by today's flow, the take-back below
    // would be skipped and 30 and 45.5 would stay.
    addApprovalFlow("CLERK", "RT");
    inBill([&] { PostArpClosing(ctx(), "-", "RT", "1", lines, "CLERK", "", true); });
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE MONTHS = 1")), D("0"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE MONTHS = 2")), D("0"));
    inBill([&] { PostArpClosing(ctx(), "+", "RT", "1", lines, "CLERK", "", true); });
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE MONTHS = 1")), D("30")) << "posted as its stamp says";
    // A column name with further SQL behind it has to end in a DbError. The names used in the
    // cases above pass in any letter case.
    EXPECT_THROW(AddArpBalanceField(ctx(), "ER", "1", "K1", "AMTN_ARP; DROP TABLE SARP", kMar, D("1"), "", ""), DbError);
}
