// Other expense and income bills saved, changed and deleted at random through the bill object:
// after every step the items, balances, batch costs, automatic bills and vouchers equal a rebuild
// from the stored bills, and after the last bill is deleted every table is back where it started.
#include "ExpenseRoundTripDriver.h"

using namespace qen;
using namespace qen::test;

namespace {

// What the income and expense bills post from their own rows.
RoundTripTables IncomeExpenseBills() {
    RoundTripTables t;
    t.tables = {{"MF_EXP", false, {}, {}},
                {"TF_EXP", false, {}, {}},
                {"INV_NO", false, {}, {}},
                {"Bat_Rec1", true, {"BAT_NO", "PRD_NO", "WH", "PRD_MARK"}, {}}};
    const QString approved = QStringLiteral(" FROM TF_EXP L JOIN MF_EXP M ON M.EP_ID = L.EP_ID AND M.EP_NO = L.EP_NO "
                                            "WHERE COALESCE(M.CHK_MAN, '') <> ''");
    const QString side = QStringLiteral("CASE WHEN M.EP_ID = 'ER' THEN '1' ELSE '2' END");
    // The billed amount of every line in its party's month; its item holds the sum of its lines.
    RoundTripRebuild billed{"SARP", {}, 0, {1}, {}};
    billed.parts.push_back(Sql("SELECT " + side + ", M.EP_DD, L.CUS_NO, '', COALESCE(L.AMTN_NET, 0) + COALESCE(L.TAX, 0), "
                               "0, 0, 0" + approved));
    RoundTripRebuild items{"items of the bills",
                           Sql("SELECT ARP_ID, ARP_NO, BIL_NO, CUS_NO, AMTN FROM MF_ARP WHERE BIL_ID IN ('EP', 'ER')"),
                           4,
                           {},
                           {Sql("SELECT " + side + ", L.ARP_NO, L.EP_NO, L.CUS_NO, COALESCE(L.AMTN_NET, 0) + COALESCE(L.TAX, 0)" +
                                approved)}};
    RoundTripRebuild batches{"batch costs", Sql("SELECT BAT_NO, CST FROM Bat_Rec1 WHERE PRD_NO = ''"), 1, {},
                             {Sql("SELECT L.BAT_NO, L.AMTN_NET" + approved +
                                  " AND M.EP_ID = 'EP' AND COALESCE(M.PC_NO, '') = '' AND COALESCE(L.BAT_NO, '') <> ''")}};
    // What each automatic bill pays is what its line says it pays.
    RoundTripRebuild paid{"automatic bills",
                          Sql("SELECT M.BIL_ID, M.BIL_NO, M.RP_NO, M.AMTN FROM MF_QEN M WHERE M.BIL_ID IN ('EP', 'ER')"),
                          3,
                          {},
                          {Sql("SELECT L.EP_ID, L.EP_NO, L.RP_NO, ROUND(L.AMT_RP * L.EXC_RTO, 2) FROM TF_EXP L "
                               "WHERE COALESCE(L.RP_NO, '') <> ''")}};
    t.rebuilds = {billed, items, batches, paid};
    t.rules = {
        {"a bill under approval has no item",
         Sql("SELECT A.ARP_NO FROM MF_ARP A JOIN MF_EXP M ON M.EP_ID = A.BIL_ID AND M.EP_NO = A.BIL_NO "
             "WHERE COALESCE(M.CHK_MAN, '') = ''")},
        {"an item of a bill has its line",
         Sql("SELECT A.ARP_NO FROM MF_ARP A WHERE A.BIL_ID IN ('EP', 'ER') AND NOT EXISTS (SELECT 1 FROM TF_EXP L "
             "WHERE L.EP_ID = A.BIL_ID AND L.EP_NO = A.BIL_NO AND L.ARP_NO = A.ARP_NO)")},
        {"a bill's voucher exists",
         Sql("SELECT M.EP_NO FROM MF_EXP M LEFT JOIN VHED V ON V.MAK_NO = M.VOH_NO WHERE COALESCE(M.VOH_NO, '') <> '' "
             "AND V.MAK_NO IS NULL")},
    };
    return t;
}

}  // namespace

class ExpenseRoundTrip : public ExpenseRoundTripDriver<ExpenseBillTest> {
protected:
    void SetUp() override {
        ExpenseBillTest::SetUp();
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2'), "
                           "('K3', '1', 'Abroad', 'Abr')"));
        company().exec(Sql("UPDATE CUST SET CUR = 'USD' WHERE CUS_NO = 'K3'"));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('EP', 'M1', 1, 'BOSS'), "
                           "('ER', 'M1', 1, 'BOSS')"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES "
                           "('C2', 'Dollar cash', '2', 'D1', '1001', 'USD')"));
        company().exec(Sql("INSERT INTO CASN (CAS_NO, NAME) VALUES ('B02', 'Batch two')"));
    }

    ExpenseBill& bill(const QString& bilId) override { return bilId == "ER" ? er() : ep(); }
    void startBill(ExpenseBill& b) override { b.head().setValue("VOH_ID", "01"); }
    QString afterLineEdit(RoundTripRandom& r, ExpenseBill& b) override { return pay(r, b); }
    QString afterLineTyped(RoundTripRandom& r, ExpenseBill& b) override { return pay(r, b); }

    // One line typed into the bill: item, party, tax kind and amount, sometimes an invoice shared
    // with the line before, a batch, and part of it paid at once.
    QString pay(RoundTripRandom& r, ExpenseBill& b) {
        DataSet& l = b.lines();
        if (!r.chance(40)) {
            if (!l.asDecimal("AMT_RP").isZero() && r.chance(50)) {
                b.takePayment(PayParams{});  // paid at once no more
                return " pays nothing now";
            }
            return {};
        }
        PayParams p = b.paymentParams();
        const Decimal due = p.AmountDue.round(2);
        const bool dollars = !l.asString("CUR_ID").trimmed().isEmpty();
        p.CashAmt = r.chance(50) ? due : (due * r.cents(1, 99) / Decimal(100)).round(2);
        p.CashAcc = dollars ? "C2" : "C1";
        p.BankAmt = Decimal(0);
        p.NoteAmt = Decimal(0);
        p.BankAcc.clear();
        if (!dollars && r.chance(30)) {
            p.NoteAmt = (p.CashAmt * D("0.4")).round(2);
            p.CashAmt = p.CashAmt - p.NoteAmt;
            p.NoteNo = QString("N%1").arg(++notes_);
            p.NoteBank = b.kind.bilId == "ER" ? "BK1" : "B1";
            p.NoteDueDate = kBillDate.addDays(30);
        }
        b.takePayment(p);
        return QString(" pays %1 + note %2").arg(p.CashAmt.toString(), p.NoteAmt.toString());
    }

    int notes_ = 0;
};

TEST_F(ExpenseRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver("other income and expense bills", IncomeExpenseBills());
    EXPECT_TRUE(RunRoundTrip(d, {31, 32, 33}, 40));
    EXPECT_GT(saved_, 30) << "most saves go through";
}
