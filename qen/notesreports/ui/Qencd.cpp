/*
 * Binds a notes detail report to its window, where the report's current panel decides which of
 * three lookups serves the range. The constructor builds all three lookups up front, so a type
 * change needs only another answer from panelKind and rangeWindow. A parameter message from the
 * host takes another path: the report parses the text, the panel is rewritten, and the run is
 * started from the event loop.
 */
#include "notesreports/ui/Qencd.h"

#include <QTimer>

#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "WindowMessages.h"
#include "receiptreports/ui/PartyLookup.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

TQenNotesDetailForm::TQenNotesDetailForm(CompanyContext& ctx, NotesDetailReport* report, QWidget* parent)
    : TQenNotesReportForm(ctx, report->frame(), report->conditions, 10100, 11001, parent), report_(report) {
    report->setParent(this);
    const bool receivable = report->receivable();
    const QString set = report->formRcId();
    setObjectName(receivable ? F("TQENCDForm") : F("TQenCgForm"));
    notes_ = new MQueryWindow(ctx, ctx.orvDataName(), F("MF_CHK"), F("CHK_NO"), F("RCV_DD"), this);
    notes_->setObjectName(F("Chk_No_Win"));
    // Receivable and payable notes share MF_CHK, so the lookup is held to the report's side:
    // CHK_ID "0" for receivable, "1" for payable.
    notes_->condition = Sql(QStringLiteral("CHK_ID = ?"), {receivable ? F("0") : F("1")});
    notes_->caption = qen::LoadFormStr(ctx, set, 19003);
    notes_->columnCaptions = {qen::LoadFormStr(ctx, set, 12001), qen::LoadFormStr(ctx, set, 12011)};
    banks_ = new MQueryWindow(ctx, ctx.orvDataName(), F("BACC"), F("BACC_NO"), F("ID_CODE"), this);
    banks_->setObjectName(F("Bacc_Win"));
    banks_->caption = qen::LoadFormStr(ctx, set, 19002);
    banks_->columnCaptions = {qen::LoadFormStr(ctx, set, 12005), qen::LoadFormStr(ctx, set, 12006)};
    // The lookup is closed before the host is asked to run EMB, and a host that supplies no RunEXE
    // just sees it close.
    banks_->onEdit = [](MQueryWindow& w) {
        w.reject();
        if (host().RunEXE) host().RunEXE(QStringLiteral("EMB"));
    };
    customers_ = MakePartyLookup(ctx, receivable, qen::LoadFormStr(ctx, set, 19001),
                                 {qen::LoadFormStr(ctx, set, 12007), qen::LoadFormStr(ctx, set, 12008)}, this);
    customers_->setObjectName(F("Cus_Win"));
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    layOut({}, nullptr);
}

TQenLineReportForm::PanelKind TQenNotesDetailForm::panelKind() const {
    return report_->panel() == NotesDetailReport::Panel::None ? PanelKind::None : PanelKind::Range;
}

// Null goes with the None panel, for which panelKind shows no range.
MQueryWindow* TQenNotesDetailForm::rangeWindow() const {
    switch (report_->panel()) {
    case NotesDetailReport::Panel::NoteRange: return notes_;
    case NotesDetailReport::Panel::BankRange: return banks_;
    case NotesDetailReport::Panel::CustomerRange: return customers_;
    default: return nullptr;
    }
}

void TQenNotesDetailForm::windowMessage(int message, const QString& text, int) {
    if (message != WM_OPENWITHPARAM) return;
    if (!report_->applyParameters(text)) return;
    writePanel();
    // The report is made once the window has taken the conditions in.
    QTimer::singleShot(0, this, [this] {
        // The flag is read when the timer fires, not when the message arrives, so parameters no
        // longer active by then start no run. With the window as context, the call is dropped if
        // the window is destroyed first.
        if (report_->parameters.active) bar_->run();
    });
}

TQENCDForm::TQENCDForm(CompanyContext& ctx, QWidget* parent)
    : TQenNotesDetailForm(ctx, new NotesDetailReport(ctx, NotesDetailReport::Side::Receivable), parent) {}

}  // namespace qen
