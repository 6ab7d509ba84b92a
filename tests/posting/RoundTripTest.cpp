// The round-trip check itself: what it counts as equal and what it reports, on the engine of the run.
#include <gtest/gtest.h>

#include "PostingFixture.h"
#include "RoundTrip.h"

using namespace qen;
using namespace qen::test;

namespace {

// Tests the checker itself by giving it tables that are known to agree or to disagree. Snapshots
// show what changed between two moments, while CheckRoundTripRebuilds recomputes balances from the
// bills and compares them with the posted ones. Both give an empty text when nothing differs, so
// the tests compare with "" or look for phrases. The last test hands RunRoundTrip a step that
// spoils the balances on purpose and reads the failure message.
class RoundTripCheck : public PostingTest {
protected:
    RoundTripTables tables() {
        RoundTripTables t = PostingRoundTripTables();
        t += ReceiptRoundTripTables();
        return t;
    }
    QString problems() { return CheckRoundTripRebuilds(company().orv(), tables()); }
    RoundTripSnapshot snapshot() { return TakeRoundTripSnapshot(company().orv(), tables().tables); }
};

}  // namespace

TEST_F(RoundTripCheck, ABalanceRowLeftAtZeroIsNoRowAndNullIsZero) {
    addItem("1", "A1", "K1", "100");
    const RoundTripSnapshot before = snapshot();
    company().exec(Sql("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CLS, AMTN_CHK) "
                       "VALUES ('1', 2026, 'K1', 3, '', 0, NULL)"));
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 0"));
    EXPECT_EQ(DiffRoundTripSnapshots(before, snapshot()), "");
    EXPECT_EQ(problems(), "");

    // A single cent is enough to make the row count. The item shows up as gone because its earlier
    // row, with CLOSE_ID 'F', no longer exists in that form.
    company().exec(Sql("UPDATE SARP SET AMTN_CHK = 0.01"));
    company().exec(Sql("UPDATE MF_ARP SET CLOSE_ID = 'T'"));
    const QString diff = DiffRoundTripSnapshots(before, snapshot());
    EXPECT_TRUE(diff.contains("SARP left:")) << diff.toStdString();
    EXPECT_TRUE(diff.contains("MF_ARP gone:")) << diff.toStdString();
}

TEST_F(RoundTripCheck, PostingsWithoutTheBillsThatMakeThemAreReported) {
    addItem("1", "A1", "K1", "100");
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BC, CACC_NO, CHK_MAN) "
                       "VALUES ('1', 'R1', 1, ?, 'K1', 60, 'C1', 'ADMIN')",
                       {QDateTime(day(2026, 3, 10), QTime(0, 0))}));
    // BIL_DD lies in January while the receipt is of March. The rebuilt SARP amount must land in
    // month 1 and the SBAC amount in month 3, so a mix-up of the two dates would show.
    company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, BIL_DD, AMTN_CLS) "
                       "VALUES ('1', 'R1', 1, 1, 'A1', '2', 'K1', ?, 60)",
                       {QDateTime(day(2026, 1, 5), QTime(0, 0))}));
    // What the receipt must have posted, and nothing of it there.
    const QString missing = problems();
    EXPECT_TRUE(missing.contains("SARP: posted 1|2026|1|K1| = 0 0 0 0, rebuilt 1|2026|1|K1| = 0 60 0 0"))
        << missing.toStdString();
    EXPECT_TRUE(missing.contains("MF_ARP received: posted 1|2|A1 = 0, rebuilt 1|2|A1 = 60")) << missing.toStdString();
    EXPECT_TRUE(missing.contains("SBAC: posted C1|D1|2026|3 = 0, rebuilt C1|D1|2026|3 = 60")) << missing.toStdString();

    // Posted in full it holds; a write-off posted into the receipt's month instead of the item's does not.
    company().exec(Sql("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CLS) VALUES ('1', 2026, 'K1', 1, '', 60)"));
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 60"));
    company().exec(Sql("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (2026, 'C1', 'D1', 3, 'F', 60)"));
    // BIL_NO is the kind RT followed by the number R1, and BC_NO, set below, points from the
    // receipt line back to BT1.
    company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BIL_NO, BACC_NO, AMTN) VALUES ('BT', 'BT1', 'RTR1', 'C1', 60)"));
    company().exec(Sql("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, AMTN) VALUES ('BT', 'BT1', 1, '+', 60)"));
    company().exec(Sql("UPDATE TF_QEN SET BC_NO = 'BT1'"));
    EXPECT_EQ(problems(), "");
    company().exec(Sql("UPDATE SARP SET MONTHS = 3"));
    EXPECT_TRUE(problems().contains("SARP: posted 1|2026|3|K1| = 0 60 0 0, rebuilt 1|2026|3|K1| = 0 0 0 0"));
}

TEST_F(RoundTripCheck, ADriverNamesTheSeedAndTheStepsOfAFailure) {
    RoundTripDriver d;
    d.kind = "stray balances";
    d.tables = tables();
    d.db = company().orv();
    int rows = 0;
    // The counter is raised before the test, so steps 1 and 2 return false and are logged as
    // (nothing), and step 3 is the first to insert a row. Of the 5 steps allowed the run therefore
    // has to fail at the third.
    d.ops = {{"post", 1,
              [&](RoundTripRandom& r, QString& log) {
                  // Every third step posts a settlement that no bill carries.
                  if (++rows % 3) return false;
                  // The + 1 keeps the amount from being 0, since a balance row at zero counts as
                  // no row and would not be reported.
                  company().exec(Sql("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CLS) VALUES "
                                     "('1', 2026, ?, 1, '', ?)",
                                     {QString("C%1").arg(rows), r.below(50) + 1}));
                  log = "stray row";
                  return true;
              },
              {}}};
    d.start = [] {};
    d.clearAll = [](QString&) {};
    const ::testing::AssertionResult result = RunRoundTrip(d, {7}, 5);
    ASSERT_FALSE(result);
    const std::string m = result.message();
    EXPECT_NE(m.find("seed 7 (QEN_ROUNDTRIP_SEED=7 runs it again), step 3"), std::string::npos) << m;
    EXPECT_NE(m.find("3 post: stray row"), std::string::npos) << m;
    EXPECT_NE(m.find("1 post: (nothing)"), std::string::npos) << m;
}
