// Line rules of the suite's bills (trade, asset changes, manufacturing) on lines in memory, and
// the helpers they add: the linked-bill remark, the asset change line, the produced product.
#include <algorithm>
#include <gtest/gtest.h>

#include "TestCompany.h"
#include "posting/LineRules.h"
#include "posting/TradeLineRules.h"
#include "posting/VoucherLines.h"

using namespace qen;

namespace qen {
// Googletest finds this overload by argument-dependent lookup, so it has to sit in Decimal's own
// namespace. With it a failed comparison prints the number itself instead of a dump of the
// object's bytes.
static void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
}  // namespace qen

namespace {

// Sets state fields by name: amounts, flags ("1" set) and texts, as "Name=Value;Name=Value".
void setState(TVohVar& v, const QString& assignments) {
    // Empty parts are skipped, so an empty assignment text or a trailing semicolon sets nothing
    // and raises no failure.
    for (const QString& a : assignments.split(u';', Qt::SkipEmptyParts)) {
        // The value is everything after the first equals sign, so it may contain further ones, and
        // "InvNo=" gives an empty text. The name is trimmed, the value is not: a space after the
        // sign becomes part of it.
        const QString name = a.section(u'=', 0, 0).trimmed(), value = a.section(u'=', 1);
        // The lookups are tried in the order amount, flag, text, and the first that knows the name
        // decides how the value is read. They hand out pointers into the state, the first two as
        // const; the cast is valid because v itself is not const. A name that none of them knows
        // fails the test, so a typing error in a case cannot pass unnoticed.
        if (const Decimal* d = v.amount(name))
            *const_cast<Decimal*>(d) = Decimal::fromString(value);
        else if (const bool* f = v.flag(name))
            *const_cast<bool*>(f) = value == u"1";
        else if (QString* t = v.text(name))
            *t = value;
        else
            ADD_FAILURE() << "no state field " << name.toStdString();
    }
}

}  // namespace

TEST(TradeLineRuleTablesTest, DispatchAndCountingOfEveryKind) {
    // The check returns its findings as a list of texts, so an empty list means that it found
    // nothing wrong with the tables.
    EXPECT_EQ(CheckLineRuleTables(TradeLineRuleTables()), QStringList());
    EXPECT_EQ(CheckLineRuleTables(AssetManufacturingLineRuleTables()), QStringList());
    const struct {
        const char* ids;
        // True for kinds whose position 1 is the first line after the reader's own lines: with two
        // reader lines it is index 2 of the voucher.
        bool afterReaderLines;
    } kinds[] = {
        {"SA,SB,SD,PC,PB,PD,BN,BB,LN,LB,IC,LZ,F2,F4,F5,F6,F7,MB,MD,ML,MT", true},
        {"SO,SR,PO,PR,TW,TB,MM,MC,TC,BW", false},
    };
    for (const auto& k : kinds) {
        for (const QString& id : QString(k.ids).split(u',')) {
            const LineRuleTable* t = FindLineRule(id);
            // Has to end the test on null, because the next checks read through the pointer.
            ASSERT_NE(t, nullptr) << id.toStdString();
            // Comparing the whole id text shows that the table found serves this one kind and is
            // not shared with others.
            EXPECT_EQ(QString(t->bilIds), id);
            EXPECT_EQ(t->afterReaderLines, k.afterReaderLines) << id.toStdString();
        }
    }
    EXPECT_EQ(QString(FindLineRule("RT")->bilIds), "RT") << "the module's own kinds keep their rules";

    // Each line carries one kind of defect in its action text: a case number that is a word, an
    // unknown state field, a direction other than In or Out, and again an unknown field. The
    // checks below rely on the problems coming back in this line order.
    const std::vector<LineRuleTable> bad = {
        {"XX", true, {
            {1, "", "", 'D', "Change", "", ForeignIf::Always, LineRate::None, "SetExpenseLineRemark(six,LinkedId1,LinkedNo1)"},
            {2, "Changed", "", 'D', "HeadCost", "", ForeignIf::Always, LineRate::None, "SetExpenseLineRemark(6,LinkedId1,Nope)"},
            {3, "", "", 'C', "AmtnTotal", "", ForeignIf::Always, LineRate::None, "ProductStockAccount(Sideways)"},
            {4, "", "", 'C', "AmtnTotal", "", ForeignIf::Always, LineRate::None, "AccNoIfEmpty(Nothing);ClearLineObject(1)"},
        }},
    };
    const QStringList problems = CheckLineRuleTables(bad);
    // The size is asserted first because the list is indexed up to 3 afterwards. Four is exact:
    // the last line holds two calls but may add just one problem.
    ASSERT_EQ(problems.size(), 4) << problems.join("\n").toStdString();
    EXPECT_TRUE(problems[0].contains("case number"));
    EXPECT_TRUE(problems[1].contains("Nope"));
    EXPECT_TRUE(problems[2].contains("In or Out"));
    EXPECT_TRUE(problems[3].contains("Nothing"));
}

// Keeps the generation under test in g, so that lines(), at() and the test bodies work on the same
// voucher lines. Tests call lines() first, then set the state and tables, run the rule and read
// the result through at().
class TradeLineRulesTest : public test::CompanyTest {
protected:
    // `count` empty template lines after `readerLines` lines of the reader.
    VoucherGeneration& lines(int count, int readerLines = 0) {
        // Replaces the generation of the previous case. References obtained from an earlier
        // lines() or at() call are dead from here on.
        g = std::make_unique<VoucherGeneration>(ctx());
        g->var.reset();
        for (int i = 0; i < readerLines + count; ++i) g->tables.Lines.push_back({});
        // Tells the rule, and at(), where the template lines begin. All lines are equally empty,
        // so this count is what sets the two groups apart.
        g->var.ReaderLineCount = readerLines;
        return *g;
    }
    // The template line at a position of the rule.
    const VoucherLine& at(int position) {
        // Positions start at 1, hence the minus 1: with 2 reader lines, position 3 is index 4. The
        // reader lines are added for any kind, so kinds that count from the first line are run
        // here without reader lines.
        return g->tables.Lines.at(size_t(g->var.ReaderLineCount + position - 1));
    }
    // The table is opened but not placed on a record; the caller does that with findKey, giving
    // the values in the order of `keys`, and takes over ownership.
    std::unique_ptr<MSQLTable> openTable(const char* name, const char* keys) {
        auto t = std::make_unique<MSQLTable>(ctx().orvDataName(), name, keys);
        t->keyRecordOnly = true;
        t->open();
        return t;
    }
    std::unique_ptr<VoucherGeneration> g;
};

// What a filled template line should hold. A position missing from a case's list is a statement
// too: the rule must not touch that line.
struct Expect {
    int position;
    char dc;
    const char* amtn;
    // The default is compared as well in the test of positions, so leaving it out demands a
    // foreign amount of 0. The asset change test does not look at it.
    const char* amt = "0";
    // An empty text is not the same as null: it demands that the remark is empty, as for the tax
    // line of a purchase without invoice number.
    const char* rem = nullptr;  // null: not checked
    const char* acc = nullptr;
};

TEST_F(TradeLineRulesTest, PositionsBySwitchesAndSettings) {
    // Chooses the English remark texts, which the expected "Invoice_No:INV1" and "Name:Lathe"
    // depend on.
    ctx().record.LanguageNo = 2;
    const struct {
        const char* what;
        const char* bilId;
        // The template may be shorter than the rule. The purchase without the option has 2 lines
        // although the rule reaches position 9 in the case before it, and the positions beyond the
        // end have to be passed over.
        int readerLines, templateLines;
        // The mode moves amounts between positions: AmtnNonStd=70 of the BN bill goes to position
        // 5 under mode 2, to position 4 under mode 1 and to none under mode 3, while AmtnDiffD
        // stays on position 6.
        const char *mode, *option, *state;
        // In the first sale LinkedByParty1 keeps position 6 untouched, as the reader wrote those
        // lines, and AmtnLinkedGross2=20 goes to position 12. The second sale turns this round: 30
        // on position 6, nothing on 12. It also lacks UseTemplateLine, so position 9 stays empty
        // in spite of AmtnNet=150. For the asset sale position 1 is what remains of the value:
        // 1000 - 100 - 300 = 600.
        std::vector<Expect> filled;  // every other position stays as the template made it
    } cases[] = {
        {"sale whose linked income bill got its own receivable lines", "SA", 2, 12, "1", "",
         "AmtnBc=100;AmtBc=10;AmtnArp=50;AmtnLinkedGross1=30;AmtnLinkedGross2=20;AmtnNet=150;UseTemplateLine=1;"
         "LinkedByParty1=1",
         {{1, 'D', "100", "10"}, {2, 'D', "0"}, {3, 'D', "0"}, {4, 'D', "0"}, {5, 'D', "50"}, {7, 'D', "0"},
          {8, 'D', "0"}, {9, 'C', "150"}, {10, 'C', "0"}, {11, 'C', "0"}, {12, 'C', "20"}}},
        {"sale with the linked receivable on the template", "SA", 0, 12, "1", "",
         "AmtnLinkedGross1=30;AmtnNet=150;LinkedByParty2=1",
         {{1, 'D', "0"}, {2, 'D', "0"}, {3, 'D', "0"}, {4, 'D', "0"}, {5, 'D', "0"}, {6, 'D', "30"}, {7, 'D', "0"},
          {8, 'D', "0"}, {10, 'C', "0"}, {11, 'C', "0"}}},
        {"purchase under the own-stock-account option", "PC", 1, 9, "1", "T", "AmtnNet=200;Tax=20;UseTemplateLine=1",
         {{2, 'D', "20"}, {3, 'D', "0"}, {5, 'D', "0"}, {7, 'D', "0"}, {8, 'C', "0"}, {9, 'C', "0"}}},
        {"purchase without the option", "PC", 0, 2, "1", "", "AmtnNet=200;AmtNet=20;Tax=20;UseTemplateLine=1",
         {{1, 'D', "200", "20"}, {2, 'D', "20"}}},
        {"purchase whose tax is not invoiced yet", "PC", 0, 7, "1", "", "Tax=20;TaxUninvoiced=1;InvNo=",
         {{3, 'D', "0"}, {5, 'D', "0"}, {6, 'D', "20", "0", ""}, {7, 'D', "0"}}},
        {"borrowing under mode 2", "BN", 0, 6, "2", "", "AmtnNonStd=70;AmtnDiffD=5",
         {{1, 'D', "0"}, {2, 'D', "0"}, {3, 'D', "0"}, {5, 'D', "70"}, {6, 'D', "5"}}},
        {"borrowing under mode 1", "BN", 0, 6, "1", "", "AmtnNonStd=70;AmtnDiffD=5",
         {{1, 'D', "0"}, {2, 'D', "0"}, {3, 'D', "0"}, {4, 'D', "70"}, {6, 'D', "5"}}},
        {"borrowing under another mode", "BN", 0, 6, "3", "", "AmtnNonStd=70;AmtnDiffD=5",
         {{1, 'D', "0"}, {2, 'D', "0"}, {3, 'D', "0"}, {6, 'D', "5"}}},
        {"TC bill in a currency", "TC", 0, 6, "1", "", "AmtnArp=100;AmtArp=9;AmtnNet=90;AmtNet=8;Tax=10",
         {{1, 'D', "0"}, {2, 'D', "0"}, {3, 'D', "0"}, {4, 'D', "100", "0"}, {5, 'C', "90", "0"}, {6, 'C', "10"}}},
        {"purchase return's goods line", "PB", 0, 7, "1", "", "AmtnNet=80;UseTemplateLine=1;InvNo=INV1;ItemName=Bolt",
         {{1, 'D', "0"}, {2, 'D', "0"}, {3, 'D', "0"}, {4, 'D', "0"}, {5, 'D', "0"}, {6, 'C', "0"},
          {7, 'C', "80", "0", "Invoice_No:INV1"}}},
        {"stock transfer under mode 2", "IC", 1, 4, "2", "", "AmtnTotal=40",
         {{1, 'D', "40"}, {3, 'C', "40"}}},
        {"stock transfer under another mode", "MC", 0, 4, "", "", "AmtnTotal=40",
         {{2, 'D', "40"}, {4, 'C', "40"}}},
        {"asset sold at a loss", "F5", 1, 4, "1", "",
         "AmtnFx=1000;AmtnDepreciation=100;AmtnShare=300;AccNoFx=FX;AccNoFy=FY;AccNoShare=SH;FxName=Lathe",
         {{1, 'D', "600"}, {2, 'D', "100", "0", nullptr, "FY"}, {3, 'D', "300", "0", nullptr, "SH"},
          {4, 'C', "1000", "0", "Name:Lathe", "FX"}}},
        {"material issue", "ML", 1, 2, "1", "", "AmtnTotal=40;AccNoProduct=P1;ItemName=Steel",
         {{1, 'D', "40", "0", "Steel", "P1"}}},
        {"material return", "MT", 0, 2, "1", "", "AmtnTotal=40;AccNoProduct=P1;ItemName=Steel",
         {{2, 'C', "40", "0", "Steel", "P1"}}},
    };
    for (const auto& c : cases) {
        // Both settings live in the shared context and outlast a case, so they are set anew each
        // time, even when empty.
        ctx().record.StockVoucherMode = c.mode;
        ctx().record.VoucherLineOption = c.option;
        VoucherGeneration& gen = lines(c.templateLines, c.readerLines);
        gen.var.BilId = c.bilId;
        // Has to follow lines(), which resets the state.
        setState(gen.var, c.state);
        ASSERT_NE(FindLineRule(c.bilId), nullptr) << c.what;
        RunLineRule(gen, *FindLineRule(c.bilId));
        for (int i = 0; i < c.readerLines; ++i)
            EXPECT_TRUE(gen.tables.Lines[size_t(i)].Dc.isEmpty()) << c.what << ": reader line " << i + 1;
        // Walks over all template positions, not just the expected ones, so a rule that fills a
        // line too many fails as well.
        for (int p = 1; p <= c.templateLines; ++p) {
            const VoucherLine& l = at(p);
            const auto e = std::find_if(c.filled.begin(), c.filled.end(), [&](const Expect& x) { return x.position == p; });
            if (e == c.filled.end()) {
                // The side is what tells an untouched line from one filled with 0: the latter has
                // its Dc set and is listed in the case with amount "0".
                EXPECT_TRUE(l.Dc.isEmpty() && l.Amtn.isZero()) << c.what << ": position " << p << " left alone";
                continue;
            }
            EXPECT_EQ(l.Dc, QString(QChar(e->dc))) << c.what << ": position " << p;
            EXPECT_EQ(l.Amtn, Decimal::fromString(e->amtn)) << c.what << ": position " << p;
            EXPECT_EQ(l.Amt, Decimal::fromString(e->amt)) << c.what << ": position " << p;
            if (e->rem) EXPECT_EQ(l.AccRem, e->rem) << c.what << ": position " << p;
            if (e->acc) EXPECT_EQ(l.AccNo, e->acc) << c.what << ": position " << p;
        }
    }
}

// TF_FX as the asset change line.
TEST_F(TradeLineRulesTest, AssetChangeLineDecidesTheValueLines) {
    // SW_OBJ '3' makes lines on FX carry an object, which the last check of this test reads; SH
    // and FY carry none.
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, CLS, SW_OBJ) VALUES ('FX', '0', '3'), ('SH', '0', ''), ('FY', '0', '')"));
    ctx().record.LanguageNo = 2;
    const struct {
        const char* what;
        const char *oldValue, *newValue, *shareOld, *shareNew, *restOld, *restNew;
        // Raising the value from 1000 to 1500 gives 500 on position 1, and position 4 balances it
        // together with the share: 500 + 50 = 550. The 50 is AmtnShare from the state and not the
        // difference of the share columns, as the last case shows: its shares are equal and
        // position 2 still gets 50. Positions 3 and 5 carry the depreciation of 25 whether or not
        // anything changed. A change of 0.004 counts as none, so positions 1, 2 and 4 stay empty.
        std::vector<Expect> filled;
    } cases[] = {
        {"nothing changed", "1000", "1000", "100", "100", "900", "900", {{3, 'D', "25"}, {5, 'C', "25"}}},
        {"a difference below the company's decimals", "1000", "1000.004", "100", "100", "900", "900.001",
         {{3, 'D', "25"}, {5, 'C', "25"}}},
        {"value raised by 500", "1000", "1500", "100", "150", "900", "1350",
         {{1, 'D', "500", "0", "Name:Lathe", "FX"}, {2, 'D', "50", "0", nullptr, "SH"}, {3, 'D', "25", "0", nullptr, "FY"},
          {4, 'C', "550"}, {5, 'C', "25", "0", nullptr, "SH"}}},
        {"only the rest changed", "1000", "1000", "100", "100", "900", "800",
         {{1, 'D', "0"}, {2, 'D', "50"}, {3, 'D', "25"}, {4, 'C', "50"}, {5, 'C', "25"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The rows of earlier cases stay in the table, so each case needs a number of its own.
        const QString fxNo = QStringLiteral("FX%1").arg(++n);
        company().exec(Sql("INSERT INTO TF_FX (FX_NO, ITM, AMTN_OLD, AMTN_NEW, AMTN_SHARE_OLD, AMTN_SHARE_NEW, "
                           "AMTN_REST_OLD, AMTN_REST_NEW) VALUES (?, 1, ?, ?, ?, ?, ?, ?)",
                           {fxNo, Decimal::fromString(c.oldValue).toVariant(), Decimal::fromString(c.newValue).toVariant(),
                            Decimal::fromString(c.shareOld).toVariant(), Decimal::fromString(c.shareNew).toVariant(),
                            Decimal::fromString(c.restOld).toVariant(), Decimal::fromString(c.restNew).toVariant()}));
        VoucherGeneration& gen = lines(5, 1);
        gen.var.BilId = "F2";
        setState(gen.var, "AmtnShare=50;AmtnDepreciation=25;AccNoFx=FX;AccNoShare=SH;AccNoFy=FY;FxName=Lathe;StaffNo=S1");
        gen.tables.BodyTableName = "TF_FX";
        gen.tables.BodyTable = openTable("TF_FX", "FX_NO;ITM");
        // The rule takes the old and new values from the record the body table stands on, so the
        // table must be placed before the rule runs.
        ASSERT_TRUE(gen.tables.BodyTable->findKey({fxNo, 1}));
        RunLineRule(gen, *FindLineRule("F2"));
        for (int p = 1; p <= 5; ++p) {
            const VoucherLine& l = at(p);
            const auto e = std::find_if(c.filled.begin(), c.filled.end(), [&](const Expect& x) { return x.position == p; });
            if (e == c.filled.end()) {
                EXPECT_TRUE(l.Dc.isEmpty() && l.AccNo.isEmpty()) << c.what << ": position " << p << " left alone";
                continue;
            }
            EXPECT_EQ(l.Dc, QString(QChar(e->dc))) << c.what << ": position " << p;
            EXPECT_EQ(l.Amtn, Decimal::fromString(e->amtn)) << c.what << ": position " << p;
            if (e->rem) EXPECT_EQ(l.AccRem, e->rem) << c.what << ": position " << p;
            if (e->acc) EXPECT_EQ(l.AccNo, e->acc) << c.what << ": position " << p;
        }
    }
    // g still holds the last case here, so this reads position 1 of "only the rest changed":
    // object kind 3 from the account FX, object S1 from StaffNo.
    EXPECT_EQ(at(1).ObjKnd + at(1).Obj, "3S1") << "the asset account's object after the name remark";
}

// The produced product of MB and MD comes from the head record; MD's product line takes the head's cost.
TEST_F(TradeLineRulesTest, ProductLineOfProductionBills) {
    // The cost of 700 on B1 differs from the AmtnTotal of 300 set below, so the MB cases show that
    // this kind does not take the head's cost, while D1 must give 640.
    company().exec(Sql("INSERT INTO MF_MB (MB_ID, MB_NO, MRP_NO, CST) VALUES ('MB', 'B1', 'OWN', 700), "
                       "('MD', 'D1', 'OWN', 640), ('MD', 'D2', 'PLAIN', 90)"));
    // PLAIN has an out account but no in account. Its MD case still expects the general product
    // account PROD, so one account alone does not count as own stock accounts.
    company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, ACC_NO_IN, ACC_NO_OUT) VALUES ('OWN', 'Gear', 'IN1', 'OUT1'), "
                       "('PLAIN', 'Pin', NULL, 'OUT2')"));
    const struct {
        const char* what;
        const char *bilId, *bilNo, *option, *templateAccount;
        // The product stands on position 1 as a debit for MB and on position 3 as a credit for MD.
        int position;
        const char *amtn, *acc;
    } cases[] = {
        {"own stock accounts over the template's", "MB", "B1", "T", "TPL", 1, "300", "IN1"},
        {"without the option the template's account stays", "MB", "B1", "", "TPL", 1, "300", "TPL"},
        {"an empty account takes the product account", "MB", "B1", "", "", 1, "300", "PROD"},
        {"reverse: the head's cost on the out account", "MD", "D1", "T", "TPL", 3, "640", "OUT1"},
        {"reverse of a product with one account", "MD", "D2", "T", "", 3, "90", "PROD"},
        {"reverse whose head is not found keeps 0", "MD", "D9", "T", "", 3, "0", "PROD"},
    };
    for (const auto& c : cases) {
        ctx().record.VoucherLineOption = c.option;
        VoucherGeneration& gen = lines(8, 2);
        setState(gen.var, QStringLiteral("BilId=%1;BilNo=%2;AmtnTotal=300;AccNoProduct=PROD;ItemName=Gear;CstMake=7;"
                                         "AccNoMake=MK")
                              .arg(c.bilId, c.bilNo));
        // The template's account is input to the rule, so it is set before the run. The index is
        // worked out as in at(), which returns a const line and cannot be used for writing.
        gen.tables.Lines[size_t(2 + c.position - 1)].AccNo = c.templateAccount;
        gen.tables.HeadTableName = "MF_MB";
        gen.tables.HeadTable = openTable("MF_MB", "MB_ID;MB_NO");
        // The result is left unchecked on purpose of the D9 case, whose head does not exist and
        // whose product line must come out as 0.
        gen.tables.HeadTable->findKey({c.bilId, c.bilNo});
        RunLineRule(gen, *FindLineRule(c.bilId));
        // Wrapping "MB" in a QString compares the texts; two plain literals would compare
        // addresses.
        EXPECT_EQ(at(c.position).Dc, c.bilId == QString("MB") ? "D" : "C") << c.what;
        EXPECT_EQ(at(c.position).Amtn, Decimal::fromString(c.amtn)) << c.what;
        EXPECT_EQ(at(c.position).AccNo, c.acc) << c.what;
        EXPECT_EQ(at(c.position).AccRem, "Gear") << c.what;
        // Position 5 takes CstMake on the account AccNoMake in both kinds; account and amount are
        // joined into one text, "MK" and "7".
        EXPECT_EQ(at(5).AccNo + at(5).Amtn.toString(), "MK7") << c.what;
    }
}

TEST_F(TradeLineRulesTest, MaterialLineOfProductionOrderCarriesNoObject) {
    // Both accounts track an object, so an empty object on the material line must come from the
    // rule and not from the account.
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, CLS, SW_OBJ) VALUES ('P7', '0', '6'), ('TPL', '0', '6')"));
    for (const char* templateAccount : {"TPL", ""}) {
        VoucherGeneration& gen = lines(2);
        setState(gen.var, "CstMaterial=55;AccNoPrd7=P7;PrdNo=X1;PrdQty=3;AmtnTotal=55;AccNoProduct=TPL");
        gen.var.DocDate = QDate(2024, 3, 1);
        VoucherLine& material = gen.tables.Lines[1];
        material.AccNo = templateAccount;
        // Fills the object from the template's account before the rule runs, so with TPL the check
        // below covers an object that was there already and not just one that was never set.
        FillLineObjectIfKnown(gen, material);
        RunLineRule(gen, *FindLineRule("MM"));
        EXPECT_EQ(at(2).Dc + at(2).Amtn.toString(), "C55");
        // The first character decides: the template's account wins when there is one, and
        // AccNoPrd7 fills the gap otherwise.
        EXPECT_EQ(at(2).AccNo, *templateAccount ? "TPL" : "P7");
        EXPECT_TRUE(at(2).Obj.isEmpty() && at(2).ArpDat.isNull() && at(2).ClsId1.isEmpty() && at(2).ClsId2.isEmpty())
            << templateAccount << ": " << at(2).Obj.toStdString() << " " << at(2).ClsId1.toStdString();
        EXPECT_EQ(at(1).AccNo + " " + at(1).Obj, "TPL X1") << "the product line keeps its object";
    }
}

TEST_F(TradeLineRulesTest, RemarkOfLinkedIncomeAndExpenseLines) {
    company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, USR_NO) VALUES ('EP', 'E1', 'U7')"));
    // E1 has three lines but two different items, so the expected 3 is a count of lines. E2 exists
    // under both EP and ER, which shows whether the bill kind is part of the search.
    company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO) VALUES ('EP', 'E1', 1, 'RENT', 'C1'), "
                       "('EP', 'E1', 2, 'FEE', 'C2'), ('EP', 'E1', 3, 'FEE', 'C2'), ('EP', 'E2', 1, 'FEE', 'C2'), "
                       "('ER', 'E2', 1, 'FEE', 'C3'), ('EP', 'E3', 1, NULL, 'C1')"));
    // FEE gets no name here, so its remark has to fall back to the code, as in "FEE等1项".
    company().exec(Sql("INSERT INTO INDX1 (IDX1, NAME) VALUES ('RENT', 'Rent')"));
    company().exec(Sql("INSERT INTO CUST (CUS_NO, SNM) VALUES ('C1', 'Acme')"));
    ctx().record.LanguageNo = 0;
    const struct {
        const char* what;
        // Picks the form of the remark: 3 and 11 give the first item with the line count, 6 and 10
        // the party of the first line, 1 the item name alone.
        int caseNo;
        const char *objKnd, *epNo, *rem, *obj;
    } cases[] = {
        {"items with the line count of the bill", 3, "", "E1", "Rent等3项", "old"},
        {"items on a customer account", 11, "2", "E1", "Rent等3项", "C1"},
        {"party of the first line", 6, "2", "E1", "对象:C1,Acme", "C1"},
        {"party on a staff account", 10, "3", "E1", "对象:C1,Acme", "U7"},
        {"another case: the item name alone", 1, "", "E1", "Rent", "old"},
        {"the income bill of the same number is not counted", 3, "", "E2", "FEE等1项", "old"},
        {"a bill that is not there", 6, "2", "E9", "kept", "old"},
        {"a line without item: no name, the remark kept", 3, "", "E3", "kept", "old"},
        {"no bill number", 6, "2", "", "kept", "old"},
    };
    for (const auto& c : cases) {
        VoucherGeneration& gen = lines(0);
        VoucherLine l;
        l.ObjKnd = c.objKnd;
        // "old" and "kept" are markers: where they survive, the call left that field alone, as it
        // must when no bill or no item is found.
        l.Obj = "old";
        l.AccRem = "kept";
        SetExpenseLineRemark(gen, l, c.caseNo, "EP", c.epNo);
        EXPECT_EQ(l.AccRem, QString::fromUtf8(c.rem)) << c.what;
        EXPECT_EQ(l.Obj, c.obj) << c.what;
    }

    // Through the rule: a sale's linked expense bill on position 7, named by the state's texts.
    VoucherGeneration& gen = lines(7);
    // The rule's action names the state fields, not their contents, so LinkedId2 and LinkedNo2
    // have to be set for it to find the bill E1.
    setState(gen.var, "LinkedId2=EP;LinkedNo2=E1;AmtnLinkedNet2=12");
    RunLineRule(gen, *FindLineRule("SA"));
    EXPECT_EQ(at(7).Dc + at(7).Amtn.toString(), "D12");
    EXPECT_EQ(at(7).AccRem, QString::fromUtf8("Rent等3项"));
}
