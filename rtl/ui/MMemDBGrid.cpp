/*
 * Keeps a table view and its DataSet on the same record and adds keys that work on whole lines.
 * setDataSet() makes the model through which the other methods reach the data. From then on,
 * moving the current cell moves the dataset in currentChanged(), and keyPressEvent() leads to the
 * same appendLine() and deleteLine() that callers can use directly.
 */
#include "MMemDBGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "Edits.h"

namespace qen {

MMemDBGrid::MMemDBGrid(QWidget* parent) : QTableView(parent) {
    setKitKind(this, "MMemDBGrid");
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setDefaultSectionSize(22);
}

void MMemDBGrid::setDataSet(DataSet* ds, const QStringList& columns) {
    // The read-only settings live in the model, so those made before this call go with the old one
    // and have to be set again.
    delete model_;
    model_ = new DataSetModel(ds, this);
    model_->setColumns(columns);
    setModel(model_);
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int fi = ds->fieldIndex(model_->fieldAt(c));
        const int w = ds->fieldDefs()[fi].displayWidth;
        // Nine pixels for each unit of display width: 10 gives 90. A width of 0 leaves the
        // default.
        if (w > 0) setColumnWidth(c, w * 9);
    }
}

void MMemDBGrid::setReadOnly(bool ro) {
    if (model_) model_->readOnly = ro;
}

void MMemDBGrid::setCellReadOnly(std::function<bool(int, const QString&)> fn) {
    if (model_) model_->cellReadOnly = std::move(fn);
}

bool MMemDBGrid::appendLine() {
    DataSet* ds = dataSet();
    if (!ds || !canAppend || (model_ && model_->readOnly)) return false;
    ds->append();
    // The dataset already stands on the new record, so currentChanged() does not move it again.
    setCurrentIndex(model_->index(ds->recNo(), 0));
    // Taken after the cell has moved, so values the line holds by then, such as any set by
    // onCellEnter, still count as untouched.
    addedLine_ = lastLine();
    return true;
}

QVariantList MMemDBGrid::lastLine() const {
    DataSet* ds = dataSet();
    QVariantList v;
    if (!ds || ds->recordCount() == 0) return v;
    const int row = ds->recordCount() - 1;
    // A last line under edit is read through value(), the current record, and otherwise by its row
    // number. The row number leads the list, so two lines with equal values still differ.
    const bool current = ds->recNo() == row && ds->isEditing();
    v << row;
    for (int f = 0; f < ds->fieldDefs().size(); ++f) v << (current ? ds->value(f) : ds->rowValue(row, f));
    return v;
}

bool MMemDBGrid::deleteLine() {
    DataSet* ds = dataSet();
    if (!ds || !canDelete || ds->isEmpty() || (model_ && model_->readOnly)) return false;
    const QModelIndex cur = currentIndex();
    // Brings the dataset to the grid's row before the removal. During an edit it stays, and the
    // record being edited is the one removed.
    if (cur.isValid() && ds->recNo() != cur.row() && !ds->isEditing()) ds->setRecNo(cur.row());
    ds->remove();
    return true;
}

void MMemDBGrid::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
        appendLine();
        return;
    }
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        deleteLine();
        return;
    }
    // Down on the last line adds one, unless that line was just added and is still empty.
    const QModelIndex cur = currentIndex();
    if (e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier && model_ && cur.isValid() &&
        cur.row() == model_->rowCount() - 1) {
        // After a line is added as row 2, Down does nothing until a value in it changes; then
        // lastLine() differs from addedLine_ and Down adds row 3.
        if (addedLine_.isEmpty() || lastLine() != addedLine_) {
            const int column = cur.column();
            // appendLine() goes to the first column; this returns to the column the user was in.
            if (appendLine()) setCurrentIndex(model_->index(model_->rowCount() - 1, column));
        }
        return;
    }
    QTableView::keyPressEvent(e);
}

bool MMemDBGrid::commitEdit() {
    for (QWidget* editor : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible()) continue;
        // The value must be committed before the editor closes, since closing discards the editor.
        // NoHint keeps the current cell where it is.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return true;
}

QModelIndex MMemDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if ((action != MoveNext && action != MovePrevious) || !model_ || !next.isValid()) return next;
    // Passes over the cells that cannot be edited, in the order of the columns shown; where none
    // can be edited, moves as a plain table does.
    const int rows = model_->rowCount(), columns = model_->columnCount();
    const int step = action == MoveNext ? 1 : -1;
    QHeaderView* header = horizontalHeader();
    int row = next.row(), visual = header->visualIndex(next.column());
    // Looks at no more than every cell once, so the search ends even when none is editable. With 2
    // rows and 3 columns, a step forward from the last cell wraps to row 0, column 0, and a step
    // back from there returns to row 1, column 2.
    for (int i = 0; i < rows * columns; ++i) {
        const QModelIndex at = model_->index(row, header->logicalIndex(visual));
        if (!isColumnHidden(at.column()) && (model_->flags(at) & Qt::ItemIsEditable)) return at;
        visual += step;
        if (visual >= columns) visual = 0, row = (row + 1) % rows;
        if (visual < 0) visual = columns - 1, row = (row + rows - 1) % rows;
    }
    return next;
}

void MMemDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    DataSet* ds = dataSet();
    if (!ds || !current.isValid()) return;
    try {
        if (current.row() != ds->recNo()) ds->setRecNo(current.row());
    } catch (const std::exception&) {
        // A refused post keeps the dataset on its record; the grid follows it.
    }
    // onCellEnter is a plain function that blocked signals do not stop, so the check is made here;
    // it keeps the handler quiet after SilenceWidgets().
    if (onCellEnter && !signalsBlocked()) onCellEnter(current.row(), model_->fieldAt(current.column()));
}

}  // namespace qen
