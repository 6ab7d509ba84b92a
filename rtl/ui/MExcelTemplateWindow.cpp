/*
 * Edits one spreadsheet template in a grid and lets a template number edit open that window.
 * showSheet() puts a sheet into the grid and sheet() reads it back; loading, importing, saving and
 * deleting are built on these two. Each filled cell keeps its original value under Qt::UserRole
 * beside its text, so that an untouched cell returns with its own type. filling_ stops a fill from
 * counting as the user's change, and modified_ makes closing ask first.
 */
#include "MExcelTemplateWindow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Decimal.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"

namespace qen {

namespace {

// sheet() compares against this text to find untouched cells, so the same value must give the same
// text each time.
QString shown(const QVariant& v) { return IsXlsxNumber(v) ? Decimal::fromVariant(v).toString() : v.toString(); }

// Runs a keeping step; a failure of the store is shown and gives false.
bool kept(const std::function<bool(QString*)>& step) {
    QString error;
    bool ok = false;
    try {
        ok = step(&error);
    } catch (...) {
        error = ExceptionText(std::current_exception());
    }
    // A step that fails without giving a text is not reported here; the caller only gets false.
    if (!ok && !error.isEmpty()) MessageDlg(error, MsgDlgType::Error, mbOK);
    return ok;
}

}  // namespace

MExcelTemplateWindow::MExcelTemplateWindow(CompanyContext& ctx, MExcelPrinter& printer, const QString& number, QWidget* parent)
    : QDialog(parent), ctx_(ctx), layout_(printer.RptFileName), number_(number.trimmed()), language_(ctx.language()) {
    setObjectName(QStringLiteral("MExcelTemplateWindow"));
    setWindowTitle(text(10349));
    // A blank number opens template 1.
    if (number_.isEmpty()) number_ = QStringLiteral("1");

    TemplateLabel = new QLabel(QStringLiteral("%1: %2  %3").arg(text(10350), layout_, number_), this);
    TemplateLabel->setObjectName(QStringLiteral("TemplateLabel"));
    Cells = new QTableWidget(this);
    Cells->setObjectName(QStringLiteral("Cells"));
    Fields = new QListWidget(this);
    Fields->setObjectName(QStringLiteral("Fields"));
    Fields->setMaximumWidth(220);
    // The fields the print window fills, as the markers a cell takes.
    MMemTable head, body;
    // The handlers define their fields on these throwaway tables, of which only the field names
    // are read. A handler that is not set adds nothing to the list.
    if (printer.OnDefHeadFields) printer.OnDefHeadFields(head);
    if (printer.OnDefBodyFields) printer.OnDefBodyFields(body);
    for (const FieldDef& f : head.fieldDefs()) Fields->addItem(QStringLiteral("{{%1}}").arg(f.name));
    for (const FieldDef& f : body.fieldDefs()) Fields->addItem(QStringLiteral("[[%1]]").arg(f.name));
    connect(Fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { insertMarker(i->text()); });

    SaveBtn = new QPushButton(text(10351), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    DeleteBtn = new QPushButton(text(10352), this);
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    ImportBtn = new QPushButton(text(10353), this);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    CloseBtn = new QPushButton(text(10354), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Otherwise Enter in the dialog could press one of these buttons.
    for (QPushButton* b : {SaveBtn, DeleteBtn, ImportBtn, CloseBtn}) b->setAutoDefault(false);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { removeTemplate(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, text(10353), {}, QStringLiteral("*.xlsx"));
        if (!path.isEmpty()) importFrom(path);
    });
    // The call is virtual, so it reaches the override below, which asks about unsaved changes.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Cells, &QTableWidget::itemChanged, this, [this] {
        if (!filling_) modified_ = true;
    });

    auto* fieldsBox = new QVBoxLayout;
    fieldsBox->addWidget(new QLabel(text(10355), this));
    fieldsBox->addWidget(Fields);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Cells, 1);
    middle->addLayout(fieldsBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {SaveBtn, DeleteBtn, ImportBtn, CloseBtn}) buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addWidget(TemplateLabel);
    all->addLayout(middle, 1);
    all->addLayout(buttons);
    resize(900, 560);

    XlsxSheet sheet;
    QString error;
    // A number without a template starts empty; the clerk fills it.
    if (!MExcelPrinter::loadTemplate(layout_, number_, language_, &sheet, &error)) sheet = XlsxSheet{};
    showSheet(sheet);
}

QString MExcelTemplateWindow::text(int n) const { return LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), n); }

void MExcelTemplateWindow::showSheet(const XlsxSheet& sheet) {
    // Setting items fires itemChanged, which would mark a freshly loaded template as modified.
    filling_ = true;
    Cells->clear();
    // Spare room for additions: a sheet of 25 rows and 10 columns gets a grid of 35 by 13, and an
    // empty one 30 by 12.
    Cells->setRowCount(std::max(sheet.rowCount() + 10, 30));
    Cells->setColumnCount(std::max(sheet.columnCount() + 3, 12));
    QStringList letters;
    for (int c = 0; c < Cells->columnCount(); ++c) letters << XlsxColumnName(c);
    Cells->setHorizontalHeaderLabels(letters);
    for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
        auto* item = new QTableWidgetItem(shown(it.value()));
        // Set before the item enters the grid; an item the user creates by typing has no such
        // value.
        item->setData(Qt::UserRole, it.value());
        Cells->setItem(it.key().first, it.key().second, item);
    }
    // Kept in the sheet's own unit and returned unchanged by sheet(). The pixels below are for
    // display only: a width of 10 with characters 7 pixels wide gives 78.
    widths_ = sheet.columnWidths;
    for (auto it = widths_.begin(); it != widths_.end(); ++it)
        if (it.key() < Cells->columnCount()) Cells->setColumnWidth(it.key(), int(it.value() * fontMetrics().averageCharWidth()) + 8);
    filling_ = false;
    modified_ = false;
}

XlsxSheet MExcelTemplateWindow::sheet() const {
    // Up to 15 digits, with up to 8 decimals after a point: "-12.50" becomes a number, while
    // "1,200", ".5" and "1e3" stay text.
    static const QRegularExpression plainNumber(QStringLiteral(R"(^-?\d{1,15}(\.\d{1,8})?$)"));
    XlsxSheet out;
    out.name = layout_;
    out.columnWidths = widths_;
    for (int r = 0; r < Cells->rowCount(); ++r)
        for (int c = 0; c < Cells->columnCount(); ++c) {
            const QTableWidgetItem* item = Cells->item(r, c);
            // A cell that was cleared drops out of the sheet.
            if (!item || item->text().isEmpty()) continue;
            const QVariant original = item->data(Qt::UserRole);
            // Tested before the number pattern, so a text "12" that came from the file stays text,
            // while "12" typed into an empty cell becomes a number.
            if (original.isValid() && shown(original) == item->text()) out.setCell(r, c, original);
            else if (plainNumber.match(item->text()).hasMatch()) out.setCell(r, c, Decimal::fromString(item->text()).toVariant());
            else out.setCell(r, c, item->text());
        }
    return out;
}

void MExcelTemplateWindow::insertMarker(const QString& marker) {
    // With no current cell both indexes are -1, and the marker goes into the top left cell.
    const int r = std::max(Cells->currentRow(), 0), c = std::max(Cells->currentColumn(), 0);
    QTableWidgetItem* item = Cells->item(r, c);
    if (!item) Cells->setItem(r, c, item = new QTableWidgetItem);
    // Appended, so that a cell can hold a caption and several markers.
    item->setText(item->text() + marker);
    Cells->setFocus();
}

bool MExcelTemplateWindow::save() {
    // What the cell editor holds is part of the template: leaving the cell commits it.
    const QModelIndex at = Cells->currentIndex();
    Cells->setCurrentIndex(QModelIndex());
    Cells->setCurrentIndex(at);
    const XlsxSheet s = sheet();
    // On a failure the grid and modified_ stay as they are, so the user can try again.
    if (!kept([&](QString* e) { return MExcelPrinter::saveTemplate(layout_, number_, s, e); })) return false;
    // Filling the grid again stores the values just saved as the new originals, so a typed number
    // now counts as one, and clears modified_.
    showSheet(s);
    MessageDlg(text(10356), MsgDlgType::Information, mbOK);
    return true;
}

bool MExcelTemplateWindow::removeTemplate() {
    if (MessageDlg(text(10357), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    if (!kept([&](QString* e) { return MExcelPrinter::removeTemplate(layout_, number_, e); })) return false;
    XlsxSheet sheet;
    // Shows whatever loadTemplate() still finds under this number, else an empty grid. Unsaved
    // changes in the grid go too.
    if (!MExcelPrinter::loadTemplate(layout_, number_, language_, &sheet, nullptr)) sheet = XlsxSheet{};
    showSheet(sheet);
    return true;
}

bool MExcelTemplateWindow::importFrom(const QString& path) {
    XlsxSheet s;
    QString error;
    // A file that cannot be read leaves the grid untouched.
    if (!ReadXlsxSheet(path, &s, &error)) {
        MessageDlg(error, MsgDlgType::Error, mbOK);
        return false;
    }
    showSheet(s);
    // Must follow showSheet(), which clears the flag: an imported sheet is not kept until it is
    // saved.
    modified_ = true;
    return true;
}

void MExcelTemplateWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8) {
        save();
        return;
    }
    // QDialog turns Esc into reject(), so that key asks about changes too.
    QDialog::keyPressEvent(e);
}

void MExcelTemplateWindow::reject() {
    // The Close button, Esc and the window's close box all come through here; any answer but yes
    // keeps the window open.
    if (modified_ && MessageDlg(text(10358), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return;
    QDialog::reject();
}

namespace {

// Watches one edit and opens the template window on the number in it. It holds references to the
// context and the printer, so both must live as long as the edit.
class TemplateEditOpener : public QObject {
public:
    TemplateEditOpener(CompanyContext& ctx, QLineEdit* edit, MExcelPrinter& printer)
        : QObject(edit), ctx_(ctx), edit_(edit), printer_(printer) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const bool f9 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9;
        // False hands the event on to the edit, so other keys work as usual and a read-only edit
        // does not open the window.
        if (o != edit_ || !(f9 || e->type() == QEvent::MouseButtonDblClick) || edit_->isReadOnly()) return false;
        // A text that gives a negative number is refused with a warning. True ends the event here,
        // so the edit does not handle it as well.
        if (MExcelPrinter::templateNumber(edit_->text()) < 0) {
            MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10359), MsgDlgType::Warning, mbOK);
            return true;
        }
        // Modal and on the stack: the event ends only after the window is closed, and the edit's
        // text is not changed by it.
        MExcelTemplateWindow w(ctx_, printer_, edit_->text(), edit_->window());
        w.exec();
        return true;
    }

private:
    CompanyContext& ctx_;
    QPointer<QLineEdit> edit_;
    MExcelPrinter& printer_;
};

}  // namespace

void AttachTemplateWindow(CompanyContext& ctx, QLineEdit* templateEdit, MExcelPrinter& printer) {
    // The edit is the filter's parent and deletes it, so the caller has nothing to keep or free.
    templateEdit->installEventFilter(new TemplateEditOpener(ctx, templateEdit, printer));
}

}  // namespace qen
