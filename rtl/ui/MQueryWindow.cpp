/*
 * Builds a modal lookup over one table and reruns its SELECT whenever the filter changes. search()
 * composes the statement from the public settings and feeds the grid's model, pick() turns the
 * current and selected rows into the chosen values, and choose() resets the state, searches, runs
 * the dialog and returns the outcome. An edit registered with attachTo() gets there through
 * eventFilter(). The settings are read at search and choose time, so they have to be in place
 * before choose() is called.
 */
#include "MQueryWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "DataSetModel.h"
#include "HostInterface.h"
#include "Language.h"

namespace qen {

namespace {
// Table and field names go into the SQL as plain text, since a bound value cannot stand for a
// name. "ITEM_NO" passes; an empty name, "A B", "DB.T" or "1A" throws.
QString checked(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(name).hasMatch()) throw DataSetError(QStringLiteral("Bad name \"%1\"").arg(name));
    return name;
}
}  // namespace

// The names are checked in the initialiser list, so a bad one throws before a child widget is
// made. An empty detail field is allowed and gives a lookup on the result field alone. The grid
// has no model until the first search().
MQueryWindow::MQueryWindow(CompanyContext& ctx, const QString& connectionName, const QString& table,
                           const QString& resultField, const QString& detailField, QWidget* parent)
    : QDialog(parent),
      connection_(connectionName),
      table_(checked(table)),
      resultField_(checked(resultField)),
      detailField_(detailField.isEmpty() ? QString() : checked(detailField)),
      rows_(connectionName) {
    setObjectName(QStringLiteral("MQueryWindow_") + table);
    filterEdit_ = new QLineEdit(this);
    searchLabel_ = new QLabel(this);
    searchLabel_->setBuddy(filterEdit_);
    searchLabel_->hide();
    searchField_ = new QComboBox(this);
    searchField_->setObjectName(QStringLiteral("SearchField"));
    searchField_->hide();
    view_ = new QTableView(this);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->horizontalHeader()->setStretchLastSection(true);
    auto* ok = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("HOST"), 19), this);
    auto* cancel = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("HOST"), 25), this);
    auto* editBtn = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("QEN"), 15), this);
    editBtn->setObjectName(QStringLiteral("EditBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(editBtn);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(searchLabel_);
    filterRow->addWidget(searchField_);
    filterRow->addWidget(filterEdit_, 1);
    layout->addLayout(filterRow);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);  // Enter takes the highlighted row
    // The arrows move through the rows while the filter is being typed.
    filterEdit_->installEventFilter(this);
    connect(filterEdit_, &QLineEdit::textChanged, this, &MQueryWindow::search);
    // activated comes from the user's choice and not from filling the box in code, so choose() can
    // refill it without starting a search.
    connect(searchField_, &QComboBox::activated, this, [this] { search(filterEdit_->text()); });
    connect(view_, &QTableView::doubleClicked, this, &MQueryWindow::pick);
    connect(ok, &QPushButton::clicked, this, &MQueryWindow::pick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // onEdit takes precedence over editProgram. It runs after reject() but before exec() has
    // returned, so choose() hands back nothing once the handler is done.
    connect(editBtn, &QPushButton::clicked, this, [this] {
        if (onEdit) {
            reject();
            onEdit(*this);
            return;
        }
        if (!editProgram.isEmpty() && host().RunEXE) host().RunEXE(editProgram);
    });
    resize(520, 420);
}

void MQueryWindow::search(const QString& filter) {
    QStringList shown{resultField_};
    if (!detailField_.isEmpty()) shown << detailField_;
    QStringList captions = columnCaptions;
    // The chosen search field; shown beside the result and detail when it is neither.
    QString searchIn;
    if (!searchFields.isEmpty()) {
        // The box is empty, with index -1, when search() runs before choose() has filled it; the
        // first entry then counts.
        const QString entry = searchFields.value(std::max(0, searchField_->currentIndex()));
        searchIn = checked(entry.section(u',', 0, 0).trimmed());
        // Blank headings are added first so that the new caption lands on its own column: with one
        // heading given for two columns, one blank follows it and the search caption becomes the
        // third.
        if (!shown.contains(searchIn, Qt::CaseInsensitive)) {
            while (captions.size() < shown.size()) captions << QString();
            shown << searchIn;
            captions << entry.section(u',', 1);
        }
    }
    QStringList all = shown;
    for (const QString& f : extraFields) all << checked(f);
    const QString fields = all.join(u',');
    // The constant (1=1) lets each later part begin with AND, whether or not there is a condition.
    Sql sql(QStringLiteral("SELECT %1 FROM %2 WHERE (1=1)").arg(fields, table_));
    // The brackets keep an OR inside the condition from reaching the filter. The condition comes
    // before the filter, so its values are bound first, in the order of the question marks.
    if (!condition.isEmpty()) sql.add(QStringLiteral(" AND (")).add(condition).add(QStringLiteral(")"));
    const QString f = filter.trimmed();
    if (!f.isEmpty()) {
        // Typed % and _ are dropped so that they do not act as wildcards: "A_1%" is searched as
        // "%A1%".
        const QString like = u'%' + QString(f).replace(u'%', QString()).replace(u'_', QString()) + u'%';
        if (!searchIn.isEmpty()) {
            sql.add(QStringLiteral(" AND %1 LIKE ?").arg(searchIn), {like});
        } else {
            // The OR over both fields stays inside brackets; otherwise a match on the detail would
            // let in rows that fail the condition.
            sql.add(QStringLiteral(" AND (%1 LIKE ?").arg(resultField_), {like});
            if (!detailField_.isEmpty()) sql.add(QStringLiteral(" OR %1 LIKE ?").arg(detailField_), {like});
            sql.add(QStringLiteral(")"));
        }
    }
    // Every column selected orders the rows, so pages follow each other even where results repeat.
    sql.add(QStringLiteral(" ORDER BY ") + fields);
    rows_.close();
    rows_.setSql(sql);
    rows_.open();
    if (!model_) {
        model_ = new DataSetModel(&rows_, this);
        view_->setModel(model_);
    }
    model_->headerCaptions = captions;
    // An explicit column list is set when extra fields are read or the search field adds a third
    // column. With search fields but neither case, an empty list replaces the one an earlier
    // search may have set.
    if (!extraFields.isEmpty() || shown.size() > 2) model_->setColumns(shown);
    else if (!searchFields.isEmpty()) model_->setColumns({});
    // Cleared on each search, since listText may have been taken away since the last one.
    model_->cellData = nullptr;
    if (listText)
        model_->cellData = [this](int row, const QString& field, int role) -> QVariant {
            if (role != Qt::DisplayRole) return {};
            return listText(rows_, row, field);
        };
    // A current row from the start lets Enter choose at once; pick() does nothing without one.
    if (rows_.recordCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
}

// Looks for an exact match under the same condition as the list, so a value the list would not
// offer gives an empty text. A query of its own leaves the list's rows and position alone.
QString MQueryWindow::detailOf(const QString& result) {
    if (detailField_.isEmpty() || result.isEmpty()) return {};
    MQuery q(connection_);
    Sql sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(detailField_, table_, resultField_), {result});
    if (!condition.isEmpty()) sql.add(QStringLiteral(" AND (")).add(condition).add(QStringLiteral(")"));
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QString() : q.asString(detailField_);
}

// Gives the field's own value, trimmed, even where listText shows another text; pick() by contrast
// returns the listText form.
QString MQueryWindow::highlighted() const {
    const QModelIndex cur = view_->currentIndex();
    if (!cur.isValid() || cur.row() >= rows_.recordCount()) return {};
    const int field = rows_.fieldIndex(resultField_);
    return field < 0 ? QString() : rows_.rowValue(cur.row(), field).toString().trimmed();
}

void MQueryWindow::pick() {
    const QModelIndex cur = view_->currentIndex();
    if (!cur.isValid()) return;
    const auto result = [this](int row) {
        return listText ? listText(rows_, row, resultField_) : rows_.rowValue(row, rows_.fieldIndex(resultField_)).toString();
    };
    QList<int> rows;
    if (multiSelect)
        for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows << i.row();
    // A row can be current without being selected; it then stands alone in the list.
    if (rows.isEmpty()) rows << cur.row();
    std::sort(rows.begin(), rows.end());
    chosenList_.clear();
    for (int r : rows) chosenList_ << result(r);
    // asString() reads the current record, so the record is moved first. chosen_ belongs to the
    // current row, not to the first selected one: with rows 2 and 5 selected and 5 current,
    // chosenList_ holds both and chosen_ is row 5's.
    rows_.setRecNo(cur.row());
    chosen_ = listText ? listText(rows_, cur.row(), resultField_) : rows_.asString(resultField_);
    accept();
}

std::optional<QString> MQueryWindow::choose(const QString& initialFilter) {
    setWindowTitle(caption);
    searchLabel_->setText(searchCaption);
    searchLabel_->setVisible(!searchCaption.isEmpty());
    // The search fields' captions; the clerk's choice stays while they stay the same.
    QStringList items, now;
    for (const QString& entry : searchFields) items << entry.section(u',', 1);
    for (int i = 0; i < searchField_->count(); ++i) now << searchField_->itemText(i);
    if (items != now) {
        searchField_->clear();
        searchField_->addItems(items);
    }
    searchField_->setVisible(!searchFields.isEmpty());
    // Emptied before the dialog runs, so a cancelled lookup does not keep the values of an earlier
    // one.
    chosen_.clear();
    chosenList_.clear();
    view_->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    filterEdit_->setText(initialFilter);
    // setText() emits nothing when the text is unchanged, yet the condition or the table's rows
    // may have changed since the last call, so the search is run explicitly.
    search(initialFilter);
    if (exec() != QDialog::Accepted) return std::nullopt;
    return chosen_;
}

void MQueryWindow::attachTo(QLineEdit* edit, QLineEdit* detailDisplay) {
    edits_ << QPointer<QLineEdit>(edit);
    edit->installEventFilter(this);
    // detailDisplay is the connection's context object, so the connection ends when that edit is
    // destroyed.
    if (detailDisplay)
        connect(edit, &QLineEdit::editingFinished, detailDisplay, [this, edit, detailDisplay] {
            detailDisplay->setText(detailOf(edit->text().trimmed()));
        });
}

bool MQueryWindow::eventFilter(QObject* o, QEvent* e) {
    if (o == filterEdit_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The focus stays in the filter edit while the grid handles the key; returning true
            // keeps the edit from handling it as well.
            QCoreApplication::sendEvent(view_, e);
            return true;
        }
        return false;
    }
    // The event's type first: an edit being destroyed still sends events, and is no edit to ask.
    const bool f9 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9;
    auto* edit = (f9 || e->type() == QEvent::MouseButtonDblClick) ? qobject_cast<QLineEdit*>(o) : nullptr;
    if (edit && edits_.contains(edit) && !edit->isReadOnly()) {
        if (auto v = choose()) {
            edit->setText(*v);
            // setText() does not emit editingFinished, so it is emitted here for listeners such as
            // the detail display of attachTo(). onChosen comes last, when that detail has been
            // filled.
            emit edit->editingFinished();
            if (onChosen) onChosen(*v);
        }
        // Also after a cancel, so the key or double click that opened the lookup does not go on to
        // the edit.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace qen
