#pragma once
// Small pieces the bill windows share: a hook on an edit's focus and lookup keys, and the
// buttons of a tool bar, which never take the focus.

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include <QLabel>

#include "BillKeys.h"
#include "CompanyContext.h"
#include "Language.h"

namespace qen {

// Runs `focusIn` when an edit gets the focus and `beforeLookup` before its lookup opens (F9 or a
// double click): installed after the lookup's own filter, it sees the events first.
class EditHook : public QObject {
public:
    EditHook(QWidget* edit, std::function<void()> focusIn, std::function<void()> beforeLookup = {})
        : QObject(edit), focusIn_(std::move(focusIn)), beforeLookup_(std::move(beforeLookup)) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn && focusIn_) focusIn_();
        const bool f9 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9;
        if ((f9 || e->type() == QEvent::MouseButtonDblClick) && beforeLookup_) beforeLookup_();
        return false;
    }

private:
    std::function<void()> focusIn_, beforeLookup_;
};

// Runs `exit` when the edit is left; a refusal gives it the focus back with its text selected.
inline void OnLeave(QLineEdit* edit, std::function<bool()> exit) {
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, exit] {
        if (!exit()) QTimer::singleShot(0, edit, [edit] {
                edit->setFocus();
                edit->selectAll();
            });
    });
}

// A button of a window's button row, named, with its key.
inline QPushButton* BarButton(QWidget* parent, const QString& caption, const QKeySequence& key, QHBoxLayout* row,
                              const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    if (!key.isEmpty()) b->setShortcut(key);
    row->addWidget(b);
    return b;
}

// The moving and editing buttons of a bill tool bar, in their order and with their keys: add F2,
// find F3, delete F4, save F8, cancel Esc, first, prior, next, last; then the keys of the lines.
// The window's keys work wherever its focus is (BillKeys).
struct BillBarButtons {
    QPushButton **add, **find, **remove, **save, **cancel, **first, **prior, **next, **last;
};
inline void AddBillBarButtons(CompanyContext& ctx, QWidget* parent, QHBoxLayout* row, const BillBarButtons& b) {
    const auto common = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), n); };
    *b.add = BarButton(parent, common(10241), QKeySequence(Qt::Key_F2), row, "AddBtn");
    *b.find = BarButton(parent, common(10242), QKeySequence(Qt::Key_F3), row, "FindBtn");
    *b.remove = BarButton(parent, common(10243), QKeySequence(Qt::Key_F4), row, "DeleteBtn");
    *b.save = BarButton(parent, common(10244), QKeySequence(Qt::Key_F8), row, "SaveBtn");
    *b.cancel = BarButton(parent, common(10003), QKeySequence(Qt::Key_Escape), row, "CancelBtn");
    *b.first = BarButton(parent, common(10245), {}, row, "FirstBtn");
    *b.prior = BarButton(parent, common(10246), {}, row, "PriorBtn");
    *b.next = BarButton(parent, common(10247), {}, row, "NextBtn");
    *b.last = BarButton(parent, common(10248), {}, row, "LastBtn");
    auto* keys = new BillKeys(ctx, parent);
    keys->lineKeysHint = new QLabel(common(10251), parent);
    keys->lineKeysHint->setObjectName(QStringLiteral("LineKeysHint"));
    row->addWidget(keys->lineKeysHint);
}

}  // namespace qen
