#pragma once
// Progress of long work as services report it, without widgets. The window kit's progress
// window is one sink; services that run unattended get the null sink.

#include <QString>

namespace qen {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setMaximum(int maximum) = 0;
    // A sink with a screen repaints and lets the user's clicks through here.
    virtual void setPosition(int position) = 0;
    virtual void setText(const QString& text) = 0;
    // True once the user asked to stop; the work ends at its next check and keeps what it made.
    virtual bool cancelled() const = 0;
};

// Ignores every report and never cancels.
class NullProgress final : public ProgressSink {
public:
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void setText(const QString&) override {}
    bool cancelled() const override { return false; }
};
ProgressSink& nullProgress();

// One pass over `total` rows: sets the maximum and position 0 when made, then reports every
// `every`-th row (and the last one) so that long passes do not repaint on each row.
class ProgressPass {
public:
    ProgressPass(ProgressSink& sink, int total, int every = 1);
    // Counts one row; false once the user has cancelled.
    bool step(const QString& text = {});
    // As step(), `text()` made only when it is shown.
    template <class Text>
    bool stepWith(Text&& text) {
        return (done_ + 1) % every_ == 0 || done_ + 1 == total_ ? step(text()) : step();
    }
    int done() const { return done_; }

private:
    ProgressSink& sink_;
    int total_, every_, done_ = 0;
};

}  // namespace qen
