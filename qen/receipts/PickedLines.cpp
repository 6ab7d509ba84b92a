#include "receipts/PickedLines.h"

#include <QScopeGuard>

#include "receipts/CandidateList.h"

namespace qen {

PickedLines::PickedLines(CompanyContext& ctx, const char* keyField) : ctx_(ctx), keyField_(QLatin1String(keyField)) {}

void PickedLines::setupBill(DataSet& head, const QString& rpNo, bool includeSub, const Decimal& amount,
                            bool currencyMode) {
    head_ = &head;
    rpNo_ = rpNo.trimmed();
    includeSub_ = includeSub;
    amount_ = amount;
    currencyMode_ = currencyMode;
}

QString PickedLines::amountField() const { return currencyMode_ ? QStringLiteral("AMT_CLS") : QStringLiteral("AMTN_CLS"); }
QString PickedLines::balanceField() const { return currencyMode_ ? QStringLiteral("AMT_MAX") : QStringLiteral("AMTN_MAX"); }
QString PickedLines::displayMask() const { return AmountMask(ctx_, currencyMode_); }
QString PickedLines::partyNo() const { return head_ ? head_->asString(QStringLiteral("CUS_NO")) : QString(); }

QString PickedLines::gridLabel(const QString& field) const {
    const int i = grid_.fieldIndex(field);
    return i < 0 ? QString() : grid_.fieldDefs().at(i).displayLabel;
}

void PickedLines::clear() {
    writing_ = true;
    grid_.emptyTable();
    chosen_.emptyTable();
    writing_ = false;
    total_ = Decimal();
}

void PickedLines::recomputeTotal() {
    const int no = grid_.fieldIndex(keyField_), am = grid_.fieldIndex(amountField());
    Decimal t;
    for (int r = 0; r < grid_.recordCount(); ++r) {
        const bool current = grid_.isEditing() && r == grid_.recNo();
        const QString key = current ? grid_.value(no).toString() : grid_.rowValue(r, no).toString();
        if (key.trimmed().isEmpty()) continue;
        t += Decimal::fromVariant(current ? grid_.value(am) : grid_.rowValue(r, am));
    }
    total_ = t;
}

void PickedLines::refillGrid(const std::function<void()>& fill) {
    writing_ = true;
    auto done = qScopeGuard([this] { writing_ = false; });
    grid_.disableControls();
    grid_.emptyTable();
    fill();
    grid_.first();
    grid_.enableControls();
}

void PickedLines::convertTypedAmount(DataSet& ds, const QString& field) {
    const Decimal rate = ds.asDecimal(QStringLiteral("EXC_RTO"));
    if (!currencyMode_ && field == u"AMTN_CLS" && head_ && HeadHasCurrency(*head_) && !rate.isZero())
        ds.setValue(QStringLiteral("AMT_CLS"),
                    (ds.asDecimal(QStringLiteral("AMTN_CLS")) / rate).round(ctx_.record.ForeignAmtPoint).toVariant());
}

void PickedLines::spreadOntoRow(Decimal& remaining, const Decimal& balance, const Decimal& rate) {
    grid_.setValue(balanceField(), balance.toVariant());
    Decimal amount;
    if (remaining > balance) {
        amount = balance;
        remaining -= balance;
    } else {
        amount = remaining;
        remaining = Decimal();
    }
    grid_.setValue(amountField(), amount.toVariant());
    if (!currencyMode_ && head_ && HeadHasCurrency(*head_) && !rate.isZero())
        grid_.setValue(QStringLiteral("AMT_CLS"), (amount / rate).round(ctx_.record.ForeignAmtPoint).toVariant());
    total_ += amount;
}

}  // namespace qen
