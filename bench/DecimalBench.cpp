// Decimal against bare 128-bit integer, integer-to-text and double work on the same generated
// amounts: two to eight decimals, from cents to hundreds of billions, one in five negative.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <vector>

#include <QVariant>

#include "BenchSupport.h"
#include "Decimal.h"

namespace {

using qen::Decimal;
using qen::bench::Paired;

constexpr int kCount = 1024;

struct Amounts {
    std::vector<Decimal> a, b;
    std::vector<__int128> ma, mb;  // their mantissas
    std::vector<long long> la;     // a's mantissa as a long long
    std::vector<double> da;        // a as the double SQLite keeps for a REAL
    std::vector<QVariant> va;      // that double as the SQL driver hands it over
};

const Amounts& amounts() {
    static const Amounts s = [] {
        Amounts r;
        std::mt19937_64 rng(42);
        const auto amount = [&] {
            const int scale = 2 + int(rng() % 7);
            const int intDigits = 1 + int(rng() % 12);
            std::uint64_t limit = 1;
            for (int i = 0; i < intDigits + scale && limit < UINT64_MAX / 10; ++i) limit *= 10;
            const __int128 m = __int128(1 + rng() % (limit - 1)) * (rng() % 5 == 0 ? -1 : 1);
            // Normalized, as a value read from the database is.
            return *Decimal::parse(Decimal::fromRaw(m, scale).toString());
        };
        for (int i = 0; i < kCount; ++i) {
            r.a.push_back(amount());
            r.b.push_back(amount());
            r.ma.push_back(r.a.back().mantissa());
            r.mb.push_back(r.b.back().mantissa());
            r.la.push_back((long long)r.ma.back());
            r.da.push_back(r.a.back().toDouble());
            r.va.push_back(QVariant(r.da.back()));
        }
        return r;
    }();
    return s;
}

// Decimal addition against the addition of the bare mantissas.
void Add(benchmark::State& state) {
    const Amounts& s = amounts();
    std::vector<Decimal> out(kCount);
    std::vector<__int128> raw(kCount);
    Paired(
        state,
        [&] {
            const Decimal *a = s.a.data(), *b = s.b.data();
            Decimal* r = out.data();
            for (int i = 0; i < kCount; ++i) r[i] = a[i] + b[i];
            benchmark::ClobberMemory();
        },
        [&] {
            const __int128 *a = s.ma.data(), *b = s.mb.data();
            __int128* r = raw.data();
            for (int i = 0; i < kCount; ++i) r[i] = a[i] + b[i];
            benchmark::ClobberMemory();
        },
        kCount);
}
BENCHMARK(Add)->UseManualTime();

void Multiply(benchmark::State& state) {
    const Amounts& s = amounts();
    std::vector<Decimal> out(kCount);
    std::vector<__int128> raw(kCount);
    Paired(
        state,
        [&] {
            const Decimal *a = s.a.data(), *b = s.b.data();
            Decimal* r = out.data();
            for (int i = 0; i < kCount; ++i) r[i] = a[i] * b[i];
            benchmark::ClobberMemory();
        },
        [&] {
            const __int128 *a = s.ma.data(), *b = s.mb.data();
            __int128* r = raw.data();
            for (int i = 0; i < kCount; ++i) r[i] = a[i] * b[i];
            benchmark::ClobberMemory();
        },
        kCount);
}
BENCHMARK(Multiply)->UseManualTime();

void Divide(benchmark::State& state) {
    const Amounts& s = amounts();
    std::vector<Decimal> out(kCount);
    std::vector<__int128> raw(kCount);
    Paired(
        state,
        [&] {
            const Decimal *a = s.a.data(), *b = s.b.data();
            Decimal* r = out.data();
            for (int i = 0; i < kCount; ++i) r[i] = a[i] / b[i];
            benchmark::ClobberMemory();
        },
        [&] {
            const __int128 *a = s.ma.data(), *b = s.mb.data();
            __int128* r = raw.data();
            for (int i = 0; i < kCount; ++i) r[i] = a[i] / b[i];
            benchmark::ClobberMemory();
        },
        kCount);
}
BENCHMARK(Divide)->UseManualTime();

// toString against QString::number of the mantissa (as a long long): the plain integer-to-text
// into the same kind of result, a QString. FormatToChars has the bare std::to_chars into a char
// buffer instead, without the QString allocation that toString cannot avoid.
void Format(benchmark::State& state) {
    state.SetLabel("baseline: QString::number(qint64)");
    const Amounts& s = amounts();
    Paired(
        state,
        [&] {
            for (int i = 0; i < kCount; ++i) {
                QString t = s.a[i].toString();
                benchmark::DoNotOptimize(t);
            }
        },
        [&] {
            for (int i = 0; i < kCount; ++i) {
                QString t = QString::number(qint64(s.la[i]));
                benchmark::DoNotOptimize(t);
            }
        },
        kCount);
}
BENCHMARK(Format)->UseManualTime();

void FormatToChars(benchmark::State& state) {
    state.SetLabel("baseline: std::to_chars into a char buffer");
    const Amounts& s = amounts();
    Paired(
        state,
        [&] {
            for (int i = 0; i < kCount; ++i) {
                QString t = s.a[i].toString();
                benchmark::DoNotOptimize(t);
            }
        },
        [&] {
            for (int i = 0; i < kCount; ++i) {
                char buf[24];
                const auto r = std::to_chars(buf, buf + sizeof buf, s.la[i]);
                benchmark::DoNotOptimize(buf);
                benchmark::DoNotOptimize(r.ptr);
            }
        },
        kCount);
}
BENCHMARK(FormatToChars)->UseManualTime();

// fromDouble, the read of a REAL, against reading the double itself: each double is loaded and
// added into a sum that the compiler must keep. This is the bare floor (about two cycles); the
// conversion rounds the binary value exactly to 15 digits and strips its zeros. ReadStoredReal
// below has the whole read as the database layer does it.
void ReadDouble(benchmark::State& state) {
    const Amounts& s = amounts();
    Paired(
        state,
        [&] {
            for (int i = 0; i < kCount; ++i) {
                Decimal d = Decimal::fromDouble(s.da[i]);
                benchmark::DoNotOptimize(d);
            }
        },
        [&] {
            double sum = 0;
            for (int i = 0; i < kCount; ++i) {
                double v = s.da[i];
                benchmark::DoNotOptimize(v);
                sum += v;
            }
            benchmark::DoNotOptimize(sum);
        },
        kCount);
}
BENCHMARK(ReadDouble)->UseManualTime();

// The whole read of a stored REAL, fromStored on the driver's QVariant, against taking the double
// out of the same QVariant and adding it into a sum.
void ReadStoredReal(benchmark::State& state) {
    const Amounts& s = amounts();
    Paired(
        state,
        [&] {
            for (int i = 0; i < kCount; ++i) {
                Decimal d = Decimal::fromStored(s.va[i]);
                benchmark::DoNotOptimize(d);
            }
        },
        [&] {
            double sum = 0;
            for (int i = 0; i < kCount; ++i) {
                double v = s.va[i].toDouble();
                benchmark::DoNotOptimize(v);
                sum += v;
            }
            benchmark::DoNotOptimize(sum);
        },
        kCount);
}
BENCHMARK(ReadStoredReal)->UseManualTime();

}  // namespace
