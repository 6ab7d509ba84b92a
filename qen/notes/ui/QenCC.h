#pragma once
// The note status hub (TQenCcForm): the filters of one side's notes, the list of those that
// match (a snapshot), the operation buttons the selected note's status enables, the undo, the
// note's entry window and history, and its settings (TQenCC1Form). The history of one note is
// TQenCc14Form.

#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>

#include "MForm.h"
#include "notes/NoteHub.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qen {

class MDateEdit;
class MMemDBGrid;
class MPrintWindow;
class TQenCc12Form;
class TQenCcOpForm;

class TQenCC1Form : public QDialog {
    Q_OBJECT
public:
    TQenCC1Form(CompanyContext& ctx, QWidget* parent = nullptr);
    QComboBox *Index_Box = nullptr, *Chk_Man_Box = nullptr;
    QRadioButton *Cah_DD_Btn = nullptr, *END_DD_Btn = nullptr, *Rcv_DD_Btn = nullptr, *Trs_DD_Btn = nullptr;
    MDateEdit *F_DD_Edit = nullptr, *E_DD_Edit = nullptr;
    QPushButton *SaveBtn = nullptr, *ExitBtn = nullptr;
    int dateKind() const;  // the first checked date button; -1 when none
    void save();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    CompanyContext& ctx_;
};

class TQenCcForm : public MForm {
    Q_OBJECT
public:
    TQenCcForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenCcForm() override;

    NoteHub& hub() { return *hub_; }

    QComboBox *Chk_ID_Edit = nullptr, *Chk_Sts_Edit = nullptr, *Chk_Knd_Box = nullptr;
    MDateEdit *F_DD_Edit = nullptr, *E_DD_Edit = nullptr;
    QLabel *End_DD_Lab = nullptr, *Cus_Lab = nullptr, *Cus_Name_Lab = nullptr, *Bacc_Name_Lab = nullptr;
    QLineEdit *Cus_No_Edit = nullptr, *Bacc_No_edit = nullptr;
    QPushButton *F3Btn = nullptr, *HTBtn = nullptr, *XgBtn = nullptr, *LSBtn = nullptr, *DyBtn = nullptr, *SDBtn = nullptr,
                *ExitBtn = nullptr;
    QPushButton* opButtons[kNoteOperationCount] = {};
    MMemDBGrid* Mf_Grid = nullptr;
    QLabel *ToTal_Rec = nullptr, *ToTal_AmtN = nullptr;
    TQenCC1Form* settings = nullptr;
    MPrintWindow* MPrintWindow1 = nullptr;

    void queryNotes();                      // F3
    void enableOperations();
    void runOperation(NoteOperation op);   // an operation button
    void undo();                            // HTBtn
    void modify();                          // XgBtn
    void showHistory();                     // LSBtn
    void viewStored();                      // Ctrl+B
    void removeListRow();                   // Ctrl+D
    void changeSide(int side);
    void openSettings();
    void printList();                       // F7
    // The heading lines of the printed list.
    QStringList printHeadings();
    // The dialog of an operation, made on first use.
    TQenCcOpForm& dialog(NoteOperation op);
    TQenCc12Form& undoDialog();
    // What the dialogs' modal runs do; tests replace it to drive an open dialog.
    std::function<int(QDialog&, std::function<int()> run)> runModal = [](QDialog&, std::function<int()> run) { return run(); };

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void captionSide();
    void showTotals();
    bool checkCustomer();
    bool checkAccount();

    void fillPrint();

    std::unique_ptr<NoteHub> hub_;
    std::unique_ptr<MMemTable> printHead_;
    std::map<int, QPointer<TQenCcOpForm>> dialogs_;
    QPointer<TQenCc12Form> undo_;
};

class TQenCc14Form : public QWidget {
    Q_OBJECT
public:
    TQenCc14Form(CompanyContext& ctx, NoteHub& hub, QWidget* parent = nullptr);
    QLineEdit *Chk_No_Edit = nullptr, *Cus_Name_Edit = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton *DSPBTN = nullptr, *ExitBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void openCell(int row, int column);
    CompanyContext& ctx_;
    QString chkId_, chkNo_;
};

}  // namespace qen
