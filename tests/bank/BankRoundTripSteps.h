#pragma once
// The steps of the round trip of deposit/withdrawal documents on one desk, through the document
// object: a new document on an account with one to three lines (in or out, on account 6601),
// now and then an opening one, an edit of its date, account, a line's amount, a dropped or an
// added line, a delete. The documents the steps made are in `live`.

#include <functional>
#include <stdexcept>

#include "../posting/PostingFixture.h"
#include "Prompt.h"
#include "RoundTrip.h"
#include "bank/BankDocument.h"
#include "bank/QenOutBankData.h"

namespace qen::test {

// Saves the shown document (its questions answered no) and keeps its number in `live`; for the log.
inline QString SaveBankDocument(BankDocument& d, ScriptedPrompter& prompts, QStringList& live, int& saved) {
    prompts.shown.clear();
    prompts.answers = {mrNo, mrNo, mrNo};
    if (d.save()) {
        ++saved;
        const QString no = d.head().asString("BB_NO").trimmed();
        if (!live.contains(no)) live << no;
        return " saved " + no;
    }
    const QString why = QString(" refused %1 %2").arg(d.lastTag()).arg(prompts.shown.join(" / "));
    d.cancelEdit();
    return why;
}

// Deletes the document `bb` of `live`; throws when it is refused unless `mayRefuse`.
inline QString RemoveBankDocument(BankDocument& d, ScriptedPrompter& prompts, QStringList& live, const QString& bb,
                                  bool mayRefuse = false) {
    if (!d.showDocument(bb)) throw std::runtime_error("document " + bb.toStdString() + " is gone");
    prompts.shown.clear();
    prompts.answers = {mrYes, mrYes};
    if (!d.remove()) {
        const QString why = prompts.shown.join(" / ");
        if (!mayRefuse) throw std::runtime_error("deleting " + bb.toStdString() + " refused: " + why.toStdString());
        return " refused " + why;
    }
    live.removeAll(bb);
    return " deleted";
}

class DepositSteps {
public:
    DepositSteps(CompanyContext& ctx, ScriptedPrompter& prompts)
        : prompts_(prompts), data_(std::make_unique<TQenOutBankData>(ctx)),
          doc_(std::make_unique<BankDocument>(ctx, *data_, "BT")) {}

    BankDocument& doc() { return *doc_; }
    QStringList live;
    int saved = 0;
    std::vector<const char*> accounts{"C1", "B1", "B3"};  // of a new document
    std::vector<const char*> editAccounts{"C1", "B1"};    // an edit may move a document to
    int openings = 15;                                    // percent of new documents that are opening ones
    // Before the lines of a new document (the claims it takes over); for the log.
    std::function<QString(RoundTripRandom&, const char* account)> beforeLines;
    // Runs just before each save, delete or generation (two desks meet there).
    std::function<void()> beforeWrite;

    static QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

    QString saveDoc() {
        if (beforeWrite) beforeWrite();
        return SaveBankDocument(doc(), prompts_, live, saved);
    }

    QString depositLines(RoundTripRandom& r) {
        QString log;
        const int n = 1 + r.below(3);
        for (int i = 0; i < n; ++i) {
            const char* add = r.chance(50) ? "+" : "-";
            const Decimal amt = r.cents(1, 300);
            DataSet& l = doc().lines();
            l.append();
            l.setValue("ADD_ID", add);
            l.setValue("ACC_NO", "6601");
            if (!doc().head().asString("CUR_ID").trimmed().isEmpty()) l.setValue("AMT", amt.toVariant());
            else l.setValue("AMTN", amt.toVariant());
            l.post();
            log += QString(" %1%2").arg(add, amt.toString());
        }
        return log;
    }

    bool create(RoundTripRandom& r, QString& log) {
        const QDate date = someDate(r);
        const char* acc = r.pick(accounts);
        doc().newDocument();
        doc().head().setValue("BB_DD", at(date));
        doc().leaveDate();
        doc().head().setValue("BACC_NO", acc);
        if (!doc().leaveAccount({})) throw std::runtime_error(std::string("account refused: ") + acc);
        log = QString("%1 %2").arg(acc, date.toString(Qt::ISODate));
        if (r.chance(openings)) {
            doc().head().setValue("OPN_ID", "T");
            log += " opening";
        }
        if (beforeLines) log += beforeLines(r, acc);
        if (doc().lines().isEmpty()) log += depositLines(r);
        log += saveDoc();
        return true;
    }

    bool change(RoundTripRandom& r, QString& log) {
        if (live.isEmpty()) return false;
        const QString bb = live.at(r.below(int(live.size())));
        if (!doc().showDocument(bb)) throw std::runtime_error("document " + bb.toStdString() + " is gone");
        doc().editHead();
        log = bb;
        if (r.chance(35)) {
            const QDate date = someDate(r);
            doc().head().setValue("BB_DD", at(date));
            log += " date " + date.toString(Qt::ISODate);
        }
        if (r.chance(20)) {
            const QString before = doc().head().asString("BACC_NO").trimmed();
            const char* acc = r.pick(editAccounts);
            doc().head().setValue("BACC_NO", acc);
            doc().leaveAccount(before);
            log += QString(" account ") + acc;
        }
        DataSet& l = doc().lines();
        if (r.chance(40) && !l.isEmpty()) {
            l.setRecNo(r.below(l.recordCount()));
            if (l.asString("IMPORTED").trimmed() != "T") {
                const Decimal amt = r.cents(1, 300);
                l.setValue(l.asString("CUR_ID").trimmed().isEmpty() ? "AMTN" : "AMT", amt.toVariant());
                l.post();
                log += " amount " + amt.toString();
            }
        }
        if (r.chance(20) && l.recordCount() > 1) {
            l.setRecNo(r.below(l.recordCount()));
            l.remove();
            log += " line removed";
        }
        if (r.chance(20)) log += depositLines(r);
        log += saveDoc();
        return true;
    }

    bool remove(RoundTripRandom& r, QString& log, bool mayRefuse = false) {
        if (live.isEmpty()) return false;
        const QString bb = live.at(r.below(int(live.size())));
        log = bb + removeDoc(bb, mayRefuse);
        return true;
    }

    QString removeDoc(const QString& bb, bool mayRefuse = false) {
        if (beforeWrite) beforeWrite();
        return RemoveBankDocument(doc(), prompts_, live, bb, mayRefuse);
    }

private:
    ScriptedPrompter& prompts_;
    std::unique_ptr<TQenOutBankData> data_;
    std::unique_ptr<BankDocument> doc_;
};

}  // namespace qen::test
