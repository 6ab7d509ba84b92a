/*
 * Takes a first and a last year-month and runs the rebuild of the account totals over them, for a
 * user or unattended. The host's messages reach event(), which keeps a batch mode and a run
 * parameter; the first show queues start(), which decides from these two whether to wait for input
 * or run at once. Both ways meet in SaveBtnClick(), which asks and reports only while batchMode_
 * is 0. The window caption is the key under which a range is stored and found again, so it must be
 * complete before start() or ExitBtnClick() uses it.
 */
#include "bank/ui/QenDJ.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Busy.h"
#include "Edits.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"

namespace qen {

TQenDJForm::TQenDJForm(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent), rebuild_(ctx) {
    FormRcID = QStringLiteral("QENDJ");
    FormName = QStringLiteral("UDC");
    setObjectName(QStringLiteral("TQenDJForm"));
    setWindowTitle(LoadFormStr(10000));
    F_YYMM_Edit = new MYEARSMONTHSEdit(ctx, this);
    F_YYMM_Edit->setObjectName(QStringLiteral("F_YYMM_Edit"));
    E_YYMM_Edit = new MYEARSMONTHSEdit(ctx, this);
    E_YYMM_Edit->setObjectName(QStringLiteral("E_YYMM_Edit"));
    SaveBtn = new QPushButton(LoadFormStr(11007), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    ExitBtn = new QPushButton(LoadFormStr(11008), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    connect(SaveBtn, &QPushButton::clicked, this, &TQenDJForm::SaveBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TQenDJForm::ExitBtnClick);

    auto* range = new QGridLayout;
    range->addWidget(new QLabel(LoadFormStr(11001), this), 0, 0);
    range->addWidget(F_YYMM_Edit, 0, 1);
    range->addWidget(new QLabel(LoadFormStr(11002), this), 1, 0);
    range->addWidget(E_YYMM_Edit, 1, 1);
    auto* note = new QGroupBox(LoadFormStr(11003), this);
    auto* noteText = new QVBoxLayout(note);
    for (int n : {11004, 11005, 11006}) {
        auto* l = new QLabel(LoadFormStr(n), note);
        l->setWordWrap(true);
        noteText->addWidget(l);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(ExitBtn);
    auto* v = new QVBoxLayout(this);
    v->addLayout(range);
    v->addWidget(note);
    v->addLayout(buttons);
    resize(420, 260);
}

bool TQenDJForm::event(QEvent* e) {
    // The cast below rests on this type test; a message number not handled here falls through to
    // MForm.
    if (e->type() == QenMessageEvent::eventType()) {
        auto* m = static_cast<QenMessageEvent*>(e);
        if (m->message() == WM_QUERYBATCHINFO) {
            // The host's text joins the caption; the answer names the dialog and its caption.
            setWindowTitle(windowTitle() + m->text());
            batchMode_ = m->wParam;
            // Built after the caption has grown, so the reply carries the host's text and matches
            // the key that storedRange() and storeRange() get later.
            m->reply = AccountTotalsRebuild::BatchInfoReply(windowTitle());
            return true;
        }
        if (m->message() == WM_OPENWITHPARAM) {
            // A short string: at most 255 characters; a text that is no number changes nothing.
            bool ok = false;
            const int v = m->text().left(255).trimmed().toInt(&ok);
            if (ok) runParam_ = v;
            return true;
        }
    }
    return MForm::event(e);
}

void TQenDJForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    // A dialog hidden and shown again gets another show event; the flag keeps an unattended run
    // from starting twice.
    if (started_) return;
    started_ = true;
    // After the host's messages queued before the dialog showed.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

namespace {
// The range is stored in Western years ("2025/02"), whatever the calendar it is shown in; a text
// that is no year-month is kept as typed.
QString storedText(const MYEARSMONTHSEdit* e) {
    return e->isEmpty() ? e->text() : QStringLiteral("%1/%2").arg(e->year(), 4, 10, QLatin1Char('0')).arg(e->month(), 2, 10, QLatin1Char('0'));
}
// Reverse of storedText(): "2025/02" splits into 2025 and 2 and is shown through YMToText(), while
// "2025/13" or a text without exactly one slash goes into the field unchanged.
void showStored(MYEARSMONTHSEdit* e, const QString& stored) {
    const QStringList p = stored.trimmed().split(u'/');
    bool yearOk = false, monthOk = false;
    const int y = p.size() == 2 ? p[0].toInt(&yearOk) : 0, m = p.size() == 2 ? p[1].toInt(&monthOk) : 0;
    if (yearOk && monthOk && y > 0 && m >= 1 && m <= 12) e->YMToText(y, m);
    else e->setText(stored);
}
}  // namespace

// With mode 0 and parameter 0 the dialog just waits for the user. Parameter 2 loads the stored
// range and runs; parameter 1 in mode 0 runs with what the fields already hold; a batch mode
// without parameter 2 only loads the range for editing.
void TQenDJForm::start() {
    if (batchMode_ != 0 || runParam_ == 2) {
        SaveBtn->setEnabled(false);
        if (const auto stored = rebuild_.storedRange(windowTitle())) {
            showStored(F_YYMM_Edit, stored->section(u';', 0, 0));
            // Takes everything after the first semicolon, cut to 100 characters: "2025/01;2025/03"
            // gives "2025/03".
            showStored(E_YYMM_Edit, stored->section(u';', 1).left(100));
        }
        if (runParam_ != 2) return;  // set-up: the user sets the range to store
    } else if (runParam_ != 1) {
        return;
    }
    // Non-zero silences the questions in SaveBtnClick(), and being other than 1 it keeps
    // ExitBtnClick() from storing the range.
    batchMode_ = 2;
    SaveBtnClick();
}

void TQenDJForm::SaveBtnClick() {
    // A month that cannot be read is no bound: the run would take every month, so it is refused.
    if (batchMode_ != 0 ? !F_YYMM_Edit->holdsYearMonth() || !E_YYMM_Edit->holdsYearMonth()
                        : !F_YYMM_Edit->readYearMonth(LoadFormStr(11001)) || !E_YYMM_Edit->readYearMonth(LoadFormStr(11002))) {
        if (batchMode_ != 0) {
            // Unattended, nobody can correct the month, so the refusal is recorded and the dialog
            // closes; with a user it stays open.
            lastResult = AccountTotalsRebuild::Result::Refused;
            finish();
        }
        return;
    }
    if (batchMode_ == 0) {
        // The second question comes only after Yes to the first, and any other answer to either
        // drops the run.
        if (MessageDlg(LoadFormResourceStr(ctx(), QStringLiteral("COMMON"), 19005), MsgDlgType::Confirmation, mbYes | mbNo) != mbYes ||
            MessageDlg(LoadFormStr(13003), MsgDlgType::Confirmation, mbYes | mbNo) != mbYes) {
            F_YYMM_Edit->setFocus();
            return;
        }
    }
    YearMonth from{F_YYMM_Edit->year(), F_YYMM_Edit->month()}, to{E_YYMM_Edit->year(), E_YYMM_Edit->month()};
    {
        // The block destroys the busy cursor object before a message box can open.
        BusyCursor busy;
        lastResult = rebuild_.run(from, to, batchMode_ != 0);
    }
    if (*lastResult == AccountTotalsRebuild::Result::Refused && batchMode_ == 0) {
        F_YYMM_Edit->setFocus();
        return;
    }
    if (*lastResult == AccountTotalsRebuild::Result::Done && batchMode_ == 0)
        MessageDlg(LoadFormStr(14001), MsgDlgType::Information, mbOK);
    finish();
}

// The modal result is mrOK even for a refused unattended run, so the outcome has to be read from
// lastResult.
void TQenDJForm::finish() {
    // The dialog closes after every run; an unattended one without storing its range.
    setModalResult(mrOK);
    close();
}

void TQenDJForm::ExitBtnClick() {
    // Only set-up mode stores the range, joined by the semicolon that start() splits at; if
    // storing fails, the dialog stays open.
    if (batchMode_ == 1 && !rebuild_.storeRange(windowTitle(), storedText(F_YYMM_Edit) + u';' + storedText(E_YYMM_Edit))) return;
    setModalResult(mrCancel);
    close();
}

void TQenDJForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return ExitBtnClick();
    if (e->key() == Qt::Key_F8) return SaveBtnClick();
    MForm::keyPressEvent(e);
}

}  // namespace qen
