#pragma once
// Named settings of the company database (table QEN_SETTING). Anyone may read them; only a boss
// of the company (PSWD.COMP_BOSS "T" on the system database) may change them.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "CompanyContext.h"

namespace qen {

// Key of the context cache that holds answers drawn from settings within one transaction; every
// write of a setting drops it.
extern const char* const kSettingsDerivedCache;

// The stored value of a setting; nothing when it is not stored.
std::optional<QString> ReadCompanySetting(CompanyContext& ctx, const QString& name);
QString CompanySettingText(CompanyContext& ctx, const QString& name, const QString& defaultValue = {});
// "T", "Y", "TRUE" or a non-zero number is true, "F", "N", "FALSE" or 0 false, anything else the default.
bool CompanySettingBool(CompanyContext& ctx, const QString& name, bool defaultValue = false);
// The named settings in one read, each as CompanySettingBool gives it.
QList<bool> CompanySettingBools(CompanyContext& ctx, const QStringList& names, bool defaultValue = false);
// As above with `alsoReads`, SELECTs of one text (or NULL) value each (from the code), read in the
// same statement; their values (NULL for no row) in `alsoValues`, in their order.
QList<bool> CompanySettingBools(CompanyContext& ctx, const QStringList& names, bool defaultValue,
                                const QList<Sql>& alsoReads, QVariantList& alsoValues);
QString BoolSettingText(bool on);  // "T" or "F"

// Whether the current user is a boss of the company, read afresh from the system database.
bool IsCompanyBoss(CompanyContext& ctx);

// Stores a setting. A user who is not a boss is refused: COMMON 18101 is shown, nothing is
// written and the result is false.
[[nodiscard]] bool WriteCompanySetting(CompanyContext& ctx, const QString& name, const QString& value);

// One-time takeover of settings kept elsewhere before: writes all of them when none of the names
// is stored yet (whoever is logged in), else nothing. True when they were written.
bool TakeOverCompanySettings(CompanyContext& ctx, const QList<QPair<QString, QString>>& values);

}  // namespace qen
