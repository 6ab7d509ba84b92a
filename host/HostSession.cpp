/*
 * Carries a company login from the password check to the filled company record. logIn runs the
 * steps in a fixed order: a refused check returns before any schema is touched, and the record is
 * read last, from a system database that is already upgraded. Database errors are not caught here,
 * so they reach the caller as exceptions.
 */
#include "HostSession.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "CompanyLogin.h"
#include "Schema.h"

namespace qenhost {
using namespace qen;

void upgradeCompanyDatabases(CompanyContext& ctx) {
    schema::upgrade(ctx.orvData(), schema::Target::Company);
    schema::upgrade(ctx.system(), schema::Target::System);
    schema::upgrade(ctx.templateDb(), schema::Target::Template);
}

QStringList companyList(CompanyContext& ctx) {
    QStringList out;
    // Sorted by company number; a NULL name leaves the number and the separator.
    QSqlQuery q = Database::exec(ctx.system(), Sql(QStringLiteral("SELECT COMPNO, NAME FROM COMP ORDER BY COMPNO")));
    while (q.next()) out << q.value(0).toString() + QStringLiteral(" --- ") + q.value(1).toString();
    return out;
}

bool checkLogin(CompanyContext& ctx, const QString& compNo, const QString& user, const QString& password,
                QString* why) {
    return CheckCompanyLogin(ctx, compNo, user, password, why);
}

void loadCompanyRecord(CompanyContext& ctx, const QString& compNo, const QString& user) {
    LoadCompanyRecord(ctx, compNo, user);
}

bool logIn(CompanyContext& ctx, const QString& compNo, const QString& user, const QString& password, QString* why) {
    if (!checkLogin(ctx, compNo, user, password, why)) return false;
    upgradeCompanyDatabases(ctx);
    loadCompanyRecord(ctx, compNo, user);
    return true;
}

}  // namespace qenhost
