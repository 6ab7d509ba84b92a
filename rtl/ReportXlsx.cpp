/*
 * Writes a report's result to a single worksheet with libxlsxwriter, then corrects numbers in the
 * finished file. WriteReportXlsx fills the sheet from top to bottom with `row` as its one cursor,
 * while exactNumber notes the cells whose value the library would spell differently. spellExactly
 * can run only after workbook_close has written the file: it unpacks it, replaces those values in
 * the sheet's XML and packs it again.
 */
#include "ReportXlsx.h"

#include <QHash>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

#include "Language.h"
#include "ReportFormats.h"
#include "Zip.h"

namespace qen {

namespace {

// Hands out one workbook format for each pair of number format and boldness, instead of a new one
// per cell. The workbook owns the formats, so none may be used after workbook_close.
class Formats {
public:
    explicit Formats(lxw_workbook* wb) : wb_(wb) {}
    lxw_format* get(const QString& number, bool bold) {
        const QString key = number + (bold ? QStringLiteral("|b") : QStringLiteral("|"));
        auto it = cache_.find(key);
        if (it != cache_.end()) return *it;
        lxw_format* f = workbook_add_format(wb_);
        if (bold) format_set_bold(f);
        if (!number.isEmpty()) format_set_num_format(f, SpreadsheetNumberFormat(number).toUtf8().constData());
        cache_.insert(key, f);
        return f;
    }

private:
    lxw_workbook* wb_;
    QHash<QString, lxw_format*> cache_;
};

// An empty text writes no cell at all, so its format is not applied either.
void writeText(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* f) {
    if (!text.isEmpty()) worksheet_write_string(ws, row, col, text.toUtf8().constData(), f);
}

// A number cell whose value the writer cannot spell: it prints a double with 16 significant
// digits (68816.26 comes out as 68816.25999999999) in the process's locale.
struct ExactCell {
    lxw_row_t row;
    lxw_col_t col;
    QByteArray text;
};

// The value at the number format's decimals, as the cell is to hold it; the cell is kept in
// `exact` when the writer's spelling of it would be another number.
double exactNumber(const Decimal& v, const QString& format, lxw_row_t row, lxw_col_t col, QVector<ExactCell>& exact) {
    // The grouping commas must go before the text is read back: 1234.5 with ",0.00" becomes
    // "1,234.50" and then 1234.50. The cell thus holds the number as shown, without further
    // decimals.
    const QString text = FormatNumber(v, format).remove(u',');
    const Decimal at = Decimal::fromString(text);
    const double d = at.toDouble();
    char written[64];
    // Spells the double the way the library will and reads it back; a text that fails to parse or
    // gives another value puts the cell on the list.
    std::snprintf(written, sizeof written, "%.16G", d);
    const std::optional<Decimal> read = Decimal::parse(QString::fromLatin1(written));
    if (!read || *read != at) exact.append({row, col, at.toString().toLatin1()});
    return d;
}

// Turns zero-based positions into a sheet reference. Letters have no zero digit, hence the c - 1:
// column 27 starts as c = 28, gives "B", goes on with c = 1 and gives "A", so row 0 is "AB1".
QString cellRef(lxw_row_t row, lxw_col_t col) {
    QString letters;
    for (int c = int(col) + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// Puts the exact values into the number cells of the written sheet.
bool spellExactly(const QString& path, QVector<ExactCell> exact, QString* error) {
    if (exact.isEmpty()) return true;
    // The sheet's XML holds its cells by row and then column, and the search below only moves
    // forward, so the list must be in the same order.
    std::sort(exact.begin(), exact.end(), [](const ExactCell& a, const ExactCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    QString localError;
    // Gives the calls below a text to write to even when the caller passed no `error`.
    QString& err = error ? *error : localError;
    QList<QPair<QString, QByteArray>> entries;
    if (!ReadZip(path, &entries, &err)) return false;
    for (auto& [name, content] : entries) {
        if (name != u"xl/worksheets/sheet1.xml") continue;
        QByteArray out;
        out.reserve(content.size() + exact.size() * 4);
        qsizetype at = 0;
        for (const ExactCell& e : exact) {
            // The closing quote belongs to the search text; without it "A1" would also match
            // "A10".
            const QByteArray open = "<c r=\"" + cellRef(e.row, e.col).toLatin1() + '"';
            const qsizetype cell = content.indexOf(open, at);
            const qsizetype v = cell < 0 ? -1 : content.indexOf("<v>", cell);
            const qsizetype end = v < 0 ? -1 : content.indexOf("</v>", v);
            if (end < 0) {
                // Returning before WriteZip leaves the file as the library wrote it.
                err = QStringLiteral("%1: cell %2 not found").arg(path, cellRef(e.row, e.col));
                return false;
            }
            // Copies up to and including "<v>" (3 characters), adds the exact text and goes on at
            // "</v>", which drops the old digits: "<v>68816.25999999999</v>" becomes
            // "<v>68816.26</v>".
            out.append(content.constData() + at, v + 3 - at).append(e.text);
            at = end;
        }
        out.append(content.constData() + at, content.size() - at);
        content = out;
    }
    return WriteZip(path, entries, &err);
}

}  // namespace

bool WriteReportXlsx(const TCompanyRecord& company, const DataSet& result, const ReportOutput& out, const QString& path,
                     QString* error) {
    const QByteArray file = path.toLocal8Bit();
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        if (error) *error = QStringLiteral("%1: cannot be written").arg(path);
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    Formats formats(wb);
    lxw_format* bold = formats.get({}, true);
    QVector<int> cols;
    // Must give the same columns in the same order as OutputLines, because the texts and sums of
    // its lines are read by position below.
    for (const QString& c : out.columns)
        if (const int i = result.fieldIndex(c); i >= 0 && !cols.contains(i)) cols << i;
    QVector<QString> numberFormat;
    for (int c = 0; c < cols.size(); ++c) {
        const FieldDef& f = result.fieldDefs()[cols[c]];
        const bool number = f.type == FieldType::Decimal || f.type == FieldType::Integer;
        // An empty entry marks a column written as text. Integers without a display format get
        // "0", which shows them without grouping.
        numberFormat << (number ? (f.type == FieldType::Integer && f.displayFormat.isEmpty() ? QStringLiteral("0")
                                                                                             : FieldNumberFormat(company, f))
                                : QString());
        if (f.displayWidth > 0) worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), f.displayWidth + 2, nullptr);
    }

    lxw_row_t row = 0;
    for (const QString& h : out.headings) writeText(ws, row++, 0, h, bold);
    if (row > 0) ++row;
    // Column groups: the title over each run of its columns.
    if (!out.extras.columnGroups.isEmpty()) {
        for (const ReportColumnGroup& g : out.extras.columnGroups) {
            // A group whose fields are not adjacent gets its title over each run: fields X and Y
            // in the columns X, Z, Y give two titles.
            for (int c = 0; c < cols.size();) {
                if (!g.fields.contains(result.fieldDefs()[cols[c]].name, Qt::CaseInsensitive)) {
                    ++c;
                    continue;
                }
                int last = c;
                while (last + 1 < cols.size() && g.fields.contains(result.fieldDefs()[cols[last + 1]].name, Qt::CaseInsensitive)) ++last;
                const QByteArray title = g.title.left(30).toUtf8();
                // The library refuses to merge a single cell, so a run of one column is written as
                // a plain text cell.
                if (last > c) worksheet_merge_range(ws, row, lxw_col_t(c), row, lxw_col_t(last), title.constData(), bold);
                else worksheet_write_string(ws, row, lxw_col_t(c), title.constData(), bold);
                c = last + 1;
            }
        }
        ++row;
    }
    for (int c = 0; c < cols.size(); ++c) {
        const FieldDef& f = result.fieldDefs()[cols[c]];
        writeText(ws, row, lxw_col_t(c), ColumnCaption(f.displayLabel, f.name), bold);
    }
    ++row;
    QVector<ExactCell> exact;
    for (const OutputLine& l : OutputLines(company, result, out)) {
        if (l.kind == OutputLine::Kind::GroupHead) {
            // A head with several lines takes one row for each; a head without texts takes none.
            for (const QString& t : l.texts) writeText(ws, row++, 0, t, bold);
            continue;
        }
        const bool sum = l.kind != OutputLine::Kind::Detail;
        for (int c = 0; c < cols.size(); ++c) {
            if (!numberFormat[c].isEmpty()) {
                std::optional<Decimal> v;
                // Numbers come from the sums or the result and not from the line's texts, so that
                // the cells can be calculated with.
                if (sum) v = l.sums.value(c);
                else if (const QVariant x = result.rowValue(l.row, cols[c]); !x.isNull()) v = Decimal::fromVariant(x);
                // A null value leaves its cell out. On a sum line a number column that is not
                // summed may carry the caption, which is then written as text.
                if (v)
                    worksheet_write_number(ws, row, lxw_col_t(c), exactNumber(*v, numberFormat[c], row, lxw_col_t(c), exact),
                                           formats.get(numberFormat[c], sum));
                else if (sum) writeText(ws, row, lxw_col_t(c), l.texts.value(c), bold);
            } else {
                writeText(ws, row, lxw_col_t(c), l.texts.value(c), sum ? bold : nullptr);
            }
        }
        ++row;
    }
    if (!out.extras.footerLines.isEmpty() || !out.extras.footerLines2.isEmpty()) ++row;
    for (const QString& f : out.extras.footerLines + out.extras.footerLines2) writeText(ws, row++, 0, f, nullptr);
    // Closing writes the file and frees the workbook with its sheet and formats, also on failure.
    // `exact` holds plain positions and texts, so it can still be used afterwards.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(lxw_strerror(err)));
        return false;
    }
    return spellExactly(path, exact, error);
}

}  // namespace qen
