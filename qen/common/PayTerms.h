#pragma once
// Payment terms of a customer or supplier (CUST.CLS_MTH, CLS_DD, MM_END, CHK_DD, Cls1) turned into
// the collection or payment date, the cheque due date and a short text of both.

#include <QDate>
#include <QString>

#include "CompanyContext.h"

namespace qen {

struct PayTermRec {
    QString TermKind;   // first character: "1" closing period, "2" on delivery, "3" immediate cash,
                        // "4" immediate note, "5" other, "6" specified closing day
    int CloseDay = 0;   // kind 1: closing day of the month (30 = month end, 0 or less: none); kind 2: term days
    int TermDays = 0;   // kind 1: term after closing (0, 30, 45, 60, 90, 120 or days)
    int ChequeDays = 0; // cheque term (30 or 31, 60, 90, 120 months, or days)
    QDate PayDate;      // in: the bill date; out: the collection or payment date
    QDate ChequeDate;   // out
    int SplitDay = 0;   // kind 6: bills dated up to this day are early
    int MonthsBefore = 0, DayBefore = 0;  // kind 6: early bills
    int MonthsAfter = 0, DayAfter = 0;    // kind 6: late bills
    QString TermText;   // out: texts ORVEA 10610/10611 with the dates (kind 3: ORVEA 10213)
};

// Fills PayDate, ChequeDate and TermText by the kind; an unknown kind or an invalid bill date
// leaves the record as it is. Negative term days count as 0. Dates in the text are written in the
// company's calendar.
void ComputePayDates(CompanyContext& ctx, PayTermRec& rec);

// The kind-6 settings of a Cls1 text "split;monthsBefore;dayBefore;monthsAfter;dayAfter;chequeDays";
// a missing or non-numeric part takes 5, 0, 25, 1, 25, 30 in turn; an empty text sets nothing.
void ParsePayTermsText(const QString& text, PayTermRec& rec);

// Days of the month: February by leap year, 30 for April, June, September, November, 31 for the
// other months 1 to 12; any other month leaves `days` as it is.
void DaysInMonth(int year, int month, int& days);

// The date, with a day of 30 or more, or beyond the month, moved to the month's last day;
// a null date when none results (month outside 1..12, day below 1).
QDate EncodeDateCapped(int year, int month, int day);

}  // namespace qen
