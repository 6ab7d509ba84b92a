/*
 * Shared helpers for reports: they turn what the user typed into periods, ranges and SQL
 * conditions, and codes into display names. The SQL builders return fragments with their bound
 * values, to be joined into a larger statement; table and field names cannot be bound, so those
 * spliced in here are checked first, except in FirstRowKeys, which takes ready-made SQL. The name
 * lookups read code and name pairs into hashes keyed by the trimmed code, in batches when codes
 * are given. The pick lists show a selection dialog and give back the chosen codes as one text, or
 * nullopt when it is cancelled.
 */
#include "expense/ReportBasics.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "BatchLookup.h"
#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "StreamedRows.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/Formats.h"
#include "Edition.h"

namespace qen {

// Both texts are rewritten in place, so the caller can show the period that was really used. They
// may already hold defaults when nullopt comes back.
std::optional<ReportPeriod> ReadReportPeriod(CompanyContext& ctx, QString& from, QString& to, const QString& caption) {
    from = DateIsEmpty(from) ? QString() : from.trimmed();
    to = DateIsEmpty(to) ? QString() : to.trimmed();
    const QDate today = QDate::currentDate();
    // An empty end falls back to the current month whatever the other end says. With both empty on
    // 14 February 2024 the period is 1 to 29 February. The defaults are written as text so that
    // they pass through the same conversion as typed dates.
    if (from.isEmpty()) from = R_ChinaToTWData(ctx, QDate(today.year(), today.month(), 1));
    if (to.isEmpty()) to = R_ChinaToTWData(ctx, QDate(today.year(), today.month(), today.daysInMonth()));
    ReportPeriod p;
    for (auto [text, date] : {std::pair{&from, &p.from}, std::pair{&to, &p.to}}) {
        *date = R_TWtoChina(ctx, *text);
        if (!date->isValid()) {
            MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10343).arg(caption, *text), MsgDlgType::Information, mbOK);
            return std::nullopt;
        }
    }
    // Texts and dates are swapped together, or a heading made from the texts would contradict the
    // period.
    if (p.from > p.to) {
        std::swap(p.from, p.to);
        std::swap(from, to);
    }
    return p;
}

QString PeriodHeading(const QString& from, const QString& to) { return QStringLiteral("%1 ~ %2").arg(from, to); }

QString RangeHeading(CompanyContext& ctx, const QString& from, const QString& to) {
    if (from.isEmpty() && to.isEmpty()) return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10010);
    // With one end empty its side of the heading stays blank, as in "A01 ~ ".
    return QStringLiteral("%1 ~ %2").arg(from, to);
}

void OrderRange(QString& from, QString& to) {
    // An empty end means no bound and must stay where it is. Comparing UTF-8 bytes gives code
    // point order, which QString's own comparison does not for characters beyond the 16-bit range.
    if (!from.isEmpty() && !to.isEmpty() && from.toUtf8() > to.toUtf8()) std::swap(from, to);
}

int SettingsFields::number(int i, int hi, int otherwise) const {
    bool ok = false;
    const int v = at(i).toInt(&ok);
    // Empty or non-numeric text clears ok. With hi 2, "2" is taken while "3" and "-1" give the
    // fallback, which is not itself checked against the range.
    return ok && v >= 0 && v <= hi ? v : otherwise;
}

// The result starts with AND and so needs a condition before it. Mode 0 matches just the listed
// departments; any other mode adds those that DEPT_CHK places under them.
Sql DepartmentListSql(const QString& field, const QString& departments, int mode) {
    RequireFieldName(field);
    QStringList codes = SplitCodeList(departments.trimmed());
    // No selection becomes one empty code. The IN list is then never empty, and it matches lines
    // whose department is null or empty.
    if (codes.isEmpty()) codes << QString();
    codes.removeDuplicates();
    QStringList marks;
    QVariantList values;
    for (const QString& c : codes) {
        marks << QStringLiteral("?");
        values << c;
    }
    const QString in = marks.join(u',');
    Sql sql(QStringLiteral(" AND (COALESCE(%1, '') IN (%2)").arg(field, in), values);
    if (mode != 0) {
        // In this mode the code 0000 also takes in the lines without a department.
        if (codes.contains(QStringLiteral("0000"))) sql.add(QStringLiteral(" OR %1 IS NULL OR %1 = ''").arg(field));
        // Uncorrelated, so that PostgreSQL may still scan the lines in parallel.
        sql.add(Sql(QStringLiteral(" OR %1 IN (SELECT K.DEP_DW FROM DEPT_CHK K WHERE K.DEP_UP IN (%2))").arg(field, in),
                    values));
    }
    sql.add(QStringLiteral(")"));
    return sql;
}

// The caller puts its select list in front and reads from FK. One row beyond the limit is fetched,
// 501 for a limit of 500, so that a cut-off result can be recognised. The pieces are joined as
// they are and must bring their own leading spaces.
Sql FirstRowKeys(const QString& keys, const Sql& fromWhere, const QString& order, int limit) {
    Sql sql(QStringLiteral(" FROM (SELECT ") + keys);
    sql.add(fromWhere);
    sql.add(order + QStringLiteral(" LIMIT ?) FK"), {limit + 1});
    return sql;
}

namespace {
// Expects the code first, the name second and optionally the English name third. If two rows have
// the same trimmed code, the later one wins.
QHash<QString, QString> namesOf(CompanyContext& ctx, QSqlDatabase db, const Sql& select) {
    QHash<QString, QString> out;
    QSqlQuery q = Database::exec(db, select);
    // The third column is read only when the select has one; an empty English name leaves the
    // ordinary name in place.
    const bool english = ctx.record.LanguageNo == 2 && q.record().count() > 2;
    while (q.next()) {
        QString name = q.value(1).toString().trimmed();
        if (english && !q.value(2).toString().trimmed().isEmpty()) name = q.value(2).toString().trimmed();
        out.insert(q.value(0).toString().trimmed(), DisplayText(ctx, name));
    }
    return out;
}
}  // namespace

QHash<QString, QString> MasterNames(CompanyContext& ctx, const QString& table, const QString& key, bool english) {
    RequireTableName(table);
    RequireFieldName(key);
    return namesOf(ctx, ctx.orvData(),
                   Sql(QStringLiteral("SELECT %1, NAME%2 FROM %3").arg(key, english ? QStringLiteral(", ENG_NAME") : QString(), table)));
}

QHash<QString, QString> MasterNames(CompanyContext& ctx, const QString& table, const QString& key, const QStringList& codes,
                                    bool english) {
    RequireTableName(table);
    RequireFieldName(key);
    QHash<QString, QString> out;
    // Each statement takes at most kKeysPerStatement codes, and an empty list runs none.
    for (qsizetype from = 0; from < codes.size(); from += BatchLookup::kKeysPerStatement) {
        const QStringList part = codes.mid(from, BatchLookup::kKeysPerStatement);
        QStringList marks;
        QVariantList values;
        for (const QString& c : part) marks << QStringLiteral("?"), values << c;
        out.insert(namesOf(ctx, ctx.orvData(),
                           Sql(QStringLiteral("SELECT %1, NAME%2 FROM %3 WHERE %1 IN (%4)")
                                   .arg(key, english ? QStringLiteral(", ENG_NAME") : QString(), table, marks.join(u',')),
                               values)));
    }
    return out;
}

// Answers several lookups with one statement. The result has one hash per lookup, at the same
// index, and it stays empty where no codes were given.
QVector<QHash<QString, QString>> MasterNames(CompanyContext& ctx, const QVector<MasterCodes>& lookups) {
    // Well under what either engine binds in one statement.
    constexpr qsizetype kBoundPerStatement = 8 * BatchLookup::kKeysPerStatement;
    QVector<QHash<QString, QString>> out(lookups.size());
    qsizetype bound = 0;
    for (const MasterCodes& m : lookups) bound += m.codes.size();
    // Too many codes for one statement: each lookup then runs on its own, in batches.
    if (bound > kBoundPerStatement) {
        for (qsizetype i = 0; i < lookups.size(); ++i)
            out[i] = MasterNames(ctx, lookups[i].table, lookups[i].key, lookups[i].codes, lookups[i].english);
        return out;
    }
    Sql sql;
    for (qsizetype i = 0; i < lookups.size(); ++i) {
        const MasterCodes& m = lookups[i];
        // An empty IN list is not valid SQL, so the lookup gets no branch.
        if (m.codes.isEmpty()) continue;
        RequireTableName(m.table);
        RequireFieldName(m.key);
        QStringList marks;
        QVariantList values;
        for (const QString& c : m.codes) marks << QStringLiteral("?"), values << c;
        // T carries the lookup's index, which sends each row back to its own hash. The branches of
        // a union need equal columns, hence the null in place of a missing English name. UNION ALL
        // depends on the text built so far and not on i, as the first lookups may have been
        // skipped.
        sql.add(Sql(QStringLiteral("%1SELECT %2 AS T, %3 AS K, NAME, %4 AS E FROM %5 WHERE %3 IN (%6)")
                        .arg(sql.text.isEmpty() ? QString() : QStringLiteral(" UNION ALL "), QString::number(i), m.key,
                             m.english ? QStringLiteral("ENG_NAME") : QStringLiteral("CAST(NULL AS VARCHAR(1))"), m.table,
                             marks.join(u',')),
                    values));
    }
    if (sql.text.isEmpty()) return out;
    QSqlQuery query = Database::exec(ctx.orvData(), sql);
    StreamedRows q(query, sql.text);
    const bool english = ctx.record.LanguageNo == 2;
    while (q.next()) {
        const int i = q.integer(0);
        QString name = q.text(2).trimmed();
        if (english && lookups[i].english) {
            const QString e = q.text(3).trimmed();
            if (!e.isEmpty()) name = e;
        }
        out[i].insert(q.text(1).trimmed(), DisplayText(ctx, name));
    }
    return out;
}

QHash<QString, QVariantList> FetchByKeys(CompanyContext& ctx, const QString& table, const QString& key, const QStringList& fields,
                                         const QStringList& codes, int& statements) {
    if (codes.isEmpty()) return {};
    BatchLookup lookup(ctx.orvData(), table, key, fields);
    const QHash<QString, QVariantList> out = lookup.fetch(codes);
    // Adds to the caller's counter, so one variable can total several fetches.
    statements += lookup.statementsRun();
    return out;
}

QHash<QString, QString> CompanyUserNames(CompanyContext& ctx) {
    return namesOf(ctx, UsersDatabase(ctx), Sql(QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ?"), {ctx.record.CompNo}));
}

std::optional<QString> PickListCodes(CompanyContext& ctx, const Sql& select, const QString& keyField, const QString& codes,
                                     qint16 titleIndex, bool system) {
    MQuery rows(system ? UsersDatabaseName(ctx) : ctx.orvDataName());
    rows.setSql(select);
    rows.open();
    QStringList available, selected;
    BuildConditionText(ctx, codes.left(255), keyField, available, selected, rows);
    // A cancelled dialog gives nullopt, which the caller can tell from a confirmed selection and
    // so keep its former codes.
    if (!SelectItemsDialog(ctx, available, selected, titleIndex)) return std::nullopt;
    return ConditionListToCodes(true, selected);
}

std::optional<QString> PickListValues(CompanyContext& ctx, const Sql& select, const QString& field, const QString& codes,
                                      qint16 titleIndex) {
    MQuery rows(ctx.orvDataName());
    rows.setSql(select);
    rows.open();
    QStringList others, selected;
    PartitionByCodeList(codes, field, others, selected, rows);
    // Both lists are filled by now, so the query need not stay open while the dialog waits for the
    // user.
    rows.close();
    if (!SelectItemsDialog(ctx, others, selected, titleIndex)) return std::nullopt;
    return ConditionListToCodes3(true, selected);
}

}  // namespace qen
