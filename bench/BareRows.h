#pragma once
// The baseline of a detail report: the one bare SELECT of the same rows, read into memory through
// Qt SQL, and the check that the report shows those rows.

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVector>
#include <functional>
#include <malloc.h>

#include "BenchSupport.h"
#include "DataSet.h"
#include "Database.h"
#include "Decimal.h"

namespace qen::bench {

// Every row of `sql` with every value as the driver gives it.
inline QVector<QVariantList> ReadRows(QSqlDatabase db, const Sql& sql) {
    QSqlQuery q = Database::exec(db, sql);
    const int columns = q.record().count();
    QVector<QVariantList> rows;
    while (q.next()) {
        QVariantList r;
        r.reserve(columns);
        for (int c = 0; c < columns; ++c) r.push_back(q.value(c));
        rows.push_back(std::move(r));
    }
    return rows;
}

// One value compared: a number of the result against the bare one exactly, a text trimmed.
struct RowField {
    const char* field;  // of the result table
    int column;         // of the bare rows
    bool number = false;
};

// Whether the rows of `result` that `detail` keeps are the bare rows, in order, field by field;
// the first difference in `why` otherwise.
inline bool SameRows(DataSet& result, const std::function<bool(DataSet&)>& detail, const QVector<QVariantList>& bare,
                     const QVector<RowField>& fields, QString* why) {
    QVector<int> index;
    for (const RowField& f : fields) index << result.fieldIndex(QLatin1String(f.field));
    qsizetype at = 0;
    for (result.first(); !result.eof(); result.next()) {
        if (!detail(result)) continue;
        if (at >= bare.size()) {
            *why = QStringLiteral("the report has more rows than the bare select (%1)").arg(bare.size());
            return false;
        }
        for (int k = 0; k < fields.size(); ++k) {
            const QVariant shown = result.value(index[k]), want = bare[at].value(fields[k].column);
            const bool same = fields[k].number ? Decimal::fromVariant(shown) == Decimal::fromStored(want)
                                               : shown.toString().trimmed() == want.toString().trimmed();
            if (!same) {
                *why = QStringLiteral("row %1, %2: the report shows '%3', the bare select '%4'")
                           .arg(at)
                           .arg(QLatin1String(fields[k].field), shown.toString(), want.toString());
                return false;
            }
        }
        ++at;
    }
    if (at != bare.size()) {
        *why = QStringLiteral("the report has %1 rows, the bare select %2").arg(at).arg(bare.size());
        return false;
    }
    return true;
}

// kB resident once malloc has given back what it keeps free: before a report is made and after,
// what its result holds.
inline double ResidentKb() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble();
    return 0;
}

// Runs `run` once alone and counts what its result `t` holds a row (row_bytes), then times it
// against reading the bare rows of `bare` into `expected`, in turn.
inline void PairedWithBareRows(benchmark::State& state, const std::function<void()>& run, DataSet& t, QSqlDatabase db,
                               const Sql& bare, QVector<QVariantList>& expected) {
    const double before = ResidentKb();
    run();
    state.counters["row_bytes"] = t.recordCount() > 0 ? (ResidentKb() - before) * 1024 / t.recordCount() : 0;
    Paired(state, run, [&] { expected = ReadRows(db, bare); });
}

}  // namespace qen::bench
