// The bank book of each month and the expense claims: at the start of the month the cashier puts
// into the checking account what the month's payments need and keeps the cash float; at its end
// she pays the approved claims with withdrawals that take their lines over, books the salaries,
// the bank's charges and interest, banks the cash beyond the float and buys dollars each quarter.
// The clerks claim their expenses and the manager approves them.
#include <QSqlQuery>

#include "DemoBook.h"
#include "bank/BankDocument.h"
#include "bank/ClaimImport.h"
#include "bank/QenOutBankData.h"
#include "expense/ExpenseClaim.h"

namespace qen::demo {

namespace {

struct BankLine {
    QString addOrAccount;  // deposit/withdrawal: "+" or "-"; transfer: the receiving account
    QString accNo;         // deposit/withdrawal: the counter account
    Decimal amount;        // local; a transfer into an account in currency: in its currency
    QString rem;
};

void startDocument(DemoBook& b, BankDocument& d, const QString& account, const QDate& date, const QString& what) {
    b.begin();
    d.newDocument();
    d.head().setValue(QStringLiteral("BB_DD"), at(date));
    d.leaveDate();
    d.head().setValue(QStringLiteral("BACC_NO"), account);
    b.require(d.leaveAccount({}), what);
}

void saveDocument(DemoBook& b, BankDocument& d, const QString& account, const QDate& date, const QList<BankLine>& lines,
                  const QString& rem, bool opening = false) {
    const QString what = QStringLiteral("%1 document of %2 on %3").arg(d.kind, account, date.toString(Qt::ISODate));
    startDocument(b, d, account, date, what);
    d.head().setValue(QStringLiteral("REM"), rem);
    if (opening) d.head().setValue(QStringLiteral("OPN_ID"), QStringLiteral("T"));
    // A transfer pays out of the head's account what its lines receive, in local currency.
    Decimal total;
    for (const BankLine& l : lines) {
        DataSet& line = d.lines();
        line.append();
        if (d.transfer()) {
            line.setValue(QStringLiteral("BACC_NO"), l.addOrAccount);
            b.require(d.leaveLineCell(QStringLiteral("BACC_NO"), QVariant()), what);
        } else {
            line.setValue(QStringLiteral("ADD_ID"), l.addOrAccount);
            line.setValue(QStringLiteral("ACC_NO"), l.accNo);
        }
        const bool foreign = !line.asString(QStringLiteral("CUR_ID")).trimmed().isEmpty();
        line.setValue(foreign ? QStringLiteral("AMT") : QStringLiteral("AMTN"), l.amount.toVariant());
        line.setValue(QStringLiteral("REM"), l.rem);
        total = total + line.asDecimal(QStringLiteral("AMTN"));
        line.post();
    }
    if (d.transfer()) {
        d.editHead();
        d.head().setValue(QStringLiteral("AMTN"), total.toVariant());
    }
    b.made(d.save(), d.kind, what);
}

// The approved balance of an account, as the month totals hold it.
Decimal balanceOf(DemoBook& b, const QString& account) {
    return Decimal::fromVariant(Database::scalar(
        b.ctx.orvData(), Sql("SELECT " + b.ctx.dialect().sum("AMTN") + " FROM SBAC WHERE BACC_NO = ?", {account})));
}

// The approved claims no bank document has paid yet, oldest first.
QStringList claimsToPay(DemoBook& b, const QDate& by) {
    QStringList out;
    QSqlQuery q =
        Database::exec(b.ctx.orvData(),
                       Sql("SELECT BX_NO FROM MF_BX WHERE COALESCE(CHK_MAN, '') <> '' AND COALESCE(CLS_ID, 'F') <> 'T' "
                           "AND BX_DD <= ? ORDER BY BX_DD, BX_NO",
                           {at(by)}));
    while (q.next()) out << q.value(0).toString().trimmed();
    return out;
}


// What the account is to receive to hold `keep`, in whole thousands; nothing when it holds it.
Decimal topUp(DemoBook& b, const QString& account, const Decimal& keep) {
    const Decimal missing = keep - balanceOf(b, account);
    return missing.sign() > 0 ? ((missing / Decimal(1000)).round(0, Decimal::Round::Up) * Decimal(1000)) : Decimal();
}

// The payables of the month still open, in local currency.
Decimal payablesDue(DemoBook& b, const QDate& by) {
    return Decimal::fromVariant(Database::scalar(
        b.ctx.orvData(), Sql("SELECT " + b.ctx.dialect().sum("AMTN - COALESCE(AMTN_RCV, 0)") +
                                 " FROM MF_ARP WHERE ARP_ID = '2' AND COALESCE(CUR_ID, '') = '' AND "
                                 "COALESCE(CLOSE_ID, 'F') <> 'T' AND PAY_DD <= ?",
                             {at(by)})));
}

}  // namespace

void MakeOpeningBalances(DemoBook& b) {
    b.actAs(QStringLiteral("CASHIER"));
    TQenOutBankData data(b.ctx);
    BankDocument deposit(b.ctx, data, QStringLiteral("BT"));
    const struct {
        const char* account;
        qint64 amount;  // in the account's currency
    } balances[] = {{"BK01", 4200000}, {"BK02", 900000}, {"BK03", 15000}, {"BK04", 1800000}, {"CA01", 60000},
                    {"CA02", 20000}};
    for (const auto& o : balances)
        saveDocument(b, deposit, l1(o.account), b.year.first,
                     {{QStringLiteral("+"), QStringLiteral("3351"), Decimal(o.amount), u("期初余额")}}, u("期初余额"), true);
}

void MakeTreasury(DemoBook& b, int month) {
    b.actAs(QStringLiteral("CASHIER"));
    TQenOutBankData data(b.ctx);
    BankDocument transfer(b.ctx, data, QStringLiteral("BM"));
    const QString bank = b.depositAccount({});
    const QDate first = b.year.month(month);
    const QDate last = b.year.day(month, 31);
    // The month's payments, the salaries, the company's notes falling due and a float.
    const Decimal notesDue = Decimal::fromVariant(Database::scalar(
        b.ctx.orvData(), Sql("SELECT " + b.ctx.dialect().sum("AMTN") +
                                 " FROM MF_CHK WHERE CHK_ID = '1' AND CHK_STS = 'D' AND END_DD <= ?",
                             {at(last)})));
    const Decimal checking =
        topUp(b, b.checkingAccount(), payablesDue(b, last) + notesDue + Decimal(650000) + Decimal(800000));
    if (checking.sign() > 0)
        saveDocument(b, transfer, bank, first, {{b.checkingAccount(), {}, checking, {}}}, u("支存调拨"));
    const Decimal cash = topUp(b, b.cashAccount(), Decimal(60000));
    if (cash.sign() > 0) saveDocument(b, transfer, bank, first, {{b.cashAccount(), {}, cash, {}}}, u("提领现金"));
    // Petty cash topped up.
    if (month % 2 == 0)
        saveDocument(b, transfer, bank, b.year.day(month, 2), {{b.pettyCash(), {}, Decimal(10000), {}}},
                     u("零用金拨补"));
}

void MakeBankDocuments(DemoBook& b, int month) {
    b.actAs(QStringLiteral("CASHIER"));
    TQenOutBankData data(b.ctx);
    BankDocument deposit(b.ctx, data, QStringLiteral("BT"));
    BankDocument transfer(b.ctx, data, QStringLiteral("BM"));
    const QString bank = b.depositAccount({});
    const QDate last = b.year.day(month, 31);

    // The approved claims, paid from the bank one claim per withdrawal.
    for (const QString& bx : claimsToPay(b, last)) {
        const QString what = QStringLiteral("withdrawal paying claim ") + bx;
        startDocument(b, deposit, bank, b.year.day(month, 26), what);
        ClaimImport pick(deposit);
        b.require(pick.fill({bx}) && pick.confirm(), what);
        pick.apply();
        b.made(deposit.save(), QStringLiteral("BT"), what);
    }
    // Salaries from the checking account, the bank's charges and interest.
    saveDocument(b, deposit, b.checkingAccount(), b.year.day(month, 5),
                 {{QStringLiteral("-"), QStringLiteral("610101"), Decimal(qint64(b.rnd.between(560, 620)) * 1000), u("薪资")}},
                 u("月薪发放"));
    QList<BankLine> fees{{QStringLiteral("-"), QStringLiteral("750103"), b.cents(100, 900), u("跨行汇款手续费")}};
    if (month % 3 == 2) fees.push_back({QStringLiteral("+"), QStringLiteral("710101"), b.cents(1500, 4000), u("活存利息")});
    saveDocument(b, deposit, bank, last, fees, u("银行手续费及利息"));
    // The cash beyond the float goes to the bank at the month's end.
    const Decimal cash = balanceOf(b, b.cashAccount()) - Decimal(60000);
    if (cash > Decimal(1000))
        saveDocument(b, transfer, b.cashAccount(), last, {{bank, {}, b.round(cash), {}}}, u("现金存入银行"));
    // Dollars for the coming imports, each quarter.
    if (month % 3 == 1)
        saveDocument(b, transfer, bank, b.year.day(month, 15),
                     {{b.depositAccount(QStringLiteral("USD")), {}, Decimal(qint64(b.rnd.between(8, 20)) * 1000), {}}},
                     u("购买美元"));
}

void MakeExpenseClaims(DemoBook& b, int month) {
    const char* const accounts[] = {"610109", "610108", "610103", "610105", "610104"};
    const char* const remarks[] = {"高铁车资", "客户餐叙", "文具", "快递费", "计程车资"};
    const struct {
        const char *usr, *claimant, *dep;
    } clerks[] = {{"CASHIER", "S006", "1100"},
                  {"ARCLERK", "S001", "2100"},
                  {"APCLERK", "S005", "3000"},
                  {"ARCLERK", "S003", "2200"}};
    QStringList made;
    for (const auto& c : clerks) {
        if (!b.rnd.chance(70)) continue;
        b.actAs(l1(c.usr));
        ExpenseClaim claim(b.ctx);
        const QDate date = b.year.day(month, b.rnd.between(8, 22));
        const QString what =
            QStringLiteral("expense claim of %1 on %2").arg(l1(c.claimant), date.toString(Qt::ISODate));
        b.begin();
        claim.newClaim();
        claim.head().setValue(QStringLiteral("BX_DD"), at(date));
        claim.leaveDate();
        claim.head().setValue(QStringLiteral("DEP"), l1(c.dep));
        b.require(claim.leaveDepartment(), what);
        claim.head().setValue(QStringLiteral("USR_NO"), l1(c.claimant));
        b.require(claim.leaveClaimant(), what);
        for (int n = b.rnd.between(1, 3); n > 0; --n) {
            const int k = b.rnd.below(int(std::size(accounts)));
            claim.appendLine();
            LineTable& l = claim.lines();
            l.setValue(QStringLiteral("ACC_NO"), l1(accounts[k]));
            b.require(claim.leaveAccount(), what);
            l.setValue(QStringLiteral("AMT"), b.cents(120, 3800).toVariant());
            l.setValue(QStringLiteral("REM"), u(remarks[k]));
            l.post();
        }
        b.made(claim.save(), QStringLiteral("BX"), what);
        made << claim.head().asString(QStringLiteral("BX_NO")).trimmed();
    }
    // The manager approves them a few days later: the approved amounts in the claim, the stamp
    // and the closed approval record as the approval program leaves them. The last month's
    // claims still wait.
    if (month == b.year.months() - 1) return;
    b.actAs(QStringLiteral("MANAGER"));
    ExpenseClaim claim(b.ctx);
    for (const QString& bx : made) {
        const QString what = QStringLiteral("approval of claim ") + bx;
        b.begin();
        b.require(claim.showClaim(bx), what);
        claim.editHead();
        LineTable& l = claim.lines();
        for (l.first(); !l.eof(); l.next())
            b.require(claim.setApprovedAmount(l.asDecimal(QStringLiteral("AMT"))), what);
        b.require(claim.save(), what);
        const QDate on = b.year.day(month, 24);
        Database::exec(b.ctx.orvData(),
                       Sql("UPDATE MF_BX SET CHK_MAN = ?, CLS_DATE = ? WHERE BX_NO = ?", {b.user(), at(on), bx}));
        Database::exec(b.ctx.orvData(),
                       Sql("UPDATE SH_DJ SET USR_CLOSE = ? WHERE BIL_ID = 'BX' AND BIL_NO = ?", {b.user(), bx}));
        b.made(true, QStringLiteral("BX approved"), what);
    }
}

}  // namespace qen::demo
