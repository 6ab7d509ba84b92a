// Check codes of tax invoices: the digit-sum rule, stored formulas and the formula editor.
#include <gtest/gtest.h>

#include <optional>

#include "common/InvoiceCheckCode.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

// Fixture with one invoice row being inserted. The computing tests write a number to that row
// through codeOf and read back its CHK_CODE, while the editor tests use CheckCodeFormulaEditor.
// Both sides meet in the BIL_SPC row that storeFormula writes and storedFormula reads.
class InvoiceCheckCodeTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        invoice = std::make_unique<MSQLTable>(ctx().orvDataName(), "INV_NO", "INV_NO");
        invoice->open();
        invoice->append();
    }
    void TearDown() override {
        // Released before the base class tears down, because the member itself is destroyed only
        // after TearDown has returned.
        invoice.reset();
        CompanyTest::TearDown();
    }
    // Inserts under the fixed key TX, CK, 0001 and never updates, so a test that stores several
    // formulas in turn empties BIL_SPC first.
    void storeFormula(const QString& name) {
        company().exec(Sql("INSERT INTO BIL_SPC (BIL_ID, SPC_ID, SPC_NO, NAME) VALUES (?, ?, ?, ?)",
                           {"TX", "CK", "0001", name}));
    }
    QVariant storedFormula() {
        return company().scalar(Sql("SELECT NAME FROM BIL_SPC WHERE BIL_ID = 'TX' AND SPC_ID = 'CK' AND SPC_NO = '0001'"));
    }
    // The code the invoice row gets for `no`, starting from a stale code.
    QString codeOf(const QString& no) {
        invoice->setValue("INV_NO", no);
        // With a known old value, an empty result proves that the code was cleared and not merely
        // left alone.
        invoice->setValue("CHK_CODE", "STALE");
        ComputeCheckCodeByFormula(ctx(), *invoice);
        return invoice->asString("CHK_CODE");
    }
    static QString inv(int text) { return LoadFormResourceStr("INV_NO", text); }

    std::unique_ptr<MSQLTable> invoice;
};

// The rule adds the digits found in characters three to ten, keeps the last digit of the sum and
// turns it into the code by a fixed table. For AB12345678 the sum is 36, the last digit 6 and the
// code 8. A number of just two characters has the sum 0 and so code 5, while a shorter one gets no
// code.
TEST_F(InvoiceCheckCodeTest, WithoutAFormulaTheDigitSumRuleApplies) {
    struct Case {
        const char* number;
        const char* code;
    } cases[] = {
        {"AB12345678", "8"},  // sum 36, reduced to 6
        // sums 0 to 9 give 5, 1, 3, 4, 6, 7, 8, 5, 2, 8
        {"AB00000000", "5"}, {"AB10000000", "1"}, {"AB11000000", "3"}, {"AB11100000", "4"},
        {"AB11110000", "6"}, {"AB11111000", "7"}, {"AB11111100", "8"}, {"AB11111110", "5"},
        {"AB11111111", "2"}, {"AB90000000", "8"},
        {"AB99999999", "3"},          // 72 -> 2
        {"  AB12345678 ", "8"},       // trimmed
        {"ABCD000001", "1"},          // letters add nothing
        {"AB12345678999", "8"},       // only the third to tenth characters count
        {"12345", "3"},               // 3 + 4 + 5 = 12 -> 2
        {"AB", "5"},
        {"A", ""},
        {"", ""},
    };
    ScriptedPrompter prompts;
    for (const Case& c : cases) {
        EXPECT_EQ(codeOf(c.number), c.code) << c.number;
        EXPECT_EQ(DefaultCheckCode(c.number), c.code) << c.number;
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// A stored name has the form method;formula 1;formula 2. The letters A to H stand for characters
// three to ten of the number, so in AA12345678 A is 1 and H is 8. Method 0 gives the whole part,
// method 1 the two decimals and method 2 the remainder of formula 1 divided by formula 2. For
// 2;A*100+B*10+C;7 that is 123 mod 7 = 4.
TEST_F(InvoiceCheckCodeTest, StoredFormulasGiveTheirMethodsResult) {
    struct Case {
        const char* name;
        const char* number;
        const char* code;
    } cases[] = {
        {"0;A+B+C", "AA12345678", "6"},
        {"A+B+C", "AA12345678", "6"},  // no method: whole part
        {"  0;a+b+c  ", "AA12345678", "6"},
        {"0;A+B*C", "AA12345678", "7"},
        {"0;(A+B)*C", "AA12345678", "9"},
        {"0;H-A*2", "AA12345678", "6"},
        {"0;-A+10", "AA12345678", "9"},
        {"0;A/C", "AA12345678", "0"},
        {"0;2.999", "AA12345678", "3"},  // whole part of the value shown with two decimals
        {"0;AB", "AA12345678", "12"},    // letters are replaced by their characters
        {"0;2A", "AA12345678", "21"},
        {"0;A.5", "AA12345678", "1"},
        {"0;C/B*1.5", "AA12345678", "2"},
        {"1;A/C", "AA12345678", "33"},
        {"1;A/B", "AA12345678", "50"},
        {"1;A+B", "AA12345678", "00"},
        {"2;A*100+B*10+C;7", "AA12345678", "4"},
        {"2;B*1000+C;7", "AA12345678", "1"},  // 2003: no limit at a thousand
        {"2;C*5;2.5", "AA12345678", "0"},     // 15 mod 3
        {"2;A+B+C;B-B", "AA12345678", "6.00"},  // divisor 0: the value with two decimals
        {"2;A+B+C", "AA12345678", "6.00"},
        {"3;A/B", "AA12345678", "0.50"},        // other methods keep the value
        {"0;1;2", "AA12345678", "1"},
        {"0;A+B", "A", ""},  // short numbers are cleared, not computed
    };
    for (const Case& c : cases) {
        company().exec("DELETE FROM BIL_SPC");
        storeFormula(c.name);
        ScriptedPrompter prompts;
        EXPECT_EQ(codeOf(c.number), c.code) << c.name;
        EXPECT_TRUE(prompts.shown.isEmpty()) << c.name;
    }
}

// Each failure ends the same way: the stale code is emptied and one warning names the invoice
// number. With AA-2345678 the letter A becomes a minus sign, so A*A turns into -*-. A divisor of
// 0.4 fails because it is rounded to 0, but one that is exactly zero, as B-B in the test above, is
// no failure.
TEST_F(InvoiceCheckCodeTest, AFormulaThatFailsClearsTheCodeAndTellsTheUser) {
    struct Case {
        const char* name;
        const char* number;
    } cases[] = {
        {"0;A+", "AA12345678"},
        {"0;(A+B", "AA12345678"},
        {"0;A/(B-B)", "AA12345678"},
        {"0;", "AA12345678"},
        {"0;H", "AA12345"},              // no tenth character
        {"0;A", "AAX2345678"},           // no digit at the third character
        {"0;A*A;1", "AA-2345678"},
        {"0;12345678901", "AA12345678"},  // more than ten characters
        {"2;A;0.4", "AA12345678"},        // divisor rounds to 0
        {"0;A#B", "AA12345678"},
    };
    for (const Case& c : cases) {
        company().exec("DELETE FROM BIL_SPC");
        storeFormula(c.name);
        ScriptedPrompter prompts;
        EXPECT_EQ(codeOf(c.number), "") << c.name;
        // Stops the test if nothing was shown, since the next lines read the first entry.
        ASSERT_EQ(prompts.shown.size(), 1) << c.name;
        EXPECT_EQ(prompts.shown[0], LoadFormResourceStr("COMMON", kCheckCodeErrorText).arg(c.number));
        EXPECT_EQ(prompts.types[0], MsgDlgType::Warning);
    }
}

TEST_F(InvoiceCheckCodeTest, AnEmptyStoredFormulaCountsAsNone) {
    // Blank text falls back to the digit-sum rule. The name "0;" in the test above is different: a
    // method without a formula counts as a failed formula.
    storeFormula("   ");
    EXPECT_FALSE(ReadCheckCodeFormula(ctx()).has_value());
    EXPECT_EQ(codeOf("AB12345678"), "8");
}

// ---- the editor

TEST_F(InvoiceCheckCodeTest, EditorLoadsTheStoredFormula) {
    // An unknown method such as X or 7 loads as method 0 and keeps its formula. The computation is
    // more lenient than the editor about a missing semicolon: it accepts A+B+C in that form and
    // takes the whole part.
    struct Case {
        const char* name;  // nullptr: no row
        int method;
        const char* f1;
        const char* f2;
    } cases[] = {
        {nullptr, 0, "", ""},
        {"2;A+B;C", 2, "A+B", "C"},
        {"1;A+B;C", 1, "A+B", ""},  // formula 2 only for the third method
        {"0;A*2", 0, "A*2", ""},
        {"X;A+B", 0, "A+B", ""},
        {"7;A", 0, "A", ""},
        {"A+B", 0, "", ""},  // without ";" the editor starts empty
    };
    for (const Case& c : cases) {
        company().exec("DELETE FROM BIL_SPC");
        if (c.name) storeFormula(c.name);
        CheckCodeFormulaEditor editor(ctx());
        editor.load();
        EXPECT_EQ(editor.method(), c.method) << (c.name ? c.name : "none");
        EXPECT_EQ(editor.formula1, c.f1) << (c.name ? c.name : "none");
        EXPECT_EQ(editor.formula2, c.f2) << (c.name ? c.name : "none");
        EXPECT_EQ(editor.formula2Visible(), c.method == 2);
        EXPECT_FALSE(editor.saved());
    }
}

TEST_F(InvoiceCheckCodeTest, CharacterButtonsTypeIntoTheFormulaEnteredLast) {
    CheckCodeFormulaEditor editor(ctx());
    editor.load();
    // No formula has been entered yet, so the first button goes to formula 1. enterFormula then
    // switches the target: 7 lands in formula 2, and + and B follow the A in formula 1.
    editor.appendChar('A');
    editor.setMethod(2);
    editor.enterFormula(2);
    editor.appendChar('7');
    editor.enterFormula(1);
    editor.appendChar('+');
    editor.appendChar('B');
    EXPECT_EQ(editor.formula1, "A+B");
    EXPECT_EQ(editor.formula2, "7");
    editor.setMethod(0);  // formula 2 hidden: the buttons type into formula 1
    editor.enterFormula(2);
    editor.appendChar('C');
    EXPECT_EQ(editor.formula1, "A+BC");
}

// testFormula picks the formula by its number, evaluates it and shows either the result or an
// error. An empty invoice number is replaced by the sample, whose three ones add up to 3, and
// blanks around a given number are ignored.
TEST_F(InvoiceCheckCodeTest, EditorTestsAFormulaOnTheShownNumber) {
    CheckCodeFormulaEditor editor(ctx());
    editor.formula1 = "A+B+C";
    editor.formula2 = "A+(";
    ScriptedPrompter prompts;
    EXPECT_EQ(editor.testFormula(1, ""), Decimal(3)) << "sample AA11111111";
    EXPECT_EQ(editor.testFormula(1, " AA12345678 "), Decimal(6));
    EXPECT_FALSE(editor.testFormula(2, "AA12345678"));
    ASSERT_EQ(prompts.shown.size(), 3);
    // Compares only the text before the first placeholder, then looks for the result, so the
    // number's format does not matter.
    EXPECT_TRUE(prompts.shown[0].startsWith(LoadFormResourceStr("ORVECA", 19025).section(u'%', 0, 0)));
    EXPECT_TRUE(prompts.shown[0].contains(u'3'));
    EXPECT_EQ(prompts.shown[2], inv(19002));
    editor.formula1 = "  ";
    EXPECT_FALSE(editor.testFormula(1, ""));
    EXPECT_EQ(prompts.shown.size(), 3) << "an empty formula is not tested";
}

TEST_F(InvoiceCheckCodeTest, ConfirmRefusesBadFormulas) {
    const QString long1(60, u'1');
    // The editor is stricter than the computation: small letters are refused here, though a stored
    // 0;a+b+c computes. Allowed characters that do not form a valid expression, such as A+(B or a
    // second formula 2*, get 19002, and a missing second formula under method 2 gets 19006.
    struct Case {
        int method;
        QString f1, f2;
        int text;
    } cases[] = {
        {0, "", "", 19005},
        {0, "   ", "", 19005},
        {0, "A+X", "", 19001},
        {0, "a+b", "", 19001},
        {0, "A + B", "", 19001},
        {2, "A+B", "", 19006},
        {2, "A+B", "C%", 19003},
        {2, long1, QString(38, u'2'), 19004},  // 98 characters
        {0, "A+(B", "", 19002},
        {2, "A", "2*", 19002},
    };
    for (const Case& c : cases) {
        CheckCodeFormulaEditor editor(ctx());
        editor.setMethod(c.method);
        editor.formula1 = c.f1;
        editor.formula2 = c.f2;
        ScriptedPrompter prompts;
        EXPECT_FALSE(editor.confirm()) << c.f1.toStdString() << " / " << c.f2.toStdString();
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0], inv(c.text)) << c.f1.toStdString();
        EXPECT_FALSE(editor.saved());
        EXPECT_EQ(company().count("BIL_SPC"), 0);
    }
}

TEST_F(InvoiceCheckCodeTest, ConfirmStoresTheFormulaThatTheNextComputationUses) {
    CheckCodeFormulaEditor editor(ctx());
    editor.load();
    editor.setMethod(2);
    editor.formula1 = "A*100+B*10+C";
    editor.formula2 = "7";
    ScriptedPrompter prompts;
    ASSERT_TRUE(editor.confirm());
    EXPECT_TRUE(editor.saved());
    EXPECT_EQ(storedFormula(), "2;A*100+B*10+C;7");
    EXPECT_EQ(codeOf("AA12345678"), "4");

    // Changing it updates the one row; formula 2 is dropped for the other methods.
    CheckCodeFormulaEditor again(ctx());
    again.load();
    EXPECT_EQ(again.formula2, "7");
    again.setMethod(0);
    again.formula1 = "A*2";
    ASSERT_TRUE(again.confirm());
    EXPECT_EQ(again.formula2, "");
    // The separator after formula 1 is written even when formula 2 is empty.
    EXPECT_EQ(storedFormula(), "0;A*2;");
    EXPECT_EQ(company().count("BIL_SPC"), 1);
    EXPECT_EQ(codeOf("AA12345678"), "2");

    // 97 characters together are accepted.
    again.setMethod(2);
    // With the method digit and two semicolons the stored text is then 100 characters long. One
    // character more is refused, as the 98 in the test above.
    again.formula1 = QString(60, u'1');
    again.formula2 = QString(37, u'2');
    EXPECT_TRUE(again.confirm());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(InvoiceCheckCodeTest, ClearingTheFormulaBringsBackTheBuiltInRule) {
    CheckCodeFormulaEditor editor(ctx());
    {
        ScriptedPrompter prompts;
        // The user is asked only when there is a row to delete; without one the call just returns
        // false.
        EXPECT_FALSE(editor.clearFormula());
        EXPECT_TRUE(prompts.shown.isEmpty()) << "nothing to clear, nothing asked";
    }
    storeFormula("0;A+B+C;");
    editor.load();
    EXPECT_EQ(codeOf("AA12345678"), "6");
    {
        ScriptedPrompter prompts;
        prompts.answers = {mrNo};
        EXPECT_FALSE(editor.clearFormula());
        EXPECT_EQ(prompts.shown, QStringList{inv(19011)});
        EXPECT_EQ(prompts.types[0], MsgDlgType::Confirmation);
        EXPECT_EQ(editor.formula1, "A+B+C");
        EXPECT_EQ(company().count("BIL_SPC"), 1);
    }
    {
        ScriptedPrompter prompts;
        prompts.answers = {mrYes};
        EXPECT_TRUE(editor.clearFormula());
        EXPECT_FALSE(editor.saved());
        EXPECT_EQ(editor.formula1, "");
        EXPECT_EQ(company().count("BIL_SPC"), 0);
    }
    // The digit sum gives 8 where the deleted formula gave 6, so the result shows which rule was
    // used.
    EXPECT_EQ(codeOf("AA12345678"), "8");
}
