/*
 * Keeps bank documents of kind "BT", each a head in MF_BAC with one line in TF_BAC, and the
 * monthly totals per account in SBAC that go with them. A re-post locks the stored head, takes its
 * amounts out of the month it was counted in, rewrites head and line, and adds the new amounts.
 * Only documents whose head carries CHK_MAN count in the totals, so the old amounts must come off
 * before the head is overwritten or deleted. Bank accounts are read once per transaction and
 * shared by the posts made in it.
 */
#include "posting/BankBook.h"

#include <QHash>

#include "common/BillNumbering.h"
#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

namespace {

const QString kBT = QStringLiteral("BT");

// Accounts already read, valid for the transaction numbered serial; 0 stands for no transaction.
struct AccountsOfTransaction {
    quint64 serial = 0;
    // Also holds accounts that were not found, with found false, so a missing number is not
    // queried again in the same transaction.
    QHash<QString, BankAccount> accounts;
};

struct StoredDocument {
    bool found = false;
    QString dep, accNo;
};

// The stored document, locked until the caller's commit: a second desk re-posting or deleting
// it waits, then takes back what this one leaves.
StoredDocument findDocument(CompanyContext& ctx, const QString& bbNo) {
    // An empty number counts as not found without a query, which makes PostBankBookEntry take a
    // new number.
    StoredDocument d;
    if (bbNo.isEmpty()) return d;
    auto q = select(ctx, Sql(QStringLiteral("SELECT DEP, ACC_NO FROM MF_BAC WHERE BB_ID = ? AND BB_NO = ?") +
                                 forUpdate(ctx),
                             {kBT, bbNo}));
    if (q->isEmpty()) return d;
    d.found = true;
    d.dep = q->asString(QStringLiteral("DEP"));
    d.accNo = q->asString(QStringLiteral("ACC_NO"));
    return d;
}

}  // namespace

namespace {

AccountsOfTransaction& accountsOfTransaction(CompanyContext& ctx) {
    auto& known = ctx.cache<AccountsOfTransaction>("posting.bankAccounts", [] { return new AccountsOfTransaction; });
    const quint64 serial = Transaction::currentSerial(ctx.orvData());
    // A new transaction starts with an empty list, so changes to accounts made in between are
    // seen. Without a transaction the serial is 0 and the list is emptied at each call.
    if (serial == 0 || known.serial != serial) known = {serial, {}};
    return known;
}

// Reads four columns starting at index from: 0 for a single read, 1 for the batch, whose first
// column is the key K. A row that is too short, such as the empty list for no match, gives an
// account with found false.
BankAccount accountOfRow(const QVariantList& r, int from) {
    BankAccount a;
    if (r.size() < from + 4) return a;
    a.found = true;
    a.type = r.at(from).toString();
    a.currency = r.at(from + 1).toString();
    a.dep = r.at(from + 2).toString();
    a.accNo = r.at(from + 3).toString();
    return a;
}

// The column order is what accountOfRow reads by position. SELECT is left out so that the batch
// can put its own column in front.
const QString kAccountColumns = QStringLiteral("BACC_TYPE, CURID, DEP, ACC_NO FROM BACC WHERE BACC_NO = ?");

}  // namespace

// The reference points into the shared list, which a later call can empty or enlarge; copy what is
// needed beyond that.
const BankAccount& BankAccountOf(CompanyContext& ctx, const QString& baccNo) {
    AccountsOfTransaction& known = accountsOfTransaction(ctx);
    const auto it = known.accounts.constFind(baccNo);
    if (it != known.accounts.constEnd()) return *it;
    const QVariantList r = Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT ") + kAccountColumns, {key(baccNo)}));
    return *known.accounts.insert(baccNo, accountOfRow(r, 0));
}

// Fills the list ahead of several posts with one query, leaving out duplicates and accounts
// already known. BankAccountOf then answers from memory.
void ReadBankAccounts(CompanyContext& ctx, const QStringList& baccNos) {
    AccountsOfTransaction& known = accountsOfTransaction(ctx);
    if (known.serial == 0) return;  // nothing is kept outside a transaction
    QStringList wanted;
    for (const QString& no : baccNos)
        if (!known.accounts.contains(no) && !wanted.contains(no)) wanted << no;
    if (wanted.size() < 2) return;  // one is read as it is asked for
    // Each account by its own condition, as BankAccountOf reads it.
    Sql sql;
    for (int i = 0; i < wanted.size(); ++i) {
        if (i) sql.add(QStringLiteral(" UNION ALL "));
        // The position in wanted travels with the row, because UNION ALL promises no order and a
        // missing account returns nothing. With three accounts and the second missing, only K 0
        // and 2 come back, and position 1 is stored as not found.
        sql.add(QStringLiteral("SELECT %1 AS K, ").arg(i) + kAccountColumns, {key(wanted[i])});
    }
    QHash<int, QVariantList> rows;
    QSqlQuery q = Database::exec(ctx.orvData(), sql);
    while (q.next()) {
        const int k = q.value(0).toInt();
        // The first row of an account wins, as in the single read.
        if (rows.contains(k)) continue;
        QVariantList r;
        for (int c = 0; c < 5; ++c) r << (q.isNull(c) ? QVariant(QString()) : q.value(c));
        rows.insert(k, r);
    }
    q.finish();
    for (int i = 0; i < wanted.size(); ++i) known.accounts.insert(wanted[i], accountOfRow(rows.value(i), 1));
}

// Only builds the statement, so that a caller can send it together with others. With makeRow a
// missing month row is created; without it, a missing row stays missing and nothing is moved. A
// null amt leaves the foreign total as it is.
Sql BankMonthTotalMove(CompanyContext& ctx, int year, int month, const QString& baccNo, const QString& dep,
                       const QString& opnId, const Decimal& amtn, const QVariant& amt, bool makeRow) {
    const Dialect d = ctx.dialect();
    if (makeRow) {
        // On an existing row the amounts are added, not replaced: a stored AMTN of 500 and a move
        // of -120 leave 380. COALESCE is needed because a NULL total plus an amount would stay
        // NULL.
        return Sql(QStringLiteral("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN, AMT) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?) "
                                     "ON CONFLICT (YEARS, BACC_NO, DEP, MONTHS, OPN_ID) DO UPDATE SET AMTN = %1, "
                                     "AMT = CASE WHEN excluded.AMT IS NULL THEN SBAC.AMT ELSE %2 END")
                          .arg(d.plus(QStringLiteral("COALESCE(SBAC.AMTN, 0)"), QStringLiteral("excluded.AMTN")),
                               d.plus(QStringLiteral("COALESCE(SBAC.AMT, 0)"), QStringLiteral("excluded.AMT"))),
                   {year, key(baccNo), key(dep), month, opnId, dec(amtn), amt});
    }
    Sql sql(QStringLiteral("UPDATE SBAC SET AMTN = ") + d.plus(QStringLiteral("COALESCE(AMTN, 0)"), QStringLiteral("?")),
            {dec(amtn)});
    if (!amt.isNull()) sql.add(QStringLiteral(", AMT = ") + d.plus(QStringLiteral("COALESCE(AMT, 0)"), QStringLiteral("?")), {amt});
    sql.add(QStringLiteral(" WHERE YEARS = ? AND BACC_NO = ? AND DEP = ? AND MONTHS = ? AND OPN_ID = ?"),
            {year, key(baccNo), key(dep), month, opnId});
    return sql;
}

void MoveBankMonthTotal(CompanyContext& ctx, int year, int month, const QString& baccNo, const QString& dep,
                        const QString& opnId, const Decimal& amtn, const QVariant& amt, bool makeRow) {
    exec(ctx, BankMonthTotalMove(ctx, year, month, baccNo, dep, opnId, amtn, amt, makeRow));
}

void PostBankMonthTotal(CompanyContext& ctx, const QDate& date, const QString& baccNo, const QString& dep,
                        const Decimal& amtn, const QVariant& amt) {
    if (date.isValid())
        MoveBankMonthTotal(ctx, date.year(), date.month(), baccNo, dep, QStringLiteral("F"), amtn, amt, true);
}

// Works from the stored head alone, so the amounts leave the account, department and month they
// were added to even when the new version names others. An empty CHK_MAN means nothing was added,
// and nothing comes off.
void ReverseBankMonthTotal(CompanyContext& ctx, const QString& bbNo) {
    auto q = select(ctx, Sql(QStringLiteral("SELECT BB_DD, BACC_NO, DEP, CUR_ID, AMTN, AMT, CHK_MAN FROM MF_BAC "
                                            "WHERE BB_ID = ? AND BB_NO = ?") +
                                 forUpdate(ctx),
                             {kBT, bbNo}));
    if (q->isEmpty() || q->asString(QStringLiteral("CHK_MAN")).isEmpty()) return;
    const QDate date = q->asDateTime(QStringLiteral("BB_DD")).date();
    if (!date.isValid()) return;
    const bool currency = !q->asString(QStringLiteral("CUR_ID")).isEmpty();
    // The head's amounts are already signed, so negating them undoes either direction: a payment
    // stored as -300 puts 300 back.
    MoveBankMonthTotal(ctx, date.year(), date.month(), q->asString(QStringLiteral("BACC_NO")), q->asString(QStringLiteral("DEP")),
                       QStringLiteral("F"), -q->asDecimal(QStringLiteral("AMTN")),
                       currency ? dec(-q->asDecimal(QStringLiteral("AMT"))) : QVariant(), false);
}

bool DeleteBankBookEntry(CompanyContext& ctx, const TParaRec2& rec) {
    if (!findDocument(ctx, rec.BB_NO).found) return false;
    // Must come before the deletes, since it reads the head.
    ReverseBankMonthTotal(ctx, rec.BB_NO);
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_BAC WHERE BB_ID = ? AND BB_NO = ?"), {kBT, rec.BB_NO}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM MF_BAC WHERE BB_ID = ? AND BB_NO = ?"), {kBT, rec.BB_NO}));
    RecycleBillNo(ctx, rec.BB_NO);
    return true;
}

// Action 1 deletes and answers "True" or "False"; Action 0 posts and answers the document's
// number; other actions leave result untouched.
void PostBankBookEntry(CompanyContext& ctx, const TParaRec2& in, QString& result) {
    TParaRec2 rec = in;
    rec.USR = userOr(ctx, rec.USR);
    if (rec.Action == 1) {
        result = DeleteBankBookEntry(ctx, rec) ? QStringLiteral("True") : QStringLiteral("False");
        return;
    }
    if (rec.Action != 0) return;
    result.clear();
    // The caller's explicit decision comes first; only when it is unset does the approval flow of
    // FLOW_BIL_ID decide.
    const bool approved = rec.Approved ? *rec.Approved : approvedAtOnce(ctx, rec.FLOW_BIL_ID, rec.USR);

    const StoredDocument stored = findDocument(ctx, rec.BB_NO);
    if (stored.found) ReverseBankMonthTotal(ctx, rec.BB_NO);
    // A number that is passed in but not stored is not reused; the document gets a new one.
    QString no = stored.found ? rec.BB_NO : TakeNextBillNo(ctx, kBT, 0, rec.BB_DD);

    // The account's department and ledger account; an unknown account keeps what the document had.
    QString dep = stored.dep, accNo = stored.accNo;
    if (const BankAccount& bacc = BankAccountOf(ctx, rec.BACC_NO); bacc.found) {
        dep = bacc.dep;
        accNo = bacc.accNo;
    }

    const bool currency = !rec.CUR_ID.isEmpty();
    const Decimal rate = rateOf(rec.CUR_ID, rec.EXC_RTO);
    QString addId = rec.ADD_ID;
    Decimal amt = rec.AMT;
    // A negative amount sets the direction by the bill kind, whatever ADD_ID says, and is then
    // held as positive: -200 on an "RT" becomes 200 with "-", on another kind 200 with "+".
    if (amt.isNegative()) {
        addId = rec.BIL_ID == QLatin1String("RT") ? QStringLiteral("-") : QStringLiteral("+");
        amt = amt.abs();
    }
    const bool moneyIn = addId == QLatin1String("+");
    // The source bill's own local figure when it has one, so that bill, book and voucher agree.
    const Decimal local = roundAmount(ctx, rec.AMTN.isZero() ? amt * rate : rec.AMTN.abs());
    // Head and month total carry the sign, while the line keeps positive amounts beside ADD_ID.
    // Paying out 100 at rate 7 puts -700 and -100 in the head, and 700, 100 and "-" in the line.
    const Decimal signedLocal = moneyIn ? local : -local;
    const QVariant signedForeign = currency ? dec(moneyIn ? amt : -amt) : QVariant();
    const QVariant foreign = currency ? dec(amt) : QVariant();
    // CHK_MAN is also the mark by which ReverseBankMonthTotal knows that the amounts were counted,
    // so it has to follow the same approved flag as the total below.
    const QVariant chkMan = approved ? QVariant(ctx.record.UserName) : QVariant();
    const QVariant clsDate = approved ? day(rec.BB_DD) : QVariant();
    const QString bilNo = rec.BIL_ID + rec.BIL_NO;

    if (stored.found) {
        exec(ctx, Sql(QStringLiteral("UPDATE MF_BAC SET BB_DD = ?, BIL_NO = ?, PAY_MAN = ?, USR = ?, OPN_ID = 'F', "
                                     "BACC_NO = ?, DEP = ?, ACC_NO = ?, CUR_ID = ?, EXC_RTO = ?, AMTN = ?, AMT = ?, "
                                     "CHK_MAN = ?, CLS_DATE = ? WHERE BB_ID = ? AND BB_NO = ?"),
                      {day(rec.BB_DD), bilNo, rec.PAY_MAN, rec.USR, rec.BACC_NO, dep, accNo, rec.CUR_ID, dec(rate),
                       dec(signedLocal), signedForeign, chkMan, clsDate, kBT, no}));
    } else {
        // A number already in use inserts no row and reports false, without an error that would
        // abort a PostgreSQL transaction. The number finally used may differ from the one taken,
        // hence the assignment.
        no = insertUnderFreeNumber(ctx, no, kBT, rec.BB_DD, [&](const QString& n) {
            return exec(ctx, Sql(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BIL_NO, PAY_MAN, USR, OPN_ID, "
                                             "BACC_NO, DEP, ACC_NO, CUR_ID, EXC_RTO, AMTN, AMT, PRT_SW, CHK_MAN, "
                                             "CLS_DATE) VALUES (?, ?, ?, ?, ?, ?, 'F', ?, ?, ?, ?, ?, ?, ?, 'N', ?, ?) "
                                             "ON CONFLICT (BB_ID, BB_NO) DO NOTHING"),
                                 {kBT, n, day(rec.BB_DD), bilNo, rec.PAY_MAN, rec.USR, rec.BACC_NO, dep, accNo,
                                  rec.CUR_ID, dec(rate), dec(signedLocal), signedForeign, chkMan, clsDate})) > 0;
        });
    }

    // A new document has no lines yet: its head and lines are only ever written and deleted together.
    if (stored.found)
        exec(ctx, Sql(QStringLiteral("DELETE FROM TF_BAC WHERE BB_ID = ? AND BB_NO = ? AND ITM <> 1"), {kBT, no}));
    // The line and the month's total in one round trip (one statement on PostgreSQL).
    QList<Sql> writes;
    writes << Sql(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, CUR_ID, EXC_RTO, AMTN, DEP, "
                                 "CUS_NO, INV_NO, REM, AMT) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                 "ON CONFLICT (BB_ID, BB_NO, ITM) DO UPDATE SET ADD_ID = excluded.ADD_ID, "
                                 "BB_DD = excluded.BB_DD, CUR_ID = excluded.CUR_ID, EXC_RTO = excluded.EXC_RTO, "
                                 "AMTN = excluded.AMTN, DEP = excluded.DEP, CUS_NO = excluded.CUS_NO, "
                                 "INV_NO = excluded.INV_NO, REM = excluded.REM, AMT = excluded.AMT"),
                  {kBT, no, addId, day(rec.BB_DD), rec.CUR_ID, dec(rate), dec(local), rec.DEP, rec.CUS_NO, rec.INV_NO,
                   rec.REM, foreign});
    // Uses the department written to the head, so that a later reversal finds the same SBAC row.
    // An invalid date has no month and is skipped here as it is in the reversal.
    if (approved && rec.BB_DD.isValid())
        writes << BankMonthTotalMove(ctx, rec.BB_DD.year(), rec.BB_DD.month(), rec.BACC_NO, dep, QStringLiteral("F"),
                                     signedLocal, signedForeign, true);
    execAll(ctx, writes);
    result = no;
}

}  // namespace qen
