/*
 * Lets the user choose and order grid columns by moving entries between a hidden list (SrcList)
 * and a shown list (DstList). The caller calls fill(), sets LockedColumnsMode, runs the dialog and
 * reads shownFields(). Buttons, double clicks and Space go through the same move handlers, while a
 * drag carries its list and row as text and ends in dropped(). Each entry shows a label and keeps
 * its field name as item data. Moves act on the lists at once, so the order read afterwards does
 * not depend on how the dialog ended.
 */
#include "receipts/ui/QenAA21.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "CompanyContext.h"
#include "Language.h"

namespace qen {

namespace {

QString fieldOf(const QListWidgetItem* i) { return i->data(Qt::UserRole).toString(); }

// "SrcList:3": the list and row of the dragged entry.
bool dragged(const QMimeData* data, QString& list, int& row) {
    // Data of other formats is refused before parsing. "DstList:2" gives the list "DstList" and
    // row 2; a missing or non-numeric row makes the result false, and the outputs must then not be
    // used.
    if (!data || !data->hasFormat(ColumnList::mimeType())) return false;
    const QString s = QString::fromUtf8(data->data(ColumnList::mimeType()));
    list = s.section(u':', 0, 0);
    bool ok = false;
    row = s.section(u':', 1, 1).toInt(&ok);
    return ok;
}

}  // namespace

// ---- the lists

ColumnList::ColumnList(TQenAA21Form& picker, const QString& name, QWidget* parent) : QListWidget(parent), picker_(picker) {
    // The name is more than a label: it travels in the drag data, and accepts() compares it to
    // tell the two lists apart.
    setObjectName(name);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragEnabled(false);  // the drags are started here, not by the view
}

QString ColumnList::mimeType() { return QStringLiteral("application/x-qen-column"); }

void ColumnList::mousePressEvent(QMouseEvent* e) {
    // The base class goes first so that the selection is up to date. After that, only a left press
    // on an entry records a row from which a drag may start.
    QListWidget::mousePressEvent(e);
    pressed_ = -1;
    if (e->button() != Qt::LeftButton) return;
    if (QListWidgetItem* i = itemAt(e->position().toPoint())) {
        pressed_ = row(i);
        pressAt_ = e->position().toPoint();
    }
    picker_.updateButtons();
}

void ColumnList::mouseMoveEvent(QMouseEvent* e) {
    // Until the mouse has moved the platform's drag distance from the press, the move stays an
    // ordinary one, so a slightly shaky click does not start a drag.
    if (pressed_ < 0 || !(e->buttons() & Qt::LeftButton) ||
        (e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
        QListWidget::mouseMoveEvent(e);
        return;
    }
    auto* data = new QMimeData;
    data->setData(mimeType(), QStringLiteral("%1:%2").arg(objectName()).arg(pressed_).toUtf8());
    picker_.dragIndex = pressed_;
    // Cleared before exec(), which blocks until the drop, so one press starts one drag. The row is
    // already in the drag data and in dragIndex by then.
    pressed_ = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    picker_.dragIndex = -1;
}

bool ColumnList::accepts(const QMimeData* data, const QPoint& pos) const {
    QString from;
    int r = -1;
    if (!dragged(data, from, r)) return false;
    // The hidden list is sorted, so dragging within it would have no effect and is refused. The
    // shown list takes hidden entries at any position and its own entries for reordering: row 2
    // may go onto row 4 or empty space, but not onto row 2.
    if (objectName() == u"SrcList") return from == u"DstList";
    if (from == u"SrcList") return true;
    // Within the shown list, not onto the entry being dragged.
    const QListWidgetItem* over = itemAt(pos);
    return from == u"DstList" && (!over || row(over) != r);
}

void ColumnList::dragEnterEvent(QDragEnterEvent* e) {
    if (accepts(e->mimeData(), e->position().toPoint())) e->acceptProposedAction();
    else e->ignore();
}

void ColumnList::dragMoveEvent(QDragMoveEvent* e) {
    if (accepts(e->mimeData(), e->position().toPoint())) e->acceptProposedAction();
    else e->ignore();
}

// The base handler is left out on purpose: the picker moves the entry itself, and the view's own
// drop handling would insert data a second time. The data is checked again, since r and from are
// needed here.
void ColumnList::dropEvent(QDropEvent* e) {
    QString from;
    int r = -1;
    if (!accepts(e->mimeData(), e->position().toPoint()) || !dragged(e->mimeData(), from, r)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    picker_.dropped(from == u"SrcList" ? picker_.SrcList : picker_.DstList, r, this, e->position().toPoint());
}

void ColumnList::keyPressEvent(QKeyEvent* e) {
    const bool src = this == picker_.SrcList;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // On to the next control: forward from the hidden list, backward from the shown one.
        picker_.focusNextPrevChild(src);
        return;
    case Qt::Key_Space:
        // In an empty list there is nothing to move, and Space is left to the list widget.
        if (count() > 0) {
            if (src) picker_.IncludeBtnClick();
            else picker_.ExcludeBtnClick();
            return;
        }
        break;
    case Qt::Key_Escape:
    case Qt::Key_F8:
        // An ignored key event goes on to the parent widget, so the picker's keyPressEvent()
        // closes the dialog even while a list has the focus.
        e->ignore();  // the picker's keys
        return;
    default: break;
    }
    QListWidget::keyPressEvent(e);
}

// ---- the picker

TQenAA21Form::TQenAA21Form(CompanyContext& ctx, QWidget* owner) : QDialog(owner) {
    const auto text = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENAA"), n); };
    setObjectName(QStringLiteral("TQenAA21Form"));
    setWindowTitle(text(17000));
    SrcList = new ColumnList(*this, QStringLiteral("SrcList"), this);
    // Entries are placed by their text, so the position at which a column is returned to this list
    // does not matter.
    SrcList->setSortingEnabled(true);
    DstList = new ColumnList(*this, QStringLiteral("DstList"), this);
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default otherwise, and Enter pressed in a list would
        // then click one of them.
        b->setAutoDefault(false);
        return b;
    };
    IncludeBtn = button("IncludeBtn", QStringLiteral(">"));
    IncAllBtn = button("IncAllBtn", QStringLiteral(">>"));
    ExcludeBtn = button("ExcludeBtn", QStringLiteral("<"));
    ExAllBtn = button("ExAllBtn", QStringLiteral("<<"));
    SaveButton = button("SaveButton", text(17003));
    CloseButton = button("CloseButton", text(17004));
    connect(IncludeBtn, &QPushButton::clicked, this, &TQenAA21Form::IncludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TQenAA21Form::IncAllBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TQenAA21Form::ExcludeBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TQenAA21Form::ExAllBtnClick);
    connect(SrcList, &QListWidget::itemDoubleClicked, this, &TQenAA21Form::IncludeBtnClick);
    connect(DstList, &QListWidget::itemDoubleClicked, this, &TQenAA21Form::ExcludeBtnClick);
    connect(SaveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* mid = new QVBoxLayout;
    mid->addStretch();
    for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn}) mid->addWidget(b);
    mid->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(text(17001), this));
    left->addWidget(SrcList);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(text(17002), this));
    right->addWidget(DstList);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left);
    lists->addLayout(mid);
    lists->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);
}

// The field name is attached before the item enters the list, which then owns it. A position that
// is negative or not below the count appends: in a list of 3, both -1 and 3 put the entry last.
void TQenAA21Form::add(QListWidget* list, const QString& text, const QString& field, int at) {
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, field);
    if (at < 0 || at >= list->count()) list->addItem(item);
    else list->insertItem(at, item);
}

void TQenAA21Form::fill(const QList<Entry>& shown, const QList<Entry>& hidden) {
    SrcList->clear();
    DstList->clear();
    for (const Entry& e : shown) add(DstList, e.text, e.field);
    for (const Entry& e : hidden) add(SrcList, e.text, e.field);
    updateButtons();
}

// The order from top to bottom is the result; the caller uses it as the column order of its grid.
QStringList TQenAA21Form::shownFields() const {
    QStringList out;
    for (int i = 0; i < DstList->count(); ++i) out << fieldOf(DstList->item(i));
    return out;
}

// Names are compared in upper case. With LockedColumnsMode set, the locked fields are IRP_NO,
// AMT_MAX and AMT_CLS; otherwise they are IRP_NO, AMTN_MAX and AMTN_CLS.
bool TQenAA21Form::locked(const QString& field) const {
    const QString f = field.toUpper();
    return f == u"IRP_NO" || f == (LockedColumnsMode ? u"AMT_MAX" : u"AMTN_MAX") ||
           f == (LockedColumnsMode ? u"AMT_CLS" : u"AMTN_CLS");
}

void TQenAA21Form::updateButtons() {
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    // Three is the number of fields locked() names in either mode; at that count the exclude
    // buttons are disabled.
    ExcludeBtn->setEnabled(DstList->count() != 3);
    ExAllBtn->setEnabled(DstList->count() != 3);
}

void TQenAA21Form::focusAfterMove(QListWidget* from, int firstSelected) {
    from->setFocus();
    from->clearSelection();
    if (from->count() > 0) {
        // The entry that moved up into the gap is selected, so repeated clicks or Space walk
        // through the list. With 4 entries left and firstSelected 4, the clamp gives row 3. The
        // count check above is needed, as an empty list would give clamp an upper bound below the
        // lower one.
        QListWidgetItem* i = from->item(std::clamp(firstSelected, 0, int(from->count()) - 1));
        i->setSelected(true);
        // NoUpdate makes the entry current for the keyboard without changing the selection just
        // made.
        from->setCurrentItem(i, QItemSelectionModel::NoUpdate);
    }
    updateButtons();
}

// The selected entries, bottom up, go to the other list.
void TQenAA21Form::moveSelected(QListWidget* from, QListWidget* to) {
    int first = -1;
    // Going from the end keeps the rows still to be visited valid while entries are removed. With
    // rows 1 and 3 selected, row 3 is appended first and row 1 after it, and first ends as 1, the
    // row to focus.
    for (int r = from->count() - 1; r >= 0; --r) {
        QListWidgetItem* i = from->item(r);
        if (!i->isSelected()) continue;
        first = r;
        add(to, i->text(), fieldOf(i));
        delete from->takeItem(r);
    }
    // With nothing selected, first is still -1; no entry moves and the top one becomes selected.
    focusAfterMove(from, std::max(first, 0));
}

void TQenAA21Form::IncludeBtnClick() { moveSelected(SrcList, DstList); }

void TQenAA21Form::IncAllBtnClick() {
    // Taking from the top appends the entries in the order they had. takeItem() hands over
    // ownership, hence the delete.
    while (SrcList->count() > 0) {
        QListWidgetItem* i = SrcList->takeItem(0);
        add(DstList, i->text(), fieldOf(i));
        delete i;
    }
    focusAfterMove(SrcList, 0);
}

void TQenAA21Form::ExcludeBtnClick() {
    // A selected locked column stops the move: it is deselected and the entry below selected.
    for (int r = DstList->count() - 1; r >= 0; --r) {
        QListWidgetItem* i = DstList->item(r);
        if (!i->isSelected() || !locked(fieldOf(i))) continue;
        // One locked entry is handled per call and nothing is moved. With locked row 0 and free
        // row 3 selected, the first click selects row 1 in place of row 0, and the next one moves
        // rows 1 and 3.
        i->setSelected(false);
        if (r + 1 < DstList->count()) DstList->item(r + 1)->setSelected(true);
        updateButtons();
        return;
    }
    moveSelected(DstList, SrcList);
}

void TQenAA21Form::ExAllBtnClick() {
    for (int r = DstList->count() - 1; r >= 0; --r) {
        QListWidgetItem* i = DstList->item(r);
        // Locked entries are skipped, not treated as a stop as in ExcludeBtnClick(), so the free
        // ones around them still go.
        if (locked(fieldOf(i))) continue;
        add(SrcList, i->text(), fieldOf(i));
        delete DstList->takeItem(r);
    }
    focusAfterMove(DstList, 0);
}

void TQenAA21Form::dropped(ColumnList* from, int row, ColumnList* to, const QPoint& pos) {
    if (row < 0 || row >= from->count()) return;
    // The entry is taken out before the target row is worked out, so count() and positions refer
    // to the shortened list.
    QListWidgetItem* item = from->takeItem(row);
    if (to == DstList && from == DstList) {
        // To the row under the mouse, at most the last one.
        const int height = std::max(1, DstList->sizeHintForRow(0));
        // With a row height of 20, a drop at y = 50 gives row 2. The limit of count() makes add()
        // append. If the dragged entry was the only one, sizeHintForRow(0) is -1, and the minimum
        // height of 1 prevents a bad divisor.
        add(DstList, item->text(), fieldOf(item), std::min(pos.y() / height, int(DstList->count())));
    } else {
        add(to, item->text(), fieldOf(item));
    }
    delete item;
    updateButtons();
}

// Also receives the Escape and F8 that the lists ignore, so both keys work wherever the focus is
// in the two lists.
void TQenAA21Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_F8: accept(); return;
    default: QDialog::keyPressEvent(e);
    }
}

void TQenAA21Form::showEvent(QShowEvent* e) {
    updateButtons();
    QDialog::showEvent(e);
}

}  // namespace qen
