// Two desks saving other expense bills at once, each on its own connection (threads) or in its
// own process: the second desk waits for the first and then takes back what the first left,
// never what it had seen before; two new bills get their own numbers and items.
#include "ExpenseDesks.h"

using namespace qen;
using namespace qen::test;

namespace {

// What the other desk does before it saves: "edit:<no>" sets the stored bill's line to 80,
// "new" types a new bill of one line of 25.
void PrepareDesk(ExpenseBill& b, const QString& plan) {
    if (plan.startsWith(u"edit:")) {
        if (!b.showBill(plan.mid(5))) throw DbError("no bill");
        b.editHead();
        b.lines().edit();
        b.lines().setValue("AMT", D("80").toVariant());
        b.lines().post();
        return;
    }
    b.newBill();
    b.head().setValue("EP_DD", QDateTime(kBillDate, QTime(0, 0)));
    b.leaveDate();
    b.appendLine();
    b.lines().setValue("IDX_NO", "E1");
    b.lines().setValue("CUS_NO", "S1");
    b.lines().setValue("AMT", D("25").toVariant());
    b.lines().post();
}

}  // namespace

class ExpenseDesksTest : public ExpenseBillTest {
protected:
    // Each desk prepares its bill (both before either saves), desk 0 saves and holds its
    // transaction a moment, desk 1 saves then.
    std::array<bool, 2> saveAtOnce(const std::function<void(ExpenseBill&)>& first,
                                   const std::function<void(ExpenseBill&)>& second, bool secondRemoves = false) {
        const TCompanyRecord record = ctx().record;
        LoadFormResourceStr(ctx(), "QENEXP", 10000);
        DeskPrompter messages;
        setPrompter(&messages);
        std::array<std::string, 2> errors;
        const auto results = SaveOnTwoDesks(
            company(), record, [](CompanyContext& c) { return std::make_unique<TQENEXPDATA>(c); }, "EP", first, second,
            secondRemoves, errors);
        setPrompter(&prompts_);
        for (int d = 0; d < 2; ++d) EXPECT_EQ(errors[d], "") << "desk " << d;
        return results;
    }

    // The stored bill of one line of 100 paid 40 at once.
    QString storedBill() {
        start(ep());
        line(ep(), "E1", "S1", "1", "100");
        PayParams p = ep().paymentParams();
        p.CashAmt = D("40");
        p.CashAcc = "C1";
        ep().takePayment(p);
        EXPECT_EQ(saveOrWhy(ep()), "");
        return number(ep());
    }
    // The postings equal what the stored lines say.
    void postingsFollowTheLines() {
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP WHERE ARP_ID = '2'")),
                  amount(Sql("SELECT SUM(AMTN_NET + TAX) FROM TF_EXP")));
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM MF_ARP WHERE BIL_ID = 'EP'")), amount(Sql("SELECT SUM(AMTN_NET + TAX) FROM TF_EXP")));
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_RCV) FROM MF_ARP")), amount(Sql("SELECT SUM(AMTN) FROM MF_QEN")));
        EXPECT_EQ(count("MF_QEN"), count("TF_EXP", Sql("COALESCE(RP_NO, '') <> ''")));
    }
};

TEST_F(ExpenseDesksTest, TwoEditsOfOneBillTakeBackWhatTheOtherLeft) {
    const QString no = storedBill();
    const auto edit = [no](const char* amt) {
        return [no, amt](ExpenseBill& b) {
            if (!b.showBill(no)) throw DbError("no bill");
            b.editHead();
            b.lines().edit();
            b.lines().setValue("AMT", D(amt).toVariant());
            b.lines().post();
        };
    };
    const auto results = saveAtOnce(edit("150"), edit("80"));
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(amount(Sql("SELECT AMTN_NET FROM TF_EXP WHERE EP_NO = ?", {no})), D("80"));
    postingsFollowTheLines();
}

TEST_F(ExpenseDesksTest, AnEditAndADeleteAtOnceLeaveNothingBehind) {
    const QString no = storedBill();
    const auto results = saveAtOnce(
        [no](ExpenseBill& b) {
            if (!b.showBill(no)) throw DbError("no bill");
            b.editHead();
            b.lines().edit();
            b.lines().setValue("AMT", D("150").toVariant());
            b.lines().post();
        },
        [no](ExpenseBill& b) {
            if (!b.showBill(no)) throw DbError("no bill");
        },
        true);
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    for (const char* t : {"MF_EXP", "TF_EXP", "MF_ARP", "MF_QEN", "TF_QEN", "TC_QEN", "MF_BAC"}) EXPECT_EQ(count(t), 0) << t;
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP")), D("0"));
}

TEST_F(ExpenseDesksTest, TwoNewBillsAtOnceGetTheirOwnNumbersAndItems) {
    const auto fresh = [](ExpenseBill& b) { PrepareDesk(b, "new"); };
    const auto results = saveAtOnce(fresh, fresh);
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(count("MF_EXP"), 2);
    EXPECT_EQ(count("MF_ARP"), 2);
    postingsFollowTheLines();
}

// The other desk in another process: it shows (or starts) its bill before this desk saves and
// saves when this desk's save is committed.
TEST_F(ExpenseDesksTest, TwoProcessesEditingOneBillTakeBackWhatTheOtherLeft) {
    const QString no = storedBill();
    PrepareDesk(ep(), "edit:" + no);
    ep().lines().edit();
    ep().lines().setValue("AMT", D("150").toVariant());
    ep().lines().post();
    const QString result = RunDeskChild(company(), "ExpenseDeskChild.SavesWhenTold", "edit:" + no,
                                        [&] { EXPECT_EQ(saveOrWhy(ep()), ""); });
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(amount(Sql("SELECT AMTN_NET FROM TF_EXP WHERE EP_NO = ?", {no})), D("80"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN")), D("40")) << "the payment stays";
    postingsFollowTheLines();
}

TEST_F(ExpenseDesksTest, TwoProcessesSavingNewBillsGetTheirOwnNumbersAndItems) {
    PrepareDesk(ep(), "new");
    const QString result = RunDeskChild(company(), "ExpenseDeskChild.SavesWhenTold", "new",
                                        [&] { EXPECT_EQ(saveOrWhy(ep()), ""); });
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(count("MF_EXP"), 2);
    EXPECT_EQ(count("MF_ARP"), 2);
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = ?", {number(ep())})), 1);
    postingsFollowTheLines();
}

// The child process of the tests above; skipped when the test program runs by itself.
TEST(ExpenseDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of ExpenseDesksTest";
    RegisterIncomeExpenseReaders();
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    record.VoucherOnSave = QString(20, u'T');
    const QString out = SaveAsChildDesk(*setup, record, [](CompanyContext& c) { return std::make_unique<TQENEXPDATA>(c); },
                                        "EP", PrepareDesk);
    for (const char* r : {"ReadIncomeExpense", "ReadAssetPurchase"}) RegisterBillReader(r, nullptr);
    PrintDeskResult(out);
}
