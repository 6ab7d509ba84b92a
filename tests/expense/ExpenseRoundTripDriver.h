#pragma once
// The random driver of the round trip of the expense, income and opening bills: new bills of one
// to three lines, edits of the date, the lines and their parties, dropped and added lines,
// deletes and approval flows switched on and off, all through the bill object. A test supplies
// its bills and what follows a typed or edited line.
#include "ExpenseBillFixture.h"
#include "RoundTrip.h"

namespace qen::test {

template <class Base>
class ExpenseRoundTripDriver : public Base {
protected:
    virtual ExpenseBill& bill(const QString& bilId) = 0;
    // What follows a new line or the edit of a line (a payment at once ...), for the log.
    virtual QString afterLineTyped(RoundTripRandom&, ExpenseBill&) { return {}; }
    virtual QString afterLineEdit(RoundTripRandom&, ExpenseBill&) { return {}; }
    // A new bill's head before its lines.
    virtual void startBill(ExpenseBill&) {}
    static QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

    QString typeLine(RoundTripRandom& r, ExpenseBill& b) {
        // One line: item, party, tax kind and amount, sometimes the invoice of the line before or a
        // new one, a batch on the expense side.
        const bool income = b.kind.bilId == "ER";
        const QString party = income ? r.pick(std::vector<QString>{"K1", "K2", "K3"}) : r.pick(std::vector<QString>{"S1", "S2", "S3"});
        const QString tax = QString::number(1 + r.below(3));
        const Decimal amt = r.cents(5, 300);
        b.appendLine();
        DataSet& l = b.lines();
        l.setValue("IDX_NO", income ? "R1" : r.pick(std::vector<QString>{"E1", "E2"}));
        l.setValue("CUS_NO", party);
        l.setValue("TAX_ID", tax);
        l.setValue("AMT", amt.toVariant());
        QString log = QString(" [%1 %2 tax %3 %4").arg(l.asString("ITM"), party, tax, amt.toString());
        if (r.chance(shareInvoice_) && l.recordCount() > 1) {
            // The invoice of the line before when they agree.
            const int prev = l.recordCount() - 2;
            const auto v = [&](const char* f) { return l.rowValue(prev, l.fieldIndex(f)).toString().trimmed(); };
            if (v("CUS_NO") == party && v("TAX_ID") == tax && !v("INV_NO").isEmpty()) {
                l.setValue("INV_NO", v("INV_NO"));
                log += " inv " + v("INV_NO");
            }
        } else if (r.chance(30)) {
            l.setValue("INV_NO", invoicePrefix_ + QString::number(++invoices_));
            log += " inv " + l.asString("INV_NO");
        }
        if (!income && r.chance(40)) {
            l.setValue("BAT_NO", r.pick(std::vector<QString>{"B01", "B02"}));
            log += " batch " + l.asString("BAT_NO");
        }
        l.post();
        log += afterLineTyped(r, b);
        return log + "]";
    }

    // Part of the current line paid at once (cash, now and then part of it by a note), or, on a
    // line paid before, sometimes nothing paid now.
    QString payAtOnce(RoundTripRandom& r, ExpenseBill& b) {
        DataSet& l = b.lines();
        if (!r.chance(40)) {
            if (!l.asDecimal("AMT_RP").isZero() && r.chance(50)) {
                b.takePayment(PayParams{});  // paid at once no more
                return " pays nothing now";
            }
            return {};
        }
        PayParams p = b.paymentParams();
        const Decimal due = p.AmountDue.round(2);
        const bool dollars = !l.asString("CUR_ID").trimmed().isEmpty();
        p.CashAmt = r.chance(50) ? due : (due * r.cents(1, 99) / Decimal(100)).round(2);
        p.CashAcc = dollars ? "C2" : "C1";
        p.BankAmt = Decimal(0);
        p.NoteAmt = Decimal(0);
        p.BankAcc.clear();
        if (!dollars && r.chance(30)) {
            p.NoteAmt = (p.CashAmt * D("0.4")).round(2);
            p.CashAmt = p.CashAmt - p.NoteAmt;
            p.NoteNo = notePrefix_ + QString::number(++notes_);
            p.NoteBank = b.kind.bilId == "ER" ? "BK1" : "B1";
            p.NoteDueDate = kBillDate.addDays(30);
        }
        b.takePayment(p);
        return QString(" pays %1 + note %2").arg(p.CashAmt.toString(), p.NoteAmt.toString());
    }

    QString save(ExpenseBill& b) {
        this->prompts_.shown.clear();
        if (b.save()) {
            ++saved_;
            return " saved " + b.head().asString("EP_NO").trimmed();
        }
        const QString why = QString(" refused %1 %2").arg(b.lastTag()).arg(this->prompts_.shown.join(" / "));
        b.cancelEdit();
        return why;
    }

    bool create(RoundTripRandom& r, QString& log) {
        const QString bilId = r.chance(50) ? QStringLiteral("EP") : QStringLiteral("ER");
        ExpenseBill& b = bill(bilId);
        b.newBill();
        const QDate date = someDate(r);
        b.head().setValue("EP_DD", QDateTime(date, QTime(0, 0)));
        b.leaveDate();
        startBill(b);
        log = bilId + " " + date.toString(Qt::ISODate);
        const int n = 1 + r.below(3);
        for (int i = 0; i < n; ++i) log += typeLine(r, b);
        log += save(b);
        if (b.loaded() && !live_.contains(bilId + b.storedNo())) live_ << bilId + b.storedNo();
        return true;
    }

    bool change(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString key = live_.at(r.below(int(live_.size())));
        ExpenseBill& b = bill(key.left(2));
        if (!b.showBill(key.mid(2))) throw std::runtime_error("bill " + key.toStdString() + " is gone");
        log = key;
        b.editHead();
        if (r.chance(35)) {
            const QDate date = someDate(r);
            b.head().setValue("EP_DD", QDateTime(date, QTime(0, 0)));
            log += " date " + date.toString(Qt::ISODate);
        }
        DataSet& l = b.lines();
        if (r.chance(30) && l.recordCount() > 1) {
            l.setRecNo(r.below(l.recordCount()));
            log += " drops line " + l.asString("ITM");
            try {
                b.deleteLine();
            } catch (const EAbort&) {
                log += " (refused: its item was paid otherwise)";  // as the grid keeps the line
            }
        }
        if (r.chance(50) && !l.isEmpty()) {
            l.setRecNo(r.below(l.recordCount()));
            l.edit();
            const Decimal amt = r.cents(5, 300);
            l.setValue("AMT", amt.toVariant());
            log += " line " + l.asString("ITM") + " " + amt.toString();
            if (r.chance(30) && (partyOnInvoiceLines_ || l.asString("INV_NO").trimmed().isEmpty())) {
                const QString party = b.kind.bilId == "ER" ? r.pick(std::vector<QString>{"K1", "K2"})
                                                          : r.pick(std::vector<QString>{"S1", "S2"});
                l.setValue("CUS_NO", party);
                log += " party " + party;
            }
            l.post();
            log += afterLineEdit(r, b);
        }
        if (r.chance(30)) log += typeLine(r, b);
        log += save(b);
        return true;
    }

    // Deletes a bill of `live_`; throws when it is refused unless `mayRefuse`.
    QString removeBill(const QString& key, bool mayRefuse = false) {
        ExpenseBill& b = bill(key.left(2));
        if (!b.showBill(key.mid(2))) throw std::runtime_error("bill " + key.toStdString() + " is gone");
        this->prompts_.shown.clear();
        if (!b.remove()) {
            const QString why = this->prompts_.shown.join(" / ");
            if (!mayRefuse) throw std::runtime_error("deleting " + key.toStdString() + " refused: " + why.toStdString());
            return " refused " + why;
        }
        live_.removeAll(key);
        return " deleted";
    }

    bool remove(RoundTripRandom& r, QString& log, bool mayRefuse = false) {
        if (live_.isEmpty()) return false;
        const QString key = live_.at(r.below(int(live_.size())));
        log = key + removeBill(key, mayRefuse);
        return true;
    }

    bool switchFlow(RoundTripRandom& r, QString& log) {
        const QString bilId = r.chance(50) ? flowKinds_[0] : flowKinds_[1];
        if (this->count("SH_USR", Sql("BIL_ID = ?", {bilId})) == 0) this->addApprovalFlow(this->ctx().record.UserName, bilId);
        else this->company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {bilId}));
        log = bilId + (this->count("SH_USR", Sql("BIL_ID = ?", {bilId})) ? " approval flow on" : " approval flow off");
        return true;
    }

    RoundTripDriver driver(const QString& kind, const RoundTripTables& own) {
        RoundTripDriver d;
        d.kind = kind;
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        d.tables += own;
        d.db = this->company().orv();
        d.ops = {
            {"save", 4, [this](RoundTripRandom& r, QString& l) { return create(r, l); }, {}},
            {"edit", 5, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return remove(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        d.start = [this] {
            live_.clear();
            this->company().exec(Sql("DELETE FROM SH_USR"));
        };
        d.clearAll = [this](QString& l) {
            const QStringList all = live_;
            for (const QString& key : all) l += key + removeBill(key) + " ";
        };
        return d;
    }

    QStringList live_;
    QStringList flowKinds_{QStringLiteral("EP"), QStringLiteral("ER")};  // the approval kinds switched
    bool partyOnInvoiceLines_ = true;  // an edit may change the party of a line with an invoice
    int shareInvoice_ = 25;  // percent of new lines that take the invoice of the line before
    QString invoicePrefix_ = QStringLiteral("IV");
    QString notePrefix_ = QStringLiteral("N");
    int saved_ = 0, invoices_ = 0, notes_ = 0;
};

}  // namespace qen::test
