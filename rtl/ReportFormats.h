#pragma once
// Report columns by kind: the company's display width of the kind (TCompanyRecord::ColumnWidths)
// and, for numbers, the display format of its decimals (quantities, unit prices, rates, taxes,
// local amounts at the company's decimals, bill-currency amounts at the currency's). The print,
// the spreadsheet and the sums of the report frame write each number with its field's format.

#include <QString>
#include <QVariant>

#include "CompanyRecord.h"
#include "DataSet.h"

namespace qen {

enum class ColumnKind {
    Other,
    CustomerNo, AccountNo, AccountName, CustomerShortName, CustomerName, BillNo, Remark,
    StaffNo, StaffName, ProductNo, ProductName, Unit, BankCode, BankName, BankAccountNo,
    BankAccountName, InvoiceNo, Department, DepartmentName, NoteNo, Date,
    Quantity, UnitPrice, Rate, Tax, Amount, CurrencyAmount,
};

// The kind of a result column by its name ("AMTN_SUM" an amount, "AMT0" a bill-currency amount,
// "CUS_SNM" a short name, "PAY_DD" a date ...), compared without case.
ColumnKind ColumnKindOf(const QString& field);
// The ColumnWidths entry of a kind; -1 for a kind the record has no width for.
int ColumnWidthEntry(ColumnKind kind);
// ",0." and `places` zeros; ",0" for none.
QString DecimalsFormat(int places);
// The company's format of a numeric kind; local amounts for any other kind.
QString KindNumberFormat(const TCompanyRecord& company, ColumnKind kind);

// A result field as the report shows it: the company's width of its kind (when the record has
// one) and, for a decimal field without a format of its own, its kind's format.
FieldDef ReportField(const TCompanyRecord& company, FieldDef def);
// The format a number of the field is written with: the field's own, else its kind's.
QString FieldNumberFormat(const TCompanyRecord& company, const FieldDef& def);
// The value as the report writes it (numbers with FieldNumberFormat, a currency cell by the rule
// below, the rest as the field shows it).
QString ReportCellText(const TCompanyRecord& company, const DataSet& table, int row, int field);

// Subtotal and total rows written by a report carry this one-character text in CUR_ID.
inline const QString kTotalRowMark = QString(QChar(29));
// A CUR_ID value for display: the total-row mark shows as empty.
QString CurrencyCellText(const QString& value);
// True for a row a report wrote as a subtotal or total: CUR_ID holds the mark or BIL_ID is "XJ".
bool IsMarkedTotalRow(const DataSet& table, int row);

// The spreadsheet number format of a display format: ",0.000" gives "#,##0.000".
QString SpreadsheetNumberFormat(const QString& displayFormat);

}  // namespace qen
