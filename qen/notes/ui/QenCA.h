#pragma once
// The note entry windows: notes received from customers (TQenCaForm) and issued to suppliers
// (TQenCbForm, its twin). The head of one note with its lookups and lists, the history grid, the
// tool bar and the expected-cash-date dialog. The note's logic is NoteEntry; this window binds
// its controls to it.

#include <QPointer>
#include <memory>

#include "MForm.h"
#include "notes/NoteEntry.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MMemDBGrid;
class MPrintWindow;
class MPropertyWindow;
class TQenCA1Form;

// The message that saves the note shown and closes the window (receivable window only).
constexpr int WM_NOTESAVEANDCLOSE = 1087;

class TQenCaForm : public MForm {
    Q_OBJECT
public:
    TQenCaForm(CompanyContext& ctx, TQENOUTDATA& data, QWidget* parent = nullptr)
        : TQenCaForm(ctx, data, QStringLiteral("0"), parent) {}
    ~TQenCaForm() override;

    NoteEntry& entry() { return *entry_; }
    bool receivable() const { return side_ == u"0"; }

    HeadPanel* Head = nullptr;
    MMemDBGrid* Tf_grid = nullptr;
    QComboBox *Chk_Knd_Edit = nullptr, *Opn_ID_Edit = nullptr, *Int_Sts_edit = nullptr;
    QCheckBox* CASH_IDCHK = nullptr;
    QLabel *Chk_Sts_Edit = nullptr, *MLabel1 = nullptr, *Cah_DD_LAB = nullptr;
    QLineEdit* CusName = nullptr;
    QPushButton *CUR_IDBtn = nullptr, *Cah_DDBtn = nullptr, *Chk_ManBtn = nullptr, *Rpc_No_Edit = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *PrintBtn = nullptr,
                *CopyBtn = nullptr, *PropBtn = nullptr;
    MPropertyWindow* MPropertyWindow1 = nullptr;
    MPrintWindow* MPrintWindow1 = nullptr;
    bool AddAfterAdd = true, PrintAfterAdd = false;

    bool add();
    bool save();
    bool remove();
    void escape();
    bool find();
    void print();
    bool copy();
    void changeCashDate();  // Cah_DDBtn

protected:
    TQenCaForm(CompanyContext& ctx, TQENOUTDATA& data, const QString& side, QWidget* parent);
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void showState();
    void showCurrency();
    void updateButtons();
    void connectExit(const QString& field, std::function<bool()> exit);
    void focusField(const QString& field);
    void fillPrint();

    const QString side_;
    TQENOUTDATA& data_;
    std::unique_ptr<NoteEntry> entry_;
    std::unique_ptr<MMemTable> printHead_;
    QPointer<TQenCA1Form> cashDateDialog_;
    QString onEntry_;  // the value of the edit being left, as it was entered
    QString templateOnEntry_;
    bool filling_ = false;
};

class TQenCbForm : public TQenCaForm {
    Q_OBJECT
public:
    TQenCbForm(CompanyContext& ctx, TQENOUTDATA& data, QWidget* parent = nullptr)
        : TQenCaForm(ctx, data, QStringLiteral("1"), parent) {}
};

}  // namespace qen
