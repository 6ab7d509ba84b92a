#pragma once
// The batch write-off windows: receivables (TQenACForm, "CR") and payables (TQenBCForm, "CP").
// The head, the receipt list (chosen lines give the received total), the item grid (what each
// open item gets), F5 spreads the received total over the grid, and the save and delete go
// through WriteOffBill.

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "MForm.h"
#include "writeoff/WriteOffBill.h"
#include "writeoff/WriteOffLists.h"

namespace qen {

class TQenACForm : public MForm {
    Q_OBJECT
public:
    explicit TQenACForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenACForm(ctx, QStringLiteral("1"), parent) {}

    QDateEdit* CLS_DD = nullptr;
    QLineEdit *CLS_NO = nullptr, *CUS_NO = nullptr, *BAT_NO = nullptr, *REM = nullptr;
    QTableWidget *RPGrid = nullptr, *Grid = nullptr;
    QCheckBox *MCheckBox1 = nullptr, *IsBackAmtn = nullptr;
    QLabel *RcvTotal = nullptr, *AmtnTotal = nullptr, *Amtn_ClsTotal = nullptr, *AMTN_UNCLSTotal = nullptr;
    QPushButton *AddBtn = nullptr, *SaveBtn = nullptr, *DeleteBtn = nullptr, *AllocBtn = nullptr;

    bool add();
    bool save();
    bool remove();
    void allocate();  // F5
    bool showBill(const QString& clsNo);
    void loadParty();  // the customer or batch changed: both lists again
    void toggleReceipt(int row);
    QString shownNumber() const { return shownNo_; }

protected:
    TQenACForm(CompanyContext& ctx, const QString& side, QWidget* parent);
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum ItemColumn { ColArpNo, ColBilDd, ColAmtn, ColOther, ColCls, ColUncls, ColRem };
    void fillReceipts();
    void fillItems();
    void showTotals();
    void cellEdited(int row, int column);
    QString amountText(const Decimal& d) const;

    const QString side_;
    WriteOffBill bill_;
    QVector<WriteOffReceiptRow> receipts_;
    QVector<WriteOffGridLine> lines_;
    QString shownNo_;
    bool filling_ = false;
};

class TQenBCForm : public TQenACForm {
    Q_OBJECT
public:
    explicit TQenBCForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenACForm(ctx, QStringLiteral("2"), parent) {}
};

}  // namespace qen
