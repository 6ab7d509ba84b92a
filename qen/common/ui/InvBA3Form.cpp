/*
 * Lists bill numbers of one kind in a dialog and opens the one chosen as a menu program. A caller
 * gets the kept dialog from instance(), sets billKind and fills the list with setBills before
 * showing it; showing selects the first row. OK, F8 and a double click all end in confirm(), which
 * reads the current row and billKind.
 */
#include "common/ui/InvBA3Form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Language.h"
#include "common/Launching.h"

namespace qen {

namespace {
QPointer<TInvBA3Form> g_instance;
QString text(const CompanyContext& ctx, int n) { return LoadFormStr(ctx, QStringLiteral("INVBA"), n); }
}  // namespace

TInvBA3Form::TInvBA3Form(CompanyContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TInvBA3Form"));
    auto* box = new QGroupBox(text(ctx, 10018), this);
    ListBox = new QListWidget(box);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setIconSize(QSize(16, 16));
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(ListBox);
    auto* ok = new QPushButton(text(ctx, 10019), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto* cancel = new QPushButton(text(ctx, 10023), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TInvBA3Form::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &TInvBA3Form::confirm);
}

TInvBA3Form::~TInvBA3Form() = default;

TInvBA3Form* TInvBA3Form::instance(CompanyContext& ctx, QWidget* owner) {
    // The dialog keeps a reference to its company, so a dialog of another company is replaced;
    // while one lives, a later owner is ignored.
    if (g_instance && &g_instance->ctx() != &ctx) delete g_instance.data();
    if (!g_instance) g_instance = new TInvBA3Form(ctx, owner);
    return g_instance;
}

void TInvBA3Form::setBills(const QStringList& numbers) {
    ListBox->clear();
    const QIcon hand = style()->standardIcon(QStyle::SP_ArrowRight);
    for (const QString& n : numbers) ListBox->addItem(new QListWidgetItem(hand, n));
}

void TInvBA3Form::confirm() {
    // The dialog closes even with no row selected, as with an empty list; then no program is
    // started.
    accept();
    if (QListWidgetItem* item = ListBox->currentItem()) RunMenuProgram(ctx_, billKind, item->text());
}

void TInvBA3Form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Row 0 is chosen on each show, so OK pressed at once opens the first bill.
    if (ListBox->count() > 0) ListBox->setCurrentRow(0);
}

void TInvBA3Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8) {
        confirm();
        return;
    }
    QDialog::keyPressEvent(e);  // Esc rejects
}

}  // namespace qen
