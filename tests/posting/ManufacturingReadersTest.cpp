// The readers of production, cost and material bills, on bills written straight into their
// tables, with products of several kinds and some on their own stock accounts.
#include <gtest/gtest.h>

#include "PostingFixture.h"
#include "posting/BillKinds.h"
#include "posting/ManufacturingReaders.h"

using namespace qen;
using namespace qen::test;

namespace {

const QDate kDate(2024, 5, 15);

// cst is the actual cost and cstStd the standard cost. The standard cost counts only for a product
// posted on its own stock accounts; a case that does not need it leaves it at 0.
struct Component {
    const char* prdNo;
    const char* cst;
    const char* cstStd = "0";
};

// The reader's lines as "Dc AccNo Amtn".
QStringList readerLines(const VoucherGeneration& g) {
    QStringList out;
    for (const VoucherLine& l : g.tables.Lines) out << QStringLiteral("%1 %2 %3").arg(l.Dc, l.AccNo, l.Amtn.toString());
    return out;
}

}  // namespace

class ManufacturingReadersTest : public PostingTest {
protected:
    // Each product kind has its account in ALIM: 1 on 1401, 2 on 1402, 6 on 1406, 7 on 1407. PX
    // has no kind and so no account. PO and HO carry accounts of their own, 1481 and 1482. H holds
    // 12 in PK2_QTY, so a quantity in unit '2' counts twelvefold.
    void SetUp() override {
        PostingTest::SetUp();
        RegisterManufacturingReaders();
        company().exec(Sql("INSERT INTO ALIM (ACC_NO_PRD, ACC_NO_PRD1, ACC_NO_PRD2, ACC_NO_PRD6, ACC_NO_PRD7, "
                           "ACC_NO_MAKE, ACC_NO_MAN, ACC_NO_OUT) VALUES ('5103', '1401', '1402', '1406', '1407', "
                           "'5101', '5102', '5104')"));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1401', 'Materials', '0', NULL), "
                           "('1402', 'Parts', '0', NULL), ('1406', 'Supplies', '0', NULL), "
                           "('1407', 'Goods', '0', NULL), ('1481', 'Own stock in', '0', NULL), "
                           "('1482', 'Own stock out', '0', NULL), ('1498', 'Issued', '0', NULL), "
                           "('1499', 'Work in progress', '0', NULL)"));
        // PO and HO post on their own stock accounts when the company allows it.
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, SNM, KND, PK2_QTY, ACC_NO_IN, ACC_NO_OUT) VALUES "
                           "('P1', 'Steel', '1', 0, NULL, NULL), ('P2', 'Bolt', '2', 0, NULL, NULL), "
                           "('P6', 'Oil', '6', 0, NULL, NULL), ('P7', 'Box', '7', 0, NULL, NULL), "
                           "('PX', 'Unkinded', NULL, 0, NULL, NULL), ('PO', 'Motor', '1', 0, '1481', '1482'), "
                           "('H', 'Pump', '1', 12, NULL, NULL), ('HO', 'Pump set', '1', 0, '1481', '1482')"));
    }
    void TearDown() override {
        // Takes the readers out again by putting null under their names, so that other fixtures do
        // not find them.
        for (const char* r : {"ReadMbBill", "ReadMmBill", "ReadMlBill"}) RegisterBillReader(r, nullptr);
        PostingTest::TearDown();
    }
    // Empties the templates and the bills, because the cases of a test write the same bill numbers
    // again.
    void clear() {
        for (const char* t : {"MF_VHID", "TF_VHID", "MF_MB", "TF_MB", "MF_ML", "TF_ML", "MF_MM"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
    }
    // Runs only the opening of the tables and the reading of the bill, on variables filled by
    // hand. No voucher is written, so the tests see the lines and totals just as the reader leaves
    // them.
    std::unique_ptr<VoucherGeneration> read(const char* bilId, const char* bilNo) {
        auto g = std::make_unique<VoucherGeneration>(ctx());
        g->var.reset();
        g->var.BilId = bilId;
        g->var.BilNo = bilNo;
        g->var.VohId = "01";
        g->var.MakNo = "MK0001";
        // The bill is read only if its tables could be opened. A failure is reported, but the
        // generation is still returned, so the checks that follow run on it as well.
        EXPECT_TRUE(OpenBillTables(*g) && ReadBill(*g));
        return g;
    }
};

TEST_F(ManufacturingReadersTest, ProductionBills) {
    // The head has 50 for CST_MAKE and 40 for CST_MAN in every case, so a head without own
    // accounts totals its components plus 90 plus the difference: 100 + 50 + 90 = 240, or 100 + 90
    // - 15 = 175. PX adds nothing, so that case gives 100 + 90 = 190.
    struct Case {
        const char* name;
        const char* bilId;
        const char* mrpNo;
        const char* cstDiff;
        const char* templateAcc;  // line 4 for "MB", 1 for "MD"
        bool ownAccounts;         // the company posts products on their own stock accounts
        std::vector<Component> components;
        QStringList lines;
        // A difference of the bill is split by its sign, each side without a minus: 15 gives 15
        // and 0, -15 gives 0 and 15. For the MB bill of HO the stored 999 is ignored; the total is
        // the standard cost of 500, and the difference is 500 - (100 + 90 + 90) = 220.
        const char *total, *diffD, *diffC;
        bool kind7PerProduct = false;  // kind 7's account keeps its postings per product
    } cases[] = {
        {"a template account replaces the kind accounts", "MB", "H", "0", "1499", false,
         {{"P1", "100"}, {"P2", "50"}}, {"C 1499 100", "C 1499 50"}, "240", "0", "0"},
        {"kinds 6 and 7 are summed on kind 6's account", "MB", "H", "0", "", false, {{"P6", "30"}, {"P7", "20"}},
         {"C 1406 50"}, "140", "0", "0"},
        {"a kind 7 kept per product has its own line and stays out of kind 6's", "MB", "H", "0", "", false,
         {{"P6", "30"}, {"P7", "20"}}, {"C 1407 20", "C 1406 30"}, "140", "0", "0", true},
        {"a product without a kind gets no line and no cost", "MB", "H", "0", "", false,
         {{"P1", "100"}, {"PX", "60"}}, {"C 1401 100"}, "190", "0", "0"},
        {"a component on its own stock accounts: a credit at standard cost", "MB", "H", "0", "", true,
         {{"P1", "100"}, {"PO", "80", "90"}}, {"C 1482 90", "C 1401 100"}, "280", "0", "0"},
        {"the reverse: a debit on its stock-in account", "MD", "H", "0", "", true, {{"P1", "100"}, {"PO", "80", "90"}},
         {"D 1481 90", "D 1401 100"}, "280", "0", "0"},
        {"a head without own accounts: a positive difference of the bill", "MB", "H", "15", "", false,
         {{"P1", "100"}}, {"C 1401 100"}, "205", "15", "0"},
        {"a head without own accounts: a negative difference of the bill", "MB", "H", "-15", "", false,
         {{"P1", "100"}}, {"C 1401 100"}, "175", "0", "15"},
        {"a head on its own accounts: standard cost, the difference computed", "MB", "HO", "999", "", true,
         {{"P1", "100"}, {"PO", "80", "90"}}, {"C 1482 90", "C 1401 100"}, "500", "220", "0"},
        {"its reverse: the difference the other way", "MD", "HO", "999", "", true, {{"P1", "100"}, {"PO", "80", "90"}},
         {"D 1481 90", "D 1401 100"}, "500", "0", "400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // Set in every case, since the context keeps the option from the case before. With "F", PO
        // and HO would be posted by their kind like any other product.
        ctx().record.VoucherLineOption = c.ownAccounts ? QStringLiteral("T") : QStringLiteral("F");
        // '6' makes 1407 an account kept per product. Otherwise it is set back to NULL, so that
        // the case before has no effect on the next.
        company().exec(Sql("UPDATE ACCN SET SW_OBJ = ? WHERE ACC_NO = '1407'",
                           {c.kind7PerProduct ? QVariant("6") : QVariant()}));
        const bool making = QLatin1String(c.bilId) == u"MB";
        addTemplate(c.bilId, making ? std::initializer_list<const char*>{"", "", "", c.templateAcc}
                                    : std::initializer_list<const char*>{c.templateAcc});
        // The difference is the only cost on the head that varies. The standard cost of 500 is
        // there in every case but shows only in the totals of HO.
        company().exec(Sql("INSERT INTO MF_MB (MB_ID, MB_NO, MB_DD, DEP, MRP_NO, QTY, UNIT, CST_STD, CST_MAKE, CST_MAN, "
                           "CST_PRD, CST_OUT, CST_DIFF) VALUES (?, 'M1', ?, 'D3', ?, 2, '2', 500, 50, 40, 0, 0, ?)",
                           {c.bilId, kDate, c.mrpNo, D(c.cstDiff).toVariant()}));
        int itm = 0;
        for (const Component& p : c.components)
            company().exec(Sql("INSERT INTO TF_MB (MB_ID, MB_NO, ITM, PRD_NO, PRD_NAME, QTY, UNIT, CST, CST_STD) VALUES "
                               "(?, 'M1', ?, ?, ?, 1, '1', ?, ?)",
                               {c.bilId, ++itm, p.prdNo, p.prdNo, D(p.cst).toVariant(), D(p.cstStd).toVariant()}));
        auto g = read(c.bilId, "M1");
        const TVohVar& v = g->var;
        // The order counts as well: lines on a product's own account, and those of a kind 7 kept
        // per product, come before the sums by kind.
        EXPECT_EQ(readerLines(*g), c.lines) << readerLines(*g).join(", ").toStdString();
        EXPECT_EQ(v.AmtnTotal, D(c.total)) << v.AmtnTotal.toString().toStdString();
        EXPECT_EQ(v.AmtnDiffD, D(c.diffD));
        EXPECT_EQ(v.AmtnDiffC, D(c.diffC));
        // The count has to match the lines made, because the line rules use it to skip the
        // reader's lines.
        EXPECT_EQ(v.ReaderLineCount, int(c.lines.size()));
        EXPECT_EQ(v.BilDate, kDate);
        EXPECT_EQ(v.Dep, "D3");
        // H and HO are both of kind 1, so the product account is 1401 in every case, even when HO
        // posts on its own accounts.
        EXPECT_EQ(v.AccNoProduct, "1401");
        EXPECT_EQ(v.AccNoMake, "5101");
        EXPECT_EQ(v.AccNoOut, "5104");
        EXPECT_EQ(v.PrdNo, c.mrpNo);
        EXPECT_EQ(v.ItemCount, 0);
    }
}

TEST_F(ManufacturingReadersTest, ProductionLinesNumberFrom21WithTheProductRemark) {
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1411', 'Materials by product', '0', '6')"));
    // Account 1411 has SW_OBJ '6', so the fourth template line now asks for one line per product
    // and not one per bill line.
    addTemplate("MB", {"", "", "", "1411"});
    company().exec(Sql("INSERT INTO MF_MB (MB_ID, MB_NO, MB_DD, MRP_NO, QTY, UNIT) VALUES ('MB', 'M1', ?, 'H', 1, '1')",
                       {kDate}));
    // P1 comes twice with P2 in between, so the merging must not depend on the rows standing next
    // to each other. Its cost is 60 + 40 = 100 and its quantity 2 + 3 = 5.
    company().exec(Sql("INSERT INTO TF_MB (MB_ID, MB_NO, ITM, PRD_NO, PRD_NAME, QTY, UNIT, CST, REM) VALUES "
                       "('MB', 'M1', 1, 'P1', 'Steel bar', 2, '1', 60, 'cut'), "
                       "('MB', 'M1', 2, 'P2', 'Bolt M8', 5, '1', 10, NULL), "
                       "('MB', 'M1', 3, 'P1', 'Steel bar', 3, '1', 40, 'again')"));
    auto g = read("MB", "M1");
    // An account kept per product: one line per product, the object its product and quantity.
    ASSERT_EQ(readerLines(*g), (QStringList{"C 1411 100", "C 1411 10"}));
    const VoucherLine& steel = g->tables.Lines.front();
    EXPECT_EQ(steel.Itm, 21);
    EXPECT_EQ(steel.Obj, "P1");
    EXPECT_EQ(steel.ClsId1, "5.00");
    EXPECT_TRUE(steel.AccRem.startsWith("Steel bar")) << steel.AccRem.toStdString();
    EXPECT_TRUE(steel.AccRem.contains("2")) << steel.AccRem.toStdString();
    // The remark ends with that of the first P1 row; "again" from the later row must not take its
    // place.
    EXPECT_TRUE(steel.AccRem.endsWith(" cut")) << steel.AccRem.toStdString();
    EXPECT_EQ(g->tables.Lines.back().Itm, 22);
    EXPECT_EQ(g->tables.Lines.back().AccRem, "Bolt M8");
    // The head has no costs of its own here, so the total is just 100 + 10.
    EXPECT_EQ(g->var.AmtnTotal, D("110"));
}

// All cases read a bill ML. The kind of issue stored on the head decides whether it goes on as MT
// with debits or as ML with credits, and a blank kind counts as a return.
TEST_F(ManufacturingReadersTest, MaterialBillsByTheirKindOfIssue) {
    struct Case {
        const char* name;
        const char* mlId;
        const char* kind;
        QStringList lines;
    } cases[] = {
        {"a return is built as MT from its first template line: debits", "2", "MT", {"D 1499 100", "D 1499 50"}},
        {"an issue is built as ML from its second template line: credits", "4", "ML", {"C 1498 100", "C 1498 50"}},
        {"no kind of issue: as a return", "", "MT", {"D 1499 100", "D 1499 50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // Both templates are present, each with its own account on a different line, so the
        // account in the result shows which template and which line were used.
        addTemplate("MT", {"1499", ""});
        addTemplate("ML", {"", "1498"});
        company().exec(Sql("INSERT INTO MF_ML (ML_NO, ML_DD, DEP, ML_ID, CUS_NO, MRP_NO, QTY, UNIT) VALUES "
                           "('L1', ?, 'D4', ?, 'K1', 'H', 1, '1')",
                           {kDate, c.mlId}));
        company().exec(Sql("INSERT INTO TF_ML (ML_NO, ITM, PRD_NO, PRD_NAME, QTY, UNIT, CST) VALUES "
                           "('L1', 1, 'P1', 'Steel', 1, '1', 100), ('L1', 2, 'P2', 'Bolt', 1, '1', 50)"));
        auto g = read("ML", "L1");
        const TVohVar& v = g->var;
        // The reader changes BilId itself: the bill was opened as ML, and for a return the
        // variable now says MT.
        EXPECT_EQ(v.BilId, c.kind);
        EXPECT_EQ(v.MlKind, c.mlId);
        EXPECT_EQ(v.CusNo, "K1");
        // H is of kind 1, yet 1407 is expected here, the account of kind 7; for material bills the
        // product account does not follow the kind of the head's product.
        EXPECT_EQ(v.AccNoProduct, "1407");
        EXPECT_EQ(v.AmtnTotal, D("150"));
        EXPECT_EQ(readerLines(*g), c.lines) << readerLines(*g).join(", ").toStdString();
    }
}

// The total is 100 + 20 + 30 + 4 + 5 = 159. This reader makes no lines of its own and leaves only
// totals and accounts in the variables.
TEST_F(ManufacturingReadersTest, CostBillTotalsItsFiveCostParts) {
    company().exec(Sql("INSERT INTO MF_MM (MM_NO, MM_DD, DEP, MRP_NO, QTY, UNIT, CST, CST_MAKE, CST_MAN, CST_PRD, "
                       "CST_OUT) VALUES ('C1', ?, 'D5', 'H', 3, '2', 100, 20, 30, 4, 5)",
                       {kDate}));
    auto g = read("MM", "C1");
    const TVohVar& v = g->var;
    EXPECT_TRUE(g->tables.Lines.empty());
    EXPECT_EQ(v.AmtnTotal, D("159"));
    EXPECT_EQ(v.CstMaterial, D("100"));
    EXPECT_EQ(v.AccNoPrd7, "1407");
    // Unlike on a material bill, the product account follows the kind of H here, while the account
    // of kind 7 is kept beside it in its own variable.
    EXPECT_EQ(v.AccNoProduct, "1401");
    // The bill stores no product name, so "Pump" has to come from the product table.
    EXPECT_EQ(v.ItemName, "Pump");
    EXPECT_EQ(v.PrdQty, D("36"));  // 3 packages of 12
    EXPECT_EQ(v.Dep, "D5");
}
