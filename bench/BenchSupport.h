#pragma once
// Paired timing: each benchmark runs the project's operation and the bare baseline in turn, in
// the same process and run, and reports both times per operation and their ratio.

#include <QFile>
#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <functional>

namespace qen::bench {

// Runs `project` and `baseline` (each doing `opsPerCall` operations) alternately while the state
// runs; the reported time is the project's, with counters project_ns, baseline_ns and ratio.
inline void Paired(benchmark::State& state, const std::function<void()>& project,
                   const std::function<void()>& baseline, double opsPerCall = 1) {
    using clock = std::chrono::steady_clock;
    double projectNs = 0, baselineNs = 0;
    long calls = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        project();
        auto t1 = clock::now();
        baseline();
        auto t2 = clock::now();
        const double p = std::chrono::duration<double, std::nano>(t1 - t0).count();
        projectNs += p;
        baselineNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        state.SetIterationTime(p / 1e9);
        ++calls;
    }
    if (calls == 0) return;
    const double ops = opsPerCall * double(calls);
    state.counters["project_ns"] = projectNs / ops;
    state.counters["baseline_ns"] = baselineNs / ops;
    state.counters["ratio"] = baselineNs > 0 ? projectNs / baselineNs : 0;
}

// The process's peak memory in MB (VmHWM), 0 when it cannot be read.
inline double PeakRssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

}  // namespace qen::bench
