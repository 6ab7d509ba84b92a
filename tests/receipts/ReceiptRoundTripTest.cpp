// Receipts and payments saved, changed and deleted at random through the bill object: after every
// step the postings equal a rebuild from the stored bills, and after the last bill is deleted
// every table is back where it started. The over-receipt advance bills come with them.
#include <gtest/gtest.h>

#include "ReceiptRoundTripSteps.h"

using namespace qen;
using namespace qen::test;

// Runs one random round trip twice, for side "1" (receipts) and side "2" (payments). `SetUp`
// stocks a company with open items in local currency and dollars, then builds the `ReceiptSteps`
// that hold the bill object. `driver` wraps those steps as named operations with a start and a
// final clearing, and `RunRoundTrip` plays them. The list of live bills in `steps_` and the flag
// `flowOn_` carry the state from one operation to the next.
class ReceiptRoundTrip : public PostingTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The base set-up comes first because everything after it uses `company()` and `ctx()`. The
    // side is read before the rows, since the bill type, parties and items all depend on it.
    void SetUp() override {
        PostingTest::SetUp();
        side_ = GetParam();
        bilId_ = side_ == "1" ? "RT" : "PT";
        // Gives the payment side a second supplier, so an edit can move a payment to another
        // party.
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2')"));
        SetUpReceiptCompany(company(), ctx());
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('6606', 'Over', '0', NULL)"));
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('PT', '01', 'Payments')"));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES (?, 'M1', 1, 'BOSS')", {bilId_}));
        // Open items of every party in several months.
        const QStringList parties = side_ == "1" ? QStringList{"K1", "K2"} : QStringList{"S1", "S2"};
        // The counter runs on across the parties to keep item numbers unique: the first party gets
        // I1 to I4, the second I5 to I8. Each party has 120 + 85.50 + 120 + 85.50 = 411 open.
        int n = 0;
        for (const QString& cus : parties)
            for (int month = 1; month <= 4; ++month)
                company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, DEP, "
                                   "CUR_ID, AMT, AMTN, CLOSE_ID) VALUES (?, '2', ?, ?, 'ER', 'E001', ?, 'SM1', 'D7', '', 0, ?, 'F')",
                                   {side_, QString("I%1").arg(++n), cus, QDate(2026, month, 5),
                                    D(month % 2 ? "120" : "85.50").toVariant()}));
        // The dollar party is left out of this list, so the local-currency saves and party changes
        // cannot pick it.
        parties_ = {parties.begin(), parties.end()};
        // A party billed in dollars, with dollar accounts and dollar items.
        foreign_ = side_ == "1" ? "K3" : "S3";
        // Dated before January 2026, the earliest month `someDate` can give, so the rate precedes
        // every bill.
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'Dollar', 7)",
                           {at(QDate(2025, 12, 1))}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR, SAL) VALUES (?, ?, 'Abroad', 'Abr', 'USD', 'SM1')",
                           {foreign_, side_ == "1" ? "1" : "2"}));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES "
                           "('C2', 'Dollar cash', '2', 'D1', '1001', 'USD'), ('B2', 'Dollar bank', '1', 'D2', '1002', 'USD')"));
        // The local amount is the dollar amount at rate 7: 30 gives 210 in odd months, 12.25 gives
        // 85.75 in even ones.
        for (int month = 1; month <= 4; ++month) {
            const Decimal amt = D(month % 2 ? "30" : "12.25");
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, DEP, "
                               "CUR_ID, EXC_RTO, AMT, AMTN, CLOSE_ID) VALUES (?, '2', ?, ?, 'ER', 'E002', ?, 'SM1', 'D7', "
                               "'USD', 7, ?, ?, 'F')",
                               {side_, QString("U%1").arg(month), foreign_, QDate(2026, month, 5), amt.toVariant(),
                                (amt * Decimal(7)).toVariant()}));
        }
        steps_ = std::make_unique<ReceiptSteps>(ctx(), prompts_, side_, parties_, foreign_);
    }
    void TearDown() override {
        // The bill object works on the context of the base fixture, so it goes before the base is
        // torn down.
        steps_.reset();
        RegisterBillReader("ReadReceiptPayment", nullptr);
        RegisterBillReader("ReadBatchWriteOff", nullptr);
        RegisterBillReader("ReadBankDocument", nullptr);
        PostingTest::TearDown();
    }

    // Flips between having and not having an approval flow for this bill type. It returns true
    // each time because a switch is always possible, unlike an edit or delete with no live bill.
    bool switchFlow(RoundTripRandom&, QString& log) {
        flowOn_ = !flowOn_;
        if (flowOn_) addApprovalFlow("ADMIN", bilId_);
        else company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {bilId_}));
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = side_ == "1" ? "receipt" : "payment";
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        d.db = company().orv();
        // The operations keep this reference, so the driver must not be used once `TearDown` has
        // released `steps_`.
        ReceiptSteps& s = *steps_;
        d.ops = {
            {"save", 4, [&s](RoundTripRandom& r, QString& l) { return s.create(r, l); }, {}},
            {"edit", 5, [&s](RoundTripRandom& r, QString& l) { return s.change(r, l); }, {}},
            {"delete", 2, [&s](RoundTripRandom& r, QString& l) { return s.remove(r, l); }, {}},
            {"save in dollars", 2, [&s](RoundTripRandom& r, QString& l) { return s.create(r, l, true); }, {}},
            // Local amounts typed on a dollar bill.
            {"dollars entered as local amounts", 1, s.dollarsWith(s.localAmounts), {}},
            {"dollar advance", 1, s.dollarsWith(s.dollarAdvances), {}},
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); }, {}},
        };
        // Clears the flag together with the rows it mirrors, otherwise the next switch would go
        // the wrong way. `saved` is not reset and keeps counting.
        d.start = [this] {
            steps_->live.clear();
            flowOn_ = false;
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {bilId_}));
        };
        // Loops over a copy because `removeBill` takes each number out of `live`. A refused delete
        // throws here, as `mayRefuse` is left false.
        d.clearAll = [this](QString& l) {
            const QStringList all = steps_->live;
            for (const QString& no : all) l += no + steps_->removeBill(no) + " ";
        };
        return d;
    }

    QString side_, bilId_, foreign_;
    std::vector<QString> parties_;
    bool flowOn_ = false;
    // Declared before `steps_`, which keeps a reference to it.
    ScriptedPrompter prompts_;
    std::unique_ptr<ReceiptSteps> steps_;
};

TEST_P(ReceiptRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {11, 12, 13, 14}, 60));
    // Counts saved edits as well as new bills, so a run of mostly refused saves cannot pass by
    // leaving the tables untouched.
    EXPECT_GT(steps_->saved, 20) << "most saves go through";
}

INSTANTIATE_TEST_SUITE_P(Sides, ReceiptRoundTrip, ::testing::Values("1", "2"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // Test name suffixes must be unique and alphanumeric, so the side
                             // digit becomes a word.
                             return std::string(i.param[0] == '1' ? "Receipt" : "Payment");
                         });
