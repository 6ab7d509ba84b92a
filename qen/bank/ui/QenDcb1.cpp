#include "bank/ui/QenDcb1.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Language.h"
#include "bank/BankDocument.h"

namespace qen {

TQenDcb1Form::TQenDcb1Form(BankDocument& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("TQenDcb1Form"));
    CompanyContext& ctx = doc.ctx;
    const auto text = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENDCB1"), n); };
    setWindowTitle(text(10000));
    DataSet& l = doc.lines();
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(LoadFormResourceStr(ctx, QStringLiteral("QENDCB"), 12101), this),
                 new QLabel(l.asString(QStringLiteral("BACC_NO")).trimmed(), this));
    form->addRow(new QLabel(LoadFormResourceStr(ctx, QStringLiteral("QENDCB"), 12103), this),
                 new QLabel(l.asString(QStringLiteral("CUR_ID")).trimmed(), this));
    AdjustEdit = new QLineEdit(l.asDecimal(QStringLiteral("AMT_TF")).toString(4), this);
    AdjustEdit->setObjectName(QStringLiteral("AdjustEdit"));
    form->addRow(new QLabel(text(10002), this), AdjustEdit);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("INVBA"), 10019), this);
    auto* cancel = new QPushButton(LoadFormResourceStr(ctx, QStringLiteral("INVBA"), 10023), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &TQenDcb1Form::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TQenDcb1Form::confirm() {
    const auto value = Decimal::parse(AdjustEdit->text().remove(u',').trimmed());
    if (!value) {
        AdjustEdit->setFocus();
        return;
    }
    doc_.adjustForeignAmount(*value);
    accept();
}

void TQenDcb1Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8) {
        confirm();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace qen
