#pragma once
// What the claim reports and the income and expense detail reports share: the period of the
// panel, the department list decided in SQL, master names read once per run, the users of the
// company, and the two-list pickers over the report's own lists.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "CompanyContext.h"
#include "Sql.h"

namespace qen {

// What the panel of a line report holds, as shown (not saved with the settings).
struct ReportPanelConditions {
    QString from, to;            // the period
    QString rangeFrom, rangeTo;  // a code range
    QString list;                // a ";"-separated code list
};

// The period texts of a panel: an empty end takes the first or last day of this month, reversed
// ends are exchanged and written back. Nothing, after a message naming the period by its
// `caption` and the text, when an end cannot be read.
struct ReportPeriod {
    QDate from, to;
};
std::optional<ReportPeriod> ReadReportPeriod(CompanyContext& ctx, QString& from, QString& to, const QString& caption);
// "from ~ to" of the period texts.
QString PeriodHeading(const QString& from, const QString& to);
// "from ~ to" of a code range; COMMON 10010 when both ends are empty.
QString RangeHeading(CompanyContext& ctx, const QString& from, const QString& to);
// The range ends in byte order.
void OrderRange(QString& from, QString& to);

// The fields of a saved settings text, "," between them, each trimmed (empty past the end); a
// field that is no number of 0..hi gives `otherwise`.
struct SettingsFields {
    explicit SettingsFields(const QString& text) : fields(text.split(u',')) {}
    QString at(int i) const { return i < fields.size() ? fields[i].trimmed() : QString(); }
    int number(int i, int hi, int otherwise) const;
    QStringList fields;
};

// The department list as CheckCodeInList decides it, on the column `field`: mode 0 a listed code
// (an IsNull entry admits an empty or NULL department), mode 1 also a department DEPT_CHK places
// under a listed one, and an empty department when "0000" is listed. " AND (...)".
Sql DepartmentListSql(const QString& field, const QString& departments, int mode);

// " FROM (SELECT keys <fromWhere> <order> LIMIT limit + 1) FK": the keys of a report's first rows
// (one past them), sorted while narrow; the caller joins the wide rows to FK and orders again.
Sql FirstRowKeys(const QString& keys, const Sql& fromWhere, const QString& order, int limit);

// NAME of every row of a master table by its key (ENG_NAME for English when it is set),
// converted for display.
QHash<QString, QString> MasterNames(CompanyContext& ctx, const QString& table, const QString& key, bool english = true);
// The same for the given codes only, one statement per BatchLookup::kKeysPerStatement codes.
QHash<QString, QString> MasterNames(CompanyContext& ctx, const QString& table, const QString& key, const QStringList& codes,
                                    bool english = true);
// The codes of one master table whose names a run shows (NAME, or ENG_NAME for English when
// `english` and it is set).
struct MasterCodes {
    QString table, key;
    QStringList codes;
    bool english = false;
};
// The names of the codes of several master tables in one statement, by table in the order given,
// as MasterNames gives them; more codes than one statement binds are read table by table.
QVector<QHash<QString, QString>> MasterNames(CompanyContext& ctx, const QVector<MasterCodes>& lookups);
// The `fields` of the rows of `table` whose `key` is one of `codes`, by key, read in batches; the
// statements run are added to `statements`.
QHash<QString, QVariantList> FetchByKeys(CompanyContext& ctx, const QString& table, const QString& key, const QStringList& fields,
                                         const QStringList& codes, int& statements);
// NAME of the users of the company (PSWD of the system database) by USR.
QHash<QString, QString> CompanyUserNames(CompanyContext& ctx);

// The two-list picker over the rows of `select` (code first, then NAME and ENG_NAME when
// selected) for a ";"-separated list; the chosen codes, nothing when cancelled.
std::optional<QString> PickListCodes(CompanyContext& ctx, const Sql& select, const QString& keyField, const QString& codes,
                                     qint16 titleIndex, bool system = false);
// The picker over the distinct values of a column (the payment methods of the claims): bare
// values, chosen ones first.
std::optional<QString> PickListValues(CompanyContext& ctx, const Sql& select, const QString& field, const QString& codes,
                                      qint16 titleIndex);

}  // namespace qen
