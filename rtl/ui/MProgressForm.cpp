/*
 * Shows how far work on the same thread has come and holds a cancel request for that work to poll
 * through cancelled(). Clicks arrive only while events are processed, so work that rarely reports
 * its position or text reacts late.
 */
#include "MProgressForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Edits.h"
#include "Language.h"

namespace qen {

MProgressForm::MProgressForm(CompanyContext& ctx, QWidget* owner) : QDialog(owner) {
    setKitKind(this, "MProgressForm");
    setModal(false);
    text_ = new QLabel(this);
    text_->setMinimumWidth(320);
    bar_ = new QProgressBar(this);
    // An empty range makes Qt show a busy bar until setMaximum() gives a positive maximum.
    bar_->setRange(0, 0);
    cancel_ = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10003), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &MProgressForm::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
}

void MProgressForm::setMaximum(int maximum) {
    maximum_ = std::max(maximum, 0);
    bar_->setRange(0, maximum_);
    // Only the bar is clamped: with position 12 and maximum 10 it shows 10, while position() still
    // returns 12.
    bar_->setValue(std::clamp(position_, 0, maximum_));
}

void MProgressForm::setPosition(int position) {
    position_ = position;
    bar_->setValue(std::clamp(position_, 0, maximum_));
    // Other handlers can run inside this call, so the caller's data must be in a consistent state.
    processEvents();
}

void MProgressForm::setText(const QString& text) {
    text_->setText(text);
    processEvents();
}

QString MProgressForm::text() const { return text_->text(); }

void MProgressForm::setCancelVisible(bool visible) { cancel_->setVisible(visible); }
// isHidden() is asked because isVisible() would also be false while the window itself is not
// shown.
bool MProgressForm::cancelVisible() const { return !cancel_->isHidden(); }

void MProgressForm::processEvents() { QCoreApplication::processEvents(); }

void MProgressForm::reject() {
    // The window stays up: the work sees the flag at its next check and hides it.
    if (cancelVisible()) cancelled_ = true;
}

void MProgressForm::showEvent(QShowEvent* e) {
    cancelled_ = false;
    QDialog::showEvent(e);
}

}  // namespace qen
