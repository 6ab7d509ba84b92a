/*
 * Lets a receipt or payment bill use up advances entered earlier, and keeps the advances' used
 * parts in step with the bill's lines. The dialog works on grid_; confirm() checks it and copies
 * the valid rows to chosen_, from which SaveAdvanceLines() writes TF_QEN1 and moves the used parts
 * in TF_QEN. On a refund the advances come from the opposite side and amounts are negative in the
 * dialog, while the tables hold them positive with RT_ID "T". Currency mode decides whether the
 * foreign or the local amount leads. Saving relies on a transaction held by the caller.
 */
#include "receipts/AdvanceWriteOff.h"

#include <QScopeGuard>
#include <algorithm>

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "common/BillChecks.h"
#include "posting/OpenItems.h"
#include "receipts/CandidateList.h"
#include "receipts/ReceiptTypes.h"

namespace qen {

namespace {

// Suffixes of the amount columns that make up an advance; each exists as AMTN_ (local) and AMT_
// (foreign).
const char* const kFundsFields[] = {"BC", "BB", "LC", "DISCNT", "LOS", "TRN_CHK", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"};

QString text(CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENAA"), n); }

std::unique_ptr<MQuery> query(CompanyContext& ctx, const Sql& sql) {
    auto q = std::make_unique<MQuery>(ctx.orvDataName());
    q->setSql(sql);
    q->open();
    return q;
}

void run(CompanyContext& ctx, const Sql& sql) { Database::exec(ctx.orvData(), sql); }

// An advance bill's line (TF_QEN) with its funds totals and used parts in both currencies.
struct Advance {
    bool found = false;
    QString cusNo, irpId, rem;
    QDateTime rpDd;
    Decimal rate, totalN, totalF, usedN, usedF;
    // With cm set the foreign amounts count, otherwise the local ones.
    Decimal total(bool cm) const { return cm ? totalF : totalN; }
    Decimal used(bool cm) const { return cm ? usedF : usedN; }
};

// A line that does not exist comes back with found false and zero amounts, so callers must test
// found before they trust a balance.
Advance readAdvance(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm) {
    Advance a;
    QStringList cols{QStringLiteral("CUS_NO"), QStringLiteral("IRP_ID"), QStringLiteral("REM"), QStringLiteral("RP_DD"),
                     QStringLiteral("EXC_RTO"), QStringLiteral("AMTN_CLS"), QStringLiteral("AMT_CLS")};
    for (const char* f : kFundsFields)
        cols << QStringLiteral("AMTN_") + QLatin1String(f) << QStringLiteral("AMT_") + QLatin1String(f);
    auto q = query(ctx, Sql(QStringLiteral("SELECT %1 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?")
                                .arg(cols.join(u',')),
                            {side, rpNo, itm}));
    if (q->isEmpty()) return a;
    a.found = true;
    a.cusNo = q->asString(QStringLiteral("CUS_NO"));
    a.irpId = q->asString(QStringLiteral("IRP_ID"));
    a.rem = q->asString(QStringLiteral("REM"));
    a.rpDd = q->asDateTime(QStringLiteral("RP_DD"));
    a.rate = q->asDecimal(QStringLiteral("EXC_RTO"));
    a.usedN = q->asDecimal(QStringLiteral("AMTN_CLS"));
    a.usedF = q->asDecimal(QStringLiteral("AMT_CLS"));
    for (const char* f : kFundsFields) {
        a.totalN += q->asDecimal(QStringLiteral("AMTN_") + QLatin1String(f));
        a.totalF += q->asDecimal(QStringLiteral("AMT_") + QLatin1String(f));
    }
    // Part of the funds can lie in sub-lines outside this row; without them the total, and so the
    // free part, would be too small.
    Decimal subN, subF;
    SumReceiptSubLines(ctx, side, rpNo, itm, subN, subF);
    a.totalN += subN;
    a.totalF += subF;
    return a;
}

// This bill's stored use of one advance (as stored: positive also on a refund).
struct Use {
    Decimal n, f;
};
// A bill without a number has nothing stored yet, and a use that is not found counts as zero.
Use storedUse(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm, const QString& irpNo) {
    Use u;
    if (rpNo.isEmpty()) return u;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT AMTN_CLS, AMT_CLS FROM TF_QEN1 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? "
                                          "AND IRP_NO = ?"),
                           {side, rpNo, itm, irpNo}));
    if (r.isEmpty()) return u;
    u.n = Decimal::fromStored(r.value(0));
    u.f = Decimal::fromStored(r.value(1));
    return u;
}

int placesOf(const CompanyContext& ctx, bool cm) { return cm ? ctx.record.ForeignAmtPoint : ctx.record.AmtPoint; }

// CLS_ID of an advance from its total and used part in the mode's currency.
void markUsedUp(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm, bool cm) {
    // Reads the line afresh, so it has to run after the used part was changed.
    const Advance a = readAdvance(ctx, side, rpNo, itm);
    if (!a.found) return;
    const bool usedUp = ArpItemClosed(a.total(cm), a.used(cm), placesOf(ctx, cm));
    run(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET CLS_ID = ? WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                 {usedUp ? QStringLiteral("T") : QStringLiteral("F"), side, rpNo, itm}));
}

// Moves an advance's used part by the given amounts.
void moveUsedPart(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm, const Decimal& n,
                  const Decimal& f, bool cm) {
    // Negative amounts give a part back: 300 used, moved by -100, leaves 200. COALESCE is needed
    // because NULL plus a number stays NULL in SQL.
    run(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = COALESCE(AMTN_CLS, 0) + ?, AMT_CLS = COALESCE(AMT_CLS, 0) + ? "
                                "WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                 {n.toVariant(), f.toVariant(), side, rpNo, itm}));
    // The flag is set again after each move, so an advance that gets a part back can be offered
    // again.
    markUsedUp(ctx, side, rpNo, itm, cm);
}

QString dayText(const QDateTime& d) { return d.isValid() ? d.date().toString(QStringLiteral("yyyy/MM/dd")) : QString(); }

}  // namespace

// Gives zero for a line that does not exist.
Decimal ReceiptFundsTotal(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, bool billCurrency) {
    return readAdvance(ctx, rpId, rpNo, itm).total(billCurrency);
}

// ---- the dialog's logic

AdvanceWriteOff::AdvanceWriteOff(CompanyContext& ctx) : PickedLines(ctx, "IRP_NO") {
    FieldDef f;
    for (const char* name : {"IRP_NO", "AMTN_CLS", "AMT_CLS", "ITM"}) {
        f.name = QLatin1String(name);
        f.type = f.name == u"ITM" ? FieldType::Integer : f.name == u"IRP_NO" ? FieldType::String : FieldType::Decimal;
        f.size = f.type == FieldType::String ? 20 : 0;
        chosen_.addField(f);
    }
    chosen_.open();
    defineTables();
    grid_.onFieldChange = [this](DataSet& ds, const QString& field) {
        if (field == u"AMTN_CLS" || field == u"AMT_CLS") amountEdited(ds, field);
    };
    // A deleted row no longer counts, so the total is worked out again.
    grid_.afterDelete = [this](DataSet&) { recomputeTotal(); };
}

void AdvanceWriteOff::defineTables() {
    struct Col {
        const char* name;
        FieldType type;
        int width, label;
    };
    static const Col cols[] = {
        {"IRP_NO", FieldType::String, 12, 10200},   {"ITM", FieldType::Integer, 2, 10201},
        {"CUS_NO", FieldType::String, 12, 10202},   {"RP_DD", FieldType::String, 12, 10203},
        {"AMTN_MAX", FieldType::Decimal, 14, 10204}, {"AMTN_CLS", FieldType::Decimal, 14, 10205},
        {"AMT_MAX", FieldType::Decimal, 14, 10206}, {"AMT_CLS", FieldType::Decimal, 14, 10207},
        {"EXC_RTO", FieldType::Decimal, 6, 10208},  {"REM", FieldType::String, 20, 10209},
    };
    // The fields are dropped before they are added, so a second call does not double the columns.
    grid_.close();
    grid_.clearFields();
    for (const Col& c : cols) {
        FieldDef f;
        f.name = QLatin1String(c.name);
        f.type = c.type;
        f.size = c.type == FieldType::String ? (f.name == u"REM" ? 200 : 20) : 0;
        f.displayWidth = c.width;
        f.displayLabel = text(ctx_, c.label);
        // The clerk can type in the two amount columns; the rest describes the advance.
        f.readOnly = f.name != u"AMTN_CLS" && f.name != u"AMT_CLS";
        grid_.addField(f);
    }
    grid_.open();
}

// side is the bill's own side, while side_ becomes the side the advances are looked up on. With
// loadLines false, chosen_ keeps what was confirmed before.
void AdvanceWriteOff::setup(const QString& side, const QString& rpNo, DataSet& head, bool loadLines, bool includeSub,
                            const Decimal& amount, bool currencyMode) {
    setupBill(head, rpNo, includeSub, amount, currencyMode);
    billSide_ = side;
    refund_ = head.asString(QStringLiteral("RT_ID")) == u"T";
    side_ = refund_ ? OppositeSide(side) : side;
    if (loadLines) {
        chosen_.emptyTable();
        // The bill's lines are filed under the side of the advances, hence side_ and not the
        // bill's side.
        auto q = query(ctx_, Sql(QStringLiteral("SELECT IRP_NO, IRPITM, AMTN_CLS, AMT_CLS, RT_ID FROM TF_QEN1 "
                                                "WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? ORDER BY IRP_NO"),
                                 {side_, rpNo_, head.asInteger(QStringLiteral("ITM"))}));
        for (q->first(); !q->eof(); q->next()) {
            // Stored amounts are positive, so a refund line of 100 is loaded as -100, the sign the
            // dialog works with.
            const int s = q->asString(QStringLiteral("RT_ID")) == u"T" ? -1 : 1;
            chosen_.append();
            chosen_.setValue(QStringLiteral("IRP_NO"), q->value(QStringLiteral("IRP_NO")));
            chosen_.setValue(QStringLiteral("ITM"), q->asInteger(QStringLiteral("IRPITM")));
            chosen_.setValue(QStringLiteral("AMTN_CLS"), (Decimal(s) * q->asDecimal(QStringLiteral("AMTN_CLS"))).toVariant());
            chosen_.setValue(QStringLiteral("AMT_CLS"), (Decimal(s) * q->asDecimal(QStringLiteral("AMT_CLS"))).toVariant());
            chosen_.post();
        }
    }
}

QStringList AdvanceWriteOff::shownColumns() const {
    // The grid shows the leading currency's balance and amount; the other currency stays in the
    // table unseen.
    if (currencyMode_) return {"IRP_NO", "ITM", "CUS_NO", "RP_DD", "AMT_MAX", "AMT_CLS"};
    return {"IRP_NO", "ITM", "CUS_NO", "RP_DD", "AMTN_MAX", "AMTN_CLS"};
}

QString AdvanceWriteOff::columnLabel(const QString& field) const {
    if (field == u"CUS_NO") return text(ctx_, side_ == u"1" ? 10340 : 10341);
    return gridLabel(field);
}

// The direction can be switched only while the head is a new record, since stored lines are filed
// under the side it chose.
bool AdvanceWriteOff::refundEditable() const { return head_ && head_->state() == DataSetState::Insert; }

void AdvanceWriteOff::setRefund(bool on) {
    if (on == refund_ || !refundEditable()) return;
    refund_ = on;
    side_ = on ? OppositeSide(billSide_) : billSide_;
    // writing_ keeps the change handler quiet while the rows go. They must go, because they name
    // advances of the side just left.
    writing_ = true;
    grid_.emptyTable();
    writing_ = false;
    total_ = Decimal();
}

// What the bill may take of an advance, including what it already took itself. With a total of
// 1000, 700 used and 200 of that by this bill, the balance is 300 + 200 = 500, or -500 on a
// refund. Without adding its own use, an unchanged bill could fail its own check.
Decimal AdvanceWriteOff::advanceBalance(const QString& irpNo, int itm) {
    const Advance a = readAdvance(ctx_, side_, irpNo, itm);
    Decimal b;
    if (a.found) b = a.total(currencyMode_) - a.used(currencyMode_);
    if (!rpNo_.isEmpty() && head_) {
        const Use u = storedUse(ctx_, side_, rpNo_, head_->asInteger(QStringLiteral("ITM")), irpNo);
        b += currencyMode_ ? u.f : u.n;
    }
    return refund_ ? -b : b;
}

void AdvanceWriteOff::showGrid() {
    refillGrid([&] {
        for (int r = 0; r < chosen_.recordCount(); ++r) {
            const QString irpNo = chosen_.rowValue(r, chosen_.fieldIndex(QStringLiteral("IRP_NO"))).toString();
            const int itm = chosen_.rowValue(r, chosen_.fieldIndex(QStringLiteral("ITM"))).toInt();
            grid_.append();
            grid_.setValue(QStringLiteral("IRP_NO"), irpNo);
            grid_.setValue(QStringLiteral("ITM"), itm);
            for (const char* f : {"AMTN_CLS", "AMT_CLS"})
                grid_.setValue(QLatin1String(f), chosen_.rowValue(r, chosen_.fieldIndex(QLatin1String(f))));
            const Advance a = readAdvance(ctx_, side_, irpNo, itm);
            // A chosen advance that is gone still gets its row, without date, party, rate and
            // remark.
            if (a.found) {
                grid_.setValue(QStringLiteral("RP_DD"), dayText(a.rpDd));
                grid_.setValue(QStringLiteral("CUS_NO"), a.cusNo);
                grid_.setValue(QStringLiteral("EXC_RTO"), a.rate.toVariant());
                grid_.setValue(QStringLiteral("REM"), a.rem);
            }
            grid_.setValue(balanceField(), advanceBalance(irpNo, itm).toVariant());
            grid_.post();
        }
    });
    // The total comes from the head, which confirm() and SaveAdvanceLines() keep equal to the
    // lines.
    total_ = head_ ? head_->asDecimal(currencyMode_ ? QStringLiteral("AMT_IRP") : QStringLiteral("AMTN_IRP")) : Decimal();
}

void AdvanceWriteOff::amountEdited(DataSet& ds, const QString& field) {
    // Setting a value below fires the change handler again; the flag stops that second call.
    if (writing_) return;
    writing_ = true;
    {
        // The guard resets the flag on any way out of the block, otherwise later edits would be
        // ignored.
        auto done = qScopeGuard([this] { writing_ = false; });
        const Decimal v = ds.asDecimal(field);
        // On a refund the clerk may type 50 without a sign; it is turned into -50.
        if (refund_ && v.sign() > 0) ds.setValue(field, (-v).toVariant());
        convertTypedAmount(ds, field);
    }
    recomputeTotal();
}

// Offers lines marked IRP_ID 'T' that have a CHK_MAN, are not used up and belong to a bill with an
// empty ISMULTCUS. A missing CLS_ID counts as not used up. BIL_NO and ARP_NO both carry the
// advance's number.
Sql AdvanceWriteOff::candidateQuery() const {
    Sql s(QStringLiteral(
        "SELECT '' AS YN, A.RP_NO AS BIL_NO, A.ITM, A.CUS_NO, G.NAME AS CUS_NAME, A.RP_DD AS BIL_DD, A.RP_NO AS ARP_NO, "
        "A.REM, 'RT' AS BIL_ID, A.EXC_RTO FROM TF_QEN A LEFT OUTER JOIN CUST G ON G.CUS_NO = A.CUS_NO "
        "WHERE (A.RP_ID = ?) AND (A.IRP_ID = 'T') AND ((A.CLS_ID IS NULL) OR (A.CLS_ID <> 'T')) "
        "AND NOT EXISTS (SELECT 1 FROM MF_QEN M WHERE M.RP_ID = A.RP_ID AND M.RP_NO = A.RP_NO "
        "AND COALESCE(M.ISMULTCUS, '') <> '') AND (A.CHK_MAN IS NOT NULL) AND (A.CHK_MAN <> '')"));
    // Values are bound in the order of their question marks: side first, then currency, then the
    // party's.
    s.bind(side_);
    // In currency mode amounts are compared without conversion, so the advance must be in the
    // head's currency.
    if (currencyMode_ && head_) s.add(QStringLiteral(" AND (A.CUR_ID = ?)"), {head_->asString(QStringLiteral("CUR_ID"))});
    s.add(QStringLiteral(" AND "));
    s.add(PartyCondition(QStringLiteral("A"), partyNo(), includeSub_));
    // Oldest advances come first, with number and line deciding between equal dates.
    s.add(QStringLiteral(" ORDER BY A.RP_DD, A.RP_NO, A.ITM"));
    return s;
}

void AdvanceWriteOff::fillCandidates(MMemTable& list) {
    DefineCandidateTable(ctx_, list, side_, QStringLiteral("ARP_NO"));
    FillCandidates(ctx_, list, candidateQuery());
}

void AdvanceWriteOff::takeCandidates(const DataSet& list) {
    const auto col = [&](const char* n) { return list.fieldIndex(QLatin1String(n)); };
    // The grid is rebuilt from the ticked rows, so amounts typed earlier are replaced.
    refillGrid([&] {
        total_ = Decimal();
        // One remaining amount, starting at the bill's amount_, is handed to spreadOntoRow() for
        // the ticked rows in list order.
        Decimal remaining = amount_;
        for (int r = 0; r < list.recordCount(); ++r) {
            if (!CandidateTicked(list, r)) continue;
            const QString irpNo = list.rowValue(r, col("BIL_NO")).toString();
            const int itm = list.rowValue(r, col("ITM")).toInt();
            grid_.append();
            grid_.setValue(QStringLiteral("IRP_NO"), irpNo);
            grid_.setValue(QStringLiteral("ITM"), itm);
            grid_.setValue(QStringLiteral("RP_DD"), dayText(list.rowValue(r, col("BIL_DD")).toDateTime()));
            grid_.setValue(QStringLiteral("CUS_NO"), list.rowValue(r, col("CUS_NO")));
            grid_.setValue(QStringLiteral("EXC_RTO"), list.rowValue(r, col("EXC_RTO")));
            grid_.setValue(QStringLiteral("REM"), list.rowValue(r, col("REM")));
            const Decimal balance = advanceBalance(irpNo, itm);
            spreadOntoRow(remaining, balance, Decimal::fromVariant(list.rowValue(r, col("EXC_RTO"))));
            grid_.post();
        }
    });
}

void AdvanceWriteOff::sortGrid(const QString& field, bool descending) {
    // An open edit is posted first, so that the copy below contains it.
    if (grid_.isEditing()) grid_.post();
    const int f = grid_.fieldIndex(field);
    // An unknown column leaves the grid as it is.
    if (f < 0) return;
    const int n = grid_.fieldDefs().size();
    QVector<QVariantList> rows;
    for (int r = 0; r < grid_.recordCount(); ++r) {
        QVariantList row;
        for (int i = 0; i < n; ++i) row << grid_.rowValue(r, i);
        rows << row;
    }
    const FieldType type = grid_.fieldDefs().at(f).type;
    std::stable_sort(rows.begin(), rows.end(), [&](const QVariantList& a, const QVariantList& b) {
        int c;
        // Numbers are compared as numbers, since as text "10" would come before "9".
        if (type == FieldType::Decimal || type == FieldType::Integer) {
            const auto o = Decimal::fromVariant(a[f]) <=> Decimal::fromVariant(b[f]);
            c = o < 0 ? -1 : o > 0 ? 1 : 0;
        } else {
            c = a[f].toString().compare(b[f].toString());
        }
        // Descending asks for greater instead of reversing the result, so equal rows keep their
        // order in both directions.
        return descending ? c > 0 : c < 0;
    });
    refillGrid([&] {
        for (const QVariantList& row : rows) {
            grid_.append();
            for (int i = 0; i < n; ++i) grid_.setValue(i, row[i]);
            grid_.post();
        }
    });
}

// Local amount for a foreign one, normally row rate times amount. Take an advance of 100 foreign
// and 3050 local with 60 and 1830 used: using the last 40 at 30.4 would give 1216, but 3050 - 1830
// = 1220 is returned, so no rounding rest stays behind. The sign of the amount is put back at the
// end.
Decimal AdvanceWriteOff::localOfChosen(const QString& irpNo, int itm, const Decimal& amount, const Decimal& rowRate) {
    const Decimal mag = amount.abs();
    const Advance a = readAdvance(ctx_, side_, irpNo, itm);
    Decimal local = (rowRate * mag).round(ctx_.record.AmtPoint);
    if (a.found) {
        // This bill's earlier use is taken out of the used part, because the new amount replaces
        // it.
        const Use own = storedUse(ctx_, side_, rpNo_, head_ ? head_->asInteger(QStringLiteral("ITM")) : 1, irpNo);
        const int fp = ctx_.record.ForeignAmtPoint;
        // The last use of the advance in its currency takes what is left of it in local currency.
        if ((a.usedF - own.f + mag).round(fp) == a.totalF.round(fp)) local = a.totalN - (a.usedN - own.n);
    }
    return amount.isNegative() ? -local : local;
}

// Checks all rows first and builds the result afterwards. On a refusal failedRow_ names the row at
// fault, or stays -1 when the sum is too high.
bool AdvanceWriteOff::confirm() {
    failedRow_ = -1;
    if (!head_) return false;
    if (grid_.isEditing()) grid_.post();
    const int no = grid_.fieldIndex(QStringLiteral("IRP_NO")), am = grid_.fieldIndex(amountField()),
              bal = grid_.fieldIndex(balanceField());
    for (int r = 0; r < grid_.recordCount(); ++r) {
        if (grid_.rowValue(r, no).toString().trimmed().isEmpty()) {
            // A row without an advance number is set to zero instead of refused; the second pass
            // then skips it. The flag keeps the change handler out.
            writing_ = true;
            grid_.setRecNo(r);
            grid_.setValue(am, Decimal().toVariant());
            grid_.post();
            writing_ = false;
            continue;
        }
        const Decimal amount = Decimal::fromVariant(grid_.rowValue(r, am));
        const Decimal balance = Decimal::fromVariant(grid_.rowValue(r, bal));
        // Magnitudes are compared because amount and balance are both negative on a refund.
        if (amount.abs() > balance.abs()) {
            failedRow_ = r;
            grid_.setRecNo(r);
            MessageDlg(text(ctx_, 10790).arg(FormatNumber(balance, displayMask())), MsgDlgType::Information, mbOK);
            return false;
        }
        // A positive bill cannot take a negative use unless it is marked as a refund.
        if (!refund_ && amount_.sign() > 0 && amount.isNegative()) {
            failedRow_ = r;
            grid_.setRecNo(r);
            MessageDlg(text(ctx_, 10792), MsgDlgType::Information, mbOK);
            return false;
        }
    }
    recomputeTotal();
    // The uses together may not exceed the bill: 600 and 500 against 1000 are refused. Rounding to
    // four places keeps tiny conversion rests from counting.
    if (total_.abs().round(4) > amount_.abs().round(4)) {
        MessageDlg(text(ctx_, 10794), MsgDlgType::Information, mbOK);
        return false;
    }
    // The old choice is cleared only now that the checks have passed.
    chosen_.emptyTable();
    Decimal total, other;
    const int amt = grid_.fieldIndex(QStringLiteral("AMT_CLS")),
              itm = grid_.fieldIndex(QStringLiteral("ITM")), rate = grid_.fieldIndex(QStringLiteral("EXC_RTO"));
    for (int r = 0; r < grid_.recordCount(); ++r) {
        const Decimal amount = Decimal::fromVariant(grid_.rowValue(r, am));
        // Keeps negative rows on a refund and positive rows otherwise, so zero rows never reach
        // chosen_.
        if (!(refund_ ? amount.isNegative() : amount.sign() > 0)) continue;
        const QString irpNo = grid_.rowValue(r, no).toString();
        const int line = grid_.rowValue(r, itm).toInt();
        // In currency mode the local amount is worked out anew, so that a last use takes the exact
        // rest; otherwise the row's foreign amount is taken over.
        const Decimal second =
            currencyMode_ ? localOfChosen(irpNo, line, amount, Decimal::fromVariant(grid_.rowValue(r, rate)))
                          : Decimal::fromVariant(grid_.rowValue(r, amt));
        chosen_.append();
        chosen_.setValue(QStringLiteral("IRP_NO"), irpNo);
        chosen_.setValue(QStringLiteral("ITM"), line);
        chosen_.setValue(QStringLiteral("AMTN_CLS"), (currencyMode_ ? second : amount).toVariant());
        chosen_.setValue(QStringLiteral("AMT_CLS"), (currencyMode_ ? amount : second).toVariant());
        chosen_.post();
        total += amount;
        other += second;
    }
    WriteHeadPairTotals(ctx_, *head_, QStringLiteral("AMTN_IRP"), QStringLiteral("AMT_IRP"), total, other, currencyMode_);
    head_->setValue(QStringLiteral("RT_ID"), refund_ ? QVariant(QStringLiteral("T")) : QVariant());
    total_ = total;
    return true;
}

// ---- the bill's routines

bool CheckAdvanceLines(CompanyContext& ctx, bool includeSub, const QString& side, const QString& rpNo, int itm,
                       const QString& cusNo) {
    // A bill without a number or without lines passes. Otherwise the line with the lowest IRP_NO
    // stands for the rest: its advance must exist and belong to the party or, with includeSub, a
    // subordinate.
    if (rpNo.trimmed().isEmpty()) return true;
    const QVariantList first = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT IRP_NO, IRPITM FROM TF_QEN1 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? "
                                          "ORDER BY IRP_NO"),
                           {side, rpNo, itm}));
    if (first.isEmpty()) return true;
    const Advance a = readAdvance(ctx, side, first.value(0).toString(), first.value(1).toInt());
    if (!a.found) return false;
    return IsPartyOrSubordinate(ctx, cusNo, a.cusNo, includeSub);
}

void SaveAdvanceLines(CompanyContext& ctx, AdvanceWriteOff& logic, DataSet& head, bool includeSub) {
    // loaded is the number the old lines are stored under. It is kept apart from the head's RP_NO,
    // under which the new lines are written.
    const QString side = logic.side(), loaded = logic.loadedNumber(), party = head.asString(QStringLiteral("CUS_NO"));
    const bool cm = logic.currencyMode(), refund = logic.refund();
    const int itm = head.asInteger(QStringLiteral("ITM"));
    // Turns the dialog's negative refund amounts into the positive stored ones, and back again for
    // the head totals.
    const Decimal s(refund ? -1 : 1);
    MMemTable& chosen = logic.chosen();
    const QString modeField = cm ? QStringLiteral("AMT_CLS") : QStringLiteral("AMTN_CLS");
    const QString otherField = cm ? QStringLiteral("AMTN_CLS") : QStringLiteral("AMT_CLS");

    // What vanished, stopped being an advance or belongs to another party drops out; what is
    // above the free part is cut to it.
    for (int r = 0; r < chosen.recordCount();) {
        chosen.setRecNo(r);
        const QString irpNo = chosen.asString(QStringLiteral("IRP_NO"));
        // The advance's row stays locked until the bill's transaction ends, so that two bills
        // saved at once cannot both take its last free part.
        run(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET CLS_ID = CLS_ID WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                     {side, irpNo, chosen.asInteger(QStringLiteral("ITM"))}));
        const Advance a = readAdvance(ctx, side, irpNo, chosen.asInteger(QStringLiteral("ITM")));
        bool keep = a.found && a.irpId == u"T" && IsPartyOrSubordinate(ctx, party, a.cusNo, includeSub);
        if (keep) {
            const Use own = storedUse(ctx, side, loaded, itm, irpNo);
            // Free is total less used plus this bill's own stored use, which is given back further
            // down. It is never below zero, even if more was used than the total.
            const Decimal free = std::max(Decimal(), a.total(cm) - a.used(cm) + (cm ? own.f : own.n));
            const Decimal amount = s * chosen.asDecimal(modeField);  // as it is stored
            if (amount.sign() <= 0) {
                keep = false;
            } else if (amount > free) {
                // With nothing free the row goes altogether, so no zero line is written.
                keep = !free.isZero();
                if (keep) {
                    // The other currency shrinks in proportion: 300 foreign with 9000 local, cut
                    // to 200, leaves 9000 * 200 / 300 = 6000. The factor is positive, so the
                    // refund's sign is kept.
                    const Decimal otherNow = chosen.asDecimal(otherField);
                    chosen.setValue(modeField, (s * free).toVariant());
                    chosen.setValue(otherField,
                                    (otherNow * free / amount).round(cm ? ctx.record.AmtPoint : ctx.record.ForeignAmtPoint)
                                        .toVariant());
                    chosen.post();
                }
            }
        }
        if (keep) {
            ++r;
        } else {
            chosen.remove();
        }
    }

    // The old lines must go after the check above, which counts them as free, and before the
    // inserts below, which read used parts without them.
    DeleteAdvanceLines(ctx, side, loaded, itm, cm);

    const QString rpNo = head.asString(QStringLiteral("RP_NO"));
    const Decimal headRate = HeadRate(head);
    Decimal total, other;
    for (int r = 0; r < chosen.recordCount(); ++r) {
        chosen.setRecNo(r);
        const QString irpNo = chosen.asString(QStringLiteral("IRP_NO"));
        const int irpItm = chosen.asInteger(QStringLiteral("ITM"));
        // Read again for each line, as the deletion and the lines before it may have moved the
        // used part.
        const Advance a = readAdvance(ctx, side, irpNo, irpItm);
        const Decimal diff = std::max(Decimal(), a.totalN - a.usedN);
        Decimal n = s * chosen.asDecimal(QStringLiteral("AMTN_CLS"));
        const Decimal f = s * chosen.asDecimal(QStringLiteral("AMT_CLS"));
        const int fp = ctx.record.ForeignAmtPoint;
        if (cm && (a.usedF + f).round(fp) == a.totalF.round(fp)) n = diff;  // the last use takes the rest
        // The local amount may not pass what is left in local currency, even when the foreign part
        // fits.
        if (n > diff) n = diff;
        // A local amount of zero in currency mode is worked out from the head's rate instead: 40
        // at 30 gives 1200.
        if (cm && n.isZero()) n = (headRate * f).round(ctx.record.AmtPoint);
        run(ctx, Sql(QStringLiteral("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS, AMT_CLS, RT_ID) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {side, rpNo, itm, irpNo, irpItm, n.toVariant(), f.toVariant(),
                      refund ? QVariant(QStringLiteral("T")) : QVariant()}));
        // The used part moves by exactly the amounts just stored, which lets DeleteAdvanceLines()
        // take them back later without a rest.
        moveUsedPart(ctx, side, irpNo, irpItm, n, f, cm);
        total += s * (cm ? f : n);
        other += s * (cm ? n : f);
    }
    // The head gets the sums of what was really written, as rows may have been cut or dropped
    // since confirm().
    WriteHeadPairTotals(ctx, head, QStringLiteral("AMTN_IRP"), QStringLiteral("AMT_IRP"), total, other, cm);
    head.setValue(QStringLiteral("RT_ID"), refund ? QVariant(QStringLiteral("T")) : QVariant());
}

void RenumberAdvanceLines(CompanyContext& ctx, const QString& rpId, const QString& oldNo, const QString& newNo) {
    // Without an old number there are no lines to move. The used parts of the advances do not
    // depend on the bill's number and stay untouched.
    if (oldNo == newNo || oldNo.trimmed().isEmpty()) return;
    run(ctx, Sql(QStringLiteral("UPDATE TF_QEN1 SET RP_NO = ? WHERE RP_ID = ? AND RP_NO = ?"), {newNo, rpId, oldNo}));
}

// Here rpId is the side the lines are filed under, which on a refund is the opposite of the bill's
// side.
void DeleteAdvanceLines(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, bool currencyMode) {
    if (rpNo.trimmed().isEmpty()) return;
    auto q = query(ctx, Sql(QStringLiteral("SELECT IRP_NO, IRPITM, AMTN_CLS, AMT_CLS FROM TF_QEN1 "
                                           "WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                            {rpId, rpNo, itm}));
    // The amounts are given back before the lines are deleted, because the lines are where those
    // amounts are read from.
    for (q->first(); !q->eof(); q->next())
        moveUsedPart(ctx, rpId, q->asString(QStringLiteral("IRP_NO")), q->asInteger(QStringLiteral("IRPITM")),
                     -q->asDecimal(QStringLiteral("AMTN_CLS")), -q->asDecimal(QStringLiteral("AMT_CLS")), currencyMode);
    run(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN1 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"), {rpId, rpNo, itm}));
}

}  // namespace qen
