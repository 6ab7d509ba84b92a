/*
 * Builds the dialog over the list that the ClaimImport holds and passes the user's actions back to
 * it. The grid shows pick.list() directly and is read-only, so ticks change here only through
 * toggle for one row or tickAll for the whole list. The OK button and F8 both end in confirm,
 * which closes the dialog only when the ClaimImport accepts the choice. The ClaimImport is kept by
 * reference and must outlive the dialog.
 */
#include "bank/ui/Qendca1.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "DataSetModel.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "bank/ClaimImport.h"

namespace qen {

TQendca1Form::TQendca1Form(CompanyContext& ctx, ClaimImport& pick, QWidget* parent) : QDialog(parent), pick_(pick) {
    setObjectName(QStringLiteral("TQendca1Form"));
    const auto text = [&](const char* set, int n) { return LoadFormResourceStr(ctx, QLatin1String(set), n); };
    setWindowTitle(text("INVBA", 10024));
    auto* main = new QVBoxLayout(this);
    AllBox = new QCheckBox(text("INVAD", 16000), this);
    AllBox->setObjectName(QStringLiteral("AllBox"));
    // Set before toggled is connected below, so building the dialog does not call tickAll.
    AllBox->setChecked(true);
    main->addWidget(AllBox);
    Grid = new MMemDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSet(&pick.list(), {QStringLiteral("YN"), QStringLiteral("BX_NO"), QStringLiteral("ACC_NAME"),
                                    QStringLiteral("AMT"), QStringLiteral("AMT_SH"), QStringLiteral("REM")});
    Grid->setReadOnly(true);
    // The captions go by position, so their order must follow the field list given to setDataSet.
    Grid->dataModel()->headerCaptions = {text("INVAD", 16000), text("QENDA", 11001), text("QENDA", 12004),
                                         text("QENDA", 12005), text("QENDA", 12007), text("QENDA", 12008)};
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The claim number on the information colour; the hint while that column is current.
    const QColor info = palette().color(QPalette::ToolTipBase);
    Grid->dataModel()->cellData = [info](int, const QString& field, int role) -> QVariant {
        if (role == Qt::BackgroundRole && field == u"BX_NO") return info;
        return {};
    };
    const QString hint = text("QENDCA", 15010);
    // Entering another column clears the tip, so the hint does not stay on the grid.
    Grid->onCellEnter = [this, hint](int, const QString& field) { Grid->setToolTip(field == u"BX_NO" ? hint : QString()); };
    main->addWidget(Grid, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(text("INVBA", 10019), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    auto* cancel = new QPushButton(text("INVBA", 10023), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TQendca1Form::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        pick_.toggle(i.row());
        Grid->setCurrentIndex(i);
    });
    connect(AllBox, &QCheckBox::toggled, this, [this](bool on) {
        pick_.tickAll(on);
        Grid->setCurrentIndex(Grid->model()->index(0, 0));
    });
    resize(640, 360);
}

void TQendca1Form::confirm() {
    // A refusal keeps the dialog open with the focus on the grid, so that lines can be ticked and
    // F8 pressed again.
    if (!pick_.confirm()) {
        Grid->setFocus();
        return;
    }
    accept();
}

void TQendca1Form::keyPressEvent(QKeyEvent* e) {
    // F8 stops here; other keys go on to QDialog, which rejects the dialog on Esc.
    if (e->key() == Qt::Key_F8) {
        confirm();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace qen
