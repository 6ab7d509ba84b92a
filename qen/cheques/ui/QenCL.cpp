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
    readOptions();
    showState();
}

void TQENCLForm::print() {
    if (!sheet().isStored() || !dropChanges()) return;
    IssueLines& l = sheet().lines();
    const int last = l.recordCount() ? l.rowValueOf(l.recordCount() - 1, F("ITM")).toInt() : 0;
    TQenCL1FORM window(ctx(), sheet().shownNumber(), last, this);
    printWindow = &window;
    window.onMarked = [this] { sheet().showSheet(sheet().shownNumber()); };
    window.showModal();
    printWindow = nullptr;
}

}  // namespace qen
