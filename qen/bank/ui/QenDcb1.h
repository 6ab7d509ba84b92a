#pragma once
// The foreign-amount adjustment of a transfer line: the receiving account's number, the line's
// currency caption and the adjustment the line has, with four decimals; F8 replaces it by the one
// typed (the line's amount moves by the difference), Esc leaves the line as it was. The transfer
// window keeps one and prepares it for the current line before each use.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class BankDocument;

class TQenDcb1Form : public QDialog {
    Q_OBJECT
public:
    TQenDcb1Form(BankDocument& doc, QWidget* parent = nullptr);
    QLabel *AmountLabel = nullptr, *AccountText = nullptr, *CurrencyText = nullptr;
    QLineEdit* AdjustEdit = nullptr;
    QPushButton *SaveBtn = nullptr, *CancelBtn = nullptr;
    // Shows the current line: its account, the currency caption given and its adjustment.
    void prepare(const QString& currencyCaption);
    void confirm();

protected:
    void keyPressEvent(class QKeyEvent* e) override;

private:
    BankDocument& doc_;
};

}  // namespace qen
