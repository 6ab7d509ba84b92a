/*
 * Feeds a range of advices to the spreadsheet printer through handlers and supplies the default
 * template of the layout. The constructor opens the query on an empty range just to learn the
 * fields; attach then lets the printer ask for the field definitions and for the rows, which fill
 * reads again at each call. labelMode decides which of the two tables gets the rows, the other
 * staying empty.
 */
#include "fax/FaxPrint.h"

#include "Language.h"
#include "slips/SlipPrint.h"

namespace qen {

namespace {

// The captions and fields of the default template: a title, the captions, the head row of an
// advice (label mode) and the band of the lines (whole-page mode).
XlsxSheet faxTemplate(int language) {
    // Captions come from the same resource as the entry window's messages, in the language given.
    auto t = [language](int n) { return LoadFormResourceStr(language, QStringLiteral("QENAR"), n); };
    XlsxSheet s;
    s.setCell(0, 0, t(10100));
    const struct {
        int caption;
        const char* field;
        double width;
    } columns[] = {{10002, "FAX_ID", 12}, {10001, "FAX_DD", 11}, {10003, "CUS_NO", 12}, {10004, "RT_KND", 10},
                   {10006, "CUR_ID", 7},  {10007, "AMT", 13},    {10008, "AMTN", 13},   {10009, "BACC_NO", 10},
                   {10010, "IDX_NO", 10}, {10011, "REM", 24}};
    // One counter runs over the columns, so caption, head mark and line mark of a field stand
    // under each other: FAX_ID gets {{FAX_ID}} and [[FAX_ID]], both in column 0.
    int c = 0;
    for (const auto& col : columns) {
        const QString f = QString::fromLatin1(col.field);
        s.setCell(2, c, t(col.caption));
        s.setCell(3, c, QStringLiteral("{{%1}}").arg(f));
        s.setCell(4, c, QStringLiteral("[[%1]]").arg(f));
        s.columnWidths[c++] = col.width;
    }
    return s;
}

}  // namespace

FaxAdvicePrint::FaxAdvicePrint(CompanyContext& ctx) : ctx_(ctx), source_(ctx.orvDataName()) {
    source_.setSql(Sql(QStringLiteral("SELECT * FROM FAX_DATA WHERE (FAX_ID >= :A) AND (FAX_ID <= :B) ORDER BY FAX_ID")));
    // Opened once on no advice, for its fields.
    source_.setParam(QStringLiteral("A"), QString());
    source_.setParam(QStringLiteral("B"), QString());
    source_.open();
}

// The handlers hold this object and the printer by reference, so both must outlive their use.
void FaxAdvicePrint::attach(MExcelPrinter& printer) {
    printer.RptFileName = QStringLiteral("QENAR");
    printer.HUniqueFldName = QStringLiteral("FAX_ID");
    printer.LanguageID = ctx_.language();
    const int language = ctx_.language();
    printer.DateFormat = [language](const QDate& d) { return SlipDateText(language, d); };
    printer.OnDefHeadFields = [this, &printer](MMemTable& t) {
        // Set here, not at attach, so a labelMode changed between two prints takes effect.
        printer.Mode = labelMode ? MExcelPrinter::PrintMode::Label : MExcelPrinter::PrintMode::WholePage;
        defineFields(t);
    };
    printer.OnDefBodyFields = [this](MMemTable& t) { defineFields(t); };
    printer.OnSetHeadTable = [this](MMemTable& t) {
        if (labelMode) fill(t);
    };
    printer.OnSetBodyTable = [this](MMemTable&, MMemTable& t) {
        if (!labelMode) fill(t);
    };
}

void FaxAdvicePrint::defineFields(MMemTable& table) const {
    for (const FieldDef& f : source_.fieldDefs()) table.addField(f);
}

void FaxAdvicePrint::fill(MMemTable& table) {
    // Closed first, so that reopening runs the query with the new ends.
    source_.close();
    source_.setParam(QStringLiteral("A"), fromNo.trimmed().isEmpty() ? defaultFrom : fromNo.trimmed());
    source_.setParam(QStringLiteral("B"), toNo.trimmed().isEmpty() ? defaultTo : toNo.trimmed());
    source_.open();
    const int width = int(source_.fieldDefs().size());
    for (source_.first(); !source_.eof(); source_.next()) {
        QVariantList row(width);
        // Copied by position: this fits because defineFields added the fields in the query's own
        // order.
        for (int i = 0; i < width; ++i) row[i] = source_.value(i);
        table.appendRow(std::move(row));
    }
}

void RegisterFaxTemplates() { MExcelPrinter::registerDefaultTemplate(QStringLiteral("QENAR"), faxTemplate); }

}  // namespace qen
