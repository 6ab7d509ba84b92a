/*
 * Edits the single INV_NO row of a bill and hands it back through rec_. prepare() comes first: it
 * points data_ at either the stored table or the bill's work set, and the later methods act on
 * that pointer; show() and then activate() follow. Field handlers compare a value with the one
 * remembered earlier and then renew number, period, category or check code. Confirm, void and
 * delete write through writeGuarded(), which undoes row and book state when a write throws. Work
 * set rows reach the database only in store(). The rest formats amounts, fills print tables and
 * keeps a SQLite lookup of voucher categories.
 */
#include "common/TaxInvoices.h"

#include <QFile>
#include <QSqlError>

#include "common/CompanySettings.h"
#include "common/QueryUtils.h"
#include "common/Formats.h"
#include "common/InvoiceCheckCode.h"
#include "Language.h"
#include "Prompt.h"
#include "common/Rights.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

// The same word is the table name, its key field and the message set, so it is passed in all three
// roles.
const QString kInvNo = QStringLiteral("INV_NO");

QString text(const CompanyContext& ctx, int number) { return LoadFormResourceStr(ctx, kInvNo, number); }

void refuse(const CompanyContext& ctx, int number) { MessageDlg(text(ctx, number), MsgDlgType::Information, mbOK); }

bool ask(const CompanyContext& ctx, int number) {
    return MessageDlg(text(ctx, number), MsgDlgType::Confirmation, mbYes | mbNo) == mbYes;
}

// Exact, case-sensitive match; spaces count, so codes that may be padded have to be trimmed by the
// caller.
bool oneOf(const QString& v, std::initializer_list<const char*> list) {
    for (const char* x : list)
        if (v == QLatin1String(x)) return true;
    return false;
}

}  // namespace

// AmtPoint 2 gives "0.00"; 0 or less gives "0" without a decimal point.
QString InvoiceAmountFormat(const TCompanyRecord& rec) {
    return rec.AmtPoint > 0 ? QStringLiteral("0.") + QString(rec.AmtPoint, u'0') : QStringLiteral("0");
}

QString InvoiceAmountText(const TCompanyRecord& rec, const Decimal& amt) {
    return amt.isZero() ? QString() : FormatNumber(amt, InvoiceAmountFormat(rec));
}

QString InvoiceTaxText(const Decimal& tax) { return FormatNumber(tax, kInvoiceTaxFormat); }

// ---------------------------------------------------------------- work set

TaxInvoiceWorkSet::TaxInvoiceWorkSet(CompanyContext& ctx) : ctx_(ctx) {
    // The columns come from the table itself, so store() can name the same fields in its INSERT
    // without a list kept here.
    for (const FieldDef& f : tableColumns(ctx.orvData(), kInvNo)) data_.addField(f);
    data_.open();
}

bool TaxInvoiceWorkSet::contains(const QString& invNo) {
    const int col = data_.fieldIndex(kInvNo);
    for (int r = 0; r < data_.recordCount(); ++r)
        if (data_.rowValue(r, col).toString() == invNo) return true;
    return false;
}

void TaxInvoiceWorkSet::clear() {
    if (data_.isEditing()) data_.cancel();
    data_.emptyTable();
}

void TaxInvoiceWorkSet::store() {
    // A row still in edit is posted first, so that its latest values are among those written.
    if (data_.isEditing()) data_.post();
    QStringList names, marks;
    for (const FieldDef& f : data_.fieldDefs()) {
        names << f.name;
        marks << QStringLiteral("?");
    }
    // Names and marks grow in step from the same field list; three fields give "VALUES (?,?,?)".
    // The binding loop below relies on that order.
    const QString insert =
        QStringLiteral("INSERT INTO INV_NO (%1) VALUES (%2)").arg(names.join(u','), marks.join(u','));
    // If an insert throws, neither the commit nor emptyTable() is reached: the table stays as it
    // was and the rows stay in memory for another try.
    Transaction t(ctx_.orvData());
    for (int r = 0; r < data_.recordCount(); ++r) {
        Sql sql(insert);
        for (int c = 0; c < names.size(); ++c) sql.bind(data_.rowValue(r, c));
        Database::exec(ctx_.orvData(), sql);
    }
    t.commit();
    data_.emptyTable();
}

// ---------------------------------------------------------------- helpers

int DeclarationPeriod(const TCompanyRecord& rec, const QDate& date) {
    // March 2024 gives 202403. With CalendarMode 1 the year becomes (2024 - 1911) % 100 = 13, and
    // with InvoicePeriod "1" March becomes 4, so the result is 1304. The highest odd month is 11,
    // so adding one cannot pass December.
    int y = date.year();
    int m = date.month();
    if (rec.CalendarMode == 1) y = (y - 1911) % 100;
    if (rec.InvoicePeriod == u"1" && m % 2 == 1) m += 1;
    return y * 100 + m;
}

bool HasMethId(const QString& billId) { return oneOf(billId, {"PC", "TW", "EP", "SB", "PB", "BW", "BP", "ZC"}); }

QString FormatCodeOfEntry(bool salesSide, int entry) {
    static const char* const tails[] = {"1", "2", "5", "6", "7"};
    // An entry outside 0 to 4 falls back to the first one, which keeps the array index in range.
    // Entry 4 gives "37" for sales and "27" for purchases.
    if (entry < 0 || entry > 4) entry = 0;
    return QString(salesSide ? u'3' : u'2') + QLatin1String(tails[entry]);
}

// Not a full inverse of FormatCodeOfEntry(): "35" gives 2 and turns back into "35", but "33" gives
// 0, which turns back into "31".
int FormatEntryOf(const QString& code) {
    bool ok = false;
    code.trimmed().toInt(&ok);
    if (!ok) return 0;
    const QString c = code.trimmed();
    if (oneOf(c, {"22", "32"})) return 1;
    if (oneOf(c, {"25", "35"})) return 2;
    if (oneOf(c, {"26", "36"})) return 3;
    if (oneOf(c, {"27", "37"})) return 4;
    return 0;
}

void SetHostStatusText(CompanyContext& ctx, const QString& statusText) {
    if (ctx.record.HostStatusForm) ctx.record.HostStatusForm(statusText);
}

// ---------------------------------------------------------------- editor

TaxInvoiceEditor::TaxInvoiceEditor(CompanyContext& ctx, TaxInvoiceWorkSet& work)
    : ctx_(ctx), work_(work), invNo_(ctx.orvDataName(), kInvNo, kInvNo) {
    invNo_.keyRecordOnly = true;
    // Both datasets report to one flag because either may become data_. Values set by prepare()
    // and show() raise it too, which is why activate() clears it at its end.
    const auto changed = [this](DataSet&, const QString&) { modified_ = true; };
    invNo_.onFieldChange = changed;
    work_.data().onFieldChange = changed;
}

bool TaxInvoiceEditor::existsInInvNo(const QString& invNo) {
    // A blank number counts as not stored, without asking the database.
    if (invNo.trimmed().isEmpty()) return false;
    return Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT COUNT(*) FROM INV_NO WHERE INV_NO = ?"), {invNo}))
               .toInt() > 0;
}

// Looks at stored invoices first and then, when the editor works on the work set, at the waiting
// rows. The row being edited is skipped there, as it would otherwise match its own number.
bool TaxInvoiceEditor::numberUsed(const QString& invNo) {
    if (existsInInvNo(invNo)) return true;
    if (!usesWorkSet()) return false;
    MMemTable& w = work_.data();
    const int col = w.fieldIndex(kInvNo);
    for (int r = 0; r < w.recordCount(); ++r)
        if (!(w.isEditing() && r == w.recNo()) && w.rowValue(r, col).toString() == invNo) return true;
    return false;
}

void TaxInvoiceEditor::prepare(const INV_NO_Rec& rec) {
    // An edit left over from an earlier invoice is dropped before the table is reopened and data_
    // may change to the other dataset.
    if (data_ && data_->isEditing()) data_->cancel();
    invNo_.close();
    invNo_.open();
    rec_ = rec;
    // Kept apart from the row, since show() and selectTaxKind() may set TAX to 0 and the tax must
    // come back when the kind returns to taxable.
    handedTax_ = rec.Tax;
    result_ = false;
    formatChanged_ = false;
    showing_ = false;
    confirmPostFailed_ = false;
    book_ = InvoiceBookState();

    const QString no = rec.InvNo.trimmed();
    // A number already in INV_NO is edited there whatever the bill. Only an invoice not found
    // there goes to the work set, and only for EP, ER and ZC.
    const bool stored = !no.isEmpty() && invNo_.findKey({no});
    const bool toWorkSet = !stored && oneOf(rec.BillId, {"EP", "ER", "ZC"});
    data_ = toWorkSet ? static_cast<DataSet*>(&work_.data()) : &invNo_;
    DataSet& d = *data_;

    bool found = stored;
    // The invoice may have been entered earlier for this bill and still be waiting; it is then
    // edited again instead of being appended twice.
    if (toWorkSet && !no.isEmpty()) found = d.locate(kInvNo, {no});
    if (found) {
        d.edit();
    } else {
        d.append();
        if (d.asString(kInvNo).isEmpty()) d.setValue(kInvNo, no);
    }
    // A waiting row that was found again is not new, though it is not in the database yet.
    // openedNo_ keeps the number the row already owns, so that confirm() does not report it as
    // used by another invoice.
    isNew_ = d.state() == DataSetState::Insert;
    openedNo_ = isNew_ ? QString() : d.asString(kInvNo).trimmed();

    d.setValue(QStringLiteral("INV_DD"), rec.InvDate.isValid() ? QVariant(QDateTime(rec.InvDate, QTime())) : QVariant());
    d.setValue(QStringLiteral("CUS_NO"), rec.CusNo);
    d.setValue(QStringLiteral("AMT"), QVariant::fromValue(rec.Amt));
    d.setValue(QStringLiteral("TAX"), QVariant::fromValue(rec.Tax));
    // A kind outside 1 to 3 leaves the row's own TAX_ID1; if that is blank too, the defaults below
    // make it "1".
    if (rec.TaxKind >= 1 && rec.TaxKind <= 3) d.setValue(QStringLiteral("TAX_ID1"), QString::number(rec.TaxKind));
    d.setValue(QStringLiteral("INV_ID"), rec.InvFormat);
    d.setValue(QStringLiteral("METH_ID"), rec.MethId);
    if (d.asString(QStringLiteral("TAX_ID1")).trimmed().isEmpty()) d.setValue(QStringLiteral("TAX_ID1"), QStringLiteral("1"));
    if (d.asString(QStringLiteral("TAX_ID2")).trimmed().isEmpty()) d.setValue(QStringLiteral("TAX_ID2"), QStringLiteral("1"));

    // A period already on the row is kept. For a missing one the date must be valid first, so a
    // missing date becomes today.
    if (d.asInteger(QStringLiteral("INV_YM")) < 1) {
        if (!d.asDateTime(QStringLiteral("INV_DD")).date().isValid())
            d.setValue(QStringLiteral("INV_DD"), QDateTime(QDate::currentDate(), QTime()));
        d.setValue(QStringLiteral("INV_YM"), DeclarationPeriod(ctx_.record, d.asDateTime(QStringLiteral("INV_DD")).date()));
    }
    // Only a new row gets names and numbers of the parties; an existing one keeps those it was
    // saved with.
    if (isNew_) fillParties();
}

void TaxInvoiceEditor::fillParties() {
    DataSet& d = *data_;
    QString uni, title;
    MSQLTable& cust = sharedTables(ctx_).table(QStringLiteral("CUST"), 1);
    // With no customer, or one that is not found, the customer's fields are set to empty while the
    // company's are still filled.
    if (!rec_.CusNo.trimmed().isEmpty() && cust.findKey({rec_.CusNo.trimmed()})) {
        uni = cust.asString(QStringLiteral("UNI_NO"));
        title = cust.asString(QStringLiteral("FP_NAME"));
        if (title.trimmed().isEmpty()) title = cust.asString(QStringLiteral("NAME"));
    }
    // The customer goes into the BUY fields for sales and into the PAY fields for purchases; the
    // company takes the other pair.
    const QString buy = salesSide() ? QStringLiteral("BUY") : QStringLiteral("PAY");
    const QString own = salesSide() ? QStringLiteral("PAY") : QStringLiteral("BUY");
    d.setValue(QStringLiteral("UNI_NO_") + buy, uni);
    d.setValue(QStringLiteral("TITLE_") + buy, title);
    d.setValue(QStringLiteral("UNI_NO_") + own, ctx_.record.CompUniNo);
    d.setValue(QStringLiteral("TITLE_") + own, ctx_.record.CompName);
}

InvoiceBookKey TaxInvoiceEditor::bookKey() const {
    return InvoiceBookKeyOf(ctx_, data_->asDateTime(QStringLiteral("INV_DD")).date(), data_->asString(QStringLiteral("INV_ID")),
                            formatChanged_ ? formatEntry_ : -1, rec_.Dep);
}

void TaxInvoiceEditor::takeBookNumber() {
    if (!salesSide() || !editable() || !data_->isEditing()) return;
    if (!isNew_ && !book_.bookFound) return;  // a stored number stays unless a book gave it
    TakeNumberFromBook(ctx_, book_, *data_, bookKey());
}

void TaxInvoiceEditor::show() {
    DataSet& d = *data_;
    const QString no = d.asString(kInvNo).trimmed();
    // An existing row with a number starts locked; enterNumber() may change this for sales
    // invoices.
    numberReadOnly_ = !isNew_ && !no.isEmpty();
    numberMaxLength_ = ctx_.record.RegionMode == u"2" ? 10 : 0;
    if (d.isEditing() && no.isEmpty() && rec_.AutoNumber) takeBookNumber();
    // Read after the book may have given a number, so that leaveNumber() does not take the
    // proposal for a change by the user.
    rememberedNo_ = d.asString(kInvNo);
    result_ = false;
    formatEntry_ = FormatEntryOf(rec_.InvFormat);
    voidEnabled_ = false;
    if (editable()) {
        // Only an invoice that is in INV_NO can be voided; one waiting in the work set cannot.
        voidEnabled_ = existsInInvNo(d.asString(kInvNo).trimmed());
        // Kinds 2 and 3 carry no tax. This comes before the amounts are remembered, so that
        // rememberedTax_ is 0 as well.
        if (oneOf(d.asString(QStringLiteral("TAX_ID1")).trimmed(), {"2", "3"})) d.setValue(QStringLiteral("TAX"), QVariant::fromValue(Decimal(0)));
    }
    rememberedAmt_ = d.asDecimal(QStringLiteral("AMT"));
    rememberedTax_ = d.asDecimal(QStringLiteral("TAX"));
    rememberedFormat_ = rec_.InvFormat;
    // TAX_ID2 "1" to "4" become entries 0 to 3. Text that is no number, such as the "D" of a
    // voided invoice, reads as 0 and is raised from -1 to entry 0.
    deductionEntry_ = qBound(0, d.asString(QStringLiteral("TAX_ID2")).toInt() - 1, 3);
    // Only a blank category is derived, so one that was handed over stays. deriveMethId() reads
    // deductionEntry_, which therefore has to be set before.
    if (methIdVisible() && d.asString(QStringLiteral("METH_ID")).trimmed().isEmpty()) deriveMethId();
    if (salesSide() && !isNew_ && !d.asString(kInvNo).trimmed().isEmpty() && book_.bookNo.isEmpty())
        book_.bookNo = FindBookOfNumber(ctx_, InvoicePeriodDate(ctx_, d.asDateTime(QStringLiteral("INV_DD")).date()),
                                        d.asString(QStringLiteral("INV_ID")), rec_.Dep, d.asString(kInvNo));
    amountsTyped_ = false;
    // From here on selectTaxKind() reacts; earlier calls, while the window is being filled, leave
    // the tax untouched.
    showing_ = true;
}

void TaxInvoiceEditor::computeCheckCode() {
    ComputeCheckCodeByFormula(ctx_, *data_);
    // While a formula is in force the flag stays set, and selectFormat() goes on keeping the
    // number.
    if (!ReadCheckCodeFormula(ctx_)) confirmPostFailed_ = false;  // the built-in rule gave it
}

void TaxInvoiceEditor::activate() {
    if (editable() && data_->isEditing() && data_->asString(QStringLiteral("CHK_CODE")).trimmed().isEmpty())
        computeCheckCode();
    // Cleared last, because the check code above also changes the row; exit() should ask only
    // about changes made after opening.
    modified_ = false;
}

QStringList TaxInvoiceEditor::formatItems() const {
    const bool shortNo = ctx_.record.RegionMode == u"2";
    // One message number per list entry, in the order of the endings in FormatCodeOfEntry(). A
    // change to one list has to be made in the other, as the entry index links them.
    QList<int> ids = salesSide() ? QList<int>{shortNo ? 10201 : 10250, shortNo ? 10202 : 10251, 10205, 10206, 10207}
                                 : QList<int>{shortNo ? 10101 : 10150, shortNo ? 10102 : 10151, 10105, 10106, 10107};
    QStringList items;
    for (int id : ids) items << text(ctx_, id);
    return items;
}

QString TaxInvoiceEditor::caption() const { return text(ctx_, salesSide() ? 10002 : 10001); }
QString TaxInvoiceEditor::amountLabel() const { return text(ctx_, salesSide() ? 10032 : 10031); }

QString TaxInvoiceEditor::totalText() const {
    return FormatNumber(data_->asDecimal(QStringLiteral("AMT")) + data_->asDecimal(QStringLiteral("TAX")),
                        InvoiceAmountFormat(ctx_.record));
}

void TaxInvoiceEditor::enterNumber() {
    if (salesSide() && editable()) {
        // The boss may edit the number; for others the right "T" locks it and other values open
        // it. This replaces the state set by show().
        if (IsCompanyBoss(ctx_)) {
            numberReadOnly_ = false;
        } else {
            QString right;
            GetSpecialRight(ctx_, QStringLiteral("INVCA_PO"), right);
            numberReadOnly_ = right.trimmed() == u"T";
        }
    }
    rememberedNo_ = data_->asString(kInvNo);
}

bool TaxInvoiceEditor::leaveNumber() {
    DataSet& d = *data_;
    // An unchanged number passes without a query, so confirm() can call this again at no cost.
    if (!editable() || !d.isEditing() || d.asString(kInvNo) == rememberedNo_) return true;
    const QString no = d.asString(kInvNo).trimmed();
    // Tested in upper case because that is the form put into the row below.
    if (!no.isEmpty() && numberUsed(no.toUpper())) {
        refuse(ctx_, 10092);
        d.setValue(kInvNo, rememberedNo_);
        return false;
    }
    d.setValue(kInvNo, no.toUpper());
    rememberedNo_ = d.asString(kInvNo);
    // Runs after the new number is in the row, since the check code is computed from the row.
    computeCheckCode();
    return true;
}

void TaxInvoiceEditor::enterDate() { rememberedDate_ = data_->asDateTime(QStringLiteral("INV_DD")).date(); }

void TaxInvoiceEditor::leaveDate() {
    DataSet& d = *data_;
    if (!editable() || !d.isEditing()) return;
    const QDate now = d.asDateTime(QStringLiteral("INV_DD")).date();
    if (now == rememberedDate_) return;
    // Months form pairs by (month - 1) / 2: March and April give 1, May gives 2. Moving from March
    // to April keeps the number, from April to May asks the book for another. An invalid date on
    // either side counts as a different pair.
    const bool samePair = now.isValid() && rememberedDate_.isValid() && now.year() == rememberedDate_.year() &&
                          (now.month() - 1) / 2 == (rememberedDate_.month() - 1) / 2;
    if (!samePair) takeBookNumber();
    // The period follows the date even within a pair; an invalid date leaves it as it was.
    if (now.isValid()) d.setValue(QStringLiteral("INV_YM"), DeclarationPeriod(ctx_.record, now));
    rememberedDate_ = now;
}

void TaxInvoiceEditor::enterBuyerNo() { rememberedBuyerNo_ = data_->asString(QStringLiteral("UNI_NO_BUY")); }

void TaxInvoiceEditor::leaveBuyerNo() {
    // For format 37 the split depends on whether the buyer number is filled, so a changed number
    // means the amounts are worked out again.
    if (data_->asString(QStringLiteral("INV_ID")) == u"37" && data_->asString(QStringLiteral("UNI_NO_BUY")) != rememberedBuyerNo_)
        splitAmountForFormat();
}

void TaxInvoiceEditor::selectFormat(int entry) {
    DataSet& d = *data_;
    if (!editable()) return;
    if (!d.isEditing()) d.edit();
    formatEntry_ = qBound(0, entry, 4);
    d.setValue(QStringLiteral("INV_ID"), FormatCodeOfEntry(salesSide(), formatEntry_));
    if (salesSide() && formatEntry_ == 4 && amountsTyped_) splitAmountForFormat();
    // Set before takeBookNumber(), because bookKey() passes the list entry only when this is true.
    formatChanged_ = true;
    // After a confirm that failed in posting, the number being confirmed stays until a check code
    // has been given by the built-in rule.
    if (!confirmPostFailed_) takeBookNumber();
    if (methIdVisible()) deriveMethId();
    // Comes last, as the format and perhaps the number have just changed.
    computeCheckCode();
}

void TaxInvoiceEditor::selectTaxKind(int entry) {
    DataSet& d = *data_;
    if (!showing_ || !editable() || entry < 0 || entry > 2) return;
    if (!d.isEditing()) d.edit();
    d.setValue(QStringLiteral("TAX_ID1"), QString::number(entry + 1));
    // Returning to taxable takes the tax the bill handed over, since the row's own may have been
    // set to 0; the other kinds carry none.
    d.setValue(QStringLiteral("TAX"), QVariant::fromValue(entry == 0 ? handedTax_ : Decimal(0)));
    if (methIdVisible()) deriveMethId();
}

void TaxInvoiceEditor::selectDeduction(int entry) {
    DataSet& d = *data_;
    if (!editable() || entry < 0 || entry > 3) return;
    if (!d.isEditing()) d.edit();
    // Entry and TAX_ID2 are changed together before deriveMethId(), which accepts a match on
    // either.
    deductionEntry_ = entry;
    d.setValue(QStringLiteral("TAX_ID2"), QString::number(entry + 1));
    if (methIdVisible()) deriveMethId();
}

void TaxInvoiceEditor::leaveMethId() {
    if (ctx_.record.RegionMode != u"2") return;
    // Categories 22 and 23 allow 14 characters, others 10. Outside region mode "2" the limit of
    // show() stays.
    numberMaxLength_ = oneOf(data_->asString(QStringLiteral("METH_ID")).trimmed(), {"22", "23"}) ? 14 : 10;
}

BookNoResult TaxInvoiceEditor::leaveBookNumber(QString& bookNoText) {
    if (!salesSide() || !editable()) {
        bookNoText = book_.bookNo;
        return BookNoResult::Restored;
    }
    if (!data_->isEditing()) data_->edit();
    const BookNoResult r = EnterBookNumber(ctx_, book_, *data_, bookKey(), bookNoText);
    // The number from the book becomes the remembered one, so leaveNumber() does not treat it as
    // typed.
    if (r == BookNoResult::Taken) rememberedNo_ = data_->asString(kInvNo);
    return r;
}

void TaxInvoiceEditor::formulaSaved() {
    if (editable() && data_->isEditing()) computeCheckCode();
}

void TaxInvoiceEditor::splitAmountForFormat() {
    DataSet& d = *data_;
    if (!d.isEditing()) return;
    const Decimal rate = ctx_.record.TaxRate;
    const QString f = rec_.InvFormat.trimmed();
    const bool buyer = !d.asString(QStringLiteral("UNI_NO_BUY")).trimmed().isEmpty();
    const bool split = buyer ? !oneOf(f, {"31", "33", "35"}) : !oneOf(f, {"32", "34"});
    Decimal amt = rememberedAmt_, tax = rememberedTax_;
    if (split) {
        // The remembered amount is taken as including tax. At rate 5 and no decimals, 1000 gives
        // 1000 / 1.05 = 952 and tax 48; taking the tax as the difference keeps the sum at 1000.
        // Starting from the remembered amount means a second call does not split twice.
        amt = RoundDigits(rememberedAmt_ / (Decimal(1) + rate / Decimal(100)), ctx_.record.AmtPoint);
        tax = rememberedAmt_ - amt;
    }
    d.setValue(QStringLiteral("AMT"), QVariant::fromValue(amt));
    d.setValue(QStringLiteral("TAX"), QVariant::fromValue(tax));
}

void TaxInvoiceEditor::deriveMethId() {
    DataSet& d = *data_;
    if (!d.isEditing()) return;
    const QString id = d.asString(QStringLiteral("INV_ID")).trimmed();
    const QString t1 = d.asString(QStringLiteral("TAX_ID1")).trimmed();
    const QString t2 = d.asString(QStringLiteral("TAX_ID2")).trimmed();
    const int k = deductionEntry_;
    // True when either the row or the list entry stands for deduction n: ded(2) holds for TAX_ID2
    // "2" or entry 1.
    const auto ded = [&](int n) { return t2 == QString::number(n) || k == n - 1; };
    const QString bill = rec_.BillId;
    QString m;
    if (oneOf(bill, {"PC", "TW", "BW", "BP"})) {
        m = id == u"25" ? "03" : id == u"26" ? "20" : ded(1) ? "01" : t1 == u"1" ? "05" : "16";
        // Second pass over the first choice. Format 21 with TAX_ID1 "1" and deduction 2 is first
        // "05" and then "19"; deductions 3 and 4 leave the category blank, even for format 25.
        if (oneOf(id, {"21", "27"}) && ded(2)) m = "19";
        else if (id == u"22" && ded(1)) m = "20";
        else if (ded(3) || ded(4)) m.clear();
    } else if (bill == u"SB") {
        m = oneOf(id, {"31", "33", "37"}) ? "07" : "08";
    } else if (bill == u"PB") {
        m = oneOf(id, {"21", "23", "27"}) ? "11" : "12";
    } else if (bill == u"EP") {
        // This bill's category is not derived; the one from the record is put back.
        m = rec_.MethId;
    } else if (bill == u"ZC") {
        if (id == u"25") m = "04";
        else if (t1 == u"1" && oneOf(id, {"21", "27"})) m = "06";
        else if (t1 == u"1" && oneOf(id, {"22", "26"})) m = "21";
        else if (ded(3)) m = "02";
        else m = id == u"22" ? "14" : id == u"23" ? "13" : "15";
        // Overrides the chain above: format 21 with TAX_ID1 "1" and deduction 3 is first "06" and
        // ends as "02". Format 25 keeps "04".
        if (oneOf(id, {"21", "27"}) && (ded(4) || ded(3))) m = "02";
        else if (id == u"22" && (ded(3) || ded(4))) m = "21";
    } else {
        // Other bills keep no category, so METH_ID is left alone.
        return;
    }
    d.setValue(QStringLiteral("METH_ID"), m);
}

void TaxInvoiceEditor::rememberInvoice() {
    DataSet& d = *data_;
    // takeRecord() gives the caller rec_, not the row, so the saved values must be copied back
    // here.
    rec_.InvNo = d.asString(kInvNo);
    rec_.CusNo = d.asString(QStringLiteral("CUS_NO"));
    rec_.Amt = d.asDecimal(QStringLiteral("AMT"));
    rec_.Tax = d.asDecimal(QStringLiteral("TAX"));
    rec_.InvDate = d.asDateTime(QStringLiteral("INV_DD")).date();
    rec_.TaxKind = d.asString(QStringLiteral("TAX_ID1")).toInt();
    rec_.InvFormat = d.asString(QStringLiteral("INV_ID"));
    rec_.MethId = d.asString(QStringLiteral("METH_ID"));
}

bool TaxInvoiceEditor::writeGuarded(const std::function<bool()>& body, const DataSet::EditSnapshot* before) {
    // Taken before the body runs, as the body changes the row. A caller that has already cancelled
    // its edit passes an older snapshot instead.
    const DataSet::EditSnapshot now = data_->snapshot();
    const DataSet::EditSnapshot& back = before ? *before : now;
    const InvoiceBookState book = book_;
    const int rows = data_->recordCount();
    QString failure;
    // Messages wait until the transaction has ended, so no database lock is held while a dialog is
    // open.
    int refusal = 0;
    try {
        Transaction t(ctx_.orvData());
        // A body that returns false ends without commit, message or restored row; the caller tells
        // the user why.
        if (!body()) return false;
        t.commit();
        return true;
    } catch (const DuplicateKeyError&) {
        // Caught ahead of the general database error to give the "number in use" message instead
        // of the database's text.
        refusal = 10092;
    } catch (const DbError& e) {
        failure = e.userText();
    } catch (const DataSetError& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Rolled back: the row as it was being edited (unless it left the dataset; the stored row stays).
    if (data_->recordCount() == rows) data_->restore(back);
    // The book state goes back together with the database, or the next confirm would start from a
    // number that was rolled back.
    book_ = book;
    if (refusal) refuse(ctx_, refusal);
    else MessageDlg(failure, MsgDlgType::Error, mbOK);
    return false;
}

bool TaxInvoiceEditor::confirm() {
    DataSet& d = *data_;
    refusedAtPeriod_ = false;
    if (!editable() || !d.isEditing()) return false;
    // The number may have been changed without its leave event, so the same check runs again here.
    if (!leaveNumber()) return false;
    if (d.asString(kInvNo).trimmed().isEmpty()) {
        refuse(ctx_, 10091);
        return false;
    }
    if (ctx_.record.RegionMode == u"2") d.setValue(kInvNo, d.asString(kInvNo).toUpper());
    if (d.asInteger(QStringLiteral("INV_YM")) < 1) {
        refusedAtPeriod_ = true;
        refuse(ctx_, 10093);
        return false;
    }
    // A number the book proposed may be on another invoice already.
    const QString no = d.asString(kInvNo).trimmed();
    // leaveNumber() lets a proposed number pass as unchanged, so it is tested here. The number the
    // row was opened with is its own and is skipped.
    if (no != openedNo_ && numberUsed(no)) {
        refuse(ctx_, 10092);
        return false;
    }
    int refusal = 0;  // shown once the transaction is over
    bool posting = false;
    AdvanceResult advanced = AdvanceResult::NoBook;
    const bool ok = writeGuarded([&] {
        // Advancing the book and posting the invoice share one transaction, so a failed post does
        // not use up a number.
        advanced = AdvanceBookNumber(ctx_, book_, d);
        if (advanced == AdvanceResult::BeyondBook || advanced == AdvanceResult::UsedUp) {
            refusal = advanced == AdvanceResult::BeyondBook ? 12010 : 10310;
            return false;
        }
        d.setValue(QStringLiteral("CUS_NO"), rec_.CusNo);
        if (amountsTyped_) {
            rememberedAmt_ = d.asDecimal(QStringLiteral("AMT"));
            rememberedTax_ = d.asDecimal(QStringLiteral("TAX"));
        }
        // Tells a failure in post or commit from one in the book step; only the former sets
        // confirmPostFailed_.
        posting = true;
        d.post();
        return true;
    });
    if (refusal) refuse(ctx_, refusal);
    if (!ok) {
        if (posting) confirmPostFailed_ = true;
        return false;
    }
    // Another desk took the number the book proposed: the user learns the one the invoice got.
    if (advanced == AdvanceResult::Retaken)
        MessageDlg(text(ctx_, 10094).arg(no, d.asString(kInvNo).trimmed()), MsgDlgType::Information, mbOK);
    if (book_.checkCodeFailed) TellCheckCodeError(ctx_, d.asString(kInvNo));
    // Read after the post, as the number may differ from the one shown before.
    rememberInvoice();
    result_ = true;
    return true;
}

bool TaxInvoiceEditor::exit() {
    DataSet& d = *data_;
    if (!d.isEditing() || !editable()) {
        close();
        result_ = false;
        return true;
    }
    if (modified_) {
        // A refused confirm returns false and keeps the window open; answering no goes on to
        // cancel the edit.
        if (ask(ctx_, 10005)) return confirm();
    }
    d.cancel();
    result_ = false;
    return true;
}

bool TaxInvoiceEditor::voidInvoice() {
    DataSet& d = *data_;
    if (!editable() || !voidEnabled_ || !ask(ctx_, 10300)) return false;
    if (!d.isEditing()) d.edit();
    if (!writeGuarded([&] {
            // Voiding keeps the row and marks it with "D"; the bill gets an empty number back.
            d.setValue(QStringLiteral("TAX_ID2"), QStringLiteral("D"));
            d.post();
            return true;
        }))
        return false;
    rec_.InvNo.clear();
    result_ = true;
    return true;
}

bool TaxInvoiceEditor::deleteInvoice() {
    DataSet& d = *data_;
    if (!editable() || !ask(ctx_, 10301)) return false;
    // Read before the cancel below, which ends the insert state. A new row is gone after that
    // cancel and needs no delete.
    const bool stored = d.state() != DataSetState::Insert;
    // Holds the user's unsaved edits from before the cancel, so that a failed delete can bring
    // them back.
    const DataSet::EditSnapshot before = d.snapshot();
    if (d.isEditing()) d.cancel();
    if (stored && !d.isEmpty() && !writeGuarded(
                                      [&] {
                                          d.remove();
                                          return true;
                                      },
                                      &before))
        return false;
    rec_.InvNo.clear();
    result_ = true;
    return true;
}

// ---------------------------------------------------------------- category list and print data

TaxCategoryList::TaxCategoryList(const CompanyContext& ctx) {
    QString path, name;
    MakeTempTableName(QStringLiteral("VO"), path, name);
    file_ = path + name;
    table_ = name.section(u'.', 0, 0);
    // The name comes from the temporary file, so several lists can be open at once without sharing
    // a connection.
    connection_ = QStringLiteral("qen_taxca_") + table_;
    try {
        // The handle lives only inside the try block, because Qt wants no handle left when
        // release() removes the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(file_);
        if (!db.open()) throw DbError(db.lastError().text());
        Database::prepareConnection(db);
        Database::exec(db, Sql(QStringLiteral("CREATE TABLE %1 (VOH_ID_NO VARCHAR(2) PRIMARY KEY, VOH_ID_NAME VARCHAR(40))").arg(table_)));
        Transaction t(db);
        for (const auto& [code, entryName] : entries(ctx))
            Database::exec(db, Sql(QStringLiteral("INSERT INTO %1 (VOH_ID_NO, VOH_ID_NAME) VALUES (?, ?)").arg(table_),
                                   {code, entryName}));
        t.commit();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the connection and files
        // are cleaned up here.
        release();
        throw;
    }
}

TaxCategoryList::~TaxCategoryList() { release(); }

void TaxCategoryList::release() {
    // The false keeps Qt from opening the connection just to close it. Closing and removing come
    // before the file is deleted, since Windows refuses to delete an open file.
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
    QFile::remove(file_);
    QFile::remove(file_.left(file_.size() - 3) + QStringLiteral(".TMP"));  // the name's reservation
}

QVector<std::pair<QString, QString>> TaxCategoryList::entries(const CompanyContext& ctx) {
    QVector<std::pair<QString, QString>> list;
    // The code is the last two digits, so 10107 becomes "07". The first three characters of the
    // message are dropped and the rest is cut to 40, the width of VOH_ID_NAME.
    for (int n = 10101; n <= 10123; ++n)
        list.append({QString::number(n).right(2), LoadFormResourceStr(ctx, QStringLiteral("TAXCA"), n).mid(3).left(40)});
    return list;
}

void FillInvoicePrintData(DataSet& invoice, DataSet* billHead, MMemTable& head, MMemTable& lines) {
    head.close();
    lines.close();
    head.clearFields();
    lines.clearFields();
    for (FieldDef f : invoice.fieldDefs()) {
        // Cleared on the copy only, because every field gets a value below; the invoice's own
        // definitions stay as they are.
        f.readOnly = false;
        head.addField(f);
        lines.addField(f);
    }
    // A bill head that is missing, closed or empty adds neither fields nor values.
    const bool withBill = billHead && billHead->isOpen() && !billHead->isEmpty();
    if (withBill)
        for (FieldDef f : billHead->fieldDefs())
            if (head.fieldIndex(f.name) < 0) {
                f.readOnly = false;
                head.addField(f);
            }
    head.open();
    lines.open();
    head.append();
    lines.append();
    for (const FieldDef& f : invoice.fieldDefs()) {
        head.setValue(f.name, invoice.value(f.name));
        lines.setValue(f.name, invoice.value(f.name));
    }
    if (withBill)
        for (const FieldDef& f : billHead->fieldDefs())
            if (invoice.fieldIndex(f.name) < 0) head.setValue(f.name, billHead->value(f.name));
    head.post();
    lines.post();
}

void TaxInvoiceEditor::close() {
    // data_ is null until prepare() has run, so closing before that does nothing to a row.
    if (data_ && data_->isEditing()) data_->cancel();
    showing_ = false;
}

}  // namespace qen
