/*
 * Builds the databases of a company for a test, opens a CompanyContext on them and clears them
 * away afterwards. On PostgreSQL, ensureTemplates() builds one set per schema signature, and each
 * TestCompany copies that set under names of its own; on SQLite the schema is created anew in a
 * temporary folder. CompanyTest wraps this for fixtures and makes the context the current one for
 * the length of a test. OpenDesk() adds a further context on databases that already exist.
 */
#include "TestCompany.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>

#include "Schema.h"

namespace qen::test {

bool usingPostgres() { return qgetenv("QEN_TEST_ENGINE") == "pg"; }

namespace {

// The address in QEN_TEST_PG must not name a database, since "postgres" is appended here as the
// one to connect to.
ConnectionSetting pgServer() {
    QString url = QString::fromUtf8(qgetenv("QEN_TEST_PG"));
    if (url.isEmpty()) url = QStringLiteral("postgresql://postgres@127.0.0.1:55432");
    if (!url.endsWith(u'/')) url += u'/';
    QString err;
    auto s = ConnectionSetting::parse(url + QStringLiteral("postgres"), &err);
    if (!s) throw DbError(err);
    return *s;
}

// Makes the template databases of this schema once per server, under an advisory lock of that
// schema; a build under load can take longer than the connection's lock timeout, so waits here
// are not cut short.
QString ensureTemplates(const ConnectionSetting& server) {
    // The signature is part of the name, so a changed schema gets new templates and doesn't reuse
    // the old ones.
    const QString base = QStringLiteral("qent_") + schema::schemaSignature();
    const QString admin = QStringLiteral("qen_test_admin");
    {
        // The inner block ends the life of the handle before Database::close() is called for its
        // connection; Qt expects no handle to be in use when a connection is removed.
        QSqlDatabase db = Database::open(server, QStringLiteral("OrvData"), admin);
        Database::exec(db, Sql(QStringLiteral("SET lock_timeout = 0")));
        // The lock belongs to the session, so the server also releases it when an error ends the
        // connection before the unlock below.
        Database::exec(db, Sql(QStringLiteral("SELECT pg_advisory_lock(424242, hashtext(?))"), {base}));
        // Asked only once the lock is held: a process that waited while another one built the
        // templates finds them here and skips the build.
        const bool ready =
            Database::scalar(db, Sql(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {base + "_tpl"})).isValid();
        if (!ready) {
            ConnectionSetting t = server;
            t.orvDatabase = base + QStringLiteral("_orv");
            t.systemDatabase = base + QStringLiteral("_sys");
            t.templateDatabase = base + QStringLiteral("_tpl_build");
            // Clears what an interrupted build left behind; without the final "_tpl" name such a
            // set doesn't count as ready.
            for (const QString& n : {t.orvDatabase, t.systemDatabase, t.templateDatabase})
                Database::exec(db, Sql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(n)));
            schema::createCompanyDatabases(t);
            // The last database gets its final name only when all three are complete.
            Database::exec(db, Sql(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(t.templateDatabase, base + "_tpl")));
        }
        Database::exec(db, Sql(QStringLiteral("SELECT pg_advisory_unlock(424242, hashtext(?))"), {base}));
    }
    Database::close(admin);
    return base;
}

}  // namespace

TestCompany::TestCompany(const QString& suffix) {
    if (usingPostgres()) {
        const ConnectionSetting server = pgServer();
        const QString base = ensureTemplates(server);
        // The process id keeps parallel test programs apart, the random number the companies
        // within one program.
        const QString name = QStringLiteral("t%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->bounded(100000000u));
        setting_ = server;
        setting_.orvDatabase = name + QStringLiteral("_orv");
        setting_.systemDatabase = name + QStringLiteral("_sys");
        setting_.templateDatabase = name + QStringLiteral("_tpl");
        const QString admin = QStringLiteral("qen_test_admin");
        {
            QSqlDatabase db = Database::open(server, QStringLiteral("OrvData"), admin);
            // PostgreSQL refuses to copy a template while another session is connected to it, so
            // no test may keep a connection to the template databases open.
            Database::exec(db, Sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(setting_.orvDatabase, base + "_orv")));
            Database::exec(db, Sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(setting_.systemDatabase, base + "_sys")));
            Database::exec(db, Sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(setting_.templateDatabase, base + "_tpl")));
        }
        Database::close(admin);
    } else {
        dir_ = std::make_unique<QTemporaryDir>();
        setting_.engine = Engine::SQLite;
        setting_.folder = dir_->path();
        schema::createCompanyDatabases(setting_);
    }
    ctx_ = std::make_unique<CompanyContext>(suffix);
    ctx_->open(setting_);
    ctx_->record.UserName = QStringLiteral("ADMIN");
    ctx_->record.CompNo = QStringLiteral("01");
}

TestCompany::~TestCompany() {
    // The context goes first, so that its connections are released before the databases are
    // dropped or dir_ deletes the folder.
    ctx_.reset();
    if (usingPostgres()) {
        // An exception leaving a destructor would terminate the test program, so a failed cleanup
        // is swallowed.
        try {
            const ConnectionSetting server = pgServer();
            const QString admin = QStringLiteral("qen_test_admin");
            {
                QSqlDatabase db = Database::open(server, QStringLiteral("OrvData"), admin);
                // FORCE ends sessions still connected to the database, which would otherwise make
                // the drop fail.
                for (const QString& n : {setting_.orvDatabase, setting_.systemDatabase, setting_.templateDatabase})
                    Database::exec(db, Sql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n)));
            }
            Database::close(admin);
        } catch (const std::exception&) {
            // A database left behind goes with the throw-away cluster.
        }
    }
}

// An empty condition counts the whole table. The table name goes into the statement as written,
// since an identifier can't be a bound parameter.
int TestCompany::count(const QString& table, const Sql& where) {
    Sql sql(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    if (!where.isEmpty()) sql.add(QStringLiteral(" WHERE ")).add(where);
    return scalar(sql).toInt();
}

std::unique_ptr<CompanyContext> OpenDesk(const ConnectionSetting& setting, const TCompanyRecord& record,
                                         const QString& name) {
    auto ctx = std::make_unique<CompanyContext>(name);
    ctx->open(setting);
    ctx->record = record;
    // The transaction holds no statements; beginning and committing it is what makes the desk's
    // entry in the table of transaction depths.
    Transaction(ctx->orvData()).commit();
    return ctx;
}

void CompanyTest::SetUp() {
    company_ = std::make_unique<TestCompany>();
    CompanyContext::setCurrent(&company_->ctx());
}

void CompanyTest::TearDown() {
    // The current context is a plain pointer into company_, so it is cleared before the company is
    // destroyed.
    CompanyContext::setCurrent(nullptr);
    company_.reset();
}

}  // namespace qen::test
