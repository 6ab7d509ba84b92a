// Random saves, edits and deletes of receivable write-offs (with offsets) give back what they posted.
#include "RoundTrip.h"
#include "RoundTripTables.h"
#include "WriteOffFixture.h"
#include "WriteOffRoundTripSteps.h"

namespace qen::test {
namespace {

// Runs the steps on more items and receipt lines than the base fixture has, so that random choices
// often end in a bill that can be saved. The driver's callbacks reach the steps through this
// object, so a driver must not be used after its test ends.
class WriteOffRoundTrip : public WriteOffTest {
protected:
    void SetUp() override {
        WriteOffTest::SetUp();
        company().exec(Sql("UPDATE MF_ARP SET BIL_ID = 'EP' WHERE ARP_NO = 'B'"));
        // Adds items of 150, 220, 290 and 360 dated January to April, so that one bill can touch
        // several monthly balances.
        for (int i = 0; i < 4; ++i) {
            const QByteArray no = QByteArray("I") + QByteArray::number(i);
            addItem("1", no.constData(), "K1", QByteArray::number(150 + 70 * i).constData());
            company().exec(Sql("UPDATE MF_ARP SET BIL_DD = ? WHERE ARP_NO = ?", {QDate(2026, 1 + i, 5), QString(no)}));
        }
        // The lines run from 40 to 215 in steps of 35, 765 in all, below the 1,020 of the four
        // items.
        for (int i = 0; i < 6; ++i) addReceipt("RR", i + 1, "K1", QByteArray::number(40 + 35 * i).constData(), "0");
        steps_ = std::make_unique<WriteOffSteps>(ctx(), std::vector<QString>{"K1"});
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = "batch write-off";
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        d.tables += WriteOffRoundTripTables();
        // The receipt lines are the fixture's rows, not slips with cash and bank postings: only the
        // balances and items are rebuilt.
        std::erase_if(d.tables.rebuilds,
                      [](const RoundTripRebuild& b) { return b.name != u"SARP" && b.name != u"MF_ARP received"; });
        d.db = company().orv();
        d.ops = {
            {"save", 4, [this](RoundTripRandom& r, QString& l) { return steps_->create(r, l); }, {}},
            {"edit", 4, [this](RoundTripRandom& r, QString& l) { return steps_->change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return steps_->remove(r, l); }, {}},
        };
        // Bill numbers left in the steps would make an edit or delete pick a bill that is no
        // longer there.
        d.start = [this] {
            steps_->live.clear();
            company().exec(Sql("DELETE FROM BILD"));
        };
        d.clearAll = [this](QString& l) {
            steps_->clearAll(l);
            company().exec(Sql("DELETE FROM BILD"));
        };
        return d;
    }

    std::unique_ptr<WriteOffSteps> steps_;
};

TEST_F(WriteOffRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {31, 32, 33, 34}, 30));
    // A step whose save is refused still returns true, so the run could pass with hardly any bill
    // written. This count rules that out.
    EXPECT_GT(steps_->saved, 10) << "many saves go through";
}

}  // namespace
}  // namespace qen::test
