// Net amount and tax of a line following its amount, net amount or tax.
#include <gtest/gtest.h>

#include "DataSet.h"
#include "Prompt.h"
#include "posting/LineAmounts.h"
#include "PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {
class LineAmounts : public PostingTest {};
}  // namespace

TEST_F(LineAmounts, RecalcCases) {
    // With CHK_TAX 'T' the tax is taken on the whole amount: 105 at 5% gives 5.25 and leaves
    // 99.75, where a line without this product gives 105 / 1.05 = 100 and 5.
    company().exec(Sql("INSERT INTO PRDT (PRD_NO, SNM, CHK_TAX) VALUES ('P1', 'Taxed whole', 'T')"));
    const struct {
        const char* name;
        // which says what was changed: 1 the amount, 2 the net amount, 3 the tax. kind says how
        // tax is treated: 0 none, 1 included in the amount, 2 added to it. With kind 1 and a
        // changed tax, 4.004 rounds to 4 and the net becomes 105 - 4 = 101; with kind 2 the net
        // stays.
        int which, kind;
        const char *rate, *exc, *amt, *net, *tax;  // the line before
        // The net amount and the tax round to separate decimals. With tax in whole units, 10.50 at
        // 5% holds a tax of 0.50, which rounds to 1, and the net takes the rest, 9.5.
        int amtPoint, taxPoint;
        const char *wantNet, *wantTax;
        const char* product = "";
        bool message = false;
    } cases[] = {
        {"kind 1, 105 at 5%", 1, 1, "5", "1", "105", "0", "0", 2, 2, "100", "5"},
        {"kind 1, whole-unit tax", 1, 1, "5", "1", "10.50", "0", "0", 2, 0, "9.5", "1"},
        {"kind 2 adds the tax", 1, 2, "5", "1", "200", "0", "0", 2, 2, "200", "10"},
        {"kind 0 has no tax", 1, 0, "5", "1", "200", "0", "7", 2, 2, "200", "0"},
        {"kind 0, net changed", 2, 0, "5", "1", "200", "150", "7", 2, 2, "150", "0"},
        {"kind 1, net changed", 2, 1, "5", "1", "105", "99.996", "0", 2, 2, "100", "5"},
        {"kind 2, net changed", 2, 2, "5", "1", "200", "100", "0", 2, 2, "100", "5"},
        {"kind 1, tax changed", 3, 1, "5", "1", "105", "0", "4.004", 2, 2, "101", "4"},
        {"kind 2, tax changed stays", 3, 2, "5", "1", "200", "180", "12", 2, 2, "180", "12"},
        {"a rate of 0 clears the tax", 1, 2, "0", "1", "200", "0", "9", 2, 2, "200", "0"},
        {"foreign amount", 1, 1, "5", "7", "15", "0", "0", 2, 2, "100", "5"},
        // A local amount at a rate is at the company's decimals whatever the tax kind.
        {"foreign amount without tax", 1, 0, "5", "30.123", "33.33", "0", "0", 2, 2, "1004", "0"},
        {"foreign amount, tax included", 1, 1, "5", "30.123", "33.33", "0", "0", 2, 2, "956.19", "47.81"},
        {"foreign amount, tax added", 1, 2, "5", "30.123", "33.33", "0", "0", 2, 2, "1004", "50.2"},
        {"rate 0 of the line changes nothing", 9, 1, "5", "0", "105", "1", "2", 2, 2, "1", "2"},
        {"bad which", 9, 1, "5", "1", "105", "1", "2", 2, 2, "1", "2", "", true},
        {"product taxed on the whole amount", 1, 1, "5", "1", "105", "0", "0", 2, 2, "99.75", "5.25", "P1"},
        // Tax kept to more places than the amount: net and tax still make the total.
        {"product, whole-unit amounts", 1, 1, "5", "1", "105", "0", "0", 0, 2, "100", "5", "P1"},
        {"product, whole-unit amounts, foreign", 1, 1, "5", "1.5", "70.3", "0", "0", 0, 2, "100", "5.45", "P1"},
    };
    ScriptedPrompter prompter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The context is shared by all cases, so both decimals are set anew each time.
        ctx().record.AmtPoint = c.amtPoint;
        ctx().record.TaxPoint = c.taxPoint;
        MMemTable line;
        line.addField({"AMT", FieldType::Decimal});
        line.addField({"AMTN_NET", FieldType::Decimal});
        line.addField({"TAX", FieldType::Decimal});
        // Only product cases get the PRD_NO field, so the others also prove that the calculation
        // works on a table without it.
        if (*c.product) line.addField({"PRD_NO", FieldType::String, 20});
        line.open();
        line.append();
        line.setValue("AMT", D(c.amt).toVariant());
        line.setValue("AMTN_NET", D(c.net).toVariant());
        line.setValue("TAX", D(c.tax).toVariant());
        if (*c.product) line.setValue("PRD_NO", c.product);
        line.post();
        // One prompter serves all cases; without clearing, the message of an earlier case would be
        // counted again.
        prompter.shown.clear();
        // The exchange rate turns the amount into local currency before tax is split off: 33.33 at
        // 30.123 is 1003.99959, so 1004, which splits into 956.19 and 47.81.
        RecalcLineAmounts(ctx(), line, "AMT", "AMTN_NET", "TAX", c.which, c.kind, D(c.rate), D(c.exc));
        EXPECT_EQ(line.asDecimal("AMTN_NET"), D(c.wantNet));
        EXPECT_EQ(line.asDecimal("TAX"), D(c.wantTax));
        // An unknown which gives one message at rate 1 but none at rate 0, so the zero rate has to
        // end the calculation before which is looked at.
        EXPECT_EQ(prompter.shown.size(), c.message ? 1 : 0);
    }
}

TEST_F(LineAmounts, SplitRoundedTotalKeepsTheTotal) {
    Decimal x = D("10"), y;
    // Both x and y are written. The tax part 10.50 - 10 = 0.50 rounds to 1 at no decimals, and x
    // is then set to 10.50 - 1 = 9.5 so that the sum holds.
    SplitRoundedTotal(x, y, 2, D("10.50"), 0);
    EXPECT_EQ(y, D("1"));
    EXPECT_EQ(x, D("9.5"));
    EXPECT_EQ(x + y, D("10.5"));
}
