#pragma once
// The foreign-amount adjustment of a transfer line: the adjustment the line has is shown with four
// decimals; F8 replaces it by the one typed (the line's amount moves by the difference), Esc
// leaves the line as it was.

#include <QDialog>

class QLineEdit;

namespace qen {

class BankDocument;

class TQenDcb1Form : public QDialog {
    Q_OBJECT
public:
    TQenDcb1Form(BankDocument& doc, QWidget* parent = nullptr);
    QLineEdit* AdjustEdit = nullptr;
    void confirm();

protected:
    void keyPressEvent(class QKeyEvent* e) override;

private:
    BankDocument& doc_;
};

}  // namespace qen
