#pragma once
// Conditions of the query and report windows, built from what the user filled in: code lists,
// departments with their sub-departments, code ranges, sub-selects over item lists and the leaf
// members of customer groups. Every code is a bound value of the fragment it returns; field and
// table names come from the caller's code and are checked to be plain (ALIAS.)IDENTIFIERs.
//
// A code list is codes joined by ";"; it may hold blanks, empty places and outer separators, and
// the item "IsNull" stands for "no code". There is no length limit.

#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "Sql.h"

namespace qen {

// The code-list item that stands for rows without a code.
inline constexpr const char* kIsNullItem = "IsNull";

// Throws std::invalid_argument unless the name is IDENT or ALIAS.IDENT (letters, digits, "_").
const QString& RequireFieldName(const QString& name);
// Throws std::invalid_argument unless the name is one plain IDENT.
const QString& RequireTableName(const QString& name);

// Removes every blank, collapses runs of ";" and drops one leading and one trailing ";".
QString NormalizeCodeList(const QString& codes);

// " And (F = ?)" or " And (F IN (?, ...))" over the normalised list; the item IsNull also admits
// NULL (not the empty text). Empty for a list that is blank; a list of separators only tests for
// the empty text.
Sql AddInListCondition(const QString& fieldName, const QString& codes);

// The same, but IsNull admits NULL and the empty text; never empty (an empty list tests for the
// empty text).
Sql AddInListConditionOrEmpty(const QString& fieldName, const QString& codes);

// " (F = ?)" or " (F IN (?, ...))" over the normalised list, without "And"; IsNull is a plain code.
Sql InListConditionText(const QString& fieldName, const QString& codes);

// InListConditionText over the department and the DEP_DW of its DEPT_CHK rows (in DEP_DW order)
// when `departments` is exactly one department as DEPT_CHK stores it; any other text is used as
// it is. Callers wrap it, e.g. " And (" + c + " Or G.DEP IS NULL Or G.DEP = '')".
Sql AddDeptCondition(CompanyContext& ctx, const QString& fieldName, const QString& departments);

// Appends " AND (range)" to `sql`: from alone F >= from; to alone F <= to or NULL; both, between.
// With useItems the range is or-ed with F IN (items) (plain codes). Nothing for an empty range.
void AddRangeCondition(Sql& sql, const QStringList& items, const QString& fieldName, const QString& fromCode,
                       const QString& toCode, bool useItems);

// Appends F IN (SELECT selectField FROM subTable WHERE filterField IN (codes) [Or empty/NULL]),
// preceded by " And " when `sql` is not blank. The codes are those of display items
// ("CODE --- NAME"); an item coded IsNull admits an empty or NULL filterField. Nothing without items.
void AddListConditionSql(Sql& sql, const QStringList& items, const QString& fieldName, const QString& selectField,
                         const QString& filterField, const QString& subTable);

// " And (F IN (?, ...))" over the entries exactly as they are (a SplitCodeList result: the empty
// entry matches the empty text); empty for no entries.
Sql AddEqualsAnyCondition(const QString& fieldName, const QStringList& codes);

// The leaf members (CUST_DW that heads no group) of the groups CUST_UP within the bounds (each
// only when given) and, at the same index, their groups; ordered by group and member.
void ListCustomerGroupMembers(CompanyContext& ctx, QStringList& members, QStringList& parents,
                              const QString& fromGroup, const QString& toGroup);

}  // namespace qen
