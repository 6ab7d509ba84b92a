// Bank documents of other bills and the account's monthly totals, on the engine of the run.
#include <gtest/gtest.h>

#include <vector>

#include "common/BillNumbering.h"
#include "posting/BankBook.h"
#include "PostingFixture.h"
#include "TwoDesks.h"

using namespace qen;
using namespace qen::test;

namespace {

// The input of one posting call. The defaults describe a user without an approval flow and a
// document in local currency; a rate of 0 counts as 1.
struct Post {
    const char* bilId;
    const char* addId;
    const char* amt;
    QDate date;
    const char* usr = "ADMIN";
    const char* curId = "";
    const char* rate = "0";
};

struct MonthTotal {
    int month;
    const char* amtn;
};

// One document and what the tables must hold after its last post. The expected values describe the
// final state only, not the steps between.
struct Case {
    const char* name;
    std::vector<Post> posts;  // the second and later ones re-post the first document
    const char* headAmtn;     // MF_BAC.AMTN after the last post
    const char* lineAmtn;     // TF_BAC.AMTN
    // The direction as stored, which differs from the posted one when a negative amount turns it
    // round.
    const char* lineAddId;
    bool approved;
    // The length of the list is checked too. An empty list means that no SBAC row may exist,
    // whereas a month with "0" means a row that was booked and then taken back.
    std::vector<MonthTotal> totals;  // SBAC of account C1, department D1, 2026
};

// Two different months, so that a re-post can show the amount leaving one total and entering the
// other.
const QDate kJan = day(2026, 1, 10), kFeb = day(2026, 2, 5);

class BankBook : public PostingTest {
protected:
    // A cash receipt's document of January, approved at once.
    static TParaRec2 receiptDocument(const char* amt) {
        // BB_NO stays empty, so the first post creates a document. The tests then put the returned
        // number into the record to re-post or delete that same document.
        TParaRec2 r;
        r.BB_DD = kJan;
        r.BACC_NO = "C1";
        r.BIL_ID = "RT";
        r.BIL_NO = "R1";
        r.AMT = D(amt);
        r.ADD_ID = "+";
        r.FLOW_BIL_ID = "RT";
        return r;
    }
};

}  // namespace

// The head keeps a signed amount, while the line keeps a positive one with a direction. Posting
// -50 as "+" gives a head of -50 and a line of 50 with "-"; posting -50 as "-" gives 50 and "+".
// An empty direction counts as money out and stays empty on the line.
TEST_F(BankBook, PostingCases) {
    // Only CLERK is under the flow, so the user of the last post decides whether a case ends
    // approved. In the case that is approved first, January goes back to 0 and February gets no
    // row, because the second post is not applied.
    addApprovalFlow("CLERK", "RT");
    const std::vector<Case> cases = {
        {"deposit", {{"RT", "+", "100", kJan}}, "100", "100", "+", true, {{1, "100"}}},
        {"withdrawal", {{"PT", "-", "100", kJan}}, "-100", "100", "-", true, {{1, "-100"}}},
        {"negative receipt pays out", {{"RT", "+", "-50", kJan}}, "-50", "50", "-", true, {{1, "-50"}}},
        {"negative of another kind comes in", {{"PT", "-", "-50", kJan}}, "50", "50", "+", true, {{1, "50"}}},
        {"empty direction is money out", {{"R0", "", "30", kJan}}, "-30", "30", "", true, {{1, "-30"}}},
        {"re-post into another month",
         {{"RT", "+", "100", kJan}, {"RT", "+", "80", kFeb}},
         "80", "80", "+", true, {{1, "0"}, {2, "80"}}},
        {"under an approval flow", {{"RT", "+", "100", kJan, "CLERK"}}, "100", "100", "+", false, {}},
        {"approved, then re-posted under a flow",
         {{"RT", "+", "100", kJan}, {"RT", "+", "70", kFeb, "CLERK"}},
         "70", "70", "+", false, {{1, "0"}}},
        {"foreign currency, rate 0 is 1", {{"RT", "+", "25", kJan, "ADMIN", "USD", "0"}}, "25", "25", "+", true,
         {{1, "25"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases post to the same account, so its totals must start empty. The documents of
        // earlier cases stay, which is why the later checks name the document number.
        company().exec(Sql("DELETE FROM SBAC"));
        QString no;
        for (const Post& p : c.posts) {
            TParaRec2 r;
            // Empty in the first round, which creates the document; from the second round on it
            // holds the number to re-post.
            r.BB_NO = no;
            r.BB_DD = p.date;
            r.BACC_NO = "C1";
            r.BIL_ID = p.bilId;
            r.BIL_NO = "B0001";
            // Differs from the account's own department D1, so the checks can tell which of the
            // two went to the head and which to the line.
            r.DEP = "D9";
            r.CUR_ID = p.curId;
            r.EXC_RTO = D(p.rate);
            r.AMT = D(p.amt);
            r.ADD_ID = p.addId;
            r.FLOW_BIL_ID = "RT";
            r.USR = p.usr;
            QString result;
            inBill([&] { PostBankBookEntry(ctx(), r, result); });
            ASSERT_FALSE(result.isEmpty());
            if (!no.isEmpty()) {
                EXPECT_EQ(result, no) << "a re-post keeps the number";
            }
            no = result;
        }
        // Serves as a template: each check puts its column in place of %1 and binds the number
        // again.
        const Sql head("SELECT %1 FROM MF_BAC WHERE BB_ID = 'BT' AND BB_NO = ?");
        EXPECT_EQ(amount(Sql(head.text.arg("AMTN"), {no})), D(c.headAmtn));
        EXPECT_EQ(text(Sql(head.text.arg("BIL_NO"), {no})), QString(c.posts.back().bilId) + "B0001");
        EXPECT_EQ(text(Sql(head.text.arg("DEP"), {no})), "D1") << "department of the account";
        EXPECT_EQ(text(Sql(head.text.arg("ACC_NO"), {no})), "1001");
        EXPECT_EQ(text(Sql(head.text.arg("CHK_MAN"), {no})), c.approved ? "ADMIN" : "");
        // Tests the first character, so an empty currency code counts as none.
        const bool currency = *c.posts.back().curId != 0;
        EXPECT_EQ(isNull(Sql(head.text.arg("AMT"), {no})), !currency) << "AMT only with a currency";
        EXPECT_EQ(amount(Sql(head.text.arg("EXC_RTO"), {no})), D("1"));
        EXPECT_EQ(count("TF_BAC", Sql("BB_NO = ?", {no})), 1);
        EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_BAC WHERE BB_NO = ? AND ITM = 1", {no})), D(c.lineAmtn));
        EXPECT_EQ(text(Sql("SELECT ADD_ID FROM TF_BAC WHERE BB_NO = ?", {no})), c.lineAddId);
        EXPECT_EQ(text(Sql("SELECT DEP FROM TF_BAC WHERE BB_NO = ?", {no})), "D9") << "department of the bill";
        EXPECT_EQ(count("SBAC"), int(c.totals.size()));
        for (const MonthTotal& t : c.totals)
            EXPECT_EQ(amount(Sql("SELECT AMTN FROM SBAC WHERE YEARS = 2026 AND BACC_NO = 'C1' AND DEP = 'D1' AND "
                                 "MONTHS = ? AND OPN_ID = 'F'",
                                 {t.month})),
                      D(t.amtn))
                << "month " << t.month;
        // The total in the account's currency is kept only for a document that has one; otherwise
        // AMT stays NULL and not zero.
        if (currency) {
            EXPECT_EQ(amount(Sql("SELECT AMT FROM SBAC WHERE MONTHS = 1")), D("25"));
        } else if (!c.totals.empty()) {
            EXPECT_TRUE(isNull(Sql("SELECT AMT FROM SBAC WHERE MONTHS = ?", {c.totals.front().month})));
        }
    }
}

// An Action of 1 deletes, and the result is then "True" or "False" in place of a document number.
// January goes 40 - 40 = 0. Going by the caller's February date would leave 40 in January.
TEST_F(BankBook, DeleteTakesTheStoredDocumentOffItsMonthAndRecyclesItsNumber) {
    TParaRec2 r = receiptDocument("40");
    QString no, result;
    inBill([&] { PostBankBookEntry(ctx(), r, no); });
    r.BB_NO = no;
    r.Action = 1;
    r.BB_DD = kFeb;  // the delete goes by the stored date, not the caller's
    inBill([&] { PostBankBookEntry(ctx(), r, result); });
    EXPECT_EQ(result, "True");
    EXPECT_EQ(count("MF_BAC") + count("TF_BAC"), 0);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM SBAC WHERE MONTHS = 1")), D("0"));
    EXPECT_EQ(count("BILD", Sql("SQNO = ?", {no})), 1);
    // The same record once more, now that its document is gone.
    inBill([&] { PostBankBookEntry(ctx(), r, result); });
    EXPECT_EQ(result, "False");
    EXPECT_EQ(count("BILD"), 1) << "a missing document recycles nothing";
}

TEST_F(BankBook, ANumberAlreadyTakenIsReplacedInsideTheBillsTransaction) {
    QString taken;
    // Looks up the number the next document would get, so that the row inserted below occupies it
    // and the post runs into a duplicate.
    inBill([&] { taken = PeekNextBillNo(ctx(), "BT", 0, kJan); });
    company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD) VALUES ('BT', ?, ?)", {taken, kJan}));
    TParaRec2 r;
    r.BB_DD = kJan;
    r.BACC_NO = "C1";
    r.BIL_ID = "RT";
    r.AMT = D("10");
    r.ADD_ID = "+";
    QString no;
    inBill([&] {
        PostBankBookEntry(ctx(), r, no);
        // The bill's transaction goes on after the refused insert (a savepoint on PostgreSQL).
        EXPECT_EQ(count("MF_BAC"), 2);
    });
    // The replacement number has to reach the caller and the line as well as the head, or the
    // document would fall apart.
    EXPECT_NE(no, taken);
    EXPECT_EQ(count("TF_BAC", Sql("BB_NO = ?", {no})), 1);
}

// Both desks change 100 to 60. Done in turn this gives 60 both times; if both took the first 100
// off, the month would end at 100 - 200 + 120 = 20.
TEST_F(BankBook, TwoDesksRe_postingOneDocumentTakeItOffTheMonthOnce) {
    TParaRec2 r = receiptDocument("100");
    QString no;
    inBill([&] { PostBankBookEntry(ctx(), r, no); });
    r.BB_NO = no;
    r.AMT = D("60");
    const auto repost = [&](CompanyContext& c) {
        QString result;
        PostBankBookEntry(c, r, result);
        EXPECT_EQ(result, no);
    };
    onTwoDesks(company().setting(), ctx().record, repost, repost);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM SBAC WHERE MONTHS = 1")), D("60"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = ?", {no})), D("60"));

    r.Action = 1;
    // The result is not checked, because either desk may be the one that finds the document
    // already deleted.
    const auto remove = [&](CompanyContext& c) {
        QString result;
        PostBankBookEntry(c, r, result);
    };
    onTwoDesks(company().setting(), ctx().record, remove, remove);
    // Taking the 60 off twice would leave -60 here.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM SBAC WHERE MONTHS = 1")), D("0"));
    EXPECT_EQ(count("MF_BAC") + count("TF_BAC"), 0);
}
