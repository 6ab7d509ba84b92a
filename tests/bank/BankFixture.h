/*
 * Puts the shared posting database into a known state for the bank tests and gives them two
 * document objects, one of kind BT and one of kind BM, working on a single data object. A test
 * starts a document on an account, appends lines, saves, and then reads back monthly totals or
 * claim amounts straight from the tables, so the results don't depend on the document's own view.
 * The data object has to outlive both documents, which sets the order in setup and teardown.
 * Prompts are scripted, and what was shown during the last save stays readable.
 */
#pragma once
// Deposit/withdrawal and transfer documents driven through the document object, on the engine of
// the run: the cash and bank accounts of the posting fixture (C1 in D1, B1 in D2), a dollar bank
// account B3, accounts, a department, staff and a boss holding every right; vouchers on save.

#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "Language.h"
#include "Prompt.h"
#include "bank/BankDocument.h"
#include "bank/ClaimImport.h"
#include "bank/QenOutBankData.h"
#include "posting/BankReaders.h"
#include "posting/BillKinds.h"
#include "Edition.h"

namespace qen::test {

inline const QDate kMar(2026, 3, 10);

class BankTest : public PostingTest {
protected:
    // The base setup comes first because everything below it works through ctx() and company().
    void SetUp() override {
        PostingTest::SetUp();
        RegisterBankReaders();
        // Twenty flags, all 'T', so a save makes its voucher whichever position of the string the
        // document looks at.
        ctx().record.VoucherOnSave = QString(20, u'T');
        // This row goes to the users database, not the company's; COMP_BOSS 'T' gives the current
        // user the full rights.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                           "('1002', 'Bank', '0', NULL), ('1003', 'Dollar bank', '0', NULL), ('6601', 'Fees', '0', NULL), "
                           "('6602', 'Travel', '0', NULL), ('6603', 'Exchange', '0', NULL), ('66', 'Expenses', '1', NULL)"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D1', 'Sales'), ('D2', 'Office')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Seller'), ('E1', 'Clerk')"));
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES ('USD', ?, 'Dollar', 7, 7, 7)",
                           {at(QDate(2025, 12, 1))}));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES "
                           "('B3', 'Dollar bank', '1', 'D2', '1003', 'USD')"));
        // One data object serves both documents, so it must exist before either of them is built.
        data_ = std::make_unique<TQenOutBankData>(ctx());
        deposit_ = std::make_unique<BankDocument>(ctx(), *data_, "BT");
        transfer_ = std::make_unique<BankDocument>(ctx(), *data_, "BM");
    }
    // The documents go before the data object they refer to, and the reader is cleared so that no
    // registration reaches the next test.
    void TearDown() override {
        deposit_.reset();
        transfer_.reset();
        data_.reset();
        RegisterBillReader("ReadBankDocument", nullptr);
        PostingTest::TearDown();
    }

    BankDocument& dca() { return *deposit_; }
    BankDocument& dcb() { return *transfer_; }

    // A new document on the account, dated.
    void start(BankDocument& d, const char* bacc, const QDate& date = kMar) {
        // Each value is followed by the call that leaving its field makes in the window, because
        // setting the value alone doesn't run the checks of date and account. The assertion at the
        // end returns from this helper only; the calling test goes on.
        d.newDocument();
        d.head().setValue("BB_DD", at(date));
        d.leaveDate();
        d.head().setValue("BACC_NO", bacc);
        ASSERT_TRUE(d.leaveAccount({}));
    }
    // A line: direction (deposit) or receiving account (transfer), counter account and amount.
    void line(BankDocument& d, const char* addOrAccount, const char* amtn, const char* accNo = "6601") {
        // For a transfer the second argument is the receiving account and accNo is ignored; for a
        // deposit it is '+' or '-'.
        DataSet& l = d.lines();
        l.append();
        if (d.transfer()) {
            l.setValue("BACC_NO", addOrAccount);
            EXPECT_TRUE(d.leaveLineCell("BACC_NO", QVariant()));
        } else {
            l.setValue("ADD_ID", addOrAccount);
            l.setValue("ACC_NO", accNo);
        }
        l.setValue("AMTN", D(amtn).toVariant());
        l.post();
    }
    QString no(BankDocument& d) { return d.head().asString("BB_NO").trimmed(); }
    bool save(BankDocument& d) {
        // Cleared first, so that the prompts found afterwards belong to this save alone.
        prompts_.shown.clear();
        return d.save();
    }
    // SBAC of an account: "DEP YEAR-MONTH OPN AMTN" rows that are not zero, sorted; amounts as
    // stored, not rounded.
    QStringList totals(const char* bacc) {
        // The month has no leading zero: 300 on C1 in March 2026 reads "D1 2026-3 F 300".
        QStringList out;
        MQuery q(ctx().orvDataName());
        q.setSql(Sql("SELECT DEP, YEARS, MONTHS, OPN_ID, AMTN FROM SBAC WHERE BACC_NO = ? ORDER BY DEP, YEARS, MONTHS, OPN_ID",
                     {bacc}));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // A total brought back to zero counts the same as a missing row, so a fully reversed
            // account gives an empty list.
            if (q.asDecimal("AMTN").isZero()) continue;
            out << QString("%1 %2-%3 %4 %5")
                       .arg(q.asString("DEP").trimmed())
                       .arg(q.asInteger("YEARS"))
                       .arg(q.asInteger("MONTHS"))
                       .arg(q.asString("OPN_ID").trimmed())
                       .arg(q.asDecimal("AMTN").toString());
        }
        return out;
    }

    // An approved claim in local currency with lines (claimed, approved) amounts.
    void addClaim(const char* bxNo, std::vector<std::pair<const char*, const char*>> lines, const char* cur = "",
                  const char* rate = "1") {
        // The claim starts open and unpaid. Local amounts are the given ones times the rate:
        // claimed 200 and approved 180 at rate 7 store AMTN 1400 and AMTN_SH 1260.
        company().exec(Sql("INSERT INTO MF_BX (BX_NO, BX_DD, DEP, USR_NO, CHK_MAN, CUR_ID, EXC_RTO, CLS_ID) "
                           "VALUES (?, ?, 'D1', 'E1', 'BOSS', ?, ?, 'F')",
                           {bxNo, at(QDate(2026, 3, 1)), cur, D(rate).toVariant()}));
        int itm = 0;
        for (const auto& [claimed, approved] : lines) {
            ++itm;
            company().exec(Sql("INSERT INTO TF_BX (BX_NO, ITM, ACC_NO, AMT, AMTN, AMT_SH, AMTN_SH, REM, BX_ITM, BX_AMT) "
                               "VALUES (?, ?, '6602', ?, ?, ?, ?, ?, ?, 0)",
                               {bxNo, itm, D(claimed).toVariant(), (D(claimed) * D(rate)).toVariant(),
                                D(approved).toVariant(), (D(approved) * D(rate)).toVariant(),
                                QString("trip %1").arg(itm), itm}));
        }
    }
    // The claims the claim-number lookup offers the deposit/withdrawal document (dca()) now.
    QStringList offeredClaims(BankDocument* doc = nullptr) {
        // The condition is taken from a fresh ClaimImport on each call, so it reflects the
        // document as it stands now.
        ClaimImport pick(doc ? *doc : dca());
        MQuery q(ctx().orvDataName());
        Sql sql("SELECT BX_NO FROM MF_BX WHERE ");
        sql += pick.condition();
        sql.add(QStringLiteral(" ORDER BY BX_NO"));
        q.setSql(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) out << q.asString("BX_NO").trimmed();
        return out;
    }
    Decimal paid(const char* bxNo, int bxItm) {
        return amount(Sql("SELECT BX_AMT FROM TF_BX WHERE BX_NO = ? AND BX_ITM = ?", {bxNo, bxItm}));
    }
    QString closed(const char* bxNo) { return text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {bxNo})); }

    ScriptedPrompter prompts_;
    // Declared before the documents: members are destroyed in reverse order, so the data object
    // would outlive them even without TearDown.
    std::unique_ptr<TQenOutBankData> data_;
    std::unique_ptr<BankDocument> deposit_, transfer_;
};

}  // namespace qen::test
