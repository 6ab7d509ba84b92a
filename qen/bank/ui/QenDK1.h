#pragma once
// The print layout of the working-capital forecast: company, title, period and page on every
// page; the account balances, then the table by day, then the estimated usable funds. Each page
// after the first repeats the headings of the table it continues.

#include "ReportLayout.h"
#include "bank/WorkingCapitalForecast.h"

namespace qen {

ReportLayout QenDK1Layout(CompanyContext& ctx, const WorkingCapitalResult& result);
// The printed lines: headings and rows of the accounts, headings and rows of the days, the
// usable funds.
ReportData QenDK1Data(CompanyContext& ctx, const WorkingCapitalResult& result);

}  // namespace qen
