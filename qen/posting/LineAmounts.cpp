/*
 * Keeps a bill line's net amount and tax in step with its amount, all in local currency.
 * RecalcLineAmounts picks a formula from the value that changed and the tax kind, then writes both
 * fields back to the current record. Where the total has to be divided it goes through
 * SplitRoundedTotal, so that rounding leaves no remainder between the two parts.
 */
#include "posting/LineAmounts.h"

#include "Prompt.h"
#include "posting/PostingRows.h"

namespace qen {

void SplitRoundedTotal(Decimal& x, Decimal& y, int digitsX, const Decimal& total, int digitsY) {
    y = (total - x).round(digitsY);
    // With total 100, x 95.24 at two decimals and y at none, y becomes 5 and x is taken again as
    // 95; without this step the parts would add up to 100.24.
    if (digitsY < digitsX) x = (total - y).round(digitsX);
}

void RecalcLineAmounts(CompanyContext& ctx, DataSet& ds, const QString& amtField, const QString& netField,
                       const QString& taxField, int whichChanged, int taxKind, const Decimal& taxRate,
                       const Decimal& excRto) {
    if (excRto.isZero()) return;
    if (whichChanged < 1 || whichChanged > 3) {
        MessageDlg(QStringLiteral("Parament \"iWhichOneChanged\" should be a integer (1~3)"), MsgDlgType::Warning, mbOK);
        return;
    }
    const Decimal rate = taxRate / Decimal(100);
    if (taxKind == 2 && whichChanged == 3 && rate.isZero()) return;
    if (!ds.isEditing()) ds.edit();

    const int a = ctx.record.AmtPoint, t = ctx.record.TaxPoint;
    // The exchange rate turns the line's amount into local currency; net and tax are already local
    // and are not multiplied.
    const Decimal total = excRto * ds.asDecimal(amtField);
    Decimal net = ds.asDecimal(netField), tax = ds.asDecimal(taxField);
    bool set = true;
    switch (whichChanged) {
    case 1:
        // The local amount at the rate is rounded like any computed amount, whatever the tax kind.
        if (taxKind == 0) {
            net = total.round(a);
            tax = Decimal(0);
        } else if (taxKind == 1) {
            net = (total / (Decimal(1) + rate)).round(a);
            SplitRoundedTotal(net, tax, a, total, t);
        } else if (taxKind == 2) {
            net = total.round(a);
            tax = (net * rate).round(t);
        } else {
            set = false;
        }
        break;
    case 2:
        if (taxKind == 0) {
            tax = Decimal(0);
        } else if (taxKind == 1) {
            net = net.round(a);
            SplitRoundedTotal(net, tax, a, total, t);
        } else if (taxKind == 2) {
            tax = (net * rate).round(t);
        } else {
            set = false;
        }
        break;
    default:
        if (taxKind == 0) {
            tax = Decimal(0);
        } else if (taxKind == 1) {
            tax = tax.round(t);
            SplitRoundedTotal(tax, net, t, total, a);
        } else {
            // When the tax is added on top, a changed tax does not alter the net amount, so
            // neither field is written unless the product rule below applies.
            set = false;
        }
        break;
    }

    if (rate.isZero()) {
        tax = Decimal(0);
        set = true;
    } else if (ds.hasField(QStringLiteral("PRD_NO"))) {
        // A product marked CHK_TAX "T" takes its tax on the whole amount.
        const QVariant chkTax = Database::scalar(
            ctx.orvData(), Sql(QStringLiteral("SELECT CHK_TAX FROM PRDT WHERE PRD_NO = ?"), {ds.asString(QStringLiteral("PRD_NO"))}));
        if (chkTax.toString() == QLatin1String("T")) {
            // At their decimals net and tax still make the total.
            tax = (total * rate).round(t);
            SplitRoundedTotal(tax, net, t, total, a);
            set = true;
        }
    }
    if (!set) return;
    ds.setValue(netField, net.toVariant());
    ds.setValue(taxField, tax.toVariant());
}

}  // namespace qen
