/*
 * Shows a dataset's records as table rows. fieldIdx_ maps each model column to a field of the
 * dataset; reset() rebuilds it when the layout or the chosen columns change, and cells, flags and
 * headings are looked up through it. Edits go straight into the dataset, whose signals refresh the
 * views. Further rows come from the readMoreRows callback or from a paged query. The dataset is
 * held by a QPointer, so without it the model has no rows.
 */
#include "DataSetModel.h"

#include "Database.h"
#include "Language.h"
#include "MPagedQuery.h"
#include "Prompt.h"

namespace qen {

DataSetModel::DataSetModel(DataSet* ds, QObject* parent) : QAbstractTableModel(parent), ds_(ds) {
    connect(ds, &DataSet::layoutChanged, this, &DataSetModel::reset);
    // A dataset may get its fields only after the model was made. The map is filled at the first
    // state change that finds fields; later changes leave it alone, as a reset would cost the
    // views their selection.
    connect(ds, &DataSet::stateChanged, this, [this] {
        if (ds_ && fieldIdx_.isEmpty() && !ds_->fieldDefs().isEmpty()) reset();
    });
    connect(ds, &DataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // rowCount() reads the dataset's own count, so the insertion must be announced before the rows
    // are there and closed after.
    if (auto* paged = qobject_cast<MPagedQuery*>(ds)) {
        connect(paged, &MPagedQuery::rowsAboutToBeAppended, this,
                [this](int first, int last) { beginInsertRows({}, first, last); });
        connect(paged, &MPagedQuery::rowsAppended, this, [this] { endInsertRows(); });
    }
    reset();
}

void DataSetModel::setColumns(const QStringList& fields) {
    columns_ = fields;
    reset();
}

void DataSetModel::reset() {
    beginResetModel();
    fieldIdx_.clear();
    if (ds_) {
        if (columns_.isEmpty()) {
            for (int i = 0; i < ds_->fieldDefs().size(); ++i)
                if (ds_->fieldDefs()[i].visible) fieldIdx_ << i;
        } else {
            // Unknown names are skipped and later columns move up: A, X, B without a field X gives
            // B column 1. Captions, hints and colours go by these final positions.
            for (const QString& c : columns_) {
                const int i = ds_->fieldIndex(c);
                if (i >= 0) fieldIdx_ << i;
            }
        }
    }
    endResetModel();
}

QString DataSetModel::fieldAt(int column) const {
    return ds_ && column >= 0 && column < fieldIdx_.size() ? ds_->fieldDefs()[fieldIdx_[column]].name : QString();
}

int DataSetModel::columnOf(const QString& field) const {
    if (!ds_) return -1;
    const int fi = ds_->fieldIndex(field);
    // The map holds no negative index, so both an unknown field and one not shown give -1.
    return int(fieldIdx_.indexOf(fi));
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !ds_ || !ds_->isOpen() ? 0 : ds_->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fieldIdx_.size()); }

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!ds_ || !index.isValid()) return {};
    const int fi = fieldIdx_.value(index.column(), -1);
    if (fi < 0) return {};
    const FieldDef& f = ds_->fieldDefs()[fi];
    // Asked first for every role, so a callback can also supply check states or colours that the
    // switch below does not handle.
    if (cellData) {
        const QVariant v = cellData(index.row(), f.name, role);
        if (v.isValid()) return v;
    }
    switch (role) {
    case Qt::DisplayRole:
        return ds_->displayTextAt(index.row(), fi);
    case Qt::EditRole: {
        const QVariant v = ds_->rowValue(index.row(), fi);
        // A decimal is edited as its plain text, not its display text; null opens an empty editor.
        if (f.type == FieldType::Decimal) return v.isNull() ? QString() : Decimal::fromVariant(v).toString();
        return ds_->displayTextAt(index.row(), fi);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(f.type == FieldType::Decimal || f.type == FieldType::Integer
                                       ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!ds_ || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    lastError_.clear();
    try {
        // Moves only if the record differs, since leaving a row posts it. The move is inside the
        // try because posting can fail too.
        if (ds_->recNo() != index.row()) ds_->setRecNo(index.row());
        ds_->setValue(fieldIdx_[index.column()], value);
        return true;
    } catch (const EAbort&) {
    } catch (const DbError& e) {
        lastError_ = e.message();
    } catch (const std::exception& e) {
        lastError_ = QString::fromUtf8(e.what());
    }
    // An EAbort leaves lastError_ empty, so that refusal shows no message.
    if (!lastError_.isEmpty()) MessageDlg(lastError_, MsgDlgType::Warning, mbOK);
    return false;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const {
    // value() yields an empty text past the end of the list, so a hint list shorter than the
    // columns is fine; at() is reached only for an entry that exists.
    if (role == Qt::ToolTipRole && o == Qt::Horizontal && !headerHints.value(section).isEmpty())
        return headerHints.at(section);
    if (role == Qt::ForegroundRole && o == Qt::Horizontal && headerColours.contains(section)) return headerColours.value(section);
    if (role != Qt::DisplayRole || !ds_) return {};
    if (o == Qt::Vertical) return section + 1;
    const int fi = fieldIdx_.value(section, -1);
    if (fi < 0) return {};
    const FieldDef& f = ds_->fieldDefs()[fi];
    return ColumnCaption(headerCaptions.value(section).isEmpty() ? f.displayLabel : headerCaptions.at(section), f.name);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !ds_) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int fi = fieldIdx_.value(index.column(), -1);
    if (fi < 0) return fl;
    const FieldDef& f = ds_->fieldDefs()[fi];
    // The model's and the field's own locks come first; cellReadOnly is asked only for cells still
    // open, and can lock a cell but not free one.
    if (readOnly || f.readOnly) return fl;
    if (cellReadOnly && cellReadOnly(index.row(), f.name)) return fl;
    return fl | Qt::ItemIsEditable;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid()) return false;
    // The callbacks count only when both are set, and they go ahead of the paged query.
    if (moreRows && readMoreRows && moreRows()) return true;
    const auto* paged = qobject_cast<const MPagedQuery*>(ds_.data());
    return paged && paged->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    if (moreRows && readMoreRows && moreRows()) {
        readMoreRows();
        return;
    }
    try {
        // The cast holds because canFetchMore() was true and the callbacks are ruled out, which
        // leaves only a paged query. Errors end here in a message, as views call this from event
        // handling, where Qt does not support exceptions passing through.
        static_cast<MPagedQuery*>(ds_.data())->fetchMore();
    } catch (const DbError& e) {
        MessageDlg(e.userText(), MsgDlgType::Error, mbOK);
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), MsgDlgType::Error, mbOK);
    }
}

}  // namespace qen
