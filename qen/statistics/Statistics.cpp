/*
 * Builds the receivable or payable statistics of a period: opening balance, new items, clearings
 * and closing balance, summed by party, salesman, category, area or department. The dialog
 * controls and the saved settings fill `conditions`, which layout, run and drill-out all read.
 * show() has to define the columns before makeTable() runs, because the row writer throws on a
 * field it cannot find. makeTable() gathers everything in one grouped statement, merges the raw
 * groups under the keys of the view, fetches names in batches and writes report and graph rows. A
 * finished row can then be opened as a ledger through a comma-separated parameter.
 */
#include "statistics/Statistics.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>

#include "BatchLookup.h"
#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "ReportGraph.h"
#include "SqlDataSets.h"
#include "statistics/ClearedItem.h"
#include "statistics/ResultRowWriter.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/SharedTables.h"

namespace qen {

// ---------------------------------------------------------------- settings

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
// Keeps "no number" apart from 0: " 7 " gives 7, while "" and "x" give nullopt, so each caller can
// choose its own fallback.
std::optional<int> whole(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}
}  // namespace

// Writes twelve fields, each followed by a comma. ReadStatisticsSettings finds them by position,
// so a new field belongs at the end. The comma matters for a second reason: the reader takes a
// text without one as no settings at all.
QString StatisticsSettingsText(const StatisticsConditions& c) {
    return QStringList{QString::number(c.view),
                       DepartmentsForMode(c.departments.trimmed(), c.departmentMode),
                       QString::number(c.departmentMode),
                       flag(c.includeOpening),
                       QString::number(c.dateBasis),
                       flag(c.includeSubordinates),
                       c.currency.trimmed(),
                       flag(c.perCurrency),
                       QString::number(c.approval),
                       flag(c.listZero),
                       flag(c.listSettled),
                       QString::number(c.departmentSplit)}
               .join(u',') +
           u',';
}

// Puts the defaults in place first, so a short or empty text leaves nothing over from the settings
// used before. The approval choice is the exception: it keeps its current value when its field is
// missing or out of range. Field 0, the saved view, is not read, because the caller passes the
// view. The period and the code ranges are not part of the text and stay as they are.
void ReadStatisticsSettings(const QString& text, int view, StatisticsConditions& c) {
    const StatisticsConditions d;
    c.view = view;
    c.departments = d.departments;
    c.departmentMode = d.departmentMode;
    c.includeOpening = d.includeOpening;
    c.dateBasis = d.dateBasis;
    c.includeSubordinates = d.includeSubordinates;
    c.currency.clear();
    c.perCurrency = d.perCurrency;
    c.listZero = d.listZero;
    c.listSettled = d.listSettled;
    c.departmentSplit = d.departmentSplit;
    if (!text.contains(u',')) return;
    const QStringList f = text.split(u',');
    const auto at = [&](int i) { return i < f.size() ? f[i].trimmed() : QString(); };
    // A number outside its range counts as missing. With a range of 0 to 2, "2" is taken, while
    // "5", "-1" and "x" all give the fallback.
    const auto number = [&](int i, int fallback, int lo, int hi) {
        const auto v = whole(at(i));
        return v && *v >= lo && *v <= hi ? *v : fallback;
    };
    const auto on = [&](int i, bool fallback) {
        const auto v = whole(at(i));
        return v ? *v != 0 : fallback;
    };
    if (!at(1).isEmpty()) c.departments = at(1);
    c.departmentMode = number(2, d.departmentMode, 0, 1);
    c.includeOpening = on(3, d.includeOpening);
    c.dateBasis = number(4, d.dateBasis, 0, 1);
    // Stricter than the other switches: once the text has this field, anything but "1" turns it
    // off, even "2" or an empty field. The default survives only when the text splits into fewer
    // than six pieces.
    if (f.size() > 5) c.includeSubordinates = at(5) == u"1";
    c.currency = at(6);
    c.perCurrency = on(7, d.perCurrency);
    c.approval = number(8, c.approval, 0, 2);
    c.listZero = on(9, d.listZero);
    c.listSettled = on(10, d.listSettled);
    c.departmentSplit = number(11, d.departmentSplit, 0, 2);
}

// ---------------------------------------------------------------- drill-out

std::optional<QString> StatisticsDrillString(StatisticsSide side, const StatisticsConditions& c, const StatisticsRowKeys& row) {
    const bool ar = side == StatisticsSide::Receivable;
    QStringList f{c.periodFrom.trimmed(), c.periodTo.trimmed()};
    const QString view = QString::number(c.view);
    if (c.departmentSplit == 1) {
        // Rows of one department: the ledger by date, for that department alone.
        f << QStringLiteral("2") << QStringLiteral("0");
    } else if (c.view == 1) {
        f << QStringLiteral("1") << QStringLiteral("1") << row.salesman << row.customer;
    } else if (c.view == 2) {
        f << QStringLiteral("0") << QStringLiteral("2") << row.customer << row.customer << row.salesman;
    } else if (ar && c.view == 3) {
        f << QStringLiteral("5") << view << row.category << row.category;
    } else if (ar && c.view == 4) {
        f << QStringLiteral("6") << view << row.area << row.customer;
    } else {
        // By party; the payable area view names the row's supplier.
        f << QStringLiteral("0") << QStringLiteral("0") << row.customer << row.customer;
    }
    // A split row stands for one department, so its own code replaces the department condition of
    // the dialog. A row without a department sends the null marker, which keeps it distinct from
    // an empty field.
    if (c.departmentSplit != 0) {
        f << (row.department.isEmpty() ? QLatin1String(kIsNullItem) : row.department) << QStringLiteral("0");
    } else {
        f << c.departments << QString::number(c.departmentMode);
    }
    f << flag(c.includeOpening) << QString::number(c.dateBasis) << flag(c.includeSubordinates);
    const QString filter = c.currency.trimmed();
    // The two sides order the currency differently. The receivable ledger gets a switch first and
    // the currency only when the switch is 1, so its parameter varies in length. The payable one
    // gets the currency, possibly empty, and then the switch. On both sides the row's own currency
    // goes before the filter when rows are split by currency.
    if (ar) {
        if (c.perCurrency) f << QStringLiteral("1") << row.currency;
        else if (!filter.isEmpty()) f << QStringLiteral("1") << filter;
        else f << QStringLiteral("0");
        f << flag(c.panelFlag) << QStringLiteral("RUNQenAF");
    } else {
        f << (c.perCurrency ? row.currency : filter) << flag(c.perCurrency) << QStringLiteral("RUNQenBF");
    }
    // The format has no escape for a comma. A code such as "A,1" would push each later field one
    // place on, so no parameter is built at all.
    for (const QString& s : f)
        if (s.contains(u',')) return std::nullopt;
    return f.join(u',') + u',';
}

// ---------------------------------------------------------------- the window's logic

namespace {

enum class Col { Text, Money };
struct Column {
    const char* name;
    Col kind;
    int size;
};
// The order counts: defineResultFields takes the caption of a column from text 10050 plus its
// index here. A column inserted in the middle would shift the captions of those after it, except
// where the caption is set by name.
const Column kReceivableColumns[] = {
    {"CUS_NO", Col::Text, 12},   {"CUS_SNM", Col::Text, 30},  {"CUS_NAME", Col::Text, 50},  {"SAL_NO", Col::Text, 12},
    {"SAL_NAME", Col::Text, 40}, {"AMTN_NO_INT", Col::Money, 0}, {"AMTN", Col::Money, 0},   {"AMTN_RCV", Col::Money, 0},
    {"AMTN_NO", Col::Money, 0},  {"CUR_ID", Col::Text, 30},   {"AMT_NO_INT", Col::Money, 0}, {"AMT", Col::Money, 0},
    {"AMT_RCV", Col::Money, 0},  {"AMT_NO", Col::Money, 0},   {"ID_CODE", Col::Text, 30},   {"AMTN_SD", Col::Money, 0},
    {"AMT_SD", Col::Money, 0},   {"BNK_NAME", Col::Text, 40}, {"IDX_NO", Col::Text, 10},    {"IDX_NAME", Col::Text, 50},
    {"DEP", Col::Text, 4},       {"DEP_NAME", Col::Text, 30}, {"AREA_NO", Col::Text, 10},   {"AREA_NAME", Col::Text, 20},
};
// Lacks AMTN_SD, AMT_SD, IDX_NO and IDX_NAME of the receivable list. Code that fills rows must
// therefore not set those fields on the payable side, as ResultRowWriter::set throws on an unknown
// field.
const Column kPayableColumns[] = {
    {"CUS_NO", Col::Text, 12},   {"CUS_SNM", Col::Text, 30},  {"CUS_NAME", Col::Text, 50},  {"SAL_NO", Col::Text, 12},
    {"SAL_NAME", Col::Text, 40}, {"AMTN_NO_INT", Col::Money, 0}, {"AMTN", Col::Money, 0},   {"AMTN_RCV", Col::Money, 0},
    {"AMTN_NO", Col::Money, 0},  {"CUR_ID", Col::Text, 30},   {"AMT_NO_INT", Col::Money, 0}, {"AMT", Col::Money, 0},
    {"AMT_RCV", Col::Money, 0},  {"AMT_NO", Col::Money, 0},   {"ID_CODE", Col::Text, 30},   {"BNK_NAME", Col::Text, 40},
    {"DEP", Col::Text, 4},       {"DEP_NAME", Col::Text, 30}, {"AREA_NO", Col::Text, 10},   {"AREA_NAME", Col::Text, 20},
};
const char* const kAmountLists[] = {"Amtn_No_Int", "AMTN", "AMTN_RCV", "AMTN_NO", "Amt_No_Int", "AMT", "AMT_RCV", "AMT_NO"};

// Midnight of the day, so that a bound compares properly with columns that hold a time as well.
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

}  // namespace

// Sets up the frame before any table exists; the columns wait for show(). The department columns
// start out hidden because the split by department is off until the settings or the dialog say
// otherwise, and layoutView() decides about them again.
StatisticsReport::StatisticsReport(CompanyContext& ctx, StatisticsSide side, QObject* parent)
    : FrameReport(ctx, side == StatisticsSide::Receivable ? "QENAH" : "QENBH", parent), side_(side) {
    const bool ar = receivable();
    frame_.ReportTypeID = 10041;
    frame_.ReportTypeCount = viewCount();
    frame_.F2LabelsID = 11021;
    frame_.UseGrphTable = true;
    frame_.ProgramCode = rightsCode();
    frame_.InVisibleFlds = QStringLiteral("DEP;DEP_NAME");
    frame_.F12SwitchTable = {QStringLiteral("SAL_NO;SAL_NAME"), QStringLiteral("CUS_NO;CUS_NAME")};
    if (ar) frame_.F12SwitchTable << QStringLiteral("IDX_NO;IDX_NAME") << QStringLiteral("DEP;DEP_NAME");
    // The last item of each entry is the name by which initValue() and returnUser() recognise the
    // control. A name changed here must be changed there too, or the control loses its link with
    // the conditions.
    frame_.F2LabelToolFunctionID = {
        QStringLiteral("1.部門,Tedit,BTNDEP,ED_DEP"),
        QStringLiteral("2.部門,TComboBox,COMBODEP"),
        QStringLiteral("3.含期初帳,TCHECKBOX,CHK_INT"),
        QStringLiteral("4.條件日期,TComboBox,COMBODATE"),
        QStringLiteral("5.含下屬客戶,TCheckBox,INCLUDESON"),
        QStringLiteral("6.幣別,Tedit,CurIDQWin,CURID_EDIT"),
        QStringLiteral("7.按幣別統計否,TCheckBox,CHK_CURID"),
        QStringLiteral("8.審核列示,TCOMBOBOX,COMBOCHK"),
        QStringLiteral("9.列示本期未衝為零,TCheckBox,CHK_UNCLS"),
        QStringLiteral("A.帳款已衝完列示否,TCHECKBOX,CHK_CLS"),
        QStringLiteral("B.分部門統計,TComboBox,COMBOXDEP")};
}

StatisticsReport::~StatisticsReport() = default;

QString StatisticsReport::rightsCode() const { return receivable() ? QStringLiteral("UAI") : QStringLiteral("UBI"); }
QString StatisticsReport::windowCaption() const {
    return text(10000) + u'(' + frame_.typeCaption(conditions.view) + u')';
}

// The order is needed: layoutView() arranges columns that defineResultFields() has created, and
// selectType(), loadUserData() and returnUser() lay out again only once that method has set
// `defined_`.
void StatisticsReport::show() {
    defineResultFields();
    defineGraphTable();
    layoutView();
}

// Closes and clears the table before adding fields, so a second call starts afresh instead of
// doubling them. Setting NeedRebuild tells the frame that what it built on the old fields is out
// of date.
void StatisticsReport::defineResultFields() {
    const bool ar = receivable();
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    const Column* cols = ar ? kReceivableColumns : kPayableColumns;
    const int n = ar ? int(std::size(kReceivableColumns)) : int(std::size(kPayableColumns));
    const auto other = [&](const char* set, int number) { return LoadFormResourceStr(ctx_, QLatin1String(set), number); };
    for (int i = 0; i < n; ++i) {
        const QString name = QLatin1String(cols[i].name);
        FieldDef f;
        f.name = name;
        f.type = cols[i].kind == Col::Money ? FieldType::Decimal : FieldType::String;
        f.size = cols[i].size;
        f.displayLabel = text(10050 + i);
        // The payable list is shorter, so its index would point at another caption. BNK_NAME is
        // column 17 on the receivable side, hence text 10067 there, but column 15 on the payable
        // side, so the caption is borrowed from the receivable set by its number.
        if (name == u"BNK_NAME" && !ar) f.displayLabel = other("QENAH", 10067);
        if (name == u"IDX_NO") f.displayLabel = other("QENAE", 15001);
        if (name == u"IDX_NAME") f.displayLabel = other("QENAE", 15002);
        if (name == u"DEP") f.displayLabel = other("QENAA", 10102);
        if (name == u"DEP_NAME") f.displayLabel = other("QENAA", 10100);
        if (name == u"AREA_NO") f.displayLabel = other("INVCG", 10137);
        if (name == u"AREA_NAME") f.displayLabel = other("INVCG", 10138);
        f = ReportField(ctx_.record, f);
        // The widths are set after ReportField so that they win over whatever it filled in. The
        // last test then gives a width to each field that still has none.
        if (name == u"CUR_ID") f.displayWidth = 4;
        if (name == u"AREA_NO") f.displayWidth = 6;
        if (name == u"AREA_NAME") f.displayWidth = 15;
        if (f.displayWidth <= 0) f.displayWidth = cols[i].kind == Col::Money ? 14 : 12;
        t.addField(f);
    }
    t.open();
    defined_ = true;
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

// The heading of the label column names the parts in view order, joined by "+", with the
// department added when it splits the rows further. With the split by department alone, the
// department is the only part and the view plays no role.
void StatisticsReport::defineGraphTable() {
    const StatisticsConditions& c = conditions;
    const bool ar = receivable();
    QString label;
    const QString dept = LoadFormResourceStr(ctx_, QStringLiteral("QENAB"), 11003);
    if (c.departmentSplit == 1) {
        label = dept;
    } else {
        const QString area = LoadFormResourceStr(ctx_, QStringLiteral("QENAH"), 10090);
        if (c.view == 0) label = text(10050);
        else if (c.view == 1) label = text(10050) + u'+' + text(10054);
        else if (c.view == 2) label = text(10054) + u'+' + text(10050);
        else if (ar && c.view == 3) label = LoadFormResourceStr(ctx_, QStringLiteral("QENAE"), 15001);
        else label = area + u'+' + text(10050);
        if (c.departmentSplit == 2) label += u'+' + dept;
    }
    // makeTable() cuts its labels to this same length, 60 or 30. Both places must change together,
    // or labels that were made distinct there could be longer than the field.
    const int size = ar ? 60 : 30;
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{QStringLiteral("SERIES"), FieldType::String, size, text(10070)});
    g.addField(FieldDef{QStringLiteral("LABEL"), FieldType::String, size, label});
    g.addField(FieldDef{QStringLiteral("VALUE"), FieldType::Decimal, 0, text(10071)});
    g.open();
}

// Chooses the columns shown at the start and their order; the table itself keeps all its fields.
// The split by department alone replaces the view's own columns, while the additional split only
// appends the department name. The opening balance is shown only when it is part of the run.
QStringList StatisticsReport::viewColumns() const {
    const StatisticsConditions& c = conditions;
    const bool ar = receivable();
    QStringList cols;
    if (c.departmentSplit == 1) {
        cols << QStringLiteral("DEP_NAME");
    } else {
        if (c.view == 0) cols << QStringLiteral("CUS_SNM");
        else if (c.view == 1) cols << QStringLiteral("SAL_NAME") << QStringLiteral("CUS_SNM");
        else if (c.view == 2) cols << QStringLiteral("CUS_SNM") << QStringLiteral("SAL_NAME");
        else if (categoryView()) cols << QStringLiteral("IDX_NAME");
        else cols << QStringLiteral("AREA_NAME") << QStringLiteral("CUS_SNM");
        if (c.departmentSplit == 2) cols << QStringLiteral("DEP_NAME");
    }
    // Rows split by currency show it in every view.
    if (c.view == 0 || (ar && areaView()) || c.perCurrency) cols << QStringLiteral("CUR_ID");
    if (c.includeOpening) cols << QStringLiteral("AMTN_NO_INT");
    cols << QStringLiteral("AMTN") << QStringLiteral("AMTN_RCV") << QStringLiteral("AMTN_NO");
    return cols;
}

// Brings the frame in line with the conditions: hidden fields, column order, key columns and sums.
// It has to run after each change of view or department split, since all four depend on them. The
// callback comes last, so whoever listens finds the new layout complete.
void StatisticsReport::layoutView() {
    const StatisticsConditions& c = conditions;
    frame_.InVisibleFlds = c.departmentSplit == 0 ? QStringLiteral("DEP;DEP_NAME") : QString();
    frame_.setColumnOrder(viewColumns());
    QStringList keys;
    if (c.departmentSplit != 1) {
        if (c.view == 0) keys = {QStringLiteral("CUS_NO"), QStringLiteral("CUS_SNM")};
        else if (c.view == 1) keys = {QStringLiteral("SAL_NO"), QStringLiteral("SAL_NAME"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_SNM")};
        else if (c.view == 2) keys = {QStringLiteral("CUS_NO"), QStringLiteral("CUS_SNM"), QStringLiteral("SAL_NO"), QStringLiteral("SAL_NAME")};
        else if (categoryView()) keys = {QStringLiteral("IDX_NO"), QStringLiteral("IDX_NAME")};
        else if (receivable()) keys = {QStringLiteral("AREA_NAME"), QStringLiteral("CUS_NO")};
        else keys = {QStringLiteral("AREA_NO"), QStringLiteral("AREA_NAME"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_SNM")};
    }
    // Appended after the keys of the view, so with the split by department alone, where the list
    // is still empty, the department is the only key.
    if (c.departmentSplit != 0) keys << QStringLiteral("DEP") << QStringLiteral("DEP_NAME");
    frame_.setKeyColumns(keys);
    frame_.setSumColumns(1, {});
    QStringList sums;
    for (const char* s : kAmountLists) sums << QLatin1String(s);
    frame_.setSumColumns(2, sums);
    frame_.NeedRebuild = true;
    if (onLayoutChanged) onLayoutChanged();
}

// A view out of range is moved to the nearest valid one: with five views, 9 becomes 4 and -1
// becomes 0. Before show() only the choice is stored, as there are no columns to arrange yet.
void StatisticsReport::selectType(int view) {
    if (view != conditions.view) frame_.NeedRebuild = true;
    conditions.view = std::clamp(view, 0, viewCount() - 1);
    if (defined_) layoutView();
}

// May run before show(). In that case only the conditions and the hidden fields are set, and
// show() lays out the rest with them.
void StatisticsReport::loadUserData(const QString& text, int view) {
    ReadStatisticsSettings(text, std::clamp(view, 0, viewCount() - 1), conditions);
    frame_.InVisibleFlds = conditions.departmentSplit == 0 ? QStringLiteral("DEP;DEP_NAME") : QString();
    if (defined_) layoutView();
}

// Normalises the departments in `conditions` as well as in the text, so the window goes on with
// the same value that a later load would bring back.
void StatisticsReport::saveUserData(QString& text) {
    conditions.departments = DepartmentsForMode(conditions.departments.trimmed(), conditions.departmentMode);
    text = StatisticsSettingsText(conditions);
}

// Copies one condition into its control, recognised by the control's own name and not by the
// `name` argument. The shared department helper is asked first and ends the method when the
// control was one of its own.
void StatisticsReport::initValue(DialogControl& c, const QString& name) {
    Q_UNUSED(name);
    StatisticsConditions& k = conditions;
    if (InitDepartmentControl(frame_, c, k.departments, k.departmentMode)) return;
    if (c.is(QStringLiteral("CHK_INT"))) {
        c.checked = k.includeOpening;
    } else if (c.is(QStringLiteral("COMBODATE"))) {
        c.items = {text(10036), text(10037)};
        c.itemIndex = k.dateBasis;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        c.checked = k.includeSubordinates;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        c.text = k.currency;
    } else if (c.is(QStringLiteral("CHK_CURID"))) {
        c.checked = k.perCurrency;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        // The three captions must stand in the order of the approval values that makeTable()
        // tests: 0 takes every clearing line, 1 those whose bill has a checker, 2 those whose bill
        // has none. The two sides keep these captions in different text sets.
        const QString set = receivable() ? QStringLiteral("QENDE") : QStringLiteral("QENCD");
        const int first = receivable() ? 16000 : 11100;
        c.items.clear();
        for (int i = 0; i < 3; ++i) c.items << LoadFormResourceStr(ctx_, set, first + i);
        c.itemIndex = k.approval;
    } else if (c.is(QStringLiteral("CHK_UNCLS"))) {
        c.checked = k.listZero;
    } else if (c.is(QStringLiteral("CHK_CLS"))) {
        c.checked = k.listSettled;
    } else if (c.is(QStringLiteral("COMBOXDEP"))) {
        // The item index is stored directly as the split: 0 for none, 1 for rows by department
        // alone, 2 for the rows of the view divided further by department.
        c.items.clear();
        for (int i = 0; i < 3; ++i) c.items << LoadFormResourceStr(ctx_, QStringLiteral("QENAH"), 10081 + i);
        c.itemIndex = k.departmentSplit;
    }
}

// The counterpart of initValue(), called for one control at a time. A list without a selection has
// index -1, which the clamp turns into the first choice, so an invalid number never reaches the
// conditions.
void StatisticsReport::returnUser(DialogControl& c, const QString& name) {
    Q_UNUSED(name);
    StatisticsConditions& k = conditions;
    const auto index = [&](int hi) { return std::clamp(c.itemIndex, 0, hi); };
    // The branch is empty on purpose: the helper has already stored the value, yet the method must
    // still reach the test for the last control at its end.
    if (ReturnDepartmentControl(c, k.departments, k.departmentMode)) {
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        k.includeOpening = c.checked;
    } else if (c.is(QStringLiteral("COMBODATE"))) {
        k.dateBasis = index(1);
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        k.includeSubordinates = c.checked;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        k.currency = c.text.trimmed();
    } else if (c.is(QStringLiteral("CHK_CURID"))) {
        k.perCurrency = c.checked;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        k.approval = index(2);
    } else if (c.is(QStringLiteral("CHK_UNCLS"))) {
        k.listZero = c.checked;
    } else if (c.is(QStringLiteral("CHK_CLS"))) {
        k.listSettled = c.checked;
    } else if (c.is(QStringLiteral("COMBOXDEP"))) {
        const int split = index(2);
        // Only a real change lays the columns out again, because that makes the frame rebuild.
        if (split != k.departmentSplit) {
            k.departmentSplit = split;
            if (defined_) layoutView();
        }
    }
    // The period label follows the basis.
    if (&c == &frame_.dialogControls().last() && onLayoutChanged) onLayoutChanged();
}

// Reads the keys from the stored row, by column name. A column the table does not have, such as
// IDX_NO on the payable side, gives an empty key and no error. The keys are passed to
// StatisticsRowKeys by position, so their order here must follow that struct.
std::optional<QString> StatisticsReport::drillString(int row) const {
    const MMemTable& t = const_cast<StatisticsReport*>(this)->frame_.mainTable();
    if (row < 0 || row >= t.recordCount()) return std::nullopt;
    const auto v = [&](const char* f) {
        const int i = t.fieldIndex(QLatin1String(f));
        return i < 0 ? QString() : t.rowValue(row, i).toString();
    };
    StatisticsRowKeys k{v("CUS_NO"), v("SAL_NO"), v("IDX_NO"), v("AREA_NO"), v("DEP"), v("CUR_ID")};
    return StatisticsDrillString(side_, conditions, k);
}

bool StatisticsReport::drillOut(int row) {
    const MMemTable& t = frame_.mainTable();
    // Tests the row although drillString() does so too: after this test an empty result can only
    // come from a comma in one of the fields, and only that case deserves the message.
    if (row < 0 || row >= t.recordCount()) return false;
    const std::optional<QString> param = drillString(row);
    if (!param) {
        MessageDlg(text(19002), MsgDlgType::Information, mbOK);
        return false;
    }
    return RunDllProgram(receivable() ? QStringLiteral("QenAF") : QStringLiteral("QenBF"), *param);
}

// ---------------------------------------------------------------- the run

namespace {

// One group of the grouped statement, before members are merged into their heads.
struct RawGroup {
    // One row of the grouped statement. The codes are empty where the run does not keep that key.
    // The figures are opening (o), period (p), received (r) and the period's SD bills (sd); those
    // with an added "a" are the same sums taken from AMT instead of AMTN.
    QString cus, sal, dep, cur, idx;
    Decimal o, oa, p, pa, r, ra, sd, sda;
    bool twins = false, sdTwin = false;
};

// One row of the report. Several raw groups can fall into it, for instance the members of a
// customer group, or the categories of one department.
struct Group {
    QString cus, sal, dep, cur, idx, area;
    Decimal o, oa, p, pa, r, ra, sd, sda;
    bool twins = false, sdTwin = false;
    // Adds figures only; the codes stay those of the raw group that opened this one. They are
    // reliable only for the codes that are part of the view's key.
    void add(const RawGroup& g) {
        o += g.o, oa += g.oa, p += g.p, pa += g.pa, r += g.r, ra += g.ra, sd += g.sd, sda += g.sda;
        twins = twins || g.twins;
        sdTwin = sdTwin || g.sdTwin;
    }
};

// Expects the row to hold NAME and ENG_NAME in this order, as `nameAndEnglish` in makeTable() asks
// for them. A code that was not found comes as an empty row and gives an empty name.
QString nameByLanguage(const CompanyContext& ctx, const QVariantList& row) {
    // NAME, then ENG_NAME for English when it is filled.
    const QString name = row.value(0).toString(), eng = row.value(1).toString();
    return ctx.record.LanguageNo == 2 && !eng.trimmed().isEmpty() ? eng : name;
}

}  // namespace

// Runs the report in stages: check and normalise the conditions, build one statement, read its
// groups, merge them, look up names, write rows, set headings. The dates are checked before the
// tables are emptied, so a refused date leaves the previous result in place.
void StatisticsReport::makeTable() {
    statements_ = 0;
    QSqlDatabase db = ctx_.orvData();
    const Dialect d = ctx_.dialect();
    StatisticsConditions& c = conditions;
    const bool ar = receivable();
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();

    // The period: an empty end takes this month's, a date that cannot be read is refused.
    QString fromText = DateIsEmpty(c.periodFrom) ? QString() : c.periodFrom.trimmed();
    QString toText = DateIsEmpty(c.periodTo) ? QString() : c.periodTo.trimmed();
    for (const QString& t : {fromText, toText})
        if (!t.isEmpty() && !R_TWtoChina(ctx_, t).isValid()) {
            MessageDlg(text(19001).arg(t), MsgDlgType::Information, mbOK);
            Abort();
        }
    InitDateRangeTexts(ctx_, fromText, toText, QDate::currentDate());
    QDate from = R_TWtoChina(ctx_, fromText), to = R_TWtoChina(ctx_, toText);
    // Ends given in the wrong order are exchanged, then written back in the user's date format, so
    // the dialog, the heading and the drill-out show the period that was really used.
    if (to < from) std::swap(from, to);
    c.periodFrom = R_ChinaToTWData(ctx_, from);
    c.periodTo = R_ChinaToTWData(ctx_, to);
    // Compares the UTF-8 bytes, not the order of a locale. "B" to "A" becomes "A" to "B", while
    // "B" to "" stays, because an empty upper end leaves the range open.
    const auto order = [](QString& a, QString& b) {
        if (!b.isEmpty() && QByteArray(a.toUtf8()) > QByteArray(b.toUtf8())) std::swap(a, b);
    };
    if (partyRangeView()) order(c.rangeFrom, c.rangeTo);
    if (categoryView()) order(c.categoryFrom, c.categoryTo);
    if (onConditionsChanged) onConditionsChanged();
    report.emptyTable();
    graph.emptyTable();

    // The period is half open. For 1 to 31 May the bounds are 1 May 00:00 and 1 June 00:00, tested
    // with >= and <, so an entry at 15:30 on 31 May still counts.
    const QVariant B = at(from), E1 = at(to.addDays(1));
    const QString side = QString::number(int(side_)), other = ar ? QStringLiteral("2") : QStringLiteral("1");
    // The side as SQL text, for the places where ClearedItemOf() needs an expression and cannot
    // take a bound value. It comes from the enum, not from input.
    const QString sideLiteral = u'\'' + side + u'\'';
    const QString basis = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");
    const QString currency = c.currency.trimmed();
    const int places = ctx_.record.AmtPoint;
    const bool byDep = c.departmentSplit == 1;
    const bool twins = c.perCurrency;
    // Only the receivable party view asks for the SD figure from AMT; elsewhere neither the
    // statement nor the rows carry it.
    const bool sdTwin = ar && twins && c.view == 0;
    const bool category = categoryView();
    const bool area = areaView() && !byDep;
    // What the grouped statement keeps of each row.
    const bool needCus = !byDep && (c.view != 3 || !ar || area);
    const bool needSal = !byDep && (c.view == 1 || c.view == 2);
    const bool needDep = c.departmentSplit != 0;
    const bool needCur = twins;
    const bool needIdx = category && !byDep;

    // The statistics read "0000" in mode 0 as the one department of that code.
    const auto department = [&](const QString& field) {
        if (c.departmentMode == 0 && c.departments.trimmed() == QLatin1String(kAllDepartments))
            return AddInListCondition(field, c.departments.trimmed());
        return DepartmentConditionSql(ctx_, field, c.departments, c.departmentMode);
    };

    // Two parallel lists: parents[i] is the head of members[i]. The members are also used by the
    // range condition on the party in `filters`.
    QStringList members, parents;
    if (c.includeSubordinates) {
        ListCustomerGroupMembers(ctx_, members, parents, c.rangeFrom, c.rangeTo);
        ++statements_;
    }
    // The salesman view takes members into its range but does not merge them into their heads, so
    // each keeps a row of its own there.
    const bool rollUp = c.includeSubordinates && c.view != 1;

    // The conditions on a row: its own party `party`, and the item `g` it is or clears.
    const auto filters = [&](const QString& party, const QString& g) {
        Sql s;
        if (partyRangeView()) AddRangeCondition(s, members, party, c.rangeFrom, c.rangeTo, c.includeSubordinates);
        if (areaView() && !c.areas.trimmed().isEmpty()) {
            QStringList items;
            // An empty code in the list asks for parties without an area and is replaced by the
            // null marker, since an empty item would not say so.
            for (const QString& code : SplitCodeList(c.areas))
                items << DisplayItem(code.isEmpty() ? QLatin1String(kIsNullItem) : code, {});
            Sql list(QStringLiteral("1 = 1"));
            AddListConditionSql(list, items, party, QStringLiteral("CUS_NO"), QStringLiteral("CUS_ARE"), QStringLiteral("CUST"));
            s.add(QStringLiteral(" AND (")).add(list).add(QStringLiteral(")"));
        }
        if (c.view == 1 && !c.salesmen.trimmed().isEmpty()) s.add(AddEqualsAnyCondition(g + QStringLiteral(".SAL_NO"), SplitCodeList(c.salesmen)));
        if (!currency.isEmpty()) s.add(QStringLiteral(" AND %1.CUR_ID = ?").arg(g), {currency});
        s.add(department(g + QStringLiteral(".DEP")));
        return s;
    };
    // The lines need their item only for its fields (keys, filters) and its settled test.
    const bool dropSettled = !c.listSettled && c.approval != 2;
    // When this is false the join to MF_ARP is left out and the alias of the line stands in for
    // the item. That works only because no item field is read in that case. A new key or filter on
    // an item field must be added to this test, or the statement would look for the field in the
    // line's table.
    const bool lineNeedsItem = needSal || needDep || needCur || category || (c.view == 1 && !c.salesmen.trimmed().isEmpty()) ||
                               !currency.isEmpty() || !department(QStringLiteral("G.DEP")).isEmpty() ||
                               dropSettled;

    // The middle category of an item's source bill: the category of its first line whose product
    // lies in the range; null for a bill kind of no family or a bill without such a line.
    const auto categoryOf = [&](const QString& g) {
        Sql range;
        if (!c.categoryFrom.isEmpty() && !c.categoryTo.isEmpty())
            range = Sql(QStringLiteral(" AND P.IDX1 >= ? AND P.IDX1 <= ?"), {c.categoryFrom, c.categoryTo});
        else if (!c.categoryFrom.isEmpty())
            range = Sql(QStringLiteral(" AND P.IDX1 >= ?"), {c.categoryFrom});
        else if (!c.categoryTo.isEmpty())
            range = Sql(QStringLiteral(" AND P.IDX1 <= ? AND P.IDX1 IS NOT NULL AND P.IDX1 <> ''"), {c.categoryTo});
        struct Family {
            QString kinds, table, match;
        };
        const Family families[] = {
            {QStringLiteral("'SA', 'SB', 'SD', 'PC', 'PB', 'PD'"), QStringLiteral("TF_PSS"), QStringLiteral("L.PS_ID = %1.BIL_ID AND L.PS_NO = %1.BIL_NO")},
            {QStringLiteral("'LN', 'LB', 'BN', 'BB'"), QStringLiteral("TF_BLN"), QStringLiteral("L.BL_ID = %1.BIL_ID AND L.BL_NO = %1.BIL_NO")},
            {QStringLiteral("'LZ'"), QStringLiteral("TF_LZ"), QStringLiteral("L.LZ_NO = %1.BIL_NO")},
            {QStringLiteral("'TB'"), QStringLiteral("TF_TB"), QStringLiteral("L.TB_NO = %1.BIL_NO")},
            {QStringLiteral("'TC'"), QStringLiteral("TF_TC"), QStringLiteral("L.TC_NO = %1.BIL_NO")},
        };
        // Two kinds of blank have to stay apart. A line whose product has no category gives '',
        // which is a group of its own, while NULL means no matching line and is dropped later. For
        // a range of 10 to 20 and a bill with categories 05, 15 and 18 in line order, the result
        // is 15.
        Sql s(QStringLiteral("CASE"));
        for (const Family& f : families) {
            // The match text has a %1 of its own for the item's alias, so it is filled in
            // separately and then appended.
            s.add(QStringLiteral(" WHEN %1.BIL_ID IN (%2) THEN (SELECT COALESCE(P.IDX1, '') FROM %3 L LEFT JOIN PRDT P ON P.PRD_NO = L.PRD_NO WHERE ")
                      .arg(g, f.kinds, f.table) +
                  f.match.arg(g));
            s.add(range).add(QStringLiteral(" ORDER BY L.ITM") + d.limit(1) + QStringLiteral(")"));
        }
        return s.add(QStringLiteral(" END"));
    };
    const auto opening = [&](const QString& g) {
        return OpeningItemCondition(g, basis, B);
    };
    const auto period = [&](const QString& g) {
        return Sql(QStringLiteral("(%1.OPN_ID = '2' AND %1.%2 >= ? AND %1.%2 < ?)").arg(g, basis), {B, E1});
    };
    // Settled: an item not of zero whose lines up to the end of the period (an opening item) or
    // within it (a period item) clear it whole. K holds those sums by the item's key.
    const auto settled = [&](const QString& g, const QString& k) {
        Sql s(QStringLiteral("(CASE WHEN NOT %1 AND (").arg(d.isZero(g + QStringLiteral(".AMTN"), places)));
        if (c.includeOpening) {
            s.add(QStringLiteral("("))
                .add(opening(g))
                .add(QStringLiteral(" AND %1)").arg(d.isZero(d.minus(d.minus(g + QStringLiteral(".AMTN"), QStringLiteral("COALESCE(%1.NB, 0)").arg(k)),
                                                                         QStringLiteral("COALESCE(%1.NP, 0)").arg(k)),
                                                                 places)))
                .add(QStringLiteral(" OR "));
        }
        s.add(QStringLiteral("(")).add(period(g)).add(QStringLiteral(" AND %1)").arg(
            d.isZero(d.minus(g + QStringLiteral(".AMTN"), QStringLiteral("COALESCE(%1.NP, 0)").arg(k)), places)));
        return s.add(QStringLiteral(") THEN 1 ELSE 0 END = 0)"));
    };

    Sql sql;
    if (dropSettled) {
        // NB sums what was cleared before the period, NP what was cleared within it; a line
        // without a date counts as before. The approval choice plays no part here, so under
        // approval 1 unapproved lines also help to settle an item. The bound values must stay in
        // the order of the question marks: B, then B and E1.
        sql.add(QStringLiteral("WITH K AS (SELECT L.OPN_ID, L.ARP_NO, %1 AS NB, %2 AS NP FROM (")
                    .arg(d.sum(QStringLiteral("CASE WHEN L.D < ? OR L.D IS NULL THEN L.AMTN_CLS END")),
                         d.sum(QStringLiteral("CASE WHEN L.D >= ? AND L.D < ? THEN L.AMTN_CLS END"))),
                {B, B, E1});
        const ClearedItem tc = ClearedItemOf(QStringLiteral("T.ARP_OPN_ID"), QStringLiteral("T.RP_ID"), QStringLiteral("T.ARP_NO"), QStringLiteral("OI"));
        // The lines of TF_QEN2 are read under the other side's RP_ID although they clear items of
        // this side. The item's side therefore has to be given as a literal here, where the other
        // two tables can use their own column.
        const ClearedItem tf = ClearedItemOf(QStringLiteral("T.OPN_ID"), sideLiteral, QStringLiteral("T.ARP_NO"), QStringLiteral("OI"));
        const ClearedItem cl = ClearedItemOf(QStringLiteral("T.ARP_OPN_ID"), QStringLiteral("T.ARP_ID"), QStringLiteral("T.ARP_NO"), QStringLiteral("OI"));
        sql.add(QStringLiteral("SELECT %1 AS OPN_ID, T.ARP_NO, T.RP_DD AS D, T.AMTN_CLS FROM TC_QEN T%2 WHERE T.RP_ID = ? "
                               "AND T.ARP_NO IS NOT NULL UNION ALL SELECT %3, T.ARP_NO, T.RP_DD, T.AMTN_CLS FROM TF_QEN2 T%4 "
                               "WHERE T.RP_ID = ? UNION ALL SELECT %5, T.ARP_NO, T.CLS_DD, T.AMTN_CLS FROM TF_CLS T%6 "
                               "WHERE T.ARP_ID = ? AND T.ARP_NO IS NOT NULL) L GROUP BY L.OPN_ID, L.ARP_NO) ")
                    .arg(tc.flag, tc.join, tf.flag, tf.join, cl.flag, cl.join),
                {side, other, side});
        // The settled items themselves, few, which every part leaves out by their key.
        sql.add(QStringLiteral(", S AS (SELECT T.OPN_ID, T.ARP_NO FROM MF_ARP T JOIN K ON K.OPN_ID = T.OPN_ID AND K.ARP_NO = T.ARP_NO "
                               "WHERE T.ARP_ID = ?"),
                {side});
        if (!currency.isEmpty()) sql.add(QStringLiteral(" AND T.CUR_ID = ?"), {currency});
        sql.add(QStringLiteral(" AND NOT ")).add(settled(QStringLiteral("T"), QStringLiteral("K"))).add(QStringLiteral(") "));
    }
    // The keys and figures the run keeps; the others are not carried through the grouping.
    QStringList keyNames, measures{QStringLiteral("O"), QStringLiteral("P"), QStringLiteral("R")};
    if (needCus) keyNames << QStringLiteral("CUS");
    if (needSal) keyNames << QStringLiteral("SAL");
    if (needDep) keyNames << QStringLiteral("DEP");
    if (needCur) keyNames << QStringLiteral("CUR");
    // The category is kept even with the split by department alone, where no row shows it, because
    // rows without a category are left out by testing this column. The extra groups are merged by
    // department after reading.
    if (category) keyNames << QStringLiteral("IDX");
    if (twins) measures << QStringLiteral("OA") << QStringLiteral("PA") << QStringLiteral("RA");
    if (ar) measures << QStringLiteral("SD");
    if (sdTwin) measures << QStringLiteral("SDA");
    // One branch of the union: its keys, then its figures (NULL where it has none).
    const auto branch = [&](const QString& party, const QString& g, const QHash<QString, Sql>& figures) {
        Sql s(QStringLiteral("SELECT "));
        const auto key = [&](const QString& name) {
            // Null and empty codes are made one, otherwise a party or department without a code
            // would appear as two groups. The category is left alone, as its NULL has a meaning.
            if (name == u"CUS") return Sql(QStringLiteral("COALESCE(%1, '')").arg(party));
            if (name == u"SAL") return Sql(QStringLiteral("COALESCE(%1.SAL_NO, '')").arg(g));
            if (name == u"DEP") return Sql(QStringLiteral("COALESCE(%1.DEP, '')").arg(g));
            if (name == u"CUR") return Sql(QStringLiteral("COALESCE(%1.CUR_ID, '')").arg(g));
            return categoryOf(g);
        };
        QStringList all = keyNames + measures;
        for (int i = 0; i < all.size(); ++i) {
            if (i) s.add(QStringLiteral(", "));
            const bool isKey = i < keyNames.size();
            s.add(isKey ? key(all[i]) : figures.value(all[i], Sql(QStringLiteral("CAST(NULL AS NUMERIC)"))));
            s.add(QStringLiteral(" AS ") + all[i]);
        }
        return s;
    };
    // Has no ELSE, so a row outside the condition gives NULL and the sum skips it.
    const auto when = [&](const Sql& cond, const QString& value) {
        Sql s(QStringLiteral("CASE WHEN "));
        return s.add(cond).add(QStringLiteral(" THEN %1 END").arg(value));
    };
    sql.add(QStringLiteral("SELECT "));
    // The outer select always has thirteen columns, five keys and then eight figures, with '' or
    // NULL for those not kept. The reading loop can thus use fixed positions in every view.
    for (const QString& k : QStringList{QStringLiteral("CUS"), QStringLiteral("SAL"), QStringLiteral("DEP"), QStringLiteral("CUR"), QStringLiteral("IDX")})
        sql.add((keyNames.contains(k) ? QStringLiteral("U.") + k : QStringLiteral("''")) + QStringLiteral(" AS ") + k + QStringLiteral(", "));
    const QStringList allMeasures{"O", "OA", "P", "PA", "R", "RA", "SD", "SDA"};
    for (int i = 0; i < allMeasures.size(); ++i)
        sql.add((i ? QStringLiteral(", ") : QString()) +
                (measures.contains(allMeasures[i]) ? d.sum(QStringLiteral("U.") + allMeasures[i]) : QStringLiteral("NULL")) +
                QStringLiteral(" AS ") + allMeasures[i]);
    sql.add(QStringLiteral(" FROM ("));
    bool first = true;
    const auto unionAll = [&] {
        if (!first) sql.add(QStringLiteral(" UNION ALL "));
        first = false;
    };
    // The items: the opening ones and those of the period (none for unapproved clearings only).
    if (c.approval != 2) {
        unionAll();
        QHash<QString, Sql> f;
        if (c.includeOpening) {
            f.insert(QStringLiteral("O"), when(opening("A"), QStringLiteral("A.AMTN")));
            f.insert(QStringLiteral("OA"), when(opening("A"), QStringLiteral("A.AMT")));
        }
        f.insert(QStringLiteral("P"), when(period("A"), QStringLiteral("A.AMTN")));
        f.insert(QStringLiteral("PA"), when(period("A"), QStringLiteral("A.AMT")));
        // The SD bills of the period, as positive amounts. They are an additional figure: the same
        // items are also part of P, with their own sign, so SD does not enter the closing balance.
        Sql sd = period("A");
        sd.add(QStringLiteral(" AND A.BIL_ID = 'SD'"));
        f.insert(QStringLiteral("SD"), when(sd, QStringLiteral("ABS(A.AMTN)")));
        // Narrows the same condition further, so it has to follow the insertion of SD, which must
        // also count items without a currency.
        sd.add(QStringLiteral(" AND COALESCE(A.CUR_ID, '') <> ''"));
        f.insert(QStringLiteral("SDA"), when(sd, QStringLiteral("ABS(A.AMT)")));
        sql.add(branch(QStringLiteral("A.CUS_NO"), QStringLiteral("A"), f));
        sql.add(QStringLiteral(" FROM MF_ARP A"));
        // Together with the IS NULL test below, this join keeps exactly the items that are not in
        // S.
        if (dropSettled) sql.add(QStringLiteral(" LEFT JOIN S SA ON SA.OPN_ID = A.OPN_ID AND SA.ARP_NO = A.ARP_NO"));
        // Amounts are stored rounded: an item of 0 is exactly 0.
        sql.add(QStringLiteral(" WHERE A.ARP_ID = ? AND A.AMTN <> 0 AND ("), {side});
        if (c.includeOpening) sql.add(opening("A")).add(QStringLiteral(" OR "));
        sql.add(period("A")).add(QStringLiteral(")"));
        if (dropSettled) sql.add(QStringLiteral(" AND SA.ARP_NO IS NULL"));
        sql.add(filters(QStringLiteral("A.CUS_NO"), QStringLiteral("A")));
    }
    // The three kinds of clearing line: before the period into the opening, within it received.
    struct LineTable {
        // sideField and sideValue select the lines; opnField and dateField name the columns that
        // differ by table. head is the rest of an EXISTS query on the bill of the line, complete
        // with its WHERE, so callers continue it with AND.
        QString table, sideField, sideValue, opnField, dateField, head;
    };
    const LineTable lines[] = {
        {QStringLiteral("TC_QEN"), QStringLiteral("RP_ID"), side, QStringLiteral("ARP_OPN_ID"), QStringLiteral("RP_DD"),
         QStringLiteral("TF_QEN B WHERE B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO AND B.ITM = A.ITM")},
        {QStringLiteral("TF_QEN2"), QStringLiteral("RP_ID"), other, QStringLiteral("OPN_ID"), QStringLiteral("RP_DD"),
         QStringLiteral("TF_QEN B WHERE B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO AND B.ITM = A.ITM")},
        {QStringLiteral("TF_CLS"), QStringLiteral("ARP_ID"), side, QStringLiteral("ARP_OPN_ID"), QStringLiteral("CLS_DD"),
         QStringLiteral("MF_CLS B WHERE B.RP_ID = A.RP_ID AND B.CLS_NO = A.CLS_NO")},
    };
    for (const LineTable& t : lines) {
        unionAll();
        // A line without a date can belong to no period and is counted as earlier, just as in K.
        // The two tests must agree, or an item could be settled there and still show a balance
        // here.
        const Sql before(QStringLiteral("(A.%1 < ? OR A.%1 IS NULL)").arg(t.dateField), {B});
        const Sql within(QStringLiteral("(A.%1 >= ? AND A.%1 < ?)").arg(t.dateField), {B, E1});
        const QString g = lineNeedsItem ? QStringLiteral("G") : QStringLiteral("A");
        QHash<QString, Sql> f;
        // Clearings before the period lower the opening balance. An item of 100 with 30 cleared
        // earlier and 20 in the period gives O = 100 - 30 = 70 and R = 20, so the closing balance
        // is 50.
        if (c.includeOpening) {
            f.insert(QStringLiteral("O"), when(before, QStringLiteral("-A.AMTN_CLS")));
            f.insert(QStringLiteral("OA"), when(before, QStringLiteral("-A.AMT_CLS")));
        }
        f.insert(QStringLiteral("R"), when(within, QStringLiteral("A.AMTN_CLS")));
        f.insert(QStringLiteral("RA"), when(within, QStringLiteral("A.AMT_CLS")));
        sql.add(branch(QStringLiteral("A.CUS_NO"), g, f));
        sql.add(QStringLiteral(" FROM %1 A").arg(t.table));
        // A line is given at most its one item through the flag found by ClearedItemOf(), so the
        // join does not count its amount twice. The line stays even when no item is found, with
        // empty item fields, unless a filter on the item removes it.
        if (lineNeedsItem) {
            const ClearedItem item = ClearedItemOf(QStringLiteral("A.") + t.opnField, sideLiteral, QStringLiteral("A.ARP_NO"), QStringLiteral("OI"));
            sql.add(item.join + QStringLiteral(" LEFT JOIN MF_ARP G ON G.ARP_ID = ? AND G.OPN_ID = %1 AND G.ARP_NO = A.ARP_NO").arg(item.flag), {side});
        }
        // Clearings of a settled item have to go along with the item. If only the item were left
        // out, its clearings would remain and pull the balance below zero.
        if (dropSettled) sql.add(QStringLiteral(" LEFT JOIN S SG ON SG.OPN_ID = G.OPN_ID AND SG.ARP_NO = G.ARP_NO"));
        sql.add(QStringLiteral(" WHERE A.%1 = ? AND A.AMTN_CLS <> 0").arg(t.sideField), {t.sideValue});
        // Without the opening balance, earlier lines have no figure to go into, so only those of
        // the period are read.
        if (c.includeOpening) sql.add(QStringLiteral(" AND (A.%1 < ? OR A.%1 IS NULL)").arg(t.dateField), {E1});
        else sql.add(QStringLiteral(" AND ")).add(within);
        // The approval is recorded on the head bill, not on the line. An empty CHK_MAN means the
        // same as NULL, so both choices test for the two.
        if (c.approval == 1) sql.add(QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> '')").arg(t.head));
        if (c.approval == 2) sql.add(QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 AND (B.CHK_MAN IS NULL OR B.CHK_MAN = ''))").arg(t.head));
        if (dropSettled) sql.add(QStringLiteral(" AND SG.ARP_NO IS NULL"));
        sql.add(filters(QStringLiteral("A.CUS_NO"), g));
    }
    sql.add(QStringLiteral(") U"));
    // A row of the category view without a category is left out.
    if (category) sql.add(QStringLiteral(" WHERE U.IDX IS NOT NULL"));
    QStringList groupBy;
    for (const QString& k : keyNames) groupBy << QStringLiteral("U.") + k;
    sql.add(QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", ")));

    std::vector<RawGroup> raw;
    {
        MQuery q(ctx_.orvDataName());
        q.setSql(sql);
        // Columns that are not kept are a bare NULL and have no number type of their own, so the
        // type of each figure is stated before the rows are read.
        for (const char* f : {"O", "OA", "P", "PA", "R", "RA", "SD", "SDA"}) q.setFieldType(QLatin1String(f), FieldType::Decimal);
        ProgressPass pass(frame_.progress(), 0, 500);
        const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
        const auto dv = [](const DataSet& r, int i) { return Decimal::fromVariant(r.value(i)); };
        ++statements_;
        q.forEachRow([&](const DataSet& r) {
            RawGroup g;
            g.cus = r.value(0).toString(), g.sal = r.value(1).toString(), g.dep = r.value(2).toString();
            g.cur = r.value(3).toString(), g.idx = r.value(4).toString();
            // Gives the user a way to stop: when the progress pass says no, the run is given up
            // before any report row is written.
            if (!pass.step(progressText + g.cus)) Abort();
            g.o = dv(r, 5), g.oa = dv(r, 6), g.p = dv(r, 7), g.pa = dv(r, 8), g.r = dv(r, 9), g.ra = dv(r, 10);
            g.sd = dv(r, 11), g.sda = dv(r, 12);
            g.twins = twins;
            g.sdTwin = sdTwin;
            raw.push_back(std::move(g));
        });
    }

    // Names in batches; the area is the row's own party's, the key its group head.
    QStringList parties;
    for (const RawGroup& g : raw) parties << g.cus;
    // The heads are looked up as well, since a head may have no row of its own and still gives its
    // name to the merged one.
    for (const QString& p : parents) parties << p;
    parties.removeDuplicates();
    QHash<QString, QVariantList> cust;
    if (needCus) {
        // The order of these fields is relied on further down by index: 0 short name, 1 name, 2
        // area, 3 ID_CODE, 4 bank.
        BatchLookup lookup(db, QStringLiteral("CUST"), QStringLiteral("CUS_NO"),
                           {QStringLiteral("SNM"), QStringLiteral("NAME"), QStringLiteral("CUS_ARE"), QStringLiteral("ID_CODE"),
                            QStringLiteral("BANK_NO")});
        cust = lookup.fetch(parties);
        statements_ += lookup.statementsRun();
    }
    QHash<QString, QString> headOf;
    if (rollUp)
        for (int i = 0; i < members.size(); ++i) headOf.insert(members[i], parents.value(i));

    std::map<QString, Group> groups;  // in the order of the view's keys
    // Keeps joined codes apart, so that "A" with "B1" and "AB" with "1" are different keys. It
    // also sorts below printable characters, so all rows of "A" come before those of "A1".
    const QChar sep(0x1f);
    for (const RawGroup& g : raw) {
        Group k;
        if (needCus) {
            // A member takes the code of its head: members with 10 and 5 become one row of 15
            // under the head. The area is still read from the member itself, so a head whose
            // members lie in two areas gets a row in each.
            k.cus = headOf.value(g.cus, g.cus);
            if (area) k.area = cust.value(g.cus).value(2).toString();
        }
        k.sal = g.sal, k.dep = g.dep, k.cur = g.cur, k.idx = g.idx;
        QStringList key;
        if (!byDep) {
            if (c.view == 1) key << k.sal << k.cus;
            else if (c.view == 2) key << k.cus << k.sal;
            else if (category) key << k.idx;
            else if (area) key << k.area << k.cus;
            else key << k.cus;
        }
        // Appended in every view; where they are not kept both are empty and do not affect the
        // grouping or the order.
        key << k.dep << k.cur;
        auto it = groups.find(key.join(sep));
        if (it == groups.end()) it = groups.emplace(key.join(sep), k).first;
        it->second.add(g);
    }

    QStringList salesmen, deps, areas, categories, banks;
    for (const auto& [key, g] : groups) {
        salesmen << g.sal, deps << g.dep, areas << g.area, categories << g.idx;
        banks << cust.value(g.cus).value(4).toString();
    }
    // Reads a table of names only when the view shows it. Otherwise the result is empty and later
    // lookups in it give blank names.
    const auto fetch = [&](bool need, const QString& table, const QString& keyField, const QStringList& fields, const QStringList& codes) {
        if (!need) return QHash<QString, QVariantList>();
        BatchLookup lookup(db, table, keyField, fields);
        const QHash<QString, QVariantList> out = lookup.fetch(codes);
        statements_ += lookup.statementsRun();
        return out;
    };
    const QStringList nameAndEnglish{QStringLiteral("NAME"), QStringLiteral("ENG_NAME")};
    const auto salNames = fetch(needSal, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), nameAndEnglish, salesmen);
    const auto depNames = fetch(needDep, QStringLiteral("DEPT"), QStringLiteral("DEP"), nameAndEnglish, deps);
    const auto areaNames = fetch(area, QStringLiteral("AREA"), QStringLiteral("AREA_NO"), {QStringLiteral("NAME")}, areas);
    const auto idxNames = fetch(needIdx, QStringLiteral("INDX"), QStringLiteral("IDX_NO"), {QStringLiteral("NAME")}, categories);
    const auto bankNames = fetch(needCus, QStringLiteral("BANK"), QStringLiteral("BNK_NO"), {QStringLiteral("NAME")}, banks);

    // The rows, and four graph rows of each with a label of its own.
    GraphTableWriter graphRows(graph);
    const int labelSize = ar ? 60 : 30;
    QSet<QString> labels;
    const QString series[] = {text(10055), text(10056), text(10057), text(10058)};
    // Rounds before the comparison, so a remainder below the shown decimals counts as zero.
    const auto zero = [&](const Decimal& v) { return v.round(places).isZero(); };
    ProgressPass pass(frame_.progress(), int(groups.size()), 200);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    ResultRowWriter out(report);
    report.disableControls();
    graph.disableControls();
    for (const auto& [key, g] : groups) {
        if (!pass.step(progressText + g.cus + u' ' + g.sal)) Abort();
        // Opening plus new items less clearings, for example 70 + 50 - 20 = 100.
        const Decimal closing = g.o + g.p - g.r;
        // Two separate rules. A balance of zero is hidden unless the user asked for it, as with
        // 100 opened and 100 received. A row with nothing in any of the three figures is left out
        // even then.
        if (!c.listZero && zero(closing)) continue;
        if (zero(g.o) && zero(g.p) && zero(g.r)) continue;
        out.begin();
        QString snm, sal, idx, areaName, dep;
        if (!byDep) {
            if (needSal) {
                out.set("SAL_NO", g.sal);
                sal = DisplayText(ctx_, nameByLanguage(ctx_, salNames.value(g.sal)));
                out.set("SAL_NAME", sal);
            }
            if (needIdx) {
                out.set("IDX_NO", g.idx);
                idx = DisplayText(ctx_, idxNames.value(g.idx).value(0).toString());
                out.set("IDX_NAME", idx);
            }
            if (area) {
                out.set("AREA_NO", g.area);
                areaName = DisplayText(ctx_, areaNames.value(g.area).value(0).toString());
                out.set("AREA_NAME", areaName);
            }
            if (needCus) {
                out.set("CUS_NO", g.cus);
                // A party missing from CUST still gets its row, with the number but without names.
                // Its graph label then starts with the bracketed code.
                if (const auto it = cust.constFind(g.cus); it != cust.constEnd()) {
                    snm = DisplayText(ctx_, it->value(0).toString());
                    out.set("CUS_SNM", snm);
                    out.set("CUS_NAME", DisplayText(ctx_, it->value(1).toString()));
                    out.set("ID_CODE", it->value(3).toString());
                    const QString bank = it->value(4).toString();
                    if (!bank.isEmpty()) out.set("BNK_NAME", DisplayText(ctx_, bankNames.value(bank).value(0).toString()));
                }
            }
        }
        out.set("AMTN_NO_INT", dec(g.o));
        out.set("AMTN", dec(g.p));
        out.set("AMTN_RCV", dec(g.r));
        out.set("AMTN_NO", dec(closing));
        // The payable table has no such column, and set() would throw, hence the test for the
        // side.
        if (ar) out.set("AMTN_SD", dec(g.sd));
        if (twins) {
            out.set("CUR_ID", g.cur);
            out.set("AMT_NO_INT", dec(g.oa));
            out.set("AMT", dec(g.pa));
            out.set("AMT_RCV", dec(g.ra));
            out.set("AMT_NO", dec(g.oa + g.pa - g.ra));
            if (sdTwin) out.set("AMT_SD", dec(g.sda));
        } else if (!currency.isEmpty()) {
            out.set("CUR_ID", currency);
        }
        if (needDep) {
            out.set("DEP", g.dep);
            dep = DisplayText(ctx_, nameByLanguage(ctx_, depNames.value(g.dep)));
            out.set("DEP_NAME", dep);
        }
        out.end();

        const auto named = [](const QString& name, const QString& code) { return name + u'(' + code + u')'; };
        QString label;
        if (byDep) label = named(dep, g.dep) + QStringLiteral("  ");
        else {
            if (c.view == 0) label = named(snm, g.cus) + (twins ? u'+' + g.cur : QString());
            else if (c.view == 1) label = named(snm, g.cus) + u'+' + named(sal, g.sal);
            else if (c.view == 2) label = named(sal, g.sal) + u'+' + named(snm, g.cus);
            else if (category) label = named(idx, g.idx);
            else label = named(areaName, g.area) + u'+' + named(snm, g.cus);
            if (c.departmentSplit == 2) label += named(dep, g.dep) + QStringLiteral("  ");
        }
        // Two rows never share a label: the currency, then a number, tell them apart.
        label = label.left(labelSize);
        // The party view already has the currency in its label, so it is added only for the
        // others. If the label is full, the cut removes it again and the numbering below takes
        // over.
        if (labels.contains(label) && twins && !(c.view == 0 && !byDep)) label = (label + u'+' + g.cur).left(labelSize);
        for (int n = 2; labels.contains(label); ++n) {
            const QString suffix = QStringLiteral("#%1").arg(n);
            // Shortens the label first to make room for the number: a label of 60 characters is
            // cut to 58 before "#2" is added, so it never outgrows its field.
            label = label.left(labelSize - int(suffix.size())) + suffix;
        }
        labels.insert(label);
        // Must stand in the order of `series`: opening, period, received, closing.
        const Decimal values[] = {g.o, g.p, g.r, closing};
        for (int i = 0; i < 4; ++i) graphRows.add(series[i], label, values[i]);
    }
    report.first();
    report.enableControls();
    graph.enableControls();

    // Headings: the period, the view's condition, the party range of the area view.
    SharedTables& shared = sharedTables(ctx_);
    const QString range = FormatCodeAndName(ctx_, shared.table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.rangeFrom, c.rangeTo);
    // The views use two or three headings. Clearing all three first keeps the third line of the
    // area view from staying behind when another view is run.
    for (int i = 1; i <= 3; ++i) frame_.setHeading(i, {});
    frame_.setHeading(1, periodLabel() + u':' + c.periodFrom + QStringLiteral(" ~ ") + c.periodTo);
    if (c.view == 1) {
        frame_.setHeading(2, text(12003) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.salesmen));
    } else if (category) {
        // With both ends empty a general caption takes the place of the range; with one end given,
        // the other side of the dash stays blank.
        const QString cats = c.categoryFrom.isEmpty() && c.categoryTo.isEmpty()
                                 ? LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010)
                                 : c.categoryFrom + QStringLiteral(" - ") + c.categoryTo;
        frame_.setHeading(2, text(10005) + QStringLiteral(": ") + cats);
    } else if (areaView()) {
        frame_.setHeading(2, LoadFormResourceStr(ctx_, QStringLiteral("INVCG"), 10137) + u':' + CodeListHeading(ctx_, CodeKind::Area, c.areas));
        frame_.setHeading(3, text(12002) + u':' + range);
    } else {
        frame_.setHeading(2, text(12002) + u':' + range);
    }
}

}  // namespace qen
