#pragma once
// What a bill save writes, for the bill-save benches: their baseline must write the same rows as
// the save (every counter included), and the bench stops with the differences when it does not.
// Both sides run on the bench's own company inside a transaction that is rolled back, so they
// start from the same rows and take the same numbers.

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "BenchSupport.h"
#include "Database.h"
#include "Decimal.h"

namespace qen::bench {

// The number of saves a bench runs: the environment variable's, or `byDefault`.
inline int SaveCount(const char* variable, int byDefault) {
    const int n = qEnvironmentVariableIntValue(variable);
    return n > 0 ? n : byDefault;
}

// The tables the logged statements write to.
inline QStringList WrittenTables(const QStringList& statements) {
    static const QRegularExpression write(
        QStringLiteral(R"((?:\bINSERT\s+INTO|\bDELETE\s+FROM|^\s*UPDATE|\bUPDATE(?=\s+\w+\s+SET\b))\s+(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> tables;
    for (const QString& s : statements)
        for (auto it = write.globalMatch(s); it.hasNext();) tables.insert(it.next().captured(1).toUpper());
    QStringList out(tables.begin(), tables.end());
    out.sort();
    return out;
}

// The bare statements of a baseline: each text prepared once, its values bound as the database
// layer binds them, each run logged for the check.
class BareStatements {
public:
    explicit BareStatements(QSqlDatabase db) : db_(db), engine_(Database::engineOf(db)) {}
    Dialect dialect() const { return Dialect(engine_); }
    QSqlDatabase db() const { return db_; }
    // Runs the statement; its rows (of a RETURNING) are the caller's until the next run.
    QSqlQuery& run(const QString& text, const QVariantList& values = {}) {
        std::unique_ptr<QSqlQuery>& q = prepared_[text];
        if (!q) {
            q = std::make_unique<QSqlQuery>(db_);
            if (!q->prepare(text)) Database::raise(q->lastError(), text);
        }
        StatementLog::record(db_, text, values);
        for (int v = 0; v < values.size(); ++v) q->bindValue(v, Database::bindable(values[v], engine_));
        if (!q->exec()) Database::raise(q->lastError(), text);
        return *q;
    }
    // The next number of a counter mask ("BT2603NNNN"), the counter advanced in one statement.
    QString number(const QString& mask) {
        QSqlQuery& q = run(QStringLiteral("UPDATE BILN1 SET SQ = SQ + 1 WHERE PAT = ? RETURNING SQ"), {mask});
        if (!q.next()) throw DbError(QStringLiteral("no counter row for ") + mask);
        const qint64 sq = q.value(0).toLongLong();
        q.finish();
        const int digits = int(mask.size() - QString(mask).remove(u'N').size());
        return mask.left(mask.size() - digits) + QStringLiteral("%1").arg(sq, digits, 10, QChar(u'0'));
    }

private:
    QSqlDatabase db_;
    Engine engine_;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
};

// Every row of the tables as "TABLE|value|value...", sorted.
inline QStringList TableRows(QSqlDatabase db, const QStringList& tables) {
    QStringList rows;
    for (const QString& t : tables) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT * FROM ") + t)) Database::raise(q.lastError(), q.lastQuery());
        const int n = q.record().count();
        while (q.next()) {
            QString row = t;
            for (int i = 0; i < n; ++i) row += u'|' + (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << row;
        }
    }
    rows.sort();
    return rows;
}

// The rows in `a` and not in `b`, counted as a multiset; both sorted.
inline QStringList RowsNotIn(const QStringList& a, const QStringList& b) {
    QStringList out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

struct Writes {
    QStringList tables;      // written to
    QStringList statements;  // all that were sent, transaction statements included
    QStringList values;      // the values bound to each
    QStringList gone;        // rows deleted or changed, as they were
    QStringList added;       // rows inserted or changed, as they are
};

// What `work` sends and writes, in a transaction rolled back afterwards (work runs twice, each
// time after `prepare`, whose statements do not count).
inline Writes WritesOf(QSqlDatabase db, const std::function<void()>& prepare, const std::function<void()>& work,
                       const QStringList& alsoTables = {}) {
    Writes w;
    {
        Transaction t(db);
        if (prepare) prepare();
        StatementLog log;
        work();
        w.tables = WrittenTables(log.texts(db.connectionName()));
    }
    for (const QString& t : alsoTables)
        if (!w.tables.contains(t)) w.tables << t;
    w.tables.sort();
    Transaction t(db);
    if (prepare) prepare();
    const QStringList before = TableRows(db, w.tables);
    // The statements of a second save, as the bench's loop sends them.
    StatementLog log;
    work();
    for (const StatementLog::Entry& e : log.entries()) {
        if (e.connection != db.connectionName()) continue;
        QStringList values;
        for (const QVariant& v : e.values)
            values << (v.isNull() ? QStringLiteral("<null>")
                       : v.metaType() == QMetaType::fromType<Decimal>() ? Decimal::fromVariant(v).toString()
                                                                        : v.toString());
        w.statements << e.text;
        w.values << values.join(QStringLiteral(" | "));
    }
    const QStringList after = TableRows(db, w.tables);
    w.gone = RowsNotIn(before, after);
    w.added = RowsNotIn(after, before);
    return w;
}

// What a save sends, counted as in the bench's loop: the check's transaction makes the save's
// own a savepoint (qen_sp1), which is left out with the check's BEGIN and ROLLBACK; the save's
// inner savepoints count. `afterCommit` counts what comes after the save's commit.
struct StatementCount {
    int total = 0, afterCommit = 0;
};
inline StatementCount CountStatements(const QStringList& statements) {
    static const QRegularExpression own(
        QStringLiteral(R"(^\s*(BEGIN|COMMIT|ROLLBACK|SAVEPOINT qen_sp1|RELEASE SAVEPOINT qen_sp1|ROLLBACK TO SAVEPOINT qen_sp1)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    StatementCount n;
    bool committed = false;
    for (const QString& s : statements) {
        if (own.match(s).hasMatch()) {
            if (s.contains(QLatin1String("RELEASE"))) committed = true;
            continue;
        }
        ++n.total;
        if (committed) ++n.afterCommit;
    }
    return n;
}

// Checks that `baseline` writes the rows `project` writes, each after `prepare` (the untimed work
// before a save: the bill typed in); on a difference the state stops with it and false comes
// back. Counters: `statements` (of them `after_commit`) and `baseline_statements`, what each
// sends; QEN_BENCH_STATEMENTS=1 prints the save's statements (2: with their values).
inline bool SameWrites(benchmark::State& state, QSqlDatabase db, const std::function<void()>& prepare,
                       const std::function<void()>& project, const std::function<void()>& baseline) {
    Writes p, b;
    try {
        p = WritesOf(db, prepare, project);
        b = WritesOf(db, prepare, baseline, p.tables);
        if (b.tables != p.tables) p = WritesOf(db, prepare, project, b.tables);
    } catch (const std::exception& e) {
        state.SkipWithError((QStringLiteral("the check of the written rows failed: ") + QString::fromUtf8(e.what()))
                                .toStdString()
                                .c_str());
        return false;
    }
    if (qEnvironmentVariableIntValue("QEN_BENCH_STATEMENTS") > 0) {
        fprintf(stderr, "-- the save: %lld statements\n", (long long)p.statements.size());
        for (int i = 0; i < p.statements.size(); ++i) {
            fprintf(stderr, "   %s\n", qPrintable(p.statements[i].simplified()));
            if (qEnvironmentVariableIntValue("QEN_BENCH_STATEMENTS") > 1 && !p.values[i].isEmpty())
                fprintf(stderr, "      [%s]\n", qPrintable(p.values[i]));
        }
    }
    const StatementCount n = CountStatements(p.statements);
    state.counters["statements"] = n.total;
    state.counters["after_commit"] = n.afterCommit;
    state.counters["baseline_statements"] = CountStatements(b.statements).total;
    if (p.gone.isEmpty() && p.added.isEmpty()) {
        state.SkipWithError("the save wrote nothing");
        return false;
    }
    if (p.gone == b.gone && p.added == b.added) return true;
    QString why = QStringLiteral("the baseline does not write the rows the save writes.");
    const auto list = [&why](const char* what, const QStringList& rows) {
        for (const QString& r : rows) why += QStringLiteral("\n  %1 %2").arg(QLatin1String(what), r);
    };
    list("only the save removes:", RowsNotIn(p.gone, b.gone));
    list("only the baseline removes:", RowsNotIn(b.gone, p.gone));
    list("only the save writes:", RowsNotIn(p.added, b.added));
    list("only the baseline writes:", RowsNotIn(b.added, p.added));
    fprintf(stderr, "%s\n", qPrintable(why));
    state.SkipWithError("the baseline does not write the rows the save writes (listed above)");
    return false;
}

// One save as the timed loop runs it (after `prepare`, in its own transaction, committed), its
// statements logged: counter loop_statements, of them loop_after_commit after its COMMIT. The
// check of SameWrites runs inside a transaction of its own, which hides what a save reads again
// once its transaction is over. QEN_BENCH_STATEMENTS=1 prints them.
inline void CountLoopStatements(benchmark::State& state, QSqlDatabase db, const std::function<void()>& prepare,
                                const std::function<void()>& work) {
    QStringList sent;
    try {
        if (prepare) prepare();
        StatementLog log;
        work();
        sent = log.texts(db.connectionName());
    } catch (const std::exception& e) {
        state.SkipWithError((QStringLiteral("the counted save failed: ") + QString::fromUtf8(e.what())).toStdString().c_str());
        return;
    }
    int afterCommit = 0;
    bool committed = false;
    for (const QString& s : sent) {
        if (committed) ++afterCommit;
        if (s.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) committed = true;
    }
    if (qEnvironmentVariableIntValue("QEN_BENCH_STATEMENTS") > 0) {
        fprintf(stderr, "-- one save of the loop: %lld statements\n", (long long)sent.size());
        for (const QString& s : sent) fprintf(stderr, "   %s\n", qPrintable(s.simplified()));
    }
    state.counters["loop_statements"] = sent.size();
    state.counters["loop_after_commit"] = afterCommit;
}

// The rows a bench company holds before its saves: `count` of them, each written by `row` on the
// bare statements, in one transaction; `table` is analysed afterwards.
inline void StoreRows(QSqlDatabase db, int count, const QString& table, const std::function<void(BareStatements&, int)>& row) {
    {
        Transaction t(db);
        BareStatements bare(db);
        for (int i = 0; i < count; ++i) row(bare, i);
        t.commit();
    }
    Database::exec(db, Sql(Database::engineOf(db) == Engine::SQLite ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE ") + table));
}

// The paired timing of a bill-save bench (`Paired`, `prepare` untimed before each turn). On SQLite
// the write-ahead log is copied into the database, with the file's sync, at the commit that fills
// it, on whichever side that is; as the sides alternate, it can fall on the same side turn after
// turn. So the log is checkpointed before each turn, untimed, and neither side's time holds it.
inline void PairedSaves(benchmark::State& state, QSqlDatabase db, const std::function<void()>& save,
                        const std::function<void()>& baseline, const std::function<void()>& prepare) {
    const bool sqlite = Database::engineOf(db) == Engine::SQLite;
    Paired(state, save, baseline, 1, [&] {
        if (sqlite) Database::exec(db, Sql(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")));
        if (prepare) prepare();
    });
}

// A bill-save bench: the check that the baseline writes the rows the save writes, then `checked`
// (the timed turns may take rows of their own from here) and the paired timing, `prepare`
// untimed before each turn.
inline void TimeSave(benchmark::State& state, QSqlDatabase db, const std::function<void()>& prepare,
                     const std::function<void()>& save, const std::function<void()>& baseline,
                     const std::function<void()>& checked = {}) {
    if (!SameWrites(state, db, prepare, save, baseline)) return;
    if (checked) checked();
    PairedSaves(state, db, save, baseline, prepare);
}

}  // namespace qen::bench
