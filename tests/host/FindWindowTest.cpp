#include <gtest/gtest.h>

#include "MFindWindow.h"
#include "TestCompany.h"

using namespace qen;

class FindWindowTest : public test::CompanyTest {};

TEST_F(FindWindowTest, FindsWithinTheVisibleUsersAndPositionsTheBill) {
    company().exec(Sql("CREATE TABLE T_BILL (BIL_NO VARCHAR(20) NOT NULL, USR VARCHAR(20), REM VARCHAR(40), "
                       "PRIMARY KEY (BIL_NO))"));
    for (auto [no, usr, rem] : {std::tuple{"RT01", "AMY", "rent"}, {"RT02", "BOB", "rent'd"}, {"RT03", "AMY", "fee"}})
        company().exec(Sql("INSERT INTO T_BILL VALUES (?, ?, ?)", {no, usr, rem}));
    MSQLTable bill(ctx().orvDataName(), "T_BILL", "BIL_NO");
    bill.keyRecordOnly = true;
    MFindWindow find(ctx(), &bill, {"USR", "REM"});
    find.search("REM", MFindWindow::Op::Contains, "rent");
    EXPECT_EQ(find.rows().recordCount(), 2);
    find.UsrField = "USR";
    find.Tag = 2;
    find.userFilter = Sql("(USR = ?)", {"AMY"});
    find.search("REM", MFindWindow::Op::Contains, "");
    ASSERT_EQ(find.rows().recordCount(), 2);
    ASSERT_TRUE(find.locateRow(1));
    EXPECT_EQ(bill.asString("BIL_NO"), "RT03");
    find.search("BIL_NO", MFindWindow::Op::From, "RT02");
    EXPECT_EQ(find.rows().recordCount(), 1);
    EXPECT_THROW(find.search("NO_SUCH; DROP", MFindWindow::Op::Equal, "x"), DataSetError);
}
