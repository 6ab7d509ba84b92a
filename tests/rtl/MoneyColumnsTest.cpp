// Amounts in SQL on the engine the run is for: computed columns typed by what they are, numbers
// compared as numbers, sums that stay exact, values the engine cannot keep refused, and the
// transaction guard's order of finishing.
#include <gtest/gtest.h>

#include "Database.h"
#include "Decimal.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;
using qen::test::TestCompany;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid number.
Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }
// Binds the amount as a Decimal, so it does not pass through a double on its way into the
// statement.
QVariant V(const char* text) { return QVariant::fromValue(D(text)); }

// Open items whose first row is whole, then fractional, then above 2^31, then zero and negative.
class MoneyColumns : public ::testing::Test {
protected:
    void SetUp() override {
        c.exec(Sql("CREATE TABLE T_OPEN (NO VARCHAR(10) NOT NULL, CUS VARCHAR(10), AMT NUMERIC(28,8), "
                   "PAID NUMERIC(28,8), ITM BIGINT, PRIMARY KEY (NO))"));
        // The balances AMT - PAID are A 200, B 250.5, C 3000000000, D 0, E -2.5, F 0.1, G 0.2 and
        // H -0.3. By customer they come to C1 450.5, C2 3000000000, C3 -2.5 and C4 0. The C4
        // amounts are chosen because 0.1 + 0.2 - 0.3 in doubles leaves a small remainder instead
        // of zero.
        const struct {
            const char *no, *cus, *amt, *paid;
        } rows[] = {{"A", "C1", "300", "100"},    {"B", "C1", "250.50", "0"},  {"C", "C2", "3000000000.25", "0.25"},
                    {"D", "C3", "10", "10"},      {"E", "C3", "5", "7.5"},     {"F", "C4", "0.1", "0"},
                    {"G", "C4", "0.2", "0"},      {"H", "C4", "-0.3", "0"}};
        for (const auto& r : rows)
            c.exec(Sql("INSERT INTO T_OPEN (NO, CUS, AMT, PAID) VALUES (?, ?, ?, ?)", {r.no, r.cus, V(r.amt), V(r.paid)}));
    }
    // `where` and `order` become part of the SQL text, while amounts go in through the
    // placeholders. The default order by the key makes the returned list comparable as a whole.
    QStringList codes(const QString& where, const QVariantList& values = {}, const QString& order = "NO") {
        QStringList out;
        QSqlQuery q = Database::exec(c.orv(), Sql("SELECT NO FROM T_OPEN WHERE " + where + " ORDER BY " + order, values));
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    TestCompany c;
};

}  // namespace

TEST_F(MoneyColumns, AComputedColumnIsADecimalWhateverItsFirstRow) {
    MQuery q(c.ctx().orvDataName());
    // NO is the primary key, so each group is one row and the list below follows the table row by
    // row. The first balance is the whole number 200, from which a type guessed by value would be
    // an integer.
    q.setSql(Sql("SELECT NO, AMT - PAID AS BAL, COUNT(*) AS N FROM T_OPEN GROUP BY NO, AMT, PAID ORDER BY NO"));
    q.open();
    EXPECT_EQ(q.fieldByName("BAL").def().type, FieldType::Decimal);
    EXPECT_EQ(q.fieldByName("NO").def().type, FieldType::String);
    QStringList got;
    for (q.first(); !q.eof(); q.next()) got << q.asDecimal("BAL").toString();
    EXPECT_EQ(got, QStringList({"200", "250.5", "3000000000", "0", "-2.5", "0.1", "0.2", "-0.3"}));

    // The query can say a column is a whole number: 64 bits, and a fraction is an error.
    MQuery ints(c.ctx().orvDataName());
    // The type is given under the column's alias, before the query is opened.
    ints.setFieldType("BIG", FieldType::Integer);
    ints.setSql(Sql("SELECT AMT - PAID AS BIG FROM T_OPEN WHERE NO = ?", {"C"}));
    ints.open();
    EXPECT_EQ(ints.fieldByName("BIG").asLargeInt(), 3000000000LL);
    // 3000000000 is above 2147483647, the largest 32-bit value, so the narrow getter throws where
    // asLargeInt() returns the number.
    EXPECT_THROW(ints.fieldByName("BIG").asInteger(), DataSetError) << "no silent 32-bit wrap";
    MQuery fraction(c.ctx().orvDataName());
    fraction.setFieldType("BAL", FieldType::Integer);
    fraction.setSql(Sql("SELECT AMT - PAID AS BAL FROM T_OPEN WHERE NO = ?", {"B"}));
    EXPECT_THROW(fraction.open(), DataSetError) << "250.50 is not rounded into an integer field";
}

TEST_F(MoneyColumns, ExpressionsCompareAndSortAsNumbers) {
    const Dialect d = c.ctx().dialect();
    // On SQLite an expression has no column affinity, and a number sorts below any text. An amount
    // bound as text would therefore let no row through here.
    EXPECT_EQ(codes("AMT - PAID > ?", {V("0")}), QStringList({"A", "B", "C", "F", "G"}));
    EXPECT_EQ(codes("AMT - PAID < ?", {V("-0.01")}), QStringList({"E", "H"}));
    EXPECT_EQ(codes("AMT = ?", {V("250.5")}), QStringList({"B"}));
    EXPECT_EQ(codes("AMT > ?", {V("1000")}), QStringList({"C"}));
    // The two lists together must give all eight rows: at two decimals D alone is zero, while 0.1
    // in F is not.
    EXPECT_EQ(codes("NOT " + d.isZero("AMT - PAID", 2)), QStringList({"A", "B", "C", "E", "F", "G", "H"}));
    EXPECT_EQ(codes(d.isZero("AMT - PAID", 2)), QStringList({"D"}));
    // As numbers the order is -2.5, -0.3, 0, 0.1, 0.2, 200, 250.5, 3000000000. Sorted as text,
    // -0.3 would come before -2.5.
    EXPECT_EQ(codes("1 = 1", {}, "AMT - PAID, NO"), QStringList({"E", "H", "D", "F", "G", "A", "B", "C"}));
    // Rounding to the company's decimals is half away from zero on the decimal value.
    EXPECT_EQ(Decimal::fromVariant(c.scalar(Sql("SELECT " + d.round("?", 2), {V("2.675")}))), D("2.68"));
    // The negative half goes to -2.68 and not up to -2.67. A double would miss both cases, since
    // the one nearest to 2.675 lies slightly below it.
    EXPECT_EQ(Decimal::fromVariant(c.scalar(Sql("SELECT " + d.round("?", 2), {V("-2.675")}))), D("-2.68"));
}

TEST_F(MoneyColumns, TheExactSumIsANumberInHavingAndSelect) {
    const Dialect d = c.ctx().dialect();
    // The sum has to come back as a number, because HAVING compares it with a bound amount inside
    // the engine.
    const Sql groups("SELECT CUS FROM T_OPEN GROUP BY CUS HAVING " + d.sum("AMT - PAID") + " > ? ORDER BY CUS", {V("0")});
    QStringList positive;
    QSqlQuery q = Database::exec(c.orv(), groups);
    while (q.next()) positive << q.value(0).toString();
    EXPECT_EQ(positive, QStringList({"C1", "C2"})) << "zero (C4: 0.1 + 0.2 - 0.3) and negative (C3) groups are left out";
    EXPECT_EQ(Decimal::fromVariant(c.scalar(Sql("SELECT " + d.sum("AMT") + " FROM T_OPEN WHERE CUS = ?", {"C4"}))), D("0"));
    // The whole part 3000000565 and the cents .75 must both survive: 300 + 250.50 + 3000000000.25
    // + 10 + 5, with the C4 amounts adding nothing.
    EXPECT_EQ(Decimal::fromVariant(c.scalar(Sql("SELECT " + d.sum("AMT") + " FROM T_OPEN"))), D("3000000565.75"));
    MQuery sums(c.ctx().orvDataName());
    sums.setSql(Sql("SELECT CUS, " + d.sum("AMT - PAID") + " AS BAL FROM T_OPEN GROUP BY CUS ORDER BY CUS"));
    sums.open();
    EXPECT_EQ(sums.fieldByName("BAL").def().type, FieldType::Decimal);
    // The last row in the order of CUS is C4, the group whose balance is exactly zero.
    sums.last();
    EXPECT_EQ(sums.asDecimal("BAL"), D("0"));
}

TEST_F(MoneyColumns, RunningTotalsAreAddedExactly) {
    const Dialect d = c.ctx().dialect();
    c.exec(Sql("CREATE TABLE T_TOTAL (K VARCHAR(10) NOT NULL, AMT NUMERIC(28,8), PRIMARY KEY (K))"));
    // T_TOTAL.AMT is the stored total and excluded.AMT the amount just offered. COALESCE is needed
    // because plus() gives NULL when a side is NULL, and a total once NULL would stay so.
    const Sql upsert("INSERT INTO T_TOTAL (K, AMT) VALUES (?, ?) ON CONFLICT (K) DO UPDATE SET AMT = " +
                     d.plus("COALESCE(T_TOTAL.AMT, 0)", "excluded.AMT"));
    const struct {
        const char* key;
        std::vector<const char*> steps;  // a leading '-' is taken off with minus()
        const char* total;
    } cases[] = {{"MARCH", {"10.10", "20.20", "-30.30"}, "0"},
                 {"USD", {"702.31", "-350"}, "352.31"},
                 {"CENTS", {"0.1", "0.2", "-0.3", "0.07"}, "0.07"},
                 {"BIG", {"123456789012.34", "0.01", "-0.35"}, "123456789012"}};
    for (const auto& k : cases) {
        bool first = true;
        for (const char* step : k.steps) {
            const bool takeOff = step[0] == '-';
            const QVariant v = V(takeOff ? step + 1 : step);
            // A key's first step has no row an UPDATE could find, so it goes through the insert,
            // negated if it is to be taken off.
            if (first || !takeOff) {
                Sql s = upsert;
                s.values = {k.key, takeOff ? QVariant::fromValue(-D(step + 1)) : v};
                c.exec(s);
            } else {
                c.exec(Sql("UPDATE T_TOTAL SET AMT = " + d.minus("COALESCE(AMT, 0)", "?") + " WHERE K = ?", {v, k.key}));
            }
            first = false;
        }
        // Compared as stored, not rounded: the total is the decimal figure itself.
        EXPECT_EQ(Decimal::fromStored(c.scalar(Sql("SELECT AMT FROM T_TOTAL WHERE K = ?", {k.key}))), D(k.total)) << k.key;
        // Asks the engine itself: a total with a hidden remainder would not equal the bound amount
        // and the count would be 0.
        EXPECT_EQ(c.count("T_TOTAL", Sql("K = ? AND AMT = ?", {k.key, V(k.total)})), 1) << k.key << " compares equal in SQL";
    }
    EXPECT_TRUE(c.scalar(Sql("SELECT " + d.plus("AMT", "NULL") + " FROM T_TOTAL WHERE K = ?", {"USD"})).isNull())
        << "NULL, as + gives";
    // BIG stands at 123456789012, so adding 0.0001 needs 16 significant digits, one more than a
    // double is sure to keep.
    if (d.engine() == Engine::SQLite)
        EXPECT_THROW(c.exec(Sql("UPDATE T_TOTAL SET AMT = " + d.plus("AMT", "?") + " WHERE K = ?", {V("0.0001"), "BIG"})),
                     DbError)
            << "a total SQLite cannot keep exactly is refused, not stored changed";
}

TEST_F(MoneyColumns, LineTotalsOnSqliteCountNullAsZeroAndAddExactly) {
    if (c.ctx().dialect().engine() != Engine::SQLite) GTEST_SKIP() << "QEN_DTOTAL is a function of ours on SQLite";
    const Dialect d = c.ctx().dialect();
    const auto total = [](const QString& terms) { return QStringLiteral("QEN_DTOTAL(%1)").arg(terms); };
    c.exec(Sql("CREATE TABLE T_LINE (K VARCHAR(10) NOT NULL, A NUMERIC(28,8), B NUMERIC(28,8), C NUMERIC(28,8), PRIMARY KEY (K))"));
    const struct {
        const char* key;
        const char *a, *b, *c;  // nullptr: NULL
        const char* total;
    } cases[] = {{"CENTS", "0.1", "0.2", nullptr, "0.3"},
                 {"NONE", nullptr, nullptr, nullptr, "0"},
                 {"USD", "702.31", "-350", "0.00000001", "352.31000001"},
                 {"BIG", "123456789012.34", "0.01", "-0.35", "123456789012"}};
    // A null pointer becomes an invalid QVariant, which is bound as NULL.
    const auto value = [](const char* v) { return v ? V(v) : QVariant(); };
    for (const auto& k : cases) c.exec(Sql("INSERT INTO T_LINE (K, A, B, C) VALUES (?, ?, ?, ?)", {k.key, value(k.a), value(k.b), value(k.c)}));
    for (const auto& k : cases)
        EXPECT_EQ(Decimal::fromStored(c.scalar(Sql("SELECT " + total("A, B, C") + " FROM T_LINE WHERE K = ?", {k.key}))), D(k.total))
            << k.key;
    // CENTS is the one row whose total is 0.3, so one match means that the comparison worked on
    // the number.
    EXPECT_EQ(c.count("T_LINE", Sql(total("A, B, C") + " = ?", {V("0.3")})), 1) << "the total compares equal in SQL";
    // The line totals of A and B are 0.3, 0, 352.31 and 123456789012.35, and the sum over them
    // must add up to the last cent.
    EXPECT_EQ(Decimal::fromStored(c.scalar(Sql("SELECT " + d.sum(total("A, B")) + " FROM T_LINE"))), D("123456789364.96"));
}

TEST_F(MoneyColumns, ValuesTheEngineCannotKeepAreRefusedNamingTheField) {
    MSQLTable t(c.ctx().orvDataName(), "T_OPEN", "NO");
    t.open();
    const bool lite = c.ctx().dialect().engine() == Engine::SQLite;
    const struct {
        const char* amt;
        bool keptOnSqlite;
    } cases[] = {{"1234567890123.45", true},  // 15 significant digits
                 {"12345678901234.56", false},
                 {"123456789012.12345678", false}};  // 20 digits: exact on PostgreSQL
    int n = 0;
    for (const auto& k : cases) {
        // P1 to P3 do not collide with the rows A to H of the fixture.
        const QString no = QStringLiteral("P%1").arg(++n);
        t.append();
        t.setValue("NO", no);
        t.setValue("AMT", V(k.amt));
        if (lite && !k.keptOnSqlite) {
            // Caught by hand and not with EXPECT_THROW, because the message is examined too: it
            // has to name the field and the amount.
            try {
                t.post();
                FAIL() << k.amt << " was stored on SQLite";
            } catch (const PrecisionError& e) {
                EXPECT_TRUE(e.message().contains("AMT")) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(k.amt).remove(QRegularExpression("0+$"))))
                    << e.message().toStdString();
            }
            // Drops the refused record, so the next pass can append a new one.
            t.cancel();
            EXPECT_EQ(c.count("T_OPEN", Sql("NO = ?", {no})), 0);
            // A raw statement is refused as well.
            EXPECT_THROW(c.exec(Sql("INSERT INTO T_OPEN (NO, AMT) VALUES (?, ?)", {no, V(k.amt)})), PrecisionError);
            continue;
        }
        t.post();
        EXPECT_EQ(Decimal::fromVariant(c.scalar(Sql("SELECT AMT FROM T_OPEN WHERE NO = ?", {no}))), D(k.amt)) << k.amt;
        MQuery q(c.ctx().orvDataName());
        // Adding 0 turns the column into an expression, so the amount is also read back by the way
        // computed columns take.
        q.setSql(Sql("SELECT AMT + 0 AS X FROM T_OPEN WHERE NO = ?", {no}));
        q.open();
        EXPECT_EQ(q.asDecimal("X"), D(k.amt)) << k.amt;
    }
}

TEST_F(MoneyColumns, IntegerColumnsKeepSixtyFourBitsAndRefuseFractions) {
    MSQLTable t(c.ctx().orvDataName(), "T_OPEN", "NO");
    t.open();
    ASSERT_TRUE(t.findKey({"A"}));
    t.edit();
    t.setValue("ITM", qlonglong(3000000000LL));
    t.post();
    EXPECT_EQ(c.scalar(Sql("SELECT ITM FROM T_OPEN WHERE NO = ?", {"A"})).toLongLong(), 3000000000LL);
    // Reads the rows again, so the value checked next comes from the database and not from the
    // record just edited.
    t.refresh();
    ASSERT_TRUE(t.findKey({"A"}));
    EXPECT_EQ(t.fieldByName("ITM").asLargeInt(), 3000000000LL);
    t.edit();
    // A fraction is refused when the value is set, before any post, whether it arrives as a
    // Decimal or as text.
    EXPECT_THROW(t.setValue("ITM", V("2.5")), DataSetError);
    EXPECT_THROW(t.setValue("ITM", "2.5"), DataSetError);
    // Three decimals are written but the value is whole, so 7.000 is accepted as 7.
    t.setValue("ITM", V("7.000"));
    EXPECT_EQ(t.fieldByName("ITM").asLargeInt(), 7);
    t.cancel();
}

TEST_F(MoneyColumns, TheExactSumReportsAValueItCannotRead) {
    if (c.ctx().dialect().engine() != Engine::SQLite) GTEST_SKIP() << "PostgreSQL's NUMERIC column holds only numbers";
    // SQLite keeps a text it cannot convert even in a NUMERIC column. Its built-in SUM would count
    // it as 0 and give a plausible but wrong total.
    c.exec(Sql("INSERT INTO T_OPEN (NO, CUS, AMT) VALUES (?, ?, ?)", {"X", "C9", "twelve"}));
    EXPECT_THROW(c.scalar(Sql("SELECT " + c.ctx().dialect().sum("AMT") + " FROM T_OPEN")), DbError);
}

TEST(TransactionGuard, AnOutOfOrderFinishIsRefusedAndTheConnectionStaysUsable) {
    TestCompany c;
    c.exec(Sql("CREATE TABLE T_ITEM (CODE VARCHAR(10) NOT NULL, PRIMARY KEY (CODE))"));
    {
        Transaction outer(c.orv());
        auto inner = std::make_unique<Transaction>(c.orv());
        c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"IN"}));
        // While the inner guard is open the outer one can neither commit nor roll back. The depth
        // of 2 below shows that both are still counted, so finishing them from the inside out
        // works afterwards.
        EXPECT_THROW(outer.commit(), DbError);
        EXPECT_THROW(outer.rollback(), DbError);
        EXPECT_EQ(Transaction::depth(c.orv()), 2) << "the refused finish changed nothing";
        inner->commit();
        outer.commit();
    }
    EXPECT_EQ(c.count("T_ITEM"), 1);
    EXPECT_FALSE(Database::inTransaction(c.orv()));
    {
        // The outer guard goes first: everything inside it rolls back with it.
        auto outer = std::make_unique<Transaction>(c.orv());
        Transaction inner(c.orv());
        c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"GONE"}));
        // Destroys the outer guard while the inner one is still alive, which is why it is held by
        // a pointer here. The inner guard's destructor later runs with no transaction of its own
        // left.
        outer.reset();
        EXPECT_FALSE(Database::inTransaction(c.orv()));
        EXPECT_THROW(inner.commit(), DbError) << "a guard ended by its outer one cannot commit";
    }
    {
        // A plain transaction on the same connection must work after the broken nesting, leaving
        // IN and NEXT as the two rows.
        Transaction tx(c.orv());
        c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"NEXT"}));
        tx.commit();
    }
    EXPECT_EQ(c.count("T_ITEM"), 2);
    EXPECT_EQ(c.count("T_ITEM", Sql("CODE = ?", {"GONE"})), 0);
    EXPECT_EQ(Transaction::depth(c.orv()), 0);
    // A reconnect ends whatever was open and the guard table follows the connection.
    Transaction stale(c.orv());
    c.ctx().reconnectOrvData();
    EXPECT_EQ(Transaction::depth(c.orv()), 0);
    Transaction fresh(c.orv());
    c.exec(Sql("INSERT INTO T_ITEM (CODE) VALUES (?)", {"AFTER"}));
    fresh.commit();
    EXPECT_EQ(c.count("T_ITEM"), 3);
}
