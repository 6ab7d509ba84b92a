/*
 * Prepares an open-balance report for one of two sides, receivable or payable, and leads from a
 * bill number in the result to its bill. The conditions are the shared state: the saved settings
 * text and the dialog controls are read into them and written back from them, and the column
 * layout follows from them. The result table has to be defined before columns are laid out, so
 * show() does both in that order and later changes lay out again only once the table exists. Typed
 * dates stay text until normalizeConditions() turns them into a period and a cut-off date.
 */
#include "balances/Balance.h"

#include "Calendar.h"
#include "Language.h"
#include "Prompt.h"
#include "balances/AccountConditions.h"
#include "common/Launching.h"
#include "common/ReportLookups.h"

namespace qen {

namespace {

struct BalanceField {
    const char* name;
    char kind;  // S string, F amount, D date
    // Width of a text field; the amount and date rows carry 0.
    int size;
};

// The result table, in this order; the payable one has no area columns. Label: QENAM 10010 + i.
const BalanceField kFields[] = {
    {"CUS_SNM", 'S', 30}, {"BIL_DD", 'D', 0},       {"BIL_NO", 'S', 40},     {"INV_NO", 'S', 20},  {"AMTN", 'F', 0},
    {"AMTN_RCV", 'F', 0}, {"AMTN_NO", 'F', 0},      {"SAL_NAME", 'S', 40},   {"CUS_UP", 'S', 20},  {"CUS_NAME", 'S', 50},
    {"PAY_DD", 'D', 0},   {"SAL_NO", 'S', 20},      {"DEP", 'S', 20},        {"DEP_NAME", 'S', 40}, {"Bil_NAME", 'S', 2},
    {"CUS_DW", 'S', 20},  {"CUS_DW_SNM", 'S', 30},  {"CUR_ID", 'S', 20},     {"EXC_RTO", 'F', 0},  {"Amt", 'F', 0},
    {"Amt_Rcv", 'F', 0},  {"Amt_No", 'F', 0},       {"REM", 'S', 120},       {"BIL_ID", 'S', 2},   {"AREA_NO", 'S', 20},
    {"AREA_NAME", 'S', 40}, {"GROUP", 'S', 40},
};

// Runs parallel to kDialogKinds, and entry i also takes label text 10070 + i. The constructor's
// loop over 8 relies on both arrays keeping the same length and order, and initValue() and
// returnUser() recognise the controls by these names.
const char* const kDialogNames[] = {"ED_DEP", "COMBODEP", "COMBODATE", "CHK_INT", "CHKPAGE", "INCLUDESON", "CURID_EDIT", "CLS_DATE"};
const char* const kDialogKinds[] = {"Tedit,BTNDEP", "TComboBox", "TComboBox", "TCheckBox",
                                    "TCheckBox",    "TCheckBox", "Tedit,CurIDQWin", "MDateEdit"};

// Empty or non-numeric text counts as false, because toInt() gives 0 for it.
bool flag(const QString& s) { return s.trimmed().toInt() != 0; }

}  // namespace

// Seven comma-separated fields in the order ReadBalanceSettings() expects. The department text
// must hold no comma, or every later field would shift by one; the currency may, since it comes
// last. Period, party and salesman limits and the cut-off are not saved.
QString BalanceSettingsText(const BalanceConditions& c) {
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    return DepartmentsForMode(c.departments.trimmed(), c.departmentMode) + u',' + QString::number(c.departmentMode) + u',' +
           b(c.zeroBalances) + u',' + QString::number(c.dateBasis) + u',' + b(c.pagePerGroup) + u',' +
           b(c.includeSubordinates) + u',' + c.currency.trimmed();
}

// Text without a comma is taken as no saved settings and gives the defaults. Otherwise
// "D1,1,1,0,0,1,USD" reads as department D1, mode 1, zero balances shown, date basis 0, no page
// per group, subordinates included, currency USD.
void ReadBalanceSettings(const QString& text, BalanceConditions& c) {
    c.currency.clear();
    if (!text.contains(u',')) {
        c.departments = QStringLiteral("0000");
        c.departmentMode = 1;
        c.zeroBalances = true;
        c.dateBasis = 0;
        c.pagePerGroup = true;
        c.includeSubordinates = true;
        return;
    }
    const QStringList f = text.split(u',');
    // A text with fewer fields than expected is accepted: a missing one reads as empty and so
    // becomes 0 or false.
    const auto at = [&](int i) { return i < f.size() ? f[i] : QString(); };
    c.departments = at(0).trimmed();
    c.departmentMode = at(1).trimmed().toInt() == 0 ? 0 : 1;
    c.zeroBalances = flag(at(2));
    c.dateBasis = at(3).trimmed().toInt() == 1 ? 1 : 0;
    c.pagePerGroup = flag(at(4));
    c.includeSubordinates = at(5) == u"1";
    // Everything from the seventh field on is joined again, so a currency entry containing commas
    // survives saving and loading.
    c.currency = f.size() > 6 ? f.mid(6).join(u',').trimmed() : QString();
}

BalanceReport::BalanceReport(CompanyContext& ctx, BalanceSide side, QObject* parent)
    : FrameReport(ctx, side == BalanceSide::Receivable ? "QENAM" : "QENBM", parent), side_(side) {
    frame_.ReportTypeID = 10050;
    frame_.ReportTypeCount = typeCount();
    frame_.F2LabelsID = 10070;
    frame_.ProgramCode = rightsCode();
    frame_.UseGrphTable = false;
    // Hidden, yet still needed in the table: drillOutTarget() reads BIL_ID and the grouping uses
    // GROUP.
    frame_.InVisibleFlds = QStringLiteral("Bil_NAME;BIL_ID;GROUP");
    frame_.GroupFieldName = QStringLiteral("GROUP");
    frame_.F12SwitchTable = {QStringLiteral("SAL_NO;SAL_NAME"), QStringLiteral("CUS_UP;CUS_SNM"), QStringLiteral("PAY_DD;BIL_DD"),
                             QStringLiteral("BIL_NO;Bil_NAME"), QStringLiteral("DEP;DEP_NAME"),   QStringLiteral("CUS_DW;CUS_DW_SNM")};
    // The payable result table is built without the AREA_ fields, so this pair would name columns
    // it lacks.
    if (receivable()) frame_.F12SwitchTable << QStringLiteral("AREA_NO;AREA_NAME");
    // For i = 2 the entry is "3.", text 10072, then ",TComboBox,COMBODATE". The last three values
    // go in with one arg() call, so a percent sign in a translated label is not taken for a
    // placeholder.
    for (int i = 0; i < 8; ++i)
        frame_.F2LabelToolFunctionID << QStringLiteral("%1.%2,%3,%4")
                                            .arg(i + 1)
                                            .arg(text(10070 + i), QLatin1String(kDialogKinds[i]), QLatin1String(kDialogNames[i]));
    frame_.FirstRows = TFunctionButtons::kFirstRows;
    if (receivable())
        frame_.OnClick = [this](int button) {
            if (button == fbPreview || button == fbPrint) adjustKeyColumns(false);
        };
}

// By customer without page breaks a run keys the rows by customer and bill kind ("CUS_UP" then
// "BIL_ID" when the key columns name the customer alone), and preview and print key them by the
// customer again.
void BalanceReport::adjustKeyColumns(bool run) {
    if (!receivable() || conditions.type != 0 || conditions.pagePerGroup || !frame_.PageSwitch1) return;
    QStringList keys = frame_.keyColumns();
    // False for an index past the end, which lets the second key be tested without checking the
    // length first.
    const auto is = [&](int i, const char* name) { return i < keys.size() && keys[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (!is(0, "CUS_UP")) return;
    // A run turns CUS_UP into CUS_UP, BIL_ID, and preview or print turns that back into CUS_UP.
    // Repeating either finds nothing to change and leaves the frame's keys untouched.
    if (run && keys.size() == 1) keys << QStringLiteral("BIL_ID");
    else if (!run && is(1, "BIL_ID")) keys.removeAt(1);
    else return;
    frame_.setKeyColumns(keys);
}

BalanceReport::~BalanceReport() = default;

// Both sides take these texts from the receivable's set, so the payable window shares the column
// labels and list entries it does not name itself.
QString BalanceReport::sharedText(int number) const { return LoadFormStr(ctx_, QStringLiteral("QENAM"), number); }

void BalanceReport::show() {
    defineResultTables();
    layoutType();
}

// Rebuilds the field list from scratch, which drops the rows, hence the request for a new run at
// the end. Fields can be added only between close() and open().
void BalanceReport::defineResultTables() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        const QString name = QLatin1String(kFields[i].name);
        // Skipping keeps i counting, so the label numbers of later fields do not move: GROUP is
        // text 10036 on both sides.
        if (!receivable() && name.startsWith(u"AREA_")) continue;
        FieldDef f = AccountResultField(name, kFields[i].kind, kFields[i].size,
                                        name == u"AREA_NO"     ? LoadFormStr(ctx_, QStringLiteral("INVJF"), 10051)
                                        : name == u"AREA_NAME" ? LoadFormStr(ctx_, QStringLiteral("INVCG"), 10138)
                                                               : sharedText(10010 + i));
        if (!receivable()) {
            // The payable window names its party and amount columns itself.
            const struct {
                const char* field;
                int text;
            } own[] = {{"AMTN", 11001}, {"CUS_SNM", 10010}, {"CUS_UP", 10018}, {"CUS_NAME", 10019},
                       {"CUS_DW", 10020}, {"CUS_DW_SNM", 10021}, {"Amt", 10022}};
            for (const auto& o : own)
                if (name == QLatin1String(o.field)) f.displayLabel = text(o.text);
        }
        t.addField(f);
    }
    t.open();
    DefineGroupHeadTable(frame_.groupHeadTable());
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    defined_ = true;
}

// The date basis picks which date column appears, and types 1 and 2 have no place for the
// subordinate column. With type 0, basis 1 and subordinates, the order is CUS_SNM, PAY_DD,
// CUS_DW_SNM, BIL_NO, INV_NO, the three amounts, SAL_NAME. Any type outside 0 to 4 gets the area
// layout, whose first column exists only on the receivable side.
QStringList BalanceReport::typeColumns() const {
    const BalanceConditions& c = conditions;
    const QString date = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");
    const QStringList sub = c.includeSubordinates ? QStringList{QStringLiteral("CUS_DW_SNM")} : QStringList{};
    const QStringList money{QStringLiteral("AMTN"), QStringLiteral("AMTN_RCV"), QStringLiteral("AMTN_NO")};
    const QStringList bill{QStringLiteral("BIL_NO"), QStringLiteral("INV_NO")};
    switch (c.type) {
    case 0: return QStringList{QStringLiteral("CUS_SNM"), date} + sub + bill + money + QStringList{QStringLiteral("SAL_NAME")};
    case 1: return QStringList{QStringLiteral("SAL_NAME"), date, QStringLiteral("CUS_SNM")} + bill + money;
    case 2: return QStringList{date, QStringLiteral("CUS_SNM")} + bill + money + QStringList{QStringLiteral("SAL_NAME")};
    case 3: return QStringList{QStringLiteral("CUS_SNM"), QStringLiteral("SAL_NAME")} + sub + QStringList{date} + bill + money;
    case 4: return QStringList{QStringLiteral("SAL_NAME"), QStringLiteral("CUS_SNM")} + sub + QStringList{date} + bill + money;
    default: return QStringList{QStringLiteral("AREA_NAME"), QStringLiteral("CUS_SNM")} + sub + QStringList{date} + bill + money;
    }
}

void BalanceReport::layoutType() {
    frame_.setColumnOrder(typeColumns());
    frame_.setSumColumns(2, {QStringLiteral("AMTN"), QStringLiteral("AMTN_RCV"), QStringLiteral("Amt"), QStringLiteral("Amt_Rcv")});
    if (onLayoutChanged) onLayoutChanged();
}

void BalanceReport::selectType(int type) {
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    if (receivable()) {
        conditions.partyFrom.clear();
        conditions.partyTo.clear();
        conditions.salesmanFrom.clear();
        conditions.salesmanTo.clear();
        conditions.list.clear();
    }
    if (type == 3 || type == 4) {
        // These views start with an empty period.
        conditions.from = conditions.to = QDate();
        // Null rather than merely empty: normalizeConditions() skips a null text and keeps the
        // date as it stands, while an empty text clears it.
        conditions.fromText = conditions.toText = QString();
    }
    if (defined_) layoutType();
}

void BalanceReport::loadUserData(const QString& text, int type) {
    conditions.type = type;
    ReadBalanceSettings(text, conditions);
    // The switches are the inverse of the condition: 0 means a page per group. adjustKeyColumns()
    // tests both, so they must change together, as they do in returnUser().
    frame_.PageSwitch1 = frame_.PageSwitch2 = conditions.pagePerGroup ? 0 : 1;
}

void BalanceReport::saveUserData(QString& text) {
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = BalanceSettingsText(conditions);
}

void BalanceReport::initValue(DialogControl& c, const QString&) {
    BalanceConditions& k = conditions;
    if (InitDepartmentControl(frame_, c, k.departments, k.departmentMode)) {
        if (c.is(QStringLiteral("COMBODEP"))) c.items = {sharedText(10080), sharedText(10081)};
    } else if (c.is(QStringLiteral("COMBODATE"))) {
        // The entry order is the stored value: index 0 selects BIL_DD and index 1 PAY_DD in
        // typeColumns().
        c.items = {sharedText(10085), sharedText(10086)};
        c.itemIndex = k.dateBasis;
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        c.checked = k.zeroBalances;
    } else if (c.is(QStringLiteral("CHKPAGE"))) {
        c.checked = k.pagePerGroup;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        c.checked = k.includeSubordinates;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        c.text = k.currency;
    } else if (c.is(QStringLiteral("CLS_DATE"))) {
        c.text = k.cutOffText;
    }
}

void BalanceReport::returnUser(DialogControl& c, const QString&) {
    BalanceConditions& k = conditions;
    bool relayout = false;
    if (ReturnDepartmentControl(c, k.departments, k.departmentMode)) {
        k.departments = DepartmentsForMode(k.departments, k.departmentMode);
    } else if (c.is(QStringLiteral("COMBODATE"))) {
        // An index of -1, nothing selected, falls back to the bill date.
        const int basis = c.itemIndex == 1 ? 1 : 0;
        relayout = basis != k.dateBasis;
        k.dateBasis = basis;
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        k.zeroBalances = c.checked;
    } else if (c.is(QStringLiteral("CHKPAGE"))) {
        k.pagePerGroup = c.checked;
        frame_.PageSwitch1 = frame_.PageSwitch2 = c.checked ? 0 : 1;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        relayout = c.checked != k.includeSubordinates;
        k.includeSubordinates = c.checked;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        k.currency = c.text.trimmed();
    } else if (c.is(QStringLiteral("CLS_DATE"))) {
        // A valid date is kept as text in the form normalizeConditions() converts back; anything
        // else is kept as typed, so that it can be reported there.
        k.cutOffText = c.date.isValid() ? R_ChinaToTWData(ctx_, c.date) : c.text.trimmed();
    }
    if (relayout) frame_.NeedRebuild = true;
    // Waits for the last control, so that one pass through the dialog lays out once with all
    // values in. The test compares addresses, so the caller has to pass the elements of
    // dialogControls() themselves, not copies.
    if (&c == &frame_.dialogControls().last() && defined_) layoutType();
}

void BalanceReport::normalizeConditions() {
    BalanceConditions& c = conditions;
    const auto read = [&](const QString& typed, QDate& into) {
        // Cleared first, so that neither an empty nor an unreadable text leaves an earlier date in
        // force.
        into = QDate();
        if (DateIsEmpty(typed)) return;
        into = R_TWtoChina(ctx_, typed.trimmed());
        if (into.isValid()) return;
        MessageDlg(sharedText(10093).arg(typed.trimmed()), MsgDlgType::Information, mbOK);
        Abort();
    };
    // In these views a cut-off left empty stays empty too, since there is no period end to take it
    // from.
    const bool noPeriod = !receivable() && (c.type == 3 || c.type == 4);
    if (!c.fromText.isNull()) read(c.fromText, c.from);
    if (!c.toText.isNull()) read(c.toText, c.to);
    read(c.cutOffText, c.cutOff);
    if (noPeriod) {
        // The payable party + salesman views take every item, whatever its date.
        c.from = c.to = QDate();
    } else {
        const QDate today = QDate::currentDate();
        if (!c.from.isValid()) c.from = QDate(today.year(), today.month(), 1);
        // First of the month plus one month minus one day gives the last day at any month length:
        // on 14 February 2024 the period becomes 1 to 29 February. Each end is filled separately,
        // and the swap follows so that a typed end is also ordered against a filled one.
        if (!c.to.isValid()) c.to = QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1);
        if (c.to < c.from) std::swap(c.from, c.to);
    }
    // A cut-off date left empty is the period's end.
    if (!c.cutOff.isValid()) c.cutOff = c.to;
    // Compares bytes, not numbers or locale order: C9 to C10 becomes C10 to C9, because "9" sorts
    // after "1". A range with an empty end is left alone.
    const auto order = [](QString& a, QString& b) {
        if (!a.isEmpty() && !b.isEmpty() && a.toUtf8() > b.toUtf8()) std::swap(a, b);
    };
    if (receivable()) {
        order(c.partyFrom, c.partyTo);
        order(c.salesmanFrom, c.salesmanTo);
    }
}

// Gives an empty pair for a row out of range, another column or a row lacking kind or number. The
// cast is there only to reach mainTable() from a const method; the table is just read.
std::pair<QString, QString> BalanceReport::drillOutTarget(int row, const QString& field) const {
    const MMemTable& t = const_cast<BalanceReport*>(this)->frame_.mainTable();
    if (row < 0 || row >= t.recordCount() || field.toUpper() != u"BIL_NO") return {};
    const QString kind = t.rowValue(row, t.fieldIndex(QStringLiteral("BIL_ID"))).toString().trimmed();
    const QString no = t.rowValue(row, t.fieldIndex(QStringLiteral("BIL_NO"))).toString().trimmed();
    if (kind.isEmpty() || no.isEmpty()) return {};  // an opening row has no bill kind
    return {kind, no};
}

bool BalanceReport::drillOut(int row, const QString& field) {
    const auto target = drillOutTarget(row, field);
    // The empty target stops the && before anything is launched, so false means either no bill
    // behind the cell or a failed launch.
    return !target.first.isEmpty() && RunMenuProgram(ctx_, target.first, target.second);
}

}  // namespace qen
