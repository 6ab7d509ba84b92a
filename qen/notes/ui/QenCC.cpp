/*
 * Lists the notes of one side, 0 or 1, under the filters chosen and starts operations, undo,
 * history and printing on the current row. queryNotes() gathers the filter edits and two choices
 * of the settings dialog into a NoteHubFilter, the hub fills its List from it, and grid, totals
 * and buttons are then refreshed from that List. The window and its operation dialogs work on the
 * same NoteHub, so after a dialog closes the buttons are set again. The history window instead
 * copies the note's key and reads its own rows.
 */
#include "notes/ui/QenCC.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MPrintWindow.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/ui/EditHook.h"
#include "common/ui/FormatWidgets.h"
#include "notes/ui/DialogKeys.h"
#include "notes/ui/QenCCOps.h"
#include "Edition.h"
#include "earlier/ui/TemplatePrintDialog.h"

namespace qen {

namespace {
// Bytes are taken as Latin-1, so this is meant for identifiers such as object, table and field
// names; text to be shown comes from the form resources.
const QString F(const char* s) { return QLatin1String(s); }
const QString kHub = QStringLiteral("QENCC");
using Op = NoteOperation;

// The list's shown columns with their captions (receivable, payable) and widths.
const struct {
    const char* field;
    // Indexed by hub_->side, which must therefore stay 0 or 1. Rcv_DD is captioned with 12010 on
    // side 0 and 12013 on side 1, the same two texts changeSide() exchanges in the date label.
    int caption[2];
    // Counted in characters: the grid multiplies it by the font's average character width and adds
    // 12 pixels, so 4 at 7 pixels gives 40. The printed list passes the number on unchanged.
    int width;
} kColumns[] = {{"Pc_Flag_Name", {14001, 14001}, 4},  {"Chk_No", {14002, 14002}, 12},   {"Chk_Sts_Name", {12002, 12002}, 4},
                {"Trs_DD", {12011, 12011}, 12},       {"Cah_DD", {12003, 12003}, 12},   {"End_DD", {12012, 12012}, 12},
                {"Rcv_DD", {12010, 12013}, 12},       {"AMT", {14004, 14004}, 10},      {"Chk_Knd_Name", {14005, 14005}, 4},
                {"Cus_No", {14011, 14012}, 8},        {"Cus_Name", {14006, 14010}, 15}, {"Bank_Name", {14007, 14009}, 12},
                {"Bacc_Name", {14008, 14008}, 20},    {"SAL_NAME", {14013, 14013}, 8}};
// Runs parallel to NoteOperation: the constructor uses the same i for the caption and for the
// operation. An operation added without its number here would get a zero and load text 0.
const int kButtonTexts[kNoteOperationCount] = {18002, 18003, 18004, 18005, 18006, 18007,
                                               18008, 18009, 18010, 18011, 18012, 18013};

// The button does not take the focus when clicked or on Tab, so the grid or edit in use keeps it,
// and Return in keyPressEvent() steps past the buttons.
QPushButton* button(QWidget* parent, const QString& caption, const char* name, QHBoxLayout* row) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(F(name));
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
}
}  // namespace

// ---------------------------------------------------------------- settings

TQenCC1Form::TQenCC1Form(CompanyContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(F("TQenCC1Form"));
    setWindowTitle(LoadFormResourceStr(ctx, kHub, 18018));
    auto* main = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    main->addLayout(form);
    Index_Box = new QComboBox(this);
    Index_Box->setObjectName(F("Index_Box"));
    // One resource text holds all items, separated by commas. The position of an item is what gets
    // stored and what queryNotes() passes on as sortIndex, so reordering the text changes the
    // meaning of settings already stored. Chk_Man_Box below works alike for approval.
    Index_Box->addItems(LoadFormResourceStr(ctx, kHub, 15023).split(u','));
    form->addRow(LoadFormResourceStr(ctx, kHub, 15019), Index_Box);
    Chk_Man_Box = new QComboBox(this);
    Chk_Man_Box->setObjectName(F("Chk_Man_Box"));
    Chk_Man_Box->addItems(LoadFormResourceStr(ctx, kHub, 15022).split(u','));
    form->addRow(LoadFormResourceStr(ctx, kHub, 15020), Chk_Man_Box);
    auto* dates = new QHBoxLayout;
    // The captions start as those of side 0. openSettings() sets the text of Rcv_DD_Btn again for
    // the current side each time before the dialog is shown.
    const auto radio = [&](const char* name, int dateKind) {
        auto* r = new QRadioButton(NoteHub::DateKindText(ctx, 0, dateKind), this);
        r->setObjectName(F(name));
        dates->addWidget(r);
        return r;
    };
    Cah_DD_Btn = radio("Cah_DD_Btn", 0);
    END_DD_Btn = radio("END_DD_Btn", 1);
    Rcv_DD_Btn = radio("Rcv_DD_Btn", 2);
    Trs_DD_Btn = radio("Trs_DD_Btn", 3);
    form->addRow(LoadFormResourceStr(ctx, kHub, 15021), dates);
    auto* range = new QHBoxLayout;
    F_DD_Edit = new MDateEdit(ctx, this);
    F_DD_Edit->setObjectName(F("F_DD_Edit"));
    E_DD_Edit = new MDateEdit(ctx, this);
    E_DD_Edit->setObjectName(F("E_DD_Edit"));
    range->addWidget(F_DD_Edit);
    range->addWidget(new QLabel(QStringLiteral("~"), this));
    range->addWidget(E_DD_Edit);
    form->addRow(LoadFormResourceStr(ctx, kHub, 14022), range);
    AddNoteDialogButtons(ctx, this, main, SaveBtn, ExitBtn, [this] { save(); });
}

// The array order has to match the kinds given to radio() in the constructor: with Rcv_DD_Btn
// checked the result is 2. With no button checked it is -1, which save() turns into 0 and
// openSettings() takes as leaving the date label alone.
int TQenCC1Form::dateKind() const {
    const QRadioButton* buttons[] = {Cah_DD_Btn, END_DD_Btn, Rcv_DD_Btn, Trs_DD_Btn};
    for (int i = 0; i < 4; ++i)
        if (buttons[i]->isChecked()) return i;
    return -1;
}

// Stores the two box positions and the date kind only. The two dates of the dialog are not kept as
// settings; openSettings() copies them to the hub window after OK.
void TQenCC1Form::save() {
    NoteHubSettings s;
    s.indexItem = Index_Box->currentIndex();
    s.chkManItem = Chk_Man_Box->currentIndex();
    s.dateType = std::max(0, dateKind());
    WriteNoteHubSettings(s);
    accept();
}

void TQenCC1Form::keyPressEvent(QKeyEvent* e) {
    if (!HandleNoteDialogKey(e, [this] { save(); }, {})) QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- the hub

TQenCcForm::TQenCcForm(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent), hub_(std::make_unique<NoteHub>(ctx)) {
    setObjectName(F("TQenCcForm"));
    FormRcID = kHub;
    FormName = F("UCCA");
    setWindowTitle(LoadFormStr(10000));
    auto* main = new QVBoxLayout(this);

    auto* filters = new QGridLayout;
    main->addLayout(filters);
    Chk_ID_Edit = new QComboBox(this);
    Chk_ID_Edit->setObjectName(F("Chk_ID_Edit"));
    Chk_ID_Edit->addItems({LoadFormStr(17020), LoadFormStr(17021)});
    Chk_Sts_Edit = new QComboBox(this);
    Chk_Sts_Edit->setObjectName(F("Chk_Sts_Edit"));
    Chk_Knd_Box = new QComboBox(this);
    Chk_Knd_Box->setObjectName(F("Chk_Knd_Box"));
    // queryNotes() passes the position in this box as kindIndex, so the items must stay in the
    // order of KindTexts() with none left out.
    for (const QString& k : NoteHub::KindTexts()) Chk_Knd_Box->addItem(InterfaceText(ctx, k));
    F_DD_Edit = new MDateEdit(ctx, this);
    F_DD_Edit->setObjectName(F("F_DD_Edit"));
    E_DD_Edit = new MDateEdit(ctx, this);
    E_DD_Edit->setObjectName(F("E_DD_Edit"));
    // This label is more than a caption: its text is the window's record of the date kind in
    // force. queryNotes() finds the kind by comparing the text with DateKindText(), so any code
    // that sets the label must use one of those texts.
    End_DD_Lab = new QLabel(NoteHub::DateKindText(ctx, 0, 0), this);
    End_DD_Lab->setObjectName(F("End_DD_Lab"));
    Cus_Lab = new QLabel(LoadFormStr(13004), this);
    Cus_No_Edit = new QLineEdit(this);
    Cus_No_Edit->setObjectName(F("Cus_No_Edit"));
    Cus_Name_Lab = new QLabel(this);
    Cus_Name_Lab->setObjectName(F("Cus_Name_Lab"));
    Bacc_No_edit = new QLineEdit(this);
    Bacc_No_edit->setObjectName(F("Bacc_No_edit"));
    Bacc_Name_Lab = new QLabel(this);
    Bacc_Name_Lab->setObjectName(F("Bacc_Name_Lab"));
    filters->addWidget(new QLabel(LoadFormStr(14020), this), 0, 0);
    filters->addWidget(Chk_ID_Edit, 0, 1);
    filters->addWidget(new QLabel(LoadFormStr(12002), this), 0, 2);
    filters->addWidget(Chk_Sts_Edit, 0, 3);
    filters->addWidget(new QLabel(LoadFormStr(14021), this), 0, 4);
    filters->addWidget(Chk_Knd_Box, 0, 5);
    filters->addWidget(End_DD_Lab, 1, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(F_DD_Edit);
    range->addWidget(new QLabel(QStringLiteral("~"), this));
    range->addWidget(E_DD_Edit);
    filters->addLayout(range, 1, 1, 1, 3);
    filters->addWidget(Cus_Lab, 2, 0);
    filters->addWidget(Cus_No_Edit, 2, 1);
    filters->addWidget(Cus_Name_Lab, 2, 2, 1, 2);
    filters->addWidget(new QLabel(LoadFormStr(13012), this), 3, 0);
    filters->addWidget(Bacc_No_edit, 3, 1);
    filters->addWidget(Bacc_Name_Lab, 3, 2, 1, 2);
    filters->setColumnStretch(6, 1);
    for (QWidget* w : {static_cast<QWidget*>(Chk_ID_Edit), static_cast<QWidget*>(Cus_No_Edit),
                       static_cast<QWidget*>(Bacc_No_edit), static_cast<QWidget*>(F_DD_Edit), static_cast<QWidget*>(E_DD_Edit)})
        w->setMaximumWidth(160);

    const QString orv = ctx.orvDataName();
    auto* cusWin = new MQueryWindow(ctx, orv, F("CUST"), F("CUS_NO"), F("SNM"), this);
    cusWin->setObjectName(F("Cus_Win"));
    cusWin->editProgram = F("EA");
    cusWin->attachTo(Cus_No_Edit);
    // The condition is built in a hook and not once, because the side can change while the window
    // is open. Side 1 leaves out OBJ_ID 1; side 0 leaves out OBJ_ID 2 and customers whose END_DD
    // is set.
    new EditHook(Cus_No_Edit, {}, [this, cusWin] {
        cusWin->condition = hub_->side == 1 ? Sql(QStringLiteral("OBJ_ID <> '1'"))
                                            : Sql(QStringLiteral("(OBJ_ID <> '2') AND (END_DD IS NULL)"));
    });
    auto* baccWin = new MQueryWindow(ctx, orv, F("BACC"), F("BACC_NO"), F("NAME"), this);
    baccWin->setObjectName(F("Bacc_Win"));
    baccWin->editProgram = F("EMB");
    baccWin->condition = Sql(QStringLiteral("(CLS_DD IS NULL)"));
    baccWin->attachTo(Bacc_No_edit);
    // textEdited fires for the user's typing and not for setText(), so this look-up runs once for
    // each change typed, ahead of the full check when editing is finished.
    connect(Cus_No_Edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.trimmed().isEmpty()) {
            Cus_Name_Lab->clear();
            return;
        }
        const QVariantList r = Database::firstRow(
            this->ctx().orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ? AND END_DD IS NULL"), {t.trimmed()}));
        if (!r.isEmpty()) Cus_Name_Lab->setText(r.at(0).toString().trimmed());
    });
    // The result of the check is dropped here and for the account below; both act through their
    // message and by putting the focus back into the edit.
    connect(Cus_No_Edit, &QLineEdit::editingFinished, this, [this] { checkCustomer(); });
    connect(Bacc_No_edit, &QLineEdit::editingFinished, this, [this] { checkAccount(); });

    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    main->addLayout(row1);
    main->addLayout(row2);
    F3Btn = button(this, LoadFormStr(18001), "F3Btn", row1);
    F3Btn->setShortcut(QKeySequence(Qt::Key_F3));
    for (int i = 0; i < kNoteOperationCount; ++i) {
        const NoteOperationInfo& info = NoteOperationOf(NoteOperation(i));
        // The table supplies the object name of each button. The first six operations, i from 0 to
        // 5, go into the upper row after F3Btn and the others into the lower one.
        opButtons[i] = button(this, LoadFormStr(kButtonTexts[i]), info.button, i < 6 ? row1 : row2);
        // i is captured by value, since the loop variable is gone by the time a button is clicked.
        connect(opButtons[i], &QPushButton::clicked, this, [this, i] { runOperation(NoteOperation(i)); });
    }
    HTBtn = button(this, LoadFormStr(18014), "HTBtn", row2);
    XgBtn = button(this, LoadFormStr(18015), "XgBtn", row2);
    LSBtn = button(this, LoadFormStr(18016), "LSBtn", row2);
    // The shortcut belongs to the button, so Alt+L does nothing while enableOperations() has it
    // disabled for want of a row.
    LSBtn->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    DyBtn = button(this, LoadFormStr(18017), "DyBtn", row2);
    SDBtn = button(this, LoadFormStr(18018), "SDBtn", row2);
    ExitBtn = button(this, LoadFormStr(18019), "ExitBtn", row2);
    row1->addStretch();
    row2->addStretch();

    Mf_Grid = new MMemDBGrid(this);
    Mf_Grid->setObjectName(F("Mf_Grid"));
    Mf_Grid->canAppend = false;
    Mf_Grid->canDelete = false;
    // The grid columns are taken in the order of kColumns; the width loop below and captionSide()
    // both rely on entry i being grid column i.
    QStringList columns;
    for (const auto& c : kColumns) columns << F(c.field);
    Mf_Grid->setDataSet(&hub_->List, columns);
    Mf_Grid->setReadOnly(true);
    Mf_Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Mf_Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const int charWidth = fontMetrics().averageCharWidth();
    for (int i = 0; i < int(std::size(kColumns)); ++i) Mf_Grid->setColumnWidth(i, kColumns[i].width * charWidth + 12);
    // A note's amount in the format of its currency, as wide as that needs.
    Mf_Grid->dataModel()->cellData = [this](int row, const QString& field, int role) -> QVariant {
        if (role != Qt::DisplayRole || field != u"AMT") return {};
        const DataSet& l = hub_->List;
        const QVariant v = l.rowValue(row, l.fieldIndex(F("AMT")));
        if (v.isNull()) return QString();
        // A blank CUR_ID marks an amount in the home currency, shown with AmtPoint decimals; any
        // other value gets ForeignAmtPoint. With 0 and 2 set, 1500 shows no decimals in one row
        // and two in the next.
        const bool foreign = !l.rowValue(row, l.fieldIndex(F("CUR_ID"))).toString().trimmed().isEmpty();
        return FormatNumber(Decimal::fromVariant(v),
                            NumberDisplayFormat(foreign ? this->ctx().record.ForeignAmtPoint : this->ctx().record.AmtPoint));
    };
    // Both kinds of amounts share this column, so it is sized for the larger number of decimals, 2
    // if the settings are 0 and 2. It has to follow the width loop, which would otherwise
    // overwrite it with the plain width from kColumns.
    Mf_Grid->setColumnWidth(Mf_Grid->dataModel()->columnOf(F("AMT")),
                            AmountColumnWidth(Mf_Grid, std::max(ctx.record.AmtPoint, ctx.record.ForeignAmtPoint)));
    Mf_Grid->installEventFilter(this);
    main->addWidget(Mf_Grid, 1);
    connect(Mf_Grid, &QAbstractItemView::doubleClicked, this, [this] { showHistory(); });
    // What can be done with a note depends on its row, so the buttons are set again whenever the
    // list's current record moves.
    hub_->List.afterScroll = [this](DataSet&) { enableOperations(); };

    auto* totals = new QHBoxLayout;
    ToTal_Rec = new QLabel(F("0"), this);
    ToTal_Rec->setObjectName(F("ToTal_Rec"));
    ToTal_AmtN = new QLabel(F("0"), this);
    ToTal_AmtN->setObjectName(F("ToTal_AmtN"));
    ToTal_AmtN->setMinimumWidth(120);
    ToTal_AmtN->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totals->addWidget(new QLabel(LoadFormStr(12009), this));
    totals->addWidget(ToTal_Rec);
    totals->addStretch();
    totals->addWidget(new QLabel(LoadFormStr(14023), this));
    totals->addWidget(ToTal_AmtN);
    main->addLayout(totals);

    connect(F3Btn, &QPushButton::clicked, this, &TQenCcForm::queryNotes);
    connect(HTBtn, &QPushButton::clicked, this, &TQenCcForm::undo);
    connect(XgBtn, &QPushButton::clicked, this, &TQenCcForm::modify);
    connect(LSBtn, &QPushButton::clicked, this, &TQenCcForm::showHistory);
    connect(SDBtn, &QPushButton::clicked, this, &TQenCcForm::openSettings);
    connect(DyBtn, &QPushButton::clicked, this, &TQenCcForm::printList);
    MPrintWindow1 = new MPrintWindow(ctx, this);
    MPrintWindow1->caption = LoadFormStr(17023);
    // printList() calls preview() without preparing anything itself, so layout and data come from
    // this hook and reflect the side, filters and rows at the time of printing.
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };
    connect(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    // Connected only after the items are in, because the first item added to an empty box already
    // fires currentIndexChanged, when the grid and the status box would not exist yet.
    connect(Chk_ID_Edit, &QComboBox::currentIndexChanged, this, &TQenCcForm::changeSide);

    // Showing: the settings, the side, an empty list.
    const NoteHubSettings s = ReadNoteHubSettings();
    settings = new TQenCC1Form(ctx, this);
    settings->Index_Box->setCurrentIndex(s.indexItem);
    settings->Chk_Man_Box->setCurrentIndex(s.chkManItem);
    QRadioButton* dateButtons[] = {settings->Cah_DD_Btn, settings->END_DD_Btn, settings->Rcv_DD_Btn, settings->Trs_DD_Btn};
    // A stored type outside 0 to 3 would index past the array. In that case no button is checked,
    // dateKind() gives -1 and the label keeps the text of kind 0 it was created with.
    if (s.dateType >= 0 && s.dateType < 4) {
        dateButtons[s.dateType]->setChecked(true);
        End_DD_Lab->setText(NoteHub::DateKindText(ctx, 0, s.dateType));
    }
    // Called by hand because the box already stands on its first item and fires no change. Without
    // it the status box would be empty and the grid would lack its captions.
    changeSide(0);
    Chk_Knd_Box->setCurrentIndex(0);
    enableOperations();
    resize(980, 560);
    Chk_ID_Edit->setFocus();
}

TQenCcForm::~TQenCcForm() = default;

void TQenCcForm::changeSide(int side) {
    // Anything but 1 counts as side 0, also the -1 a combo box sends when it has no current item,
    // so side remains a valid index into the captions.
    hub_->side = side == 1 ? 1 : 0;
    captionSide();
    const QString issued = LoadFormStr(12013), received = LoadFormStr(12010);
    // The label has to follow the side, because queryNotes() looks its text up among the date
    // texts of the side chosen. Going from side 0 to 1, text 12010 becomes 12013; a label showing
    // another kind of date is left as it is.
    if (hub_->side == 0 && End_DD_Lab->text() == issued) End_DD_Lab->setText(received);
    if (hub_->side == 1 && End_DD_Lab->text() == received) End_DD_Lab->setText(issued);
    Chk_Sts_Edit->clear();
    Chk_Sts_Edit->addItems(NoteHub::StatusTexts(ctx(), hub_->side));
    Chk_Sts_Edit->setCurrentIndex(0);
}

void TQenCcForm::captionSide() {
    QStringList captions;
    for (const auto& c : kColumns) captions << LoadFormStr(c.caption[hub_->side]);
    Mf_Grid->dataModel()->headerCaptions = captions;
    // The view reads header texts again only when the model signals a change, so the signal is
    // emitted here for it. The last section is the count less one: 13 for the fourteen columns.
    emit Mf_Grid->dataModel()->headerDataChanged(Qt::Horizontal, 0, int(captions.size()) - 1);
    Cus_Lab->setText(LoadFormStr(hub_->side == 1 ? 13005 : 13004));
}

void TQenCcForm::queryNotes() {
    NoteHubFilter f;
    // Both dates are read before the wait cursor is set, so a refused date can return at once.
    // Past that point each way out has to reach restoreOverrideCursor(), or the wait cursor stays.
    if (!F_DD_Edit->readDate(End_DD_Lab->text(), &f.from) || !E_DD_Edit->readDate(End_DD_Lab->text(), &f.to)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    f.side = Chk_ID_Edit->currentIndex();
    f.statusIndex = Chk_Sts_Edit->currentIndex();
    f.kindIndex = Chk_Knd_Box->currentIndex();
    // Stays -1 if the label matches none of the four texts of this side; should two texts be
    // equal, the later kind wins.
    f.dateKind = -1;
    for (int k = 0; k < 4; ++k)
        if (End_DD_Lab->text() == NoteHub::DateKindText(ctx(), f.side, k)) f.dateKind = k;
    f.cusNo = Cus_No_Edit->text();
    f.baccNo = Bacc_No_edit->text();
    f.sortIndex = settings->Index_Box->currentIndex();
    f.approval = settings->Chk_Man_Box->currentIndex();
    hub_->query(f);
    // The edits are filled from f once the query has run, so they show the range as the filter
    // then holds it and not the text as typed.
    F_DD_Edit->setDate(f.from);
    E_DD_Edit->setDate(f.to);
    showTotals();
    if (!hub_->List.isEmpty()) Mf_Grid->selectRow(0);
    // Needed besides the scroll hook: an empty result has no row to select, and the buttons must
    // still be disabled.
    enableOperations();
    QApplication::restoreOverrideCursor();
}

// Reads count and sum from the hub, so it has to run after each change of the list, as
// queryNotes() and removeListRow() do. The sum is shown with AmtPoint decimals even if some rows
// carry a CUR_ID.
void TQenCcForm::showTotals() {
    ToTal_Rec->setText(QString::number(hub_->List.recordCount()));
    ToTal_AmtN->setText(FormatNumber(hub_->total(), NumberDisplayFormat(ctx().record.AmtPoint)));
}

// The button states are only a picture of the hub's current row. Methods that keys can reach too,
// such as printList() on F7 or removeListRow() on Ctrl+D, test hasRow() themselves, because a
// disabled button does not stop those keys.
void TQenCcForm::enableOperations() {
    const QList<NoteOperation> ops = hub_->enabledOperations();
    for (int i = 0; i < kNoteOperationCount; ++i) opButtons[i]->setEnabled(ops.contains(NoteOperation(i)));
    const bool any = hub_->hasRow();
    HTBtn->setEnabled(any && hub_->undoEnabled());
    XgBtn->setEnabled(any);
    LSBtn->setEnabled(any);
    DyBtn->setEnabled(any);
    SDBtn->setEnabled(true);
}

// Each operation's dialog is built on first use and then kept for later calls. d refers to the
// slot in dialogs_, so the assignment fills the slot itself; the QPointer goes null if the dialog
// is destroyed, and the next call builds another.
TQenCcOpForm& TQenCcForm::dialog(NoteOperation op) {
    QPointer<TQenCcOpForm>& d = dialogs_[int(op)];
    if (!d) d = new TQenCcOpForm(ctx(), *hub_, op, this);
    return *d;
}

TQenCc12Form& TQenCcForm::undoDialog() {
    if (!undo_) undo_ = new TQenCc12Form(ctx(), *hub_, this);
    return *undo_;
}

void TQenCcForm::runOperation(NoteOperation op) {
    // The gate is asked only when there is a row, and before the dialog is built or shown.
    if (!hub_->hasRow() || !hub_->gateOpen()) return;
    TQenCcOpForm& d = dialog(op);
    runModal(d, [&d] { return d.openOnRow(); });
    // The focus goes back to the grid so that the arrow keys carry on through the list. The
    // buttons are set again because the dialog works on the same hub and may have changed what the
    // row allows.
    Mf_Grid->setFocus();
    enableOperations();
}

void TQenCcForm::undo() {
    if (!hub_->hasRow()) return;
    // Tested on the row's own Trs_DD before the undo dialog is fetched; a true result ends the
    // undo here.
    if (WarnDateBeforeClose(ctx(), hub_->List.asDateTime(F("Trs_DD")).date())) return;
    TQenCc12Form& d = undoDialog();
    runModal(d, [&d] { return d.openOnRow(); });
    Mf_Grid->setFocus();
    enableOperations();
}

void TQenCcForm::modify() {
    if (hub_->hasRow()) RunMenuProgram(ctx(), hub_->side == 1 ? F("P0") : F("R0"), hub_->rowText("Chk_No"));
}

// Makes a new window on each call, not modal and deleted on close, so the histories of several
// notes can stand side by side while the list remains usable.
void TQenCcForm::showHistory() {
    if (!hub_->hasRow()) return;
    auto* w = new TQenCc14Form(ctx(), *hub_, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

// Reached with Ctrl+B in the grid. Only statuses 3 and 6 go on: 3 opens the discount dialog and 6
// the endorsement dialog for viewing. If MF_CHK has no row for the note, the history is shown
// instead.
void TQenCcForm::viewStored() {
    if (!hub_->hasRow()) return;
    const QString sts = hub_->rowText("Chk_Sts");
    if (sts != u"3" && sts != u"6") return;
    const bool stored = !Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_CHK WHERE CHK_ID = ? AND "
                                                                                "CHK_NO = ?"),
                                                                 {hub_->chkId(), hub_->rowText("Chk_No")}))
                             .isEmpty();
    if (!stored) {
        showHistory();
        return;
    }
    TQenCcOpForm& d = dialog(sts == u"3" ? Op::Discount : Op::Endorse);
    runModal(d, [&d] { return d.view(); });
}

void TQenCcForm::removeListRow() {
    if (!hub_->hasRow()) return;
    // Any answer other than yes leaves the list as it is. After a removal, totals and buttons are
    // refreshed, since both depend on the rows left.
    if (MessageDlg(LoadFormStr(19004), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return;
    hub_->removeRow();
    showTotals();
    enableOperations();
}

void TQenCcForm::openSettings() {
    // The dates travel as text in both directions, so an incomplete entry reaches the dialog and
    // comes back without being judged; readDate() in queryNotes() decides on it.
    settings->F_DD_Edit->setText(F_DD_Edit->text());
    settings->E_DD_Edit->setText(E_DD_Edit->text());
    settings->Rcv_DD_Btn->setText(NoteHub::DateKindText(ctx(), hub_->side, 2));
    if (runModal(*settings, [this] { return settings->exec(); }) != QDialog::Accepted) return;
    // The chosen kind is carried over as label text of the current side. With kind 2 on side 1,
    // that is the text queryNotes() will later match to 2 again.
    const int kind = settings->dateKind();
    if (kind >= 0) End_DD_Lab->setText(NoteHub::DateKindText(ctx(), hub_->side, kind));
    F_DD_Edit->setText(settings->F_DD_Edit->text());
    E_DD_Edit->setText(settings->E_DD_Edit->text());
}

// Gives one to four lines: date range, customer, side with status and count, and account. Only the
// third is certain to appear; the others need a filled filter.
QStringList TQenCcForm::printHeadings() {
    QStringList out;
    const QDate from = F_DD_Edit->date(), to = E_DD_Edit->date();
    // One valid date is enough for the line; the missing end stays blank on its side of the tilde.
    if (from.isValid() || to.isValid())
        out << End_DD_Lab->text() + QStringLiteral(": ") + (from.isValid() ? R_ChinaToTWData(ctx(), from) : QString()) +
                   QStringLiteral(" ~ ") + (to.isValid() ? R_ChinaToTWData(ctx(), to) : QString());
    const QString cus = Cus_No_Edit->text().trimmed();
    if (!cus.isEmpty()) {
        const QVariantList r =
            Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"), {cus}));
        out << Cus_Lab->text() + QStringLiteral(": ") + cus + (r.isEmpty() ? QString() : u'(' + r.at(0).toString().trimmed() + u')');
    }
    // mid(2) drops the first two characters of both box texts, so an item reading "1.Open" would
    // print as "Open".
    out << LeftBytes(Chk_ID_Edit->currentText().mid(2), 8) + QStringLiteral(": [") +
               LeftBytes(Chk_Sts_Edit->currentText().mid(2), 4) + QStringLiteral("] ") +
               QString::number(hub_->List.recordCount()) + u' ' + LoadFormStr(12009);
    const QString acc = Bacc_No_edit->text().trimmed();
    if (!acc.isEmpty()) {
        const QVariantList r =
            Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"), {acc}));
        const QString idCode = r.isEmpty() ? QString() : r.at(0).toString().trimmed();
        // An account found in BACC is captioned with 14008 and followed by its ID_CODE in brackets
        // if it has one; a number not found is printed alone under caption 13012.
        out << (r.isEmpty() ? LoadFormStr(13012) : LoadFormStr(14008)) + QStringLiteral(": ") + acc +
                   (idCode.isEmpty() ? QString() : u'(' + idCode + u')');
    }
    // The limit is applied last, so caption, number and name together share the 50.
    for (QString& line : out) line = LeftBytes(line, 50);
    return out;
}

void TQenCcForm::fillPrint() {
    // The report data holds plain pointers to this table and to the hub's list, so the table is a
    // member and outlives the call. The old one is freed here, and MPrintWindow1->data points to
    // the new one only after the last line, so nothing in between may use it.
    printHead_ = std::make_unique<MMemTable>();
    FieldDef comp;
    comp.name = F("COMPNO");
    comp.size = 4;
    printHead_->addField(comp);
    printHead_->open();
    printHead_->append();
    printHead_->setValue(F("COMPNO"), ctx().record.CompNo);
    printHead_->post();
    ReportLayout l;
    l.name = FormRcID;
    l.orientation = QPageLayout::Landscape;
    QVector<ReportItem> head{ReportItem::text(LoadFormStr(17023)).bolded(14).aligned(Qt::AlignHCenter)};
    for (const QString& line : printHeadings()) head << ReportItem::text(line);
    l.pageHeader = ReportBand(head);
    for (const auto& c : kColumns) {
        const QString field = F(c.field);
        const QString caption = LoadFormStr(c.caption[hub_->side]);
        // AMT is the one column printed as a number with a sum; the others go out as text. Widths
        // and the captions for the side come from kColumns, as in the grid.
        if (field == u"AMT") l.columns << ReportColumn::number(caption, field, c.width).summed();
        else {
            ReportColumn col = ReportColumn::text(caption, field, c.width);
            l.columns << col;
        }
    }
    MPrintWindow1->setLayout(l);
    MPrintWindow1->data = ReportData{printHead_.get(), &hub_->List, {}, {}};
}

void TQenCcForm::printList() {
    if (!hub_->hasRow()) return;
    // The menu receives this list's preview as an action it can call. If it returns true nothing
    // more happens here; otherwise the preview opens directly.
    if (earlier::PopUpNotePrintMenu(ctx(), this, hub_->List, [this] { MPrintWindow1->preview(); })) return;
    MPrintWindow1->preview();
}

bool TQenCcForm::checkCustomer() {
    const QString cus = Cus_No_Edit->text().trimmed();
    if (cus.isEmpty()) return true;
    const QVariantList r = Database::firstRow(
        ctx().orvData(), Sql(QStringLiteral("SELECT OBJ_ID, END_DD FROM CUST WHERE CUS_NO = ?"), {cus}));
    const QString obj = r.isEmpty() ? QString() : r.at(0).toString().trimmed();
    // The test for an empty result comes first and keeps r.at(1) from being read on it. A set
    // END_DD is refused, and OBJ_ID must be 3 or the side's own value: a customer with OBJ_ID 1
    // passes on side 0 and brings up text 19002 on side 1.
    const bool ok = !r.isEmpty() && r.at(1).isNull() &&
                    (hub_->side == 1 ? (obj == u"2" || obj == u"3") : (obj == u"1" || obj == u"3"));
    if (ok) return true;
    MessageDlg(LoadFormStr(hub_->side == 1 ? 19002 : 19001), MsgDlgType::Information, mbOK);
    Cus_No_Edit->setFocus();
    return false;
}

// Also keeps the name label in step: an empty number passes and clears it, a valid one fills it.
// Accounts with CLS_DD set are refused, matching the condition of the account query window.
bool TQenCcForm::checkAccount() {
    const QString acc = Bacc_No_edit->text().trimmed();
    if (acc.isEmpty()) {
        Bacc_Name_Lab->clear();
        return true;
    }
    const QVariantList r = Database::firstRow(
        ctx().orvData(), Sql(QStringLiteral("SELECT NAME FROM BACC WHERE BACC_NO = ? AND CLS_DD IS NULL"), {acc}));
    if (!r.isEmpty()) {
        Bacc_Name_Lab->setText(r.at(0).toString().trimmed());
        return true;
    }
    MessageDlg(LoadFormStr(19003), MsgDlgType::Information, mbOK);
    Bacc_No_edit->setFocus();
    return false;
}

// Key events go to the widget with the focus, so Ctrl+B and Ctrl+D work only in the grid.
// Returning true keeps the grid from handling the key as well; everything else takes the normal
// path.
bool TQenCcForm::eventFilter(QObject* o, QEvent* e) {
    if (o == Mf_Grid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & Qt::ControlModifier) {
            if (k->key() == Qt::Key_B) {
                viewStored();
                return true;
            }
            if (k->key() == Qt::Key_D) {
                removeListRow();
                return true;
            }
        }
    }
    return MForm::eventFilter(o, e);
}

void TQenCcForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_F7) {
        printList();
        return;
    }
    // Return steps through the filters like Tab. A line edit emits editingFinished on Return
    // before the key arrives here, so the customer and account checks have run by then.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    MForm::keyPressEvent(e);
}

// ---------------------------------------------------------------- history

TQenCc14Form::TQenCc14Form(CompanyContext& ctx, NoteHub& hub, QWidget* parent)
    : QWidget(parent, Qt::Window), ctx_(ctx), chkId_(hub.chkId()), chkNo_(hub.rowText("Chk_No")) {
    // The note's id and number were copied in the initialiser list and the hub is not kept, so
    // this window stays with its note when the user moves to another row.
    setObjectName(F("TQenCc14Form"));
    const QString sideText = LoadFormResourceStr(ctx, kHub, hub.side == 1 ? 17021 : 17020);
    setWindowTitle(LoadFormResourceStr(ctx, kHub, 15024) + u'[' + hub.rowText("Cus_Name") + u']' +
                   LeftBytes(sideText.mid(2), 8));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Chk_No_Edit = new QLineEdit(chkNo_, this);
    Chk_No_Edit->setObjectName(F("Chk_No_Edit"));
    Chk_No_Edit->setReadOnly(true);
    Cus_Name_Edit = new QLineEdit(hub.rowText("Cus_Name"), this);
    Cus_Name_Edit->setObjectName(F("Cus_Name_Edit"));
    Cus_Name_Edit->setReadOnly(true);
    top->addWidget(Chk_No_Edit);
    top->addWidget(Cus_Name_Edit);
    main->addLayout(top);
    Grid = new QTableWidget(this);
    Grid->setObjectName(F("Temp_Tab"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto text = [&](int n) { return LoadFormResourceStr(ctx, kHub, n); };
    Grid->setColumnCount(7);
    Grid->setHorizontalHeaderLabels({text(15025), text(15003), text(12002), text(15004), text(15005), text(15026), text(15027)});
    const auto rows = Database::exec(
        ctx.orvData(), Sql(QStringLiteral("SELECT H.PZ_NO, H.TRS_DD, H.CHK_STS, H.VOH_ID, H.VOH_NO, H.TRS_MAN, H.CHK_REM "
                                          "FROM TF_CHK H WHERE H.CHK_ID = ? AND H.CHK_NO = ? ORDER BY H.ITM"),
                           {chkId_, chkNo_}));
    QSqlQuery q = rows;
    QList<QStringList> lines;
    while (q.next()) {
        const QString usr = q.value(5).toString().trimmed();
        // The names come from the users database and not from the one holding TF_CHK, so each
        // history row with a TRS_MAN costs a look-up of its own. A blank or unknown user shows as
        // an empty cell.
        const QVariantList user = usr.isEmpty() ? QVariantList()
                                                : Database::firstRow(UsersDatabase(ctx), Sql(QStringLiteral("SELECT NAME FROM PSWD WHERE "
                                                                                                      "COMPNO = ? AND USR = ?"),
                                                                                       {ctx.record.CompNo, usr}));
        // Eight values for seven columns: the last is the raw status, which goes into each cell's
        // UserRole because the third column shows only its name. Of CHK_REM only the text before
        // the first line break is taken.
        lines << QStringList{q.value(0).toString().trimmed(),
                             R_ChinaToTWData(ctx, q.value(1).toDateTime().date()),
                             HubStatusName(ctx, q.value(2).toString().trimmed()),
                             q.value(3).toString().trimmed(),
                             q.value(4).toString().trimmed(),
                             user.isEmpty() ? QString() : user.at(0).toString().trimmed(),
                             LeftBytes(q.value(6).toString().section(u'\n', 0, 0).trimmed(), 50),
                             q.value(2).toString().trimmed()};
    }
    Grid->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r)
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(lines[r][c]);
            item->setData(Qt::UserRole, lines[r][7]);
            Grid->setItem(r, c, item);
        }
    main->addWidget(Grid, 1);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, &TQenCc14Form::openCell);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    DSPBTN = new QPushButton(text(15028), this);
    DSPBTN->setObjectName(F("DSPBTN"));
    ExitBtn = new QPushButton(text(18019), this);
    ExitBtn->setObjectName(F("ExitBtn"));
    buttons->addWidget(DSPBTN);
    buttons->addWidget(ExitBtn);
    main->addLayout(buttons);
    connect(DSPBTN, &QPushButton::clicked, this,
            [this] { RunMenuProgram(ctx_, chkId_ == u"1" ? F("P0") : F("R0"), chkNo_); });
    connect(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    resize(720, 320);
    // A window of its own is placed in screen coordinates, so the parent's top left corner is
    // mapped to them first.
    if (parent) move(parent->mapToGlobal(QPoint(0, 0)));
}

// Acts on two columns only. Column 4, the VOH_NO, opens program MK; column 0, the PZ_NO, opens a
// program chosen by side and status. Empty or absent cells do nothing.
void TQenCc14Form::openCell(int row, int column) {
    const QString value = Grid->item(row, column) ? Grid->item(row, column)->text().trimmed() : QString();
    if (value.isEmpty()) return;
    if (column == 4) {
        RunMenuProgram(ctx_, F("MK"), value);
        return;
    }
    if (column != 0) return;
    const QString sts = Grid->item(row, column)->data(Qt::UserRole).toString();
    // Stays empty for pairs not listed, and then nothing opens: status 3 gives TX on side 0 but no
    // program on side 1. Status 7 is listed for both sides, as FD and AD.
    QString kind;
    if (chkId_ == u"1" && sts == u"7") kind = F("FD");
    else if (chkId_ == u"0" && sts == u"1") kind = F("AT");
    else if (chkId_ == u"0" && sts == u"3") kind = F("TX");
    else if (chkId_ == u"0" && sts == u"7") kind = F("AD");
    if (kind.isEmpty()) return;
    // kind and value are local copies, and with WA_DeleteOnClose the window is deleted later from
    // the event loop, so ctx_ can still be read for the next call.
    close();
    RunMenuProgram(ctx_, kind, value);
}

void TQenCc14Form::keyPressEvent(QKeyEvent* e) {
    // The action that saves in the other dialogs opens the note here, the same as DSPBTN does.
    if (!HandleNoteDialogKey(e, [this] { RunMenuProgram(ctx_, chkId_ == u"1" ? F("P0") : F("R0"), chkNo_); },
                             [this] { close(); }))
        QWidget::keyPressEvent(e);
}

}  // namespace qen
