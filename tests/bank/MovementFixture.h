#pragma once
// Bank documents written straight into the bank book, for the account reports and the rebuild:
// deposits and withdrawals with their lines, transfers with their receiving lines, approved or
// not, and the monthly totals as the rebuild makes them from the approved ones.

#include "BankFixture.h"
#include "bank/AccountTotalsRebuild.h"

namespace qen::test {

struct DocLine {
    const char* addOrAccount;  // '+', '-' (deposit/withdrawal) or the receiving account (transfer)
    const char* amtn;
    const char* amt = nullptr;  // in the currency, when there is one
};

class MovementTest : public BankTest {
protected:
    // A document as the bank windows store it; the head amount is the net of the lines (BT) or
    // their sum (BM).
    void doc(const char* bbId, const char* bbNo, const QDate& date, const char* bacc, bool approved,
             std::vector<DocLine> lines, const char* opn = "F", const char* cur = "", const char* usr = nullptr) {
        Decimal amtn, amt;
        const bool transfer = QLatin1String(bbId) == QLatin1String("BM");
        int itm = 0;
        const QString dep = text(Sql("SELECT DEP FROM BACC WHERE BACC_NO = ?", {bacc}));
        for (const DocLine& l : lines) {
            const bool minus = !transfer && QLatin1String(l.addOrAccount) != QLatin1String("+");
            amtn += transfer ? D(l.amtn) : (minus ? -D(l.amtn) : D(l.amtn));
            if (l.amt) amt += transfer ? D(l.amt) : (minus ? -D(l.amt) : D(l.amt));
            const QString lineAcc = transfer ? QString::fromLatin1(l.addOrAccount) : QString();
            const QString lineDep = transfer ? text(Sql("SELECT DEP FROM BACC WHERE BACC_NO = ?", {lineAcc})) : QStringLiteral("D1");
            const QString lineCur = transfer ? text(Sql("SELECT CURID FROM BACC WHERE BACC_NO = ?", {lineAcc})) : QString::fromLatin1(cur);
            company().exec(Sql("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, BB_DD, ADD_ID, BACC_NO, DEP, ACC_NO, CUR_ID, AMTN, AMT, "
                               "CUS_NO, RCV_MAN, REM) VALUES (?, ?, ?, ?, ?, ?, ?, '6601', ?, ?, ?, '', 'SM1', ?)",
                               {bbId, bbNo, ++itm, at(date), transfer ? QString("-") : QString::fromLatin1(l.addOrAccount),
                                lineAcc, lineDep, lineCur, D(l.amtn).toVariant(), l.amt ? D(l.amt).toVariant() : QVariant(),
                                QString("line %1").arg(itm)}));
        }
        company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, DEP, ACC_NO, CUR_ID, EXC_RTO, AMTN, AMT, OPN_ID, "
                           "USR, CHK_MAN, PAY_MAN, REM, BIL_NO, PRT_SW) VALUES (?, ?, ?, ?, ?, '1001', ?, 1, ?, ?, ?, ?, ?, 'E1', ?, '', 'N')",
                           {bbId, bbNo, at(date), bacc, dep, cur, amtn.toVariant(), *cur ? amt.toVariant() : QVariant(),
                            transfer ? QString() : QString::fromLatin1(opn), usr ? QString(usr) : ctx().record.UserName,
                            approved ? QVariant(QString("BOSS")) : QVariant(), QString("head %1").arg(bbNo)}));
    }
    // SBAC as the rebuild makes it from every approved document of 2020 to 2030.
    void rebuildTotals() {
        ASSERT_EQ(AccountTotalsRebuild(ctx()).run({2020, 1}, {2030, 12}, true), AccountTotalsRebuild::Result::Done);
    }
    // Every SBAC row that is not zero: "BACC DEP YEAR-MONTH OPN AMTN AMT", sorted; the amounts as
    // stored, not rounded.
    QStringList allTotals() {
        QStringList out;
        MQuery q(ctx().orvDataName());
        q.setSql(Sql("SELECT BACC_NO, DEP, YEARS, MONTHS, OPN_ID, AMTN, AMT FROM SBAC"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const Decimal amtn = q.asDecimal("AMTN"), amt = q.asDecimal("AMT");
            if (amtn.isZero() && amt.isZero()) continue;
            out << QString("%1 %2 %3-%4 %5 %6 %7")
                       .arg(q.asString("BACC_NO").trimmed(), q.asString("DEP").trimmed())
                       .arg(q.asInteger("YEARS"))
                       .arg(q.asInteger("MONTHS"))
                       .arg(q.asString("OPN_ID").trimmed(), amtn.toString(), amt.toString());
        }
        out.sort();
        return out;
    }
};

}  // namespace qen::test
