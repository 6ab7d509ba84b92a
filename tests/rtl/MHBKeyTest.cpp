// The bill tool bar: event order, one transaction per save or delete, the duplicate-key retry.
#include <gtest/gtest.h>

#include "AccessRights.h"
#include "MHBKey.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "Database.h"
#include "TestCompany.h"

using namespace qen;

namespace {
// Every test starts with its own company, the tables T_HEAD and T_LINE, an open head table and a
// key whose handlers write their names to the log. A test replaces just the handler it is about
// and compares the joined log with the expected order. The handlers capture the fixture by
// reference, so they see the head as it stands at the moment they are called.
class MHBKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        installed = ProgramRightsService();
        // The service is replaced for the whole process, which is why the old one is kept in
        // `installed` and put back in TearDown. The lambda reads `letters` at each call, so a test
        // can change the rights between two saves.
        ProgramRightsService() = [this](CompanyContext&, const QString& pgm) { return pgm == "RT" ? letters : ""; };
        key.context = &c.ctx();
        key.programCode = "RT";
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
            // The line takes its number from the head at this moment and is written on the same
            // connection as the save, so a save that fails later must take this row back as well.
            c.exec(Sql("INSERT INTO T_LINE (BIL_NO, ITM, AMT) VALUES (?, 1, 10)", {head.asString("BIL_NO")}));
        };
        key.afterPost = [&](MHBKey&) { log << "afterPost"; };
        key.gridDataFlush = [&](MHBKey&) { log << "dataFlush"; };
        // The lines are found through the number in the head, so this handler depends on the head
        // still holding the bill when it is called.
        key.tableDelete = [&](MHBKey&) {
            log << "tableDelete";
            c.exec(Sql("DELETE FROM T_LINE WHERE BIL_NO = ?", {head.asString("BIL_NO")}));
        };
        key.afterDelete = [&](MHBKey&) { log << "afterDelete"; };
    }
    // Leaves the head in Insert state and unposted; the post is left to save().
    void newBill(const char* no) {
        head.append();
        head.setValue("BIL_NO", no);
        head.setValue("CUS_NO", "C1");
    }
    void TearDown() override { ProgramRightsService() = installed; }
    // Declared first and therefore destroyed last, because the head table and the key both work on
    // this company's connection.
    test::TestCompany c;
    MSQLTable head;
    MHBKey key;
    QStringList log;
    ScriptedPrompter prompts;
    QString letters = "YYYYYY";
    ProgramRightsFn installed;
};
}  // namespace

TEST_F(MHBKeyTest, SaveAndDeleteRunTheEventsInOrder) {
    newBill("RT0001");
    ASSERT_TRUE(key.save());
    EXPECT_EQ(log.join(","), "click10,recCheck,tableCheck,afterPost,dataFlush");
    EXPECT_EQ(c.count("T_HEAD"), 1);
    EXPECT_EQ(c.count("T_LINE"), 1);
    // Emptied so that the next comparison sees the events of the delete alone.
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
    // The log ends at recCheck, so the table check, which would insert the line, was not reached.
    EXPECT_EQ(log.join(","), "click10,recCheck");
    EXPECT_EQ(c.count("T_HEAD"), 0);
    EXPECT_EQ(c.count("T_LINE"), 0);
    EXPECT_EQ(head.state(), DataSetState::Insert);
    EXPECT_EQ(head.asString("CUS_NO"), "C1");
    EXPECT_TRUE(prompts.shown.isEmpty()) << "an abort is silent";
}

TEST_F(MHBKeyTest, FailureAfterTheHeadPostRollsBackEverything) {
    // The failing statement sits in the last event of a save, after the head and the line have
    // been written. The zero counts below therefore show a rollback and not writes that never took
    // place.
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
    // This row makes the head's own insert of RT0001 break the primary key.
    c.exec(Sql("INSERT INTO T_HEAD (BIL_NO) VALUES (?)", {"RT0001"}));
    int retries = 0;
    head.onPostError = [&](DataSet& d, const DbError& e, DataAction& action) {
        // Other errors leave `action` as it came, so Retry is asked for after a duplicate key and
        // nothing else.
        if (!dynamic_cast<const DuplicateKeyError*>(&e)) return;
        ++retries;
        d.setValue("BIL_NO", "RT0002");
        action = DataAction::Retry;
    };
    // The fixture's handler would insert a line of its own, and the query at the end could then
    // not tell which line it reads.
    key.gridTableCheck = {};
    // By now the retry has put RT0002 in the head, so the line follows the new number. The insert
    // also shows that the transaction still works after the failed post, which on PostgreSQL takes
    // a rollback to a savepoint.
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
    // The two strings differ in the second letter alone: with N there the new bill is refused,
    // with Y it is saved, and the delete is refused under the second string.
    letters = "YNYYNN";
    newBill("RT0001");
    EXPECT_FALSE(key.save());
    // Not even the click is logged, so the rights are checked before the first event.
    EXPECT_TRUE(log.isEmpty());
    letters = "YYYYNN";
    EXPECT_TRUE(key.save());
    EXPECT_FALSE(key.remove());
    EXPECT_EQ(c.count("T_HEAD"), 1);
    EXPECT_EQ(prompts.shown.size(), 2);
}

TEST_F(MHBKeyTest, AToolBarWithoutRightsSetCanNeitherSaveNorDelete) {
    newBill("RT0001");
    ASSERT_TRUE(key.save());
    // Each entry takes away one of the three things the rights check needs. The loop first
    // restores all three, so exactly one is missing in a pass.
    for (auto unset : {std::function<void()>([&] { key.programCode.clear(); }),
                       std::function<void()>([&] { key.context = nullptr; }),
                       std::function<void()>([&] { ProgramRightsService() = nullptr; })}) {
        key.programCode = "RT";
        key.context = &c.ctx();
        ProgramRightsService() = [](CompanyContext&, const QString&) { return QString("YYYYYY"); };
        unset();
        head.edit();
        head.setValue("CUS_NO", "C2");
        EXPECT_FALSE(key.save());
        // Drops the C2 typed into the head, so the delete is tried on the bill as stored and the
        // next pass can start with a new edit.
        head.cancel();
        EXPECT_FALSE(key.remove());
    }
    EXPECT_EQ(c.scalar(Sql("SELECT CUS_NO FROM T_HEAD")).toString(), "C1");
    EXPECT_EQ(c.count("T_HEAD"), 1);
}

// An exception of any type in a handler rolls back, is shown, and leaves the bill being edited;
// the key-record cache forgets the row it learned inside the rolled-back transaction.
TEST_F(MHBKeyTest, AnyExceptionRollsBackShowsAndForgetsWhatTheCacheLearned) {
    head.keyRecordCached = true;
    head.setKeyRecordHistory(true);
    // Has no base class, so a handler for std::exception would not catch it.
    struct Odd {};
    const std::vector<std::function<void()>> throwers{
        [] { throw std::runtime_error("odd failure"); },
        [] { throw Decimal(1) / Decimal(0); },
        [] { throw Odd{}; },
    };
    for (const auto& thrower : throwers) {
        prompts.shown.clear();
        key.gridDataFlush = [&](MHBKey&) { thrower(); };
        // The first pass enters the bill. Later passes save that same entry again, because a
        // failed save leaves the head in Insert state.
        if (!head.isEditing()) newBill("RT0001");
        EXPECT_FALSE(key.save());
        EXPECT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.types.value(prompts.shown.size() - 1), MsgDlgType::Error);
        EXPECT_EQ(c.count("T_HEAD"), 0);
        EXPECT_EQ(c.count("T_LINE"), 0);
        EXPECT_EQ(head.state(), DataSetState::Insert);
        EXPECT_EQ(head.asString("BIL_NO"), "RT0001");
    }
    head.cancel();
    EXPECT_FALSE(head.findKey({"RT0001"})) << "the unsaved bill is not in the database";
    EXPECT_FALSE(head.locateInHistory({"RT0001"}));
}

// Questions are asked with no transaction open: another desk saves while the clerk decides.
TEST_F(MHBKeyTest, AQuestionOfTheRecordCheckHoldsNoLock) {
    test::TestCompany& first = c;
    // A second context on the same setting has its own connection, so its writes meet the locks of
    // the first as those of another desk would.
    CompanyContext second("_second");
    second.open(first.setting());
    // Writes to the bill tables from inside the question, the moment at which a lock held by the
    // save would show: the insert would wait two seconds at most and then throw.
    struct OtherDesk : Prompter {
        CompanyContext* other;
        QStringList asked;
        int messageDlg(const QString& text, MsgDlgType, int buttons) override {
            asked << text;
            // The closing message has just an OK button and returns here. Without this the second
            // call would insert RT0900 again and break the primary key.
            if (buttons == mbOK) return mrOK;
            // The other desk writes the same tables with a short wait for locks.
            QSqlDatabase db = other->orvData();
            if (Database::engineOf(db) == Engine::PostgreSQL)
                Database::exec(db, Sql("SET lock_timeout = '2s'"));
            else
                Database::exec(db, Sql("PRAGMA busy_timeout = 2000"));
            Transaction tx(db);
            Database::exec(db, Sql("INSERT INTO T_HEAD (BIL_NO, CUS_NO) VALUES (?, ?)", {"RT0900", "C9"}));
            Database::exec(db, Sql("INSERT INTO T_LINE (BIL_NO, ITM, AMT) VALUES (?, 1, 5)", {"RT0900"}));
            tx.commit();
            return mrYes;
        }
    } desk;
    desk.other = &second;
    setPrompter(&desk);
    int asks = 0;
    // A record check must bear being run twice. The log counts two runs while the prompter sees
    // one question, so the second run is handed the answer already given.
    key.recCheck = [&](MHBKey&) {
        log << "recCheck";
        ++asks;
        if (MessageDlg("Save the bill of a customer over its credit?", MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
            Abort();
        MessageDlg("Saved over the credit limit.", MsgDlgType::Information, mbOK);
    };
    newBill("RT0001");
    EXPECT_TRUE(key.save());
    // `desk` is local to this test, so the prompter must stop pointing at it before it is
    // destroyed.
    setPrompter(&prompts);
    EXPECT_EQ(desk.asked, QStringList({"Save the bill of a customer over its credit?", "Saved over the credit limit."}))
        << "the question once, the message once and after the commit";
    EXPECT_EQ(c.count("T_HEAD"), 2);
    EXPECT_EQ(c.count("T_LINE"), 2);
    EXPECT_EQ(log.count("recCheck"), 2) << "the record check runs again with the answer";
}

TEST_F(MHBKeyTest, FailedDeleteLeavesTheBillShown) {
    newBill("RT0001");
    ASSERT_TRUE(key.save());
    // Fails in the last event of a delete, when the line and the head row are already gone, so
    // both must come back through the rollback.
    key.afterDelete = [&](MHBKey&) { Abort(); };
    EXPECT_FALSE(key.remove());
    EXPECT_EQ(c.count("T_HEAD"), 1);
    EXPECT_EQ(c.count("T_LINE"), 1);
    EXPECT_EQ(head.asString("BIL_NO"), "RT0001");
}
