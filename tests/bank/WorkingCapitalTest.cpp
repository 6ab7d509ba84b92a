// The working-capital forecast over a month: the bank balances at the start (a cash account only
// as the target of a bank account's transfer), notes by their date and status, open items less
// write-offs, offsets by the side of the item they settle and batch write-offs, a day whose due
// equals its settled left out, the approval options, and the usable funds against the sums of
// the sources; each combination of the dialog's options against stored rows.
#include "Calendar.h"
#include "MovementFixture.h"
#include "StoredRows.h"
#include "bank/WorkingCapitalForecast.h"

using namespace qen;
using namespace qen::test;

namespace {

class WorkingCapitalTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        doc("BT", "A", QDate(2026, 2, 10), "B1", true, {{"+", "500"}});
        doc("BM", "S", QDate(2026, 2, 16), "B1", false, {{"C1", "25"}});  // out of a bank account
        doc("BM", "T", QDate(2026, 2, 15), "C1", false, {{"B1", "30"}});  // out of the cash account
        doc("BT", "P", QDate(2026, 3, 3), "B1", true, {{"+", "999"}});    // in the period
        rebuildTotals();
        note("N1", "0", "1", QDate(2026, 3, 10), "100", true);
        note("N2", "1", "D", QDate(2026, 3, 12), "60", false);
        note("N3", "1", "5", QDate(2026, 3, 12), "10", true);  // a payable note of status 5 is not cashed yet
        note("N4", "0", "5", QDate(2026, 3, 12), "90", true);  // a receivable one is
        note("N5", "0", "1", QDate(2026, 3, 25), "0", true);
        item("1", "R1", QDate(2026, 3, 15), "200");
        item("2", "P1", QDate(2026, 3, 20), "80");
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES ('1', 'R001', 1, ?, 'K1', 'BOSS')",
                           {at(QDate(2026, 3, 15))}));
        // The receipt settles R1 whole and, by offset, 30 of the payable P1.
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, CUS_NO, AMTN_CLS, RP_DD) "
                           "VALUES ('1', 'R001', 1, 1, 'R1', 'K1', 200, ?)",
                           {at(QDate(2026, 3, 15))}));
        company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, RP_DD, AMTN_CLS) "
                           "VALUES ('1', 'R001', 1, 'P1', '2', ?, 30)",
                           {at(QDate(2026, 3, 20))}));
        company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, CHK_MAN) VALUES ('1', 'CL1', ?, 'K1', 'BOSS')",
                           {at(QDate(2026, 3, 22))}));
        company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_NO, AMTN_CLS) VALUES ('1', 'CL1', 1, '1', 'R9', 15)"));
    }
    void note(const char* no, const char* chkId, const char* sts, const QDate& end, const char* amtn, bool approved) {
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, END_DD, CHK_STS, CUS_NO, BACC_NO, AMTN, CHK_MAN) "
                           "VALUES (?, ?, ?, ?, 'K1', 'B1', ?, ?)",
                           {chkId, no, at(end), sts, D(amtn).toVariant(), approved ? QVariant("BOSS") : QVariant()}));
    }
    void item(const char* arpId, const char* arpNo, const QDate& billed, const char* amtn) {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN, CLOSE_ID) "
                           "VALUES (?, '2', ?, 'K1', 'SA', ?, ?, ?, ?, 'F')",
                           {arpId, arpNo, arpNo, at(billed), at(billed.addDays(30)), D(amtn).toVariant()}));
    }
    WorkingCapitalResult run(int approval, int itemDate = 0) {
        WorkingCapitalForecast f(ctx());
        f.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        f.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        f.options.approval = approval;
        f.options.itemDate = itemDate;
        auto r = f.run(nullProgress());
        EXPECT_TRUE(r.has_value());
        return r ? *r : WorkingCapitalResult{};
    }
    static QStringList accounts(const WorkingCapitalResult& r) {
        QStringList out;
        for (const auto& a : r.accounts) out << a.name + " " + a.amount.round(2).toString();
        return out;
    }
    static QStringList days(const WorkingCapitalResult& r) {
        QStringList out;
        for (const auto& d : r.days)
            out << QString("%1 %2 %3 %4 %5")
                       .arg(d.date.toString("MM-dd"), d.notesIn.round(2).toString(), d.notesOut.round(2).toString(),
                            d.receivables.round(2).toString(), d.payables.round(2).toString());
        return out;
    }
};

}  // namespace

TEST_F(WorkingCapitalTest, BalancesNotesAndItemsLessWhatWasSettledGiveTheUsableFunds) {
    const WorkingCapitalResult r = run(0);
    EXPECT_EQ(accounts(r), (QStringList{"Bank(B1) 475", "Cash(C1) 25"}))
        << "the cash account only as the target of the bank account's transfer";
    // 03-15: R1 falls due and is received in full the same day, so the day is left out.
    EXPECT_EQ(days(r), (QStringList{"03-10 100 0 0 0", "03-12 0 70 0 0", "03-20 0 0 0 50", "03-22 0 0 -15 0"}))
        << "the receipt's offset settles the payable";
    EXPECT_EQ(r.balances, D("500"));
    EXPECT_EQ(r.usable, D("465"));
    // The same from the sources: the notes, the items, the settlements of the period.
    const QVariant from = at(QDate(2026, 3, 1)), to = at(QDate(2026, 4, 1));
    const Decimal notes = amount(Sql("SELECT SUM(CASE WHEN CHK_ID = '0' THEN AMTN ELSE -AMTN END) FROM MF_CHK WHERE END_DD >= ? "
                                     "AND END_DD < ? AND ((CHK_ID = '0' AND CHK_STS NOT IN ('7', '5', 'C')) OR "
                                     "(CHK_ID = '1' AND CHK_STS NOT IN ('7', '9')))",
                                     {from, to}));
    const Decimal items = amount(Sql("SELECT SUM(CASE WHEN ARP_ID = '1' THEN AMTN ELSE -AMTN END) FROM MF_ARP WHERE BIL_DD >= ? "
                                     "AND BIL_DD < ?",
                                     {from, to}));
    const Decimal settled = amount(Sql("SELECT SUM(AMTN_CLS) FROM TC_QEN WHERE RP_ID = '1'")) -
                            amount(Sql("SELECT SUM(AMTN_CLS) FROM TF_QEN2 WHERE RP_ID = '1'")) +
                            amount(Sql("SELECT SUM(AMTN_CLS) FROM TF_CLS WHERE RP_ID = '1'"));
    EXPECT_EQ(r.balances + notes + items - settled, r.usable);
}

TEST_F(WorkingCapitalTest, TheApprovalOptionsAndTheItemDateChooseWhatCounts) {
    const WorkingCapitalResult approved = run(1);
    EXPECT_EQ(accounts(approved), QStringList{"Bank(B1) 500"});
    EXPECT_EQ(days(approved), (QStringList{"03-10 100 0 0 0", "03-12 0 10 0 0", "03-20 0 0 0 50", "03-22 0 0 -15 0"}));
    // Unapproved only: no totals, no open items, the unapproved documents and notes alone.
    const WorkingCapitalResult unapproved = run(2);
    EXPECT_EQ(accounts(unapproved), (QStringList{"Bank(B1) -25", "Cash(C1) 25"}));
    EXPECT_EQ(days(unapproved), QStringList{"03-12 0 60 0 0"});
    EXPECT_EQ(unapproved.usable, D("-60"));
    // By due date the items fall outside the month; what was settled in it stays.
    EXPECT_EQ(days(run(0, 1)), (QStringList{"03-10 100 0 0 0", "03-12 0 70 0 0", "03-15 0 0 -200 0", "03-20 0 0 0 -30",
                                            "03-22 0 0 -15 0"}));
    // An unreadable date is refused with a message.
    ScriptedPrompter prompts;
    WorkingCapitalForecast f(ctx());
    f.from = "2026/13/40";
    EXPECT_FALSE(f.run(nullProgress()).has_value());
    EXPECT_EQ(prompts.shown.size(), 1);
}

// The options of the dialog, each case's forecast against stored rows: the account balances, the
// days and the two totals.
TEST_F(WorkingCapitalTest, EachOptionGivesTheStoredForecast) {
    company().exec(Sql("UPDATE MF_CHK SET CAH_DD = ? WHERE CHK_NO = 'N1'", {at(QDate(2026, 3, 11))}));
    company().exec(Sql("UPDATE MF_CHK SET CAH_DD = ? WHERE CHK_NO = 'N2'", {at(QDate(2026, 3, 14))}));
    const struct {
        const char* name;
        WorkingCapitalOptions options;
    } cases[] = {
        {"working-capital", {0, 0, 0}},
        {"working-capital-cash-date", {1, 0, 0}},
        {"working-capital-due-date", {0, 1, 0}},
        {"working-capital-approved", {0, 0, 1}},
        {"working-capital-unapproved", {0, 0, 2}},
        {"working-capital-approved-by-cash-and-due-date", {1, 1, 1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        WorkingCapitalForecast f(ctx());
        f.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        f.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        f.options = k.options;
        const auto r = f.run(nullProgress());
        ASSERT_TRUE(r.has_value());
        QStringList rows;
        for (const auto& a : r->accounts) rows << QStringList{"account", a.name, a.amount.toString()}.join(u'\t');
        for (const auto& d : r->days)
            rows << QStringList{"day", d.date.toString(Qt::ISODate), d.notesIn.toString(), d.notesOut.toString(),
                                d.receivables.toString(), d.payables.toString()}
                        .join(u'\t');
        rows << QStringList{"total", "balances", r->balances.toString()}.join(u'\t')
             << QStringList{"total", "usable", r->usable.toString()}.join(u'\t');
        EXPECT_TRUE(
            MatchesStoredRows("bank", k.name, {"KIND", "KEY", "AMOUNT_OR_NOTES_IN", "NOTES_OUT", "RECEIVABLES", "PAYABLES"}, rows));
    }
}
