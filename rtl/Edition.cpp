/*
 * Keeps one process-wide edition value and routes what depends on it: the connection used for
 * users and the host call that opens an MDI child. LoadEditionFromIni parses the configured name
 * and stores it through SetEdition. The routing functions read the value afresh on each call, so a
 * later change affects only subsequent calls.
 */
#include "Edition.h"

#include <QFileInfo>
#include <QSettings>
#include <atomic>

#include "CompanyContext.h"
#include "HostInterface.h"

namespace qen {

namespace {
std::atomic<Edition> g_edition{Edition::Later};
}

Edition CurrentEdition() { return g_edition.load(); }
bool IsEarlierEdition() { return g_edition.load() == Edition::Earlier; }
void SetEdition(Edition edition) { g_edition.store(edition); }

Edition ParseEdition(const QString& text, bool* ok) {
    const QString t = text.trimmed().toLower();
    if (ok) *ok = t == u"earlier" || t == u"later";
    return t == u"earlier" ? Edition::Earlier : Edition::Later;
}

QString EditionName(Edition edition) {
    return edition == Edition::Earlier ? QStringLiteral("earlier") : QStringLiteral("later");
}

QString UsersDatabaseName(const CompanyContext& ctx) { return IsEarlierEdition() ? ctx.templateName() : ctx.systemName(); }
// The name serves as a Qt connection name; false means a closed connection is returned without
// being opened.
QSqlDatabase UsersDatabase(const CompanyContext& ctx) { return QSqlDatabase::database(UsersDatabaseName(ctx), false); }

RunMDIChildNoParamFn& HostRunMDIChildNoParam() {
    // Empty until the host assigns through the returned reference; calling it empty would throw
    // std::bad_function_call, so RunHostMDIChild tests it first.
    static RunMDIChildNoParamFn f;
    return f;
}

int RunHostMDIChild(const QString& windowClass, QObject** instance) {
    if (IsEarlierEdition()) return HostRunMDIChildNoParam() ? HostRunMDIChildNoParam()(windowClass, instance) : 0;
    HostInterface& h = host();
    return h.RunMDIChild ? h.RunMDIChild(windowClass, instance, QString()) : 0;
}

bool LoadEditionFromIni(const QString& iniFile, QString* why) {
    if (iniFile.isEmpty() || !QFileInfo::exists(iniFile)) return true;
    QSettings s(iniFile, QSettings::IniFormat);
    const QString value = s.value(QStringLiteral("Host/Edition")).toString();
    // Must precede parsing, since ParseEdition reports blank text as unrecognised.
    if (value.trimmed().isEmpty()) return true;
    bool ok = false;
    const Edition e = ParseEdition(value, &ok);
    if (!ok) {
        if (why) *why = QStringLiteral("The edition \"%1\" in %2 is neither \"earlier\" nor \"later\".").arg(value, iniFile);
        return false;
    }
    SetEdition(e);
    return true;
}

}  // namespace qen
