// The opening receivable and payable bills that bring the balances of the year before, and the
// other income and other expense bills of each month: rent, utilities, freight, insurance and
// sundries, paid at once or left open for a payment; interest, sublet rent and scrap sales
// received at once.
#include "DemoBook.h"
#include "expense/ExpenseBill.h"
#include "expense/QenAdData.h"
#include "expense/QenExpData.h"

namespace qen::demo {

namespace {

struct ExpenseLine {
    QString item, party, taxId;
    Decimal amount;
    // Paid at once: cash, transfer or an issued note (received on the income side).
    enum class Pay { Open, Cash, Bank, Note } pay = Pay::Open;
};

void typeLine(ExpenseBill& bill, const ExpenseLine& l) {
    bill.appendLine();
    DataSet& d = bill.lines();
    d.setValue(QStringLiteral("IDX_NO"), l.item);
    d.setValue(QStringLiteral("CUS_NO"), l.party);
    d.setValue(QStringLiteral("TAX_ID"), l.taxId);
    d.setValue(QStringLiteral("AMT"), l.amount.toVariant());
    d.post();
}

void payLine(DemoBook& b, ExpenseBill& bill, const ExpenseLine& l, const QDate& date) {
    if (l.pay == ExpenseLine::Pay::Open) return;
    PayParams p = bill.paymentParams();
    const Decimal due = p.AmountDue.isZero() ? bill.lines().asDecimal(QStringLiteral("AMT")) : p.AmountDue;
    switch (l.pay) {
        case ExpenseLine::Pay::Cash:
            p.CashAmt = due;
            p.CashAcc = b.cashAccount();
            break;
        case ExpenseLine::Pay::Bank:
            p.BankAmt = due;
            p.BankAcc = bill.kind.expense ? b.checkingAccount() : b.depositAccount({});
            break;
        case ExpenseLine::Pay::Note:
            p.NoteAmt = due;
            p.NoteNo = b.noteNumber(bill.kind.expense ? QStringLiteral("1") : QStringLiteral("0"));
            p.NoteBank = bill.kind.expense ? b.checkingAccount() : QStringLiteral("B02");
            p.NoteDueDate = date.addDays(30);
            break;
        case ExpenseLine::Pay::Open:
            break;
    }
    bill.takePayment(p);
}

void saveBill(DemoBook& b, ExpenseBill& bill, const QDate& date, const QList<ExpenseLine>& lines, const QString& kind) {
    if (lines.isEmpty()) return;
    b.begin();
    bill.newBill();
    bill.head().setValue(QStringLiteral("EP_DD"), at(date));
    bill.leaveDate();
    if (!bill.kind.opening) bill.head().setValue(QStringLiteral("VOH_ID"), QStringLiteral("01"));
    for (const ExpenseLine& l : lines) {
        typeLine(bill, l);
        payLine(b, bill, l, date);
    }
    b.made(bill.save(), kind, QStringLiteral("%1 bill of %2").arg(kind, date.toString(Qt::ISODate)));
}

// The suppliers of services among the domestic suppliers: the landlord, the utility, the
// carriers, the insurer.
const DemoParty& serviceSupplier(DemoBook& b, int n) {
    QList<const DemoParty*> domestic;
    for (const DemoParty& p : b.suppliers)
        if (p.objId == u"2" && !p.foreign()) domestic << &p;
    return *domestic.at(n % domestic.size());
}

}  // namespace

void MakeOpeningBills(DemoBook& b) {
    b.actAs(QStringLiteral("ADMIN"));
    const QDate date = b.year.first;
    TQENADDATA data(b.ctx);
    ExpenseBill receivable(b.ctx, data, QStringLiteral("ER"));
    ExpenseBill payable(b.ctx, data, QStringLiteral("EP"));
    QList<ExpenseLine> in, out;
    for (const DemoParty& p : b.customers)
        if (!p.foreign() && b.rnd.chance(40))
            in.push_back({QStringLiteral("O01"), p.no, QStringLiteral("1"), b.cents(30000, 480000)});
    for (const DemoParty& p : b.suppliers)
        if (!p.foreign() && b.rnd.chance(40))
            out.push_back({QStringLiteral("O02"), p.no, QStringLiteral("1"), b.cents(20000, 260000)});
    saveBill(b, receivable, date, in, QStringLiteral("E1"));
    saveBill(b, payable, date, out, QStringLiteral("E2"));
}

void MakeIncomeAndExpenseBills(DemoBook& b, int month) {
    using Pay = ExpenseLine::Pay;
    TQENEXPDATA data(b.ctx);
    {
        b.actAs(QStringLiteral("APCLERK"));
        ExpenseBill expense(b.ctx, data, QStringLiteral("EP"));
        // Rent and utilities at the start of the month, left open for the payment run.
        saveBill(b, expense, b.year.day(month, 3),
                 {{QStringLiteral("E01"), serviceSupplier(b, 0).no, QStringLiteral("3"), Decimal(120000)},
                  {QStringLiteral("E02"), serviceSupplier(b, 1).no, QStringLiteral("3"), b.cents(8000, 16000)}},
                 QStringLiteral("EP"));
        // Freight and sundries paid at once.
        for (int n = b.rnd.between(2, 4); n > 0; --n) {
            const Pay pay = b.rnd.chance(30) ? Pay::Cash : b.rnd.chance(80) ? Pay::Bank : Pay::Note;
            saveBill(b, expense, b.year.day(month, b.rnd.between(5, 27)),
                     {{b.rnd.chance(60) ? QStringLiteral("E03") : b.rnd.pick(QStringList{"E04", "E05", "E07", "E11"}),
                       serviceSupplier(b, b.rnd.between(2, 8)).no, QStringLiteral("3"), b.cents(800, 25000), pay}},
                     QStringLiteral("EP"));
        }
        // Insurance each quarter, on account.
        if (month % 3 == 0)
            saveBill(b, expense, b.year.day(month, 15),
                     {{QStringLiteral("E06"), serviceSupplier(b, 9).no, QStringLiteral("1"), b.cents(18000, 30000)}},
                     QStringLiteral("EP"));
    }
    {
        b.actAs(QStringLiteral("ARCLERK"));
        ExpenseBill income(b.ctx, data, QStringLiteral("ER"));
        QList<ExpenseLine> lines;
        // A customer sublets a corner of the warehouse; scrap and commissions now and then.
        lines.push_back({QStringLiteral("I02"), b.customers.at(7).no, QStringLiteral("3"), Decimal(15000), Pay::Bank});
        if (b.rnd.chance(40))
            lines.push_back({QStringLiteral("I04"), b.customers.at(b.rnd.below(20)).no, QStringLiteral("3"),
                             b.cents(1500, 9000), Pay::Cash});
        if (b.rnd.chance(30))
            lines.push_back({QStringLiteral("I03"), b.customers.at(b.rnd.below(20)).no, QStringLiteral("1"),
                             b.cents(5000, 30000), Pay::Open});
        saveBill(b, income, b.year.day(month, 10), lines, QStringLiteral("ER"));
    }
}

}  // namespace qen::demo
