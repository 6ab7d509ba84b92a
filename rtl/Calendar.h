#pragma once
// The display calendar: Western "2004/03/15", or ROC "093/03/15" (year - 1911) when the
// company's CalendarMode is 1. The overloads with a context follow that company, those with `roc`
// no company; those with neither follow the current context (for code with no company at hand).

#include <QDate>
#include <QString>

namespace qen {

class CompanyContext;

int RocYear(int westernYear);   // westernYear - 1911
int WesternYear(int rocYear);   // rocYear + 1911

// True when the company's CalendarMode is 1; without a context, the current one's (false for none).
bool UsesRocCalendar(const CompanyContext& ctx);
bool UsesRocCalendar();

// Date to display text; "" for a null date. Dates outside ROC years 1..999 are shown Western.
QString R_ChinaToTWData(const CompanyContext& ctx, const QDate& date);
QString R_ChinaToTWData(const QDate& date, bool roc);
QString R_ChinaToTWData(const QDate& date);

// Western date text ("yyyy/MM/dd", "yyyy-MM-dd", "yyyyMMdd") to display text; "" when not a date.
QString R_ChinaToTW(const CompanyContext& ctx, const QString& dateText);
QString R_ChinaToTW(const QString& dateText, bool roc);
QString R_ChinaToTW(const QString& dateText);

// Display text to date; null when not a date. A four-digit year is Western; a shorter one is
// ROC in ROC mode; in Western mode one or two digits mean 2000 + yy and three digits ROC.
// Separators "/", "-", "." or none ("yyyyMMdd", "yyyMMdd").
QDate R_TWtoChina(const CompanyContext& ctx, const QString& displayText);
QDate R_TWtoChina(const QString& displayText, bool roc);
QDate R_TWtoChina(const QString& displayText);

// True when the text holds no digit (an empty date mask).
bool DateIsEmpty(const QString& text);

}  // namespace qen
