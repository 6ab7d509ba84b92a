// The database layer on the engine the run is for: bound values, typed duplicate keys,
// transactions with savepoints and the exact sum.
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

#include "Database.h"
#include "Decimal.h"
#include "TestCompany.h"

using namespace qen;
using qen::test::TestCompany;

namespace {
// NAME, AMT and DD may be null, so a test fills in just what it needs beside CODE. One of the
// tests below counts the columns of this table, so a column added here changes the numbers it
// expects.
void makeItems(TestCompany& c) {
    c.exec(Sql("CREATE TABLE T_ITEM (CODE VARCHAR(40) NOT NULL, NAME VARCHAR(80), AMT NUMERIC(28,8), DD TIMESTAMP, "
               "PRIMARY KEY (CODE))"));
}
}  // namespace

TEST(Database, DuplicateKeyIsRaisedAsItsOwnError) {
    TestCompany c;
    makeItems(c);
    c.exec(Sql("INSERT INTO T_ITEM (CODE, NAME) VALUES (?, ?)", {"A", "first"}));
    EXPECT_THROW(c.exec(Sql("INSERT INTO T_ITEM (CODE, NAME) VALUES (?, ?)", {"A", "again"})), DuplicateKeyError);
    // Other errors are not taken for duplicates.
    try {
        // The handler for DuplicateKeyError stands before the one for DbError, so a missing CODE
        // reported as a duplicate fails the test and does not pass as a general error.
        c.exec(Sql("INSERT INTO T_ITEM (NAME) VALUES (?)", {"no code"}));
        FAIL() << "a missing NOT NULL value was accepted";
    } catch (const DuplicateKeyError&) {
        FAIL() << "a NOT NULL violation was reported as a duplicate key";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST(Database, ValuesWithQuotesAreStoredAndFoundUnchanged) {
    TestCompany c;
    makeItems(c);
    // Spliced into a statement, this text would end the literal and add a second statement after
    // it. Bound as a value it is plain data, and it has to match itself when used as the key in
    // the select.
    const QString nasty = QStringLiteral("O'Brien'); DROP TABLE T_ITEM; --");
    c.exec(Sql("INSERT INTO T_ITEM (CODE, NAME) VALUES (?, ?)", {nasty, "x'y"}));
    EXPECT_EQ(c.scalar(Sql("SELECT NAME FROM T_ITEM WHERE CODE = ?", {nasty})).toString(), "x'y");
    // The count shows both that the table is still there and that it holds exactly the one row.
    EXPECT_EQ(c.count("T_ITEM"), 1);
}

TEST(Database, RolledBackTransactionLeavesNothingAndSavepointsUndoTheirPart) {
    TestCompany c;
    makeItems(c);
    {
        // Leaving the block without commit() rolls back, because the destructor of Transaction
        // undoes what was not committed.
        Transaction tx(c.orv());
        c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"GONE"}));
    }  // no commit
    EXPECT_EQ(c.count("T_ITEM"), 0);
    {
        Transaction tx(c.orv());
        c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"KEPT"}));
        {
            // A Transaction opened inside another on the same connection is a savepoint. It is not
            // committed, so leaving its block takes back INNER while KEPT, inserted before it,
            // stays.
            Transaction inner(c.orv());
            c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"INNER"}));
            // A failed statement inside the savepoint leaves the outer transaction usable.
            EXPECT_THROW(c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"KEPT"})), DuplicateKeyError);
        }
        // This insert works only if the failed statement was undone with the savepoint; PostgreSQL
        // refuses further statements in a transaction that has failed.
        c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"AFTER"}));
        tx.commit();
    }
    // The two rows are KEPT and AFTER.
    EXPECT_EQ(c.count("T_ITEM"), 2);
    EXPECT_EQ(c.count("T_ITEM", Sql("CODE = ?", {"INNER"})), 0);
    // Both ways of ending, commit and rollback, must lower the depth again, or the next
    // Transaction would be taken for an inner one.
    EXPECT_EQ(Transaction::depth(c.orv()), 0);
}

// Selects are kept prepared and lent to one reader at a time: readers of the same text at once
// each read their own rows, a reader dropped half-way leaves the connection free for a
// transaction, and a failed run does not keep the statement from being run again.
TEST(Database, KeptSelectsGiveEachReaderItsOwnRows) {
    TestCompany c;
    makeItems(c);
    for (const char* code : {"A", "B", "C"}) c.exec(Sql("INSERT INTO T_ITEM (CODE, NAME) VALUES (?, ?)", {code, code}));
    const QString text = QStringLiteral("SELECT CODE FROM T_ITEM WHERE CODE >= ? ORDER BY CODE");
    // Reads on from where the query stands, so for a reader that has already taken A it returns
    // just B and C.
    auto codes = [](QSqlQuery& q) {
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    };
    // The second round runs the same text again after the readers of the first are gone, so it
    // meets statements that were kept.
    for (int round = 0; round < 2; ++round) {
        QSqlQuery first = Database::exec(c.orv(), Sql(text, {"A"}));
        ASSERT_TRUE(first.next());
        EXPECT_EQ(first.value(0).toString(), "A");
        // The first reader stands on A when the second starts with the same text and another
        // value. If both shared one statement, the second run would reset the first, and its
        // remaining rows B and C would be lost.
        QSqlQuery second = Database::exec(c.orv(), Sql(text, {"B"}));
        EXPECT_EQ(codes(second), QStringList({"B", "C"}));
        EXPECT_EQ(codes(first), QStringList({"B", "C"}));
    }
    {
        // The reader goes out of scope with rows B and C unread. An unfinished select must not
        // keep the connection busy or leave a transaction open.
        QSqlQuery half = Database::exec(c.orv(), Sql(text, {"A"}));
        ASSERT_TRUE(half.next());
    }
    EXPECT_FALSE(Database::inTransaction(c.orv()));
    {
        Transaction tx(c.orv());
        c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"D"}));
        // The same text is run inside the transaction and sees D before the commit, as it reads
        // over the connection that inserted it.
        QSqlQuery inside = Database::exec(c.orv(), Sql(text, {"C"}));
        EXPECT_EQ(codes(inside), QStringList({"C", "D"}));
        tx.commit();
    }
    EXPECT_EQ(Transaction::depth(c.orv()), 0);
    QSqlQuery again = Database::exec(c.orv(), Sql(text, {"D"}));
    EXPECT_EQ(codes(again), QStringList({"D"}));
    EXPECT_EQ(again.lastQuery(), text);

    const QString cast = QStringLiteral("SELECT CAST(? AS INTEGER) FROM T_ITEM WHERE CODE = ?");
    // PostgreSQL refuses to cast x to an integer, while SQLite turns it into 0 without an error,
    // so the failing run is tried on PostgreSQL alone. The next run of the same text must then
    // work on either engine.
    if (Database::engineOf(c.orv()) == Engine::PostgreSQL)
        EXPECT_THROW(Database::exec(c.orv(), Sql(cast, {"x", "A"})), DbError);
    QSqlQuery five = Database::exec(c.orv(), Sql(cast, {"5", "A"}));
    ASSERT_TRUE(five.next());
    EXPECT_EQ(five.value(0).toInt(), 5);
    // The schema changed under a kept select: it sees the table as it is now.
    QSqlQuery all = Database::exec(c.orv(), Sql("SELECT * FROM T_ITEM WHERE CODE = ?", {"A"}));
    EXPECT_EQ(all.record().count(), 4);
    // Assigning an empty query lets go of the select on T_ITEM before the table is altered; an
    // active reader could block the change.
    all = QSqlQuery();
    c.exec(Sql("ALTER TABLE T_ITEM ADD COLUMN REM VARCHAR(20)"));
    QSqlQuery wider = Database::exec(c.orv(), Sql("SELECT * FROM T_ITEM WHERE CODE = ?", {"A"}));
    ASSERT_TRUE(wider.next());
    // The same text now gives five columns. A kept statement with its old column list would still
    // report four.
    EXPECT_EQ(wider.record().count(), 5);
}

TEST(Database, DecimalsAndDatesRoundTrip) {
    TestCompany c;
    makeItems(c);
    const QDateTime when(QDate(2004, 3, 15), QTime(0, 0));
    c.exec(Sql("INSERT INTO T_ITEM (CODE, AMT, DD) VALUES (?, ?, ?)",
               {"A", QVariant::fromValue(Decimal::fromString("1234567.12345678")), when}));
    // The amount has 15 significant digits, which is as many as a double keeps reliably, so it
    // comes back whole even where the engine stores it as floating point.
    EXPECT_EQ(Decimal::fromVariant(c.scalar(Sql("SELECT AMT FROM T_ITEM"))).toString(), "1234567.12345678");
    // A QDate is bound against a stored midnight timestamp. Taken together, the two counts show
    // that they compare as equal: the row is found with <= and not with <.
    EXPECT_EQ(c.count("T_ITEM", Sql("DD <= ?", {QDate(2004, 3, 15)})), 1);
    EXPECT_EQ(c.count("T_ITEM", Sql("DD < ?", {QDate(2004, 3, 15)})), 0);
}

TEST(Database, DialectSumAddsAMillionCentsExactly) {
    TestCompany c;
    c.exec(Sql("CREATE TABLE T_CENT (ID INTEGER NOT NULL, AMT NUMERIC(28,8), PRIMARY KEY (ID))"));
    const Dialect d = c.ctx().dialect();
    // Each engine makes the million rows with one statement of its own, a recursive query on
    // SQLite and generate_series on PostgreSQL.
    if (d.engine() == Engine::SQLite) {
        c.exec(Sql("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1000000) "
                   "INSERT INTO T_CENT (ID, AMT) SELECT I, 0.01 FROM N"));
    } else {
        c.exec(Sql("INSERT INTO T_CENT (ID, AMT) SELECT I, 0.01 FROM generate_series(1, 1000000) AS I"));
    }
    const QVariant v = c.scalar(Sql(QStringLiteral("SELECT %1 FROM T_CENT").arg(d.sum("AMT"))));
    EXPECT_EQ(Decimal::fromVariant(v).toString(2), "10000.00");
    // The text with two decimals above would hide an error smaller than half a cent. This
    // comparison allows none, which a plain sum of doubles would not pass, as 0.01 has no exact
    // binary form.
    EXPECT_EQ(Decimal::fromVariant(v), Decimal(10000));
}

// Random amounts of 0 to 6 decimals, stored as the engine stores them, add up to the exact sum of
// the same decimals; stored doubles that are no short decimal are read at 15 digits.
TEST(Database, DialectSumOfMixedAmountsIsExact) {
    TestCompany c;
    c.exec(Sql("CREATE TABLE T_AMT (ID INTEGER NOT NULL, AMT NUMERIC(28,8), PRIMARY KEY (ID))"));
    // The fixed seed gives the same amounts on each run, so a failure can be repeated.
    std::mt19937_64 rnd(20241215);
    Decimal expected;
    // One transaction around the 5000 inserts keeps the engine from committing each row by itself.
    Transaction tx(c.orv());
    for (int i = 0; i < 5000; ++i) {
        // Below 10,000 with 0 to 6 decimals, so that the sum keeps within 15 digits.
        const int scale = int(rnd() % 7);
        // For scale 3 the limit grows to 10,000,000, so a mantissa such as 1234567 stands for
        // 1234.567. All 5000 amounts together stay below 50,000,000, which is 8 digits before the
        // point and 6 after it, 14 in all.
        long long limit = 10000;
        for (int k = 0; k < scale; ++k) limit *= 10;
        const long long m = (long long)(rnd() % (unsigned long long)limit) * (rnd() % 2 ? 1 : -1);
        const Decimal amount = Decimal::fromRaw(m, scale);
        expected += amount;
        c.exec(Sql("INSERT INTO T_AMT (ID, AMT) VALUES (?, ?)", {i, amount.toVariant()}));
    }
    const Dialect d = c.ctx().dialect();
    if (d.engine() == Engine::SQLite) {
        // Doubles that no short decimal gives: read at 15 significant digits (0.3 and 1.21).
        c.exec(Sql("INSERT INTO T_AMT (ID, AMT) VALUES (?, ?)", {100000, 0.1 + 0.2}));
        c.exec(Sql("INSERT INTO T_AMT (ID, AMT) VALUES (?, ?)", {100001, 1.1 * 1.1}));
        // The stored doubles are 0.30000000000000004 and 1.2100000000000002. The exact sum has to
        // count them as the short decimals added here, not with their binary tails.
        expected += Decimal::fromString("0.3") + Decimal::fromString("1.21");
    }
    tx.commit();
    const QVariant v = c.scalar(Sql(QStringLiteral("SELECT %1 FROM T_AMT").arg(d.sum("AMT"))));
    EXPECT_EQ(Decimal::fromVariant(v), expected) << Decimal::fromVariant(v).toString().toStdString() << " vs "
                                                 << expected.toString().toStdString();
}

TEST(Database, DialectDateHelpers) {
    TestCompany c;
    makeItems(c);
    c.exec(Sql("INSERT INTO T_ITEM (CODE, DD) VALUES (?, ?)", {"A", QDateTime(QDate(2004, 2, 28), QTime(13, 5))}));
    const Dialect d = c.ctx().dialect();
    EXPECT_EQ(c.scalar(Sql(QStringLiteral("SELECT %1 FROM T_ITEM").arg(d.year("DD")))).toInt(), 2004);
    EXPECT_EQ(c.scalar(Sql(QStringLiteral("SELECT %1 FROM T_ITEM").arg(d.month("DD")))).toInt(), 2);
    // dateOnly first cuts off 13:05, or the result would not equal a plain date. 2004 is a leap
    // year, so 28 February plus 2 days is 1 March, not 2 March.
    EXPECT_EQ(c.count("T_ITEM", Sql(QStringLiteral("%1 = ?").arg(d.addDays(d.dateOnly("DD"), "2")),
                                    {QDate(2004, 3, 1)})),
              1);
}

TEST(Database, BadSettingsGiveClearMessages) {
    QString err;
    EXPECT_FALSE(ConnectionSetting::parse("postgresql://", &err));
    EXPECT_TRUE(err.contains("not valid")) << err.toStdString();
    EXPECT_FALSE(ConnectionSetting::parse("postgresql://localhost:5432", &err));
    EXPECT_TRUE(err.contains("names no company database")) << err.toStdString();
    EXPECT_FALSE(ConnectionSetting::parse("mysql://x/y", &err));

    // Parsing checks the form of the setting and not the folder, so a path that does not exist is
    // accepted here and reported when the database is opened.
    const auto missing = ConnectionSetting::parse("/nonexistent/qen/company", &err);
    ASSERT_TRUE(missing);
    // The error is caught by hand here and below because the test is about the wording of the
    // message, which EXPECT_THROW does not look at.
    try {
        Database::open(*missing, "OrvData", "probe_missing");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("does not exist")) << e.message().toStdString();
    }
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("OrvData.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file has the right name and a plausible size, but it does not begin with the header
        // of an SQLite database, so it has to be reported as damaged and not as missing.
        f.write(QByteArray(4096, 'x'));
    }
    const auto damaged = ConnectionSetting::parse(dir.path(), &err);
    try {
        Database::open(*damaged, "OrvData", "probe_damaged");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("damaged")) << e.message().toStdString();
    }
    try {
        // The folder holds just OrvData.db, so the same setting gives a different message for this
        // name.
        Database::open(*damaged, "JxxSystem", "probe_damaged");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("missing")) << e.message().toStdString();
    }
    // The setting is well formed, so parsing succeeds. Opening fails because no server is expected
    // to listen on port 1 of the local machine.
    const auto badPg = ConnectionSetting::parse("postgresql://nobody@127.0.0.1:1/none", &err);
    ASSERT_TRUE(badPg);
    try {
        Database::open(*badPg, "OrvData", "probe_pg");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("cannot be opened")) << e.message().toStdString();
    }
}
