#pragma once
// The tick list of candidate documents shown by the advance and offset dialogs: a read-only grid
// over the caller's filled list, a "tick all" box, double-click to tick one row, F8 to take the
// ticked rows, Esc to cancel.

#include "DataSet.h"
#include "MForm.h"

class QGroupBox;
class QPushButton;

namespace qen {

class MMemDBGrid;

class TCandidateTickForm : public MForm {
    Q_OBJECT
public:
    TCandidateTickForm(CompanyContext& ctx, MMemTable& list, QWidget* owner);
    MMemDBGrid* Grid;
    QGroupBox* MGroupBox1;
    QPushButton* F8Btn;
    QPushButton* ExitBtn;
    int ShowModal();
    void F8BtnClick();
    void ExitBtnClick();
    void toggleRow(int row);
    void tickAll(bool on);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    MMemTable& list_;
};

// Shows the list modally; true on F8 with at least one row ticked.
bool RunCandidateTickList(CompanyContext& ctx, MMemTable& list, QWidget* owner);

}  // namespace qen
