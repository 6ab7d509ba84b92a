/*
 * Finds simulated payments by date and number range and hands the chosen one to TQenBA2Form.
 * GoBtnClick() checks the dates, fills SQL1 and has showRows() display it; this happens at each
 * ShowModal(), on F3 and whenever a condition is left with a changed text. The current grid row
 * and the current record of SQL1 are kept in step, because F8BtnClick() reads its choice from the
 * record. The outcome travels in ModalResult, where 0 means that nothing has been decided yet.
 */
#include "receipts/ui/QenBA1.h"

#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Calendar.h"
#include "CompanyContext.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "receipts/ui/QenBA2.h"

namespace qen {

// Set by the constructor and cleared by the destructor, so it is null while no such form exists.
TQenBA1Form* QenBA1Form = nullptr;

TQenBA1Form::TQenBA1Form(CompanyContext& ctx, QWidget* owner) : MForm(ctx, owner), SQL1(ctx.orvDataName()) {
    setObjectName(QStringLiteral("TQenBA1Form"));
    // The LoadFormStr() calls below pass only a number, so the source of the texts has to be set
    // before the first of them.
    FormRcID = QString::fromLatin1(kSimulatedPaymentTexts);
    setWindowFlags(Qt::Dialog);
    setWindowTitle(LoadFormStr(18010));

    MGroupBox1 = new QGroupBox(LoadFormStr(18011), this);
    auto* conds = new QGridLayout(MGroupBox1);
    B_DD = new MDateEdit(ctx, MGroupBox1);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, MGroupBox1);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    B_NO = new QLineEdit(MGroupBox1);
    B_NO->setObjectName(QStringLiteral("B_NO"));
    E_NO = new QLineEdit(MGroupBox1);
    E_NO->setObjectName(QStringLiteral("E_NO"));
    const auto lookupButton = [this](const char* name) {
        auto* b = new QPushButton(QStringLiteral("..."), MGroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        // Without focus, a click on the button does not take it from the edit. Otherwise the
        // FocusOut branch of eventFilter() could start a search before the lookup even opens.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(28);
        return b;
    };
    B_NOBtn = lookupButton("B_NOBtn");
    E_NOBtn = lookupButton("E_NOBtn");
    conds->addWidget(new QLabel(LoadFormStr(11036), MGroupBox1), 0, 0);
    conds->addWidget(B_DD, 0, 1);
    conds->addWidget(new QLabel(QStringLiteral("---"), MGroupBox1), 0, 2);
    conds->addWidget(E_DD, 0, 3);
    conds->addWidget(new QLabel(LoadFormStr(11037), MGroupBox1), 1, 0);
    auto* from = new QHBoxLayout;
    from->addWidget(B_NO);
    from->addWidget(B_NOBtn);
    auto* to = new QHBoxLayout;
    to->addWidget(E_NO);
    to->addWidget(E_NOBtn);
    conds->addLayout(from, 1, 1);
    conds->addWidget(new QLabel(QStringLiteral("---"), MGroupBox1), 1, 2);
    conds->addLayout(to, 1, 3);
    GoBtn = new QPushButton(QStringLiteral("F3"), MGroupBox1);
    GoBtn->setObjectName(QStringLiteral("GoBtn"));
    // A click here must not leave the edit either, or a changed condition would be searched twice:
    // once for the lost focus and once for the click.
    GoBtn->setFocusPolicy(Qt::NoFocus);
    conds->addWidget(GoBtn, 0, 4, 2, 1);
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_NO, E_NO})
        e->installEventFilter(this);

    MDBGrid1 = new MDBGrid(this);
    MDBGrid1->setObjectName(QStringLiteral("MDBGrid1"));
    // The grid is for choosing only: no cell editing, and one whole row at a time.
    MDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);

    F8Btn = new QPushButton(LoadFormStr(17003), this);
    F8Btn->setObjectName(QStringLiteral("F8Btn"));
    EscBtn = new QPushButton(LoadFormStr(18012), this);
    EscBtn->setObjectName(QStringLiteral("EscBtn"));
    for (QPushButton* b : {F8Btn, EscBtn}) b->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(F8Btn);
    buttons->addWidget(EscBtn);

    auto* main = new QVBoxLayout(this);
    main->addWidget(MGroupBox1);
    main->addWidget(MDBGrid1, 1);
    main->addLayout(buttons);

    NoQWin = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("TF_QENML"), QStringLiteral("RP_ML_NO"), QString(),
                              this);
    NoQWin->condition = FreeSimulatedPaymentCondition();
    NoQWin->caption = LoadFormStr(18010);
    NoQWin->columnCaptions = {LoadFormStr(18002)};

    connect(GoBtn, &QPushButton::clicked, this, &TQenBA1Form::GoBtnClick);
    connect(F8Btn, &QPushButton::clicked, this, &TQenBA1Form::F8BtnClick);
    connect(EscBtn, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    // The record is set from the clicked row first, since F8BtnClick() looks at SQL1 and not at
    // the grid.
    connect(MDBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) SQL1.setRecNo(i.row());
        F8BtnClick();
    });
    connect(B_NOBtn, &QPushButton::clicked, this, [this] { pickNumber(B_NO); });
    connect(E_NOBtn, &QPushButton::clicked, this, [this] { pickNumber(E_NO); });

    // The first pick proposes today; later picks keep what was entered.
    B_DD->setDate(QDate::currentDate());
    E_DD->setDate(QDate::currentDate());
    resize(460, 420);
    QenBA1Form = this;
}

// Members are destroyed before QWidget deletes its children, so a grid left to QWidget would
// outlive SQL1. The global pointer is cleared only if it still means this form, as a newer one may
// have replaced it.
TQenBA1Form::~TQenBA1Form() {
    if (QenBA1Form == this) QenBA1Form = nullptr;
    delete MDBGrid1;  // the grid goes before the query it shows
    MDBGrid1 = nullptr;
}

// The result is reset because the form can be shown again and closeEvent() takes 0 as undecided.
// The search runs before the form appears, so the list is filled from the start with the
// conditions kept from last time.
int TQenBA1Form::ShowModal() {
    ModalResult = 0;
    GoBtnClick();
    runModal(B_DD);
    return ModalResult;
}

SimulatedPaymentConditions TQenBA1Form::conditions() const {
    SimulatedPaymentConditions c;
    c.dateFrom = B_DD->date();
    c.dateTo = E_DD->date();
    c.noFrom = B_NO->text().trimmed();
    c.noTo = E_NO->text().trimmed();
    return c;
}

// An empty date passes the check; only a filled one that is not a valid date stops the search. In
// that case the focus goes to the field and the list keeps its earlier rows.
void TQenBA1Form::GoBtnClick() {
    for (MDateEdit* d : {B_DD, E_DD})
        if (!d->isEmpty() && !d->date().isValid()) {
            MessageDlg(LoadFormStr(19022), MsgDlgType::Error, mbOK);
            d->setFocus();
            return;
        }
    SearchSimulatedPayments(ctx(), SQL1, conditions());
    showRows();
}

void TQenBA1Form::showRows() {
    // The model is made once and reused by later searches. The connection has to follow
    // setModel(), which gives the view a new selection model.
    if (!model_) {
        model_ = new DataSetModel(&SQL1, this);
        model_->readOnly = true;
        MDBGrid1->setModel(model_);
        connect(MDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& cur) {
                    // The row is checked against the record count because the selection may still
                    // report a row from before SQL1 was filled again.
                    if (cur.isValid() && cur.row() < SQL1.recordCount()) SQL1.setRecNo(cur.row());
                });
    }
    model_->setColumns({QStringLiteral("RP_ML_DD"), QStringLiteral("RP_ML_NO")});
    model_->headerCaptions = {LoadFormStr(18001), LoadFormStr(18002)};
    // Dates in the company's calendar.
    model_->cellData = [this](int row, const QString& field, int role) -> QVariant {
        // An empty QVariant is returned for everything but the display text of the date column. A
        // null date shows as an empty string.
        if (role != Qt::DisplayRole || field != u"RP_ML_DD") return {};
        const QVariant v = SQL1.rowValue(row, SQL1.fieldIndex(field));
        return v.isNull() ? QString() : R_ChinaToTWData(ctx(), v.toDateTime().date());
    };
    // Room for twelve digits plus 12 pixels: with digits 7 pixels wide, each column gets 7 * 12 +
    // 12 = 96.
    const int width = MDBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 12;
    for (int c = 0; c < 2; ++c) MDBGrid1->setColumnWidth(c, width);
    if (!SQL1.isEmpty()) {
        // The record is set explicitly, since the grid sends no row change when row 0 is already
        // current.
        SQL1.first();
        MDBGrid1->setCurrentIndex(model_->index(0, 0));
    }
}

// Takes the current record. With no open query, no rows or an empty number, the user gets a
// message and the form stays open.
void TQenBA1Form::F8BtnClick() {
    if (!SQL1.isOpen() || SQL1.isEmpty() || SQL1.asString(QStringLiteral("RP_ML_NO")).isEmpty()) {
        MessageDlg(LoadFormStr(kNoSimulatedPaymentChosen), MsgDlgType::Error, mbOK);
        return;
    }
    // A visible window from an earlier choice is closed before it is filled with the new payment.
    if (QenBA2Form && QenBA2Form->isVisible()) QenBA2Form->close();
    // The new object is not stored here: the next line relies on the constructor setting
    // QenBA2Form, as the constructor of this form does for its own pointer.
    if (!QenBA2Form) new TQenBA2Form(ctx(), this);
    QenBA2Form->showKinds(SQL1.asString(QStringLiteral("RP_ML_NO")), SuggestedPaymentKindsOf(SQL1));
    setModalResult(mrOK);
}

// Both number fields share NoQWin. A cancelled lookup, or picking the number already there, leaves
// the list alone.
void TQenBA1Form::pickNumber(QLineEdit* edit) {
    const QString before = edit->text();
    if (auto v = NoQWin->choose()) edit->setText(*v);
    if (edit->text() != before) GoBtnClick();
}

// Watches the four condition edits. One enteredText_ is enough for them, because only one can have
// the focus: it is taken on entering and compared on leaving.
bool TQenBA1Form::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (edit && (edit == B_DD || edit == E_DD || edit == B_NO || edit == E_NO)) {
        if (e->type() == QEvent::FocusIn) enteredText_ = edit->text();
        // Leaving a condition with another text searches again.
        if (e->type() == QEvent::FocusOut && edit->text() != enteredText_) {
            // Updated before the search, because a message box opened by GoBtnClick() moves the
            // focus itself and must not find the text still marked as changed.
            enteredText_ = edit->text();
            GoBtnClick();
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9 &&
            (edit == B_NO || edit == E_NO)) {
            pickNumber(edit);
            // pickNumber() has already searched for a new number, so leaving the field afterwards
            // must not search again.
            enteredText_ = edit->text();
            return true;
        }
    }
    return MForm::eventFilter(o, e);
}

void TQenBA1Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: setModalResult(mrCancel); break;
    case Qt::Key_F3: GoBtnClick(); break;
    case Qt::Key_F8: F8BtnClick(); break;
    default: MForm::keyPressEvent(e);
    }
}

// Closing the window without a choice counts as Cancel, while a result that is already set, such
// as mrOK, is kept.
void TQenBA1Form::closeEvent(QCloseEvent* e) {
    if (ModalResult == 0) setModalResult(mrCancel);
    MForm::closeEvent(e);
}

}  // namespace qen
