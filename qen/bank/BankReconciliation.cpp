/*
 * Reconciles the book movements of one bank account over a period with the balance entered for it.
 * makeTable reads the movements from MF_BAC and TF_BAC into worksheet_, where the user ticks rows
 * and adds bank items of his own. buildStatement then turns the worksheet and the entered balances
 * into the statement: an opening total, the unticked book rows, the bank items and a closing
 * total. Worksheets can be kept by name in DH_WORKSHEET and loaded again in place of a run. show
 * has to come first, because it defines the fields that the other methods look up by name, and the
 * statement relies on bank items standing after the book rows.
 */
#include "bank/BankReconciliation.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "bank/BankReportValues.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "earlier/ReportOptions.h"

namespace qen {

using namespace bankreport;

namespace {
// One worksheet column; size is the text width and stays 0 for dates and decimals, which have
// none.
struct WorksheetField {
    const char* name;
    FieldType type;
    int size;
};
// The worksheet's fields in order; the saved worksheets keep the same columns.
const WorksheetField kWorksheetFields[] = {
    {"CHECK1", FieldType::String, 1},        {"BACC_NO", FieldType::String, 20}, {"BACC_NAME", FieldType::String, 40},
    {"BB_DD", FieldType::DateTime, 0},       {"TYPE_ID_NAME", FieldType::String, 20}, {"AMTN_D", FieldType::Decimal, 0},
    {"AMT_D", FieldType::Decimal, 0},        {"AMTN_C", FieldType::Decimal, 0},  {"AMT_C", FieldType::Decimal, 0},
    {"AMTN_DC", FieldType::Decimal, 0},      {"AMT_DC", FieldType::Decimal, 0},  {"REM", FieldType::String, 100},
    {"CUS_NO", FieldType::String, 20},       {"CUS_NAME", FieldType::String, 30}, {"RCV_MAN", FieldType::String, 20},
    {"PAY_MAN", FieldType::String, 20},      {"DEP", FieldType::String, 20},     {"DEP_NAME", FieldType::String, 20},
    {"BAT_NO", FieldType::String, 40},       {"INV_NO", FieldType::String, 20},  {"BB_NO", FieldType::String, 20},
    {"BIL_NO", FieldType::String, 40},       {"BANK", FieldType::String, 1},
};
// BIL_ID is the one name here that the worksheet lacks, so show() defines it by hand;
// buildStatement fills it from the front of BIL_NO.
const char* const kStatementFields[] = {"BACC_NO", "BACC_NAME", "BB_DD", "TYPE_ID_NAME", "AMTN_D", "AMT_D", "AMTN_C",
                                        "AMT_C",   "AMTN_DC",   "AMT_DC", "REM",         "BIL_NO", "BIL_ID"};
// Each pair is the local amount, then the foreign one; swapped() relies on that order.
const char* const kAmountPairs[][2] = {{"AMTN_D", "AMT_D"}, {"AMTN_C", "AMT_C"}, {"AMTN_DC", "AMT_DC"}};
// The cells a user may type into on a bank item. The names are in upper case because cellEditable
// upper-cases the field before looking it up.
const QStringList kBankItemCells = {QStringLiteral("BB_DD"), QStringLiteral("TYPE_ID_NAME"), QStringLiteral("AMTN_D"),
                                    QStringLiteral("AMT_D"), QStringLiteral("AMTN_C"),       QStringLiteral("AMT_C"),
                                    QStringLiteral("REM")};

// Replaces each amount column in its place, so the column order survives the switch. With view 1
// the list REM, AMTN_D, AMTN_C becomes REM, AMT_D, AMT_C. A pair already in the wanted view is not
// found and stays as it is, so repeated calls do no harm.
QStringList swapped(QStringList shown, int view) {
    for (const auto& pair : kAmountPairs) {
        const QString local = QLatin1String(pair[0]), foreign = QLatin1String(pair[1]);
        const int i = shown.indexOf(view == 1 ? local : foreign);
        if (i >= 0) shown[i] = view == 1 ? foreign : local;
    }
    return shown;
}

// BANK holds T only on rows made by addBankItem or loaded with that mark; makeTable leaves it
// null, which reads as an empty text and so as a book row.
bool isBankItem(const DataSet& t, int row) {
    return t.rowValue(row, t.fieldIndex(QStringLiteral("BANK"))).toString().trimmed() == u"T";
}
}  // namespace

BankReconciliation::BankReconciliation(CompanyContext& ctx, QObject* parent)
    : FrameReport(ctx, QStringLiteral("QENDH"), parent), worksheet_(this) {
    frame_.ProgramCode = QStringLiteral("UDG");
    // One kind of report, named after the window.
    frame_.ReportTypeID = 10000;
    frame_.SaveGridCol = true;
    frame_.CanRunF5Define = frame_.CanRunF6Sort = frame_.CanRunF7Sum = false;
    // Hidden from the grid but still filled, since drillTarget needs it to know the kind of
    // document behind BIL_NO.
    frame_.InVisibleFlds = QStringLiteral("BIL_ID");
    frame_.F12SwitchTable = {QStringLiteral("BACC_NO;BACC_NAME"), QStringLiteral("CUS_NO;CUS_NAME"), QStringLiteral("DEP;DEP_NAME")};
    frame_.setVisibleButtons({fbRun, fbExport, fbPreview, fbPrint, fbFirst, fbPrior, fbNext, fbLast, fbClose});
    // Export, preview and print show the statement of the worksheet as it stands.
    frame_.OnClick = [this](int button) {
        if (button == fbExport || button == fbPreview || button == fbPrint) buildStatement();
    };
}

// Defines both tables from scratch, so it can be called again: the tables are closed and their
// fields cleared first. The worksheet comes before the statement because the statement copies its
// field definitions from it.
void BankReconciliation::show() {
    worksheet_.close();
    worksheet_.clearFields();
    for (int i = 0; i < int(std::size(kWorksheetFields)); ++i) {
        FieldDef f;
        f.name = QLatin1String(kWorksheetFields[i].name);
        f.type = kWorksheetFields[i].type;
        f.size = kWorksheetFields[i].size;
        // The caption number follows the position in kWorksheetFields: BACC_NO at index 1 gets
        // text 12001, BANK at index 22 gets 12022. A field inserted in the middle would shift the
        // captions of all fields after it.
        f.displayLabel = i == 0 ? text(10210) : text(12000 + i);
        // Text fields without a width of their own take their size held between 6 and 20: BAT_NO
        // with size 40 shows 20 wide, BANK with size 1 shows 6.
        f.displayWidth = f.name == u"CHECK1" ? 4 : f.name == u"BACC_NO" ? 6 : f.name == u"BACC_NAME" ? 12
                         : f.name == u"BB_DD" ? 11 : f.name == u"TYPE_ID_NAME" ? 8 : f.name == u"REM" ? 20
                         : f.type == FieldType::Decimal ? 12 : qBound(6, f.size, 20);
        // Amounts in the company's format; the balance column also takes its width.
        if (f.type == FieldType::Decimal) {
            const int width = f.displayWidth;
            f = ReportField(ctx_.record, f);
            if (f.name != u"AMTN_DC") f.displayWidth = width;
        }
        worksheet_.addField(f);
    }
    // Kept packed: a worksheet holds a row per movement of the period.
    worksheet_.setPackedRows(true);
    worksheet_.open();

    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    for (const char* name : kStatementFields) {
        FieldDef f;
        if (worksheet_.fieldIndex(QLatin1String(name)) >= 0) {
            f = worksheet_.fieldDefs().at(worksheet_.fieldIndex(QLatin1String(name)));
        } else {
            // Only BIL_ID gets here. Its size of 2 matches the two characters buildStatement cuts
            // from BIL_NO, and its caption is the number following the worksheet's last one.
            f.name = QLatin1String(name);
            f.size = 2;
            f.displayLabel = text(12023);
        }
        // Formatted once more because the definition copied from the worksheet has had its display
        // width put back to the narrower one.
        if (f.type == FieldType::Decimal) f = ReportField(ctx_.record, f);
        if (f.name == u"REM") f.displayWidth = 28;
        t.addField(f);
    }
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    // Called last with the current view, so that the column order is set and the layout hook runs
    // once both tables have their fields.
    setAmountView(amountView);
}

QStringList BankReconciliation::worksheetColumns() const {
    return swapped({QStringLiteral("CHECK1"), QStringLiteral("BACC_NO"), QStringLiteral("BACC_NAME"), QStringLiteral("BB_DD"),
                    QStringLiteral("TYPE_ID_NAME"), QStringLiteral("AMTN_D"), QStringLiteral("AMTN_C"), QStringLiteral("REM")},
                   amountView);
}

// Any view other than 1 counts as 0, the local amounts. An order already set in the frame is kept
// and only its amount columns change; the default list serves when there is none.
void BankReconciliation::setAmountView(int view) {
    amountView = view == 1 ? 1 : 0;
    const QStringList shown = frame_.columnOrder().isEmpty()
                                  ? QStringList{QStringLiteral("BACC_NO"), QStringLiteral("REM"), QStringLiteral("BIL_NO"),
                                                QStringLiteral("AMTN_D"), QStringLiteral("AMTN_C"), QStringLiteral("AMTN_DC")}
                                  : frame_.columnOrder();
    frame_.setColumnOrder(swapped(shown, amountView));
    if (onLayoutChanged) onLayoutChanged();
}

// The balance goes to the field of the view on screen, and the other currency's balance keeps its
// value. buildStatement uses both, whichever view is shown.
void BankReconciliation::setEnteredBalance(const Decimal& d) {
    (amountView == 1 ? conditions.balanceInCurrency : conditions.balance) = d;
}

// Falls back to the account number when the account has no ID_CODE or does not exist, so the
// caption is blank only for a blank account.
QString BankReconciliation::accountIdCode(const QString& account) const {
    const QVariant v = Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"), {account}));
    const QString id = DisplayText(ctx_, v.toString().trimmed());
    return id.isEmpty() ? account : id;
}

// A blank account is refused without a query; one that is missing from BACC or has another
// BACC_TYPE is refused after it. The message is shown here, so the caller only has to stop.
bool BankReconciliation::checkAccount() {
    const QString a = conditions.account.trimmed();
    if (!a.isEmpty() && Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT COUNT(*) FROM BACC WHERE BACC_NO = ? "
                                                                             "AND BACC_TYPE = '1'"),
                                                             {a}))
                                .toInt() > 0)
        return true;
    MessageDlg(text(10215), MsgDlgType::Information, mbOK);
    return false;
}

// Gives the period as dates and leaves the conditions holding the same period as text. Blank ends
// become the first and last day of the current month, so in February of a leap year the period
// runs from the 1st to the 29th.
std::optional<std::pair<QDate, QDate>> BankReconciliation::readPeriod() {
    ReconciliationConditions& c = conditions;
    const QDate today = QDate::currentDate();
    if (blankDate(c.from)) c.from = R_ChinaToTWData(ctx_, QDate(today.year(), today.month(), 1));
    if (blankDate(c.to)) c.to = R_ChinaToTWData(ctx_, QDate(today.year(), today.month(), today.daysInMonth()));
    QDate from = R_TWtoChina(ctx_, c.from.trimmed()), to = R_TWtoChina(ctx_, c.to.trimmed());
    for (const auto& [date, shown] : {std::pair{from, c.from}, std::pair{to, c.to}})
        if (!date.isValid()) {
            MessageDlg(text(10216).arg(shown.trimmed()), MsgDlgType::Information, mbOK);
            return std::nullopt;
        }
    // Ends entered in reverse are exchanged rather than refused. The texts are swapped together
    // with the dates, because the heading, the proposed name and saveWorksheet read the texts
    // later.
    if (from > to) {
        std::swap(from, to);
        std::swap(c.from, c.to);
    }
    // Runs after filling and swapping, so a listener sees the period that is really used.
    if (onConditionsChanged) onConditionsChanged();
    return std::pair{from, to};
}

void BankReconciliation::makeTable() {
    if (!checkAccount()) Abort();
    const auto period = readPeriod();
    if (!period) Abort();
    const QString account = conditions.account.trimmed();
    // The upper bound is the day after the last day and is compared with <. For 1 to 31 March the
    // query takes dates from 1 March and before 1 April, so a movement on the 31st with a time of
    // day is still included.
    const QVariant from = at(period->first), until = at(period->second.addDays(1));
    MMemTable& st = statement();
    // The old statement no longer fits the rows about to be read; buildStatement fills it again.
    st.emptyTable();

    // The account's movements of the period: deposit and withdrawal lines on the head account,
    // one row per transfer head (its amount once, from the head), transfer lines on their own.
    // The heads are scanned (not walked through the key index by kind) and only those that can
    // have a row read their lines by key: on SQLite the CROSS JOIN keeps the heads first;
    // PostgreSQL hashes the lines either way.
    const QString kind = ctx_.dialect().unindexed(QStringLiteral("A.BB_ID"));
    const QString inPeriod = QStringLiteral(" AND A.BB_DD >= ? AND A.BB_DD < ?");
    // TYPE_ID is also the order within a day: 1 deposit, 2 transfer received, 3 withdrawal, 4
    // transfer paid out. A transfer of 500 from account A to account B is therefore a row of type
    // 2 with 500 in AMTN_D when run for B, and a row of type 4 with 500 in AMTN_C when run for A.
    // The left joins keep rows without a customer or department.
    const QString select = QStringLiteral(
        "SELECT M.*, %1 AS BB_DD_TEXT, C.SNM AS CUS_SNM, E.NAME AS DEP_NAME FROM ("
        "SELECT CASE WHEN A.BB_ID = 'BT' THEN A.BACC_NO ELSE B.BACC_NO END AS BACC_NO, "
        "CASE WHEN A.BB_ID = 'BT' THEN A.DEP ELSE B.DEP END AS DEP, A.PAY_MAN AS PAY_MAN, A.BAT_NO AS BAT_NO, "
        "A.BB_NO AS BB_NO, A.BIL_NO AS BIL_NO, A.BB_ID AS BB_ID, B.ITM AS ITM, B.BB_DD AS BB_DD, B.CUS_NO AS CUS_NO, "
        "B.RCV_MAN AS RCV_MAN, B.INV_NO AS INV_NO, CAST(B.REM AS TEXT) AS REM, "
        "CASE WHEN A.BB_ID = 'BM' THEN '2' WHEN B.ADD_ID = '+' THEN '1' WHEN B.ADD_ID = '-' THEN '3' ELSE '' END AS TYPE_ID, "
        "CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMTN END AS AMTN_D, "
        "CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMT END AS AMT_D, "
        "CASE WHEN A.BB_ID = 'BT' AND B.ADD_ID = '-' THEN B.AMTN END AS AMTN_C, "
        "CASE WHEN A.BB_ID = 'BT' AND B.ADD_ID = '-' THEN B.AMT END AS AMT_C "
        "FROM MF_BAC A CROSS JOIN TF_BAC B WHERE (%2 = 'BM' OR A.BACC_NO = ?) "
        "AND ((%2 = 'BT' AND A.BACC_NO = ?) OR (%2 = 'BM' AND B.BACC_NO = ?))%3 "
        "AND B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO AND B.BB_DD >= ? AND B.BB_DD < ? UNION ALL "
        "SELECT A.BACC_NO, A.DEP, A.PAY_MAN, A.BAT_NO, A.BB_NO, A.BIL_NO, A.BB_ID, 0, A.BB_DD, NULL, NULL, "
        "NULL, A.REM, '4', NULL, NULL, A.AMTN, A.AMT FROM MF_BAC A WHERE %2 = 'BM' AND A.BACC_NO = ?%3"
        ") M LEFT JOIN CUST C ON C.CUS_NO = M.CUS_NO LEFT JOIN DEPT E ON E.DEP = M.DEP "
        "ORDER BY M.BB_DD NULLS FIRST, M.TYPE_ID, M.BB_ID, M.BB_NO, M.ITM");
    // The values follow the question marks in the text: three accounts, the period of the head,
    // the period of the line, then the account and period of the second SELECT. %3 brings two
    // marks each time it is used, so a condition added to it needs values in both places.
    const Sql sql(select.arg(ctx_.dialect().castText(QStringLiteral("M.BB_DD")), kind, inPeriod),
                  {account, account, account, from, until, from, until, account, from, until});
    // Read before the stream: on PostgreSQL no other statement may run on the connection meanwhile.
    const QString name = accountIdCode(account);
    QSqlQuery q = Database::stream(ctx_.orvData(), sql);
    const QSqlRecord rec = q.record();
    const auto in = [&](const char* f) { return rec.indexOf(QLatin1String(f)); };
    // Dates as text: one conversion per date, none per row.
    const int qType = in("TYPE_ID"), qDate = in("BB_DD_TEXT"), qRem = in("REM"), qSnm = in("CUS_SNM"), qDepName = in("DEP_NAME"),
              qDep = in("DEP"), qBbNo = in("BB_NO");
    const auto s = [&](int i) { return q.value(i).toString().trimmed(); };
    MMemTable& w = worksheet_;
    const auto out = [&](const char* f) { return w.fieldIndex(QLatin1String(f)); };
    // The columns copied as they are: (worksheet, query).
    QVector<std::pair<int, int>> texts, amounts;
    // Field positions are looked up once before the loop, so that no row needs a search by name.
    for (const char* f : {"BACC_NO", "CUS_NO", "RCV_MAN", "PAY_MAN", "DEP", "BAT_NO", "INV_NO", "BB_NO", "BIL_NO"}) texts.push_back({out(f), in(f)});
    for (const char* f : {"AMTN_D", "AMT_D", "AMTN_C", "AMT_C"}) amounts.push_back({out(f), in(f)});
    const int wName = out("BACC_NAME"), wDate = out("BB_DD"), wType = out("TYPE_ID_NAME"), wRem = out("REM"),
              wCusName = out("CUS_NAME"), wDepName = out("DEP_NAME"), fieldCount = int(std::size(kWorksheetFields));
    // Names and dates repeat from row to row: each is converted once per run.
    QHash<QString, QString> shown;
    // Remembers each converted text for this run; customer and department names share the one
    // table because the same text converts the same way.
    const auto display = [&](const QString& t) {
        auto it = shown.constFind(t);
        if (it == shown.constEnd()) it = shown.insert(t, DisplayText(ctx_, t));
        return *it;
    };
    QHash<QString, QDateTime> dates;
    const QHash<QString, QString> captions{{QStringLiteral("1"), text(10031)}, {QStringLiteral("3"), text(10032)},
                                           {QStringLiteral("2"), text(10034)}, {QStringLiteral("4"), text(10035)}};
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    ProgressPass pass(frame_.progress(), 0, 200);
    w.emptyTable();
    w.disableControls();
    QString lastDate, lastType;
    bool first = true;
    while (q.next()) {
        // The text only where the pass shows it.
        if (!pass.step((pass.done() + 1) % 200 == 0 ? progressText + s(qBbNo) : QString())) break;
        const QString type = s(qType);
        const QString dateText = q.value(qDate).toString();
        auto date = dates.constFind(dateText);
        if (date == dates.constEnd()) date = dates.insert(dateText, dateText.isEmpty() ? QDateTime() : parseDateTimeText(dateText));
        QVariantList row(fieldCount);
        for (const auto& [to, col] : texts) row[to] = s(col);
        // A null amount stays null in the worksheet, so the side that does not apply shows blank
        // instead of zero.
        for (const auto& [to, col] : amounts)
            if (!q.value(col).isNull()) row[to] = dec(Decimal::fromVariant(q.value(col)));
        // A transfer head shows the first line of its remark.
        QString rem = q.value(qRem).toString();
        if (type == u"4") rem = rem.section(u'\n', 0, 0).remove(u'\r');
        // Cut to 100 characters, the size of REM in the worksheet.
        row[wRem] = rem.left(100).trimmed();
        row[wCusName] = display(s(qSnm));
        // A department without a record in DEPT is shown by its code.
        row[wDepName] = display(q.value(qDepName).isNull() ? s(qDep) : s(qDepName));
        // The account name stands on the first row only, and the date and the caption only where
        // they differ from the row before. Rows of 5 March with types 1, 1, 3 show the date once
        // and a caption on the first and third. The two are judged apart: a new date with the same
        // type leaves the caption blank.
        if (first) row[wName] = name;
        if (first || dateText != lastDate) row[wDate] = *date;
        if ((first || type != lastType) && captions.contains(type)) row[wType] = captions.value(type);
        w.appendRow(std::move(row));
        first = false;
        // The raw values are remembered, not the cells, since the cells of repeated rows are
        // blank.
        lastDate = dateText;
        lastType = type;
    }
    w.first();
    w.enableControls();
    if (conditions.mergeDocuments) earlier::MergeBankDocumentRows(w);
    frame_.setHeading(1, text(14001) + u':' + conditions.from + QStringLiteral(" ~ ") + conditions.to);
    frame_.setHeading(3, text(14002) + u':' + account.left(40));
    // A cancelled run ends only here, after the loop has broken off and the controls are enabled
    // again; stopping inside the loop would leave the worksheet's controls disabled.
    if (pass.done() > 0 && frame_.progress().cancelled()) Abort();
}

// ---------------------------------------------------------------- ticks and bank items

bool BankReconciliation::toggleTick(int row) {
    // Refuses bank items because buildStatement counts them in their own section whether ticked or
    // not; a ticked one would enter the sum of ticked rows as well. Returns false when nothing
    // changed.
    MMemTable& w = worksheet_;
    if (row < 0 || row >= w.recordCount() || isBankItem(w, row)) return false;
    w.setRecNo(row);
    w.edit();
    w.setValue("CHECK1", w.asString("CHECK1").trimmed() == u"V" ? QStringLiteral(" ") : QStringLiteral("V"));
    w.post();
    return true;
}

// The new row goes to the end, which keeps the bank items behind the book rows as buildStatement
// expects. The account and its name are filled in here because those cells cannot be edited.
void BankReconciliation::addBankItem() {
    MMemTable& w = worksheet_;
    w.append();
    w.setValue("BANK", QStringLiteral("T"));
    w.setValue("BACC_NO", conditions.account.trimmed());
    w.setValue("BACC_NAME", accountIdCode(conditions.account.trimmed()));
    w.post();
}

// Acts on the current row and removes it only if it is a bank item; rows read from the books stay.
bool BankReconciliation::deleteBankItem() {
    MMemTable& w = worksheet_;
    if (w.isEmpty() || !isBankItem(w, w.recNo())) return false;
    w.remove();
    return true;
}

// Book rows are closed to typing altogether; their only change is the tick, which goes through
// toggleTick.
bool BankReconciliation::cellEditable(int row, const QString& field) const {
    return row >= 0 && row < worksheet_.recordCount() && isBankItem(worksheet_, row) &&
           kBankItemCells.contains(field.toUpper());
}

// ---------------------------------------------------------------- the statement

void BankReconciliation::buildStatement() {
    MMemTable& w = worksheet_;
    MMemTable& st = statement();
    // A cell still being edited is posted first, so that its value counts in the sums.
    if (w.isEditing()) w.post();
    const QString account = conditions.account.trimmed();
    const Decimal p = conditions.balance, pf = conditions.balanceInCurrency;
    const int rows = w.recordCount();
    const auto win = [&](const char* f) { return w.fieldIndex(QLatin1String(f)); };
    const auto sin = [&](const char* f) { return st.fieldIndex(QLatin1String(f)); };
    const int wCheck = win("CHECK1"), wBank = win("BANK"), wBil = win("BIL_NO"), wD = win("AMTN_D"), wC = win("AMTN_C"),
              wDA = win("AMT_D"), wCA = win("AMT_C");
    const int sAcc = sin("BACC_NO"), sRem = sin("REM"), sDC = sin("AMTN_DC"), sDCA = sin("AMT_DC"), sBilId = sin("BIL_ID"),
              sBil = sin("BIL_NO"), sD = sin("AMTN_D"), sC = sin("AMTN_C"), fields = st.fieldDefs().size();
    // Copied as they are: (statement, worksheet).
    QVector<std::pair<int, int>> copied;
    for (const char* f : {"BACC_NO", "BACC_NAME", "BB_DD", "AMT_D", "AMT_C", "TYPE_ID_NAME"}) copied.push_back({sin(f), win(f)});
    const auto amount = [&](int row, int field) { return Decimal::fromVariant(w.rowValue(row, field)); };
    const auto ticked = [&](int row) { return w.rowValue(row, wCheck).toString().trimmed() == u"V"; };
    const auto bankItem = [&](int row) { return w.rowValue(row, wBank).toString().trimmed() == u"T"; };

    // The sums first, so that the rows go to the statement as they are made.
    // X: the ticked rows; Y: the book items not ticked (out minus in), up to the first bank item;
    // Z: every bank item from there on (in minus out).
    int firstBank = 0;
    while (firstBank < rows && !bankItem(firstBank)) ++firstBank;
    Decimal x, xf, y, yf, z, zf;
    // Counts the rows the first section will list, so that section() can tell which is the last
    // and put the sum there.
    int listedBook = 0;
    for (int r = 0; r < rows; ++r) {
        const bool tick = ticked(r);
        const Decimal d = amount(r, wD) - amount(r, wC), df = amount(r, wDA) - amount(r, wCA);
        if (tick) x += d, xf += df;
        if (r >= firstBank) {
            z += d, zf += df;
        } else if (!tick) {
            // Subtracted because y is out minus in: an unticked withdrawal of 50 gives d = -50 and
            // raises y to 50.
            y -= d, yf -= df;
            ++listedBook;
        }
    }

    st.disableControls();
    st.emptyTable();
    // Adds a row with only the account, a caption and a balance in both currencies; it serves the
    // opening and the closing line.
    const auto total = [&](int remText, const Decimal& local, const Decimal& foreign) {
        QVariantList row(fields);
        row[sAcc] = account;
        row[sRem] = text(remText);
        row[sDC] = dec(local);
        row[sDCA] = dec(foreign);
        st.appendRow(std::move(row));
    };
    // The opening line is left out when it would be zero in both currencies; the closing line
    // below is written in any case.
    if (!(x + p).isZero() || !(xf + pf).isZero()) total(10201, x + p, xf + pf);

    // A section of rows: the book items not ticked, then every bank item; the section's sum on
    // its last row.
    const auto section = [&](int fromRow, int toRow, int count, bool bookItems, int remText, const Decimal& sum, const Decimal& sumF) {
        int listed = 0;
        for (int r = fromRow; r < toRow; ++r) {
            if (bookItems && ticked(r)) continue;
            QVariantList row(fields);
            for (const auto& [to, from] : copied) row[to] = w.rowValue(r, from);
            for (const auto& [from, to] : {std::pair{wD, sD}, std::pair{wC, sC}}) {
                // Zero local amounts are left blank. The foreign ones come over unchanged with the
                // copied columns.
                QVariant v = w.rowValue(r, from);
                if (!Decimal::fromVariant(v).isZero()) row[to] = std::move(v);
            }
            const QString bil = w.rowValue(r, wBil).toString().trimmed();
            // Splits the number into the kind and the rest, at most ten characters: AB00123 gives
            // AB and 00123. drillTarget puts the two to use.
            row[sBilId] = bil.left(2);
            row[sBil] = bil.mid(2, 10);
            // The section's caption stands on its first listed row only, which need not be the
            // first row of the range when ticked rows were skipped.
            if (listed == 0) row[sRem] = text(remText);
            if (++listed == count && (!sum.isZero() || !sumF.isZero())) {
                row[sDC] = dec(sum);
                row[sDCA] = dec(sumF);
            }
            st.appendRow(std::move(row));
        }
    };
    section(0, firstBank, listedBook, true, 10202, y, yf);
    section(firstBank, rows, rows - firstBank, false, 10204, z, zf);
    // With a balance of 1000, a ticked deposit of 300, an unticked withdrawal of 50 and a bank
    // item of 20 received, x is 300, y is 50 and z is 20. The opening line shows 1300 and this one
    // 1300 - 50 + 20 = 1270.
    total(10203, x + p - y + z, xf + pf - yf + zf);
    st.first();
    st.enableControls();
}

// Gives the kind and number of the document behind the current statement row, for the BIL_NO
// column only. Total rows have no number and give nothing, and neither does a kind that is not
// listed in DATAEX.
std::optional<std::pair<QString, QString>> BankReconciliation::drillTarget(const QString& field) {
    MMemTable& t = statement();
    if (t.isEmpty() || field.compare(QLatin1String("BIL_NO"), Qt::CaseInsensitive) != 0) return std::nullopt;
    const QString no = t.asString("BIL_NO").trimmed(), kind = t.asString("BIL_ID").trimmed();
    if (no.isEmpty() || kind.isEmpty()) return std::nullopt;
    if (Database::scalar(ctx_.templateDb(), Sql(QStringLiteral("SELECT COUNT(*) FROM DATAEX WHERE BIL_ID = ?"), {kind})).toInt() == 0)
        return std::nullopt;
    return std::pair{kind, no};
}

// ---------------------------------------------------------------- saved worksheets

namespace {
constexpr int kNameLength = 20;
// A worksheet's name as saved, loaded and cleared: trimmed, and cut to the width of QENDH.
QString savedName(const QString& typed) { return typed.trimmed().left(kNameLength).trimmed(); }
// Built from the field table so that the columns of the insert and the select match the positions
// bound and read in the loops.
QString savedColumns() {
    QStringList cols;
    for (const auto& f : kWorksheetFields) cols << QLatin1String(f.name);
    return cols.join(QStringLiteral(", "));
}
}  // namespace

// Each worksheet is stored as one record per row, and the grouping folds these into one entry. A
// name whose rows carry different accounts is listed once for each. A blank account lists the
// whole company.
QVector<SavedWorksheet> BankReconciliation::savedWorksheets(const QString& account) const {
    Sql sql(QStringLiteral("SELECT QENDH, BACC_NO, DATE1, DATE2 FROM DH_WORKSHEET WHERE COMPNO = ?"), {ctx_.record.CompNo});
    if (!account.trimmed().isEmpty()) sql.add(QStringLiteral(" AND BACC_NO = ?"), {account.trimmed()});
    sql.add(QStringLiteral(" GROUP BY QENDH, BACC_NO, DATE1, DATE2 "
                           "ORDER BY QENDH, BACC_NO NULLS FIRST, DATE1 NULLS FIRST, DATE2 NULLS FIRST"));
    QSqlQuery q = Database::exec(ctx_.templateDb(), sql);
    QVector<SavedWorksheet> out;
    while (q.next())
        out.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), dateValue(q.value(2)).date(),
                       dateValue(q.value(3)).date()});
    return out;
}

QString BankReconciliation::proposedSaveName() const {
    return savedName(conditions.account.trimmed() + conditions.from.trimmed());
}

// Replaces a worksheet of the same name after asking. An empty worksheet is refused, as it would
// leave no record to hold the period and balances.
bool BankReconciliation::saveWorksheet(const QString& typedName) {
    const QString name = savedName(typedName);
    MMemTable& w = worksheet_;
    if (w.isEditing()) w.post();
    if (w.isEmpty() || name.isEmpty()) {
        MessageDlg(text(10059), MsgDlgType::Information, mbOK);
        return false;
    }
    // The count and the delete share this condition, so the rows asked about are the rows
    // replaced.
    const Sql named(QStringLiteral(" FROM DH_WORKSHEET WHERE COMPNO = ? AND QENDH = ?"), {ctx_.record.CompNo, name});
    // The question comes before the transaction.
    if (Database::scalar(ctx_.templateDb(), Sql(QStringLiteral("SELECT COUNT(*)")) + named).toInt() > 0 &&
        MessageDlg(text(10070) + text(10067) + name + text(10069), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return false;
    const QVariant date1 = at(R_TWtoChina(ctx_, conditions.from.trimmed())), date2 = at(R_TWtoChina(ctx_, conditions.to.trimmed()));
    QString marks;
    for (int i = 0; i < int(std::size(kWorksheetFields)); ++i) marks += QStringLiteral(", ?");
    const QString insert = QStringLiteral("INSERT INTO DH_WORKSHEET (COMPNO, QENDH, ROW_NO, DATE1, DATE2, AMT_PRELESS, "
                                          "AMT_PRELESS_CUR, %1) VALUES (?, ?, ?, ?, ?, ?, ?%2)")
                               .arg(savedColumns(), marks);
    UserOperation op(ctx_.templateDb());
    op.context = &ctx_;
    const bool saved = op.run([&] {
        // The delete and the inserts belong to one operation, so that a failed insert does not
        // cost the worksheet saved before.
        Database::exec(ctx_.templateDb(), Sql(QStringLiteral("DELETE")) + named);
        for (int r = 0; r < w.recordCount(); ++r) {
            // Period and balances are repeated on each record, and loadWorksheet reads them from
            // the first. ROW_NO counts from 1 and is what brings the rows back in their order.
            Sql row(insert, {ctx_.record.CompNo, name, r + 1, date1, date2, dec(conditions.balance), dec(conditions.balanceInCurrency)});
            for (int i = 0; i < int(std::size(kWorksheetFields)); ++i) {
                const QVariant v = w.rowValue(r, i);
                row.bind(kWorksheetFields[i].type == FieldType::Decimal && !v.isNull() ? dec(Decimal::fromVariant(v)) : v);
            }
            Database::exec(ctx_.templateDb(), row);
        }
    });
    if (saved) MessageDlg(text(10071), MsgDlgType::Information, mbOK);
    return saved;
}

// Puts the saved rows in place of the current worksheet and takes the conditions from the first
// one. For a name without rows the worksheet ends up empty, the conditions stay and the result is
// still true.
bool BankReconciliation::loadWorksheet(const QString& typedName) {
    const QString name = savedName(typedName);
    if (name.isEmpty()) {
        MessageDlg(text(10060), MsgDlgType::Information, mbOK);
        return false;
    }
    QSqlQuery q = Database::exec(ctx_.templateDb(),
                                 Sql(QStringLiteral("SELECT DATE1, DATE2, AMT_PRELESS, AMT_PRELESS_CUR, %1 FROM DH_WORKSHEET "
                                                    "WHERE COMPNO = ? AND QENDH = ? ORDER BY ROW_NO")
                                         .arg(savedColumns()),
                                     {ctx_.record.CompNo, name}));
    MMemTable& w = worksheet_;
    // An unfinished edit is dropped, not posted, since its row is about to go.
    if (w.isEditing()) w.cancel();
    w.disableControls();
    w.emptyTable();
    bool first = true;
    while (q.next()) {
        if (first) {
            conditions.from = R_ChinaToTWData(ctx_, dateValue(q.value(0)).date());
            conditions.to = R_ChinaToTWData(ctx_, dateValue(q.value(1)).date());
            conditions.balance = Decimal::fromVariant(q.value(2)).round(4);
            conditions.balanceInCurrency = Decimal::fromVariant(q.value(3)).round(4);
            conditions.account = q.value(4 + 1).toString().trimmed();  // BACC_NO, after CHECK1
            first = false;
        }
        QVariantList values;
        for (int i = 0; i < int(std::size(kWorksheetFields)); ++i) {
            // The first four columns are the period and the balances, so worksheet field i is read
            // at 4 + i.
            const QVariant v = q.value(4 + i);
            const FieldType type = kWorksheetFields[i].type;
            if (v.isNull()) values << QVariant();
            else if (type == FieldType::DateTime) values << QVariant(dateValue(v));
            else if (type == FieldType::Decimal) values << dec(Decimal::fromVariant(v));
            else values << QVariant(v.toString().trimmed());
        }
        w.appendRow(values);
    }
    w.first();
    w.enableControls();
    if (!first && onConditionsChanged) onConditionsChanged();
    frame_.NeedRebuild = false;
    return true;
}

// Returns false when the user declines, otherwise the result of the operation. The worksheet on
// screen is not touched, even if it was loaded under this name.
bool BankReconciliation::removeSavedWorksheet(const QString& typedName) {
    const QString name = savedName(typedName);
    if (MessageDlg(text(10068) + name + text(10069), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    UserOperation op(ctx_.templateDb());
    op.context = &ctx_;
    return op.run([&] {
        Database::exec(ctx_.templateDb(),
                       Sql(QStringLiteral("DELETE FROM DH_WORKSHEET WHERE COMPNO = ? AND QENDH = ?"), {ctx_.record.CompNo, name}));
    });
}

}  // namespace qen
