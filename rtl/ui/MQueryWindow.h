#pragma once
// A lookup window on a table: the rows that meet a condition (with bound values), a result
// field written back to the edit and a detail field shown beside it. The rows are read a page at
// a time in result order, the next page when the list is scrolled to its end; a typed filter is
// searched in the whole table. Opened with F9 or a
// double click on the edit; its edit button opens the master-data program through the host.

#include <QDialog>
#include <QPointer>
#include <functional>

#include "MPagedQuery.h"
#include "Sql.h"
#include "SqlDataSets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace qen {

class CompanyContext;
class DataSetModel;

class MQueryWindow : public QDialog {
    Q_OBJECT
public:
    // The rows come from `connectionName` (a database of `ctx`'s company); texts in its language.
    MQueryWindow(CompanyContext& ctx, const QString& connectionName, const QString& table, const QString& resultField,
                 const QString& detailField, QWidget* parent = nullptr);

    Sql condition;           // extra condition of the rows offered
    QString editProgram;     // master-data program of the edit button ("EA" ...); empty: no button
    // When set, the edit button closes the lookup and calls this in place of the program.
    std::function<void(MQueryWindow& lookup)> onEdit;
    QString caption;
    // What the lookup lets the master-data editor of its edit button do (its rights).
    bool allowAdd = true, allowEdit = true, allowDelete = true;
    // Called after a value chosen in an attached edit went into it (e.g. to move the focus on).
    std::function<void(const QString& chosen)> onChosen;
    QStringList columnCaptions;  // headings of the result and detail columns
    QString searchCaption;       // label of the filter edit; empty: none
    // The fields a typed filter may search, each "FIELD,caption", chosen beside the filter (the
    // first at the start); a chosen field that is neither the result nor the detail is shown as a
    // column too. Empty: the filter searches the result and the detail fields.
    QStringList searchFields;
    // Further fields read with each row and ordering it, not shown (e.g. the rest of a key).
    QStringList extraFields;
    // The text a row shows in the result or detail column, in place of the field's own; the
    // result column's text is then what choose() returns.
    std::function<QString(const DataSet& rows, int row, const QString& field)> listText;

    // The rows offered for a typed filter (codes or names containing it), result then detail;
    // the first page of them, the next ones through rows().fetchMore().
    void search(const QString& filter);
    MPagedQuery& rows() { return rows_; }
    // Shows the window modally; the chosen result value, or nothing when cancelled.
    std::optional<QString> choose(const QString& initialFilter = {});
    // With multiSelect several rows may be selected; after choose() chosenList() holds their
    // result values in list order (the current row's alone without multiSelect).
    bool multiSelect = false;
    QStringList chosenList() const { return chosenList_; }
    // The detail text of a result value (empty when it does not exist).
    QString detailOf(const QString& result);
    // Lets an edit open this window with F9 or a double click and take its result; several
    // edits may share one window.
    void attachTo(QLineEdit* edit, QLineEdit* detailDisplay = nullptr);

    // The result value of the highlighted row; empty when none is highlighted.
    QString highlighted() const;

    QString resultField() const { return resultField_; }
    QString detailField() const { return detailField_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pick();
    QString connection_, table_, resultField_, detailField_;
    MPagedQuery rows_;
    QLabel* searchLabel_;
    QComboBox* searchField_;
    QLineEdit* filterEdit_;
    QTableView* view_;
    DataSetModel* model_ = nullptr;
    QString chosen_;
    QStringList chosenList_;
    QList<QPointer<QLineEdit>> edits_;
};

}  // namespace qen
