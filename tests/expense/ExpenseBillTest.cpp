// The other expense and income bills through the bill object: line amounts by tax kind, open
// items per line and per invoice, approval flows, batch costs, automatic payments, deletes and the
// hand-over replies.
#include "ExpenseBillFixture.h"
#include "ShownRows.h"

using namespace qen;
using namespace qen::test;

TEST_F(ExpenseBillTest, AddedTaxOnADollarLineMakesTheItemOfNetAndTax) {
    start(ep());
    line(ep(), "E1", "S3", "3", "100");
    DataSet& l = ep().lines();
    EXPECT_EQ(l.asString("CUR_ID"), "USD");
    EXPECT_EQ(l.asDecimal("EXC_RTO"), D("30"));
    EXPECT_EQ(l.asDecimal("AMTN_NET"), D("3000"));
    EXPECT_EQ(l.asDecimal("TAX"), D("150"));
    ASSERT_EQ(saveOrWhy(ep()), "");
    const QString arpNo = l.asString("ARP_NO").trimmed();
    ASSERT_FALSE(arpNo.isEmpty());
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE ARP_ID = '2' AND ARP_NO = ?", {arpNo})), D("3150"));
    EXPECT_EQ(amount(Sql("SELECT AMT FROM MF_ARP WHERE ARP_ID = '2' AND ARP_NO = ?", {arpNo})), D("105"));
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_ARP WHERE ARP_NO = ?", {arpNo})), number(ep()));
    // The bill's gross went into the supplier's payables of the month.
    EXPECT_EQ(amount(Sql("SELECT AMTN_ARP FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S3' AND MONTHS = 3")), D("3150"));
}

TEST_F(ExpenseBillTest, IncludedTaxSplitsTheAmountAndATypedTaxMovesTheNetAmount) {
    start(ep());
    line(ep(), "E1", "S1", "2", "105");
    DataSet& l = ep().lines();
    EXPECT_EQ(l.asDecimal("AMTN_NET"), D("100"));
    EXPECT_EQ(l.asDecimal("TAX"), D("5"));
    l.edit();
    l.setValue("TAX", D("6").toVariant());
    EXPECT_EQ(l.asDecimal("AMTN_NET"), D("99"));
    EXPECT_EQ(l.asDecimal("TAX"), D("6"));
    // An amount typed with more decimals than the company keeps is rounded as it is entered.
    l.setValue("AMT", D("10.555").toVariant());
    EXPECT_EQ(l.asDecimal("AMT"), D("10.56"));
}

TEST_F(ExpenseBillTest, LinesOfOneInvoiceShareTheirItem) {
    start(ep());
    line(ep(), "E1", "S1", "1", "100");
    line(ep(), "E2", "S1", "1", "40", "AB12345678");
    line(ep(), "E1", "S1", "1", "60", "AB12345678");
    ASSERT_EQ(saveOrWhy(ep()), "");
    EXPECT_EQ(count("MF_ARP", Sql("BIL_ID = 'EP' AND BIL_NO = ?", {number(ep())})), 2);
    DataSet& l = ep().lines();
    const QString first = l.rowValue(1, l.fieldIndex("ARP_NO")).toString().trimmed();
    EXPECT_EQ(l.rowValue(2, l.fieldIndex("ARP_NO")).toString().trimmed(), first);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE ARP_NO = ?", {first})), D("100"));
    EXPECT_EQ(text(Sql("SELECT BIL_ITM FROM MF_ARP WHERE ARP_NO = ?", {first})), "2");
    EXPECT_EQ(text(Sql("SELECT INV_NO FROM MF_ARP WHERE ARP_NO = ?", {first})), "AB12345678");
    // A line leaves the invoice: it gets an item of its own; dropping a line frees its item.
    ep().editHead();
    l.setRecNo(2);
    l.edit();
    l.setValue("INV_NO", QVariant());
    l.post();
    l.setRecNo(0);
    ep().deleteLine();
    ASSERT_EQ(saveOrWhy(ep()), "");
    EXPECT_EQ(count("MF_ARP", Sql("BIL_ID = 'EP' AND BIL_NO = ?", {number(ep())})), 2);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE ARP_NO = ?", {first})), D("40"));
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP WHERE ARP_ID = '2'")), D("100"));
}

TEST_F(ExpenseBillTest, UnderAnApprovalFlowTheSaveWritesNoItem) {
    addApprovalFlow(ctx().record.UserName, "EP");
    start(ep());
    line(ep(), "E1", "S1", "1", "100");
    ASSERT_EQ(saveOrWhy(ep()), "");
    EXPECT_EQ(count("MF_ARP"), 0);
    EXPECT_EQ(count("SARP"), 0);
    EXPECT_EQ(text(Sql("SELECT COALESCE(CHK_MAN, '') FROM MF_EXP WHERE EP_NO = ?", {number(ep())})), "");
    EXPECT_EQ(count("SH_DJ", Sql("BIL_ID = 'EP'")), 1);
}

TEST_F(ExpenseBillTest, AnItemPaidByAnotherBillKeepsTheBill) {
    start(ep());
    line(ep(), "E1", "S1", "1", "100");
    ASSERT_EQ(saveOrWhy(ep()), "");
    const QString arpNo = ep().lines().asString("ARP_NO").trimmed();
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 30 WHERE ARP_NO = ?", {arpNo}));
    ep().showBill(number(ep()));
    prompts_.shown.clear();
    EXPECT_FALSE(ep().remove());
    EXPECT_EQ(prompts_.shown.join("|"), LoadFormResourceStr(ctx(), "INVBA", 10812));
    EXPECT_EQ(count("MF_EXP"), 1);
    EXPECT_EQ(count("MF_ARP"), 1);
    // Nor may the lines go below what was paid.
    ep().editHead();
    ep().lines().edit();
    ep().lines().setValue("AMT", D("20").toVariant());
    EXPECT_NE(saveOrWhy(ep()), "");
    EXPECT_EQ(ep().lastTag(), 10213);
}

TEST_F(ExpenseBillTest, BatchCostsAreTakenBackOnEverySave) {
    start(ep());
    line(ep(), "E1", "S1", "1", "100", "", "B01");
    ASSERT_EQ(saveOrWhy(ep()), "");
    const Sql cost("SELECT CST FROM Bat_Rec1 WHERE BAT_NO = 'B01'");
    EXPECT_EQ(amount(cost), D("100"));
    // A save of the head alone posts the lines once, not twice.
    ep().editHead();
    ep().head().setValue("REM", "head only");
    ASSERT_EQ(saveOrWhy(ep()), "");
    EXPECT_EQ(amount(cost), D("100"));
    ep().editHead();
    ep().lines().edit();
    ep().lines().setValue("AMT", D("70").toVariant());
    ASSERT_EQ(saveOrWhy(ep()), "");
    EXPECT_EQ(amount(cost), D("70"));
    ASSERT_TRUE(ep().remove());
    EXPECT_EQ(amount(cost), D("0"));
}

TEST_F(ExpenseBillTest, PaidAtOnceTheLineMakesItsAutomaticPaymentAndTheDeleteTakesAllBack) {
    start(ep());
    line(ep(), "E1", "S1", "1", "100");
    PayParams p = ep().paymentParams();
    p.CashAmt = D("60");
    p.CashAcc = "C1";
    ep().takePayment(p);
    ASSERT_EQ(saveOrWhy(ep()), "");
    const QString rpNo = ep().lines().asString("RP_NO").trimmed();
    ASSERT_FALSE(rpNo.isEmpty());
    const QString arpNo = ep().lines().asString("ARP_NO").trimmed();
    EXPECT_EQ(received("2", qPrintable(arpNo)), D("60"));
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {rpNo})), number(ep()));
    // Shown again: the line carries its payment's parts.
    ep().showBill(number(ep()));
    EXPECT_EQ(ep().lines().asDecimal("CASH_AMT"), D("60"));
    EXPECT_FALSE(ep().readOnly());
    ASSERT_TRUE(ep().remove()) << prompts_.shown.join("/").toStdString();
    for (const char* t : {"MF_EXP", "TF_EXP", "MF_ARP", "TF_QEN", "MF_QEN", "TC_QEN", "MF_BAC"}) EXPECT_EQ(count(t), 0) << t;
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP")), D("0"));
}

// A dollar line paid in full at once pays its local amount exactly, though its net and tax were
// rounded apart from the payment's parts: the item closes, the supplier's settled amount and the
// cash or bank document carry the same figure.
TEST_F(ExpenseBillTest, ADollarLinePaidInFullSettlesItsLocalAmountExactly) {
    const struct {
        const char* what;
        const char *cash, *bank;  // dollars; together the line's gross
    } cases[] = {
        {"in cash", "28.99", "0"},
        {"by bank", "0", "28.99"},
        {"in cash and by bank", "10.01", "18.98"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(ep());
        ep().appendLine();
        DataSet& l = ep().lines();
        l.setValue("IDX_NO", "E1");
        l.setValue("CUS_NO", "S3");
        l.setValue("TAX_ID", "3");
        l.setValue("EXC_RTO", D("31.17").toVariant());
        l.setValue("AMT", D("27.61").toVariant());
        l.post();
        ASSERT_EQ(l.asDecimal("AMTN_NET") + l.asDecimal("TAX"), D("903.63"));
        PayParams p = ep().paymentParams();
        p.CashAmt = D(c.cash);
        p.CashAcc = "C1";
        p.BankAmt = D(c.bank);
        p.BankAcc = "B1";
        ep().takePayment(p);
        ASSERT_EQ(saveOrWhy(ep()), "");
        const QString arpNo = l.asString("ARP_NO").trimmed(), rpNo = l.asString("RP_NO").trimmed();
        EXPECT_EQ(received("2", qPrintable(arpNo)), D("903.63"));
        EXPECT_EQ(text(Sql("SELECT CLOSE_ID FROM MF_ARP WHERE ARP_ID = '2' AND ARP_NO = ?", {arpNo})), "T");
        EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S3'")), D("903.63"));
        EXPECT_EQ(amount(Sql("SELECT COALESCE(AMTN_BC, 0) + COALESCE(AMTN_BB, 0) FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?",
                             {rpNo})),
                  D("903.63"));
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM MF_BAC")), D("-903.63"));  // money out
        ASSERT_TRUE(ep().remove()) << prompts_.shown.join("/").toStdString();
        for (const char* t : {"MF_EXP", "MF_ARP", "MF_QEN", "TC_QEN", "MF_BAC"}) EXPECT_EQ(count(t), 0) << t;
        EXPECT_EQ(amount(Sql("SELECT COALESCE(SUM(AMTN_CLS), 0) FROM SARP")), D("0"));
    }
}

TEST_F(ExpenseBillTest, IncomeBillStopsAtTheCreditLimit) {
    company().exec(Sql("UPDATE CUST SET LIM_NR = 1000, CRD_ID = '1' WHERE CUS_NO = 'K1'"));
    start(er());
    line(er(), "R1", "K1", "1", "600");
    line(er(), "R1", "K1", "1", "500");
    EXPECT_NE(saveOrWhy(er()), "");
    EXPECT_EQ(prompts_.shown.join("|"), "[K1]" + LoadFormResourceStr(ctx(), "INVTRUST", 10002));
    // With 300 received at once it is stored.
    PayParams p = er().paymentParams();
    p.CashAmt = D("300");
    p.CashAcc = "C1";
    er().takePayment(p);
    ASSERT_EQ(saveOrWhy(er()), "");
    EXPECT_EQ(amount(Sql("SELECT AMTN_ARP FROM SARP WHERE ARP_ID = '1' AND CUS_NO = 'K1'")), D("1100"));
    // Its own amount does not count twice when it is saved again unchanged.
    er().editHead();
    er().head().setValue("REM", "again");
    EXPECT_EQ(saveOrWhy(er()), "");
}

TEST_F(ExpenseBillTest, HandOverOfAMissingBillAnswersItsOpenerOnly) {
    ReplyCatcher opener, other;
    other.handle();
    ep().handOver(QString("NOSUCH;%1;P1;PC;D1;False").arg(opener.handle()), 0);
    EXPECT_EQ(opener.replies, QStringList{QString("%1:;0").arg(WM_EXPENSEBILLDONE)});
    EXPECT_TRUE(other.replies.isEmpty());
    er().handOver(QString("NOSUCH;%1;P1;SA;D1;0").arg(opener.handle()), 0);
    EXPECT_EQ(opener.replies.last(), QString("%1:;0").arg(WM_INCOMEBILLDONE));
    // A handle that is no registered window gets nothing and the hand-over is refused.
    prompts_.shown.clear();
    ep().handOver("NOSUCH;999999;P1;PC;D1;False", 0);
    EXPECT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(ep().openerHandle, opener.handle());
}

TEST_F(ExpenseBillTest, SavedHandOverRepliesTotalsAndKeepsTheLockOfAClosedBill) {
    ReplyCatcher opener;
    ep().handOver(QString(";%1;P7;FX;D1;False").arg(opener.handle()), 0);
    ep().head().setValue("EP_DD", QDateTime(kBillDate, QTime(0, 0)));
    line(ep(), "E1", "S1", "3", "100");
    ASSERT_EQ(saveOrWhy(ep()), "");
    EXPECT_EQ(opener.replies, QStringList{QString("%1:%2;105;100;100;").arg(WM_EXPENSEBILLDONE).arg(number(ep()))});
    // A bill of the closed period handed over stays without update and delete.
    const QString no = number(ep());
    ctx().record.CloseDate = kBillDate;
    ExpenseBill again(ctx(), *data_, "EP");
    again.handOver(QString("%1;%2;P7;FX;D1;False").arg(no).arg(opener.handle()), 0);
    EXPECT_EQ(again.key.rights().mid(2, 1), "N");
    EXPECT_EQ(again.key.rights().mid(4, 1), "N");
    EXPECT_EQ(again.key.rights().left(1), "N");
}

TEST_F(ExpenseBillTest, ABillOfAClosedTbSourceIsNeitherChangedNorDeleted) {
    ReplyCatcher opener;
    company().exec(Sql("INSERT INTO MF_TB (TB_NO) VALUES ('TB01')"));
    ep().handOver(QString(";%1;TB01;TB;D1;False").arg(opener.handle()), 0);
    ep().head().setValue("EP_DD", QDateTime(kBillDate, QTime(0, 0)));
    line(ep(), "E1", "S1", "1", "100");
    ASSERT_EQ(saveOrWhy(ep()), "");
    const QString no = opener.replies.value(0).section(':', 1).section(';', 0, 0);
    ASSERT_FALSE(no.isEmpty());
    company().exec(Sql("INSERT INTO SH_DJ (BIL_ID, BIL_NO, BIL_ITM, USR_CLOSE) VALUES ('EP', ?, 0, 'BOSS')", {no}));
    ExpenseBill again(ctx(), *data_, "EP");
    again.fromVoucher = true;  // opened by the voucher program: not locked by its source
    ASSERT_TRUE(again.showBill(no));
    prompts_.shown.clear();
    EXPECT_THROW(again.head().edit(), EAbort);
    EXPECT_EQ(prompts_.shown.join("|"), LoadFormResourceStr(ctx(), "QENEXP", 19010));
    EXPECT_FALSE(again.remove()) << "its closed approval locks it";
    EXPECT_EQ(count("MF_EXP"), 1);
}

TEST_F(ExpenseBillTest, LineRulesOfShareMethodsInvoicesAndPaidItems) {
    start(ep());
    line(ep(), "E1", "S1", "1", "100", "IV1");
    DataSet& l = ep().lines();
    l.edit();
    l.setValue("SHARE_MTH", "9");
    EXPECT_EQ(l.asString("SHARE_MTH"), "1");
    l.setValue("SHARE_MTH", "4");
    l.post();
    line(ep(), "E1", "S3", "1", "10");
    EXPECT_EQ(l.asString("SHARE_MTH"), "4") << "a new line takes the last share method entered";
    // The invoice of a line of another supplier is refused and the old number comes back.
    l.edit();
    prompts_.shown.clear();
    l.setValue("INV_NO", "IV1");
    EXPECT_EQ(l.asString("INV_NO").trimmed(), "");
    EXPECT_EQ(prompts_.shown.join("|"), LoadFormResourceStr(ctx(), "QENEXP", 10207));
    l.post();
    ASSERT_EQ(saveOrWhy(ep()), "");
    // The last line of an item paid by another bill is not deleted alone.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 10 WHERE ARP_NO = ?", {l.rowValue(0, l.fieldIndex("ARP_NO"))}));
    ep().showBill(number(ep()));
    ep().lines().first();
    prompts_.shown.clear();
    EXPECT_THROW(ep().deleteLine(), EAbort);
    EXPECT_EQ(prompts_.shown.join("|"), LoadFormResourceStr(ctx(), "QENEXR", 10212));
    EXPECT_EQ(ep().lines().recordCount(), 2);
}

// A flow whose steps do not begin with a first one holds no bill: the bill is approved at once
// and posts as one without a flow, its automatic bill as well; the delete takes it all back.
TEST_F(ExpenseBillTest, AFlowWithoutAFirstStepHoldsNoBill) {
    const struct {
        const char *bilId, *item, *party, *arpId;
    } cases[] = {{"EP", "E1", "S1", "2"}, {"ER", "R1", "K1", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bilId);
        ExpenseBill& b = QString(c.bilId) == "EP" ? ep() : er();
        company().exec(Sql("INSERT INTO SH_USR (USR, BIL_ID, MOB_ID) VALUES (?, ?, 'M1')", {ctx().record.UserName, c.bilId}));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES (?, 'M1', 2, 'BOSS')", {c.bilId}));
        start(b);
        line(b, c.item, c.party, "1", "100");
        PayParams p = b.paymentParams();
        p.CashAmt = D("40");
        p.CashAcc = "C1";
        b.takePayment(p);
        ASSERT_EQ(saveOrWhy(b), "");
        EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM MF_EXP WHERE EP_ID = ? AND EP_NO = ?", {c.bilId, number(b)})),
                  ctx().record.UserName);
        EXPECT_EQ(count("SH_DJ"), 0);
        const QString arpNo = b.lines().asString("ARP_NO").trimmed();
        ASSERT_FALSE(arpNo.isEmpty()) << "the line keeps its item";
        EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?", {c.arpId, arpNo})), D("100"));
        EXPECT_EQ(received(c.arpId, qPrintable(arpNo)), D("40"));
        const Sql billed("SELECT SUM(AMTN_ARP) FROM SARP WHERE ARP_ID = ? AND CUS_NO = ?", {c.arpId, c.party});
        const Sql settled("SELECT SUM(AMTN_CLS) FROM SARP WHERE ARP_ID = ? AND CUS_NO = ?", {c.arpId, c.party});
        EXPECT_EQ(amount(billed), D("100"));
        EXPECT_EQ(amount(settled), D("40"));
        EXPECT_EQ(count("TF_QEN", Sql("COALESCE(CHK_MAN, '') <> ''")), 1) << "its automatic bill is approved";
        ASSERT_TRUE(b.remove()) << prompts_.shown.join("/").toStdString();
        for (const char* t : {"MF_EXP", "TF_EXP", "MF_ARP", "MF_QEN", "TF_QEN", "TC_QEN"}) EXPECT_EQ(count(t), 0) << t;
        EXPECT_EQ(amount(billed), D("0"));
        EXPECT_EQ(amount(settled), D("0"));
        company().exec(Sql("DELETE FROM SH_USR"));
        company().exec(Sql("DELETE FROM TF_SHLC"));
    }
}

// What another bill took after the bill was shown is read again under the lock of the save: a
// payment at once beyond what another bill left open on the item, or a note another bill holds,
// is refused and nothing is written.
TEST_F(ExpenseBillTest, WhatAnotherBillTookMeanwhileIsNotTakenAgain) {
    const struct {
        const char* what;
        const char* paidElsewhere;  // on the item, after the bill was shown
        const char *cash, *note;    // paid at once now; a note number taken elsewhere meanwhile
        int refused;
        const char* field;
    } cases[] = {
        {"beyond what is left on the item", "70", "40", "", 10213, "AMT_RP"},
        {"within what is left", "70", "30", "", 0, ""},
        {"a note another bill holds", "0", "10", "N1", 19005, "AMT_RP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(er());
        line(er(), "R1", "K1", "1", "100");
        ASSERT_EQ(saveOrWhy(er()), "");
        const QString no = number(er()), arpNo = er().lines().asString("ARP_NO").trimmed();
        ASSERT_TRUE(er().showBill(no));
        company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = ? WHERE ARP_ID = '1' AND ARP_NO = ?", {D(c.paidElsewhere).toVariant(), arpNo}));
        if (*c.note)
            company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RPC_NO, CHK_STS, AMTN) VALUES ('0', ?, 'RT9', '0', 10)", {c.note}));
        er().editHead();
        PayParams p = er().paymentParams();
        p.CashAmt = D(c.cash);
        p.CashAcc = "C1";
        if (*c.note) {
            p.CashAmt = Decimal();
            p.NoteAmt = D(c.cash);
            p.NoteNo = c.note;
            p.NoteBank = "BK1";
            p.NoteDueDate = kBillDate.addDays(30);
        }
        er().takePayment(p);
        const QString why = saveOrWhy(er());
        EXPECT_EQ(er().lastTag(), c.refused) << why.toStdString();
        EXPECT_EQ(er().lastTagField(), c.field);
        const Decimal expected = D(c.paidElsewhere) + (c.refused ? Decimal() : D(c.cash));
        EXPECT_EQ(received("1", qPrintable(arpNo)), expected);
        EXPECT_EQ(count("MF_QEN"), c.refused ? 0 : 1);
        // What the other bill took goes again, and the bill with all it posted.
        company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = ? WHERE ARP_ID = '1' AND ARP_NO = ?",
                           {(expected - D(c.paidElsewhere)).toVariant(), arpNo}));
        company().exec(Sql("DELETE FROM MF_CHK"));
        er().cancelEdit();
        ASSERT_TRUE(er().showBill(no));
        ASSERT_TRUE(er().remove()) << prompts_.shown.join("/").toStdString();
        for (const char* t : {"MF_ARP", "MF_QEN", "TF_QEN"}) EXPECT_EQ(count(t), 0) << t;
    }
}

// What a bill shows after its save is what a fresh load of it reads (head, lines and locks): an
// expense bill of lines sharing an invoice and a dollar line typed before them, an income bill,
// and a bill changed.
TEST_F(ExpenseBillTest, ASavedBillShowsWhatWasStored) {
    const auto shown = [](ExpenseBill& b) {
        return QStringList{QStringLiteral("read only %1 rights %2").arg(b.readOnly()).arg(b.key.rightsMask)} +
               ShownRows(b.head()) + ShownRows(b.lines());
    };
    for (bool expense : {true, false}) {
        SCOPED_TRACE(expense ? "expense" : "income");
        ExpenseBill& b = expense ? ep() : er();
        start(b);
        if (expense) {
            line(b, "E1", "S3", "3", "100");
            line(b, "E2", "S1", "1", "40", "AB12345678");
            line(b, "E1", "S1", "1", "60", "AB12345678");
        } else {
            line(b, "R1", "K1", "1", "100");
        }
        ASSERT_EQ(saveOrWhy(b), "");
        QStringList kept = shown(b);
        ASSERT_TRUE(b.showBill(number(b)));
        EXPECT_EQ(kept, shown(b));
        b.editHead();
        b.lines().first();
        b.lines().edit();
        b.lines().setValue("AMT", D("90").toVariant());
        b.lines().post();
        ASSERT_EQ(saveOrWhy(b), "");
        kept = shown(b);
        ASSERT_TRUE(b.showBill(number(b)));
        EXPECT_EQ(kept, shown(b)) << "after a change";
    }
}
