#include <QFile>
#include <gtest/gtest.h>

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
    c.exec(Sql("INSERT INTO QEN_SCHEMA (STEP, NAME) VALUES (?, ?)", {9999, "future"}));
    try {
        schema::upgrade(c.orv(), schema::Target::Company);
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("newer version")) << e.message().toStdString();
    }
}

TEST(Schema, StatementsSplitAtLineEndSemicolons) {
    const QStringList s = schema::splitStatements("-- a comment; not a statement\nCREATE TABLE A (X INTEGER);\n\n"
                                                  "CREATE TABLE B (\n  Y INTEGER\n);\n");
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s[1].startsWith("CREATE TABLE B"));
}
