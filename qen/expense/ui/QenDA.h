#pragma once
// The expense claim window (TQenDAForm) and its approved-amount dialog (TQenDA1Form): the head of
// one claim with its lookups, the lines grid, the total that may be typed and spread, the
// currency, the closed box and close button, and the tool bar. The claim's logic is
// ExpenseClaim; this window binds its controls to it.

#include <QDialog>
#include <memory>

#include "MForm.h"
#include "expense/ExpenseClaim.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class CellExitGrid;
class HeadPanel;
class MCurrencyEdit;
class MMemDBGrid;
class MPrintWindow;
class MPropertyWindow;
class MQueryWindow;

// The approved amount of one line: the claimed amount shown, the approved one typed.
class TQenDA1Form : public QDialog {
    Q_OBJECT
public:
    TQenDA1Form(CompanyContext& ctx, QWidget* parent = nullptr);
    // Fills the dialog with amounts of `places` decimals; the approved edit proposes the claimed
    // amount when nothing is approved.
    void setLine(int itm, const Decimal& claimed, const Decimal& approved, int places);
    // F8: false (the dialog stays) for a text that is no number or an amount above the claimed one.
    bool confirm();
    Decimal result() const { return result_; }

    QLabel *ItemLabel = nullptr, *ItemValue = nullptr, *AmtLabel = nullptr, *AmtShLabel = nullptr;
    QLineEdit *AmtEdit = nullptr, *AmtShEdit = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    CompanyContext& ctx_;
    Decimal claimed_, result_;
    int places_ = 0;
};

class TQenDAForm : public MForm {
    Q_OBJECT
public:
    explicit TQenDAForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenDAForm() override;
    ExpenseClaim& claim() { return *claim_; }

    HeadPanel* Head = nullptr;
    CellExitGrid* BodyGrid = nullptr;
    QComboBox* PAY_ID = nullptr;
    QCheckBox* CLS_ID = nullptr;
    QLabel *CurLabel = nullptr, *OtherLabel = nullptr;
    MCurrencyEdit* TotalEdit = nullptr;
    QLineEdit *DepName = nullptr, *UsrName = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *PrintBtn = nullptr,
                *CopyBtn = nullptr, *PropBtn = nullptr, *CurBtn = nullptr, *CloseBtn = nullptr, *Chk_ManBtn = nullptr;
    MPrintWindow* MPrintWindow1 = nullptr;
    MPropertyWindow* MPropertyWindow1 = nullptr;
    MQueryWindow* AccLookup = nullptr;
    TQenDA1Form* Dialog = nullptr;

    bool add();
    bool find();
    bool save();
    bool remove();
    void escape();
    bool copy();
    bool print();
    void currencyClick();
    void closeClick();
    void otherInfoClick();
    // The approved-amount dialog of the current line.
    void approveClick();

protected:
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void showState();
    void showCurrency();
    void showTotal();
    void fillPayMethods();
    void readOptions();
    void fillPrint();
    bool gridCellExit(const QString& field);

    std::unique_ptr<ExpenseClaim> claim_;
    std::unique_ptr<MSQLTable> accounts_, departments_, staff_;
    std::unique_ptr<MMemTable> printHead_;
    QString numberOnEntry_;
};

}  // namespace qen
