#include "Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qen {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;
using u64 = std::uint64_t;

constexpr u128 kMaxMagnitude = (u128(1) << 127) - 1;  // of a positive mantissa; a negative one may be one more

struct Pow10Table {
    u128 v[39];  // 10^0 .. 10^38
    constexpr Pow10Table() : v() {
        u128 p = 1;
        for (int i = 0; i < 39; ++i, p *= 10) v[i] = p;
    }
};
constexpr Pow10Table kPow10;

u128 pow10(int n) { return kPow10.v[n]; }  // 0 <= n <= 38

[[noreturn]] void overflow() { throw DecimalOverflow("decimal overflow"); }

u128 magnitude(i128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

bool fitsSigned(bool neg, u128 mag) { return mag <= kMaxMagnitude + (neg ? 1 : 0); }

i128 withSign(bool neg, u128 mag) {
    if (!fitsSigned(neg, mag)) overflow();
    return neg ? i128(u128(0) - mag) : i128(mag);
}

// Removes trailing zero digits of u while the scale allows.
void stripZeros(u128& u, int& scale) {
    if (u == 0) {
        scale = 0;
        return;
    }
    while (scale > 0 && u % 10 == 0) {
        u /= 10;
        --scale;
    }
}

// m / 10^drop rounded by mode (drop >= 0)
i128 divRound(i128 m, long long drop, Decimal::Round mode) {
    if (drop <= 0 || m == 0) return m;
    const bool neg = m < 0;
    const u128 u = magnitude(m);
    u128 q = 0, r = u;
    bool halfOrMore = false, moreThanHalf = false;
    if (drop <= 38) {
        const u128 d = pow10(int(drop));
        q = u / d;
        r = u % d;
        halfOrMore = r >= d - r;
        moreThanHalf = r > d - r;
    }  // else |m| < 10^39 / 2 and the quotient is 0 with less than a half left
    if (r != 0) {
        bool up = false;
        switch (mode) {
        case Decimal::Round::TowardZero: break;
        case Decimal::Round::Up: up = true; break;
        case Decimal::Round::HalfAwayFromZero: up = halfOrMore; break;
        case Decimal::Round::HalfEven: up = moreThanHalf || (halfOrMore && (q & 1) != 0); break;
        }
        if (up) ++q;
    }
    return neg ? -i128(q) : i128(q);
}

// ---------------------------------------------------------------- 256-bit magnitudes

struct Wide {
    u64 w[4] = {0, 0, 0, 0};  // least significant first
};

Wide wide(u128 v) {
    Wide r;
    r.w[0] = u64(v);
    r.w[1] = u64(v >> 64);
    return r;
}

bool isZero(const Wide& a) { return (a.w[0] | a.w[1] | a.w[2] | a.w[3]) == 0; }
bool fits128(const Wide& a) { return (a.w[2] | a.w[3]) == 0; }
u128 low128(const Wide& a) { return (u128(a.w[1]) << 64) | a.w[0]; }

Wide mul(u128 a, u128 b) {
    const u64 x[2] = {u64(a), u64(a >> 64)}, y[2] = {u64(b), u64(b >> 64)};
    Wide r;
    for (int i = 0; i < 2; ++i) {
        u64 carry = 0;
        for (int j = 0; j < 2; ++j) {
            const u128 t = u128(x[i]) * y[j] + r.w[i + j] + carry;
            r.w[i + j] = u64(t);
            carry = u64(t >> 64);
        }
        r.w[i + 2] = carry;
    }
    return r;
}

Wide plus(const Wide& a, const Wide& b) {  // the sums here stay far below 2^256
    Wide r;
    u64 c = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 t = u128(a.w[i]) + b.w[i] + c;
        r.w[i] = u64(t);
        c = u64(t >> 64);
    }
    return r;
}

Wide minus(const Wide& a, const Wide& b) {  // a >= b
    Wide r;
    u64 borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 t = u128(a.w[i]) - b.w[i] - borrow;
        r.w[i] = u64(t);
        borrow = u64(t >> 64) ? 1 : 0;
    }
    return r;
}

int cmp(const Wide& a, const Wide& b) {
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// n /= d; returns the remainder
u64 divSmall(Wide& n, u64 d) {
    u64 r = 0;
    for (int i = 3; i >= 0; --i) {
        const u128 cur = (u128(r) << 64) | n.w[i];
        n.w[i] = u64(cur / d);
        r = u64(cur % d);
    }
    return r;
}

// n / d; *rem gets n % d
Wide divide(const Wide& n, u128 d, u128* rem) {
    Wide q;
    if ((d >> 64) == 0) {
        q = n;
        *rem = divSmall(q, u64(d));
        return q;
    }
    u128 r = 0;  // < d <= 2^127, so shifting it left stays in 128 bits
    for (int i = 255; i >= 0; --i) {
        r = (r << 1) | ((n.w[i / 64] >> (i % 64)) & 1);
        if (r >= d) {
            r -= d;
            q.w[i / 64] |= u64(1) << (i % 64);
        }
    }
    *rem = r;
    return q;
}

enum class Trim { ToFit, AllZeros };

struct Parts {
    i128 m;
    int scale;
};

// Brings an exact signed magnitude at `scale` (<= 36) into a mantissa: more than 18 decimals are
// rounded half away from zero, trailing zeros go (all of them, or as many as needed to fit).
Parts fit(bool neg, Wide mag, int scale, Trim trim) {
    if (scale > Decimal::kMaxScale) {
        const u64 d = u64(pow10(scale - Decimal::kMaxScale));
        const u64 r = divSmall(mag, d);
        if (r >= d - r) mag = plus(mag, wide(1));
        scale = Decimal::kMaxScale;
    }
    const auto fits = [&] { return fits128(mag) && fitsSigned(neg, low128(mag)); };
    while (scale > 0 && !isZero(mag) && (trim == Trim::AllZeros || !fits())) {
        Wide q = mag;
        if (divSmall(q, 10) != 0) break;
        mag = q;
        --scale;
    }
    if (isZero(mag)) return {0, 0};
    if (!fits()) overflow();
    return {withSign(neg, low128(mag)), scale};
}

// ---------------------------------------------------------------- text

enum class ParseResult { Ok, Bad, Overflow };

template <typename Ch>
bool isDigit(Ch c) {
    return c >= Ch('0') && c <= Ch('9');
}

// Reads [+-]digits[.digits][(e|E)[+-]digits] (at least one digit before the exponent) exactly;
// decimals past the 18th are rounded half away from zero. The result is normalized.
template <typename Ch>
ParseResult parseNumber(const Ch* p, const Ch* end, i128* mantissa, int* scale) {
    bool neg = false;
    if (p < end && (*p == Ch('+') || *p == Ch('-'))) {
        neg = *p == Ch('-');
        ++p;
    }
    const Ch* const intBegin = p;
    while (p < end && isDigit(*p)) ++p;
    const Ch* const intEnd = p;
    const Ch* fracBegin = p;
    const Ch* fracEnd = p;
    if (p < end && *p == Ch('.')) {
        fracBegin = ++p;
        while (p < end && isDigit(*p)) ++p;
        fracEnd = p;
    }
    const long long nInt = intEnd - intBegin, nFrac = fracEnd - fracBegin;
    if (nInt + nFrac == 0) return ParseResult::Bad;
    long long exp = 0;
    if (p < end && (*p == Ch('e') || *p == Ch('E'))) {
        ++p;
        bool eneg = false;
        if (p < end && (*p == Ch('+') || *p == Ch('-'))) {
            eneg = *p == Ch('-');
            ++p;
        }
        const Ch* const expBegin = p;
        for (; p < end && isDigit(*p); ++p)
            if (exp < 1000000) exp = exp * 10 + (*p - Ch('0'));
        if (p == expBegin) return ParseResult::Bad;
        if (eneg) exp = -exp;
    }
    if (p != end) return ParseResult::Bad;

    const auto digit = [&](long long i) { return int((i < nInt ? intBegin[i] : fracBegin[i - nInt]) - Ch('0')); };
    long long first = 0, last = nInt + nFrac - 1;
    while (first <= last && digit(first) == 0) ++first;
    while (last >= first && digit(last) == 0) --last;
    *mantissa = 0;
    *scale = 0;
    if (first > last) return ParseResult::Ok;
    // The digits first..last times 10^lastWeight.
    const long long lastWeight = nInt - 1 - last + exp;
    long long keep = last - first + 1;
    bool roundUp = false;
    int sc = 0;
    if (-lastWeight > Decimal::kMaxScale) {
        keep -= -lastWeight - Decimal::kMaxScale;
        if (keep < 0) return ParseResult::Ok;  // below half of 10^-18
        roundUp = digit(first + keep) >= 5;
        sc = Decimal::kMaxScale;
    } else if (lastWeight < 0) {
        sc = int(-lastWeight);
    }
    if (keep > 39) return ParseResult::Overflow;
    u128 u = 0;
    for (long long i = first; i < first + keep; ++i)
        if (__builtin_mul_overflow(u, u128(10), &u) || __builtin_add_overflow(u, u128(digit(i)), &u))
            return ParseResult::Overflow;
    if (roundUp && __builtin_add_overflow(u, u128(1), &u)) return ParseResult::Overflow;
    if (lastWeight > 0 && (lastWeight > 38 || __builtin_mul_overflow(u, pow10(int(lastWeight)), &u)))
        return ParseResult::Overflow;
    stripZeros(u, sc);
    if (!fitsSigned(neg, u)) return ParseResult::Overflow;
    *mantissa = neg ? i128(u128(0) - u) : i128(u);
    *scale = sc;
    return ParseResult::Ok;
}

ParseResult parseText(const QString& text, i128* mantissa, int* scale) {
    const QString t = text.trimmed();
    const char16_t* p = reinterpret_cast<const char16_t*>(t.constData());
    return parseNumber(p, p + t.size(), mantissa, scale);
}

// Writes the digits of u so that they end at `end`; returns where they start.
char* writeDigits(char* end, u128 u) {
    do {
        *--end = char('0' + int(u % 10));
        u /= 10;
    } while (u != 0);
    return end;
}

// mantissa * 10^-scale with exactly `places` (>= scale) decimals
QString format(i128 m, int scale, int places) {
    char buf[48];
    char* const end = buf + sizeof buf;
    const char* const digits = writeDigits(end, magnitude(m));
    const int n = int(end - digits);
    const int intDigits = std::max(n - scale, 1);
    const int len = (m < 0 ? 1 : 0) + intDigits + (places > 0 ? 1 + places : 0);
    QString out(len, Qt::Uninitialized);
    QChar* o = out.data();
    if (m < 0) *o++ = u'-';
    if (n <= scale) {
        *o++ = u'0';
    } else {
        for (int i = 0; i < n - scale; ++i) *o++ = QLatin1Char(digits[i]);
    }
    if (places > 0) {
        *o++ = u'.';
        for (int i = n; i < scale; ++i) *o++ = u'0';
        for (int i = std::max(n - scale, 0); i < n; ++i) *o++ = QLatin1Char(digits[i]);
        for (int i = scale; i < places; ++i) *o++ = u'0';
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- making values

Decimal Decimal::fromRaw(i128 mantissa, int scale) {
    if (scale >= 0 && scale <= kMaxScale) return Decimal(mantissa, scale, Raw{});
    if (scale > kMaxScale)
        return Decimal(divRound(mantissa, (long long)scale - kMaxScale, Round::HalfAwayFromZero), kMaxScale, Raw{});
    if (mantissa == 0) return Decimal();
    i128 r;
    if (scale < -38 || __builtin_mul_overflow(mantissa, i128(pow10(-scale)), &r)) overflow();
    return Decimal(r, 0, Raw{});
}

Decimal Decimal::normalized() const {
    const bool neg = m_ < 0;
    u128 u = magnitude(m_);
    int s = scale_;
    stripZeros(u, s);
    return Decimal(neg ? i128(u128(0) - u) : i128(u), s, Raw{});
}

std::optional<Decimal> Decimal::parse(const QString& text) {
    i128 m;
    int s;
    if (parseText(text, &m, &s) != ParseResult::Ok) return std::nullopt;
    return Decimal(m, s, Raw{});
}

Decimal Decimal::fromString(const QString& text) {
    auto d = parse(text);
    return d ? *d : Decimal();
}

Decimal Decimal::fromDouble(double v, int significantDigits) {
    if (std::isnan(v)) throw DecimalFormatError("not a number");
    if (std::isinf(v)) overflow();
    if (v == 0.0) return Decimal();
    char buf[160];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::clamp(significantDigits, 1, 100));
    i128 m;
    int s;
    if (parseNumber(buf, res.ptr, &m, &s) != ParseResult::Ok) overflow();
    return Decimal(m, s, Raw{});
}

Decimal Decimal::fromVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return Decimal();
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return Decimal(v.toLongLong());
    case QMetaType::ULongLong:
        return fromRaw((i128)v.toULongLong(), 0);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        return std::isnan(d) ? Decimal() : fromDouble(d);
    }
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    default:
        return fromString(v.toString());
    }
}

Decimal Decimal::fromStored(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return Decimal();
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>();
    i128 m;
    int s;
    ParseResult r;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return Decimal(v.toLongLong());
    case QMetaType::ULongLong:
        return fromRaw((i128)v.toULongLong(), 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::QString:
        r = parseText(v.toString(), &m, &s);
        break;
    case QMetaType::QByteArray: {
        const QByteArray t = v.toByteArray().trimmed();
        r = parseNumber(t.constData(), t.constData() + t.size(), &m, &s);
        break;
    }
    default:
        throw DecimalFormatError(std::string("not a number: a value of type ") + v.typeName());
    }
    if (r == ParseResult::Overflow) overflow();
    if (r == ParseResult::Bad) throw DecimalFormatError("not a number: " + v.toString().left(40).toStdString());
    return Decimal(m, s, Raw{});
}

// ---------------------------------------------------------------- reading values

QString Decimal::toString() const {
    const Decimal n = normalized();
    return format(n.m_, n.scale_, n.scale_);
}

QString Decimal::toString(int places) const {
    if (places < 0) places = 0;
    const Decimal r = round(places);
    return format(r.m_, r.scale_, std::max(places, r.scale_));
}

double Decimal::toDouble() const { return toString().toDouble(); }

long long Decimal::toLongLong() const {
    const i128 q = m_ / i128(pow10(scale_));
    if (q < i128(INT64_MIN) || q > i128(INT64_MAX)) overflow();
    return (long long)q;
}

Decimal Decimal::round(int places, Round mode) const {
    if (places >= scale_) return *this;
    places = std::max(places, -40);  // every value rounds to zero, or overflows, beyond that
    return fromRaw(divRound(m_, scale_ - places, mode), places);
}

int Decimal::significantDigits() const {
    if (m_ == 0) return 0;
    u128 u = magnitude(m_);
    while (u % 10 == 0) u /= 10;
    int n = 1;
    while (n < 39 && u >= pow10(n)) ++n;
    return n;
}

// ---------------------------------------------------------------- arithmetic

Decimal Decimal::operator-() const {
    if (m_ == -i128(kMaxMagnitude) - 1) overflow();
    return Decimal(-m_, scale_, Raw{});
}

Decimal Decimal::add(const Decimal& o, bool subtract) const {
    const int s = std::max(scale_, o.scale_);
    i128 a, b, r;
    if (!__builtin_mul_overflow(m_, i128(pow10(s - scale_)), &a) &&
        !__builtin_mul_overflow(o.m_, i128(pow10(s - o.scale_)), &b) &&
        !(subtract ? __builtin_sub_overflow(a, b, &r) : __builtin_add_overflow(a, b, &r)))
        return Decimal(r, s, Raw{});
    // Exactly in 256 bits, then with as few of its trailing zeros as it needs to fit.
    const Wide x = mul(magnitude(m_), pow10(s - scale_)), y = mul(magnitude(o.m_), pow10(s - o.scale_));
    const bool xneg = m_ < 0, yneg = (o.m_ < 0) != subtract;
    Parts p;
    if (xneg == yneg)
        p = fit(xneg, plus(x, y), s, Trim::ToFit);
    else if (cmp(x, y) >= 0)
        p = fit(xneg, minus(x, y), s, Trim::ToFit);
    else
        p = fit(yneg, minus(y, x), s, Trim::ToFit);
    return Decimal(p.m, p.scale, Raw{});
}

Decimal Decimal::operator+(const Decimal& o) const { return add(o, false); }

Decimal Decimal::operator-(const Decimal& o) const { return add(o, true); }

Decimal Decimal::operator*(const Decimal& o) const {
    const bool neg = (m_ < 0) != (o.m_ < 0);
    const Parts p = fit(neg, mul(magnitude(m_), magnitude(o.m_)), scale_ + o.scale_, Trim::AllZeros);
    return Decimal(p.m, p.scale, Raw{});
}

Decimal Decimal::operator/(const Decimal& o) const {
    if (o.m_ == 0) throw std::domain_error("division by zero");
    // The quotient at 18 decimals is |a| * 10^e / |b|, its remainder rounds it.
    const int e = kMaxScale + o.scale_ - scale_;  // 0..36
    const bool neg = (m_ < 0) != (o.m_ < 0);
    const u128 b = magnitude(o.m_);
    u128 r;
    Wide q = divide(mul(magnitude(m_), pow10(e)), b, &r);
    if (r >= b - r) q = plus(q, wide(1));
    const Parts p = fit(neg, q, kMaxScale, Trim::AllZeros);
    return Decimal(p.m, p.scale, Raw{});
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    if (scale_ == o.scale_) return m_ <=> o.m_;
    const bool thisFiner = scale_ > o.scale_;
    const Decimal& coarse = thisFiner ? o : *this;
    const Decimal& fine = thisFiner ? *this : o;
    i128 up;
    std::strong_ordering c = std::strong_ordering::equal;
    if (__builtin_mul_overflow(coarse.m_, i128(pow10(fine.scale_ - coarse.scale_)), &up))
        c = coarse.m_ > 0 ? std::strong_ordering::greater : std::strong_ordering::less;  // beyond every mantissa
    else
        c = up <=> fine.m_;
    return thisFiner ? 0 <=> c : c;
}

int CompareFloat(const Decimal& a, const Decimal& b) {
    const auto c = a <=> b;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareFloat(const Decimal& a, const Decimal& b, int places) {
    return CompareFloat(a.round(places), b.round(places));
}

}  // namespace qen
