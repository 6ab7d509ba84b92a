/*
 * Puts together the cheque issuing worksheet window and the dialog that loads payables into it.
 * The window's ChequeSheet belongs to the base IssueWindow and is created before the base
 * constructor runs, so it can be used from the start. The query dialog holds a reference to that
 * same sheet: its accept() puts the ranges in order, packs them into a PayablesQuery and lets the
 * sheet run it, after which the window refreshes its head. Button states and options are set at
 * the end of the window's constructor, when the extra buttons exist.
 */
#include "cheques/ui/QenCJ.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "Prompt.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "cheques/ui/QenCJ2.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/EditHook.h"
#include "notes/ui/DialogKeys.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

// Runs in the base initializer of TQENCJForm, before the window's own members exist, so
// IssueWindow receives a sheet that has already been started with newSheet().
std::unique_ptr<ChequeSheet> newSheet(CompanyContext& ctx) {
    auto s = std::make_unique<ChequeSheet>(ctx);
    s->newSheet();
    return s;
}
}  // namespace

// ---------------------------------------------------------------- the payables query

TQenCJ1Form::TQenCJ1Form(CompanyContext& ctx, ChequeSheet& sheet, QWidget* parent)
    : MForm(ctx, parent), sheet_(sheet), fields_(std::make_unique<MMemTable>()) {
    setObjectName(F("TQenCJ1Form"));
    FormRcID = F("QENCJ");
    setWindowTitle(LoadFormStr(15001));
    setWindowFlags(windowFlags() | Qt::Dialog);
    auto* panel = new HeadPanel(ctx, fields_.get(), 2, this);
    B_BIL_DD = panel->date(F("B_BIL_DD"), LoadFormStr(15002));
    E_BIL_DD = panel->date(F("E_BIL_DD"), F("~"));
    B_PAY_DD = panel->date(F("B_PAY_DD"), LoadFormStr(15003));
    E_PAY_DD = panel->date(F("E_PAY_DD"), F("~"));
    B_CUS_NO = panel->text(F("B_CUS_NO"), LoadFormStr(15004));
    E_CUS_NO = panel->text(F("E_CUS_NO"), F("~"));
    // The last four characters of the names the panel gave are cut off. QString::chopped()
    // requires a name at least that long.
    for (QWidget* w : std::initializer_list<QWidget*>{B_BIL_DD, E_BIL_DD, B_PAY_DD, E_PAY_DD, B_CUS_NO, E_CUS_NO})
        w->setObjectName(w->objectName().chopped(4));
    auto* suppliers = new MQueryWindow(ctx, ctx.orvDataName(), F("CUST"), F("CUS_NO"), F("SNM"), this);
    // One lookup window serves both ends of the range. In SQL the comparison also drops rows whose
    // OBJ_ID is NULL.
    suppliers->condition = Sql(QStringLiteral("OBJ_ID <> '1'"));
    panel->lookup(B_CUS_NO, suppliers);
    panel->lookup(E_CUS_NO, suppliers);
    auto* kinds = new QHBoxLayout;
    PB_BOX = new QCheckBox(LoadFormStr(15010), this);
    PD_BOX = new QCheckBox(LoadFormStr(15011), this);
    TC_BOX = new QCheckBox(LoadFormStr(15012), this);
    for (auto [box, name] : {std::pair{PB_BOX, "PB_BOX"}, {PD_BOX, "PD_BOX"}, {TC_BOX, "TC_BOX"}}) {
        box->setObjectName(F(name));
        box->setChecked(true);
        kinds->addWidget(box);
    }
    kinds->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = BarButton(this, LoadFormStr(15005), {}, buttons, "OKBtn");
    ExitBtn = BarButton(this, LoadFormStr(15006), {}, buttons, "ExitBtn");
    // The dialog closes with mrOK when accept() succeeds. An unreadable date or a query that
    // returned false leaves it open with the entries in place.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (accept()) setModalResult(mrOK);
    });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(kinds);
    layout->addLayout(buttons);
}

TQenCJ1Form::~TQenCJ1Form() = default;

int TQenCJ1Form::exec() { return runModal(B_BIL_DD); }

bool TQenCJ1Form::accept() {
    // All four dates are read before anything is swapped, so an unreadable one stops the method
    // with the fields as typed. Both ends of a pair are reported under the caption of the first.
    for (const auto& [from, to, caption] : {std::tuple{B_BIL_DD, E_BIL_DD, 15002}, {B_PAY_DD, E_PAY_DD, 15003}})
        for (MDateEdit* d : {from, to})
            if (QDate date; !d->readDate(LoadFormStr(caption), &date)) return false;
    // Swaps when both ends are valid dates; a range open at one end stays as it is. From 31 March
    // to 1 March becomes 1 March to 31 March in the fields, and the query below reads the fields
    // afterwards.
    const auto order = [](MDateEdit* from, MDateEdit* to) {
        if (from->date().isValid() && to->date().isValid() && from->date() > to->date()) {
            const QDate d = from->date();
            from->setDate(to->date());
            to->setDate(d);
        }
    };
    order(B_BIL_DD, E_BIL_DD);
    order(B_PAY_DD, E_PAY_DD);
    // The codes are compared as text, not as numbers: from 9 to 10 is swapped to from 10 to 9,
    // because the character 9 sorts after 1. An empty end prevents the swap.
    if (!B_CUS_NO->text().trimmed().isEmpty() && !E_CUS_NO->text().trimmed().isEmpty() &&
        B_CUS_NO->text().trimmed() > E_CUS_NO->text().trimmed()) {
        const QString t = B_CUS_NO->text();
        B_CUS_NO->setText(E_CUS_NO->text());
        E_CUS_NO->setText(t);
    }
    ChequeSheet::PayablesQuery q;
    q.fromBillDate = B_BIL_DD->date(), q.toBillDate = E_BIL_DD->date();
    q.fromPayDate = B_PAY_DD->date(), q.toPayDate = E_PAY_DD->date();
    q.fromSupplier = B_CUS_NO->text(), q.toSupplier = E_CUS_NO->text();
    q.kindPB = PB_BOX->isChecked(), q.kindPD = PD_BOX->isChecked(), q.kindTC = TC_BOX->isChecked();
    return sheet_.queryPayables(q);
}

void TQenCJ1Form::keyPressEvent(QKeyEvent* e) {
    // Confirming goes through OKBtn->click(), so the key takes the same path as the mouse:
    // accept() first, then mrOK. Keys the helper does not take go on to MForm.
    if (!HandleNoteDialogKey(e, [this] { OKBtn->click(); }, [this] { setModalResult(mrCancel); }, [this] { focusNextChild(); }))
        MForm::keyPressEvent(e);
}

// ---------------------------------------------------------------- the worksheet

TQENCJForm::TQENCJForm(CompanyContext& ctx, QWidget* parent)
    : IssueWindow(ctx, newSheet(ctx),
                  {F("ITM"), F("CUS_NO"), F("CUS_SNM"), F("AMTN"), F("END_DD"), F("CHK_NO"), F("CHK_STS"), F("CHK_SW"), F("PRT_SW"),
                   F("PT_NO"), F("ARP_NO"), F("BIL_DD"), F("AMTNOFARP"), F("AMTN_RCV"), F("REM"), F("BIL_NO"), F("INV_NO"),
                   F("PAY_DD"), F("BAT_NO")},
                  parent) {
    setObjectName(F("TQENCJForm"));
    setWindowTitle(LoadFormStr(10000));
    // NumberBtn is declared in the base but made here, since the numbering key differs per window.
    // The base constructor must have set stateRow by now.
    NumberBtn = BarButton(this, LoadFormStr(13005), QKeySequence(Qt::Key_F11), stateRow, "F11Btn");
    F12Btn = BarButton(this, LoadFormStr(13006), QKeySequence(Qt::Key_F12), stateRow, "F12Btn");
    QueryBtn = BarButton(this, LoadFormStr(13007), {}, stateRow, "QueryBtn");
    QueryBtn->setToolTip(LoadFormStr(13008));
    stateRow->addStretch();
    PropertyOption due;
    due.name = F("Chk_End_DD");
    due.caption = LoadFormStr(14005);
    due.kind = PropertyKind::Choice;
    due.items = QStringList{LoadFormStr(17001), LoadFormStr(17002)};
    PropWin->addOption(due);
    connect(NumberBtn, &QPushButton::clicked, this, [this] { numberLines(); });
    connect(F12Btn, &QPushButton::clicked, this, [this] { generate(); });
    connect(QueryBtn, &QPushButton::clicked, this, [this] { queryPayables(); });
    // Both are virtual, and a call from within the IssueWindow constructor would reach the base
    // versions, so they run here, after the option and F12Btn have been made.
    readOptions();
    showState();
}

void TQENCJForm::readOptions() {
    IssueWindow::readOptions();
    // Any text other than 1, an empty one included, turns the setting off.
    cheques().dueFromSourceBill = PropWin->option(F("Chk_End_DD")).trimmed() == u"1";
}

void TQENCJForm::showState() {
    IssueWindow::showState();
    // F12Btn is null until the constructor has made it, hence the test. Generation needs a sheet
    // that is stored and may be changed.
    if (F12Btn) F12Btn->setEnabled(sheet().isStored() && !sheet().readOnly());
}

TQenCJ1Form& TQENCJForm::queryDialog() {
    // The window is the dialog's parent and deletes it. Should the dialog go earlier, the QPointer
    // turns null and the next call makes a new one.
    if (!query_) query_ = new TQenCJ1Form(ctx(), cheques(), this);
    return *query_;
}

bool TQENCJForm::queryPayables() {
    if (sheet().readOnly() || !cheques().canQueryPayables()) return false;
    const bool ok = queryDialog().exec() == mrOK;
    Head->refresh(true);
    return ok;
}

bool TQENCJForm::generate() {
    const bool ok = cheques().generate();
    if (!ok) F12Btn->setFocus();
    return ok;
}

std::unique_ptr<IssuePrintForm> TQENCJForm::makePrintWindow(const QString& sheetNo, int lastItm) {
    // The window is also the parent, so the returned pointer has to be released before the window
    // is destroyed; otherwise both would delete the form.
    return std::make_unique<TQenCJ2FORM>(ctx(), sheetNo, lastItm, this);
}

void TQENCJForm::keyPressEvent(QKeyEvent* e) {
    // A generated sheet takes no line and loses none.
    const bool generated = sheet().head().asString(F("RP_FLAG")).trimmed() == u"T";
    if (generated && (e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete ||
                      (e->modifiers() & Qt::ControlModifier && (e->key() == Qt::Key_I || e->key() == Qt::Key_D)))) {
        e->accept();
        return;
    }
    IssueWindow::keyPressEvent(e);
}

}  // namespace qen
