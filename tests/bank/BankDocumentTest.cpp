// Deposit/withdrawal and transfer documents saved, changed and deleted through the document
// object: the head amount, the monthly account totals, the checks of a save and the reply to the
// window that opened the document.
#include "BankFixture.h"
#include "ShownRows.h"
#include "WindowMessages.h"
#include "bank/BankTotals.h"

using namespace qen;
using namespace qen::test;

namespace {

// Remembers what the document answers its opener.
class Opener : public QObject {
public:
    QStringList replies;
    bool event(QEvent* e) override {
        if (auto* m = dynamic_cast<QenMessageEvent*>(e); m && m->message() == WM_BILLRESULT) {
            replies << m->text();
            return true;
        }
        return QObject::event(e);
    }
};

}  // namespace

TEST_F(BankTest, DepositAndWithdrawalLinesNetIntoTheHeadAndTheMonthTotal) {
    start(dca(), "C1");
    line(dca(), "+", "500");
    line(dca(), "-", "200");
    EXPECT_EQ(dca().totals().increase, D("500"));
    EXPECT_EQ(dca().totals().decrease, D("200"));
    Opener opener;
    dca().openerHandle = WindowRegistry::add(&opener);
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    const QString bb = no(dca());
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_ID = 'BT' AND BB_NO = ?", {bb})), D("300"));
    EXPECT_EQ(count("TF_BAC", Sql("BB_ID = 'BT' AND BB_NO = ?", {bb})), 2);
    EXPECT_EQ(totals("C1"), QStringList{"D1 2026-3 F 300"});
    EXPECT_EQ(opener.replies, QStringList{"BT&" + bb + ";300"});
    EXPECT_FALSE(text(Sql("SELECT VOH_NO FROM MF_BAC WHERE BB_NO = ?", {bb})).isEmpty()) << "a voucher on save";

    // A withdrawal document answers its amount without the sign; a delete answers NULL;0.
    ASSERT_TRUE(dca().showDocument(bb));
    dca().editHead();
    dca().lines().setRecNo(0);
    dca().lines().setValue("ADD_ID", "-");
    dca().lines().post();
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(totals("C1"), QStringList{"D1 2026-3 F -700"});
    EXPECT_EQ(opener.replies.last(), "BT&" + bb + ";700");
    ASSERT_TRUE(dca().remove()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(opener.replies.last(), "NULL;0");
    EXPECT_TRUE(totals("C1").isEmpty());
    EXPECT_EQ(count("MF_BAC"), 0);
    EXPECT_EQ(count("TF_BAC"), 0);
    EXPECT_EQ(count("VHED"), 0);
}

TEST_F(BankTest, ATransferTakesWhatLeftAndGivesWhatArrived) {
    start(dcb(), "B1");
    dcb().head().setValue("AMTN", D("1000").toVariant());
    dcb().head().setValue("ACC_NO_EXCHANGE", "6603");
    line(dcb(), "C1", "990");
    EXPECT_EQ(dcb().totals().difference, D("10"));
    EXPECT_EQ(dcb().lines().asString("ACC_NO"), "1001") << "the receiving account's ledger account";
    ASSERT_TRUE(save(dcb())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(totals("B1"), QStringList{"D2 2026-3 F -1000"});
    EXPECT_EQ(totals("C1"), QStringList{"D1 2026-3 F 990"});
    ASSERT_TRUE(dcb().remove());
    EXPECT_TRUE(totals("B1").isEmpty());
    EXPECT_TRUE(totals("C1").isEmpty());
}

// A posted document changed to another month, or another account, moves its amounts from the old
// row to the new one; saved unchanged it leaves every total as it was.
TEST_F(BankTest, AChangedDocumentMovesItsTotalsAndAnUnchangedOneNothing) {
    start(dca(), "C1");
    line(dca(), "+", "250");
    ASSERT_TRUE(save(dca()));
    const QString bb = no(dca());
    ASSERT_TRUE(dca().showDocument(bb));
    dca().editHead();
    dca().head().setValue("REM", "again");
    ASSERT_TRUE(save(dca()));
    EXPECT_EQ(totals("C1"), QStringList{"D1 2026-3 F 250"}) << "saved unchanged";

    ASSERT_TRUE(dca().showDocument(bb));
    dca().editHead();
    dca().head().setValue("BB_DD", at(QDate(2026, 5, 2)));
    ASSERT_TRUE(save(dca()));
    EXPECT_EQ(totals("C1"), QStringList{"D1 2026-5 F 250"});

    ASSERT_TRUE(dca().showDocument(bb));
    dca().editHead();
    dca().head().setValue("BACC_NO", "B1");
    ASSERT_TRUE(dca().leaveAccount("C1"));
    dca().lines().setRecNo(0);
    dca().lines().setValue("AMTN", D("260").toVariant());
    dca().lines().post();
    ASSERT_TRUE(save(dca()));
    EXPECT_TRUE(totals("C1").isEmpty());
    EXPECT_EQ(totals("B1"), QStringList{"D2 2026-5 F 260"});

}

// What the record check refuses, and that a refused save writes nothing and keeps the lines.
TEST_F(BankTest, TheSaveRefusesWhatCannotBeStored) {
    struct Case {
        const char* name;
        std::function<void()> fill;
        int tag;
    };
    const Case cases[] = {
        {"a single line of 0", [this] { line(dca(), "-", "0"); }, 12004},
        {"no account",
         [this] {
             dca().head().setValue("BACC_NO", QVariant());
             line(dca(), "-", "10");
         },
         10051},
        {"a direction other than + and -",
         [this] {
             line(dca(), "-", "10");
             dca().lines().setValue("ADD_ID", "*");
             dca().lines().post();
         },
         18007},
        {"a date in the closed period",
         [this] {
             ctx().record.CloseDate = QDate(2026, 3, 31);
             line(dca(), "-", "10");
         },
         10810},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx().record.CloseDate = QDate();
        start(dca(), "C1");
        c.fill();
        const int linesBefore = dca().lines().recordCount();
        EXPECT_FALSE(save(dca()));
        EXPECT_EQ(dca().lastTag(), c.tag) << prompts_.shown.join(" / ").toStdString();
        EXPECT_EQ(count("MF_BAC"), 0);
        if (c.tag != 12004) EXPECT_EQ(dca().lines().recordCount(), linesBefore) << "the lines are kept";
        dca().cancelEdit();
    }
    ctx().record.CloseDate = QDate();
    // A direction typed into the cell: only "+" and "-" stay.
    start(dca(), "C1");
    line(dca(), "+", "10");
    dca().lines().setValue("ADD_ID", "x");
    EXPECT_FALSE(dca().leaveLineCell("ADD_ID", "+"));
    EXPECT_EQ(dca().lines().asString("ADD_ID"), "+");
}

TEST_F(BankTest, TransferLinesAreCheckedAgainstThePayingAccountAndTheAmountOut) {
    start(dcb(), "B1");
    dcb().head().setValue("AMTN", D("1000").toVariant());
    line(dcb(), "C1", "600");
    // A line on the paying account is refused and put back.
    dcb().lines().append();
    dcb().lines().setValue("BACC_NO", "B1");
    EXPECT_FALSE(dcb().leaveLineCell("BACC_NO", QVariant()));
    EXPECT_EQ(dcb().lastTag(), 18006);
    EXPECT_TRUE(dcb().lines().asString("BACC_NO").isEmpty());
    dcb().lines().setValue("BACC_NO", "B3");
    ASSERT_TRUE(dcb().leaveLineCell("BACC_NO", QVariant()));
    EXPECT_EQ(dcb().lines().asString("CUR_ID"), "USD");
    EXPECT_EQ(dcb().lines().asDecimal("EXC_RTO"), D("7"));
    dcb().lines().setValue("AMT", D("71.4286").toVariant());
    EXPECT_EQ(dcb().lines().asDecimal("AMTN"), D("500"));
    dcb().lines().post();
    EXPECT_EQ(dcb().totals().difference, D("-100"));

    // 600 + 500 against 1,000: the save asks 12005; Yes goes back to the date without saving.
    prompts_.answers = {mrYes};
    EXPECT_FALSE(save(dcb()));
    EXPECT_EQ(dcb().lastTag(), 12005);
    ASSERT_FALSE(prompts_.shown.isEmpty());
    EXPECT_EQ(prompts_.shown.first(), LoadFormResourceStr(ctx(), "QENDCB", 12005));
    EXPECT_EQ(count("MF_BAC"), 0);
    EXPECT_EQ(dcb().lines().recordCount(), 2);
    // No saves it as it is.
    prompts_.answers = {mrNo};
    ASSERT_TRUE(save(dcb())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(totals("B1"), QStringList{"D2 2026-3 F -1000"});
    EXPECT_EQ(totals("C1"), QStringList{"D1 2026-3 F 600"});
    EXPECT_EQ(totals("B3"), QStringList{"D2 2026-3 F 500"});
    EXPECT_EQ(amount(Sql("SELECT AMT FROM SBAC WHERE BACC_NO = 'B3'")), D("71.4286"));
    // A line named the paying account at save is refused too.
    ASSERT_TRUE(dcb().showDocument(no(dcb())));
    dcb().editHead();
    dcb().lines().setRecNo(0);
    dcb().lines().setValue("BACC_NO", "B1");
    dcb().lines().post();
    prompts_.answers = {mrNo};
    EXPECT_FALSE(save(dcb()));
    EXPECT_EQ(dcb().lastTag(), 18006);
}

// A stored document is shown as stored: its lines, amounts and rate; the next line copies the
// direction, date and department of the line the cursor is on, the first is a withdrawal in 0000.
TEST_F(BankTest, ANewLineTakesItsDefaultsAndAStoredDocumentIsShownAsStored) {
    start(dca(), "B3");
    EXPECT_EQ(dca().head().asDecimal("EXC_RTO"), D("7"));
    DataSet& l = dca().lines();
    l.append();
    EXPECT_EQ(l.asString("ADD_ID"), "-");
    EXPECT_EQ(l.asString("DEP"), "0000");
    EXPECT_EQ(l.asString("CUR_ID"), "USD");
    l.setValue("ADD_ID", "+");
    l.setValue("DEP", "D1");
    l.setValue("ACC_NO", "6601");
    l.setValue("AMT", D("100").toVariant());
    EXPECT_EQ(l.asDecimal("AMTN"), D("700"));
    // A local amount of 3,000 against 100 sets the line's and the head's rate to 30.
    l.setValue("AMTN", D("3000").toVariant());
    EXPECT_EQ(l.asDecimal("EXC_RTO"), D("30"));
    EXPECT_EQ(dca().head().asDecimal("EXC_RTO"), D("30"));
    l.post();
    l.append();
    EXPECT_EQ(l.asString("ADD_ID"), "+");
    EXPECT_EQ(l.asString("DEP"), "D1");
    l.setValue("ACC_NO", "6601");
    l.setValue("AMT", D("1.005").toVariant());
    EXPECT_EQ(l.asDecimal("AMT"), D("1.01")) << "rounded on entry";
    l.post();
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    const QString bb = no(dca());
    // Someone changes the rate of the currency: the stored document keeps its own.
    company().exec(Sql("UPDATE CUR_ID SET EXC_RTO = 8"));
    ASSERT_TRUE(dca().showDocument(bb));
    EXPECT_EQ(dca().head().state(), DataSetState::Browse);
    EXPECT_EQ(dca().head().asDecimal("EXC_RTO"), D("30"));
    EXPECT_EQ(dca().lines().recordCount(), 2);
    EXPECT_EQ(dca().head().asDecimal("AMTN"), D("3030.30"));
    EXPECT_EQ(dca().head().asDecimal("AMT"), D("101.01"));
    EXPECT_EQ(amount(Sql("SELECT AMT FROM SBAC WHERE BACC_NO = 'B3'")), D("101.01"));
}

// What a document shows after its save is what a fresh load of it reads: the head (its voucher
// number too), the lines and whether it can be changed, for a deposit in the local currency and in
// dollars and for a transfer, new and changed.
TEST_F(BankTest, ASavedDocumentShowsWhatWasStored) {
    const auto shown = [](BankDocument& d) {
        return QStringList{QStringLiteral("read only %1").arg(d.readOnly())} + ShownRows(d.head()) + ShownRows(d.lines());
    };
    struct Case {
        const char* name;
        bool transfer;
        const char* account;
    } cases[] = {{"deposit", false, "C1"}, {"dollar deposit", false, "B3"}, {"transfer", true, "B1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BankDocument& d = c.transfer ? dcb() : dca();
        start(d, c.account);
        if (c.transfer) {
            d.head().setValue("AMTN", D("1000").toVariant());
            line(d, "C1", "1000");
        } else {
            line(d, "+", "500");
            line(d, "-", "200", "6602");
        }
        ASSERT_TRUE(save(d)) << prompts_.shown.join(" / ").toStdString();
        QStringList kept = shown(d);
        ASSERT_TRUE(d.showDocument(no(d)));
        EXPECT_EQ(kept, shown(d));
        // Changed and saved again.
        d.editHead();
        d.lines().setRecNo(0);
        d.lines().setValue("AMTN", D("900").toVariant());
        d.lines().post();
        if (c.transfer) d.head().setValue("AMTN", D("900").toVariant());
        ASSERT_TRUE(save(d)) << prompts_.shown.join(" / ").toStdString();
        kept = shown(d);
        ASSERT_TRUE(d.showDocument(no(d)));
        EXPECT_EQ(kept, shown(d)) << "after a change";
    }
}

// A month total is the exact figure of its postings, whatever their order: +10.10, +20.20 and
// -30.30 leave 0, a dollar deposit of 702.31 and a transfer of 350 out leave 352.31; the stored
// value itself is compared, in SQL, not a rounded reading of it.
TEST_F(BankTest, MonthTotalsAreTheExactFigureOfTheirPostings) {
    for (const auto& [dir, amtn] : {std::pair{"+", "10.10"}, std::pair{"+", "20.20"}, std::pair{"-", "30.30"}}) {
        start(dca(), "C1");
        line(dca(), dir, amtn);
        ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    }
    EXPECT_EQ(count("SBAC", Sql("BACC_NO = 'C1' AND AMTN = ?", {D("0").toVariant()})), 1);
    Decimal balance, foreign;
    BankAccountBalance(ctx(), "C1", balance, foreign);
    EXPECT_TRUE(balance.isZero()) << balance.toString().toStdString();

    start(dca(), "B3");
    DataSet& l = dca().lines();
    l.append();
    l.setValue("ADD_ID", "+");
    l.setValue("ACC_NO", "6601");
    l.setValue("AMT", D("702.31").toVariant());
    l.post();
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    start(dcb(), "B3");
    dcb().head().setValue("AMT", D("350").toVariant());
    dcb().head().setValue("ACC_NO_EXCHANGE", "6603");
    line(dcb(), "C1", dcb().head().asDecimal("AMTN").toString().toLatin1().constData());
    ASSERT_TRUE(save(dcb())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(count("SBAC", Sql("BACC_NO = 'B3' AND AMT = ?", {D("352.31").toVariant()})), 1)
        << amount(Sql("SELECT AMT FROM SBAC WHERE BACC_NO = 'B3'")).toString().toStdString();
    EXPECT_EQ(count("SBAC", Sql("BACC_NO = 'B3' AND AMTN = ?", {(D("352.31") * D("7")).toVariant()})), 1);
}

TEST_F(BankTest, AnOpeningDocumentGoesIntoTheOpeningRowWithoutAVoucher) {
    start(dca(), "C1");
    dca().head().setValue("OPN_ID", "T");
    line(dca(), "+", "80");
    ASSERT_TRUE(save(dca()));
    EXPECT_EQ(totals("C1"), QStringList{"D1 2026-3 T 80"});
    EXPECT_EQ(count("VHED"), 0);
}

TEST_F(BankTest, ADocumentMadeByAnotherBillIsNotDeletedHere) {
    start(dca(), "C1");
    line(dca(), "+", "80");
    ASSERT_TRUE(save(dca()));
    const QString bb = no(dca());
    for (const char* source : {"RTR0001", "MKV0001"}) {
        SCOPED_TRACE(source);
        company().exec(Sql("UPDATE MF_BAC SET BIL_NO = ?", {source}));
        dca().fromVoucher = true;  // so that the document made by a bill is not locked before the delete
        ASSERT_TRUE(dca().showDocument(bb));
        const bool removed = dca().remove();
        EXPECT_EQ(removed, QString(source).startsWith("MK"));
        if (!removed) EXPECT_EQ(dca().lastTag(), 12001);
    }
    EXPECT_EQ(count("MF_BAC"), 0);
    EXPECT_TRUE(totals("C1").isEmpty());
}

// A half of a transfer between group companies opens read-only; changed or deleted here it is
// refused (12001) also when the tool bar would allow it: only the transfer undoes it. A transfer
// document ("BM") of the same number is no such half.
TEST_F(BankTest, AHalfOfAGroupTransferIsUndoneOnlyByTheTransfer) {
    start(dca(), "C1");
    line(dca(), "-", "80");
    ASSERT_TRUE(save(dca()));
    const QString bb = no(dca());
    const QStringList before = totals("C1");
    company().exec(Sql("INSERT INTO BAC_GRP (BB_NO, GRP_ID, OTH_COMP, OTH_BB_NO) VALUES (?, 'O', '02', 'BT9')", {bb}));
    ASSERT_TRUE(dca().showDocument(bb));
    EXPECT_TRUE(dca().readOnly());
    EXPECT_EQ(dca().key.rights().mid(2, 1), "N");
    EXPECT_EQ(dca().key.rights().mid(4, 1), "N");
    dca().key.rightsMask.clear();
    EXPECT_FALSE(dca().remove());
    EXPECT_EQ(dca().lastTag(), 12001);
    ASSERT_TRUE(dca().showDocument(bb));
    dca().key.rightsMask.clear();
    dca().editHead();
    dca().head().setValue("REM", "changed");
    EXPECT_FALSE(save(dca()));
    EXPECT_EQ(dca().lastTag(), 12001);
    EXPECT_EQ(count("MF_BAC"), 1);
    EXPECT_EQ(text(Sql("SELECT COALESCE(REM, '') FROM MF_BAC WHERE BB_NO = ?", {bb})), "");
    EXPECT_EQ(totals("C1"), before);

    start(dcb(), "B1");
    dcb().head().setValue("AMTN", D("30").toVariant());
    line(dcb(), "C1", "30");
    ASSERT_TRUE(save(dcb())) << prompts_.shown.join(" / ").toStdString();
    company().exec(Sql("UPDATE BAC_GRP SET BB_NO = ?", {no(dcb())}));
    ASSERT_TRUE(dcb().showDocument(no(dcb())));
    EXPECT_FALSE(dcb().readOnly());
}

// A transfer line's foreign amount fine-tuned: 0.0300 on 100.0000 gives 100.0300, then 0.0100
// instead gives 100.0100; the local amount follows at the line's rate.
TEST_F(BankTest, AForeignAmountAdjustmentReplacesTheEarlierOne) {
    start(dcb(), "B1");
    dcb().head().setValue("AMTN", D("800").toVariant());
    DataSet& l = dcb().lines();
    l.append();
    l.setValue("BACC_NO", "B3");
    l.setValue("AMT", D("100").toVariant());
    l.post();
    EXPECT_TRUE(dcb().adjustable(0));
    dcb().adjustForeignAmount(D("0.03"));
    EXPECT_EQ(l.asDecimal("AMT"), D("100.03"));
    EXPECT_EQ(l.asDecimal("AMTN"), D("700.21"));
    dcb().adjustForeignAmount(D("0.01"));
    EXPECT_EQ(l.asDecimal("AMT"), D("100.01"));
    EXPECT_EQ(l.asDecimal("AMT_TF"), D("0.01"));
    EXPECT_EQ(dcb().totals().transferredIn, D("700.07"));
}

// A number that another program stored meanwhile: the head takes the next number of its series
// and is posted again; the lines and totals go with the number it got.
TEST_F(BankTest, AKeyClashOnANewDocumentTakesTheNextNumber) {
    for (BankDocument* d : {&dca(), &dcb()}) {
        SCOPED_TRACE(d->kind.toStdString());
        start(*d, d->transfer() ? "B1" : "C1");
        if (d->transfer()) d->head().setValue("AMTN", D("40").toVariant());
        line(*d, d->transfer() ? "C1" : "+", "40");
        const QString taken = no(*d);
        company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BIL_NO) VALUES (?, ?, ?, 'XX1')",
                           {d->kind, taken, at(kMar)}));
        ASSERT_TRUE(save(*d)) << prompts_.shown.join(" / ").toStdString();
        EXPECT_NE(no(*d), taken);
        EXPECT_EQ(count("TF_BAC", Sql("BB_NO = ?", {no(*d)})), 1);
        EXPECT_EQ(count("TF_BAC", Sql("BB_NO = ?", {taken})), 0);
    }
}
