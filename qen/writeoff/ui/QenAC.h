#pragma once
// The batch write-off windows: receivables (TQenACForm, "CR") and payables (TQenBCForm, "CP").
// The head, the receipt list (chosen lines give the received total), the item grid (what each
// open item gets), F5 spreads the received total over the grid, and the save and delete go
// through WriteOffBill.

#include <QCheckBox>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "Edits.h"
#include "MForm.h"
#include "common/ui/BillWindowParts.h"
#include "writeoff/WriteOffBill.h"
#include "receipts/ui/QenAA4.h"
#include "writeoff/WriteOffLists.h"

namespace qen {
namespace earlier {
class DefaultTemplateOption;
class ReceiptAllocationList;
}

class MPrintWindow;
class MPropertyWindow;
class MQueryWindow;
class OpenItemFilter;

class TQenACForm : public MForm {
    Q_OBJECT
public:
    explicit TQenACForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenACForm(ctx, QStringLiteral("1"), parent) {}
    ~TQenACForm() override;

    MDateEdit* CLS_DD = nullptr;
    QLineEdit *CLS_NO = nullptr, *CUS_NO = nullptr, *BAT_NO = nullptr, *REM = nullptr, *DEP = nullptr, *USR_NO = nullptr,
              *VOH_ID = nullptr;
    // The names beside the codes.
    QLineEdit *CusName = nullptr, *DepName = nullptr, *SalName = nullptr, *VohName = nullptr;
    QTableWidget *RPGrid = nullptr, *Grid = nullptr;
    QCheckBox *MCheckBox1 = nullptr, *INCLUDESON = nullptr;
    MQueryWindow* QWinMF_ARP = nullptr;  // F9 on the item column
    QLabel *RcvTotal = nullptr, *AmtnTotal = nullptr, *Amtn_ClsTotal = nullptr, *AMTN_UNCLSTotal = nullptr, *Cur_IDText = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *SaveBtn = nullptr, *DeleteBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *AllocBtn = nullptr,
                *PrintBtn = nullptr, *CopyBtn = nullptr, *PropBtn = nullptr, *Cur_IDBtn = nullptr, *BTN01 = nullptr,
                *Voh_NoBtn = nullptr, *Chk_ManBtn = nullptr;
    QMenu* ColumnMenu = nullptr;  // the grid's column choice, on its header
    MPrintWindow* MPrintWindow1 = nullptr;
    MPropertyWindow* PropWin = nullptr;
    earlier::DefaultTemplateOption* SelVohID_ = nullptr;  // the earlier edition's default template
    earlier::ReceiptAllocationList* Alloc_ = nullptr;      // the earlier edition's receipt list
    BillFind MFindWindow1;

    bool add();
    bool save();
    bool remove();
    void showRefusal();
    bool find();
    bool copy();
    void print();
    void properties();
    void currencyClick();  // Ctrl+1
    void filterClick();    // F10
    void allocate();       // F5
    void otherInfoClick();  // Ctrl+2
    bool filterShaped() const { return fromFilter_; }
    bool showBill(const QString& clsNo);
    void loadParty();  // the customer or batch changed: both lists again
    void toggleReceipt(int row);
    QString shownNumber() const { return shownNo_; }
    bool locked() const { return locked_; }
    bool foreignDisplay() const { return foreign_; }
    TQenAA4Form* filterDialog() const { return filterDialog_; }

protected:
    TQenACForm(CompanyContext& ctx, const QString& side, QWidget* parent);
    void keyPressEvent(QKeyEvent* e) override;
    void windowMessage(int message, const QString& text, int sender) override;

public:
    // The columns after ColCus are hidden until chosen.
    enum ItemColumn {
        ColArpNo, ColBilDd, ColAmtn, ColOther, ColCls, ColUncls, ColRem, ColCus,
        ColBilNo, ColInvNo, ColPayDd, ColBatNo, ColAmtCls, ColAmt, ColAmtOther, ColAmtUncls, ColUnsh, ColCount
    };
    // The open items picked in the item lookup, each taken as a typed number.
    void pickItems();
    static QString columnField(int col);
    // The item grid laid out: its column order and widths, the item-currency columns in the place
    // of their local twins in the foreign display, and the columns the user has chosen.
    void layoutItemColumns();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void chooseColumn(int col, bool on);
    // The user's choice and widths of the item grid's columns, kept per user with the options.
    void saveColumnChoice();
    void fillReceipts();
    void fillUnapproved();
    void setIncludeSub(bool on);
    void fillItems();
    void showTotals();
    void showNames();
    void showCurrency();
    void showState();
    void readOptions();
    void fillPrint();
    // The customer's currency, when it differs from the head's.
    void resetCurrency();
    void loadLists(bool resetCur);
    void cellEdited(int row, int column);
    // A typed item: false when it does not qualify or stands on the bill already.
    bool takeItem(const QString& arpNo);
    void openSource(int row);
    bool leaveDate();
    void leaveNumber();
    bool leaveMaster(QLineEdit* edit, const char* table, const char* key, int msgIndex);
    QDate billDate() const { return CLS_DD->date(); }
    WriteOffItemQuery itemQuery() const;
    QString amountText(const Decimal& d, bool foreign = false) const;

    const QString side_;
    WriteOffBill bill_;
    QVector<WriteOffReceiptRow> receipts_;
    QVector<WriteOffGridLine> lines_;
    QHash<QString, Decimal> unsh_;  // written off on unapproved bills, by item number
    QString usr_;                   // the shown bill's maker
    QString shownNo_, curId_, vohNo_, shownApprover_, peekedNo_, numberOnEntry_;
    Decimal excRto_{1};
    QDate dateOnEntry_;
    bool fromFilter_ = false;  // the grid's last content came from the filter dialog
    QSet<QString> chosenColumns_;  // fields the user has added to the grid
    bool filling_ = false, foreign_ = false, locked_ = false, addAfterAdd_ = true, listOpposite_ = true, backAmounts_ = false;
    QString sortFld_ = QStringLiteral("0"), rpSortFld_ = QStringLiteral("0");
    std::unique_ptr<OpenItemFilter> filter_;
    QPointer<TQenAA4Form> filterDialog_;
    std::unique_ptr<MMemTable> printHead_, printLines_;
};

class TQenBCForm : public TQenACForm {
    Q_OBJECT
public:
    explicit TQenBCForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenACForm(ctx, QStringLiteral("2"), parent) {}
};

}  // namespace qen
