/*
 * Applies the shared format rules to widgets and printed layouts. The range and placement
 * functions read the widgets, let a helper work out the values and write them back. Both
 * ConvertReportFonts overloads follow one path: they gather texts and font names into a flat item
 * list, have the list converted in place, and copy the results back by index, so the order and
 * number of items must not change in between.
 */
#include "common/ui/FormatWidgets.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "DataSet.h"
#include "Edits.h"
#include "ReportLayout.h"
#include "common/Formats.h"

namespace qen {

void InitDateRange(CompanyContext& ctx, MDateEdit* fromEdit, MDateEdit* toEdit) {
    if (!fromEdit || !toEdit) return;
    QString from = fromEdit->text(), to = toEdit->text();
    InitDateRangeTexts(ctx, from, to, QDate::currentDate());
    fromEdit->setText(from);
    toEdit->setText(to);
}

// Measures a nine-digit negative amount with its decimals in the grid's font and adds 16 pixels: a
// text 90 pixels wide with extra 20 gives 126.
int AmountColumnWidth(const QWidget* grid, int places, int extra) {
    const QString widest = FormatNumber(Decimal(-999999999LL), NumberDisplayFormat(places));
    return grid->fontMetrics().horizontalAdvance(widest) + 16 + extra;
}

void InitYearMonthRange(MYEARSMONTHSEdit* fromEdit, MYEARSMONTHSEdit* toEdit) {
    if (!fromEdit || !toEdit) return;
    YearMonth from{fromEdit->year(), fromEdit->month()}, to{toEdit->year(), toEdit->month()};
    InitYearMonthRangeValues(from, to, QDate::currentDate().year());
    // An end the helper left empty is not written, so the edit keeps its content.
    if (!from.isEmpty()) fromEdit->YMToText(from.year, from.month);
    if (!to.isEmpty()) toEdit->YMToText(to.year, to.month);
}

void SetCurrencyEditFormat(CompanyContext& ctx, QWidget* edit, const QString& kind) {
    auto* e = qobject_cast<MCurrencyEdit*>(edit);
    if (!e) return;
    try {
        e->setDisplayFormat(CurrencyEditFormat(ctx, kind));
        // A zero is cleared only after the format is set; if working out the format throws, both
        // steps are skipped.
        if (e->value().isZero()) e->clear();
    } catch (...) {
        // The edit keeps what it had.
    }
}

void ConvertReportFonts(const CompanyContext& ctx, QWidget* report) {
    if (!report) return;
    QVector<ReportTextItem> items;
    QVector<QWidget*> widgets;
    // Adds to items and widgets together, so equal indexes belong together; a widget that is
    // neither label nor plain-text memo adds to neither.
    auto collect = [&](QWidget* w) {
        ReportTextItem it;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            it.kind = ReportTextItem::Kind::Label;
            it.caption = l->text();
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            it.kind = ReportTextItem::Kind::Memo;
            it.lines = m->toPlainText().split(u'\n');
        } else {
            return;
        }
        it.fontName = w->font().family();
        items << it;
        widgets << w;
    };
    // The bands and the controls placed directly on them; deeper controls are not visited.
    for (QWidget* band : report->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        collect(band);
        for (QWidget* w : band->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) collect(w);
    }
    ConvertReportFonts(ctx, items);
    for (int i = 0; i < items.size(); ++i) {
        QWidget* w = widgets[i];
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(items[i].caption);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(items[i].lines.join(u'\n'));
        QFont f = w->font();
        f.setFamily(items[i].fontName);
        w->setFont(f);
    }
}

void ConvertReportFonts(CompanyContext& ctx, ReportLayout& layout) {
    if (ctx.language() != 1) return;
    using Kind = ReportTextItem::Kind;
    QVector<ReportTextItem> items;
    QVector<QString*> captions;  // the caption each item after the three font probes came from
    auto probe = [&](Kind kind, const QString& font) {
        ReportTextItem it;
        it.kind = kind;
        it.fontName = font;
        items << it;
    };
    // The probes carry no text; they must stay the first three items, since their converted font
    // names are read back from 0, 1 and 2.
    probe(Kind::Label, layout.captionFont);
    probe(Kind::DataText, layout.dataFont);
    probe(Kind::Expression, layout.expressionFont);
    auto caption = [&](QString& text) {
        if (text.isEmpty()) return;
        ReportTextItem it;
        // A caption with line breaks goes in as a memo, split into lines, and is joined again on
        // the way back.
        if (text.contains(u'\n')) {
            it.kind = Kind::Memo;
            it.lines = text.split(u'\n');
        } else {
            it.kind = Kind::Label;
            it.caption = text;
        }
        items << it;
        captions << &text;
    };
    for (ReportBand* band : {&layout.pageHeader, &layout.groupHeader, &layout.groupFooter, &layout.pageFooter})
        for (ReportItem& item : band->items) caption(item.caption);
    for (ReportColumn& column : layout.columns) caption(column.caption);
    caption(layout.sumCaption);

    ConvertReportFonts(ctx, items, TraditionalReportFont(ctx));
    layout.captionFont = items[0].fontName;
    layout.dataFont = items[1].fontName;
    layout.expressionFont = items[2].fontName;
    for (int i = 0; i < captions.size(); ++i) {
        // Skips the three probes: captions[1] takes its text from items[4].
        const ReportTextItem& it = items[i + 3];
        *captions[i] = it.kind == Kind::Memo ? it.lines.join(u'\n') : it.caption;
    }
}

void PlaceControlBelow(QWidget* control, QWidget* form) {
    if (!control || !form) return;
    // Global coordinates suit a top-level form, since move() takes screen positions only for a
    // window.
    const QPoint origin = control->mapToGlobal(QPoint(0, 0));
    form->move(PlaceControlBelowPosition(origin, control->size(), form->size()));
}

void CenterGridTitles(MDBGrid* grid) {
    if (grid) grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

}  // namespace qen
