/*
 * Reads income and expense bills ("ER", "EP") and asset purchases into the voucher generation
 * state. ReadIncomeExpense walks the TF_EXP lines and, for each part of a line, either appends a
 * finished voucher line or adds the amount to totals in g.var that are left for the template's
 * lines. ReadAssetPurchase makes its whole voucher itself from the asset card and the expense bill
 * linked to it. Both expect the head table to stand on the bill, and they set the current
 * customer, invoice and item in g.var before building the remarks that use them.
 */
#include "posting/IncomeExpenseReaders.h"

#include "Prompt.h"
#include "posting/AssetReaders.h"
#include "posting/BillKinds.h"
#include "posting/ReaderSupport.h"
#include "posting/VoucherLines.h"

namespace qen {

using namespace posting;
using namespace readers;

namespace {

// Template lines by role (their ITM differs between income and expense).
struct Roles {
    // Each member holds the ITM of the template line in TF_VHID that plays the role.
    int party, cash, bank, notes, tax;
};
// The same number means different things on the two sides: ITM 3 is the bank line of an income
// bill but the party line of an expense bill.
constexpr Roles kIncomeRoles{1, 2, 3, 4, 6};
constexpr Roles kExpenseRoles{3, 4, 5, 6, 2};

// A role stays empty when the template has no line with its number or that line has no account.
struct RoleAccounts {
    QString party, cash, bank, notes, tax;
};

// var.BilId and var.VohId must already name the template. Should two rows carry the same ITM, the
// later one read wins.
RoleAccounts roleAccounts(VoucherGeneration& g, const Roles& r) {
    RoleAccounts a;
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT ITM, ACC_NO FROM TF_VHID WHERE BIL_ID = ? AND VOH_ID = ? ORDER BY ITM"),
                               {g.var.BilId, g.var.VohId}));
    for (q->first(); !q->eof(); q->next()) {
        const int itm = q->asInteger("ITM");
        const QString acc = q->asString("ACC_NO").trimmed();
        if (itm == r.party) a.party = acc;
        if (itm == r.cash) a.cash = acc;
        if (itm == r.bank) a.bank = acc;
        if (itm == r.notes) a.notes = acc;
        if (itm == r.tax) a.tax = acc;
    }
    return a;
}

// An account that is not found counts as not being of the kind, so its amounts go to the totals
// instead of to separate lines.
bool accountObjectIs(VoucherGeneration& g, const QString& accNo, const char* kind) {
    const auto acc = g.account(accNo);
    return acc && acc->swObj == QLatin1String(kind);
}

// COALESCE keeps two cases apart: an item that exists without a name gives an empty text, while a
// null result means there is no such item and its number is shown instead.
QString itemName(VoucherGeneration& g, const QString& idxNo) {
    if (idxNo.isEmpty()) return {};
    const QVariant name =
        Database::scalar(g.ctx.orvData(), Sql(QStringLiteral("SELECT COALESCE(NAME, '') FROM INDX1 WHERE IDX1 = ?"), {idxNo}));
    return name.isNull() ? idxNo : name.toString().trimmed();
}

// A line of the bill's own, with the bill line's rate, department and mark.
VoucherLine billLine(VoucherGeneration& g, int& counter, const QString& dc, const QString& accNo, const Decimal& rate,
                     const QString& dep) {
    VoucherLine l = newLine(g, counter);
    l.Dc = dc;
    l.AccNo = accNo;
    // The account has to be set before this call. Rate and department follow it, so the bill
    // line's values stand whatever the call fills in.
    FillLineObjectIfKnown(g, l);
    l.ExcRto = rate;
    l.Dep = dep;
    l.Flag = QStringLiteral("T");
    return l;
}

// Customer C01 with short name North gives "C01(North)". The text comes from the state, so
// setCustomer must have run for the line.
QString partyText(const TVohVar& v) { return v.CusNo + u'(' + v.CusSnm + u')'; }

// A local amount of the automatic receipt: the stored one, else the foreign one at the line's rate.
Decimal localOr(const CompanyContext& ctx, const Decimal& local, const Decimal& foreign, const Decimal& rate) {
    // A stored 705 is kept as it is; a stored 0 with 100 foreign at rate 7.1 gives 710.
    return local.isZero() ? roundAmount(ctx, foreign * rate) : local;
}

// Kind 1 is cash, 2 is bank and any other value is notes. The amounts, the rate and the account or
// note numbers are taken from g.var, where readAutoReceipt puts them first. Money received is
// debited, money paid is credited, the same side as the party line, since it replaces that part of
// the open amount.
void addAutoReceiptLine(VoucherGeneration& g, int kind, const QString& accNo, const QString& dep, int& counter) {
    TVohVar& v = g.var;
    const bool income = v.BilId == u"ER";
    VoucherLine l = billLine(g, counter, income ? QStringLiteral("D") : QStringLiteral("C"), accNo, v.ExcRto, dep);
    if (kind == 1) {
        l.Amtn = v.AmtnBc;
        l.Amt = v.AmtBc;
        SetCashAccountLine(g, l);
    } else if (kind == 2) {
        l.Amtn = v.AmtnBb;
        l.Amt = v.AmtBb;
        SetBankAccountLine(g, l);
    } else {
        l.Amtn = v.AmtnChk;
        l.Amt = v.AmtChk;
        // The side codes are the ones readAutoReceipt uses for CHK_ID when it looks up the note.
        SetNoteLineRemark(g, l, income ? QStringLiteral("0") : QStringLiteral("1"));
    }
    g.tables.Lines.push_back(l);
}

// The automatic receipt or payment that settled part of a bill line at once.
void readAutoReceipt(VoucherGeneration& g, const RoleAccounts& acc, const Decimal& rate, const QString& dep,
                     int& counter) {
    TVohVar& v = g.var;
    const bool income = v.BilId == u"ER";
    // Only the first line of the receipt or payment is read; RP_ID is "1" for receipts and "2" for
    // payments, as for RT and PT in BillHeadKeyValues.
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT CACC_NO, BACC_NO, CHK1_NO, AMTN_BB, AMT_BB, AMTN_BC, AMT_BC, "
                                              "AMTN_CHK1, AMT_CHK1 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                               {income ? QStringLiteral("1") : QStringLiteral("2"), v.RpNo}));
    // Without a stored receipt nothing in the state has been changed yet and no line is added.
    if (q->isEmpty()) return;
    v.ChkCount = 1;
    // The bill line's rate is used for the receipt as well, both on its voucher lines and for
    // local amounts that were not stored.
    v.ExcRto = rate;
    v.CaccNo = q->asString("CACC_NO").trimmed();
    setBankAccount(g, q->asString("BACC_NO").trimmed(), false);
    v.ChkNo = q->asString("CHK1_NO").trimmed();
    if (!v.ChkNo.isEmpty()) {
        auto note = select(g.ctx, Sql(QStringLiteral("SELECT END_DD, CHK_KND FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                                      {income ? QStringLiteral("0") : QStringLiteral("1"), v.ChkNo}));
        if (!note->isEmpty()) {
            v.ChkEndDate = dateOf(*note, "END_DD");
            v.ChkKind = note->asString("CHK_KND").trimmed();
        }
    }
    // Each foreign amount is read before its local one, because localOr converts it when the local
    // amount is zero.
    v.AmtBb = q->asDecimal("AMT_BB");
    v.AmtnBb = localOr(g.ctx, q->asDecimal("AMTN_BB"), v.AmtBb, rate);
    v.AmtBc = q->asDecimal("AMT_BC");
    v.AmtnBc = localOr(g.ctx, q->asDecimal("AMTN_BC"), v.AmtBc, rate);
    v.AmtChk = q->asDecimal("AMT_CHK1");
    v.AmtnChk = localOr(g.ctx, q->asDecimal("AMTN_CHK1"), v.AmtChk, rate);
    // One receipt can be split over cash, bank and notes; each part with a local amount gets its
    // own line, so up to three are added.
    if (!v.AmtnBc.isZero()) addAutoReceiptLine(g, 1, acc.cash, dep, counter);
    if (!v.AmtnBb.isZero()) addAutoReceiptLine(g, 2, acc.bank, dep, counter);
    if (!v.AmtnChk.isZero()) addAutoReceiptLine(g, 3, acc.notes, dep, counter);
}

// Language 1 gets traditional Chinese, 2 English, and every other value simplified Chinese.
QString inputTaxMissingText(const CompanyContext& ctx) {
    switch (ctx.language()) {
    case 1: return QString::fromUtf8("管制科目請輸入完整");
    case 2: return QStringLiteral("Inventory Data not Complete");
    default: return QString::fromUtf8("管制科目请输入完整");
    }
}

}  // namespace

bool ReadIncomeExpense(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const bool income = v.BilId == u"ER";
    // Both fields start clean because the loop only ever sets them; it never takes them back.
    v.UseTemplateLine = false;
    v.LineRem.clear();
    // Own lines count on from 20, above the numbers 1 to 6 that the template roles use.
    int counter = 20;
    Decimal netSum, taxSum, foreignSum;

    const QDate epDd = dateOf(head, "EP_DD");
    // An invalid date leaves BilDate as it was, while DocDate takes the value read in either case.
    if (epDd.isValid()) v.BilDate = epDd;
    v.DocDate = epDd;
    v.HeadRem = head.asString("REM").trimmed();
    v.Dep = head.asString("DEP").trimmed();
    v.StaffNo = head.asString("USR_NO").trimmed();

    const RoleAccounts acc = roleAccounts(g, income ? kIncomeRoles : kExpenseRoles);
    // These two flags steer the whole loop: with the flag set, every bill line gets its own party
    // or tax line, otherwise the amounts are only summed. They have to be known before the first
    // line is read.
    v.PartyAccountHasObject = accountObjectIs(g, acc.party, "2");
    v.TaxAccountHasInvoice = accountObjectIs(g, acc.tax, "8");

    const QString itemDc = income ? QStringLiteral("C") : QStringLiteral("D");
    const QString partyDc = income ? QStringLiteral("D") : QStringLiteral("C");
    auto lines = select(g.ctx, Sql(QStringLiteral("SELECT IDX_NO, CUS_NO, INV_NO, AMTN_NET, TAX, PAY_DD, AMT, ACC_NO, REM, "
                                                  "EXC_RTO, CUR_ID, DEP, AMT_RP, RP_NO FROM TF_EXP WHERE EP_ID = ? AND "
                                                  "EP_NO = ? ORDER BY ITM"),
                                   {v.BilId, v.BilNo}));
    for (lines->first(); !lines->eof(); lines->next()) {
        const QString idxNo = lines->asString("IDX_NO").trimmed(), accNo = lines->asString("ACC_NO").trimmed();
        const QString rem = lines->asString("REM").trimmed(), dep = lines->asString("DEP").trimmed();
        const Decimal rate = rateOr1(lines->asDecimal("EXC_RTO"));
        // Customer, item, invoice and amounts of the line go into g.var first, as the remark
        // functions read them there.
        setCustomer(g, lines->asString("CUS_NO").trimmed());
        v.ItemName = itemName(g, idxNo);
        v.InvNo = lines->asString("INV_NO").trimmed();
        v.AmtnNet = lines->asDecimal("AMTN_NET");
        v.Tax = lines->asDecimal("TAX");
        v.PayDate = dateOf(*lines, "PAY_DD");
        v.AmtNet = lines->asDecimal("AMT");
        netSum += v.AmtnNet;
        foreignSum += v.AmtNet;

        // One line without an account is enough to call for the template's item line. LineRem
        // keeps the last remark that is not empty among such lines.
        if (accNo.isEmpty()) {
            v.UseTemplateLine = true;
            if (!rem.isEmpty()) v.LineRem = rem;
        } else {
            VoucherLine l = billLine(g, counter, itemDc, accNo, rate, dep);
            l.Amtn = v.AmtnNet;
            // The foreign amount is set only when the line names a currency; a local line keeps
            // the default of Amt.
            if (!lines->asString("CUR_ID").trimmed().isEmpty()) l.Amt = v.AmtNet;
            l.AccRem = idxNo + u'(' + v.ItemName + QStringLiteral("),") + partyText(v);
            AppendLineRemark(l, rem);
            g.tables.Lines.push_back(l);
        }

        // What the line leaves open: its gross amount less what was settled at once, which is in
        // the line's currency and so taken at the line's own rate, at the company's decimals.
        const Decimal amtRp = lines->asDecimal("AMT_RP");
        // Net 1000, tax 50 and 100 settled at rate 7.1 leave 1050 - 710 = 340 open. The settled
        // 710 is booked by the lines of readAutoReceipt, so the party side and the settlement
        // together match net plus tax.
        const Decimal open = v.AmtnNet + v.Tax - roundAmount(g.ctx, amtRp * rate);
        if (v.PartyAccountHasObject) {
            VoucherLine l = billLine(g, counter, partyDc, acc.party, rate, dep);
            l.Amtn = open;
            l.AccRem = partyText(v);
            AppendLineRemark(l, v.HeadRem);
            g.tables.Lines.push_back(l);
        } else {
            // The open amount is added to what AmtnTotal already holds; it is not reset here, so
            // the state must come in with a fresh total.
            v.AmtnTotal += open;
        }

        // Separate tax lines let each one carry the invoice of its own bill line, which a single
        // sum could not do.
        if (v.TaxAccountHasInvoice) {
            VoucherLine l = billLine(g, counter, itemDc, acc.tax, rate, dep);
            l.Amtn = v.Tax;
            SetInvoiceRemark(g, l);
            g.tables.Lines.push_back(l);
        } else {
            taxSum += v.Tax;
        }

        const QString rpNo = lines->asString("RP_NO").trimmed();
        // A settlement is read only when the line has both an amount and a receipt number. RpNo is
        // set just before, since readAutoReceipt searches by it.
        if (!amtRp.isZero() && !rpNo.isEmpty()) {
            v.RpNo = rpNo;
            readAutoReceipt(g, acc, rate, dep, counter);
        }
    }
    v.ItemCount = lines->recordCount();
    // The loop leaves the state on the last line. Customer, invoice and item are set back to the
    // first one, so what is built from the state later describes the first bill line.
    if (!lines->isEmpty()) {
        lines->first();
        setCustomer(g, lines->asString("CUS_NO").trimmed());
        v.InvNo = lines->asString("INV_NO").trimmed();
        v.ItemName = itemName(g, lines->asString("IDX_NO").trimmed());
    }
    // During the loop these fields hold the amounts of a single line, so the sums can replace them
    // only now. Tax becomes the sum of what got no tax line of its own, which is zero when
    // TaxAccountHasInvoice is set.
    v.AmtnNet = netSum;
    v.Tax = taxSum;
    v.AmtNet = foreignSum;
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

// Debits the asset and the input tax and credits the supplier. A card of 1000 with one expense
// line of net 1000 and tax 50 gives debit 1000, debit 50 and credit 1050. The asset amount comes
// from the card and the others from the expense bill, so the voucher balances when the card's
// local amount equals the sum of the net amounts.
bool ReadAssetPurchase(VoucherGeneration& g) {
    TVohVar& v = g.var;
    const QString inTax = Database::scalar(g.ctx.orvData(),
                                           Sql(QStringLiteral("SELECT ACC_NO_INTAX FROM ALIM") + g.ctx.dialect().limit(1)))
                              .toString()
                              .trimmed();
    // The message only informs and reading goes on; the account is used further down only for
    // lines that have tax.
    if (inTax.isEmpty()) MessageDlg(inputTaxMissingText(g.ctx), MsgDlgType::Information, mbOK);

    // The asset card (the head) and its change line, as every asset change reads them.
    if (!ReadFxBill(g)) return false;
    DataSet& card = *g.tables.HeadTable;
    const QString expNo = g.tables.BodyTable->asString("EXP_NO").trimmed();
    // Without an asset account or a linked expense bill there is no voucher. The check stands
    // before the first line is appended, so this exit adds none of the lines built below.
    if (v.AccNoFx.isEmpty() || expNo.isEmpty()) return false;

    int counter = 0;
    VoucherLine asset = newLine(g, counter);
    asset.Dc = QStringLiteral("D");
    asset.AccNo = v.AccNoFx;
    asset.Amt = card.asDecimal("AMT");
    asset.Amtn = card.asDecimal("AMTN");
    // The remark and the object are filled in after the account and the amounts are in place.
    SetNameRemark(g, asset, QStringLiteral("I"));
    FillLineObjectIfKnown(g, asset);
    g.tables.Lines.push_back(asset);

    // EP_ID is fixed to 'EP' because the linked document is an expense bill, whatever id the asset
    // bill itself has.
    auto lines = select(g.ctx, Sql(QStringLiteral("SELECT INV_NO, CUS_NO, AMTN_NET, TAX, ACC_NO, EXC_RTO, AMT, REM, EP_NO "
                                                  "FROM TF_EXP WHERE EP_ID = 'EP' AND EP_NO = ? ORDER BY ITM"),
                                   {expNo}));
    for (lines->first(); !lines->eof(); lines->next()) {
        v.InvNo = lines->asString("INV_NO").trimmed();
        setCustomer(g, lines->asString("CUS_NO").trimmed());
        v.AmtnNet = lines->asDecimal("AMTN_NET");
        v.Tax = lines->asDecimal("TAX");
        const Decimal rate = rateOr1(lines->asDecimal("EXC_RTO"));
        const QString epNo = lines->asString("EP_NO").trimmed();

        VoucherLine sup = newLine(g, counter);
        sup.Dc = QStringLiteral("C");
        sup.AccNo = lines->asString("ACC_NO").trimmed();
        sup.ExcRto = rate;
        sup.Amt = lines->asDecimal("AMT");
        // The supplier is owed the gross amount, so tax is added to the net here and debited again
        // by the tax line.
        sup.Amtn = v.AmtnNet + v.Tax;
        SetPartyLineRemark(g, sup, QStringLiteral("2"), QStringLiteral("2"));
        AppendLineRemark(sup, lines->asString("REM").trimmed());
        // Set after newLine so that the voucher line carries the number of the expense bill; the
        // asset line above keeps what newLine gave it.
        sup.BilNo = epNo;
        FillLineObjectIfKnown(g, sup);
        g.tables.Lines.push_back(sup);

        // No line is made for zero tax, unlike the separate tax lines in ReadIncomeExpense, which
        // appear even with a zero amount.
        if (!v.Tax.isZero()) {
            // The tax is in local currency: the line's foreign amount stays on the supplier line.
            VoucherLine tax = newLine(g, counter);
            tax.Dc = QStringLiteral("D");
            tax.AccNo = inTax;
            tax.ExcRto = rate;
            tax.Amtn = v.Tax;
            SetInvoiceRemark(g, tax);
            tax.BilNo = epNo;
            FillLineObjectIfKnown(g, tax);
            g.tables.Lines.push_back(tax);
        }
    }
    // As in ReadIncomeExpense, the state ends on the first line's invoice and customer; with no
    // lines it stays as ReadFxBill left it.
    if (!lines->isEmpty()) {
        lines->first();
        v.InvNo = lines->asString("INV_NO").trimmed();
        setCustomer(g, lines->asString("CUS_NO").trimmed());
    }
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

// The names must be those BillReaderName gives for MF_EXP and for a template-less F1 on MF_FX.
// This has to run before such a bill is read, or the reader is not found.
void RegisterIncomeExpenseReaders() {
    RegisterBillReader(QStringLiteral("ReadIncomeExpense"), ReadIncomeExpense);
    RegisterBillReader(QStringLiteral("ReadAssetPurchase"), ReadAssetPurchase);
}

}  // namespace qen
