// Other expense bills saved through the bill object on a company with 100,000 bills stored: two
// lines of one supplier (freight 100 and rent 40, no tax), each making an open payable. Against
// the bare statements that write the same rows, prepared and run in one transaction. Only the
// save is timed; typing the bill in is not.
#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "SaveSupport.h"
#include "TestCompany.h"
#include "expense/ExpenseBill.h"
#include "expense/QenExpData.h"
#include "posting/IncomeExpenseReaders.h"

using namespace qen;

namespace {

constexpr int kStored = 100000;
// The day is also written out in literals that must change with it: the series EP2603NNNN and
// AP6310NNNN in fill() and Baseline, and year 2026, month 3 in the SARP row.
const QDate kDay(2026, 3, 10);

QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// Runs once, before the bill object is made. The stored bills go in last, in one transaction, with
// the planner's statistics gathered after its commit.
void fill(test::TestCompany& c) {
    RegisterIncomeExpenseReaders();
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('2209', 'Payable', '0'), ('6602', 'Other expense', '0')"));
    // Both items carry account 6602, which Baseline writes as ACC_NO in each of its expense lines.
    c.exec(Sql("INSERT INTO INDX1 (IDX1, NAME, ACC_NO) VALUES ('E1', 'Freight', '6602'), ('E2', 'Rent', '6602')"));
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
    c.exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S1', '2', 'Supplier one', 'Sup1')"));
    // The series of the bills and of their open items, in use already.
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID, XG_ID) VALUES ('EP', 'EPYYMMNNNN', 'N', 'N'), "
               "('AP', 'APYMDDNNNN', 'Y', NULL)"));
    // The patterns above, filled in for 10 March 2026: EPYYMMNNNN becomes EP2603NNNN, and
    // APYMDDNNNN, with one place each for year and month, becomes AP6310NNNN.
    c.exec(Sql("INSERT INTO BILN1 (PAT, SQ) VALUES ('EP2603NNNN', 0), ('AP6310NNNN', 0)"));
    QSqlDatabase db = c.orv();
    const Engine engine = Database::engineOf(db);
    Transaction t(db);
    bench::BareStatements bare(db);
    for (int i = 0; i < kStored; ++i) {
        // The ES prefix keeps stored numbers apart from the EP2603 series that the timed saves
        // draw on; i = 42 gives ES00000042.
        const QString no = QStringLiteral("ES%1").arg(i, 8, 10, QChar(u'0'));
        // 800 days with 125 bills each: remainder 0 is 2024-01-01 and remainder 799 is 2026-03-10,
        // the day of the timed bills.
        const QVariant day = at(QDate(2024, 1, 1).addDays(i % 800));
        const QVariant amount = Decimal(10 + i % 90).toVariant();
        bare.run(QStringLiteral("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, USR, CHK_MAN, CLS_DATE) VALUES ('EP', ?, ?, "
                                "'ADMIN', 'ADMIN', ?)"),
                 {no, day, day});
        bare.run(QStringLiteral("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, AMT) VALUES ('EP', ?, 1, 'E1', "
                                "'S1', ?)"),
                 {no, amount});
    }
    t.commit();
    Database::exec(db, Sql(engine == Engine::SQLite ? "ANALYZE" : "ANALYZE MF_EXP"));
}

// The statements of one bill's save, written straight.
class Baseline {
public:
    explicit Baseline(QSqlDatabase db) : bare_(db) {}
    // The bill's number is drawn first because each later payable and line refers to it. Each
    // payable's number is drawn before its line is written, since the line stores it in ARP_NO.
    void save() {
        const QVariant date = at(kDay);
        Transaction tx(bare_.db());
        const QString no = bare_.number(QStringLiteral("EP2603NNNN"));
        bare_.run(QStringLiteral("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID, DEP, USR, CHK_MAN, CLS_DATE, PRT_SW) "
                                 "VALUES ('EP', ?, ?, '2', '0000', 'ADMIN', 'ADMIN', ?, 'N')"),
                  {no, date, date});
        // The names end in a semicolon because they are bound as they stand to the payable's REM.
        const struct {
            const char* item;
            const char* name;
            int amount;
        } lines[] = {{"E1", "Freight;", 100}, {"E2", "Rent;", 40}};
        int itm = 0;
        for (const auto& l : lines) {
            const QString arpNo = bare_.number(QStringLiteral("AP6310NNNN"));
            const QVariant amount = Decimal(l.amount).toVariant();
            // The ++itm in this list numbers the payable's BIL_ITM, and the expense line below
            // reuses the value as its ITM, so this insert has to stay ahead of that one.
            bare_.run(QStringLiteral("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_ITM, BIL_DD, "
                                     "PAY_DD, REM, DEP, EXC_RTO, AMTN, AMTN_NET, AMTN_RCV, CLOSE_ID, TAX) VALUES ('2', "
                                     "'2', ?, 'S1', 'EP', ?, ?, ?, ?, ?, '0000', 1, ?, ?, 0, 'F', 0)"),
                      {arpNo, no, ++itm, date, date, QLatin1String(l.name), amount, amount});
            bare_.run(QStringLiteral("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, EXC_RTO, TAX_ID, AMT, AMTN_NET, "
                                     "TAX, ACC_NO, ARP_NO, SHARE_MTH, PAY_DAYS, INT_DAYS, CHK_DAYS, PAY_DD) VALUES ('EP', ?, "
                                     "?, ?, 'S1', 1, '1', ?, ?, 0, '6602', ?, '1', 0, 0, 0, ?)"),
                      {no, itm, QLatin1String(l.item), amount, amount, arpNo, date});
        }
        // The supplier's payables of the month.
        bare_.run(QStringLiteral("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_ARP) VALUES ('2', 2026, "
                                 "'S1', 3, '', ?) ON CONFLICT (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO) DO UPDATE SET "
                                 "AMTN_ARP = ") +
                      bare_.dialect().plus(QStringLiteral("SARP.AMTN_ARP"), QStringLiteral("excluded.AMTN_ARP")),
                  {Decimal(140).toVariant()});
        // The month's SARP row grows by 100 + 40 = 140 with each save: if none exists yet, the
        // first inserts 140 and the second raises it to 280.
        tx.commit();
    }

private:
    bench::BareStatements bare_;
};

void SaveExpenseBills(benchmark::State& state) {
    test::TestCompany c;
    fill(c);
    TQENEXPDATA data(c.ctx());
    ExpenseBill bill(c.ctx(), data, QStringLiteral("EP"));
    Baseline baseline(c.orv());
    ScriptedPrompter prompts;
    // Prepares a fresh bill for one save. Each line is posted before the next is appended.
    const auto type = [&] {
        bill.newBill();
        bill.head().setValue(QStringLiteral("EP_DD"), at(kDay));
        bill.leaveDate();
        for (const auto& [item, amount] : {std::pair{"E1", 100}, std::pair{"E2", 40}}) {
            bill.appendLine();
            DataSet& l = bill.lines();
            l.setValue(QStringLiteral("IDX_NO"), QLatin1String(item));
            l.setValue(QStringLiteral("CUS_NO"), QStringLiteral("S1"));
            l.setValue(QStringLiteral("AMT"), Decimal(amount).toVariant());
            l.post();
        }
    };
    // A refused save throws, with the prompts shown so far in the message, so that it can't be
    // counted as a quick one.
    const auto save = [&] {
        if (!bill.save()) throw std::runtime_error(("the bill was not saved: " + prompts.shown.join(" / ")).toStdString());
    };
    const auto bare = [&] { baseline.save(); };
    // Timing starts only if this check passes. The typing step comes before the two saves here but
    // last in PairedSaves.
    if (!bench::SameWrites(state, c.orv(), type, save, bare)) return;
    bench::PairedSaves(state, c.orv(), save, bare, type);
}

// Has to be defined above the BENCHMARK line: both are initialized at start-up in the order they
// appear, and the registration reads this value.
const int saves = bench::SaveCount("QEN_EXPENSE_SAVES", 300);

}  // namespace

// A fixed iteration count keeps the library from choosing its own, so the number of bills added
// during the run is known beforehand.
BENCHMARK(SaveExpenseBills)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
