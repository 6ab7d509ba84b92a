// Cheque issuing worksheets and batch issues saved, changed, generated and deleted at random:
// after every step the payments' settlements, balances and notes, and the notes of the
// batches, equal a rebuild from the stored bills; after the last sheet is deleted every table
// is back where it started.
#include "ChequeRoundTripSteps.h"
#include "RoundTrip.h"
#include "RoundTripTables.h"

using namespace qen;
using namespace qen::test;

// Runs one set of random operations against either kind of cheque issue, KL or KM, picked by the
// test parameter. SetUp adds two payables and hands the step object six supplier and payable
// pairs. driver() wraps the steps' create, change, generate and remove as named operations, adds
// one that toggles the approval flow, and supplies the start and clean-up callbacks. These
// callbacks share steps_ and flowOn_ with the fixture, so a driver may only be used while the
// fixture and its step object live.
class ChequeRoundTrip : public ChequeTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ChequeTest::SetUp();
        worksheet_ = QString(GetParam()) == "KL";
        addPayable("P5", "S1", "200");
        addPayable("P6", "S2", "150");
        steps_ = std::make_unique<ChequeSteps>(ctx(), prompts_, worksheet_,
                                               std::vector<std::pair<QString, QString>>{{"S1", "P1"}, {"S1", "P2"}, {"S1", "P5"},
                                                                                        {"S2", "P3"}, {"S2", "P6"}, {"S3", "P4"}});
    }
    void TearDown() override {
        // The steps were built from the base fixture's context and prompts, so they go before the
        // base class tears down.
        steps_.reset();
        ChequeTest::TearDown();
    }

    bool switchFlow(RoundTripRandom&, QString& log) {
        const QString kind = worksheet_ ? "KL" : "KM";
        // The flag flips first and the new value picks the branch: the first call after a start
        // turns false into true and adds the flow.
        flowOn_ = !flowOn_;
        if (flowOn_) {
            addApprovalFlow(ctx().record.UserName, kind);
        } else {
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {kind}));
            company().exec(Sql("DELETE FROM TF_SHLC WHERE BIL_ID = ?", {kind}));
        }
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = worksheet_ ? "cheque issuing worksheet" : "batch issue";
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        d.tables += IssueRoundTripTables();
        d.db = company().orv();
        ChequeSteps& s = *steps_;
        d.ops = {
            {"save", 4, [&s](RoundTripRandom& r, QString& l) { return s.create(r, l); }, {}},
            {"edit", 3, [&s](RoundTripRandom& r, QString& l) { return s.change(r, l); }, {}},
            {"generate", 4, [&s](RoundTripRandom& r, QString& l) { return s.generate(r, l); }, {}},
            {"delete", 2, [&s](RoundTripRandom& r, QString& l) { return s.remove(r, l); }, {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        // Clearing flowOn_ must go together with deleting the flow rows of both kinds; with only
        // one of the two done, the next toggle would delete where it should add, or the reverse.
        d.start = [this] {
            steps_->live.clear();
            flowOn_ = false;
            for (const char* k : {"KL", "KM"}) {
                company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {k}));
                company().exec(Sql("DELETE FROM TF_SHLC WHERE BIL_ID = ?", {k}));
            }
            company().exec(Sql("DELETE FROM BILD"));
        };
        d.clearAll = [this](QString& l) {
            // Loops over a copy, so that the loop does not depend on steps_->live staying
            // unchanged while sheets are removed.
            const QStringList all = steps_->live;
            for (const QString& no : all) l += no + steps_->removeSheet(no) + " ";
            company().exec(Sql("DELETE FROM BILD"));
            company().exec(Sql("DELETE FROM SH_DJ"));
        };
        return d;
    }

    bool worksheet_ = true;
    bool flowOn_ = false;
    std::unique_ptr<ChequeSteps> steps_;
};

TEST_P(ChequeRoundTrip, RandomSavesGenerationsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {31, 32, 33}, 30));
    // A run in which nearly every save was refused would compare tables that hardly changed and
    // prove little.
    EXPECT_GT(steps_->saved, 10) << "most saves go through";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChequeRoundTrip, ::testing::Values("KL", "KM"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // The second letter tells the kinds apart: KL gives Worksheet, KM
                             // gives Batch.
                             return std::string(i.param[1] == 'L' ? "Worksheet" : "Batch");
                         });
