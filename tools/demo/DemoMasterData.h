#pragma once
// The master data of the demo company as the suite's master programs keep it: the company record,
// users with rights and approval flows, organisation, accounts, banks, currencies, items,
// parties and goods. Written row by row into the databases, before any bill is made.

#include <QHash>
#include <QStringList>

#include "DemoSupport.h"

namespace qen::demo {

// Users: password "admin" for ADMIN, "demo" for the others.
struct DemoUser {
    const char *usr, *name, *dep, *mng, *role, *remark;
    bool boss;
};
const QList<DemoUser>& DemoUsers();
// The codes of the banks.
QStringList DemoBankCodes();

// The company record (its close dates come once the year is made) and the logins it offers.
void FillSystem(Filler& f, const DemoYear& year, const QString& compName, const QList<QString>& hashes,
                QList<DemoLogin>& logins);
// The users (`hashes` their password hashes, in the order of DemoUsers) and their rights, as
// the system database keeps them for the later edition and Template for the earlier one.
void FillUsers(Filler& f, const DemoYear& year, const QList<QString>& hashes);
// The bill kinds of the shared template database.
void FillTemplateDatabase(Filler& f);
void FillOrganisation(Filler& f, const DemoYear& year);
void FillMoney(Filler& f, Random& rnd, const DemoYear& year);
// Customers and suppliers; `suppliers` gets the supplier codes per product category.
using SuppliersByCategory = QHash<QString, QStringList>;
void FillParties(Filler& f, Random& rnd, const DemoYear& year, SuppliersByCategory& suppliers);
void FillGoods(Filler& f, Random& rnd, const DemoYear& year, const SuppliersByCategory& suppliers);
// Who approves whose expense claims.
void FillApprovalFlows(Filler& f);

// The period closes of the year: the module's bills, the claims and the ledger up to the month
// before the last one.
void ClosePeriods(QSqlDatabase sys, const DemoYear& year);

}  // namespace qen::demo
