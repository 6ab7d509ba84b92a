// Advance bills of over-receipts, on the engine of the run.
#include <gtest/gtest.h>

#include "common/BillNumbering.h"
#include "posting/AdvanceBills.h"
#include "PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// The month matters: the balance row is looked for under MONTHS = 3.
const QDate kMar = QDate(2026, 3, 10);

class AdvanceBills : public PostingTest {
protected:
    // A bill in the plain case: no user, currency or rate is set, and Amt equals Amtn. Tests
    // override single fields.
    AdvanceBill surplus(const char* amtn) {
        AdvanceBill b;
        b.RpId = "1";
        b.CusNo = "K1";
        b.RpDate = kMar;
        b.Amt = D(amtn);
        b.Amtn = D(amtn);
        b.AccNo = "2203";
        b.VohId = "V1";
        b.Dep = "D1";
        b.UsrNo = "SM1";
        b.BilNo = "RT0001";
        return b;
    }
    // no carries state between saves: it goes in as the number of the earlier advance, if there is
    // one, and comes back as the new number, or empty when no advance remains.
    void create(const AdvanceBill& b, QString& no) {
        inBill([&] { CreateAdvanceBill(ctx(), b, no); });
    }
};

}  // namespace

TEST_F(AdvanceBills, RebuiltUnderANewNumberAtEachSave) {
    // A series that does not hand freed numbers out again, so each save shows its new number.
    company().exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID) VALUES ('RT', 'RTYMDDNNNN', 'N')"));
    QString no;
    create(surplus("40"), no);
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(text(Sql("SELECT IRP_ID FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ?", {no})), "T");
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_QEN WHERE RP_NO = ?", {no})), "RT0001");
    EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM MF_QEN WHERE RP_NO = ?", {no})), "ADMIN");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_NO = ?", {no})), D("40"));
    EXPECT_TRUE(isNull(Sql("SELECT AMT FROM TF_QEN3 WHERE RP_NO = ?", {no}))) << "no currency, no AMT";
    EXPECT_EQ(amount(Sql("SELECT EXC_RTO FROM TF_QEN WHERE RP_NO = ?", {no})), D("1"));
    EXPECT_EQ(count("SARP", Sql("CUS_NO = 'K1' AND MONTHS = 3")), 1) << "the month's row is made sure of";

    const QString first = no;
    create(surplus("40"), no);
    EXPECT_NE(no, first);
    EXPECT_EQ(count("BILD", Sql("SQNO = ?", {first})), 1);
    // One row in each of the three tables makes 3, so the first advance was removed from all of
    // them.
    EXPECT_EQ(count("MF_QEN") + count("TF_QEN") + count("TF_QEN3"), 3) << "only the new advance";

    // A surplus of zero removes the existing advance and clears the number. The second call starts
    // from an empty number and must leave it empty.
    create(surplus("0"), no);
    EXPECT_TRUE(no.isEmpty());
    EXPECT_EQ(count("MF_QEN") + count("TF_QEN") + count("TF_QEN3"), 0);
    create(surplus("0"), no);
    EXPECT_TRUE(no.isEmpty());
}

// With a flow for CLERK on RT, the advance is stored without an approver and SARP gets no row. The
// currency is set here, so AMT is filled, unlike in the test above.
TEST_F(AdvanceBills, UnderAFlowUnapprovedAndWithoutBalanceRow) {
    addApprovalFlow("CLERK", "RT");
    AdvanceBill b = surplus("15");
    b.Usr = "CLERK";
    b.CurId = "USD";
    b.ExcRto = D("0");
    QString no;
    create(b, no);
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM TF_QEN WHERE RP_NO = ?", {no})).isEmpty());
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM MF_QEN WHERE RP_NO = ?", {no})).isEmpty());
    EXPECT_EQ(amount(Sql("SELECT AMT FROM TF_QEN3 WHERE RP_NO = ?", {no})), D("15"));
    EXPECT_EQ(count("SARP"), 0);
}

TEST_F(AdvanceBills, AnErrorRollsTheWholeSaveBack) {
    QString next;
    // Peeks with the date the advance will carry, so that both arrive at the same number.
    inBill([&] { next = PeekNextBillNo(ctx(), "RT", 0, kMar); });
    // A stray head row holds the number the advance gets: its head insert fails.
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM) VALUES ('1', ?, 1)", {next}));
    QString no;
    {
        // EXPECT_THROW catches the error inside this block, so it is the uncommitted transaction's
        // end of scope that rolls back; the counts must therefore come after the brace.
        Transaction t(company().orv());
        company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO) VALUES ('ER', 'SAVED')"));  // the source's own write
        EXPECT_THROW(CreateAdvanceBill(ctx(), surplus("40"), no), DbError);
    }
    // TF_QEN is left out of the sum because the stray row, written before the transaction, is
    // still there.
    EXPECT_EQ(count("MF_EXP") + count("MF_QEN") + count("TF_QEN3") + count("SARP"), 0);
}
