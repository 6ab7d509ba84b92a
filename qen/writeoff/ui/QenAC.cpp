#include "writeoff/ui/QenAC.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "DataSet.h"
#include "Language.h"
#include "Prompt.h"
#include "common/Formats.h"
#include "posting/PostingRows.h"
#include "writeoff/Allocation.h"

namespace qen {

namespace {

QTableWidgetItem* cell(const QString& text, bool editable = false) {
    auto* it = new QTableWidgetItem(text);
    if (!editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

}  // namespace

TQenACForm::TQenACForm(CompanyContext& c, const QString& side, QWidget* parent)
    : MForm(c, parent), side_(side), bill_(c, side) {
    FormRcID = QStringLiteral("QENAC");
    FormName = side == u"2" ? QStringLiteral("UBC") : QStringLiteral("UAC");
    setObjectName(side == u"2" ? QStringLiteral("TQenBCForm") : QStringLiteral("TQenACForm"));
    setWindowTitle(LoadFormStr(side == u"2" ? 10001 : 10000));
    auto* top = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    auto edit = [&](QLineEdit*& e, const char* name, int caption, int row, int col) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        head->addWidget(new QLabel(LoadFormStr(caption), this), row, col);
        head->addWidget(e, row, col + 1);
    };
    CLS_DD = new QDateEdit(QDate::currentDate(), this);
    CLS_DD->setObjectName(QStringLiteral("CLS_DD"));
    CLS_DD->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    head->addWidget(new QLabel(LoadFormStr(10002), this), 0, 0);
    head->addWidget(CLS_DD, 0, 1);
    edit(CLS_NO, "CLS_NO", 10003, 0, 2);
    CLS_NO->setReadOnly(true);
    edit(CUS_NO, "CUS_NO", side == u"2" ? 10005 : 10004, 1, 0);
    edit(BAT_NO, "BAT_NO", 10006, 1, 2);
    edit(REM, "REM", 10007, 2, 0);
    top->addLayout(head);

    RPGrid = new QTableWidget(0, 8, this);
    RPGrid->setObjectName(QStringLiteral("RPGrid"));
    QStringList rpCaptions;
    for (int i = 0; i < 8; ++i) rpCaptions << LoadFormStr((side == u"2" ? 16000 : 12000) + i);
    RPGrid->setHorizontalHeaderLabels(rpCaptions);
    connect(RPGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (col == 7) toggleReceipt(row);
    });
    top->addWidget(RPGrid);
    auto* rcv = new QHBoxLayout;
    MCheckBox1 = new QCheckBox(LoadFormStr(10008), this);
    MCheckBox1->setObjectName(QStringLiteral("MCheckBox1"));
    connect(MCheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        for (WriteOffReceiptRow& r : receipts_) r.chosen = on;
        fillReceipts();
        showTotals();
    });
    IsBackAmtn = new QCheckBox(LoadFormStr(10009), this);
    IsBackAmtn->setObjectName(QStringLiteral("IsBackAmtn"));
    RcvTotal = new QLabel(this);
    RcvTotal->setObjectName(QStringLiteral("RcvTotal"));
    rcv->addWidget(MCheckBox1);
    rcv->addWidget(IsBackAmtn);
    rcv->addStretch();
    rcv->addWidget(RcvTotal);
    top->addLayout(rcv);

    Grid = new QTableWidget(0, 7, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({LoadFormStr(10010), LoadFormStr(10011), LoadFormStr(10012), LoadFormStr(10013),
                                     LoadFormStr(10014), LoadFormStr(10015), LoadFormStr(10016)});
    connect(Grid, &QTableWidget::cellChanged, this, &TQenACForm::cellEdited);
    top->addWidget(Grid);
    auto* totals = new QHBoxLayout;
    for (auto [label, name] : {std::pair{&AmtnTotal, "AmtnTotal"}, {&Amtn_ClsTotal, "Amtn_ClsTotal"},
                               {&AMTN_UNCLSTotal, "AMTN_UNCLSTotal"}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(QLatin1String(name));
        totals->addWidget(*label);
    }
    top->addLayout(totals);

    auto* bar = new QHBoxLayout;
    for (auto [btn, name, caption] : {std::tuple{&AddBtn, "AddBtn", 10020}, {&SaveBtn, "SaveBtn", 10021},
                                      {&DeleteBtn, "DeleteBtn", 10022}, {&AllocBtn, "AllocBtn", 12021}}) {
        *btn = new QPushButton(LoadFormStr(caption), this);
        (*btn)->setObjectName(QLatin1String(name));
        bar->addWidget(*btn);
    }
    AllocBtn->setToolTip(LoadFormStr(12022));
    connect(AddBtn, &QPushButton::clicked, this, [this] { add(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { remove(); });
    connect(AllocBtn, &QPushButton::clicked, this, [this] { allocate(); });
    connect(CUS_NO, &QLineEdit::editingFinished, this, [this] {
        if (CUS_NO->isModified()) loadParty();
        CUS_NO->setModified(false);
    });
    connect(BAT_NO, &QLineEdit::editingFinished, this, [this] {
        if (BAT_NO->isModified()) loadParty();
        BAT_NO->setModified(false);
    });
    top->addLayout(bar);
    resize(900, 620);
    add();
}

QString TQenACForm::amountText(const Decimal& d) const {
    return d.isZero() ? QString() : FormatNumber(d, NumberDisplayFormat(ctx().record.AmtPoint));
}

bool TQenACForm::add() {
    shownNo_.clear();
    CLS_NO->clear();
    CUS_NO->clear();
    BAT_NO->clear();
    REM->clear();
    CLS_DD->setDate(QDate::currentDate());
    MCheckBox1->setChecked(false);
    receipts_.clear();
    lines_.clear();
    fillReceipts();
    fillItems();
    showTotals();
    DeleteBtn->setEnabled(false);
    return true;
}

void TQenACForm::loadParty() {
    receipts_ = LoadWriteOffReceipts(ctx(), side_, CUS_NO->text(), BAT_NO->text(), QString(), QStringLiteral("0"));
    WriteOffItemQuery q;
    q.cusNo = CUS_NO->text();
    q.batNo = BAT_NO->text();
    // A stored bill keeps its own lines in front of the items still open.
    QVector<WriteOffGridLine> own;
    for (const WriteOffGridLine& l : lines_)
        if (!l.amtnCls.isZero()) own << l;
    lines_ = own;
    for (const WriteOffGridLine& l : LoadWriteOffItems(ctx(), side_, q)) {
        bool onBill = false;
        for (const WriteOffGridLine& o : own) onBill = onBill || (o.arpId == l.arpId && o.arpNo == l.arpNo);
        if (!onBill) lines_ << l;
    }
    MCheckBox1->setChecked(false);
    fillReceipts();
    fillItems();
    showTotals();
}

bool TQenACForm::showBill(const QString& clsNo) {
    auto h = posting::select(ctx(), Sql(QStringLiteral("SELECT CLS_DD, CUS_NO, BAT_NO, REM FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ?"),
                                        {side_, clsNo}));
    if (h->isEmpty()) return false;
    shownNo_ = clsNo;
    CLS_NO->setText(clsNo);
    CLS_DD->setDate(h->asDateTime(QStringLiteral("CLS_DD")).date());
    CUS_NO->setText(h->asString(QStringLiteral("CUS_NO")).trimmed());
    BAT_NO->setText(h->asString(QStringLiteral("BAT_NO")).trimmed());
    REM->setText(h->asString(QStringLiteral("REM")));
    // The stored lines as stored; the item amounts read from the items, less this bill's share.
    lines_.clear();
    auto l = posting::select(ctx(), Sql(QStringLiteral("SELECT L.ARP_ID, L.ARP_OPN_ID, L.ARP_NO, L.AMTN_CLS, L.AMT_CLS, L.BIL_DD, "
                                                       "A.AMTN, A.AMTN_RCV, A.REM FROM TF_CLS L LEFT JOIN MF_ARP A ON "
                                                       "A.ARP_ID = L.ARP_ID AND A.OPN_ID = L.ARP_OPN_ID AND A.ARP_NO = L.ARP_NO "
                                                       "WHERE L.RP_ID = ? AND L.CLS_NO = ? ORDER BY L.ITM"),
                                        {side_, clsNo}));
    for (l->first(); !l->eof(); l->next()) {
        WriteOffGridLine g;
        g.arpId = l->asString(QStringLiteral("ARP_ID")).trimmed();
        g.opnId = l->asString(QStringLiteral("ARP_OPN_ID")).trimmed();
        g.arpNo = l->asString(QStringLiteral("ARP_NO")).trimmed();
        g.bilDd = l->asDateTime(QStringLiteral("BIL_DD")).date();
        g.rem = l->asString(QStringLiteral("REM"));
        const Decimal sign(g.arpId == side_ ? 1 : -1);
        g.amtn = l->asDecimal(QStringLiteral("AMTN")) * sign;
        const Decimal cls = l->asDecimal(QStringLiteral("AMTN_CLS"));
        const bool approved = !posting::select(ctx(), Sql(QStringLiteral("SELECT CHK_MAN FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ? "
                                                                          "AND CHK_MAN IS NOT NULL AND CHK_MAN <> ''"),
                                                          {side_, clsNo}))
                                   ->isEmpty();
        g.amtnOther = l->asDecimal(QStringLiteral("AMTN_RCV")) * sign - (approved ? cls : Decimal());
        SetLineWriteOff(g, cls, l->asDecimal(QStringLiteral("AMT_CLS")));
        lines_ << g;
    }
    receipts_ = LoadStoredWriteOffReceipts(ctx(), side_, clsNo);
    fillReceipts();
    fillItems();
    showTotals();
    DeleteBtn->setEnabled(true);
    return true;
}

void TQenACForm::fillReceipts() {
    RPGrid->setRowCount(int(receipts_.size()));
    for (int i = 0; i < receipts_.size(); ++i) {
        const WriteOffReceiptRow& r = receipts_[i];
        const QStringList texts{r.advance ? QStringLiteral("Y") : QString(), r.rpDd.toString(QStringLiteral("yyyy/MM/dd")), r.rpNo,
                                QString::number(r.itm), amountText(r.amtn), amountText(r.amt), r.rem,
                                r.chosen ? QStringLiteral("Y") : QString()};
        for (int c = 0; c < texts.size(); ++c) RPGrid->setItem(i, c, cell(texts[c]));
    }
}

void TQenACForm::fillItems() {
    filling_ = true;
    Grid->setRowCount(int(lines_.size()));
    for (int i = 0; i < lines_.size(); ++i) {
        const WriteOffGridLine& l = lines_[i];
        Grid->setItem(i, ColArpNo, cell(l.arpNo));
        Grid->setItem(i, ColBilDd, cell(l.bilDd.toString(QStringLiteral("yyyy/MM/dd"))));
        Grid->setItem(i, ColAmtn, cell(amountText(l.amtn)));
        Grid->setItem(i, ColOther, cell(amountText(l.amtnOther)));
        Grid->setItem(i, ColCls, cell(amountText(l.amtnCls), true));
        Grid->setItem(i, ColUncls, cell(amountText(l.amtnUncls)));
        Grid->setItem(i, ColRem, cell(l.rem));
        if (l.arpId != side_)
            for (int c = 0; c <= ColRem; ++c) Grid->item(i, c)->setForeground(Qt::blue);
    }
    filling_ = false;
}

void TQenACForm::cellEdited(int row, int column) {
    if (filling_ || column != ColCls || row >= lines_.size()) return;
    const QString text = Grid->item(row, column)->text().trimmed();
    const auto parsed = Decimal::parse(QString(text).remove(u','));
    if (!text.isEmpty() && !parsed) {
        MessageDlg(LoadFormStr(19012), MsgDlgType::Error, mbOK);
    } else {
        // Amounts are rounded on entry.
        SetLineWriteOff(lines_[row], parsed ? parsed->round(ctx().record.AmtPoint) : Decimal(), lines_[row].amtCls);
    }
    fillItems();
    showTotals();
}

void TQenACForm::toggleReceipt(int row) {
    if (row < 0 || row >= receipts_.size()) return;
    receipts_[row].chosen = !receipts_[row].chosen;
    fillReceipts();
    showTotals();
}

void TQenACForm::showTotals() {
    Decimal amtn, cls, uncls;
    for (const WriteOffGridLine& l : lines_) {
        amtn += l.amtn;
        cls += l.amtnCls;
        uncls += l.amtnUncls;
    }
    AmtnTotal->setText(amountText(amtn));
    Amtn_ClsTotal->setText(amountText(cls));
    AMTN_UNCLSTotal->setText(amountText(uncls));
    RcvTotal->setText(amountText(ChosenReceiptTotal(receipts_, false)));
}

void TQenACForm::allocate() {
    QVector<AllocationLine> in;
    for (const WriteOffGridLine& l : lines_) in << AllocationLine{l.amtn, l.amtnOther, l.amt, l.amtOther, l.curId, l.excRto};
    const auto out = AllocateWriteOff(ChosenReceiptTotal(receipts_, false), {{}, Decimal(1), false, IsBackAmtn->isChecked()}, in);
    for (int i = 0; i < lines_.size(); ++i) SetLineWriteOff(lines_[i], out[i].amtnCls, out[i].amtCls);
    fillItems();
    showTotals();
}

bool TQenACForm::save() {
    WriteOffHead h;
    h.clsNo = shownNo_;
    h.clsDd = CLS_DD->date();
    h.cusNo = CUS_NO->text();
    h.batNo = BAT_NO->text();
    h.rem = REM->text();
    QVector<WriteOffLine> lines;
    for (const WriteOffGridLine& l : lines_) lines << WriteOffLine{l.arpId, l.opnId, l.arpNo, l.amtnCls, l.amtCls};
    QVector<WriteOffReceipt> chosen;
    for (const WriteOffReceiptRow& r : receipts_)
        if (r.chosen) chosen << WriteOffReceipt{r.rpNo, r.itm};
    if (!bill_.save(h, lines, chosen)) {
        MessageDlg(bill_.lastSet() == u"QENAC" ? LoadFormStr(bill_.lastTag())
                                               : qen::LoadFormStr(ctx(), bill_.lastSet(), bill_.lastTag()),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    return showBill(h.clsNo);
}

bool TQenACForm::remove() {
    if (shownNo_.isEmpty()) return false;
    if (MessageDlg(LoadFormStr(19020), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    if (!bill_.remove(shownNo_)) return false;
    return add();
}

void TQenACForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        allocate();
        return;
    }
    MForm::keyPressEvent(e);
}

}  // namespace qen
