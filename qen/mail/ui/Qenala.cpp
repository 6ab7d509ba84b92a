/*
 * Gathers the conditions of a customer payment request, builds it into a head and a body table,
 * and sends the result to the preview, the printer or the mail window. The path runs from the
 * fields through build() into request_, and from there into head_ and body_, which printing and
 * mailing share. Preview and print build afresh each time, while mail() reuses the tables as long
 * as prepared_ holds. That flag falls when a condition is edited or the window is shown again;
 * filling_ shields it while build() writes conditions back to the screen.
 */
#include "mail/ui/Qenala.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MProgressForm.h"
#include "Prompt.h"
#include "mail/ui/Qenalbm.h"
#include "mail/ui/RequestLayouts.h"
#include "mail/ui/RequestWindows.h"

namespace qen {

TQenALAForm::TQenALAForm(CompanyContext& ctx, QWidget* parent)
    : MForm(ctx, parent), ctx_(ctx), request_(ctx), fields_(std::make_unique<MMemTable>()) {
    FormRcID = QStringLiteral("QENAL");
    FormName = QStringLiteral("QENALA");
    setObjectName(QStringLiteral("QenALAForm"));
    setWindowTitle(LoadFormStr(11001));
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto* panel = new HeadPanel(ctx, fields_.get(), 2, this);
    B_DD = panel->date(QStringLiteral("B_DD"), LoadFormStr(10004));
    E_DD = panel->date(QStringLiteral("E_DD"), QStringLiteral("~"));
    B_CUST = panel->text(QStringLiteral("B_CUST"), LoadFormStr(10005));
    E_CUST = panel->text(QStringLiteral("E_CUST"), QStringLiteral("~"));
    B_SAL = panel->text(QStringLiteral("B_SAL"), LoadFormStr(10006));
    E_SAL = panel->text(QStringLiteral("E_SAL"), QStringLiteral("~"));
    B_DEP = panel->text(QStringLiteral("B_DEP"), LoadFormStr(10007));
    E_DEP = panel->text(QStringLiteral("E_DEP"), QStringLiteral("~"));
    B_DSC = panel->text(QStringLiteral("B_DSC"), LoadFormStr(15004));
    E_DSC = panel->text(QStringLiteral("E_DSC"), QStringLiteral("~"));
    // The panel's names carry four extra characters at the end. This must run once for each edit,
    // because a repeat would shorten the name further.
    for (QWidget* w : std::initializer_list<QWidget*>{B_DD, E_DD, B_CUST, E_CUST, B_SAL, E_SAL, B_DEP, E_DEP, B_DSC, E_DSC})
        w->setObjectName(w->objectName().chopped(4));
    const QString orv = ctx.orvData().connectionName();
    // The lookups offer customers, salesmen and departments whose END_DD, DUT_OT_D or STOP_DD is
    // null, so records with such a date are not listed. The conditions serve the lookup; build()
    // passes on whatever was typed.
    AttachRangeLookup(ctx, this, orv, QStringLiteral("CUST"), QStringLiteral("CUS_NO"), Sql("(OBJ_ID<>'2')and(END_DD IS NULL)"),
                      10013, B_CUST, E_CUST);
    AttachRangeLookup(ctx, this, orv, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), Sql("(DUT_OT_D IS NULL)"), 10016, B_SAL, E_SAL);
    AttachRangeLookup(ctx, this, orv, QStringLiteral("DEPT"), QStringLiteral("DEP"), Sql("(STOP_DD IS NULL)"), 10019, B_DEP, E_DEP);
    AttachRangeLookup(ctx, this, orv, QStringLiteral("DESCRIPT"), QStringLiteral("DSC_NO"), Sql(), 15001, B_DSC, E_DSC);

    Bil_Check = new QRadioButton(LoadFormStr(10031), this);
    Bil_Check->setObjectName(QStringLiteral("Bil_Check"));
    // Sets the starting choice before the signals are connected. Both radio buttons have this form
    // as parent, so Qt keeps them mutually exclusive, and build() needs to read just Pay_Check.
    Bil_Check->setChecked(true);
    Pay_Check = new QRadioButton(LoadFormStr(10032), this);
    Pay_Check->setObjectName(QStringLiteral("Pay_Check"));
    IncludSon = new QCheckBox(LoadFormStr(10009), this);
    IncludSon->setObjectName(QStringLiteral("IncludSon"));
    MCheckBox1 = new QCheckBox(LoadFormStr(10056), this);
    MCheckBox1->setObjectName(QStringLiteral("MCheckBox1"));
    const RequestButtons bar = AddRequestButtons(
        this, {QStringLiteral("MBitBtn4"), QStringLiteral("MBitBtn5"), QStringLiteral("btnf4"), QStringLiteral("MBitBtn6")},
        {LoadFormStr(10040), LoadFormStr(10041), LoadFormStr(15000), LoadFormStr(10042)}, [this] { preview(); },
        [this] { print(); }, [this] { mail(); });
    MBitBtn4 = bar.preview, MBitBtn5 = bar.print, btnf4 = bar.mail, MBitBtn6 = bar.close;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(LoadFormStr(10030), this));
    for (QWidget* w : std::initializer_list<QWidget*>{Bil_Check, Pay_Check, IncludSon, MCheckBox1}) options->addWidget(w);
    options->addStretch();
    layout->addLayout(options);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {MBitBtn4, MBitBtn5, btnf4, MBitBtn6}) buttons->addWidget(b);
    layout->addLayout(buttons);

    // Edits made by the user clear prepared_; the setText() calls in build() run with filling_ set
    // and pass through without effect.
    auto changed = [this] {
        if (!filling_) prepared_ = false;
    };
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_CUST, E_CUST, B_SAL, E_SAL, B_DEP,
                         E_DEP, B_DSC, E_DSC})
        connect(e, &QLineEdit::textChanged, this, changed);
    // Choosing the other radio button fires toggled twice, once for the one going off and once for
    // the one going on. Both calls merely clear the flag.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{Bil_Check, Pay_Check, IncludSon, MCheckBox1})
        connect(b, &QAbstractButton::toggled, this, changed);

    progress_ = new MProgressForm(ctx, this);
    progress_->setCaption(LoadFormStr(10100));
    // Hands request_ a callback tied to progress_. build() hides that window again on each way
    // out, whether the build finished, stopped or threw.
    request_.progress = ProgressOf(progress_, LoadFormStr(10026));
    print_ = new MPrintWindow(ctx, this);
    print_->caption = LoadFormStr(11001);
    output = [](MPrintWindow& p, bool toPrinter) { return toPrinter ? p.print() : p.preview(); };
}

TQenALAForm::~TQenALAForm() = default;

// Tables from an earlier showing are not reused for mail, since the data behind them may have
// changed meanwhile. Qt also delivers this event when a minimised window is restored, so mailing
// after that builds again.
void TQenALAForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    prepared_ = false;
}

// Fills head_ and body_ from the current fields and loads the print window. False means that the
// build stopped or threw, and the print window then keeps its previous contents.
bool TQenALAForm::build() {
    QenCustomerPaymentRequest& r = request_;
    r.fromDate = B_DD->text(), r.toDate = E_DD->text();
    r.fromCust = B_CUST->text().trimmed(), r.toCust = E_CUST->text().trimmed();
    r.fromSal = B_SAL->text().trimmed(), r.toSal = E_SAL->text().trimmed();
    r.fromDep = B_DEP->text().trimmed(), r.toDep = E_DEP->text().trimmed();
    r.fromDsc = B_DSC->text().trimmed(), r.toDsc = E_DSC->text().trimmed();
    // One flag carries the radio choice: Pay_Check on gives settlementDate = true, Bil_Check on
    // gives false.
    r.settlementDate = Pay_Check->isChecked(), r.includeSons = IncludSon->isChecked(), r.details = MCheckBox1->isChecked();
    try {
        // A true result means that the dates and the customer, salesman and department ranges are
        // copied back, so the user sees what request_ works with.
        if (r.PrepareConditions()) {
            filling_ = true;
            B_DD->setText(r.fromDate), E_DD->setText(r.toDate);
            B_CUST->setText(r.fromCust), E_CUST->setText(r.toCust), B_SAL->setText(r.fromSal), E_SAL->setText(r.toSal);
            B_DEP->setText(r.fromDep), E_DEP->setText(r.toDep);
            filling_ = false;
        }
        const bool done = r.Build(head_, body_);
        progress_->hide();
        if (!done) return false;  // cancelled: nothing goes out
    } catch (const std::exception& e) {
        // Needed in case the exception came during the write-back, where the normal reset is
        // skipped; later edits must be able to clear prepared_ again.
        filling_ = false;
        progress_->hide();
        MessageDlg(QString::fromUtf8(e.what()), MsgDlgType::Warning, mbOK);
        return false;
    }
    // Layout and data take the same details flag and must agree on it, as the layout is chosen for
    // the form of the data. Reading it from r rather than the check box ties both to the build
    // just made.
    print_->setLayout(CustomerRequestLayout(ctx_, r.details));
    print_->data = CustomerRequestData(ctx_, head_, body_, r.details);
    return true;
}

// Marks the tables as current once they are built, before the output runs, so a failed preview or
// print does not force mail() to build again.
bool TQenALAForm::run(bool toPrinter) {
    if (!build()) return false;
    prepared_ = true;
    return output(*print_, toPrinter);
}

// When a build was needed and failed, its own message has already appeared; the check on built()
// and the record count then decides whether mailing goes on.
bool TQenALAForm::mail() {
    if (!prepared_) build();
    if (!request_.built() || head_.recordCount() == 0) {
        MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 19012), MsgDlgType::Information, mbOK);
        return false;
    }
    Tqenalbmform window(ctx_, this);
    // The report code is asked of request_ after the build, and the head and body tables are both
    // tied to the customer by CUS_NO. The tables stay owned by this form.
    window.SetMailSource(request_.mailCode(), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head_, &body_);
    window.showModal();
    return true;
}

// F4, F6 and F7 act through their buttons, so a key and a mouse click take the same path. Handled
// keys return at once and do not reach MForm.
void TQenALAForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F4: btnf4->click(); return;
    case Qt::Key_F6: MBitBtn4->click(); return;
    case Qt::Key_F7: MBitBtn5->click(); return;
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: MForm::keyPressEvent(e);
    }
}

}  // namespace qen
