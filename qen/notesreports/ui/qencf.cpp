/*
 * Binds a notes ageing report to its window, with a party range, a base date and a graph. When the
 * report offers the type by area, setUpAreaType adds a second face to the panel: an area list that
 * a button or shortcut swaps with the party range. Two things decide the face, the report's byArea
 * and the window's areaList_, and panelKind combines them. After areaList_ changes, showPanel has
 * to be called for the change to be seen.
 */
#include "notesreports/ui/qencf.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "FunctionButtons.h"
#include "Language.h"
#include "common/ReportLookups.h"
#include "earlier/AreaAgeing.h"
#include "MQueryWindow.h"
#include "ReportGraphView.h"
#include "receiptreports/ui/PartyLookup.h"

namespace qen {

TQenNotesAgeingForm::TQenNotesAgeingForm(CompanyContext& ctx, NotesAgeingReport* report, QWidget* parent)
    : TQenNotesReportForm(ctx, report->frame(), report->conditions, 10100, report->areaTypeOffered() ? 10003 : 10000, parent),
      report_(report) {
    report->setParent(this);
    const QString set = report->formRcId();
    setObjectName(report->receivable() ? QStringLiteral("TQenCFForm") : QStringLiteral("TQenCIForm"));
    customers_ = MakePartyLookup(ctx, report->receivable(), qen::LoadFormStr(ctx, set, 10111),
                                 {qen::LoadFormStr(ctx, set, 10112), qen::LoadFormStr(ctx, set, 10113)}, this);
    graphView_ = new ReportGraphView(report->frame().graphTable(), this);
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    // Must come before layOut, which is given Btn; without the area type Btn stays null and the
    // list of extra widgets is empty.
    if (report->areaTypeOffered()) setUpAreaType();
    layOut(Btn ? QList<QWidget*>{Btn} : QList<QWidget*>{}, graphView_);
    // One view: the caption is the report's own.
    if (!report->areaTypeOffered()) setWindowTitle(LoadFormStr(10000));
}

void TQenNotesAgeingForm::setUpAreaType() {
    // No new edit is made: AREAEdit is another name for the base window's single-condition edit,
    // so clearing one clears the other.
    AREAEdit = Single_Condition;
    AREAEdit->setObjectName(QStringLiteral("AREAEdit"));
    ListButton->setObjectName(QStringLiteral("AREAEditButton"));
    Btn = new QPushButton(QStringLiteral("..."), this);
    Btn->setObjectName(QStringLiteral("Btn"));
    Btn->setToolTip(qen::LoadFormStr(ctx(), QStringLiteral("QENAF"), 11020));
    connect(Btn, &QPushButton::clicked, this, [this] {
        // The shortcut calls click(), which works on a hidden button too, so the type is checked
        // here and not left to the button's visibility.
        if (!report_->byArea()) return;
        areaList_ = !areaList_;
        showPanel();
    });
    auto* ctrl1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    ctrl1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ctrl1, &QShortcut::activated, Btn, &QPushButton::click);
    // Leaving the list: a text with no known area is emptied and keeps the focus.
    connect(AREAEdit, &QLineEdit::editingFinished, this, [this] {
        // The check applies to the area type alone; under the other type the edit's text is left
        // as it is.
        if (!report_->byArea() || CodeListHasKnownCode(ctx(), CodeKind::Area, AREAEdit->text())) return;
        AREAEdit->clear();
        AREAEdit->setFocus();
    });
    // A type change clears the three edits.
    connect(&report_->frame(), &TFunctionButtons::typeChanged, this, [this](int) {
        // The flag goes back to true so that the area type opens on its list, even if the party
        // range was showing when the type was left.
        for (QLineEdit* e : {B_Condition, E_Condition, AREAEdit}) e->clear();
        areaList_ = true;
        showPanel();
    });
}

// The list needs both the area type and the flag, so a flag left true has no effect under the
// other type.
TQenNotesAgeingForm::PanelKind TQenNotesAgeingForm::panelKind() const {
    return report_->byArea() && areaList_ ? PanelKind::List : PanelKind::Range;
}

std::optional<QString> TQenNotesAgeingForm::pickList(const QString& codes) {
    if (!report_->byArea()) return std::nullopt;
    return earlier::PickAreaList(ctx(), codes);
}

void TQenNotesAgeingForm::showPanel() {
    TQenNotesReportForm::showPanel();
    // The base sets up the panel first, then the button follows the type; Btn is null where no
    // area type is offered.
    if (Btn) Btn->setVisible(report_->byArea());
}

// Asks panelKind, not the type, so the label changes with the button as well: the area caption
// over the list, the party caption over the range.
QString TQenNotesAgeingForm::panelLabel() const {
    if (panelKind() == PanelKind::List) return qen::LoadFormStr(ctx(), QStringLiteral("QENAF"), 10123);
    return qen::LoadFormStr(ctx(), report_->formRcId(), 10001);
}
QString TQenNotesAgeingForm::dateLabel() const { return qen::LoadFormStr(ctx(), report_->formRcId(), 10002); }

TQenCFForm::TQenCFForm(CompanyContext& ctx, QWidget* parent)
    : TQenNotesAgeingForm(ctx, new NotesAgeingReport(ctx, NotesAgeingReport::Side::Receivable), parent) {}

}  // namespace qen
