// The lookups every report offers on its conditions: code lists picked from their master table,
// the list check and heading, the department controls of the condition dialog with their picker,
// and the rows the party and currency lookup windows offer.
#include <gtest/gtest.h>

#include "Language.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "common/ConditionLists.h"
#include "common/ReportLookups.h"

using namespace qen;

namespace {

// The runner is global and the tests' lambdas capture locals by reference, so it is cleared on
// leaving the scope, even when an ASSERT returns early.
struct RunnerScope {
    explicit RunnerScope(SelectItemsRunner r) { SetSelectItemsRunner(std::move(r)); }
    ~RunnerScope() { SetSelectItemsRunner(nullptr); }
};

// Returns the first column of each row, in query order, so queries compared with a list need an
// ORDER BY.
QStringList column(CompanyContext& ctx, const Sql& sql) {
    MQuery q(ctx.orvDataName());
    q.setSql(sql);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next()) out << q.value(0).toString();
    return out;
}

class ReportLookupsTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Amy'), ('S2', 'Ben'), ('S3', 'Cho')"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales'), ('D2', 'Bank'), ('D3', 'Cash')"));
    }
};

}  // namespace

// The runner stands in for the selection window: it gets the offered and chosen entries, and its
// result says whether the user confirmed. A cancel comes back as nullopt, which keeps it apart
// from an empty list.
TEST_F(ReportLookupsTest, ACodeListIsPickedFromItsMasterTableAndChecked) {
    QString caption;
    QStringList offered, chosenFirst;
    RunnerScope runner([&](ItemSelection& s) {
        caption = s.caption;
        offered = s.available;
        chosenFirst = s.selected;
        // With S1 chosen at least three entries are still on offer; with S1 and S2 chosen there
        // are fewer, so just the last call cancels.
        if (s.available.size() < 3) return false;  // cancel
        s.include(int(s.available.indexOf(DisplayItem("S3", "Cho"))));
        return true;
    });
    EXPECT_EQ(PickCodeList(ctx(), CodeKind::Salesman, "S1"), "S1;S3");
    // These checks belong right after the first pick, as each later run overwrites the captured
    // values.
    EXPECT_EQ(caption, LoadFormResourceStr(ctx(), "COMMON", 10103)) << "the salesmen's title";
    EXPECT_EQ(chosenFirst, QStringList{DisplayItem("S1", "Amy")});
    EXPECT_TRUE(offered.contains(DisplayItem("S2", "Ben")));
    EXPECT_EQ(PickCodeList(ctx(), CodeKind::Salesman, "S1", false), "S1") << "one code only";
    EXPECT_EQ(PickCodeList(ctx(), CodeKind::Salesman, "S1;S2"), std::nullopt) << "cancelled: nothing changes";

    // One known code is enough for a list to pass, so S1;ZZ does and ZZ;YY does not; an empty list
    // and IsNull pass too. The heading keeps the order given, trims blanks and shows unknown codes
    // without a name. A null heading here stands for the text used for an empty list.
    const struct {
        const char* codes;
        bool known;
        const char* heading;
    } lists[] = {{"", true, nullptr}, {"S1;ZZ", true, "S1(Amy),ZZ"}, {"ZZ;YY", false, "ZZ,YY"}, {"IsNull", true, "IsNull"},
                 {"S2; S1", true, "S2(Ben),S1(Amy)"}};
    for (const auto& l : lists) {
        EXPECT_EQ(CodeListHasKnownCode(ctx(), CodeKind::Salesman, l.codes), l.known) << l.codes;
        EXPECT_EQ(CodeListHeading(ctx(), CodeKind::Salesman, l.codes),
                  l.heading ? QString(l.heading) : LoadFormResourceStr(ctx(), "COMMON", 10010))
            << l.codes;
    }
}

TEST_F(ReportLookupsTest, TheDepartmentControlsAndTheirPickerFollowTheListingMode) {
    TFunctionButtons frame(ctx(), "QENAI");
    frame.F2LabelToolFunctionID = {"1.Dep,Tedit,BTNDEP,ED_DEP", "2.Mode,TComboBox,COMBODEP"};
    // Set both hooks before the dialog runs: this one fills the controls on opening, F2ReturnUser
    // reads them back on confirming. The odd starting values of deps and mode show that the return
    // hook really wrote them.
    frame.F2UserInitValue = [&](DialogControl& c, const QString&) { InitDepartmentControl(frame, c, "D1;D2", 0); };
    QString deps = "x";
    int mode = -1;
    frame.F2ReturnUser = [&](DialogControl& c, const QString&) { ReturnDepartmentControl(c, deps, mode); };
    frame.openDialog();
    DialogControl& dep = *frame.dialogControl("ED_DEP");
    DialogControl& box = *frame.dialogControl("COMBODEP");
    EXPECT_EQ(dep.text, "D1;D2");
    EXPECT_EQ(box.items, (QStringList{LoadFormStr(ctx(), "QENAI", 10031), LoadFormStr(ctx(), "QENAI", 10032)}));
    EXPECT_EQ(box.itemIndex, 0);

    RunnerScope runner([](ItemSelection& s) {
        s.include(int(s.available.indexOf(DisplayItem("D3", "Cash"))));
        return true;
    });
    ASSERT_TRUE(PickDialogDepartments(frame, dep));
    EXPECT_EQ(dep.text, "D1;D2;D3") << "listed departments: several";
    box.itemIndex = 1;
    // The handler is called by hand, as the test sets itemIndex itself. Switching to mode 1 cuts
    // D1;D2;D3 to its first code.
    box.onChange(1);
    EXPECT_EQ(dep.text, "D1") << "one department with its sub-departments";
    ASSERT_TRUE(PickDialogDepartments(frame, dep));
    EXPECT_EQ(dep.text, "D1") << "the picker keeps one department in mode 1";

    dep.text = "  ";
    ASSERT_TRUE(frame.confirmDialog());
    EXPECT_EQ(deps, "0000") << "a blank list is every department";
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(DepartmentsForMode("D1;D2", 1), "D1");
    EXPECT_EQ(DepartmentsForMode("D1;D2", 0), "D1;D2");
    // 0000 yields an empty condition, so it puts no restriction on the query.
    EXPECT_TRUE(DepartmentConditionSql(ctx(), "A.DEP", "0000", 1).isEmpty());
}

// Row N has a NULL department and row E an empty one; every case must return both or neither. In
// mode 0 they appear when IsNull is in the list, alone or beside codes, and D1;D2 leaves them out.
// Mode 1 with D2 includes them without being asked, and 0000 returns all four rows.
TEST_F(ReportLookupsTest, TheDepartmentConditionTakesNullAndBlankAsOneNoDepartment) {
    company().exec(Sql("CREATE TABLE T_DEPS (NO VARCHAR(4), DEP VARCHAR(20))"));
    company().exec(Sql("INSERT INTO T_DEPS (NO, DEP) VALUES ('N', NULL), ('E', ''), ('1', 'D1'), ('2', 'D2')"));
    const struct {
        const char* departments;
        int mode;
        QStringList rows;
    } cases[] = {
        {"IsNull", 0, {"E", "N"}},
        {"D1;IsNull", 0, {"1", "E", "N"}},
        {"IsNull;D1;D2", 0, {"1", "2", "E", "N"}},
        {"D1;D2", 0, {"1", "2"}},
        {"D2", 1, {"2", "E", "N"}},
        {"0000", 0, {"1", "2", "E", "N"}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(column(ctx(), Sql("SELECT NO FROM T_DEPS WHERE 1 = 1")
                                    .add(DepartmentConditionSql(ctx(), "DEP", k.departments, k.mode))
                                    .add(QStringLiteral(" ORDER BY NO"))),
                  k.rows)
            << k.departments << " mode " << k.mode;
}

// OBJ_ID 3 marks a party that is both customer and supplier, so B1 must be offered on either side,
// while C1 and V1 each show on one.
TEST_F(ReportLookupsTest, LookupWindowsOfferThePartiesOfTheSideAndEachCurrencyOnce) {
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME) VALUES ('C1', '1', 'Customer'), ('V1', '2', 'Supplier'), "
                       "('B1', '3', 'Both')"));
    const auto parties = [&](PartySide side) {
        return column(ctx(), Sql("SELECT CUS_NO FROM CUST WHERE ").add(PartyLookupCondition(side)).add(QStringLiteral(" ORDER BY CUS_NO")));
    };
    EXPECT_EQ(parties(PartySide::Customers), (QStringList{"B1", "C1"}));
    EXPECT_EQ(parties(PartySide::Suppliers), (QStringList{"B1", "V1"}));

    // USD has three dated rates, entered out of date order, and must still be offered once. The
    // check reads codes alone, so it does not settle which rate's row is kept.
    for (const auto& [cur, day, rate] : {std::tuple{"USD", 1, "30.1"}, {"USD", 9, "31.2"}, {"USD", 5, "30.5"}, {"EUR", 3, "35"}})
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES (?, ?, ?, ?)",
                           {cur, QDateTime(QDate(2026, 1, day), QTime()), QString(cur) + " name", rate}));
    EXPECT_EQ(column(ctx(), Sql("SELECT CUR_ID FROM CUR_ID WHERE ").add(CurrencyLookupCondition()).add(QStringLiteral(" ORDER BY CUR_ID"))),
              (QStringList{"EUR", "USD"}));
}
