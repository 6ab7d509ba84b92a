/*
 * Lists advances of the receipt or payment side together with the uses, returns and batch
 * write-offs that cleared them. Saved settings, the condition dialog or another report's hand-over
 * text fill the shared conditions, and drill_ marks a hand-over that still waits for its run.
 * rowQuery turns both into one statement, which makeTable reads into the frame's result and group
 * head tables. Rows go straight into the result, or are held back while fully cleared advances are
 * sought or group totals are wanted. show has to define the fields before a run, and drillTarget
 * leads from a cell back to its bill.
 */
#include "receiptreports/AdvanceDetail.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "ResultRow.h"
#include "StreamedRows.h"
#include "Language.h"
#include "ReportFormats.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/Rights.h"
#include "common/SharedTables.h"
#include "receiptreports/AdvanceHandOver.h"

namespace qen {

namespace {

// Midnight at the start of the day, from which rowQuery builds periods that include their start
// and exclude their end.
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

struct Column {
    const char* name;
    FieldType type;
    int size;
};
// The position of an entry fixes its caption: defineResultFields loads text 10020 plus the index,
// so CUS_UP has 10020 and AMTN, the seventh, 10026. An entry put in the middle shifts the captions
// of those after it. The fields themselves are looked up by name.
const Column kColumns[] = {
    {"CUS_UP", FieldType::String, 12},   {"CUS_SNM", FieldType::String, 30},   {"CUS_NAME", FieldType::String, 50},
    {"RP_DD", FieldType::DateTime, 0},   {"RP_NO", FieldType::String, 10},     {"IRP_ID", FieldType::String, 20},
    {"AMTN", FieldType::Decimal, 0},     {"Chk_No", FieldType::String, 10},    {"END_DD", FieldType::DateTime, 0},
    {"CHK_STS", FieldType::String, 20},  {"SAL_NO", FieldType::String, 12},    {"SAL_NAME", FieldType::String, 40},
    {"BIL_NO", FieldType::String, 10},   {"DEP", FieldType::String, 4},        {"DEP_NAME", FieldType::String, 20},
    {"CUS_DW", FieldType::String, 12},   {"CUS_DW_SNM", FieldType::String, 30}, {"REM", FieldType::String, 50},
    {"AMT", FieldType::Decimal, 0},      {"CUR_ID", FieldType::String, 4},     {"Exc_Rto", FieldType::Decimal, 0},
    {"VOH_NO", FieldType::String, 10},   {"CLS_NO", FieldType::String, 10},    {"AMTN_CLS", FieldType::Decimal, 0},
    {"AMT_CLS", FieldType::Decimal, 0},  {"ISMultCus", FieldType::String, 1},  {"RT_ID", FieldType::String, 1},
    {"ITM", FieldType::Integer, 0},      {"GROUP", FieldType::String, 12},
};

struct TypeLayout {
    QStringList columns, keys;
};
// Types 1, 2 and 3 sort by salesman, date and number; any other type falls to the customer layout.
// The keys should agree with the ORDER BY that rowQuery builds for the same type, where the
// leading column keeps the rows of a group together.
TypeLayout layoutOf(int type, bool subordinates, int lineKind) {
    TypeLayout l;
    switch (type) {
    case 1: l = {{"SAL_NAME", "RP_DD", "CUS_SNM", "RP_NO", "CLS_NO", "IRP_ID", "AMTN", "AMTN_CLS"}, {"SAL_NO", "SAL_NAME", "RP_DD"}}; break;
    case 2: l = {{"RP_DD", "RP_NO", "CLS_NO", "CUS_SNM", "IRP_ID", "AMTN", "AMTN_CLS"}, {"RP_DD", "RP_NO"}}; break;
    case 3: l = {{"RP_NO", "RP_DD", "CLS_NO", "CUS_SNM", "IRP_ID", "AMTN", "AMTN_CLS"}, {"RP_NO", "RP_DD"}}; break;
    default:
        l = {{"CUS_SNM", "RP_DD", "RP_NO", "CLS_NO", "IRP_ID", "AMTN", "AMTN_CLS"}, {"CUS_UP", "CUS_SNM", "RP_DD"}};
        // Position 2 puts the subordinate's name right after CUS_SNM and RP_DD. It is done before
        // the removals below, which go by name and so do not depend on positions.
        if (subordinates) l.columns.insert(2, QStringLiteral("CUS_DW_SNM"));
        break;
    }
    // Uses and returns only: no advance columns; advances only: no cleared columns.
    if (lineKind == 1) l.columns.removeIf([](const QString& c) { return c == u"RP_NO" || c == u"AMTN"; });
    if (lineKind == 2) l.columns.removeIf([](const QString& c) { return c == u"CLS_NO" || c == u"AMTN_CLS"; });
    return l;
}

// The columns of the row query, in its order.
enum RowColumn {
    // makeTable reads the query by these numbers, so a column added to the SELECT in rowQuery
    // needs its entry at the same place here. cUserFields has to stay last: it is the first of a
    // varying number of user-defined columns.
    cDate, cCus, cNo, cVoucher, cItm, cDep, cSal, cBil, cRem, cNote, cMult, cCls, cIrp, cCur, cRate, cRt, cUseN, cUseF,
    cWholeN, cWholeF, cNoteDue, cNoteStatus, cCleared, cBatch, cBatchDate, cBatchCus, cBatchCur, cBatchRate, cBatchSal,
    cBatchDep, cLineClsN, cLineClsF, cSide, cSnm, cName, cBatchSnm, cBatchName, cUserFields
};

}  // namespace

// ---------------------------------------------------------------- settings and hand-over

QString AdvanceDetailSettingsText(const AdvanceDetailConditions& c) {
    // ReadAdvanceDetailSettings picks these fields by position, 0 to 8. The type in field 0 is
    // written but not read back there, as the caller passes the type. Appending a tenth field
    // would turn listCleared off on reading, because the reader compares the whole rest from field
    // 8 on with "1".
    return QStringList{QString::number(c.type),
                       DepartmentsForMode(c.departments.trimmed(), c.departmentMode),
                       QString::number(c.departmentMode),
                       QString::number(c.lineKind),
                       flag(c.includeSubordinates),
                       flag(c.pageGroups),
                       c.currency.trimmed(),
                       QString::number(c.approval),
                       flag(c.listCleared)}
        .join(u',');
}

// While a hand-over is pending, what it brought must survive the loading of the type's saved
// settings. Type, departments, department mode, subordinates, currency and approval are then left
// alone, and the two switches for page groups and cleared advances are still read. The line kind
// is read as well on the receipt side, but not on the payment side.
void ReadAdvanceDetailSettings(ReceiptSide side, const QString& text, int type, bool drillPending, AdvanceDetailConditions& c) {
    const AdvanceDetailConditions d;
    const bool payable = side == ReceiptSide::Payment;
    if (!drillPending) c.type = type;
    // Text without a comma holds no saved settings, so defaults apply. Currency and approval keep
    // their present values in this branch.
    if (!text.contains(u',')) {
        if (!drillPending) {
            c.departments = d.departments;
            c.departmentMode = d.departmentMode;
            c.includeSubordinates = d.includeSubordinates;
        }
        if (!drillPending || !payable) c.lineKind = d.lineKind;
        // A hand-over to the payment side shows advance lines alone, kind 2.
        if (drillPending && payable) c.lineKind = 2;
        c.pageGroups = c.listCleared = true;
        return;
    }
    const SettingsFields f(text);
    if (!drillPending) {
        // An empty department field means the default departments, not an empty choice.
        c.departments = f.at(1).isEmpty() ? d.departments : f.at(1);
        c.departmentMode = f.number(2, 1, d.departmentMode);
        c.includeSubordinates = f.at(4) == u"1";
        c.currency = f.at(6);
        c.approval = f.number(7, 2, c.approval);
    }
    if (!drillPending || !payable) c.lineKind = f.number(3, 2, d.lineKind);
    c.pageGroups = f.at(5) == u"1";
    // Compares everything from field 8 to the end, so a text that is too short gives false as
    // well.
    c.listCleared = QStringList(f.fields.mid(8)).join(u',').trimmed() == u"1";
}

// Reads the hand-over text by position. Fields 0 and 1 are the dates and 2 the type. On the
// receipt side 3 and 4 hold the party or salesman, 5 the departments, 6 their mode, 7 the
// subordinates switch, 8 whether a currency is given and 9 the currency. On the payment side the
// party starts at 4, and one more field stands before the subordinates switch, which is therefore
// field 9.
bool ReadAdvanceHandOver(CompanyContext& ctx, ReceiptSide side, const QString& text, AdvanceDetailConditions& c, AdvanceDrill& drill) {
    const QStringList f = text.split(u',');
    const bool payable = side == ReceiptSide::Payment;
    // Every field trimmed; the payable text repeats the type and sends its opening switch.
    const auto field = [&](int i) { return i < f.size() ? f[i].trimmed() : QString(); };
    // Just types 0 and 1 can be handed over; other texts are refused before anything is changed.
    const int type = field(2) == u"1" ? 1 : field(2) == u"0" ? 0 : -1;
    if (type < 0) return false;
    // The dates as dates: the sender's texts become this window's own.
    QDate dates[2];
    for (int i = 0; i < 2; ++i) {
        // An empty date stays open and ends as an empty condition, while a date that cannot be
        // read refuses the whole hand-over.
        if (DateIsEmpty(field(i))) continue;
        dates[i] = R_TWtoChina(ctx, field(i));
        if (!dates[i].isValid()) return false;
    }
    const int base = payable ? 4 : 3;
    // Work goes on in copies that are assigned at the end, so a refusal leaves the caller's
    // conditions and drill as they were.
    AdvanceDetailConditions n = c;
    AdvanceDrill d;
    d.pending = true;
    n.type = type;
    n.from = dates[0].isValid() ? R_ChinaToTWData(ctx, dates[0]) : QString();
    n.to = dates[1].isValid() ? R_ChinaToTWData(ctx, dates[1]) : QString();
    // The former range and list are cleared for both types, or a condition left from an earlier
    // run would narrow the handed-over row.
    n.rangeFrom.clear();
    n.rangeTo.clear();
    n.list.clear();
    if (type == 0) {
        n.rangeFrom = field(base);
        n.rangeTo = field(base + 1);
        // Kept apart from the range because an empty customer has a meaning here: rowQuery then
        // looks for lines without a party instead of leaving the range open.
        d.customer = n.rangeTo;
    } else {
        n.list = field(base);
        d.salesman = n.list;
        d.salesmanCustomer = field(base + 1);
    }
    n.departments = field(base + 2).isEmpty() ? QStringLiteral("0000") : field(base + 2);
    n.departmentMode = field(base + 3) == u"0" ? 0 : 1;
    // With base 3 the receipt side goes on at field 7, with base 4 the payment side at field 9.
    const int next = base + (payable ? 5 : 4);  // past the payable side's opening switch
    n.includeSubordinates = field(next) == u"1";
    // The separate switch tells "no currency was handed over" from "the row has an empty
    // currency"; in the second case rowQuery asks for lines without a currency.
    d.currencyGiven = field(next + 1) == u"1";
    if (d.currencyGiven) {
        d.currency = field(next + 2);
        n.currency = d.currency;
    }
    if (payable) n.lineKind = 2;
    c = n;
    drill = d;
    return true;
}

// ---------------------------------------------------------------- the report

AdvanceDetailReport::AdvanceDetailReport(CompanyContext& ctx, ReceiptSide side, QObject* parent)
    : FrameReport(ctx, side == ReceiptSide::Receipt ? "QENAO" : "QENBO", parent), side_(side) {
    const bool ar = receipt();
    frame_.ProgramCode = rightsCode();
    frame_.FirstRows = TFunctionButtons::kFirstRows;
    frame_.ReportTypeID = 10100;
    // The four types are the numbers 0 to 3 that layoutOf, panel and rowQuery tell apart.
    frame_.ReportTypeCount = 4;
    frame_.F2LabelsID = 10121;
    frame_.RemoveCaption = false;
    // Hidden but needed: drillTarget reads ISMultCus and RT_ID of the current row, and makeTable
    // uses ITM to find the uses of cleared advances.
    frame_.InVisibleFlds = QStringLiteral("ISMultCus;RT_ID;ITM");
    frame_.GroupFieldName = QStringLiteral("GROUP");
    frame_.F12SwitchTable = {QStringLiteral("SAL_No;SAL_Name"), QStringLiteral("Cus_No;Cus_Name"), QStringLiteral("Dep;Dep_Name"),
                             QStringLiteral("RP_NO;BIL_NO")};
    frame_.AddToFldInfoTable = {QStringLiteral("ORVDATA,TF_QEN_Z"), QStringLiteral("ORVDATA,TC_QEN_Z")};
    if (ar)
        frame_.F2LabelToolFunctionID = {QStringLiteral("1.显示部门,Tedit,BTNDEP,ED_DEP"),      QStringLiteral("2.部门显示方式,TComboBox,COMBODEP"),
                                        QStringLiteral("3.类别,TComboBox,COMBOTYPE"),          QStringLiteral("4.含下属客户,TCheckBox,INCLUDESON"),
                                        QStringLiteral("5.币别,TEDIT,CURIDQWIN,CUR_EDIT"),     QStringLiteral("6.不同对像是否跳页,TCheckBox,CHKPAGE"),
                                        QStringLiteral("7.审核列示,TCOMBOBOX,COMBOCHK"),       QStringLiteral("8.帐款已冲完列示否,TCHECKBOX,CHK_CLS")};
    else
        frame_.F2LabelToolFunctionID = {QStringLiteral("1.顯示部門,Tedit,BTNDEP,ED_DEP"),      QStringLiteral("2.部門顯示方式,TComboBox,COMBODEP"),
                                        QStringLiteral("3.類別,TComboBox,COMBOTYPE"),          QStringLiteral("4.含下屬廠商,TCheckBox,INCLUDESON"),
                                        QStringLiteral("5.幣別,TEDIT,CURIDQWIN,CUR_EDIT"),     QStringLiteral("6.不同對像是否跳頁,TCheckBox,CHKPAGE"),
                                        QStringLiteral("7.審核列示,TCOMBOBOX,COMBOCHK"),       QStringLiteral("8.帐款已冲完列示否,TCHECKBOX,CHK_CLS")};
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior, fbNext,
                              fbLast, fbClose});
    // The total rows of a hand-over: undated, of the total's kind.
    frame_.PrintExtras.isTotalRow = [this](const DataSet& t, int row) {
        // makeTable leaves RP_DD unset in its total rows and puts text 10162 into IRP_ID. The two
        // places have to stay in step, or totals are no longer told from ordinary lines.
        return t.rowValue(row, t.fieldIndex(QStringLiteral("RP_DD"))).isNull() &&
               t.rowValue(row, t.fieldIndex(QStringLiteral("IRP_ID"))).toString() == text(10162);
    };
}

QString AdvanceDetailReport::rightsCode() const { return receipt() ? QStringLiteral("UAP") : QStringLiteral("UBM"); }
QString AdvanceDetailReport::windowCaption() const { return text(10000) + u'(' + frame_.typeCaption(conditions.type) + u')'; }

// Type 2 has no panel, since its rows are chosen by the period alone among the type's own
// conditions.
AdvanceDetailReport::Panel AdvanceDetailReport::panel() const {
    switch (conditions.type) {
    case 0: return Panel::CustomerRange;
    case 1: return Panel::Salesmen;
    case 3: return Panel::NumberRange;
    default: return Panel::None;
    }
}

QString AdvanceDetailReport::panelLabel() const {
    switch (panel()) {
    case Panel::CustomerRange: return text(10001);
    case Panel::Salesmen: return text(10002);
    case Panel::NumberRange: return text(10070);
    case Panel::None: break;
    }
    return {};
}

void AdvanceDetailReport::loadUserData(const QString& text, int type) {
    ReadAdvanceDetailSettings(side_, text, type, drill_.pending, conditions);
}

void AdvanceDetailReport::saveUserData(QString& text) {
    // Changes the conditions themselves and not just the saved text, so the window goes on with
    // the departments as the mode reduces them.
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = AdvanceDetailSettingsText(conditions);
}

void AdvanceDetailReport::show() {
    // Fields first, because the layout names columns that must exist by then.
    defineResultFields();
    layoutType();
}

// Closes and empties the table before the fields are added, so it can be called again without
// doubling them. User-defined fields follow the fixed ones and have to be there before the table
// is opened. The group head table is rebuilt along with it.
void AdvanceDetailReport::defineResultFields() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        const Column& c = kColumns[i];
        FieldDef f = ReportField(ctx_.record, FieldDef{QLatin1String(c.name), c.type, c.size, text(10020 + i)});
        const QString n = f.name.toUpper();
        if (n == u"IRP_ID" || n == u"CHK_STS") f.displayWidth = 8;
        if (n == u"REM") f.displayWidth = 20;
        // Set after ReportField has made the field, so that rates and currency amounts get the
        // formats of their own kind.
        if (n == u"EXC_RTO") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::Rate);
        if (n == u"AMT" || n == u"AMT_CLS") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::CurrencyAmount);
        t.addField(f);
    }
    frame_.TableAddFields(t, QStringLiteral("TABLE='TF_QEN_Z' OR Table='TC_QEN_Z'"));
    t.open();
    MMemTable& g = frame_.groupHeadTable();
    g.close();
    g.clearFields();
    // GROUP has the same name and length in the result table, which lets a head belong to its
    // rows. The heads hold 60 characters, the length makeTable cuts to.
    g.addField(FieldDef{QStringLiteral("GROUP"), FieldType::String, 12, QString()});
    for (const char* h : {"TableHead1", "TableHead2", "TableHead3", "TableHead4"})
        g.addField(FieldDef{QLatin1String(h), FieldType::String, 60, QString()});
    g.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

void AdvanceDetailReport::selectType(int type) {
    // Compared before the type is assigned; afterwards the two would be equal and no rebuild would
    // be asked for.
    if (type != conditions.type) frame_.NeedRebuild = true;
    // A hand-over keeps the type it brought.
    if (!drill_.pending) conditions.type = type;
    // A customer range means nothing as a number range, so a change of type starts with empty
    // conditions. takeHandOver puts its own range or list back after this.
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    conditions.list.clear();
    layoutType();
    if (onConditionsChanged) onConditionsChanged();
}

void AdvanceDetailReport::layoutType() {
    const TypeLayout l = layoutOf(conditions.type, conditions.includeSubordinates, conditions.lineKind);
    frame_.setColumnOrder(l.columns);
    frame_.setKeyColumns(l.keys);
    frame_.setSumColumns(1, {QStringLiteral("AMTN"), QStringLiteral("AMTN_CLS")});
    frame_.setSumColumns(2, {QStringLiteral("AMTN"), QStringLiteral("AMTN_CLS")});
    // The frame's switches run the other way round: 0 when groups start a new page, 1 when they do
    // not.
    frame_.PageSwitch1 = frame_.PageSwitch2 = conditions.pageGroups ? 0 : 1;
    if (onLayoutChanged) onLayoutChanged();
}

// The text is read into copies first, so a refused hand-over changes nothing in the window. After
// true, the drill stays pending until the run in makeTable uses it up.
bool AdvanceDetailReport::takeHandOver(const QString& text) {
    AdvanceDetailConditions c = conditions;
    AdvanceDrill d;
    if (!ReadAdvanceHandOver(ctx_, side_, text, c, d)) return false;
    // Set before the frame selects the type, so that loadUserData and selectType, when called from
    // there, see a pending hand-over and keep its type.
    drill_ = d;
    // The type's own settings first (only the switches a hand-over does not bring), then what it
    // brought.
    conditions.type = c.type;
    frame_.selectType(c.type);
    // These switches are taken after the type's settings had their turn and put back over the
    // handed-over conditions, which still carry the values from before. The line kind is treated
    // likewise on the receipt side and is fixed at 2 on the payment side.
    const bool pageGroups = conditions.pageGroups, listCleared = conditions.listCleared;
    const int lineKind = receipt() ? conditions.lineKind : 2;
    conditions = c;
    conditions.pageGroups = pageGroups;
    conditions.listCleared = listCleared;
    conditions.lineKind = lineKind;
    layoutType();
    if (onConditionsChanged) onConditionsChanged();
    return true;
}

// ---------------------------------------------------------------- the condition dialog

void AdvanceDetailReport::initValue(DialogControl& c, const QString&) {
    if (InitDepartmentControl(frame_, c, conditions.departments, conditions.departmentMode, 10141)) return;
    if (c.is(QStringLiteral("COMBOTYPE"))) {
        // The order of the items is the meaning of lineKind: 0 for both sorts of lines, 1 for uses
        // and returns, 2 for advances, as layoutOf and rowQuery test it.
        c.items = QStringList{text(10151), text(10152), text(10153)};
        c.itemIndex = conditions.lineKind;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        c.checked = conditions.includeSubordinates;
    } else if (c.is(QStringLiteral("CUR_EDIT"))) {
        c.text = conditions.currency;
    } else if (c.is(QStringLiteral("CHKPAGE"))) {
        c.checked = conditions.pageGroups;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        const QString de = QStringLiteral("QENDE");
        c.items = QStringList{LoadFormResourceStr(ctx_, de, 16000), LoadFormResourceStr(ctx_, de, 16001), LoadFormResourceStr(ctx_, de, 16002)};
        // Index 0 lists lines whatever their approval, 1 those with a checker, 2 those without
        // one; rowQuery adds a condition for 1 and 2.
        c.itemIndex = conditions.approval;
    } else if (c.is(QStringLiteral("CHK_CLS"))) {
        c.checked = conditions.listCleared;
    }
}

void AdvanceDetailReport::returnUser(DialogControl& c, const QString&) {
    if (ReturnDepartmentControl(c, conditions.departments, conditions.departmentMode)) return;
    if (c.is(QStringLiteral("COMBOTYPE"))) {
        // A box without a selection gives -1, which the bounds turn into 0. The layout is redone
        // on a change, because the kind decides which columns are shown.
        const int kind = qBound(0, c.itemIndex, 2);
        const bool changed = kind != conditions.lineKind;
        conditions.lineKind = kind;
        if (changed) layoutType();
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        const bool changed = c.checked != conditions.includeSubordinates;
        conditions.includeSubordinates = c.checked;
        if (changed) layoutType();
    } else if (c.is(QStringLiteral("CUR_EDIT"))) {
        conditions.currency = c.text.trimmed();
    } else if (c.is(QStringLiteral("CHKPAGE"))) {
        conditions.pageGroups = c.checked;
        // The page switches of the frame are set in layoutType, so the new value has no effect
        // there without this call.
        layoutType();
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        conditions.approval = qBound(0, c.itemIndex, 2);
    } else if (c.is(QStringLiteral("CHK_CLS"))) {
        conditions.listCleared = c.checked;
    }
}

// ---------------------------------------------------------------- the run

Sql AdvanceDetailReport::rowQuery(const QDate& from, const QDate& to, const QStringList& members, int limit) {
    const AdvanceDetailConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    const bool ar = receipt();
    const QString own = ar ? QStringLiteral("1") : QStringLiteral("2"), other = ar ? QStringLiteral("2") : QStringLiteral("1");
    // The end is the day after the last one, compared with less-than. For 1 to 31 March that is
    // from 1 March 00:00 up to, but not including, 1 April 00:00, so a bill of 31 March at 15:30
    // is in.
    const QVariant B = at(from), E1 = at(to.addDays(1));
    const QString currency = c.currency.trimmed();
    const auto whole = [&](const QString& p) { return WholeOfLine(d, p); };
    // With advances alone the batch write-offs are not joined, and their columns are selected as
    // NULL to keep the positions of RowColumn.
    const bool batches = c.lineKind != 2;
    // Listing cleared advances is the plain case. Leaving them out needs the cleared sum per
    // advance, and with it the join CL and the whole amount of each line.
    const bool cleared = !c.listCleared;
    const QString userLine = frame_.AddSQLString(QStringLiteral("TABLE='TF_QEN_Z'"));
    const QString userHead = frame_.AddSQLString(QStringLiteral("TABLE='MF_QEN_Z'"));

    // Must follow RowColumn one for one. The placeholders are filled in two steps, 1 to 12 and
    // then 13 to 16, because QString::arg replaces the lowest numbers still there. The user
    // columns come last and directly behind the others, so their texts have to bring their own
    // commas.
    Sql sql(QStringLiteral("SELECT %1, B.CUS_NO, A.RP_NO, B.VOH_NO, B.ITM, A.DEP, A.USR_NO, A.BIL_NO, B.REM, B.CHK1_NO, B.ISMULTCUS, "
                           "B.CLS_NO, B.IRP_ID, B.CUR_ID, B.EXC_RTO, B.RT_ID, B.AMTN_IRP, B.AMT_IRP, %2, %3, %4, N.CHK_STS, %5, %6, %7, "
                           "%8, %9, %10, %11, %12, B.AMTN_CLS, B.AMT_CLS, B.RP_ID, C.SNM, C.NAME, %13, %14%15%16")
                .arg(d.castText(QStringLiteral("A.RP_DD")),
                     // The whole of an advance line, and of every line when cleared advances are
                     // looked for; in the bill's currency only for an advance in a currency.
                     cleared ? whole(QStringLiteral("AMTN"))
                             : QStringLiteral("CASE WHEN B.IRP_ID = 'T' THEN %1 END").arg(whole(QStringLiteral("AMTN"))),
                     QStringLiteral("CASE WHEN B.IRP_ID = 'T' AND COALESCE(B.CUR_ID, '') <> '' THEN %1 END").arg(whole(QStringLiteral("AMT"))),
                     d.castText(QStringLiteral("N.END_DD")), cleared ? QStringLiteral("CL.AMTN") : QStringLiteral("NULL"),
                     batches ? QStringLiteral("W.CLS_NO") : QStringLiteral("NULL"),
                     batches ? d.castText(QStringLiteral("W.CLS_DD")) : QStringLiteral("NULL"),
                     batches ? QStringLiteral("W.CUS_NO") : QStringLiteral("NULL"), batches ? QStringLiteral("W.CUR_ID") : QStringLiteral("NULL"),
                     batches ? QStringLiteral("W.EXC_RTO") : QStringLiteral("NULL"), batches ? QStringLiteral("W.USR_NO") : QStringLiteral("NULL"),
                     batches ? QStringLiteral("W.DEP") : QStringLiteral("NULL"))
                .arg(batches ? QStringLiteral("D.SNM") : QStringLiteral("NULL"), batches ? QStringLiteral("D.NAME") : QStringLiteral("NULL"),
                     userLine, userHead));
    const QString lines = QStringLiteral(" FROM MF_QEN A JOIN TF_QEN B ON B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO");
    Sql joins;
    joins.add(OtherAccountsJoin(d));
    joins.add(QStringLiteral(" LEFT JOIN MF_CHK N ON N.CHK_ID = ? AND N.CHK_NO = B.CHK1_NO"), {ar ? QStringLiteral("0") : QStringLiteral("1")});
    joins.add(QStringLiteral(" LEFT JOIN CUST C ON C.CUS_NO = B.CUS_NO"));
    // The inner union is summed per key, so the join adds at most one row to a line and cannot
    // multiply it. An advance of 1000 with a use of 600 and a batch line of 400 in the period gets
    // 1000. The values after the text follow the question marks: own, own, other, own, period,
    // own, period.
    if (cleared) {
        // What the period cleared of each advance: the uses and returns dated in it, and the
        // lines of the batch write-offs dated in it; by the advance's number (a multi-party
        // advance's batch write-off number).
        joins.add(QStringLiteral(" LEFT JOIN (SELECT U.K, %1 AS AMTN FROM (SELECT Q.IRP_NO AS K, Q.AMTN_CLS AS AMTN FROM TF_QEN1 Q WHERE "
                               "Q.RP_ID = ? AND EXISTS (SELECT 1 FROM TF_QEN L WHERE L.RP_ID IN (?, ?) AND L.RP_NO = Q.RP_NO AND "
                               "(CASE WHEN L.RP_ID = ? THEN COALESCE(L.RT_ID, '') <> 'T' ELSE L.RT_ID = 'T' END) AND L.RP_DD >= ? "
                               "AND L.RP_DD < ?) UNION ALL SELECT S.CLS_NO, S.AMTN_CLS FROM TF_CLS S WHERE S.RP_ID = ? AND "
                               "S.CLS_DD >= ? AND S.CLS_DD < ?) U GROUP BY U.K) CL ON CL.K = CASE WHEN B.ISMULTCUS = 'T' THEN "
                               "B.CLS_NO ELSE B.RP_NO END")
                    .arg(d.sum(QStringLiteral("U.AMTN"))),
                {own, own, other, own, B, E1, own, B, E1});
    }
    if (batches) {
        // The batch write-off an advance line names, when it passes the report's conditions.
        Sql on(QStringLiteral(" LEFT JOIN MF_CLS W ON W.RP_ID = ? AND W.CLS_NO = B.CLS_NO AND B.CLS_NO <> '' AND W.CLS_DD >= ? "
                              "AND W.CLS_DD < ?"),
               {own, B, E1});
        // These conditions belong to the ON part, not to WHERE. A batch write-off outside the
        // chosen parties, salesmen, departments or approval then just leaves its columns null,
        // while the advance line itself stays in the report.
        if (c.type == 0) AddRangeCondition(on, members, QStringLiteral("W.CUS_NO"), c.rangeFrom, c.rangeTo, c.includeSubordinates);
        if (c.type == 1 && !c.list.trimmed().isEmpty()) on.add(AddEqualsAnyCondition(QStringLiteral("W.USR_NO"), SplitCodeList(c.list.trimmed())));
        on.add(DepartmentListSql(QStringLiteral("W.DEP"), c.departments, c.departmentMode));
        if (!currency.isEmpty()) on.add(QStringLiteral(" AND W.CUR_ID = ?"), {currency});
        on.add(QStringLiteral(" AND ")).add(UserFilterSql(ctx_, QStringLiteral("W.USR"), frame_.Tag));
        if (c.approval == 1) on.add(QStringLiteral(" AND W.CHK_MAN IS NOT NULL AND W.CHK_MAN <> ''"));
        if (c.approval == 2) on.add(QStringLiteral(" AND (W.CHK_MAN IS NULL OR W.CHK_MAN = '')"));
        joins.add(on);
        joins.add(QStringLiteral(" LEFT JOIN CUST D ON D.CUS_NO = W.CUS_NO"));
    }
    if (!userLine.isEmpty())
        joins.add(QStringLiteral(" LEFT JOIN TF_QEN_Z ON TF_QEN_Z.RP_ID = B.RP_ID AND TF_QEN_Z.RP_NO = B.RP_NO AND TF_QEN_Z.ITM = B.ITM"));
    if (!userHead.isEmpty()) joins.add(QStringLiteral(" LEFT JOIN MF_QEN_Z ON MF_QEN_Z.RP_ID = A.RP_ID AND MF_QEN_Z.RP_NO = A.RP_NO"));

    // The advance lines and uses of the own side, the returns by the other side; then the
    // conditions both share.
    const Sql ownLines(QStringLiteral("B.RP_ID = ? AND (B.IRP_ID = 'T' OR (COALESCE(B.IRP_ID, '') <> 'T' AND COALESCE(B.AMTN_IRP, 0) <> 0 "
                                      "AND COALESCE(B.RT_ID, '') <> 'T'))"),
                       {own});
    // A return is booked as a bill of the other side, marked RT_ID = T; for receipts, side 1, it
    // is found among the lines of side 2. No line can match both selections, as they ask for
    // different RP_ID values.
    const Sql returnLines(QStringLiteral("B.RP_ID = ? AND COALESCE(B.IRP_ID, '') <> 'T' AND COALESCE(B.AMTN_IRP, 0) <> 0 AND B.RT_ID = 'T'"),
                          {other});
    Sql where(QStringLiteral(" AND A.RP_DD >= ? AND A.RP_DD < ?"), {B, E1});
    if (c.type == 0) AddRangeCondition(where, members, QStringLiteral("B.CUS_NO"), c.rangeFrom, c.rangeTo, c.includeSubordinates);
    // The NULL test is needed because NULL <> 'T' is not true in SQL, and a use with no mark would
    // be lost.
    if (c.lineKind == 1) where.add(QStringLiteral(" AND (B.IRP_ID <> 'T' OR B.IRP_ID IS NULL)"));
    if (c.lineKind == 2) where.add(QStringLiteral(" AND B.IRP_ID = 'T'"));
    if (c.type == 3) {
        if (!c.rangeFrom.isEmpty()) where.add(QStringLiteral(" AND A.RP_NO >= ?"), {c.rangeFrom});
        // Number bounds are independent: either may be empty and leaves its end open.
        if (!c.rangeTo.isEmpty()) where.add(QStringLiteral(" AND A.RP_NO <= ?"), {c.rangeTo});
    }
    if (c.type == 1 && !c.list.trimmed().isEmpty()) where.add(AddEqualsAnyCondition(QStringLiteral("A.USR_NO"), SplitCodeList(c.list.trimmed())));
    where.add(DepartmentListSql(QStringLiteral("A.DEP"), c.departments, c.departmentMode));
    if (!currency.isEmpty()) where.add(QStringLiteral(" AND B.CUR_ID = ?"), {currency});
    where.add(QStringLiteral(" AND ")).add(UserFilterSql(ctx_, QStringLiteral("A.USR"), frame_.Tag));
    if (c.approval == 1) where.add(QStringLiteral(" AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> ''"));
    if (c.approval == 2) where.add(QStringLiteral(" AND (B.CHK_MAN IS NULL OR B.CHK_MAN = '')"));
    if (drill_.pending) {
        // The row the statistics handed over: its party (or salesman and party) and currency.
        const auto emptyOr = [&](const QString& field, const QString& value) {
            // A stored blank may be NULL or an empty string, and both count as the empty value
            // handed over.
            if (value.isEmpty()) where.add(QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(field));
            else where.add(QStringLiteral(" AND %1 = ?").arg(field), {value});
        };
        // A filled customer is already covered by the range, so a condition is added for the empty
        // one alone. For a salesman's row the party is compared in either case, because no range
        // covers it.
        if (c.type == 0 && drill_.customer.isEmpty()) emptyOr(QStringLiteral("B.CUS_NO"), QString());
        if (c.type == 1) {
            if (drill_.salesman.isEmpty()) emptyOr(QStringLiteral("A.USR_NO"), QString());
            emptyOr(QStringLiteral("B.CUS_NO"), drill_.salesmanCustomer);
        }
        if (drill_.currencyGiven) emptyOr(QStringLiteral("B.CUR_ID"), drill_.currency.trimmed());
    }

    // PostgreSQL sorts nulls last and text by its locale unless told otherwise. The "C" collation
    // compares by bytes, as SQLite does by default, so both give the same order.
    const QString text = d.engine() == Engine::PostgreSQL ? QStringLiteral(" COLLATE \"C\" NULLS FIRST") : QStringLiteral(" NULLS FIRST");
    // The order of the type over the given date, number, side, item, salesman and party columns.
    const auto orderOf = [&](const QString& dd, const QString& no, const QString& id, const QString& itm, const QString& usr,
                             const QString& cus) {
        // Number, side and item close the order, so lines of equal date and party come in the same
        // sequence each time. The first rows picked under a limit depend on that.
        const QString tail = no + text + QStringLiteral(", %1, %2").arg(id, itm);
        switch (c.type) {
        // The type's own column leads, which makes the lines of a salesman, date, number or
        // customer adjacent. makeTable relies on it when it closes a group at the first row of
        // another.
        case 1: return QStringLiteral(" ORDER BY %1%2, %3 NULLS FIRST, %4").arg(usr, text, dd, tail);
        case 2: return QStringLiteral(" ORDER BY %1 NULLS FIRST, %2").arg(dd, tail);
        case 3: return QStringLiteral(" ORDER BY %1%2, %3 NULLS FIRST, %4, %5").arg(no, text, dd, id, itm);
        default: return QStringLiteral(" ORDER BY %1%2, %3 NULLS FIRST, %4").arg(cus, text, dd, tail);
        }
    };
    const QString order = orderOf(QStringLiteral("A.RP_DD"), QStringLiteral("A.RP_NO"), QStringLiteral("B.RP_ID"), QStringLiteral("B.ITM"),
                                  QStringLiteral("A.USR_NO"), QStringLiteral("B.CUS_NO"));
    const auto bothSides = [&] {
        return Sql(QStringLiteral(" WHERE ((")).add(ownLines).add(QStringLiteral(") OR (")).add(returnLines).add(QStringLiteral("))")).add(where);
    };
    if (limit > 0) {
        // The first rows' keys sorted alone, then their lines with everything they show.
        // PostgreSQL takes the own side's lines and the other side's returns apart, so that it
        // reads and sorts the heads of the own side only, and merges the first rows of both.
        const auto firstOf = [&](const Sql& side) {
            // One key more than the limit is fetched, which lets the reader see that there is
            // more. Each half takes the full number, since the first rows may come from one side
            // alone: with a limit of 100, two halves of up to 101 keys are merged and cut to 101
            // again.
            return Sql(QStringLiteral("SELECT * FROM (SELECT B.RP_ID, B.RP_NO, B.ITM, A.RP_DD AS K_DD, A.RP_NO AS K_NO, A.USR_NO AS K_USR, "
                                      "B.CUS_NO AS K_CUS") + lines + QStringLiteral(" WHERE "))
                .add(side)
                .add(where)
                .add(order + QStringLiteral(" LIMIT ?) K"), {limit + 1});
        };
        // SQLite sorts the keys of both sides in one go; the other branch splits them.
        if (d.engine() == Engine::SQLite) {
            sql.add(FirstRowKeys(QStringLiteral("B.RP_ID, B.RP_NO, B.ITM"), Sql(lines).add(bothSides()), order, limit));
        } else {
            // UNION ALL is enough, as the halves hold different sides and share no line. The K_
            // columns are carried along so that the merged keys can be sorted as before.
            sql.add(QStringLiteral(" FROM (SELECT F.RP_ID, F.RP_NO, F.ITM FROM (")).add(firstOf(ownLines)).add(QStringLiteral(" UNION ALL "));
            sql.add(firstOf(returnLines));
            sql.add(QStringLiteral(") F") +
                        orderOf(QStringLiteral("F.K_DD"), QStringLiteral("F.K_NO"), QStringLiteral("F.RP_ID"), QStringLiteral("F.ITM"),
                                QStringLiteral("F.K_USR"), QStringLiteral("F.K_CUS")) +
                        QStringLiteral(" LIMIT ?) FK"),
                    {limit + 1});
        }
        // The keys have passed the conditions already, so the lines are fetched by key and WHERE
        // is not repeated. The further joins then touch the first rows and not the whole period.
        sql.add(QStringLiteral(" JOIN MF_QEN A ON A.RP_ID = FK.RP_ID AND A.RP_NO = FK.RP_NO JOIN TF_QEN B ON B.RP_ID = FK.RP_ID "
                               "AND B.RP_NO = FK.RP_NO AND B.ITM = FK.ITM"));
        sql.add(joins);
    } else {
        sql.add(lines);
        sql.add(joins);
        sql.add(bothSides());
    }
    // Repeated after the join to the keys, because a join promises no order of its own.
    sql.add(order);
    return sql;
}

// Runs the report in one pass over the query: conditions are checked and put in order, names are
// loaded, then rows are streamed or held. Held rows go through two more steps at the end, the
// removal of uses of cleared advances and the appending with group totals. Streamed rows leave
// nothing for those steps, so they pass through them unused.
void AdvanceDetailReport::makeTable() {
    AdvanceDetailConditions& c = conditions;
    const std::optional<ReportPeriod> period = ReadReportPeriod(ctx_, c.from, c.to, text(10003));
    if (!period) Abort();
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    // Puts the two ends of a range in order before the conditions are shown again and the query is
    // built.
    if (c.type == 0 || c.type == 3) OrderRange(c.rangeFrom, c.rangeTo);
    if (onConditionsChanged) onConditionsChanged();
    statements_ = 0;
    MMemTable& report = frame_.mainTable();
    MMemTable& heads = frame_.groupHeadTable();
    report.emptyTable();
    heads.emptyTable();
    // The hand-over is for this one run, whatever becomes of it.
    struct DrillEnd {
        // The destructor clears drill_ on every way out from here on, an abort included. It cannot
        // be cleared at the start, because rowQuery still reads it; the local copy of pending
        // serves the rest of the run.
        AdvanceDrill& d;
        ~DrillEnd() { d = AdvanceDrill(); }
    } drillEnd{drill_};
    const bool drill = drill_.pending;

    const bool ar = receipt();
    QStringList members, parents;
    const bool groups = c.type == 0 && c.includeSubordinates;
    if (groups) {
        ListCustomerGroupMembers(ctx_, members, parents, c.rangeFrom, c.rangeTo);
        ++statements_;
    }
    QHash<QString, QString> parentOf;
    // members and parents run side by side: the parent at a position belongs to the member at the
    // same one.
    for (int i = 0; i < members.size(); ++i) parentOf.insert(members[i], parents.value(i));
    // The names of the groups, in one batch before the rows are read.
    struct Party {
        QString snm, name;
    };
    QHash<QString, Party> groupNames;
    {
        // Several members share a parent, so the list is reduced to one entry per group before the
        // names are fetched.
        QStringList heads(parents.begin(), parents.end());
        heads.removeDuplicates();
        const QHash<QString, QVariantList> cust = FetchByKeys(ctx_, QStringLiteral("CUST"), QStringLiteral("CUS_NO"),
                                                              {QStringLiteral("SNM"), QStringLiteral("NAME")}, heads, statements_);
        for (const QString& h : heads)
            groupNames.insert(h, {DisplayText(ctx_, cust.value(h).value(0).toString().trimmed()),
                                  DisplayText(ctx_, cust.value(h).value(1).toString().trimmed())});
    }
    const QHash<QString, QString> staff = MasterNames(ctx_, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), ar),
                                  deps = MasterNames(ctx_, QStringLiteral("DEPT"), QStringLiteral("DEP"));
    statements_ += 2;
    writeHeadings();

    QString statusTexts[14];
    for (int i = 0; i < 14; ++i) statusTexts[i] = text(10170 + i);
    const QString advanceText = text(10161), usedText = text(10160);
    // Cleared advances are known only at the end: their uses may come before them.
    const int limit = c.listCleared ? frame_.rowLimit() : 0;
    const Sql statement = rowQuery(period->from, period->to, members, limit);
    QSqlQuery query = Database::stream(ctx_.orvData(), statement);
    ++statements_;
    const QSqlRecord columns = query.record();
    StreamedRows q(query, statement.text);
    const auto field = [&](const char* name) { return report.fieldIndex(QLatin1String(name)); };
    const int fCusUp = field("CUS_UP"), fSnm = field("CUS_SNM"), fName = field("CUS_NAME"), fDate = field("RP_DD"), fNo = field("RP_NO"),
              fIrp = field("IRP_ID"), fAmtn = field("AMTN"), fChkNo = field("Chk_No"), fDue = field("END_DD"), fSts = field("CHK_STS"),
              fSal = field("SAL_NO"), fSalName = field("SAL_NAME"), fBil = field("BIL_NO"), fDep = field("DEP"), fDepName = field("DEP_NAME"),
              fDw = field("CUS_DW"), fDwSnm = field("CUS_DW_SNM"), fRem = field("REM"), fAmt = field("AMT"), fCur = field("CUR_ID"),
              fRate = field("EXC_RTO"), fVoh = field("VOH_NO"), fCls = field("CLS_NO"), fAmtnCls = field("AMTN_CLS"),
              fAmtCls = field("AMT_CLS"), fMult = field("ISMultCus"), fRt = field("RT_ID"), fItm = field("ITM"), fGroup = field("GROUP");
    QVector<std::pair<int, int>> userFields;  // query column, result field
    // User columns are matched by name from the first one after the fixed columns; one without a
    // field of that name in the result is skipped.
    for (int i = cUserFields; i < columns.count(); ++i) {
        const int f = report.fieldIndex(columns.fieldName(i));
        if (f >= 0) userFields.push_back({i, f});
    }
    const int width = int(report.fieldDefs().size());
    const int places = ctx_.record.AmtPoint;
    const auto s = [&](int i) { return q.text(i).trimmed(); };
    // Dates repeat from row to row, so each text is parsed once and its value reused. The time of
    // day is cut off, and an empty text gives an empty value.
    QHash<QString, QVariant> dates;
    const auto dateOf = [&](int i) -> QVariant {
        const QString t = q.text(i);
        if (t.isEmpty()) return {};
        auto it = dates.constFind(t);
        if (it == dates.constEnd()) it = dates.insert(t, QDateTime(parseDateTimeText(t).date(), QTime(0, 0)));
        return *it;
    };
    ProgressPass pass(frame_.progress(), 0, 200);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);

    // The names of a party, converted once.
    QHash<QString, Party> names = groupNames;
    const auto named = [&](const QString& cus, int snm, int name) {
        // Starts from the group names loaded above, so that a parent can be shown even when it has
        // no line of its own in the query.
        auto it = names.constFind(cus);
        if (it == names.constEnd()) it = names.insert(cus, {DisplayText(ctx_, s(snm)), DisplayText(ctx_, s(name))});
        return *it;
    };
    // The row being written: packed straight into the result, or held as values.
    ResultRow out(report);
    // The put functions below write either to the packed row or to held_, so the code filling a
    // row need not know which is in use. start decides it for each row.
    QVariantList held_;
    bool holding = false;
    const auto putText = [&](int f, const QString& t) {
        if (!holding) out.text(f, t);
        else if (f >= 0) held_[f] = t;
    };
    const auto putValue = [&](int f, const QVariant& v) {
        if (!holding) out.value(f, v);
        else if (f >= 0) held_[f] = v;
    };
    const auto putDecimal = [&](int f, const Decimal& d) {
        if (!holding) out.decimal(f, d);
        else if (f >= 0) held_[f] = dec(d);
    };
    const auto party = [&](const QString& cus, int snm, int name) {
        // A group member's line stands under its group.
        const Party own = named(cus, snm, name);
        // With groups on, a line of member 1001 in group 1000 shows 1000 in CUS_UP and 1001 in
        // CUS_DW. A customer found in no group stands for itself and leaves the subordinate
        // columns empty.
        const auto p = groups ? parentOf.constFind(cus) : parentOf.constEnd();
        if (p == parentOf.constEnd()) {
            putText(fCusUp, cus);
            putText(fSnm, own.snm);
            putText(fName, own.name);
            return;
        }
        const Party up = names.value(*p);
        putText(fCusUp, *p);
        putText(fSnm, up.snm);
        putText(fName, up.name);
        putText(fDw, cus);
        putText(fDwSnm, own.snm);
    };
    const auto note = [&] {
        const QString no = s(cNote);
        if (no.isEmpty()) return;
        putText(fChkNo, no);
        putValue(fDue, dateOf(cNoteDue));
        const QString sts = s(cNoteStatus).left(1).toUpper();
        // The place of the character in this string is the number of its text: "A" stands at 10
        // and gives text 10180. The test for an empty status is needed because indexOf finds an
        // empty string at 0, which would show the first text.
        const int i = QStringLiteral("0123456789ABCD").indexOf(sts);
        if (!sts.isEmpty() && i >= 0) putText(fSts, statusTexts[i]);
    };

    // The rows go to the result as they come, unless cleared advances are looked for (their
    // uses may come first) or a hand-over wants each group's totals.
    const bool held = !c.listCleared || drill;
    struct Row {
        QVariantList values;
        QString group;
    };
    std::vector<Row> rows;
    QSet<QString> clearedAdvances, headed;
    const QString periodHead = text(10015) + u':' + PeriodHeading(c.from, c.to);
    const auto head = [&](const QString& group) {
        // One head per group, however many rows it has, and none when groups do not start pages.
        // The head is made when the first row of the group is put into the result, so a group
        // whose rows were all taken out has no head.
        if (!c.pageGroups || headed.contains(group)) return;
        headed.insert(group);
        heads.append();
        heads.setValue(QStringLiteral("GROUP"), group);
        heads.setValue(QStringLiteral("TableHead1"), c.type == 2 ? text(10015) + u':' + group : periodHead);
        QString head3;
        if (c.type == 0) {
            // party has put this customer's name into the map before the row reaches put, so the
            // lookup finds it.
            const QString snm = names.value(group).snm;
            head3 = text(10016) + u':' + group + (snm.isEmpty() ? QString() : u'(' + snm + u')');
        } else if (c.type == 1) {
            head3 = text(10002) + u':' + group + u'(' + staff.value(group, group) + u')';
        }
        heads.setValue(QStringLiteral("TableHead3"), head3.left(60));
        heads.post();
    };
    // The salesman and department of a row, with its bill, remark and voucher.
    const auto bill = [&](const QString& sal, const QString& dep) {
        putText(fSal, sal);
        putText(fSalName, staff.value(sal));
        putText(fBil, s(cBil));
        putText(fDep, dep);
        putText(fDepName, deps.value(dep));
        putText(fRem, s(cRem));
        putText(fVoh, s(cVoucher));
    };
    const auto start = [&] {
        holding = held;
        // A new list for each row, since put moves the former one into rows.
        if (held) held_ = QVariantList(width);
        else out.begin();
    };
    const auto put = [&](const QString& group) {
        if (held) {
            rows.push_back({std::move(held_), group});
            return;
        }
        head(group);
        out.end();
    };
    report.disableControls();
    int read = 0;
    while (q.next()) {
        // Tested before the row is counted, so the extra row fetched beyond the limit is noticed
        // but not written.
        if (frame_.pastRowLimit(read + 1)) break;
        ++read;
        if (!pass.step(progressText + s(cNo))) Abort();
        const bool advance = s(cIrp).compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
        const bool multi = s(cMult) == u"T";
        const Decimal whole = q.decimal(cWholeN);
        if (!c.listCleared) {
            // Cleared in full within the period: left out, and so are its uses.
            const Decimal clearedAmount = q.decimal(cCleared);
            // An advance of 1000 with 1000 cleared in the period is skipped together with its
            // batch row; with 600 cleared it stays, at its whole amount. Both sides are rounded
            // first, so fractions below the company's decimals do not keep it in. The zero test
            // keeps a line without an amount from matching a cleared amount of zero.
            if (!whole.round(places).isZero() && whole.round(places) == clearedAmount.round(places)) {
                // The same key as in the join CL: the batch write-off number for a multi-party
                // advance, otherwise its own number. The uses name their advance by it.
                clearedAdvances.insert(multi ? s(cCls) : s(cNo));
                continue;
            }
        }
        // The group follows the type: salesman, first ten characters of the date, number or
        // customer. With subordinates it is still the line's own customer, not the parent shown in
        // CUS_UP, so pages and totals go by member.
        const QString group = c.type == 1 ? s(cSal) : c.type == 2 ? s(cDate).left(10) : c.type == 3 ? s(cNo) : s(cCus);
        const QString cur = s(cCur), sal = s(cSal), dep = s(cDep);
        start();
        if (c.pageGroups) putText(fGroup, group);
        putValue(fDate, dateOf(cDate));
        party(s(cCus), cSnm, cName);
        putText(fIrp, advance ? advanceText : usedText);
        putText(fCur, cur);
        putDecimal(fRate, q.decimal(cRate));
        // An advance fills RP_NO and the advance amounts, a use or return CLS_NO and the cleared
        // amounts. The other pair stays empty, so the two sums do not mix. Currency amounts are
        // left out when the line has no currency.
        if (advance) {
            putText(fNo, s(cNo));
            putDecimal(fAmtn, whole);
            if (!cur.isEmpty()) putDecimal(fAmt, q.decimal(cWholeF));
        } else {
            // A use by a bill of the own side, a return (signed the other way) by the other side.
            const bool returned = s(cRt) == u"T";
            // A return of 200 is shown as -200, so it lowers the cleared total instead of raising
            // it.
            const Decimal sign = returned ? Decimal(-1) : Decimal(1);
            putText(fRt, s(cRt));
            putText(fCls, s(cNo));
            putDecimal(fAmtnCls, sign * q.decimal(cUseN));
            if (!cur.isEmpty()) putDecimal(fAmtCls, sign * q.decimal(cUseF));
        }
        note();
        bill(sal, dep);
        putText(fMult, s(cMult));
        putValue(fItm, q.integer(cItm));
        for (const auto& [column, f] : userFields) putValue(f, q.value(column));
        put(group);
        const QString batch = s(cBatch);
        // Empty when the line names no batch write-off, when that one failed the conditions of the
        // join, or when batches were not joined.
        if (batch.isEmpty()) continue;
        // The batch write-off that took the line over.
        start();
        // Keeps the group of the advance line and not its own party or salesman, so it stands
        // directly under that line and inside the same total.
        if (c.pageGroups) putText(fGroup, group);
        putValue(fDate, dateOf(cBatchDate));
        party(s(cBatchCus), cBatchSnm, cBatchName);
        putText(fIrp, usedText);
        putText(fCur, s(cBatchCur));
        putDecimal(fRate, q.decimal(cBatchRate));
        putDecimal(fAmtnCls, q.decimal(cLineClsN));
        // Whether a currency amount is shown depends on the currency of the advance line, because
        // the amount cleared comes from that line too.
        if (!cur.isEmpty()) putDecimal(fAmtCls, q.decimal(cLineClsF));
        note();
        const QString batchSal = s(cBatchSal), batchDep = s(cBatchDep);
        bill(batchSal, batchDep);
        putText(fCls, s(cCls));
        putText(fMult, s(cMult));
        putValue(fItm, q.integer(cItm));
        put(group);
    }
    // Ends the streamed result before another statement is run on the same connection.
    query = QSqlQuery();

    if (!clearedAdvances.isEmpty()) {
        // The lines of the period that used a cleared advance go with it.
        QSet<QString> uses;
        // Both sides are asked for, since a return is a bill of the other side. The result lines
        // do not say which advance they used, so TF_QEN1 is read for it: number and item on one
        // side, the advance on the other. The separator keeps number "12" with item 3 apart from
        // number "1" with item 23.
        QSqlQuery u = Database::stream(
            ctx_.orvData(),
            Sql(QStringLiteral("SELECT Q.RP_NO, Q.ITM, Q.IRP_NO FROM TF_QEN1 Q WHERE Q.RP_ID = ? AND EXISTS (SELECT 1 FROM MF_QEN A "
                               "WHERE A.RP_ID IN (?, ?) AND A.RP_NO = Q.RP_NO AND A.RP_DD >= ? AND A.RP_DD < ?)"),
                {ar ? QStringLiteral("1") : QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"), at(period->from),
                 at(period->to.addDays(1))}));
        ++statements_;
        while (u.next())
            if (clearedAdvances.contains(u.value(2).toString().trimmed()))
                uses.insert(u.value(0).toString().trimmed() + u'\x1f' + QString::number(u.value(1).toInt()));
        // Compared by CLS_NO, where a use carries its own bill number. Advance lines have no
        // CLS_NO and so do not match a use.
        std::erase_if(rows, [&](const Row& r) {
            return uses.contains(r.values[fCls].toString() + u'\x1f' + QString::number(r.values[fItm].toInt()));
        });
    }

    // A hand-over puts its group's totals under each group.
    const QString total = text(10162);
    Decimal sums[4];
    const int sumFields[4] = {fAmtn, fAmt, fAmtnCls, fAmtCls};
    for (size_t i = 0; i < rows.size(); ++i) {
        QVariantList& r = rows[i].values;
        // Read before the row is moved into the result below, after which its values are gone.
        for (int k = 0; k < 4; ++k) sums[k] += Decimal::fromVariant(r[sumFields[k]]);
        const QString group = rows[i].group;
        head(group);
        report.appendRow(std::move(r));
        // A group ends at the last row or where the next row belongs to another one. Rows of 100
        // and 50 for one customer give a total row of 150 after the second, and the sums start
        // again from zero. Without a hand-over the sums are built but not written.
        if (drill && (i + 1 == rows.size() || rows[i + 1].group != group)) {
            QVariantList t(width);
            t[fIrp] = total;
            for (int k = 0; k < 4; ++k) t[sumFields[k]] = dec(sums[k]);
            report.appendRow(std::move(t));
            for (Decimal& d : sums) d = Decimal();
        }
    }
    report.first();
    report.enableControls();
}

void AdvanceDetailReport::writeHeadings() {
    const AdvanceDetailConditions& c = conditions;
    frame_.setHeading(1, text(10015) + u':' + PeriodHeading(c.from, c.to));
    // Stays empty for types 2 and 3, and setting it regardless clears the heading an earlier run
    // of another type left behind.
    QString line;
    if (c.type == 0)
        line = text(10016) + u':' +
               FormatCodeAndName(ctx_, sharedTables(ctx_).table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.rangeFrom, c.rangeTo);
    else if (c.type == 1)
        line = text(10002) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.list);
    frame_.setHeading(3, line);
}

std::optional<std::pair<QString, QString>> AdvanceDetailReport::drillTarget(const QString& field) const {
    // The cast is there because mainTable is not const; the table is just read.
    const MMemTable& t = const_cast<AdvanceDetailReport*>(this)->frame_.mainTable();
    if (t.isEmpty()) return std::nullopt;
    const QString f = field.toUpper();
    const auto value = [&](const char* name) { return t.asString(QLatin1String(name)).trimmed(); };
    const bool ar = receipt(), multi = value("ISMultCus") == u"T", returned = value("RT_ID") == u"T";
    QString kind, number;
    if (f == u"RP_NO") {
        // The bill kind depends on the side and on whether the advance was shared by several
        // parties: DR or RT for receipts, DP or PT for payments.
        kind = ar ? (multi ? "DR" : "RT") : (multi ? "DP" : "PT");
        number = value("RP_NO");
    } else if (f == u"BIL_NO") {
        number = value("BIL_NO");
        // The kind is part of the bill number itself, its first two characters.
        kind = number.left(2);
    } else if (f == u"VOH_NO") {
        kind = QStringLiteral("MK");
        number = value("VOH_NO");
    } else if (f == u"CHK_NO") {
        kind = ar ? QStringLiteral("CK") : QStringLiteral("P0");
        number = value("Chk_No");
    } else if (f == u"CLS_NO") {
        // The batch write-off of a multi-party line; else the bill that used or returned it.
        if (multi) kind = ar ? "CR" : "CP";
        else kind = ar ? (returned ? "PT" : "RT") : (returned ? "RT" : "PT");
        // Without the multi-party mark, a return leads to the other side's kind: on the receipt
        // side a use opens as RT and a return as PT, on the payment side the reverse.
        number = value("CLS_NO");
    } else {
        return std::nullopt;
    }
    // An empty cell leads nowhere, which also covers the total rows, whose number columns are not
    // filled.
    if (number.isEmpty()) return std::nullopt;
    return std::pair{kind, number};
}

}  // namespace qen
