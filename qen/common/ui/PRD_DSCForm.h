#pragma once
// The two-list selection dialog: available entries on the left, chosen ones on the right, moved
// by the buttons between them, double clicks, Enter and drag and drop. SelectItemsDialog shows it.

#include <QPointer>

#include "MForm.h"
#include "common/TwoListSelection.h"

class QEventLoop;
class QListWidget;
class QPushButton;
class QToolButton;

namespace qen {

class TPRD_DSCForm : public MForm {
    Q_OBJECT
public:
    explicit TPRD_DSCForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TPRD_DSCForm() override;

    QListWidget* SrcList;
    QListWidget* DstList;
    QToolButton* IncludeBtn;
    QToolButton* IncAllBtn;
    QToolButton* ExcludeBtn;
    QToolButton* ExcAllBtn;
    QPushButton* F8Btn;
    QPushButton* ESCBtn;

    // Fills both lists (nothing selected) and gives them back.
    void setLists(const QList<ListEntry>& available, const QList<ListEntry>& chosen);
    const TwoListSelection& selection() const { return sel_; }
    // The format of the drag data between the two lists.
    static QString dragFormat();

    // Shows the window modally until F8 (mrOK), Esc or closing it (mrCancel).
    int ShowModal();

    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExcAllBtnClick();
    void SetButtons();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QListWidget* view(TwoListSelection::Side side) const;
    void render(TwoListSelection::Side side);
    void renderAll();
    bool listKey(TwoListSelection::Side side, QKeyEvent* e);
    bool listMouse(TwoListSelection::Side side, QEvent* e);
    bool formKey(QKeyEvent* e);
    TwoListSelection sel_;
    QPoint pressPos_;
    bool dragArmed_ = false, rendering_ = false;
};

// Shows the dialog over the lists of a selection; on F8 the selection takes both lists back.
bool RunSelectItemsForm(ItemSelection& selection);

}  // namespace qen
