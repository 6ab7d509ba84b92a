#pragma once
// The receipt and payment slips as the spreadsheet printer prints them: the conditions of the
// print window, the slip query over the party lines (TF_QEN) and the two tables the printer
// fills its template from. One head row per slip and party, with that party's own totals; one
// line per means of payment of each party line (cash, bank, the five notes, each other account,
// the offset and the advance), in that order, zero amounts making no line, numbered per party
// of the slip; a party's slip with no line gets line 1 with its slip number and party only.
//
// Order of calls: set the conditions, PrepareConditions(), attach(printer); the printer calls
// the table definitions and fills.

#include <QDate>
#include <QString>
#include <functional>

#include "CompanyContext.h"
#include "MExcelPrinter.h"
#include "mail/TemplateFolder.h"

namespace qen {

class QenSlipPrint {
public:
    // side "1" receipt slips, "2" payment slips
    QenSlipPrint(CompanyContext& ctx, const QString& side);

    // Condition texts as typed (dates in the company's calendar).
    QString fromDate, toDate, fromParty, toParty, fromSlip, toSlip;

    bool receipts() const { return side_ == QLatin1String("1"); }
    QString layoutName() const { return receipts() ? QStringLiteral("QENAN") : QStringLiteral("QENBN"); }

    // Empty dates become 1 January and 31 December of this year (ROC year in the ROC calendar);
    // reversed date and party ranges are swapped. Returns true when it changed a condition.
    bool PrepareConditions(const QDate& today = QDate::currentDate());

    // The printer's layout, unique head field and handlers.
    void attach(MExcelPrinter& printer);

    void defineHead(MMemTable& head) const;
    void defineBody(MMemTable& body) const;
    void fillHead(MMemTable& head);
    void fillBody(MMemTable& head, MMemTable& body);

    // Called per row of a fill with the row's slip number; false cancels the fill.
    std::function<bool(int row, int rows, const QString& slip)> progress;

    // Text of a note kind ("1" -> text 16021) and of a note status ("0" -> 15999, "A" -> 16010).
    QString NoteKindName(const QString& kind) const;
    QString NoteStatusName(const QString& status) const;

    // The heading of a date range, from the date texts as typed.
    static QString MakeDateHead(const QString& from, const QString& to);

    // The condition of the slip lookup: side, dates and parties, not the slip numbers. Throws
    // DataSetError for a date that cannot be read.
    Sql slipLookupCondition() const;

    int queryRuns() const { return queryRuns_; }
    // The last line fill ran to its end (not cancelled): its tables may be mailed.
    bool filled() const { return filled_; }

private:
    struct PartyLine {
        QVariantMap v;  // the TF_QEN row by field name
    };
    void openSlipQuery();
    Sql rangeConditions(bool withSlips, const QString& alias) const;
    QString text(const QString& set, int n) const;

    CompanyContext& ctx_;
    QString side_;
    QList<PartyLine> rows_;
    QHash<QString, QList<QPair<QString, QVariant>>> others_;  // "RP_NO|ITM" -> (ACC_NO, AMTN)
    int queryRuns_ = 0;
    bool filled_ = false;
};

// " AND (field >= ?)" and " AND (field < the day after ?)" for the dates typed (company
// calendar), each only when given; DataSetError for a date that cannot be read.
Sql DateRangeCondition(const CompanyContext& ctx, const QString& field, const QString& from, const QString& to);

// A date as the slips and cheques show it: an ROC date text for language 1 (Traditional
// Chinese), otherwise "yyyy/MM/dd"; empty for a null date.
QString SlipDateText(int language, const QDate& date);

// The default templates of the slip layouts, in the company's language.
void RegisterSlipTemplates();

}  // namespace qen
