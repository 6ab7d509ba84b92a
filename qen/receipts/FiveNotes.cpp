/*
 * Keeps the five note rows of one bill in step with the note table MF_CHK while they are edited.
 * fill loads the rows and the saved numbers first and derives the locks last, since the locks
 * depend on both. The leave methods check one field as it is left and put an older text back on
 * refusal. accept then goes over the rows again, because fill loads values unchecked. takeBack
 * copies the rows out without any test, so it belongs after a successful accept.
 */
#include "receipts/FiveNotes.h"

#include <QSqlQuery>

#include "Database.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

namespace {

QString text(const CompanyContext& ctx, int n) { return LoadFormStr(ctx, QStringLiteral("QENCHECK"), n); }
void error(const CompanyContext& ctx, int n) { MessageDlg(text(ctx, n), MsgDlgType::Error, mbOK); }
void info(const CompanyContext& ctx, int n) { MessageDlg(text(ctx, n), MsgDlgType::Information, mbOK); }

}  // namespace

FiveNotes::FiveNotes(CompanyContext& ctx) : ctx_(ctx) {}

// Without a number no query runs and found stays false, so callers can pass the saved number of an
// unused row. The codes are trimmed because callers compare them as exact text.
FiveNotes::Note FiveNotes::note(const QString& chkId, const QString& number) const {
    Note n;
    if (number.isEmpty()) return n;
    QSqlQuery q = Database::exec(ctx_.orvData(),
                                 Sql(QStringLiteral("SELECT INT_STS, CHK_STS, RPC_NO, BIL_ID FROM MF_CHK "
                                                    "WHERE CHK_ID = ? AND CHK_NO = ?"),
                                     {chkId, number}));
    if (!q.next()) return n;
    n.found = true;
    n.intSts = q.value(0).toString().trimmed();
    n.chkSts = q.value(1).toString().trimmed();
    n.rpcNo = q.value(2).toString().trimmed();
    n.bilId = q.value(3).toString().trimmed();
    return n;
}

// An empty account does not fit, so a caller that allows an empty field tests that first. A bill
// without currency needs an account whose CURID is null or empty; a bill in USD needs CURID =
// 'USD', and a local account is refused.
bool FiveNotes::accountFits(const QString& account) const {
    if (account.isEmpty()) return false;
    Sql sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ? AND BACC_TYPE = '1'"), {account});
    if (bill_.currency.isEmpty())
        sql.add(QStringLiteral(" AND (CURID IS NULL OR CURID = '')"));
    else
        sql.add(QStringLiteral(" AND CURID = ?"), {bill_.currency});
    return !Database::scalar(ctx_.orvData(), sql).isNull();
}

bool FiveNotes::bankExists(const QString& bank) const {
    return !Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT 1 FROM BANK WHERE BNK_NO = ?"), {bank})).isNull();
}

// The fresh NoteRow also drops the lock, the due date and the cash account; with keepKind the kind
// alone survives.
void FiveNotes::emptyRow(NoteRow& r, bool keepKind) const {
    const int kind = r.kind;
    r = NoteRow();
    if (keepKind) r.kind = kind;
}

void FiveNotes::fill(const FiveNotesBill& bill, const Numbers& numbers, const Amounts& amounts, const Slots& kept) {
    bill_ = bill;
    for (int i = 0; i < kRows; ++i) {
        NoteRow& r = rows[i];
        r = NoteRow();
        r.number = numbers[i].trimmed();
        r.amount = amounts[i];
        r.bank = kept[i].bank;
        r.cash = kept[i].cash;
        r.cashAccount = r.cash ? kept[i].account : QString();
        // Only a single digit from 0 to 6 counts: "3" gives 3, while "7", "12" or an empty text
        // gives 0.
        const QString k = kept[i].kind.trimmed();
        r.kind = k.size() == 1 && k.at(0) >= u'0' && k.at(0) <= u'6' ? k.at(0).digitValue() : 0;
        if (!r.number.isEmpty()) r.due = kept[i].due;
        saved_[i].clear();
    }
    // A new bill has saved nothing, whatever bill its previewed number may name.
    if (!bill.newBill && !bill.number.isEmpty()) {
        const QVariantList head = Database::firstRow(
            ctx_.orvData(), Sql(QStringLiteral("SELECT CHK1_NO, CHK2_NO, CHK3_NO, CHK4_NO, CHK5_NO FROM TF_QEN "
                                               "WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                                {bill.side, bill.number}));
        // Places the head does not deliver stay empty, as cleared above, and lockRows passes over
        // them.
        for (int i = 0; i < head.size() && i < kRows; ++i) saved_[i] = head[i].toString().trimmed();
    }
    lockRows();
    rowCleared = false;
}

// Judges by the number the bill was saved with, not the one now in the row. It relies on fill
// having reset locked to false, since rows without a saved or registered note are left as they
// are.
void FiveNotes::lockRows() {
    const QString side = noteSide();
    const QString other = side == u"0" ? QStringLiteral("1") : QStringLiteral("0");
    for (int i = 0; i < kRows; ++i) {
        NoteRow& r = rows[i];
        if (saved_[i].isEmpty()) continue;
        const Note own = note(side, saved_[i]);
        // Differing states lock the row: INT_STS "1" with CHK_STS "1" leaves it open, "1" with "2"
        // locks it.
        if (own.found) {
            // A cash note is registered straight into "cashed".
            r.locked = own.intSts != own.chkSts && !(r.cash && own.chkSts == u"7");
            continue;
        }
        const Note o = note(other, saved_[i]);
        // The note is registered under the other side only. There a single state keeps the row
        // open: "6" when this bill's note side is "1", "8" when it is "0".
        if (o.found) r.locked = o.chkSts != (side == u"1" ? QStringLiteral("6") : QStringLiteral("8"));
    }
}

void FiveNotes::takeBack(Numbers& numbers, Amounts& amounts, Slots& kept) const {
    for (int i = 0; i < kRows; ++i) {
        const NoteRow& r = rows[i];
        numbers[i] = r.number;
        amounts[i] = r.amount;
        kept[i].bank = r.bank;
        kept[i].due = r.due;
        kept[i].cash = r.cash;
        kept[i].account = r.cash ? r.cashAccount : QString();
        kept[i].kind = QString::number(r.kind);
    }
}

void FiveNotes::setCash(int row, bool on) {
    NoteRow& r = rows.at(row);
    if (r.locked) return;
    r.cash = on;
    if (!on) r.cashAccount.clear();
}

// Trims the row, fills in a missing bank, then tests the number in two steps: may the saved note
// be given up, and is the new number free? The second step runs only if the text changed since the
// field got the focus. An emptied number skips both.
bool FiveNotes::leaveNumber(int row, const QString& entered) {
    NoteRow& r = rows.at(row);
    r.number = r.number.trimmed();
    r.bank = r.bank.trimmed();
    const QString& saved = saved_.at(row);
    if (!r.number.isEmpty()) {
        if (receipt() && r.bank.isEmpty() && !bill_.customer.isEmpty())
            r.bank = Database::scalar(ctx_.orvData(),
                                      Sql(QStringLiteral("SELECT BANK_NO FROM CUST WHERE CUS_NO = ?"), {bill_.customer}))
                         .toString()
                         .trimmed();
        if (r.number != saved) {
            // An empty saved number finds no note, so a row that had none may take a new number. A
            // saved note whose two states differ holds on to its number.
            const Note s = note(noteSide(), saved);
            if (s.found && s.intSts != s.chkSts) {
                info(ctx_, 12002);
                r.number = saved;
                return false;
            }
        }
        if (r.number != entered.trimmed()) {
            int holders = 0;
            // The row counts itself, so 1 is normal and 2 means another row already has the
            // number.
            for (const NoteRow& x : rows) holders += x.number == r.number ? 1 : 0;
            if (holders > 1) {
                info(ctx_, 12001);
                r.number = entered.trimmed();
                return false;
            }
            const Note n = note(noteSide(), r.number);
            // A registered number is acceptable only if its note names this bill. A new bill owns
            // no note yet, even when its previewed number equals the note's RPC_NO.
            const bool ours = !bill_.newBill && n.rpcNo == bill_.number &&
                              (n.bilId.isEmpty() || n.bilId == BillIdOfSide(bill_.side));
            if (n.found && !ours) {
                info(ctx_, 12001);
                r.number = saved;
                return false;
            }
        }
    }
    if (!r.number.isEmpty()) rowCleared = false;
    return true;
}

// An unchanged text passes untested, even one that would fail now; accept tests it later. A
// changed payment account must fit and so cannot be emptied, while a receipt's bank may be empty.
bool FiveNotes::leaveBank(int row, const QString& before) {
    NoteRow& r = rows.at(row);
    r.bank = r.bank.trimmed();
    if (r.bank == before.trimmed()) return true;
    if (!receipt() && !accountFits(r.bank)) {
        error(ctx_, 10032);
        r.bank = before;
        return false;
    }
    if (receipt() && !r.bank.isEmpty() && !bankExists(r.bank)) {
        error(ctx_, 10033);
        r.bank = before;
        return false;
    }
    return true;
}

// Emptying a filled account is refused too, because accountFits rejects an empty text; switching
// the cash box off is the way to empty it.
bool FiveNotes::leaveCashAccount(int row, const QString& before) {
    NoteRow& r = rows.at(row);
    r.cashAccount = r.cashAccount.trimmed();
    if (r.cashAccount == before.trimmed() || accountFits(r.cashAccount)) return true;
    error(ctx_, 10032);
    r.cashAccount = before;
    return false;
}

bool FiveNotes::clearRow(int row) {
    NoteRow& r = rows.at(row);
    if (r.locked) return false;
    emptyRow(r, false);
    // Lets accept pass a new bill whose rows are all empty.
    rowCleared = true;
    return true;
}

int FiveNotes::amountPlaces() const {
    return bill_.inBillCurrency && !bill_.currency.isEmpty() ? ctx_.record.ForeignAmtPoint : ctx_.record.AmtPoint;
}

// Stops at the first failing row, so rows before it are already trimmed, rounded or emptied when
// false comes back. Running it again on those rows is harmless, as the same steps change nothing
// more.
bool FiveNotes::accept(Failure* failure) {
    const auto fail = [&](int row, Field field, int message) {
        error(ctx_, message);
        if (failure) *failure = {row, field};
        return false;
    };
    int notes = 0;
    for (int i = 0; i < kRows; ++i) {
        NoteRow& r = rows[i];
        r.number = r.number.trimmed();
        if (r.number.isEmpty()) {
            emptyRow(r, true);
            continue;
        }
        // Counted before the lock test, so a bill whose only notes are locked does not look empty.
        ++notes;
        // A locked row keeps what the bill saved; its fields cannot be mended here.
        if (r.locked) continue;
        // Looks only at the rows above, so the later of two equal numbers gets the focus: with the
        // same number in unlocked rows 0 and 3, row 3 is reported.
        for (int j = 0; j < i; ++j)
            if (rows[j].number == r.number) {
                info(ctx_, 12001);
                if (failure) *failure = {i, Field::Number};
                return false;
            }
        r.amount = r.amount.round(amountPlaces());  // one figure in the bill and the note register
        // Tested after rounding, so a tiny amount that becomes zero at the kept decimals is
        // refused as well.
        if (r.amount.sign() <= 0) return fail(i, Field::Amount, 10030);
        if (!receipt() && !accountFits(r.bank)) return fail(i, Field::Bank, 10032);
        if (receipt() && !r.bank.isEmpty() && !bankExists(r.bank)) return fail(i, Field::Bank, 10033);
        // Must come before the empty test, so that a mistyped date gets its own message instead of
        // the one for a missing date.
        if (r.dueInvalid) return fail(i, Field::Due, 10034);
        if (!r.due.isValid()) return fail(i, Field::Due, 10038);
        if (r.cash && r.cashAccount.isEmpty()) return fail(i, Field::CashAccount, 16001);
        if (r.cash && !accountFits(r.cashAccount)) return fail(i, Field::CashAccount, 10032);
    }
    // A saved bill may lose all its notes without a question; a new one needs a note or a row
    // cleared by the user.
    if (notes == 0 && bill_.newBill && !rowCleared) return fail(0, Field::Number, 10036);
    return true;
}

// Probes one fixed side for the number and falls back to the other program when nothing is
// registered there, so an unregistered or empty number still yields "R0" for a receipt and "P0"
// for a payment.
QString FiveNotes::noteProgramOf(int row) const {
    const QString& n = rows.at(row).number;
    if (receipt()) return note(QStringLiteral("1"), n).found ? QStringLiteral("P0") : QStringLiteral("R0");
    return note(QStringLiteral("0"), n).found ? QStringLiteral("R0") : QStringLiteral("P0");
}

}  // namespace qen
