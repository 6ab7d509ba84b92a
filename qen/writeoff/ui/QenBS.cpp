/*
 * Ties the condition edits and the result grid to a SimulationReport, whose conditions are the
 * state shared by both. Typing or picking a value marks the frame for rebuilding; readPanel copies
 * the edits into the conditions, and afterRun writes the dates and the range back. The report type
 * decides which edits show, which lookup they open and which texts are read. Lookups and pickers
 * do nothing while a run is in progress. A double click turns the clicked cell into a program and
 * a number through drillDown.
 */
#include "writeoff/ui/QenBS.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "MQueryWindow.h"
#include "common/ConditionLists.h"
#include "common/Launching.h"
#include "common/ReportLookups.h"
#include "common/ui/EditHook.h"
#include "common/ui/ReportPickers.h"
#include "Edition.h"

namespace qen {

namespace {
// Reads the bytes as Latin-1, which suits the identifiers passed here; captions for the user come
// from the form resources instead.
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

TQENBSForm::TQENBSForm(CompanyContext& ctx, QWidget* parent) : ReportForm(ctx, parent), report_(new SimulationReport(ctx, this)) {
    FormRcID = F("QENBS");
    FormName = F("UBQ");
    setObjectName(F("TQENBSForm"));
    setWindowTitle(LoadFormStr(10000));
    TFunctionButtons& frame = report_->frame();

    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(F("B_DD"));
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(F("E_DD"));
    Lbl_Display = new QLabel(this);
    B_Condition = new QLineEdit(this);
    B_Condition->setObjectName(F("B_Condition"));
    Lbl_Bridge = new QLabel(F("---"), this);
    E_Condition = new QLineEdit(this);
    E_Condition->setObjectName(F("E_Condition"));
    EditPRD_DSC = new QLineEdit(this);
    EditPRD_DSC->setObjectName(F("EditPRD_DSC"));
    // A changed condition makes the shown result out of date, so each edit sets NeedRebuild. Code
    // that fills these edits without meaning a new condition has to block their signals. The casts
    // give the braced list a single element type, without which the loop would not compile.
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, EditPRD_DSC})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });

    // The range edits look up the type's table: suppliers, simulations or batches.
    const QString orv = ctx.orvDataName();
    suppliers_ = new MQueryWindow(ctx, orv, F("CUST"), F("CUS_NO"), F("SNM"), this);
    suppliers_->condition = PartyLookupCondition(PartySide::Suppliers);
    suppliers_->editProgram = F("EA");
    numbers_ = new MQueryWindow(ctx, orv, F("TF_QENML"), F("RP_ML_NO"), F("CUS_NO"), this);
    numbers_->condition = Sql(QStringLiteral("RP_ML_ID = '2'"));
    batches_ = new MQueryWindow(ctx, orv, F("CASN"), F("CAS_NO"), F("NAME"), this);
    batches_->condition = Sql(QStringLiteral("OPN_DAT IS NULL"));
    // The staff list is read from the users' database, not from the company's as the three lookups
    // above are, so it is narrowed to this company's number.
    users_ = new MQueryWindow(ctx, UsersDatabaseName(ctx), F("PSWD"), F("USR"), F("NAME"), this);
    users_->condition = Sql(QStringLiteral("COMPNO = ?"), {ctx.record.CompNo});
    users_->multiSelect = true;
    for (QLineEdit* e : {B_Condition, E_Condition}) new EditHook(e, {}, [this, e] { lookUpRange(e); });
    new EditHook(EditPRD_DSC, {}, [this] { pickCodes(); });

    setUpFrame(frame, LoadFormResourceStr(ctx, F("QENBE"), 10200));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->installDialogLookups();
    // The payment kinds of the condition dialog from their two-list picker.
    bar_->dialogButtons.insert(F("BTNAMTN"), [this](DialogControl& kinds) {
        // The codes are split into the two lists and put back only when the dialog is accepted, so
        // cancelling leaves the text as it was. this->ctx() is spelled out because plain ctx would
        // name the constructor's parameter, which the lambda does not capture.
        if (report_->frame().running()) return;
        QStringList available, selected;
        BuildStatusConditionText(this->ctx(), kinds.text, available, selected);
        if (SelectItemsDialog(this->ctx(), available, selected, 15)) kinds.text = ConditionListToCodes2(true, selected);
    });

    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& at) {
        const auto [kind, no] = drillDown(at.row(), at.column());
        if (!kind.isEmpty()) RunMenuProgram(this->ctx(), kind, no);
    });

    auto* panel = new QHBoxLayout;
    panel->addWidget(new QLabel(LoadFormResourceStr(ctx, F("QENBE"), 12001), this));
    for (QWidget* w : std::initializer_list<QWidget*>{B_DD, new QLabel(F("---"), this), E_DD, Lbl_Display, B_Condition, Lbl_Bridge,
                                                      E_Condition, EditPRD_DSC})
        panel->addWidget(w);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    // The visible edits depend on the report type, so they are renewed together with the columns.
    report_->onLayoutChanged = [this] {
        bar_->applyColumns();
        showConditionControls();
    };
    connect(&frame, &TFunctionButtons::typeChanged, this, [this] {
        // Text entered for one type, such as a supplier number, means nothing as a batch number,
        // so a type change empties the edits. The blockers keep this clearing from setting
        // NeedRebuild through textChanged.
        const QSignalBlocker b1(B_Condition), b2(E_Condition), b3(EditPRD_DSC);
        B_Condition->clear();
        E_Condition->clear();
        EditPRD_DSC->clear();
        setWindowTitle(LoadFormStr(10000) + u'(' + report_->frame().typeCaption(report_->frame().reportType()) + u')');
    });
    // Comes last so that a type or layout change raised while loading finds the handlers above in
    // place.
    frame.loadSettings();
}

TQENBSForm::~TQENBSForm() = default;

void TQENBSForm::firstShow() {
    ReportForm::firstShow();
    report_->show();
    // Set here too, so the title names the type even if no typeChanged was signalled.
    setWindowTitle(LoadFormStr(10000) + u'(' + report_->frame().typeCaption(report_->frame().reportType()) + u')');
}

void TQENBSForm::afterRun(int result) {
    // Blocked because writing the run's own conditions back would otherwise mark its fresh result
    // for rebuilding.
    ReportForm::afterRun(result);
    // The dates and the range as the run read them.
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition);
    const SimulationReportConditions& c = report_->conditions;
    B_DD->setDate(c.from);
    E_DD->setDate(c.to);
    if (report_->showsRange()) {
        B_Condition->setText(c.rangeFrom);
        E_Condition->setText(c.rangeTo);
    }
}

void TQENBSForm::showConditionControls() {
    const bool range = report_->showsRange(), codes = report_->showsCodes();
    Lbl_Display->setText(report_->conditionLabel());
    Lbl_Display->setVisible(range || codes);
    for (QWidget* w : std::initializer_list<QWidget*>{B_Condition, Lbl_Bridge, E_Condition}) w->setVisible(range);
    EditPRD_DSC->setVisible(codes);
}

void TQENBSForm::lookUpRange(QLineEdit* edit) {
    if (report_->frame().running()) return;
    const int type = report_->conditions.type;
    // Types without a range lookup give null, and the edit is left alone.
    MQueryWindow* w = type == 0 ? suppliers_ : type == 2 ? numbers_ : type == 5 ? batches_ : nullptr;
    if (!w) return;
    if (const auto chosen = w->choose()) edit->setText(*chosen);
}

void TQENBSForm::pickCodes() {
    if (report_->frame().running()) return;
    if (report_->conditions.type == 1) {
        if (const auto codes = PickCodeList(ctx(), CodeKind::Salesman, EditPRD_DSC->text())) EditPRD_DSC->setText(*codes);
    } else if (report_->conditions.type == 4 && users_->choose()) {
        // Several users become one text separated by semicolons, for example A;B.
        EditPRD_DSC->setText(users_->chosenList().join(u';'));
    }
}

void TQENBSForm::readPanel() {
    SimulationReportConditions& c = report_->conditions;
    c.from = B_DD->date();
    c.to = E_DD->date();
    c.unreadableDate.clear();
    // Text that is no date is remembered here, because the invalid date alone would look like an
    // empty edit. If both are unreadable, the text of E_DD remains.
    for (MDateEdit* d : {B_DD, E_DD})
        if (!d->isEmpty() && !d->date().isValid()) c.unreadableDate = d->text().trimmed();
    // An empty range is the current month.
    if (!c.from.isValid() && !c.to.isValid()) {
        // With only one date given, the other stays invalid and no default is applied. On 10
        // February 2024 this yields 1 to 29 February: a month on is 1 March, and one day back is
        // the month's last day.
        const QDate today = QDate::currentDate();
        c.from = QDate(today.year(), today.month(), 1);
        c.to = c.from.addMonths(1).addDays(-1);
    }
    // Edits hidden for the type are read as empty, so leftover text cannot narrow the report.
    c.rangeFrom = report_->showsRange() ? B_Condition->text().trimmed() : QString();
    c.rangeTo = report_->showsRange() ? E_Condition->text().trimmed() : QString();
    c.codes = report_->showsCodes() ? EditPRD_DSC->text().trimmed() : QString();
}

// The grid row is used directly as the record index, so the grid must show the records in table
// order.
std::pair<QString, QString> TQENBSForm::drillDown(int row, int column) const {
    const QString field = model_->fieldAt(column);
    DataSet& t = report_->frame().mainTable();
    if (row < 0 || row >= t.recordCount() || field.isEmpty()) return {};
    const QString value = t.rowValue(row, t.fieldIndex(field)).toString().trimmed();
    if (field == u"RP_NO") return {F("PT"), value};
    if (field == u"RP_ML_NO") return {F("CM"), value};
    // The first two characters of a bill number are its kind: PC0001 gives PC and PC0001. A blank
    // number gives an empty kind, and the double click then opens nothing.
    if (field == u"ARP_NO" || field == u"BIL_NO") return {value.left(2), value};
    return {};
}

}  // namespace qen
