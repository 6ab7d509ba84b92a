#pragma once
// Creates and upgrades the three databases of a company by numbered steps (the embedded .sql files).
// Each step runs in its own transaction, which reads the installed version under a lock, so two
// programs upgrading one database at once apply every step once. A database made by a newer
// program is refused.

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "Database.h"

namespace qen::schema {

enum class Target { Company, System, Template };

QString targetFolder(Target t);  // "company", "system", "template"
int latestVersion(Target t);
int installedVersion(QSqlDatabase db);  // 0 when the database has no schema yet
// Brings the database to the latest version; throws DbError.
void upgrade(QSqlDatabase db, Target t);
// Creates the databases of a connection setting where they are missing (folder and files, or
// PostgreSQL databases) and upgrades all three. Throws DbError.
void createCompanyDatabases(const ConnectionSetting& setting);
// The statements of one step's text, split at ";" ending a line.
QStringList splitStatements(const QString& script);
// A hash of every step's text; test fixtures name their PostgreSQL templates by it.
QString schemaSignature();

}  // namespace qen::schema
