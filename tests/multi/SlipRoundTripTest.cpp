// Multi-party slips saved, changed and deleted at random through the slip object: after every
// step the notes, bank book, month totals and notes held equal a rebuild from the stored lines,
// and after the last slip is deleted every table is back where it started.
#include "RoundTrip.h"
#include "RoundTripTables.h"
#include "SlipRoundTripSteps.h"

using namespace qen;
using namespace qen::test;

class SlipRoundTrip : public SlipTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        side_ = GetParam();
        SlipTest::SetUp();
        kind_ = side_ == "1" ? "DR" : "DP";
        steps_ = std::make_unique<SlipSteps>(ctx(), prompts_, side_,
                                             side_ == "1" ? std::vector<QString>{"K1", "K2", "X1", "K3"}
                                                          : std::vector<QString>{"S1", "S2", "X1", "S3"});
    }
    void TearDown() override {
        steps_.reset();
        SlipTest::TearDown();
    }

    bool switchFlow(RoundTripRandom&, QString& log) {
        flowOn_ = !flowOn_;
        if (flowOn_) addApprovalFlow(ctx().record.UserName, kind_);
        else company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {kind_}));
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = side_ == "1" ? "receipt slip" : "payment slip";
        d.tables = PostingRoundTripTables();
        d.tables += SlipRoundTripTables();
        d.db = company().orv();
        SlipSteps& s = *steps_;
        d.ops = {
            {"save", 4, [&s](RoundTripRandom& r, QString& l) { return s.create(r, l); }, {}},
            {"edit", 5, [&s](RoundTripRandom& r, QString& l) { return s.change(r, l); }, {}},
            {"delete", 2, [&s](RoundTripRandom& r, QString& l) { return s.remove(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        d.start = [this] {
            steps_->live.clear();
            flowOn_ = false;
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {kind_}));
            // The numbers a run frees are handed out again by the next one.
            company().exec(Sql("DELETE FROM BILD"));
        };
        d.clearAll = [this](QString& l) {
            const QStringList all = steps_->live;
            for (const QString& no : all) l += no + steps_->removeSlip(no) + " ";
            company().exec(Sql("DELETE FROM BILD"));
        };
        return d;
    }

    QString kind_;
    bool flowOn_ = false;
    std::unique_ptr<SlipSteps> steps_;
};

TEST_P(SlipRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {21, 22, 23}, 40));
    EXPECT_GT(steps_->saved, 20) << "most saves go through";
}

INSTANTIATE_TEST_SUITE_P(Sides, SlipRoundTrip, ::testing::Values("1", "2"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param[0] == '1' ? "Receipt" : "Payment");
                         });
