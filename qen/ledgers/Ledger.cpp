/*
 * Sets up one ledger report for either the receivable or the payable side: its result tables,
 * column layouts, conditions, headings and the jumps to and from other programs. The constructor
 * describes the dialog to the frame, and show() defines the tables before it lays out the columns.
 * Conditions arrive from saved settings, from the dialog controls or from a drill-in, and all of
 * these write the shared conditions member, from which the layout and headings are derived. While
 * drill.active is set, the view type and ranges brought by the drill-in are protected from the
 * saved type and from selectType(). Methods that may run before the tables exist test defined_
 * before they touch the layout.
 */
#include "ledgers/Ledger.h"

#include "Calendar.h"
#include "Language.h"
#include "Prompt.h"
#include "common/ConditionBuilders.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/SharedTables.h"
#include "Edition.h"
#include "earlier/LedgerOptions.h"

namespace qen {

namespace {

struct LedgerField {
    const char* name;
    char kind;  // S string, F amount, D date, I integer
    int size;
};

// The result table of the receivable ledger, in this order.
const LedgerField kReceivableFields[] = {
    {"CUS_UP", 'S', 12},      {"CUS_SNM", 'S', 30},     {"CUS_NAME", 'S', 50},   {"BIL_DD", 'D', 0},
    {"PAY_DD", 'D', 0},       {"BIL_NO", 'S', 40},      {"INV_NO", 'S', 20},     {"PRD_NO", 'S', 30},
    {"PRD_NAME", 'S', 60},    {"QTY", 'F', 0},          {"UP", 'F', 0},          {"AMTN", 'F', 0},
    {"TAX", 'F', 0},          {"Amtn_Rcv", 'F', 0},     {"Amtn_No", 'F', 0},     {"SAL_NO", 'S', 20},
    {"SAL_NAME", 'S', 40},    {"UNIT", 'S', 20},        {"SHOW_QTY", 'S', 20},   {"DEP", 'S', 20},
    {"DEP_NAME", 'S', 40},    {"Bil_NAME", 'S', 40},    {"Amtn_Net", 'F', 0},    {"CUR_ID", 'S', 20},
    {"Exc_Rto", 'F', 0},      {"Amt", 'F', 0},          {"Amt_Rcved", 'F', 0},   {"Amt_No", 'F', 0},
    {"Amt_Rcv", 'F', 0},      {"Amtn_Cut", 'F', 0},     {"Rem", 'S', 200},       {"MAK_NO", 'S', 20},
    {"SPC", 'S', 200},        {"Amtn_Rcved", 'F', 0},   {"CUS_DW", 'S', 20},     {"CUS_DW_SNM", 'S', 30},
    {"PAY_REM", 'S', 120},    {"BAT_NO", 'S', 40},      {"BAT_NO_NAME", 'S', 40}, {"NAME_ENG", 'S', 100},
    {"QTY1", 'F', 0},         {"UP_QTY1", 'F', 0},      {"CK_NO", 'S', 40},      {"SOPO_NO", 'S', 40},
    {"RP_DD", 'D', 0},        {"VOH_NO", 'S', 20},      {"IDX_NO", 'S', 20},     {"IDX_NAME", 'S', 50},
    {"Bil_ID", 'S', 2},       {"ITM", 'I', 0},          {"AREA_NO", 'S', 20},    {"AREA_NAME", 'S', 40},
    {"Prd_No_Sup", 'S', 40},  {"GROUP", 'S', 40},
};

// The position of a row selects its caption, so a field inserted in the middle shifts the captions
// of those after it. The order differs from the receivable table: index 15 is AMT here and SAL_NO
// there, and both take caption 10065.
const LedgerField kPayableFields[] = {
    {"CUS_UP", 'S', 12},     {"CUS_SNM", 'S', 30},     {"CUS_NAME", 'S', 50},   {"BIL_DD", 'D', 0},
    {"PAY_DD", 'D', 0},      {"BIL_NO", 'S', 40},      {"INV_NO", 'S', 20},     {"PRD_NO", 'S', 30},
    {"PRD_NAME", 'S', 60},   {"QTY", 'F', 0},          {"UP", 'F', 0},          {"AMTN", 'F', 0},
    {"TAX", 'F', 0},         {"Amtn_Rcv", 'F', 0},     {"Amtn_No", 'F', 0},     {"AMT", 'F', 0},
    {"Amt_Rcved", 'F', 0},   {"Amt_No", 'F', 0},       {"Amt_Rcv", 'F', 0},     {"SAL_NO", 'S', 20},
    {"SAL_NAME", 'S', 40},   {"UNIT", 'S', 20},        {"SHOW_QTY", 'S', 20},   {"DEP", 'S', 20},
    {"DEP_NAME", 'S', 40},   {"Bil_NAME", 'S', 40},    {"Amtn_Net", 'F', 0},    {"Rem", 'S', 200},
    {"CUS_DW", 'S', 20},     {"CUS_DW_SNM", 'S', 30},  {"CUR_ID", 'S', 20},     {"Exc_Rto", 'F', 0},
    {"MAK_NO", 'S', 20},     {"SPC", 'S', 200},        {"Amtn_Rcved", 'F', 0},  {"PAY_REM", 'S', 120},
    {"BAT_NO", 'S', 40},     {"BAT_NO_NAME", 'S', 40}, {"NAME_ENG", 'S', 100},  {"QTY1", 'F', 0},
    {"UP_QTY1", 'F', 0},     {"SOPO_NO", 'S', 40},     {"VOH_NO", 'S', 20},     {"Bil_ID", 'S', 2},
    {"ITM", 'I', 0},         {"Prd_No_Sup", 'S', 40},  {"AREA_NO", 'S', 20},    {"AREA_NAME", 'S', 40},
    {"GROUP", 'S', 40},
};

// These names are matched in initValue() and returnUser(), so a rename has to be made there too.
// The list runs parallel to kDialogKinds, to the key characters and to the captions from 10021 on;
// all four need the same order and 13 entries.
const char* const kDialogNames[] = {"ED_DEP",  "COMBODEP", "CHK_INT",     "COMBODATE",  "CHKPAGE",
                                    "CHKSUM",  "CHK_CLS",  "INCLUDESON",  "CHKAMTN_RCV", "CURID_EDIT",
                                    "CHK_SOPO", "AMTN_CHANGE", "CHK_CUR_ID"};
const char* const kDialogKinds[] = {"Tedit,BTNDEP", "TComboBox", "TCheckBox", "TComboBox", "TCheckBox",
                                    "TCheckBox",    "TCheckBox", "TCheckBox", "TCheckBox", "Tedit,CurIDQWin",
                                    "TCheckBox",    "TCheckBox", "TCheckBox"};

}  // namespace

LedgerReport::LedgerReport(CompanyContext& ctx, LedgerSide side, QObject* parent)
    : FrameReport(ctx, side == LedgerSide::Receivable ? "QENAF" : "QENBF", parent), side_(side) {
    // side_ is already set by the initializer list, so receivable() and the methods built on it
    // can be used from here on.
    frame_.ReportTypeID = 10041;
    frame_.ReportTypeCount = typeCount();
    frame_.F2LabelsID = 10021;
    frame_.ProgramCode = rightsCode();
    frame_.UseGrphTable = false;
    // These columns stay in the table though they are not shown: drillOutTarget() reads Bil_ID to
    // learn which program opens a document, and GROUP ties the rows to the group head table.
    frame_.InVisibleFlds = QStringLiteral("BIL_ID;ITM;GROUP");
    frame_.GroupFieldName = QStringLiteral("GROUP");
    frame_.F12SwitchTable = {QStringLiteral("SAL_No;SAL_Name"), QStringLiteral("Cus_No;Cus_Name"),
                             QStringLiteral("PAY_DD;BIL_DD"),   QStringLiteral("BIL_NO;INV_NO"),
                             QStringLiteral("QTY;UP"),          QStringLiteral("Amtn;Tax")};
    if (receivable())
        frame_.F12SwitchTable << QStringLiteral("IDX_NO;IDX_NAME") << QStringLiteral("AREA_NO;AREA_NAME");
    const char keys[] = "123456789ABCD";
    for (int i = 0; i < 13; ++i)
        frame_.F2LabelToolFunctionID << QStringLiteral("%1.%2,%3,%4")
                                            .arg(QChar(keys[i]))
                                            .arg(text(10021 + i), QLatin1String(kDialogKinds[i]), QLatin1String(kDialogNames[i]));
    if (IsEarlierEdition()) frame_.F2LabelToolFunctionID << earlier::BillKindsConditionEntry(ctx_);
    frame_.FirstRows = TFunctionButtons::kFirstRows;
    frame_.ReadsRest = true;
}

LedgerReport::~LedgerReport() = default;

QString LedgerReport::rightsCode() const { return receivable() ? QStringLiteral("UAG") : QStringLiteral("UBG"); }

void LedgerReport::show() {
    // The tables come first because the layout names their fields.
    defineResultTables();
    layoutType();
}

// Closes and clears both tables before adding fields, so a second call rebuilds them without
// duplicate columns. The field list and the number of head lines depend on the side.
void LedgerReport::defineResultTables() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    const LedgerField* fields = receivable() ? kReceivableFields : kPayableFields;
    const int n = receivable() ? int(std::size(kReceivableFields)) : int(std::size(kPayableFields));
    for (int i = 0; i < n; ++i) {
        FieldDef f;
        f.name = QLatin1String(fields[i].name);
        f.type = fields[i].kind == 'F'   ? FieldType::Decimal
                 : fields[i].kind == 'D' ? FieldType::DateTime
                 : fields[i].kind == 'I' ? FieldType::Integer
                                         : FieldType::String;
        f.size = fields[i].size;
        // The caption number follows the position in the list: BIL_NO at index 5 takes 10055.
        f.displayLabel = text(10050 + i);
        if (f.type == FieldType::Decimal) {
            f.displayFormat = QStringLiteral(",0.00");
            f.displayWidth = 14;
        } else {
            // String widths are held between 4 and 20 characters: Bil_ID with size 2 gets 4,
            // CUS_UP with 12 keeps 12, Rem with 200 gets 20. The integer ITM has size 0 and so
            // gets 4.
            f.displayWidth = f.type == FieldType::DateTime ? 10 : std::min(std::max(f.size, 4), 20);
        }
        t.addField(f);
    }
    if (IsEarlierEdition()) {
        // The advance receipts (payments) of the period.
        int label = 10104;
        // Their captions are 10104 and 10105, clear of the lists above: the 54 receivable fields
        // use 10050 to 10103 and the 49 payable ones end at 10098.
        for (const char* name : {"Amtn_Irp", "Amt_Irp"}) {
            FieldDef f{QLatin1String(name), FieldType::Decimal};
            f.displayLabel = text(label++);
            f.displayFormat = QStringLiteral(",0.00");
            f.displayWidth = 14;
            t.addField(f);
        }
    }
    t.open();
    MMemTable& heads = frame_.groupHeadTable();
    heads.close();
    heads.clearFields();
    // The size matches that of GROUP in the result table, so a group key fits both alike.
    heads.addField(FieldDef{QStringLiteral("GROUP"), FieldType::String, 40});
    for (int i = 1; i <= (receivable() ? 5 : 4); ++i)
        heads.addField(FieldDef{QStringLiteral("TableHead%1").arg(i), FieldType::String, 60});
    heads.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    // From now on selectType(), returnUser() and applyDrillIn() lay out the columns themselves.
    defined_ = true;
}

// Derives the visible columns and their order from the view type and the switches. With type 0,
// the due date basis, subordinates and receipts outside the earlier edition, the result is
// CUS_SNM, PAY_DD, CUS_DW_SNM, BIL_NO, PRD_NAME, QTY, AMTN, Amtn_Rcved, Amtn_Rcv, Amtn_No.
QStringList LedgerReport::typeColumns() const {
    const LedgerConditions& c = conditions;
    const QString date = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");
    QStringList sub, received;
    // Only type 0 and the default case place this column; in the other views the switch does not
    // alter the layout.
    if (c.includeSubordinates) sub << QStringLiteral("CUS_DW_SNM");
    if (c.showReceipts) received << QStringLiteral("Amtn_Rcved") << QStringLiteral("Amtn_Rcv");
    if (c.showReceipts && IsEarlierEdition()) received << QStringLiteral("Amtn_Irp");
    const QStringList tail = QStringList{QStringLiteral("BIL_NO"), QStringLiteral("PRD_NAME"), QStringLiteral("QTY"),
                                         QStringLiteral("AMTN")} + received + QStringList{QStringLiteral("Amtn_No")};
    // For types 2 and 3, which put the document number and item name in front themselves and move
    // the customer to the end.
    const QStringList money = QStringList{QStringLiteral("QTY"), QStringLiteral("AMTN")} + received + QStringList{QStringLiteral("Amtn_No")};
    switch (c.type) {
    case 0: return QStringList{QStringLiteral("CUS_SNM"), date} + sub + tail;
    case 1: return QStringList{QStringLiteral("SAL_NAME"), QStringLiteral("CUS_SNM"), date} + tail;
    case 2: return QStringList{date, QStringLiteral("BIL_NO"), QStringLiteral("PRD_NAME")} + money + QStringList{QStringLiteral("CUS_SNM")};
    case 3: return QStringList{QStringLiteral("BIL_NO"), date, QStringLiteral("PRD_NAME")} + money + QStringList{QStringLiteral("CUS_SNM")};
    case 4: return QStringList{QStringLiteral("BAT_NO_NAME"), date} + tail;
    case 5:
        // Type 5 means item classes on the receivable side and areas on the payable side. IDX_NAME
        // exists only in the receivable table, so the sides cannot share this layout.
        if (receivable()) return QStringList{QStringLiteral("IDX_NAME"), date} + tail;
        return QStringList{QStringLiteral("AREA_NAME"), QStringLiteral("CUS_SNM"), date} + tail;
    default: return QStringList{QStringLiteral("AREA_NAME"), QStringLiteral("CUS_SNM"), date} + sub + tail;
    }
}

// Reads the current conditions, so it has to run again whenever the type, date basis or a column
// switch changes. The callback comes last and thus finds the new order in place.
void LedgerReport::layoutType() {
    frame_.setColumnOrder(typeColumns());
    // The ledger writes its own subtotal and total rows; the frame sums nothing again.
    frame_.setKeyColumns({});
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, {});
    if (onLayoutChanged) onLayoutChanged();
}

// A change of view drops the ranges, since they hold different codes from view to view. During a
// drill-in both the type and the ranges stay as the caller set them, though a differing type still
// asks for a rebuild.
void LedgerReport::selectType(int type) {
    if (type != conditions.type) {
        frame_.NeedRebuild = true;
        if (!drill.active) conditions.type = type;
    }
    if (!drill.active) {
        conditions.rangeFrom.clear();
        conditions.rangeTo.clear();
        conditions.batchFrom.clear();
        conditions.batchTo.clear();
        conditions.categoryFrom.clear();
        conditions.categoryTo.clear();
        // The payable side keeps its code list across a change of view.
        if (receivable()) conditions.list.clear();
    }
    if (defined_) layoutType();
}

void LedgerReport::loadUserData(const QString& text, int type) {
    // The saved type must not replace that of a drill-in; the same flag is passed on with the
    // settings text.
    if (!drill.active) conditions.type = type;
    ReadLedgerSettings(text, conditions, drill.active, !receivable());
}

void LedgerReport::saveUserData(QString& text) {
    // The departments are adjusted to the mode in the live conditions, not just in the saved text,
    // so the report goes on with the adjusted value.
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = LedgerSettingsText(conditions);
}

// Fills one dialog control from the conditions, chosen by its name. Department controls are dealt
// with first, and a control with an unknown name is left as it is.
void LedgerReport::initValue(DialogControl& c, const QString&) {
    LedgerConditions& k = conditions;
    if (InitDepartmentControl(frame_, c, k.departments, k.departmentMode)) return;
    if (c.is(QStringLiteral("COMBODATE"))) {
        // Both sides take these captions from the QENAF resources. Their order fixes the meaning
        // of dateBasis: 0 is BIL_DD and 1 is PAY_DD in typeColumns().
        c.items = {LoadFormStr(ctx_, QStringLiteral("QENAF"), 10036), LoadFormStr(ctx_, QStringLiteral("QENAF"), 10037)};
        c.itemIndex = k.dateBasis;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        c.text = k.currency;
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        c.checked = k.includeOpening;
    } else if (c.is(QStringLiteral("CHKPAGE"))) {
        c.checked = k.pagePerGroup;
    } else if (c.is(QStringLiteral("CHKSUM"))) {
        c.checked = k.subtotals;
    } else if (c.is(QStringLiteral("CHK_CLS"))) {
        c.checked = k.showCleared;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        c.checked = k.includeSubordinates;
    } else if (c.is(QStringLiteral("CHKAMTN_RCV"))) {
        c.checked = k.showReceipts;
    } else if (c.is(QStringLiteral("CHK_SOPO"))) {
        c.checked = k.showOpenOrders;
    } else if (c.is(QStringLiteral("AMTN_CHANGE"))) {
        c.checked = k.showWithoutMovement;
    } else if (c.is(QStringLiteral("CHK_CUR_ID"))) {
        c.checked = k.perCurrency;
    } else if (c.is(QLatin1String(earlier::kBillKindsCondition))) {
        c.text = k.billKinds;
    }
}

// The reverse of initValue(): takes one control back into the conditions. A condition added to one
// of the two methods needs its branch in the other, or the dialog loses the value.
void LedgerReport::returnUser(DialogControl& c, const QString&) {
    LedgerConditions& k = conditions;
    // The empty branch is intended: the call has already stored the department value.
    if (ReturnDepartmentControl(c, k.departments, k.departmentMode)) {
    } else if (c.is(QStringLiteral("COMBODATE"))) {
        // An index other than 1, including -1 for no selection, falls back to 0.
        k.dateBasis = c.itemIndex == 1 ? 1 : 0;
    } else if (c.is(QStringLiteral("CURID_EDIT"))) {
        k.currency = c.text.trimmed();
    } else if (c.is(QStringLiteral("CHK_INT"))) {
        k.includeOpening = c.checked;
    } else if (c.is(QStringLiteral("CHKPAGE"))) {
        k.pagePerGroup = c.checked;
    } else if (c.is(QStringLiteral("CHKSUM"))) {
        k.subtotals = c.checked;
    } else if (c.is(QStringLiteral("CHK_CLS"))) {
        k.showCleared = c.checked;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        k.includeSubordinates = c.checked;
    } else if (c.is(QStringLiteral("CHKAMTN_RCV"))) {
        k.showReceipts = c.checked;
    } else if (c.is(QStringLiteral("CHK_SOPO"))) {
        k.showOpenOrders = c.checked;
    } else if (c.is(QStringLiteral("AMTN_CHANGE"))) {
        k.showWithoutMovement = c.checked;
    } else if (c.is(QStringLiteral("CHK_CUR_ID"))) {
        k.perCurrency = c.checked;
    } else if (c.is(QLatin1String(earlier::kBillKindsCondition))) {
        k.billKinds = c.text.trimmed();
    }
    // Controls come back one at a time, so the layout waits for the last one; earlier it would be
    // built from a mix of old and new conditions.
    if (&c == &frame_.dialogControls().last() && defined_) layoutType();
}

void LedgerReport::applyDrillIn(const QString& param) {
    // Lowered before the parameter is parsed and raised only at the end, so it stays false after
    // an empty parameter or a failed parse.
    drill.arrived = false;
    if (param.isEmpty()) return;
    const LedgerDrillIn d = ParseLedgerDrillIn(side_, param);  // nothing changes when it throws
    LedgerConditions& c = conditions;
    // A fresh state drops the salesman, party and currency left by an earlier drill-in, which the
    // branches below would not all overwrite.
    drill = LedgerDrillState{};
    drill.active = true;
    c.rangeFrom.clear();
    c.rangeTo.clear();
    c.batchFrom.clear();
    c.batchTo.clear();
    c.categoryFrom.clear();
    c.categoryTo.clear();
    c.list.clear();
    // Forced on for the payable side only; the receivable side keeps the user's choice.
    if (!receivable()) c.showWithoutMovement = true;
    c.from = R_TWtoChina(ctx_, d.fromDate);
    c.to = R_TWtoChina(ctx_, d.toDate);
    c.type = d.type;
    drill.kind = d.kind;
    // Each branch copies just the selection its view uses, while the ranges cleared above stay
    // empty for a type that matches none. Receivable type 5 is tested ahead of the area view
    // because its range holds item classes, not parties.
    if (d.type == 0) {
        c.rangeFrom = d.rangeFrom;
        c.rangeTo = d.rangeTo;
        drill.fromParty = d.rangeFrom;
        drill.salesman = d.salesman;
    } else if (d.type == 1) {
        c.list = d.list;
        drill.salesmen = d.list;
        drill.party = d.party;
    } else if (receivable() && d.type == 5) {
        c.categoryFrom = d.rangeFrom;
        c.categoryTo = d.rangeTo;
    } else if (areaView(d.type)) {
        c.list = d.list;
        c.rangeFrom = d.rangeFrom;
        c.rangeTo = d.rangeTo;
    }
    c.departments = d.departments.isEmpty() ? QStringLiteral("0000") : d.departments;
    c.departmentMode = d.departmentMode == 0 ? 0 : 1;
    c.includeOpening = d.includeOpening;
    c.dateBasis = d.dateBasis == 1 ? 1 : 0;
    c.includeSubordinates = d.includeSubordinates;
    drill.byCurrency = d.byCurrency;
    if (receivable()) {
        // Without a split by currency the receivable side keeps the currency already in the
        // conditions, whereas the payable side takes over the passed one even when empty.
        // drill.currency then records whichever applies.
        if (d.byCurrency) c.currency = d.currency;
    } else {
        c.currency = d.currency;
    }
    drill.currency = c.currency;
    drill.marker = d.marker;
    drill.arrived = true;
    frame_.NeedRebuild = true;
    if (defined_) layoutType();
}

// Turns typed dates into real ones, fills in missing ends and puts each range in ascending order.
// A null text means nothing was typed and leaves the stored date alone, while a non-null one
// replaces it.
void LedgerReport::normalizeConditions() {
    LedgerConditions& c = conditions;
    const auto read = [&](const QString& typed, QDate& into) {
        // Text without a letter or digit, such as the bare separators of a date mask, counts as
        // empty. The date then stays invalid and receives its default below, instead of raising
        // the message.
        bool blank = true;
        for (QChar ch : typed)
            if (ch.isLetterOrNumber()) blank = false;
        if (blank) return;
        into = R_TWtoChina(ctx_, typed.trimmed());
        if (into.isValid()) return;
        MessageDlg(text(19005).arg(typed.trimmed()), MsgDlgType::Information, mbOK);
        Abort();
    };
    if (!c.fromText.isNull()) {
        c.from = QDate();
        read(c.fromText, c.from);
    }
    if (!c.toText.isNull()) {
        c.to = QDate();
        read(c.toText, c.to);
    }
    const QDate today = QDate::currentDate();
    if (!c.from.isValid()) c.from = QDate(today.year(), today.month(), 1);
    // The last day of the current month is found by going one month on and one day back: in
    // February 2024, 1 March less a day gives 29 February.
    if (!c.to.isValid()) c.to = QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1);
    // Runs after the defaults, as these can reverse the range: in April a typed start of 10 May
    // meets the default end of 30 April, giving 30 April to 10 May.
    if (c.to < c.from) std::swap(c.from, c.to);
    const auto order = [](QString& a, QString& b) {
        // An empty end is an open one and is never swapped. Codes compare byte by byte rather than
        // as numbers, so A9 to A10 is turned into A10 to A9.
        if (!a.isEmpty() && !b.isEmpty() && a.toUtf8() > b.toUtf8()) std::swap(a, b);
    };
    order(c.rangeFrom, c.rangeTo);
    order(c.batchFrom, c.batchTo);
    order(c.categoryFrom, c.categoryTo);
}

// Prints the dates held in the conditions, not the typed text, so normalizeConditions() has to
// come first for the period to match the input.
void LedgerReport::makeHeadingLines() {
    const LedgerConditions& c = conditions;
    const QString period = (receivable() ? text(c.dateBasis == 1 ? 10002 : 10001) : text(12001)) + u':' +
                           R_ChinaToTWData(ctx_, c.from) + QStringLiteral(" -- ") + R_ChinaToTWData(ctx_, c.to);
    frame_.setHeading(1, period);
    SharedTables& shared = sharedTables(ctx_);
    const auto parties = [&] {
        return FormatCodeAndName(ctx_, shared.table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.rangeFrom, c.rangeTo);
    };
    const auto range = [](const QString& a, const QString& b) { return a + QStringLiteral(" -- ") + b; };
    QString line2, line3;
    switch (c.type) {
    case 0: line2 = text(12002) + u':' + parties(); break;
    case 1: line2 = text(12003) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.list); break;
    case 3: line2 = text(10005) + u':' + range(c.rangeFrom, c.rangeTo); break;
    case 4: line2 = LoadFormStr(ctx_, QStringLiteral("QENAF"), 10006) + u':' + range(c.batchFrom, c.batchTo); break;
    default: break;
    }
    // Set after the switch because type 5 has this meaning only on the receivable side. Type 2 has
    // no selection of its own and leaves the line empty.
    if (receivable() && c.type == 5) line2 = text(10007) + u':' + range(c.categoryFrom, c.categoryTo);
    if (areaView()) {
        line2 = LoadFormStr(ctx_, QStringLiteral("INVCG"), 10137) + u':' + CodeListHeading(ctx_, CodeKind::Area, c.list);
        line3 = LoadFormStr(ctx_, QStringLiteral("QENAF"), 12002) + u':' + parties();
    }
    // Both lines are set even when empty, which removes those of the previous view.
    frame_.setHeading(2, line2);
    frame_.setHeading(3, line3);
}

// Finds the program code and document number behind a cell, or nothing when the row is out of
// range or the field leads nowhere. The field name is compared in upper case, so Mak_No and MAK_NO
// act alike.
std::optional<std::pair<QString, QString>> LedgerReport::drillOutTarget(int row, const QString& field) {
    MMemTable& t = frame_.mainTable();
    if (row < 0 || row >= t.recordCount()) return std::nullopt;
    const auto value = [&](const char* f) { return t.rowValue(row, t.fieldIndex(QLatin1String(f))).toString().trimmed(); };
    const QString f = field.toUpper();
    std::pair<QString, QString> target;
    if (f == u"BIL_NO") target = {value("Bil_ID"), value("BIL_NO")};
    else if (f == u"MAK_NO" || f == u"VOH_NO") target = {QStringLiteral("MK"), value("MAK_NO")};
    else if (f == u"CK_NO" && receivable()) target = {QStringLiteral("CK"), value("CK_NO")};
    else if (f == u"SOPO_NO") target = {receivable() ? QStringLiteral("SO") : QStringLiteral("PO"), value("SOPO_NO")};
    else return std::nullopt;
    // Subtotal rows or lines without a number give no target, nor do documents of kind XJ.
    if (target.second.isEmpty() || target.first == u"XJ") return std::nullopt;
    return target;
}

bool LedgerReport::drillOut(int row, const QString& field) {
    const auto target = drillOutTarget(row, field);
    // The program is started only when there is a target; false means either no target or a start
    // that did not succeed.
    return target && RunMenuProgram(ctx_, target->first, target->second);
}

}  // namespace qen
