#pragma once
// Numbers typed with separators, rounding, database date texts, the close-date warning, date-range
// defaults, number display formats and small text helpers. No state of their own.
//
// The window-bound routines are given here as functions over plain values; binding them to
// MDateEdit, MYEARSMONTHSEdit, MCurrencyEdit, the print layouts, forms and grids is left to the
// window kit (see the notes at each).

#include <QDate>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

// A text that is not the number or date it should be.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// S without "," read as a number ("." is the decimal point); 0 for an empty or non-numeric text.
Decimal StrToFloatNoSep(const QString& s);
// S with every "," removed.
QString StripThousandsSeparators(const QString& s);

// Value rounded to `digits` decimals, half away from zero; negative digits round to tens,
// hundreds ... (1234.5 with -2 gives 1200).
Decimal RoundDigits(const Decimal& value, int digits);

// A Western date text ("yyyy/MM/dd", "yyyy-MM-dd", "yyyyMMdd") as the database's date text
// "yyyy-MM-dd". Empty gives empty; a mask without digits ("  -  -  ") comes back unchanged;
// anything else that is no date throws EConvertError.
QString DateToDbText(const QString& text);

// True, after an information message with the close date, when `date` is on or before
// `closeDate`; false when either is null. The caller decides what stops.
bool WarnDateBeforeClose(CompanyContext& ctx, const QDate& closeDate, const QDate& date);
// The same against the company's close date of the module's bills (record.CloseDate).
bool WarnDateBeforeClose(CompanyContext& ctx, const QDate& date);

// Display texts of a from/to date range: an empty end gets the first or last day of today's
// month; a "to" before "from" then takes the text of "from". Both set: nothing changes.
// (MDateEdit binding left to the kit: read both texts, call this, write them back.)
void InitDateRangeTexts(CompanyContext& ctx, QString& from, QString& to, const QDate& today);

// The value of a year-month edit; year or month 0 means empty.
struct YearMonth {
    int year = 0;
    int month = 0;
    bool isEmpty() const { return year <= 0 || month <= 0; }
};
// Completes a year-month range: only "to" set gives January of its year, only "from" set
// December of its year, both empty January to December of `currentYear`. Never compares them.
// (MYEARSMONTHSEdit binding left to the kit: its YMToText with the values.)
void InitYearMonthRangeValues(YearMonth& from, YearMonth& to, int currentYear);

// ",0." and `places` zeros; ",0" for no decimals.
QString NumberDisplayFormat(int places);
// Display format of a currency edit by kind (case-insensitive): "AMT_WB" foreign amounts, "AMT",
// "TAX", "UP", "QTY" by the company's decimals; any other kind ",0.00".
// (MCurrencyEdit binding left to the kit: set the format, clear the text when the value is 0.)
QString CurrencyEditFormat(CompanyContext& ctx, const QString& kind);

// S repeated `count` times; empty for an empty S or a count below 1.
QString RepeatChar(const QString& s, int count);
// Every CR LF replaced by `sep`; a CR LF at the very end is dropped without a separator.
QString ReplaceLineBreaks(const QString& s, const QString& sep);

// One text control of a printed layout, as ConvertReportFonts sees it.
struct ReportTextItem {
    enum class Kind { Label, Memo, Expression, DataText, Other };
    Kind kind = Kind::Other;
    QString caption;    // labels
    QStringList lines;  // memos
    QString fontName;
    int charSet = 0;
};
// For a company in Traditional Chinese (language 1): label captions and memo lines converted GB
// to Big5, and labels, memos, expressions and data texts get the Big5 font. Other languages:
// unchanged. (The layout walk, bands and their direct controls, is left to the print kit.)
void ConvertReportFonts(const CompanyContext& ctx, QVector<ReportTextItem>& items);
// The same with the font named.
void ConvertReportFonts(const CompanyContext& ctx, QVector<ReportTextItem>& items, const QString& fontName);
inline const QString kTraditionalReportFont = QStringLiteral("細明體");
// The company's font of reports printed in Traditional Chinese: the setting
// PRINT.TraditionalChineseFont, else kTraditionalReportFont.
extern const char* const kSettingTraditionalReportFont;
QString TraditionalReportFont(CompanyContext& ctx);

// Position of a small form shown next to a control: `controlOrigin` is the control's client
// origin on the screen; the result is in the control's client coordinates.
// (Moving the form is left to the kit.)
QPoint PlaceControlBelowPosition(const QPoint& controlOrigin, const QSize& controlSize, const QSize& formSize);

// CenterGridTitles (every column title of a grid centred) has no logic apart from the grid; it
// belongs to the grid kit.

}  // namespace qen
