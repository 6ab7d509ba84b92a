/*
 * Opens lookup windows and code pickers from the line edits and condition dialog of a report
 * window. Attaching an edit registers it in a container and installs this object as its event
 * filter; eventFilter later decides by container which picker an F9 press or double click opens.
 * The lookup windows are built on first need and then reused, with their settings refreshed by
 * later attach calls. attachParties has to run before attachAreaParties, which copies its
 * settings.
 */
#include "common/ui/ReportPickers.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"

namespace qen {

ReportPickers::ReportPickers(CompanyContext& ctx, FunctionButtonsBar& bar, QWidget* window)
    : QObject(window), ctx_(ctx), bar_(bar), window_(window) {}

MQueryWindow* ReportPickers::attachParties(PartySide side, const QList<QLineEdit*>& edits, const QString& caption,
                                           const QStringList& columnCaptions, const QString& detailField) {
    // Built once only: a later call swaps condition and captions and adds its edits to the earlier
    // ones, but the window keeps the detail field of the first call.
    if (!parties_) parties_ = newPartyWindow(QStringLiteral("Cus_Win"), detailField);
    parties_->condition = PartyLookupCondition(side);
    parties_->caption = caption;
    parties_->columnCaptions = columnCaptions;
    for (QLineEdit* e : edits) {
        partyEdits_ << e;
        e->installEventFilter(this);
    }
    return parties_;
}

QAction* ReportPickers::attachCodeList(CodeKind kind, QLineEdit* edit) {
    codeLists_.insert(edit, kind);
    edit->installEventFilter(this);
    auto* button = edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    button->setObjectName(edit->objectName() + QStringLiteral("Button"));
    // The kind is looked up at the click, so a change made by setCodeListKind reaches the button
    // too; the captured kind is just the fallback.
    connect(button, &QAction::triggered, this, [this, kind, edit] { pickCodes(codeLists_.value(edit, kind), edit); });
    return button;
}

void ReportPickers::checkCodeListOnLeaving(CodeKind kind, QLineEdit* edit, std::function<void()> before) {
    // editingFinished comes on Enter as well as on losing the focus, so the check runs in both
    // cases.
    connect(edit, &QLineEdit::editingFinished, this, [this, kind, edit, before] {
        if (CodeListHasKnownCode(ctx_, kind, edit->text())) return;
        if (before) before();
        edit->clear();
        edit->setFocus();
    });
}

MQueryWindow* ReportPickers::newPartyWindow(const QString& name, const QString& detailField) {
    auto* w = new MQueryWindow(ctx_, ctx_.orvDataName(), QStringLiteral("CUST"), QStringLiteral("CUS_NO"), detailField.toUpper(), window_);
    w->setObjectName(name);
    // The edit button closes the lookup, then opens the host's customer and supplier program.
    if (auto* edit = w->findChild<QPushButton*>(QStringLiteral("EditBtn")))
        connect(edit, &QPushButton::clicked, this, [w] {
            w->reject();
            if (host().RunEXE) host().RunEXE(QStringLiteral("EA"));
        });
    return w;
}

MQueryWindow* ReportPickers::attachAreaParties(const QStringList& searchFields) {
    if (!parties_) return nullptr;
    if (!areaParties_) areaParties_ = newPartyWindow(QStringLiteral("QueryWinCUS_ARE"), parties_->detailField());
    // These are copies taken at this moment: after another attachParties call the area window
    // keeps the old condition and captions until this method runs again.
    areaParties_->condition = parties_->condition;
    areaParties_->caption = parties_->caption;
    areaParties_->columnCaptions = parties_->columnCaptions;
    areaParties_->searchFields = searchFields;
    return areaParties_;
}

MQueryWindow* ReportPickers::partyWindow() const { return parties_; }

MQueryWindow* ReportPickers::areaPartyWindow() const { return areaParties_; }

MQueryWindow* ReportPickers::currencyWindow() {
    if (!currencies_) {
        currencies_ = new MQueryWindow(ctx_, ctx_.orvDataName(), QStringLiteral("CUR_ID"), QStringLiteral("CUR_ID"),
                                       QStringLiteral("NAME"), window_);
        currencies_->setObjectName(QStringLiteral("CurIDQWin"));
        currencies_->condition = CurrencyLookupCondition();
        currencies_->caption = LoadFormResourceStr(ctx_, QStringLiteral("ACCAB"), 16071);
        currencies_->columnCaptions = {LoadFormResourceStr(ctx_, QStringLiteral("ACCAB"), 16072),
                                       LoadFormResourceStr(ctx_, QStringLiteral("ACCAB"), 16073)};
    }
    return currencies_;
}

void ReportPickers::installDialogLookups() {
    bar_.dialogButtons.insert(QStringLiteral("BTNDEP"), [this](DialogControl& dep) {
        if (!bar_.frame().running()) PickDialogDepartments(bar_.frame(), dep);
    });
    bar_.dialogButtons.insert(QStringLiteral("CURIDQWIN"), [this](DialogControl& cur) {
        if (bar_.frame().running()) return;
        if (const auto chosen = currencyWindow()->choose()) cur.text = *chosen;
    });
}

void ReportPickers::lookUpParty(QLineEdit* edit) {
    // Setting partiesByArea has no effect until attachAreaParties has built its window; up to then
    // the party window opens.
    MQueryWindow* w = partiesByArea_ && areaParties_ ? areaParties_ : parties_;
    if (!w || bar_.frame().running()) return;
    // An empty result means nothing was chosen, and the edit keeps its text.
    if (const auto chosen = w->choose()) edit->setText(*chosen);
}

void ReportPickers::pickCodes(CodeKind kind, QLineEdit* edit) {
    // setText also writes to a read-only edit, since read-only stops only the user's typing, so
    // the picker has to refuse it here.
    if (bar_.frame().running() || edit->isReadOnly()) return;
    if (const auto codes = PickCodeList(ctx_, kind, edit->text())) edit->setText(*codes);
}

bool ReportPickers::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    // The event type is tested before the cast, because only a key event may be read as a
    // QKeyEvent.
    const bool f9 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9;
    if (edit && (f9 || e->type() == QEvent::MouseButtonDblClick)) {
        if (partyEdits_.contains(edit)) {
            lookUpParty(edit);
            // The event is consumed even if the picker declined to open, so a double click doesn't
            // go on to select a word in the edit.
            return true;
        }
        if (const auto it = codeLists_.constFind(edit); it != codeLists_.constEnd()) {
            pickCodes(*it, edit);
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

}  // namespace qen
