#pragma once
// The spreadsheet printer: fills an xlsx template with a head table and a body table and hands
// the filled documents to a preview, a printer, a PDF or an xlsx file.
//
// Templates are files "<RptFileName>_<NN>.xlsx" (NN the template number, two digits) in the
// template folder, or, without a folder, what the installed template store keeps; a layout
// without either uses the default template registered for it.
// Markers, in the cells of the template's first sheet:
//   {{FIELD}}  a field of the head row of the document
//   [[FIELD]]  a field of a body row; the rows holding such markers are the body band, repeated
//              once per body row of the document
// A cell that is one marker of a number field gets the number; any other text keeps its text with
// the markers replaced. Order of calls: the handlers define the two tables (OnDefHeadFields,
// OnDefBodyFields), fill the head (OnSetHeadTable), then the body (OnSetBodyTable); prepare()
// runs them and builds the documents.

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "DataSet.h"

namespace qen {

// One sheet: cells by 0-based row and column, text (QString) or number (double).
struct XlsxSheet {
    QString name;
    QMap<QPair<int, int>, QVariant> cells;
    QMap<int, double> columnWidths;  // in characters, by 0-based column
    int rowCount() const;
    int columnCount() const;
    QVariant cell(int row, int col) const { return cells.value({row, col}); }
    void setCell(int row, int col, const QVariant& v) { cells[{row, col}] = v; }
    // Every cell as text, numbers in their shortest exact form (whole numbers read back from a
    // file as numbers of the same value).
    QMap<QPair<int, int>, QString> cellTexts() const;
};

// The letters of a 0-based column ("A", ..., "Z", "AA", ...).
QString XlsxColumnName(int col);
// True for a cell value written as a number (a Decimal or a whole or binary number).
bool IsXlsxNumber(const QVariant& v);

// The first sheet of an xlsx file; false with *error set when it cannot be read.
bool ReadXlsxSheet(const QString& path, XlsxSheet* sheet, QString* error = nullptr);
// All sheets of an xlsx file, in order.
bool ReadXlsxSheets(const QString& path, QList<XlsxSheet>* sheets, QString* error = nullptr);
// Writes one worksheet per sheet; false with *error set when the file cannot be written.
bool WriteXlsxSheets(const QString& path, const QList<XlsxSheet>& sheets, QString* error = nullptr);

class MExcelPrinter {
public:
    enum class PrintMode {
        Normal,     // head and body
        Label,      // head only: one document per head row
        WholePage,  // body only: all body rows in one document
    };

    QString RptFileName;     // layout, e.g. "QENAN"
    QString HUniqueFldName;  // head field(s), ";"-separated, that identify one document; empty: one document
    QString TemplateNo = QStringLiteral("1");
    QString PrinterName;     // empty: the system's default printer
    int LanguageID = 0;      // language of the default templates
    PrintMode Mode = PrintMode::Normal;
    bool PrintModeSetting = false;  // print straight from the preview (kept once set)
    std::function<QString(const QDate&)> DateFormat;  // how date fields are written; none: the company's calendar

    std::function<void(MMemTable& head)> OnDefHeadFields;
    std::function<void(MMemTable& body)> OnDefBodyFields;
    std::function<void(MMemTable& head)> OnSetHeadTable;
    std::function<void(MMemTable& head, MMemTable& body)> OnSetBodyTable;

    MMemTable& headTable() { return head_; }
    MMemTable& bodyTable() { return body_; }

    // Runs the handlers and fills the template; false with errorText() when the template is
    // missing or cannot be read.
    bool prepare();
    const QList<XlsxSheet>& documents() const { return documents_; }
    QString errorText() const { return error_; }

    // prepare(), then the preview or printer service the window kit installs. False when
    // preparing failed or the service reports failure.
    bool Preview();
    bool Print();
    // prepare(), then every document as a sheet of one xlsx file.
    bool saveXlsx(const QString& path);

    // The template of a layout and number, read from the template folder or the registered
    // default; false with *error when neither exists.
    static bool loadTemplate(const QString& rptFileName, const QString& number, int language, XlsxSheet* sheet,
                             QString* error);
    static QString templatePath(const QString& rptFileName, const QString& number);
    static QString& templateFolder();
    // The number a template number text names (empty: 1); -1 for one that is not a number.
    static int templateNumber(const QString& number);

    // Templates a company keeps elsewhere than in a folder (its database), installed by the
    // module; used only while no template folder is set.
    struct TemplateStore {
        std::function<bool(const QString& rptFileName, int number, XlsxSheet* sheet)> load;  // false: none kept
        std::function<void(const QString& rptFileName, int number, const XlsxSheet& sheet)> save;
        std::function<void(const QString& rptFileName, int number)> remove;
    };
    static TemplateStore& templateStore();
    // Keeps a template where loadTemplate reads it first: the folder's file, else the store;
    // false with *error when there is neither or it cannot be written.
    static bool saveTemplate(const QString& rptFileName, const QString& number, const XlsxSheet& sheet, QString* error);
    // Drops the kept template (a layout's number 1 prints from its default again).
    static bool removeTemplate(const QString& rptFileName, const QString& number, QString* error);
    static void registerDefaultTemplate(const QString& rptFileName, std::function<XlsxSheet(int language)> build);

    // One filled document from a template, a head row and body rows (each a field -> value map).
    // Dates are written by `dateText` (the current company's calendar without one).
    static XlsxSheet fillTemplate(const XlsxSheet& tpl, const QVariantMap* head, const QList<QVariantMap>& body,
                                  const std::function<QString(const QDate&)>& dateText = {});

    // Installed by the window kit: shows or prints the documents.
    static std::function<bool(MExcelPrinter&)>& previewService();
    static std::function<bool(MExcelPrinter&)>& printService();

private:
    MMemTable head_, body_;
    QList<XlsxSheet> documents_;
    QString error_;
};

}  // namespace qen
