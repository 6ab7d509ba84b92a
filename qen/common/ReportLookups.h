#pragma once
// The lookups every report window offers on its conditions, without widgets: the code lists
// picked from a master table (salesmen, departments, areas) in the two-list dialog, the check
// and the heading text of such a list (names read in one batch), the department condition of
// the condition dialog (ED_DEP with its picker BTNDEP, COMBODEP) and its SQL, and the rows the
// party and currency lookup windows offer. The window side is common/ui/ReportLookups.h.

#include <QString>
#include <QStringList>
#include <optional>

#include "CompanyContext.h"
#include "FunctionButtons.h"
#include "Sql.h"

namespace qen {

// The master tables a code-list condition is picked from.
enum class CodeKind { Salesman, Department, Area, BankAccount };

struct CodeListSource {
    QString table, keyField;
    QStringList nameFields;  // read for the display items (by the company's language)
    qint16 titleIndex;       // of the two-list dialog (COMMON 10100 + index)
};
CodeListSource CodeListSourceOf(CodeKind kind);

// The two-list picker over the kind's master table for a ";"-separated code list: the codes of
// the list start chosen; on OK the chosen codes joined by ";" (only the first unless `several`),
// nothing when cancelled.
std::optional<QString> PickCodeList(CompanyContext& ctx, CodeKind kind, const QString& codes, bool several = true);

// False when the trimmed list is not blank but none of its codes is in the master table (an
// IsNull item counts as known). The codes are looked up in one batch.
bool CodeListHasKnownCode(CompanyContext& ctx, CodeKind kind, const QString& codes);

// "CODE(name),CODE(name)" of a code list for a report heading, names in one batch (a code not
// found stands alone); COMMON 10010 ("all") for a blank list.
QString CodeListHeading(CompanyContext& ctx, CodeKind kind, const QString& codes);

// ---- the department condition of the condition dialog

// "0000" stands for every department. Mode 0: the listed departments; mode 1: one department
// with its sub-departments and the items without department.
constexpr const char* kAllDepartments = "0000";
// Mode 1 keeps the first department of a list.
QString DepartmentsForMode(const QString& departments, int mode);
// Fills ED_DEP (the list) or COMBODEP (items from texts `items` and `items` + 1 of the frame's
// set, the mode; choosing item 1 cuts ED_DEP to its first code); false for another control.
bool InitDepartmentControl(TFunctionButtons& frame, DialogControl& control, const QString& departments, int mode, int items = 10031);
// Reads ED_DEP (blank gives "0000") or COMBODEP back; false for another control.
bool ReturnDepartmentControl(const DialogControl& control, QString& departments, int& mode);
// The condition on `field` (" AND ..."); empty for every department.
Sql DepartmentConditionSql(CompanyContext& ctx, const QString& field, const QString& departments, int mode);
// The department picker of BTNDEP on the open dialog: several departments only while COMBODEP
// shows item 0. False when cancelled.
bool PickDialogDepartments(TFunctionButtons& frame, DialogControl& departments);

// ---- the opening set of the balance reports

// The items whose balance opens a period starting at `start` (field `dateField` of the open items
// aliased `alias`): the opening items (OPN_ID "1") at any date, and the other items dated before
// the start or undated; an item without OPN_ID belongs to no set. With `bareDate` the date is
// compared as that dialect's unindexed column (inside a sum's CASE on SQLite).
Sql OpeningItemCondition(const QString& alias, const QString& dateField, const QVariant& start, const Dialect* bareDate = nullptr);

// ---- rows of the lookup windows

// The parties a receivable report looks up are those that are not only suppliers
// ("OBJ_ID<>'2'"), a payable report those that are not only customers ("OBJ_ID<>'1'").
enum class PartySide { Customers, Suppliers };
Sql PartyLookupCondition(PartySide side);
// One row per currency (its newest rate row), though CUR_ID holds one per currency and date.
Sql CurrencyLookupCondition();

}  // namespace qen
