// Batch write-offs saved through the bill object on a company with 100,000 write-offs stored: two
// open receivables of customer K1 (100 each, March) written off against one approved
// multi-party receipt line of 200 cash. Against the bare statements that write the same rows,
// prepared and run in one transaction. Each save takes items and a receipt line of its own; only
// the save is timed.
#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "SaveSupport.h"
#include "TestCompany.h"
#include "posting/ReceiptReaders.h"
#include "writeoff/WriteOffBill.h"

using namespace qen;

namespace {

constexpr int kStored = 100000;
const QDate kDay(2026, 5, 10), kBilled(2026, 3, 1);

QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QString itemNo(int k, int n) { return QStringLiteral("A%1-%2").arg(k, 6, 10, QChar(u'0')).arg(n); }
QString receiptNo(int k) { return QStringLiteral("R%1").arg(k, 6, 10, QChar(u'0')); }

// `takes` sets of two open items and a receipt line.
void fill(test::TestCompany& c, int takes) {
    RegisterReceiptReaders();
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('K1', '1', 'Customer one', 'Cus1')"));
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID, XG_ID) VALUES ('CR', 'CRYYMMNNNN', 'N', 'N')"));
    c.exec(Sql("INSERT INTO BILN1 (PAT, SQ) VALUES ('CR2605NNNN', 0)"));
    bench::StoreRows(c.orv(), kStored + takes, QStringLiteral("MF_CLS"), [](bench::BareStatements& bare, int i) {
        if (i >= kStored) {
            const int k = i - kStored;
            for (int n = 1; n <= 2; ++n)
                bare.run(QStringLiteral("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, DEP, AMTN, "
                                        "AMTN_RCV, CLOSE_ID) VALUES ('1', '2', ?, 'K1', 'ER', 'E001', ?, 'D1', 100, 0, 'F')"),
                         {itemNo(k, n), at(kBilled)});
            bare.run(QStringLiteral("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BC, AMTN_BB, ISMULTCUS, CHK_MAN, "
                                    "IRP_ID, CLS_ID) VALUES ('1', ?, 1, ?, 'K1', 200, 0, 'T', 'ADMIN', 'F', 'F')"),
                     {receiptNo(k), at(QDate(2026, 5, 2))});
            return;
        }
        const QString no = QStringLiteral("CS%1").arg(i, 8, 10, QChar(u'0'));
        const QVariant day = at(QDate(2024, 1, 1).addDays(i % 800));
        const QVariant amount = Decimal(10 + i % 90).toVariant();
        bare.run(QStringLiteral("INSERT INTO MF_CLS (RP_ID, CLS_NO, USR, CLS_DD, CUS_NO, DEP, EXC_RTO, INCLUDESON, PRT_SW, "
                                "CHK_MAN, CLS_DATE) VALUES ('1', ?, 'ADMIN', ?, 'K1', '0000', 1, 'F', 'N', 'ADMIN', ?)"),
                 {no, day, day});
        bare.run(QStringLiteral("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CUS_NO, CLS_DD, AMTN_CLS, "
                                "AMT_CLS) VALUES ('1', ?, 1, '1', '2', ?, 'K1', ?, ?, 0)"),
                 {no, QStringLiteral("OLD%1").arg(i), day, amount});
    });
}

// The statements of one bill's save, written straight.
class Baseline {
public:
    explicit Baseline(QSqlDatabase db) : bare_(db) {}
    void save(int k) {
        const QVariant date = at(kDay), billed = at(kBilled);
        Transaction tx(bare_.db());
        const QString no = bare_.number(QStringLiteral("CR2605NNNN"));
        bare_.run(QStringLiteral("INSERT INTO MF_CLS (RP_ID, CLS_NO, USR, CLS_DD, CUS_NO, DEP, EXC_RTO, INCLUDESON, PRT_SW, "
                                 "CHK_MAN, CLS_DATE) VALUES ('1', ?, 'ADMIN', ?, 'K1', '0000', 1, 'F', 'N', 'ADMIN', ?)"),
                  {no, date, date});
        bare_.run(QStringLiteral("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CUS_NO, BIL_DD, DEP, "
                                 "CLS_DD, AMTN_CLS, AMT_CLS) VALUES ('1', ?, 1, '1', '2', ?, 'K1', ?, 'D1', ?, 100, 0), "
                                 "('1', ?, 2, '1', '2', ?, 'K1', ?, 'D1', ?, 100, 0)"),
                  {no, itemNo(k, 1), billed, date, no, itemNo(k, 2), billed, date});
        for (int n = 1; n <= 2; ++n)
            bare_.run(QStringLiteral("UPDATE MF_ARP SET AMTN_RCV = 100, CLOSE_ID = 'T', ISMULTCUS = 'T' WHERE ARP_ID = '1' AND "
                                     "OPN_ID = '2' AND ARP_NO = ?"),
                      {itemNo(k, n)});
        // The customer's written-off amount of the items' month.
        bare_.run(QStringLiteral("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CLS) VALUES ('1', 2026, "
                                 "'K1', 3, '', 200) ON CONFLICT (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO) DO UPDATE SET "
                                 "AMTN_CLS = ") +
                  bare_.dialect().plus(QStringLiteral("SARP.AMTN_CLS"), QStringLiteral("excluded.AMTN_CLS")));
        bare_.run(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = 200, AMT_CLS = 0, CLS_NO = ?, CLS_ID = 'T' WHERE RP_ID = '1' "
                                 "AND RP_NO = ? AND ITM = 1"),
                  {no, receiptNo(k)});
        tx.commit();
    }

private:
    bench::BareStatements bare_;
};

const int saves = bench::SaveCount("QEN_WRITEOFF_SAVES", 300);

void SaveWriteOffs(benchmark::State& state) {
    test::TestCompany c;
    fill(c, 2 * saves + 4);
    WriteOffBill bill(c.ctx(), QStringLiteral("1"));
    Baseline baseline(c.orv());
    ScriptedPrompter prompts;
    // The check of the written rows has both sides take the first set; in the timed turns each
    // side takes a set of its own (the counted save before them one too).
    int k = 0;
    bool checking = true;
    WriteOffHead head;
    QVector<WriteOffLine> lines;
    QVector<WriteOffReceipt> receipts;
    const auto type = [&] {
        if (!checking) k += 2;
        head = {};
        head.clsDd = kDay;
        head.cusNo = QStringLiteral("K1");
        lines = {{QStringLiteral("1"), QStringLiteral("2"), itemNo(k, 1), Decimal(100), Decimal(), std::nullopt},
                 {QStringLiteral("1"), QStringLiteral("2"), itemNo(k, 2), Decimal(100), Decimal(), std::nullopt}};
        receipts = {{receiptNo(k), 1}};
    };
    const auto save = [&] {
        if (!bill.save(head, lines, receipts))
            throw std::runtime_error(
                QStringLiteral("the bill was not saved: %1 %2").arg(bill.lastTag()).arg(prompts.shown.join(" / ")).toStdString());
    };
    bench::TimeSave(state, c.orv(), type, save, [&] { baseline.save(checking ? k : k + 1); }, [&] {
        checking = false;
        k = -2;
        // One committed save first, counted as the loop sends it (its set is not used again).
        bench::CountLoopStatements(state, c.orv(), type, save);
    });
}

}  // namespace

BENCHMARK(SaveWriteOffs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
