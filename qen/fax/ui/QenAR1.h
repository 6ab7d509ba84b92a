#pragma once
// The record dialog of the fax remittance entry (TQenAR1Form): the current advice's fields bound
// to the entry's table, the customer, bank-account and item-class lookups with their names, the
// kinds already stored, the currency dialog and the advice's other information. Leaving the date
// numbers a new advice, leaving the customer checks it and brings its currency, and typing the
// number of another stored advice moves to it.

#include <QDialog>
#include <QDate>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qen {

class FaxAdvices;
class HeadPanel;
class MDateEdit;
class MQueryWindow;

class TQenAR1Form : public QDialog {
    Q_OBJECT
public:
    TQenAR1Form(FaxAdvices& advices, QWidget* owner);
    ~TQenAR1Form() override;

    MDateEdit* PFAX_DD = nullptr;
    QLineEdit *PFAX_ID = nullptr, *PCus_No = nullptr, *PAmt = nullptr, *PAmtn = nullptr, *PBACC_NO = nullptr,
              *PPrd_No = nullptr;
    QLineEdit *Cus_Lab = nullptr, *BACC_Lab = nullptr, *PRD_Lab = nullptr, *Cur_Lab = nullptr;
    QComboBox* PRt_Knd = nullptr;
    QPushButton *Cur_IDBtn = nullptr, *Chk_ManBtn = nullptr;
    QPlainTextEdit* PRem = nullptr;
    QCheckBox* Cls_IDCHK = nullptr;
    MQueryWindow *CusQWin = nullptr, *IDXQWin = nullptr, *Bacc_Win = nullptr;

    // The kinds offered: those stored, and a new one once it was saved.
    void fillKindList();
    void addKind(const QString& kind);
    // Shows the current advice (names, currency, approval button).
    void showRecord();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void takeKind();
    void takeRemark();
    FaxAdvices& advices_;
    HeadPanel* panel_ = nullptr;
    QDate dateOnEntry_;
    QString numberOnEntry_, customerOnEntry_;
    QString itemChecked_, bankChecked_;  // the codes last checked on leaving their edits
    bool choosing_ = false;
};

// The lookups of the entry's customer, item-class and bank-account fields, with their captions.
struct FaxLookups {
    MQueryWindow *customers, *items, *banks;
};
FaxLookups MakeFaxLookups(FaxAdvices& advices, QWidget* parent);

}  // namespace qen
