// Vouchers of stock transfers, stock adjustments and MC transfers, built from bills written
// straight into their tables. Transfers are read as the engine reads them (tables open, the head
// found, the work tables made); adjustments, whose voucher needs no template, run the whole engine.
#include <gtest/gtest.h>

#include "PostingFixture.h"
#include "Prompt.h"
#include "posting/BillKinds.h"
#include "posting/StockReaders.h"
#include "posting/VoucherEngine.h"

using namespace qen;
using namespace qen::test;

namespace {

// Plants transfers and adjustments and checks the voucher lines and the TVohVar state that their
// readers produce. There are two paths: read prepares a VoucherGeneration by hand and calls the
// reader alone, leaving the outcome in gen, while generateAdjustment runs the whole engine in a
// transaction and leaves its outcome in VDTL and in LastVoucherGeneration. Helpers that look at
// gen need a read before them, those that look at the last generation a generateAdjustment. Tests
// that loop over cases call clearBills in each round before planting, as the bill numbers repeat.
const QDate kDate(2024, 6, 10);
// Differs from kDate, which read puts into var.BilDate, so finding this date there afterwards
// shows that the reader took it from the bill's head.
const QDate kBillDate(2024, 6, 3);

// The standard cost comes before the cost: "20", "21" means 20 standard and 21 actual. The two
// differ in the IC tests so that an expected sum shows which one was used.
struct TransferLine {
    const char* prdNo;
    const char* qty;
    const char* unit;
    const char* wh1;
    const char* wh2;
    const char* cstStd;
    const char* cst;
};

// Here the cost comes first and the standard cost after it, the reverse of TransferLine. {"P1",
// "2", "11", "10", "2"} is two packages at cost 11 and standard cost 10. Negative quantities and
// costs make a loss.
struct AdjustmentLine {
    const char* prdNo;
    const char* qty;
    const char* cst;
    const char* cstStd = "0";
    const char* unit = "1";
};

QVariant dv(const char* text) { return D(text).toVariant(); }

}  // namespace

class StockReadersTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterStockReaders();
        // With "T" products may post on their own stock accounts. With "F" even P1, which has both
        // accounts, is left to the template.
        ctx().record.VoucherLineOption = QStringLiteral("T");
        // Own stock accounts: 1405 of P1, 1406 of P2 (kept by product; P2's out account 1407 is never
        // posted). 1901 and 1902 are an adjustment's gain and loss accounts; 1903 is kept by staff.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1405', 'Goods', '0', NULL), "
                           "('1406', 'Goods by product', '0', '6'), ('1901', 'Stock over', '0', NULL), "
                           "('1902', 'Stock short', '0', NULL), ('1903', 'Stock short by staff', '0', '3')"));
        // PK2_QTY is the number of base units in a package and applies to lines of unit "2". P4
        // has an in account but no out account, which is not enough for a transfer to use its own
        // accounts.
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, SNM, PK2_QTY, ACC_NO_IN, ACC_NO_OUT) VALUES "
                           "('P1', 'Bolt', 12, '1405', '1405'), ('P2', 'Nut', 10, '1406', '1407'), "
                           "('P3', 'Washer', NULL, NULL, NULL), ('P4', 'Pin', NULL, '1405', NULL), "
                           "('P5', 'Rivet', NULL, NULL, NULL)"));
        company().exec(Sql("INSERT INTO MY_WH (WH, NAME, DEP) VALUES ('W1', 'Main', 'WH1dep'), "
                           "('W2', 'Shop', 'WH2dep'), ('W3', 'Yard', 'WH3dep')"));
    }
    void TearDown() override {
        // Takes the three readers out again under the names they are registered by, so that they
        // do not stay on after the test.
        for (const char* r : {"ReadIcBill", "ReadIjBill", "ReadMcBill"}) RegisterBillReader(r, nullptr);
        PostingTest::TearDown();
    }

    // A stock transfer ("IC") or an MC transfer, laid out alike (MC lines keep no standard cost).
    void transfer(const char* bilId, const char* no, const std::vector<TransferLine>& lines) {
        const bool ic = QLatin1String(bilId) == u"IC";
        company().exec(Sql(ic ? "INSERT INTO MF_IC (IC_NO, IC_DD, VOH_ID) VALUES (?, ?, '01')"
                              : "INSERT INTO MF_MC (MC_NO, MC_DD, VOH_ID) VALUES (?, ?, '01')",
                           {no, kBillDate}));
        int itm = 0;
        for (const TransferLine& l : lines) {
            // The order must match both column lists below. The standard cost is appended last so
            // that the MC statement, which has no such column, can use the same first eight
            // values.
            QVariantList values{no, ++itm, l.prdNo, dv(l.qty), l.unit, l.wh1, l.wh2, dv(l.cst)};
            if (ic) values << dv(l.cstStd);
            company().exec(Sql(ic ? "INSERT INTO TF_IC (IC_NO, ITM, PRD_NO, QTY, UNIT, WH1, WH2, CST, CST_STD) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                  : "INSERT INTO TF_MC (MC_NO, ITM, PRD_NO, QTY, UNIT, WH1, WH2, CST) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                               values));
        }
    }
    // The gain account is stored in ACC_NO_D and the loss account in ACC_NO_C. Department D5 and
    // staff M7 are fixed and come back in the state and, for M7, as the object of lines on 1903.
    void adjustment(const char* no, const std::vector<AdjustmentLine>& lines, const char* gainAcc = "1901",
                    const char* lossAcc = "1902") {
        company().exec(Sql("INSERT INTO MF_IJ (IJ_NO, IJ_DD, IJ_REASON, DEP, MAN_NO, ACC_NO_D, ACC_NO_C) VALUES "
                           "(?, ?, 'R1', 'D5', 'M7', ?, ?)",
                           {no, kBillDate, gainAcc, lossAcc}));
        int itm = 0;
        for (const AdjustmentLine& l : lines)
            company().exec(Sql("INSERT INTO TF_IJ (IJ_NO, ITM, PRD_NO, QTY, UNIT, CST, CST_STD) VALUES (?, ?, ?, ?, ?, ?, ?)",
                               {no, ++itm, l.prdNo, dv(l.qty), l.unit, dv(l.cst), dv(l.cstStd)}));
    }
    void clearBills() {
        for (const char* t : {"MF_IC", "TF_IC", "MF_IJ", "TF_IJ", "MF_MC", "TF_MC"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
    }

    // Runs the bill kind's reader the way a generation does, on fresh work tables.
    bool read(const char* bilId, const char* bilNo, const std::function<void()>& beforeReading = {}) {
        // A new object for each read, so nothing of an earlier bill's lines or state is carried
        // over. Assertions made after a second read see the second bill.
        gen = std::make_unique<VoucherGeneration>(ctx());
        gen->var.reset();
        gen->var.BilId = QString::fromLatin1(bilId);
        gen->var.BilNo = QString::fromLatin1(bilNo);
        gen->var.BilDate = kDate;
        gen->var.MakNo = QStringLiteral("MK9");
        // Has to come before beforeReading, which inserts rows into these work tables.
        VoucherWorkTables(ctx(), true);
        if (beforeReading) beforeReading();
        EXPECT_TRUE(OpenBillTables(*gen));
        // Adjustments go through the reader for bills without a template, transfers through
        // ReadBill. The result is false when the bill gives no voucher, as the unbalanced
        // adjustments show.
        return IsTemplatelessBill(gen->var.BilId) ? ReadTemplatelessBill(*gen) : ReadBill(*gen);
    }
    // The reader's lines as "ITM DC ACC_NO AMTN", in their order.
    QStringList readerLines() const {
        QStringList out;
        for (const VoucherLine& l : gen->tables.Lines)
            out << QStringLiteral("%1 %2 %3 %4").arg(l.Itm).arg(l.Dc, l.AccNo, l.Amtn.toString());
        return out;
    }

    QString generateAdjustment(const char* no) {
        QString made;
        inBill([&] { GenerateBillVoucher(ctx(), QString(), QString(), QStringLiteral("IJ"), no, kDate, 0, made); });
        return made;
    }
    // Dereferences the last generation directly, so it needs a generateAdjustment before it. Copy
    // what must outlast the next generation.
    const TVohVar& lastState() { return LastVoucherGeneration(ctx())->var; }
    // The voucher's lines as "DC ACC_NO AMTN OBJ / remark", sorted.
    QStringList linesWithRemarks() {
        QStringList out;
        for (const VoucherLine& l : LastVoucherGeneration(ctx())->tables.Lines)
            out << QStringLiteral("%1 %2 %3 %4").arg(l.Dc, l.AccNo, l.Amtn.toString(), l.Obj).trimmed() +
                       QStringLiteral(" / ") + l.AccRem;
        out.sort();
        return out;
    }

    std::unique_ptr<VoucherGeneration> gen;
};

TEST_F(StockReadersTest, TransferOfOwnAccountProductsMovesStandardCostWithinEachStockAccount) {
    // The first line goes from W1 to W2; the later ones from other warehouses do not count.
    transfer("IC", "IC1",
             {{"P2", "2", "2", "W1", "W2", "20", "21"},
              {"P1", "1", "1", "W3", "W1", "10", "11"},
              {"P1", "3", "1", "W2", "W3", "5.5", "6"}});
    ASSERT_TRUE(read("IC", "IC1"));
    const TVohVar& v = gen->var;
    // Own-account lines are numbered from 21, debits before credits and by account within a side.
    // P1's two lines add up at standard cost, 10 + 5.5 = 15.5, not at their costs of 11 and 6. P2
    // is credited on 1406, the same account as its debit.
    EXPECT_EQ(readerLines(), (QStringList{"21 D 1405 15.5", "22 D 1406 20", "23 C 1405 15.5", "24 C 1406 20"}));
    EXPECT_EQ(v.ReaderLineCount, 4);
    EXPECT_EQ(v.ItemCount, 0);
    EXPECT_EQ(v.AmtnTotal, D("0"));
    // Taken from the first line, with the receiving warehouse W2 before the sending W1.
    EXPECT_EQ(v.Dep, "WH2dep;WH1dep");
    EXPECT_EQ(v.PrdNo, "P2");
    EXPECT_EQ(v.PrdQty, D("20"));  // two packages of ten
    EXPECT_EQ(v.ItemName, "Nut");
    EXPECT_EQ(v.BilDate, kBillDate);
    EXPECT_EQ(v.DocDate, kBillDate);
    for (const VoucherLine& l : gen->tables.Lines) {
        EXPECT_EQ(l.BilNo, "IC1");
        EXPECT_EQ(l.MakNo, "MK9");
        EXPECT_TRUE(l.AccRem.isEmpty());
        // Account 1406 is kept by product, yet a transfer's lines carry no object, unlike the
        // adjustment lines tested further down.
        EXPECT_TRUE(l.Obj.isEmpty());
    }
}

// The product under test costs 7 and has a standard cost of 5, and the total of 7 shows that the
// template gets the actual cost. P2 rides along and keeps its own lines at standard cost 20. With
// option "F" neither product posts by itself, so both costs go to the template: 7 + 21 = 28.
TEST_F(StockReadersTest, TransferLinesWithoutOwnStockAccountsAreLeftToTheTemplateAtTheirCost) {
    struct Case {
        const char* name;
        const char* option;  // VoucherLineOption
        const char* prdNo;
        int count;
        const char* total;
        QStringList lines;
    } cases[] = {
        {"no out account", "T", "P4", 1, "7", {"21 D 1406 20", "22 C 1406 20"}},
        {"no stock accounts", "T", "P3", 1, "7", {"21 D 1406 20", "22 C 1406 20"}},
        {"not in the product master", "T", "P404", 1, "7", {"21 D 1406 20", "22 C 1406 20"}},
        {"the company posts no product on its own accounts", "F", "P1", 2, "28", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBills();
        ctx().record.VoucherLineOption = QString::fromLatin1(c.option);
        transfer("IC", "IC1",
                 {{c.prdNo, "1", "1", "W1", "W2", "5", "7"}, {"P2", "1", "1", "W1", "W2", "20", "21"}});
        ASSERT_TRUE(read("IC", "IC1"));
        EXPECT_EQ(gen->var.ItemCount, c.count);
        EXPECT_EQ(gen->var.AmtnTotal, D(c.total));
        EXPECT_EQ(readerLines(), c.lines);
        EXPECT_EQ(gen->var.ReaderLineCount, int(c.lines.size()));
    }
}

TEST_F(StockReadersTest, McTransferOnlySumsItsCostForTheTemplate) {
    transfer("MC", "MC1",
             {{"P1", "2", "2", "W1", "W2", "0", "30"},
              {"P3", "1", "1", "W3", "W3", "0", "12.25"},
              {"P404", "1", "1", "W2", "W1", "0", "-2"}});
    ASSERT_TRUE(read("MC", "MC1"));
    const TVohVar& v = gen->var;
    EXPECT_TRUE(gen->tables.Lines.empty());
    EXPECT_EQ(v.ReaderLineCount, 0);
    // All three lines count, including the product missing from the master and the negative cost:
    // 30 + 12.25 - 2 = 40.25. P1 has its own stock accounts and the option is "T", but an MC
    // transfer makes no lines from them.
    EXPECT_EQ(v.ItemCount, 3);
    EXPECT_EQ(v.AmtnTotal, D("40.25"));
    EXPECT_EQ(v.Dep, "WH2dep;WH1dep");
    EXPECT_EQ(v.PrdNo, "P1");
    // Two packages of 12 bolts.
    EXPECT_EQ(v.PrdQty, D("24"));
    EXPECT_EQ(v.ItemName, "Bolt");
    EXPECT_EQ(v.DocDate, kBillDate);
}

TEST_F(StockReadersTest, TransfersWithoutLinesGiveOnlyTheirDates) {
    for (const char* bilId : {"IC", "MC"}) {
        SCOPED_TRACE(bilId);
        clearBills();
        transfer(bilId, "X1", {});
        ASSERT_TRUE(read(bilId, "X1"));
        EXPECT_TRUE(gen->tables.Lines.empty());
        EXPECT_EQ(gen->var.BilDate, kBillDate);
        EXPECT_EQ(gen->var.ItemCount, 0);
        EXPECT_TRUE(gen->var.Dep.isEmpty());
        EXPECT_TRUE(gen->var.PrdNo.isEmpty());
    }
}

TEST_F(StockReadersTest, CostSumsReplaceTheGroupedTableAndAddToTheRegroupedOne) {
    // What a table already holds: the grouping starts afresh, the regrouping adds to it.
    transfer("IC", "IC1", {{"P1", "1", "1", "W1", "W2", "10", "11"}});
    ASSERT_TRUE(read("IC", "IC1", [&] {
        company().exec(Sql("INSERT INTO Temp_VOH1 (DC, ACC_NO, CST_STD) VALUES ('D', '1000', 99)"));
    }));
    // The planted row on account 1000 is gone, so Temp_VOH1 was emptied before the bill was
    // grouped into it.
    EXPECT_EQ(readerLines(), (QStringList{"21 D 1405 10", "22 C 1405 10"}));

    adjustment("IJ1", {{"P3", "1", "8"}, {"P5", "2", "4"}});
    ASSERT_TRUE(read("IJ", "IJ1", [&] {
        // These rows survive and take their places in the order: D 1902 after D 1901, and C 1000
        // before C 1902. The bill itself adds 8 + 4 = 12 on 1901 and the offset of 12 on 1902.
        company().exec(Sql("INSERT INTO Temp_VOH2 (DC, ACC_NO, CST_STD) VALUES ('C', '1000', 5), ('D', '1902', 1)"));
    }));
    // The bill's sums by side and account after what was there, debits first, each by account.
    EXPECT_EQ(readerLines(), (QStringList{"1 D 1901 12", "2 D 1902 1", "3 C 1000 5", "4 C 1902 12"}));
}

// P1 is posted at standard cost on its own account and the others at cost, so the first case gives
// 10 on 1405, 5 + 7 = 12 on 1901 and an offset of 22. For losses the sides turn round: 10 and 5 +
// 2 = 7 are credited and 17 is debited. A line of no quantity follows the sign of its cost. When
// both directions are present and equal they balance each other and AmtnTotal is 0.
TEST_F(StockReadersTest, OneSidedAndBalancedAdjustmentsMakeTheirWholeVoucher) {
    struct Case {
        const char* name;
        std::vector<AdjustmentLine> lines;
        QStringList expected;
        const char* amtnTotal;
    } cases[] = {
        {"gains only: debits, the offset a credit on the loss account for the absolute costs",
         {{"P1", "2", "11", "10"}, {"P3", "1", "5", "4"}, {"P5", "3", "7"}, {"P5", "0", "0"}},
         {"C 1902 22", "D 1405 10", "D 1901 12"}, "22"},
        {"a gain of no quantity with a cost counts as a gain",
         {{"P3", "0", "6"}}, {"C 1902 6", "D 1901 6"}, "6"},
        {"losses only: credits, the offset a debit on the gain account",
         {{"P1", "-2", "-11", "-10"}, {"P3", "-1", "-5"}, {"P5", "0", "-2"}},
         {"C 1405 10", "C 1902 7", "D 1901 17"}, "17"},
        {"equal gain and loss totals: no offset", {{"P3", "2", "8"}, {"P5", "-1", "-8"}},
         {"C 1902 8", "D 1901 8"}, "0"},
        {"totals equal at the company's decimals, as the lines are written: no offset",
         {{"P3", "2", "8.004"}, {"P5", "-1", "-8.001"}}, {"C 1902 8", "D 1901 8"}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBills();
        adjustment("IJ1", c.lines);
        const QString made = generateAdjustment("IJ1");
        EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
        // The engine writes the voucher number back into the bill's head.
        EXPECT_EQ(text(Sql("SELECT VOH_NO FROM MF_IJ WHERE IJ_NO = 'IJ1'")), made);
        EXPECT_EQ(lastState().AmtnTotal, D(c.amtnTotal));
    }
}

TEST_F(StockReadersTest, AdjustmentTotalsAndTheHeadGoIntoTheState) {
    adjustment("IJ1", {{"P1", "2", "11", "10", "2"}, {"P3", "1", "5", "4"}, {"P5", "0", "0"}});
    ASSERT_FALSE(generateAdjustment("IJ1").isEmpty());
    const TVohVar& v = lastState();
    // The gain total uses actual costs, 11 + 5 = 16. The next two split what is posted: 10 is P1's
    // standard cost on its own account, 5 the cost of P3, which has none.
    EXPECT_EQ(v.IjGainCost, D("16"));
    EXPECT_EQ(v.IjLossCost, D("0"));
    EXPECT_EQ(v.AmtnStdCost, D("10"));
    EXPECT_EQ(v.AmtnNonStd, D("5"));
    // The line without quantity and cost is counted as well.
    EXPECT_EQ(v.ItemCount, 3);
    EXPECT_EQ(v.IjReason, "R1");
    EXPECT_EQ(v.Dep, "D5");
    EXPECT_EQ(v.StaffNo, "M7");
    EXPECT_EQ(v.BilDate, kBillDate);
    EXPECT_EQ(v.DocDate, kBillDate);
}

TEST_F(StockReadersTest, AdjustmentsThatCannotBalanceOrLackAnAccountGetNoVoucher) {
    struct Case {
        const char* name;
        std::vector<AdjustmentLine> lines;
        const char* gainAcc;
        // Gains and losses of different size have no offset account to take the rest, and a
        // single-sided bill needs both accounts, one for its lines and one for the offset.
        const char* lossAcc;
    } cases[] = {
        {"gain and loss totals differ", {{"P3", "2", "10"}, {"P5", "-1", "-8"}}, "1901", "1902"},
        {"no gain account", {{"P3", "2", "10"}}, "", "1902"},
        {"no loss account", {{"P3", "-2", "-10"}}, "1901", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter p;
        clearBills();
        adjustment("IJ1", c.lines, c.gainAcc, c.lossAcc);
        EXPECT_EQ(generateAdjustment("IJ1"), QString());
        EXPECT_EQ(count("VHED"), 0);
        EXPECT_TRUE(p.shown.isEmpty()) << p.shown.join(", ").toStdString();
        // The reader alone refuses the bill as well and leaves no lines behind, so the refusal
        // does not depend on the rest of the engine. No prompt was shown either.
        EXPECT_FALSE(read("IJ", "IJ1"));
        EXPECT_TRUE(gen->tables.Lines.empty());
    }
}

TEST_F(StockReadersTest, AccountsWithAnObjectKindGetALinePerBillLineWithItsRemark) {
    // 1406 keeps its lines by product, the offset account 1903 by staff; 1901 sums without remark.
    adjustment("IJ1", {{"P2", "2", "33", "30", "2"}, {"P2", "1", "22", "20"}, {"P3", "1", "5"}, {"P5", "2", "6"}},
               "1901", "1903");
    const QString made = generateAdjustment("IJ1");
    ASSERT_FALSE(made.isEmpty());
    // Two P2 lines stay apart on 1406, each with its product and remark, while 5 + 6 = 11 is
    // summed on 1901. The offset is 30 + 20 + 11 = 61, with the staff number from the head as
    // object and a remark that names the first product and the count of 4.
    EXPECT_EQ(linesWithRemarks(), (QStringList{QString::fromUtf8("C 1903 61 M7 / 盘盈Nut等4项"),
                                               QString::fromUtf8("D 1406 20 P2 / 盘盈Nut"),
                                               QString::fromUtf8("D 1406 30 P2 / 盘盈Nut"),
                                               QStringLiteral("D 1901 11 / ")}));
    // The product line's quantity in base units goes with its object.
    for (const VoucherLine& l : LastVoucherGeneration(ctx())->tables.Lines) {
        // ClsId1 holds the quantity as text. Both lines share the account, so the amount tells
        // them apart: 30 belongs to two packages of ten, 20 to one piece.
        if (l.AccNo == u"1406") EXPECT_EQ(*Decimal::parse(l.ClsId1), l.Amtn == D("30") ? D("20") : D("1"));
    }
}

TEST_F(StockReadersTest, SummaryRemarksByLanguage) {
    struct Case {
        int language;
        bool gains;
        const char* remark;
    } cases[] = {
        {0, true, "盘盈Washer等2项"}, {1, false, "盤虧Washer等2項"},
        {2, true, "Gain:WasherEtc2Items"}, {2, false, "Loss:WasherEtc2Items"},
        {7, true, "盘盈Washer2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remark);
        clearBills();
        ctx().record.LanguageNo = c.language;
        const char* sign = c.gains ? "" : "-";
        // Both strings must live until adjustment returns, because AdjustmentLine keeps only the
        // pointers from c_str.
        const std::string q = std::string(sign) + "1";
        const std::string cst = std::string(sign) + "4";
        // The remark is read from 1903, so that account has to be the one taking the offset: the
        // loss account for gains and the gain account for losses.
        adjustment("IJ1", {{"P3", q.c_str(), cst.c_str()}, {"P5", q.c_str(), cst.c_str()}}, c.gains ? "1901" : "1903",
                   c.gains ? "1903" : "1902");
        ASSERT_FALSE(generateAdjustment("IJ1").isEmpty());
        EXPECT_EQ(lineRemark("1903"), QString::fromUtf8(c.remark));
        EXPECT_EQ(c.gains ? lastState().IjGainRemark : lastState().IjLossRemark, QString::fromUtf8(c.remark));
        // The remark of the other direction stays empty, as the bill has lines of one sign only.
        EXPECT_TRUE((c.gains ? lastState().IjLossRemark : lastState().IjGainRemark).isEmpty());
    }
}
