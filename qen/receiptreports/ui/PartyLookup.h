#pragma once
// The customer or supplier lookup of a receipt report's range edits: short names beside the
// codes; its edit button closes it and opens the host's customer program "EA".
#include "HostInterface.h"
#include "MQueryWindow.h"
#include "common/ReportLookups.h"

namespace qen {

inline MQueryWindow* MakePartyLookup(CompanyContext& ctx, bool customers, const QString& caption, const QStringList& columnCaptions,
                                     QWidget* parent) {
    auto* w = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("CUST"), QStringLiteral("CUS_NO"), QStringLiteral("SNM"), parent);
    w->setObjectName(QStringLiteral("QueryWinCUST"));
    w->condition = PartyLookupCondition(customers ? PartySide::Customers : PartySide::Suppliers);
    w->caption = caption;
    w->columnCaptions = columnCaptions;
    w->allowAdd = w->allowEdit = w->allowDelete = false;
    w->onEdit = [](MQueryWindow& lookup) {
        lookup.reject();
        if (host().RunEXE) host().RunEXE(QStringLiteral("EA"));
    };
    return w;
}

}  // namespace qen
