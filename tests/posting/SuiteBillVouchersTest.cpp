// Whole vouchers of the suite's trade, stock, asset and manufacturing bills, written straight into
// their tables and built by the engine: the reader, the template lines and the kind's line rule
// together must give a balanced voucher on the right accounts.
#include <gtest/gtest.h>

#include <functional>

#include "PostingFixture.h"
#include "posting/AssetReaders.h"
#include "posting/ManufacturingReaders.h"
#include "posting/OrderLoanReaders.h"
#include "posting/StockReaders.h"
#include "posting/TradeReaders.h"
#include "posting/VoucherEngine.h"

using namespace qen;
using namespace qen::test;

namespace {

// Bill heads, the asset's change line and the date handed to GenerateBillVoucher share this one
// day.
const QDate kDate(2024, 6, 3);

// One bill and its voucher: setUp writes the rows, bilId, bilNo and itm tell generate what to
// build, and expected is the whole result. A bill kind not used so far also needs its own
// templateOf call in the loop below.
struct Case {
    const char* name;
    const char* bilId;
    const char* bilNo;
    std::function<void()> setUp;
    // Balance is not asserted separately; it follows from naming the whole voucher, so the C and D
    // amounts written here must add up to the same sum. In the sale that is 13 + 100 against 50 +
    // 63. Credits stand first because the texts are sorted.
    QStringList expected;  // sorted "DC ACC_NO AMTN OBJ"
    // An asset bill passes the asset's number as bilNo, so this is what picks the row of TF_FX;
    // the other bills leave it 0.
    int itm = 0;           // the change line of an asset bill
};

}  // namespace

class SuiteBillVouchersTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterTradeReaders();
        RegisterOrderLoanReaders();
        RegisterStockReaders();
        RegisterAssetReaders();
        RegisterManufacturingReaders();
        // With "T" a product that has both ACC_NO_IN and ACC_NO_OUT is posted on those accounts at
        // standard cost. The P3 lines below depend on it.
        ctx().record.VoucherLineOption = QStringLiteral("T");
        ctx().record.StockVoucherMode = QStringLiteral("2");
        // SW_OBJ '2' on 1122 and 2202 makes their lines carry the bill's customer or supplier,
        // which is why only these two show K1 or S1 in the expected texts.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                           "('1002', 'Bank', '0', NULL), ('1122', 'Receivable', '0', '2'), "
                           "('2202', 'Payable', '0', '2'), ('6001', 'Sales', '0', NULL), ('2221', 'Tax', '0', NULL), "
                           "('1403', 'Own stock', '0', NULL), ('1404', 'Own stock out', '0', NULL), "
                           "('1405', 'Goods', '0', NULL), ('5402', 'Price difference', '0', NULL), "
                           "('1411', 'Stock of kind one', '0', NULL), ('1412', 'Stock of kind two', '0', NULL), "
                           "('1413', 'Stock of kind three', '0', NULL), ('5101', 'Making', '0', NULL), "
                           "('1601', 'Assets', '0', NULL), ('1602', 'Depreciation', '0', NULL), "
                           "('6602', 'Depreciation expense', '0', NULL), ('2241', 'Pledges', '0', NULL)"));
        // P3 alone has both stock accounts. P1, P2 and M1 have neither, so their KND decides the
        // account in a production bill.
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, SNM, KND, ACC_NO_IN, ACC_NO_OUT) VALUES "
                           "('P1', 'Widget', 'Widget', '1', NULL, NULL), ('P2', 'Gadget', 'Gadget', '2', NULL, NULL), "
                           "('P3', 'Own part', 'Own part', '1', '1403', '1404'), "
                           "('M1', 'Machine', 'Machine', '3', NULL, NULL)"));
        // The fallback by product kind: P1 of kind 1 goes to 1411, P2 of kind 2 to 1412 and M1 of
        // kind 3 to 1413. ACC_NO_MAKE takes the CST_MAKE amount of production.
        company().exec(Sql("INSERT INTO ALIM (ACC_NO_PRD1, ACC_NO_PRD2, ACC_NO_PRD3, ACC_NO_MAKE) VALUES "
                           "('1411', '1412', '1413', '5101')"));
        company().exec(Sql("INSERT INTO MY_WH (WH, NAME, DEP) VALUES ('W1', 'Main', 'D1'), ('W2', 'Shop', 'D2')"));
    }

    // Template "01" of a bill kind, one line per account in ITM order ("" no account).
    void templateOf(const char* bilId, std::initializer_list<const char*> accounts) { addTemplate(bilId, accounts); }

    // The lines of the last generation, for a refused voucher.
    QStringList built() {
        // Taken from the generation kept in memory, so it also shows lines that never became a
        // voucher. They keep their own order and item numbers, unlike the sorted expected texts,
        // and the list is empty when there is no generation.
        QStringList out;
        if (const VoucherGeneration* g = LastVoucherGeneration(ctx()))
            for (const VoucherLine& l : g->tables.Lines)
                out << QStringLiteral("%1 %2 %3 %4").arg(l.Itm).arg(l.Dc, l.AccNo, l.Amtn.toString());
        return out;
    }
    void exec(const Sql& s) { company().exec(s); }
    // The result stays empty when no voucher is made; the caller tests for that before it reads
    // any lines.
    QString generate(const char* bilId, const char* bilNo, int itm) {
        QString made;
        inBill([&] {
            GenerateBillVoucher(ctx(), QStringLiteral("01"), QString(), QString::fromLatin1(bilId),
                                QString::fromLatin1(bilNo), kDate, itm, made);
        });
        return made;
    }
};

TEST_F(SuiteBillVouchersTest, BillsOfTheSuiteGiveBalancedVouchers) {
    const std::vector<Case> cases = {
        {"sale settled in part by bank", "SA", "SA1",
         [this] {
             // RP_NO 'RT9' ties the sale to the receipt row written below; the 50 paid by bank
             // leaves 100 + 13 - 50 = 63 on the receivable.
             exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, EXC_RTO, RP_NO, DIS_CNT, TAX_ID, VOH_ID) "
                         "VALUES ('SA', 'SA1', ?, 'K1', 1, 'RT9', 0, '1', '01')",
                         {kDate}));
             exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, UNIT, QTY, AMT, AMTN_NET, TAX) "
                         "VALUES ('SA', 'SA1', 1, 'P1', 'Widget', '1', 2, 100, 100, 13)"));
             exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, BACC_NO, AMTN_BB, AMT_BB) VALUES "
                         "('1', 'RT9', 1, 'B1', 50, 50)"));
         },
         {"C 2221 13", "C 6001 100", "D 1002 50", "D 1122 63 K1"}},
        {"purchase of an own-account product above its standard cost", "PC", "PC1",
         [this] {
             exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, EXC_RTO, DIS_CNT, TAX_ID, INV_NO, VOH_ID) "
                         "VALUES ('PC', 'PC1', ?, 'S1', 1, 0, '1', 'INV1', '01')",
                         {kDate}));
             // P3 goes into stock at its standard cost of 100, and the remaining 20 of the 120
             // paid is the price difference on 5402.
             exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, UNIT, QTY, AMT, AMTN_NET, TAX, "
                         "CST_STD) VALUES ('PC', 'PC1', 1, 'P3', 'Own part', '1', 1, 120, 120, 0, 100)"));
         },
         {"C 2202 120 S1", "D 1403 100", "D 5402 20"}},
        {"goods lent out at standard cost", "BN", "BN1",
         [this] {
             exec(Sql("INSERT INTO MF_BLN (BL_ID, BL_NO, BL_DD, CUS_NO, EXC_RTO, TAX, AMTN_NET, AMT_PLED, VOH_ID) "
                         "VALUES ('BN', 'BN1', ?, 'K1', 1, 0, 100, 0, '01')",
                         {kDate}));
             // Two equal rows of one product become one debit: 2 x 40 = 80 on 1403, with 100 - 80
             // = 20 on 5402. Together they meet the 100 credited to 1405.
             exec(Sql("INSERT INTO TF_BLN (BL_ID, BL_NO, ITM, PRD_NO, PRD_NAME, AMTN, QTY, UNIT, CST_STD) VALUES "
                         "('BN', 'BN1', 1, 'P3', 'Own part', 50, 1, '1', 40), "
                         "('BN', 'BN1', 2, 'P3', 'Own part', 50, 1, '1', 40)"));
         },
         {"C 1405 100", "C 2202 100 K1", "D 1122 100 K1", "D 1403 80", "D 5402 20"}},
        {"transfer of an own-account and an ordinary product", "IC", "IC1",
         [this] {
             exec(Sql("INSERT INTO MF_IC (IC_NO, IC_DD, VOH_ID) VALUES ('IC1', ?, '01')", {kDate}));
             // CST_STD and CST differ on purpose: P3 moves at its standard 30, not at 31, while P1
             // moves at its cost of 25. Each account is credited and debited alike, since the
             // goods only change warehouse.
             exec(Sql("INSERT INTO TF_IC (IC_NO, ITM, PRD_NO, QTY, UNIT, WH1, WH2, CST_STD, CST) VALUES "
                         "('IC1', 1, 'P3', 1, '1', 'W1', 'W2', 30, 31), ('IC1', 2, 'P1', 1, '1', 'W1', 'W2', 0, 25)"));
         },
         {"C 1403 30", "C 1405 25", "D 1403 30", "D 1405 25"}},
        {"asset revalued upwards", "F2", "FX1",
         [this] {
             // The debit account 1601 comes from this row's ACC_NO_FX; the F2 template names only
             // 2202.
             exec(Sql("INSERT INTO MF_FX (FX_NO, NAME, STS_ID, DEP, AMTN, AMTN_REST, AMTN_SHARE, USE_YEARS, GET_DD, "
                         "DIS_DD, SHARE_MTH, ACC_NO_FX, ACC_NO_FY, ACC_NO_SHARE) VALUES ('FX1', 'Press', '0', 'D1', "
                         "1000, 0, 0, 5, ?, ?, '1', '1601', '6602', '1602')",
                         {QDate(2023, 1, 10), QDate(2024, 6, 30)}));
             // The voucher takes the change of value, 1500 - 1000 = 500, and CUS_NO becomes the
             // object on 2202.
             exec(Sql("INSERT INTO TF_FX (FX_NO, ITM, TRS_DD, AMTN_OLD, AMTN_NEW, AMTN_SHARE_OLD, AMTN_SHARE_NEW, "
                         "AMTN_REST_OLD, AMTN_REST_NEW, CUS_NO) VALUES ('FX1', 1, ?, 1000, 1500, 0, 0, 0, 0, 'S1')",
                         {kDate}));
         },
         {"C 2202 500 S1", "D 1601 500"}, 1},
        {"production with a cost difference", "MB", "MB1",
         [this] {
             // The machine is debited with all that went into it: 60 + 40 of components, 10 of
             // making and 5 of difference give 115.
             exec(Sql("INSERT INTO MF_MB (MB_ID, MB_NO, MB_DD, MRP_NO, QTY, UNIT, CST_MAKE, CST_MAN, CST_PRD, "
                         "CST_OUT, CST_DIFF, VOH_ID) VALUES ('MB', 'MB1', ?, 'M1', 1, '1', 10, 0, 0, 0, 5, '01')",
                         {kDate}));
             exec(Sql("INSERT INTO TF_MB (MB_ID, MB_NO, ITM, PRD_NO, PRD_NAME, QTY, UNIT, CST, CST_STD) VALUES "
                         "('MB', 'MB1', 1, 'P1', 'Widget', 2, '1', 60, 0), "
                         "('MB', 'MB1', 2, 'P2', 'Gadget', 1, '1', 40, 0)"));
         },
         {"C 1411 60", "C 1412 40", "C 5101 10", "C 5402 5", "D 1413 115"}},
        {"production with a component on its own stock accounts", "MB", "MB2",
         [this] {
             exec(Sql("INSERT INTO MF_MB (MB_ID, MB_NO, MB_DD, MRP_NO, QTY, UNIT, CST_MAKE, CST_MAN, CST_PRD, "
                      "CST_OUT, CST_DIFF, VOH_ID) VALUES ('MB', 'MB2', ?, 'M1', 1, '1', 0, 0, 0, 0, 0, '01')",
                      {kDate}));
             // P3 leaves through ACC_NO_OUT at its standard 30 instead of the cost of 33, so the
             // machine is worth 60 + 30 = 90. The zero costs in the head give no lines.
             exec(Sql("INSERT INTO TF_MB (MB_ID, MB_NO, ITM, PRD_NO, PRD_NAME, QTY, UNIT, CST, CST_STD) VALUES "
                      "('MB', 'MB2', 1, 'P1', 'Widget', 2, '1', 60, 0), "
                      "('MB', 'MB2', 2, 'P3', 'Own part', 1, '1', 33, 30)"));
         },
         {"C 1404 30", "C 1411 60", "D 1413 90"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Templates are written anew for each case, so the old ones go first. Bill rows are kept
        // between cases, which is why the two MB bills need different numbers.
        company().exec(Sql("DELETE FROM MF_VHID"));
        company().exec(Sql("DELETE FROM TF_VHID"));
        // The accounts of the templates by position; "" leaves the line to the reader or the rule.
        templateOf("SA", {"1001", "1002", "", "", "1122", "", "", "", "6001", "2221", "", ""});
        templateOf("PC", {"1405", "2221", "", "", "5402", "", "", "5402", "2202", "1001", "1002", "", "", "", "", "",
                          ""});
        // 5402 stands at two positions here, yet the expected voucher has a single 5402 line, on
        // the debit side.
        templateOf("BN", {"2241", "1122", "2221", "1405", "1405", "5402", "5402", "1405", "2202", "", "1002",
                          "1001"});
        // The ordinary product keeps the template's 1405 while P3 replaces it with 1403, so one
        // template serves both products.
        templateOf("IC", {"1405", "1405", "1405", "1405"});
        templateOf("F2", {"", "", "", "2202", ""});
        templateOf("MB", {"", "5402", "5402", "", "", "", "", ""});
        c.setUp();
        const QString made = generate(c.bilId, c.bilNo, c.itm);
        // A refused voucher ends the test here and the later cases do not run; the lines built so
        // far are printed to show what went wrong.
        ASSERT_FALSE(made.isEmpty()) << built().join(u'\n').toStdString();
        EXPECT_EQ(voucherLines(made), c.expected);
    }
}
