/*
 * Runs a modal pick list over the table INV_ID. load() builds and opens the query and gives the
 * grid its model, so it has to come before chooseBook(), which shows the window and turns the
 * outcome into a book number. The two share the cursor of books_: choose() moves it to the grid's
 * current row, and chooseBook() reads INV_BOOK from there.
 */
#include "common/ui/InvNo2Form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "DataSetModel.h"
#include "Prompt.h"

namespace qen {

namespace {
// The order counts twice: it is the select list and it numbers the captions, so column i takes
// string 10500 + i; TRACK_ID at index 1 gets 10501.
const QStringList kColumns = {QStringLiteral("INV_BOOK"), QStringLiteral("TRACK_ID"), QStringLiteral("F_SEQ_NO"),
                              QStringLiteral("E_SEQ_NO"), QStringLiteral("CNT_INV"),  QStringLiteral("SEQ_NO")};
}  // namespace

TINV_NO2Form::TINV_NO2Form(CompanyContext& ctx, QWidget* owner) : MForm(ctx, owner), books_(ctx.orvDataName()) {
    setObjectName(QStringLiteral("TINV_NO2Form"));
    FormRcID = QStringLiteral("TAXBA");
    setWindowFlags(Qt::Dialog);
    setWindowTitle(LoadFormStr(11055));

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    ChooseBtn = new QPushButton(LoadFormStr(11054), this);
    CancelBtn = new QPushButton(LoadFormStr(11051), this);
    for (QPushButton* b : {ChooseBtn, CancelBtn}) b->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ChooseBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addLayout(buttons);
    connect(Grid, &QTableView::doubleClicked, this, &TINV_NO2Form::choose);
    connect(ChooseBtn, &QPushButton::clicked, this, &TINV_NO2Form::choose);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    resize(560, 320);
}

void TINV_NO2Form::load(const Sql& condition) {
    Sql sql(QStringLiteral("SELECT ") + kColumns.join(u',') + QStringLiteral(" FROM INV_ID WHERE "));
    sql.add(condition).add(QStringLiteral(" ORDER BY DEP, INV_BOOK"));
    books_.close();
    books_.setSql(sql);
    books_.open();
    // Made once, after the first open; the model points at books_ itself, so later loads keep it.
    if (!model_) {
        model_ = new DataSetModel(&books_, this);
        model_->readOnly = true;
        QStringList captions;
        for (int i = 0; i < kColumns.size(); ++i) captions << LoadFormStr(10500 + i);
        model_->headerCaptions = captions;
        Grid->setModel(model_);
    }
    if (!books_.isEmpty()) Grid->selectRow(0);
}

void TINV_NO2Form::choose() {
    const QModelIndex cur = Grid->currentIndex();
    // Without a current row the cursor stays where it is.
    if (cur.isValid()) books_.setRecNo(cur.row());
    setModalResult(mrOK);
}

int TINV_NO2Form::chooseBook() {
    // Zero means undecided; a result left from an earlier run would mislead closeEvent().
    ModalResult = 0;
    if (runModal(Grid) != mrOK || books_.isEmpty()) return 0;
    return books_.asInteger(QStringLiteral("INV_BOOK"));
}

void TINV_NO2Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F8: choose(); return;
    case Qt::Key_Escape: setModalResult(mrCancel); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: MForm::keyPressEvent(e);
    }
}

void TINV_NO2Form::closeEvent(QCloseEvent* e) {
    // A close with no choice made counts as cancel; a result already set is kept.
    if (ModalResult == 0) setModalResult(mrCancel);
    MForm::closeEvent(e);
}

}  // namespace qen
