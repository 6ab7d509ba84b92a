/*
 * Runs the entry window of a batch slip, which is a head plus a list of note numbers, and the
 * dialog that picks notes for it by ranges. The kind given at construction (R1, R2, R8 or P2)
 * decides the captions, the grid columns and the extra fields, while checks and storage go through
 * the slip member. The window holds the shown head in shown_, the lines in lines_ and the stored
 * number in storedNo_, which is empty while the slip is new. Typing, the note lookup and the
 * dialog all change lines_ through slip.fillLine, and fillGrid redraws the grid from it. storedNo_
 * and readOnly_ have to be set before setEditable and fillGrid run, since those read them, and
 * filling_ keeps the edit handlers quiet while fields are being filled.
 */
#include "notes/ui/QenCC41.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Calendar.h"
#include "DataSet.h"
#include "Language.h"
#include "MHBKey.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/BillChecks.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/QueryUtils.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/InvModelForm.h"
#include "earlier/DefaultVoucherTemplate.h"
#include "earlier/ui/DefaultTemplateOption.h"

namespace qen {

namespace {

const QString F(const char* s) { return QLatin1String(s); }

// Makes a read-only grid item unless told otherwise. fillGrid passes editable just for the note
// number column, because the other columns are derived from that number.
QTableWidgetItem* cell(const QString& text, bool editable = false) {
    auto* it = new QTableWidgetItem(text);
    if (!editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// The texts of a kind's window: the set, then date, number, account and total captions, then
// the grid's captions (note, status, cash date, due date, amount, party, account).
struct WindowTexts {
    const char* pcId;
    const char* set;
    int date, number, account, total;
    // Caption numbers by grid column. Kinds with six columns keep 0 in the last place, and that 0
    // is not loaded because the loop over captions stops at the column count.
    int columns[7];
};
// The caption order has to match the Col constants, because the same index picks the caption here
// and the cell in fillGrid. The first row also serves as the fallback of textsOf, so it should
// stay R1.
const WindowTexts kTexts[] = {
    {"R1", "QENCC41", 10002, 10003, 10004, 10010, {12005, 12006, 12007, 12008, 12009, 12010, 12011}},
    {"R2", "QENCC42", 10010, 10011, 10012, 10013, {12005, 12006, 12007, 12008, 12009, 12010, 0}},
    {"R8", "QENCC45", 10002, 10003, 10004, 10010, {12005, 12001, 12006, 12007, 12008, 12009, 0}},
    {"P2", "QENCC42", 10010, 10011, 10012, 10013, {12005, 12006, 12007, 12008, 12009, 13002, 0}},
};
// A kind without a row gets the R1 texts instead of an error, so a new kind needs its own row here
// to show its own captions.
const WindowTexts& textsOf(const QString& pcId) {
    for (const WindowTexts& t : kTexts)
        if (pcId == QLatin1String(t.pcId)) return t;
    return kTexts[0];
}
// leaveDate and save hand this caption to readDate, so both name the date field by the same text
// as the window's label.
QString dateCaption(const CompanyContext& ctx, const QString& pcId) {
    const WindowTexts& t = textsOf(pcId);
    return LoadFormResourceStr(ctx, QLatin1String(t.set), t.date);
}

// The ranges of a kind's dialog: column, caption (of the dialog's set), edit name stem.
struct DialogRange {
    const char* column;
    int caption;
    // The dialog puts F_ and E_ before the stem to name the two edits of a range, so CHk_No
    // becomes F_CHk_No and E_CHk_No.
    const char* stem;
};
// The order of each list is both the row order in the dialog and the order in which the ranges
// reach slip.selectNotes. A kind that is not R1, R2 or R8 falls through to the P2 list.
QVector<DialogRange> dialogRanges(const QString& pcId) {
    // Customer and supplier filter the same column and share edit names; they differ just in their
    // caption.
    const DialogRange customer{"CUS_NO", 10002, "Cus_No_Edit"}, supplier{"CUS_NO", 10003, "Cus_No_Edit"},
        bank{"BANK_NO", 10003, "Bnk_No_Edit"}, received{"RCV_DD", 10004, "Rcv_DD_Edit"},
        cash{"CAH_DD", 10005, "Cah_DD_Edit"}, due{"END_DD", 10006, "End_DD_Edit"}, note{"CHK_NO", 10007, "CHk_No"};
    if (pcId == u"R1") return {customer, bank, received, cash, due, note};
    if (pcId == u"R2") return {customer, cash, due, note};
    if (pcId == u"R8") return {cash, due, customer, bank, note};
    return {supplier, cash, due, note};
}

}  // namespace

// Builds the widgets first, then the print and option windows, then the lookups, and ends with an
// empty new slip. The initializer of kind reads slip, and members are initialized in declaration
// order, so slip has to be declared before kind in the class.
BatchSlipWindow::BatchSlipWindow(CompanyContext& c, const QString& pcId, QWidget* parent)
    : MForm(c, parent), slip(c, pcId), kind(slip.kind) {
    FormRcID = QLatin1String(kind.textSet);
    FormName = QLatin1String(kind.rights);
    RptFileName = pcId == u"R1" ? QStringLiteral("QENCC1") : QStringLiteral("QENCC2");
    setObjectName(QLatin1String(kind.windowClass));
    setWindowTitle(LoadFormStr(kind.title));
    const WindowTexts& t = textsOf(pcId);
    auto* top = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    const auto label = [&](const QString& caption, int row, int col) { head->addWidget(new QLabel(caption, this), row, col); };
    // Takes the pointer by reference so that it fills in the window's member. The caption goes to
    // the given column and the edit to the next one, so one field uses two grid columns: a call
    // with column 2 occupies 2 and 3.
    const auto edit = [&](QLineEdit*& e, const char* name, const QString& caption, int row, int col) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        label(caption, row, col);
        head->addWidget(e, row, col + 1);
    };
    // own reads the kind's text set and shared reads QENCC41 whatever the kind is. The same number
    // can mean different captions in the two: for R2, own(10010) is the date caption, while for R1
    // that number is the total's.
    const auto own = [&](int n) { return LoadFormResourceStr(ctx(), QLatin1String(t.set), n); };
    const auto shared = [&](int n) { return LoadFormResourceStr(ctx(), F("QENCC41"), n); };
    Pc_DD_Edit = new MDateEdit(ctx(), this);
    Pc_DD_Edit->setDate(slip.defaultDate());
    Pc_DD_Edit->setObjectName(QStringLiteral("Pc_DD_Edit"));
    label(own(t.date), 0, 0);
    head->addWidget(Pc_DD_Edit, 0, 1);
    edit(Pc_No_edit, "Pc_No_edit", own(t.number), 0, 2);
    edit(Bacc_No_edit, "Bacc_No_edit", own(t.account), 0, 4);
    Bacc_Name = new QLabel(this);
    Bacc_Name->setObjectName(QStringLiteral("Bacc_Name"));
    head->addWidget(Bacc_Name, 0, 6);
    edit(Voh_Id_Edit, "Voh_Id_Edit", shared(10005), 1, 0);
    label(shared(10006), 1, 2);
    Voh_No_Edit = new QPushButton(this);
    Voh_No_Edit->setObjectName(QStringLiteral("Voh_No_Edit"));
    head->addWidget(Voh_No_Edit, 1, 3);
    edit(Ref_No_Edit, "Ref_No_Edit", shared(10007), 1, 4);
    edit(SAL_NO_Edit, "SAL_NO_Edit", shared(10008), 2, 0);
    edit(Rem_Edit, "Rem_Edit", shared(10009), 2, 2);
    // The approval picture ("CHECK" or "UNCHECK") is shown as its caption.
    Chk_ManBtn = new QPushButton(shared(10031), this);
    Chk_ManBtn->setProperty("picture", QStringLiteral("UNCHECK"));
    Chk_ManBtn->setObjectName(QStringLiteral("Chk_ManBtn"));
    head->addWidget(Chk_ManBtn, 2, 5);
    // These five edits exist for discount kinds alone. Code that runs for the other kinds has to
    // test the pointer first, as setEditable and save do.
    if (kind.discount()) {
        edit(Dep_Edit, "Dep_Edit", own(10005), 3, 0);
        edit(Amtn_Cas_Edit, "Amtn_Cas_Edit", own(10006), 3, 2);
        edit(Cas_Days_Edit, "Cas_Days_Edit", own(10007), 3, 4);
        edit(Amtn_Dif_Cas_Edit, "Amtn_Dif_Cas_Edit", own(10008), 4, 0);
        edit(Amtn_Chk_Rto_Edit, "Amtn_Chk_Rto_Edit", own(10009), 4, 2);
        for (QLineEdit* e : {Amtn_Cas_Edit, Amtn_Dif_Cas_Edit, Amtn_Chk_Rto_Edit})
            connect(e, &QLineEdit::editingFinished, this, [this, e] { leaveAmount(e); });
    }
    top->addLayout(head);

    // Just R1 has the seventh column, the account code. fillGrid decides by the column count
    // whether to fill it, so the two stay in step.
    const int columns = pcId == u"R1" ? 7 : 6;
    Tmp_Grid = new QTableWidget(0, columns, this);
    Tmp_Grid->setObjectName(QStringLiteral("Tmp_Grid"));
    QStringList captions;
    for (int i = 0; i < columns; ++i) captions << own(t.columns[i]);
    Tmp_Grid->setHorizontalHeaderLabels(captions);
    // cellChanged also fires when the program itself sets an item. cellEdited therefore ignores
    // the signal while filling_ is true; without that, each redraw would be taken as typing.
    connect(Tmp_Grid, &QTableWidget::cellChanged, this, &BatchSlipWindow::cellEdited);
    connect(Tmp_Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // The row test leaves out the spare entry row at the bottom, which has no line behind it.
        if (column == ColChkNo && row < lines_.size()) RunMenuProgram(ctx(), QLatin1String(kind.noteBill), lines_[row].chkNo);
    });
    top->addWidget(Tmp_Grid);
    auto* totals = new QHBoxLayout;
    totals->addStretch();
    totals->addWidget(new QLabel(own(t.total), this));
    ToTal_AmtN = new QLabel(this);
    ToTal_AmtN->setObjectName(QStringLiteral("ToTal_AmtN"));
    totals->addWidget(ToTal_AmtN);
    totals->addWidget(new QLabel(shared(10011), this));
    ToTal_Rec = new QLabel(this);
    ToTal_Rec->setObjectName(QStringLiteral("ToTal_Rec"));
    totals->addWidget(ToTal_Rec);
    totals->addWidget(new QLabel(shared(10012), this));
    top->addLayout(totals);

    auto* bar = new QHBoxLayout;
    const auto button = [&](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
    };
    button(AddBtn, "AddBtn", LoadFormResourceStr(ctx(), F("QENAC"), 10020));
    button(SaveBtn, "SaveBtn", LoadFormResourceStr(ctx(), F("QENAC"), 10021));
    button(DeleteBtn, "DeleteBtn", LoadFormResourceStr(ctx(), F("QENAC"), 10022));
    button(CopyBtn, "CopyBtn", LoadFormResourceStr(ctx(), F("QENAA"), 10540));
    button(FilterBtn, "FilterBtn", shared(10013));
    FilterBtn->setToolTip(shared(10014));
    button(PrintBtn, "PrintBtn", LoadFormResourceStr(ctx(), F("QENCC41"), 10015));
    button(PropBtn, "PropBtn", shared(10016));
    button(PriorBtn, "PriorBtn", QStringLiteral("<"));
    button(NextBtn, "NextBtn", QStringLiteral(">"));
    bar->addStretch();
    top->addLayout(bar);
    connect(AddBtn, &QPushButton::clicked, this, [this] { add(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { remove(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { copy(); });
    connect(FilterBtn, &QPushButton::clicked, this, [this] { filter(); });
    MPrintWindow1 = new MPrintWindow(ctx(), this);
    MPrintWindow1->caption = windowTitle();
    // The tables and the layout are rebuilt for each print, so the report follows the slip shown
    // at that moment.
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };
    MPrintWindow1->afterPrint = [this](MPrintWindow&) {
        // A slip that was printed is marked so.
        if (!storedNo_.isEmpty() && slip.markPrinted(storedNo_)) showSlip(storedNo_);
    };
    // A new slip has no stored number and is not printed; fillPrint makes the same test for
    // itself.
    connect(PrintBtn, &QPushButton::clicked, this, [this] {
        if (!storedNo_.isEmpty()) MPrintWindow1->preview();
    });
    // The object name is passed to the option window, so setObjectName above has to come before
    // this line.
    MPropertyWindow1 = new MPropertyWindow(ctx(), objectName(), this);
    MPropertyWindow1->caption = shared(10016);
    MPropertyWindow1->addBoolOption(F("AddAfterAdd"), shared(10017), true);
    MPropertyWindow1->addBoolOption(F("PrintAfterAdd"), shared(10018), false);
    // These two options are registered for cash-in kinds alone, and readOptions asks for Checkdep
    // under the same condition.
    if (kind.cashIn()) {
        MPropertyWindow1->addBoolOption(F("Checkdep"), shared(10019), false);
        MPropertyWindow1->addTextOption(F("Dept_NO"), shared(10020));
    }
    MPropertyWindow1->onSetProperty = [this] { readOptions(); };
    // Run once by hand here, so that the option members and the slip's settings are filled before
    // the user opens the option window.
    readOptions();
    // The handle is kept because save asks it for the default template of this kind.
    SelVohID_ = earlier::DefaultTemplateOption::add(ctx(), *MPropertyWindow1, slip.pcId());
    connect(PropBtn, &QPushButton::clicked, this, [this] { MPropertyWindow1->execute(this); });
    connect(PriorBtn, &QPushButton::clicked, this, [this] { move(MHBKey::Prior); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { move(MHBKey::Next); });
    connect(Voh_No_Edit, &QPushButton::clicked, this, [this] {
        if (!shown_.vohNo.isEmpty()) RunMenuProgram(ctx(), QStringLiteral("MK"), shown_.vohNo);
    });
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] { showOtherInfo(); });
    connect(Pc_DD_Edit, &QLineEdit::editingFinished, this, [this] { leaveDate(); });
    connect(Pc_No_edit, &QLineEdit::editingFinished, this, [this] { leaveNumber(); });
    connect(Bacc_No_edit, &QLineEdit::editingFinished, this, [this] { leaveAccount(); });
    connect(Voh_Id_Edit, &QLineEdit::editingFinished, this, [this] { leaveTemplate(); });
    // A refused code is replaced by the one in shown_, that is, the value the slip had when it was
    // last shown. On a slip started by add that is empty.
    connect(SAL_NO_Edit, &QLineEdit::editingFinished, this, [this] {
        if (!slip.staffAccepted(SAL_NO_Edit->text(), Pc_DD_Edit->date())) {
            SAL_NO_Edit->setText(shown_.salNo);
            SAL_NO_Edit->selectAll();
        }
    });
    if (Dep_Edit)
        connect(Dep_Edit, &QLineEdit::editingFinished, this, [this] {
            if (!slip.departmentAccepted(Dep_Edit->text(), Pc_DD_Edit->date())) Dep_Edit->selectAll();
        });
    const QString orv = ctx().orvDataName();
    // Makes a lookup window over one table and ties it to its edit. The conditions are not set
    // here: setLookupConditions fills them in later, since most depend on the slip's date.
    const auto lookup = [&](MQueryWindow*& w, QLineEdit* edit, const char* table, const char* keyField, const char* name,
                            const char* program) {
        w = new MQueryWindow(ctx(), orv, F(table), F(keyField), F(name), this);
        w->editProgram = F(program);
        w->attachTo(edit);
    };
    lookup(Bacc_Win, Bacc_No_edit, "BACC", "BACC_NO", "ID_CODE", "EMB");
    lookup(VHIDQueryWin, Voh_Id_Edit, "MF_VHID", "VOH_ID", "NAME", "");
    // Editing from the template lookup goes to the bill template editor of this kind through this
    // callback.
    VHIDQueryWin->onEdit = [this](MQueryWindow&) { editTemplates(); };
    lookup(QWinSal_No, SAL_NO_Edit, "SALM", "SAL_NO", "NAME", "EB");
    if (Dep_Edit) lookup(Dep_Win, Dep_Edit, "DEPT", "DEP", "NAME", "ED");
    // The note lookup shows each candidate's status name beside it.
    Chk_No_Win = new MQueryWindow(ctx(), orv, F("MF_CHK"), F("CHK_NO"), F("CHK_STS"), this);
    Chk_No_Win->setObjectName(QStringLiteral("Chk_No_Win"));
    Chk_No_Win->columnCaptions = {own(t.columns[ColChkNo]), own(t.columns[ColSts])};
    // Gives the text for each cell of the lookup list. Fields other than the detail field come
    // back as trimmed values, and the detail field, CHK_STS, is turned into its status name.
    Chk_No_Win->listText = [this](const DataSet& rows, int row, const QString& field) {
        const QString v = rows.rowValue(row, rows.fieldIndex(field)).toString().trimmed();
        if (field.compare(Chk_No_Win->detailField(), Qt::CaseInsensitive) != 0) return v;
        // The cash-in slip's candidates are received or in collection.
        return slip.statusName(kind.cashIn() && v != u"0" ? QStringLiteral("1") : v);
    };
    // The filter catches F9 in the grid and the entry into the template field; see eventFilter.
    Tmp_Grid->installEventFilter(this);
    Voh_Id_Edit->installEventFilter(this);
    setMinimumSize(860, 520);
    // Has to come last: add fills the edits, sets the lookup conditions, switches buttons and
    // draws the grid, so all of those objects must exist by now.
    add();
}

QString BatchSlipWindow::text(int number) const { return LoadFormStr(number); }

// Copies the option window's values into the window and into slip. It runs at construction and
// again through onSetProperty, so changed options take effect without reopening the window.
void BatchSlipWindow::readOptions() {
    AddAfterAdd = MPropertyWindow1->boolOption(F("AddAfterAdd"));
    PrintAfterAdd = MPropertyWindow1->boolOption(F("PrintAfterAdd"));
    // The kind is tested first, so the option is not asked for where it was not registered, and
    // checkDep is false for those kinds.
    slip.checkDep = kind.cashIn() && MPropertyWindow1->boolOption(F("Checkdep"));
    slip.deptNo = MPropertyWindow1->option(F("Dept_NO")).trimmed();
}

// Formats for display. Code that reads such a text back, in readHead and leaveAmount, removes
// commas before parsing it.
QString BatchSlipWindow::amountText(const Decimal& d, int places) const {
    return FormatNumber(d, NumberDisplayFormat(places));
}

// ---------------------------------------------------------------- showing

bool BatchSlipWindow::add() {
    // An empty storedNo_ is what marks the slip as new. It is cleared before setEditable, which
    // uses it to decide whether the number can be typed and whether printing is enabled.
    storedNo_.clear();
    shown_ = BatchSlipHead{};
    shown_.pcDd = slip.defaultDate();
    shown_.vohId = QStringLiteral("01");
    lines_.clear();
    readOnly_ = false;
    showHead(shown_);
    // The proposed number is kept in peekedNo so that leaveDate can tell an untouched proposal
    // from a typed number, and leaveNumber can skip the search for it. It is put into the edit
    // after showHead, which would otherwise overwrite it with the empty number of the new head.
    slip.peekedNo = slip.peekNumber(shown_.pcDd);
    Pc_No_edit->setText(slip.peekedNo);
    dateOnEntry_ = shown_.pcDd;
    setEditable(true);
    setLookupConditions();
    DeleteBtn->setEnabled(false);
    CopyBtn->setEnabled(false);
    Chk_ManBtn->setEnabled(false);
    fillGrid();
    return true;
}

// Turns the shown slip into a new, unsaved one. The head is read from the edits, so changes not
// yet saved are carried along, and lines_ stays as it is.
bool BatchSlipWindow::copy() {
    if (storedNo_.isEmpty()) return false;
    BatchSlipHead h = readHead();
    h.pcDd = QDate::currentDate();
    // These values belong to the slip that was copied and must not follow into the new one: its
    // number, template, voucher number, approval and user marks.
    for (QString* f : {&h.pcNo, &h.vohId, &h.vohNo, &h.chkMan, &h.bbNo, &h.usr}) f->clear();
    storedNo_.clear();
    shown_ = h;
    readOnly_ = false;
    // No number is proposed yet. The field stays blank, and leaveDate fills it because a blank
    // number is one of its reasons to fetch a proposal.
    slip.peekedNo.clear();
    showHead(h);
    dateOnEntry_ = h.pcDd;
    numberOnEntry_.clear();
    setEditable(true);
    setLookupConditions();
    DeleteBtn->setEnabled(false);
    CopyBtn->setEnabled(false);
    Chk_ManBtn->setEnabled(false);
    fillGrid();
    return true;
}

// Works on a stored slip alone, and stops when WarnDateBeforeClose reports the slip's date. It
// finds the head record by kind and number and hands it over in a key.
bool BatchSlipWindow::showOtherInfo() {
    if (storedNo_.isEmpty() || WarnDateBeforeClose(ctx(), Pc_DD_Edit->date())) return false;
    MSQLTable head(ctx().orvDataName(), F("MF_TCHK"), F("PC_ID;PC_NO"));
    head.keyRecordOnly = true;
    head.open();
    if (!head.findKey({slip.pcId(), storedNo_})) return false;
    MHBKey key;
    // head is a local table, so this pointer is valid just until the method returns.
    key.head = &head;
    key.context = &ctx();
    key.programCode = QLatin1String(kind.rights);
    ShowBillOtherInfo(ctx(), this, key, QString(), QLatin1String(kind.rights));
    return true;
}

TINV_MODELForm* BatchSlipWindow::templateEditor() const { return templateEditor_; }

void BatchSlipWindow::editTemplates() {
    // Made on first use and then reused while the pointer is set.
    if (!templateEditor_) templateEditor_ = TINV_MODELForm::CreateForBill(ctx(), this, slip.pcId());
    templateEditor_->showModal();
}

// Loads a stored slip and makes it the current one. The load goes into local variables first, so
// when it fails the window, its lines and storedNo_ stay untouched and the caller gets false.
bool BatchSlipWindow::showSlip(const QString& pcNo) {
    BatchSlipHead h;
    QVector<BatchSlipLine> lines;
    if (!slip.load(pcNo, h, lines)) return false;
    storedNo_ = h.pcNo;
    shown_ = h;
    lines_ = lines;
    slip.peekedNo.clear();
    // Worked out before the fields are drawn, because the edit state, the delete button and the
    // spare grid row depend on it.
    readOnly_ = slip.readOnly(h, lines);
    showHead(h);
    dateOnEntry_ = h.pcDd;
    setEditable(!readOnly_);
    setLookupConditions();
    DeleteBtn->setEnabled(!readOnly_);
    // A read-only slip can still be copied, since the copy is a new slip with its own number.
    CopyBtn->setEnabled(true);
    Chk_ManBtn->setEnabled(true);
    fillGrid();
    return true;
}

void BatchSlipWindow::showHead(const BatchSlipHead& h) {
    // Silences the leave and cell handlers while the fields are set. The flag is cleared at the
    // end and is not counted, so calls that use it must not be nested.
    filling_ = true;
    Pc_DD_Edit->setDate(h.pcDd);
    Pc_No_edit->setText(h.pcNo);
    Bacc_No_edit->setText(h.baccNo);
    // The account and the template are remembered as they were shown. leaveAccount and
    // leaveTemplate compare with them to see whether the user changed anything, and go back to
    // them when a value is refused.
    accountOnEntry_ = h.baccNo;
    templateOnEntry_ = h.vohId;
    Bacc_Name->setText(Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"),
                                                             {h.baccNo}))
                           .toString());
    Voh_Id_Edit->setText(h.vohId);
    Voh_No_Edit->setText(h.vohNo);
    // The button opens the voucher, so it is hidden while there is none.
    Voh_No_Edit->setVisible(!h.vohNo.isEmpty());
    Ref_No_Edit->setText(h.refNo);
    SAL_NO_Edit->setText(h.salNo);
    Rem_Edit->setText(h.rem);
    Chk_ManBtn->setText(LoadFormResourceStr(ctx(), F("QENCC41"), h.chkMan.isEmpty() ? 10031 : 10032));
    Chk_ManBtn->setProperty("picture", h.chkMan.isEmpty() ? QStringLiteral("UNCHECK") : QStringLiteral("CHECK"));
    if (kind.discount()) {
        const int places = ctx().record.AmtPoint;
        Dep_Edit->setText(h.dep);
        Amtn_Cas_Edit->setText(amountText(h.amtnCas, places));
        Amtn_Dif_Cas_Edit->setText(amountText(h.amtnDifCas, places));
        Amtn_Chk_Rto_Edit->setText(amountText(h.amtnChkRto, places));
        // Zero days are shown as a blank field. readHead turns a blank back into 0, so the value
        // survives being shown and saved.
        Cas_Days_Edit->setText(h.casDays ? QString::number(h.casDays) : QString());
    }
    filling_ = false;
}

BatchSlipHead BatchSlipWindow::readHead() const {
    // Starts from the shown head, so values without an edit of their own, such as the approval and
    // user marks, are kept, and the edits then overwrite the rest.
    BatchSlipHead h = shown_;
    h.pcNo = Pc_No_edit->text().trimmed();
    h.pcDd = Pc_DD_Edit->date();
    h.baccNo = Bacc_No_edit->text().trimmed();
    h.vohId = Voh_Id_Edit->text().trimmed();
    h.refNo = Ref_No_Edit->text().trimmed();
    h.salNo = SAL_NO_Edit->text().trimmed();
    h.rem = Rem_Edit->text();
    if (kind.discount()) {
        h.dep = Dep_Edit->text().trimmed();
        // Removes the thousands commas before parsing, so "1,234.50" is read as 1234.50.
        const auto number = [](QLineEdit* e) { return Decimal::fromString(e->text().remove(u',').trimmed()); };
        h.amtnCas = number(Amtn_Cas_Edit);
        h.amtnDifCas = number(Amtn_Dif_Cas_Edit);
        h.amtnChkRto = number(Amtn_Chk_Rto_Edit);
        h.casDays = Cas_Days_Edit->text().trimmed().toInt();
    }
    return h;
}

// Restricts what each lookup offers. It has to run again whenever the slip's date changes, because
// the end dates of accounts, staff and departments are compared with it.
void BatchSlipWindow::setLookupConditions() {
    const QVariant date = QDateTime(Pc_DD_Edit->date(), QTime(0, 0));
    // R1 may use any account type; the other kinds are held to BACC_TYPE '1'. In both cases an
    // account with no CLS_DD passes, one whose CLS_DD equals the slip's date is left out, and one
    // whose CLS_DD is a day later is still offered.
    const bool bankOnly = QLatin1String(kind.pcId) != u"R1";
    Bacc_Win->condition = Sql(bankOnly ? QStringLiteral("(BACC_TYPE = '1') AND ((CLS_DD IS NULL) OR (CLS_DD > ?))")
                                       : QStringLiteral("(CLS_DD IS NULL) OR (CLS_DD > ?)"),
                              {date});
    VHIDQueryWin->condition = Sql(QStringLiteral("BIL_ID = ?"), {slip.pcId()});
    QWinSal_No->condition = Sql(QStringLiteral("(DUT_OT_D IS NULL) OR (DUT_OT_D > ?)"), {date});
    if (Dep_Win) Dep_Win->condition = Sql(QStringLiteral("(STOP_DD IS NULL) OR (STOP_DD > ?)"), {date});
}

// Opens the note lookup and enters the chosen number as if it had been typed. It gives false for a
// read-only slip, a missing account, a cancelled lookup or a refused note.
bool BatchSlipWindow::chooseNote() {
    if (readOnly_ || needsAccount()) return false;
    // The numbers already on the slip go into the candidate condition along with the account.
    QStringList onSlip;
    for (const BatchSlipLine& l : lines_) onSlip << l.chkNo;
    Chk_No_Win->condition = slip.candidateCondition(Bacc_No_edit->text(), onSlip);
    // Without a current row the note goes behind the last line: with 3 lines, row 3 is used, which
    // typeNote treats as an append.
    const int row = Tmp_Grid->currentRow() < 0 ? int(lines_.size()) : Tmp_Grid->currentRow();
    const std::optional<QString> chosen = Chk_No_Win->choose();
    return chosen && typeNote(row, *chosen);
}

bool BatchSlipWindow::eventFilter(QObject* o, QEvent* e) {
    // F9 is consumed even when no note was chosen, so the grid does not handle the key as well.
    if (o == Tmp_Grid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9) {
        chooseNote();
        return true;
    }
    // An empty template (a copied slip's) offers "01" when entered.
    if (o == Voh_Id_Edit && e->type() == QEvent::FocusIn && !readOnly_ && Voh_Id_Edit->text().trimmed().isEmpty())
        Voh_Id_Edit->setText(QStringLiteral("01"));
    // The focus event is passed on, since the edit still needs it for its own handling.
    return MForm::eventFilter(o, e);
}

void BatchSlipWindow::setEditable(bool on) {
    // The list holds null pointers for kinds without the discount fields, hence the test in the
    // loop.
    for (QLineEdit* e : {Bacc_No_edit, Voh_Id_Edit, Ref_No_Edit, SAL_NO_Edit, Rem_Edit, Dep_Edit, Amtn_Cas_Edit,
                         Cas_Days_Edit, Amtn_Dif_Cas_Edit, Amtn_Chk_Rto_Edit})
        if (e) e->setReadOnly(!on);
    Pc_DD_Edit->setReadOnly(!on);
    // A new slip's number can be typed only when its series allows it.
    Pc_No_edit->setReadOnly(!on || !storedNo_.isEmpty() || IsBillKindEditable(ctx(), slip.series()));
    // Cells other than the note number stay locked even with all triggers on, because their items
    // lack the editable flag.
    Tmp_Grid->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    SaveBtn->setEnabled(on);
    FilterBtn->setEnabled(on);
    // Depends on whether the slip is stored and not on the edit state, so a read-only slip can be
    // printed.
    PrintBtn->setEnabled(!storedNo_.isEmpty());
}

void BatchSlipWindow::fillGrid() {
    filling_ = true;
    // An editable slip gets one spare row for the next note. With 3 lines the grid has 4 rows, and
    // a read-only slip with 3 lines has 3.
    Tmp_Grid->setRowCount(int(lines_.size()) + (readOnly_ ? 0 : 1));
    for (int r = 0; r < Tmp_Grid->rowCount(); ++r) {
        // The spare row is drawn from an empty line, so it goes through the same code as the
        // others.
        const BatchSlipLine l = r < lines_.size() ? lines_[r] : BatchSlipLine{};
        Tmp_Grid->setItem(r, ColChkNo, cell(l.chkNo, !readOnly_));
        Tmp_Grid->setItem(r, ColSts, cell(l.stsName));
        Tmp_Grid->setItem(r, ColCah, cell(R_ChinaToTWData(ctx(), l.cahDd)));
        Tmp_Grid->setItem(r, ColEnd, cell(R_ChinaToTWData(ctx(), l.endDd)));
        // A note that was not found shows no amount. A line with a currency uses the foreign
        // amount's decimal places, one without uses the local places.
        Tmp_Grid->setItem(r, ColAmt, cell(l.found ? amountText(l.amt, l.curId.isEmpty() ? ctx().record.AmtPoint
                                                                                         : ctx().record.ForeignAmtPoint)
                                                  : QString()));
        Tmp_Grid->setItem(r, ColParty, cell(l.cusName));
        if (Tmp_Grid->columnCount() > ColAccount) Tmp_Grid->setItem(r, ColAccount, cell(l.accountCode));
    }
    filling_ = false;
    showTotals();
}

void BatchSlipWindow::showTotals() {
    int count = 0;
    // Counts the found notes alone: three lines of which one was not found show 2.
    for (const BatchSlipLine& l : lines_) count += l.found ? 1 : 0;
    ToTal_AmtN->setText(amountText(slip.faceTotal(lines_), slip.totalPlaces(lines_)));
    ToTal_Rec->setText(QString::number(count));
}

// ---------------------------------------------------------------- fields

void BatchSlipWindow::leaveDate() {
    // While fields are being filled or the slip is read-only, no date check or new number is
    // wanted.
    if (filling_ || readOnly_) return;
    QDate date;
    // An unreadable date ends the handling here. So does a stored slip, which keeps its number
    // when its date changes.
    if (!Pc_DD_Edit->readDate(dateCaption(ctx(), slip.pcId()), &date) || !storedNo_.isEmpty()) return;
    if (WarnDateBeforeClose(ctx(), date)) {
        Pc_DD_Edit->setFocus();
        return;
    }
    // A new number is fetched when the field is blank, when the date has changed, or when it still
    // holds the last proposal. A number typed by the user thus stays if the date is left
    // unchanged, but is replaced when another date is entered.
    if (Pc_No_edit->text().trimmed().isEmpty() || date != dateOnEntry_ ||
        Pc_No_edit->text().trimmed() == slip.peekedNo) {
        slip.peekedNo = slip.peekNumber(date);
        Pc_No_edit->setText(slip.peekedNo);
    }
    dateOnEntry_ = date;
    // The lookups compare end dates with the slip's date, so they are renewed with the accepted
    // date.
    setLookupConditions();
}

void BatchSlipWindow::leaveNumber() {
    const QString no = Pc_No_edit->text().trimmed();
    // The search is for typed numbers on a new slip. The proposal is skipped, and so is a number
    // that was already looked up, since editingFinished can fire again without a change.
    if (!storedNo_.isEmpty() || no.isEmpty() || no == slip.peekedNo || no == numberOnEntry_) return;
    numberOnEntry_ = no;
    // Typing the number of a stored slip shows that slip.
    if (!Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_TCHK WHERE PC_ID = ? AND PC_NO = ?"),
                                                 {slip.pcId(), no}))
             .isEmpty())
        showSlip(no);
}

void BatchSlipWindow::leaveAccount() {
    if (filling_) return;
    const QString acc = Bacc_No_edit->text().trimmed();
    if (acc == accountOnEntry_) return;
    // A refused account is replaced by the last accepted one, and the text is selected so that the
    // user can type over it.
    if (!slip.accountAccepted(acc, Pc_DD_Edit->date())) {
        Bacc_No_edit->setText(accountOnEntry_);
        Bacc_No_edit->selectAll();
        return;
    }
    accountOnEntry_ = acc;
    Bacc_Name->setText(
        Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"), {acc})).toString());
    // On an R1 slip the account code of each line depends on the slip's account, so it is worked
    // out again. Just that value is taken from the refilled line; when fillLine refuses, the line
    // keeps its old code.
    if (QLatin1String(kind.pcId) == u"R1") {
        for (BatchSlipLine& l : lines_) {
            BatchSlipLine again;
            if (slip.fillLine(l.chkNo, acc, again)) l.accountCode = again.accountCode;
        }
        fillGrid();
    }
}

void BatchSlipWindow::leaveTemplate() {
    if (filling_) return;
    const QString v = Voh_Id_Edit->text().trimmed();
    if (v == templateOnEntry_) return;
    // Checked just when the text differs from the last accepted template. This includes the "01"
    // that eventFilter puts into a blank field, because the remembered value is then still blank.
    if (!slip.templateAccepted(v)) {
        Voh_Id_Edit->setText(templateOnEntry_);
        Voh_Id_Edit->selectAll();
        return;
    }
    templateOnEntry_ = v;
}

void BatchSlipWindow::leaveAmount(QLineEdit* e) {
    if (filling_) return;
    // Amounts are rounded where they are typed.
    const Decimal d = Decimal::fromString(e->text().remove(u',').trimmed()).round(ctx().record.AmtPoint);
    // The rounded value is written back, so what the user sees is what readHead will later parse.
    filling_ = true;
    e->setText(amountText(d, ctx().record.AmtPoint));
    filling_ = false;
}

// True means that an account is required and missing, and that the user has been told; the caller
// has to stop. R1 and discount kinds do not need an account before notes are entered.
bool BatchSlipWindow::needsAccount() {
    if (QLatin1String(kind.pcId) == u"R1" || kind.discount() || !Bacc_No_edit->text().trimmed().isEmpty()) return false;
    MessageDlg(text(15003), MsgDlgType::Information, mbOK);
    Bacc_No_edit->setFocus();
    return true;
}

// ---------------------------------------------------------------- lines

void BatchSlipWindow::cellEdited(int row, int column) {
    if (filling_ || column != ColChkNo) return;
    QTableWidgetItem* it = Tmp_Grid->item(row, column);
    // The text is copied now, because the handling runs later and a redraw may have replaced the
    // item by then. The zero timer waits for the event loop, and since it is bound to this window
    // it does not fire once the window is gone.
    const QString typed = it ? it->text() : QString();
    // The line is filled once the cell's editor has closed.
    QTimer::singleShot(0, this, [this, row, typed] { typeNote(row, typed); });
}

// Puts one note number into a row, whether typed or chosen. Each way out redraws the grid from
// lines_, so after a refusal the rejected text disappears and the old line is back.
bool BatchSlipWindow::typeNote(int row, const QString& typed) {
    const QString chkNo = typed.trimmed();
    if (chkNo.isEmpty()) {
        // Clearing the number removes the line, and the lines below move up. On the spare row
        // there is nothing to remove.
        if (row < lines_.size()) lines_.removeAt(row);
        fillGrid();
        return true;
    }
    if (needsAccount()) {
        fillGrid();
        return false;
    }
    BatchSlipLine line;
    if (!slip.fillLine(chkNo, Bacc_No_edit->text(), line)) {
        fillGrid();
        return false;
    }
    // An existing row is replaced and a row past the end is appended: with 3 lines, row 1 changes
    // the second line and row 3 adds a fourth.
    if (row < lines_.size()) lines_[row] = line;
    else lines_ << line;
    fillGrid();
    return true;
}

// Replaces all lines by the given notes. It stops at the first note that is refused and keeps
// those filled before it: if the third of five is refused, two lines remain and the result is
// false.
bool BatchSlipWindow::replaceLines(const QStringList& notes) {
    lines_.clear();
    for (const QString& n : notes) {
        BatchSlipLine line;
        if (!slip.fillLine(n, Bacc_No_edit->text(), line)) {
            fillGrid();
            return false;
        }
        lines_ << line;
    }
    fillGrid();
    return true;
}

// True says that the dialog was run, not that the lines changed. The dialog itself calls
// replaceLines when it is confirmed.
bool BatchSlipWindow::filter() {
    if (readOnly_ || needsAccount()) return false;
    BatchSlipSelectForm dialog(*this);
    runModal(dialog, [&] { return dialog.exec(); });
    return true;
}

// ---------------------------------------------------------------- printing

bool BatchSlipWindow::fillPrint() {
    if (storedNo_.isEmpty()) return false;
    const auto field = [](const char* name, FieldType type, int size) {
        FieldDef d;
        d.name = F(name);
        d.type = type;
        d.size = size;
        return d;
    };
    printHead_ = std::make_unique<MMemTable>();
    for (const char* f : {"PC_NO", "BACC_NO", "REF_NO", "VOH_NO"}) printHead_->addField(field(f, FieldType::String, 20));
    printHead_->addField(field("PC_DD", FieldType::DateTime, 0));
    printHead_->addField(field("VOH_NAME", FieldType::String, 20));
    printHead_->open();
    printHead_->append();
    // The head comes from shown_, not from the edits, so head changes that are not yet saved are
    // not printed.
    printHead_->setValue(F("PC_NO"), shown_.pcNo);
    printHead_->setValue(F("PC_DD"), QDateTime(shown_.pcDd, QTime(0, 0)));
    printHead_->setValue(F("BACC_NO"), shown_.baccNo);
    printHead_->setValue(F("REF_NO"), shown_.refNo);
    printHead_->setValue(F("VOH_NO"), shown_.vohNo);
    // The report shows the template's name, which is not part of the head and is looked up by kind
    // and template code.
    printHead_->setValue(F("VOH_NAME"), Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT NAME FROM MF_VHID WHERE "
                                                                                               "BIL_ID = ? AND VOH_ID = ?"),
                                                                              {slip.pcId(), shown_.vohId})));
    printHead_->post();
    printLines_ = std::make_unique<MMemTable>();
    printLines_->addField(field("CHK_NO", FieldType::String, 20));
    printLines_->addField(field("NAME", FieldType::String, 40));
    printLines_->addField(field("CHK_STS_NAME", FieldType::String, 8));
    printLines_->addField(field("AMTN", FieldType::Decimal, 0));
    printLines_->addField(field("CAH_DD", FieldType::DateTime, 0));
    printLines_->addField(field("END_DD", FieldType::DateTime, 0));
    printLines_->open();
    for (const BatchSlipLine& l : lines_) {
        printLines_->append();
        printLines_->setValue(F("CHK_NO"), l.chkNo);
        // A note that was not found is printed with its number alone; its other fields stay unset.
        if (l.found) {
            printLines_->setValue(F("NAME"), l.cusName);
            printLines_->setValue(F("CHK_STS_NAME"), l.stsName);
            // The report uses amtn, while the grid shows amt with the places of its currency. The
            // two can therefore show different figures for the same note.
            printLines_->setValue(F("AMTN"), l.amtn.toVariant());
            // An invalid date is left unset, so the field stays null instead of holding an invalid
            // value.
            if (l.cahDd.isValid()) printLines_->setValue(F("CAH_DD"), QDateTime(l.cahDd, QTime(0, 0)));
            if (l.endDd.isValid()) printLines_->setValue(F("END_DD"), QDateTime(l.endDd, QTime(0, 0)));
        }
        printLines_->post();
    }
    const WindowTexts& t = textsOf(slip.pcId());
    const auto own = [&](int n) { return LoadFormResourceStr(ctx(), QLatin1String(t.set), n); };
    ReportLayout layout;
    layout.name = RptFileName;
    layout.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter),
                                    ReportItem::value(own(t.number), F("PC_NO")),
                                    ReportItem::value(own(t.date), F("PC_DD")),
                                    ReportItem::value(own(t.account), F("BACC_NO")),
                                    ReportItem::value(LoadFormResourceStr(ctx(), F("QENCC41"), 10005), F("VOH_NAME"))});
    // The report has its own column order, with the party before the status and the dates at the
    // end, but takes its captions from the grid's text set.
    layout.columns << ReportColumn::text(own(t.columns[ColChkNo]), F("CHK_NO"), 24)
                   << ReportColumn::text(own(t.columns[ColParty]), F("NAME"), 30)
                   << ReportColumn::text(own(t.columns[ColSts]), F("CHK_STS_NAME"), 12)
                   << ReportColumn::number(own(t.columns[ColAmt]), F("AMTN"), 22).summed();
    for (const auto& [caption, name] : {std::pair{t.columns[ColCah], "CAH_DD"}, {t.columns[ColEnd], "END_DD"}})
        layout.columns << ReportColumn::text(own(caption), F(name), 18);
    MPrintWindow1->setLayout(layout);
    // The print window gets bare pointers, which is why the tables are members of this window. The
    // assignment has to follow each rebuild, because make_unique above freed the earlier tables.
    MPrintWindow1->data = ReportData{printHead_.get(), printLines_.get(), {}, {}};
    return true;
}

// ---------------------------------------------------------------- tool bar

bool BatchSlipWindow::save() {
    if (readOnly_) return false;
    // The date is read again here because saving may start while the field holds text that
    // leaveDate did not accept.
    if (QDate d; !Pc_DD_Edit->readDate(dateCaption(ctx(), slip.pcId()), &d)) return false;
    BatchSlipHead h = readHead();
    // The default template replaces the entered one just when the call returns a value; otherwise
    // the head keeps what was read from the edit.
    if (const auto t = earlier::DefaultTemplateToApply(h.vohNo, h.vohId, earlier::DefaultTemplateOf(SelVohID_), false)) h.vohId = *t;
    QStringList notes;
    for (const BatchSlipLine& l : lines_) notes << l.chkNo;
    // storedNo_ tells slip which stored slip is being changed and is empty for a new one. On
    // failure the edits stay as they are, and lastField decides where the focus goes.
    if (!slip.save(h, notes, storedNo_)) {
        const QString field = slip.lastField();
        if (field == u"BACC_NO") Bacc_No_edit->setFocus();
        else if (field == u"PC_NO") Pc_No_edit->setFocus();
        else if (field == u"PC_DD") Pc_DD_Edit->setFocus();
        else if (field == u"AMTN_CAS" && Amtn_Cas_Edit) Amtn_Cas_Edit->setFocus();
        return false;
    }
    // Has to be noted before showSlip, which sets storedNo_ and so ends the state of being new.
    const bool inserted = storedNo_.isEmpty();
    showSlip(h.pcNo);
    // Printing comes before add, because add clears storedNo_, and both fillPrint and the printed
    // mark need it.
    if (inserted && PrintAfterAdd) MPrintWindow1->preview();
    if (inserted && AddAfterAdd) add();
    return true;
}

bool BatchSlipWindow::remove() {
    if (storedNo_.isEmpty() || readOnly_) return false;
    // A copy is passed on so that the number does not depend on the member while the slip is being
    // removed.
    const QString no = storedNo_;
    if (!slip.remove(no)) return false;
    // storedNo_ still holds the removed number, so the neighbours are searched from its place:
    // first the next slip, then the prior one, and an empty new slip when there is neither.
    if (!move(MHBKey::Next) && !move(MHBKey::Prior)) add();
    return true;
}

// Looks for the neighbour among the slips of this kind. When there is none or it cannot be loaded,
// the window keeps what it shows and the result is false.
bool BatchSlipWindow::move(int button) {
    const QString no = NeighbourBillNo(ctx(), Sql(QStringLiteral("SELECT PC_NO FROM MF_TCHK WHERE PC_ID = ?"), {slip.pcId()}),
                                       F("PC_NO"), storedNo_, button);
    return !no.isEmpty() && showSlip(no);
}

void BatchSlipWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        filter();
        return;
    }
    MForm::keyPressEvent(e);
}

void BatchSlipWindow::windowMessage(int message, const QString& text, int) {
    // Reacts to the open request with a slip number; other messages and blank numbers are ignored.
    if (message != WM_OPENWITHPARAM || text.trimmed().isEmpty()) return;
    if (!showSlip(text.trimmed()))
        MessageDlg(LoadFormResourceStr(ctx(), F("COMMON"), 10001), MsgDlgType::Information, mbOK);
}

// ---------------------------------------------------------------- selection dialog

BatchSlipSelectForm::BatchSlipSelectForm(BatchSlipWindow& slip) : QDialog(&slip), slip_(slip) {
    setObjectName(QLatin1String(slip.kind.dialogClass));
    const QString pcId = slip.slip.pcId();
    // R2 and P2 share the QENCC42 set and so have a title number each, while the other kinds take
    // the title from their own dialog set.
    if (pcId == u"R2") setWindowTitle(LoadFormResourceStr(slip.ctx(), F("QENCC42"), 10003));
    else if (pcId == u"P2") setWindowTitle(LoadFormResourceStr(slip.ctx(), F("QENCC42"), 10004));
    else setWindowTitle(text(10001));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const DialogRange& d : dialogRanges(pcId)) {
        Range r;
        r.column = QLatin1String(d.column);
        r.caption = text(d.caption);
        // The column name decides the editor: names ending in _DD get date edits, others plain
        // text. confirm finds out which one it has with a cast, so a new date column needs this
        // ending.
        if (r.column.endsWith(u"_DD")) {
            r.from = new MDateEdit(slip.ctx(), this);
            r.to = new MDateEdit(slip.ctx(), this);
        } else {
            r.from = new QLineEdit(this);
            r.to = new QLineEdit(this);
        }
        r.from->setObjectName(QStringLiteral("F_") + QLatin1String(d.stem));
        r.to->setObjectName(QStringLiteral("E_") + QLatin1String(d.stem));
        grid->addWidget(new QLabel(r.caption, this), row, 0);
        grid->addWidget(r.from, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("~"), this), row, 2);
        grid->addWidget(r.to, row, 3);
        ranges << r;
        ++row;
    }
    // The status choice is offered for R2 alone and starts on its third entry. confirm passes the
    // index on, so the order of these entries matters.
    if (pcId == u"R2") {
        Chk_StsCBX = new QComboBox(this);
        Chk_StsCBX->setObjectName(QStringLiteral("Chk_StsCBX"));
        for (int n : {15001, 15002, 15003}) Chk_StsCBX->addItem(text(n));
        Chk_StsCBX->setCurrentIndex(2);
        grid->addWidget(new QLabel(text(10010), this), row, 0);
        grid->addWidget(Chk_StsCBX, row, 1);
    }
    top->addLayout(grid);
    auto* bar = new QHBoxLayout;
    SaveBtn = new QPushButton(LoadFormResourceStr(slip.ctx(), F("QENCC43"), 10008), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    ExitBtn = new QPushButton(LoadFormResourceStr(slip.ctx(), F("QENCC43"), 10009), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    bar->addStretch();
    bar->addWidget(SaveBtn);
    bar->addWidget(ExitBtn);
    top->addLayout(bar);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { confirm(); });
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the kind's dialog text set, so the same number can give another text in another kind's
// dialog. The two buttons take theirs from QENCC43 for each kind.
QString BatchSlipSelectForm::text(int number) const {
    return LoadFormResourceStr(slip_.ctx(), QLatin1String(slip_.kind.dialogSet), number);
}

// The pointer leads into ranges and is valid while that list is not changed; null means that this
// kind has no such range.
BatchSlipSelectForm::Range* BatchSlipSelectForm::range(const QString& column) {
    for (Range& r : ranges)
        if (r.column == column) return &r;
    return nullptr;
}

// Reads the ranges, selects the notes and puts them on the slip. True means that the dialog has
// closed, even if nothing was taken over; false means that it stays open for another try.
bool BatchSlipSelectForm::confirm() {
    const QString account = slip_.Bacc_No_edit->text().trimmed();
    // Cash-in and payable slips need an account before the selection, and their dialog stays open
    // when nothing is found.
    const bool staysOpen = slip_.kind.cashIn() || slip_.kind.payable();
    if (staysOpen && account.isEmpty()) {
        MessageDlg(text(13007), MsgDlgType::Information, mbOK);
        // The account is entered in the slip window, so the dialog closes and the focus goes to
        // that field.
        reject();
        slip_.Bacc_No_edit->setFocus();
        return true;
    }
    // Filled in the same order as ranges, because the loop after the selection pairs the two by
    // index.
    QVector<BatchSlipRange> values;
    for (const Range& r : ranges) {
        // Both ends start as null, which stands for no bound. A blank text or an empty date leaves
        // them so; for example, a lower bound alone gives an open upper end.
        QVariant ends[2];
        QLineEdit* edits[2] = {r.from, r.to};
        for (int i = 0; i < 2; ++i) {
            if (auto* date = qobject_cast<MDateEdit*>(edits[i])) {
                // A date that cannot be read is refused, not taken as no bound.
                QDate d;
                if (!date->readDate(r.caption, &d)) return false;
                if (d.isValid()) ends[i] = d;
            } else if (const QString t = edits[i]->text().trimmed(); !t.isEmpty()) {
                ends[i] = t;
            }
        }
        values << BatchSlipRange{r.column, ends[0], ends[1]};
    }
    // Kinds without the status box pass 0. The values are read back afterwards, because the
    // selection may have turned a reversed range around.
    const QStringList found = slip_.slip.selectNotes(values, Chk_StsCBX ? Chk_StsCBX->currentIndex() : 0, account);
    // A reversed range is shown as it was used.
    for (int i = 0; i < ranges.size(); ++i) {
        const auto show = [&](QLineEdit* e, const QVariant& v) {
            // An open end keeps its edit as it is.
            if (v.isNull()) return;
            e->setText(v.typeId() == QMetaType::QDate ? R_ChinaToTWData(slip_.ctx(), v.toDate()) : v.toString());
        };
        show(ranges[i].from, values[i].from);
        show(ranges[i].to, values[i].to);
    }
    if (found.isEmpty()) {
        // Nothing found leaves the slip's lines as they are.
        MessageDlg(text(13003), MsgDlgType::Information, mbOK);
        // For the other kinds an empty result ends the dialog as a cancel, with true because it is
        // closed.
        if (!staysOpen) {
            reject();
            return true;
        }
        if (Range* r = range(QStringLiteral("CAH_DD"))) r->from->setFocus();
        return false;
    }
    // When a note is refused the dialog stays open. The slip may by then hold the notes accepted
    // before it, since replaceLines clears the old lines first.
    if (!slip_.replaceLines(found)) return false;
    accept();
    return true;
}

// Escape and F8 go through the buttons, so a key does the same as a click and has no effect while
// its button is disabled.
void BatchSlipSelectForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        ExitBtn->click();
        return;
    }
    if (e->key() == Qt::Key_F8) {
        SaveBtn->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace qen
