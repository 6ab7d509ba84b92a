// Bank document vouchers (deposits, withdrawals and transfers) built from documents written
// straight into their tables.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "PostingFixture.h"
#include "posting/BankReaders.h"
#include "posting/BillKinds.h"
#include "posting/VoucherEngine.h"

using namespace qen;
using namespace qen::test;

namespace {
const QDate kDate(2024, 5, 15);
}  // namespace

// Each test writes document D001 directly, has a voucher generated from it and compares the
// voucher's lines as text.
class BankReadersTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterBankReaders();
        // The accounts that the documents in these tests refer to, both for the head and for the
        // counter side of the lines.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                           "('1002', 'Bank', '0', NULL), ('6001', 'Fees', '0', NULL), ('6002', 'Sales', '0', NULL), "
                           "('6603', 'Exchange', '0', NULL)"));
    }
    void TearDown() override {
        // Registering a null reader withdraws the one set up above, so it does not outlast the
        // test.
        RegisterBillReader("ReadBankDocument", nullptr);
        PostingTest::TearDown();
    }
    // The amount matters for transfers. Deposits and withdrawals leave it at 0, and their voucher
    // takes its amounts from the lines.
    void head(const char* bbId, const char* baccNo, const char* accNo, const char* amtn = "0",
              const char* exchange = "") {
        company().exec(Sql("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, DEP, ACC_NO, EXC_RTO, AMTN, AMT, REM, "
                           "ACC_NO_EXCHANGE) VALUES (?, 'D001', ?, ?, 'D1', ?, 1, ?, 0, 'memo', ?)",
                           {bbId, kDate, baccNo, accNo, D(amtn).toVariant(), exchange}));
    }
    // Transfer lines name the receiving account in baccNo and leave the direction empty; the other
    // documents do the reverse.
    void line(const char* bbId, int itm, const char* addId, const char* accNo, const char* amtn,
              const char* baccNo = "") {
        company().exec(Sql("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BACC_NO, ACC_NO, EXC_RTO, AMTN, AMT) "
                           "VALUES (?, 'D001', ?, ?, ?, ?, 1, ?, 0)",
                           {bbId, itm, addId, baccNo, accNo, D(amtn).toVariant()}));
    }
    // The voucher's lines as "DC ACC_NO AMTN", sorted, and its kind.
    QStringList generate(const char* bilId, QString* kind = nullptr) {
        // Stays empty when no voucher is made, and the query then finds no lines, so the caller
        // gets an empty list.
        QString made;
        inBill([&] { GenerateBillVoucher(ctx(), "", QString(), bilId, "D001", kDate, 0, made); });
        if (kind) *kind = text(Sql("SELECT VOH_ID FROM VHED WHERE MAK_NO = ?", {made}));
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT DC, ACC_NO, AMTN FROM VDTL WHERE MAK_NO = ? "
                                                          "ORDER BY ITM",
                                                          {made}));
        QStringList out;
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), Decimal::fromStored(q.value(2)).toString()}
                       .join(u' ');
        // Sorted as text so that the comparison does not depend on the order of the voucher's
        // lines; expected lists must be sorted too.
        out.sort();
        return out;
    }
};

// Each "+" line credits its account and each "-" line debits it, while the head's account gets one
// line with the net amount. In the mixed case 100 - 30 leaves a debit of 70 on 1002. The kind is 2
// or 4 for cash coming in or going out, and 3 for the bank account.
TEST_F(BankReadersTest, DepositAndWithdrawalOnOneAccount) {
    struct Case {
        const char* what;
        const char* baccNo;
        std::vector<std::pair<const char*, const char*>> lines;  // ADD_ID, AMTN
        QStringList expected;
        const char* kind;
    } cases[] = {
        {"cash deposit", "C1", {{"+", "100"}, {"+", "50"}}, {"C 6001 100", "C 6002 50", "D 1001 150"}, "2"},
        {"mixed", "B1", {{"+", "100"}, {"-", "30"}}, {"C 6001 100", "D 1002 70", "D 6002 30"}, "3"},
        {"cash withdrawal", "C1", {{"-", "40"}}, {"C 1001 40", "D 6001 40"}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses number D001 again, so the previous document has to go first.
        company().exec(Sql("DELETE FROM MF_BAC"));
        company().exec(Sql("DELETE FROM TF_BAC"));
        // The Latin-1 wrapper makes this compare the text; two plain char pointers would be
        // compared by address.
        head("BT", c.baccNo, c.baccNo == QLatin1String("C1") ? "1001" : "1002");
        int itm = 0;
        // Lines take these accounts in turn, so a case may have two lines at most.
        const char* accs[] = {"6001", "6002"};
        for (const auto& [addId, amtn] : c.lines) {
            line("BT", itm + 1, addId, accs[itm], amtn);
            ++itm;
        }
        QString kind;
        EXPECT_EQ(generate("BT", &kind), c.expected);
        EXPECT_EQ(kind, c.kind);
    }
}

// The head sends 1000. When 990 arrives, the other 10 is debited to 6603, and when 1010 arrives,
// 10 is credited there. Debits and credits are equal both times: 990 + 10 = 1000 and 1010 = 1000 +
// 10.
TEST_F(BankReadersTest, TransferPutsWhatTheLinesDoNotCoverOnTheExchangeAccount) {
    struct Case {
        const char *received, *exchangeLine;
    } cases[] = {{"990", "D 6603 10"}, {"1010", "C 6603 10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        company().exec(Sql("DELETE FROM MF_BAC"));
        company().exec(Sql("DELETE FROM TF_BAC"));
        head("BM", "C1", "1001", "1000", "6603");
        line("BM", 1, "", "1002", c.received, "B1");
        QString kind;
        QStringList expected{"C 1001 1000", c.exchangeLine, QStringLiteral("D 1002 %1").arg(c.received)};
        expected.sort();
        EXPECT_EQ(generate("BM", &kind), expected);
        EXPECT_EQ(kind, "4") << "from a cash account";
    }
}

// The line is complete, but without an account on the head there is nothing to book against it.
TEST_F(BankReadersTest, HeadWithoutAccountMakesNoVoucher) {
    head("BT", "B1", "");
    line("BT", 1, "+", "6001", "100");
    EXPECT_TRUE(generate("BT").isEmpty());
}
