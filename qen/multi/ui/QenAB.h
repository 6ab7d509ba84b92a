#pragma once
// The multi-customer receipt slip window and its twin, the multi-supplier payment slip: the head
// of one slip, the grid of its party lines, the panel of the current line (cash, bank, five
// notes, template), the other-account dialog and the tool bar. The slip's logic is SlipBill;
// this window binds its controls to it.

#include <QPointer>
#include <memory>

#include "MForm.h"
#include "common/ui/BillWindowParts.h"
#include "multi/SlipBill.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class CellExitGrid;
class HeadPanel;
class MMemDBGrid;
class MPrintWindow;
class MPropertyWindow;
class MQueryWindow;
class TINV_MODELForm;

// The other-account rows of one slip line (TQenAB1Form): account, name, foreign and local amount.
class TQenAB1Form : public MForm {
    Q_OBJECT
public:
    TQenAB1Form(CompanyContext& ctx, SlipBill& bill, QWidget* parent = nullptr);
    MMemTable& table() { return table_; }
    MMemDBGrid* Grid = nullptr;
    QLabel* TotalLbl = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *F4Btn = nullptr;
    MQueryWindow* AccLookup = nullptr;  // the accounts of F9 on the account column
    // Fills the table with the rows of the slip's current line.
    void load();
    // OK: the rows go back to the slip; false (the dialog stays) when a row is refused.
    bool ok();
    void showTotal();
    int exec();

private:
    Sql openAccounts() const;
    bool accountOpen(const QString& account);
    // The account chosen goes into the row being edited, or into a new row.
    void lookUpAccount(bool append);
    SlipBill& bill_;
    MMemTable table_;
};

class TQenABForm : public MForm {
    Q_OBJECT
public:
    explicit TQenABForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenABForm(ctx, QStringLiteral("1"), parent) {}
    ~TQenABForm() override;
    bool payment() const { return side_ == u"2"; }
    SlipBill& bill() { return *bill_; }

    HeadPanel *Head = nullptr, *LinePanel = nullptr;
    MMemDBGrid* Grid = nullptr;
    QLabel *OthTotal = nullptr, *LineLbl = nullptr, *Cur_IDText = nullptr;
    QComboBox* CLS_ID = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr, *FirstBtn = nullptr,
                *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *PrintBtn = nullptr, *CopyBtn = nullptr,
                *PropBtn = nullptr, *Cur_IDBtn = nullptr, *OthBtn = nullptr, *Chk_ManBtn = nullptr, *Voh_NoBtn = nullptr;
    // The names of the codes, beside their edits.
    QLineEdit *DepName = nullptr, *SalName = nullptr, *CaccName = nullptr, *BaccName = nullptr, *VohName = nullptr;
    // Of note places 1..5: the name of the bank (the own account on the payment slip) and of the cash account.
    QList<QLineEdit*> NoteBankName, NoteCashName;
    MPrintWindow* MPrintWindow1 = nullptr;
    MPropertyWindow* PropWin = nullptr;
    // The find window's slips and visibility; a typed number and the print go by it too.
    BillFind MFindWindow1;

    bool add();
    bool find();
    bool save();
    bool remove();
    void escape();
    bool copy();
    void print();
    void properties();
    void currencyClick();
    void otherAccountsClick();
    // The other-account dialog of the window, made on first use.
    TQenAB1Form& otherDialog();
    // The voucher-template editor of the template lookup's edit button, made on first use.
    TINV_MODELForm* templateEditor() const;
    // Opens the note of place n of the current line in its program (double click on its number).
    void openNote(int n);

protected:
    TQenABForm(CompanyContext& ctx, const QString& side, QWidget* parent);
    void windowMessage(int message, const QString& text, int sender) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showState();
    void showLine();
    void showTotals();
    void focusField(const QString& field);
    void showNames();
    void fillPrint();
    void readOptions();
    void editTemplates();
    VisibilityScope findScope() const;
    bool gridCellExit(const QString& field);
    bool gridExit();
    // Leaving a note's bank or cash account: a code not in its table opens the lookup.
    bool leaveNoteCode(const QString& field, MQueryWindow* lookup, const QString& table, const QString& key);

    const QString side_;
    std::unique_ptr<SlipBill> bill_;
    std::unique_ptr<MSQLTable> parties_;  // CUST by key, for the names the grid shows
    std::unique_ptr<MSQLTable> departments_, staff_, accounts_, banks_;  // names beside the codes
    std::unique_ptr<MMemTable> printHead_, printLines_;
    CellExitGrid* gridView_ = nullptr;
    QPointer<TQenAB1Form> otherDialog_;
    QPointer<TINV_MODELForm> templateEditor_;
    QString numberOnEntry_;
    QString shownApprover_;
};

// The multi-supplier payment slip: the receipt slip window on the payment side.
class TQenBBForm : public TQenABForm {
    Q_OBJECT
public:
    explicit TQenBBForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenABForm(ctx, QStringLiteral("2"), parent) {}
};

}  // namespace qen
