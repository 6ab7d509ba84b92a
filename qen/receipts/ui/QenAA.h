#pragma once

#include <optional>
// The single-customer receipt window: the head of one receipt with its lookups, the buttons of
// its dialogs, the write-off grid with its footer totals, the tool bar and the options. The
// receipt's logic is ReceiptBill; this window binds its controls to it.

#include <QPointer>
#include <memory>

#include "MForm.h"
#include "receipts/ReceiptBill.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class FiveNotes;
class OpenItemFilter;
class TCheckForm;
class TQenAA1Form;
class TQenAA2Form;
class TQenAA3Form;
class TQenAA4Form;
class HeadPanel;
class MMemDBGrid;
class MPrintWindow;
class MPropertyWindow;
class MQueryWindow;
class WriteOffGridView;

class TQenAAForm : public MForm {
    Q_OBJECT
public:
    TQenAAForm(CompanyContext& ctx, TQenAAData& data, QWidget* parent = nullptr)
        : TQenAAForm(ctx, data, QStringLiteral("1"), parent) {}
    ~TQenAAForm() override;
    bool payment() const { return side_ == u"2"; }

    ReceiptBill& bill() { return *bill_; }

    HeadPanel* Head = nullptr;
    MMemDBGrid* Grid = nullptr;
    QCheckBox* INCLUDESON = nullptr;
    QCheckBox* IRP_ID = nullptr;
    QComboBox* CS_IdBox = nullptr;
    QLabel *Cur_IDText = nullptr, *ChkTotal = nullptr, *OthTotal = nullptr, *MAX_IRP = nullptr;
    QLabel *AMTN_IRP = nullptr, *AMTN_ARP = nullptr;
    QLabel *AmtnTotal = nullptr, *Amtn_ClsTotal = nullptr, *AMTN_UNCLSTotal = nullptr, *RcvTotal = nullptr;
    QPushButton *Cur_IDBtn = nullptr, *ChkBtn = nullptr, *AMTN_ARPB = nullptr, *AMTN_IRPB = nullptr,
                *OthBtn = nullptr, *Chk_ManBtn = nullptr, *BTN01 = nullptr, *F12Btn = nullptr,
                *BIL_NO = nullptr, *Voh_NoBtn = nullptr, *RP_ML_NOBtn = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr,
                *CancelBtn = nullptr, *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr,
                *LastBtn = nullptr, *PrintBtn = nullptr, *ClearBtn = nullptr, *PropBtn = nullptr,
                *CopyBtn = nullptr;
    MPropertyWindow* PropWin = nullptr;
    MPrintWindow* MPrintWindow1 = nullptr;

    // The tool bar.
    bool add();
    bool save();
    bool remove();
    void escape();
    bool find();
    void print();
    void properties();
    bool copy();  // the shown bill as a new one
    // The dialogs of the buttons.
    void advancesClick();
    void offsetsClick();
    void otherAccountsClick();
    void notesClick();
    void filterClick();
    void currencyClick();
    void otherInfoClick();

protected:
    // The receipt ("1") or its twin, the payment ("2").
    TQenAAForm(CompanyContext& ctx, TQenAAData& data, const QString& side, QWidget* parent);
    void windowMessage(int message, const QString& text, int sender) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildOptions();
    void readOptions();
    void showState();
    void showTotals();
    void updateButtons();
    void connectExit(const QString& field, std::function<bool()> exit);
    void focusField(const QString& field);
    void switchColumns();
    // Binds the grid to the amount columns of the bill's currency mode (the other ones beside
    // them under F12); again whenever the mode changes.
    void bindGridColumns();
    void fillPrint();
    void prepareFilter();
    // Hand entry on the grid: the item lookup (F9 on ARP_NO) and the cell exit (false: refused).
    void lookUpGridItem();
    bool gridCellExit(const QString& field);

    const QString side_;
    TQenAAData& data_;
    std::unique_ptr<MMemTable> printHead_;
    QPointer<TQenAA2Form> advancesDialog_;
    QPointer<TQenAA1Form> offsetsDialog_;
    QPointer<TQenAA3Form> otherDialog_;
    QPointer<TCheckForm> notesDialog_;
    QPointer<TQenAA4Form> filterDialog_;
    std::unique_ptr<FiveNotes> fiveNotes_;
    std::unique_ptr<OpenItemFilter> filter_;
    std::unique_ptr<ReceiptBill> bill_;
    bool showingBoth_ = false;  // F12: the other mode's amount columns beside the shown ones
    std::optional<bool> boundCurrencyMode_;  // the mode the grid's columns were bound for
    WriteOffGridView* gridView_ = nullptr;
    MQueryWindow* itemLookup_ = nullptr;  // open items of the grid's ARP_NO
    MQueryWindow* cusLookup_ = nullptr;
    QLineEdit* cusName_ = nullptr;
    QString numberOnEntry_, depOnEntry_;
};

// The single-supplier payment window: the receipt window on the payment side.
class TQenBAForm : public TQenAAForm {
    Q_OBJECT
public:
    TQenBAForm(CompanyContext& ctx, TQenAAData& data, QWidget* parent = nullptr)
        : TQenAAForm(ctx, data, QStringLiteral("2"), parent) {}
};

}  // namespace qen
