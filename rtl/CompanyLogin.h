#pragma once
// A user's login to a company of the system database, and the company record the host fills
// from its COMP row. The host logs in with them; the module checks a user of another company of
// the group with them.

#include <QString>

#include "CompanyContext.h"

namespace qen {

// True when the user exists for the company in the system database of `ctx`, the password
// matches its stored hash and the user has not expired; false with *why otherwise.
bool CheckCompanyLogin(CompanyContext& ctx, const QString& compNo, const QString& user, const QString& password,
                       QString* why);
// Fills ctx.record from the company's COMP row and the user; throws DbError for an unknown company.
void LoadCompanyRecord(CompanyContext& ctx, const QString& compNo, const QString& user);

}  // namespace qen
