/*
 * Turns report data and a layout into pages of positioned text cells, then draws those cells on a
 * paged device. ReportRenderer::paginate() has a Paginator measure the texts with the device's
 * metrics and fill pages_; paint() draws what is there, so it needs a device of the same size and
 * resolution. Data arrives either as record sets, grouped and summed here, or as prepared lines
 * whose texts are ready. OutputReportLayout() and OutputReportData() make the layout and prepared
 * lines of a result set, and a registry finds layouts by name.
 */
#include "ReportLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <numeric>

#include "DataSet.h"
#include "Edits.h"
#include "Language.h"

namespace qen {

namespace {

// Languages 0 and 1 have their own texts; every other number falls back to English.
QString byLanguage(int language, const char* simplified, const char* traditional, const char* english) {
    switch (language) {
    case 0: return QString::fromUtf8(simplified);
    case 1: return QString::fromUtf8(traditional);
    default: return QString::fromUtf8(english);
    }
}

bool isNumber(FieldType t) { return t == FieldType::Decimal || t == FieldType::Integer; }

// The text of a field in row `row`, with a format of the layout or the field's own.
QString valueText(const DataSet& ds, int row, int index, const QString& format) {
    // A format applies to numbers and date-times. A null value, an empty format or another field
    // type gives the field's own display text.
    const QVariant v = ds.rowValue(row, index);
    if (v.isNull() || format.isEmpty()) return ds.displayTextAt(row, index);
    const FieldType t = ds.fieldDefs().at(index).type;
    if (isNumber(t)) return FormatWithDisplayFormat(Decimal::fromVariant(v), format);
    if (t == FieldType::DateTime) return v.toDateTime().toString(format);
    return ds.displayTextAt(row, index);
}

// A layout naming a field the data lacks stops the pagination with an error instead of printing an
// empty column.
int requireField(const DataSet& ds, const QString& name) {
    const int i = ds.fieldIndex(name);
    if (i < 0) throw DataSetError(QStringLiteral("Field '%1' not found in %2").arg(name, ds.objectName()));
    return i;
}

// A size of 0 means the layout's size and an empty family the layout's family; when that is empty
// too, Qt's default font stays. Measuring and painting both come through here, so texts are drawn
// in the font they were fitted with.
QFont reportFont(const ReportLayout& layout, bool bold, double pointSize, const QString& family = {}) {
    QFont f;
    const QString name = family.isEmpty() ? layout.fontFamily : family;
    if (!name.isEmpty()) f.setFamily(name);
    f.setPointSizeF(pointSize > 0 ? pointSize : layout.pointSize);
    f.setBold(bold);
    return f;
}

// A band laid out once and not yet bound to a page; put() moves its cells to the current height,
// so one band can be repeated on many pages.
struct Placed {
    QVector<ReportCell> cells;  // tops relative to the band's top
    double height = 0;
};

// Lays out one report in device pixels. y is the next free position, bottom the edge above page
// footer and page number, and bodyTop the value of y just after the latest headings. y > bodyTop
// therefore means that something stands below them; the row breaks ask for it, since a row too
// high for any page would otherwise leave a page of bare headings before it.
class Paginator {
public:
    Paginator(const ReportLayout& layout, int language, const QPaintDevice& device, QVector<QVector<ReportCell>>& pages)
        : L(layout), language(language), dev(device), pages(pages) {
        W = dev.width();
        H = dev.height();
        // Dots per millimetre, from 25.4 mm to the inch: 300 dpi gives about 11.8. Texts keep 1 mm
        // of padding on either side.
        dpmm = dev.logicalDpiX() / 25.4;
        pad = dpmm;
        // Column widths are shares of the page, not absolute sizes: 10, 30 and 60 on a page 1000
        // wide become 100, 300 and 600. A negative width counts as 0, and when the total is 0 the
        // columns have no width.
        const double total = std::accumulate(L.columns.begin(), L.columns.end(), 0.0,
                                             [](double s, const ReportColumn& c) { return s + std::max(c.width, 0.0); });
        double x = 0;
        for (const auto& c : L.columns) {
            const double w = total > 0 ? W * std::max(c.width, 0.0) / total : 0;
            colX << x;
            colW << w;
            x += w;
        }
    }

    double padding() const { return pad; }
    double lineWidth() const { return dpmm * 0.2; }

    // Each head record is one group; without a head the lines form a single group. A head with no
    // records gives no page at all, while prepared data always gives at least one.
    void run(const ReportData& data) {
        if (data.prepared) {
            runPrepared(*data.prepared);
            return;
        }
        const bool hasHead = data.head != nullptr;
        const int groups = hasHead ? data.head->recordCount() : 1;
        // The loop moves the caller's own head data set, so its position is kept here and restored
        // at the end if that record still exists.
        const int keepRow = hasHead ? data.head->recNo() : -1;
        // The footer is placed first because the usable height depends on it. It gets no head
        // record, so its items print their captions without field values.
        pageFooter = place(L.pageFooter, texts(L.pageFooter, nullptr));
        bottom = H - pageFooter.height - (L.pageNumbers ? rowHeight(font(false, 0, Kind::Expression)) : 0);
        headings = headingRow();
        for (int g = 0; g < groups; ++g) {
            if (hasHead) {
                // The head stands on the group's record before loadLines is called, so the
                // callback can fetch the lines belonging to it.
                data.head->setRecNo(g);
                if (data.loadLines) data.loadLines(*data.head);
            }
            group(data, g);
        }
        if (hasHead && keepRow >= 0 && keepRow < data.head->recordCount()) data.head->setRecNo(keepRow);
        if (!pages.isEmpty()) finishPage();
        numberPages();
    }

private:
    // The texts are ready here; what remains is widths, positions and page breaks. fitAmounts()
    // has to run first, because the headings and the row height depend on the column widths and
    // table size it sets.
    void runPrepared(const QVector<ReportLine>& lines) {
        fitAmounts(lines);
        pageFooter = place(L.pageFooter, texts(L.pageFooter, nullptr));
        bottom = H - pageFooter.height - (L.pageNumbers ? rowHeight(font(false, 0, Kind::Expression)) : 0);
        headings = headingRow();
        pageHeader = place(L.pageHeader, texts(L.pageHeader, nullptr));
        const double rowH = rowHeight(font(false, tableSize));
        int groupNo = 0;
        for (const ReportLine& line : lines) {
            if (line.kind == ReportLine::Kind::Texts) {
                const Placed p = textLines(line.cells, line.groupHead);
                // A group heading also needs room for the column headings and one row, so it is
                // not left alone at the foot of a page.
                const double need = p.height + (line.groupHead ? headings.height + rowH : 0);
                // A requested new page is skipped when nothing stands below the headings of the
                // current one, which avoids an empty page.
                const bool fresh = pages.isEmpty() || (line.newPage && y > bodyTop) || y + need > bottom;
                if (line.newPage) ++groupNo, groupHeader = {};  // a new group repeats no earlier heading
                if (line.groupHead) {
                    // Set before newPage(), which prints the group heading from this member
                    // itself; the branch without a new page has to put it explicitly.
                    groupHeader = p;
                    if (fresh) newPage(groupNo, true);
                    else {
                        put(groupHeader);
                        put(headings);
                        bodyTop = y;
                    }
                } else {
                    // Texts that are no group heading, such as closing lines, get a new page
                    // without column headings when they do not fit.
                    if (fresh) newPage(groupNo, false);
                    put(p);
                }
                continue;
            }
            if (line.kind == ReportLine::Kind::Headings) {
                // The new captions replace the old ones for the following pages too, since
                // newPage() repeats this member. In the first branch below it prints them, so they
                // are not put twice.
                headings = headingRow(line.cells);
                if (pages.isEmpty() || y + headings.height + rowH > bottom) newPage(groupNo, true);
                else put(headings);
                bodyTop = y;
                continue;
            }
            const bool sums = line.kind == ReportLine::Kind::Sums;
            if (pages.isEmpty()) newPage(groupNo, true);
            else if (y + rowH > bottom && y > bodyTop) newPage(groupNo, true);
            for (int i = 0; i < L.columns.size(); ++i) {
                const ReportColumn& c = L.columns[i];
                // value(i) gives an empty text for a line with fewer cells than columns, so the
                // row still gets its full set of cells.
                ReportCell cl = cell(QRectF(colX[i], y, colW[i], rowH), line.cells.value(i),
                                     c.align ? c.align : Qt::AlignLeft, sums, tableSize,
                                     sums ? Kind::Expression : Kind::Data);
                cl.lineAbove = sums;
                pages.last() << cl;
            }
            y += rowH;
        }
        // Without a single line the report still has one page, with its headings.
        if (pages.isEmpty()) newPage(0, true);
        finishPage();
        numberPages();
    }

    // Amounts are never cut: when a right-aligned column's texts do not fit, the columns widen to
    // their texts and the whole table shrinks, font and widths, until every amount fits the page.
    void fitAmounts(const QVector<ReportLine>& lines) {
        const int n = int(L.columns.size());
        // Tells whether every right-aligned text fits its column at this size; size 0 is the
        // layout's. The test is the same elision that cell() applies, so a text accepted here is
        // not shortened when placed. With need given, it also notes the widest text of each
        // column, which is why the loop does not stop at the first misfit.
        const auto fitting = [&](double size, const QVector<double>& widths, QVector<double>* need) {
            const QFontMetricsF data(font(false, size, Kind::Data), &dev), sums(font(true, size, Kind::Expression), &dev);
            bool all = true;
            for (const ReportLine& line : lines) {
                if (line.kind != ReportLine::Kind::Row && line.kind != ReportLine::Kind::Sums) continue;
                const QFontMetricsF& fm = line.kind == ReportLine::Kind::Sums ? sums : data;
                for (int i = 0; i < n && i < line.cells.size(); ++i) {
                    const QString& t = line.cells[i];
                    if (need) (*need)[i] = std::max((*need)[i], fm.horizontalAdvance(t));
                    if (!(L.columns[i].align & Qt::AlignRight) || t.isEmpty()) continue;
                    if (fm.elidedText(t, Qt::ElideRight, std::max(widths[i] - 2 * pad, 0.0)) != t) all = false;
                }
            }
            return all;
        };
        QVector<double> need(n, 0.0);
        // Nothing is cut at full size, so the widths stay and tableSize remains 0, the layout's
        // size.
        if (fitting(0, colW, &need)) return;
        // At scale s an amount column takes its widest amount when more than its share of the line;
        // a text column keeps what it showed at full size, its share at most.
        const auto widthsAt = [&](double s) {
            // With a share of 100, an amount 140 wide and a padding of 4, scale 1 gives the amount
            // column 140 + 8 + 1 = 149. At scale 0.8 it takes 121, while a text column of the same
            // share whose widest text is 50 takes 80.
            QVector<double> w(n);
            for (int i = 0; i < n; ++i) {
                const double fitted = need[i] > 0 ? need[i] * s + 2 * pad + 1 : 0.0;
                w[i] = std::max(colW[i] * s, L.columns[i].align & Qt::AlignRight ? fitted : std::min(colW[i], fitted));
            }
            return w;
        };
        double scale = 1;
        QVector<double> widths = colW;
        // Each step shrinks the table by 3 per cent. The limit of 100 steps ends the loop at about
        // a twentieth of the size, even if the table still does not fit.
        for (int step = 0;; ++step, scale *= 0.97) {
            widths = widthsAt(scale);
            const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
            if (total <= W) {
                // Spare width is shared out so the table fills the line again. The texts are then
                // measured anew, because their real width need not shrink exactly in step with the
                // font size.
                for (double& w : widths) w *= W / total;
                if (fitting(L.pointSize * scale, widths, nullptr)) break;
            }
            if (step == 100) break;
        }
        // Headings, rows and sums of the prepared path take this size from now on; the column
        // positions are rebuilt to match.
        tableSize = L.pointSize * scale;
        double x = 0;
        for (int i = 0; i < n; ++i) {
            colX[i] = x;
            colW[i] = widths[i];
            x += widths[i];
        }
    }

    // Texts across the page, one a line.
    Placed textLines(const QStringList& lines, bool bold) const {
        Placed p;
        // Size 0 and not tableSize: group headings and closing texts keep the layout's size even
        // when the table has been shrunk.
        const double h = rowHeight(font(bold, 0));
        for (const QString& t : lines) {
            p.cells << cell(QRectF(0, p.height, W, h), t, Qt::AlignLeft, bold, 0, Kind::Data);
            p.height += h;
        }
        return p;
    }

    // The role of a text decides its font family; a role whose family is empty falls back to the
    // layout's in reportFont().
    enum class Kind { Caption, Data, Expression };
    QString familyOf(Kind k) const {
        switch (k) {
        case Kind::Caption: return L.captionFont;
        case Kind::Data: return L.dataFont;
        case Kind::Expression: return L.expressionFont;
        }
        return {};
    }
    QFont font(bool bold, double pointSize, Kind k = Kind::Data) const {
        return reportFont(L, bold, pointSize, familyOf(k));
    }
    // Text height plus about a third as line spacing: a font 20 high gives rows of 27. Measured on
    // the target device, so it changes with its resolution.
    double rowHeight(const QFont& f) const { return QFontMetricsF(f, &dev).height() * 1.35; }

    // Shortens the text with an ellipsis to the width left between the paddings, the same inset
    // paint() uses when drawing. Text that does not fit is thus cut here and never wraps.
    ReportCell cell(const QRectF& r, const QString& text, Qt::Alignment align, bool bold, double pointSize,
                    Kind kind) const {
        ReportCell c;
        c.rect = r;
        c.align = align;
        c.bold = bold;
        c.pointSize = pointSize;
        c.fontFamily = familyOf(kind);
        const QFontMetricsF fm(font(bold, pointSize, kind), &dev);
        c.text = fm.elidedText(text, Qt::ElideRight, std::max(r.width() - 2 * pad, 0.0));
        return c;
    }

    // Caption and value of each item, the value from the head's current record.
    QStringList texts(const ReportBand& band, const DataSet* head) const {
        // Without a head, or with no current record in it, an item yields its caption alone.
        QStringList out;
        for (const auto& it : band.items) {
            QString t = it.caption;
            if (!it.field.isEmpty() && head && head->recNo() >= 0)
                t += valueText(*head, head->recNo(), requireField(*head, it.field), it.format);
            out << t;
        }
        return out;
    }

    // Fills the band's cells from left to right and starts a new row when an item's span no longer
    // fits. In 3 columns, spans of 2, 2 and 1 put the first item in columns 0 and 1, the second on
    // the next row, and the third beside it in column 2. A row is as high as its tallest item, and
    // a span outside 1 to the column count is clamped.
    Placed place(const ReportBand& band, const QStringList& itemTexts) const {
        Placed p;
        const int cols = std::max(band.columns, 1);
        const double cellW = W / cols;
        int col = 0;
        double rowTop = 0, rowH = 0;
        for (int i = 0; i < band.items.size(); ++i) {
            const ReportItem& it = band.items[i];
            const int span = std::clamp(it.span, 1, cols);
            if (col + span > cols) {
                rowTop += rowH;
                rowH = 0;
                col = 0;
            }
            const Kind kind = it.field.isEmpty() ? Kind::Caption : Kind::Data;
            const double h = rowHeight(font(it.bold, it.pointSize, kind));
            p.cells << cell(QRectF(col * cellW, rowTop, span * cellW, h), itemTexts.value(i), it.align, it.bold,
                            it.pointSize, kind);
            rowH = std::max(rowH, h);
            col += span;
        }
        p.height = rowTop + rowH;
        if (p.height > 0) p.height += dpmm;  // a little air below a band
        return p;
    }

    // Given captions replace the columns' own by position, a missing one leaving a blank heading.
    // With column groups the band is two rows high: titles above, captions below. Uses colX, colW
    // and tableSize, so it must be called again after these change.
    Placed headingRow(const std::optional<QStringList>& captions = std::nullopt) const {
        Placed p;
        if (L.columns.isEmpty()) return p;
        const double h = rowHeight(font(true, tableSize, Kind::Caption));
        double top = 0;
        if (!L.columnGroups.isEmpty()) {
            // Each group's title over each run of its columns.
            for (const ReportColumnGroup& g : L.columnGroups)
                for (int i = 0; i < L.columns.size();) {
                    if (!g.fields.contains(L.columns[i].field, Qt::CaseInsensitive)) {
                        ++i;
                        continue;
                    }
                    // Extends the title over neighbouring columns of the group. For columns A, B,
                    // C, D and a group of A, B and D, the title stands once over A and B and once
                    // more over D.
                    int last = i;
                    while (last + 1 < L.columns.size() && g.fields.contains(L.columns[last + 1].field, Qt::CaseInsensitive)) ++last;
                    ReportCell c = cell(QRectF(colX[i], 0, colX[last] + colW[last] - colX[i], h), g.title.left(30),
                                        Qt::AlignHCenter, true, tableSize, Kind::Caption);
                    c.lineAbove = true;
                    p.cells << c;
                    i = last + 1;
                }
            top = h;
        }
        p.height = top + h;
        for (int i = 0; i < L.columns.size(); ++i) {
            ReportCell c = cell(QRectF(colX[i], top, colW[i], h), captions ? captions->value(i) : L.columns[i].caption,
                                Qt::AlignHCenter, true, tableSize, Kind::Caption);
            c.lineAbove = c.lineBelow = true;
            p.cells << c;
        }
        return p;
    }

    // An alignment set on the column wins. Otherwise numeric fields go to the right, and other
    // types or columns without a field to the left.
    Qt::Alignment columnAlign(const ReportColumn& c, const DataSet* lines, int index) const {
        if (c.align) return c.align;
        return lines && index >= 0 && isNumber(lines->fieldDefs().at(index).type) ? Qt::AlignRight : Qt::AlignLeft;
    }

    // Cells are copied before they are moved, since headers and headings are put again on later
    // pages. Needs an open page, because it writes to the last one.
    void put(const Placed& p) {
        for (ReportCell c : p.cells) {
            c.rect.translate(0, y);
            pages.last() << c;
        }
        y += p.height;
    }

    // Runs once per page: from newPage() for the page being left and from the end of the run for
    // the last one. The footer starts at bottom, the space that was kept free for it.
    void finishPage() {
        const double top = bottom;
        for (ReportCell c : pageFooter.cells) {
            c.rect.translate(0, top);
            pages.last() << c;
        }
    }

    // A new page of the group: page header, group header and, while lines remain, the headings.
    void newPage(int groupNo, bool withHeadings) {
        // The old page gets its footer before the new one is appended, because finishPage() writes
        // to the last page.
        if (!pages.isEmpty()) finishPage();
        pages.append(QVector<ReportCell>());
        // Grows in step with pages, one entry a page; numberPages() relies on equal indexes.
        pageGroups << groupNo;
        y = 0;
        put(pageHeader);
        put(groupHeader);
        if (withHeadings) put(headings);
        bodyTop = y;
    }

    void group(const ReportData& data, int groupNo) {
        const DataSet* head = data.head;
        // Kept in members, so a page opened in the middle of this group repeats the headers with
        // this head record's values.
        pageHeader = place(L.pageHeader, texts(L.pageHeader, head));
        groupHeader = place(L.groupHeader, texts(L.groupHeader, head));
        const Placed footer = place(L.groupFooter, texts(L.groupFooter, head));

        const DataSet* lines = data.lines;
        QVector<int> index;
        // -1 marks a column without a field, or a report without lines; its cells stay blank.
        for (const auto& c : L.columns) index << (lines && !c.field.isEmpty() ? requireField(*lines, c.field) : -1);
        const QVector<int> rows = groupRows(data);
        const double rowH = rowHeight(font(false, 0));

        // A group starts on the current page only if its header, the headings and one row fit;
        // otherwise, or when each group asks for its own page, it opens a new one.
        if (pages.isEmpty() || L.newPagePerGroup ||
            y + groupHeader.height + headings.height + rowH > bottom) {
            newPage(groupNo, true);
        } else {
            put(groupHeader);
            put(headings);
            bodyTop = y;
        }

        QVector<Decimal> sums(L.columns.size());
        for (int r : rows) {
            if (y + rowH > bottom && y > bodyTop) newPage(groupNo, true);
            for (int i = 0; i < L.columns.size(); ++i) {
                const ReportColumn& c = L.columns[i];
                QString text;
                if (index[i] >= 0) {
                    text = valueText(*lines, r, index[i], c.format);
                    // Adds the value, not the printed text: three lines of 0.333 shown as 0.33 sum
                    // to 0.999 and not to 0.99.
                    if (c.sum) sums[i] += Decimal::fromVariant(lines->rowValue(r, index[i]));
                }
                pages.last() << cell(QRectF(colX[i], y, colW[i], rowH), text, columnAlign(c, lines, index[i]), false, 0,
                                     Kind::Data);
            }
            y += rowH;
        }

        Placed tail;
        if (L.hasSums()) tail = sumsRow(sums, lines, index);
        // Sums and group footer move to the next page together. No rows follow them, so that page
        // repeats no column headings.
        if (y + tail.height + footer.height > bottom && y > bodyTop) newPage(groupNo, false);
        put(tail);
        put(footer);
    }

    // Picks the lines whose link fields equal those of the current head record. The names,
    // separated by semicolons, must exist in both data sets; values are compared as trimmed text,
    // so "A1 " matches "A1". Without link fields every line belongs to the group, which suits
    // lines loaded afresh for each head record.
    QVector<int> groupRows(const ReportData& data) const {
        QVector<int> rows;
        if (!data.lines) return rows;
        const QStringList link = data.linkFields.split(u';', Qt::SkipEmptyParts);
        QVector<int> lineIdx;
        QStringList keys;
        if (data.head && !link.isEmpty() && data.head->recNo() >= 0) {
            for (const auto& f : link) {
                const QString name = f.trimmed();
                lineIdx << requireField(*data.lines, name);
                keys << data.head->rowValue(data.head->recNo(), requireField(*data.head, name)).toString().trimmed();
            }
        }
        for (int r = 0; r < data.lines->recordCount(); ++r) {
            bool match = true;
            for (int k = 0; k < lineIdx.size() && match; ++k)
                match = data.lines->rowValue(r, lineIdx[k]).toString().trimmed() == keys[k];
            if (match) rows << r;
        }
        return rows;
    }

    // One total per summed column, in the column's format, else the field's display format, else
    // as the plain number. The caption goes into the first column and is left out when that column
    // is itself summed.
    Placed sumsRow(const QVector<Decimal>& sums, const DataSet* lines, const QVector<int>& index) const {
        Placed p;
        p.height = rowHeight(font(true, 0, Kind::Expression));
        const int captionAt = !L.columns.isEmpty() && !L.columns[0].sum ? 0 : -1;
        const QString caption = L.sumCaption.isEmpty() ? byLanguage(language, "合计", "合計", "Total") : L.sumCaption;
        for (int i = 0; i < L.columns.size(); ++i) {
            const ReportColumn& c = L.columns[i];
            QString text;
            if (c.sum) {
                QString fmt = c.format;
                if (fmt.isEmpty() && lines && index[i] >= 0) fmt = lines->fieldDefs().at(index[i]).displayFormat;
                text = fmt.isEmpty() ? sums[i].toString() : FormatWithDisplayFormat(sums[i], fmt);
            } else if (i == captionAt) {
                text = caption;
            }
            ReportCell cl = cell(QRectF(colX[i], 0, colW[i], p.height), text,
                                 c.sum ? columnAlign(c, lines, index[i]) : Qt::AlignLeft, true, 0,
                                 c.sum ? Kind::Expression : Kind::Caption);
            cl.lineAbove = true;
            p.cells << cl;
        }
        p.height += dpmm;
        return p;
    }

    // Runs after the last page is complete, since the text needs the total. The number goes into
    // the strip at the page's lower edge that was taken off bottom.
    void numberPages() {
        if (!L.pageNumbers) return;
        const QString fmt = L.pageNumberFormat.isEmpty()
                                ? byLanguage(language, "第 %1 页，共 %2 页", "第 %1 頁，共 %2 頁", "Page %1 of %2")
                                : L.pageNumberFormat;
        // Counting per group needs a new page for each group, as pageGroups knows one group per
        // page. With pages of groups 0, 0 and 1, the second page is 2 of 2 and the third 1 of 1.
        const bool perGroup = L.pageNumbersPerGroup && L.newPagePerGroup;
        const double h = rowHeight(font(false, 0, Kind::Expression));
        for (int p = 0; p < pages.size(); ++p) {
            int number = p + 1, count = int(pages.size());
            if (perGroup) {
                const int g = pageGroups[p];
                number = int(std::count(pageGroups.begin(), pageGroups.begin() + p + 1, g));
                count = int(std::count(pageGroups.begin(), pageGroups.end(), g));
            }
            pages[p] << cell(QRectF(0, H - h, W, h), fmt.arg(QString::number(number), QString::number(count)),
                             Qt::AlignHCenter, false, 0, Kind::Expression);
        }
    }

    const ReportLayout& L;
    int language;
    const QPaintDevice& dev;
    // A reference to the caller's vector: pages are written straight into it, and layout, device
    // and vector must outlive the Paginator.
    QVector<QVector<ReportCell>>& pages;
    QVector<int> pageGroups;  // the group each page starts with
    QVector<double> colX, colW;
    double W = 0, H = 0, dpmm = 1, pad = 0;
    double y = 0, bottom = 0, bodyTop = 0;
    double tableSize = 0;  // points of the table's texts; 0: the layout's size
    Placed pageHeader, groupHeader, headings, pageFooter;
};

// A static inside the function is created on first use, so layouts can be registered from static
// initialisers in any order.
QHash<QString, ReportLayoutFactory>& registry() {
    static QHash<QString, ReportLayoutFactory> layouts;
    return layouts;
}

}  // namespace

ReportItem ReportItem::text(const QString& caption) {
    ReportItem i;
    i.caption = caption;
    return i;
}

ReportItem ReportItem::value(const QString& caption, const QString& field, const QString& format) {
    ReportItem i;
    i.caption = caption;
    i.field = field;
    i.format = format;
    return i;
}

// Changes a copy, as bolded() and spanning() do, so calls can be chained and the original item
// stays as it was.
ReportItem ReportItem::aligned(Qt::Alignment a) const {
    ReportItem i = *this;
    i.align = a;
    return i;
}

ReportItem ReportItem::bolded(double size) const {
    ReportItem i = *this;
    i.bold = true;
    i.pointSize = size;
    return i;
}

ReportItem ReportItem::spanning(int cells) const {
    ReportItem i = *this;
    i.span = cells;
    return i;
}

ReportColumn ReportColumn::text(const QString& caption, const QString& field, double width) {
    ReportColumn c;
    c.caption = caption;
    c.field = field;
    c.width = width;
    return c;
}

// Sets no alignment; in reports built from record sets columnAlign() moves numeric fields to the
// right.
ReportColumn ReportColumn::number(const QString& caption, const QString& field, double width, const QString& format) {
    ReportColumn c = text(caption, field, width);
    c.format = format;
    return c;
}

ReportColumn ReportColumn::summed() const {
    ReportColumn c = *this;
    c.sum = true;
    return c;
}

ReportColumn ReportColumn::aligned(Qt::Alignment a) const {
    ReportColumn c = *this;
    c.align = a;
    return c;
}

bool ReportLayout::hasSums() const {
    return std::any_of(columns.begin(), columns.end(), [](const ReportColumn& c) { return c.sum; });
}

QPageLayout ReportLayout::pageLayout() const {
    return QPageLayout(pageSize, orientation, margins, QPageLayout::Millimeter);
}

ReportRenderer::ReportRenderer(ReportLayout layout, int language) : layout_(std::move(layout)), language_(language) {}

// Discards the earlier pages. Padding and line width are kept because paint() runs after the
// Paginator is gone and must inset texts exactly as they were measured.
int ReportRenderer::paginate(const ReportData& data, const QPaintDevice& device) {
    pages_.clear();
    Paginator p(layout_, language_, device, pages_);
    padding_ = p.padding();
    lineWidth_ = p.lineWidth();
    p.run(data);
    return pageCount();
}

// Without pages the device is not opened, so nothing is written. begin() already provides the
// first page, hence newPage() from the second on.
void ReportRenderer::paint(QPagedPaintDevice& device) const {
    if (pages_.isEmpty()) return;
    QPainter painter;
    if (!painter.begin(&device)) throw std::runtime_error("The printer or file cannot be written.");
    painter.setPen(QPen(Qt::black, lineWidth_));
    for (int p = 0; p < pages_.size(); ++p) {
        if (p > 0) device.newPage();
        for (const ReportCell& c : pages_[p]) {
            if (!c.text.isEmpty()) {
                painter.setFont(reportFont(layout_, c.bold, c.pointSize, c.fontFamily));
                painter.drawText(c.rect.adjusted(padding_, 0, -padding_, 0), int(c.align | Qt::AlignVCenter), c.text);
            }
            if (c.lineAbove) painter.drawLine(c.rect.topLeft(), c.rect.topRight());
            if (c.lineBelow) painter.drawLine(c.rect.bottomLeft(), c.rect.bottomRight());
        }
    }
    painter.end();
}

int ReportRenderer::render(const ReportData& data, QPagedPaintDevice& device) {
    paginate(data, device);
    paint(device);
    return pageCount();
}

// Gives the page's texts from top to bottom and left to right, one cell a line, so a table row of
// four filled cells becomes four lines. The sort is needed because cells are stored in the order
// they were placed, footers after the body. Pages count from 0, and the index must exist.
QString ReportRenderer::pageText(int page) const {
    QVector<ReportCell> cells = pages_.at(page);
    std::stable_sort(cells.begin(), cells.end(), [](const ReportCell& a, const ReportCell& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    QStringList lines;
    for (const auto& c : cells)
        if (!c.text.isEmpty()) lines << c.text;
    return lines.join(u'\n');
}

ReportLayout OutputReportLayout(const DataSet& result, const ReportOutput& out, const QString& title) {
    ReportLayout l;
    l.name = title;
    l.orientation = QPageLayout::Landscape;
    QVector<ReportItem> head{ReportItem::text(title).bolded(12)};
    for (const QString& h : out.headings) head << ReportItem::text(h);
    l.pageHeader = ReportBand(head, 1);
    l.columnGroups = out.extras.columnGroups;
    for (const QString& name : out.columns) {
        const int i = result.fieldIndex(name);
        // Unknown columns are passed over; OutputReportData() does the same, so both number the
        // columns alike.
        if (i < 0) continue;
        const FieldDef& f = result.fieldDefs()[i];
        ReportColumn c = ReportColumn::text(ColumnCaption(f.displayLabel, f.name), f.name,
                                            f.displayWidth > 0 ? f.displayWidth : 10);
        // Set explicitly because prepared lines are printed without looking at field types, and
        // fitAmounts() protects right-aligned columns only.
        c.align = isNumber(f.type) ? Qt::AlignRight : Qt::AlignLeft;
        l.columns << c;
    }
    l.newPagePerGroup = out.pagePerGroup;
    return l;
}

// Converts the output lines into prepared ones: group heads become texts, subtotals and totals
// become sums, and details stay plain rows.
ReportData OutputReportData(const TCompanyRecord& company, const DataSet& result, const ReportOutput& out) {
    ReportData d;
    QVector<ReportLine> lines;
    QStringList fields;
    for (const QString& name : out.columns)
        if (const int i = result.fieldIndex(name); i >= 0) fields << result.fieldDefs()[i].name;
    bool firstHead = true;
    for (OutputLine& o : OutputLines(company, result, out)) {
        ReportLine l;
        switch (o.kind) {
        case OutputLine::Kind::GroupHead:
            l.kind = ReportLine::Kind::Texts;
            l.groupHead = true;
            // The first group follows the report's start and asks for no page break; later ones do
            // when each group has its own page.
            l.newPage = out.pagePerGroup && !firstHead;
            firstHead = false;
            l.cells = o.texts;
            break;
        case OutputLine::Kind::Detail: l.cells = o.texts; break;
        case OutputLine::Kind::Subtotal:
        case OutputLine::Kind::Total:
            l.kind = ReportLine::Kind::Sums;
            l.cells = o.texts;
            // Called for cells flagged as sums, under a name made of the field, such as "SUM(AMT)"
            // for a column AMT.
            if (out.extras.printSum)
                for (int c = 0; c < l.cells.size() && c < o.sums.size(); ++c)
                    if (o.sums[c]) out.extras.printSum(QStringLiteral("SUM(%1)").arg(fields.value(c)), l.cells[c]);
            break;
        }
        lines << l;
    }
    const QStringList footer = out.extras.footerLines + out.extras.footerLines2;
    // The closing texts form one line, so they are kept together and move to a new page as a
    // block.
    if (!footer.isEmpty()) {
        ReportLine f;
        f.kind = ReportLine::Kind::Texts;
        f.cells = footer;
        lines << f;
    }
    // The member takes a non-const pointer. With prepared lines set, the Paginator does not go
    // through this data set.
    d.lines = const_cast<DataSet*>(&result);
    d.prepared = std::move(lines);
    return d;
}

// Names are trimmed and compared in upper case, and a second registration of a name replaces the
// first. The constant result lets the call initialise a static variable.
bool registerLayout(const QString& name, ReportLayoutFactory factory) {
    registry().insert(name.trimmed().toUpper(), std::move(factory));
    return true;
}

// Calls the factory on each lookup, so the caller gets a layout of its own to change. An unknown
// name or an empty factory gives nothing, and a layout without a name takes the one asked for.
std::optional<ReportLayout> findLayout(const QString& name) {
    const auto it = registry().constFind(name.trimmed().toUpper());
    if (it == registry().constEnd() || !*it) return std::nullopt;
    ReportLayout layout = (*it)();
    if (layout.name.isEmpty()) layout.name = name;
    return layout;
}

}  // namespace qen
