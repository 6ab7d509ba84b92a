/*
 * Moves money between two companies of a group by writing one bank document into each company's
 * database, tied together by BAC_GRP rows that name each other's company and number. Both sides
 * are opened with openCompany and their users confirmed by checkUsers before execute, which checks
 * the entry again, takes the numbers and writes both halves. Two databases cannot commit as one,
 * so runOnBoth nests their transactions and reports when only the second one went through; execute
 * then takes that half back. undo removes the transfer just written, or else the lone half that
 * findUnpaired has found. The sides, entries, users and numbers are all arrays indexed by Side.
 */
#include "bank/GroupTransfer.h"

#include <QRegularExpression>
#include <map>
#include <optional>

#include "AccessRights.h"
#include "CompanyLogin.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "bank/BankTotals.h"
#include "common/BillNumbering.h"
#include "posting/PostingRows.h"
#include "posting/VoucherEngine.h"

namespace qen {

using namespace posting;

namespace {

const QString kKind = QStringLiteral("BT");
const QString kProgram = QStringLiteral("UDBC");
// Zero-based positions in the program's rights string, where Y grants the right: "NYNNY" allows
// both appending and deleting.
constexpr int kAppendLetter = 1;
constexpr int kDeleteLetter = 4;

QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
GroupTransfer::Side other(GroupTransfer::Side s) { return s == GroupTransfer::Out ? GroupTransfer::In : GroupTransfer::Out; }

// Where a company of the group keeps its company database: the current company its own; any
// other the name COMP.DB_NAME gives, a plain file name of the folder or a database of the server.
std::optional<ConnectionSetting> companySetting(CompanyContext& current, const QString& compNo) {
    if (compNo == current.record.CompNo.trimmed()) return current.setting();
    const QString name =
        Database::scalar(current.system(), Sql(QStringLiteral("SELECT DB_NAME FROM COMP WHERE COMPNO = ?"), {compNo}))
            .toString()
            .trimmed();
    // The name must start with a letter, digit or underscore and may go on with dots and hyphens.
    // "BOOKS_02.db" passes; "../books" and "a/b" do not, so a name cannot lead out of the folder.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    if (name.isEmpty() || !plain.match(name).hasMatch()) return std::nullopt;
    // Everything but the database name is taken over from the current company, so the whole group
    // is reached with the same engine and server settings.
    ConnectionSetting s = current.setting();
    if (s.engine == Engine::SQLite)
        s.orvFile = name;
    else
        s.orvDatabase = name;
    return s;
}

// The latest rate of each currency on or before the date.
std::map<QString, Decimal> ratesOn(CompanyContext& c, const QDate& date) {
    // With rates dated 1 March and 10 March, a transfer on 5 March gets the one of 1 March. A
    // currency whose rates all start later is absent from the result.
    std::map<QString, Decimal> out;
    auto q = select(c, Sql(QStringLiteral("SELECT C.CUR_ID, C.EXC_RTO FROM CUR_ID C WHERE C.IJ_DD = "
                                          "(SELECT MAX(X.IJ_DD) FROM CUR_ID X WHERE X.CUR_ID = C.CUR_ID AND X.IJ_DD <= ?) "
                                          "ORDER BY C.CUR_ID"),
                           {at(date)}));
    for (q->first(); !q->eof(); q->next()) {
        const QString cur = q->asString(QStringLiteral("CUR_ID")).trimmed();
        // If a currency has two rows on its latest date, the first one read is kept.
        if (!cur.isEmpty() && !out.count(cur)) out[cur] = q->asDecimal(QStringLiteral("EXC_RTO"));
    }
    return out;
}

bool isPositive(const Decimal& d) { return !d.isZero() && !d.isNegative(); }

bool exists(CompanyContext& c, const Sql& sql) { return !Database::firstRow(c.orvData(), sql).isEmpty(); }

}  // namespace

GroupTransfer::GroupTransfer(CompanyContext& ctx) : ctx(ctx) { date = QDate::currentDate(); }

GroupTransfer::~GroupTransfer() = default;

QStringList GroupTransfer::companies() const {
    QStringList out;
    QSqlQuery q = Database::exec(ctx.system(), Sql(QStringLiteral("SELECT COMPNO FROM COMP ORDER BY COMPNO")));
    while (q.next()) out << q.value(0).toString().trimmed();
    return out;
}

// The side is emptied before the attempt, so a failed opening leaves no company rather than the
// previous one. The confirmed user and the remembered transfers go too, as they belong to the old
// pair of companies.
bool GroupTransfer::openCompany(Side side, const QString& compNo) {
    SideState& s = sides_[side];
    s.company.reset();
    s.compNo = compNo.trimmed();
    users_[side].clear();
    written_ = unpaired_ = {};
    try {
        const auto setting = companySetting(ctx, s.compNo);
        if (!setting) return false;
        // Each opening gets a fresh number, so the contexts of both sides, and of later openings,
        // never share a name.
        static int serial = 0;
        auto c = std::make_unique<CompanyContext>(QStringLiteral("_QENDI%1").arg(++serial));
        c->open(*setting);
        LoadCompanyRecord(*c, s.compNo, ctx.record.UserName);
        // The context is handed to the side only after its record has loaded; an exception before
        // this line leaves the side empty.
        s.company = std::move(c);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Companies and confirmed users stay. The written transfer is forgotten, so undo can no longer
// reach it after this call.
void GroupTransfer::clearEntry() {
    date = QDate::currentDate();
    voucherText.clear();
    amount = fee = Decimal();
    curId.clear();
    feeAccNo.clear();
    entry = {};
    previewed = {};
    written_ = unpaired_ = {};
}

// A currency is offered only if both companies have a rate for it on or before the date, because
// each half is converted with its own company's rate. An empty list can also mean that a side is
// not open or that a query failed.
QList<GroupTransfer::Currency> GroupTransfer::commonCurrencies() const {
    QList<Currency> out;
    if (!company(Out) || !company(In) || !date.isValid()) return out;
    try {
        const auto in = ratesOn(*company(In), date);
        for (const auto& [cur, rate] : ratesOn(*company(Out), date)) {
            const auto it = in.find(cur);
            if (it != in.end()) out << Currency{cur, rate, it->second};
        }
    } catch (const DbError&) {
        out.clear();
    }
    return out;
}

// The checks of this group return 0 or the number of the text to show. This one also fills
// bankAccNo, which stays empty when the account is not found.
int GroupTransfer::checkAccount(Side side) {
    SideEntry& e = entry[side];
    e.bankAccNo.clear();
    CompanyContext* c = company(side);
    e.baccNo = e.baccNo.trimmed();
    if (!c || e.baccNo.isEmpty()) return 10058;
    const QVariantList r =
        Database::firstRow(c->orvData(), Sql(QStringLiteral("SELECT ACC_NO FROM BACC WHERE BACC_NO = ?"), {e.baccNo}));
    if (r.isEmpty()) return 10058;
    e.bankAccNo = r[0].toString().trimmed();
    return 0;
}

int GroupTransfer::checkDepartment(Side side) {
    SideEntry& e = entry[side];
    e.dep = e.dep.trimmed();
    // A blank department becomes "0000" and must then exist like any other. checkEntry refuses a
    // blank one earlier, so this serves direct callers.
    if (e.dep.isEmpty()) e.dep = QStringLiteral("0000");
    CompanyContext* c = company(side);
    if (!c || !exists(*c, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {e.dep}))) return 10059;
    return 0;
}

int GroupTransfer::checkStaff(Side side) const {
    const QString sal = entry[side].salNo.trimmed();
    // Blank passes here; it is checkEntry that makes the field compulsory.
    if (sal.isEmpty()) return 0;
    CompanyContext* c = company(side);
    if (!c || !exists(*c, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal}))) return 10060;
    return 0;
}

int GroupTransfer::checkLedgerAccount(Side side, const QString& accNo) const {
    if (accNo.trimmed().isEmpty()) return 0;
    CompanyContext* c = company(side);
    if (!c || !exists(*c, Sql(QStringLiteral("SELECT 1 FROM ACCN WHERE ACC_NO = ?"), {accNo.trimmed()}))) return 10061;
    return 0;
}

// The numbers shown are a forecast only; execute takes the real ones. They are kept in previewed
// so that writing can tell an untouched remark from one the clerk typed. If a number cannot be
// read, the other side's remark is left empty.
void GroupTransfer::previewNumbers() {
    if (!date.isValid()) date = QDate::currentDate();
    for (Side s : {Out, In}) {
        previewed[s].clear();
        if (CompanyContext* c = company(s)) {
            try {
                previewed[s] = PeekNextBillNo(*c, kKind, 0, date);
            } catch (const DbError&) {
            }
        }
    }
    entry[Out].remark = previewed[In];
    entry[In].remark = previewed[Out];
}

bool GroupTransfer::rightOf(Side side, int letter) {
    CompanyContext* c = company(side);
    if (!c || users_[side].isEmpty()) return false;
    // The name is set before the rights are read and stays in the company's record afterwards.
    c->record.UserName = users_[side];
    const QString rights = ProgramRightsOf(c, kProgram);
    // A rights string too short to reach the position counts as no right.
    return rights.size() > letter && rights.at(letter) == u'Y';
}

// Both users are confirmed or neither is: a failure on one side clears the other as well. A
// database error during the login is reported like a wrong login.
int GroupTransfer::checkUsers(const QString& outUser, const QString& outPassword, const QString& inUser,
                              const QString& inPassword, Side* failed) {
    users_ = {};
    const std::array<std::pair<QString, QString>, 2> given{{{outUser.trimmed(), outPassword}, {inUser.trimmed(), inPassword}}};
    for (Side s : {Out, In}) {
        CompanyContext* c = company(s);
        int tag = 0;
        if (!c) {
            tag = 10062;
        } else {
            try {
                if (!CheckCompanyLogin(*c, companyNo(s), given[s].first, given[s].second, nullptr)) tag = 10056;
            } catch (const DbError&) {
                tag = 10056;
            }
        }
        if (tag == 0) {
            // The user has to be stored before the rights test, because rightOf refuses a side
            // without a user.
            users_[s] = given[s].first;
            if (!rightOf(s, kAppendLetter)) tag = 10066;
        }
        if (tag != 0) {
            users_ = {};
            lastTag_ = tag;
            if (failed) *failed = s;
            return tag;
        }
    }
    lastTag_ = 0;
    return 0;
}

// Records the number, shows its text and returns the number, so that a check can end with one
// return statement. Texts 10064 and 10066 name a company, chosen by the field's prefix: "In" means
// the receiving side, anything else the paying one.
int GroupTransfer::refuse(int tag, const QString& field, QString* out) {
    lastTag_ = tag;
    if (out) *out = field;
    QString text = LoadFormResourceStr(ctx, QStringLiteral("QENDI"), tag);
    if (tag == 10064 || tag == 10066) text = text.arg(field.startsWith(u"In") ? companyNo(In) : companyNo(Out));
    if (tag == 10065) text = text.arg(curId);
    MessageDlg(text, MsgDlgType::Information, mbOK);
    return tag;
}

int GroupTransfer::checkEntry(QString* field) {
    // Trimming comes first because the trimmed values are the ones compared below and stored
    // later.
    for (SideEntry& e : entry) {
        e.baccNo = e.baccNo.trimmed();
        e.dep = e.dep.trimmed();
        e.salNo = e.salNo.trimmed();
        e.accNo = e.accNo.trimmed();
    }
    feeAccNo = feeAccNo.trimmed();
    curId = curId.trimmed();
    for (Side s : {Out, In}) {
        const QString p = s == Out ? QStringLiteral("Out") : QStringLiteral("In");
        const SideEntry& e = entry[s];
        // Testing the amount at the start of the second pass places it between the two sides:
        // paying side, amount, receiving side. Only the first gap is reported.
        if (s == In && !isPositive(amount)) return refuse(10034, QStringLiteral("Amount"), field);
        if (e.baccNo.isEmpty()) return refuse(10035, p + QStringLiteral("Bacc"), field);
        if (e.dep.isEmpty()) return refuse(10035, p + QStringLiteral("Dep"), field);
        if (e.salNo.isEmpty()) return refuse(10036, p + QStringLiteral("Sal"), field);
        if (e.accNo.isEmpty()) return refuse(10037, p + QStringLiteral("Acc"), field);
    }
    // Two codes on one database would be one company's books twice.
    const auto database = [this](Side s) {
        // Without an open company its number stands in, so the comparison still works and the
        // missing company is refused further down.
        return company(s) ? company(s)->setting().databaseOf(QStringLiteral("OrvData")) : companyNo(s);
    };
    if (companyNo(Out) == companyNo(In) || database(Out) == database(In))
        return refuse(10057, QStringLiteral("InComp"), field);
    // A zero fee needs no account; a positive one does, and a negative one is never accepted.
    if (fee.isNegative() || (isPositive(fee) && feeAccNo.isEmpty())) return refuse(10063, QStringLiteral("FeeAcc"), field);
    for (Side s : {Out, In}) {
        const QString p = s == Out ? QStringLiteral("Out") : QStringLiteral("In");
        CompanyContext* c = company(s);
        if (!c) return refuse(10062, p + QStringLiteral("Comp"), field);
        const QDate close = c->record.CloseDate;
        // Each company has its own closing date, and the closing day itself is closed: after a
        // close on 31 March the first possible date is 1 April. A record without a valid closing
        // date sets no limit.
        if (!date.isValid() || (close.isValid() && date <= close)) return refuse(10064, p + QStringLiteral("Date"), field);
        if (int tag = checkAccount(s)) return refuse(tag, p + QStringLiteral("Bacc"), field);
        if (int tag = checkDepartment(s)) return refuse(tag, p + QStringLiteral("Dep"), field);
        if (int tag = checkStaff(s)) return refuse(tag, p + QStringLiteral("Sal"), field);
        if (int tag = checkLedgerAccount(s, entry[s].accNo)) return refuse(tag, p + QStringLiteral("Acc"), field);
    }
    if (isPositive(fee))
        if (int tag = checkLedgerAccount(Out, feeAccNo)) return refuse(tag, QStringLiteral("FeeAcc"), field);
    // A blank currency means local money and needs no rate.
    if (!curId.isEmpty()) {
        bool known = false;
        for (const Currency& c : commonCurrencies()) known = known || c.curId == curId;
        if (!known) return refuse(10065, QStringLiteral("Cur"), field);
    }
    lastTag_ = 0;
    return 0;
}

// The order depends on the company numbers, not on the direction. For a transfer from 02 to 01 and
// one from 01 to 02 the first company is 01 both times, so two desks cannot each hold one database
// while waiting for the other.
std::array<GroupTransfer::Side, 2> GroupTransfer::lockOrder() const {
    return companyNo(Out) <= companyNo(In) ? std::array<Side, 2>{Out, In} : std::array<Side, 2>{In, Out};
}

// The second company's transaction runs inside the first one's operation and commits before it. A
// false result with secondCommitted set therefore means that only the second database kept its
// changes; false without it means that neither did.
bool GroupTransfer::runOnBoth(const std::function<void(Side, Side)>& body, bool* secondCommitted) {
    const std::array<Side, 2> order = lockOrder();
    const Side first = order[0], second = order[1];
    *secondCommitted = false;
    UserOperation op(company(first)->orvData());
    op.context = &ctx;
    return op.run([&] {
        *secondCommitted = false;
        Transaction t(company(second)->orvData());
        body(first, second);
        t.commit();
        *secondCommitted = true;
        // Called in the gap where the second half is already committed and the first is not.
        if (beforeFirstCommit) beforeFirstCommit();
    });
}

// Writes one side's complete half: head, lines, link row and totals. It needs the numbers of both
// sides in w, because each half stores the other's number.
void GroupTransfer::writeHalf(Side side, const Amounts& a, const Written& w) {
    CompanyContext& c = *company(side);
    const SideEntry& e = entry[side];
    const bool out = side == Out;
    const bool foreign = !curId.isEmpty();
    const QString no = w.no[side];
    // The bank account's ledger account as it stands now.
    const QVariantList bacc =
        Database::firstRow(c.orvData(), Sql(QStringLiteral("SELECT ACC_NO FROM BACC WHERE BACC_NO = ?"), {e.baccNo}));
    if (bacc.isEmpty()) {
        refuse(10058, out ? QStringLiteral("OutBacc") : QStringLiteral("InBacc"), nullptr);
        Abort();
    }
    const bool feeLine = out && isPositive(fee);
    // Only the paying side bears the fee. In local money, 1000 with a fee of 15 gives a head of
    // -1015 there and 1000 on the receiving side.
    const Decimal net = out ? -(a.amountn[side] + (feeLine ? a.feen : Decimal())) : a.amountn[side];
    const Decimal netForeign = out ? -(amount + (feeLine ? fee : Decimal())) : amount;
    const QVariant rate = foreign ? dec(a.rate[side]) : QVariant();
    const QString usr = users_[side];
    // The user is entered as CHK_MAN as well and the document date as CLS_DATE, so the document is
    // already approved when its totals are posted below.
    exec(c, Sql(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, ACC_NO, DEP, PAY_MAN, OPN_ID, REM, CUR_ID, "
                               "EXC_RTO, AMTN, AMT, USR, CHK_MAN, CLS_DATE, PRT_SW) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 'F', ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
                {kKind, no, at(w.date), e.baccNo, bacc[0].toString().trimmed(), e.dep, e.salNo, textOrNull(voucherText),
                 textOrNull(curId), rate, dec(net), foreign ? dec(netForeign) : QVariant(), usr, usr, at(w.date)}));
    // The remark names the other half unless the clerk wrote another one.
    QString remark = e.remark.trimmed();
    const QString otherNo = w.no[other(side)];
    // Another desk may have taken the previewed number in the meantime; a remark that still equals
    // the preview is therefore replaced by the number really used.
    if (remark.isEmpty() || remark == previewed[other(side)]) remark = otherNo;
    const Sql line(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, BB_DD, ADD_ID, BACC_NO, DEP, ACC_NO, CUR_ID, EXC_RTO, "
                                  "AMT, AMTN, AMTM, REM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    auto writeLine = [&](int itm, const QString& accNo, const Decimal& amtn, const Decimal& amt) {
        Sql l = line;
        // Line amounts stay positive and ADD_ID carries the direction, unlike the signed head.
        // Without a currency both foreign amount columns are null.
        l.values = {kKind, no, itm, at(w.date), out ? QStringLiteral("-") : QStringLiteral("+"), e.baccNo, e.dep, accNo,
                textOrNull(curId), rate, foreign ? dec(amt) : QVariant(), dec(amtn), foreign ? dec(amt) : QVariant(),
                    remark.left(100)};
        exec(c, l);
    };
    writeLine(1, e.accNo, a.amountn[side], amount);
    if (feeLine) writeLine(2, feeAccNo, a.feen, fee);
    // undo and findUnpaired recognise a pair by this row alone, so it must be written in the same
    // transaction as the document.
    exec(c, Sql(QStringLiteral("INSERT INTO BAC_GRP (BB_NO, GRP_ID, OTH_COMP, OTH_BB_NO, BB_DD, USR, SYS_DATE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {no, out ? QStringLiteral("O") : QStringLiteral("I"), companyNo(other(side)), otherNo, at(w.date), usr,
                 NowToSecond()}));
    // Approved at once: the totals move now, and a rebuild counts the document again.
    const auto stored = ReadStoredBankDocument(c, kKind, no);
    // The totals are posted from the document as read back, the same reading that takeBackHalf
    // uses to post them with -1.
    if (stored) PostBankDocumentTotals(c, *stored, 1);
}

bool GroupTransfer::execute() {
    if (!usersChecked()) return false;
    if (checkEntry() != 0) return false;
    // The rights are read again, since they may have changed after the users were confirmed.
    for (Side s : {Out, In})
        if (!rightOf(s, kAppendLetter)) {
            refuse(10066, s == Out ? QStringLiteral("OutComp") : QStringLiteral("InComp"), nullptr);
            return false;
        }
    Amounts a;
    // The paying company's decimal places govern the amount and the fee, and rounding comes before
    // conversion so that the local amounts derive from the stored figures.
    const int places = curId.isEmpty() ? company(Out)->record.AmtPoint : company(Out)->record.ForeignAmtPoint;
    amount = amount.round(places);
    fee = fee.round(places);
    if (curId.isEmpty()) {
        a.rate = {Decimal(1), Decimal(1)};
    } else {
        for (const Currency& c : commonCurrencies())
            if (c.curId == curId) a.rate = {c.rateOut, c.rateIn};
    }
    // Each side converts with its own rate: 1000 at 7.10 and 7.20 gives 7100 and 7200, so the
    // local amounts of the two halves may differ.
    for (Side s : {Out, In}) a.amountn[s] = roundAmount(*company(s), a.rate[s] * amount);
    a.feen = roundAmount(*company(Out), a.rate[Out] * fee);

    Written w;
    bool secondCommitted = false;
    const bool ok = runOnBoth(
        [&](Side first, Side second) {
            // Starting from an empty record keeps numbers of an earlier pass out if the body is
            // run again.
            w = {};
            w.date = date;
            // Both numbers are taken before either half is written, because each half has to name
            // the other.
            for (Side s : {first, second}) {
                w.no[s] = TakeNextBillNo(*company(s), kKind, 0, date);
                if (w.no[s].isEmpty()) throw DbError(QStringLiteral("No document number could be taken."));
            }
            for (Side s : {first, second}) {
                writeHalf(s, a, w);
                QString made;
                // The voucher is made from the stored document, so it follows writeHalf, and it
                // belongs to the same transaction.
                GenerateBillVoucher(*company(s), QString(), QString(), kKind, w.no[s], date, 0, made);
                w.voucher[s] = made;
            }
        },
        &secondCommitted);
    if (ok) {
        written_ = w;
        // The entry shows what was written.
        for (Side s : {Out, In}) {
            SideEntry& e = entry[s];
            if (e.remark.trimmed().isEmpty() || e.remark.trimmed() == previewed[other(s)]) e.remark = w.no[other(s)];
        }
        // The remarks now equal these numbers, so a further execute sees them as untouched and
        // puts the new numbers in.
        previewed = w.no;
        return true;
    }
    if (secondCommitted) {
        // The first company did not commit: its half is not there, the second one's goes again.
        const Side second = lockOrder()[1];
        // The committed half can no longer be rolled back, so it is removed by an operation of its
        // own. If that fails too, the message names the number and company left standing.
        UserOperation back(company(second)->orvData());
        back.context = &ctx;
        if (!back.run([&] { takeBackHalf(second, w); }))
            MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("QENDI"), 10067).arg(w.no[second], companyNo(second)),
                       MsgDlgType::Error, mbOK);
    }
    return false;
}

bool GroupTransfer::takeBackHalf(Side side, const Written& w) {
    CompanyContext& c = *company(side);
    const QString no = w.no[side];
    if (no.isEmpty()) return false;
    // The link row is read with a lock and must name the other company and the other number. A
    // number alone proves nothing; if the link points elsewhere, nothing is touched and the result
    // is false.
    const QVariantList link = Database::firstRow(
        c.orvData(), Sql(QStringLiteral("SELECT OTH_COMP, OTH_BB_NO FROM BAC_GRP WHERE BB_NO = ?") + forUpdate(c), {no}));
    if (link.isEmpty() || link[0].toString().trimmed() != companyNo(other(side)) ||
        link[1].toString().trimmed() != w.no[other(side)])
        return false;
    const auto doc = ReadStoredBankDocument(c, kKind, no);
    // If the document is gone, its link row is still removed and the half counts as taken back.
    if (doc) {
        const QDate close = c.record.CloseDate;
        // Closing may have happened after the transfer was written; the stored document's own date
        // decides, not the date in the entry.
        if (close.isValid() && doc->date <= close) {
            refuse(10064, side == Out ? QStringLiteral("OutDate") : QStringLiteral("InDate"), nullptr);
            Abort();
        }
        // The totals are reversed before the rows are deleted, and only for a document that is
        // approved now.
        if (doc->approved()) PostBankDocumentTotals(c, *doc, -1);
        exec(c, Sql(QStringLiteral("DELETE FROM TF_BAC WHERE BB_ID = ? AND BB_NO = ?"), {kKind, no}));
        exec(c, Sql(QStringLiteral("DELETE FROM MF_BAC WHERE BB_ID = ? AND BB_NO = ?"), {kKind, no}));
    }
    exec(c, Sql(QStringLiteral("DELETE FROM BAC_GRP WHERE BB_NO = ?"), {no}));
    RecycleBillNo(c, no);
    // doc was read before the deletions, so its voucher number is still at hand.
    if (doc && !doc->vohNo.isEmpty()) DeleteBillVoucher(c, doc->vohNo);
    return true;
}

// The probe inserts the half's link key in a savepoint that is always rolled back: an insert of a
// key another desk has written but not yet committed waits for that desk, which a read does not.
bool GroupTransfer::halfStands(Side side, const Written& w) {
    CompanyContext& c = *company(side);
    const QString no = w.no[side];
    if (no.isEmpty()) return false;
    {
        Transaction probe(c.orvData());
        try {
            exec(c, Sql(QStringLiteral("INSERT INTO BAC_GRP (BB_NO, GRP_ID, OTH_COMP, OTH_BB_NO) VALUES (?, '-', '-', '-')"),
                        {no}));
            // The insert went through, so no half has this number.
            probe.rollback();
            return false;
        } catch (const DuplicateKeyError&) {
            probe.rollback();
        }
    }
    // The number exists, but it may belong to a different transfer; only a link back to this
    // company and number makes it the partner.
    const QVariantList link =
        Database::firstRow(c.orvData(), Sql(QStringLiteral("SELECT OTH_COMP, OTH_BB_NO FROM BAC_GRP WHERE BB_NO = ?"), {no}));
    return !link.isEmpty() && link[0].toString().trimmed() == companyNo(other(side)) &&
           link[1].toString().trimmed() == w.no[other(side)];
}

// A half is paired when the half it names points back to it. If the paying side has BT2 naming BT8
// and the other company has no BT8, or one that names another number, BT2 is reported. Only the
// first such half is returned, paying side first and by number, so further ones need another call
// after undo. False also covers a failed query.
bool GroupTransfer::findUnpaired() {
    unpaired_ = {};
    if (!company(Out) || !company(In)) return false;
    // Per side: its halves linked to the other company, by number: the other half's number, the date.
    std::array<std::map<QString, std::pair<QString, QDate>>, 2> links;
    try {
        for (Side s : {Out, In}) {
            auto q = select(*company(s), Sql(QStringLiteral("SELECT BB_NO, OTH_BB_NO, BB_DD FROM BAC_GRP WHERE OTH_COMP = ?"),
                                             {companyNo(other(s))}));
            for (q->first(); !q->eof(); q->next())
                links[s][q->asString(QStringLiteral("BB_NO")).trimmed()] = {
                    q->asString(QStringLiteral("OTH_BB_NO")).trimmed(), q->asDateTime(QStringLiteral("BB_DD")).date()};
        }
    } catch (const DbError&) {
        return false;
    }
    for (Side s : {Out, In})
        for (const auto& [no, link] : links[s]) {
            const auto partner = links[other(s)].find(link.first);
            if (partner != links[other(s)].end() && partner->second.first == no) continue;
            unpaired_.no[s] = no;
            unpaired_.no[other(s)] = link.first;
            unpaired_.date = link.second;
            // Remembers which side really has the half; the other number is known only from its
            // link.
            unpairedSide_ = s;
            return true;
        }
    return false;
}

bool GroupTransfer::undo() {
    // The transfer just written takes precedence over a lone half found earlier.
    const bool alone = !written_.exists();
    const Written w = alone ? unpaired_ : written_;
    if (!w.exists() || !company(Out) || !company(In)) return false;
    for (Side s : {Out, In})
        if (!rightOf(s, kDeleteLetter)) {
            refuse(10066, s == Out ? QStringLiteral("OutComp") : QStringLiteral("InComp"), nullptr);
            return false;
        }
    bool secondCommitted = false;
    const bool ok = runOnBoth(
        [&](Side first, Side second) {
            bool taken = false, partnerStands = false;
            for (Side s : {first, second}) {
                // For a lone half the other side is only probed. Its partner may have been
                // committed after findUnpaired read the links, and removing one side then would
                // break a complete pair.
                if (alone && s != unpairedSide_)
                    partnerStands = halfStands(s, w);
                else
                    taken = takeBackHalf(s, w) || taken;
            }
            // For a written pair one remaining half is enough to go on, so an undo that got only
            // halfway can be finished.
            if (!taken || partnerStands) {
                refuse(10068, {}, nullptr);
                Abort();
            }
        },
        &secondCommitted);
    if (ok) {
        (alone ? unpaired_ : written_) = {};
        return true;
    }
    // The second company's half is gone and the first one's still stands, hence the message about
    // the first. written_ is kept, so calling undo again removes the rest.
    if (secondCommitted && !alone) {
        const Side first = lockOrder()[0];
        MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("QENDI"), 10067).arg(w.no[first], companyNo(first)),
                   MsgDlgType::Error, mbOK);
    }
    return false;
}

}  // namespace qen
