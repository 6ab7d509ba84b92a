/*
 * Runs a SELECT built from a field, a comparison and a value, lists the result and moves the
 * caller's table to the row picked. The constructor fixes the searchable fields, search() rebuilds
 * and reopens rows_, and locateRow() turns a row of that result back into key values for the
 * table. Filters and captions are read at each search, so the owner sets them before execute().
 */
#include "MFindWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Language.h"

namespace qen {

MFindWindow::MFindWindow(CompanyContext& ctx, MSQLTable* table, const QStringList& listFields, QWidget* parent)
    : QDialog(parent), table_(table), rows_(table->databaseName) {
    setObjectName(QStringLiteral("MFindWindow_") + table->tableName);
    // Key fields go in first because locateRow() reads them back from the result. List fields
    // follow in upper case without repeats: key K1 with list fields k1 and name gives K1, NAME.
    for (const QString& k : table->keyFields()) fields_ << k;
    for (const QString& f : listFields)
        if (!fields_.contains(f.toUpper())) fields_ << f.toUpper();
    fieldBox_ = new QComboBox(this);
    fieldBox_->addItems(fields_);
    opBox_ = new QComboBox(this);
    // The order of these texts must follow Op, since run casts the box's index: 0 is Equal, 1
    // Contains, 2 From, 3 To.
    for (int n : {17, 18, 19, 20}) opBox_->addItem(LoadFormResourceStr(ctx, QStringLiteral("QEN"), n));
    valueEdit_ = new QLineEdit(this);
    auto* go = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("QEN"), 21), this);
    view_ = new QTableView(this);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->horizontalHeader()->setStretchLastSection(true);
    auto* ok = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("HOST"), 19), this);
    auto* cancel = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("HOST"), 25), this);
    auto* top = new QHBoxLayout;
    top->addWidget(fieldBox_);
    top->addWidget(opBox_);
    top->addWidget(valueEdit_, 1);
    top->addWidget(go);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_);
    layout->addLayout(bottom);
    auto run = [this] { search(fieldBox_->currentText(), Op(opBox_->currentIndex()), valueEdit_->text()); };
    connect(go, &QPushButton::clicked, this, run);
    connect(valueEdit_, &QLineEdit::returnPressed, this, run);
    // With no current row, or when the table no longer finds the record, the dialog stays open.
    auto choose = [this] {
        if (view_->currentIndex().isValid() && locateRow(view_->currentIndex().row())) accept();
    };
    connect(ok, &QPushButton::clicked, this, choose);
    connect(view_, &QTableView::doubleClicked, this, choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 460);
}

void MFindWindow::search(const QString& field, Op op, const QVariant& value) {
    const QString f = field.toUpper();
    // The field name becomes part of the SQL text, where no parameter can stand, so it must be one
    // of fields_. The value is bound as a parameter.
    if (!fields_.contains(f)) throw DataSetError(QStringLiteral("The field %1 cannot be searched").arg(field));
    // The constant condition lets each later one start with AND.
    Sql sql(QStringLiteral("SELECT %1 FROM %2 WHERE (1=1)").arg(fields_.join(u','), table_->tableName));
    if (!baseFilter.isEmpty()) sql.add(QStringLiteral(" AND (")).add(baseFilter).add(QStringLiteral(")"));
    if (Tag > 1 && !userFilter.isEmpty()) sql.add(QStringLiteral(" AND ")).add(userFilter);
    // An empty value adds no condition whatever the comparison; execute() relies on this for its
    // first list.
    if (!value.toString().isEmpty()) {
        switch (op) {
        case Op::Equal:
            sql.add(QStringLiteral(" AND %1 = ?").arg(f), {value});
            break;
        case Op::Contains:
            sql.add(QStringLiteral(" AND %1 LIKE ?").arg(f), {u'%' + value.toString() + u'%'});
            break;
        case Op::From:
            sql.add(QStringLiteral(" AND %1 >= ?").arg(f), {value});
            break;
        case Op::To:
            sql.add(QStringLiteral(" AND %1 <= ?").arg(f), {value});
            break;
        }
    }
    sql.add(QStringLiteral(" ORDER BY ") + table_->keyFields().join(u','));
    rows_.close();
    rows_.setSql(sql);
    rows_.open();
    // The model is made at the first search and kept, as it points to rows_, which each search
    // reuses.
    if (!model_) {
        model_ = new DataSetModel(&rows_, this);
        view_->setModel(model_);
    }
    model_->headerCaptions.clear();
    // Captions follow the order of the result's fields; a field without one adds an empty entry,
    // which keeps the positions aligned.
    for (const FieldDef& f : rows_.fieldDefs()) model_->headerCaptions << fieldCaptions.value(f.name.toUpper());
}

bool MFindWindow::locateRow(int row) {
    if (row < 0 || row >= rows_.recordCount()) return false;
    // value() reads the current record, so rows_ must stand on the row before its keys are
    // collected.
    rows_.setRecNo(row);
    QVariantList keys;
    for (const QString& k : table_->keyFields()) keys << rows_.value(k);
    return table_->findKey(keys);
}

bool MFindWindow::execute() {
    search(fieldBox_->currentText(), Op::Equal, QString());
    return exec() == QDialog::Accepted;
}

}  // namespace qen
