/*
 * Builds a list of receipt or payment lines in which each non-zero amount of the chosen kinds
 * becomes a row of its own, for any of several sortings. Settings and dialog controls fill the
 * conditions; lineQuery turns them into one statement, and makeTable streams its rows into the
 * frame's table, folding the rows of one amount together and adding up totals per kind. The result
 * fields must be defined before a run, and the sort order, the select list and the reading loop
 * depend on each other. Changing the type clears the range and list conditions, which the types
 * share.
 */
#include "receiptreports/ReceiptDetail.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "ResultRow.h"
#include "StreamedRows.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/Rights.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

// The resource set of the receipt window. setText reads it on the payment side too, so the kind
// names and type texts are the same in both windows.
const QString kAE = QStringLiteral("QENAE");

// The amount columns of each kind, local and bill currency; kind 3 is the five notes.
QStringList localFields(int kind) {
    // The names here carry the local prefix AMTN_; kindColumns derives the bill currency names
    // from them. An unexpected kind falls to the other accounts, but the callers pass only what
    // AmountKindsOf let through, 1 to 6.
    switch (kind) {
    case 1: return {QStringLiteral("AMTN_BC")};
    case 2: return {QStringLiteral("AMTN_BB")};
    case 3: return {QStringLiteral("AMTN_CHK1"), QStringLiteral("AMTN_CHK2"), QStringLiteral("AMTN_CHK3"), QStringLiteral("AMTN_CHK4"),
                    QStringLiteral("AMTN_CHK5")};
    case 4: return {QStringLiteral("AMTN_IRP")};
    case 5: return {QStringLiteral("AMTN_ARP")};
    default: return {QStringLiteral("AMTN_OTHER")};
    }
}

// One amount column of the chosen kinds, in their order: its place in the CASE of the rows.
struct KindColumn {
    // Kind 1 to 6 as the user types it, not the place: with the kinds "3;1" the first five columns
    // have kind 3 and the sixth has kind 1.
    int kind;
    int note;  // 1..5 for the note columns, 0 otherwise
    // Both names share their suffix, for example AMTN_CHK2 and AMT_CHK2. They are bare field
    // names; lineColumn adds the table alias.
    QString local, bill;
};
QVector<KindColumn> kindColumns(const QVector<int>& kinds) {
    // For the kinds "1;3" this gives six columns: AMTN_BC at place 1 and the five notes at places
    // 2 to 6. Places count from 1 in the SQL, so place P is element P - 1 here. The statement and
    // the reading loop each build this list and must do so from the same kinds.
    QVector<KindColumn> out;
    for (int k : kinds) {
        const QStringList f = localFields(k);
        for (int i = 0; i < f.size(); ++i) {
            QString bill = f[i];
            bill.replace(QStringLiteral("AMTN_"), QStringLiteral("AMT_"));
            out.push_back({k, k == 3 ? i + 1 : 0, f[i], bill});
        }
    }
    return out;
}

// The SQL of a column of the line B (other accounts come from the sums O).
QString lineColumn(const QString& field) {
    // The two OTHER names are not columns of B. They stand for the summed columns of the join O,
    // which lineQuery adds only when kind 6 is chosen.
    if (field == u"AMTN_OTHER") return QStringLiteral("O.AMTN");
    if (field == u"AMT_OTHER") return QStringLiteral("O.AMT");
    return QStringLiteral("B.") + field;
}

// One result field as the tables below list it. The place in the list matters as well, because
// defineResultFields derives the number of the label text from it.
struct Column {
    const char* name;
    FieldType type;
    int size;
};
// The result fields; the payment list differs from position 21 on (see fieldsOf).
const Column kHead[] = {
    {"CUS_UP", FieldType::String, 12},   {"CUS_SNM", FieldType::String, 30}, {"CUS_NAME", FieldType::String, 50},
    {"RP_DD", FieldType::DateTime, 0},   {"RP_NO", FieldType::String, 10},   {"IRP_ID", FieldType::String, 20},
    {"AMTN_TYPE", FieldType::String, 20}, {"AMTN", FieldType::Decimal, 0},   {"Chk_No", FieldType::String, 10},
    {"END_DD", FieldType::DateTime, 0},  {"CHK_STS", FieldType::String, 20}, {"SAL_NO", FieldType::String, 12},
    {"SAL_NAME", FieldType::String, 40}, {"BIL_NO", FieldType::String, 10},  {"CUS_ADR", FieldType::String, 50},
    {"DEP", FieldType::String, 4},       {"DEP_NAME", FieldType::String, 20}, {"CUS_DW", FieldType::String, 12},
    {"CUS_DW_SNM", FieldType::String, 30}, {"REM", FieldType::String, 50},   {"AMT", FieldType::Decimal, 0},
};
// These fields start at position 21, after the 21 of the head. Inserting one before MAK_NO would
// shift that field to another label text; the others here take their labels by name.
const Column kReceiptTail[] = {
    {"CHK_MAN", FieldType::String, 10},   {"CHK_MAN_NAME", FieldType::String, 10}, {"MAK_NO", FieldType::String, 10},
    {"CUR_ID", FieldType::String, 4},     {"CUR_NAME", FieldType::String, 20},     {"Exc_Rto", FieldType::Decimal, 0},
    {"BodyBIL", FieldType::String, 200},  {"ISMULTCUS", FieldType::String, 1},     {"INV_NO", FieldType::String, 200},
    {"BAT_NO", FieldType::String, 20},    {"BAT_NO_NAME", FieldType::String, 30},  {"ID_Code", FieldType::String, 30},
    {"VOH_NO", FieldType::String, 10},    {"IDX_NO", FieldType::String, 10},       {"IDX_NAME", FieldType::String, 50},
};
// Has no IDX_NO and IDX_NAME but adds CUS_ID_Code, so makeTable checks the index of those fields
// before it writes them.
const Column kPaymentTail[] = {
    {"MAK_NO", FieldType::String, 10},    {"CHK_MAN", FieldType::String, 10},      {"CHK_MAN_NAME", FieldType::String, 10},
    {"CUR_ID", FieldType::String, 4},     {"CUR_NAME", FieldType::String, 20},     {"EXC_RTO", FieldType::Decimal, 0},
    {"BodyBIL", FieldType::String, 200},  {"ISMULTCUS", FieldType::String, 1},     {"INV_NO", FieldType::String, 200},
    {"BAT_NO", FieldType::String, 20},    {"BAT_NO_NAME", FieldType::String, 30},  {"ID_Code", FieldType::String, 30},
    {"VOH_NO", FieldType::String, 10},    {"CUS_ID_Code", FieldType::String, 30},
};

// What a report type decides: the visible columns, the key columns and the ORDER BY.
struct TypeLayout {
    QStringList columns, keys;
    const char* order;  // of the lines (P is the kind's place)
};
// The order strings are cut apart at ", " by lineQuery, so every part must be a plain column
// followed by a comma and one blank. Each order also has to contain A.RP_NO, B.ITM and K.P:
// together they identify a row, and makeTable relies on the joined rows of one amount being
// adjacent.
TypeLayout layoutOf(int type, bool subordinates) {
    const QStringList tail{"IRP_ID", "AMTN_TYPE", "AMTN", "AMT", "Chk_No", "END_DD", "CHK_STS"};
    switch (type) {
    case 1: return {QStringList{"SAL_NAME", "RP_DD", "CUS_SNM", "RP_NO"} + tail, {"SAL_NO", "SAL_NAME", "RP_DD"}, "A.USR_NO, A.RP_DD, A.RP_NO, B.ITM, K.P"};
    case 2: return {QStringList{"RP_DD", "RP_NO", "CUS_SNM"} + tail + QStringList{"SAL_NAME"}, {"RP_DD", "RP_NO"}, "A.RP_DD, A.RP_NO, B.ITM, K.P"};
    // Sorting by the place first keeps each kind together, in the sequence the user typed the
    // kinds; the five note places are neighbours and so form one block under the same kind text.
    case 3:
        return {{"AMTN_TYPE", "RP_DD", "RP_NO", "IRP_ID", "CUS_SNM", "AMTN", "AMT", "Chk_No", "END_DD", "CHK_STS", "SAL_NAME"},
                {"AMTN_TYPE", "RP_DD"},
                "K.P, A.RP_DD, A.RP_NO, B.ITM"};
    case 4: return {QStringList{"CHK_MAN_NAME", "RP_NO", "RP_DD", "CUS_SNM"} + tail, {"CHK_MAN", "CHK_MAN_NAME", "RP_NO"}, "B.CHK_MAN, A.RP_NO, B.ITM, K.P"};
    case 5:
        return {QStringList{"BAT_NO_NAME", "RP_DD", "CUS_SNM", "RP_NO"} + tail + QStringList{"SAL_NAME"}, {"BAT_NO", "BAT_NO_NAME", "RP_DD"},
                "B.BAT_NO, A.RP_DD, A.RP_NO, B.ITM, K.P"};
    case 6: return {QStringList{"IDX_NAME", "RP_DD", "CUS_SNM", "RP_NO"} + tail, {"IDX_NO", "IDX_NAME", "RP_DD"}, "B.IDX_NO, A.RP_DD, A.RP_NO, B.ITM, K.P"};
    case 7: return {QStringList{"RP_NO", "RP_DD", "CUS_SNM"} + tail + QStringList{"SAL_NAME"}, {"RP_NO", "RP_DD"}, "A.RP_NO, A.RP_DD, B.ITM, K.P"};
    // Type 0, by customer. CUS_UP is not a column here but a mark that lineQuery replaces by the
    // group head or the customer itself.
    default: {
        QStringList c{"CUS_SNM", "RP_DD"};
        if (subordinates) c << "CUS_DW_SNM";
        return {c + QStringList{"RP_NO"} + tail + QStringList{"SAL_NAME"}, {"CUS_UP", "CUS_SNM", "RP_DD"}, "CUS_UP, A.RP_DD, A.RP_NO, B.ITM, K.P"};
    }
    }
}

// Midnight at the start of the day, as the bounds of the period need it.
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// ---------------------------------------------------------------- kinds and settings

std::optional<QVector<int>> AmountKindsOf(const QString& list) {
    // Reads a list such as "1; 3;" into {1, 3}, keeping the typed sequence. Empty pieces are
    // skipped, so a blank text gives an empty list and not a failure; the callers decide what an
    // empty list means.
    QVector<int> kinds;
    for (const QString& piece : list.split(u';')) {
        const QString p = piece.trimmed();
        if (p.isEmpty()) continue;
        // Only a single digit from 1 to 6 passes; "12" or "7" makes the whole list invalid, not
        // just the piece.
        if (p.size() != 1 || p[0] < u'1' || p[0] > u'6') return std::nullopt;
        const int k = p[0].unicode() - u'0';
        // A repeated kind is refused because it would get a second set of places, and its amounts
        // would then be listed and added twice.
        if (kinds.contains(k)) return std::nullopt;
        kinds << k;
    }
    return kinds;
}

QString DefaultAmountKinds(const TCompanyRecord& company) {
    // Kinds 4 and 5 are offered by default only where the company record shows the extras. This is
    // just the preset; the user may still type them.
    return company.ShowExtras ? QStringLiteral("1;2;3;4;5;6") : QStringLiteral("1;2;3;6");
}

QString ReceiptDetailSettingsText(const ReceiptDetailConditions& c) {
    // The sequence is the storage format: ReadReceiptDetailSettings picks the fields by these
    // positions. The currency stands last because it is the one field whose commas are restored on
    // reading, so a new field cannot simply be appended after it.
    return QStringList{QString::number(c.type),
                       QString::number(c.approval),
                       DepartmentsForMode(c.departments.trimmed(), c.departmentMode),
                       QString::number(c.departmentMode),
                       c.kinds.trimmed(),
                       QString::number(c.lineKind),
                       flag(c.includeSubordinates),
                       c.currency}
        .join(u',');
}

void ReadReceiptDetailSettings(const QString& text, int type, const QString& defaultKinds, ReceiptDetailConditions& c) {
    c.type = type;
    const ReceiptDetailConditions d;
    // A text without a comma holds no saved settings; the kinds then come from the company's
    // default, which the plain defaults of the structure do not know.
    if (!text.contains(u',')) {
        c.departments = d.departments;
        c.departmentMode = d.departmentMode;
        c.kinds = defaultKinds;
        c.lineKind = d.lineKind;
        c.includeSubordinates = d.includeSubordinates;
        return;
    }
    const SettingsFields f(text);
    c.approval = f.number(1, 2, d.approval);
    c.departments = f.at(2).isEmpty() ? d.departments : f.at(2);
    c.departmentMode = f.number(3, 1, d.departmentMode);
    c.kinds = f.at(4);
    c.lineKind = f.number(5, 2, d.lineKind);
    c.includeSubordinates = f.at(6) == u"1";
    // Everything from the eighth field on belongs to the currency: a text that ends in "A,B" was
    // split into two fields and is joined to "A,B" again. Settings with fewer than eight fields
    // give an empty currency.
    c.currency = f.fields.size() > 7 ? QStringList(f.fields.mid(7)).join(u',') : QString();
}

QStringList ReceiptSummaryLines(const KindTotal (&kinds)[6]) {
    // Four lines: a rule, kinds 1 to 3, kinds 4 to 6, and a rule again. A kind without a total
    // leaves its cell blank but still 24 wide, so the cells after it keep their place.
    const QString rule(70, u'=');
    const auto entry = [&](int k) {
        const KindTotal& t = kinds[k - 1];
        if (!t.total) return QString();
        return t.name + (k == 1 || k == 3 ? QStringLiteral("    :") : QStringLiteral(":")) + t.total->toString();
    };
    // Blanks up to 24 bytes; a character beyond ASCII takes two.
    const auto padded = [](const QString& s) {
        // A name of two Chinese characters with "    :" and the total 100 counts 4 + 5 + 3 = 12,
        // so 12 blanks follow. A longer entry is not cut and pushes the next ones to the right.
        int bytes = 0;
        for (QChar ch : s) bytes += ch.unicode() < 0x80 ? 1 : 2;
        return bytes >= 24 ? s : s + QString(24 - bytes, u' ');
    };
    return {rule, padded(entry(1)) + padded(entry(2)) + padded(entry(3)), padded(entry(4)) + padded(entry(5)) + padded(entry(6)), rule};
}

// ---------------------------------------------------------------- the report

ReceiptDetailReport::ReceiptDetailReport(CompanyContext& ctx, ReceiptSide side, QObject* parent)
    : FrameReport(ctx, side == ReceiptSide::Receipt ? "QENAE" : "QENBE", parent), side_(side) {
    // side_ is already set by the initializer list, so receipt() and rightsCode() can be used from
    // here on.
    const bool ar = receipt();
    frame_.ProgramCode = rightsCode();
    frame_.FirstRows = TFunctionButtons::kFirstRows;
    frame_.ReportTypeID = 10061;
    frame_.ReportTypeCount = typeCount();
    frame_.F2LabelsID = 10021;
    frame_.F12SwitchTable = {QStringLiteral("SAL_NO;SAL_NAME"), QStringLiteral("CUS_NO;CUS_NAME"), QStringLiteral("DEP;DEP_NAME"),
                             QStringLiteral("RP_NO;BIL_NO")};
    if (ar) frame_.F12SwitchTable << QStringLiteral("IDX_NO;IDX_NAME");
    // The tables of user-defined fields. lineQuery joins just these per side: line and write-off
    // fields for receipts, head and line fields for payments. A table added here needs its join
    // there as well.
    frame_.AddToFldInfoTable = ar ? QStringList{QStringLiteral("ORVDATA,TF_QEN_Z"), QStringLiteral("ORVDATA,TC_QEN_Z")}
                                  : QStringList{QStringLiteral("ORVDATA,MF_QEN_Z"), QStringLiteral("ORVDATA,TF_QEN_Z")};
    if (ar) {
        frame_.HasCaptionWidth = 86;
        frame_.HasNoCaptionWidth = 40;
    }
    // The last part of each entry is the control name that initValue and returnUser compare with;
    // renaming one here cuts the control off from its condition.
    frame_.F2LabelToolFunctionID = {QStringLiteral("1.部門,Tedit,BTNDEP,ED_DEP"),     QStringLiteral("2.部門,TComboBox,COMBODEP"),
                                    QStringLiteral("3.款別,Tedit,BTNAMTN,ED_AMTN"),   QStringLiteral("4.類別,TComboBox,COMBOTYPE"),
                                    QStringLiteral("5.含下屬客戶,TCheckBox,INCLUDESON"), QStringLiteral("6.審核列示,TCOMBOBOX,COMBOCHK"),
                                    QStringLiteral("7.幣別,TEDIT,CURIDQWIN,CUR_EDIT")};
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior, fbNext,
                              fbLast, fbClose});
    // Presets the kinds, so that a run without loaded settings already follows the company's
    // default.
    conditions.kinds = DefaultAmountKinds(ctx.record);
}

QString ReceiptDetailReport::rightsCode() const { return receipt() ? QStringLiteral("UAE") : QStringLiteral("UBE"); }
QString ReceiptDetailReport::setText(int number) const { return LoadFormStr(ctx_, kAE, number); }
QString ReceiptDetailReport::windowCaption() const {
    return text(10000) + u'(' + frame_.typeCaption(conditions.type) + u')';
}

QString ReceiptDetailReport::kindName(int kind) const {
    // The texts are the kind's digit, a separator and the name.
    const QString t = setText(10040 + kind);
    // A text such as "1.X" gives "X"; one of two characters or fewer has no name part and gives an
    // empty name.
    return t.size() > 2 ? t.mid(2).trimmed() : QString();
}

void ReceiptDetailReport::loadUserData(const QString& text, int type) {
    ReadReceiptDetailSettings(text, type, DefaultAmountKinds(ctx_.record), conditions);
}

void ReceiptDetailReport::saveUserData(QString& text) {
    // The conditions themselves are brought in line with the department mode too, so the running
    // report and the saved text agree.
    conditions.departments = DepartmentsForMode(conditions.departments, conditions.departmentMode);
    text = ReceiptDetailSettingsText(conditions);
}

// ---------------------------------------------------------------- fields and views

void ReceiptDetailReport::show() {
    // The table has to exist before a run, since makeTable looks up its fields by name in it.
    defineResultFields();
    layoutType();
}

void ReceiptDetailReport::defineResultFields() {
    MMemTable& t = frame_.mainTable();
    // The table is rebuilt from nothing on each call: closed, emptied of fields, filled in list
    // order, then opened once the frame has added its user fields.
    t.close();
    t.clearFields();
    const bool ar = receipt();
    const auto label = [&](const QString& name, int position) {
        // The labels of the shared columns are those of the receipt list.
        static const QHash<QString, std::pair<const char*, int>> others = {
            {"CHK_MAN", {"INVBG", 10205}},  {"CHK_MAN_NAME", {"INVBG", 10206}}, {"CUR_ID", {"QENAE", 19010}},
            {"CUR_NAME", {"QENAE", 19011}}, {"EXC_RTO", {"QENAE", 19012}},      {"BODYBIL", {"QENAE", 10121}},
            {"ISMULTCUS", {"QENAE", 10122}}, {"INV_NO", {"QENAE", 10011}},      {"BAT_NO", {"QENAF", 10087}},
            {"BAT_NO_NAME", {"QENAF", 10088}}, {"ID_CODE", {"QENDE", 12025}},   {"VOH_NO", {"ACCAB", 11007}},
            {"IDX_NO", {"QENAE", 15001}},   {"IDX_NAME", {"QENAE", 15002}},
        };
        // Labels are searched by upper-case name first, so "Exc_Rto" and "EXC_RTO" find the same
        // text. Only a name without an entry falls back to the position, for example CUS_UP at 0
        // to text 10100.
        const auto it = others.constFind(name.toUpper());
        if (it != others.constEnd()) return LoadFormResourceStr(ctx_, QLatin1String(it->first), it->second);
        if (!ar && name == u"MAK_NO") return text(10121);
        if (!ar && name == u"CUS_ID_Code") return text(14500);
        return text(10100 + position);
    };
    int position = 0;
    const auto add = [&](const Column& c) {
        // position goes up for every field, including those labelled by name, so it stays the
        // field's place in the whole list.
        FieldDef f{QLatin1String(c.name), c.type, c.size, label(QLatin1String(c.name), position++)};
        f = ReportField(ctx_.record, f);
        const QString n = f.name.toUpper();
        if (n == u"IRP_ID" || n == u"AMTN_TYPE" || n == u"CHK_STS") f.displayWidth = 8;
        if (n == u"REM" || n == u"BAT_NO_NAME") f.displayWidth = 20;
        if (n == u"EXC_RTO") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::Rate);
        if (n == u"AMT") f.displayFormat = KindNumberFormat(ctx_.record, ColumnKind::CurrencyAmount);
        t.addField(f);
    };
    for (const Column& c : kHead) add(c);
    if (ar)
        for (const Column& c : kReceiptTail) add(c);
    else
        for (const Column& c : kPaymentTail) add(c);
    frame_.TableAddFields(t);
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

void ReceiptDetailReport::selectType(int type) {
    // Compared before the new type is stored; choosing the same type again does not ask for a
    // rebuild.
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    // The range and the list are shared by all types and hold customers, batches, numbers or
    // people depending on the type. Kept over a change, a customer code would be applied as a
    // batch number.
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    conditions.list.clear();
    layoutType();
    if (onConditionsChanged) onConditionsChanged();
}

void ReceiptDetailReport::layoutType() {
    // Depends on the type and, for type 0, on the subordinates switch, which adds the member's
    // name column. It is therefore called again whenever either of them changes.
    const TypeLayout l = layoutOf(conditions.type, conditions.includeSubordinates);
    frame_.setColumnOrder(l.columns);
    frame_.setKeyColumns(l.keys);
    frame_.setSumColumns(1, {QStringLiteral("AMTN")});
    frame_.setSumColumns(2, {QStringLiteral("AMTN")});
    if (onLayoutChanged) onLayoutChanged();
}

ReceiptDetailReport::Panel ReceiptDetailReport::panel() const {
    // Which input the host shows for the range or list condition. Type 4 also depends on the
    // approval choice: with unapproved lines only there is no approver to pick.
    switch (conditions.type) {
    case 0: return Panel::CustomerRange;
    case 1: return Panel::Salesmen;
    case 4: return conditions.approval == 2 ? Panel::None : Panel::Approvers;
    case 5: return Panel::BatchRange;
    case 6: return Panel::IndexRange;
    case 7: return Panel::NumberRange;
    default: return Panel::None;
    }
}

QString ReceiptDetailReport::panelLabel() const {
    switch (panel()) {
    case Panel::CustomerRange: return text(10001);
    case Panel::Salesmen: return text(10002);
    case Panel::Approvers: return text(10004);
    case Panel::BatchRange: return text(10005);
    case Panel::IndexRange: return text(10006);
    case Panel::NumberRange: return setText(10085);
    case Panel::None: break;
    }
    return {};
}

// ---------------------------------------------------------------- the condition dialog

void ReceiptDetailReport::initValue(DialogControl& c, const QString&) {
    // The helper answers true when the control was one of the department's, and then nothing is
    // left to do.
    if (InitDepartmentControl(frame_, c, conditions.departments, conditions.departmentMode)) return;
    if (c.is(QStringLiteral("ED_AMTN"))) {
        c.text = conditions.kinds;
    } else if (c.is(QStringLiteral("COMBOTYPE"))) {
        c.items = QStringList{setText(13001), setText(13002), setText(13003)};
        c.itemIndex = conditions.lineKind;
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        c.checked = conditions.includeSubordinates;
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        c.items = QStringList{text(14000), text(14001), text(14002)};
        c.itemIndex = conditions.approval;
    } else if (c.is(QStringLiteral("CUR_EDIT"))) {
        c.text = conditions.currency;
    }
}

void ReceiptDetailReport::checkControl(const QString& name, bool& refuse) {
    // The amount kinds are digits 1 to 6, each once.
    if (name.compare(QLatin1String("ED_AMTN"), Qt::CaseInsensitive) != 0) return;
    // The text is checked in the control, before returnUser stores it. Blank text passes here and
    // means all six kinds at the run.
    const DialogControl* c = frame_.dialogControl(name);
    if (c && !AmountKindsOf(c->text)) {
        MessageDlg(LoadFormStr(ctx_, kAE, 19002).arg(c->text), MsgDlgType::Information, mbOK);
        refuse = true;
    }
}

void ReceiptDetailReport::returnUser(DialogControl& c, const QString&) {
    // The old value is kept to tell whether the switch really changed; only then are the columns
    // laid out again.
    const bool subordinates = conditions.includeSubordinates;
    if (ReturnDepartmentControl(c, conditions.departments, conditions.departmentMode)) return;
    if (c.is(QStringLiteral("ED_AMTN"))) {
        conditions.kinds = c.text.trimmed();
    } else if (c.is(QStringLiteral("COMBOTYPE"))) {
        // A combo box without a selection has index -1, which becomes 0 here.
        conditions.lineKind = qBound(0, c.itemIndex, 2);
    } else if (c.is(QStringLiteral("INCLUDESON"))) {
        conditions.includeSubordinates = c.checked;
        if (subordinates != c.checked) layoutType();
    } else if (c.is(QStringLiteral("COMBOCHK"))) {
        conditions.approval = qBound(0, c.itemIndex, 2);
        // The approver view shows its list for all and approved lines only.
        if (onLayoutChanged) onLayoutChanged();
    } else if (c.is(QStringLiteral("CUR_EDIT"))) {
        conditions.currency = c.text;
    }
}

// ---------------------------------------------------------------- the run

Sql ReceiptDetailReport::lineQuery(const QDate& from, const QDate& to, const QVector<int>& kinds, const QStringList& members) {
    // Builds the text and its values side by side. The placeholders are positional, so each piece
    // must be added together with its own values and in the sequence in which the pieces stand in
    // the final text.
    const ReceiptDetailConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    const bool ar = receipt();
    const QString side = ar ? QStringLiteral("1") : QStringLiteral("2");
    const QVector<KindColumn> cols = kindColumns(kinds);
    // Groups matter to type 0 only. Without them the customer of the line is its own head, and
    // neither the join M nor D exists, so the columns that would read them are NULL.
    const bool groups = c.type == 0 && c.includeSubordinates;
    const bool notes = kinds.contains(3);
    const bool others = kinds.contains(6);

    // The kind's place P of a row, and what each place shows.
    const auto byPlace = [&](const std::function<QString(const KindColumn&)>& of) {
        // For the kinds "1;3" the local amount becomes CASE K.P WHEN 1 THEN B.AMTN_BC WHEN 2 THEN
        // B.AMTN_CHK1 and so on up to WHEN 6 for the fifth note. One line crossed with six places
        // thus shows a different column in each of its rows.
        QString s = QStringLiteral("CASE K.P");
        for (int i = 0; i < cols.size(); ++i) s += QStringLiteral(" WHEN %1 THEN %2").arg(i + 1).arg(of(cols[i]));
        return s + QStringLiteral(" END");
    };
    const QString amount = byPlace([](const KindColumn& k) { return lineColumn(k.local); });
    const QString billAmount = byPlace([](const KindColumn& k) { return lineColumn(k.bill); });
    const QString noteNo = byPlace([](const KindColumn& k) { return k.note ? QStringLiteral("B.CHK%1_NO").arg(k.note) : QStringLiteral("NULL"); });
    // The first place of a line whose amount is not zero: its row names the source bills.
    QString firstPlace = QStringLiteral("CASE");
    // A line with nothing in AMTN_BC and 50 in the first note gives 2 for the kinds "1;3". The
    // write-off joins compare K.P with this, so a line with several amounts does not repeat its
    // source bills on each row.
    for (int i = 0; i < cols.size(); ++i) firstPlace += QStringLiteral(" WHEN %1 <> 0 THEN %2").arg(lineColumn(cols[i].local)).arg(i + 1);
    firstPlace += QStringLiteral(" END");
    // The places K (P): a VALUES list on PostgreSQL, which the planner counts as many rows as it
    // has (a union of one-row selects it counts as one, and loops over the whole join for each).
    QStringList place;
    for (int i = 0; i < cols.size(); ++i) place << QString::number(i + 1);
    // For two places the other branch gives (SELECT 1 AS P UNION ALL SELECT 2) K. Only the first
    // select needs the alias, as a union takes its column names from there.
    const QString places = d.engine() == Engine::PostgreSQL
                               ? QStringLiteral("(VALUES (%1)) K (P)").arg(place.join(QStringLiteral("), (")))
                               : QStringLiteral("(SELECT %1) K").arg(place.join(QStringLiteral(" UNION ALL SELECT ")).replace(0, 1, QStringLiteral("1 AS P")));
    // Codes on PostgreSQL are sorted by their bytes and not by the rules of the database's
    // language.
    const QString ordered = d.engine() == Engine::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString();
    // The head of the group when the line's customer is a member of one, otherwise the customer.
    // The same expression is selected, sorted by and joined to CUST, so the names always belong to
    // the code shown.
    const QString cusUp = groups ? QStringLiteral("COALESCE(M.CUS_UP, B.CUS_NO)") : QStringLiteral("B.CUS_NO");
    const TypeLayout layout = layoutOf(c.type, c.includeSubordinates);
    QStringList orderParts;
    for (QString p : QString::fromLatin1(layout.order).split(QStringLiteral(", "))) {
        // Replaced after the split, because the COALESCE expression itself contains ", " and would
        // be torn in two.
        if (p == u"CUS_UP") p = cusUp;
        // The place, the item number and the date are not text and take no collation; the rest are
        // codes or numbers held as text.
        const bool text = p != u"K.P" && p != u"B.ITM" && p != u"A.RP_DD";
        orderParts << p + (text ? ordered : QString()) + QStringLiteral(" NULLS FIRST");
    }
    const QString order = orderParts.join(QStringLiteral(", "));

    // The sums of the other-account lines of a line, and the group parent of a member customer.
    const Sql otherAccounts(QStringLiteral(" LEFT JOIN (SELECT X.RP_ID, X.RP_NO, X.ITM, %1 AS AMTN, %2 AS AMT FROM TF_QEN3 X "
                                           "WHERE X.RP_ID = ? GROUP BY X.RP_ID, X.RP_NO, X.ITM) O "
                                           "ON O.RP_ID = B.RP_ID AND O.RP_NO = B.RP_NO AND O.ITM = B.ITM")
                                .arg(d.sum(QStringLiteral("X.AMTN")), d.sum(QStringLiteral("X.AMT"))),
                            {side});
    // Gives at most one head per member, so the join cannot double a line: a customer in several
    // groups goes to the smallest head code. Customers that are heads themselves are left out by
    // NOT EXISTS and stand under their own code.
    Sql groupParents(QStringLiteral(" LEFT JOIN (SELECT X.CUST_DW AS CUS_DW, MIN(X.CUST_UP) AS CUS_UP FROM CUST_CHK X WHERE NOT EXISTS "
                                    "(SELECT 1 FROM CUST_CHK Y WHERE Y.CUST_UP = X.CUST_DW)"));
    // The range applies inside the subquery, before MIN picks. With a range from B, a member of
    // the groups A and B is listed under B, not under an A outside the range.
    if (!c.rangeFrom.isEmpty()) groupParents.add(QStringLiteral(" AND X.CUST_UP >= ?"), {c.rangeFrom});
    if (!c.rangeTo.isEmpty()) groupParents.add(QStringLiteral(" AND X.CUST_UP <= ?"), {c.rangeTo});
    groupParents.add(QStringLiteral(" GROUP BY X.CUST_DW) M ON M.CUS_DW = B.CUS_NO"));

    // The lines and their conditions.
    Sql lines(QStringLiteral(" FROM MF_QEN A JOIN TF_QEN B ON B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO"));
    // Joined as a sum per line, not as single rows, since several other-account entries would
    // otherwise multiply the line and its remaining amounts.
    if (others)
        lines.add(otherAccounts);
    if (groups) lines.add(groupParents);
    // Every line meets every place here; the condition on the amount below then drops the places
    // that are zero or NULL. A line with 100 in AMTN_BC and 50 in the second note keeps two of its
    // six rows for the kinds "1;3", P = 1 and P = 3.
    lines.add(QStringLiteral(" JOIN %1 ON 1 = 1").arg(places));
    // The end is the day after the last one, exclusive: a period up to 31 January tests for dates
    // before 1 February, so a bill with a time on the 31st is included.
    Sql where(QStringLiteral(" WHERE B.RP_ID = ? AND A.RP_DD >= ? AND A.RP_DD < ?"), {side, at(from), at(to.addDays(1))});
    where.add(QStringLiteral(" AND %1 <> 0").arg(amount));
    if (ar && c.type == 7) {
        if (!c.rangeFrom.isEmpty()) where.add(QStringLiteral(" AND A.RP_NO >= ?"), {c.rangeFrom});
        if (!c.rangeTo.isEmpty()) where.add(QStringLiteral(" AND A.RP_NO <= ?"), {c.rangeTo});
    }
    if (c.type == 0) AddRangeCondition(where, members, QStringLiteral("B.CUS_NO"), c.rangeFrom, c.rangeTo, c.includeSubordinates);
    if (c.type == 5) {
        where.add(QStringLiteral(" AND B.BAT_NO IS NOT NULL AND B.BAT_NO <> ''"));
        if (!c.rangeFrom.isEmpty()) where.add(QStringLiteral(" AND B.BAT_NO >= ?"), {c.rangeFrom});
        if (!c.rangeTo.isEmpty()) where.add(QStringLiteral(" AND B.BAT_NO <= ?"), {c.rangeTo});
    }
    if (ar && c.type == 6) {
        // With only an upper bound, lines without an index need an explicit exclusion, because an
        // empty string sorts below any code. A lower bound already rules them out.
        if (!c.rangeFrom.isEmpty() && !c.rangeTo.isEmpty()) where.add(QStringLiteral(" AND B.IDX_NO >= ? AND B.IDX_NO <= ?"), {c.rangeFrom, c.rangeTo});
        else if (!c.rangeFrom.isEmpty()) where.add(QStringLiteral(" AND B.IDX_NO >= ?"), {c.rangeFrom});
        else if (!c.rangeTo.isEmpty()) where.add(QStringLiteral(" AND B.IDX_NO <= ? AND B.IDX_NO IS NOT NULL AND B.IDX_NO <> ''"), {c.rangeTo});
    }
    // A NULL mark counts as not being an advance, so it has to be named; the comparison with 'T'
    // alone would drop such lines.
    if (c.lineKind == 1) where.add(QStringLiteral(" AND (B.IRP_ID <> 'T' OR B.IRP_ID IS NULL)"));
    if (c.lineKind == 2) where.add(QStringLiteral(" AND B.IRP_ID = 'T'"));
    if (c.type == 1 && !c.list.trimmed().isEmpty()) where.add(AddEqualsAnyCondition(QStringLiteral("A.USR_NO"), SplitCodeList(c.list.trimmed())));
    // Choosing approvers already implies an approved line, so the test for a filled approver is
    // needed only without a list.
    if (c.approval == 1) {
        if (c.type == 4 && !c.list.trimmed().isEmpty()) where.add(AddInListCondition(QStringLiteral("B.CHK_MAN"), c.list));
        else where.add(QStringLiteral(" AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> ''"));
    } else if (c.approval == 2) {
        where.add(QStringLiteral(" AND (B.CHK_MAN IS NULL OR B.CHK_MAN = '')"));
    }
    if (!c.currency.trimmed().isEmpty()) where.add(QStringLiteral(" AND B.CUR_ID = ?"), {c.currency.trimmed()});
    where.add(QStringLiteral(" AND ")).add(UserFilterSql(ctx_, QStringLiteral("B.USR"), frame_.Tag));
    where.add(DepartmentListSql(QStringLiteral("A.DEP"), c.departments, c.departmentMode));

    // The user fields the frame shows, from their tables.
    const QString userLine = frame_.AddSQLString(QStringLiteral("TABLE='TF_QEN_Z'"));
    // The three user field fragments are placed directly behind the last fixed column, so each
    // must bring its own leading comma. An empty fragment also means that its table is not joined
    // below.
    const QString userWriteOff = ar ? frame_.AddSQLString(QStringLiteral("TABLE='TC_QEN_Z'")) : QString();
    const QString userHead = ar ? QString() : frame_.AddSQLString(QStringLiteral("TABLE='MF_QEN_Z'"));

    // The sequence of these columns is that of LineColumn, which reads them by number. A column
    // added here must be added there at the same place, and the user fields have to stay last.
    Sql sql(QStringLiteral("SELECT %1, A.RP_NO, A.DEP, A.USR_NO, A.BIL_NO, %2, B.REM, B.BAT_NO, B.CHK_MAN, B.ISMULTCUS, "
                           "B.IRP_ID, B.CUR_ID, B.EXC_RTO, B.ITM, K.P, %3, %4, %5, %6, %7, G.ID_CODE, H.VOH_NO, B.VOH_NO, "
                           "C.SNM, C.NAME, C.ADR2, C.ID_CODE, %8, W.BIL_ID, W.BIL_NO, W.INV_NO, %9, %10%11%12%13")
                .arg(d.castText(QStringLiteral("A.RP_DD")), ar ? QStringLiteral("B.IDX_NO") : QStringLiteral("NULL"), amount, billAmount,
                     noteNo, notes ? d.castText(QStringLiteral("N.END_DD")) : QStringLiteral("NULL"),
                     notes ? QStringLiteral("N.CHK_STS") : QStringLiteral("NULL"), groups ? QStringLiteral("D.SNM") : QStringLiteral("NULL"),
                     cusUp, groups ? QStringLiteral("M.CUS_DW") : QStringLiteral("NULL"), userLine, userWriteOff, userHead));
    // The limit counts amounts, not joined rows. An amount with five source bills comes back as
    // five rows, so cutting the final result could end in the middle of one; the keys are
    // therefore limited first.
    const int limit = frame_.rowLimit();
    if (limit > 0) {
        // The first rows' keys sorted alone, then their lines with everything they show.
        sql.add(FirstRowKeys(QStringLiteral("B.RP_ID, B.RP_NO, B.ITM, K.P"), Sql(lines).add(where), QStringLiteral(" ORDER BY ") + order, limit));
        sql.add(QStringLiteral(" JOIN MF_QEN A ON A.RP_ID = FK.RP_ID AND A.RP_NO = FK.RP_NO JOIN TF_QEN B ON B.RP_ID = FK.RP_ID "
                               "AND B.RP_NO = FK.RP_NO AND B.ITM = FK.ITM JOIN %1 ON K.P = FK.P").arg(places));
        // These joins are repeated outside the key selection because the amount and the customer
        // expressions read O and M again. The conditions are not: the keys have already passed
        // them.
        if (others)
            sql.add(otherAccounts);
        if (groups) sql.add(groupParents);
    } else {
        sql.add(lines);
    }
    // B.VOH_NO holds the MAK_NO of VHED, and the VOH_NO shown comes from there. The outer joins
    // keep lines that have no such record.
    sql.add(QStringLiteral(" LEFT JOIN BACC G ON G.BACC_NO = B.BACC_NO LEFT JOIN VHED H ON H.MAK_NO = B.VOH_NO"));
    sql.add(QStringLiteral(" LEFT JOIN CUST C ON C.CUS_NO = %1").arg(cusUp));
    if (groups) sql.add(QStringLiteral(" LEFT JOIN CUST D ON D.CUS_NO = M.CUS_DW"));
    // The note number depends on the place, so each note row finds its own record; for places of
    // other kinds it is NULL and nothing matches.
    if (notes) sql.add(QStringLiteral(" LEFT JOIN MF_CHK N ON N.CHK_ID = ? AND N.CHK_NO = %1").arg(noteNo), {ar ? QStringLiteral("0") : QStringLiteral("1")});
    // The items the line's write-offs took, on the first row of the line only: the write-off
    // lines of a single-party bill, the lines of the batch write-off of a multi-party line.
    // Each its own join on its key, so that both are read by their index.
    sql.add(QStringLiteral(" LEFT JOIN TC_QEN T ON K.P = %1 AND (B.ISMULTCUS <> 'T' OR B.ISMULTCUS IS NULL) AND T.RP_ID = ? "
                           "AND T.RP_NO = B.RP_NO LEFT JOIN TF_CLS S ON K.P = %1 AND B.ISMULTCUS = 'T' AND S.RP_ID = ? "
                           "AND S.CLS_NO = B.CLS_NO")
                .arg(firstPlace),
            {side, side});
    // T and S exclude each other through ISMULTCUS, so at most one of the two numbers is filled.
    sql.add(QStringLiteral(" LEFT JOIN MF_ARP W ON W.ARP_ID = ? AND W.ARP_NO = COALESCE(T.ARP_NO, S.ARP_NO)"), {side});
    if (!userLine.isEmpty())
        sql.add(QStringLiteral(" LEFT JOIN TF_QEN_Z ON TF_QEN_Z.RP_ID = B.RP_ID AND TF_QEN_Z.RP_NO = B.RP_NO AND TF_QEN_Z.ITM = B.ITM"));
    // Restricted to ITM2 = 1, so the user fields come from one write-off entry of the line and do
    // not add a row for each further one.
    if (!userWriteOff.isEmpty())
        sql.add(QStringLiteral(" LEFT JOIN TC_QEN_Z ON TC_QEN_Z.RP_ID = B.RP_ID AND TC_QEN_Z.RP_NO = B.RP_NO AND TC_QEN_Z.ITM = B.ITM "
                               "AND TC_QEN_Z.ITM2 = 1"));
    if (!userHead.isEmpty()) sql.add(QStringLiteral(" LEFT JOIN MF_QEN_Z ON MF_QEN_Z.RP_ID = A.RP_ID AND MF_QEN_Z.RP_NO = A.RP_NO"));
    // Without a limit the conditions have not been used yet and must follow the last join; with a
    // limit they are already inside the key selection.
    if (limit <= 0) sql.add(where);
    // The items come after the keys of the chosen order, so the rows of one amount stay adjacent
    // and its bills are listed in write-off order.
    sql.add(QStringLiteral(" ORDER BY ") + order + QStringLiteral(", T.ITM, T.ITM2, S.ITM, W.OPN_ID"));
    return sql;
}

namespace {
// The columns of the line query, in its order.
enum LineColumn {
    // Must match the select list of lineQuery one for one. cSal is A.USR_NO, and cMak is the
    // line's own VOH_NO while cVoucher is the one found through it.
    cDate, cNo, cDep, cSal, cBil, cIdx, cRem, cBat, cChk, cMult, cIrp, cCur, cRate, cItm, cPlace, cAmtn, cAmt,
    cNote, cNoteDue, cNoteStatus, cBank, cVoucher, cMak, cSnm, cName, cAdr, cIdCode, cMemberSnm, cBilId, cBilNo, cInvNo,
    cCusUp, cMember, cUserFields
};

// The items a line's write-offs took, named on the line's first row: each bill once, its
// invoice each time; each list cut to 200 characters.
struct SourceBills {
    // Holds the uncut list, so a bill is recognised as a repeat even when the text in bills has
    // already been cut before it.
    QStringList taken;
    QString bills, invoices;
    bool named = false;  // a bill was added
    void clear() {
        taken.clear();
        bills.clear();
        invoices.clear();
        named = false;
    }
    void add(const QString& id, const QString& no, const QString& invoice) {
        // A line without write-offs gets NULLs from the outer joins; its row then adds neither a
        // bill nor an invoice.
        if (id.isEmpty() || no.isEmpty()) return;
        // Bills are joined as id&number and separated by semicolons, as in "X&1;X&2". drillTarget
        // takes the text apart again at the same two signs.
        const QString item = id + u'&' + no;
        if (!taken.contains(item)) {
            taken << item;
            bills = taken.join(u';').left(200);
            named = true;
        }
        if (!invoice.isEmpty()) invoices = (invoices.isEmpty() ? invoice : invoices + u';' + invoice).left(200);
    }
};
}  // namespace

void ReceiptDetailReport::makeTable() {
    ReceiptDetailConditions& c = conditions;
    const std::optional<ReportPeriod> period = ReadReportPeriod(ctx_, c.from, c.to, text(10003));
    // Abort has to leave the method, since the period is dereferenced further down without another
    // check.
    if (!period) Abort();
    // Blank kinds mean all six here, not the company's default. A text of separators alone, such
    // as ";", is not blank, gives an empty list and is refused below.
    const std::optional<QVector<int>> kindList = AmountKindsOf(c.kinds.trimmed().isEmpty() ? QStringLiteral("1;2;3;4;5;6") : c.kinds);
    if (!kindList || kindList->isEmpty()) {
        MessageDlg(LoadFormStr(ctx_, kAE, 19002).arg(c.kinds), MsgDlgType::Information, mbOK);
        Abort();
    }
    const QVector<int> kinds = *kindList;
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    if (c.type == 0 || c.type == 5 || c.type == 6) OrderRange(c.rangeFrom, c.rangeTo);
    // Told after trimming and ordering, so the host can show the range as it is really used.
    if (onConditionsChanged) onConditionsChanged();
    statements_ = 0;
    totals_.clear();
    // One total per chosen kind, starting at zero. A kind that is chosen but does not occur thus
    // prints zero, while one not chosen stays blank in the summary.
    for (int k : kinds) totals_.push_back({k, Decimal()});
    frame_.PrintExtras.footerLines.clear();
    MMemTable& report = frame_.mainTable();
    report.emptyTable();

    const bool ar = receipt();
    QStringList members, parents;
    if (c.type == 0 && c.includeSubordinates) {
        ListCustomerGroupMembers(ctx_, members, parents, c.rangeFrom, c.rangeTo);
        ++statements_;
    }
    // The names of the masters, each read once.
    const QHash<QString, QString> staff = MasterNames(ctx_, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), ar),
                                  deps = MasterNames(ctx_, QStringLiteral("DEPT"), QStringLiteral("DEP")),
                                  batches = MasterNames(ctx_, QStringLiteral("CASN"), QStringLiteral("CAS_NO"), false),
                                  indexes = ar ? MasterNames(ctx_, QStringLiteral("INDX"), QStringLiteral("IDX_NO"), false)
                                               : QHash<QString, QString>(),
                                  currencies = MasterNames(ctx_, QStringLiteral("CUR_ID"), QStringLiteral("CUR_ID"), false),
                                  users = CompanyUserNames(ctx_);
    // One statement for each table of names above; the index names are read for receipts only.
    statements_ += ar ? 6 : 5;
    writeHeadings(users);

    const QVector<KindColumn> cols = kindColumns(kinds);
    QString statusTexts[14];
    for (int i = 0; i < 14; ++i) statusTexts[i] = text(10150 + i);
    const QString kindTexts[] = {kindName(1), kindName(2), kindName(3), kindName(4), kindName(5), kindName(6)};
    const QString advance = setText(10142), regular = setText(10141);
    const QString noteSide = ar ? QStringLiteral("0") : QStringLiteral("1");

    const Sql lines = lineQuery(period->from, period->to, kinds, members);
    QSqlQuery query = Database::stream(ctx_.orvData(), lines);
    ++statements_;
    const QSqlRecord columns = query.record();
    StreamedRows q(query, lines.text);
    // A field the side does not have yields a negative index: IDX_NO for payments, CUS_ID_Code for
    // receipts. Those are tested before use.
    const auto field = [&](const char* name) { return report.fieldIndex(QLatin1String(name)); };
    const int fCusUp = field("CUS_UP"), fSnm = field("CUS_SNM"), fName = field("CUS_NAME"), fDate = field("RP_DD"), fNo = field("RP_NO"),
              fIrp = field("IRP_ID"), fType = field("AMTN_TYPE"), fAmtn = field("AMTN"), fChkNo = field("Chk_No"), fDue = field("END_DD"),
              fSts = field("CHK_STS"), fSal = field("SAL_NO"), fSalName = field("SAL_NAME"), fBil = field("BIL_NO"),
              fAdr = field("CUS_ADR"), fDep = field("DEP"), fDepName = field("DEP_NAME"), fDw = field("CUS_DW"),
              fDwSnm = field("CUS_DW_SNM"), fRem = field("REM"), fAmt = field("AMT"), fChk = field("CHK_MAN"),
              fChkName = field("CHK_MAN_NAME"), fMak = field("MAK_NO"), fCur = field("CUR_ID"), fCurName = field("CUR_NAME"),
              fRate = field("EXC_RTO"), fBodyBil = field("BodyBIL"), fMult = field("ISMULTCUS"), fInv = field("INV_NO"),
              fBat = field("BAT_NO"), fBatName = field("BAT_NO_NAME"), fIdCode = field("ID_Code"), fVoh = field("VOH_NO"),
              fIdx = field("IDX_NO"), fIdxName = field("IDX_NAME"), fCusId = field("CUS_ID_Code");
    QVector<std::pair<int, int>> userFields;  // query column, result field
    // The user fields are matched by column name, and a selected column without a result field is
    // passed over.
    for (int i = cUserFields; i < columns.count(); ++i) {
        const int f = report.fieldIndex(columns.fieldName(i));
        if (f >= 0) userFields.push_back({i, f});
    }
    const auto s = [&](int i) { return q.text(i).trimmed(); };
    // Many lines share a date, so each distinct text is parsed once and its time dropped; an empty
    // text stays NULL.
    QHash<QString, QVariant> dates;
    // The names of a party, converted once.
    struct Party {
        QString snm, name, address;
    };
    QHash<QString, Party> parties;
    const auto dateOf = [&](int i) -> QVariant {
        const QString t = q.text(i);
        if (t.isEmpty()) return {};
        auto it = dates.constFind(t);
        if (it == dates.constEnd()) it = dates.insert(t, QDateTime(parseDateTimeText(t).date(), QTime(0, 0)));
        return *it;
    };
    ProgressPass pass(frame_.progress(), 0, 200);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);

    report.disableControls();
    // The line's row is written once its last item is read.
    ResultRow out(report);
    SourceBills sources;
    bool open = false;
    // The bills and invoices are known only after the last joined row of an amount, hence they are
    // written here and not with the other fields. Without any, both fields remain untouched.
    const auto close = [&] {
        if (sources.named) out.text(fBodyBil, sources.bills);
        if (!sources.invoices.isEmpty()) out.text(fInv, sources.invoices);
        out.end();
        open = false;
    };
    QString lastNo;
    int lastItem = 0, lastPlace = 0;
    int rows = 0;
    while (q.next()) {
        const QString no = s(cNo);
        const int item = q.integer(cItm), place = q.integer(cPlace);
        // Same bill, item and place as the row before means that only the write-off item differs.
        // Counting such a row as new would repeat the amount in the list and in the totals.
        if (open && item == lastItem && place == lastPlace && no == lastNo) {
            // The next item the line's write-offs took.
            sources.add(s(cBilId), s(cBilNo), s(cInvNo));
            continue;
        }
        // The finished row is closed before the limit is tested, so the last row inside the limit
        // still gets its bills.
        if (open) close();
        lastNo = no;
        lastItem = item;
        lastPlace = place;
        if (frame_.pastRowLimit(rows + 1)) break;
        if (!pass.stepWith([&] { return progressText + no; })) Abort();
        ++rows;
        // Places count from 1, the list from 0. The kind and the note number of the row follow
        // from this alone.
        const KindColumn& kind = cols.at(place - 1);
        out.begin();
        open = true;
        sources.clear();
        const QString member = s(cMember);
        if (!member.isEmpty()) {
            out.text(fDw, member);
            out.text(fDwSnm, DisplayText(ctx_, s(cMemberSnm)));
        }
        const QString cusUp = s(cCusUp);
        // The names were joined by this head code, so they are the same for all its lines and can
        // be kept by it. Only the first line of the address is used.
        auto party = parties.constFind(cusUp);
        if (party == parties.constEnd())
            party = parties.insert(cusUp, {DisplayText(ctx_, s(cSnm)), DisplayText(ctx_, s(cName)),
                                           DisplayText(ctx_, q.text(cAdr).section(u'\n', 0, 0).trimmed())});
        out.text(fCusUp, cusUp);
        out.text(fSnm, party->snm);
        out.text(fName, party->name);
        out.text(fAdr, party->address);
        if (fCusId >= 0) out.text(fCusId, s(cIdCode));
        out.value(fDate, dateOf(cDate));
        out.text(fNo, no);
        out.text(fIrp, s(cIrp).compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ? advance : regular);
        const QString cur = s(cCur);
        out.text(fCur, cur);
        // The name and the rate are filled only for a currency that exists in the master; an
        // unknown code shows alone.
        if (!cur.isEmpty()) {
            const auto name = currencies.constFind(cur);
            if (name != currencies.constEnd()) {
                out.text(fCurName, *name);
                out.decimal(fRate, q.decimal(cRate));
            }
        }
        const Decimal amtn = q.decimal(cAmtn);
        out.text(fType, kindTexts[kind.kind - 1]);
        out.decimal(fAmtn, amtn);
        out.decimal(fAmt, q.decimal(cAmt));
        // The local amounts are added to the total of their kind, all five notes of a line to the
        // one for kind 3.
        for (auto& [k, total] : totals_)
            if (k == kind.kind) total += amtn;
        if (kind.note) {
            out.text(fChkNo, s(cNote));
            out.value(fDue, dateOf(cNoteDue));
            const QString sts = s(cNoteStatus).left(1).toUpper();
            // The status is one character that selects among the 14 texts: "3" takes the fourth,
            // "A" the eleventh. Searching for an empty text would find position 0, so a note
            // without a status is tested separately.
            const int i = QStringLiteral("0123456789ABCD").indexOf(sts);
            if (!sts.isEmpty() && i >= 0) out.text(fSts, statusTexts[i]);
        }
        const QString sal = s(cSal), dep = s(cDep), chk = s(cChk), bat = s(cBat);
        out.text(fSal, sal);
        out.text(fSalName, staff.value(sal));
        out.text(fBil, s(cBil));
        out.text(fDep, dep);
        out.text(fDepName, deps.value(dep));
        out.text(fRem, s(cRem));
        out.text(fChk, chk);
        out.text(fChkName, users.value(chk));
        out.text(fMult, s(cMult));
        out.text(fBat, bat);
        // A batch missing from the master shows its number in place of the name.
        if (!bat.isEmpty()) out.text(fBatName, batches.value(bat, bat));
        out.text(fMak, s(cMak));
        out.text(fVoh, s(cVoucher));
        // The ID_CODE of the BACC record is shown on rows of kind 2 only, though the join brings
        // it for every row of the line.
        if (kind.kind == 2) out.text(fIdCode, s(cBank));
        if (fIdx >= 0) {
            const QString idx = s(cIdx);
            out.text(fIdx, idx);
            if (!idx.isEmpty()) out.text(fIdxName, indexes.value(idx));
        }
        for (const auto& [column, f] : userFields) out.value(f, q.value(column));
        // The first joined row already carries the first write-off item; the branch at the top of
        // the loop adds only the following ones.
        sources.add(s(cBilId), s(cBilNo), s(cInvNo));
    }
    if (open && !frame_.hasMoreRows()) close();
    report.first();
    report.enableControls();
    if (ar) frame_.PrintExtras.footerLines = summaryLines();
}

void ReceiptDetailReport::writeHeadings(const QHash<QString, QString>& users) {
    const ReceiptDetailConditions& c = conditions;
    // Uses c.from and c.to, so it has to run after makeTable has read the period.
    frame_.setHeading(1, text(12001) + u':' + PeriodHeading(c.from, c.to));
    QString line;
    SharedTables& shared = sharedTables(ctx_);
    switch (c.type) {
    case 0: line = text(12002) + u':' + FormatCodeAndName(ctx_, shared.table(QStringLiteral("CUST")), QStringLiteral("SNM"), c.rangeFrom, c.rangeTo); break;
    case 1: line = text(12003) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.list); break;
    case 3: {
        QStringList shown;
        for (int k : AmountKindsOf(c.kinds).value_or(QVector<int>{})) shown << setText(10040 + k);
        line = text(12004) + u':' + shown.join(u',');
        break;
    }
    case 4:
        if (c.approval == 1) {
            QStringList shown;
            for (const QString& code : NormalizeCodeList(c.list).split(u';', Qt::SkipEmptyParts))
                shown << (users.contains(code) ? code + u'(' + users.value(code) + u')' : code);
            line = text(12005) + u':' + (shown.isEmpty() ? LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010) : shown.join(u','));
        }
        break;
    case 5: line = text(12006) + u':' + RangeHeading(ctx_, c.rangeFrom, c.rangeTo); break;
    case 6: line = setText(10006) + QStringLiteral(": ") + RangeHeading(ctx_, c.rangeFrom, c.rangeTo); break;
    default: break;
    }
    // Set even when empty, so the line of an earlier run with another type does not stay in the
    // heading.
    frame_.setHeading(3, line);
}

QStringList ReceiptDetailReport::summaryLines() const {
    if (!receipt()) return {};
    KindTotal k[6];
    for (int i = 0; i < 6; ++i) k[i].name = kindName(i + 1);
    // The index is in range because totals_ holds only kinds that passed AmountKindsOf, 1 to 6.
    for (const auto& [kind, total] : totals_) k[kind - 1].total = total;
    return ReceiptSummaryLines(k);
}

std::optional<ReceiptDetailReport::Drill> ReceiptDetailReport::drillTarget(const QString& field) const {
    // The cast only reaches the frame's accessor; the table is read at its current row and not
    // changed.
    const MMemTable& t = const_cast<ReceiptDetailReport*>(this)->frame_.mainTable();
    if (t.isEmpty()) return std::nullopt;
    const QString f = field.toUpper();
    const auto value = [&](const char* name) { return t.asString(QLatin1String(name)).trimmed(); };
    const bool ar = receipt();
    Drill d;
    if (f == u"RP_NO") {
        // A bill of several parties opens under another kind than a single-party one, so the mark
        // on the row decides between the two.
        const bool multi = value("ISMULTCUS") == u"T";
        d.kind = ar ? (multi ? QStringLiteral("DR") : QStringLiteral("RT")) : (multi ? QStringLiteral("DP") : QStringLiteral("PT"));
        d.number = value("RP_NO");
    } else if (f == u"BIL_NO") {
        d.number = value("BIL_NO");
        // The first two characters of the number serve as the kind of the bill.
        d.kind = d.number.left(2);
    } else if (f == u"BODYBIL") {
        const QString bills = value("BodyBIL");
        if (bills.isEmpty()) return std::nullopt;
        // With several bills only the choices are filled and kind and number stay empty, so the
        // caller has to let the user pick. A single "X&1" gives the kind X and the number 1
        // directly.
        if (bills.contains(u';')) {
            d.choices = bills.split(u';');
            return d;
        }
        d.kind = bills.section(u'&', 0, 0);
        d.number = bills.section(u'&', 1);
    } else if (f == u"CHK_NO") {
        d.kind = ar ? QStringLiteral("R0") : QStringLiteral("P0");
        d.number = value("Chk_No");
    } else if (f == u"MAK_NO" || f == u"VOH_NO") {
        d.kind = QStringLiteral("MK");
        // Both columns open by MAK_NO, the key by which the VHED record was joined, and not by the
        // VOH_NO shown.
        d.number = value("MAK_NO");
    } else {
        return std::nullopt;
    }
    // An empty cell, such as the note number on a row of another kind, leads nowhere.
    if (d.number.isEmpty()) return std::nullopt;
    return d;
}

}  // namespace qen
