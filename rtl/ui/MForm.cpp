/*
 * Gives a window its texts, its rights check and a modal mode that waits in a nested event loop.
 * runModal() stays in that loop until setModalResult() stores a result and quits it.
 */
#include "MForm.h"

#include "AccessRights.h"
#include "CompanyContext.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"

namespace qen {

void SilenceWidgets(QWidget* w) {
    // The search covers widgets at every depth, but `w` itself keeps its signals.
    for (QWidget* c : w->findChildren<QWidget*>()) c->blockSignals(true);
}

MForm::MForm(CompanyContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {}

MForm::~MForm() { SilenceWidgets(this); }

QString MForm::LoadFormStr(int number) const { return qen::LoadFormStr(ctx_, FormRcID, number); }

std::function<QString(CompanyContext&, const QString&)>& MForm::rightsService() { return ProgramRightsService(); }

QString MForm::rights() const { return ProgramRightsOf(&ctx(), FormName); }

bool MForm::mayOpen() {
    // Only the first rights letter decides on opening.
    if (rights().startsWith(u'Y')) return true;
    MessageDlg(LoadFormResourceStr(ctx(), QStringLiteral("QEN"), 14).arg(FormName), MsgDlgType::Warning, mbOK);
    return false;
}

void MForm::setModalResult(int result) {
    ModalResult = result;
    if (modalLoop_) modalLoop_->quit();
}

int MForm::runModal(QWidget* focus) {
    setWindowModality(Qt::ApplicationModal);
    show();
    if (focus) focus->setFocus();
    QEventLoop loop;
    modalLoop_ = &loop;
    // A result may already be set while the window is shown or focused. Quitting a loop before it
    // starts has no effect, so entering it then would wait for a second result.
    if (ModalResult == 0) loop.exec(QEventLoop::DialogExec);
    hide();
    return ModalResult;
}

bool MForm::event(QEvent* e) {
    if (e->type() == QenMessageEvent::eventType()) {
        auto* m = static_cast<QenMessageEvent*>(e);
        windowMessage(m->message(), m->text(), m->sender());
        return true;
    }
    // The base class handles the event first, so that isAccepted() tells whether the close was
    // refused.
    const bool done = QWidget::event(e);
    // A modal window closed without a result ends as cancelled.
    if (e->type() == QEvent::Close && e->isAccepted() && modalLoop_ && ModalResult == 0) setModalResult(mrCancel);
    return done;
}

}  // namespace qen
