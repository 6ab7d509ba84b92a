// Taking over the company record: the derived settings and which shared tables a refresh reaches.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "common/CompanyData.h"
#include "Language.h"
#include "common/SharedTables.h"
#include "TestCompany.h"

using namespace qen;

// Adds nothing to the shared fixture, which supplies company() and ctx(). ApplyCompanyData also
// writes process-wide globals, so the tests here that switch the language set LanguageID and
// DisplayChType back to 0 before they end.
class CompanyDataTest : public test::CompanyTest {};

// The globals are mirrors of the current context for the exports.
TEST_F(CompanyDataTest, MirrorsDecimalsMarksLanguageAndDisplayConversion) {
    TCompanyRecord r;
    r.AmtPoint = 3;
    r.UpPoint = 5;
    r.QtyPoint = 1;
    r.TaxPoint = 4;
    struct Case {
        const char* mark;
        // Of these four marks just the exact capital "T" counts as true: "t" shows that letter
        // case matters, "TRUE" that a longer word starting with T is not enough.
        bool isNum;
    } marks[] = {{"T", true}, {"t", false}, {"TRUE", false}, {"", false}};
    for (const auto& m : marks) {
        r.PrdMarkIsNum = QString::fromLatin1(m.mark);
        ApplyCompanyData(&r);
        EXPECT_EQ(Prd_MarkIsNum, m.isNum) << m.mark;
    }
    EXPECT_EQ(cData, &ctx().record);
    EXPECT_EQ(iAMT_PointOfZelk, 3);
    EXPECT_EQ(iCST_PointOfZelk, 3) << "costs follow the amount decimals";
    EXPECT_EQ(iUP_PointOfZelk, 5);
    EXPECT_EQ(iQTY_PointOfZelk, 1);
    EXPECT_EQ(iTAX_PointOfZelk, 4);

    // A conversion appears for two pairs: language 1 with store 0 gives 1, and language 0 with
    // store 1 gives 2. Matching pairs such as 0/0 and 1/1, language 2 and store type 2 all give 0.
    struct Conv {
        int language;
        int store;
        int display;
    } convs[] = {{1, 0, 1}, {0, 1, 2}, {2, 0, 0}, {2, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    for (const auto& c : convs) {
        r.LanguageNo = c.language;
        r.StoreChType = quint8(c.store);
        ApplyCompanyData(&r);
        EXPECT_EQ(LanguageID, c.language);
        EXPECT_EQ(int(DisplayChType), c.display) << "language " << c.language << " store " << c.store;
        EXPECT_EQ(int(ctx().displayChType()), c.display);
    }
    LanguageID = 0;
    DisplayChType = 0;
}

// SetCompanyData fills the current context's record: one record, which the services then read.
TEST_F(CompanyDataTest, TheHostsRecordFillsTheCurrentContextsRecord) {
    // Building a second company must not make it the current one; the fixture's context still has
    // to receive the record below.
    test::TestCompany other("_B");
    other.ctx().record.CompName = "Other Ltd";
    TCompanyRecord r;
    r.CompName = "Demo Ltd";
    r.LanguageNo = 2;
    r.CalendarMode = 1;
    ApplyCompanyData(&r);
    EXPECT_EQ(cData, &ctx().record);
    EXPECT_EQ(ctx().record.CompName, "Demo Ltd");
    EXPECT_EQ(LoadFormResourceStr(ctx(), "COMMON", 10001), "Bill not found.");
    // Calendar mode 1 counts years from 1911, so 2004 becomes 93, padded to three digits.
    EXPECT_EQ(R_ChinaToTWData(ctx(), QDate(2004, 3, 15)), "093/03/15");
    EXPECT_EQ(other.ctx().record.CompName, "Other Ltd") << "a context that is not current is left alone";
    EXPECT_EQ(other.ctx().language(), 0);

    // Later changes of the host's copy do not reach the module; a new call takes them over.
    r.CompName = "Renamed";
    EXPECT_EQ(cData->CompName, "Demo Ltd");
    ApplyCompanyData(&r);
    EXPECT_EQ(cData->CompName, "Renamed");
    // The host handing over the current context's record itself changes nothing but the mirrors.
    ctx().record.LanguageNo = 1;
    // Source and target are the same object here, so taking over the record must survive a
    // self-copy: CompName has to stay "Renamed".
    ApplyCompanyData(&ctx().record);
    EXPECT_EQ(ctx().record.CompName, "Renamed");
    EXPECT_EQ(LanguageID, 1);
    LanguageID = 0;
    DisplayChType = 0;
}

namespace {
// Opens DEPT (whole table) and the second CUST object (key records with history), then changes
// both rows behind their backs.
struct Stale {
    // Both members refer to tables held by the context's SharedTables, so a Stale must not outlive
    // its company.
    MSQLTable& dept;
    MSQLTable& cust;
};
Stale openAndChange(test::TestCompany& c) {
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES (?, ?)", {"D1", "old"}));
    c.exec(Sql("INSERT INTO CUST (CUS_NO, NAME) VALUES (?, ?)", {"C1", "old"}));
    SharedTables& s = sharedTables(c.ctx());
    MSQLTable& dept = s.table("DEPT");
    MSQLTable& cust = s.table("CUST", 1);
    // Both objects must read their row before the updates below. Otherwise the first lookup in a
    // test would already fetch "new" and could not show whether a refresh took place.
    dept.open();
    cust.findKey({"C1"});
    c.exec(Sql("UPDATE DEPT SET NAME = ?", {"new"}));
    c.exec(Sql("UPDATE CUST SET NAME = ?", {"new"}));
    return {dept, cust};
}
QString deptName(MSQLTable& t) {
    t.findKey({"D1"});
    return t.asString("NAME");
}
// Looks the key up again on every call, so the result tells whether the object still answers from
// its cached key record ("old") or went back to the database ("new").
QString custName(MSQLTable& t) {
    t.findKey({"C1"});
    return t.asString("NAME");
}
}  // namespace

TEST_F(CompanyDataTest, RefreshNameMustMatchExactly) {
    Stale s = openAndChange(company());
    // Near misses that must refresh nothing: wrong letter case, a leading blank, a list of two
    // names, no name, and the keyword for all tables in small letters.
    for (const char* name : {"dept", " DEPT", "DEPT;CUST", "", "alldata"}) {
        ctx().record.RefreshName = QString::fromLatin1(name);
        ApplyCompanyData(&ctx().record);
        EXPECT_EQ(deptName(s.dept), "old") << name;
        EXPECT_EQ(custName(s.cust), "old") << name;
    }
    ctx().record.RefreshName = "DEPT";
    ApplyCompanyData(&ctx().record);
    EXPECT_EQ(deptName(s.dept), "new");
    // Naming DEPT must leave CUST on its cached record; the next step then names CUST to drop it.
    EXPECT_EQ(custName(s.cust), "old");
    ctx().record.RefreshName = "CUST";
    ApplyCompanyData(&ctx().record);
    EXPECT_EQ(custName(s.cust), "new") << "the reset drops the cached key records";
}

TEST_F(CompanyDataTest, AllDataRefreshesOpenObjectsAndLeavesClosedOnesClosed) {
    Stale s = openAndChange(company());
    SharedTables& st = sharedTables(ctx());
    ctx().record.RefreshName = "ALLDATA";
    ApplyCompanyData(&ctx().record);
    EXPECT_EQ(deptName(s.dept), "new");
    EXPECT_EQ(custName(s.cust), "new");
    // None of these was opened beforehand, so a refresh of everything must not load them as a side
    // effect.
    EXPECT_FALSE(st.table("PRDT").isOpen());
    EXPECT_FALSE(st.table("CUR_ID").isOpen());
    EXPECT_FALSE(st.table("MY_WH").isOpen());
    EXPECT_FALSE(st.NumberingRulesTable.isOpen());
    EXPECT_FALSE(st.RightsTable.isOpen());
    // A second call applies everything again.
    ApplyCompanyData(&ctx().record);
    EXPECT_EQ(deptName(s.dept), "new");
}

TEST_F(CompanyDataTest, ReconnectKeepsTheCompanyDatabaseUsableAndExitClosesIt) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES (?, ?)", {"D1", "x"}));
    ctx().record.ReconnectData = 1;
    ApplyCompanyData(&ctx().record);
    // The flag is still set by the test's own doing, and two calls in a row must leave a working
    // connection each time.
    ApplyCompanyData(&ctx().record);
    EXPECT_EQ(company().count("DEPT"), 1);
    // The reopened connection still sums exactly.
    EXPECT_EQ(company().scalar(Sql(QStringLiteral("SELECT %1 FROM DEPT").arg(ctx().dialect().sum("0.01")))).toString(),
              "0.01");
    CloseCompanyDatabase();
    EXPECT_FALSE(ctx().orvData().isOpen());
    CloseCompanyDatabase();  // a second close does nothing
}

TEST(CompanyDataNoContext, WithoutACompanyNothingHappens) {
    // A plain TEST has no fixture to set up a company, and the current context is cleared
    // explicitly in case one is left over.
    CompanyContext::setCurrent(nullptr);
    TCompanyRecord r;
    r.AmtPoint = 6;
    EXPECT_NO_THROW(ApplyCompanyData(&r));
    EXPECT_EQ(cData, nullptr);
    // The mirror may hold a value from an earlier test, so the check is just that the 6 from this
    // record did not arrive.
    EXPECT_NE(iAMT_PointOfZelk, 6);
    EXPECT_NO_THROW(CloseCompanyDatabase());
}
