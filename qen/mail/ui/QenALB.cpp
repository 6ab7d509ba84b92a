/*
 * Turns the ranges and options on screen into a customer statement, then previews, prints or mails
 * it. build() copies the fields into statement_, which fills head_ and body_; run() shows those
 * tables through the print window, and mail() lends the same two to the mail window. prepared_
 * says that the tables still match the screen, and an edit clears it. filling_ marks changes the
 * code makes itself, so that they leave prepared_ alone. The options come from the INI file at
 * construction and go back there after a completed build and before mailing.
 */
#include "mail/ui/QenALB.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MIniFile.h"
#include "MProgressForm.h"
#include "Prompt.h"
#include "mail/ui/Qenalbm.h"
#include "mail/ui/RequestLayouts.h"
#include "mail/ui/RequestWindows.h"

namespace qen {

TQenALBForm::TQenALBForm(CompanyContext& ctx, QWidget* parent)
    : MForm(ctx, parent), ctx_(ctx), statement_(ctx), fields_(std::make_unique<MMemTable>()) {
    FormRcID = QStringLiteral("QENALB");
    FormName = QStringLiteral("QENALB");
    setObjectName(QStringLiteral("QenALBForm"));
    setWindowTitle(LoadFormStr(10000));
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto* panel = new HeadPanel(ctx, fields_.get(), 2, this);
    B_DD = panel->date(QStringLiteral("B_DD"), LoadFormStr(11011));
    E_DD = panel->date(QStringLiteral("E_DD"), QStringLiteral("~"));
    B_CUST = panel->text(QStringLiteral("B_CUST"), LoadFormStr(11012));
    E_CUST = panel->text(QStringLiteral("E_CUST"), QStringLiteral("~"));
    B_SAL = panel->text(QStringLiteral("B_SAL"), LoadFormStr(11013));
    E_SAL = panel->text(QStringLiteral("E_SAL"), QStringLiteral("~"));
    B_DEP = panel->text(QStringLiteral("B_DEP"), LoadFormStr(11014));
    E_DEP = panel->text(QStringLiteral("E_DEP"), QStringLiteral("~"));
    // Cuts the last four characters off the object names the panel gave its edits.
    // QString::chopped needs at least that many characters, and a second pass would cut into the
    // rest of the name.
    for (QWidget* w : std::initializer_list<QWidget*>{B_DD, E_DD, B_CUST, E_CUST, B_SAL, E_SAL, B_DEP, E_DEP})
        w->setObjectName(w->objectName().chopped(4));
    const QString orv = ctx.orvData().connectionName();
    // The condition narrows what the lookup offers; a number typed by hand is not checked against
    // it here. In SQL a null OBJ_ID does not satisfy <>, so such rows are not offered either.
    AttachRangeLookup(ctx, this, orv, QStringLiteral("CUST"), QStringLiteral("CUS_NO"), Sql("OBJ_ID<>'2'"), 10013, B_CUST, E_CUST);
    AttachRangeLookup(ctx, this, orv, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), Sql(), 10016, B_SAL, E_SAL);
    AttachRangeLookup(ctx, this, orv, QStringLiteral("DEPT"), QStringLiteral("DEP"), Sql(), 10019, B_DEP, E_DEP);

    Date_Box = new QComboBox(this);
    Date_Box->setObjectName(QStringLiteral("Date_Box"));
    Date_Box->addItems(LoadFormStr(12001).split(u';'));
    Adr_Box = new QComboBox(this);
    Adr_Box->setObjectName(QStringLiteral("Adr_Box"));
    Adr_Box->addItems(LoadFormStr(12011).split(u';'));
    auto box = [this](const char* name, int caption) {
        auto* b = new QCheckBox(LoadFormStr(caption), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Int_Chk = box("Int_Chk", 11004);
    IncludSon = box("IncludSon", 11005);
    IsNull_Chk = box("IsNull_Chk", 11006);
    Prd_Chk = box("Prd_Chk", 11007);
    NoQenBox = box("NoQenBox", 11009);
    const RequestButtons bar = AddRequestButtons(
        this, {QStringLiteral("BtnF6"), QStringLiteral("BtnF7"), QStringLiteral("btnf4"), QStringLiteral("BtnEsc")},
        {LoadFormStr(13001), LoadFormStr(13002), LoadFormStr(15000), LoadFormStr(13003)}, [this] { preview(); },
        [this] { print(); }, [this] { mail(); });
    BtnF6 = bar.preview, BtnF7 = bar.print, btnf4 = bar.mail, BtnEsc = bar.close;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LoadFormStr(11010), this));
    layout->addWidget(panel);
    layout->addWidget(new QLabel(LoadFormStr(11001), this));
    auto* options = new QGridLayout;
    options->addWidget(new QLabel(LoadFormStr(11002), this), 0, 0);
    options->addWidget(Date_Box, 0, 1);
    options->addWidget(new QLabel(LoadFormStr(11003), this), 0, 2);
    options->addWidget(Adr_Box, 0, 3);
    int n = 0;
    // Places the boxes two to a row below the combo boxes, each spanning two grid columns. The
    // fourth box has n = 3, so it lands in row 1 + 3 / 2 = 2 and column (3 % 2) * 2 = 2.
    for (QCheckBox* b : {Int_Chk, IncludSon, IsNull_Chk, Prd_Chk, NoQenBox}) options->addWidget(b, 1 + n / 2, (n % 2) * 2, 1, 2), ++n;
    layout->addLayout(options);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BtnF6, BtnF7, btnf4, BtnEsc}) buttons->addWidget(b);
    layout->addLayout(buttons);

    // Connected below to the range edits, combo boxes and check boxes, so a changed condition
    // makes the next mail() build again instead of sending tables for the old one.
    auto changed = [this] {
        if (!filling_) prepared_ = false;
    };
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_CUST, E_CUST, B_SAL, E_SAL, B_DEP, E_DEP})
        connect(e, &QLineEdit::textChanged, this, changed);
    for (QComboBox* c : {Date_Box, Adr_Box}) connect(c, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox* b : {Int_Chk, IncludSon, IsNull_Chk, Prd_Chk, NoQenBox}) connect(b, &QCheckBox::toggled, this, changed);

    progress_ = new MProgressForm(ctx, this);
    progress_->setCaption(LoadFormStr(14001));
    statement_.progress = ProgressOf(progress_, LoadFormStr(14002));
    print_ = new MPrintWindow(ctx, this);
    print_->caption = LoadFormStr(10000);
    // Kept as a replaceable function so that a caller can send a built statement elsewhere without
    // touching run().
    output = [](MPrintWindow& p, bool toPrinter) { return toPrinter ? p.print() : p.preview(); };
    // The change signals are already connected at this point, so loading the options would
    // otherwise count as edits.
    filling_ = true;
    LoadOptions();
    filling_ = false;
}

TQenALBForm::~TQenALBForm() = default;

QString TQenALBForm::section() const { return ctx_.record.CompNo + QStringLiteral("_QenALB"); }

void TQenALBForm::LoadOptions() {
    const MIniFile& ini = IniFile();
    const QString s = section();
    // Text that is not a number becomes 0 through toInt(), and an index outside the list also
    // falls back to 0: with three entries, a stored 5 selects the first.
    auto index = [&](QComboBox* c, const char* key) {
        const int i = ini.ReadString(s, QLatin1String(key)).toInt();
        c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0);
    };
    index(Date_Box, "Date_Box");
    index(Adr_Box, "Adr_Box");
    // The second value applies when the INI file has no entry, so Int_Chk, Prd_Chk and NoQenBox
    // start ticked. A stored value other than an exact T clears the box.
    const std::pair<QCheckBox*, const char*> boxes[] = {
        {Int_Chk, "T"}, {IsNull_Chk, ""}, {IncludSon, ""}, {Prd_Chk, "T"}, {NoQenBox, "T"}};
    for (const auto& [b, fallback] : boxes)
        b->setChecked(ini.ReadString(s, b->objectName(), QLatin1String(fallback)) == u"T");
}

void TQenALBForm::SaveOptions() {
    MIniFile& ini = IniFile();
    const QString s = section();
    ini.WriteString(s, QStringLiteral("Date_Box"), QString::number(Date_Box->currentIndex()));
    ini.WriteString(s, QStringLiteral("Adr_Box"), QString::number(Adr_Box->currentIndex()));
    for (QCheckBox* b : {Int_Chk, IsNull_Chk, IncludSon, Prd_Chk, NoQenBox})
        ini.WriteString(s, b->objectName(), b->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
}

// Returns true when the tables are complete and the print window has been loaded with them. It
// leaves prepared_ to run().
bool TQenALBForm::build() {
    QenReceivableStatement& r = statement_;
    r.fromDate = B_DD->text(), r.toDate = E_DD->text();
    r.fromCust = B_CUST->text().trimmed(), r.toCust = E_CUST->text().trimmed();
    r.fromSal = B_SAL->text().trimmed(), r.toSal = E_SAL->text().trimmed();
    r.fromDep = B_DEP->text().trimmed(), r.toDep = E_DEP->text().trimmed();
    r.dateItem = Date_Box->currentIndex(), r.addressItem = Adr_Box->currentIndex();
    r.earlierItems = Int_Chk->isChecked(), r.includeSons = IncludSon->isChecked(), r.closedItems = IsNull_Chk->isChecked();
    r.products = Prd_Chk->isChecked(), r.leaveOutEmpty = NoQenBox->isChecked();
    try {
        // On true, the conditions held by statement_ go back into the edits, so the screen shows
        // the ranges the build uses. This has to come before Build(), while filling_ keeps the
        // setText() signals from clearing prepared_.
        if (r.PrepareConditions()) {
            filling_ = true;
            B_DD->setText(r.fromDate), E_DD->setText(r.toDate);
            B_CUST->setText(r.fromCust), E_CUST->setText(r.toCust), B_SAL->setText(r.fromSal), E_SAL->setText(r.toSal);
            B_DEP->setText(r.fromDep), E_DEP->setText(r.toDep);
            filling_ = false;
        }
        const bool done = r.Build(head_, body_);
        progress_->hide();
        if (!done) return false;
    } catch (const std::exception& e) {
        // An exception may leave the write-back halfway. If filling_ stayed true, later edits
        // would no longer clear prepared_.
        filling_ = false;
        progress_->hide();
        MessageDlg(QString::fromUtf8(e.what()), MsgDlgType::Warning, mbOK);
        return false;
    }
    // A build that returned false or threw never gets here, so the saved options and the print
    // window's earlier layout and data stay as they were.
    SaveOptions();
    print_->setLayout(StatementLayout(ctx_));
    print_->data = StatementData(ctx_, head_, body_);
    return true;
}

// Builds on each call, even when prepared_ is already true. The flag is set before the output, so
// mail() can reuse the tables even if the preview or print returns false.
bool TQenALBForm::run(bool toPrinter) {
    if (!build()) return false;
    prepared_ = true;
    return output(*print_, toPrinter);
}

// Ignores the result of build() and judges by the state left behind: statement_ must report a
// finished build and head_ must hold at least one record.
bool TQenALBForm::mail() {
    if (!prepared_) build();
    if (!statement_.built() || head_.recordCount() == 0) {
        MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 19012), MsgDlgType::Information, mbOK);
        return false;
    }
    SaveOptions();
    Tqenalbmform window(ctx_, this);
    // The mail window gets pointers to tables owned by this form, which outlive the local window.
    window.SetMailSource(QStringLiteral("QENALB1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head_, &body_);
    window.showModal();
    return true;
}

// Function keys go through click(), so a disabled button also ignores its key. Enter moves to the
// next field instead of starting an action.
void TQenALBForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F4: btnf4->click(); return;
    case Qt::Key_F6: BtnF6->click(); return;
    case Qt::Key_F7: BtnF7->click(); return;
    case Qt::Key_Escape: BtnEsc->click(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: MForm::keyPressEvent(e);
    }
}

}  // namespace qen
