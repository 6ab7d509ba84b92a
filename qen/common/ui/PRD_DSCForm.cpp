/*
 * Lets the user move entries between two lists by button, Enter, double click or dragging. The
 * state lives in sel_, a TwoListSelection; the list widgets only picture it. An action changes
 * sel_ first, then render() draws the lists again from it and SetButtons() adjusts the move
 * buttons, while rendering_ keeps the redraw from being taken for a user's selection.
 * RunSelectItemsForm(), registered by a static initialiser as the runner of item selections, fills
 * the window, runs it and copies the lists back only on mrOK.
 */
#include "common/ui/PRD_DSCForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Language.h"
#include "Prompt.h"

namespace qen {

namespace {

using Side = TwoListSelection::Side;

QString common(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), n); }

QToolButton* moveButton(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setMinimumSize(32, 26);
    return b;
}

QListWidget* listBox(const QString& name, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // The widget's own drag and drop is off because listMouse() does it; the viewport must still
    // accept drops, or Qt would send it no drag events.
    l->setDragDropMode(QAbstractItemView::NoDragDrop);
    l->viewport()->setAcceptDrops(true);
    return l;
}

// SelectItemsDialog runs on this window in the module.
[[maybe_unused]] const bool g_installed = (SetSelectItemsRunner(&RunSelectItemsForm), true);

}  // namespace

TPRD_DSCForm::TPRD_DSCForm(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent), sel_(ctx) {
    FormRcID = QStringLiteral("COMMON");
    setObjectName(QStringLiteral("TPRD_DSCForm"));
    setWindowFlags(windowFlags() | Qt::Dialog);
    setWindowTitle(common(ctx, 10100));

    SrcList = listBox(QStringLiteral("SrcList"), this);
    DstList = listBox(QStringLiteral("DstList"), this);
    IncludeBtn = moveButton(QStringLiteral("IncludeBtn"), QStringLiteral(">"), this);
    IncAllBtn = moveButton(QStringLiteral("IncAllBtn"), QStringLiteral(">>"), this);
    ExcludeBtn = moveButton(QStringLiteral("ExcludeBtn"), QStringLiteral("<"), this);
    ExcAllBtn = moveButton(QStringLiteral("ExcAllBtn"), QStringLiteral("<<"), this);
    F8Btn = new QPushButton(common(ctx, 10002), this);
    F8Btn->setObjectName(QStringLiteral("F8Btn"));
    ESCBtn = new QPushButton(common(ctx, 10003), this);
    ESCBtn->setObjectName(QStringLiteral("ESCBtn"));

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QToolButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExcAllBtn}) moves->addWidget(b);
    moves->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(F8Btn);
    buttons->addWidget(ESCBtn);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(common(ctx, 10050), this), 0, 0);
    grid->addWidget(new QLabel(common(ctx, 10051), this), 0, 2);
    grid->addWidget(SrcList, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(DstList, 1, 2);
    grid->addLayout(buttons, 1, 3);
    setTabOrder(F8Btn, ESCBtn);
    setTabOrder(ESCBtn, SrcList);
    setTabOrder(SrcList, DstList);
    resize(560, 380);

    connect(IncludeBtn, &QToolButton::clicked, this, &TPRD_DSCForm::IncludeBtnClick);
    connect(IncAllBtn, &QToolButton::clicked, this, &TPRD_DSCForm::IncAllBtnClick);
    connect(ExcludeBtn, &QToolButton::clicked, this, &TPRD_DSCForm::ExcludeBtnClick);
    connect(ExcAllBtn, &QToolButton::clicked, this, &TPRD_DSCForm::ExcAllBtnClick);
    connect(F8Btn, &QPushButton::clicked, this, [this] { setModalResult(mrOK); });
    connect(ESCBtn, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    for (Side side : {TwoListSelection::Available, TwoListSelection::Chosen}) {
        QListWidget* l = view(side);
        connect(l, &QListWidget::itemSelectionChanged, this, [this, side, l] {
            // clear() and setCurrentRow() in render() change the selection too. Without this check
            // they would write a passing state, such as -1, back into sel_ during the redraw.
            if (rendering_) return;
            const QList<QListWidgetItem*> items = l->selectedItems();
            // No selected item is passed on as row -1.
            sel_.select(side, items.isEmpty() ? -1 : l->row(items.first()));
            SetButtons();
        });
        // Keys arrive at the list itself, mouse and drag events at its viewport, so both need the
        // filter.
        l->installEventFilter(this);
        l->viewport()->installEventFilter(this);
    }
    for (QWidget* w : {static_cast<QWidget*>(F8Btn), static_cast<QWidget*>(ESCBtn)}) w->installEventFilter(this);
}

TPRD_DSCForm::~TPRD_DSCForm() = default;

// A format of its own tells a drag between these lists from files or text dragged in from
// elsewhere.
QString TPRD_DSCForm::dragFormat() { return QStringLiteral("application/x-qen-two-list-entry"); }

QListWidget* TPRD_DSCForm::view(Side side) const { return side == TwoListSelection::Available ? SrcList : DstList; }

void TPRD_DSCForm::setLists(const QList<ListEntry>& available, const QList<ListEntry>& chosen) {
    sel_.setLists(available, chosen);
    renderAll();
}

// Rebuilds one list from sel_ and then restores its selection, which clear() has dropped. The flag
// rendering_ covers the whole rebuild.
void TPRD_DSCForm::render(Side side) {
    QListWidget* l = view(side);
    rendering_ = true;
    l->clear();
    for (const ListEntry& e : sel_.list(side)) {
        auto* item = new QListWidgetItem(e.text, l);
        item->setData(Qt::UserRole, e.object);
    }
    if (sel_.selected(side) >= 0) l->setCurrentRow(sel_.selected(side), QItemSelectionModel::ClearAndSelect);
    rendering_ = false;
}

void TPRD_DSCForm::renderAll() {
    render(TwoListSelection::Available);
    render(TwoListSelection::Chosen);
    SetButtons();
}

void TPRD_DSCForm::SetButtons() {
    IncludeBtn->setEnabled(sel_.includeEnabled());
    // Moving all entries is enabled under the same condition as moving one.
    IncAllBtn->setEnabled(sel_.includeEnabled());
    ExcludeBtn->setEnabled(sel_.excludeEnabled());
    ExcAllBtn->setEnabled(sel_.excludeEnabled());
}

void TPRD_DSCForm::IncludeBtnClick() {
    sel_.include();
    renderAll();
    SrcList->setFocus();
}

void TPRD_DSCForm::ExcludeBtnClick() {
    sel_.exclude();
    renderAll();
    DstList->setFocus();
}

void TPRD_DSCForm::IncAllBtnClick() {
    // False means there is nothing to draw again, and the focus stays where it is.
    if (!sel_.includeAll()) return;
    renderAll();
    SrcList->setFocus();
}

void TPRD_DSCForm::ExcAllBtnClick() {
    sel_.excludeAll();
    renderAll();
    DstList->setFocus();
}

int TPRD_DSCForm::ShowModal() {
    // Reset so that closeEvent() can tell a close without a choice from one with a result.
    ModalResult = 0;
    runModal();
    return ModalResult;
}

void TPRD_DSCForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    F8Btn->setText(common(ctx(), 10002));
    ESCBtn->setText(common(ctx(), 10003));
    SetButtons();
    SrcList->setFocus();
}

void TPRD_DSCForm::closeEvent(QCloseEvent* e) {
    // A close without a choice counts as cancel, so RunSelectItemsForm() leaves the caller's lists
    // as they were.
    if (ModalResult == 0) setModalResult(mrCancel);
    MForm::closeEvent(e);
}

// Tells whether the key was used. Both eventFilter() and keyPressEvent() call it, so F8 and Esc
// work from the lists and buttons as well as from the window.
bool TPRD_DSCForm::formKey(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        setModalResult(mrCancel);
        return true;
    }
    if (e->key() == Qt::Key_F8) {
        setModalResult(mrOK);
        return true;
    }
    return false;
}

void TPRD_DSCForm::keyPressEvent(QKeyEvent* e) {
    if (!formKey(e)) MForm::keyPressEvent(e);
}

bool TPRD_DSCForm::listKey(Side side, QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // On an empty list nothing moves, but the key is still consumed and does not travel on to
        // the window.
        if (!sel_.list(side).isEmpty()) side == TwoListSelection::Available ? IncludeBtnClick() : ExcludeBtnClick();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right do the same thing: from the left list the focus goes forward to the right
        // one, from the right list back. This relies on the tab order set in the constructor,
        // where DstList follows SrcList.
        focusNextPrevChild(side == TwoListSelection::Available);
        return true;
    default:
        return false;
    }
}

bool TPRD_DSCForm::listMouse(Side side, QEvent* e) {
    QListWidget* l = view(side);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton) return false;
        pressPos_ = m->position().toPoint();
        // A press beside the entries gives row -1. The event is passed on with false so that the
        // list still makes its own selection.
        dragArmed_ = sel_.press(side, l->indexAt(pressPos_).row());
        return false;
    }
    case QEvent::MouseButtonRelease:
        dragArmed_ = false;
        return false;
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // A drag starts only after the pointer has gone far enough with the left button held. With
        // a start distance of 10, a move of 6 across and 3 down counts 9 and is ignored; 6 and 4
        // makes 10 and starts it.
        if (!dragArmed_ || !(m->buttons() & Qt::LeftButton) ||
            (m->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Disarmed before exec(), which returns only when the drag is over; the next drag needs a
        // new press.
        dragArmed_ = false;
        auto* drag = new QDrag(l);
        auto* mime = new QMimeData;
        // Only the presence of the format is checked on the receiving side; what is being dragged
        // is known to sel_ from press().
        mime->setData(dragFormat(), QByteArray::number(int(side)));
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        // The entry double-clicked is the one selected by its first click.
        const int row = l->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint()).row();
        if (row >= 0) sel_.select(side, row);
        side == TwoListSelection::Available ? IncludeBtnClick() : ExcludeBtnClick();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Entering takes every drag between the lists; each move decides where it may drop.
        auto* d = static_cast<QDragMoveEvent*>(e);
        const bool ours = d->mimeData() && d->mimeData()->hasFormat(dragFormat()) && sel_.dragIndex() >= 0;
        // Qt sends no further moves to a widget that refused the enter event, so entering is
        // accepted even over a row that cannot take the drop.
        if (ours && (e->type() == QEvent::DragEnter ||
                     sel_.acceptsDrag(side, l->indexAt(d->position().toPoint()).row())))
            d->acceptProposedAction();
        else
            d->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        // A foreign drop is consumed without being accepted.
        if (!d->mimeData() || !d->mimeData()->hasFormat(dragFormat())) return true;
        d->acceptProposedAction();
        // Below the last entry the row is -1. The lists are drawn again only if sel_ reports a
        // change.
        if (sel_.drop(side, l->indexAt(d->position().toPoint()).row())) {
            render(TwoListSelection::Available);
            render(TwoListSelection::Chosen);
        }
        SetButtons();
        return true;
    }
    default:
        return false;
    }
}

bool TPRD_DSCForm::eventFilter(QObject* o, QEvent* e) {
    // Comes before the list handling, so F8 and Esc close the window whichever of the filtered
    // widgets has the focus.
    if (e->type() == QEvent::KeyPress && formKey(static_cast<QKeyEvent*>(e))) return true;
    for (Side side : {TwoListSelection::Available, TwoListSelection::Chosen}) {
        QListWidget* l = view(side);
        if (o == l && e->type() == QEvent::KeyPress) return listKey(side, static_cast<QKeyEvent*>(e));
        // The answer for a viewport is final even when it is false; MForm's filter does not see
        // these events.
        if (o == l->viewport()) return listMouse(side, e);
    }
    return MForm::eventFilter(o, e);
}

bool RunSelectItemsForm(ItemSelection& selection) {
    auto entries = [](const QStringList& texts) {
        QList<ListEntry> out;
        // The entries carry no object here, since the caller exchanges texts only.
        for (const QString& t : texts) out << ListEntry{t, {}};
        return out;
    };
    auto texts = [](const QList<ListEntry>& entries) {
        QStringList out;
        for (const ListEntry& e : entries) out << e.text;
        return out;
    };
    TPRD_DSCForm form(selection.ctx());
    form.setWindowTitle(selection.caption);
    form.setLists(entries(selection.available), entries(selection.selected));
    // On cancel the caller's lists are not touched; otherwise both are replaced, in the order the
    // window held them.
    if (form.ShowModal() != mrOK) return false;
    selection.available = texts(form.selection().list(TwoListSelection::Available));
    selection.selected = texts(form.selection().list(TwoListSelection::Chosen));
    return true;
}

}  // namespace qen
