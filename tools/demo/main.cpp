// qendemo: creates the demo company in a folder or on a PostgreSQL server.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "DemoCompany.h"

using namespace qen;

namespace {

// Command line front end for the demo company generator. It checks the options one after another,
// turns the company text into a connection setting, runs generateDemoCompany and prints the
// summary it returns. Bad input and exceptions end in fail, which writes to stderr and gives exit
// code 1, so stdout carries just the report. Nothing is generated until the options have passed
// their checks.
void print(FILE* out, const QString& text) { std::fprintf(out, "%s\n", text.toLocal8Bit().constData()); }

int fail(const QString& text) {
    print(stderr, QStringLiteral("qendemo: ") + text);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qendemo"));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Creates the demo company: users, rights, master data and a year of its bills."));
    p.addHelpOption();
    const QCommandLineOption company(QStringLiteral("company"),
                                     QStringLiteral("Company folder or postgresql://user@host:port/database."),
                                     QStringLiteral("where"));
    // The default is given as text and goes through the same number check as a typed value, so no
    // separate test for a missing option is needed.
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the variations (default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace a company that already has data."));
    const QCommandLineOption through(QStringLiteral("through"),
                                     QStringLiteral("Last day of the year of business, yyyy-MM-dd (default today)."),
                                     QStringLiteral("date"));
    const QCommandLineOption months(QStringLiteral("months"), QStringLiteral("Months of business (default 12)."),
                                    QStringLiteral("n"), QStringLiteral("12"));
    p.addOptions({company, seed, force, through, months});
    // Handles --help and unknown options itself and ends the program there, so the code below sees
    // only known options.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"; see --help.").arg(p.positionalArguments().first()));
    if (!p.isSet(company)) return fail(QStringLiteral("--company FOLDER_OR_POSTGRESQL_URL is required; see --help."));
    bool ok = false;
    // toInt returns 0 for text it cannot read, and 0 is also a valid seed; only ok tells the two
    // apart.
    const int seedValue = p.value(seed).toInt(&ok);
    if (!ok) return fail(QStringLiteral("--seed takes a whole number, not \"%1\".").arg(p.value(seed)));
    demo::DemoOptions options;
    options.seed = seedValue;
    options.force = p.isSet(force);
    options.months = p.value(months).toInt(&ok);
    // Here ok is not enough: 0 and negative numbers parse well but leave no month to fill.
    if (!ok || options.months < 1)
        return fail(QStringLiteral("--months takes a whole number above 0, not \"%1\".").arg(p.value(months)));
    // Has no default text, so it is read only when given; otherwise options.through keeps its
    // initial value. A day that does not exist, such as 30 February, is refused.
    if (p.isSet(through)) {
        options.through = QDate::fromString(p.value(through), Qt::ISODate);
        if (!options.through.isValid())
            return fail(QStringLiteral("--through takes a date yyyy-MM-dd, not \"%1\".").arg(p.value(through)));
    }
    QString why;
    // On failure the result is empty and the reason is in why, so it must be tested before it is
    // dereferenced below.
    const auto setting = ConnectionSetting::parse(p.value(company), &why);
    if (!setting) return fail(why);

    try {
        QElapsedTimer timer;
        timer.start();
        const demo::DemoSummary s = demo::generateDemoCompany(*setting, options);
        // Each arg call fills the lowest markers still open, the first one three at once, so the
        // chain has to keep the order company, seed, date range, seconds.
        print(stdout, QStringLiteral("Demo company %1 %2 created in %3 (seed %4, %5 to %6, %7 s).")
                          .arg(s.compNo, s.compName, s.where)
                          .arg(seedValue)
                          .arg(s.first.toString(Qt::ISODate), s.last.toString(Qt::ISODate))
                          .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
        QString db;
        QStringList line;
        // Prints the tables gathered for db as one line and empties the list. With an empty list
        // it prints nothing, which covers the first call, made before any table is gathered.
        auto flush = [&] {
            if (!line.isEmpty())
                print(stdout, QStringLiteral("  %1: %2").arg(db, -10).arg(line.join(QStringLiteral(", "))));
            line.clear();
        };
        for (const demo::DemoTableCount& t : s.tables) {
            if (t.database != db) {
                // Must run before db changes, because the line is printed under the old name.
                // Tables of one database have to stand together in s.tables: x and y of A, then z
                // of B, give two lines, but A, B, A would give three.
                flush();
                db = t.database;
            }
            line << QStringLiteral("%1 %2").arg(t.table).arg(t.rows);
        }
        // The loop prints a group only when the next one starts, so the last group is still
        // waiting here.
        flush();
        QStringList bills;
        for (const demo::DemoBillCount& b : s.bills) bills << QStringLiteral("%1 %2").arg(b.kind).arg(b.count);
        print(stdout, QStringLiteral("  bills:    %1").arg(bills.join(QStringLiteral(", "))));
        print(stdout, QStringLiteral("Logins (demo credentials, company %1):").arg(s.compNo));
        for (const demo::DemoLogin& l : s.logins)
            print(stdout,
                  QStringLiteral("  %1 password \"%2\"   %3 %4").arg(l.user, -8).arg(l.password, l.role, l.name));
        print(stdout, QStringLiteral("Open it with: qenhost --company %1 --user ADMIN").arg(s.where));
    } catch (const DbError& e) {
        return fail(e.message());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
