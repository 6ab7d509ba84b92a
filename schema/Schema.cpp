/*
 * Creates and upgrades databases from numbered SQL scripts held in the program's resources. Each
 * target has its own folder of scripts, and the table QEN_SCHEMA in each database records the
 * steps applied there. An upgrade runs the scripts above the highest recorded number, one
 * transaction at a time, so a new database and an old one take the same path.
 */
#include "Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace qen::schema {

namespace {

struct Step {
    int version;
    QString name;
    QString text;
};

// The number before the first underscore is the version: "002_x.sql" gives 2, and names without
// such a number are skipped. The list comes in name order, where "10_x" stands before "9_x", so
// callers that need number order must sort it.
QVector<Step> steps(Target t) {
    QVector<Step> out;
    QDir dir(QStringLiteral(":/schema/") + targetFolder(t));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    static const QRegularExpression num(QStringLiteral("^(\\d+)_"));
    for (const QString& f : files) {
        const auto m = num.match(f);
        if (!m.hasMatch()) continue;
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("Schema step %1 cannot be read.").arg(f));
        out.push_back({m.captured(1).toInt(), f, QString::fromUtf8(file.readAll())});
    }
    return out;
}

const QString kVersionTable = QStringLiteral("QEN_SCHEMA");

// Holds off other upgrades of the database until the transaction ends. On SQLite the guard's
// BEGIN IMMEDIATE has already taken the write lock; PostgreSQL takes an advisory lock (per database).
void lockForUpgrade(QSqlDatabase db) {
    // Every program that upgrades must use this same key, or they would not wait for one another.
    constexpr qint64 kUpgradeLockKey = 0x5145'4E53'4348'4D41;  // "QENSCHMA"
    if (Database::engineOf(db) == Engine::PostgreSQL)
        Database::exec(db, Sql(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kUpgradeLockKey}));
}

// A database name cannot be bound as a parameter and goes into the statement's text, hence the
// check. One first character plus up to 62 more makes 63, the longest name PostgreSQL keeps whole.
QString checkedIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw DbError(QStringLiteral("\"%1\" cannot be used as a database name (letters, digits and _ only).").arg(name));
    return name;
}

}  // namespace

QString targetFolder(Target t) {
    switch (t) {
    case Target::Company:
        return QStringLiteral("company");
    case Target::System:
        return QStringLiteral("system");
    case Target::Template:
        return QStringLiteral("template");
    }
    return {};
}

// A statement ends only where a line ends with a semicolon, so "A; B;" on one line comes out as
// the single piece "A; B". Blank lines and lines starting with "--" are dropped, even in the
// middle of a statement.
QStringList splitStatements(const QString& script) {
    QStringList out;
    QString cur;
    for (const QString& rawLine : script.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1String("--")) || line.isEmpty()) continue;
        cur += rawLine + u'\n';
        if (line.endsWith(u';')) {
            QString st = cur.trimmed();
            st.chop(1);
            if (!st.trimmed().isEmpty()) out << st;
            cur.clear();
        }
    }
    // The last statement of a script may lack its semicolon.
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

int latestVersion(Target t) {
    int v = 0;
    for (const Step& s : steps(t)) v = std::max(v, s.version);
    return v;
}

// Gives 0 without the version table, and also for an empty one, where MAX yields NULL. Steps must
// therefore be numbered from 1 to be applied.
int installedVersion(QSqlDatabase db) {
    if (!Database::dialectOf(db).tableExists(db, kVersionTable)) return 0;
    return Database::scalar(db, Sql(QStringLiteral("SELECT MAX(STEP) FROM QEN_SCHEMA"))).toInt();
}

void upgrade(QSqlDatabase db, Target t) {
    QVector<Step> all = steps(t);
    std::sort(all.begin(), all.end(), [](const Step& a, const Step& b) { return a.version < b.version; });
    const int latest = all.isEmpty() ? 0 : all.back().version;
    // One transaction per step. The installed version is read inside it, under the upgrade lock,
    // so a second desk opening the company at the same time waits and then finds the step done.
    for (;;) {
        Transaction tx(db);
        lockForUpgrade(db);
        const int have = installedVersion(db);
        if (have > latest)
            throw DbError(QStringLiteral("The database \"%1\" was made by a newer version of the program "
                                         "(step %2; this program knows steps up to %3).")
                              .arg(db.databaseName())
                              .arg(have)
                              .arg(latest));
        // Gaps in the numbers do no harm: with steps 1, 2, 5 and 2 installed, 5 is next. Two
        // scripts must not share a number, since once one is recorded the other no longer counts
        // as newer.
        const auto next =
            std::find_if(all.cbegin(), all.cend(), [have](const Step& s) { return s.version > have; });
        // Nothing is left to apply; the commit ends the transaction and with it the lock.
        if (next == all.cend()) {
            tx.commit();
            return;
        }
        if (!Database::dialectOf(db).tableExists(db, kVersionTable))
            Database::exec(db, Sql(QStringLiteral("CREATE TABLE QEN_SCHEMA (STEP INTEGER NOT NULL, NAME VARCHAR(120), "
                                                  "APPLIED TIMESTAMP, PRIMARY KEY (STEP))")));
        for (const QString& st : splitStatements(next->text)) Database::exec(db, Sql(st));
        // Statements prepared before the step may name what it changed.
        Database::dropStatementCache(db);
        // Recorded in the same transaction as the step's statements, so the number is never
        // committed without the changes it stands for.
        Database::exec(db, Sql(QStringLiteral("INSERT INTO QEN_SCHEMA (STEP, NAME, APPLIED) VALUES (?, ?, ?)"),
                               {next->version, next->name, QDateTime::currentDateTime()}));
        tx.commit();
    }
}

void createCompanyDatabases(const ConnectionSetting& setting) {
    const QString tmp = QStringLiteral("qen_install_%1").arg(quintptr(&setting));
    if (setting.engine == Engine::PostgreSQL) {
        ConnectionSetting admin = setting;
        // The company's database may not exist yet, so the connection goes to the server's
        // maintenance database.
        admin.orvDatabase = QStringLiteral("postgres");
        QSqlDatabase db = Database::open(admin, QStringLiteral("OrvData"), tmp);
        for (const QString& alias : {QStringLiteral("OrvData"), QStringLiteral("JxxSystem"), QStringLiteral("Template")}) {
            const QString name = checkedIdentifier(setting.databaseOf(alias));
            const bool exists =
                Database::scalar(db, Sql(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name})).isValid();
            // PostgreSQL has no IF NOT EXISTS for CREATE DATABASE, hence the query before it, and
            // refuses the statement inside a transaction, so none is opened here. template0
            // accepts an encoding and locale that differ from the server's defaults.
            if (!exists)
                Database::exec(db, Sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                                      "LC_COLLATE 'C' LC_CTYPE 'C'")
                                           .arg(name)));
        }
        // Qt wants no QSqlDatabase handle left when its connection is removed; the inner block in
        // the loop below serves the same end.
        db = QSqlDatabase();
        Database::close(tmp);
    }
    const struct {
        const char* alias;
        Target target;
    } parts[] = {{"OrvData", Target::Company}, {"JxxSystem", Target::System}, {"Template", Target::Template}};
    for (const auto& p : parts) {
        {
            QSqlDatabase db = Database::open(setting, QString::fromLatin1(p.alias), tmp, /*create=*/true);
            upgrade(db, p.target);
        }
        Database::close(tmp);
    }
}

// The first 10 hex digits of a hash over all script names and texts, so renaming or editing a
// script changes it. The fixed order of targets and files keeps it the same from run to run.
QString schemaSignature() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (Target t : {Target::Company, Target::System, Target::Template})
        for (const Step& s : steps(t)) {
            h.addData(s.name.toUtf8());
            h.addData(s.text.toUtf8());
        }
    return QString::fromLatin1(h.result().toHex().left(10));
}

}  // namespace qen::schema
