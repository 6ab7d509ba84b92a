/*
 * Draws filled spreadsheet documents as lines of text on the pages of a printer, a preview or a
 * PDF. All three go through RenderExcelDocuments(), which opens the painter and leaves the paging
 * to paint(). The static g_services installs the preview and print functions in MExcelPrinter
 * while the program loads. Those two share the QPrinter of ExcelSessionPrinter(), whose settings
 * TPrinterSetBakup can save and put back.
 */
#include "MExcelPrinterView.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "Decimal.h"

namespace qen {

namespace {

QString shownText(const QVariant& v) {
    // Only Decimal values get this format; a whole number held as LongLong is shown by toString().
    if (v.userType() == qMetaTypeId<Decimal>()) return FormatNumber(Decimal::fromVariant(v), QStringLiteral(",0.00"));
    return v.toString();
}

// Rows flow down the page; a document that does not fit goes on to the next page.
int paint(const QList<XlsxSheet>& documents, QPagedPaintDevice& device, QPainter& p) {
    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(9);
    p.setFont(font);
    // Measured for the device: screen metrics would give far too small rows and columns at a
    // printer's resolution.
    const QFontMetricsF fm(font, &device);
    const double rowHeight = fm.height() * 1.5, charWidth = fm.horizontalAdvance(u'0');
    int pages = 0;
    for (const XlsxSheet& doc : documents) {
        // The painter already stands on the first page, so only later documents ask for a new one.
        if (pages > 0) device.newPage();
        ++pages;
        double y = 0;
        const int rows = doc.rowCount(), cols = doc.columnCount();
        QList<double> x{0};
        // x holds one edge more than there are columns. With a charWidth of 5, widths of 10 and 20
        // give the edges 0, 55 and 165; a column without a width counts as 10.
        for (int c = 0; c < cols; ++c) x << x.last() + doc.columnWidths.value(c, 10) * charWidth * 1.1;
        for (int r = 0; r < rows; ++r) {
            // A row is not split: on a page 100 high, rows of 30 start at 0, 30 and 60, and the
            // fourth, which would end at 120, opens the next page.
            if (y + rowHeight > page.height()) {
                device.newPage();
                ++pages;
                y = 0;
            }
            for (int c = 0; c < cols; ++c) {
                const QVariant v = doc.cell(r, c);
                if (v.isNull()) continue;
                const bool number = v.userType() == qMetaTypeId<Decimal>() || v.typeId() == QMetaType::LongLong;
                QRectF cell(x[c] + 2, y, x[c + 1] - x[c] - charWidth, rowHeight);
                // A text runs on over the empty cells to its right.
                if (!number) {
                    // With text in column 0, columns 1 and 2 empty and column 3 filled, end is 3
                    // and the text may run to x[3]. When nothing follows, end is cols, the last
                    // edge.
                    int end = c + 1;
                    while (end < cols && doc.cell(r, end).isNull()) ++end;
                    cell.setRight(x[end] - 2);
                }
                p.drawText(cell, Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft), shownText(v));
            }
            y += rowHeight;
        }
    }
    return pages;
}

struct ServiceInstaller {
    ServiceInstaller() {
        MExcelPrinter::previewService() = [](MExcelPrinter& printer) {
            QPrinter& device = ExcelSessionPrinter();
            if (!printer.PrinterName.isEmpty()) device.setPrinterName(printer.PrinterName);
            QPrintPreviewDialog dialog(&device);
            // Fetched once, as the dialog asks for painting again whenever its settings change.
            // The handler holds references to these locals, which outlive exec().
            const QList<XlsxSheet> documents = printer.documents();
            QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) {
                RenderExcelDocuments(documents, *target);
            });
            dialog.exec();
            return true;
        };
        MExcelPrinter::printService() = [](MExcelPrinter& printer) {
            QPrinter& device = ExcelSessionPrinter();
            if (!printer.PrinterName.isEmpty()) device.setPrinterName(printer.PrinterName);
            // Without PrintModeSetting the user is asked first, and a cancelled dialog counts as
            // not printed.
            if (!printer.PrintModeSetting) {
                QPrintDialog dialog(&device);
                if (dialog.exec() != QDialog::Accepted) return false;
            }
            return RenderExcelDocuments(printer.documents(), device) > 0;
        };
    }
} g_services;

}  // namespace

int RenderExcelDocuments(const QList<XlsxSheet>& documents, QPagedPaintDevice& device) {
    if (documents.isEmpty()) return 0;
    QPainter p;
    // A device that cannot be opened gives 0 pages, as an empty list does.
    if (!p.begin(&device)) return 0;
    const int pages = paint(documents, device, p);
    p.end();
    return pages;
}

int ExcelPrintToPdf(MExcelPrinter& printer, const QString& path, QString* error) {
    if (!printer.prepare()) {
        if (error) *error = printer.errorText();
        return -1;
    }
    QPdfWriter pdf(path);
    // Size and margins must be set before drawing starts, because paint() reads the page layout
    // once.
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setTitle(printer.RptFileName);
    return RenderExcelDocuments(printer.documents(), pdf);
}

QPrinter& ExcelSessionPrinter() {
    // Made on first use, since a QPrinter needs the application object, which does not exist while
    // statics are loaded.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void FillPrinterComboBox(QComboBox* box) {
    box->clear();
    const QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty()) box->addItem(def);
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        if (name != def) box->addItem(name);
}

void TPrinterSetBakup::BakUp() {
    QPrinter& p = ExcelSessionPrinter();
    printerName_ = p.printerName();
    outputFile_ = p.outputFileName();
    copies_ = p.copyCount();
    orientation_ = int(p.pageLayout().orientation());
    pageSizeId_ = p.pageLayout().pageSize().key();
    kept_ = true;
}

void TPrinterSetBakup::OpenBak() {
    // Without an earlier BakUp() the members hold only defaults, which must not reach the printer.
    if (!kept_) return;
    QPrinter& p = ExcelSessionPrinter();
    // The printer is chosen first, so that the settings below apply to it.
    if (!printerName_.isEmpty()) p.setPrinterName(printerName_);
    p.setOutputFileName(outputFile_);
    p.setCopyCount(copies_);
    p.setPageOrientation(QPageLayout::Orientation(orientation_));
    // The size was kept as a key, so the id is found by comparing keys; a size that matches none
    // leaves the printer's current one.
    for (int id = 0; id < QPageSize::LastPageSize; ++id)
        if (QPageSize(QPageSize::PageSizeId(id)).key() == pageSizeId_) {
            p.setPageSize(QPageSize(QPageSize::PageSizeId(id)));
            break;
        }
}

}  // namespace qen
