/*
 * Turns a forecast result into a page layout and a list of ready-made lines. Two tables with
 * different headings share the same five columns, so the layout leaves the column titles empty and
 * the data brings the headings as lines of their own. Cells are matched to columns by position,
 * which ties the order in QenDK1Data() to C0 to C4.
 */
#include "bank/ui/QenDK1.h"

#include "Calendar.h"
#include "Language.h"
#include "common/Formats.h"

namespace qen {

namespace {
// Reads from the dialog's own resource, QENDK, so both share one set of text numbers.
QString text(CompanyContext& ctx, int n) { return LoadFormStr(ctx, QStringLiteral("QENDK"), n); }
}  // namespace

ReportLayout QenDK1Layout(CompanyContext& ctx, const WorkingCapitalResult& result) {
    ReportLayout l;
    l.name = QStringLiteral("QENDK1");
    l.pageHeader = ReportBand({ReportItem::text(ctx.record.CompName).aligned(Qt::AlignHCenter).bolded(12),
                               ReportItem::text(text(ctx, 12000)).aligned(Qt::AlignHCenter).bolded(11),
                               ReportItem::text(text(ctx, 10007) + u':' + result.from + QStringLiteral(" ~ ") + result.to)},
                              1);
    // One wide column for names and dates and four right-aligned ones for amounts: 30 + 4 × 17 =
    // 98.
    l.columns = {ReportColumn::text(QString(), QStringLiteral("C0"), 30)};
    for (int i = 1; i <= 4; ++i)
        l.columns << ReportColumn::text(QString(), QStringLiteral("C%1").arg(i), 17).aligned(Qt::AlignRight | Qt::AlignVCenter);
    l.pageNumberFormat = text(ctx, 12001) + QStringLiteral("%1 / %2");
    return l;
}

ReportData QenDK1Data(CompanyContext& ctx, const WorkingCapitalResult& result) {
    const QString fmt = NumberDisplayFormat(ctx.record.AmtPoint);
    const auto amount = [&](const Decimal& d) { return FormatNumber(d, fmt); };
    QVector<ReportLine> lines;
    const auto headings = [&](QStringList captions) {
        ReportLine h;
        h.kind = ReportLine::Kind::Headings;
        h.cells = std::move(captions);
        lines << h;
    };
    const auto row = [&](QStringList cells, ReportLine::Kind kind = ReportLine::Kind::Row) {
        ReportLine r;
        r.kind = kind;
        r.cells = std::move(cells);
        lines << r;
    };
    headings({text(ctx, 12002), text(ctx, 12003), QString(), QString(), QString()});
    // Account rows fill only the first two of the five columns.
    for (const WorkingCapitalAccount& a : result.accounts) row({a.name, amount(a.amount)});
    headings({text(ctx, 12004), text(ctx, 12005), text(ctx, 12006), text(ctx, 12007), text(ctx, 12008)});
    for (const WorkingCapitalDay& d : result.days)
        row({R_ChinaToTWData(ctx, d.date), amount(d.notesIn), amount(d.notesOut), amount(d.receivables), amount(d.payables)});
    // The usable funds have a fixed format with two decimals, so AmtPoint affects the other
    // amounts but not this one.
    row({text(ctx, 12009), FormatNumber(result.usable, QStringLiteral(",0.00"))}, ReportLine::Kind::Sums);
    ReportData data;
    data.prepared = std::move(lines);
    return data;
}

}  // namespace qen
