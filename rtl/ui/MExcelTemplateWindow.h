#pragma once
// The template window of the spreadsheet printer: the cells of one template of a layout, edited
// in a grid, with the fields the print window fills listed beside it; kept where the printer
// reads its templates (the folder, else the company's store). F9 or a double click in a print
// window's template number edit opens it on the number typed.

#include <QDialog>

#include "CompanyContext.h"
#include "MExcelPrinter.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace qen {

class MExcelTemplateWindow : public QDialog {
    Q_OBJECT
public:
    // `printer` gives the layout and the fields (its table definitions); `number` the template.
    MExcelTemplateWindow(CompanyContext& ctx, MExcelPrinter& printer, const QString& number, QWidget* parent = nullptr);

    QLabel* TemplateLabel = nullptr;
    QTableWidget* Cells = nullptr;
    QListWidget* Fields = nullptr;  // "{{HEAD}}" and "[[BODY]]" markers
    QPushButton* SaveBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    // The sheet the grid shows: texts stay texts, a typed plain number becomes a number.
    XlsxSheet sheet() const;
    bool isModified() const { return modified_; }
    // F8: keeps the template; true when kept.
    bool save();
    // Drops the kept template after asking; the grid shows what the printer reads then.
    bool removeTemplate();
    // Puts the first sheet of an xlsx file into the grid (kept on save); false with a message.
    bool importFrom(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    QString text(int n) const;
    void showSheet(const XlsxSheet& sheet);
    void insertMarker(const QString& marker);

    CompanyContext& ctx_;
    QString layout_, number_;
    int language_ = 0;
    QMap<int, double> widths_;
    bool modified_ = false;
    bool filling_ = false;
};

// Opens the template window on F9 or a double click in the edit of the template number.
void AttachTemplateWindow(CompanyContext& ctx, QLineEdit* templateEdit, MExcelPrinter& printer);

}  // namespace qen
