/*
 * Builds the demo company from nothing and returns a summary of what it holds. generateDemoCompany
 * creates the databases, refuses a company that already has rows unless forced, and hands over to
 * makeCompany, which writes the master data, runs the bill steps month by month through a DemoBook
 * and closes the periods at the end. One Random, seeded from the options, goes through all of
 * this, so the order of the steps is part of the result: an added or moved draw changes what is
 * drawn after it.
 */
#include "DemoCompany.h"

#include <QFile>
#include <QSqlQuery>

#include "DemoBook.h"
#include "DemoMasterData.h"
#include "Password.h"
#include "Schema.h"

namespace qen::demo {

// The first entry wins, whatever its database: PSWD is filled in JxxSystem and then in Template,
// so the JxxSystem count is returned.
int DemoSummary::rowsOf(const QString& table) const {
    for (const DemoTableCount& t : tables)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0) return t.rows;
    return 0;
}

int DemoSummary::billsOf(const QString& kind) const {
    for (const DemoBillCount& b : bills)
        if (b.kind == kind) return b.count;
    return 0;
}

namespace {

// The positions matter: dbs[0] is OrvData, dbs[1] JxxSystem and dbs[2] Template wherever
// Connections is used.
const char* const kAliases[3] = {"OrvData", "JxxSystem", "Template"};

// Three connections of our own, closed again on every way out.
struct Connections {
    QString names[3];
    QSqlDatabase dbs[3];
    explicit Connections(const ConnectionSetting& s) {
        // All names are set before the first open, so closeAll has a name for each slot even when
        // an open fails halfway.
        for (int i = 0; i < 3; ++i) names[i] = QStringLiteral("qendemo_") + l1(kAliases[i]);
        try {
            for (int i = 0; i < 3; ++i) dbs[i] = Database::open(s, l1(kAliases[i]), names[i]);
        } catch (...) {
            // A constructor that throws gets no destructor call, so what was opened so far is
            // closed here.
            closeAll();
            throw;
        }
    }
    ~Connections() { closeAll(); }
    void closeAll() {
        for (int i = 0; i < 3; ++i) {
            // Qt wants no QSqlDatabase handle left when its connection is removed, so ours is
            // replaced by a null one first.
            dbs[i] = QSqlDatabase();
            Database::close(names[i]);
        }
    }
};

// The tables of a database that hold data (the schema's own version table does not count).
QStringList dataTables(QSqlDatabase db) {
    QStringList out;
    for (const QString& t : db.tables(QSql::Tables))
        if (t.compare(QLatin1String("QEN_SCHEMA"), Qt::CaseInsensitive) != 0) out << t;
    return out;
}

QString firstTableWithRows(QSqlDatabase db) {
    // LIMIT 1 keeps the check cheap on large tables; an empty result means that no table has a
    // row.
    for (const QString& t : dataTables(db))
        if (Database::exec(db, Sql(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(t))).next()) return t.toUpper();
    return {};
}

void deleteDatabaseFiles(const ConnectionSetting& s) {
    for (const char* alias : kAliases) {
        const QString file = s.databaseOf(l1(alias));
        // The empty extension is the database itself, the others are SQLite's side files. A log or
        // journal left behind could be applied to a new database of the same name.
        for (const char* ext : {"", "-wal", "-shm", "-journal"}) {
            const QString f = file + l1(ext);
            if (QFile::exists(f) && !QFile::remove(f))
                throw DbError(QStringLiteral("The database file \"%1\" cannot be deleted.").arg(f));
        }
    }
}

// The master data, one transaction per database.
void fillMasterData(Connections& c, const DemoYear& year, Random& rnd, bool wipe, DemoSummary& s) {
    // Hashing is slow on purpose: done before the transactions open.
    QList<QString> hashes;
    // The hashes stand in the order of DemoUsers(), and FillUsers picks them by that index.
    for (const DemoUser& usr : DemoUsers())
        hashes << HashPassword(usr.boss ? QStringLiteral("admin") : QStringLiteral("demo"));
    QSqlDatabase& orv = c.dbs[0];
    QSqlDatabase& sys = c.dbs[1];
    QSqlDatabase& tpl = c.dbs[2];
    Transaction txOrv(orv), txSys(sys), txTpl(tpl);
    // The old rows go in the same transactions that write the new ones. dataTables leaves out
    // QEN_SCHEMA, so the schema version survives.
    if (wipe)
        for (QSqlDatabase* db : {&orv, &sys, &tpl})
            for (const QString& t : dataTables(*db)) Database::exec(*db, Sql(QStringLiteral("DELETE FROM ") + t));
    Filler fs(sys, QStringLiteral("JxxSystem"), s.tables), fo(orv, QStringLiteral("OrvData"), s.tables),
        ft(tpl, QStringLiteral("Template"), s.tables);
    FillSystem(fs, year, s.compName, hashes, s.logins);
    // Either edition logs in to the demo company: the same users in both places.
    FillUsers(fs, year, hashes);
    FillUsers(ft, year, hashes);
    FillOrganisation(fo, year);
    FillMoney(fo, rnd, year);
    // Carries the suppliers from FillParties to FillGoods, so these two cannot change places.
    SuppliersByCategory suppliers;
    FillParties(fo, rnd, year, suppliers);
    FillGoods(fo, rnd, year, suppliers);
    FillApprovalFlows(fo);
    FillTemplateDatabase(ft);
    // The commits wait for the last fill step, so an error in one of the steps reaches none of
    // them.
    txOrv.commit();
    txSys.commit();
    txTpl.commit();
}

// The tables the bills fill, for the summary.
const char* const kBillTables[] = {"MF_PSS",  "TF_PSS",  "MF_ARP",  "SARP",   "MF_QEN", "TF_QEN",  "TC_QEN",
                                   "TF_QEN1", "MF_CLS",  "TF_CLS",  "MF_CHK", "TF_CHK", "MF_TCHK", "TF_TCHK",
                                   "MF_BAC",  "TF_BAC",  "SBAC",    "MF_EXP", "TF_EXP", "MF_BX",   "TF_BX",
                                   "SH_DJ",   "MF_VHID", "TF_VHID", "VHED",   "VDTL"};

// The master data, the year's bills and the period closes.
void makeCompany(const ConnectionSetting& setting, const DemoYear& year, Random& rnd, bool wipe, DemoSummary& s) {
    {
        // The block closes these connections before the book opens its own and reads the committed
        // master data.
        Connections c(setting);
        fillMasterData(c, year, rnd, wipe, s);
    }
    {
        DemoBook book(setting, year, rnd);
        MakeVoucherTemplates(book);
        MakeOpeningBills(book);
        MakeOpeningNotes(book);
        MakeOpeningBalances(book);
        // Months count from 0, and one runs through all its parts before the next starts.
        for (int m = 0; m < year.months(); ++m) {
            MakeTreasury(book, m);
            MakeTradeBills(book, m);
            MakeIncomeAndExpenseBills(book, m);
            MakeOffsets(book, m);
            MakeReceiptsAndPayments(book, m);
            MakeSlipsAndWriteOffs(book, m);
            MakeNoteChanges(book, m);
            MakeExpenseClaims(book, m);
            MakeBankDocuments(book, m);
        }
        // counts() is a QMap, so the kinds arrive sorted by code.
        for (auto it = book.counts().begin(); it != book.counts().end(); ++it) s.bills.push_back({it.key(), it.value()});
    }
    Connections c(setting);
    // The close dates are written after the last bill, so no bill of the year is made in a period
    // already closed.
    ClosePeriods(c.dbs[1], year);
    // The bill services do not write through a Filler, so these tables are counted in the
    // database.
    for (const char* t : kBillTables)
        s.tables.push_back({QStringLiteral("OrvData"), l1(t),
                            Database::scalar(c.dbs[0], Sql(QStringLiteral("SELECT COUNT(*) FROM ") + l1(t))).toInt()});
}

}  // namespace

DemoSummary generateDemoCompany(const ConnectionSetting& setting, const DemoOptions& options) {
    if (options.force && setting.engine == Engine::SQLite) deleteDatabaseFiles(setting);
    schema::createCompanyDatabases(setting);
    // An invalid last day becomes today, and fewer than one month becomes one.
    const DemoYear year(options.through.isValid() ? options.through : QDate::currentDate(),
                        std::max(1, options.months));

    DemoSummary s;
    s.where = setting.display();
    s.compNo = kCompNo;
    s.compName = u("鼎丰国际贸易股份有限公司");
    s.first = year.first;
    s.last = year.last;
    Random rnd(options.seed);
    {
        // This block closes its connections before makeCompany opens others under the same names.
        Connections c(setting);
        if (!options.force) {
            QString t;
            for (QSqlDatabase& db : c.dbs)
                if (t.isEmpty()) t = firstTableWithRows(db);
            if (!t.isEmpty())
                throw DbError(QStringLiteral("The company at %1 already has data (table %2); it is left as it is. "
                                             "Use --force to replace it with the demo company.")
                                  .arg(setting.display(), t));
        }
    }
    // The refusal above must stay outside this try, or the clean-up would delete the very data it
    // declined to touch.
    try {
        makeCompany(setting, year, rnd, options.force, s);
    } catch (...) {
        // A folder is not left with half a company that would pass for the demo.
        if (setting.engine == Engine::SQLite) deleteDatabaseFiles(setting);
        // Unwinding has already closed the connections of makeCompany before the files are
        // deleted.
        throw;
    }
    return s;
}

}  // namespace qen::demo
