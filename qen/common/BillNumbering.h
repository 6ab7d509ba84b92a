#pragma once
// Bill numbers: series by bill id with a ten-character pattern in BILN, counters per date mask in
// BILN1 and freed numbers in BILD that a series can hand out again. Taking a number is atomic:
// each step is one statement that locks the row it takes (the freed number it deletes, the
// counter row it advances); inside a save the save's transaction holds both.

#include <QDate>
#include <QDateTime>
#include <QString>

#include "CompanyContext.h"
#include "Database.h"

namespace qen {

// The counter of a mask has no value left (a three-place counter at 999). Nothing was written.
class BillNumberExhausted : public DbError {
public:
    BillNumberExhausted(const QString& series, const QString& mask);
    QString series() const { return series_; }
    QString mask() const { return mask_; }

private:
    QString series_, mask_;
};

// A series' pattern filled in for one date.
struct BillNoMask {
    QString series;        // the bill id in upper case
    QString mask;          // ten characters; the counter positions still hold "N"
    int counterStart = 0;  // first counter position, 1-based; 0: the pattern has no counter
    int counterLength = 0;
    bool hasCounter() const { return counterLength > 0; }
    // True when `no` is a number of this mask: same length, the mask's characters outside the
    // counter, digits inside it.
    bool matches(const QString& no) const;
    // The mask with `counter` written into the counter positions.
    QString withCounter(qint64 counter) const;
};

// The number TakeNextBillNo would give now, without consuming it. Adds the series' default BILN
// row and the mask's BILN1 row (SQ 0) when they are missing. Empty for a null date. Throws
// BillNumberExhausted when the take would.
QString PeekNextBillNo(CompanyContext& ctx, const QString& bilId, int flag, const QDate& date);
// The next number of the series for a bill dated `date`, consumed. Flag 0: freed numbers first
// when the series' DEL_ID is "Y"; other flags: freed numbers first always. Empty for a null date.
QString TakeNextBillNo(CompanyContext& ctx, const QString& bilId, int flag, const QDate& date);
// Records a freed number in BILD. Gives the number when stored, " " when storing failed, and an
// empty text when nothing was written (an empty number, or one already recorded).
QString RecycleBillNo(CompanyContext& ctx, const QString& no);
// The number that follows `no` in alphanumeric counting: RT0001 -> RT0002, A99 -> B00, Z -> 1Z.
QString IncrementBillNo(const QString& no);

// ---- the steps of the above

// The series' pattern filled in for the date; adds the default BILN row of a new series.
BillNoMask FormatBillNoMask(CompanyContext& ctx, const QString& bilId, const QDate& date);
// The lowest freed number of the mask; empty when there is none.
QString PeekRecycledBillNo(CompanyContext& ctx, const BillNoMask& mask);
// As PeekRecycledBillNo, and removes it from BILD; a number being taken by another desk is skipped.
QString TakeRecycledBillNo(CompanyContext& ctx, const BillNoMask& mask);
// The mask with the counter that follows BILN1's SQ; the mask itself when it has no counter.
QString PeekCountedBillNo(CompanyContext& ctx, const BillNoMask& mask);
// As PeekCountedBillNo, and advances SQ under a lock of the counter row.
QString TakeCountedBillNo(CompanyContext& ctx, const BillNoMask& mask);
// Steps up the alphanumeric tail of `s` from position `count` (1-based) leftwards.
void IncrementAlnumTail(QString& s, int count);
// The current date-time without its milliseconds.
QDateTime NowToSecond();

}  // namespace qen
