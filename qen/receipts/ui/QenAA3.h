#pragma once
// The other-accounts dialog over OtherAccounts: one class for the receipt (owner code "QenAA")
// and the payment ("QenBA"). OK (F8) checks and copies the lines, Cancel (Esc) leaves the
// working copy alone, F4 deletes a line, F9 or a double click on an account opens the lookup.

#include <QDialog>
#include <functional>

#include "receipts/OtherAccounts.h"

class QLabel;

namespace qen {

class MMemDBGrid;
class MQueryWindow;

class TQenAA3Form : public QDialog {
    Q_OBJECT
public:
    TQenAA3Form(CompanyContext& ctx, OtherAccounts& lines, const QString& ownerCode, QWidget* parent = nullptr);
    OtherAccounts& lines() const { return lines_; }
    QString OwnerCode;

    // Shows the dialog modally on the bill head (its side taken from OwnerCode); QDialog::Accepted
    // after a successful OK.
    int open(const OtherAccountsBill& head);
    // After OK: the bill window refreshes its totals and counts its head as changed.
    std::function<void()> onLinesChanged;

    MMemDBGrid* Grid = nullptr;
    QLabel* TotalLbl = nullptr;
    void confirm();       // OK
    void deleteLine();    // F4
    void chooseAccount(); // the account lookup for the current line

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void recalcTotal();
    void cellEntered(int row, const QString& field);
    CompanyContext& ctx_;
    OtherAccounts& lines_;
    MQueryWindow* accounts_ = nullptr;
    QString accountField_;  // field of the cell last entered
    QString accountOnEnter_;
    bool loading_ = false;
};

}  // namespace qen
