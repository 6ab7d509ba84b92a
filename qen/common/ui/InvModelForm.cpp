/*
 * Edits voucher templates through a VoucherTemplateEditor, which holds the head and line datasets
 * that the widgets show. Button presses go to the editor, and it answers through three callbacks
 * that move the kind list or put the focus back on a line grid. State and layout changes of the
 * head dataset decide which buttons are enabled. The tool buttons take no focus, so add, find and
 * save first push a value still being typed into its dataset. The editor must outlive the head
 * panel and both grids, which the destructor sees to.
 */
#include "common/ui/InvModelForm.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "Prompt.h"

namespace qen {

namespace {

QString common(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), n); }

// Lines whose remark does not go into the voucher show their description in grey italics.
class LineDescriptionDelegate : public QStyledItemDelegate {
public:
    LineDescriptionDelegate(DataSet* lines, QObject* parent) : QStyledItemDelegate(parent), lines_(lines) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
        // The base class fills the option first; called later, it could overwrite the font and
        // colour set below. A row beyond the record count, or a dataset without REM_ID, keeps the
        // normal look.
        QStyledItemDelegate::initStyleOption(o, index);
        const int fi = lines_->fieldIndex(QStringLiteral("REM_ID"));
        if (fi < 0 || index.row() >= lines_->recordCount()) return;
        if (lines_->rowValue(index.row(), fi).toString() != u"T") {
            o->font.setItalic(true);
            o->palette.setColor(QPalette::Text, Qt::gray);
        }
    }

private:
    // Not owned. The delegate is a child of its grid, and the form deletes the grids before the
    // editor that holds the lines.
    DataSet* lines_;
};

QPushButton* toolButton(QWidget* parent, const QString& caption, Qt::Key key, QHBoxLayout* row) {
    auto* b = new QPushButton(caption, parent);
    // A click leaves the focus in the edit or cell being typed in, so no focus loss commits its
    // value; commitTyping() does that instead.
    b->setFocusPolicy(Qt::NoFocus);
    if (key != Qt::Key_unknown) b->setShortcut(QKeySequence(key));
    row->addWidget(b);
    return b;
}

}  // namespace

TINV_MODELForm* TINV_MODELForm::CreateForBill(CompanyContext& ctx, QWidget* owner, const QString& billId) {
    return new TINV_MODELForm(ctx, billId, owner);
}

TINV_MODELForm::TINV_MODELForm(CompanyContext& ctx, const QString& billId, QWidget* owner)
    : MForm(ctx, owner), editor_(std::make_unique<VoucherTemplateEditor>(ctx, billId)) {
    setObjectName(QStringLiteral("TINV_MODELForm"));
    FormRcID = QLatin1String(kVoucherTemplateTexts);
    FormName = QLatin1String(kVoucherTemplateProgram);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(LoadFormStr(10000));

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBtn = toolButton(this, common(ctx, 10241), Qt::Key_F2, bar);
    FindBtn = toolButton(this, common(ctx, 10242), Qt::Key_F3, bar);
    DeleteBtn = toolButton(this, common(ctx, 10243), Qt::Key_F4, bar);
    SaveBtn = toolButton(this, common(ctx, 10244), Qt::Key_F8, bar);
    CancelBtn = toolButton(this, common(ctx, 10003), Qt::Key_Escape, bar);
    bar->addSpacing(16);
    FirstBtn = toolButton(this, common(ctx, 10245), Qt::Key_unknown, bar);
    PriorBtn = toolButton(this, common(ctx, 10246), Qt::Key_unknown, bar);
    NextBtn = toolButton(this, common(ctx, 10247), Qt::Key_unknown, bar);
    LastBtn = toolButton(this, common(ctx, 10248), Qt::Key_unknown, bar);
    bar->addStretch();
    main->addLayout(bar);

    auto* kindRow = new QHBoxLayout;
    auto* kindLabel = new QLabel(LoadFormStr(10001), this);
    TicketCB = new QComboBox(this);
    TicketCB->setObjectName(QStringLiteral("TicketCB"));
    // Items are added in the order of TemplateBillKinds(), so a list index is also the editor's
    // position and can be passed either way without a conversion.
    for (int p = 0; p < kTemplateBillKindCount; ++p)
        TicketCB->addItem(TemplateBillKindName(ctx, p), QLatin1String(TemplateBillKinds()[p].billId));
    TicketCB->setCurrentIndex(editor_->position());
    kindLabel->setBuddy(TicketCB);
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(TicketCB, 1);
    main->addLayout(kindRow);

    Head = new HeadPanel(ctx, &editor_->head, 2, this);
    VohIdEdit = Head->text(QStringLiteral("VOH_ID"), LoadFormStr(10003));
    // The number is shown but cannot be typed, and without a focus policy Tab and clicks pass it
    // by.
    VohIdEdit->setReadOnly(true);
    VohIdEdit->setFocusPolicy(Qt::NoFocus);
    NameEdit = Head->text(QStringLiteral("NAME"), LoadFormStr(10004));
    NameEdit->setMaxLength(20);
    main->addWidget(Head);

    const QString orv = ctx.orvDataName();
    qrywinAccN = new MQueryWindow(ctx, orv, QStringLiteral("ACCN"), QStringLiteral("ACC_NO"), QStringLiteral("NAME"), this);
    qrywinAccN->condition = Sql(QStringLiteral("CLS = ?"), {QStringLiteral("0")});
    qrywinAccN->caption = LoadFormStr(12000);
    qrywinAccN->columnCaptions = {QString(), LoadFormStr(12001)};
    qrywinAccN->searchCaption = LoadFormStr(12002);
    qrywinAccN->editProgram = QStringLiteral("EE");
    Cash_Win = new MQueryWindow(ctx, orv, QStringLiteral("CSH_FRO"), QStringLiteral("CSH_FRO"), QStringLiteral("NAME"), this);
    Cash_Win->condition = Sql(QStringLiteral("CLS = ?"), {QStringLiteral("0")});
    const QString accab = QStringLiteral("ACCAB");
    Cash_Win->caption = LoadFormResourceStr(ctx, accab, 16051);
    Cash_Win->columnCaptions = {QString(), LoadFormResourceStr(ctx, accab, 16052)};
    Cash_Win->searchCaption = LoadFormResourceStr(ctx, accab, 16053);
    // Every template of every kind: "RT (02)" and the template's name.
    FindWindow1 = new MQueryWindow(ctx, orv, QStringLiteral("MF_VHID"), QStringLiteral("BIL_ID"), QStringLiteral("NAME"), this);
    // The list text below joins BIL_ID and VOH_ID, so the query has to fetch VOH_ID although it is
    // not a column of its own.
    FindWindow1->extraFields = {QStringLiteral("VOH_ID")};
    FindWindow1->caption = LoadFormStr(14010);
    FindWindow1->columnCaptions = {LoadFormStr(14012), LoadFormStr(14011)};
    FindWindow1->searchCaption = LoadFormStr(14012);
    // Called per cell: the BIL_ID column becomes the joined text, so "RT" with VOH_ID "02" reads
    // "RT (02)", and any other column shows the name.
    FindWindow1->listText = [](const DataSet& rows, int row, const QString& field) {
        auto text = [&](const char* name) { return rows.rowValue(row, rows.fieldIndex(QLatin1String(name))).toString(); };
        if (field.compare(QLatin1String("BIL_ID"), Qt::CaseInsensitive) == 0)
            return TemplateFindText(text("BIL_ID"), text("VOH_ID"));
        return text("NAME");
    };

    DBCtrlGrid1 = makeGrid(editor_->debitLines);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid2 = makeGrid(editor_->creditLines);
    DBCtrlGrid2->setObjectName(QStringLiteral("DBCtrlGrid2"));
    main->addWidget(DBCtrlGrid1, 1);
    main->addWidget(DBCtrlGrid2, 1);

    // activated comes only from the user, so setting the index in code does not call
    // selectBillKind() again. When the editor refuses the new kind, the list goes back to the kind
    // still in use.
    connect(TicketCB, &QComboBox::activated, this, [this](int p) {
        if (!editor_->selectBillKind(p)) TicketCB->setCurrentIndex(editor_->position());
    });
    // The editor has already changed kind here, so the list only follows and its signals stay
    // blocked meanwhile.
    editor_->onKindFollowed = [this](int p) {
        const QSignalBlocker block(TicketCB);
        TicketCB->setCurrentIndex(p);
    };
    editor_->onBadCode = [this](VoucherTemplateEditor::BadCode bad) { focusBadCode(bad); };
    // Returns the focus to the line grid that had it last; with focusedGrid_ still 0 no grid has
    // been entered and the focus is left alone.
    editor_->onMarkedModified = [this] {
        if (MMemDBGrid* g = focusedGrid_ == 1 ? DBCtrlGrid1 : focusedGrid_ == 2 ? DBCtrlGrid2 : nullptr) g->setFocus();
    };
    // Save depends on the editing state and Delete on whether there are records, so both signals
    // refresh the buttons.
    connect(&editor_->head, &DataSet::stateChanged, this, &TINV_MODELForm::updateButtons);
    connect(&editor_->head, &DataSet::layoutChanged, this, &TINV_MODELForm::updateButtons);

    connect(AddBtn, &QPushButton::clicked, this, &TINV_MODELForm::add);
    connect(FindBtn, &QPushButton::clicked, this, &TINV_MODELForm::find);
    connect(DeleteBtn, &QPushButton::clicked, this, &TINV_MODELForm::remove);
    connect(SaveBtn, &QPushButton::clicked, this, &TINV_MODELForm::save);
    connect(CancelBtn, &QPushButton::clicked, this, &TINV_MODELForm::escape);
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    // Each lambda needs its own copy of the code, since the array and the loop variables are gone
    // when a button is clicked. The capture is spelled code = code because a structured binding
    // cannot be captured by name before C++20.
    for (const auto& [button, code] : moves)
        connect(button, &QPushButton::clicked, this, [this, code = code] { editor_->navigate(code); });
    updateButtons();
    resize(760, 560);
}

// The order has to be forced: editor_ is a member and dies right after this body, whereas child
// widgets are deleted later, in the QWidget destructor. Left to that, the views would for a while
// point at destroyed datasets.
TINV_MODELForm::~TINV_MODELForm() {
    // The views go before the datasets they show.
    delete Head;
    delete DBCtrlGrid1;
    delete DBCtrlGrid2;
}

// Builds the grid for one side of the voucher. The lambda and the delegate keep a reference to the
// lines, so these must live as long as the grid.
MMemDBGrid* TINV_MODELForm::makeGrid(MMemTable& lines) {
    auto* grid = new MMemDBGrid(this);
    grid->setDataSet(&lines, {QStringLiteral("REM_ID"), QStringLiteral("TITLE"), QStringLiteral("DSC1"),
                              QStringLiteral("ACC_NO"), QStringLiteral("ACC_NAME"), QStringLiteral("ACC_EXP")});
    // The remark switch as a check box the user cannot change (it follows the company's setting).
    grid->dataModel()->cellData = [&lines](int row, const QString& field, int role) -> QVariant {
        // The text is blanked so that the stored letter does not show beside the box. "T" gives a
        // checked box, and any other value, null included, an unchecked one.
        if (field != u"REM_ID") return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return QString();
        if (role != Qt::CheckStateRole) return {};
        const bool on = lines.rowValue(row, lines.fieldIndex(QStringLiteral("REM_ID"))).toString() == u"T";
        return on ? Qt::Checked : Qt::Unchecked;
    };
    grid->canAppend = false;
    grid->canDelete = false;
    // Double-click is left out of the edit triggers because it opens the lookup, connected below.
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    grid->setToolTip(LoadFormStr(10100));
    grid->horizontalHeader()->setStretchLastSection(true);
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    grid->setPalette(pal);
    // The view does not take ownership of a column delegate, so the grid is made its parent to
    // have it freed.
    grid->setItemDelegateForColumn(grid->dataModel()->columnOf(QStringLiteral("DSC1")),
                                   new LineDescriptionDelegate(&lines, grid));
    grid->installEventFilter(this);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid] { lookupCell(grid); });
    return grid;
}

void TINV_MODELForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not start the editor again.
    if (!e->spontaneous()) editor_->show();
}

bool TINV_MODELForm::eventFilter(QObject* o, QEvent* e) {
    // The number stays when the focus moves on to another control, which is what lets
    // onMarkedModified find the way back.
    if (e->type() == QEvent::FocusIn && (o == DBCtrlGrid1 || o == DBCtrlGrid2)) focusedGrid_ = o == DBCtrlGrid1 ? 1 : 2;
    if ((o == DBCtrlGrid1 || o == DBCtrlGrid2) && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9) {
        lookupCell(static_cast<MMemDBGrid*>(o));
        return true;
    }
    return MForm::eventFilter(o, e);
}

// Only ACC_NO and ACC_EXP have a lookup; on any other column, or with no current cell, nothing
// happens. A lookup left without a choice changes nothing.
void TINV_MODELForm::lookupCell(MMemDBGrid* grid) {
    const QModelIndex cur = grid->currentIndex();
    if (!cur.isValid()) return;
    const QString field = grid->dataModel()->fieldAt(cur.column());
    MQueryWindow* window = field == u"ACC_NO" ? qrywinAccN : field == u"ACC_EXP" ? Cash_Win : nullptr;
    if (!window) return;
    DataSet* lines = grid->dataSet();
    const auto chosen = window->choose();
    if (!chosen) return;
    try {
        // setValue() writes to the current record, so the dataset is first moved to the grid's
        // row. Both steps sit in the try block: a refusal by either becomes a warning instead of
        // an exception passing through Qt's event handling.
        if (lines->recNo() != cur.row()) lines->setRecNo(cur.row());
        lines->setValue(field, *chosen);
    } catch (const std::exception& ex) {
        MessageDlg(QString::fromUtf8(ex.what()), MsgDlgType::Warning, mbOK);
    }
    grid->setFocus();
}

// Turns the kind of bad code into a cell: DebitCashFlow, for example, gives DBCtrlGrid1 and
// ACC_EXP. The row is the current record of that grid's dataset, so the editor has to stand on the
// offending line when it calls back.
void TINV_MODELForm::focusBadCode(VoucherTemplateEditor::BadCode bad) {
    using B = VoucherTemplateEditor::BadCode;
    MMemDBGrid* grid = bad == B::DebitAccount || bad == B::DebitCashFlow ? DBCtrlGrid1 : DBCtrlGrid2;
    const QString field = bad == B::DebitAccount || bad == B::CreditAccount ? QStringLiteral("ACC_NO")
                                                                            : QStringLiteral("ACC_EXP");
    const int row = grid->dataSet()->recNo();
    grid->setCurrentIndex(grid->dataModel()->index(row, grid->dataModel()->columnOf(field)));
    grid->setFocus();
}

// Either right 1 or right 2 is enough for Save, but only while the head is being edited. A
// disabled button also disables its shortcut, so F8 does nothing outside an edit.
void TINV_MODELForm::updateButtons() {
    const MHBKey& key = editor_->key;
    const bool editing = editor_->head.isEditing();
    AddBtn->setEnabled(key.hasRight(1));
    DeleteBtn->setEnabled(key.hasRight(4) && !editor_->head.isEmpty());
    SaveBtn->setEnabled(editing && (key.hasRight(1) || key.hasRight(2)));
}

namespace {
// An edit or grid cell still being typed in gives its value to its dataset.
void commitTyping(QWidget* form) {
    // Taking the focus away makes the edit or cell editor finish as if the user had left it. A
    // focus outside this form is not touched. Afterwards no control has the focus, so a caller
    // that needs one sets it, as add() does.
    QWidget* w = QApplication::focusWidget();
    if (w && form->isAncestorOf(w)) w->clearFocus();
}
}  // namespace

bool TINV_MODELForm::add() {
    commitTyping(this);
    if (!editor_->addTemplate()) return false;
    NameEdit->setFocus();
    return true;
}

bool TINV_MODELForm::find() {
    commitTyping(this);
    // The editor's key object can refuse the search before the list opens. The result is true only
    // if a row was chosen and the editor moved to it.
    if (!editor_->key.click(MHBKey::Find)) return false;
    const auto chosen = FindWindow1->choose();
    return chosen && editor_->moveToFound(*chosen);
}

bool TINV_MODELForm::remove() {
    // Checked here too, since the method is public and can be called without the button. Any
    // answer other than Yes keeps the template.
    if (editor_->head.isEmpty()) return false;
    if (MessageDlg(common(ctx(), 10249), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    return editor_->remove();
}

bool TINV_MODELForm::save() {
    // Without this, F8 pressed inside a cell would save the line without the text just typed.
    commitTyping(this);
    return editor_->save();
}

// Esc works in two steps: during an edit it drops the changes and keeps the window, and only the
// next press closes it.
void TINV_MODELForm::escape() {
    if (editor_->head.isEditing())
        editor_->cancel();
    else
        close();
}

}  // namespace qen
