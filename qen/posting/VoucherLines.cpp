/*
 * Turns the generation state in g.var into accounts, objects and remarks of voucher lines.
 * AppendTemplateLines lays down the template's lines; the setters then rewrite one line at a time
 * from the state, so the values they use must be filled before. A setter that changes the account
 * number does so before the object is filled, because the object kind comes from that account's
 * SW_OBJ, read through the cache in VoucherGeneration::account. Remark setters replace AccRem and
 * the append helpers add to it, so appends come last. Fixed remark words come from one table in
 * the company's language.
 */
#include "posting/VoucherLines.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "Language.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"

namespace qen {

// ---- the state

void TVohVar::reset() { *this = TVohVar(); ExcRto = Decimal(1); }

namespace {

// Pairs a field's name with a pointer to member, not an address, so one static table serves any
// TVohVar.
template <typename T>
struct Member {
    const char* name;
    T TVohVar::*field;
};

// The lists of VoucherState.h expand to both the fields and these tables, so a field added to an
// amount, text or flag list is found by name at once. Dates and integers have no table and cannot
// be reached by name.
#define QEN_MEMBER(n) {#n, &TVohVar::n},
const Member<Decimal> kAmounts[] = {QEN_VOH_AMOUNTS(QEN_MEMBER)};
const Member<QString> kTexts[] = {QEN_VOH_TEXTS(QEN_MEMBER)};
const Member<bool> kFlags[] = {QEN_VOH_FLAGS(QEN_MEMBER)};
#undef QEN_MEMBER

// Exact, case-sensitive search. An unknown name gives a null member pointer, which the callers
// test before they apply it to an object.
template <typename T, size_t N>
T TVohVar::*find(const Member<T> (&members)[N], const QString& name) {
    for (const Member<T>& m : members)
        if (name == QLatin1String(m.name)) return m.field;
    return nullptr;
}

}  // namespace

// The pointer leads into this state, so it shows later changes of the field and must not outlive
// the object.
const Decimal* TVohVar::amount(const QString& name) const {
    auto f = find(kAmounts, name);
    return f ? &(this->*f) : nullptr;
}
const QString* TVohVar::text(const QString& name) const {
    auto f = find(kTexts, name);
    return f ? &(this->*f) : nullptr;
}
// Only texts can be written by name; amounts and flags are handed out as const.
QString* TVohVar::text(const QString& name) {
    auto f = find(kTexts, name);
    return f ? &(this->*f) : nullptr;
}
const bool* TVohVar::flag(const QString& name) const {
    auto f = find(kFlags, name);
    return f ? &(this->*f) : nullptr;
}

std::optional<AccountInfo> VoucherGeneration::account(const QString& accNo) {
    if (accNo.isEmpty()) return std::nullopt;
    auto it = accounts_.constFind(accNo);
    if (it != accounts_.constEnd()) return it.value();
    QSqlQuery q = Database::exec(ctx.orvData(),
                                 Sql(QStringLiteral("SELECT CLS, SW_OBJ, CURID FROM ACCN WHERE ACC_NO = ?"), {accNo}));
    std::optional<AccountInfo> info;
    if (q.next()) info = AccountInfo{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
    // A missing account is stored too, as an empty optional, so each number is queried once per
    // generation. A change to ACCN after that first query is not seen by this generation.
    accounts_.insert(accNo, info);
    return info;
}

// ---- remark prefixes by language

namespace {

// The values are row numbers of kPrefixes: a new entry needs its row at the same position, or the
// later remarks take the wrong words.
enum Prefix {
    kCash, kBank, kNoteSeparator, kNote, kNotesCount, kItemsCount, kObject, kCustomer, kSupplier, kInvoice,
    kProductsBefore, kProductsAfter, kReturnDate, kName, kPeriod, kPeriodBetween
};

// The columns are Simplified Chinese, Traditional Chinese and English, picked by ctx.language(),
// which must therefore be 0, 1 or 2. The rows with %s are filled in by replacing that mark with a
// count.
const char* const kPrefixes[][3] = {
    {"现金:", "現金:", "Cash_No:"},
    {"银行:", "銀行:", "Bank_ID:"},
    {",票据:", ",票據:", ",CheckNo:"},
    {"票据:", "票據:", "CheckNo:"},
    {"等%s张", "等%s張", "etc. %s set"},
    {"等%s项", "等%s項", "etc. %s set"},
    {"对象:", "對象:", "Object:"},
    {"客户:", "客戶:", "Customer:"},
    {"厂商:", "廠商:", "Customer:"},
    {"发票:", "發票:", "Invoice_No:"},
    {"等", "等", "Etc"},
    {"项", "項", "Items"},
    {"预还:", "預還:", "Return_Date:"},
    {"名称:", "名稱:", "Name:"},
    {"期间:", "期間:", "period:"},
    {" 到 ", " 到 ", " to "},
};

QString prefix(const VoucherGeneration& g, Prefix p) { return QString::fromUtf8(kPrefixes[p][g.ctx.language()]); }

QString countText(const VoucherGeneration& g, Prefix p, int count) {
    return prefix(g, p).replace(QLatin1String("%s"), QString::number(count));
}

QString dateText(const VoucherGeneration& g, const QDate& d) { return R_ChinaToTWData(g.ctx, d); }

struct BankAccount {
    QString accNo, name, idCode, type;
};

// A row without a ledger account is still returned, with accNo empty, so callers test both the
// optional and accNo before changing a line's account.
std::optional<BankAccount> bankAccount(VoucherGeneration& g, const QString& baccNo) {
    if (baccNo.isEmpty()) return std::nullopt;
    QSqlQuery q = Database::exec(
        g.ctx.orvData(), Sql(QStringLiteral("SELECT ACC_NO, NAME, ID_CODE, BACC_TYPE FROM BACC WHERE BACC_NO = ?"), {baccNo}));
    if (!q.next()) return std::nullopt;
    return BankAccount{q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString().trimmed()};
}

// The customer's account of a column (ACC_NO_AR, ACC_NO_AP, ACC_NO_R0, ACC_NO_P0); nothing when
// the customer is not there.
std::optional<QString> customerAccount(VoucherGeneration& g, const char* column) {
    // A column name cannot be bound as a parameter and goes into the SQL text, so callers must
    // pass fixed names only; the customer number is bound.
    if (g.var.CusNo.isEmpty()) return std::nullopt;
    QSqlQuery q = Database::exec(g.ctx.orvData(), Sql(QStringLiteral("SELECT %1 FROM CUST WHERE CUS_NO = ?")
                                                          .arg(QLatin1String(column)),
                                                      {g.var.CusNo}));
    if (!q.next()) return std::nullopt;
    return q.value(0).toString().trimmed();
}

// NoteBankObject wins over everything. Otherwise the one number that is set is taken, and only
// when both BaccNo and CaccNo are set does the type of the ledger account's BACC row decide.
QString bankOrCashObject(VoucherGeneration& g, const QString& accNo) {
    const TVohVar& v = g.var;
    if (!v.NoteBankObject.isEmpty()) return v.NoteBankObject;
    if (v.BaccNo.isEmpty() && v.CaccNo.isEmpty()) return {};
    if (v.BaccNo.isEmpty()) return v.CaccNo;
    if (v.CaccNo.isEmpty()) return v.BaccNo;
    // Several BACC rows may share one ledger account; the order by BACC_NO makes the choice
    // repeatable.
    QSqlQuery q = Database::exec(
        g.ctx.orvData(),
        Sql(QStringLiteral("SELECT BACC_TYPE FROM BACC WHERE ACC_NO = ? ORDER BY BACC_NO") + g.ctx.dialect().limit(1),
            {accNo}));
    // Type "1" gives the bank number, another type the cash number. Without a row the bank number
    // is taken.
    if (q.next() && q.value(0).toString().trimmed() != u"1") return v.CaccNo;
    return v.BaccNo;
}

}  // namespace

// ---- objects

void FillLineObject(VoucherGeneration& g, VoucherLine& line, const AccountInfo& account) {
    // Each branch sets only the fields its kind uses; the others keep what the line had. A kind
    // without a branch changes ObjKnd alone.
    const TVohVar& v = g.var;
    const QString& k = account.swObj;
    line.ObjKnd = k;
    if (k == u"2") {
        line.Obj = v.CusNo;
        line.ArpDat = v.PayDate;
    } else if (k == u"3") {
        line.Obj = v.StaffNo;
        line.ArpDat = v.DocDate;
    } else if (k == u"4") {
        line.Obj = bankOrCashObject(g, line.AccNo);
        line.ArpDat = v.DocDate;
        line.ClsId1 = v.ChkNo;
    } else if (k == u"5") {
        line.Obj = v.CusNo;
        line.ArpDat = v.ChkEndDate;
        line.ClsId1 = v.ChkNo;
    } else if (k == u"6") {
        line.Obj = v.PrdNo;
        line.ArpDat = v.DocDate;
        // The sign is dropped, so a quantity of -12 is stored as 12.
        line.ClsId1 = v.PrdQty.abs().toString(g.ctx.record.QtyPoint);
    } else if (k == u"8") {
        line.Obj = v.InvNo;
        line.ArpDat = v.DocDate;
        line.ClsId1 = v.AmtnNet.toString(g.ctx.record.AmtPoint);
        line.ClsId2 = v.Tax.toString(g.ctx.record.AmtPoint);
    }
}

void FillLineObjectIfKnown(VoucherGeneration& g, VoucherLine& line) {
    if (const auto acc = g.account(line.AccNo)) FillLineObject(g, line, *acc);
}

// Picks the object by the same kinds as FillLineObject, but without date and details. A kind added
// or changed there must be changed here as well, or the two will name different objects for one
// account.
void ObjectOfAccount(VoucherGeneration& g, const QString& accNo, QString& obj) {
    const auto acc = g.account(accNo);
    if (!acc) return;
    const QString& k = acc->swObj;
    if (k == u"2" || k == u"5") obj = g.var.CusNo;
    else if (k == u"3") obj = g.var.StaffNo;
    else if (k == u"4") obj = bankOrCashObject(g, accNo);
    else if (k == u"6") obj = g.var.PrdNo;
    else if (k == u"8") obj = g.var.InvNo;
}

// ---- account lines and remarks

void SetCashAccountLine(VoucherGeneration& g, VoucherLine& line) {
    // The line keeps its present account and object when the cash account is unknown or has no
    // ledger account; the remark is replaced in either case.
    const auto b = bankAccount(g, g.var.CaccNo);
    if (b && !b->accNo.isEmpty()) {
        line.AccNo = b->accNo;
        FillLineObjectIfKnown(g, line);
    }
    line.AccRem = prefix(g, kCash) + (b ? b->name : QString());
}

void SetBankAccountLine(VoucherGeneration& g, VoucherLine& line) {
    const auto b = bankAccount(g, g.var.BaccNo);
    if (b && !b->accNo.isEmpty()) {
        line.AccNo = b->accNo;
        FillLineObjectIfKnown(g, line);
    }
    // The code comes from the state, not from the row just read, so it is written even when BACC
    // has no such account.
    line.AccRem = prefix(g, kBank) + g.var.BankIdCode;
}

void SetNoteBankLine(VoucherGeneration& g, VoucherLine& line) {
    const TVohVar& v = g.var;
    const auto b = bankAccount(g, v.NoteBaccNo);
    QString idCode;
    if (b && !b->accNo.isEmpty()) {
        line.AccNo = b->accNo;
        idCode = b->idCode;
        const auto acc = g.account(b->accNo);
        // The object here is the note's own bank account, so FillLineObject is not used: it would
        // choose through bankOrCashObject, from BaccNo and CaccNo.
        if (acc && acc->swObj == u"4") {
            line.ObjKnd = QStringLiteral("4");
            line.Obj = v.NoteBaccNo;
            line.ArpDat = v.DocDate;
            line.ClsId1 = v.ChkNo;
        }
    }
    line.AccRem = prefix(g, kBank) + idCode + prefix(g, kNoteSeparator) + v.ChkNo;
    // With ChkNo A1 and three notes the English remark ends in ",CheckNo:A1etc. 3 set"; a single
    // note gets no count.
    if (v.ChkCount >= 2) line.AccRem += countText(g, kNotesCount, v.ChkCount);
}

// Digits "0" to "5" read the resource strings 13005 to 13010, so "3" reads 13008. The first two
// characters of the string are cut off and at most 20 are kept.
QString NoteKindName(VoucherGeneration& g, const QString& knd) {
    if (knd.size() == 1 && knd.at(0) >= u'0' && knd.at(0) <= u'5')
        return LoadFormResourceStr(g.ctx, QStringLiteral("QENCA"), 13005 + (knd.at(0).unicode() - u'0')).mid(2, 20);
    if (knd == u"6") return QStringLiteral("LC");
    return {};
}

void SetNoteLineRemark(VoucherGeneration& g, VoucherLine& line, const QString& side) {
    const TVohVar& v = g.var;
    QString rem = prefix(g, kNote) + v.ChkNo;
    if (v.ChkCount >= 2) rem += countText(g, kNotesCount, v.ChkCount);
    rem += u',' + dateText(g, v.ChkEndDate) + u',' + v.CusSnm + u',' + NoteKindName(g, v.ChkKind);
    line.AccRem = rem;
    // Side "0" goes on to the customer's ACC_NO_R0 and "1" to ACC_NO_P0; with another side the
    // line keeps its account.
    if (side != u"0" && side != u"1") return;
    const auto acc = customerAccount(g, side == u"0" ? "ACC_NO_R0" : "ACC_NO_P0");
    if (acc && !acc->isEmpty()) line.AccNo = *acc;
}

// partyKind chooses only the word before the party, side only the account column; the two are
// independent.
void SetPartyLineRemark(VoucherGeneration& g, VoucherLine& line, const QString& partyKind, const QString& side) {
    const TVohVar& v = g.var;
    const Prefix p = partyKind == u"1" ? kCustomer : partyKind == u"2" ? kSupplier : kObject;
    line.AccRem = prefix(g, p) + v.CusNo + u'(' + v.CusSnm + u')';
    if (side == u"1" || side == u"2") {
        const auto acc = customerAccount(g, side == u"1" ? "ACC_NO_AR" : "ACC_NO_AP");
        if (acc && !acc->isEmpty()) line.AccNo = *acc;
    }
    // Must follow the account change above, since the object depends on the final account. It also
    // runs when the account stayed the same.
    FillLineObjectIfKnown(g, line);
}

void SetInvoiceRemark(VoucherGeneration& g, VoucherLine& line) { line.AccRem = prefix(g, kInvoice) + g.var.InvNo; }

void SetExpenseLineRemark(VoucherGeneration& g, VoucherLine& line, int caseNo, const QString& epId, const QString& epNo) {
    if (epNo.isEmpty()) return;
    // The object kind must already be on the line, from an earlier object fill: it decides below
    // whether the linked bill replaces the object.
    const QString kind = line.ObjKnd;
    const bool byParty = caseNo == 6 || caseNo == 10;
    // In cases outside these four the text starts empty, and the remark becomes the item's name
    // alone.
    QString text = caseNo == 3 || caseNo == 11 ? prefix(g, kItemsCount) : byParty ? prefix(g, kObject) : QString();
    // Unset means that no row was found and the line keeps its object; a row with an empty value
    // does empty it.
    std::optional<QString> object;
    if (kind == u"3") {
        QSqlQuery q = Database::exec(
            g.ctx.orvData(), Sql(QStringLiteral("SELECT USR_NO FROM MF_EXP WHERE EP_ID = ? AND EP_NO = ?"), {epId, epNo}));
        if (q.next()) object = q.value(0).toString().trimmed();
    }
    QSqlQuery q = Database::exec(
        g.ctx.orvData(),
        Sql(QStringLiteral("SELECT CUS_NO, IDX_NO FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ? ORDER BY ITM"), {epId, epNo}));
    bool named = false;
    if (q.next()) {
        // Copied before the counting loop below, which moves the query past this first row.
        const QString cusNo = q.value(0).toString().trimmed(), idxNo = q.value(1).toString().trimmed();
        if (kind == u"2") object = cusNo;
        if (byParty) {
            text += cusNo + u',' + LookupName(g.ctx, sharedTables(g.ctx).table(QStringLiteral("CUST")), cusNo,
                                              QStringLiteral("SNM"));
            named = true;
        } else {
            // The bill's own lines only: another bill of the same number is not counted.
            int count = 1;
            while (q.next()) ++count;
            // In case 3 a bill of three lines gives the first item's name followed by "etc. 3 set"
            // in English.
            const QString name = LookupNameConv(g.ctx, sharedTables(g.ctx).table(QStringLiteral("INDX1")), idxNo);
            text = name + text.replace(QLatin1String("%s"), QString::number(count));
            named = !name.isEmpty();
        }
    }
    if ((kind == u"2" || kind == u"3") && object) line.Obj = *object;
    // A bill without lines, or an item without a name, leaves the earlier remark in place.
    if (named) line.AccRem = text;
}

void SetProductRemark(VoucherGeneration& g, VoucherLine& line) {
    line.AccRem = g.var.ItemName;
    // ItemCount 4 adds "Etc4Items" in English; one item stands by its name alone.
    if (g.var.ItemCount >= 2)
        line.AccRem += prefix(g, kProductsBefore) + QString::number(g.var.ItemCount) + prefix(g, kProductsAfter);
}

// Blank text is skipped so that no lone comma appears: "A" and then "B" give "A,B".
void AppendLineRemark(VoucherLine& line, const QString& text) {
    if (text.trimmed().isEmpty()) return;
    line.AccRem = line.AccRem.isEmpty() ? text : line.AccRem + u',' + text;
}

void AppendBillRemark(VoucherGeneration& g, VoucherLine& line) { AppendLineRemark(line, g.var.HeadRem); }

void SetReturnDateRemark(VoucherGeneration& g, VoucherLine& line) {
    line.AccRem = prefix(g, kReturnDate) + dateText(g, g.var.EstDate);
}

void SetBankNameRemark(VoucherGeneration& g, VoucherLine& line) {
    line.AccRem = prefix(g, kBank) + g.var.BankIdCode + u',' + g.var.BankName;
}

// "I" takes FxName, and any other value FxNameExchange.
void SetNameRemark(VoucherGeneration& g, VoucherLine& line, const QString& which) {
    line.AccRem = prefix(g, kName) + (which == u"I" ? g.var.FxName : g.var.FxNameExchange);
}

void SetPeriodRemark(VoucherGeneration& g, VoucherLine& line) {
    // One set date is enough for the remark; it is left alone only when both are null.
    if (g.var.DisBeginDate.isNull() && g.var.DisEndDate.isNull()) return;
    line.AccRem = prefix(g, kPeriod) + dateText(g, g.var.DisBeginDate) + prefix(g, kPeriodBetween) +
                  dateText(g, g.var.DisEndDate);
}

void SetLineAccountIfEmpty(VoucherGeneration& g, VoucherLine& line, const QString& accNo) {
    if (line.AccNo.isEmpty()) SetLineAccount(g, line, accNo);
}

// The number is stored even when ACCN does not have it; the object fields then stay as they were.
void SetLineAccount(VoucherGeneration& g, VoucherLine& line, const QString& accNo) {
    line.AccNo = accNo;
    FillLineObjectIfKnown(g, line);
}

// ---- template lines

bool AppendTemplateLines(VoucherGeneration& g) {
    QSqlQuery q = Database::exec(
        g.ctx.orvData(),
        Sql(QStringLiteral("SELECT DC, ACC_NO, ACC_EXP FROM TF_VHID WHERE BIL_ID = ? AND VOH_ID = ? ORDER BY ITM"),
            {g.var.BilId, g.var.VohId}));
    struct Row {
        QString dc, accNo, cshFro;
    };
    // The rows are copied out first, because the loop below runs account queries on the same
    // connection.
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
    int count = 0;
    for (const Row& r : rows) {
        VoucherLine line;
        line.MakNo = g.var.MakNo;
        // Lines are numbered from 1 in template order, not by the template's ITM: rows 10, 20 and
        // 30 become 1, 2 and 3.
        line.Itm = ++count;
        line.Dc = r.dc;
        line.AccNo = r.accNo;
        // The whole cash-flow code: a cut one would name another item.
        line.CshFro = r.cshFro;
        line.BilNo = g.var.BilNo;
        line.ExcRto = g.var.ExcRto;
        FillLineObjectIfKnown(g, line);
        g.tables.Lines.push_back(line);
    }
    // Counts template rows only; lines that were already in the table do not make this true.
    return count > 0;
}

}  // namespace qen
