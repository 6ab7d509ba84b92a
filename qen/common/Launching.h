#pragma once
// Opening other programs through the host, and positioning a bill window on the bill a
// parameter asks for.

#include <QString>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "SqlDataSets.h"

namespace qen {

// Opens another report of the module with its parameters; false for an empty program name.
bool RunDllProgram(const QString& progName, const QString& param);
// Opens the source bill of a kind through the launcher table; false for a blank number or an
// unknown kind.
bool RunMenuProgram(CompanyContext& ctx, const QString& bilId, const QString& bilNo);

// What LocateBillFromParam needs of the bill window around the head dataset.
struct BillWindowHooks {
    std::function<void()> closeForm;           // closes the window
    std::function<void()> runHandOverCommand;  // the tool-bar command run for a "FROMMK ... T" hand-over
    std::function<void(DataSet&)> checkVisible;  // record visibility of the found bill; empty: none
};

// A parsed "FROMMK;handle;bill number;flag" hand-over of the voucher program.
struct VoucherHandOver {
    int handle = 0;
    QString billNo;
    bool runCommand = false;
};
// Nothing for a text that is not such a hand-over or whose handle is not a number.
std::optional<VoucherHandOver> ParseVoucherHandOver(const QString& param);

// Positions `data` on the bill of `param` (a bill number, or a voucher program hand-over) and
// returns the opener's handle of a hand-over (0 otherwise). A hand-over whose handle is not a
// registered window is refused with a message and changes nothing.
int LocateBillFromParam(CompanyContext& ctx, const QString& keyPrefix, const QString& param, MSQLTable& data, int itm,
                        const BillWindowHooks& hooks);

}  // namespace qen
