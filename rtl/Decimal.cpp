#include "Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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

// (hi:lo) / d for hi < d; *rem gets the remainder
u64 div128by64(u64 hi, u64 lo, u64 d, u64* rem) {
#if defined(__x86_64__)
    u64 q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
    *rem = r;
    return q;
#else
    const u128 n = (u128(hi) << 64) | lo;
    *rem = u64(n % d);
    return u64(n / d);
#endif
}

// n / d; *rem gets n % d
u128 divmod(u128 n, u64 d, u64* rem) {
    u64 hi = u64(n >> 64), qhi = 0;
    if (hi >= d) {
        qhi = hi / d;
        hi %= d;
    }
    return (u128(qhi) << 64) | div128by64(hi, u64(n), d, rem);
}

template <typename U>
constexpr U inverseModPow2(U a) {  // a odd
    U x = a;
    for (int i = 0; i < 7; ++i) x *= U(2) - a * x;
    return x;
}

// Divides u by 10^K when it is a multiple: 5^K's inverse turns a multiple of 5^K into its exact
// quotient, and only a multiple into a quotient this small.
template <int K, typename U>
bool divideIfMultiple(U& u) {
    constexpr U fivePow = [] {
        U p = 1;
        for (int i = 0; i < K; ++i) p *= 5;
        return p;
    }();
    constexpr U inverse = inverseModPow2(fivePow), limit = U(~U(0)) / fivePow;
    const U q = u * inverse;
    // One branch on both tests: the low bits alone would be a coin toss for the predictor.
    if (!(((u & ((U(1) << K) - 1)) == 0) & (q <= limit))) return false;
    u = q >> K;
    return true;
}

// Removes trailing zero digits of u while the scale allows.
void stripZeros(u128& u, int& scale) {
    if (u == 0) {
        scale = 0;
        return;
    }
    if ((u >> 64) != 0) {
        while (scale >= 8 && divideIfMultiple<8>(u)) scale -= 8;
        while (scale > 0 && (u >> 64) != 0 && divideIfMultiple<1>(u)) --scale;
        if ((u >> 64) != 0) return;
    }
    u64 x = u64(u);
    while (scale >= 8 && divideIfMultiple<8>(x)) scale -= 8;
    while (scale > 0 && divideIfMultiple<1>(x)) --scale;
    u = x;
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

// For 2^b <= |v| < 2^(b + 1) (b = -16..46), floor(log10 |v|) is kDecade[b + 16].low, or one more
// when v's 53-bit significand reaches kDecade[b + 16].threshold.
struct DecadeTable {
    struct Entry {
        u64 threshold;
        int low;
    } at[63];
    constexpr DecadeTable() : at() {
        for (int b = -16; b <= 46; ++b) {
            const int d = (b * 78913) >> 18;  // floor(b * log10(2)) for these b
            // 10^(d + 1) * 2^(52 - b), rounded up
            u128 num = u128(1) << (52 - b), den = 1;
            for (int i = 0; i < d + 1; ++i) num *= 10;
            for (int i = 0; i < -(d + 1); ++i) den *= 10;
            const u128 t = (num + den - 1) / den;
            at[b + 16] = {t > (u128(1) << 53) ? ~u64(0) : u64(t), d};
        }
    }
};
constexpr DecadeTable kDecade;

// Divides x by 5^K when it is a multiple, and counts it in fives; no branches on the data.
template <int K>
inline void fiveStep(u64& x, int& fives) {
    constexpr u64 fivePow = [] {
        u64 p = 1;
        for (int i = 0; i < K; ++i) p *= 5;
        return p;
    }();
    constexpr u64 inverse = inverseModPow2(fivePow), limit = ~u64(0) / fivePow;
    const u64 q = x * inverse;
    const bool multiple = q <= limit;
    x = multiple ? q : x;
    fives += multiple ? K : 0;
}

constexpr u64 kPow5[16] = {1,         5,          25,          125,          625,           3125,
                           15625,     78125,      390625,      1953125,      9765625,       48828125,
                           244140625, 1220703125, 6103515625, 30517578125};

// Strips the trailing zeros of x (> 0, below 10^16) while scale allows: as many as x has both
// twos (counted at once) and fives (divided out in four steps).
inline void stripZeros64(u64& x, int& scale) {
    const int twos = __builtin_ctzll(x);
    u64 rest = x;
    int fives = 0;
    fiveStep<8>(rest, fives);
    fiveStep<4>(rest, fives);
    fiveStep<2>(rest, fives);
    fiveStep<1>(rest, fives);
    const int zeros = std::min({twos, fives, scale});
    x = (rest * kPow5[fives - zeros]) >> zeros;
    scale -= zeros;
}

// The double rounded to 15 significant digits, as "%.15g" writes it, for the sizes of amounts
// (2^-16 <= |v| < 2^47): v is m * 2^-shift exactly, so v * 10^k is m * 10^k shifted right, and
// its rounding (half to even on the exact value, like printf) is exact. False for other doubles.
inline bool fifteenDigits(double v, i128* mantissa, int* scale) {
    u64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int b = (int(bits >> 52) & 0x7ff) - 1023;  // 2^b <= |v| < 2^(b + 1)
    if (unsigned(b + 16) > 62) return false;
    const u64 m = (bits & ((u64(1) << 52) - 1)) | (u64(1) << 52);
    const auto& decade = kDecade.at[b + 16];
    int k = 14 - decade.low - (m >= decade.threshold ? 1 : 0);  // v * 10^k has 15 integer digits
    if (k < 0 || k > 19) return false;
    const int shift = 52 - b;  // 6..68
    const u128 n = u128(m) * u64(pow10(k));
    // Half up, then back down on an exact tie with an odd result: half to even.
    u64 q;
    bool tie;
    if (shift < 64) {
        const u128 t = n + (u64(1) << (shift - 1));
        const u64 lo = u64(t), hi = u64(t >> 64);
        q = (lo >> shift) | (hi << (64 - shift));
        tie = (lo & ((u64(1) << shift) - 1)) == 0;
    } else {
        const u128 t = n + (u128(1) << (shift - 1));
        q = u64(t >> shift);
        tie = (t & ((u128(1) << shift) - 1)) == 0;
    }
    q -= tie & q & 1;
    if (k > Decimal::kMaxScale) {  // a 19th decimal rounds half away from zero, as parse does
        q = (q + 5) / 10;
        k = Decimal::kMaxScale;
    }
    stripZeros64(q, k);
    const u64 sign = u64(0) - (bits >> 63);
    *mantissa = std::int64_t((q ^ sign) - sign);
    *scale = k;
    return true;
}

ParseResult parseText(const QString& text, i128* mantissa, int* scale) {
    const QString t = text.trimmed();
    const char16_t* p = reinterpret_cast<const char16_t*>(t.constData());
    return parseNumber(p, p + t.size(), mantissa, scale);
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of x so that they end at `end`; returns where they start.
char* writeDigits(char* end, u64 x) {
    while (x >= 100) {
        const unsigned pair = unsigned(x % 100);
        x /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * pair, 2);
    }
    if (x >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * x, 2);
    } else {
        *--end = char('0' + x);
    }
    return end;
}

char* writeDigits(char* end, u128 u) {
    if ((u >> 64) == 0) return writeDigits(end, u64(u));
    constexpr u64 k19 = 10000000000000000000ULL;
    u64 low;
    const u128 high = divmod(u, k19, &low);
    char* const start = end - 19;
    char* p = writeDigits(end, low);
    while (p > start) *--p = '0';
    return writeDigits(start, high);
}

// mantissa * 10^-scale with exactly `places` (>= scale) decimals
QString format(i128 m, int scale, int places) {
    char buf[48];
    char* const end = buf + sizeof buf;
    const char* const digits = writeDigits(end, magnitude(m));
    const int n = int(end - digits);
    const int intDigits = n > scale ? n - scale : 1;
    QString out((m < 0 ? 1 : 0) + intDigits + (places > 0 ? 1 + places : 0), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    if (m < 0) *o++ = u'-';
    const char* d = digits;
    if (n <= scale)
        *o++ = u'0';
    else
        while (d < end - scale) *o++ = char16_t(*d++);
    if (places > 0) {
        *o++ = u'.';
        for (int i = n; i < scale; ++i) *o++ = u'0';
        while (d < end) *o++ = char16_t(*d++);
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

std::optional<Decimal> Decimal::parseLatin1(const char* begin, const char* end) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && space(*begin)) ++begin;
    while (end > begin && space(end[-1])) --end;
    i128 m;
    int s;
    if (parseNumber(begin, end, &m, &s) != ParseResult::Ok) return std::nullopt;
    return Decimal(m, s, Raw{});
}

Decimal Decimal::fromString(const QString& text) {
    auto d = parse(text);
    return d ? *d : Decimal();
}

namespace {

// fromDouble through the text of the double
[[gnu::noinline]] Parts doubleByText(double v, int significantDigits) {
    if (std::isnan(v)) throw DecimalFormatError("not a number");
    if (std::isinf(v)) overflow();
    if (v == 0.0) return {0, 0};
    char buf[160];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::clamp(significantDigits, 1, 100));
    Parts p;
    if (parseNumber(buf, res.ptr, &p.m, &p.scale) != ParseResult::Ok) overflow();
    return p;
}

}  // namespace

Decimal Decimal::fromDouble(double v, int significantDigits) {
    i128 m;
    int s;
    if (significantDigits == 15 && fifteenDigits(v, &m, &s)) return Decimal(m, s, Raw{});
    const Parts p = doubleByText(v, significantDigits);
    return Decimal(p.m, p.scale, Raw{});
}

Decimal Decimal::fromVariant(const QVariant& v) {
    // Forgiving where fromStored is strict: NaN, texts that are no number and other types give zero.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (std::isnan(v.toDouble())) return Decimal();
        return fromStored(v);
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::ULongLong:
        return fromStored(v);
    default:
        if (!v.isValid() || v.isNull()) return Decimal();
        if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>();
        return fromString(v.toString());
    }
}

Decimal Decimal::fromStored(const QVariant& v) {
    if (v.typeId() == QMetaType::Double)  // a REAL, the most common case
        return v.isNull() ? Decimal() : fromDouble(*static_cast<const double*>(v.constData()));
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
    int zerosAllowed = 39;  // the integer's trailing zeros too
    stripZeros(u, zerosAllowed);
    int n = 1;
    while (n < 39 && u >= pow10(n)) ++n;
    return n;
}

// ---------------------------------------------------------------- arithmetic

void Decimal::throwOverflow() { overflow(); }

i128 Decimal::stripped(i128 m, int* scale) {
    u128 u = magnitude(m);
    stripZeros(u, *scale);
    return m < 0 ? i128(u128(0) - u) : i128(u);
}

i128 Decimal::addRest(const Decimal& x, const Decimal& y, bool subtract, int* scale) {
    const int s = std::max(x.scale_, y.scale_);
    i128 a, b, r;
    *scale = s;
    if (!__builtin_mul_overflow(x.m_, i128(pow10(s - x.scale_)), &a) &&
        !__builtin_mul_overflow(y.m_, i128(pow10(s - y.scale_)), &b) &&
        !(subtract ? __builtin_sub_overflow(a, b, &r) : __builtin_add_overflow(a, b, &r)))
        return r;
    // Exactly in 256 bits, then with as few of its trailing zeros as it needs to fit.
    const Wide wx = mul(magnitude(x.m_), pow10(s - x.scale_)), wy = mul(magnitude(y.m_), pow10(s - y.scale_));
    const bool xneg = x.m_ < 0, yneg = (y.m_ < 0) != subtract;
    Parts p;
    if (xneg == yneg)
        p = fit(xneg, plus(wx, wy), s, Trim::ToFit);
    else if (cmp(wx, wy) >= 0)
        p = fit(xneg, minus(wx, wy), s, Trim::ToFit);
    else
        p = fit(yneg, minus(wy, wx), s, Trim::ToFit);
    *scale = p.scale;
    return p.m;
}

i128 Decimal::multiplyRest(const Decimal& x, const Decimal& y, int* scale) {
    const int s = x.scale_ + y.scale_;
    i128 p;
    if (s <= kMaxScale && !__builtin_mul_overflow(x.m_, y.m_, &p)) {
        *scale = s;
        return stripped(p, scale);
    }
    const bool neg = (x.m_ < 0) != (y.m_ < 0);
    const Parts r = fit(neg, mul(magnitude(x.m_), magnitude(y.m_)), s, Trim::AllZeros);
    *scale = r.scale;
    return r.m;
}

namespace {

// a * 10^e / d in 128 bits, with the remainder; false when the quotient does not fit.
[[gnu::noinline]] bool scaledQuotient(u128 a, int e, u64 d, u128* q, u64* rem) {
    u128 n;
    if (!__builtin_mul_overflow(a, pow10(e), &n)) {
        *q = divmod(n, d, rem);
        return true;
    }
    // Long division, up to 19 digits a step: rem * 10^k < d * 10^19 stays in 128 bits.
    u128 quo = divmod(a, d, rem);
    while (e > 0) {
        const int k = std::min(e, 19);
        const u64 p = u64(pow10(k));
        const u128 t = u128(*rem) * p;
        const u64 digits = div128by64(u64(t >> 64), u64(t), d, rem);
        if (__builtin_mul_overflow(quo, u128(p), &quo) || __builtin_add_overflow(quo, u128(digits), &quo)) return false;
        e -= k;
    }
    *q = quo;
    return true;
}

// The rounded quotient in 256 bits, for what does not fit 128
[[gnu::noinline]] Parts wideQuotient(bool neg, u128 a, int e, u128 b) {
    u128 r;
    Wide q = divide(mul(a, pow10(e)), b, &r);
    if (r >= b - r) q = plus(q, wide(1));
    return fit(neg, q, Decimal::kMaxScale, Trim::AllZeros);
}

}  // namespace

i128 Decimal::quotient(const Decimal& x, const Decimal& y, int* scale) {
    if (y.m_ == 0) throw std::domain_error("division by zero");
    // The quotient at 18 decimals is |x| * 10^e / |y|, its remainder rounds it.
    const int e = kMaxScale + y.scale_ - x.scale_;  // 0..36
    const bool neg = (x.m_ < 0) != (y.m_ < 0);
    const u128 a = magnitude(x.m_), b = magnitude(y.m_);
    u128 q;
    u64 r;
    bool inRange = (b >> 64) == 0;
    u128 n;  // the common cases: |x| * 10^e in two 64-bit products at most, one or two divisions
    if (inRange && (a >> 64) == 0 && e <= 19) {
        q = divmod(u128(u64(a)) * u64(pow10(e)), u64(b), &r);
    } else if (inRange && (a >> 64) == 0 && ((n = u128(u64(a)) * u64(pow10(e - 19))) >> 64) == 0) {
        q = divmod(u128(u64(n)) * u64(pow10(19)), u64(b), &r);
    } else {
        inRange = inRange && scaledQuotient(a, e, u64(b), &q, &r) && q != ~u128(0);
    }
    if (inRange) {
        if (r >= u64(b) - r) ++q;  // half away from zero
        *scale = kMaxScale;
        const u64 lo = u64(q), hi = u64(q >> 64);
        if (((lo & 1) == 0) & ((lo % 5 + hi % 5) % 5 == 0)) stripZeros(q, *scale);  // ends in 0 (2^64 is 1 mod 5)
        return withSign(neg, q);
    }
    const Parts p = wideQuotient(neg, a, e, b);
    *scale = p.scale;
    return p.m;
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    if (scale_ == o.scale_) return m_ <=> o.m_;
    if (decimal_detail::fits64(m_) && decimal_detail::fits64(o.m_)) {
        const int s = std::max(scale_, o.scale_);
        return i128(std::int64_t(m_)) * decimal_detail::kPow10[s - scale_] <=>
               i128(std::int64_t(o.m_)) * decimal_detail::kPow10[s - o.scale_];
    }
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
