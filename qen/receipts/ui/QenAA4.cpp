/*
 * Lets the user edit the conditions of an OpenItemFilter and run it. The dialog keeps no copy of
 * the conditions: loadConditions() puts them into the controls, saveConditions() writes them back,
 * and confirm() saves, runs the filter and loads them again. enableEdits() ties each group of
 * edits to its check box and to the category lock of the filter. The conditions live in the
 * filter, so they outlast the dialog.
 */
#include "receipts/ui/QenAA4.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "Database.h"
#include "Edits.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"
#include "receipts/OpenItemFilter.h"

namespace qen {

namespace {
QString text(const CompanyContext& ctx, int n) { return LoadFormStr(ctx, QStringLiteral("ORVECA"), n); }

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
}  // namespace

// Builds one grid row per condition: the check box in column 0 and its edits in columns 1 to 3.
// The filter is held by reference and must outlive the dialog.
TQenAA4Form::TQenAA4Form(CompanyContext& ctx, OpenItemFilter& filter, QWidget* parent)
    : QDialog(parent), ctx_(ctx), filter_(filter) {
    setObjectName(QStringLiteral("TQenAA4Form"));
    setWindowTitle(text(ctx, 13011));
    auto* grid = new QGridLayout;

    MLabel2 = new QLabel(this);
    Cus_NoEdit = edit(this, "Cus_NoEdit");
    Cus_NoEdit->setReadOnly(true);
    Cus_NoLbl = new QLabel(this);
    Cus_NoLbl->setObjectName(QStringLiteral("Cus_NoLbl"));
    grid->addWidget(MLabel2, 0, 0);
    grid->addWidget(Cus_NoEdit, 0, 1);
    grid->addWidget(Cus_NoLbl, 0, 2, 1, 2);

    // Every toggle runs enableEdits(), which uses all the check boxes and edits. No box may
    // therefore be ticked before the last control exists; loadConditions() at the end of the
    // constructor is the first to do so.
    const auto box = [&](const char* name, int number, int row) {
        auto* c = new QCheckBox(text(ctx, number), this);
        c->setObjectName(QString::fromLatin1(name));
        grid->addWidget(c, row, 0);
        connect(c, &QCheckBox::toggled, this, &TQenAA4Form::enableEdits);
        return c;
    };
    const auto range = [&](QWidget* from, QWidget* to, int row) {
        grid->addWidget(from, row, 1);
        grid->addWidget(new QLabel(text(ctx, 13024), this), row, 2, Qt::AlignCenter);
        grid->addWidget(to, row, 3);
    };
    // The position in the list is the stored value: loadConditions() and saveConditions() cast
    // between the index and TextMatch. The three texts must keep the order of that enum.
    const auto modes = [&](const char* name) {
        auto* m = new QComboBox(this);
        m->setObjectName(QString::fromLatin1(name));
        for (int n : {17001, 17002, 17003}) m->addItem(text(ctx, n));
        return m;
    };

    Chk1 = box("Chk1", 10401, 1);
    BPrd_No = edit(this, "BPrd_No");
    EPrd_No = edit(this, "EPrd_No");
    range(BPrd_No, EPrd_No, 1);
    Chk2 = box("Chk2", 10402, 2);
    Prd_NameBox = modes("Prd_NameBox");
    BName = edit(this, "BName");
    grid->addWidget(Prd_NameBox, 2, 1);
    grid->addWidget(BName, 2, 2, 1, 2);
    Chk3 = box("Chk3", 10405, 3);
    Prd_SPCBox = modes("Prd_SPCBox");
    BSPC = edit(this, "BSPC");
    grid->addWidget(Prd_SPCBox, 3, 1);
    grid->addWidget(BSPC, 3, 2, 1, 2);
    Chk4 = box("Chk4", 10404, 4);
    BIdx = edit(this, "BIdx");
    EIdx = edit(this, "EIdx");
    range(BIdx, EIdx, 4);
    Chk5 = box("Chk5", 13014, 5);
    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    range(B_DD, E_DD, 5);

    const QString orv = ctx.orvDataName();
    // Each edit gets a lookup window of its own, owned by the dialog.
    for (QLineEdit* e : {BPrd_No, EPrd_No}) {
        auto* w = new MQueryWindow(ctx, orv, QStringLiteral("PRDT"), QStringLiteral("PRD_NO"), QStringLiteral("NAME"), this);
        w->attachTo(e);
    }
    for (QLineEdit* e : {BIdx, EIdx}) {
        auto* w = new MQueryWindow(ctx, orv, QStringLiteral("INDX"), QStringLiteral("IDX_NO"), QStringLiteral("NAME"), this);
        w->attachTo(e);
    }

    auto* ok = new QPushButton(text(ctx, 13021), this);
    ok->setObjectName(QStringLiteral("F8Btn"));
    auto* cancel = new QPushButton(text(ctx, 13022), this);
    cancel->setObjectName(QStringLiteral("ExitBtn"));
    connect(ok, &QPushButton::clicked, this, &TQenAA4Form::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    loadConditions();
}

// Runs at construction, at each show and after a run, so the controls follow whatever the filter
// holds at that moment.
void TQenAA4Form::loadConditions() {
    const OpenItemConditions& c = filter_.conditions;
    Chk1->setChecked(c.productRange);
    BPrd_No->setText(c.fromProduct);
    EPrd_No->setText(c.toProduct);
    Chk2->setChecked(c.productName);
    BName->setText(c.name);
    Prd_NameBox->setCurrentIndex(int(c.nameMode));
    Chk3->setChecked(c.productModel);
    BSPC->setText(c.model);
    Prd_SPCBox->setCurrentIndex(int(c.modelMode));
    Chk4->setChecked(c.categoryRange);
    BIdx->setText(c.fromCategory);
    EIdx->setText(c.toCategory);
    Chk5->setChecked(c.dateRange);
    B_DD->setDate(c.fromDate);
    E_DD->setDate(c.toDate);
    // Needed even though toggled is connected: setChecked() sends no signal when the state stays
    // the same, and the category lock may have changed meanwhile.
    enableEdits();
}

// Values of unticked conditions are stored as well, so their text is still there when the box is
// ticked later. Product and category numbers are trimmed, while the name and model texts keep
// their blanks as typed.
void TQenAA4Form::saveConditions() {
    OpenItemConditions& c = filter_.conditions;
    c.productRange = Chk1->isChecked();
    c.fromProduct = BPrd_No->text().trimmed();
    c.toProduct = EPrd_No->text().trimmed();
    c.productName = Chk2->isChecked();
    c.name = BName->text();
    c.nameMode = TextMatch(Prd_NameBox->currentIndex());
    c.productModel = Chk3->isChecked();
    c.model = BSPC->text();
    c.modelMode = TextMatch(Prd_SPCBox->currentIndex());
    c.categoryRange = Chk4->isChecked();
    c.fromCategory = BIdx->text().trimmed();
    c.toCategory = EIdx->text().trimmed();
    c.dateRange = Chk5->isChecked();
    c.fromDate = B_DD->date();
    c.toDate = E_DD->date();
}

// A locked category freezes the first four conditions and leaves only the date range open to
// change.
void TQenAA4Form::enableEdits() {
    const bool locked = filter_.categoryLocked();
    for (QCheckBox* c : {Chk1, Chk2, Chk3, Chk4}) c->setEnabled(!locked);
    // Both states count: with the category locked and Chk1 ticked, the box still shows its tick,
    // but BPrd_No and EPrd_No are disabled because the box is.
    const auto follow = [](QCheckBox* box, std::initializer_list<QWidget*> edits) {
        for (QWidget* w : edits) w->setEnabled(box->isEnabled() && box->isChecked());
    };
    follow(Chk1, {BPrd_No, EPrd_No});
    follow(Chk2, {BName, Prd_NameBox});
    follow(Chk3, {BSPC, Prd_SPCBox});
    follow(Chk4, {BIdx, EIdx});
    follow(Chk5, {B_DD, E_DD});
}

// The party is read from the filter settings at each show, so one dialog can serve several parties
// in turn. The caption in MLabel2 is not touched here.
void TQenAA4Form::showEvent(QShowEvent* e) {
    Cus_NoEdit->setText(filter_.settings.party);
    Cus_NoLbl->setText(
        LookupName(ctx_, sharedTables(ctx_).table(QStringLiteral("CUST")), filter_.settings.party, QStringLiteral("SNM")));
    loadConditions();
    QDialog::showEvent(e);
}

// The dates are checked only when their condition is ticked, and before anything is saved: an
// unreadable date leaves the filter unchanged and the dialog open. The caption of the check box is
// passed along to name the condition.
void TQenAA4Form::confirm() {
    if (Chk5->isChecked())
        for (MDateEdit* d : {B_DD, E_DD})
            if (QDate date; !d->readDate(Chk5->text(), &date)) return;
    saveConditions();
    try {
        // The run works on the conditions in the filter, so saveConditions() has to come first.
        const bool ran = filter_.run();
        loadConditions();  // swapped ranges show as they were used
        if (ran)
            accept();
        else
            reject();
    } catch (const DbError& e) {
        // A database error leaves the dialog open for another try. The conditions saved before the
        // run stay in the filter.
        MessageDlg(e.userText(ctx_.language()), MsgDlgType::Error, mbOK);
    }
}

// Only F8 is handled here; Esc reaches QDialog, which rejects the dialog.
void TQenAA4Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8) {
        confirm();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace qen
