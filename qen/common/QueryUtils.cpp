/*
 * Helpers around queries and datasets: running a statement, deleting by condition, naming
 * temporary tables, adding fields to and tidying rows of a dataset, and finding the bill next to
 * the current one. RunQuery and RunAdoQuery share one routine that tells a select from other
 * statements by its first word. The row routines switch the dataset's controls off while they move
 * through it and restore them through destructors, so an exception does not leave them off.
 */
#include "common/QueryUtils.h"

#include "CompanyContext.h"
#include "Database.h"
#include "MHBKey.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Busy.h"

namespace qen {

// Leading white space and letter case do not matter, but a text that starts with a comment or WITH
// is not taken for a select.
bool IsSelectStatement(const QString& text) {
    const QString up = text.toUpper();
    const int at = up.indexOf(QLatin1String("SELECT"));
    return at >= 0 && up.left(at).trimmed().isEmpty();
}

namespace {
// Returns 1 when a select has rows and leaves the query open on them. 0 stands both for an empty
// select and for a statement that was executed.
int runOn(MQuery& q, const Sql& sql) {
    q.close();
    q.clearSql();
    q.setSql(sql);
    if (IsSelectStatement(sql.text)) {
        q.open();
        return q.isEmpty() ? 0 : 1;
    }
    q.execSql();
    return 0;
}

// Restores the controls of a dataset whatever happens.
struct ControlsOff {
    DataSet& ds;
    explicit ControlsOff(DataSet& d) : ds(d) { ds.disableControls(); }
    ~ControlsOff() { ds.enableControls(); }
};
}  // namespace

int RunQuery(MQuery& query, const Sql& sql) { return runOn(query, sql); }
int RunAdoQuery(MADOQuery& query, const Sql& sql) { return runOn(query, sql); }

void DeleteWhere(MSQLTable& table, const Sql& where) {
    BusyCursor busy;
    // A table name cannot be bound as a parameter and goes into the SQL text, so it must be a
    // plain identifier; a dotted or quoted name throws.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(table.tableName).hasMatch())
        throw DataSetError(QStringLiteral("Bad table name \"%1\"").arg(table.tableName));
    Sql sql(QStringLiteral(" Delete From ") + table.tableName);
    // An empty condition deletes all rows of the table.
    if (!where.isEmpty()) sql.add(QStringLiteral(" where ")).add(where);
    MADOQuery q(table.databaseName);
    q.setSql(sql);
    q.execSql();
    if (table.isOpen() && !table.isEditing()) table.refresh();
}

namespace {
// Made on the first call and shared by later ones; QTemporaryDir removes the folder with its
// contents when the program ends normally.
QTemporaryDir& privateTempDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qen-XXXXXX"));
    return dir;
}
}  // namespace

void MakeTempTableName(const QString& prefix, QString& path, QString& fileName) {
    QTemporaryDir& dir = privateTempDir();
    if (!dir.isValid()) throw DataSetError(QStringLiteral("No temporary folder can be made."));
    const QString stem = prefix.left(3);
    for (;;) {
        // Four hex digits padded with zeros: prefix "ABCD" and the number 26 give ABC001A.
        const QString name = stem + QString::number(QRandomGenerator::global()->bounded(0x10000u), 16).toUpper().rightJustified(4, u'0');
        QFile reserve(dir.filePath(name + QStringLiteral(".TMP")));
        if (reserve.exists() || QFile::exists(dir.filePath(name + QStringLiteral(".DB")))) continue;
        // NewOnly fails when the file already exists, so two callers cannot both get the name. The
        // empty .TMP file stays behind to hold it, while the caller receives the .DB name.
        if (!reserve.open(QIODevice::NewOnly | QIODevice::WriteOnly)) continue;
        reserve.close();
        path = dir.path() + u'/';
        fileName = name + QStringLiteral(".DB");
        return;
    }
}

// The counter keeps names apart within this process even when the random numbers repeat. Prefix
// "A-B" may give TMP_AB_52_1.
QString MakeTempTableSqlName(const QString& prefix) {
    static QAtomicInt counter;
    QString p = prefix;
    p.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    return QStringLiteral("TMP_%1_%2_%3")
        .arg(p.left(20))
        .arg(QRandomGenerator::global()->bounded(1000000u))
        .arg(counter.fetchAndAddRelaxed(1) + 1);
}

void AddMemField(bool visible, bool readOnly, const QString& fieldName, const QString& fieldType,
                 const QString& displayLabel, int size, int displayWidth, DataSet& dataSet) {
    FieldDef f;
    f.name = fieldName;
    f.type = fieldTypeFromName(fieldType);
    // A size counts for strings alone; a size or width of 0 and an empty label keep the defaults
    // of FieldDef.
    if (f.type == FieldType::String && size != 0) f.size = size;
    if (f.type == FieldType::DateTime) f.editMask = QStringLiteral("!99/99/00;1; ");
    if (displayWidth != 0) f.displayWidth = displayWidth;
    if (!displayLabel.isEmpty()) f.displayLabel = displayLabel;
    f.readOnly = readOnly;
    f.visible = visible;
    f.persistent = false;
    dataSet.addField(f);
}

void DeleteEmptyRows(MMemTable& t, const QString& fieldName) {
    const bool keep = t.rowEvents;
    t.rowEvents = false;
    struct Restore {
        MMemTable& t;
        bool keep;
        ~Restore() { t.rowEvents = keep; }
    } restore{t, keep};
    // Declared after the restorer, so the controls come back on while row events are still at
    // false.
    ControlsOff off(t);
    int r = 0;
    while (r < t.recordCount()) {
        t.setRecNo(r);
        if (t.fieldByName(fieldName).asString().isEmpty())
            t.remove();  // the next row moves up into place r
        else
            ++r;
    }
}

void MarkAllRows(DataSet& ds, const QString& fieldName) {
    ControlsOff off(ds);
    // Runs before the controls are switched on again. A dataset still in edit, as after a failed
    // post, is left where it is.
    struct ToFirst {
        DataSet& ds;
        ~ToFirst() {
            if (ds.isOpen() && !ds.isEditing()) ds.first();
        }
    } toFirst{ds};
    // The largest number is found in a pass of its own so that new numbers cannot clash with later
    // rows: 0, 3, 0 becomes 4, 3, 5.
    int largest = 0;
    for (int r = 0; r < ds.recordCount(); ++r) {
        ds.setRecNo(r);
        largest = std::max(largest, ds.fieldByName(fieldName).asInteger());
    }
    for (int r = 0; r < ds.recordCount(); ++r) {
        ds.setRecNo(r);
        if (ds.fieldByName(fieldName).asInteger() == 0) {
            ds.edit();
            ds.setValue(fieldName, ++largest);
            ds.post();
        }
    }
}

// For Prior and Next the select must already have a WHERE clause, as they add an AND. The field
// goes into the SQL as text and must be a column name; the current number is bound.
QString NeighbourBillNo(CompanyContext& ctx, const Sql& select, const QString& field, const QString& current, int button) {
    Sql sql = select;
    switch (button) {
    case MHBKey::First: sql.add(QStringLiteral(" ORDER BY ") + field); break;
    case MHBKey::Last: sql.add(QStringLiteral(" ORDER BY ") + field + QStringLiteral(" DESC")); break;
    // Descending order puts the nearest smaller number first: before A4, among A1, A2 and A4, it
    // finds A2.
    case MHBKey::Prior: sql.add(QStringLiteral(" AND ") + field + QStringLiteral(" < ? ORDER BY ") + field + QStringLiteral(" DESC"), {current}); break;
    case MHBKey::Next: sql.add(QStringLiteral(" AND ") + field + QStringLiteral(" > ? ORDER BY ") + field, {current}); break;
    default: return {};
    }
    sql.add(ctx.dialect().limit(1));
    const QVariantList r = Database::firstRow(ctx.orvData(), sql);
    // The bill number must be the first column of the select. An empty text means there is no such
    // bill.
    return r.isEmpty() ? QString() : r.at(0).toString().trimmed();
}

}  // namespace qen
