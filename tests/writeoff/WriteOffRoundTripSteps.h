#pragma once
// The steps of the round trip of receivable write-offs on one desk, as the window hands a bill to
// WriteOffBill: free receipt lines of a party chosen at random (those of the edited bill too),
// the party's open items listed and the received total spread over them automatically, each line
// with what the list showed open (now and then one item written off beyond that, which the clerk
// confirms), an edit, a delete. The bills the steps made are in `live`.

#include <QSqlQuery>
#include <functional>

#include "Database.h"
#include "RoundTrip.h"
#include "writeoff/Allocation.h"
#include "writeoff/WriteOffBill.h"
#include "writeoff/WriteOffLists.h"

namespace qen::test {

class WriteOffSteps {
public:
    WriteOffSteps(CompanyContext& ctx, std::vector<QString> parties) : ctx_(ctx), parties_(std::move(parties)) {}

    QStringList live;
    int saved = 0;
    QDate date = QDate(2026, 5, 10);  // the bills' date
    int overWriteOffs = 0;            // percent of the bills that write one item off beyond what is open
    std::function<void(const QString& arpId, const QString& arpNo)> onConfirmed;
    // Runs just before each save, delete or generation (two desks meet there).
    std::function<void()> beforeWrite;

    WriteOffHead head(const QString& no = {}) const {
        WriteOffHead h;
        h.clsNo = no;
        h.clsDd = date;
        h.cusNo = parties_.front();
        return h;
    }

    // Chooses free receipt lines of the party (those of the edited bill too) and spreads them over
    // its items.
    bool fill(RoundTripRandom& r, WriteOffHead& h, QString& log) {
        QVector<WriteOffReceiptRow> rows = LoadWriteOffReceipts(ctx_, "1", h.cusNo, "", "", "0");
        if (!h.clsNo.isEmpty()) rows += LoadStoredWriteOffReceipts(ctx_, "1", h.clsNo);
        QVector<WriteOffReceipt> chosen;
        for (WriteOffReceiptRow& row : rows)
            if (r.chance(40)) {
                row.chosen = true;
                chosen << WriteOffReceipt{row.rpNo, row.itm};
            }
        if (chosen.isEmpty()) return false;
        WriteOffItemQuery q;
        q.cusNo = h.cusNo;
        QVector<WriteOffGridLine> items = LoadWriteOffItems(ctx_, "1", q);
        if (!h.clsNo.isEmpty() && storedPosted(h.clsNo)) {
            // The bill's own items are open again once it is taken back: offer them at their full amount.
            QSqlQuery own = Database::exec(ctx_.orvData(), Sql("SELECT ARP_ID, ARP_NO, AMTN_CLS FROM TF_CLS WHERE RP_ID = '1' AND "
                                                               "CLS_NO = ?", {h.clsNo}));
            while (own.next())
                for (WriteOffGridLine& l : items)
                    if (l.arpId == own.value(0).toString() && l.arpNo == own.value(1).toString())
                        l.amtnOther -= Decimal::fromStored(own.value(2));
        }
        QVector<AllocationLine> in;
        for (const WriteOffGridLine& l : items) in << AllocationLine{l.amtn, l.amtnOther, l.amt, l.amtOther, l.curId, l.excRto};
        const Decimal received = ChosenReceiptTotal(rows, false);
        const auto out = AllocateWriteOff(received, {{}, Decimal(1), false, r.chance(50)}, in);
        QVector<WriteOffLine> lines;
        Decimal written;
        for (int i = 0; i < items.size(); ++i) {
            lines << WriteOffLine{items[i].arpId, items[i].opnId, items[i].arpNo, out[i].amtnCls, Decimal(),
                                  items[i].amtn - items[i].amtnOther};
            written += out[i].amtnCls;
        }
        QString over;
        if (!lines.isEmpty() && received > written && r.chance(overWriteOffs)) {
            // What the spread left over goes onto one item beyond what it showed open: the clerk
            // answers the window's question yes.
            WriteOffLine& l = lines[r.below(int(lines.size()))];
            l.amtnCls += received - written;
            if (onConfirmed) onConfirmed(l.arpId, l.arpNo);
            over = QString(" %1 takes %2 beyond its open %3").arg(l.arpNo, (received - written).toString(), l.shownOpen->toString());
        }
        WriteOffBill bill(ctx_, "1");
        if (beforeWrite) beforeWrite();
        const bool ok = bill.save(h, lines, chosen);
        log += QString(" %1 lines, %2 receipts%3: %4")
                   .arg(lines.size())
                   .arg(chosen.size())
                   .arg(over, ok ? QStringLiteral("saved") : QString::number(bill.lastTag()));
        return ok;
    }
    bool create(RoundTripRandom& r, QString& log) {
        WriteOffHead h = head();
        h.cusNo = r.pick(parties_);
        log = "new " + h.cusNo;
        if (!fill(r, h, log)) return true;
        live << h.clsNo;
        ++saved;
        log += " " + h.clsNo;
        return true;
    }
    bool change(RoundTripRandom& r, QString& log) {
        if (live.isEmpty()) return false;
        WriteOffHead h = head(live[r.below(int(live.size()))]);
        h.cusNo = Database::scalar(ctx_.orvData(), Sql("SELECT CUS_NO FROM MF_CLS WHERE RP_ID = '1' AND CLS_NO = ?", {h.clsNo}))
                      .toString()
                      .trimmed();
        log = "edit " + h.clsNo;
        fill(r, h, log);
        return true;
    }
    bool remove(RoundTripRandom& r, QString& log) {
        if (live.isEmpty()) return false;
        const QString no = live.takeAt(r.below(int(live.size())));
        log = "delete " + no;
        if (beforeWrite) beforeWrite();
        return WriteOffBill(ctx_, "1").remove(no);
    }
    // Deletes every bill the steps made.
    void clearAll(QString& log) {
        for (const QString& no : live) log += no + (WriteOffBill(ctx_, "1").remove(no) ? " " : "? ");
        live.clear();
    }

private:
    bool storedPosted(const QString& clsNo) {
        return !Database::scalar(ctx_.orvData(), Sql("SELECT CHK_MAN FROM MF_CLS WHERE RP_ID = '1' AND CLS_NO = ?", {clsNo}))
                    .toString()
                    .trimmed()
                    .isEmpty();
    }

    CompanyContext& ctx_;
    std::vector<QString> parties_;
};

}  // namespace qen::test
