/*
 * Lets the user overwrite the foreign amount of the document's current line. The constructor only
 * builds the controls, so prepare() has to run before each showing to load the line's values.
 * confirm() passes a readable amount to the document and closes with accept; Cancel closes without
 * touching it. The form keeps a reference to the document, which must outlive it.
 */
#include "bank/ui/QenDcb1.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Database.h"
#include "Language.h"
#include "bank/BankDocument.h"
#include "common/Formats.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

TQenDcb1Form::TQenDcb1Form(BankDocument& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setObjectName(F("TQenDcb1Form"));
    CompanyContext& ctx = doc.ctx;
    const auto text = [&](int n) { return LoadFormResourceStr(ctx, F("QENDCB1"), n); };
    setWindowTitle(text(10000));
    auto* form = new QFormLayout(this);
    AccountText = new QLabel(this);
    AccountText->setObjectName(F("AccountText"));
    CurrencyText = new QLabel(this);
    CurrencyText->setObjectName(F("CurrencyText"));
    form->addRow(new QLabel(LoadFormResourceStr(ctx, F("QENDCB"), 12101), this), AccountText);
    form->addRow(new QLabel(LoadFormResourceStr(ctx, F("QENDCB"), 12103), this), CurrencyText);
    AdjustEdit = new QLineEdit(this);
    AdjustEdit->setObjectName(F("AdjustEdit"));
    AmountLabel = new QLabel(text(10002), this);
    form->addRow(AmountLabel, AdjustEdit);
    auto* buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(LoadFormResourceStr(ctx, F("INVBA"), 10019), this);
    SaveBtn->setObjectName(F("SaveBtn"));
    CancelBtn = new QPushButton(LoadFormResourceStr(ctx, F("INVBA"), 10023), this);
    CancelBtn->setObjectName(F("CancelBtn"));
    for (QPushButton* b : {SaveBtn, CancelBtn}) {
        // Qt makes push buttons in a dialog auto-default, so Enter on a focused one would click
        // it; switched off, Enter reaches keyPressEvent() and moves the focus on.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    form->addRow(buttons);
    connect(SaveBtn, &QPushButton::clicked, this, &TQenDcb1Form::confirm);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Without lines the account stays blank and the amount is zero; the account query is skipped when
// there is no account number to look up.
void TQenDcb1Form::prepare(const QString& currencyCaption) {
    DataSet& l = doc_.lines();
    const QString bacc = l.isEmpty() ? QString() : l.asString(F("BACC_NO")).trimmed();
    const QString code =
        bacc.isEmpty() ? QString()
                       : Database::scalar(doc_.ctx.orvData(), Sql(QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"), {bacc}))
                             .toString()
                             .trimmed();
    AccountText->setText(code);
    CurrencyText->setText(currencyCaption);
    AdjustEdit->setText(FormatNumber(l.isEmpty() ? Decimal() : l.asDecimal(F("AMT_TF")), QStringLiteral(",0.0000")));
    // With the whole amount selected, typing replaces it at once.
    AdjustEdit->selectAll();
    AdjustEdit->setFocus();
}

void TQenDcb1Form::confirm() {
    // The commas come from the display format and must go before parsing: "1,234.5000" is read as
    // 1234.5000. Only a copy of the text is changed, so a rejected entry stays in the field as
    // typed.
    const auto value = Decimal::parse(AdjustEdit->text().remove(u',').trimmed());
    if (!value) {
        AdjustEdit->setFocus();
        return;
    }
    // Adjusts before accepting, so the document already holds the new amount when the caller sees
    // the dialog accepted.
    doc_.adjustForeignAmount(*value);
    accept();
}

void TQenDcb1Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F8:
        confirm();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves on to the next control.
        focusNextChild();
        return;
    default:
        // Esc ends up here, and QDialog rejects on it just as the Cancel button does.
        QDialog::keyPressEvent(e);
    }
}

}  // namespace qen
