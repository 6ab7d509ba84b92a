/*
 * Works out, for a period, the advances each party (or salesman and party) had open before it,
 * took on in it, cleared in it and has left, and writes matching graph rows. makeTable does the
 * work: it composes one UNION ALL of signed line figures and batch write-offs, lets the database
 * sum them by key, reads the groups into memory, then looks up names and rates and fills both
 * tables. The fields set up by show have to exist by then, since rows are filled by field name.
 * The settings, the dialog methods, the run and the hand-over text all work on the same
 * conditions.
 */
#include "receiptreports/AdvanceStatistics.h"

#include <QDateTime>
#include <QSqlQuery>

#include "BatchLookup.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "ReportFormats.h"
#include "ReportGraph.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

struct Column {
    const char* name;
    FieldType type;
    int size;
};
// The position of a column is part of its meaning: its caption is text 10020 plus its index. The
// graph takes its series names from texts 10027 to 10030, the captions of the four local amounts
// at index 7 to 10. A column put in before those shifts the captions of all that follow.
const Column kColumns[] = {
    {"CUS_NO", FieldType::String, 12},      {"CUS_SNM", FieldType::String, 30},  {"CUS_NAME", FieldType::String, 50},
    {"CUR_ID", FieldType::String, 4},       {"Exc_Rto", FieldType::Decimal, 0},  {"SAL_NO", FieldType::String, 12},
    {"SAL_NAME", FieldType::String, 40},    {"Amtn_No_Int", FieldType::Decimal, 0}, {"AMTN", FieldType::Decimal, 0},
    {"Amtn_RCL", FieldType::Decimal, 0},    {"Amtn_No", FieldType::Decimal, 0},  {"Amt_No_Int", FieldType::Decimal, 0},
    {"AMT", FieldType::Decimal, 0},         {"Amt_RCL", FieldType::Decimal, 0},  {"Amt_No", FieldType::Decimal, 0},
    {"CUS_DW", FieldType::String, 12},      {"CUS_DW_SNM", FieldType::String, 30},
};

}  // namespace

// ---------------------------------------------------------------- the report

AdvanceStatisticsReport::AdvanceStatisticsReport(CompanyContext& ctx, ReceiptSide side, QObject* parent)
    : FrameReport(ctx, side == ReceiptSide::Receipt ? "QENAP" : "QENBP", parent), side_(side) {
    // side_ is already set when the body runs, so rightsCode and receipt can be used here. The
    // last name in each F2 entry is the control name, and for the switches, currency and approval
    // initValue and returnUser test that same name, so a rename has to be made in all three
    // places.
    frame_.ProgramCode = rightsCode();
    frame_.ReportTypeID = 10100;
    frame_.ReportTypeCount = 2;
    frame_.F2LabelsID = 10121;
    frame_.UseGrphTable = true;
    frame_.RemoveCaption = false;
    frame_.F12SwitchTable = {QStringLiteral("SAL_No;SAL_Name"), QStringLiteral("Cus_No;Cus_Name")};
    if (receipt())
        frame_.F2LabelToolFunctionID = {QStringLiteral("1.顯示部門,Tedit,BTNDEP,ED_DEP"),    QStringLiteral("2.部門顯示方式,TComboBox,COMBODEP"),
                                        QStringLiteral("3.含下屬客戶,TCheckBox,INCLUDESON"), QStringLiteral("4.幣別,TEDIT,CURIDQWIN,CUR_EDIT"),
                                        QStringLiteral("5.審核列示,TCOMBOBOX,COMBOCHK"),     QStringLiteral("6.含前期未衝,TCheckBox,PRE_CLS_ID"),
                                        QStringLiteral("7.按幣別統計否,TCheckBox,CHK_CURID")};
    else
        frame_.F2LabelToolFunctionID = {QStringLiteral("1.顯示部門,Tedit,BTNDEP,ED_DEP"),    QStringLiteral("2.部門顯示方式,TComboBox,COMBODEP"),
                                        QStringLiteral("3.含前期未衝,TCheckBox,PRE_CLS_ID"), QStringLiteral("4.含下屬客戶,TCheckBox,INCLUDESON"),
                                        QStringLiteral("5.幣別,TEDIT,CURIDQWIN,CUR_EDIT"),   QStringLiteral("6.審核列示,TCOMBOBOX,COMBOCHK"),
                                        QStringLiteral("7.按幣別統計否,TCheckBox,CHK_CURID")};
}

QString AdvanceStatisticsReport::rightsCode() const { return receipt() ? QStringLiteral("UAQ") : QStringLiteral("UBN"); }
QString AdvanceStatisticsReport::windowCaption() const { return text(10000) + u'(' + frame_.typeCaption(conditions.type) + u')'; }
QString AdvanceStatisticsReport::panelLabel() const { return text(conditions.type == 1 ? 10002 : 10001); }

void AdvanceStatisticsReport::loadUserData(const QString& text, int type) { ReadAdvanceStatisticsSettings(side_, text, type, conditions); }

void AdvanceStatisticsReport::saveUserData(QString& text) {
    // The result of DepartmentsForMode goes back into the conditions as well as into the text, so
    // a later run uses the departments that were saved.
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = AdvanceStatisticsSettingsText(side_, conditions);
}

// The fields come first because layoutType then refers to them by name.
void AdvanceStatisticsReport::show() {
    defineResultFields();
    defineGraphTable();
    layoutType();
}

void AdvanceStatisticsReport::defineResultFields() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        const Column& c = kColumns[i];
        FieldDef f = ReportField(ctx_.record, FieldDef{QLatin1String(c.name), c.type, c.size, text(10020 + i)});
        const QString n = f.name.toUpper();
        if (n == u"CUR_ID") f.displayWidth = 4;
        if (n == u"EXC_RTO") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::Rate);
        // The underscore matters: "AMT_" matches the bill-currency amounts but not the local ones,
        // whose upper-case names begin with "AMTN". Those keep the format that ReportField gave
        // them.
        if (n.startsWith(u"AMT_") || n == u"AMT") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::CurrencyAmount);
        t.addField(f);
    }
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

// Three fields in the order in which makeTable adds graph rows: series, group, value. The field
// names are the captions themselves, so the name of the group field depends on the type at the
// moment the table is defined.
void AdvanceStatisticsReport::defineGraphTable() {
    const QString group = conditions.type == 1 ? text(10026) + u'+' + text(10016) : text(10016);
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{text(10070), FieldType::String, 60, text(10070)});
    g.addField(FieldDef{group, FieldType::String, 60, group});
    g.addField(FieldDef{text(10071), FieldType::Decimal, 0, text(10071)});
    g.open();
}

QStringList AdvanceStatisticsReport::typeColumns() const {
    const QStringList amounts{"Amtn_No_Int", "AMTN", "Amtn_RCL", "Amtn_No"};
    if (conditions.type == 1) return QStringList{"SAL_NAME", "CUS_SNM"} + amounts;
    return QStringList{"CUS_SNM"} + amounts;
}

// The panel holds customers for type 0 and salesmen for type 1, so its contents are dropped on a
// change of type. They are dropped on choosing the same type again too; only the rebuild mark
// depends on a real change.
void AdvanceStatisticsReport::selectType(int type) {
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    conditions.list.clear();
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    layoutType();
    if (onConditionsChanged) onConditionsChanged();
}

void AdvanceStatisticsReport::layoutType() {
    frame_.setColumnOrder(typeColumns());
    frame_.setKeyColumns(conditions.type == 1 ? QStringList{"SAL_NO", "CUS_NO"} : QStringList{"CUS_NO", "CUS_SNM"});
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, {"Amtn_No_Int", "AMTN", "AMTN_RCL", "AMTN_NO", "Amt_No_Int", "AMT", "AMT_RCL", "AMT_NO"});
    if (onLayoutChanged) onLayoutChanged();
}

void AdvanceStatisticsReport::initValue(DialogControl& c, const QString&) {
    // A true result means that the control was one of the department controls and has been dealt
    // with.
    if (InitDepartmentControl(frame_, c, conditions.departments, conditions.departmentMode, 10141)) return;
    if (c.is(QStringLiteral("INCLUDESON"))) c.checked = conditions.includeSubordinates;
    else if (c.is(QStringLiteral("PRE_CLS_ID"))) c.checked = conditions.includeOpening;
    else if (c.is(QStringLiteral("CHK_CURID"))) c.checked = conditions.perCurrency;
    else if (c.is(QStringLiteral("CUR_EDIT"))) c.text = conditions.currency;
    else if (c.is(QStringLiteral("COMBOCHK"))) {
        // The order of these labels is the meaning of conditions.approval: makeTable reads 1 as
        // lines with a CHK_MAN and 2 as lines without one, and 0 adds no condition.
        const QString de = QStringLiteral("QENDE");
        c.items = QStringList{LoadFormResourceStr(ctx_, de, 16000), LoadFormResourceStr(ctx_, de, 16001), LoadFormResourceStr(ctx_, de, 16002)};
        c.itemIndex = conditions.approval;
    }
}

// The reverse of initValue, with the same control names. The approval index is held within 0 to 2,
// so an index of -1, a combo box without a choice, becomes 0 and sets no approval condition.
void AdvanceStatisticsReport::returnUser(DialogControl& c, const QString&) {
    if (ReturnDepartmentControl(c, conditions.departments, conditions.departmentMode)) return;
    if (c.is(QStringLiteral("INCLUDESON"))) conditions.includeSubordinates = c.checked;
    else if (c.is(QStringLiteral("PRE_CLS_ID"))) conditions.includeOpening = c.checked;
    else if (c.is(QStringLiteral("CHK_CURID"))) conditions.perCurrency = c.checked;
    else if (c.is(QStringLiteral("CUR_EDIT"))) conditions.currency = c.text.trimmed();
    else if (c.is(QStringLiteral("COMBOCHK"))) conditions.approval = qBound(0, c.itemIndex, 2);
}

// A row number outside the table still gives a text, with empty party, salesman and currency. The
// const_cast is there because mainTable is not const; the table is only read.
std::optional<QString> AdvanceStatisticsReport::handOverText(int row) const {
    const MMemTable& t = const_cast<AdvanceStatisticsReport*>(this)->frame_.mainTable();
    AdvanceRowKeys keys;
    if (row >= 0 && row < t.recordCount()) {
        const auto v = [&](const char* f) { return t.rowValue(row, t.fieldIndex(QLatin1String(f))).toString().trimmed(); };
        keys = {v("CUS_NO"), v("SAL_NO"), v("CUR_ID")};
    }
    return AdvanceHandOverText(side_, conditions, keys);
}

// ---------------------------------------------------------------- the run

void AdvanceStatisticsReport::makeTable() {
    AdvanceStatisticsConditions& c = conditions;
    // The period is read before the tables are emptied, so dates that cannot be read leave the
    // last result standing. Abort must not return, as period is dereferenced further down.
    const std::optional<ReportPeriod> period = ReadReportPeriod(ctx_, c.from, c.to, text(10003));
    if (!period) Abort();
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    // Only type 0 filters by this range, so only then are its ends put in order. The callback that
    // follows lets the panel show the trimmed and ordered values.
    if (c.type == 0) OrderRange(c.rangeFrom, c.rangeTo);
    if (onConditionsChanged) onConditionsChanged();
    statements_ = 0;
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();
    report.emptyTable();
    graph.emptyTable();

    const bool ar = receipt();
    // RP_ID is "1" for receipts and "2" for payments. Advances and their uses are read under the
    // own value, returns under the other.
    const QString own = ar ? QStringLiteral("1") : QStringLiteral("2"), other = ar ? QStringLiteral("2") : QStringLiteral("1");
    const Dialect d = ctx_.dialect();
    // Two parallel lists: parents at an index is the head of the customer at the same index in
    // members. They stay empty for salesmen or without subordinates, and the row loop tests for
    // that.
    QStringList members, parents;
    if (c.type == 0 && c.includeSubordinates) {
        ListCustomerGroupMembers(ctx_, members, parents, c.rangeFrom, c.rangeTo);
        ++statements_;
    }
    // The period is half open, from midnight of its first day up to but not including midnight
    // after its last. For 1 to 31 January, E1 is 1 February 00:00, so a bill of 31 January 15:00
    // is still in. This B is the bound start date; inside the SQL texts B is the alias of the line
    // table.
    const QVariant B = at(period->from), E1 = at(period->to.addDays(1));
    const QString currency = c.currency.trimmed();

    // The conditions every pass adds on its party, salesman, department, currency and approval;
    // the departments of mode 1 read once.
    QHash<QString, Sql> departmentsOf;
    // The caller passes the column names because the bill lines and the batch write-offs keep
    // these facts under different aliases. The result carries its bound values with its text, so
    // it has to be added at the point where its placeholders stand.
    const auto fragment = [&](const QString& cus, const QString& sal, const QString& dep, const QString& cur, const QString& chk) {
        Sql s;
        if (c.type == 0) AddRangeCondition(s, members, cus, c.rangeFrom, c.rangeTo, c.includeSubordinates);
        if (c.type == 1 && !c.list.trimmed().isEmpty()) s.add(AddEqualsAnyCondition(sal, SplitCodeList(c.list.trimmed())));
        if (c.departmentMode == 1) {
            auto known = departmentsOf.constFind(dep);
            if (known == departmentsOf.constEnd()) {
                known = departmentsOf.insert(dep, AddDeptCondition(ctx_, dep, c.departments));
                ++statements_;
            }
            // In mode 1 a bill without a department is kept as well. The outer parentheses hold
            // the OR together; without them it would let in rows that fail every other condition.
            s.add(QStringLiteral(" AND (")).add(*known).add(QStringLiteral(" OR %1 IS NULL OR %1 = '')").arg(dep));
        } else {
            s.add(AddInListCondition(dep, c.departments));
        }
        if (!currency.isEmpty()) s.add(QStringLiteral(" AND %1 = ?").arg(cur), {currency});
        if (c.approval == 1) s.add(QStringLiteral(" AND %1 IS NOT NULL AND %1 <> ''").arg(chk));
        if (c.approval == 2) s.add(QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(chk));
        return s;
    };
    const auto money = [](const QString& f) { return QStringLiteral("COALESCE(%1, 0)").arg(f); };
    // SQLite adds an advance's other-account lines as lines of their own (one arm of the union
    // below) in place of summing them for each advance.
    const bool sqlite = d.engine() == Engine::SQLite;
    // On SQLite this has to be the payment kinds alone: the extra arm of the union already brings
    // the other-account lines, and WholeOfLine would count them twice.
    const auto whole = [&](const QString& p) { return sqlite ? PaymentKindsOfLine(d, p) : WholeOfLine(d, p); };
    const QString hasCurrency = QStringLiteral("COALESCE(%1, '') <> ''");
    // The figures in bill currency are shown by customer and currency only.
    const bool billFigures = c.type == 0 && c.perCurrency;
    // The cast gives the empty column a numeric type. PostgreSQL would otherwise take a bare NULL
    // in a sub-select as text, which neither matches the amounts in the other arms nor can be
    // summed.
    const QString none = QStringLiteral("CAST(NULL AS NUMERIC)");
    // A key without a value is ''. SQLite makes it so in each select of the union: the outer
    // grouping then reads each key of a line once, and a key read from the union is a copy of its
    // text each time.
    const auto key = [&](const QString& k) { return sqlite ? QStringLiteral("COALESCE(%1, '')").arg(k) : k; };

    // The lines: an advance, a use of one by a bill of the own side, a return of one by a bill of
    // the other side; before the period (the opening, when asked) or in it. What a line cleared
    // counts plus for a use and minus for a return; the salesman of a use or return of the period
    // is its bill's. On PostgreSQL each side is summed by its raw keys in a select of its own, on
    // SQLite the lines of both go into the one grouping; the few rows of the batch write-offs
    // added after.
    const QString useLine = QStringLiteral("COALESCE(B.ISMULTCUS, '') <> 'T' AND COALESCE(B.IRP_ID, '') <> 'T' AND "
                                           "(COALESCE(B.AMTN_IRP, 0) <> 0 OR COALESCE(B.AMT_IRP, 0) <> 0)");
    // A line without a currency still counts in the local figures. It only gets a null CUR and no
    // bill-currency figures.
    const QString lineCur = hasCurrency.arg(QStringLiteral("B.CUR_ID"));
    // Example for January: an advance of 1000 in December gives F0 = 1000 and a use of 300 in
    // December F0 = -300, so the opening is 700. An advance of 400 in January gives F2 = 400, a
    // use of 200 in January F4 = 200 and a return of 100 in January F4 = -100, so 100 is cleared.
    // What is left is 700 + 400 - 100 = 1000.
    const auto linesOf = [&](bool ownSide) {
        // Of the own side: an advance ("T") or a use; of the other side: a return.
        const QString advance = QStringLiteral("B.IRP_ID = 'T'"), notAdvance = QStringLiteral("COALESCE(B.IRP_ID, '') <> 'T'");
        // On the own side a line marked RT_ID = 'T' that is not an advance is left out. The same
        // mark is what picks the returns on the other side, so each side takes the lines the other
        // rule refuses.
        const QString kept = ownSide ? QStringLiteral("(%1 OR (%2 AND COALESCE(B.RT_ID, '') <> 'T'))").arg(advance, useLine)
                                     : QStringLiteral("%1 AND B.RT_ID = 'T'").arg(useLine);
        const auto cleared = [&](const char* field) {
            return ownSide ? money(QLatin1String(field)) : QStringLiteral("-") + money(QLatin1String(field));
        };
        // An advance adds its whole amount to the opening, a use takes its part off, and a return
        // puts it back. A bill without a date makes the date test null, which is not true, so it
        // falls through to the later branches and counts as opening.
        const auto opening = [&](const QString& notHere, const char* wholeOf, const char* irp) {
            return ownSide ? QStringLiteral("CASE WHEN %1 THEN NULL WHEN %2 THEN %3 ELSE -%4 END").arg(notHere, advance, whole(QLatin1String(wholeOf)), money(QLatin1String(irp)))
                           : QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(notHere, money(QLatin1String(irp)));
        };
        // The text holds one placeholder for the own side and none for the other side, which has
        // no advances. That is why the callers below append B to the values by hand, and only when
        // ownSide is set.
        const auto advances = [&](const QString& also, const char* wholeOf) {
            return ownSide ? QStringLiteral("CASE WHEN A.RP_DD >= ?%1 AND %2 THEN %3 END").arg(also, advance, whole(QLatin1String(wholeOf))) : none;
        };
        // The keys and figures of each line, then their sums by the keys.
        QStringList keys, figures{QStringLiteral("F0"), QStringLiteral("F2"), QStringLiteral("F4")};
        // The select list is built in a fixed order: SAL if grouped by it, CUS, CUR if grouped by
        // it, then F0, F2, F4 and, with bill figures, F1, F3, F5. A UNION matches columns by
        // position, so every arm below has to keep this order. The bound values have to follow the
        // placeholders in the same order.
        Sql rows(QStringLiteral("SELECT "));
        if (c.type == 1) {
            // An advance takes the salesman of its line whatever its date. A use takes the bill's
            // salesman within the period and the line's before it.
            if (ownSide) rows.add(key(QStringLiteral("CASE WHEN %1 THEN B.USR_NO WHEN A.RP_DD >= ? THEN A.USR_NO ELSE B.USR_NO END").arg(advance)), {B});
            else rows.add(key(QStringLiteral("CASE WHEN A.RP_DD >= ? THEN A.USR_NO ELSE B.USR_NO END")), {B});
            rows.add(QStringLiteral(" AS SAL, "));
            keys << QStringLiteral("SAL");
        }
        rows.add(key(QStringLiteral("B.CUS_NO")) + QStringLiteral(" AS CUS, "));
        keys << QStringLiteral("CUS");
        if (c.perCurrency) {
            rows.add(QStringLiteral("CASE WHEN %1 THEN B.CUR_ID END AS CUR, ").arg(lineCur));
            keys << QStringLiteral("CUR");
        }
        // The opening (F0, F1), the period's advances (F2, F3) and what the period cleared (F4, F5).
        if (c.includeOpening) rows.add(opening(QStringLiteral("A.RP_DD >= ?"), "AMTN", "B.AMTN_IRP"), {B});
        else rows.add(none);
        rows.add(QStringLiteral(" AS F0, ")).add(advances(QString(), "AMTN"));
        if (ownSide) rows.values << B;
        rows.add(QStringLiteral(" AS F2, CASE WHEN A.RP_DD >= ? AND %1 THEN %2 END AS F4").arg(notAdvance, cleared("B.AMTN_IRP")), {B});
        if (billFigures) {
            figures << QStringLiteral("F1") << QStringLiteral("F3") << QStringLiteral("F5");
            rows.add(QStringLiteral(", "));
            if (c.includeOpening) rows.add(opening(QStringLiteral("A.RP_DD >= ? OR NOT (%1)").arg(lineCur), "AMT", "B.AMT_IRP"), {B});
            else rows.add(none);
            rows.add(QStringLiteral(" AS F1, ")).add(advances(QStringLiteral(" AND ") + lineCur, "AMT"));
            if (ownSide) rows.values << B;
            rows.add(QStringLiteral(" AS F3, CASE WHEN A.RP_DD >= ? AND %1 AND %2 THEN %3 END AS F5").arg(lineCur, notAdvance, cleared("B.AMT_IRP")), {B});
        }
        rows.add(QStringLiteral(" FROM TF_QEN B JOIN MF_QEN A ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO"));
        if (ownSide && !sqlite) rows.add(OtherAccountsJoin(d));
        rows.add(QStringLiteral(" WHERE B.RP_ID = ? AND %1 AND ").arg(kept), {ownSide ? own : other});
        // With the opening there is no lower date limit, and the CASE expressions sort each line
        // into opening or period. Without it only the period is read, and a bill without a date
        // drops out.
        if (c.includeOpening) rows.add(QStringLiteral("(A.RP_DD < ? OR A.RP_DD IS NULL)"), {E1});
        else rows.add(QStringLiteral("A.RP_DD >= ? AND A.RP_DD < ?"), {B, E1});
        rows.add(fragment(QStringLiteral("B.CUS_NO"), QStringLiteral("A.USR_NO"), QStringLiteral("A.DEP"), QStringLiteral("B.CUR_ID"), QStringLiteral("B.CHK_MAN")));
        // SQLite groups the union of the lines once, its sort taking the keys and figures the
        // union works out; PostgreSQL sums each side by its raw keys first.
        if (sqlite) return rows;
        // Groups by column position, so the number of a group is the number of its key in the
        // select list. The inner select has already turned each line into signed figures; only the
        // sums are left to do here.
        QStringList columns, groups;
        for (const QString& k : keys) {
            columns << QStringLiteral("L.%1 AS %1").arg(k);
            groups << QString::number(groups.size() + 1);
        }
        for (const QString& f : figures) columns << d.sum(QStringLiteral("L.") + f) + QStringLiteral(" AS ") + f;
        Sql u(QStringLiteral("SELECT %1 FROM (").arg(columns.join(QStringLiteral(", "))));
        return u.add(rows).add(QStringLiteral(") L GROUP BY ") + groups.join(QStringLiteral(", ")));
    };
    // The own side has to come first: its arm gives the union the names SAL, CUS, CUR and F0 to F5
    // that the outer select uses.
    Sql u = linesOf(true);
    u.add(QStringLiteral(" UNION ALL ")).add(linesOf(false));
    if (sqlite) {
        // The other-account lines X of the own side's advances, counted as the advance is.
        u.add(QStringLiteral(" UNION ALL SELECT "));
        // The line's own salesman, as linesOf takes for the advance itself; with any other, the
        // two parts of one advance could land in different groups.
        if (c.type == 1) u.add(key(QStringLiteral("B.USR_NO")) + QStringLiteral(", "));
        u.add(key(QStringLiteral("B.CUS_NO")) + QStringLiteral(", "));
        if (c.perCurrency) u.add(QStringLiteral("CASE WHEN %1 THEN B.CUR_ID END, ").arg(lineCur));
        if (c.includeOpening) u.add(QStringLiteral("CASE WHEN A.RP_DD >= ? THEN NULL ELSE X.AMTN END, "), {B});
        else u.add(none + QStringLiteral(", "));
        // The period's share goes into F2. F4 stays empty because only uses, returns and
        // write-offs clear anything, and this arm reads the lines of advances alone.
        u.add(QStringLiteral("CASE WHEN A.RP_DD >= ? THEN X.AMTN END, ") + none, {B});
        if (billFigures) {
            if (c.includeOpening) u.add(QStringLiteral(", CASE WHEN A.RP_DD >= ? OR NOT (%1) THEN NULL ELSE X.AMT END").arg(lineCur), {B});
            else u.add(QStringLiteral(", ") + none);
            u.add(QStringLiteral(", CASE WHEN A.RP_DD >= ? AND %1 THEN X.AMT END, ").arg(lineCur) + none, {B});
        }
        u.add(QStringLiteral(" FROM TF_QEN3 X JOIN TF_QEN B ON B.RP_ID = X.RP_ID AND B.RP_NO = X.RP_NO AND B.ITM = X.ITM JOIN MF_QEN A "
                             "ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO WHERE X.RP_ID = ? AND B.IRP_ID = 'T' AND "),
              {own});
        if (c.includeOpening) u.add(QStringLiteral("(A.RP_DD < ? OR A.RP_DD IS NULL)"), {E1});
        else u.add(QStringLiteral("A.RP_DD >= ? AND A.RP_DD < ?"), {B, E1});
        u.add(fragment(QStringLiteral("B.CUS_NO"), QStringLiteral("A.USR_NO"), QStringLiteral("A.DEP"), QStringLiteral("B.CUR_ID"), QStringLiteral("B.CHK_MAN")));
    }

    // The date column's numeric affinity would have SQLite try each bound date as a number at every
    // test of a line's date; the dates compared bare (both texts) give the same answer without it.
    if (sqlite) {
        // The unary plus takes the affinity off the column; it also keeps SQLite from using an
        // index on the date for these tests. The number of placeholders does not change, so the
        // bound values still fit. The write-offs are added afterwards and test CLS_DD, which these
        // replacements do not touch.
        u.text.replace(QStringLiteral("A.RP_DD >= ?"), QStringLiteral("+A.RP_DD >= ?"));
        u.text.replace(QStringLiteral("A.RP_DD < ?"), QStringLiteral("+A.RP_DD < ?"));
    }

    // The batch write-offs of multi-party advances, before the period (opening, subtracted) and in
    // it (cleared). Read from the few write-offs to their lines by number: SQLite keeps the order of
    // the CROSS JOIN, where it would otherwise go through all the side's advances by IRP_ID.
    const QString batches = QStringLiteral(" FROM MF_CLS A CROSS JOIN TF_QEN B WHERE B.RP_ID = A.RP_ID AND B.CLS_NO = A.CLS_NO AND "
                                           "B.ISMULTCUS = 'T' AND B.IRP_ID = 'T'");
    // Pass 0 is the opening and is skipped when it was not asked for; pass 1 is the period.
    for (int pass = c.includeOpening ? 0 : 1; pass < 2; ++pass) {
        const bool opening = pass == 0;
        const QString cur = QStringLiteral("CASE WHEN %1 THEN A.CUR_ID END").arg(hasCurrency.arg(QStringLiteral("A.CUR_ID")));
        // A write-off of 150 before the period gives -150 in F0, since it lowers what was open.
        // One within the period gives +150 in F4, since cleared amounts are subtracted later.
        const QString sign = opening ? QStringLiteral("-") : QString();
        const QString local = sign + u'(' + money(QStringLiteral("B.AMTN_CLS")) + u')';
        const QString bill = QStringLiteral("CASE WHEN %1 THEN %2(%3) END")
                                 .arg(hasCurrency.arg(QStringLiteral("A.CUR_ID")), sign, money(QStringLiteral("B.AMT_CLS")));
        // The position within F0, F2, F4 (and again within F1, F3, F5). The other two places are
        // filled with typed nulls so that the columns stay in line with the other arms.
        const int figure = opening ? 0 : 2;
        QStringList figures;
        for (int f = 0; f < 3; ++f) figures << (f == figure ? local : none);
        if (billFigures)
            for (int f = 0; f < 3; ++f) figures << (f == figure ? bill : none);
        u.add(QStringLiteral(" UNION ALL SELECT "));
        // Salesman and party come from the write-off A and not from the advance line, because the
        // advance belongs to several parties.
        if (c.type == 1) u.add(key(QStringLiteral("A.USR_NO")) + QStringLiteral(", "));
        u.add(key(QStringLiteral("A.CUS_NO")) + QStringLiteral(", "));
        if (c.perCurrency) u.add(cur + QStringLiteral(", "));
        u.add(figures.join(QStringLiteral(", ")) + batches);
        // A write-off without a date counts as opening, like a bill without one.
        if (opening) u.add(QStringLiteral(" AND B.RP_ID = ? AND (A.CLS_DD < ? OR A.CLS_DD IS NULL)"), {own, B});
        else u.add(QStringLiteral(" AND B.RP_ID = ? AND A.CLS_DD >= ? AND A.CLS_DD < ?"), {own, B, E1});
        u.add(fragment(QStringLiteral("A.CUS_NO"), QStringLiteral("A.USR_NO"), QStringLiteral("A.DEP"), QStringLiteral("A.CUR_ID"), QStringLiteral("A.CHK_MAN")));
    }
    // Column names of the union come from its first select; the keys without a value are '' (made
    // so in the union on SQLite).
    QStringList keys, keyNames;
    if (c.type == 1) keyNames << QStringLiteral("SAL");
    keyNames << QStringLiteral("CUS");
    if (c.perCurrency) keyNames << QStringLiteral("CUR");
    // CUR alone may stay null; NULLS FIRST then puts the group without a currency ahead of the
    // others of its party.
    for (const QString& k : keyNames) keys << (k == u"CUR" || sqlite ? QStringLiteral("U.") + k : QStringLiteral("COALESCE(U.%1, '')").arg(k));
    // The "C" collation compares bytes, as SQLite does by default, so both databases list the
    // codes in the same order.
    const QString ordered = d.engine() == Engine::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString();
    QStringList orderBy, groupBy;
    for (int i = 0; i < keys.size(); ++i) {
        orderBy << keys[i] + ordered + QStringLiteral(" NULLS FIRST");
        groupBy << QString::number(i + 1);
    }
    // The order is opening, advances, cleared, first in local and then in bill currency. The
    // reading loop below relies on it for the offsets n + i and n + 3 + i, where n is the number
    // of keys.
    QStringList sums{d.sum(QStringLiteral("U.F0")), d.sum(QStringLiteral("U.F2")), d.sum(QStringLiteral("U.F4"))};
    if (billFigures) sums << d.sum(QStringLiteral("U.F1")) << d.sum(QStringLiteral("U.F3")) << d.sum(QStringLiteral("U.F5"));
    Sql sql(QStringLiteral("SELECT %1, %2 FROM (").arg(keys.join(QStringLiteral(", ")), sums.join(QStringLiteral(", "))));
    sql.add(u).add(QStringLiteral(") U GROUP BY ") + groupBy.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", ")));

    // In both arrays index 0 is the opening, 1 the period's advances and 2 what the period
    // cleared.
    struct Group {
        QString sal, cus, cur;
        Decimal local[3], bill[3];
    };
    std::vector<Group> rows;
    {
        // All groups are read before any name or rate is looked up, so the codes can be fetched
        // together and this query is finished by the time the next statement runs.
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        ++statements_;
        ProgressPass pass(frame_.progress(), 0, 200);
        const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
        const int n = int(keys.size());
        while (q.next()) {
            Group g;
            int k = 0;
            if (c.type == 1) g.sal = q.value(k++).toString().trimmed();
            g.cus = q.value(k++).toString().trimmed();
            if (c.perCurrency) g.cur = q.value(k++).toString().trimmed();
            // A false step ends the run here. The tables were emptied at the start and nothing has
            // been added yet, so they stay empty.
            if (!pass.step(progressText + g.cus + u' ' + g.sal)) Abort();
            for (int i = 0; i < 3; ++i) {
                g.local[i] = Decimal::fromVariant(q.value(n + i));
                // Without bill figures the select has no such columns, so they must not be read.
                if (billFigures) g.bill[i] = Decimal::fromVariant(q.value(n + 3 + i));
            }
            rows.push_back(std::move(g));
        }
    }

    // The names, a batch per master; a member's row carries its head's code and names.
    QStringList customers, salesmen, currencies;
    // For a subordinate both its own code and its head's are collected, since the row shows the
    // names of both.
    for (const Group& g : rows) {
        customers << g.cus;
        const int at = c.type == 0 && c.includeSubordinates ? members.indexOf(g.cus) : -1;
        if (at >= 0) customers << parents.value(at);
        if (c.type == 1) salesmen << g.sal;
    }
    const auto fetch = [&](const QString& table, const QString& key, const QStringList& fields, const QStringList& codes) {
        return FetchByKeys(ctx_, table, key, fields, codes, statements_);
    };
    const auto cust = fetch(QStringLiteral("CUST"), QStringLiteral("CUS_NO"), {QStringLiteral("SNM"), QStringLiteral("NAME")}, customers);
    const auto salm = fetch(QStringLiteral("SALM"), QStringLiteral("SAL_NO"), {QStringLiteral("NAME")}, salesmen);
    // A code that was not found gives an empty text instead of failing, because value returns an
    // empty default at both steps.
    const auto nameOf = [&](const QHash<QString, QVariantList>& t, const QString& code, int i) {
        return DisplayText(ctx_, t.value(code).value(i).toString().trimmed());
    };
    QHash<QString, QVariant> rates;  // of a currency on the end date
    const QString rateKind = ar ? QStringLiteral("DR") : QStringLiteral("DP");

    GraphTableWriter graphRows(graph);
    QString series[4];
    for (int i = 0; i < 4; ++i) series[i] = text(10027 + i);
    const auto field = [&](const char* name) { return report.fieldIndex(QLatin1String(name)); };
    const int width = int(report.fieldDefs().size());
    const int places = ctx_.record.AmtPoint;
    report.disableControls();
    graph.disableControls();
    for (const Group& g : rows) {
        const Decimal o = g.local[0], a = g.local[1], cl = g.local[2];
        // A row is dropped only if all three figures round to zero at the local amount's decimals.
        // With two decimals, three figures of 0.004 disappear, while an opening of 500 that was
        // cleared in full stays with a balance of 0.
        if (o.round(places).isZero() && a.round(places).isZero() && cl.round(places).isZero()) continue;
        QVariantList row(width);
        QString cusNo = g.cus, salName;
        if (c.type == 1) {
            salName = nameOf(salm, g.sal, 0);
            row[field("SAL_NO")] = g.sal;
            row[field("SAL_NAME")] = salName;
        }
        // Gives -1 for a customer that is not among the members; such a row keeps its own code and
        // leaves the CUS_DW fields empty.
        const int at = c.type == 0 && c.includeSubordinates ? members.indexOf(g.cus) : -1;
        if (at >= 0) {
            cusNo = parents.value(at);
            row[field("CUS_DW")] = g.cus;
            row[field("CUS_DW_SNM")] = nameOf(cust, g.cus, 0);
        }
        const QString snm = nameOf(cust, cusNo, 0);
        // The payable window keeps the supplier's own code under its head's names.
        row[field("CUS_NO")] = ar ? cusNo : g.cus;
        row[field("CUS_SNM")] = snm;
        row[field("CUS_NAME")] = nameOf(cust, cusNo, 1);
        row[field("Amtn_No_Int")] = dec(o);
        row[field("AMTN")] = dec(a);
        row[field("Amtn_RCL")] = dec(cl);
        // What is left is the period's advances less what was cleared plus the opening: 400 - 100
        // + 700 = 1000. The graph and the bill-currency balance below use the same sum.
        row[field("Amtn_No")] = dec(a - cl + o);
        if (c.perCurrency) {
            row[field("CUR_ID")] = g.cur;
            if (!g.cur.isEmpty()) {
                auto r = rates.constFind(g.cur);
                // A currency without a rate is stored too, as an empty value, so it is looked up
                // once and its rate field stays blank on every row.
                if (r == rates.constEnd()) {
                    const std::optional<Decimal> rate = GetExchangeRate(ctx_, g.cur, rateKind, period->to);
                    ++statements_;
                    r = rates.insert(g.cur, rate ? dec(*rate) : QVariant());
                }
                row[field("Exc_Rto")] = *r;
            }
            row[field("Amt_No_Int")] = dec(g.bill[0]);
            row[field("AMT")] = dec(g.bill[1]);
            row[field("Amt_RCL")] = dec(g.bill[2]);
            row[field("Amt_No")] = dec(g.bill[1] - g.bill[2] + g.bill[0]);
        }
        report.appendRow(std::move(row));
        // The codes are part of the label so that parties or salesmen with the same short name
        // stay apart in the graph. The text follows the group caption of defineGraphTable only in
        // holding the party; the currency is added for type 0 when grouping by it.
        const QString group = c.type == 1 ? snm + u'(' + cusNo + QStringLiteral(")+") + salName + u'(' + g.sal + u')'
                                          : snm + u'(' + cusNo + QStringLiteral(")+") + (c.perCurrency ? g.cur : QString());
        const Decimal values[4] = {o, a, cl, o + (a - cl)};
        // Each report row gives four graph rows, one per series, in the order of the captions read
        // into series above.
        for (int i = 0; i < 4; ++i) graphRows.add(series[i], group, values[i]);
    }
    report.first();
    report.enableControls();
    graph.enableControls();
    writeHeadings();
}

// The third heading names whatever the panel filtered by: the chosen salesmen for type 1,
// otherwise the customer range. It runs at the end of makeTable, so it shows the range as trimmed
// and ordered for the run.
void AdvanceStatisticsReport::writeHeadings() {
    const AdvanceStatisticsConditions& c = conditions;
    frame_.setHeading(1, text(10003) + u':' + PeriodHeading(c.from, c.to));
    if (c.type == 1)
        frame_.setHeading(3, text(10002) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.list));
    else
        frame_.setHeading(3, text(10001) + u':' +
                                 FormatCodeAndName(ctx_, sharedTables(ctx_).table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.rangeFrom, c.rangeTo));
}

}  // namespace qen
