/*
 * Checks that Decimal gives exact results, rounds in a fixed way, and throws or refuses a value
 * that does not fit, where a wrapped number would go unnoticed. A Decimal is treated throughout as
 * a 128-bit mantissa with a number of decimals. Expected values are written as texts, so that they
 * cannot suffer from the arithmetic under test, and a null text stands for an overflow or a
 * refusal. Most tests loop over a table of cases and name the failing one in the message. The
 * later ones compare with references computed elsewhere: a generated list of cases and the output
 * of printf.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "Decimal.h"
#include "QtPrinters.h"

using qen::Decimal;

namespace qen {
// gtest finds this function through the namespace of the argument, so it has to stand in qen.
// Without it, a failed comparison could not show the number in readable form.
void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
}  // namespace qen

namespace {
// Text that cannot be read gives zero here, so a mistyped constant would go unnoticed. P further
// down reports it.
Decimal D(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }
}  // namespace

TEST(Decimal, RoundsHalfAwayFromZero) {
    // Negative places round to the left of the point: 1250 to -2 places is a tie at hundreds and
    // gives 1300, while 1234.5 gives 1200. The expected texts have no trailing zeros because
    // toString() drops them, so 1.004 to 2 places is "1".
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
    // A negative value that rounds to zero is written without its minus sign.
    EXPECT_EQ(D("-0.004").toString(2), "0.00");
    // parse refuses what is not a plain number, a thousands separator included, whereas fromString
    // turns the same kind of text into zero.
    EXPECT_FALSE(Decimal::parse("1,234.5"));
    EXPECT_FALSE(Decimal::parse("abc"));
    EXPECT_FALSE(Decimal::parse(""));
    EXPECT_TRUE(Decimal::fromString("x").isZero());
}

TEST(Decimal, ArithmeticIsExact) {
    Decimal sum;
    // A double would drift over a thousand additions because 0.1 has no exact binary form; the
    // decimal sum must be exactly 100.
    for (int i = 0; i < 1000; ++i) sum += D("0.1");
    EXPECT_EQ(sum, D("100"));
    EXPECT_EQ((D("1.1") * D("1.1")).toString(), "1.21");
    // The quotient does not end, so it is rounded before the comparison.
    EXPECT_EQ((D("100") / D("3")).round(8).toString(), "33.33333333");
    EXPECT_EQ((D("-2") / D("3")).round(2).toString(), "-0.67");
    EXPECT_EQ((D("1234567890.12") * D("7.12345678")).round(2).toString(), "8794391007.25");
    // A default Decimal is zero, so this is a division by zero.
    EXPECT_THROW(D("1") / Decimal(), std::domain_error);
}

TEST(Decimal, ComparesAndReadsDoublesAtFifteenDigits) {
    EXPECT_LT(qen::CompareFloat(D("1.004"), D("1.005")), 0);
    // The third argument limits the comparison to two decimals, where 1.004 and 1.0 are both 1.00.
    // Without it, the two would differ.
    EXPECT_EQ(qen::CompareFloat(D("1.004"), D("1.0"), 2), 0);
    EXPECT_GT(qen::CompareFloat(D("-1"), D("-2")), 0);
    // The double is 0.30000000000000004; at 15 significant digits it reads as 0.3.
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2), D("0.3"));
    EXPECT_EQ(Decimal::fromDouble(1234567.891), D("1234567.891"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(QStringLiteral("12.50"))), D("12.5"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(qlonglong(7))), Decimal(7));
    EXPECT_TRUE(Decimal::fromVariant(QVariant()).isZero());
}

namespace {

// This is 2^127 - 1. The shift is done unsigned because 2^127 does not fit the signed type.
constexpr __int128 kMaxMantissa = __int128((static_cast<unsigned __int128>(1) << 127) - 1);
// The smallest value reaches one further from zero than the largest, so it has no positive
// counterpart. That is why negating it, or taking its absolute value, is expected to overflow.
constexpr __int128 kMinMantissa = -kMaxMantissa - 1;

Decimal P(const char* s) {
    const auto d = Decimal::parse(QString::fromLatin1(s));
    if (!d) ADD_FAILURE() << "not parsed: " << s;
    // The failure is recorded and zero returned, so the test goes on with its other cases.
    return d.value_or(Decimal());
}

// The calculation is kept as a function and not as a result, so that an overflow is thrown where
// the checker can catch it and not while the table is being built.
struct Outcome {
    const char* what;
    std::function<QString()> run;
    const char* expected;  // nullptr: DecimalOverflow
};

void expectOutcomes(const std::vector<Outcome>& cases) {
    for (const auto& c : cases) {
        if (!c.expected) {
            EXPECT_THROW(c.run(), qen::DecimalOverflow) << c.what;
            continue;
        }
        // An exception that was not expected becomes a failure of its own case, and the cases
        // after it still run.
        try {
            EXPECT_EQ(c.run(), QString::fromLatin1(c.expected)) << c.what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << " threw " << e.what();
        }
    }
}

}  // namespace

TEST(Decimal, IsExactOrOverflowsNearTheLimits) {
    const Decimal max = Decimal::fromRaw(kMaxMantissa, 0), min = Decimal::fromRaw(kMinMantissa, 0);
    // The same mantissa with 18 decimals is about -1.7 * 10^20. It reaches the limits of the
    // mantissa with a value of moderate size.
    const Decimal minFine = Decimal::fromRaw(kMinMantissa, 18);
    // The limit is about 1.7 * 10^38, and quotients carry up to 18 decimals. 10^20 / 3 needs 20 +
    // 18 = 38 digits and fits; 10^21 / 3 needs 39 and overflows. A sum may give up decimals that
    // are zero: the largest multiple of ten plus 1.0 does not fit at one decimal but does at none.
    // The largest mantissa rounded to 10^39 gives 0, as it is less than half of that, while 1
    // rounded up to the same place overflows.
    expectOutcomes({
        {"large dividend, 8-decimal divisor", [] { return (P("200000000000") / P("6.12345678")).toString(); },
         "32661290376.577133283857357445"},
        {"quotient with 38 digits", [] { return (P("100000000000000000000") / Decimal(3)).toString(); },
         "33333333333333333333.333333333333333333"},
        {"quotient with 39 digits", [] { return (P("1000000000000000000000") / Decimal(3)).toString(); }, nullptr},
        {"large exact quotient", [] { return (P("99999999999999999999.99999999") / P("0.00000001")).toString(); },
         "9999999999999999999999999999"},
        {"product past 38 digits", [] { return (P("1e20") * P("1e19")).toString(); }, nullptr},
        {"exact product of mantissas past 128 bits",
         [] { return (P("40000000000000000000.5") * P("100000000000000000.2")).toString(); },
         "4000000000000000008050000000000000000.1"},
        {"product of mantissas past 128 bits rounded to 18 decimals",
         [] { return (P("12345678901234.12345678") * P("1.123456789012345678")).toString(); },
         "13869836776557.95225238966937023"},
        {"largest mantissa times 10^-18", [=] { return (max * P("0.000000000000000001")).toString(); },
         "170141183460469231731.687303715884105727"},
        {"sum needing fewer decimals than its operands",
         [] { return (Decimal::fromRaw(kMaxMantissa / 10 * 10, 0) + Decimal::fromRaw(10, 1)).toString(); },
         "170141183460469231731687303715884105721"},
        // Mantissas at the ends of 64 bits, at the same scale and 18 apart.
        {"largest long long plus itself at 18 decimals",
         [] { return (Decimal(LLONG_MAX) + Decimal::fromRaw(LLONG_MAX, 18)).toString(); }, "9223372036854775816.223372036854775807"},
        {"smallest long long minus the largest at 18 decimals",
         [] { return (Decimal(LLONG_MIN) - Decimal::fromRaw(LLONG_MAX, 18)).toString(); }, "-9223372036854775817.223372036854775807"},
        {"smallest long long at 18 decimals minus the largest",
         [] { return (Decimal::fromRaw(LLONG_MIN, 18) - Decimal(LLONG_MAX)).toString(); }, "-9223372036854775816.223372036854775808"},
        {"smallest long long plus itself", [] { return (Decimal(LLONG_MIN) + Decimal(LLONG_MIN)).toString(); }, "-18446744073709551616"},
        {"smallest long long plus itself at 5 decimals",
         [] { return (Decimal::fromRaw(LLONG_MIN, 5) + Decimal::fromRaw(LLONG_MIN, 5)).toString(); }, "-184467440737095.51616"},
        {"largest long long minus the smallest", [] { return (Decimal(LLONG_MAX) - Decimal(LLONG_MIN)).toString(); }, "18446744073709551615"},
        {"largest long long plus one", [] { return (Decimal(LLONG_MAX) + Decimal(1)).toString(); }, "9223372036854775808"},
        {"sum of a mantissa past 64 bits and one at 18 decimals",
         [] { return (Decimal::fromRaw(__int128(LLONG_MAX) + 1, 0) + Decimal::fromRaw(1, 18)).toString(); }, "9223372036854775808.000000000000000001"},
        {"sum past the largest mantissa", [=] { return (max + Decimal(1)).toString(); }, nullptr},
        {"difference past the smallest mantissa", [=] { return (min - Decimal(1)).toString(); }, nullptr},
        {"difference of the smallest mantissa with itself", [=] { return (min - min).toString(); }, "0"},
        {"toString(8) of 1e37", [] { return P("1e37").toString(8); },
         "10000000000000000000000000000000000000.00000000"},
        {"toString(2) of the largest mantissa", [=] { return max.toString(2); },
         "170141183460469231731687303715884105727.00"},
        {"toString(20) of the smallest mantissa at 18 decimals", [=] { return minFine.toString(20); },
         "-170141183460469231731.68730371588410572800"},
        {"toString(0) of the smallest mantissa", [=] { return min.toString(0); },
         "-170141183460469231731687303715884105728"},
        {"toLongLong of the largest long long",
         [] { return QString::number(P("9223372036854775807.9").toLongLong()); }, "9223372036854775807"},
        {"toLongLong of the smallest long long",
         [] { return QString::number(P("-9223372036854775808.9").toLongLong()); }, "-9223372036854775808"},
        {"toLongLong past long long", [] { return QString::number(P("9223372036854775808").toLongLong()); }, nullptr},
        {"toLongLong below long long", [] { return QString::number(P("-9223372036854775809").toLongLong()); },
         nullptr},
        {"negated smallest mantissa", [=] { return (-min).toString(); }, nullptr},
        {"abs of the smallest mantissa at 18 decimals", [=] { return minFine.abs().toString(); }, nullptr},
        {"smallest mantissa divided by -1", [=] { return (min / Decimal(-1)).toString(); }, nullptr},
        {"smallest mantissa times -1", [=] { return (minFine * Decimal(-1)).toString(); }, nullptr},
        {"smallest mantissa divided by 1", [=] { return (min / Decimal(1)).toString(); },
         "-170141183460469231731687303715884105728"},
        {"fromRaw with a negative scale", [] { return Decimal::fromRaw(5, -3).toString(); }, "5000"},
        {"fromRaw with a negative scale past the limit", [] { return Decimal::fromRaw(kMaxMantissa / 5, -1).toString(); },
         nullptr},
        {"fromRaw with the smallest scale", [] { return Decimal::fromRaw(1, INT_MIN).toString(); }, nullptr},
        {"fromRaw of zero with the smallest scale", [] { return Decimal::fromRaw(0, INT_MIN).toString(); }, "0"},
        {"fromRaw rounding 38 decimals off", [=] { return Decimal::fromRaw(kMaxMantissa, 56).toString(); },
         "0.000000000000000002"},
        {"largest mantissa rounded up to tens", [=] { return max.round(-1).toString(); }, nullptr},
        {"largest mantissa rounded down to tens", [=] { return max.round(-1, Decimal::Round::TowardZero).toString(); },
         "170141183460469231731687303715884105720"},
        {"one rounded up to 10^39", [] { return Decimal(1).round(-39, Decimal::Round::Up).toString(); }, nullptr},
        {"largest mantissa rounded to 10^39", [=] { return max.round(-39).toString(); }, "0"},
        {"rounded to the smallest places", [=] { return max.round(INT_MIN).toString(); }, "0"},
    });
}

TEST(Decimal, ParsesLongTextsExactlyOrRefusesThem) {
    // The range is judged by the value and not by the length of the text: many digits are accepted
    // when leading zeros or a negative exponent bring the number back within the limits. Digits
    // past the 18th decimal are rounded, so 5 in the 19th place gives 0.000000000000000001 and
    // 4999 from there on gives 0. A huge negative exponent ends in zero, a huge positive one is
    // refused unless the number itself is zero.
    struct Case {
        const char* text;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"170141183460469231731687303715884105727", "170141183460469231731687303715884105727"},
        {"170141183460469231731687303715884105728", nullptr},
        {"-170141183460469231731687303715884105728", "-170141183460469231731687303715884105728"},
        {"340282366920938463463374607431768211457", nullptr},  // 2^128 + 1 must not wrap to 1
        {"1000000000000000000000000000000000000000000", nullptr},
        {"100000000000000000000000000000000000000000e-10", "10000000000000000000000000000000"},
        {"0.00000000000000000000000000000000000000001e40", "0.1"},
        {"000000000000000000000000000000000000000000012.50", "12.5"},
        {"0.0000000000000000005", "0.000000000000000001"},
        {"-0.0000000000000000004999", "0"},
        {"0.9999999999999999999", "1"},
        {"1.2345678901234567891e5", "123456.78901234567891"},
        {"1e38", "100000000000000000000000000000000000000"},
        {"1e39", nullptr},
        {"1e-999999999", "0"},
        {"0e999999999", "0"},
        {"1e999999999", nullptr},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::parse(QString::fromLatin1(c.text));
        if (!c.expected)
            EXPECT_FALSE(d) << c.text;
        else
            EXPECT_EQ(d ? d->toString() : QStringLiteral("(refused)"), QString::fromLatin1(c.expected)) << c.text;
    }
}

TEST(Decimal, ComparesExtremeValuesOfFarApartScales) {
    // The values are in rising order and the loops take the expected result from the indexes, so a
    // new value has to be put in its place. Bringing the first and last to 18 decimals would
    // exceed 128 bits, so the comparison cannot simply scale both sides.
    const Decimal values[] = {Decimal::fromRaw(kMinMantissa, 0), Decimal::fromRaw(kMinMantissa, 18),
                              Decimal::fromRaw(-1, 18), Decimal(), Decimal::fromRaw(1, 18),
                              Decimal::fromRaw(kMaxMantissa, 18), Decimal::fromRaw(kMaxMantissa, 0)};
    const int n = int(std::size(values));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The expected result is -1, 0 or 1 exactly: for i = 2 and j = 5 it is 0 - 1 = -1.
            EXPECT_EQ(qen::CompareFloat(values[i], values[j]), (i > j) - (i < j)) << i << " against " << j;
            EXPECT_EQ(values[i] == values[j], i == j);
        }
    // The same value held at different scales is equal: mantissa 10 with one decimal is 1.
    EXPECT_EQ(Decimal::fromRaw(10, 1), Decimal(1));
}

namespace {
// For the operations r and f, b is the number of places and not a second operand.
struct ReferenceCase {
    char op;
    const char* a;
    const char* b;
    const char* expected;  // nullptr: DecimalOverflow
};
// The included text is the inside of this initialiser, so its entries have to follow the field
// order of the struct.
const ReferenceCase kReferenceCases[] = {
#include "DecimalCases.inc"
};
}  // namespace

// Results worked out by tools/decimal_cases.py with Python's exact decimals.
TEST(Decimal, AgreesWithAnExactReference) {
    for (const auto& c : kReferenceCases) {
        // Both texts are parsed for each operation, so b must be a readable number even where it
        // gives the places.
        const Decimal a = P(c.a), b = P(c.b);
        const int places = std::atoi(c.b);
        const auto run = [&]() -> QString {
            switch (c.op) {
            case '+': return (a + b).toString();
            case '-': return (a - b).toString();
            case '*': return (a * b).toString();
            case '/': return (a / b).toString();
            case '<': return QString::number(qen::CompareFloat(a, b));
            case 'r': return a.round(places).toString();
            case 'f': return a.toString(places);
            }
            // An operation not listed above gives an empty text, which differs from any expected
            // number and so fails the case.
            return {};
        };
        const std::string what = std::string(c.a) + ' ' + c.op + ' ' + c.b;
        if (!c.expected) {
            EXPECT_THROW(run(), qen::DecimalOverflow) << what;
            continue;
        }
        try {
            EXPECT_EQ(run(), QString::fromLatin1(c.expected)) << what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << " threw " << e.what();
        }
    }
}

TEST(Decimal, ReadsDoublesAsTheirFifteenDigitText) {
    std::mt19937_64 rng(7);
    // The list gathers values around the points where the text form changes, such as very small
    // numbers and 15 or more digits. In the ties, 123456789012345.5 goes to 123456789012346 and
    // 123456789012344.5 stays at 123456789012344, the even digit both times.
    std::vector<double> values = {0.1, 1e-5, 9.99999999999999e-6, 1e14, 99999999999999.95, 1e15, 123456789012345678.0,
                                  5e-19, 4.9e-19, 1e-300, 1e38, 0.5, 2.5e-5, 0.015625, 1.5, 1e-4 * 3,
                                  // exact ties at the 16th digit go to even, as printf does
                                  123456789012345.5, 123456789012344.5, 12345678901234.25, 12345678901234.75,
                                  1234567890123.125, 1234567890123.375};
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = rng();
        double v;
        switch (i % 4) {
        case 0: v = double(std::int64_t(rng() % 100000000000000)) / 100; break;              // cents
        case 1: v = double(std::int64_t(rng() % 10000000000)) / 100000000; break;            // 8 decimals
        // The shift leaves a whole number of 53 bits, the precision of a double, and the exponent
        // from -140 to -21 spreads the values from far below the 18th decimal up to about 2^32.
        case 2: v = std::ldexp(double(bits >> 11), int(rng() % 120) - 140); break;           // any size
        // Any bit pattern may also be an infinity or not a number. Those become 0 here, as they
        // have their own checks after the loop.
        default: std::memcpy(&v, &bits, sizeof v); if (!std::isfinite(v)) v = 0; break;       // any bits
        }
        values.push_back(rng() % 2 ? -v : v);
    }
    for (double v : values) {
        char text[64];
        // The reference goes the long way, through printf with 15 significant digits and then the
        // parser; fromDouble must arrive at the same value.
        std::snprintf(text, sizeof text, "%.15g", v);
        const auto expected = Decimal::parse(QString::fromLatin1(text));
        // The text of a finite double is always a well-formed number, so a refusal means that it
        // is too large, and fromDouble must throw for it.
        if (!expected) {
            EXPECT_THROW(Decimal::fromDouble(v), qen::DecimalOverflow) << text;
            continue;
        }
        EXPECT_EQ(Decimal::fromDouble(v), *expected) << text;
    }
    // An infinity counts as a number too large to hold, while something that is not a number is a
    // format error.
    EXPECT_THROW(Decimal::fromDouble(HUGE_VAL), qen::DecimalOverflow);
    EXPECT_THROW(Decimal::fromDouble(std::nan("")), qen::DecimalFormatError);
}

TEST(Decimal, ReadsStoredValuesStrictly) {
    EXPECT_TRUE(Decimal::fromStored(QVariant()).isZero());
    EXPECT_EQ(Decimal::fromStored(QVariant(qlonglong(-7))), Decimal(-7));
    EXPECT_EQ(Decimal::fromStored(QVariant(0.1 + 0.2)), D("0.3"));
    EXPECT_EQ(Decimal::fromStored(QVariant(QStringLiteral("1234567.12345678"))), D("1234567.12345678"));
    EXPECT_EQ(Decimal::fromStored(QVariant(QByteArrayLiteral("-0.5"))), D("-0.5"));
    EXPECT_EQ(Decimal::fromStored(D("12.5").toVariant()), D("12.5"));
    // fromStored throws for text that is not a number, where fromVariant gives zero. A damaged
    // stored amount is thus not mistaken for 0.
    for (const char* bad : {"abc", "", "1.2.3", "12,5", "1e", "NaN", "--1"})
        EXPECT_THROW(Decimal::fromStored(QVariant(QString::fromLatin1(bad))), qen::DecimalFormatError) << bad;
    // The number is well formed but does not fit, so the error is an overflow and not a format
    // error, whether it comes as text or as a double.
    EXPECT_THROW(Decimal::fromStored(QVariant(QStringLiteral("1e50"))), qen::DecimalOverflow);
    EXPECT_THROW(Decimal::fromStored(QVariant(1e50)), qen::DecimalOverflow);
    EXPECT_THROW(Decimal::fromStored(QVariant(QDate(2024, 1, 1))), qen::DecimalFormatError);
    // What a user types stays forgiving.
    EXPECT_TRUE(Decimal::fromVariant(QVariant(QStringLiteral("abc"))).isZero());
}

TEST(Decimal, CountsSignificantDigits) {
    // Zeros before the first and after the last other digit do not count: 1250 with two decimals
    // is 12.5 and has 3 digits, 1200 has 2 and 0.001 has 1. Zero itself has none, and the smallest
    // mantissa has the full 39.
    struct Case {
        Decimal value;
        int digits;
    } cases[] = {
        {Decimal(), 0},         {D("12345678901234.56"), 16}, {D("0.001"), 1},
        {D("-1.5"), 2},         {Decimal::fromRaw(1250, 2), 3}, {Decimal(1200), 2},
        {Decimal::fromRaw(kMinMantissa, 18), 39},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.significantDigits(), c.digits) << c.value.toString().toStdString();
}
