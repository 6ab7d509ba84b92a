#include "bank/ui/BankWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Database.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MFindWindow.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "bank/ClaimImport.h"
#include "bank/ui/QenDcb1.h"
#include "bank/ui/Qendca1.h"
#include "common/BillChecks.h"
#include "common/CurrencyDialog.h"
#include "common/Launching.h"
#include "common/Rights.h"
#include "common/Formats.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/EditHook.h"
#include "common/ui/InvBA3Form.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

QString amountText(const Decimal& d, int places) {
    return FormatNumber(d, NumberDisplayFormat(places));
}

}  // namespace

// The lines grid: "+" and "-" typed on the direction set it.
class BankLinesView : public CellExitGrid {
public:
    using CellExitGrid::CellExitGrid;
    std::function<void(const QString& direction)> onDirectionKey;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString field = dataModel()->fieldAt(currentIndex().column());
        if (field == u"ADD_ID" && (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus) && onDirectionKey) {
            onDirectionKey(e->key() == Qt::Key_Plus ? F("+") : F("-"));
            return;
        }
        if ((e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete) && onHandEdit) onHandEdit();
        MMemDBGrid::keyPressEvent(e);
    }
};

TQenBankForm::TQenBankForm(CompanyContext& ctx, TQenOutBankData& data, const QString& kind, QWidget* parent)
    : MForm(ctx, parent), doc_(std::make_unique<BankDocument>(ctx, data, kind)), data_(data) {
    BankDocument& d = *doc_;
    const bool transfer = d.transfer();
    setObjectName(transfer ? F("TQenDcbForm") : F("TQenDcaForm"));
    FormRcID = d.textSet();
    FormName = transfer ? F("UDBB") : F("UDBA");
    RptFileName = FormRcID;
    setWindowTitle(LoadFormStr(10000));
    MSQLTable& head = d.head();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    CopyBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENAA"), 10540), {}, bar, "CopyBtn");
    bar->addStretch();
    main->addLayout(bar);

    Head = new HeadPanel(ctx, &head, 3, this);
    Head->date(F("BB_DD"), LoadFormStr(11021));
    QLineEdit* number = Head->text(F("BB_NO"), LoadFormStr(11022));
    QLineEdit* bacc = Head->text(F("BACC_NO"), LoadFormStr(11023));
    accName_ = Head->display(LoadFormStr(transfer ? 11033 : 11030));
    accName_->setObjectName(F("ACC_NAME"));
    QLineEdit* bat = Head->text(F("BAT_NO"), LoadFormStr(11024));
    bat->setMaxLength(11);
    QLineEdit* pay = Head->text(F("PAY_MAN"), LoadFormStr(11025));
    QLineEdit* dep = Head->text(F("DEP"), LoadFormStr(11026));
    QLineEdit* exchange = nullptr;
    QLineEdit* claim = nullptr;
    if (transfer) {
        Head->amount(F("AMT"), LoadFormStr(11027), F("AMT_WB"))->setObjectName(F("AMT"));
        Head->amount(F("AMTN"), LoadFormStr(11028))->setObjectName(F("AMTN"));
        exchange = Head->text(F("ACC_NO_EXCHANGE"), LoadFormStr(11029));
    } else {
        OPN_IDCombo = Head->choice(F("OPN_ID"), LoadFormStr(11027), {{F("F"), LoadFormStr(14001)}, {F("T"), LoadFormStr(14002)}});
        claim = Head->text(F("BX_NO"), LoadFormStr(11029));
    }
    Head->text(F("REM"), LoadFormStr(transfer ? 11030 : 11028), 2);
    const QString orv = ctx.orvDataName();
    const auto docDate = [this] {
        const QDate dt = doc_->head().isEmpty() ? QDate() : doc_->head().asDateTime(F("BB_DD")).date();
        return QVariant(QDateTime(dt.isValid() ? dt : QDate::currentDate(), QTime(0, 0)));
    };
    const auto lookup = [&](QLineEdit* edit, const char* table, const char* keyField, const char* name,
                            std::function<Sql()> cond, const char* program, QLineEdit* detail = nullptr) {
        auto* w = new MQueryWindow(ctx, orv, F(table), F(keyField), F(name), this);
        w->editProgram = F(program);
        w->condition = cond();
        Head->lookup(edit, w, detail);
        new EditHook(edit, {}, [w, cond] { w->condition = cond(); });
        return w;
    };
    lookup(bacc, "BACC", "BACC_NO", "NAME", [=] { return Sql(QStringLiteral("(CLS_DD IS NULL OR CLS_DD > ?)"), {docDate()}); },
           "EMB");
    lookup(bat, "CASN", "CAS_NO", "NAME", [] { return Sql(QStringLiteral("OPN_DAT IS NULL")); }, "");
    lookup(pay, "SALM", "SAL_NO", "NAME", [=] { return Sql(QStringLiteral("(DUT_OT_D IS NULL OR DUT_OT_D > ?)"), {docDate()}); },
           "EB");
    lookup(dep, "DEPT", "DEP", "NAME", [=] { return Sql(QStringLiteral("(STOP_DD IS NULL OR STOP_DD > ?)"), {docDate()}); }, "ED");
    if (exchange)
        lookup(exchange, "ACCN", "ACC_NO", "NAME", [=] {
            return Sql(QStringLiteral("CLS = '0' AND (STOP_DD IS NULL OR STOP_DD > ?)"), {docDate()});
        }, "EE");
    if (claim) {
        // The claims are picked by the window itself: a lookup and then the tick list.
        claimLookup_ = new MQueryWindow(ctx, orv, F("MF_BX"), F("BX_NO"), F("BX_DD"), this);
        claimLookup_->caption = LoadFormResourceStr(ctx, F("QENDA"), 10001);
        claim->setReadOnly(true);
        new EditHook(claim, {}, [this] { QTimer::singleShot(0, this, [this] { pickClaims(); }); });
    }
    number->setReadOnly(IsBillKindEditable(ctx, kind));
    main->addWidget(Head);

    auto* info = new QHBoxLayout;
    RateText = new QLabel(this);
    RateText->setObjectName(F("RateText"));
    info->addWidget(RateText);
    Cur_IDBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENDCA"), 11033), {}, info, "Cur_IDBtn");
    ToTal_KY_Amt_Lab = BarButton(this, QString(), {}, info, "ToTal_KY_Amt_Lab");
    ToTal_KY_Amt_Lab->setToolTip(LoadFormStr(10118));
    Voh_No_Edit = BarButton(this, QString(), {}, info, "Voh_No_Edit");
    Bil_No_Edit = BarButton(this, QString(), {}, info, "Bil_No_Edit");
    Chk_ManBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENAA"), 10537), {}, info, "Chk_ManBtn");
    Chk_ManBtn->setVisible(ctx.record.ShowExtras);
    info->addStretch();
    main->addLayout(info);

    view_ = new BankLinesView(this);
    BodyGrid = view_;
    BodyGrid->setObjectName(F("BodyGrid"));
    QStringList columns;
    QStringList captions;
    if (transfer) {
        columns = {F("ITM"), F("BACC_NO"), F("DEP"), F("CUR_ID"), F("EXC_RTO"), F("AMT"), F("AMTN"), F("RCV_MAN"), F("ACC_NO"), F("REM")};
        for (int i = 0; i < columns.size(); ++i) captions << LoadFormStr(12100 + i);
    } else {
        columns = {F("ITM"), F("ADD_ID"), F("DEP"), F("AMT"), F("AMTN"), F("RCV_MAN"), F("ACC_NO"), F("REM"), F("CUS_NO"), F("INV_NO")};
        for (int i = 0; i < columns.size(); ++i) captions << LoadFormStr(11000 + (i < 3 ? i : i));
        captions[3] = LoadFormStr(13001);
        if (!ctx.record.LocalCurName.isEmpty()) captions[4] = ctx.record.LocalCurName;
    }
    BodyGrid->setDataSet(&d.lines(), columns);
    BodyGrid->dataModel()->headerCaptions = captions;
    BodyGrid->setCellReadOnly([this](int row, const QString& field) { return doc_->cellReadOnly(row, field); });
    BodyGrid->horizontalHeader()->setStretchLastSection(true);
    if (!transfer) {
        // The direction shows its text; imported amounts are drawn in red.
        const QString in = LoadFormStr(10020), out = LoadFormStr(10021);
        BodyGrid->dataModel()->cellData = [this, in, out](int row, const QString& field, int role) -> QVariant {
            DataSet& l = doc_->lines();
            if (row >= l.recordCount()) return {};
            if (field == u"ADD_ID" && role == Qt::DisplayRole) {
                const QString v = l.rowValue(row, l.fieldIndex(F("ADD_ID"))).toString().trimmed();
                return v == u"+" ? in : v == u"-" ? out : v;
            }
            if (role == Qt::ForegroundRole && (field == u"AMT" || field == u"AMTN") &&
                l.rowValue(row, l.fieldIndex(F("IMPORTED"))).toString().trimmed() == u"T")
                return QColor(Qt::red);
            return {};
        };
    }
    BodyGrid->onCellEnter = [this](int, const QString& field) {
        DataSet& l = doc_->lines();
        cellOnEntry_ = l.isEmpty() ? QVariant() : l.value(field);
    };
    view_->onCellExit = [this](const QString& field) {
        if (doc_->lines().isEmpty()) return true;
        const bool ok = doc_->leaveLineCell(field, cellOnEntry_);
        showTotals();
        return ok;
    };
    view_->onHandEdit = [this] {
        if (!doc_->head().isEmpty() && !doc_->readOnly()) doc_->editHead();
    };
    view_->onDirectionKey = [this](const QString& dir) {
        DataSet& l = doc_->lines();
        if (l.isEmpty() || doc_->readOnly() || doc_->cellReadOnly(l.recNo(), F("ADD_ID"))) return;
        doc_->editHead();
        l.setValue(F("ADD_ID"), dir);
        showTotals();
    };
    connect(BodyGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        const QString field = BodyGrid->dataModel()->fieldAt(i.column());
        if (field == u"ADD_ID") doc_->toggleDirection();
        // A line in another currency than the head's: its foreign amount can be fine-tuned.
        if (field == u"AMT" && doc_->adjustable(i.row()) && !doc_->readOnly()) {
            doc_->lines().setRecNo(i.row());
            TQenDcb1Form dialog(*doc_, this);
            dialog.exec();
            showTotals();
        }
    });
    main->addWidget(BodyGrid, 1);

    auto* footer = new QHBoxLayout;
    Total_Inc_lab = new QLabel(this);
    Total_Dec_lab = new QLabel(this);
    Dec_Amtn_Lab = new QLabel(this);
    const std::pair<QLabel*, const char*> labels[] = {{Total_Inc_lab, "Total_Inc_lab"}, {Total_Dec_lab, "Total_Dec_lab"},
                                                      {Dec_Amtn_Lab, "Dec_Amtn_Lab"}};
    for (const auto& [label, name] : labels) {
        label->setObjectName(F(name));
        setKitKind(label, "MLabel");
    }
    if (transfer) {
        footer->addWidget(new QLabel(LoadFormStr(11031), this));
        footer->addWidget(Total_Dec_lab);
        footer->addWidget(new QLabel(LoadFormStr(11032), this));
        footer->addWidget(Dec_Amtn_Lab);
        Total_Inc_lab->hide();
    } else {
        footer->addWidget(new QLabel(LoadFormStr(11031), this));
        footer->addWidget(Total_Inc_lab);
        footer->addWidget(new QLabel(LoadFormStr(11032), this));
        footer->addWidget(Total_Dec_lab);
        Dec_Amtn_Lab->hide();
    }
    footer->addStretch();
    main->addLayout(footer);

    d.onTotalsChanged = [this] { showTotals(); };
    d.onDocumentShown = [this] { showState(); };
    d.onRateShown = [this] {
        MSQLTable& h = doc_->head();
        const QString cur = h.isEmpty() ? QString() : h.asString(F("CUR_ID")).trimmed();
        RateText->setText(cur.isEmpty() ? QString()
                                        : cur + QStringLiteral(" : ") + h.asDecimal(F("EXC_RTO")).toString());
    };
    d.onFocusField = [this](const QString& f) { focusField(f); };

    connectExit(F("BB_DD"), [this](const QString&) { return doc_->leaveDate(); });
    connectExit(F("BB_NO"), [this](const QString& e) { return doc_->leaveNumber(e); });
    connectExit(F("BACC_NO"), [this](const QString& e) {
        const bool ok = doc_->leaveAccount(e);
        if (ok) showState();
        return ok;
    });
    connectExit(F("DEP"), [this](const QString& e) { return doc_->leaveDepartment(e); });
    connectExit(F("PAY_MAN"), [this](const QString& e) { return doc_->leaveHandler(e); });
    if (exchange) connectExit(F("ACC_NO_EXCHANGE"), [this](const QString& e) { return doc_->leaveExchangeAccount(e); });

    connect(AddBtn, &QPushButton::clicked, this, &TQenBankForm::add);
    connect(SaveBtn, &QPushButton::clicked, this, &TQenBankForm::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQenBankForm::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &TQenBankForm::escape);
    connect(FindBtn, &QPushButton::clicked, this, &TQenBankForm::find);
    connect(CopyBtn, &QPushButton::clicked, this, &TQenBankForm::copy);
    connect(ToTal_KY_Amt_Lab, &QPushButton::clicked, this, [this] { showBalance(true); });
    connect(Voh_No_Edit, &QPushButton::clicked, this,
            [this] { RunMenuProgram(this->ctx(), F("MK"), doc_->head().asString(F("VOH_NO")).trimmed()); });
    connect(Bil_No_Edit, &QPushButton::clicked, this, [this] {
        const QString bil = doc_->head().asString(F("BIL_NO")).trimmed();
        RunMenuProgram(this->ctx(), bil.left(2), bil.mid(2, 10));
    });
    // Who made and approved the document, unless its date is in the closed period.
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] {
        MSQLTable& h = doc_->head();
        if (h.isEmpty() || WarnDateBeforeClose(this->ctx(), h.asDateTime(F("BB_DD")).date())) return;
        ShowBillOtherInfo(this->ctx(), this, doc_->key, F("BIL_NO"), QString());
    });
    connect(Cur_IDBtn, &QPushButton::clicked, this, [this] {
        BankDocument& b = *doc_;
        MSQLTable& h = b.head();
        if (h.isEmpty() || b.readOnly()) return;
        b.editHead();
        const QString cur = h.asString(F("CUR_ID")).trimmed();
        const Decimal rate = h.asDecimal(F("EXC_RTO"));
        if (SelectBillCurrency(this->ctx(), h, b.kind, h.asDateTime(F("BB_DD")).date())) b.takeCurrencyChoice(cur, rate);
        Head->refresh();
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            if (doc_->head().isEditing() && !doc_->cancelEdit()) return;
            doc_->move(code);
        });
    connect(&head, &DataSet::stateChanged, this, [this] { showState(); });

    d.newDocument();
    ApplyFieldRights(ctx, this, FormName, transfer ? F("AMT,AMTN,Total_Dec_lab") : F("Total_Inc_lab,Total_Dec_lab"));
    if (!ctx.record.ShowExtras && claim) claim->setVisible(false);
    resize(1000, 600);
}

TQenBankForm::~TQenBankForm() {
    delete Head;
    delete BodyGrid;
}

void TQenBankForm::connectExit(const QString& field, std::function<bool(const QString&)> exit) {
    auto* edit = qobject_cast<QLineEdit*>(Head->editOf(field));
    if (!edit) return;
    auto onEntry = std::make_shared<QString>();
    new EditHook(edit, [this, field, onEntry] {
        *onEntry = doc_->head().isEmpty() ? QString() : doc_->head().asString(field).trimmed();
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, onEntry, exit = std::move(exit)] {
        if (!doc_->head().isEditing()) return;
        try {
            if (!exit(*onEntry)) {
                Head->refresh();
                edit->setFocus();
                return;
            }
            *onEntry = edit->text().trimmed();
        } catch (const EAbort&) {
            edit->setFocus();
        }
        Head->refresh(false);
        showTotals();
    });
}

void TQenBankForm::focusField(const QString& field) {
    if (field == u"GRID") {
        BodyGrid->setFocus();
        return;
    }
    if (QWidget* w = Head->editOf(field)) w->setFocus();
}

void TQenBankForm::showTotals() {
    const BankDocument::Totals t = doc_->totals();
    const int p = ctx().record.AmtPoint;
    if (doc_->transfer()) {
        Total_Dec_lab->setText(amountText(t.transferredIn, p));
        Dec_Amtn_Lab->setText(amountText(t.difference, 2));
    } else {
        Total_Inc_lab->setText(amountText(t.increase, p));
        Total_Dec_lab->setText(amountText(t.decrease, p));
    }
}

void TQenBankForm::showBalance(bool evenZero) {
    MSQLTable& h = doc_->head();
    ToTal_KY_Amt_Lab->setText(QString());
    if (h.isEmpty() || h.asString(F("BACC_NO")).trimmed().isEmpty()) return;
    Decimal amtn, amt;
    doc_->balance(amtn, amt);
    const bool foreign = !h.asString(F("CUR_ID")).trimmed().isEmpty();
    const Decimal shown = foreign ? amt : amtn;
    if (shown.isZero() && !evenZero) return;
    ToTal_KY_Amt_Lab->setText(amountText(shown, foreign ? ctx().record.ForeignAmtPoint : ctx().record.AmtPoint));
}

void TQenBankForm::showState() {
    BankDocument& d = *doc_;
    MSQLTable& h = d.head();
    Head->refresh();
    const QString voh = h.isEmpty() ? QString() : h.asString(F("VOH_NO")).trimmed();
    Voh_No_Edit->setText(voh);
    Voh_No_Edit->setVisible(!voh.isEmpty());
    const QString bil = h.isEmpty() ? QString() : h.asString(F("BIL_NO")).trimmed();
    Bil_No_Edit->setText(bil.mid(2, 10));
    Bil_No_Edit->setVisible(!bil.isEmpty());
    const QString acc = h.isEmpty() ? QString() : h.asString(F("ACC_NO")).trimmed();
    accName_->setText(acc.isEmpty() ? QString()
                                    : Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT NAME FROM ACCN WHERE ACC_NO = ?"), {acc}))
                                          .toString());
    if (OPN_IDCombo) {
        const QSignalBlocker b(OPN_IDCombo);
        OPN_IDCombo->setCurrentIndex(!h.isEmpty() && h.asString(F("OPN_ID")).trimmed() == u"T" ? 1 : 0);
    }
    if (QWidget* claim = Head->editOf(F("BX_NO")))
        claim->setEnabled(!h.isEmpty() && !h.asString(F("BACC_NO")).trimmed().isEmpty());
    Chk_ManBtn->setEnabled(!h.isEmpty() && h.state() != DataSetState::Insert);
    if (d.transfer())
        if (QWidget* amt = Head->editOf(F("AMT"))) amt->setEnabled(!h.isEmpty() && !h.asString(F("CUR_ID")).trimmed().isEmpty());
    BodyGrid->setReadOnly(d.readOnly());
    for (auto* e : Head->findChildren<QLineEdit*>())
        if (e != accName_ && e->objectName() != u"BX_NOEdit" && e->objectName() != u"BB_NOEdit") e->setReadOnly(d.readOnly());
    const bool editing = h.isEditing();
    SaveBtn->setEnabled(editing);
    DeleteBtn->setEnabled(!editing && !h.isEmpty() && d.key.hasRight(4));
    if (d.onRateShown) d.onRateShown();
    showTotals();
    showBalance(false);
}

bool TQenBankForm::add() {
    if (doc_->head().isEditing() && !doc_->cancelEdit()) return false;
    if (!doc_->key.click(MHBKey::Add)) return false;
    return doc_->newDocument();
}

bool TQenBankForm::save() {
    Head->refresh(false);
    if (doc_->lines().isEditing()) doc_->lines().post();
    const bool inserting = doc_->head().state() == DataSetState::Insert;
    if (!doc_->save()) return false;
    // The approval registered by the save is shown once the window has the document again.
    WindowRegistry::post(WindowRegistry::add(this), WM_REFRESHAPPROVAL, QString());
    if (inserting) doc_->newDocument();
    return true;
}

bool TQenBankForm::remove() {
    if (MessageDlg(LoadFormResourceStr(ctx(), F("QENAA"), 10539), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    return doc_->remove();
}

void TQenBankForm::escape() {
    if (doc_->head().isEditing()) doc_->cancelEdit();
    else close();
}

bool TQenBankForm::find() {
    if (doc_->head().isEditing() && !doc_->cancelEdit()) return false;
    MSQLTable found(ctx().orvDataName(), F("MF_BAC"), F("BB_ID;BB_NO"));
    found.keyRecordOnly = true;
    found.open();
    MFindWindow w(ctx(), &found, {F("BB_NO"), F("BB_DD"), F("USR"), F("BB_ID")}, this);
    w.setWindowTitle(windowTitle());
    w.UsrField = F("USR");
    w.baseFilter = Sql(QStringLiteral("BB_ID = ?"), {doc_->kind});
    if (!w.execute() || found.isEmpty()) return false;
    return doc_->showDocument(found.asString(F("BB_NO")).trimmed());
}

bool TQenBankForm::copy() {
    if (doc_->head().isEditing()) return false;
    return doc_->copyDocument();
}

void TQenBankForm::pickClaims() {
    BankDocument& d = *doc_;
    MSQLTable& h = d.head();
    if (!claimLookup_ || h.isEmpty() || d.readOnly() || h.asString(F("BACC_NO")).trimmed().isEmpty()) return;
    // A claim number with "-" names several claims: one of them is opened.
    const QString current = h.asString(F("BX_NO")).trimmed();
    ClaimImport pick(d);
    claimLookup_->condition = pick.condition();
    const auto chosen = claimLookup_->choose();
    if (!chosen || chosen->trimmed().isEmpty()) {
        if (current.contains(u'-')) {
            TInvBA3Form* w = TInvBA3Form::instance(ctx(), this);
            w->billKind = F("BX");
            QStringList claims;
            DataSet& l = d.lines();
            for (int r = 0; r < l.recordCount(); ++r) {
                const QString no = l.rowValue(r, l.fieldIndex(F("BX_NO"))).toString().trimmed();
                if (!no.isEmpty() && (claims.isEmpty() || claims.last() != no)) claims << no;
            }
            w->setBills(claims);
            w->exec();
        } else if (!current.isEmpty()) {
            RunMenuProgram(ctx(), F("BX"), current);
        }
        return;
    }
    if (!pick.fill({chosen->trimmed()})) return;
    TQendca1Form dialog(ctx(), pick, this);
    if (dialog.exec() != QDialog::Accepted) return;
    pick.apply();
    Head->refresh();
    showTotals();
}

void TQenBankForm::windowMessage(int message, const QString& text, int sender) {
    BankDocument& d = *doc_;
    if (message == WM_OPENWITHPARAM) {
        if (text.isEmpty()) return;
        if (text.startsWith(F("FROMMK"))) d.fromVoucher = true;
        BillWindowHooks hooks;
        hooks.closeForm = [this] { close(); };
        QString no = text;
        if (text.startsWith(F("FROMMK"))) {
            const auto handOver = ParseVoucherHandOver(text);
            no = handOver ? handOver->billNo : QString();
        }
        if (no != u"NULL") data_.loadDocument(d.kind, no.trimmed());
        const int opener = LocateBillFromParam(ctx(), d.kind, text, d.head(), 0, hooks);
        if (d.head().state() == DataSetState::Insert) d.newDocument();
        else if (d.head().isEmpty()) d.cancelEdit();
        else d.showDocument(d.head().asString(F("BB_NO")).trimmed());
        d.openerHandle = opener ? opener : sender;
    } else if (message == WM_REFRESHAPPROVAL) {
        if (d.loaded().exists && !d.head().isEditing()) d.showDocument(d.loaded().bbNo);
    }
}

}  // namespace qen
