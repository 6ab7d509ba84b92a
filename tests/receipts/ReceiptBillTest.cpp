// Single-customer receipts saved and deleted through the bill object, on the engine of the run.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "../posting/PostingFixture.h"
#include "Language.h"
#include "Prompt.h"
#include "posting/BankReaders.h"
#include "posting/BillKinds.h"
#include "posting/ReceiptReaders.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"
#include "receipts/WriteOffGrid.h"

using namespace qen;
using namespace qen::test;

namespace {

const QDate kDate(2026, 3, 10);

QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

}  // namespace

class ReceiptBillTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterReceiptReaders();
        RegisterBankReaders();
        ctx().record.VoucherOnSave = QString(20, u'T');
        // A boss holds every right on the bills.
        Database::exec(company().sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                           "('1002', 'Bank', '0', NULL), ('1121', 'Notes', '0', NULL), ('1122', 'Receivable', '0', '2'), "
                           "('2203', 'Advances', '0', '2'), ('6605', 'Other', '0', NULL)"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Seller')"));
        company().exec(Sql("UPDATE CUST SET SAL = 'SM1'"));
        // RT: 1 cash, 2 bank (debits); 9 receivable, 10 advances (credits).
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('RT', '01', 'Receipts')"));
        int itm = 0;
        for (const char* acc : {"1001", "1002", "1121", "", "6605", "", "", "", "1122", "2203", "", ""})
            company().exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES ('RT', '01', ?, 'D', ?)",
                               {++itm, *acc ? QVariant(acc) : QVariant()}));
        addItem("1", "A1", "K1", "150");
        addItem("1", "A2", "K1", "150");
        addItem("2", "P1", "S1", "150");
        addItem("2", "P2", "S1", "150");
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('PT', '01', 'Payments')"));
        data_ = std::make_unique<TQenAAData>(ctx());
        bill_ = std::make_unique<ReceiptBill>(ctx(), *data_, side_);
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

    // A new receipt of the customer with cash and bank, its grid loaded.
    void start(const char* cusNo = "K1", const char* cash = "100", const char* bank = "200") {
        bill().newBill();
        head().setValue("RP_DD", at(kDate));
        bill().leaveDate();
        head().setValue("CUS_NO", cusNo);
        ASSERT_TRUE(bill().leaveCustomer());
        head().setValue("VOH_ID", "01");
        amounts(cash, bank);
    }
    void amounts(const char* cash, const char* bank) {
        head().setValue("CACC_NO", "C1");
        head().setValue("AMTN_BC", D(cash).toVariant());
        head().setValue("BACC_NO", "B1");
        head().setValue("AMTN_BB", D(bank).toVariant());
    }
    QString number() { return head().asString("RP_NO").trimmed(); }

    // What a receipt can leave behind, table by table.
    QStringList snapshot() {
        QStringList out;
        const auto dump = [&](const QString& sql) {
            QSqlQuery q = Database::exec(company().orv(), Sql(sql));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    row << (v.isNull() ? QString() : Decimal::parse(v.toString()) ? Decimal::fromStored(v).toString()
                                                                                : v.toString().trimmed());
                }
                // Balance rows that came back to zero count as no row.
                bool zero = sql.contains("GROUP BY");
                for (int i = 1; i < row.size() && zero; ++i) zero = row[i].isEmpty() || row[i] == "0";
                if (!zero) out << sql.section(' ', 3, 3) + ": " + row.join(u'|');
            }
        };
        for (const char* t : {"TF_QEN", "MF_QEN", "TC_QEN", "TF_QEN1", "TF_QEN2", "TF_QEN3", "MF_BAC", "TF_BAC",
                              "MF_CHK", "TF_CHK", "VHED", "VDTL", "SH_DJ"})
            dump(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
        dump("SELECT ARP_NO, COALESCE(AMTN_RCV, 0), CLOSE_ID FROM MF_ARP ORDER BY ARP_ID, ARP_NO");
        dump("SELECT CUS_NO, SUM(AMTN_CLS), SUM(AMTN_CHK), SUM(AMTN_FAX) FROM SARP GROUP BY CUS_NO ORDER BY CUS_NO");
        dump("SELECT BACC_NO, SUM(AMTN) FROM SBAC GROUP BY BACC_NO ORDER BY BACC_NO");
        return out;
    }

    QString side_ = QStringLiteral("1");
    ScriptedPrompter prompts_;
    std::unique_ptr<TQenAAData> data_;
    std::unique_ptr<ReceiptBill> bill_;
};

TEST_F(ReceiptBillTest, CashAndBankWriteOffTwoItems) {
    start();
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    ASSERT_FALSE(no.isEmpty());

    EXPECT_EQ(received("1", "A1"), D("150"));
    EXPECT_EQ(received("1", "A2"), D("150"));
    EXPECT_EQ(closeId("1", "A1"), "T");
    EXPECT_EQ(closeId("1", "A2"), "T");
    EXPECT_EQ(count("TC_QEN", Sql("RP_NO = ?", {no})), 2);
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_NO = ?", {no})), "T");
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = ?", {no})), D("300"));
    EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM TF_QEN WHERE RP_NO = ?", {no})), "ADMIN") << "approved at once";
    // The month of the items' bill date carries the write-off.
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE ARP_ID = '1' AND CUS_NO = 'K1' AND MONTHS = 3")), D("300"));
    // One bank document per side, named after the receipt.
    EXPECT_EQ(count("MF_BAC", Sql("BIL_NO = ?", {"RT" + no})), 2);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = (SELECT BC_NO FROM TF_QEN WHERE RP_NO = ?)", {no})),
              D("100"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = (SELECT BB_NO FROM TF_QEN WHERE RP_NO = ?)", {no})),
              D("200"));
    // The summary row and the voucher.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN WHERE RP_ID = '1' AND RP_NO = ?", {no})), D("300"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_ARP FROM MF_QEN WHERE RP_NO = ?", {no})), D("300"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_REST FROM MF_QEN WHERE RP_NO = ?", {no})), D("300"));
    const QString voucher = text(Sql("SELECT VOH_NO FROM TF_QEN WHERE RP_NO = ?", {no}));
    ASSERT_FALSE(voucher.isEmpty());
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM VDTL WHERE MAK_NO = ? AND DC = 'D'", {voucher})), D("300"));
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM VDTL WHERE MAK_NO = ? AND DC = 'C' AND ACC_NO = '1122'", {voucher})),
              D("300"));
    EXPECT_EQ(head().asString("VOH_NO").trimmed(), voucher) << "the window shows the voucher";
}

TEST_F(ReceiptBillTest, DeleteRestoresEveryTable) {
    const QStringList before = snapshot();
    start();
    bill().distribute();
    ASSERT_TRUE(bill().save());
    EXPECT_NE(snapshot(), before);
    ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ReceiptBillTest, RecordCheckRefusals) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int tag;
    };
    const Case cases[] = {
        {"nothing written off", [] {}, 19001},
        {"more received than written off",
         [this] {
             bill().distribute();
             amounts("200", "200");
         },
         19007},
        {"written off differs from received",
         [this] {
             bill().distribute();
             amounts("50", "50");
         },
         10628},
        {"date in the closed period",
         [this] {
             bill().distribute();
             ctx().record.CloseDate = kDate;
         },
         10810},
        {"typed number of another receipt",
         [this] {
             company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, CUS_NO) VALUES ('1', 'TYPED', 1, 'K2')"));
             bill().distribute();
             head().setValue("RP_NO", "TYPED");
         },
         10208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx().record.CloseDate = QDate();
        start();
        c.prepare();
        const QStringList before = snapshot();
        EXPECT_FALSE(bill().save());
        EXPECT_EQ(bill().lastTag(), c.tag);
        EXPECT_EQ(snapshot(), before) << "a refused save writes nothing";
        bill().cancelEdit();
    }
}

TEST_F(ReceiptBillTest, ChangingTheCustomerMovesNotesAndFaxAmounts) {
    addItem("1", "B1", "K2", "300");
    company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, CUS_NO, AMTN, CHK_MAN, CLS_ID) VALUES ('FX1', 'K1', 300, 'BOSS', 'F')"));
    company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, CUS_NO, AMTN, CHK_MAN, CLS_ID) VALUES ('FX2', 'K2', 300, 'BOSS', 'F')"));
    start("K1", "50", "200");
    head().setValue("CHK1_NO", "N1");
    head().setValue("AMTN_CHK1", D("50").toVariant());
    bill().notes[0].bank = "BK1";
    bill().notes[0].due = QDate(2026, 6, 30);
    head().setValue("FAX_ID", "FX1");
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const auto sarp = [&](const char* cus, const char* field) {
        return amount(Sql(QStringLiteral("SELECT SUM(%1) FROM SARP WHERE ARP_ID = '1' AND CUS_NO = ?").arg(QLatin1String(field)),
                          {cus}));
    };
    EXPECT_EQ(sarp("K1", "AMTN_CHK"), D("50"));
    EXPECT_EQ(sarp("K1", "AMTN_FAX"), D("-300")) << "a receipt lowers what is announced by fax";
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM FAX_DATA WHERE FAX_ID = 'FX1'")), "T");

    head().edit();
    head().setValue("CUS_NO", "K2");
    ASSERT_TRUE(bill().leaveCustomer());
    head().setValue("FAX_ID", "FX2");
    bill().notes[0].bank = "BK1";
    bill().notes[0].due = QDate(2026, 6, 30);
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(sarp("K1", "AMTN_CHK"), D("0"));
    EXPECT_EQ(sarp("K1", "AMTN_FAX"), D("0"));
    EXPECT_EQ(sarp("K1", "AMTN_CLS"), D("0"));
    EXPECT_EQ(sarp("K2", "AMTN_CHK"), D("50"));
    EXPECT_EQ(sarp("K2", "AMTN_FAX"), D("-300"));
    EXPECT_EQ(sarp("K2", "AMTN_CLS"), D("300"));
    EXPECT_EQ(received("1", "A1"), D("0"));
    EXPECT_EQ(received("1", "B1"), D("300"));
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM FAX_DATA WHERE FAX_ID = 'FX1'")), "F");
    EXPECT_EQ(text(Sql("SELECT CUS_NO FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'N1'")), "K2");

    const QStringList after = snapshot();
    head().edit();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(snapshot(), after) << "a second save changes nothing more";
}

TEST_F(ReceiptBillTest, UnderAnApprovalFlowNothingIsPosted) {
    addApprovalFlow("ADMIN", "RT");
    company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('RT', 'M1', 1, 'BOSS')"));
    start();
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    EXPECT_EQ(count("TC_QEN", Sql("RP_NO = ?", {no})), 2);
    EXPECT_EQ(count("MF_BAC", Sql("BIL_NO = ?", {"RT" + no})), 2) << "the bank documents are written";
    EXPECT_EQ(count("SARP"), 0);
    EXPECT_EQ(received("1", "A1"), D("0"));
    EXPECT_EQ(count("VHED"), 0);
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM TF_QEN WHERE RP_NO = ?", {no})).isEmpty());
    EXPECT_EQ(count("SH_DJ", Sql("BIL_ID = 'RT' AND BIL_NO = ?", {no})), 1);
}

TEST_F(ReceiptBillTest, AnErrorInTheDataFlushLeavesNothingWritten) {
    const QStringList before = snapshot();
    start();
    bill().distribute();
    company().exec(Sql("ALTER TABLE SARP RENAME TO SARP_AWAY"));
    EXPECT_FALSE(bill().save());
    company().exec(Sql("ALTER TABLE SARP_AWAY RENAME TO SARP"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(head().isEditing()) << "the receipt stays on screen to be saved again";
}

TEST_F(ReceiptBillTest, OverReceiptChoiceMakesAnAdvanceAndDroppingItRemovesIt) {
    start("K1", "100", "250");
    bill().options.Accn_ZS = "2203";
    bill().distribute();
    bill().chooseOverReceipt(2);
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString advance = text(Sql("SELECT IRP_NO FROM TF_QEN WHERE RP_NO = ?", {number()}));
    ASSERT_FALSE(advance.isEmpty());
    EXPECT_EQ(text(Sql("SELECT IRP_ID FROM TF_QEN WHERE RP_NO = ?", {advance})), "T");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_NO = ?", {advance})), D("50"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_NO = ? AND YS_ID = 'T'", {number()})), D("-50"));

    // Another receipt uses the advance: remaking it is refused.
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES ('1', 'OTHER', 1, ?, 1, 10)",
                       {advance}));
    head().edit();
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(bill().lastTag(), 19020);
    bill().cancelEdit();
    company().exec(Sql("DELETE FROM TF_QEN1"));

    // Another choice than an advance: the advance goes.
    head().edit();
    bill().chooseOverReceipt(1);
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(text(Sql("SELECT IRP_NO FROM TF_QEN WHERE RP_NO = ?", {number()})).isEmpty());
    EXPECT_EQ(count("TF_QEN", Sql("RP_NO = ?", {advance})), 0);
}

// The payment: the receipt's twin on the payable side.
class PaymentBillTest : public ReceiptBillTest {
protected:
    PaymentBillTest() { side_ = QStringLiteral("2"); }
    void pay(const char* cash = "100", const char* bank = "200") {
        start("S1", cash, bank);
        bill().distribute();
    }
    void simulation(const char* no) {
        company().exec(Sql("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, RP_ML_DD, CHK_MAN, CUS_NO, DEP, EXC_RTO) "
                           "VALUES ('2', ?, ?, 'BOSS', 'S1', 'D1', 1)",
                           {no, at(kDate)}));
        company().exec(Sql("INSERT INTO TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, AMTN_CLS) VALUES ('2', ?, 1, 'P1', 150), "
                           "('2', ?, 2, 'P2', 150)",
                           {no, no}));
    }
    // A new payment that takes over simulation `no`, with cash and bank for its lines.
    void takeOver(const char* no) {
        MQuery row(ctx().orvDataName());
        row.setSql(Sql("SELECT * FROM TF_QENML WHERE RP_ML_ID = '2' AND RP_ML_NO = ?", {no}));
        row.open();
        bill().options.IsML_NO = true;
        bill().addButtonPressed = true;
        bill().newBill();
        bill().addButtonPressed = false;
        bill().takeOverSimulation(row);
        head().setValue("RP_DD", at(kDate));
        amounts("100", "200");
    }
};

TEST_F(PaymentBillTest, EverySaveTakesNewBankBookNumbersAndLeavesNotesBalancesAlone) {
    // A series that does not give freed numbers out again shows the new numbers.
    company().exec(Sql("DELETE FROM BILN WHERE BIL_ID = 'BT'"));
    company().exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID) VALUES ('BT', 'BTYYMMNNNN', 'N')"));
    pay();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    EXPECT_EQ(received("2", "P1"), D("150"));
    EXPECT_EQ(closeId("2", "P2"), "T");
    const QString cash = text(Sql("SELECT BC_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {no}));
    const QString bank = text(Sql("SELECT BB_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {no}));
    EXPECT_EQ(text(Sql("SELECT ADD_ID FROM TF_BAC WHERE BB_NO = ?", {cash})), "-") << "money out";
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CLS) FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S1'")), D("300"));
    EXPECT_EQ(amount(Sql("SELECT SUM(COALESCE(AMTN_CHK, 0)) + SUM(COALESCE(AMTN_FAX, 0)) FROM SARP")), D("0"));

    head().edit();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString cash2 = text(Sql("SELECT BC_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {no}));
    EXPECT_NE(cash2, cash);
    EXPECT_NE(text(Sql("SELECT BB_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {no})), bank);
    EXPECT_EQ(count("MF_BAC"), 2) << "the old entries are gone";
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CLS) FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S1'")), D("300"));
}

TEST_F(PaymentBillTest, ANoteMustBeDrawnOnABankAccountInTheBillCurrency) {
    company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, CURID) VALUES ('B9', 'Dollars', '1', 'USD')"));
    pay("50", "100");
    head().setValue("CHK1_NO", "PN1");
    head().setValue("AMTN_CHK1", D("150").toVariant());
    bill().notes[0].bank = "B9";
    bill().notes[0].due = QDate(2026, 6, 30);
    bill().distribute();
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(bill().lastTag(), 10629);
    EXPECT_TRUE(prompts_.shown.join("|").contains(LoadFormResourceStr(ctx(), "Qencheck", 10032)));
    EXPECT_EQ(count("MF_CHK"), 0);

    bill().notes[0].bank = "B1";
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'PN1'")), "B1");
}

TEST_F(PaymentBillTest, DeleteRestoresEveryTable) {
    simulation("CM1");
    const QStringList before = snapshot();
    takeOver("CM1");
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT RP_NO FROM TF_QENML WHERE RP_ML_NO = 'CM1'")), number());
    ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(text(Sql("SELECT RP_NO FROM TF_QENML WHERE RP_ML_NO = 'CM1'")).isEmpty()) << "free again";
}

TEST_F(PaymentBillTest, ASimulatedPaymentIsTakenOverOnceAndNotByACopy) {
    simulation("CM1");
    takeOver("CM1");
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString first = number();
    EXPECT_TRUE(bill().simulationLocked());

    // A copy is refused while payments come only from simulated payments.
    EXPECT_FALSE(bill().copyBill());
    EXPECT_EQ(number(), first);

    // A second window took the same simulation before the first one saved.
    addItem("2", "P3", "S1", "300");
    company().exec(Sql("UPDATE TF_CLSML SET ARP_NO = 'P3', AMTN_CLS = 300 WHERE ITM = 1"));
    company().exec(Sql("DELETE FROM TF_CLSML WHERE ITM = 2"));
    const QStringList before = snapshot();
    takeOver("CM1");
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(text(Sql("SELECT RP_NO FROM TF_QENML WHERE RP_ML_NO = 'CM1'")), first);
}
