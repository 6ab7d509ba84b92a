/*
 * Keeps the other-account lines of one bill in two in-memory tables: lines_, which the grid edits,
 * and copy_, which holds the accepted state. Data runs from TF_QEN3 into copy_, from there into
 * lines_ on show(), back into copy_ on accept(), and to TF_QEN3 again on saveLines(). The flag
 * `edited` decides whether copy_ or the stored rows count as the truth for show(),
 * appendOverReceiptLine() and totals(). bill_ is the head as the dialog last saw it; the routines
 * the bill window calls take their own head instead. On a bill with a currency AMT leads and AMTN
 * is derived from it, otherwise AMTN stands alone.
 */
#include "receipts/OtherAccounts.h"

#include <QSqlQuery>

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "common/BillChecks.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

void addField(MMemTable& t, const char* name, FieldType type, int size = 0) {
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    t.addField(f);
}

}  // namespace

// The code is compared without regard to case; an empty code also falls to "2".
QString OtherAccountsSideOfOwner(const QString& ownerCode) {
    return ownerCode.compare(u"QenAA", Qt::CaseInsensitive) == 0 ? QStringLiteral("1") : QStringLiteral("2");
}

// Just the first character counts, so a longer choice text that starts with its digit works as
// well: "2 xyz" gives Accn_ZS.
QString OverReceiptAccount(const ReceiptOptions& options, const QString& choice) {
    const QString c = choice.left(1);
    if (c == u"1") return options.Accn_YS;
    if (c == u"2") return options.Accn_ZS;
    if (c == u"3") return options.Accn_QT;
    return {};
}

void DeleteOtherAccountLines(CompanyContext& ctx, const QString& side, const QString& number) {
    // A blank number returns before any SQL runs, so saveLines() may call this without testing the
    // number first.
    if (number.trimmed().isEmpty()) return;
    Database::exec(ctx.orvData(),
                   Sql(QStringLiteral("DELETE FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, number}));
}

// The handlers set here read bill_ when they fire, not when they are installed, so show() has to
// store the new head before it appends lines.
OtherAccounts::OtherAccounts(CompanyContext& ctx) : ctx_(ctx) {
    addField(lines_, "ACC_NO", FieldType::String, 20);
    addField(lines_, "ACC_NAME", FieldType::String, 40);
    addField(lines_, "AMT", FieldType::Decimal);
    addField(lines_, "AMTN", FieldType::Decimal);
    addField(lines_, "RP_ID", FieldType::String, 1);
    addField(lines_, "YS_ID", FieldType::String, 1);
    addField(lines_, "RP_NO", FieldType::String, 20);
    addField(lines_, "ITM", FieldType::Integer);
    addField(lines_, "ITM2", FieldType::Integer);
    addField(lines_, "CUR_ID", FieldType::String, 4);
    lines_.open();
    // ITM2 is left empty on a line the user adds; saveLines() numbers the lines by their position,
    // so nothing depends on it before then.
    lines_.onNewRecord = [this](DataSet& d) {
        d.setValue(QStringLiteral("CUR_ID"), bill_.currency);
        d.setValue(QStringLiteral("RP_ID"), bill_.side);
        d.setValue(QStringLiteral("RP_NO"), bill_.number);
        d.setValue(QStringLiteral("ITM"), 1);
    };
    // The name is looked up from the code, which is why show() and setAccounts() write ACC_NO and
    // leave ACC_NAME alone.
    lines_.setFieldChange(QStringLiteral("ACC_NO"), [this](DataSet& d) {
        d.setValue(QStringLiteral("ACC_NAME"),
                   LookupName(ctx_, sharedTables(ctx_).table(QStringLiteral("ACCN")), d.asString(QStringLiteral("ACC_NO")),
                              QStringLiteral("NAME;ENG_NAME")));
    });

    // Amounts typed with more decimals than kept are rounded: local ones to the company's,
    // foreign ones to the foreign amounts' decimals.
    for (const auto& [field, places] : {std::pair{"AMTN", &TCompanyRecord::AmtPoint}, {"AMT", &TCompanyRecord::ForeignAmtPoint}}) {
        // The field name and the member pointer are captured by value because the handler outlives
        // the loop. With two decimals kept, 12.346 becomes 12.35.
        lines_.setFieldChange(QString::fromLatin1(field), [this, field = QString::fromLatin1(field), places = places](DataSet& d) {
            // An empty amount stays empty instead of turning into a zero.
            if (d.fieldByName(field).isNull()) return;
            const Decimal v = d.asDecimal(field), r = v.round(ctx_.record.*places);
            // Writing only when rounding changed something ends the recursion: the value set here
            // is already rounded, so a second call finds it equal.
            if (!(r == v)) d.setValue(field, r.toVariant());
        });
    }

    // loadWorkingCopy() fills these fields by index, so their order must stay the same as the
    // column order of its SELECT.
    addField(copy_, "RP_ID", FieldType::String, 1);
    addField(copy_, "RP_NO", FieldType::String, 20);
    addField(copy_, "ITM", FieldType::Integer);
    addField(copy_, "ITM2", FieldType::Integer);
    addField(copy_, "ACC_NO", FieldType::String, 20);
    addField(copy_, "AMTN", FieldType::Decimal);
    addField(copy_, "AMT", FieldType::Decimal);
    addField(copy_, "YS_ID", FieldType::String, 1);
    copy_.open();
}

// Converts a bill-currency amount and rounds to the company's local decimals: 100.00 at a rate of
// 7.1234 with two decimals gives 712.34.
Decimal OtherAccounts::local(const Decimal& amt, const Decimal& rate) const {
    return (amt * rate).round(ctx_.record.AmtPoint);
}

void OtherAccounts::loadWorkingCopy(const OtherAccountsBill& bill) {
    // Emptied before the number is tested, so a bill without a number ends up with no lines rather
    // than those of the bill before.
    copy_.emptyTable();
    if (bill.number.trimmed().isEmpty()) return;
    MQuery q(ctx_.orvDataName());
    q.setSql(Sql(QStringLiteral("SELECT RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN, AMT, YS_ID FROM TF_QEN3 "
                                "WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1 ORDER BY ITM2"),
                 {bill.side, bill.number}));
    q.forEachRow([&](const DataSet& r) {
        copy_.append();
        for (int i = 0; i < 8; ++i) copy_.setValue(i, r.value(i));
        copy_.post();
    });
}

void OtherAccounts::show(const OtherAccountsBill& bill) {
    // Must come before the appends below, since the new-record handler takes side, number and
    // currency from bill_.
    bill_ = bill;
    // An edited copy holds accepted lines that are not stored yet; loading here would throw them
    // away.
    if (!edited) loadWorkingCopy(bill);
    lines_.disableControls();
    lines_.emptyTable();
    for (int i = 0; i < copy_.recordCount(); ++i) {
        copy_.setRecNo(i);
        lines_.append();
        for (const char* f : {"RP_ID", "RP_NO", "ITM", "ITM2", "ACC_NO", "AMT", "AMTN", "YS_ID"})
            lines_.setValue(QString::fromLatin1(f), copy_.value(QString::fromLatin1(f)));
        // The copy has no CUR_ID field, so the currency comes from the head given.
        lines_.setValue(QStringLiteral("CUR_ID"), bill.currency);
        lines_.post();
    }
    lines_.first();
    lines_.enableControls();
}

Decimal OtherAccounts::total() {
    // A line still being typed is posted first, so that the row values read below include it.
    if (lines_.isEditing()) lines_.post();
    const int f = lines_.fieldIndex(bill_.foreign() ? QStringLiteral("AMT") : QStringLiteral("AMTN"));
    Decimal sum;
    for (int i = 0; i < lines_.recordCount(); ++i) sum += Decimal::fromVariant(lines_.rowValue(i, f));
    return sum;
}

bool OtherAccounts::checkAccount(const QString& account) {
    MSQLTable& accn = sharedTables(ctx_).table(QStringLiteral("ACCN"));
    // The tests run in this order on purpose: a blank code is not looked up, and a code that was
    // not found is not tested for its stop date. Whichever test fails, the closing message is the
    // same.
    const bool ok = !account.trimmed().isEmpty() && FindKeyCached(accn, {account}) &&
                    !CheckMasterExpired(ctx_, accn, {account}, QStringLiteral("STOP_DD"),
                                        QDateTime(bill_.date, QTime(0, 0)), 7);
    if (!ok) MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("ACCAB"), 19005), MsgDlgType::Information, mbOK);
    return ok;
}

// With three lines in the grid and two accounts chosen, the current line gets the first account
// and a fourth line is added for the second. An empty list changes nothing.
void OtherAccounts::setAccounts(const QStringList& accounts) {
    for (int i = 0; i < accounts.size(); ++i) {
        // Only the first account may overwrite a line, and only if there is one; on an empty grid
        // it is appended like the others.
        if (i == 0 && !lines_.isEmpty()) {
            if (!lines_.isEditing()) lines_.edit();
        } else {
            if (lines_.isEditing()) lines_.post();
            lines_.append();
        }
        lines_.setValue(QStringLiteral("ACC_NO"), accounts.at(i));
        lines_.post();
    }
}

void OtherAccounts::deleteCurrentLine() {
    // A line still being inserted is not in the table yet, so cancelling it is the whole deletion.
    // Going on to remove() would take a neighbouring line as well.
    if (lines_.state() == DataSetState::Insert) {
        lines_.cancel();
        return;
    }
    if (lines_.isEditing()) lines_.cancel();
    if (!lines_.isEmpty()) lines_.remove();
}

// Works in two passes: every line is checked before copy_ is touched, so a refusal leaves the
// accepted lines and `edited` as they were. Blank lines met before the refusal are already gone
// from the grid.
bool OtherAccounts::accept() {
    if (lines_.isEditing()) lines_.post();
    const QString amountField = bill_.foreign() ? QStringLiteral("AMT") : QStringLiteral("AMTN");
    lines_.disableControls();
    // The destructor switches the controls back on at every return, including the refusals inside
    // the loop.
    struct Enable {
        MMemTable& t;
        ~Enable() { t.enableControls(); }
    } enable{lines_};
    for (int i = 0; i < lines_.recordCount();) {
        lines_.setRecNo(i);
        const QString account = lines_.asString(QStringLiteral("ACC_NO")).trimmed();
        // Blank means no account and both amounts zero. On a bill with a currency, a line with no
        // account, AMT 0 and AMTN 5 is therefore not dropped but refused below for its missing
        // AMT.
        if (account.isEmpty() && lines_.asDecimal(QStringLiteral("AMTN")).isZero() &&
            lines_.asDecimal(QStringLiteral("AMT")).isZero()) {
            lines_.remove();
            // The next line has moved into position i, so i is not advanced.
            continue;
        }
        if (lines_.asDecimal(amountField).isZero()) {
            MessageDlg(LoadFormStr(ctx_, QStringLiteral("QENAA"), 16025), MsgDlgType::Error, mbOK);
            return false;
        }
        // An amount booked to no account, or to one that does not exist or is stopped, is refused.
        if (!checkAccount(account)) return false;
        ++i;
    }

    copy_.emptyTable();
    for (int i = 0; i < lines_.recordCount(); ++i) {
        lines_.setRecNo(i);
        copy_.append();
        for (const char* f : {"RP_ID", "RP_NO", "ITM", "ITM2", "ACC_NO", "YS_ID"})
            copy_.setValue(QString::fromLatin1(f), lines_.value(QString::fromLatin1(f)));
        // With a currency the local amount is recomputed and whatever the grid held in AMTN is
        // ignored: AMT 50.00 at 7.2 gives 360.00. Without one AMT stays empty.
        if (bill_.foreign()) {
            const Decimal amt = lines_.asDecimal(QStringLiteral("AMT"));
            copy_.setValue(QStringLiteral("AMT"), amt.toVariant());
            copy_.setValue(QStringLiteral("AMTN"), local(amt, bill_.rate).toVariant());
        } else {
            copy_.setValue(QStringLiteral("AMTN"), lines_.asDecimal(QStringLiteral("AMTN")).toVariant());
        }
        copy_.post();
    }
    lines_.first();
    // From here on totals() and show() use the copy instead of the stored rows.
    edited = true;
    return true;
}

void OtherAccounts::startNewBill() {
    copy_.emptyTable();
    edited = false;
}

void OtherAccounts::appendOverReceiptLine(const OtherAccountsBill& bill, const QString& account, const Decimal& excess,
                                          bool inBillCurrency) {
    // Without this the copy might lack the stored lines, and saveLines(), which replaces them with
    // the copy, would lose them.
    if (!edited) loadWorkingCopy(bill);
    const bool foreignAmount = bill.foreign() && inBillCurrency;
    // The old generated line is read in the currency `excess` is given in, so the two can be
    // added.
    const QString amountField = foreignAmount ? QStringLiteral("AMT") : QStringLiteral("AMTN");
    // A generated line from before is folded into the new one.
    Decimal amount = -excess;
    // Example: an excess of 30 and an earlier generated line of -20 give one line of -50. An
    // excess of -20 with that same line gives 0, and the line just disappears.
    for (int i = 0; i < copy_.recordCount();) {
        copy_.setRecNo(i);
        if (copy_.asString(QStringLiteral("YS_ID")) == u"T") {
            amount += copy_.asDecimal(amountField);
            copy_.remove();
        } else {
            ++i;
        }
    }
    // Set before the zero test, because the removal of an old line has to be saved too.
    edited = true;
    if (amount.isZero()) return;
    copy_.append();
    copy_.setValue(QStringLiteral("RP_ID"), bill.side);
    copy_.setValue(QStringLiteral("RP_NO"), bill.number);
    copy_.setValue(QStringLiteral("ITM"), 1);
    copy_.setValue(QStringLiteral("ITM2"), copy_.recordCount() + 1);
    copy_.setValue(QStringLiteral("ACC_NO"), account);
    // The amount is known in one currency and the other is derived. Given in the bill's currency,
    // AMTN is AMT times the rate; given in local currency, AMT is AMTN divided by the rate, so
    // -72.00 at 7.2 gives -10.00. A zero rate leaves AMT empty instead of dividing by it.
    if (!bill.foreign()) {
        copy_.setValue(QStringLiteral("AMTN"), amount.toVariant());
    } else if (foreignAmount) {
        copy_.setValue(QStringLiteral("AMT"), amount.toVariant());
        copy_.setValue(QStringLiteral("AMTN"), local(amount, bill.rate).toVariant());
    } else {
        copy_.setValue(QStringLiteral("AMTN"), amount.toVariant());
        if (!bill.rate.isZero())
            copy_.setValue(QStringLiteral("AMT"), (amount / bill.rate).round(ctx_.record.ForeignAmtPoint).toVariant());
    }
    copy_.setValue(QStringLiteral("YS_ID"), QStringLiteral("T"));
    copy_.post();
}

void OtherAccounts::clearForeignAmounts() {
    for (int i = 0; i < copy_.recordCount(); ++i) {
        copy_.setRecNo(i);
        // Lines whose AMT is already empty are not put into edit. AMTN is kept on each line.
        if (copy_.fieldByName(QStringLiteral("AMT")).isNull()) continue;
        copy_.edit();
        copy_.fieldByName(QStringLiteral("AMT")).clear();
        copy_.post();
    }
}

void OtherAccounts::totals(const OtherAccountsBill& bill, Decimal& amtn, Decimal& amt, bool generatedOnly) {
    // Zeroed first, so that the early returns for a blank number and an empty result report zeros.
    amtn = amt = Decimal();
    if (edited) {
        for (int i = 0; i < copy_.recordCount(); ++i) {
            // Reads by row index and leaves the copy's current record where it is.
            if (generatedOnly && copy_.rowValue(i, copy_.fieldIndex(QStringLiteral("YS_ID"))).toString() != u"T") continue;
            amtn += Decimal::fromVariant(copy_.rowValue(i, copy_.fieldIndex(QStringLiteral("AMTN"))));
            amt += Decimal::fromVariant(copy_.rowValue(i, copy_.fieldIndex(QStringLiteral("AMT"))));
        }
        return;
    }
    if (bill.number.trimmed().isEmpty()) return;
    const Dialect d = ctx_.dialect();
    MQuery q(ctx_.orvDataName());
    Sql sql(QStringLiteral("SELECT %1 AS AMTN, %2 AS AMT FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1")
                .arg(d.sum(QStringLiteral("AMTN")), d.sum(QStringLiteral("AMT"))),
            {bill.side, bill.number});
    if (generatedOnly) sql.add(QStringLiteral(" AND YS_ID = 'T'"));
    q.setSql(sql);
    q.open();
    if (q.isEmpty()) return;
    amtn = q.asDecimal(QStringLiteral("AMTN"));
    amt = q.asDecimal(QStringLiteral("AMT"));
}

// Replaces the stored lines with copy_ whatever `edited` says, so the copy must hold this bill's
// lines before the call.
void OtherAccounts::saveLines(const OtherAccountsBill& bill) {
    DeleteOtherAccountLines(ctx_, bill.side, bill.number);
    if (bill.number.trimmed().isEmpty()) return;
    const Sql insert(QStringLiteral("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN, AMT, YS_ID) "
                                    "VALUES (?, ?, 1, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < copy_.recordCount(); ++i) {
        copy_.setRecNo(i);
        Sql row = insert;
        // amt stays null on a bill in local currency.
        QVariant amtn, amt;
        const QString ys = copy_.asString(QStringLiteral("YS_ID"));
        if (bill.foreign()) {
            const Decimal a = copy_.asDecimal(QStringLiteral("AMT"));
            amt = a.toVariant();
            // The generated over-receipt line keeps its local figure: the advance bill holds it too.
            const Decimal n = copy_.asDecimal(QStringLiteral("AMTN"));
            // The rate may have changed since the lines were accepted, so ordinary lines are
            // converted again. A "T" line with AMTN -71.99 keeps it even where AMT times the rate
            // would give -72.00; if its AMTN is zero it is converted like the rest.
            amtn = (ys == u"T" && !n.isZero() ? n : local(a, bill.rate)).toVariant();
        } else {
            amtn = copy_.asDecimal(QStringLiteral("AMTN")).toVariant();
        }
        // The values follow the placeholders in order; ITM is the literal 1 in the statement and i
        // + 1 becomes ITM2. An empty YS_ID is stored as null.
        row.values = {bill.side, bill.number, i + 1, copy_.asString(QStringLiteral("ACC_NO")), amtn, amt,
                      ys.isEmpty() ? QVariant() : QVariant(ys)};
        Database::exec(ctx_.orvData(), row);
    }
}

}  // namespace qen
