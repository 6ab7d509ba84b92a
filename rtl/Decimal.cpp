#include "Decimal.h"

#include <cmath>
#include <cstdio>

namespace qen {
namespace {

using i128 = __int128;

i128 pow10(int n) {
    i128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

bool mulOverflow(i128 a, i128 b, i128* out) { return __builtin_mul_overflow(a, b, out); }

// Brings a to scale `to` (to >= a's scale); false on overflow.
bool upscale(i128 m, int from, int to, i128* out) {
    i128 r = m;
    for (int i = from; i < to; ++i)
        if (mulOverflow(r, 10, &r)) return false;
    *out = r;
    return true;
}

// m / 10^drop rounded by mode
i128 divRound(i128 m, int drop, Decimal::Round mode) {
    if (drop <= 0) return m;
    if (drop > 38) return 0;
    const i128 d = pow10(drop);
    i128 q = m / d;
    i128 r = m % d;
    if (r == 0) return q;
    const i128 ar = r < 0 ? -r : r;
    const int s = m < 0 ? -1 : 1;
    switch (mode) {
    case Decimal::Round::TowardZero:
        break;
    case Decimal::Round::Up:
        q += s;
        break;
    case Decimal::Round::HalfAwayFromZero:
        if (ar * 2 >= d) q += s;
        break;
    case Decimal::Round::HalfEven:
        if (ar * 2 > d || (ar * 2 == d && (q % 2) != 0)) q += s;
        break;
    }
    return q;
}

QString i128ToString(i128 v) {
    if (v == 0) return QStringLiteral("0");
    bool neg = v < 0;
    unsigned __int128 u = neg ? (unsigned __int128)(-(v + 1)) + 1 : (unsigned __int128)v;
    char buf[64];
    int p = 63;
    buf[p] = 0;
    while (u > 0) {
        buf[--p] = char('0' + int(u % 10));
        u /= 10;
    }
    if (neg) buf[--p] = '-';
    return QString::fromLatin1(buf + p);
}

}  // namespace

Decimal Decimal::fromRaw(i128 mantissa, int scale) {
    Decimal d;
    d.m_ = mantissa;
    d.scale_ = scale;
    // Keep the scale within bounds by rounding off what cannot be kept.
    if (d.scale_ > kMaxScale) {
        d.m_ = divRound(d.m_, d.scale_ - kMaxScale, Round::HalfAwayFromZero);
        d.scale_ = kMaxScale;
    }
    if (d.scale_ < 0) {
        i128 r;
        if (!upscale(d.m_, d.scale_, 0, &r)) throw DecimalOverflow("decimal overflow");
        d.m_ = r;
        d.scale_ = 0;
    }
    return d;
}

Decimal Decimal::normalized() const {
    Decimal d = *this;
    while (d.scale_ > 0 && d.m_ % 10 == 0) {
        d.m_ /= 10;
        --d.scale_;
    }
    if (d.m_ == 0) d.scale_ = 0;
    return d;
}

std::optional<Decimal> Decimal::parse(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    int i = 0;
    bool neg = false;
    if (t[i] == u'+' || t[i] == u'-') {
        neg = t[i] == u'-';
        ++i;
    }
    i128 m = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    int dropped = 0;  // digits beyond what we keep, after the point
    bool roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.') {
            if (point) return std::nullopt;
            point = true;
            continue;
        }
        if (c == u'e' || c == u'E') break;
        if (c < u'0' || c > u'9') return std::nullopt;
        ++digits;
        const int dv = c.unicode() - '0';
        if (point && scale >= kMaxScale) {
            if (dropped == 0) roundUp = dv >= 5;
            ++dropped;
            continue;
        }
        i128 nm;
        if (mulOverflow(m, 10, &nm) || __builtin_add_overflow(nm, (i128)dv, &nm)) return std::nullopt;
        m = nm;
        if (point) ++scale;
    }
    if (digits == 0) return std::nullopt;
    int exp = 0;
    if (i < t.size()) {  // exponent
        ++i;
        bool eneg = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
            eneg = t[i] == u'-';
            ++i;
        }
        int ed = 0;
        for (; i < t.size(); ++i) {
            if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
            exp = exp * 10 + (t[i].unicode() - '0');
            if (exp > 60) return std::nullopt;
            ++ed;
        }
        if (ed == 0) return std::nullopt;
        if (eneg) exp = -exp;
    }
    if (roundUp) m += 1;
    if (neg) m = -m;
    try {
        return fromRaw(m, scale - exp).normalized();
    } catch (const DecimalOverflow&) {
        return std::nullopt;
    }
}

Decimal Decimal::fromString(const QString& text) {
    auto d = parse(text);
    return d ? *d : Decimal();
}

Decimal Decimal::fromDouble(double v, int significantDigits) {
    if (!std::isfinite(v) || v == 0.0) return Decimal();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", significantDigits, v);
    return fromString(QString::fromLatin1(buf));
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
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    default:
        return fromString(v.toString());
    }
}

QString Decimal::toString() const {
    const Decimal n = normalized();
    return n.toString(n.scale_);
}

QString Decimal::toString(int places) const {
    if (places < 0) places = 0;
    const Decimal r = round(places);
    i128 m = r.m_;
    int sc = r.scale_;
    i128 fixed;
    if (!upscale(m, sc, places, &fixed)) fixed = m;  // cannot happen after rounding
    const bool neg = fixed < 0;
    QString digits = i128ToString(neg ? -fixed : fixed);
    if (places > 0) {
        if (digits.size() <= places) digits = QString(places - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - places, u'.');
    }
    return neg ? QStringLiteral("-") + digits : digits;
}

double Decimal::toDouble() const { return toString().toDouble(); }

long long Decimal::toLongLong() const { return (long long)divRound(m_, scale_, Round::TowardZero); }

Decimal Decimal::round(int places, Round mode) const {
    if (places >= scale_) return *this;
    return fromRaw(divRound(m_, scale_ - places, mode), places);
}

Decimal Decimal::operator+(const Decimal& o) const {
    const int s = std::max(scale_, o.scale_);
    i128 a, b, r;
    if (!upscale(m_, scale_, s, &a) || !upscale(o.m_, o.scale_, s, &b) || __builtin_add_overflow(a, b, &r))
        throw DecimalOverflow("decimal overflow");
    return fromRaw(r, s);
}

Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }

Decimal Decimal::operator*(const Decimal& o) const {
    Decimal a = normalized(), b = o.normalized();
    i128 r;
    while (mulOverflow(a.m_, b.m_, &r)) {
        // Give up decimals of the operand with more of them until the product fits.
        Decimal& x = a.scale_ >= b.scale_ ? a : b;
        if (x.scale_ == 0) throw DecimalOverflow("decimal overflow");
        x = fromRaw(divRound(x.m_, 1, Round::HalfAwayFromZero), x.scale_ - 1);
    }
    return fromRaw(r, a.scale_ + b.scale_).normalized();
}

Decimal Decimal::operator/(const Decimal& o) const {
    if (o.m_ == 0) throw std::domain_error("division by zero");
    // result = (a.m * 10^k / b.m) * 10^-(a.s + k - b.s), aiming at kMaxScale + 1 decimals, then rounded
    const Decimal a = normalized(), b = o.normalized();
    int k = kMaxScale + 1 - a.scale_ + b.scale_;
    if (k < 0) k = 0;
    i128 num = a.m_;
    int done = 0;
    for (; done < k; ++done)
        if (mulOverflow(num, 10, &num)) break;
    const i128 q = num / b.m_;
    const i128 rem = num % b.m_;
    int sc = a.scale_ + done - b.scale_;
    i128 qq = q;
    // One more guard digit is rounded into the result.
    if (sc > kMaxScale) {
        Decimal t = fromRaw(qq, sc);  // rounds half away from zero
        return t.normalized();
    }
    if (rem != 0) {
        const i128 ar = rem < 0 ? -rem : rem;
        const i128 ab = b.m_ < 0 ? -b.m_ : b.m_;
        if (ar * 2 >= ab) qq += ((a.m_ < 0) != (b.m_ < 0)) ? -1 : 1;
    }
    return fromRaw(qq, sc).normalized();
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    const int s = std::max(scale_, o.scale_);
    i128 a, b;
    if (upscale(m_, scale_, s, &a) && upscale(o.m_, o.scale_, s, &b)) return a <=> b;
    // Out of range when brought to one scale: the signs and integer parts decide.
    const Decimal d = *this - o;
    return d.m_ <=> 0;
}

int CompareFloat(const Decimal& a, const Decimal& b) {
    const auto c = a <=> b;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareFloat(const Decimal& a, const Decimal& b, int places) {
    return CompareFloat(a.round(places), b.round(places));
}

}  // namespace qen
