#pragma once
// The format routines bound to the kit's edits, grids and printed layouts.

#include <QString>

class QWidget;

namespace qen {

class CompanyContext;
class MDateEdit;
class MYEARSMONTHSEdit;
class MDBGrid;
struct ReportLayout;

// Fills an empty date range with the current month.
void InitDateRange(CompanyContext& ctx, MDateEdit* fromEdit, MDateEdit* toEdit);
// Fills an empty year-month range.
void InitYearMonthRange(MYEARSMONTHSEdit* fromEdit, MYEARSMONTHSEdit* toEdit);
// Gives a currency edit the company's decimals of the kind ("AMT", "AMT_WB", "TAX", "UP", "QTY");
// other controls are left alone; a zero value shows as an empty edit.
void SetCurrencyEditFormat(CompanyContext& ctx, QWidget* edit, const QString& kind);
// For a company in Traditional Chinese: the labels and memos of a printed layout (its bands and
// their direct children) converted to Big5 with the Big5 font.
void ConvertReportFonts(const CompanyContext& ctx, QWidget* report);
// The same for a banded layout, as it is printed: its captions (band texts, column headings, the
// sums caption) converted, and captions, data and expressions in the company's Traditional
// Chinese report font (TraditionalReportFont). Other languages: unchanged.
void ConvertReportFonts(CompanyContext& ctx, ReportLayout& layout);
// Moves a small form next to a control.
void PlaceControlBelow(QWidget* control, QWidget* form);
// The width of a grid column that shows amounts of up to nine whole digits with `places`
// decimals in the grid's font, and `extra` pixels beside them (a cell button).
int AmountColumnWidth(const QWidget* grid, int places, int extra = 0);
// Centres the titles of every column of the grid.
void CenterGridTitles(MDBGrid* grid);

}  // namespace qen
