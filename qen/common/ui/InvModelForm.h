#pragma once
// The voucher template window: the kind list, the template's number and name, its debit and
// credit lines with account and cash-flow lookups (F9), and the tool bar. Shown modally over the
// bill window that opened it from its template lookup.

#include <QPointer>
#include <memory>

#include "MForm.h"
#include "common/VoucherTemplates.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MMemDBGrid;
class MQueryWindow;

class TINV_MODELForm : public MForm {
    Q_OBJECT
public:
    // A window owned by `owner` that shows the templates of `billId` first; the caller shows it.
    static TINV_MODELForm* CreateForBill(CompanyContext& ctx, QWidget* owner, const QString& billId);
    TINV_MODELForm(CompanyContext& ctx, const QString& billId, QWidget* owner = nullptr);
    ~TINV_MODELForm() override;

    VoucherTemplateEditor& editor() { return *editor_; }

    QComboBox* TicketCB = nullptr;
    HeadPanel* Head = nullptr;
    QLineEdit* VohIdEdit = nullptr;
    QLineEdit* NameEdit = nullptr;
    MMemDBGrid* DBCtrlGrid1 = nullptr;  // debit lines
    MMemDBGrid* DBCtrlGrid2 = nullptr;  // credit lines
    MQueryWindow* qrywinAccN = nullptr;
    MQueryWindow* Cash_Win = nullptr;
    MQueryWindow* FindWindow1 = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr,
                *CancelBtn = nullptr, *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr,
                *LastBtn = nullptr;

    // The tool bar's buttons.
    bool add();
    bool find();
    bool remove();
    bool save();
    void escape();
    // Opens the lookup of the current cell (account or cash-flow column) of a line grid.
    void lookupCell(MMemDBGrid* grid);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    MMemDBGrid* makeGrid(MMemTable& lines);
    void focusBadCode(VoucherTemplateEditor::BadCode bad);
    void updateButtons();

    std::unique_ptr<VoucherTemplateEditor> editor_;
    int focusedGrid_ = 0;  // the line grid that last had the focus: 1 debit, 2 credit
};

}  // namespace qen
