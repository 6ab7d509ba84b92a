// The notes through their life: at the start of each month a collection slip sends half of the
// notes falling due to the bank; the notes in hand are cashed, discounted or endorsed in the
// note hub as they fall due, a cash-in slip clears the collected ones; now and then a collected
// note is withdrawn and the withdrawal undone, a cashed note bounces. The company's own notes
// are cashed by a cashing slip at the month's end.
#include <QSqlQuery>

#include "DemoBook.h"
#include "notes/BatchSlip.h"
#include "notes/NoteChanges.h"
#include "notes/NoteEntry.h"
#include "notes/NoteHub.h"
#include "notes/Qenoutdm.h"

namespace qen::demo {

namespace {

struct HubNote {
    int row = 0;
    QString chkNo, sts;
    QDate endDd, rcvDd;
};

// The side's notes falling due in the range, as the hub lists them (by due date).
QList<HubNote> notesDue(NoteHub& hub, int side, const QDate& from, const QDate& to) {
    NoteHubFilter f;
    f.side = side;
    f.dateKind = 1;
    f.from = from;
    f.to = to;
    f.sortIndex = 1;
    hub.query(f);
    QList<HubNote> out;
    for (int r = 0; r < hub.List.recordCount(); ++r) {
        hub.List.setRecNo(r);
        out.push_back({r, hub.rowText("Chk_No"), hub.rowText("Chk_Sts"),
                       dateOf(hub.List.value(QStringLiteral("End_DD"))),
                       dateOf(hub.List.value(QStringLiteral("Rcv_DD")))});
    }
    return out;
}

// One operation on a note of the hub's list, as its dialog hands it over.
void change(DemoBook& b, NoteHub& hub, const HubNote& n, NoteOperation op, const QDate& date,
            const std::function<void(NoteChangeInput&)>& fill = {}) {
    hub.List.setRecNo(n.row);
    b.begin();
    b.require(hub.gateOpen(), QStringLiteral("note %1 in the hub").arg(n.chkNo));
    NoteChangeInput in = hub.input(op);
    in.date = date;
    in.dateText = date.toString(QStringLiteral("yyyy/MM/dd"));
    in.vohId = QStringLiteral("01");
    if (fill) fill(in);
    NoteChangeResult out;
    const QString kind = NoteOperationBillId(op, hub.chkId());
    b.made(ChangeNoteStatus(b.ctx, in, out), kind, QStringLiteral("note change %1 of %2").arg(kind, n.chkNo));
    hub.applyChange(out, {});
}

void slip(DemoBook& b, const QString& pcId, const QDate& date, const QString& account, const QStringList& notes) {
    if (notes.isEmpty()) return;
    BatchSlip s(b.ctx, pcId);
    BatchSlipHead head;
    head.pcDd = date;
    head.baccNo = account;
    head.vohId = QStringLiteral("01");
    b.begin({mrYes, mrYes, mrYes});
    const bool saved = s.save(head, notes);
    b.made(saved, QLatin1String(s.kind.series),
           QStringLiteral("batch slip %1 of %2 (message %3 %4)")
               .arg(pcId, date.toString(Qt::ISODate))
               .arg(s.lastTag())
               .arg(s.lastSet()));
}

QDate notBefore(const QDate& d, const QDate& earliest) { return d < earliest ? earliest : d; }

// A note typed into the entry field by field, as the window does; its first history row gets
// template "01".
void enterNote(DemoBook& b, NoteEntry& e, const DemoParty& p, const QDate& received, const QDate& due,
               const Decimal& amount) {
    MSQLTable& h = e.head();
    const QString what = QStringLiteral("opening note of ") + p.no;
    b.begin();
    e.newNote();
    h.setValue(QStringLiteral("CHK_NO"), b.noteNumber(e.chkId));
    e.leaveNumber({});
    h.setValue(QStringLiteral("RCV_DD"), at(received));
    e.leaveReceiptDate();
    h.setValue(QStringLiteral("END_DD"), at(due));
    e.leaveDueDate();
    h.setValue(QStringLiteral("CUS_NO"), p.no);
    b.require(e.leaveCustomer({}), what);
    if (e.receivable()) {
        h.setValue(QStringLiteral("BANK_NO"), p.bank.isEmpty() ? QStringLiteral("B02") : p.bank);
        b.require(e.leaveBank({}), what);
    } else {
        h.setValue(QStringLiteral("BACC_NO"), b.checkingAccount());
        b.require(e.leaveAccount({}), what);
    }
    h.setValue(QStringLiteral("AMT"), amount.toVariant());
    e.setOpening(true);
    MMemTable& rows = e.history();
    rows.first();
    rows.edit();
    rows.setValue(QStringLiteral("VOH_ID"), QStringLiteral("01"));
    rows.post();
    e.leaveTemplate(0, {});
    b.made(e.save(), e.receivable() ? QStringLiteral("R0") : QStringLiteral("P0"), what);
}

}  // namespace

void MakeOpeningNotes(DemoBook& b) {
    TQENOUTDATA data(b.ctx);
    // The customers' cheques in hand and the company's own cheques outstanding at the start of
    // the year, falling due in its first months.
    for (const char* chkId : {"0", "1"}) {
        const bool receivable = *chkId == '0';
        b.actAs(receivable ? QStringLiteral("ARCLERK") : QStringLiteral("APCLERK"));
        NoteEntry entry(b.ctx, data, l1(chkId));
        const QList<DemoParty>& parties = receivable ? b.customers : b.suppliers;
        int made = 0;
        for (const DemoParty& p : parties) {
            if (p.foreign() || p.chequeDays <= 0 || made >= (receivable ? 10 : 5)) continue;
            ++made;
            const QDate due = b.year.first.addDays(b.rnd.between(3, 80));
            enterNote(b, entry, p, due.addDays(-p.chequeDays), due, Decimal(qint64(b.rnd.between(8, 90)) * 1000));
        }
    }
}

void MakeNoteChanges(DemoBook& b, int month) {
    const QDate first = b.year.month(month), last = std::min(first.addMonths(1).addDays(-1), b.year.last);
    const QString bank = b.depositAccount({});
    b.actAs(QStringLiteral("CASHIER"));
    NoteHub hub(b.ctx);
    hub.userName = b.user();

    // Half of the notes in hand that fall due this month go to the bank for collection.
    QStringList toCollect;
    for (const HubNote& n : notesDue(hub, 0, first, last))
        if (n.sts == u"0" && n.rcvDd < first && b.rnd.chance(50)) toCollect << n.chkNo;
    slip(b, QStringLiteral("R1"), first, bank, toCollect);

    // The others are cashed as they fall due; the first of the month is discounted at the bank
    // before, the second endorsed to a supplier.
    int bounced = 0, withdrawn = 0, inHand = 0;
    for (const HubNote& n : notesDue(hub, 0, first, last)) {
        if (n.sts != u"0") continue;
        const QDate due = notBefore(std::min(n.endDd, last), n.rcvDd);
        const int turn = inHand++;
        if (turn == 0 || b.rnd.chance(5)) {
            change(b, hub, n, NoteOperation::Discount, notBefore(due.addDays(-20), std::max(first, n.rcvDd)),
                   [&](NoteChangeInput& in) {
                       const Decimal amount = Decimal::fromVariant(hub.List.value(QStringLiteral("AMTN")));
                       in.account = bank;
                       in.casDays = 20;
                       in.amtnDifCas = b.round(amount * Decimal(2) / Decimal(1000));
                       in.amtnCas = amount - in.amtnDifCas;
                   });
            continue;
        }
        if (turn == 1) {
            // Passed on to a supplier against a purchase bill of his.
            const QVariantList bill = Database::firstRow(
                b.ctx.orvData(),
                Sql("SELECT CUS_NO, BIL_NO FROM MF_ARP WHERE ARP_ID = '2' AND BIL_ID = 'PC' AND BIL_DD <= ? "
                    "ORDER BY BIL_DD DESC, ARP_NO",
                    {at(due)}));
            if (!bill.isEmpty()) {
                change(b, hub, n, NoteOperation::Endorse, due, [&](NoteChangeInput& in) {
                    in.ctSup = bill.at(0).toString().trimmed();
                    in.ctBilNo = bill.at(1).toString().trimmed();
                    in.ctDd = due;
                });
                continue;
            }
        }
        change(b, hub, n, NoteOperation::CashIn, due, [&](NoteChangeInput& in) { in.account = bank; });
    }

    // The collected notes: one of them withdrawn now and then (and the withdrawal undone), the
    // rest cleared by the cash-in slip of the 25th or cashed singly after it.
    const QDate slipDay = b.year.day(month, 25);
    QStringList cleared;
    for (const HubNote& n : notesDue(hub, 0, first, last)) {
        if (n.sts != u"1") continue;
        if (withdrawn++ == 0) {
            change(b, hub, n, NoteOperation::Withdraw, notBefore(n.endDd.addDays(-5), first));
            hub.List.setRecNo(n.row);
            NoteUndoResult undo;
            b.begin({mrYes, mrYes});
            b.made(UndoNoteChange(b.ctx, QStringLiteral("0"), n.chkNo, hub.rowText("Chk_Sts"), undo),
                   QStringLiteral("undo"), QStringLiteral("undo of the withdrawal of ") + n.chkNo);
            hub.applyUndo(undo);
        }
        if (n.endDd <= slipDay) cleared << n.chkNo;
    }
    slip(b, QStringLiteral("R2"), slipDay, bank, cleared);
    for (const HubNote& n : notesDue(hub, 0, first, last))
        if (n.sts == u"1")
            change(b, hub, n, NoteOperation::CashIn, notBefore(n.endDd, slipDay),
                   [&](NoteChangeInput& in) { in.account = bank; });

    // Every other month a note cashed earlier comes back unpaid and its customer owes it again.
    if (month % 2 == 1)
        for (const HubNote& n : notesDue(hub, 0, first.addMonths(-1), last))
            if (n.sts == u"7" && bounced++ == 0)
                change(b, hub, n, NoteOperation::Bounce, last, [&](NoteChangeInput& in) {
                    in.account = bank;
                    in.openItem = true;
                });

    // The company's own notes: the cashing slip of the 28th, and those due later cashed singly.
    const QDate cashDay = b.year.day(month, 28);
    QStringList paid;
    for (const HubNote& n : notesDue(hub, 1, first, last))
        if (n.sts == u"D" && n.endDd <= cashDay) paid << n.chkNo;
    slip(b, QStringLiteral("P2"), cashDay, b.checkingAccount(), paid);
    for (const HubNote& n : notesDue(hub, 1, first, last))
        if (n.sts == u"D")
            change(b, hub, n, NoteOperation::CashIn, notBefore(n.endDd, cashDay),
                   [&](NoteChangeInput& in) { in.account = b.checkingAccount(); });
}

}  // namespace qen::demo
