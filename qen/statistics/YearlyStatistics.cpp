/*
 * Builds a one-year table with, per customer, salesman, department or customer with area, the
 * balance brought forward, the amounts billed and collected in each chosen month, their totals and
 * the closing balance. The conditions are shared state: they are loaded from the settings text or
 * a dialog and normalized by orderMonths, which also keeps the field captions and the visible
 * columns in step with them. makeTable then runs one grouped statement over the items and three
 * tables of clearing lines, holds the rows in memory, reads the names in batches and writes the
 * result rows and headings. The table must be defined before it is filled, which orderMonths sees
 * to.
 */
#include "statistics/YearlyStatistics.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>

#include "BatchLookup.h"
#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "SqlDataSets.h"
#include "statistics/ClearedItem.h"
#include "statistics/ResultRowWriter.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/SharedTables.h"

namespace qen {

namespace {
// Gives a value only when the whole trimmed text is an integer: " 07 " gives 7, while "", "3.5"
// and "5x" give nothing, so callers can tell a missing entry from a zero.
std::optional<int> whole(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QString field(const char* kind, int month) { return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(month); }
// The totals use the month slot after December, so field("AMTN_S", 13) names the total and the
// loops from 1 to kTotals cover months and total alike.
constexpr int kTotals = 13;
}  // namespace

// Writes type, currency and approval in the order ReadYearlySettings splits them, for example
// "2,USD,1". The year, months, codes and customer range are not part of the text.
QString YearlySettingsText(const YearlyConditions& c) {
    return QStringLiteral("%1,%2,%3").arg(c.type).arg(c.currency.trimmed()).arg(c.approval);
}

// The type is taken from the argument, and the first field of the text is ignored. Currency and
// approval are reset first, so a text without a comma leaves no value of an earlier setting
// behind. An approval outside 0 to 2 falls back to 0: "2,USD,7" gives USD and approval 0. The
// year, months and code lists stay as they are.
void ReadYearlySettings(const QString& text, int type, YearlyConditions& c) {
    c.type = type;
    c.currency.clear();
    c.approval = 0;
    if (!text.contains(u',')) return;
    const QStringList f = text.split(u',');
    c.currency = f.value(1).trimmed();
    const auto a = whole(f.value(2));
    c.approval = a && *a >= 0 && *a <= 2 ? *a : 0;
}

// Returns a positive whole number without padding or blanks. Anything else becomes the current
// year, counted in the ROC calendar where the company uses it, so the result is in the same
// calendar the user types in.
QString NormalizedYear(const CompanyContext& ctx, const QString& year) {
    const auto y = whole(year);
    if (y && *y > 0) return QString::number(*y);
    const int now = QDate::currentDate().year();
    return QString::number(UsesRocCalendar(ctx) ? RocYear(now) : now);
}

// A month outside 1 to 12, or no number at all, becomes the outer end of the year: "13" gives "1"
// as the lower month and "12" as the upper one. "03" becomes "3", which lets wholeYear compare the
// results as text.
QString NormalizedMonth(const QString& month, bool to) {
    const auto m = whole(month);
    if (m && *m >= 1 && *m <= 12) return QString::number(*m);
    return to ? QStringLiteral("12") : QStringLiteral("1");
}

YearlyStatisticsReport::YearlyStatisticsReport(CompanyContext& ctx, QObject* parent)
    : FrameReport(ctx, QStringLiteral("QENBK"), parent) {
    frame_.ReportTypeID = 10070;
    // Four types match the range 0 to 3 to which selectType and loadUserData clamp. Another type
    // needs both changed, along with the branches on c.type, whose last case takes whatever is
    // left.
    frame_.ReportTypeCount = 4;
    frame_.F2LabelsID = 11001;
    frame_.ProgramCode = rightsCode();
    frame_.F12SwitchTable = {QStringLiteral("CUS_SNM;CUS_NO"), QStringLiteral("DNAME;DEP"), QStringLiteral("SNAME;SAL_NO"),
                             QStringLiteral("AREA_NO;AREA_NAME")};
    // The last part of each entry is the control name that initValue and returnUser test for, so a
    // renamed control must be renamed in both methods too.
    frame_.F2LabelToolFunctionID = {QStringLiteral("1.幣別,Tedit,CurIDQWin,CURID_EDIT"), QStringLiteral("2.審核列示,TCOMBOBOX,COMBOCHK")};
    conditions.year = NormalizedYear(ctx_, {});
}

YearlyStatisticsReport::~YearlyStatisticsReport() = default;

QString YearlyStatisticsReport::windowCaption() const {
    return text(10000) + u'(' + frame_.typeCaption(conditions.type) + u')';
}
// Normalizes the months itself, so it may be called before orderMonths; empty months count as the
// whole year.
bool YearlyStatisticsReport::wholeYear() const {
    return NormalizedMonth(conditions.monthFrom, false) == u"1" && NormalizedMonth(conditions.monthTo, true) == u"12";
}

void YearlyStatisticsReport::show() {
    orderMonths();
}

// Normalizes both months and puts them in ascending order, so later code can loop from monthFrom
// to monthTo. The comparison is numeric because as text "10" would sort before "9"; 9 to 3 becomes
// 3 to 9.
void YearlyStatisticsReport::orderMonths() {
    YearlyConditions& c = conditions;
    c.monthFrom = NormalizedMonth(c.monthFrom, false);
    c.monthTo = NormalizedMonth(c.monthTo, true);
    if (c.monthTo.toInt() < c.monthFrom.toInt()) std::swap(c.monthFrom, c.monthTo);
    // The captions of the totals and the closing balance differ between a whole year and a part of
    // it, so the table is defined again when that changes. Defining it closes the table and clears
    // its fields, so this has to happen before rows are written.
    if (!defined_ || definedWhole_ != int(wholeYear())) defineResultFields();
    layoutType();
}

// Defines the full field set for all types and all twelve months, whatever is selected;
// typeColumns picks the visible part. A change of type or of months within a part year therefore
// needs only a new layout, not a new table.
void YearlyStatisticsReport::defineResultFields() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    const bool whole = wholeYear();
    // A size of 0 marks an amount and gives a decimal field; a positive size gives a text field of
    // that length. The default widths apply only where ReportField leaves none.
    const auto add = [&](const QString& name, int size, const QString& label) {
        FieldDef f;
        f.name = name;
        f.type = size > 0 ? FieldType::String : FieldType::Decimal;
        f.size = size;
        f.displayLabel = label;
        f = ReportField(ctx_.record, f);
        if (f.displayWidth <= 0) f.displayWidth = size > 0 ? 12 : 14;
        t.addField(f);
    };
    // The captions are numbered from 10050 in the order of this list, so inserting or moving an
    // entry shifts the captions of those after it.
    const char* const leading[][2] = {{"CUS_NO", "12"}, {"CUS_SNM", "30"}, {"SAL_NO", "12"}, {"SNAME", "40"}, {"DEP", "8"}, {"DNAME", "20"}};
    for (int i = 0; i < 6; ++i) add(QLatin1String(leading[i][0]), QByteArray(leading[i][1]).toInt(), text(10050 + i));
    add(QStringLiteral("AMTN_B"), 0, text(10056));
    add(QStringLiteral("AMT_B"), 0, text(10057));
    for (int m = 1; m <= kTotals; ++m) {
        // The month stands in the caption too: the grid shows no column-heading groups.
        const QString month = m == kTotals ? text(whole ? 10043 : 10015) : text(10030 + m);
        const char* kinds[] = {"AMTN_S", "AMTN_G", "AMT_S", "AMT_G"};
        // The captions from 10058 follow the order of kinds, so the two lists must be changed
        // together.
        for (int k = 0; k < 4; ++k) add(field(kinds[k], m), 0, month + u' ' + text(10058 + k));
    }
    add(QStringLiteral("AMTN_E"), 0, text(whole ? 10062 : 10064));
    add(QStringLiteral("AMT_E"), 0, text(whole ? 10063 : 10065));
    add(QStringLiteral("CUR_ID"), 4, text(10066));
    add(QStringLiteral("CUS_NAME"), 50, text(10010));
    add(QStringLiteral("AREA_NO"), 8, LoadFormResourceStr(ctx_, QStringLiteral("INVAJ"), 13004));
    add(QStringLiteral("AREA_NAME"), 20, LoadFormResourceStr(ctx_, QStringLiteral("INVAJ"), 13005));
    t.open();

    // The column-heading groups of the print and the spreadsheet.
    QVector<ReportColumnGroup> groups;
    // The groups are listed in the order in which the fields were added. The lookup by name needs
    // the field to exist already, so this stays after the definitions above.
    for (const QString& f : {QStringLiteral("CUS_NO"), QStringLiteral("CUS_SNM"), QStringLiteral("SAL_NO"), QStringLiteral("SNAME"),
                             QStringLiteral("DEP"), QStringLiteral("DNAME"), QStringLiteral("AMTN_B"), QStringLiteral("AMT_B")})
        groups.push_back({t.fieldDefs()[t.fieldIndex(f)].displayLabel.left(30), {f}});
    for (int m = 1; m <= kTotals; ++m)
        groups.push_back({(m == kTotals ? text(whole ? 10043 : 10015) : text(10030 + m)).left(30),
                          {field("AMTN_S", m), field("AMTN_G", m), field("AMT_S", m), field("AMT_G", m)}});
    for (const QString& f : {QStringLiteral("AMTN_E"), QStringLiteral("AMT_E"), QStringLiteral("CUR_ID"), QStringLiteral("CUS_NAME"),
                             QStringLiteral("AREA_NO"), QStringLiteral("AREA_NAME")})
        groups.push_back({t.fieldDefs()[t.fieldIndex(f)].displayLabel.left(30), {f}});
    frame_.PrintExtras.columnGroups = groups;
    defined_ = true;
    definedWhole_ = int(whole);
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

// Puts the name columns of the type first, then the opening balance, the chosen months, the totals
// and the closing balance. For months 3 to 5 the amount columns are AMTN_B, AMTN_S3, AMTN_G3 up to
// AMTN_G5, then AMTN_S13, AMTN_G13 and AMTN_E. The bill-currency fields and the codes exist in the
// table but are not listed here.
QStringList YearlyStatisticsReport::typeColumns() const {
    const YearlyConditions& c = conditions;
    QStringList cols;
    if (c.type == 0) cols << QStringLiteral("CUS_SNM");
    else if (c.type == 1) cols << QStringLiteral("SNAME");
    else if (c.type == 2) cols << QStringLiteral("DNAME");
    else cols << QStringLiteral("CUS_SNM") << QStringLiteral("AREA_NAME");
    cols << QStringLiteral("AMTN_B");
    const int from = NormalizedMonth(c.monthFrom, false).toInt(), to = NormalizedMonth(c.monthTo, true).toInt();
    for (int m = 1; m <= kTotals; ++m)
        if ((m >= from && m <= to) || m == kTotals) cols << field("AMTN_S", m) << field("AMTN_G", m);
    cols << QStringLiteral("AMTN_E");
    return cols;
}

void YearlyStatisticsReport::layoutType() {
    frame_.setColumnOrder(typeColumns());
    const int t = conditions.type;
    frame_.setKeyColumns(t == 0   ? QStringList{QStringLiteral("CUS_NO"), QStringLiteral("CUS_SNM")}
                         : t == 1 ? QStringList{QStringLiteral("SAL_NO"), QStringLiteral("SNAME")}
                         : t == 2 ? QStringList{QStringLiteral("DEP"), QStringLiteral("DNAME")}
                                  : QStringList{QStringLiteral("AREA_NO"), QStringLiteral("AREA_NAME")});
    // Every row is a group of its own: the amounts are summed once, over all rows.
    QStringList sums{QStringLiteral("AMTN_B")};
    // Months outside the chosen range are summed as well, so the list does not depend on the
    // period.
    for (int m = 1; m <= kTotals; ++m) sums << field("AMTN_S", m) << field("AMTN_G", m);
    sums << QStringLiteral("AMTN_E");
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, sums);
    frame_.NeedRebuild = true;
    if (onLayoutChanged) onLayoutChanged();
}

// The codes mean salesmen, departments or areas depending on the type, so a list or range kept
// from the previous type would filter on the wrong field. Before the first definition only the
// conditions change, and show builds the table later.
void YearlyStatisticsReport::selectType(int type) {
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = std::clamp(type, 0, 3);
    conditions.codes.clear();
    conditions.customerFrom.clear();
    conditions.customerTo.clear();
    if (defined_) orderMonths();
}

void YearlyStatisticsReport::loadUserData(const QString& text, int type) { ReadYearlySettings(text, std::clamp(type, 0, 3), conditions); }
void YearlyStatisticsReport::saveUserData(QString& text) { text = YearlySettingsText(conditions); }

void YearlyStatisticsReport::initValue(DialogControl& c, const QString& name) {
    Q_UNUSED(name);
    if (c.is(QStringLiteral("CURID_EDIT"))) {
        c.text = conditions.currency;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        c.items.clear();
        for (int i = 0; i < 3; ++i) c.items << LoadFormResourceStr(ctx_, QStringLiteral("QENCD"), 11100 + i);
        c.itemIndex = conditions.approval;
    }
}

// The clamp turns an index of -1, a combo box without a selection, into 0, so makeTable meets only
// the three approval values it handles.
void YearlyStatisticsReport::returnUser(DialogControl& c, const QString& name) {
    Q_UNUSED(name);
    if (c.is(QStringLiteral("CURID_EDIT"))) conditions.currency = c.text.trimmed();
    else if (c.is(QStringLiteral("COMBOCHK"))) conditions.approval = std::clamp(c.itemIndex, 0, 2);
}

// Works in three passes: it normalizes the conditions, reads the grouped amounts into memory, and
// then fetches names and writes the rows. Names can be read in batches only once all keys are
// known, which is why the rows are held first.
void YearlyStatisticsReport::makeTable() {
    statements_ = 0;
    QSqlDatabase db = ctx_.orvData();
    const Dialect d = ctx_.dialect();
    YearlyConditions& c = conditions;
    MMemTable& report = frame_.mainTable();

    // The year in the company's calendar; the months in order.
    c.year = NormalizedYear(ctx_, c.year);
    // The year text is in the company's own calendar and is converted here; from this point y is
    // the Gregorian year used for the date limits. The check comes before the table is touched.
    const QDate jan1 = R_TWtoChina(ctx_, c.year + QStringLiteral("/01/01"));
    if (!jan1.isValid()) {
        MessageDlg(text(19001).arg(c.year), MsgDlgType::Information, mbOK);
        Abort();
    }
    // An empty upper end leaves the range open and must not be swapped. With both ends given, C200
    // to C100 becomes C100 to C200.
    if (!c.customerTo.isEmpty() && QByteArray(c.customerFrom.toUtf8()) > QByteArray(c.customerTo.toUtf8()))
        std::swap(c.customerFrom, c.customerTo);
    orderMonths();
    // Called after the year, range and months have been put in order, so a listener reads the
    // values the run really uses.
    if (onConditionsChanged) onConditionsChanged();
    report.emptyTable();
    const int y = jan1.year(), from = c.monthFrom.toInt(), to = c.monthTo.toInt();
    // The end is the first day after the period and is excluded. Months 3 to 5 of 2024 give 1
    // March and 1 June, and to = 12 gives 1 January of the next year.
    const QDate start(y, from, 1), end = QDate(y, to, 1).addMonths(1);
    const QString currency = c.currency.trimmed();

    // The rows of the report's group: the party, the item's salesman or the item's department.
    const auto key = [&](const QString& party, const QString& item) {
        // Null codes are turned into empty text, so rows with a null code and rows with an empty
        // one fall into a single group.
        if (c.type == 1) return QStringLiteral("COALESCE(%1.SAL_NO, '')").arg(item);
        if (c.type == 2) return QStringLiteral("COALESCE(%1.DEP, '')").arg(item);
        return QStringLiteral("COALESCE(%1, '')").arg(party);
    };
    // Returns conditions to append to a branch of the union, with the bound values in the order of
    // their question marks. The customer is tested on the line itself, while salesman, department
    // and currency are tested on the item.
    const auto filters = [&](const QString& party, const QString& item) {
        Sql s;
        if (c.type == 0 || c.type == 3) {
            if (!c.customerFrom.isEmpty()) s.add(QStringLiteral(" AND %1 >= ?").arg(party), {c.customerFrom});
            // With only an upper end, lines without a customer are kept, since an empty code sorts
            // before any other. With a lower end they drop out, because a comparison with null is
            // not true.
            if (!c.customerTo.isEmpty())
                s.add(c.customerFrom.isEmpty() ? QStringLiteral(" AND (%1 IS NULL OR %1 <= ?)").arg(party) : QStringLiteral(" AND %1 <= ?").arg(party),
                      {c.customerTo});
        }
        if (c.type == 3 && !c.codes.trimmed().isEmpty()) {
            QStringList items;
            for (const QString& code : SplitCodeList(c.codes))
                items << DisplayItem(code.isEmpty() ? QLatin1String(kIsNullItem) : code, {});
            // The area list is built as a condition of its own and set in parentheses, so an OR
            // inside it could not loosen the other filters.
            Sql list(QStringLiteral("1 = 1"));
            AddListConditionSql(list, items, party, QStringLiteral("CUS_NO"), QStringLiteral("CUS_ARE"), QStringLiteral("CUST"));
            s.add(QStringLiteral(" AND (")).add(list).add(QStringLiteral(")"));
        }
        if ((c.type == 1 || c.type == 2) && !c.codes.trimmed().isEmpty()) {
            // An empty entry (IsNull) takes the rows without a code.
            const QStringList codes = SplitCodeList(c.codes);
            s.add(QStringLiteral(" AND ") + key(party, item) + QStringLiteral(" IN ("));
            // A null text would bind as NULL.
            for (int i = 0; i < codes.size(); ++i)
                s.add(i ? QStringLiteral(", ?") : QStringLiteral("?"), {codes[i].isNull() ? QStringLiteral("") : codes[i]});
            s.add(QStringLiteral(")"));
        }
        if (!currency.isEmpty()) s.add(QStringLiteral(" AND %1.CUR_ID = ?").arg(item), {currency});
        return s;
    };
    // A movement of an opening item, an undated one or one before the first month is brought
    // forward; one after the last month is left out.
    const auto kept = [&](const QString& opening, const QString& date) {
        return Sql(QStringLiteral(" AND (%1 OR %2 IS NULL OR %2 < ?)").arg(opening, date), {at(end)});
    };

    Sql u(QStringLiteral("("));
    bool first = true;
    // Items carry no part in a list of unapproved clearings only, so approval 2 leaves this branch
    // out and the billed amounts have no source. The flag first then keeps UNION ALL from opening
    // the statement.
    if (c.approval != 2) {
        first = false;
        u.add(QStringLiteral("SELECT %1 AS K, CASE WHEN A.OPN_ID = '1' THEN 1 ELSE 0 END AS OPN, A.BIL_DD AS D, A.AMTN AS P, 0 AS G, "
                             "A.AMT AS AP, 0 AS AG FROM MF_ARP A WHERE A.ARP_ID = '1'")
                  .arg(key(QStringLiteral("A.CUS_NO"), QStringLiteral("A"))));
        u.add(kept(QStringLiteral("A.OPN_ID = '1'"), QStringLiteral("A.BIL_DD")));
        u.add(filters(QStringLiteral("A.CUS_NO"), QStringLiteral("A")));
    }
    // The columns in which the three clearing tables differ. The text in head already ends inside
    // a WHERE clause, so the approval test can be appended with AND.
    struct LineTable {
        QString table, sideField, sideValue, opnField, dateField, head;
    };
    const LineTable lines[] = {
        {QStringLiteral("TC_QEN"), QStringLiteral("RP_ID"), QStringLiteral("1"), QStringLiteral("ARP_OPN_ID"), QStringLiteral("RP_DD"),
         QStringLiteral("TF_QEN B WHERE B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO AND B.ITM = A.ITM")},
        {QStringLiteral("TF_QEN2"), QStringLiteral("RP_ID"), QStringLiteral("2"), QStringLiteral("OPN_ID"), QStringLiteral("RP_DD"),
         QStringLiteral("TF_QEN B WHERE B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO AND B.ITM = A.ITM")},
        {QStringLiteral("TF_CLS"), QStringLiteral("ARP_ID"), QStringLiteral("1"), QStringLiteral("ARP_OPN_ID"), QStringLiteral("CLS_DD"),
         QStringLiteral("MF_CLS B WHERE B.RP_ID = A.RP_ID AND B.CLS_NO = A.CLS_NO")},
    };
    // A clearing line is grouped by the salesman or department of the item it clears, and filtered
    // by that item's currency. For customer and area types without a currency the line alone is
    // enough, and the join is saved.
    const bool needItem = c.type == 1 || c.type == 2 || !currency.isEmpty();
    for (const LineTable& t : lines) {
        // UNION ALL is needed because a plain UNION would merge two lines with the same key, date
        // and amount and lose one of them.
        if (!first) u.add(QStringLiteral(" UNION ALL "));
        first = false;
        const QString item = needItem ? QStringLiteral("G") : QStringLiteral("A");
        const ClearedItem cleared = ClearedItemOf(QStringLiteral("A.") + t.opnField, QStringLiteral("'1'"), QStringLiteral("A.ARP_NO"), QStringLiteral("OI"));
        const QString opening = cleared.flag + QStringLiteral(" = '1'");
        u.add(QStringLiteral("SELECT %1 AS K, CASE WHEN %2 THEN 1 ELSE 0 END AS OPN, A.%3 AS D, 0 AS P, A.AMTN_CLS AS G, 0 AS AP, "
                             "A.AMT_CLS AS AG FROM %4 A")
                  .arg(key(QStringLiteral("A.CUS_NO"), item), opening, t.dateField, t.table) +
              cleared.join);
        if (needItem)
            u.add(QStringLiteral(" LEFT JOIN MF_ARP G ON G.ARP_ID = '1' AND G.OPN_ID = %1 AND G.ARP_NO = A.ARP_NO").arg(cleared.flag));
        u.add(QStringLiteral(" WHERE A.%1 = ?").arg(t.sideField), {t.sideValue});
        u.add(kept(opening, QStringLiteral("A.") + t.dateField));
        if (c.approval == 1) u.add(QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> '')").arg(t.head));
        // A line counts as unapproved when CHK_MAN is null or empty, and also when no head row is
        // found, so approvals 1 and 2 together split the lines without overlap.
        if (c.approval == 2) u.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> '')").arg(t.head));
        u.add(filters(QStringLiteral("A.CUS_NO"), item));
    }
    u.add(QStringLiteral(") U"));

    // Brought forward, then billed and collected per chosen month.
    Sql sql(QStringLiteral("SELECT U.K, "));
    // Opening entries go to the balance brought forward whatever their date, as do undated ones.
    // For a period from 1 March, a bill of 20 February and an opening item dated in April both
    // land here.
    const QString forward = QStringLiteral("U.OPN = 1 OR U.D IS NULL OR U.D < ?");
    sql.add(d.sum(QStringLiteral("CASE WHEN %1 THEN %2 END").arg(forward, d.minus(QStringLiteral("U.P"), QStringLiteral("U.G")))) +
                QStringLiteral(" AS B, "),
            {at(start)});
    // The bill-currency twins add up only within one currency.
    const bool twins = !currency.isEmpty();
    if (twins)
        sql.add(d.sum(QStringLiteral("CASE WHEN %1 THEN %2 END").arg(forward, d.minus(QStringLiteral("U.AP"), QStringLiteral("U.AG")))) +
                    QStringLiteral(" AS BA"),
                {at(start)});
    else sql.add(QStringLiteral("NULL AS BA"));
    QStringList measures{QStringLiteral("P"), QStringLiteral("G")};
    if (twins) measures << QStringLiteral("AP") << QStringLiteral("AG");
    for (int m = from; m <= to; ++m) {
        // Each month runs from its first day up to, but not including, the first day of the next,
        // so a time of day on the last day still counts. Because opening entries are excluded here
        // and earlier dates belong to the forward sum, no movement is counted twice.
        const QVariant lo = at(QDate(y, m, 1)), hi = at(QDate(y, m, 1).addMonths(1));
        const QString in = QStringLiteral("U.OPN = 0 AND U.D >= ? AND U.D < ?");
        for (const QString& v : measures)
            sql.add(QStringLiteral(", ") + d.sum(QStringLiteral("CASE WHEN %1 THEN U.%2 END").arg(in, v)) + QStringLiteral(" AS %1%2").arg(v).arg(m),
                    {lo, hi});
    }
    // Codes in byte order on both engines.
    const bool pg = d.engine() != Engine::SQLite;
    // The subquery is added after the select list so that its bound values follow those of the
    // sums, matching the order of the question marks.
    sql.add(QStringLiteral(" FROM ")).add(u).add(QStringLiteral(" GROUP BY U.K ORDER BY U.K%1 NULLS FIRST").arg(pg ? QStringLiteral(" COLLATE \"C\"") : QString()));

    struct Row {
        QString key;
        Decimal b, ba;
        // The arrays are indexed by month number, with index 0 unused and the total at 13.
        Decimal s[kTotals + 1], g[kTotals + 1], as[kTotals + 1], ag[kTotals + 1];
    };
    std::vector<Row> rows;
    {
        MQuery q(ctx_.orvDataName());
        q.setSql(sql);
        q.setFieldType(QStringLiteral("B"), FieldType::Decimal);
        q.setFieldType(QStringLiteral("BA"), FieldType::Decimal);
        for (int m = from; m <= to; ++m)
            for (const QString& v : measures) q.setFieldType(QStringLiteral("%1%2").arg(v).arg(m), FieldType::Decimal);
        ProgressPass pass(frame_.progress(), 0, 500);
        const QString progressText = text(10012);
        ++statements_;
        q.forEachRow([&](const DataSet& r) {
            if (!pass.step(progressText)) Abort();
            Row row;
            row.key = r.value(0).toString();
            row.b = Decimal::fromVariant(r.value(1));
            row.ba = Decimal::fromVariant(r.value(2));
            // The step is the number of measures per month. With months from 3, month 4 is read
            // from index 5 when there are two measures and from index 7 when there are four, so
            // this must follow the order of the select list.
            for (int m = from, i = 3; m <= to; ++m, i += int(measures.size())) {
                row.s[m] = Decimal::fromVariant(r.value(i));
                row.g[m] = Decimal::fromVariant(r.value(i + 1));
                if (twins) {
                    row.as[m] = Decimal::fromVariant(r.value(i + 2));
                    row.ag[m] = Decimal::fromVariant(r.value(i + 3));
                }
                // The totals cover only the chosen months; the balance brought forward is kept
                // apart in b and ba.
                row.s[kTotals] += row.s[m], row.g[kTotals] += row.g[m];
                row.as[kTotals] += row.as[m], row.ag[kTotals] += row.ag[m];
            }
            rows.push_back(std::move(row));
        });
    }

    // Names in batches.
    QStringList keys, areas;
    for (const Row& r : rows) keys << r.key;
    QHash<QString, QVariantList> names;
    const auto fetch = [&](const QString& table, const QString& keyField, const QStringList& fields, const QStringList& codes) {
        BatchLookup lookup(db, table, keyField, fields);
        const QHash<QString, QVariantList> out = lookup.fetch(codes);
        statements_ += lookup.statementsRun();
        return out;
    };
    if (c.type == 0 || c.type == 3)
        names = fetch(QStringLiteral("CUST"), QStringLiteral("CUS_NO"), {QStringLiteral("SNM"), QStringLiteral("NAME"), QStringLiteral("CUS_ARE")}, keys);
    else if (c.type == 1)
        names = fetch(QStringLiteral("SALM"), QStringLiteral("SAL_NO"), {QStringLiteral("NAME")}, keys);
    else
        names = fetch(QStringLiteral("DEPT"), QStringLiteral("DEP"), {QStringLiteral("NAME")}, keys);
    QHash<QString, QVariantList> areaNames;
    if (c.type == 3) {
        // The area code is the third field of the customer lookup, so the areas can be read only
        // after the customers. A customer that was not found contributes an empty code.
        for (const Row& r : rows) areas << names.value(r.key).value(2).toString();
        areaNames = fetch(QStringLiteral("AREA"), QStringLiteral("AREA_NO"), {QStringLiteral("NAME")}, areas);
    }

    ProgressPass pass(frame_.progress(), int(rows.size()), 200);
    const QString progressText = text(10013);
    ResultRowWriter out(report);
    report.disableControls();
    for (const Row& r : rows) {
        if (!pass.step(progressText)) Abort();
        out.begin();
        const QVariantList n = names.value(r.key);
        if (c.type == 0 || c.type == 3) {
            out.set("CUS_NO", r.key);
            // A key without a customer record keeps its row and amounts; only the names and the
            // area stay unset.
            if (!n.isEmpty()) {
                out.set("CUS_SNM", DisplayText(ctx_, n.value(0).toString()));
                out.set("CUS_NAME", DisplayText(ctx_, n.value(1).toString()));
                out.set("AREA_NO", n.value(2).toString());
                if (c.type == 3) out.set("AREA_NAME", DisplayText(ctx_, areaNames.value(n.value(2).toString()).value(0).toString()));
            }
        } else if (c.type == 1) {
            out.set("SAL_NO", r.key);
            out.set("SNAME", DisplayText(ctx_, n.value(0).toString()));
        } else {
            out.set("DEP", r.key);
            out.set("DNAME", DisplayText(ctx_, n.value(0).toString()).left(20));
        }
        out.set("AMTN_B", dec(r.b));
        if (twins) out.set("AMT_B", dec(r.ba));
        // Months outside the period are not set at all, which keeps them distinct from a month
        // with a zero sum.
        for (int m = from; m <= to; ++m) {
            out.set(field("AMTN_S", m), dec(r.s[m]));
            out.set(field("AMTN_G", m), dec(r.g[m]));
            if (twins) {
                out.set(field("AMT_S", m), dec(r.as[m]));
                out.set(field("AMT_G", m), dec(r.ag[m]));
            }
        }
        out.set(field("AMTN_S", kTotals), dec(r.s[kTotals]));
        out.set(field("AMTN_G", kTotals), dec(r.g[kTotals]));
        if (twins) {
            out.set(field("AMT_S", kTotals), dec(r.as[kTotals]));
            out.set(field("AMT_G", kTotals), dec(r.ag[kTotals]));
            out.set("AMT_E", dec(r.ba + r.as[kTotals] - r.ag[kTotals]));
        }
        // Closing is opening plus billed minus collected: 100 brought forward, 40 billed and 30
        // collected give 110. As the totals hold only the chosen months, this is the balance at
        // the end of the last one.
        out.set("AMTN_E", dec(r.b + r.s[kTotals] - r.g[kTotals]));
        if (!currency.isEmpty()) out.set("CUR_ID", currency);
        out.end();
    }
    report.first();
    report.enableControls();

    // Headings: year and months, the type's condition, the customer range of the area type.
    SharedTables& shared = sharedTables(ctx_);
    const QString range = FormatCodeAndName(ctx_, shared.table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.customerFrom, c.customerTo);
    // The headings are cleared first because only the area type writes the third; otherwise its
    // customer range would remain after a change of type.
    for (int i = 1; i <= 3; ++i) frame_.setHeading(i, {});
    frame_.setHeading(1, text(10002) + QStringLiteral(": ") + c.year + QStringLiteral("  ") + text(10014) + QStringLiteral(": ") +
                             c.monthFrom + QStringLiteral("--") + c.monthTo);
    if (c.type == 0) frame_.setHeading(2, text(10001) + QStringLiteral(": ") + range);
    else if (c.type == 1) frame_.setHeading(2, text(10006) + QStringLiteral(": ") + CodeListHeading(ctx_, CodeKind::Salesman, c.codes));
    else if (c.type == 2) frame_.setHeading(2, text(10007) + QStringLiteral(": ") + CodeListHeading(ctx_, CodeKind::Department, c.codes));
    else {
        frame_.setHeading(2, LoadFormResourceStr(ctx_, QStringLiteral("INVJF"), 10051) + u':' + CodeListHeading(ctx_, CodeKind::Area, c.codes));
        frame_.setHeading(3, text(10001) + QStringLiteral(": ") + range);
    }
}

}  // namespace qen
