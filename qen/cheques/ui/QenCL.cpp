/*
 * Sets up the batch issue window of notes payable: an IssueWindow over an IssueBatch, with a
 * shorter list of columns, its own numbering key and its own print window.
 */
#include "cheques/ui/QenCL.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "Language.h"
#include "cheques/ui/QenCJ2.h"
#include "common/ui/EditHook.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

std::unique_ptr<IssueBatch> newBatch(CompanyContext& ctx) {
    auto s = std::make_unique<IssueBatch>(ctx);
    // The batch is started before IssueWindow receives it, as this runs in the base initializer.
    s->newSheet();
    return s;
}
}  // namespace

TQENCLForm::TQENCLForm(CompanyContext& ctx, QWidget* parent)
    : IssueWindow(ctx, newBatch(ctx),
                  {F("ITM"), F("CUS_NO"), F("CUS_SNM"), F("AMTN"), F("END_DD"), F("CHK_NO"), F("CHK_STS"), F("CHK_SW"), F("PRT_SW"),
                   F("REM")},
                  parent) {
    setObjectName(F("TQENCLForm"));
    setWindowTitle(LoadFormResourceStr(ctx, F("QENCL"), 10000));
    NumberBtn = BarButton(this, QStringLiteral("F5"), QKeySequence(Qt::Key_F5), stateRow, "F5Btn");
    stateRow->addStretch();
    connect(NumberBtn, &QPushButton::clicked, this, [this] { numberLines(); });
    // Called here because virtual calls inside the base constructor would not reach an override;
    // stateRow is already complete.
    readOptions();
    showState();
}

std::unique_ptr<IssuePrintForm> TQENCLForm::makePrintWindow(const QString& sheetNo, int lastItm) {
    return std::make_unique<TQenCL1FORM>(ctx(), sheetNo, lastItm, this);
}

}  // namespace qen
