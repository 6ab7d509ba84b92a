/*
 * Checks the conversion between Simplified and Traditional text, and the display type that selects
 * a direction or leaves the text alone. The literals are UTF-8 and become QString before any call.
 */
#include "ChineseConv.h"

#include <gtest/gtest.h>

using namespace qen;

namespace {

struct Pair {
    const char* simplified;
    const char* traditional;
};

// The mixed row shows that Latin letters, digits and the hyphen pass through unchanged.
const Pair kPairs[] = {
    {"应收账款", "應收賬款"},
    {"银行存款", "銀行存款"},
    {"票据贴现", "票據貼現"},
    {"发票号码", "發票號碼"},
    {"AR-001 应付", "AR-001 應付"},
    {"买方抬头", "買方抬頭"},
    {"", ""},
};

TEST(ChineseConvTest, ConvertsBothWays)
{
    for (const Pair& p : kPairs) {
        const QString s = QString::fromUtf8(p.simplified);
        const QString t = QString::fromUtf8(p.traditional);
        EXPECT_EQ(GBtoBIG5(s), t) << p.simplified;
        EXPECT_EQ(BIG5toGB(t), s) << p.traditional;
        EXPECT_EQ(GBtoBIG5(t), t) << "Traditional text stays: " << p.traditional;
        EXPECT_EQ(BIG5toGB(s), s) << "Simplified text stays: " << p.simplified;
    }
}

TEST(ChineseConvTest, DisplayTextFollowsTheDisplayType)
{
    const QString s = QString::fromUtf8("应收账款");
    const QString t = QString::fromUtf8("應收賬款");
    // Types 0 and 3 return the text as it is, 1 converts to Traditional and 2 to Simplified.
    EXPECT_EQ(DisplayText(0, s), s);
    EXPECT_EQ(DisplayText(1, s), t);
    EXPECT_EQ(DisplayText(2, t), s);
    EXPECT_EQ(DisplayText(3, t), t);
}

}  // namespace
