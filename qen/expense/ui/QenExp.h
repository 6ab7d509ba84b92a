#pragma once
// The other expense bill window (TQENEXPForm) and its twin, the other income bill window
// (TQENEXRForm): the head with its lookups, the lines grid with the invoice, payment and terms
// dialogs of a line, the tool bar and the hand-over from other windows. Their logic is
// ExpenseBill; the windows bind their controls to it.

#include <QPointer>
#include <map>
#include <memory>

#include "MForm.h"
#include "expense/ExpenseBill.h"
#include "expense/QenAdData.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MMemDBGrid;
class MMemTable;
class MPrintWindow;
class MPropertyWindow;
class MQueryWindow;
class TINV_MODELForm;

class TQENEXPForm : public MForm {
    Q_OBJECT
public:
    TQENEXPForm(CompanyContext& ctx, TQENEXPDATA& data, QWidget* parent = nullptr)
        : TQENEXPForm(ctx, data, QStringLiteral("EP"), parent) {}
    ~TQENEXPForm() override;

    ExpenseBill& bill() { return *bill_; }

    HeadPanel* Head = nullptr;
    MMemDBGrid* BodyGrid = nullptr;
    QLabel *TotalLabel = nullptr;
    QLabel *AMTN_NETLabel = nullptr, *TAXLabel = nullptr;  // the opening bills' totals
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *CopyBtn = nullptr,
                *PrintBtn = nullptr, *PropBtn = nullptr;
    QPushButton *PCButton = nullptr, *DBExpBtn = nullptr, *Chk_ManBtn = nullptr;

    MPrintWindow* MPrintWindow1 = nullptr;
    MPropertyWindow* MPropertyWindow1 = nullptr;
    MQueryWindow* VHIDQueryWin = nullptr;
    MQueryWindow* QW_DEP = nullptr;
    // The source bills ("PC"); attached to no control (the expense window only).
    MQueryWindow* QueryWinPC_NO = nullptr;
    // The lookups of the grid's columns (F9 in the column), by field.
    std::map<QString, MQueryWindow*> columnLookups;
    // The voucher-template editor opened from the template lookup (one per window).
    TINV_MODELForm* templateEditor() const;

    bool add();
    bool find();
    bool save();
    bool remove();
    void escape();
    bool print();
    void otherInfoClick();
    // The lookup of the current grid cell; false when its column has none.
    bool lookUpCell();
    // The button of a grid cell (INV_NO, AMT_RP, PAY_REM) was pressed.
    void cellButton(int row, const QString& field);
    void invoiceClick();
    void paymentClick();
    void termsClick();
    // The item editor from the item lookup, opened on its highlighted item (none: its first row)
    // with the rights the lookup gives.
    void editItems(const MQueryWindow& lookup);

protected:
    TQENEXPForm(CompanyContext& ctx, TQENEXPDATA& data, const QString& bilId, QWidget* parent);
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void showState();
    void showTotals();
    void connectExit(const QString& field, std::function<bool()> exit);
    void focusField(const QString& field);
    void fillPrint();
    void readOptions();
    void buildColumnLookups();
    void editTemplates();

    std::unique_ptr<ExpenseBill> bill_;
    QString numberOnEntry_, depOnEntry_, staffOnEntry_;
    std::unique_ptr<MMemTable> printHead_;
    QPointer<TINV_MODELForm> templateEditor_;
    bool templateEnabled_ = false;  // WM_ENABLETEMPLATE came
};

class TQENEXRForm : public TQENEXPForm {
    Q_OBJECT
public:
    TQENEXRForm(CompanyContext& ctx, TQENEXPDATA& data, QWidget* parent = nullptr)
        : TQENEXPForm(ctx, data, QStringLiteral("ER"), parent) {}
};

// The opening payable (TQENBDForm) and receivable (TQENADForm) bill windows: the same window on
// the opening bills' data module.
class TQENBDForm : public TQENEXPForm {
    Q_OBJECT
public:
    TQENBDForm(CompanyContext& ctx, TQENADDATA& data, QWidget* parent = nullptr)
        : TQENEXPForm(ctx, data, QStringLiteral("EP"), parent) {}
};

class TQENADForm : public TQENEXPForm {
    Q_OBJECT
public:
    TQENADForm(CompanyContext& ctx, TQENADDATA& data, QWidget* parent = nullptr)
        : TQENEXPForm(ctx, data, QStringLiteral("ER"), parent) {}
};

}  // namespace qen
