#pragma once
// The demo's year as the clerks make it through the module's own bill services: one company
// context acting as the clerk of each bill, a prompter that answers as a clerk would and keeps
// what the services said, the master data the bills pick from and the counts of what was made.

#include <QHash>
#include <QMap>
#include <QStringList>

#include "CompanyContext.h"
#include "DemoSupport.h"
#include "Prompt.h"

namespace qen::demo {

struct DemoParty {
    QString no, objId, cur, sal, dep, bank, terms;
    int closeDay = 0, termDays = 0, chequeDays = 0;
    QDate ended;
    bool foreign() const { return !cur.isEmpty(); }
    bool customer() const { return objId != u"2"; }
    bool supplier() const { return objId != u"1"; }
    // Trading on the date: the party has not stopped.
    bool trades(const QDate& d) const { return !ended.isValid() || d <= ended; }
};

struct DemoProduct {
    QString no, name, unit, idx, supplier;
    Decimal price, cost;
};

class DemoBook;

// An open item as the bills see it: what is still open, in local and in the item's currency.
struct DemoOpenItem {
    QString arpNo, opnId;
    QDate bilDd, payDd;
    Decimal open, openForeign;
    bool batchTouched = false;  // a batch write-off settled part of it: receipts no longer list it
};
// The party's open items of a side billed up to a date, oldest first.
QList<DemoOpenItem> OpenItemsOf(DemoBook& b, const QString& arpId, const QString& cusNo, const QDate& billedBy);

class DemoBook {
public:
    DemoBook(const ConnectionSetting& setting, const DemoYear& year, Random& rnd);
    ~DemoBook();
    DemoBook(const DemoBook&) = delete;
    DemoBook& operator=(const DemoBook&) = delete;

    CompanyContext ctx;
    const DemoYear& year;
    Random& rnd;
    // Answers every question with the queued answers, then with the first of OK, Yes, Cancel
    // offered, and keeps the texts so that a refused save can say why.
    ScriptedPrompter prompts;

    // The clerk at the desk: the company record of that user's login.
    void actAs(const QString& user);
    QString user() const { return ctx.record.UserName; }
    // Before a clerk's step: what was shown is forgotten, the answers are queued.
    void begin(const QList<int>& answers = {});
    // After a save or another operation: counted under `kind` when it went through, else a
    // DbError naming `what` and the messages the service showed.
    void made(bool ok, const QString& kind, const QString& what);
    void require(bool ok, const QString& what);
    const QMap<QString, int>& counts() const { return counts_; }

    QList<DemoParty> customers, suppliers;
    QList<DemoProduct> products;
    const DemoParty& party(const QString& no) const;
    // The bank and cash accounts by currency ("" local): deposits, the checking account, cash.
    QString depositAccount(const QString& cur) const;
    QString checkingAccount() const { return QStringLiteral("BK02"); }
    QString cashAccount() const { return QStringLiteral("CA01"); }
    QString pettyCash() const { return QStringLiteral("CA02"); }
    // The company's rate of a currency on a date (1 for the local currency).
    Decimal rateOn(const QString& cur, const QDate& date) const;
    // A note number of the side ("0" received, "1" issued) that no note has.
    QString noteNumber(const QString& chkId);
    // The next of a series of the demo's own numbers (1, 2, ...).
    int serial(const QString& series) { return ++serials_[series]; }
    // The local amount in the company's decimals.
    Decimal round(const Decimal& d) const { return d.round(ctx.record.AmtPoint); }
    Decimal cents(int lo, int hi) { return Decimal(qint64(rnd.between(lo, hi)) * 100 + rnd.below(100)) / Decimal(100); }

private:
    void readMasterData();
    QMap<QString, int> counts_;
    CompanyContext* previous_ = nullptr;
    QHash<QString, int> serials_;
    QHash<QString, QList<std::pair<QDate, Decimal>>> rates_;
};

// The parts of the year, in the order they are made.
void MakeVoucherTemplates(DemoBook& b);
void MakeOpeningBills(DemoBook& b);
void MakeOpeningNotes(DemoBook& b);
void MakeOpeningBalances(DemoBook& b);
void MakeTreasury(DemoBook& b, int month);
void MakeTradeBills(DemoBook& b, int month);
void MakeIncomeAndExpenseBills(DemoBook& b, int month);
void MakeOffsets(DemoBook& b, int month);
void MakeReceiptsAndPayments(DemoBook& b, int month);
void MakeSlipsAndWriteOffs(DemoBook& b, int month);
void MakeNoteChanges(DemoBook& b, int month);
void MakeBankDocuments(DemoBook& b, int month);
void MakeExpenseClaims(DemoBook& b, int month);

}  // namespace qen::demo
