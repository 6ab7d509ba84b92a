/*
 * Puts the receipt or payment detail report on screen as a list window, with a small dialog for
 * choosing one bill out of several. The window takes ownership of a report object and builds the
 * lookups its condition panel needs. The base form asks the overrides here which panel to show,
 * which lookup or pick list serves it and where a drill leads, and they answer from the report's
 * current panel and data. In the other direction the report calls back into the window when its
 * layout or conditions change. On the receipt side the window also shows a text summary after each
 * run.
 */
#include "receiptreports/ui/QenAE.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Calendar.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "receiptreports/ui/PartyLookup.h"
#include "common/ConditionLists.h"
#include "common/ReportLookups.h"

namespace qen {

// ---------------------------------------------------------------- the bill pick list

TQenAE1Form::TQenAE1Form(CompanyContext& ctx, const QStringList& bills, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TQenAE1Form"));
    setWindowTitle(QStringLiteral(" "));
    const QString set = QStringLiteral("INVBA");
    auto* frame = new QGroupBox(qen::LoadFormStr(ctx, set, 10018), this);
    ListBox = new QListWidget(frame);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->addItems(bills);
    // Preselects the first bill so that OK or F8 works at once; with an empty list there is no
    // current item and chosen() returns nullopt.
    if (ListBox->count()) ListBox->setCurrentRow(0);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(ListBox);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(qen::LoadFormStr(ctx, set, 10019), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    QPushButton* cancel = buttons->addButton(qen::LoadFormStr(ctx, set, 10023), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* v = new QVBoxLayout(this);
    v->addWidget(frame);
    v->addWidget(buttons);
    resize(244, 283);
}

// Splits the entry at its first "&" only: "1&AB&7" gives "1" and "AB&7", the second part cut to
// 255 characters. Without a current row or a "&" there is no result, even though the dialog was
// accepted.
std::optional<std::pair<QString, QString>> TQenAE1Form::chosen() const {
    const QListWidgetItem* item = ListBox->currentItem();
    if (!item || !item->text().contains(u'&')) return std::nullopt;
    return std::pair{item->text().section(u'&', 0, 0), item->text().section(u'&', 1).left(255)};
}

void TQenAE1Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);  // Esc rejects
}

// ---------------------------------------------------------------- the list window

namespace {
// The report starts without a parent; the constructor that receives it takes it over.
ReceiptDetailReport* made(CompanyContext& ctx, ReceiptSide side) { return new ReceiptDetailReport(ctx, side); }
}  // namespace

TQenDetailListForm::TQenDetailListForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent)
    : TQenDetailListForm(ctx, made(ctx, side), parent) {}

// The base form is built first, from the report's frame, conditions and texts, so report must not
// be null and the initialisers use the parameter, as report_ is not set yet.
TQenDetailListForm::TQenDetailListForm(CompanyContext& ctx, ReceiptDetailReport* report, QWidget* parent)
    : TQenLineReportForm(ctx, report->frame(), report->conditions, report->text(10003), 10200, 10061, parent), report_(report) {
    // From here the window owns the report and deletes it as its child, so a caller must pass a
    // heap object and not delete it itself.
    report->setParent(this);
    const bool ar = report->receipt();
    setObjectName(ar ? QStringLiteral("TQenAEForm") : QStringLiteral("TQenBEForm"));
    const QString ae = QStringLiteral("QENAE");

    parties_ = MakePartyLookup(ctx, ar, report->text(10001), {report->text(10100), report->text(10101)}, this);
    batches_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("CASN"), QStringLiteral("CAS_NO"), QStringLiteral("NAME"), this);
    batches_->setObjectName(QStringLiteral("QWinBATNO"));
    // Offers only the rows whose OPN_DAT is empty.
    batches_->condition = Sql(QStringLiteral("OPN_DAT IS NULL"));
    batches_->caption = qen::LoadFormStr(ctx, QStringLiteral("QENAF"), 10087);
    batches_->columnCaptions = {qen::LoadFormStr(ctx, QStringLiteral("QENAF"), 10087), qen::LoadFormStr(ctx, QStringLiteral("QENAF"), 10088)};
    // Both lookups exist for receipts only, so the IndexRange and NumberRange panels, which
    // rangeWindow() answers with them, depend on this branch.
    if (ar) {
        indexes_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("INDX"), QStringLiteral("IDX_NO"), QStringLiteral("NAME"), this);
        indexes_->setObjectName(QStringLiteral("IDX1_QWIN"));
        indexes_->caption = qen::LoadFormStr(ctx, ae, 15000);
        indexes_->columnCaptions = {qen::LoadFormStr(ctx, ae, 15001), qen::LoadFormStr(ctx, ae, 15002)};
        numbers_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("MF_QEN"), QStringLiteral("RP_NO"), QStringLiteral("RP_DD"), this);
        numbers_->setObjectName(QStringLiteral("QueryWinRPNO"));
        numbers_->caption = report->text(10086);
        numbers_->columnCaptions = {report->text(10104), report->text(10103)};
        numbers_->allowAdd = numbers_->allowEdit = numbers_->allowDelete = false;
        limitNumbersToPeriod();
        // textChanged also fires when code sets the dates, so the number lookup follows the period
        // however it is changed.
        for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD)})
            connect(e, &QLineEdit::textChanged, this, [this] { limitNumbersToPeriod(); });
    }

    // The kinds of the condition dialog: the two-list picker over the six kinds.
    bar_->dialogButtons.insert(QStringLiteral("BTNAMTN"), [this](DialogControl& kinds) {
        // The kinds stay as they are while a run is in progress.
        if (frame_->running()) return;
        QStringList available, selected;
        // Text that yields no kinds counts as nothing chosen, so all six appear on the available
        // side.
        const QVector<int> chosen = AmountKindsOf(kinds.text).value_or(QVector<int>{});
        for (int k : chosen) selected << qen::LoadFormStr(this->ctx(), QStringLiteral("QENAE"), 10040 + k);
        for (int k = 1; k <= 6; ++k)
            if (!chosen.contains(k)) available << qen::LoadFormStr(this->ctx(), QStringLiteral("QENAE"), 10040 + k);
        // The picker works on captions, kind 3 being text 10043, so the selection is turned back
        // into codes here; if the dialog returns false the old text stays.
        if (SelectItemsDialog(this->ctx(), available, selected, 15)) kinds.text = ConditionListToCodes2(true, selected);
    });
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    if (ar) {
        summary_ = new QLabel(this);
        summary_->setObjectName(QStringLiteral("Summary"));
        // A fixed-width font keeps text lined up by spaces in columns.
        summary_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Comes after the label is made, because the layout takes it in; for payments there is none.
    layOut({}, summary_);
    if (summary_) summary_->setMinimumHeight(90);
}

// Refreshes the summary whatever the result, after the base form has done its own work.
void TQenDetailListForm::afterRun(int result) {
    TQenLineReportForm::afterRun(result);
    if (summary_) summary_->setText(summary().join(u'\n'));
}

// Must be called only where numbers_ exists, that is on the receipt side.
void TQenDetailListForm::limitNumbersToPeriod() {
    // The receipts of the window's period.
    Sql c(QStringLiteral("RP_ID = '1'"));
    // An end date of 31 March becomes RP_DD < 1 April 00:00, so receipts with a time on the last
    // day still count. A date that is not valid leaves its side of the period open.
    const QDate from = R_TWtoChina(ctx(), B_DD->text()), to = R_TWtoChina(ctx(), E_DD->text());
    if (from.isValid()) c.add(QStringLiteral(" AND RP_DD >= ?"), {QDateTime(from, QTime(0, 0))});
    if (to.isValid()) c.add(QStringLiteral(" AND RP_DD < ?"), {QDateTime(to.addDays(1), QTime(0, 0))});
    numbers_->condition = c;
}

// Must agree with the two methods below: a panel reported as Range needs a window from
// rangeWindow(), one reported as List needs a branch in pickList().
TQenLineReportForm::PanelKind TQenDetailListForm::panelKind() const {
    using P = ReceiptDetailReport::Panel;
    switch (report_->panel()) {
    case P::CustomerRange:
    case P::BatchRange:
    case P::IndexRange:
    case P::NumberRange: return PanelKind::Range;
    case P::Salesmen:
    case P::Approvers: return PanelKind::List;
    case P::None: break;
    }
    return PanelKind::None;
}

MQueryWindow* TQenDetailListForm::rangeWindow() const {
    switch (report_->panel()) {
    case ReceiptDetailReport::Panel::CustomerRange: return parties_;
    case ReceiptDetailReport::Panel::BatchRange: return batches_;
    case ReceiptDetailReport::Panel::IndexRange: return indexes_;
    case ReceiptDetailReport::Panel::NumberRange: return numbers_;
    default: return nullptr;
    }
}

std::optional<QString> TQenDetailListForm::pickList(const QString& codes) {
    CompanyContext& c = ctx();
    if (report_->panel() == ReceiptDetailReport::Panel::Salesmen)
        return PickListCodes(c, Sql(QStringLiteral("SELECT SAL_NO, NAME FROM SALM ORDER BY SAL_NO")), QStringLiteral("SAL_NO"), codes, 3);
    // Users are limited to the current company's number, unlike the salesmen above.
    if (report_->panel() == ReceiptDetailReport::Panel::Approvers)
        return PickListCodes(c, Sql(QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {c.record.CompNo}),
                             QStringLiteral("USR"), codes, 3, true);
    return std::nullopt;
}

// A single target is returned directly; several choices go through the bill dialog first. Nullopt
// means no drill: the report has no target for the field, the dialog was cancelled, or the chosen
// entry could not be split.
std::optional<std::pair<QString, QString>> TQenDetailListForm::drillTarget(const QString& field) {
    const auto d = report_->drillTarget(field);
    if (!d) return std::nullopt;
    if (d->choices.isEmpty()) return std::pair{d->kind, d->number};
    TQenAE1Form pick(ctx(), d->choices, this);
    if (pick.exec() != QDialog::Accepted) return std::nullopt;
    return pick.chosen();
}

QStringList TQenDetailListForm::summary() const { return report_->summaryLines(); }

}  // namespace qen
