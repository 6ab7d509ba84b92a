#pragma once
// A bill's lines grid whose cell exit runs before the grid leaves the cell (refused: the cell
// keeps the focus) and whose typed edits tell the bill first (the head goes into edit). An
// editor only passed through writes nothing, so a shown bill stays in browse state. The grid
// exit runs when the focus leaves the grid for another control of its window. A grid whose
// signals are blocked runs none of its handlers.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "MMemDBGrid.h"

namespace qen {

class CellExitGrid : public MMemDBGrid {
public:
    explicit CellExitGrid(QWidget* parent = nullptr) : MMemDBGrid(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (!onGridExit || signalsBlocked() || !old || !now || !(old == this || isAncestorOf(old))) return;
            if (now == this || isAncestorOf(now) || now->window() != window()) return;
            if (onGridExit()) return;
            QTimer::singleShot(0, this, [this] { setFocus(); });
        });
    }
    std::function<bool(const QString& field)> onCellExit;  // false: the cell keeps the focus
    std::function<void()> onHandEdit;
    std::function<bool()> onGridExit;  // false: the focus comes back to the grid

    // What is typed in the cell is taken in and the cell's exit runs, as when the cell is left.
    bool commitEdit() override {
        MMemDBGrid::commitEdit();
        const QModelIndex current = currentIndex();
        return !current.isValid() || !onCellExit || signalsBlocked() || onCellExit(dataModel()->fieldAt(current.column()));
    }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        // What is typed in the cell being left counts: its editor is taken in first.
        for (QWidget* editor : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!editor->isVisible()) continue;
            if (typedInto(editor)) commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        if (previous.isValid() && onCellExit && !signalsBlocked() && !onCellExit(dataModel()->fieldAt(previous.column()))) {
            QTableView::currentChanged(current, previous);
            const QPersistentModelIndex back(previous);
            QTimer::singleShot(0, this, [this, back] {
                if (back.isValid()) setCurrentIndex(back);
            });
            return;
        }
        MMemDBGrid::currentChanged(current, previous);
    }
    void commitData(QWidget* editor) override {
        if (!typedInto(editor)) return;
        if (onHandEdit && !signalsBlocked()) onHandEdit();
        MMemDBGrid::commitData(editor);
    }
    static bool typedInto(QWidget* editor) {
        auto* line = qobject_cast<QLineEdit*>(editor);
        return !line || line->isModified();
    }
};

}  // namespace qen
