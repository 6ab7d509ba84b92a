/*
 * Follows a code list through the selection dialog and back: codes are split into available and
 * selected items of the form "code --- name", the user moves items, and the chosen ones are joined
 * to a code list again. One test closes the circle by running that list as a SQL condition. The
 * tests work on company tables or on small in-memory master tables, and the dialog is replaced by
 * a function that RunnerScope installs. The later tests cover the helpers around it: splitting
 * lists, looking a code up through the department tree, and turning payment kinds into column
 * names.
 */
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "Language.h"
#include "Prompt.h"
#include "common/QueryUtils.h"
#include "common/SharedTables.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// A master table in memory: the code field, then the name fields.
std::unique_ptr<MMemTable> masterTable(const QStringList& nameFields, const QList<QStringList>& rows,
                                       const QString& codeField = "CODE") {
    auto m = std::make_unique<MMemTable>();
    // The fields have to exist before the table is opened. Rows are filled by position, so a row
    // holds its code first and then the names in the order of nameFields.
    AddMemField(true, false, codeField, "ftString", "Code", 20, 0, *m);
    for (const QString& f : nameFields) AddMemField(true, false, f, "ftString", f, 40, 0, *m);
    m->open();
    for (const QStringList& r : rows) {
        m->append();
        for (int i = 0; i < r.size(); ++i) m->setValue(i, r[i]);
        m->post();
    }
    return m;
}

// Installs a dialog function for the life of a scope. The destructor removes it even when an
// ASSERT leaves the test early, so it cannot run in later tests. It sets null and does not bring
// back an earlier function, so scopes must not be nested.
struct RunnerScope {
    explicit RunnerScope(SelectItemsRunner r) { SetSelectItemsRunner(std::move(r)); }
    ~RunnerScope() { SetSelectItemsRunner(nullptr); }
};

// numbered("a", 3) gives a0, a1, a2.
QStringList numbered(const QString& prefix, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << prefix + QString::number(i);
    return out;
}

}  // namespace

// For the tests that read company tables. Those that need just a language or a message use a plain
// TEST with a CompanyContext of their own.
class ConditionListsTest : public test::CompanyTest {
protected:
    void addDepartments() {
        for (const auto& [dep, name] : {std::pair{"A", "Sales"}, {"B", "Bank"}, {"C", "Cash"}})
            company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES (?, ?)", {dep, name}));
    }
};

TEST_F(ConditionListsTest, DepartmentListsPutTheListedCodesOnTheChosenSide) {
    addDepartments();
    MADOQuery dept(ctx().orvDataName());
    dept.setSql(Sql("SELECT DEP, NAME FROM DEPT ORDER BY DEP"));
    const QString empty = EmptyCodeItem(ctx(), "DEP");
    EXPECT_TRUE(empty.startsWith("IsNull --- "));
    // The empty-code item is on one side or the other in every case, and first there. Codes match
    // whole and exactly: "a" and "AB" select nothing, although A exists.
    struct Case {
        const char* codes;
        QStringList selected, available;
    } cases[] = {
        {"A;B", {"A --- Sales", "B --- Bank"}, {empty, "C --- Cash"}},
        {" A; C;", {"A --- Sales", "C --- Cash"}, {empty, "B --- Bank"}},  // as the conditions read it
        {"IsNull", {empty}, {"A --- Sales", "B --- Bank", "C --- Cash"}},
        {"", {}, {empty, "A --- Sales", "B --- Bank", "C --- Cash"}},
        {"a;AB", {}, {empty, "A --- Sales", "B --- Bank", "C --- Cash"}},
    };
    QStringList available{"old"}, selected{"old"};
    for (const auto& c : cases) {
        // The same query object serves all cases, so each call has to start again from its first
        // row and replace the old list contents.
        BuildConditionText(ctx(), c.codes, "DEP", available, selected, dept);
        EXPECT_EQ(selected, c.selected) << c.codes;
        EXPECT_EQ(available, c.available) << c.codes;
    }
    // Confirming the IsNull list unchanged gives it back.
    BuildConditionText(ctx(), "IsNull", "DEP", available, selected, dept);
    EXPECT_EQ(ConditionListToCodes(true, selected), "IsNull");
    // An unknown code field is an error, not an empty list.
    EXPECT_THROW(BuildConditionText(ctx(), "A", "NO_SUCH", available, selected, dept), DataSetError);
}

TEST_F(ConditionListsTest, ChosenItemsComeBackAsACodeListThatSelectsTheirRows) {
    addDepartments();
    for (const auto& [no, dep] : {std::pair<const char*, QVariant>{"S1", QVariant()}, {"S2", "B"}, {"S3", "C"}})
        company().exec(Sql("INSERT INTO SALM (SAL_NO, DEP) VALUES (?, ?)", {no, dep}));
    MSQLTable& dept = sharedTables(ctx()).table("DEPT");
    QStringList available, selected;
    BuildConditionText(ctx(), "", "DEP", available, selected, dept);
    RunnerScope runner([](ItemSelection& s) {
        // The available list is the empty-code item, A, B, C. Taking B out first leaves index 0
        // alone, and since moved items are appended the codes come back as "B;IsNull".
        s.include(int(s.available.indexOf("B --- Bank")));
        s.include(0);  // the empty-code item
        return true;
    });
    // An ASSERT, because the rest of the test makes sense only for a confirmed choice.
    ASSERT_TRUE(SelectItemsDialog(ctx(), available, selected, 1));
    const QString codes = ConditionListToCodes(true, selected);
    EXPECT_EQ(codes, "B;IsNull");
    QSqlQuery q = Database::exec(company().orv(), Sql("SELECT SAL_NO FROM SALM WHERE 1=1") +
                                                      AddInListCondition("DEP", codes) + Sql(" ORDER BY SAL_NO"));
    QStringList rows;
    while (q.next()) rows << q.value(0).toString();
    EXPECT_EQ(rows, (QStringList{"S1", "S2"}));
}

TEST(ConditionLists, ItemNamesFollowTheLanguageAndCodesAppearOnce) {
    struct Case {
        int language;
        QStringList fields;
        QStringList row;
        // Language 2 looks for ENG_NAME first, then NAME_ENG, then NAME; language 0 takes NAME.
        // Without any name field the item keeps its separator, "X --- ", so the code can still be
        // cut off in front of it.
        QString item;
    } cases[] = {
        {0, {"NAME", "ENG_NAME"}, {"X", "zh", "en"}, "X --- zh"},
        {2, {"NAME", "ENG_NAME", "NAME_ENG"}, {"X", "zh", "en", "en2"}, "X --- en"},
        {2, {"NAME", "NAME_ENG"}, {"X", "zh", "en2"}, "X --- en2"},
        {2, {"NAME"}, {"X", "zh"}, "X --- zh"},
        {2, {}, {"X"}, "X --- "},
    };
    CompanyContext ctx;
    for (const auto& c : cases) {
        ctx.record.LanguageNo = c.language;
        // The row goes in twice. The repeated X must neither be listed again as selected nor turn
        // up among the available items.
        auto m = masterTable(c.fields, {c.row, c.row});
        QStringList available, selected;
        BuildConditionText(ctx, "X", "CODE", available, selected, *m);
        EXPECT_EQ(selected, QStringList{c.item}) << c.language << c.fields.join(u',').toStdString();
        EXPECT_EQ(available.size(), 1);  // the empty-code item
    }
}

TEST(ConditionLists, EmptyCodeItemDependsOnTheField) {
    CompanyContext ctx;
    QStringList available, selected;
    auto cur = masterTable({"NAME"}, {{"NT", "Dollar"}}, "CUR_ID");
    BuildConditionText(ctx, "NT;IsNull", "CUR_ID", available, selected, *cur);
    // The empty-code item leads although IsNull stands last in the codes. CUR_ID has a text of its
    // own, and the next call shows that the field name is recognised in small letters too.
    EXPECT_EQ(selected, (QStringList{"IsNull --- " + LoadFormResourceStr("INVAH", 10203), "NT --- Dollar"}));
    BuildConditionText(ctx, "IsNull", "cur_id", available, selected, *cur);
    EXPECT_EQ(selected, QStringList{EmptyCodeItem(ctx, "CUR_ID")});

    auto dept = masterTable({"NAME"}, {{"D", "Desk"}}, "DEP");
    BuildConditionText(ctx, "IsNull", "DEP", available, selected, *dept);
    EXPECT_EQ(selected, QStringList{"IsNull --- " + LoadFormResourceStr("INVAH", 10200)});
    EXPECT_EQ(available, QStringList{"D --- Desk"});

    // Note statuses have no empty-code item.
    auto chk = masterTable({"NAME"}, {{"1", "open"}}, "CHK_STS");
    // With no such item for this field, the IsNull in the codes is dropped without a trace and 1
    // is still found.
    BuildConditionText(ctx, "IsNull;1", "CHK_STS", available, selected, *chk);
    EXPECT_EQ(selected, QStringList{"1 --- open"});
    EXPECT_TRUE(available.isEmpty());
}

TEST_F(ConditionListsTest, BankAccountListsOfferOnlyBankAccounts) {
    for (const auto& [no, type, name] : {std::tuple{"K1", "1", "First"}, {"K2", "2", "Till"}, {"K3", "1", "Third"}})
        company().exec(Sql("INSERT INTO BACC (BACC_NO, BACC_TYPE, NAME) VALUES (?, ?, ?)", {no, type, name}));
    MADOQuery bacc(ctx().orvDataName());
    bacc.setSql(Sql("SELECT BACC_NO, BACC_TYPE, NAME FROM BACC ORDER BY BACC_NO"));
    QStringList available, selected;
    BuildConditionText2(ctx(), "K3;K2", "BACC_NO", "BACC_TYPE", available, selected, bacc);
    // K2 is of type 2, so it is in neither list even though the codes name it. The empty-code item
    // has the same text as the one for DEP.
    EXPECT_EQ(selected, QStringList{"K3 --- Third"});
    EXPECT_EQ(available, (QStringList{EmptyCodeItem(ctx(), "DEP"), "K1 --- First"}));
}

TEST(ConditionLists, PartitionSplitsBareValuesByTheTrimmedCodes) {
    auto m = masterTable({}, {{"P1"}, {"P2"}, {"P3"}, {"P1"}, {""}});
    // Unlike BuildConditionText this keeps repeated rows and adds no empty-code item. The
    // separator at the end of " P1 ; P3;" makes no empty place, so the empty value stays with the
    // others; the inner one in "P1;;P2" does choose it.
    const std::tuple<const char*, QStringList, QStringList> cases[] = {
        {" P1 ; P3;", {"P1", "P3", "P1"}, {"P2", ""}},
        {"P2", {"P2"}, {"P1", "P3", "P1", ""}},
        {"P1;;P2", {"P1", "P2", "P1", ""}, {"P3"}},  // an empty place stands for the empty value
        {"", {}, {"P1", "P2", "P3", "P1", ""}},
        {"p1;P1;p3", {"P1", "P3", "P1"}, {"P2", ""}},  // codes and values compare without letter case
        {"p2", {"P2"}, {"P1", "P3", "P1", ""}},
        {" P2", {}, {"P1", "P2", "P3", "P1", ""}},  // a text without ";" is one code, as it is
    };
    for (const auto& [codes, chosen, others] : cases) {
        QStringList o{"old"}, s{"old"};
        PartitionByCodeList(codes, "CODE", o, s, *m);
        EXPECT_EQ(s, chosen) << codes;
        EXPECT_EQ(o, others) << codes;
    }
}

// Codes that differ only in letter case are one code: "a;A;b" chooses two, and a table holding
// "a" and "A" lists one item.
TEST(ConditionLists, RepeatedCodesInAnotherLetterCaseCountOnce) {
    // Partitioning keeps all rows, so "a;A;b" chooses four of the five. Building items keeps the
    // first row for each code: "a --- small" stays, while A and B are dropped from both lists.
    auto m = masterTable({"NAME"}, {{"a", "small"}, {"A", "capital"}, {"b", "bee"}, {"B", "Bee"}, {"c", "sea"}});
    QStringList others, chosen;
    PartitionByCodeList("a;A;b", "CODE", others, chosen, *m);
    EXPECT_EQ(chosen, (QStringList{"a", "A", "b", "B"}));
    EXPECT_EQ(others, QStringList{"c"});

    CompanyContext ctx;
    QStringList available, selected;
    BuildConditionText(ctx, "a;b", "CODE", available, selected, *m);
    EXPECT_EQ(selected, (QStringList{"a --- small", "b --- bee"}));
    EXPECT_EQ(available, (QStringList{EmptyCodeItem(ctx, "CODE"), "c --- sea"}));
}

TEST_F(ConditionListsTest, PaymentKindItemsReadBackAsTheirDigits) {
    QStringList available, selected;
    BuildStatusConditionText(ctx(), "3;1;", available, selected);
    EXPECT_EQ(selected.size(), 2);
    EXPECT_EQ(available.size(), 4);
    // The codes were given as "3;1;" but come back as "1;3": the items follow the fixed order of
    // the kinds, not the order of the text. The two lists together hold six kinds.
    EXPECT_EQ(ConditionListToCodes2(true, selected), "1;3");
    EXPECT_EQ(ConditionListToCodes2(true, available), "2;4;5;6");

    // Without the extras neither list contains 4 or 5, so the 4 in the codes is lost and "6"
    // remains. With them switched on below, the same codes give "4;6".
    ctx().record.ShowExtras = 0;
    BuildNoteStatusConditionText(ctx(), "4;6", available, selected);
    EXPECT_EQ(ConditionListToCodes2(true, selected), "6");
    EXPECT_EQ(ConditionListToCodes2(true, available), "1;2;3");
    ctx().record.ShowExtras = 1;
    BuildNoteStatusConditionText(ctx(), "4;6", available, selected);
    EXPECT_EQ(ConditionListToCodes2(true, selected), "4;6");
    EXPECT_EQ(ConditionListToCodes2(false, available), "1");
}

TEST(ConditionLists, SelectionMovesAndTheirLimits) {
    ScriptedPrompter prompts;
    CompanyContext ctx;
    ItemSelection s(ctx);
    s.available = {"a", "b", "c"};
    // The return value is the index to select next. Moving b out of a, b, c leaves c at index 1;
    // moving c as well leaves a alone, so the index falls back to 0. An emptied list gives -1.
    EXPECT_EQ(s.include(1), 1);  // the selection stays where the moved entry was
    EXPECT_EQ(s.include(1), 0);  // ... or on the new last entry
    EXPECT_EQ(s.selected, (QStringList{"b", "c"}));
    EXPECT_EQ(s.include(7), 0);  // nothing there: nothing moves
    EXPECT_EQ(s.exclude(0), 0);
    EXPECT_EQ(s.available, (QStringList{"a", "b"}));
    EXPECT_TRUE(s.includeAll());
    EXPECT_EQ(s.selected, (QStringList{"c", "a", "b"}));
    EXPECT_EQ(s.include(0), -1);
    s.excludeAll();
    EXPECT_EQ(s.available, (QStringList{"c", "a", "b"}));
    // Moves within the limits, and the one with an index out of range, must not show a message.
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Moving all is refused from 100 entries in both lists together.
    s.available = numbered("a", 60);
    s.selected = numbered("s", 40);
    EXPECT_FALSE(s.includeAll());
    EXPECT_EQ(s.available.size(), 60);
    EXPECT_EQ(prompts.shown, QStringList{LoadFormResourceStr("COMMON", 19001)});
    s.selected.removeLast();
    EXPECT_TRUE(s.includeAll());
    EXPECT_EQ(s.selected.size(), 99);

    // Dropping is refused onto 30 chosen entries; single moves and moves back have no limit.
    s.available = numbered("a", 5);
    s.selected = numbered("s", 29);
    EXPECT_TRUE(s.dropOnSelected(4));
    EXPECT_FALSE(s.dropOnSelected(0));
    EXPECT_EQ(prompts.shown.last(), LoadFormResourceStr("COMMON", 10100));
    EXPECT_EQ(s.selected.size(), 30);
    s.include(0);
    EXPECT_EQ(s.selected.size(), 31);
    EXPECT_TRUE(s.dropOnAvailable(30));
    EXPECT_EQ(s.available.last(), "a0");
    s.excludeAll();
    EXPECT_EQ(s.available.size(), 34);
}

TEST(ConditionLists, SelectItemsDialogTakesBackOnlyAConfirmedChoice) {
    CompanyContext ctx;
    const QStringList available0{"A --- a", "B --- b"}, selected0{"C --- c"};
    QStringList available = available0, selected = selected0;
    EXPECT_FALSE(SelectItemsDialog(ctx, available, selected, 1));  // no dialog installed

    QString caption;
    bool confirm = false;
    // Captures by reference, so setting confirm later changes the answer of the function already
    // installed.
    RunnerScope runner([&](ItemSelection& s) {
        caption = s.caption;
        s.excludeAll();
        if (confirm) {
            QStringList a, b;
            // This call is made while the outer dialog is still running. It has to return false
            // and not start a second one.
            EXPECT_FALSE(SelectItemsDialog(ctx, a, b, 1));  // one dialog at a time
        }
        return confirm;
    });
    EXPECT_FALSE(SelectItemsDialog(ctx, available, selected, 50));
    // The last argument is added to 10100 to get the caption: 50 gives text 10150, and -1 below
    // gives 10099.
    EXPECT_EQ(caption, LoadFormResourceStr("COMMON", 10150));
    // The function emptied the selected list, but it worked on the dialog's own lists. Without
    // confirmation the caller's stay as they were.
    EXPECT_EQ(available, available0);
    EXPECT_EQ(selected, selected0);

    confirm = true;
    EXPECT_TRUE(SelectItemsDialog(ctx, available, selected, -1));
    EXPECT_EQ(caption, LoadFormResourceStr("COMMON", 10099));
    EXPECT_EQ(available, (QStringList{"A --- a", "B --- b", "C --- c"}));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(ConditionListToCodes(true, selected), "");
}

TEST(ConditionLists, ListsBackToCodesAreNeverCut) {
    // The code ends at the first separator, so "B --- b --- x" gives B. An item without one gives
    // an empty code, which leaves the closing ";" in "A;B;". With false as the first argument just
    // the first item is used.
    const QStringList items{"A --- a", "B --- b --- x", "no separator"};
    EXPECT_EQ(ConditionListToCodes(true, items), "A;B;");
    EXPECT_EQ(ConditionListToCodes(false, items), "A");
    EXPECT_EQ(ConditionListToCodes3(true, {"P1", "P2"}), "P1;P2");
    EXPECT_EQ(ConditionListToCodes(true, {}), "");

    QStringList many;
    // 120 codes take 730 characters plus 119 separators, 849 in all, well past the 255 checked
    // below. Every code must survive the join, the split and the binding.
    for (const QString& c : numbered("DEPT", 120)) many << c + " --- name";
    const QString codes = ConditionListToCodes(true, many);
    EXPECT_GT(codes.size(), 255);
    EXPECT_EQ(codes.split(u';'), numbered("DEPT", 120));
    EXPECT_EQ(SplitCodeList(codes).size(), 120);
    EXPECT_EQ(AddInListCondition("DEP", codes).values.size(), 120);
}

TEST(ConditionLists, SplitCodeListKeepsEveryPlace) {
    // Nothing is trimmed or dropped, in contrast to NormalizeCodeList. IsNull turns into an empty
    // entry, but just as a whole word, and "A;;IsNull;" gives four entries because the closing
    // separator opens a last empty place. An empty text has no entries, while ";" has two.
    const std::pair<const char*, QStringList> cases[] = {
        {"A;;IsNull;", {"A", "", "", ""}},
        {"", {}},
        {"IsNull", {""}},
        {" A ;B", {" A ", "B"}},
        {";", {"", ""}},
        {"IsNullX;A", {"IsNullX", "A"}},
    };
    for (const auto& [codes, list] : cases) EXPECT_EQ(SplitCodeList(codes), list) << codes;
}

TEST_F(ConditionListsTest, CodeInListByModeAndDepartmentTree) {
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES (?, ?)", {"A", "A1"}));
    MSQLTable& tree = sharedTables(ctx()).table("DEPT_CHK");
    // Mode 0 compares with the list alone. Mode 1 also accepts a code below a listed department,
    // so A1 is in A but A is not in A1. The entry "0000" lets the empty code in under mode 1, and
    // has no such effect under mode 0.
    struct Case {
        const char* code;
        int mode;
        QStringList list;
        bool in;
    } cases[] = {
        {"", 0, {"A", "IsNull"}, true},
        {"", 0, {"A"}, false},
        {"A", 0, {"A"}, true},
        {"A1", 0, {"A"}, false},
        {"A1", 1, {"A"}, true},
        {"A", 1, {"A1"}, false},
        {"", 1, {"A"}, false},
        {"", 1, {"0000"}, true},
        {"", 0, {"0000"}, false},
        {"B", 1, {"0000", "A"}, false},
        {"a", 0, {"A"}, false},
    };
    // Each case is copied because the call changes the list it is given: afterwards IsNull is no
    // longer in it.
    for (auto c : cases) {
        EXPECT_EQ(CheckCodeInList(c.code, c.mode, c.list, &tree), c.in) << c.code << " mode " << c.mode;
        EXPECT_FALSE(c.list.contains("IsNull"));
    }
    QStringList list{"A"};
    // Without a tree, mode 1 cannot find that A1 belongs to A and is left with the plain
    // comparison.
    EXPECT_FALSE(CheckCodeInList("A1", 1, list, nullptr));
    EXPECT_TRUE(StringsHasText("A", {"a", "A"}));
    EXPECT_FALSE(StringsHasText("b", {"B"}));
}

TEST(ConditionLists, PaymentKindsGiveTheirAmountColumns) {
    const QStringList allLocal{"Amtn_Bc",   "Amtn_Bb",   "Amtn_Chk1", "Amtn_Chk2", "Amtn_Chk3",
                               "Amtn_Chk4", "Amtn_Chk5", "Amtn_IRP",  "Amtn_ARP",  "Amtn_Other"};
    // An empty text stands for all kinds. Six kinds give ten columns, as kind 3 alone brings the
    // five Chk columns.
    EXPECT_EQ(SplitAmtnFieldList(""), allLocal);
    EXPECT_EQ(SplitAmtnFieldList("1;2;3;4;5;6"), allLocal);
    // The columns follow the order of the kinds in the text, here 6 before 1.
    EXPECT_EQ(SplitAmtFieldList("6;1"), (QStringList{"Amt_Other", "Amt_Bc"}));
    EXPECT_EQ(SplitAmtFieldList("3").size(), 5);
    // Of these entries just "2 " is a known kind once its blank is ignored. The others are
    // skipped, even one that spells a real column, so the names come from the fixed set alone.
    EXPECT_EQ(SplitAmtnFieldList("9;x;;2 ;Amtn_Bc"), QStringList{"Amtn_Bb"});  // no column names from the text
}
