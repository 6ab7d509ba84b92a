/*
 * Lets the user tick rows of a list that belongs to the caller and reports whether the ticked rows
 * are to be taken. The form keeps a reference to the table, so ticks go straight into it and
 * nothing here undoes them on a cancel; the caller has to look at the result first. F8, Esc, the
 * buttons and the window's close box all end in a modal result, which ShowModal passes back.
 */
#include "receipts/ui/CandidateTickForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "MMemDBGrid.h"
#include "Prompt.h"
#include "receipts/CandidateList.h"

namespace qen {

TCandidateTickForm::TCandidateTickForm(CompanyContext& ctx, MMemTable& list, QWidget* owner)
    : MForm(ctx, owner), list_(list) {
    FormRcID = QStringLiteral("QENAA");
    setObjectName(QStringLiteral("TCandidateTickForm"));
    setWindowFlags(windowFlags() | Qt::Dialog);
    setWindowTitle(LoadFormStr(19100));
    MGroupBox1 = new QGroupBox(LoadFormStr(19120), this);
    MGroupBox1->setCheckable(true);
    MGroupBox1->setChecked(false);
    Grid = new MMemDBGrid(MGroupBox1);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->canAppend = false;
    Grid->canDelete = false;
    Grid->setReadOnly(true);
    Grid->setDataSet(&list_);
    Grid->setToolTip(LoadFormStr(19121));
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    auto* box = new QVBoxLayout(MGroupBox1);
    box->addWidget(Grid);
    F8Btn = new QPushButton(LoadFormStr(17003), this);
    ExitBtn = new QPushButton(LoadFormStr(17004), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(F8Btn);
    buttons->addWidget(ExitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MGroupBox1);
    layout->addLayout(buttons);
    resize(720, 420);
    // A group box disables its contents while unchecked; single rows stay tickable.
    connect(MGroupBox1, &QGroupBox::toggled, this, [this](bool on) {
        Grid->setEnabled(true);
        tickAll(on);
    });
    // The box was unchecked before its toggled signal was connected, so the handler has not run
    // yet and the grid needs enabling once by hand.
    Grid->setEnabled(true);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { toggleRow(i.row()); });
    connect(F8Btn, &QPushButton::clicked, this, &TCandidateTickForm::F8BtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TCandidateTickForm::ExitBtnClick);
}

void TCandidateTickForm::toggleRow(int row) {
    if (list_.isEmpty()) return;
    ToggleCandidate(list_, row);
}

void TCandidateTickForm::tickAll(bool on) { TickAllCandidates(list_, on); }

void TCandidateTickForm::F8BtnClick() {
    // Without a tick the hint is shown and the window stays open, so mrOK means that at least one
    // row is ticked.
    if (!AnyCandidateTicked(list_)) {
        MessageDlg(LoadFormStr(19121), MsgDlgType::Information, mbOK);
        Grid->setFocus();
        return;
    }
    setModalResult(mrOK);
}

void TCandidateTickForm::ExitBtnClick() { setModalResult(mrCancel); }

int TCandidateTickForm::ShowModal() {
    // Cleared before each run, because closeEvent reads 0 as "nothing chosen yet".
    ModalResult = 0;
    return runModal(Grid);
}

void TCandidateTickForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8) return F8BtnClick();
    if (e->key() == Qt::Key_Escape) return ExitBtnClick();
    MForm::keyPressEvent(e);
}

void TCandidateTickForm::closeEvent(QCloseEvent* e) {
    // The title bar's close box leaves the result at 0 and counts as a cancel; a result set
    // earlier is kept.
    if (ModalResult == 0) ExitBtnClick();
    MForm::closeEvent(e);
}

bool RunCandidateTickList(CompanyContext& ctx, MMemTable& list, QWidget* owner) {
    TCandidateTickForm form(ctx, list, owner);
    return form.ShowModal() == mrOK;
}

}  // namespace qen
