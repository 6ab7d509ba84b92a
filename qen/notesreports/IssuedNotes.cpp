/*
 * Produces two families of payable-note lists from one class: the Batch kind reads MF_KP with
 * TF_KP, the other MF_CHK1 with TF_CHK1. A layout chosen by kind and type supplies the columns,
 * the grouping, the sort order and the code range that the remaining methods work from. Stored
 * settings and dialog controls both end up in `conditions`; makeTable tidies these, has query()
 * turn them into SQL, and streams the result into the frame's main table. With page grouping on,
 * it also writes subtotal rows and group heads itself. The fields have to be defined through
 * show() before a run, because makeTable finds them by name.
 */
#include "notesreports/IssuedNotes.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "common/ConditionBuilders.h"
#include "common/ReportLookups.h"
#include "common/Rights.h"

namespace qen {

namespace {

const QString F(const char* s) { return QLatin1String(s); }

// Several result fields carry another name than their source column: KPR_NO is H.KP_MAN, DEP_NO is
// H.DEP, BT_REM is the header's REM and BS_REM the line's. GROUP has no source column; makeTable
// fills it with the page group's key.
const QVector<NotesColumn> kBatchFields = {
    {"KP_DD", FieldType::DateTime, 0},   {"KP_NO", FieldType::String, 20},    {"DEP_NO", FieldType::String, 20},
    {"DEP_NAME", FieldType::String, 40}, {"BACC_NAME", FieldType::String, 40}, {"BNK_NAME", FieldType::String, 40},
    {"END_DD", FieldType::DateTime, 0},  {"KPR_NO", FieldType::String, 20},    {"KPR_NAME", FieldType::String, 20},
    {"VOH_NO", FieldType::String, 20},   {"BT_REM", FieldType::String, 100},   {"CHK_SW", FieldType::String, 1},
    {"CUS_NO", FieldType::String, 20},   {"CUS_SNM", FieldType::String, 30},   {"CUS_NAME", FieldType::String, 50},
    {"AMTN", FieldType::Decimal, 0},     {"CHK_NO", FieldType::String, 20},    {"CHK_STS", FieldType::String, 10},
    {"PRT_SW", FieldType::String, 1},    {"BS_REM", FieldType::String, 60},    {"CHK_MAN", FieldType::String, 20},
    {"CHK_MAN_NAME", FieldType::String, 20}, {"BACC_NO", FieldType::String, 20}, {"GROUP", FieldType::String, 12},
};
// There are three amounts here, easily confused: AMTN_CLS is the amount of the cheque line
// (L.AMTN), while AMTN and AMTN_RCV come from the joined MF_ARP row and stay null when there is
// none.
const QVector<NotesColumn> kSheetFields = {
    {"CUS_NO", FieldType::String, 20},   {"CUS_NAME", FieldType::String, 30},  {"CHK_DD", FieldType::DateTime, 0},
    {"OPN_NO", FieldType::String, 20},   {"AMTN_CLS", FieldType::Decimal, 0},  {"BACC_NO", FieldType::String, 20},
    {"BACC_NAME", FieldType::String, 40}, {"END_DD", FieldType::DateTime, 0},  {"CHK_NO", FieldType::String, 20},
    {"CHK_SW", FieldType::String, 1},    {"PRT_SW", FieldType::String, 1},     {"PT_NO", FieldType::String, 20},
    {"ARP_NO", FieldType::String, 20},   {"BIL_DD", FieldType::DateTime, 0},   {"AMTN", FieldType::Decimal, 0},
    {"AMTN_RCV", FieldType::Decimal, 0}, {"BIL_NO", FieldType::String, 40},    {"INV_NO", FieldType::String, 20},
    {"PAY_DD", FieldType::DateTime, 0},  {"BAT_NO", FieldType::String, 40},    {"REM", FieldType::String, 200},
    {"OPN_MAN", FieldType::String, 20},  {"OPN_MAN_NAME", FieldType::String, 20}, {"VOH_NO", FieldType::String, 20},
    {"DEP", FieldType::String, 20},      {"DEP_NAME", FieldType::String, 40},  {"CHK_MAN", FieldType::String, 20},
    {"CHK_MAN_NAME", FieldType::String, 20}, {"GROUP", FieldType::String, 12},
};

// Two sets of names meet here: `columns`, `groups` and `pageField` name fields of the result
// table, whereas `order` and `range` are aliased columns spliced straight into the SQL. `order`
// must keep the rows of one `pageField` value together, because makeTable starts a new group
// whenever that value changes.
struct TypeLayout {
    QStringList columns, groups;
    const char* pageField;  // result field of the page grouping; "" for none
    const char* order;      // the query's order ahead of bill and line
    const char* range;      // the code range's column, "" for none
    bool issuerRange;       // the range admits the four cases of an issuer or bill number
    // Text number of the range's caption; 0 goes with an empty `range` and makes panelLabel return
    // an empty string.
    int rangeLabel;
};

// Clamps the type, so a number out of bounds picks an end layout: 9 gives entry 6 for Batch and
// entry 5 for the other kind, and -1 gives entry 0. The layouts are static, so the returned
// reference stays valid.
const TypeLayout& layoutOf(IssuedNotesReport::Kind kind, int type) {
    // NULLS FIRST matters for grouping: null and empty codes both read as an empty string in
    // makeTable, and an empty string sorts lowest, so the two end up side by side and form one
    // group instead of one at each end.
    static const TypeLayout batch[7] = {
        {{"BACC_NAME", "KP_DD", "KP_NO", "CUS_SNM", "CHK_NO", "AMTN", "END_DD"}, {"BACC_NAME"}, "BACC_NO",
         "H.BACC_NO NULLS FIRST, H.KP_DD NULLS FIRST", "H.BACC_NO", false, 10022},
        {{"KP_DD", "KP_NO", "BACC_NAME", "CUS_SNM", "CHK_NO", "AMTN", "END_DD"}, {"KP_DD"}, "KP_DD", "H.KP_DD NULLS FIRST", "", false, 0},
        {{"KPR_NAME", "KP_NO", "KP_DD", "BACC_NAME", "CUS_SNM", "CHK_NO", "AMTN", "END_DD"}, {"KPR_NO", "KPR_NAME"}, "KPR_NO",
         "H.KP_MAN NULLS FIRST, H.KP_DD NULLS FIRST", "H.KP_MAN", true, 10024},
        {{"KP_NO", "KP_DD", "BACC_NAME", "CUS_SNM", "CHK_NO", "AMTN", "END_DD"}, {"KP_NO"}, "KP_NO", "H.KP_DD NULLS FIRST",
         "H.KP_NO", true, 10026},
        {{"CUS_SNM", "KP_DD", "KP_NO", "BACC_NAME", "CHK_NO", "AMTN", "END_DD"}, {"CUS_NO", "CUS_SNM"}, "CUS_NO",
         "L.CUS_NO NULLS FIRST, H.KP_DD NULLS FIRST", "L.CUS_NO", false, 10023},
        {{"CHK_MAN_NAME", "KP_DD", "KP_NO", "BACC_NAME", "CUS_SNM", "CHK_NO", "AMTN", "END_DD"}, {"CHK_MAN", "CHK_MAN_NAME"},
         "CHK_MAN", "H.CHK_MAN NULLS FIRST, H.KP_DD NULLS FIRST", "", false, 0},
        {{"CHK_NO", "KP_DD", "KP_NO", "BACC_NAME", "CUS_SNM", "AMTN", "END_DD"}, {"CHK_NO"}, "", "L.CHK_NO NULLS FIRST",
         "L.CHK_NO", false, 10025},
    };
    // An entry's position is its type number. The approver layout is 4 here but 5 above, as this
    // kind has no counterpart to the KP_NO layout. Moving or adding an entry means adjusting the
    // bounds in layoutOf, ReportTypeCount, the approver numbers in panel() and the test for type 1
    // in makeTable.
    static const TypeLayout sheet[6] = {
        {{"PT_NO", "BACC_NAME", "CHK_DD", "CHK_NO", "OPN_NO", "CUS_NAME", "AMTN_CLS", "END_DD"}, {"PT_NO"}, "BACC_NO",
         "H.BACC_NO NULLS FIRST, H.CHK_DD NULLS FIRST", "H.BACC_NO", false, 10022},
        {{"CHK_DD", "OPN_NO", "BACC_NAME", "CUS_NAME", "CHK_NO", "PAY_DD", "AMTN_CLS", "END_DD", "PT_NO"}, {"CHK_DD"}, "CHK_DD",
         "H.CHK_DD NULLS FIRST", "", false, 0},
        {{"OPN_MAN_NAME", "CHK_DD", "OPN_NO", "CHK_NO", "BACC_NAME", "DEP_NAME", "AMTN_CLS", "END_DD", "PT_NO"},
         {"OPN_MAN_NAME", "OPN_MAN", "CHK_DD"}, "OPN_MAN", "H.OPN_MAN NULLS FIRST, H.CHK_DD NULLS FIRST", "H.OPN_MAN", true, 10024},
        {{"CUS_NAME", "CHK_DD", "OPN_NO", "CHK_NO", "BACC_NAME", "AMTN_CLS", "AMTN", "PT_NO"}, {"CUS_NO", "CUS_NAME", "CHK_DD"},
         "CUS_NO", "L.CUS_NO NULLS FIRST, H.CHK_DD NULLS FIRST", "L.CUS_NO", false, 10023},
        {{"CHK_MAN_NAME", "CHK_DD", "OPN_NO", "CHK_NO", "END_DD", "BACC_NAME", "CUS_NAME", "AMTN_CLS", "AMTN_RCV", "AMTN", "PT_NO"},
         {"CHK_MAN", "CHK_MAN_NAME", "CHK_DD"}, "CHK_MAN", "H.CHK_MAN NULLS FIRST, H.CHK_DD NULLS FIRST", "", false, 0},
        {{"CHK_NO", "CHK_DD", "OPN_NO", "BACC_NAME", "CUS_NAME", "END_DD", "AMTN_CLS", "AMTN", "PT_NO"}, {"CHK_NO"}, "",
         "L.CHK_NO NULLS FIRST", "L.CHK_NO", false, 10025},
    };
    return kind == IssuedNotesReport::Kind::Batch ? batch[qBound(0, type, 6)] : sheet[qBound(0, type, 5)];
}

}  // namespace

IssuedNotesReport::IssuedNotesReport(CompanyContext& ctx, Kind kind, QObject* parent)
    : FrameReport(ctx, kind == Kind::Batch ? F("QENCN") : F("QENCK"), parent), kind_(kind) {
    const bool batch = kind == Kind::Batch;
    frame_.ProgramCode = batch ? F("UCN") : F("UCL");
    frame_.ReportTypeID = 10011;
    // Must agree with the number of layouts held for the kind in layoutOf.
    frame_.ReportTypeCount = batch ? 7 : 6;
    frame_.F2LabelsID = 11001;
    frame_.GroupFieldName = F("GROUP");
    // Pairs of a code field and its name field; both halves have to exist in the field list of the
    // same kind, which is why the department is DEP_NO in one and DEP in the other.
    frame_.F12SwitchTable = batch ? QStringList{F("DEP_NO;DEP_NAME"), F("KPR_NO;KPR_NAME"), F("CUS_NO;CUS_SNM"), F("CHK_MAN;CHK_MAN_NAME")}
                                  : QStringList{F("DEP;DEP_NAME"), F("CUS_NO;CUS_NAME"), F("BACC_NO;BACC_NAME"), F("OPN_MAN;OPN_MAN_NAME")};
    // The control names in these entries, such as COMBOCHK and CHKPAGE, are the ones initValue and
    // returnUser compare with, so a name has to be changed in all these places together.
    frame_.F2LabelToolFunctionID = {F("1.部門,Tedit,BTNDEP,ED_DEP"), F("2.部門範圍,TComboBox,COMBODEP"), F("3.審核,TComboBox,COMBOCHK"),
                                    F("4.授權,TComboBox,COMBOCHK_SW"), F("5.一頁一對象,TCheckBox,CHKPAGE")};
    frame_.AddToFldInfoTable = batch ? QStringList{F("ORVDATA,MF_KP_Z"), F("ORVDATA,TF_KP_Z")}
                                     : QStringList{F("ORVDATA,MF_CHK1_Z"), F("ORVDATA,TF_CHK1_Z")};
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
}

// ---------------------------------------------------------------- settings

QString IssuedNotesReport::settingsText(const IssuedNotesConditions& c) {
    // The fields are positional, and readSettings relies on the order approval, departments,
    // department mode, authorisation, paging. Approval 1, departments "0000", mode 0,
    // authorisation 2 and paging on give "1,0000,0,2,1". The type, the range and the approver list
    // are not part of the text.
    QString deps = c.departments.trimmed();
    if (c.depMode == 1) deps = DepartmentsForMode(deps, 1);
    return QStringList{QString::number(c.approval), deps, QString::number(c.depMode), QString::number(c.authorisation),
                       c.pageGrouping ? F("1") : F("0")}
        .join(u',');
}

void IssuedNotesReport::readSettings(const QString& text, int type, IssuedNotesConditions& c) {
    c.type = type;
    // Text from settingsText always holds commas, so text without one, an empty string included,
    // means nothing usable was stored, and the defaults apply.
    if (!text.contains(u',')) {
        c.departments = F("0000");
        c.depMode = 1;
        c.approval = 0;
        c.authorisation = 0;
        c.pageGrouping = true;
        return;
    }
    const SettingsFields f(text);
    c.approval = f.number(0, 2, 0);
    c.departments = f.at(1).isEmpty() ? F("0000") : f.at(1);
    c.depMode = f.number(2, 1, 1);
    c.authorisation = f.number(3, 2, 0);
    // Only an exact "0" turns paging off; any other content leaves it on, in line with the default
    // above.
    c.pageGrouping = f.at(4) != u"0";
}

// Sets state only. The columns follow when layoutType next runs, for instance from show(). The two
// page switches are the inverse of the flag: paging on gives 0.
void IssuedNotesReport::loadUserData(const QString& text, int type) {
    readSettings(text, type, conditions);
    frame_.PageSwitch1 = frame_.PageSwitch2 = conditions.pageGrouping ? 0 : 1;
}

void IssuedNotesReport::saveUserData(QString& text) {
    // This changes the live conditions, not just the saved text. settingsText applies the same
    // conversion again, so converting an already converted list must leave it as it is.
    if (conditions.depMode == 1) conditions.departments = DepartmentsForMode(conditions.departments, 1);
    text = settingsText(conditions);
}

// ---------------------------------------------------------------- tables and layouts

void IssuedNotesReport::show() {
    defineFields();
    layoutType();
}

// The frame's additional fields have to be in place before the table is opened. makeTable
// therefore takes its row width from the table's own definitions and looks positions up by name
// instead of counting on the order of the lists above.
void IssuedNotesReport::defineFields() {
    DefineNotesFields(ctx_, frame_, kind_ == Kind::Batch ? kBatchFields : kSheetFields, formRcId(), 10100);
    MMemTable& t = frame_.mainTable();
    frame_.TableAddFields(t);
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    DefineGroupHeads(frame_, 12);
}

void IssuedNotesReport::selectType(int type) {
    // Compared before the new type is stored; afterwards the two would always be equal.
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    // What the range means depends on the type: an account number under type 0 is a customer
    // number under another. Values kept from the old type would filter the wrong column, so range
    // and list are dropped, even when the same type is picked again.
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    conditions.list.clear();
    layoutType();
}

// Decides who does the totals. The number type comes first and ignores paging, just as `pages`
// does in makeTable. With paging on, the frame gets no key or sum columns, because makeTable
// appends subtotals as ordinary rows, and a column sum would take them in again: 100 + 50 + their
// subtotal 150 would show 300. Otherwise the frame groups and sums by itself.
void IssuedNotesReport::layoutType() {
    const TypeLayout& l = layoutOf(kind_, conditions.type);
    const QStringList sums = kind_ == Kind::Batch ? QStringList{F("AMTN")} : QStringList{F("AMTN_CLS"), F("AMTN"), F("AMTN_RCV")};
    frame_.setColumnOrder(l.columns);
    if (conditions.type == numberType()) {
        frame_.setKeyColumns(l.groups);
        frame_.setSumColumns(1, {});
        frame_.setSumColumns(2, sums);
    } else if (conditions.pageGrouping) {
        frame_.setKeyColumns({});
        frame_.setSumColumns(1, {});
        frame_.setSumColumns(2, {});
    } else {
        frame_.setKeyColumns(l.groups);
        frame_.setSumColumns(1, sums);
        frame_.setSumColumns(2, sums);
    }
    if (onLayoutChanged) onLayoutChanged();
}

// The approver type offers its list for approval 0 and 1, although query() uses the list only for
// 1. For the other types the first character of `range` decides; an empty string starts with its
// terminator and so gives no panel.
IssuedNotesReport::Panel IssuedNotesReport::panel() const {
    const int approverType = kind_ == Kind::Batch ? 5 : 4;
    if (conditions.type == approverType) return conditions.approval == 2 ? Panel::None : Panel::Approvers;
    return *layoutOf(kind_, conditions.type).range ? Panel::Range : Panel::None;
}

QString IssuedNotesReport::panelLabel() const {
    if (panel() == Panel::Approvers) return LoadFormStr(ctx_, F("INVAJ"), 10008);
    const int n = layoutOf(kind_, conditions.type).rangeLabel;
    return n ? text(n) : QString();
}

// ---------------------------------------------------------------- dialog

void IssuedNotesReport::initValue(DialogControl& c, const QString&) {
    IssuedNotesConditions& k = conditions;
    // Takes three consecutive texts, so items(11021) reads 11021 to 11023. The position in the
    // list is the stored value itself, which ties the order of these texts to the meaning of 0, 1
    // and 2 in query().
    const auto items = [&](int first) { return QStringList{text(first), text(first + 1), text(first + 2)}; };
    if (InitNotesDepartments(frame_, c, F("COMBODEP"), 11011, k.departments, k.depMode)) return;
    if (c.is(F("COMBOCHK"))) {
        c.items = items(11021);
        c.itemIndex = k.approval;
    } else if (c.is(F("COMBOCHK_SW"))) {
        c.items = items(11031);
        c.itemIndex = k.authorisation;
    } else if (c.is(F("CHKPAGE"))) {
        c.checked = k.pageGrouping;
    }
}

void IssuedNotesReport::returnUser(DialogControl& c, const QString&) {
    IssuedNotesConditions& k = conditions;
    if (ReturnNotesDepartments(c, F("COMBODEP"), k.departments, k.depMode)) return;
    if (c.is(F("COMBOCHK"))) {
        // A combo box without a selection reports -1, which becomes 0 here. The layout callback is
        // needed because panel() depends on the approval value.
        k.approval = qBound(0, c.itemIndex, 2);
        if (onLayoutChanged) onLayoutChanged();
    } else if (c.is(F("COMBOCHK_SW"))) {
        k.authorisation = qBound(0, c.itemIndex, 2);
    } else if (c.is(F("CHKPAGE"))) {
        // Remembered before the flag is overwritten, so the columns are laid out again only when
        // the box really changed.
        const bool changed = k.pageGrouping != c.checked;
        k.pageGrouping = c.checked;
        frame_.PageSwitch1 = frame_.PageSwitch2 = k.pageGrouping ? 0 : 1;
        if (changed) layoutType();
    }
}

// ---------------------------------------------------------------- the run

Sql IssuedNotesReport::query(const NotesDates& dates) const {
    // makeTable reads the result by position, 0 to 16 for Batch and 0 to 22 otherwise, so a column
    // added to or moved in a SELECT list shifts the numbers there. The left joins keep lines
    // without a matching note or open item; their conditions stand in ON because in WHERE they
    // would drop those lines. "WHERE 1 = 1" lets the later pieces begin with AND.
    const IssuedNotesConditions& c = conditions;
    const bool batch = kind_ == Kind::Batch;
    const TypeLayout& l = layoutOf(kind_, c.type);
    Sql sql;
    if (batch)
        // The note's status: the note payable of that number.
        sql.add(QStringLiteral(
            "SELECT H.KP_DD, H.KP_NO, H.DEP, H.BACC_NO, H.BNK_NO, L.END_DD, H.KP_MAN, H.VOH_NO, H.REM, L.CHK_SW, L.CUS_NO, "
            "L.AMTN, L.CHK_NO, L.PRT_SW, L.REM, H.CHK_MAN, N.CHK_STS FROM MF_KP H JOIN TF_KP L ON L.KP_NO = H.KP_NO "
            "LEFT JOIN MF_CHK N ON N.CHK_ID = '1' AND N.CHK_NO = L.CHK_NO WHERE 1 = 1"));
    else
        sql.add(QStringLiteral(
            "SELECT H.CHK_DD, L.CUS_NO, H.OPN_NO, H.CHK_MAN, H.BACC_NO, H.END_DD, L.CHK_NO, L.CHK_SW, L.PRT_SW, L.PT_NO, "
            "L.ARP_NO, L.AMTN, H.OPN_MAN, H.VOH_NO, H.DEP, H.REM, R.BIL_NO, R.AMTN, R.BIL_DD, R.INV_NO, R.PAY_DD, R.BAT_NO, "
            "R.AMTN_RCV FROM MF_CHK1 H JOIN TF_CHK1 L ON L.OPN_NO = H.OPN_NO LEFT JOIN MF_ARP R ON R.ARP_ID = '2' "
            "AND R.OPN_ID = L.ARP_OPN_ID AND R.ARP_NO = L.ARP_NO AND L.ARP_NO <> '' WHERE 1 = 1"));
    if (hasDates()) sql.add(DateRangeSql(batch ? F("H.KP_DD") : F("H.CHK_DD"), dates));
    const QString range = QLatin1String(l.range);
    if (!range.isEmpty()) {
        // Without issuerRange each bound stands alone, and two empty bounds add nothing, so rows
        // without a code are listed too. With issuerRange they are left out even when no range is
        // given: "A01" to "" asks for >= 'A01', "" to "B99" for <= 'B99', and two empty bounds for
        // a code that is neither null nor empty.
        if (!l.issuerRange) {
            if (!c.rangeFrom.isEmpty()) sql.add(QStringLiteral(" AND %1 >= ?").arg(range), {c.rangeFrom});
            if (!c.rangeTo.isEmpty()) sql.add(QStringLiteral(" AND %1 <= ?").arg(range), {c.rangeTo});
        } else if (!c.rangeFrom.isEmpty() && !c.rangeTo.isEmpty()) {
            sql.add(QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(range), {c.rangeFrom, c.rangeTo});
        } else if (!c.rangeFrom.isEmpty()) {
            sql.add(QStringLiteral(" AND %1 >= ?").arg(range), {c.rangeFrom});
        } else if (!c.rangeTo.isEmpty()) {
            sql.add(QStringLiteral(" AND %1 <= ? AND %1 IS NOT NULL").arg(range), {c.rangeTo});
        } else {
            sql.add(QStringLiteral(" AND %1 IS NOT NULL AND %1 <> ''").arg(range));
        }
    }
    // The approver list replaces the general approval condition instead of adding to it. A blank
    // list, another type or another approval value falls back to ApprovalSql.
    if (c.approval == 1 && panel() == Panel::Approvers && !c.list.trimmed().isEmpty())
        sql.add(AddInListCondition(F("H.CHK_MAN"), c.list.trimmed()));
    else
        sql.add(ApprovalSql(F("H.CHK_MAN"), c.approval));
    if (c.authorisation == 1) sql.add(QStringLiteral(" AND L.CHK_SW = 'Y'"));
    else if (c.authorisation == 2) sql.add(QStringLiteral(" AND (L.CHK_SW <> 'Y' OR L.CHK_SW IS NULL)"));
    if (c.depMode == 1) {
        // The department with the departments under it; bills without one go with it.
        Sql dep = DepartmentListSql(F("H.DEP"), c.departments, 1);
        // The outer brackets keep the OR from loosening the conditions before it, and the inner "1
        // = 1" gives the department piece something to attach its AND to.
        sql.add(QStringLiteral(" AND (H.DEP IS NULL OR H.DEP = '' OR (1 = 1")).add(dep).add(QStringLiteral("))"));
    } else {
        sql.add(AddInListCondition(F("H.DEP"), c.departments));
    }
    // The AND is written here, so the user filter has to yield a complete condition even when it
    // restricts nothing.
    sql.add(QStringLiteral(" AND ")).add(UserFilterSql(ctx_, F("H.USR"), frame_.Tag));
    // Bill number and line come last so that equal sort keys still give a fixed order. For the
    // KP_NO layout they also do the grouping: it sorts by date first, and the number then keeps
    // each bill's lines together.
    sql.add(QStringLiteral(" ORDER BY %1, %2, L.ITM").arg(QLatin1String(l.order), batch ? F("H.KP_NO") : F("H.OPN_NO")));
    return sql;
}

void IssuedNotesReport::makeTable() {
    // Runs the report. The dates are checked before the tables are emptied, so a refused period
    // leaves the previous result standing. Abort() must not return, since `dates` is dereferenced
    // further down.
    IssuedNotesConditions& c = conditions;
    const bool batch = kind_ == Kind::Batch;
    const TypeLayout& l = layoutOf(kind_, c.type);
    // Trimmed because query() tests the bounds with isEmpty(): a single blank would otherwise
    // count as a bound.
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    OrderRange(c.rangeFrom, c.rangeTo);
    // Starts out holding an empty value, so a type without dates passes the check below. Its from
    // and to are cleared as well, which keeps an old period from reaching the headings.
    std::optional<NotesDates> dates = NotesDates{};
    if (hasDates()) dates = ReadNotesDates(ctx_, c.from, c.to, false, text(10021));
    else c.from = c.to = QString();
    if (!dates) Abort();
    if (onConditionsChanged) onConditionsChanged();
    for (MMemTable* t : {&frame_.mainTable(), &frame_.groupHeadTable()})
        if (t->isOpen()) t->emptyTable();

    const Sql sql = query(*dates);
    // Names are loaded once into hashes, sparing a lookup per row. Where value() gets the code as
    // its second argument, an unknown code is shown itself; otherwise the name stays empty.
    const QHash<QString, QString> departments = MasterNames(ctx_, F("DEPT"), F("DEP"));
    const QHash<QString, QString> accounts = CodeNames(ctx_, Sql(QStringLiteral("SELECT BACC_NO, ID_CODE FROM BACC")));
    const QHash<QString, QString> banks = CodeNames(ctx_, Sql(QStringLiteral("SELECT BNK_NO, NAME FROM BANK")));
    const QHash<QString, QString> shortNames = CodeNames(ctx_, Sql(QStringLiteral("SELECT CUS_NO, SNM FROM CUST")));
    // Only Batch has separate fields for the short and the full name; the other kind puts the
    // short name into CUS_NAME.
    const QHash<QString, QString> names = batch ? CodeNames(ctx_, Sql(QStringLiteral("SELECT CUS_NO, NAME FROM CUST")))
                                                : QHash<QString, QString>();
    const QHash<QString, QString> users = CompanyUserNames(ctx_);
    QHash<QString, QString> statuses;
    // The order is tied to the text numbers: "D" takes 13020, "B" 13021, and so on to "4" with
    // 13026. A status not listed, or none because the join found no note, shows as empty.
    static const char* const kStatus[] = {"D", "B", "7", "8", "5", "9", "4"};
    for (int i = 0; i < 7; ++i) statuses.insert(F(kStatus[i]), LoadFormStr(ctx_, F("QENCB"), 13020 + i));

    MMemTable& report = frame_.mainTable();
    const int width = int(report.fieldDefs().size());
    const auto out = [&](const char* f) { return report.fieldIndex(QLatin1String(f)); };
    const auto text = [](const QSqlQuery& q, int i) { return q.value(i).toString().trimmed(); };
    const bool pages = c.pageGrouping && c.type != numberType();
    const int rGroupField = pages ? out(l.pageField) : -1, rGroup = out("GROUP");
    const bool dateGroup = QLatin1String(l.pageField).endsWith(QLatin1String("_DD"));
    const int rSubtotal = batch ? out("KP_NO") : out("CHK_NO");
    const QStringList sumFields = batch ? QStringList{F("AMTN")} : QStringList{F("AMTN"), F("AMTN_RCV"), F("AMTN_CLS")};
    QVector<int> rSums;
    for (const QString& f : sumFields) rSums << report.fieldIndex(f);
    QVector<Decimal> groupSums(rSums.size());
    bool inGroup = false;
    QString group;
    const QString period = PeriodHeading(c.from, c.to);
    const QString pageField = QLatin1String(l.pageField);
    // Ends the current group with a subtotal row and a group head, then clears the sums for the
    // next one. Amounts of 100 and 50 under "A1" give a row with 150 and "A1" in GROUP. Its label
    // goes into the number column, where drillTarget recognises it. Before the first row there is
    // no group and nothing is written.
    const auto closeGroup = [&] {
        if (!inGroup) return;
        QVariantList sum(width);
        sum[rSubtotal] = this->text(12000);
        for (int k = 0; k < rSums.size(); ++k) sum[rSums[k]] = Money(groupSums[k]);
        sum[rGroup] = group;
        report.appendRow(std::move(sum));
        // The date type shows the group's own day in the first heading, the others the period of
        // the run. That type matches no branch below, so its third heading stays empty.
        QString head1 = (c.type == 1 ? this->text(batch ? 10100 : 10102) + u':' + group : this->text(10021) + u':' + period), head3;
        if (pageField == u"BACC_NO") head3 = this->text(batch ? 10104 : 10106) + u':' + group + u'(' + accounts.value(group, group) + u')';
        else if (pageField == u"KPR_NO" || pageField == u"OPN_MAN")
            head3 = this->text(batch ? 10108 : 10122) + u':' + group + u'(' + users.value(group, group) + u')';
        else if (pageField == u"KP_NO") head3 = this->text(10101) + u':' + group;
        else if (pageField == u"CUS_NO") head3 = this->text(batch ? 10113 : 10101) + u':' + group + u'(' + shortNames.value(group) + u')';
        else if (pageField == u"CHK_MAN") head3 = this->text(batch ? 10121 : 10127) + u':' + group + u'(' + users.value(group) + u')';
        AddGroupHead(frame_, group, head1, head3);
        groupSums.fill(Decimal());
    };

    report.disableControls();
    {
        QSqlQuery q = Database::stream(ctx_.orvData(), sql);
        const QString progressText = LoadFormResourceStr(ctx_, F("COMMON"), 10014);
        ProgressPass pass(frame_.progress(), 0, 200);
        while (q.next()) {
            QVariantList row(width);
            if (batch) {
                const QString no = text(q, 1);
                // A false step ends the loop but not the run: rows read so far remain, and the
                // code after the loop still closes the last group, whose subtotal then covers only
                // those rows.
                if (!pass.step(progressText + no)) break;
                const QString dep = text(q, 2), bacc = text(q, 3), bank = text(q, 4), man = text(q, 6), cus = text(q, 10),
                              approver = text(q, 15);
                row[out("KP_DD")] = q.value(0);
                row[out("KP_NO")] = no;
                row[out("DEP_NO")] = dep;
                row[out("DEP_NAME")] = departments.value(dep);
                row[out("BACC_NO")] = bacc;
                row[out("BACC_NAME")] = accounts.value(bacc, bacc);
                row[out("BNK_NAME")] = banks.value(bank, bank);
                row[out("END_DD")] = q.value(5);
                row[out("KPR_NO")] = man;
                row[out("KPR_NAME")] = users.value(man);
                row[out("VOH_NO")] = text(q, 7);
                row[out("BT_REM")] = text(q, 8);
                row[out("CHK_SW")] = text(q, 9);
                row[out("CUS_NO")] = cus;
                row[out("CUS_SNM")] = shortNames.value(cus, cus);
                row[out("CUS_NAME")] = names.value(cus, cus);
                row[out("AMTN")] = Money(Decimal::fromVariant(q.value(11)));
                row[out("CHK_NO")] = text(q, 12);
                row[out("PRT_SW")] = text(q, 13);
                row[out("BS_REM")] = text(q, 14);
                row[out("CHK_MAN")] = approver;
                row[out("CHK_MAN_NAME")] = users.value(approver);
                row[out("CHK_STS")] = statuses.value(text(q, 16));
            } else {
                const QString no = text(q, 2);
                if (!pass.step(progressText + no)) break;
                const QString cus = text(q, 1), approver = text(q, 3), bacc = text(q, 4), man = text(q, 12), dep = text(q, 14);
                row[out("CHK_DD")] = q.value(0);
                row[out("CUS_NO")] = cus;
                row[out("CUS_NAME")] = shortNames.value(cus);
                row[out("OPN_NO")] = no;
                row[out("CHK_MAN")] = approver;
                row[out("CHK_MAN_NAME")] = users.value(approver);
                row[out("BACC_NO")] = bacc;
                row[out("BACC_NAME")] = accounts.value(bacc, bacc);
                row[out("END_DD")] = q.value(5);
                row[out("CHK_NO")] = text(q, 6);
                row[out("CHK_SW")] = text(q, 7);
                row[out("PRT_SW")] = text(q, 8);
                row[out("PT_NO")] = text(q, 9);
                row[out("ARP_NO")] = text(q, 10);
                row[out("AMTN_CLS")] = Money(Decimal::fromVariant(q.value(11)));
                row[out("OPN_MAN")] = man;
                row[out("OPN_MAN_NAME")] = users.value(man);
                row[out("VOH_NO")] = text(q, 13);
                row[out("DEP")] = dep;
                row[out("DEP_NAME")] = departments.value(dep);
                row[out("REM")] = text(q, 15);
                // The settled open item, when the cheque names one that is there.
                if (!q.value(16).isNull() || !q.value(17).isNull()) {
                    row[out("BIL_NO")] = text(q, 16);
                    row[out("AMTN")] = Money(Decimal::fromVariant(q.value(17)));
                    row[out("BIL_DD")] = q.value(18);
                    row[out("INV_NO")] = text(q, 19);
                    row[out("PAY_DD")] = q.value(20);
                    row[out("BAT_NO")] = text(q, 21);
                    row[out("AMTN_RCV")] = Money(Decimal::fromVariant(q.value(22)));
                }
            }
            if (pages) {
                const QVariant v = row[rGroupField];
                // Dates are grouped by the text of their day, so two times on the same day fall
                // into one group and a null date into the empty one.
                const QString value = dateGroup ? (v.isNull() ? QString() : R_ChinaToTWData(ctx_, v.toDateTime().date())) : v.toString();
                // `group` starts empty, so a first row with an empty code would look like a
                // continuation; `inGroup` makes it open a group all the same.
                if (!inGroup || value != group) {
                    // Must run before `group` is overwritten and before the new row is appended,
                    // since the subtotal carries the old key and belongs after the old rows.
                    closeGroup();
                    group = value;
                    inGroup = true;
                }
                row[rGroup] = group;
                for (int k = 0; k < rSums.size(); ++k) groupSums[k] = groupSums[k] + Decimal::fromVariant(row[rSums[k]]);
            }
            report.appendRow(std::move(row));
        }
    }
    // Clears headings left by an earlier run; with paging on they stay empty, as the texts are in
    // the group heads.
    for (int line = 1; line <= 3; ++line) frame_.setHeading(line, QString());
    if (pages) {
        // No further row comes to close the last group, so it is done here; with an empty result
        // this does nothing.
        closeGroup();
    } else if (c.type == numberType()) {
        frame_.setHeading(1, this->text(10025) + u':' + RangeHeading(ctx_, c.rangeFrom, c.rangeTo));
    } else {
        frame_.setHeading(1, this->text(10021) + u':' + period);
        if (*l.range) frame_.setHeading(3, this->text(l.rangeLabel) + u':' + RangeHeading(ctx_, c.rangeFrom, c.rangeTo));
    }
    report.first();
    report.enableControls();
}

// Turns a clicked field into the kind and number of the document to open, or nothing when the
// table or the number is empty.
std::optional<std::pair<QString, QString>> IssuedNotesReport::drillTarget(const QString& field) {
    MMemTable& t = frame_.mainTable();
    if (t.isEmpty()) return std::nullopt;
    const QString f = field.toUpper();
    // The two kinds have different fields, so a name the table lacks yields an empty string
    // instead of being read.
    const auto value = [&](const char* name) { return t.hasField(QLatin1String(name)) ? t.asString(QLatin1String(name)).trimmed() : QString(); };
    // A subtotal row opens nothing.
    if (value(kind_ == Kind::Batch ? "KP_NO" : "CHK_NO") == text(12000)) return std::nullopt;
    const auto open = [](const QString& kind, const QString& no) -> std::optional<std::pair<QString, QString>> {
        if (no.isEmpty()) return std::nullopt;
        return std::pair{kind, no};
    };
    if (f == u"CHK_NO") return open(F("P0"), value("CHK_NO"));
    if (f == u"VOH_NO") return open(F("MK"), value("VOH_NO"));
    if (kind_ == Kind::Batch) return f == u"KP_NO" ? open(F("KM"), value("KP_NO")) : std::nullopt;
    if (f == u"OPN_NO") return open(F("KL"), value("OPN_NO"));
    if (f == u"PT_NO") return open(F("PT"), value("PT_NO"));
    // The kind is the first two characters of the bill number, so "AB123" opens kind "AB". ARP_NO
    // leads to the same bill, and a row without a joined open item opens nothing.
    if (f == u"BIL_NO" || f == u"ARP_NO") return open(value("BIL_NO").left(2), value("BIL_NO"));
    return std::nullopt;
}

}  // namespace qen
