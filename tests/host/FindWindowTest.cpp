/*
 * Runs MFindWindow against a T_BILL table that each test creates in its company's database. A
 * search fills rows() with the matching bills, and locateRow then moves the bill dataset, whose
 * address the window was given, to the chosen one. Each search replaces the condition of the one
 * before, while the user filter stays in force.
 */
#include <QCoreApplication>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "MFindWindow.h"
#include "TestCompany.h"

using namespace qen;

class FindWindowTest : public test::CompanyTest {};

TEST_F(FindWindowTest, FindsWithinTheVisibleUsersAndPositionsTheBill) {
    company().exec(Sql("CREATE TABLE T_BILL (BIL_NO VARCHAR(20) NOT NULL, USR VARCHAR(20), REM VARCHAR(40), "
                       "PRIMARY KEY (BIL_NO))"));
    // The quote in "rent'd" goes in as a bound parameter, so it needs no escaping.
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
    // Empty text sets no condition, so the user filter alone decides: RT01 and RT03 remain, and
    // row 1, counted from 0, is RT03.
    find.search("REM", MFindWindow::Op::Contains, "");
    ASSERT_EQ(find.rows().recordCount(), 2);
    ASSERT_TRUE(find.locateRow(1));
    EXPECT_EQ(bill.asString("BIL_NO"), "RT03");
    // RT02 itself is BOB's and stays hidden, leaving RT03; without the user filter the count would
    // be 2.
    find.search("BIL_NO", MFindWindow::Op::From, "RT02");
    EXPECT_EQ(find.rows().recordCount(), 1);
    EXPECT_THROW(find.search("NO_SUCH; DROP", MFindWindow::Op::Equal, "x"), DataSetError);
}

TEST_F(FindWindowTest, ListsAFewThousandBillsPageByPageAndSearchesThemAll) {
    company().exec(Sql("CREATE TABLE T_BILL (BIL_NO VARCHAR(20) NOT NULL, USR VARCHAR(20), REM VARCHAR(40), "
                       "PRIMARY KEY (BIL_NO))"));
    // Numbers run from B10001 to B13000, all equally long, so text order is number order and row r
    // holds 10001 + r.
    company().exec(Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO T_BILL (BIL_NO, USR, REM) SELECT 'B' || (10000 + i), 'AMY', 'rent ' || i FROM n"));
    MSQLTable bill(ctx().orvDataName(), "T_BILL", "BIL_NO");
    bill.keyRecordOnly = true;
    MFindWindow find(ctx(), &bill, {"USR", "REM"});
    find.search("BIL_NO", MFindWindow::Op::Equal, "");
    find.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&find));
    auto* view = find.findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 200) << "the window opens with one page";
    EXPECT_EQ(find.rows().rowValue(199, 0).toString(), "B10200");

    view->scrollToBottom();
    QCoreApplication::processEvents();
    ASSERT_EQ(view->model()->rowCount(), 400) << "scrolling to the end reads the next page";
    EXPECT_EQ(find.rows().rowValue(200, 0).toString(), "B10201");
    EXPECT_EQ(find.rows().rowValue(399, 0).toString(), "B10400");

    // A condition is searched in the whole table, not in the rows read.
    find.search("REM", MFindWindow::Op::Contains, "rent 2999");
    ASSERT_EQ(view->model()->rowCount(), 1);
    ASSERT_TRUE(find.locateRow(0));
    EXPECT_EQ(bill.asString("BIL_NO"), "B12999");
    // B12951 to B13000 makes 50 rows, less than a page of 200, so nothing is left to fetch.
    find.search("BIL_NO", MFindWindow::Op::From, "B12951");
    EXPECT_EQ(find.rows().recordCount(), 50);
    EXPECT_FALSE(find.rows().canFetchMore());
}
