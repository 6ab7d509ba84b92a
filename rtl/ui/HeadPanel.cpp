/*
 * Lays captioned edits out in a grid and keeps the bound ones in step with the fields of the
 * dataset's current record. A builder method makes a widget, place() gives it the next cells and
 * bind() ties it to a field; display() leaves the binding out. After that the dataset's signals
 * run refresh(), which copies fields into widgets, and a finished edit runs writeBack(), which
 * copies the widget into its field. Both share refreshing_, so that filling a widget neither
 * writes back nor starts a second fill.
 */
#include "HeadPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "ChineseConv.h"
#include "Database.h"
#include "Edits.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"

namespace qen {

std::function<QString(CompanyContext&, const QString&)>& HeadPanel::numberFormatService() {
    // Built on the first call and empty until a rule is installed, which is why amount() tests it
    // before calling.
    static std::function<QString(CompanyContext&, const QString&)> s;
    return s;
}

// At least one column, since place() divides by columns_.
HeadPanel::HeadPanel(CompanyContext& ctx, DataSet* ds, int columns, QWidget* parent)
    : QWidget(parent), ctx_(ctx), ds_(ds), grid_(new QGridLayout(this)), columns_(std::max(1, columns)) {
    grid_->setContentsMargins(4, 4, 4, 4);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(4);
    // Forced: text typed for the record just left must not stay over the new one.
    connect(ds, &DataSet::currentChanged, this, [this] { refresh(true); });
    connect(ds, &DataSet::layoutChanged, this, [this] { refresh(true); });
    // Starting an edit keeps what the user is typing elsewhere; ending one shows the record.
    connect(ds, &DataSet::stateChanged, this, [this] { refresh(!ds_->isEditing()); });
    // Not forced, so a field set by code in the current row leaves half-typed text in the other
    // edits alone.
    connect(ds, &DataSet::rowChanged, this, [this](int row) {
        if (row == ds_->recNo()) refresh(false);
    });
}

void HeadPanel::place(const QString& caption, QWidget* w, int span) {
    span = std::min(std::max(1, span), columns_);
    // An edit that does not fit in the rest of its row starts the next one: with 3 columns, cell_
    // 2 and span 2, 2 + 2 > 3 moves cell_ to 3, which is row 1, column 0.
    if (cell_ % columns_ + span > columns_) cell_ += columns_ - cell_ % columns_;
    const int row = cell_ / columns_, col = (cell_ % columns_) * 2;
    auto* cap = new QLabel(InterfaceText(ctx_, caption), this);
    cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cap->setBuddy(w);
    grid_->addWidget(cap, row, col);
    // A cell is two grid columns, caption and edit, so a span of 2 covers 3 of them: its own edit
    // column and both columns of the next cell.
    grid_->addWidget(w, row, col + 1, 1, span * 2 - 1);
    cell_ += span;
    // The tab order is the order of the builder calls.
    if (lastInTab_) QWidget::setTabOrder(lastInTab_, w);
    lastInTab_ = w;
}

void HeadPanel::bind(QWidget* w, const QString& field) {
    links_.push_back({w, field.toUpper()});
    // The handlers capture a copy, as a reference into links_ would dangle once the vector grows.
    // The QPointer in the copy turns null when the widget is destroyed.
    const Link link = links_.back();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // activated comes only from the user's choice, not from the setCurrentIndex() in
        // refresh().
        connect(combo, &QComboBox::activated, this, [this, link] { writeBack(link); });
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        connect(e, &QLineEdit::editingFinished, this, [this, link] { writeBack(link); });
    }
    // Read once, at binding: the dataset must be open by then for a read-only field to disable its
    // edit.
    if (ds_->isOpen() && ds_->hasField(field)) {
        const FieldDef& f = ds_->fieldDefs()[ds_->fieldIndex(field)];
        if (f.readOnly) w->setEnabled(false);
    }
}

QLineEdit* HeadPanel::text(const QString& field, const QString& caption, int span) {
    auto* e = new MDBEdit(this);
    e->setObjectName(field + QStringLiteral("Edit"));
    place(caption, e, span);
    bind(e, field);
    return e;
}

MDateEdit* HeadPanel::date(const QString& field, const QString& caption) {
    auto* e = new MDateEdit(ctx_, this);
    e->setObjectName(field + QStringLiteral("Edit"));
    e->setProperty("qenCaption", caption);  // named when its text is no date
    place(caption, e, 1);
    bind(e, field);
    return e;
}

MCurrencyEdit* HeadPanel::amount(const QString& field, const QString& caption, const QString& kind) {
    auto* e = new MCurrencyEdit(this);
    e->setObjectName(field + QStringLiteral("Edit"));
    if (numberFormatService()) e->setDisplayFormat(numberFormatService()(ctx_, kind));
    place(caption, e, 1);
    bind(e, field);
    return e;
}

QComboBox* HeadPanel::choice(const QString& field, const QString& caption, const QList<std::pair<QString, QString>>& items) {
    auto* c = new QComboBox(this);
    c->setObjectName(field + QStringLiteral("Combo"));
    // The value travels as item data: refresh() looks it up there and writeBack() stores it, while
    // the label is only shown.
    for (const auto& [value, label] : items) c->addItem(label, value);
    place(caption, c, 1);
    bind(c, field);
    return c;
}

QLineEdit* HeadPanel::display(const QString& caption, int span) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    place(caption, e, span);
    return e;
}

void HeadPanel::lookup(QLineEdit* edit, MQueryWindow* window, QLineEdit* detailDisplay) {
    window->attachTo(edit, detailDisplay);
}

QWidget* HeadPanel::editOf(const QString& field) const {
    // A field bound twice gives the widget bound first.
    for (const Link& l : links_)
        if (l.field == field.toUpper()) return l.widget;
    return nullptr;
}

void HeadPanel::writeBack(const Link& link) {
    if (refreshing_ || !link.widget || !ds_->isOpen() || !ds_->hasField(link.field)) return;
    QVariant v;
    QString shown;
    if (auto* d = qobject_cast<MDateEdit*>(link.widget)) {
        QDate date;
        if (!d->readDate(d->property("qenCaption").toString(), &date)) {
            refresh();
            return;
        }
        // An emptied date leaves v invalid, so the field is set to null.
        if (date.isValid()) v = date;
    } else if (auto* a = qobject_cast<MCurrencyEdit*>(link.widget)) {
        // An empty amount becomes null, or zero where the edit shows zero as blank.
        if (!a->text().trimmed().isEmpty())
            v = QVariant::fromValue(a->value());
        else if (a->blankWhenZero)
            v = QVariant::fromValue(Decimal(0));
    } else if (auto* c = qobject_cast<QComboBox*>(link.widget)) {
        v = c->currentData();
    } else if (auto* e = qobject_cast<QLineEdit*>(link.widget)) {
        v = e->text();
    }
    // Cleared before setValue(), because an unforced refresh() that follows would otherwise skip
    // this edit as still being typed in.
    if (auto* e = qobject_cast<QLineEdit*>(link.widget)) e->setModified(false);
    const QVariant now = ds_->value(link.field);
    // Leaving an edit without a change ends here and does not touch the record.
    if (Database::bindable(now) == Database::bindable(v)) return;
    try {
        ds_->setValue(link.field, v);
    } catch (const EAbort&) {
        // EAbort gives the change up without a message; other exceptions show their text. Either
        // way the field's value replaces the refused one.
        refresh();
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), MsgDlgType::Warning, mbOK);
        refresh();
    }
}

void HeadPanel::refresh(bool force) {
    if (refreshing_) return;
    refreshing_ = true;
    const bool has = ds_->isOpen() && (ds_->isEditing() || !ds_->isEmpty());
    for (const Link& l : links_) {
        if (!l.widget) continue;
        if (auto* e = qobject_cast<QLineEdit*>(l.widget); e && !force && e->isModified()) continue;
        const int fi = ds_->isOpen() ? ds_->fieldIndex(l.field) : -1;
        if (fi < 0 || !has) {
            if (auto* e = qobject_cast<QLineEdit*>(l.widget)) e->clear();
            continue;
        }
        const QVariant v = ds_->value(fi);
        auto* line = qobject_cast<QLineEdit*>(l.widget);
        // Taken before the fill, since setting a text moves the cursor and drops the selection.
        const QString before = line ? line->text() : QString();
        const int selStart = line ? line->selectionStart() : -1, selLength = line ? line->selectedText().size() : 0;
        const int cursor = line ? line->cursorPosition() : 0;
        if (auto* d = qobject_cast<MDateEdit*>(l.widget)) {
            d->setDate(ds_->field(fi).asDate());
        } else if (auto* a = qobject_cast<MCurrencyEdit*>(l.widget)) {
            // A null amount shows as blank, not as zero.
            if (v.isNull())
                a->clear();
            else
                a->setValue(Decimal::fromVariant(v));
        } else if (auto* c = qobject_cast<QComboBox*>(l.widget)) {
            // A value missing from the list gives index -1, which leaves the combo without a
            // choice.
            c->setCurrentIndex(c->findData(v.toString()));
        } else if (auto* e = qobject_cast<QLineEdit*>(l.widget)) {
            e->setText(ds_->field(fi).asString());
        }
        // The same text keeps where the clerk is in it; a new one in the edit that has the focus
        // is selected.
        if (line && line->text() == before) {
            // setSelection() places the cursor itself; a setCursorPosition() after it would drop
            // the selection.
            if (selLength > 0) line->setSelection(selStart, selLength);
            else line->setCursorPosition(cursor);
        } else if (line && line->hasFocus() && !line->isReadOnly()) {
            line->selectAll();
        }
    }
    refreshing_ = false;
}

}  // namespace qen
