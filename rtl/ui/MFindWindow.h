#pragma once
// The find window of a bill table: the user picks a field, a comparison and a value, sees the
// matching records (limited to the users the visibility mode allows) and positions the bill on
// the one chosen. The condition is searched in the whole table; the list reads the records a
// page at a time in key order, the next page when the list is scrolled to its end.

#include <QDialog>
#include <QHash>

#include "MPagedQuery.h"
#include "Sql.h"
#include "SqlDataSets.h"

class QComboBox;
class QLineEdit;
class QTableView;

namespace qen {

class CompanyContext;
class DataSetModel;

class MFindWindow : public QDialog {
    Q_OBJECT
public:
    // Texts in the language of `ctx`'s company, the table's company.
    MFindWindow(CompanyContext& ctx, MSQLTable* table, const QStringList& listFields, QWidget* parent = nullptr);

    QString UsrField;  // the field holding a record's user
    int Tag = 0;       // visibility mode: 1 or less all, 2 own, 3 subordinates, 4 department
    Sql userFilter;    // the condition of the visibility mode, set by the window that owns the find window
    Sql baseFilter;    // further condition of the records offered (e.g. the bill kind)
    QHash<QString, QString> fieldCaptions;  // headings of the list's columns by field; others show the field

    enum class Op { Equal, Contains, From, To };
    // The records for a condition on a field (a field of the table's key or list fields); the
    // first page of them, the next ones through rows().fetchMore().
    void search(const QString& field, Op op, const QVariant& value);
    MPagedQuery& rows() { return rows_; }
    // Positions the table on the row `row` of the result; false when it is not found any more.
    bool locateRow(int row);
    // Shows the window; true when the user chose a record and the table is positioned on it.
    bool execute();

private:
    MSQLTable* table_;
    QStringList fields_;
    MPagedQuery rows_;
    QComboBox* fieldBox_;
    QComboBox* opBox_;
    QLineEdit* valueEdit_;
    QTableView* view_;
    DataSetModel* model_ = nullptr;
};

}  // namespace qen
