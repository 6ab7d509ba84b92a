#pragma once
// Banded print layouts built in code, laid out page by page and painted on a printer or a PDF.
// A layout has a page header, a group header (fields of the head record), detail rows (columns
// of the lines), sums of chosen columns, a group footer, a page footer and page numbers.
// Each record of the head dataset is one group (one bill); without a head there is one group.

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "ReportGroups.h"

class QPaintDevice;
class QPagedPaintDevice;

namespace qen {

class DataSet;

// A text in a band: a caption followed by the value of a head field (when a field is named).
struct ReportItem {
    QString caption;
    QString field;
    QString format;  // ",0.00" for numbers, "yyyy/MM/dd" for dates; empty: the field's own display text
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;
    double pointSize = 0;  // 0: the layout's size
    int span = 1;          // grid cells the item takes

    static ReportItem text(const QString& caption);
    static ReportItem value(const QString& caption, const QString& field, const QString& format = {});
    ReportItem aligned(Qt::Alignment a) const;
    ReportItem bolded(double pointSize = 0) const;
    ReportItem spanning(int cells) const;
};

// Items flow left to right through a grid of `columns` equal cells, row after row.
struct ReportBand {
    ReportBand() = default;
    ReportBand(QVector<ReportItem> items, int columns = 1) : columns(columns), items(std::move(items)) {}
    int columns = 1;
    QVector<ReportItem> items;
    bool isEmpty() const { return items.isEmpty(); }
};

struct ReportColumn {
    QString caption;
    QString field;          // field of the lines dataset
    double width = 10;      // share of the line, relative to the other columns
    QString format;         // as ReportItem::format
    Qt::Alignment align{};  // none: numbers to the right, other values to the left
    bool sum = false;       // summed in the group's sums row

    static ReportColumn text(const QString& caption, const QString& field, double width);
    static ReportColumn number(const QString& caption, const QString& field, double width,
                               const QString& format = QStringLiteral(",0.00"));
    ReportColumn summed() const;
    ReportColumn aligned(Qt::Alignment a) const;
};

struct ReportLayout {
    QString name;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(12, 12, 12, 12);  // millimetres
    QString fontFamily;  // empty: the system's default font (CJK through the system's fallback)
    double pointSize = 9;
    // Fonts by the kind of text, each empty for fontFamily: captions (the layout's own texts and
    // the column headings), data (texts with field values: head items with a field, detail
    // cells) and expressions (sums and page numbers).
    QString captionFont, dataFont, expressionFont;

    ReportBand pageHeader;   // on every page, from the current group's head record
    QVector<ReportColumnGroup> columnGroups;  // a caption over the headings of their columns
    ReportBand groupHeader;  // before the group's lines, on each of its pages
    QVector<ReportColumn> columns;
    QString sumCaption;      // in the first column of the sums row; empty: the language's "Total"
    ReportBand groupFooter;  // after the sums
    ReportBand pageFooter;   // captions only, at the bottom of every page above the page number

    bool newPagePerGroup = true;
    bool pageNumbers = true;
    bool pageNumbersPerGroup = false;  // count the pages of each group apart (with newPagePerGroup)
    QString pageNumberFormat;          // %1 the page, %2 the count; empty: the language's "Page %1 of %2"

    bool hasSums() const;
    QPageLayout pageLayout() const;
};

// A line of a prepared print (ReportData::prepared): a row of column cells, a sums row, texts
// across the page (a group head, footer lines), or column headings of their own for the rows
// that follow (printed there and atop each later page until the next such line).
struct ReportLine {
    enum class Kind { Row, Sums, Texts, Headings };
    Kind kind = Kind::Row;
    QStringList cells;  // Row and Sums: one per column; Texts: one per line
    bool newPage = false;    // Texts: begins a new page
    bool groupHead = false;  // Texts: repeated on the group's further pages, the headings follow
};

// What a layout prints: the heads and their lines, or prepared lines in their order.
struct ReportData {
    DataSet* head = nullptr;
    DataSet* lines = nullptr;
    // ";"-separated fields found in both datasets that tie a line to its head; empty: all lines.
    QString linkFields;
    // Called on each head record before its lines are read (to load the lines of that bill).
    std::function<void(DataSet& head)> loadLines;
    // When set, the lines printed as they stand under the layout's columns (head and lines unused).
    std::optional<QVector<ReportLine>> prepared;
};

struct ReportCell {
    QRectF rect;  // device pixels inside the printable area
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;
    double pointSize = 0;
    bool lineAbove = false, lineBelow = false;
    QString fontFamily;  // empty: the layout's fontFamily
};

// Lays a layout out for one device and paints the pages.
class ReportRenderer {
public:
    // `language` (0 Simplified, 1 Traditional, 2 English) chooses the default sum caption and
    // page numbers.
    ReportRenderer(ReportLayout layout, int language);

    // Lays the data out for the page size and resolution of `device`; returns the page count.
    // Throws DataSetError for a field the datasets lack.
    int paginate(const ReportData& data, const QPaintDevice& device);
    // Paints the pages laid out last onto the device, a new page for each.
    void paint(QPagedPaintDevice& device) const;
    int render(const ReportData& data, QPagedPaintDevice& device);

    int pageCount() const { return int(pages_.size()); }
    const QVector<ReportCell>& cells(int page) const { return pages_.at(page); }
    // The texts of a page, one cell a line, top to bottom and left to right.
    QString pageText(int page) const;
    const ReportLayout& layout() const { return layout_; }

private:
    ReportLayout layout_;
    int language_;
    QVector<QVector<ReportCell>> pages_;
    double padding_ = 0, lineWidth_ = 0;  // device pixels of the last layout
};

// The print of a report's output: the title and headings on every page, the visible columns by
// their display widths (numbers right-aligned), group heads, subtotals, totals and footer lines
// from OutputLines(), each printed sum passed through the print-sum hook as "SUM(FIELD)".
ReportLayout OutputReportLayout(const DataSet& result, const ReportOutput& out, const QString& title);
ReportData OutputReportData(const TCompanyRecord& company, const DataSet& result, const ReportOutput& out);

// Layouts by name (a window's RptFileName), names compared without case.
using ReportLayoutFactory = std::function<ReportLayout()>;
bool registerLayout(const QString& name, ReportLayoutFactory factory);  // true; a later one replaces
std::optional<ReportLayout> findLayout(const QString& name);

}  // namespace qen
