#pragma once
// The steps of the round trip of cheque issuing worksheets (payments of payables) and batch issues
// on one desk, through their objects: a new sheet of one to three lines of one or two suppliers
// (each supplier's lines one cheque), an edit of a line's amount and the date, the generation of
// a worksheet's payments, a delete. The sheets the steps made are in `live`.

#include <QHash>
#include <list>
#include <functional>
#include <stdexcept>

#include "ChequeFixture.h"
#include "RoundTrip.h"

namespace qen::test {

class ChequeSteps {
public:
    // A worksheet pays `items` (supplier, payable); a batch issue only writes notes to the suppliers.
    ChequeSteps(CompanyContext& ctx, ScriptedPrompter& prompts, bool worksheet,
                std::vector<std::pair<QString, QString>> items)
        : prompts_(prompts), worksheet_(worksheet), items_(std::move(items)) {
        if (worksheet) sheet_ = std::make_unique<ChequeSheet>(ctx);
        else batch_ = std::make_unique<IssueBatch>(ctx);
    }

    IssueSheet& bill() { return worksheet_ ? static_cast<IssueSheet&>(*sheet_) : *batch_; }
    QStringList live;
    int saved = 0;
    QString numberPrefix;  // before the cheque numbers (C or N and a count)
    // Runs just before each save, delete or generation (two desks meet there).
    std::function<void()> beforeWrite;
    // A sheet one of whose cheques moved on is not deleted: its delete would leave that cheque's
    // payment, which no window deletes then.
    bool keepMovedOn = false;

    // One to three lines of one or two suppliers, each supplier's lines one cheque.
    QString fill(RoundTripRandom& r) {
        std::vector<ChequeTest::Line> lines;
        QHash<QString, QString> numbers;
        QString log;
        const int n = 1 + r.below(3);
        for (int i = 0; i < n; ++i) {
            const auto& [cus, arp] = r.pick(items_);
            if (!numbers.contains(cus)) numbers[cus] = QString("%1%2%3").arg(numberPrefix, worksheet_ ? "C" : "N").arg(++numbers_);
            amounts_.push_back(r.cents(1, 90).toString().toLatin1());
            ChequeTest::Line l{cus, amounts_.back().constData(), numbers[cus], kDue, true, worksheet_ ? arp : QString()};
            lines.push_back(l);
            log += QString(" %1 %2 %3").arg(cus, l.amount, l.chkNo);
        }
        ChequeTest::typeLines(bill(), lines);
        return log;
    }
    QString saveNow() {
        prompts_.shown.clear();
        prompts_.answers = {mrYes};
        if (beforeWrite) beforeWrite();
        if (bill().save()) {
            ++saved;
            return " saved " + bill().shownNumber();
        }
        const QString why = QString(" refused %1 %2").arg(bill().lastTag()).arg(prompts_.shown.join(" / "));
        bill().cancelEdit();
        return why;
    }
    bool create(RoundTripRandom& r, QString& log) {
        ChequeTest::typeHead(bill());
        const QDate date = someDate(r);
        bill().head().setValue(bill().kind.dateField, at(date));
        bill().leaveDate();
        log = date.toString(Qt::ISODate) + fill(r);
        log += saveNow();
        if (bill().isStored() && !live.contains(bill().shownNumber())) live << bill().shownNumber();
        return true;
    }
    bool change(RoundTripRandom& r, QString& log) {
        if (live.isEmpty()) return false;
        const QString no = live.at(r.below(int(live.size())));
        if (!bill().showSheet(no)) throw std::runtime_error("sheet " + no.toStdString() + " is gone");
        log = no;
        IssueLines& l = bill().lines();
        const int row = r.below(l.recordCount());
        l.setRecNo(row);
        l.edit();
        const Decimal amt = r.cents(1, 90);
        l.setValue("AMTN", amt.toVariant());
        l.post();
        log += QString(" line %1 amount %2").arg(row + 1).arg(amt.toString());
        if (r.chance(30)) {
            const QDate date = someDate(r);
            bill().head().setValue(bill().kind.dateField, at(date));
            log += " date " + date.toString(Qt::ISODate);
        }
        log += saveNow();
        return true;
    }
    bool generate(RoundTripRandom& r, QString& log) {
        if (!worksheet_ || live.isEmpty()) return false;
        const QString no = live.at(r.below(int(live.size())));
        if (!sheet_->showSheet(no)) throw std::runtime_error("sheet " + no.toStdString() + " is gone");
        prompts_.shown.clear();
        prompts_.answers = {mrYes, mrYes};  // generate; rebuild the sheet's voucher
        if (beforeWrite) beforeWrite();
        log = no + (sheet_->generate() ? " generated" : " refused " + prompts_.shown.join(" / "));
        return true;
    }
    // Deletes a sheet the steps made; throws when it is refused unless `mayRefuse`.
    QString removeSheet(const QString& no, bool mayRefuse = false) {
        if (!bill().showSheet(no)) throw std::runtime_error("sheet " + no.toStdString() + " is gone");
        prompts_.shown.clear();
        prompts_.answers = {mrYes, mrYes, mrYes};
        if (beforeWrite) beforeWrite();
        if (!bill().remove()) {
            const QString why = prompts_.shown.join(" / ");
            if (!mayRefuse) throw std::runtime_error("deleting " + no.toStdString() + " refused: " + why.toStdString());
            return " refused " + why;
        }
        live.removeAll(no);
        return " deleted";
    }
    // A delete of a bill the steps made; with `mayRefuse` a refusal is logged, else it throws.
    bool remove(RoundTripRandom& r, QString& log, bool mayRefuse = false) {
        if (live.isEmpty()) return false;
        const QString no = live.at(r.below(int(live.size())));
        if (keepMovedOn && movedOn(no)) {
            log = no + " kept: a cheque of it moved on";
            return true;
        }
        log = no + removeSheet(no, mayRefuse);
        return true;
    }

    bool movedOn(const QString& no) {
        if (!bill().showSheet(no)) throw std::runtime_error("sheet " + no.toStdString() + " is gone");
        for (int i = 0; i < bill().lines().recordCount(); ++i)
            if (bill().lineLocked(i)) return true;
        return false;
    }

    static QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

private:
    ScriptedPrompter& prompts_;
    bool worksheet_;
    std::vector<std::pair<QString, QString>> items_;
    std::unique_ptr<ChequeSheet> sheet_;
    std::unique_ptr<IssueBatch> batch_;
    int numbers_ = 0;
    std::list<QByteArray> amounts_;
};

}  // namespace qen::test
