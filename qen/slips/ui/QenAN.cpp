/*
 * Runs the print window shared by the receipt and payment slips, from the typed conditions to the
 * printer and the batch e-mail window. The edits are copied into slips_, which orders the ranges
 * and fills the printer's tables; corrected texts then go back into the edits. The slip number
 * lookup follows the dates and parties while they are typed. prepared_ records a successful button
 * run since the last change of a condition, and mail() uses it to decide whether to preview first.
 * filling_ keeps the window's own writes from counting as typing.
 */
#include "slips/ui/QenAN.h"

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
#include "MProgressForm.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "mail/ui/Qenalbm.h"

namespace qen {

TQenSlipForm::TQenSlipForm(CompanyContext& ctx, const QString& side, QWidget* parent)
    : MForm(ctx, parent), ctx_(ctx), slips_(ctx, side), fields_(std::make_unique<MMemTable>()) {
    const bool receipts = slips_.receipts();
    FormRcID = QStringLiteral("QENAL");
    FormName = slips_.layoutName();
    setObjectName(receipts ? QStringLiteral("QenANForm") : QStringLiteral("QenBNForm"));
    setWindowTitle(LoadFormStr(receipts ? 10050 : 10051));
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The handlers are attached once; later runs reuse printer_ and read whatever conditions
    // slips_ holds at that moment.
    slips_.attach(printer_);
    UseCompanyTemplateFolder(ctx);

    panel_ = new HeadPanel(ctx, fields_.get(), 2, this);
    REPORT_NAME = panel_->text(QStringLiteral("REPORT_NAME"), LoadFormStr(10001), 3);
    REPORT_NAME->setText(LoadFormStr(receipts ? 10050 : 10051));
    MODAL_NO = panel_->text(QStringLiteral("MODAL_NO"), LoadFormStr(10002));
    AttachTemplateWindow(ctx, MODAL_NO, printer_);
    MODAL_NO->setText(QStringLiteral("1"));
    PRINT_SET = panel_->choice(QStringLiteral("PRINT_SET"), LoadFormStr(10003), {});
    FillPrinterComboBox(PRINT_SET);
    B_DD = panel_->date(QStringLiteral("B_DD"), LoadFormStr(10004));
    E_DD = panel_->date(QStringLiteral("E_DD"), QStringLiteral("~"));
    B_CUST = panel_->text(QStringLiteral("B_CUST"), LoadFormStr(10005));
    E_CUST = panel_->text(QStringLiteral("E_CUST"), QStringLiteral("~"));
    BRP_NO = panel_->text(QStringLiteral("BRP_NO"), LoadFormStr(10055));
    ERP_NO = panel_->text(QStringLiteral("ERP_NO"), QStringLiteral("~"));
    for (QWidget* w : std::initializer_list<QWidget*>{REPORT_NAME, MODAL_NO, PRINT_SET, B_DD, E_DD, B_CUST, E_CUST, BRP_NO, ERP_NO})
        w->setObjectName(w->objectName().chopped(4));  // the edits keep the window's own names

    const QString orv = ctx.orvData().connectionName();
    QueryWinCUST = new MQueryWindow(ctx, orv, QStringLiteral("CUST"), QStringLiteral("CUS_NO"), QStringLiteral("NAME"), this);
    QueryWinCUST->caption = LoadFormStr(10013);
    QueryWinCUST->columnCaptions = LoadFormStr(10015).split(u';');
    QueryWinCUST->searchCaption = LoadFormStr(10014);
    QueryWinCUST->condition = Sql("(END_DD IS NULL)");
    QueryWinCUST->attachTo(B_CUST);
    QueryWinCUST->attachTo(E_CUST);
    QryWin_Bil = new MQueryWindow(ctx, orv, QStringLiteral("TF_QEN"), QStringLiteral("RP_NO"), QStringLiteral("RP_DD"), this);
    QryWin_Bil->caption = LoadFormStr(10052);
    QryWin_Bil->columnCaptions = LoadFormStr(10054).split(u';');
    QryWin_Bil->searchCaption = LoadFormStr(10053);
    QryWin_Bil->attachTo(BRP_NO);
    QryWin_Bil->attachTo(ERP_NO);

    MBitBtn4 = new QPushButton(LoadFormStr(10040), this);
    MBitBtn4->setObjectName(QStringLiteral("MBitBtn4"));
    MBitBtn5 = new QPushButton(LoadFormStr(10041), this);
    MBitBtn5->setObjectName(QStringLiteral("MBitBtn5"));
    MBitBtn6 = new QPushButton(LoadFormStr(10042), this);
    MBitBtn6->setObjectName(QStringLiteral("MBitBtn6"));
    F4Btn = new QPushButton(LoadFormStr(15000), this);
    F4Btn->setObjectName(QStringLiteral("F4Btn"));
    for (QPushButton* b : {MBitBtn4, MBitBtn5, MBitBtn6, F4Btn}) b->setAutoDefault(false);
    connect(MBitBtn4, &QPushButton::clicked, this, [this] { preview(); });
    connect(F4Btn, &QPushButton::clicked, this, [this] { mail(); });
    connect(MBitBtn5, &QPushButton::clicked, this, [this] { print(); });
    connect(MBitBtn6, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {MBitBtn4, MBitBtn5, F4Btn, MBitBtn6}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_);
    layout->addLayout(buttons);

    // Any change of a condition, the template or the printer asks for a new preparation.
    auto changed = [this] {
        // Without this guard, writing back a swapped range would spoil it. For C200 to C100,
        // slips_ holds C100 to C200; setting B_CUST would fire this handler, which would read the
        // old C100 from E_CUST into toParty, and the range would end as C100 to C100.
        if (filling_) return;
        prepared_ = false;
        updateSlipLookup();
    };
    for (QLineEdit* e : {REPORT_NAME, MODAL_NO, static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_CUST,
                         E_CUST, BRP_NO, ERP_NO})
        connect(e, &QLineEdit::textChanged, this, changed);
    connect(PRINT_SET, &QComboBox::currentTextChanged, this, changed);

    progress_ = new MProgressForm(ctx, this);
    progress_->setCaption(LoadFormResourceStr(ctx, QStringLiteral("ACCCBB"), 10020));
    // Rows count from 0, so three rows show positions 1, 2 and 3, and the window hides at the
    // third. Returning false cancels the fill; a cancelled fill may not reach its last row, which
    // is why run() hides the window again.
    slips_.progress = [this](int row, int rows, const QString& slip) {
        if (row == 0) {
            progress_->setMaximum(rows);
            progress_->show();
        }
        progress_->setPosition(row + 1);
        progress_->setText(slip);
        if (row + 1 == rows) progress_->hide();
        return !progress_->cancelled();
    };
    updateSlipLookup();
    prepared_ = false;
}

TQenSlipForm::~TQenSlipForm() = default;

// Copies the dates and parties into slips_ and rebuilds the lookup's condition from them. The slip
// numbers are left out because that condition does not use them; PrepareConditions() takes them
// just before a run.
void TQenSlipForm::updateSlipLookup() {
    slips_.fromDate = B_DD->text(), slips_.toDate = E_DD->text();
    slips_.fromParty = B_CUST->text().trimmed(), slips_.toParty = E_CUST->text().trimmed();
    Sql c;
    try {
        c = slips_.slipLookupCondition();
    } catch (const DataSetError&) {
        return;  // a date still being typed: the last condition stays
    }
    QryWin_Bil->condition = c;
}

// Brings slips_ up to date and lets it fill empty dates and swap reversed ranges. If it changed
// something, the edits are rewritten under filling_, and the lookup is refreshed once at the end
// instead of once per edit.
void TQenSlipForm::PrepareConditions() {
    updateSlipLookup();
    slips_.fromSlip = BRP_NO->text().trimmed(), slips_.toSlip = ERP_NO->text().trimmed();
    if (slips_.PrepareConditions()) {
        prepared_ = false;
        filling_ = true;
        B_DD->setText(slips_.fromDate), E_DD->setText(slips_.toDate);
        B_CUST->setText(slips_.fromParty), E_CUST->setText(slips_.toParty);
        filling_ = false;
        updateSlipLookup();
    }
}

// The conditions must be settled before the printer starts, since its fills read them from slips_.
// A failed run returns before prepared_ is touched; a successful one marks it only when the caller
// asks.
bool TQenSlipForm::run(bool toPrinter, bool markPrepared) {
    PrepareConditions();
    const bool ok = RunExcelPrinter(printer_, MODAL_NO->text().trimmed(), PRINT_SET->currentText(), toPrinter);
    progress_->hide();
    if (!ok) return false;
    REPORT_NAME->setFocus();
    if (markPrepared) prepared_ = true;
    return ok;
}

bool TQenSlipForm::mail() {
    if (!prepared_ && !preview()) return false;  // the failure was shown
    // Being prepared is not enough: the last line fill must have run to its end, and there must be
    // at least one head row. Otherwise the user gets a message and no mail window opens.
    if (!slips_.filled() || printer_.headTable().recordCount() == 0) {
        MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 19012), MsgDlgType::Information, mbOK);
        return false;
    }
    Tqenalbmform window(ctx_, this);
    // The mail window works on the printer's own tables by pointer. It is shown modally, so this
    // call keeps the form and those tables in place until it closes.
    window.SetMailSource(slips_.receipts() ? QStringLiteral("QENAN1") : QStringLiteral("QENBN1"), QStringLiteral("CUS_NO"),
                         QStringLiteral("CUS_NO"), &printer_.headTable(), &printer_.bodyTable());
    window.showModal();
    return true;
}

void TQenSlipForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F4:
        F4Btn->click();
        return;
    case Qt::Key_F6:
        // The keys F6 and F7 pass markPrepared as false, unlike the buttons. After F6 alone, F4
        // therefore previews again before mailing.
        run(false, false);
        return;
    case Qt::Key_F7:
        run(true, false);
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
