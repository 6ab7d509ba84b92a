/*
 * Fills spreadsheet templates with report data and reads and writes the .xlsx packages involved. A
 * print run loads the template from a file, a store or a registered builder, lets the event
 * handlers define and fill the head and body tables, turns their rows into maps and replaces the
 * markers of the template, giving one sheet per document. Preview(), Print() and saveXlsx() each
 * start with such a run and then hand on the documents it left in the printer. Rows and columns
 * count from 0 in memory and from 1 in the file.
 */
#include "MExcelPrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Calendar.h"
#include "Decimal.h"
#include "Zip.h"

namespace qen {

namespace {

// ---- cell references ----

bool parseRef(const QString& ref, int* row, int* col) {
    // The letters are read as a base-26 number with digits 1 to 26: for "AB12", A gives 1 and B
    // gives 1*26+2 = 28, so the result is row 11, column 27. A reference without letters or
    // without a positive row number is refused, and the outputs stay untouched.
    int c = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || c == 0 || r <= 0) return false;
    *row = r - 1, *col = c - 1;
    return true;
}

// Cells refer to these strings by position, so an empty <si> must add an entry too. The text of a
// formatted string is spread over several <t> elements, which are joined here.
QStringList sharedStrings(const QByteArray& xml) {
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    bool inSi = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"si") inSi = true, current.clear();
        else if (r.isEndElement() && r.name() == u"si") inSi = false, out << current;
        else if (inSi && r.isStartElement() && r.name() == u"t") current += r.readElementText();
    }
    return out;
}

XlsxSheet parseSheet(const QByteArray& xml, const QStringList& strings) {
    XlsxSheet sheet;
    QXmlStreamReader r(xml);
    int row = -1, col = -1;
    QString type, value;
    bool inCell = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == u"col") {
                const int min = r.attributes().value(QStringLiteral("min")).toInt(), max = r.attributes().value(QStringLiteral("max")).toInt();
                const double width = r.attributes().value(QStringLiteral("width")).toDouble();
                // One <col> element can describe a whole range of columns. At most 256 of them are
                // taken, so a width set up to the sheet's last column does not fill the map with
                // thousands of entries.
                for (int c = min; c <= max && c - min < 256; ++c) sheet.columnWidths[c - 1] = width;
            } else if (r.name() == u"c") {
                // A cell without a usable reference leaves inCell false, so its content is passed
                // over.
                inCell = parseRef(r.attributes().value(QStringLiteral("r")).toString(), &row, &col);
                type = r.attributes().value(QStringLiteral("t")).toString();
                value.clear();
            } else if (inCell && (r.name() == u"v" || r.name() == u"t")) {
                // The value is only collected here; it is stored at the closing </c>, when the
                // type and the whole text are known.
                value += r.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (r.isEndElement() && r.name() == u"c" && inCell) {
            inCell = false;
            if (type == u"s") {
                const int n = value.toInt();
                // For type "s" the value is an index into the shared strings; an index outside the
                // list gives no cell.
                if (n >= 0 && n < strings.size()) sheet.setCell(row, col, strings[n]);
            } else if (type == u"inlineStr" || type == u"str") {
                sheet.setCell(row, col, value);
            } else if (!value.isEmpty()) {
                // Numbers go through Decimal rather than a binary double, which keeps the digits
                // as they stand in the file.
                const Decimal d = Decimal::fromString(value);
                sheet.setCell(row, col, d.toVariant());
            }
        }
    }
    return sheet;
}

QByteArray sheetXml(const XlsxSheet& sheet) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("worksheet"));
    w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main"));
    // The format wants <cols> before <sheetData>, and no empty <cols> element.
    if (!sheet.columnWidths.isEmpty()) {
        w.writeStartElement(QStringLiteral("cols"));
        for (auto it = sheet.columnWidths.begin(); it != sheet.columnWidths.end(); ++it) {
            w.writeEmptyElement(QStringLiteral("col"));
            w.writeAttribute(QStringLiteral("min"), QString::number(it.key() + 1));
            w.writeAttribute(QStringLiteral("max"), QString::number(it.key() + 1));
            w.writeAttribute(QStringLiteral("width"), QString::number(it.value(), 'g', 15));
            w.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
        }
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("sheetData"));
    int openRow = -1;
    // The map is sorted by row and then column, which is the order the format asks for, so a new
    // <row> is opened whenever the row number changes.
    for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
        const auto [row, col] = it.key();
        if (row != openRow) {
            if (openRow >= 0) w.writeEndElement();
            w.writeStartElement(QStringLiteral("row"));
            w.writeAttribute(QStringLiteral("r"), QString::number(row + 1));
            openRow = row;
        }
        const QVariant& v = it.value();
        // A null cell writes nothing, though its row element has already been opened.
        if (v.isNull()) continue;
        w.writeStartElement(QStringLiteral("c"));
        w.writeAttribute(QStringLiteral("r"), XlsxColumnName(col) + QString::number(row + 1));
        if (IsXlsxNumber(v)) {
            w.writeTextElement(QStringLiteral("v"), Decimal::fromVariant(v).toString());
        } else {
            // Texts are written inside the cell itself, so the package needs no shared strings
            // part.
            w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
            w.writeStartElement(QStringLiteral("is"));
            w.writeStartElement(QStringLiteral("t"));
            // Without this attribute a reader may drop leading and trailing blanks.
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(v.toString());
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    // Closes the last row; a sheet without cells never opened one. The two calls after it close
    // <sheetData> and <worksheet>.
    if (openRow >= 0) w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Matches a head field such as {{RP_NO}}, blanks inside the braces allowed; the capture is the
// bare name.
const QRegularExpression& headMarker() {
    static const QRegularExpression re(QStringLiteral(R"(\{\{\s*([A-Za-z0-9_]+)\s*\}\})"));
    return re;
}
// The same for a body field, written [[NAME]]. A cell with such a marker also makes its row part
// of the repeated band in fillTemplate().
const QRegularExpression& bodyMarker() {
    static const QRegularExpression re(QStringLiteral(R"(\[\[\s*([A-Za-z0-9_]+)\s*\]\])"));
    return re;
}

using DateText = std::function<QString(const QDate&)>;

QString cellText(const QVariant& v, const DateText& dateText = {}) {
    if (v.isNull()) return {};
    // A caller's date format comes before the default one and receives the date alone, so a time
    // of day is not shown then.
    if (dateText && (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)) return dateText(v.toDate());
    if (v.userType() == qMetaTypeId<Decimal>()) return Decimal::fromVariant(v).toString();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // Midnight is taken as a date without a time, so 00:00 is not printed.
        return dt.time() == QTime(0, 0) ? R_ChinaToTWData(dt.date())
                                        : R_ChinaToTWData(dt.date()) + dt.toString(QStringLiteral(" HH:mm"));
    }
    if (v.typeId() == QMetaType::QDate) return R_ChinaToTWData(v.toDate());
    return v.toString();
}

// A cell with its markers replaced by the values of `values` (nullptr: replaced by nothing).
QVariant replaceMarkers(const QString& text, const QRegularExpression& re, const QVariantMap* values,
                        const DateText& dateText) {
    const QRegularExpressionMatch whole = re.match(text);
    auto valueOf = [&](const QString& name) { return values ? values->value(name.toUpper()) : QVariant(); };
    // A cell that is nothing but one marker keeps a number as a number: {{QTY}} with 12.5 gives a
    // numeric cell, while "Qty {{QTY}}" gives the text "Qty 12.5".
    if (whole.hasMatch() && whole.capturedStart() == 0 && whole.capturedLength() == text.size()) {
        const QVariant v = valueOf(whole.captured(1));
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return QVariant(v.toLongLong());
        if (IsXlsxNumber(v)) return Decimal::fromVariant(v).toVariant();
        return cellText(v, dateText);
    }
    // Text around the markers is copied as it stands, and a marker whose name has no value becomes
    // empty text.
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last) + cellText(valueOf(m.captured(1)), dateText);
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

// Keys are upper-case because replaceMarkers() upper-cases the marker name before the lookup,
// which makes markers independent of case.
QVariantMap rowMap(DataSet& ds, int row) {
    QVariantMap m;
    const auto& defs = ds.fieldDefs();
    for (int i = 0; i < defs.size(); ++i) {
        QVariant v = ds.rowValue(row, i);
        // Values of decimal fields are brought to the Decimal type here, whatever type the row
        // holds, so that they are recognised as numbers later.
        if (!v.isNull() && defs[i].type == FieldType::Decimal) v = Decimal::fromVariant(v).toVariant();
        m.insert(defs[i].name.toUpper(), v);
    }
    return m;
}

// Upper-case layout name to the function that builds its first template in a given language.
QHash<QString, std::function<XlsxSheet(int)>>& defaults() {
    static QHash<QString, std::function<XlsxSheet(int)>> d;
    return d;
}

}  // namespace

// The inverse of the column part of parseRef(). There is no digit zero in this numbering, hence
// the c - 1: column 27 starts as c = 28, gives B, goes on with c = 1 and gives A, so "AB".
QString XlsxColumnName(int col) {
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// Decides whether a value is written as a numeric cell or as text; numbers held in a string count
// as text.
bool IsXlsxNumber(const QVariant& v) {
    return v.userType() == qMetaTypeId<Decimal>() || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
           v.typeId() == QMetaType::Double;
}

// The keys sort by row first, so the last key holds the highest row.
int XlsxSheet::rowCount() const { return cells.isEmpty() ? 0 : cells.lastKey().first + 1; }

QMap<QPair<int, int>, QString> XlsxSheet::cellTexts() const {
    QMap<QPair<int, int>, QString> out;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        out.insert(it.key(), IsXlsxNumber(it.value()) ? Decimal::fromVariant(it.value()).toString() : it.value().toString());
    return out;
}

// The widest row can be anywhere, so unlike rowCount() this has to look at all cells.
int XlsxSheet::columnCount() const {
    int n = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it) n = std::max(n, it.key().second + 1);
    return n;
}

// The output list is cleared once the package has been read, so a file that cannot be opened
// leaves it as it was.
bool ReadXlsxSheets(const QString& path, QList<XlsxSheet>* sheets, QString* error) {
    QString localError;
    QString& err = error ? *error : localError;
    QList<QPair<QString, QByteArray>> list;
    if (!ReadZip(path, &list, &err)) return false;
    QHash<QString, QByteArray> entries;
    for (const auto& [name, content] : list) entries.insert(name, content);
    const QStringList strings = sharedStrings(entries.value(QStringLiteral("xl/sharedStrings.xml")));
    // Sheets in workbook order: the relation ids of the workbook name the part of each sheet.
    QHash<QString, QString> targets;
    // Collects relation id to part name, such as rId1 to worksheets/sheet1.xml; the workbook names
    // its sheets by these ids only.
    QXmlStreamReader rels(entries.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd())
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship")
            targets.insert(rels.attributes().value(QStringLiteral("Id")).toString(), rels.attributes().value(QStringLiteral("Target")).toString());
    QXmlStreamReader wb(entries.value(QStringLiteral("xl/workbook.xml")));
    sheets->clear();
    while (!wb.atEnd()) {
        if (wb.readNext() != QXmlStreamReader::StartElement || wb.name() != u"sheet") continue;
        QString target;
        // The comparison uses the local name, so r:id matches whatever prefix the file has chosen,
        // and sheetId does not.
        for (const auto& a : wb.attributes())
            if (a.name() == u"id") target = targets.value(a.value().toString());
        // A target with a leading slash counts from the package root, others from the xl folder;
        // the zip entry names carry no leading slash.
        if (target.startsWith(u'/')) target = target.mid(1);
        else target = QStringLiteral("xl/") + target;
        // A sheet whose part is not in the package is left out; the call fails only when no sheet
        // at all remains.
        if (!entries.contains(target)) continue;
        XlsxSheet s = parseSheet(entries.value(target), strings);
        s.name = wb.attributes().value(QStringLiteral("name")).toString();
        sheets->append(s);
    }
    if (sheets->isEmpty()) {
        err = QCoreApplication::translate("MExcelPrinter", "%1 holds no worksheet").arg(path);
        return false;
    }
    return true;
}

// On failure *sheet is not changed. On success the list holds at least one sheet, so first() is
// valid.
bool ReadXlsxSheet(const QString& path, XlsxSheet* sheet, QString* error) {
    QList<XlsxSheet> all;
    if (!ReadXlsxSheets(path, &all, error)) return false;
    *sheet = all.first();
    return true;
}

// Each sheet needs entries that agree with one another: a content type, a <sheet> in the workbook,
// a relation with the same rId and the part itself. All four are built from the same number n.
bool WriteXlsxSheets(const QString& path, const QList<XlsxSheet>& sheets, QString* error) {
    QString localError;
    QList<QPair<QString, QByteArray>> entries;
    QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    QByteArray wbRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<XlsxSheet> list = sheets;
    // A workbook must hold at least one sheet, so an empty list is written as one blank sheet.
    if (list.isEmpty()) list.append(XlsxSheet{});
    QSet<QString> used;
    for (int i = 0; i < list.size(); ++i) {
        const QString n = QString::number(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n.toUtf8() +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        // Sheet names: unique, at most 31 characters, none of []:*?/\ .
        QString name = list[i].name;
        name.remove(QRegularExpression(QStringLiteral(R"([\[\]:*?/\\])")));
        // Cutting to 28 leaves room within the 31 characters for a sheet number of up to three
        // digits.
        name = name.left(28);
        // Two sheets named Bill become Bill and Bill2; a first sheet without a name becomes
        // Sheet1.
        if (name.isEmpty() || used.contains(name)) name = (name.isEmpty() ? QStringLiteral("Sheet") : name) + n;
        used.insert(name);
        QByteArray esc = name.toHtmlEscaped().toUtf8();
        workbook += "<sheet name=\"" + esc + "\" sheetId=\"" + n.toUtf8() + "\" r:id=\"rId" + n.toUtf8() + "\"/>";
        wbRels += "<Relationship Id=\"rId" + n.toUtf8() +
                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet" + n.toUtf8() + ".xml\"/>";
        entries.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), sheetXml(list[i])});
    }
    types += "</Types>";
    workbook += "</sheets></workbook>";
    wbRels += "</Relationships>";
    // Each prepend goes in front of the previous one, so the package starts with
    // [Content_Types].xml, then the package relations, the workbook, its relations and the sheets.
    entries.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), wbRels});
    entries.prepend({QStringLiteral("xl/workbook.xml"), workbook});
    entries.prepend({QStringLiteral("_rels/.rels"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"xl/workbook.xml\"/></Relationships>"});
    entries.prepend({QStringLiteral("[Content_Types].xml"), types});
    return WriteZip(path, entries, error ? error : &localError);
}

// While this is empty, templates come from the store or the registered builders; once it is set,
// the store is no longer asked.
QString& MExcelPrinter::templateFolder() {
    static QString folder;
    return folder;
}

// Blank means template 1 and "07" means 7; text that is no number, or a negative one, gives -1,
// which the callers treat as no such template.
int MExcelPrinter::templateNumber(const QString& number) {
    const QString t = number.trimmed();
    if (t.isEmpty()) return 1;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

namespace {
bool validLayoutName(const QString& rptFileName) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
    return name.match(rptFileName).hasMatch();
}
}  // namespace

QString MExcelPrinter::templatePath(const QString& rptFileName, const QString& number) {
    // Only letters, digits and '_' in a layout name and digits in a number reach the path.
    const int n = templateNumber(number);
    if (!validLayoutName(rptFileName) || n < 0) return {};
    if (templateFolder().isEmpty()) return {};
    // The number is padded to two digits: layout REP with number "2" gives REP_02.xlsx, and 100
    // gives REP_100.xlsx.
    return QDir(templateFolder()).filePath(QStringLiteral("%1_%2.xlsx").arg(rptFileName).arg(n, 2, 10, QChar(u'0')));
}

MExcelPrinter::TemplateStore& MExcelPrinter::templateStore() {
    static TemplateStore store;
    return store;
}

namespace {
// The store, when it is the place of the layout's templates (no folder set).
MExcelPrinter::TemplateStore* storeInUse() {
    MExcelPrinter::TemplateStore& s = MExcelPrinter::templateStore();
    // The load function is what makes a store count as present; saving and removing check their
    // own function in addition.
    return MExcelPrinter::templateFolder().isEmpty() && s.load ? &s : nullptr;
}
QString noPlaceText() {
    return QCoreApplication::translate("MExcelPrinter", "There is no place to keep templates");
}
}  // namespace

bool MExcelPrinter::saveTemplate(const QString& rptFileName, const QString& number, const XlsxSheet& sheet,
                                 QString* error) {
    const int n = templateNumber(number);
    if (!validLayoutName(rptFileName) || n < 0) {
        if (error) *error = QCoreApplication::translate("MExcelPrinter", "There is no template %1 of layout %2").arg(number, rptFileName);
        return false;
    }
    // Without a save function this falls through to the path, which is empty while no folder is
    // set, so the caller gets the "no place" error.
    if (TemplateStore* s = storeInUse(); s && s->save) {
        s->save(rptFileName, n, sheet);
        return true;
    }
    const QString path = templatePath(rptFileName, number);
    if (path.isEmpty()) {
        if (error) *error = noPlaceText();
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    XlsxSheet named = sheet;
    // The first sheet gets the layout's name only when it has none of its own; the change is made
    // on a copy, not on the caller's sheet.
    if (named.name.isEmpty()) named.name = rptFileName;
    return WriteXlsxSheets(path, {named}, error);
}

bool MExcelPrinter::removeTemplate(const QString& rptFileName, const QString& number, QString* error) {
    const int n = templateNumber(number);
    // No template can be stored under such a name or number, so there is nothing to remove and the
    // call succeeds.
    if (!validLayoutName(rptFileName) || n < 0) return true;
    if (TemplateStore* s = storeInUse(); s && s->remove) {
        s->remove(rptFileName, n);
        return true;
    }
    const QString path = templatePath(rptFileName, number);
    if (path.isEmpty()) {
        if (error) *error = noPlaceText();
        return false;
    }
    // A file that is already absent counts as removed; only a failed deletion is an error.
    if (QFile::exists(path) && !QFile::remove(path)) {
        if (error) *error = QCoreApplication::translate("MExcelPrinter", "Cannot remove %1").arg(path);
        return false;
    }
    return true;
}

void MExcelPrinter::registerDefaultTemplate(const QString& rptFileName, std::function<XlsxSheet(int)> build) {
    // Registering the same layout again, in any letter case, replaces the earlier builder.
    defaults().insert(rptFileName.toUpper(), std::move(build));
}

bool MExcelPrinter::loadTemplate(const QString& rptFileName, const QString& number, int language, XlsxSheet* sheet,
                                 QString* error) {
    const QString path = templatePath(rptFileName, number);
    // An existing file decides the result: if it cannot be read, the call fails with that error
    // and does not go on to the built-in template.
    if (!path.isEmpty() && QFile::exists(path)) return ReadXlsxSheet(path, sheet, error);
    if (TemplateStore* s = storeInUse(); s && validLayoutName(rptFileName) && templateNumber(number) >= 0 &&
                                         s->load(rptFileName, templateNumber(number), sheet))
        return true;
    const QString trimmed = number.trimmed();
    // The builder stands in for template 1 only, given as blank, "1" or "01"; a higher number that
    // was not saved is an error.
    if (auto it = defaults().find(rptFileName.toUpper());
        it != defaults().end() && (trimmed.isEmpty() || trimmed.toInt() == 1)) {
        *sheet = it.value()(language);
        return true;
    }
    if (error)
        *error = QCoreApplication::translate("MExcelPrinter", "There is no template %1 of layout %2")
                     .arg(trimmed.isEmpty() ? QStringLiteral("1") : trimmed, rptFileName);
    return false;
}

XlsxSheet MExcelPrinter::fillTemplate(const XlsxSheet& tpl, const QVariantMap* head, const QList<QVariantMap>& body,
                                      const std::function<QString(const QDate&)>& dateText) {
    // The body band: the rows from the first to the last that hold a body marker.
    int bandFirst = -1, bandLast = -1;
    // Cells come in row order, so the first hit is the top of the band and the last hit its
    // bottom. Rows in between belong to the band even without a marker.
    for (auto it = tpl.cells.begin(); it != tpl.cells.end(); ++it)
        if (bodyMarker().match(it.value().toString()).hasMatch()) {
            if (bandFirst < 0) bandFirst = it.key().first;
            bandLast = it.key().first;
        }
    XlsxSheet out;
    // Only widths are carried over; the sheet name stays empty until prepare() sets one.
    out.columnWidths = tpl.columnWidths;
    const int bandRows = bandFirst < 0 ? 0 : bandLast - bandFirst + 1;
    const int repeat = bandFirst < 0 ? 0 : int(body.size());
    auto fillText = [&](const QVariant& v, const QVariantMap* bodyRow) -> QVariant {
        // Numbers of the template are copied as they are. A text goes through the head markers
        // first, and if that already gave a number the body markers are not tried.
        if (v.typeId() != QMetaType::QString) return v;
        QVariant r = replaceMarkers(v.toString(), headMarker(), head, dateText);
        if (r.typeId() == QMetaType::QString) r = replaceMarkers(r.toString(), bodyMarker(), bodyRow, dateText);
        return r;
    };
    for (auto it = tpl.cells.begin(); it != tpl.cells.end(); ++it) {
        const auto [row, col] = it.key();
        if (bandFirst >= 0 && row >= bandFirst && row <= bandLast) {
            // Copy n of the band is moved down by n times its height. With a band on rows 5 and 6
            // and three body rows, the copies land on rows 5-6, 7-8 and 9-10.
            for (int n = 0; n < repeat; ++n) out.setCell(row + n * bandRows, col, fillText(it.value(), &body[n]));
        } else {
            // Rows below the band move by the copies added: in that example (3-1)*2 = 4, so row 7
            // goes to row 11. Without body rows the shift is -2 and row 7 closes up to row 5,
            // where the band was.
            const int shift = bandFirst >= 0 && row > bandLast ? (repeat - 1) * bandRows : 0;
            out.setCell(row + shift, col, fillText(it.value(), nullptr));
        }
    }
    return out;
}

// Runs the template, the event handlers and the filling in that order, leaving the result in
// documents_. It returns false only when no template can be loaded; having no data still counts as
// success, with an empty list.
bool MExcelPrinter::prepare() {
    documents_.clear();
    error_.clear();
    XlsxSheet tpl;
    // Done first, so that a missing template stops the run before the handlers collect any data.
    if (!loadTemplate(RptFileName, TemplateNo, LanguageID, &tpl, &error_)) return false;
    for (MMemTable* t : {&head_, &body_}) {
        // The fields of an earlier run are removed before the handlers define them again, and both
        // tables must be open before they are filled.
        t->close();
        t->clearFields();
    }
    if (OnDefHeadFields) OnDefHeadFields(head_);
    if (OnDefBodyFields) OnDefBodyFields(body_);
    head_.open();
    body_.open();
    if (OnSetHeadTable) OnSetHeadTable(head_);
    // The body handler also receives the head table, so the head has to be filled by then. Labels
    // have no body.
    if (OnSetBodyTable && Mode != PrintMode::Label) OnSetBodyTable(head_, body_);

    QList<QVariantMap> heads, bodies;
    for (int r = 0; r < head_.recordCount(); ++r) heads << rowMap(head_, r);
    for (int r = 0; r < body_.recordCount(); ++r) bodies << rowMap(body_, r);
    // The unique fields ("RP_NO" or "RP_NO;CUS_NO"): one document per distinct combination.
    const QStringList keys = HUniqueFldName.toUpper().split(u';', Qt::SkipEmptyParts);
    // Values are compared as text, one part per unique field, so a key can consist of fields of
    // different types.
    auto keyOf = [&](const QVariantMap& row) {
        QStringList parts;
        for (const QString& k : keys) parts << cellText(row.value(k));
        return parts;
    };
    // With unique fields RP_NO and CUS_NO holding 0012 and C01 the sheet is named "0012 C01";
    // without unique fields it gets its position, counted from 1.
    auto named = [&](const QVariantMap* h, int n) {
        return h && !keys.isEmpty() ? keyOf(*h).join(u' ') : QString::number(n + 1);
    };
    switch (Mode) {
    case PrintMode::Label:
        for (int i = 0; i < heads.size(); ++i) {
            // Each head row gives one label. The empty body list makes a band in the template
            // disappear.
            documents_ << fillTemplate(tpl, &heads[i], {}, DateFormat);
            documents_.last().name = named(&heads[i], i);
        }
        break;
    case PrintMode::WholePage:
        // One sheet with all the body rows; head markers become empty because no head row is
        // passed.
        documents_ << fillTemplate(tpl, nullptr, bodies, DateFormat);
        break;
    case PrintMode::Normal:
        if (keys.isEmpty()) {
            // Without unique fields the first head row serves the whole body, and further head
            // rows are not used. Two empty tables give no document.
            if (!heads.isEmpty() || !bodies.isEmpty())
                documents_ << fillTemplate(tpl, heads.isEmpty() ? nullptr : &heads[0], bodies, DateFormat);
            break;
        }
        // One document per distinct value of the unique fields, with the body rows of that value
        // (a body without one of the fields matches on the others).
        QList<QStringList> seen;
        for (int i = 0; i < heads.size(); ++i) {
            const QStringList v = keyOf(heads[i]);
            // The first head row of a combination supplies the head values; later rows with the
            // same key add nothing.
            if (seen.contains(v)) continue;
            seen << v;
            QList<QVariantMap> mine;
            for (const QVariantMap& b : bodies) {
                bool match = true;
                // With keys RP_NO and CUS_NO and a body that has only RP_NO, the second comparison
                // is skipped and RP_NO alone decides. A body with neither field goes whole into
                // each document.
                for (int k = 0; k < keys.size() && match; ++k) match = !b.contains(keys[k]) || cellText(b.value(keys[k])) == v[k];
                if (match) mine << b;
            }
            documents_ << fillTemplate(tpl, &heads[i], mine, DateFormat);
            documents_.last().name = named(&heads[i], i);
        }
        break;
    }
    return true;
}

// Holder for the function that shows the finished documents; as long as none is installed,
// Preview() returns false.
std::function<bool(MExcelPrinter&)>& MExcelPrinter::previewService() {
    static std::function<bool(MExcelPrinter&)> s;
    return s;
}

std::function<bool(MExcelPrinter&)>& MExcelPrinter::printService() {
    static std::function<bool(MExcelPrinter&)> s;
    return s;
}

// The data is collected anew on each call, so the event handlers run again for a preview and for
// the print that follows it.
bool MExcelPrinter::Preview() {
    if (!prepare()) return false;
    return previewService() ? previewService()(*this) : false;
}

bool MExcelPrinter::Print() {
    if (!prepare()) return false;
    return printService() ? printService()(*this) : false;
}

bool MExcelPrinter::saveXlsx(const QString& path) {
    if (!prepare()) return false;
    // When the run gave no documents, the writer still produces a file with one blank sheet.
    return WriteXlsxSheets(path, documents_, &error_);
}

}  // namespace qen
