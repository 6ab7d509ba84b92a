#pragma once
// The payables clearing simulation window (TQenBRForm, "CM"): the head with the supplier, the mode
// of the uncleared amount and the suggested payment kinds, the grid of the supplier's open items
// with what each is to clear, and the save and delete through SimulationBill. A simulation a
// payment has taken over is shown read-only, with the payment's number on its button.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "Edits.h"
#include "MForm.h"
#include "common/ui/BillWindowParts.h"
#include "writeoff/Simulation.h"

namespace qen {

class MPrintWindow;
class MPropertyWindow;
class MQueryWindow;

class TQenBRForm : public MForm {
    Q_OBJECT
public:
    explicit TQenBRForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenBRForm() override;

    MDateEdit* RP_ML_DD = nullptr;
    QLineEdit *RP_ML_NO = nullptr, *CUS_NO = nullptr, *DEP = nullptr, *USR_NO = nullptr, *BAT_NO = nullptr, *REM = nullptr;
    QLineEdit *CusName = nullptr, *DepName = nullptr, *SalName = nullptr;
    QComboBox* CAL_IDBox = nullptr;
    QCheckBox *CACC_ID = nullptr, *BACC_ID = nullptr, *CHK_ID = nullptr, *OTH_ID = nullptr, *DF_ID = nullptr, *IRP_ID = nullptr;
    QLabel *Cur_IDText = nullptr, *AmtnTotal = nullptr, *Amtn_ClsEDTotal = nullptr, *Amtn_ClsTotal = nullptr,
           *AMTN_UNCLSTotal = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *SaveBtn = nullptr, *DeleteBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *PrintBtn = nullptr,
                *CopyBtn = nullptr, *PropBtn = nullptr, *Cur_IDBtn = nullptr, *Chk_ManBtn = nullptr, *RP_NOBtn = nullptr,
                *F12Btn = nullptr;
    MQueryWindow* QWinMF_ARP = nullptr;
    MPrintWindow* MPrintWindow1 = nullptr;
    MPropertyWindow* PropWin = nullptr;
    BillFind MFindWindow1;

    enum Column {
        ColArpNo, ColBilDd, ColAmtn, ColAmt, ColClsed, ColAmtClsed, ColCls, ColAmtCls, ColUncls, ColAmtUncls, ColRem,
        ColMlClsed, ColAmtMlClsed, ColBilNo, ColInvNo, ColPayDd, ColBatNo, ColUnsh, ColCount
    };

    bool add();
    bool save();
    bool remove();
    bool find();
    bool copy();
    void print();
    void properties();
    void currencyClick();
    void otherInfoClick();
    void switchColumns();  // F12
    bool showSimulation(const QString& no);
    // The supplier's open items again, the lines with an amount kept in front.
    void loadLines(bool takeSupplierCurrency);
    void pickItems();
    bool locked() const { return locked_; }
    bool foreignView() const { return foreign_; }
    QString shownNumber() const { return head_.no; }
    const QVector<SimulationLine>& lines() const { return lines_; }
    // The rights the tool bar works with: the user's, less update and delete while locked.
    QString barRights() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void readOptions();
    QString calId() const { return CAL_IDBox->currentIndex() == 1 ? QStringLiteral("2") : QStringLiteral("1"); }
    void modeChanged();
    void fillGrid();
    void showTotals();
    void showNames();
    void showCurrency();
    void takeSupplierCurrency();
    void showState();
    void refresh();     // every part of the window from head_ and lines_
    void peekNumber();  // the series' next number for the date, shown
    bool leaveDate();
    bool leaveSupplier();
    bool leaveMaster(QLineEdit* edit, const char* table, const char* key, int msgIndex);
    void cellEdited(int row, int column);
    bool takeItem(const QString& arpNo);
    void openSource(int row);
    void fillPrint();
    SimulationHead headFromScreen() const;
    bool operation(const std::function<void()>& body);
    QString amountText(const Decimal& d, bool foreign) const;

    SimulationBill bill_;
    SimulationHead head_;  // as shown: stored, or the new one being entered
    QVector<SimulationLine> lines_;
    QDate dateOnEntry_;
    bool filling_ = false, foreign_ = false, locked_ = false, addAfterAdd_ = true, currencyShown_ = false;
    QString sortFld_ = QStringLiteral("0");
    std::unique_ptr<MMemTable> printHead_, printLines_;
};

}  // namespace qen
