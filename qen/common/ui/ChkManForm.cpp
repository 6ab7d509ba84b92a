/*
 * Shows who made and approved a bill, and when, in a modal dialog that can lead on to the source
 * bill. ShowBillOtherInfo reads the details from the tool bar's head and passes them to showInfo,
 * which keeps a copy for openSource to work out the program and bill from. One dialog is kept
 * between calls in a file-level pointer, so showInfo must refill the labels for each bill.
 */
#include "common/ui/ChkManForm.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "Calendar.h"
#include "Language.h"
#include "common/Launching.h"
#include "MHBKey.h"
#include "SqlDataSets.h"

namespace qen {

namespace {
// The owner deletes the dialog as its child; the guarded pointer then turns null and the next call
// makes a new one.
QPointer<TChk_ManForm> g_form;
QString text(const CompanyContext& ctx, int n) { return LoadFormStr(ctx, QStringLiteral("CHK_MAN"), n); }
}  // namespace

TChk_ManForm::TChk_ManForm(CompanyContext& ctx, QWidget* owner) : QDialog(owner), ctx_(ctx) {
    setObjectName(QStringLiteral("TChk_ManForm"));
    setWindowTitle(text(ctx, 11001));
    Usr_Lbl = new QLabel(this);
    Chk_ManBtn = new QLabel(this);
    Cls_Date_Lbl = new QLabel(this);
    Prt_Sw_Lbl = new QLabel(this);
    Bil_No_Lbl = new QPushButton(this);
    Bil_No_Lbl->setFlat(true);
    Bil_No_Lbl->setCursor(Qt::PointingHandCursor);
    MLabel2 = new QLabel(text(ctx, 12002), this);
    ExitBtn = new QPushButton(text(ctx, 12003), this);
    auto* form = new QFormLayout(this);
    form->addRow(text(ctx, 11002), Usr_Lbl);
    form->addRow(text(ctx, 11003), Chk_ManBtn);
    form->addRow(text(ctx, 11004), Cls_Date_Lbl);
    form->addRow(text(ctx, 11005), Prt_Sw_Lbl);
    form->addRow(MLabel2, Bil_No_Lbl);
    form->addRow(ExitBtn);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Bil_No_Lbl, &QPushButton::clicked, this, &TChk_ManForm::openSource);
}

TChk_ManForm::~TChk_ManForm() = default;

void TChk_ManForm::showInfo(const BillOtherInfo& info) {
    info_ = info;
    Usr_Lbl->setText(info.maker);
    Chk_ManBtn->setText(info.approver);
    Cls_Date_Lbl->setText(info.approvedAt.isValid() ? R_ChinaToTWData(ctx_, info.approvedAt.date()) : QString());
    Prt_Sw_Lbl->setText(info.printMark);
    Bil_No_Lbl->setText(info.sourceNo);
    Bil_No_Lbl->setVisible(info.showSource);
    MLabel2->setVisible(info.showSource);
}

void TChk_ManForm::openSource() {
    const auto target = SourceBillToOpen(ctx_, info_);
    if (!target) return;
    // Accepting first hides the modal dialog, so it no longer blocks a window the program may
    // open.
    accept();
    RunMenuProgram(ctx_, target->first, target->second);
}

void ShowBillOtherInfo(CompanyContext& ctx, QWidget* owner, MHBKey& hbKey, const QString& sourceNoField,
                       const QString& sourceText) {
    // The dialog holds a reference to its company, so one made for another company is deleted, not
    // reused.
    if (g_form && &g_form->ctx() != &ctx) delete g_form.data();
    if (!g_form) g_form = new TChk_ManForm(ctx, owner);
    if (hbKey.head) g_form->showInfo(GetBillOtherInfo(ctx, *hbKey.head, sourceNoField, sourceText));
    g_form->exec();
    g_form->hide();
}

TChk_ManForm* CurrentChkManForm() { return g_form; }

}  // namespace qen
