#pragma once
// The progress window of long work: modeless, with a caption, a bar, a text and a cancel button.
// Every change of position or text lets pending events through, so the window repaints and the
// cancel button can be clicked while the work runs on the user-interface thread.

#include <QDialog>

#include "Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qen {

class CompanyContext;

class MProgressForm : public QDialog, public ProgressSink {
    Q_OBJECT
public:
    explicit MProgressForm(CompanyContext& ctx, QWidget* owner = nullptr);

    void setCaption(const QString& caption) { setWindowTitle(caption); }
    void setMaximum(int maximum) override;
    void setPosition(int position) override;
    void setText(const QString& text) override;
    bool cancelled() const override { return cancelled_; }

    int maximum() const { return maximum_; }
    int position() const { return position_; }
    QString text() const;
    void step(int by = 1) { setPosition(position_ + by); }

    // Work that may not be stopped hides the button; Esc and closing then do nothing either.
    void setCancelVisible(bool visible);
    bool cancelVisible() const;
    QPushButton* cancelButton() const { return cancel_; }

    // Lets pending events through (called by setPosition and setText).
    void processEvents();

    // Cancel, Esc and closing set the cancel state (while the button shows); the work hides the window.
    void reject() override;

protected:
    // Showing the window starts a run: the cancel state clears.
    void showEvent(QShowEvent* e) override;

private:
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    int maximum_ = 0, position_ = 0;
    bool cancelled_ = false;
};

}  // namespace qen
