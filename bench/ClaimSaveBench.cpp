// Expense claims saved through the claim object on a company with 100,000 claims stored: two
// lines (travel 300, meals 120) of a claimant of a department. Against the bare statements that
// write the same rows, prepared and run in one transaction. Only the save is timed; typing the
// claim in is not.
#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "SaveSupport.h"
#include "TestCompany.h"
#include "expense/ExpenseClaim.h"

using namespace qen;

namespace {

constexpr int kStored = 100000;
// The day lies in March 2026, the month named in the counter pattern BX2603NNNN that fill() and
// Baseline write out; a day in another month needs both changed.
const QDate kDay(2026, 3, 10);

QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// Writes the master rows that the typed claim refers to (accounts, department, claimant, number
// series) and then the stored claims, each with one line.
void fill(test::TestCompany& c) {
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, DC, CLS) VALUES ('6601', 'Travel', 'D', '0'), ('6602', 'Meals', 'D', "
               "'0'), ('66', 'Expenses', 'D', '1')"));
    c.exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
    c.exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Claimant')"));
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID, XG_ID) VALUES ('BX', 'BXYYMMNNNN', 'N', 'N')"));
    // The month's counter is present at 0 before either side saves. The stored claims are numbered
    // BS..., so they cannot collide with the BX numbers taken later.
    c.exec(Sql("INSERT INTO BILN1 (PAT, SQ) VALUES ('BX2603NNNN', 0)"));
    QSqlDatabase db = c.orv();
    const Engine engine = Database::engineOf(db);
    Transaction t(db);
    bench::BareStatements bare(db);
    // Dates run over 800 days from 2024-01-01, so i = 799 falls on 2026-03-10, the day of the
    // timed claims. Amounts run from 10 to 99.
    for (int i = 0; i < kStored; ++i) {
        const QString no = QStringLiteral("BS%1").arg(i, 8, 10, QChar(u'0'));
        const QVariant day = at(QDate(2024, 1, 1).addDays(i % 800));
        const QVariant amount = Decimal(10 + i % 90).toVariant();
        bare.run(QStringLiteral("INSERT INTO MF_BX (BX_NO, BX_DD, DEP, USR_NO, USR, CHK_MAN, CLS_DATE, PRT_SW) VALUES (?, ?, "
                                "'D1', 'SM1', 'ADMIN', 'ADMIN', ?, 'N')"),
                 {no, day, day});
        bare.run(QStringLiteral("INSERT INTO TF_BX (BX_NO, ITM, BX_DD, ACC_NO, AMT, AMTN, BX_ITM) VALUES (?, 1, ?, '6601', ?, "
                                "?, 1)"),
                 {no, day, amount, amount});
    }
    t.commit();
    // Gathered after the commit, once the stored claims are in place: for the whole database on
    // SQLite, for the header table alone on PostgreSQL.
    Database::exec(db, Sql(engine == Engine::SQLite ? "ANALYZE" : "ANALYZE MF_BX"));
}

// The statements of one claim's save, written straight.
class Baseline {
public:
    explicit Baseline(QSqlDatabase db) : bare_(db) {}
    // The number, the header and both lines share one transaction, and the commit comes last, so
    // an exception on the way leaves it uncommitted. The values must stay equal to what `type`
    // enters in SaveClaims, or the two sides no longer write the same claim.
    void save() {
        Transaction tx(bare_.db());
        const QVariant date = at(kDay);
        const QString no = bare_.number(QStringLiteral("BX2603NNNN"));
        bare_.run(QStringLiteral("INSERT INTO MF_BX (BX_NO, BX_DD, DEP, USR_NO, PRT_SW, USR, CHK_MAN, CLS_DATE, EXC_RTO, "
                                 "CLS_ID) VALUES (?, ?, 'D1', 'SM1', 'N', 'ADMIN', 'ADMIN', ?, 1, 'F')"),
                  {no, date, date});
        int itm = 0;
        for (const auto& [account, amount] : {std::pair{"6601", 300}, std::pair{"6602", 120}}) {
            ++itm;
            const QVariant a = Decimal(amount).toVariant();
            bare_.run(QStringLiteral("INSERT INTO TF_BX (BX_NO, ITM, ACC_NO, AMT, AMTN, AMT_SH, AMTN_SH, BX_ITM, BX_AMT) "
                                     "VALUES (?, ?, ?, ?, ?, 0, 0, ?, 0)"),
                      {no, itm, QLatin1String(account), a, a, itm});
        }
        tx.commit();
    }

private:
    bench::BareStatements bare_;
};

void SaveClaims(benchmark::State& state) {
    test::TestCompany c;
    fill(c);
    ExpenseClaim claim(c.ctx());
    Baseline baseline(c.orv());
    ScriptedPrompter prompts;
    // Enters a new claim without saving it. The date is set and left before the other head fields,
    // and each line is posted before the next is appended.
    const auto type = [&] {
        claim.newClaim();
        claim.head().setValue(QStringLiteral("BX_DD"), at(kDay));
        claim.leaveDate();
        claim.head().setValue(QStringLiteral("DEP"), QStringLiteral("D1"));
        claim.head().setValue(QStringLiteral("USR_NO"), QStringLiteral("SM1"));
        for (const auto& [account, amount] : {std::pair{"6601", 300}, std::pair{"6602", 120}}) {
            auto& l = claim.lines();
            l.append();
            l.setValue(QStringLiteral("ACC_NO"), QLatin1String(account));
            l.setValue(QStringLiteral("AMT"), Decimal(amount).toVariant());
            l.post();
        }
    };
    const auto save = [&] {
        // A refused save becomes an exception carrying the prompts shown, so that it is not timed
        // as a very quick save.
        if (!claim.save()) throw std::runtime_error(("the claim was not saved: " + prompts.shown.join(" / ")).toStdString());
    };
    const auto bare = [&] { baseline.save(); };
    // The order matters: the writes of both sides are compared first, and nothing is counted or
    // timed unless they pass. `type` is handed over apart from `save`, which keeps the typing out
    // of the timed part.
    if (!bench::SameWrites(state, c.orv(), type, save, bare)) return;
    bench::CountLoopStatements(state, c.orv(), type, save);
    bench::PairedSaves(state, c.orv(), save, bare, type);
}

// Stands above the BENCHMARK line because objects of one source file are initialised in order, and
// that line reads the value.
const int saves = bench::SaveCount("QEN_CLAIM_SAVES", 300);

}  // namespace

BENCHMARK(SaveClaims)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
