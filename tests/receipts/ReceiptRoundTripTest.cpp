// Receipts and payments saved, changed and deleted at random through the bill object: after every
// step the postings equal a rebuild from the stored bills, and after the last bill is deleted
// every table is back where it started. The over-receipt advance bills come with them.
#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "Prompt.h"
#include "ReceiptBillFixture.h"
#include "RoundTrip.h"
#include "posting/BankReaders.h"
#include "posting/BillKinds.h"
#include "posting/ReceiptReaders.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"
#include "receipts/WriteOffGrid.h"

using namespace qen;
using namespace qen::test;

namespace {

// A date in one of the first four months of the year.
QDate someDate(RoundTripRandom& r) { return QDate(2026, 1 + r.below(4), 1 + r.below(28)); }

}  // namespace

class ReceiptRoundTrip : public PostingTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        side_ = GetParam();
        bilId_ = side_ == "1" ? "RT" : "PT";
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2')"));
        SetUpReceiptCompany(company(), ctx());
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('6606', 'Over', '0', NULL)"));
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('PT', '01', 'Payments')"));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES (?, 'M1', 1, 'BOSS')", {bilId_}));
        // Open items of every party in several months.
        const QStringList parties = side_ == "1" ? QStringList{"K1", "K2"} : QStringList{"S1", "S2"};
        int n = 0;
        for (const QString& cus : parties)
            for (int month = 1; month <= 4; ++month)
                company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, DEP, "
                                   "CUR_ID, AMT, AMTN, CLOSE_ID) VALUES (?, '2', ?, ?, 'ER', 'E001', ?, 'SM1', 'D7', '', 0, ?, 'F')",
                                   {side_, QString("I%1").arg(++n), cus, QDate(2026, month, 5),
                                    D(month % 2 ? "120" : "85.50").toVariant()}));
        parties_ = {parties.begin(), parties.end()};
        // A party billed in dollars, with dollar accounts and dollar items.
        foreign_ = side_ == "1" ? "K3" : "S3";
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'Dollar', 7)",
                           {at(QDate(2025, 12, 1))}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR, SAL) VALUES (?, ?, 'Abroad', 'Abr', 'USD', 'SM1')",
                           {foreign_, side_ == "1" ? "1" : "2"}));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES "
                           "('C2', 'Dollar cash', '2', 'D1', '1001', 'USD'), ('B2', 'Dollar bank', '1', 'D2', '1002', 'USD')"));
        for (int month = 1; month <= 4; ++month) {
            const Decimal amt = D(month % 2 ? "30" : "12.25");
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, DEP, "
                               "CUR_ID, EXC_RTO, AMT, AMTN, CLOSE_ID) VALUES (?, '2', ?, ?, 'ER', 'E002', ?, 'SM1', 'D7', "
                               "'USD', 7, ?, ?, 'F')",
                               {side_, QString("U%1").arg(month), foreign_, QDate(2026, month, 5), amt.toVariant(),
                                (amt * Decimal(7)).toVariant()}));
        }
        data_ = std::make_unique<TQenAAData>(ctx());
        bill_ = std::make_unique<ReceiptBill>(ctx(), *data_, side_);
        bill_->options.Accn_ZS = "2203";
        bill_->options.Accn_YS = "6606";
    }
    void TearDown() override {
        bill_.reset();
        data_.reset();
        RegisterBillReader("ReadReceiptPayment", nullptr);
        RegisterBillReader("ReadBatchWriteOff", nullptr);
        RegisterBillReader("ReadBankDocument", nullptr);
        PostingTest::TearDown();
    }

    ReceiptBill& bill() { return *bill_; }
    MSQLTable& head() { return bill_->head(); }
    QString number() { return head().asString("RP_NO").trimmed(); }

    // Cash, bank and sometimes a note. A dollar bill takes them in dollars (the local amounts
    // follow at the rate) unless `localAmounts_`.
    QString fillAmounts(RoundTripRandom& r, const QDate& date) {
        const bool foreign = !head().asString("CUR_ID").trimmed().isEmpty();
        const bool inDollars = foreign && !localAmounts_;
        const int hi = inDollars ? 35 : 250;
        Decimal cash = r.chance(70) ? r.cents(2, hi) : Decimal(0);
        const Decimal bank = r.chance(50) ? r.cents(2, hi) : Decimal(0);
        const Decimal note = r.chance(25) ? r.cents(2, hi / 2) : Decimal(0);
        if (cash.isZero() && bank.isZero() && note.isZero()) cash = r.cents(2, hi / 2);
        const QString prefix = inDollars ? "AMT_" : "AMTN_";
        head().setValue("CACC_NO", foreign ? "C2" : "C1");
        head().setValue(prefix + "BC", cash.toVariant());
        head().setValue("BACC_NO", foreign ? "B2" : "B1");
        head().setValue(prefix + "BB", bank.toVariant());
        QString noteText;
        if (!note.isZero()) {
            noteText = QString(" note N%1 %2").arg(++notes_).arg(note.toString());
            head().setValue("CHK1_NO", QString("N%1").arg(notes_));
            bill().notes[0].bank = side_ == "1" ? "BK1" : foreign ? "B2" : "B1";
            bill().notes[0].due = date.addDays(60);
        } else {
            head().setValue("CHK1_NO", QVariant());
        }
        const Decimal rate = head().asDecimal("EXC_RTO");
        head().setValue("AMTN_CHK1", (inDollars ? (note * rate).round(ctx().record.AmtPoint) : note).toVariant());
        head().setValue("AMT_CHK1", inDollars ? note.toVariant() : QVariant());
        bill().amountsChanged();
        return QString(" cash %1 bank %2").arg(cash.toString(), bank.toString()) + noteText + (inDollars ? " in dollars" : "");
    }

    // Spreads the received amount over the items; a surplus becomes an advance or, now and then,
    // an over-receipt booked to an account.
    QString spread(RoundTripRandom& r) {
        bill().distribute();
        const Decimal excess = bill().receivedTotal() - bill().grid().totals().writtenOff;
        const bool hadAdvance = head().asString("CS_ID").trimmed() == "2";
        if (excess > Decimal(0) || hadAdvance) {
            // A dollar bill takes an advance only in the op that asks for one.
            const bool foreign = !head().asString("CUR_ID").trimmed().isEmpty();
            const int choice = (foreign && !dollarAdvances_) ? 1 : r.chance(80) ? 2 : 1;
            bill().chooseOverReceipt(choice);
            return choice == 2 ? " advance" : " over-receipt";
        }
        return {};
    }

    QString save() {
        prompts_.shown.clear();
        if (bill().save()) {
            ++saved_;
            return " saved " + number();
        }
        const QString why = QString(" refused %1 %2").arg(bill().lastTag()).arg(prompts_.shown.join(" / "));
        bill().cancelEdit();
        return why;
    }

    bool create(RoundTripRandom& r, QString& log, bool foreign = false) {
        const QDate date = someDate(r);
        const QString cus = foreign ? foreign_ : r.pick(parties_);
        bill().newBill();
        head().setValue("RP_DD", at(date));
        bill().leaveDate();
        head().setValue("CUS_NO", cus);
        if (!bill().leaveCustomer()) return false;
        head().setValue("VOH_ID", "01");
        log = cus + " " + date.toString(Qt::ISODate);
        if (foreign) log += newRate(r);
        log += fillAmounts(r, date);
        log += spread(r);
        log += save();
        if (!head().isEmpty() && bill().loaded().exists && !live_.contains(number())) live_ << number();
        return true;
    }

    bool change(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString no = live_.at(r.below(int(live_.size())));
        if (!bill().showBill(no)) throw std::runtime_error("bill " + no.toStdString() + " is gone");
        head().edit();
        log = no;
        QDate date = head().asDateTime("RP_DD").date();
        if (r.chance(35)) {
            date = someDate(r);
            head().setValue("RP_DD", at(date));
            bill().leaveDate();
            log += " date " + date.toString(Qt::ISODate);
        }
        const bool foreign = !head().asString("CUR_ID").trimmed().isEmpty();
        if (foreign && r.chance(40)) log += newRate(r);
        if (!foreign && r.chance(30)) {
            const QString cus = r.pick(parties_);
            head().setValue("CUS_NO", cus);
            if (!bill().leaveCustomer()) {
                bill().cancelEdit();
                return false;
            }
            log += " party " + cus;
        }
        if (r.chance(60)) log += fillAmounts(r, date);
        log += spread(r);
        log += save();
        return true;
    }

    // Another rate for the dollar bill.
    QString newRate(RoundTripRandom& r) {
        const Decimal rate = r.pick(std::vector<Decimal>{D("7"), D("6.8"), D("7.1234")});
        head().setValue("EXC_RTO", rate.toVariant());
        bill().rateEdited();
        return " rate " + rate.toString();
    }

    bool remove(RoundTripRandom& r, QString& log) {
        if (live_.isEmpty()) return false;
        const QString no = live_.at(r.below(int(live_.size())));
        log = no + removeBill(no);
        return true;
    }

    QString removeBill(const QString& no) {
        if (!bill().showBill(no)) throw std::runtime_error("bill " + no.toStdString() + " is gone");
        prompts_.shown.clear();
        if (!bill().remove())
            throw std::runtime_error("deleting " + no.toStdString() + " refused: " + prompts_.shown.join(" / ").toStdString());
        live_.removeAll(no);
        return " deleted";
    }

    bool switchFlow(RoundTripRandom&, QString& log) {
        flowOn_ = !flowOn_;
        if (flowOn_) addApprovalFlow("ADMIN", bilId_);
        else company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {bilId_}));
        log = flowOn_ ? "approval flow on" : "approval flow off";
        return true;
    }

    // A new dollar bill saved with `flag` set.
    std::function<bool(RoundTripRandom&, QString&)> dollarsWith(bool& flag) {
        return [this, &flag](RoundTripRandom& r, QString& l) {
            flag = true;
            const bool did = create(r, l, true);
            flag = false;
            return did;
        };
    }

    RoundTripDriver driver() {
        RoundTripDriver d;
        d.kind = side_ == "1" ? "receipt" : "payment";
        d.tables = PostingRoundTripTables();
        d.tables += ReceiptRoundTripTables();
        d.db = company().orv();
        d.ops = {
            {"save", 4, [this](RoundTripRandom& r, QString& l) { return create(r, l); }, {}},
            {"edit", 5, [this](RoundTripRandom& r, QString& l) { return change(r, l); }, {}},
            {"delete", 2, [this](RoundTripRandom& r, QString& l) { return remove(r, l); }, {}},
            {"save in dollars", 2, [this](RoundTripRandom& r, QString& l) { return create(r, l, true); }, {}},
            // Local amounts typed on a dollar bill.
            {"dollars entered as local amounts", 1, dollarsWith(localAmounts_), {}},
            {"dollar advance", 1, dollarsWith(dollarAdvances_), {}},
            // The received amounts of the open items are still taken back as today's approval
            // flow says, not as the stored bill's stamp.
            {"flow", 1, [this](RoundTripRandom& r, QString& l) { return switchFlow(r, l); },
             "the open items' take-back asks today's approval flow"},
        };
        d.start = [this] {
            live_.clear();
            flowOn_ = false;
            company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = ?", {bilId_}));
        };
        d.clearAll = [this](QString& l) {
            const QStringList all = live_;
            for (const QString& no : all) l += no + removeBill(no) + " ";
        };
        return d;
    }

    QString side_, bilId_, foreign_;
    std::vector<QString> parties_;
    QStringList live_;
    bool flowOn_ = false, localAmounts_ = false, dollarAdvances_ = false;
    int notes_ = 0, saved_ = 0;
    ScriptedPrompter prompts_;
    std::unique_ptr<TQenAAData> data_;
    std::unique_ptr<ReceiptBill> bill_;
};

TEST_P(ReceiptRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver();
    EXPECT_TRUE(RunRoundTrip(d, {11, 12, 13, 14}, 60));
    EXPECT_GT(saved_, 20) << "most saves go through";
}

INSTANTIATE_TEST_SUITE_P(Sides, ReceiptRoundTrip, ::testing::Values("1", "2"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param[0] == '1' ? "Receipt" : "Payment");
                         });
