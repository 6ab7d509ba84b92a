/*
 * Builds a summary of one side, receivable or payable: opening balances, the items of a period and
 * the documents that cleared them, with subtotals per party, salesman or area. Stored settings and
 * dialog controls fill the shared conditions; layoutView picks the columns from them and makeTable
 * the SQL, the grouping and the totals. makeTable collects work rows from up to four main queries,
 * looks up names in batches, merges the opening balances, sorts, and writes finished rows,
 * subtotals included. show() has to come first, since it defines the fields that makeTable fills
 * by name.
 */
#include "ledgers/Summary.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <deque>
#include <limits>
#include <map>

#include "BatchLookup.h"
#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "SqlDataSets.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/SharedTables.h"
#include "ledgers/ClearedItem.h"
#include "Edition.h"
#include "earlier/LedgerOptions.h"

namespace qen {

// ---------------------------------------------------------------- settings

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
int wholeOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}
}  // namespace

// The position of a value is its only name: departments sit at 1, currency at 8, approval at 9 and
// perCurrency at 10, as ReadSummarySettings expects. A value added in the middle would shift what
// texts stored before mean.
QString SummarySettingsText(const SummaryConditions& c) {
    return QStringList{QString::number(c.view),         c.departments.trimmed(),   QString::number(c.departmentMode),
                       flag(c.listSettled),             QString::number(c.dateBasis), flag(c.pagePerGroup),
                       flag(c.includeSubordinates),     flag(c.listReceipts),      c.currency.trimmed(),
                       QString::number(c.approval),     flag(c.perCurrency)}
        .join(u',');
}

// Starts from the defaults and overwrites them with the fields that are there, so a short text
// leaves the rest at default. The view comes from the caller, not from field 0. Approval is not
// reset: without a usable field 9 it keeps the value c already had. Period, customer range, areas
// and salesmen are not touched.
void ReadSummarySettings(const QString& text, int view, SummaryConditions& c) {
    const SummaryConditions d;
    c.view = view;
    c.departments = d.departments;
    c.departmentMode = d.departmentMode;
    c.listSettled = d.listSettled;
    c.dateBasis = d.dateBasis;
    c.pagePerGroup = d.pagePerGroup;
    c.includeSubordinates = d.includeSubordinates;
    c.listReceipts = d.listReceipts;
    c.currency.clear();
    c.perCurrency = d.perCurrency;
    if (!text.contains(u',')) return;
    const QStringList f = text.split(u',');
    const auto has = [&](int i) { return i < f.size(); };
    const auto at = [&](int i) { return has(i) ? f[i].trimmed() : QString(); };
    if (has(1)) c.departments = at(1).isEmpty() ? d.departments : at(1);
    // A number other than 0 counts as 1, so "7" gives 1, and text that is no number takes the
    // default.
    if (has(2)) c.departmentMode = wholeOr(at(2), d.departmentMode) == 0 ? 0 : 1;
    if (has(3)) c.listSettled = wholeOr(at(3), 1) != 0;
    if (has(4)) c.dateBasis = wholeOr(at(4), 0) == 1 ? 1 : 0;
    if (has(5)) c.pagePerGroup = wholeOr(at(5), 1) != 0;
    if (has(6)) c.includeSubordinates = at(6) == u"1";
    if (has(7)) c.listReceipts = at(7) == u"1";
    c.currency = at(8);
    // An approval outside 0 to 2 is pulled to the nearest end, so "5" becomes 2; the SQL below and
    // the combo box know just these three values.
    if (has(9)) c.approval = std::clamp(wholeOr(at(9), c.approval), 0, 2);
    // Whatever follows position 10 is joined on again, so the flag is on only when exactly "1" is
    // left: "1,x" reads as off.
    if (has(10)) c.perCurrency = QStringList(f.mid(10)).join(u',').trimmed() == u"1";
}

// ---------------------------------------------------------------- the window's logic

namespace {

enum class Col { Text, Date, Money, Rate };
// size is the length of a text field; the other kinds give 0. The place of an entry in its list
// counts as well, since the display label is numbered from it.
struct Column {
    const char* name;
    Col kind;
    int size;
};
// In the order of the result; the payable side has no RTO_HS and puts GROUP before the area.
const Column kColumns[] = {
    {"CUS_UP", Col::Text, 12},    {"CUS_SNM", Col::Text, 30},   {"CUS_NAME", Col::Text, 50},  {"BIL_DD", Col::Date, 0},
    {"PAY_DD", Col::Date, 0},     {"BIL_NO", Col::Text, 16},    {"INV_NO", Col::Text, 14},    {"AMTN", Col::Money, 0},
    {"AMTN_RCV", Col::Money, 0},  {"AMTN_NO", Col::Money, 0},   {"SAL_NO", Col::Text, 12},    {"SAL_NAME", Col::Text, 40},
    {"DEP", Col::Text, 4},        {"DEP_NAME", Col::Text, 20},  {"BIL_NAME", Col::Text, 20},  {"CUS_DW", Col::Text, 12},
    {"CUS_DW_SNM", Col::Text, 30}, {"CUR_ID", Col::Text, 4},    {"EXC_RTO", Col::Rate, 0},    {"AMT", Col::Money, 0},
    {"AMT_RCV", Col::Money, 0},   {"AMT_NO", Col::Money, 0},    {"PAY_REM", Col::Text, 40},   {"RP_DD", Col::Date, 0},
    {"AMTN_RCVED", Col::Money, 0}, {"AMT_RCVED", Col::Money, 0}, {"RTO_HS", Col::Rate, 0},    {"BIL_ID", Col::Text, 2},
    {"AREA_NO", Col::Text, 10},   {"AREA_NAME", Col::Text, 20}, {"GROUP", Col::Text, 12},
};
// Takes over from BIL_ID on the payable side. Label numbers run on by position, so the order here
// decides which text a field gets.
const Column kPayableTail[] = {{"BIL_ID", Col::Text, 2}, {"GROUP", Col::Text, 12}, {"AREA_NO", Col::Text, 10},
                               {"AREA_NAME", Col::Text, 20}};
FieldDef textField(const QString& name, int size) {
    FieldDef f;
    f.name = name;
    f.size = size;
    return f;
}
// Marks the rows the report wrote as subtotals and totals (never shown).
const char* const kSumRowField = "SUM_ROW";
// The one kind of the receivable side and the payable side that offsets the other side.
QString offsetKind(SummaryReport::Side s) { return s == SummaryReport::Side::Receivable ? QStringLiteral("PT") : QStringLiteral("RT"); }
}  // namespace

SummaryReport::SummaryReport(CompanyContext& ctx, Side side, QObject* parent)
    : FrameReport(ctx, side == Side::Receivable ? "QENAG" : "QENBG", parent), side_(side) {
    frame_.ReportTypeID = 10041;
    frame_.ReportTypeCount = 3;
    frame_.F2LabelsID = 10021;
    frame_.UseGrphTable = false;
    frame_.ProgramCode = rightsCode();
    frame_.GroupFieldName = QStringLiteral("GROUP");
    frame_.InVisibleFlds = QStringLiteral("BIL_ID;") + QLatin1String(kSumRowField);
    frame_.F12SwitchTable = {QStringLiteral("SAL_NO;SAL_NAME"), QStringLiteral("CUS_UP;CUS_NAME"), QStringLiteral("PAY_DD;BIL_DD"),
                             QStringLiteral("BIL_NO;INV_NO")};
    if (side == Side::Receivable) frame_.F12SwitchTable << QStringLiteral("AREA_NO;AREA_NAME");
    // A total row is known by the T that writeSums leaves in SUM_ROW. A table that lacks the field
    // gives a negative index and so has no total rows.
    frame_.PrintExtras.isTotalRow = [](const DataSet& t, int row) {
        const int f = t.fieldIndex(QLatin1String(kSumRowField));
        return f >= 0 && t.rowValue(row, f).toString() == u"T";
    };
    const bool ar = side == Side::Receivable;
    // For entries 3 to A the word after the last comma is the control name that initValue and
    // returnUser test, so renaming one here means renaming it there. The order matters too:
    // returnUser takes the last control as the end of the dialog.
    frame_.F2LabelToolFunctionID = {
        QStringLiteral("1.部門,Tedit,BTNDEP,ED_DEP"),
        QStringLiteral("2.部門,TComboBox,COMBODEP"),
        QStringLiteral("3.帳款已衝完列示否,TCHECKBOX,CHK_INT"),
        QStringLiteral("4.條件日期,TComboBox,COMBODATE"),
        QStringLiteral("5.不同客戶是否跳頁,TCHECKBOX,CHKPAGE"),
        QStringLiteral("6.含下屬客戶,TCheckBox,INCLUDESON"),
        ar ? QStringLiteral("7.收款單是否列示,TCheckBox,CHKAMTN_RCV") : QStringLiteral("7.付款單是否列示,TCheckBox,CHKAMTN_RCV"),
        QStringLiteral("8.幣別,Tedit,CurIDQWin,CURID_EDIT"),
        QStringLiteral("9.審核列示,TCOMBOBOX,COMBOCHK"),
        QStringLiteral("A.分幣別合計,TCheckBox,CHK_CUR_ID")};
    frame_.FirstRows = TFunctionButtons::kFirstRows;
}

SummaryReport::~SummaryReport() = default;

QString SummaryReport::rightsCode() const { return side_ == Side::Receivable ? QStringLiteral("UAH") : QStringLiteral("UBH"); }
QString SummaryReport::dateField() const { return conditions.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD"); }
// The column that receives the group key in subtotal and total rows: CUS_UP in view 0, SAL_NO in
// view 1, AREA_NO in view 2. It has to match groupOf in makeTable.
QString SummaryReport::groupField() const {
    return conditions.view == 1 ? QStringLiteral("SAL_NO") : conditions.view == 2 ? QStringLiteral("AREA_NO") : QStringLiteral("CUS_UP");
}

void SummaryReport::show() {
    defineResultFields();
    layoutView();
}

// Rebuilds the result table and the page head table from nothing: closed, stripped of fields,
// filled and reopened. The names given here are the ones ResultRows looks up, and setting a field
// that is missing here makes the run fail with DataSetError.
void SummaryReport::defineResultFields() {
    const bool ar = side_ == Side::Receivable;
    QVector<Column> cols;
    for (const Column& c : kColumns) {
        if (!ar && (QLatin1String(c.name) == u"RTO_HS")) continue;
        // BIL_ID and what follows it are replaced by kPayableTail, which is why the loop ends here
        // rather than skipping one field.
        if (!ar && QLatin1String(c.name) == u"BIL_ID") break;
        cols << c;
    }
    if (!ar)
        for (const Column& c : kPayableTail) cols << c;
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < cols.size(); ++i) {
        const QString name = QLatin1String(cols[i].name);
        FieldDef f;
        f.name = name;
        f.type = cols[i].kind == Col::Text ? FieldType::String : cols[i].kind == Col::Date ? FieldType::DateTime : FieldType::Decimal;
        f.size = cols[i].size;
        // Label numbers follow the position after the side's own selection: AMTN, at index 7, is
        // text 10057 on both sides, while BIL_ID is 10077 for receivables and 10076 for payables,
        // where RTO_HS is left out. The lines below replace the labels of some fields by name.
        f.displayLabel = text(10050 + i);
        const QString own = ar ? QStringLiteral("QENAF") : QStringLiteral("QENBF");
        if (name == u"RP_DD") f.displayLabel = LoadFormResourceStr(ctx_, own, 12004);
        if (name == u"AMTN_RCVED") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("QENAF"), 10083);
        if (name == u"AMT_RCVED") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("QENAF"), 10076);
        if (name == u"RTO_HS") f.displayLabel = text(10005);
        if (name == u"AREA_NO") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("INVCG"), 10137);
        if (name == u"AREA_NAME") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("INVCG"), 10138);
        if (name == u"CUR_ID") f.displayWidth = 4;
        if (name == u"EXC_RTO") f.displayWidth = 6;
        if (name == u"RTO_HS") f.displayWidth = 4;
        if (name == u"PAY_REM") f.displayWidth = 20;
        if (name == u"AREA_NO") f.displayWidth = 6;
        if (name == u"AREA_NAME") f.displayWidth = 15;
        if (name == u"CUS_UP" || name == u"CUS_DW") f.displayWidth = ctx_.record.ColumnWidths[ColumnWidthEntry(ColumnKind::CustomerNo)];
        if (name == u"CUS_DW_SNM") f.displayWidth = ctx_.record.ColumnWidths[ColumnWidthEntry(ColumnKind::CustomerShortName)];
        // A width that is unset or not positive becomes 12, and 12 in turn sends the field through
        // ReportField below. This line therefore has to come after the named widths and before
        // that test.
        if (f.displayWidth <= 0) f.displayWidth = 12;
        if (name == u"EXC_RTO" || name == u"RTO_HS") f.displayFormat = QStringLiteral(",0.0000");
        if (f.displayWidth == 12 || cols[i].kind == Col::Money || cols[i].kind == Col::Date) f = ReportField(ctx_.record, f);
        t.addField(f);
    }
    FieldDef mark = textField(QLatin1String(kSumRowField), 1);
    mark.visible = false;
    t.addField(mark);
    t.open();

    MMemTable& heads = frame_.groupHeadTable();
    heads.close();
    heads.clearFields();
    // Holds one row per group in page mode, keyed by GROUP; writeHead fills TABLEHEAD1, 3 and 5
    // and leaves the other two empty.
    heads.addField(textField(QStringLiteral("GROUP"), 12));
    for (int i = 1; i <= 5; ++i) heads.addField(textField(QStringLiteral("TABLEHEAD%1").arg(i), 60));
    heads.open();
    defined_ = true;
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

// Works from the conditions and dateSecond_ alone and reads no data, so it can run again after a
// change of view, stored settings or dialog.
void SummaryReport::layoutView() {
    const SummaryConditions& c = conditions;
    const QString date = dateField();
    QStringList cols;
    if (c.view == 0) {
        cols << QStringLiteral("CUS_SNM") << date;
        if (c.includeSubordinates) cols << QStringLiteral("CUS_DW_SNM");
    } else {
        cols << (c.view == 1 ? QStringLiteral("SAL_NAME") : QStringLiteral("AREA_NAME")) << QStringLiteral("CUS_SNM") << date;
    }
    cols << QStringLiteral("BIL_NO") << QStringLiteral("INV_NO") << QStringLiteral("AMTN");
    if (c.listReceipts) cols << QStringLiteral("AMTN_RCV") << QStringLiteral("AMTN_RCVED");
    cols << QStringLiteral("AMTN_NO");
    if (c.view == 0) cols << QStringLiteral("SAL_NAME");
    // After the dialog the basis date moves to second place. In view 1 SAL_NAME, CUS_SNM, BIL_DD
    // becomes SAL_NAME, BIL_DD, CUS_SNM; in view 0 it is second already. The removal comes first
    // so that the column is not listed twice.
    if (dateSecond_) {
        cols.removeAll(date);
        cols.insert(1, date);
    }
    // The currency twins are read in the bill's currency: shown with one currency or per currency.
    if (!c.currency.trimmed().isEmpty() || c.perCurrency) cols << QStringLiteral("CUR_ID");
    frame_.setColumnOrder(cols);
    frame_.setKeyColumns({});
    // No column sums at either level, because makeTable writes subtotals and totals as rows of the
    // result.
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, {});
    // The switches are 0 when groups start a new page and 1 when they do not, the reverse of the
    // flag.
    frame_.PageSwitch1 = frame_.PageSwitch2 = c.pagePerGroup ? 0 : 1;
    if (onLayoutChanged) onLayoutChanged();
}

// Another view means other SQL keys, grouping and order, so the rows already there no longer fit
// and a rebuild is asked for. The date also returns to its usual place. Before show() there are no
// fields to lay out, hence the test of defined_.
void SummaryReport::selectType(int view) {
    if (view != conditions.view) frame_.NeedRebuild = true;
    conditions.view = view;
    dateSecond_ = false;
    if (defined_) layoutView();
}

void SummaryReport::loadUserData(const QString& text, int view) {
    ReadSummarySettings(text, view, conditions);
    if (defined_) layoutView();
}

// Writes the adjusted departments back into conditions before making the text, so saving can
// change the conditions in use.
void SummaryReport::saveUserData(QString& text) {
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = SummarySettingsText(conditions);
}

void SummaryReport::initValue(DialogControl& c, const QString&) {
    SummaryConditions& s = conditions;
    if (InitDepartmentControl(frame_, c, s.departments, s.departmentMode)) return;
    if (c.is(QStringLiteral("CHK_INT"))) c.checked = s.listSettled;
    else if (c.is(QStringLiteral("COMBODATE"))) {
        c.items = {text(10036), text(10037)};
        c.itemIndex = s.dateBasis;
    } else if (c.is(QStringLiteral("CHKPAGE"))) c.checked = s.pagePerGroup;
    else if (c.is(QStringLiteral("INCLUDESON"))) c.checked = s.includeSubordinates;
    else if (c.is(QStringLiteral("CHKAMTN_RCV"))) c.checked = s.listReceipts;
    else if (c.is(QStringLiteral("CURID_EDIT"))) c.text = s.currency;
    else if (c.is(QStringLiteral("COMBOCHK"))) {
        // The index of an entry is the approval value itself: in makeTable 1 keeps documents with
        // a CHK_MAN and 2 those without, while 0 does not filter.
        c.items = {LoadFormResourceStr(ctx_, QStringLiteral("QENCD"), 11100), LoadFormResourceStr(ctx_, QStringLiteral("QENCD"), 11101),
                   LoadFormResourceStr(ctx_, QStringLiteral("QENCD"), 11102)};
        c.itemIndex = s.approval;
    } else if (c.is(QStringLiteral("CHK_CUR_ID"))) c.checked = s.perCurrency;
}

void SummaryReport::returnUser(DialogControl& c, const QString&) {
    SummaryConditions& s = conditions;
    if (ReturnDepartmentControl(c, s.departments, s.departmentMode)) return;
    if (c.is(QStringLiteral("CHK_INT"))) s.listSettled = c.checked;
    else if (c.is(QStringLiteral("COMBODATE"))) s.dateBasis = c.itemIndex == 1 ? 1 : 0;
    else if (c.is(QStringLiteral("CHKPAGE"))) s.pagePerGroup = c.checked;
    else if (c.is(QStringLiteral("INCLUDESON"))) s.includeSubordinates = c.checked;
    else if (c.is(QStringLiteral("CHKAMTN_RCV"))) s.listReceipts = c.checked;
    else if (c.is(QStringLiteral("CURID_EDIT"))) s.currency = c.text.trimmed();
    else if (c.is(QStringLiteral("COMBOCHK"))) s.approval = std::clamp(c.itemIndex, 0, 2);
    else if (c.is(QStringLiteral("CHK_CUR_ID"))) s.perCurrency = c.checked;
    // The label and the layout depend on several controls, so they wait for the last one, when the
    // conditions are complete.
    if (&c != &frame_.dialogControls().last()) return;
    periodLabel_ = s.dateBasis == 1 ? 10002 : 10001;
    dateSecond_ = true;
    if (defined_) layoutView();
}

// ---------------------------------------------------------------- the run

namespace {

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
Decimal dv(const DataSet& r, const char* f) { return Decimal::fromVariant(r.value(QLatin1String(f))); }
// Midnight at the start of the day, so that the end of a period can be given as the start of the
// day after it.
QVariant at(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

// The eight sums of a group, a currency or the report.
struct Sums {
    // n is the amount, rcv what write-off documents cleared, rcved what was cleared on the items,
    // no the open rest; the members starting with a hold the same in the bill's currency. rcv and
    // rcved look at clearing from two ends and are not added together.
    Decimal n, rcv, rcved, no, a, aRcv, aRcved, aNo;
    void add(const Sums& o) {
        n += o.n, rcv += o.rcv, rcved += o.rcved, no += o.no;
        a += o.a, aRcv += o.aRcv, aRcved += o.aRcved, aNo += o.aNo;
    }
    // Leaves out rcved and aRcved, so outside per-currency mode a group in which nothing else
    // differs from zero gets no subtotal. The grand total uses anyAtAll, which counts them.
    bool anyShown() const { return !n.isZero() || !rcv.isZero() || !no.isZero() || !a.isZero() || !aRcv.isZero() || !aNo.isZero(); }
    bool anyAtAll() const { return anyShown() || !rcved.isZero() || !aRcved.isZero(); }
};

// One row before the result: an opening balance, an item of the period or a write-off document.
struct WorkRow {
    QString opnId;  // "1" opening, "2".."6" or empty items, "A" write-off documents
    QString cus, cusDw, sal, dep, area, cur, bilId, bilNo, invNo, rem;
    QDateTime bilDd, payDd, rpDd;
    // rcv depends on the row: for an opening balance it is what was cleared before the period, for
    // a write-off document its own amount, and items of the period leave it at zero. rcved is what
    // lines within the period cleared.
    Decimal amtn, amt, rcv, aRcv, rcved, aRcved, no, aNo;
    // hasAmt tells a missing currency amount from one of zero: without it the result leaves AMT
    // and AMT_NO empty.
    bool hasAmt = false, hasRcved = false;
    bool mergedAway = false;  // an opening row taken into its group's opening balance
    Decimal excRto = Decimal(1);
};


// The sort code of an item's bill kind.
QString familyOf(SummaryReport::Side side, const QString& bilId) {
    // Built once, on the first call. The code orders rows of the same group, party and basis date;
    // an unlisted kind gives an empty code and sorts ahead of the others.
    static const QHash<QString, QString> receivable{{"SA", "2"}, {"SB", "2"}, {"SD", "2"}, {"LZ", "2"}, {"LN", "3"}, {"LB", "3"},
                                                    {"ER", "4"}, {"R3", "5"}, {"R4", "5"}, {"R5", "5"}, {"R6", "5"}, {"R7", "5"}};
    static const QHash<QString, QString> payable{{"PC", "2"}, {"PB", "2"}, {"PD", "2"}, {"BN", "3"}, {"BB", "3"}, {"EP", "4"},
                                                 {"TB", "5"}, {"TC", "5"}, {"P3", "6"}, {"P4", "6"}, {"R9", "6"}};
    return (side == SummaryReport::Side::Receivable ? receivable : payable).value(bilId.trimmed().toUpper());
}

// Result rows put together by field and appended whole, without the record events of each value.
class ResultRows {
public:
    // Looks up the field positions once, so the fields have to be complete before this is built
    // and must not change while it is used.
    explicit ResultRows(MMemTable& t) : t_(t) {
        for (int i = 0; i < t.fieldDefs().size(); ++i) index_.insert(t.fieldDefs()[i].name, i);
    }
    // Starts a row with null in each field, so a field that is not set stays empty in the result.
    void begin() { values_ = QVariantList(t_.fieldDefs().size()); }
    void set(const QString& field, const QVariant& v) {
        const auto it = index_.constFind(field);
        if (it == index_.constEnd()) throw DataSetError(QStringLiteral("Field '%1' not found").arg(field));
        values_[*it] = v;
    }
    // Moves the values out, so begin() has to run again before the next set().
    void end() { t_.appendRow(std::move(values_)); }

private:
    MMemTable& t_;
    QHash<QString, int> index_;
    QVariantList values_;
};

// An edit mask left unfilled, such as "  /  /  ", holds separators but no letter or digit and
// counts as empty; so does an empty string.
bool isBlankDate(const QString& text) {
    for (QChar ch : text)
        if (ch.isLetterOrNumber()) return false;
    return true;
}

}  // namespace

// Runs the report. The order of the steps matters: the conditions are settled first, then opening
// balances, write-off documents and items are read, where step 3 gathers the period's clearings
// that step 4 looks up. Names come next, because the members move to their heads there, and only
// then can opening balances be merged and rows sorted. Cancelling or a refused date ends in
// Abort().
void SummaryReport::makeTable() {
    QSqlDatabase db = ctx_.orvData();
    const Dialect d = ctx_.dialect();
    SummaryConditions& c = conditions;
    const bool ar = side_ == Side::Receivable;
    MMemTable& report = frame_.mainTable();
    MMemTable& heads = frame_.groupHeadTable();

    // The period: an empty end takes this month's, a date that cannot be read is refused.
    QString fromText = c.periodFrom.trimmed(), toText = c.periodTo.trimmed();
    // A blank mask has to become truly empty, both to get past the validity test below and to be
    // filled in as an open end.
    if (isBlankDate(fromText)) fromText.clear();
    if (isBlankDate(toText)) toText.clear();
    for (const QString& t : {fromText, toText})
        if (!t.isEmpty() && !R_TWtoChina(ctx_, t).isValid()) {
            MessageDlg(text(19001).arg(t), MsgDlgType::Information, mbOK);
            Abort();
        }
    InitDateRangeTexts(ctx_, fromText, toText, QDate::currentDate());
    QDate from = R_TWtoChina(ctx_, fromText), to = R_TWtoChina(ctx_, toText);
    // Ends entered in reverse are swapped rather than refused. Both are then written back to the
    // conditions, so that onConditionsChanged finds the period really used.
    if (to < from) std::swap(from, to);
    c.periodFrom = R_ChinaToTWData(ctx_, from);
    c.periodTo = R_ChinaToTWData(ctx_, to);
    // Compared as UTF-8 bytes. View 1 does not select by customer, and an empty upper end is no
    // value to compare, so nothing is swapped in those cases.
    if (c.view != 1 && !c.customerTo.isEmpty() && QByteArray(c.customerFrom.toUtf8()) > QByteArray(c.customerTo.toUtf8()))
        std::swap(c.customerFrom, c.customerTo);
    if (onConditionsChanged) onConditionsChanged();
    // The old rows go before anything is read, so a run cancelled later does not leave the
    // previous result under the new conditions.
    report.emptyTable();
    heads.emptyTable();

    // The period is half open. For 1 to 31 March, B is 1 March 00:00 and E1 is 1 April 00:00, so a
    // bill stamped 31 March 17:30 is inside, which a test against midnight of the last day would
    // lose.
    const QVariant B = at(from), E1 = at(to.addDays(1));
    const QString sideText = QString::number(int(side_));
    // The number of the opposite side. The lines in TF_QEN2 are selected by it, although the items
    // they clear belong to this side.
    const QString other = ar ? QStringLiteral("2") : QStringLiteral("1");
    const QString currency = c.currency.trimmed();
    const QString basis = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");
    // Amounts below this count as zero. It is kept as text because it goes into the SQL and is
    // also turned into a Decimal, so both apply the same limit.
    const QString tol = QStringLiteral("0.000001");
    QStringList members, parents;
    if (c.includeSubordinates) ListCustomerGroupMembers(ctx_, members, parents, c.customerFrom, c.customerTo);
    // Members fall under their group head in view 0 (and, receivable side, view 2).
    const bool rollUp = c.includeSubordinates && (c.view == 0 || (ar && c.view == 2));
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);

    // A first-rows run by party (no member under a head) reads only the parties up to that of
    // about the limit's item of the period in code order, and those whole: their rows and
    // subtotals are final. The rest is read when the whole result is. (The bound is read over
    // parties that are not NULL: the same order on both engines without NULLS FIRST, which would
    // cost PostgreSQL the index order.)
    const bool pg = d.engine() == Engine::PostgreSQL;
    // PostgreSQL would otherwise compare by the collation of the database, which need not be the
    // order of the characters.
    const auto ordered = [&](const QString& e) { return pg ? e + QStringLiteral(" COLLATE \"C\"") : e; };
    QVariant bound;  // null: every party
    if (frame_.rowLimit() > 0 && c.view == 0 && members.isEmpty()) {
        Sql k(QStringLiteral("SELECT A.CUS_NO FROM MF_ARP A WHERE A.ARP_ID = ? AND A.CUS_NO IS NOT NULL AND "), {sideText});
        k.add(Sql(QStringLiteral("A.OPN_ID = '2' AND A.%1 >= ? AND A.%1 < ?").arg(basis), {B, E1}));
        if (!c.customerFrom.isEmpty()) k.add(QStringLiteral(" AND A.CUS_NO >= ?"), {c.customerFrom});
        if (!currency.isEmpty()) k.add(QStringLiteral(" AND A.CUR_ID = ?"), {currency});
        // The offset skips as many items as the limit, so with a limit of 200 the party of item
        // 201 becomes the bound. With 200 items or fewer no row comes back, bound stays null and
        // the run reads everything.
        k.add(QStringLiteral(" ORDER BY A.CUS_NO") + d.limit(1) + QStringLiteral(" OFFSET ?"), {frame_.rowLimit()});
        QSqlQuery q = Database::exec(db, k);
        if (q.next()) bound = q.value(0);
    }
    const bool bounded = !bound.isNull();
    // The party `party` within the bound (the rows of no party sort first).
    const auto withinBound = [&](const QString& party) {
        if (!bounded) return Sql();
        return Sql(QStringLiteral(" AND (%1 <= ? OR %2 IS NULL)").arg(ordered(party), party), {bound});
    };
    // Lines (item number `no`) of the items of the parties within the bound; more is harmless.
    const auto boundedItems = [&](const QString& no) {
        // Matches by item number alone, without the opening flag, so it may let in lines of an
        // item beyond the bound that has the same number. The later join on the full key and the
        // party test drop them.
        if (!bounded) return Sql();
        return Sql(QStringLiteral(" AND %1 IN (SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND %2 <= ? UNION ALL "
                                  "SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND CUS_NO IS NULL)")
                       .arg(no, ordered(QStringLiteral("CUS_NO"))),
                   {sideText, bound, sideText});
    };

    // The bill's currency amounts are shown with one chosen currency or with totals per currency;
    // otherwise the SQL of the opening balances puts NULL in their place and saves the sums.
    const bool twins = !currency.isEmpty() || c.perCurrency;
    // What the lines cleared of each item of the side before (or undated) and within the period:
    // one grouped subquery over the three kinds of line, by the item's full key. The lines are
    // read whole and the dates only pick the sum: a date bound in WHERE lets SQLite read nearly
    // every line through the date index instead of scanning the table.
    Sql clearedSums;
    {
        // An undated line counts as before the period, so it lowers the opening balance and does
        // not show up as a document of the period.
        const QString before = QStringLiteral("(L.D < ? OR L.D IS NULL)"), within = QStringLiteral("(L.D >= ? AND L.D < ?)");
        // The currency twins are summed only where they are shown.
        clearedSums = Sql(QStringLiteral("(SELECT L.OPN_ID, L.ARP_NO, %1 AS NB, %2 AS AB, %3 AS NP, %4 AS AP FROM (")
                              .arg(d.sum("CASE WHEN " + before + " THEN L.AMTN_CLS END"),
                                   twins ? d.sum("CASE WHEN " + before + " THEN L.AMT_CLS END") : QStringLiteral("NULL"),
                                   d.sum("CASE WHEN " + within + " THEN L.AMTN_CLS END"),
                                   twins ? d.sum("CASE WHEN " + within + " THEN L.AMT_CLS END") : QStringLiteral("NULL")),
                          twins ? QVariantList{B, B, B, E1, B, E1} : QVariantList{B, B, E1});
        // A line without its item's opening flag clears the side's item of its number.
        const auto line = [&](const QString& head, const QString& flag, const QString& rest, const QString& sideValue) {
            // Text and values are added piece by piece in the order of the statement, because the
            // opening expression may bring values of its own ahead of sideValue.
            clearedSums.add(head).add(QStringLiteral("COALESCE("));
            clearedSums.add(ClearedItemOpening(QStringLiteral("LC.") + flag, QStringLiteral("LC.ARP_NO"), sideText));
            clearedSums.add(QStringLiteral(", '')")).add(rest, {sideValue});
            clearedSums.add(boundedItems(QStringLiteral("LC.ARP_NO")));
        };
        line(QStringLiteral("SELECT "), QStringLiteral("ARP_OPN_ID"),
             QStringLiteral(" AS OPN_ID, LC.ARP_NO, LC.RP_DD AS D, LC.AMTN_CLS, LC.AMT_CLS FROM TC_QEN LC WHERE LC.RP_ID = ? "
                            "AND LC.ARP_NO IS NOT NULL"),
             sideText);
        line(QStringLiteral(" UNION ALL SELECT "), QStringLiteral("OPN_ID"),
             QStringLiteral(", LC.ARP_NO, LC.RP_DD, LC.AMTN_CLS, LC.AMT_CLS FROM TF_QEN2 LC WHERE LC.RP_ID = ?"), other);
        line(QStringLiteral(" UNION ALL SELECT "), QStringLiteral("ARP_OPN_ID"),
             QStringLiteral(", LC.ARP_NO, LC.CLS_DD, LC.AMTN_CLS, LC.AMT_CLS FROM TF_CLS LC WHERE LC.ARP_ID = ? AND LC.ARP_NO IS NOT NULL"),
             sideText);
        // Grouped to at most one row per item key, so that the LEFT JOIN of step 1 does not repeat
        // an item and count its amount twice.
        clearedSums.add(QStringLiteral(") L GROUP BY L.OPN_ID, L.ARP_NO)"));
    }
    // The same for one item `g` of a row, up to the end of the period or within it, for the few
    // rows that need it (the item number is indexed in the three line tables).
    const auto itemCleared = [&](const QString& g, bool withinOnly) {
        const auto part = [&](const QString& table, const QString& sideField, const QString& sideValue, const QString& opnField,
                              const QString& dateField) {
            // A sum over no lines is NULL in SQL and would turn the whole addition below into
            // NULL, hence the COALESCE to 0 around each table's part.
            Sql p(QStringLiteral("COALESCE((SELECT %4 FROM %1 LC WHERE LC.%2 = ? AND LC.ARP_NO = %3.ARP_NO AND %3.OPN_ID = ")
                      .arg(table, sideField, g, d.sum(QStringLiteral("LC.AMTN_CLS"))),
                  {sideValue});
            p.add(ClearedItemOpening(QStringLiteral("LC.") + opnField, QStringLiteral("LC.ARP_NO"), sideText));
            // withinOnly takes the lines of the period; otherwise everything up to its end counts,
            // undated lines included.
            if (withinOnly) p.add(QStringLiteral(" AND LC.%1 >= ? AND LC.%1 < ?), 0)").arg(dateField), {B, E1});
            else p.add(QStringLiteral(" AND (LC.%1 < ? OR LC.%1 IS NULL)), 0)").arg(dateField), {E1});
            return p;
        };
        const Sql a = part(QStringLiteral("TC_QEN"), QStringLiteral("RP_ID"), sideText, QStringLiteral("ARP_OPN_ID"), QStringLiteral("RP_DD"));
        const Sql b = part(QStringLiteral("TF_QEN2"), QStringLiteral("RP_ID"), other, QStringLiteral("OPN_ID"), QStringLiteral("RP_DD"));
        const Sql k = part(QStringLiteral("TF_CLS"), QStringLiteral("ARP_ID"), sideText, QStringLiteral("ARP_OPN_ID"), QStringLiteral("CLS_DD"));
        return Sql(d.plus(d.plus(a.text, b.text), k.text), a.values + b.values + k.values);
    };
    if (frame_.progress().cancelled()) Abort();

    // The conditions on an item (alias `g`) and on the party of its row (`party`).
    const auto itemConditions = [&](const QString& g, const QString& party) {
        Sql s;
        // The customer range applies to views 0 and 2, the areas to view 2 and the salesmen to
        // view 1, so a selection left in the conditions from another view has no effect.
        if (c.view == 0 || c.view == 2) AddRangeCondition(s, members, party, c.customerFrom, c.customerTo, c.includeSubordinates);
        if (c.view == 2 && !c.areas.trimmed().isEmpty()) {
            QStringList items;
            for (const QString& code : SplitCodeList(c.areas))
                items << DisplayItem(code.isEmpty() ? QLatin1String(kIsNullItem) : code, {});
            Sql list(QStringLiteral("1 = 1"));
            AddListConditionSql(list, items, party, QStringLiteral("CUS_NO"), QStringLiteral("CUS_ARE"), QStringLiteral("CUST"));
            s.add(QStringLiteral(" AND (")).add(list).add(QStringLiteral(")"));
        }
        if (c.view == 1 && !c.salesmen.trimmed().isEmpty()) s.add(AddEqualsAnyCondition(g + ".SAL_NO", SplitCodeList(c.salesmen)));
        if (!currency.isEmpty()) s.add(QStringLiteral(" AND %1.CUR_ID = ?").arg(g), {currency});
        s.add(DepartmentConditionSql(ctx_, g + ".DEP", c.departments, c.departmentMode));
        return s.add(withinBound(party));
    };
    const auto approved = [&](const QString& head) {
        // A CHK_MAN that is NULL and one that is empty both mean not approved, so this test and
        // the next are exact opposites.
        if (c.approval == 1) return QStringLiteral("(%1.CHK_MAN IS NOT NULL AND %1.CHK_MAN <> '')").arg(head);
        if (c.approval == 2) return QStringLiteral("(%1.CHK_MAN IS NULL OR %1.CHK_MAN = '')").arg(head);
        // Without a filter the head table is not joined and the alias does not exist, so the test
        // must not mention it.
        return QStringLiteral("1 = 1");
    };
    // Membership of the opening and period sets, and "settled" (left out unless listed).
    const auto openingSet = [&](const QString& g) {
        return OpeningItemCondition(g, basis, B);
    };
    const auto periodSet = [&](const QString& g) {
        return Sql(QStringLiteral("(%1.OPN_ID = '2' AND %1.%2 >= ? AND %1.%2 < ?)").arg(g, basis), {B, E1});
    };
    // With approval 2 steps 1 and 4 read no items, and documents are then not left out for
    // clearing a settled one.
    const bool dropSettled = !c.listSettled && c.approval != 2;
    const auto settled = [&](const QString& g, const Sql& cleared, const Sql& set) {
        // Settled means an amount that is not zero with nothing left after the clearing: 100.00
        // with 100.00 cleared is settled, 100.00 with 99.50 is not, and an item of 0 never is. The
        // values of cleared come before those of set, as in the text.
        Sql s(QStringLiteral("(ABS(%1.AMTN) >= %2 AND ABS(%3) < %2 AND ").arg(g, tol, d.minus(g + QStringLiteral(".AMTN"), cleared.text)),
              cleared.values);
        return s.add(set).add(QStringLiteral(")"));
    };
    // An opening item is judged by what cleared it up to the end of the period, a period item by
    // the lines within the period alone.
    const auto settledOpening = [&](const QString& g) { return settled(g, itemCleared(g, false), openingSet(g)); };
    const auto settledPeriod = [&](const QString& g) { return settled(g, itemCleared(g, true), periodSet(g)); };
    // The three kinds of line, each with its head (on the party row) only for the approval, as
    // one union U joined to the items G afterwards: PostgreSQL then reads the items once rather
    // than once per kind; SQLite keeps the order of the CROSS JOIN, reading each item by its key.
    // A line belongs to the party of the item it clears. `dated` tests the line's date (%1), the
    // line tables scanned: through the date index each line of a period costs a random read when
    // the lines were not entered in date order.
    const bool withHeads = c.approval != 0;
    const auto lineUnion = [&](const QString& dated, const QVariantList& dates) {
        struct LineTable {
            int kind;
            QString from, sideField, opn, no, itm2, date, onHead;
        };
        // Kinds 1 and 2 find their approval in TF_QEN, kind 3 in MF_CLS. The join and onHead go in
        // together under withHeads: onHead alone would name an unknown alias, and the join alone
        // would pair a line with every head.
        const QString receiptHead = withHeads ? QStringLiteral(" CROSS JOIN TF_QEN B") : QString();
        const QString onParty = QStringLiteral(" AND B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO AND B.ITM = A.ITM");
        const LineTable tables[] = {
            {1, QStringLiteral("TF_QEN2 A") + receiptHead, QStringLiteral("A.RP_ID"), QStringLiteral("A.OPN_ID"), QStringLiteral("A.RP_NO"),
             QStringLiteral("0"), QStringLiteral("A.RP_DD"), onParty},
            {2, QStringLiteral("TC_QEN A") + receiptHead, QStringLiteral("A.RP_ID"), QStringLiteral("A.ARP_OPN_ID"), QStringLiteral("A.RP_NO"),
             QStringLiteral("A.ITM2"), QStringLiteral("A.RP_DD"), onParty},
            {3, QStringLiteral("TF_CLS A") + (withHeads ? QStringLiteral(" CROSS JOIN MF_CLS B") : QString()), QStringLiteral("A.ARP_ID"),
             QStringLiteral("A.ARP_OPN_ID"), QStringLiteral("A.CLS_NO"), QStringLiteral("0"), QStringLiteral("A.CLS_DD"),
             QStringLiteral(" AND B.RP_ID = A.RP_ID AND B.CLS_NO = A.CLS_NO")},
        };
        Sql u(QStringLiteral("("));
        for (const LineTable& t : tables) {
            if (t.kind > 1) u.add(QStringLiteral(" UNION ALL "));
            u.add(QStringLiteral("SELECT %1 AS KIND, A.RP_ID AS RP_ID, %2 AS RP_NO, ").arg(QString::number(t.kind), t.no));
            u.add(ClearedItemOpening(t.opn, QStringLiteral("A.ARP_NO"), sideText));
            // O1 and O2 serve to keep the lines of a document in a fixed order; TC_QEN alone
            // supplies a second item number, the others give 0.
            u.add(QStringLiteral(" AS ARP_OPN, A.ARP_NO AS ARP_NO, A.ITM AS O1, %1 AS O2, A.AMTN_CLS AS AMTN_CLS, A.AMT_CLS AS AMT_CLS, "
                                 "%2 AS RP_DD, CASE WHEN %3 THEN 1 ELSE 0 END AS APPROVED FROM %4 WHERE %5 = ? AND ")
                      .arg(t.itm2, t.date, approved(QStringLiteral("B")), t.from, t.sideField),
                  {t.kind == 1 ? other : sideText});
            u.add(Sql(dated.arg(d.unindexed(t.date)), dates));
            if (withHeads) u.add(t.onHead);
            u.add(boundedItems(QStringLiteral("A.ARP_NO")));
        }
        // Matching side, opening flag and number ties a line to the item it clears; a line without
        // such an item drops out.
        u.add(QStringLiteral(") U CROSS JOIN MF_ARP G WHERE G.ARP_ID = ? AND G.OPN_ID = U.ARP_OPN AND G.ARP_NO = U.ARP_NO"), {sideText});
        return u.add(itemConditions(QStringLiteral("G"), QStringLiteral("G.CUS_NO")));
    };
    const auto amtCounts = [&](const QString& cur) { return !currency.isEmpty() || (c.perCurrency && !cur.isEmpty()); };

    // Opening balances per party (or salesman) and currency: the opening items less the lines
    // dated before the period of the items (of the party's items: a clearing lowers the balance
    // of the party whose item it clears).
    const QString key = c.view == 1 ? QStringLiteral("SAL_NO") : QStringLiteral("CUS_NO");
    // Rows stay where they were made (a growing list would move each of them again).
    std::deque<WorkRow> rows;
    // Steps 1 and 2 may both add a row for the same party and currency, one with item amounts and
    // one with clearings; the merge further down adds them up.
    const auto addOpening = [&](const QString& k, const QString& cur, const Decimal& n, const Decimal& a, const Decimal& r,
                                const Decimal& ar, const Decimal& q, const Decimal& aq) {
        WorkRow w;
        w.opnId = QStringLiteral("1");
        (c.view == 1 ? w.sal : w.cus) = k;
        w.cur = cur;
        w.amtn = n, w.rcv = r, w.rcved = q;
        if (amtCounts(cur)) w.amt = a, w.aRcv = ar, w.aRcved = aq, w.hasAmt = true;
        rows.push_back(std::move(w));
    };

    // 1. One grouped statement over the items and what cleared them: the opening sums per party
    // (or salesman) and currency.
    if (c.approval != 2) {
        // The opening test sits inside the sums rather than in WHERE, because the statement also
        // needs the other items for R.
        const Sql opening = openingSet(QStringLiteral("A"));
        const auto sumWhenOpening = [&](const QString& value) {
            Sql s(QStringLiteral("CASE WHEN "));
            s.add(opening).add(QStringLiteral(" THEN %1 END").arg(value));
            return Sql(d.sum(s.text), s.values);
        };
        // Without totals per currency the opening rows have none.
        const QString cur = c.perCurrency ? QStringLiteral("COALESCE(A.CUR_ID, '')") : QStringLiteral("''");
        // The group key is an expression so that SQLite sorts the scanned items rather than read
        // them one by one through the party index.
        const QString groupKey = QStringLiteral("A.%1 || ''").arg(key);
        Sql sql(QStringLiteral("SELECT %1 AS K, %2 AS CUR, ").arg(groupKey, cur));
        sql.add(sumWhenOpening(QStringLiteral("A.AMTN"))).add(QStringLiteral(" AS N, "));
        if (twins) sql.add(sumWhenOpening(QStringLiteral("A.AMT"))).add(QStringLiteral(" AS A, "));
        else sql.add(QStringLiteral("NULL AS A, "));
        // R takes in the lines before the period of any selected item, also of one billed within
        // the period. Step 4 counts just the lines of the period on such an item, so an earlier
        // clearing lowers the opening balance here and is not counted twice.
        sql.add(QStringLiteral("%1 AS R, %2 AS AR, ").arg(d.sum("K.NB"), twins ? d.sum("K.AB") : QStringLiteral("NULL")));
        sql.add(sumWhenOpening(QStringLiteral("K.NP"))).add(QStringLiteral(" AS Q, "));
        if (twins) sql.add(sumWhenOpening(QStringLiteral("K.AP"))).add(QStringLiteral(" AS AQ"));
        else sql.add(QStringLiteral("NULL AS AQ"));
        sql.add(QStringLiteral(" FROM MF_ARP A LEFT JOIN "));
        // LEFT JOIN, since an item that nothing has cleared has no row in K and still counts in
        // full.
        sql.add(clearedSums).add(QStringLiteral(" K ON K.OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO WHERE A.ARP_ID = ?"), {sideText});
        sql.add(itemConditions(QStringLiteral("A"), QStringLiteral("A.CUS_NO")));
        if (dropSettled) {
            // A settled opening item is left out with its lines.
            const QString left = d.minus(d.minus(QStringLiteral("A.AMTN"), QStringLiteral("COALESCE(K.NB, 0)")), QStringLiteral("COALESCE(K.NP, 0)"));
            // The same rule as settledOpening, worked out from the sums already joined: 500 less
            // 300 before and 200 within the period leaves 0, and the item goes.
            sql.add(QStringLiteral(" AND NOT (ABS(A.AMTN) >= %1 AND ABS(%2) < %1 AND ").arg(tol, left));
            sql.add(opening).add(QStringLiteral(")"));
        }
        sql.add(QStringLiteral(" GROUP BY ") + groupKey + (c.perCurrency ? QStringLiteral(", ") + cur : QString()));
        MQuery q(ctx_.orvDataName());
        q.setSql(sql);
        for (const char* f : {"N", "A", "R", "AR", "Q", "AQ"}) q.setFieldType(QLatin1String(f), FieldType::Decimal);
        ProgressPass pass(frame_.progress(), 0, 500);
        q.forEachRow([&](const DataSet& r) {
            const QString k = r.value("K").toString(), cur = r.value("CUR").toString();
            if (!pass.step(progressText + k)) Abort();
            // An item's lines before the period lower its party's opening balance.
            const bool lines = c.approval == 0;
            // With an approval filter the clearings before the period are left to step 2; passing
            // them here too would take approved ones off twice.
            addOpening(k, cur, dv(r, "N"), dv(r, "A"), lines ? dv(r, "R") : Decimal(), lines ? dv(r, "AR") : Decimal(), dv(r, "Q"), dv(r, "AQ"));
        });

    }
    // 2. With an approval filter the lines before the period count by their document's approval.
    if (c.approval != 0) {
        Sql sql(QStringLiteral("SELECT G.%1 AS K, COALESCE(G.CUR_ID, '') AS CUR, %2 AS R, %3 AS AR FROM ")
                    .arg(key, d.sum("U.AMTN_CLS"), d.sum("U.AMT_CLS")));
        sql.add(lineUnion(QStringLiteral("(%1 < ? OR %1 IS NULL)"), {B})).add(QStringLiteral(" AND U.APPROVED = 1"));
        if (dropSettled) sql.add(QStringLiteral(" AND NOT ")).add(settledOpening(QStringLiteral("G")));
        sql.add(QStringLiteral(" GROUP BY G.%1, COALESCE(G.CUR_ID, '')").arg(key));
        MQuery q(ctx_.orvDataName());
        q.setSql(sql);
        for (const char* f : {"R", "AR"}) q.setFieldType(QLatin1String(f), FieldType::Decimal);
        q.forEachRow([&](const DataSet& r) {
            if (frame_.progress().cancelled()) Abort();
            addOpening(r.value(0).toString(), r.value(1).toString(), {}, {}, dv(r, "R"), dv(r, "AR"), {}, {});
        });
    }

    // 3. The write-off documents of the period: per document, party and currency, in document
    // order; a document whose last line clears a settled item is left out with it. The same lines
    // give what each item's lines of the period cleared.
    struct Cleared {
        Decimal n, a;
    };
    // Keyed by opening flag, the separator 0x1f and the item number, because a number alone does
    // not identify an item. Step 4 has to build the key in the same way.
    QHash<QString, Cleared> periodCleared;
    {
        // Stays 0 when settled items are listed or approval is 2; otherwise 1 marks a line whose
        // item is settled under either rule.
        Sql settledFlag(QStringLiteral("0"));
        if (dropSettled) {
            settledFlag = Sql(QStringLiteral("CASE WHEN "));
            settledFlag.add(settledOpening(QStringLiteral("G"))).add(QStringLiteral(" OR "));
            settledFlag.add(settledPeriod(QStringLiteral("G"))).add(QStringLiteral(" THEN 1 ELSE 0 END"));
        }
        Sql sql(QStringLiteral("SELECT U.KIND, U.RP_ID, U.RP_NO, G.CUS_NO AS CUS_NO, COALESCE(G.CUR_ID, '') AS CUR_ID, G.SAL_NO AS SAL_NO, "
                               "G.DEP AS DEP, G.EXC_RTO AS EXC_RTO, U.AMTN_CLS, U.AMT_CLS, U.RP_DD, G.OPN_ID AS ITEM_OPN, U.ARP_NO, "
                               "U.APPROVED, "));
        sql.add(settledFlag).add(QStringLiteral(" AS SETTLED FROM ")).add(lineUnion(QStringLiteral("%1 >= ? AND %1 < ?"), {B, E1}));
        // The sort brings the lines of a document, party and currency together, which the run
        // logic below depends on, and O1 and O2 then settle which line is the last.
        sql.add(QStringLiteral(" ORDER BY U.KIND, U.RP_ID, U.RP_NO, G.CUS_NO NULLS FIRST, COALESCE(G.CUR_ID, ''), U.O1, U.O2, U.ARP_NO"));
        MQuery q(ctx_.orvDataName());
        q.setSql(sql);
        for (const char* f : {"AMTN_CLS", "AMT_CLS", "EXC_RTO"}) q.setFieldType(QLatin1String(f), FieldType::Decimal);
        for (const char* f : {"KIND", "SETTLED", "APPROVED"}) q.setFieldType(QLatin1String(f), FieldType::Integer);
        ProgressPass pass(frame_.progress(), 0, 500);
        std::optional<WorkRow> run;
        int runKind = 0;
        QString runRpId;
        bool lastSettled = false;
        // Hands over the gathered document unless its last line clears a settled item. The reset
        // comes in both cases, so a dropped document cannot run on into the next.
        const auto flush = [&] {
            if (run && !lastSettled) rows.push_back(std::move(*run));
            run.reset();
        };
        // The columns by position, found on the first row.
        int fKind = -1, fRpId, fNo, fCus, fCur, fAmtn, fAmt, fSal, fDep, fRate, fDate, fSettled, fItemOpn, fItemNo, fApproved;
        q.forEachRow([&](const DataSet& r) {
            if (fKind < 0) {
                fKind = r.fieldIndex("KIND"), fRpId = r.fieldIndex("RP_ID"), fNo = r.fieldIndex("RP_NO"), fCus = r.fieldIndex("CUS_NO");
                fCur = r.fieldIndex("CUR_ID"), fAmtn = r.fieldIndex("AMTN_CLS"), fAmt = r.fieldIndex("AMT_CLS"), fSal = r.fieldIndex("SAL_NO");
                fDep = r.fieldIndex("DEP"), fRate = r.fieldIndex("EXC_RTO"), fDate = r.fieldIndex("RP_DD"), fSettled = r.fieldIndex("SETTLED");
                fItemOpn = r.fieldIndex("ITEM_OPN"), fItemNo = r.fieldIndex("ARP_NO"), fApproved = r.fieldIndex("APPROVED");
            }
            const Decimal n = Decimal::fromVariant(r.value(fAmtn)), a = Decimal::fromVariant(r.value(fAmt));
            // What an item's lines of the period cleared counts every line, approved or not.
            if (c.approval != 2) {
                // Has to stay ahead of the approval test below, which leaves the row function.
                // With approval 2 step 4 reads no items, so the sums would go unused.
                Cleared& sum = periodCleared[r.value(fItemOpn).toString() + QChar(0x1f) + r.value(fItemNo).toString()];
                sum.n += n;
                sum.a += a;
            }
            if (r.value(fApproved).toInt() == 0) return;
            const int kind = r.value(fKind).toInt();
            const QString no = r.value(fNo).toString(), rpId = r.value(fRpId).toString();
            const QString cus = r.value(fCus).toString(), cur = r.value(fCur).toString();
            if (!pass.step(progressText + no)) Abort();
            // A document is split by party and currency: two lines for A in USD and one for B in
            // USD give two rows. Kind and RP_ID belong to the test so that equal numbers of
            // different documents stay apart.
            if (!run || kind != runKind || rpId != runRpId || no != run->bilNo || cus != run->cus || cur != run->cur) {
                flush();
                runKind = kind;
                runRpId = rpId;
                run = WorkRow();
                run->opnId = QStringLiteral("A");
                run->bilNo = no;
                run->cus = cus;
                run->cur = cur;
                // The row carries the bill kind of the clearing document: the offset kind for 1,
                // CR or CP for 3, and RT or PT for 2.
                run->bilId = kind == 1 ? offsetKind(side_) : kind == 3 ? (ar ? QStringLiteral("CR") : QStringLiteral("CP"))
                                                                      : (ar ? QStringLiteral("RT") : QStringLiteral("PT"));
                run->hasAmt = true;
            }
            run->rcv += n;
            run->aRcv += a;
            // The last line of the run decides the salesman, department, rate and date.
            run->sal = r.value(fSal).toString();
            run->dep = r.value(fDep).toString();
            const QVariant rate = r.value(fRate);
            run->excRto = run->cur.trimmed().isEmpty() || rate.isNull() ? Decimal(1) : Decimal::fromVariant(rate);
            // The document's date goes into both basis dates, so dateOf finds it whichever basis
            // is chosen.
            run->rpDd = run->bilDd = run->payDd = r.value(fDate).toDateTime();
            lastSettled = r.value(fSettled).toInt() != 0;
        });
        // The last document has no following line to push it out.
        flush();
    }

    // 4. The items of the period with what the lines of the period cleared on them (summed from
    // the lines of step 3).
    if (c.approval != 2) {
        Sql items(QStringLiteral("SELECT A.OPN_ID, A.ARP_NO, A.CUS_NO, A.DEP, A.SAL_NO, A.PAY_DD, A.BIL_ID, A.BIL_DD, A.BIL_NO, A.AMTN, A.AMT, "
                                 "A.INV_NO, A.CUR_ID, A.EXC_RTO, A.PAY_REM FROM MF_ARP A WHERE A.ARP_ID = ?"),
                  {sideText});
        items.add(QStringLiteral(" AND ABS(A.AMTN) >= %1 AND ").arg(tol)).add(periodSet(QStringLiteral("A")));
        items.add(itemConditions(QStringLiteral("A"), QStringLiteral("A.CUS_NO")));
        MQuery qi(ctx_.orvDataName());
        qi.setSql(items);
        for (const char* f : {"AMTN", "AMT", "EXC_RTO"}) qi.setFieldType(QLatin1String(f), FieldType::Decimal);
        // The earlier edition shows each bill of the pass, out of their number.
        const bool eachBill = IsEarlierEdition();
        ProgressPass pass(frame_.progress(), eachBill ? earlier::RowCount(db, items) : 0, eachBill ? 1 : 500);
        const Decimal tolerance = Decimal::fromString(tol);
        // The columns by position, found on the first row.
        int fOpn = -1, fNo, fCus, fSal, fDep, fBilDd, fPayDd, fKind, fBilNo, fAmtn, fAmt, fInv, fCur, fRate, fRem;
        qi.forEachRow([&](const DataSet& r) {
            if (fOpn < 0) {
                fOpn = r.fieldIndex("OPN_ID"), fNo = r.fieldIndex("ARP_NO"), fCus = r.fieldIndex("CUS_NO"), fSal = r.fieldIndex("SAL_NO");
                fDep = r.fieldIndex("DEP"), fBilDd = r.fieldIndex("BIL_DD"), fPayDd = r.fieldIndex("PAY_DD"), fKind = r.fieldIndex("BIL_ID");
                fBilNo = r.fieldIndex("BIL_NO"), fAmtn = r.fieldIndex("AMTN"), fAmt = r.fieldIndex("AMT"), fInv = r.fieldIndex("INV_NO");
                fCur = r.fieldIndex("CUR_ID"), fRate = r.fieldIndex("EXC_RTO"), fRem = r.fieldIndex("PAY_REM");
            }
            WorkRow w;
            w.bilNo = r.value(fBilNo).toString();
            if (!pass.step(progressText + w.bilNo)) Abort();
            w.amtn = Decimal::fromVariant(r.value(fAmtn));
            // An item without lines in the period is not in the hash and gets zero sums from the
            // default.
            const Cleared cleared = periodCleared.value(r.value(fOpn).toString() + QChar(0x1f) + r.value(fNo).toString());
            w.rcved = cleared.n;
            // The settledPeriod rule again, now from the sums of step 3: 800 cleared by 800 is
            // left out, 800 cleared by 500 stays with 300 open.
            if (dropSettled && (w.amtn - w.rcved).abs() < tolerance) return;
            w.bilId = r.value(fKind).toString();
            w.opnId = familyOf(side_, w.bilId);
            w.cus = r.value(fCus).toString();
            w.sal = r.value(fSal).toString();
            w.dep = r.value(fDep).toString();
            w.bilDd = r.value(fBilDd).toDateTime();
            w.payDd = r.value(fPayDd).toDateTime();
            w.invNo = r.value(fInv).toString();
            w.rem = r.value(fRem).toString();
            w.cur = r.value(fCur).toString();
            const QVariant rate = r.value(fRate), amt = r.value(fAmt);
            if (!w.cur.trimmed().isEmpty() && !rate.isNull()) w.excRto = Decimal::fromVariant(rate);
            w.amt = Decimal::fromVariant(amt);
            // The flag keeps a NULL amount from being shown as 0.
            w.hasAmt = !amt.isNull();
            w.aRcved = cleared.a;
            w.hasRcved = true;
            rows.push_back(std::move(w));
        });
    }

    // 5. Names in batches: parties (with their areas), salesmen, areas, departments.
    QStringList parties, salesmen, areas, deps;
    for (const WorkRow& w : rows) {
        if (!w.cus.isEmpty()) parties << w.cus;
        if (!w.sal.isEmpty()) salesmen << w.sal;
        if (!w.dep.isEmpty()) deps << w.dep;
    }
    // Heads are added because a head may have no row of its own and still gives its name to its
    // members' rows.
    for (const QString& p : parents) parties << p;
    parties.removeDuplicates();
    BatchLookup cust(db, QStringLiteral("CUST"), QStringLiteral("CUS_NO"), {QStringLiteral("SNM"), QStringLiteral("NAME"), QStringLiteral("CUS_ARE")});
    const QHash<QString, QVariantList> custRows = cust.fetch(parties);
    const auto custField = [&](const QString& no, int i) {
        const auto it = custRows.constFind(no);
        return it == custRows.constEnd() ? QString() : it->value(i).toString();
    };
    QHash<QString, QString> headOf;
    if (rollUp)
        for (int i = 0; i < members.size(); ++i) headOf.insert(members[i], parents.value(i));
    for (WorkRow& w : rows) {
        if (w.cus.isEmpty()) continue;
        // The area is read before the row moves to its head, so a bill stays in the member's own
        // area. An opening row takes the head's area instead, as the members' balances are merged
        // into one.
        w.area = custField(w.cus, 2);
        if (const auto it = headOf.constFind(w.cus); it != headOf.constEnd()) {
            w.cusDw = w.cus;
            w.cus = *it;
            if (w.opnId == u"1") w.area = custField(w.cus, 2);
        }
        if (c.view == 2) areas << w.area;
    }
    BatchLookup salm(db, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), {QStringLiteral("NAME")});
    const QHash<QString, QString> salNames = salm.fetchText(salesmen);
    QHash<QString, QString> areaNames;
    if (c.view == 2 || ar) {
        for (const WorkRow& w : rows) areas << w.area;
        BatchLookup area(db, QStringLiteral("AREA"), QStringLiteral("AREA_NO"), {QStringLiteral("NAME")});
        areaNames = area.fetchText(areas);
    }
    BatchLookup dept(db, QStringLiteral("DEPT"), QStringLiteral("DEP"), {QStringLiteral("NAME"), QStringLiteral("ENG_NAME")});
    const QHash<QString, QVariantList> depRows = dept.fetch(deps);
    // A number without a record stands in for its own name.
    const auto salName = [&](const QString& no) { return DisplayText(ctx_, salNames.value(no, no)); };
    const auto areaName = [&](const QString& no) { return DisplayText(ctx_, areaNames.value(no, no)); };
    const auto depName = [&](const QString& no) {
        const auto it = depRows.constFind(no);
        if (it == depRows.constEnd()) return QString();
        const QString eng = it->value(1).toString();
        return ctx_.record.LanguageNo == 2 && !eng.isEmpty() ? eng : it->value(0).toString();
    };

    // Opening balances per group: members merged into their head; balances of 0 give no row.
    {
        QVector<WorkRow> merged;
        std::map<QString, int> at_;
        for (WorkRow& w : rows) {
            if (w.opnId != u"1") continue;
            // The originals stay in rows, marked so that ranking and sorting pass over them; the
            // merged balances are added as new rows below.
            w.mergedAway = true;
            // The separator keeps code and currency apart. Without totals per currency the
            // currency is left out, so balances in different currencies fall into one.
            const QString k = (c.view == 1 ? w.sal : w.cus) + QChar(0x1f) + (c.perCurrency ? w.cur : QString());
            const auto it = at_.find(k);
            if (it == at_.end()) {
                at_.emplace(k, int(merged.size()));
                WorkRow m = w;
                // The copy was taken after w was marked, so the mark has to be cleared or the
                // balance itself would be passed over.
                m.mergedAway = false;
                m.cusDw.clear();
                if (!c.perCurrency) m.cur.clear();
                merged << m;
                continue;
            }
            WorkRow& m = merged[it->second];
            m.amtn += w.amtn, m.rcv += w.rcv, m.rcved += w.rcved;
            m.amt += w.amt, m.aRcv += w.aRcv, m.aRcved += w.aRcved;
            m.hasAmt = m.hasAmt || w.hasAmt;
        }
        const QString label = text(10111);
        for (WorkRow& m : merged) {
            const Decimal b = m.amtn - m.rcv;
            if (b.abs() < Decimal::fromString(tol)) continue;
            const QString cur = m.cur;
            // Cleared first and set again in the cases below: a report in one currency by party
            // (or by receivable area), or a balance kept per currency, where a code such as [USD]
            // also goes in front of the label.
            m.cur.clear();
            m.bilNo = label;
            if (!currency.isEmpty() && (c.view == 0 || (ar && c.view == 2))) m.cur = currency;
            if (c.perCurrency && !cur.trimmed().isEmpty()) {
                m.bilNo = u'[' + cur + u']' + label;
                m.cur = cur;
            }
            const Decimal a = m.amt - m.aRcv;
            // With 1,000 of opening items, 300 cleared before the period and 200 within it, the
            // row shows 700 as its amount, 200 as cleared and 500 as open.
            m.amtn = b;
            m.no = b - m.rcved;
            m.amt = a;
            m.aNo = a - m.aRcved;
            m.hasRcved = true;
            // Adding to rows has to wait until the loop over it has ended, since push_back
            // invalidates a deque's iterators.
            rows.push_back(std::move(m));
        }
    }

    // 6. The result: groups in order, rows by party, basis date and kind.
    const auto groupOf = [&](const WorkRow& w) -> const QString& { return c.view == 1 ? w.sal : c.view == 2 ? w.area : w.cus; };
    const auto dateOf = [&](const WorkRow& w) { return c.dateBasis == 1 ? w.payDd : w.bilDd; };
    // Codes compare by their characters (byte-wise for the codes in use), empty first. The rows
    // are sorted through their positions by whole-number keys: each code's rank among the
    // distinct codes, the basis date read once; the bill number only breaks ties.
    QVector<const WorkRow*> list;
    {
        struct Key {
            int group, party, kind;
            qint64 when;
        };
        // Turns codes into whole numbers in their sorted order: "", "A1" and "B2" become 0, 1 and
        // 2, so the sort of the rows compares integers instead of texts.
        const auto ranks = [&](const auto& codeOf) {
            QHash<QString, int> rank;
            for (const WorkRow& w : rows)
                if (!w.mergedAway) rank.insert(codeOf(w), 0);
            QStringList codes = rank.keys();
            std::sort(codes.begin(), codes.end());
            for (int i = 0; i < codes.size(); ++i) rank[codes[i]] = i;
            return rank;
        };
        const QHash<QString, int> groupRank = ranks(groupOf);
        // In view 0 the group is the party already, so a second rank would say nothing new.
        const QHash<QString, int> partyRank = c.view != 0 ? ranks([](const WorkRow& w) -> const QString& { return w.cus; }) : QHash<QString, int>();
        const QHash<QString, int> kindRank = ranks([](const WorkRow& w) -> const QString& { return w.opnId; });
        QVector<Key> keys(qsizetype(rows.size()));
        QVector<int> order;
        order.reserve(qsizetype(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            const WorkRow& w = rows[i];
            if (w.mergedAway) continue;
            const QDateTime d = dateOf(w);
            // Day number times 86,400,000 plus the milliseconds of the day orders by full time. A
            // row without the basis date takes the smallest number and comes first in its party;
            // opening balances have no date, which is what puts them at the top.
            keys[i] = {groupRank.value(groupOf(w)), c.view != 0 ? partyRank.value(w.cus) : 0, kindRank.value(w.opnId),
                       d.isValid() ? d.date().toJulianDay() * 86400000 + d.time().msecsSinceStartOfDay() : std::numeric_limits<qint64>::min()};
            order << i;
        }
        // When even the bill number agrees, the stable sort leaves rows in the order in which the
        // steps made them.
        std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
            const Key &x = keys[i], &y = keys[j];
            if (x.group != y.group) return x.group < y.group;
            if (x.party != y.party) return x.party < y.party;
            if (x.when != y.when) return x.when < y.when;
            if (x.kind != y.kind) return x.kind < y.kind;
            return rows[i].bilNo < rows[j].bilNo;
        });
        list.reserve(order.size());
        // Pointers into rows, not copies: from here on rows must not lose elements.
        for (int i : order) list << &rows[i];
    }

    const QString dateCol = dateField(), otherDate = c.dateBasis == 1 ? QStringLiteral("BIL_DD") : QStringLiteral("PAY_DD");
    const QString subtotalLabel = text(10112), totalLabel = LoadFormResourceStr(ctx_, QStringLiteral("QENAF"), 10114);
    const QString offsetName = text(11001);
    QHash<QString, QString> kindNames;
    const auto kindName = [&](const QString& kind) {
        if (kind == offsetKind(side_)) return offsetName;
        auto it = kindNames.find(kind);
        if (it == kindNames.end()) it = kindNames.insert(kind, BillKindName(ctx_, kind));
        return *it;
    };
    const auto groupName = [&](const QString& k) {
        return c.view == 1 ? salName(k) : c.view == 2 ? areaName(k) : DisplayText(ctx_, custField(k, 1));
    };
    const QString rangeHeading =
        text(12002) + u':' + FormatCodeAndName(ctx_, sharedTables(ctx_).table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.customerFrom, c.customerTo);
    const QString periodHeading = periodLabel() + u':' + c.periodFrom + QStringLiteral(" ~ ") + c.periodTo;
    ResultRows out(report);
    const auto setKeyAndNames = [&](const QString& k) {
        out.set(groupField(), k);
        if (c.view == 0) {
            if (custRows.contains(k)) {
                out.set(QStringLiteral("CUS_SNM"), DisplayText(ctx_, custField(k, 0)));
                out.set(QStringLiteral("CUS_NAME"), DisplayText(ctx_, custField(k, 1)));
            }
        } else {
            out.set(c.view == 1 ? "SAL_NAME" : "AREA_NAME", groupName(k));
        }
    };
    // Writes one head per group, in page mode only; locate keeps a group that already has one from
    // getting a second.
    const auto writeHead = [&](const QString& k) {
        if (!c.pagePerGroup || heads.locate(QStringLiteral("GROUP"), {k})) return;
        heads.append();
        heads.setValue(QStringLiteral("GROUP"), k);
        heads.setValue(QStringLiteral("TABLEHEAD1"), periodHeading);
        const QString label = c.view == 1 ? text(12003) : c.view == 2 ? LoadFormResourceStr(ctx_, QStringLiteral("INVCG"), 10137) : text(12002);
        const QString name = groupName(k);
        // The name is left out when empty or equal to the code, as for a salesman without a
        // record: S01 does not become S01(S01).
        heads.setValue(QStringLiteral("TABLEHEAD3"), label + u':' + k + (name.isEmpty() || name == k ? QString() : u'(' + name + u')'));
        if (c.view == 2) heads.setValue(QStringLiteral("TABLEHEAD5"), rangeHeading);
        heads.post();
    };
    // withRcv follows listReceipts: without the write-off documents in the list their sum would
    // have no rows behind it, so the two RCV columns stay empty.
    const auto writeSums = [&](const Sums& s, bool withRcv) {
        out.set(QStringLiteral("AMTN"), dec(s.n));
        out.set(QStringLiteral("AMTN_RCVED"), dec(s.rcved));
        out.set(QStringLiteral("AMTN_NO"), dec(s.no));
        out.set(QStringLiteral("AMT"), dec(s.a));
        out.set(QStringLiteral("AMT_RCVED"), dec(s.aRcved));
        out.set(QStringLiteral("AMT_NO"), dec(s.aNo));
        if (withRcv) {
            out.set(QStringLiteral("AMTN_RCV"), dec(s.rcv));
            out.set(QStringLiteral("AMT_RCV"), dec(s.aRcv));
        }
        // This mark is what isTotalRow looks for; a sum row without it would pass for an ordinary
        // one.
        out.set(kSumRowField, QStringLiteral("T"));
    };

    report.disableControls();
    Sums grand;
    QVector<std::pair<QString, Sums>> grandByCur;
    const auto addByCur = [](QVector<std::pair<QString, Sums>>& list, const QString& cur, const Sums& s) {
        for (auto& [k, v] : list)
            if (k == cur) {
                v.add(s);
                return;
            }
        list.push_back({cur, s});
    };
    QString lastGroup;
    ProgressPass pass(frame_.progress(), int(list.size()), 500);
    for (int i = 0; i < list.size();) {
        // Rows i to j-1 form one group, which the sort has placed side by side; the loop moves on
        // by setting i to j at its end.
        const QString g = groupOf(*list[i]);
        int j = i;
        while (j < list.size() && groupOf(*list[j]) == g) ++j;
        // Kept for the grand total rows, which carry the key of the last group.
        lastGroup = g;
        Sums sums;
        QVector<std::pair<QString, Sums>> byCur;
        QDateTime runDate;
        bool first = true, firstOfRun = true;
        for (int r = i; r < j; ++r) {
            const WorkRow& w = *list[r];
            if (!pass.step(progressText + w.bilNo)) Abort();
            const bool opening = w.opnId == u"1";
            Sums s;
            s.n = w.amtn, s.a = w.amt, s.rcved = w.rcved, s.aRcved = w.aRcved;
            if (opening) {
                // For an opening balance the clearings before the period are already taken off its
                // amount, so rcv is not added; doing so would mix them with the documents of the
                // period.
                s.no = w.no, s.aNo = w.aNo;
            } else {
                s.rcv = w.rcv, s.aRcv = w.aRcv;
                // A write-off document has nothing open of its own. A bill of 1,000 with 400
                // cleared adds 1,000 to n, 400 to rcved and 600 to no, while the receipt of 400
                // adds to rcv.
                if (w.opnId != u"A") s.no = w.amtn - w.rcved, s.aNo = w.amt - w.aRcved;
            }
            sums.add(s);
            // 00000 stands for rows without a currency, so they get a subtotal of their own; it is
            // turned back into a plain label below.
            if (c.perCurrency) addByCur(byCur, w.cur.trimmed().isEmpty() ? QStringLiteral("00000") : w.cur, s);
            // Write-off documents are left out of the list unless asked for; they still count.
            if (w.opnId == u"A" && !c.listReceipts) continue;
            const QDateTime basisDate = dateOf(w);
            // True for the first listed row of a date, so three bills in a row with the same date
            // show it once. Rows that are not listed do not reach this line and do not use up the
            // date.
            firstOfRun = first || basisDate != runDate;
            runDate = basisDate;
            out.begin();
            if (!w.cus.isEmpty()) out.set(QStringLiteral("CUS_UP"), w.cus);
            out.set(QStringLiteral("AREA_NO"), w.area);
            out.set(QStringLiteral("CUS_DW"), w.cusDw);
            out.set(QStringLiteral("SAL_NO"), w.sal);
            // Among the detail rows the group's name stands on the first listed one; in view 0 the
            // group is the party itself.
            if (first) {
                if (c.view == 0) {
                    if (custRows.contains(w.cus)) {
                        out.set(QStringLiteral("CUS_SNM"), DisplayText(ctx_, custField(w.cus, 0)));
                        out.set(QStringLiteral("CUS_NAME"), DisplayText(ctx_, custField(w.cus, 1)));
                    }
                } else {
                    out.set(c.view == 1 ? "SAL_NAME" : "AREA_NAME", groupName(g));
                }
            }
            // In the other views a group can hold several parties, so the party's names go on each
            // row, the first included.
            if (c.view != 0) {
                out.set(QStringLiteral("CUS_SNM"), DisplayText(ctx_, custField(w.cus, 0)));
                out.set(QStringLiteral("CUS_NAME"), DisplayText(ctx_, custField(w.cus, 1)));
            } else {
                if (!w.sal.isEmpty()) out.set(QStringLiteral("SAL_NAME"), salName(w.sal));
                if (ar && !w.area.isEmpty()) out.set(QStringLiteral("AREA_NAME"), areaName(w.area));
                if (!w.cusDw.isEmpty()) out.set(QStringLiteral("CUS_DW_SNM"), DisplayText(ctx_, custField(w.cusDw, 0)));
            }
            const QDateTime otherValue = c.dateBasis == 1 ? w.bilDd : w.payDd;
            if (firstOfRun && basisDate.isValid()) out.set(dateCol, basisDate);
            if (otherValue.isValid()) out.set(otherDate, otherValue);
            out.set(QStringLiteral("BIL_ID"), w.bilId);
            if (!w.bilId.isEmpty()) out.set(QStringLiteral("BIL_NAME"), kindName(w.bilId));
            if (c.pagePerGroup) out.set(QStringLiteral("GROUP"), g);
            out.set(QStringLiteral("BIL_NO"), w.bilNo);
            out.set(QStringLiteral("DEP"), w.dep);
            if (!w.dep.isEmpty()) out.set(QStringLiteral("DEP_NAME"), depName(w.dep));
            out.set(QStringLiteral("INV_NO"), w.invNo);
            out.set(QStringLiteral("EXC_RTO"), dec(w.excRto));
            if (!w.cur.trimmed().isEmpty()) out.set(QStringLiteral("CUR_ID"), w.cur);
            // A write-off document fills the two RCV columns and leaves amount, cleared and open
            // empty; an opening balance or an item does the reverse.
            if (w.opnId == u"A") {
                out.set(QStringLiteral("AMTN_RCV"), dec(w.rcv));
                out.set(QStringLiteral("AMT_RCV"), dec(w.aRcv));
            } else {
                out.set(QStringLiteral("AMTN"), dec(w.amtn));
                if (w.hasAmt) out.set(QStringLiteral("AMT"), dec(w.amt));
                out.set(QStringLiteral("AMTN_RCVED"), dec(w.rcved));
                // A cleared amount in the bill's currency is shown even when the bill itself has
                // none, as long as it is not zero.
                if (w.hasAmt || !w.aRcved.isZero()) out.set(QStringLiteral("AMT_RCVED"), dec(w.aRcved));
                out.set(QStringLiteral("AMTN_NO"), dec(s.no));
                if (w.hasAmt) out.set(QStringLiteral("AMT_NO"), dec(s.aNo));
                // The cleared share of the bill: 400 of 1,000 gives 0.4. The zero test keeps the
                // division from failing.
                if (!opening && ar && !w.amtn.isZero()) out.set(QStringLiteral("RTO_HS"), dec(w.rcved / w.amtn));
            }
            out.set(QStringLiteral("PAY_REM"), w.rem);
            if (w.rpDd.isValid()) out.set(QStringLiteral("RP_DD"), w.rpDd);
            out.end();
            first = false;
        }
        // The group's subtotal, or one per currency.
        writeHead(g);
        if (c.perCurrency) {
            // A currency met in the group gets its subtotal even when its sums are zero; the
            // single subtotal further down needs anyShown.
            for (const auto& [cur, s] : byCur) {
                out.begin();
                setKeyAndNames(g);
                if (c.pagePerGroup) out.set(QStringLiteral("GROUP"), g);
                const bool local = cur == u"00000";
                out.set(QStringLiteral("BIL_NO"), local ? subtotalLabel : u'[' + cur + u']' + subtotalLabel);
                if (!local) out.set(QStringLiteral("CUR_ID"), cur);
                writeSums(s, c.listReceipts);
                out.end();
                addByCur(grandByCur, cur, s);
            }
        } else {
            if (sums.anyShown()) {
                out.begin();
                setKeyAndNames(g);
                if (c.pagePerGroup) out.set(QStringLiteral("GROUP"), g);
                // The mark takes the place of a currency code in the sum rows that are not split
                // by currency.
                out.set(QStringLiteral("CUR_ID"), kTotalRowMark);
                out.set(QStringLiteral("BIL_NO"), subtotalLabel);
                writeSums(sums, c.listReceipts);
                out.end();
            }
        }
        grand.add(sums);
        i = j;
    }
    // The parties after the bound follow: no grand total yet.
    if (bounded) frame_.setMoreRows();
    // The grand total (none in page mode), or one per currency.
    if (!c.pagePerGroup && !bounded) {
        // The label of a grand total goes into the first visible column of the view, while a
        // subtotal has its label in BIL_NO.
        const char* nameField = c.view == 1 ? "SAL_NAME" : c.view == 2 ? "AREA_NAME" : "CUS_SNM";
        if (c.perCurrency) {
            for (const auto& [cur, s] : grandByCur) {
                if (!s.anyAtAll()) continue;
                const bool local = cur == u"00000";
                out.begin();
                out.set(groupField(), lastGroup);
                out.set(nameField, local ? totalLabel : u'[' + cur + u']' + totalLabel);
                if (!local) out.set(QStringLiteral("CUR_ID"), cur);
                writeSums(s, c.listReceipts);
                out.end();
            }
        } else if (grand.anyAtAll()) {
            out.begin();
            out.set(groupField(), lastGroup);
            out.set(nameField, totalLabel);
            out.set(QStringLiteral("CUR_ID"), kTotalRowMark);
            writeSums(grand, c.listReceipts);
            out.end();
        }
    }
    report.first();
    report.enableControls();

    // Headings (in page mode the page heads stand in for them).
    for (int i = 1; i <= 3; ++i) frame_.setHeading(i, {});
    if (!c.pagePerGroup) {
        frame_.setHeading(1, periodHeading);
        if (c.view == 0) frame_.setHeading(2, rangeHeading);
        if (c.view == 1) frame_.setHeading(2, text(12003) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.salesmen));
        // The payable side takes no area heading here; its second line stays empty while the
        // customer range still goes into the third.
        if (c.view == 2 && ar)
            frame_.setHeading(2, LoadFormResourceStr(ctx_, QStringLiteral("INVCG"), 10137) + u':' +
                                     CodeListHeading(ctx_, CodeKind::Area, c.areas));
        if (c.view == 2) frame_.setHeading(3, rangeHeading);
    }
}

}  // namespace qen
