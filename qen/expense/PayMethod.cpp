/*
 * Holds the state and rules behind a payment method dialog whose methods are the codes "1" to "6".
 * open() copies the record into rec_, loads its amounts into a one-row memory table and selects
 * its method. selectMethod(), recompute() and the leave functions then keep the row, the terms
 * text in message and the per-method memories in step. confirm() checks the amounts and accounts,
 * and writeBack() copies the result into a record, so confirm() belongs before writeBack().
 * changed() compares the dialog with rec_, the state as it was opened.
 */
#include "expense/PayMethod.h"

#include <algorithm>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "common/Lookups.h"
#include "common/PayTerms.h"
#include "common/Rights.h"
#include "common/SharedTables.h"

namespace qen {

namespace {
const QString kSet = QStringLiteral("INVPAY");
// Reads its argument as Latin-1, so it suits field names and codes; texts with Chinese characters
// go through literal(), which decodes UTF-8.
const QString F(const char* s) { return QLatin1String(s); }

// The literal texts of the dialog, by the company language.
QString literal(const CompanyContext& ctx, const char* gb, const char* big5, const char* eng) {
    switch (ctx.language()) {
    case 1: return QString::fromUtf8(big5);
    case 2: return QString::fromUtf8(eng);
    default: return QString::fromUtf8(gb);
    }
}

QString amountText(const Decimal& d) { return d.toString(2); }
QString orvea(const CompanyContext& ctx, int number) { return LoadFormResourceStr(ctx, QStringLiteral("ORVEA"), number); }
}  // namespace

// Takes the word after the first colon, ASCII or full-width, and converts it with R_TWtoChina;
// without a colon the result is an invalid date. The cut at the first space matters because
// confirm() appends a space and the paid sum to the same text: from "Due: 2024/05/31 100.00" just
// "2024/05/31" is converted.
QDate DateAfterColon(const CompanyContext& ctx, const QString& termsText) {
    int at = -1;
    for (int i = 0; i < termsText.size() && at < 0; ++i)
        if (termsText[i] == u':' || termsText[i] == QChar(0xFF1A)) at = i;
    if (at < 0) return {};
    const QString rest = termsText.mid(at + 1).trimmed();
    return R_TWtoChina(ctx, rest.section(u' ', 0, 0));
}

PayMethodDialog::PayMethodDialog(CompanyContext& ctx) : ctx_(ctx) {
    const auto field = [&](const char* name, FieldType type, int size = 0) {
        FieldDef d;
        d.name = F(name);
        d.type = type;
        d.size = size;
        MemTbl.addField(d);
    };
    field("AMT_CASH", FieldType::Decimal);
    field("CASH_ACC", FieldType::String, 4);
    field("AMT_BANK", FieldType::Decimal);
    field("BANK_ACC", FieldType::String, 4);
    field("AMT_CHK", FieldType::Decimal);
    field("CHK_NO", FieldType::String, 10);
    field("END_DD", FieldType::DateTime);
    field("BANK_NO", FieldType::String, 7);
    field("CUR_ID", FieldType::String, 4);
}

// A closed or empty table and a null cell both count as zero, so callers can add and compare
// amounts without testing for a row first.
Decimal PayMethodDialog::amountOf(const char* field) const {
    if (MemTbl.isEmpty() && !MemTbl.isEditing()) return Decimal(0);
    return MemTbl.value(F(field)).isNull() ? Decimal(0) : MemTbl.asDecimal(F(field));
}

QString PayMethodDialog::entry(const char* field) const {
    if (MemTbl.isEmpty() && !MemTbl.isEditing()) return {};
    return MemTbl.asString(F(field)).trimmed();
}

QDate PayMethodDialog::noteDue() const {
    if (MemTbl.isEmpty() && !MemTbl.isEditing()) return {};
    return MemTbl.asDateTime(F("END_DD")).date();
}

// Dates are stored as midnight date-times because END_DD is a DateTime field. An invalid date
// becomes null, so passing one clears the cell.
void PayMethodDialog::setEntry(const char* field, const QVariant& value) {
    QVariant v = value;
    if (v.typeId() == QMetaType::QDate) v = v.toDate().isValid() ? QVariant(QDateTime(v.toDate(), QTime(0, 0))) : QVariant();
    MemTbl.setValue(F(field), v);
}

// Also changes the caller's record: missing dates become the bill date, and MayGenerate is
// withdrawn when the right is lacking. rec_ is copied after these changes, so they do not count as
// edits in changed().
void PayMethodDialog::open(PayParams& rec) {
    if (!rec.PayDate.isValid()) rec.PayDate = rec.BillDate;
    if (!rec.ChkDate.isValid()) rec.ChkDate = rec.BillDate;
    if (rec.MayGenerate) {
        // Rights fail closed: without the append right of the receipt or payment bill no amount.
        const QString rights = GetProgramRights(ctx_, rec.Receivable ? QStringLiteral("UAA") : QStringLiteral("UBA"));
        // The second character of the rights text must be Y; a text shorter than two characters
        // refuses.
        rec.MayGenerate = rights.size() > 1 && rights[1] == u'Y';
    }
    rec_ = rec;
    method = rec.PayMethod;
    // The length is tested as well as the order, because a text such as "10" also sorts between
    // "1" and "6". Anything outside the six codes opens as method 1.
    if (method.size() != 1 || method < u"1" || method > u"6") method = QStringLiteral("1");
    openedMethod_ = method;

    // The memory table: one row, with the record's amounts for a method of amounts. The row stays
    // in edit for the dialog's life (the edits bound to it write into it as they are left).
    MemTbl.close();
    MemTbl.open();
    MemTbl.append();
    setEntry("CUR_ID", rec.CurId);
    if (rec.MayGenerate && (method == u"3" || method == u"4")) {
        setEntry("AMT_CASH", rec.CashAmt.toVariant());
        setEntry("CASH_ACC", rec.CashAcc);
        setEntry("AMT_BANK", rec.BankAmt.toVariant());
        setEntry("BANK_ACC", rec.BankAcc);
        if (method == u"4") {
            setEntry("AMT_CHK", rec.NoteAmt.toVariant());
            setEntry("CHK_NO", rec.NoteNo);
            setEntry("BANK_NO", rec.NoteBank);
            setEntry("END_DD", rec.NoteDueDate);
        }
    }

    // PayDays and ChkDays of the record mean different things by method, so each method has its
    // own members. Entries made under one method are therefore still there after switching to
    // another and back.
    if (method == u"1") {
        startDay = rec.PayDays;
        intDays = rec.IntDays;
        periodChkDays = rec.ChkDays;
    } else if (method == u"2") {
        payDays = rec.PayDays;
        chkDays = rec.ChkDays;
    } else if (method == u"4") {
        noteDays = rec.ChkDays;
    } else if (method == u"5" || method == u"6") {
        remark = rec.TermsText;
    }
    if (method == u"6" && !rec.DaySettings.isEmpty()) {
        PayTermRec t;
        // The parse starts from the current six values. The order of the array below must match
        // putSix() and daySettingsText().
        putSix(t);
        ParsePayTermsText(rec.DaySettings, t);
        const int v[6] = {t.SplitDay, t.MonthsBefore, t.DayBefore, t.MonthsAfter, t.DayAfter, t.ChequeDays};
        std::copy(v, v + 6, six);
    }
    payDate = rec.PayDate;
    chkDate = rec.ChkDate;
    message = rec.TermsText;
    // Method 4 can be forced here whatever the record holds. openedMethod_ was set before, so
    // changed() then reports a change if the record came with another method.
    if (ctx_.record.ShowExtras == 0 || onlyImmediateNote()) method = QStringLiteral("4");

    // The memories start empty; the record's amounts are the memory of its method, which its
    // selection then restores.
    memory3_ = memory4_ = Memory{};
    // Must run before selectMethod(), which clears the row and refills it from the memories. It
    // runs after the forced switch above, so cash and bank amounts loaded for method 3 end up in
    // the memory of method 4.
    remember();
    // While this is set, computeTerms() keeps the record's dates and selectMethod() keeps a valid
    // stored due date.
    opening_ = true;
    selectMethod(method);
    opening_ = false;
}

// Bills of these two kinds accept method 4 alone; selectMethod() ignores a request for another
// method.
bool PayMethodDialog::onlyImmediateNote() const { return rec_.BillId == u"EP" || rec_.BillId == u"ER"; }

// Amounts can be entered under methods 3 and 4, and then just when something is due and the right
// to generate was granted in open().
bool PayMethodDialog::cashEnabled() const {
    return (method == u"3" || method == u"4") && rec_.AmountDue > Decimal(0) && rec_.MayGenerate;
}

bool PayMethodDialog::noteEnabled() const { return method == u"4" && cashEnabled(); }

void PayMethodDialog::putSix(PayTermRec& t) const {
    t.SplitDay = six[0];
    t.MonthsBefore = six[1];
    t.DayBefore = six[2];
    t.MonthsAfter = six[3];
    t.DayAfter = six[4];
    t.ChequeDays = six[5];
}

// Joins the six values in array order, for example 25, 0, 10, 1, 10, 30 becomes "25;0;10;1;10;30".
// open() reads this form back, and changed() compares it as text.
QString PayMethodDialog::daySettingsText() const {
    QStringList parts;
    for (int v : six) parts << QString::number(v);
    return parts.join(u';');
}

// Rounds an odd interval down to a multiple of 30, at most 120: 45 becomes 30, 75 becomes 60, 200
// becomes 120. Values up to 31 and exactly 60, 90 or 120 stay. A start day of 30 or 31 leaves the
// interval as entered.
void PayMethodDialog::snapInterval() {
    if (method != u"1" || startDay == 30 || startDay == 31) return;
    const int i = intDays;
    if (i >= 32 && i <= 59) intDays = 30;
    else if (i >= 61 && i <= 89) intDays = 60;
    else if (i >= 91 && i <= 119) intDays = 90;
    else if (i >= 121) intDays = 120;
}

// CUR_ID is left out on purpose of the list: open() sets it once and it holds for every method.
void PayMethodDialog::clearAmounts() {
    for (const char* f : {"AMT_CASH", "CASH_ACC", "AMT_BANK", "BANK_ACC", "AMT_CHK", "CHK_NO", "END_DD", "BANK_NO"})
        MemTbl.setValue(F(f), QVariant());
}

// Copies the row into the memory of the current method. Under the other methods it does nothing,
// so the amounts last remembered for 3 and 4 survive a visit there.
void PayMethodDialog::remember() {
    if (method != u"3" && method != u"4") return;
    Memory m;
    m.cash = cash();
    m.bank = bank();
    m.cashAcc = entry("CASH_ACC");
    m.bankAcc = entry("BANK_ACC");
    if (method == u"4") {
        m.note = note();
        m.noteNo = entry("CHK_NO");
        m.noteBank = entry("BANK_NO");
        m.noteDue = noteDue();
        memory4_ = m;
    } else {
        memory3_ = m;
    }
}

void PayMethodDialog::restore(const Memory& m, bool withNote) {
    // A zero goes back as null, so the cell is blank instead of showing 0.
    const auto amount = [](const Decimal& d) { return d.isZero() ? QVariant() : d.toVariant(); };
    setEntry("AMT_CASH", amount(m.cash));
    setEntry("CASH_ACC", m.cashAcc);
    setEntry("AMT_BANK", amount(m.bank));
    setEntry("BANK_ACC", m.bankAcc);
    if (!withNote) return;
    setEntry("AMT_CHK", amount(m.note));
    setEntry("CHK_NO", m.noteNo);
    setEntry("BANK_NO", m.noteBank);
    setEntry("END_DD", m.noteDue);
}

// The method is set first because computeTerms() and noteEnabled() read it. The row is cleared
// without being remembered here, so entries come back later just as far as an earlier remember()
// caught them.
void PayMethodDialog::selectMethod(const QString& m) {
    if (onlyImmediateNote() && m != u"4") return;
    method = m;
    clearAmounts();
    // The free text belongs to method 5; selecting another method drops it, and a return to 5
    // starts blank.
    if (m != u"5") remark.clear();
    if (m == u"5") {
        message = remark;
    } else if (m == u"3") {
        restore(memory3_, false);
        message = methodCaption(3);
    } else if (m == u"4") {
        restore(memory4_, true);
        // A stored due date is shown as stored when the dialog opens; a switch to the method
        // takes the date of its term.
        const bool keep = opening_ && noteDue().isValid();
        // Must come before the next line, which reads the due date out of the message written
        // here.
        computeTerms();
        if (noteEnabled() && !keep) setEntry("END_DD", DateAfterColon(ctx_, message));
    } else {
        computeTerms();
    }
}

// For use after a day setting changes. Unlike the opening path, method 4 replaces the due date
// even if one was entered, and remembers the new one.
void PayMethodDialog::recompute() {
    if (method == u"1") snapInterval();
    computeTerms();
    if (method == u"4" && noteEnabled()) {
        setEntry("END_DD", DateAfterColon(ctx_, message));
        remember();
    }
}

// Fills a term record from the inputs of the current method and lets ComputePayDates() work out
// the text and dates. They count from the bill date, or from today when the bill has none.
void PayMethodDialog::computeTerms() {
    PayTermRec t;
    t.TermKind = method;
    t.PayDate = rec_.BillDate.isValid() ? rec_.BillDate : QDate::currentDate();
    if (method == u"1") {
        t.CloseDay = startDay;
        t.TermDays = intDays;
        t.ChequeDays = periodChkDays;
    } else if (method == u"2") {
        t.CloseDay = payDays;
        t.ChequeDays = chkDays;
    } else if (method == u"4") {
        t.ChequeDays = noteDays;
    } else if (method == u"6") {
        putSix(t);
    } else {
        // Methods 3 and 5 have no computed term; their message was set by selectMethod() and must
        // stay.
        return;
    }
    ComputePayDates(ctx_, t);
    message = t.TermText;
    // Method 4 takes just the text; writeBack() derives its dates from the note's due date and the
    // bill date.
    if (method == u"4") return;
    // While the dialog opens its edits show the record's dates; any change shows the new ones.
    payDate = opening_ ? rec_.PayDate : t.PayDate;
    chkDate = opening_ ? rec_.ChkDate : t.ChequeDate;
}

// Turns a due date typed by hand back into days. With 30 days and a date moved from 30 June to 10
// July, noteDays becomes 40. With no earlier date the days count from the bill date, so 1 June to
// 1 July gives 30. An unchanged or invalid date leaves the text and days alone.
void PayMethodDialog::leaveDueDate(const QDate& onEntry) {
    if (method != u"4") return;
    remember();
    const QDate due = noteDue();
    if (!due.isValid() || due == onEntry) return;
    message = orvea(ctx_, 10611) + R_ChinaToTWData(ctx_, due);
    const QDate base = rec_.BillDate.isValid() ? rec_.BillDate : QDate::currentDate();
    const qint64 days = onEntry.isValid() ? noteDays + onEntry.daysTo(due) : base.daysTo(due);
    // Clamped while still 64 bits wide, so a far-off date cannot overflow the int; a date before
    // the base gives 0.
    noteDays = int(std::clamp<qint64>(days, 0, 10000));
}

// Does not return: Abort() raises EAbort, which confirm() catches and turns into false. The field
// is recorded first so that it is known after the throw.
void PayMethodDialog::refuse(int number, const QString& field, const QString& tail) {
    refusedField_ = field;
    MessageDlg(LoadFormResourceStr(ctx_, kSet, number) + tail, MsgDlgType::Information, mbOK);
    Abort();
}

bool PayMethodDialog::confirm() {
    refusedField_.clear();
    try {
        const bool due = rec_.AmountDue > Decimal(0);
        const int p = ctx_.record.ForeignAmtPoint;
        // Rounds the cells before they are read below, so the sum is made of the amounts that are
        // kept. Zero amounts are skipped to leave blank cells null.
        for (const char* f : {"AMT_CASH", "AMT_BANK", "AMT_CHK"})
            if (!amountOf(f).isZero()) setEntry(f, amountOf(f).round(p).toVariant());
        const Decimal c = cash(), b = bank(), n = note();
        // Method 3 needs cash or bank money when something is due. Method 4 has no such check, as
        // it may be confirmed without any amount.
        if (due && rec_.MayGenerate && method == u"3" && c.isZero() && b.isZero()) refuse(16006, F("AMT_CASH"));
        if (method == u"3" || method == u"4") {
            const Decimal sum = c + b + n;
            // Paying less than the amount due passes: with 100 due, 60 and 30 are accepted while
            // 60 and 50 are refused. Both sides are rounded alike so stray decimals do not decide.
            if (due && sum.round(p) > rec_.AmountDue.round(p))
                refuse(14006, F("AMT_CASH"), amountText(rec_.AmountDue) + QStringLiteral("!"));
            if (c > Decimal(0) && entry("CASH_ACC").isEmpty()) refuse(16001, F("CASH_ACC"));
            // An account without a positive amount is dropped, so none is written back for money
            // that was not paid.
            if (!(c > Decimal(0))) setEntry("CASH_ACC", QVariant());
            if (b > Decimal(0) && entry("BANK_ACC").isEmpty()) refuse(16002, F("BANK_ACC"));
            if (!(b > Decimal(0))) setEntry("BANK_ACC", QVariant());
            // A note needs its number, due date and bank together; without a note amount all four
            // cells are emptied.
            if (n > Decimal(0)) {
                if (entry("CHK_NO").isEmpty()) refuse(16003, F("CHK_NO"));
                if (!noteDue().isValid()) refuse(16004, F("END_DD"));
                if (entry("BANK_NO").isEmpty()) refuse(16005, F("BANK_NO"));
            } else {
                for (const char* f : {"AMT_CHK", "CHK_NO", "BANK_NO", "END_DD"}) setEntry(f, QVariant());
            }
            // The accounts and the bank are checked again here, not only when their edits are left.
            if (!leaveAccount(false) || !leaveAccount(true) || !leaveNoteBank()) Abort();
            if (sum > Decimal(0)) message += QStringLiteral(" ") + amountText(sum);
        }
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

// An empty account passes; confirm() is what demands one for a positive amount. The account must
// be of the right type, 1 for bank and 2 for cash, and in the record's currency, where a null
// currency in BACC matches an empty one. A refused code stays in the row.
bool PayMethodDialog::leaveAccount(bool isBank) {
    remember();
    const QString acc = entry(isBank ? "BANK_ACC" : "CASH_ACC");
    if (acc.isEmpty()) return true;
    const bool ok = !Database::firstRow(ctx_.orvData(),
                                       Sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ? AND BACC_TYPE = ? AND "
                                                          "COALESCE(CURID, '') = ?"),
                                           {acc, isBank ? F("1") : F("2"),
                                            // a null text would bind as NULL
                                            rec_.CurId.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(rec_.CurId)}))
                         .isEmpty();
    if (!ok) {
        refusedField_ = isBank ? F("BANK_ACC") : F("CASH_ACC");
        MessageDlg(LoadFormResourceStr(ctx_, kSet, isBank ? 15002 : 15001), MsgDlgType::Information, mbOK);
    }
    return ok;
}

bool PayMethodDialog::leaveNoteBank() {
    remember();
    const QString bankNo = entry("BANK_NO");
    if (bankNo.isEmpty()) return true;
    // A received note is drawn on a bank listed in BANK, while a note to pay must name one of the
    // accounts in BACC.
    const Sql sql = rec_.Receivable ? Sql(QStringLiteral("SELECT 1 FROM BANK WHERE BNK_NO = ?"), {bankNo})
                                    : Sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ?"), {bankNo});
    if (!Database::firstRow(ctx_.orvData(), sql).isEmpty()) return true;
    refusedField_ = F("BANK_NO");
    MessageDlg(LoadFormResourceStr(ctx_, kSet, rec_.Receivable ? 15003 : 15002), MsgDlgType::Information, mbOK);
    return false;
}

// Checks a changed note number in two steps: the new number must be free or already belong to this
// bill, and the record's old note must not have moved on in status. A refusal puts the record's
// number back.
bool PayMethodDialog::leaveNoteNo(const QString& onEntry) {
    const QString noteNo = entry("CHK_NO");
    if (noteNo == onEntry.trimmed()) return true;
    const QString chkId = rec_.Receivable ? F("0") : F("1");
    const QString rpId = rec_.Receivable ? F("1") : F("2");
    const auto back = [&](const QString& text) {
        MessageDlg(text, MsgDlgType::Information, mbOK);
        setEntry("CHK_NO", rec_.NoteNo);
        // Remembered after the reset, so the refused number does not return from the memory of
        // method 4.
        remember();
        refusedField_ = F("CHK_NO");
        return false;
    };
    if (!noteNo.isEmpty()) {
        const QVariantList r = Database::firstRow(
            ctx_.orvData(), Sql(QStringLiteral("SELECT RPC_NO FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, noteNo}));
        if (!r.isEmpty()) {
            // Follows the found note through its RPC_NO to the bill in MF_QEN. A note that leads
            // to no bill gives an empty number and so counts as a duplicate for a numbered bill.
            const QString billNo =
                Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT BIL_NO FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"),
                                                     {rpId, r.at(0).toString().trimmed()}))
                    .toString()
                    .trimmed();
            if (billNo != rec_.BillNo) return back(literal(ctx_, "票据号码重复!", "票据號碼重复!", "Check_No Duplicated!"));
        }
    }
    if (!rec_.NoteNo.isEmpty()) {
        const QVariantList r = Database::firstRow(
            ctx_.orvData(),
            Sql(QStringLiteral("SELECT INT_STS, CHK_STS FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, rec_.NoteNo}));
        if (!r.isEmpty() && r.at(0).toString().trimmed() != r.at(1).toString().trimmed())
            return back(literal(ctx_, "票况已变动,修改无效!", "票況已變動,修改無效!", "Check Kind Has Changed, Do not Modify it!"));
    }
    // Proposes the customer's bank just when none is entered, so a bank chosen by hand is kept.
    if (rec_.Receivable && !noteNo.isEmpty() && entry("BANK_NO").isEmpty())
        setEntry("BANK_NO", Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT BANK_NO FROM CUST WHERE CUS_NO = ?"), {rec_.CusNo}))
                                .toString()
                                .trimmed());
    if (rec_.Receivable && noteNo.isEmpty()) setEntry("BANK_NO", QVariant());
    remember();
    return true;
}

// NoteDueDate is filled before the branches because method 4 takes its ChkDate from it.
void PayMethodDialog::writeBack(PayParams& rec) {
    rec.CashAmt = cash().round(4);
    rec.BankAmt = bank().round(4);
    rec.NoteAmt = note().round(4);
    rec.CashAcc = entry("CASH_ACC");
    rec.BankAcc = entry("BANK_ACC");
    rec.NoteNo = entry("CHK_NO");
    rec.NoteDueDate = noteDue();
    rec.NoteBank = entry("BANK_NO");
    // Rebuilds the terms text from the dates being stored, so text and dates agree. TermsText is
    // therefore assigned at the very end, after this has run.
    const auto datesAndText = [&] {
        rec.PayDate = payDate;
        rec.ChkDate = chkDate;
        message = orvea(ctx_, 10610) + R_ChinaToTWData(ctx_, payDate) + QStringLiteral("; ") + orvea(ctx_, 10611) +
                  R_ChinaToTWData(ctx_, chkDate);
    };
    if (method == u"1") {
        rec.PayDays = startDay;
        rec.IntDays = intDays;
        rec.ChkDays = periodChkDays;
        datesAndText();
    } else if (method == u"2") {
        rec.PayDays = payDays;
        rec.ChkDays = chkDays;
        datesAndText();
    } else if (method == u"4") {
        rec.ChkDays = noteDays;
        // Paid without a note: the due date of the terms text.
        rec.ChkDate = rec.NoteDueDate.isValid() ? rec.NoteDueDate : DateAfterColon(ctx_, message);
        rec.PayDate = rec.BillDate;
    } else if (method == u"6") {
        rec.DaySettings = daySettingsText();
        datesAndText();
    } else {
        // Methods 3 and 5 are paid on the bill date; ChkDate keeps what the record already holds.
        rec.PayDate = rec.BillDate;
    }
    rec.PayMethod = method;
    rec.TermsText = message;
}

// Looks at the method first, then the inputs of the current method alone, then the row. Amounts
// are rounded to 4 places as in writeBack(), and the record's texts are trimmed because entry()
// trims, so neither causes a false difference.
bool PayMethodDialog::changed() const {
    const PayParams& r = rec_;
    if (method != openedMethod_) return true;
    bool inputs = false;
    if (method == u"1") inputs = startDay != r.PayDays || intDays != r.IntDays || periodChkDays != r.ChkDays;
    else if (method == u"2") inputs = payDays != r.PayDays || chkDays != r.ChkDays;
    else if (method == u"4") inputs = noteDays != r.ChkDays;
    else if (method == u"5") inputs = remark != r.TermsText;
    else if (method == u"6") inputs = daySettingsText() != r.DaySettings;
    if (inputs) return true;
    return cash().round(4) != r.CashAmt.round(4) || bank().round(4) != r.BankAmt.round(4) ||
           note().round(4) != r.NoteAmt.round(4) || entry("CASH_ACC") != r.CashAcc.trimmed() ||
           entry("BANK_ACC") != r.BankAcc.trimmed() || entry("CHK_NO") != r.NoteNo.trimmed() || noteDue() != r.NoteDueDate ||
           entry("BANK_NO") != r.NoteBank.trimmed();
}

// Finds the name to show for a code, and falls back to the code itself when there is none. The
// note bank of a payment is looked up in BACC and shows its ID_CODE instead of NAME.
QString PayMethodDialog::nameOf(const char* field) {
    const QString code = entry(field);
    if (code.isEmpty()) return {};
    const bool bank = F(field) == u"BANK_NO" && rec_.Receivable;
    MSQLTable& table = sharedTables(ctx_).table(bank ? F("BANK") : F("BACC"));
    const QString name = LookupNameConv(ctx_, table, code, F(field) == u"BANK_NO" && !bank ? F("ID_CODE") : F("NAME")).trimmed();
    return name.isEmpty() ? code : name;
}

// The caption of method 3 is also its terms text: selectMethod() puts it in message and
// writeBack() stores it, so a change of wording here reaches the records.
QString PayMethodDialog::methodCaption(int m) const {
    const bool r = rec_.Receivable;
    switch (m) {
    case 1: return literal(ctx_, "结账期间", "結帳期間 ", "Closing period");
    case 2: return LoadFormResourceStr(ctx_, kSet, r ? 11014 : 11005);
    case 3: return LoadFormResourceStr(ctx_, kSet, r ? 11012 : 11003);
    case 4: return LoadFormResourceStr(ctx_, kSet, r ? 11015 : 11009);
    case 5: return literal(ctx_, "其        它", "其        它", "Other");
    default: return literal(ctx_, "指定结账日", "指定結帳日", "Fixed closing day");
    }
}

QString PayMethodDialog::deliveryDaysLabel() const { return LoadFormResourceStr(ctx_, kSet, rec_.Receivable ? 11006 : 11016); }

QString PayMethodDialog::noteBankLabel() const { return LoadFormResourceStr(ctx_, kSet, rec_.Receivable ? 14015 : 12006); }

}  // namespace qen
