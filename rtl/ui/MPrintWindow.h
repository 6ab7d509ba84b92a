#pragma once
// The print window of a bill or report window: lays out its data with the layout named by the
// window's RptFileName (or one given in code) and shows a preview, prints, or writes a PDF.
// renderToPdf and renderTo need no screen.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "ReportLayout.h"

class QPrinter;
class QWidget;

namespace qen {

class CompanyContext;

class MPrintWindow : public QObject {
    Q_OBJECT
public:
    // Default captions and page numbers in the language of `ctx`'s company.
    explicit MPrintWindow(CompanyContext& ctx, QWidget* owner = nullptr);
    ~MPrintWindow() override;

    QString RptFileName;  // the registered layout used unless setLayout() gave one
    QString caption;      // title of the dialogs and of the PDF
    ReportData data;
    // Called before each rendering (to fill the head and lines); after pages went to a printer.
    std::function<void(MPrintWindow&)> beforePrint, afterPrint;

    void setLayout(const ReportLayout& layout) { layout_ = layout; }
    // The layout set in code, else the one registered as RptFileName.
    std::optional<ReportLayout> currentLayout() const;

    // Headless: false with errorText() set when there is no layout, nothing to print or an error.
    bool renderToPdf(const QString& path);
    bool renderTo(QPagedPaintDevice& device);

    // With dialogs; errors are shown through MessageDlg. Each returns true when it printed or wrote.
    bool preview();
    bool print();
    bool exportPdf(const QString& path = {});  // asks a file name when none is given

    // Fits a layout to its company before it is printed (the module sets its language's texts
    // and fonts); none: printed as built.
    static std::function<void(CompanyContext& ctx, ReportLayout& layout)>& layoutService();

    int pageCount() const;  // of the last rendering
    QString pageText(int page) const;
    QString errorText() const { return error_; }
    QPrinter& printer();  // kept for the session, so that the user's printer settings stay

private:
    bool fail(const QString& text);
    std::optional<ReportLayout> prepare();  // beforePrint, then the layout in force
    bool paintOn(QPagedPaintDevice& device, const ReportLayout& layout);
    QWidget* owner() const;

    CompanyContext& ctx_;
    std::optional<ReportLayout> layout_;
    std::unique_ptr<ReportRenderer> last_;
    std::unique_ptr<QPrinter> printer_;
    QString error_;
};

}  // namespace qen
