#pragma once
// The notes' small dialogs: their OK and Cancel row, and their keys (F8 runs the save, Esc the
// close, and Return, when given, the move to the next field).

#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <functional>

#include "CompanyContext.h"
#include "Language.h"

namespace qen {

// OK (SaveBtn, running `save`) and Cancel (ExitBtn, rejecting) at the right of a new row.
inline void AddNoteDialogButtons(CompanyContext& ctx, QDialog* d, QBoxLayout* main, QPushButton*& save, QPushButton*& exit,
                                 const std::function<void()>& onSave) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    save = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("QENCC"), 15017), d);
    save->setObjectName(QStringLiteral("SaveBtn"));
    exit = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("QENCC"), 15018), d);
    exit->setObjectName(QStringLiteral("ExitBtn"));
    row->addWidget(save);
    row->addWidget(exit);
    main->addLayout(row);
    QObject::connect(save, &QPushButton::clicked, d, onSave);
    QObject::connect(exit, &QPushButton::clicked, d, &QDialog::reject);
}

// True when the key was taken.
inline bool HandleNoteDialogKey(QKeyEvent* e, const std::function<void()>& f8, const std::function<void()>& esc,
                                const std::function<void()>& onReturn = {}) {
    if (e->key() == Qt::Key_F8 && f8) {
        f8();
        return true;
    }
    if (e->key() == Qt::Key_Escape && esc) {
        esc();
        return true;
    }
    if (onReturn && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        onReturn();
        return true;
    }
    return false;
}

}  // namespace qen
