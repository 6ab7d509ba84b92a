/*
 * Builds the income and the expense line report from MF_EXP and TF_EXP into the frame's memory
 * table. The conditions are the shared state: the dialog, the saved settings and the type choice
 * write them, and lineQuery turns them into SQL. The columns are defined first, and a run then
 * fills them. makeTable checks the period, puts the range in order, writes the headings and
 * streams the query row by row. It reads the result by position, so the select list and the
 * indexes in the loop must change together.
 */
#include "expense/IncomeExpenseReports.h"

#include <QDateTime>
#include <QSqlQuery>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "ReportFormats.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/Rights.h"
#include "common/SharedTables.h"
#include "expense/ReportBasics.h"

namespace qen {

namespace {

// One column of the memory table. Decimals carry size 0, and defineFields gives them a fixed
// display width instead.
struct Column {
    const char* name;
    FieldType type;
    int size;
};
// The columns of both reports; the income report's own ones follow BAT_NAME.
const Column kLeading[] = {
    {"EP_DD", FieldType::String, 10},   {"EP_NO", FieldType::String, 10},     {"IDX_NO", FieldType::String, 4},
    {"IDX_NAME", FieldType::String, 50}, {"CUS_NO", FieldType::String, 12},   {"CUS_SNM", FieldType::String, 30},
    {"CUS_NAME", FieldType::String, 50}, {"INV_NO", FieldType::String, 14},   {"TAX_ID", FieldType::String, 20},
    {"AMTN", FieldType::Decimal, 0},     {"AMTN_NET", FieldType::Decimal, 0}, {"TAX", FieldType::Decimal, 0},
    {"DEP", FieldType::String, 4},       {"DEP_NAME", FieldType::String, 30}, {"PC_NO", FieldType::String, 10},
    {"REM", FieldType::String, 50},      {"CUR_ID", FieldType::String, 6},    {"EXC_RTO", FieldType::Decimal, 0},
    {"AMT", FieldType::Decimal, 0},      {"CHK_MAN", FieldType::String, 8},   {"CHK_MAN_NAME", FieldType::String, 15},
    {"BAT_NO", FieldType::String, 20},   {"BAT_NAME", FieldType::String, 60},
};
// Defined only for the income report, and filled only there. Their order must match the four label
// numbers in defineFields.
const Column kReceipt[] = {
    {"AMT_RP", FieldType::Decimal, 0}, {"RP_NO", FieldType::String, 10}, {"BB_NO", FieldType::String, 4}, {"BC_NO", FieldType::String, 4},
};
// Paired by position with the seven labels in defineFields.
const Column kTrailing[] = {
    {"OPN_ID", FieldType::String, 1},  {"HREM", FieldType::String, 500},   {"SAL_NO", FieldType::String, 12},
    {"B_DEP", FieldType::String, 4},   {"B_DEP_NAME", FieldType::String, 30}, {"USR_NO", FieldType::String, 12},
    {"USR_NAME", FieldType::String, 12},
};

// What a report type decides: the order of the columns, the key columns and the sort. Each sort
// text ends in ", B.ITM", which lineQuery cuts off by length when it sorts bills alone, so a new
// type that orders bills must end the same way.
struct TypeLayout {
    QStringList columns, groups;
    const char* order;
};
// The type is held within 0 to 5 before it indexes the array: 7 gives the layout of type 5, and -1
// that of type 0.
const TypeLayout& layoutOf(int type) {
    static const TypeLayout types[] = {
        {{"EP_DD", "EP_NO", "IDX_NAME", "CUS_SNM", "INV_NO", "TAX_ID", "AMTN", "TAX"}, {"EP_DD", "EP_NO"},
         "A.EP_DD NULLS FIRST, A.EP_NO, B.ITM"},
        {{"IDX_NAME", "CUS_SNM", "EP_DD", "EP_NO", "INV_NO", "TAX_ID", "AMTN", "TAX"}, {"IDX_NO", "IDX_NAME", "CUS_NO", "CUS_SNM"},
         "B.IDX_NO NULLS FIRST, B.CUS_NO NULLS FIRST, A.EP_DD NULLS FIRST, A.EP_NO, B.ITM"},
        {{"CUS_SNM", "IDX_NAME", "EP_DD", "EP_NO", "INV_NO", "TAX_ID", "AMTN", "TAX"}, {"CUS_NO", "CUS_SNM", "IDX_NO", "IDX_NAME"},
         "B.CUS_NO NULLS FIRST, B.IDX_NO NULLS FIRST, A.EP_DD NULLS FIRST, A.EP_NO, B.ITM"},
        {{"CHK_MAN_NAME", "EP_DD", "EP_NO", "IDX_NAME", "CUS_SNM", "INV_NO", "TAX_ID", "AMTN", "TAX"}, {"CHK_MAN", "CHK_MAN_NAME", "EP_DD"},
         "A.CHK_MAN NULLS FIRST, A.EP_DD NULLS FIRST, A.EP_NO, B.ITM"},
        {{"BAT_NO", "EP_DD", "EP_NO", "IDX_NAME", "CUS_SNM", "INV_NO", "TAX_ID", "AMTN", "TAX"}, {"BAT_NO", "BAT_NAME", "EP_DD"},
         "B.BAT_NO, A.EP_DD NULLS FIRST, A.EP_NO, B.ITM"},
        {{"USR_NAME", "EP_NO", "EP_DD", "IDX_NAME", "CUS_SNM", "INV_NO", "TAX_ID", "AMTN", "TAX"}, {"USR_NO", "USR_NAME", "EP_NO"},
         "A.USR_NO NULLS FIRST, A.EP_NO, B.ITM"},
    };
    return types[qBound(0, type, 5)];
}

// The types that order the bills, each with its lines in line order: their first rows are
// those of their first bills.
bool billsFirst(int type) { return type == 0 || type == 3 || type == 5; }

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
// Midnight at the start of the day, the form in which lineQuery binds both ends of the period.
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

}  // namespace

IncomeExpenseReport::IncomeExpenseReport(CompanyContext& ctx, Side side, QObject* parent)
    : FrameReport(ctx, side == Side::Income ? "QENFC" : "QENFD", parent), side_(side) {
    frame_.ProgramCode = rightsCode();
    frame_.ReportTypeID = 10100;
    // The types run from 0 to 5, one for each layout in layoutOf. A type added there needs this
    // count raised.
    frame_.ReportTypeCount = 6;
    frame_.F2LabelsID = 10020;
    frame_.F12SwitchTable = {QStringLiteral("IDX_NO;IDX_NAME"), QStringLiteral("CUS_NO;CUS_SNM"), QStringLiteral("DEP;DEP_NAME"),
                             QStringLiteral("AMTN;AMTN_NET"), QStringLiteral("EP_NO;PC_NO"), QStringLiteral("BAT_NO;BAT_NAME"),
                             QStringLiteral("USR_NO;USR_NAME")};
    frame_.InVisibleFlds = QStringLiteral("OPN_ID");
    // The last part of each entry is the control name that initValue and returnUser test for. A
    // name changed here must change in both, or the condition is neither shown nor taken back.
    frame_.F2LabelToolFunctionID = {QStringLiteral("1.部門,Tedit,BTNDEP,ED_DEP"), QStringLiteral("2.部門列示,TComboBox,COMBO_DEP"),
                                    QStringLiteral("3.部門來源,TComboBox,COMBOFILTER_DEP"), QStringLiteral("4.幣別,Tedit,BtnCUR,CUR_EDIT"),
                                    QStringLiteral("5.審核,TComboBox,COMBOCHK"), QStringLiteral("6.單據類別,TComboBox,COMBO_OPN_ID")};
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
    frame_.FirstRows = TFunctionButtons::kFirstRows;
}

QString IncomeExpenseReport::rightsCode() const { return side_ == Side::Income ? QStringLiteral("UFC") : QStringLiteral("UFD"); }
void IncomeExpenseReport::loadUserData(const QString& text, int type) { readSettings(text, type, conditions); }
void IncomeExpenseReport::saveUserData(QString& text) {
    text = settingsText(conditions);
    frame_.NeedRebuild = true;
}

// ---------------------------------------------------------------- settings

QString IncomeExpenseReport::settingsText(const IncomeExpenseConditions& c) {
    // The position of a field is its meaning to readSettings: type, approval, departments,
    // department mode, currencies, bill kind, department source. A new field belongs at the end,
    // so that texts already saved still read correctly. The period, the range and the list are not
    // saved.
    return QStringList{QString::number(c.type),           QString::number(c.approval),
                       DepartmentsForMode(c.departments.trimmed(), c.departmentMode),
                       QString::number(c.departmentMode), c.currencies.trimmed(),
                       QString::number(c.billKind),       QString::number(c.departmentSource)}
        .join(u',');
}

void IncomeExpenseReport::readSettings(const QString& text, int type, IncomeExpenseConditions& c) {
    // The type comes from the caller; the one settingsText wrote as field 0 is not read back.
    c.type = type;
    const IncomeExpenseConditions defaults;
    // settingsText always writes commas, so a text without one holds no saved fields.
    if (!text.contains(u',')) {
        c.departments = defaults.departments;
        c.departmentMode = defaults.departmentMode;
        c.departmentSource = defaults.departmentSource;
        c.approval = defaults.approval;
        c.billKind = defaults.billKind;
        return;
    }
    // A text saved with fewer fields gives the defaults of the missing ones.
    const SettingsFields f(text);
    c.approval = f.number(1, 2, defaults.approval);
    c.departments = f.at(2).isEmpty() ? defaults.departments : f.at(2);
    c.departmentMode = f.number(3, 1, defaults.departmentMode);
    c.currencies = f.at(4);
    c.billKind = f.number(5, 1, defaults.billKind);
    c.departmentSource = f.number(6, 1, defaults.departmentSource);
}

// ---------------------------------------------------------------- the table and the types

void IncomeExpenseReport::show() {
    // The fields must exist before layoutType names them as columns, keys and sums.
    defineFields();
    layoutType();
}

void IncomeExpenseReport::defineFields() {
    MMemTable& t = frame_.mainTable();
    // The table is closed while its fields are replaced and opened again once the last one is
    // added.
    t.close();
    t.clearFields();
    int i = 0;
    const auto add = [&](const Column& c, const QString& label) {
        FieldDef f{QLatin1String(c.name), c.type, c.size, label};
        // Text columns are as wide as their size, but within 6 to 20: IDX_NO with size 4 gets 6,
        // EP_NO with size 10 gets 10, CUS_NAME with size 50 gets 20.
        f.displayWidth = f.type == FieldType::Decimal ? 14 : qBound(6, f.size, 20);
        if (f.name == u"EXC_RTO") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::Rate);
        if (f.name == u"AMT") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::CurrencyAmount);
        if (f.name == u"REM" || f.name == u"HREM" || f.name == u"IDX_NAME") f.displayWidth = 20;
        if (f.name == u"TAX_ID") f.displayWidth = 12;
        t.addField(ReportField(ctx_.record, f));
    };
    // Label numbers follow the array: EP_DD takes 10050 and BAT_NAME, the 23rd column, takes
    // 10072. That leaves i at 23, so the first trailing column gets 10073. A column inserted into
    // kLeading shifts the label of every column after it.
    for (const Column& c : kLeading) add(c, text(10050 + i++));
    if (side_ == Side::Income) {
        const int labels[] = {10068, 10069, 10018, 10019};
        for (int k = 0; k < 4; ++k) add(kReceipt[k], LoadFormStr(ctx_, QStringLiteral("QENEXPDATA"), labels[k]));
    }
    const QString fc = QStringLiteral("QENFC");
    // One label for each entry of kTrailing, in the same order. The loop below runs to the size of
    // kTrailing, so a column added there needs a label here.
    const QString labels[] = {text(10050 + i), LoadFormStr(ctx_, QStringLiteral("ACCAB"), 12007),
                              LoadFormStr(ctx_, QStringLiteral("ACCAB"), 14007), LoadFormStr(ctx_, fc, 10005),
                              LoadFormStr(ctx_, fc, 10006), LoadFormStr(ctx_, fc, 10130), LoadFormStr(ctx_, fc, 10131)};
    for (int k = 0; k < int(std::size(kTrailing)); ++k) add(kTrailing[k], labels[k]);
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

// The range and the list hold codes of the field the old type filters on. They are cleared
// because, for example, a batch range of type 4 would otherwise be applied to the user numbers of
// type 5.
void IncomeExpenseReport::selectType(int type) {
    conditions.type = type;
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    conditions.list.clear();
    layoutType();
    if (onConditionsChanged) onConditionsChanged();
}

void IncomeExpenseReport::layoutType() {
    const TypeLayout& l = layoutOf(conditions.type);
    frame_.setColumnOrder(l.columns);
    frame_.setKeyColumns(l.groups);
    QStringList sums{QStringLiteral("AMTN"), QStringLiteral("AMTN_NET"), QStringLiteral("TAX"), QStringLiteral("AMT")};
    // Inserting at index 2 gives AMTN, AMTN_NET, AMT_RP, TAX, AMT. The expense table has no such
    // column to sum.
    if (side_ == Side::Income) sums.insert(2, QStringLiteral("AMT_RP"));
    frame_.setSumColumns(1, sums);
    frame_.setSumColumns(2, sums);
    if (onLayoutChanged) onLayoutChanged();
}

IncomeExpenseReport::Panel IncomeExpenseReport::panel() const {
    switch (conditions.type) {
    case 1: return Panel::Items;
    case 2: return Panel::Parties;
    // With approval 2 the query takes only bills without an approver, so there is nobody to choose
    // from.
    case 3: return conditions.approval == 2 ? Panel::None : Panel::Approvers;
    case 4: return Panel::Batches;
    case 5: return Panel::Handlers;
    default: return Panel::None;
    }
}

QString IncomeExpenseReport::panelLabel() const {
    switch (panel()) {
    case Panel::Items: return text(10002);
    case Panel::Parties: return text(10003);
    case Panel::Approvers: return text(10070);
    case Panel::Batches: return text(10004);
    case Panel::Handlers: return LoadFormStr(ctx_, QStringLiteral("QENFC"), 10130);
    case Panel::None: break;
    }
    return {};
}

// Gives the bill kind and number to open from a cell of the current row, or nothing when the table
// is empty, the cell is blank or the field leads to no bill.
std::optional<std::pair<QString, QString>> IncomeExpenseReport::drillTarget(const QString& field) {
    MMemTable& t = frame_.mainTable();
    if (t.isEmpty()) return std::nullopt;
    const QString f = field.toUpper();
    const bool income = side_ == Side::Income;
    const QString value = t.asString(f).trimmed();
    if (value.isEmpty()) return std::nullopt;
    if (f == u"EP_NO") {
        // lineQuery reads both bill kinds under ER or EP, so only OPN_ID tells them apart here. An
        // income row with OPN_ID 1 leads to E1, one with OPN_ID 2 to ER.
        const bool opening = t.asString("OPN_ID").trimmed() == u"1";
        return std::pair{QString::fromLatin1(income ? (opening ? "E1" : "ER") : (opening ? "E2" : "EP")), value};
    }
    if (f == u"PC_NO") return std::pair{QString::fromLatin1(income ? "SA" : "PC"), value};
    if (f == u"RP_NO" && income) return std::pair{QStringLiteral("RT"), value};
    return std::nullopt;
}

// ---------------------------------------------------------------- the condition dialog

void IncomeExpenseReport::initValue(DialogControl& c, const QString&) {
    const QString fc = QStringLiteral("QENFC");
    if (c.is(QStringLiteral("ED_DEP"))) {
        c.text = conditions.departments;
    } else if (c.is(QStringLiteral("COMBO_DEP"))) {
        c.items = QStringList{text(10040), text(10041)};
        c.itemIndex = conditions.departmentMode;
        // Adapts the department text still standing in the dialog when the mode changes. The
        // conditions themselves change only in returnUser.
        c.onChange = [this](int index) {
            if (DialogControl* dep = frame_.dialogControl(QStringLiteral("ED_DEP"))) dep->text = DepartmentsForMode(dep->text, index);
        };
    } else if (c.is(QStringLiteral("COMBOFILTER_DEP"))) {
        c.items = QStringList{LoadFormStr(ctx_, fc, 12101), LoadFormStr(ctx_, fc, 12102)};
        c.itemIndex = conditions.departmentSource;
    } else if (c.is(QStringLiteral("CUR_EDIT"))) {
        c.text = conditions.currencies;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        const QString ck = QStringLiteral("QENCK");
        c.items = QStringList{LoadFormStr(ctx_, ck, 11021), LoadFormStr(ctx_, ck, 11022), LoadFormStr(ctx_, ck, 11023)};
        c.itemIndex = conditions.approval;
    } else if (c.is(QStringLiteral("COMBO_OPN_ID"))) {
        c.items = QStringList{LoadFormStr(ctx_, fc, 10029), LoadFormStr(ctx_, fc, 10030)};
        c.itemIndex = conditions.billKind;
    }
}

void IncomeExpenseReport::returnUser(DialogControl& c, const QString&) {
    if (c.is(QStringLiteral("ED_DEP"))) {
        // An emptied department box is stored as 0000, so the condition is never blank after the
        // dialog.
        conditions.departments = c.text.trimmed().isEmpty() ? QStringLiteral("0000") : c.text.trimmed();
    } else if (c.is(QStringLiteral("COMBO_DEP"))) {
        conditions.departmentMode = c.itemIndex == 0 ? 0 : 1;
        // The department list is fitted to the mode just taken over; settingsText does the same
        // again when it saves.
        conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    } else if (c.is(QStringLiteral("COMBOFILTER_DEP"))) {
        conditions.departmentSource = c.itemIndex == 1 ? 1 : 0;
    } else if (c.is(QStringLiteral("CUR_EDIT"))) {
        conditions.currencies = c.text.trimmed();
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        // Keeps the index within the three choices; no selection, -1, becomes 0.
        conditions.approval = qBound(0, c.itemIndex, 2);
        if (onLayoutChanged) onLayoutChanged();  // the approver list shows only for 0 and 1
    } else if (c.is(QStringLiteral("COMBO_OPN_ID"))) {
        conditions.billKind = c.itemIndex == 1 ? 1 : 0;
    }
}

// ---------------------------------------------------------------- the run

Sql IncomeExpenseReport::lineQuery(const QDate& from, const QDate& to) const {
    const IncomeExpenseConditions& c = conditions;
    const bool income = side_ == Side::Income;
    // makeTable reads these columns by number: CUS_NO is 0, EP_NO 15, the date text 16 and USR_NO
    // 20. The income columns follow as 21 to 24, and B.ITM comes last, at 21 for expense and 25
    // for income. A column added or moved here shifts the indexes there.
    Sql sql(QStringLiteral("SELECT B.CUS_NO, B.IDX_NO, B.REM, B.AMTN_NET, B.TAX, B.DEP AS B_DEP, B.TAX_ID, B.INV_NO, B.CUR_ID, "
                           "B.EXC_RTO, B.AMT, B.BAT_NO, B.SAL_NO, A.DEP, A.OPN_ID, A.EP_NO, %1 AS EP_DD_TEXT, A.PC_NO, "
                           "A.REM AS HREM, A.CHK_MAN, A.USR_NO")
                .arg(ctx_.dialect().castText(QStringLiteral("A.EP_DD"))));
    if (income) sql.add(QStringLiteral(", B.AMT_RP, B.RP_NO, K1.BACC_NO AS BB_BACC, K2.BACC_NO AS BC_BACC"));
    sql.add(QStringLiteral(", B.ITM"));
    const QString lines = QStringLiteral(" FROM TF_EXP B JOIN MF_EXP A ON A.EP_ID = B.EP_ID AND A.EP_NO = B.EP_NO");
    // The line's automatic receipt (its first row, whatever its number) and the bank and cash
    // documents it carries.
    const QString receipts = income ? QStringLiteral(" LEFT JOIN TF_QEN R ON R.RP_ID = '1' AND R.RP_NO = B.RP_NO AND R.ITM = "
                                                     "(SELECT MIN(Q.ITM) FROM TF_QEN Q WHERE Q.RP_ID = '1' AND Q.RP_NO = B.RP_NO)"
                                                     " LEFT JOIN MF_BAC K1 ON K1.BB_ID = 'BT' AND K1.BB_NO = R.BB_NO"
                                                     " LEFT JOIN MF_BAC K2 ON K2.BB_ID = 'BT' AND K2.BB_NO = R.BC_NO")
                                    : QString();
    const QString order = QStringLiteral(" ORDER BY ") + QLatin1String(layoutOf(c.type).order);
    const QString id = income ? QStringLiteral("ER") : QStringLiteral("EP");
    // The conditions on the heads and on the lines.
    Sql heads(QStringLiteral(" AND A.OPN_ID = ?"), {c.billKind == 1 ? QStringLiteral("1") : QStringLiteral("2")}), lineConditions;
    // An invalid date leaves its side open. The end is tested as before the start of the next day,
    // so a period ending on 31 March still takes a bill stamped 31 March 17:30.
    if (from.isValid()) heads.add(QStringLiteral(" AND A.EP_DD >= ?"), {at(from)});
    if (to.isValid()) heads.add(QStringLiteral(" AND A.EP_DD < ?"), {at(to.addDays(1))});
    // Each condition goes to the heads or to the lines depending on the table it tests. The
    // limited query for bills needs them apart, because it picks bills by the head conditions
    // alone and applies the line conditions only when it joins the lines.
    switch (c.type) {
    case 1:
        if (!c.list.trimmed().isEmpty()) lineConditions.add(AddInListCondition(QStringLiteral("B.IDX_NO"), c.list));
        break;
    case 2: AddRangeCondition(lineConditions, {}, QStringLiteral("B.CUS_NO"), c.rangeFrom, c.rangeTo, false); break;
    case 4:
        // A line without a batch number is left out of the batch report even when no range is
        // given.
        lineConditions.add(QStringLiteral(" AND B.BAT_NO IS NOT NULL AND B.BAT_NO <> ''"));
        if (!c.rangeFrom.isEmpty()) lineConditions.add(QStringLiteral(" AND B.BAT_NO >= ?"), {c.rangeFrom});
        if (!c.rangeTo.isEmpty()) lineConditions.add(QStringLiteral(" AND B.BAT_NO <= ?"), {c.rangeTo});
        break;
    case 5:
        if (!c.rangeFrom.isEmpty()) heads.add(QStringLiteral(" AND A.USR_NO >= ?"), {c.rangeFrom});
        if (!c.rangeTo.isEmpty()) heads.add(QStringLiteral(" AND A.USR_NO <= ?"), {c.rangeTo});
        break;
    // Type 3 has no case here because its approver list is added with the approval condition
    // below.
    default: break;
    }
    if (!c.currencies.trimmed().isEmpty()) lineConditions.add(AddInListConditionOrEmpty(QStringLiteral("B.CUR_ID"), c.currencies));
    // Being a head condition, the user filter also restricts the subqueries that pick the first
    // keys, not just the full query.
    heads.add(QStringLiteral(" AND ")).add(UserFilterSql(ctx_, QStringLiteral("A.USR"), frame_.Tag));
    // Approval 0 adds no condition. Approval 1 takes the bills of the listed approvers in type 3,
    // or any approved bill when the list is empty or the type is another.
    if (c.approval == 1) {
        if (c.type == 3 && !c.list.trimmed().isEmpty()) heads.add(AddInListCondition(QStringLiteral("A.CHK_MAN"), c.list));
        else heads.add(QStringLiteral(" AND A.CHK_MAN IS NOT NULL AND A.CHK_MAN <> ''"));
    } else if (c.approval == 2) {
        // Null and an empty text both count as not approved.
        heads.add(QStringLiteral(" AND (A.CHK_MAN IS NULL OR A.CHK_MAN = '')"));
    }
    (c.departmentSource == 1 ? lineConditions : heads)
        .add(DepartmentListSql(c.departmentSource == 1 ? QStringLiteral("B.DEP") : QStringLiteral("A.DEP"), c.departments,
                               c.departmentMode));
    Sql where(QStringLiteral(" WHERE B.EP_ID = ?"), {id});
    where.add(heads).add(lineConditions);
    const int limit = frame_.rowLimit();
    if (limit > 0 && billsFirst(c.type)) {
        // The first bills (one past them) and their lines; a bill without lines that qualify
        // gives one row without a line, so that the bills read are counted.
        Sql bills(QStringLiteral(" FROM MF_EXP A WHERE A.EP_ID = ?"), {id});
        // Only head conditions can stand here, since TF_EXP is not part of this subquery.
        bills.add(heads);
        // The line number is cut from the sort for the same reason: type 5 sorts its bills by "
        // ORDER BY A.USR_NO NULLS FIRST, A.EP_NO". The full order is used again for the joined
        // rows.
        sql.add(FirstRowKeys(QStringLiteral("A.EP_ID, A.EP_NO"), bills, order.chopped(int(qstrlen(", B.ITM"))), limit));
        sql.add(QStringLiteral(" JOIN MF_EXP A ON A.EP_ID = FK.EP_ID AND A.EP_NO = FK.EP_NO"
                               " LEFT JOIN TF_EXP B ON B.EP_ID = A.EP_ID AND B.EP_NO = A.EP_NO"));
        // The line conditions begin with AND and so extend the ON of the left join just added. A
        // bill whose lines all fail them still gives one row with null line columns. In a WHERE
        // they would remove that row, and makeTable could not count the bill. The receipt joins
        // must come after them.
        sql.add(lineConditions).add(receipts);
        // Room for the worst case. With a limit of 100 there are at most 101 bills, so at most 101
        // rows without a line, and 101 rows with one are enough to show that the limit is passed:
        // 202 in all.
        sql.add(order + QStringLiteral(" LIMIT ?"), {2 * (limit + 1)});
        return sql;
    }
    if (limit > 0) {
        // The first rows: their keys sorted alone, then their lines, heads and receipts.
        sql.add(FirstRowKeys(QStringLiteral("B.EP_ID, B.EP_NO, B.ITM"), Sql(lines).add(where), order, limit));
        // The conditions were applied when the keys were picked, so the joins only fetch the rest
        // of those same lines and no WHERE follows.
        sql.add(QStringLiteral(" JOIN TF_EXP B ON B.EP_ID = FK.EP_ID AND B.EP_NO = FK.EP_NO AND B.ITM = FK.ITM"
                               " JOIN MF_EXP A ON A.EP_ID = B.EP_ID AND A.EP_NO = B.EP_NO") + receipts);
    } else {
        sql.add(lines + receipts).add(where);
    }
    // Sorted again on the outside, because a join does not keep the order of the subquery.
    sql.add(order);
    return sql;
}

void IncomeExpenseReport::makeTable() {
    IncomeExpenseConditions& c = conditions;
    // Without a usable period the run ends here, before the table is emptied, so the former result
    // stays.
    const std::optional<ReportPeriod> period = ReadReportPeriod(ctx_, c.from, c.to, text(12001));
    if (!period) Abort();
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    // The ends are trimmed before they are put in order, so that blanks do not affect the
    // comparison. The listeners are told afterwards and can show the range as it will be used.
    OrderRange(c.rangeFrom, c.rangeTo);
    if (onConditionsChanged) onConditionsChanged();
    MMemTable& report = frame_.mainTable();
    report.emptyTable();

    frame_.setHeading(1, text(12001) + u':' + PeriodHeading(c.from, c.to));
    // Stays empty for types 0, 3 and 5; setting it anyway clears what an earlier run of another
    // type left there.
    QString second;
    if (c.type == 1) {
        second = text(12002) + u':';
        if (c.list.trimmed().isEmpty()) {
            second += LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010);
        } else {
            const QHash<QString, QString> items = MasterNames(ctx_, QStringLiteral("INDX1"), QStringLiteral("IDX1"), false);
            QStringList shown;
            // A code on file is shown with its name in brackets, an unknown one alone:
            // 01(Travel),99.
            for (const QString& code : NormalizeCodeList(c.list).split(u';'))
                shown << (items.contains(code) ? code + u'(' + items.value(code) + u')' : code);
            second += shown.join(u',');
        }
    } else if (c.type == 2) {
        second = text(10054) + u':' +
                 FormatCodeAndName(ctx_, sharedTables(ctx_).table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.rangeFrom, c.rangeTo);
    } else if (c.type == 4) {
        second = text(10004) + QStringLiteral(": ") + RangeHeading(ctx_, c.rangeFrom, c.rangeTo);
    }
    frame_.setHeading(2, second);

    const Sql sql = lineQuery(period->from, period->to);
    // The names are read into maps once and looked up for each row, which keeps these tables out
    // of the query. A code that is not on file gives an empty name.
    const QHash<QString, QString> items = MasterNames(ctx_, QStringLiteral("INDX1"), QStringLiteral("IDX1"), false),
                                  deps = MasterNames(ctx_, QStringLiteral("DEPT"), QStringLiteral("DEP")),
                                  staff = MasterNames(ctx_, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), false),
                                  batches = MasterNames(ctx_, QStringLiteral("CASN"), QStringLiteral("CAS_NO"), false),
                                  users = CompanyUserNames(ctx_);
    // Short and full names of the parties, read once.
    QHash<QString, std::pair<QString, QString>> parties;
    {
        QSqlQuery p = Database::exec(ctx_.orvData(), Sql(QStringLiteral("SELECT CUS_NO, SNM, NAME FROM CUST")));
        while (p.next())
            parties.insert(p.value(0).toString().trimmed(), {p.value(1).toString().trimmed(), p.value(2).toString().trimmed()});
    }
    const QString taxNames[] = {text(10090), text(10091), text(10092)};

    QSqlQuery q = Database::stream(ctx_.orvData(), sql);
    const auto out = [&](const char* f) { return report.fieldIndex(QLatin1String(f)); };
    // Positions are looked up once, not for every row. The last four belong to the receipt columns
    // and are used only on the income side.
    const int rDate = out("EP_DD"), rNo = out("EP_NO"), rIdx = out("IDX_NO"), rIdxName = out("IDX_NAME"), rCus = out("CUS_NO"),
              rSnm = out("CUS_SNM"), rCusName = out("CUS_NAME"), rInv = out("INV_NO"), rTax = out("TAX_ID"), rAmtn = out("AMTN"),
              rNet = out("AMTN_NET"), rTaxAmt = out("TAX"), rDep = out("DEP"), rDepName = out("DEP_NAME"), rPc = out("PC_NO"),
              rRem = out("REM"), rCur = out("CUR_ID"), rRate = out("EXC_RTO"), rAmt = out("AMT"), rChk = out("CHK_MAN"),
              rChkName = out("CHK_MAN_NAME"), rBat = out("BAT_NO"), rBatName = out("BAT_NAME"), rOpn = out("OPN_ID"),
              rHrem = out("HREM"), rSal = out("SAL_NO"), rBDep = out("B_DEP"), rBDepName = out("B_DEP_NAME"), rUsr = out("USR_NO"),
              rUsrName = out("USR_NAME"), rAmtRp = out("AMT_RP"), rRp = out("RP_NO"), rBb = out("BB_NO"), rBc = out("BC_NO");
    const int width = int(report.fieldDefs().size());
    const bool income = side_ == Side::Income;
    const auto s = [&](int i) { return q.value(i).toString().trimmed(); };
    const auto n = [&](int i) { return Decimal::fromVariant(q.value(i)); };
    // Converted dates by their database text, so that a date shared by many lines is parsed and
    // formatted once.
    QHash<QString, QString> dates;
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10015);
    ProgressPass pass(frame_.progress(), 0, 200);
    int rows = 0;
    QString onlyItem;

    // Views attached to the table stay quiet while the rows are added. They are enabled again at
    // the end, once the cursor is back on the first row.
    report.disableControls();
    const int rItm = income ? 25 : 21;
    const int limit = frame_.rowLimit();
    // Bills are counted apart from rows. With a limit of 100, 101 bills read and 60 of them
    // without a qualifying line, there may be as few as 41 rows, yet the 101st bill shows that
    // more may follow.
    qint64 billsRead = 0;
    bool stopped = false;
    QString lastNo;
    while (q.next()) {
        const QString no = s(15);
        // Counted before the row can be skipped, so bills without a line are included. A change of
        // number marks a new bill, which holds for the types that order bills because their lines
        // arrive together. The count is used only for those types.
        if (billsRead == 0 || no != lastNo) ++billsRead;
        lastNo = no;
        if (q.value(rItm).isNull()) continue;  // a bill without lines that qualify
        // Asks about the row about to be added, so the one past the limit is neither counted nor
        // stored. The flag outlives the loop, where it prevents a second notice of more rows.
        if ((stopped = frame_.pastRowLimit(rows + 1))) break;
        const QString cus = s(0);
        if (!pass.step(progressText + cus)) Abort();
        ++rows;
        QVariantList row(width);
        const QString idx = s(1), cur = s(8), bat = s(11), sal = s(12), dep = s(13), bdep = s(5), chk = s(19), usr = s(20);
        // Remembers the item of the first line for the test after the loop, which discards a
        // result of a single line without one.
        if (rows == 1) onlyItem = idx;
        const QString dateText = q.value(16).toString();
        // A bill without a date leaves the cell empty.
        if (!dateText.isEmpty()) {
            auto it = dates.constFind(dateText);
            if (it == dates.constEnd()) it = dates.insert(dateText, R_ChinaToTWData(ctx_, parseDateTimeText(dateText).date()));
            row[rDate] = *it;
        }
        row[rNo] = s(15);
        row[rIdx] = idx;
        row[rIdxName] = items.value(idx);
        row[rCus] = cus;
        // A party missing from CUST keeps its code in the row and leaves both names empty.
        if (const auto it = parties.constFind(cus); it != parties.constEnd()) {
            row[rSnm] = it->first;
            row[rCusName] = it->second;
        }
        row[rInv] = s(7);
        const QString taxId = s(6);
        // The kinds 1 to 3 pick names 0 to 2; any other value leaves the cell empty.
        if (taxId == u"1" || taxId == u"2" || taxId == u"3") row[rTax] = taxNames[taxId.toInt() - 1];
        const Decimal net = n(3), tax = n(4);
        // AMTN is not read from the line but added up: a net of 1000 and a tax of 50 give 1050.
        row[rAmtn] = dec(net + tax);
        row[rNet] = dec(net);
        row[rTaxAmt] = dec(tax);
        row[rDep] = dep;
        row[rDepName] = deps.value(dep);
        row[rPc] = s(17);
        row[rRem] = s(2);
        // A line without a currency leaves rate and AMT empty, so the AMT sums cover only lines
        // that name a currency.
        if (!cur.isEmpty()) {
            row[rCur] = cur;
            row[rRate] = dec(n(9));
            row[rAmt] = dec(n(10));
        }
        row[rChk] = chk;
        row[rChkName] = users.value(chk);
        row[rBat] = bat;
        // A batch without a name on file shows its number in the name column as well.
        if (!bat.isEmpty()) row[rBatName] = batches.value(bat, bat);
        if (income) {
            // A missing receipt amount stays empty and is not turned into 0.
            if (!q.value(21).isNull()) row[rAmtRp] = dec(n(21));
            row[rRp] = s(22);
            // These two hold the BACC_NO of the receipt's MF_BAC documents, not the numbers of the
            // documents.
            row[rBb] = s(23);
            row[rBc] = s(24);
        }
        row[rOpn] = s(14);
        row[rHrem] = s(18);
        // SAL_NO receives the name, not the code, and is empty when the code is not on file.
        // USR_NO below keeps the code and has its name in a column of its own.
        row[rSal] = staff.value(sal);
        row[rBDep] = bdep;
        row[rBDepName] = deps.value(bdep);
        row[rUsr] = usr;
        row[rUsrName] = staff.value(usr);
        report.appendRow(std::move(row));
    }
    // Bills past the first ones may hold more lines.
    if (limit > 0 && billsFirst(c.type) && !stopped && billsRead > limit) frame_.setMoreRows();
    // A result of one line without an item is no report.
    if (rows == 1 && onlyItem.isEmpty() && !frame_.hasMoreRows()) report.emptyTable();
    report.first();
    report.enableControls();
}

}  // namespace qen
