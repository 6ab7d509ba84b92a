#include "expense/PayMethod.h"

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "common/PayTerms.h"
#include "common/Rights.h"

namespace qen {

namespace {
const QString kSet = QStringLiteral("INVPAY");

// The literal messages of the dialog, by the company language.
QString literal(const CompanyContext& ctx, const char* gb, const char* big5, const char* eng) {
    switch (ctx.language()) {
    case 1: return QString::fromUtf8(big5);
    case 2: return QString::fromUtf8(eng);
    default: return QString::fromUtf8(gb);
    }
}

QString amountText(const Decimal& d) { return d.toString(2); }
}  // namespace

PayMethodDialog::PayMethodDialog(CompanyContext& ctx) : ctx_(ctx) {}

void PayMethodDialog::open(PayParams& rec) {
    if (!rec.PayDate.isValid()) rec.PayDate = rec.BillDate;
    if (!rec.ChkDate.isValid()) rec.ChkDate = rec.BillDate;
    if (rec.MayGenerate) {
        // Rights fail closed: without the append right of the receipt or payment bill no amount.
        const QString rights = GetProgramRights(ctx_, rec.Receivable ? QStringLiteral("UAA") : QStringLiteral("UBA"));
        rec.MayGenerate = rights.size() > 1 && rights[1] == u'Y';
    }
    rec_ = rec;
    method = rec.PayMethod;
    if (method.size() != 1 || method < u"1" || method > u"6") method = QStringLiteral("1");
    if (ctx_.record.ShowExtras == 0 || onlyImmediateNote()) method = QStringLiteral("4");
    clearAmounts();
    if (rec.MayGenerate && (method == u"3" || method == u"4")) {
        cash = rec.CashAmt;
        bank = rec.BankAmt;
        cashAcc = rec.CashAcc;
        bankAcc = rec.BankAcc;
        if (method == u"4") {
            note = rec.NoteAmt;
            noteNo = rec.NoteNo;
            noteBank = rec.NoteBank;
            noteDue = rec.NoteDueDate;
        }
    }
    if (rec.PayMethod == u"1") {
        startDay = rec.PayDays;
        intDays = rec.IntDays;
        chkDays = rec.ChkDays;
    } else if (rec.PayMethod == u"2") {
        payDays = rec.PayDays;
        chkDays = rec.ChkDays;
    } else if (rec.PayMethod == u"4") {
        noteDays = rec.ChkDays;
    } else if (rec.PayMethod == u"5" || rec.PayMethod == u"6") {
        remark = rec.TermsText;
    }
    if (rec.PayMethod == u"6" && !rec.DaySettings.isEmpty()) {
        PayTermRec t;
        putSix(t);
        ParsePayTermsText(rec.DaySettings, t);
        const int v[6] = {t.SplitDay, t.MonthsBefore, t.DayBefore, t.MonthsAfter, t.DayAfter, t.ChequeDays};
        for (int i = 0; i < 6; ++i) six[i] = v[i];
    }
    payDate = rec.PayDate;
    chkDate = rec.ChkDate;
    message = rec.TermsText;
    // The opening keeps the amounts of the record: only the dates of the terms are worked out.
    if (method != u"3" && method != u"4" && method != u"5") computeTerms();
    else if (method == u"4") computeTerms();
}

bool PayMethodDialog::onlyImmediateNote() const { return rec_.BillId == u"EP" || rec_.BillId == u"ER"; }

void PayMethodDialog::putSix(PayTermRec& t) const {
    t.SplitDay = six[0];
    t.MonthsBefore = six[1];
    t.DayBefore = six[2];
    t.MonthsAfter = six[3];
    t.DayAfter = six[4];
    t.ChequeDays = six[5];
}

void PayMethodDialog::snapInterval() {
    if (method != u"1" || startDay == 30 || startDay == 31) return;
    const int i = intDays;
    if (i >= 32 && i <= 59) intDays = 30;
    else if (i >= 61 && i <= 89) intDays = 60;
    else if (i >= 91 && i <= 119) intDays = 90;
    else if (i >= 121) intDays = 120;
}

void PayMethodDialog::clearAmounts() {
    cash = bank = note = Decimal(0);
    cashAcc.clear();
    bankAcc.clear();
    noteNo.clear();
    noteBank.clear();
    noteDue = {};
}

void PayMethodDialog::selectMethod(const QString& m) {
    if (onlyImmediateNote() && m != u"4") return;
    method = m;
    clearAmounts();
    if (m != u"5") remark.clear();
    if (m == u"5") message = remark;
    else if (m == u"3") message = LoadFormResourceStr(ctx_, kSet, rec_.Receivable ? 11012 : 11003);
    else computeTerms();
}

void PayMethodDialog::computeTerms() {
    PayTermRec t;
    t.TermKind = method;
    t.PayDate = rec_.BillDate.isValid() ? rec_.BillDate : QDate::currentDate();
    if (method == u"1") {
        t.CloseDay = startDay;
        t.TermDays = intDays;
        t.ChequeDays = chkDays;
    } else if (method == u"2") {
        t.CloseDay = payDays;
        t.ChequeDays = chkDays;
    } else if (method == u"4") {
        t.ChequeDays = noteDays;
    } else if (method == u"6") {
        putSix(t);
    } else {
        return;
    }
    ComputePayDates(ctx_, t);
    message = t.TermText;
    if (method == u"4") {
        if (!noteDue.isValid() && rec_.MayGenerate) noteDue = t.ChequeDate;
        return;
    }
    payDate = t.PayDate;
    chkDate = t.ChequeDate;
}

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
        cash = cash.round(p);
        bank = bank.round(p);
        note = note.round(p);
        if (due && rec_.MayGenerate && method == u"3" && cash.isZero() && bank.isZero())
            refuse(16006, QStringLiteral("AMT_CASH"));
        if (method == u"3" || method == u"4") {
            const Decimal sum = cash + bank + note;
            if (due && sum.round(p) > rec_.AmountDue.round(p))
                refuse(14006, QStringLiteral("AMT_CASH"), amountText(rec_.AmountDue) + QStringLiteral("!"));
            if (cash > Decimal(0) && cashAcc.isEmpty()) refuse(16001, QStringLiteral("CASH_ACC"));
            if (!(cash > Decimal(0))) cashAcc.clear();
            if (bank > Decimal(0) && bankAcc.isEmpty()) refuse(16002, QStringLiteral("BANK_ACC"));
            if (!(bank > Decimal(0))) bankAcc.clear();
            if (note > Decimal(0)) {
                if (noteNo.isEmpty()) refuse(16003, QStringLiteral("CHK_NO"));
                if (!noteDue.isValid()) refuse(16004, QStringLiteral("END_DD"));
                if (noteBank.isEmpty()) refuse(16005, QStringLiteral("BANK_NO"));
            } else {
                note = Decimal(0);
                noteNo.clear();
                noteBank.clear();
                noteDue = {};
            }
            // The accounts and the bank are checked again here, not only when their edits are left.
            if (!cashAcc.isEmpty() && !leaveAccount(false)) Abort();
            if (!bankAcc.isEmpty() && !leaveAccount(true)) Abort();
            if (!noteBank.isEmpty() && !leaveNoteBank()) Abort();
            if (sum > Decimal(0)) message += QStringLiteral(" ") + amountText(sum);
        }
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

bool PayMethodDialog::leaveAccount(bool isBank) {
    const QString acc = isBank ? bankAcc : cashAcc;
    if (acc.isEmpty()) return true;
    const bool ok = !Database::firstRow(ctx_.orvData(),
                                       Sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ? AND BACC_TYPE = ? AND "
                                                          "COALESCE(CURID, '') = ?"),
                                           {acc, isBank ? QStringLiteral("1") : QStringLiteral("2"),
                                            rec_.CurId.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(rec_.CurId)}))
                         .isEmpty();
    if (!ok) {
        refusedField_ = isBank ? QStringLiteral("BANK_ACC") : QStringLiteral("CASH_ACC");
        MessageDlg(LoadFormResourceStr(ctx_, kSet, isBank ? 15002 : 15001), MsgDlgType::Information, mbOK);
    }
    return ok;
}

bool PayMethodDialog::leaveNoteBank() {
    if (noteBank.isEmpty()) return true;
    const Sql sql = rec_.Receivable ? Sql(QStringLiteral("SELECT 1 FROM BANK WHERE BNK_NO = ?"), {noteBank})
                                    : Sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ?"), {noteBank});
    if (!Database::firstRow(ctx_.orvData(), sql).isEmpty()) return true;
    refusedField_ = QStringLiteral("BANK_NO");
    MessageDlg(LoadFormResourceStr(ctx_, kSet, rec_.Receivable ? 15003 : 15002), MsgDlgType::Information, mbOK);
    return false;
}

bool PayMethodDialog::leaveNoteNo(const QString& onEntry) {
    if (noteNo == onEntry) return true;
    const QString chkId = rec_.Receivable ? QStringLiteral("0") : QStringLiteral("1");
    const QString rpId = rec_.Receivable ? QStringLiteral("1") : QStringLiteral("2");
    if (!noteNo.isEmpty()) {
        const QVariantList r = Database::firstRow(
            ctx_.orvData(), Sql(QStringLiteral("SELECT RPC_NO FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, noteNo}));
        if (!r.isEmpty()) {
            const QString billNo =
                Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT BIL_NO FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"),
                                                     {rpId, r.at(0).toString().trimmed()}))
                    .toString()
                    .trimmed();
            if (billNo != rec_.BillNo) {
                MessageDlg(literal(ctx_, "票据号码重复!", "票据號碼重复!", "Check_No Duplicated!"), MsgDlgType::Information, mbOK);
                noteNo = rec_.NoteNo;
                refusedField_ = QStringLiteral("CHK_NO");
                return false;
            }
        }
    }
    if (!rec_.NoteNo.isEmpty()) {
        const QVariantList r = Database::firstRow(
            ctx_.orvData(),
            Sql(QStringLiteral("SELECT INT_STS, CHK_STS FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, rec_.NoteNo}));
        if (!r.isEmpty() && r.at(0).toString().trimmed() != r.at(1).toString().trimmed()) {
            MessageDlg(literal(ctx_, "票况已变动,修改无效!", "票況已變動,修改無效!", "Check Kind Has Changed, Do not Modify it!"),
                       MsgDlgType::Information, mbOK);
            noteNo = rec_.NoteNo;
            refusedField_ = QStringLiteral("CHK_NO");
            return false;
        }
    }
    if (rec_.Receivable && !noteNo.isEmpty() && noteBank.isEmpty())
        noteBank = Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT BANK_NO FROM CUST WHERE CUS_NO = ?"), {rec_.CusNo}))
                       .toString()
                       .trimmed();
    if (rec_.Receivable && noteNo.isEmpty()) noteBank.clear();
    return true;
}

void PayMethodDialog::writeBack(PayParams& rec) {
    rec.CashAmt = cash;
    rec.BankAmt = bank;
    rec.NoteAmt = note;
    rec.CashAcc = cashAcc;
    rec.BankAcc = bankAcc;
    rec.NoteNo = noteNo;
    rec.NoteDueDate = noteDue;
    rec.NoteBank = noteBank;
    if (method == u"1") {
        rec.PayDays = startDay;
        rec.IntDays = intDays;
        rec.ChkDays = chkDays;
        rec.PayDate = payDate;
        rec.ChkDate = chkDate;
    } else if (method == u"2") {
        rec.PayDays = payDays;
        rec.ChkDays = chkDays;
        rec.PayDate = payDate;
        rec.ChkDate = chkDate;
    } else if (method == u"4") {
        rec.ChkDays = noteDays;
        rec.ChkDate = noteDue;
        rec.PayDate = rec.BillDate;
    } else if (method == u"6") {
        QStringList parts;
        for (int v : six) parts << QString::number(v);
        rec.DaySettings = parts.join(u';');
        rec.PayDate = payDate;
        rec.ChkDate = chkDate;
    } else {
        rec.PayDate = rec.BillDate;
    }
    rec.PayMethod = method;
    rec.TermsText = message;
}

}  // namespace qen
