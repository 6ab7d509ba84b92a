#pragma once
// The round-trip check of bills that post: snapshots of the posting tables, balances rebuilt from
// the stored bills with plain SQL, and a seeded random driver that saves, edits and deletes bills
// of one kind and checks, after every step, that the postings equal the rebuild and, at the end
// of a run, that every table is back where it started. A bill kind plugs in with a description
// of its tables and rebuilds and the operations of its driver.
//
// A failing run names its seed; QEN_ROUNDTRIP_SEED=n runs that one seed again, QEN_ROUNDTRIP_STEPS
// changes the steps per seed, QEN_ROUNDTRIP_ENABLE=all (or a comma-separated list of names) brings
// back operations and rules left out for a known fault, and QEN_ROUNDTRIP_LOG=1 prints the steps
// of every seed.

#include <QSqlDatabase>
#include <gtest/gtest.h>
#include <QStringList>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "Decimal.h"
#include "Sql.h"

namespace qen::test {

// A table the snapshot holds. In a balance table a row whose amounts (numeric columns other than
// the keys) are all zero counts as no row; everywhere NULL and zero, NULL and empty text are alike.
struct RoundTripTable {
    QString name;
    bool balance = false;
    QStringList keys;    // balance tables: the key columns
    QStringList ignore;  // columns left out of the comparison
};

// Postings against what the stored bills say they must be. `posted` gives the key columns first,
// then the amounts; each of `parts` (one per kind of bill that posts there) gives the same
// columns, except that a column named in `monthKeys` is a date standing for two keys, its calendar
// year and month. Rows with one key are summed; amounts are compared exactly (to the columns' 8
// decimals), and a key whose amounts are all zero counts as missing.
struct RoundTripRebuild {
    QString name;
    Sql posted;
    int keys = 0;  // key columns of `posted`
    std::set<int> monthKeys;
    std::vector<Sql> parts;
};

// A rule every state keeps: the select gives the rows that break it. `leftOut` names the known
// fault that keeps it out of the check. A joint rule is one that each bill kind states of its own
// rows (a voucher has its bill): where several kinds post, a row breaks it only when it breaks
// every kind's select.
struct RoundTripRule {
    QString name;
    Sql violations;
    QString leftOut;
    bool joint = false;
};

// What a bill kind posts to.
struct RoundTripTables {
    std::vector<RoundTripTable> tables;
    std::vector<RoundTripRebuild> rebuilds;
    std::vector<RoundTripRule> rules;
    // Adds the other's tables, rules and rebuilds; a table of the same name leaves out the other's
    // columns too, a rebuild of the same name gets its parts and a joint rule of the same name
    // keeps the rows that break both.
    RoundTripTables& operator+=(const RoundTripTables& o);
    RoundTripRebuild& rebuild(const QString& name);
};

// The month totals (`sbac`, approved rows) and documents of the cash and bank of the TF_QEN rows T
// that `rows` picks, a receipt's documents named `receiptKind` and the row's number, a payment's
// `paymentKind`.
void AddCashAndBankRebuilds(RoundTripRebuild& sbac, RoundTripRebuild& documents, const QString& receiptKind,
                            const QString& paymentKind, const QString& rows, const QString& approved);

// The shared posting tables (balances, items, bank book, notes, vouchers, approvals).
RoundTripTables PostingRoundTripTables();
// The receipt tables with the rebuilds of SARP, MF_ARP, SBAC, MF_BAC, MF_CHK and the advance bills
// from them: what receipts, payments, automatic receipts and advance bills post.
RoundTripTables ReceiptRoundTripTables();

using RoundTripSnapshot = std::map<QString, QStringList>;  // table: its rows, sorted
RoundTripSnapshot TakeRoundTripSnapshot(QSqlDatabase db, const std::vector<RoundTripTable>& tables);
// The rows that differ, table by table; empty when the two are alike.
QString DiffRoundTripSnapshots(const RoundTripSnapshot& before, const RoundTripSnapshot& after);
// The rebuilds that disagree and the rules that are broken; empty when all hold.
QString CheckRoundTripRebuilds(QSqlDatabase db, const RoundTripTables& tables);

// Whether the operation or rule `name`, left out for a known fault, is brought back.
bool RoundTripEnabled(const QString& name);

// The random choices of one run.
class RoundTripRandom {
public:
    explicit RoundTripRandom(quint64 seed) : gen_(seed) {}
    int below(int n) { return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(gen_)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& v) { return v.at(size_t(below(int(v.size())))); }
    // A whole number of cents between lo and hi.
    Decimal cents(int lo, int hi) { return Decimal(lo * 100 + below((hi - lo) * 100 + 1)) / Decimal(100); }

private:
    std::mt19937_64 gen_;
};

// One kind of step. `run` does it and says what it did in `log` (one line); a step that finds
// nothing to do returns false. `leftOut` names the known fault that keeps it out of the mix.
struct RoundTripOp {
    QString name;
    int weight = 1;
    std::function<bool(RoundTripRandom&, QString& log)> run;
    QString leftOut;
};

struct RoundTripDriver {
    QString kind;
    RoundTripTables tables;
    std::vector<RoundTripOp> ops;
    std::function<void()> start;                 // before each seed: forget the bills of the last one
    std::function<void(QString& log)> clearAll;  // removes every bill still standing
    QSqlDatabase db;
};

// Runs `steps` steps for each seed (or the one seed of QEN_ROUNDTRIP_SEED). The failure names the
// kind, the seed, the step and the steps that led there.
::testing::AssertionResult RunRoundTrip(RoundTripDriver& driver, const std::vector<quint64>& seeds, int steps);

}  // namespace qen::test
