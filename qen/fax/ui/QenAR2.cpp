/*
 * Builds the print dialog in code and hands what is typed there to the advice print. The
 * constructor attaches print_ to printer_ once; after that both ways to print end in preview(),
 * which first copies the fields into print_ and then runs the printer. The button merely wraps
 * that call in PrintKeepingSettings. A file-wide pointer names the dialog that instance() returns.
 */
#include "fax/ui/QenAR2.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ChineseConv.h"
#include "Language.h"
#include "MExcelPrinterView.h"
#include "MExcelTemplateWindow.h"
#include "MQueryWindow.h"
#include "slips/SlipPrint.h"
#include "slips/ui/QenAN.h"

namespace qen {

namespace {
// A QPointer falls back to null when its dialog is destroyed, so instance() cannot hand out a
// dangling pointer.
QPointer<TQenAR2FORM> g_instance;
}

TQenAR2FORM* TQenAR2FORM::instance() { return g_instance; }

TQenAR2FORM::TQenAR2FORM(CompanyContext& ctx, QWidget* owner) : QDialog(owner), ctx_(ctx), print_(ctx) {
    g_instance = this;
    setObjectName(QStringLiteral("TQenAR2FORM"));
    const auto text = [&](int n) { return InterfaceText(ctx, LoadFormResourceStr(ctx, QStringLiteral("QENAR"), n)); };
    setWindowTitle(text(11000));
    print_.attach(printer_);
    UseCompanyTemplateFolder(ctx);

    MODAL_NO = new QLineEdit(QStringLiteral("1"), this);
    AttachTemplateWindow(ctx, MODAL_NO, printer_);
    MODAL_NO->setObjectName(QStringLiteral("MODAL_NO"));
    MODAL_NO->setMaxLength(2);
    PRINT_SET = new QComboBox(this);
    PRINT_SET->setObjectName(QStringLiteral("PRINT_SET"));
    FillPrinterComboBox(PRINT_SET);
    Start_Fax = new QLineEdit(this);
    Start_Fax->setObjectName(QStringLiteral("Start_Fax"));
    End_Fax = new QLineEdit(this);
    End_Fax->setObjectName(QStringLiteral("End_Fax"));
    for (QLineEdit* e : {Start_Fax, End_Fax}) e->setMaxLength(10);
    Fax_IDQWin = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("FAX_DATA"), QStringLiteral("FAX_ID"),
                                  QStringLiteral("FAX_DD"), this);
    Fax_IDQWin->setObjectName(QStringLiteral("Fax_IDQWin"));
    const auto advices = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENAA"), n); };
    Fax_IDQWin->caption = advices(19013);
    Fax_IDQWin->columnCaptions = {advices(19014), advices(19015)};
    Fax_IDQWin->attachTo(Start_Fax);
    Fax_IDQWin->attachTo(End_Fax);

    auto* modes = new QGroupBox(this);
    auto* modesRow = new QHBoxLayout(modes);
    RdoBox = new QButtonGroup(this);
    // value() yields an empty caption when the resource text has fewer than two parts, where plain
    // indexing would run past the list.
    const QStringList items = text(11010).split(u';');
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(items.value(i), modes);
        b->setObjectName(QStringLiteral("RdoBox%1").arg(i));
        RdoBox->addButton(b, i);
        modesRow->addWidget(b);
    }
    // The button id is the mode read back through checkedId(): 0 is label mode, 1 the whole page,
    // which is the default.
    RdoBox->button(1)->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(text(11001), MODAL_NO);
    form->addRow(text(11002), PRINT_SET);
    form->addRow(text(11003), Start_Fax);
    form->addRow(text(11004), End_Fax);
    form->addRow(modes);

    MSpeedButton3 = new QPushButton(text(11020), this);
    MSpeedButton3->setObjectName(QStringLiteral("MSpeedButton3"));
    MSpeedButton4 = new QPushButton(text(11021), this);
    MSpeedButton4->setObjectName(QStringLiteral("MSpeedButton4"));
    // A focused auto-default button would take Enter as a click; with this off, Enter reaches
    // keyPressEvent() and moves the focus on.
    for (QPushButton* b : {MSpeedButton3, MSpeedButton4}) b->setAutoDefault(false);
    connect(MSpeedButton3, &QPushButton::clicked, this, [this] { printAdvices(); });
    connect(MSpeedButton4, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MSpeedButton3);
    buttons->addWidget(MSpeedButton4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

TQenAR2FORM::~TQenAR2FORM() {
    // A newer dialog may have taken the pointer meanwhile, so only the one it still names clears
    // it.
    if (g_instance == this) g_instance = nullptr;
}

void TQenAR2FORM::setDefaultRange(const QString& first, const QString& last) {
    // Kept apart from fromNo and toNo, which takeConditions() overwrites at each run, so the
    // defaults outlast a typed range.
    print_.defaultFrom = first.trimmed();
    print_.defaultTo = last.trimmed();
}

void TQenAR2FORM::takeConditions() {
    print_.fromNo = Start_Fax->text().trimmed();
    print_.toNo = End_Fax->text().trimmed();
    print_.labelMode = RdoBox->checkedId() == 0;
}

bool TQenAR2FORM::preview() {
    takeConditions();
    const bool ok = RunExcelPrinter(printer_, MODAL_NO->text().trimmed(), PRINT_SET->currentText(), false);
    // The focus returns to the template field whether the run succeeded or not.
    MODAL_NO->setFocus();
    return ok;
}

bool TQenAR2FORM::printAdvices() {
    // takeConditions() runs only inside the callback, so labelMode may still hold the previous
    // run's mode here; the checked button is asked instead.
    return PrintKeepingSettings(printer_, RdoBox->checkedId() == 0, [this] { return preview(); });
}

void TQenAR2FORM::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F7:
        preview();
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

}  // namespace qen
