#pragma once
// The income and expense item editor (TQenExp1Form): a modal grid over INDX1 with the table edit
// bar (add, find, delete, save, cancel and the moves) and the account lookup of its rows.

#include <QDialog>

#include "expense/ExpenseItems.h"

class QPushButton;

namespace qen {

class CellExitGrid;
class MQueryWindow;

class TQenExp1Form : public QDialog {
    Q_OBJECT
public:
    TQenExp1Form(CompanyContext& ctx, QWidget* owner);
    ExpenseItems& items() { return items_; }
    CellExitGrid* MDBGrid = nullptr;
    MQueryWindow* QueryWinACCN = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr;

    // The account lookup of the current row: the chosen account goes into the row.
    bool lookUpAccount();
    // The rights the opening lookup gives: without adding the editor takes no new row, without
    // deleting it deletes none, without editing its grid is read-only.
    void setLookupRights(bool add, bool edit, bool remove);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool cellExit(const QString& field);
    void moveTo(int button);
    CompanyContext& ctx_;
    ExpenseItems items_;
    QString keyOnEntry_;
};

}  // namespace qen
