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
    Decimal add(const Decimal& o, bool subtract) const;

    __int128 m_ = 0;
    int scale_ = 0;
};

// Below zero when a < b, zero when equal, above zero when a > b; compares exactly.
int CompareFloat(const Decimal& a, const Decimal& b);
// Compares after rounding both to `places` decimals (the "fully paid" and "closed" tests).
int CompareFloat(const Decimal& a, const Decimal& b, int places);

}  // namespace qen

Q_DECLARE_METATYPE(qen::Decimal)
