#pragma once
// The display calendar: Western "2004/03/15", or ROC "093/03/15" (year - 1911) when the
// current company's CalendarMode is 1. The overloads with `roc` ignore the company record.

#include <QDate>
#include <QString>

namespace qen {

int RocYear(int westernYear);   // westernYear - 1911
int WesternYear(int rocYear);   // rocYear + 1911

// True when cData is set and its CalendarMode is 1.
bool UsesRocCalendar();

// Date to display text; "" for a null date. Dates outside ROC years 1..999 are shown Western.
QString R_ChinaToTWData(const QDate& date);
QString R_ChinaToTWData(const QDate& date, bool roc);

// Western date text ("yyyy/MM/dd", "yyyy-MM-dd", "yyyyMMdd") to display text; "" when not a date.
QString R_ChinaToTW(const QString& dateText);
QString R_ChinaToTW(const QString& dateText, bool roc);

// Display text to date; null when not a date. A four-digit year is Western; a shorter one is
// ROC in ROC mode; in Western mode one or two digits mean 2000 + yy and three digits ROC.
// Separators "/", "-", "." or none ("yyyyMMdd", "yyyMMdd").
QDate R_TWtoChina(const QString& displayText);
QDate R_TWtoChina(const QString& displayText, bool roc);

// True when the text holds no digit (an empty date mask).
bool DateIsEmpty(const QString& text);

}  // namespace qen
