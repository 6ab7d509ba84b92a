#pragma once
// Voucher number series by voucher kind, fiscal years and periods, product accounts and month
// lengths.

#include <QDate>
#include <QString>
#include <optional>

#include "CompanyContext.h"

namespace qen {

// The number series of a voucher kind ("1" to "7"): VK, VS, VZ, VF, VG, YS, YF when the company
// numbers vouchers by kind, else VH; empty for an unknown kind under numbering by kind.
QString VoucherNumberSeries(const CompanyContext& ctx, const QString& kind);
// The next number of the kind's series for the date, reserved (flag 1 reuses a freed number
// first); an empty kind counts as "3". Empty when the kind has no series.
QString TakeNextVoucherNo(CompanyContext& ctx, const QString& kind, int flag, const QDate& date);

struct FiscalPeriod {
    int year = 0;
    int period = 0;  // 1..12, period 1 is the fiscal year's first month
};
// The first month of the fiscal year from FiscalStart (a month, or month * 100 + day); 1 for an
// empty, zero or out-of-range value; nothing when the text is not a whole number.
std::optional<int> FiscalStartMonth(const QString& fiscalStart);
// Throws EConvertError naming the value when FiscalStart is not a whole number.
FiscalPeriod FiscalYearAndPeriod(const CompanyContext& ctx, const QDate& date);
// The message for a company record whose FiscalStart is not a whole number; empty when it is fine.
QString FiscalStartProblem(const CompanyContext& ctx);

// The ledger account of the product's kind (ALIM.ACC_NO_PRD1..7); empty when there is none.
QString ProductAccount(CompanyContext& ctx, const QString& prdNo);

int LeapYearIndex(const QDate& date);            // 1 common year, 2 leap year
int MonthLengthOfYearKind(int yearIndex, int month);
QDate LastDayOfMonth(const QDate& date);

}  // namespace qen
