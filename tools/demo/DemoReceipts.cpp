// Receipts from the customers and payments to the suppliers through the single receipt and
// payment bills: each party settles what has fallen due by transfer, cash or a note; some pay
// in part, some pay more and leave an advance that a later receipt uses, some pay in advance.
#include <QSqlQuery>

#include "DemoBook.h"
#include "receipts/AdvanceWriteOff.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"
#include "receipts/WriteOffGrid.h"
#include "common/BillNumbering.h"
#include "writeoff/Simulation.h"

namespace qen::demo {

namespace {

enum class Method { Bank, Cash, Note };

struct Settlement {
    Method method = Method::Bank;
    Decimal amount;            // in the party's currency
    bool advanceOnly = false;  // an advance receipt: nothing written off
    bool useAdvances = false;
};

// The approved advances of the party that are not used up, in local currency.
Decimal freeAdvances(DemoBook& b, const QString& side, const QString& cusNo) {
    QSqlQuery q = Database::exec(
        b.ctx.orvData(), Sql("SELECT AMTN_BC, AMTN_BB, AMTN_CHK1, AMTN_CLS FROM TF_QEN WHERE RP_ID = ? AND CUS_NO = ? "
                             "AND IRP_ID = 'T' AND COALESCE(CLS_ID, 'F') <> 'T' AND COALESCE(CHK_MAN, '') <> '' "
                             "AND COALESCE(ISMULTCUS, 'F') <> 'T'",
                             {side, cusNo}));
    Decimal free;
    while (q.next())
        free = free + Decimal::fromVariant(q.value(0)) + Decimal::fromVariant(q.value(1)) +
               Decimal::fromVariant(q.value(2)) - Decimal::fromVariant(q.value(3));
    return free;
}

void settle(DemoBook& b, ReceiptBill& bill, const DemoParty& p, const QDate& date, const Settlement& s) {
    const bool payment = bill.side == u"2";
    const QString what =
        QStringLiteral("%1 of %2 on %3").arg(payment ? u"payment" : u"receipt", p.no, date.toString(Qt::ISODate));
    MSQLTable& h = bill.head();
    b.begin();
    bill.newBill();
    h.setValue(QStringLiteral("RP_DD"), at(date));
    bill.leaveDate();
    if (s.advanceOnly) bill.setAdvanceReceipt(true);
    h.setValue(QStringLiteral("CUS_NO"), p.no);
    b.require(bill.leaveCustomer(), what);
    h.setValue(QStringLiteral("VOH_ID"), QStringLiteral("01"));
    const QString prefix = bill.billCurrencyMode ? QStringLiteral("AMT_") : QStringLiteral("AMTN_");
    const QString cur = h.asString(QStringLiteral("CUR_ID")).trimmed();
    if (s.amount.sign() > 0) {
        switch (s.method) {
            case Method::Cash:
                h.setValue(QStringLiteral("CACC_NO"), b.cashAccount());
                h.setValue(prefix + QStringLiteral("BC"), s.amount.toVariant());
                break;
            case Method::Bank:
                h.setValue(QStringLiteral("BACC_NO"),
                           payment && cur.isEmpty() ? b.checkingAccount() : b.depositAccount(cur));
                h.setValue(prefix + QStringLiteral("BB"), s.amount.toVariant());
                break;
            case Method::Note:
                h.setValue(QStringLiteral("CHK1_NO"), b.noteNumber(bill.noteSide));
                h.setValue(prefix + QStringLiteral("CHK1"), s.amount.toVariant());
                bill.notes[0].bank =
                    payment ? b.checkingAccount() : (p.bank.isEmpty() ? QStringLiteral("B02") : p.bank);
                bill.notes[0].due = date.addDays(p.chequeDays > 0 ? p.chequeDays : 30);
                break;
        }
    }
    if (s.useAdvances) {
        AdvanceWriteOff& a = bill.advances();
        a.setup(bill.side, {}, h, true, false, bill.amountLeftFor(true), bill.billCurrencyMode);
        MMemTable list;
        a.fillCandidates(list);
        for (list.first(); !list.eof(); list.next()) {
            list.edit();
            list.setValue(QStringLiteral("YN"), QStringLiteral("Y"));
            list.post();
        }
        a.takeCandidates(list);
        b.require(a.confirm(), what + QStringLiteral(" (advances)"));
        bill.advancesEdited = true;
    }
    if (!s.advanceOnly) {
        // Items billed after the receipt day were not there for the clerk: they are not taken.
        DataSet& items = bill.gridTable();
        const int billed = items.fieldIndex(QStringLiteral("BIL_DD"));
        for (int r = items.recordCount() - 1; r >= 0; --r)
            if (dateOf(items.rowValue(r, billed)) > date) {
                items.setRecNo(r);
                items.remove();
            }
        bill.distribute();
        // What is more than the listed items becomes an advance.
        if (CompareFloat(bill.receivedTotal(), bill.grid().totals().writtenOff, 2) > 0) bill.chooseOverReceipt(2);
    }
    b.made(bill.save(), payment ? QStringLiteral("PT") : QStringLiteral("RT"), what);
}

// The party's day of the month for settling.
int dayOf(const DemoParty& p, int first) {
    int sum = 0;
    for (const QChar c : p.no) sum += c.unicode();
    return first + sum % 16;
}

void settleParties(DemoBook& b, ReceiptBill& bill, const QList<DemoParty>& parties, int month) {
    const bool payment = bill.side == u"2";
    const QString arpId = payment ? QStringLiteral("2") : QStringLiteral("1");
    // One domestic customer a month pays for an order in advance, early in the month.
    const DemoParty* orders = nullptr;
    for (int i = 0; !payment && !orders && i < parties.size(); ++i) {
        const DemoParty& p = parties[(month * 11 + i) % parties.size()];
        if (!p.foreign() && p.trades(b.year.day(month, 2))) orders = &p;
    }
    if (orders) {
        Settlement s;
        s.advanceOnly = true;
        s.amount = Decimal(qint64(b.rnd.between(3, 8)) * 10000);
        settle(b, bill, *orders, b.year.day(month, 2), s);
    }
    for (const DemoParty& p : parties) {
        const QDate date = b.year.day(month, dayOf(p, payment ? 10 : 6));
        if (!p.trades(date) || date > b.year.last) continue;
        // What is bought from a customer is offset against what it owes, not paid.
        if (payment && p.customer()) continue;
        Decimal due;
        for (const DemoOpenItem& i : OpenItemsOf(b, arpId, p.no, date))
            if (!i.batchTouched && (!i.payDd.isValid() || i.payDd <= date))
                due = due + (p.foreign() ? i.openForeign : i.open);
        if (due.sign() <= 0) continue;
        Settlement s;
        const bool domestic = !p.foreign();
        const int roll = b.rnd.below(100);
        // Most settle in full, some in part, a few round up and leave an advance; what was paid in
        // advance is used first.
        s.amount = roll < 12 ? (due * Decimal(b.rnd.between(50, 90)) / Decimal(100)).round(p.foreign() ? 2 : 0)
                   : roll < 20 && domestic ? ((due * Decimal(105) / Decimal(100000)).round(0) + Decimal(1)) * Decimal(1000)
                                           : due;
        const Decimal advances = domestic ? freeAdvances(b, bill.side, p.no) : Decimal();
        s.useAdvances = advances.sign() > 0;
        s.amount = s.amount - std::min(s.amount, advances);
        if (domestic && p.chequeDays > 0 && b.rnd.chance(payment ? 40 : 65))
            s.method = Method::Note;
        else if (domestic && !payment && due < Decimal(20000) && b.rnd.chance(25))
            s.method = Method::Cash;
        if (s.amount.sign() <= 0 && !s.useAdvances) continue;
        settle(b, bill, p, date, s);
    }
}

// At the month's end the payables clerk plans the next month's payments of a few suppliers in
// clearing simulations.
void simulatePayments(DemoBook& b, int month) {
    const QDate date = b.year.day(month, 28), horizon = date.addMonths(1);
    SimulationBill bill(b.ctx);
    for (const DemoParty& p : b.suppliers) {
        if (p.foreign() || !b.rnd.chance(12)) continue;
        SimulationItemQuery q;
        q.cusNo = p.no;
        QVector<SimulationLine> lines;
        for (SimulationLine l : LoadSimulationItems(b.ctx, q))
            if (l.payDd.isValid() && l.payDd <= horizon && l.amtnUncls.sign() > 0) {
                SetLineClearing(l, l.amtnUncls, Decimal(), QStringLiteral("1"), false, false);
                lines << l;
            }
        if (lines.isEmpty()) continue;
        SimulationHead h;
        h.date = date;
        h.cusNo = p.no;
        h.dep = p.dep;
        h.kinds.bank = true;
        h.kinds.cheque = p.chequeDays > 0;
        h.shownNo = h.peekedNo = PeekNextBillNo(b.ctx, QLatin1String(kSimulationBilId), 0, date);
        b.begin();
        const bool saved = bill.save(h, lines);
        b.made(saved, QStringLiteral("CM"),
               QStringLiteral("clearing simulation of %1 (message %2)").arg(p.no).arg(bill.lastTag()));
    }
}

}  // namespace

void MakeReceiptsAndPayments(DemoBook& b, int month) {
    TQenAAData data(b.ctx);
    {
        b.actAs(QStringLiteral("ARCLERK"));
        ReceiptBill receipt(b.ctx, data, QStringLiteral("1"));
        receipt.options.Accn_ZS = QStringLiteral("2161");
        settleParties(b, receipt, b.customers, month);
    }
    {
        b.actAs(QStringLiteral("APCLERK"));
        ReceiptBill payment(b.ctx, data, QStringLiteral("2"));
        payment.options.Accn_ZS = QStringLiteral("1181");
        settleParties(b, payment, b.suppliers, month);
        simulatePayments(b, month);
    }
}

}  // namespace qen::demo
