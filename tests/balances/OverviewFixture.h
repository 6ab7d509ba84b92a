/*
 * Fills a test company with bills and, for the kinds of entry that change what a customer owes,
 * keeps a second tally to check reports against. The helpers write straight to the tables; owed()
 * and settle() also add to an in-memory map by side, customer and month. writeSarp() moves that
 * map into SARP, and sarpBalances() reads it back, so it must be called in between. Items entered
 * with the inherited item(), and lines entered with line() or use(), are not tallied, so a test
 * that compares with SARP has to use owed() and settle(). A separate progress sink lets a test
 * cancel a run at a chosen step.
 */
#pragma once
// The balances' company with the bills the overviews and the statement read: receipt and
// payment lines with their heads (advances, uses, refunds, notes), write-off lines that name
// their customer and item, batch write-offs with heads, fax remittances, and the monthly figures
// of SARP kept beside them as the independent record of what each customer owes.

#include <QMap>

#include "SqlDataSets.h"

#include "BalanceFixture.h"

namespace qen::test {

class OverviewTest : public BalanceTest {
protected:
    // A receipt (rp "1") or payment (rp "2") line with its head.
    struct Line {
        QString rp = "1", no;
        int itm = 1;
        QString cus = "C1", usr = "S1";
        QDate dd;
        // A line is approved by BOSS unless a test sets chk to an empty string, which is stored as
        // NULL.
        QString dep, chk = "BOSS", cur, rate;
        QString bc, bb, irp, arp, chk1, chk2, amtBb, amtChk1, amtChk2;
        QString chk1No, chk2No;
        // The tests set irpId to "T" on a line that brings in an advance and rtId to "T" on one
        // that refunds it.
        QString irpId, rtId, multi, clsNo, clsId, amtnCls;
    };
    // Turns an empty string into NULL, so a field that a test leaves out is stored as absent.
    static QVariant opt(const QString& v) { return v.isEmpty() ? QVariant() : QVariant(v); }
    // An empty amount is NULL, while "0" is stored as a real zero.
    static QVariant optMoney(const QString& v) { return v.isEmpty() ? QVariant() : money(v); }

    // Writes the head only if the bill has none yet, so several lines can share one bill. The
    // first call fixes its date, department and approver; later values are ignored. The bill's
    // side and number are bound a second time for the NOT EXISTS part.
    void head(const QString& rp, const QString& no, const QDate& dd, const QString& chk, const QString& usr, const QString& dep) {
        company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, USR_NO, DEP, CHK_MAN) SELECT ?, ?, ?, ?, ?, ? WHERE NOT EXISTS "
                           "(SELECT 1 FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?)",
                           {rp, no, day(dd), opt(usr), opt(dep), opt(chk), rp, no}));
    }
    // Date, user, department and approver go into both head and line. Values are bound by
    // position, so the columns, the question marks and the list must change together.
    void line(const Line& l) {
        head(l.rp, l.no, l.dd, l.chk, l.usr, l.dep);
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, DEP, USR_NO, CUR_ID, EXC_RTO, AMTN_BC, AMTN_BB, "
                           "AMT_BB, AMTN_IRP, AMTN_ARP, AMTN_CHK1, AMTN_CHK2, AMT_CHK1, AMT_CHK2, CHK1_NO, CHK2_NO, IRP_ID, RT_ID, "
                           "ISMULTCUS, CLS_NO, CLS_ID, AMTN_CLS, CHK_MAN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, ?)",
                           {l.rp, l.no, l.itm, day(l.dd), l.cus, opt(l.dep), opt(l.usr), opt(l.cur), optMoney(l.rate), optMoney(l.bc),
                            optMoney(l.bb), optMoney(l.amtBb), optMoney(l.irp), optMoney(l.arp), optMoney(l.chk1), optMoney(l.chk2),
                            optMoney(l.amtChk1), optMoney(l.amtChk2), opt(l.chk1No), opt(l.chk2No), opt(l.irpId), opt(l.rtId),
                            opt(l.multi), opt(l.clsNo), opt(l.clsId), optMoney(l.amtnCls), opt(l.chk)}));
    }
    // A line `itm` of bill (rp, no) drawing `amtn` on the advance line (irpNo, irpItm).
    void use(const QString& rp, const QString& no, int itm, const QString& irpNo, int irpItm, const QString& amtn) {
        // The advance is named by number and line alone, without its side. That lets payment F1 of
        // side "2" refund receipt AD1 of side "1". The bill itself has to be written with line().
        company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES (?, ?, ?, ?, ?, ?)",
                           {rp, no, itm, irpNo, irpItm, money(amtn)}));
    }

    // An open item that SARP counts too.
    void owed(const Item& i) {
        item(i);
        sarp(i.side, i.cus, i.bilDd, Decimal::fromString(i.amtn), Decimal());
    }
    enum class Settlement { Receipt, Offset, Batch };
    // `amtn` settled on item (side, opn, arpNo) of customer `cus` by a line of the kind.
    void settle(Settlement kind, const QString& side, const QString& rpNo, const QString& arpNo, const QString& opn, const QDate& dd,
                const QString& amtn, const QString& cus = "C1", const QString& chk = "BOSS") {
        // `side` is the side of the item being settled. An offset is booked on the opposite one:
        // settling a receivable item "1" by offset writes a bill with RP_ID "2".
        const QString other = side == "1" ? "2" : "1";
        switch (kind) {
        case Settlement::Receipt:
            head(side, rpNo, dd, chk, "S1", {});
            company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS, SAL_NO) "
                               "VALUES (?, ?, 1, 1, ?, ?, ?, ?, ?, 'S1')",
                               {side, rpNo, arpNo, opn, cus, day(dd), money(amtn)}));
            break;
        case Settlement::Offset:
            head(other, rpNo, dd, chk, "S1", {});
            company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, CUS_NO, RP_DD, AMTN_CLS, SAL_NO) "
                               "VALUES (?, ?, 1, ?, ?, ?, ?, ?, 'S1')",
                               {other, rpNo, arpNo, opn, cus, day(dd), money(amtn)}));
            break;
        case Settlement::Batch:
            // Batch heads have their own table and are inserted without a check for an existing
            // one, unlike head().
            company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, USR_NO, CHK_MAN) VALUES (?, ?, ?, ?, 'S1', ?)",
                               {side, rpNo, day(dd), cus, opt(chk)}));
            company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CUS_NO, CLS_DD, AMTN_CLS, SAL_NO) "
                               "VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, 'S1')",
                               {side, rpNo, side, opn, arpNo, cus, day(dd), money(amtn)}));
            break;
        }
        // Counted on the item's side for an offset too, in the month of the settlement and not
        // that of the item.
        sarp(side, cus, dd, Decimal(), Decimal::fromString(amtn));
    }
    // Adds to the figures under a key such as "1|C1|2026|3". A missing date goes to year 0, month
    // 0. The key is split at "|" again later, so a customer code must not contain that character.
    void sarp(const QString& side, const QString& cus, const QDate& dd, const Decimal& raised, const Decimal& settled) {
        auto& s = sarp_[side + "|" + cus + "|" + QString::number(dd.isValid() ? dd.year() : 0) + "|" +
                        QString::number(dd.isValid() ? dd.month() : 0)];
        s.first += raised;
        s.second += settled;
    }
    // The key holds side, customer, year, month, while the insert wants the year before the
    // customer; hence k[2] comes before k[1].
    void writeSarp() {
        for (auto it = sarp_.cbegin(); it != sarp_.cend(); ++it) {
            const QStringList k = it.key().split('|');
            company().exec(Sql("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_ARP, AMTN_CLS) VALUES (?, ?, ?, ?, '', ?, ?)",
                               {k[0], k[2].toInt(), k[1], k[3].toInt(), QVariant::fromValue(it.value().first),
                                QVariant::fromValue(it.value().second)}));
        }
        // Emptied so that a second call does not write the same figures again.
        sarp_.clear();
    }
    // What SARP says each customer of the side owes.
    QMap<QString, Decimal> sarpBalances(const QString& side) {
        QMap<QString, Decimal> out;
        MQuery q(ctx().orvDataName());
        q.setSql(Sql("SELECT CUS_NO, AMTN_ARP, AMTN_CLS FROM SARP WHERE ARP_ID = ?", {side}));
        q.setFieldType("AMTN_ARP", FieldType::Decimal);
        q.setFieldType("AMTN_CLS", FieldType::Decimal);
        // Adds raised less settled over all months: a month with 100 raised and 40 settled adds 60
        // to its customer.
        q.forEachRow([&](const DataSet& r) {
            out[r.value(0).toString()] += Decimal::fromVariant(r.value(1)) - Decimal::fromVariant(r.value(2));
        });
        return out;
    }

    // Amounts raised (first) and settled (second) that are not yet written to SARP.
    QMap<QString, std::pair<Decimal, Decimal>> sarp_;
};

// Cancels once a progress text holds `needle`.
struct CancelAt : ProgressSink {
    explicit CancelAt(QString n) : needle(std::move(n)) {}
    void setMaximum(int) override {}
    void setPosition(int) override {}
    // Once found, the hit stays set, so later texts without the needle do not take the
    // cancellation back.
    void setText(const QString& t) override { hit = hit || t.contains(needle); }
    bool cancelled() const override { return hit; }
    QString needle;
    bool hit = false;
};

}  // namespace qen::test
