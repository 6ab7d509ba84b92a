/*
 * Takes the conditions of a customer payment request and previews, prints or mails the result.
 * takeConditions() copies the edits into request_, which is attached to printer_; run() then
 * drives the printer, and mail() hands the printer's head and body tables to the mail window. Two
 * flags tie this together: built_ says that the tables match what is on screen, and filling_ marks
 * the form's own writes to the edits, so that they don't clear built_.
 */
#include "mail/ui/QenAL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MExcelPrinterView.h"
#include "MExcelTemplateWindow.h"
#include "MIniFile.h"
#include "MProgressForm.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "mail/ui/Qenalbm.h"
#include "mail/TemplateFolder.h"
#include "mail/ui/RequestWindows.h"

namespace qen {

TQenALForm::TQenALForm(CompanyContext& ctx, QWidget* parent)
    : MForm(ctx, parent), ctx_(ctx), request_(ctx), fields_(std::make_unique<MMemTable>()) {
    FormRcID = QStringLiteral("QENAL");
    FormName = QStringLiteral("QENAL");
    setObjectName(QStringLiteral("QenALForm"));
    setWindowTitle(LoadFormStr(10000));
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    request_.attach(printer_);
    RegisterRequestTemplates();
    // Sets the template folder and store that printers share, so it has to follow the company this
    // window is opened for.
    UseCompanyTemplateFolder(ctx);

    auto* panel = new HeadPanel(ctx, fields_.get(), 2, this);
    REPORT_NAME = panel->text(QStringLiteral("REPORT_NAME"), LoadFormStr(10001), 3);
    MODAL_NO = panel->text(QStringLiteral("MODAL_NO"), LoadFormStr(10002));
    AttachTemplateWindow(ctx, MODAL_NO, printer_);
    // Template 1 is the start value, set before the change handlers are connected.
    MODAL_NO->setText(QStringLiteral("1"));
    PRINT_SET = panel->choice(QStringLiteral("PRINT_SET"), LoadFormStr(10003), {});
    FillPrinterComboBox(PRINT_SET);
    B_DD = panel->date(QStringLiteral("B_DD"), LoadFormStr(10004));
    E_DD = panel->date(QStringLiteral("E_DD"), QStringLiteral("~"));
    B_CUST = panel->text(QStringLiteral("B_CUST"), LoadFormStr(10005));
    E_CUST = panel->text(QStringLiteral("E_CUST"), QStringLiteral("~"));
    B_SAL = panel->text(QStringLiteral("B_SAL"), LoadFormStr(10006));
    E_SAL = panel->text(QStringLiteral("E_SAL"), QStringLiteral("~"));
    B_DEP = panel->text(QStringLiteral("B_DEP"), LoadFormStr(10007));
    E_DEP = panel->text(QStringLiteral("E_DEP"), QStringLiteral("~"));
    B_BAT_NO = panel->text(QStringLiteral("B_BAT_NO"), LoadFormStr(10057));
    E_BAT_NO = panel->text(QStringLiteral("E_BAT_NO"), QStringLiteral("~"));
    S_DD = panel->date(QStringLiteral("S_DD"), LoadFormStr(10022));
    for (QWidget* w : std::initializer_list<QWidget*>{REPORT_NAME, MODAL_NO, PRINT_SET, B_DD, E_DD, B_CUST, E_CUST, B_SAL,
                                                      E_SAL, B_DEP, E_DEP, B_BAT_NO, E_BAT_NO, S_DD})
        w->setObjectName(w->objectName().chopped(4));

    const QString orv = ctx.orvData().connectionName();
    // Offers customers without an END_DD whose OBJ_ID isn't '2'. A null OBJ_ID is left out as
    // well, since a comparison with null isn't true in SQL.
    AttachRangeLookup(ctx, this, orv, QStringLiteral("CUST"), QStringLiteral("CUS_NO"), Sql("(OBJ_ID<>'2')and(END_DD IS NULL)"),
                      10013, B_CUST, E_CUST);
    AttachRangeLookup(ctx, this, orv, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), Sql("(DUT_OT_D IS NULL)"), 10016, B_SAL, E_SAL);
    AttachRangeLookup(ctx, this, orv, QStringLiteral("DEPT"), QStringLiteral("DEP"), Sql("(STOP_DD IS NULL)"), 10019, B_DEP, E_DEP);
    // The customer, salesman and department edits get this handler as well as a lookup; the two
    // BAT_NO edits get the lookup alone.
    for (QLineEdit* e : {B_CUST, E_CUST}) ClearUnknownCodeOnLeave(ctx, e, QStringLiteral("CUST"));
    for (QLineEdit* e : {B_SAL, E_SAL}) ClearUnknownCodeOnLeave(ctx, e, QStringLiteral("SALM"));
    for (QLineEdit* e : {B_DEP, E_DEP}) ClearUnknownCodeOnLeave(ctx, e, QStringLiteral("DEPT"));
    AttachRangeLookup(ctx, this, orv, QStringLiteral("CASN"), QStringLiteral("CAS_NO"), Sql("OPN_DAT IS NULL"), 10110, B_BAT_NO,
                      E_BAT_NO);

    // Bil_Check and Pay_Check share this window as parent, and Qt lets just one radio button of a
    // parent be checked, so testing Pay_Check is enough later on.
    Bil_Check = new QRadioButton(LoadFormStr(10031), this);
    Bil_Check->setObjectName(QStringLiteral("Bil_Check"));
    Pay_Check = new QRadioButton(LoadFormStr(10032), this);
    Pay_Check->setObjectName(QStringLiteral("Pay_Check"));
    Bil_Check->setChecked(true);
    auto box = [this](const char* name, int caption, bool checked) {
        auto* b = new QCheckBox(LoadFormStr(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setChecked(checked);
        return b;
    };
    IncludSon = box("IncludSon", 10009, false);
    Prd_Chk = box("Prd_Chk", 10010, false);
    Cur_Chk = box("Cur_Chk", 10033, false);
    NoQenBox = box("NoQenBox", 10008, true);
    Qen_Chk = box("Qen_Chk", 10035, true);
    OrderItmBox = box("OrderItmBox", 10036, false);

    const RequestButtons bar = AddRequestButtons(
        this, {QStringLiteral("MBitBtn4"), QStringLiteral("MBitBtn5"), QStringLiteral("btnf4"), QStringLiteral("MBitBtn6")},
        {LoadFormStr(10040), LoadFormStr(10041), LoadFormStr(15000), LoadFormStr(10042)}, [this] { preview(); },
        [this] { print(); }, [this] { mail(); });
    MBitBtn4 = bar.preview, MBitBtn5 = bar.print, btnf4 = bar.mail, MBitBtn6 = bar.close;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    auto* basis = new QHBoxLayout;
    basis->addWidget(new QLabel(LoadFormStr(10030), this));
    basis->addWidget(Bil_Check);
    basis->addWidget(Pay_Check);
    basis->addStretch();
    layout->addLayout(basis);
    auto* options = new QGridLayout;
    int n = 0;
    // Three boxes to a row: the fifth, with n = 4, lands in row 1, column 1.
    for (QCheckBox* b : {IncludSon, Prd_Chk, Cur_Chk, NoQenBox, Qen_Chk, OrderItmBox}) options->addWidget(b, n / 3, n % 3), ++n;
    layout->addLayout(options);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {MBitBtn4, MBitBtn5, btnf4, MBitBtn6}) buttons->addWidget(b);
    layout->addLayout(buttons);

    // Every change of a condition, the template, the printer or an option asks for a new build.
    auto changed = [this] {
        // Skipped while the form itself fills the edits, as those writes don't stand for a new
        // wish of the user.
        if (!filling_) built_ = false;
    };
    // The casts are needed because a braced list must have one element type, and the date edits
    // are of a class derived from QLineEdit.
    for (QLineEdit* e : {REPORT_NAME, MODAL_NO, static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD),
                         static_cast<QLineEdit*>(S_DD), B_CUST, E_CUST, B_SAL, E_SAL, B_DEP, E_DEP, B_BAT_NO, E_BAT_NO})
        connect(e, &QLineEdit::textChanged, this, changed);
    connect(PRINT_SET, &QComboBox::currentTextChanged, this, changed);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{Bil_Check, Pay_Check, IncludSon, Prd_Chk, Cur_Chk,
                                                                      NoQenBox, Qen_Chk, OrderItmBox})
        connect(b, &QAbstractButton::toggled, this, changed);

    progress_ = new MProgressForm(ctx, this);
    progress_->setCaption(LoadFormStr(10100));
    // Called during the build with the state of the work; run() hides the form again.
    request_.progress = ProgressOf(progress_, LoadFormStr(10026));
}

TQenALForm::~TQenALForm() = default;

// Puts back the report name and two of the options; the other conditions stay as they were left.
// The rows may have changed while the window was closed, so the next mailing builds anew.
void TQenALForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    filling_ = true;
    REPORT_NAME->setText(LoadFormStr(10000));
    Bil_Check->setChecked(true);
    Qen_Chk->setChecked(true);
    filling_ = false;
    built_ = false;
}

// Copies the edits into request_ and lets it complete them. When PrepareConditions() reports a
// change, the result goes back to the screen, so the user sees what is really used: a customer
// range typed as C9 to C1 shows as C1 to C9. An error is shown and gives false, and run() then
// stops.
bool TQenALForm::takeConditions() {
    QenPaymentRequest& r = request_;
    r.fromDate = B_DD->text(), r.toDate = E_DD->text(), r.standardDate = S_DD->text();
    r.fromCust = B_CUST->text().trimmed(), r.toCust = E_CUST->text().trimmed();
    r.fromSal = B_SAL->text().trimmed(), r.toSal = E_SAL->text().trimmed();
    r.fromDep = B_DEP->text().trimmed(), r.toDep = E_DEP->text().trimmed();
    r.fromBat = B_BAT_NO->text().trimmed(), r.toBat = E_BAT_NO->text().trimmed();
    r.settlementDate = Pay_Check->isChecked(), r.includeSons = IncludSon->isChecked(), r.products = Prd_Chk->isChecked();
    r.billCurrency = Cur_Chk->isChecked(), r.leaveOutEmpty = NoQenBox->isChecked(), r.receipts = Qen_Chk->isChecked();
    r.sourceLineOrder = OrderItmBox->isChecked();
    try {
        if (r.PrepareConditions()) {
            filling_ = true;
            B_DD->setText(r.fromDate), E_DD->setText(r.toDate), S_DD->setText(r.standardDate);
            B_CUST->setText(r.fromCust), E_CUST->setText(r.toCust), B_SAL->setText(r.fromSal), E_SAL->setText(r.toSal);
            B_DEP->setText(r.fromDep), E_DEP->setText(r.toDep);
            filling_ = false;
        }
    } catch (const DataSetError& e) {
        // Cleared here too: if it stayed set, later edits would no longer clear built_ and mail()
        // would send old rows.
        filling_ = false;
        MessageDlg(QString::fromUtf8(e.what()), MsgDlgType::Warning, mbOK);
        return false;
    }
    return true;
}

// The conditions come first, since the printer run reads them from request_. The return value is
// the printer's answer, while built_ follows request_.filled(), because what mail() needs is
// complete tables and not a finished printout.
bool TQenALForm::run(bool toPrinter) {
    if (!takeConditions()) return false;
    const bool ok = RunExcelPrinter(printer_, MODAL_NO->text().trimmed(), PRINT_SET->currentText(), toPrinter);
    // Hidden whatever the outcome, so a cancelled or failed run leaves no progress form behind.
    progress_->hide();
    REPORT_NAME->setFocus();
    built_ = request_.filled();
    return ok;
}

// Mails the tables of the last run when nothing was changed since; otherwise a preview builds them
// first. Without a complete build, or with no head rows, the user gets the notice and no mail
// window opens.
bool TQenALForm::mail() {
    if (!built_) preview();
    if (!request_.filled() || printer_.headTable().recordCount() == 0) {
        MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 19012), MsgDlgType::Information, mbOK);
        return false;
    }
    // The window lives for this call only and gets pointers to the tables of printer_, a member
    // that outlives it.
    Tqenalbmform window(ctx_, this);
    window.SetMailSource(QStringLiteral("QENAL1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &printer_.headTable(),
                         &printer_.bodyTable());
    window.showModal();
    return true;
}

// Keeps the report name, printer, dates and customer range in a section named after the printer's
// RptFileName, so reports under different names don't overwrite each other's values.
void TQenALForm::SaveScreenData() {
    MIniFile ini(RequestIniPath(ctx_));
    const QString s = printer_.RptFileName;
    ini.WriteString(s, QStringLiteral("Report_name"), REPORT_NAME->text());
    ini.WriteString(s, QStringLiteral("Print_Set"), PRINT_SET->currentText());
    ini.WriteString(s, QStringLiteral("B_DD"), B_DD->text());
    ini.WriteString(s, QStringLiteral("E_DD"), E_DD->text());
    ini.WriteString(s, QStringLiteral("B_CUST"), B_CUST->text());
    ini.WriteString(s, QStringLiteral("E_CUST"), E_CUST->text());
}

// F6 and F7 call run() directly, while F4 goes through its button and does nothing when that is
// disabled. Enter moves to the next field instead of starting a run.
void TQenALForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F4: btnf4->click(); return;
    case Qt::Key_F6: run(false); return;
    case Qt::Key_F7: run(true); return;
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: MForm::keyPressEvent(e);
    }
}

}  // namespace qen
