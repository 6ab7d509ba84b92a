#pragma once
// The demo company: a Taipei trading company with its users, rights and master data, and a year of
// its business made through the module's own bill services, generated reproducibly from a seed
// into the three databases of a connection setting.

#include <QDate>
#include <QList>
#include <QString>

#include "Database.h"

namespace qen::demo {

struct DemoTableCount {
    QString database;  // "JxxSystem", "OrvData" or "Template"
    QString table;
    int rows = 0;
};

struct DemoLogin {
    QString user, name, role, password;  // demo credentials, printed for the person trying the program
};

// How many bills of a kind the year holds ("RT", "SA", ..., "MF_VHID" for the voucher templates).
struct DemoBillCount {
    QString kind;
    int count = 0;
};

struct DemoSummary {
    QString where;  // the databases, without a password
    QString compNo, compName;
    QDate first, last;             // the year of business
    QList<DemoTableCount> tables;  // master data in the order it was filled, then the bills' tables
    QList<DemoLogin> logins;       // ADMIN first
    QList<DemoBillCount> bills;    // by kind, in code order
    int rowsOf(const QString& table) const;  // 0 for a table not filled
    int billsOf(const QString& kind) const;
};

struct DemoOptions {
    int seed = 1;
    // Replaces a company that already holds data: a folder's database files are deleted first,
    // on PostgreSQL every table is emptied.
    bool force = false;
    // The last day of the year of business (null: today) and the months it spans.
    QDate through;
    int months = 12;
};

// Creates the databases where they are missing, writes the master data (one transaction per
// database) and then makes the year's bills through the bill services, each in its own
// transaction. A company that already holds data is refused unless `force`. Throws DbError, also
// when a bill service refuses a bill (naming the bill and what it said).
DemoSummary generateDemoCompany(const ConnectionSetting& setting, const DemoOptions& options);
inline DemoSummary generateDemoCompany(const ConnectionSetting& setting, int seed = 1, bool force = false) {
    DemoOptions o;
    o.seed = seed;
    o.force = force;
    return generateDemoCompany(setting, o);
}

}  // namespace qen::demo
