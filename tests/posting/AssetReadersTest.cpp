// The depreciation of a period, and the readers of asset change lines and depreciation bills,
// on cards, change lines and linked income and expense bills written straight into their tables.
#include <gtest/gtest.h>

#include "Language.h"
#include "PostingFixture.h"
#include "Prompt.h"
#include "posting/AssetReaders.h"
#include "posting/BillKinds.h"
#include "posting/VoucherEngine.h"

using namespace qen;
using namespace qen::test;

namespace {

// The date of the asset changes and of the vouchers made here. Depreciation of a change runs to
// the end of its month, 31 May 2024.
const QDate kDate(2024, 5, 15);
// Far above any cost in these tests, so a case that uses it shows the plain result of the method.
const char* const kNoCap = "100000";

// One line of the reader's own as "Itm Dc AccNo Amtn".
QStringList readerLines(const VoucherGeneration& g) {
    // The lines keep the order in which the reader added them, so the tests check that order and
    // the item numbers along with side, account and amount.
    QStringList out;
    for (const VoucherLine& l : g.tables.Lines)
        out << QStringLiteral("%1 %2 %3 %4").arg(l.Itm).arg(l.Dc, l.AccNo, l.Amtn.toString());
    return out;
}

// The defaults describe a card in use, worth 1000 with 400 already written off, over 5 years or 60
// months. A test changes the members it is about and leaves the rest.
struct Card {
    const char* sts = "";
    const char* amtn = "1000";
    const char* share = "400";  // the card's AMTN_SHARE
    const char* method = "1";
    int years = 5;
    QDate getDd = QDate(2020, 1, 10);
    QDate disDd = QDate(2024, 5, 31);  // on the change's month end: no month to count
};

// The tests fill this both by position and by member name. Designated initializers must follow the
// order of declaration, and {"1000", "600", "300", "100", "50"} relies on the first five members,
// so the order must not change.
struct Change {
    const char* amtnOld = "0";
    const char* amtnNew = "0";
    const char* shareOld = "0";
    const char* shareNew = "0";
    const char* share = "0";
    const char* rcv = "0";
    const char* pay = "0";
    const char* sal = "0";
    const char* expId = "";
    const char* expNo = "";
};

}  // namespace

class AssetReadersTest : public PostingTest {
protected:
    // The base fixture comes first because the context and company database are used right after
    // it. Fiscal year and region are set here since the depreciation depends on both; one test
    // changes them for each of its cases.
    void SetUp() override {
        PostingTest::SetUp();
        RegisterAssetReaders();
        ctx().record.FiscalStart = QStringLiteral("0101");
        ctx().record.RegionMode = QStringLiteral("1");
        // Accounts 1122 and 2202 carry SW_OBJ '2' and the others none. The linked bill tests
        // depend on this: a line on 2202 gets the party as its object, a line on 6051 does not.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1601', 'Equipment', '0', NULL), "
                           "('1602', 'Accumulated depreciation', '0', NULL), ('6602', 'Depreciation', '0', NULL), "
                           "('6603', 'Depreciation of offices', '0', NULL), ('6051', 'Other income', '0', NULL), "
                           "('1122', 'Receivable by customer', '0', '2'), ('2202', 'Payable by supplier', '0', '2')"));
        // K1 gets a receivable account so that a linked line with its own account can show that
        // the line's account is kept.
        company().exec(Sql("UPDATE CUST SET ACC_NO_AR = '1122' WHERE CUS_NO = 'K1'"));
    }
    void TearDown() override {
        // The readers are registered by name outside the fixture object, so they are replaced by
        // null before the base cleans up; a later test then does not inherit them.
        for (const char* r : {"ReadFxBill", "ReadFxShareBill", "ReadBdBill"}) RegisterBillReader(r, nullptr);
        PostingTest::TearDown();
    }

    // An invalid last depreciation date and a blank expense account are stored as NULL, which is
    // how a test gets a card never depreciated or one without that account. The residual value is
    // fixed at 0, and the asset and share accounts at 1601 and 1602.
    void card(const char* fxNo, const Card& c, const char* fy = "6602", const char* dep = "D1") {
        company().exec(Sql("INSERT INTO MF_FX (FX_NO, NAME, STS_ID, DEP, AMTN, AMTN_REST, AMTN_SHARE, USE_YEARS, GET_DD, "
                           "DIS_DD, SHARE_MTH, ACC_NO_FX, ACC_NO_FY, ACC_NO_SHARE) VALUES (?, 'Lathe', ?, ?, ?, 0, ?, ?, "
                           "?, ?, ?, '1601', ?, '1602')",
                           {fxNo, c.sts, dep, D(c.amtn).toVariant(), D(c.share).toVariant(), c.years, c.getDd,
                            c.disDd.isValid() ? QVariant(c.disDd) : QVariant(), c.method, *fy ? QVariant(fy) : QVariant()}));
    }
    // The line is stored as item 1 of card A1, the key that readChange and the calls of generate
    // use. Its depreciation dates are fixed at 1 and 31 May, apart from the card's own date, so a
    // test can tell where the reader took them from.
    void change(const Change& c, const char* cusNo = "K1") {
        company().exec(Sql("INSERT INTO TF_FX (FX_NO, ITM, TRS_DD, AMTN_OLD, AMTN_NEW, AMTN_SHARE_OLD, AMTN_SHARE_NEW, "
                           "AMTN_SHARE, B_DIS_DD, E_DIS_DD, REM, CUS_NO, EXP_ID, EXP_NO, AMTN_RCV, AMTN_PAY, AMTN_SAL) "
                           "VALUES ('A1', 1, ?, ?, ?, ?, ?, ?, ?, ?, 'sold', ?, ?, ?, ?, ?, ?)",
                           {kDate, D(c.amtnOld).toVariant(), D(c.amtnNew).toVariant(), D(c.shareOld).toVariant(),
                            D(c.shareNew).toVariant(), D(c.share).toVariant(), QDate(2024, 5, 1), QDate(2024, 5, 31),
                            cusNo, c.expId, c.expNo, D(c.rcv).toVariant(), D(c.pay).toVariant(),
                            D(c.sal).toVariant()}));
    }
    // The bill number is fixed at E7, so a change line needs that number and the same bill kind to
    // find these lines. A blank account becomes NULL, which leads the reader to add the amount to
    // a total and not make a line of it.
    void linkedLine(const char* epId, int itm, const char* cusNo, const char* accNo, const char* net, const char* tax,
                    const char* invNo) {
        company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, CUS_NO, AMTN_NET, TAX, ACC_NO, INV_NO, REM, EXC_RTO) "
                           "VALUES (?, 'E7', ?, ?, ?, ?, ?, ?, 'part', 1)",
                           {epId, itm, cusNo, D(net).toVariant(), D(tax).toVariant(),
                            *accNo ? QVariant(accNo) : QVariant(), invNo}));
    }
    // Cases that reuse card A1 call this first, so that rows of an earlier case are not read
    // again. Table names cannot be bound as parameters, hence the text built for each.
    void clearBills() {
        for (const char* t : {"MF_FX", "TF_FX", "TF_EXP", "MF_BD", "TF_BD"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
    }
    // A change line read as the engine reads it; `read` tells the reader's answer.
    std::unique_ptr<VoucherGeneration> readChange(const char* bilId, bool& read) {
        // The variables are reset before the keys go in, as a reset afterwards would wipe them.
        // The three calls build on each other: tables opened, bill located, then read. The chain
        // stops at the first that fails, and read becomes false.
        auto g = std::make_unique<VoucherGeneration>(ctx());
        g->var.reset();
        g->var.BilId = bilId;
        g->var.BilNo = "A1";
        g->var.Itm = 1;
        g->var.VohId = "01";
        g->var.MakNo = "MK0001";
        read = OpenBillTables(*g) && LocateBill(*g) && ReadFxBill(*g);
        return g;
    }
    // An item of 0 asks for the whole bill, as for a depreciation bill; a change line passes its
    // own item. The result is the new voucher's number, or an empty string when no voucher was
    // made.
    QString generate(const char* bilId, const char* bilNo, int itm, const char* vohId = "") {
        QString made;
        inBill([&] { GenerateBillVoucher(ctx(), vohId, QString(), bilId, bilNo, kDate, itm, made); });
        return made;
    }
};

// Straight line charges (cost - residual) / life for each month from the day after the last
// depreciation to the month of the change. With 6600, residual 600 and 60 months that is 100 a
// month; February to May gives 400, which the cap of 250 cuts to 250. In the last month of the
// life the whole cap is charged, whatever the monthly share would be.
TEST_F(AssetReadersTest, DepreciationOfAPeriod) {
    struct Case {
        const char* name;
        // Method 2 derives its rate from cost and residual: 250 left of 1000 after 2 years gives 1
        // - sqrt(0.25) = 0.5, so 500 / 12 = 41.67 a month in the first year and 250 / 12 = 20.83
        // in the second. Method 3 over 2 years weighs the first year with 2/3: 1500 * 2/3 / 12 =
        // 83.33.
        int method, lifeMonths;
        // An empty disDd means never depreciated. In region 1 counting then starts in the month
        // after the acquisition: bought on 10 March at 100 a month, a May change counts April and
        // May, 200. Region 2 counts March as well, 300.
        QDate acquire, disDd, trans;
        const char *cost, *residual, *cap;
        const char* expected;
        // The fiscal start decides how many months the first year of method 4 holds. Bought in
        // July for 1200 at rate 0.4, a year starting in January has 6 months: 240 is charged, and
        // the next year gives 960 * 0.4 / 12 = 32 a month. A July start makes the first year a
        // full one: 720 * 0.4 / 12 = 24.
        const char* fiscalStart = "0101";
        // Region also moves the end of the life. June with 6 months ends in December in region 1
        // and in November in region 2, so the same November change charges one month, 200, in the
        // one and the whole cap, 1000, in the other.
        const char* region = "1";
    } cases[] = {
        {"a change in the month the life ends takes the cap", 1, 12, {2023, 1, 10}, {2023, 12, 31}, {2024, 1, 15},
         "1200", "0", "800", "800"},
        {"June with 6 months ends in December: a November change counts November", 1, 6, {2024, 6, 10},
         {2024, 10, 31}, {2024, 11, 5}, "1200", "0", "1000", "200"},
        {"June with 6 months ends in December: a December change takes the cap", 1, 6, {2024, 6, 10}, {2024, 11, 30},
         {2024, 12, 5}, "1200", "0", "1000", "1000"},
        {"in region 2 June with 6 months ends in November", 1, 6, {2024, 6, 10}, {2024, 10, 31}, {2024, 11, 5}, "1200",
         "0", "1000", "1000", "0101", "2"},
        {"January with 12 months still counts December", 1, 12, {2024, 1, 10}, {2024, 11, 30}, {2024, 12, 20}, "1200",
         "0", "1000", "100"},
        {"January with 12 months ends in January of the next year", 1, 12, {2024, 1, 10}, {2024, 12, 31},
         {2025, 1, 20}, "1200", "0", "1000", "1000"},
        {"last depreciated on the change's month end: nothing", 1, 60, {2020, 1, 10}, {2024, 5, 31}, {2024, 5, 15},
         "6000", "0", kNoCap, "0"},
        {"last depreciated after the change's month end: nothing", 1, 60, {2020, 1, 10}, {2024, 6, 10}, {2024, 5, 15},
         "6000", "0", kNoCap, "0"},
        {"never depreciated: counted from the month after the acquisition", 1, 60, {2024, 3, 10}, {}, {2024, 5, 15},
         "6000", "0", kNoCap, "200"},
        {"never depreciated in region 2: counted from the month of acquisition", 1, 60, {2024, 3, 10}, {},
         {2024, 5, 15}, "6000", "0", kNoCap, "300", "0101", "2"},
        {"last depreciated in the month of acquisition: counted from the next month", 1, 60, {2024, 3, 10},
         {2024, 3, 10}, {2024, 5, 15}, "6000", "0", kNoCap, "200"},
        {"straight line less the residual, over the cap", 1, 60, {2024, 1, 10}, {2024, 1, 31}, {2024, 5, 15}, "6600",
         "600", "250", "250"},
        {"fixed rate with a quarter left after 2 years: rate 0.5, first year", 2, 24, {2024, 1, 10}, {2024, 2, 29},
         {2024, 3, 15}, "1000", "250", kNoCap, "41.67"},
        {"fixed rate with a quarter left after 2 years: rate 0.5, second year", 2, 24, {2024, 1, 10}, {2025, 2, 28},
         {2025, 3, 15}, "1000", "250", kNoCap, "20.83"},
        {"sum of the years' digits, first year", 3, 24, {2024, 1, 10}, {2024, 2, 29}, {2024, 3, 15}, "1500", "0",
         kNoCap, "83.33"},
        {"double declining over 5 years: rate 0.4, first year", 4, 60, {2024, 7, 5}, {2024, 7, 31}, {2024, 8, 15},
         "1200", "0", kNoCap, "40"},
        {"double declining over 5 years: the first fiscal year had 6 months", 4, 60, {2024, 7, 5}, {2025, 1, 31},
         {2025, 2, 15}, "1200", "0", kNoCap, "32"},
        {"a fiscal start of \"7\" is July", 4, 60, {2024, 7, 5}, {2025, 7, 31}, {2025, 8, 15}, "1200", "0", kNoCap,
         "24", "7"},
        {"an unknown method charges nothing", 5, 60, {2024, 1, 10}, {2024, 1, 31}, {2024, 5, 15}, "6000", "0", kNoCap,
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written for every case, so one that changes them does not affect the
        // cases after it.
        ctx().record.FiscalStart = QString::fromLatin1(c.fiscalStart);
        ctx().record.RegionMode = QString::fromLatin1(c.region);
        DepreciationBasis b;
        b.method = c.method;
        b.lifeMonths = c.lifeMonths;
        b.acquireDate = c.acquire;
        // The basis wants the first day not yet depreciated, the card stores the last one that
        // was: 31 October becomes 1 November. Without a date the member stays unset, which stands
        // for a card never depreciated.
        if (c.disDd.isValid()) b.nextDate = c.disDd.addDays(1);
        b.transDate = c.trans;
        b.cost = D(c.cost);
        b.residual = D(c.residual);
        b.cap = D(c.cap);
        const Depreciation d = DepreciationForPeriod(ctx(), b);
        // A charge of 0, as for an unknown method or a month already covered, is still a computed
        // result. The next test has the cases where this flag must be false.
        EXPECT_TRUE(d.computable);
        EXPECT_EQ(d.amount, D(c.expected)) << d.amount.toString().toStdString();
    }
}

// Straight line fails at a life of 0 months, where the division has no meaning; the three yearly
// methods already fail below 12 months. Method 2 also needs a cost above zero and a residual that
// is not negative for its rate.
TEST_F(AssetReadersTest, DepreciationThatCannotBeComputedIsRefused) {
    struct Case {
        const char* name;
        int method, lifeMonths;
        const char *cost, *residual;
        QDate acquire = QDate(2024, 1, 10);
    } cases[] = {
        {"straight line over 0 months", 1, 0, "1200", "0"},
        {"fixed rate under a year", 2, 11, "1200", "0"},
        {"sum of the years' digits under a year", 3, 6, "1200", "0"},
        {"double declining under a year", 4, 11, "1200", "0"},
        {"fixed rate on no cost", 2, 24, "0", "0"},
        {"fixed rate on a negative residual", 2, 24, "1200", "-100"},
        {"no acquisition date", 1, 60, "1200", "0", QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DepreciationBasis b;
        b.method = c.method;
        b.lifeMonths = c.lifeMonths;
        b.acquireDate = c.acquire;
        // February and March lie open between these dates, so the zero amount comes from the
        // refusal and not from an empty period.
        b.nextDate = QDate(2024, 2, 1);
        b.transDate = QDate(2024, 3, 15);
        b.cost = D(c.cost);
        b.residual = D(c.residual);
        b.cap = D(kNoCap);
        const Depreciation d = DepreciationForPeriod(ctx(), b);
        EXPECT_FALSE(d.computable);
        EXPECT_TRUE(d.amount.isZero());
    }

    // Such a card's change makes no voucher and says why.
    ScriptedPrompter p;
    Card broken;
    // The sum of the years' digits over 0 years is one of the combinations refused above, now
    // coming from a stored card.
    broken.method = "3";
    broken.years = 0;
    card("A1", broken);
    change({});
    // With a template for F2 in place, the missing voucher is down to the refused depreciation.
    addTemplate("F2", {"1601", "1602"});
    EXPECT_EQ(generate("F2", "A1", 1, "01"), QString());
    // The next line takes the first message, which must not be done on an empty list.
    ASSERT_FALSE(p.shown.isEmpty());
    EXPECT_EQ(p.shown.first(), LoadFormResourceStr(ctx(), QStringLiteral("QENVOH"), 6).arg("A1"));
    // If the resource text were missing or had no placeholder, both sides of the check above would
    // still be equal; this line makes sure the card number really appears.
    EXPECT_TRUE(p.shown.first().contains("A1"));
}

// A card in use supplies its own value and share, 1000 and 400. With status '1' the differences of
// the change line count: 1000 - 600 = 400 and 300 - 100 = 200, and its share of 50 becomes the
// depreciation. A sale amount is the value under F5; under F4 it counts as received when the line
// has no received amount of its own.
TEST_F(AssetReadersTest, ValueShareAndDepreciationOfAChange) {
    struct Case {
        const char* name;
        const char* bilId;
        const char* sts;
        Change line;
        const char *fx, *share, *depreciation, *received;
    } cases[] = {
        {"a card in use: its value and share, the period's depreciation", "F2", "", {}, "1000", "400", "0", "0"},
        {"a changed card: the differences of the change line", "F2", "1", {"1000", "600", "300", "100", "50"}, "400",
         "200", "50", "0"},
        {"a changed card's share change is only read for changes of value", "F3", "1",
         {"1000", "600", "300", "100", "50"}, "400", "0", "50", "0"},
        {"a sale: the sale amount is the value", "F5", "", {.sal = "700"}, "700", "400", "0", "0"},
        {"another change with a sale amount and nothing received: received", "F4", "", {.sal = "700"}, "1000", "400",
         "0", "700"},
        {"the change line's own received amount first", "F4", "", {.rcv = "650", .sal = "700"}, "1000", "400", "0",
         "650"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case stores A1 and its item 1 anew.
        clearBills();
        Card k;
        k.sts = c.sts;
        card("A1", k);
        change(c.line);
        bool read = false;
        auto g = readChange(c.bilId, read);
        ASSERT_TRUE(read);
        // This refers into the generation held by g, so g has to live until the last check.
        const TVohVar& v = g->var;
        EXPECT_EQ(v.AmtnFx, D(c.fx));
        EXPECT_EQ(v.AmtnShare, D(c.share));
        EXPECT_EQ(v.AmtnDepreciation, D(c.depreciation));
        EXPECT_EQ(v.AmtnReceived, D(c.received));
        EXPECT_EQ(v.AccNoFx, "1601");
        EXPECT_EQ(v.AccNoFy, "6602");
        EXPECT_EQ(v.AccNoShare, "1602");
        EXPECT_EQ(v.FxName, "Lathe");
        EXPECT_EQ(v.Dep, "D1");
        EXPECT_EQ(v.HeadRem, "sold");
        // The short name comes from the record of customer K1, whose code is the one on the change
        // line.
        EXPECT_EQ(v.CusSnm, "Cus1");
        EXPECT_EQ(v.DisBeginDate, QDate(2024, 5, 1));
        EXPECT_EQ(v.DisEndDate, QDate(2024, 5, 31));
    }
}

TEST_F(AssetReadersTest, TheDepreciationOfTheChangesPeriodFromTheCard) {
    Card k;
    k.years = 5;  // 60 months, 1000 over them
    // The open months are March, April and May: 1000 / 60 * 3 = 50.
    k.disDd = QDate(2024, 2, 29);
    card("A1", k);
    change({});
    bool read = false;
    auto g = readChange("F2", read);
    ASSERT_TRUE(read);
    EXPECT_EQ(g->var.AmtnDepreciation, D("50"));  // March to May
    EXPECT_EQ(g->var.AmtnFxLoss, D("550"));        // 1000 - 50 - 400
    // The result of a disposal goes to either gain or loss, and the other one stays zero.
    EXPECT_TRUE(g->var.AmtnFxGain.isZero());
}

TEST_F(AssetReadersTest, LinkedIncomeBillWhoseLinesCarryAccountsGivesDebitLines) {
    card("A1", {});
    // The 999 is there to be ignored: once a linked bill is found, its lines replace the change
    // line's own received amount.
    change({.rcv = "999", .expId = "ER", .expNo = "E7"});
    linkedLine("ER", 1, "K1", "6051", "500", "50", "INV1");
    linkedLine("ER", 2, "K2", "6051", "200", "20", "INV2");
    bool read = false;
    auto g = readChange("F4", read);
    ASSERT_TRUE(read);
    const TVohVar& v = g->var;
    // Each linked line becomes a debit line of net plus tax, 500 + 50 and 200 + 20. Both carry an
    // account, so nothing is left for the received total checked next.
    EXPECT_EQ(readerLines(*g), (QStringList{"21 D 6051 550", "22 D 6051 220"}));
    EXPECT_TRUE(v.AmtnReceived.isZero());  // the change line's 999 is not used
    EXPECT_EQ(v.Tax2, D("70"));
    EXPECT_EQ(v.AmtnFxGain, D("100"));  // 770 received + 400 share - 1000 - 70 tax
    EXPECT_TRUE(v.AmtnFxLoss.isZero());
    EXPECT_EQ(v.ReaderLineCount, 2);
    // Invoice number and party are those of the first linked line, although the second one belongs
    // to K2.
    EXPECT_EQ(v.InvNo, "INV1");
    EXPECT_EQ(v.CusNo, "K1");
    const VoucherLine& first = g->tables.Lines.front();
    EXPECT_EQ(first.BilNo, "E7");
    // The party's receivable account does not replace the line's own, nor gives it an object.
    EXPECT_TRUE(first.Obj.isEmpty());
    EXPECT_TRUE(first.AccRem.endsWith("K1(Cus1),part")) << first.AccRem.toStdString();
}

// The two linked lines part ways by account. The first has none, so its 300 + 30 goes to the paid
// total; the second names 2202 and becomes a credit line of 100 + 10 with the supplier as object.
// The 999 of the change line is not used, and the tax of both lines, 30 + 10, is collected in
// Tax3.
TEST_F(AssetReadersTest, LinkedExpenseBillGivesCreditLinesAndPaidAmounts) {
    card("A1", {});
    change({.pay = "999", .expId = "EP", .expNo = "E7"}, "S1");
    linkedLine("EP", 1, "S1", "", "300", "30", "INV1");
    linkedLine("EP", 2, "S1", "2202", "100", "10", "INV2");
    bool read = false;
    auto g = readChange("F6", read);
    ASSERT_TRUE(read);
    const TVohVar& v = g->var;
    EXPECT_EQ(readerLines(*g), (QStringList{"21 C 2202 110"}));
    EXPECT_EQ(g->tables.Lines.front().Obj, "S1");
    EXPECT_EQ(v.AmtnPaid, D("330"));
    EXPECT_EQ(v.Tax3, D("40"));
    EXPECT_TRUE(v.Tax2.isZero());
    EXPECT_EQ(v.AmtnFxLoss, D("1000"));  // 1000 + 330 + 110 - 400 share - 40 tax
    EXPECT_TRUE(v.AmtnFxGain.isZero());
}

TEST_F(AssetReadersTest, ShareChangeMakesItsWholeVoucher) {
    Card k;
    card("A1", k);
    change({.share = "75"});
    // No voucher type and no template are given: the reader supplies both sides itself, the share
    // account in credit and the expense account in debit.
    const QString made = generate("F3", "A1", 1);
    EXPECT_EQ(voucherLines(made), (QStringList{"C 1602 75", "D 6602 75"}));
    // The number has to be written back to the change line that caused the voucher.
    EXPECT_EQ(text(Sql("SELECT VOH_NO FROM TF_FX WHERE FX_NO = 'A1' AND ITM = 1")), made);

    // Without an expense account there is none.
    clearBills();
    // The blank account is stored as NULL, so the debit side has nowhere to go and no voucher is
    // made.
    card("A1", k, "");
    change({.share = "75"});
    EXPECT_EQ(generate("FX", "A1", 1), QString());
}

// A1 and A2 share expense account and department, so 100 + 50 becomes one pair of lines over 150.
// A3 differs in both and gets a pair of its own over 30. A9 has no card, and its 7 must not turn
// up in any line.
TEST_F(AssetReadersTest, DepreciationBillMergesAssetsOfOneAccountAndDepartment) {
    card("A1", {});
    card("A2", {});
    card("A3", {}, "6603", "D2");
    company().exec(Sql("INSERT INTO MF_BD (BD_NO) VALUES ('BD1')"));
    company().exec(Sql("INSERT INTO TF_BD (BD_NO, ITM, FX_NO, AMTN_DIS) VALUES ('BD1', 1, 'A1', 100), "
                       "('BD1', 2, 'A2', 50), ('BD1', 3, 'A9', 7), ('BD1', 4, 'A3', 30)"));
    VoucherGeneration g(ctx());
    // The bill is first read directly, to see the reader's own lines before the voucher is built
    // from them. Each pair shares one item number, with the debit before the credit.
    g.var.reset();
    g.var.BilId = "F1";
    g.var.BilNo = "BD1";
    g.var.MakNo = "MK0001";
    ASSERT_TRUE(OpenBillTables(g) && LocateBill(g) && ReadBdBill(g));
    // The missing card A9 is not counted.
    EXPECT_EQ(readerLines(g), (QStringList{"2 D 6602 150", "2 C 1602 150", "3 D 6603 30", "3 C 1602 30"}));

    const QString made = generate("F1", "BD1", 0);
    ASSERT_FALSE(made.isEmpty());
    // The stored voucher is compared as a list ordered by side and account, not by item. The two
    // credits on 1602 stay apart because their departments differ.
    EXPECT_EQ(voucherLines(made), (QStringList{"C 1602 150", "C 1602 30", "D 6602 150", "D 6603 30"}));
    EXPECT_EQ(text(Sql("SELECT DEP FROM VDTL WHERE MAK_NO = ? AND ACC_NO = '6603'", {made})), "D2");
    // A depreciation bill has one voucher as a whole, so the number is kept on its head and not on
    // its lines.
    EXPECT_EQ(text(Sql("SELECT VOH_NO FROM MF_BD WHERE BD_NO = 'BD1'")), made);
}
