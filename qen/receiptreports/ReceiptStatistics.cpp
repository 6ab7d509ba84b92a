/*
 * Sums the receipt or payment lines of a period into one row per key of the chosen type (customer,
 * customer with salesman, category or area), with seven figures and their total, and hands the
 * same figures to a chart table. The saved settings, the panel and the condition dialog share one
 * conditions member; layoutType turns it into columns and makeTable into one grouped statement.
 * makeTable holds the groups in memory, looks up the names of their codes in batches, then fills
 * both tables and the headings. show must run first, because it defines the fields that makeTable
 * addresses by name and position.
 */
#include "receiptreports/ReceiptStatistics.h"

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

// Midnight at the start of the day, so that a bound compares correctly with a column that also
// holds a time.
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

struct Column {
    const char* name;
    FieldType type;
    int size;
};
// The order carries meaning. A column's position gives its caption number, the first 22 columns
// are the whole payment table, and makeTable writes the seven figures by offset from AMTN_INT and
// AMT_INT, so each of those two runs must stay together and in this order.
const Column kColumns[] = {
    {"CUS_NO", FieldType::String, 12},    {"CUS_SNM", FieldType::String, 30},   {"CUS_NAME", FieldType::String, 50},
    {"SAL_NO", FieldType::String, 12},    {"SAL_NAME", FieldType::String, 40},  {"AMTN_INT", FieldType::Decimal, 0},
    {"AMTN_BC", FieldType::Decimal, 0},   {"AMTN_BB", FieldType::Decimal, 0},   {"AMTN_CHK", FieldType::Decimal, 0},
    {"AMTN_OTHER", FieldType::Decimal, 0}, {"AMTN_ARP", FieldType::Decimal, 0}, {"AMTN_NCLS", FieldType::Decimal, 0},
    {"AMTN", FieldType::Decimal, 0},      {"CUR_ID", FieldType::String, 30},    {"AMT_INT", FieldType::Decimal, 0},
    {"AMT_BC", FieldType::Decimal, 0},    {"AMT_BB", FieldType::Decimal, 0},    {"AMT_CHK", FieldType::Decimal, 0},
    {"AMT_OTHER", FieldType::Decimal, 0}, {"AMT_ARP", FieldType::Decimal, 0},   {"AMT_NCLS", FieldType::Decimal, 0},
    {"AMT", FieldType::Decimal, 0},       {"IDX_NO", FieldType::String, 10},    {"IDX_NAME", FieldType::String, 50},
    {"AREA_NO", FieldType::String, 8},    {"AREA_NAME", FieldType::String, 20},
};
// The seven figures in the order of the result's columns.
const char* const kFigures[] = {"INT", "BC", "BB", "CHK", "OTHER", "ARP", "NCLS"};

}  // namespace

// ---------------------------------------------------------------- settings

QString ReceiptStatisticsSettingsText(const ReceiptStatisticsConditions& c) {
    // Nine fields, which ReadReceiptStatisticsSettings picks up again by position; a new field
    // belongs at the end, or saved texts are read shifted.
    return QStringList{QString::number(c.type),
                       DepartmentsForMode(c.departments.trimmed(), c.departmentMode),
                       QString::number(c.departmentMode),
                       flag(c.includeEarlier),
                       flag(c.includeAdvances),
                       flag(c.includeSubordinates),
                       c.currency.trimmed(),
                       flag(c.perCurrency),
                       QString::number(c.approval)}
        .join(u',');
}

// Resets the stored conditions to their defaults before it reads the text, so a text without ","
// leaves exactly those. The approval is the exception: it keeps its present value unless field 8
// holds 0 to 2. The type comes from the caller and field 0 is not read; the period, the range and
// the code list are not touched.
void ReadReceiptStatisticsSettings(const QString& text, int type, ReceiptStatisticsConditions& c) {
    c.type = type;
    const ReceiptStatisticsConditions d;
    c.departments = d.departments;
    c.departmentMode = d.departmentMode;
    c.includeEarlier = d.includeEarlier;
    c.includeAdvances = d.includeAdvances;
    c.includeSubordinates = d.includeSubordinates;
    c.currency.clear();
    c.perCurrency = d.perCurrency;
    if (!text.contains(u',')) return;
    const QStringList f = text.split(u',');
    // A place past the end of the text reads as empty, so a text with fewer fields still loads.
    const auto raw = [&](int i) { return i < f.size() ? f[i] : QString(); };
    const auto at = [&](int i) { return raw(i).trimmed(); };
    // A field that is not a number takes its default.
    const auto number = [&](int i, int hi, int otherwise) {
        bool ok = false;
        const int v = at(i).toInt(&ok);
        // A number outside 0 to hi is refused rather than clamped: with hi 2, "3" gives the
        // fallback, not 2.
        return ok && v >= 0 && v <= hi ? v : otherwise;
    };
    const auto on = [&](int i, bool otherwise) {
        bool ok = false;
        const int v = at(i).toInt(&ok);
        // A number other than 0 counts as on; an empty or non-numeric field takes the default.
        return ok ? v != 0 : otherwise;
    };
    if (!at(1).isEmpty()) c.departments = at(1);
    c.departmentMode = number(2, 1, d.departmentMode);
    c.includeEarlier = on(3, d.includeEarlier);
    c.includeAdvances = on(4, d.includeAdvances);
    // Stricter than the other switches: the field must be exactly "1", so a missing field or one
    // with a blank turns the subordinates off instead of taking the default.
    c.includeSubordinates = raw(5) == u"1";
    c.currency = at(6);
    c.perCurrency = on(7, d.perCurrency);
    c.approval = number(8, 2, c.approval);
}

// ---------------------------------------------------------------- the report

ReceiptStatisticsReport::ReceiptStatisticsReport(CompanyContext& ctx, ReceiptSide side, QObject* parent)
    : FrameReport(ctx, side == ReceiptSide::Receipt ? "QENAEB" : "QENBEB", parent), side_(side) {
    // side_ is already set by the initializer list, so receipt(), rightsCode() and typeCount() can
    // be used from here on.
    const bool ar = receipt();
    frame_.ProgramCode = rightsCode();
    frame_.ReportTypeID = 10041;
    frame_.ReportTypeCount = typeCount();
    frame_.F2LabelsID = 10021;
    frame_.UseGrphTable = true;
    frame_.F12SwitchTable = {QStringLiteral("SAL_NO;SAL_NAME"), QStringLiteral("CUS_NO;CUS_NAME")};
    if (ar) {
        // The category and area columns exist in the receipt table alone, so their code and name
        // pairs are added for receipts only.
        frame_.F12SwitchTable << QStringLiteral("IDX_NO;IDX_NAME") << QStringLiteral("AREA_NO;AREA_NAME");
        frame_.HasCaptionWidth = 86;
        frame_.HasNoCaptionWidth = 40;
    } else {
        frame_.RemoveCaption = false;
    }
    // The last part of each entry is the control name that initValue and returnUser compare with,
    // so a name changed here must change there too.
    frame_.F2LabelToolFunctionID = {QStringLiteral("1.部門,Tedit,BTNDEP,ED_DEP"),         QStringLiteral("2.部門顯示方式,TComboBox,COMBODEP"),
                                    QStringLiteral("3.含前期收款,TCHECKBOX,CHK_INT"),     QStringLiteral("4.含本期預收(未衝),TCHECKBOX,CHK_IRP"),
                                    QStringLiteral("5.含下屬客戶,TCheckBox,INCLUDESON"),  QStringLiteral("6.幣別,Tedit,CurIDQWin,CURID_EDIT"),
                                    QStringLiteral("7.按幣別統計否,TCheckBox,CHK_CURID"), QStringLiteral("8.審核列示,TCOMBOBOX,COMBOCHK")};
}

QString ReceiptStatisticsReport::rightsCode() const { return receipt() ? QStringLiteral("UAF") : QStringLiteral("UBF"); }
QString ReceiptStatisticsReport::windowCaption() const { return text(10000) + u'(' + frame_.typeCaption(conditions.type) + u')'; }

void ReceiptStatisticsReport::loadUserData(const QString& text, int type) { ReadReceiptStatisticsSettings(text, type, conditions); }

void ReceiptStatisticsReport::saveUserData(QString& text) {
    // Changes the conditions themselves and not just the saved text, so the department list in use
    // afterwards is the one that was stored.
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = ReceiptStatisticsSettingsText(conditions);
}

// Tells which condition the panel asks for. listMode matters for type 5 alone, which has two
// conditions, an area list and a customer range; type 3 is a category range for receipts but a
// customer range for payments.
ReceiptStatisticsReport::Panel ReceiptStatisticsReport::panel(bool listMode) const {
    switch (conditions.type) {
    case 1: return Panel::Salesmen;
    case 3: return receipt() ? Panel::CategoryRange : Panel::CustomerRange;
    case 4: return Panel::AreaRange;
    case 5: return listMode ? Panel::AreaList : Panel::CustomerRange;
    default: return Panel::CustomerRange;
    }
}

// Takes its caption from the panel rather than the type, so it follows panel() when the mapping
// there changes; the customer range leaves the switch and gets the text at the end.
QString ReceiptStatisticsReport::panelLabel(bool listMode) const {
    switch (panel(listMode)) {
    case Panel::Salesmen: return text(10004);
    case Panel::CategoryRange: return text(10005);
    case Panel::AreaRange: return LoadFormResourceStr(ctx_, QStringLiteral("INVCG"), 10007);
    case Panel::AreaList: return LoadFormResourceStr(ctx_, QStringLiteral("INVJF"), 10051);
    case Panel::CustomerRange: break;
    }
    return text(10003);
}

// ---------------------------------------------------------------- tables and views

void ReceiptStatisticsReport::show() {
    // The fields must exist before layoutType names them as columns, keys and sums.
    defineResultFields();
    defineGraphTable();
    layoutType();
}

void ReceiptStatisticsReport::defineResultFields() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    // Payments stop after AMT, the 22nd column, and so have no category or area fields; code that
    // fills those must run for receipts only.
    const int count = receipt() ? int(std::size(kColumns)) : 22;
    for (int i = 0; i < count; ++i) {
        const Column& c = kColumns[i];
        const QString name = QLatin1String(c.name);
        // The caption follows the position: AMTN_INT stands at index 5 and gets text 10055. The
        // chart series in makeTable count on from the same number.
        QString label = text(10050 + i);
        if (name == u"AREA_NO") label = LoadFormResourceStr(ctx_, QStringLiteral("INVAJ"), 13004);
        if (name == u"AREA_NAME") label = LoadFormResourceStr(ctx_, QStringLiteral("INVAJ"), 13005);
        // The widths and formats below override what ReportField sets, so they must come after it.
        FieldDef f = ReportField(ctx_.record, FieldDef{name, c.type, c.size, label});
        if (name == u"CUR_ID") f.displayWidth = 4;
        if (name.startsWith(u"AREA")) f.displayWidth = c.size;
        // Picks the bill currency columns only: "AMTN_BC" does not start with "AMT_", because its
        // fourth character is N, and so keeps the format it already has.
        if (name.startsWith(u"AMT_") || name == u"AMT") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::CurrencyAmount);
        t.addField(f);
    }
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

void ReceiptStatisticsReport::defineGraphTable() {
    // The group's caption is that of the type shown at the time.
    const int type = conditions.type;
    // The order of the parts matches the group labels makeTable builds: customer then salesman for
    // type 1, salesman then customer for type 2.
    QString group;
    if (type == 0) group = text(10050);
    else if (type == 1) group = text(10050) + u'+' + text(10054);
    else if (type == 2) group = text(10054) + u'+' + text(10050);
    else if (type == 3) group = text(10072);
    else group = LoadFormResourceStr(ctx_, QStringLiteral("INVFD"), 10002);
    // The captions serve as field names too, so the names of the chart fields change with the
    // language.
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{text(10090), FieldType::String, 60, text(10090)});
    g.addField(FieldDef{group, FieldType::String, 60, group});
    g.addField(FieldDef{text(10091), FieldType::Decimal, 0, text(10091)});
    g.open();
}

// Gives the visible columns in display order: the names of the type, then the figures. The earlier
// and advance columns appear only when asked for, while the total always closes the row.
QStringList ReceiptStatisticsReport::typeColumns() const {
    QStringList lead;
    switch (conditions.type) {
    case 1: lead = {"SAL_NAME", "CUS_SNM"}; break;
    case 2: lead = {"CUS_SNM", "SAL_NAME"}; break;
    case 3: lead = {"IDX_NAME"}; break;
    case 4: lead = {"AREA_NAME", "CUR_ID"}; break;
    case 5: lead = {"AREA_NAME", "CUS_SNM"}; break;
    default: lead = {"CUS_SNM", "CUR_ID"}; break;
    }
    // Type 3 of the payments is a customer list, and the payment table has no IDX_NAME to show.
    if (!receipt() && conditions.type == 3) lead = {"CUS_SNM", "CUR_ID"};
    if (conditions.includeEarlier) lead << "AMTN_INT";
    lead << "AMTN_BC" << "AMTN_BB" << "AMTN_CHK" << "AMTN_OTHER" << "AMTN_ARP";
    if (conditions.includeAdvances) lead << "AMTN_NCLS";
    return lead << "AMTN";
}

void ReceiptStatisticsReport::selectType(int type) {
    // Choosing the same type again keeps the built table, yet the range and list below are still
    // cleared: their codes mean customers, categories, areas or salesmen depending on the type.
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    conditions.list.clear();
    layoutType();
    if (onConditionsChanged) onConditionsChanged();
}

// Applies the columns, keys and sums of the current type and tells the window. It runs on show, on
// a change of type, and when the earlier or advance column is switched on or off.
void ReceiptStatisticsReport::layoutType() {
    frame_.setColumnOrder(typeColumns());
    switch (conditions.type) {
    case 1: frame_.setKeyColumns({"SAL_NO", "SAL_NAME", "CUS_NO", "CUS_SNM"}); break;
    case 2: frame_.setKeyColumns({"CUS_NO", "CUS_SNM", "SAL_NO", "SAL_NAME"}); break;
    case 3: frame_.setKeyColumns({"IDX_NO", "IDX_NAME"}); break;
    case 4: frame_.setKeyColumns({"AREA_NO", "AREA_NAME"}); break;
    case 5: frame_.setKeyColumns({"AREA_NO", "AREA_NAME", "CUS_NO", "CUS_SNM"}); break;
    default: frame_.setKeyColumns({"CUS_NO", "CUS_SNM"}); break;
    }
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, {"AMTN_INT", "AMTN_BC", "AMTN_BB", "AMTN_OTHER", "AMTN_CHK", "AMTN_ARP", "AMTN_NCLS", "AMT_INT", "AMT_BC",
                             "AMT_BB", "AMT_OTHER", "AMT_CHK", "AMT_ARP", "AMT_NCLS"});
    if (onLayoutChanged) onLayoutChanged();
}

// ---------------------------------------------------------------- the condition dialog

void ReceiptStatisticsReport::initValue(DialogControl& c, const QString&) {
    // The helper deals with the department controls and returns true when it took the control;
    // otherwise the names below are tried.
    if (InitDepartmentControl(frame_, c, conditions.departments, conditions.departmentMode)) return;
    if (c.is(QStringLiteral("CHK_INT"))) c.checked = conditions.includeEarlier;
    else if (c.is(QStringLiteral("CHK_IRP"))) c.checked = conditions.includeAdvances;
    else if (c.is(QStringLiteral("INCLUDESON"))) c.checked = conditions.includeSubordinates;
    else if (c.is(QStringLiteral("CHK_CURID"))) c.checked = conditions.perCurrency;
    else if (c.is(QStringLiteral("CURID_EDIT"))) c.text = conditions.currency;
    else if (c.is(QStringLiteral("COMBOCHK"))) {
        const QString cd = QStringLiteral("QENCD");
        c.items = QStringList{LoadFormResourceStr(ctx_, cd, 11100), LoadFormResourceStr(ctx_, cd, 11101), LoadFormResourceStr(ctx_, cd, 11102)};
        // The index is the approval code itself: 0 adds no condition in makeTable, 1 asks for a
        // filled CHK_MAN, 2 for an empty one. The order of the items must stay the same.
        c.itemIndex = conditions.approval;
    }
}

void ReceiptStatisticsReport::returnUser(DialogControl& c, const QString&) {
    if (ReturnDepartmentControl(c, conditions.departments, conditions.departmentMode)) return;
    bool relayout = false;
    // std::exchange stores the new state and returns the old one, so relayout becomes true only on
    // a real change: from on to off it compares true with false. The other switches alter the
    // figures but not the columns and need no new layout.
    if (c.is(QStringLiteral("CHK_INT"))) relayout = std::exchange(conditions.includeEarlier, c.checked) != c.checked;
    else if (c.is(QStringLiteral("CHK_IRP"))) relayout = std::exchange(conditions.includeAdvances, c.checked) != c.checked;
    else if (c.is(QStringLiteral("INCLUDESON"))) conditions.includeSubordinates = c.checked;
    else if (c.is(QStringLiteral("CHK_CURID"))) conditions.perCurrency = c.checked;
    else if (c.is(QStringLiteral("CURID_EDIT"))) conditions.currency = c.text.trimmed();
    else if (c.is(QStringLiteral("COMBOCHK"))) conditions.approval = qBound(0, c.itemIndex, 2);
    // The earlier and advance columns show as they are asked for.
    if (relayout) layoutType();
}

// ---------------------------------------------------------------- the run

void ReceiptStatisticsReport::makeTable() {
    ReceiptStatisticsConditions& c = conditions;
    // Without a valid period the run ends here, before the tables are emptied, so the previous
    // result stays. Abort must not return, since period is dereferenced further down.
    const std::optional<ReportPeriod> period = ReadReportPeriod(ctx_, c.from, c.to, text(10001));
    if (!period) Abort();
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    // Done before the change callback, so the panel shows the trimmed and ordered bounds that the
    // statement uses.
    OrderRange(c.rangeFrom, c.rangeTo);
    if (onConditionsChanged) onConditionsChanged();
    statements_ = 0;
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();
    // Emptied before the query runs; the groups are first collected in memory, so a run stopped
    // while reading leaves both tables empty rather than half filled.
    report.emptyTable();
    graph.emptyTable();

    const bool ar = receipt();
    const int type = c.type;
    const Dialect d = ctx_.dialect();
    // True when the panel's range holds customer codes: types 0, 2 and 5 for receipts, each type
    // but 1 for payments. For the other types the same two fields hold category or area codes and
    // must not reach the customer conditions.
    const bool customerRange = type == 0 || type == 2 || (ar && type == 5) || (!ar && type != 1);
    // Members are summed under their head except by salesman and customer.
    const bool groups = c.includeSubordinates && type != 1 && (type == 0 || type == 2 || type == 5 || !ar);
    // members widens the customer range to the subordinates, while the M join below decides under
    // which head they are summed. Type 1 can therefore take in members and still list them one by
    // one.
    QStringList members, parents;
    if (c.includeSubordinates && customerRange) {
        ListCustomerGroupMembers(ctx_, members, parents, c.rangeFrom, c.rangeTo);
        ++statements_;
    }

    // The keys of the type.
    const QString cus = groups ? QStringLiteral("COALESCE(M.CUS_UP, B.CUS_NO)") : QStringLiteral("B.CUS_NO");
    // With grouping on, a customer without a row in M falls back to its own number and so forms
    // its own group.
    QStringList keys;
    // The types that can split their rows by currency. The key is appended last, and the row loop
    // relies on that when it takes the currency from keys.last().
    const bool currencyKey = c.perCurrency && (type == 0 || (ar && (type == 4 || type == 5)));
    switch (type) {
    case 1: keys = {QStringLiteral("A.USR_NO"), cus}; break;
    case 2: keys = {cus, QStringLiteral("A.USR_NO")}; break;
    case 3: keys = {ar ? QStringLiteral("B.IDX_NO") : cus}; break;
    case 4: keys = {QStringLiteral("C.CUS_ARE")}; break;
    case 5: keys = {QStringLiteral("C.CUS_ARE"), cus}; break;
    default: keys = {cus}; break;
    }
    if (!ar && type == 3) keys = {cus};
    if (currencyKey) keys << QStringLiteral("B.CUR_ID");

    // The figures of a line, null counting 0: the five notes, other accounts, and the whole of
    // an advance or of an earlier receipt.
    const auto col = [](const QString& f) { return QStringLiteral("COALESCE(%1, 0)").arg(f); };
    // Joins the parts from left to right with the dialect's addition; the list must not be empty,
    // because first() is read unchecked.
    const auto sumOf = [&](const QStringList& parts) {
        QString s = parts.first();
        for (int i = 1; i < parts.size(); ++i) s = d.plus(s, parts[i]);
        return s;
    };
    // Builds the expressions for one set of amounts, AMTN or AMT. The other accounts come from the
    // subquery O instead of the line. Each part is wrapped against null because one null term
    // would make a whole SQL sum null.
    const auto figures = [&](const QString& p, const QString& other) {
        struct F {
            QString bc, bb, notes, other, arp, irp;
        };
        F f;
        f.bc = col(QStringLiteral("B.%1_BC").arg(p));
        f.bb = col(QStringLiteral("B.%1_BB").arg(p));
        QStringList n;
        for (int i = 1; i <= 5; ++i) n << col(QStringLiteral("B.%1_CHK%2").arg(p).arg(i));
        f.notes = sumOf(n);
        f.other = col(other);
        f.arp = col(QStringLiteral("B.%1_ARP").arg(p));
        f.irp = col(QStringLiteral("B.%1_IRP").arg(p));
        return f;
    };
    // A line without a date counts as earlier, since no period can claim it. This text holds one
    // placeholder and the next holds two; the values bound with them must match in number and
    // order.
    const QString before = QStringLiteral("(B.RP_DD < ? OR B.RP_DD IS NULL)");
    const QString within = QStringLiteral("(B.RP_DD >= ? AND B.RP_DD < ?)");
    // The end bound is the midnight after the last day and is compared with "<". For a period from
    // 1 to 31 March, a line of 31 March at 15:00 is before 1 April 00:00 and counts.
    const QVariant B = at(period->from), E1 = at(period->to.addDays(1));
    const QString advance = QStringLiteral("B.IRP_ID = 'T'"), regular = QStringLiteral("B.IRP_ID <> 'T'");

    Sql sql(QStringLiteral("SELECT "));
    // The keys come first in the result, so the figures start at column keys.size(). Null becomes
    // an empty string, which puts lines with a null and with an empty code into one group.
    for (int i = 0; i < keys.size(); ++i) sql.add(QStringLiteral("COALESCE(%1, '') AS K%2, ").arg(keys[i]).arg(i));
    // Two passes with the same seven sums, first the AMTN amounts and then the AMT amounts; the
    // reading loop depends on this layout.
    for (int twin = 0; twin < 2; ++twin) {
        const QString p = twin ? QStringLiteral("AMT") : QStringLiteral("AMTN");
        const auto f = figures(p, twin ? QStringLiteral("O.AMT") : QStringLiteral("O.AMTN"));
        // An ordinary line is worth its five parts; an advance adds its IRP amount, and that
        // larger sum goes as one figure into the earlier or the advance column.
        const QString whole = sumOf({f.bc, f.bb, f.notes, f.other, f.arp});
        const QString wholeAdvance = d.plus(whole, f.irp);
        if (twin) sql.add(QStringLiteral(", "));
        // Earlier: the receipts and the advances dated before the period.
        sql.add(d.sum(QStringLiteral("CASE WHEN %1 AND %2 THEN %3 WHEN %1 AND %4 THEN %5 END").arg(before, regular, whole, advance, wholeAdvance)),
                {B, B});
        sql.add(QStringLiteral(", "));
        const QStringList parts{f.bc, f.bb, f.notes, f.other, f.arp};
        // The parts follow the columns AMTN_BC, AMTN_BB, AMTN_CHK, AMTN_OTHER and AMTN_ARP; a
        // change of order would put amounts under the wrong caption. Each sum binds its own pair
        // of dates.
        for (const QString& part : parts) sql.add(d.sum(QStringLiteral("CASE WHEN %1 AND %2 THEN %3 END").arg(within, regular, part)) + QStringLiteral(", "), {B, E1});
        sql.add(d.sum(QStringLiteral("CASE WHEN %1 AND %2 THEN %3 END").arg(within, advance, wholeAdvance)), {B, E1});
    }
    // A receipt line needs its header to count, while a payment line without one stays in and has
    // null in the columns of A.
    sql.add(QStringLiteral(" FROM TF_QEN B %1 MF_QEN A ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO").arg(ar ? QStringLiteral("JOIN") : QStringLiteral("LEFT JOIN")));
    // Summed per line before it is joined, so that a line with several rows in TF_QEN3 still
    // appears once. With two rows of 30 and 20, a cash amount of 100 would otherwise count as 200;
    // here it stays 100, with 50 for other accounts.
    sql.add(QStringLiteral(" LEFT JOIN (SELECT X.RP_ID, X.RP_NO, X.ITM, %1 AS AMTN, %2 AS AMT FROM TF_QEN3 X WHERE X.RP_ID = ? "
                           "GROUP BY X.RP_ID, X.RP_NO, X.ITM) O ON O.RP_ID = B.RP_ID AND O.RP_NO = B.RP_NO AND O.ITM = B.ITM")
                .arg(d.sum(QStringLiteral("X.AMTN")), d.sum(QStringLiteral("X.AMT"))),
            {ar ? QStringLiteral("1") : QStringLiteral("2")});
    if (ar) sql.add(QStringLiteral(" LEFT JOIN CUST C ON C.CUS_NO = B.CUS_NO"));
    if (groups) {
        // Maps a customer to its head, leaving out those who are heads themselves; they keep their
        // own number. MIN and GROUP BY allow one head per customer, so the join cannot multiply
        // lines: one listed under both A and B is summed under A.
        Sql m(QStringLiteral(" LEFT JOIN (SELECT X.CUST_DW AS CUS_DW, MIN(X.CUST_UP) AS CUS_UP FROM CUST_CHK X WHERE NOT EXISTS "
                             "(SELECT 1 FROM CUST_CHK Y WHERE Y.CUST_UP = X.CUST_DW)"));
        // Keeps the heads inside the chosen range. For a customer under both A and B, a range
        // starting at B moves the sum to B instead of a head that was not asked for.
        if (!c.rangeFrom.isEmpty() && customerRange) m.add(QStringLiteral(" AND X.CUST_UP >= ?"), {c.rangeFrom});
        if (!c.rangeTo.isEmpty() && customerRange) m.add(QStringLiteral(" AND X.CUST_UP <= ?"), {c.rangeTo});
        sql.add(m.add(QStringLiteral(" GROUP BY X.CUST_DW) M ON M.CUS_DW = B.CUS_NO")));
    }
    sql.add(QStringLiteral(" WHERE B.RP_ID = ?"), {ar ? QStringLiteral("1") : QStringLiteral("2")});
    // The lines the passes read: of the period, and before it when asked.
    sql.add(QStringLiteral(" AND ((%1 AND (%2").arg(within, regular), {B, E1});
    // Without this part the advances of the period are not read, so they add nothing to the total
    // either, which agrees with the hidden column.
    if (c.includeAdvances) sql.add(QStringLiteral(" OR %1").arg(advance));
    sql.add(QStringLiteral("))"));
    // Earlier lines are taken with their advances, whether or not the advances of the period are
    // asked for.
    if (c.includeEarlier) sql.add(QStringLiteral(" OR (%1 AND (%2 OR %3))").arg(before, regular, advance), {B});
    sql.add(QStringLiteral(")"));
    // The condition fragment.
    if (customerRange) AddRangeCondition(sql, members, QStringLiteral("B.CUS_NO"), c.rangeFrom, c.rangeTo, c.includeSubordinates);
    // Here the list holds area codes while the lines hold customers, so the condition goes through
    // the area of the customer in CUST. An empty list adds no condition.
    if (ar && type == 5 && !c.list.trimmed().isEmpty()) {
        QStringList items;
        for (const QString& code : NormalizeCodeList(c.list).split(u';')) items << DisplayItem(code, QString());
        Sql areas;
        AddListConditionSql(areas, items, QStringLiteral("B.CUS_NO"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_ARE"), QStringLiteral("CUST"));
        sql.add(QStringLiteral(" AND ")).add(areas);
    }
    if (type == 1 && !c.list.trimmed().isEmpty())
        sql.add(AddEqualsAnyCondition(QStringLiteral("A.USR_NO"), SplitCodeList(c.list.trimmed())));
    // With an upper bound alone, lines without a code are shut out explicitly, since an empty
    // string sorts below a bound such as "05" and would pass. A lower bound already excludes them.
    const auto rangeOn = [&](const QString& field) {
        if (!c.rangeFrom.isEmpty() && !c.rangeTo.isEmpty()) sql.add(QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(field), {c.rangeFrom, c.rangeTo});
        else if (!c.rangeFrom.isEmpty()) sql.add(QStringLiteral(" AND %1 >= ?").arg(field), {c.rangeFrom});
        else if (!c.rangeTo.isEmpty()) sql.add(QStringLiteral(" AND %1 <= ? AND %1 IS NOT NULL AND %1 <> ''").arg(field), {c.rangeTo});
    };
    if (ar && type == 3) rangeOn(QStringLiteral("B.IDX_NO"));
    if (ar && type == 4) rangeOn(QStringLiteral("C.CUS_ARE"));
    if (!c.currency.trimmed().isEmpty()) sql.add(QStringLiteral(" AND B.CUR_ID = ?"), {c.currency.trimmed()});
    // In mode 1 the lines without a department stay in beside the tree, including payment lines
    // that have no header. The brackets keep the OR from undoing the conditions before it.
    if (c.departmentMode == 1) {
        const Sql tree = AddDeptCondition(ctx_, QStringLiteral("A.DEP"), c.departments);
        sql.add(QStringLiteral(" AND (")).add(tree).add(QStringLiteral(" OR A.DEP IS NULL OR A.DEP = '')"));
    } else {
        sql.add(AddInListCondition(QStringLiteral("A.DEP"), c.departments));
    }
    // Null and an empty string both mean not approved, so the two tests are exact opposites;
    // approval 0 adds neither.
    if (c.approval == 1) sql.add(QStringLiteral(" AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> ''"));
    if (c.approval == 2) sql.add(QStringLiteral(" AND (B.CHK_MAN IS NULL OR B.CHK_MAN = '')"));
    QStringList groupBy, orderBy;
    // PostgreSQL would otherwise sort by the locale of the database; collation "C" compares codes
    // by their bytes.
    const QString ordered = d.engine() == Engine::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString();
    for (int i = 0; i < keys.size(); ++i) {
        // Repeats the key expressions of the SELECT list; the two must stay the same, or the
        // database can reject the grouping.
        groupBy << QStringLiteral("COALESCE(%1, '')").arg(keys[i]);
        orderBy << groupBy.last() + ordered;
    }
    sql.add(QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", ")));

    // One row of the result. local and bill keep the column order: earlier, BC, BB, the notes,
    // other accounts, ARP and advances.
    struct Group {
        QStringList keys;
        Decimal local[7], bill[7];
    };
    std::vector<Group> rows;
    {
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        ++statements_;
        ProgressPass pass(frame_.progress(), 0, 200);
        const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
        while (q.next()) {
            Group g;
            for (int i = 0; i < keys.size(); ++i) g.keys << q.value(i).toString().trimmed();
            // value(1) gives an empty text when the type has a single key. Stopping here loses
            // only the groups in memory.
            if (!pass.step(progressText + g.keys.value(0) + u' ' + g.keys.value(1))) Abort();
            for (int i = 0; i < 7; ++i) {
                // With two keys, local reads columns 2 to 8 and bill reads 9 to 15.
                g.local[i] = Decimal::fromVariant(q.value(int(keys.size()) + i));
                g.bill[i] = Decimal::fromVariant(q.value(int(keys.size()) + 7 + i));
            }
            rows.push_back(std::move(g));
        }
    }

    // The names, a batch per master.
    const int cusKey = type == 1 ? 1 : type == 5 ? 1 : (type == 0 || type == 2 || !ar) ? 0 : -1;
    // Like cusKey, a position within the group's keys, with -1 when the type has no such key. Both
    // must follow the order set in the switch on type: salesman then customer for type 1, the
    // reverse for type 2, area then customer for type 5.
    const int salKey = type == 1 ? 0 : type == 2 ? 1 : -1;
    QStringList customers, salesmen, others;
    for (const Group& g : rows) {
        if (cusKey >= 0) customers << g.keys[cusKey];
        if (salKey >= 0) salesmen << g.keys[salKey];
        if (ar && type >= 3) others << g.keys[0];
    }
    // Passes the counter on, so that the lookups are counted with the statements of this run.
    const auto fetch = [&](const QString& table, const QString& key, const QStringList& fields, const QStringList& codes) {
        return FetchByKeys(ctx_, table, key, fields, codes, statements_);
    };
    const auto cust = fetch(QStringLiteral("CUST"), QStringLiteral("CUS_NO"), {QStringLiteral("SNM"), QStringLiteral("NAME")}, customers);
    const auto salm = fetch(QStringLiteral("SALM"), QStringLiteral("SAL_NO"), {QStringLiteral("NAME"), QStringLiteral("ENG_NAME")}, salesmen);
    // The first key is a category for type 3 and an area for types 4 and 5. In other cases the
    // code list is empty.
    const auto named = fetch(type == 3 ? QStringLiteral("INDX") : QStringLiteral("AREA"), type == 3 ? QStringLiteral("IDX_NO") : QStringLiteral("AREA_NO"),
                             {QStringLiteral("NAME")}, ar && type >= 3 ? others : QStringList());
    const int language = ctx_.language();
    // The English name is used only for receipts, in language 2 and when it is filled in;
    // otherwise the ordinary name. A code not found gives an empty name.
    const auto staffName = [&](const QString& code) {
        const QVariantList v = salm.value(code);
        if (v.isEmpty()) return QString();
        const QString english = v.value(1).toString().trimmed();
        return DisplayText(ctx_, (!ar || language != 2 || english.isEmpty()) ? v.value(0).toString().trimmed() : english);
    };

    GraphTableWriter graphRows(graph);
    // The captions of AMTN_INT to AMTN, so a chart series bears the same name as its report
    // column.
    QString series[8];
    for (int i = 0; i < 8; ++i) series[i] = text(10055 + i);
    const auto field = [&](const char* name) { return report.fieldIndex(QLatin1String(name)); };
    const int width = int(report.fieldDefs().size());
    const int places = ctx_.record.AmtPoint;
    report.disableControls();
    graph.disableControls();
    for (const Group& g : rows) {
        bool zero = true;
        Decimal total, billTotal;
        for (int i = 0; i < 7; ++i) {
            // Tests each local figure by itself, not the total: 100 cash against -100 on other
            // accounts adds up to zero but keeps its row. With two places, a group whose figures
            // are all like 0.004 is dropped.
            zero = zero && g.local[i].round(places).isZero();
            total += g.local[i];
            billTotal += g.bill[i];
        }
        if (zero) continue;
        // Starts with empty values, so a column the type does not fill stays empty instead of
        // showing zero.
        QVariantList row(width);
        QString snm, cusNo, sal, salName, code, name;
        if (cusKey >= 0) {
            cusNo = g.keys[cusKey];
            row[field("CUS_NO")] = cusNo;
            // A customer missing from the master keeps its row with the number alone.
            if (const auto it = cust.constFind(cusNo); it != cust.constEnd()) {
                snm = DisplayText(ctx_, it->value(0).toString().trimmed());
                row[field("CUS_SNM")] = snm;
                row[field("CUS_NAME")] = DisplayText(ctx_, it->value(1).toString().trimmed());
            }
        }
        if (salKey >= 0) {
            sal = g.keys[salKey];
            salName = staffName(sal);
            row[field("SAL_NO")] = sal;
            row[field("SAL_NAME")] = salName;
        }
        for (int i = 0; i < 7; ++i) row[field("AMTN_INT") + i] = dec(g.local[i]);
        row[field("AMTN")] = dec(total);
        // The bill currency columns are filled only where the rows are split by currency, as
        // amounts of different currencies cannot be added up in one figure.
        const bool twins = type == 0 && c.perCurrency;
        if (twins) {
            for (int i = 0; i < 7; ++i) row[field("AMT_INT") + i] = dec(g.bill[i]);
            row[field("AMT")] = dec(billTotal);
        }
        const QString cur = currencyKey ? g.keys.last() : QString();
        // A chosen currency is shown even when the rows are not split, since the condition admits
        // no other; without a choice the key's currency is shown, or nothing.
        if (type == 0 || (ar && type == 4)) row[field("CUR_ID")] = !c.currency.trimmed().isEmpty() ? c.currency.trimmed() : cur;
        if (ar && type >= 3) {
            code = g.keys[0];
            name = DisplayText(ctx_, named.value(code).value(0).toString().trimmed());
            row[field(type == 3 ? "IDX_NO" : "AREA_NO")] = code;
            row[field(type == 3 ? "IDX_NAME" : "AREA_NAME")] = name;
        }
        report.appendRow(std::move(row));

        const auto label = [](const QString& n, const QString& k) { return n + u'(' + k + u')'; };
        // Follows the keys of the row, with the code in brackets after the name, so that two
        // customers of the same name stay apart in the chart.
        QString group;
        if (type == 1) group = label(snm, cusNo) + u'+' + label(salName, sal);
        else if (type == 2) group = label(salName, sal) + u'+' + label(snm, cusNo);
        else if (ar && type == 3) group = label(name, code);
        else if (ar && type == 4) group = label(name, code);
        // The customers of an area each get their chart rows.
        else if (ar && type == 5) group = label(name, code) + u'+' + label(snm, cusNo);
        else group = label(snm, cusNo) + (c.perCurrency ? u'+' + cur : QString());
        // In the order of series, the total last; the two arrays are matched by index.
        const Decimal values[8] = {g.local[0], g.local[1], g.local[2], g.local[3], g.local[4], g.local[5], g.local[6], total};
        for (int i = 0; i < 8; ++i) graphRows.add(series[i], group, values[i]);
    }
    report.first();
    report.enableControls();
    graph.enableControls();
    writeHeadings();
}

void ReceiptStatisticsReport::writeHeadings() {
    const ReceiptStatisticsConditions& c = conditions;
    SharedTables& shared = sharedTables(ctx_);
    frame_.setHeading(1, text(12001) + u':' + PeriodHeading(c.from, c.to));
    // Reads the range as customer codes, so this text is used only for types whose range holds
    // customers.
    const QString customers =
        text(12002) + u':' + FormatCodeAndName(ctx_, shared.table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.rangeFrom, c.rangeTo);
    QString line;
    switch (c.type) {
    case 1: line = text(12003) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.list); break;
    case 3: line = receipt() ? text(10005) + QStringLiteral(": ") + RangeHeading(ctx_, c.rangeFrom, c.rangeTo) : customers; break;
    case 4: line = LoadFormResourceStr(ctx_, QStringLiteral("INVCG"), 10007) + QStringLiteral(": ") + RangeHeading(ctx_, c.rangeFrom, c.rangeTo); break;
    case 5: line = LoadFormResourceStr(ctx_, QStringLiteral("INVJF"), 10051) + u':' + CodeListHeading(ctx_, CodeKind::Area, c.list); break;
    default: line = customers; break;
    }
    frame_.setHeading(3, line);
    // Type 5 has two conditions, the areas in heading 3 and the customers here. Other types write
    // an empty text, so that the customers of an earlier run do not stay on the report.
    if (receipt()) frame_.setHeading(5, c.type == 5 ? customers : QString());
}

}  // namespace qen
