/*
 * Sums the notes of each customer, or of each customer and department, into an opening amount,
 * additions, disposals and a closing amount for a period. show() defines the tables and the
 * layout, and must come before makeTable(), which finds its columns by name in them. The dialog
 * and the saved settings both read and write `conditions`, which makeTable() turns into one
 * grouped statement. Its result fills the main, group-head and graph tables in one pass.
 * drillTarget() then turns the current row and the same conditions into a parameter string for
 * another report.
 */
#include "notesreports/NotesSummary.h"

#include <QSqlQuery>

#include "Database.h"
#include "Language.h"
#include "ReportFormats.h"
#include "common/ReportLookups.h"
#include "notesreports/NotesReportBasics.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

NotesSummaryReport::NotesSummaryReport(CompanyContext& ctx, Side side, QObject* parent)
    : FrameReport(ctx, side == Side::Receivable ? F("QENCE") : F("QENCH"), parent), side_(side) {
    frame_.ProgramCode = receivable() ? F("UCE") : F("UCH");
    frame_.F2LabelsID = 12001;
    frame_.ReportTypeID = 10021;
    frame_.ReportTypeCount = 2;
    frame_.UseGrphTable = true;
    frame_.RemoveCaption = !receivable();
    frame_.GroupFieldName = F("GROUP");
    frame_.F12SwitchTable = {F("CUS_NO;CUS_NAME"), F("DEP;DEP_NAME")};
    // The last name in each entry is the one initValue and returnUser match, and BTNDEP is the key
    // under which the form registers its department picker. Renaming one here means renaming it
    // there too.
    frame_.F2LabelToolFunctionID = {F("1.部門代號,TEdit,BTNDEP,ED_DEP"), F("2.部門列示方式,TCOMBOBOX,COMBO_DEP"),
                                    receivable() ? F("3.不同客戶是否跳頁,TCheckBox,CUSTPAGE") : F("3.不同廠商是否跳頁,TCheckBox,CUSTPAGE"),
                                    F("4.審核列示,TCOMBOBOX,COMBOCHK")};
    // The payable side has no such check box, so its zeroRows stays out of the settings text and
    // makeTable ignores it.
    if (receivable()) frame_.F2LabelToolFunctionID << F("5.期末未兌為零列示否,TCheckBox,ZEROCHK");
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
}

// ---------------------------------------------------------------- settings

QString NotesSummaryReport::settingsText(Side side, const NotesSummaryConditions& c) {
    // The position of a field is its meaning to readSettings: type, departments, mode, page per
    // customer, approval and, for receivables, zero rows. The receivable defaults give
    // "0,0000,1,1,0,0". Add new fields only at the end, or older saved texts are misread.
    QString deps = c.departments.trimmed();
    if (c.depMode == 1) deps = DepartmentsForMode(deps, 1);
    QStringList f{QString::number(c.type), deps, QString::number(c.depMode), c.pagePerCustomer ? F("1") : F("0"),
                  QString::number(c.approval)};
    if (side == Side::Receivable) f << (c.zeroRows ? F("1") : F("0"));
    return f.join(u',');
}

void NotesSummaryReport::readSettings(Side side, const QString& text, int type, NotesSummaryConditions& c) {
    // The type comes from the argument, held within 0 to 1; the one stored in field 0 is not read.
    c.type = qBound(0, type, 1);
    // A text without a comma holds no saved fields: departments, mode and paging get their
    // defaults, while approval and zeroRows keep what the caller's structure has.
    if (!text.contains(u',')) {
        c.departments = F("0000");
        c.depMode = 1;
        c.pagePerCustomer = true;
        return;
    }
    const SettingsFields f(text);
    c.departments = f.at(1).isEmpty() ? F("0000") : f.at(1);
    c.depMode = f.number(2, 1, 1);
    c.pagePerCustomer = f.at(3) == u"1";
    c.approval = f.number(4, 2, 0);
    c.zeroRows = side == Side::Receivable && f.at(5) == u"1";
}

void NotesSummaryReport::loadUserData(const QString& text, int type) { readSettings(side_, text, type, conditions); }

void NotesSummaryReport::saveUserData(QString& text) {
    // The conditions are shortened too, not just the text, so the open report and its saved
    // settings name the same department.
    if (conditions.depMode == 1) conditions.departments = DepartmentsForMode(conditions.departments, 1);
    text = settingsText(side_, conditions);
}

// ---------------------------------------------------------------- tables

void NotesSummaryReport::show() {
    defineFields();
    layoutType();
}

void NotesSummaryReport::defineFields() {
    const QString set = formRcId();
    // The order here ties the fields to the texts from 11021 on: the four amounts get 11025 to
    // 11028, which makeTable loads again as graph labels. The GROUP width must equal the one
    // passed to DefineGroupHeads below, since both hold the same customer code.
    const QVector<NotesColumn> fields = {{"CUS_NO", FieldType::String, 20},    {"CUS_NAME", FieldType::String, 30},
                                         {"DEP", FieldType::String, 20},       {"DEP_NAME", FieldType::String, 40},
                                         {"AMTN_FIRST", FieldType::Decimal, 0}, {receivable() ? "AMTN_SP" : "AMTN_FP", FieldType::Decimal, 0},
                                         {"AMTN_DX", FieldType::Decimal, 0},    {"AMTN_END", FieldType::Decimal, 0},
                                         {"GROUP", FieldType::String, receivable() ? 12 : 30}};
    DefineNotesFields(ctx_, frame_, fields, set, 11021);
    frame_.mainTable().open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    DefineGroupHeads(frame_, receivable() ? 12 : 30);
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{F("ITEM"), FieldType::String, 30, LoadFormStr(ctx_, set, 10060)});
    g.addField(FieldDef{F("PARTY"), FieldType::String, 60, LoadFormStr(ctx_, set, conditions.type == 0 ? 14001 : 14002)});
    g.addField(FieldDef{F("AMOUNT"), FieldType::Decimal, 0, LoadFormStr(ctx_, set, 10061)});
    g.open();
}

void NotesSummaryReport::selectType(int type) {
    // Must compare before the next line overwrites the old type.
    if (type != conditions.type) frame_.NeedRebuild = true;
    conditions.type = qBound(0, type, 1);
    layoutType();
}

void NotesSummaryReport::layoutType() {
    // CUS_NO, DEP and GROUP are left out of the column order but are still filled in the rows:
    // drillTarget reads the two codes and the frame groups by GROUP.
    QStringList columns{F("CUS_NAME")};
    if (conditions.type == 0) columns << F("DEP_NAME");
    columns << F("AMTN_FIRST") << periodColumn() << F("AMTN_DX") << F("AMTN_END");
    frame_.setColumnOrder(columns);
    frame_.setKeyColumns({});
    frame_.setSumColumns(1, {});
    frame_.setSumColumns(2, {});
    frame_.PageSwitch1 = frame_.PageSwitch2 = conditions.pagePerCustomer ? 0 : 1;
    if (onLayoutChanged) onLayoutChanged();
}

// ---------------------------------------------------------------- dialog

void NotesSummaryReport::initValue(DialogControl& c, const QString&) {
    NotesSummaryConditions& k = conditions;
    if (InitNotesDepartments(frame_, c, F("COMBO_DEP"), 10011, k.departments, k.depMode)) return;
    if (c.is(F("CUSTPAGE"))) {
        c.checked = k.pagePerCustomer;
    } else if (c.is(F("COMBOCHK"))) {
        // Both sides take these three texts from the QENCD set, not from their own form's set.
        for (int i = 0; i < 3; ++i) c.items << LoadFormStr(ctx_, F("QENCD"), 11100 + i);
        c.itemIndex = k.approval;
    } else if (c.is(F("ZEROCHK"))) {
        c.checked = k.zeroRows;
    }
}

void NotesSummaryReport::returnUser(DialogControl& c, const QString&) {
    NotesSummaryConditions& k = conditions;
    if (ReturnNotesDepartments(c, F("COMBO_DEP"), k.departments, k.depMode)) return;
    if (c.is(F("CUSTPAGE"))) {
        k.pagePerCustomer = c.checked;
        // The page switches depend on this setting, so they are set again at once.
        layoutType();
    } else if (c.is(F("COMBOCHK"))) {
        k.approval = qBound(0, c.itemIndex, 2);
    } else if (c.is(F("ZEROCHK"))) {
        k.zeroRows = c.checked;
    }
}

// ---------------------------------------------------------------- the run

void NotesSummaryReport::makeTable() {
    NotesSummaryConditions& c = conditions;
    const QString set = formRcId();
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    OrderRange(c.rangeFrom, c.rangeTo);
    const std::optional<NotesDates> period = ReadNotesDates(ctx_, c.from, c.to, false, LoadFormStr(ctx_, set, 11002));
    // The code below dereferences period, so it relies on Abort leaving the run. The tables still
    // hold the previous result at this point.
    if (!period) Abort();
    // ReadNotesDates may have filled or exchanged the dates and OrderRange the codes, so listeners
    // are told before the run starts.
    if (onConditionsChanged) onConditionsChanged();
    for (MMemTable* t : {&frame_.mainTable(), &frame_.groupHeadTable(), &frame_.graphTable()})
        if (t->isOpen()) t->emptyTable();

    // The classes of a history row: a receipt, or a disposal; before the period (or undated),
    // or inside it. Rows after the period do not count.
    const QVariant from = Day(period->from), next = Day(period->to.addDays(1));
    // A note is received once, at its first row: a later row back in the first status (a note
    // back from collection) is no second receipt.
    const QString receipt = receivable() ? F("(B.ITM = 1 AND (B.CHK_STS = '0' OR (A.OPN_ID = 'F' AND B.CHK_STS IN ('1', '2'))))")
                                         : F("(B.ITM = 1 AND (B.CHK_STS = 'D' OR (A.OPN_ID = 'F' AND B.CHK_STS = '4')))");
    const QString disposal = receivable() ? F("B.CHK_STS IN ('3', '7', '5', 'A', 'B', 'C', '6')") : F("B.CHK_STS IN ('7', '5', '9', 'B')");
    // `inside` tests only the lower bound; the upper one is the `next` condition in the WHERE
    // clause. Undated rows fall into `before`.
    const QString before = F("(B.TRS_DD < ? OR B.TRS_DD IS NULL)"), inside = F("B.TRS_DD >= ?");
    const QString regular = F("A.OPN_ID = 'T'");
    const Dialect d = ctx_.dialect();
    // Rows outside a class yield NULL, which the sum passes over, so one scan delivers all four
    // amounts.
    const auto sum = [&](const QString& when) { return d.sum(QStringLiteral("CASE WHEN %1 THEN A.AMTN END").arg(when)); };
    // COALESCE puts a null and an empty code into one group. The same keys order the result, which
    // keeps the rows of a customer together as the loop below needs.
    const QString keys = c.type == 0 ? F("COALESCE(A.CUS_NO, ''), COALESCE(A.DEP, '')") : F("COALESCE(A.CUS_NO, '')");
    Sql sql(QStringLiteral("SELECT ") + keys);
    // Opening receipts: those before the period, plus those inside it whose OPN_ID is not 'T'. The
    // third sum takes only 'T', so no receipt counts in both. COALESCE matters because NULL <> 'T'
    // is not true in SQL, and such a note would drop out of both sums. The placeholders are
    // positional, so the values must be added in the order of the text: `from` five times, then
    // the side, then `next`.
    sql.add(QStringLiteral(", ") + sum(QStringLiteral("%1 AND (%2 OR (%3 AND COALESCE(A.OPN_ID, '') <> 'T'))").arg(receipt, before, inside)),
            {from, from});
    sql.add(QStringLiteral(", ") + sum(disposal + F(" AND ") + before), {from});
    sql.add(QStringLiteral(", ") + sum(QStringLiteral("%1 AND %2 AND %3").arg(receipt, inside, regular)), {from});
    sql.add(QStringLiteral(", ") + sum(disposal + F(" AND ") + inside), {from});
    sql.add(QStringLiteral(" FROM MF_CHK A JOIN TF_CHK B ON B.CHK_ID = A.CHK_ID AND B.CHK_NO = A.CHK_NO WHERE A.CHK_ID = ?"),
            {receivable() ? F("0") : F("1")});
    sql.add(QStringLiteral(" AND (B.TRS_DD < ? OR B.TRS_DD IS NULL)"), {next});
    // Rows that are neither receipt nor disposal add nothing to a sum; dropping them here also
    // avoids groups made up only of such rows.
    sql.add(QStringLiteral(" AND (%1 OR %2)").arg(receipt, disposal));
    sql.add(CodeRangeSql(F("A.CUS_NO"), c.rangeFrom, c.rangeTo));
    sql.add(ApprovalSql(F("A.CHK_MAN"), c.approval));
    sql.add(DepartmentListSql(F("A.DEP"), c.departments, c.depMode));
    sql.add(QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(keys));

    // The names are read once into memory, which saves a query per result row.
    const QHash<QString, QString> names = CodeNames(ctx_, Sql(QStringLiteral("SELECT CUS_NO, SNM FROM CUST")));
    const QHash<QString, QString> departments = c.type == 0 ? MasterNames(ctx_, F("DEPT"), F("DEP")) : QHash<QString, QString>();
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();
    const int width = int(report.fieldDefs().size());
    const auto out = [&](const QString& f) { return report.fieldIndex(f); };
    const int rCus = out(F("CUS_NO")), rName = out(F("CUS_NAME")), rDep = out(F("DEP")), rDepName = out(F("DEP_NAME")),
              rFirst = out(F("AMTN_FIRST")), rIn = out(periodColumn()), rOut = out(F("AMTN_DX")), rEnd = out(F("AMTN_END")),
              rGroup = out(F("GROUP"));
    const QString labels[4] = {LoadFormStr(ctx_, set, 11025), LoadFormStr(ctx_, set, 11026), LoadFormStr(ctx_, set, 11027),
                               LoadFormStr(ctx_, set, 11028)};
    const QString periodText = PeriodHeading(c.from, c.to);
    Decimal totals[4];
    QString lastCustomer;
    bool any = false;
    report.disableControls();
    {
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        const QString progressText = LoadFormResourceStr(ctx_, F("COMMON"), 10014);
        ProgressPass pass(frame_.progress(), 0, 200);
        // Index of the first sum, behind two key columns in type 0 and one in type 1.
        const int a = c.type == 0 ? 2 : 1;
        while (q.next()) {
            const QString cus = q.value(0).toString().trimmed();
            if (!pass.step(progressText + cus)) {
                // A stopped run keeps the rows added so far, without total or new headings. The
                // controls must be enabled here because this return skips the end of the method.
                report.enableControls();
                return;
            }
            // With receipts of 500 and disposals of 200 before the period, 300 received and 100
            // disposed of in it, first is 300 and end is 300 + (300 - 100) = 500.
            const Decimal first = Decimal::fromVariant(q.value(a)) - Decimal::fromVariant(q.value(a + 1)),
                          in = Decimal::fromVariant(q.value(a + 2)), outAmount = Decimal::fromVariant(q.value(a + 3));
            const Decimal end = first + (in - outAmount);
            if (first.isZero() && in.isZero() && outAmount.isZero()) continue;
            // A receivable row of 100 opening and 100 disposed of ends at 0 and is left out unless
            // zeroRows is set; a payable one is shown. Rows skipped here or above also stay out of
            // the totals and the graph.
            if (receivable() && !c.zeroRows && end.isZero()) continue;
            QVariantList row(width);
            // `any` is needed because lastCustomer starts empty: a first row without a customer
            // code would otherwise look like a repeat and get neither name nor group head.
            const bool firstOfCustomer = !any || cus != lastCustomer;
            // The code stays on every row (the detail opens from it); the name on the first.
            row[rCus] = cus;
            if (firstOfCustomer) row[rName] = names.value(cus);
            QString party = names.value(cus) + u'(' + cus + u')';
            if (c.type == 0) {
                const QString dep = q.value(1).toString().trimmed();
                row[rDep] = dep;
                // A department without a master entry shows its code instead of a name.
                row[rDepName] = departments.value(dep, dep);
                party += u'+' + departments.value(dep, dep) + u'(' + dep + u')';
            }
            const Decimal amounts[4] = {first, in, outAmount, end};
            row[rFirst] = Money(first);
            row[rIn] = Money(in);
            row[rOut] = Money(outAmount);
            row[rEnd] = Money(end);
            if (c.pagePerCustomer) row[rGroup] = cus;
            report.appendRow(std::move(row));
            for (int k = 0; k < 4; ++k) {
                totals[k] = totals[k] + amounts[k];
                // Each row gives four graph rows, one per amount, with the party text cut to the
                // 60 characters of PARTY.
                graph.appendRow(QVariantList{labels[k], party.left(60), Money(amounts[k])});
            }
            if (c.pagePerCustomer && firstOfCustomer)
                AddGroupHead(frame_, cus, LoadFormStr(ctx_, set, 14003) + u':' + periodText,
                             LoadFormStr(ctx_, set, 14002) + u':' + cus + u'(' + names.value(cus) + u')');
            lastCustomer = cus;
            any = true;
        }
    }
    // An empty result gets no total row. Where there is one, a row was added before it, so
    // lastCustomer is set.
    if (!totals[0].isZero() || !totals[1].isZero() || !totals[2].isZero() || !totals[3].isZero()) {
        QVariantList total(width);
        // The text in CUS_NAME is how drillTarget recognises this row, so both must load the same
        // number, 19001.
        total[rName] = LoadFormStr(ctx_, set, 19001);
        total[rFirst] = Money(totals[0]);
        total[rIn] = Money(totals[1]);
        total[rOut] = Money(totals[2]);
        total[rEnd] = Money(totals[3]);
        // The total joins the last customer's group rather than opening one without a head.
        if (c.pagePerCustomer) total[rGroup] = lastCustomer;
        report.appendRow(std::move(total));
    }
    // Cleared first because an earlier run without paging may have set them; with paging, the
    // group heads carry the customer and the period instead.
    for (int line = 1; line <= 3; ++line) frame_.setHeading(line, QString());
    if (!c.pagePerCustomer) {
        // A code without a name is shown alone, and an open end stays blank, as in "C01(name) - ".
        const auto party = [&](const QString& code) { return names.contains(code) ? code + u'(' + names.value(code) + u')' : code; };
        const QString range = c.rangeFrom.isEmpty() && c.rangeTo.isEmpty()
                                  ? LoadFormResourceStr(ctx_, F("COMMON"), 10010)
                                  : party(c.rangeFrom) + QStringLiteral(" - ") + party(c.rangeTo);
        frame_.setHeading(1, LoadFormStr(ctx_, set, 14002) + u':' + range);
        frame_.setHeading(3, LoadFormStr(ctx_, set, 14003) + u':' + periodText);
    }
    report.first();
    report.enableControls();
}

std::optional<std::pair<QString, QString>> NotesSummaryReport::drillTarget() {
    MMemTable& t = frame_.mainTable();
    if (t.isEmpty() || t.asString(F("CUS_NAME")) == LoadFormStr(ctx_, formRcId(), 19001)) return std::nullopt;
    const NotesSummaryConditions& c = conditions;
    // The code is read rather than the name, which is filled only on a customer's first row.
    const QString cus = t.asString(F("CUS_NO")).trimmed();
    // For customer C01 and department D1 in type 0, with departments 0000 and mode 1, the
    // receivable side gives the two dates and then "4,0,C01,C01,D1,0000,1,RUNQenCD,". Type 1 sends
    // mode 1 and no department, so the fields behind move up by one; the reader must look at the
    // mode first.
    QStringList f{c.from, c.to, F("4"), c.type == 0 ? F("0") : F("1"), cus, cus};
    if (c.type == 0) f << t.asString(F("DEP")).trimmed();
    f << c.departments << QString::number(c.depMode) << (receivable() ? F("RUNQenCD") : F("RUNQenCG"));
    return std::pair{receivable() ? F("QenCD") : F("QenCG"), f.join(u',') + u','};
}

}  // namespace qen
