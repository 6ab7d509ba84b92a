#pragma once
// The batch issue window of notes payable (TQENCLForm): the shared issue window with F5
// numbering and the batch issue print window on the print button.

#include <QPointer>

#include "cheques/IssueBatch.h"
#include "cheques/ui/IssueWindow.h"

namespace qen {

class TQenCL1FORM;

class TQENCLForm : public IssueWindow {
    Q_OBJECT
public:
    explicit TQENCLForm(CompanyContext& ctx, QWidget* parent = nullptr);

protected:
    std::unique_ptr<IssuePrintForm> makePrintWindow(const QString& sheetNo, int lastItm) override;
};

}  // namespace qen
