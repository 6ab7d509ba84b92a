/*
 * Lets the user choose a customer range and one option, then runs a rebuild over it through
 * ArpRebuild, either by hand or as a batch job. A host's messages reach event() first and set
 * batchMode_ and runParam_; start(), queued by the first show, reads them and either waits for the
 * user, loads the stored range for set-up, or goes straight into SaveBtnClick. Set-up runs
 * nothing: ExitBtnClick stores the range under the job's key instead. The last run's outcome stays
 * in lastResult and becomes the modal result on closing.
 */
#include "balances/ui/QenAK.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Busy.h"
#include "Language.h"
#include "MProgressForm.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/JobSettings.h"

namespace qen {

TQenAkForm::TQenAkForm(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent) {
    FormRcID = QStringLiteral("QENAK");
    setObjectName(QStringLiteral("TQenAkForm"));
    setWindowTitle(LoadFormStr(10000));
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(LoadFormStr(13004));
        return e;
    };
    F_Cus_No_Edit = edit("F_Cus_No_Edit");
    E_Cus_No_Edit = edit("E_Cus_No_Edit");
    auto* cusWin = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("CUST"), QStringLiteral("CUS_NO"), QStringLiteral("SNM"), this);
    cusWin->setObjectName(QStringLiteral("Cus_Win"));
    cusWin->caption = LoadFormStr(13001);
    cusWin->columnCaptions = {LoadFormStr(13003), LoadFormStr(13002)};
    cusWin->searchCaption = LoadFormStr(13003);
    // One lookup serves both edits and offers only customers whose END_DD is empty.
    cusWin->condition = Sql(QStringLiteral("(END_DD IS NULL)"));
    cusWin->allowAdd = cusWin->allowEdit = cusWin->allowDelete = false;
    cusWin->attachTo(F_Cus_No_Edit);
    cusWin->attachTo(E_Cus_No_Edit);

    const auto box = [this](const char* name, int caption) {
        auto* b = new QCheckBox(LoadFormStr(caption), this);
        b->setObjectName(QLatin1String(name));
        // clicked, unlike toggled, is not emitted by setChecked, so clearing the other boxes in
        // optionClicked does not come back here.
        connect(b, &QCheckBox::clicked, this, [this, b] { optionClicked(b); });
        return b;
    };
    MCheckBox1 = box("MCheckBox1", 11009);
    MCheckBox2 = box("MCheckBox2", 11010);
    MCheckBox3 = box("MCheckBox3", 11012);
    MCheckBox4 = box("MCheckBox4", 11014);
    MCheckBox5 = box("MCheckBox5", 11100);
    SaveBtn = new QPushButton(LoadFormStr(12001), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    ExitBtn = new QPushButton(LoadFormStr(12002), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    connect(SaveBtn, &QPushButton::clicked, this, &TQenAkForm::SaveBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TQenAkForm::ExitBtnClick);

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(LoadFormStr(11002), this));
    range->addWidget(F_Cus_No_Edit);
    range->addWidget(new QLabel(QStringLiteral("---"), this));
    range->addWidget(E_Cus_No_Edit);
    auto* note = new QGroupBox(LoadFormStr(11004), this);
    auto* noteText = new QVBoxLayout(note);
    noteText->addWidget(new QLabel(LoadFormStr(11005), note));
    auto* second = new QLabel(LoadFormStr(11006) + LoadFormStr(11007) + LoadFormStr(11008), note);
    second->setWordWrap(true);
    noteText->addWidget(second);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(ExitBtn);
    auto* v = new QVBoxLayout(this);
    v->addLayout(range);
    for (QCheckBox* b : {MCheckBox1, MCheckBox2, MCheckBox3, MCheckBox4, MCheckBox5}) v->addWidget(b);
    v->addLayout(buttons);
    v->addWidget(note);
    resize(380, 340);

    progress_ = new MProgressForm(ctx, this);
    progress_->setCaption(LoadFormStr(14001));
    progress_->setCancelVisible(false);
}

void TQenAkForm::optionClicked(QCheckBox* box) {
    // At most one option at a time.
    for (QCheckBox* b : {MCheckBox1, MCheckBox2, MCheckBox3, MCheckBox4, MCheckBox5})
        if (b != box && b->isChecked()) b->setChecked(false);
}

bool TQenAkForm::event(QEvent* e) {
    if (e->type() == QenMessageEvent::eventType()) {
        auto* m = static_cast<QenMessageEvent*>(e);
        if (m->message() == WM_QUERYBATCHINFO) {
            // The host's text names the job and joins the caption; the answer is the key of the
            // job's stored range.
            jobName_ = m->text();
            setWindowTitle(windowTitle() + m->text());
            batchMode_ = m->wParam;
            // storedRange and storeRange use the same QENAK and jobKey(), so the reply must stay
            // in step with them.
            m->reply = QStringLiteral("QENAK") + QChar(1) + u'0' + QChar(2) + jobKey();
            return true;
        }
        if (m->message() == WM_OPENWITHPARAM) {
            bool ok = false;
            const int v = m->text().left(255).trimmed().toInt(&ok);
            // Text that is no number leaves runParam_ as it was.
            if (ok) runParam_ = v;
            return true;
        }
    }
    return MForm::event(e);
}

void TQenAkForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    // A dialog hidden and shown again gets another show event; start() must run only for the
    // first.
    if (started_) return;
    started_ = true;
    // After the host's messages queued before the dialog showed.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

// Outcomes: runParam_ 2 loads the stored range and runs; a nonzero batchMode_ without it loads the
// range and waits; runParam_ 1 alone runs with the edits as they are; anything else leaves the
// form to the user.
void TQenAkForm::start() {
    if (batchMode_ != 0 || runParam_ == 2) {
        SaveBtn->setEnabled(false);
        if (const auto stored = storedRange()) {
            // A text without ";" is the last code alone.
            const bool both = stored->contains(u';');
            // "C001;C099" fills both edits; "C099" leaves the first blank and fills the second.
            F_Cus_No_Edit->setText(both ? stored->section(u';', 0, 0) : QString());
            E_Cus_No_Edit->setText(both ? stored->section(u';', 1).left(255) : *stored);
        }
        if (runParam_ != 2) return;  // set-up: the user sets the range to store
    } else if (runParam_ != 1) {
        return;
    }
    // Any nonzero mode skips the questions and closes the form after a full rebuild, even a failed
    // one; 2 rather than 1 keeps ExitBtnClick from storing the range again.
    batchMode_ = 2;
    // Must come before the call, as SaveBtnClick returns at once while the button is disabled.
    SaveBtn->setEnabled(true);
    SaveBtnClick();
}

void TQenAkForm::SaveBtnClick() {
    // F8 calls this method directly, so disabling the button alone would not stop it.
    if (!SaveBtn->isEnabled()) return;  // the set-up of a job runs nothing
    if (batchMode_ == 0) {
        if (MessageDlg(LoadFormResourceStr(ctx(), QStringLiteral("COMMON"), 19005), MsgDlgType::Information, mbYes | mbNo) != mbYes ||
            MessageDlg(LoadFormStr(19001), MsgDlgType::Information, mbYes | mbNo) != mbYes) {
            F_Cus_No_Edit->setFocus();
            return;
        }
    }
    // A reversed range is put in order.
    if (!F_Cus_No_Edit->text().isEmpty() && !E_Cus_No_Edit->text().isEmpty() && F_Cus_No_Edit->text() > E_Cus_No_Edit->text()) {
        // "C900" to "C100" becomes "C100" to "C900". Blank ends are left out of the test because
        // any code sorts after an empty text: "C100" to blank would otherwise turn into blank to
        // "C100".
        const QString first = E_Cus_No_Edit->text();
        E_Cus_No_Edit->setText(F_Cus_No_Edit->text());
        F_Cus_No_Edit->setText(first);
    }
    ArpRebuild rebuild(ctx());
    rebuild.range = {F_Cus_No_Edit->text().trimmed(), E_Cus_No_Edit->text().trimmed()};
    rebuild.quiet = batchMode_ != 0;
    const auto single = [&](bool (ArpRebuild::*op)(), int done) {
        bool ok;
        {
            BusyCursor busy;
            ok = (rebuild.*op)();
        }
        lastResult = ok;
        if (ok) MessageDlg(LoadFormStr(done), MsgDlgType::Information, mbOK);
        F_Cus_No_Edit->setFocus();
    };
    // Boxes 2 to 4 each replace the rebuild with a single operation and leave the form open; boxes
    // 1 and 5 only set switches of the full rebuild below.
    if (MCheckBox2->isChecked()) return single(&ArpRebuild::renumberExpenseItems, 11011);
    if (MCheckBox3->isChecked()) return single(&ArpRebuild::copyPaymentTerms, 11013);
    if (MCheckBox4->isChecked()) return single(&ArpRebuild::deleteOrphanSummaries, 11015);

    rebuild.advances = MCheckBox1->isChecked();
    rebuild.credit = MCheckBox5->isChecked();
    const QString prefix = LoadFormStr(14002);
    // Capturing this is sound because rebuild is local and ends before the form does.
    rebuild.progress = [this, prefix](int step, int steps) {
        progress_->setMaximum(steps);
        progress_->setPosition(step);
        progress_->setText(prefix + QString::number(step) + u'/' + QString::number(steps));
    };
    progress_->setPosition(0);
    progress_->show();
    {
        BusyCursor busy;
        lastResult = rebuild.run();
    }
    progress_->hide();
    if (*lastResult && batchMode_ == 0) MessageDlg(LoadFormStr(15001), MsgDlgType::Information, mbOK);
    // By hand, a failed run keeps the form open; in a batch it closes, and the host gets mrCancel.
    if (*lastResult || batchMode_ != 0) {
        ExitBtnClick();
        return;
    }
    // A failure was shown; the range stays for another try.
    F_Cus_No_Edit->setFocus();
}

void TQenAkForm::ExitBtnClick() {
    // In set-up, a range that could not be stored keeps the form open.
    if (batchMode_ == 1 && !storeRange()) return;
    // No run at all counts as cancelled; after several runs the last one decides.
    setModalResult(lastResult.value_or(false) ? mrOK : mrCancel);
    close();
}

void TQenAkForm::keyPressEvent(QKeyEvent* e) {
    // Escape takes the exit button's path, so in set-up it stores the range too.
    if (e->key() == Qt::Key_Escape) return ExitBtnClick();
    if (e->key() == Qt::Key_F8) return SaveBtnClick();
    MForm::keyPressEvent(e);
}

std::optional<QString> TQenAkForm::storedRange() const { return StoredJobText(ctx(), FormRcID, jobKey()); }

bool TQenAkForm::storeRange() {
    // The ";" is written even when an end is blank, so start() can tell which end a lone code
    // belongs to: "C001;" is a first code, ";C099" a last one.
    return StoreJobText(ctx(), FormRcID, jobKey(), F_Cus_No_Edit->text() + u';' + E_Cus_No_Edit->text());
}

}  // namespace qen
