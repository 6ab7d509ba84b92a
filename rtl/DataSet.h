#pragma once
// Datasets: rows with named fields, a current record, browse/edit/insert states and the events
// the windows hang their rules on. MMemTable keeps rows in memory, MSQLTable is a table of a
// database with key lookups, MQuery/MADOQuery hold the rows of a statement.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Decimal.h"

namespace qen {

class DbError;

// The silent stop of an operation: a rule that has shown its message throws it.
struct EAbort {};
[[noreturn]] inline void Abort() { throw EAbort{}; }

// Misuse of a dataset (no such field, not in edit state ...).
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& m) : std::runtime_error(m.toStdString()) {}
};

enum class FieldType { String, Integer, Decimal, DateTime, Boolean, Text };
FieldType fieldTypeFromName(const QString& name);
// A date or date and time as stored ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", with 'T' or
// milliseconds) or typed ("yyyy/MM/dd"), as a local time; invalid when the text is no date.
QDateTime parseDateTimeText(QStringView text);
// The date and time of day of a stored form ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" with ' ' or 'T',
// ".zzz" after the seconds, '/' in the date); false for any other text.
bool parseStoredDateTime(QStringView text, QDate* date, QTime* time);
// A number written with a display format: ",0.00" groups thousands and keeps two decimals.
QString FormatNumber(const Decimal& d, const QString& fmt);  // "ftString", "ftInteger", "ftDateTime", "ftFloat" ...

struct FieldDef {
    QString name;  // upper case
    FieldType type = FieldType::String;
    int size = 0;
    QString displayLabel;
    int displayWidth = 0;
    bool readOnly = false;
    bool visible = true;
    QString displayFormat;  // e.g. ",0.00" for numbers, "yyyy/MM/dd" for dates
    QString editMask;
    bool persistent = true;  // false: kept in memory only, never written to the table
};

class DataSet;

// Rows kept packed, one allocation a row: the cells' offsets, then each cell as a tag and its
// bytes. Texts, whole numbers, decimals, truth values and local dates come back as they went in;
// any other value is kept aside as it is.
class PackedRows {
public:
    // One row written cell by cell in field order, packed as the same values in a list are: a
    // reader of a query writes what it reads without a QVariant of each value.
    class Writer {
    public:
        void begin(PackedRows& rows, int cells);
        void null();  // no value (an invalid QVariant)
        // A text of characters below 256, by its bytes.
        void latin1(const char* text, qsizetype size);
        void text(const QString& t);
        void whole(qint64 v);
        void decimal(const Decimal& d);
        // A local date and time by day and time of day; false, with nothing written, for a
        // time Qt moves (in a daylight-saving gap).
        bool localTime(QDate date, QTime time);
        // Any value, as a list of values packs it.
        void value(const QVariant& v);

    private:
        friend class PackedRows;
        void next();
        QByteArray finish();
        PackedRows* rows_ = nullptr;
        QByteArray out_;
        std::vector<qsizetype> at_;
        std::vector<quint32> aside_;
        int cells_ = 0;
    };

    int size() const { return int(rows_.size()); }
    // Appends the row the writer wrote (cells not written are empty).
    void append(Writer& w);
    void clear();
    QVariant cell(int row, int col) const;
    QVariantList row(int row) const;
    void set(int row, const QVariantList& values);
    void insert(int at, const QVariantList& values);
    void remove(int row);
    void removeFirst(int count);

private:
    QByteArray pack(const QVariantList& values);
    QVariant decode(const char* cell, int size) const;
    void release(const QByteArray& row);
    quint32 keepAside(const QVariant& v);

    std::vector<QByteArray> rows_;
    std::vector<QVariant> aside_;
    std::vector<quint32> free_;
};

// A field of the current record.
class Field {
public:
    Field(DataSet* ds, int index) : ds_(ds), index_(index) {}
    const FieldDef& def() const;
    QString name() const { return def().name; }
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;   // throws when the value does not fit 32 bits
    qint64 asLargeInt() const;
    Decimal asDecimal() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    bool asBoolean() const;
    QString displayText() const;
    void setValue(const QVariant& v) const;
    void clear() const;
    int index() const { return index_; }

private:
    DataSet* ds_;
    int index_;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class DataAction { Fail, Abort, Retry };

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // ---- fields
    const QVector<FieldDef>& fieldDefs() const { return fields_; }
    int fieldIndex(const QString& name) const;  // -1 when missing; names compare case-insensitively
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    Field fieldByName(const QString& name);
    Field field(int index) { return Field(this, index); }
    void addField(const FieldDef& def);  // only while closed
    void clearFields();

    // ---- open and close
    void open();
    void close();
    bool isOpen() const { return state_ != DataSetState::Inactive; }
    bool active() const { return isOpen(); }
    virtual void refresh();
    DataSetState state() const { return state_; }
    bool isEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }

    // ---- navigation
    int recordCount() const { return packed_ ? packed_->size() : int(rows_.size()); }
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return cur_; }  // 0-based, -1 when empty
    void setRecNo(int row);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void last();
    void next();
    void prior();
    // Positions on the first row whose fields (";"-separated) equal the values.
    bool locate(const QString& fields, const QVariantList& values, bool caseInsensitive = false);

    // ---- values of the current record
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    void setValue(const QString& name, const QVariant& v);
    void setValue(int index, const QVariant& v);
    QString asString(const QString& name) const { return const_cast<DataSet*>(this)->fieldByName(name).asString(); }
    Decimal asDecimal(const QString& name) const { return const_cast<DataSet*>(this)->fieldByName(name).asDecimal(); }
    int asInteger(const QString& name) const { return const_cast<DataSet*>(this)->fieldByName(name).asInteger(); }
    QDateTime asDateTime(const QString& name) const {
        return const_cast<DataSet*>(this)->fieldByName(name).asDateTime();
    }
    // The stored values of row `row` (for grids and copies); converted to the field types.
    QVariant rowValue(int row, int index) const;
    QVariantList currentValues() const;
    // The text a field of row `row` shows, with its display format.
    QString displayTextAt(int row, int index) const;

    // ---- editing
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();  // Delphi's Delete
    // Copies the current record's values of fields present in both datasets into this one's buffer.
    void copyFieldsFrom(const DataSet& other);

    // The editing state of the current record, to put it back after a rolled-back save.
    struct EditSnapshot {
        DataSetState state = DataSetState::Browse;
        int row = -1;
        QVariantList buffer, oldValues;
    };
    EditSnapshot snapshot() const;
    void restore(const EditSnapshot& s);

    // ---- control updates (grids and edits bound to this dataset)
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // ---- events
    std::function<void(DataSet&)> beforeOpen, afterOpen, beforeClose, afterClose;
    std::function<void(DataSet&)> beforeInsert, afterInsert, onNewRecord;
    std::function<void(DataSet&)> beforeEdit, afterEdit;
    std::function<void(DataSet&)> beforePost, afterPost;
    std::function<void(DataSet&)> beforeCancel, afterCancel;
    std::function<void(DataSet&)> beforeDelete, afterDelete;
    std::function<void(DataSet&)> afterScroll;
    // A failed write: set the action to Retry (after mending the record), Abort (silent) or leave Fail.
    std::function<void(DataSet&, const DbError&, DataAction&)> onPostError, onDeleteError;
    // Before a field takes a new value (throw to refuse it), and after it has taken it.
    std::function<void(DataSet&, const QString& field, const QVariant& value)> onFieldValidate;
    std::function<void(DataSet&, const QString& field)> onFieldChange;
    void setFieldValidate(const QString& field, std::function<void(DataSet&, const QVariant&)> fn);
    void setFieldChange(const QString& field, std::function<void(DataSet&)> fn);

signals:
    void layoutChanged();            // rows added, removed or reloaded
    void rowChanged(int row);        // values of one row changed
    void currentChanged(int row);    // the current record moved
    void stateChanged();

protected:
    // The engine of a subclass: load rows when opened, write a posted or deleted record.
    virtual void doOpen() {}
    virtual void doClose() {}
    virtual void doInsertRecord(const QVariantList& values) {}
    virtual void doUpdateRecord(const QVariantList& oldValues, const QVariantList& values) {}
    virtual void doDeleteRecord(const QVariantList& values) {}
    virtual void afterRecordWritten(const QVariantList& values) {}
    virtual bool deleteEventsOn() const { return true; }

    QVariant convert(int index, const QVariant& v) const;
    void setRows(QVector<QVariantList> rows);
    // The rows themselves, of a dataset that does not pack them.
    QVector<QVariantList>& rows() {
        checkUnpacked();
        rowsReset();
        return rows_;
    }
    const QVariantList& storedRow(int row) const {
        checkUnpacked();
        return rows_.at(row);
    }
    // Packed rows take a fraction of the memory (see PackedRows); only while closed.
    void setPackedRows(bool on);
    bool packedRows() const { return packed_ != nullptr; }
    // The packed rows themselves, for a reader that writes them straight (null when unpacked);
    // call rowsReset() after writing.
    PackedRows* packedStore() { return packed_.get(); }
    // Row storage either way.
    QVariant storedCell(int row, int col) const {
        return packed_ ? packed_->cell(row, col) : rows_[row].value(col);
    }
    QVariantList storedValues(int row) const { return packed_ ? packed_->row(row) : rows_.at(row); }
    void putRow(int row, const QVariantList& values);
    void insertRow(int at, const QVariantList& values);
    void pushRow(QVariantList values);
    void eraseRow(int row);
    void eraseFirstRows(int count);
    void clearRows();
    // The values the record had before the edit being posted (empty while inserting).
    const QVariantList& postOldValues() const { return oldValues_; }

    // Row changes, for an index a subclass keeps over the rows: a row inserted at `row` (still
    // empty), a row about to be removed, or the rows replaced as a whole.
    virtual void rowInserted(int row) {}
    virtual void rowRemoving(int row) {}
    virtual void rowsReset() {}
    // The row of an exact match of the values in the fields, from an index: -1 when no row
    // matches, kNoIndex when the subclass has no index for these fields.
    static constexpr int kNoIndex = -2;
    virtual int indexedRow(const QVector<int>& fields, const QVariantList& values) { return kNoIndex; }
    bool rowMatches(int row, const QVector<int>& fields, const QVariantList& values, bool caseInsensitive) const;

    // A forward pass: the dataset is open in browse state on one row at a time, without events.
    void beginStream();
    void streamRow(QVariantList row);
    void endStream();
    void emitLayout();
    void setCurrentIndex(int row);
    QVariantList emptyRecord() const;

    void checkActive() const;
    void checkEditing() const;
    void checkUnpacked() const;

private:
    friend class Field;
    void writeWithErrors(const std::function<void()>& write,
                         const std::function<void(DataSet&, const DbError&, DataAction&)>& handler);

    QVector<FieldDef> fields_;
    QHash<QString, int> index_;
    QVector<QVariantList> rows_;
    std::unique_ptr<PackedRows> packed_;
    QVariantList buffer_;
    QVariantList oldValues_;
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    int disabled_ = 0;
    bool layoutPending_ = false;
    std::map<QString, std::function<void(DataSet&, const QVariant&)>> fieldValidate_;
    std::map<QString, std::function<void(DataSet&)>> fieldChange_;
};

// A dataset in memory with fields defined in code.
class MMemTable : public DataSet {
    Q_OBJECT
public:
    explicit MMemTable(QObject* parent = nullptr) : DataSet(parent) {}
    // When off, deleting rows fires no before/after delete events (bulk deletes of the bill grids).
    bool rowEvents = true;
    void emptyTable();
    // Drops the first `count` rows at once, without events (a bounded history).
    void removeFirstRows(int count);
    // Drops the rows from `row` on at once, without events (a result cut back to what stays).
    void removeRowsFrom(int row);
    // Appends one row of values in field order (missing ones empty) without record events: a
    // report writing many result rows at once.
    void appendRow(QVariantList values);
    // The same for a row that `write` writes cell by cell in field order (see PackedRows::Writer),
    // in a table that packs its rows; toField() converts a value to a field's type as appendRow
    // does.
    void appendPackedRow(const std::function<void(PackedRows::Writer&)>& write);
    QVariant toField(int index, const QVariant& v) const { return convert(index, v); }
    // Result tables keep their rows packed (see PackedRows); only while closed.
    using DataSet::setPackedRows;

protected:
    bool deleteEventsOn() const override { return rowEvents; }
};

}  // namespace qen
