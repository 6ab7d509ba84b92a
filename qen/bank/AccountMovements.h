#pragma once
// The account movement reports of the bank book: the detail (window QenDE) lists per account its
// opening balance, every movement of the period with a running balance and two total rows; the
// summary (window QenDG) gives one row per account with opening, in, out, closing and the number
// of movements in and out, and opens the detail of an account.
//
// Both read the bank book with the same rules: the opening balance counts every movement before
// the start date exactly once, the approved months before the start month from the monthly
// totals (SBAC) and the rest from the documents. Each run is one statement read forward: the
// opening passes and the period passes as sub-selects, names joined.

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "Database.h"
#include "FrameReport.h"
#include "Sql.h"

namespace qen {

// ---- the condition rules both reports share

// The departments of `column`: mode 1 one department with its sub-departments and the rows
// without a department, mode 0 the listed ones; nothing for every department.
Sql DepartmentFilter(CompanyContext& ctx, const QString& column, const QString& departments, int mode);
// The accounts of the list on `column`; nothing for a blank list.
Sql AccountFilter(const QString& column, const QString& accounts);
// Approval 1: approved heads only, 2: unapproved only, 0: nothing.
Sql ApprovalFilter(int approval);
// The SBAC rows of the opening balance of a period starting on `start` (all opening rows and the
// regular months before start's month), with " AND (...)".
Sql OpeningTotalsWindow(const QDate& start);
// The documents of the opening balance not in the totals, with " AND (...)": deposits and
// withdrawals on A.BB_DD and A.OPN_ID, transfers on `dateColumn`.
Sql OpeningDocumentWindow(int approval, const QDate& start, bool transfer, const QString& dateColumn);
// Regular movements dated from start to end, both days included.
Sql PeriodWindow(const QDate& start, const QDate& end, const QString& dateColumn, bool withOpeningFlag);

struct MovementConditions {
    QString departments = QStringLiteral("0000");
    int departmentMode = 1;
    bool pagePerAccount = true;  // BACCPAGE (detail)
    bool accountTotals = true;   // CHKSUM (detail)
    bool zeroBalances = false;   // AMTN_NULL (summary)
    int approval = 0;            // COMBOCHK: 0 all, 1 approved, 2 unapproved
    // On the window: the period as displayed and the ";"-separated accounts.
    QString from, to, accounts;
};

// Settings texts: the detail "departments,mode,BACCPAGE,CHKSUM,approval", the summary
// "departments,mode,AMTN_NULL,approval". A text without "," gives the defaults (the summary keeps
// its approval setting then).
QString MovementDetailSettingsText(const MovementConditions& c);
void ReadMovementDetailSettings(const QString& text, MovementConditions& c);
QString MovementSummarySettingsText(const MovementConditions& c);
void ReadMovementSummarySettings(const QString& text, MovementConditions& c);

// The summary's run marker in the parameter text it hands the detail.
inline constexpr const char* kSummaryRunMarker = "QenDGRunQenDE";
// "from,to,accounts,departments,mode,marker," as the summary sends it.
QString MovementParamText(const MovementConditions& c, const QString& account);
struct MovementParam {
    QString from, to, accounts, departments;
    int departmentMode = 1;
    QString marker;
};
// Nothing for an empty text.
std::optional<MovementParam> ParseMovementParam(const QString& text);

// The last account a run that shows its first rows reads (accounts without a code come first
// and are read too); every account when `last` is null. The rest of such a run reads the
// accounts from `from` on (after it, unless `fromIncluded`); every account when null.
struct AccountBound {
    QVariant last;
    QVariant from;
    bool fromIncluded = false;
    Engine engine = Engine::SQLite;
    // " AND ..." keeping `column` within the bounds; nothing without a bound.
    Sql within(const QString& column) const;
    // "MF_BAC A" or "TF_BAC B", read by its account index when there is a bound; with `join`,
    // followed by the join that reads the other table by its key.
    QString table(const char* nameAndAlias, bool join = false) const;
};

// What a run works with: the dates of the period once read, completed and put in order.
struct MovementPeriod {
    QDate start, end;
    QDate monthStart() const { return QDate(start.year(), start.month(), 1); }
};

// The shared part of both windows' logic: the frame, the conditions and the dates.
class AccountMovementReport : public FrameReport {
    Q_OBJECT
public:
    AccountMovementReport(CompanyContext& ctx, const QString& formRcId, QObject* parent = nullptr);
    MovementConditions conditions;

protected:
    // Completes an empty date with the first or last day of today's month and puts a reversed
    // range in order; nothing, after a message, when a date cannot be read.
    std::optional<MovementPeriod> readPeriod();
    // The period heading ("from ~ to").
    QString dateHead() const;
    // The condition dialog's department controls (ED_DEP with BTNDEP, COMBO_DEP) and approval.
    bool initShared(DialogControl& c, const QString& approvalSet);
    bool returnShared(const DialogControl& c);
    // Departments (of the head), accounts (of `accountColumn`), approval and, for the detail,
    // the user's visibility, on the documents A.
    Sql documentFilters(const QString& accountColumn, bool userFilter);
    // The opening passes of the period as one sub-select of (BACC_NO, AMTN, AMT).
    Sql openingRows(const MovementPeriod& p, bool userFilter, const AccountBound& bound = {});
    // A kind's period window with the filters, on the lines' account of the kind.
    Sql periodWindow(const MovementPeriod& p, bool transfer, bool userFilter);
    // `select` over the deposit and withdrawal lines (on the head's account) and the transfer
    // lines (on their own), each kind with its `window` (date window and filters, by kind): one
    // pass over the lines, or with a bound one arm per kind that reads its accounts by index.
    Sql lineRows(const QString& select, const std::function<Sql(bool transfer)>& window, const AccountBound& bound);
};

class AccountMovementDetail : public AccountMovementReport {
    Q_OBJECT
public:
    explicit AccountMovementDetail(CompanyContext& ctx, QObject* parent = nullptr);
    // FormCreate: the result and group-head fields, the column order.
    void show();
    // Amount view 0 local, 1 the account's currency: the shown columns of each pair change place.
    int amountView = 0;
    void setAmountView(int view);
    // A parameter text from the summary: sets the period, accounts and departments; true when
    // its marker asks for one run.
    bool takeParam(const QString& text);
    // The bill a double click on `field` of the current row opens: (kind, number); nothing when
    // the cell is empty or the column opens nothing.
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field);

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void makeTable() override;

private:
    // The bound of a run that shows its first rows, and whether accounts follow it; for the
    // rest of such a run, the accounts it left.
    AccountBound firstRowsBound(const MovementPeriod& p, bool& laterAccounts);
    // Where the rest of the last first-rows run begins: its rows before `keptRows` stay.
    struct Rest {
        QVariant from;
        bool fromIncluded = false;
        int keptRows = 0;
    };
    std::optional<Rest> rest_;
    QString typeCaption(const QString& typeId, const QString& bilNo) const;
};

class AccountMovementSummary : public AccountMovementReport {
    Q_OBJECT
public:
    explicit AccountMovementSummary(CompanyContext& ctx, QObject* parent = nullptr);
    // FormShow: the graph and result fields, the field lists.
    void show();
    // The parameter text that opens the detail of the current row's account.
    QString detailParam();

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void makeTable() override;
};

}  // namespace qen
