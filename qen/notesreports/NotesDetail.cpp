/*
 * Lists single notes of MF_CHK with rows of their history in TF_CHK, for the receivable or the
 * payable side, in eight types that differ in columns, order, code range and date. Conditions come
 * from saved settings, the dialog, or a comma-separated parameter text that drives one run.
 * `makeTable` checks the dates, has `query` build the statement, streams the rows into the main
 * table and, with page grouping, adds subtotals and group heads itself. `layoutType` must follow a
 * change of type, page grouping or parameters, since keys and sums depend on all three.
 * `drillTarget` turns a cell into the document to open.
 */
#include "notesreports/NotesDetail.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/ReportLookups.h"
#include "common/Rights.h"
#include "notesreports/NotesReportBasics.h"

namespace qen {

namespace {

const QString F(const char* s) { return QLatin1String(s); }

// The fields of the main table. `makeTable` finds them by name, so their order is free, except
// that the payable list is cut by position.
const QVector<NotesColumn>& resultFields(bool receivable) {
    static const QVector<NotesColumn> fields = {
        {"CHK_NO", FieldType::String, 20},   {"END_DD", FieldType::DateTime, 0}, {"BANK_NO", FieldType::String, 20},
        {"BANK_NAME", FieldType::String, 40}, {"BACC_NO", FieldType::String, 20}, {"BACC_NAME", FieldType::String, 40},
        {"CUS_NO", FieldType::String, 20},   {"CUS_NAME", FieldType::String, 30}, {"DEP", FieldType::String, 20},
        {"DEP_NAME", FieldType::String, 40}, {"RCV_DD", FieldType::DateTime, 0}, {"CHK_STS", FieldType::String, 20},
        {"CHK_KND", FieldType::String, 20},  {"AMT", FieldType::Decimal, 0},     {"AMTN", FieldType::Decimal, 0},
        {"RPC_NO", FieldType::String, 20},   {"TRS_DD", FieldType::DateTime, 0}, {"CHK_MAN", FieldType::String, 20},
        {"VOH_NO", FieldType::String, 20},   {"CHK_REM", FieldType::String, 100}, {"CUR_ID", FieldType::String, 4},
        {"EXC_RTO", FieldType::Decimal, 0},  {"ID_CODE", FieldType::String, 40}, {"CHK_HREM", FieldType::String, 100},
        {"GROUP", FieldType::String, 12},
    };
    static const QVector<NotesColumn> payable = [] {
        QVector<NotesColumn> f = fields;
        // Index 22 counts from 0 and is ID_CODE; a field inserted before it moves the index.
        // Payable rows thus have no ID_CODE, which is why `makeTable` tests `rId >= 0`.
        f.removeAt(22);
        return f;
    }();
    return receivable ? fields : payable;
}

// Visible columns of each type: receivable, payable.
const QStringList& typeColumns(bool receivable, int type) {
    static const QStringList r[8] = {
        {"CHK_NO", "END_DD", "BANK_NAME", "CUS_NAME", "RCV_DD", "CHK_STS", "CHK_KND", "AMT", "RPC_NO", "AMTN"},
        {"END_DD", "CHK_NO", "BANK_NAME", "CUS_NAME", "RCV_DD", "CHK_STS", "CHK_KND", "AMT", "RPC_NO", "AMTN"},
        {"BACC_NAME", "BANK_NAME", "RCV_DD", "CHK_NO", "END_DD", "CUS_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO", "AMTN"},
        {"BACC_NAME", "END_DD", "CHK_NO", "RCV_DD", "CUS_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO", "AMTN", "BANK_NAME"},
        {"CUS_NAME", "TRS_DD", "CHK_NO", "END_DD", "BANK_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO", "AMTN"},
        {"CUS_NAME", "END_DD", "CHK_NO", "RCV_DD", "BANK_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO", "AMTN"},
        {"RCV_DD", "CHK_NO", "END_DD", "BANK_NAME", "CUS_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO", "AMTN"},
        {"CHK_NO", "TRS_DD", "BANK_NAME", "CUS_NAME", "CHK_STS", "CHK_KND", "AMT", "CHK_MAN", "VOH_NO", "CHK_REM", "AMTN"},
    };
    // Unlike the receivable lists, these leave AMTN out, and type 4 shows RCV_DD in place of
    // TRS_DD.
    static const QStringList p[8] = {
        {"CHK_NO", "END_DD", "BANK_NAME", "CUS_NAME", "RCV_DD", "CHK_STS", "CHK_KND", "AMT", "RPC_NO"},
        {"END_DD", "CHK_NO", "BANK_NAME", "CUS_NAME", "RCV_DD", "CHK_STS", "CHK_KND", "AMT", "RPC_NO"},
        {"BACC_NAME", "BANK_NAME", "RCV_DD", "CHK_NO", "END_DD", "CUS_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO"},
        {"BACC_NAME", "BANK_NAME", "END_DD", "CHK_NO", "RCV_DD", "CUS_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO"},
        {"CUS_NAME", "RCV_DD", "CHK_NO", "END_DD", "BANK_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO"},
        {"CUS_NAME", "END_DD", "CHK_NO", "RCV_DD", "BANK_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO"},
        {"RCV_DD", "CHK_NO", "END_DD", "BANK_NAME", "CUS_NAME", "CHK_STS", "CHK_KND", "AMT", "RPC_NO"},
        {"CHK_NO", "TRS_DD", "BANK_NAME", "CUS_NAME", "CHK_STS", "CHK_KND", "AMT", "CHK_MAN", "VOH_NO", "CHK_REM"},
    };
    return (receivable ? r : p)[qBound(0, type, 7)];
}

// Key columns that the frame groups on when page grouping is off. Type 7 has none, and payable
// type 3 also keys on BANK_NAME, which stands second in its column list.
const QStringList& typeGroups(bool receivable, int type) {
    static const QStringList g[8] = {{"CHK_NO"}, {"END_DD"}, {"BACC_NAME", "BANK_NAME", "RCV_DD"}, {"BACC_NAME", "END_DD"},
                                     {"CUS_NO", "CUS_NAME", "RCV_DD"}, {"CUS_NO", "CUS_NAME", "END_DD"}, {"RCV_DD"}, {}};
    static const QStringList payable3{"BACC_NAME", "BANK_NAME", "END_DD"};
    if (!receivable && type == 3) return payable3;
    return g[qBound(0, type, 7)];
}

// The order of a type's rows: its group field and date, then note and line. Columns of MF_CHK
// are aliased A, of TF_CHK B; `x` replaces both when the rows come from a sub-select.
QString orderBy(int type, bool currentStatus, const QString& x = {}) {
    // NULLS FIRST keeps missing and empty codes next to each other: `makeTable` reads both as ""
    // and starts a new group at each change of value, so rows of one group must arrive together.
    const auto a = [&](const char* c) { return (x.isEmpty() ? QStringLiteral("A.") : x) + QLatin1String(c) + QStringLiteral(" NULLS FIRST"); };
    const auto b = [&](const char* c) { return (x.isEmpty() ? QStringLiteral("B.") : x) + QLatin1String(c) + QStringLiteral(" NULLS FIRST"); };
    QStringList o;
    // The leading column must be the one `groupField` names for the same type, or page grouping
    // would split a group. Type 4 without current status, on a sub-select, gives " ORDER BY
    // X.CUS_NO NULLS FIRST, X.TRS_DD NULLS FIRST, X.CHK_NO, X.ITM".
    switch (type) {
    case 1: o << a("END_DD"); break;
    case 2: o << a("BACC_NO") << a("RCV_DD"); break;
    case 3: o << a("BACC_NO") << a("END_DD"); break;
    case 4: o << a("CUS_NO") << (currentStatus ? a("RCV_DD") : b("TRS_DD")); break;
    case 5: o << a("CUS_NO") << a("END_DD"); break;
    case 6: o << a("RCV_DD"); break;
    case 7: o << b("TRS_DD"); break;
    default: break;
    }
    o << (x.isEmpty() ? QStringLiteral("A.CHK_NO") : x + QStringLiteral("CHK_NO"))
      << (x.isEmpty() ? QStringLiteral("B.ITM") : x + QStringLiteral("ITM"));
    return QStringLiteral(" ORDER BY ") + o.join(QStringLiteral(", "));
}

// `makeTable` reads these by position, 0 for CHK_NO up to 20 for CHK_HREM, so a column added in
// the middle shifts the numbers there. ITM (14) is not read but has to be selected for the outer
// ORDER BY.
const char* const kSelect =
    "A.CHK_NO, A.END_DD, A.BANK_NO, A.BACC_NO, A.CUS_NO, A.DEP, A.RCV_DD, A.AMT, A.AMTN, A.RPC_NO, A.CHK_KND, A.CUR_ID, "
    "A.EXC_RTO, A.ID_CODE, B.ITM, B.CHK_STS, B.TRS_DD, B.CHK_REM, B.VOH_NO, B.TRS_MAN, A.REM AS CHK_HREM";
// The same columns in the same order as `kSelect`, without table aliases, for the select around
// the sub-select; A.REM goes by its new name CHK_HREM here.
const char* const kSelectNames =
    "CHK_NO, END_DD, BANK_NO, BACC_NO, CUS_NO, DEP, RCV_DD, AMT, AMTN, RPC_NO, CHK_KND, CUR_ID, EXC_RTO, ID_CODE, ITM, "
    "CHK_STS, TRS_DD, CHK_REM, VOH_NO, TRS_MAN, CHK_HREM";

}  // namespace

NotesDetailReport::NotesDetailReport(CompanyContext& ctx, Side side, QObject* parent)
    : FrameReport(ctx, side == Side::Receivable ? F("QENCD") : F("QENCG"), parent), side_(side) {
    conditions.statuses = defaultStatuses(side);
    frame_.ProgramCode = receivable() ? F("UCD") : F("UCG");
    frame_.ReportTypeID = 11001;
    frame_.ReportTypeCount = 8;
    frame_.F2LabelsID = 11021;
    frame_.F12SwitchTable = {F("BANK_NO;BANK_NAME"), F("BACC_NO;BACC_NAME"), F("CUS_NO;CUS_NAME"), F("DEP;DEP_NAME")};
    frame_.F2LabelToolFunctionID = {F("1.部門,Tedit,BTNDEP,ED_DEP"), F("2.部門列示方式,TComboBox,COMBO_DEP"),
                                    F("3.票據狀態,Tedit,BTNCHK_STS,ED_CHK_STS"), F("4.列示方式,TComboBox,List_STS"),
                                    F("5.分頁列示,TCheckBox,CHKPAGE"), F("6.審核列示,TComboBox,COMBOCHK")};
    frame_.AddToFldInfoTable = {F("ORVDATA,MF_CHK_Z"), F("ORVDATA,TF_CHK_Z")};
    frame_.GroupFieldName = F("GROUP");
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
}

// ---------------------------------------------------------------- settings

QString NotesDetailReport::settingsText(const NotesDetailConditions& c) {
    // Works on a copy, so the conditions stay as they are. The seven fields are read back by
    // position: "4,0000,0,0;1,2,1,0" is type 4, department 0000, mode 0, statuses 0 and 1, view 2,
    // page grouping on, approval 0. Lists inside a field use ";" because a comma would shift what
    // follows.
    QString deps = c.departments.trimmed();
    if (c.depMode == 1) deps = DepartmentsForMode(deps, 1);
    return QStringList{QString::number(c.type), deps, QString::number(c.depMode), c.statuses.trimmed(), QString::number(c.view),
                       c.pageGrouping ? F("1") : F("0"), QString::number(c.approval)}
        .join(u',');
}

void NotesDetailReport::readSettings(Side side, const QString& text, int type, NotesDetailConditions& c) {
    // The type comes from the caller; the one stored as field 0 of the text is not used.
    c.type = type;
    // Without a comma the text holds no settings of this form, so the defaults apply.
    if (!text.contains(u',')) {
        c.departments = F("0000");
        c.depMode = 1;
        c.statuses = defaultStatuses(side);
        c.view = 0;
        c.pageGrouping = true;
        return;
    }
    const SettingsFields f(text);
    c.departments = f.at(1).isEmpty() ? F("0000") : f.at(1);
    c.depMode = f.number(2, 1, 1);
    c.statuses = f.at(3).isEmpty() ? defaultStatuses(side) : f.at(3);
    c.view = f.number(4, 2, 0);
    // Whatever is not "0" turns page grouping on.
    c.pageGrouping = f.at(5) != u"0";
    c.approval = f.number(6, 2, 0);
}

void NotesDetailReport::loadUserData(const QString& text, int type) {
    // During a parameter run the conditions come from `applyParameters`, and stored settings must
    // not replace them.
    if (parameters.active) return;
    readSettings(side_, text, type, conditions);
    // The switches run opposite to the flag: 0 with page grouping, 1 without. `returnUser` keeps
    // them in step in the same way.
    frame_.PageSwitch1 = frame_.PageSwitch2 = conditions.pageGrouping ? 0 : 1;
}

void NotesDetailReport::saveUserData(QString& text) {
    // Also puts the adjusted department list back into the conditions, which `settingsText` alone
    // would not do.
    if (conditions.depMode == 1) conditions.departments = DepartmentsForMode(conditions.departments, 1);
    text = settingsText(conditions);
}

QVector<std::pair<QString, QString>> NotesDetailReport::statusTable() const {
    return NoteStatuses(ctx_, receivable(), formRcId(), 10021);
}

// ---------------------------------------------------------------- tables and layouts

void NotesDetailReport::show() {
    // The fields have to exist before `layoutType` names them as columns, keys and sums.
    defineFields();
    layoutType();
}

void NotesDetailReport::defineFields() {
    DefineNotesFields(ctx_, frame_, resultFields(receivable()), formRcId(), 12001);
    MMemTable& t = frame_.mainTable();
    frame_.TableAddFields(t);
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    DefineGroupHeads(frame_, 12);
}

// The field whose change of value starts a new page group: the code itself where the visible
// columns show a name. Type 0 has none and is never paged.
QString NotesDetailReport::groupField(int type) {
    static const char* const g[8] = {"", "END_DD", "BACC_NO", "BACC_NO", "CUS_NO", "CUS_NO", "RCV_DD", "TRS_DD"};
    return QLatin1String(g[qBound(0, type, 7)]);
}

void NotesDetailReport::selectType(int type) {
    // Compared before `conditions.type` is overwritten below; afterwards the two would always be
    // equal.
    if (type != conditions.type) frame_.NeedRebuild = true;
    // In a parameter run the dates and ranges were just set by `applyParameters`; going on would
    // clear them.
    if (parameters.active) return;
    // Choosing a type by hand ends the parameter layout. The end of the run does not: it clears
    // only `parameters.active`, so `dateLabel` keeps the parameter caption until then.
    parameterLayout_ = false;
    conditions.type = type;
    conditions.from.clear();
    conditions.to.clear();
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    layoutType();
}

void NotesDetailReport::layoutType() {
    const NotesDetailConditions& c = conditions;
    // Only type 4 has a layout of its own for parameters; `query` makes the same test.
    const bool param = parameters.active && c.type == 4;
    QStringList columns = typeColumns(receivable(), c.type), groups = typeGroups(receivable(), c.type);
    const QStringList sums{F("AMT"), F("AMTN")};
    QStringList sum1 = sums, sum2 = sums;
    if (param) {
        if (receivable()) {
            groups = {F("CUS_NO"), F("CUS_NAME")};
            // Mode 0 narrows the run to one department and groups by TRS_DD within the customer as
            // well.
            if (parameters.mode == 0) groups << F("TRS_DD");
        } else {
            columns = {F("CUS_NAME"), F("CHK_NO"), F("TRS_DD"), F("BANK_NAME"), F("CHK_STS"), F("CHK_KND"), F("AMT"),
                       F("CHK_MAN"), F("AMTN")};
            groups.clear();
            sum1.clear();
            sum2.clear();
        }
    } else if (c.type == 0) {
        // Type 0 keys on the note number, so sums of level 1 are dropped and only level 2 stays.
        sum1.clear();
    } else if (c.type == 7 || c.pageGrouping) {
        // With page grouping `makeTable` appends the subtotal rows itself, with amounts in AMT and
        // AMTN, so the frame gets neither keys nor sums. Type 7 has none in either case.
        groups.clear();
        sum1.clear();
        sum2.clear();
    }
    frame_.setColumnOrder(columns);
    frame_.setKeyColumns(groups);
    frame_.setSumColumns(1, sum1);
    frame_.setSumColumns(2, sum2);
    if (onLayoutChanged) onLayoutChanged();
}

// Which code range the type takes; it has to agree with the range conditions in `query`. Types 1,
// 6 and 7 are limited by date alone.
NotesDetailReport::Panel NotesDetailReport::panel() const {
    switch (conditions.type) {
    case 0: return Panel::NoteRange;
    case 2:
    case 3: return Panel::BankRange;
    case 4:
    case 5: return Panel::CustomerRange;
    default: return Panel::None;
    }
}

QString NotesDetailReport::panelLabel() const {
    switch (panel()) {
    case Panel::NoteRange: return text(12001);
    case Panel::BankRange: return text(12006);
    case Panel::CustomerRange: return text(12007);
    default: return {};
    }
}

QString NotesDetailReport::dateLabel() const {
    // A 0 stands for no date pair: type 0 has no date condition in `query`, and the label comes
    // back empty.
    static const int label[8] = {0, 12002, 12011, 12002, 12011, 12002, 12011, 12017};
    if (parameterLayout_ && conditions.type == 4) return text(10018);
    const int n = label[qBound(0, conditions.type, 7)];
    return n ? text(n) : QString();
}

// ---------------------------------------------------------------- dialog

void NotesDetailReport::initValue(DialogControl& c, const QString&) {
    NotesDetailConditions& k = conditions;
    // Loads `count` texts with consecutive numbers: first 11121 and count 3 give 11121, 11122 and
    // 11123. The position in the list is the value stored in the condition, so the order of the
    // texts matters.
    const auto items = [&](const QString& set, int first, int count) {
        QStringList out;
        for (int i = 0; i < count; ++i) out << LoadFormStr(ctx_, set, first + i);
        return out;
    };
    if (InitNotesDepartments(frame_, c, F("COMBO_DEP"), 10011, k.departments, k.depMode)) return;
    if (c.is(F("ED_CHK_STS"))) {
        c.text = k.statuses;
    } else if (c.is(F("LIST_STS"))) {
        c.items = items(formRcId(), 11121, 3);
        c.itemIndex = k.view;
    } else if (c.is(F("CHKPAGE"))) {
        c.checked = k.pageGrouping;
    } else if (c.is(F("COMBOCHK"))) {
        // Both sides take these texts from the QENCD set.
        c.items = items(F("QENCD"), 11100, 3);
        c.itemIndex = k.approval;
    }
}

void NotesDetailReport::returnUser(DialogControl& c, const QString&) {
    NotesDetailConditions& k = conditions;
    if (ReturnNotesDepartments(c, F("COMBO_DEP"), k.departments, k.depMode)) return;
    if (c.is(F("ED_CHK_STS"))) {
        // An emptied field goes back to the side's default statuses instead of leaving an empty
        // list for `query`.
        k.statuses = c.text.trimmed().isEmpty() ? defaultStatuses(side_) : c.text.trimmed();
    } else if (c.is(F("LIST_STS"))) {
        // The bounds also turn -1, a list without a selection, into 0.
        k.view = qBound(0, c.itemIndex, 2);
    } else if (c.is(F("CHKPAGE"))) {
        // Compared before the assignment; the layout is rebuilt only on a real change, since page
        // grouping decides keys and sums.
        const bool changed = k.pageGrouping != c.checked;
        k.pageGrouping = c.checked;
        frame_.PageSwitch1 = frame_.PageSwitch2 = k.pageGrouping ? 0 : 1;
        if (changed) layoutType();
    } else if (c.is(F("COMBOCHK"))) {
        k.approval = qBound(0, c.itemIndex, 2);
    }
}

// ---------------------------------------------------------------- parameters

bool NotesDetailReport::applyParameters(const QString& text) {
    // Fields by position: from, to, type, mode, customer, end of range, department (mode 0 only),
    // department list, department mode. "F,T,4,0,C1,C1,D1,0000,1" gives dates F and T, type 4,
    // mode 0, customer C1, department D1, list 0000 and department mode 1. An empty text changes
    // nothing and returns false.
    if (text.trimmed().isEmpty()) return false;
    const QStringList f = text.split(u',');
    int i = 0;
    // Past the end it yields an empty string, so a short text falls back to the defaults below:
    // type 4, mode 1, list 0000, department mode 1.
    const auto next = [&] { return i < f.size() ? f[i++].trimmed() : QString(); };
    NotesDetailConditions& c = conditions;
    parameters = NotesDetailParameters{};
    c.from = next();
    c.to = next();
    bool ok = false;
    const int type = next().toInt(&ok);
    // A number out of range is clamped, 9 to 7; text that is no number gives 4.
    c.type = ok ? qBound(0, type, 7) : 4;
    parameters.mode = next() == u"0" ? 0 : 1;
    parameters.customer = next();
    c.rangeFrom = parameters.customer;
    c.rangeTo = next();
    // The department is present only in mode 0. In mode 1 the field must be left out of the text,
    // or it would be taken as the department list.
    if (parameters.mode == 0) parameters.department = next();
    const QString deps = next();
    c.departments = deps.isEmpty() ? F("0000") : deps;
    c.depMode = next() == u"0" ? 0 : 1;
    // A parameter run uses these fixed lists and not the saved or default statuses. The two sides
    // differ in code 9, which only receivable has.
    c.statuses = receivable() ? F("0;1;2;3;5;6;7;8;9;A;B;C;D") : F("D;0;1;2;3;5;6;7;8;A;B;C");
    // Has to be set before `frame_.selectType`: while it is on, `loadUserData` and `selectType`
    // leave the conditions alone. As `selectType` then returns before its layout step,
    // `layoutType` is called here directly.
    parameters.active = true;
    parameterLayout_ = true;
    frame_.selectType(c.type);
    layoutType();
    if (onConditionsChanged) onConditionsChanged();
    return true;
}

// ---------------------------------------------------------------- the run

Sql NotesDetailReport::query(const QDate& from, const QDate& to) const {
    const NotesDetailConditions& c = conditions;
    // View 1 keeps the history rows whose status is the note's present one, and of those the last.
    const bool current = c.view == 1;
    // View 2 reduces to one row per note only for type 7; with the other types it lists the
    // history rows as view 0 does.
    const bool lastRow = c.view == 1 || (c.view == 2 && c.type == 7);
    const bool param = parameters.active && c.type == 4;
    // Starts at FROM so that one fragment serves both the plain select and the sub-select below.
    Sql where(QStringLiteral(" FROM MF_CHK A JOIN TF_CHK B ON B.CHK_ID = A.CHK_ID AND B.CHK_NO = A.CHK_NO WHERE A.CHK_ID = ?"),
              {receivable() ? F("0") : F("1")});
    if (current) where.add(QStringLiteral(" AND B.CHK_STS = A.CHK_STS"));
    // The code range of the type.
    if (param) {
        // An empty customer means notes without a customer, not all customers; the department in
        // mode 0 is treated alike.
        if (parameters.customer.isEmpty()) where.add(QStringLiteral(" AND (A.CUS_NO IS NULL OR A.CUS_NO = '')"));
        else where.add(QStringLiteral(" AND A.CUS_NO = ?"), {parameters.customer});
        if (parameters.mode == 0) {
            if (parameters.department.isEmpty()) where.add(QStringLiteral(" AND (A.DEP IS NULL OR A.DEP = '')"));
            else where.add(QStringLiteral(" AND A.DEP = ?"), {parameters.department});
        }
    } else if (c.type == 0) {
        // Once a note range is given, notes with an empty number are left out even if the range
        // has no lower end.
        if (!c.rangeFrom.isEmpty() || !c.rangeTo.isEmpty()) where.add(QStringLiteral(" AND A.CHK_NO <> ''"));
        where.add(CodeRangeSql(F("A.CHK_NO"), c.rangeFrom, c.rangeTo));
    } else if (c.type == 2 || c.type == 3) {
        where.add(CodeRangeSql(F("A.BACC_NO"), c.rangeFrom, c.rangeTo));
    } else if (c.type == 4 || c.type == 5) {
        where.add(CodeRangeSql(F("A.CUS_NO"), c.rangeFrom, c.rangeTo));
    }
    // The date pair of the type.
    QString dateColumn;
    switch (c.type) {
    case 1:
    case 3:
    case 5: dateColumn = F("A.END_DD"); break;
    case 2:
    case 6: dateColumn = F("A.RCV_DD"); break;
    // Parameter runs and receivable lists of history go by the date of the history row; with
    // current status, or on the payable side, type 4 goes by the received date of the note.
    case 4: dateColumn = param ? F("B.TRS_DD") : receivable() && !current ? F("B.TRS_DD") : F("A.RCV_DD"); break;
    case 7: dateColumn = current ? F("A.TRS_DD") : F("B.TRS_DD"); break;
    default: break;
    }
    if (!dateColumn.isEmpty()) where.add(DateRangeSql(dateColumn, NotesDates{from, to}));
    where.add(ApprovalSql(F("A.CHK_MAN"), c.approval));
    where.add(QStringLiteral(" AND ")).add(UserFilterSql(ctx_, F("A.USR"), frame_.Tag));
    where.add(DepartmentListSql(F("A.DEP"), c.departments, c.depMode));
    // For last rows the status is tested outside the sub-select, after the choice of the row. A
    // note with row 1 in status 0 and row 2 in status 3 is then missing when only 0 is asked for,
    // whereas the full history lists row 1. Tested inside, row 1 would pass for the last one.
    const Sql statuses = AddEqualsAnyCondition(lastRow ? F("X.CHK_STS") : F("B.CHK_STS"), SplitCodeList(c.statuses));
    if (!lastRow) {
        // A note's receipt is listed once, from its first history row.
        if (receivable()) where.add(QStringLiteral(" AND NOT (B.CHK_STS = '0' AND B.ITM > 1)"));
        Sql sql(QStringLiteral("SELECT ") + QLatin1String(kSelect));
        sql.add(where).add(statuses);
        sql.add(orderBy(c.type, current));
        return sql;
    }
    // Each note's last row of those the conditions keep, then its status.
    Sql sql(QStringLiteral("SELECT ") + QLatin1String(kSelectNames) + QStringLiteral(" FROM (SELECT ") + QLatin1String(kSelect) +
            QStringLiteral(", ROW_NUMBER() OVER (PARTITION BY B.CHK_NO ORDER BY B.ITM DESC) AS RN"));
    // CHK_ID is fixed by `where`, so partitioning by CHK_NO alone cannot mix the two sides. The
    // date and code conditions act before the numbering: if the period ends before row 2, row 1
    // counts as the last. `where` is added before `statuses` so that bound values follow the order
    // of their placeholders.
    sql.add(where);
    sql.add(QStringLiteral(") X WHERE X.RN = 1")).add(statuses);
    sql.add(orderBy(c.type, current, F("X.")));
    return sql;
}

void NotesDetailReport::setHeadings() {
    const NotesDetailConditions& c = conditions;
    // All three lines are cleared first, since a type sets only some of them and the texts of an
    // earlier run would remain.
    for (int line = 1; line <= 3; ++line) frame_.setHeading(line, QString());
    switch (c.type) {
    case 0: frame_.setHeading(1, text(13001) + u':' + RangeHeading(ctx_, c.rangeFrom, c.rangeTo)); break;
    case 2:
    case 3: frame_.setHeading(1, text(13003) + u':' + RangeHeading(ctx_, c.rangeFrom, c.rangeTo)); break;
    case 4:
    case 5: frame_.setHeading(1, text(13004) + u':' + RangeHeading(ctx_, c.rangeFrom, c.rangeTo)); break;
    default: frame_.setHeading(1, text(13002) + u':' + PeriodHeading(c.from, c.to)); break;
    }
    if (c.type >= 2 && c.type <= 5) frame_.setHeading(3, text(13002) + u':' + PeriodHeading(c.from, c.to));
}

void NotesDetailReport::makeTable() {
    NotesDetailConditions& c = conditions;
    const bool param = parameters.active;
    // The parameter run is over whatever happens.
    struct EndParameters {
        // A reference to the member, cleared only when `makeTable` is left, so `query` still finds
        // `active` set. The next run then goes by the ordinary conditions.
        NotesDetailParameters& p;
        ~EndParameters() { p.active = false; }
    } end{parameters};
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    // In a parameter run of type 4 `query` filters on `parameters.customer` and not on this range,
    // so the range stays as it was passed.
    if (!param || c.type != 4) OrderRange(c.rangeFrom, c.rangeTo);
    if (c.type == 0) c.from = c.to = QString();
    const bool keepEmpty = c.type == 0 || c.type == 4;
    const std::optional<NotesDates> dates = ReadNotesDates(ctx_, c.from, c.to, keepEmpty, dateLabel());
    // Comes before the tables are emptied, so refused dates leave the rows of the previous run in
    // place.
    if (!dates) Abort();
    if (onConditionsChanged) onConditionsChanged();
    for (MMemTable* t : {&frame_.mainTable(), &frame_.groupHeadTable()})
        if (t->isOpen()) t->emptyTable();

    const Sql sql = query(dates->from, dates->to);
    // The names are loaded once into hashes and looked up per row, which keeps joins out of the
    // statement. Banks, accounts, departments and users fall back to the code when no name is
    // found; a customer's name stays empty.
    const QHash<QString, QString> banks = CodeNames(ctx_, Sql(QStringLiteral("SELECT BNK_NO, NAME FROM BANK")));
    const QHash<QString, QString> accounts = CodeNames(ctx_, Sql(QStringLiteral("SELECT BACC_NO, ID_CODE FROM BACC")));
    const QHash<QString, QString> customers = CodeNames(ctx_, Sql(QStringLiteral("SELECT CUS_NO, SNM FROM CUST")));
    const QHash<QString, QString> departments = MasterNames(ctx_, F("DEPT"), F("DEP"));
    const QHash<QString, QString> users = CompanyUserNames(ctx_);
    QHash<QString, QString> statusNames;
    for (const auto& [code, name] : statusTable()) statusNames.insert(code, name);

    MMemTable& report = frame_.mainTable();
    const auto out = [&](const char* f) { return report.fieldIndex(QLatin1String(f)); };
    const int width = int(report.fieldDefs().size());
    // Positions are looked up once, ahead of the row loop. ID_CODE is not a payable field, so
    // `rId` is tested before use.
    const int rNo = out("CHK_NO"), rEnd = out("END_DD"), rBank = out("BANK_NO"), rBankName = out("BANK_NAME"),
              rBacc = out("BACC_NO"), rBaccName = out("BACC_NAME"), rCus = out("CUS_NO"), rCusName = out("CUS_NAME"),
              rDep = out("DEP"), rDepName = out("DEP_NAME"), rRcv = out("RCV_DD"), rSts = out("CHK_STS"),
              rKnd = out("CHK_KND"), rAmt = out("AMT"), rAmtn = out("AMTN"), rRpc = out("RPC_NO"), rTrs = out("TRS_DD"),
              rMan = out("CHK_MAN"), rVoh = out("VOH_NO"), rRem = out("CHK_REM"), rCur = out("CUR_ID"), rRto = out("EXC_RTO"),
              rId = out("ID_CODE"), rHrem = out("CHK_HREM"), rGroup = out("GROUP");

    // Page grouping: the rows of a group, its subtotal, its head.
    const bool pages = c.pageGrouping && c.type != 0;
    const QString gField = groupField(c.type);
    // -1 without page grouping; it is used only under `pages`.
    const int rGroupField = pages ? out(gField.toLatin1().constData()) : -1;
    const bool dateGroup = c.type == 1 || c.type >= 6;
    // Types 1, 6 and 7 group by date and take 19004, types 2 and 3 by account 19005, types 4 and 5
    // by customer 19006.
    const int subtotalText = dateGroup ? 19004 : c.type <= 3 ? 19005 : 19006;
    const QString period = PeriodHeading(c.from, c.to);
    // Needed besides `group` because an empty value is a group too: a first row without a date or
    // code must still open one.
    bool inGroup = false;
    QString group;
    Decimal groupAmt, groupAmtn, totalAmt, totalAmtn;
    // Ends the open group: appends its subtotal row, records its head and resets its sums. Before
    // the first row it does nothing. It must run while `group` still holds the old value, which
    // goes into both the row and the head.
    const auto closeGroup = [&] {
        if (!inGroup) return;
        QVariantList sum(width);
        sum[rNo] = text(subtotalText);
        sum[rAmt] = Money(groupAmt);
        sum[rAmtn] = Money(groupAmtn);
        sum[rGroup] = group;
        report.appendRow(std::move(sum));
        QString head1, head3;
        switch (c.type) {
        case 1: head1 = text(12002) + u':' + group; break;
        case 2:
        case 3:
            head1 = text(c.type == 2 ? 12011 : 12002) + u':' + period;
            // An account without a name shows its code twice, as in "B1(B1)"; a customer without
            // one shows empty brackets.
            head3 = text(12006) + u':' + group + u'(' + accounts.value(group, group) + u')';
            break;
        case 4:
        case 5:
            head1 = text(c.type == 4 ? 12011 : 12002) + u':' + period;
            head3 = text(12008) + u':' + group + u'(' + customers.value(group) + u')';
            break;
        case 6: head1 = text(12011) + u':' + group; break;
        case 7: head1 = text(12017) + u':' + group; break;
        default: break;
        }
        AddGroupHead(frame_, group, head1, head3);
        groupAmt = groupAmtn = Decimal();
    };

    report.disableControls();
    bool stopped = false;
    {
        QSqlQuery q = Database::stream(ctx_.orvData(), sql);
        const QString progressText = LoadFormResourceStr(ctx_, F("COMMON"), 10014);
        ProgressPass pass(frame_.progress(), 0, 200);
        while (q.next()) {
            const QString no = q.value(0).toString().trimmed();
            // A stopped run keeps the rows read so far. The open group still gets its subtotal
            // after the loop, but no grand total is written.
            if (!pass.step(progressText + no)) {
                stopped = true;
                break;
            }
            QVariantList row(width);
            const QString bank = q.value(2).toString().trimmed(), bacc = q.value(3).toString().trimmed(),
                          cus = q.value(4).toString().trimmed(), dep = q.value(5).toString().trimmed(),
                          kind = q.value(10).toString().trimmed(), man = q.value(19).toString().trimmed();
            row[rNo] = no;
            row[rEnd] = q.value(1);
            row[rBank] = bank;
            row[rBankName] = banks.value(bank, bank);
            row[rBacc] = bacc;
            row[rBaccName] = accounts.value(bacc, bacc);
            row[rCus] = cus;
            row[rCusName] = customers.value(cus);
            row[rDep] = dep;
            row[rDepName] = departments.value(dep, dep);
            row[rRcv] = q.value(6);
            // The sums add up these Decimal values, not what `Money` puts into the row.
            const Decimal amt = Decimal::fromVariant(q.value(7)), amtn = Decimal::fromVariant(q.value(8));
            row[rAmt] = Money(amt);
            row[rAmtn] = Money(amtn);
            row[rRpc] = q.value(9).toString().trimmed();
            if (!kind.isEmpty()) {
                const int k = kind.toInt();
                // Kinds 0 to 5 take the texts 10041 to 10046, so "3" gives 10044. The size test
                // keeps out forms such as "03", which also convert to 3.
                row[rKnd] = kind == u"6" ? F("LC") : (k >= 0 && k <= 5 && kind.size() == 1) ? text(10041 + k) : QString();
            }
            row[rCur] = q.value(11).toString().trimmed();
            row[rRto] = Money(Decimal::fromVariant(q.value(12)));
            if (rId >= 0) row[rId] = q.value(13).toString().trimmed();
            row[rSts] = statusNames.value(q.value(15).toString().trimmed());
            row[rTrs] = q.value(16);
            row[rRem] = q.value(17).toString().trimmed();
            row[rVoh] = q.value(18).toString().trimmed();
            // The column CHK_MAN is filled from TRS_MAN of the history row.
            row[rMan] = users.value(man, man);
            row[rHrem] = q.value(20).toString().trimmed();
            if (pages) {
                // Read after the row is filled, as it takes the value from there. Dates are
                // compared as day texts, so times within one day do not split a group; a missing
                // date gives the empty group.
                const QVariant v = row[rGroupField];
                const QString value =
                    dateGroup ? (v.isNull() ? QString() : R_ChinaToTWData(ctx_, v.toDateTime().date())) : v.toString();
                // For customers C1, C1, C2 with amounts 100, 50, 70 the third row closes C1 with a
                // subtotal of 150 and then opens C2. The new row is appended further down, so the
                // subtotal lands before it.
                if (!inGroup || value != group) {
                    closeGroup();
                    group = value;
                    inGroup = true;
                }
                row[rGroup] = group;
                groupAmt = groupAmt + amt;
                groupAmtn = groupAmtn + amtn;
            }
            totalAmt = totalAmt + amt;
            totalAmtn = totalAmtn + amtn;
            report.appendRow(std::move(row));
        }
    }
    // No later row closes the last group, so it is done here; its subtotal in the example is 70.
    if (pages) closeGroup();
    // The grand total belongs to parameter runs that were not stopped. Payable leaves it out when
    // both totals are zero, receivable writes it regardless.
    if (param && !stopped && (receivable() || !totalAmt.isZero() || !totalAmtn.isZero())) {
        QVariantList total(width);
        total[rNo] = LoadFormResourceStr(ctx_, F("ACCBA"), 13107);
        total[rAmt] = Money(totalAmt);
        total[rAmtn] = Money(totalAmtn);
        // `group` still names the last group, so the total goes on its page.
        if (pages) total[rGroup] = group;
        report.appendRow(std::move(total));
    }
    // With page grouping the headings are in the group heads, so the frame's own lines are blanked
    // to drop those of an earlier run.
    if (!pages) setHeadings();
    else for (int line = 1; line <= 3; ++line) frame_.setHeading(line, QString());
    report.first();
    report.enableControls();
}

// Gives the code of the document kind and its number for the current row, or nothing when the cell
// is empty, the field leads nowhere or the row is a sum.
std::optional<std::pair<QString, QString>> NotesDetailReport::drillTarget(const QString& field) {
    MMemTable& t = frame_.mainTable();
    if (t.isEmpty()) return std::nullopt;
    const QString f = field.toUpper();
    // Subtotal and total rows have no received date and no status.
    if (t.value(QStringLiteral("RCV_DD")).isNull() && t.asString(QStringLiteral("CHK_STS")).isEmpty() &&
        t.value(QStringLiteral("TRS_DD")).isNull())
        return std::nullopt;
    const auto value = [&](const char* name) { return t.asString(QLatin1String(name)).trimmed(); };
    if (f == u"CHK_NO") {
        if (value("CHK_NO").isEmpty()) return std::nullopt;
        return std::pair{receivable() ? F("R0") : F("P0"), value("CHK_NO")};
    }
    if (f == u"RPC_NO") {
        const QString no = value("RPC_NO");
        if (no.isEmpty()) return std::nullopt;
        QSqlQuery q = Database::exec(ctx_.orvData(), Sql(QStringLiteral("SELECT ISMULTCUS FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"),
                                                            {receivable() ? F("1") : F("2"), no}));
        // A number not found in MF_QEN counts as not multiple. Receivable thus gives DR for "T"
        // and RT otherwise, payable DP and PT.
        const bool multi = q.next() && q.value(0).toString().trimmed() == u"T";
        if (receivable()) return std::pair{multi ? F("DR") : F("RT"), no};
        return std::pair{multi ? F("DP") : F("PT"), no};
    }
    if (f == u"VOH_NO") {
        if (value("VOH_NO").isEmpty()) return std::nullopt;
        return std::pair{F("MK"), value("VOH_NO")};
    }
    return std::nullopt;
}

}  // namespace qen
