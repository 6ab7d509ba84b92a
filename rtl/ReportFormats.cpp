/*
 * Derives the look of report columns from their field names and the company's settings. A name is
 * first sorted into a column kind; the kind then picks an entry in the company's width table and a
 * number of decimals. ReportField puts both into a field definition, and the cell and spreadsheet
 * functions work from the resulting display format. Nothing here keeps state besides the fixed
 * name table.
 */
#include "ReportFormats.h"

#include <QHash>

namespace qen {

namespace {

// Built on the first call and only read afterwards. Keys must be upper case, because ColumnKindOf
// upper-cases a name before looking it up.
const QHash<QString, ColumnKind>& namedKinds() {
    static const QHash<QString, ColumnKind> kinds = [] {
        QHash<QString, ColumnKind> k;
        const auto add = [&k](ColumnKind kind, std::initializer_list<const char*> names) {
            for (const char* n : names) k.insert(QLatin1String(n), kind);
        };
        add(ColumnKind::CustomerNo, {"CUS_NO", "CUS_UP", "CUS_DW"});
        add(ColumnKind::AccountNo, {"ACC_NO"});
        add(ColumnKind::AccountName, {"ACC_NAME", "ACC_NO_NAME"});
        add(ColumnKind::CustomerShortName, {"CUS_SNM", "CUS_DW_SNM", "CUS_UP_SNM"});
        add(ColumnKind::CustomerName, {"CUS_NAME", "CUS_ENG_NAME", "CUS_UP_NAME", "CUS_DW_NAME"});
        add(ColumnKind::BillNo, {"BIL_NO", "RP_NO", "VOH_NO", "BAT_NO", "ARP_NO", "CLS_NO"});
        add(ColumnKind::Remark, {"REM"});
        add(ColumnKind::StaffNo, {"SAL_NO", "USR_NO", "CHK_MAN", "USR"});
        add(ColumnKind::StaffName, {"SAL_NAME", "USR_NAME", "CHK_MAN_NAME"});
        add(ColumnKind::ProductNo, {"PRD_NO", "IDX_NO"});
        add(ColumnKind::ProductName, {"PRD_NAME", "IDX_NAME"});
        add(ColumnKind::Unit, {"UT", "UNIT"});
        add(ColumnKind::BankCode, {"BANK_NO", "BNK_NO", "ID_CODE"});
        add(ColumnKind::BankName, {"BANK_NAME", "BNK_NAME"});
        add(ColumnKind::BankAccountNo, {"BACC_NO"});
        add(ColumnKind::BankAccountName, {"BACC_NAME"});
        add(ColumnKind::InvoiceNo, {"INV_NO"});
        add(ColumnKind::Department, {"DEP"});
        add(ColumnKind::DepartmentName, {"DEP_NAME"});
        add(ColumnKind::NoteNo, {"CHK_NO"});
        return k;
    }();
    return kinds;
}

}  // namespace

// Exact names win over the patterns below, so CUS_UP is a customer number and not a price. The
// patterns run from top to bottom and the first match counts: TAX_DD is a date, not a tax.
ColumnKind ColumnKindOf(const QString& field) {
    const QString n = field.trimmed().toUpper();
    const auto it = namedKinds().constFind(n);
    if (it != namedKinds().constEnd()) return *it;
    if (n.endsWith(u"_DD")) return ColumnKind::Date;
    if (n.startsWith(u"QTY")) return ColumnKind::Quantity;
    // The underscore keeps other names that merely begin with UP out of the prices.
    if (n == u"UP" || n.startsWith(u"UP_")) return ColumnKind::UnitPrice;
    if (n.startsWith(u"EXC_RTO")) return ColumnKind::Rate;
    if (n.startsWith(u"TAX")) return ColumnKind::Tax;
    // Must come before the AMT test, which would also match every AMTN name and give it the
    // decimals of foreign amounts.
    if (n.startsWith(u"AMTN")) return ColumnKind::Amount;
    if (n.startsWith(u"AMT")) return ColumnKind::CurrencyAmount;
    return ColumnKind::Other;
}

// The numbers are indexes into company.ColumnWidths, so they must stay in step with that table; -1
// means the kind has no entry there, and callers must test for it before indexing.
int ColumnWidthEntry(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::CustomerNo: return 0;
    case ColumnKind::AccountNo: return 1;
    case ColumnKind::Rate: return 2;
    case ColumnKind::AccountName: return 3;
    case ColumnKind::CustomerShortName: return 4;
    case ColumnKind::BillNo: return 6;
    case ColumnKind::Remark: return 7;
    case ColumnKind::CustomerName: return 8;
    case ColumnKind::StaffName: return 11;
    case ColumnKind::ProductNo: return 12;
    case ColumnKind::BankCode: return 13;
    case ColumnKind::Unit: return 14;
    case ColumnKind::InvoiceNo: return 15;
    case ColumnKind::ProductName: return 16;
    case ColumnKind::BankAccountNo: return 17;
    case ColumnKind::BankAccountName: return 21;
    case ColumnKind::StaffNo: return 22;
    case ColumnKind::Department: return 24;
    case ColumnKind::BankName: return 25;
    case ColumnKind::NoteNo: return 27;
    case ColumnKind::DepartmentName: return 28;
    case ColumnKind::Quantity: return 32;
    case ColumnKind::Amount:
    case ColumnKind::CurrencyAmount: return 33;
    case ColumnKind::Tax: return 34;
    case ColumnKind::Date: return 36;
    case ColumnKind::UnitPrice: return 37;
    case ColumnKind::Other: break;
    }
    return -1;
}

// 2 gives ",0.00"; zero or a negative count gives ",0" without a point.
QString DecimalsFormat(int places) {
    return places > 0 ? QStringLiteral(",0.") + QString(places, u'0') : QStringLiteral(",0");
}

QString KindNumberFormat(const TCompanyRecord& company, ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Quantity: return DecimalsFormat(company.QtyPoint);
    case ColumnKind::UnitPrice: return DecimalsFormat(company.UpPoint);
    case ColumnKind::Tax: return DecimalsFormat(company.TaxPoint);
    // Rates are written with the decimals of foreign amounts, as the rate dialog does.
    case ColumnKind::Rate:
    case ColumnKind::CurrencyAmount: return DecimalsFormat(company.ForeignAmtPoint);
    // Amounts land here, and so does every kind without decimals of its own, Other included.
    default: return DecimalsFormat(company.AmtPoint);
    }
}

// Works on its own copy of def. A positive company width replaces the one given, while a display
// format already set is kept and only an empty one on a decimal field is filled in.
FieldDef ReportField(const TCompanyRecord& company, FieldDef def) {
    const ColumnKind kind = ColumnKindOf(def.name);
    const int entry = ColumnWidthEntry(kind);
    if (entry >= 0 && company.ColumnWidths[entry] > 0) def.displayWidth = company.ColumnWidths[entry];
    if (def.type == FieldType::Decimal && def.displayFormat.isEmpty()) def.displayFormat = KindNumberFormat(company, kind);
    return def;
}

// The fallback covers definitions that did not pass through ReportField, so both routes give the
// same decimals.
QString FieldNumberFormat(const TCompanyRecord& company, const FieldDef& def) {
    return def.displayFormat.isEmpty() ? KindNumberFormat(company, ColumnKindOf(def.name)) : def.displayFormat;
}

QString ReportCellText(const TCompanyRecord& company, const DataSet& table, int row, int field) {
    const FieldDef& def = table.fieldDefs().at(field);
    const QVariant v = table.rowValue(row, field);
    // Null is caught before the conversion to Decimal, so a missing amount shows as blank.
    if (v.isNull()) return {};
    if (def.type == FieldType::Decimal) return FormatNumber(Decimal::fromVariant(v), FieldNumberFormat(company, def));
    if (def.name == u"CUR_ID") return CurrencyCellText(v.toString());
    return table.displayTextAt(row, field);
}

QString CurrencyCellText(const QString& value) { return value == kTotalRowMark ? QString() : value; }

// Either mark is enough, and a table lacking one of the columns is judged by the other alone.
// BIL_ID is trimmed before comparing, CUR_ID is not.
bool IsMarkedTotalRow(const DataSet& table, int row) {
    const int cur = table.fieldIndex(QStringLiteral("CUR_ID"));
    if (cur >= 0 && table.rowValue(row, cur).toString() == kTotalRowMark) return true;
    const int bil = table.fieldIndex(QStringLiteral("BIL_ID"));
    return bil >= 0 && table.rowValue(row, bil).toString().trimmed() == u"XJ";
}

// Only the grouping comma and the number of characters after the point carry over: ",0.00" has its
// point at index 2 of 5 characters, so 5 - 2 - 1 = 2 places and the result is "#,##0.00". Without
// a comma, "0.0" stays "0.0".
QString SpreadsheetNumberFormat(const QString& displayFormat) {
    if (displayFormat.isEmpty()) return QStringLiteral("General");
    const int point = displayFormat.indexOf(u'.');
    const int places = point < 0 ? 0 : int(displayFormat.size() - point - 1);
    QString f = displayFormat.contains(u',') ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (places > 0) f += u'.' + QString(places, u'0');
    return f;
}

}  // namespace qen
