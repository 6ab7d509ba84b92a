// The demo company: the master data it holds, that its codes fit together, its logins, that an
// existing company is only replaced on request and that the seed decides it. One month of
// business is enough here; DemoYearTest.cpp looks at the bills.
#include <gtest/gtest.h>

#include "CompanyLogin.h"
#include "DemoCompany.h"
#include "Edition.h"
#include "Password.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// A month of business ending on a fixed day.
demo::DemoSummary makeDemo(test::TestCompany& c, int seed = 1, bool force = false) {
    // Day and length are fixed here, so two runs can differ only by seed and force. With one month
    // through 16 December 2026 the business runs from 1 to 16 December, which the first test
    // checks.
    demo::DemoOptions o;
    o.seed = seed;
    o.force = force;
    o.through = QDate(2026, 12, 16);
    o.months = 1;
    return demo::generateDemoCompany(c.setting(), o);
}

// The condition comes without the word WHERE, and an empty one counts the whole table. Both texts
// are pasted into the statement as they are, so the table may carry an alias, such as "PSWD P",
// that the condition then uses. The connection is a parameter because the tests also count in the
// system database, in Template and through a connection opened later.
int countIn(QSqlDatabase db, const QString& table, const QString& where = {}) {
    return Database::scalar(db, Sql(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                                    (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)))
        .toInt();
}

// Customers with their names and telephone numbers, in code order: the seed's fingerprint.
QString partiesText(QSqlDatabase db) {
    // The sort by CUS_NO is what makes two texts comparable, as SQL promises no row order without
    // it. The values are joined without a separator, so the text serves only to be compared as a
    // whole.
    QString out;
    QSqlQuery q = Database::exec(db, Sql("SELECT CUS_NO, NAME, TEL1, LIM_NR FROM CUST ORDER BY CUS_NO"));
    while (q.next()) out += q.value(0).toString() + q.value(1).toString() + q.value(2).toString() + q.value(3).toString();
    return out;
}

// The items with their amounts and what was received on them, and the receipts and payments: the
// fingerprint of the bills.
QString billsText(QSqlDatabase db) {
    // The amounts go through Decimal before they become text, so two companies are compared by
    // decimal value.
    QString out;
    QSqlQuery q = Database::exec(db, Sql("SELECT ARP_NO, CUS_NO, AMTN, AMTN_RCV FROM MF_ARP ORDER BY ARP_ID, ARP_NO"));
    while (q.next())
        out += q.value(0).toString() + q.value(1).toString() + Decimal::fromStored(q.value(2)).toString() +
               Decimal::fromStored(q.value(3)).toString();
    // ITM belongs to the sort because the lines of one bill share RP_ID and RP_NO; without it
    // their order would be open and equal companies could give different texts.
    QSqlQuery r = Database::exec(db, Sql("SELECT RP_NO, CUS_NO, AMTN_BB, AMTN_CHK1 FROM TF_QEN ORDER BY RP_ID, RP_NO, ITM"));
    while (r.next())
        out += r.value(0).toString() + r.value(1).toString() + Decimal::fromStored(r.value(2)).toString() +
               Decimal::fromStored(r.value(3)).toString();
    return out;
}

}  // namespace

TEST(DemoCompany, FillsEveryTableWithTheExpectedRows) {
    test::TestCompany c;
    // The summary holds the row counts the generator reports for itself. The checks below hold it
    // against fixed numbers and, for some tables, against the rows really in the database.
    const demo::DemoSummary s = makeDemo(c);
    // The master data as written, before the bills.
    const struct Case {
        const char* table;
        int rows;
    } cases[] = {
        {"COMP", 1},     {"PSWD", 5},     {"PSWD1", 84},  {"DATAEX", 14}, {"DEPT", 7},     {"DEPT_CHK", 9},  {"SALM", 10},
        {"AREA", 6},     {"ACCN", 53},    {"BANK", 5},    {"BACC", 8},    {"CUR_ID", 16},  {"INDX", 5},      {"INDX1", 17},
        {"PRDT", 20},    {"MY_WH", 3},    {"CASN", 3},    {"ALIM", 1},    {"BILN", 9},     {"CUST", 63},     {"CUST_CHK", 4},
        {"SPC_PSWD", 1}, {"TF_SHLC", 1},  {"SH_USR", 3},  {"TF_USR", 3},
    };
    // These numbers change with the demo's master data. EXPECT lets the loop go on, so one run
    // names each table that is off.
    for (const Case& k : cases) EXPECT_EQ(s.rowsOf(k.table), k.rows) << k.table;
    // The summary alone could report rows that were never stored, so four of the master tables are
    // counted again in the company's database.
    for (const char* t : {"CUST", "ACCN", "DEPT", "PRDT"}) EXPECT_EQ(c.count(t), s.rowsOf(t)) << t;
    // The tables of the bills as they stand at the end.
    for (const char* t : {"MF_PSS", "TF_PSS", "MF_ARP", "SARP", "TF_QEN", "TC_QEN", "MF_BAC", "SBAC", "MF_VHID", "VHED"}) {
        // Bills are added to and changed while the month runs, so no fixed number is expected
        // here, only that the summary agrees with the final state. The check for more than zero is
        // needed because two empty counts would agree as well.
        EXPECT_EQ(c.count(t), s.rowsOf(t)) << t;
        EXPECT_GT(s.rowsOf(t), 0) << t;
    }
    // The users and rights are written twice: the system database and Template.
    EXPECT_EQ(s.tables.size(), qsizetype(std::size(cases)) + 2 + 26) << "a table filled but not listed";
    // A party with OBJ_ID '3' is customer and supplier at once and is counted in both lines. The
    // two numbers therefore add up to 40 + 25 = 65, more than the 63 rows of CUST.
    EXPECT_EQ(c.count("CUST", Sql("OBJ_ID IN ('1', '3')")), 40) << "customers";
    EXPECT_EQ(c.count("CUST", Sql("OBJ_ID IN ('2', '3')")), 25) << "suppliers";
    // The year ends on the day asked for; the module's bills are closed up to the month before.
    EXPECT_EQ(s.first, QDate(2026, 12, 1));
    EXPECT_EQ(s.last, QDate(2026, 12, 16));
    // The closing date is the day before the first day of business, 1 December less one day, and
    // is compared together with its midnight time. COMP is in the system database, hence c.sys().
    EXPECT_EQ(countIn(c.sys(), "COMP", "COMPNO = '01' AND CLOSE_DD = '2026-11-30 00:00:00'"), 1);
}

TEST(DemoCompany, CodesPointAtRowsThatExist) {
    test::TestCompany c;
    makeDemo(c);
    // Each query counts the rows whose code points nowhere.
    const struct {
        // Where a code may be left empty, the query skips empty ones with COALESCE; elsewhere an
        // empty code counts as an orphan too. The tree query joins DEPT_CHK to itself: if A stands
        // over B and B over C, a row with A over C must exist, or a search by upper department
        // would miss C.
        const char* what;
        const char* orphans;
    } cases[] = {
        {"bank or cash account on a missing or summary ledger account",
         "SELECT COUNT(*) FROM BACC B WHERE NOT EXISTS (SELECT 1 FROM ACCN A WHERE A.ACC_NO = B.ACC_NO AND A.CLS = '0')"},
        {"bank or cash account in a currency without rates",
         "SELECT COUNT(*) FROM BACC B WHERE COALESCE(B.CURID, '') <> '' AND NOT EXISTS "
         "(SELECT 1 FROM CUR_ID R WHERE R.CUR_ID = B.CURID)"},
        {"bank account of a missing bank",
         "SELECT COUNT(*) FROM BACC B WHERE B.BACC_TYPE = '1' AND NOT EXISTS (SELECT 1 FROM BANK K WHERE K.BNK_NO = B.BNK_NO)"},
        {"department tree side missing from DEPT",
         "SELECT COUNT(*) FROM DEPT_CHK T WHERE NOT EXISTS (SELECT 1 FROM DEPT D WHERE D.DEP = T.DEP_UP) "
         "OR NOT EXISTS (SELECT 1 FROM DEPT D WHERE D.DEP = T.DEP_DW)"},
        {"department not below its upper department in the tree",
         "SELECT COUNT(*) FROM DEPT D WHERE COALESCE(D.UP, '') <> '' AND NOT EXISTS "
         "(SELECT 1 FROM DEPT_CHK T WHERE T.DEP_UP = D.UP AND T.DEP_DW = D.DEP)"},
        {"tree not closed over two levels",
         "SELECT COUNT(*) FROM DEPT_CHK A JOIN DEPT_CHK B ON B.DEP_UP = A.DEP_DW WHERE NOT EXISTS "
         "(SELECT 1 FROM DEPT_CHK T WHERE T.DEP_UP = A.DEP_UP AND T.DEP_DW = B.DEP_DW)"},
        {"staff in a missing department",
         "SELECT COUNT(*) FROM SALM S WHERE NOT EXISTS (SELECT 1 FROM DEPT D WHERE D.DEP = S.DEP)"},
        {"party with a currency without rates",
         "SELECT COUNT(*) FROM CUST P WHERE COALESCE(P.CUR, '') <> '' AND NOT EXISTS "
         "(SELECT 1 FROM CUR_ID R WHERE R.CUR_ID = P.CUR)"},
        {"party in a missing area or with a missing salesman",
         "SELECT COUNT(*) FROM CUST P WHERE NOT EXISTS (SELECT 1 FROM AREA A WHERE A.AREA_NO = P.CUS_ARE) "
         "OR NOT EXISTS (SELECT 1 FROM SALM S WHERE S.SAL_NO = P.SAL)"},
        {"customer group side that is no customer",
         "SELECT COUNT(*) FROM CUST_CHK G WHERE NOT EXISTS (SELECT 1 FROM CUST P WHERE P.CUS_NO = G.CUST_UP AND P.OBJ_ID <> '2') "
         "OR NOT EXISTS (SELECT 1 FROM CUST P WHERE P.CUS_NO = G.CUST_DW AND P.OBJ_ID <> '2')"},
        {"income or expense item on a missing or summary account",
         "SELECT COUNT(*) FROM INDX1 I WHERE NOT EXISTS (SELECT 1 FROM ACCN A WHERE A.ACC_NO = I.ACC_NO AND A.CLS = '0')"},
        {"sub-account of a missing account",
         "SELECT COUNT(*) FROM ACCN S WHERE COALESCE(S.ACC_NO_UP, '') <> '' AND NOT EXISTS "
         "(SELECT 1 FROM ACCN A WHERE A.ACC_NO = S.ACC_NO_UP)"},
        {"product in a missing category or with a supplier that is no supplier",
         "SELECT COUNT(*) FROM PRDT P WHERE NOT EXISTS (SELECT 1 FROM INDX X WHERE X.IDX_NO = P.IDX1) "
         "OR NOT EXISTS (SELECT 1 FROM CUST S WHERE S.CUS_NO = P.SUP1 AND S.OBJ_ID <> '1')"},
        {"warehouse in a missing department",
         "SELECT COUNT(*) FROM MY_WH W WHERE NOT EXISTS (SELECT 1 FROM DEPT D WHERE D.DEP = W.DEP)"},
        {"number pattern not ten characters or not led by its bill id",
         "SELECT COUNT(*) FROM BILN WHERE LENGTH(PAT) <> 10 OR SUBSTR(PAT, 1, 2) <> BIL_ID"},
    };
    // Zero is the good result, and an empty table would give it too; the fixed row counts of the
    // test before this one rule that out.
    for (const auto& k : cases) EXPECT_EQ(c.scalar(Sql(k.orphans)).toInt(), 0) << k.what;
    // The users are in the system database, so this check can't join the list above. A manager
    // must be a user of the same company number, not just of the same name.
    EXPECT_EQ(countIn(c.sys(), "PSWD P", "COALESCE(P.MNG, '') <> '' AND NOT EXISTS "
                                         "(SELECT 1 FROM PSWD M WHERE M.COMPNO = P.COMPNO AND M.USR = P.MNG)"),
              0)
        << "user whose manager is no user";
}

TEST(DemoCompany, LoginsVerifyAndNoPasswordIsStoredInTheClear) {
    test::TestCompany c;
    const demo::DemoSummary s = makeDemo(c);
    // ASSERT stops the test here, because first() below must not be called on an empty list.
    ASSERT_EQ(s.logins.size(), 5);
    EXPECT_EQ(s.logins.first().user, "ADMIN");
    for (const demo::DemoLogin& l : s.logins) {
        // The summary carries the passwords as a user types them; the table gives the form they
        // are stored in. The checks below need both.
        const QString pwd = Database::scalar(c.sys(), Sql("SELECT PWD FROM PSWD WHERE COMPNO = '01' AND USR = ?", {l.user})).toString();
        EXPECT_NE(pwd, l.password) << l.user.toStdString();
        // Looking for the password inside the stored text also catches one kept with something
        // added before or after it, which the plain comparison above lets through.
        EXPECT_FALSE(pwd.contains(l.password)) << l.user.toStdString();
        EXPECT_TRUE(VerifyPassword(pwd, l.password)) << l.user.toStdString();
        // The counter-check: a VerifyPassword that accepted anything, or looked only at the
        // beginning, would pass the line above but fail here.
        EXPECT_FALSE(VerifyPassword(pwd, l.password + "x")) << l.user.toStdString();
    }
    EXPECT_EQ(s.logins.first().password, "admin");
    EXPECT_EQ(countIn(c.sys(), "PSWD", "COMP_BOSS = 'T'"), 1) << "only ADMIN is the boss";
    EXPECT_EQ(countIn(c.sys(), "PSWD1", "USR = 'ADMIN'"), 0) << "the boss needs no rights rows";
    // The earlier edition finds the same users and rights in Template.
    EXPECT_EQ(countIn(c.tpl(), "PSWD1"), countIn(c.sys(), "PSWD1"));
    // The edition outlives this test, so it is remembered here and put back after the loop. Only
    // EXPECT is used in between: an ASSERT would leave the function early and the following tests
    // would run under the wrong edition.
    const Edition before = CurrentEdition();
    for (const Edition e : {Edition::Later, Edition::Earlier}) {
        SetEdition(e);
        for (const demo::DemoLogin& l : s.logins) {
            QString why;
            EXPECT_TRUE(CheckCompanyLogin(c.ctx(), "01", l.user, l.password, &why)) << EditionName(e).toStdString() << " "
                                                                                    << l.user.toStdString() << " " << why.toStdString();
        }
    }
    SetEdition(before);
}

TEST(DemoCompany, AnExistingCompanyIsReplacedOnlyWithForce) {
    test::TestCompany c;
    makeDemo(c);
    // The extra row marks the old company. It must survive the refused run, which makes 63 + 1 =
    // 64 parties, and be gone after the forced one.
    c.exec(Sql("INSERT INTO CUST (CUS_NO, NAME) VALUES ('ZZZ', 'kept')"));
    try {
        makeDemo(c);
        // Reached only when the second run throws nothing. FAIL leaves the test at once, so the
        // forced run below isn't tried on a company already overwritten.
        FAIL() << "a second run without force was not refused";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("already has data")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("--force")) << e.message().toStdString();
    }
    EXPECT_EQ(c.count("CUST", Sql("CUS_NO = 'ZZZ'")), 1) << "the refused run changed the company";
    EXPECT_EQ(c.count("CUST"), 64);

    // Counted before the forced run replaces the bills. That run uses seed 1 again, so the same
    // number is expected.
    const int bills = c.count("MF_PSS");
    makeDemo(c, 1, true);
    // A folder's files were replaced under the fixture's connections: look through new ones.
    const QString name = QStringLiteral("demo_test_after_force");
    {
        // The block ends before Database::close, so this handle is gone when the connection is
        // closed by name; Qt wants no QSqlDatabase object left in use when its connection is
        // removed.
        QSqlDatabase db = Database::open(c.setting(), "OrvData", name);
        EXPECT_EQ(countIn(db, "CUST", "CUS_NO = 'ZZZ'"), 0);
        EXPECT_EQ(countIn(db, "CUST"), 63);
        EXPECT_EQ(countIn(db, "MF_PSS"), bills) << "the same bills again, not twice";
    }
    Database::close(name);
}

TEST(DemoCompany, TheSeedDecidesTheVariations) {
    // Connection names of their own, so that the three stay open side by side.
    test::TestCompany a("A"), b("B"), other("C");
    makeDemo(a, 7);
    makeDemo(b, 7);
    makeDemo(other, 8);
    // Equality alone would also hold if the seed were ignored, and difference alone if the data
    // were random on each run. Only both together show that the seed decides, once for the parties
    // and once for the bills.
    EXPECT_EQ(partiesText(a.orv()), partiesText(b.orv()));
    EXPECT_NE(partiesText(a.orv()), partiesText(other.orv()));
    EXPECT_EQ(billsText(a.orv()), billsText(b.orv()));
    EXPECT_NE(billsText(a.orv()), billsText(other.orv()));
}
