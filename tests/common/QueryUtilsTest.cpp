/*
 * Exercises the small data set helpers: running a statement by its type, deleting by condition,
 * numbering and clearing rows, defining fields and reserving temporary table names. The first
 * tests work on the company database and its shared tables, the others on memory tables or files
 * and need no company.
 */
#include <QFileInfo>
#include <gtest/gtest.h>

#include "common/QueryUtils.h"
#include "common/SharedTables.h"
#include "TestCompany.h"

using namespace qen;

class QueryUtilsTest : public test::CompanyTest {};

// A select returns its row count and stays open; another statement returns 0 and leaves the query
// closed. An empty result is also 0, so isOpen tells the two apart. The first word decides, past
// leading blanks and in either case, so INSERT ... SELECT is executed.
TEST_F(QueryUtilsTest, RunAdoQueryOpensSelectsAndExecutesTheRest) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES (?, ?)", {"D1", "one"}));
    MADOQuery q(ctx().orvDataName());
    EXPECT_EQ(RunAdoQuery(q, Sql("   select DEP from DEPT")), 1);
    EXPECT_TRUE(q.isOpen());
    EXPECT_EQ(q.asString("DEP"), "D1");
    EXPECT_EQ(RunAdoQuery(q, Sql("SELECT DEP FROM DEPT WHERE DEP = ?", {"none"})), 0);
    EXPECT_TRUE(q.isOpen());
    EXPECT_EQ(RunAdoQuery(q, Sql("INSERT INTO DEPT (DEP, NAME) SELECT ?, NAME FROM DEPT WHERE DEP = ?", {"D2", "D1"})), 0);
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(company().count("DEPT"), 2);
    MQuery bq(ctx().orvDataName());
    EXPECT_EQ(RunQuery(bq, Sql("\n Select count(*) AS N from DEPT")), 1);
    EXPECT_FALSE(IsSelectStatement("x SELECT 1"));
}

// The quote in D'3 would end a literal in pasted SQL; bound as a parameter it matches its row. The
// open table must show the deletion without being reopened. An empty condition deletes every row.
TEST_F(QueryUtilsTest, DeleteWhereDeletesByBoundConditionAndRefreshes) {
    for (const char* d : {"D1", "D2", "D'3"}) company().exec(Sql("INSERT INTO DEPT (DEP) VALUES (?)", {d}));
    MSQLTable& dept = sharedTables(ctx()).table("DEPT");
    dept.open();
    DeleteWhere(dept, Sql("DEP = ?", {"D'3"}));
    EXPECT_EQ(dept.recordCount(), 2);
    DeleteWhere(dept, Sql());
    EXPECT_EQ(company().count("DEPT"), 0);
    EXPECT_TRUE(dept.isEmpty());
}

// Rows holding 0 are numbered on from the highest number present, here 5, so they become 6 and 7
// in row order.
TEST(QueryUtils, MarkAllRowsNumbersTheUnnumbered) {
    MMemTable m;
    m.addField({"ITM", FieldType::Integer});
    m.open();
    for (int v : {3, 0, 5, 0}) {
        m.append();
        m.setValue("ITM", v);
        m.post();
    }
    MarkAllRows(m, "ITM");
    QList<int> got;
    for (m.first(); !m.eof(); m.next()) {
        got << m.asInteger("ITM");
        // Leaves before next() can run past the end, so the cursor stays on the last row, index 3.
        if (m.recNo() == m.recordCount() - 1) break;
    }
    EXPECT_EQ(got, (QList<int>{3, 6, 5, 7}));
    EXPECT_EQ(m.recNo(), 3);
    m.first();
    EXPECT_EQ(m.recNo(), 0);
}

// The handler counts delete events and must stay at 0, and rowEvents must be on again afterwards,
// or later edits of the table would go unnoticed.
TEST(QueryUtils, DeleteEmptyRowsKeepsFilledRowsAndFiresNoDeleteEvents) {
    struct Case {
        QStringList codes;
        QStringList left;
    } cases[] = {{{"A", "", "B", ""}, {"A", "B"}}, {{"", "", ""}, {}}, {{"A"}, {"A"}}, {{}, {}}};
    for (const auto& c : cases) {
        MMemTable m;
        AddMemField(true, false, "CODE", "ftString", "Code", 10, 0, m);
        int deletes = 0;
        m.afterDelete = [&](DataSet&) { ++deletes; };
        m.open();
        for (const QString& s : c.codes) {
            m.append();
            m.setValue("CODE", s);
            m.post();
        }
        DeleteEmptyRows(m, "CODE");
        QStringList left;
        for (int r = 0; r < m.recordCount(); ++r) left << m.rowValue(r, 0).toString();
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(deletes, 0);
        EXPECT_TRUE(m.rowEvents);
    }
}

// The two leading flags are visible and read-only. Type names match in any case, ftFloat becomes a
// decimal field, and a date-time field gets an edit mask.
TEST(QueryUtils, AddMemFieldTypes) {
    MMemTable m;
    AddMemField(false, true, "DD", "FTDATETIME", "", 0, 12, m);
    AddMemField(true, false, "AMT", "ftFloat", "Amount", 0, 0, m);
    AddMemField(true, false, "N", "ftInteger", "", 0, 0, m);
    EXPECT_EQ(m.fieldDefs()[0].type, FieldType::DateTime);
    EXPECT_EQ(m.fieldDefs()[0].editMask, "!99/99/00;1; ");
    EXPECT_FALSE(m.fieldDefs()[0].visible);
    EXPECT_TRUE(m.fieldDefs()[0].readOnly);
    EXPECT_EQ(m.fieldDefs()[0].displayWidth, 12);
    EXPECT_EQ(m.fieldDefs()[1].type, FieldType::Decimal);
    EXPECT_EQ(m.fieldDefs()[1].displayLabel, "Amount");
    EXPECT_EQ(m.fieldDefs()[2].type, FieldType::Integer);
}

TEST(QueryUtils, TempTableNamesAreNewAndTheirReserveStays) {
    QString path, file, path2, file2;
    MakeTempTableName("QENAE", path, file);
    MakeTempTableName("QENAE", path2, file2);
    EXPECT_TRUE(file.startsWith("QEN"));
    EXPECT_TRUE(file.endsWith(".DB"));
    EXPECT_NE(file, file2);
    EXPECT_TRUE(path.endsWith('/'));
    EXPECT_FALSE(QFileInfo::exists(path + file));
    // The .TMP file of the same base name stays on disk and holds the name, while the .DB file
    // itself is not created.
    EXPECT_TRUE(QFileInfo::exists(path + file.left(file.size() - 3) + ".TMP"));
    EXPECT_NE(MakeTempTableSqlName("QENAE"), MakeTempTableSqlName("QENAE"));
}
