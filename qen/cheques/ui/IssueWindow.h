#pragma once
// The window the cheque issuing worksheet and the batch issue share: the tool bar, the head of
// one sheet with the names beside its codes, the approval buttons, the lines grid with its
// lookups and double clicks, the total, the numbering key and the options. The logic is an
// IssueSheet; the two windows add their own buttons.

#include <QPointer>
#include <memory>

#include "MForm.h"
#include "cheques/IssueSheet.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QHBoxLayout;

namespace qen {

class CellExitGrid;
class HeadPanel;
class IssuePrintForm;
class MPropertyWindow;
class MQueryWindow;
class TINV_MODELForm;

class IssueWindow : public MForm {
    Q_OBJECT
public:
    ~IssueWindow() override;
    IssueSheet& sheet() { return *sheet_; }

    HeadPanel* Head = nullptr;
    CellExitGrid* Grid = nullptr;
    QLineEdit* Total = nullptr;
    QCheckBox* CHK_BOX = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *PrintBtn = nullptr,
                *CopyBtn = nullptr, *PropBtn = nullptr, *NumberBtn = nullptr, *Chk_ManBtn = nullptr, *Voh_NoBtn = nullptr;
    QLineEdit *BaccName = nullptr, *BankName = nullptr, *ManName = nullptr, *DepName = nullptr, *VohName = nullptr;
    MPropertyWindow* PropWin = nullptr;

    bool add();
    bool find();
    bool save();
    bool remove();
    void escape();
    bool copy();
    // The print window of the sheet's lines, modal; unsaved changes are dropped first (asked).
    void print();
    QPointer<IssuePrintForm> printWindow;  // while it is open
    void properties();
    bool numberLines();
    // A double click on a line's cell.
    void lineDoubleClicked(int row, const QString& field);
    TINV_MODELForm* templateEditor() const;

protected:
    IssueWindow(CompanyContext& ctx, std::unique_ptr<IssueSheet> sheet, const QStringList& columns, QWidget* parent);
    void windowMessage(int message, const QString& text, int sender) override;
    virtual void readOptions();
    virtual void showState();
    virtual std::unique_ptr<IssuePrintForm> makePrintWindow(const QString& sheetNo, int lastItm) = 0;
    // The extra buttons of a window, on the row of the approval buttons.
    QHBoxLayout* stateRow = nullptr;
    // The head asks first whether its changes may go, before a dialog reads the stored sheet.
    bool dropChanges();

private:
    void showNames();
    void showTotal();
    void focusField(const QString& field);
    bool gridCellExit(const QString& field);
    void editTemplates();

    std::unique_ptr<IssueSheet> sheet_;
    QPointer<TINV_MODELForm> templateEditor_;
    QString numberOnEntry_, shownApprover_;
};

}  // namespace qen
