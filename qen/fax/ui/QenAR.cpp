/*
 * Lets the user enter and change advices in a grid. The advices object holds the table and its
 * checks, while this window keeps the current cell, the buttons and the dialogs in step with it.
 * Entering a date or customer cell stores its value, and leaving the cell hands that value to the
 * check. Moving, finding, deleting and saving end in rowMoved, which puts the grid on the table's
 * record and renews the read-only state. Grid and record dialog share one table, so an edit begun
 * in one is pending in the other.
 */
#include "fax/ui/QenAR.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "BillKeys.h"
#include "DataSetModel.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/EditHook.h"
#include "fax/ui/QenAR1.h"
#include "fax/ui/QenAR2.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
// The grid's columns in the window's order, with their captions.
const std::pair<const char*, int> kColumns[] = {
    {"FAX_DD", 10001}, {"FAX_ID", 10002}, {"CUS_NO", 10003}, {"RT_KND", 10004}, {"EXC_RTO", 10005}, {"CUR_ID", 10006},
    {"AMT", 10007},    {"AMTN", 10008},   {"BACC_NO", 10009}, {"IDX_NO", 10010}, {"REM", 10011},   {"CLS_ID", 10012},
    {"USR", 10013},    {"CHK_MAN", 10014}, {"CLS_DATE", 10017}};

// The cell editors carry the hint of the cell they edit.
class HintDelegate : public QStyledItemDelegate {
public:
    // Holds a pointer to the form's hint text, not a copy, so an editor made later shows the hint
    // of that moment. The string must outlive the delegate.
    HintDelegate(const QString* hint, QObject* parent) : QStyledItemDelegate(parent), hint_(hint) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QWidget* e = QStyledItemDelegate::createEditor(parent, o, i);
        if (e) e->setToolTip(*hint_);
        return e;
    }

private:
    const QString* hint_;
};
}  // namespace

TQenARForm::TQenARForm(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent), advices_(ctx) {
    setObjectName(F("TQenARForm"));
    FormRcID = F("QENAR");
    FormName = F("UAT");
    setWindowTitle(LoadFormStr(10000));
    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    bar->addStretch();
    main->addLayout(bar);
    MDBGrid1 = new CellExitGrid(this);
    MDBGrid1->setObjectName(F("MDBGrid1"));
    QStringList fields;
    for (const auto& [f, caption] : kColumns) fields << F(f);
    MDBGrid1->setDataSet(&advices_.table, fields);
    for (const auto& [f, caption] : kColumns) MDBGrid1->dataModel()->headerCaptions << LoadFormStr(caption);
    MDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    MDBGrid1->dataModel()->headerColours.insert(int(fields.indexOf(F("FAX_ID"))), QColor(Qt::red));
    MDBGrid1->setItemDelegate(new HintDelegate(&cellHint_, MDBGrid1));
    MDBGrid1->canDelete = false;
    // The date and customer are kept here, before typing starts, because cellExit hands them to
    // the leave checks. With no record there is nothing to keep.
    MDBGrid1->onCellEnter = [this](int, const QString& field) {
        showLookupHint(field);
        DataSet& t = advices_.table;
        if (t.isEmpty()) return;
        if (field == u"FAX_DD") dateOnEntry_ = t.asDateTime(F("FAX_DD")).date();
        if (field == u"CUS_NO") customerOnEntry_ = t.asString(F("CUS_NO"));
    };
    MDBGrid1->onCellExit = [this](const QString& field) { return cellExit(field); };
    main->addWidget(MDBGrid1, 1);

    const FaxLookups lookups = MakeFaxLookups(advices_, this);
    CusQWin = lookups.customers, IDXQWin = lookups.items, Bacc_Win = lookups.banks;
    PrintBtn = BarButton(this, LoadFormStr(10022), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    // Taken out and put back at index 3, which places it behind add, find and delete and before
    // save.
    bar->removeWidget(PrintBtn);
    bar->insertWidget(3, PrintBtn);
    connect(PrintBtn, &QPushButton::clicked, this, [this] { print(); });
    advices_.key.detailWindow = [this](MDBKey&) { showRecordDialog(); };
    advices_.onRecordMoved = [this] { rowMoved(); };
    connect(MDBGrid1->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        // A double click on another row is ignored while a record is being edited, so the pending
        // edit is not moved away from. On the edited row itself the dialog opens over the same
        // edit.
        if (advices_.table.isEditing() && row != advices_.table.recNo()) return;
        if (!advices_.table.isEditing()) advices_.table.setRecNo(row);
        advices_.key.showDetail();
    });
    // Esc asks the window's own question, not the bar's.
    if (auto* keys = findChild<BillKeys*>()) keys->hasChanges = [] { return false; };
    MDBGrid1->onGridExit = [this] {
        advices_.askToKeepChanges();
        rowMoved();
        return true;
    };

    connect(AddBtn, &QPushButton::clicked, this, [this] {
        if (!advices_.key.hasRight(1) || advices_.table.isEditing()) return;
        try {
            MDBGrid1->appendLine();
        } catch (const EAbort&) {
            return;
        }
        MDBGrid1->setCurrentIndex(MDBGrid1->dataModel()->index(advices_.table.recNo(), 0));
        MDBGrid1->setFocus();
    });
    connect(FindBtn, &QPushButton::clicked, this, [this] {
        MQueryWindow find(this->ctx(), this->ctx().orvDataName(), F("FAX_DATA"), F("FAX_ID"), F("FAX_DD"), this);
        find.caption = windowTitle();
        const auto chosen = find.choose();
        if (!chosen || chosen->isEmpty()) return;
        // Reached only after a choice, so a cancelled search leaves a pending edit alone;
        // otherwise the edit is dropped before the table moves.
        if (advices_.table.isEditing()) advices_.table.cancel();
        advices_.table.locate(F("FAX_ID"), {*chosen}, true);
        rowMoved();
    });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] {
        DataSet& t = advices_.table;
        // A record still being inserted is not deleted here, and a closed advice (CLS_ID T) is
        // refused before the confirmation is asked.
        if (t.isEmpty() || t.state() == DataSetState::Insert) return;
        if (t.asString(F("CLS_ID")).trimmed() == u"T") {
            MessageDlg(LoadFormStr(10110), MsgDlgType::Information, mbOK);
            return;
        }
        if (MessageDlg(LoadFormResourceStr(this->ctx(), F("COMMON"), 10249), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
            return;
        advices_.remove();
        rowMoved();
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        // The focus goes first so that an open cell editor commits its text to the table; the
        // editing state is tested after that.
        if (QWidget* f = focusWidget()) f->clearFocus();
        // The kind is passed on only when the save succeeded and the dialog exists; a dialog made
        // later reads the stored kinds itself.
        if (advices_.table.isEditing() && advices_.save() && record_)
            record_->addKind(advices_.table.asString(F("RT_KND")));
        rowMoved();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        advices_.askToKeepChanges();
        rowMoved();
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    // The init capture copies code, because C++17 does not let a lambda capture a structured
    // binding by its plain name.
    for (const auto& [btn, code] : moves) connect(btn, &QPushButton::clicked, this, [this, code = code] { moveTo(code); });
}

// Nothing of the entry runs while the window goes (its members go before its widgets), and the
// record dialog goes before the advices it shows.
TQenARForm::~TQenARForm() {
    MDBGrid1->onCellEnter = nullptr;
    MDBGrid1->onCellExit = nullptr;
    MDBGrid1->onGridExit = nullptr;
    for (QWidget* w : findChildren<QWidget*>()) w->blockSignals(true);
    delete record_;
}

void TQenARForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    // A window hidden and shown again keeps its open table; without the flag the hand-over would
    // be looked for again.
    if (shown_) return;
    shown_ = true;
    // The hand-over of the opener is taken (and erased) when the window is shown.
    advices_.open();
    if (!advices_.table.isEmpty()) MDBGrid1->setCurrentIndex(MDBGrid1->dataModel()->index(advices_.table.recNo(), 0));
    rowMoved();
}

// Puts the grid's current cell on the table's record, the table being the authority. This is
// skipped during an edit or insert, so the cell being typed in is not disturbed. With no current
// cell the column is -1, and the clamp picks column 0.
void TQenARForm::rowMoved() {
    DataSet& t = advices_.table;
    const QModelIndex at = MDBGrid1->currentIndex();
    if (!t.isEmpty() && t.state() == DataSetState::Browse && (!at.isValid() || at.row() != t.recNo()))
        MDBGrid1->setCurrentIndex(MDBGrid1->dataModel()->index(t.recNo(), std::max(0, at.column())));
    // A new advice stays editable even when readOnly() is true, so the insert state is exempted.
    const bool readOnly = advices_.readOnly() && advices_.table.state() != DataSetState::Insert;
    MDBGrid1->setReadOnly(readOnly);
    DeleteBtn->setEnabled(!readOnly);
}

void TQenARForm::moveTo(int button) {
    DataSet& t = advices_.table;
    // An edit still pending at this point is cancelled, not saved, before the move.
    if (t.isEditing()) t.cancel();
    if (button == MHBKey::First) t.first();
    else if (button == MHBKey::Prior) t.prior();
    else if (button == MHBKey::Next) t.next();
    else t.last();
    MDBGrid1->setCurrentIndex(MDBGrid1->dataModel()->index(t.recNo(), std::max(0, MDBGrid1->currentIndex().column())));
    rowMoved();
}

bool TQenARForm::cellExit(const QString& field) {
    DataSet& t = advices_.table;
    if (t.isEmpty() || !t.isEditing()) return true;
    if (field == u"FAX_DD") return advices_.leaveDate(dateOnEntry_);
    if (field == u"CUS_NO") {
        if (advices_.leaveCustomer(customerOnEntry_)) return true;
        // A refused customer opens the lookup straight away, and false is returned whether or not
        // one was chosen.
        lookUp();
        return false;
    }
    // An unknown item class or bank account is told at once; the cell keeps what was typed.
    if (field == u"IDX_NO" || field == u"BACC_NO") advices_.checkCode(field);
    return true;
}

bool TQenARForm::lookUp() {
    DataSet& t = advices_.table;
    const QString field = MDBGrid1->dataModel()->fieldAt(MDBGrid1->currentIndex().column());
    if (field == u"CUR_ID") return advices_.chooseCurrency();
    MQueryWindow* w = nullptr;
    if (field == u"CUS_NO") {
        w = CusQWin;
        // Set anew at each call, since the condition follows the advice the cursor is on.
        w->condition = advices_.customerLookupCondition();
    } else if (field == u"IDX_NO") {
        w = IDXQWin;
    } else if (field == u"BACC_NO") {
        w = Bacc_Win;
        w->condition = advices_.bankLookupCondition();
    }
    if (!w) return false;
    const auto chosen = w->choose();
    if (!chosen || chosen->trimmed().isEmpty()) return false;
    // Edit mode starts after the choice, so a cancelled lookup leaves the record as it was.
    if (!t.isEditing()) t.edit();
    t.setValue(field, chosen->trimmed());
    // Setting the value does not pass through the cell's exit, so the customer check is run here
    // with the value kept on entry.
    if (field == u"CUS_NO") advices_.leaveCustomer(customerOnEntry_);
    return true;
}

// Two routes are needed: editors made later read cellHint_ through the delegate, while one already
// open is a direct child of the viewport and is updated here.
void TQenARForm::showLookupHint(const QString& field) {
    cellHint_ = advices_.lookupHint(field);
    for (QWidget* editor : MDBGrid1->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        editor->setToolTip(cellHint_);
}

TQenAR1Form* TQenARForm::recordDialog() {
    if (!record_) record_ = new TQenAR1Form(advices_, this);
    return record_;
}

void TQenARForm::showRecordDialog() {
    TQenAR1Form* d = recordDialog();
    d->show();
    d->raise();
    d->activateWindow();
}

void TQenARForm::print() {
    TQenAR2FORM* d = TQenAR2FORM::instance();
    if (!d) d = new TQenAR2FORM(ctx(), this);
    // The range runs from the first advice to the last; the grid stays where it is.
    DataSet& t = advices_.table;
    QString first, last;
    const int id = t.fieldIndex(F("FAX_ID"));
    // Rows are read by index, so the table's record does not move. The numbers compare as text,
    // not by value: F9 and F10 give F10 as first and F9 as last. Blank numbers and the row being
    // inserted do not count, and with none left both ends are empty.
    for (int r = 0; r < t.recordCount(); ++r) {
        if (t.state() == DataSetState::Insert && r == t.recNo()) continue;
        const QString no = t.rowValue(r, id).toString().trimmed();
        if (no.isEmpty()) continue;
        if (first.isEmpty() || no < first) first = no;
        if (last.isEmpty() || no > last) last = no;
    }
    d->setDefaultRange(first, last);
    d->exec();
}

void TQenARForm::closeEvent(QCloseEvent* e) {
    // A pending change that cannot be posted keeps the window open.
    if (!advices_.postPendingOnClose()) {
        e->ignore();
        return;
    }
    MForm::closeEvent(e);
}

void TQenARForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F9) {
        lookUp();
        return;
    }
    MForm::keyPressEvent(e);
}

}  // namespace qen
