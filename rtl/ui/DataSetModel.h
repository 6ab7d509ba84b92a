#pragma once
// A dataset as a Qt table model: one row per record, one column per chosen field. Editing a
// cell puts the dataset in edit state on that record; moving to another row posts it. A paged
// query (MPagedQuery) reads its next page when a view scrolls to its end.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "DataSet.h"

namespace qen {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* ds, QObject* parent = nullptr);
    DataSet* dataSet() const { return ds_; }
    // The columns shown: field names (empty: every visible field).
    void setColumns(const QStringList& fields);
    QString fieldAt(int column) const;
    // Column headings in column order; a missing or empty one shows the field's label.
    QStringList headerCaptions;
    // Hints of the column headings (their tool tips), in column order; empty: none.
    QStringList headerHints;
    // Colours of column headings' texts by column; a column not listed keeps the style's.
    QHash<int, QColor> headerColours;
    int columnOf(const QString& field) const;
    bool readOnly = false;
    // A cell that may not be edited, decided per row and field.
    std::function<bool(int row, const QString& field)> cellReadOnly;
    // What a cell shows for a role, ahead of the dataset (an invalid value: the dataset's own),
    // e.g. a text made from several fields or a check box.
    std::function<QVariant(int row, const QString& field, int role)> cellData;
    // Rows that follow the dataset's (a report that read its first rows), and what reads them
    // when a view scrolls to the end.
    std::function<bool()> moreRows;
    std::function<void()> readMoreRows;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // The message of the last refused edit (a bad value or a rule); empty when none.
    QString lastError() const { return lastError_; }

private:
    void reset();
    QPointer<DataSet> ds_;
    QStringList columns_;
    QVector<int> fieldIdx_;
    QString lastError_;
};

}  // namespace qen
