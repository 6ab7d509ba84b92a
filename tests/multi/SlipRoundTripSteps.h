/*
 * Plays random desk work on one SlipBill and returns each step as log text. create and change
 * enter lines through fillCurrent and write through saveNow; remove picks a slip and hands it to
 * removeSlip. A refused save is logged and its edit cancelled, so the next step can use the same
 * bill, while a vanished slip or a refused party throws. change and remove return false when there
 * is no slip to work on.
 */
#pragma once
// The steps of the round trip of multi-party slips on one desk, through the slip object: a new
// slip of one to three lines (cash, bank, sometimes a note and an other-account row), an edit that
// drops, inserts or changes a line, a delete. The slips the steps made are in `live`.

#include <functional>
#include <stdexcept>

#include "Prompt.h"
#include "RoundTrip.h"
#include "SlipFixture.h"

namespace qen::test {

class SlipSteps {
public:
    // The parties must suit the side, as fillCurrent throws on one the slip refuses. The context
    // and the prompter are used for the whole life of the object.
    SlipSteps(CompanyContext& ctx, ScriptedPrompter& prompts, const QString& side, std::vector<QString> parties)
        : prompts_(prompts), parties_(std::move(parties)), bill_(std::make_unique<SlipBill>(ctx, side)) {}

    SlipBill& bill() { return *bill_; }
    MSQLTable& head() { return bill_->head(); }
    SlipTable& lines() { return bill_->lines(); }
    QString number() { return head().asString("RP_NO").trimmed(); }

    QStringList live;
    // Counts saves that went through, of edits as well as of new slips.
    int saved = 0;
    // Two sets of steps on one company need different prefixes, since each counts its own notes
    // from 1.
    QString notePrefix = QStringLiteral("N");
    // Runs just before each save, delete or generation (two desks meet there).
    std::function<void()> beforeWrite;

    // Cash, bank, sometimes a note and an other-account row on the current line.
    QString fillCurrent(RoundTripRandom& r, const QDate& date) {
        // The line must already be open for entry. The order of the random draws matters: moving
        // or adding one changes what a given seed plays from there on.
        SlipTable& l = lines();
        const QString cus = r.pick(parties_);
        l.setValue("CUS_NO", cus);
        if (!bill().leaveParty()) throw std::runtime_error("party refused");
        const bool foreign = !l.asString("CUR_ID").trimmed().isEmpty();
        // Keeps dollar lines near the size of the others: 30 dollars at 7 are 210.
        const int hi = foreign ? 30 : 200;
        QString log = " " + cus;
        Decimal cash = r.chance(60) ? r.cents(1, hi) : Decimal(0);
        const Decimal bank = r.chance(50) ? r.cents(1, hi) : Decimal(0);
        const Decimal note = r.chance(35) ? r.cents(1, hi) : Decimal(0);
        // A line with no amount drawn gets cash, so it is never entered empty.
        if (cash.isZero() && bank.isZero() && note.isZero()) cash = r.cents(1, hi);
        const QString pre = foreign ? "AMT_" : "AMTN_";
        l.setValue("CACC_NO", foreign ? "C2" : "C1");
        // An amount not drawn is written as null, which clears what an edited line held before.
        l.setValue(pre + "BC", cash.isZero() ? QVariant() : cash.toVariant());
        l.setValue("BACC_NO", foreign ? "B2" : "B1");
        l.setValue(pre + "BB", bank.isZero() ? QVariant() : bank.toVariant());
        // A place that is not open keeps its note, and the drawn one is dropped. An open place
        // with an old note but no new one is cleared below.
        if (!note.isZero() && bill().notePlaceOpen(1)) {
            const QString no = notePrefix + QString::number(++notes_);
            SetSlipNote(bill(), 1, no, qPrintable(note.toString()), date.addDays(45));
            log += " note " + no + " " + note.toString();
        } else if (bill().notePlaceOpen(1) && !l.asString("CHK1_NO").trimmed().isEmpty()) {
            bill().clearNotePlace(1);
        }
        l.setValue("VOH_ID", "01");
        if (foreign && r.chance(30)) {
            // The uneven rates bring rounding into play: 1.01 dollars at 7.1234 are 7.194634.
            const Decimal rate = r.pick(std::vector<Decimal>{D("7"), D("6.8"), D("7.1234")});
            l.setValue("EXC_RTO", rate.toVariant());
            log += " rate " + rate.toString();
        }
        log += QString(" cash %1 bank %2").arg(cash.toString(), bank.toString());
        l.post();
        if (r.chance(25)) {
            // The division is whole: up to 7 on a dollar line, 50 otherwise. The row carries the
            // amount in one currency and leaves the other at its default.
            const Decimal other = r.cents(1, hi / 4);
            if (!bill().setOtherRowsOfLine({{"6605", foreign ? other : Decimal(), foreign ? Decimal() : other}}))
                throw std::runtime_error("other rows refused");
            log += " other " + other.toString();
        }
        return log;
    }

    QString saveNow() {
        prompts_.shown.clear();
        if (beforeWrite) beforeWrite();
        if (bill().save()) {
            ++saved;
            return " saved " + number();
        }
        // Tag and messages are gathered before the entry is given up.
        const QString why = QString(" refused %1 %2").arg(bill().lastTag()).arg(prompts_.shown.join(" / "));
        bill().cancelEdit();
        return why;
    }

    bool create(RoundTripRandom& r, QString& log) {
        const QDate date = someDate(r);
        bill().newSlip();
        head().setValue("RP_DD", at(date));
        bill().leaveDate();
        log = date.toString(Qt::ISODate);
        const int n = 1 + r.below(3);
        for (int i = 0; i < n; ++i) {
            lines().append();
            log += fillCurrent(r, date);
        }
        log += saveNow();
        // A refused slip must not get in, because later steps throw when they cannot show a number
        // from here.
        if (bill().isStored() && !live.contains(number())) live << number();
        return true;
    }

    bool change(RoundTripRandom& r, QString& log) {
        if (live.isEmpty()) return false;
        const QString no = live.at(r.below(int(live.size())));
        if (!bill().showSlip(no)) throw std::runtime_error("slip " + no.toStdString() + " is gone");
        log = no;
        QDate date = head().asDateTime("RP_DD").date();
        head().edit();
        if (r.chance(35)) {
            date = someDate(r);
            head().setValue("RP_DD", at(date));
            bill().leaveDate();
            log += " date " + date.toString(Qt::ISODate);
        }
        SlipTable& l = lines();
        // 0 removes a line, 1 inserts one, 2 and 3 change one. A slip of a single line drawn for
        // removal is changed instead, so it keeps a line.
        const int what = r.below(4);
        // The grid refuses (with its message) a line added or removed while a write-off names
        // the slip's lines.
        const auto refused = [&](const std::function<void()>& change) {
            prompts_.shown.clear();
            try {
                change();
                return false;
            } catch (const EAbort&) {
                log += " refused " + prompts_.shown.join(" / ");
                // Gives up the whole edit, including a new date set above; the step still counts
                // as done.
                bill().cancelEdit();
                return true;
            }
        };
        if (what == 0 && l.recordCount() > 1) {
            const int at = r.below(l.recordCount());
            l.setRecNo(at);
            // Place 1 is the one these steps fill, so it is the one checked. A line that may not
            // go is left, and the slip is saved without a line change.
            if (!bill().lineLocked() && bill().notePlaceOpen(1)) {
                if (refused([&] { l.remove(); })) return true;
                log += QString(" line %1 removed").arg(at + 1);
            }
        } else if (what == 1) {
            // One more position than there are lines: with two lines, 0 and 1 insert before a line
            // and 2 appends.
            const int at = r.below(l.recordCount() + 1);
            if (refused([&] {
                    if (at < l.recordCount()) {
                        l.setRecNo(at);
                        l.insert();
                    } else {
                        l.append();
                    }
                }))
                return true;
            log += QString(" line inserted at %1").arg(at + 1) + fillCurrent(r, date);
        } else {
            l.setRecNo(r.below(l.recordCount()));
            l.edit();
            log += QString(" line %1").arg(l.recNo() + 1) + fillCurrent(r, date);
        }
        log += saveNow();
        return true;
    }

    // A delete of a bill the steps made; with `mayRefuse` a refusal is logged, else it throws.
    bool remove(RoundTripRandom& r, QString& log, bool mayRefuse = false) {
        if (live.isEmpty()) return false;
        const QString no = live.at(r.below(int(live.size())));
        log = no + removeSlip(no, mayRefuse);
        return true;
    }

    // Deletes a slip the steps made; throws when it is refused unless `mayRefuse`.
    QString removeSlip(const QString& no, bool mayRefuse = false) {
        if (!bill().showSlip(no)) throw std::runtime_error("slip " + no.toStdString() + " is gone");
        prompts_.shown.clear();
        if (beforeWrite) beforeWrite();
        if (!bill().remove()) {
            const QString why = QString("%1 %2").arg(bill().lastTag()).arg(prompts_.shown.join(" / "));
            // Clearing up relies on this: a slip that cannot be deleted ends the run instead of
            // staying behind.
            if (!mayRefuse) throw std::runtime_error("deleting " + no.toStdString() + " refused: " + why.toStdString());
            return " refused " + why;
        }
        // Shortens the list once the delete has succeeded, so a caller going through all slips
        // walks a copy of it.
        live.removeAll(no);
        return " deleted";
    }

    // January to April 2026, with days up to 28 so that each month has the date.
    static QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

private:
    ScriptedPrompter& prompts_;
    std::vector<QString> parties_;
    // Never set back, so a note number is not reused, even after a refused save.
    int notes_ = 0;
    std::unique_ptr<SlipBill> bill_;
};

}  // namespace qen::test
