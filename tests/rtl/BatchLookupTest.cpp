// Names of many keys in a few statements, on both engines.
#include <gtest/gtest.h>

#include "BatchLookup.h"
#include "Database.h"
#include "TestCompany.h"

using namespace qen;
using qen::test::TestCompany;

namespace {

// Products P1 ... Pn named "Product i", PK2_QTY i / 2.
void addProducts(TestCompany& c, int n) {
    // The first row is there before i < ? is tested, so the recursion ends at i = n, and an n
    // below 1 would still insert P1.
    c.exec(Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO PRDT (PRD_NO, NAME, PK2_QTY) SELECT 'P' || i, 'Product ' || i, i * 0.5 FROM n",
               {n}));
}

}  // namespace

TEST(BatchLookup, ReadsManyKeysInStatementsOfBoundedSizeWithTypedValues) {
    TestCompany c;
    addProducts(c, 1201);
    QStringList keys;
    for (int i = 1201; i >= 1; --i) keys << QStringLiteral("P%1").arg(i);
    // P5 is a repeat and the other three match no product, which leaves 1201 + 3 = 1204 distinct
    // keys. The last one would match every row if its quotes became part of the SQL text.
    keys << "P5" << "P9999" << "" << "P1' OR '1'='1";
    BatchLookup names(c.orv(), "PRDT", "PRD_NO", {"NAME", "PK2_QTY"});
    const QHash<QString, QVariantList> found = names.fetch(keys);
    EXPECT_EQ(found.size(), 1201);
    // 1204 keys split into 500 + 500 + 204, hence three statements.
    EXPECT_EQ(names.statementsRun(), 3) << "1,204 distinct keys in statements of 500";
    ASSERT_TRUE(found.contains("P1201"));
    EXPECT_EQ(found["P1201"].value(0).toString(), "Product 1201");
    // Values stand in the order of the field list, so index 1 is PK2_QTY, and 1201 * 0.5 gives
    // 600.5. The type is asserted first because the next line unpacks a Decimal.
    ASSERT_EQ(found["P1201"].value(1).userType(), qMetaTypeId<Decimal>());
    EXPECT_EQ(found["P1201"].value(1).value<Decimal>(), *Decimal::parse("600.5"));
    EXPECT_EQ(found["P1"].value(0).toString(), "Product 1");
    for (const char* missing : {"P9999", "", "P1' OR '1'='1"}) EXPECT_FALSE(found.contains(missing)) << missing;

    // The statements stay prepared for the next lists.
    const QHash<QString, QString> few = names.fetchText({"P7", "P8", "P404404"});
    // P404404 is left out of the result, not mapped to an empty text.
    EXPECT_EQ(few, (QHash<QString, QString>{{"P7", "Product 7"}, {"P8", "Product 8"}}));
    // The count runs on over the object's life: 3 from the first fetch plus 1.
    EXPECT_EQ(names.statementsRun(), 4);
    EXPECT_TRUE(names.fetch({}).isEmpty());
    EXPECT_EQ(names.statementsRun(), 4) << "no keys, no statement";
}

TEST(BatchLookup, RefusesNamesThatAreNoColumnsOfTheTable) {
    TestCompany c;
    const struct {
        const char *table, *key, *field;
    } cases[] = {
        {"PRDT; DROP TABLE PRDT", "PRD_NO", "NAME"},
        {"NO_SUCH_TABLE", "PRD_NO", "NAME"},
        {"PRDT", "PRD_NO = PRD_NO OR 1", "NAME"},
        {"PRDT", "PRD_NO", "NO_SUCH_FIELD"},
    };
    // The constructor itself must throw; no fetch is made.
    for (const auto& k : cases)
        EXPECT_THROW(BatchLookup(c.orv(), k.table, k.key, {k.field}), DbError) << k.table << " " << k.key << " " << k.field;
    EXPECT_EQ(c.count("PRDT"), 0);
    EXPECT_TRUE(Database::dialectOf(c.orv()).tableExists(c.orv(), "PRDT"));
}
