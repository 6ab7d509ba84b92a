// Automatic receipts and payments of income and expense lines, saved, changed and deleted at
// random the way the income and expense bills call them: after every step the postings equal a
// rebuild from the stored bills, and after the last line is deleted every table is back where
// it started.
#include <gtest/gtest.h>

#include "PostingFixture.h"
#include "RoundTrip.h"
#include "posting/AutoReceipts.h"

using namespace qen;
using namespace qen::test;

namespace {

// Days stop at 28 so that a date drawn for February is valid too. Four months are few enough for
// lines to meet in the same balance row.
QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

// The lines of the income and expense bills that the driver stands in for, and what they bill.
RoundTripTables IncomeExpenseLines() {
    RoundTripTables t;
    t.tables = {{"MF_EXP", false, {}, {}}, {"TF_EXP", false, {}, {}}};
    // This part rebuilds the billed side of SARP from the stored lines: net plus tax, on side 1
    // for ER and side 2 for the rest, under the head's date and the line's party and index. Bills
    // without CHK_MAN are left out, because nothing is posted for them while a flow applies.
    RoundTripRebuild billed{"SARP", {}, 0, {1}, {}};
    billed.parts.push_back(Sql("SELECT CASE WHEN M.EP_ID = 'ER' THEN '1' ELSE '2' END, M.EP_DD, L.CUS_NO, L.IDX_NO, "
                               "COALESCE(L.AMTN_NET, 0) + COALESCE(L.TAX, 0), 0, 0, 0 FROM TF_EXP L JOIN MF_EXP M "
                               "ON M.EP_ID = L.EP_ID AND M.EP_NO = L.EP_NO WHERE COALESCE(M.CHK_MAN, '') <> ''"));
    t.rebuilds = {billed};
    return t;
}

}  // namespace

class AutoReceiptRoundTrip : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        // A second supplier is needed so that a payable line can move to another party, as a
        // receivable line can between K1 and K2.
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2')"));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('ER', 'M1', 1, 'BOSS'), "
                           "('EP', 'M1', 1, 'BOSS')"));
    }

    // One line as the income or expense bill keeps it, with the number of its automatic bill.
    struct Line {
        QString bilId, epNo, arpNo, cus, cur, idx, rpNo;
        QDate date;
        Decimal rate, amount, total;  // amount in the line's currency, total in local currency
        // The three parts are in the line's currency, as amount is, and together they are what the
        // line pays now.
        Decimal cash, bank, note;
        QString chkNo;
        bool posted = false;  // the bill's approval stamp at its last save
        // This decides the way a save takes: a line that pays gets an automatic bill, one that
        // pays nothing has its bill deleted.
        bool pays() const { return !(cash + bank + note).isZero(); }
    };

    QString side(const Line& l) { return l.bilId == "ER" ? "1" : "2"; }
    // With no SH_USR row for the bill kind, a save is approved at once. Flows are switched for ER
    // and EP alone here, so a KL line always counts as approved.
    bool approvedNow(const QString& bilId) { return count("SH_USR", Sql("BIL_ID = ?", {bilId})) == 0; }

    // Party, date, currency and amount of the line, and what it pays now.
    void vary(RoundTripRandom& r, Line& l, bool all) {
        // These lines leave total at 0, arpNo and currency blank, and cash and bank at zero, so
        // the note is the whole payment. The early return keeps the draws below from filling those
        // members.
        if (l.bilId == "KL") {
            // The notes worksheet pays a supplier with one note and bills nothing.
            if (all || r.chance(30)) l.cus = r.chance(50) ? "S1" : "S2";
            if (all || r.chance(35)) l.date = someDate(r);
            l.rate = Decimal(1);
            l.note = r.cents(10, 300);
            l.chkNo = QString("C%1").arg(++notes_);
            return;
        }
        // Customers go with ER and suppliers with EP, because the side of the balance follows the
        // bill kind.
        const std::vector<QString> parties = l.bilId == "ER" ? std::vector<QString>{"K1", "K2"} : std::vector<QString>{"S1", "S2"};
        // For a new line every field is drawn; an edit changes each by its own chance, so several
        // of party, date, index, currency and amount may move in one step.
        if (all || r.chance(30)) l.cus = r.pick(parties);
        if (all || r.chance(35)) l.date = someDate(r);
        if (all || r.chance(25)) l.idx = r.chance(30) ? "X1" : "";
        if (all || r.chance(25)) {
            l.cur = r.chance(40) ? "USD" : "";
            // Rate and currency change together: local currency has to keep rate 1, or total would
            // no longer equal amount.
            l.rate = l.cur.isEmpty() ? Decimal(1) : r.pick(std::vector<Decimal>{D("6.8"), D("7.1234"), D("1.25")});
        }
        // This is remembered because a new amount forces a new payment below; otherwise the old
        // payment could exceed the smaller amount.
        const bool newAmount = all || r.chance(50);
        if (newAmount) l.amount = r.cents(20, 300);
        // The total is worked out on every pass, since the rate may have changed while the amount
        // did not. 100 USD at 6.8 gives 680.
        l.total = (l.amount * l.rate).round(ctx().record.AmtPoint);
        if (newAmount || r.chance(50)) {
            // What is paid now stays within the line's amount.
            const Decimal paid = r.chance(15)   ? Decimal(0)
                                 : r.chance(40) ? l.amount
                                                : (l.amount * r.cents(1, 99) / Decimal(100)).round(2);
            // Note and bank are rounded and cash takes what is left, so the three add up to the
            // payment to the cent. Of 100 paid, a note of 30 leaves 70, the bank takes 35 and cash
            // gets 35.
            l.note = r.chance(25) ? (paid * D("0.3")).round(2) : Decimal(0);
            l.bank = r.chance(40) ? ((paid - l.note) * D("0.5")).round(2) : Decimal(0);
            l.cash = paid - l.note - l.bank;
            // A new number for each drawn note keeps two notes from sharing one. The counter is
            // not set back between runs.
            if (!l.note.isZero()) l.chkNo = QString("C%1").arg(++notes_);
        }
    }

    // The line's old total goes in beside the new one so that the billed amount can be corrected
    // along with the receipt. The old party, date, index and stamp are left unset here; saveLine
    // adds them when the previous save had no automatic bill to show them.
    AutoReceiptLine autoLine(const Line& l, const Decimal& oldTotal) {
        AutoReceiptLine a;
        a.BilId = l.bilId;
        a.ArpNo = l.arpNo;
        a.Date = l.date;
        a.CusNo = l.cus;
        a.CurId = l.cur;
        a.ExcRto = l.rate;
        a.Cash = l.cash;
        a.CashAcc = "C1";
        a.Bank = l.bank;
        a.BankAcc = "B1";
        a.Note = l.note;
        // The note number kept from an earlier draw must not go along when the line no longer pays
        // by note.
        a.ChkNo = l.note.isZero() ? QString() : l.chkNo;
        a.Dep = "D1";
        a.NoteBank = l.bilId == "ER" ? "BK1" : "B1";
        a.EndDD = l.date.addDays(45);
        a.UsrNo = "SM1";
        a.BilNo = l.epNo;
        a.OldTotal = oldTotal;
        a.NewTotal = l.total;
        a.IdxNo = l.idx;
        return a;
    }

    // The bill's own rows: head, line and the line's open item.
    void storeLine(const Line& l, bool isNew) {
        // A worksheet line has no head, line or open item in these tables; its automatic bill is
        // all there is to it.
        if (l.bilId == "KL") return;
        // This stamp is what the rebuild in IncomeExpenseLines reads, so it has to follow the flow
        // of the moment just as the posting does.
        const QVariant chkMan = approvedNow(l.bilId) ? QVariant("ADMIN") : QVariant();
        // The foreign amount is NULL for a line in local currency, where the total says it all.
        const QVariant amt = l.cur.isEmpty() ? QVariant() : l.amount.toVariant();
        // The inserts set the keys and fixed fields; the updates below fill in the rest for new
        // and changed lines alike.
        if (isNew) {
            company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO) VALUES (?, ?)", {l.bilId, l.epNo}));
            company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, ARP_NO) VALUES (?, ?, 1, ?)", {l.bilId, l.epNo, l.arpNo}));
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, BIL_ID, BIL_NO, BIL_ITM, SAL_NO, DEP, CLOSE_ID) "
                               "VALUES (?, '2', ?, ?, ?, 1, 'SM1', 'D1', 'F')",
                               {side(l), l.arpNo, l.bilId, l.epNo}));
        }
        company().exec(Sql("UPDATE MF_EXP SET EP_DD = ?, USR = 'ADMIN', CHK_MAN = ? WHERE EP_ID = ? AND EP_NO = ?",
                           {QDateTime(l.date, QTime(0, 0)), chkMan, l.bilId, l.epNo}));
        // RP_NO still holds the number from the previous save here. saveLine writes it again once
        // the automatic bill has been made or deleted.
        company().exec(Sql("UPDATE TF_EXP SET CUS_NO = ?, CUR_ID = ?, EXC_RTO = ?, AMT = ?, AMTN_NET = ?, TAX = 0, IDX_NO = ?, "
                           "RP_NO = ? WHERE EP_ID = ? AND EP_NO = ?",
                           {l.cus, l.cur, l.rate.toVariant(), amt, l.total.toVariant(), l.idx, l.rpNo, l.bilId, l.epNo}));
        // The item follows the line; what is received on it is the automatic bill's business.
        company().exec(Sql("UPDATE MF_ARP SET CUS_NO = ?, BIL_DD = ?, CUR_ID = ?, EXC_RTO = ?, AMT = ?, AMTN = ?, "
                           "AMTN_NET = ?, CLOSE_ID = CASE WHEN ABS(COALESCE(AMTN_RCV, 0) - ?) < 0.005 THEN 'T' ELSE 'F' END "
                           "WHERE ARP_ID = ? AND OPN_ID = '2' AND ARP_NO = ?",
                           {l.cus, QDateTime(l.date, QTime(0, 0)), l.cur, l.rate.toVariant(), amt, l.total.toVariant(),
                            l.total.toVariant(), l.total.toVariant(), side(l), l.arpNo}));
    }

    // Save of the bill with the line as it is now; `old` is the line as stored before (none: new).
    void saveLine(Line& l, const Line* old) {
        inBill([&] {
            // The open item has to be in the table before the automatic bill is made, since the
            // bill names it by ArpNo and is settled against it.
            storeLine(l, !old);
            const Decimal oldTotal = old ? old->total : Decimal(0);
            if (l.pays()) {
                // The previous save of a line without automatic bill says where its amount went.
                AutoReceiptLine a = autoLine(l, oldTotal);
                // A line that paid nothing before had its amount posted by the other branch, so no
                // automatic bill records where it went. These four members say which balance row
                // to take oldTotal off and whether it was posted there at all.
                if (old && old->rpNo.isEmpty()) {
                    a.OldCusNo = old->cus;
                    a.OldDate = old->date;
                    a.OldIdxNo = old->idx;
                    a.OldPosted = old->posted;
                }
                // The number is passed by reference: a new line gets one, a changed line hands in
                // its present one. A false result is thrown as an error, so the failed step cannot
                // pass for a good one.
                if (!CreateAutoReceipt(ctx(), a, l.rpNo))
                    throw std::runtime_error("the automatic bill " + l.rpNo.toStdString() + " is gone");
            } else {
                // The call is needed even when rpNo is empty, because storeLine does not touch
                // SARP and this is what moves the billed amount from the old party, date and index
                // to the new ones. For a new line old and new keys are the same, oldTotal is 0 and
                // no stamp is given.
                DeleteAutoReceipt(ctx(), l.bilId, l.rpNo, old ? old->cus : l.cus, old ? old->date : l.date, oldTotal,
                                  l.cus, l.date, l.total, false, "", old ? old->idx : l.idx, l.idx,
                                  old ? std::optional<bool>(old->posted) : std::nullopt);
                l.rpNo.clear();
            }
            // The stamp is renewed after the posting, so the next save finds how this one was
            // posted, even if the flow is switched in between.
            l.posted = approvedNow(l.bilId);
            if (l.bilId != "KL")
                company().exec(Sql("UPDATE TF_EXP SET RP_NO = ? WHERE EP_ID = ? AND EP_NO = ?", {l.rpNo, l.bilId, l.epNo}));
        });
    }

    // The first arg call fills %1 to %9 in one go and the second %10 to %12. Values filled in
    // together are not searched for placeholders again.
    QString describe(const Line& l) {
        return QString("%1 %2 %3 %4 %5%6 total %7 idx '%8' pays cash %9 bank %10 note %11 -> %12")
            .arg(l.bilId, l.epNo, l.cus, l.date.toString(Qt::ISODate), l.cur.isEmpty() ? "" : l.cur + "@",
                 l.cur.isEmpty() ? "" : l.rate.toString(), l.total.toString(), l.idx, l.cash.toString())
            .arg(l.bank.toString(), l.note.toString(), l.rpNo.isEmpty() ? "no bill" : l.rpNo);
    }

    bool create(RoundTripRandom& r, QString& log, bool notesWorksheet = false) {
        Line l;
        l.bilId = notesWorksheet ? "KL" : r.chance(50) ? "ER" : "EP";
        // The counter runs on through all runs of the test, so no bill or item number is used
        // twice.
        l.epNo = QString("E%1").arg(++lines_);
        if (!notesWorksheet) l.arpNo = QString("L%1").arg(lines_);
        vary(r, l, true);
        // The save comes before the line is stored in the list, because it fills in rpNo and
        // posted, which later edits and deletions rely on.
        saveLine(l, nullptr);
        log = describe(l);
        live_.push_back(l);
        return true;
    }

    bool change(RoundTripRandom& r, QString& log) {
        // False reports that there was nothing to work on.
        if (live_.empty()) return false;
        Line& l = live_[size_t(r.below(int(live_.size())))];
        // A copy, not a reference: vary overwrites the line in place, and the old values are
        // needed to take the earlier posting back.
        const Line old = l;
        vary(r, l, false);
        saveLine(l, &old);
        log = describe(l);
        return true;
    }

    void removeLine(const Line& l) {
        inBill([&] {
            // Old and new keys are the same and the new total is 0, so the whole billed amount
            // comes off. The stored stamp goes along, since a flow switched later must not decide
            // whether there is something to take back. The open item goes after this call, as the
            // receipt has to come off it first.
            DeleteAutoReceipt(ctx(), l.bilId, l.rpNo, l.cus, l.date, l.total, l.cus, l.date, Decimal(0), true, "", l.idx,
                              l.idx, l.posted);
            company().exec(Sql("DELETE FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = '2' AND ARP_NO = ?", {side(l), l.arpNo}));
            company().exec(Sql("DELETE FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ?", {l.bilId, l.epNo}));
            company().exec(Sql("DELETE FROM MF_EXP WHERE EP_ID = ? AND EP_NO = ?", {l.bilId, l.epNo}));
        });
    }

    bool remove(RoundTripRandom& r, QString& log) {
        if (live_.empty()) return false;
        const size_t i = size_t(r.below(int(live_.size())));
        // The text is taken before the line leaves the list, and the erase comes last because
        // removeLine works on a reference into it.
        log = live_[i].epNo + " " + live_[i].rpNo;
        removeLine(live_[i]);
        live_.erase(live_.begin() + long(i));
        return true;
    }

    // Switching a flow changes no balance by itself. Lines already saved keep their stamp, so
    // later edits and deletions meet lines posted under one rule and saved under the other.
    bool switchFlow(RoundTripRandom& r, QString& log) {
        const QString bilId = r.chance(50) ? "ER" : "EP";
        if (approvedNow(bilId)) addApprovalFlow("ADMIN", bilId);
        else company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {bilId}));
        log = bilId + (approvedNow(bilId) ? " approval flow off" : " approval flow on");
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "automatic receipts and payments";
        // The tables of postings, receipts and income and expense lines are put together, so a row
        // left behind in any of them shows up in the comparison.
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        d.tables += IncomeExpenseLines();
        d.db = company().orv();
        d.ops = {
            {"save", 3, [this](RoundTripRandom& r, QString& l) { return create(r, l); }, {}},
            {"edit", 5, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return remove(r, l); }, {}},
            {"notes worksheet", 1, [this](RoundTripRandom& r, QString& l) { return create(r, l, true); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        // The list and the flows are emptied so that a run does not carry on with lines or flows
        // of the one before.
        d.start = [this] {
            live_.clear();
            company().exec(Sql("DELETE FROM SH_USR"));
        };
        // Every line still alive is removed by the same path as a random deletion. The list is
        // cleared after the loop, which walks through it by reference.
        d.clearAll = [this](QString& log) {
            for (const Line& l : live_) {
                removeLine(l);
                log += l.epNo + " ";
            }
            live_.clear();
        };
        return d;
    }

    // These lines mirror what is stored in the database. A step that throws may leave the two
    // apart, so the list is of use only as long as all steps succeed.
    std::vector<Line> live_;
    int lines_ = 0, notes_ = 0;
};

TEST_F(AutoReceiptRoundTrip, RandomLinesGiveBackWhatTheirBillsPosted) {
    // The driver's functions hold a pointer to this fixture, so it must not be used after the test
    // ends.
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {21, 22, 23, 24}, 100));
}
