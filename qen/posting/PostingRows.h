#pragma once
// Small helpers the posting services share: reading one row, the company's rounding, the
// approval test and the user of a posting. Every statement binds its values.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>

#include "CompanyContext.h"
#include "Database.h"
#include "Decimal.h"
#include "SqlDataSets.h"
#include "common/Approval.h"
#include "common/BillNumbering.h"

namespace qen::posting {

// The rows of a select on the company database, opened (typed by the columns).
inline std::unique_ptr<MQuery> select(CompanyContext& ctx, const Sql& sql) {
    auto q = std::make_unique<MQuery>(ctx.orvDataName());
    q->setSql(sql);
    q->open();
    return q;
}

// Appended to a select inside the caller's write transaction: locks the rows read until the
// commit, so that a second desk taking back the same rows waits and then reads what this one
// left. Empty on SQLite, whose write transaction already keeps every other writer out.
inline QString forUpdate(const CompanyContext& ctx) {
    return ctx.dialect().engine() == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
}

inline int exec(CompanyContext& ctx, const Sql& sql) {
    return Database::exec(ctx.orvData(), sql).numRowsAffected();
}

// Runs the writes in order; on PostgreSQL up to kSteps of them as the steps of one WITH statement
// (one round trip). No two of the writes may touch the same row.
inline void execAll(CompanyContext& ctx, const QList<Sql>& writes) {
    if (writes.size() < 2 || ctx.dialect().engine() != Engine::PostgreSQL) {
        for (const Sql& w : writes) Database::exec(ctx.orvData(), w);
        return;
    }
    constexpr int kSteps = 50;
    for (int from = 0; from < writes.size(); from += kSteps) {
        Sql all(QStringLiteral("WITH "));
        for (int i = from; i < std::min<int>(int(writes.size()), from + kSteps); ++i) {
            all.add(QStringLiteral("%1w%2 AS (").arg(i > from ? QStringLiteral(", ") : QString()).arg(i - from));
            all.add(writes[i]);
            all.add(QStringLiteral(")"));
        }
        all.add(QStringLiteral(" SELECT 1"));
        Database::exec(ctx.orvData(), all);
    }
}

// Inserts the rows (each the values of `columns`, bound as given) a few hundred to a statement:
// one round trip for a bill's lines.
inline void insertRows(CompanyContext& ctx, const QString& table, const QStringList& columns,
                       const QList<QVariantList>& rows) {
    constexpr int kRowsPerStatement = 200;
    const QString marks = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    for (int from = 0; from < rows.size(); from += kRowsPerStatement) {
        Sql sql(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", "))));
        for (int r = from; r < std::min<int>(int(rows.size()), from + kRowsPerStatement); ++r) {
            sql.text += (r > from ? QStringLiteral(", ") : QString()) + marks;
            for (const QVariant& v : rows[r]) sql.bind(v);
        }
        Database::exec(ctx.orvData(), sql);
    }
}

inline QVariant dec(const Decimal& d) { return d.toVariant(); }
// NULL for zero (fields that the bills keep empty rather than 0).
inline QVariant decOrNull(const Decimal& d) { return d.isZero() ? QVariant() : d.toVariant(); }
inline QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
// A key text as bound: never NULL (an empty text stays an empty text).
inline QVariant key(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
inline QVariant day(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Amounts in local currency to the company's decimals of amounts.
inline Decimal roundAmount(const CompanyContext& ctx, const Decimal& d) { return d.round(ctx.record.AmtPoint); }
// A rate of 0 (or any rate without currency where the rule says so) is 1.
inline Decimal rateOf(const QString& curId, const Decimal& rate) {
    return curId.isEmpty() || rate.isZero() ? Decimal(1) : rate;
}

// The user of a posting: the given one, else the company record's.
inline QString userOr(const CompanyContext& ctx, const QString& usr) {
    return usr.isEmpty() ? ctx.record.UserName : usr;
}
// True when no approval flow applies to the user's bills of the kind: the posting is approved at once.
inline bool approvedAtOnce(CompanyContext& ctx, const QString& bilId, const QString& usr) {
    return GetApprovalFlow(ctx, bilId, usr).isEmpty();
}

// Writes the rows of a new bill under `no` in a savepoint of the caller's transaction; when the
// number is already in use, takes the next one of the series and writes again. Returns the number
// the rows were written under.
inline QString writeUnderFreeNumber(CompanyContext& ctx, QString no, const QString& series, const QDate& date,
                                    const std::function<void(const QString&)>& write) {
    constexpr int kRetries = 20;
    for (int attempt = 0;; ++attempt) {
        Transaction savepoint(ctx.orvData());
        try {
            write(no);
            savepoint.commit();
            return no;
        } catch (const DuplicateKeyError&) {
            savepoint.rollback();
            if (attempt >= kRetries) throw;
            no = TakeNextBillNo(ctx, series, 0, date);
        }
    }
}

// As writeUnderFreeNumber for a bill whose first write is one insert of its head that skips a
// number in use (ON CONFLICT DO NOTHING) and says whether it wrote: no savepoint is needed, as
// nothing fails. The rest of the bill is written by the caller under the number returned.
inline QString insertUnderFreeNumber(CompanyContext& ctx, QString no, const QString& series, const QDate& date,
                                     const std::function<bool(const QString&)>& insertHead) {
    constexpr int kRetries = 20;
    for (int attempt = 0;; ++attempt) {
        if (insertHead(no)) return no;
        if (attempt >= kRetries)
            throw DuplicateKeyError(QStringLiteral("No free number of the series %1 was found.").arg(series));
        no = TakeNextBillNo(ctx, series, 0, date);
    }
}

}  // namespace qen::posting
