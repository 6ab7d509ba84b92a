/*
 * Lets the user browse and edit the items of one table, which the grid, the bar buttons and the
 * keys all act on through its current row and editing state. Entering a key cell remembers the
 * stored code, and leaving it compares that with what was typed. Leaving an account cell checks
 * the account and opens the lookup if it is unknown. The Save button stores through items_.save(),
 * while a move, a completed find or Cancel drops an unfinished edit.
 */
#include "expense/ui/QenExp1.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Database.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/EditHook.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

TQenExp1Form::TQenExp1Form(CompanyContext& ctx, QWidget* owner) : QDialog(owner), ctx_(ctx), items_(ctx) {
    setObjectName(F("TQenExp1Form"));
    setWindowTitle(LoadFormResourceStr(ctx, F("QENEXP"), 18000));
    items_.open();
    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    bar->addStretch();
    main->addLayout(bar);
    MDBGrid = new CellExitGrid(this);
    MDBGrid->setObjectName(F("MDBGrid"));
    MDBGrid->setDataSet(&items_.table, {F("IDX1"), F("NAME"), F("ACC_NO")});
    // Captions follow the field order given to setDataSet: IDX1 takes 18001, NAME 18002 and ACC_NO
    // 18003, so a new column needs its text at the matching number.
    for (int c = 0; c < 3; ++c) MDBGrid->dataModel()->headerCaptions << LoadFormResourceStr(ctx, F("QENEXP"), 18001 + c);
    MDBGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    MDBGrid->horizontalHeader()->setStretchLastSection(true);
    // Rows are deleted through DeleteBtn, which asks first and then goes through the item key.
    MDBGrid->canDelete = false;
    MDBGrid->canAppend = !items_.refuseNew;
    // The key is remembered only while the row is not being edited. Coming back to the cell in the
    // middle of an edit must not replace the stored code with the typed one.
    MDBGrid->onCellEnter = [this](int, const QString& field) {
        if (field == u"IDX1" && !items_.table.isEmpty() && !items_.table.isEditing())
            keyOnEntry_ = items_.table.asString(F("IDX1"));
    };
    MDBGrid->onCellExit = [this](const QString& field) { return cellExit(field); };
    main->addWidget(MDBGrid, 1);
    // The grid starts on the item the table was opened on.
    if (!items_.table.isEmpty()) MDBGrid->setCurrentIndex(MDBGrid->dataModel()->index(items_.table.recNo(), 0));
    QueryWinACCN = new MQueryWindow(ctx, ctx.orvDataName(), F("ACCN"), F("ACC_NO"), F("NAME"), this);
    QueryWinACCN->editProgram = F("EE");

    connect(AddBtn, &QPushButton::clicked, this, [this] {
        if (items_.refuseNew || !items_.key.hasRight(1) || items_.table.isEditing()) return;
        // An abort while the row is appended ends the click quietly and must not escape from the
        // slot into Qt's event loop.
        try {
            MDBGrid->appendLine();
        } catch (const EAbort&) {
            return;
        }
        MDBGrid->setFocus();
    });
    connect(FindBtn, &QPushButton::clicked, this, [this] {
        MQueryWindow find(ctx_, ctx_.orvDataName(), F("INDX1"), F("IDX1"), F("NAME"), this);
        find.caption = windowTitle();
        const auto chosen = find.choose();
        if (!chosen || chosen->isEmpty()) return;
        // The edit is dropped only after an item was chosen, so closing the lookup without a
        // choice leaves it as it was.
        if (items_.table.isEditing()) items_.table.cancel();
        items_.table.locate(F("IDX1"), {*chosen}, true);
    });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] {
        // A row still being inserted is not deleted here; Cancel drops it.
        if (items_.table.isEmpty() || items_.table.state() == DataSetState::Insert) return;
        if (MessageDlg(LoadFormResourceStr(ctx_, F("COMMON"), 10249), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
            return;
        items_.key.remove();
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        // Taking the focus away makes an open cell editor hand over its text before the editing
        // state is tested.
        if (QWidget* f = focusWidget()) f->clearFocus();
        if (items_.table.isEditing()) items_.save();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // The first press only drops the edit; a press with nothing being edited closes the
        // dialog.
        if (items_.table.isEditing()) items_.table.cancel();
        else reject();
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves) connect(btn, &QPushButton::clicked, this, [this, code = code] { moveTo(code); });
    resize(560, 420);
}

// An empty mask counts as all rights. Positions 1 and 4 stand for adding and deleting, so an empty
// mask with adding allowed and deleting refused becomes "YYYYN". An N already in the mask stays.
// Editing is not put in the mask; it only makes the grid read-only.
void TQenExp1Form::setLookupRights(bool add, bool edit, bool remove) {
    QString rights = items_.key.rightsMask.isEmpty() ? QStringLiteral("YYYYY") : items_.key.rightsMask;
    if (!add) rights[1] = u'N';
    if (!remove) rights[4] = u'N';
    items_.key.rightsMask = rights;
    items_.refuseNew = !add;
    MDBGrid->canAppend = add;
    MDBGrid->setReadOnly(!edit);
    AddBtn->setEnabled(add);
    DeleteBtn->setEnabled(remove);
}

void TQenExp1Form::moveTo(int button) {
    DataSet& t = items_.table;
    if (t.isEditing()) t.cancel();
    if (button == MHBKey::First) t.first();
    else if (button == MHBKey::Prior) t.prior();
    else if (button == MHBKey::Next) t.next();
    else t.last();
    // The column is kept across the move; without a current cell it is -1, which becomes 0.
    MDBGrid->setCurrentIndex(MDBGrid->dataModel()->index(t.recNo(), std::max(0, MDBGrid->currentIndex().column())));
}

// Returning false keeps the user in the cell, true lets the grid go on.
bool TQenExp1Form::cellExit(const QString& field) {
    DataSet& t = items_.table;
    if (t.isEmpty()) return true;
    if (field == u"IDX1") {
        // Another code typed over a stored item's key moves to that item or starts a new one;
        // the grid first leaves the cell, then follows the table to that row's first column.
        if (t.state() != DataSetState::Edit) return true;
        // Both codes are copied because the timer runs after this method has returned. With A1
        // stored and B2 typed, leaveKey gets B2 and A1.
        const QString code = t.asString(F("IDX1")), onEntry = keyOnEntry_;
        QTimer::singleShot(0, this, [this, code, onEntry] {
            DataSet& table = items_.table;
            const int before = table.recNo();
            items_.leaveKey(code, onEntry);
            // Same record and still in edit means that leaveKey led nowhere else, so the selection
            // stays where the user went.
            if (table.recNo() == before && table.state() == DataSetState::Edit) return;
            if (!table.isEditing()) keyOnEntry_ = table.asString(F("IDX1"));
            MDBGrid->setCurrentIndex(MDBGrid->dataModel()->index(table.recNo(), 0));
        });
        return true;
    }
    // An empty account is accepted; any other must exist in ACCN, compared without surrounding
    // blanks.
    if (field == u"ACC_NO" && t.isEditing()) {
        const QString acc = t.asString(F("ACC_NO")).trimmed();
        if (acc.isEmpty() ||
            !Database::firstRow(ctx_.orvData(), Sql(QStringLiteral("SELECT 1 FROM ACCN WHERE ACC_NO = ?"), {acc})).isEmpty())
            return true;
        // An account not in the chart opens the lookup; the column keeps the focus.
        lookUpAccount();
        // This holds even when the lookup filled in an account; the next exit checks the new
        // value.
        return false;
    }
    return true;
}

bool TQenExp1Form::lookUpAccount() {
    DataSet& t = items_.table;
    if (t.isEmpty()) return false;
    const QDate d = items_.billDate.isValid() ? items_.billDate : QDate::currentDate();
    // The stop date is compared with midnight of the bill date, or of today without a valid one.
    // For 5 March, an account stopped on 5 March at 00:00 is left out and one stopping on 6 March
    // is offered.
    QueryWinACCN->condition = Sql(QStringLiteral("(CLS = '0') AND ((STOP_DD IS NULL) OR (STOP_DD > ?))"),
                                  {QDateTime(d, QTime(0, 0))});
    const auto chosen = QueryWinACCN->choose();
    if (!chosen || chosen->trimmed().isEmpty()) return false;
    // The row must be in edit or insert before a value is set; a new row stays in insert.
    if (!t.isEditing()) t.edit();
    t.setValue(F("ACC_NO"), chosen->trimmed());
    return true;
}

void TQenExp1Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F9 && MDBGrid->dataModel()->fieldAt(MDBGrid->currentIndex().column()) == u"ACC_NO") {
        lookUpAccount();
        return;
    }
    // QDialog would close at once on Escape; going through CancelBtn drops a pending edit first.
    if (e->key() == Qt::Key_Escape) {
        CancelBtn->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace qen
