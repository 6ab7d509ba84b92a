/*
 * Runs SQL condition fragments against a real database and compares the rows they select, so most
 * fragments are judged by their effect. The fixture fills SALM with departments that include NULL,
 * the empty string and a quote; a test glues the returned Sql, text and bound values together,
 * behind a SELECT and reads the first column. Some fragments start with And and follow an existing
 * condition, others are bare and follow WHERE directly; salesmenAnd and salesmenWhere cover the
 * two shapes. Tests that need departments, customers or tree rows insert them first.
 */
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <stdexcept>

#include "common/ConditionBuilders.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// Salesmen by department: S1 has none (NULL), S2 the empty one.
const std::pair<const char*, QVariant> kSalesmen[] = {
    {"S1", QVariant()}, {"S2", ""}, {"S3", "A"}, {"S4", "B"}, {"S5", "C"}, {"S6", "O'K"},
};

}  // namespace

// Every test gets the same six salesmen, one per kind of department value, so an expected row list
// shows at once how NULL, empty and quoted codes are treated.
class ConditionBuildersTest : public test::CompanyTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the inserts below go through company().
        CompanyTest::SetUp();
        for (const auto& [no, dep] : kSalesmen)
            company().exec(Sql("INSERT INTO SALM (SAL_NO, DEP) VALUES (?, ?)", {no, dep}));
    }

    // Returns the values in the order of the query, so callers add an ORDER BY. A NULL would come
    // back as an empty string.
    QStringList firstColumn(const Sql& sql) {
        QSqlQuery q = Database::exec(company().orv(), sql);
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    // Salesmen selected by a fragment glued behind a WHERE that ends in a condition.
    QStringList salesmenAnd(const Sql& fragment) {
        // The 1=1 gives the leading And something to attach to and keeps the statement valid when
        // the fragment is empty, which then selects every salesman.
        return firstColumn(Sql("SELECT SAL_NO FROM SALM WHERE 1=1") + fragment + Sql(" ORDER BY SAL_NO"));
    }
    // ... and by a bare fragment.
    QStringList salesmenWhere(const Sql& fragment) {
        // There is no blank after WHERE, so the fragment has to bring its own.
        return firstColumn(Sql("SELECT SAL_NO FROM SALM WHERE") + fragment + Sql(" ORDER BY SAL_NO"));
    }
};

TEST(ConditionBuilders, NormalizeCodeListDropsBlanksEmptyPlacesAndOuterSeparators) {
    // Blanks go everywhere, even inside a code ("A B" becomes "AB"), and empty places collapse. "
    // ; ; " therefore ends as an empty text, not as a list of empty codes.
    const std::pair<QString, QString> cases[] = {
        {" A; B;;C;", "A;B;C"}, {";;A;;;B;;", "A;B"}, {";", ""}, {" ; ; ", ""}, {"", ""}, {"A B", "AB"}, {"X", "X"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeCodeList(in), out) << in.toStdString();
}

TEST(ConditionBuilders, FieldAndTableNamesMustBePlainIdentifiers) {
    // Names become part of the statement text and cannot be bound like values, so they are limited
    // to an identifier with at most one qualifier in front.
    for (const char* ok : {"DEP", "G.DEP", "A.CUS_NO", "_x1"}) EXPECT_NO_THROW(AddInListCondition(ok, "A")) << ok;
    for (const char* bad : {"", "DEP;DROP TABLE SALM", "A.B.C", "1DEP", "DEP)", "A.", "DEP --", "(DEP)"}) {
        EXPECT_THROW(AddInListCondition(bad, "A"), std::invalid_argument) << bad;
        // A blank list would give no condition at all, yet the name is still checked: a wrong
        // field name shows up whatever the user entered.
        EXPECT_THROW(AddInListCondition(bad, "   "), std::invalid_argument) << bad;
    }
    Sql sql;
    // The table name is stricter than a field name: neither an alias nor a qualifier is accepted.
    EXPECT_THROW(AddListConditionSql(sql, {"N --- n"}, "A.CUS_NO", "CUS_NO", "CUS_ARE", "CUST A"), std::invalid_argument);
    EXPECT_THROW(AddListConditionSql(sql, {"N --- n"}, "A.CUS_NO", "CUS_NO", "CUS_ARE", "X.CUST"), std::invalid_argument);
    // The check comes before anything is appended, so the caller's statement is untouched after
    // the exception.
    EXPECT_TRUE(sql.text.isEmpty());
}

TEST_F(ConditionBuildersTest, CodeListOfDepartmentsBindsEachCodeOnce) {
    for (const char* d : {"A", "B", "C", "D"}) company().exec(Sql("INSERT INTO DEPT (DEP) VALUES (?)", {d}));
    const Sql c = AddInListCondition("DEP", " A; B;;C;");
    EXPECT_EQ(c.values, (QVariantList{"A", "B", "C"}));
    // No quote in the text shows that the codes travel as bound values and not as literals.
    EXPECT_FALSE(c.text.contains(u'\''));
    EXPECT_EQ(firstColumn(Sql("SELECT DEP FROM DEPT WHERE 1=1") + c + Sql(" ORDER BY DEP")),
              (QStringList{"A", "B", "C"}));
}

TEST_F(ConditionBuildersTest, InListConditionSelectsCodesAndNullsButNotEmptyCodes) {
    // The values member is the number of bound values expected. IsNull adds none, as NULL is
    // tested in the text: "A;;IsNull;" loses its empty places, binds A alone and selects S1 and
    // S3.
    struct Case {
        const char* codes;
        QStringList rows;
        int values;
    } cases[] = {
        {"B", {"S4"}, 1},
        {" A; B;;C;", {"S3", "S4", "S5"}, 3},
        {"IsNull", {"S1"}, 0},
        {";IsNull;", {"S1"}, 0},
        {"A;;IsNull;", {"S1", "S3"}, 1},
        {";", {"S2"}, 1},     // only separators: the empty code
        {"O'K", {"S6"}, 1},   // a quote is a plain character of the value
        {"a", {}, 1},         // codes compare exactly
        {"Z;Y", {}, 2},
    };
    for (const auto& c : cases) {
        const Sql s = AddInListCondition("DEP", c.codes);
        EXPECT_TRUE(s.text.startsWith(" And (")) << c.codes;
        EXPECT_EQ(s.values.size(), c.values) << c.codes;
        EXPECT_EQ(salesmenAnd(s), c.rows) << c.codes;
    }
    // A blank list means no restriction, unlike ";", which asks for the empty code. Text and
    // values are both empty, so appending the result changes nothing.
    for (const char* blank : {"", "   "}) {
        const Sql s = AddInListCondition("DEP", blank);
        EXPECT_TRUE(s.text.isEmpty());
        EXPECT_TRUE(s.values.isEmpty());
    }
}

TEST_F(ConditionBuildersTest, InListConditionOrEmptyTakesIsNullForNullAndEmpty) {
    // Two differences from AddInListCondition: an empty list still restricts, to the empty code,
    // and IsNull takes in S2 with its empty department as well as S1 with NULL. Repeating IsNull
    // does no harm.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {"S2"}},  // no codes: the empty code
        {"IsNull", {"S1", "S2"}},
        {"IsNull;A", {"S1", "S2", "S3"}},
        {" A; B;", {"S3", "S4"}},
        {"C", {"S5"}},
        {"IsNull;IsNull;B", {"S1", "S2", "S4"}},
        {"O'K;IsNull", {"S1", "S2", "S6"}},
    };
    for (const auto& [codes, rows] : cases) {
        const Sql s = AddInListConditionOrEmpty("DEP", codes);
        EXPECT_TRUE(s.text.startsWith(" And (")) << codes;
        EXPECT_EQ(salesmenAnd(s), rows) << codes;
    }
}

TEST_F(ConditionBuildersTest, BareInListConditionTakesIsNullAsAPlainCode) {
    // IsNull is compared as an ordinary text here and no salesman has such a department, so even
    // S1 with NULL is not selected.
    const std::pair<const char*, QStringList> cases[] = {
        {";A;", {"S3"}}, {";A;B;", {"S3", "S4"}}, {";", {"S2"}}, {"IsNull", {}}, {"C; O'K", {"S5", "S6"}},
    };
    for (const auto& [codes, rows] : cases) {
        const Sql s = InListConditionText("DEP", codes);
        EXPECT_TRUE(s.text.startsWith(" (")) << codes;
        EXPECT_EQ(salesmenWhere(s), rows) << codes;
    }
    EXPECT_EQ(InListConditionText("DEP", ";A;B;").values, (QVariantList{"A", "B"}));
}

TEST_F(ConditionBuildersTest, DepartmentConditionWidensOneDepartmentThroughTheTree) {
    for (const char* d : {"A", "A1", "A2", "B", "B1", "C"}) company().exec(Sql("INSERT INTO DEPT (DEP) VALUES (?)", {d}));
    auto dept = [&](const Sql& c) { return firstColumn(Sql("SELECT DEP FROM DEPT WHERE") + c + Sql(" ORDER BY DEP")); };

    // Empty tree: the list as given.
    EXPECT_EQ(dept(AddDeptCondition(ctx(), "DEP", "A")), QStringList{"A"});

    // A2 goes in before A1 on purpose: the expected list A, A1, A2 then shows that the order comes
    // from the tree's key and not from insertion.
    for (const auto& [up, dw] : {std::pair{"A", "A2"}, {"A", "A1"}, {"B", "B1"}})
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES (?, ?)", {up, dw}));
    const Sql a = AddDeptCondition(ctx(), "DEP", "A");
    EXPECT_EQ(a.values, (QVariantList{"A", "A1", "A2"}));  // the tree's order
    EXPECT_TRUE(a.text.startsWith(" ("));
    // Widening needs exactly one code that the tree knows as it is written. " A" is not found
    // there, but the plain list condition drops the blank and still selects A. An empty text asks
    // for the empty code, which no department here has.
    const std::pair<const char*, QStringList> cases[] = {
        {"A", {"A", "A1", "A2"}},
        {"B", {"B", "B1"}},
        {"C", {"C"}},
        {"A;B", {"A", "B"}},  // several departments are not widened
        {" A", {"A"}},        // nor is a code with blanks
        {"a", {}},
        {"", {}},
    };
    for (const auto& [deps, rows] : cases) EXPECT_EQ(dept(AddDeptCondition(ctx(), "DEP", deps)), rows) << deps;

    // As the ledgers wrap it: the department, its sub-departments and rows without one.
    company().exec(Sql("UPDATE SALM SET DEP = ? WHERE SAL_NO = ?", {"A2", "S5"}));
    // The fragment has its own brackets, so the Or parts added here cannot split it. S5 was moved
    // to A2 and comes in through the tree, while S1 and S2 come in through the NULL and empty
    // tests.
    const Sql wrapped = Sql(" And (") + AddDeptCondition(ctx(), "G.DEP", "A") + Sql(" Or G.DEP IS NULL Or G.DEP = '')");
    EXPECT_EQ(firstColumn(Sql("SELECT G.SAL_NO FROM SALM G WHERE 1=1") + wrapped + Sql(" ORDER BY G.SAL_NO")),
              (QStringList{"S1", "S2", "S3", "S5"}));
}

TEST_F(ConditionBuildersTest, RangeConditionKeepsNullsUnderAnUpperBoundAlone) {
    // Items extend the range when useItems is set: B..B with O'K and A selects S3, S4 and S6. With
    // both bounds empty nothing is added, even if items are given. A lower bound drops the NULL
    // row, because a comparison with NULL is not true.
    struct Case {
        const char* from;
        const char* to;
        QStringList items;
        bool useItems;
        QStringList rows;
    } cases[] = {
        {"", "B", {}, false, {"S1", "S2", "S3", "S4"}},  // '' sorts first, NULL is kept
        {"B", "", {}, false, {"S4", "S5", "S6"}},
        {"A", "B", {}, false, {"S3", "S4"}},
        {"B", "B", {"O'K", "A"}, true, {"S3", "S4", "S6"}},
        {"B", "B", {"O'K"}, false, {"S4"}},
        {"B", "B", {}, true, {"S4"}},
        {"", "", {"A"}, true, {"S1", "S2", "S3", "S4", "S5", "S6"}},
        {"", "", {}, false, {"S1", "S2", "S3", "S4", "S5", "S6"}},
    };
    for (const auto& c : cases) {
        Sql sql("SELECT SAL_NO FROM SALM WHERE 1=1");
        const Sql before = sql;
        AddRangeCondition(sql, c.items, "DEP", c.from, c.to, c.useItems);
        if (QString(c.from).isEmpty() && QString(c.to).isEmpty()) {
            EXPECT_EQ(sql.text, before.text);
        }
        EXPECT_EQ(firstColumn(sql + Sql(" ORDER BY SAL_NO")), c.rows) << c.from << ".." << c.to;
    }
}

TEST_F(ConditionBuildersTest, ListConditionSelectsThroughTheSubTable) {
    // C3 has a NULL area and C4 an empty one, so the cases can tell whether an item reaches one of
    // them or both.
    const std::pair<const char*, QVariant> customers[] = {{"C1", "N"}, {"C2", "S"}, {"C3", QVariant()}, {"C4", ""}};
    for (const auto& [no, area] : customers)
        company().exec(Sql("INSERT INTO CUST (CUS_NO, CUS_ARE) VALUES (?, ?)", {no, area}));
    // The code is the part before " --- ". IsNull takes both C3 and C4 and still binds one value,
    // hence two values for N plus IsNull. Items without the separator become empty codes, which
    // match C4 but not C3.
    struct Case {
        QStringList items;
        QStringList rows;
        int values;
    } cases[] = {
        {{"N --- North"}, {"C1"}, 1},
        {{"N --- North", "S --- South"}, {"C1", "C2"}, 2},
        {{"N --- North", "IsNull --- none"}, {"C1", "C3", "C4"}, 2},
        {{"IsNull --- none"}, {"C3", "C4"}, 1},
        {{"x", "y"}, {"C4"}, 2},  // no " --- ": one empty code per item
    };
    for (const auto& c : cases) {
        // Runs each case on an empty statement and behind an existing condition, since a joining
        // And may appear just in the second. No customer is called C9, so the extra condition adds
        // one value and removes no row.
        for (const bool afterOther : {false, true}) {
            Sql sql = afterOther ? Sql("A.CUS_NO <> ?", {"C9"}) : Sql();
            AddListConditionSql(sql, c.items, "A.CUS_NO", "CUS_NO", "CUS_ARE", "CUST");
            EXPECT_EQ(sql.values.size(), c.values + (afterOther ? 1 : 0));
            EXPECT_EQ(firstColumn(Sql("SELECT A.CUS_NO FROM CUST A WHERE ") + sql + Sql(" ORDER BY A.CUS_NO")), c.rows)
                << c.items.join(u'|').toStdString();
        }
    }
    Sql unchanged("X = 1");
    AddListConditionSql(unchanged, {}, "A.CUS_NO", "CUS_NO", "CUS_ARE", "CUST");
    EXPECT_EQ(unchanged.text, "X = 1");
}

TEST_F(ConditionBuildersTest, EqualsAnyConditionMatchesSplitEntriesExactly) {
    EXPECT_TRUE(AddEqualsAnyCondition("DEP", {}).text.isEmpty());
    EXPECT_EQ(salesmenAnd(AddEqualsAnyCondition("DEP", {"A", "", "O'K"})), (QStringList{"S2", "S3", "S6"}));
    // A null QString has to match like an empty one. Bound as NULL it would select nothing.
    EXPECT_EQ(salesmenAnd(AddEqualsAnyCondition("DEP", {QString()})), QStringList{"S2"});
}

TEST_F(ConditionBuildersTest, CustomerGroupMembersAreTheLeavesOfTheGroupsInRange) {
    // G1 holds C1 and the group G2; G2 holds C2 and C3; G3 holds C1 again.
    for (const auto& [up, dw] : {std::pair{"G1", "C1"}, {"G1", "G2"}, {"G2", "C3"}, {"G2", "C2"}, {"G3", "C1"}})
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES (?, ?)", {up, dw}));
    // Bounds apply to the group, and members[i] belongs to parents[i]. G2 is itself a group, so it
    // is not listed as a member of G1. Up to G1 the result is C1 alone: the nested G2 lies outside
    // the range and its customers are not pulled in. C1 appears twice when both G1 and G3 are in
    // range.
    struct Case {
        const char* from;
        const char* to;
        QStringList members, parents;
    } cases[] = {
        {"", "", {"C1", "C2", "C3", "C1"}, {"G1", "G2", "G2", "G3"}},
        {"G2", "", {"C2", "C3", "C1"}, {"G2", "G2", "G3"}},
        {"", "G1", {"C1"}, {"G1"}},
        {"G2", "G2", {"C2", "C3"}, {"G2", "G2"}},
        {"G'", "G'", {}, {}},
    };
    // Both lists start with an old entry to show that each call replaces their contents.
    QStringList members{"old"}, parents{"old"};
    for (const auto& c : cases) {
        ListCustomerGroupMembers(ctx(), members, parents, c.from, c.to);
        EXPECT_EQ(members, c.members) << c.from << ".." << c.to;
        EXPECT_EQ(parents, c.parents) << c.from << ".." << c.to;
    }
}
