/*
 * Builds a small always-on-top tool window with six display-only check boxes and a close button.
 * The constructor creates the boxes unticked and publishes the window in the module-wide pointer,
 * which the destructor clears. showKinds sets all six boxes from its argument on each call, so one
 * window can serve payment after payment without keeping old ticks.
 */
#include "receipts/ui/QenBA2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qen {

TQenBA2Form* QenBA2Form = nullptr;

TQenBA2Form::TQenBA2Form(CompanyContext& ctx, QWidget* owner) : MForm(ctx, owner) {
    setObjectName(QStringLiteral("TQenBA2Form"));
    FormRcID = QStringLiteral("QENBR");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);

    MGroupBox1 = new QGroupBox(LoadFormStr(13004), this);
    auto* grid = new QGridLayout(MGroupBox1);
    // Takes the member pointer by reference, so one call both creates the box and stores it in the
    // form.
    const auto box = [&](QCheckBox*& b, const char* name, int text, int row, int col) {
        b = new QCheckBox(LoadFormStr(text), MGroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        // Shown only: the user cannot tick them.
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The mouse attribute does not stop the keyboard: a box with the focus could still be
        // toggled with the space bar.
        b->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(b, row, col);
    };
    box(Cacc_IDBox, "Cacc_IDBox", 11011, 0, 0);
    box(Bacc_IDBox, "Bacc_IDBox", 11012, 0, 1);
    box(Chk_IDBox, "Chk_IDBox", 11013, 0, 2);
    box(Oth_IDBox, "Oth_IDBox", 11014, 1, 0);
    box(DF_IDBox, "DF_IDBox", 11015, 1, 1);
    box(Irp_IDBox, "Irp_IDBox", 11016, 1, 2);

    EscBtn = new QPushButton(LoadFormStr(13003), this);
    EscBtn->setObjectName(QStringLiteral("EscBtn"));
    connect(EscBtn, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(EscBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(MGroupBox1);
    main->addLayout(buttons);
    QenBA2Form = this;
}

TQenBA2Form::~TQenBA2Form() {
    // If a newer window has taken over the pointer, it must keep pointing there.
    if (QenBA2Form == this) QenBA2Form = nullptr;
}

void TQenBA2Form::showKinds(const QString& rpMlNo, const SuggestedPaymentKinds& kinds) {
    setWindowTitle(LoadFormStr(11002) + u'[' + rpMlNo + u']');
    Cacc_IDBox->setChecked(kinds.cash);
    Bacc_IDBox->setChecked(kinds.bank);
    Chk_IDBox->setChecked(kinds.note);
    Oth_IDBox->setChecked(kinds.other);
    DF_IDBox->setChecked(kinds.offset);
    Irp_IDBox->setChecked(kinds.advance);
    // Must come before the move, because the position is computed from the window's width and
    // height.
    adjustSize();
    if (const QScreen* s = screen()) {
        const QRect r = s->geometry();
        move(r.width() - width() - 10, r.height() - height() - 50);
    }
    show();
}

void TQenBA2Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) close();
    else MForm::keyPressEvent(e);
}

}  // namespace qen
