/*
 * Runs the print window for issued cheques, from choosing a template and a line range to marking
 * the lines as printed. A QenIssuePrint holds the sheet number and the range and is attached to
 * the window's printer, which RunExcelPrinter() works with. The button's path goes through
 * preview(), then the list of printed lines, then the clerk's answer, and reaches the marking
 * after a yes. The worksheet and the batch issue share all of this and differ in the kind given to
 * the constructor.
 */
#include "cheques/ui/QenCJ2.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "HeadPanel.h"
#include "Language.h"
#include "MExcelPrinterView.h"
#include "MExcelTemplateWindow.h"
#include "Prompt.h"
#include "slips/SlipPrint.h"
#include "slips/ui/QenAN.h"

namespace qen {

IssuePrintForm::IssuePrintForm(CompanyContext& ctx, QenIssuePrint::Kind kind, const QString& sheetNo, int lastItm, QWidget* parent)
    : MForm(ctx, parent), ctx_(ctx), issue_(ctx, kind), fields_(std::make_unique<MMemTable>()) {
    const bool sheet = kind == QenIssuePrint::Kind::ChequeSheet;
    FormRcID = QStringLiteral("QENCJ");
    FormName = sheet ? QStringLiteral("QENCJ2") : QStringLiteral("QENCL1");
    setObjectName(sheet ? QStringLiteral("TQenCJ2FORM") : QStringLiteral("TQenCL1FORM"));
    setWindowTitle(LoadFormStr(16001));
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    issue_.sheetNo = sheetNo;
    // The printer is declared after issue_ and therefore destroyed before it, so whatever attach()
    // hands to the printer does not outlive issue_.
    issue_.attach(printer_);
    UseCompanyTemplateFolder(ctx);

    auto* panel = new HeadPanel(ctx, fields_.get(), 2, this);
    MODAL_NO = panel->text(QStringLiteral("MODAL_NO"), LoadFormStr(16003));
    AttachTemplateWindow(ctx, MODAL_NO, printer_);
    MODAL_NO->setMaxLength(2);
    MODAL_NO->setText(QStringLiteral("1"));
    PRINT_SET = panel->choice(QStringLiteral("PRINT_SET"), LoadFormStr(16004), {});
    FillPrinterComboBox(PRINT_SET);
    Itm1 = panel->text(QStringLiteral("Itm1"), LoadFormStr(16006));
    Itm2 = panel->text(QStringLiteral("Itm2"), QStringLiteral("~"));
    for (QWidget* w : std::initializer_list<QWidget*>{MODAL_NO, PRINT_SET, Itm1, Itm2}) w->setObjectName(w->objectName().chopped(4));
    Itm1->setText(QStringLiteral("1"));
    // The range starts out as the whole sheet: with lastItm 12 the fields read 1 and 12.
    Itm2->setText(QString::number(lastItm));

    F7Btn = new QPushButton(LoadFormStr(16007), this);
    F7Btn->setObjectName(QStringLiteral("F7Btn"));
    ExitBtn = new QPushButton(LoadFormStr(16008), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    // Without auto-default a focused button does not take Enter as a click; the key reaches
    // keyPressEvent(), which moves the focus on.
    for (QPushButton* b : {F7Btn, ExitBtn}) b->setAutoDefault(false);
    connect(F7Btn, &QPushButton::clicked, this, [this] {
        // Zero, when there was nothing to print, closes the window too; -1 keeps it open for
        // another try.
        if (printAndMark() >= 0) setModalResult(mrOK);
    });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(F7Btn);
    buttons->addWidget(ExitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
}

IssuePrintForm::~IssuePrintForm() = default;

bool IssuePrintForm::preview() {
    // The range is taken from the fields at each preview, so a change made between two previews
    // counts.
    issue_.fromItm = Itm1->text().trimmed();
    issue_.toItm = Itm2->text().trimmed();
    TPrinterSetBakup keep;
    keep.BakUp();
    const bool ok = RunExcelPrinter(printer_, MODAL_NO->text().trimmed(), PRINT_SET->currentText(), false);
    keep.OpenBak();
    MODAL_NO->setFocus();
    return ok;
}

// A preview alone marks nothing: the lines are marked when the clerk says they printed.
int IssuePrintForm::printAndMark() {
    if (!preview()) return -1;
    // Asked after the preview, for it is that run whose lines are to be marked. An empty list
    // returns 0 without the question.
    const QList<int> printed = issue_.printedLines();
    if (printed.isEmpty()) {
        MessageDlg(LoadFormStr(16010), MsgDlgType::Information, mbOK);
        return 0;
    }
    if (MessageDlg(LoadFormStr(16009).arg(printed.first()).arg(printed.last()), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return -1;
    int marked = 0;
    // The button's slot calls this method, and Qt does not support exceptions leaving a slot, so a
    // failed marking is shown and returned as -1.
    try {
        marked = issue_.markPrinted();
    } catch (const std::exception& e) {
        MessageDlg(QString::fromLocal8Bit(e.what()), MsgDlgType::Error, mbOK);
        return -1;
    }
    if (onMarked) onMarked();
    return marked;
}

void IssuePrintForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F7:
        preview();
        return;
    case Qt::Key_Escape:
        setModalResult(mrCancel);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    default:
        MForm::keyPressEvent(e);
    }
}

}  // namespace qen
