#pragma once
// Exact decimal numbers for amounts, rates and quantities.
// A value is a 128-bit integer mantissa with a decimal scale 0..18 (digits after the point).
// Every operation gives the exact result or throws DecimalOverflow; nothing wraps. Rounding
// happens only in the calls that name it, in a division (to 18 decimals) and in a product that
// would need more than 18 decimals (rounded to 18); both round half away from zero.

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace qen {

class DecimalOverflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// A stored value that is not a number.
class DecimalFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

namespace decimal_detail {
// 10^0 .. 10^18
inline constexpr std::int64_t kPow10[19] = {
    1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL, 1000000000LL,
    10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL, 100000000000000LL, 1000000000000000LL,
    10000000000000000LL, 100000000000000000LL, 1000000000000000000LL};
inline constexpr __int128 kMinMantissa = -__int128((static_cast<unsigned __int128>(1) << 127) - 1) - 1;
inline bool fits64(__int128 v) { return v == __int128(std::int64_t(v)); }
inline bool bothFit64(__int128 a, __int128 b) {  // both within 64 bits
    return ((std::int64_t(a >> 64) ^ (std::int64_t(a) >> 63)) | (std::int64_t(b >> 64) ^ (std::int64_t(b) >> 63))) == 0;
}
// Whether n is a multiple of 5: n times the inverse of 5 modulo 2^64 maps the multiples, and only
// them, onto -c..c.
inline bool multipleOf5(std::int64_t n) {
    constexpr std::uint64_t inverse = 0xCCCCCCCCCCCCCCCDULL, c = 0x7FFFFFFFFFFFFFFFULL / 5;
    return std::uint64_t(n) * inverse + c <= 2 * c;
}
// Whether a * b ends in a zero digit (5 is prime, so one of them is a multiple of 5).
inline bool productEndsInZero(std::int64_t a, std::int64_t b) {
    return ((a & b & 1) == 0) & (multipleOf5(a) | multipleOf5(b));
}
}  // namespace decimal_detail

class Decimal {
public:
    static constexpr int kMaxScale = 18;

    constexpr Decimal() = default;
    explicit Decimal(int v) : m_(v), scale_(0) {}
    explicit Decimal(long v) : m_(v), scale_(0) {}
    explicit Decimal(long long v) : m_(v), scale_(0) {}

    // Parses "-1234.5678", "+1.5", ".5", "1e-3"; locale independent, no thousands separators.
    // Decimals past the 18th are rounded half away from zero; a value too large gives nullopt.
    static std::optional<Decimal> parse(const QString& text);
    // The same of a text of single-byte characters (a driver's own), without a QString.
    static std::optional<Decimal> parseLatin1(const char* begin, const char* end);
    // Like parse, but an empty, bad or too large text gives zero (for what a user types).
    static Decimal fromString(const QString& text);
    // A binary double read back at 15 significant digits (how SQLite returns NUMERIC values).
    // Throws DecimalOverflow for an infinity or a value too large, DecimalFormatError for NaN.
    static Decimal fromDouble(double v, int significantDigits = 15);
    // mantissa * 10^-scale; a scale above 18 rounds half away from zero, one below 0 may overflow.
    static Decimal fromRaw(__int128 mantissa, int scale);
    // A value read from the database or a field: numbers, numeric texts; null and bad texts give zero.
    static Decimal fromVariant(const QVariant& v);
    // A value read from the database, strictly: null gives zero; integers, doubles (as fromDouble),
    // Decimals and numeric texts are read; anything else throws DecimalFormatError.
    static Decimal fromStored(const QVariant& v);

    QString toString() const;               // shortest exact form: "1234.5", "-0.01", "0"
    QString toString(int places) const;     // rounded half away from zero, exactly `places` decimals
    double toDouble() const;                // for display and graphs only, never for money rules
    long long toLongLong() const;           // integer part (truncated toward zero), or DecimalOverflow
    QVariant toVariant() const { return QVariant::fromValue(*this); }

    enum class Round { HalfAwayFromZero, HalfEven, TowardZero, Up /* away from zero */ };
    Decimal round(int places, Round mode = Round::HalfAwayFromZero) const;
    Decimal truncate(int places) const { return round(places, Round::TowardZero); }

    // Significant digits of the value: 0 for zero, 12345678901234.56 has 16, 0.001 has 1, and
    // trailing zeros of an integer do not count (1200 has 2).
    int significantDigits() const;

    bool isZero() const { return m_ == 0; }
    bool isNegative() const { return m_ < 0; }
    int sign() const { return m_ < 0 ? -1 : (m_ > 0 ? 1 : 0); }
    Decimal abs() const { return m_ < 0 ? -*this : *this; }
    int scale() const { return scale_; }
    __int128 mantissa() const { return m_; }

    Decimal operator-() const;
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(const Decimal& o) const;
    Decimal operator/(const Decimal& o) const;  // throws std::domain_error on division by zero
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

    std::strong_ordering operator<=>(const Decimal& o) const;  // exact, never throws
    bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

private:
    struct Raw {};
    constexpr Decimal(__int128 m, int scale, Raw) : m_(m), scale_(scale) {}
    Decimal normalized() const;
    // Out-of-line rest of the inline operators; the mantissa comes back in registers.
    static __int128 addRest(const Decimal& a, const Decimal& b, bool subtract, int* scale);
    static __int128 multiplyRest(const Decimal& a, const Decimal& b, int* scale);
    static __int128 stripped(__int128 m, int* scale);
    static __int128 quotient(const Decimal& a, const Decimal& b, int* scale);
    [[noreturn]] static void throwOverflow();

    // Aligned to 8 bytes, not 16: a Decimal of 24 bytes fits inside a QVariant, without a heap
    // block of its own for every value a query or a result table hands over.
    __int128 m_ __attribute__((packed, aligned(8))) = 0;
    int scale_ = 0;
};

// The common cases inline: mantissas within 64 bits cannot overflow these.
inline Decimal Decimal::operator-() const {
    if (m_ == decimal_detail::kMinMantissa) throwOverflow();
    return Decimal(-m_, scale_, Raw{});
}

inline Decimal Decimal::operator+(const Decimal& o) const {
    using namespace decimal_detail;
    // The operand with fewer decimals is brought to the other's scale.
    const bool thisFiner = scale_ >= o.scale_;
    const Decimal& fine = thisFiner ? *this : o;
    const Decimal& coarse = thisFiner ? o : *this;
    __int128 r;
    if (__builtin_expect(fits64(coarse.m_), 1) &&
        !__builtin_add_overflow(__int128(std::int64_t(coarse.m_)) * kPow10[fine.scale_ - coarse.scale_], fine.m_, &r))
        return Decimal(r, fine.scale_, Raw{});
    int s;
    const __int128 m = addRest(*this, o, false, &s);
    return Decimal(m, s, Raw{});
}

inline Decimal Decimal::operator-(const Decimal& o) const {
    using namespace decimal_detail;
    const bool thisFiner = scale_ >= o.scale_;
    const Decimal& fine = thisFiner ? *this : o;
    const Decimal& coarse = thisFiner ? o : *this;
    if (__builtin_expect(fits64(coarse.m_), 1)) {
        const __int128 up = __int128(std::int64_t(coarse.m_)) * kPow10[fine.scale_ - coarse.scale_];
        __int128 r;
        if (!__builtin_sub_overflow(thisFiner ? m_ : up, thisFiner ? up : o.m_, &r)) return Decimal(r, fine.scale_, Raw{});
    }
    int s;
    const __int128 m = addRest(*this, o, true, &s);
    return Decimal(m, s, Raw{});
}

inline Decimal Decimal::operator*(const Decimal& o) const {
    using namespace decimal_detail;
    int s = scale_ + o.scale_;
    __int128 p;
    if (__builtin_expect(bothFit64(m_, o.m_) && s <= kMaxScale, 1)) {
        p = __int128(std::int64_t(m_)) * std::int64_t(o.m_);
        if (s != 0 && productEndsInZero(std::int64_t(m_), std::int64_t(o.m_))) p = stripped(p, &s);
    } else {
        p = multiplyRest(*this, o, &s);
    }
    return Decimal(p, s, Raw{});
}

inline Decimal Decimal::operator/(const Decimal& o) const {
    int s;
    const __int128 m = quotient(*this, o, &s);
    return Decimal(m, s, Raw{});
}

// Below zero when a < b, zero when equal, above zero when a > b; compares exactly.
int CompareFloat(const Decimal& a, const Decimal& b);
// Compares after rounding both to `places` decimals (the "fully paid" and "closed" tests).
int CompareFloat(const Decimal& a, const Decimal& b, int places);

}  // namespace qen

static_assert(sizeof(qen::Decimal) <= 3 * sizeof(void*) && alignof(qen::Decimal) <= alignof(double),
              "a QVariant keeps a Decimal in place");
Q_DECLARE_METATYPE(qen::Decimal)
