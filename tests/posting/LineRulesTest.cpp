// The bill-kind catalogue, the line-rule tables and their interpreter on lines in memory.
#include <gtest/gtest.h>

#include "Prompt.h"
#include "TestCompany.h"
#include "posting/BillKinds.h"
#include "posting/LineRules.h"
#include "posting/VoucherLines.h"
#include "posting/VoucherWriter.h"

using namespace qen;

TEST(BillKindsTest, TablesByBillIdAndLine) {
    struct Case {
        const char* bilId;
        int itm;
        const char *head, *body, *third;
    } cases[] = {
        {"R2", 3, "MF_CHK", "TF_CHK", ""},  {"R2", 0, "MF_TCHK", "TF_TCHK", "MF_CHK"}, {"R22", 0, "MF_TCHK", "TF_TCHK", "MF_CHK"},
        {"R0", 0, "", "", ""},              {"F2", 4, "MF_FX", "TF_FX", "TF_EXP"},     {"F2", 0, "MF_BD", "TF_BD", "MF_FX"},
        {"PT", 0, "MF_QEN", "TF_QEN", ""},  {"MM", 0, "MF_MM", "", ""},                {"DR", 0, "", "", ""},
        {"CP", 0, "MF_CLS", "TF_CLS", ""},  {"KM", 0, "MF_KP", "TF_KP", ""},           {"R", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        const BillTables t = ChooseBillTables(c.bilId, c.itm);
        EXPECT_EQ(t.head, c.head) << c.bilId << " " << c.itm;
        EXPECT_EQ(t.body, c.body) << c.bilId << " " << c.itm;
        EXPECT_EQ(t.third, c.third) << c.bilId << " " << c.itm;
    }
    // The first key value is not always the bill id: PT is stored under '2' in MF_QEN. An id that
    // does not belong to the table gives an empty list, as SA does here, and MF_CHK1 has a key of
    // one value only.
    EXPECT_EQ(BillHeadKeyValues("MF_QEN", "PT", "P1"), (QVariantList{"2", "P1"}));
    EXPECT_EQ(BillHeadKeyValues("MF_QEN", "SA", "P1"), QVariantList());
    EXPECT_EQ(BillHeadKeyValues("MF_CLS", "CP", "C1"), (QVariantList{"2", "C1"}));
    EXPECT_EQ(BillHeadKeyValues("MF_CHK", "R3", "N1"), (QVariantList{"0", "N1"}));
    EXPECT_EQ(BillHeadKeyValues("MF_CHK1", "KL", "K1"), QVariantList{"K1"});
    EXPECT_EQ(BillReaderName("MF_TCHK", "R8", false), "ReadDiscountSlip");
    EXPECT_EQ(BillReaderName("MF_FX", "F1", true), "ReadAssetPurchase");
    EXPECT_TRUE(IsTemplatelessBill("BT"));
    EXPECT_FALSE(IsTemplatelessBill("T")) << "whole ids only";
}

TEST(LineRuleTablesTest, EveryNameIsKnownAndMistakesAreNamed) {
    // The tables in use must pass their own check, so a misspelt flag, amount or helper name in a
    // new rule fails here.
    EXPECT_EQ(CheckLineRuleTables(LineRuleTables()), QStringList());
    // Each row holds a planted mistake. The last repeats position 3 and also carries "Dance" and
    // 'X', yet one problem, the repeated position, is expected for it, which keeps the count at
    // four.
    const std::vector<LineRuleTable> bad = {
        {"XX", true, {
            {1, "NoSuchFlag", "", 'D', "AmtnTotal", "", ForeignIf::Always, LineRate::None, ""},
            {2, "", "", 'C', "AmtnTotal+Nothing", "", ForeignIf::Always, LineRate::None, ""},
            {3, "", "", 'C', "AmtnTotal", "", ForeignIf::Always, LineRate::None, "SetPartyLineRemark"},
            {3, "", "Dance", 'X', "AmtnTotal", "", ForeignIf::Always, LineRate::None, ""},
        }},
    };
    const QStringList problems = CheckLineRuleTables(bad);
    // The problems are read by index below, so a wrong count has to stop the test.
    ASSERT_EQ(problems.size(), 4) << problems.join("\n").toStdString();
    EXPECT_TRUE(problems[0].contains("NoSuchFlag"));
    EXPECT_TRUE(problems[1].contains("Nothing"));
    EXPECT_TRUE(problems[2].contains("SetPartyLineRemark"));
    EXPECT_TRUE(problems[3].contains("twice"));
    // Pointers are compared, so R5 and R4 must share one and the same rule table and not two equal
    // ones.
    EXPECT_EQ(FindLineRule("R5"), FindLineRule("R4"));
    EXPECT_EQ(FindLineRule("KM"), FindLineRule("KL"));
    EXPECT_EQ(FindLineRule("BT"), nullptr);
    // An id is matched whole; a piece of text that runs across a comma must find no table.
    EXPECT_EQ(FindLineRule("4,R"), nullptr);
}

class LineRulesTest : public test::CompanyTest {
protected:
    // `count` empty template lines after `readerLines` lines of the reader.
    VoucherGeneration& lines(int count, int readerLines = 0) {
        // Each call replaces the generation held by the fixture, so a reference returned by an
        // earlier call must not be used after the next one.
        g = std::make_unique<VoucherGeneration>(ctx());
        g->var.reset();
        for (int i = 0; i < readerLines + count; ++i) g->tables.Lines.push_back({});
        // Tells the rules where the template lines begin; template position n is then line
        // ReaderLineCount + n.
        g->var.ReaderLineCount = readerLines;
        return *g;
    }
    // Positions count from 1 and include the reader's lines. A position outside the list throws
    // instead of reading past its end.
    const VoucherLine& at(int position) { return g->tables.Lines.at(size_t(position - 1)); }
    std::unique_ptr<VoucherGeneration> g;
};

TEST_F(LineRulesTest, ReceiptPositionsAndForeignRates) {
    // The rate is total / foreign to four decimals: 3000 / 100 = 30, and 312345670 / 10000000 =
    // 31.234567 becomes 31.2346. With no foreign amount the rate has to be 0, not a division by
    // zero.
    struct Case {
        const char* what;
        const char* rtId;
        int total, foreign;
        int advancePosition;
        const char* rate;
    } cases[] = {
        {"rate to four decimals", "", 3000, 100, 4, "30"},
        {"advance used as credit", "T", 3000, 100, 12, "30"},
        {"rounded rate", "", 312345670, 10000000, 4, "31.2346"},
        {"no foreign amount", "", 3000, 0, 4, "0"},
    };
    for (const Case& c : cases) {
        // Two reader lines come first, which is why 2 is added to each template position below.
        VoucherGeneration& gen = lines(12, 2);
        gen.var.RtId = c.rtId;
        gen.var.AmtnTotal = Decimal(c.total);
        gen.var.AmtTotal = Decimal(c.foreign);
        gen.var.AmtnIrp = Decimal(7);
        RunLineRule(gen, *FindLineRule("RT"));
        EXPECT_TRUE(at(1).Dc.isEmpty() && at(2).Dc.isEmpty()) << c.what << ": the reader's lines are skipped";
        const VoucherLine& credit = at(2 + 9);
        EXPECT_EQ(credit.Dc, "C") << c.what;
        EXPECT_EQ(credit.Amtn, Decimal(c.total)) << c.what;
        EXPECT_EQ(credit.Amt, Decimal(c.foreign)) << c.what;
        // Compared as text, so the number of decimals shown counts too, not only the value.
        EXPECT_EQ(credit.ExcRto.toString(), c.rate) << c.what;
        EXPECT_EQ(at(2 + c.advancePosition).Amtn, Decimal(7)) << c.what;
        // The advance belongs on position 4 or on 12, depending on RtId. The position not used
        // must stay at 0, or the 7 would be posted twice.
        EXPECT_EQ(at(2 + (c.advancePosition == 4 ? 12 : 4)).Amtn, Decimal(0)) << c.what;
        EXPECT_EQ(at(2 + 2).ClearChkNo, "T") << c.what << ": the bank line";
    }
}

TEST_F(LineRulesTest, BalanceCheckSortsDepartmentsAndRefuses) {
    company().exec("INSERT INTO ACCN (ACC_NO, CLS) VALUES ('A', '0'), ('B', '0')");
    VoucherGeneration& gen = lines(0);
    gen.var.BilId = "IC";
    // Two departments in one value: the lines expected below put the debit on D1 and the credits
    // on D2.
    gen.var.Dep = "D1;D2";
    const auto add = [&](const char* dc, const char* acc, int amtn) {
        VoucherLine l;
        l.Dc = dc;
        l.AccNo = acc;
        l.Amtn = Decimal(amtn);
        gen.tables.Lines.push_back(l);
    };
    // Of these five lines, the one with amount 0 and the one without account are dropped. The
    // debit of -60 turns into a credit of 60, so 100 in debits meets 40 + 60 in credits. The debit
    // moves to the front, although it was added last.
    add("C", "A", 40);
    add("D", "B", 0);
    add("C", "", 9);
    add("D", "A", -60);  // becomes a credit of 60
    add("D", "B", 100);
    ScriptedPrompter p;
    ASSERT_TRUE(CheckVoucherBalance(gen)) << p.shown.join("\n").toStdString();
    ASSERT_EQ(gen.tables.Lines.size(), 3u);
    // The count has to follow the lines that were dropped.
    EXPECT_EQ(gen.var.LineCount, 3);
    // The fields are joined to be compared in one go: "DBD1" is debit, account B, department D1,
    // and "CAD240" below is credit, account A, department D2, amount 40.
    EXPECT_EQ(at(1).Dc + at(1).AccNo + at(1).Dep, "DBD1");
    EXPECT_EQ(at(2).Dc + at(2).AccNo + at(2).Dep + at(2).Amtn.toString(), "CAD240") << "credits keep their order";
    EXPECT_EQ(at(3).Dc + at(3).AccNo + at(3).Dep + at(3).Amtn.toString(), "CAD260");
}

TEST_F(LineRulesTest, HelpersFillObjectsAndRemarks) {
    // The three accounts differ in SW_OBJ, which selects what is put on the line: the quantity for
    // '6', the net amount for '8', and the cash or bank account for '4'.
    company().exec("INSERT INTO ACCN (ACC_NO, CLS, SW_OBJ) VALUES ('P', '0', '6'), ('I', '0', '8'), ('K', '0', '4')");
    company().exec("INSERT INTO BACC (BACC_NO, BACC_TYPE, ACC_NO, ID_CODE) VALUES ('B1', '1', 'KB', 'ID-1'), "
                   "('C1', '2', 'K', NULL), ('NB', '1', 'K', 'ID-9')");
    // The remark texts expected below are the English ones, so the language has to be set before
    // any helper runs.
    ctx().record.LanguageNo = 2;
    VoucherGeneration& gen = lines(0);
    TVohVar& v = gen.var;
    // The quantity is negative on purpose: the line shows it without its sign and with two
    // decimals, as "2.50".
    v.PrdQty = Decimal::fromString("-2.5");
    v.AmtnNet = Decimal::fromString("12345.6");
    // Bank account B1 belongs to ledger account KB and cash account C1 to K. With both set, a line
    // on K must pick C1.
    v.BaccNo = "B1";
    v.CaccNo = "C1";
    v.ChkNo = "N1";
    v.ChkCount = 3;
    // The note has a bank account of its own, so its remark must show ID-9 and not the ID-1 of B1.
    v.NoteBaccNo = "NB";
    v.ItemName = "Bolt";
    v.ItemCount = 1;
    v.DisBeginDate = QDate(2024, 1, 1);
    v.DisEndDate = QDate(2024, 1, 31);

    // One line passes through all the helpers in turn, so the checks also show what each one
    // overwrites: the object goes from C1 to NB, and the bank remark gives way to "Bolt" and then
    // to the period.
    VoucherLine l;
    SetLineAccount(gen, l, "P");
    EXPECT_EQ(l.ObjKnd + " " + l.ClsId1, "6 2.50");
    SetLineAccount(gen, l, "I");
    EXPECT_EQ(l.ClsId1, "12345.60");
    SetLineAccount(gen, l, "K");
    EXPECT_EQ(l.Obj, "C1") << "both accounts set, the line on the cash account's ledger account";
    SetNoteBankLine(gen, l);
    EXPECT_EQ(l.AccRem, "Bank_ID:ID-9,CheckNo:N1etc. 3 set");
    EXPECT_EQ(l.Obj, "NB");
    SetProductRemark(gen, l);
    EXPECT_EQ(l.AccRem, "Bolt");
    AppendBillRemark(gen, l);
    EXPECT_EQ(l.AccRem, "Bolt") << "a blank head remark adds nothing";
    SetPeriodRemark(gen, l);
    EXPECT_EQ(l.AccRem, "period:2024/01/01 to 2024/01/31");
}
