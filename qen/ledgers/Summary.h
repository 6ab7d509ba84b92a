#pragma once
// The receivable and payable summaries (windows QenAG and QenBG): per customer (supplier), per
// salesman and customer, or per area and customer, what was open at the start of a period, the
// items of the period with what was cleared on them in it and what is still open, the write-off
// documents of the period, a subtotal per group (or per group and currency) and a grand total.
//
// The run is set-based: one grouped statement gives the opening balances with what the write-off
// lines cleared of each item before and within the period; one gives the write-off lines of the
// period in document order (which also give what each item had cleared in the period), one the
// items of the period; names come in batches. A line belongs to an item by the item's full key.
// A run by party without members under heads first reads the parties up to a bound key, each
// whole; the rest is read on demand.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "FrameReport.h"

namespace qen {

struct SummaryConditions {
    int view = 0;  // 0 by party, 1 by salesman and party, 2 by area and party
    QString departments = QStringLiteral("0000");  // "0000": every department
    int departmentMode = 1;
    bool listSettled = true;    // CHK_INT
    int dateBasis = 0;          // COMBODATE: 0 bill date, 1 due date
    bool pagePerGroup = true;   // CHKPAGE
    bool includeSubordinates = true;
    bool listReceipts = false;  // CHKAMTN_RCV
    QString currency;
    int approval = 0;           // COMBOCHK: 0 all, 1 approved only, 2 unapproved only
    bool perCurrency = false;   // CHK_CUR_ID

    // Panel values (not saved).
    QString periodFrom, periodTo;      // date texts as typed
    QString customerFrom, customerTo;  // views 0 and 2
    QString salesmen;                  // view 1, ";"-separated
    QString areas;                     // view 2, ";"-separated
};

// view, departments, department mode, settled, basis, page, subordinates, receipts, currency,
// approval, per currency.
QString SummarySettingsText(const SummaryConditions& c);
// The view comes from the frame; a text without "," gives the defaults (the approval filter
// keeps its value). Fields that are missing take their defaults.
void ReadSummarySettings(const QString& text, int view, SummaryConditions& c);

class SummaryReport : public FrameReport {
    Q_OBJECT
public:
    enum class Side { Receivable = 1, Payable = 2 };
    SummaryReport(CompanyContext& ctx, Side side, QObject* parent = nullptr);
    ~SummaryReport() override;

    Side side() const { return side_; }
    QString rightsCode() const;  // "UAH" / "UBH"
    SummaryConditions conditions;

    // FormShow: the result and page-head tables and the view's layout.
    void show();
    // The caption of the period label: 10001, or 10002 once the dialog confirmed the due-date basis.
    QString periodLabel() const { return text(periodLabel_); }
    QString dateField() const;  // "BIL_DD" / "PAY_DD"
    // The first result column of the view's group ("CUS_UP", "SAL_NO", "AREA_NO").
    QString groupField() const;

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineResultFields();
    void layoutView();

    Side side_;
    bool defined_ = false;
    bool dateSecond_ = false;  // the dialog put the basis date second
    int periodLabel_ = 10001;
};

}  // namespace qen
