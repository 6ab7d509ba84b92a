#include "expense/ui/QenExp1.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Language.h"
#include "MMemDBGrid.h"

namespace qen {

TQenExp1Form::TQenExp1Form(CompanyContext& ctx, QWidget* owner) : QDialog(owner), items_(ctx) {
    setObjectName(QStringLiteral("TQenExp1Form"));
    setWindowTitle(LoadFormResourceStr(ctx, QStringLiteral("QENEXP"), 18000));
    items_.open();
    auto* main = new QVBoxLayout(this);
    MDBGrid = new MMemDBGrid(this);
    MDBGrid->setObjectName(QStringLiteral("MDBGrid"));
    MDBGrid->setDataSet(&items_.table, {QStringLiteral("IDX1"), QStringLiteral("NAME"), QStringLiteral("ACC_NO")});
    for (int c = 0; c < 3; ++c)
        MDBGrid->dataModel()->headerCaptions << LoadFormResourceStr(ctx, QStringLiteral("QENEXP"), 18001 + c);
    MDBGrid->horizontalHeader()->setStretchLastSection(true);
    MDBGrid->canDelete = false;
    MDBGrid->canAppend = !items_.refuseNew;
    MDBGrid->onCellEnter = [this](int, const QString& field) {
        if (field == u"IDX1" && !items_.table.isEmpty()) keyOnEntry_ = items_.table.asString(QStringLiteral("IDX1"));
    };
    main->addWidget(MDBGrid, 1);
    auto* bar = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("F8"), this);
    save->setObjectName(QStringLiteral("SaveBtn"));
    save->setShortcut(QKeySequence(Qt::Key_F8));
    auto* close = new QPushButton(QStringLiteral("Esc"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    bar->addStretch();
    bar->addWidget(save);
    bar->addWidget(close);
    main->addLayout(bar);
    connect(save, &QPushButton::clicked, this, [this] { items_.save(); });
    connect(close, &QPushButton::clicked, this, [this] {
        if (items_.table.isEditing()) items_.table.cancel();
        reject();
    });
    resize(520, 420);
}

}  // namespace qen
