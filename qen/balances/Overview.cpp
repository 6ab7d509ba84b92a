/*
 * Builds the receivable or payable summary per party: advances and open items at the start of the
 * period, what came in, what was settled and what remains. A run starts in makeTable, which puts
 * the conditions in order, reads the one grouped statement of runStatement, adds its V columns
 * into four stages of two kinds and writes a result row and graph rows for each party. The stage
 * tables at the top tie the statement, the sums and the result columns together by position, so
 * they must be changed as one. The dialog methods write into the shared conditions, and show has
 * to define the result table before a run or a layout change can use its fields.
 */
#include "balances/Overview.h"

#include <QDateTime>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Progress.h"
#include "Prompt.h"
#include "ReportGraph.h"
#include "SqlDataSets.h"
#include "balances/AccountConditions.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/ReportLookups.h"

namespace qen {

namespace {

// Midnight at the start of the day. Upper limits are therefore built from the day after the last
// one and compared with "<", which keeps rows with a time of day on the last day.
QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }
// A non-zero number is true; an empty text or one that is no number reads as 0 and so as false.
bool flag(const QString& s) { return s.trimmed().toInt() != 0; }

// Control name, control class and, where there is one, a tool function. The position of a line
// fixes its caption number and its key in the constructor, so a line put in between moves the
// captions of those after it.
const char* const kDialogLines[] = {"ED_DEP,Tedit,BTNDEP",        "COMBODEP,TComboBox",  "COMBODATE,TComboBox",
                                    "INCLUDESON,TCheckBox",       "CURID_EDIT,Tedit,CurIDQWin", "COMBOGRAPH,TComboBox",
                                    "CHK_CURID,TCheckBox",        "CHK_INT,TCheckBox",   "COMBOCHK,TComboBox",
                                    "CHK_CLS,TCheckBox"};

// The amount columns of a stage: advances and open items.
const char* const kStages[4][2] = {{"AMTN_FIRST_IRP", "AMTN_FIRST_ARP"},
                                   {"AMTN_IRP", "AMTN_ARP"},
                                   {"AMTN_RCL_IRP", "AMTN_RCL_ARP"},
                                   {"AMTN_LAST_IRP", "AMTN_LAST_ARP"}};

// The stage column codes of the movements ("-" when the amount is taken off) and the stage and
// kind (advances 0, items 1) each adds to.
const char* const kColumnCodes[] = {"FI", "FI-", "FA", "FA-", "NI", "NA", "RI", "RI-", "RA"};
// Runs parallel to kColumnCodes, and the shared index k is also the number of the column Vk in the
// statement. For example "RI-" has index 7, so V7 is taken off stage 2, kind 0, which is
// AMTN_RCL_IRP.
const int kColumnStage[][2] = {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 0}, {2, 1}};

}  // namespace

// Writes eleven fields whose order is the contract with ReadOverviewSettings, which finds them by
// position. The type comes first but is not read back from there: loadUserData gets it as an
// argument.
QString OverviewSettingsText(const OverviewConditions& c) {
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    return QString::number(c.type) + u',' + DepartmentsForMode(c.departments.trimmed(), c.departmentMode) + u',' +
           QString::number(c.departmentMode) + u',' + b(c.opening) + u',' + QString::number(c.dateBasis) + u',' +
           b(c.includeSubordinates) + u',' + c.currency.trimmed() + u',' + QString::number(c.graphValue) + u',' +
           b(c.perCurrency) + u',' + QString::number(c.approval) + u',' + b(c.settled);
}

// Reads by position from field 1 on. A short text is accepted: a missing field reads as empty and
// so becomes 0 or false.
void ReadOverviewSettings(const QString& text, OverviewConditions& c) {
    if (!text.contains(u',')) {
        c.departments = QStringLiteral("0000");
        c.departmentMode = 1;
        c.opening = true;
        c.dateBasis = 0;
        c.includeSubordinates = true;
        c.currency.clear();
        c.graphValue = 0;
        c.perCurrency = false;
        c.settled = true;
        return;
    }
    const QStringList f = text.split(u',');
    const auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
    // Forces a stored choice into 0 to count - 1: with three choices "7" becomes 2, and an
    // unreadable text becomes 0.
    const auto choice = [&](int i, int count) { return std::clamp(field(i).trimmed().toInt(), 0, count - 1); };
    c.departments = field(1).trimmed();
    c.departmentMode = choice(2, 2);
    c.opening = flag(field(3));
    c.dateBasis = choice(4, 2);
    // Unlike the other check marks this one takes the exact text "1" alone as set.
    c.includeSubordinates = field(5) == u"1";
    c.currency = field(6).trimmed();
    c.graphValue = choice(7, 3);
    c.perCurrency = flag(field(8));
    c.approval = choice(9, 3);
    // The last field takes all the remaining text, commas included; if that is not a plain number,
    // the option is off.
    c.settled = flag(f.size() > 10 ? f.mid(10).join(u',') : QString());
}

// Sets up the frame and turns each dialog line into the text the frame reads: key, caption, class,
// the tool function if there is one, and the control name at the end.
OverviewReport::OverviewReport(CompanyContext& ctx, BalanceSide side, QObject* parent)
    : FrameReport(ctx, side == BalanceSide::Receivable ? "QENAQ" : "QENBQ", parent), side_(side) {
    frame_.ReportTypeID = 10001;
    frame_.ReportTypeCount = typeCount();
    frame_.F2LabelsID = 10010;
    frame_.ProgramCode = rightsCode();
    frame_.UseGrphTable = true;
    frame_.KeepsStoppedRows = true;
    frame_.F12SwitchTable = {QStringLiteral("SAL_NO;SAL_NAME"), QStringLiteral("CUS_NO;CUS_SNM"), QStringLiteral("CUS_NO;CUS_NAME")};
    // The area fields are defined on the receivable side alone, so the switch between area code
    // and name is offered just there.
    if (receivable()) frame_.F12SwitchTable << QStringLiteral("AREA_NO;AREA_NAME");
    for (int i = 0; i < int(std::size(kDialogLines)); ++i) {
        const QStringList parts = QString::fromLatin1(kDialogLines[i]).split(u',');
        // The keys run from 1 to 9 and then A for the tenth line, so the first line becomes
        // "1.<caption>,Tedit,BTNDEP,ED_DEP". Caption and class are filled in by one arg call, so a
        // percent sign followed by a digit in a caption is not taken for a place marker.
        QString line = QStringLiteral("%1.%2,%3").arg(QChar(i < 9 ? u'1' + i : u'A')).arg(text(10010 + i), parts[1]);
        if (parts.size() > 2) line += u',' + parts[2];
        frame_.F2LabelToolFunctionID << line + u',' + parts[0];
    }
}

OverviewReport::~OverviewReport() = default;

QString OverviewReport::windowCaption() const { return text(10000) + u'(' + frame_.typeCaption(conditions.type) + u')'; }

// The order matters: defineResultTable sets defined_, and layoutType then arranges the fields it
// made. Before this has run, selectType and returnUser change the conditions but leave the layout
// alone.
void OverviewReport::show() {
    defineResultTable();
    defineGraphTable();
    layoutType();
}

// Builds one field set that serves all types; typeColumns then picks which fields a type shows.
// The layout must be set again afterwards, as show does.
void OverviewReport::defineResultTable() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    const auto add = [&](const char* name, FieldType type, int size, const QString& label) {
        FieldDef f{QLatin1String(name), type, size, label};
        if (type == FieldType::Decimal) {
            f.displayFormat = QStringLiteral(",0.00");
            f.displayWidth = 14;
        } else {
            // Text columns are between 4 and 20 characters wide on display, whatever they can
            // hold: CUS_NAME holds 50 and is shown 20 wide.
            f.displayWidth = std::min(std::max(size, 4), 20);
        }
        t.addField(f);
    };
    add("CUS_NO", FieldType::String, 20, text(10100));
    add("CUS_SNM", FieldType::String, 30, text(10101));
    add("CUS_NAME", FieldType::String, 50, text(10102));
    add("SAL_NO", FieldType::String, 20, text(10103));
    add("SAL_NAME", FieldType::String, 40, text(10104));
    add("CUR_ID", FieldType::String, 20, text(10105));
    for (const auto& stage : kStages) {
        add(stage[0], FieldType::Decimal, 0, text(10106));
        add(stage[1], FieldType::Decimal, 0, text(10107));
    }
    // On the payable side these two fields do not exist, which is why the pass over the rows skips
    // a negative field index when it writes a value.
    if (receivable()) {
        add("AREA_NO", FieldType::String, 20, LoadFormStr(ctx_, QStringLiteral("INVCG"), 10137));
        add("AREA_NAME", FieldType::String, 40, LoadFormStr(ctx_, QStringLiteral("INVCG"), 10138));
    }
    t.open();
    // The two-level heading: a caption over each stage's two columns.
    QVector<ReportColumnGroup> groups;
    // A column that belongs to no stage forms a group of its own, captioned with its own label.
    // The field must already be defined, since its index is used without a check.
    const auto own = [&](const char* f) { groups.push_back({t.fieldDefs()[t.fieldIndex(QLatin1String(f))].displayLabel.left(30), {QLatin1String(f)}}); };
    for (const char* f : {"CUS_NO", "CUS_SNM", "CUS_NAME", "SAL_NO", "SAL_NAME", "CUR_ID"}) own(f);
    // The same four texts name the series of the graph in makeTable, so the heading and the graph
    // agree.
    for (int i = 0; i < 4; ++i) groups.push_back({text(10120 + i).left(30), {QLatin1String(kStages[i][0]), QLatin1String(kStages[i][1])}});
    if (receivable())
        for (const char* f : {"AREA_NO", "AREA_NAME"}) own(f);
    frame_.PrintExtras.columnGroups = groups;
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    defined_ = true;
}

// The caption of the LABEL column depends on the type, so the table is defined anew when the type
// changes. It is also called at the start of each run, where makeTable empties just the result
// table by itself.
void OverviewReport::defineGraphTable() {
    QString party;
    switch (conditions.type) {
    case 0: party = text(10100); break;
    case 1: party = text(10100) + u'+' + text(10104); break;
    case 2: party = text(10104) + u'+' + text(10100); break;
    default: party = LoadFormStr(ctx_, QStringLiteral("INVCG"), 10137) + u'+' + text(10100); break;
    }
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{QStringLiteral("SERIES"), FieldType::String, 60, LoadFormStr(ctx_, QStringLiteral("QENAH"), 10070)});
    g.addField(FieldDef{QStringLiteral("LABEL"), FieldType::String, 60, party});
    g.addField(FieldDef{QStringLiteral("VALUE"), FieldType::Decimal, 0, LoadFormStr(ctx_, QStringLiteral("QENAH"), 10071)});
    g.open();
}

// The opening pair is left out when the opening is not asked for; the loop over the other stages
// starts at 1 for that reason. The currency column belongs to type 0 alone.
QStringList OverviewReport::typeColumns() const {
    const OverviewConditions& c = conditions;
    QStringList cols;
    switch (c.type) {
    case 0:
        cols << QStringLiteral("CUS_SNM");
        if (c.perCurrency) cols << QStringLiteral("CUR_ID");
        break;
    case 1: cols << QStringLiteral("SAL_NAME") << QStringLiteral("CUS_SNM"); break;
    case 2: cols << QStringLiteral("CUS_SNM") << QStringLiteral("SAL_NAME"); break;
    default: cols << QStringLiteral("AREA_NAME") << QStringLiteral("CUS_SNM"); break;
    }
    if (c.opening) cols << QStringLiteral("AMTN_FIRST_IRP") << QStringLiteral("AMTN_FIRST_ARP");
    for (int i = 1; i < 4; ++i) cols << QLatin1String(kStages[i][0]) << QLatin1String(kStages[i][1]);
    return cols;
}

// Applies columns, key columns and sums for the current type and options, and remembers the
// options it was done for.
void OverviewReport::layoutType() {
    static const QStringList keys[] = {{"CUS_NO", "CUS_SNM"},
                                       {"SAL_NO", "SAL_NAME", "CUS_NO", "CUS_SNM"},
                                       {"CUS_NO", "CUS_SNM", "SAL_NO", "SAL_NAME"},
                                       {"AREA_NO", "AREA_NAME", "CUS_NO", "CUS_SNM"}};
    frame_.setColumnOrder(typeColumns());
    frame_.setKeyColumns(keys[std::clamp(conditions.type, 0, 3)]);
    QStringList sums;
    // The stages are gathered as 0, 2, 1, 3 and the pairs are then swapped below, so the sums run:
    // opening items, opening advances, settled items, settled advances, new items, new advances,
    // last items, last advances.
    for (int i : {0, 2, 1, 3}) sums << QLatin1String(kStages[i][0]) << QLatin1String(kStages[i][1]);
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, {sums[1], sums[0], sums[3], sums[2], sums[5], sums[4], sums[7], sums[6]});
    // returnUser compares the options with these two to see whether the columns on display are out
    // of date.
    shownOpening_ = conditions.opening;
    shownPerCurrency_ = conditions.perCurrency;
    if (onLayoutChanged) onLayoutChanged();
}

// The range and the list are emptied even when the type stays the same. The list holds salesmen
// for type 1 and areas for type 3, so codes carried over from one to the other would select the
// wrong thing.
void OverviewReport::selectType(int type) {
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = std::clamp(type, 0, typeCount() - 1);
    conditions.partyFrom.clear();
    conditions.partyTo.clear();
    conditions.list.clear();
    if (defined_) {
        defineGraphTable();
        layoutType();
    }
}

// The type comes from the argument and is forced into the range of the side; the rest comes from
// the text.
void OverviewReport::loadUserData(const QString& text, int type) {
    conditions.type = std::clamp(type, 0, typeCount() - 1);
    ReadOverviewSettings(text, conditions);
}

// The adjusted departments are also stored back in the conditions, so what is in use and what is
// saved stay equal.
void OverviewReport::saveUserData(QString& text) {
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = OverviewSettingsText(conditions);
}

// Fills one dialog control, found by its name, from the conditions; returnUser is its mirror. A
// new control needs a line in kDialogLines and a branch in both methods.
void OverviewReport::initValue(DialogControl& c, const QString&) {
    OverviewConditions& k = conditions;
    const auto items = [&](const char* set, int first, int count) {
        QStringList out;
        for (int i = 0; i < count; ++i) out << LoadFormStr(ctx_, QLatin1String(set), first + i);
        return out;
    };
    // The department controls are handled by the shared helper first; just the two entries of the
    // mode box are added here.
    if (InitDepartmentControl(frame_, c, k.departments, k.departmentMode)) {
        if (c.is(QStringLiteral("COMBODEP"))) c.items = items("QENAH", 10031, 2);
    } else if (c.is(QStringLiteral("COMBODATE"))) {
        c.items = items("QENAH", 10036, 2);
        c.itemIndex = k.dateBasis;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        c.checked = k.includeSubordinates;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        c.text = k.currency;
    } else if (c.is(QStringLiteral("COMBOGRAPH"))) {
        c.items = {text(10030), text(10031), text(10032)};
        c.itemIndex = k.graphValue;
    } else if (c.is(QStringLiteral("CHK_CURID"))) {
        c.checked = k.perCurrency;
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        c.checked = k.opening;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        c.items = receivable() ? items("QENCD", 11100, 3) : items("QENDE", 16000, 3);
        c.itemIndex = k.approval;
    } else if (c.is(QStringLiteral("CHK_CLS"))) {
        c.checked = k.settled;
    }
}

// Takes one control back into the conditions. A box with nothing chosen has index -1, which the
// clamps and the comparison below turn into choice 0.
void OverviewReport::returnUser(DialogControl& c, const QString&) {
    OverviewConditions& k = conditions;
    if (ReturnDepartmentControl(c, k.departments, k.departmentMode)) {
        k.departments = DepartmentsForMode(k.departments, k.departmentMode);
    } else if (c.is(QStringLiteral("COMBODATE"))) {
        k.dateBasis = c.itemIndex == 1 ? 1 : 0;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        k.includeSubordinates = c.checked;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        k.currency = c.text.trimmed();
    } else if (c.is(QStringLiteral("COMBOGRAPH"))) {
        k.graphValue = std::clamp(c.itemIndex, 0, 2);
    } else if (c.is(QStringLiteral("CHK_CURID"))) {
        k.perCurrency = c.checked;
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        k.opening = c.checked;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        k.approval = std::clamp(c.itemIndex, 0, 2);
    } else if (c.is(QStringLiteral("CHK_CLS"))) {
        k.settled = c.checked;
    }
    // The opening columns, or the currency column of the first type, come and go: the range
    // and the list are emptied with them.
    if (defined_ && (k.opening != shownOpening_ || (k.perCurrency != shownPerCurrency_ && k.type == 0))) {
        k.partyFrom.clear();
        k.partyTo.clear();
        k.list.clear();
        frame_.NeedRebuild = true;
        // This also renews the two remembered options, so the controls returned after this one do
        // not empty the range again.
        layoutType();
        if (onConditionsChanged) onConditionsChanged();
    }
}

// Must run before the statement is built, which uses the dates and the range as they stand.
// Reversed limits are exchanged when both are given; an open end stays open. The comparison is by
// UTF-8 bytes, which follows code points, while QString compares UTF-16 units and differs beyond
// the basic plane.
void OverviewReport::normalizeConditions() {
    OverviewConditions& c = conditions;
    ReadReportPeriod(ctx_, c.fromText, c.toText, c.from, c.to, text(10204));
    if (!c.partyFrom.isEmpty() && !c.partyTo.isEmpty() && c.partyFrom.toUtf8() > c.partyTo.toUtf8()) std::swap(c.partyFrom, c.partyTo);
}

// One statement. WITH G: the leaf members of the groups in the range; O3: the other-account sums
// of the lines; K: what was settled on each item (by opening flag and number, the side's lines)
// before the period and in it; I0: the items with their pass (every item of the side with what
// it is, when settled items are left out); I: those listed (not the ones settled in full, when
// they are left out); S: the items whose settlements are left out (all of an opening item
// settled in full, those of the period of a closed one); H, U, UA, AU: the advance lines, what
// was used of each and, per using line, of the advances it drew on; M: the movements of every
// branch summed by the type's keys, in the stage columns they fill. Then grouped by the type's
// keys.
Sql OverviewReport::runStatement() const {
    const OverviewConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    const int type = c.type;
    // The number of decimals at which an amount counts as zero, used here in SQL and again in
    // makeTable.
    const int places = ctx_.record.AmtPoint;
    const QString side = receivable() ? QStringLiteral("1") : QStringLiteral("2");
    const QString other = receivable() ? QStringLiteral("2") : QStringLiteral("1");
    const QString df = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");
    // Type 1 selects by the salesman list and ignores the party range, so it has neither G nor
    // grouping, and each customer stands for itself.
    const bool groups = c.includeSubordinates && type != 1;
    const bool leaveSettled = !c.settled;
    // The period is half open: for 1 to 31 March the limits are 1 March and 1 April at midnight,
    // and a row of 31 March, 17:30, is inside.
    const QVariant from = at(c.from), next = at(c.to.addDays(1));
    // The side of a table every row of which is read is tested so that SQLite scans it, in place
    // of reading it row by row through an index that holds the side.
    const auto sideOf = [&](const char* column) { return d.unindexed(QLatin1String(column)); };

    // The dates of the sums' cases compared bare on SQLite: through the column's numeric affinity
    // each bound date would be tried as a number at every test (dates are texts there, compared
    // the same either way).
    const auto before = [&](const QString& col) { return Sql(QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(d.unindexed(col)), {from}); };
    // Unlike the test before the period this one has no branch for NULL, so an undated row is
    // never in the period.
    const auto within = [&](const QString& col) {
        return Sql(QStringLiteral("(%1 >= ? AND %1 < ?)").arg(d.unindexed(col)), {from, next});
    };
    // The pass of a dated row: '1' the opening (before the period or undated), '2' the period.
    const auto passOf = [&](const QString& col) {
        // A row that fits neither case gets NULL, and the readers drop it by testing P IS NOT
        // NULL. Without the opening that also removes the earlier and the undated rows.
        Sql s(QStringLiteral("CASE WHEN "));
        if (c.opening) s.add(before(col)).add(QStringLiteral(" THEN '1' WHEN "));
        return s.add(within(col)).add(QStringLiteral(" THEN '2' END"));
    };
    // The values travel with the condition, which appears once in the text, so the number of
    // placeholders and of values stays equal.
    const auto sumWhen = [&](const Sql& cond, const QString& column) {
        return Sql(d.sum(QStringLiteral("CASE WHEN ") + cond.text + QStringLiteral(" THEN %1 END").arg(column)), cond.values);
    };
    const auto zero = [&](const QString& e) { return d.isZero(e, places); };
    // An amount that is not zero and equals what was settled (used) of it.
    const auto fullySettled = [&](const QString& amount, const QString& settled) {
        // An amount of 100 with 100 settled is fully settled; 100 with nothing settled (NULL, read
        // as 0) is not, and neither is an amount of 0. The COALESCE also keeps the test from
        // becoming NULL, which matters where it stands under NOT.
        return QStringLiteral("(NOT %1 AND %2)").arg(zero(amount), zero(d.minus(amount, QStringLiteral("COALESCE(%1, 0)").arg(settled))));
    };
    // The conditions every pass shares, on its columns (no approval column: none).
    const auto shared = [&](const QString& cus, const QString& sal, const QString& dep, const QString& cur, const QString& chk) {
        // Conditions are appended to a WHERE that already has a first test, so each one starts
        // with AND. The caller names its own columns.
        Sql s;
        if (type != 1) {
            Sql range;
            AddRangeCondition(range, {}, cus, c.partyFrom, c.partyTo, false);
            // The range text starts with AND, and AND binds tighter than OR. The whole therefore
            // reads: a member of a group in range, or (1 = 1 and the customer number itself in
            // range).
            if (!range.isEmpty() && groups)
                s.add(QStringLiteral(" AND (%1 IN (SELECT G.DW FROM G) OR 1 = 1").arg(cus)).add(range).add(QStringLiteral(")"));
            else
                s.add(range);
        }
        // The area is a property of the customer, so the rows are selected by customer number
        // through CUST.
        if (type == 3 && receivable()) {
            QStringList items;
            for (const QString& code : NormalizeCodeList(c.list).split(u';', Qt::SkipEmptyParts)) items << code + QStringLiteral(" --- ");
            Sql areas;
            AddListConditionSql(areas, items, cus, QStringLiteral("CUS_NO"), QStringLiteral("CUS_ARE"), QStringLiteral("CUST"));
            if (!areas.isEmpty()) s.add(QStringLiteral(" AND")).add(areas);
        }
        if (type == 1 && !c.list.trimmed().isEmpty()) s.add(AddEqualsAnyCondition(sal, SplitCodeList(c.list.trimmed())));
        if (!c.currency.isEmpty()) s.add(QStringLiteral(" AND %1 = ?").arg(cur), {c.currency});
        s.add(DepartmentConditionSql(ctx_, dep, c.departments, c.departmentMode));
        // NULL and the empty text both mean not approved. Choice 0 adds no test.
        if (!chk.isEmpty() && c.approval == 1) s.add(QStringLiteral(" AND %1 IS NOT NULL AND %1 <> ''").arg(chk));
        if (!chk.isEmpty() && c.approval == 2) s.add(QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(chk));
        return s;
    };
    // Items and settlements count under the group of a member; advances under their own customer.
    const auto upOf = [&](const QString& cus) {
        // A customer that belongs to no group in G counts under its own number.
        return groups ? QStringLiteral("COALESCE((SELECT G.UP FROM G WHERE G.DW = %1), %1)").arg(cus) : cus;
    };
    // Each part is wrapped on its own, since one NULL among them would make the whole sum NULL.
    // The last part is the sum of O3 for the same line, which comes by a left join and may be
    // missing.
    const auto advanceAmount = [&](const QString& h, const QString& h3) {
        QString e = QStringLiteral("COALESCE(%1.AMTN_ARP, 0)").arg(h);
        for (const char* f : {"AMTN_IRP", "AMTN_BC", "AMTN_BB", "AMTN_LC", "AMTN_CHK1", "AMTN_CHK2", "AMTN_CHK3", "AMTN_CHK4", "AMTN_CHK5"})
            e = d.plus(e, QStringLiteral("COALESCE(%1.%2, 0)").arg(h, QLatin1String(f)));
        return d.plus(e, QStringLiteral("COALESCE(%1.AMTN, 0)").arg(h3));
    };
    // The number under which the use of an advance is recorded: the clearing number for a
    // multi-party line, the bill number otherwise. It has to match the N that U gives, or the use
    // is not found.
    const auto advanceKey = [](const QString& h) { return QStringLiteral("CASE WHEN %1.ISMULTCUS = 'T' THEN %1.CLS_NO ELSE %1.RP_NO END").arg(h); };

    // The placeholders are bound by position. Each piece is therefore added together with its own
    // values, in the order in which the text is read; moving a piece without its values shifts all
    // the later ones.
    Sql s(QStringLiteral("WITH "));
    // The text of the groups has to end with a comma and a space, as O3 follows directly.
    if (groups) {
        s.add(CustomerGroupsCte(c.partyFrom, c.partyTo));
    }
    // Summed to one row per line before it is joined, so that an advance line with several
    // other-account amounts is not counted several times. The advance branch needs it whether or
    // not settled items are left out.
    s.add(QStringLiteral("O3 AS (SELECT RP_ID, RP_NO, ITM, %1 AS AMTN FROM TF_QEN3 GROUP BY RP_ID, RP_NO, ITM), ")
              .arg(d.sum(QStringLiteral("AMTN"))));
    // These steps serve just the leaving out of settled items. The offsets are recorded under the
    // other side's bills, hence the values side, other, side in the order of the three selects.
    if (leaveSettled) {
        s.add(QStringLiteral("L AS (SELECT T.ARP_NO AS N, T.ARP_OPN_ID AS O, T.RP_DD AS D, T.AMTN_CLS AS A FROM TC_QEN T WHERE %1 = ? "
                             "UNION ALL SELECT T.ARP_NO, T.OPN_ID, T.RP_DD, T.AMTN_CLS FROM TF_QEN2 T WHERE %1 = ? "
                             "UNION ALL SELECT T.ARP_NO, T.ARP_OPN_ID, T.CLS_DD, T.AMTN_CLS FROM TF_CLS T "
                             "WHERE COALESCE(T.ARP_ID, T.RP_ID) = ?), ")
                  .arg(sideOf("T.RP_ID")),
              {side, other, side});
        // Grouped by the opening flag too, since the number alone does not tell an opening item
        // from a regular one. Undated lines fall into SB, the sum before the period.
        s.add(QStringLiteral("K AS (SELECT L.N, L.O, "))
            .add(sumWhen(before(QStringLiteral("L.D")), QStringLiteral("L.A")))
            .add(QStringLiteral(" AS SB, "))
            .add(sumWhen(within(QStringLiteral("L.D")), QStringLiteral("L.A")))
            .add(QStringLiteral(" AS SP FROM L GROUP BY L.N, L.O), "));
    }
    // The items: no item step when only unapproved bills are asked for.
    Sql items(QStringLiteral("SELECT A.ARP_NO, A.OPN_ID, A.CUS_NO, A.SAL_NO, A.CUR_ID, A.AMTN, A.CLOSE_ID, %1, CASE WHEN ")
                  .arg(leaveSettled ? QStringLiteral("K.SB, K.SP") : QStringLiteral("NULL AS SB, NULL AS SP")));
    // The opening test comes first in the CASE. Without it an earlier item gets no pass and drops
    // out.
    if (c.opening) items.add(OpeningItemCondition(QStringLiteral("A"), df, from, &d)).add(QStringLiteral(" THEN '1' WHEN "));
    items.add(QStringLiteral("A.OPN_ID = '2' AND ")).add(within(QStringLiteral("A.") + df)).add(QStringLiteral(" THEN '2' END AS P"));
    Sql asked = c.approval == 2 ? Sql(QStringLiteral(" AND 1 = 0")) : Sql();
    asked.add(shared(QStringLiteral("A.CUS_NO"), QStringLiteral("A.SAL_NO"), QStringLiteral("A.DEP"), QStringLiteral("A.CUR_ID"), {}));
    if (leaveSettled) {
        // Every item of the side is held, F telling what it is: 0 not asked for, 1 listed, 2 an
        // opening item settled in full by all that was settled up to the period's end, 3 an item
        // of the period settled in full in it. The closed ones leave out their settlements of the
        // period whether asked for or not. (No settlement, nothing settled in full.)
        const QString amount = QStringLiteral("Z.AMTN");
        // Both sums are wrapped before they are added: an item settled in the period alone has no
        // SB, and a NULL there would hide its SP.
        const QString opening = fullySettled(amount, d.plus(QStringLiteral("COALESCE(Z.SB, 0)"), QStringLiteral("COALESCE(Z.SP, 0)")));
        // An opening item of 100 with 60 settled before the period and 40 in it gets F 2. An item
        // of the period of 100 gets F 3 when SP is 100, and F 1 when SP is 40. The conditions only
        // set F here and do not filter, because closed items that were not asked for are still
        // needed by S.
        s.add(QStringLiteral("I0 AS (SELECT Z.ARP_NO, Z.OPN_ID, Z.CUS_NO, Z.SAL_NO, Z.CUR_ID, Z.AMTN, Z.CLOSE_ID, Z.P, CASE WHEN Z.F = 0 THEN 0 "
                             "WHEN Z.P = '1' AND (Z.SB IS NOT NULL OR Z.SP IS NOT NULL) AND %1 THEN 2 WHEN Z.P = '2' AND Z.SP IS NOT NULL "
                             "AND %2 THEN 3 ELSE 1 END AS F FROM (")
                  .arg(opening, fullySettled(amount, QStringLiteral("Z.SP"))))
            .add(items)
            .add(QStringLiteral(", CASE WHEN 1 = 1"))
            .add(asked)
            .add(QStringLiteral(" THEN 1 ELSE 0 END AS F FROM MF_ARP A LEFT JOIN K ON K.N = A.ARP_NO AND K.O = A.OPN_ID WHERE %1 = ?) Z), ")
                     .arg(sideOf("A.ARP_ID")),
                 {side});
        // Keeps the items asked for that are not settled in full and have a pass; F 2 and F 3 are
        // left out here.
        s.add(QStringLiteral("I AS (SELECT I0.* FROM I0 WHERE I0.F = 1 AND I0.P IS NOT NULL), "));
        // The items whose settlements are left out: W 'A' all of them, 'P' those of the period.
        s.add(QStringLiteral("S AS (SELECT I0.ARP_NO, I0.OPN_ID, CASE WHEN I0.F = 2 THEN 'A' ELSE 'P' END AS W FROM I0 WHERE I0.F = 2 OR "
                             "I0.CLOSE_ID = 'T'), "));
        // Holds all lines of the bills with their number and amount. AU later finds the lines
        // drawn on by bill number and line number.
        s.add(QStringLiteral("H AS (SELECT H.RP_ID, H.RP_NO, H.ITM, %1 AS KEY_NO, %2 AS AMOUNT FROM TF_QEN H LEFT JOIN O3 H3 ON "
                             "H3.RP_ID = H.RP_ID AND H3.RP_NO = H.RP_NO AND H3.ITM = H.ITM), ")
                  .arg(advanceKey(QStringLiteral("H")), advanceAmount(QStringLiteral("H"), QStringLiteral("H3"))));
        // What was used of the advances, from two sources: the lines that draw on a bill, dated by
        // the head of the using bill, and the batch clearings, dated by themselves.
        s.add(QStringLiteral("U AS (SELECT G.IRP_NO AS N, B.RP_DD AS D, G.AMTN_CLS AS A FROM TF_QEN1 G JOIN MF_QEN B ON B.RP_ID = G.RP_ID "
                             "AND B.RP_NO = G.RP_NO WHERE G.RP_ID = ? UNION ALL SELECT T.CLS_NO, T.CLS_DD, T.AMTN_CLS FROM TF_CLS T "
                             "WHERE %1 = ?), ")
                  .arg(sideOf("T.RP_ID")),
              {side, side});
        // One row per number, split into use before the period (undated included) and use in it,
        // so the joins below do not multiply rows.
        s.add(QStringLiteral("UA AS (SELECT U.N, "))
            .add(sumWhen(before(QStringLiteral("U.D")), QStringLiteral("U.A")))
            .add(QStringLiteral(" AS UB, "))
            .add(sumWhen(within(QStringLiteral("U.D")), QStringLiteral("U.A")))
            .add(QStringLiteral(" AS UP FROM U GROUP BY U.N), "));
        // One row per using line. A line that drew on two advances of 100 and 50 gets HA 150; with
        // HP 150 both are used up in the period and the line is left out there, with HP 120 it
        // stays.
        s.add(QStringLiteral("AU AS (SELECT G.RP_ID, G.RP_NO, G.ITM, %1 AS HA, %2 AS HB, %3 AS HP FROM TF_QEN1 G JOIN H ON H.RP_ID = G.RP_ID "
                             "AND H.RP_NO = G.IRP_NO AND H.ITM = G.IRPITM LEFT JOIN UA ON UA.N = H.KEY_NO GROUP BY G.RP_ID, G.RP_NO, G.ITM), ")
                  .arg(d.sum(QStringLiteral("H.AMOUNT")), d.sum(QStringLiteral("COALESCE(UA.UB, 0)")), d.sum(QStringLiteral("COALESCE(UA.UP, 0)"))));
    } else {
        // When settled items are shown, neither K nor F is needed, and the conditions filter the
        // items directly.
        s.add(QStringLiteral("I0 AS (")).add(items).add(QStringLiteral(" FROM MF_ARP A WHERE %1 = ?").arg(sideOf("A.ARP_ID")), {side});
        s.add(asked).add(QStringLiteral("), I AS (SELECT I0.* FROM I0 WHERE I0.P IS NOT NULL), "));
    }

    // M: per branch of movements, summed by the keys of the type (the pass only decides the sum,
    // so that PostgreSQL hashes the few groups): owner, the customer it counts under, staff,
    // currency and the sums in the columns of the branch's stage codes (with "-" when the amount
    // is taken off), the others empty. A branch's rows give owner, customer, staff, currency,
    // pass P and amount AMT; zero amounts add nothing.
    QStringList branchKeys;
    // The own customer is kept apart for the area view, because the area is looked up by it and
    // not by the group it counts under.
    if (type == 3) branchKeys << QStringLiteral("R.OWN");
    branchKeys << QStringLiteral("R.CUS_NO");
    if (type == 1 || type == 2) branchKeys << QStringLiteral("R.SAL_NO");
    if (type == 0 && c.perCurrency) branchKeys << QStringLiteral("R.CUR_ID");
    // Starts a branch and leaves its inner select open; closeBranch must follow once the rows are
    // added. The codes choose the columns: settlements pass FA with a minus and RA without, so
    // their opening sum goes to V3 and their period sum to V8.
    const auto openBranch = [&](bool firstBranch, const QString& opening, const QString& period, bool openingNegative, bool periodNegative) {
        const QString first = opening + (openingNegative ? QStringLiteral("-") : QString());
        const QString second = period + (periodNegative ? QStringLiteral("-") : QString());
        QStringList columns{type == 3 ? QStringLiteral("R.OWN AS OWN") : QStringLiteral("NULL AS OWN"), QStringLiteral("R.CUS_NO AS CUS_NO"),
                            type == 1 || type == 2 ? QStringLiteral("R.SAL_NO AS SAL_NO") : QStringLiteral("NULL AS SAL_NO"),
                            type == 0 && c.perCurrency ? QStringLiteral("R.CUR_ID AS CUR_ID") : QStringLiteral("NULL AS CUR_ID")};
        for (int k = 0; k < int(std::size(kColumnCodes)); ++k) {
            const QString code = QLatin1String(kColumnCodes[k]);
            // The pass has been filtered to '1' or '2' in the branch's rows, so whatever is not
            // '1' is the period. The unused columns are typed NULLs, so that the branches of the
            // UNION ALL agree in type.
            const QString v = code == first    ? d.sum(QStringLiteral("CASE WHEN R.P = '1' THEN R.AMT END"))
                              : code == second ? d.sum(QStringLiteral("CASE WHEN R.P = '1' THEN NULL ELSE R.AMT END"))
                                               : QStringLiteral("CAST(NULL AS NUMERIC(28,8))");
            columns << v + QStringLiteral(" AS V%1").arg(k);
        }
        s.add((firstBranch ? QStringLiteral("M AS (") : QStringLiteral(" UNION ALL ")) + QStringLiteral("SELECT ") +
              columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ("));
    };
    // Groups by the same keys that openBranch selects; a key added to one has to be added to the
    // other.
    const auto closeBranch = [&] { s.add(QStringLiteral(") R GROUP BY ") + branchKeys.join(QStringLiteral(", "))); };
    // Gives the two columns openBranch sums over and expects the row source to be called A. No
    // sign is applied in SQL: a minus code is carried out when makeTable adds the column.
    const auto signedBy = [&](const QString& amount) { return QStringLiteral("A.P AS P, %1 AS AMT").arg(amount); };
    // The items themselves: opening ones go to FA, those of the period to NA.
    openBranch(true, QStringLiteral("FA"), QStringLiteral("NA"), false, false);
    s.add(QStringLiteral("SELECT A.CUS_NO AS OWN, %1 AS CUS_NO, A.SAL_NO AS SAL_NO, A.CUR_ID AS CUR_ID, %2 FROM I A")
              .arg(upOf(QStringLiteral("A.CUS_NO")), signedBy(QStringLiteral("A.AMTN"))));
    closeBranch();
    // Settlements: offsets by the other side's bills, receipts (payments), batch write-offs.
    const struct {
        // What differs between the three settlement tables: the names of their opening flag and
        // date, the test of the side, and the head with its join. A side test without a place
        // marker is used as it stands.
        const char *table, *opn, *date, *sideTest, *head, *headJoin;
        QString sideValue;
    } settlements[] = {
        {"TF_QEN2", "OPN_ID", "RP_DD", "%1 = ?", "MF_QEN", "B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO", other},
        {"TC_QEN", "ARP_OPN_ID", "RP_DD", "%1 = ?", "MF_QEN", "B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO", side},
        {"TF_CLS", "ARP_OPN_ID", "CLS_DD", "COALESCE(T.ARP_ID, T.RP_ID) = ?", "MF_CLS", "B.RP_ID = A.RP_ID AND B.CLS_NO = A.CLS_NO", side},
    };
    // The item of a settlement gives its currency; its lookup is left out when that is not asked
    // for.
    const bool withItem = !c.currency.isEmpty() || (type == 0 && c.perCurrency);
    for (const auto& t : settlements) {
        const QString opn = QStringLiteral("A.") + QLatin1String(t.opn);
        // A settlement before the period lowers the opening items, one in the period fills the
        // settled column. With an item of 100, 30 settled earlier and 20 in the period, the stages
        // show 70 and 20.
        openBranch(false, QStringLiteral("FA"), QStringLiteral("RA"), true, false);
        // The pass is worked out in the inner select so that the outer one can test it by name.
        // The inner join to the head supplies the approval column and drops lines that have no
        // head.
        s.add(QStringLiteral("SELECT A.CUS_NO AS OWN, %1 AS CUS_NO, A.SAL_NO AS SAL_NO, %2 AS CUR_ID, %3 FROM (SELECT T.*, ")
                  .arg(upOf(QStringLiteral("A.CUS_NO")), withItem ? QStringLiteral("G.CUR_ID") : QStringLiteral("NULL"),
                       signedBy(QStringLiteral("A.AMTN_CLS"))))
            .add(passOf(QStringLiteral("T.") + QLatin1String(t.date)))
            .add(QStringLiteral(" AS P FROM %1 T WHERE %2) A JOIN %3 B ON %4")
                     .arg(QLatin1String(t.table), QString::fromLatin1(t.sideTest).replace(QStringLiteral("%1"), sideOf("T.RP_ID")),
                          QLatin1String(t.head), QLatin1String(t.headJoin)),
                 {t.sideValue});
        // The alias G exists only under this test. The currency condition below names G.CUR_ID
        // just when a currency is given, and in that case withItem is true.
        if (withItem)
            s.add(QStringLiteral(" LEFT JOIN MF_ARP G ON G.ARP_ID = ? AND G.OPN_ID = %1 AND G.ARP_NO = A.ARP_NO").arg(opn), {side});
        s.add(QStringLiteral(" WHERE A.P IS NOT NULL"));
        s.add(shared(QStringLiteral("A.CUS_NO"), QStringLiteral("A.SAL_NO"), QStringLiteral("A.DEP"), QStringLiteral("G.CUR_ID"), QStringLiteral("B.CHK_MAN")));
        // W 'A' drops the settlement in both passes, W 'P' just in the period, so what was settled
        // earlier on a closed item still lowers the opening.
        if (leaveSettled) {
            s.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM S WHERE S.ARP_NO = A.ARP_NO AND S.OPN_ID = %1 AND (S.W = 'A' OR A.P = '2'))")
                      .arg(opn));
        }
        closeBranch();
    }
    // Advances received (paid).
    openBranch(false, QStringLiteral("FI"), QStringLiteral("NI"), false, false);
    // The advance lines of the side, marked by IRP_ID 'T'. The person comes from the head of the
    // bill and fills the place of the salesman in types 1 and 2.
    s.add(QStringLiteral("SELECT A.CUS_NO AS OWN, A.CUS_NO AS CUS_NO, A.USR AS SAL_NO, A.CUR_ID AS CUR_ID, %1 FROM (SELECT B.RP_ID, B.RP_NO, "
                         "B.ITM, B.CUS_NO, H.USR_NO AS USR, B.CUR_ID, %2 AS AMOUNT, %3 AS KEY_NO, ")
              .arg(signedBy(QStringLiteral("A.AMOUNT")),
                   advanceAmount(QStringLiteral("B"), QStringLiteral("B3")), advanceKey(QStringLiteral("B"))))
        .add(passOf(QStringLiteral("H.RP_DD")))
        .add(QStringLiteral(" AS P FROM TF_QEN B JOIN MF_QEN H ON H.RP_ID = B.RP_ID AND H.RP_NO = B.RP_NO LEFT JOIN O3 B3 ON B3.RP_ID = B.RP_ID "
                            "AND B3.RP_NO = B.RP_NO AND B3.ITM = B.ITM WHERE B.RP_ID = ? AND B.IRP_ID = 'T'"),
             {side})
        .add(shared(QStringLiteral("B.CUS_NO"), QStringLiteral("H.USR_NO"), QStringLiteral("H.DEP"), QStringLiteral("B.CUR_ID"), QStringLiteral("B.CHK_MAN")))
        .add(QStringLiteral(") A"));
    // Each pass is tested against its own use: an opening advance of 100 is left out when 100 was
    // used before the period, one of the period when 100 was used in it. An advance without any
    // use stays.
    if (leaveSettled)
        s.add(QStringLiteral(" LEFT JOIN UA ON UA.N = A.KEY_NO WHERE A.P IS NOT NULL AND NOT (A.P = '1' AND %1) AND NOT (A.P = '2' AND %2)")
                  .arg(fullySettled(QStringLiteral("A.AMOUNT"), QStringLiteral("UA.UB")), fullySettled(QStringLiteral("A.AMOUNT"), QStringLiteral("UA.UP"))));
    else
        s.add(QStringLiteral(" WHERE A.P IS NOT NULL"));
    closeBranch();
    // Advances used by ordinary bills of the side, and given back by refund bills of the other.
    for (const bool refund : {false, true}) {
        // The signs swap for refunds. With 30 used and 10 given back in the period, V6 is 30 and
        // V7 is 10, which leaves 20 as settled; before the period, use lowers the opening and a
        // refund raises it.
        openBranch(false, QStringLiteral("FI"), QStringLiteral("RI"), !refund, refund);
        // Lines that are advances themselves and multi-party lines are kept out, as the branches
        // before and after this one count them. The COALESCE lets lines with an empty mark pass.
        s.add(QStringLiteral("SELECT A.CUS_NO AS OWN, A.CUS_NO AS CUS_NO, A.USR_NO AS SAL_NO, A.CUR_ID AS CUR_ID, %1 FROM (SELECT B.RP_ID, "
                             "B.RP_NO, B.ITM, B.CUS_NO, B.USR_NO, B.CUR_ID, B.AMTN_IRP, ")
                  .arg(signedBy(QStringLiteral("A.AMTN_IRP"))))
            .add(passOf(QStringLiteral("H.RP_DD")))
            .add(QStringLiteral(" AS P FROM TF_QEN B JOIN MF_QEN H ON H.RP_ID = B.RP_ID AND H.RP_NO = B.RP_NO WHERE %2 = ? AND "
                                "COALESCE(B.ISMULTCUS, '') <> 'T' AND COALESCE(B.IRP_ID, '') <> 'T' AND %1 AND B.AMTN_IRP IS NOT NULL "
                                "AND B.AMTN_IRP <> 0")
                     .arg(refund ? QStringLiteral("B.RT_ID = 'T'") : QStringLiteral("COALESCE(B.RT_ID, '') <> 'T'"), sideOf("B.RP_ID")),
                 {refund ? other : side})
            .add(shared(QStringLiteral("B.CUS_NO"), QStringLiteral("H.USR_NO"), QStringLiteral("H.DEP"), QStringLiteral("B.CUR_ID"), QStringLiteral("B.CHK_MAN")))
            .add(QStringLiteral(") A"));
        // A line that drew on no known advance finds no row in AU. Testing HA for NULL first makes
        // the whole condition false instead of NULL, so such a line is kept.
        if (leaveSettled)
            s.add(QStringLiteral(" LEFT JOIN AU ON AU.RP_ID = A.RP_ID AND AU.RP_NO = A.RP_NO AND AU.ITM = A.ITM WHERE A.P IS NOT NULL "
                                 "AND NOT (AU.HA IS NOT NULL AND ((A.P = '1' AND %1) OR (A.P = '2' AND %2)))")
                      .arg(fullySettled(QStringLiteral("AU.HA"), QStringLiteral("AU.HB")), fullySettled(QStringLiteral("AU.HA"), QStringLiteral("AU.HP"))));
        else
            s.add(QStringLiteral(" WHERE A.P IS NOT NULL"));
        closeBranch();
    }
    // Batch clearings of the advances of multi-party bills.
    openBranch(false, QStringLiteral("FI"), QStringLiteral("RI"), true, false);
    // Customer, person, currency and date come from the clearing, while the amount comes from the
    // advance line that bears its number.
    s.add(QStringLiteral("SELECT A.CUS_NO AS OWN, A.CUS_NO AS CUS_NO, A.USR_NO AS SAL_NO, A.CUR_ID AS CUR_ID, %1 FROM (SELECT H.CUS_NO, "
                         "H.USR_NO, H.CUR_ID, B.AMTN_CLS, B.CLS_ID, ")
              .arg(signedBy(QStringLiteral("A.AMTN_CLS"))))
        .add(passOf(QStringLiteral("H.CLS_DD")))
        .add(QStringLiteral(" AS P FROM MF_CLS H JOIN TF_QEN B ON B.RP_ID = H.RP_ID AND B.CLS_NO = H.CLS_NO WHERE H.RP_ID = ? AND "
                            "B.ISMULTCUS = 'T' AND B.IRP_ID = 'T'"),
             {side})
        .add(shared(QStringLiteral("H.CUS_NO"), QStringLiteral("H.USR_NO"), QStringLiteral("H.DEP"), QStringLiteral("H.CUR_ID"), QStringLiteral("H.CHK_MAN")))
        .add(QStringLiteral(") A WHERE A.P IS NOT NULL"));
    // NULL is tested by itself, because a comparison with NULL is not true and would drop the
    // lines without a mark.
    if (leaveSettled) s.add(QStringLiteral(" AND (A.P = '1' OR A.CLS_ID IS NULL OR A.CLS_ID <> 'T')"));
    closeBranch();
    // Closes M, which the first branch opened.
    s.add(QStringLiteral("), "));

    // The keys of the type; a NULL code counts as the empty one.
    QStringList keys;
    // NULL and empty codes have to fall into one group: makeTable reads both as an empty text and
    // could not tell two such parties apart.
    const QString cus = QStringLiteral("COALESCE(M.CUS_NO, '')"), sal = QStringLiteral("COALESCE(M.SAL_NO, '')");
    const QString area = QStringLiteral("COALESCE(CA.CUS_ARE, '')");
    switch (type) {
    case 0: keys << cus; if (c.perCurrency) keys << QStringLiteral("COALESCE(M.CUR_ID, '')"); break;
    case 1: keys << sal << cus; break;
    case 2: keys << cus << sal; break;
    default: keys << area << cus; break;
    }
    // One row a party: the sum of each stage column (grouped by the party's keys alone, which
    // PostgreSQL hashes).
    QStringList sums;
    // The size of the list before the append is the number of the column, so the loop yields V0 to
    // V8 in the order of kColumnCodes.
    for (const char* code : kColumnCodes)
        sums << d.sum(QStringLiteral("M.V%1").arg(sums.size())) + QStringLiteral(" AS V%1").arg(sums.size());
    // In the area view the area is that of the member itself while the customer is its group. A
    // group with members in two areas therefore gives two rows, one under each area.
    s.add(QStringLiteral("X AS (SELECT %1 AS CUS_NO, %2 AS SAL_NO, %3 AS CUR_ID, %4 AS AREA_NO, %5 FROM M%6 GROUP BY %7) ")
              .arg(cus, type == 1 || type == 2 ? sal : QStringLiteral("NULL"),
                   type == 0 && c.perCurrency ? QStringLiteral("COALESCE(M.CUR_ID, '')") : QStringLiteral("NULL"),
                   type == 3 ? area : QStringLiteral("NULL"), sums.join(QStringLiteral(", ")),
                   type == 3 ? QStringLiteral(" LEFT JOIN CUST CA ON CA.CUS_NO = M.OWN") : QString(), keys.join(QStringLiteral(", "))));
    // The names are joined after the grouping and by left joins, so a code without a master keeps
    // its row and its amounts. The area name goes by the grouped area in type 3 and by the
    // customer's own area otherwise.
    s.add(QStringLiteral("SELECT X.*, C.SNM AS CUS_SNM, C.NAME AS CUS_NAME, C.CUS_ARE AS CUS_ARE, S.NAME AS SAL_NAME, AR.NAME AS AREA_NAME "
                         "FROM X LEFT JOIN CUST C ON C.CUS_NO = X.CUS_NO LEFT JOIN SALM S ON S.SAL_NO = X.SAL_NO "
                         "LEFT JOIN AREA AR ON AR.AREA_NO = %1 ORDER BY ")
              .arg(type == 3 ? QStringLiteral("X.AREA_NO") : QStringLiteral("C.CUS_ARE")));
    // makeTable closes a party as soon as a key changes, so the rows of one party have to follow
    // each other.
    QStringList order;
    switch (type) {
    case 0: order << QStringLiteral("X.CUS_NO"); if (c.perCurrency) order << QStringLiteral("X.CUR_ID"); break;
    case 1: order << QStringLiteral("X.SAL_NO") << QStringLiteral("X.CUS_NO"); break;
    case 2: order << QStringLiteral("X.CUS_NO") << QStringLiteral("X.SAL_NO"); break;
    default: order << QStringLiteral("X.AREA_NO") << QStringLiteral("X.CUS_NO"); break;
    }
    s.add(order.join(QStringLiteral(", ")));
    return s;
}

// The conditions are put in order before the statement is built, and the callback comes right
// after, since reversed limits may have been exchanged.
void OverviewReport::makeTable() {
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();
    report.emptyTable();
    normalizeConditions();
    if (onConditionsChanged) onConditionsChanged();
    defineGraphTable();
    statements_ = 0;
    const OverviewConditions& c = conditions;
    const int type = c.type;

    MQuery q(ctx_.orvDataName());
    q.setSql(runStatement());
    const int nCodes = int(std::size(kColumnCodes));
    // The columns are sums and typed NULLs; they are declared as decimals so that the amounts are
    // read as such.
    for (int k = 0; k < nCodes; ++k) q.setFieldType(QStringLiteral("V%1").arg(k), FieldType::Decimal);
    ++statements_;

    const int nFields = int(report.fieldDefs().size());
    const auto rf = [&](const char* n) { return report.fieldIndex(QLatin1String(n)); };
    const int rCusNo = rf("CUS_NO"), rCusSnm = rf("CUS_SNM"), rCusName = rf("CUS_NAME"), rSalNo = rf("SAL_NO"), rSalName = rf("SAL_NAME"),
              rCurId = rf("CUR_ID"), rAreaNo = rf("AREA_NO"), rAreaName = rf("AREA_NAME");
    int rStage[4][2];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) rStage[i][j] = rf(kStages[i][j]);
    const auto shown = [&](const QVariant& v) { return DisplayText(ctx_, v.toString()); };
    const int places = ctx_.record.AmtPoint;
    // With two decimals 0.004 counts as zero, so rounding remains alone do not keep a party in the
    // result.
    const auto isZero = [&](const Decimal& x) { return x.round(places).isZero(); };
    QStringList stageNames;
    // Starts at stage 1 when the opening is hidden; the graph loop in flush has to start at the
    // same stage, as it counts these names from 0.
    for (int i = c.opening ? 0 : 1; i < 4; ++i) stageNames << text(10120 + i);

    GraphTableWriter graphRows(graph);
    ProgressPass pass(frame_.progress(), 0, 200);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    // The rows of one party (its keys and names) and its stage amounts.
    struct Party {
        // keyArea is the area as the statement groups by it, empty outside type 3, and is used to
        // notice a new party. areaNo is the one shown.
        QString cusNo, salNo, curId, keyArea, areaNo, snm, name, salName, areaName;
        Decimal v[4][2];
        bool started = false;
    } party;
    // Writes the collected party to the result and to the graph. It runs at each change of party
    // and once more after the last row.
    const auto flush = [&] {
        // Nothing has been collected at the first change of party or after an empty result.
        if (!party.started) return;
        Decimal (&v)[4][2] = party.v;
        bool any = false;
        // Just the first three stages are tested, as the last is derived from them. A party with
        // 50 new and 50 settled is kept, with 0 remaining.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) any = any || !isZero(v[i][j]);
        if (!any) return;  // a party whose movements cancel out
        // For example 100 at the start, 50 new and 30 settled give 120. When the opening is not
        // asked for, stage 0 is zero and the last stage holds the movement of the period alone.
        for (int j = 0; j < 2; ++j) v[3][j] = v[0][j] + (v[1][j] - v[2][j]);
        QVariantList out(nFields);
        const auto put = [&](int index, const QVariant& x) {
            if (index >= 0) out[index] = x;
        };
        put(rCusNo, party.cusNo);
        put(rCusSnm, party.snm);
        put(rCusName, party.name);
        if (type == 1 || type == 2) {
            put(rSalNo, party.salNo);
            put(rSalName, party.salName);
        }
        if (type == 0 && c.perCurrency) put(rCurId, party.curId);
        // The area of the group in the area view, the customer's own elsewhere.
        put(rAreaNo, party.areaNo);
        put(rAreaName, party.areaName);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j) put(rStage[i][j], QVariant::fromValue(v[i][j]));
        report.appendRow(std::move(out));

        QString label;
        const QString cusLabel = party.snm + u'(' + party.cusNo + u')';
        switch (type) {
        case 0: label = cusLabel + (c.perCurrency ? u'+' + party.curId : QString()); break;
        case 1: label = cusLabel + u'+' + party.salName + u'(' + party.salNo + u')'; break;
        case 2: label = party.salName + u'(' + party.salNo + QStringLiteral(")+") + cusLabel; break;
        default: label = cusLabel + u'+' + party.areaName + u'(' + party.areaNo + u')'; break;
        }
        // i walks the stages and k the names, which differ by one when the opening is hidden.
        // Graph value 0 shows the advances, 1 the items and 2 their sum.
        for (int i = c.opening ? 0 : 1, k = 0; i < 4; ++i, ++k) {
            const Decimal value = c.graphValue == 0 ? v[i][0] : c.graphValue == 1 ? v[i][1] : v[i][0] + v[i][1];
            graphRows.add(stageNames[k], label, value);
        }
    };
    // The heading lines are set after every run, a stopped one too.
    struct Headings {
        // Works through its destructor, so it also runs when an exception ends the pass. What is
        // thrown inside is swallowed, since an exception leaving a destructor would end the
        // program.
        OverviewReport* report;
        ~Headings() {
            try {
                report->frame().mainTable().first();
                report->makeHeadingLines();
            } catch (...) {
            }
        }
    } headings{this};
    // The field indexes are looked up at the first row and kept; -1 means not looked up yet.
    std::vector<int> sumAt(nCodes, -1);
    q.forEachRow([&](const DataSet& r) {
        const auto str = [&](const char* f) { return r.value(QLatin1String(f)).toString(); };
        const QString cusNo = str("CUS_NO"), salNo = str("SAL_NO"), curId = str("CUR_ID"), areaNo = str("AREA_NO");
        // All the keys are compared, including those a type does not use: the statement gives NULL
        // for them, which reads as empty and never differs.
        if (!party.started || cusNo != party.cusNo || salNo != party.salNo || curId != party.curId || areaNo != party.keyArea) {
            // The finished party is written before the progress step, so it is already in the
            // table if the user stops at that point.
            flush();
            const QString first = type == 1 ? salNo : type == 3 ? areaNo : cusNo;
            if (!pass.step(progressText + first)) Abort();
            party = Party{};
            party.started = true;
            party.cusNo = cusNo, party.salNo = salNo, party.curId = curId, party.keyArea = areaNo;
            party.snm = shown(r.value(QStringLiteral("CUS_SNM")));
            party.name = shown(r.value(QStringLiteral("CUS_NAME")));
            party.salName = shown(r.value(QStringLiteral("SAL_NAME")));
            party.areaNo = type == 3 ? areaNo : str("CUS_ARE");
            // An area without a master shows its code in place of the name.
            party.areaName = r.value(QStringLiteral("AREA_NAME")).isNull() ? party.areaNo : shown(r.value(QStringLiteral("AREA_NAME")));
        }
        if (sumAt[0] < 0)
            for (int k = 0; k < nCodes; ++k) sumAt[k] = r.fieldIndex(QStringLiteral("V%1").arg(k));
        for (int k = 0; k < nCodes; ++k) {
            const QVariant x = r.value(sumAt[k]);
            // NULL means that no branch filled this column for the party.
            if (x.isNull()) continue;
            const Decimal v = Decimal::fromVariant(x);
            Decimal& into = party.v[kColumnStage[k][0]][kColumnStage[k][1]];
            // The codes have two letters, so index 2 is either the minus or the closing zero of
            // the text and can be read for each of them. A V3 of 40 lowers the opening items by
            // 40.
            into += kColumnCodes[k][2] == '-' ? Decimal() - v : v;
        }
    });
    // No further change of key follows the last party, so it has to be written here.
    flush();
}

void OverviewReport::makeHeadingLines() {
    const OverviewConditions& c = conditions;
    const QString all = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010);
    const QString range = c.partyFrom.isEmpty() && c.partyTo.isEmpty() ? all : c.partyFrom + QStringLiteral("---") + c.partyTo;
    frame_.setHeading(1, LoadFormStr(ctx_, QStringLiteral("QENAH"), 12001) + u':' + R_ChinaToTWData(ctx_, c.from) + QStringLiteral(" -- ") +
                             R_ChinaToTWData(ctx_, c.to));
    switch (c.type) {
    case 0:
    case 2: frame_.setHeading(3, text(10201) + u':' + range); break;
    case 1: frame_.setHeading(3, text(10104) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.list)); break;
    default:
        frame_.setHeading(3, LoadFormStr(ctx_, QStringLiteral("INVCG"), 10137) + u':' + CodeListHeading(ctx_, CodeKind::Area, c.list));
        frame_.setHeading(5, text(10201) + u':' + range);
    }
    // Empties the range line that an earlier run of type 3 may have left.
    if (c.type != 3) frame_.setHeading(5, QString());
}

}  // namespace qen
