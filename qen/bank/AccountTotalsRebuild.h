#pragma once
// The rebuild of the monthly account totals (SBAC) from the bank documents for a range of
// months: one statement deletes the totals of those months and every opening total, one grouped
// INSERT ... SELECT posts the approved documents of the range and the approved opening
// documents again, in one transaction. The dialog QenDJ runs it, also unattended through the
// host: the host asks its identity first and then hands it the run parameter.

#include <QString>
#include <optional>

#include "CompanyContext.h"
#include "Sql.h"
#include "common/Formats.h"

namespace qen {

// The statements of a rebuild of the months from `from` to `to` (both complete, in order).
Sql RebuildDeleteSql(const YearMonth& from, const YearMonth& to);
Sql RebuildInsertSql(const Dialect& d, const YearMonth& from, const YearMonth& to);

class AccountTotalsRebuild {
public:
    explicit AccountTotalsRebuild(CompanyContext& ctx) : ctx_(ctx) {}

    enum class Result { Done, Refused, Failed };
    // Completes the range (empty ends as InitYearMonthRangeValues), refuses a last month before
    // the first one (message QENDJ 19001 unless `quiet`), then rebuilds in one transaction; a
    // failure rolls everything back and is shown.
    Result run(YearMonth from, YearMonth to, bool quiet = false);
    // The range the last run completed.
    YearMonth from() const { return from_; }
    YearMonth to() const { return to_; }

    // The answer to the host's identity query: "QENDJ", SOH, "0", STX, the caption.
    static QString BatchInfoReply(const QString& caption);
    // The month range stored for unattended runs under the caption: "first;last" as the edits
    // show them; nothing when none is stored.
    std::optional<QString> storedRange(const QString& caption) const;
    // Stores it; a database error is shown, false then.
    bool storeRange(const QString& caption, const QString& range);

private:
    CompanyContext& ctx_;
    YearMonth from_, to_;
};

}  // namespace qen
