/*
 * Routes each event of the report frame to a virtual handler, so a concrete report overrides
 * methods and assigns no callbacks.
 */
#include "FrameReport.h"

#include "CompanyContext.h"
#include "Language.h"

namespace qen {

FrameReport::FrameReport(CompanyContext& ctx, const QString& formRcId, QObject* parent)
    : QObject(parent), ctx_(ctx), frame_(ctx, formRcId, this) {
    // The lambdas capture this and pick the override only when an event fires, so they can be
    // bound here before the derived part exists.
    frame_.LoadUserData = [this](const QString& t, int type) { loadUserData(t, type); };
    frame_.SaveUserData = [this](QString& t) { saveUserData(t); };
    frame_.F2UserInitValue = [this](DialogControl& c, const QString& n) { initValue(c, n); };
    frame_.F2ReturnUser = [this](DialogControl& c, const QString& n) { returnUser(c, n); };
    frame_.F2ClickF8 = [this](const QString& n, bool& refuse) { checkControl(n, refuse); };
    frame_.F2UserCheck = [this] { checkDialog(); };
    frame_.OnMakeSelectType = [this](int type) { selectType(type); };
    frame_.OnMakeTable = [this] { makeTable(); };
}

FrameReport::~FrameReport() = default;

QString FrameReport::text(int number) const {
    auto it = texts_.constFind(number);
    // Later requests for the same number skip LoadFormStr.
    if (it == texts_.constEnd()) it = texts_.insert(number, LoadFormStr(ctx_, formRcId(), number));
    return *it;
}

}  // namespace qen
