// The suite's sales and purchase bills behind the open items. Their programs are not part of the
// module: each bill is written as those programs write it (head, product lines, its open item),
// its billed amount goes into the month's balance through the module's balance service, its due
// date comes from the party's terms and its voucher from the module's voucher engine.
#include <QSqlQuery>

#include "DemoBook.h"
#include "Operation.h"
#include "common/BillNumbering.h"
#include "common/PayTerms.h"
#include "posting/ArpBalances.h"
#include "posting/VoucherEngine.h"

namespace qen::demo {

namespace {

// Writes a month of random sales and purchase bills. MakeTradeBills draws which parties trade on
// which day, sorts the bills by date and hands them one by one to writeTradeBill. That function
// draws the product lines and their totals, works out the due date, and then, in a single
// transaction, stores the lines, the head and the open item, passes the amount to the balance
// service and asks for the voucher. The random draws come from the shared generator in DemoBook,
// so changing their order changes the data a seed gives.
struct TradeLine {
    const DemoProduct* product;
    Decimal qty, up, amt, net, tax, cost;
};

// Products a supplier delivers (the supplier of their category when none names it).
QList<const DemoProduct*> productsOf(DemoBook& b, const DemoParty& supplier) {
    // The result points into b.products, so that list must not change while the pointers are in
    // use.
    QList<const DemoProduct*> out;
    for (const DemoProduct& p : b.products)
        if (p.supplier == supplier.no) out << &p;
    // A supplier that no product names is offered the whole product list, so its purchase bill
    // still finds something to buy.
    if (out.isEmpty())
        for (const DemoProduct& p : b.products) out << &p;
    return out;
}

// A tax invoice number: two letters of the two-month period and eight digits.
QString invoiceNumber(DemoBook& b, const QDate& date, bool ours, int serial) {
    const char* letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    // Months 1 and 2 give period 0, months 11 and 12 period 5. March is period 1 and takes letters
    // 2 and 3, "CD"; November takes 10 and 11, "LM".
    const int period = (date.month() - 1) / 2;
    const QString prefix =
        ours ? QString(QChar::fromLatin1(letters[period * 2])) + QChar::fromLatin1(letters[period * 2 + 1])
             : QString(QChar::fromLatin1(letters[b.rnd.below(24)])) + QChar::fromLatin1(letters[b.rnd.below(24)]);
    // The serial counts only for the company's own invoices; a supplier's number is drawn at
    // random.
    return prefix + (ours ? QString::number(53400000 + serial) : b.rnd.digits(8));
}

void writeTradeBill(DemoBook& b, const QString& psId, const DemoParty& p, const QDate& date, int serial) {
    CompanyContext& ctx = b.ctx;
    QSqlDatabase db = ctx.orvData();
    const bool sales = psId == u"SA";
    const QString arpId = sales ? QStringLiteral("1") : QStringLiteral("2");
    const Decimal rate = b.rateOn(p.cur, date);
    const QList<const DemoProduct*> offer = sales ? [&] {
        QList<const DemoProduct*> all;
        for (const DemoProduct& d : b.products) all << &d;
        return all;
    }() : productsOf(b, p);

    QList<TradeLine> lines;
    // One to four lines, fewer when the offer is shorter. The offer must hold at least one
    // product. Picks are independent, so a product may appear on two lines.
    const int count = b.rnd.between(1, std::min(4, int(offer.size())));
    Decimal net, tax, amt;
    for (int i = 0; i < count; ++i) {
        TradeLine l;
        l.product = b.rnd.pick(offer);
        const Decimal base = sales ? l.product->price : l.product->cost;
        // Goods priced above 1000 sell in small quantities, which keeps the bill totals within a
        // plausible range.
        l.qty = Decimal(base > Decimal(1000) ? b.rnd.between(2, 40) : b.rnd.between(20, 600));
        // The price varies by up to 5 percent around the base: 200 at 97 percent gives 194.00.
        // Bases of 10 or less keep four decimals, so 0.5 at 103 percent stays 0.5150.
        l.up = (base * Decimal(b.rnd.between(95, 105)) / Decimal(100)).round(base > Decimal(10) ? 2 : 4);
        l.amt = (l.qty * l.up / rate).round(2);
        // Net is taken back from the rounded currency amount so that the two agree at the bill's
        // rate. Ten pieces at 64 with rate 32 make 20.00 in currency and 640 net.
        l.net = b.round(l.amt * rate);
        l.tax = p.foreign() ? Decimal() : b.round(l.net * Decimal(5) / Decimal(100));
        l.cost = b.round(l.qty * l.product->cost);
        net = net + l.net;
        tax = tax + l.tax;
        amt = amt + l.amt;
        lines << l;
    }
    // Foreign parties carry no tax, so for them this total equals net and still matches the
    // currency amount.
    const Decimal amtn = net + tax;

    PayTermRec terms;
    terms.TermKind = p.terms.isEmpty() ? QStringLiteral("1") : p.terms;
    terms.CloseDay = p.closeDay;
    terms.TermDays = p.termDays;
    terms.ChequeDays = p.chequeDays;
    // PayDate goes in as the bill date and is read back as the due date after the call.
    terms.PayDate = date;
    ComputePayDates(ctx, terms);
    // An invalid due date, or one before the bill date, is replaced by 30 days after the bill: 10
    // March becomes 9 April.
    const QDate due = terms.PayDate.isValid() && terms.PayDate >= date ? terms.PayDate : date.addDays(30);

    // Opened before the first number is taken; the commit is the last step, so an exception on the
    // way never reaches it.
    Transaction tx(db);
    const QString psNo = TakeNextBillNo(ctx, psId, 0, date);
    const QString invNo = invoiceNumber(b, date, sales, serial);
    for (int i = 0; i < lines.size(); ++i) {
        const TradeLine& l = lines[i];
        Database::exec(
            db, Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, UNIT, QTY, UP, AMT, AMTN_NET, TAX, "
                    "TAX_RTO, CST_STD) VALUES (?, ?, ?, ?, ?, '1', ?, ?, ?, ?, ?, ?, ?)",
                    {psId, psNo, i + 1, l.product->no, l.product->name, l.qty.toVariant(), l.up.toVariant(),
                     l.amt.toVariant(), l.net.toVariant(), l.tax.toVariant(),
                     (p.foreign() ? Decimal() : Decimal(5)).toVariant(), l.cost.toVariant()}));
    }
    Database::exec(
        db, Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, DEP, SAL_NO, CUR_ID, EXC_RTO, TAX_ID, PAY_DD, "
                "INV_NO, DIS_CNT, PAY_REM, VOH_ID, USR, CHK_MAN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, "
                "'01', ?, ?)",
                {psId, psNo, at(date), p.no, p.dep, p.sal, p.cur, rate.toVariant(),
                 p.foreign() ? QStringLiteral("3") : QStringLiteral("1"), at(due), invNo, terms.TermText.left(120),
                 b.user(), b.user()}));
    const QString arpNo = TakeNextBillNo(ctx, sales ? QStringLiteral("AR") : QStringLiteral("AP"), 0, date);
    // The open item starts with nothing received and not closed. Its currency amounts stay NULL
    // for a home party.
    Database::exec(db,
                   Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_ITM, BIL_DD, PAY_DD, "
                       "INV_NO, SAL_NO, DEP, CUR_ID, EXC_RTO, AMT, AMTN, AMTN_NET, TAX, AMTN_RCV, AMT_RCV, CLOSE_ID, "
                       "PAY_REM) VALUES (?, '2', ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 'F', ?)",
                       {arpId, arpNo, p.no, psId, psNo, at(date), at(due), invNo, p.sal, p.dep, p.cur, rate.toVariant(),
                        p.foreign() ? amt.toVariant() : QVariant(), amtn.toVariant(), net.toVariant(), tax.toVariant(),
                        p.foreign() ? Decimal().toVariant() : QVariant(), terms.TermText.left(120)}));
    // Only the New fields are filled, because a fresh bill has no earlier amount to take back. The
    // amount includes tax.
    ArpBalanceChange change;
    change.BilId = psId;
    change.ArpId = arpId;
    change.Usr = b.user();
    change.NewCusNo = p.no;
    change.NewDate = date;
    change.NewAmtnArp = amtn;
    ReplaceArpBalance(ctx, change);
    QString makNo;
    // The engine gets just the bill's key, so this call has to follow the inserts. "01" matches
    // the VOH_ID stored in the head.
    GenerateBillVoucher(ctx, QStringLiteral("01"), {}, psId, psNo, date, 0, makNo);
    tx.commit();
}

}  // namespace

void MakeTradeBills(DemoBook& b, int month) {
    struct Bill {
        QDate date;
        QString psId;
        const DemoParty* party;
    };
    QList<Bill> bills;
    for (const DemoParty& p : b.customers)
        for (int n = b.rnd.chance(55) ? b.rnd.between(1, 2) : 0; n > 0; --n)
            bills.push_back({b.year.day(month, b.rnd.between(1, 28)), "SA", &p});
    for (const DemoParty& p : b.suppliers)
        if (b.rnd.chance(45)) bills.push_back({b.year.day(month, b.rnd.between(1, 26)), "PC", &p});
    // Bills take their numbers in this order, so they must run by date. The stable sort keeps
    // customers before suppliers on the same day, which makes the order, and with it the later
    // draws, repeatable.
    std::stable_sort(bills.begin(), bills.end(), [](const Bill& x, const Bill& y) { return x.date < y.date; });
    b.actAs(QStringLiteral("ADMIN"));
    for (const Bill& bill : bills) {
        // Checked after the dates are drawn, so a party that does not trade on its day still uses
        // up those draws.
        if (!bill.party->trades(bill.date)) continue;
        b.begin();
        try {
            writeTradeBill(b, bill.psId, *bill.party, bill.date, b.serial(QStringLiteral("invoice")));
        } catch (const EAbort&) {
            b.require(false, bill.psId + QStringLiteral(" bill of ") + bill.party->no);
        }
        b.made(true, bill.psId, {});
    }
}

}  // namespace qen::demo
