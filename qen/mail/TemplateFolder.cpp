#include "mail/TemplateFolder.h"

#include <QDir>

#include "MExcelPrinter.h"
#include "common/CompanySettings.h"

namespace qen {

const char* const kTemplateFolderSetting = "TemplateFolder";

QString CompanyTemplateFolder(CompanyContext& ctx) {
    const QString named = CompanySettingText(ctx, QLatin1String(kTemplateFolderSetting)).trimmed();
    if (!named.isEmpty()) return named;
    const ConnectionSetting& s = ctx.setting();
    return s.engine == Engine::SQLite && !s.folder.isEmpty() ? QDir(s.folder).filePath(QStringLiteral("Templates")) : QString();
}

void UseCompanyTemplateFolder(CompanyContext& ctx) { MExcelPrinter::templateFolder() = CompanyTemplateFolder(ctx); }

}  // namespace qen
