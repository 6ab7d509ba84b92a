#pragma once
// The window of a bank document, deposit/withdrawal (TQenDcaForm) or transfer (TQenDcbForm): the
// head with its lookups, the lines grid with its totals, the account balance, the tool bar. The
// document's logic is BankDocument; this window binds its controls to it.

#include <QPointer>
#include <memory>

#include "MForm.h"
#include "bank/BankDocument.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MMemDBGrid;
class MQueryWindow;
class BankLinesView;

class TQenBankForm : public MForm {
    Q_OBJECT
public:
    ~TQenBankForm() override;
    BankDocument& document() { return *doc_; }

    HeadPanel* Head = nullptr;
    MMemDBGrid* BodyGrid = nullptr;
    QLabel *RateText = nullptr, *Total_Inc_lab = nullptr, *Total_Dec_lab = nullptr, *Dec_Amtn_Lab = nullptr;
    QPushButton *ToTal_KY_Amt_Lab = nullptr, *Voh_No_Edit = nullptr, *Bil_No_Edit = nullptr, *Cur_IDBtn = nullptr,
                *Chk_ManBtn = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *CopyBtn = nullptr;
    QComboBox* OPN_IDCombo = nullptr;

    bool add();
    bool save();
    bool remove();
    void escape();
    bool find();
    bool copy();
    void showBalance(bool evenZero);
    // The claim lookup of the claim-number field, then the tick list of its unpaid lines.
    void pickClaims();

protected:
    TQenBankForm(CompanyContext& ctx, TQenOutBankData& data, const QString& kind, QWidget* parent);
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void showState();
    void showTotals();
    void connectExit(const QString& field, std::function<bool(const QString& onEntry)> exit);
    void focusField(const QString& field);

    std::unique_ptr<BankDocument> doc_;
    TQenOutBankData& data_;
    BankLinesView* view_ = nullptr;
    MQueryWindow* claimLookup_ = nullptr;
    QLineEdit* accName_ = nullptr;
    QVariant cellOnEntry_;
};

class TQenDcaForm : public TQenBankForm {
    Q_OBJECT
public:
    TQenDcaForm(CompanyContext& ctx, TQenOutBankData& data, QWidget* parent = nullptr)
        : TQenBankForm(ctx, data, QStringLiteral("BT"), parent) {}
};

class TQenDcbForm : public TQenBankForm {
    Q_OBJECT
public:
    TQenDcbForm(CompanyContext& ctx, TQenOutBankData& data, QWidget* parent = nullptr)
        : TQenBankForm(ctx, data, QStringLiteral("BM"), parent) {}
};

}  // namespace qen
