/*
 * Checks how a database is brought to the latest schema step and how the steps are recorded.
 * QEN_SCHEMA holds a row for each applied step, and the tests read it through installedVersion()
 * or count its rows directly. A fresh test company shows the finished state, a planted high step
 * shows the refusal, and a helper class supplies a database with no tables for two threads to
 * upgrade together. The last test needs no database and covers the splitting of a script into
 * statements.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

#include "Schema.h"
#include "TestCompany.h"

using namespace qen;

TEST(Schema, InstalledDatabasesAreAtTheLatestStepAndUpgradeIsANoOp) {
    test::TestCompany c;
    EXPECT_EQ(schema::installedVersion(c.orv()), schema::latestVersion(schema::Target::Company));
    EXPECT_EQ(schema::installedVersion(c.sys()), schema::latestVersion(schema::Target::System));
    EXPECT_EQ(schema::installedVersion(c.tpl()), schema::latestVersion(schema::Target::Template));
    EXPECT_NO_THROW(schema::upgrade(c.orv(), schema::Target::Company));
    EXPECT_TRUE(c.ctx().dialect().tableExists(c.orv(), "CUST"));
    EXPECT_TRUE(c.ctx().dialect().tableExists(c.sys(), "PSWD"));
    EXPECT_TRUE(c.ctx().dialect().tableExists(c.tpl(), "DATAEX"));
}

TEST(Schema, ADatabaseOfANewerProgramIsRefused) {
    test::TestCompany c;
    // A recorded step far above the latest one this program has, as a later program would leave
    // it.
    c.exec(Sql("INSERT INTO QEN_SCHEMA (STEP, NAME) VALUES (?, ?)", {9999, "future"}));
    try {
        schema::upgrade(c.orv(), schema::Target::Company);
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("newer version")) << e.message().toStdString();
    }
}

namespace {
// An empty company database next to a test company: a new SQLite file, or a new PostgreSQL
// database on the test server.
class EmptyCompanyDatabase {
public:
    explicit EmptyCompanyDatabase(test::TestCompany& c) : company_(c), setting_(c.setting()) {
        if (test::usingPostgres()) {
            setting_.orvDatabase = c.setting().orvDatabase + QStringLiteral("_empty");
            // PostgreSQL runs CREATE DATABASE only outside a transaction, and takes an encoding or
            // collation other than the template's only with template0.
            c.exec(Sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                           .arg(setting_.orvDatabase)));
        } else {
            setting_.folder = dir_.path();
            // Opening with create makes the file, and closing it at once leaves no connection
            // behind, so both desks find a database that exists and is empty.
            Database::open(setting_, "OrvData", "qen_empty", /*create=*/true);
            Database::close("qen_empty");
        }
    }
    // FORCE ends connections still open on the database, which would otherwise block the drop. The
    // statement goes through the company's connection, so the company must outlive this object.
    ~EmptyCompanyDatabase() {
        if (test::usingPostgres())
            company_.exec(Sql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(setting_.orvDatabase)));
    }
    const ConnectionSetting& setting() const { return setting_; }

private:
    test::TestCompany& company_;
    QTemporaryDir dir_;
    ConnectionSetting setting_;
};
}  // namespace

// Two desks open a company that is not yet upgraded at the same moment: the second waits for the
// first step by step and applies nothing twice.
TEST(Schema, TwoDesksUpgradingOneDatabaseAtOnceApplyEachStepOnce) {
    test::TestCompany c;
    EmptyCompanyDatabase empty(c);
    std::latch start(2);
    // Each thread writes just its own element, and the array is read after both joins, so it needs
    // no lock.
    QString errors[2];
    auto desk = [&](int n) {
        // A Qt connection may be used only in the thread that opened it, so each desk opens, uses
        // and closes one under its own name.
        const QString name = QStringLiteral("qen_desk%1").arg(n);
        {
            QSqlDatabase db;
            try {
                db = Database::open(empty.setting(), "OrvData", name);
            } catch (const DbError& e) {
                errors[n] = e.message();
            }
            // Reached after a failed open as well; otherwise the other desk would wait at the
            // latch for ever.
            start.arrive_and_wait();
            if (errors[n].isEmpty()) {
                try {
                    schema::upgrade(db, schema::Target::Company);
                } catch (const DbError& e) {
                    errors[n] = e.message();
                }
            }
        }
        // Comes after the inner block, because Qt wants no QSqlDatabase copy left when a
        // connection is removed.
        Database::close(name);
    };
    std::thread first(desk, 0), second(desk, 1);
    first.join();
    second.join();
    for (const QString& e : errors) EXPECT_TRUE(e.isEmpty()) << e.toStdString();

    QSqlDatabase db = Database::open(empty.setting(), "OrvData", "qen_check");
    const int latest = schema::latestVersion(schema::Target::Company);
    EXPECT_EQ(schema::installedVersion(db), latest);
    // Equal counts mean that no step was recorded twice, and the comparison with `latest` that
    // none is missing.
    EXPECT_EQ(Database::scalar(db, Sql("SELECT COUNT(*) FROM QEN_SCHEMA")).toInt(),
              Database::scalar(db, Sql("SELECT COUNT(DISTINCT STEP) FROM QEN_SCHEMA")).toInt());
    EXPECT_EQ(Database::scalar(db, Sql("SELECT COUNT(*) FROM QEN_SCHEMA")).toInt(), latest)
        << "steps are numbered 1, 2, 3 ...";
    EXPECT_TRUE(Database::dialectOf(db).tableExists(db, "CUST"));
    // Lets go of the handle before the connection is closed.
    db = QSqlDatabase();
    Database::close("qen_check");
}

TEST(Schema, StatementsSplitAtLineEndSemicolons) {
    // The semicolon inside the comment is followed by more text on its line, so it ends no
    // statement, and the blank line adds none either.
    const QStringList s = schema::splitStatements("-- a comment; not a statement\nCREATE TABLE A (X INTEGER);\n\n"
                                                  "CREATE TABLE B (\n  Y INTEGER\n);\n");
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s[1].startsWith("CREATE TABLE B"));
}
