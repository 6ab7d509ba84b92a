// Deposit/withdrawal and transfer documents saved through the document object on a company with
// 100,000 documents stored. A deposit of two lines (500 in, 200 out) on the bank account; a
// transfer of 1,000 from the bank account to the cash account. Against the bare statements that
// write the same rows: the head, the lines, the monthly totals and the number counter, prepared
// and run in one transaction. Only the save is timed; typing the document in is not.
#include <QSqlError>
#include <QSqlQuery>

#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "SaveSupport.h"
#include "TestCompany.h"
#include "bank/BankDocument.h"
#include "bank/QenOutBankData.h"

using namespace qen;

namespace {

constexpr int kStored = 100000;
// The baseline repeats this date as literals: the 2603 in the number patterns, and year 2026 and
// month 3 in total(). Change them together, or the two sides write to different months.
const QDate kDay(2026, 3, 10);

QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// Must run before the document is created and typed, since it supplies the accounts, the number
// patterns and the user's rights. It writes no SBAC rows, so the monthly totals do not yet reflect
// the stored documents.
void fill(test::TestCompany& c) {
    // The clerk holds every right on the documents.
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('1001', 'Cash', '0'), ('1002', 'Bank', '0'), "
               "('6601', 'Fees', '0'), ('6602', 'Travel', '0')"));
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
    // Bank account B1 belongs to ledger account 1002 and cash account C1 to 1001. The baseline
    // writes these pairs as literals, so they must stay in step.
    c.exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO) VALUES ('C1', 'Cash', '2', 'D1', '1001'), "
               "('B1', 'Bank', '1', 'D1', '1002')"));
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID, XG_ID) VALUES ('BT', 'BTYYMMNNNN', 'N', 'N'), "
               "('BM', 'BMYYMMNNNN', 'N', 'N')"));
    // The counters for March 2026 start at 0 under the same keys that Baseline passes to number().
    c.exec(Sql("INSERT INTO BILN1 (PAT, SQ) VALUES ('BT2603NNNN', 0), ('BM2603NNNN', 0)"));
    QSqlDatabase db = c.orv();
    const Engine engine = Database::engineOf(db);
    // One transaction covers all 200,000 inserts (a head and a line per document); otherwise each
    // insert would commit by itself and the fill would take far longer.
    Transaction t(db);
    bench::BareStatements bare(db);
    for (int i = 0; i < kStored; ++i) {
        // The BS prefix keeps the stored numbers, BS00000000 to BS00099999, apart from the BT and
        // BM numbers drawn during the run.
        const QString no = QStringLiteral("BS%1").arg(i, 8, 10, QChar(u'0'));
        // The dates cycle through 800 days, from 2024-01-01 up to 2026-03-10, which is kDay
        // itself.
        const QVariant day = at(QDate(2024, 1, 1).addDays(i % 800));
        const QVariant amount = Decimal(10 + i % 90).toVariant();
        bare.run(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, DEP, ACC_NO, AMTN, OPN_ID, USR, CHK_MAN, "
                                "CLS_DATE, PRT_SW) VALUES ('BT', ?, ?, ?, 'D1', ?, ?, 'F', 'ADMIN', 'ADMIN', ?, 'N')"),
                 {no, day, i % 2 ? QStringLiteral("C1") : QStringLiteral("B1"),
                  i % 2 ? QStringLiteral("1001") : QStringLiteral("1002"), amount, day});
        bare.run(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, ACC_NO, AMTN) VALUES "
                                "('BT', ?, 1, '+', ?, '6601', ?)"),
                 {no, day, amount});
    }
    t.commit();
    Database::exec(db, Sql(engine == Engine::SQLite ? "ANALYZE" : "ANALYZE MF_BAC"));
}

// The statements of one document's save, written straight.
class Baseline {
public:
    explicit Baseline(QSqlDatabase db) : bare_(db) {}
    void deposit() {
        const QVariant date = at(kDay);
        Transaction tx(bare_.db());
        // The number is drawn inside the transaction, so the counter and the rows that use it are
        // committed together.
        const QString no = bare_.number(QStringLiteral("BT2603NNNN"));
        bare_.run(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, DEP, ACC_NO, EXC_RTO, AMTN, OPN_ID, "
                                 "USR, CHK_MAN, CLS_DATE, PRT_SW) VALUES ('BT', ?, ?, 'B1', 'D1', '1002', 1, 300, 'F', "
                                 "'ADMIN', 'ADMIN', ?, 'N')"),
                  {no, date, date});
        // The signed lines must add up to the head's amount and the monthly total: 500 in less 200
        // out is the 300 written in both places.
        const struct {
            const char* add;
            const char* account;
            int amount;
        } lines[] = {{"+", "6601", 500}, {"-", "6602", 200}};
        int itm = 0;
        for (const auto& l : lines)
            bare_.run(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, DEP, EXC_RTO, ACC_NO, AMTN) "
                                     "VALUES ('BT', ?, ?, ?, ?, '0000', 1, ?, ?)"),
                      {no, ++itm, QLatin1String(l.add), date, QLatin1String(l.account), Decimal(l.amount).toVariant()});
        total(QStringLiteral("B1"), Decimal(300));
        tx.commit();
    }
    void transfer() {
        const QVariant date = at(kDay);
        Transaction tx(bare_.db());
        const QString no = bare_.number(QStringLiteral("BM2603NNNN"));
        bare_.run(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, DEP, ACC_NO, EXC_RTO, AMTN, USR, "
                                 "CHK_MAN, CLS_DATE, PRT_SW) VALUES ('BM', ?, ?, 'B1', 'D1', '1002', 1, 1000, 'ADMIN', "
                                 "'ADMIN', ?, 'N')"),
                  {no, date, date});
        bare_.run(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, BACC_NO, DEP, EXC_RTO, ACC_NO, "
                                 "AMTN) VALUES ('BM', ?, 1, '-', ?, 'C1', 'D1', 1, '1001', 1000)"),
                  {no, date});
        // A transfer moves two totals, 1,000 off B1 and 1,000 onto C1, so together they stay
        // unchanged.
        total(QStringLiteral("B1"), Decimal(-1000));
        total(QStringLiteral("C1"), Decimal(1000));
        tx.commit();
    }

private:
    // The first call for an account inserts the month's row and later ones add to it: two deposits
    // leave 300, then 600. The ON CONFLICT clause needs a unique key over exactly the five listed
    // columns.
    void total(const QString& account, const Decimal& amount) {
        bare_.run(QStringLiteral("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (2026, ?, 'D1', 3, "
                                 "'F', ?) ON CONFLICT (YEARS, BACC_NO, DEP, MONTHS, OPN_ID) DO UPDATE SET AMTN = ") +
                      bare_.dialect().plus(QStringLiteral("SBAC.AMTN"), QStringLiteral("excluded.AMTN")),
                  {account, amount.toVariant()});
    }
    bench::BareStatements bare_;
};

// Each call fills a company of its own, so deposits and transfers do not see each other's rows.
// The company is declared first because the data, the document and the baseline work on it and
// must be destroyed before it.
void SaveKind(benchmark::State& state, const QString& kind) {
    test::TestCompany c;
    fill(c);
    TQenOutBankData data(c.ctx());
    BankDocument doc(c.ctx(), data, kind);
    Baseline baseline(c.orv());
    ScriptedPrompter prompts;
    // Values are set in code, so the leave handlers are called by hand, each after its field has
    // its value. The date goes in before the bank account, and the lines come last.
    const auto type = [&] {
        doc.newDocument();
        doc.head().setValue(QStringLiteral("BB_DD"), at(kDay));
        doc.leaveDate();
        doc.head().setValue(QStringLiteral("BACC_NO"), QStringLiteral("B1"));
        doc.leaveAccount({});
        DataSet& l = doc.lines();
        if (doc.transfer()) {
            doc.head().setValue(QStringLiteral("AMTN"), Decimal(1000).toVariant());
            l.append();
            l.setValue(QStringLiteral("BACC_NO"), QStringLiteral("C1"));
            doc.leaveLineCell(QStringLiteral("BACC_NO"), QVariant());
            l.setValue(QStringLiteral("AMTN"), Decimal(1000).toVariant());
            l.post();
            return;
        }
        // Each line is appended, filled and posted before the next one; the accounts and amounts
        // mirror those in Baseline::deposit().
        for (const auto& [add, account, amount] : {std::tuple{"+", "6601", 500}, std::tuple{"-", "6602", 200}}) {
            l.append();
            l.setValue(QStringLiteral("ADD_ID"), QLatin1String(add));
            l.setValue(QStringLiteral("ACC_NO"), QLatin1String(account));
            l.setValue(QStringLiteral("AMTN"), Decimal(amount).toVariant());
            l.post();
        }
    };
    const auto save = [&] {
        // A refused save throws, so that a failed run is not timed as a fast one; the text carries
        // the messages the prompter collected.
        if (!doc.save()) throw std::runtime_error(("the document was not saved: " + prompts.shown.join(" / ")).toStdString());
    };
    const auto bare = [&] { doc.transfer() ? baseline.transfer() : baseline.deposit(); };
    // Timing starts only if this check passes. A change to what the document writes therefore has
    // to be matched in Baseline.
    if (!bench::SameWrites(state, c.orv(), type, save, bare)) return;
    bench::CountLoopStatements(state, c.orv(), type, save);
    // Typing is handed over as a separate step from saving, which lets it stay out of the measured
    // time.
    bench::PairedSaves(state, c.orv(), save, bare, type);
}

void SaveDeposits(benchmark::State& state) { SaveKind(state, QStringLiteral("BT")); }
void SaveTransfers(benchmark::State& state) { SaveKind(state, QStringLiteral("BM")); }

// Has to stand above the BENCHMARK lines: globals of one source file are initialised in order, and
// those registrations read this value.
const int saves = bench::SaveCount("QEN_BANK_SAVES", 300);

}  // namespace

BENCHMARK(SaveDeposits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
BENCHMARK(SaveTransfers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
