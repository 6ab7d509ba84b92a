/*
 * Keeps amount, local amount and rate in step on the open bank documents while their heads and
 * lines are edited. A changed field enters its event here, which rounds the entry, recomputes the
 * fields that depend on it and then tells the document linked for the kind to bring its totals up
 * to date. The recomputations write fields whose events are these same methods, so they share the
 * syncing flag: an amount or rate event raised while it is set stops after rounding or showing the
 * rate. A deposit's head rate reaches its lines through the registered link, and the lines
 * recompute once attachLines has hooked their events.
 */
#include "bank/QenOutBankData.h"

#include "Database.h"
#include "bank/ClaimPayments.h"
#include "common/BillNumbering.h"
#include "common/Lookups.h"

namespace qen {

namespace {

const QString F(const char* s) { return QLatin1String(s); }
// A null QString would be bound as SQL NULL, and a comparison with NULL matches no row, so it goes
// out as the empty string instead.
QVariant keyText(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// Puts back the value it found instead of clearing the flag, so a guard nested in another leaves
// syncing on until the outer one ends.
struct Guard {
    explicit Guard(bool& g) : g_(g), was_(g) { g_ = true; }
    ~Guard() { g_ = was_; }
    bool& g_;
    bool was_;
};

// Rounds an entered amount to its decimals; true when it was changed (the rounded value has run
// the field's event already).
bool roundEntered(DataSet& d, const QString& field, int places) {
    // The write runs the field's event a second time, and that nested run does the recomputation,
    // so a caller has to return on true. With two places 12.344 becomes 12.34 and gives true; the
    // nested run finds 12.34 unchanged, gives false and ends the recursion.
    if (d.fieldByName(field).isNull()) return false;
    const Decimal v = d.asDecimal(field), r = v.round(places);
    if (r == v) return false;
    d.setValue(field, r.toVariant());
    return true;
}

// A zero rate counts as 1, so that multiplying by it does not wipe out the local amount.
Decimal rateOf(DataSet& d) {
    const Decimal r = d.asDecimal(F("EXC_RTO"));
    return r.isZero() ? Decimal(1) : r;
}

}  // namespace

TQenOutBankData::TQenOutBankData(CompanyContext& c, QObject* parent) : QObject(parent), ctx(c) {
    setUpHead(Mf_Bac_Tbl, QStringLiteral("BT"));
    setUpHead(Mf_Bac1_Tbl, QStringLiteral("BM"));
    const auto keyed = [&](MSQLTable& t, const char* table, const char* keys) {
        t.databaseName = ctx.orvDataName();
        t.tableName = F(table);
        t.setKeyFields(F(keys));
        t.keyRecordOnly = true;
        t.open();
    };
    keyed(Sbac_Tbl, "SBAC", "YEARS;BACC_NO;DEP;MONTHS;OPN_ID");
    keyed(CASN_Tbl, "CASN", "CAS_NO");
    keyed(Mf_BX_Tbl, "MF_BX", "BX_NO");
    keyed(Tf_BX_Tbl, "TF_BX", "BX_NO;ITM");
}

TQenOutBankData::~TQenOutBankData() = default;

QDate TQenOutBankData::defaultDate() const {
    QDate date = QDate::currentDate();
    const QDate close = ctx.record.CloseDate;
    // With a close date of 31 March, a document started on 20 March or on the 31st itself gets 1
    // April; one started later gets the current day.
    if (close.isValid() && date <= close) date = close.addDays(1);
    return date;
}

void TQenOutBankData::setUpHead(MSQLTable& head, const QString& kind) {
    head.setObjectName(isTransfer(kind) ? F("Mf_Bac1_Tbl") : F("Mf_Bac_Tbl"));
    head.databaseName = ctx.orvDataName();
    head.tableName = F("MF_BAC");
    head.setKeyFields(F("BB_ID;BB_NO"));
    head.filter = Sql(QStringLiteral("BB_ID = ? AND BB_NO = ?"), {kind, QStringLiteral("")});
    head.open();
    head.onNewRecord = [this, kind](DataSet& d) {
        // The guard keeps the initial rate from starting a recomputation while the new head is
        // still being filled.
        const Guard g(syncing);
        d.setValue(F("BB_ID"), kind);
        d.setValue(F("BB_DD"), QDateTime(defaultDate(), QTime(0, 0)));
        d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        if (!isTransfer(kind)) d.setValue(F("OPN_ID"), F("F"));
    };
    // A duplicate key on a new document: the next number of the series, and the post again.
    head.postRetriesDuplicatesOnly = true;
    head.onPostError = [this, kind](DataSet& d, const DbError& e, DataAction& action) {
        if (d.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        const QDate date = d.asDateTime(F("BB_DD")).date();
        // A transfer series whose BILN row has a blank PAT is numbered by counting up from the
        // refused number. A missing row reads as a blank PAT too, so the second query asks whether
        // the row exists; without it, and for deposits, TakeNextBillNo supplies the number.
        QString no;
        if (isTransfer(kind) &&
            Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT PAT FROM BILN WHERE BIL_ID = ?"), {kind}))
                .toString()
                .trimmed()
                .isEmpty() &&
            !Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM BILN WHERE BIL_ID = ?"), {kind})).isEmpty())
            no = IncrementBillNo(d.asString(F("BB_NO")).trimmed());
        else
            no = TakeNextBillNo(ctx, kind, 0, date);
        // Without a number the action stays as it came and no retry is requested.
        if (no.isEmpty()) return;
        d.setValue(F("BB_NO"), no);
        action = DataAction::Retry;
    };
    head.setFieldChange(F("BB_DD"), [this, kind](DataSet&) {
        if (BankDocumentLink* l = link(kind)) l->dateValidated();
    });
    head.setFieldChange(F("EXC_RTO"), [this, kind](DataSet& d) { headRateChanged(d, kind); });
    if (isTransfer(kind))
        for (const char* f : {"AMT", "AMTN"})
            head.setFieldChange(F(f), [this, field = F(f)](DataSet& d) { transferHeadAmount(d, field); });
}

bool TQenOutBankData::loadDocument(const QString& kind, const QString& bbNo) {
    MSQLTable& h = head(kind);
    // Unsaved edits of the document being left are dropped here, so whoever wants to keep them
    // must post first.
    if (h.isEditing()) h.cancel();
    h.filter = Sql(QStringLiteral("BB_ID = ? AND BB_NO = ?"), {kind, keyText(bbNo)});
    h.refresh();
    return !h.isEmpty();
}

bool TQenOutBankData::keepSavedDocument(const QString& kind, const QString& bbNo) {
    MSQLTable& h = head(kind);
    if (h.isEditing() || h.recordCount() != 1 || h.asString(F("BB_NO")).trimmed() != bbNo) return false;
    // The filter moves without a refresh; a later refresh then reads the saved document and not
    // the one loaded before it.
    h.filter = Sql(QStringLiteral("BB_ID = ? AND BB_NO = ?"), {kind, keyText(bbNo)});
    return true;
}

void TQenOutBankData::headRateChanged(DataSet& d, const QString& kind) {
    BankDocumentLink* l = link(kind);
    // Stands before the syncing test because a rate worked out by another event has to be shown
    // too.
    if (l) l->rateShown();
    if (syncing) return;
    if (isTransfer(kind)) {
        const Guard g(syncing);
        if (d.asDecimal(F("EXC_RTO")).isZero()) d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        d.setValue(F("AMTN"), (d.asDecimal(F("AMT")) * rateOf(d)).round(ctx.record.AmtPoint).toVariant());
        if (l) l->headAmountChanged();
        return;
    }
    // Every line takes the head's rate and runs its own rate event.
    if (!l) return;
    DataSet& lines = l->lines();
    if (!lines.isOpen()) return;
    const QVariant rate = d.value(F("EXC_RTO"));
    const int at = lines.recNo();
    // A line still being edited is finished before the loop moves away from it.
    if (lines.isEditing()) lines.post();
    lines.disableControls();
    for (lines.first(); !lines.eof(); lines.next()) {
        // Syncing is off here, so the write below runs lineAmount in full and the line's amounts
        // follow the new rate.
        lines.edit();
        lines.setValue(F("EXC_RTO"), rate);
        lines.post();
    }
    if (at >= 0 && at < lines.recordCount()) lines.setRecNo(at);
    lines.enableControls();
}

void TQenOutBankData::transferHeadAmount(DataSet& d, const QString& field) {
    const int places = field == u"AMTN" ? ctx.record.AmtPoint : ctx.record.ForeignAmtPoint;
    // Rounding comes before the syncing test, so an amount written by another event is rounded as
    // well.
    if (roundEntered(d, field, places)) return;
    BankDocumentLink* l = link(QStringLiteral("BM"));
    if (syncing) return;
    {
        const Guard g(syncing);
        if (d.asDecimal(F("EXC_RTO")).isZero()) d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        const Decimal amt = d.asDecimal(F("AMT")), amtn = d.asDecimal(F("AMTN"));
        if (field == u"AMT") {
            d.setValue(F("AMTN"), (amt * rateOf(d)).round(ctx.record.AmtPoint).toVariant());
        } else if (!amt.isZero() && !amtn.isZero()) {
            // AMT 300 with AMTN 1000 gives the rate 3.33333333. If either amount is zero there is
            // nothing to divide and the rate stays.
            d.setValue(F("EXC_RTO"), (amtn / amt).round(8).toVariant());
            if (l) l->rateShown();
        }
    }
    // The guard has ended by now, so fields the document sets in response run their own events.
    if (l) l->headAmountChanged();
}

void TQenOutBankData::attachLines(const QString& kind, DataSet& lines) {
    for (const char* f : {"AMT", "AMTN", "EXC_RTO"})
        lines.setFieldChange(F(f), [this, kind, field = F(f)](DataSet& d) { lineAmount(d, kind, field); });
    if (isTransfer(kind)) lines.setFieldChange(F("BACC_NO"), [this](DataSet& d) { transferAccountChosen(d); });
}

// The line's amounts and rate: AMT makes AMTN at the rate; AMTN makes the rate (and, on a deposit
// or withdrawal, the head's); a rate makes AMTN, or on an imported line AMT from AMTN.
void TQenOutBankData::lineAmount(DataSet& d, const QString& kind, const QString& field) {
    const bool transfer = isTransfer(kind);
    // A transfer line keeps at least four decimals in AMT: a company setting of 2 gives 4, a
    // setting of 6 gives 6.
    const int amtPlaces = transfer ? std::max(4, ctx.record.ForeignAmtPoint) : ctx.record.ForeignAmtPoint;
    if (field == u"AMT" && roundEntered(d, field, amtPlaces)) return;
    if (field == u"AMTN" && roundEntered(d, field, ctx.record.AmtPoint)) return;
    if (syncing) return;
    BankDocumentLink* l = link(kind);
    {
        const Guard g(syncing);
        if (d.asDecimal(F("EXC_RTO")).isZero()) d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        const bool currency = !d.asString(F("CUR_ID")).trimmed().isEmpty();
        const bool imported = d.asString(F("IMPORTED")).trimmed() == u"T";
        const Decimal amt = d.asDecimal(F("AMT")), amtn = d.asDecimal(F("AMTN")), rate = rateOf(d);
        const auto localAtRate = [&] { d.setValue(F("AMTN"), (amt * rate).round(ctx.record.AmtPoint).toVariant()); };
        if (field == u"AMT") {
            // An imported line keeps the AMTN it came with when its AMT is edited.
            if (!imported) localAtRate();
        } else if (field == u"AMTN") {
            if ((transfer || currency) && !amt.isZero() && !amtn.isZero()) {
                const Decimal r = (amtn / amt).round(2);
                d.setValue(F("EXC_RTO"), r.toVariant());
                if (!transfer) {
                    MSQLTable& h = head(kind);
                    if (!h.isEmpty()) {
                        if (!h.isEditing()) h.edit();
                        // Under the guard the head's rate event shows the rate and returns, so
                        // this line's rate is not spread over the other lines.
                        h.setValue(F("EXC_RTO"), r.toVariant());
                    }
                    if (l) l->rateShown();
                }
            }
        } else if (transfer) {
            localAtRate();
        } else if (currency) {
            // A deposit line without a currency skips this branch, so its amounts ignore the rate.
            // An imported line holds AMTN fixed and divides by the head's rate: AMTN 710 at 7.1
            // gives AMT 100. A zero head rate leaves AMT alone.
            MSQLTable& h = head(kind);
            const Decimal headRate = h.isEmpty() ? Decimal() : h.asDecimal(F("EXC_RTO"));
            if (!imported) localAtRate();
            else if (!headRate.isZero())
                d.setValue(F("AMT"), (amtn / headRate).round(ctx.record.ForeignAmtPoint).toVariant());
        }
    }
    if (l) l->linesChanged();
}

void TQenOutBankData::transferAccountChosen(DataSet& d) {
    if (syncing) return;
    const QString bacc = d.asString(F("BACC_NO")).trimmed();
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT CURID, ACC_NO, DEP FROM BACC WHERE BACC_NO = ?"), {keyText(bacc)}));
    // An unknown account leaves the line as it was.
    if (r.isEmpty()) return;
    // Clearing AMT or setting the rate below would otherwise recompute AMTN; under the guard the
    // line keeps its local amount.
    const Guard g(syncing);
    const QString cur = r.at(0).toString().trimmed();
    d.setValue(F("CUR_ID"), cur.isEmpty() ? QVariant() : QVariant(cur));
    MSQLTable& h = Mf_Bac1_Tbl;
    const QDate date = h.isEmpty() ? defaultDate() : h.asDateTime(F("BB_DD")).date();
    if (cur.isEmpty()) {
        d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        d.setValue(F("AMT"), QVariant());
    } else if (const auto rate = GetExchangeRate(ctx, cur, QStringLiteral("BM"), date)) {
        // When no rate is found for the date, the line keeps the rate it had.
        d.setValue(F("EXC_RTO"), rate->toVariant());
    }
    d.setValue(F("ACC_NO"), r.at(1));
    d.setValue(F("DEP"), r.at(2));
}

void TQenOutBankData::SubtractClaimPaidAmount(const QString& kind, const QString& bxNo, int bxItm, const Decimal& amount) {
    // The qen:: prefix selects the free function; the bare name would find this member instead.
    qen::SubtractClaimPaidAmount(ctx, kind, bxNo, bxItm, amount);
}

void TQenOutBankData::AddClaimPaidAmountAndClose(const QString& kind, const QString& bxNo, int bxItm,
                                                 const Decimal& amount) {
    qen::AddClaimPaidAmountAndClose(ctx, kind, bxNo, bxItm, amount);
}

}  // namespace qen
