// The generation state that the readers of the suite's order, loan, TW, TB, TC and LZ bills fill,
// and the lines they add, read from bills written straight into their tables.
#include <gtest/gtest.h>

#include "PostingFixture.h"
#include "posting/BillKinds.h"
#include "posting/OrderLoanReaders.h"
#include "posting/TradeSupport.h"
#include "posting/TransferBillReaders.h"
#include "posting/VoucherLines.h"

namespace qen {
// It stands in namespace qen so that googletest finds it by argument-dependent lookup and failed
// comparisons show the number instead of raw bytes.
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
}  // namespace qen

using namespace qen;
using namespace qen::test;

namespace {

const QDate kDate(2024, 5, 15);
// The names TearDown unregisters. A reader added to the registrations in SetUp belongs here too,
// or it stays registered after the test.
const char* const kReaders[] = {"ReadOrderBill", "ReadLoanBill", "ReadTwBill",
                                "ReadTbBill",    "ReadTcBill",   "ReadLzBill"};

using Row = std::vector<std::pair<QString, QVariant>>;

// Amounts go from text to Decimal and then to the bound value, so no double rounds them on the way
// to the table.
QVariant num(const char* text) { return D(text).toVariant(); }

// A reader line as "Itm Dc Acc Amtn".
QString lineText(const VoucherLine& l) {
    return QStringLiteral("%1 %2 %3 %4").arg(l.Itm).arg(l.Dc, l.AccNo, l.Amtn.toString());
}

}  // namespace

// Each test writes a bill with insert and settlement, runs its reader through read, and checks the
// state and lines left in g_. No voucher is stored; only the reading step is under test.
class TradeBillReadersTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterOrderLoanReaders();
        RegisterTransferBillReaders();
        // The loan tests need "T" for their standard cost lines; the test without own-account
        // products sets the option itself in each pass.
        ctx().record.VoucherLineOption = QStringLiteral("T");
        // SW_OBJ '6' makes 1406 an account kept by product, and 6001 is not one. The LZ tests turn
        // on this difference.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1406', 'Goods by product', '0', '6'), "
                           "('6001', 'Sales', '0', NULL)"));
        // P1 and P3 are kept on their own stock accounts; P2 is not; P5 has its package units.
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, KND, PK2_QTY, ACC_NO_IN, ACC_NO_OUT) VALUES "
                           "('P1', 'Bolt', '1', 12, '1409', '6401'), ('P2', 'Nut', '2', NULL, '1405', NULL), "
                           "('P3', 'Pin', '1', NULL, '1403', '6403'), ('P5', 'Washer', 'X', 12, NULL, NULL)"));
    }
    // The generation was built on ctx(), so it goes before the base class takes the context down.
    // Passing nullptr takes each reader out of the registry, which is not tied to a context and
    // would otherwise carry over to later tests.
    void TearDown() override {
        g_.reset();
        for (const char* r : kReaders) RegisterBillReader(QLatin1String(r), nullptr);
        PostingTest::TearDown();
    }

    // Values are bound, but table and column names are pasted into the statement, so callers pass
    // only names fixed in the tests. Columns left out of the row keep the table's default, which
    // several tests use for a missing unit, quantity or currency.
    void insert(const QString& table, const Row& row) {
        QStringList cols, marks;
        QVariantList values;
        for (const auto& [col, value] : row) {
            cols << col;
            marks << QStringLiteral("?");
            values << value;
        }
        company().exec(Sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, cols.join(u','), marks.join(u',')),
                           values));
    }
    void clear(std::initializer_list<const char*> tables) {
        for (const char* t : tables) company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
    }
    // The first line of the bill's automatic receipt (RP_ID "1") or payment ("2").
    void settlement(const char* rpId, const char* rpNo, const Row& amounts) {
        // The row is joined to a bill by RP_NO, and RP_ID tells receipt from payment. Amounts come
        // as AMTN_ columns in local currency or AMT_ columns in the bill's currency; a test that
        // gives only the latter checks the conversion.
        Row row{{"RP_ID", rpId}, {"RP_NO", rpNo}, {"ITM", 1}};
        row.insert(row.end(), amounts.begin(), amounts.end());
        insert("TF_QEN", row);
    }

    // Runs the bill kind's reader as a generation does: the state reset, the bill's tables open,
    // the cost work tables made empty, the head found.
    const TVohVar& read(const char* bilId, const char* bilNo) {
        // Every call replaces the generation, so a reference returned earlier dangles after the
        // next read. The tests take a new one in each pass.
        g_ = std::make_unique<VoucherGeneration>(ctx());
        g_->var.reset();
        g_->var.VohId = QStringLiteral("01");
        g_->var.MakNo = QStringLiteral("MK0001");
        // Kind and number have to be set before OpenBillTables, which has nothing else to find the
        // bill by.
        g_->var.BilId = QLatin1String(bilId);
        g_->var.BilNo = QLatin1String(bilNo);
        EXPECT_TRUE(OpenBillTables(*g_));
        const Dialect d = ctx().dialect();
        for (const char* t : {"Temp_VOH", "Temp_VOH1"}) {
            const QString name = QLatin1String(t);
            // A test may read several bills on one connection; without the drop, the create would
            // fail on the second one, and kept rows would add to the next bill's cost sums.
            company().exec(Sql(d.dropTempTableIfExists(name)));
            company().exec(Sql(d.createTempTable(name) +
                               QStringLiteral("(DC VARCHAR(1) NOT NULL, ACC_NO VARCHAR(20), CST_STD NUMERIC(28,8))")));
        }
        // EXPECT is used because ASSERT can't return from a function with a result. A failed read
        // is reported and the test goes on with whatever state there is.
        EXPECT_TRUE(ReadBill(*g_));
        return g_->var;
    }
    // Valid only after read, since g_ is empty until then.
    QStringList readerLines() const {
        QStringList out;
        for (const VoucherLine& l : g_->tables.Lines) out << lineText(l);
        return out;
    }

    std::unique_ptr<VoucherGeneration> g_;
};

// ---- orders

TEST_F(TradeBillReadersTest, AReturnWithoutDepartmentTakesTheReturnedOrdersOne) {
    // The kind of return decides which order is looked up by PO_SO_NO: SR looks for an SO order
    // and PR for a PO order. The lookup happens only when the return's own PO_DEP is empty, and a
    // missing order leaves the department empty.
    struct Case {
        const char* name;
        const char* osId;
        const char* dep;
        const char* orderNo;
        const char* expected;
    } cases[] = {
        {"a sales return: the sales order's department", "SR", "", "SO1", "D5"},
        {"a purchase return: the purchase order's department", "PR", "", "PO1", "D6"},
        {"a return of an order that is not there stays without", "SR", "", "SO9", ""},
        {"a return's own department is kept", "SR", "D8", "SO1", "D8"},
        {"an order is no return: it stays without", "SO", "", "SO1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear({"MF_POS"});
        insert("MF_POS", {{"OS_ID", "SO"}, {"OS_NO", "SO1"}, {"PO_DEP", "D5"}});
        insert("MF_POS", {{"OS_ID", "PO"}, {"OS_NO", "PO1"}, {"PO_DEP", "D6"}});
        // The bill under test is X1, so it does not collide with the orders SO1 and PO1, even in
        // the case where it is itself an SO.
        insert("MF_POS", {{"OS_ID", c.osId}, {"OS_NO", "X1"}, {"PO_DEP", c.dep}, {"PO_SO_NO", c.orderNo}});
        EXPECT_EQ(read(c.osId, "X1").Dep, QLatin1String(c.expected));
    }
}

TEST_F(TradeBillReadersTest, OrderInForeignCurrencyNetsTheSettledAmountsOfTheTax) {
    struct Case {
        const char* name;
        const char* curId;
        const char* amtNet;
    } cases[] = {
        {"foreign: 1,100 settled less 1,000 of tax at 10", "USD", "1000"},
        {"local: no bill-currency net", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear({"MF_POS", "TF_POS", "TF_QEN"});
        // The tax is local: 1000 at rate 10 is 100 in the bill's currency, so 600 + 300 + 150 + 50
        // = 1100 settled gives a net of 1000. Without CUR_ID that net stays 0, while the local
        // amounts are still worked out at the rate.
        insert("MF_POS", {{"OS_ID", "SO"}, {"OS_NO", "SO1"}, {"OS_DD", kDate}, {"CUS_NO", "K1"}, {"RP_NO", "R1"},
                          {"EXC_RTO", num("10")}, {"CUR_ID", c.curId}, {"TAX", num("1000")}, {"AMTN_NET", num("10000")},
                          {"OLD_INV_NO", "INV7"}, {"SAL_NO", "SM1"}});
        insert("TF_POS", {{"OS_ID", "SO"}, {"OS_NO", "SO1"}, {"ITM", 1}, {"PRD_NO", "P5"}, {"QTY", num("3")}, {"UNIT", "2"}});
        insert("TF_POS", {{"OS_ID", "SO"}, {"OS_NO", "SO1"}, {"ITM", 2}, {"PRD_NO", "P2"}, {"QTY", num("1")}, {"UNIT", "1"}});
        // Bank, cash and notes only in the bill's currency: their local amounts at the rate.
        settlement("1", "R1", {{"BACC_NO", "B1"}, {"AMT_BB", num("600")}, {"AMT_BC", num("300")},
                               {"AMT_CHK1", num("150")}, {"AMT_CHK2", num("50")}});
        const TVohVar& v = read("SO", "SO1");
        EXPECT_EQ(v.AmtNet, D(c.amtNet));
        EXPECT_EQ(v.AmtnBb, D("6000"));
        EXPECT_EQ(v.AmtnBc, D("3000"));
        // Both notes together: (150 + 50) x 10.
        EXPECT_EQ(v.AmtnChk, D("2000"));
        // Net plus tax and the sum of the settled amounts are both 11000 here, so this figure does
        // not tell which of them the reader uses.
        EXPECT_EQ(v.AmtnTotal, D("11000"));
        EXPECT_EQ(v.InvNo, "INV7");
        EXPECT_EQ(v.CusSnm, "Cus1");
        EXPECT_EQ(v.StaffNo, "SM1");
        EXPECT_EQ(v.PrdNo, "P5");
        // The first line alone counts: 3 packages of 12. Adding the single P2 of the second line
        // would give 37.
        EXPECT_EQ(v.PrdQty, D("36"));
        EXPECT_EQ(v.ReaderLineCount, 0);
    }
}

// ---- loan bills

TEST_F(TradeBillReadersTest, LoanBillPostsOwnAccountProductsAtStandardCost) {
    // BN and BB post on ACC_NO_IN and report the gap between amount and standard cost, 100 - 80 =
    // 20, on the side of their line. LN and LB post on ACC_NO_OUT and report no gap; their line
    // sum takes P1 at standard cost instead, 80 + 30 = 110 against 50 + 50 + 30 = 130.
    struct Case {
        const char* bilId;
        QStringList lines;
        const char *diffD, *diffC, *amtnLines;
    } cases[] = {
        {"BN", {"21 D 1409 80"}, "20", "0", "130"},
        {"BB", {"21 C 1409 80"}, "0", "20", "130"},
        {"LN", {"21 C 6401 80"}, "0", "0", "110"},
        {"LB", {"21 D 6401 80"}, "0", "0", "110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bilId);
        clear({"MF_BLN", "TF_BLN"});
        // The rate of 2 shows which amounts are converted: the pledge of 15 becomes 30, while the
        // tax and the net are local already and give 130 + 13 = 143.
        insert("MF_BLN", {{"BL_ID", c.bilId}, {"BL_NO", "L1"}, {"BL_DD", kDate}, {"CUS_NO", "K2"}, {"EXC_RTO", num("2")},
                          {"AMT_PLED", num("15")}, {"TAX", num("13")}, {"AMTN_NET", num("130")}, {"EST_DD", kDate.addDays(30)}});
        int itm = 0;
        // The two P1 rows must merge into one line of 80, and P2 lacks ACC_NO_OUT, so its 30 ends
        // up in AmtnNonStd. The braces of the row are evaluated from left to right, so itm has
        // been raised before the name is chosen and the first row is the one called "Bolt".
        for (const auto& [prd, amtn, cst] : {std::tuple{"P1", "50", "40"}, {"P1", "50", "40"}, {"P2", "30", "25"}})
            insert("TF_BLN", {{"BL_ID", c.bilId}, {"BL_NO", "L1"}, {"ITM", ++itm}, {"PRD_NO", prd},
                              {"PRD_NAME", itm == 1 ? "Bolt" : "other"}, {"AMTN", num(amtn)}, {"CST_STD", num(cst)},
                              {"QTY", num("1")}, {"UNIT", "2"}});
        const TVohVar& v = read(c.bilId, "L1");
        EXPECT_EQ(readerLines(), c.lines);
        // Three bill rows give one reader line, numbered 21, because cost is grouped by account.
        EXPECT_EQ(v.ReaderLineCount, 1);
        EXPECT_EQ(v.AmtnDiffD, D(c.diffD));
        EXPECT_EQ(v.AmtnDiffC, D(c.diffC));
        EXPECT_EQ(v.AmtnLines, D(c.amtnLines));
        EXPECT_EQ(v.AmtnStdCost, D("80"));
        EXPECT_EQ(v.AmtnNonStd, D("30"));
        EXPECT_EQ(v.AmtnPledge, D("30"));
        EXPECT_EQ(v.AmtnArp, D("143"));
        EXPECT_EQ(v.PrdQty, D("25"));  // 12 + 12 + 1 (P2 has no second package)
        EXPECT_EQ(v.ItemName, "Bolt");
        EXPECT_EQ(v.ItemCount, 1);
        EXPECT_EQ(v.EstDate, kDate.addDays(30));
    }
}

// LN is the telling kind here, as it would swap the amount for the standard cost of an own-account
// product. With nothing to swap, the sum stays 50 + 30 = 80 and all of it counts as non-standard.
TEST_F(TradeBillReadersTest, LoanBillWithoutOwnAccountProductsKeepsItsLineSums) {
    struct Case {
        const char* name;
        const char* option;
    } cases[] = {
        {"the company does not post on own stock accounts", "F"},
        {"none of the products has both stock accounts", "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear({"MF_BLN", "TF_BLN"});
        ctx().record.VoucherLineOption = QLatin1String(c.option);
        insert("MF_BLN", {{"BL_ID", "LN"}, {"BL_NO", "L1"}, {"AMTN_NET", num("80")}});
        // Under "F" the row is P1, which does have both accounts, so only the option can hold the
        // posting back. Under "T" it has to be P2, or a cost line would appear.
        const bool ownAccounts = c.option == QLatin1String("T");
        insert("TF_BLN", {{"BL_ID", "LN"}, {"BL_NO", "L1"}, {"ITM", 1}, {"PRD_NO", ownAccounts ? "P2" : "P1"},
                          {"AMTN", num("50")}, {"CST_STD", num("40")}});
        insert("TF_BLN", {{"BL_ID", "LN"}, {"BL_NO", "L1"}, {"ITM", 2}, {"PRD_NO", "P5"}, {"AMTN", num("30")},
                          {"CST_STD", num("20")}});
        const TVohVar& v = read("LN", "L1");
        EXPECT_TRUE(readerLines().isEmpty());
        EXPECT_EQ(v.ReaderLineCount, 0);
        EXPECT_EQ(v.AmtnLines, D("80"));
        EXPECT_EQ(v.AmtnNonStd, D("80"));
        EXPECT_TRUE(v.AmtnStdCost.isZero());
    }
}

TEST_F(TradeBillReadersTest, CostLinesComeDebitsFirstEachSideByAccount) {
    // A loan bill's own rows are of one side: they are summed per account, in account order.
    insert("MF_BLN", {{"BL_ID", "BN"}, {"BL_NO", "L1"}});
    int itm = 0;
    // P3 is entered after P1 but comes out first, because 1403 sorts before 1409. The item numbers
    // follow that order, and the P1 rows add up to 40 + 5 = 45.
    for (const auto& [prd, cst] : {std::pair{"P1", "40"}, {"P3", "7"}, {"P1", "5"}})
        insert("TF_BLN", {{"BL_ID", "BN"}, {"BL_NO", "L1"}, {"ITM", ++itm}, {"PRD_NO", prd}, {"AMTN", num(cst)},
                          {"CST_STD", num(cst)}});
    read("BN", "L1");
    EXPECT_EQ(readerLines(), (QStringList{"21 D 1403 7", "22 D 1409 45"}));

    // Rows of both sides from the work table: debits first.
    AddCostRow(*g_, "C", "1401", D("1"));
    AddCostRow(*g_, "C", "1400", D("2"));
    AddCostRow(*g_, "D", "1402", D("3"));
    QStringList sides;
    // The loan bill's own rows are still in the work table, so 1403 and 1409 appear among the
    // added ones. Within each side the accounts rise, whatever the order of insertion.
    for (const CostRow& r : GroupCostByAccount(*g_)) sides << r.dc + u' ' + r.accNo + u' ' + r.cst.toString();
    EXPECT_EQ(sides, (QStringList{"D 1402 3", "D 1403 7", "D 1409 45", "C 1400 2", "C 1401 1"}));
}

// ---- TW, TB, TC

TEST_F(TradeBillReadersTest, TwTbAndTcTakeTheirSettlementFromOneSideOnly) {
    // Receipts and payments can share a number, so each kind must match on RP_ID as well: TW and
    // TB take "2", TC takes "1". A row of the wrong side counts as no settlement and leaves the
    // bank amount at 0.
    struct Case {
        const char* name;
        const char* bilId;
        const char* rpId;  // side of the settlement row that is there
        const char* bank;
    } cases[] = {
        {"TW: its payment", "TW", "2", "70"},
        {"TW: a receipt of that number is not taken", "TW", "1", "0"},
        {"TB: its payment", "TB", "2", "70"},
        {"TB: a receipt of that number is not taken", "TB", "1", "0"},
        {"TC: its receipt", "TC", "1", "70"},
        {"TC: a payment of that number is not taken", "TC", "2", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear({"MF_TW", "MF_TB", "MF_TC", "TF_QEN", "MF_CHK"});
        const QString bilId = QLatin1String(c.bilId);
        // Table and number column are both built from the kind, MF_TW with TW_NO for example, so
        // one insert serves the three bills.
        insert("MF_" + bilId, {{bilId + "_NO", "T1"}, {"RP_NO", "R1"}, {"EXC_RTO", num("1")}});
        settlement(c.rpId, "R1", {{"AMTN_BB", num("70")}, {"CHK1_NO", "N1"}});
        // The notes of both sides: the bill's side decides which one's due date is taken.
        insert("MF_CHK", {{"CHK_ID", "0"}, {"CHK_NO", "N1"}, {"END_DD", kDate.addDays(10)}});
        insert("MF_CHK", {{"CHK_ID", "1"}, {"CHK_NO", "N1"}, {"END_DD", kDate.addDays(20)}});
        const TVohVar& v = read(c.bilId, "T1");
        EXPECT_EQ(v.AmtnBb, D(c.bank));
        // Without a settlement there is no note number to look up, so the due date is left
        // unchecked.
        if (D(c.bank).isZero()) continue;
        // TC finds its note under CHK_ID "0", due after 10 days, and the two paying kinds under
        // "1", due after 20.
        EXPECT_EQ(v.ChkEndDate, kDate.addDays(bilId == u"TC" ? 10 : 20));
    }
}

TEST_F(TradeBillReadersTest, TwBillAmountsAreInItsCurrency) {
    // A stored rate of 0 is read as 1, which keeps the conversions from dividing by zero or wiping
    // out the amounts. The total is 100 + 10 = 110, and the net is 110 less the tax of 10 at rate
    // 1.
    insert("MF_TW", {{"TW_NO", "W1"}, {"TW_DD", kDate}, {"DEP", "D3"}, {"CUS_NO", "S1"}, {"RP_NO", "R1"},
                     {"EXC_RTO", num("0")}, {"CUR_ID", "USD"}, {"TAX_INT", num("10")}, {"AMTN_NET_INT", num("100")}});
    insert("TF_TW", {{"TW_NO", "W1"}, {"ITM", 1}, {"PRD_NO", "P1"}, {"QTY", num("2")}, {"UNIT", "2"}});
    settlement("2", "R1", {{"AMT_BC", num("110")}});
    const TVohVar& v = read("TW", "W1");
    EXPECT_EQ(v.ExcRto, D("1"));
    EXPECT_EQ(v.AmtnTotal, D("110"));
    EXPECT_EQ(v.AmtNet, D("100"));
    // Unit "2" counts in packages: 2 x 12 for P1.
    EXPECT_EQ(v.PrdQty, D("24"));
    EXPECT_EQ(v.Dep, "D3");
    EXPECT_EQ(v.CusSnm, "Sup1");
    EXPECT_EQ(v.BilDate, kDate);
}

TEST_F(TradeBillReadersTest, TbAndTcBillsStoredWithRateZeroAreReadAtOne) {
    for (const char* bilId : {"TB", "TC"}) {
        SCOPED_TRACE(bilId);
        clear({"MF_TB", "TF_TB", "MF_TC", "TF_TC", "TF_QEN"});
        const QString id = QLatin1String(bilId);
        const bool tb = id == u"TB";
        Row head{{id + "_NO", "T1"}, {"RP_NO", "R1"}, {"EXC_RTO", num("0")}};
        // Currency and tax kind are written for TB only, since the tax is taken out of the bill
        // amount in that kind alone: 55 - 5 = 50.
        if (tb) head.insert(head.end(), {{"CUR_ID", "USD"}, {"TAX_ID", "2"}});
        insert("MF_" + id, head);
        Row line{{id + "_NO", "T1"}, {"ITM", 1}, {"PRD_NO", "P1"}, {"TAX", num("5")}, {"AMTN_NET", num("50")}};
        if (tb) line.emplace_back("AMT", num("55"));
        insert("TF_" + id, line);
        // Only the AMT_ column is filled, so a rate left at 0 would turn the 40 into nothing and
        // the open amount would be 55 instead of 50 + 5 - 40 = 15.
        settlement(tb ? "2" : "1", "R1", {{"AMT_BB", num("40")}});
        const TVohVar& v = read(bilId, "T1");
        EXPECT_EQ(v.ExcRto, D("1"));
        EXPECT_EQ(v.AmtnBb, D("40"));
        EXPECT_EQ(v.AmtnArp, D("15"));
        if (tb) EXPECT_EQ(v.AmtNet, D("50"));  // the tax taken out at rate 1
    }
}

TEST_F(TradeBillReadersTest, TbBillInForeignCurrencyTakesTheTaxByItsKind) {
    // Tax kind "2" lowers the net: 100 + 50, less 50 / 5 and 25 / 5, is 135. Kind "3" leaves the
    // net at 150 and raises the open amount by the same 15. Without a currency neither happens,
    // even though the tax kind is "2".
    struct Case {
        const char* name;
        const char* curId;
        const char* taxId;
        const char *amtNet, *amtArp;
    } cases[] = {
        {"tax included: the net less each line's tax at the rate", "USD", "2", "135", "150"},
        {"tax added: the open amount raised by it", "USD", "3", "150", "165"},
        {"no currency: the amounts as they stand", "", "2", "150", "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear({"MF_TB", "TF_TB", "TF_QEN"});
        // The advance and its tax are local amounts, and both lower the local open amount.
        insert("MF_TB", {{"TB_NO", "B1"}, {"TB_DD", kDate}, {"CUS_NO", "S1"}, {"RP_NO", "R1"}, {"EXC_RTO", num("5")},
                         {"CUR_ID", c.curId}, {"TAX_ID", c.taxId}, {"AMTN_IRP", num("20")}, {"TAX_IRP", num("5")}});
        insert("TF_TB", {{"TB_NO", "B1"}, {"ITM", 1}, {"PRD_NO", "P5"}, {"PRD_NAME", "Washer"}, {"QTY", num("2")},
                         {"UNIT", "2"}, {"TAX", num("50")}, {"AMTN_NET", num("500")}, {"AMT", num("100")}});
        insert("TF_TB", {{"TB_NO", "B1"}, {"ITM", 2}, {"PRD_NO", "P2"}, {"PRD_NAME", "Nut"}, {"TAX", num("25")},
                         {"AMTN_NET", num("250")}, {"AMT", num("50")}});
        settlement("2", "R1", {{"AMTN_BC", num("100")}, {"AMT_BC", num("20")}});
        const TVohVar& v = read("TB", "B1");
        EXPECT_EQ(v.AmtNet, D(c.amtNet));
        // The 20 paid in the bill's currency is not taken off here, whereas the local AmtnArp
        // below does allow for the payment.
        EXPECT_EQ(v.AmtArp, D(c.amtArp));
        // The lines' tax of 50 + 25 less the advance's 5. The total further down still holds the
        // full 75.
        EXPECT_EQ(v.Tax, D("70"));
        EXPECT_EQ(v.AmtnNet, D("750"));
        EXPECT_EQ(v.AmtnTotal, D("825"));
        EXPECT_EQ(v.AmtnArp, D("700"));  // 825 - 100 paid - 20 advance - 5 its tax
        EXPECT_EQ(v.ItemName, "Washer");
        EXPECT_EQ(v.ItemCount, 2);
        EXPECT_EQ(v.PrdQty, D("24"));
    }
}

TEST_F(TradeBillReadersTest, TcBillLeavesItsTotalAtZero) {
    insert("MF_TC", {{"TC_NO", "C1"}, {"TC_DD", kDate}, {"CUS_NO", "K1"}, {"RP_NO", "R1"}, {"EXC_RTO", num("1")},
                     {"SAL_NO", "SM2"}, {"PAY_DD", kDate.addDays(5)}});
    // The row has no product name, so "Pin" has to come from PRDT. It has no unit either, so its 4
    // count as single pieces.
    insert("TF_TC", {{"TC_NO", "C1"}, {"ITM", 1}, {"PRD_NO", "P3"}, {"QTY", num("4")}, {"TAX", num("10")},
                     {"AMTN_NET", num("100")}});
    insert("TF_TC", {{"TC_NO", "C1"}, {"ITM", 2}, {"PRD_NO", "P1"}, {"TAX", num("2")}, {"AMTN_NET", num("20")}});
    settlement("1", "R1", {{"AMTN_BB", num("30")}});
    const TVohVar& v = read("TC", "C1");
    // Unlike TB, this kind leaves the total empty but still works out the open amount: 120 + 12 -
    // 30 = 102.
    EXPECT_TRUE(v.AmtnTotal.isZero());
    EXPECT_EQ(v.Tax, D("12"));
    EXPECT_EQ(v.AmtnNet, D("120"));
    EXPECT_EQ(v.AmtnArp, D("102"));
    EXPECT_EQ(v.ItemName, "Pin");
    EXPECT_EQ(v.ItemCount, 2);
    EXPECT_EQ(v.PrdQty, D("4"));
    EXPECT_EQ(v.StaffNo, "SM2");
    EXPECT_EQ(v.PayDate, kDate.addDays(5));
}

// ---- LZ

class LzBillReaderTest : public TradeBillReadersTest {
protected:
    // The base SetUp runs first because it registers the readers and writes the products and
    // accounts this bill needs.
    void SetUp() override {
        TradeBillReadersTest::SetUp();
        insert("MF_LZ", {{"LZ_NO", "Z1"}, {"LZ_DD", kDate}, {"CUS_NO", "K1"}, {"EXC_RTO", num("0")}, {"TAX", num("6")},
                         {"AMTN_NET", num("100")}});
        // A sales line of 10 packages of 12 with 120 net and 12 tax, and a line of TF_CK.
        insert("TF_PSS", {{"PS_ID", "SA"}, {"PS_NO", "S1"}, {"ITM", 1}, {"PRE_ITM", 1}, {"PRD_NO", "P1"},
                          {"PRD_NAME", "Bolt M6"}, {"REM", "first"}, {"UNIT", "2"}, {"QTY", num("10")},
                          {"AMTN_NET", num("120")}, {"TAX", num("12")}});
        // PRE_ITM differs from ITM here, so the bill's EST_ITM of 3 finds this row only through
        // PRE_ITM. Its net is 0, which leaves nothing to take a share of, and the whole quantity
        // counts.
        insert("TF_CK", {{"CK_NO", "K9"}, {"ITM", 1}, {"PRE_ITM", 3}, {"PRD_NO", "P1"}, {"PRD_NAME", "Bolt other"},
                         {"REM", "second"}, {"UNIT", "1"}, {"QTY", num("4")}, {"AMTN_NET", num("0")}, {"TAX", num("0")}});
        // The source row exists but P9 is not in PRDT, which sets this case apart from EST_ITM 7,
        // where the source row itself is missing.
        insert("TF_CK", {{"CK_NO", "K9"}, {"ITM", 2}, {"PRE_ITM", 4}, {"PRD_NO", "P9"}, {"QTY", num("1")}});
        int itm = 0;
        // Only the first two rows can be posted, 60 + 40 = 100, matching the net in the head. The
        // 5 and the 8 must drop out, or the product line would show more.
        for (const auto& [bilId, ckNo, estItm, prd, net, tax] :
             {std::tuple{"SA", "S1", 1, "P1", "60", "6"}, {"CK", "K9", 3, "P1", "40", "0"},
              {"CK", "K9", 7, "P1", "5", "0"},    // no such source line
              {"CK", "K9", 4, "P9", "8", "0"}})  // a product PRDT does not hold
            insert("TF_LZ", {{"LZ_NO", "Z1"}, {"ITM", ++itm}, {"BIL_ID", bilId}, {"CK_NO", ckNo}, {"EST_ITM", estItm},
                             {"PRD_NO", prd}, {"AMTN_NET", num(net)}, {"TAX", num(tax)}});
    }
};

TEST_F(LzBillReaderTest, ProductLinesWhenTheGoodsAccountTracksProducts) {
    // The second account is the goods line. Being kept by product, 1406 makes the reader write its
    // own lines and switch UseTemplateLine off.
    addTemplate("LZ", {"1129", "1406", "2221"});
    const TVohVar& v = read("LZ", "Z1");
    EXPECT_FALSE(v.UseTemplateLine);
    EXPECT_EQ(v.ExcRto, D("1"));
    EXPECT_EQ(v.AmtnTotal, D("106"));
    // 60 of the sales line's 132 is half of it: 5 packages of 12; the TF_CK line wholly, 4 units.
    ASSERT_EQ(readerLines(), (QStringList{"11 C 1406 100"}));
    // The ASSERT above guarantees that there is exactly one line, so the index is valid.
    const VoucherLine& l = g_->tables.Lines[0];
    EXPECT_EQ(l.Obj, "P1");
    // ClsId1 holds the quantity as text. Net 60 of 120 and gross 66 of 132 both give one half, so
    // 10 x 1/2 x 12 = 60 pieces, plus 4 from TF_CK.
    EXPECT_EQ(Decimal::fromString(l.ClsId1), D("64"));
    // Named and remarked from the first line's source, with the count of lines.
    VoucherGeneration named(ctx());
    // The expected text is made by SetProductRemark itself, so a change in its wording does not
    // break this test. Only the name, the count of 2 and the source row's remark after it are
    // fixed here.
    named.var.ItemName = QStringLiteral("Bolt M6");
    named.var.ItemCount = 2;
    VoucherLine remark;
    SetProductRemark(named, remark);
    EXPECT_EQ(l.AccRem, remark.AccRem + QStringLiteral(" first"));
    EXPECT_EQ(l.ExcRto, D("1"));
    EXPECT_EQ(l.BilNo, "Z1");
    EXPECT_EQ(v.ReaderLineCount, 1);
}

// 6001 is not kept by product and "" names no account; either way there is nothing to split by
// product, so the reader adds no lines and leaves the 100 to the template.
TEST_F(LzBillReaderTest, NoLinesWhenTheTemplatesGoodsLineTakesTheAmount) {
    for (const char* goods : {"6001", ""}) {
        SCOPED_TRACE(goods);
        // The template of the previous pass has to go, or the reader could still find the old
        // goods account.
        clear({"MF_VHID", "TF_VHID"});
        addTemplate("LZ", {"1129", goods, "2221"});
        const TVohVar& v = read("LZ", "Z1");
        EXPECT_TRUE(v.UseTemplateLine);
        EXPECT_TRUE(readerLines().isEmpty());
        EXPECT_EQ(v.AmtnNet, D("100"));
    }
}
