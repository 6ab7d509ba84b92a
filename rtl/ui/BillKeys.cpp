/*
 * Sends a bill window's bar keys and mouse presses through one filter on the application. For a
 * key, eventFilter() finds the button with that shortcut and press() takes in the pending edit,
 * asks before Esc discards changes, then clicks. For the mouse the same steps are split: the edit
 * is taken in when the button goes down, the question comes when it is released.
 */
#include "BillKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "HeadPanel.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "Prompt.h"

namespace qen {

namespace {

// The grid the widget is (or is an editor of).
MMemDBGrid* gridOf(QWidget* w) {
    // Stops at the window's edge, so a dialog opened over a grid is not mistaken for an editor of
    // that grid.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* g = qobject_cast<MMemDBGrid*>(p)) return g;
        if (p->isWindow()) break;
    }
    return nullptr;
}

// An editor is open in a cell of an item view: the focus is inside its viewport.
bool cellEditorOpen(QWidget* focus) {
    // Focus on the viewport itself does not count: only a widget inside it is an editor.
    for (QWidget* p = focus; p && !p->isWindow(); p = p->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(p->parentWidget()); view && p == view->viewport())
            return focus != p;
    return false;
}

// The bar's keys: function keys and Esc, without Ctrl, Alt or Shift (typing is left alone).
bool barKey(const QKeyEvent& k) {
    // The keypad flag tells only where the key sits, so it is masked out before the test for no
    // modifiers.
    const Qt::KeyboardModifiers m = k.modifiers() & ~Qt::KeypadModifier;
    const bool functionKey = k.key() >= Qt::Key_F1 && k.key() <= Qt::Key_F35;
    return m == Qt::NoModifier && (functionKey || k.key() == Qt::Key_Escape);
}

}  // namespace

BillKeys::BillKeys(CompanyContext& ctx, QWidget* window) : QObject(window), ctx_(ctx), window_(window) {
    // Installed on the application, the filter sees a key before the focused grid or editor does.
    // Each instance sees the events of every window, hence the inWindow() tests.
    qApp->installEventFilter(this);
}

BillKeys::~BillKeys() {
    if (qApp) qApp->removeEventFilter(this);
}

bool BillKeys::inWindow(QObject* o) const {
    auto* w = qobject_cast<QWidget*>(o);
    return w && window_ && (w == window_ || window_->isAncestorOf(w));
}

bool BillKeys::changed() const {
    if (hasChanges) return hasChanges();
    if (!window_) return false;
    // findChildren also goes into dialogs parented to this window; comparing window() leaves those
    // out.
    const auto editing = [this](QWidget* owner, DataSet* ds) {
        return owner->window() == window_->window() && ds && ds->isOpen() && ds->isEditing();
    };
    for (HeadPanel* h : window_->findChildren<HeadPanel*>())
        if (editing(h, h->dataSet())) return true;
    for (MMemDBGrid* g : window_->findChildren<MMemDBGrid*>())
        if (editing(g, g->dataSet())) return true;
    return false;
}

// Returns true when there is nothing to take in, including when the focus is elsewhere. For a line
// edit editingFinished is emitted by hand, because the focus does not leave it; only a grid can
// refuse.
bool BillKeys::commitPendingEdit(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (!window || !focus || !(focus == window || window->isAncestorOf(focus))) return true;
    if (MMemDBGrid* grid = gridOf(focus)) return grid->commitEdit();
    if (auto* e = qobject_cast<QLineEdit*>(focus); e && e->isModified() && !e->isReadOnly()) emit e->editingFinished();
    return true;
}

QPushButton* BillKeys::buttonFor(const QKeyEvent& key) const {
    if (!window_ || !barKey(key)) return nullptr;
    const QKeySequence pressed(key.key());
    for (QPushButton* b : window_->findChildren<QPushButton*>())
        if (b->window() == window_->window() && b->isVisible() && b->isEnabled() && !b->shortcut().isEmpty() &&
            b->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return b;
    return nullptr;
}

bool BillKeys::isCancel(QPushButton* button) const {
    return button->shortcut().matches(QKeySequence(Qt::Key_Escape)) == QKeySequence::ExactMatch;
}

bool BillKeys::mayDiscard() {
    if (!changed()) return true;
    return MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10250), MsgDlgType::Confirmation, mbYes | mbNo) ==
           mrYes;
}

void BillKeys::press(QPushButton* button) {
    // Comes first, so that text just typed counts as a change when changed() is asked below, and a
    // refused cell stops the button.
    if (!commitPendingEdit(window_)) return;
    if (!button->isEnabled() || !button->isVisible()) return;  // taking the edit in may have changed the bar
    if (isCancel(button) && !mayDiscard()) return;
    button->click();
}

void BillKeys::showLineKeys() {
    if (!lineKeysHint || !window_) return;
    bool takesLines = false;
    for (MMemDBGrid* g : window_->findChildren<MMemDBGrid*>())
        takesLines = takesLines || (g->window() == window_->window() && g->isVisible() && g->canAppend &&
                                    g->dataModel() && !g->dataModel()->readOnly);
    lineKeysHint->setVisible(takesLines);
}

bool BillKeys::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::Show:
        if (o == window_) showLineKeys();
        return false;
    // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing the
    // button's own shortcut, which would click without taking in the edit. Only the KeyPress acts,
    // so one stroke presses once.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        // With a popup open, such as a drop-down, the key is left to it.
        if (!inWindow(o) || QApplication::activePopupWidget()) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        QPushButton* b = buttonFor(*k);
        if (!b) return false;
        // Esc in an open cell editor closes the editor only.
        if (isCancel(b) && cellEditorOpen(QApplication::focusWidget())) return false;
        e->accept();
        if (e->type() == QEvent::KeyPress) press(b);
        return true;
    }
    case QEvent::MouseButtonPress:
        // A button of the bar takes no focus: what is typed is taken in before it acts.
        if (inWindow(o) && qobject_cast<QPushButton*>(o)) commitPendingEdit(window_);
        return false;
    case QEvent::MouseButtonRelease: {
        auto* b = qobject_cast<QPushButton*>(o);
        if (!b || !inWindow(o) || !b->isDown() || !isCancel(b)) return false;
        // Released outside the button there is no click, so no question. If the user agrees, the
        // release passes on and the button clicks as usual.
        if (!b->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint()) || mayDiscard()) return false;
        // Refused: the button is raised by hand and the release swallowed, so no click follows.
        b->setDown(false);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace qen
