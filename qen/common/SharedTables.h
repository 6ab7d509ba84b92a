#pragma once
// The dataset objects that many routines share, one per table, made once per company context and
// opened on first use. Also the three shared query objects and the launcher table.

#include <QString>
#include <memory>
#include <vector>

#include "CompanyContext.h"
#include "SqlDataSets.h"

namespace qen {

class SharedTables {
public:
    explicit SharedTables(const CompanyContext& ctx);

    // The shared object of a table; `which` picks the second object where a table has two
    // (CUST: 0 cached, 1 with key-record history; TF_QEN: two alike). Throws for an unknown table.
    MSQLTable& table(const QString& tableName, int which = 0);
    bool has(const QString& tableName) const;
    const std::vector<std::unique_ptr<MSQLTable>>& all() const { return tables_; }

    MADOQuery SharedDataQuery;   // company database
    MADOQuery SharedDataQuery2;  // company database
    MADOQuery SharedSystemQuery; // system database
    MSQLTable LauncherTable;     // DATAEX on the shared database, no key set

    // Numbering, rights and the rights of special controls.
    MSQLTable NumberingRulesTable;  // BILN by BIL_ID, key records cached
    MSQLTable NumberCounterTable;   // BILN1 by PAT
    MSQLTable RightsTable;          // PSWD1 on the system database
    MSQLTable UsersTable;           // PSWD on the system database
    MSQLTable SpecialRightsTable;   // SPC_PSWD

private:
    MSQLTable& add(const QString& db, const QString& table, const QString& key, bool keyRecordOnly = true,
                   bool cached = false, bool history = false, const QString& fieldList = {});
    std::vector<std::unique_ptr<MSQLTable>> tables_;
};

// The shared objects of a context (made on first use).
SharedTables& sharedTables(CompanyContext& ctx);

extern const char* const kAccnFields;
extern const char* const kPrdtFields;
extern const char* const kCustFields;
extern const char* const kPswdFields;

}  // namespace qen
