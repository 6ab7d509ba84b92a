#pragma once
// The income and expense item editor (TQenExp1Form): a modal grid over INDX1 with the table edit
// bar's save and cancel.

#include <QDialog>

#include "expense/ExpenseItems.h"

namespace qen {

class MMemDBGrid;

class TQenExp1Form : public QDialog {
    Q_OBJECT
public:
    TQenExp1Form(CompanyContext& ctx, QWidget* owner);
    ExpenseItems& items() { return items_; }
    MMemDBGrid* MDBGrid = nullptr;

private:
    ExpenseItems items_;
    QString keyOnEntry_;
};

}  // namespace qen
