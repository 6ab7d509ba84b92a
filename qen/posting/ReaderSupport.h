#pragma once
// Small look-ups the note and income/expense readers share. Every value is bound.

#include <QDate>
#include <QString>

#include "Database.h"
#include "posting/PostingRows.h"
#include "posting/VoucherState.h"

namespace qen::readers {

// A line of the reader's own, numbered from the counter.
inline VoucherLine newLine(VoucherGeneration& g, int& counter) {
    VoucherLine l;
    l.MakNo = g.var.MakNo;
    l.Itm = ++counter;
    l.BilNo = g.var.BilNo;
    l.ExcRto = g.var.ExcRto;
    return l;
}

inline QString customerShortName(VoucherGeneration& g, const QString& cusNo) {
    if (cusNo.isEmpty()) return {};
    return Database::scalar(g.ctx.orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"), {cusNo}))
        .toString()
        .trimmed();
}

inline void setCustomer(VoucherGeneration& g, const QString& cusNo) {
    g.var.CusNo = cusNo;
    g.var.CusSnm = customerShortName(g, cusNo);
}

// The bank account's code at its bank (the key itself when the account is not there) and its
// ledger account.
inline void setBankAccount(VoucherGeneration& g, const QString& baccNo, bool withLedgerAccount) {
    TVohVar& v = g.var;
    v.BaccNo = baccNo;
    v.BankIdCode = baccNo;
    if (withLedgerAccount) v.BaccAccNo.clear();
    if (baccNo.isEmpty()) return;
    auto q = posting::select(g.ctx, Sql(QStringLiteral("SELECT ID_CODE, ACC_NO FROM BACC WHERE BACC_NO = ?"), {baccNo}));
    if (q->isEmpty()) return;
    v.BankIdCode = q->asString("ID_CODE").trimmed();
    if (withLedgerAccount) v.BaccAccNo = q->asString("ACC_NO").trimmed();
}

// A line of a template: whether it exists and its account.
struct TemplateLine {
    bool exists = false;
    QString accNo;
};
inline TemplateLine templateLine(VoucherGeneration& g, const QString& bilId, const QString& vohId, int itm) {
    auto q = posting::select(
        g.ctx, Sql(QStringLiteral("SELECT ACC_NO FROM TF_VHID WHERE BIL_ID = ? AND VOH_ID = ? AND ITM = ?"),
                   {bilId, vohId, itm}));
    if (q->isEmpty()) return {};
    return {true, q->asString("ACC_NO").trimmed()};
}

// A date of a row, null when the field is empty.
inline QDate dateOf(const DataSet& ds, const char* field) { return ds.asDateTime(QLatin1String(field)).date(); }

// A rate of 0 is 1.
inline Decimal rateOr1(const Decimal& r) { return r.isZero() ? Decimal(1) : r; }

}  // namespace qen::readers
