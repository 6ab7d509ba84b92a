#pragma once
// What the host does before the module sees a company: opening its databases, checking the
// login against the stored hash and filling the company record from the system database.

#include <QString>
#include <QStringList>

#include "CompanyContext.h"

namespace qenhost {
using qen::CompanyContext;

// Brings the three databases of an opened company to this program's schema; throws DbError.
void upgradeCompanyDatabases(CompanyContext& ctx);
// Companies (COMPNO, NAME) of the system database, "NO --- NAME".
QStringList companyList(CompanyContext& ctx);
// True when the user exists for the company and the password matches its stored hash.
bool checkLogin(CompanyContext& ctx, const QString& compNo, const QString& user, const QString& password,
                QString* why);
// Fills ctx.record from the company's COMP row and the user; throws DbError for an unknown company.
void loadCompanyRecord(CompanyContext& ctx, const QString& compNo, const QString& user);
// The login: checks the user, then upgrades the databases (only a user who may log in changes
// them) and fills the company record. false (with *why) for a refused login; throws DbError.
bool logIn(CompanyContext& ctx, const QString& compNo, const QString& user, const QString& password, QString* why);

}  // namespace qenhost
