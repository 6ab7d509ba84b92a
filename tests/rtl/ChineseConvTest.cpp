#include "ChineseConv.h"
#include "CompanyRecord.h"

#include <gtest/gtest.h>

using namespace qen;

namespace {

struct Pair {
    const char* simplified;
    const char* traditional;
};

const Pair kPairs[] = {
    {"应收账款", "應收賬款"},
    {"银行存款", "銀行存款"},
    {"票据贴现", "票據貼現"},
    {"发票号码", "發票號碼"},
    {"AR-001 应付", "AR-001 應付"},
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
    }
}

TEST(ChineseConvTest, DisplayTextFollowsDisplayChType)
{
    const quint8 saved = DisplayChType;
    const QString s = QString::fromUtf8("应收账款");
    const QString t = QString::fromUtf8("應收賬款");
    DisplayChType = 0;
    EXPECT_EQ(DisplayText(s), s);
    DisplayChType = 1;
    EXPECT_EQ(DisplayText(s), t);
    DisplayChType = 2;
    EXPECT_EQ(DisplayText(t), s);
    DisplayChType = 3;
    EXPECT_EQ(DisplayText(t), t);
    DisplayChType = saved;
}

}  // namespace
