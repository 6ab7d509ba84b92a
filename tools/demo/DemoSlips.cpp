// The multi-party slips and the batch write-offs: at the month's end a receipt slip takes the
// transfers and notes of a few customers at once and each of its lines is written off against the
// customer's items by a batch write-off, and a payment slip pays a few suppliers the same way;
// early in the month, before they settle, the parties that both buy and sell have their items
// offset against each other.
#include "DemoBook.h"
#include "multi/SlipBill.h"
#include "writeoff/WriteOffBill.h"

namespace qen::demo {

namespace {

struct SlipLine {
    const DemoParty* party;
    Decimal amount;  // local
    QVector<WriteOffLine> items;
    bool note = false;
};

// Whole items of the party, oldest first, up to about `budget`.
QVector<WriteOffLine> itemsUpTo(DemoBook& b, const QString& arpId, const DemoParty& p, const QDate& date,
                                const Decimal& budget, Decimal& total) {
    QVector<WriteOffLine> out;
    total = Decimal();
    for (const DemoOpenItem& i : OpenItemsOf(b, arpId, p.no, date)) {
        if (!out.isEmpty() && total + i.open > budget) break;
        out.push_back({arpId, i.opnId, i.arpNo, i.open, Decimal(), std::nullopt});
        total = total + i.open;
    }
    return out;
}

void writeOff(DemoBook& b, const QString& side, const DemoParty& p, const QDate& date,
              const QVector<WriteOffLine>& lines, const QVector<WriteOffReceipt>& receipts) {
    WriteOffBill bill(b.ctx, side);
    WriteOffHead head;
    head.clsDd = date;
    head.cusNo = p.no;
    head.dep = p.dep;
    head.usrNo = p.sal;
    head.vohId = QStringLiteral("01");
    b.begin();
    const bool saved = bill.save(head, lines, receipts);
    b.made(saved, bill.bilId,
           QStringLiteral("batch write-off %1 of %2 (message %3)").arg(bill.bilId, p.no).arg(bill.lastTag()));
}

// A slip of the side for the parties, each line written off at once.
void slipAndWriteOffs(DemoBook& b, const QString& side, const QList<const DemoParty*>& parties, const QDate& date) {
    const QString arpId = side;
    QList<SlipLine> planned;
    for (const DemoParty* p : parties) {
        SlipLine l{p, {}, {}, side == u"1" && p->chequeDays > 0 && b.rnd.chance(40)};
        l.items = itemsUpTo(b, arpId, *p, date, Decimal(qint64(b.rnd.between(3, 12)) * 10000), l.amount);
        if (!l.items.isEmpty() && l.amount.sign() > 0) planned << l;
    }
    if (planned.isEmpty()) return;
    SlipBill slip(b.ctx, side);
    b.begin();
    slip.newSlip();
    slip.head().setValue(QStringLiteral("RP_DD"), at(date));
    slip.leaveDate();
    for (const SlipLine& pl : planned) {
        SlipTable& l = slip.lines();
        l.append();
        l.setValue(QStringLiteral("CUS_NO"), pl.party->no);
        b.require(slip.leaveParty(), QStringLiteral("slip line of ") + pl.party->no);
        if (pl.note) {
            l.setValue(QStringLiteral("CHK1_NO"), b.noteNumber(slip.noteSide));
            l.setValue(QStringLiteral("AMTN_CHK1"), pl.amount.toVariant());
            l.setValue(QStringLiteral("BACC_NO1"), pl.party->bank.isEmpty() ? QStringLiteral("B02") : pl.party->bank);
            l.setValue(QStringLiteral("END_DD1"), at(date.addDays(pl.party->chequeDays)));
        } else {
            l.setValue(QStringLiteral("BACC_NO"), side == u"1" ? b.depositAccount({}) : b.checkingAccount());
            l.setValue(QStringLiteral("AMTN_BB"), pl.amount.toVariant());
        }
        l.setValue(QStringLiteral("VOH_ID"), QStringLiteral("01"));
        l.post();
    }
    const QString kind = side == u"1" ? QStringLiteral("DR") : QStringLiteral("DP");
    b.made(slip.save(), kind, QStringLiteral("%1 slip of %2").arg(kind, date.toString(Qt::ISODate)));
    const QString rpNo = slip.head().asString(QStringLiteral("RP_NO")).trimmed();
    for (int i = 0; i < planned.size(); ++i)
        writeOff(b, side, *planned[i].party, date, planned[i].items, {{rpNo, i + 1}});
}

// The receivable and payable items of a party that both buys and sells, offset in one write-off.
void offset(DemoBook& b, const DemoParty& p, const QDate& date) {
    Decimal own, other;
    const QVector<WriteOffLine> mine = itemsUpTo(b, QStringLiteral("1"), p, date, Decimal(200000), own);
    const QVector<WriteOffLine> theirs = itemsUpTo(b, QStringLiteral("2"), p, date, Decimal(200000), other);
    if (mine.isEmpty() || theirs.isEmpty()) return;
    // The smaller side is offset in full, the other by as much.
    const Decimal amount = std::min(own, other);
    QVector<WriteOffLine> lines;
    for (const auto& [list, sign] : {std::pair{&mine, 1}, std::pair{&theirs, -1}}) {
        Decimal left = amount;
        for (WriteOffLine l : *list) {
            if (left.sign() <= 0) break;
            l.amtnCls = std::min(l.amtnCls, left);
            left = left - l.amtnCls;
            if (sign < 0) l.amtnCls = Decimal() - l.amtnCls;
            lines.push_back(l);
        }
    }
    writeOff(b, QStringLiteral("1"), p, date, lines, {});
}

}  // namespace

void MakeSlipsAndWriteOffs(DemoBook& b, int month) {
    const QDate date = b.year.day(month, 27);
    // A few domestic parties in turn, month by month.
    const auto some = [&](const QList<DemoParty>& parties, bool suppliersOnly) {
        QList<const DemoParty*> out;
        for (int i = 0; i < parties.size() && out.size() < 3; ++i) {
            const DemoParty& p = parties[(month * 7 + i * 5) % parties.size()];
            if (!p.foreign() && p.trades(date) && (!suppliersOnly || p.objId == u"2") && !out.contains(&p)) out << &p;
        }
        return out;
    };
    b.actAs(QStringLiteral("ARCLERK"));
    slipAndWriteOffs(b, QStringLiteral("1"), some(b.customers, false), date);
    b.actAs(QStringLiteral("APCLERK"));
    slipAndWriteOffs(b, QStringLiteral("2"), some(b.suppliers, true), date);
}

void MakeOffsets(DemoBook& b, int month) {
    const QDate date = b.year.day(month, 3);
    b.actAs(QStringLiteral("ARCLERK"));
    for (const DemoParty& p : b.customers)
        if (p.supplier() && p.trades(date)) offset(b, p, date);
}

}  // namespace qen::demo
