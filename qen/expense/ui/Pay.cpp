#include "expense/ui/Pay.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Calendar.h"
#include "Language.h"

namespace qen {

namespace {
// The dialog's captions are literals in the three languages.
QString caption(const CompanyContext& ctx, const char* gb, const char* big5, const char* eng) {
    switch (ctx.language()) {
    case 1: return QString::fromUtf8(big5);
    case 2: return QString::fromUtf8(eng);
    default: return QString::fromUtf8(gb);
    }
}
QString amountText(const Decimal& d) { return d.isZero() ? QString() : d.toString(); }
Decimal amountOf(const QLineEdit* e) {
    const auto d = Decimal::parse(e->text().trimmed().remove(u','));
    return d ? *d : Decimal(0);
}
}  // namespace

TPay_Form::TPay_Form(CompanyContext& ctx, QWidget* owner) : QDialog(owner), ctx_(ctx), logic_(ctx) {
    setObjectName(QStringLiteral("PAY_FORM"));
    setWindowTitle(caption(ctx, "交易方式设定", "交易方式設定", "Settlement method"));
    auto* main = new QVBoxLayout(this);
    Methods = new QButtonGroup(this);
    auto* radios = new QHBoxLayout;
    const char* const names[6][3] = {{"结账期间", "結帳期間 ", "Closing period"}, {"货到付款", "貨到付款", "Days after"},
                                     {"即付现金", "即付現金", "Cash at once"}, {"即付票据", "即付票據", "Note at once"},
                                     {"其它", "其        它", "Other"}, {"指定结账日", "指定結帳日", "Fixed day"}};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QRadioButton(caption(ctx, names[i][0], names[i][1], names[i][2]), this);
        b->setObjectName(QStringLiteral("MRadioButton%1").arg(i + 1));
        Methods->addButton(b, i + 1);
        radios->addWidget(b);
    }
    main->addLayout(radios);
    auto* days = new QHBoxLayout;
    const auto spin = [&](const char* name, int lo, int hi) {
        auto* b = new QSpinBox(this);
        b->setObjectName(QLatin1String(name));
        b->setRange(lo, hi);
        days->addWidget(b);
        connect(b, &QSpinBox::valueChanged, this, [this] { daysChanged(); });
        return b;
    };
    MSpinEdit4 = spin("MSpinEdit4", 0, 31);
    MSpinEdit5 = spin("MSpinEdit5", 0, 10000);
    MSpinEdit6 = spin("MSpinEdit6", 0, 10000);
    MSpinEdit1 = spin("MSpinEdit1", 0, 10000);
    MSpinEdit2 = spin("MSpinEdit2", 0, 10000);
    MSpinEdit3 = spin("MSpinEdit3", 0, 10000);
    PreDD1 = spin("PreDD1", 1, 31);
    PreDD2 = spin("PreDD2", 0, 12);
    PreDD3 = spin("PreDD3", 1, 31);
    EndDD2 = spin("EndDD2", 0, 12);
    EndDD3 = spin("EndDD3", 1, 31);
    ClsCHK_DD = spin("ClsCHK_DD", 1, 1000);
    main->addLayout(days);
    auto* form = new QFormLayout;
    const auto edit = [&](const char* name, const QString& label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        form->addRow(label, e);
        return e;
    };
    Amt_Cash = edit("Amt_Cash", caption(ctx, "现金", "現金", "Cash"));
    Cash_Acc = edit("Cash_Acc", caption(ctx, "现金账户", "現金帳戶", "Cash account"));
    Amt_Bank = edit("Amt_Bank", caption(ctx, "转账", "轉帳", "Transfer"));
    Bank_Acc = edit("Bank_Acc", caption(ctx, "银行账户", "銀行帳戶", "Bank account"));
    Amt_Chk = edit("Amt_Chk", caption(ctx, "票据", "票據", "Note"));
    Chk_No = edit("Chk_No", caption(ctx, "票据号码", "票據號碼", "Note no."));
    Bank_No = edit("Bank_No", caption(ctx, "票据银行", "票據銀行", "Bank of the note"));
    End_DD = edit("End_DD", caption(ctx, "到期日", "到期日", "Due date"));
    Rem_Edit = edit("Rem_Edit", caption(ctx, "说明", "說明", "Terms"));
    main->addLayout(form);
    MessageLine = new QLabel(this);
    MessageLine->setObjectName(QStringLiteral("MessageLine"));
    main->addWidget(MessageLine);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(caption(ctx, "F8 确认", "F8 確認", "F8 OK"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setShortcut(QKeySequence(Qt::Key_F8));
    auto* cancel = new QPushButton(caption(ctx, "ESC 取消", "ESC 取消", "ESC Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TPay_Form::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Methods, &QButtonGroup::idClicked, this, [this](int id) {
        take();
        logic_.selectMethod(QString::number(id));
        show(true);
    });
    connect(Chk_No, &QLineEdit::editingFinished, this, [this] {
        take();
        if (!logic_.leaveNoteNo(noteOnEntry_)) Chk_No->setFocus();
        noteOnEntry_ = logic_.noteNo;
        show(true);
    });
}

// A changed day count works the dates out again for its method.
void TPay_Form::daysChanged() {
    if (filling_) return;
    take();
    PayMethodDialog& l = logic_;
    l.snapInterval();
    l.recompute();
    show(true);
}

void TPay_Form::show(bool) {
    PayMethodDialog& l = logic_;
    filling_ = true;
    MSpinEdit4->setValue(l.startDay);
    MSpinEdit5->setValue(l.intDays);
    MSpinEdit6->setValue(l.chkDays);
    MSpinEdit1->setValue(l.payDays);
    MSpinEdit2->setValue(l.chkDays);
    MSpinEdit3->setValue(l.noteDays);
    QSpinBox* six[6] = {PreDD1, PreDD2, PreDD3, EndDD2, EndDD3, ClsCHK_DD};
    for (int i = 0; i < 6; ++i) six[i]->setValue(l.six[i]);
    filling_ = false;
    for (QSpinBox* b : {MSpinEdit4, MSpinEdit5, MSpinEdit6}) b->setEnabled(l.method == u"1");
    for (QSpinBox* b : {MSpinEdit1, MSpinEdit2}) b->setEnabled(l.method == u"2");
    MSpinEdit3->setEnabled(l.method == u"4");
    for (QSpinBox* b : six) b->setEnabled(l.method == u"6");
    if (QAbstractButton* b = Methods->button(l.method.toInt())) b->setChecked(true);
    for (int i = 1; i <= 6; ++i) Methods->button(i)->setEnabled(!l.onlyImmediateNote() || i == 4);
    Amt_Cash->setText(amountText(l.cash));
    Cash_Acc->setText(l.cashAcc);
    Amt_Bank->setText(amountText(l.bank));
    Bank_Acc->setText(l.bankAcc);
    Amt_Chk->setText(amountText(l.note));
    Chk_No->setText(l.noteNo);
    Bank_No->setText(l.noteBank);
    End_DD->setText(R_ChinaToTWData(ctx_, l.noteDue));
    Rem_Edit->setText(l.remark);
    MessageLine->setText(l.message);
    const bool amounts = l.amountsEnabled() && (l.method == u"3" || l.method == u"4");
    for (QLineEdit* e : {Amt_Cash, Cash_Acc, Amt_Bank, Bank_Acc}) e->setEnabled(amounts);
    for (QLineEdit* e : {Amt_Chk, Chk_No, Bank_No, End_DD}) e->setEnabled(amounts && l.method == u"4");
}

void TPay_Form::take() {
    PayMethodDialog& l = logic_;
    l.cash = amountOf(Amt_Cash);
    l.cashAcc = Cash_Acc->text().trimmed();
    l.bank = amountOf(Amt_Bank);
    l.bankAcc = Bank_Acc->text().trimmed();
    l.note = amountOf(Amt_Chk);
    l.noteNo = Chk_No->text().trimmed();
    l.noteBank = Bank_No->text().trimmed();
    l.noteDue = R_TWtoChina(ctx_, End_DD->text());
    l.remark = Rem_Edit->text();
    if (l.method == u"5") l.message = l.remark;
    l.startDay = MSpinEdit4->value();
    l.intDays = MSpinEdit5->value();
    l.chkDays = l.method == u"2" ? MSpinEdit2->value() : MSpinEdit6->value();
    l.payDays = MSpinEdit1->value();
    l.noteDays = MSpinEdit3->value();
    QSpinBox* six[6] = {PreDD1, PreDD2, PreDD3, EndDD2, EndDD3, ClsCHK_DD};
    for (int i = 0; i < 6; ++i) l.six[i] = six[i]->value();
}

void TPay_Form::confirm() {
    take();
    if (!logic_.confirm()) {
        const QString f = logic_.refusedField();
        QLineEdit* e = f == u"CASH_ACC" ? Cash_Acc : f == u"BANK_ACC" ? Bank_Acc : f == u"CHK_NO" ? Chk_No
                       : f == u"END_DD" ? End_DD : f == u"BANK_NO" ? Bank_No : Amt_Cash;
        if (e->isEnabled()) e->setFocus();
        return;
    }
    accept();
}

bool TPay_Form::run(PayParams& rec) {
    logic_.open(rec);
    noteOnEntry_ = logic_.noteNo;
    show(true);
    if (rec.ReadOnly) findChild<QPushButton*>(QStringLiteral("OkBtn"))->setEnabled(false);
    if (exec() != QDialog::Accepted) return false;
    logic_.writeBack(rec);
    return true;
}

bool RunPayMethodDialog(CompanyContext& ctx, QWidget* owner, PayParams& rec) {
    TPay_Form dialog(ctx, owner);
    return dialog.run(rec);
}

}  // namespace qen
