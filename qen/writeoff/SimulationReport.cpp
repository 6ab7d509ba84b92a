/*
 * Builds the report on payables clearing simulations: one row per TF_CLSML line, with its TF_QENML
 * head, the number of the item's bill and the names behind the codes. The conditions live in one
 * struct that the settings text, the dialog controls and makeTable share; its type decides which
 * condition applies, how the rows are sorted and which columns lead. show() must run first,
 * because it defines the result fields, and until then selectType does not touch the layout.
 * makeTable then composes one statement, reads the names into hash tables and fills the result by
 * position, so the order of kFields binds the labels, the field definitions and the row filling
 * together.
 */
#include "writeoff/SimulationReport.h"

#include <QDateTime>
#include <QHash>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Lookups.h"
#include "common/ReportLookups.h"
#include "common/Rights.h"
#include "common/SharedTables.h"
#include "Edition.h"

namespace qen {

namespace {

const QString F(const char* s) { return QLatin1String(s); }

// The result's fields in order; labels are texts 10100 onwards.
const char* const kFields[] = {"CUS_NO",  "CUS_SNM",  "CUS_NAME", "RP_ML_DD", "RP_ML_NO", "SAL_NO",       "SAL_NAME",
                               "DEP",     "DEP_NAME", "CHK_MAN",  "CHK_MAN_NAME", "BAT_NO", "BAT_NO_NAME", "CUR_NAME",
                               "EXC_RTO", "RP_NO",    "REM",      "ARP_NO",   "AMTN_CLS", "AMT_CLS",      "BIL_NO",
                               "CACC_ID", "BACC_ID",  "CHK_ID",   "OTH_ID",   "DF_ID",    "IRP_ID"};
// The payment kinds by their codes 1 to 6.
const char* const kKinds[] = {"CACC_ID", "BACC_ID", "CHK_ID", "OTH_ID", "DF_ID", "IRP_ID"};

// Position of a field in kFields, or -1 when the name is not there. makeTable uses it to find
// where the six kind columns start (CACC_ID gives 21), so these must stay together in the order of
// kKinds.
int fieldIndex(const char* name) {
    for (int i = 0; i < int(std::size(kFields)); ++i)
        if (qstrcmp(kFields[i], name) == 0) return i;
    return -1;
}

}  // namespace

// Six parts joined by commas: type, approval, departments, department mode, kinds, currency. The
// currency stands last because the reader takes everything from the sixth part on as currency.
// Dates, ranges and code lists are not stored.
QString SimulationSettingsText(const SimulationReportConditions& c) {
    return QStringList{QString::number(c.type), QString::number(c.approval),
                       DepartmentsForMode(c.departments.trimmed(), c.departmentMode), QString::number(c.departmentMode),
                       c.kinds.trimmed(), c.currency.trimmed()}
        .join(u',');
}

// Reads the text written by SimulationSettingsText. The type comes from the caller, and the first
// stored part is ignored. Defaults are set first, so a text without a comma leaves the defaults
// and no currency. Missing parts read as empty. An empty kinds part stays empty instead of going
// back to the default, and makeTable then selects nothing.
void ReadSimulationSettings(const QString& text, int type, SimulationReportConditions& c) {
    const SimulationReportConditions defaults;
    c.type = type;
    c.approval = defaults.approval;
    c.departments = defaults.departments;
    c.departmentMode = defaults.departmentMode;
    c.kinds = defaults.kinds;
    c.currency.clear();
    if (!text.contains(u',')) return;
    const QStringList f = text.split(u',');
    const auto at = [&](int i) { return i < f.size() ? f[i].trimmed() : QString(); };
    // toInt gives 0 for text that is no number, and a number outside 0 to 2 becomes 0 as well:
    // both "x" and "7" end as no approval filter.
    const int approval = at(1).toInt();
    c.approval = approval >= 0 && approval <= 2 ? approval : 0;
    c.departments = at(2).isEmpty() ? defaults.departments : at(2);
    // Only an exact "0" gives mode 0; a missing or unknown part gives 1.
    c.departmentMode = at(3) == u"0" ? 0 : 1;
    c.kinds = at(4);
    // A comma inside the currency has split it, so the remaining parts are joined again:
    // "0,1,D1,1,1;2,U,S" has seven parts, and parts 5 and 6 become "U,S".
    c.currency = f.size() > 5 ? QStringList(f.mid(5)).join(u',').trimmed() : QString();
}

// Turns the code list into column names in the order listed. Unknown, non-numeric and repeated
// codes are dropped: "2;9;x; 2;1" gives BACC_ID, CACC_ID. Names come out of kKinds only, which
// matters because makeTable puts them straight into the SQL text.
QStringList SimulationKindFields(const QString& kinds) {
    QStringList out;
    for (const QString& code : kinds.split(u';')) {
        bool ok = false;
        const int k = code.trimmed().toInt(&ok);
        if (ok && k >= 1 && k <= 6 && !out.contains(F(kKinds[k - 1]))) out << F(kKinds[k - 1]);
    }
    return out;
}

SimulationReport::SimulationReport(CompanyContext& ctx, QObject* parent)
    : FrameReport(ctx, QStringLiteral("QENBS"), parent) {
    frame_.FirstRows = TFunctionButtons::kFirstRows;
    frame_.ReportTypeID = 10061;
    frame_.ReportTypeCount = 6;
    frame_.ProgramCode = QStringLiteral("UBQ");
    frame_.F12SwitchTable = {F("CUS_NO;CUS_NAME"), F("CUS_NO;CUS_SNM"), F("SAL_NO;SAL_NAME"),
                             F("DEP;DEP_NAME"),    F("CHK_MAN;CHK_MAN_NAME"), F("BAT_NO;BAT_NO_NAME")};
    frame_.F2LabelToolFunctionID = {F("1.部門代號,Tedit,BTNDEP,ED_DEP"), F("2.部門列示,TComboBox,COMBODEP"),
                                    F("3.付款方式,Tedit,BtnAMTN,ED_AMTN"), F("4.審核狀態,TComboBox,COMBOCHK"),
                                    F("5.幣別,Tedit,CurIDQWin,CUR_EDIT")};
}

void SimulationReport::loadUserData(const QString& text, int type) { ReadSimulationSettings(text, type, conditions); }
void SimulationReport::saveUserData(QString& text) { text = SimulationSettingsText(conditions); }

// Range and codes are cleared even when the same type is chosen again, since their meaning depends
// on the type: a supplier range makes no sense as a batch range. Dates, kinds, currency,
// departments and the approval filter carry over.
void SimulationReport::selectType(int type) {
    // Has to compare before the type is overwritten on the next line.
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = type;
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    conditions.codes.clear();
    // Before show() the result table has no fields to arrange; show() does the layout itself then.
    if (defined_) layoutType();
}

// The types as makeTable uses them: 0 by CUS_NO, 1 by USR_NO, 2 by simulation number, 3 by date, 4
// by CHK_MAN, 5 by BAT_NO. Types 0, 2 and 5 take a from-to range; type 3 has only the dates.
bool SimulationReport::showsRange() const { return conditions.type == 0 || conditions.type == 2 || conditions.type == 5; }
// With approval 2 only heads without CHK_MAN are selected, so type 4 has no approver to choose.
bool SimulationReport::showsCodes() const { return conditions.type == 1 || (conditions.type == 4 && conditions.approval <= 1); }

QString SimulationReport::conditionLabel() const {
    // Indexed by type; 0 means no label. Type 2 never reaches its entry, because its label comes
    // from the report's own texts on the next line.
    static const int labels[] = {10001, 10002, 0, 0, 10004, 10005};
    if (conditions.type == 2) return text(10001);
    const int n = labels[qBound(0, conditions.type, 5)];
    return n ? LoadFormStr(ctx_, QStringLiteral("QENBE"), n) : QString();
}

void SimulationReport::show() {
    defineResultFields();
    layoutType();
}

// Builds the empty result table from kFields. The label number is 10100 plus the position, so
// CUS_NO takes 10100 and IRP_ID 10126; a field inserted in the middle shifts the labels after it
// and the row numbers used in makeTable.
void SimulationReport::defineResultFields() {
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        FieldDef f;
        f.name = F(kFields[i]);
        f.displayLabel = text(10100 + i);
        // The prefix AMT catches both AMTN_CLS and AMT_CLS; the exchange rate is decimal too and
        // shares their format.
        const bool money = f.name.startsWith(u"AMT") || f.name == u"EXC_RTO";
        f.type = money ? FieldType::Decimal : f.name == u"RP_ML_DD" ? FieldType::DateTime : FieldType::String;
        f.size = f.name == u"REM" ? 200 : 60;
        // The first matching test wins. The _ID fields are the six payment kinds, which hold T or
        // nothing and need one character.
        f.displayWidth = money ? 14 : f.name.endsWith(u"_ID") ? 1 : f.name.contains(u"NAME") || f.name == u"REM" ? 20 : 12;
        if (money) f.displayFormat = QStringLiteral(",0.00");
        t.addField(f);
    }
    // Called after the report's own fields, which therefore keep the positions 0 to 26 that
    // makeTable fills.
    frame_.TableAddFields(t);
    t.open();
    defined_ = true;
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
}

// Arranges the columns for the current type: the leading ones from the first table, then the six
// kinds, the two amounts and the remark. The type is clamped to 0 to 5 because both tables have
// six entries.
void SimulationReport::layoutType() {
    static const QStringList first[] = {
        {F("CUS_SNM"), F("RP_ML_DD"), F("RP_ML_NO")},
        {F("SAL_NAME"), F("CUS_SNM"), F("RP_ML_DD"), F("RP_ML_NO")},
        {F("RP_ML_NO"), F("RP_ML_DD"), F("CUS_SNM")},
        {F("RP_ML_DD"), F("RP_ML_NO"), F("CUS_SNM")},
        {F("CHK_MAN_NAME"), F("RP_ML_DD"), F("RP_ML_NO"), F("CUS_SNM")},
        {F("BAT_NO_NAME"), F("RP_ML_DD"), F("RP_ML_NO"), F("CUS_SNM")}};
    // The keys go with the sort order in makeTable: type 4 sorts by CHK_MAN and then date, and its
    // keys are CHK_MAN, its name and RP_ML_DD. Change the two together.
    static const QStringList keys[] = {{F("CUS_NO"), F("CUS_SNM"), F("RP_ML_DD")},   {F("SAL_NO"), F("SAL_NAME"), F("RP_ML_DD")},
                                       {F("RP_ML_DD"), F("RP_ML_NO")},               {F("RP_ML_DD"), F("RP_ML_NO")},
                                       {F("CHK_MAN"), F("CHK_MAN_NAME"), F("RP_ML_DD")}, {F("BAT_NO"), F("BAT_NO_NAME"), F("RP_ML_DD")}};
    const int type = qBound(0, conditions.type, 5);
    QStringList cols = first[type];
    for (const char* k : kKinds) cols << F(k);
    cols << F("AMTN_CLS") << F("AMT_CLS") << F("REM");
    frame_.setColumnOrder(cols);
    frame_.setKeyColumns(keys[type]);
    frame_.setSumColumns(1, {F("AMTN_CLS"), F("AMT_CLS")});
    frame_.setSumColumns(2, {F("AMTN_CLS"), F("AMT_CLS")});
    if (onLayoutChanged) onLayoutChanged();
}

// Fills a dialog control from the conditions; returnUser is the way back. The shared department
// helper is asked first and returns true when the control was one of its own.
void SimulationReport::initValue(DialogControl& c, const QString&) {
    if (InitDepartmentControl(frame_, c, conditions.departments, conditions.departmentMode)) return;
    if (c.is(F("ED_AMTN"))) {
        c.text = conditions.kinds;
    } else if (c.is(F("COMBOCHK"))) {
        c.items.clear();
        // The position in the list is the stored approval value, so texts 14000 to 14002 have to
        // stay in the order that makeTable tests: 0 no filter, 1 approved, 2 not approved.
        for (int i = 0; i < 3; ++i) c.items << LoadFormStr(ctx_, QStringLiteral("QENBE"), 14000 + i);
        c.itemIndex = conditions.approval;
    } else if (c.is(F("CUR_EDIT"))) {
        c.text = conditions.currency;
    }
}

void SimulationReport::returnUser(DialogControl& c, const QString&) {
    if (ReturnDepartmentControl(c, conditions.departments, conditions.departmentMode)) return;
    if (c.is(F("ED_AMTN"))) {
        conditions.kinds = c.text.trimmed();
    } else if (c.is(F("COMBOCHK"))) {
        const int before = conditions.approval;
        // A box with nothing selected, index -1, counts as no filter.
        conditions.approval = c.itemIndex >= 0 && c.itemIndex <= 2 ? c.itemIndex : 0;
        // The approver list of type 4 comes and goes with the filter.
        if (conditions.approval != before && conditions.type == 4 && onLayoutChanged) onLayoutChanged();
    } else if (c.is(F("CUR_EDIT"))) {
        conditions.currency = c.text.trimmed();
    }
}

// Runs the report: checks and orders the conditions, builds the WHERE part once for both forms of
// the statement, reads the names, then copies row by row into the result table and sets the
// headings. A row limit changes only where the conditions are applied, not what they select.
void SimulationReport::makeTable() {
    // A reference, so the swaps below change the stored conditions themselves and the headings
    // show the range in its corrected order.
    SimulationReportConditions& c = conditions;
    MMemTable& report = frame_.mainTable();
    // Checked before emptyTable, so a refused run leaves the earlier result in place.
    if (!c.unreadableDate.isEmpty()) {
        MessageDlg(LoadFormResourceStr(ctx_, F("COMMON"), 10343).arg(LoadFormResourceStr(ctx_, F("QENBE"), 12001), c.unreadableDate),
                   MsgDlgType::Information, mbOK);
        Abort();
    }
    report.emptyTable();
    // A reversed range is put the right way round.
    if (c.from.isValid() && c.to.isValid() && c.from > c.to) std::swap(c.from, c.to);
    // Only a range with both ends can be reversed. The comparison goes by UTF-8 bytes, not by
    // numeric value: "A9" to "A10" counts as reversed and becomes "A10" to "A9".
    if (showsRange() && !c.rangeFrom.isEmpty() && !c.rangeTo.isEmpty() &&
        QByteArray(c.rangeFrom.toUtf8()) > QByteArray(c.rangeTo.toUtf8()))
        std::swap(c.rangeFrom, c.rangeTo);
    const auto at = [](const QDate& day) { return QVariant(QDateTime(day, QTime(0, 0))); };
    const int lang = ctx_.record.LanguageNo;
    const QString nameField = NameFieldFor(lang, F("Name;Eng_Name"));

    // The kinds come as one text of six letters, T or F whatever a column holds; names are read
    // once per code below.
    QString kindFlags;
    for (const char* k : kKinds)
        kindFlags += QStringLiteral("%1CASE WHEN A.%2 = 'T' THEN 'T' ELSE 'F' END")
                         .arg(kindFlags.isEmpty() ? QString() : QStringLiteral(" || "), QLatin1String(k));
    // The conditions name only alias A, so the same text works inside the limited subquery and in
    // the plain outer WHERE. Its values are kept in step with the question marks.
    Sql where(QStringLiteral("A.RP_ML_ID = '2'"));
    if (c.from.isValid()) where.add(QStringLiteral(" AND A.RP_ML_DD >= ?"), {at(c.from)});
    // The end is the midnight after the last day, exclusive, so a head stored at 15:00 on the last
    // day is still included. With an end date alone, undated heads are taken too; with a start
    // date the first comparison already drops them.
    if (c.to.isValid())
        where.add(c.from.isValid() ? QStringLiteral(" AND A.RP_ML_DD < ?") : QStringLiteral(" AND (A.RP_ML_DD < ? OR A.RP_ML_DD IS NULL)"),
                  {at(c.to.addDays(1))});
    // Heads without the code in question are left out of these types even when both ends of the
    // range are open.
    if (showsRange()) {
        const QString field = c.type == 0 ? F("A.CUS_NO") : c.type == 2 ? F("A.RP_ML_NO") : F("A.BAT_NO");
        where.add(QStringLiteral(" AND %1 IS NOT NULL AND %1 <> ''").arg(field));
        if (!c.rangeFrom.isEmpty()) where.add(QStringLiteral(" AND %1 >= ?").arg(field), {c.rangeFrom});
        if (!c.rangeTo.isEmpty()) where.add(QStringLiteral(" AND %1 <= ?").arg(field), {c.rangeTo});
    }
    // A blank list means no restriction, not an empty result.
    const QStringList codes = c.codes.trimmed().isEmpty() ? QStringList() : SplitCodeList(c.codes);
    if (c.type == 1 && !codes.isEmpty()) where.add(AddEqualsAnyCondition(F("A.USR_NO"), codes));
    // The chosen approvers replace the general approved test, since a head that matches one of
    // them has its CHK_MAN filled.
    if (c.type == 4 && c.approval == 1 && !codes.isEmpty())
        where.add(AddEqualsAnyCondition(F("A.CHK_MAN"), codes));
    else if (c.approval == 1)
        where.add(QStringLiteral(" AND A.CHK_MAN IS NOT NULL AND A.CHK_MAN <> ''"));
    else if (c.approval == 2)
        where.add(QStringLiteral(" AND (A.CHK_MAN IS NULL OR A.CHK_MAN = '')"));
    if (!c.currency.trimmed().isEmpty()) where.add(QStringLiteral(" AND A.CUR_ID = ?"), {c.currency.trimmed()});
    // The suggested payment kinds: at least one of the listed ones.
    const QStringList kinds = SimulationKindFields(c.kinds);
    // The kinds are joined by OR: "1;3" gives (A.CACC_ID = 'T' OR A.CHK_ID = 'T'). With no valid
    // kind the condition is 1 = 0 and the report comes out empty.
    QStringList anyKind;
    for (const QString& k : kinds) anyKind << QStringLiteral("A.%1 = 'T'").arg(k);
    where.add(anyKind.isEmpty() ? QStringLiteral(" AND 1 = 0") : QStringLiteral(" AND (") + anyKind.join(F(" OR ")) + u')');
    if (frame_.Tag > 1) where.add(QStringLiteral(" AND ")).add(UserFilterSql(ctx_, F("A.USR"), frame_.Tag));
    // Empty and undated first on both engines; the number is the head's key, the item the line's.
    static const char* const groupOrder[] = {"COALESCE(A.CUS_NO, ''), ", "COALESCE(A.USR_NO, ''), ", "", "",
                                             "COALESCE(A.CHK_MAN, ''), ", "COALESCE(A.BAT_NO, ''), "};
    // Ending on the simulation number leaves no ties between heads, so the limited subquery picks
    // exactly the heads that come first in the outer sort. The subquery is itself named A, which
    // lets this text serve both places.
    const QString headOrder = QStringLiteral("%1CASE WHEN A.RP_ML_DD IS NULL THEN 0 ELSE 1 END, A.RP_ML_DD, A.RP_ML_NO")
                                  .arg(F(groupOrder[qBound(0, c.type, 5)]));

    // The row loop reads these columns by number, from CUS_NO as 0 to KINDS as 15; a column added
    // here must be matched there.
    Sql sql(QStringLiteral(
        "SELECT A.CUS_NO, A.RP_ML_DD, A.RP_ML_NO, A.USR_NO, A.DEP, A.CHK_MAN, A.BAT_NO, A.CUR_ID, A.EXC_RTO, A.RP_NO, A.REM, "
        "B.ARP_NO, B.AMTN_CLS, B.AMT_CLS, M.BIL_NO, ") + kindFlags + QStringLiteral(" AS KINDS FROM "));
    // A run that shows its first rows reads them from the first heads that have lines: as many
    // heads as rows to read cover them, and only their lines are sorted and joined.
    const int limit = frame_.rowLimit();
    // One more than the limit is read, so the loop can notice that there are further rows. EXISTS
    // makes sure each picked head yields at least one row: with a limit of 100, the 101 heads give
    // at least 101 joined rows, and the outer LIMIT cuts them to 101.
    if (limit > 0) {
        sql.add(QStringLiteral("(SELECT A.* FROM TF_QENML A WHERE "))
            .add(where)
            .add(QStringLiteral(" AND EXISTS (SELECT 1 FROM TF_CLSML B WHERE B.RP_ML_ID = A.RP_ML_ID AND B.RP_ML_NO = A.RP_ML_NO) "
                                "ORDER BY ") + headOrder + QStringLiteral(" LIMIT ?) A"),
                 {limit + 1});
    } else {
        sql.add(QStringLiteral("TF_QENML A"));
    }
    // The line's item by side, opening flag and number; a line without a flag takes the item of
    // its side and number (the first by flag when there are more).
    sql.add(QStringLiteral(" JOIN TF_CLSML B ON B.RP_ML_ID = A.RP_ML_ID AND B.RP_ML_NO = A.RP_ML_NO "
                           "LEFT JOIN MF_ARP M ON M.ARP_ID = B.RP_ML_ID AND M.ARP_NO = B.ARP_NO AND M.OPN_ID = "
                           "COALESCE(NULLIF(B.ARP_OPN_ID, ''), (SELECT MIN(X.OPN_ID) FROM MF_ARP X "
                           "WHERE X.ARP_ID = B.RP_ML_ID AND X.ARP_NO = B.ARP_NO))"));
    // In a limited run the subquery has already applied the conditions; adding them again would
    // also need their values a second time.
    if (limit <= 0) sql.add(QStringLiteral(" WHERE ")).add(where);
    // The order inside a subquery is not guaranteed to survive the join, so the whole result is
    // sorted again, with the lines by ITM within their head.
    sql.add(QStringLiteral(" ORDER BY ") + headOrder + QStringLiteral(", B.ITM"));
    if (limit > 0) sql.add(QStringLiteral(" LIMIT ?"), {limit + 1});

    // Names by code, each converted once: the masters the simulations name, the company's users.
    const auto names = [&](const QString& connection, const QString& select, const QVariantList& values = {}) {
        // Keyed by the first selected column, trimmed; the other columns follow as a list in the
        // order of the select.
        QHash<QString, QStringList> out;
        MQuery m(connection);
        m.setSql(Sql(select, values));
        m.forEachRow([&](const DataSet& r) {
            QStringList shown;
            for (int i = 1; i < r.fieldDefs().size(); ++i) shown << DisplayText(ctx_, r.value(i).toString().trimmed());
            out.insert(r.value(0).toString().trimmed(), shown);
        });
        return out;
    };
    // Covers the codes of all payable simulations rather than those of this run, so the name
    // statements need none of the run's conditions or values.
    const QString used = QStringLiteral(" IN (SELECT %1 FROM TF_QENML WHERE RP_ML_ID = '2')");
    // Two names per supplier: index 0 is SNM, index 1 is NAME; the row loop asks for them by these
    // numbers.
    const auto cust = names(ctx_.orvDataName(), QStringLiteral("SELECT CUS_NO, SNM, NAME FROM CUST WHERE CUS_NO") + used.arg(F("CUS_NO")));
    const auto salm = names(ctx_.orvDataName(),
                            QStringLiteral("SELECT SAL_NO, %1 FROM SALM WHERE SAL_NO").arg(nameField) + used.arg(F("USR_NO")));
    const auto dept = names(ctx_.orvDataName(), QStringLiteral("SELECT DEP, %1 FROM DEPT WHERE DEP").arg(nameField) + used.arg(F("DEP")));
    const auto casn = names(ctx_.orvDataName(), QStringLiteral("SELECT CAS_NO, NAME FROM CASN WHERE CAS_NO") + used.arg(F("BAT_NO")));
    // Grouped so that a currency with several rows still gives one name.
    const auto curs = names(ctx_.orvDataName(), QStringLiteral("SELECT CUR_ID, MAX(NAME) FROM CUR_ID GROUP BY CUR_ID"));
    const auto users =
        names(UsersDatabaseName(ctx_), QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ?"), {ctx_.record.CompNo});
    // A code without a master record gives an empty name, and the row is still shown.
    const auto nameOf = [](const QHash<QString, QStringList>& in, const QString& code, int i = 0) {
        const auto it = in.constFind(code);
        return it == in.constEnd() ? QString() : it->value(i);
    };

    MQuery q(ctx_.orvDataName());
    q.setSql(sql);
    for (const char* f : {"AMTN_CLS", "AMT_CLS", "EXC_RTO"}) q.setFieldType(F(f), FieldType::Decimal);
    ProgressPass pass(frame_.progress(), 0, 200);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    const int n = int(std::size(kFields));
    const int kindAt = fieldIndex("CACC_ID");
    const QString yes = F("T");
    qint64 rowsRead = 0;
    bool stopped = false;
    // The loop has no early exit, so once the limit is passed, stopped makes the remaining calls
    // return at once without asking pastRowLimit again. The extra row is counted but not added.
    q.forEachRow([&](const DataSet& r) {
        if (stopped || (stopped = frame_.pastRowLimit(++rowsRead))) return;
        if (!pass.step(progressText)) Abort();
        // One value per entry of kFields, in that order; what is not set below stays null.
        QVariantList row(n);
        const QString cus = r.value(0).toString(), sal = r.value(3).toString(), dep = r.value(4).toString(),
                      chk = r.value(5).toString(), bat = r.value(6).toString(), cur = r.value(7).toString();
        row[0] = cus;
        row[1] = nameOf(cust, cus, 0);
        row[2] = nameOf(cust, cus, 1);
        row[3] = r.value(1);
        row[4] = r.value(2);
        row[5] = sal;
        row[6] = nameOf(salm, sal);
        row[7] = dep;
        row[8] = nameOf(dept, dep);
        row[9] = chk;
        row[10] = nameOf(users, chk);
        row[11] = bat;
        row[12] = nameOf(casn, bat);
        // The rate only with a currency that is found.
        if (const auto it = curs.constFind(cur); !cur.isEmpty() && it != curs.constEnd()) {
            row[13] = it->value(0);
            row[14] = r.value(8);
        }
        row[15] = r.value(9);
        row[16] = r.value(10);
        row[17] = r.value(11);
        row[18] = r.value(12);
        row[19] = r.value(13);
        row[20] = r.value(14);
        const QString kinds = r.value(15).toString();
        // Position k is always there, because the statement builds one letter for each kind:
        // "TFTFFF" marks CACC_ID and CHK_ID and leaves the other four empty.
        for (int k = 0; k < 6; ++k) row[kindAt + k] = kinds.at(k) == u'T' ? yes : QString();
        report.appendRow(std::move(row));
    });
    report.first();

    // Headings: the dates, then the condition of the type.
    const QString dates = (c.from.isValid() ? R_ChinaToTWData(ctx_, c.from) : QString()) + QStringLiteral(" ~ ") +
                          (c.to.isValid() ? R_ChinaToTWData(ctx_, c.to) : QString());
    const auto be = [&](int number) { return LoadFormResourceStr(ctx_, QStringLiteral("QENBE"), number); };
    frame_.setHeading(1, be(12001) + u':' + dates);
    const QString range = c.rangeFrom + QStringLiteral(" ~ ") + c.rangeTo;
    QString line3;
    switch (c.type) {
    case 0:
        line3 = be(12002) + u':' +
                FormatCodeAndName(ctx_, sharedTables(ctx_).table(F("CUST")), F("SNM"), c.rangeFrom, c.rangeTo);
        break;
    case 1: line3 = be(12003) + u':' + CodeListHeading(ctx_, CodeKind::Salesman, c.codes); break;
    case 2: line3 = text(10001) + u':' + range; break;
    case 4:
        // An empty approver list shows a common text in place of the codes. With the other
        // approval filters the line stays empty.
        if (c.approval == 1) line3 = be(12005) + u':' + (c.codes.trimmed().isEmpty() ? LoadFormResourceStr(ctx_, F("COMMON"), 10010) : c.codes);
        break;
    case 5: line3 = be(12006) + u':' + range; break;
    default: break;
    }
    // Set for type 3 as well, where it is empty, so that no condition from an earlier run remains
    // in the heading.
    frame_.setHeading(3, line3);
}

}  // namespace qen
