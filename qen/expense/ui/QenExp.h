#pragma once
// The other expense bill window (TQENEXPForm) and its twin, the other income bill window
// (TQENEXRForm): the head with its lookups, the lines grid with the invoice, payment and terms
// dialogs of a line, the tool bar and the hand-over from other windows. Their logic is
// ExpenseBill; the windows bind their controls to it.

#include <QPointer>
#include <memory>

#include "MForm.h"
#include "expense/ExpenseBill.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MMemDBGrid;

class TQENEXPForm : public MForm {
    Q_OBJECT
public:
    TQENEXPForm(CompanyContext& ctx, TQENEXPDATA& data, QWidget* parent = nullptr)
        : TQENEXPForm(ctx, data, QStringLiteral("EP"), parent) {}
    ~TQENEXPForm() override;

    ExpenseBill& bill() { return *bill_; }

    HeadPanel* Head = nullptr;
    MMemDBGrid* BodyGrid = nullptr;
    QLabel *TotalLabel = nullptr;
    QPushButton *AddBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr, *FirstBtn = nullptr,
                *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *CopyBtn = nullptr;
    QPushButton *PCButton = nullptr, *DBExpBtn = nullptr, *Chk_ManBtn = nullptr;
    QPushButton *LineAddBtn = nullptr, *LineDeleteBtn = nullptr, *InvoiceBtn = nullptr, *PaymentBtn = nullptr,
                *TermsBtn = nullptr, *ItemsBtn = nullptr;

    bool add();
    bool save();
    bool remove();
    void escape();
    void invoiceClick();
    void paymentClick();
    void termsClick();
    void itemsClick();

protected:
    TQENEXPForm(CompanyContext& ctx, TQENEXPDATA& data, const QString& bilId, QWidget* parent);
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void showState();
    void connectExit(const QString& field, std::function<bool()> exit);
    void focusField(const QString& field);

    std::unique_ptr<ExpenseBill> bill_;
    QString numberOnEntry_, depOnEntry_, staffOnEntry_;
};

class TQENEXRForm : public TQENEXPForm {
    Q_OBJECT
public:
    TQENEXRForm(CompanyContext& ctx, TQENEXPDATA& data, QWidget* parent = nullptr)
        : TQENEXPForm(ctx, data, QStringLiteral("ER"), parent) {}
};

}  // namespace qen
