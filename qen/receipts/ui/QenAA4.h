#pragma once
// The open-item filter dialog over OpenItemFilter: the party, the product, category and date
// conditions and OK (F8) / Cancel (Esc). A caller that runs it unshown calls filter().run().

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qen {

class CompanyContext;
class MDateEdit;
class MQueryWindow;
class OpenItemFilter;

class TQenAA4Form : public QDialog {
    Q_OBJECT
public:
    TQenAA4Form(CompanyContext& ctx, OpenItemFilter& filter, QWidget* parent = nullptr);
    OpenItemFilter& filter() const { return filter_; }

    QLabel* MLabel2 = nullptr;       // caption of the party field, set by the caller
    QLineEdit* Cus_NoEdit = nullptr;
    QLabel* Cus_NoLbl = nullptr;     // the party's short name
    QCheckBox *Chk1 = nullptr, *Chk2 = nullptr, *Chk3 = nullptr, *Chk4 = nullptr, *Chk5 = nullptr;
    QLineEdit *BPrd_No = nullptr, *EPrd_No = nullptr, *BName = nullptr, *BSPC = nullptr, *BIdx = nullptr, *EIdx = nullptr;
    QComboBox *Prd_NameBox = nullptr, *Prd_SPCBox = nullptr;
    MDateEdit *B_DD = nullptr, *E_DD = nullptr;

    // OK: the conditions into the filter, the run, and the dialog closed with Accepted when it ran
    // (Rejected after the message of an empty party).
    void confirm();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void loadConditions();
    void saveConditions();
    void enableEdits();
    CompanyContext& ctx_;
    OpenItemFilter& filter_;
};

}  // namespace qen
