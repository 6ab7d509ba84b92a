#pragma once
// The batch slip windows of notes on one frame: collection (TQenCC41Form), cash-in
// (TQenCc42Form), discount (TQenCc45Form) and cashing of notes payable (TQenCc421Form). The head,
// the note lines (only the note number is typed; the rest comes from the note), the totals, F5
// with the kind's selection dialog, and the save and delete through BatchSlip.

#include <QDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <memory>

#include "DataSet.h"
#include "Edits.h"
#include "MForm.h"
#include "MPrintWindow.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "notes/BatchSlip.h"

namespace qen {
namespace earlier {
class DefaultTemplateOption;
}

class TINV_MODELForm;

class BatchSlipWindow : public MForm {
    Q_OBJECT
public:
    BatchSlipWindow(CompanyContext& ctx, const QString& pcId, QWidget* parent = nullptr);

    BatchSlip slip;
    const BatchSlipKind& kind;

    MDateEdit* Pc_DD_Edit = nullptr;
    QLineEdit *Pc_No_edit = nullptr, *Bacc_No_edit = nullptr, *Voh_Id_Edit = nullptr, *Ref_No_Edit = nullptr,
              *SAL_NO_Edit = nullptr, *Rem_Edit = nullptr;
    // Discount slip only.
    QLineEdit *Dep_Edit = nullptr, *Amtn_Cas_Edit = nullptr, *Cas_Days_Edit = nullptr, *Amtn_Dif_Cas_Edit = nullptr,
              *Amtn_Chk_Rto_Edit = nullptr;
    QPushButton *Voh_No_Edit = nullptr, *Chk_ManBtn = nullptr;
    QLabel *Bacc_Name = nullptr, *ToTal_AmtN = nullptr, *ToTal_Rec = nullptr;
    QTableWidget* Tmp_Grid = nullptr;
    // Look-ups (F9).
    MQueryWindow *Bacc_Win = nullptr, *VHIDQueryWin = nullptr, *QWinSal_No = nullptr, *Dep_Win = nullptr,
                 *Chk_No_Win = nullptr;
    MPrintWindow* MPrintWindow1 = nullptr;
    // The window's options: a new slip after saving one, printing it; the cash-in slip's
    // department (Checkdep, Dept_NO).
    MPropertyWindow* MPropertyWindow1 = nullptr;
    earlier::DefaultTemplateOption* SelVohID_ = nullptr;  // the earlier edition's default template
    bool AddAfterAdd = true, PrintAfterAdd = false;
    void readOptions();
    QPushButton *PrintBtn = nullptr, *PropBtn = nullptr, *AddBtn = nullptr, *SaveBtn = nullptr, *DeleteBtn = nullptr, *CopyBtn = nullptr, *FilterBtn = nullptr, *PriorBtn = nullptr,
                *NextBtn = nullptr;

    // The tool bar's work.
    bool add();
    bool save();
    bool remove();
    bool showSlip(const QString& pcNo);
    bool move(int button);  // MHBKey::Prior, Next
    // The slip shown copied into a new one: today's date, no number, template, voucher or approval.
    bool copy();
    // The maker, approver and print mark of the slip shown; false for a new slip or a closed date.
    bool showOtherInfo();
    // The template lookup's edit button: the kind's voucher templates, one editor per window.
    void editTemplates();
    TINV_MODELForm* templateEditor() const;
    // F5: the selection dialog; false when it did not open.
    bool filter();
    // The print window's head and lines from the slip shown; false for a new slip.
    bool fillPrint();
    // F9 on a line: the note look-up offers the notes the slip may take; false when none was chosen.
    bool chooseNote();
    // A note number typed into line `row` (a new line past the end); false when refused.
    bool typeNote(int row, const QString& chkNo);
    // The dialog's notes replace the lines; false when one of them is refused (those before stay).
    bool replaceLines(const QStringList& notes);

    QString shownNumber() const { return storedNo_; }
    bool readOnly() const { return readOnly_; }
    const QVector<BatchSlipLine>& lines() const { return lines_; }
    // How a modal dialog is shown (tests drive it).
    std::function<int(QDialog&, std::function<int()> run)> runModal = [](QDialog&, std::function<int()> run) {
        return run();
    };

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void windowMessage(int message, const QString& text, int sender) override;

private:
    enum Column { ColChkNo, ColSts, ColCah, ColEnd, ColAmt, ColParty, ColAccount };
    QString text(int number) const;
    void fillGrid();
    void showTotals();
    void showHead(const BatchSlipHead& h);
    BatchSlipHead readHead() const;
    void setEditable(bool on);
    void setLookupConditions();
    void leaveDate();
    void leaveNumber();
    void leaveAccount();
    void leaveTemplate();
    void leaveAmount(QLineEdit* e);
    void cellEdited(int row, int column);
    bool needsAccount();
    QString amountText(const Decimal& d, int places) const;

    QVector<BatchSlipLine> lines_;
    std::unique_ptr<MMemTable> printHead_, printLines_;
    QPointer<TINV_MODELForm> templateEditor_;
    QString storedNo_;
    BatchSlipHead shown_;
    bool readOnly_ = false;
    bool filling_ = false;
    QDate dateOnEntry_;
    QString accountOnEntry_, templateOnEntry_, numberOnEntry_;
};

class TQenCC41Form : public BatchSlipWindow {
    Q_OBJECT
public:
    explicit TQenCC41Form(CompanyContext& ctx, QWidget* parent = nullptr) : BatchSlipWindow(ctx, QStringLiteral("R1"), parent) {}
};
class TQenCc42Form : public BatchSlipWindow {
    Q_OBJECT
public:
    explicit TQenCc42Form(CompanyContext& ctx, QWidget* parent = nullptr) : BatchSlipWindow(ctx, QStringLiteral("R2"), parent) {}
};
class TQenCc45Form : public BatchSlipWindow {
    Q_OBJECT
public:
    explicit TQenCc45Form(CompanyContext& ctx, QWidget* parent = nullptr) : BatchSlipWindow(ctx, QStringLiteral("R8"), parent) {}
};
class TQenCc421Form : public BatchSlipWindow {
    Q_OBJECT
public:
    explicit TQenCc421Form(CompanyContext& ctx, QWidget* parent = nullptr)
        : BatchSlipWindow(ctx, QStringLiteral("P2"), parent) {}
};

// The selection dialog of a slip window: one from/to pair of edits per range of the kind, the
// cash-in dialog's status choice, confirm (F8) and back (Esc). Its object name is its class.
class BatchSlipSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit BatchSlipSelectForm(BatchSlipWindow& slip);

    struct Range {
        QString column, caption;
        QLineEdit *from = nullptr, *to = nullptr;  // MDateEdit for a date range
    };
    QVector<Range> ranges;
    QComboBox* Chk_StsCBX = nullptr;
    QPushButton *SaveBtn = nullptr, *ExitBtn = nullptr;
    // The edit pair of a column ("CAH_DD" ...).
    Range* range(const QString& column);
    // Confirm: the lines replaced by what is found; true when the dialog closed.
    bool confirm();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString text(int number) const;
    BatchSlipWindow& slip_;
};

}  // namespace qen
