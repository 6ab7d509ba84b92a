/*
 * Replaces a range of months in SBAC with sums taken afresh from the documents in MF_BAC and
 * TF_BAC. A run completes and checks the range, then executes the delete and the insert built here
 * inside one user operation. Both statements must cover the same rows: whatever the delete clears,
 * the insert has to post again. The remaining methods answer the host and keep a range per caption
 * for unattended runs.
 */
#include "bank/AccountTotalsRebuild.h"

#include <QDate>

#include "Database.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "common/JobSettings.h"

namespace qen {

namespace {
// Gives months a numeric order that holds across years: 2023-12 becomes 202312 and 2024-01 becomes
// 202401. The delete builds the same key from YEARS and MONTHS in SQL, so the two formulas must
// stay alike.
int monthKey(const YearMonth& ym) { return ym.year * 100 + ym.month; }
QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }
// Starts with AND and names alias A, so it can only follow an existing condition in a query that
// calls MF_BAC A.
const QString kApproved = QStringLiteral(" AND A.CHK_MAN IS NOT NULL AND A.CHK_MAN <> ''");
}  // namespace

Sql RebuildDeleteSql(const YearMonth& from, const YearMonth& to) {
    // Opening rows go whatever their month, because the insert reads opening documents of any
    // date; limiting this to the range would double the openings outside it.
    return Sql(QStringLiteral("DELETE FROM SBAC WHERE OPN_ID = 'T' OR (YEARS * 100 + MONTHS >= ? AND YEARS * 100 + MONTHS <= ?)"),
               {monthKey(from), monthKey(to)});
}

Sql RebuildInsertSql(const Dialect& d, const YearMonth& from, const YearMonth& to) {
    const QDate first(from.year, from.month, 1);
    // The end is exclusive: for a last month of 2024-12 it is 2025-01-01, so documents carrying a
    // time on December 31 still count.
    const QDate afterLast = QDate(to.year, to.month, 1).addMonths(1);
    const QString y = d.year(QStringLiteral("A.BB_DD")), m = d.month(QStringLiteral("A.BB_DD"));
    const QString inRange = QStringLiteral("A.BB_DD >= ? AND A.BB_DD < ?");
    const QString join = QStringLiteral(" FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO");
    Sql sql(QStringLiteral("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN, AMT) "
                           "SELECT X.YEARS, X.BACC_NO, X.DEP, X.MONTHS, X.OPN_ID, ") +
            d.sum(QStringLiteral("X.AMTN")) + QStringLiteral(", ") + d.sum(QStringLiteral("X.AMT")) + QStringLiteral(" FROM ("));
    // Deposits and withdrawals: every line moves the head account, in the head's opening flag;
    // the documents of the range and the opening documents of any date.
    sql.add(QStringLiteral("SELECT %1 AS YEARS, A.BACC_NO AS BACC_NO, COALESCE(A.DEP, '') AS DEP, %2 AS MONTHS, "
                           "CASE WHEN A.OPN_ID = 'T' THEN 'T' ELSE 'F' END AS OPN_ID, "
                           "CASE WHEN B.ADD_ID = '+' THEN B.AMTN ELSE (-1) * B.AMTN END AS AMTN, "
                           "CASE WHEN A.CUR_ID IS NOT NULL AND A.CUR_ID <> '' THEN "
                           "(CASE WHEN B.ADD_ID = '+' THEN B.AMT ELSE (-1) * B.AMT END) END AS AMT")
                .arg(y, m) +
            join + QStringLiteral(" WHERE A.BB_ID = 'BT' AND A.BB_DD IS NOT NULL AND A.BACC_NO IS NOT NULL") + kApproved +
            QStringLiteral(" AND (A.OPN_ID = 'T' OR (") + inRange + QStringLiteral("))"),
            {at(first), at(afterLast)});
    // Transfers: the head amount out of the paying account, each line's amount into its account,
    // both in the month of the document's date. Their totals are regular ones, so only the
    // documents of the range come in (an opening flag on a transfer would post outside it).
    sql.add(QStringLiteral(" UNION ALL SELECT %1, A.BACC_NO, COALESCE(A.DEP, ''), %2, 'F', (-1) * A.AMTN, "
                           "CASE WHEN A.CUR_ID IS NOT NULL AND A.CUR_ID <> '' THEN (-1) * A.AMT END "
                           "FROM MF_BAC A WHERE A.BB_ID = 'BM' AND A.BACC_NO IS NOT NULL")
                    .arg(y, m) +
                kApproved + QStringLiteral(" AND ") + inRange,
            {at(first), at(afterLast)});
    // The receiving side takes account, department and currency from the line but year and month
    // from the head. Amounts stay positive here, against the negated head amount of the arm above.
    sql.add(QStringLiteral(" UNION ALL SELECT %1, B.BACC_NO, COALESCE(B.DEP, ''), %2, 'F', B.AMTN, "
                           "CASE WHEN B.CUR_ID IS NOT NULL AND B.CUR_ID <> '' THEN B.AMT END")
                    .arg(y, m) +
                join + QStringLiteral(" WHERE A.BB_ID = 'BM' AND B.BACC_NO IS NOT NULL AND B.BACC_NO <> ''") + kApproved +
                QStringLiteral(" AND ") + inRange,
            {at(first), at(afterLast)});
    // Grouping outside the union merges the arms: a deposit of 100 and an outgoing transfer of 30
    // in the same account, department and month give one row of 70.
    sql.add(QStringLiteral(") X GROUP BY X.YEARS, X.BACC_NO, X.DEP, X.MONTHS, X.OPN_ID"));
    return sql;
}

AccountTotalsRebuild::Result AccountTotalsRebuild::run(YearMonth from, YearMonth to, bool quiet) {
    InitYearMonthRangeValues(from, to, QDate::currentDate().year());
    // Kept before the order check, so from() and to() also show the completed range of a refused
    // run.
    from_ = from;
    to_ = to;
    if (monthKey(to) < monthKey(from)) {
        if (!quiet) MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("QENDJ"), 19001), MsgDlgType::Information, mbOK);
        return Result::Refused;
    }
    QSqlDatabase db = ctx_.orvData();
    const Dialect d = ctx_.dialect();
    UserOperation op(db);
    op.context = &ctx_;
    // The delete must run before the insert, or it would remove the rows just posted. On
    // PostgreSQL the lock comes first and lasts until the transaction ends; plain reads of SBAC
    // continue meanwhile.
    const bool done = op.run([&] {
        // Bank documents posted meanwhile wait for the rebuild and then add to what it wrote.
        if (d.engine() == Engine::PostgreSQL) Database::exec(db, Sql(QStringLiteral("LOCK TABLE SBAC IN SHARE ROW EXCLUSIVE MODE")));
        Database::exec(db, RebuildDeleteSql(from, to));
        Database::exec(db, RebuildInsertSql(d, from, to));
    });
    return done ? Result::Done : Result::Failed;
}

QString AccountTotalsRebuild::BatchInfoReply(const QString& caption) {
    return QStringLiteral("QENDJ") + QChar(1) + u'0' + QChar(2) + caption;
}

// Looks under the same form id and caption that storeRange writes, so a range is found only under
// the caption it was stored with.
std::optional<QString> AccountTotalsRebuild::storedRange(const QString& caption) const {
    return StoredJobText(ctx_, QStringLiteral("QENDJ"), caption);
}

bool AccountTotalsRebuild::storeRange(const QString& caption, const QString& range) {
    return StoreJobText(ctx_, QStringLiteral("QENDJ"), caption, range);
}

}  // namespace qen
