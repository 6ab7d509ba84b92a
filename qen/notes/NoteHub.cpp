/*
 * Runs a filtered query over the notes of one side and keeps the result in an in-memory list that
 * the other methods work on. The query fills the list row by row, adding readable names for codes.
 * The enabling checks and the input for a status change then read the current row, and the outcome
 * of a change or undo is written back into that row without querying again. So the current row
 * must stay the same between taking the input and applying the result.
 */
#include "notes/NoteHub.h"

#include "Database.h"
#include "Language.h"
#include "MIniFile.h"
#include "SqlDataSets.h"
#include "notes/NoteCodes.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
const QString kHub = QStringLiteral("QENCC");

FieldDef fieldOf(const char* name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = QLatin1String(name);
    d.type = type;
    d.size = size;
    return d;
}

// The status each list position filters, per side.
const char* const kStatusCodes[2][11] = {{"", "0", "1", "7", "8", "5", "3", "6", "A", "2", "C"},
                                         {"", "D", "7", "8", "5", "9", "4"}};
// Resource numbers of the status texts, position by position with kStatusCodes: the two tables
// must change together. Side 1 fills only 7 of the 11 places, which is why the methods below limit
// the index by side.
const int kStatusTexts[2][11] = {{17001, 17002, 17003, 17004, 17005, 17006, 17007, 17008, 17009, 17010, 17011},
                                 {17001, 17013, 17014, 17015, 17016, 17017, 17018}};
// Indexed by the filter's sortIndex, so the order is part of the contract with whoever sets it;
// the same holds for kDateFields and dateKind.
const char* const kSortFields[] = {"CAH_DD", "END_DD", "RCV_DD", "TRS_DD", "CHK_NO", "CUS_NO", "BANK_NO", "AMT", "CHK_KND"};
const char* const kDateFields[] = {"CAH_DD", "END_DD", "RCV_DD", "TRS_DD"};

}  // namespace

// Text that is not a number reads as 0, the first position. Section and key names must match those
// of WriteNoteHubSettings, or the saved choices are not found again.
NoteHubSettings ReadNoteHubSettings() {
    const MIniFile& ini = IniFile();
    const auto read = [&](const char* key) { return ini.ReadString(QStringLiteral("QENCC1"), QLatin1String(key)).toInt(); };
    NoteHubSettings s;
    s.indexItem = read("IndexItem");
    s.chkManItem = read("Chk_ManItem");
    s.dateType = read("Date_Type");
    return s;
}

void WriteNoteHubSettings(const NoteHubSettings& s) {
    MIniFile& ini = IniFile();
    const QString section = QStringLiteral("QENCC1");
    ini.WriteString(section, QStringLiteral("IndexItem"), QString::number(s.indexItem));
    ini.WriteString(section, QStringLiteral("Chk_ManItem"), QString::number(s.chkManItem));
    ini.WriteString(section, QStringLiteral("Date_Type"), QString::number(s.dateType));
}

// Defines the columns before the list is opened. fillRow, applyChange, applyUndo and rowText
// address them by these names, so a renamed column has to be changed there too.
NoteHub::NoteHub(CompanyContext& c, QObject* parent) : QObject(parent), ctx(c) {
    List.setObjectName(QStringLiteral("TempTable"));
    const auto text = [&](const char* n, int size) { List.addField(fieldOf(n, FieldType::String, size)); };
    const auto date = [&](const char* n) { List.addField(fieldOf(n, FieldType::DateTime)); };
    text("Pc_Flag", 2);
    text("Pc_Flag_Name", 20);
    text("Chk_No", 20);
    text("Chk_Sts", 1);
    text("Chk_Sts_Name", 20);
    date("Trs_DD");
    date("Cah_DD");
    date("End_DD");
    date("Rcv_DD");
    List.addField(fieldOf("AMT", FieldType::Decimal));
    text("Chk_Knd", 1);
    text("Chk_Knd_Name", 20);
    text("Cus_No", 20);
    text("Cus_Name", 40);
    text("Bank_No", 20);
    text("Bank_Name", 40);
    text("Bacc_No", 20);
    text("Bacc_Name", 40);
    text("Ct_Bil_No", 20);
    text("CUR_ID", 20);
    List.addField(fieldOf("AMTN", FieldType::Decimal));
    text("Cash_ID", 1);
    text("Usr", 20);
    text("SAL_NO", 20);
    text("SAL_NAME", 40);
    List.open();
    userName = ctx.record.UserName;
}

QStringList NoteHub::StatusTexts(CompanyContext& ctx, int side) {
    QStringList out;
    const int n = side == 1 ? 7 : 11;
    for (int i = 0; i < n; ++i) out << LoadFormResourceStr(ctx, kHub, kStatusTexts[side == 1 ? 1 : 0][i]);
    return out;
}

// The empty string means no status filter: it is returned for position 0 and for an index outside
// the side's list. The same code can sit at different positions: "7" is index 3 on side 0 but
// index 2 on side 1.
QString NoteHub::StatusOfIndex(int side, int index) {
    const int n = side == 1 ? 7 : 11;
    if (index < 0 || index >= n) return {};
    return QLatin1String(kStatusCodes[side == 1 ? 1 : 0][index]);
}

// Position 0 stands for all kinds; query subtracts 1 from the others to get the stored code, so
// "LC" at position 7 filters CHK_KND = "6".
QStringList NoteHub::KindTexts() {
    return {QStringLiteral("全部"),     QStringLiteral("支票"),     QStringLiteral("本票"),     QStringLiteral("彙票"),
            QStringLiteral("支票(客)"), QStringLiteral("本票(客)"), QStringLiteral("彙票(客)"), QStringLiteral("LC")};
}

QString NoteHub::DateKindText(CompanyContext& ctx, int side, int dateKind) {
    switch (dateKind) {
    case 0: return LoadFormResourceStr(ctx, kHub, 12003);
    case 1: return LoadFormResourceStr(ctx, kHub, 12012);
    // The only date whose caption depends on the side; the column filtered is RCV_DD for both.
    case 2: return LoadFormResourceStr(ctx, kHub, side == 1 ? 12013 : 12010);
    case 3: return LoadFormResourceStr(ctx, kHub, 12011);
    default: return {};
    }
}

// Builds the statement from the filters that are set, refills the list and returns its row count
// with the first row current. A filter left at its neutral value adds no condition.
int NoteHub::query(NoteHubFilter& f) {
    side = f.side == 1 ? 1 : 0;
    // The filter is passed by reference, so the caller also gets the two dates back in order.
    if (f.from.isValid() && f.to.isValid() && f.from > f.to) std::swap(f.from, f.to);
    // The join takes only the history row with the highest ITM, so a note with three history rows
    // is not listed three times and the approval filter looks at its latest row. The outer joins
    // keep notes that have no history, customer, bank, account or salesman record.
    Sql sql(QStringLiteral(
        "SELECT A.PC_FLAG, A.CHK_NO, A.CHK_STS, A.TRS_DD, A.CAH_DD, A.END_DD, A.RCV_DD, A.AMT, A.AMTN, A.CHK_KND, A.CUS_NO, "
        "C.SNM, A.BANK_NO, K.NAME AS BANK_NAME, A.BACC_NO, Q.ID_CODE AS BACC_CODE, A.CT_BIL_NO, A.CUR_ID, A.CASH_ID, A.USR, "
        "A.SAL_NO, S.NAME AS SAL_NAME FROM MF_CHK A LEFT JOIN TF_CHK B ON B.CHK_ID = A.CHK_ID AND B.CHK_NO = A.CHK_NO AND "
        "B.ITM = (SELECT MAX(H.ITM) FROM TF_CHK H WHERE H.CHK_ID = A.CHK_ID AND H.CHK_NO = A.CHK_NO) "
        "LEFT JOIN CUST C ON C.CUS_NO = A.CUS_NO LEFT JOIN BANK K ON K.BNK_NO = A.BANK_NO "
        "LEFT JOIN BACC Q ON Q.BACC_NO = A.BACC_NO LEFT JOIN SALM S ON S.SAL_NO = A.SAL_NO WHERE A.CHK_ID = ?"),
            {chkId()});
    const QString sts = StatusOfIndex(side, f.statusIndex);
    if (!sts.isEmpty()) sql.add(QStringLiteral(" AND A.CHK_STS = ?"), {sts});
    if (f.kindIndex > 0) sql.add(QStringLiteral(" AND A.CHK_KND = ?"), {QString::number(f.kindIndex - 1)});
    if (!f.cusNo.trimmed().isEmpty()) sql.add(QStringLiteral(" AND A.CUS_NO = ?"), {f.cusNo.trimmed()});
    if (!f.baccNo.trimmed().isEmpty()) sql.add(QStringLiteral(" AND A.BACC_NO = ?"), {f.baccNo.trimmed()});
    if (f.dateKind >= 0 && f.dateKind < 4) {
        // A column name cannot be a bound parameter, so it is put into the text; it comes from the
        // fixed table, after the range check, and the dates themselves are bound.
        const QString field = QLatin1String(kDateFields[f.dateKind]);
        if (f.from.isValid()) sql.add(QStringLiteral(" AND A.%1 >= ?").arg(field), {QDateTime(f.from, QTime(0, 0))});
        if (f.to.isValid()) sql.add(QStringLiteral(" AND A.%1 <= ?").arg(field), {QDateTime(f.to, QTime(0, 0))});
    }
    if (f.approval == 1) sql.add(QStringLiteral(" AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> ''"));
    // Also matches a note without any history row, since the outer join then gives NULL for
    // CHK_MAN.
    if (f.approval == 2) sql.add(QStringLiteral(" AND (B.CHK_MAN IS NULL OR B.CHK_MAN = '')"));
    const int sort = f.sortIndex >= 0 && f.sortIndex < int(std::size(kSortFields)) ? f.sortIndex : 0;
    // Notes without a value in the sort column come first; the note number settles the order among
    // equal values. A sort index out of range falls back to CAH_DD.
    sql.add(QStringLiteral(" ORDER BY A.%1 NULLS FIRST, A.CHK_NO").arg(QLatin1String(kSortFields[sort])));

    MQuery q(ctx.orvDataName());
    q.setFieldType(QStringLiteral("AMT"), FieldType::Decimal);
    q.setFieldType(QStringLiteral("AMTN"), FieldType::Decimal);
    q.setSql(sql);
    q.open();
    // Controls stay detached while the rows are replaced, so that they do not follow each append.
    List.disableControls();
    List.emptyTable();
    for (q.first(); !q.eof(); q.next()) fillRow(q);
    List.enableControls();
    List.first();
    return List.recordCount();
}

void NoteHub::fillRow(DataSet& q) {
    const auto s = [&](const char* f) { return q.asString(F(f)).trimmed(); };
    List.append();
    const auto copy = [&](const char* to, const char* from) { List.setValue(F(to), q.value(F(from))); };
    copy("Pc_Flag", "PC_FLAG");
    copy("Chk_No", "CHK_NO");
    copy("Chk_Sts", "CHK_STS");
    copy("Trs_DD", "TRS_DD");
    copy("Cah_DD", "CAH_DD");
    copy("End_DD", "END_DD");
    copy("Rcv_DD", "RCV_DD");
    copy("CUR_ID", "CUR_ID");
    List.setValue(F("AMT"), q.asDecimal(F("AMT")).toVariant());
    List.setValue(F("AMTN"), q.asDecimal(F("AMTN")).toVariant());
    copy("Ct_Bil_No", "CT_BIL_NO");
    copy("Cus_No", "CUS_NO");
    copy("Bank_No", "BANK_NO");
    copy("Bacc_No", "BACC_NO");
    copy("Chk_Knd", "CHK_KND");
    copy("Cash_ID", "CASH_ID");
    copy("Usr", "USR");
    copy("SAL_NO", "SAL_NO");
    // Shows the code when the joined name is empty, so a customer number with no CUST record still
    // appears in the name column.
    const auto named = [&](const char* to, const char* name, const char* code) {
        const QString n = s(name);
        List.setValue(F(to), n.isEmpty() ? s(code) : n);
    };
    named("Cus_Name", "SNM", "CUS_NO");
    named("Bank_Name", "BANK_NAME", "BANK_NO");
    named("Bacc_Name", "BACC_CODE", "BACC_NO");
    named("SAL_NAME", "SAL_NAME", "SAL_NO");
    // The flag is shown by borrowing a status name: R1 takes that of status 1, R8 that of 3, R2
    // and P2 that of 7. F gives a single blank, and other flags leave the name empty.
    const QString pc = s("PC_FLAG");
    QString pcName;
    if (pc == u"F") pcName = QStringLiteral(" ");
    else if (pc == u"R1") pcName = HubStatusName(ctx, F("1"));
    else if (pc == u"R8") pcName = HubStatusName(ctx, F("3"));
    else if (pc == u"R2" || pc == u"P2") pcName = HubStatusName(ctx, F("7"));
    List.setValue(F("Pc_Flag_Name"), pcName);
    List.setValue(F("Chk_Sts_Name"), HubStatusName(ctx, s("CHK_STS")));
    List.setValue(F("Chk_Knd_Name"), HubKindName(ctx, s("CHK_KND")));
    List.post();
}

Decimal NoteHub::total() const {
    Decimal sum(0);
    const int amt = List.fieldIndex(F("AMT"));
    // Reads by row index rather than by moving through the list, so the current row stays where it
    // is.
    for (int r = 0; r < List.recordCount(); ++r) sum += Decimal::fromVariant(List.rowValue(r, amt));
    return sum;
}

QString NoteHub::rowText(const char* field) const { return hasRow() ? List.asString(F(field)).trimmed() : QString(); }

QList<NoteOperation> NoteHub::enabledOperations() const {
    if (!hasRow()) return {};
    return EnabledNoteOperations(chkId(), rowText("Chk_Sts"));
}

// Undo needs a second history row, one beyond the note's first. This is asked of the database, not
// of the list, so it reflects what is stored now.
bool NoteHub::undoEnabled() const {
    if (!hasRow()) return false;
    return !Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? AND "
                                                                 "ITM = 2"),
                                                  {chkId(), rowText("Chk_No")}))
                .isEmpty();
}

bool NoteHub::gateOpen() {
    if (!hasRow()) return false;
    // A row without a status passes without the approval check.
    if (rowText("Chk_Sts").isEmpty()) return true;
    try {
        CheckNoteApprovalGate(ctx, chkId(), rowText("Chk_No"));
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

// Taken from the list row as shown, not read again from the database; listStatus is therefore the
// status at the last query or applied change.
NoteChangeInput NoteHub::input(NoteOperation op) const {
    NoteChangeInput in;
    in.op = op;
    in.chkId = chkId();
    in.chkNo = rowText("Chk_No");
    in.listStatus = rowText("Chk_Sts");
    in.pcFlag = rowText("Pc_Flag");
    in.partyName = rowText("Cus_Name");
    in.ctBilNo = rowText("Ct_Bil_No");
    in.salNo = rowText("SAL_NO");
    return in;
}

// Updates the row in place. It stays listed, and at its position, even if the new status or date
// no longer fits the filter or sort order; the next query settles that.
void NoteHub::applyChange(const NoteChangeResult& r, const QString& accountName) {
    if (!hasRow()) return;
    List.edit();
    List.setValue(F("Chk_Sts"), r.status);
    List.setValue(F("Chk_Sts_Name"), r.statusName);
    List.setValue(F("Trs_DD"), QDateTime(r.trsDd, QTime(0, 0)));
    // The account columns are touched only when the change set an account; otherwise the row keeps
    // the one it shows.
    if (r.accountSet) {
        List.setValue(F("Bacc_No"), r.baccNo);
        List.setValue(F("Bacc_Name"), accountName);
    }
    List.post();
}

void NoteHub::applyUndo(const NoteUndoResult& r) {
    if (!hasRow()) return;
    List.edit();
    List.setValue(F("Chk_Sts"), r.status);
    List.setValue(F("Chk_Sts_Name"), r.statusName);
    List.setValue(F("Trs_DD"), QDateTime(r.trsDd, QTime(0, 0)));
    // Number and name are emptied together, so the row does not show the name of an account it no
    // longer has.
    if (r.accountCleared) {
        List.setValue(F("Bacc_No"), QString());
        List.setValue(F("Bacc_Name"), QString());
    }
    List.post();
}

// Takes the row out of the list only; the stored note is not touched here.
void NoteHub::removeRow() {
    if (hasRow()) List.remove();
}

}  // namespace qen
