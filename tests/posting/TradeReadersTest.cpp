// What the readers of sales, purchase and BW bills make of bills written straight into their
// tables: the generation state and the reader's own voucher lines.
#include <gtest/gtest.h>

#include "PostingFixture.h"
#include "posting/BillKinds.h"
#include "posting/TradeReaders.h"

using namespace qen;
using namespace qen::test;

namespace {

// Date of all bills here; the due dates are counted from it, 30 days for the bill and 60 for its
// linked lines.
const QDate kDate(2024, 6, 3);

// The defaults describe a plain bill: no discount, no currency, no settlement and no linked bill.
// Cases name just the fields that differ, and such designated initializers must keep the order of
// declaration.
struct Head {
    // A percentage added to 100: "-5" leaves 95 % of the amounts.
    const char* disCnt = "0";
    const char* curId = "";
    const char* rate = "1";
    // Decides how tax and foreign amount relate. Under "2" the foreign amount includes the tax:
    // 105 at 5 % gives a net of 100. Under "3" the tax comes on top: 100 gives an open amount of
    // 105.
    const char* taxId = "1";
    const char* invNo = "";
    // When it is set, the test also writes the settlement row this number points at.
    const char* rpNo = "";
    const char* epNo = "";
    const char* rem = "";
};

// Cases fill this by position, so moving a field changes the meaning of the rows without an error
// from the compiler, as nearly all fields are texts of the same type.
struct Line {
    const char* prd;
    const char* net;
    const char* amt = "0";
    const char* tax = "0";
    const char* rem = "";
    // Standard cost of the line. It matters for products with accounts of their own, whose stock
    // line is posted at this cost and not at the net.
    const char* cst = "0";
    const char* ep = "0";
    const char* qty = "1";
    // "2" counts in packages: 3 packages of P4, which holds 12 each, make a quantity of 36.
    const char* unit = "1";
    const char* rto = "0";
};

// A line of the linked income or expense bill.
struct Linked {
    const char* cusNo;
    const char* accNo;
    const char* net;
    const char* tax = "0";
    const char* rem = "";
    const char* curId = "";
    const char* rate = "1";
    const char* amt = "0";
    const char* taxId = "1";
};

// Foreign cash, bank and notes amounts of the bill's automatic receipt (local ones stored as 0).
struct Settlement {
    // The defaults stand for no payment. With 50, 30 and 20 at a rate of 7 the local amounts are
    // 350, 210 and 140, which leaves 700 of a bill of 1400 open.
    const char *bank = "0", *cash = "0", *notes = "0";
};

using Values = std::vector<std::pair<const char*, const char*>>;
using Flags = std::vector<std::pair<const char*, bool>>;

}  // namespace

// Writes a template and a bill straight into the company's tables, runs the reader on them and
// turns its voucher lines into short texts. Nothing here runs the line rules, so what the tests
// see is the reader's result alone.
class TradeReadersTest : public PostingTest {
protected:
    void SetUp() override {
        // The base class comes first because the inserts below need the company it provides.
        PostingTest::SetUp();
        RegisterTradeReaders();
        ctx().record.LanguageNo = 2;
        // SW_OBJ decides whether a line on the account carries an object: '6' the product, '2' the
        // customer, NULL none. Accounts come with and without it, so that one bill can be read
        // once with reader lines and once without, depending on the template's account.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('4001', 'Sales', '0', NULL), "
                           "('4002', 'Sales by product', '0', '6'), ('1401', 'Materials', '0', NULL), "
                           "('1402', 'Goods', '0', NULL), ('1411', 'Stock of kind one', '0', NULL), "
                           "('1403', 'Own stock', '0', NULL), ('1404', 'Own stock out', '0', NULL), "
                           "('1405', 'Purchases', '0', NULL), ('5401', 'Price difference by product', '0', '6'), "
                           "('5402', 'Price difference', '0', NULL), ('1122', 'Receivable by customer', '0', '2'), "
                           "('2209', 'Payable', '0', NULL), ('6051', 'Other income', '0', NULL), "
                           "('6001', 'Fees', '0', NULL), ('2221', 'Tax not invoiced', '0', NULL)"));
        // KND picks the account of the product's kind, P3 has stock accounts of its own for both
        // directions, and P4 has 12 base units to the package.
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, KND, ACC_NO_IN, ACC_NO_OUT, PK2_QTY) VALUES "
                           "('P1', 'Widget', '1', NULL, NULL, NULL), ('P2', 'Gadget', '2', NULL, NULL, NULL), "
                           "('P3', 'Own part', '1', '1403', '1404', NULL), ('P4', 'Boxed', '', NULL, NULL, 12)"));
        // The digit at the end of a column is the product kind. A purchase posts kind 1 to 1401
        // and kind 2 to 1402; under stock voucher mode 2 kind 1 goes to 1411 instead.
        company().exec(Sql("INSERT INTO ALIM (ACC_NO_PRD1, ACC_NO_CB1, ACC_NO_CB2, ACC_NO_PB1, ACC_NO_PD1) VALUES "
                           "('1411', '1401', '1402', '1401', '1401')"));
    }
    void TearDown() override {
        // Takes the readers out of the registry again, before the base class tears down the rest.
        for (const char* r : {"ReadSalesPurchaseBill", "ReadBwBill"}) RegisterBillReader(r, nullptr);
        PostingTest::TearDown();
    }
    void clear() {
        // The cases reuse bill number B001 and template "01", so their rows have to go. The
        // accounts, products and kind accounts from SetUp stay.
        for (const char* t : {"MF_VHID", "TF_VHID", "MF_PSS", "TF_PSS", "TF_EXP", "TF_QEN"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
    }
    // Template "01": line n's account; "" a line without account, "~" no line n.
    void addTemplate(const char* bilId, const std::vector<const char*>& accounts) {
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, '01', 'T')", {bilId}));
        int itm = 0;
        for (const char* acc : accounts) {
            ++itm;
            if (QLatin1String(acc) == u"~") continue;
            // An empty text is stored as NULL, a line that exists without an account. That differs
            // from a missing line, and the readers' choices are tested on both.
            company().exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES (?, '01', ?, 'D', ?)",
                               {bilId, itm, *acc ? QVariant(acc) : QVariant()}));
        }
    }
    // Writes the head and its lines for customer S1. EP_NO1 is always NULL, so a bill has one
    // linked bill at most, and VOH_ID '01' ties it to the template of addTemplate().
    void bill(const char* psId, const char* psNo, const Head& h, const std::vector<Line>& lines) {
        company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, DEP, EXC_RTO, INV_NO, RP_NO, DIS_CNT, CUR_ID, "
                           "TAX_ID, PAY_DD, REM, SAL_NO, AMTN_IRP, TAX_IRP, EP_NO, EP_NO1, VOH_ID) VALUES (?, ?, ?, 'S1', "
                           "'D1', ?, ?, ?, ?, ?, ?, ?, ?, 'SM1', 0, 0, ?, NULL, '01')",
                           {psId, psNo, kDate, D(h.rate).toVariant(), h.invNo, h.rpNo, D(h.disCnt).toVariant(), h.curId,
                            h.taxId, kDate.addDays(30), h.rem, h.epNo}));
        int itm = 0;
        // Lines are numbered from 1 in the order of the vector. The order counts: the first line
        // of a product gives the memo, and the last line takes the rounding difference.
        for (const Line& l : lines)
            company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, UNIT, QTY, AMT, AMTN_NET, TAX, "
                               "TAX_RTO, AMTN_EP, CST_STD, REM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {psId, psNo, ++itm, l.prd, productName(l.prd), l.unit, D(l.qty).toVariant(),
                                D(l.amt).toVariant(), D(l.net).toVariant(), D(l.tax).toVariant(), D(l.rto).toVariant(),
                                D(l.ep).toVariant(), D(l.cst).toVariant(), l.rem}));
    }
    // Department and due date are not those of the main bill. An empty account is stored as NULL,
    // like in the template.
    void linkedBill(const char* epId, const char* epNo, const std::vector<Linked>& lines) {
        int itm = 0;
        for (const Linked& l : lines)
            company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, CUS_NO, ACC_NO, AMTN_NET, TAX, REM, CUR_ID, "
                               "EXC_RTO, AMT, TAX_ID, DEP, PAY_DD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'D9', ?)",
                               {epId, epNo, ++itm, l.cusNo, *l.accNo ? QVariant(l.accNo) : QVariant(),
                                D(l.net).toVariant(), D(l.tax).toVariant(), l.rem, l.curId, D(l.rate).toVariant(),
                                D(l.amt).toVariant(), l.taxId, kDate.addDays(60)}));
    }
    // Has to agree with the names inserted in SetUp. Any code other than P1 to P3 gets the name of
    // P4.
    static QString productName(const char* prd) {
        const QString p = QString::fromLatin1(prd);
        if (p == u"P1") return QStringLiteral("Widget");
        if (p == u"P2") return QStringLiteral("Gadget");
        if (p == u"P3") return QStringLiteral("Own part");
        return QStringLiteral("Boxed");
    }
    // The generation of one bill as the engine runs it: tables opened, head found, reader run.
    std::unique_ptr<VoucherGeneration> read(const char* bilId, const char* bilNo) {
        // Bill and template must be in the tables before this is called. No template lines are
        // added to the voucher, so the lines in the result are the reader's.
        auto g = std::make_unique<VoucherGeneration>(ctx());
        g->var.reset();
        g->var.VohId = QStringLiteral("01");
        g->var.BilId = QString::fromLatin1(bilId);
        g->var.BilNo = QString::fromLatin1(bilNo);
        g->var.MakNo = QStringLiteral("MK1");
        g->var.BilDate = kDate;
        // The tables have to be open before the reader runs. These are EXPECTs because the fatal
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(OpenBillTables(*g));
        EXPECT_TRUE(ReadBill(*g));
        return g;
    }
    // The reader's lines as "DC ACC_NO AMTN[/AMT] [OBJ] {remark}", in order.
    static QStringList lines(const VoucherGeneration& g) {
        QStringList out;
        for (const VoucherLine& l : g.tables.Lines) {
            QString s = l.Dc + u' ' + l.AccNo + u' ' + l.Amtn.toString();
            // The foreign amount and the object are written only when present, so an expected text
            // without them also claims that they are zero or empty.
            if (!l.Amt.isZero()) s += u'/' + l.Amt.toString();
            if (!l.Obj.isEmpty()) s += u' ' + l.Obj;
            out << s + QStringLiteral(" {") + l.AccRem + u'}';
        }
        return out;
    }
};

TEST_F(TradeReadersTest, SalesAndPurchaseBills) {
    // One bill with the settings and template it is read under, and what should come out. Flags
    // and texts default to none, so most cases leave them out.
    struct Case {
        const char* name;
        const char* bilId;
        // "T" turns on the products' own stock accounts, here those of P3. The stock line then
        // stays at standard cost and the gap to the net becomes a difference: 120 against 100 is a
        // debit of 20 for a purchase, 80 against 100 a credit of 20.
        const char* lineOption;
        const char* stockMode;
        std::vector<const char*> tmpl;
        Head head;
        // With a discount the total is rounded first and the lines follow. Three lines of 0.35 at
        // -5 % make 0.9975, so 1.00; two lines get 0.33 and the last one 1.00 - 0.66 = 0.34. Lines
        // of one product are joined, and a line with amount 0 still counts in the "Etc2Items"
        // remark.
        std::vector<Line> lines;
        std::vector<Linked> linked;  // the bill EP_NO names: "ER" on SA, "EP" on PC
        // Used only when the head names a settlement number.
        Settlement settle;
        // The reader's lines in their order, in the form lines() writes. An empty list means that
        // the goods are left to the template's line.
        QStringList expected;
        // Compared by name with the state. In the discounted purchase of P1 and P3 the net is (100
        // + 120) * 0.95 = 209; P1 takes 95 and P3 its standard cost of 100, so the difference line
        // gets 209 - 95 - 100 = 14. The tax is 11 * 0.95 = 10.45.
        Values amounts;
        // Just the flags listed are checked; the others may have any value.
        Flags flags = {};
        // HeadRem shows the cut of the head's memo: the first 30 characters of its first line.
        Values texts = {};
    } cases[] = {
        {"a discount of -5 scales the product lines, the nets and the tax",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4002"},
         {.disCnt = "-5", .curId = "USD", .rate = "5"},
         {{"P1", "100", "20", "5"}, {"P2", "200", "40", "10"}}, {}, {},
         {"C 4002 95/19 P1 {Widget}", "C 4002 190/38 P2 {Gadget}"},
         {{"AmtnNet", "285"}, {"AmtNet", "57"}, {"Tax", "14.25"}, {"AmtnTotal", "299.25"}, {"AmtnArp", "299.25"},
          {"AmtArp", "57"}, {"ExcRto", "5"}},
         {{"UseTemplateLine", false}}},
        {"no discount and a goods account without products: the template's line, no reader lines",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4001"}, {},
         {{"P1", "100", "100", "5"}}, {}, {},
         {},
         {{"AmtnNet", "100"}, {"Tax", "5"}, {"AmtnTotal", "105"}, {"AmtnArp", "105"}},
         {{"UseTemplateLine", true}, {"TaxUninvoiced", false}}},
        {"two lines of one product: one line with the count and the first line's memo",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4002"},
         {.rem = "Delivered in two lots of the same order\r\nsecond line"},
         {{"P1", "100", "0", "0", "first"}, {"P1", "50", "0", "0", "second"}, {"P2", "30"}}, {}, {},
         {"C 4002 150 P1 {WidgetEtc2Items first}", "C 4002 30 P2 {Gadget}"},
         {{"AmtnNet", "180"}, {"ItemCount", "3"}},
         {},
         {{"HeadRem", "Delivered in two lots of the s"}, {"ItemName", "Widget"}, {"PrdNo", "P1"}}},
        {"the last line takes the rounding difference of the discount",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4002"}, {.disCnt = "-5"},
         {{"P1", "0.35"}, {"P2", "0.35"}, {"P4", "0.35"}}, {}, {},
         {"C 4002 0.33 P1 {Widget}", "C 4002 0.33 P2 {Gadget}", "C 4002 0.34 P4 {Boxed}"},
         {{"AmtnNet", "1"}, {"AmtnTotal", "1"}}},
        {"package units count in base units",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4002"}, {},
         {{"P4", "30", "0", "0", "", "0", "0", "3", "2"}}, {}, {},
         {"C 4002 30 P4 {Boxed}"},
         {{"PrdQty", "36"}}},
        {"tax included in the foreign amount: the net without it",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4001"}, {.curId = "USD", .rate = "5", .taxId = "2"},
         {{"P1", "500", "105", "25", "", "0", "0", "1", "1", "5"}}, {}, {},
         {},
         {{"AmtnNet", "500"}, {"AmtNet", "100"}, {"AmtArp", "105"}, {"AmtnTotal", "525"}}},
        {"tax added to the foreign amount: the open amount with it",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4001"}, {.curId = "USD", .rate = "5", .taxId = "3"},
         {{"P1", "500", "100", "25", "", "0", "0", "1", "1", "5"}}, {}, {},
         {},
         {{"AmtNet", "100"}, {"AmtArp", "105"}}},
        {"a rate of 0 is 1: the settlement's local amounts are its foreign ones",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4001"}, {.rate = "0", .rpNo = "R1"},
         {{"P1", "100", "100"}}, {}, {"50", "30", "20"},
         {},
         {{"ExcRto", "1"}, {"AmtnBb", "50"}, {"AmtnBc", "30"}, {"AmtnChk", "20"}, {"AmtnArp", "0"}, {"AmtArp", "0"}}},
        {"a settlement in foreign currency: its local amounts at the bill's rate",
         "SA", "", "1", {"", "", "", "", "", "", "", "", "4001"}, {.curId = "USD", .rate = "7", .rpNo = "R1"},
         {{"P1", "1400", "200"}}, {}, {"50", "30", "20"},
         {},
         {{"AmtnBb", "350"}, {"AmtnBc", "210"}, {"AmtnChk", "140"}, {"AmtnArp", "700"}, {"AmtArp", "100"}}},
        {"own-account product above standard cost, difference line tracking products",
         "PC", "T", "1", {"1405", "", "", "", "5401", "", "", "5402"}, {},
         {{"P3", "120", "0", "6", "", "100"}}, {}, {},
         {"D 1403 100 {Own part}", "D 5401 20 P3 {Own part}"},
         {{"AmtnNet", "120"}, {"AmtnDiffD", "0"}, {"AmtnDiffC", "0"}, {"AmtnTotal", "126"}}},
        {"own-account product above standard cost, difference left for template line 5",
         "PC", "T", "1", {"1405", "", "", "", "5402", "", "", "5402"}, {},
         {{"P3", "120", "0", "6", "", "100"}}, {}, {},
         {"D 1403 100 {Own part}"},
         {{"AmtnNet", "120"}, {"AmtnDiffD", "20"}, {"AmtnDiffC", "0"}, {"AmtnTotal", "126"}}},
        {"own-account product below standard cost, difference left for template line 8",
         "PC", "T", "1", {"1405", "", "", "", "5401", "", "", "5402"}, {},
         {{"P3", "80", "0", "0", "", "100"}}, {}, {},
         {"D 1403 100 {Own part}"},
         {{"AmtnNet", "80"}, {"AmtnDiffD", "0"}, {"AmtnDiffC", "20"}, {"AmtnTotal", "80"}}},
        {"a credit difference line after a discount: it grows, the standard cost stays",
         "PC", "T", "1", {"1405", "", "", "", "5402", "", "", "5401"}, {.disCnt = "-5"},
         {{"P3", "80", "0", "0", "", "100"}}, {}, {},
         {"D 1403 100 {Own part}", "C 5401 24 P3 {Own part}"},
         {{"AmtnNet", "76"}, {"AmtnTotal", "76"}}},
        {"a difference left for the template after a discount: the template's difference takes it",
         "PC", "T", "1", {"1405", "", "", "", "5402", "", "", "5402"}, {.disCnt = "-5"},
         {{"P3", "120", "0", "0", "", "100"}}, {}, {},
         {"D 1403 100 {Own part}"},
         {{"AmtnNet", "114"}, {"AmtnDiffD", "14"}, {"AmtnDiffC", "0"}}},
        {"a discount scales the kind line, not the standard cost; the difference line takes the rest",
         "PC", "T", "1", {"", "", "", "", "5401", "", "", "5402"}, {.disCnt = "-5"},
         {{"P1", "100", "0", "5", "kind memo"}, {"P3", "120", "0", "6", "", "100"}, {"P1", "0"}}, {}, {},
         {"D 1403 100 {Own part}", "D 1401 95 {WidgetEtc2Items kind memo}", "D 5401 14 P3 {Own part}"},
         {{"AmtnNet", "209"}, {"Tax", "10.45"}, {"AmtnTotal", "219.45"}}},
        {"a purchase return of an own-account product above standard cost",
         "PB", "T", "1", {"", "", "", "", "5402", "5401", ""}, {},
         {{"P3", "120", "0", "0", "", "100"}}, {}, {},
         {"C 1403 100 {Own part}", "C 5401 20 P3 {Own part}"},
         {{"AmtnNet", "120"}, {"AmtnTotal", "120"}}},
        {"a purchase return of an own-account product below standard cost",
         "PB", "T", "1", {"", "", "", "", "5401", "5402", ""}, {},
         {{"P3", "80", "0", "0", "", "100"}}, {}, {},
         {"C 1403 100 {Own part}", "D 5401 20 P3 {Own part}"},
         {{"AmtnNet", "80"}, {"AmtnTotal", "80"}}},
        {"kind accounts of the purchase group",
         "PC", "", "1", {""}, {},
         {{"P1", "100"}, {"P2", "50"}}, {}, {},
         {"D 1401 100 {Widget}", "D 1402 50 {Gadget}"},
         {{"AmtnNet", "150"}}},
        {"kind accounts of the stock group under stock voucher mode 2",
         "PC", "", "2", {""}, {},
         {{"P1", "100"}}, {}, {},
         {"D 1411 100 {Widget}"},
         {{"AmtnNet", "100"}}},
        {"template line 3 without account: expenses go into the goods, linked expense lines to the template",
         "PC", "", "1", {"1405", "", "", "~", "", "", "", "", "", "", "", "", "", "2209"}, {.epNo = "E1"},
         {{"P1", "100", "0", "5", "", "0", "10"}}, {{"S1", "6001", "10", "0.5", "freight"}}, {},
         {},
         {{"AmtnNet", "110"}, {"AmtnLinkedNet1", "10"}, {"AmtnLinkedGross1", "10.5"}, {"Tax", "5.5"},
          {"AmtnTotal", "115"}}},
        {"template line 3 with an account: the linked expense line gets its own line",
         "PC", "", "1", {"1405", "", "6001", "~", "", "", "", "", "", "", "", "", "", "2209"}, {.epNo = "E1"},
         {{"P1", "100", "0", "5", "", "0", "10"}}, {{"S1", "6001", "10", "0.5", "freight"}}, {},
         {"D 6001 10 {freight}"},
         {{"AmtnNet", "100"}, {"AmtnLinkedNet1", "0"}, {"AmtnLinkedGross1", "10.5"}, {"AmtnTotal", "105"}},
         {{"LinkedByParty1", false}}},
        {"no invoice number and a line for tax not invoiced",
         "PC", "", "1", {"1405", "", "", "", "", "2221"}, {},
         {{"P1", "100", "0", "5"}}, {}, {},
         {},
         {{"Tax", "5"}},
         {{"TaxUninvoiced", true}, {"UseTemplateLine", true}}},
        {"an invoice number: the tax is invoiced",
         "PC", "", "1", {"1405", "", "", "", "", "2221"}, {.invNo = "INV1"},
         {{"P1", "100", "0", "5"}}, {}, {},
         {},
         {{"Tax", "5"}},
         {{"TaxUninvoiced", false}}},
        {"linked income bill by party: one receivable line per income line",
         "SA", "", "1", {"", "", "", "", "", "1122", "", "", "4001"}, {.epNo = "E2"},
         {{"P1", "100", "0", "5"}},
         {{"K1", "6051", "100", "5", "inc1"}, {"K2", "6051", "50", "5", "inc2", "USD", "5", "10"}}, {},
         {"C 6051 100 {inc1}", "C 6051 50/10 {inc2}", "D 1122 105 K1 {Object:K1(Cus1)}",
          "D 1122 55/11 K2 {Object:K2(Cus2)}"},
         {{"AmtnLinkedGross1", "160"}, {"AmtnLinkedNet1", "0"}, {"Tax", "15"}, {"AmtnTotal", "105"}},
         {{"LinkedByParty1", true}, {"LinkedByParty2", false}},
         {{"CusNo", "S1"}, {"LinkedId1", "ER"}, {"LinkedNo1", "E2"}}},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure in this round, also to those raised inside read().
        SCOPED_TRACE(c.name);
        // Must come before the inserts below, which would otherwise meet the rows of the previous
        // case under the same numbers.
        clear();
        ctx().record.VoucherLineOption = QString::fromLatin1(c.lineOption);
        ctx().record.StockVoucherMode = QString::fromLatin1(c.stockMode);
        // The template has to be there before read(), because the reader picks its way by the
        // accounts on it.
        addTemplate(c.bilId, c.tmpl);
        bill(c.bilId, "B001", c.head, c.lines);
        if (!c.linked.empty()) linkedBill(QLatin1String(c.bilId) == u"SA" ? "ER" : "EP", c.head.epNo, c.linked);
        // The local columns are written as 0, so the local amounts in the state can only come from
        // the foreign ones and the bill's rate.
        if (*c.head.rpNo)
            company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, AMTN_BB, AMT_BB, AMTN_BC, AMT_BC, AMTN_CHK1, "
                               "AMT_CHK1) VALUES ('1', ?, 1, 0, ?, 0, ?, 0, ?)",
                               {c.head.rpNo, D(c.settle.bank).toVariant(), D(c.settle.cash).toVariant(),
                                D(c.settle.notes).toVariant()}));
        auto g = read(c.bilId, "B001");
        EXPECT_EQ(lines(*g), c.expected) << lines(*g).join(u'\n').toStdString();
        // The reader has to record how many lines it wrote, because the line rules count the
        // template's positions from there.
        EXPECT_EQ(g->var.ReaderLineCount, int(g->tables.Lines.size()));
        for (const auto& [name, value] : c.amounts) {
            // ItemCount is a whole number and not one of the Decimal amounts, so it is compared
            // directly and skips the lookup by name.
            if (QLatin1String(name) == u"ItemCount") {
                EXPECT_EQ(g->var.ItemCount, QString::fromLatin1(value).toInt()) << name;
                continue;
            }
            const Decimal* a = g->var.amount(QString::fromLatin1(name));
            // Ends the test on an unknown name, since the next line reads through the pointer.
            ASSERT_NE(a, nullptr) << name;
            EXPECT_EQ(*a, D(value)) << name << " is " << a->toString().toStdString();
        }
        for (const auto& [name, value] : c.flags) EXPECT_EQ(*g->var.flag(QString::fromLatin1(name)), value) << name;
        for (const auto& [name, value] : c.texts)
            EXPECT_EQ(*g->var.text(QString::fromLatin1(name)), QString::fromLatin1(value)) << name;
    }
}

TEST_F(TradeReadersTest, BwBillSumsThePurchaseLinesItPointsAt) {
    // The third line is the trap: no pointer names it, so its 7 and 1 must be missing from the
    // sums.
    bill("PC", "P001", {}, {{"P1", "100", "0", "5"}, {"P2", "50", "0", "2.5"}, {"P1", "7", "0", "1"}});
    company().exec(Sql("INSERT INTO MF_BIL (BIL_ID, BIL_NO, BIL_DD, REM1, VOH_ID) VALUES ('BW', 'W001', ?, 'INV7', '01')",
                       {kDate}));
    int itm = 0;
    // Lines 1 and 2 of the purchase, a line it does not have, a line number that is no number and
    // a purchase that does not exist.
    const std::pair<const char*, const char*> pointers[] = {
        {"P001", "1"}, {"P001", "2"}, {"P001", "9"}, {"P001", "x"}, {"P404", "1"}};
    // REM1 carries the number of the purchase and REM2 its line number, stored as text; that is
    // why a pointer like "x" can occur at all.
    for (const auto& [no, line] : pointers)
        company().exec(Sql("INSERT INTO TF_BIL (BIL_ID, BIL_NO, ITM, REM1, REM2) VALUES ('BW', 'W001', ?, ?, ?)",
                           {++itm, no, line}));
    auto g = read("BW", "W001");
    // The two valid pointers give 100 + 50, and 5 + 2.5 for the tax. The three others add nothing
    // and do not stop the reading either.
    EXPECT_EQ(g->var.AmtnNet, D("150"));
    EXPECT_EQ(g->var.Tax, D("7.5"));
    // The invoice number comes from REM1 of the BW head, the same column name that holds the
    // purchase number on its lines.
    EXPECT_EQ(g->var.InvNo, "INV7");
    EXPECT_EQ(g->var.DocDate, kDate);
    // This reader fills the state and writes no voucher lines of its own, so the sums are left to
    // the template's lines.
    EXPECT_TRUE(g->tables.Lines.empty());
    EXPECT_EQ(g->var.ReaderLineCount, 0);
}
