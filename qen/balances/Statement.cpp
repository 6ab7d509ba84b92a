/*
 * Builds a customer account statement of opening balances, bills, receipts and optional faxes,
 * grouped by customer, date or salesman as the type says. Dialog and panel input lands in the
 * shared conditions; makeTable normalizes them, has runStatement turn them into one ordered
 * statement, and streams its rows while writing subtotals and totals between them. The ORDER BY of
 * the statement and the group breaks of the reading loop depend on each other and must change
 * together. A run cut at its first rows leaves a resume point in rest_ for the run that reads the
 * others. Call show first, since it defines the tables.
 */
#include "balances/Statement.h"

#include <QDateTime>
#include <QSet>
#include <QSqlRecord>
#include <array>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "HostInterface.h"
#include "Language.h"
#include "Progress.h"
#include "Prompt.h"
#include "ResultRow.h"
#include "SqlDataSets.h"
#include "StreamedRows.h"
#include "WindowMessages.h"
#include "balances/AccountConditions.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/FirstRowsRest.h"
#include "common/Launching.h"
#include "common/ReportLookups.h"

namespace qen {

namespace {

// Binds a day as its midnight, so that period limits compare correctly with columns that also hold
// a time.
QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }

// One column of the result table. The position in kFields also picks the caption: BIL_DD has index
// 3 and so takes text 10103. A field put in the middle therefore shifts the captions of those
// after it. The size matters for strings alone and is 0 for amounts and dates.
struct StatementField {
    const char* name;
    char kind;  // S string, F amount, D date
    int size;
};

// The result table, in this order; field i is captioned QENAS 10100 + i.
const StatementField kFields[] = {
    {"CUS_UP", 'S', 20},   {"CUS_SNM", 'S', 30},  {"CUS_NAME", 'S', 50}, {"BIL_DD", 'D', 0},     {"CUS_DW", 'S', 20},
    {"CUS_DW_SNM", 'S', 30}, {"BIL_NO", 'S', 40}, {"Bil_NAME", 'S', 20}, {"CUR_ID", 'S', 20},    {"Exc_Rto", 'F', 0},
    {"AMTN", 'F', 0},      {"AMT", 'F', 0},       {"Amtn_Rcv", 'F', 0},  {"Amt_Rcv", 'F', 0},    {"Amtn_No", 'F', 0},
    {"Amt_No", 'F', 0},    {"INV_NO", 'S', 20},   {"DEP", 'S', 20},      {"DEP_NAME", 'S', 40},  {"PAY_REM", 'S', 80},
    {"SAL_NO", 'S', 20},   {"SAL_NAME", 'S', 40}, {"Rem", 'S', 200},     {"AMTN_FAX", 'F', 0},   {"AMT_FAX", 'F', 0},
    {"IRP_ID", 'S', 12},   {"AMTN_IRP_C", 'F', 0}, {"AMT_IRP_C", 'F', 0}, {"Bil_ID", 'S', 2},    {"GROUP", 'S', 40},
};

// One entry per dialog line: the control's name, its class and, where there is one, the button
// beside it. The position picks the label text, 10011 + i, and the names are the ones that
// initValue and returnUser compare with.
const char* const kDialogLines[] = {"ED_DEP,Tedit,BTNDEP", "COMBODEP,TComboBox", "CHK_INT,TCheckBox",
                                    "CHKPAGE,TCheckBox",   "INCLUDESON,TCheckBox", "COMBOCHK,TComboBox",
                                    "INCLUDEFAX,TCheckBox", "COMBOFAX,TComboBox", "CHKSUM,TCheckBox"};

// The ten summed amounts, in the order of the sums.
enum Sum { sAmtn, sAmtnRcv, sAmtnIrp, sAmtnNo, sAmtnFax, sAmt, sAmtRcv, sAmtIrp, sAmtNo, sAmtFax, kSums };
// Two name lists in the order of enum Sum: kSumFields names the fields of the result table,
// kSumColumns the columns of the statement, which differ in case. A sum added to the enum needs an
// entry at the same place in both, or amounts would be copied into the wrong column.
const char* const kSumFields[kSums] = {"AMTN", "Amtn_Rcv", "AMTN_IRP_C", "Amtn_No", "AMTN_FAX",
                                       "AMT",  "Amt_Rcv",  "AMT_IRP_C",  "Amt_No",  "AMT_FAX"};
const char* const kSumColumns[kSums] = {"AMTN", "AMTN_RCV", "AMTN_IRP_C", "AMTN_NO", "AMTN_FAX",
                                        "AMT",  "AMT_RCV",  "AMT_IRP_C",  "AMT_NO",  "AMT_FAX"};
using Sums = std::array<Decimal, kSums>;

}  // namespace

// Where the rest of a first-rows run begins: the group (by date the day) it stopped in, the rows
// written before it, and the sums and group heads of those rows.
struct StatementReport::Rest {
    // The key the rest starts from: a customer or salesman code, or by date the midnight of a day.
    // The group it names is read again from its first row, because the stopped run may have
    // written just a part of it.
    QVariant from;
    int keptRows = 0;
    // grand covers the groups closed before the cut. group is used by date alone, where one
    // running sum goes through the whole statement and has to continue from the days already
    // written.
    Sums grand{}, group{};
    QSet<QString> headKeys;
};

// Writes ten fields: type, departments, department mode, opening, page per group, subordinates,
// approval, faxes, subtotals, fax status. ReadStatementSettings takes them by these positions, so
// the two functions must change together.
QString StatementSettingsText(const StatementConditions& c) {
    const auto b = [](bool v) { return v ? QStringLiteral(",1") : QStringLiteral(",0"); };
    return QString::number(c.type) + u',' + DepartmentsForMode(c.departments.trimmed(), c.departmentMode) + u',' +
           QString::number(c.departmentMode) + b(c.opening) + b(c.pagePerGroup) + b(c.includeSubordinates) + u',' +
           QString::number(c.approval) + b(c.includeFax) + b(c.subtotals) + u',' + QString::number(c.faxStatus);
}

// Field 0, the type, is not read here; loadUserData gets it as an argument. A text without a comma
// sets the defaults below and leaves the fax and subtotal settings as c already holds them.
void ReadStatementSettings(const QString& text, StatementConditions& c) {
    if (!text.contains(u',')) {
        c.departments = QStringLiteral("0000");
        c.departmentMode = 1;
        c.opening = true;
        c.pagePerGroup = true;
        c.includeSubordinates = true;
        c.approval = 0;
        return;
    }
    const QStringList f = text.split(u',');
    // A field beyond the end of a shorter text reads as empty, which gives 0 for numbers and false
    // for switches.
    const auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
    // Brings a stored choice into the range of its list: with three choices "7" becomes 2 and "-1"
    // becomes 0, and a text that is no number also gives 0. The values can then serve as item
    // indexes without further checks.
    const auto choice = [&](int i, int count) { return std::clamp(field(i).trimmed().toInt(), 0, count - 1); };
    c.departments = field(1).trimmed();
    c.departmentMode = choice(2, 2);
    c.opening = field(3).trimmed().toInt() != 0;
    c.pagePerGroup = field(4) == u"1";
    c.includeSubordinates = field(5) == u"1";
    c.approval = choice(6, 3);
    c.includeFax = field(7) == u"1";
    c.subtotals = field(8) == u"1";
    // Joins whatever follows the ninth comma again before reading it, so a last field with a comma
    // in it, such as "2,5", is no number and gives 0 instead of being read as 2.
    c.faxStatus = std::clamp((f.size() > 9 ? f.mid(9).join(u',') : QString()).trimmed().toInt(), 0, 2);
}

// Sets up the frame once for the three types. UseGrphTable is off because the statement has no
// graph. Bil_ID and GROUP are hidden yet needed: drillTarget reads the first, and the second ties
// rows to their group heads.
StatementReport::StatementReport(CompanyContext& ctx, QObject* parent) : FrameReport(ctx, "QENAS", parent) {
    frame_.ReportTypeID = 10001;
    frame_.ReportTypeCount = 3;
    frame_.F2LabelsID = 10011;
    frame_.ProgramCode = rightsCode();
    frame_.UseGrphTable = false;
    frame_.KeepsStoppedRows = true;
    frame_.ReadsRest = true;
    frame_.FirstRows = TFunctionButtons::kFirstRows;
    frame_.InVisibleFlds = QStringLiteral("Bil_ID;GROUP");
    frame_.GroupFieldName = QStringLiteral("GROUP");
    // Joins number, label, class, button and control name into one line. The first entry becomes
    // "1.<text 10011>,Tedit,BTNDEP,ED_DEP", the second, which has no button, "2.<text
    // 10012>,TComboBox,COMBODEP"; the control name thus comes last in both forms.
    for (int i = 0; i < int(std::size(kDialogLines)); ++i) {
        const QStringList parts = QString::fromLatin1(kDialogLines[i]).split(u',');
        QString line = QStringLiteral("%1.%2,%3").arg(i + 1).arg(text(10011 + i), parts[1]);
        if (parts.size() > 2) line += u',' + parts[2];
        frame_.F2LabelToolFunctionID << line + u',' + parts[0];
    }
    // Print and export take the statement's own subtotal and total rows as they are.
    frame_.PrintExtras.isTotalRow = [](const DataSet& t, int row) {
        return t.rowValue(row, t.fieldIndex(QStringLiteral("CUR_ID"))).toString() == totalMark();
    };
}

StatementReport::~StatementReport() = default;

QString StatementReport::windowCaption() const { return text(10000) + u'(' + text(10001 + conditions.type) + u')'; }

// The tables are defined on the first call only, while the layout is set on each call, because the
// type or the switches may have changed since.
void StatementReport::show() {
    if (!defined_) defineResultTables();
    layoutType();
}

// The table is closed and emptied of fields before the new ones are added, then opened again.
// makeTable finds its fields by the names given here.
void StatementReport::defineResultTables() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kFields)); ++i)
        t.addField(AccountResultField(QLatin1String(kFields[i].name), kFields[i].kind, kFields[i].size, text(10100 + i)));
    t.open();
    DefineGroupHeadTable(frame_.groupHeadTable());
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    defined_ = true;
}

// The visible columns in their order. The group's own column comes first, the subordinate column
// appears only by customer with subordinates included, and the fax amount only when faxes are
// read.
QStringList StatementReport::typeColumns() const {
    const StatementConditions& c = conditions;
    const QStringList money = QStringList{QStringLiteral("AMTN"), QStringLiteral("Amtn_Rcv"), QStringLiteral("Amtn_No"), QStringLiteral("AMTN_IRP_C")} +
                              (c.includeFax ? QStringList{QStringLiteral("AMTN_FAX")} : QStringList{}) + QStringList{QStringLiteral("Rem")};
    switch (c.type) {
    case 0:
        return QStringList{QStringLiteral("CUS_SNM"), QStringLiteral("BIL_DD")} +
               (c.includeSubordinates ? QStringList{QStringLiteral("CUS_DW_SNM")} : QStringList{}) + QStringList{QStringLiteral("BIL_NO")} + money;
    case 1: return QStringList{QStringLiteral("BIL_DD"), QStringLiteral("CUS_SNM"), QStringLiteral("BIL_NO")} + money;
    default: return QStringList{QStringLiteral("SAL_NAME"), QStringLiteral("CUS_SNM"), QStringLiteral("BIL_DD"), QStringLiteral("BIL_NO")} + money;
    }
}

void StatementReport::layoutType() {
    // Key columns per type, used only when the statement runs on without a page per group. With a
    // page per group the key stands in the group head, so no column has to serve as key.
    static const QStringList keys[] = {{"CUS_NO", "CUS_SNM"}, {"BIL_DD"}, {"SAL_NO", "SAL_NAME"}};
    frame_.setColumnOrder(typeColumns());
    // The statement writes its own subtotals and totals; the frame adds none of its own.
    frame_.setKeyColumns(conditions.pagePerGroup ? QStringList{} : keys[std::clamp(conditions.type, 0, 2)]);
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, {});
    frame_.PageSwitch1 = frame_.PageSwitch2 = conditions.pagePerGroup ? 0 : 1;
    if (onLayoutChanged) onLayoutChanged();
}

// Code ranges and lists belong to the type they were entered for: the range is used by customer,
// the list by salesman. They are cleared so that they do not limit a statement of another type.
// The rebuild flag is set before the type is replaced, as the comparison needs the old value.
void StatementReport::selectType(int type) {
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = std::clamp(type, 0, 2);
    conditions.partyFrom.clear();
    conditions.partyTo.clear();
    conditions.list.clear();
    if (defined_) layoutType();
}

void StatementReport::loadUserData(const QString& text, int type) {
    conditions.type = std::clamp(type, 0, 2);
    ReadStatementSettings(text, conditions);
}

void StatementReport::saveUserData(QString& text) {
    // Stores the adjusted departments in the conditions as well as in the text, so that the open
    // window and the saved settings agree.
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = StatementSettingsText(conditions);
}

// Called for one control at a time and recognizes it by name; a control that matches none of the
// branches is left as it is.
void StatementReport::initValue(DialogControl& c, const QString&) {
    StatementConditions& k = conditions;
    if (InitDepartmentControl(frame_, c, k.departments, k.departmentMode)) {
        if (c.is(QStringLiteral("COMBODEP")))
            c.items = {LoadFormStr(ctx_, QStringLiteral("QENAH"), 10031), LoadFormStr(ctx_, QStringLiteral("QENAH"), 10032)};
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        c.checked = k.opening;
    } else if (c.is(QStringLiteral("CHKPAGE"))) {
        c.checked = k.pagePerGroup;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        c.checked = k.includeSubordinates;
    } else if (c.is(QStringLiteral("CHKSUM"))) {
        c.checked = k.subtotals;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        c.items = {LoadFormStr(ctx_, QStringLiteral("QENCD"), 11100), LoadFormStr(ctx_, QStringLiteral("QENCD"), 11101),
                   LoadFormStr(ctx_, QStringLiteral("QENCD"), 11102)};
        c.itemIndex = k.approval;
    } else if (c.is(QStringLiteral("INCLUDEFAX"))) {
        c.checked = k.includeFax;
    } else if (c.is(QStringLiteral("COMBOFAX"))) {
        c.items = {text(10041), text(10042), text(10043)};
        // With faxes switched off the list shows its first choice whatever status is stored,
        // matching returnUser, which then stores 0.
        c.itemIndex = k.includeFax ? k.faxStatus : 0;
    }
}

// The counterpart of initValue: takes one control's value into the conditions. Only switches that
// change the visible columns lay the type out again, and only once the tables are defined.
void StatementReport::returnUser(DialogControl& c, const QString&) {
    StatementConditions& k = conditions;
    if (ReturnDepartmentControl(c, k.departments, k.departmentMode)) {
        k.departments = DepartmentsForMode(k.departments, k.departmentMode);
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        k.opening = c.checked;
    } else if (c.is(QStringLiteral("CHKPAGE"))) {
        k.pagePerGroup = c.checked;
        frame_.PageSwitch1 = frame_.PageSwitch2 = c.checked ? 0 : 1;
    } else if (c.is(QStringLiteral("CHKSUM"))) {
        k.subtotals = c.checked;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        const bool changed = c.checked != k.includeSubordinates;
        k.includeSubordinates = c.checked;
        // The subordinate column exists only in the statement by customer, so the other types need
        // no new layout.
        if (changed && k.type == 0 && defined_) layoutType();
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        k.approval = std::clamp(c.itemIndex, 0, 2);
    } else if (c.is(QStringLiteral("INCLUDEFAX"))) {
        const bool changed = c.checked != k.includeFax;
        k.includeFax = c.checked;
        // Changing the fax switch alters the set of columns and also drops the entered codes, so
        // the table is marked for rebuilding and the listener is told that the conditions are no
        // longer what it shows.
        if (changed) {
            frame_.NeedRebuild = true;
            k.partyFrom.clear();
            k.partyTo.clear();
            k.list.clear();
            if (defined_) layoutType();
            if (onConditionsChanged) onConditionsChanged();
        }
    } else if (c.is(QStringLiteral("COMBOFAX"))) {
        // Uses the fax switch already stored, so INCLUDEFAX has to be returned before COMBOFAX. In
        // the other order a status chosen together with the tick would be stored as 0.
        k.faxStatus = k.includeFax ? std::clamp(c.itemIndex, 0, 2) : 0;
    }
}

// Must run before runStatement, which takes from and to as valid dates and the code range as
// ordered.
void StatementReport::normalizeConditions() {
    StatementConditions& c = conditions;
    ReadReportPeriod(ctx_, c.fromText, c.toText, c.from, c.to, text(10034));
    if (c.type != 0) c.partyFrom.clear(), c.partyTo.clear();
    // A range entered backwards is turned round: "C200" to "C100" becomes "C100" to "C200". The
    // codes are compared by their UTF-8 bytes. With one end empty nothing is swapped and the range
    // stays open on that side.
    if (!c.partyFrom.isEmpty() && !c.partyTo.isEmpty() && c.partyFrom.toUtf8() > c.partyTo.toUtf8()) std::swap(c.partyFrom, c.partyTo);
}

// One statement. WITH G: the leaf members of the groups in the customer range; O3: the
// other-account sums of the receipt lines; B1, B2, R1, R2, F: the bills and receipt lines before
// the period and in it, and the faxes, with the customer they count under; OP:
// the opening balances per group; W: the rows of the statement; then named and ordered.
Sql StatementReport::runStatement(const QVariant& bound, bool boundKey, const QVariant& restFrom) const {
    const StatementConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    const int type = c.type;
    const bool groups = type == 0 && c.includeSubordinates;
    // After "NAME AS" of a WITH query read more than once: PostgreSQL runs it in each reading,
    // where a kept result would be read by the leader alone and by no worker.
    const QString readInPlace = d.engine() == Engine::PostgreSQL ? QStringLiteral(" NOT MATERIALIZED") : QString();
    // The period is half open: from midnight of the first day up to, but not including, midnight
    // after the last. For 1 to 31 March the limits are 1 March and 1 April, so a bill of 31 March
    // 15:00 is still in.
    const QVariant from = at(c.from), next = at(c.to.addDays(1));
    // A receipt without a date counts as earlier than the period. The NULL test is needed because
    // a comparison with NULL is never true and the line would vanish from the opening balance.
    const auto before = [&](const QString& col) { return Sql(QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(col), {from}); };
    const auto within = [&](const QString& col) { return Sql(QStringLiteral("(%1 >= ? AND %1 < ?)").arg(col), {from, next}); };
    // With groups, a member is taken even when its own code lies outside the range: for C100 to
    // C199 a customer D005 in G still counts. The range text begins with AND, and "1 = 1" gives
    // that AND something to join to; as AND binds tighter than OR, the range stays one alternative
    // of the bracket.
    const auto customers = [&]() {
        Sql s;
        if (type != 0) return s;
        Sql range;
        AddRangeCondition(range, {}, QStringLiteral("A.CUS_NO"), c.partyFrom, c.partyTo, false);
        if (!range.isEmpty() && groups)
            s.add(QStringLiteral(" AND (A.CUS_NO IN (SELECT G.DW FROM G) OR 1 = 1")).add(range).add(QStringLiteral(")"));
        else
            s.add(range);
        return s;
    };
    // Bills carry the salesman in SAL_NO and receipt lines in USR_NO, hence the column as a
    // parameter. An empty list means no limit. The fax query does not use this condition.
    const auto salesmen = [&](const QString& col) {
        if (type != 2 || c.list.trimmed().isEmpty()) return Sql();
        return AddEqualsAnyCondition(col, SplitCodeList(c.list.trimmed()));
    };
    // Applied to receipt lines and faxes, not to bills. An empty CHK_MAN counts as unapproved just
    // as NULL does, so the two choices together cover each row exactly once.
    const auto approval = [&]() {
        if (c.approval == 1) return Sql(QStringLiteral(" AND A.CHK_MAN IS NOT NULL AND A.CHK_MAN <> ''"));
        if (c.approval == 2) return Sql(QStringLiteral(" AND (A.CHK_MAN IS NULL OR A.CHK_MAN = '')"));
        return Sql();
    };
    const Sql departments = DepartmentConditionSql(ctx_, QStringLiteral("A.DEP"), c.departments, c.departmentMode);
    // UP is the customer the row is counted under: the head of its group, or the customer itself
    // when it is in no group. DW names the subordinate and stays NULL for a customer standing for
    // itself. The cast gives the NULL column a text type.
    const QString up = groups ? QStringLiteral("COALESCE(G.UP, A.CUS_NO) AS UP, CASE WHEN G.UP IS NOT NULL THEN A.CUS_NO END AS DW")
                              : QStringLiteral("A.CUS_NO AS UP, CAST(NULL AS VARCHAR(20)) AS DW");
    const QString joinGroups = groups ? QStringLiteral(" LEFT JOIN G ON G.DW = A.CUS_NO") : QString();
    // Bounded: only the rows of the groups up to the bound (and those without a key); by date
    // the period's rows up to its day.
    const auto upTo = [&](const QString& salesman, const QString& date) {
        // Rows without a key need no NULL test here: they sort first, so the earlier run has
        // written them, and makeTable never resumes from an empty key.
        if (!restFrom.isNull()) {
            // The rest: the groups from the key on, which every group sorting earlier precedes.
            if (type == 0)
                return Sql(QStringLiteral(" AND %1 >= ?").arg(groups ? QStringLiteral("COALESCE(G.UP, A.CUS_NO)") : QStringLiteral("A.CUS_NO")),
                           {restFrom});
            if (type == 2) return Sql(QStringLiteral(" AND COALESCE(%1, '') >= ?").arg(salesman), {restFrom});
            // By date, an empty date argument means the items before the period. Their balance is
            // already in the sums carried by Rest, so reading them again would count it twice.
            if (date.isEmpty()) return Sql(QStringLiteral(" AND 1 = 0"));
            return Sql(QStringLiteral(" AND %1 >= ?").arg(date), {restFrom});
        }
        if (bound.isNull()) return Sql();
        if (type == 0) {
            const QString key = groups ? QStringLiteral("COALESCE(G.UP, A.CUS_NO)") : QStringLiteral("A.CUS_NO");
            return Sql(QStringLiteral(" AND (%1 <= ? OR %1 IS NULL)").arg(key), {bound});
        }
        if (type == 2) return Sql(QStringLiteral(" AND COALESCE(%1, '') <= ?").arg(salesman), {bound});
        // By date a bounded run still needs the whole opening balance, so the items before the
        // period are not limited by the bound.
        if (date.isEmpty()) return Sql();
        return Sql(QStringLiteral(" AND (%1 <= ? OR %1 IS NULL)").arg(date), {bound});
    };
    // An unbounded run reads every item of the side: tested so that SQLite scans the table in
    // place of reading it row by row through an index that holds the side; a bounded one reads
    // its groups' items by the customer index.
    const QString sideColumn = bound.isNull() && !boundKey ? d.unindexed(QStringLiteral("A.ARP_ID")) : QStringLiteral("A.ARP_ID");
    const QString receiptSide = bound.isNull() ? d.unindexed(QStringLiteral("A.RP_ID")) : QStringLiteral("A.RP_ID");
    // Adds the amounts of one receipt line over the given kinds, building column names such as
    // R.AMTN_BC from prefix and kind. Each term turns NULL into 0, since a single NULL would
    // otherwise make the whole sum NULL.
    const auto sumOf = [&](const QString& prefix, const QStringList& fields, const QString& other) {
        QString e = QStringLiteral("COALESCE(%1, 0)").arg(other);
        for (const QString& f : fields) e = d.plus(e, QStringLiteral("COALESCE(R.%1%2, 0)").arg(prefix, f));
        return e;
    };
    // Within the period the notes CHK1 to CHK5 are left out of the line's amount because each gets
    // a row of its own. Before the period there are no such rows, so they belong in the sum. A
    // line with BC 100 and CHK1 50 takes 150 off the opening balance, but in the period shows 100
    // on its own row and 50 on the note's.
    const QStringList periodKinds{QStringLiteral("BC"), QStringLiteral("BB"), QStringLiteral("ARP")};
    const QStringList openingKinds = periodKinds + QStringList{QStringLiteral("CHK1"), QStringLiteral("CHK2"), QStringLiteral("CHK3"),
                                                               QStringLiteral("CHK4"), QStringLiteral("CHK5")};
    const QString hasCurrency = QStringLiteral("COALESCE(%1.CUR_ID, '') <> ''");

    Sql s(QStringLiteral("WITH "));
    if (groups) {
        s.add(CustomerGroupsCte(c.partyFrom, c.partyTo, readInPlace));
    }
    // Summed to one row per receipt line before it is joined. Joined unsummed, a line with two
    // entries here would appear twice and its other amounts would be counted twice.
    s.add(QStringLiteral("O3 AS%3 (SELECT RP_ID, RP_NO, ITM, %1 AS AMTN, %2 AS AMT FROM TF_QEN3 WHERE RP_ID = '1' GROUP BY RP_ID, RP_NO, ITM), ")
              .arg(d.sum(QStringLiteral("AMTN")), d.sum(QStringLiteral("AMT")), readInPlace));
    // Bills: the opening items at any date and the other items before the period or undated
    // open the period (B1); the items of the period follow (B2). Receipt lines before the period
    // (R1) and in it (R2). Each pass reads its table by its own condition.
    for (const int pass : {1, 2}) {
        s.add(QStringLiteral("B%1 AS (SELECT %2, A.PAY_REM, A.DEP, A.SAL_NO, A.AMTN, A.AMT, A.CUR_ID, A.EXC_RTO, A.BIL_ID, A.BIL_NO, "
                             "A.BIL_DD, A.REM, A.INV_NO FROM MF_ARP A%3 WHERE %4 = '1' AND ")
                  .arg(pass)
                  .arg(up, joinGroups, sideColumn));
        if (pass == 1)
            s.add(c.opening ? OpeningItemCondition(QStringLiteral("A"), QStringLiteral("BIL_DD"), from) : Sql(QStringLiteral("1 = 0")));
        else
            s.add(QStringLiteral("%1 = '2' AND ").arg(boundKey ? d.unindexed(QStringLiteral("A.OPN_ID")) : QStringLiteral("A.OPN_ID")))
                .add(within(QStringLiteral("A.BIL_DD")));
        s.add(customers()).add(salesmen(QStringLiteral("A.SAL_NO"))).add(departments);
        s.add(upTo(QStringLiteral("A.SAL_NO"), pass == 2 ? QStringLiteral("A.BIL_DD") : QString())).add(QStringLiteral("), "));
    }
    // Only the columns of a receipt line that the rows and the opening use: the lines of the
    // period are read once for each of their rows.
    QStringList lineColumns{QStringLiteral("A.RP_DD"), QStringLiteral("A.RP_NO"), QStringLiteral("A.USR_NO"), QStringLiteral("A.DEP"),
                            QStringLiteral("A.CUR_ID"), QStringLiteral("A.EXC_RTO"), QStringLiteral("A.REM"), QStringLiteral("A.IRP_ID"),
                            QStringLiteral("A.AMTN_IRP"), QStringLiteral("A.AMT_IRP")};
    for (const QString& k : openingKinds) lineColumns << QStringLiteral("A.AMTN_") + k << QStringLiteral("A.AMT_") + k;
    for (int n = 1; n <= 5; ++n) lineColumns << QStringLiteral("A.CHK%1_NO").arg(n);
    for (const int pass : {1, 2}) {
        s.add(QStringLiteral("R%1 AS (SELECT %5, %2, O3.AMTN AS OTHER_N, O3.AMT AS OTHER_A FROM TF_QEN A%3 LEFT JOIN O3 ON "
                             "O3.RP_ID = A.RP_ID AND O3.RP_NO = A.RP_NO AND O3.ITM = A.ITM WHERE %4 = '1' AND ")
                  .arg(pass)
                  .arg(up, joinGroups, receiptSide, lineColumns.join(QStringLiteral(", "))));
        // Without an opening balance the query is kept but made empty, so that the parts built on
        // R1 need no second form.
        if (pass == 1) s.add(c.opening ? before(QStringLiteral("A.RP_DD")) : Sql(QStringLiteral("1 = 0")));
        else s.add(within(QStringLiteral("A.RP_DD")));
        s.add(customers()).add(salesmen(QStringLiteral("A.USR_NO"))).add(departments).add(approval());
        s.add(upTo(QStringLiteral("A.USR_NO"), pass == 2 ? QStringLiteral("A.RP_DD") : QString())).add(QStringLiteral("), "));
    }
    // Faxes of the period (those before it do not enter the opening balance).
    if (c.includeFax) {
        s.add(QStringLiteral("F AS (SELECT A.*, %1 FROM FAX_DATA A%2 WHERE ").arg(up, joinGroups)).add(within(QStringLiteral("A.FAX_DD")));
        // Status 1 keeps the faxes marked 'T', status 2 the others. NULL is tested separately
        // because "<> 'T'" alone would drop unmarked faxes.
        if (c.faxStatus == 1) s.add(QStringLiteral(" AND A.CLS_ID = 'T'"));
        if (c.faxStatus == 2) s.add(QStringLiteral(" AND (A.CLS_ID IS NULL OR A.CLS_ID <> 'T')"));
        // Faxes carry no salesman, so an empty text stands in for the code. By salesman they fall
        // into the group with the empty key, which sorts first: a bounded run reads them and a
        // rest, starting at a non-empty key, leaves them out.
        s.add(customers()).add(approval()).add(upTo(QStringLiteral("''"), QStringLiteral("A.FAX_DD"))).add(QStringLiteral("), "));
    }
    if (boundKey) {
        // The key of the bills of the period alone: the groups up to it hold at least as many
        // rows, and it is read in the order of the customer index.
        s.text.chop(2);
        const QString key = type == 0 ? QStringLiteral("B.UP") : type == 2 ? QStringLiteral("COALESCE(B.SAL_NO, '')") : QStringLiteral("B.BIL_DD");
        // With a limit of 100 the first 100 bills are skipped and the key of the 101st is
        // returned. With 100 bills or fewer no row comes back, the bound stays null and the main
        // statement reads without one.
        return s.add(QStringLiteral(" SELECT %1 AS K FROM B2 B WHERE %1 IS NOT NULL ORDER BY %1 LIMIT 1 OFFSET ?").arg(key), {frame_.rowLimit()});
    }
    // The opening balances: bills before the period less receipts before it (notes included).
    const QString key = type == 0 ? QStringLiteral("Q.UP") : type == 2 ? QStringLiteral("COALESCE(Q.SAL_NO, '')") : QString();
    // Bills and receipts are stacked with NULL in each other's columns and summed per key: bills
    // of 500 and 200 and a receipt of 300 give N 700 and RC 300, an opening balance of 400. By
    // date there is no GROUP BY, so exactly one row results, even from no items at all. Foreign
    // amounts count only for items with a currency.
    s.add(QStringLiteral("OP AS (SELECT %1 AS K, %2 AS N, %3 AS RC, %4 AS AA, %5 AS AR FROM (SELECT B.UP, B.SAL_NO, B.AMTN AS N, NULL AS RC, "
                         "CASE WHEN %6 THEN B.AMT END AS AA, NULL AS AR FROM B1 B UNION ALL SELECT R.UP, R.USR_NO, NULL, %7, "
                         "NULL, CASE WHEN %8 THEN %9 END FROM R1 R) Q%10), ")
              .arg(key.isEmpty() ? QStringLiteral("NULL") : key, d.sum(QStringLiteral("Q.N")), d.sum(QStringLiteral("Q.RC")),
                   d.sum(QStringLiteral("Q.AA")), d.sum(QStringLiteral("Q.AR")), hasCurrency.arg(QStringLiteral("B")),
                   sumOf(QStringLiteral("AMTN_"), openingKinds, QStringLiteral("R.OTHER_N")), hasCurrency.arg(QStringLiteral("R")),
                   sumOf(QStringLiteral("AMT_"), openingKinds, QStringLiteral("R.OTHER_A")),
                   key.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + key));
    // A group with bills but no receipts has a NULL receipt sum, and the reverse, so both sides
    // are made 0 before subtracting.
    const QString openingNo = d.minus(QStringLiteral("COALESCE(OP.N, 0)"), QStringLiteral("COALESCE(OP.RC, 0)"));
    const QString openingAmtNo = d.minus(QStringLiteral("COALESCE(OP.AA, 0)"), QStringLiteral("COALESCE(OP.AR, 0)"));
    // The opening row gives each column the type of the columns of the other rows: PostgreSQL
    // then reads the rows of the union in parallel and sorts them in its workers.
    const QString noText = QStringLiteral("CAST(NULL AS VARCHAR(20))"), zero = d.castDecimal(QStringLiteral("0"));
    // The first branch of W names the columns; the others are matched to it by position, so a new
    // column must be added at the same place in each. The group key goes into CUS_UP or SAL_NO
    // according to the type. A group whose local opening balance is zero gets no opening row.
    s.add(QStringLiteral("W AS (SELECT '1' AS OPN_ID, 0 AS SEQ, %1 AS CUS_UP, %7 AS CUS_DW, CAST(NULL AS TIMESTAMP) AS BIL_DD, %7 AS BIL_NO, %7 AS INV_NO, "
                         "%8 AS AMTN, %8 AS AMTN_RCV, %2 AS AMTN_NO, %3 AS SAL_NO, %7 AS DEP, %7 AS CUR_ID, %9 AS EXC_RTO, %8 AS AMT, "
                         "%7 AS REM, %7 AS BIL_ID, %7 AS PAY_REM, %4 AS AMT_NO, %8 AS AMT_RCV, %6 AS AMTN_FAX, %6 AS AMT_FAX, "
                         "%7 AS IRP_ID, %6 AS AMTN_IRP_C, %6 AS AMT_IRP_C FROM OP WHERE NOT %5")
              .arg(type == 0 ? QStringLiteral("OP.K") : noText, openingNo, type == 2 ? QStringLiteral("OP.K") : noText, openingAmtNo,
                   d.isZero(openingNo, ctx_.record.AmtPoint), d.castDecimal(QStringLiteral("NULL")), noText, zero,
                   d.castDecimal(QStringLiteral("1"))));
    s.add(QStringLiteral(" UNION ALL SELECT '2', 0, B.UP, B.DW, B.BIL_DD, B.BIL_NO, B.INV_NO, B.AMTN, NULL, NULL, B.SAL_NO, B.DEP, B.CUR_ID, "
                         "B.EXC_RTO, B.AMT, B.REM, B.BIL_ID, B.PAY_REM, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM B2 B"));
    // The receipt line (sequence 0) and each of its notes on a row of its own after it, from one
    // reading of the lines. Every line meets sequence 0; the outer join keeps the lines on the
    // outer side, which PostgreSQL reads in parallel, and the six sequences on the inner.
    QString noteNo, noteAmtn, noteAmt, noteGiven;
    // Builds the CASE branches and the join condition for the five notes. A line with amounts in
    // CHK1 and CHK3 meets sequences 0, 1 and 3 and gives three rows; a note amount of 0 or NULL
    // gives none. On a note's row its number stands in INV_NO and its amount in AMTN_RCV.
    for (int n = 1; n <= 5; ++n) {
        noteNo += QStringLiteral(" WHEN %1 THEN R.CHK%1_NO").arg(n);
        noteAmtn += QStringLiteral(" WHEN %1 THEN R.AMTN_CHK%1").arg(n);
        noteAmt += QStringLiteral(" WHEN %1 THEN CASE WHEN %2 THEN R.AMT_CHK%1 END").arg(n).arg(hasCurrency.arg(QStringLiteral("R")));
        noteGiven += QStringLiteral(" OR (N.SEQ = %1 AND R.AMTN_CHK%1 <> 0)").arg(n);
    }
    s.add(QStringLiteral(" UNION ALL SELECT '3', N.SEQ, R.UP, R.DW, R.RP_DD, R.RP_NO, CASE N.SEQ%3 END, NULL, CASE N.SEQ WHEN 0 THEN %1%4 END, "
                         "NULL, R.USR_NO, R.DEP, R.CUR_ID, R.EXC_RTO, NULL, R.REM, 'RT', NULL, NULL, CASE N.SEQ WHEN 0 THEN %2%5 END, NULL, NULL, "
                         "R.IRP_ID, CASE WHEN N.SEQ = 0 THEN COALESCE(R.AMTN_IRP, 0) END, CASE WHEN N.SEQ = 0 THEN COALESCE(R.AMT_IRP, 0) END "
                         "FROM R2 R LEFT JOIN (SELECT column1 AS SEQ FROM (VALUES (0), (1), (2), (3), (4), (5)) V) N ON N.SEQ = 0%6")
              .arg(sumOf(QStringLiteral("AMTN_"), periodKinds, QStringLiteral("R.OTHER_N")),
                   sumOf(QStringLiteral("AMT_"), periodKinds, QStringLiteral("R.OTHER_A")), noteNo, noteAmtn, noteAmt, noteGiven));
    // Fax amounts go into their own two columns and not into those of bills and receipts, so they
    // are listed and summed without changing the balance.
    if (c.includeFax)
        s.add(QStringLiteral(" UNION ALL SELECT '4', 0, F.UP, F.DW, F.FAX_DD, F.FAX_ID, NULL, NULL, NULL, NULL, '', NULL, F.CUR_ID, F.EXC_RTO, "
                             "NULL, F.REM, 'CZ', NULL, NULL, NULL, F.AMTN, F.AMT, NULL, NULL, NULL FROM F"));
    // The columns the result is written from (not the sequence, which only orders).
    s.add(QStringLiteral(") SELECT W.OPN_ID, W.CUS_UP, W.CUS_DW, W.BIL_DD, W.BIL_NO, W.INV_NO, W.AMTN, W.AMTN_RCV, W.AMTN_NO, W.SAL_NO, W.DEP, "
                         "W.CUR_ID, W.EXC_RTO, W.AMT, W.REM, W.BIL_ID, W.AMT_NO, W.AMT_RCV, W.AMTN_FAX, W.AMT_FAX, W.IRP_ID, "
                         "W.AMTN_IRP_C, W.AMT_IRP_C FROM W ORDER BY "));
    // The undated opening row comes first in its group; on one day bills precede receipts and
    // receipts precede faxes through OPN_ID. SEQ comes last, so that among rows of one number the
    // notes follow the receipt lines. makeTable relies on equal days being adjacent.
    const QString rest = QStringLiteral("W.BIL_DD NULLS FIRST, W.OPN_ID, COALESCE(W.BIL_ID, ''), COALESCE(W.BIL_NO, ''), W.SEQ");
    if (type == 0) s.add(QStringLiteral("COALESCE(W.CUS_UP, ''), "));
    if (type == 2) s.add(QStringLiteral("COALESCE(W.SAL_NO, ''), "));
    s.add(rest);
    // One row more than wanted is read: with a limit of 100 the arrival of row 101 tells the loop
    // that the statement goes on.
    if (frame_.rowLimit() > 0) s.add(QStringLiteral(" LIMIT ?"), {frame_.rowLimit() + 1});
    return s;
}

// Amounts climb through three levels: each row adds to the block of its day, a closed block adds
// to its group, and a closed group adds its total to the grand total. The rows are read once in
// the order of the statement, and a change of key or day closes the level below before the one
// above.
void StatementReport::makeTable() {
    MMemTable& report = frame_.mainTable();
    MMemTable& heads = frame_.groupHeadTable();
    // The rest of a first-rows run keeps the whole groups that run wrote and reads the others.
    const std::shared_ptr<Rest> rest = TakeRest(frame_, rest_);
    normalizeConditions();
    if (onConditionsChanged) onConditionsChanged();
    statements_ = 0;
    const StatementConditions& c = conditions;
    const int type = c.type;

    // A first-rows run reads the groups up to the key of the row after its first rows.
    QVariant bound;
    if (frame_.rowLimit() > 0) {
        QSqlQuery b = Database::exec(ctx_.orvData(), runStatement({}, true));
        ++statements_;
        if (b.next()) bound = b.value(0);
    }

    const int nFields = int(report.fieldDefs().size());
    const auto rf = [&](const char* n) { return report.fieldIndex(QLatin1String(n)); };
    const int rCusUp = rf("CUS_UP"), rCusSnm = rf("CUS_SNM"), rCusName = rf("CUS_NAME"), rBilDd = rf("BIL_DD"), rCusDw = rf("CUS_DW"),
              rCusDwSnm = rf("CUS_DW_SNM"), rBilNo = rf("BIL_NO"), rBilName = rf("Bil_NAME"), rCurId = rf("CUR_ID"), rExcRto = rf("Exc_Rto"),
              rInvNo = rf("INV_NO"), rDep = rf("DEP"), rDepName = rf("DEP_NAME"), rSalNo = rf("SAL_NO"), rSalName = rf("SAL_NAME"),
              rRem = rf("Rem"), rIrpId = rf("IRP_ID"), rBilId = rf("Bil_ID"), rGroup = rf("GROUP");
    int rSum[kSums];
    for (int i = 0; i < kSums; ++i) rSum[i] = rf(kSumFields[i]);
    const auto decv = [](const Decimal& x) { return QVariant::fromValue(x); };
    const QVariant rateOfOne = decv(Decimal(1));
    const QString openingCaption = text(10052), subtotalCaption = text(10053), totalCaption = text(10054);
    const QString mark = totalMark();
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    const QString periodHead = text(10030) + u':' + R_ChinaToTWData(ctx_, c.from) + QStringLiteral(" -- ") + R_ChinaToTWData(ctx_, c.to);
    const QHash<QString, QString> kindNames{{QStringLiteral("SA"), text(10131)},
                                            {QStringLiteral("LZ"), text(10132)},
                                            {QStringLiteral("RT"), text(10133)},
                                            {QStringLiteral("SB"), text(10134)}};

    ProgressPass pass(frame_.progress(), 0, 1);
    Sums grand{}, group{}, block{};
    bool started = false, blockOpen = false, stopped = false, firstOfGroup = false, firstOfBlock = false;
    QString groupKey, lastOpn, groupSnm, groupName, groupSalName;
    QDate blockDate;
    QSet<QString> headKeys;
    // Where the group (by date the day) being written began: the rest would begin there.
    bool cut = false, markValid = false;
    int markRows = 0;
    QVariant markFrom;
    Sums markGroup{};
    // By customer or salesman the rest begins with a new group, so only the grand total and the
    // known heads are restored. By date the running sum has to go on, and started is set so that
    // the first row does not reset it to zero.
    if (rest) {
        grand = rest->grand;
        headKeys = rest->headKeys;
        if (type == 1) group = rest->group, started = true;
    }
    const auto newRow = [&] { return QVariantList(nFields); };
    const auto put = [](QVariantList& out, int index, const QVariant& v) {
        if (index >= 0) out[index] = v;
    };
    const auto putKey = [&](QVariantList& out) {
        if (c.pagePerGroup) put(out, rGroup, groupKey.left(40));
        if (type == 0) {
            put(out, rCusUp, groupKey);
            put(out, rCusSnm, groupSnm);
            put(out, rCusName, groupName);
        } else if (type == 2) {
            put(out, rSalNo, groupKey);
            put(out, rSalName, groupSalName);
        }
    };
    // Without balances the two balance columns stay empty. Subtotals use this, because at that
    // point the group holds only the opening balance there and not the balance reached.
    const auto putSums = [&](QVariantList& out, const Sums& sums, bool balances) {
        for (int i = 0; i < kSums; ++i)
            if (balances || (i != sAmtnNo && i != sAmtNo)) put(out, rSum[i], decv(sums[i]));
    };
    // Subtotals run on within the group: a day with bills of 100 followed by one with 50 gives
    // subtotals of 100 and 150. The block is added to the group before the early return, so the
    // opening balance counts although its block gets no subtotal row.
    const auto closeBlock = [&] {
        for (int i = 0; i < kSums; ++i) group[i] += block[i];
        blockOpen = false;
        if (!c.subtotals || lastOpn == u"1") return;
        QVariantList out = newRow();
        putKey(out);
        if (type == 1) put(out, rBilDd, blockDate.isNull() ? QVariant() : QVariant(QDateTime(blockDate, QTime(0, 0))));
        put(out, rCurId, mark);
        put(out, rBilNo, subtotalCaption);
        putSums(out, group, false);
        report.appendRow(std::move(out));
    };
    // The head is written once per key, cut to 40 characters like the GROUP field of the rows,
    // since the two must match. The caller has to close an open block first, or its amounts would
    // be missing from the total.
    const auto closeGroup = [&] {
        if (c.pagePerGroup && !headKeys.contains(groupKey.left(40))) {
            headKeys.insert(groupKey.left(40));
            heads.append();
            heads.setValue(QStringLiteral("GROUP"), groupKey.left(40));
            heads.setValue(QStringLiteral("TableHead1"), periodHead.left(60));
            QString head3;
            if (type == 0) head3 = text(10031) + u':' + groupKey + (groupSnm.isEmpty() ? QString() : u'(' + groupSnm + u')');
            if (type == 2) head3 = text(10121) + u':' + groupKey + (groupSalName.isEmpty() ? QString() : u'(' + groupSalName + u')');
            heads.setValue(QStringLiteral("TableHead3"), head3.left(60));
            heads.post();
        }
        Sums total = group;
        // The balance column held only the opening balance until now and here becomes the closing
        // one: opening 100, bills 50 and receipts 30 give 50 - 30 + 100 = 120. The work is done on
        // a copy, and the grand total then adds up these closing balances.
        total[sAmtnNo] = group[sAmtn] - group[sAmtnRcv] + group[sAmtnNo];
        total[sAmtNo] = group[sAmt] - group[sAmtRcv] + group[sAmtNo];
        QVariantList out = newRow();
        if (c.pagePerGroup) put(out, rGroup, groupKey.left(40));
        // By date the one total covers all days, so no key is written into it.
        if (type != 1) putKey(out);
        put(out, rCurId, mark);
        put(out, rBilNo, totalCaption);
        putSums(out, total, true);
        report.appendRow(std::move(out));
        for (int i = 0; i < kSums; ++i) grand[i] += total[i];
        started = false;
    };

    // Read before the main statement is opened, because names cannot be fetched from the
    // connection while the stream is being read.
    const MasterNames masters = ReadMasterNames(ctx_, false);
    ++statements_;
    const QHash<QString, QString>&snms = masters.shortNames, &names = masters.names, &salesmen = masters.salesmen,
                             &departments = masters.departments;

    // Read forward; on PostgreSQL no other statement runs on the connection while it is read.
    const Sql main = runStatement(bound, false, rest ? rest->from : QVariant());
    QSqlQuery query = Database::stream(ctx_.orvData(), main);
    ++statements_;
    qint64 rowsRead = 0;
    // The columns of the statement by position, read once.
    enum Column { c_BIL_DD, c_BIL_ID, c_BIL_NO, c_CUR_ID, c_CUS_DW, c_CUS_UP, c_DEP, c_EXC_RTO, c_INV_NO, c_IRP_ID, c_OPN_ID, c_REM, c_SAL_NO, kColumns };
    static const char* const kColumnNames[kColumns] = {"BIL_DD", "BIL_ID", "BIL_NO", "CUR_ID", "CUS_DW", "CUS_UP", "DEP", "EXC_RTO", "INV_NO", "IRP_ID", "OPN_ID", "REM", "SAL_NO"};
    int ix[kColumns];
    int sx[kSums];
    {
        const QSqlRecord columns = query.record();
        for (int k = 0; k < kColumns; ++k) ix[k] = columns.indexOf(QLatin1String(kColumnNames[k]));
        for (int k = 0; k < kSums; ++k) sx[k] = columns.indexOf(QLatin1String(kSumColumns[k]));
    }
    StreamedRows r(query, main.text);
    // A column's text, made again only when the engine gives other bytes than the row before,
    // with what is derived from it (a name, a date) kept alongside.
    struct Repeated {
        QByteArray bytes;
        QString text, derived;
        QVariant date;
        bool kept = false, derivedKept = false;
    };
    // `engine`: the engine's own text of a value that is no text (a date on PostgreSQL).
    const auto read = [&](Column k, Repeated& last, bool engine = false) -> Repeated& {
        QByteArrayView b;
        if (engine ? r.engineText(ix[k], &b) : r.utf8(ix[k], &b)) {
            if (last.kept && b == QByteArrayView(last.bytes)) return last;
            last.bytes = b.toByteArray();
            last.text = QString::fromUtf8(b);
            last.kept = true;
        } else {
            last.kept = false;
            last.text = r.text(ix[k]);
        }
        last.derivedKept = false;
        last.date = QVariant();
        return last;
    };
    const auto derived = [](Repeated& last, const auto& make) -> const QString& {
        if (!last.derivedKept) last.derived = make(last.text), last.derivedKept = true;
        return last.derived;
    };
    // A text written as the engine holds it when it is plain ASCII.
    const auto putText = [&](ResultRow& row, int field, Column k) {
        QByteArrayView b;
        bool ascii = r.utf8(ix[k], &b);
        for (qsizetype i = 0; ascii && i < b.size(); ++i) ascii = uchar(b[i]) < 0x80;
        if (ascii) row.latin1(field, b);
        else row.text(field, r.text(ix[k]));
    };
    Repeated rDate, rOpn, rUp, rSal, rDw, rKind, rDepCode, rCur, rIrp;
    // The date from the engine's text (PostgreSQL's of its timestamp), turned into a date once a day.
    const auto dateOf = [&]() -> QVariant {
        QByteArrayView b;
        if (!r.engineText(ix[c_BIL_DD], &b)) {
            const QVariant v = r.value(ix[c_BIL_DD]);
            return v.typeId() == QMetaType::QDateTime || v.isNull() ? v : report.toField(rBilDd, v.toString());
        }
        Repeated& d = read(c_BIL_DD, rDate, true);
        if (!d.date.isValid()) d.date = report.toField(rBilDd, d.text);
        return d.date;
    };
    const QString receiptKinds[] = {text(10050), text(10051)};
    ResultRow out(report);
    while (!stopped && r.next()) {
        // A first-rows run stops past its rows and writes no subtotal or total of where it stopped.
        if ((stopped = cut = frame_.pastRowLimit(++rowsRead))) break;
        const QVariant date = dateOf();
        const QDate day = date.isNull() ? QDate() : date.toDateTime().date();
        // The day as a page-group key that ties rows to their group head.
        const QString dateText = type != 1 || day.isNull() ? QString() : day.toString(Qt::ISODate);
        Repeated& up = read(c_CUS_UP, rUp);
        Repeated& sal = read(c_SAL_NO, rSal);
        const QString &cusUp = up.text, &salNo = sal.text;
        const QString key = type == 0 ? cusUp : type == 2 ? salNo : QString();
        // By date the key is always empty and the group is never closed here; it ends after the
        // last row. In the other types the block is closed first, since closeGroup totals only
        // what has reached the group.
        if (started && type != 1 && key != groupKey) {
            if (blockOpen) closeBlock();
            closeGroup();
        } else if (blockOpen && day != blockDate) {
            closeBlock();
        }
        if (!started) {
            group = Sums{};
            groupKey = key;
            started = firstOfGroup = true;
            // Taken after the previous group's total was written, so the count ends exactly at a
            // group boundary. If the first group filled 12 rows and reading is cut in the second,
            // the rest keeps 12 rows and writes the second group anew.
            markRows = report.recordCount();
            markValid = !key.isEmpty();
            markFrom = key;
        }
        if (!blockOpen) {
            // By date the resume point moves forward with each day. The sum is copied after the
            // previous day was added and before this one is, so it matches the rows counted. An
            // undated block cannot serve as a starting point.
            if (type == 1) {
                markRows = report.recordCount();
                markValid = !day.isNull();
                markFrom = at(day);
                markGroup = group;
            }
            const QString step = type == 1 ? R_ChinaToTWData(ctx_, day) : r.text(ix[c_BIL_NO]);
            // When the progress step refuses to go on, cut stays false: the rows written so far
            // remain, but no totals and no resume point are made.
            if (!pass.step(progressText + step)) {
                stopped = true;
                break;
            }
            block = Sums{};
            blockDate = day;
            if (type == 1) groupKey = dateText;
            blockOpen = firstOfBlock = true;
        }
        const QString& opn = read(c_OPN_ID, rOpn).text;
        // The names of the group's party and salesman, looked up when they change.
        const QString& upSnm = derived(up, [&](const QString& t) { return snms.value(t); });
        const QString& salName = derived(sal, [&](const QString& t) { return salesmen.value(t, t); });
        const QString upName = names.value(cusUp);
        // Copied for the head and the total row. When closeGroup runs, the current row already
        // belongs to the next group and its names would be the wrong ones.
        if (firstOfGroup) {
            groupSnm = type == 0 ? upSnm : QString();
            groupName = type == 0 ? upName : QString();
            groupSalName = type == 2 ? salName : QString();
        }
        out.begin();
        out.text(rCusUp, cusUp);
        Repeated& dw = read(c_CUS_DW, rDw);
        out.text(rCusDw, dw.text);
        out.text(rSalNo, salNo);
        // By date the day is shown only on the first row of its block; in the other types each row
        // carries its date.
        if (type != 1 || firstOfBlock) out.value(rBilDd, date);
        Repeated& kind = read(c_BIL_ID, rKind);
        out.text(rBilId, kind.text);
        out.text(rBilName, derived(kind, [&](const QString& t) { return kindNames.value(t.trimmed()); }));
        if (type == 0) {
            // The group's name stands only on its first row. By date each row may belong to
            // another customer, so there the names are written on each.
            if (firstOfGroup) {
                out.text(rCusSnm, upSnm);
                out.text(rCusName, upName);
            }
            out.text(rSalName, salName);
            out.text(rCusDwSnm, r.isNull(ix[c_CUS_DW]) ? QString() : derived(dw, [&](const QString& t) { return snms.value(t); }));
        } else {
            out.text(rCusSnm, upSnm);
            out.text(rCusName, upName);
            if (type == 1 || firstOfGroup) out.text(rSalName, salName);
        }
        if (c.pagePerGroup) out.text(rGroup, (type == 1 ? dateText : key).left(40));
        // The row's own fields.
        Sums own{};
        bool given[kSums];
        // NULL and 0 are kept apart: a NULL amount leaves the field empty and counts as 0 in the
        // sums, while a real 0 is shown.
        for (int i = 0; i < kSums; ++i) {
            given[i] = !r.isNull(sx[i]);
            own[i] = given[i] ? r.decimal(sx[i]) : Decimal();
        }
        if (opn == u"1") out.text(rBilNo, openingCaption);
        else putText(out, rBilNo, c_BIL_NO);
        putText(out, rInvNo, c_INV_NO);
        Repeated& dep = read(c_DEP, rDepCode);
        out.text(rDep, dep.text);
        out.text(rDepName, derived(dep, [&](const QString& t) { return departments.value(t); }));
        putText(out, rRem, c_REM);
        for (Sum i : {sAmtn, sAmtnRcv, sAmtnIrp, sAmtnFax})
            if (given[i]) out.decimal(rSum[i], own[i]);
        if (opn == u"3") out.text(rIrpId, receiptKinds[read(c_IRP_ID, rIrp).text == u"T" ? 1 : 0]);
        const QString& cur = read(c_CUR_ID, rCur).text;
        // A row without a currency shows the rate 1. One with a currency shows its own rate, or 0
        // where that is NULL, and only then are foreign amounts written.
        out.value(rExcRto, rateOfOne);
        if (!cur.trimmed().isEmpty()) {
            out.text(rCurId, cur);
            out.decimal(rExcRto, r.isNull(ix[c_EXC_RTO]) ? Decimal() : r.decimal(ix[c_EXC_RTO]));
            for (Sum i : {sAmt, sAmtIrp, sAmtFax, sAmtRcv})
                if (given[i]) out.decimal(rSum[i], own[i]);
        }
        // Only the opening row shows a balance; for the rows after it the balance appears in the
        // group's total.
        if (opn == u"1") {
            out.decimal(rSum[sAmtnNo], own[sAmtnNo]);
            out.decimal(rSum[sAmtNo], own[sAmtNo]);
        }
        out.end();
        for (int i = 0; i < kSums; ++i) block[i] += own[i];
        lastOpn = opn;
        firstOfGroup = firstOfBlock = false;
    }
    // A stopped run skips the closing totals because its last group is incomplete.
    if (!stopped && started) {
        if (blockOpen) closeBlock();
        const QString lastKey = groupKey;
        closeGroup();
        bool any = false;
        for (const Decimal& x : grand) any = any || !x.isZero();
        // The grand total is left out with a page per group, by date, where the single group total
        // already says the same, and when all its sums are zero. It carries the key of the last
        // group.
        if (!c.pagePerGroup && type != 1 && any) {
            QVariantList out = newRow();
            if (type == 0) {
                put(out, rCusUp, lastKey);
                put(out, rCusSnm, text(10055));
            } else {
                put(out, rSalNo, lastKey);
                put(out, rSalName, text(10055));
            }
            put(out, rCurId, mark);
            putSums(out, grand, true);
            report.appendRow(std::move(out));
        }
    }
    // Kept only for a run cut by the row limit whose current group has a usable key. The group
    // being written is not in grand, so reading it again counts nothing twice.
    if (cut && markValid) rest_ = std::make_shared<Rest>(Rest{markFrom, markRows, grand, markGroup, headKeys});
    // With a page per group the period and the key stand in the group heads instead.
    if (!c.pagePerGroup) makeHeadingLines();
}

// By date the third line is set to empty text, so that a heading left by another type does not
// remain. A range with one open end is shown with that side blank, for example "C100---".
void StatementReport::makeHeadingLines() {
    const StatementConditions& c = conditions;
    frame_.setHeading(1, text(10030) + u':' + R_ChinaToTWData(ctx_, c.from) + QStringLiteral(" -- ") + R_ChinaToTWData(ctx_, c.to));
    if (c.type == 0) {
        const QString range = c.partyFrom.isEmpty() && c.partyTo.isEmpty() ? LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010)
                                                                           : c.partyFrom + QStringLiteral("---") + c.partyTo;
        frame_.setHeading(3, text(10031) + u':' + range);
    } else if (c.type == 2) {
        frame_.setHeading(3, text(10121) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.list));
    } else {
        frame_.setHeading(3, QString());
    }
}

// Gives the document kind and number behind a cell, or an empty pair when the row is out of range
// or the column is not BIL_NO. The const_cast is there only to reach the table, which is read and
// not changed.
std::pair<QString, QString> StatementReport::drillTarget(int row, const QString& field) const {
    const MMemTable& t = const_cast<StatementReport*>(this)->frame_.mainTable();
    if (row < 0 || row >= t.recordCount() || field.toUpper() != u"BIL_NO") return {};
    const QString kind = t.rowValue(row, t.fieldIndex(QStringLiteral("Bil_ID"))).toString().trimmed();
    const QString no = t.rowValue(row, t.fieldIndex(QStringLiteral("BIL_NO"))).toString().trimmed();
    if (kind.isEmpty() || no.isEmpty()) return {};  // opening, subtotal and total rows
    return {kind, no};
}

// Returns false when the cell leads to no document or the host cannot start programs. The fax
// number is written before RunDLL, because the entry started there needs to find it.
bool StatementReport::drillOut(int row, const QString& field) {
    const auto [kind, no] = drillTarget(row, field);
    if (kind.isEmpty()) return false;
    if (kind != u"CZ") return RunMenuProgram(ctx_, kind, no);
    // A fax remittance: handed over in-process to the fax entry, which shows it.
    if (!host().RunDLL) return false;
    WriteEditHandOver(QStringLiteral("FAX_ID"), no);
    host().RunDLL(QStringLiteral("QenAR"), QString());
    return true;
}

}  // namespace qen
