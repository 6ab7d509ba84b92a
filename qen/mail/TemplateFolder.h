#pragma once
// Where the spreadsheet printer of a company finds its templates.

#include "CompanyContext.h"

namespace qen {

// Name of the company setting that names the folder of the printer's templates.
extern const char* const kTemplateFolderSetting;
// The folder of the printer's templates: the one the company setting names (a folder every desk
// of a shared company reaches), else "Templates" in the folder of a company kept in files
// (SQLite); empty for a server company without the setting, which keeps its templates in the
// shared database (PRINT_TEMPLATE).
QString CompanyTemplateFolder(CompanyContext& ctx);
// Points the printer at the company's folder, and at its templates kept in the shared database.
void UseCompanyTemplateFolder(CompanyContext& ctx);

}  // namespace qen
