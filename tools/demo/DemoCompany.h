#pragma once
// The demo company: a Taipei trading company with its users, rights and master data, generated
// reproducibly from a seed into the three databases of a connection setting.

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

struct DemoSummary {
    QString where;  // the databases, without a password
    QString compNo, compName;
    QList<DemoTableCount> tables;  // in the order they were filled
    QList<DemoLogin> logins;       // ADMIN first
    int rowsOf(const QString& table) const;  // 0 for a table not filled
};

// Creates the databases where they are missing and fills them, one transaction per database.
// A company that already holds data is refused unless `force`: then a folder's database files are
// deleted first, and on PostgreSQL the rows of the filled tables are deleted. Throws DbError.
DemoSummary generateDemoCompany(const ConnectionSetting& setting, int seed = 1, bool force = false);

}  // namespace qen::demo
