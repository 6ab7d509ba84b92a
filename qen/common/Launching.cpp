/*
 * Starts other programs through function hooks of the host and turns a window's start parameter
 * into a record position. The parameter is either a plain bill number or a FROMMK text; the latter
 * is parsed first, then its handle is checked against the registered windows, and only then is the
 * dataset touched.
 */
#include "common/Launching.h"

#include "Busy.h"
#include "HostInterface.h"
#include "Language.h"
#include "Prompt.h"
#include "common/SharedTables.h"
#include "WindowMessages.h"

namespace qen {

bool RunDllProgram(const QString& progName, const QString& param) {
    if (progName.isEmpty()) return false;
    BusyCursor busy;
    // The result tells only that a name was given; without the hook nothing is started.
    if (host().RunDLL2) host().RunDLL2(progName, param);
    return true;
}

bool RunMenuProgram(CompanyContext& ctx, const QString& bilId, const QString& bilNo) {
    if (bilNo.trimmed().isEmpty()) return false;
    BusyCursor busy;
    MSQLTable& launcher = sharedTables(ctx).LauncherTable;
    if (!launcher.isOpen()) launcher.open();
    if (!launcher.locate(QStringLiteral("BIL_ID"), {bilId})) return false;
    const QString menu = launcher.asString(QStringLiteral("MENU_NAME"));
    if (host().RunDLL1) host().RunDLL1(menu, bilNo);
    return true;
}

// "FROMMK;1234;V001;T" gives handle 1234, bill V001 and runCommand true. The parts after the
// handle may be absent; the handle and the flag are trimmed, the bill number is not.
std::optional<VoucherHandOver> ParseVoucherHandOver(const QString& param) {
    if (!param.startsWith(QLatin1String("FROMMK")) || !param.contains(u';')) return std::nullopt;
    const QString rest = param.mid(param.indexOf(u';') + 1);
    const int a = rest.indexOf(u';');
    VoucherHandOver h;
    bool ok = false;
    h.handle = (a < 0 ? rest : rest.left(a)).trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    if (a >= 0) {
        const QString tail = rest.mid(a + 1);
        const int b = tail.indexOf(u';');
        h.billNo = b < 0 ? tail : tail.left(b);
        h.runCommand = b >= 0 && tail.mid(b + 1).trimmed() == QLatin1String("T");
    }
    return h;
}

namespace {
bool findBill(MSQLTable& data, const QString& keyPrefix, const QString& no, int itm) {
    // The number of values follows the key: the number alone, prefix and number, or prefix, number
    // and itm when that is not 0.
    if (keyPrefix.isEmpty()) return data.findKey({no});
    if (itm == 0) return data.findKey({keyPrefix, no});
    return data.findKey({keyPrefix, no, itm});
}
}  // namespace

int LocateBillFromParam(CompanyContext& ctx, const QString& keyPrefix, const QString& param, MSQLTable& data, int itm,
                        const BillWindowHooks& hooks) {
    if (!param.startsWith(QLatin1String("FROMMK"))) {
        if (data.isEditing()) data.cancel();
        if (!findBill(data, keyPrefix, param, itm))
            MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10001), MsgDlgType::Information, mbOK);
        else if (hooks.checkVisible)
            hooks.checkVisible(data);
        return 0;
    }
    if (!param.contains(u';')) return 0;
    const auto h = ParseVoucherHandOver(param);
    if (!h || !WindowRegistry::find(h->handle)) {
        // Results go only to a window the host has registered.
        MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("QEN"), 10), MsgDlgType::Warning, mbOK);
        return 0;
    }
    // The word NULL in place of a number asks for a new record.
    if (h->billNo == QLatin1String("NULL")) {
        if (data.isEditing()) data.cancel();
        data.append();
        return h->handle;
    }
    if (data.isEditing()) data.cancel();
    if (!findBill(data, keyPrefix, h->billNo, itm)) {
        MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10001), MsgDlgType::Information, mbOK);
        if (hooks.closeForm) hooks.closeForm();
        // The caller gets the handle even when no bill was found.
        return h->handle;
    }
    if (h->runCommand) {
        // Runs while the dataset stands on the bill just found, so before the window closes.
        if (hooks.runHandOverCommand) hooks.runHandOverCommand();
        if (hooks.closeForm) hooks.closeForm();
    }
    return h->handle;
}

}  // namespace qen
