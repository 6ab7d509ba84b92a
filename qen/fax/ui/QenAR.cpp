#include "fax/ui/QenAR.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/EditHook.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
// The grid's columns in the window's order, with their captions.
const std::pair<const char*, int> kColumns[] = {
    {"FAX_DD", 10001}, {"FAX_ID", 10002}, {"CUS_NO", 10003}, {"RT_KND", 10004}, {"EXC_RTO", 10005}, {"CUR_ID", 10006},
    {"AMT", 10007},    {"AMTN", 10008},   {"BACC_NO", 10009}, {"IDX_NO", 10010}, {"REM", 10011},   {"CLS_ID", 10012},
    {"USR", 10013},    {"CHK_MAN", 10014}, {"CLS_DATE", 10017}};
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
    MDBGrid1->canDelete = false;
    MDBGrid1->onCellEnter = [this](int, const QString& field) {
        DataSet& t = advices_.table;
        if (t.isEmpty()) return;
        if (field == u"FAX_DD") dateOnEntry_ = t.asDateTime(F("FAX_DD")).date();
        if (field == u"CUS_NO") customerOnEntry_ = t.asString(F("CUS_NO"));
    };
    MDBGrid1->onCellExit = [this](const QString& field) { return cellExit(field); };
    main->addWidget(MDBGrid1, 1);

    const auto texts = [this](int first) { return QStringList{LoadFormStr(first + 1), LoadFormStr(first + 2)}; };
    CusQWin = new MQueryWindow(ctx, ctx.orvDataName(), F("CUST"), F("CUS_NO"), F("NAME"), this);
    CusQWin->setObjectName(F("CusQWin"));
    CusQWin->caption = LoadFormStr(10105);
    CusQWin->columnCaptions = texts(10105);
    CusQWin->editProgram = F("EA");
    IDXQWin = new MQueryWindow(ctx, ctx.orvDataName(), F("INDX"), F("IDX_NO"), F("NAME"), this);
    IDXQWin->setObjectName(F("IDXQWin"));
    IDXQWin->caption = LoadFormStr(10102);
    IDXQWin->columnCaptions = texts(10102);
    Bacc_Win = new MQueryWindow(ctx, ctx.orvDataName(), F("BACC"), F("BACC_NO"), F("NAME"), this);
    Bacc_Win->setObjectName(F("Bacc_Win"));
    Bacc_Win->caption = LoadFormStr(11022);
    Bacc_Win->columnCaptions = texts(11022);
    Bacc_Win->editProgram = F("EMB");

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
        if (advices_.table.isEditing()) advices_.table.cancel();
        advices_.table.locate(F("FAX_ID"), {*chosen}, true);
        rowMoved();
    });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] {
        DataSet& t = advices_.table;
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
        if (QWidget* f = focusWidget()) f->clearFocus();
        if (advices_.table.isEditing()) advices_.save();
        rowMoved();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        if (advices_.table.isEditing()) advices_.table.cancel();
        rowMoved();
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves) connect(btn, &QPushButton::clicked, this, [this, code = code] { moveTo(code); });
}

void TQenARForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    if (shown_) return;
    shown_ = true;
    // The hand-over of the opener is taken (and erased) when the window is shown.
    advices_.open();
    if (!advices_.table.isEmpty()) MDBGrid1->setCurrentIndex(MDBGrid1->dataModel()->index(advices_.table.recNo(), 0));
    rowMoved();
}

void TQenARForm::rowMoved() {
    const bool readOnly = advices_.readOnly() && advices_.table.state() != DataSetState::Insert;
    MDBGrid1->setReadOnly(readOnly);
    DeleteBtn->setEnabled(!readOnly);
}

void TQenARForm::moveTo(int button) {
    DataSet& t = advices_.table;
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
        lookUp();
        return false;
    }
    if (field == u"IDX_NO" || field == u"BACC_NO") {
        const QString code = t.asString(F(field == u"IDX_NO" ? "IDX_NO" : "BACC_NO")).trimmed();
        if (code.isEmpty()) return true;
        const bool found = field == u"IDX_NO"
                               ? !Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT 1 FROM INDX WHERE IDX_NO = ?"), {code})).isEmpty()
                               : !Database::firstRow(ctx().orvData(),
                                                     Sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ? AND BACC_TYPE = '1' "
                                                                        "AND COALESCE(CURID, '') = ?"),
                                                         {code, t.asString(F("CUR_ID")).trimmed()}))
                                      .isEmpty();
        if (!found) MessageDlg(LoadFormStr(field == u"IDX_NO" ? 10113 : 10117), MsgDlgType::Error, mbOK);
        return true;
    }
    return true;
}

bool TQenARForm::lookUp() {
    DataSet& t = advices_.table;
    const QString field = MDBGrid1->dataModel()->fieldAt(MDBGrid1->currentIndex().column());
    const QDateTime date = t.isEmpty() ? QDateTime() : t.asDateTime(F("FAX_DD"));
    MQueryWindow* w = nullptr;
    if (field == u"CUS_NO") {
        w = CusQWin;
        w->condition = Sql(QStringLiteral("(OBJ_ID <> '2') AND ((END_DD IS NULL) OR (END_DD > ?))"), {date});
    } else if (field == u"IDX_NO") {
        w = IDXQWin;
    } else if (field == u"BACC_NO") {
        w = Bacc_Win;
        const QString cur = t.isEmpty() ? QString() : t.asString(F("CUR_ID")).trimmed();
        w->condition = Sql(QStringLiteral("BACC_TYPE = '1' AND (CLS_DD IS NULL OR CLS_DD > ?)"), {date});
        if (cur.isEmpty()) w->condition.add(QStringLiteral(" AND (CURID IS NULL OR CURID = '')"));
        else w->condition.add(QStringLiteral(" AND CURID = ?"), {cur});
    }
    if (!w) return false;
    const auto chosen = w->choose();
    if (!chosen || chosen->trimmed().isEmpty()) return false;
    if (!t.isEditing()) t.edit();
    t.setValue(field, chosen->trimmed());
    if (field == u"CUS_NO") advices_.leaveCustomer(customerOnEntry_);
    return true;
}

void TQenARForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F9) {
        lookUp();
        return;
    }
    MForm::keyPressEvent(e);
}

}  // namespace qen
