#pragma once
// The hub's modal dialogs on its selected note: one frame for the twelve status operations (the
// dialog's object name is its class, TQENCc2Form ... TQenCc17Form), with the fields only some of
// them ask, and the undo of the newest change (TQenCc12Form). OK runs the operation's service and
// writes the new status into the hub's row.

#include <QDialog>

#include "CompanyContext.h"
#include "notes/NoteChanges.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class MCurrencyEdit;
class MDateEdit;
class NoteHub;

class TQenCcOpForm : public QDialog {
    Q_OBJECT
public:
    TQenCcOpForm(CompanyContext& ctx, NoteHub& hub, NoteOperation op, QWidget* parent = nullptr);
    ~TQenCcOpForm() override;

    const NoteOperation op;
    QString textSet() const { return QLatin1String(NoteOperationOf(op).textSet); }
    QString billId() const;

    // Shows the dialog on the hub's row with its defaults; the dialog's result.
    int openOnRow();
    // Shown with the stored values of the note, for viewing: OK stays disabled.
    int view();
    bool viewing() const { return viewing_; }
    // Runs the checks and the operation; closes with OK when it is done.
    void save();

    QLineEdit *Chk_No_Edit = nullptr, *Amtn_Edit = nullptr, *Voh_ID_Edit = nullptr;
    MDateEdit* Trs_DD_Edit = nullptr;
    QPushButton* Voh_No_Edit = nullptr;
    QLineEdit *Bacc_No_Edit = nullptr, *Bacc_No_Name = nullptr;
    QLabel* Bacc_No_Lab = nullptr;
    QCheckBox* MCheckBox1 = nullptr;
    QLineEdit *Ct_Sup_Edit = nullptr, *Ct_Sup_Name = nullptr, *Ct_Bil_No_Edit = nullptr;
    MDateEdit* Ct_DD_Edit = nullptr;
    MCurrencyEdit* Chk_rto_Edit = nullptr;
    QLineEdit* Cas_Days_Edit = nullptr;
    MCurrencyEdit *Amtn_Cas_Edit = nullptr, *Amt_Cas_edit = nullptr, *Amtn_Dif_Cas_Edit = nullptr,
                  *Amt_Dif_Cas_Edit = nullptr, *AMTN_EDIT = nullptr;
    QLineEdit *SAL_NoEdit = nullptr, *SAL_Name = nullptr;
    QPushButton *SaveBtn = nullptr, *ExitBtn = nullptr;

    // The field checks on leaving a field; false: refused (message shown).
    bool checkTemplate();
    bool checkAccount();
    bool checkEndorsee();
    bool checkSalesperson();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void initialize();
    void accountShown(bool shown);
    void refocus(QWidget* w);

    CompanyContext& ctx_;
    NoteHub& hub_;
    bool viewing_ = false;
    QWidget* focusAfterMessage_ = nullptr;
};

class TQenCc12Form : public QDialog {
    Q_OBJECT
public:
    TQenCc12Form(CompanyContext& ctx, NoteHub& hub, QWidget* parent = nullptr);
    int openOnRow();
    void save();
    const NoteUndoPlan& plan() const { return plan_; }
    QLabel* MLabel1 = nullptr;
    QPushButton *SaveBtn = nullptr, *ExitBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    CompanyContext& ctx_;
    NoteHub& hub_;
    NoteUndoPlan plan_;
};

}  // namespace qen
