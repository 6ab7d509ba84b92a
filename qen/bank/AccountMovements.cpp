/*
 * Builds two reports on the movements of bank accounts: a detail with an opening row, the
 * movements and a running balance per account, and a summary with one row per account and chart
 * rows. Both take their period from readPeriod and join the same SQL pieces: openingRows for what
 * stood before the period, lineRows for deposits, withdrawals and transfer lines, and a select on
 * the transfer heads for money going out. The detail can stop after its first rows and notes in
 * rest_ where the next run goes on. The summary's detailParam text is what the detail's takeParam
 * reads.
 */
#include "bank/AccountMovements.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "common/ConditionBuilders.h"
#include "common/FirstRowsRest.h"
#include "common/ReportLookups.h"
#include "common/Rights.h"

namespace qen {

namespace {
QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
// A null and an empty CHK_MAN both count as not approved. The outer brackets are needed because
// ApprovalFilter puts NOT in front.
const QString kUnapproved = QStringLiteral("(A.CHK_MAN IS NULL OR A.CHK_MAN = '')");
// The null test keeps documents without a flag; the comparison alone would give null for them and
// drop the row.
const QString kNotOpening = QStringLiteral("(A.OPN_ID IS NULL OR A.OPN_ID <> 'T')");
const QString kLineJoin = QStringLiteral(" FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO");
// The account a line moves: the head's for a deposit or withdrawal, its own for a transfer.
const QString kLineAccount = QStringLiteral("CASE WHEN A.BB_ID = 'BT' THEN A.BACC_NO ELSE B.BACC_NO END");
// A line's sign: '+' and transfer lines bring money in.
const QString kLineIn = QStringLiteral("(A.BB_ID = 'BM' OR B.ADD_ID = '+')");
// Limited to BT because a transfer's outgoing side is taken from its head, not from its lines. A
// BT line of 80 with '-' gives 0 in and 80 out.
const QString kLineOut = QStringLiteral("(A.BB_ID = 'BT' AND B.ADD_ID = '-')");

// A text without a letter or digit counts as blank, so separators left in an empty date, as in '
// -  -  ', do not pass for a date.
bool blankDate(const QString& text) {
    for (QChar ch : text)
        if (ch.isLetterOrNumber()) return false;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- condition rules

Sql DepartmentFilter(CompanyContext& ctx, const QString& column, const QString& departments, int mode) {
    return DepartmentConditionSql(ctx, column, departments, mode);
}

Sql AccountFilter(const QString& column, const QString& accounts) {
    if (accounts.trimmed().isEmpty()) return {};
    return AddInListCondition(column, accounts);
}

// 1 keeps approved documents, 2 unapproved ones, other values both. The query has to give the
// document head the alias A.
Sql ApprovalFilter(int approval) {
    if (approval == 1) return Sql(QStringLiteral(" AND NOT ") + kUnapproved);
    if (approval == 2) return Sql(QStringLiteral(" AND ") + kUnapproved);
    return {};
}

// Takes the monthly totals before the start's own month, besides the opening rows, which count
// whatever their period. For a start of 2024-03-15 these are the years before 2024 and months 1
// and 2 of 2024; March 1 to 14 has to come from the documents, which OpeningDocumentWindow
// selects.
Sql OpeningTotalsWindow(const QDate& start) {
    return Sql(QStringLiteral(" AND (OPN_ID = 'T' OR ((OPN_ID IS NULL OR OPN_ID <> 'T') AND "
                              "(YEARS < ? OR (YEARS = ? AND MONTHS >= 1 AND MONTHS < ?))))"),
               {start.year(), start.year(), start.month()});
}

// Picks the documents the opening needs beyond the monthly totals, which are taken to hold
// approved documents only. With a start of 2024-03-15, approval 1 needs just March 1 to 14, as
// older ones are in the totals. Approval 2 goes without totals and so needs what lies before the
// 15th, however old. Without a filter, unapproved documents before March 1 join those of March 1
// to 14. A start on the 1st leaves the month's range empty.
Sql OpeningDocumentWindow(int approval, const QDate& start, bool transfer, const QString& dateColumn) {
    const QDate m1(start.year(), start.month(), 1);
    const QString d = transfer ? dateColumn : QStringLiteral("A.BB_DD");
    const QString inMonth = QStringLiteral("(%1 >= ? AND %1 < ?)").arg(d);
    // OPN_ID is looked at only for deposits and withdrawals, further down: there an unapproved
    // opening document counts whatever its date, while an approved one is left to the totals.
    if (transfer) {
        if (approval == 2) return Sql(QStringLiteral(" AND %1 < ?").arg(d), {at(start)});
        if (approval == 1) return Sql(QStringLiteral(" AND ") + inMonth, {at(m1), at(start)});
        return Sql(QStringLiteral(" AND ((%1 AND %2 < ?) OR %3)").arg(kUnapproved, d, inMonth), {at(m1), at(m1), at(start)});
    }
    if (approval == 2) return Sql(QStringLiteral(" AND (A.OPN_ID = 'T' OR A.BB_DD < ?)"), {at(start)});
    if (approval == 1) return Sql(QStringLiteral(" AND %1 AND %2").arg(kNotOpening, inMonth), {at(m1), at(start)});
    return Sql(QStringLiteral(" AND ((%1 AND (A.OPN_ID = 'T' OR A.BB_DD < ?)) OR (%2 AND %3))").arg(kUnapproved, kNotOpening, inMonth),
               {at(m1), at(m1), at(start)});
}

// The end is the midnight after the last day, so a document stamped 15:30 on that day is still in.
// The opening flag test names alias A, so firstRowsBound, whose tables have no alias, does without
// it.
Sql PeriodWindow(const QDate& start, const QDate& end, const QString& dateColumn, bool withOpeningFlag) {
    Sql sql(QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(RequireFieldName(dateColumn)), {at(start), at(end.addDays(1))});
    if (withOpeningFlag) sql.add(QStringLiteral(" AND ") + kNotOpening);
    return sql;
}

// ---------------------------------------------------------------- settings and parameters

namespace {
QString firstCode(const QString& list) { return list.section(u';', 0, 0).trimmed(); }
// Mode 1 works with a single department, so '0100;0200' is saved as '0100' in mode 1 and whole in
// mode 0.
QString savedDepartments(const MovementConditions& c) {
    return c.departmentMode == 1 ? firstCode(c.departments) : c.departments.trimmed();
}
}  // namespace

// The fields are known by position: departments, mode, page per account, account totals, approval.
// Department 0000 in mode 1 with totals and no pages gives '0000,1,0,1,0'. Departments are
// separated by ';', because a ',' among them would shift the fields that follow.
QString MovementDetailSettingsText(const MovementConditions& c) {
    return QStringList{savedDepartments(c), QString::number(c.departmentMode), c.pagePerAccount ? "1" : "0",
                       c.accountTotals ? "1" : "0", QString::number(c.approval)}
        .join(u',');
}

namespace {
// Resets the departments and their mode; the fields of a text with a "," (empty otherwise) with
// the departments and the mode read from the first two.
QStringList readDepartmentFields(const QString& text, MovementConditions& c) {
    const MovementConditions defaults;
    c.departments = defaults.departments;
    c.departmentMode = defaults.departmentMode;
    if (!text.contains(u',')) return {};
    QStringList f = text.split(u',');
    for (QString& x : f) x = x.trimmed();
    while (f.size() < 5) f << QString();
    // A text like ',0' keeps the default department but takes mode 0; for the mode, anything but
    // '0' reads as 1. Filling up to five fields above lets the callers index as far as f[4] in a
    // shorter text.
    c.departments = f[0].isEmpty() ? defaults.departments : f[0];
    c.departmentMode = f[1] == u"0" ? 0 : 1;
    return f;
}
int approvalOf(const QString& field) {
    const QString a = field.left(1);
    return a == u"1" ? 1 : a == u"2" ? 2 : 0;
}
}  // namespace

void ReadMovementDetailSettings(const QString& text, MovementConditions& c) {
    const MovementConditions defaults;
    c.pagePerAccount = defaults.pagePerAccount;
    c.accountTotals = defaults.accountTotals;
    c.approval = defaults.approval;
    const QStringList f = readDepartmentFields(text, c);
    if (f.isEmpty()) return;
    c.pagePerAccount = f[2] == u"1";
    c.accountTotals = f[3] == u"1";
    c.approval = approvalOf(f[4]);
}

// Four fields, not the detail's five: zero balances follow the mode and then comes the approval,
// so the two texts are not interchangeable.
QString MovementSummarySettingsText(const MovementConditions& c) {
    return QStringList{savedDepartments(c), QString::number(c.departmentMode), c.zeroBalances ? "1" : "0",
                       QString::number(c.approval)}
        .join(u',');
}

void ReadMovementSummarySettings(const QString& text, MovementConditions& c) {
    c.zeroBalances = false;
    const QStringList f = readDepartmentFields(text, c);
    if (f.isEmpty()) return;
    c.zeroBalances = f[2] == u"1";
    c.approval = approvalOf(f[3]);
}

// ParseMovementParam reads these fields by position, and the closing ',' leaves an empty seventh
// field that it ignores. The account is passed in rather than taken from the conditions, so the
// summary can name a single row.
QString MovementParamText(const MovementConditions& c, const QString& account) {
    return QStringList{c.from, c.to, account, c.departments.trimmed(), QString::number(c.departmentMode),
                       QLatin1String(kSummaryRunMarker)}
               .join(u',') +
           u',';
}

std::optional<MovementParam> ParseMovementParam(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    const QStringList f = text.split(u',');
    // Fields beyond the end read as empty, so a text with dates alone still parses; its mode then
    // becomes 1.
    const auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
    MovementParam p;
    p.from = field(0).trimmed();
    p.to = field(1).trimmed();
    p.accounts = field(2).trimmed();
    p.departments = field(3).trimmed();
    p.departmentMode = field(4).trimmed() == u"0" ? 0 : 1;
    p.marker = field(5).trimmed();
    return p;
}

// ---------------------------------------------------------------- the shared logic

AccountMovementReport::AccountMovementReport(CompanyContext& ctx, const QString& formRcId, QObject* parent)
    : FrameReport(ctx, formRcId, parent) {
    frame_.F2LabelsID = 10011;
    frame_.ReportTypeID = 10000;
}

// Fills blank dates from the current month, turns the texts into dates and puts them in order. The
// ends are filled one by one: a blank start with an end in an earlier month gives a start after
// the end, and the two are then swapped. An unreadable date brings a message and no period, and
// both makeTable methods abort.
std::optional<MovementPeriod> AccountMovementReport::readPeriod() {
    MovementConditions& c = conditions;
    const QDate today = QDate::currentDate();
    if (blankDate(c.from)) c.from = R_ChinaToTWData(ctx_, QDate(today.year(), today.month(), 1));
    if (blankDate(c.to)) c.to = R_ChinaToTWData(ctx_, QDate(today.year(), today.month(), today.daysInMonth()));
    MovementPeriod p;
    for (auto [textOf, date] : {std::pair{&c.from, &p.start}, std::pair{&c.to, &p.end}}) {
        *date = R_TWtoChina(ctx_, textOf->trimmed());
        if (!date->isValid()) {
            MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("QENDE"), 19001).arg(textOf->trimmed()), MsgDlgType::Information, mbOK);
            return std::nullopt;
        }
    }
    if (p.start > p.end) {
        // The texts are swapped along with the dates because dateHead and the window's edits use
        // the texts.
        std::swap(p.start, p.end);
        std::swap(c.from, c.to);
    }
    // Called when defaults and swap are done, so that the window shows the period that is really
    // read.
    if (onConditionsChanged) onConditionsChanged();
    return p;
}

QString AccountMovementReport::dateHead() const { return QStringLiteral("%1 ~ %2").arg(conditions.from, conditions.to); }

// Fills a dialog control that both reports have and returns false for others, which tells the
// caller to try its own. returnShared follows the same pattern.
bool AccountMovementReport::initShared(DialogControl& c, const QString& approvalSet) {
    if (c.is(QStringLiteral("ED_DEP"))) {
        c.text = conditions.departments;
    } else if (c.is(QStringLiteral("COMBO_DEP"))) {
        c.items = QStringList{LoadFormStr(ctx_, QStringLiteral("QENDE"), 10021), LoadFormStr(ctx_, QStringLiteral("QENDE"), 10022)};
        c.itemIndex = conditions.departmentMode;
        c.onChange = [this](int index) {
            // Mode 1 takes one department, so a list in ED_DEP is cut to its first code as soon as
            // the mode is chosen: '0100;0200' becomes '0100'.
            DialogControl* dep = frame_.dialogControl(QStringLiteral("ED_DEP"));
            if (index == 1 && dep && dep->text.contains(u';')) dep->text = dep->text.section(u';', 0, 0);
        };
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        c.items = QStringList{LoadFormStr(ctx_, approvalSet, 16000), LoadFormStr(ctx_, approvalSet, 16001),
                              LoadFormStr(ctx_, approvalSet, 16002)};
        c.itemIndex = conditions.approval;
    } else {
        return false;
    }
    return true;
}

bool AccountMovementReport::returnShared(const DialogControl& c) {
    if (c.is(QStringLiteral("ED_DEP"))) {
        conditions.departments = c.text.trimmed().isEmpty() ? QStringLiteral("0000") : c.text.trimmed();
    } else if (c.is(QStringLiteral("COMBO_DEP"))) {
        conditions.departmentMode = c.itemIndex == 0 ? 0 : 1;
        // Works on the departments taken so far, so ED_DEP has to be returned before this control;
        // in both reports' control lists it stands first.
        if (conditions.departmentMode == 1) conditions.departments = firstCode(conditions.departments);
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        conditions.approval = qBound(0, c.itemIndex, 2);
    } else {
        return false;
    }
    return true;
}

// Joins the conditions shared by the parts that read documents. They name the head as A, and
// accountColumn tells whose account counts: A.BACC_NO for a head's, B.BACC_NO for a transfer
// line's. The other helpers bring their own AND, but UserFilterSql is prefixed here and therefore
// has to return a condition.
Sql AccountMovementReport::documentFilters(const QString& accountColumn, bool userFilter) {
    const MovementConditions& c = conditions;
    Sql f = DepartmentFilter(ctx_, QStringLiteral("A.DEP"), c.departments, c.departmentMode);
    f.add(AccountFilter(accountColumn, c.accounts)).add(ApprovalFilter(c.approval));
    if (userFilter) f.add(QStringLiteral(" AND ")).add(UserFilterSql(ctx_, QStringLiteral("A.USR"), frame_.Tag));
    return f;
}

namespace {
// SQLite reads a kind of document by the key (BB_ID first) rather than a range of the account
// index unless told.
QString byAccountIndex(Engine engine, const char* nameAndAlias) {
    const QString t = QLatin1String(nameAndAlias);
    if (engine != Engine::SQLite) return t;
    // INDEXED BY is binding in SQLite: a statement naming an index that does not exist fails, so
    // both indexes have to be there under these names.
    return t + (t.startsWith(u"TF_BAC") ? QStringLiteral(" INDEXED BY IX_TF_BAC_ACC") : QStringLiteral(" INDEXED BY IX_MF_BAC_ACC"));
}
}  // namespace

Sql AccountBound::within(const QString& column) const {
    Sql s;
    const QString& c = RequireFieldName(column);
    // An account without a code comes first in the report's order on both engines.
    if (!last.isNull()) s.add(QStringLiteral(" AND (%1 IS NULL OR %1 <= ?)").arg(c), {last});
    // The lower end is for a run that reads the rest. Rows with a null account fail this
    // comparison, so they are not read a second time.
    if (!from.isNull()) s.add(QStringLiteral(" AND %1 %2 ?").arg(c, fromIncluded ? QStringLiteral(">=") : QStringLiteral(">")), {from});
    return s;
}

QString AccountBound::table(const char* nameAndAlias, bool join) const {
    // On SQLite with a bound, MF_BAC A with join gives 'MF_BAC A INDEXED BY IX_MF_BAC_ACC CROSS
    // JOIN ', so reading starts from the account index; on another engine it gives 'MF_BAC A JOIN
    // '.
    const QString t = last.isNull() ? QString::fromLatin1(nameAndAlias) : byAccountIndex(engine, nameAndAlias);
    if (!join) return t;
    // SQLite keeps the tables in the order written after a CROSS JOIN.
    return t + (!last.isNull() && engine == Engine::SQLite ? QStringLiteral(" CROSS JOIN ") : QStringLiteral(" JOIN "));
}

// Selects the document lines of both kinds: BT lines by the head's account, BM lines by their own.
// The window callback returns the conditions of one kind and learns which from its argument. A
// line is of one kind only, so no line comes twice, and the select text can use the aliases A and
// B in either form of the query.
Sql AccountMovementReport::lineRows(const QString& select, const std::function<Sql(bool transfer)>& window,
                                    const AccountBound& bound) {
    Sql sql;
    if (bound.last.isNull()) {
        sql.add(QStringLiteral("SELECT ") + select + kLineJoin + QStringLiteral(" WHERE ((A.BB_ID = 'BT'"));
        sql.add(window(false)).add(bound.within(QStringLiteral("A.BACC_NO")));
        sql.add(QStringLiteral(") OR (A.BB_ID = 'BM'"));
        sql.add(window(true)).add(bound.within(QStringLiteral("B.BACC_NO")));
        sql.add(QStringLiteral("))"));
        return sql;
    }
    // With a bound the OR is split into two selects, so that each kind can start from the table
    // that holds its account: MF_BAC for deposits and withdrawals, TF_BAC for transfers.
    // Parameters go in with their text, so the bound and the window may stand in another order
    // than above.
    sql.add(QStringLiteral("SELECT %1 FROM %2TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO WHERE A.BB_ID = 'BT'")
                .arg(select, bound.table("MF_BAC A", true)));
    sql.add(bound.within(QStringLiteral("A.BACC_NO"))).add(window(false));
    sql.add(QStringLiteral(" UNION ALL SELECT %1 FROM %2MF_BAC A ON A.BB_ID = B.BB_ID AND A.BB_NO = B.BB_NO "
                           "WHERE B.BB_ID = 'BM' AND A.BB_ID = 'BM'")
                .arg(select, bound.table("TF_BAC B", true)));
    sql.add(bound.within(QStringLiteral("B.BACC_NO"))).add(window(true));
    return sql;
}

Sql AccountMovementReport::periodWindow(const MovementPeriod& p, bool transfer, bool userFilter) {
    // A transfer line counts by its own date, a deposit or withdrawal by the head's. The outgoing
    // side of a transfer goes by the head's date, so the two sides of one transfer can fall into
    // different periods.
    Sql w = PeriodWindow(p.start, p.end, transfer ? QStringLiteral("B.BB_DD") : QStringLiteral("A.BB_DD"), true);
    return w.add(documentFilters(transfer ? QStringLiteral("B.BACC_NO") : QStringLiteral("A.BACC_NO"), userFilter));
}

// Returns signed amounts per account that add up to the balance at the start; the callers sum
// them. Example for a start of 2024-03-15: 1000 in the totals to February, a deposit of 200 on
// March 5 and a transfer out of 300 on March 10 give rows of 1000, 200 and -300, an opening of
// 900.
Sql AccountMovementReport::openingRows(const MovementPeriod& p, bool userFilter, const AccountBound& bound) {
    const MovementConditions& c = conditions;
    const auto filters = [&](const QString& accountColumn) { return documentFilters(accountColumn, userFilter); };
    Sql sql;
    // For unapproved documents alone the totals are left out, and the document window then has no
    // lower end.
    if (c.approval != 2) {
        sql.add(QStringLiteral("SELECT BACC_NO, AMTN, AMT FROM SBAC WHERE 1 = 1"));
        sql.add(OpeningTotalsWindow(p.start));
        sql.add(DepartmentFilter(ctx_, QStringLiteral("DEP"), c.departments, c.departmentMode));
        sql.add(AccountFilter(QStringLiteral("BACC_NO"), c.accounts)).add(bound.within(QStringLiteral("BACC_NO")));
        sql.add(QStringLiteral(" UNION ALL "));
    }
    // Deposit and withdrawal lines on the head account, transfer lines on their own.
    sql.add(lineRows(kLineAccount + QStringLiteral(" AS BACC_NO, CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMTN "
                     "ELSE (-1) * B.AMTN END AS AMTN, CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMT ELSE (-1) * B.AMT END AS AMT"),
                     [&](bool transfer) {
                         Sql w = OpeningDocumentWindow(c.approval, p.start, transfer, QStringLiteral("B.BB_DD"));
                         return w.add(filters(transfer ? QStringLiteral("B.BACC_NO") : QStringLiteral("A.BACC_NO")));
                     },
                     bound));
    // The outgoing side of a transfer comes from its head, once, however many lines it has. A
    // transfer of 500 from 1001 to two accounts gives -500 on 1001 here and the two parts as plus
    // rows from lineRows.
    sql.add(QStringLiteral(" UNION ALL SELECT A.BACC_NO, (-1) * A.AMTN, (-1) * A.AMT FROM ") + bound.table("MF_BAC A") +
            QStringLiteral(" WHERE A.BB_ID = 'BM'"));
    sql.add(OpeningDocumentWindow(c.approval, p.start, true, QStringLiteral("A.BB_DD"))).add(filters(QStringLiteral("A.BACC_NO")));
    sql.add(bound.within(QStringLiteral("A.BACC_NO")));
    return sql;
}

// ---------------------------------------------------------------- the detail

namespace {
struct DetailField {
    const char* name;
    FieldType type;
    int size;
};
// The place in this list sets a column's caption, 12001 plus its index, so a field put in the
// middle would shift the captions after it. BX_NO at the end takes its caption from elsewhere.
// Sizes matter for text fields only.
const DetailField kDetailFields[] = {
    {"BACC_NO", FieldType::String, 4},    {"BACC_NAME", FieldType::String, 40}, {"BB_DD", FieldType::DateTime, 0},
    {"Type_ID_Name", FieldType::String, 20}, {"AMTN_D", FieldType::Decimal, 0}, {"AMT_D", FieldType::Decimal, 0},
    {"AMTN_C", FieldType::Decimal, 0},    {"AMT_C", FieldType::Decimal, 0},     {"AMTN_DC", FieldType::Decimal, 0},
    {"AMT_DC", FieldType::Decimal, 0},    {"REM", FieldType::String, 100},      {"CUS_NO", FieldType::String, 12},
    {"CUS_SNM", FieldType::String, 8},    {"RCV_MAN", FieldType::String, 20},   {"PAY_MAN", FieldType::String, 20},
    {"DEP", FieldType::String, 4},        {"DEP_NAME", FieldType::String, 20},  {"BAT_NO", FieldType::String, 20},
    {"BB_NO", FieldType::String, 10},     {"BIL_NO", FieldType::String, 20},    {"CHK_NO", FieldType::String, 10},
    {"ACC_NO", FieldType::String, 20},    {"ACCN_NAME", FieldType::String, 40}, {"VOH_NO", FieldType::String, 10},
    {"ID_Code", FieldType::String, 30},   {"CUS_NAME", FieldType::String, 50},  {"REM_H", FieldType::String, 60},
    {"BAT_NAME", FieldType::String, 60},  {"GROUP", FieldType::String, 4},      {"BB_ID", FieldType::String, 2},
    {"BIL_ID", FieldType::String, 2},     {"BX_NO", FieldType::String, 10},
};
const char* const kAmountPairs[][2] = {{"AMTN_D", "AMT_D"}, {"AMTN_C", "AMT_C"}, {"AMTN_DC", "AMT_DC"}};
}  // namespace

AccountMovementDetail::AccountMovementDetail(CompanyContext& ctx, QObject* parent)
    : AccountMovementReport(ctx, QStringLiteral("QENDE"), parent) {
    frame_.ProgramCode = QStringLiteral("UDD");
    frame_.GroupFieldName = QStringLiteral("GROUP");
    // The hidden columns are filled all the same, since drillTarget takes the kind of document
    // from them.
    frame_.InVisibleFlds = QStringLiteral("BIL_ID;BB_ID");
    frame_.F12SwitchTable = {QStringLiteral("BACC_NO;BACC_NAME"), QStringLiteral("CUS_NO;CUS_NAME"), QStringLiteral("DEP;DEP_NAME"),
                             QStringLiteral("ACC_NO;ACCN_NAME"), QStringLiteral("BAT_NO;BAT_NAME")};
    frame_.AddToFldInfoTable = {QStringLiteral("ORVDATA,MF_BAC_Z"), QStringLiteral("ORVDATA,TF_BAC_Z,ITM")};
    frame_.F2LabelToolFunctionID = {QStringLiteral("1.dep,TEdit,BTNDEP,ED_DEP"), QStringLiteral("2.mode,TCOMBOBOX,COMBO_DEP"),
                                    QStringLiteral("3.page,TCheckBox,BACCPAGE"), QStringLiteral("4.sum,TCheckBox,CHKSUM"),
                                    QStringLiteral("5.chk,TCOMBOBOX,COMBOCHK")};
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
    frame_.FirstRows = TFunctionButtons::kFirstRows;
    frame_.ReadsRest = true;
}

void AccountMovementDetail::saveUserData(QString& text) { text = MovementDetailSettingsText(conditions); }

void AccountMovementDetail::loadUserData(const QString& text, int) {
    ReadMovementDetailSettings(text, conditions);
    // The switches run against the option: 0 with a page per account, 1 without. returnUser sets
    // them the same way, so the two places have to stay in step.
    frame_.PageSwitch1 = frame_.PageSwitch2 = conditions.pagePerAccount ? 0 : 1;
}

void AccountMovementDetail::initValue(DialogControl& c, const QString&) {
    if (initShared(c, formRcId())) return;
    if (c.is(QStringLiteral("BACCPAGE"))) c.checked = conditions.pagePerAccount;
    else if (c.is(QStringLiteral("CHKSUM"))) c.checked = conditions.accountTotals;
}

void AccountMovementDetail::returnUser(DialogControl& c, const QString&) {
    if (returnShared(c)) return;
    if (c.is(QStringLiteral("BACCPAGE"))) {
        conditions.pagePerAccount = c.checked;
        frame_.PageSwitch1 = frame_.PageSwitch2 = c.checked ? 0 : 1;
    } else if (c.is(QStringLiteral("CHKSUM"))) {
        conditions.accountTotals = c.checked;
    }
}

void AccountMovementDetail::show() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kDetailFields)); ++i) {
        FieldDef f;
        f.name = QString::fromLatin1(kDetailFields[i].name).toUpper();
        f.type = kDetailFields[i].type;
        f.size = kDetailFields[i].size;
        f.displayLabel = f.name == u"BX_NO" ? LoadFormStr(ctx_, QStringLiteral("QENDA"), 11001) : text(12001 + i);
        if (f.name == u"TYPE_ID_NAME" || f.name == u"RCV_MAN" || f.name == u"PAY_MAN") f.displayWidth = 8;
        else if (f.name == u"ACC_NO" || f.name == u"ACCN_NAME" || f.name == u"VOH_NO") f.displayWidth = 10;
        else f.displayWidth = f.type == FieldType::Decimal ? 14 : qBound(8, f.size, 20);
        t.addField(ReportField(ctx_.record, f));
    }
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    frame_.setSumColumns(1, {QStringLiteral("AMTN_D"), QStringLiteral("AMTN_C"), QStringLiteral("AMT_D"), QStringLiteral("AMT_C")});
    MMemTable& g = frame_.groupHeadTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{QStringLiteral("GROUP"), FieldType::String, 4});
    for (int i = 1; i <= 4; ++i) g.addField(FieldDef{QStringLiteral("TABLEHEAD%1").arg(i), FieldType::String, 60});
    g.open();
    setAmountView(amountView);
}

// Shows local amounts (0) or foreign ones (1) by exchanging column names in place. For view 1 an
// order of BB_DD, AMTN_D, REM becomes BB_DD, AMT_D, REM; the position stays, and an amount the
// user left out stays out.
void AccountMovementDetail::setAmountView(int view) {
    amountView = view == 1 ? 1 : 0;
    QStringList cols{QStringLiteral("BACC_NAME"), QStringLiteral("BB_DD"),  QStringLiteral("BB_NO"), QStringLiteral("TYPE_ID_NAME"),
                     QStringLiteral("AMTN_D"),    QStringLiteral("AMTN_C"), QStringLiteral("AMTN_DC"), QStringLiteral("REM")};
    // The user's own columns are swapped pair by pair; the window's layout follows the view.
    QStringList shown = frame_.columnOrder().isEmpty() ? cols : frame_.columnOrder();
    for (const auto& pair : kAmountPairs) {
        const QString local = QLatin1String(pair[0]), foreign = QLatin1String(pair[1]);
        const QString& from = amountView == 1 ? local : foreign;
        const QString& to = amountView == 1 ? foreign : local;
        const int i = shown.indexOf(from);
        if (i >= 0) shown[i] = to;
    }
    if (frame_.userDefinedColumns()) frame_.defineColumns(shown);
    else frame_.setColumnOrder(shown);
}

// Takes over the conditions handed in and returns whether a marker came with them. Conditions
// without a marker are still taken, but the result is then false, the same as for no parameter.
bool AccountMovementDetail::takeParam(const QString& param) {
    const auto p = ParseMovementParam(param);
    if (!p) return false;
    conditions.from = p->from;
    conditions.to = p->to;
    conditions.accounts = p->accounts;
    conditions.departments = p->departments.isEmpty() ? QStringLiteral("0000") : p->departments;
    conditions.departmentMode = p->departmentMode;
    if (onConditionsChanged) onConditionsChanged();
    return !p->marker.isEmpty();
}

// The type codes are those the query in makeTable gives. For types 1 and 3 the first two
// characters of the source number can pick another caption. The size test is needed because
// contains() is true for an empty text, so a row without a source would get the caption of the
// listed kinds.
QString AccountMovementDetail::typeCaption(const QString& typeId, const QString& bilNo) const {
    const QString source = bilNo.left(2);
    if (typeId == u"0") return text(10033);
    if (typeId == u"1")
        return source.size() == 2 && QStringLiteral("R0,AD,TX").contains(source) ? text(15001) : text(10031);
    if (typeId == u"2") return text(10034);
    if (typeId == u"3") return source.size() == 2 && QStringLiteral("P0,FD").contains(source) ? text(15002) : text(10032);
    return text(10035);
}

// One query gives the rows in their final order, and one pass over them works out the balances.
// The running balance, the sums and the name of the current account are kept in acc, and finish
// closes the account when the code changes. The rows therefore have to arrive sorted by account,
// with the opening first.
void AccountMovementDetail::makeTable() {
    const std::optional<MovementPeriod> period = readPeriod();
    if (!period) Abort();
    const MovementPeriod& p = *period;
    const MovementConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    MMemTable& report = frame_.mainTable();
    MMemTable& heads = frame_.groupHeadTable();
    // The rest of a first-rows run keeps the whole accounts that run read and reads the others.
    const std::optional<Rest> rest = TakeRest(frame_, rest_);

    const auto filters = [&](const QString& accountColumn) { return documentFilters(accountColumn, true); };
    // A run that shows its first rows reads whole accounts up to a bound: their opening, running
    // balances and totals are those of the whole result.
    bool laterAccounts = false;
    AccountBound bound = firstRowsBound(p, laterAccounts);
    // A run for the rest adds a lower end to the bound, so that the accounts kept from the earlier
    // run are not read again.
    if (rest) {
        bound.from = rest->from;
        bound.fromIncluded = rest->fromIncluded;
    }
    // The union matches columns by position, so this list has to keep the order of the first
    // select, from DEP to REM_H. That select also gives the columns their names and, through its
    // typed nulls, their types.
    const QString head = QStringLiteral("A.DEP, A.PAY_MAN, A.BAT_NO, A.BB_NO, A.BX_NO, A.BIL_NO, A.VOH_NO, A.BB_ID, A.BB_DD, A.REM");
    // The opening row of each account, then its movements; columns as in the first select.
    Sql sql(QStringLiteral("SELECT M.*, ") + d.castText(QStringLiteral("M.BB_DD")) + QStringLiteral(" AS BB_DD_TEXT FROM ("
                           "SELECT O.BACC_NO AS BACC_NO, 0 AS ORD, '0' AS TYPE_ID, CAST(NULL AS VARCHAR(20)) AS DEP, "
                           "CAST(NULL AS VARCHAR(20)) AS PAY_MAN, CAST(NULL AS VARCHAR(40)) AS BAT_NO, "
                           "CAST(NULL AS VARCHAR(20)) AS BB_NO, CAST(NULL AS VARCHAR(20)) AS BX_NO, "
                           "CAST(NULL AS VARCHAR(40)) AS BIL_NO, CAST(NULL AS VARCHAR(20)) AS VOH_NO, "
                           "CAST(NULL AS VARCHAR(2)) AS BB_ID, CAST(NULL AS TIMESTAMP) AS BB_DD, CAST(NULL AS TEXT) AS REM_H, "
                           "0 AS ITM, CAST(NULL AS VARCHAR(20)) AS CUS_NO, CAST(NULL AS VARCHAR(20)) AS ACC_NO, "
                           "CAST(NULL AS VARCHAR(20)) AS RCV_MAN, CAST(NULL AS VARCHAR(100)) AS REM, "
                           "CAST(NULL AS NUMERIC(28,8)) AS AMTN_D, CAST(NULL AS NUMERIC(28,8)) AS AMTN_C, "
                           "CAST(NULL AS NUMERIC(28,8)) AS AMT_D, CAST(NULL AS NUMERIC(28,8)) AS AMT_C, ") +
            d.sum(QStringLiteral("O.AMTN")) + QStringLiteral(" AS AMTN_DC, ") + d.sum(QStringLiteral("O.AMT")) +
            QStringLiteral(" AS AMT_DC FROM ("));
    // Grouping gives one opening row per account with ORD 0, so it sorts before the movements. An
    // account with nothing before the period has no such row, and its balance starts at zero.
    sql.add(openingRows(p, true, bound));
    sql.add(QStringLiteral(") O GROUP BY O.BACC_NO"));
    // Deposits, withdrawals and transfers in (shown with the head's date).
    sql.add(QStringLiteral(" UNION ALL "));
    // Types 1 and 3 are deposits and withdrawals, 2 a transfer in. The amount goes into the in or
    // the out column and 0 into the other: a withdrawal of 80 gives AMTN_D 0 and AMTN_C 80. The
    // last two columns are null, as only the opening row brings a balance.
    sql.add(lineRows(kLineAccount +
                         QStringLiteral(", 1, CASE WHEN A.BB_ID = 'BM' THEN '2' WHEN B.ADD_ID = '+' THEN '1' ELSE '3' END, ") + head +
                         QStringLiteral(", B.ITM, B.CUS_NO, B.ACC_NO, B.RCV_MAN, B.REM, CASE WHEN %1 THEN B.AMTN ELSE 0 END, "
                                        "CASE WHEN %2 THEN B.AMTN ELSE 0 END, CASE WHEN %1 THEN B.AMT ELSE 0 END, "
                                        "CASE WHEN %2 THEN B.AMT ELSE 0 END, NULL, NULL")
                             .arg(kLineIn, kLineOut),
                     [&](bool transfer) { return periodWindow(p, transfer, true); }, bound));
    // Transfers out: one row per head.
    sql.add(QStringLiteral(" UNION ALL SELECT A.BACC_NO, 1, '4', ") + head +
            QStringLiteral(", 0, '', '', '', NULL, 0, A.AMTN, 0, A.AMT, NULL, NULL FROM ") + bound.table("MF_BAC A") +
            QStringLiteral(" WHERE A.BB_ID = 'BM'"));
    sql.add(PeriodWindow(p.start, p.end, QStringLiteral("A.BB_DD"), true)).add(filters(QStringLiteral("A.BACC_NO")));
    sql.add(bound.within(QStringLiteral("A.BACC_NO")));
    // The order is total, so that the first rows are those of the whole result; an account or
    // date that is empty comes first on both engines.
    sql.add(QStringLiteral(") M ORDER BY M.BACC_NO NULLS FIRST, M.ORD, M.BB_DD NULLS FIRST, M.BB_NO NULLS FIRST, "
                           "M.BB_ID NULLS FIRST, M.ITM, M.TYPE_ID"));
    // One row more than is shown is fetched; meeting it is how the loop learns that the result
    // goes on.
    if (frame_.rowLimit() > 0) sql.add(QStringLiteral(" LIMIT ?"), {frame_.rowLimit() + 1});

    // Currency names of the accounts' group heads, read once.
    QHash<QString, QString> currencyNames;
    if (c.pagePerAccount) {
        // A currency may have several rows, and a later insert replaces the earlier one, so
        // reading by IJ_DD leaves the name of the latest.
        QSqlQuery cur = Database::exec(ctx_.orvData(), Sql(QStringLiteral("SELECT CUR_ID, NAME FROM CUR_ID ORDER BY CUR_ID, IJ_DD")));
        while (cur.next()) currencyNames.insert(cur.value(0).toString().trimmed(), cur.value(1).toString().trimmed());
    }

    // The masters' names by code, each read once: the rows sort narrower without them.
    const auto names = [&](const char* select) {
        // The first selected column becomes the key and the others are kept from index 0, so in
        // accounts NAME is 0, ID_CODE 1 and CURID 2. Neither the key nor the code that master
        // looks up is trimmed, so both have to be stored alike.
        QHash<QString, QVariantList> byCode;
        QSqlQuery m = Database::exec(ctx_.orvData(), Sql(QLatin1String(select)));
        const int n = m.record().count();
        while (m.next()) {
            QVariantList v;
            for (int i = 1; i < n; ++i) v << m.value(i);
            byCode.insert(m.value(0).toString(), v);
        }
        return byCode;
    };
    const QHash<QString, QVariantList> accounts = names("SELECT BACC_NO, NAME, ID_CODE, CURID FROM BACC"),
                                       customers = names("SELECT CUS_NO, SNM, NAME FROM CUST"),
                                       salesmen = names("SELECT SAL_NO, NAME FROM SALM"),
                                       departments = names("SELECT DEP, NAME FROM DEPT"),
                                       batches = names("SELECT CAS_NO, NAME FROM CASN"),
                                       ledgerAccounts = names("SELECT ACC_NO, NAME FROM ACCN");

    QSqlQuery q = Database::stream(ctx_.orvData(), sql);
    // Columns of the query and of the result by position, looked up once.
    const QSqlRecord rec = q.record();
    const auto in = [&](const char* f) { return rec.indexOf(QLatin1String(f)); };
    const int qBacc = in("BACC_NO"), qType = in("TYPE_ID"), qDep = in("DEP"), qPay = in("PAY_MAN"), qBat = in("BAT_NO"),
              qBbNo = in("BB_NO"), qBx = in("BX_NO"), qBil = in("BIL_NO"), qVoh = in("VOH_NO"), qBbId = in("BB_ID"),
              qDate = in("BB_DD_TEXT"), qRemH = in("REM_H"), qCus = in("CUS_NO"), qAcc = in("ACC_NO"), qRcv = in("RCV_MAN"),
              qRem = in("REM"), qDN = in("AMTN_D"), qCN = in("AMTN_C"), qDA = in("AMT_D"), qCA = in("AMT_C"),
              qDCN = in("AMTN_DC"), qDCA = in("AMT_DC");
    const auto s = [&](int i) { return q.value(i).toString().trimmed(); };
    const auto n = [&](int i) { return Decimal::fromVariant(q.value(i)); };
    const auto out = [&](const char* f) { return report.fieldIndex(QLatin1String(f)); };
    const int rBacc = out("BACC_NO"), rBaccName = out("BACC_NAME"), rDate = out("BB_DD"), rType = out("TYPE_ID_NAME"),
              rDN = out("AMTN_D"), rDA = out("AMT_D"), rCN = out("AMTN_C"), rCA = out("AMT_C"), rDCN = out("AMTN_DC"),
              rDCA = out("AMT_DC"), rRem = out("REM"), rCus = out("CUS_NO"), rSnm = out("CUS_SNM"), rRcv = out("RCV_MAN"),
              rPay = out("PAY_MAN"), rDep = out("DEP"), rDepName = out("DEP_NAME"), rBat = out("BAT_NO"), rBbNo = out("BB_NO"),
              rBil = out("BIL_NO"), rChk = out("CHK_NO"), rAcc = out("ACC_NO"), rAccName = out("ACCN_NAME"), rVoh = out("VOH_NO"),
              rIdCode = out("ID_CODE"), rCusName = out("CUS_NAME"), rRemH = out("REM_H"), rBatName = out("BAT_NAME"),
              rGroup = out("GROUP"), rBbId = out("BB_ID"), rBilId = out("BIL_ID"), rBx = out("BX_NO");
    // Names repeat from row to row: each is converted for display once per run.
    QHash<QString, QString> shown;
    const auto display = [&](const QString& text) {
        auto it = shown.constFind(text);
        if (it == shown.constEnd()) it = shown.insert(text, DisplayText(ctx_, text));
        return *it;
    };
    // A master's name, or the code itself when the master has no row.
    // A master's column for the code of a query column; null without a row (or a code).
    const auto master = [&](const QHash<QString, QVariantList>& byCode, int codeCol, int i) {
        // A null result covers both a missing code and a code without a row. nameOr turns it into
        // the code, while the customer and ledger names stay empty.
        const QVariant code = q.value(codeCol);
        if (code.isNull()) return QVariant();
        const auto it = byCode.constFind(code.toString());
        return it == byCode.constEnd() ? QVariant() : it->value(i);
    };
    const auto trimmed = [](const QVariant& v) { return v.toString().trimmed(); };
    const auto nameOr = [&](const QHash<QString, QVariantList>& byCode, int codeCol) {
        const QVariant name = master(byCode, codeCol, 0);
        return display(name.isNull() ? s(codeCol) : trimmed(name));
    };
    // Dates repeat too: each is read once.
    QHash<QString, QDateTime> dates;
    const auto dateOf = [&](const QString& text) {
        if (text.isEmpty()) return QDateTime();
        auto it = dates.constFind(text);
        if (it == dates.constEnd()) it = dates.insert(text, parseDateTimeText(text));
        return *it;
    };
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    ProgressPass pass(frame_.progress(), 0, 200);

    // What is known of the account being read, replaced whole when the code changes. The code as
    // stored is kept beside the trimmed one because the run for the rest compares it with the
    // column in SQL.
    struct Account {
        QVariant stored;  // the code as the query gives it
        QString code, name, curId;
        Decimal opening, openingAmt, balance, balanceAmt, sumD, sumC, sumAD, sumAC;
        QDateTime lastDate;
        int rows = 0;
    } acc;
    bool anyAccount = false;
    // Result rows are built in field order and appended whole.
    const int width = int(report.fieldDefs().size());
    QVariantList row;
    const auto put = [&](int field, const QVariant& v) { row[field] = v; };
    const auto setDec = [&](int field, const Decimal& v) { row[field] = dec(v); };
    // The account's total rows (not for an account the run stopped in) and its group head.
    const auto finish = [&](bool totals) {
        if (!anyAccount) return;
        if (totals && c.accountTotals && !(acc.sumD.isZero() && acc.sumC.isZero() && acc.balance.isZero())) {
            // The first row holds the period's sums, the second adds the opening to the money in
            // and shows the balance. With an opening of 900, 500 in and 200 out they read 500 and
            // 200, then 1400, 200 and 1200.
            for (int k = 0; k < 2; ++k) {
                row = QVariantList(width);
                put(rBacc, acc.code);
                put(rBaccName, acc.name);
                if (c.pagePerAccount) put(rGroup, acc.code);
                put(rType, text(13001 + k));
                setDec(rDN, k == 0 ? acc.sumD : acc.sumD + acc.opening);
                setDec(rCN, acc.sumC);
                setDec(rDA, k == 0 ? acc.sumAD : acc.sumAD + acc.openingAmt);
                setDec(rCA, acc.sumAC);
                if (k == 1) {
                    setDec(rDCN, acc.balance);
                    setDec(rDCA, acc.balanceAmt);
                }
                report.appendRow(std::move(row));
            }
        }
        // The head may be there already: a run for the rest rereads the account in which the
        // earlier run stopped, and finish writes a head for such an account too.
        if (c.pagePerAccount && !heads.locate(QStringLiteral("GROUP"), {acc.code})) {
            heads.append();
            heads.setValue("GROUP", acc.code);
            heads.setValue("TABLEHEAD1", text(14001) + u':' + dateHead());
            // An account without a currency keeps the local one.
            const QString curName = DisplayText(ctx_, acc.curId.isEmpty() ? ctx_.record.LocalCurName.trimmed()
                                                                          : currencyNames.value(acc.curId, acc.curId));
            heads.setValue("TABLEHEAD3", text(14002) + u':' + acc.code + (curName.isEmpty() ? QString() : u'(' + curName + u')'));
            heads.post();
        }
    };

    report.disableControls();
    qint64 rowsRead = 0;
    bool stopped = false;
    int accountRow = 0;  // the result's first row of the account being read
    // When the limit ends the loop, the query stands on the first row that was not taken. The code
    // after the loop reads that row's account, so nothing may move the query on before then.
    while (q.next() && !(stopped = frame_.pastRowLimit(++rowsRead))) {
        const QString code = s(qBacc);
        // anyAccount is needed for a first account without a code, which would look the same as
        // the empty acc.
        if (!anyAccount || code != acc.code) {
            finish(true);
            anyAccount = true;
            acc = Account();
            acc.stored = q.value(qBacc);
            acc.code = code;
            // Taken after finish, so that the total rows of the account before do not count as
            // part of this one.
            accountRow = report.recordCount();
            acc.name = nameOr(accounts, qBacc);
            acc.curId = trimmed(master(accounts, qBacc, 2));
        }
        if (!pass.step(progressText + code)) Abort();
        const QString typeId = s(qType);
        const QString workBil = s(qBil);
        row = QVariantList(width);
        put(rBacc, code);
        const QDateTime date = dateOf(q.value(qDate).toString());
        // The name stands on the account's first row only, and a date only where it differs from
        // the last one shown, so three movements on one day show it once.
        if (acc.rows++ == 0) put(rBaccName, acc.name);
        if (date.isValid() && date != acc.lastDate) put(rDate, date);
        put(rIdCode, trimmed(master(accounts, qBacc, 1)));
        const Decimal dN = n(qDN), cN = n(qCN), dA = n(qDA), cA = n(qCA);
        setDec(rDN, dN);
        setDec(rCN, cN);
        setDec(rDA, dA);
        setDec(rCA, cA);
        put(rType, typeCaption(typeId, workBil));
        // The opening row sets the balance, types 1 and 2 add, the others subtract: an opening of
        // 900, a deposit of 500 and a withdrawal of 200 give 900, 1400 and 1200.
        if (typeId == u"0") {
            acc.opening = n(qDCN);
            acc.openingAmt = n(qDCA);
            acc.balance = acc.opening;
            acc.balanceAmt = acc.openingAmt;
        } else if (typeId == u"1" || typeId == u"2") {
            acc.balance += dN;
            acc.balanceAmt += dA;
        } else {
            acc.balance -= cN;
            acc.balanceAmt -= cA;
        }
        setDec(rDCN, acc.balance);
        setDec(rDCA, acc.balanceAmt);
        QString rem = s(qRem);
        if (typeId == u"4" && rem.isEmpty()) rem = s(qRemH);
        put(rRem, rem);
        put(rRemH, s(qRemH));
        put(rAcc, s(qAcc));
        put(rAccName, display(trimmed(master(ledgerAccounts, qAcc, 0))));
        put(rVoh, s(qVoh));
        put(rCus, s(qCus));
        put(rSnm, display(trimmed(master(customers, qCus, 0))));
        put(rCusName, display(trimmed(master(customers, qCus, 1))));
        put(rRcv, nameOr(salesmen, qRcv));
        put(rPay, nameOr(salesmen, qPay));
        put(rDep, s(qDep));
        put(rDepName, nameOr(departments, qDep));
        put(rBat, s(qBat));
        put(rBatName, nameOr(batches, qBat));
        put(rBbId, s(qBbId));
        put(rBbNo, s(qBbNo));
        put(rBx, s(qBx));
        // The source number starts with a two-character kind that is split off here: 'R0123' gives
        // BIL_ID R0 and the number 123. Kinds R0 and P0 put the number in CHK_NO, the others in
        // BIL_NO.
        const QString bilId = workBil.left(2);
        put(rBilId, bilId);
        if (bilId == u"R0" || bilId == u"P0") put(rChk, workBil.mid(2, 20));
        else put(rBil, workBil.mid(2, 20));
        if (c.pagePerAccount) put(rGroup, code);
        report.appendRow(std::move(row));
        if (date.isValid()) acc.lastDate = date;
        acc.sumD += dN;
        acc.sumC += cN;
        acc.sumAD += dA;
        acc.sumAC += cA;
    }
    // A run that stopped as the next account began has its last account whole.
    const bool lastWhole = !stopped || s(qBacc) != acc.code;
    // The last account is whole if the loop ran out of rows or stopped on a row of another
    // account. With a limit of 100 and row 101 opening account 1002, account 1001 still gets its
    // totals.
    finish(lastWhole);
    // The accounts after the bound are still to read.
    if (!stopped && laterAccounts) frame_.setMoreRows();
    // Where the rest begins: at the account the run stopped in (its rows go), at the one after
    // the last whole account, or after the bound. An account without a code has no place to
    // begin at: the rest is then read as a whole run.
    if (frame_.hasMoreRows()) {
        // The fields are where to start, whether that account is included, and how many rows to
        // keep. The bound's own account was read whole and is left out. If row 101 opens 1002, the
        // rest starts at 1002 and keeps all rows; if it still belongs to 1001, the rest starts at
        // 1001 and that account's rows go.
        if (!stopped) rest_ = Rest{bound.last, false, report.recordCount()};
        else if (lastWhole) rest_ = Rest{q.value(qBacc), true, report.recordCount()};
        else if (!acc.code.isEmpty()) rest_ = Rest{acc.stored, true, accountRow};
    }
    report.first();
    report.enableControls();
    if (!c.pagePerAccount) {
        frame_.setHeading(1, text(14001) + u':' + dateHead());
        frame_.setHeading(3, text(14002) + u':' +
                                 (c.accounts.trimmed().isEmpty() ? LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010)
                                                                 : c.accounts.left(40)));
    }
}

// Finds an account such that reading the accounts up to it gives enough rows. For each kind of row
// it takes the account of the row after the limit, then the smallest of these. With a limit of
// 100, if the 101st transfer line in account order is on 1005, the transfer lines up to 1005 fill
// the limit by themselves. Without a limit, or if no kind has that many rows, there is no bound
// and everything is read.
AccountBound AccountMovementDetail::firstRowsBound(const MovementPeriod& p, bool& laterAccounts) {
    AccountBound bound;
    bound.engine = ctx_.dialect().engine();
    laterAccounts = false;
    if (frame_.rowLimit() <= 0) return bound;
    const Sql accounts = AccountFilter(QStringLiteral("BACC_NO"), conditions.accounts);
    // The kinds of rows by their account.
    const std::pair<const char*, const char*> kinds[] = {{"MF_BAC", "BT"}, {"TF_BAC", "BM"}, {"MF_BAC", "BM"}};
    const auto from = [&](const std::pair<const char*, const char*>& k, const QString& column) {
        return QStringLiteral("SELECT %1 FROM %2 WHERE BB_ID = '%3'")
            .arg(column, byAccountIndex(bound.engine, k.first), QLatin1String(k.second));
    };
    // Whether any listed account follows the bound, in the documents or the monthly totals (an
    // account without a code is read with the first rows).
    const QString after = QStringLiteral(" AND BACC_NO > Z.K");
    Sql sql(QStringLiteral("SELECT Z.K, CASE WHEN "));
    for (const auto& k : kinds)
        sql.add(QStringLiteral("EXISTS (") + from(k, QStringLiteral("1")) + after).add(accounts).add(QStringLiteral(") OR "));
    sql.add(QStringLiteral("EXISTS (SELECT 1 FROM SBAC WHERE 1 = 1") + after).add(accounts).add(QStringLiteral(") OR "));
    // Each kind's account of the row after the first rows, read in account order from the index
    // (the period and the accounts only): the accounts up to the smallest of them hold the first
    // rows, unless the other conditions leave out many.
    sql.add(QStringLiteral("1 = 0 THEN 1 ELSE 0 END FROM (SELECT MIN(Y.K) AS K FROM ("));
    for (const auto& k : kinds) {
        if (&k != kinds) sql.add(QStringLiteral(" UNION ALL "));
        sql.add(QStringLiteral("SELECT (") + from(k, QStringLiteral("BACC_NO")));
        sql.add(PeriodWindow(p.start, p.end, QStringLiteral("BB_DD"), false)).add(accounts);
        // The offset skips as many rows as the limit. A kind with no row beyond that gives null,
        // which MIN passes over.
        sql.add(QStringLiteral(" ORDER BY BACC_NO LIMIT 1 OFFSET ?) AS K"), {frame_.rowLimit()});
    }
    sql.add(QStringLiteral(") Y) Z"));
    QSqlQuery q = Database::exec(ctx_.orvData(), sql);
    if (q.next()) {
        bound.last = q.value(0);
        laterAccounts = !bound.last.isNull() && q.value(1).toInt() == 1;
    }
    return bound;
}

// Returns the kind and number of the document behind a field of the current row, or nothing for an
// empty value or another field. VOH_NO has a fixed kind, BX_NO carries it in its first two
// characters and keeps the whole number, and BB_NO and BIL_NO take it from the hidden columns.
std::optional<std::pair<QString, QString>> AccountMovementDetail::drillTarget(const QString& field) {
    MMemTable& t = frame_.mainTable();
    if (t.isEmpty()) return std::nullopt;
    const QString f = field.toUpper();
    const QString value = t.asString(f).trimmed();
    if (value.isEmpty()) return std::nullopt;
    if (f == u"VOH_NO") return std::pair{QStringLiteral("MK"), value};
    if (f == u"BX_NO") return std::pair{value.left(2), value};
    if (f == u"BB_NO") return std::pair{t.asString("BB_ID").trimmed(), value};
    if (f == u"BIL_NO") return std::pair{t.asString("BIL_ID").trimmed(), value};
    return std::nullopt;
}

// ---------------------------------------------------------------- the summary

namespace {
// The index sets the caption from 12001 on, and the chart relies on it too: AMTN_INT to AMTN_DC at
// 2 to 5 lend it the captions 12003 to 12006. show() tells a field's type from its name, whole
// numbers by COUNT and amounts by AMT.
const char* const kSummaryFields[] = {"BACC_NO", "BACC_NAME", "AMTN_INT", "AMTN_D", "AMTN_C",   "AMTN_DC", "BNK_NO", "BNK_NAME",
                                      "AMT_INT", "AMT_D",     "AMT_C",    "AMT_DC", "COUNTINC", "COUNTDEC", "ID_CODE"};
}

AccountMovementSummary::AccountMovementSummary(CompanyContext& ctx, QObject* parent)
    : AccountMovementReport(ctx, QStringLiteral("QENDG"), parent) {
    frame_.ProgramCode = QStringLiteral("UDF");
    frame_.UseGrphTable = true;
    frame_.F2LabelToolFunctionID = {QStringLiteral("1.dep,TEdit,BTNDEP,ED_DEP"), QStringLiteral("2.mode,TCOMBOBOX,COMBO_DEP"),
                                    QStringLiteral("3.zero,TCHECKBOX,AMTN_NULL"), QStringLiteral("4.chk,TCOMBOBOX,COMBOCHK")};
    // The chart is always shown under the grid.
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
}

void AccountMovementSummary::loadUserData(const QString& text, int) { ReadMovementSummarySettings(text, conditions); }
void AccountMovementSummary::saveUserData(QString& text) { text = MovementSummarySettingsText(conditions); }

void AccountMovementSummary::initValue(DialogControl& c, const QString&) {
    if (initShared(c, QStringLiteral("QENDE"))) return;
    if (c.is(QStringLiteral("AMTN_NULL"))) c.checked = conditions.zeroBalances;
}

void AccountMovementSummary::returnUser(DialogControl& c, const QString&) {
    if (returnShared(c)) return;
    if (c.is(QStringLiteral("AMTN_NULL"))) conditions.zeroBalances = c.checked;
}

void AccountMovementSummary::show() {
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{QStringLiteral("ITEM"), FieldType::String, 30, text(10060)});
    g.addField(FieldDef{QStringLiteral("BACC_NO"), FieldType::String, 30, text(12001)});
    g.addField(FieldDef{QStringLiteral("AMOUNT"), FieldType::Decimal, 0, text(10061)});
    g.open();
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kSummaryFields)); ++i) {
        FieldDef f;
        f.name = QLatin1String(kSummaryFields[i]);
        const bool count = f.name.startsWith(u"COUNT");
        f.type = count ? FieldType::Integer : f.name.startsWith(u"AMT") ? FieldType::Decimal : FieldType::String;
        f.size = f.name == u"BACC_NO" ? 4 : f.name == u"BNK_NO" ? 7 : f.name == u"BNK_NAME" ? 20 : f.name == u"ID_CODE" ? 30 : 40;
        f.displayLabel = f.name == u"ID_CODE" ? LoadFormStr(ctx_, QStringLiteral("QENDE"), 12025) : text(12001 + i);
        f.displayWidth = f.type == FieldType::String ? qMin(f.size, 20) : count ? 8 : 14;
        t.addField(ReportField(ctx_.record, f));
    }
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    frame_.setColumnOrder({QStringLiteral("BACC_NO"), QStringLiteral("BACC_NAME"), QStringLiteral("AMTN_INT"), QStringLiteral("AMTN_D"),
                           QStringLiteral("AMTN_C"), QStringLiteral("AMTN_DC"), QStringLiteral("COUNTINC"), QStringLiteral("COUNTDEC")});
    frame_.setKeyColumns({QStringLiteral("BACC_NO")});
    frame_.setSumColumns(2, {});
    frame_.setSumColumns(1, {QStringLiteral("AMTN_INT"), QStringLiteral("AMTN_D"), QStringLiteral("AMTN_C"), QStringLiteral("AMTN_DC"),
                             QStringLiteral("AMT_INT"), QStringLiteral("AMT_D"), QStringLiteral("AMT_C"), QStringLiteral("AMT_DC")});
}

// Builds one row per account from a single grouped query: openings and movements come as separate
// rows and are summed per account, and the closing balance is worked out in the loop. No bound is
// passed to openingRows and lineRows, so the result is complete in one run.
void AccountMovementSummary::makeTable() {
    const std::optional<MovementPeriod> period = readPeriod();
    if (!period) Abort();
    const MovementPeriod& p = *period;
    const MovementConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();
    graph.emptyTable();
    report.emptyTable();

    // The summary applies no user filter.
    const auto filters = [&](const QString& accountColumn) { return documentFilters(accountColumn, false); };
    // The names are joined after the grouping; the left joins keep an account that has no row in
    // BACC or BANK.
    Sql sql(QStringLiteral("SELECT G.*, N.NAME AS BACC_NAME, N.ID_CODE AS ID_CODE, N.BNK_NO AS BNK_NO, K.NAME AS BNK_NAME FROM ("
                           "SELECT X.BACC_NO AS BACC_NO"));
    for (const char* f : {"AMTN_INT", "AMT_INT", "AMTN_D", "AMT_D", "AMTN_C", "AMT_C"})
        sql.add(QStringLiteral(", ") + d.sum(QStringLiteral("X.") + QLatin1String(f)) + QStringLiteral(" AS ") + QLatin1String(f));
    // The column order differs from the detail's: each local amount is followed by its foreign
    // one. The selects joined below have to keep to it.
    sql.add(QStringLiteral(", SUM(X.COUNTINC) AS COUNTINC, SUM(X.COUNTDEC) AS COUNTDEC FROM ("
                           "SELECT O.BACC_NO AS BACC_NO, O.AMTN AS AMTN_INT, O.AMT AS AMT_INT, "
                           "CAST(NULL AS NUMERIC(28,8)) AS AMTN_D, CAST(NULL AS NUMERIC(28,8)) AS AMT_D, "
                           "CAST(NULL AS NUMERIC(28,8)) AS AMTN_C, CAST(NULL AS NUMERIC(28,8)) AS AMT_C, "
                           "CAST(NULL AS INTEGER) AS COUNTINC, CAST(NULL AS INTEGER) AS COUNTDEC FROM ("));
    sql.add(openingRows(p, false));
    sql.add(QStringLiteral(") O UNION ALL "));
    // The counts use the same tests as the amounts: a deposit adds 1 to COUNTINC, a withdrawal 1
    // to COUNTDEC, and SUM passes over the nulls.
    sql.add(lineRows(kLineAccount + QStringLiteral(", NULL, NULL, CASE WHEN %1 THEN B.AMTN ELSE 0 END, CASE WHEN %1 THEN B.AMT ELSE 0 END, "
                                                   "CASE WHEN %2 THEN B.AMTN ELSE 0 END, CASE WHEN %2 THEN B.AMT ELSE 0 END, "
                                                   "CASE WHEN %1 THEN 1 END, CASE WHEN %2 THEN 1 END")
                                        .arg(kLineIn, kLineOut),
                     [&](bool transfer) { return periodWindow(p, transfer, false); }, {}));
    sql.add(QStringLiteral(" UNION ALL SELECT A.BACC_NO, NULL, NULL, 0, 0, A.AMTN, A.AMT, 0, 1 FROM MF_BAC A WHERE A.BB_ID = 'BM'"));
    sql.add(PeriodWindow(p.start, p.end, QStringLiteral("A.BB_DD"), true)).add(filters(QStringLiteral("A.BACC_NO")));
    sql.add(QStringLiteral(") X GROUP BY X.BACC_NO) G LEFT JOIN BACC N ON N.BACC_NO = G.BACC_NO "
                           "LEFT JOIN BANK K ON K.BNK_NO = N.BNK_NO ORDER BY G.BACC_NO NULLS FIRST"));

    QSqlQuery q = Database::stream(ctx_.orvData(), sql);
    const auto s = [&](const char* f) { return q.value(QLatin1String(f)).toString().trimmed(); };
    const auto n = [&](const char* f) { return Decimal::fromVariant(q.value(QLatin1String(f))); };
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    ProgressPass pass(frame_.progress(), 0, 200);
    report.disableControls();
    graph.disableControls();
    while (q.next()) {
        const QString code = s("BACC_NO");
        if (!pass.step(progressText + code)) Abort();
        const Decimal in = n("AMTN_INT"), dn = n("AMTN_D"), cn = n("AMTN_C"), ia = n("AMT_INT"), da = n("AMT_D"), ca = n("AMT_C");
        const Decimal closing = in + dn - cn, closingAmt = ia + da - ca;
        // Looks at the local balance alone: an account with 300 in, 300 out and no opening is left
        // out too, with its chart rows, unless zero balances are wanted.
        if (!c.zeroBalances && closing.isZero()) continue;
        report.append();
        report.setValue("BACC_NO", code);
        // A null name means that the account has no row in BACC or no name there; its code then
        // stands in for the name, the ID code and the bank.
        const bool known = !q.value(QStringLiteral("BACC_NAME")).isNull();
        report.setValue("BACC_NAME", DisplayText(ctx_, known ? s("BACC_NAME") : code));
        report.setValue("ID_CODE", known ? s("ID_CODE") : code);
        const QString bank = known ? s("BNK_NO") : code;
        report.setValue("BNK_NO", bank);
        report.setValue("BNK_NAME", DisplayText(ctx_, q.value(QStringLiteral("BNK_NAME")).isNull() ? bank : s("BNK_NAME")));
        report.setValue("AMTN_INT", dec(in));
        report.setValue("AMTN_D", dec(dn));
        report.setValue("AMTN_C", dec(cn));
        report.setValue("AMTN_DC", dec(closing));
        report.setValue("AMT_INT", dec(ia));
        report.setValue("AMT_D", dec(da));
        report.setValue("AMT_C", dec(ca));
        report.setValue("AMT_DC", dec(closingAmt));
        report.setValue("COUNTINC", q.value(QStringLiteral("COUNTINC")).toInt());
        report.setValue("COUNTDEC", q.value(QStringLiteral("COUNTDEC")).toInt());
        report.post();
        const Decimal values[] = {in, dn, cn, closing};
        for (int k = 0; k < 4; ++k) {
            graph.append();
            graph.setValue("ITEM", text(12003 + k));
            graph.setValue("BACC_NO", code);
            graph.setValue("AMOUNT", dec(values[k]));
            graph.post();
        }
    }
    report.first();
    report.enableControls();
    graph.enableControls();
    frame_.setHeading(1, text(13001) + u':' + dateHead());
    frame_.setHeading(3, text(13002) + u':' +
                             (c.accounts.trimmed().isEmpty() ? LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010)
                                                             : c.accounts.left(40)));
}

// Hands the current row's account on with the same period and departments. An empty result gives
// an empty text, which ParseMovementParam reads as no parameter.
QString AccountMovementSummary::detailParam() {
    MMemTable& t = frame_.mainTable();
    if (t.isEmpty()) return {};
    return MovementParamText(conditions, t.asString("BACC_NO").trimmed());
}

}  // namespace qen
