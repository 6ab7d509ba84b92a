// Vouchers of other income and expense bills and of an asset purchase whose supplier invoice is
// an expense bill, built from bills written straight into their tables.
#include <gtest/gtest.h>

#include "PostingFixture.h"
#include "Prompt.h"
#include "posting/BillKinds.h"
#include "posting/IncomeExpenseReaders.h"
#include "posting/VoucherEngine.h"

using namespace qen;
using namespace qen::test;

namespace {

// The bill head, the asset change line and the request for the voucher all use this one date.
const QDate kDate(2024, 5, 15);

// One body line of an expense or income bill, filled by position. {"K1", "6051", "100", "0", "",
// "", "40", "R001"} is an untaxed net amount of 100 on account 6051, of which receipt R001 paid 40
// at once. The fields left out keep a line in local currency at rate 1.
struct Line {
    const char* cusNo;
    const char* accNo;  // empty: the template's item line
    const char* net;
    const char* tax = "0";
    const char* invNo = "";
    const char* rem = "";
    const char* amtRp = "0";
    const char* rpNo = "";
    const char* curId = "";
    const char* rate = "1";
    const char* amt = "0";
};

}  // namespace

class IncomeExpenseReadersTest : public PostingTest {
protected:
    // SW_OBJ decides how finely an account is split. The accounts with '2' get a voucher line per
    // customer or supplier, the one with '8' a line per invoice, and those with NULL take one sum.
    // The pairs 1129 and 1122, 2209 and 2202, 2221 and 2222 let a case switch between the two just
    // by naming another account in its template.
    void SetUp() override {
        PostingTest::SetUp();
        RegisterIncomeExpenseReaders();
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                           "('1002', 'Bank', '0', NULL), ('1129', 'Receivable', '0', NULL), "
                           "('1122', 'Receivable by customer', '0', '2'), ('2209', 'Payable', '0', NULL), "
                           "('2202', 'Payable by supplier', '0', '2'), ('2221', 'Input tax', '0', NULL), "
                           "('2222', 'Input tax by invoice', '0', '8'), ('6001', 'Fees', '0', NULL), "
                           "('6602', 'Other expense', '0', NULL), ('6051', 'Other income', '0', NULL), "
                           "('1601', 'Equipment', '0', NULL)"));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2')"));
        company().exec(Sql("INSERT INTO INDX1 (IDX1, NAME) VALUES ('E1', 'Freight')"));
    }
    void TearDown() override {
        // Null is put under both reader names so that the registration made in SetUp does not
        // carry over into tests of other fixtures.
        for (const char* r : {"ReadIncomeExpense", "ReadAssetPurchase"}) RegisterBillReader(r, nullptr);
        PostingTest::TearDown();
    }
    // Writes a head and its body lines, numbered from 1 in the order given. The head is on
    // department D1 and the lines on D2. An empty accNo is stored as NULL, which is how a line
    // says that it has no account of its own.
    void bill(const char* epId, const char* epNo, const std::vector<Line>& lines, const char* rem = "") {
        company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID, DEP, USR_NO, VOH_ID, REM) VALUES "
                           "(?, ?, ?, '2', 'D1', 'U1', '01', ?)",
                           {epId, epNo, kDate, rem}));
        int itm = 0;
        for (const Line& l : lines)
            company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, CUR_ID, EXC_RTO, AMT, AMTN_NET, "
                               "TAX, ACC_NO, DEP, INV_NO, REM, AMT_RP, RP_NO) VALUES (?, ?, ?, 'E1', ?, ?, ?, ?, ?, ?, ?, "
                               "'D2', ?, ?, ?, ?)",
                               {epId, epNo, ++itm, l.cusNo, l.curId, D(l.rate).toVariant(), D(l.amt).toVariant(),
                                D(l.net).toVariant(), D(l.tax).toVariant(), *l.accNo ? QVariant(l.accNo) : QVariant(),
                                l.invNo, l.rem, D(l.amtRp).toVariant(), l.rpNo}));
    }
    // Runs the engine inside a bill transaction helper and returns the number of the voucher made.
    // The string stays empty when the voucher is refused, and callers use that as the sign of
    // refusal. Asset purchases pass the change line as itm and a blank vohId.
    QString generate(const char* bilId, const char* bilNo, int itm = 0, const char* vohId = "01") {
        QString made;
        inBill([&] { GenerateBillVoucher(ctx(), vohId, QString(), bilId, bilNo, kDate, itm, made); });
        return made;
    }
};

TEST_F(IncomeExpenseReadersTest, ExpenseBillsByTheirTemplatesAccounts) {
    // Only the tax and party accounts of the template vary; the bill is the same in every case.
    // Its lines are 100 plus tax 5 for S1 and 200 plus tax 10 for S2, so the sums are 15 for tax
    // and 315 for the party, or 105 and 210 when split by supplier.
    struct Case {
        const char* name;
        const char* tax;    // template line 2
        const char* party;  // template line 3
        QStringList expected;
    } cases[] = {
        {"template party and tax lines take the sums", "2221", "2209",
         {"C 2209 315", "D 2221 15", "D 6001 100", "D 6001 200"}},
        {"a party account by customer: one party line per item line", "2221", "2202",
         {"C 2202 105 S1", "C 2202 210 S2", "D 2221 15", "D 6001 100", "D 6001 200"}},
        {"a tax account by invoice: one tax line per item line", "2222", "2209",
         {"C 2209 315", "D 2222 10 INV2", "D 2222 5 INV1", "D 6001 100", "D 6001 200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse bill number E001 and the same template kind, so the rows of the case
        // before have to go first.
        for (const char* t : {"MF_VHID", "TF_VHID", "MF_EXP", "TF_EXP"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        // Both bill lines name account 6001 themselves, so 6602 on the template's item line must
        // not show up in any expected voucher.
        addTemplate("EP", {"6602", c.tax, c.party, "1001", "1002", ""});
        bill("EP", "E001", {{"S1", "6001", "100", "5", "INV1"}, {"S2", "6001", "200", "10", "INV2"}});
        const QString made = generate("EP", "E001");
        EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
        // The number of the voucher made has to be written back to the head of the bill.
        EXPECT_EQ(text(Sql("SELECT VOH_NO FROM MF_EXP WHERE EP_ID = 'EP' AND EP_NO = 'E001'")), made);
    }
}

TEST_F(IncomeExpenseReadersTest, LinesWithoutAccountGoToTheTemplatesItemLineWithTheLastRemark) {
    addTemplate("ER", {"1129", "1001", "1002", "", "6051", "2221"});
    // None of the three lines has an account, so 100 + 50 + 30 = 180 goes to 6051 in one line. The
    // third line has no remark and must not blank the one before it, which is why "second" is
    // expected.
    bill("ER", "E001", {{"K1", "", "100", "0", "", "first"}, {"K1", "", "50", "0", "", "second"}, {"K1", "", "30"}});
    const QString made = generate("ER", "E001");
    EXPECT_EQ(voucherLines(made), (QStringList{"C 6051 180", "D 1129 180"}));
    EXPECT_EQ(lineRemark("6051"), "second");
}

TEST_F(IncomeExpenseReadersTest, IncomePaidAtOnceByAnAutomaticReceipt) {
    // The three amounts go into the receipt row, while the paid amount and the receipt number sit
    // in the bill line. In the first case the receivable is 100 - 40 = 60. In the second, 100 at
    // rate 30 is 3000, which covers the whole bill and leaves no receivable line. In the third, a
    // debit of 60 faces a credit of 100, so no voucher can be made.
    struct Case {
        const char* name;
        Line line;
        const char *cash, *bank, *bankForeign;
        QStringList expected;
    } cases[] = {
        {"cash: the cash account's own ledger account, the receivable lowered",
         {"K1", "6051", "100", "0", "", "", "40", "R001"}, "40", "0", "0", {"C 6051 100", "D 1001 40", "D 1129 60"}},
        {"bank in foreign currency only: its local amount at the line's rate",
         {"K1", "6051", "3000", "0", "", "", "100", "R001", "USD", "30", "100"}, "0", "0", "100",
         {"C 6051 3000", "D 1002 3000"}},
        {"receipt not found: no lines of it, the paid amount still off the receivable",
         {"K1", "6051", "100", "0", "", "", "40", "R404"}, "40", "0", "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter quiet;  // the refused voucher's message
        for (const char* t : {"MF_VHID", "TF_VHID", "MF_EXP", "TF_EXP", "TF_QEN"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        // The template names 1009 for cash while the expected voucher debits 1001, which shows
        // that the account comes from the receipt's cash account C1 and not from the template.
        addTemplate("ER", {"1129", "1009", "1002", "", "6051", "2221"});
        bill("ER", "E001", {c.line});
        // The receipt written is R001 in every case, so the bill line that names R404 finds none.
        // Cash has the same figure as local and foreign amount; the bank amounts are set
        // separately, so that a case can leave the local one at 0.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, CACC_NO, AMTN_BC, AMT_BC, BACC_NO, AMTN_BB, AMT_BB) "
                           "VALUES ('1', 'R001', 1, 'C1', ?, ?, 'B1', ?, ?)",
                           {D(c.cash).toVariant(), D(c.cash).toVariant(), D(c.bank).toVariant(),
                            D(c.bankForeign).toVariant()}));
        const QString made = generate("ER", "E001");
        EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
    }
}

TEST_F(IncomeExpenseReadersTest, ForeignIncomePaidInPartIsPostedAtTheCompanysDecimals) {
    // 1.25 paid at once at 30.5 is 38.125: the bank line and the party amount both take 38.13.
    struct Case {
        const char* name;
        // 1129 takes the party amount on the template's line, 1122 on a line of its own per
        // customer. Both ways have to round alike.
        const char* party;
        QStringList expected;
    } cases[] = {
        {"party on the template line", "1129", {"C 6051 100", "D 1002 38.13", "D 1129 61.87"}},
        {"party line by customer", "1122", {"C 6051 100", "D 1002 38.13", "D 1122 61.87 K1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter quiet;
        for (const char* t : {"MF_VHID", "TF_VHID", "MF_EXP", "TF_EXP", "TF_QEN", "VDTL"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        addTemplate("ER", {c.party, "1001", "1002", "", "6051", "2221"});
        // The party amount is 100 - 38.13 = 61.87. If it were left at 100 - 38.125 = 61.875 beside
        // a bank line of 38.13, the debits would come to 100.005 against a credit of 100.
        bill("ER", "E001", {{"K1", "6051", "100", "0", "", "", "1.25", "R001", "USD", "30.5", "3.28"}});
        // The local bank amount is 0, so 38.13 can only come from the foreign 1.25 and the rate of
        // the bill line.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, BACC_NO, AMTN_BB, AMT_BB) VALUES "
                           "('1', 'R001', 1, 'B1', 0, 1.25)"));
        const QString made = generate("ER", "E001");
        EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
    }
}

TEST_F(IncomeExpenseReadersTest, AssetPurchaseMakesTheWholeVoucher) {
    // The last two cases each break one link in the path from the asset to its invoice: a change
    // line without an expense bill number, and no change line at all. Both must end without a
    // voucher.
    struct Case {
        const char* name;
        const char* tax;
        const char* expNo;
        bool changeLine;
        QStringList expected;
    } cases[] = {
        {"with tax", "50", "E9", true, {"C 2209 1050", "D 1601 1000", "D 2221 50"}},
        {"without tax", "0", "E9", true, {"C 2209 1000", "D 1601 1000"}},
        {"no expense bill on the change", "50", "", true, {}},
        {"no such change line", "50", "E9", false, {}},
    };
    // No template is set up in this test. The input tax account comes from ALIM, the asset account
    // from MF_FX, and the supplier account from the bill line itself.
    company().exec(Sql("INSERT INTO ALIM (ACC_NO_INTAX) VALUES ('2221')"));
    // Both accounts are set to USD, the currency of the bill line, since their foreign amounts are
    // checked below.
    company().exec(Sql("UPDATE ACCN SET CURID = 'USD' WHERE ACC_NO IN ('2209', '2221')"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter quiet;
        for (const char* t : {"MF_FX", "TF_FX", "MF_EXP", "TF_EXP"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        company().exec(Sql("INSERT INTO MF_FX (FX_NO, NAME, DEP, ACC_NO_FX, AMT, AMTN) VALUES "
                           "('A1', 'Lathe', 'D1', '1601', 0, 1000)"));
        if (c.changeLine)
            company().exec(Sql("INSERT INTO TF_FX (FX_NO, ITM, TRS_DD, CUS_NO, EXP_ID, EXP_NO) VALUES "
                               "('A1', 1, ?, 'S1', 'EP', ?)",
                               {kDate, c.expNo}));
        // The foreign amount of 35 equals 1050 / 30 when there is tax. Without tax 1000 / 30 would
        // be 33.33, so expecting 35 there too shows that the stored amount is used and not worked
        // out again.
        bill("EP", "E9", {{"S1", "2209", "1000", c.tax, "INV9", "", "0", "", "USD", "30", "35"}});
        const QString made = generate("F1", "A1", 1, "");
        EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
        // A refused voucher has no number, so there is nothing to look up for it.
        if (made.isEmpty()) continue;
        EXPECT_EQ(text(Sql("SELECT VOH_NO FROM TF_FX WHERE FX_NO = 'A1' AND ITM = 1")), made);
        // The bill line's foreign amount is the supplier's; the tax's is its own at the line's rate.
        EXPECT_EQ(amount(Sql("SELECT AMT FROM VDTL WHERE MAK_NO = ? AND ACC_NO = '2209'", {made})), D("35"));
        // With tax 50 the foreign amount is 50 / 30 = 1.666..., rounded to the company's foreign
        // decimals, so 1.67 at two decimals. Without tax the voucher has no 2221 line to query.
        if (*c.tax != '0')
            EXPECT_EQ(amount(Sql("SELECT AMT FROM VDTL WHERE MAK_NO = ? AND ACC_NO = '2221'", {made})),
                      (D(c.tax) / D("30")).round(ctx().record.ForeignAmtPoint));
    }
}

// The bill carries a tax of 50, but this test writes no ACC_NO_INTAX, so the tax has no account to
// go to.
TEST_F(IncomeExpenseReadersTest, AssetPurchaseWithoutAnInputTaxAccountSaysSoAndMakesNoVoucher) {
    ScriptedPrompter p;
    company().exec(Sql("INSERT INTO MF_FX (FX_NO, NAME, ACC_NO_FX, AMTN) VALUES ('A1', 'Lathe', '1601', 1000)"));
    company().exec(Sql("INSERT INTO TF_FX (FX_NO, ITM, EXP_ID, EXP_NO) VALUES ('A1', 1, 'EP', 'E9')"));
    bill("EP", "E9", {{"S1", "2209", "1000", "50", "INV9"}});
    EXPECT_EQ(generate("F1", "A1", 1, ""), QString());
    // Stops the test here when nothing was shown, because first() must not be called on an empty
    // list.
    ASSERT_FALSE(p.shown.isEmpty());
    // The order of the texts follows the language number, which is used as the index: 0 simplified
    // Chinese, 1 traditional Chinese, 2 English.
    const char* const texts[] = {"管制科目请输入完整", "管制科目請輸入完整", "Inventory Data not Complete"};
    EXPECT_EQ(p.shown.first(), QString::fromUtf8(texts[ctx().language()]));
}
