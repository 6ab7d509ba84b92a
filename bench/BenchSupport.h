#pragma once
// Paired timing: each benchmark runs the project's operation and the bare baseline in turn, in
// the same process and run, and reports both times per operation and their ratio.

#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace qen::bench {

// Runs `project` and `baseline` (each doing `opsPerCall` operations) in turn while the state
// runs, the side that goes first changing from one turn to the next (so that neither always finds
// what the other left warm or has to clean up after it); `prepare`, when given, runs untimed
// before each turn. The reported time is the project's, with counters project_ns, baseline_ns and
// ratio. An exception of either side stops the state with its text.
inline void Paired(benchmark::State& state, const std::function<void()>& project,
                   const std::function<void()>& baseline, double opsPerCall = 1,
                   const std::function<void()>& prepare = {}) {
    using clock = std::chrono::steady_clock;
    const auto timed = [](const std::function<void()>& side) {
        const auto t0 = clock::now();
        side();
        return std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    };
    double projectNs = 0, baselineNs = 0;
    long calls = 0;
    std::vector<double> ratios, projects, baselines;  // of each turn
    try {
        for (auto _ : state) {
            if (prepare) prepare();
            double p, b;
            if (calls % 2 == 0) {
                p = timed(project);
                b = timed(baseline);
            } else {
                b = timed(baseline);
                p = timed(project);
            }
            projectNs += p;
            baselineNs += b;
            if (b > 0) ratios.push_back(p / b);
            projects.push_back(p / 1e6);
            baselines.push_back(b / 1e6);
            state.SetIterationTime(p / 1e9);
            ++calls;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (calls == 0) return;
    const double ops = opsPerCall * double(calls);
    state.counters["project_ns"] = projectNs / ops;
    state.counters["baseline_ns"] = baselineNs / ops;
    state.counters["ratio"] = baselineNs > 0 ? projectNs / baselineNs : 0;
    // The median turn and the spread of the turns.
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    if (!ratios.empty()) {
        state.counters["ratio_median"] = median(ratios);
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_max"] = ratios.back();
    }
    state.counters["project_ms_median"] = median(projects);
    state.counters["baseline_ms_median"] = median(baselines);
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
