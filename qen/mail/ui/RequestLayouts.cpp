/*
 * Builds the print layout and the prepared print lines of two documents, the customer payment
 * request and the receivable statement. Layout and data functions of a document draw on the same
 * column list, so captions, widths and cells stay in the same order. The data functions walk the
 * head table through eachCustomer, which hands over the body rows with the same CUS_NO, and append
 * heading texts, rows and totals as lines. Captions are read by number from the language sets
 * QENAL and QENALB.
 */
#include "mail/ui/RequestLayouts.h"

#include "Calendar.h"
#include "Language.h"
#include "mail/ReceivableStatement.h"

namespace qen {

namespace {

// Formats one body value by the type of its field: dates go through R_ChinaToTWData, stored
// decimals are decoded before they become text, and other types use their plain string. A null
// gives an empty cell, not a zero or a default date.
QString cellText(CompanyContext& ctx, DataSet& ds, int row, int f) {
    const QVariant v = ds.rowValue(row, f);
    if (v.isNull()) return {};
    switch (ds.fieldDefs().at(f).type) {
    case FieldType::DateTime: return R_ChinaToTWData(ctx, v.toDateTime().date());
    case FieldType::Decimal: return Decimal::fromStored(v).toString();
    default: return v.toString();
    }
}

struct Column {
    const char* field;
    // The number of the caption in the language set, not the text; layoutOf and StatementData look
    // it up.
    int caption;
    double width;
    bool number;
};

// The head rows in order, each with its body rows (the body ordered by customer as built).
template <typename PerCustomer>
void eachCustomer(DataSet& head, DataSet& body, PerCustomer per) {
    const int hk = head.fieldIndex(QStringLiteral("CUS_NO")), bk = body.fieldIndex(QStringLiteral("CUS_NO"));
    QHash<QString, QList<int>> rows;
    // One pass collects the body row numbers under their customer, in body order. With customers
    // A, B, A in rows 0 to 2, A gets 0 and 2, and B gets 1.
    for (int r = 0; r < body.recordCount(); ++r) rows[body.rowValue(r, bk).toString()] << r;
    // A head row without body rows still reaches the callback, with an empty list, and the
    // callback decides what to print. Body rows whose customer has no head row are not printed.
    for (int h = 0; h < head.recordCount(); ++h) per(h, rows.value(head.rowValue(h, hk).toString()));
}

ReportLine texts(QStringList lines, bool newPage = false) {
    ReportLine l;
    l.kind = ReportLine::Kind::Texts;
    l.cells = std::move(lines);
    l.newPage = newPage;
    return l;
}
ReportLine ofKind(ReportLine::Kind kind, QStringList cells) {
    ReportLine l;
    l.kind = kind;
    l.cells = std::move(cells);
    return l;
}

// The order matters beyond the print: the summary totals in CustomerRequestData are placed by
// position, with AMTN at index 5 and LINE at index 0. Moving a column of the summary list means
// moving those indexes too.
QList<Column> requestColumns(bool details) {
    if (details)
        return {{"BIL_DD", 12003, 11, false}, {"BIL_NO", 12006, 12, false}, {"TYPE", 12005, 9, false},
                {"PRD_NAME", 13001, 20, false}, {"INV_NO", 13002, 11, false}, {"QTY", 13003, 8, true},
                {"UP", 13004, 9, true}, {"AMTN", 13005, 11, true}, {"AMTN_BALANCE", 13006, 11, true}};
    return {{"LINE", 12002, 5, true},    {"BIL_DD", 12003, 11, false}, {"PAY_DD", 12004, 11, false},
            {"TYPE", 12005, 9, false},   {"BIL_NO", 12006, 12, false}, {"AMTN", 12007, 11, true},
            {"SAL_REM", 12008, 24, false}, {"REM", 12009, 16, false}};
}

QList<Column> statementColumns() {
    return {{"BIL_DD", 16001, 12, false}, {"BIL_NO", 16002, 11, false}, {"TYPE", 16003, 10, false},
            {"PRD_NAME", 16004, 10, false}, {"UNIT_NAME", 16005, 5, false}, {"QTY", 16006, 7, true},
            {"UP", 16007, 7, true}, {"DIS_CNT", 16008, 5, true}, {"TAX", 16009, 7, true},
            {"AMTN", 16010, 10, true}, {"AMTN_NO", 16011, 10, true}};
}

// Turns a column list into a layout, with number columns and text columns made by their own
// factory. Page numbers start switched off here, and StatementLayout switches them on again.
ReportLayout layoutOf(const QString& name, const QList<Column>& columns, const QString& set, CompanyContext& ctx) {
    ReportLayout l;
    l.name = name;
    for (const Column& c : columns) {
        const QString caption = LoadFormResourceStr(ctx, set, c.caption);
        l.columns << (c.number ? ReportColumn::number(caption, QString::fromLatin1(c.field), c.width, {})
                               : ReportColumn::text(caption, QString::fromLatin1(c.field), c.width));
    }
    l.pageNumbers = false;
    return l;
}

QStringList cells(CompanyContext& ctx, DataSet& body, int row, const QList<Column>& columns) {
    QStringList out;
    for (const Column& c : columns) {
        const int f = body.fieldIndex(QString::fromLatin1(c.field));
        // A column the body does not have becomes an empty cell, so the line keeps one cell per
        // column and later cells do not slide to the left.
        out << (f < 0 ? QString() : cellText(ctx, body, row, f));
    }
    return out;
}

// Adds one field over the given rows and passes over nulls; an empty row list gives 0. The field
// has to exist in the body, since its index is used without the test that cells makes.
Decimal sum(DataSet& body, const QList<int>& rows, const char* field) {
    const int f = body.fieldIndex(QString::fromLatin1(field));
    Decimal s(0);
    for (int r : rows)
        if (!body.rowValue(r, f).isNull()) s += Decimal::fromStored(body.rowValue(r, f));
    return s;
}

}  // namespace

ReportLayout CustomerRequestLayout(CompanyContext& ctx, bool details) {
    ReportLayout l = layoutOf(details ? QStringLiteral("QENAL1") : QStringLiteral("QENAL2"), requestColumns(details),
                              QStringLiteral("QENAL"), ctx);
    l.pageSize = QPageSize(details ? QSizeF(220.1, 100.0) : QSizeF(240.0, 100.0), QPageSize::Millimeter);
    l.margins = details ? QMarginsF(10, 10, 5, 10) : QMarginsF(10, 5, 5, 5);
    return l;
}

ReportData CustomerRequestData(CompanyContext& ctx, DataSet& head, DataSet& body, bool details) {
    auto t = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENAL"), n); };
    auto h = [&](int row, const char* f) { return head.rowValue(row, head.fieldIndex(QString::fromLatin1(f))).toString(); };
    const QList<Column> columns = requestColumns(details);
    const QString colon = details ? QStringLiteral(" ") : QStringLiteral("：");
    QVector<ReportLine> lines;
    eachCustomer(head, body, [&](int row, const QList<int>& rows) {
        // The sender and addressee block gets a page of its own. The request proper starts another
        // page below, so a customer with rows takes at least two pages and one without rows a
        // single page.
        lines << texts({QStringLiteral("FROM") + colon + h(row, "CMP_NAME"), h(row, "CMP_ADR"),
                        QStringLiteral("TO") + colon + h(row, "CUS_ADR"),
                        QStringLiteral("(TEL . ") + h(row, "CUS_TEL") + (details ? QStringLiteral(")") : QString()),
                        h(row, "CUS_NAME"), t(12010)},
                       true);
        if (rows.isEmpty()) return;  // no request lines: the sender and addressee block only
        lines << texts({t(12011) + h(row, "CUS_NAME"), t(12012)}, true);
        // The period line and the column headings, again atop each further page of the request.
        ReportLine period = texts({t(12001) + h(row, "TableHead")});
        period.groupHead = true;
        lines << period;
        for (int r : rows) lines << ofKind(ReportLine::Kind::Row, cells(ctx, body, r, columns));
        auto money = [](const Decimal& d) { return d.toString(2); };
        if (details) {
            // AMTN includes the earlier part AMTN_INT, so the current part is the difference. With
            // AMTN_INT 100, AMTN 250 and AMTN_RCV 80 the line reads 100 (+) 150 (-) 80 (=) 170.
            const Decimal earlier = sum(body, rows, "AMTN_INT"), amounts = sum(body, rows, "AMTN"),
                          rcv = sum(body, rows, "AMTN_RCV");
            lines << texts({t(12013), t(13007) + QStringLiteral(" (+) ") + t(13008) + QStringLiteral(" (-) ") + t(13009) +
                                          QStringLiteral(" (=) ") + t(13010),
                            money(earlier) + QStringLiteral(" (+) ") + money(amounts - earlier) + QStringLiteral(" (-) ") +
                                money(rcv) + QStringLiteral(" (=) ") + money(earlier + (amounts - earlier) - rcv)});
        } else {
            // One string per column keeps the sums under their columns; the cells not set here
            // stay blank.
            QStringList s(columns.size());
            s[0] = t(12013);
            s[5] = money(sum(body, rows, "AMTN"));
            lines << ofKind(ReportLine::Kind::Sums, s);
        }
    });
    ReportData d;
    d.prepared = std::move(lines);
    return d;
}

ReportLayout StatementLayout(CompanyContext& ctx) {
    ReportLayout l = layoutOf(QStringLiteral("QENALB1"), statementColumns(), QStringLiteral("QENALB"), ctx);
    l.margins = QMarginsF(20, 4, 4, 30);
    l.pageNumbers = true;
    l.pageNumberFormat = LoadFormResourceStr(ctx, QStringLiteral("QENALB"), 16000) + QStringLiteral("%1 / %2");
    l.pointSize = 8;
    return l;
}

ReportData StatementData(CompanyContext& ctx, DataSet& head, DataSet& body) {
    auto t = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENALB"), n); };
    auto h = [&](int row, const char* f) { return head.rowValue(row, head.fieldIndex(QString::fromLatin1(f))).toString(); };
    const QList<Column> columns = statementColumns();
    // The captions are also needed as a line, because each customer's block prints them below its
    // own heading texts.
    QStringList headings;
    for (const Column& c : columns) headings << t(c.caption);
    // A single mask built from the company's AmtPoint formats the totals, so they all show the
    // same decimals.
    const QString mask = QenReceivableStatement::TotalMask(ctx.record.AmtPoint);
    auto total = [&](const Decimal& d) { return FormatNumber(d, mask); };
    const QString rule(60, u'=');
    QVector<ReportLine> lines;
    eachCustomer(head, body, [&](int row, const QList<int>& rows) {
        if (rows.isEmpty()) return;  // a customer without rows prints nothing
        lines << texts({h(row, "CMP_NAME"), t(16012), rule, h(row, "TableHead"), rule,
                        t(16013) + h(row, "CUS_NAME") + QStringLiteral(" / ") + h(row, "CUS_NO"), t(16014) + h(row, "SAL_NAME"),
                        t(16015) + h(row, "CUS_TEL"), t(16016) + h(row, "CUS_ADR"), t(16017) + h(row, "CUS_REM")},
                       true);
        lines << ofKind(ReportLine::Kind::Headings, headings);
        for (int r : rows) lines << ofKind(ReportLine::Kind::Row, cells(ctx, body, r, columns));
        // Two balances are worked out apart and then added. With 500 less 200 and 120 less 20 the
        // lines end in 300 and 100, and the last one shows 400.
        const Decimal qc = sum(body, rows, "AMTN_QC"), rqc = sum(body, rows, "AMTN_RCV_QC"), bq = sum(body, rows, "AMTN_BQ"),
                      rbq = sum(body, rows, "AMTN_RCV_BQ");
        lines << texts({QString(80, u'-'),
                        QStringLiteral("%1 (-) %2 (=) %3").arg(t(16018), t(16019), t(16020)),
                        QStringLiteral("%1  %2 (-) %3 (=) %4").arg(t(16021), total(qc), total(rqc), total(qc - rqc)),
                        QStringLiteral("%1  %2 (-) %3 (=) %4").arg(t(16022), total(bq), total(rbq), total(bq - rbq)),
                        QStringLiteral("%1  %2").arg(t(16023), total((qc - rqc) + (bq - rbq))), rule});
    });
    ReportData d;
    d.prepared = std::move(lines);
    return d;
}

}  // namespace qen
