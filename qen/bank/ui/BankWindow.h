#pragma once
// The window of a bank document, deposit/withdrawal (TQenDcaForm) or transfer (TQenDcbForm): the
// head with its lookups, the lines grid with its totals, the account balance, the tool bar. The
// document's logic is BankDocument; this window binds its controls to it.

#include <QHash>
#include <QPointer>
#include <memory>

#include "MForm.h"
#include "bank/BankDocument.h"

class QComboBox;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MMemDBGrid;
class MMemTable;
class MPrintWindow;
class MPropertyWindow;
class MQueryWindow;
class BankLinesView;
class TQenDcb1Form;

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
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *CopyBtn = nullptr,
                *PrintBtn = nullptr, *PropBtn = nullptr;
    QComboBox* OPN_IDCombo = nullptr;
    // The head currency's name; transfer: the caption of the total transferred in.
    QLabel *CurName = nullptr, *MLabel16 = nullptr;
    MPrintWindow* MPrintWindow1 = nullptr;
    MPropertyWindow* MPropertyWindow1 = nullptr;
    bool AddAfterAdd = true, PrintAfterAdd = false;

    bool add();
    bool save();
    bool remove();
    void escape();
    bool find();
    bool copy();
    void showBalance(bool evenZero);
    // The claim lookup of the claim-number field, then the tick list of its unpaid lines.
    void pickClaims();
    // The claim or claims the document pays opened (several: one chosen from their list).
    void openClaims();
    // The print of the shown document: fillPrint() lays it out, print() previews it and marks
    // the document printed once it went to the printer.
    void fillPrint();
    void print();
    void properties();
    // The button a line cell shows while current (a lookup, the foreign-amount adjustment, the
    // invoice); F9 presses it.
    bool hasCellButton(int row, const QString& field) const;
    void pressCellButton(int row, const QString& field);
    QRect cellButtonRect(const QModelIndex& index) const;
    // The caption of the foreign amount: the currency's name, else the default.
    QString amountCaption() const;
    TQenDcb1Form* adjustDialog() const;

protected:
    TQenBankForm(CompanyContext& ctx, TQenOutBankData& data, const QString& kind, QWidget* parent);
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void showState();
    void showTotals();
    void showCaptions();
    void showHeadNames();
    QString localCaption() const;
    void showLineCaption();
    QString currencyName(const QString& cur, bool* found = nullptr) const;
    QString lineName(const QString& field, const QString& code) const;
    void lookUpCell(const QString& field);
    void adjustLine();
    void openLineInvoice();
    void connectExit(const QString& field, std::function<bool(const QString& onEntry)> exit);
    void focusField(const QString& field);

    std::unique_ptr<BankDocument> doc_;
    TQenOutBankData& data_;
    BankLinesView* view_ = nullptr;
    MQueryWindow* claimLookup_ = nullptr;
    QLineEdit* accName_ = nullptr;
    QVariant cellOnEntry_;
    QHash<QString, MQueryWindow*> cellLookups_;
    std::unique_ptr<MMemTable> printHead_, printLines_;
    QPointer<TQenDcb1Form> adjust_;
    QHash<QString, QLineEdit*> headNames_;
    mutable QHash<QString, QString> names_;  // line codes' names shown in the grid
};

// An amount of the deposit/withdrawal lines as its cell draws it: wider than the room it has, a
// row of "*" as long as its text.
QString FittedAmountText(const QString& text, const QFontMetrics& metrics, int room);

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
