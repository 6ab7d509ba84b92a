/*
 * Renders the report data onto a paged device, with one path shared by preview, printing and PDF.
 * prepare() runs beforePrint and settles the layout, then paintOn() divides the data into pages
 * and paints them. A failure leaves its text in error_ and returns false, which the methods with
 * dialogs show to the user. The last renderer is kept to answer pageCount() and pageText().
 */
#include "MPrintWindow.h"

#include <QFileDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

#include "CompanyContext.h"
#include "Edits.h"
#include "Prompt.h"

namespace qen {

MPrintWindow::MPrintWindow(CompanyContext& ctx, QWidget* owner) : QObject(owner), ctx_(ctx) { setKitKind(this, "MPrintWindow"); }
MPrintWindow::~MPrintWindow() = default;

std::function<void(CompanyContext&, ReportLayout&)>& MPrintWindow::layoutService() {
    // One service for the whole program, returned by reference so that it can be assigned; while
    // it is empty, prepare() skips it.
    static std::function<void(CompanyContext&, ReportLayout&)> service;
    return service;
}

QWidget* MPrintWindow::owner() const { return qobject_cast<QWidget*>(parent()); }

std::optional<ReportLayout> MPrintWindow::currentLayout() const {
    if (layout_) return layout_;
    return findLayout(RptFileName);
}

// Returns false so that a caller can store the text and leave in one statement.
bool MPrintWindow::fail(const QString& text) {
    error_ = text;
    return false;
}

int MPrintWindow::pageCount() const { return last_ ? last_->pageCount() : 0; }
QString MPrintWindow::pageText(int page) const { return last_ ? last_->pageText(page) : QString(); }

std::optional<ReportLayout> MPrintWindow::prepare() {
    error_.clear();
    try {
        // Runs before the layout is looked up, so the handler can still change RptFileName or call
        // setLayout().
        if (beforePrint) beforePrint(*this);
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    auto layout = currentLayout();
    if (!layout) {
        fail(QStringLiteral("No print layout named '%1'.").arg(RptFileName));
        return layout;
    }
    try {
        // The service changes this local copy; a layout given by setLayout() stays as it was for
        // the next rendering.
        if (layoutService()) layoutService()(ctx_, *layout);
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    return layout;
}

bool MPrintWindow::paintOn(QPagedPaintDevice& device, const ReportLayout& layout) {
    try {
        last_ = std::make_unique<ReportRenderer>(layout, ctx_.language());
        // Pages must be laid out before paint(), and zero pages counts as a failure.
        if (last_->paginate(data, device) == 0) return fail(QStringLiteral("Nothing to print."));
        last_->paint(device);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return true;
}

bool MPrintWindow::renderTo(QPagedPaintDevice& device) {
    const auto layout = prepare();
    return layout && paintOn(device, *layout);
}

bool MPrintWindow::renderToPdf(const QString& path) {
    const auto layout = prepare();
    if (!layout) return false;
    QPdfWriter writer(path);
    writer.setResolution(300);
    // Resolution and page are set before paintOn(), because pagination works with the device it is
    // given.
    writer.setPageLayout(layout->pageLayout());
    writer.setTitle(caption.isEmpty() ? layout->name : caption);
    writer.setCreator(QStringLiteral("Qen"));
    return paintOn(writer, *layout);
}

QPrinter& MPrintWindow::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Set only when the printer is created, so later calls leave the user's choices alone.
        if (const auto layout = currentLayout()) printer_->setPageLayout(layout->pageLayout());
        printer_->setDocName(caption);
    }
    return *printer_;
}

bool MPrintWindow::preview() {
    QPrintPreviewDialog dlg(&printer(), owner());
    dlg.setWindowTitle(caption);
    bool ok = true;
    // The preview can ask for painting several times, and each time runs beforePrint again, so
    // that handler must bear repeating. `ok` holds the outcome of the latest painting.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this, &ok](QPrinter* p) { ok = renderTo(*p); });
    const bool printed = dlg.exec() == QDialog::Accepted;
    if (!ok) {
        MessageDlg(error_, MsgDlgType::Error, mbOK);
        return false;
    }
    if (printed && afterPrint) afterPrint(*this);
    return printed;
}

bool MPrintWindow::print() {
    QPrintDialog dlg(&printer(), owner());
    dlg.setWindowTitle(caption);
    // Cancelling returns false without a message. Rendering waits for the dialog, so it uses the
    // printer settings chosen there.
    if (dlg.exec() != QDialog::Accepted) return false;
    if (!renderTo(printer())) {
        MessageDlg(error_, MsgDlgType::Error, mbOK);
        return false;
    }
    if (afterPrint) afterPrint(*this);
    return true;
}

bool MPrintWindow::exportPdf(const QString& path) {
    QString file = path;
    if (file.isEmpty())
        file = QFileDialog::getSaveFileName(owner(), caption, RptFileName + QStringLiteral(".pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
    // Still empty here means the file dialog was cancelled, which is no error.
    if (file.isEmpty()) return false;
    if (!renderToPdf(file)) {
        MessageDlg(error_, MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

}  // namespace qen
