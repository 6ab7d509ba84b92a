#pragma once
// Single receipts and payments driven through the bill object, on the engine of the run: a company
// with accounts, a voucher template of each side, two items of 150 for customer K1 and supplier S1.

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
#include "Edition.h"

namespace qen::test {

inline const QDate kDate(2026, 3, 10);

// The receipt readers, a boss holding every right, the accounts, a department, a salesman of every
// party and the receipt's voucher template: RT 1 cash, 2 bank, 3 notes, 5 other accounts (debits);
// 9 receivable, 10 advances (credits).
inline void SetUpReceiptCompany(TestCompany& company, CompanyContext& ctx) {
    RegisterReceiptReaders();
    RegisterBankReaders();
    ctx.record.VoucherOnSave = QString(20, u'T');
    Database::exec(qen::UsersDatabase(company.ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T') ON CONFLICT DO NOTHING",
                                      {ctx.record.CompNo, ctx.record.UserName}));
    company.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                     "('1002', 'Bank', '0', NULL), ('1121', 'Notes', '0', NULL), ('1122', 'Receivable', '0', '2'), "
                     "('2203', 'Advances', '0', '2'), ('6605', 'Other', '0', NULL) ON CONFLICT DO NOTHING"));
    company.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales') ON CONFLICT DO NOTHING"));
    company.exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Seller') ON CONFLICT DO NOTHING"));
    company.exec(Sql("UPDATE CUST SET SAL = 'SM1'"));
    company.exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('RT', '01', 'Receipts')"));
    int itm = 0;
    for (const char* acc : {"1001", "1002", "1121", "", "6605", "", "", "", "1122", "2203", "", ""})
        company.exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES ('RT', '01', ?, 'D', ?)",
                         {++itm, *acc ? QVariant(acc) : QVariant()}));
}

class ReceiptBillTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        SetUpReceiptCompany(company(), ctx());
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
    // A receipt of 350 against 300 of items whose excess becomes an advance; the advance's number.
    QString saveWithOverReceiptAdvance() {
        start("K1", "100", "250");
        bill().options.Accn_ZS = "2203";
        bill().distribute();
        bill().chooseOverReceipt(2);
        EXPECT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
        return text(Sql("SELECT IRP_NO FROM TF_QEN WHERE RP_NO = ?", {number()}));
    }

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

}  // namespace qen::test
