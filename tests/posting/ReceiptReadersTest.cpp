// Receipt and payment vouchers built from bills written straight into their tables.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "PostingFixture.h"
#include "posting/BillKinds.h"
#include "posting/ReceiptReaders.h"
#include "posting/VoucherEngine.h"

using namespace qen;
using namespace qen::test;

namespace {

// Builds receipt, payment and write-off vouchers from planted rows and compares the VDTL lines
// that come out. SetUp registers the readers and fills the account and template tables, bill and
// writeOff add one bill under the fixed number B001, and generate runs the engine on it in a
// transaction and returns the lines as text. Unless a split line or a settled item brings its own
// account, the template line number decides where an amount lands, so the expected accounts follow
// from the lists in SetUp. Tests that loop over cases delete the earlier rows first, because the
// numbers repeat.
const QDate kDate(2024, 5, 15);

// One bill line, by default for customer K1 and without money. Tests fill it with designated
// initializers, which C++ wants in declaration order, so reordering the fields can stop them from
// compiling. Amounts are text because bill passes them through D.
struct Part {
    const char* cash = "0";
    const char* bank = "0";
    const char* curId = "";
    const char* irpId = "";
    const char* includeson = "";
    const char* cusNo = "K1";
};

}  // namespace

class ReceiptReadersTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterReceiptReaders();
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                           "('1002', 'Bank', '0', NULL), ('1122', 'Receivable', '0', '2'), "
                           "('2202', 'Payable', '0', '2'), ('2203', 'Advances', '0', '2'), "
                           "('6001', 'Fees', '0', NULL), ('6603', 'Exchange gain', '0', NULL), "
                           "('6604', 'Exchange loss', '0', NULL), ('6605', 'Other', '0', NULL)"));
        company().exec(Sql("UPDATE CUST SET ID2_TAX = 'T' WHERE CUS_NO = 'K2'"));
        // RT: 1 cash, 2 bank, 5 other, 8 loss (debits); 9 receivable, 10 advances, 11 gain (credits).
        templateLines("RT", {"1001", "1002", "", "", "6605", "", "", "6604", "1122", "2203", "6603", ""});
        // PT: 1 payable (debit), 5 cash, 6 bank (credits).
        templateLines("PT", {"2202", "", "", "", "1001", "1002"});
    }
    // Puts nullptr in place of both readers under their names, so that what SetUp registered does
    // not stay on for the tests that follow.
    void TearDown() override {
        RegisterBillReader("ReadReceiptPayment", nullptr);
        RegisterBillReader("ReadBatchWriteOff", nullptr);
        PostingTest::TearDown();
    }
    // The position of a text becomes its ITM, so an empty text is needed to hold a place: in the
    // RT list 6605 gets ITM 5 because two empty texts stand before it. DC is stored as 'D' in each
    // row, yet ITM 9 comes out as a credit in the tests, so the side of a voucher line cannot be
    // read off these rows.
    void templateLines(const char* bilId, std::initializer_list<const char*> accounts) {
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, '01', 'T')", {bilId}));
        int itm = 0;
        for (const char* acc : accounts)
            company().exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES (?, '01', ?, 'D', ?)",
                               {bilId, ++itm, *acc ? QVariant(acc) : QVariant()}));
    }
    // Writes the head and a single line with ITM 1. The line names cash account C1 and bank
    // account B1 even where the amount is 0, and its rate stays 0 unless a test updates it.
    void bill(const char* rpId, const Part& p) {
        company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, DEP, USR_NO, VOH_ID) VALUES (?, 'B001', ?, 'D1', "
                           "'U1', '01')",
                           {rpId, kDate}));
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CUR_ID, EXC_RTO, CACC_NO, AMTN_BC, "
                           "BACC_NO, AMTN_BB, IRP_ID, INCLUDESON) VALUES (?, 'B001', 1, ?, ?, ?, 0, 'C1', ?, 'B1', ?, "
                           "?, ?)",
                           {rpId, kDate, p.cusNo, p.curId, D(p.cash).toVariant(), D(p.bank).toVariant(), p.irpId,
                            p.includeson}));
    }
    // A write-off row of the bill against a sales item of `cusNo`.
    void writeOff(int itm2, const char* cusNo, const char* amtn, const char* itemBilId = "SA") {
        // The item is numbered after its row, so writeOff(1, ...) makes A1, the number that the
        // TF_EXP rows of the last test refer to. Its amount equals what is written off against it.
        const QString arpNo = QStringLiteral("A%1").arg(itm2);
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, AMTN, CLOSE_ID) "
                           "VALUES ('1', '2', ?, ?, ?, 'X1', ?, 'F')",
                           {arpNo, cusNo, itemBilId, D(amtn).toVariant()}));
        // RP_ID is fixed at '1' and ITM at 1, so these rows belong to a receipt made by bill("1",
        // ...) and not to a payment.
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, AMTN_CLS, "
                           "AMT_CLS) VALUES ('1', 'B001', 1, ?, ?, '2', ?, ?, 0)",
                           {itm2, arpNo, cusNo, D(amtn).toVariant()}));
    }
    // The voucher's lines as "DC ACC_NO AMTN OBJ", in line order; empty when none was made.
    QStringList generate(const char* bilId) {
        QString made;
        inBill([&] { GenerateBillVoucher(ctx(), "01", QString(), bilId, "B001", kDate, 0, made); });
        // Ordered by ITM, not sorted as the fixture's voucherLines does, so comparing with a whole
        // list also checks the order of the lines.
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT DC, ACC_NO, AMTN, OBJ FROM VDTL WHERE MAK_NO = ? "
                                                          "ORDER BY ITM",
                                                          {made}));
        QStringList out;
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), Decimal::fromStored(q.value(2)).toString(),
                               q.value(3).toString().trimmed()}
                       .join(u' ')
                       .trimmed();
        return out;
    }
};

TEST_F(ReceiptReadersTest, CashAndBankReceiptCreditsTheReceivable) {
    bill("1", {.cash = "100", .bank = "200"});
    EXPECT_EQ(generate("RT"), (QStringList{"D 1001 100", "D 1002 200", "C 1122 300 K1"}));
}

// A dollar receipt stored with fractions of a cent (30 and 40 dollars at 7.0001): every line at the
// company's decimals and debits equal to credits, the rounding on the larger debit line.
TEST_F(ReceiptReadersTest, StoredFractionsOfACentGiveABalancedVoucher) {
    // The sum 490.007 rounds to 490.01, but the debits rounded one by one give 210.00 + 280.00 =
    // 490.00. The missing cent goes to the bank line, the larger one, which becomes 280.01.
    bill("1", {.cash = "210.003", .bank = "280.004", .curId = "USD"});
    company().exec(Sql("UPDATE TF_QEN SET EXC_RTO = ?, AMT_BC = 30, AMT_BB = 40", {D("7.0001").toVariant()}));
    EXPECT_EQ(generate("RT"), (QStringList{"D 1001 210", "D 1002 280.01", "C 1122 490.01 K1"}));
    EXPECT_EQ(amount(Sql("SELECT AMT FROM VHED")), D("490.01")) << "the voucher's amount as its lines";
}

TEST_F(ReceiptReadersTest, PaymentSwapsTheSides) {
    bill("2", {.cash = "100", .cusNo = "S1"});
    EXPECT_EQ(generate("PT"), (QStringList{"D 2202 100 S1", "C 1001 100"}));
}

TEST_F(ReceiptReadersTest, ForeignClearingPutsTheExchangeDifferenceOnItsSide) {
    struct Case {
        const char *paid, *diffLine;
    } cases[] = {{"3050", "C 6603 50"}, {"2950", "D 6604 50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paid);
        // The second case reuses bill B001 and item A1, so bill, item and voucher lines of the
        // first must go, or their rows would mix.
        company().exec(Sql("DELETE FROM MF_QEN"));
        company().exec(Sql("DELETE FROM TF_QEN"));
        company().exec(Sql("DELETE FROM TC_QEN"));
        company().exec(Sql("DELETE FROM MF_ARP"));
        company().exec(Sql("DELETE FROM VDTL"));
        bill("1", {.bank = c.paid, .curId = "USD", .cusNo = "K2"});
        writeOff(1, "K2", "3000");
        const QStringList lines = generate("RT");
        EXPECT_TRUE(lines.contains("C 1122 3000 K2")) << lines.join(", ").toStdString();
        EXPECT_TRUE(lines.contains(c.diffLine)) << lines.join(", ").toStdString();
        EXPECT_EQ(lines.size(), 3);
    }
}

TEST_F(ReceiptReadersTest, SplitLineWithAnAccountGetsItsOwnLine) {
    bill("1", {.bank = "50"});
    company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN) VALUES "
                       "('1', 'B001', 1, 1, '6001', 30), ('1', 'B001', 1, 2, NULL, 20)"));
    const QStringList lines = generate("RT");
    EXPECT_EQ(lines.size(), 4) << lines.join(", ").toStdString();
    for (const char* l : {"D 6001 30", "D 1002 50", "D 6605 20", "C 1122 100 K1"})
        EXPECT_TRUE(lines.contains(l)) << l << ": " << lines.join(", ").toStdString();
}

TEST_F(ReceiptReadersTest, AdvanceReceiptCreditsAdvancesNotTheReceivable) {
    bill("1", {.cash = "100", .irpId = "T"});
    EXPECT_EQ(generate("RT"), (QStringList{"D 1001 100", "C 2203 100 K1"}));
}

TEST_F(ReceiptReadersTest, IncludedCustomersGetOneLineEachOnTheReceivable) {
    // The 150 received is shared out by the customers of the write-off rows, not by the bill
    // line's K1: K2 gets 40 + 60 = 100 in one line and K1 gets 50.
    bill("1", {.bank = "150", .includeson = "T"});
    writeOff(1, "K1", "50");
    writeOff(2, "K2", "40");
    writeOff(3, "K2", "60");
    const QStringList lines = generate("RT");
    EXPECT_EQ(lines.size(), 3) << lines.join(", ").toStdString();
    for (const char* l : {"C 1122 100 K2", "D 1002 150", "C 1122 50 K1"})
        EXPECT_TRUE(lines.contains(l)) << l << ": " << lines.join(", ").toStdString();
}

TEST_F(ReceiptReadersTest, OtherIncomeItemsOfOneAccountMakeOneSettlementLine) {
    templateLines("ER", {"6001"});
    company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, OPN_ID, VOH_ID) VALUES ('ER', 'X1', '2', '01')"));
    company().exec(Sql("UPDATE CUST SET ID2_TAX = NULL WHERE CUS_NO = 'K2'"));
    bill("1", {.bank = "100"});
    writeOff(1, "K1", "30", "ER");
    writeOff(2, "K1", "20", "ER");
    writeOff(3, "K1", "50");
    const QStringList lines = generate("RT");
    EXPECT_EQ(lines.size(), 3) << lines.join(", ").toStdString();
    for (const char* l : {"C 6001 50", "D 1002 100", "C 1122 50 K1"})
        EXPECT_TRUE(lines.contains(l)) << l << ": " << lines.join(", ").toStdString();
}

// Batch write-off tables belong to the clearing subsystem, which no schema step creates yet.
TEST_F(ReceiptReadersTest, BatchWriteOffMovesTheAdvancesItWroteOffToTheReceivable) {
    company().exec(Sql("CREATE TABLE IF NOT EXISTS MF_CLS (RP_ID VARCHAR(1) NOT NULL, CLS_NO VARCHAR(20) NOT NULL, "
                       "CLS_DD TIMESTAMP, CUS_NO VARCHAR(20), DEP VARCHAR(20), USR_NO VARCHAR(20), CUR_ID VARCHAR(20), "
                       "EXC_RTO NUMERIC(28,8), VOH_ID VARCHAR(2), VOH_NO VARCHAR(20), PRIMARY KEY (RP_ID, CLS_NO))"));
    company().exec(Sql("CREATE TABLE IF NOT EXISTS TF_CLS (RP_ID VARCHAR(1) NOT NULL, CLS_NO VARCHAR(20) NOT NULL, "
                       "ITM INTEGER NOT NULL, PRIMARY KEY (RP_ID, CLS_NO, ITM))"));
    templateLines("CR", {"2203", "1122"});
    company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, EXC_RTO, VOH_ID) VALUES ('1', 'B001', ?, "
                       "'K1', 0, '01')",
                       {kDate}));
    // Two advances written off by the batch (one with a split line), and a receipt it did not write off.
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, CUS_NO, AMTN_BC, IRP_ID, CLS_NO) VALUES "
                       "('1', 'A1', 1, 'K1', 100, 'T', 'B001'), ('1', 'A2', 1, 'K1', 0, 'T', 'B001'), "
                       "('1', 'A3', 1, 'K1', 70, NULL, 'B001')"));
    // A2 has no cash of its own, so its share comes from this split row: 100 + 40 = 140. A3
    // carries the batch's number too, but its IRP_ID is NULL, so its 70 stays out.
    company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN) VALUES ('1', 'A2', 1, 1, 40)"));
    const QStringList lines = generate("CR");
    EXPECT_EQ(lines.size(), 2) << lines.join(", ").toStdString();
    for (const char* l : {"D 2203 140 K1", "C 1122 140 K1"})
        EXPECT_TRUE(lines.contains(l)) << l << ": " << lines.join(", ").toStdString();
}

TEST_F(ReceiptReadersTest, ItemsOfOpeningAndAssetBillsSettleOnTheirOwnLinesAccount) {
    struct Case {
        const char* name;
        const char* opnId;
        const char* srcId;
        const char* lineAccount;
        const char* settlementLine;
        const char* salesVohId = nullptr;  // the sales bill behind the item and its template; none when null
    } cases[] = {
        {"opening item", "1", "", "6001", "C 6001 50"},
        {"opening item whose line has no account: the receipt's receivable", "1", "", "", "C 1122 50 K1"},
        {"income bill of an asset", "2", "FX", "6001", "C 6001 50"},
        {"income bill of a sales bill: the sales bill's template", "2", "SA", "", "C 6603 50", "02"},
        {"income bill of a sales bill that is gone: template 01", "2", "SA", "", "C 6605 50"},
    };
    company().exec(Sql("UPDATE CUST SET ID2_TAX = NULL WHERE CUS_NO = 'K2'"));
    // Sales templates: line 6 is the income account.
    for (const char* voh : {"01", "02"})
        company().exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES ('SA', ?, 6, 'C', ?)",
                           {voh, voh == QLatin1String("01") ? "6605" : "6603"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"MF_QEN", "TF_QEN", "TC_QEN", "MF_ARP", "MF_EXP", "TF_EXP", "MF_PSS"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        // With this row the sales bill A9 exists and names template 02, so the account is 6603.
        // Without it template 01 applies and gives 6605.
        if (c.salesVohId)
            company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, VOH_ID) VALUES ('SA', 'A9', ?)", {c.salesVohId}));
        // PC_NO holds the number of the source bill and must match PS_NO 'A9' above. Opening items
        // have no source, so both fields stay empty.
        company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, OPN_ID, BIL_ID, PC_NO, VOH_ID) VALUES "
                           "('ER', 'X1', ?, ?, ?, '01')",
                           {c.opnId, c.srcId, *c.srcId ? "A9" : ""}));
        // A line of another bill under the same item number must not be taken.
        company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, ARP_NO, ACC_NO) VALUES ('ER', 'X1', 1, 'A1', ?), "
                           "('EP', 'X1', 0, 'A1', '6605')",
                           {*c.lineAccount ? QVariant(c.lineAccount) : QVariant()}));
        bill("1", {.bank = "100"});
        writeOff(1, "K1", "50", "ER");
        writeOff(2, "K1", "50");
        const QStringList lines = generate("RT");
        // The count matters most in the second case, where both items land on 1122 with the same
        // text. Three lines mean two credits of 50 that were not merged into one of 100.
        EXPECT_EQ(lines.size(), 3) << lines.join(", ").toStdString();
        for (const char* l : {c.settlementLine, "D 1002 100", "C 1122 50 K1"})
            EXPECT_TRUE(lines.contains(l)) << l << ": " << lines.join(", ").toStdString();
    }
}
