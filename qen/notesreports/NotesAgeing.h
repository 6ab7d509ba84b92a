#pragma once
// The notes receivable and payable ageing reports (windows QENCF and QENCI): per customer or
// supplier the amount and number of the notes still held, in total and in one bucket per
// interval of days from the base date to the due date (receivable: or to the expected cash-in
// date), and the bucket totals as a graph.
//
// A run is one grouped statement over MF_CHK: each bucket's amount and count are sums over a
// date range bound as parameters, the department tree decided in SQL; plus one for the names.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "expense/ReportBasics.h"

namespace qen {

struct NotesAgeingConditions : ReportPanelConditions {
    QString departments = QStringLiteral("0000");
    int depMode = 1;          // COMBODEP
    int dateBasis = 0;        // COMBOYJ (receivable): 0 due date, 1 expected cash-in date
    QString widths = QStringLiteral("30;30;30;30");  // ED_DAYS
    int approval = 0;         // COMBOCHK
    // ReportPanelConditions: the customer range, in `list` the areas (the earlier edition's area
    // type) and, in `from`, the base date.
};

// The buckets of a list of widths w1..wn: n + 1 of them, each a range of days (both ends in it).
struct AgeBucket {
    int from, to;
    QString caption;
};

class NotesAgeingReport : public FrameReport {
    Q_OBJECT
public:
    enum class Side { Receivable, Payable };
    static constexpr int kMaxWidths = 12;
    static constexpr int kLastDay = 9999;

    NotesAgeingReport(CompanyContext& ctx, Side side, QObject* parent = nullptr);
    bool receivable() const { return side_ == Side::Receivable; }
    // The earlier edition's second type, by area and customer, is offered; the current type.
    bool areaTypeOffered() const { return areaType_; }
    bool byArea() const { return areaType_ && type_ == 1; }
    NotesAgeingConditions conditions;

    void show();
    QVector<AgeBucket> buckets() const { return buckets_; }

    // The widths as typed: every character that is not a digit separates; the pieces joined by
    // ";". Nothing when there is no piece or more than kMaxWidths.
    static std::optional<QString> NormaliseWidths(const QString& typed);
    // The buckets of ";"-separated widths, captions with the texts of `set`.
    static QVector<AgeBucket> Buckets(CompanyContext& ctx, const QString& set, const QString& widths);

    static QString settingsText(Side side, const NotesAgeingConditions& c);
    static void readSettings(Side side, const QString& text, NotesAgeingConditions& c);

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void checkControl(const QString& name, bool& refuse) override;
    void makeTable() override;
    void selectType(int type) override;

private:
    void buildColumns();

    Side side_;
    bool areaType_ = false;
    int type_ = 0;
    QVector<AgeBucket> buckets_;
};

}  // namespace qen
