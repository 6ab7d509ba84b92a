#pragma once
// User rights on program codes, data rights, special rights of controls and the record-visibility
// rule (own records, subordinates' records, department's records). Users, managers and rights are
// read from PSWD and PSWD1 of the system database, special rights from SPC_PSWD.

#include <QObject>
#include <QString>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Sql.h"

namespace qen {

// Six letters Y/N: display, append, update, print, delete, other. A boss gets "YYYYYY".
QString GetProgramRights(CompanyContext& ctx, const QString& pgm, int maxLen = 255);
// Five letters Y/N: menu, cost, quantity, amount, tax. A boss gets "YYYYY".
QString GetDataRights(CompanyContext& ctx, const QString& pgm, int maxLen = 255);
// False with spcId := SPC_ID when the user (not a boss) has a special right for the control;
// else true with spcId empty.
bool GetSpecialRight(CompanyContext& ctx, const QString& ctrlId, QString& spcId, int maxLen = 255);

// Hides the controls of a comma-separated list of names when the data rights of pgm deny amounts.
void ApplyFieldRights(CompanyContext& ctx, QObject* owner, const QString& pgm, const QString& names);
// Makes invisible every object below owner named `name` (case-insensitive) whose class, or
// dynamic property "qenKind", is MCurrencyEdit, MDBEdit, TDBEdit or MLabel.
void HideNamedControls(CompanyContext& ctx, QObject* owner, const QString& name);

// What a find window or report frame says about visibility: the field holding a record's user and
// the mode (its Tag): 1 or less all, 2 own, 3 own and subordinates', 4 the department's.
struct VisibilityScope {
    QString usrField;
    int mode = 0;
};

// Whether the current user may see records of `user` under a mode (an empty user is visible in
// modes 3 and 4, as in UserFilterSql).
bool IsUserVisible(CompanyContext& ctx, const QString& user, int mode);
// When the current record may not be seen: empties the dataset and shows COMMON 18002.
void CheckRecordVisible(CompanyContext& ctx, DataSet& data, const VisibilityScope& scope);
// False after COMMON 18002 when the current record may not be seen; true otherwise.
bool ApplyFindWindowUserFilter(CompanyContext& ctx, DataSet& data, const VisibilityScope& scope);

// The condition on the user field for a mode, with the users as bound values: "(1=1)" for modes
// 1 or less and above 4, "((F=?))" for 2, "(((F=?)Or...Or(F='')Or(F IS NULL)))" for 3 and 4.
// The field (empty: USR) must be a name or alias.name; anything else throws std::invalid_argument.
Sql UserFilterSql(CompanyContext& ctx, const QString& field = {}, int mode = 0);

// ",u1,u2,...,ME,": the users whose manager chain leads to the current user, then the user.
QString SubordinateUsers(CompanyContext& ctx);
// The current user's department, empty when none.
QString DepartmentOfUser(CompanyContext& ctx);
// ",u1,u2,...,": the users of the current user's department (empty or no department: the users
// without one); "," when there are none.
QString DepartmentUsers(CompanyContext& ctx);

}  // namespace qen
