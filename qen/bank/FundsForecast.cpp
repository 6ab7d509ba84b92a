/*
 * Builds the bank funds forecast: one SQL statement yields rows already in report order, and
 * makeTable walks them once, carrying a running balance per account into the result table and the
 * graph table. show must have run before, because it defines the fields that makeTable fills. The
 * conditions and the date basis are the shared state: they are loaded and saved as a short text,
 * changed through the dialog controls and read by makeTable. Each detail row keeps its TYPE_ID and
 * CHK_NO, from which drillTarget later works out the note to open.
 */
#include "bank/FundsForecast.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "ChineseConv.h"
#include "Database.h"
#include "bank/BankReportValues.h"
#include "Language.h"
#include "ReportFormats.h"
#include "ReportGraph.h"

namespace qen {

using namespace bankreport;

namespace {

struct ResultField {
    const char* name;
    FieldType type;
    int size;
};
// The order matters: show labels field i with text 12001 + i, so AMTN_DC at index 7 gets 12008,
// the same label as the graph's AMOUNT. A field put in the middle shifts the labels of those
// behind it.
const ResultField kFields[] = {
    {"BACC_NO", FieldType::String, 20},   {"BACC_NAME", FieldType::String, 40}, {"BB_DD", FieldType::DateTime, 0},
    {"TYPE_ID", FieldType::String, 1},    {"TYPE_NAME", FieldType::String, 20}, {"AMTN_D", FieldType::Decimal, 0},
    {"AMTN_C", FieldType::Decimal, 0},    {"AMTN_DC", FieldType::Decimal, 0},   {"REM", FieldType::String, 40},
    {"BNK_NO", FieldType::String, 20},    {"BNK_NAME", FieldType::String, 20},  {"CUS_NO", FieldType::String, 20},
    {"CUS_NAME", FieldType::String, 30},  {"CHK_NO", FieldType::String, 20},    {"ID_CODE", FieldType::String, 30},
};
// Notes receivable sent for collection and notes payable issued.
const QString kOpenNotes = QStringLiteral("((A.CHK_ID = '0' AND A.CHK_STS = '1') OR (A.CHK_ID = '1' AND A.CHK_STS = 'D'))");
}  // namespace

// Mode 1 keeps only the first department of the list: "0010;0020" with mode 1, date basis 1 and
// approval 2 gives "0010,1,1,2". In another mode the whole list is written.
QString FundsSettingsText(const MovementConditions& c, int dateBasis) {
    const QString deps = c.departmentMode == 1 ? c.departments.section(u';', 0, 0).trimmed() : c.departments.trimmed();
    return QStringList{deps, QString::number(c.departmentMode), QString::number(dateBasis), QString::number(c.approval)}.join(u',');
}

// Unknown values fall back instead of failing: a mode other than "0" becomes 1, a date basis other
// than "1" becomes 0, and an approval that starts with neither 1 nor 2 becomes 0.
void ReadFundsSettings(const QString& text, MovementConditions& c, int& dateBasis) {
    c.departments = QStringLiteral("0000");
    c.departmentMode = 1;
    dateBasis = 0;
    if (!text.contains(u',')) return;
    QStringList f = text.split(u',');
    for (QString& x : f) x = x.trimmed();
    while (f.size() < 4) f << QString();
    // The list has been padded to four parts, so a short text can be indexed here: "0010,1" gives
    // date basis 0 and approval 0.
    c.departments = f[0].isEmpty() ? QStringLiteral("0000") : f[0];
    c.departmentMode = f[1] == u"0" ? 0 : 1;
    dateBasis = f[2] == u"1" ? 1 : 0;
    const QString a = f[3].left(1);
    c.approval = a == u"1" ? 1 : a == u"2" ? 2 : 0;
}

BankFundsForecast::BankFundsForecast(CompanyContext& ctx, QObject* parent)
    : AccountMovementReport(ctx, QStringLiteral("QENDF"), parent) {
    frame_.ProgramCode = QStringLiteral("UDE");
    frame_.UseGrphTable = true;
    frame_.F12SwitchTable = {QStringLiteral("BACC_NO;BACC_NAME"), QStringLiteral("BNK_NO;BNK_NAME"), QStringLiteral("CUS_NO;CUS_NAME")};
    frame_.F2LabelToolFunctionID = {QStringLiteral("1.dep,TEdit,BTNDEP,ED_DEP"), QStringLiteral("2.mode,TCOMBOBOX,COMBO_DEP"),
                                    QStringLiteral("3.date,TCOMBOBOX,COMBO_DATE"), QStringLiteral("4.chk,TCOMBOBOX,COMBOCHK")};
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
}

void BankFundsForecast::loadUserData(const QString& text, int) { ReadFundsSettings(text, conditions, dateBasis); }
void BankFundsForecast::saveUserData(QString& text) { text = FundsSettingsText(conditions, dateBasis); }

void BankFundsForecast::initValue(DialogControl& c, const QString&) {
    // The controls shared with the other movement reports are served first; only one that
    // initShared does not handle reaches the date basis.
    if (initShared(c, QStringLiteral("QENDE"))) return;
    if (c.is(QStringLiteral("COMBO_DATE"))) {
        // The item index is the date basis itself, so text 10023 has to stay first (END_DD) and
        // 10024 second (CAH_DD).
        c.items = QStringList{text(10023), text(10024)};
        c.itemIndex = dateBasis;
    }
}

void BankFundsForecast::returnUser(DialogControl& c, const QString&) {
    if (returnShared(c)) return;
    // Any index but 1, also -1 for no selection, means basis 0.
    if (c.is(QStringLiteral("COMBO_DATE"))) dateBasis = c.itemIndex == 1 ? 1 : 0;
}

void BankFundsForecast::show() {
    // Both tables are closed and stripped of their fields before fields are added, so a second
    // show rebuilds them instead of adding the same fields twice.
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{QStringLiteral("BACC"), FieldType::String, 30, text(12001)});
    g.addField(FieldDef{QStringLiteral("NULL"), FieldType::String, 10});
    g.addField(FieldDef{QStringLiteral("AMOUNT"), FieldType::Decimal, 0, text(12008)});
    g.open();
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        FieldDef f;
        f.name = QLatin1String(kFields[i].name);
        f.type = kFields[i].type;
        f.size = kFields[i].size;
        // ID_CODE stands at index 14 and would get text 12015; its label comes from another form's
        // texts instead.
        f.displayLabel = f.name == u"ID_CODE" ? LoadFormStr(ctx_, QStringLiteral("QENDE"), 12025) : text(12001 + i);
        // A width follows the field size within 6 to 20: TYPE_ID with size 1 gets 6, BACC_NAME
        // with size 40 gets 20, and BB_DD with size 0 gets 6.
        f.displayWidth = f.name == u"TYPE_NAME" ? 8 : f.type == FieldType::Decimal ? 14 : qBound(6, f.size, 20);
        t.addField(ReportField(ctx_.record, f));
    }
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    frame_.setColumnOrder({QStringLiteral("BACC_NAME"), QStringLiteral("BB_DD"), QStringLiteral("TYPE_NAME"), QStringLiteral("AMTN_D"),
                           QStringLiteral("AMTN_C"), QStringLiteral("AMTN_DC"), QStringLiteral("REM")});
}

void BankFundsForecast::makeTable() {
    const std::optional<MovementPeriod> period = readPeriod();
    // Leaving here, before the tables are emptied, keeps the previous result on display when there
    // is no usable period.
    if (!period) Abort();
    const MovementPeriod& p = *period;
    const MovementConditions& c = conditions;
    const Dialect d = ctx_.dialect();
    MMemTable& report = frame_.mainTable();
    MMemTable& graph = frame_.graphTable();
    graph.emptyTable();
    report.emptyTable();

    // Departments, accounts and approval of a document (or note) A; no user filter.
    const auto filters = [&](const QString& depColumn, const QString& accountColumn) {
        Sql f = DepartmentFilter(ctx_, depColumn, c.departments, c.departmentMode);
        f.add(AccountFilter(accountColumn, c.accounts)).add(ApprovalFilter(c.approval));
        return f;
    };
    const QString lines = QStringLiteral(" FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO");
    // %1 takes the account expression of each pass. The text ends inside the WHERE clause, so
    // whatever follows it has to begin with AND.
    const QString bank = QStringLiteral(" JOIN BACC G ON G.BACC_NO = %1 WHERE G.BACC_TYPE = '1'");
    const Sql opening = OpeningDocumentWindow(c.approval, p.start, false, {});
    const Sql inPeriod = PeriodWindow(p.start, p.end, QStringLiteral("A.BB_DD"), true);

    // The book balance passes: (account, opening, in, out).
    Sql book;
    // Approval setting 2 leaves the stored totals out, and the balance then comes from documents
    // alone. The UNION ALL is added inside this block so that the statement still begins with a
    // SELECT when the block is skipped.
    if (c.approval != 2) {
        book.add(QStringLiteral("SELECT S.BACC_NO AS BACC_NO, S.AMTN AS V_INT, CAST(NULL AS NUMERIC(28,8)) AS V_D, "
                                "CAST(NULL AS NUMERIC(28,8)) AS V_C FROM SBAC S") +
                 bank.arg(QStringLiteral("S.BACC_NO")));
        book.add(OpeningTotalsWindow(p.start)).add(DepartmentFilter(ctx_, QStringLiteral("S.DEP"), c.departments, c.departmentMode));
        book.add(AccountFilter(QStringLiteral("S.BACC_NO"), c.accounts)).add(QStringLiteral(" UNION ALL "));
    }
    // The window fragments begin with AND; the leading 1 = 1 turns them into complete conditions
    // that can stand in a CASE or on either side of an OR.
    const auto bare = [](const Sql& andCondition) { return Sql(QStringLiteral("(1 = 1")) + andCondition + Sql(QStringLiteral(")")); };
    const Sql isOpening = bare(opening), isPeriod = bare(inPeriod);
    // A BT line moves money on the account of its head, whereas a BM line names the account that
    // receives the transfer.
    const QString lineAccount = QStringLiteral("CASE WHEN A.BB_ID = 'BT' THEN A.BACC_NO ELSE B.BACC_NO END");
    // Every line in one pass: deposits and withdrawals on the head account, transfers in on the
    // line's account, by the head's date and the line's department.
    book.add(QStringLiteral("SELECT %1 AS BACC_NO, CASE WHEN ").arg(lineAccount)).add(isOpening);
    // A BT line without ADD_ID fails the test for '+' and is subtracted, the same reading as in
    // the V_C column below.
    book.add(QStringLiteral(" THEN CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMTN ELSE (-1) * B.AMTN END END AS V_INT, "
                            "CASE WHEN "))
        .add(isPeriod);
    book.add(QStringLiteral(" AND (A.BB_ID = 'BM' OR B.ADD_ID = '+') THEN B.AMTN END AS V_D, CASE WHEN ")).add(isPeriod);
    // The test for null is needed because a comparison with null is not true in SQL; without it
    // such a withdrawal would lower the opening but be missing from the period.
    book.add(QStringLiteral(" AND A.BB_ID = 'BT' AND (B.ADD_ID IS NULL OR B.ADD_ID <> '+') THEN B.AMTN END AS V_C") + lines +
             bank.arg(lineAccount) + QStringLiteral(" AND ((A.BB_ID = 'BT'"));
    // The filters follow the account a line moves: head columns for BT, line columns for BM. A
    // transfer into a chosen account is therefore found even if its head belongs to another
    // account or department.
    book.add(filters(QStringLiteral("A.DEP"), QStringLiteral("A.BACC_NO"))).add(QStringLiteral(") OR (A.BB_ID = 'BM'"));
    book.add(filters(QStringLiteral("B.DEP"), QStringLiteral("B.BACC_NO"))).add(QStringLiteral(")) AND ("));
    // Documents outside both windows would only yield nulls, so they are not read at all. Each
    // repeat of a window also repeats its bound values, which is why pieces must be added in the
    // order of their placeholders.
    book.add(isOpening).add(QStringLiteral(" OR ")).add(isPeriod).add(QStringLiteral(")"));
    // Transfers out: each head's amount once.
    book.add(QStringLiteral(" UNION ALL SELECT A.BACC_NO, CASE WHEN ")).add(isOpening);
    // A transfer of 100 from account X to lines Y 60 and Z 40 gives +60 and +40 in the pass above
    // and one row of 100 out for X here. Taking it from the lines would need the head's amount
    // split up again.
    book.add(QStringLiteral(" THEN (-1) * A.AMTN END, NULL, CASE WHEN ")).add(isPeriod);
    book.add(QStringLiteral(" THEN A.AMTN END FROM MF_BAC A") + bank.arg(QStringLiteral("A.BACC_NO")) + QStringLiteral(" AND A.BB_ID = 'BM'"));
    book.add(filters(QStringLiteral("A.DEP"), QStringLiteral("A.BACC_NO"))).add(QStringLiteral(" AND ("));
    book.add(isOpening).add(QStringLiteral(" OR ")).add(isPeriod).add(QStringLiteral(")"));

    // The notes of the bank accounts by the chosen date.
    const QString noteDate = dateBasis == 1 ? QStringLiteral("A.CAH_DD") : QStringLiteral("A.END_DD");
    const auto notes = [&](Sql& sql, const Sql& window) {
        sql.add(QStringLiteral(" FROM MF_CHK A") + bank.arg(QStringLiteral("A.BACC_NO")) + QStringLiteral(" AND ") + kOpenNotes);
        sql.add(window).add(filters(QStringLiteral("A.DEP"), QStringLiteral("A.BACC_NO")));
    };

    // Three kinds of rows are united: type 1 the book balance, type 2 the sum of open notes due
    // before the start, types 3 and 4 the single notes of the period, receivable and payable. ORD
    // 0 puts both carried amounts ahead of the dated notes.
    Sql sql(QStringLiteral("SELECT R.*, N.NAME AS BACC_NAME, N.ID_CODE AS ID_CODE, K.NAME AS BNK_NAME, C.SNM AS CUS_SNM FROM ("
                           "SELECT X.BACC_NO AS BACC_NO, 0 AS ORD, '1' AS TYPE_ID, CAST(NULL AS TIMESTAMP) AS BB_DD, ") +
            d.sum(QStringLiteral("X.V_INT")) + QStringLiteral(" AS AMTN_INT, ") + d.sum(QStringLiteral("X.V_D")) +
            QStringLiteral(" AS AMTN_D, ") + d.sum(QStringLiteral("X.V_C")) +
            QStringLiteral(" AS AMTN_C, CAST(NULL AS TEXT) AS REM, CAST(NULL AS VARCHAR(20)) AS BNK_NO, "
                           "CAST(NULL AS VARCHAR(20)) AS CHK_NO, CAST(NULL AS VARCHAR(20)) AS CUS_NO FROM ("));
    sql.add(book);
    sql.add(QStringLiteral(") X GROUP BY X.BACC_NO UNION ALL SELECT A.BACC_NO, 0, '2', NULL, NULL, ") +
            d.sum(QStringLiteral("CASE WHEN A.CHK_ID = '0' THEN A.AMTN END")) + QStringLiteral(", ") +
            d.sum(QStringLiteral("CASE WHEN A.CHK_ID = '1' THEN A.AMTN END")) + QStringLiteral(", NULL, NULL, NULL, NULL"));
    notes(sql, Sql(QStringLiteral(" AND %1 < ?").arg(noteDate), {at(p.start)}));
    sql.add(QStringLiteral(" GROUP BY A.BACC_NO UNION ALL SELECT A.BACC_NO, 1, CASE WHEN A.CHK_ID = '0' THEN '3' ELSE '4' END, "
                           "CASE WHEN A.CHK_ID = '0' THEN %1 ELSE A.END_DD END, NULL, CASE WHEN A.CHK_ID = '0' THEN A.AMTN END, "
                           "CASE WHEN A.CHK_ID = '1' THEN A.AMTN END, A.REM, A.BANK_NO, A.CHK_NO, A.CUS_NO")
                .arg(noteDate));
    // The upper bound is the day after the end, exclusive, so a note with a time of day on the
    // last day still counts: a period up to 31 March tests for less than 1 April 00:00.
    notes(sql, Sql(QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(noteDate), {at(p.start), at(p.end.addDays(1))}));
    // The loop below relies on this order: an account's rows must be adjacent, and its type 1 row
    // must come before the rows that add to its balance. Types 1 and 2 both have ORD 0 and no
    // date, so TYPE_ID decides between them.
    sql.add(QStringLiteral(") R LEFT JOIN BACC N ON N.BACC_NO = R.BACC_NO LEFT JOIN BANK K ON K.BNK_NO = R.BNK_NO "
                           "LEFT JOIN CUST C ON C.CUS_NO = R.CUS_NO "
                           "ORDER BY R.BACC_NO NULLS FIRST, R.ORD, R.BB_DD NULLS FIRST, R.TYPE_ID, R.CHK_NO NULLS FIRST"));

    QSqlQuery q = Database::stream(ctx_.orvData(), sql);
    const QSqlRecord rec = q.record();
    const auto in = [&](const char* f) { return rec.indexOf(QLatin1String(f)); };
    const int qBacc = in("BACC_NO"), qType = in("TYPE_ID"), qDate = in("BB_DD"), qInt = in("AMTN_INT"), qD = in("AMTN_D"),
              qC = in("AMTN_C"), qRem = in("REM"), qBnk = in("BNK_NO"), qChk = in("CHK_NO"), qCus = in("CUS_NO"),
              qName = in("BACC_NAME"), qId = in("ID_CODE"), qBnkName = in("BNK_NAME"), qSnm = in("CUS_SNM");
    const auto s = [&](int i) { return q.value(i).toString().trimmed(); };
    const auto n = [&](int i) { return Decimal::fromVariant(q.value(i)); };
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    ProgressPass pass(frame_.progress(), 0, 200);
    GraphTableWriter graphRows(graph);

    // State of the account being read; it is replaced as a whole when the code changes, so nothing
    // leaks into the next account.
    struct Account {
        QString code, name, idCode;
        Decimal sumD, sumC, balance;
        QString lastType;
        QDateTime lastDate;
        bool named = false, any = false;
    } acc;
    Decimal grandD, grandC, grandBalance;
    bool anyAccount = false;
    // Closes the current account: adds it to the grand totals, writes its total row unless all
    // three amounts are zero, and passes its balance to the graph in either case. It has to run
    // before acc is reset and once more after the loop for the last account.
    const auto finish = [&] {
        if (!anyAccount) return;
        grandD += acc.sumD;
        grandC += acc.sumC;
        grandBalance += acc.balance;
        if (!acc.sumD.isZero() || !acc.sumC.isZero() || !acc.balance.isZero()) {
            report.append();
            report.setValue("BACC_NO", acc.code);
            report.setValue("BACC_NAME", acc.name);
            report.setValue("TYPE_NAME", text(11002));
            report.setValue("AMTN_D", dec(acc.sumD));
            report.setValue("AMTN_C", dec(acc.sumC));
            report.setValue("AMTN_DC", dec(acc.balance));
            report.post();
        }
        graphRows.add(acc.code, QString(), acc.balance);
    };

    report.disableControls();
    graph.disableControls();
    while (q.next()) {
        const QString code = s(qBacc);
        // acc.code starts empty, so comparing codes alone would miss a first account whose code is
        // blank.
        if (!anyAccount || code != acc.code) {
            finish();
            anyAccount = true;
            acc = Account();
            acc.code = code;
            const bool known = !q.value(qName).isNull();
            acc.name = DisplayText(ctx_, known ? s(qName) : code);
            acc.idCode = known ? s(qId) : code;
        }
        if (!pass.step(progressText + code)) Abort();
        const QString type = s(qType);
        Decimal dn = n(qD), cn = n(qC), dc;
        if (type == u"1") {
            // The book balance at the end date; none when it is zero.
            dc = n(qInt) + dn - cn;
            // Skipping the row is harmless to the running balance, which is still zero at this
            // point.
            if (dc.isZero()) continue;
            // The period's book movements are already inside dc. Clearing them keeps the total
            // row's in and out columns to notes only.
            dn = cn = Decimal();
        } else {
            if (type == u"2" && dn.isZero() && cn.isZero()) continue;
            // With a book balance of 1100, earlier notes of 200 in and 50 out give 1250, and a
            // payable note of 400 then gives 850. The account's total row shows 200 in, 450 out
            // and 850.
            dc = dn - cn + acc.balance;
        }
        const QDateTime date = dateValue(q.value(qDate));
        report.append();
        report.setValue("BACC_NO", code);
        if (!acc.named) report.setValue("BACC_NAME", acc.name);
        // A date equal to that of the row above is left blank, as are a repeated account name and
        // type name. TYPE_ID is written on each detail row because drillTarget reads it.
        if (date.isValid() && date != acc.lastDate) report.setValue("BB_DD", date);
        report.setValue("TYPE_ID", type);
        if (!acc.any || type != acc.lastType) report.setValue("TYPE_NAME", text(10030 + type.toInt()));
        report.setValue("AMTN_D", dec(dn));
        report.setValue("AMTN_C", dec(cn));
        report.setValue("AMTN_DC", dec(dc));
        // Only the first line of a remark is kept, cut to the 40 characters of the field.
        report.setValue("REM", q.value(qRem).toString().section(u'\n', 0, 0).remove(u'\r').left(40));
        report.setValue("CUS_NO", s(qCus));
        report.setValue("CUS_NAME", DisplayText(ctx_, s(qSnm)));
        const QString bnk = s(qBnk);
        report.setValue("BNK_NO", bnk);
        // A bank number without a bank record shows the number in place of the name.
        report.setValue("BNK_NAME", DisplayText(ctx_, q.value(qBnkName).isNull() ? bnk : s(qBnkName)));
        report.setValue("CHK_NO", s(qChk));
        report.setValue("ID_CODE", acc.idCode);
        report.post();
        acc.named = acc.any = true;
        acc.lastType = type;
        acc.lastDate = date;
        acc.sumD += dn;
        acc.sumC += cn;
        acc.balance = dc;
    }
    finish();
    // The grand total row takes the last account's code. Like the account totals it sets no
    // CHK_NO, so it opens no note.
    if (!grandD.isZero() || !grandC.isZero() || !grandBalance.isZero()) {
        report.append();
        report.setValue("BACC_NO", acc.code);
        report.setValue("TYPE_NAME", text(11003));
        report.setValue("AMTN_D", dec(grandD));
        report.setValue("AMTN_C", dec(grandC));
        report.setValue("AMTN_DC", dec(grandBalance));
        report.post();
    }
    report.first();
    report.enableControls();
    graph.enableControls();
    frame_.setHeading(1, text(12003) + u':' + dateHead());
    frame_.setHeading(3, text(13001) + u':' +
                             (c.accounts.trimmed().isEmpty() ? LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10010)
                                                             : c.accounts.left(40)));
}

std::optional<std::pair<QString, QString>> BankFundsForecast::drillTarget(const QString& field) {
    MMemTable& t = frame_.mainTable();
    if (t.isEmpty() || field.compare(QLatin1String("CHK_NO"), Qt::CaseInsensitive) != 0) return std::nullopt;
    const QString no = t.asString("CHK_NO").trimmed();
    if (no.isEmpty()) return std::nullopt;
    // Only types 3 and 4 carry a note number, since the statement selects null for types 1 and 2;
    // whatever is not type 3 is therefore a payable note.
    return std::pair{t.asString("TYPE_ID").trimmed() == u"3" ? QStringLiteral("R0") : QStringLiteral("P0"), no};
}

}  // namespace qen
