#pragma once
// Which host and runtime the module is running for. The later edition is the default; the host
// chooses the earlier one at start from its configuration, before it opens a company, and it
// holds for the whole process (host and module share this library).
//
// In the earlier edition the users and their rights live in the Template database, the host's
// RunMDIChild takes no parameter, and a few windows behave as that edition's (qen/earlier).

#include <QSqlDatabase>
#include <QString>
#include <functional>

class QObject;

namespace qen {

enum class Edition { Later, Earlier };

Edition CurrentEdition();
bool IsEarlierEdition();
void SetEdition(Edition edition);

// "earlier" or "later" (any case, surrounding blanks ignored); anything else is nullopt-like:
// *ok becomes false and the later edition is returned.
Edition ParseEdition(const QString& text, bool* ok = nullptr);
QString EditionName(Edition edition);

// The host's configuration file, section [Host], key Edition. A missing file or key keeps the
// later edition; a value that cannot be read is refused with *why set.
bool LoadEditionFromIni(const QString& iniFile, QString* why = nullptr);

class CompanyContext;

// Where the users and their rights (PSWD, PSWD1) live: the system database, in the earlier
// edition the Template database.
QString UsersDatabaseName(const CompanyContext& ctx);
QSqlDatabase UsersDatabase(const CompanyContext& ctx);

// The earlier edition's host offers RunMDIChild without the parameter; its host sets this.
using RunMDIChildNoParamFn = std::function<int(const QString& windowClass, QObject** instance)>;
RunMDIChildNoParamFn& HostRunMDIChildNoParam();
// Asks the host for an MDI child the way the edition's host takes it (the later one with the
// parameter, which the module always passes empty); 0 when the host offers no such call.
int RunHostMDIChild(const QString& windowClass, QObject** instance);

}  // namespace qen
