/*
 * Turns one bank document into complete voucher lines without a template. ReadBankDocument refuses
 * a head without a ledger account, then has ReadBankLines add one voucher line per TF_BAC row and
 * sum the signed amounts in g.var. From those sums, or from the head's amounts for a transfer
 * ("BM"), it makes the balancing line and, for a transfer, an exchange difference line. The bank
 * fields of g.var are shared state that remarks read, so setBank has to run before each
 * bankRemark.
 */
#include "posting/BankReaders.h"

#include "posting/BillKinds.h"
#include "posting/PostingRows.h"
#include "posting/VoucherLines.h"

namespace qen {

using namespace posting;

namespace {

// For an account not in BACC both texts stay empty: setBank then falls back on the account number
// and markOf gives -2.
struct Bacc {
    bool found = false;
    QString idCode, type;
};

Bacc baccOf(VoucherGeneration& g, const QString& baccNo) {
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT ID_CODE, BACC_TYPE FROM BACC WHERE BACC_NO = ?"), {key(baccNo)}));
    if (q->isEmpty()) return {};
    return {true, q->asString("ID_CODE").trimmed(), q->asString("BACC_TYPE").trimmed()};
}

void setBank(VoucherGeneration& g, const QString& baccNo) {
    g.var.BaccNo = baccNo;
    const QString id = baccOf(g, baccNo).idCode;
    g.var.BankIdCode = id.isEmpty() ? baccNo : id;
}

// Both results are negative, so a mark cannot be confused with the line counts that ReadBankLines
// keeps in the same fields.
int markOf(const Bacc& b) { return b.type == u"1" ? -1 : -2; }

// Account B01 with code 123 and remark "rent" gives "B01(123),rent"; a blank remark adds no comma.
QString bankRemark(const TVohVar& v, const QString& rem) {
    QString r = v.BaccNo + u'(' + v.BankIdCode + u')';
    if (!rem.trimmed().isEmpty()) r += u',' + rem;
    return r;
}

VoucherLine newLine(VoucherGeneration& g, int itm) {
    VoucherLine l;
    l.MakNo = g.var.MakNo;
    l.Itm = itm;
    l.BilNo = g.var.BilNo;
    return l;
}

void ReadBankLines(VoucherGeneration& g, DataSet& head) {
    TVohVar& v = g.var;
    const bool transfer = v.BilId == u"BM";
    v.BilDate = v.DocDate = head.asDateTime("BB_DD").date();
    v.Dep = head.asString("DEP");
    const Decimal rto = head.asDecimal("EXC_RTO");
    v.ExcRto = rto.isZero() ? Decimal(1) : rto;
    const QString headBacc = head.asString("BACC_NO").trimmed();
    // A transfer takes its withdrawal mark from the head's account before the rows are read, since
    // the rows name other accounts.
    if (transfer) {
        const Bacc b = baccOf(g, headBacc);
        if (b.found) v.WithdrawalOnlyMark = markOf(b);
    }
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT ITM, RCV_MAN, INV_NO, ADD_ID, BACC_NO, CUS_NO, REM, AMTN, AMT, "
                                              "ACC_NO, EXC_RTO, DEP FROM TF_BAC WHERE BB_ID = ? AND BB_NO = ? ORDER BY ITM"),
                               {v.BilId, v.BilNo}));
    // Row lines are numbered from 3: numbers 1 and 2 are kept for the balancing line and the
    // exchange line, which are appended later.
    int itm = 2, count = 0;
    for (q->first(); !q->eof(); q->next()) {
        ++count;
        v.StaffNo = q->asString("RCV_MAN");
        v.InvNo = q->asString("INV_NO");
        const bool in = q->asString("ADD_ID").trimmed() == u"+";
        if (transfer) {
            setBank(g, q->asString("BACC_NO").trimmed());
        } else {
            (in ? v.DepositOnlyMark : v.WithdrawalOnlyMark) += 1;
            setBank(g, headBacc);
        }
        v.CusNo = q->asString("CUS_NO").trimmed();
        v.CusSnm = v.CusNo.isEmpty() ? QString()
                                     : Database::scalar(g.ctx.orvData(),
                                                        Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"),
                                                            {v.CusNo}))
                                           .toString();
        VoucherLine l = newLine(g, ++itm);
        l.Dc = in ? QStringLiteral("C") : QStringLiteral("D");
        l.AccNo = q->asString("ACC_NO").trimmed();
        l.Amtn = q->asDecimal("AMTN");
        l.Amt = q->asDecimal("AMT");
        l.ExcRto = q->asDecimal("EXC_RTO");
        l.Dep = q->asString("DEP").trimmed();
        l.AccRem = transfer ? bankRemark(v, q->asString("REM")) : q->asString("REM");
        FillLineObjectIfKnown(g, l);
        g.tables.Lines.push_back(l);
        // Money in is credited here and counted plus, money out is debited and counted minus, so
        // the total is what the balancing line must debit.
        if (in) {
            v.AmtnTotal += l.Amtn;
            v.AmtTotal += l.Amt;
        } else {
            v.AmtnTotal -= l.Amtn;
            v.AmtTotal -= l.Amt;
        }
    }
    // With marks starting at 0, three rows that are all "+" give a mark of 3, equal to the count,
    // and the mark becomes -1 or -2 by account type. A mixed document matches neither test. In a
    // transfer the rows do not count in the marks.
    if (count > 0 && count == v.DepositOnlyMark)
        v.DepositOnlyMark = markOf(baccOf(g, v.BaccNo));
    else if (count > 0 && count == v.WithdrawalOnlyMark)
        v.WithdrawalOnlyMark = markOf(baccOf(g, v.BaccNo));
}

}  // namespace

bool ReadBankDocument(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const QString accNo = head.asString("ACC_NO").trimmed();
    if (accNo.isEmpty()) return false;
    ReadBankLines(g, head);
    const bool transfer = v.BilId == u"BM";
    setBank(g, head.asString("BACC_NO").trimmed());

    Decimal a = v.AmtnTotal, f = v.AmtTotal, r, rf;
    // Head 100 and one outgoing row of 98: a = -100 credits 100, the row debits 98, and r = -98 +
    // 100 = 2 is debited as exchange difference. A row of 103 gives r = -3, a credit of 3.
    if (transfer) {
        a = -head.asDecimal("AMTN");
        f = -head.asDecimal("AMT");
        r = v.AmtnTotal - a;
        rf = v.AmtTotal - f;
    }
    VoucherLine l = newLine(g, 1);
    l.Dc = a >= Decimal(0) ? QStringLiteral("D") : QStringLiteral("C");
    l.Amtn = a.abs();
    // The foreign amount turns its sign with the local one, as the side is chosen by the local
    // amount alone.
    l.Amt = a >= Decimal(0) ? f : -f;
    l.AccNo = accNo;
    l.ExcRto = v.ExcRto;
    l.Dep = head.asString("DEP").trimmed();
    l.AccRem = bankRemark(v, head.asString("REM"));
    FillLineObjectIfKnown(g, l);
    g.tables.Lines.push_back(l);

    const QString exchange = head.asString("ACC_NO_EXCHANGE").trimmed();
    if (transfer && !r.isZero() && !exchange.isEmpty()) {
        VoucherLine x = newLine(g, 2);
        x.Dc = r >= Decimal(0) ? QStringLiteral("D") : QStringLiteral("C");
        x.Amtn = r.abs();
        x.Amt = r >= Decimal(0) ? rf : -rf;
        x.AccNo = exchange;
        x.Dep = head.asString("DEP").trimmed();
        g.tables.Lines.push_back(x);
    }
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

// The name must equal the one listed for MF_BAC in BillKinds.cpp, by which the reader is looked
// up.
void RegisterBankReaders() { RegisterBillReader(QStringLiteral("ReadBankDocument"), ReadBankDocument); }

}  // namespace qen
