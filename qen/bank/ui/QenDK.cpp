/*
 * Collects a period and three option choices, has forecast_ compute the working-capital forecast
 * and hands the result to the print window. The buttons and their keys lead to run(), which goes
 * through makeForecast() and then previews or prints. The option choices are read back when the
 * dialog is built and written after each successful forecast, in a settings section named by
 * forecast_.
 */
#include "bank/ui/QenDK.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "Edits.h"
#include "Language.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "MProgressForm.h"
#include "bank/ui/QenDK1.h"

namespace qen {

namespace {
// QSettings can be neither copied nor moved; returning the unnamed object works because C++17
// builds it directly in the caller.
QSettings hostSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qen"), QStringLiteral("qenhost")); }
// The order must match the box arrays in the constructor, readOptions() and saveOptions(). The
// names serve as settings keys and as object names, so renaming one loses the choice saved under
// it.
const char* const kOptionKeys[] = {"Inv_Date_Box", "Chk_Date_Box", "Chk_Man_Box"};
}  // namespace

TQenDKForm::TQenDKForm(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent), forecast_(ctx) {
    FormRcID = QStringLiteral("QENDK");
    FormName = QStringLiteral("UDH");
    setObjectName(QStringLiteral("TQenDKForm"));
    setWindowTitle(LoadFormStr(10000));
    progress_ = new MProgressForm(ctx, this);
    progress_->setCaption(LoadFormStr(11000));
    print_ = new MPrintWindow(ctx, this);
    print_->caption = LoadFormStr(12000);

    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    // Addresses of the members, so that the loop can set them. Item captions are numbered on from
    // the first: the third box takes 10300, 10301 and 10302.
    QComboBox** boxes[] = {&Inv_Date_Box, &Chk_Date_Box, &Chk_Man_Box};
    const int firstItem[] = {10100, 10200, 10300};
    const int itemCount[] = {2, 2, 3};
    for (int i = 0; i < 3; ++i) {
        *boxes[i] = new QComboBox(this);
        (*boxes[i])->setObjectName(QLatin1String(kOptionKeys[i]));
        for (int k = 0; k < itemCount[i]; ++k) (*boxes[i])->addItem(LoadFormStr(firstItem[i] + k));
    }
    BtnF6 = new QPushButton(LoadFormStr(10010), this);
    BtnF6->setObjectName(QStringLiteral("BtnF6"));
    BtnF7 = new QPushButton(LoadFormStr(10011), this);
    BtnF7->setObjectName(QStringLiteral("BtnF7"));
    BtnEsc = new QPushButton(LoadFormStr(10012), this);
    BtnEsc->setObjectName(QStringLiteral("BtnEsc"));
    connect(BtnF6, &QPushButton::clicked, this, [this] { run(true); });
    connect(BtnF7, &QPushButton::clicked, this, [this] { run(false); });
    connect(BtnEsc, &QPushButton::clicked, this, [this] {
        setModalResult(mrCancel);
        close();
    });

    auto* period = new QGroupBox(LoadFormStr(10002), this);
    auto* p = new QHBoxLayout(period);
    p->addWidget(new QLabel(LoadFormStr(10007), period));
    p->addWidget(B_DD);
    p->addWidget(new QLabel(QStringLiteral("~"), period));
    p->addWidget(E_DD);
    auto* options = new QGroupBox(LoadFormStr(10001), this);
    auto* o = new QGridLayout(options);
    for (int i = 0; i < 3; ++i) {
        o->addWidget(new QLabel(LoadFormStr(10003 + i), options), i, 0);
        o->addWidget(*boxes[i], i, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BtnF6, BtnF7, BtnEsc}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(period);
    v->addWidget(options);
    v->addLayout(buttons);
    resize(440, 280);
    // Must follow the filling of the boxes, as readOptions() checks each saved index against the
    // item count.
    readOptions();
}

TQenDKForm::~TQenDKForm() = default;

void TQenDKForm::readOptions() {
    QSettings s = hostSettings();
    s.beginGroup(forecast_.settingsSection());
    const QStringList keys = s.childKeys();
    QComboBox* boxes[] = {Inv_Date_Box, Chk_Date_Box, Chk_Man_Box};
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        // Key names are compared without regard to case. A missing key or a text that is no number
        // leaves 0, and so does an index outside the box: 3 in a box of three items selects the
        // first.
        for (const QString& k : keys)
            if (k.compare(QLatin1String(kOptionKeys[i]), Qt::CaseInsensitive) == 0) value = s.value(k).toInt();
        boxes[i]->setCurrentIndex(value >= 0 && value < boxes[i]->count() ? value : 0);
    }
}

void TQenDKForm::saveOptions() {
    QSettings s = hostSettings();
    // Clears the whole section first, so a key spelled in other case cannot remain beside the new
    // one and be read in its place. It precedes beginGroup() because remove() takes names relative
    // to the open group.
    s.remove(forecast_.settingsSection());
    s.beginGroup(forecast_.settingsSection());
    QComboBox* boxes[] = {Inv_Date_Box, Chk_Date_Box, Chk_Man_Box};
    for (int i = 0; i < 3; ++i) s.setValue(QLatin1String(kOptionKeys[i]), boxes[i]->currentIndex());
}

bool TQenDKForm::makeForecast() {
    forecast_.from = B_DD->text();
    forecast_.to = E_DD->text();
    forecast_.options = {Inv_Date_Box->currentIndex(), Chk_Date_Box->currentIndex(), Chk_Man_Box->currentIndex()};
    progress_->show();
    auto result = forecast_.run(*progress_);
    progress_->hide();
    // A failed run leaves the saved options, lastResult and the print window as they were.
    if (!result) return false;
    // The fields take back the period as run() left it in forecast_.
    B_DD->setText(forecast_.from);
    E_DD->setText(forecast_.to);
    saveOptions();
    lastResult = std::move(result);
    // From here on only lastResult is valid, as result has been moved from; layout and data must
    // come from the same forecast.
    print_->setLayout(QenDK1Layout(ctx(), *lastResult));
    print_->data = QenDK1Data(ctx(), *lastResult);
    return true;
}

void TQenDKForm::run(bool preview) {
    if (!makeForecast()) return;
    if (preview) print_->preview();
    else print_->print();
}

void TQenDKForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // click() does nothing on a disabled button, so the keys follow the state of the buttons.
    case Qt::Key_F6: BtnF6->click(); return;
    case Qt::Key_F7: BtnF7->click(); return;
    case Qt::Key_Escape: BtnEsc->click(); return;
    default: MForm::keyPressEvent(e);
    }
}

}  // namespace qen
