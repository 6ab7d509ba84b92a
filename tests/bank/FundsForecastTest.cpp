// The bank funds forecast over bank accounts B1 and B3 and the cash account C1: the book balance
// at the end date (a transfer to two accounts leaves its account once), no book-balance row for
// an account whose balance is zero, the open notes due before the period, the notes due in it day
// by day with a running balance, the totals and the graph, the date basis, the approval setting,
// the book balance against SBAC and the notes against MF_CHK.
#include "Calendar.h"
#include "MovementFixture.h"
#include "StoredRows.h"
#include "bank/BankTotals.h"
#include "bank/FundsForecast.h"

using namespace qen;
using namespace qen::test;

namespace {

// Runs the forecast for March 2026 over a handful of documents and notes and compares its rows as
// texts. SetUp stores the documents, rebuilds the totals and then adds the notes. Each test opens
// its own BankFundsForecast, sets the conditions it needs and calls run(), which fills in the
// period and the date basis and produces the report; rows() then turns the main table into texts.
// Conditions changed after run() need another run() to show.
class FundsForecastTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        // B1 ends at 500 - 100 - 100 = 300, as C takes its 60 + 40 out of B1 once. B3 gets 60 from
        // C and nets 10 - 70 = -60 in D, so it ends at exactly zero, the case that must give no
        // book-balance row.
        doc("BT", "A", QDate(2026, 2, 10), "B1", true, {{"+", "500"}});
        doc("BT", "B", QDate(2026, 3, 5), "B1", true, {{"-", "100"}});
        doc("BM", "C", QDate(2026, 3, 8), "B1", true, {{"B3", "60"}, {"C1", "40"}});
        doc("BT", "D", QDate(2026, 3, 3), "B3", true, {{"+", "10"}, {"-", "70"}});
        doc("BT", "E", QDate(2026, 3, 4), "C1", true, {{"+", "1000"}});
        rebuildTotals();
        // CHK_ID 0 is money coming in and 1 money going out; they count as open with status 1 and
        // D respectively. N1 and N2 fall due before March. N3 and N4 share one due date, which
        // tests the second row of a day, and N4's cash date lies before its due date, which the
        // cash-date test needs.
        note("N1", "0", "1", "B1", QDate(2026, 2, 20), QDate(2026, 2, 21), "50");
        note("N2", "1", "D", "B1", QDate(2026, 2, 25), QDate(), "20");
        note("N3", "0", "1", "B1", QDate(2026, 3, 15), QDate(2026, 3, 18), "30", "first line\nsecond line");
        note("N4", "1", "D", "B1", QDate(2026, 3, 15), QDate(2026, 3, 10), "45");
        note("N5", "0", "0", "B1", QDate(2026, 3, 20), QDate(), "11");    // not sent for collection
        note("N6", "0", "1", "B3", QDate(2026, 3, 22), QDate(), "25");
        note("N7", "0", "1", "C1", QDate(2026, 3, 22), QDate(), "13");    // on the cash account
    }
    // An invalid cash date is stored as NULL. The one amount goes into both AMTN and AMT, and
    // CHK_MAN is filled on each insert, so a note counts as approved until a test clears that
    // column.
    void note(const char* no, const char* chkId, const char* sts, const char* bacc, const QDate& end, const QDate& cash,
              const char* amtn, const char* rem = "") {
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, END_DD, CAH_DD, CHK_STS, CUS_NO, DEP, BANK_NO, BACC_NO, AMTN, AMT, "
                           "REM, CHK_MAN) VALUES (?, ?, ?, ?, ?, 'K1', 'D2', 'BK1', ?, ?, ?, ?, 'BOSS')",
                           {chkId, no, at(end), cash.isValid() ? QVariant(at(cash)) : QVariant(), sts, bacc, D(amtn).toVariant(),
                            D(amtn).toVariant(), rem}));
    }
    // The basis is set again on each call, so a plain run(f) goes back to 0, while approval,
    // departments and accounts keep what the test gave them. A failed assertion leaves only this
    // helper; the test itself goes on.
    void run(BankFundsForecast& f, int dateBasis = 0) {
        f.dateBasis = dateBasis;
        f.conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        f.conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        ASSERT_EQ(f.frame().runReport(), TFunctionButtons::RunResult::Done) << f.frame().lastError().toStdString();
    }
    // "account kind date in out balance" of each row; kind and date blank when not shown.
    QStringList rows(BankFundsForecast& f) {
        // Reading the rows leaves the table's cursor at the end, so a test that looks at single
        // fields afterwards has to call first() again.
        QStringList out;
        MMemTable& t = f.frame().mainTable();
        for (t.first(); !t.eof(); t.next()) {
            // A null amount becomes "-", which keeps an empty cell apart from a real zero;
            // rounding to two places keeps the number of stored decimals out of the comparison.
            const auto n = [&](const char* x) { return t.fieldByName(x).isNull() ? QString("-") : t.asDecimal(x).round(2).toString(); };
            out << QString("%1 %2 %3 %4 %5 %6")
                       .arg(t.asString("BACC_NO"), t.asString("TYPE_NAME").isEmpty() ? "-" : t.asString("TYPE_NAME"),
                            t.fieldByName("BB_DD").isNull() ? "-" : t.asDateTime("BB_DD").date().toString("MM-dd"), n("AMTN_D"),
                            n("AMTN_C"), n("AMTN_DC"));
        }
        return out;
    }
    // Expected labels come from the same form texts by number, so the tests hold no wording of
    // their own.
    QString t(int n) { return LoadFormStr(ctx(), "QENDF", n); }
};

}  // namespace

TEST_F(FundsForecastTest, BookBalanceOpenNotesAndNotesOfThePeriodGiveTheExpectedBalance) {
    BankFundsForecast f(ctx());
    f.show();
    run(f);
    // For B1 the balance runs 300 + 50 - 20 = 330, then + 30 = 360, then - 45 = 315. N4's row has
    // no date because N3's row above already shows 03-15. The totals hold notes only, 50 + 30 = 80
    // in and 20 + 45 = 65 out, and the last row adds up both accounts: 315 + 25 = 340.
    EXPECT_EQ(rows(f), (QStringList{
                           "B1 " + t(10031) + " - 0 0 300",
                           "B1 " + t(10032) + " - 50 20 330",
                           "B1 " + t(10033) + " 03-15 30 0 360",
                           "B1 " + t(10034) + " - 0 45 315",
                           "B1 " + t(11002) + " - 80 65 315",
                           "B3 " + t(10033) + " 03-22 25 0 25",
                           "B3 " + t(11002) + " - 25 0 25",
                           "B3 " + t(11003) + " - 105 65 340",
                       }))
        << "B3's book balance is zero: no row of its own, its running balance starts at 0";
    MMemTable& r = f.frame().mainTable();
    r.first();
    EXPECT_EQ(r.asString("BACC_NAME"), "Bank");
    r.next();
    EXPECT_EQ(r.asString("BACC_NAME"), "");
    r.next();
    // The remark of N3 was stored with two lines; the row shows just the first.
    EXPECT_EQ(r.asString("REM"), "first line");
    EXPECT_EQ(r.asString("CUS_NAME"), "Cus1");
    EXPECT_EQ(r.asString("BNK_NAME"), "First bank");
    // The target of a note number depends on its direction: R0 for the incoming N3, P0 for the
    // outgoing N4 below.
    EXPECT_EQ(f.drillTarget("CHK_NO"), (std::optional<std::pair<QString, QString>>({"R0", "N3"})));
    r.next();
    EXPECT_EQ(f.drillTarget("CHK_NO"), (std::optional<std::pair<QString, QString>>({"P0", "N4"})));
    EXPECT_EQ(f.drillTarget("REM"), std::nullopt);
    r.last();
    EXPECT_EQ(r.asString("BACC_NAME"), "") << "the grand total names no account";

    // The book balance is the account's balance in the monthly totals; the notes are those of MF_CHK.
    Decimal amtn, amt;
    BankAccountBalance(ctx(), "B1", amtn, amt);
    EXPECT_EQ(amtn, D("300"));
    // The sum is 50 + 20 + 30 + 45 + 25 = 170. N5 drops out by its status and N7 because its
    // account is not of type 1. Comparing with "before April 1" takes in the whole last day of
    // March.
    EXPECT_EQ(amount(Sql("SELECT SUM(A.AMTN) FROM MF_CHK A JOIN BACC G ON G.BACC_NO = A.BACC_NO WHERE G.BACC_TYPE = '1' AND "
                         "((A.CHK_ID = '0' AND A.CHK_STS = '1') OR (A.CHK_ID = '1' AND A.CHK_STS = 'D')) AND A.END_DD < ?",
                         {at(QDate(2026, 4, 1))})),
              D("170"))
        << "80 + 65 + 25 in the forecast";
    MMemTable& g = f.frame().graphTable();
    ASSERT_EQ(g.recordCount(), 2);
    g.first();
    // The graph has one row per bank account, and its amount is the closing balance of 315, not
    // the book balance of 300.
    EXPECT_EQ(g.asString("BACC") + " " + g.asDecimal("AMOUNT").toString(), "B1 315");
}

TEST_F(FundsForecastTest, TheCashDateChoosesReceivablesAndPayablesButDatesPayablesByTheirDueDate) {
    BankFundsForecast f(ctx());
    f.show();
    run(f, 1);
    QStringList b1;
    for (const QString& r : rows(f))
        if (r.startsWith("B1")) b1 << r;
    // N2 has no cash date and disappears, so the open notes give 300 + 50 = 350. N4 is picked by
    // its cash date of March 10 but shown and sorted under its due date, 03-15; N3 moves to its
    // cash date, 03-18, and so comes after it.
    EXPECT_EQ(b1, (QStringList{
                      "B1 " + t(10031) + " - 0 0 300",
                      "B1 " + t(10032) + " - 50 0 350",
                      "B1 " + t(10034) + " 03-15 0 45 305",
                      "B1 " + t(10033) + " 03-18 30 0 335",
                      "B1 " + t(11002) + " - 80 45 335",
                  }));
}

TEST_F(FundsForecastTest, ApprovalAccountsAndSettingsNarrowTheForecast) {
    BankFundsForecast f(ctx());
    f.show();
    // Unapproved only: no monthly totals, no approved document or note.
    f.conditions.approval = 2;
    run(f);
    EXPECT_EQ(f.frame().mainTable().recordCount(), 0);
    // No rebuildTotals() follows here, yet the 7 must appear in the book balance.
    doc("BT", "U", QDate(2026, 3, 20), "B1", false, {{"+", "7"}});
    run(f);
    EXPECT_EQ(rows(f).first(), "B1 " + t(10031) + " - 0 0 7");
    f.conditions.approval = 0;
    f.conditions.accounts = "B3";
    run(f);
    EXPECT_EQ(rows(f).first(), "B3 " + t(10033) + " 03-22 25 0 25");
    EXPECT_EQ(f.frame().heading(3), t(13001) + ":B3");

    MovementConditions c;
    int basis = 1;
    c.approval = 2;
    // The text holds departments, department mode, date basis and approval, in that order.
    EXPECT_EQ(FundsSettingsText(c, basis), "0000,1,1,2");
    ReadFundsSettings("D1;D2,0,1,1", c, basis);
    EXPECT_EQ(c.departments, "D1;D2");
    EXPECT_EQ(c.departmentMode, 0);
    EXPECT_EQ(basis, 1);
    EXPECT_EQ(c.approval, 1);
    // Text without a comma puts departments, mode and basis back to 0000, 1 and 0, but the
    // approval of 1 read just before remains.
    ReadFundsSettings("no comma", c, basis);
    EXPECT_EQ(FundsSettingsText(c, basis), "0000,1,0,1") << "the approval setting stays";
}

// Each switch of the condition dialog, over the fixture with an unapproved deposit and note, a
// note of another department and one without a department: the rows are the stored ones.
TEST_F(FundsForecastTest, EachSwitchGivesTheStoredRows) {
    doc("BT", "U", QDate(2026, 3, 20), "B1", false, {{"+", "7"}});
    doc("BT", "V", QDate(2026, 2, 20), "B3", false, {{"-", "3"}});
    note("N8", "0", "1", "B1", QDate(2026, 3, 25), QDate(2026, 3, 26), "8");
    note("N9", "1", "D", "B3", QDate(2026, 3, 26), QDate(), "9");
    // note() fills CHK_MAN, so clearing it afterwards is what makes N8 the unapproved note.
    company().exec(Sql("UPDATE MF_CHK SET CHK_MAN = NULL WHERE CHK_NO = 'N8'"));
    company().exec(Sql("UPDATE MF_CHK SET DEP = 'D1' WHERE CHK_NO = 'N6'"));
    company().exec(Sql("UPDATE MF_CHK SET DEP = NULL WHERE CHK_NO = 'N9'"));
    // The first case is the baseline and each other case changes one kind of condition from it.
    // The name also selects the stored rows, so renaming a case means renaming those too.
    const struct {
        const char* name;
        int dateBasis, approval, mode;
        const char *departments, *accounts;
    } cases[] = {
        {"funds-forecast", 0, 0, 1, "0000", ""},
        {"funds-forecast-cash-date", 1, 0, 1, "0000", ""},
        {"funds-forecast-approved", 0, 1, 1, "0000", ""},
        {"funds-forecast-unapproved", 0, 2, 1, "0000", ""},
        {"funds-forecast-listed-departments", 0, 0, 0, "D1", ""},
        {"funds-forecast-department-tree", 0, 0, 1, "D2", ""},
        {"funds-forecast-accounts", 0, 0, 1, "0000", "B3"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new form for each case keeps the conditions of one from leaking into the next.
        BankFundsForecast f(ctx());
        f.show();
        f.conditions.approval = k.approval;
        f.conditions.departmentMode = k.mode;
        f.conditions.departments = k.departments;
        f.conditions.accounts = k.accounts;
        run(f, k.dateBasis);
        EXPECT_TRUE(MatchesStoredRows("bank", k.name, f.frame().mainTable(),
                                      {"BACC_NO", "BACC_NAME", "BB_DD", "TYPE_ID", "TYPE_NAME", "AMTN_D", "AMTN_C", "AMTN_DC",
                                       "CHK_NO", "CUS_NO", "REM"}));
    }
}
