/*
 * Connects a report frame to its window: a tool bar and shortcut keys drive the frame, a condition
 * dialog edits its controls, and its result goes to a grid, a print window, a PDF or a
 * spreadsheet. Most actions first ask the frame through click() and stop when it returns false.
 * The frame's signals come back to update the buttons, the report type and the incomplete mark.
 * After a run, a type change or a new column choice, applyColumns() brings the grid in line with
 * the frame, so setGrid() has to come before anything that acts on the grid.
 */
#include "FunctionButtonsBar.h"

#include "GroupedHeaderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPdfWriter>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ColumnDefineDialog.h"
#include "CompanyContext.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "GroupedHeaderView.h"
#include "Language.h"
#include "StandardTexts.h"
#include "MForm.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "ReportXlsx.h"

namespace qen {

namespace {
QString common(TFunctionButtons& f, int n) { return LoadFormResourceStr(f.ctx(), QStringLiteral("COMMON"), n); }

// An explicit column order wins as it stands; without one, the visible fields that the frame does
// not hide follow in field order. The grid and the sums both use this list, so they agree on the
// columns.
QStringList shownColumns(TFunctionButtons& frame) {
    if (!frame.columnOrder().isEmpty()) return frame.columnOrder();
    QStringList all;
    for (const FieldDef& f : frame.mainTable().fieldDefs())
        if (f.visible && !frame.isHidden(f.name)) all << f.name;
    return all;
}
}  // namespace

// ---------------------------------------------------------------- print

ReportLayout FrameReportLayout(TFunctionButtons& frame, const QString& title) {
    // Layout and data are built from the same table and the same FrameOutput arguments. Keep the
    // two calls alike, or the data may no longer fit the layout.
    return OutputReportLayout(frame.mainTable(), FrameOutput(frame, frame.PrintExtras), title);
}

ReportData FrameReportData(TFunctionButtons& frame) {
    return OutputReportData(frame.ctx().record, frame.mainTable(), FrameOutput(frame, frame.PrintExtras));
}

// Works without a tool bar and shows no message; the reason for a failure goes to *error if the
// caller passed one.
bool FramePrintToPdf(TFunctionButtons& frame, const QString& title, const QString& path, QString* error) {
    if (const QString why = frame.outputRefusal(TFunctionButtons::Output::Print); !why.isEmpty()) {
        if (error) *error = why;
        return false;
    }
    // The result has to be complete before layout and data are taken, or the PDF would hold only
    // the rows read so far. If the frame left no error text, its refusal text is used instead.
    if (!frame.completeResult()) {
        if (error) *error = frame.lastError().isEmpty() ? frame.outputRefusal(TFunctionButtons::Output::Print) : frame.lastError();
        return false;
    }
    MPrintWindow w(frame.ctx());
    w.caption = title;
    w.setLayout(FrameReportLayout(frame, title));
    w.data = FrameReportData(frame);
    const bool ok = w.renderToPdf(path);
    if (!ok && error) *error = w.errorText();
    return ok;
}

// ---------------------------------------------------------------- condition dialog

ConditionDialog::ConditionDialog(TFunctionButtons& frame, QWidget* parent) : QDialog(parent), frame_(frame) {
    setObjectName(QStringLiteral("ConditionDialog"));
}

// Call once, after `buttons` is filled: the handlers are looked up here, and one added later gets
// no button.
void ConditionDialog::build() {
    auto* form = new QFormLayout;
    for (DialogControl& c : frame_.openDialog()) {
        QWidget* w = nullptr;
        const QString name = c.name;
        if (c.isCombo()) {
            auto* box = new QComboBox(this);
            box->addItems(c.items);
            box->setCurrentIndex(c.itemIndex);
            // Connected after setCurrentIndex(), so filling the box does not run onChange. The
            // control is looked up by name on each change, and one the frame no longer has is
            // skipped.
            connect(box, &QComboBox::currentIndexChanged, this, [this, name](int i) {
                DialogControl* dc = frame_.dialogControl(name);
                if (!dc) return;
                dc->itemIndex = i;
                if (dc->onChange) {
                    // Typed texts go into the controls before onChange runs, because refresh()
                    // then writes the controls' texts back over the edits. Without this step,
                    // choosing another item would wipe out what the user had just typed.
                    for (auto it = widgets_.cbegin(); it != widgets_.cend(); ++it)
                        if (auto* e = qobject_cast<QLineEdit*>(it.value()))
                            if (DialogControl* o = frame_.dialogControl(it.key())) o->text = e->text();
                    dc->onChange(i);
                    refresh();
                }
            });
            w = box;
        } else if (c.isCheck()) {
            auto* box = new QCheckBox(this);
            box->setChecked(c.checked);
            w = box;
        } else if (c.isDate()) {
            // MDateEdit is a QLineEdit, so confirm() and refresh() handle a date as plain text
            // with no case of its own.
            auto* date = new MDateEdit(frame_.ctx(), this);
            date->setText(c.text);
            w = date;
        } else {
            auto* edit = new QLineEdit(c.text, this);
            // The linked name is put in upper case to match the keys of `buttons`. With no handler
            // the control gets a plain edit.
            const auto handler = buttons.constFind(c.linked.toUpper());
            if (handler != buttons.constEnd()) {
                auto* row = new QWidget(this);
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                h->addWidget(edit);
                auto* b = new QToolButton(row);
                b->setText(QStringLiteral("..."));
                h->addWidget(b);
                const auto fn = *handler;
                connect(b, &QToolButton::clicked, this, [this, name, edit, fn] {
                    DialogControl* dc = frame_.dialogControl(name);
                    if (!dc) return;
                    // The handler works on the control, not on the widget: the typed text is
                    // handed over first and the control's text is shown afterwards.
                    dc->text = edit->text();
                    fn(*dc);
                    edit->setText(dc->text);
                });
                form->addRow(c.label, row);
                // The edit is registered, not the row around it, since confirm() and refresh()
                // look for a QLineEdit. The row is already in the form, so the common steps below
                // are skipped.
                widgets_.insert(name, edit);
                edit->setObjectName(name);
                continue;
            }
            w = edit;
        }
        w->setObjectName(name);
        widgets_.insert(name, w);
        form->addRow(c.label, w);
    }
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    CaptionStandardButtons(*ok, frame_.ctx().language());
    connect(ok, &QDialogButtonBox::accepted, this, [this] {
        // The dialog closes only when the frame accepts; after a refusal it stays open with the
        // entries as they are.
        if (confirm()) accept();
    });
    connect(ok, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(ok);
}

QWidget* ConditionDialog::widgetOf(const QString& name) const { return widgets_.value(name); }

// Only edits are rewritten; combo boxes and check boxes keep what they show, even if onChange
// altered their controls.
void ConditionDialog::refresh() {
    for (auto it = widgets_.cbegin(); it != widgets_.cend(); ++it) {
        const DialogControl* c = frame_.dialogControl(it.key());
        if (!c) continue;
        if (auto* e = qobject_cast<QLineEdit*>(it.value())) e->setText(c->text);
    }
}

// The controls take over the widget values before the frame judges them, so they keep the entries
// even when the frame refuses. Date edits go through the QLineEdit case.
bool ConditionDialog::confirm() {
    for (auto it = widgets_.cbegin(); it != widgets_.cend(); ++it) {
        DialogControl* c = frame_.dialogControl(it.key());
        if (!c) continue;
        if (auto* e = qobject_cast<QLineEdit*>(it.value())) c->text = e->text();
        else if (auto* b = qobject_cast<QComboBox*>(it.value())) c->itemIndex = b->currentIndex();
        else if (auto* k = qobject_cast<QCheckBox*>(it.value())) c->checked = k->isChecked();
    }
    return frame_.confirmDialog();
}

// ---------------------------------------------------------------- tool bar

FunctionButtonsBar::FunctionButtonsBar(TFunctionButtons& frame, QWidget* parent)
    : QWidget(parent), frame_(frame), types_(new QComboBox(this)) {
    setObjectName(QStringLiteral("FunctionButtons1"));
    setFocusPolicy(Qt::StrongFocus);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    types_->setObjectName(QStringLiteral("ReportType"));
    for (int t = 0; t < frame.ReportTypeCount; ++t) types_->addItem(frame.typeCaption(t));
    types_->setCurrentIndex(frame.reportType());
    h->addWidget(types_);
    // activated comes only from a choice by the user, so the setCurrentIndex() in the typeChanged
    // handler below does not call selectType() again.
    connect(types_, &QComboBox::activated, this, [this](int t) { frame_.selectType(t); });
    connect(&frame_, &TFunctionButtons::typeChanged, this, [this](int t) {
        types_->setCurrentIndex(t);
        applyColumns();
    });
    // The frame's buttons in bar order: object name, number, key shown when captions are removed.
    const struct {
        const char* name;
        int button;
        const char* key;
        std::function<void()> fn;
    } buttons[] = {
        {"btF2", fbConditions, "F2", [this] { showConditions(); }},
        {"btF3", fbRun, "F3", [this] { run(); }},
        {"btF5", fbColumns, "F5", [this] { defineColumns(); }},
        {"btF6", fbSort, "F6", [this] { sortByCurrentColumn(); }},
        {"btF7", fbSums, "F7", [this] { showSums(); }},
        {"btMail", fbMail, nullptr, [this] { frame_.click(fbMail); }},
        {"btPreview", fbPreview, nullptr, [this] { preview(); }},
        {"btPrint", fbPrint, nullptr, [this] { print(); }},
        {"btPdf", fbPrint, nullptr, [this] { exportPdf(); }},
        {"btExcel", fbExport, nullptr, [this] { exportXlsx(); }},
        {"btFirst", fbFirst, "|<", [this] { move(fbFirst); }},
        {"btPrior", fbPrior, "<", [this] { move(fbPrior); }},
        {"btNext", fbNext, ">", [this] { move(fbNext); }},
        {"btLast", fbLast, ">|", [this] { move(fbLast); }},
        {"btClose", fbClose, nullptr, [this] { closeWindow(); }},
    };
    // A button without a key gets an empty one and so keeps its full caption when captions are
    // removed. The PDF button shares fbPrint with the print button, so both follow the same
    // visibility and print right.
    for (const auto& b : buttons) {
        auto* tb = new QToolButton(this);
        tb->setObjectName(QLatin1String(b.name));
        connect(tb, &QToolButton::clicked, this, b.fn);
        h->addWidget(tb);
        buttons_ << Button{tb, b.button, b.key ? QString::fromLatin1(b.key) : QString()};
    }
    incomplete_ = new QLabel(common(frame_, 10345), this);
    incomplete_->setObjectName(QStringLiteral("Incomplete"));
    incomplete_->setStyleSheet(QStringLiteral("color: #b00020"));
    incomplete_->hide();
    h->addWidget(incomplete_);
    h->addStretch();
    connect(&frame_, &TFunctionButtons::buttonsChanged, this, &FunctionButtonsBar::updateButtons);
    connect(&frame_, &TFunctionButtons::runStarted, this, [this] {
        // This disables the bar only. The shortcuts belong to the parent and stay live during a
        // run, which is why run() and other actions check running() themselves.
        setEnabled(false);
        incomplete_->hide();
    });
    connect(&frame_, &TFunctionButtons::runFinished, this, [this] {
        setEnabled(true);
        incomplete_->setVisible(frame_.incomplete());
    });
    connect(&frame_, &TFunctionButtons::resultCleared, incomplete_, &QWidget::hide);
    // The print right is the user's on the window's program code.
    for (QWidget* w = parent; w && frame_.ProgramCode.isEmpty(); w = w->parentWidget())
        if (auto* form = qobject_cast<MForm*>(w)) frame_.ProgramCode = form->FormName;
    updateButtons();
    if (parent) {
        const struct {
            QKeySequence key;
            void (FunctionButtonsBar::*fn)();
        } keys[] = {{QKeySequence(Qt::Key_F2), &FunctionButtonsBar::showConditions},
                    {QKeySequence(Qt::Key_F3), &FunctionButtonsBar::run},
                    {QKeySequence(Qt::Key_F5), &FunctionButtonsBar::defineColumns},
                    {QKeySequence(Qt::Key_F6), &FunctionButtonsBar::sortByCurrentColumn},
                    {QKeySequence(Qt::Key_F7), &FunctionButtonsBar::showSums},
                    {QKeySequence(Qt::Key_F8), &FunctionButtonsBar::run},
                    {QKeySequence(Qt::Key_F12), &FunctionButtonsBar::switchCurrentColumn}};
        for (const auto& k : keys) {
            auto* s = new QShortcut(k.key, parent);
            // The keys work while the focus is on the parent or any widget inside it, such as the
            // grid, but not in other windows.
            s->setContext(Qt::WidgetWithChildrenShortcut);
            connect(s, &QShortcut::activated, this, k.fn);
        }
    }
}

void FunctionButtonsBar::updateButtons() {
    for (const Button& b : buttons_) {
        // The PDF button has the number of the print button, so its own caption has to be picked
        // by object name.
        const QString caption = b.widget->objectName() == u"btPdf" ? common(frame_, 10307) : frame_.buttonCaption(b.number);
        const bool keyOnly = frame_.RemoveCaption && !b.key.isEmpty();
        b.widget->setText(keyOnly ? b.key : caption);
        // A width of zero or less leaves the button's size to the layout. The tool tip holds the
        // full caption even when only the key is shown.
        const int width = keyOnly ? frame_.HasNoCaptionWidth : frame_.HasCaptionWidth;
        if (width > 0) b.widget->setFixedWidth(width);
        b.widget->setToolTip(caption);
        b.widget->setVisible(frame_.isButtonVisible(b.number));
        if (b.number == fbExport) b.widget->setEnabled(frame_.hasRightFor(TFunctionButtons::Output::Export));
        if (b.number == fbPreview || b.number == fbPrint)
            b.widget->setEnabled(frame_.hasRightFor(TFunctionButtons::Output::Print));
    }
}

QToolButton* FunctionButtonsBar::button(const QString& objectName) const {
    for (const Button& b : buttons_)
        if (b.widget->objectName() == objectName) return b.widget;
    return nullptr;
}

// Only the nearest enclosing sub-window or top-level window is closed, so a report inside an MDI
// area does not close the host.
void FunctionButtonsBar::closeWindow() {
    if (!frame_.click(fbClose)) return;
    // The report's own window: in the host's MDI area its sub-window, which asks the report.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w) || w->isWindow()) {
            w->close();
            return;
        }
}

void FunctionButtonsBar::move(int button) {
    MMemTable& t = frame_.mainTable();
    if (!frame_.click(button) || !t.isOpen() || t.isEmpty()) return;
    // The last row read is not the last of the result while rows are missing, so the rest is
    // fetched first; if that fails, the position stays.
    if (button == fbLast && !frame_.completeResult()) return;
    switch (button) {
    case fbFirst: t.first(); break;
    case fbPrior: t.prior(); break;
    case fbNext: t.next(); break;
    default: t.last(); break;
    }
    if (grid_ && model_) {
        // The grid follows the table's record and keeps its current column, or takes column 0 when
        // no cell is current.
        const int col = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0;
        grid_->setCurrentIndex(model_->index(t.recNo(), col));
    }
}

// Nothing is changed or saved unless the dialog is accepted.
void FunctionButtonsBar::defineColumns() {
    if (frame_.running() || !frame_.CanRunF5Define || !frame_.click(fbColumns)) return;
    ColumnDefineDialog dlg(frame_, window());
    if (dlg.exec() != QDialog::Accepted) return;
    frame_.defineColumns(dlg.chosen());
    applyColumns();
    // Saved after applyColumns(), because columnLayout() reads the columns and widths from the
    // grid and its model.
    frame_.saveColumnLayout(columnLayout());
}

void FunctionButtonsBar::setGrid(QTableView* grid, DataSetModel* model) {
    grid_ = grid;
    model_ = model;
    if (model) {
        // The rest of a result that stopped after its first rows, once the grid reaches its end;
        // queued, as the view asks while it lays out its rows.
        const auto rest = [this] { return frame_.hasMoreRows() && !frame_.running() && !frame_.NeedRebuild; };
        model->moreRows = rest;
        model->readMoreRows = [this, rest] {
            QMetaObject::invokeMethod(
                this,
                [this, rest] {
                    // Tested again on delivery: between the request and this call a run may have
                    // started or an earlier request may have fetched the rows.
                    if (rest() && frame_.completeResult()) applyColumns();
                },
                Qt::QueuedConnection);
        };
    }
    // Subtotal and total rows show an empty currency cell; the window's own cell texts come first.
    if (model) {
        // The window's handler is kept and asked first; an invalid QVariant from it means it has
        // no answer for the cell. After that only the display text of CUR_ID is handled here, and
        // only in rows that carry the total mark.
        auto own = model->cellData;
        model->cellData = [model, own](int row, const QString& field, int role) -> QVariant {
            if (own) {
                const QVariant v = own(row, field, role);
                if (v.isValid()) return v;
            }
            if (role != Qt::DisplayRole || field != u"CUR_ID" || !model->dataSet()) return {};
            const DataSet& ds = *model->dataSet();
            const QString value = ds.rowValue(row, ds.fieldIndex(field)).toString();
            if (value == kTotalRowMark) return CurrencyCellText(value);
            return {};
        };
    }
    applyColumns();
}

// Covers keys sent straight to the bar, which do not pass through the shortcuts.
void FunctionButtonsBar::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8 || e->key() == Qt::Key_F3) {
        run();
        return;
    }
    if (e->key() == Qt::Key_F2) {
        showConditions();
        return;
    }
    QWidget::keyPressEvent(e);
}

void FunctionButtonsBar::showConditions() {
    if (frame_.running() || !frame_.click(fbConditions)) return;
    ConditionDialog dlg(frame_, window());
    dlg.setWindowTitle(title);
    // Handlers are set before build(), which decides there which edits get a button.
    dlg.buttons = dialogButtons;
    dlg.build();
    dlg.exec();
    // Done after a cancel too, since the dialog works directly on the frame's controls.
    applyColumns();
}

void FunctionButtonsBar::run() {
    if (frame_.running() || !frame_.click(fbRun)) return;
    frame_.runReport();
    applyColumns();
}

void FunctionButtonsBar::sortByCurrentColumn() {
    if (!grid_ || !model_ || !frame_.CanRunF6Sort || !frame_.click(fbSort)) return;
    // Without a current cell the first column is sorted.
    const QString field = model_->fieldAt(grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0);
    if (field.isEmpty()) return;
    if (frame_.running()) return;
    frame_.sortBy(field, descending_);
    // The direction turns after each sort, whichever column was sorted: the first sort is
    // ascending, the next descending.
    descending_ = !descending_;
}

void FunctionButtonsBar::showSums() {
    if (!frame_.CanRunF7Sum || !frame_.click(fbSums)) return;
    const QHash<QString, Decimal> sums = frame_.columnSums();
    QStringList lines;
    // Goes through the shown columns so the lines keep the grid's order; the sums are keyed by
    // upper-case field name. Each sum is written in its own field's number format, and no message
    // appears when no shown column has one.
    for (const QString& name : shownColumns(frame_))
        if (sums.contains(name.toUpper())) {
            const FieldDef& f = frame_.mainTable().fieldDefs()[frame_.mainTable().fieldIndex(name)];
            lines << ColumnCaption(frame_.ctx().language(), f.displayLabel, f.name) + QStringLiteral(": ") +
                         FormatNumber(sums[name.toUpper()], FieldNumberFormat(frame_.ctx().record, f));
        }
    if (!lines.isEmpty()) MessageDlg(lines.join(u'\n'), MsgDlgType::Information, mbOK);
}

void FunctionButtonsBar::switchCurrentColumn() {
    if (!grid_ || !model_ || !grid_->currentIndex().isValid()) return;
    // The columns are set again only if the frame reports a switch.
    if (frame_.switchColumn(model_->fieldAt(grid_->currentIndex().column()))) applyColumns();
}

void FunctionButtonsBar::preview() {
    // mayOutput() comes before layout and data are built, so a refused output builds nothing.
    if (!frame_.click(fbPreview) || !frame_.mayOutput(TFunctionButtons::Output::Print)) return;
    MPrintWindow w(frame_.ctx(), window());
    w.caption = title;
    w.setLayout(FrameReportLayout(frame_, title));
    w.data = FrameReportData(frame_);
    w.preview();
}

void FunctionButtonsBar::print() {
    if (!frame_.click(fbPrint) || !frame_.mayOutput(TFunctionButtons::Output::Print)) return;
    MPrintWindow w(frame_.ctx(), window());
    w.caption = title;
    w.setLayout(FrameReportLayout(frame_, title));
    w.data = FrameReportData(frame_);
    w.print();
}

void FunctionButtonsBar::exportPdf(const QString& path) {
    if (!frame_.click(fbPrint) || !frame_.mayOutput(TFunctionButtons::Output::Print)) return;
    QString file = path;
    // The file dialog opens only when the caller gave no path; cancelling it leaves an empty name
    // and ends the export quietly.
    if (file.isEmpty()) file = QFileDialog::getSaveFileName(window(), title, title + QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
    if (file.isEmpty()) return;
    QString error;
    if (!FramePrintToPdf(frame_, title, file, &error)) MessageDlg(error, MsgDlgType::Error, mbOK);
}

void FunctionButtonsBar::exportXlsx(const QString& path) {
    if (!frame_.click(fbExport) || !frame_.mayOutput(TFunctionButtons::Output::Export)) return;
    QString file = path;
    if (file.isEmpty())
        file = QFileDialog::getSaveFileName(window(), title, title + QStringLiteral(".xlsx"), QStringLiteral("Excel (*.xlsx)"));
    if (file.isEmpty()) return;
    if (!frame_.exportXlsx(file)) MessageDlg(frame_.lastError(), MsgDlgType::Error, mbOK);
}

// May be called at any time; without a grid or model it does nothing. The model's columns are set
// first, because the widths below are applied by position in that list.
void FunctionButtonsBar::applyColumns() {
    if (!grid_ || !model_) return;
    const QStringList cols = shownColumns(frame_);
    model_->setColumns(cols);
    // The frame's column groups head the grid as they head the print and the spreadsheet.
    const QVector<ReportColumnGroup>& groups = frame_.PrintExtras.columnGroups;
    auto* header = qobject_cast<GroupedHeaderView*>(grid_->horizontalHeader());
    // The grouped header is put in only once there are groups. Later calls reuse it, and an empty
    // group list then removes the bands.
    if (!groups.isEmpty() && !header) {
        header = new GroupedHeaderView(grid_);
        grid_->setHorizontalHeader(header);
        header->show();  // a header put in after the grid was shown is hidden until then
    }
    // The header keeps this function, so it holds the model through a QPointer and gives an empty
    // name once the model is gone.
    if (header) header->setGroups(groups, [model = QPointer<DataSetModel>(model_)](int c) { return model ? model->fieldAt(c) : QString(); });
    // The user's widths of the columns, "FIELD:width;..."
    const QStringList saved = frame_.savedColumnLayout().split(u';', Qt::SkipEmptyParts);
    for (const QString& entry : saved) {
        if (entry == u"*") continue;
        // With columns CUST and AMT, the entry "AMT:90" finds position 1 and sets that column to
        // 90. An entry for a column not shown gives -1 and is skipped, as is a width that is
        // missing or not a number, which reads as 0.
        const int at = cols.indexOf(entry.section(u':', 0, 0).toUpper());
        const int width = entry.section(u':', 1, 1).toInt();
        if (at >= 0 && width > 0) grid_->setColumnWidth(at, width);
    }
}

// Writes the form that applyColumns() reads back, for example "*;CUST:120;AMT:90". Without a grid
// or model the layout is empty.
QString FunctionButtonsBar::columnLayout() const {
    if (!grid_ || !model_) return {};
    // "*" first keeps the columns as the user defined them (F5).
    QStringList out;
    if (frame_.userDefinedColumns()) out << QStringLiteral("*");
    for (int c = 0; c < model_->columnCount(); ++c) out << model_->fieldAt(c) + u':' + QString::number(grid_->columnWidth(c));
    return out.join(u';');
}

}  // namespace qen
