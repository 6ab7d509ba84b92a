/*
 * Thins out progress reports before they reach a sink, and supplies one shared sink that ignores
 * them.
 */
#include "Progress.h"

#include <algorithm>

namespace qen {

ProgressSink& nullProgress() {
    static NullProgress sink;
    return sink;
}

ProgressPass::ProgressPass(ProgressSink& sink, int total, int every)
    : sink_(sink), total_(std::max(total, 0)), every_(std::max(every, 1)) {
    sink_.setMaximum(total_);
    sink_.setPosition(0);
}

bool ProgressPass::step(const QString& text) {
    ++done_;
    // With total 10 and every 4, rows 4, 8 and 10 are reported.
    if (done_ % every_ == 0 || done_ == total_) {
        if (!text.isEmpty()) sink_.setText(text);
        sink_.setPosition(done_);
    }
    return !sink_.cancelled();
}

}  // namespace qen
