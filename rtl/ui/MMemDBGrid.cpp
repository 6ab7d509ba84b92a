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
    delete model_;
    model_ = new DataSetModel(ds, this);
    model_->setColumns(columns);
    setModel(model_);
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int fi = ds->fieldIndex(model_->fieldAt(c));
        const int w = ds->fieldDefs()[fi].displayWidth;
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
    setCurrentIndex(model_->index(ds->recNo(), 0));
    return true;
}

bool MMemDBGrid::deleteLine() {
    DataSet* ds = dataSet();
    if (!ds || !canDelete || ds->isEmpty() || (model_ && model_->readOnly)) return false;
    const QModelIndex cur = currentIndex();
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
    QTableView::keyPressEvent(e);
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
    if (onCellEnter) onCellEnter(current.row(), model_->fieldAt(current.column()));
}

}  // namespace qen
