#include "FunctionButtonsBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPdfWriter>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "DataSetModel.h"
#include "Language.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "ReportXlsx.h"

namespace qen {

namespace {
QString common(TFunctionButtons& f, int n) { return LoadFormResourceStr(f.ctx(), QStringLiteral("COMMON"), n); }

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
    return OutputReportLayout(frame.mainTable(), FrameOutput(frame), title);
}

ReportData FrameReportData(TFunctionButtons& frame) {
    return OutputReportData(frame.ctx().record, frame.mainTable(), FrameOutput(frame));
}

bool FramePrintToPdf(TFunctionButtons& frame, const QString& title, const QString& path, QString* error) {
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

void ConditionDialog::build() {
    auto* form = new QFormLayout;
    for (DialogControl& c : frame_.openDialog()) {
        QWidget* w = nullptr;
        const QString name = c.name;
        if (c.isCombo()) {
            auto* box = new QComboBox(this);
            box->addItems(c.items);
            box->setCurrentIndex(c.itemIndex);
            connect(box, &QComboBox::currentIndexChanged, this, [this, name](int i) {
                DialogControl* dc = frame_.dialogControl(name);
                if (!dc) return;
                dc->itemIndex = i;
                if (dc->onChange) {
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
        } else {
            auto* edit = new QLineEdit(c.text, this);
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
                    dc->text = edit->text();
                    fn(*dc);
                    edit->setText(dc->text);
                });
                form->addRow(c.label, row);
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
    connect(ok, &QDialogButtonBox::accepted, this, [this] {
        if (confirm()) accept();
    });
    connect(ok, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(ok);
}

QWidget* ConditionDialog::widgetOf(const QString& name) const { return widgets_.value(name); }

void ConditionDialog::refresh() {
    for (auto it = widgets_.cbegin(); it != widgets_.cend(); ++it) {
        const DialogControl* c = frame_.dialogControl(it.key());
        if (!c) continue;
        if (auto* e = qobject_cast<QLineEdit*>(it.value())) e->setText(c->text);
    }
}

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
    connect(types_, &QComboBox::activated, this, [this](int t) { frame_.selectType(t); });
    connect(&frame_, &TFunctionButtons::typeChanged, this, [this](int t) {
        types_->setCurrentIndex(t);
        applyColumns();
    });
    const struct {
        const char* name;
        int text;
        void (FunctionButtonsBar::*fn)();
    } buttons[] = {
        {"btF2", 10301, &FunctionButtonsBar::showConditions}, {"btF3", 10302, &FunctionButtonsBar::run},
        {"btF6", 10303, &FunctionButtonsBar::sortByCurrentColumn}, {"btF7", 10304, &FunctionButtonsBar::showSums},
        {"btPreview", 10305, &FunctionButtonsBar::preview},   {"btPrint", 10306, &FunctionButtonsBar::print},
    };
    for (const auto& b : buttons) {
        auto* tb = new QToolButton(this);
        tb->setObjectName(QLatin1String(b.name));
        tb->setText(common(frame_, b.text));
        connect(tb, &QToolButton::clicked, this, b.fn);
        h->addWidget(tb);
    }
    auto* pdf = new QToolButton(this);
    pdf->setObjectName(QStringLiteral("btPdf"));
    pdf->setText(common(frame_, 10307));
    connect(pdf, &QToolButton::clicked, this, [this] { exportPdf(); });
    h->addWidget(pdf);
    auto* xlsx = new QToolButton(this);
    xlsx->setObjectName(QStringLiteral("btExcel"));
    xlsx->setText(common(frame_, 10308));
    connect(xlsx, &QToolButton::clicked, this, [this] { exportXlsx(); });
    h->addWidget(xlsx);
    h->addStretch();
    connect(&frame_, &TFunctionButtons::runStarted, this, [this] { setEnabled(false); });
    connect(&frame_, &TFunctionButtons::runFinished, this, [this] { setEnabled(true); });
    if (parent) {
        const struct {
            QKeySequence key;
            void (FunctionButtonsBar::*fn)();
        } keys[] = {{QKeySequence(Qt::Key_F2), &FunctionButtonsBar::showConditions},
                    {QKeySequence(Qt::Key_F3), &FunctionButtonsBar::run},
                    {QKeySequence(Qt::Key_F8), &FunctionButtonsBar::run},
                    {QKeySequence(Qt::Key_F12), &FunctionButtonsBar::switchCurrentColumn}};
        for (const auto& k : keys) {
            auto* s = new QShortcut(k.key, parent);
            s->setContext(Qt::WidgetWithChildrenShortcut);
            connect(s, &QShortcut::activated, this, k.fn);
        }
    }
}

void FunctionButtonsBar::setGrid(QTableView* grid, DataSetModel* model) {
    grid_ = grid;
    model_ = model;
    applyColumns();
}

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
    if (frame_.running()) return;
    ConditionDialog dlg(frame_, window());
    dlg.setWindowTitle(title);
    dlg.buttons = dialogButtons;
    dlg.build();
    dlg.exec();
    applyColumns();
}

void FunctionButtonsBar::run() {
    if (frame_.running()) return;
    frame_.runReport();
    applyColumns();
}

void FunctionButtonsBar::sortByCurrentColumn() {
    if (!grid_ || !model_) return;
    const QString field = model_->fieldAt(grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0);
    if (field.isEmpty()) return;
    if (frame_.running()) return;
    SortKeepingGroups(frame_.mainTable(), field, descending_, FrameOutput(frame_).breakFields);
    descending_ = !descending_;
}

void FunctionButtonsBar::showSums() {
    const QHash<QString, Decimal> sums = ResultSums(frame_.mainTable(), FrameOutput(frame_).totalFields);
    QStringList lines;
    for (const QString& name : shownColumns(frame_))
        if (sums.contains(name.toUpper())) {
            const FieldDef& f = frame_.mainTable().fieldDefs()[frame_.mainTable().fieldIndex(name)];
            lines << f.displayLabel + QStringLiteral(": ") +
                         FormatNumber(sums[name.toUpper()], FieldNumberFormat(frame_.ctx().record, f));
        }
    if (!lines.isEmpty()) MessageDlg(lines.join(u'\n'), MsgDlgType::Information, mbOK);
}

void FunctionButtonsBar::switchCurrentColumn() {
    if (!grid_ || !model_ || !grid_->currentIndex().isValid()) return;
    if (frame_.switchColumn(model_->fieldAt(grid_->currentIndex().column()))) applyColumns();
}

void FunctionButtonsBar::preview() {
    MPrintWindow w(frame_.ctx(), window());
    w.caption = title;
    w.setLayout(FrameReportLayout(frame_, title));
    w.data = FrameReportData(frame_);
    w.preview();
}

void FunctionButtonsBar::print() {
    MPrintWindow w(frame_.ctx(), window());
    w.caption = title;
    w.setLayout(FrameReportLayout(frame_, title));
    w.data = FrameReportData(frame_);
    w.print();
}

void FunctionButtonsBar::exportPdf(const QString& path) {
    QString file = path;
    if (file.isEmpty()) file = QFileDialog::getSaveFileName(window(), title, title + QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
    if (file.isEmpty()) return;
    QString error;
    if (!FramePrintToPdf(frame_, title, file, &error)) MessageDlg(error, MsgDlgType::Error, mbOK);
}

void FunctionButtonsBar::exportXlsx(const QString& path) {
    QString file = path;
    if (file.isEmpty())
        file = QFileDialog::getSaveFileName(window(), title, title + QStringLiteral(".xlsx"), QStringLiteral("Excel (*.xlsx)"));
    if (file.isEmpty()) return;
    QString error;
    if (!WriteReportXlsx(frame_.ctx().record, frame_.mainTable(), FrameOutput(frame_), file, &error))
        MessageDlg(error, MsgDlgType::Error, mbOK);
}

void FunctionButtonsBar::applyColumns() {
    if (!grid_ || !model_) return;
    const QStringList cols = shownColumns(frame_);
    model_->setColumns(cols);
    // The user's widths of the columns, "FIELD:width;..."
    const QStringList saved = frame_.savedColumnLayout().split(u';', Qt::SkipEmptyParts);
    for (const QString& entry : saved) {
        const int at = cols.indexOf(entry.section(u':', 0, 0).toUpper());
        const int width = entry.section(u':', 1, 1).toInt();
        if (at >= 0 && width > 0) grid_->setColumnWidth(at, width);
    }
}

QString FunctionButtonsBar::columnLayout() const {
    if (!grid_ || !model_) return {};
    QStringList out;
    for (int c = 0; c < model_->columnCount(); ++c) out << model_->fieldAt(c) + u':' + QString::number(grid_->columnWidth(c));
    return out.join(u';');
}

}  // namespace qen
