// Multi-party receipt slips saved through the slip object on a company with 100,000 slips stored:
// two lines, customer K1 paying 100 in cash and customer K2 50 into the bank, each making a bank
// document. Against the bare statements that write the same rows, prepared and run in one
// transaction. Only the save is timed; typing the slip in is not.
#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "SaveSupport.h"
#include "TestCompany.h"
#include "multi/SlipBill.h"
#include "posting/BankReaders.h"
#include "posting/ReceiptReaders.h"

using namespace qen;

namespace {

constexpr int kStored = 100000;
// The baseline's literals follow from this day: the counter masks with 2603 and the SBAC row of
// year 2026, month 3. Moving the day means changing them too, or the check finds different rows.
const QDate kDay(2026, 3, 10);

QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

void fill(test::TestCompany& c) {
    RegisterReceiptReaders();
    RegisterBankReaders();
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('1001', 'Cash', '0'), ('1002', 'Bank', '0')"));
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
    // The baseline repeats these links as literals (C1 with 1001, B1 with 1002, both in D1), so a
    // change here has to be made there as well.
    c.exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO) VALUES ('C1', 'Cash', '2', 'D1', '1001'), "
               "('B1', 'Bank', '1', 'D1', '1002')"));
    c.exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('K1', '1', 'Customer one', 'Cus1'), "
               "('K2', '1', 'Customer two', 'Cus2')"));
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID, XG_ID) VALUES ('RT', 'RTYYMMNNNN', 'N', 'N'), "
               "('BT', 'BTYYMMNNNN', 'N', 'N')"));
    // BareStatements::number only updates a counter and throws when its row is absent, so both
    // rows must exist beforehand. Starting from 0, the first numbers are RT26030001 and
    // BT26030001.
    c.exec(Sql("INSERT INTO BILN1 (PAT, SQ) VALUES ('RT2603NNNN', 0), ('BT2603NNNN', 0)"));
    bench::StoreRows(c.orv(), kStored, QStringLiteral("MF_QEN"), [](bench::BareStatements& bare, int i) {
        // The RS prefix keeps the stored slips apart from the RT numbers the saves take; i = 7
        // gives RS00000007.
        const QString no = QStringLiteral("RS%1").arg(i, 8, 10, QChar(u'0'));
        // The dates cycle through 800 days, from 2024-01-01 to 2026-03-10, so the last of them is
        // kDay itself.
        const QVariant day = at(QDate(2024, 1, 1).addDays(i % 800));
        const QVariant amount = Decimal(10 + i % 90).toVariant();
        bare.run(QStringLiteral("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, ISMULTCUS, DEP, AMTN, USR, CHK_MAN, CLS_DATE) "
                                "VALUES ('1', ?, ?, 'T', '0000', ?, 'ADMIN', 'ADMIN', ?)"),
                 {no, day, amount, day});
        bare.run(QStringLiteral("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BC, ISMULTCUS, CHK_MAN, IRP_ID, "
                                "CLS_ID) VALUES ('1', ?, 1, ?, 'K1', ?, 'T', 'ADMIN', 'F', 'F')"),
                 {no, day, amount});
    });
}

// The statements of one slip's save, written straight.
class Baseline {
public:
    explicit Baseline(QSqlDatabase db) : bare_(db) {}
    // Inside the check this transaction is nested in one that is rolled back; in the timed turns
    // its commit is real, and the rows and counters stay for the next turn.
    void save() {
        const QVariant date = at(kDay);
        Transaction tx(bare_.db());
        const QString no = bare_.number(QStringLiteral("RT2603NNNN"));
        // The cash document has to draw its number first, as its line comes first on the slip:
        // from a counter at 0, cash gets BT26030001 and bank BT26030002. Swapped, the rows would
        // no longer match the save's.
        const QString cash = bare_.number(QStringLiteral("BT2603NNNN")), bank = bare_.number(QStringLiteral("BT2603NNNN"));
        bare_.run(QStringLiteral("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, AMTN, USR, ISMULTCUS, AMTN_BC, AMTN_BB, PRT_SW, "
                                 "CHK_MAN, CLS_DATE) VALUES ('1', ?, ?, 150, 'ADMIN', 'T', 100, 50, 'N', 'ADMIN', ?)"),
                  {no, date, date});
        // Both lines go in one statement, four bound values each: slip number, date, document
        // number, date. The cash line fills CACC_NO, AMTN_BC and BC_NO, the bank line BACC_NO,
        // AMTN_BB and BB_NO; the other side's columns are NULL, which the check tells apart from
        // empty text.
        bare_.run(QStringLiteral("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, EXC_RTO, CACC_NO, AMTN_BC, BC_NO, BACC_NO, "
                                 "AMTN_BB, BB_NO, IRP_ID, USR, CHK_MAN, CLS_DATE, PRT_SW, ISMULTCUS, CLS_ID, INCLUDESON) VALUES "
                                 "('1', ?, 1, ?, 'K1', 1, 'C1', 100, ?, NULL, NULL, NULL, 'F', 'ADMIN', 'ADMIN', ?, 'N', 'T', 'F', "
                                 "'F'), ('1', ?, 2, ?, 'K2', 1, NULL, NULL, NULL, 'B1', 50, ?, 'F', 'ADMIN', 'ADMIN', ?, 'N', 'T', "
                                 "'F', 'F')"),
                  {no, date, cash, date, no, date, bank, date});
        const struct {
            // A reference to the local cash or bank above, which outlives the array.
            const QString& bbNo;
            const char* account;
            const char* accNo;
            const char* cus;
            int amount;
        } documents[] = {{cash, "C1", "1001", "K1", 100}, {bank, "B1", "1002", "K2", 50}};
        for (const auto& d : documents) {
            bare_.run(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BIL_NO, USR, OPN_ID, BACC_NO, DEP, ACC_NO, "
                                     "EXC_RTO, AMTN, PRT_SW, CHK_MAN, CLS_DATE) VALUES ('BT', ?, ?, ?, 'ADMIN', 'F', ?, 'D1', ?, "
                                     "1, ?, 'N', 'ADMIN', ?)"),
                      {d.bbNo, date, QStringLiteral("DR") + no, QLatin1String(d.account), QLatin1String(d.accNo), d.amount,
                       date});
            bare_.run(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, EXC_RTO, AMTN, DEP, CUS_NO) "
                                     "VALUES ('BT', ?, 1, '+', ?, 1, ?, NULL, ?)"),
                      {d.bbNo, date, d.amount, QLatin1String(d.cus)});
            // The first slip of the month inserts the account's row and later ones add to it:
            // after two slips C1 has grown by 200 and B1 by 100.
            bare_.run(QStringLiteral("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (2026, ?, 'D1', 3, "
                                     "'F', ?) ON CONFLICT (YEARS, BACC_NO, DEP, MONTHS, OPN_ID) DO UPDATE SET AMTN = ") +
                          bare_.dialect().plus(QStringLiteral("SBAC.AMTN"), QStringLiteral("excluded.AMTN")),
                      {QLatin1String(d.account), Decimal(d.amount).toVariant()});
        }
        tx.commit();
    }

private:
    // Kept for the life of the baseline, so each statement text is prepared once, during the
    // check, and the timed turns only bind and run it.
    bench::BareStatements bare_;
};

void SaveSlips(benchmark::State& state) {
    test::TestCompany c;
    fill(c);
    SlipBill bill(c.ctx(), QStringLiteral("1"));
    Baseline baseline(c.orv());
    ScriptedPrompter prompts;
    // Runs untimed before the baseline's turns too; the slip typed there is not saved, and the
    // next newSlip starts over.
    const auto type = [&] {
        bill.newSlip();
        bill.head().setValue(QStringLiteral("RP_DD"), at(kDay));
        bill.leaveDate();
        SlipTable& l = bill.lines();
        for (const auto& [cus, account, amount] : {std::tuple{"K1", "CACC_NO", 100}, std::tuple{"K2", "BACC_NO", 50}}) {
            l.append();
            l.setValue(QStringLiteral("CUS_NO"), QLatin1String(cus));
            if (!bill.leaveParty()) throw std::runtime_error("the party was refused");
            // The account column picks the rest of the line: CACC_NO takes C1 with the amount in
            // AMTN_BC, BACC_NO takes B1 with it in AMTN_BB.
            l.setValue(QLatin1String(account), QLatin1String(account) == u"CACC_NO" ? QStringLiteral("C1") : QStringLiteral("B1"));
            l.setValue(QLatin1String(account) == u"CACC_NO" ? QStringLiteral("AMTN_BC") : QStringLiteral("AMTN_BB"),
                       Decimal(amount).toVariant());
            l.post();
        }
    };
    const auto save = [&] {
        // A refused save must throw, or its time would count as that of a written slip; the
        // message carries the prompts shown.
        if (!bill.save()) throw std::runtime_error(("the slip was not saved: " + prompts.shown.join(" / ")).toStdString());
    };
    bench::TimeSave(state, c.orv(), type, save, [&] { baseline.save(); });
}

// Must stay above the BENCHMARK line: globals of one file are initialised in order, and the
// registration reads this value. Unset, zero or negative settings give 300.
const int saves = bench::SaveCount("QEN_SLIP_SAVES", 300);

}  // namespace

BENCHMARK(SaveSlips)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
