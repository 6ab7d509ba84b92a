#pragma once
// The receivable and payable ageing (windows QenAI and QenBI): the open items of one side are
// aged against a base date. Items on one side of it are spread over N + 1 day buckets by their
// distance in days from the base date, the others (and the undated ones) are summed as unaged;
// one row per customer and currency (type 0) or per salesman and customer (type 1), a total per
// bucket and a graph of the totals.
//
// The run is set-based: one grouped statement sums the write-off lines of every item into a
// temporary table of the run, one grouped statement over the items and those sums gives the
// bucket amounts per group, read forward; names come in batches.

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "FrameReport.h"

namespace qen {

// Bounds of a bucket in days, both ends included; the last bucket has no upper end.
struct AgeingBucket {
    int lo = 0;
    std::optional<int> hi;
    bool holds(int age) const { return age >= lo && (!hi || age <= *hi); }
};

// N lengths give N + 1 buckets: 0..d0, then hi + 1 .. hi + d[i], then hi + 1 onwards.
QVector<AgeingBucket> AgeingBuckets(const QList<int>& lengths);
// The bucket holding the age, -1 for none.
int BucketOf(const QVector<AgeingBucket>& buckets, int age);

// A refusal of the condition dialog: the message number (0: accepted) and, for 19002, the
// position of the item from 1.
struct AgeingCheck {
    int message = 0;
    int position = 0;
};
// ED_NUM: empty, or a whole number 1..12 (else 19001).
AgeingCheck CheckIntervalCount(const QString& countText);
// ED_DAYS against the count in ED_NUM: every item a whole number of 0 or more (19002 with its
// position), as many as the count (19003). An empty text is accepted.
AgeingCheck CheckIntervalDays(const QString& daysText, const QString& countText);

struct AgeingConditions {
    int type = 0;                          // 0 by customer and currency, 1 by salesman and customer,
                                           // 2 by area and customer (the earlier edition)
    QString departments = QStringLiteral("0000");  // "0000": every department
    int departmentMode = 1;                // 0 the listed ones, 1 one with its sub-departments
    int overdue = 0;                       // COMBOYJ: 0 ages the items not yet due, 1 the overdue ones
    int count = 4;                         // N intervals
    QString days = QStringLiteral("30;30;30;30");
    bool includeSubordinates = true;
    QString currency;
    QString cutOff;                        // date text: items billed and clearings dated on or before it

    // Panel values (not saved).
    QString customerFrom, customerTo;
    QString salesmen;                      // ";"-separated, type 1
    QString areas;                         // ";"-separated, type 2 (the earlier edition's)
    QDate baseDate;                        // null: today at run time
    QString baseDateText;                  // as typed; when not blank it gives baseDate at run time

    QList<int> lengths() const;            // `days` as N integers
    static QString defaultDays(int count);
};

// A date text with no digit or letter in it (blank, or the empty mask "  -  -  ").
bool IsBlankDateText(const QString& text);

// The settings text: type, departments, department mode, COMBOYJ, N, days, subordinates,
// currency, cut-off date.
QString AgeingSettingsText(const AgeingConditions& c);
// Reads a settings text (the type comes from the frame); a text without "," or one whose count
// and lengths do not agree gives the defaults of those values.
void ReadAgeingSettings(const QString& text, int type, AgeingConditions& c);

class AgeingReport : public FrameReport {
    Q_OBJECT
public:
    enum class Side { Receivable = 1, Payable = 2 };
    AgeingReport(CompanyContext& ctx, Side side, QObject* parent = nullptr);
    ~AgeingReport() override;

    Side side() const { return side_; }
    QString rightsCode() const; // "UAJ" / "UBJ"
    AgeingConditions conditions;

    // FormShow: the result, work and graph tables for the loaded N, captions and the layout.
    void show();
    // The bucket captions of AMTN0..AMTN<N> in order (of AMT0..AMT<N> with billCurrency).
    QStringList bucketCaptions(bool billCurrency = false) const;
    // The heading of the unaged column for the current COMBOYJ.
    QString unagedCaption() const;
    // Text of the label beside the base date (not yet due / overdue).
    QString sideLabel() const;

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void checkControl(const QString& name, bool& refuse) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineResultFields();
    void defineGraphTable();
    void layoutType();
    // The date of a condition text (null for a blank one); nothing, after its message, when it
    // cannot be read.
    std::optional<QDate> readDate(const QString& text, int message) const;

    Side side_;
    bool areaType_ = false;     // the earlier edition's type by area and customer is offered
    int builtCount_ = -1;       // N the tables were built for
    QString daysBefore_;        // ED_DAYS, N and COMBOYJ when the dialog opened
    int countBefore_ = 0, overdueBefore_ = 0;
    int runSerial_ = 0;
};

}  // namespace qen
