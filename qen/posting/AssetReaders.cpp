/*
 * Turns fixed-asset changes and depreciation bills into voucher amounts and lines. ReadFxBill sets
 * the card and change cursors, gathers accounts, depreciation, linked income or expense and the
 * resulting gain or loss in g.var, and appends lines to g.tables.Lines. ReadFxShareBill runs it
 * first and reads on from the cursors it leaves, while ReadBdBill builds its voucher straight from
 * the bill's lines and the cards. DepreciationForPeriod does the arithmetic and leaves the voucher
 * state alone.
 */
#include "posting/AssetReaders.h"

#include <algorithm>
#include <cmath>

#include "Language.h"
#include "Prompt.h"
#include "common/Formats.h"
#include "posting/BillKinds.h"
#include "posting/ReaderSupport.h"
#include "posting/VoucherLines.h"
#include "posting/VoucherNumbers.h"

namespace qen {

using namespace posting;
using namespace readers;

namespace {

// The asset changes whose voucher comes from the template and the depreciation of the period.
const char* const kChangeKinds = "F2,F4,F5,F6,F7";

// Rounds down below zero too, where plain C++ division rounds toward zero: floorDiv(-1, 12) is
// -((1 + 11) / 12) = -1, and floorDiv(62, 12) is 5. The end-of-life sum can reach -1 for a life of
// 0 months.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QDate monthEnd(int year, int month) { return LastDayOfMonth(QDate(year, month, 1)); }

// The rate of the declining methods; nothing when the card gives none.
std::optional<Decimal> decliningRate(const DepreciationBasis& b, int years) {
    if (b.method == 4) return Decimal(2) / Decimal(years);
    // The rate that leaves the residual value after the life, to three decimals.
    if (b.cost <= Decimal(0) || b.residual.isNegative()) return std::nullopt;
    // The yearly factor that brings cost down to the residual value. Cost 10000, residual 1000 and
    // 5 years give 0.1^(1/5) = 0.63096, so the rate is 0.36904, rounded to 0.369. A residual of 0
    // gives a rate of 1.
    const double left = std::pow((b.residual / b.cost).toDouble(), 1.0 / years);
    if (!std::isfinite(left)) return std::nullopt;
    return Decimal::fromDouble(1000 * (1 - left)).round(0, Decimal::Round::HalfEven) / Decimal(1000);
}

QString depreciationProblem(VoucherGeneration& g) {
    return LoadFormResourceStr(g.ctx, QStringLiteral("QENVOH"), 6).arg(g.var.BilNo);
}

// A line of the reader's own on an account, with the account's object.
VoucherLine accountLine(VoucherGeneration& g, int itm, const QString& dc, const QString& accNo, const Decimal& amtn) {
    VoucherLine l;
    l.MakNo = g.var.MakNo;
    l.Itm = itm;
    l.Dc = dc;
    l.AccNo = accNo;
    l.Amtn = amtn;
    l.BilNo = g.var.BilNo;
    l.ExcRto = g.var.ExcRto;
    FillLineObjectIfKnown(g, l);
    return l;
}

}  // namespace

Depreciation DepreciationForPeriod(const CompanyContext& ctx, const DepreciationBasis& b) {
    const std::optional<int> start = FiscalStartMonth(ctx.record.FiscalStart);
    if (!start) throw EConvertError(FiscalStartProblem(ctx));
    const int fm = *start;
    // Whole years only: 30 months count as 2 years for the declining and digit methods. Under 12
    // months gives 0, which the test below turns away before it can become a divisor.
    const int years = b.lifeMonths / 12;
    const bool known = b.method >= 1 && b.method <= 4;
    if (!b.acquireDate.isValid() || (b.method == 1 && b.lifeMonths <= 0) || (known && b.method != 1 && years <= 0))
        return {Decimal(), false};
    std::optional<Decimal> rate;
    if (b.method == 2 || b.method == 4) {
        rate = decliningRate(b, years);
        if (!rate) return {Decimal(), false};
    }

    const int gy = b.acquireDate.year(), gm = b.acquireDate.month();
    // Depreciation starts in the month of acquisition in region 2, else in the month after it.
    const int t = gm + b.lifeMonths - (ctx.record.RegionMode == u"2" ? 1 : 0);
    // Months are counted from 0 here so that the year carries over. Acquired in March 2020 with 60
    // months, outside region 2: t - 1 = 62, that is 5 years and month index 2, so 31 March 2025.
    // Region 2 starts a month earlier and ends in February 2025.
    const QDate endOfLife = monthEnd(gy + floorDiv(t - 1, 12), t - 1 - 12 * floorDiv(t - 1, 12) + 1);
    if (!b.transDate.isValid()) return {};
    const QDate transEnd = LastDayOfMonth(b.transDate);
    // From the last month of the life on the whole cap is taken, not a sum of months, so no
    // remainder is left over.
    if (transEnd >= endOfLife) return {b.cap.round(ctx.record.AmtPoint)};

    // Counting starts no earlier than the first month of depreciation (a card never depreciated).
    const QDate firstMonth =
        ctx.record.RegionMode == u"2" ? b.acquireDate : LastDayOfMonth(b.acquireDate).addDays(1);
    const QDate from = b.nextDate.isValid() && b.nextDate > firstMonth ? b.nextDate : firstMonth;
    Decimal total;
    // Ten days past a month end always fall in the next month, so each month is visited once, by
    // its last day. A start after the change month gives 0.
    for (QDate cur = LastDayOfMonth(from); cur <= transEnd; cur = LastDayOfMonth(cur.addDays(10))) {
        // Fiscal years completed since the acquisition.
        const int n = (cur.year() + (cur.month() >= fm ? 1 : 0)) - (gy + (gm >= fm ? 1 : 0));
        Decimal monthly;
        // n counts the fiscal year starts passed, not anniversaries: with a fiscal start in April,
        // a card of February 2020 already has n = 1 in April 2020.
        switch (b.method) {
        case 1: monthly = (b.cost - b.residual) / Decimal(b.lifeMonths); break;
        // The year digits add up to years * (years + 1) / 2; times 12 months that is the divisor.
        // A base of 18000 over 5 years gives 18000 * 5 / 180 = 500 a month for n = 0 and 400 for n
        // = 1.
        case 3: monthly = (b.cost - b.residual) * Decimal(years - n) / Decimal((years + 1) * years * 6); break;
        case 2:
        case 4: {
            Decimal annual = b.cost * *rate;
            const int firstYearMonths = fm > gm ? fm - gm : fm + 12 - gm;
            Decimal book = b.cost - Decimal(firstYearMonths) * annual / Decimal(12);
            // Each completed fiscal year takes the rate on what the year before left. Cost 12000,
            // rate 0.4 and 10 first-year months: annual 4800, book 12000 - 4000 = 8000. For n = 0
            // a month is 4800 / 12 = 400; for n = 1 annual is 3200 and a month 266.67.
            for (int i = 0; i < n; ++i) {
                annual = book * *rate;
                book -= annual;
            }
            monthly = annual / Decimal(12);
            break;
        }
        default: break;
        }
        total += monthly;
    }
    if (total > b.cap) total = b.cap;
    return {total.round(ctx.record.AmtPoint)};
}

bool ReadFxBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    MSQLTable& card = *g.tables.HeadTable;
    MSQLTable& change = *g.tables.BodyTable;
    if (!card.findKey({v.BilNo}) || !change.findKey({v.BilNo, v.Itm})) return false;
    const bool changedCard = card.asString("STS_ID").trimmed() == u"1";

    const QString exchangeNo = change.asString("FX_NO_EXCHANGE").trimmed();
    if (!exchangeNo.isEmpty()) {
        if (card.findKey({exchangeNo})) {
            v.AccNoFxExchange = card.asString("ACC_NO_FX").trimmed();
            v.AmtnFxExchange = card.asDecimal("AMTN");
            v.FxNameExchange = card.asString("NAME").trimmed();
        }
        // Puts the cursor back on the bill's own card; otherwise the accounts, cost and
        // depreciation below would be those of the exchanged asset.
        card.findKey({v.BilNo});
    }

    const bool changeKind = BillIdIn(QString::fromLatin1(kChangeKinds), v.BilId);
    if (changeKind) {
        // A changed card takes the change line's share as the period's depreciation.
        if (!changedCard) {
            DepreciationBasis b;
            // A renewal counts only with both a new value and a new life; cost, life and
            // acquisition date then switch together, so old and new figures do not mix.
            const bool renewed = card.asDecimal("AMTN_N") > Decimal(0) && card.asInteger("USE_YEARS_N") > 0;
            b.lifeMonths = renewed ? card.asInteger("USE_YEARS_N") : card.asInteger("USE_YEARS") * 12;
            b.acquireDate = dateOf(card, renewed ? "GET_DD_N" : "GET_DD");
            b.cost = card.asDecimal(renewed ? "AMTN_N" : "AMTN");
            b.method = card.asString("SHARE_MTH").trimmed().toInt();
            const QDate disDd = dateOf(card, "DIS_DD");
            if (disDd.isValid()) b.nextDate = disDd.addDays(1);
            b.transDate = dateOf(change, "TRS_DD");
            b.residual = card.asDecimal("AMTN_REST");
            b.cap = card.asDecimal("AMTN_SHARE");
            const Depreciation d = DepreciationForPeriod(g.ctx, b);
            if (!d.computable) {
                MessageDlg(depreciationProblem(g), MsgDlgType::Information, mbOK);
                return false;
            }
            v.AmtnDepreciation = d.amount;
        }
        v.AmtnShare = changedCard ? change.asDecimal("AMTN_SHARE_OLD") - change.asDecimal("AMTN_SHARE_NEW")
                                  : card.asDecimal("AMTN_SHARE");
    }
    if (changedCard) v.AmtnDepreciation = change.asDecimal("AMTN_SHARE");

    v.AccNoShare = card.asString("ACC_NO_SHARE").trimmed();
    v.AccNoFy = card.asString("ACC_NO_FY").trimmed();
    v.AccNoFx = card.asString("ACC_NO_FX").trimmed();
    v.AmtnFx = changedCard ? change.asDecimal("AMTN_OLD") - change.asDecimal("AMTN_NEW") : card.asDecimal("AMTN");
    v.Dep = card.asString("DEP").trimmed();
    v.FxName = card.asString("NAME").trimmed();
    const QDate from = dateOf(change, "B_DIS_DD"), to = dateOf(change, "E_DIS_DD");
    if (from.isValid()) v.DisBeginDate = from;
    if (to.isValid()) v.DisEndDate = to;
    v.HeadRem = change.asString("REM").trimmed();
    setCustomer(g, change.asString("CUS_NO").trimmed());
    const QString linkedKind = change.asString("EXP_ID").trimmed();
    const bool income = linkedKind == u"ER";
    const QString expNo = change.asString("EXP_NO").trimmed();

    // The linked bill's lines: those with an account of their own become lines here.
    Decimal receivedOnLines, paidOnLines;
    if (changeKind && !expNo.isEmpty()) {
        auto lines = select(g.ctx, Sql(QStringLiteral("SELECT INV_NO, CUS_NO, ACC_NO, AMTN_NET, TAX, EXC_RTO, AMT, REM, "
                                                      "EP_NO FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ? ORDER BY ITM"),
                                       {linkedKind, expNo}));
        int counter = 20;
        for (lines->first(); !lines->eof(); lines->next()) {
            v.InvNo = lines->asString("INV_NO").trimmed();
            setCustomer(g, lines->asString("CUS_NO").trimmed());
            const QString accNo = lines->asString("ACC_NO").trimmed();
            const Decimal tax = lines->asDecimal("TAX");
            const Decimal gross = lines->asDecimal("AMTN_NET") + tax;
            (income ? v.Tax2 : v.Tax3) += tax;
            // A line without an account goes into the state's received or paid total; one with an
            // account becomes a voucher line and is summed apart. The gain or loss adds both sums,
            // so neither may include the other.
            if (accNo.isEmpty()) {
                (income ? v.AmtnReceived : v.AmtnPaid) += gross;
                continue;
            }
            (income ? receivedOnLines : paidOnLines) += gross;
            VoucherLine l = newLine(g, counter);
            l.Dc = income ? QStringLiteral("D") : QStringLiteral("C");
            l.ExcRto = rateOr1(lines->asDecimal("EXC_RTO"));
            l.Amt = lines->asDecimal("AMT");
            l.Amtn = gross;
            l.BilNo = lines->asString("EP_NO").trimmed();
            // The party remark only: the line keeps its own account.
            VoucherLine party = l;
            SetPartyLineRemark(g, party, QStringLiteral("3"), income ? QStringLiteral("1") : QStringLiteral("2"));
            l.AccRem = party.AccRem;
            AppendLineRemark(l, lines->asString("REM").trimmed());
            l.AccNo = accNo;
            FillLineObjectIfKnown(g, l);
            g.tables.Lines.push_back(l);
        }
        if (!lines->isEmpty()) {
            // The loop left the last line's invoice and customer in the state; the rest of the
            // voucher goes by the first line's.
            lines->first();
            v.InvNo = lines->asString("INV_NO").trimmed();
            setCustomer(g, lines->asString("CUS_NO").trimmed());
        }
    }

    const bool nothingReceived = v.AmtnReceived.isZero() && receivedOnLines.isZero();
    // The received amount is sought in turn in the linked lines, in AMTN_RCV and, except for a
    // sale under F5, in AMTN_SAL. A later source counts only when the earlier ones gave 0, so
    // money is not added twice.
    if (nothingReceived) v.AmtnReceived = change.asDecimal("AMTN_RCV");
    if (v.AmtnPaid.isZero() && paidOnLines.isZero()) v.AmtnPaid = change.asDecimal("AMTN_PAY");
    const Decimal sale = change.asDecimal("AMTN_SAL");
    if (sale > Decimal(0) && v.BilId == u"F5")
        v.AmtnFx = sale;
    else if (v.AmtnReceived.isZero() && receivedOnLines.isZero() && sale > Decimal(0))
        v.AmtnReceived = sale;

    // What the change leaves: a gain or a loss.
    if (income) {
        // Cost 10000, share 6000, depreciation 200 and 5250 received with 250 tax in it: 5250 +
        // 200 + 6000 - 10000 - 250 = 1200 gain. With a cost of 12000 the result is -800, which
        // becomes a loss of 800 and a gain of 0.
        v.AmtnFxGain = v.AmtnFxExchange + v.AmtnReceived + receivedOnLines + v.AmtnDepreciation + v.AmtnShare -
                       v.AmtnFx - v.Tax2 + v.Tax3;
        if (v.AmtnFxGain.isNegative()) {
            v.AmtnFxLoss = -v.AmtnFxGain;
            v.AmtnFxGain = Decimal();
        }
    } else {
        // The same sum with its sign turned and the paid amounts added, so a positive result is
        // the loss here.
        v.AmtnFxLoss = v.AmtnFx + v.AmtnPaid + paidOnLines - v.AmtnReceived - receivedOnLines - v.AmtnDepreciation -
                       v.AmtnShare - v.AmtnFxExchange + v.Tax2 - v.Tax3;
        if (v.AmtnFxLoss.isNegative()) {
            v.AmtnFxGain = -v.AmtnFxLoss;
            v.AmtnFxLoss = Decimal();
        }
    }
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

bool ReadFxShareBill(VoucherGeneration& g) {
    if (!ReadFxBill(g)) return false;
    DataSet& card = *g.tables.HeadTable;
    const QString share = card.asString("ACC_NO_SHARE").trimmed(), expense = card.asString("ACC_NO_FY").trimmed();
    if (share.isEmpty() || expense.isEmpty()) return false;
    const Decimal amtn = g.tables.BodyTable->asDecimal("AMTN_SHARE");
    VoucherLine debit = accountLine(g, 1, QStringLiteral("D"), expense, amtn);
    SetPeriodRemark(g, debit);
    g.tables.Lines.push_back(debit);
    g.tables.Lines.push_back(accountLine(g, 2, QStringLiteral("C"), share, amtn));
    return true;
}

bool ReadBdBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    MSQLTable& cards = *g.tables.ThirdTable;
    auto lines = select(g.ctx, Sql(QStringLiteral("SELECT FX_NO, AMTN_DIS FROM TF_BD WHERE BD_NO = ? ORDER BY ITM"), {v.BilNo}));
    std::vector<VoucherLine>& out = g.tables.Lines;
    int count = 0;
    for (lines->first(); !lines->eof(); lines->next()) {
        if (!cards.findKey({lines->asString("FX_NO").trimmed()})) continue;
        ++count;
        const Decimal amtn = lines->asDecimal("AMTN_DIS");
        const QString dep = cards.asString("DEP").trimmed();
        // Each asset adds one amount to a debit and a credit line, so the voucher balances
        // whatever the grouping. Two assets of 100 and 50 with the same accounts and department
        // end as a debit and a credit of 150, both numbered 2.
        for (const auto& [dc, column] : {std::pair{"D", "ACC_NO_FY"}, std::pair{"C", "ACC_NO_SHARE"}}) {
            const QString accNo = cards.asString(QLatin1String(column)).trimmed();
            auto same = std::find_if(out.begin(), out.end(), [&](const VoucherLine& l) {
                return l.Dc == QLatin1String(dc) && l.AccNo == accNo && l.Dep == dep;
            });
            if (same == out.end()) {
                out.push_back(accountLine(g, count, QLatin1String(dc), accNo, amtn));
                out.back().Dep = dep;
                out.back().Flag = QStringLiteral("T");  // the asset's department, whatever the bill's
            } else {
                // One line per account and department; it takes the number of the last asset in it.
                same->Amtn += amtn;
                same->Itm = count;
            }
        }
    }
    return true;
}

void RegisterAssetReaders() {
    RegisterBillReader(QStringLiteral("ReadFxBill"), ReadFxBill);
    RegisterBillReader(QStringLiteral("ReadFxShareBill"), ReadFxShareBill);
    RegisterBillReader(QStringLiteral("ReadBdBill"), ReadBdBill);
}

}  // namespace qen
