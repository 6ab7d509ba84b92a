#pragma once
// The grid of a bill's lines over a memory table: columns by field, read-only cells, a cell
// event, and the rights to add and delete lines (Insert, or Down on the last line, adds a line;
// Ctrl+Delete removes one). Tab and Shift+Tab pass over the cells that cannot be edited.

#include <QTableView>
#include <functional>

#include "DataSetModel.h"

namespace qen {

class MMemDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit MMemDBGrid(QWidget* parent = nullptr);
    void setDataSet(DataSet* ds, const QStringList& columns = {});
    DataSet* dataSet() const { return model_ ? model_->dataSet() : nullptr; }
    DataSetModel* dataModel() const { return model_; }

    bool canAppend = true;
    bool canDelete = true;
    void setReadOnly(bool ro);
    void setCellReadOnly(std::function<bool(int row, const QString& field)> fn);
    // Called when the current cell moves (row, field).
    std::function<void(int row, const QString& field)> onCellEnter;

    bool appendLine();
    bool deleteLine();
    // Takes in what is typed in the open cell editor (as leaving the cell does); false when the
    // cell refused it.
    virtual bool commitEdit();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    DataSetModel* model_ = nullptr;
    QVariantList addedLine_;  // the line last added as it was then; Down adds none while it stays so
    QVariantList lastLine() const;
};

}  // namespace qen
