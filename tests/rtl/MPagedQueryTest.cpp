// Lists read a page at a time, on both engines.
#include <gtest/gtest.h>

#include "MPagedQuery.h"
#include "TestCompany.h"

using namespace qen;
using qen::test::TestCompany;

// The row counts lie around the page size: none, one short of a page, a full page, one over, and
// two full pages with a part of a third.
TEST(MPagedQuery, ReadsPageAfterPageInOrderUntilTheLastRow) {
    TestCompany c;
    // Products P1 ... P120, PK2_QTY i / 2.
    c.exec(Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
               "INSERT INTO PRDT (PRD_NO, NAME, PK2_QTY) SELECT 'P' || i, 'Product ' || i, i * 0.5 FROM n"));
    // Pages of 50 over the first `rows` products in the order of their number.
    for (int rows : {0, 49, 50, 51, 120}) {
        SCOPED_TRACE(rows);
        MPagedQuery q(c.ctx().orvDataName());
        q.pageSize = 50;
        // PK2_QTY is half the product's number, so for 51 rows the condition keeps P1 to P51 (25.5
        // * 2 = 51). Sorting by PRD_NO would put P10 before P2.
        q.setSql(Sql("SELECT PRD_NO, NAME, PK2_QTY FROM PRDT WHERE PK2_QTY * 2 <= ? ORDER BY PK2_QTY", {rows}));
        QVector<std::pair<int, int>> appended;
        QObject::connect(&q, &MPagedQuery::rowsAboutToBeAppended, [&](int first, int last) { appended.append({first, last}); });
        q.open();
        EXPECT_EQ(q.recordCount(), std::min(rows, 50));
        int fetches = 0;
        while (q.canFetchMore()) {
            const int before = q.recordCount();
            EXPECT_GT(q.fetchMore(), 0) << "a page is only announced when rows follow";
            ASSERT_EQ(appended.size(), ++fetches);
            // The announced range is zero-based and inclusive: with 120 rows it is 50 to 99, then
            // 100 to 119.
            EXPECT_EQ(appended.last().first, before);
            EXPECT_EQ(appended.last().second, q.recordCount() - 1);
        }
        // Fetches after the first page: 50 rows need (50 - 1) / 50 = 0, 51 need 1 and 120 need 2.
        EXPECT_EQ(fetches, rows > 50 ? (rows - 1) / 50 : 0);
        ASSERT_EQ(q.recordCount(), rows);
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(q.rowValue(r, 0).toString(), QStringLiteral("P%1").arg(r + 1)) << "no row twice, none left out";
            ASSERT_EQ(q.rowValue(r, 2).userType(), qMetaTypeId<Decimal>()) << "later pages keep the first page's types";
        }
        EXPECT_EQ(q.fetchMore(), 0);
    }
}
