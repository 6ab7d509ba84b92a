#include <gtest/gtest.h>

#include "Decimal.h"
#include "QtPrinters.h"

using qen::Decimal;

namespace {
Decimal D(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }
}  // namespace

TEST(Decimal, RoundsHalfAwayFromZero) {
    struct Case {
        const char* value;
        int places;
        const char* expected;
    } cases[] = {
        {"1.005", 2, "1.01"}, {"-2.5", 0, "-3"},  {"2.5", 0, "3"},       {"-1.005", 2, "-1.01"},
        {"1.004", 2, "1"},    {"1234.5", -2, "1200"}, {"1250", -2, "1300"}, {"0.0049", 2, "0"},
        {"99.995", 2, "100"}, {"-0.5", 0, "-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(D(c.value).round(c.places).toString(), QString::fromLatin1(c.expected))
            << c.value << " to " << c.places;
}

TEST(Decimal, ParsesAndFormatsIndependentOfLocale) {
    EXPECT_EQ(D("-1234.5678").toString(), "-1234.5678");
    EXPECT_EQ(D("+.5").toString(), "0.5");
    EXPECT_EQ(D("1e-3").toString(), "0.001");
    EXPECT_EQ(D("12.3400").toString(), "12.34");
    EXPECT_EQ(D("1234.5").toString(2), "1234.50");
    EXPECT_EQ(D("-0.004").toString(2), "0.00");
    EXPECT_FALSE(Decimal::parse("1,234.5"));
    EXPECT_FALSE(Decimal::parse("abc"));
    EXPECT_FALSE(Decimal::parse(""));
    EXPECT_TRUE(Decimal::fromString("x").isZero());
}

TEST(Decimal, ArithmeticIsExact) {
    Decimal sum;
    for (int i = 0; i < 1000; ++i) sum += D("0.1");
    EXPECT_EQ(sum, D("100"));
    EXPECT_EQ((D("1.1") * D("1.1")).toString(), "1.21");
    EXPECT_EQ((D("100") / D("3")).round(8).toString(), "33.33333333");
    EXPECT_EQ((D("-2") / D("3")).round(2).toString(), "-0.67");
    EXPECT_EQ((D("1234567890.12") * D("7.12345678")).round(2).toString(), "8794391007.25");
    EXPECT_THROW(D("1") / Decimal(), std::domain_error);
}

TEST(Decimal, ComparesAndReadsDoublesAtFifteenDigits) {
    EXPECT_LT(qen::CompareFloat(D("1.004"), D("1.005")), 0);
    EXPECT_EQ(qen::CompareFloat(D("1.004"), D("1.0"), 2), 0);
    EXPECT_GT(qen::CompareFloat(D("-1"), D("-2")), 0);
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2), D("0.3"));
    EXPECT_EQ(Decimal::fromDouble(1234567.891), D("1234567.891"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(QStringLiteral("12.50"))), D("12.5"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(qlonglong(7))), Decimal(7));
    EXPECT_TRUE(Decimal::fromVariant(QVariant()).isZero());
}
