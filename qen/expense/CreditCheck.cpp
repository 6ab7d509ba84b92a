/*
 * Weighs a customer's open balance against a credit limit and writes the outcome into the caller's
 * record. One CUST row gives the end date, the limit and the switches that shape the balance,
 * which is a sum over SARP. The limit itself comes from that row, from CUST_IDX or from the credit
 * plans. No dialog is shown here: the caller reads CreditState and CreditMsg and decides whether
 * its save goes on.
 */
#include "expense/CreditCheck.h"

#include "Database.h"
#include "Language.h"
#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

bool CheckCustomerCredit(CompanyContext& ctx, Trust_Rec& rec) {
    auto cust = select(ctx, Sql(QStringLiteral("SELECT END_DD, LIM_NR, CRD_ID, CHK_CUS_IDX, CHK_CRD, SO_CRD, CHK_FAX "
                                               "FROM CUST WHERE CUS_NO = ?"),
                                {rec.CreditCusNo}));
    if (cust->isEmpty()) return false;
    const QDate end = cust->asDateTime(QStringLiteral("END_DD")).date();
    const QString crdId = cust->asString(QStringLiteral("CRD_ID")).trimmed();
    const Decimal limitOfCustomer = cust->asDecimal(QStringLiteral("LIM_NR"));
    rec.CreditMsg.clear();
    // The end date itself already counts as ended: a bill dated on END_DD gets state 3.
    if (end.isValid() && end <= rec.CreditDate) {
        rec.CreditState = 3;
        rec.CreditMsg = LoadFormResourceStr(ctx, QStringLiteral("INVTRUST"), 10003);
        return true;
    }
    // A zero limit in CUST passes the customer before the plans or CUST_IDX are read, and
    // CreditLeft is not set on this path.
    if (limitOfCustomer.isZero() || crdId == u"3") {
        rec.CreditState = 0;
        return true;
    }
    const bool byIndex = cust->asString(QStringLiteral("CHK_CUS_IDX")).trimmed() == u"2";
    const Dialect d = ctx.dialect();
    QString amount = d.minus(QStringLiteral("COALESCE(AMTN_ARP, 0)"), QStringLiteral("COALESCE(AMTN_CLS, 0)"));
    if (cust->asString(QStringLiteral("CHK_CRD")).trimmed() == u"T") amount = d.plus(amount, QStringLiteral("COALESCE(AMTN_CHK, 0)"));
    if (cust->asString(QStringLiteral("SO_CRD")).trimmed() == u"T") amount = d.plus(amount, QStringLiteral("COALESCE(AMTN_SO, 0)"));
    if (cust->asString(QStringLiteral("CHK_FAX")).trimmed() == u"T") amount = d.minus(amount, QStringLiteral("COALESCE(AMTN_FAX, 0)"));
    Sql balance(QStringLiteral("SELECT ") + d.sum(amount) + QStringLiteral(" FROM SARP WHERE ARP_ID = '1' AND CUS_NO = ?"),
                {rec.CreditCusNo});
    if (byIndex) balance.add(QStringLiteral(" AND COALESCE(IDX_NO, '') = ?"), {rec.CreditIdxNo});
    const Decimal owed = Decimal::fromStored(Database::scalar(ctx.orvData(), balance));
    Decimal limit = limitOfCustomer;
    if (rec.CreditLimitKind != u"1") {
        if (byIndex)
            limit = Decimal::fromStored(Database::scalar(
                ctx.orvData(), Sql(QStringLiteral("SELECT ") + d.sum(QStringLiteral("AMTN")) +
                                       QStringLiteral(" FROM CUST_IDX WHERE CUS_NO = ? AND IDX_NO = ?"),
                                   {rec.CreditCusNo, rec.CreditIdxNo})));
    } else {
        Sql plans(QStringLiteral("SELECT ") + d.sum(QStringLiteral("C.AMTN_PLAN")) +
                      QStringLiteral(" FROM XY_CRED C JOIN MY_XY M ON M.XY_NO = C.XY_NO WHERE M.CUS_NO = ?"),
                  {rec.CreditCusNo});
        if (byIndex) plans.add(QStringLiteral(" AND C.LB_KD = ?"), {rec.CreditIdxNo});
        limit = Decimal::fromStored(Database::scalar(ctx.orvData(), plans));
    }
    // The old amount is added back because owed still contains it. With limit 1000, owed 900 of
    // which 300 from the stored bill, and a new amount of 350, the result is 1000 - 350 + 300 -
    // 900 = 50, so the bill passes. Exactly zero passes too.
    rec.CreditLeft = limit - rec.NewAmount + rec.OldAmount - owed;
    if (!rec.CreditLeft.isNegative()) {
        rec.CreditState = 0;
    } else if (crdId == u"1") {
        rec.CreditState = 2;
        rec.CreditMsg = LoadFormResourceStr(ctx, QStringLiteral("INVTRUST"), 10002);
    } else {
        rec.CreditState = 1;
        rec.CreditMsg = LoadFormResourceStr(ctx, QStringLiteral("INVTRUST"), 10001);
    }
    return true;
}

}  // namespace qen
