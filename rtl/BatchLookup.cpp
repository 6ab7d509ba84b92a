/*
 * Looks up column values for a list of keys, up to 500 per statement. The constructor checks the
 * names, resolves them against the cached schema and builds the SELECT prefix; fetch then drops
 * duplicate keys, borrows a prepared statement of a fitting size and converts what it reads. The
 * typed field list and the SELECT share one order, key first, so a column's index in a result row
 * is also its field index for conversion.
 */
#include "BatchLookup.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSet>

#include "Database.h"
#include "Decimal.h"
#include "SqlDataSets.h"

namespace qen {

// The columns read, typed as the table declares them, with the conversion every dataset uses.
struct BatchLookup::Typing : MMemTable {
    using DataSet::convert;
};

namespace {

// Names are spliced into the SQL text, where they cannot be bound as values, so anything but a
// plain identifier throws. Upper case matters because the constructor compares the result with the
// schema's names exactly.
QString identifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(name.trimmed()).hasMatch()) throw DbError(QStringLiteral("Bad name \"%1\"").arg(name));
    return name.trimmed().toUpper();
}

// Statements are kept for these numbers of keys; a shorter list is padded with its last key.
int boundKeysFor(int keys) {
    // Doubles from 1 and caps at 500: 3 keys give 4, and 300 give 512, cut to 500. Only ten sizes
    // can occur (1 to 256, and 500), which bounds the statements kept.
    int n = 1;
    while (n < keys && n < BatchLookup::kKeysPerStatement) n *= 2;
    return std::min(n, int(BatchLookup::kKeysPerStatement));
}

// The columns of a table of a database, read from the schema once per process: asking the
// schema costs more than a lookup (PostgreSQL's information_schema takes milliseconds).
QVector<FieldDef> columnsOf(QSqlDatabase db, const QString& table) {
    static QMutex mutex;
    static QHash<QString, QVector<FieldDef>> known;
    const QString key = QStringList{db.driverName(), db.hostName(), QString::number(db.port()), db.databaseName(), table}
                            .join(QChar(0x1f));
    {
        QMutexLocker lock(&mutex);
        auto it = known.constFind(key);
        if (it != known.constEnd()) return *it;
    }
    // The schema is read with the mutex released, so a slow read does not hold up other threads.
    // Two threads that miss together both read it, and the later insert replaces the earlier.
    QVector<FieldDef> columns = tableColumns(db, table);
    QMutexLocker lock(&mutex);
    known.insert(key, columns);
    return columns;
}

}  // namespace

BatchLookup::BatchLookup(QSqlDatabase db, const QString& table, const QString& keyField, const QStringList& fields)
    : db_(db), typing_(std::make_unique<Typing>()) {
    const QString t = identifier(table);
    QStringList names{identifier(keyField)};
    for (const QString& f : fields) names << identifier(f);
    const QVector<FieldDef> columns = columnsOf(db, t);
    for (const QString& n : names) {
        auto it = std::find_if(columns.begin(), columns.end(), [&](const FieldDef& c) { return c.name == n; });
        if (it == columns.end()) throw DbError(QStringLiteral("The table \"%1\" has no field \"%2\".").arg(t, n));
        FieldDef f = *it;
        // A name already in the list gets its position as a suffix: key NO asked for again as the
        // first field becomes NO_1. The SELECT keeps the real names, since only positions have to
        // agree.
        if (typing_->hasField(f.name)) f.name += QStringLiteral("_%1").arg(typing_->fieldDefs().size());
        typing_->addField(f);
    }
    select_ = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (").arg(names.join(u','), t, names.first());
}

BatchLookup::~BatchLookup() = default;

QSqlQuery& BatchLookup::statementFor(int boundKeys) {
    auto it = prepared_.find(boundKeys);
    if (it != prepared_.end()) return it->second;
    if (!db_.isOpen()) throw DbError(QStringLiteral("The database \"%1\" is not open.").arg(db_.connectionName()));
    QStringList marks;
    for (int i = 0; i < boundKeys; ++i) marks << QStringLiteral("?");
    const QString text = select_ + marks.join(u',') + u')';
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(text)) Database::raise(q.lastError(), text);
    // A std::map never moves its nodes, so the returned reference stays valid when other sizes are
    // added.
    return prepared_.emplace(boundKeys, std::move(q)).first->second;
}

QHash<QString, QVariantList> BatchLookup::fetch(const QStringList& keys) {
    QStringList unique;
    QSet<QString> seen;
    for (const QString& k : keys)
        if (!seen.contains(k)) {
            seen.insert(k);
            unique << k;
        }
    QHash<QString, QVariantList> found;
    found.reserve(unique.size());
    const int columns = int(typing_->fieldDefs().size());
    for (qsizetype from = 0; from < unique.size(); from += kKeysPerStatement) {
        const int n = int(std::min<qsizetype>(kKeysPerStatement, unique.size() - from));
        const int bound = boundKeysFor(n);
        QSqlQuery& q = statementFor(bound);
        for (int i = 0; i < bound; ++i) {
            // Spare places repeat the chunk's last key: with n = 3 and bound = 4, i = 3 reads
            // index 2 again. IN returns no extra rows for a repeated value.
            const QString& k = unique.at(from + std::min(i, n - 1));
            // A null QString would be bound as SQL NULL, which IN never matches.
            q.bindValue(i, k.isNull() ? QStringLiteral("") : k);
        }
        ++statements_;
        StatementLog::record(db_, q.lastQuery());
        if (!q.exec()) Database::raise(q.lastError(), q.lastQuery());
        while (q.next()) {
            QVariantList values;
            values.reserve(columns - 1);
            for (int c = 1; c < columns; ++c) values << typing_->convert(c, q.value(c));
            // Filed under the key text the database returned, not the caller's spelling. If
            // several rows share a key, the last one read stays.
            found.insert(q.value(0).toString(), values);
        }
        // Releases the result set so that the kept statement can be bound and run again.
        q.finish();
    }
    return found;
}

QHash<QString, QString> BatchLookup::fetchText(const QStringList& keys) {
    QHash<QString, QString> texts;
    const QHash<QString, QVariantList> rows = fetch(keys);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const QVariant v = it.value().value(0);
        texts.insert(it.key(), v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toString() : v.toString());
    }
    return texts;
}

}  // namespace qen
