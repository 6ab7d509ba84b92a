#pragma once
// The earlier edition's pickers of the detail ledger windows: the bill kinds of the condition
// dialog (button BTNDataEX behind ED_DATAEX) and the bill-number lookup Bil_No_Win that the
// range edits open in the type by bill number.

#include <QObject>
#include <QPointer>
#include <functional>

class QLineEdit;

namespace qen {
class CompanyContext;
class FunctionButtonsBar;
class MQueryWindow;
}  // namespace qen

namespace qen::earlier {

class LedgerLookups : public QObject {
    Q_OBJECT
public:
    // `byBillNumber` tells whether the window shows the type by bill number, `kinds` the kinds
    // chosen. Installs nothing in the later edition.
    static LedgerLookups* install(CompanyContext& ctx, FunctionButtonsBar& bar, QWidget* window, bool receivable,
                                  const QList<QLineEdit*>& rangeEdits, std::function<bool()> byBillNumber,
                                  std::function<QString()> kinds);

    MQueryWindow* billNumberWindow() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    LedgerLookups(CompanyContext& ctx, FunctionButtonsBar& bar, QWidget* window, bool receivable);

    CompanyContext& ctx_;
    FunctionButtonsBar& bar_;
    bool receivable_;
    QPointer<MQueryWindow> bills_;
    QList<QLineEdit*> edits_;
    std::function<bool()> byBillNumber_;
    std::function<QString()> kinds_;
};

}  // namespace qen::earlier
