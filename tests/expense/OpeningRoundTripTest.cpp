// Opening payable and receivable bills saved, changed and deleted at random through the bill
// object, with approval flows switched on and off: after every step the opening items, the
// receivable totals and the batch costs equal a rebuild from the stored bills, and after the
// last bill is deleted every table is back where it started.
#include "ExpenseRoundTripDriver.h"
#include "OpeningBillFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// What the opening bills post from their own rows (approved bills only).
RoundTripTables OpeningBills() {
    RoundTripTables t;
    t.tables = {{"MF_EXP", false, {}, {}},
                {"TF_EXP", false, {}, {}},
                {"Bat_Rec1", true, {"BAT_NO", "PRD_NO", "WH", "PRD_MARK"}, {}}};
    // Shared tail of the rebuild queries: it joins each line to its head by kind and number and
    // keeps opening bills with an approver. A null CHK_MAN counts as empty, so a bill still in its
    // flow adds nothing. It ends inside the WHERE, which lets the callers append further AND
    // conditions.
    const QString approved = QStringLiteral(" FROM TF_EXP L JOIN MF_EXP M ON M.EP_ID = L.EP_ID AND M.EP_NO = L.EP_NO "
                                            "WHERE M.OPN_ID = '1' AND COALESCE(M.CHK_MAN, '') <> ''");
    // Gives the same code as MF_ARP.ARP_ID, so that rebuilt rows can match the stored items: '1'
    // for a receivable bill, '2' for a payable one.
    const QString side = QStringLiteral("CASE WHEN M.EP_ID = 'ER' THEN '1' ELSE '2' END");
    RoundTripRebuild raised{"SARP", {}, 0, {1}, {}};
    // Only receivable bills raise these totals, by net plus tax: a line of 1000 with tax 50 adds
    // 1050. COALESCE keeps a null tax from turning the whole sum null.
    raised.parts.push_back(Sql("SELECT '1', M.EP_DD, L.CUS_NO, '', COALESCE(L.AMTN_NET, 0) + COALESCE(L.TAX, 0), 0, 0, 0" +
                               approved + " AND M.EP_ID = 'ER'"));
    // Both queries must list the same columns in the same order, the amount last. Lines sharing an
    // invoice also share an item, so lines of 40 and 60 together stand for one item of 100.
    RoundTripRebuild items{"opening items",
                           Sql("SELECT ARP_ID, ARP_NO, BIL_NO, CUS_NO, AMTN FROM MF_ARP WHERE OPN_ID = '1'"),
                           4,
                           {},
                           {Sql("SELECT " + side + ", L.ARP_NO, L.EP_NO, L.CUS_NO, COALESCE(L.AMTN_NET, 0) + COALESCE(L.TAX, 0)" +
                                approved)}};
    // A batch takes the net amount without the tax, and from payable bills only.
    RoundTripRebuild batches{"batch costs", Sql("SELECT BAT_NO, CST FROM Bat_Rec1 WHERE PRD_NO = ''"), 1, {},
                             {Sql("SELECT L.BAT_NO, L.AMTN_NET" + approved +
                                  " AND M.EP_ID = 'EP' AND COALESCE(L.BAT_NO, '') <> ''")}};
    t.rebuilds = {raised, items, batches};
    // Each query selects the offenders, so a rule holds when its query finds no row. The last one
    // does not filter the bills on OPN_ID, so it fits only a run whose approved bills are all
    // opening bills.
    t.rules = {
        {"a bill under approval has no item",
         Sql("SELECT A.ARP_NO FROM MF_ARP A JOIN MF_EXP M ON M.EP_ID = A.BIL_ID AND M.EP_NO = A.BIL_NO "
             "WHERE COALESCE(M.CHK_MAN, '') = ''")},
        {"an item of a bill has its line",
         Sql("SELECT A.ARP_NO FROM MF_ARP A WHERE NOT EXISTS (SELECT 1 FROM TF_EXP L "
             "WHERE L.EP_ID = A.BIL_ID AND L.EP_NO = A.BIL_NO AND L.ARP_NO = A.ARP_NO)")},
        {"a line of an approved bill has its item",
         Sql("SELECT L.EP_NO, L.ITM FROM TF_EXP L JOIN MF_EXP M ON M.EP_ID = L.EP_ID AND M.EP_NO = L.EP_NO "
             "WHERE COALESCE(M.CHK_MAN, '') <> '' AND NOT EXISTS (SELECT 1 FROM MF_ARP A WHERE A.ARP_NO = L.ARP_NO "
             "AND A.OPN_ID = '1')")},
    };
    return t;
}

}  // namespace

class OpeningRoundTrip : public ExpenseRoundTripDriver<OpeningBillTest> {
protected:
    void SetUp() override {
        OpeningBillTest::SetUp();
        flowKinds_ = {"E1", "E2"};
        partyOnInvoiceLines_ = false;
        shareInvoice_ = 30;
        invoicePrefix_ = "OV";
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2'), "
                           "('K3', '1', 'Abroad', 'Abr')"));
        // Puts foreign lines into reach of the run; the rebuilds need no rate because they read
        // the local amounts of the lines.
        company().exec(Sql("UPDATE CUST SET CUR = 'USD' WHERE CUS_NO = 'K3'"));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('E1', 'M1', 1, 'BOSS'), "
                           "('E2', 'M1', 1, 'BOSS')"));
        company().exec(Sql("INSERT INTO CASN (CAS_NO, NAME) VALUES ('B02', 'Batch two')"));
    }

    ExpenseBill& bill(const QString& bilId) override { return bilId == "ER" ? ad() : bd(); }
};

TEST_F(OpeningRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver("opening payable and receivable bills", OpeningBills());
    EXPECT_TRUE(RunRoundTrip(d, {41, 42, 43}, 40));
    // Tables that nothing was posted to also match their rebuild, so without this floor a run
    // whose saves were nearly all refused could pass.
    EXPECT_GT(saved_, 30) << "most saves go through";
}
