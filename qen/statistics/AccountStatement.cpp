/*
 * Builds the account statement of customers or suppliers for a period: per group an opening
 * balance, then the items that raise it and the lines that clear it, with a running balance.
 * Conditions come from the stored settings text and the option dialog. show() defines the result
 * tables, which must exist before makeTable() writes to them. makeTable() composes one SQL
 * statement from parts with identical columns, lets the database sort them, and turns the sorted
 * rows into report rows, subtotals and a total in a single pass. The report type decides the
 * grouping: party, salesman or area.
 */
#include "statistics/AccountStatement.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <algorithm>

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
#include "common/Rights.h"
#include "common/SharedTables.h"
#include "statistics/ClearedItem.h"

namespace qen {

// ---------------------------------------------------------------- settings

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
// Reads a whole number leniently: " 2 " gives 2, while an empty or unreadable text gives the
// fallback.
int wholeOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}
}  // namespace

// Writes eight values in a fixed order that ReadAccountStatementSettings() reads back by index,
// for example "0,D1,1,1,0,1,USD,2" with the currency at 6 and the approval at 7. A new setting
// belongs at the end of both, or older texts would be read one place off.
QString AccountStatementSettingsText(const AccountStatementConditions& c) {
    return QStringList{QString::number(c.type),      c.departments.trimmed(), QString::number(c.departmentMode),
                       flag(c.pagePerGroup),         flag(c.subtotals),       flag(c.includeSubordinates),
                       c.currency.trimmed(),         QString::number(c.approval)}
        .join(u',');
}

// Resets the settings to their defaults, then overrides them with the values the text has, so
// short texts work. The stored type at index 0 is ignored in favour of the caller's. The approval
// is the exception to the reset: without a readable value it keeps what c already holds.
void ReadAccountStatementSettings(const QString& text, int type, AccountStatementConditions& c) {
    const AccountStatementConditions d;
    c.type = type;
    c.departments = d.departments;
    c.departmentMode = d.departmentMode;
    c.pagePerGroup = d.pagePerGroup;
    c.subtotals = d.subtotals;
    c.includeSubordinates = d.includeSubordinates;
    c.currency.clear();
    if (!text.contains(u',')) return;
    const QStringList f = text.split(u',');
    const auto has = [&](int i) { return i < f.size(); };
    const auto at = [&](int i) { return has(i) ? f[i].trimmed() : QString(); };
    if (has(1) && !at(1).isEmpty()) c.departments = at(1);
    // Reduces the mode to 0 or 1: "0" gives 0, "5" gives 1, and an unreadable value counts as the
    // default mode does.
    if (has(2)) c.departmentMode = wholeOr(at(2), d.departmentMode) == 0 ? 0 : 1;
    if (has(3)) c.pagePerGroup = at(3) == u"1";
    if (has(4)) c.subtotals = at(4) == u"1";
    if (has(5)) c.includeSubordinates = at(5) == u"1";
    c.currency = at(6);
    // Everything from index 7 on is joined again before it is read. "1" gives 1 and "7" is clamped
    // to 2, but "1,5" is no whole number, so the approval stays as it was.
    if (has(7)) c.approval = std::clamp(wholeOr(QStringList(f.mid(7)).join(u','), c.approval), 0, 2);
}

// ---------------------------------------------------------------- the window's logic

namespace {

enum class Col { Text, Date, Money, Rate, Qty, Price };
struct Column {
    const char* name;
    Col kind;
    int size;
    int width;  // a fixed display width; 0: the company's width of the column's kind
};
// In the order of the result; the payable side has no CK_NO, AREA_NO and AREA_NAME.
const Column kColumns[] = {
    {"SAL_NO", Col::Text, 12, 0},      {"SALM", Col::Text, 40, 0},       {"CUS_UP", Col::Text, 12, 0},
    {"CUS_SNM", Col::Text, 30, 0},     {"CUS_NAME", Col::Text, 50, 0},   {"BIL_DD", Col::Date, 0, 0},
    {"TYPE", Col::Text, 20, 8},        {"BIL_ID", Col::Text, 2, 0},      {"BIL_NO", Col::Text, 40, 0},
    {"AMTN", Col::Money, 0, 0},        {"AMTN_RCV", Col::Money, 0, 0},   {"AMTN_SUM", Col::Money, 0, 0},
    {"TAX", Col::Money, 0, 0},         {"PRD_NO", Col::Text, 20, 0},     {"PRD_NAME", Col::Text, 120, 0},
    {"UNIT", Col::Text, 8, 0},         {"QTY", Col::Qty, 0, 0},          {"UP", Col::Price, 0, 0},
    {"REM", Col::Text, 200, 20},       {"CUS_DW", Col::Text, 12, 0},     {"CUS_DW_SNM", Col::Text, 30, 0},
    {"CUR_ID", Col::Text, 4, 4},       {"EXC_RTO", Col::Rate, 0, 6},     {"AMT", Col::Money, 0, 0},
    {"AMT_RCV", Col::Money, 0, 0},     {"AMT_SUM", Col::Money, 0, 0},    {"VOH_NO", Col::Text, 20, 10},
    {"CK_NO", Col::Text, 20, 0},       {"SPC", Col::Text, 200, 20},      {"AREA_NO", Col::Text, 20, 6},
    {"AREA_NAME", Col::Text, 80, 15},  {"PRD_NO_SUP", Col::Text, 40, 0}, {"GROUP", Col::Text, 20, 0},
};
bool receivableOnly(const QString& name) { return name == u"CK_NO" || name == u"AREA_NO" || name == u"AREA_NAME"; }
// Marks the rows the report wrote as subtotals and totals (never shown).
const char* const kSumRowField = "SUM_ROW";
FieldDef textField(const QString& name, int size) {
    FieldDef f;
    f.name = name;
    f.size = size;
    return f;
}
}  // namespace

// Sets up the frame for one side. The receivable side has types 0 to 3, the payable side 0 to 2,
// because type 3 groups by area and the area columns exist for receivables alone.
AccountStatementReport::AccountStatementReport(CompanyContext& ctx, Side side, QObject* parent)
    : FrameReport(ctx, side == Side::Receivable ? "QENAJ" : "QENBJ", parent), side_(side) {
    frame_.ReportTypeID = 10010;
    frame_.ReportTypeCount = receivable() ? 4 : 3;
    frame_.F2LabelsID = 10021;
    frame_.UseGrphTable = false;
    frame_.ProgramCode = rightsCode();
    frame_.GroupFieldName = QStringLiteral("GROUP");
    frame_.InVisibleFlds = QStringLiteral("BIL_ID;") + QLatin1String(kSumRowField);
    frame_.F12SwitchTable = {QStringLiteral("SAL_NO;SALM"), QStringLiteral("PRD_NO;PRD_NAME"), QStringLiteral("UP;QTY"),
                             QStringLiteral("TAX;AMTN_SUM")};
    if (receivable()) frame_.F12SwitchTable << QStringLiteral("AREA_NO;AREA_NAME");
    // Recognises a total row by the "T" that writeSums() puts in the mark field. A table without
    // that field has no total rows as far as this test goes.
    frame_.PrintExtras.isTotalRow = [](const DataSet& t, int row) {
        const int f = t.fieldIndex(QLatin1String(kSumRowField));
        return f >= 0 && t.rowValue(row, f).toString() == u"T";
    };
    const bool ar = receivable();
    // Each entry gives a label, a control class and control names. The names CHKPAGE, CHKSUM,
    // INCLUDESON, CURID_EDIT and COMBOCHK are the ones initValue() and returnUser() compare with,
    // so a rename has to be made in those methods too.
    frame_.F2LabelToolFunctionID = {
        QStringLiteral("1.部門代號,Tedit,BTNDEP,ED_DEP"),
        QStringLiteral("2.部門列示,TComboBox,COMBODEP"),
        ar ? QStringLiteral("3.不同客戶是否跳頁,TCHECKBOX,CHKPAGE") : QStringLiteral("3.不同廠商是否跳頁,TCHECKBOX,CHKPAGE"),
        QStringLiteral("4.是否小計,TCHECKBOX,CHKSUM"),
        ar ? QStringLiteral("5.含下屬客戶,TCheckBox,INCLUDESON") : QStringLiteral("5.含下屬廠商,TCheckBox,INCLUDESON"),
        QStringLiteral("6.幣別,Tedit,CurIDQWin,CURID_EDIT"),
        QStringLiteral("7.審核列示,TCOMBOBOX,COMBOCHK")};
    frame_.FirstRows = TFunctionButtons::kFirstRows;
}

AccountStatementReport::~AccountStatementReport() = default;

QString AccountStatementReport::rightsCode() const { return receivable() ? QStringLiteral("UAK") : QStringLiteral("UBK"); }
// Names the field a type groups by: salesman for 2, area for 3, otherwise the party. It has to
// agree with groupKey() and setGroupKey() in makeTable(), which make the same choice.
QString AccountStatementReport::groupField() const {
    return conditions.type == 2 ? QStringLiteral("SAL_NO") : conditions.type == 3 ? QStringLiteral("AREA_NO") : QStringLiteral("CUS_UP");
}

// The fields come first, because layoutType() arranges columns by the names that
// defineResultFields() creates.
void AccountStatementReport::show() {
    defineResultFields();
    layoutType();
}

// Rebuilds both result tables from nothing: each is closed, its fields replaced, and opened again.
// defined_ is set at the end and lets the other methods call layoutType() from then on.
void AccountStatementReport::defineResultFields() {
    const bool ar = receivable();
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    int pos = 0;
    for (const Column& c : kColumns) {
        const QString name = QLatin1String(c.name);
        if (!ar && receivableOnly(name)) continue;
        FieldDef f;
        f.name = name;
        f.type = c.kind == Col::Text ? FieldType::String : c.kind == Col::Date ? FieldType::DateTime : FieldType::Decimal;
        f.size = c.size;
        // Captions are numbered by the fields really added, since pos does not advance for a
        // skipped column: BIL_DD, the sixth, takes 10055. From VOH_NO on the two sides can drift
        // apart, and the visible columns there get their captions by name below.
        f.displayLabel = text(10050 + pos);
        if (name == u"VOH_NO") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("QENAF"), 10081);
        if (name == u"CK_NO") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("QENAF"), 19004);
        if (name == u"SPC") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("QENAF"), 10082);
        if (name == u"AREA_NO") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("INVJF"), 10051);
        if (name == u"AREA_NAME") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("INVCG"), 10138);
        if (name == u"PRD_NO_SUP") f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("INVBA"), ar ? 16001 : 16002);
        if (c.kind == Col::Rate) f.displayFormat = QStringLiteral(",0.0000");
        // ReportField() comes before the widths so that a fixed width from kColumns wins over the
        // one it chose: TYPE ends at 8. A field still without a width gets 12.
        f = ReportField(ctx_.record, f);
        if (c.width > 0) f.displayWidth = c.width;
        if (f.displayWidth <= 0) f.displayWidth = 12;
        if (name == u"BIL_ID" || name == u"GROUP") f.visible = false;
        t.addField(f);
        ++pos;
    }
    FieldDef mark = textField(QLatin1String(kSumRowField), 1);
    mark.visible = false;
    t.addField(mark);
    t.open();

    // Holds one page heading row per group, keyed by GROUP with the same value that makeTable()
    // writes in the GROUP field of the report rows.
    MMemTable& heads = frame_.groupHeadTable();
    heads.close();
    heads.clearFields();
    heads.addField(textField(QStringLiteral("GROUP"), 20));
    for (int i = 1; i <= 4; ++i) heads.addField(textField(QStringLiteral("TABLEHEAD%1").arg(i), 60));
    heads.open();
    defined_ = true;
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

// Chooses the visible columns for the current type and clears key and sum columns, because
// subtotals and totals are written by makeTable() as rows of their own. It ends with the callback,
// so listeners see the finished layout.
void AccountStatementReport::layoutType() {
    const AccountStatementConditions& c = conditions;
    QStringList cols;
    switch (c.type) {
        case 0:
        case 1:
            cols << QStringLiteral("CUS_SNM") << QStringLiteral("BIL_DD");
            // The subordinate's name only where members are listed under their head.
            if (c.includeSubordinates) cols << QStringLiteral("CUS_DW_SNM");
            cols << QStringLiteral("TYPE") << QStringLiteral("BIL_NO");
            if (c.type == 1) cols << QStringLiteral("PRD_NAME") << QStringLiteral("UNIT") << QStringLiteral("QTY");
            cols << QStringLiteral("AMTN") << QStringLiteral("AMTN_RCV") << QStringLiteral("AMTN_SUM");
            if (c.type == 0) cols << QStringLiteral("SALM");
            break;
        default:
            cols << (c.type == 2 ? QStringLiteral("SALM") : QStringLiteral("AREA_NAME")) << QStringLiteral("CUS_SNM")
                 << QStringLiteral("BIL_DD") << QStringLiteral("TYPE") << QStringLiteral("BIL_NO") << QStringLiteral("AMTN")
                 << QStringLiteral("AMTN_RCV") << QStringLiteral("AMTN_SUM");
    }
    frame_.setColumnOrder(cols);
    frame_.setKeyColumns({});
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, {});
    // A page per group applies to types 0 and 1 alone. makeTable() repeats this test, and the two
    // must stay equal, or page breaks and group headings would not match.
    const bool pages = c.pagePerGroup && c.type <= 1;
    frame_.PageSwitch1 = frame_.PageSwitch2 = pages ? 0 : 1;
    if (onLayoutChanged) onLayoutChanged();
}

// Takes a type number of any size and clamps it: on the payable side 9 becomes 2. The result is
// marked for rebuilding when the type differs, but on the receivable side range and codes are
// cleared even when the same type is chosen again.
void AccountStatementReport::selectType(int type) {
    type = std::clamp(type, 0, frame_.ReportTypeCount - 1);
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    // On the receivable side the range and the code list belong to the type they were typed for.
    if (receivable()) {
        conditions.customerFrom.clear();
        conditions.customerTo.clear();
        conditions.codes.clear();
    }
    if (onTypeSelected) onTypeSelected();
    if (defined_) layoutType();
}

// The type is clamped before it is stored, so a type the side does not have, such as 3 for
// payables, becomes 2.
void AccountStatementReport::loadUserData(const QString& text, int type) {
    ReadAccountStatementSettings(text, std::clamp(type, 0, frame_.ReportTypeCount - 1), conditions);
    if (defined_) layoutType();
}

// The departments are first brought in line with the department mode, so the text that is written
// holds the adjusted list rather than the typed one.
void AccountStatementReport::saveUserData(QString& text) {
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    if (defined_) layoutType();
    text = AccountStatementSettingsText(conditions);
}

// Fills a dialog control from conditions. The department controls are handled by the shared
// helper, which returns true when the control was one of its own; the remaining names are matched
// one by one.
void AccountStatementReport::initValue(DialogControl& c, const QString&) {
    AccountStatementConditions& s = conditions;
    if (InitDepartmentControl(frame_, c, s.departments, s.departmentMode)) return;
    if (c.is(QStringLiteral("CHKPAGE"))) c.checked = s.pagePerGroup;
    else if (c.is(QStringLiteral("CHKSUM"))) c.checked = s.subtotals;
    else if (c.is(QStringLiteral("INCLUDESON"))) c.checked = s.includeSubordinates;
    else if (c.is(QStringLiteral("CURID_EDIT"))) c.text = s.currency;
    else if (c.is(QStringLiteral("COMBOCHK"))) {
        c.items = {LoadFormResourceStr(ctx_, QStringLiteral("QENCD"), 11100), LoadFormResourceStr(ctx_, QStringLiteral("QENCD"), 11101),
                   LoadFormResourceStr(ctx_, QStringLiteral("QENCD"), 11102)};
        c.itemIndex = s.approval;
    }
}

void AccountStatementReport::returnUser(DialogControl& c, const QString&) {
    AccountStatementConditions& s = conditions;
    if (!ReturnDepartmentControl(c, s.departments, s.departmentMode)) {
        if (c.is(QStringLiteral("CHKPAGE"))) s.pagePerGroup = c.checked;
        else if (c.is(QStringLiteral("CHKSUM"))) s.subtotals = c.checked;
        else if (c.is(QStringLiteral("INCLUDESON"))) s.includeSubordinates = c.checked;
        else if (c.is(QStringLiteral("CURID_EDIT"))) s.currency = c.text.trimmed();
        else if (c.is(QStringLiteral("COMBOCHK"))) s.approval = std::clamp(c.itemIndex, 0, 2);
    }
    // The controls come back one at a time. The layout waits for the last one, recognised by its
    // address, so it is made once and with the whole set of new settings.
    if (&c == &frame_.dialogControls().last() && defined_) layoutType();
}

// Turns a clicked cell into a document kind and number. Vouchers and cheques have a fixed kind,
// while a bill takes its kind from the hidden BIL_ID of the same row. An unknown row or another
// field gives an empty result. The cast is needed because the frame's table accessor is not const;
// the table is only read here.
MovementDrill AccountStatementReport::drillAt(int row, const QString& field) const {
    const MMemTable& t = const_cast<AccountStatementReport*>(this)->frame_.mainTable();
    if (row < 0 || row >= t.recordCount()) return {};
    const auto value = [&](const char* f) {
        const int i = t.fieldIndex(QLatin1String(f));
        return i < 0 ? QString() : t.rowValue(row, i).toString().trimmed();
    };
    const QString name = field.toUpper();
    if (name == u"BIL_NO") return {value("BIL_ID"), value("BIL_NO")};
    if (name == u"VOH_NO") return {QStringLiteral("MK"), value("VOH_NO")};
    if (name == u"CK_NO" && receivable()) return {QStringLiteral("CK"), value("CK_NO")};
    return {};
}

// ---------------------------------------------------------------- the run

namespace {

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
// Midnight at the start of the day, the form in which both ends of the period are bound.
QVariant at(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

// Treats a text without a letter or digit as no date, so an untouched mask such as "    /  /  "
// counts as empty.
bool isBlankDate(const QString& text) {
    for (QChar ch : text)
        if (ch.isLetterOrNumber()) return false;
    return true;
}

// The columns every part of the run's statement gives, in this order.
enum Field {
    // The values are also column positions in the result, so this order and that of kFieldNames
    // must match entry by entry. The name columns of the final SELECT follow from F_COUNT on.
    F_GK, F_CUS_UP, F_CUS_DW, F_SAL_NO, F_AREA_NO, F_BIL_DD, F_TYPE_ID, F_BIL_ID, F_BIL_NO, F_AMTN, F_AMTN_RCV, F_TAX, F_AMT,
    F_AMT_RCV, F_CUR_ID, F_EXC_RTO, F_PRD_NO, F_PRD_NAME, F_UNIT, F_QTY, F_UP, F_REM, F_VOH_NO, F_CK_NO,
    // Keys of the row within its bill or clearing, last in the order so that it is total.
    F_K1, F_K2, F_K3, F_COUNT
};
const char* const kFieldNames[F_COUNT] = {"GK",     "CUS_UP", "CUS_DW",   "SAL_NO",   "AREA_NO",  "BIL_DD",  "TYPE_ID", "BIL_ID",
                                          "BIL_NO", "AMTN",   "AMTN_RCV", "TAX",      "AMT",      "AMT_RCV", "CUR_ID",  "EXC_RTO",
                                          "PRD_NO", "PRD_NAME", "UNIT",   "QTY",      "UP",       "REM",     "VOH_NO",  "CK_NO",
                                          "K1",     "K2",     "K3"};
bool numericField(int f) {
    return f == F_AMTN || f == F_AMTN_RCV || f == F_TAX || f == F_AMT || f == F_AMT_RCV || f == F_EXC_RTO || f == F_QTY || f == F_UP;
}
// Gives a missing column the type its counterpart has in the other parts. In a UNION ALL,
// PostgreSQL could otherwise settle on text for an untyped NULL and then refuse a numeric column
// in a later part.
QString typedNull(int f) {
    if (numericField(f)) return QStringLiteral("CAST(NULL AS NUMERIC(28,8))");
    if (f == F_BIL_DD) return QStringLiteral("CAST(NULL AS TIMESTAMP)");
    if (f == F_K2 || f == F_K3) return QStringLiteral("CAST(NULL AS INTEGER)");
    return QStringLiteral("CAST(NULL AS VARCHAR(200))");
}

// One part of the statement: its column expressions (typed NULL where not given) and the rest
// of its SELECT from FROM on.
struct Part {
    QString cols[F_COUNT];
    Sql from;
    // Writes the columns in the order of the enum whatever a part has filled in, which is what
    // lets the parts be joined by UNION ALL. The bound values of from follow in their own order,
    // so column expressions must not contain question marks.
    Sql select() const {
        QStringList list;
        for (int f = 0; f < F_COUNT; ++f)
            list << (cols[f].isEmpty() ? typedNull(f) : cols[f]) + QStringLiteral(" AS ") + QLatin1String(kFieldNames[f]);
        Sql s(QStringLiteral("SELECT ") + list.join(QStringLiteral(", ")));
        return s.add(from);
    }
};

// Result rows put together by field and appended whole, without the record events of each value.
// Fields are named by string literals, whose positions are looked up once per literal.
class ResultRows {
public:
    explicit ResultRows(MMemTable& t) : t_(t) {}
    // Starts a row with a null for each field, so a field that is not set stays null and nothing
    // carries over from the previous row.
    void begin() { values_ = QVariantList(t_.fieldDefs().size()); }
    // Positions are remembered by the address of the name, not by its text. Names must therefore
    // be literals or static strings: a reused buffer would return the position of an earlier name.
    // The same text at two addresses merely costs a second lookup.
    void set(const char* literal, const QVariant& v) {
        auto it = index_.constFind(literal);
        if (it == index_.constEnd()) {
            const int i = t_.fieldIndex(QLatin1String(literal));
            if (i < 0) throw DataSetError(QStringLiteral("Field '%1' not found").arg(QLatin1String(literal)));
            it = index_.insert(literal, i);
        }
        values_[*it] = v;
    }
    // Hands the values over by move and leaves nothing behind to write into, so begin() must come
    // before the next set().
    void end() { t_.appendRow(std::move(values_)); }

private:
    MMemTable& t_;
    QHash<const char*, int> index_;
    QVariantList values_;
};

// Amounts raised, cleared and taxed plus the balance, with the same in currency under the names
// starting with a. It serves for one row, one group and the whole report.
struct Sums {
    Decimal n, rcv, tax, a, aRcv, balance, aBalance;
    void add(const Sums& o) {
        n += o.n, rcv += o.rcv, tax += o.tax, a += o.a, aRcv += o.aRcv;
        balance += o.balance, aBalance += o.aBalance;
    }
    bool currencyShown() const { return !a.isZero() || !aRcv.isZero() || !aBalance.isZero(); }
};

}  // namespace

// Produces the whole report: it settles the conditions, builds the statement from an opening part,
// the item parts and the clearing parts, then reads the sorted rows once. Bound values are
// positional, so each helper adds text and values together, and the order of the add() calls is
// the order of the question marks.
void AccountStatementReport::makeTable() {
    QSqlDatabase db = ctx_.orvData();
    const Dialect d = ctx_.dialect();
    const bool pg = d.engine() != Engine::SQLite;
    AccountStatementConditions& c = conditions;
    const bool ar = receivable();
    MMemTable& report = frame_.mainTable();
    MMemTable& heads = frame_.groupHeadTable();

    // ---- conditions: the period (blank: this month; unreadable: refused), ordered; the range.
    QString fromText = c.periodFrom.trimmed(), toText = c.periodTo.trimmed();
    if (isBlankDate(fromText)) fromText.clear();
    if (isBlankDate(toText)) toText.clear();
    // Checks both texts before defaults are filled in and before the tables are emptied. Empty
    // texts pass, since they stand for the default period.
    for (const QString& t : {fromText, toText})
        if (!t.isEmpty() && !R_TWtoChina(ctx_, t).isValid()) {
            MessageDlg(text(19001).arg(t), MsgDlgType::Information, mbOK);
            Abort();
        }
    InitDateRangeTexts(ctx_, fromText, toText, QDate::currentDate());
    QDate from = R_TWtoChina(ctx_, fromText), to = R_TWtoChina(ctx_, toText);
    if (to < from) std::swap(from, to);
    // The ordered dates are written back to the conditions, so the window can show the period the
    // report really covers after onConditionsChanged.
    c.periodFrom = R_ChinaToTWData(ctx_, from);
    c.periodTo = R_ChinaToTWData(ctx_, to);
    const bool usesRange = c.type != 2;
    if (!usesRange) c.customerFrom.clear(), c.customerTo.clear();
    // Compares the UTF-8 bytes, the same order the statement uses for codes. A range from "a1" to
    // "B2" is swapped, because B (0x42) comes before a (0x61). With no upper end the range is open
    // and stays as typed.
    if (!c.customerTo.isEmpty() && QByteArray(c.customerFrom.toUtf8()) > QByteArray(c.customerTo.toUtf8()))
        std::swap(c.customerFrom, c.customerTo);
    if (onConditionsChanged) onConditionsChanged();
    report.emptyTable();
    heads.emptyTable();

    // The period is half open: from midnight of the first day up to, but not including, midnight
    // after the last. For 1 to 31 January the end is 1 February, so a bill dated 31 January at
    // 15:00 is still inside.
    const QVariant B = at(from), E1 = at(to.addDays(1));
    const QString side = QString::number(int(side_));
    const QString other = ar ? QStringLiteral("2") : QStringLiteral("1");
    const QString currency = c.currency.trimmed();
    // Members are listed under their group head except by salesman.
    const bool groups = c.includeSubordinates && c.type != 2;
    const QStringList notes = ar ? QStringList{"R3", "R4", "R5", "R6", "R7"} : QStringList{"P3", "P4", "R9"};
    const QString noteList = QStringLiteral("('") + notes.join(QStringLiteral("', '")) + QStringLiteral("')");
    const QString noteChkId = ar ? QStringLiteral("0") : QStringLiteral("1");

    // The department and visibility conditions are made once and written on each alias.
    const Sql deptTemplate = DepartmentConditionSql(ctx_, QStringLiteral("QD.DEP"), c.departments, c.departmentMode);
    const Sql userTemplate = UserFilterSql(ctx_, QStringLiteral("QU.USR"), frame_.Tag);
    // Replaces the placeholder column in the text and leaves the bound values alone, so one
    // prepared condition can serve several aliases: QD.DEP becomes A.DEP for an item and G.DEP for
    // a cleared item. The placeholder must therefore not occur in the text for another purpose.
    const auto onAlias = [](Sql s, const QString& placeholder, const QString& expr) {
        s.text.replace(placeholder, expr);
        return s;
    };
    const auto department = [&](const QString& item) { return onAlias(deptTemplate, QStringLiteral("QD.DEP"), item + ".DEP"); };
    const auto visible = [&](const QString& userExpr) {
        Sql s(QStringLiteral(" AND "));
        return s.add(onAlias(userTemplate, QStringLiteral("QU.USR"), userExpr));
    };
    // Approval 1 asks for a filled CHK_MAN, 2 for a missing one, and 0 adds nothing. Null and the
    // empty string both count as not approved.
    const auto approved = [&](const QString& head) {
        if (c.approval == 1) return QStringLiteral(" AND (%1.CHK_MAN IS NOT NULL AND %1.CHK_MAN <> '')").arg(head);
        if (c.approval == 2) return QStringLiteral(" AND (%1.CHK_MAN IS NULL OR %1.CHK_MAN = '')").arg(head);
        return QString();
    };

    // The party of a row: its group head (members of the range's heads), its area.
    const auto partyJoins = [&](const QString& party) {
        Sql j;
        if (groups) {
            // Gives each member one head, so the join cannot multiply rows: a member listed under
            // H1 and H2 belongs to H1, the smaller code. Entries whose member is itself a head are
            // left out. The range limits the heads inside the subquery, so a match in M also says
            // that the head lies in the range.
            j.add(QStringLiteral(" LEFT JOIN (SELECT X.CUST_DW AS CUS_DW, MIN(X.CUST_UP) AS CUS_UP FROM CUST_CHK X WHERE NOT EXISTS "
                                 "(SELECT 1 FROM CUST_CHK Y WHERE Y.CUST_UP = X.CUST_DW)"));
            if (!c.customerFrom.isEmpty()) j.add(QStringLiteral(" AND X.CUST_UP >= ?"), {c.customerFrom});
            if (!c.customerTo.isEmpty()) j.add(QStringLiteral(" AND X.CUST_UP <= ?"), {c.customerTo});
            j.add(QStringLiteral(" GROUP BY X.CUST_DW) M ON M.CUS_DW = %1").arg(party));
        }
        if (c.type == 3) j.add(QStringLiteral(" LEFT JOIN CUST CA ON CA.CUS_NO = %1").arg(party));
        return j;
    };
    const auto cusUp = [&](const QString& party) { return groups ? QStringLiteral("COALESCE(M.CUS_UP, %1)").arg(party) : party; };
    const QString cusDw = groups ? QStringLiteral("M.CUS_DW") : QString();
    // The expression that rows are grouped and sorted by. A missing code becomes the empty string,
    // so such rows form one group of their own instead of having a null key. Type 3 reads CA,
    // which partyJoins() joins for that type.
    const auto groupKey = [&](const QString& party, const QString& item) {
        if (c.type == 2) return QStringLiteral("COALESCE(%1.SAL_NO, '')").arg(item);
        if (c.type == 3) return QStringLiteral("COALESCE(CA.CUS_ARE, '')");
        return QStringLiteral("COALESCE(%1, '')").arg(cusUp(party));
    };
    // PostgreSQL would sort by the language of the database; the C collation sorts by bytes, as
    // SQLite does by default. Group order, bound and range swap rely on that same order.
    const auto ordered = [&](const QString& e) { return pg ? e + QStringLiteral(" COLLATE \"C\"") : e; };

    // A first-rows run by party reads the groups up to the party of about the limit's item of
    // the period in code order, each whole; the groups after it are read when the rest is.
    QString bound;
    // Finds how far a first-rows run has to read. With a limit of 100, OFFSET 100 returns the
    // party of the 101st item in code order, which becomes the bound. With 100 items or fewer no
    // row comes back, the bound stays empty and everything is read at once.
    if (frame_.rowLimit() > 0 && c.type <= 1) {
        Sql k(QStringLiteral("SELECT A.CUS_NO FROM MF_ARP A WHERE A.ARP_ID = ? AND A.OPN_ID = '2' AND A.CUS_NO IS NOT NULL "
                             "AND A.BIL_DD >= ? AND A.BIL_DD < ?"),
              {side, B, E1});
        if (!c.customerFrom.isEmpty()) k.add(QStringLiteral(" AND A.CUS_NO >= ?"), {c.customerFrom});
        if (!currency.isEmpty()) k.add(QStringLiteral(" AND A.CUR_ID = ?"), {currency});
        k.add(QStringLiteral(" ORDER BY A.CUS_NO") + d.limit(1) + QStringLiteral(" OFFSET ?"), {frame_.rowLimit()});
        QSqlQuery q = Database::exec(db, k);
        if (q.next()) bound = q.value(0).toString();
    }
    // The bound on a row of party `party` and item `item`: first what an index finds, an item's
    // own party (or the members of the heads in the bound), then the row's group.
    const auto boundedParty = [&](const QString& code) {
        // A null code is kept, because groupKey() turns it into the empty string, which sorts
        // before any bound. With groups, members of a head within the bound are let in too,
        // although their own code may lie beyond it.
        Sql s(QStringLiteral("(%1 <= ? OR %1 IS NULL").arg(code), {bound});
        if (groups) s.add(QStringLiteral(" OR %1 IN (SELECT CUST_DW FROM CUST_CHK WHERE CUST_UP <= ?)").arg(code), {bound});
        return s.add(QStringLiteral(")"));
    };
    const auto withinBound = [&](const QString& party, const QString& item) {
        Sql s;
        if (bound.isEmpty()) return s;
        // The direct test on the party is added for items alone; clearing lines get theirs inside
        // clearingFrom(), where the lines are picked. The group test below applies to both and
        // decides in the end which rows belong.
        if (item == u"A") s.add(QStringLiteral(" AND ")).add(boundedParty(QStringLiteral("A.CUS_NO")));
        return s.add(QStringLiteral(" AND %1 <= ?").arg(ordered(groupKey(party, item))), {bound});
    };
    // The conditions on the party of a row and on the item it raises or clears.
    const auto conditionsOn = [&](const QString& party, const QString& item) {
        Sql s;
        // The three cases differ for a row without a party: it passes when just the upper end is
        // given, and drops out as soon as there is a lower end, since a comparison with null is
        // not true.
        if (usesRange && (!c.customerFrom.isEmpty() || !c.customerTo.isEmpty())) {
            Sql r;
            if (!c.customerFrom.isEmpty() && !c.customerTo.isEmpty())
                r = Sql(QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(party), {c.customerFrom, c.customerTo});
            else if (!c.customerTo.isEmpty())
                r = Sql(QStringLiteral("(%1 <= ? OR %1 IS NULL)").arg(party), {c.customerTo});
            else
                r = Sql(QStringLiteral("(%1 >= ?)").arg(party), {c.customerFrom});
            s.add(QStringLiteral(" AND (")).add(r);
            // Lets in members through their head. With the range H1 to H1, member Z9 of H1 is
            // outside by its own code, yet M has a match for it, so its rows are listed under H1.
            if (groups) s.add(QStringLiteral(" OR M.CUS_DW IS NOT NULL"));
            s.add(QStringLiteral(")"));
        }
        if (c.type == 3 && !c.codes.trimmed().isEmpty()) {
            s.add(QStringLiteral(" AND %1 IN (SELECT CUS_NO FROM CUST WHERE 1 = 1").arg(party));
            s.add(AddInListConditionOrEmpty(QStringLiteral("CUS_ARE"), c.codes));
            s.add(QStringLiteral(")"));
        }
        if (c.type == 2 && !c.codes.trimmed().isEmpty()) s.add(AddEqualsAnyCondition(item + ".SAL_NO", SplitCodeList(c.codes)));
        // For clearing lines the currency is that of the item they clear. A line that finds no
        // item has a null there and drops out once a currency is chosen.
        if (!currency.isEmpty()) s.add(QStringLiteral(" AND %1.CUR_ID = ?").arg(item), {currency});
        s.add(department(item));
        s.add(withinBound(party, item));
        return s;
    };

    // The source bill heads of an item A (its voucher and its user).
    struct Head {
        QString alias, join;
    };
    // The possible source documents of an item, as left joins so that an item without a document
    // stays in the report. The join conditions tie each table to the kind in BIL_ID; the
    // expressions built from them below take the first value that is not null.
    QVector<Head> itemHeads;
    if (ar) {
        itemHeads = {{"HP", " LEFT JOIN MF_PSS HP ON HP.PS_ID = A.BIL_ID AND HP.PS_NO = A.BIL_NO"},
                     {"HB", " LEFT JOIN MF_BLN HB ON HB.BL_ID = A.BIL_ID AND HB.BL_NO = A.BIL_NO"},
                     {"HE", " LEFT JOIN MF_EXP HE ON HE.EP_ID = A.BIL_ID AND HE.EP_NO = A.BIL_NO"},
                     {"HL", " LEFT JOIN MF_LZ HL ON A.BIL_ID = 'LZ' AND HL.LZ_NO = A.BIL_NO"}};
    } else {
        itemHeads = {{"HP", " LEFT JOIN MF_PSS HP ON HP.PS_ID = A.BIL_ID AND HP.PS_NO = A.BIL_NO"},
                     {"HB", " LEFT JOIN MF_BLN HB ON HB.BL_ID = A.BIL_ID AND HB.BL_NO = A.BIL_NO"},
                     {"HE", " LEFT JOIN MF_EXP HE ON HE.EP_ID = A.BIL_ID AND HE.EP_NO = A.BIL_NO"},
                     {"HT", " LEFT JOIN MF_TB HT ON A.BIL_ID = 'TB' AND HT.TB_NO = A.BIL_NO"},
                     {"HX", " LEFT JOIN MF_TC HX ON A.BIL_ID = 'TC' AND HX.TC_NO = A.BIL_NO"}};
    }
    itemHeads << Head{"HC", QStringLiteral(" LEFT JOIN MF_CHK HC ON A.BIL_ID IN %1 AND HC.CHK_ID = '%2' AND HC.CHK_NO = A.BIL_NO")
                                .arg(noteList, noteChkId)};
    QString headJoins, userOfItem, vohOfItem;
    {
        QStringList users, vouchers;
        for (const Head& h : itemHeads) {
            headJoins += h.join;
            users << h.alias + QStringLiteral(".USR");
            // The note head HC contributes a user but no voucher. The voucher of a note operation
            // is found in the note's history instead, through noteHistory().
            if (h.alias != u"HC") vouchers << h.alias + QStringLiteral(".VOH_NO");
        }
        userOfItem = QStringLiteral("COALESCE(") + users.join(QStringLiteral(", ")) + u')';
        vohOfItem = QStringLiteral("COALESCE(") + vouchers.join(QStringLiteral(", ")) + u')';
    }
    // The note history row that carries the item gives its voucher and remark.
    const auto noteHistory = [&](const QString& field) {
        // A subquery used as a value may give one row at most, hence the limit. It takes the
        // history row with the lowest ITM among those that carry an ARP_NO.
        return QStringLiteral("(SELECT T.%1 FROM TF_CHK T WHERE T.CHK_ID = '%2' AND T.CHK_NO = A.BIL_NO AND COALESCE(T.ARP_NO, '') <> '' "
                              "ORDER BY T.ITM%3)")
            .arg(field, noteChkId, d.limit(1));
    };

    // The clearing lines L of the three kinds, with their head B and the item G they clear (of the
    // side `itemSide`, by the line's flag `flag` and number).
    struct Clearing {
        QString type, kind, number, date, table, head, itemSide, flag;
        QString sideValue;
    };
    const QString onParty = QStringLiteral(" JOIN TF_QEN B ON B.RP_ID = L.RP_ID AND B.RP_NO = L.RP_NO AND B.ITM = L.ITM");
    // The three sources of clearing lines with what differs between them. The type letters matter
    // twice: in code order letters come after digits, so on one date the items precede their
    // clearings, and the row loop tells raising from clearing by whether the type is a digit. The
    // first kind reads slip lines of the opposite side that clear items of this one, hence the
    // fixed itemSide and the sideValue other.
    const Clearing clearings[] = {
        {QStringLiteral("M"), ar ? QStringLiteral("PT") : QStringLiteral("RT"), QStringLiteral("L.RP_NO"), QStringLiteral("L.RP_DD"),
         QStringLiteral("TF_QEN2"), onParty, QStringLiteral("'%1'").arg(side), QStringLiteral("L.OPN_ID"), other},
        {QStringLiteral("L"), ar ? QStringLiteral("RT") : QStringLiteral("PT"), QStringLiteral("L.RP_NO"), QStringLiteral("L.RP_DD"),
         QStringLiteral("TC_QEN"), onParty, QStringLiteral("L.RP_ID"), QStringLiteral("L.ARP_OPN_ID"), side},
        {QStringLiteral("K"), ar ? QStringLiteral("CR") : QStringLiteral("CP"), QStringLiteral("L.CLS_NO"), QStringLiteral("L.CLS_DD"),
         QStringLiteral("TF_CLS"), QStringLiteral(" JOIN MF_CLS B ON B.RP_ID = L.RP_ID AND B.CLS_NO = L.CLS_NO"), QStringLiteral("L.RP_ID"),
         QStringLiteral("L.ARP_OPN_ID"), side},
    };
    const auto clearedItem = [](const Clearing& k, const QString& alias) {
        return ClearedItemOf(k.flag, k.itemSide, QStringLiteral("L.ARP_NO"), alias);
    };
    // The condition on `x`: it is the item the line clears.
    const auto isItem = [](const Clearing& k, const ClearedItem& item, const QString& x) {
        // An item is identified by side, opening flag and number together; the number alone could
        // match an item of the other side.
        return QStringLiteral("%1.ARP_ID = %2 AND %1.OPN_ID = %3 AND %1.ARP_NO = L.ARP_NO").arg(x, k.itemSide, item.flag);
    };
    // The lines with their head and item; within a bound only the lines of the bound's items, found
    // from them (SQLite keeps the order of a CROSS JOIN), and those of no item whose own party is in it.
    const auto clearingFrom = [&](const Clearing& k) {
        Sql s(QStringLiteral(" FROM "));
        if (bound.isEmpty()) {
            s.add(k.table);
        } else {
            // Within a bound the lines are collected in two halves: those whose item has a party
            // in the bound, and those with no item at all whose own party is in it. NOT EXISTS
            // keeps the halves apart, so no line is counted twice. The side is bound first,
            // because its question mark comes before those of boundedParty().
            const ClearedItem inner = clearedItem(k, QStringLiteral("OJ"));
            s.add(QStringLiteral("(SELECT L.* FROM MF_ARP X CROSS JOIN %1 L%2 WHERE X.ARP_ID = ? AND ").arg(k.table, inner.join), {side});
            s.add(boundedParty(QStringLiteral("X.CUS_NO"))).add(QStringLiteral(" AND ") + isItem(k, inner, QStringLiteral("X")));
            s.add(QStringLiteral(" UNION ALL SELECT L.* FROM %1 L WHERE ").arg(k.table)).add(boundedParty(QStringLiteral("L.CUS_NO")));
            s.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM MF_ARP X WHERE %1))")
                      .arg(ClearsItem(QStringLiteral("X"), k.flag, k.itemSide, QStringLiteral("L.ARP_NO"))));
        }
        const ClearedItem item = clearedItem(k, QStringLiteral("OI"));
        // A left join, so a clearing line whose item is not found still appears; its party then
        // comes from the line itself.
        return s.add(QStringLiteral(" L") + item.join + k.head + QStringLiteral(" LEFT JOIN MF_ARP G ON ") + isItem(k, item, QStringLiteral("G")));
    };
    // A line belongs to the party of the item it clears.
    const QString clearedParty = QStringLiteral("COALESCE(G.CUS_NO, L.CUS_NO)");
    // Builds the part for one kind of clearing line. The opening balance calls it with dates
    // before the period and without the user condition, the movements with the period and with it.
    // Salesman, currency and rate come from the item, date and amounts from the line, remark and
    // voucher from the head of the clearing document.
    const auto clearingPart = [&](const Clearing& k, const Sql& dated, bool byUser) {
        Part p;
        p.cols[F_GK] = groupKey(clearedParty, QStringLiteral("G"));
        p.cols[F_CUS_UP] = cusUp(clearedParty);
        p.cols[F_CUS_DW] = cusDw;
        p.cols[F_SAL_NO] = QStringLiteral("G.SAL_NO");
        if (c.type == 3) p.cols[F_AREA_NO] = QStringLiteral("CA.CUS_ARE");
        p.cols[F_BIL_DD] = k.date;
        p.cols[F_TYPE_ID] = u'\'' + k.type + u'\'';
        p.cols[F_BIL_ID] = u'\'' + k.kind + u'\'';
        p.cols[F_BIL_NO] = k.number;
        // K1 to K3 number the lines within one document, so rows with the same date, type and
        // number keep a fixed order. TF_QEN2 also needs the item number and TC_QEN the second line
        // number.
        if (k.table == u"TF_QEN2") p.cols[F_K1] = QStringLiteral("L.ARP_NO");
        p.cols[F_K2] = QStringLiteral("L.ITM");
        if (k.table == u"TC_QEN") p.cols[F_K3] = QStringLiteral("L.ITM2");
        p.cols[F_AMTN_RCV] = QStringLiteral("L.AMTN_CLS");
        p.cols[F_AMT_RCV] = QStringLiteral("L.AMT_CLS");
        p.cols[F_CUR_ID] = QStringLiteral("G.CUR_ID");
        p.cols[F_EXC_RTO] = QStringLiteral("G.EXC_RTO");
        p.cols[F_REM] = QStringLiteral("B.REM");
        p.cols[F_VOH_NO] = QStringLiteral("B.VOH_NO");
        p.from = clearingFrom(k);
        p.from.add(partyJoins(clearedParty));
        p.from.add(QStringLiteral(" WHERE L.RP_ID = ? AND L.AMTN_CLS <> 0"), {k.sideValue});
        p.from.add(dated);
        p.from.add(conditionsOn(clearedParty, QStringLiteral("G")));
        p.from.add(approved(QStringLiteral("B")));
        if (byUser) p.from.add(visible(QStringLiteral("B.USR")));
        return p;
    };

    QVector<Sql> parts;

    // ---- 1. opening balance of each group: the opening items (and the others before the period
    // or undated) at their whole amount, less the clearing lines before the period or undated.
    // As in the ledgers, the balance brought in is the party's whole one: the user's visibility
    // applies to the movements of the period, so an item and its clearings always go together.
    {
        // Opening rows by salesman carry no currency amounts.
        const bool withAmt = !currency.isEmpty() && c.type != 2;
        Sql inner;
        // Items are not tested for an approver of their own. They count as approved: included for
        // 0 and 1, left out for 2, which lists just the unapproved clearings. The period's items
        // follow the same rule further down.
        if (c.approval != 2) {
            Part p;
            p.cols[F_GK] = groupKey(QStringLiteral("A.CUS_NO"), QStringLiteral("A"));
            p.cols[F_AMTN] = QStringLiteral("A.AMTN");
            if (withAmt) p.cols[F_AMT] = QStringLiteral("A.AMT");
            p.from = Sql(QStringLiteral(" FROM MF_ARP A"));
            p.from.add(partyJoins(QStringLiteral("A.CUS_NO")));
            p.from.add(QStringLiteral(" WHERE A.ARP_ID = ? AND "), {side}).add(OpeningItemCondition(QStringLiteral("A"), QStringLiteral("BIL_DD"), B));
            p.from.add(conditionsOn(QStringLiteral("A.CUS_NO"), QStringLiteral("A")));
            inner.add(p.select());
        }
        for (const Clearing& k : clearings) {
            // The clearing part is built in full for its joins and conditions, then reduced to the
            // group key and the amounts, the columns that the sum needs. If the items were left
            // out above, the first kind starts the union, so the separator depends on whether
            // inner already has text.
            Part p = clearingPart(k, Sql(QStringLiteral(" AND (%1 < ? OR %1 IS NULL)").arg(k.date), {B}), false);
            Part q;
            q.cols[F_GK] = p.cols[F_GK];
            q.cols[F_AMTN_RCV] = QStringLiteral("L.AMTN_CLS");
            if (withAmt) q.cols[F_AMT_RCV] = QStringLiteral("L.AMT_CLS");
            q.from = p.from;
            if (!inner.text.isEmpty()) inner.add(QStringLiteral(" UNION ALL "));
            inner.add(q.select());
        }
        // Sums the collected rows to one opening row per group. The key is also placed in the
        // column of the current type, so that the name joins find the group's name. Type '0' and
        // the null date put this row ahead of the group's movements.
        Part o;
        o.cols[F_GK] = QStringLiteral("O.GK");
        if (c.type <= 1) o.cols[F_CUS_UP] = QStringLiteral("O.GK");
        if (c.type == 2) o.cols[F_SAL_NO] = QStringLiteral("O.GK");
        if (c.type == 3) o.cols[F_AREA_NO] = QStringLiteral("O.GK");
        o.cols[F_TYPE_ID] = QStringLiteral("'0'");
        o.cols[F_AMTN] = d.sum(QStringLiteral("O.AMTN"));
        o.cols[F_AMTN_RCV] = d.sum(QStringLiteral("O.AMTN_RCV"));
        o.cols[F_AMT] = d.sum(QStringLiteral("O.AMT"));
        o.cols[F_AMT_RCV] = d.sum(QStringLiteral("O.AMT_RCV"));
        o.from = Sql(QStringLiteral(" FROM ("));
        o.from.add(inner).add(QStringLiteral(") O GROUP BY O.GK"));
        parts << o.select();
    }

    // ---- 2. the movements of the period: the items (type 1: the lines of their bills) ...
    if (c.approval != 2) {
        const Sql inPeriod(QStringLiteral(" AND A.BIL_DD >= ? AND A.BIL_DD < ?"), {B, E1});
        // The columns that the item parts have in common. Amounts, remark and voucher are left to
        // the caller, because they come from the item in the short form and from the bill's lines
        // in the detailed one.
        const auto itemPart = [&](const QString& typeId) {
            Part p;
            p.cols[F_GK] = groupKey(QStringLiteral("A.CUS_NO"), QStringLiteral("A"));
            p.cols[F_CUS_UP] = cusUp(QStringLiteral("A.CUS_NO"));
            p.cols[F_CUS_DW] = cusDw;
            p.cols[F_SAL_NO] = QStringLiteral("A.SAL_NO");
            if (c.type == 3) p.cols[F_AREA_NO] = QStringLiteral("CA.CUS_ARE");
            p.cols[F_BIL_DD] = QStringLiteral("A.BIL_DD");
            p.cols[F_TYPE_ID] = typeId;
            p.cols[F_BIL_ID] = QStringLiteral("A.BIL_ID");
            p.cols[F_BIL_NO] = QStringLiteral("A.BIL_NO");
            p.cols[F_K1] = QStringLiteral("A.ARP_NO");
            p.cols[F_CUR_ID] = QStringLiteral("A.CUR_ID");
            p.cols[F_EXC_RTO] = QStringLiteral("A.EXC_RTO");
            return p;
        };
        // Adds joins and conditions in the order their values are bound, so p.from must already
        // hold the FROM clause with the joins of the source documents.
        const auto itemWhere = [&](Part& p, const QString& kinds, const QString& userExpr) {
            p.from.add(partyJoins(QStringLiteral("A.CUS_NO")));
            p.from.add(QStringLiteral(" WHERE A.ARP_ID = ? AND A.OPN_ID = '2' AND A.BIL_ID IN %1").arg(kinds), {side});
            p.from.add(inPeriod);
            p.from.add(conditionsOn(QStringLiteral("A.CUS_NO"), QStringLiteral("A")));
            p.from.add(visible(userExpr));
        };
        // The digit fixes the order of the kinds on one date: for receivables LZ, then SA, SB and
        // so on. Note kinds fall to ELSE. The detailed form gives the same digits family by
        // family, so both forms sort alike.
        const QString typeOfKind =
            ar ? QStringLiteral("CASE A.BIL_ID WHEN 'LZ' THEN '1' WHEN 'SA' THEN '2' WHEN 'SB' THEN '3' WHEN 'SD' THEN '4' "
                                "WHEN 'LN' THEN '5' WHEN 'LB' THEN '6' WHEN 'ER' THEN '7' ELSE '8' END")
               : QStringLiteral("CASE A.BIL_ID WHEN 'PC' THEN '1' WHEN 'PB' THEN '2' WHEN 'PD' THEN '3' WHEN 'BN' THEN '4' "
                                "WHEN 'BB' THEN '5' WHEN 'EP' THEN '6' WHEN 'TB' THEN '7' WHEN 'TC' THEN '8' ELSE '9' END");
        if (c.type != 1) {
            const QString kinds = ar ? QStringLiteral("('SA', 'SB', 'SD', 'LZ', 'ER', 'R3', 'R4', 'R5', 'R6', 'R7', 'LN', 'LB')")
                                     : QStringLiteral("('PC', 'PB', 'PD', 'EP', 'P3', 'P4', 'R9', 'BN', 'BB', 'TB', 'TC')");
            Part p = itemPart(typeOfKind);
            p.cols[F_AMTN] = QStringLiteral("A.AMTN");
            p.cols[F_TAX] = QStringLiteral("A.TAX");
            p.cols[F_AMT] = QStringLiteral("A.AMT");
            p.cols[F_REM] = QStringLiteral("A.REM");
            // For receivables an item from a note takes its voucher from the note history, and the
            // other kinds take theirs from the first source document that has one.
            p.cols[F_VOH_NO] = ar ? QStringLiteral("CASE WHEN A.BIL_ID IN %1 THEN %2 ELSE %3 END")
                                        .arg(noteList, noteHistory(QStringLiteral("VOH_NO")), vohOfItem)
                                  : vohOfItem;
            p.from = Sql(QStringLiteral(" FROM MF_ARP A") + headJoins);
            itemWhere(p, kinds, userOfItem);
            p.from.add(QStringLiteral(" AND A.AMTN <> 0"));
            parts << p.select();
        } else {
            // One row per line of the item's bill; returns negated.
            struct Lines {
                // Describes one family of bills for the detailed form: the kinds it covers, how to
                // reach the lines C and the head H, and which expressions give the amounts. An
                // empty expression leaves that column a typed null.
                QString kinds, typeId, join, head, amtn, tax, amt, rem, prdNo, prdName, extra;
                bool units = true;          // quantity, unit and price of a product line
                QString negatedKinds;       // returns
            };
            QVector<Lines> families;
            const QString sales = QStringLiteral(" JOIN TF_PSS C ON C.PS_ID = A.BIL_ID AND C.PS_NO = A.BIL_NO "
                                                 "LEFT JOIN MF_PSS H ON H.PS_ID = C.PS_ID AND H.PS_NO = C.PS_NO");
            const QString loans = QStringLiteral(" JOIN TF_BLN C ON C.BL_ID = A.BIL_ID AND C.BL_NO = A.BIL_NO "
                                                 "LEFT JOIN MF_BLN H ON H.BL_ID = C.BL_ID AND H.BL_NO = C.BL_NO");
            // The item is matched to one line through its party and BIL_ITM. Joining by bill
            // number alone would list the other lines of the bill under this item as well.
            const QString income = QStringLiteral(" JOIN TF_EXP C ON C.EP_ID = A.BIL_ID AND C.EP_NO = A.BIL_NO AND C.CUS_NO = A.CUS_NO "
                                                  "AND C.ITM = A.BIL_ITM LEFT JOIN MF_EXP H ON H.EP_ID = C.EP_ID AND H.EP_NO = C.EP_NO "
                                                  "LEFT JOIN INDX IX ON IX.IDX_NO = C.IDX_NO");
            const QString netTax = d.plus(QStringLiteral("COALESCE(C.AMTN_NET, 0)"), QStringLiteral("COALESCE(C.TAX, 0)"));
            // Skips lines whose net amount and tax add up to zero. It is passed to some families
            // only, so in the others such lines do appear.
            const QString notZero = QStringLiteral(" AND %1 <> 0").arg(netTax);
            const QString rentTax = d.plus(QStringLiteral("COALESCE(C.AMTN_RNT_NET, 0)"), QStringLiteral("COALESCE(C.TAX_RNT, 0)"));
            if (ar) {
                families << Lines{"('LZ')", "'1'", " JOIN TF_LZ C ON C.LZ_NO = A.BIL_NO LEFT JOIN MF_LZ H ON H.LZ_NO = C.LZ_NO",
                                  "H", netTax, "C.TAX", "C.AMT", "H.REM", {}, {}, notZero, false, {}};
                families << Lines{"('SA', 'SB', 'SD')", "CASE A.BIL_ID WHEN 'SA' THEN '2' WHEN 'SB' THEN '3' ELSE '4' END", sales, "H",
                                  netTax, "C.TAX", "C.AMT", "C.REM", "C.PRD_NO", "C.PRD_NAME", notZero, true, "('SB', 'SD')"};
                families << Lines{"('LN', 'LB')", "CASE A.BIL_ID WHEN 'LN' THEN '5' ELSE '6' END", loans, "H",
                                  rentTax, "C.TAX_RNT", "C.AMT_RNT", "C.REM",
                                  "C.PRD_NO", "C.PRD_NAME", {}, true, {}};
                families << Lines{"('ER')", "'7'", income, "H", netTax, "C.TAX", "C.AMT", "C.REM", "C.IDX_NO", "IX.NAME", {}, false, {}};
            } else {
                families << Lines{"('PC', 'PB', 'PD')", "CASE A.BIL_ID WHEN 'PC' THEN '1' WHEN 'PB' THEN '2' ELSE '3' END", sales, "H",
                                  netTax, "C.TAX", "C.AMT", "C.REM", "C.PRD_NO", "C.PRD_NAME", notZero, true, "('PB', 'PD')"};
                families << Lines{"('BN', 'BB')", "CASE A.BIL_ID WHEN 'BN' THEN '4' ELSE '5' END", loans, "H",
                                  rentTax, "C.TAX_RNT", "C.AMT_RNT", "C.REM",
                                  "C.PRD_NO", "C.PRD_NAME", {}, true, {}};
                families << Lines{"('EP')", "'6'", income, "H", netTax, "C.TAX", "C.AMT", "C.REM", "C.IDX_NO", "IX.NAME", {}, false, {}};
                families << Lines{"('TB')", "'7'", " JOIN TF_TB C ON C.TB_NO = A.BIL_NO LEFT JOIN MF_TB H ON H.TB_NO = C.TB_NO", "H",
                                  netTax, "C.TAX", "C.AMT", "C.REM", "C.PRD_NO", "C.PRD_NAME", {}, true, {}};
                families << Lines{"('TC')", "'8'", " JOIN TF_TC C ON C.TC_NO = A.BIL_NO LEFT JOIN MF_TC H ON H.TC_NO = C.TC_NO", "H",
                                  netTax, "C.TAX", "C.AMT", "C.REM", "C.PRD_NO", "C.PRD_NAME", {}, true, "('TC')"};
            }
            for (const Lines& f : families) {
                Part p = itemPart(f.typeId);
                // Returns are negated line by line, so that they lower the balance: a returned
                // line of 100 net and 5 tax gives (100 + 5) * -1 = -105. The brackets around the
                // amount are needed, or the factor would apply to the tax alone. Tax, currency
                // amount and quantity take the same sign.
                const QString sign = !f.negatedKinds.isEmpty() ? QStringLiteral(" * (CASE WHEN A.BIL_ID IN %1 THEN -1 ELSE 1 END)").arg(f.negatedKinds)
                                              : QString();
                p.cols[F_AMTN] = u'(' + f.amtn + u')' + sign;
                p.cols[F_TAX] = f.tax + sign;
                p.cols[F_AMT] = f.amt + sign;
                p.cols[F_REM] = f.rem;
                p.cols[F_VOH_NO] = QStringLiteral("H.VOH_NO");
                p.cols[F_PRD_NO] = f.prdNo;
                p.cols[F_K2] = QStringLiteral("C.ITM");
                p.cols[F_PRD_NAME] = f.prdName;
                if (f.units) {
                    p.cols[F_UNIT] = QStringLiteral("C.UNIT");
                    p.cols[F_QTY] = QStringLiteral("C.QTY") + sign;
                    p.cols[F_UP] = QStringLiteral("C.UP");
                }
                // Compares with the kinds text of the first receivable family character by
                // character, so the two literals must be changed together.
                if (f.kinds == u"('LZ')") p.cols[F_CK_NO] = QStringLiteral("C.CK_NO");
                p.from = Sql(QStringLiteral(" FROM MF_ARP A") + f.join);
                itemWhere(p, f.kinds, f.head + QStringLiteral(".USR"));
                p.from.add(f.extra);
                parts << p.select();
            }
            // Items of note operations, one row each, with the history row that carries them.
            Part p = itemPart(ar ? QStringLiteral("'8'") : QStringLiteral("'9'"));
            p.cols[F_AMTN] = QStringLiteral("A.AMTN");
            p.cols[F_AMT] = QStringLiteral("A.AMT");
            // These items have no bill lines to read, so remark and voucher come from the note's
            // history and the amounts from the item itself.
            p.cols[F_REM] = noteHistory(QStringLiteral("CHK_REM"));
            p.cols[F_VOH_NO] = noteHistory(QStringLiteral("VOH_NO"));
            p.from = Sql(QStringLiteral(" FROM MF_ARP A LEFT JOIN MF_CHK HC ON HC.CHK_ID = '%1' AND HC.CHK_NO = A.BIL_NO").arg(noteChkId));
            itemWhere(p, noteList, QStringLiteral("HC.USR"));
            p.from.add(QStringLiteral(" AND A.AMTN <> 0"));
            parts << p.select();
        }
    }
    // ... and the clearing lines of the period.
    for (const Clearing& k : clearings)
        parts << clearingPart(k, Sql(QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(k.date), {B, E1}), true).select();

    // ---- 3. one statement: the parts in report order, with the names.
    // Names joined once to the ordered rows; products only where lines have them.
    const bool lines = c.type == 1;
    const QString none = QStringLiteral("CAST(NULL AS VARCHAR(200))");
    const auto name = [&](bool joined, const QString& e) { return joined ? e : none; };
    // Joins the names to the finished rows. The N_ columns must stay in the order of the enum
    // further down, because the rows are read by position. The first arg() call fills the nine
    // lowest markers, and the tenth is left for the second call.
    Sql sql(QStringLiteral("SELECT U.*, CU.SNM AS N_SNM, CU.NAME AS N_NAME, %1 AS N_DW_SNM, SM.NAME AS N_SALM, %2 AS N_PRD, "
                           "%3 AS N_PRD_ENG, %4 AS N_SPC, %5 AS N_DFU, %6 AS N_UT1, %7 AS N_UT2, %8 AS N_UT3, %9 AS N_SUP, "
                           "%10 AS N_AREA FROM (")
                .arg(name(groups, QStringLiteral("CD.SNM")), name(lines, QStringLiteral("P.NAME")), name(lines, QStringLiteral("P.NAME_ENG")),
                     name(lines, QStringLiteral("P.SPC")), name(lines, QStringLiteral("P.DFU_UT")), name(lines, QStringLiteral("P.UT")),
                     name(lines, QStringLiteral("P.PK2_UT")), name(lines, QStringLiteral("P.PK3_UT")),
                     name(lines, QStringLiteral("PC.PRD_NO_SUP")))
                .arg(name(c.type == 3, QStringLiteral("AR.NAME"))));
    // The sort order is what the row loop depends on: groups must be contiguous and start with
    // their opening row. NULLS FIRST is written out because PostgreSQL puts nulls last by default,
    // which would move the undated opening row to the end of its group.
    QStringList order{ordered(QStringLiteral("U.GK")) + QStringLiteral(" NULLS FIRST")};
    if (c.type >= 2) order << ordered(QStringLiteral("U.CUS_UP")) + QStringLiteral(" NULLS FIRST");
    order << QStringLiteral("U.BIL_DD NULLS FIRST") << ordered(QStringLiteral("U.TYPE_ID")) + QStringLiteral(" NULLS FIRST")
          << ordered(QStringLiteral("U.BIL_NO")) + QStringLiteral(" NULLS FIRST")
          << ordered(QStringLiteral("U.K1")) + QStringLiteral(" NULLS FIRST") << QStringLiteral("U.K2 NULLS FIRST")
          << QStringLiteral("U.K3 NULLS FIRST");
    // A run that shows its first rows names only those.
    const bool limited = frame_.rowLimit() > 0;
    // A limited run sorts and cuts the rows in an inner query, so the name joins touch just the
    // rows to be shown. The outer ORDER BY is still required, since a join does not promise to
    // keep the order of its input.
    if (limited) sql.add(QStringLiteral("SELECT * FROM ("));
    for (int i = 0; i < parts.size(); ++i) {
        if (i) sql.add(QStringLiteral(" UNION ALL "));
        sql.add(parts[i]);
    }
    if (limited) {
        // Asks for one row more than is shown: with a limit of 100 the 101st row tells the loop
        // that there is more to come.
        sql.add(QStringLiteral(") U ORDER BY ") + order.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT ?"),
                {frame_.rowLimit() + 1});
    }
    sql.add(QStringLiteral(") U LEFT JOIN CUST CU ON CU.CUS_NO = U.CUS_UP LEFT JOIN SALM SM ON SM.SAL_NO = U.SAL_NO"));
    if (groups) sql.add(QStringLiteral(" LEFT JOIN CUST CD ON CD.CUS_NO = U.CUS_DW"));
    if (lines)
        sql.add(QStringLiteral(" LEFT JOIN PRDT P ON P.PRD_NO = U.PRD_NO LEFT JOIN PRDT_CUS PC ON PC.PRD_NO = U.PRD_NO AND PC.CUS_NO = U.CUS_UP"));
    if (c.type == 3) sql.add(QStringLiteral(" LEFT JOIN AREA AR ON AR.AREA_NO = U.AREA_NO"));
    sql.add(QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));

    MQuery q(ctx_.orvDataName());
    q.setSql(sql);
    // The columns are computed expressions, from which SQLite derives no declared type, so the
    // types are set here. Otherwise amounts might not arrive as decimals.
    for (int f = 0; f < F_COUNT; ++f) {
        if (numericField(f)) q.setFieldType(QLatin1String(kFieldNames[f]), FieldType::Decimal);
        else if (f == F_BIL_DD) q.setFieldType(QLatin1String(kFieldNames[f]), FieldType::DateTime);
        else q.setFieldType(QLatin1String(kFieldNames[f]), FieldType::String);
    }
    for (const char* n : {"N_SNM", "N_NAME", "N_DW_SNM", "N_SALM", "N_PRD", "N_PRD_ENG", "N_SPC", "N_DFU", "N_UT1", "N_UT2", "N_UT3",
                          "N_SUP", "N_AREA"})
        q.setFieldType(QLatin1String(n), FieldType::String);
    // Positions of the name columns, which follow directly after U.* in the SELECT.
    enum { N_SNM = F_COUNT, N_NAME, N_DW_SNM, N_SALM, N_PRD, N_PRD_ENG, N_SPC, N_DFU, N_UT1, N_UT2, N_UT3, N_SUP, N_AREA };

    // ---- 4. the rows, with the running balances, the subtotals and the total.
    QHash<QString, QString> shown;  // names as the company's display conversion shows them
    // Converts a name once and remembers the result, because the same party or product can recur
    // on many rows.
    const auto display = [&](const QString& name) -> QString {
        if (name.isEmpty()) return name;
        auto it = shown.constFind(name);
        if (it == shown.constEnd()) it = shown.insert(name, DisplayText(ctx_, name));
        return *it;
    };
    QHash<QString, QString> kindNames;
    // The opening row and the M clearings have texts of their own; the other rows show the name of
    // their document kind, which is looked up once per kind.
    const auto typeText = [&](const QString& typeId, const QString& kind) {
        if (typeId == u"0") return text(11001);
        if (typeId == u"M") return text(11002);
        auto it = kindNames.find(kind);
        if (it == kindNames.end()) it = kindNames.insert(kind, BillKindName(ctx_, kind));
        return *it;
    };
    const bool english = ctx_.record.LanguageNo == 2;
    const QString subtotalLabel = text(11010), totalLabel = LoadFormResourceStr(ctx_, QStringLiteral("QENAF"), 10114);
    const QString periodHead = R_ChinaToTWData(ctx_, from) + QStringLiteral(" ~ ") + R_ChinaToTWData(ctx_, to);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    const bool pages = c.pagePerGroup && c.type <= 1;
    const bool mapMembers = groups;
    ResultRows out(report);

    struct GroupName {
        QString snm, name, salm, area;
    };
    // The state of the pass. key, running and firstOfGroup describe the group being read, group
    // collects its sums, and grand takes in a group when it ends. lastDate and lastType serve to
    // suppress repeated values.
    QString key;
    GroupName keyNames;
    bool inGroup = false;
    Sums group, grand;
    Decimal running, aRunning;
    QDateTime lastDate;
    QString lastType;
    bool firstOfGroup = true;
    const auto groupName = [&]() {
        return c.type == 2 ? keyNames.salm : c.type == 3 ? keyNames.area : keyNames.name;
    };
    const auto setGroupKey = [&]() {
        if (c.type == 2) {
            out.set("SAL_NO", key);
            out.set("SALM", keyNames.salm);
        } else if (c.type == 3) {
            out.set("AREA_NO", key);
            out.set("AREA_NAME", keyNames.area);
        } else {
            out.set("CUS_UP", key);
            out.set("CUS_SNM", keyNames.snm);
            out.set("CUS_NAME", keyNames.name);
        }
    };
    // Writes the amounts of a subtotal or total and marks the row with "T", by which the printing
    // recognises it. The currency column gets the total mark when a currency amount is not zero.
    const auto writeSums = [&](const Sums& s) {
        if (s.currencyShown()) out.set("CUR_ID", kTotalRowMark);
        out.set("AMTN", dec(s.n));
        out.set("AMTN_RCV", dec(s.rcv));
        out.set("TAX", dec(s.tax));
        out.set("AMTN_SUM", dec(s.balance));
        out.set("AMT", dec(s.a));
        out.set("AMT_RCV", dec(s.aRcv));
        out.set("AMT_SUM", dec(s.aBalance));
        out.set(kSumRowField, QStringLiteral("T"));
    };
    // Closes the current group. It runs on each change of key and after the last row, and does
    // nothing when no group is open. The balance is the last running balance, not a sum over rows,
    // and must be set before grand adds the group, so that the total holds the sum of the closing
    // balances.
    const auto endGroup = [&]() {
        if (!inGroup) return;
        group.balance = running;
        group.aBalance = aRunning;
        if (c.subtotals) {
            out.begin();
            if (pages) out.set("GROUP", key);
            setGroupKey();
            out.set("BIL_NO", subtotalLabel);
            writeSums(group);
            out.end();
            if (pages && !heads.locate(QStringLiteral("GROUP"), {key})) {
                heads.append();
                heads.setValue(QStringLiteral("GROUP"), key);
                heads.setValue(QStringLiteral("TABLEHEAD1"), text(12001) + u':' + periodHead);
                const QString name = groupName();
                heads.setValue(QStringLiteral("TABLEHEAD3"), text(12002) + u':' + key + (name.isEmpty() ? QString() : u'(' + name + u')'));
                heads.post();
            }
        }
        grand.add(group);
        inGroup = false;
    };

    report.disableControls();
    ProgressPass pass(frame_.progress(), 0, 500);
    const auto str = [](const DataSet& r, int i) { return r.value(i).toString(); };
    const auto num = [](const DataSet& r, int i) { return Decimal::fromVariant(r.value(i)); };
    qint64 rowsRead = 0;
    bool stopped = false;
    q.forEachRow([&](const DataSet& r) {
        // The reading loop offers no way out here, so stopped makes the remaining rows pass
        // unused. Rows are counted before the empty opening rows are skipped, in line with the
        // limit in the statement, which counts them as well.
        if (stopped || (stopped = frame_.pastRowLimit(++rowsRead))) return;
        const QString typeId = str(r, F_TYPE_ID);
        const bool opening = typeId == u"0";
        const Decimal amtn = num(r, F_AMTN), rcv = num(r, F_AMTN_RCV);
        // A group whose opening sums are both nothing has no opening row.
        if (opening && amtn.isZero() && rcv.isZero()) return;
        if (!pass.step(progressText + str(r, F_BIL_NO))) Abort();
        const QString gk = str(r, F_GK);
        // inGroup is tested as well as the key, because the first group may have the empty code,
        // which would equal the initial key and never be opened.
        if (!inGroup || gk != key) {
            endGroup();
            inGroup = true;
            key = gk;
            group = Sums();
            running = Decimal();
            aRunning = Decimal();
            firstOfGroup = true;
            keyNames = GroupName();
            // A code without a name in its table shows the code itself, so the heading of the
            // group is not blank.
            if (c.type == 2) keyNames.salm = display(r.value(N_SALM).isNull() ? key : str(r, N_SALM));
            else if (c.type == 3) keyNames.area = display(r.value(N_AREA).isNull() ? key : str(r, N_AREA));
        }
        const QString cusUp = str(r, F_CUS_UP);
        // The names come from the first row whose CUS_UP is the group's own key. They are taken
        // before the row is written, as the group's first row shows them.
        if (c.type <= 1 && keyNames.snm.isEmpty() && keyNames.name.isEmpty() && cusUp == key) {
            keyNames.snm = display(str(r, N_SNM));
            keyNames.name = display(str(r, N_NAME));
        }
        out.begin();
        out.set("CUS_UP", cusUp);
        if (mapMembers) out.set("CUS_DW", str(r, F_CUS_DW));
        out.set("SAL_NO", str(r, F_SAL_NO));
        if (c.type == 3) out.set("AREA_NO", key);
        if (firstOfGroup) {
            if (c.type <= 1) {
                out.set("CUS_SNM", keyNames.snm);
                out.set("CUS_NAME", keyNames.name);
            }
            if (c.type == 2) out.set("SALM", keyNames.salm);
            if (c.type == 3) out.set("AREA_NAME", keyNames.area);
        }
        if (c.type <= 1) {
            if (!str(r, F_SAL_NO).isEmpty()) out.set("SALM", display(r.value(N_SALM).isNull() ? str(r, F_SAL_NO) : str(r, N_SALM)));
            if (!str(r, F_CUS_DW).isEmpty()) out.set("CUS_DW_SNM", display(str(r, N_DW_SNM)));
        } else if (!cusUp.isEmpty()) {
            out.set("CUS_SNM", display(str(r, N_SNM)));
            out.set("CUS_NAME", display(str(r, N_NAME)));
        }
        const QDateTime date = r.value(F_BIL_DD).toDateTime();
        // A date appears when it differs from the row above, and on the first dated row if that
        // opens the group. Three bills of one day show it once. The kind below is suppressed in
        // the same way.
        if (date.isValid() && (firstOfGroup || date != lastDate)) out.set("BIL_DD", date);
        if (firstOfGroup || typeId != lastType) out.set("TYPE", typeText(typeId, str(r, F_BIL_ID)));
        if (pages) out.set("GROUP", key);
        out.set("BIL_ID", str(r, F_BIL_ID));
        out.set("BIL_NO", str(r, F_BIL_NO));
        const QString cur = str(r, F_CUR_ID).trimmed();
        // An opening row is a sum and has no currency code of its own. It counts as having one
        // when a currency was chosen, except by salesman, where its currency amounts were not
        // read.
        const bool hasCur = !cur.isEmpty() || (opening && !currency.isEmpty() && c.type != 2);
        Decimal a = num(r, F_AMT), aRcv = num(r, F_AMT_RCV);
        Decimal balance, aBalance;
        Sums s;
        if (opening) {
            // The opening balance is what was raised less what was cleared before the period: 1000
            // less 300 gives 700. It starts the running balance afresh.
            balance = amtn - rcv;
            aBalance = a - aRcv;
            // The payable side's opening row shows only the balance.
            if (ar) {
                out.set("AMTN", dec(amtn));
                out.set("AMTN_RCV", dec(rcv));
                s.n = amtn, s.rcv = rcv;
            }
        } else if (typeId.at(0).isDigit()) {
            // A digit type is an item and raises the balance, a letter is a clearing and lowers
            // it. From 700, an item of 200 gives 900 and a clearing of 400 gives 500. The
            // receivable subtotal then reads 1200, 700 and 500; the payable one 200, 400 and 500,
            // as its opening amounts stay out of the sums.
            balance = running + amtn;
            aBalance = aRunning + a;
            out.set("AMTN", dec(amtn));
            s.n = amtn;
        } else {
            balance = running - rcv;
            aBalance = aRunning - aRcv;
            out.set("AMTN_RCV", dec(rcv));
            s.rcv = rcv;
        }
        out.set("AMTN_SUM", dec(balance));
        // The rate is 1 unless the row has a currency and a rate of its own, which replaces it
        // below.
        out.set("EXC_RTO", dec(Decimal(1)));
        if (hasCur) {
            out.set("CUR_ID", cur.isEmpty() ? currency : cur);
            if (!opening && !r.value(F_EXC_RTO).isNull()) out.set("EXC_RTO", dec(num(r, F_EXC_RTO)));
            if (opening && ar) {
                out.set("AMT", dec(a));
                out.set("AMT_RCV", dec(aRcv));
                s.a = a, s.aRcv = aRcv;
            } else if (!opening) {
                if (typeId.at(0).isDigit()) {
                    out.set("AMT", dec(a));
                    s.a = a;
                } else {
                    out.set("AMT_RCV", dec(aRcv));
                    s.aRcv = aRcv;
                }
            }
            out.set("AMT_SUM", dec(aBalance));
        } else {
            aBalance = Decimal();
        }
        const Decimal tax = num(r, F_TAX);
        // A row without tax information keeps an empty cell, while a tax of zero is shown as zero.
        // For the sums both count as nothing.
        if (!r.value(F_TAX).isNull()) out.set("TAX", dec(tax));
        s.tax = tax;
        const QString prd = str(r, F_PRD_NO);
        out.set("PRD_NO", prd);
        if (ar) out.set("CK_NO", str(r, F_CK_NO));
        out.set("VOH_NO", str(r, F_VOH_NO));
        if (!prd.isEmpty()) {
            out.set("SPC", ReplaceLineBreaks(str(r, N_SPC), QStringLiteral(" | ")));
            QString name = str(r, F_PRD_NAME);
            // The name on the bill line goes first. If it is empty, the product's name is used:
            // the English one for language 2 when it is filled in, otherwise the ordinary one.
            if (name.isEmpty()) name = english && !str(r, N_PRD_ENG).isEmpty() ? str(r, N_PRD_ENG) : str(r, N_PRD);
            out.set("PRD_NAME", display(name));
            out.set("PRD_NO_SUP", str(r, N_SUP));
            QString unitKind = str(r, F_UNIT).trimmed();
            // Unit "0" refers to the product's default unit, and an empty result means unit 1.
            // With unit "0" and default "2" the text of N_UT2 is shown. If N_UT1 is null, as for
            // an unknown product, the cell stays empty.
            if (unitKind == u"0") unitKind = str(r, N_DFU).trimmed();
            if (unitKind.isEmpty()) unitKind = QStringLiteral("1");
            if (!r.value(N_UT1).isNull())
                out.set("UNIT", unitKind == u"2" ? str(r, N_UT2) : unitKind == u"3" ? str(r, N_UT3) : str(r, N_UT1));
        }
        if (!r.value(F_QTY).isNull()) out.set("QTY", dec(num(r, F_QTY)));
        if (!r.value(F_UP).isNull()) out.set("UP", dec(num(r, F_UP)));
        out.set("REM", str(r, F_REM));
        out.end();
        // s has no balance in it, so this adds the movements alone; the balance travels in running
        // and reaches the group in endGroup().
        group.add(s);
        running = balance;
        aRunning = aBalance;
        lastDate = date;
        lastType = typeId;
        firstOfGroup = false;
    });
    // After a stop at the row limit the last group may be incomplete, so it gets no subtotal. The
    // grand total below is held back by the same flag.
    if (!stopped) endGroup();
    // The groups after the bound follow: no total yet.
    if (!stopped && !bound.isEmpty()) stopped = frame_.setMoreRows();
    if (!c.pagePerGroup && !stopped) {
        out.begin();
        // The total row repeats the last group's key in the group column, and the label stands
        // where that group's name would be.
        out.set(c.type == 2 ? "SAL_NO" : c.type == 3 ? "AREA_NO" : "CUS_UP", key);
        out.set(c.type == 2 ? "SALM" : c.type == 3 ? "AREA_NAME" : "CUS_SNM", totalLabel);
        writeSums(grand);
        out.end();
    }
    report.first();
    report.enableControls();

    // ---- headings (with a page per party the page heads stand in for them)
    for (int i = 1; i <= 3; ++i) frame_.setHeading(i, {});
    // The heading depends on the type: the party range for 0 and 1, the salesman list for 2, and
    // the area list for 3 with the party range moved to the third line. The three headings were
    // cleared just before, so nothing of an earlier run remains.
    if (!pages) {
        SharedTables& shared = sharedTables(ctx_);
        const QString rangeHeading = text(12002) + u':' +
                                     FormatCodeAndName(ctx_, shared.table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.customerFrom,
                                                       c.customerTo);
        if (c.type <= 1) frame_.setHeading(1, rangeHeading);
        if (c.type == 2) frame_.setHeading(1, text(12003) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.codes));
        if (c.type == 3)
            frame_.setHeading(1, LoadFormResourceStr(ctx_, QStringLiteral("INVJF"), 10051) + u':' +
                                     CodeListHeading(ctx_, CodeKind::Area, c.codes));
        frame_.setHeading(2, text(12001) + u':' + periodHead);
        if (c.type == 3) frame_.setHeading(3, rangeHeading);
    }
}

}  // namespace qen
