// The bill tool bar: event order, one transaction per save or delete, the duplicate-key retry.
#include <gtest/gtest.h>

#include "MHBKey.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

namespace {
class MHBKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        c.exec(Sql("CREATE TABLE T_HEAD (BIL_NO VARCHAR(20) NOT NULL, CUS_NO VARCHAR(20), PRIMARY KEY (BIL_NO))"));
        c.exec(Sql("CREATE TABLE T_LINE (BIL_NO VARCHAR(20) NOT NULL, ITM INTEGER NOT NULL, AMT NUMERIC(28,8), "
                   "PRIMARY KEY (BIL_NO, ITM))"));
        head.databaseName = c.ctx().orvDataName();
        head.tableName = "T_HEAD";
        head.setKeyFields("BIL_NO");
        head.keyRecordOnly = true;
        head.open();
        key.head = &head;
        key.onClick = [&](MHBKey&, int b) { log << QString("click%1").arg(b); };
        key.recCheck = [&](MHBKey&) { log << "recCheck"; };
        key.gridTableCheck = [&](MHBKey&) {
            log << "tableCheck";
            c.exec(Sql("INSERT INTO T_LINE (BIL_NO, ITM, AMT) VALUES (?, 1, 10)", {head.asString("BIL_NO")}));
        };
        key.afterPost = [&](MHBKey&) { log << "afterPost"; };
        key.gridDataFlush = [&](MHBKey&) { log << "dataFlush"; };
        key.tableDelete = [&](MHBKey&) {
            log << "tableDelete";
            c.exec(Sql("DELETE FROM T_LINE WHERE BIL_NO = ?", {head.asString("BIL_NO")}));
        };
        key.afterDelete = [&](MHBKey&) { log << "afterDelete"; };
    }
    void newBill(const char* no) {
        head.append();
        head.setValue("BIL_NO", no);
        head.setValue("CUS_NO", "C1");
    }
    test::TestCompany c;
    MSQLTable head;
    MHBKey key;
    QStringList log;
    ScriptedPrompter prompts;
};
}  // namespace

TEST_F(MHBKeyTest, SaveAndDeleteRunTheEventsInOrder) {
    newBill("RT0001");
    ASSERT_TRUE(key.save());
    EXPECT_EQ(log.join(","), "click10,recCheck,tableCheck,afterPost,dataFlush");
    EXPECT_EQ(c.count("T_HEAD"), 1);
    EXPECT_EQ(c.count("T_LINE"), 1);
    log.clear();
    ASSERT_TRUE(key.remove());
    EXPECT_EQ(log.join(","), "click6,tableDelete,afterDelete");
    EXPECT_EQ(c.count("T_HEAD"), 0);
    EXPECT_EQ(c.count("T_LINE"), 0);
}

TEST_F(MHBKeyTest, AbortInTheRecordCheckWritesNothingAndKeepsTheBillInEntry) {
    key.recCheck = [&](MHBKey&) {
        log << "recCheck";
        Abort();
    };
    newBill("RT0001");
    EXPECT_FALSE(key.save());
    EXPECT_EQ(log.join(","), "click10,recCheck");
    EXPECT_EQ(c.count("T_HEAD"), 0);
    EXPECT_EQ(c.count("T_LINE"), 0);
    EXPECT_EQ(head.state(), DataSetState::Insert);
    EXPECT_EQ(head.asString("CUS_NO"), "C1");
    EXPECT_TRUE(prompts.shown.isEmpty()) << "an abort is silent";
}

TEST_F(MHBKeyTest, FailureAfterTheHeadPostRollsBackEverything) {
    key.gridDataFlush = [&](MHBKey&) { c.exec(Sql("INSERT INTO NO_SUCH_TABLE VALUES (1)")); };
    newBill("RT0001");
    EXPECT_FALSE(key.save());
    EXPECT_EQ(c.count("T_HEAD"), 0);
    EXPECT_EQ(c.count("T_LINE"), 0);
    EXPECT_EQ(head.state(), DataSetState::Insert) << "the user can mend and save again";
    EXPECT_EQ(prompts.shown.size(), 1);
    key.gridDataFlush = {};
    EXPECT_TRUE(key.save());
    EXPECT_EQ(c.count("T_HEAD"), 1);
}

TEST_F(MHBKeyTest, DuplicateNumberOnTheHeadPostTakesANewNumberAndPostsAgain) {
    c.exec(Sql("INSERT INTO T_HEAD (BIL_NO) VALUES (?)", {"RT0001"}));
    int retries = 0;
    head.onPostError = [&](DataSet& d, const DbError& e, DataAction& action) {
        if (!dynamic_cast<const DuplicateKeyError*>(&e)) return;
        ++retries;
        d.setValue("BIL_NO", "RT0002");
        action = DataAction::Retry;
    };
    key.gridTableCheck = {};
    key.afterPost = [&](MHBKey&) {
        c.exec(Sql("INSERT INTO T_LINE (BIL_NO, ITM) VALUES (?, 1)", {head.asString("BIL_NO")}));
    };
    newBill("RT0001");
    ASSERT_TRUE(key.save());
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(c.count("T_HEAD"), 2);
    EXPECT_EQ(c.scalar(Sql("SELECT BIL_NO FROM T_LINE")).toString(), "RT0002");
}

TEST_F(MHBKeyTest, RightsAreCheckedBySaveAndDelete) {
    key.rights = "YNYYNN";
    newBill("RT0001");
    EXPECT_FALSE(key.save());
    EXPECT_TRUE(log.isEmpty());
    key.rights = "YYYYNN";
    EXPECT_TRUE(key.save());
    EXPECT_FALSE(key.remove());
    EXPECT_EQ(c.count("T_HEAD"), 1);
    EXPECT_EQ(prompts.shown.size(), 2);
}

TEST_F(MHBKeyTest, FailedDeleteLeavesTheBillShown) {
    newBill("RT0001");
    ASSERT_TRUE(key.save());
    key.afterDelete = [&](MHBKey&) { Abort(); };
    EXPECT_FALSE(key.remove());
    EXPECT_EQ(c.count("T_HEAD"), 1);
    EXPECT_EQ(c.count("T_LINE"), 1);
    EXPECT_EQ(head.asString("BIL_NO"), "RT0001");
}
