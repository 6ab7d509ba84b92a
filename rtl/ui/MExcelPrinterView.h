#pragma once
// Pages of the spreadsheet printer: its filled documents drawn on a printer, a PDF or a preview,
// the printer list of its windows and the keeping of the printer settings.

#include <QList>
#include <QString>

#include "MExcelPrinter.h"

class QComboBox;
class QPagedPaintDevice;
class QPrinter;

namespace qen {

// Draws each document from a new page; the number of pages, 0 when there was nothing to draw.
int RenderExcelDocuments(const QList<XlsxSheet>& documents, QPagedPaintDevice& device);
// prepare(), then the documents as a PDF; the page count, -1 with errorText() on a failure.
int ExcelPrintToPdf(MExcelPrinter& printer, const QString& path, QString* error = nullptr);

// The printer all spreadsheet prints share in a session, so that settings chosen once stay.
QPrinter& ExcelSessionPrinter();
// The printers of the system, the default first, for a window's printer list.
void FillPrinterComboBox(QComboBox* box);

// Keeps the settings of the session printer and puts them back.
class TPrinterSetBakup {
public:
    void BakUp();
    void OpenBak();

private:
    QString printerName_, outputFile_;
    int copies_ = 1;
    bool kept_ = false;
    int orientation_ = 0;
    QString pageSizeId_;
};

}  // namespace qen
