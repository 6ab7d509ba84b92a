/*
 * Runs the cheque print window: number and issue date ranges go from the edits into cheques_,
 * whose handlers feed the printer. preview() is the common path for the F7 key and the print
 * button; the button wraps it so that the same run goes out in print mode. The cheque number
 * lookup is narrowed by the dates as they are typed, and a wholly empty range has to be confirmed
 * before the printer is started.
 */
#include "slips/ui/QenCB1.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MExcelPrinterView.h"
#include "MExcelTemplateWindow.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "slips/SlipPrint.h"
#include "slips/ui/QenAN.h"

namespace qen {

TQenCB1Form::TQenCB1Form(CompanyContext& ctx, QWidget* parent)
    : MForm(ctx, parent), ctx_(ctx), cheques_(ctx), fields_(std::make_unique<MMemTable>()) {
    FormRcID = QStringLiteral("QENCB1");
    FormName = QStringLiteral("QENCB1");
    setObjectName(QStringLiteral("QenCB1Form"));
    setWindowTitle(LoadFormStr(10000));
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    cheques_.attach(printer_);
    UseCompanyTemplateFolder(ctx);

    auto* panel = new HeadPanel(ctx, fields_.get(), 2, this);
    MODAL_NO = panel->text(QStringLiteral("MODAL_NO"), LoadFormStr(10002));
    AttachTemplateWindow(ctx, MODAL_NO, printer_);
    MODAL_NO->setMaxLength(2);
    MODAL_NO->setText(QStringLiteral("1"));
    PRINT_SET = panel->choice(QStringLiteral("PRINT_SET"), LoadFormStr(10003), {});
    FillPrinterComboBox(PRINT_SET);
    BCHK_NO = panel->text(QStringLiteral("BCHK_NO"), LoadFormStr(10006));
    ECHK_NO = panel->text(QStringLiteral("ECHK_NO"), LoadFormStr(10007));
    B_DD = panel->date(QStringLiteral("B_DD"), LoadFormStr(10004));
    E_DD = panel->date(QStringLiteral("E_DD"), LoadFormStr(10005));
    for (QWidget* w : std::initializer_list<QWidget*>{MODAL_NO, PRINT_SET, BCHK_NO, ECHK_NO, B_DD, E_DD})
        w->setObjectName(w->objectName().chopped(4));

    MF_CHKQWin = new MQueryWindow(ctx, ctx.orvData().connectionName(), QStringLiteral("MF_CHK"), QStringLiteral("CHK_NO"),
                                  QStringLiteral("RCV_DD"), this);
    MF_CHKQWin->caption = LoadFormStr(10011);
    MF_CHKQWin->columnCaptions = LoadFormStr(10013).split(u';');
    MF_CHKQWin->searchCaption = LoadFormStr(10012);
    MF_CHKQWin->attachTo(BCHK_NO);
    MF_CHKQWin->attachTo(ECHK_NO);
    // Sets the first condition while cheques_ still has its initial dates, so the lookup works
    // before a date has been typed.
    MF_CHKQWin->condition = cheques_.chequeLookupCondition();
    for (MDateEdit* d : {B_DD, E_DD})
        connect(d, &QLineEdit::textChanged, this, [this] {
            // The condition is built from cheques_, not from the edits, so the new texts must be
            // copied there first; otherwise the lookup would lag one change behind.
            takeConditions();
            try {
                MF_CHKQWin->condition = cheques_.chequeLookupCondition();
            } catch (const DataSetError&) {
            }  // a date still being typed: the last condition stays
        });

    MSpeedButton3 = new QPushButton(LoadFormStr(10008), this);
    MSpeedButton3->setObjectName(QStringLiteral("MSpeedButton3"));
    MSpeedButton4 = new QPushButton(LoadFormStr(10009), this);
    MSpeedButton4->setObjectName(QStringLiteral("MSpeedButton4"));
    for (QPushButton* b : {MSpeedButton3, MSpeedButton4}) b->setAutoDefault(false);
    connect(MSpeedButton3, &QPushButton::clicked, this, [this] { printCheques(); });
    connect(MSpeedButton4, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MSpeedButton3);
    buttons->addWidget(MSpeedButton4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
}

TQenCB1Form::~TQenCB1Form() = default;

void TQenCB1Form::takeConditions() {
    cheques_.fromCheque = BCHK_NO->text().trimmed(), cheques_.toCheque = ECHK_NO->text().trimmed();
    cheques_.fromDate = B_DD->text(), cheques_.toDate = E_DD->text();
}

bool TQenCB1Form::preview() {
    // Must come before rangesEmpty(), which judges the values in cheques_. Answering No ends here,
    // before the printer starts.
    takeConditions();
    // With no range at all every issued cheque would print: the user says so first.
    if (cheques_.rangesEmpty() && MessageDlg(LoadFormStr(10018), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return false;
    const bool ok = RunExcelPrinter(printer_, MODAL_NO->text().trimmed(), PRINT_SET->currentText(), false);
    // Shows the range as cheques_ holds it after the run, at least trimmed: " A1 " comes back as
    // "A1". This also happens when the printer failed.
    BCHK_NO->setText(cheques_.fromCheque), ECHK_NO->setText(cheques_.toCheque);
    MODAL_NO->setFocus();
    return ok;
}

// Passes preview() to the wrapper, which sets print mode around it and puts the settings back. The
// empty-range question is therefore asked for the button as well, and a No comes back as false.
bool TQenCB1Form::printCheques() { return PrintKeepingSettings(printer_, true, [this] { return preview(); }); }

void TQenCB1Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F7:
        // Calls preview() directly, without the wrapper, so this key leaves the print-mode setting
        // as it is.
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
        MForm::keyPressEvent(e);
    }
}

}  // namespace qen
