#pragma once
// Exact decimal numbers for amounts, rates and quantities.
// A value is a 128-bit integer mantissa with a decimal scale (digits after the point).
// Rounding happens only in the calls that name it; arithmetic is exact as far as 38 digits go
// and a division keeps 18 decimals.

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

class Decimal {
public:
    static constexpr int kMaxScale = 18;

    constexpr Decimal() = default;
    explicit Decimal(int v) : m_(v), scale_(0) {}
    explicit Decimal(long v) : m_(v), scale_(0) {}
    explicit Decimal(long long v) : m_(v), scale_(0) {}

    // Parses "-1234.5678", "+1.5", ".5", "1e-3"; locale independent, no thousands separators.
    static std::optional<Decimal> parse(const QString& text);
    // Like parse, but an empty or bad text gives zero.
    static Decimal fromString(const QString& text);
    // A binary double read back at 15 significant digits (how SQLite returns NUMERIC values).
    static Decimal fromDouble(double v, int significantDigits = 15);
    // mantissa * 10^-scale
    static Decimal fromRaw(__int128 mantissa, int scale);
    // A value read from the database or a field: numbers, numeric texts; null and bad texts give zero.
    static Decimal fromVariant(const QVariant& v);

    QString toString() const;               // shortest exact form: "1234.5", "-0.01", "0"
    QString toString(int places) const;     // rounded half away from zero, exactly `places` decimals
    double toDouble() const;                // for display and graphs only, never for money rules
    long long toLongLong() const;           // integer part (truncated toward zero)
    QVariant toVariant() const { return QVariant::fromValue(*this); }

    enum class Round { HalfAwayFromZero, HalfEven, TowardZero, Up /* away from zero */ };
    Decimal round(int places, Round mode = Round::HalfAwayFromZero) const;
    Decimal truncate(int places) const { return round(places, Round::TowardZero); }

    bool isZero() const { return m_ == 0; }
    bool isNegative() const { return m_ < 0; }
    int sign() const { return m_ < 0 ? -1 : (m_ > 0 ? 1 : 0); }
    Decimal abs() const { return m_ < 0 ? -*this : *this; }
    int scale() const { return scale_; }
    __int128 mantissa() const { return m_; }

    Decimal operator-() const { return fromRaw(-m_, scale_); }
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(const Decimal& o) const;
    Decimal operator/(const Decimal& o) const;  // throws std::domain_error on division by zero
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

    std::strong_ordering operator<=>(const Decimal& o) const;
    bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

private:
    Decimal normalized() const;
    __int128 m_ = 0;
    int scale_ = 0;
};

// Below zero when a < b, zero when equal, above zero when a > b; compares exactly.
int CompareFloat(const Decimal& a, const Decimal& b);
// Compares after rounding both to `places` decimals (the "fully paid" and "closed" tests).
int CompareFloat(const Decimal& a, const Decimal& b, int places);

}  // namespace qen

Q_DECLARE_METATYPE(qen::Decimal)
