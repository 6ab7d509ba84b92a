#pragma once
// The steps of the round trip of receipts and payments on one desk, through the bill object: a
// new bill of a party with cash, bank and sometimes a note, spread over the party's items by F5
// (now and then one item written off beyond what is open, which the clerk confirms), an edit of
// its date, party, rate and amounts, a delete. The bills the steps made are in `live`.

#include <functional>
#include <stdexcept>

#include "Language.h"
#include "Prompt.h"
#include "ReceiptBillFixture.h"
#include "RoundTrip.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"
#include "receipts/WriteOffGrid.h"

namespace qen::test {

class ReceiptSteps {
public:
    // `foreign`: the party billed in dollars (with the dollar accounts C2 and B2), if any.
    ReceiptSteps(CompanyContext& ctx, ScriptedPrompter& prompts, const QString& side, std::vector<QString> parties,
                 const QString& foreign = {})
        : ctx_(ctx), prompts_(prompts), side_(side), foreign_(foreign), parties_(std::move(parties)) {
        data_ = std::make_unique<TQenAAData>(ctx);
        bill_ = std::make_unique<ReceiptBill>(ctx, *data_, side);
        bill_->options.Accn_ZS = "2203";
        bill_->options.Accn_YS = "6606";
    }

    ReceiptBill& bill() { return *bill_; }
    MSQLTable& head() { return bill_->head(); }
    QString number() { return head().asString("RP_NO").trimmed(); }

    QStringList live;
    int saved = 0;
    bool localAmounts = false, dollarAdvances = false;
    QString notePrefix = QStringLiteral("N");
    int overWriteOffs = 0;  // percent of the spreads that write one item off beyond what is open
    // An item the clerk confirmed to write off beyond what is open (QENAA 19006 answered yes).
    std::function<void(const QString& arpId, const QString& arpNo)> onConfirmed;
    // Runs just before each save, delete or generation (two desks meet there).
    std::function<void()> beforeWrite;

    // Cash, bank and sometimes a note. A dollar bill takes them in dollars (the local amounts
    // follow at the rate) unless `localAmounts`.
    QString fillAmounts(RoundTripRandom& r, const QDate& date) {
        const bool foreign = !head().asString("CUR_ID").trimmed().isEmpty();
        const bool inDollars = foreign && !localAmounts;
        const int hi = inDollars ? 35 : 250;
        Decimal cash = r.chance(70) ? r.cents(2, hi) : Decimal(0);
        const Decimal bank = r.chance(50) ? r.cents(2, hi) : Decimal(0);
        const Decimal note = r.chance(25) ? r.cents(2, hi / 2) : Decimal(0);
        if (cash.isZero() && bank.isZero() && note.isZero()) cash = r.cents(2, hi / 2);
        const QString prefix = inDollars ? "AMT_" : "AMTN_";
        head().setValue("CACC_NO", foreign ? "C2" : "C1");
        head().setValue(prefix + "BC", cash.toVariant());
        head().setValue("BACC_NO", foreign ? "B2" : "B1");
        head().setValue(prefix + "BB", bank.toVariant());
        QString noteText;
        if (!note.isZero()) {
            const QString no = notePrefix + QString::number(++notes_);
            noteText = QString(" note %1 %2").arg(no, note.toString());
            head().setValue("CHK1_NO", no);
            bill().notes[0].bank = side_ == "1" ? "BK1" : foreign ? "B2" : "B1";
            bill().notes[0].due = date.addDays(60);
        } else {
            head().setValue("CHK1_NO", QVariant());
        }
        const Decimal rate = head().asDecimal("EXC_RTO");
        head().setValue("AMTN_CHK1", (inDollars ? (note * rate).round(ctx_.record.AmtPoint) : note).toVariant());
        head().setValue("AMT_CHK1", inDollars ? note.toVariant() : QVariant());
        bill().amountsChanged();
        return QString(" cash %1 bank %2").arg(cash.toString(), bank.toString()) + noteText + (inDollars ? " in dollars" : "");
    }

    // Spreads the received amount over the items; a surplus becomes an advance or, now and then,
    // an over-receipt booked to an account.
    QString spread(RoundTripRandom& r) {
        bill().distribute();
        QString log = overWriteOff(r);
        const Decimal excess = bill().receivedTotal() - bill().grid().totals().writtenOff;
        const bool hadAdvance = head().asString("CS_ID").trimmed() == "2";
        if (excess > Decimal(0) || hadAdvance) {
            // A dollar bill takes an advance only in the op that asks for one.
            const bool foreign = !head().asString("CUR_ID").trimmed().isEmpty();
            const int choice = (foreign && !dollarAdvances) ? 1 : r.chance(80) ? 2 : 1;
            bill().chooseOverReceipt(choice);
            return log + (choice == 2 ? " advance" : " over-receipt");
        }
        return log;
    }

    QString save() {
        prompts_.shown.clear();
        const QStringList over = overWrittenItems();
        if (beforeWrite) beforeWrite();
        const bool ok = bill().save();
        if (prompts_.shown.contains(LoadFormStr(ctx_, "QENAA", 19006)) && onConfirmed)
            for (const QString& arpNo : over) onConfirmed(side_, arpNo);
        if (ok) {
            ++saved;
            return " saved " + number();
        }
        const QString why = QString(" refused %1 %2").arg(bill().lastTag()).arg(prompts_.shown.join(" / "));
        bill().cancelEdit();
        return why;
    }

    bool create(RoundTripRandom& r, QString& log, bool foreign = false) {
        const QDate date = someDate(r);
        const QString cus = foreign ? foreign_ : r.pick(parties_);
        bill().newBill();
        head().setValue("RP_DD", at(date));
        bill().leaveDate();
        head().setValue("CUS_NO", cus);
        if (!bill().leaveCustomer()) return false;
        head().setValue("VOH_ID", "01");
        log = cus + " " + date.toString(Qt::ISODate);
        if (foreign) log += newRate(r);
        log += fillAmounts(r, date);
        log += spread(r);
        log += save();
        if (!head().isEmpty() && bill().loaded().exists && !live.contains(number())) live << number();
        return true;
    }

    bool change(RoundTripRandom& r, QString& log) {
        if (live.isEmpty()) return false;
        const QString no = live.at(r.below(int(live.size())));
        if (!bill().showBill(no)) throw std::runtime_error("bill " + no.toStdString() + " is gone");
        head().edit();
        log = no;
        QDate date = head().asDateTime("RP_DD").date();
        if (r.chance(35)) {
            date = someDate(r);
            head().setValue("RP_DD", at(date));
            bill().leaveDate();
            log += " date " + date.toString(Qt::ISODate);
        }
        const bool foreign = !head().asString("CUR_ID").trimmed().isEmpty();
        if (foreign && r.chance(40)) log += newRate(r);
        if (!foreign && r.chance(30)) {
            const QString cus = r.pick(parties_);
            head().setValue("CUS_NO", cus);
            if (!bill().leaveCustomer()) {
                bill().cancelEdit();
                return false;
            }
            log += " party " + cus;
        }
        if (r.chance(60)) log += fillAmounts(r, date);
        log += spread(r);
        log += save();
        return true;
    }

    // Another rate for the dollar bill.
    QString newRate(RoundTripRandom& r) {
        const Decimal rate = r.pick(std::vector<Decimal>{D("7"), D("6.8"), D("7.1234")});
        head().setValue("EXC_RTO", rate.toVariant());
        bill().rateEdited();
        return " rate " + rate.toString();
    }

    // A delete of a bill the steps made; with `mayRefuse` a refusal is logged, else it throws.
    bool remove(RoundTripRandom& r, QString& log, bool mayRefuse = false) {
        if (live.isEmpty()) return false;
        const QString no = live.at(r.below(int(live.size())));
        log = no + removeBill(no, mayRefuse);
        return true;
    }

    // Deletes a bill the steps made; throws when it is refused unless `mayRefuse`.
    QString removeBill(const QString& no, bool mayRefuse = false) {
        if (!bill().showBill(no)) throw std::runtime_error("bill " + no.toStdString() + " is gone");
        prompts_.shown.clear();
        if (beforeWrite) beforeWrite();
        if (!bill().remove()) {
            const QString why = prompts_.shown.join(" / ");
            if (!mayRefuse) throw std::runtime_error("deleting " + no.toStdString() + " refused: " + why.toStdString());
            return " refused " + why;
        }
        live.removeAll(no);
        return " deleted";
    }

    // A new dollar bill saved with `flag` set.
    std::function<bool(RoundTripRandom&, QString&)> dollarsWith(bool& flag) {
        return [this, &flag](RoundTripRandom& r, QString& l) {
            flag = true;
            const bool did = create(r, l, true);
            flag = false;
            return did;
        };
    }

    // A date in one of the first four months of the year.
    static QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

private:
    // Now and then one item takes more than it has open, out of what the spread left over.
    QString overWriteOff(RoundTripRandom& r) {
        if (!r.chance(overWriteOffs)) return {};
        const Decimal left = bill().receivedTotal() - bill().grid().totals().writtenOff;
        DataSet& g = bill().gridTable();
        if (left <= Decimal(0) || g.isEmpty()) return {};
        const int row = r.below(g.recordCount());
        g.setRecNo(row);
        const Decimal open = g.asDecimal("AMTN") - g.asDecimal("AMTN_OTHERCLS");
        const Decimal extra = std::min(left, r.cents(1, 20));
        g.edit();
        g.setValue("AMTN_CLS", (open + extra).toVariant());
        g.post();
        bill().refreshTotals();
        return QString(" %1 takes %2 beyond its open %3").arg(g.asString("ARP_NO").trimmed(), extra.toString(), open.toString());
    }
    // The grid's lines that write off beyond what they show open.
    QStringList overWrittenItems() {
        QStringList out;
        DataSet& g = bill().gridTable();
        for (int i = 0; i < g.recordCount(); ++i) {
            const auto v = [&](const char* f) { return Decimal::fromVariant(g.rowValue(i, g.fieldIndex(f))); };
            if (!v("AMTN_CLS").isZero() && v("AMTN_UNCLS").isNegative())
                out << g.rowValue(i, g.fieldIndex("ARP_NO")).toString().trimmed();
        }
        return out;
    }

    CompanyContext& ctx_;
    ScriptedPrompter& prompts_;
    QString side_, foreign_;
    std::vector<QString> parties_;
    int notes_ = 0;
    std::unique_ptr<TQenAAData> data_;
    std::unique_ptr<ReceiptBill> bill_;
};

}  // namespace qen::test
