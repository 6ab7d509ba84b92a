/*
 * Prints payment slips from TF_QEN, with one head row per slip and party and one body line per
 * amount paid. attach wires the printer's callbacks. fillHead has to run first: it checks the
 * print right, lets openSlipQuery load the party lines into rows_ and their other-account lines
 * into others_, and adds the head rows. fillBody then works from those two lists, looks up notes
 * and accounts in the shared tables, and writes each party's totals back into its head row. Both
 * fills report to progress, which can stop them; filled_ becomes true only when fillBody reaches
 * its end.
 */
#include "slips/SlipPrint.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include "Calendar.h"
#include "Database.h"
#include "Decimal.h"
#include "Language.h"
#include "common/CompanySettings.h"
#include "common/Rights.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

// The part of a text before its first "/", empty when it has none.
QString beforeSlash(const QString& t) {
    const qsizetype at = t.indexOf(u'/');
    return at < 0 ? QString() : t.left(at);
}

// A null amount counts as zero, so it gives no line on the slip.
bool isZero(const QVariant& v) { return v.isNull() || Decimal::fromStored(v).isZero(); }

// The bar keeps pairs apart that would otherwise run together: "A1" with 12 and "A11" with 2.
QString key(const QVariant& slip, const QVariant& itm) { return slip.toString() + u'|' + itm.toString(); }

}  // namespace

QString SlipDateText(int language, const QDate& date) {
    // An invalid date, such as one read from a null column, prints as nothing. Language 1 takes
    // the text from R_ChinaToTWData; the others get the form 2024/03/05.
    if (!date.isValid()) return {};
    return language == 1 ? R_ChinaToTWData(date, true) : date.toString(QStringLiteral("yyyy/MM/dd"));
}

// Each given end adds a condition that starts with " AND", so the result can only follow another
// condition. With both ends empty it adds nothing.
Sql DateRangeCondition(const CompanyContext& ctx, const QString& field, const QString& from, const QString& to) {
    Sql sql;
    auto date = [&](const QString& t) {
        const QDate d = R_TWtoChina(ctx, t);
        // Text that is not a date stops the print with a message instead of dropping the bound and
        // widening the range.
        if (!d.isValid()) throw DataSetError(LoadFormResourceStr(ctx, QStringLiteral("QEN"), 16).arg(t));
        return d;
    };
    if (!DateIsEmpty(from)) sql.add(QStringLiteral(" AND (%1 >= ?)").arg(field), {QDateTime(date(from), QTime(0, 0))});
    // The upper end is the midnight after the last day, excluded, so times on that day still
    // count: up to 2024/03/31 becomes < 2024-04-01 00:00, and a value of 15:30 on the 31st is
    // found.
    if (!DateIsEmpty(to)) sql.add(QStringLiteral(" AND (%1 < ?)").arg(field), {QDateTime(date(to).addDays(1), QTime(0, 0))});
    return sql;
}

QenSlipPrint::QenSlipPrint(CompanyContext& ctx, const QString& side) : ctx_(ctx), side_(side) {}

QString QenSlipPrint::text(const QString& set, int n) const { return LoadFormResourceStr(ctx_, set, n); }

QString QenSlipPrint::MakeDateHead(const QString& from, const QString& to) {
    const QString f = from.trimmed(), t = to.trimmed();
    if (f.isEmpty() && t.isEmpty()) return {};
    return QStringLiteral("%1 ~ %2").arg(f, t);
}

// Completes and orders the typed ranges in place. The result is true when a field was changed, so
// its shown text is out of date.
bool QenSlipPrint::PrepareConditions(const QDate& today) {
    bool changed = false;
    const bool roc = UsesRocCalendar(ctx_);
    auto yearText = [&](int month, int day) {
        const int y = roc ? RocYear(today.year()) : today.year();
        // ROC years are padded to three digits and others to four: for a day in 2024 the first of
        // January is "113/01/01" or "2024/01/01".
        return QStringLiteral("%1/%2/%3").arg(y, roc ? 3 : 4, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0')).arg(day, 2, 10, QChar(u'0'));
    };
    // The comma keeps both assignments under the if, here and in the lines below.
    if (DateIsEmpty(fromDate)) fromDate = yearText(1, 1), changed = true;
    if (DateIsEmpty(toDate)) toDate = yearText(12, 31), changed = true;
    const QDate f = R_TWtoChina(ctx_, fromDate), t = R_TWtoChina(ctx_, toDate);
    // Compared as dates, not as text. An unreadable date is left as typed here, and
    // DateRangeCondition reports it later.
    if (f.isValid() && t.isValid() && f > t) std::swap(fromDate, toDate), changed = true;
    // Party numbers are compared as text, and only when both are given: an empty end means open,
    // and swapping "C5" with it would turn "from C5" into "up to C5".
    if (!fromParty.isEmpty() && !toParty.isEmpty() && fromParty > toParty) std::swap(fromParty, toParty), changed = true;
    return changed;
}

// `a` is put before each field name and includes the dot, as in "Q."; it is empty for a query on
// one table. withSlips adds the slip number range.
Sql QenSlipPrint::rangeConditions(bool withSlips, const QString& a) const {
    Sql sql;
    sql.add(QStringLiteral("(%1RP_ID = ?)").arg(a), {side_});
    sql += DateRangeCondition(ctx_, a + QStringLiteral("RP_DD"), fromDate, toDate);
    if (!fromParty.isEmpty()) sql.add(QStringLiteral(" AND (%1CUS_NO >= ?)").arg(a), {fromParty});
    if (!toParty.isEmpty()) {
        // With the lower end open, lines without a party belong to the range too. They need the
        // NULL test, since NULL <= 'C9' is not true in SQL. Once a lower end is given they are
        // left out.
        if (fromParty.isEmpty())
            sql.add(QStringLiteral(" AND ((%1CUS_NO <= ?) OR (%1CUS_NO IS NULL))").arg(a), {toParty});
        else
            sql.add(QStringLiteral(" AND (%1CUS_NO <= ?)").arg(a), {toParty});
    }
    if (withSlips && !fromSlip.isEmpty()) sql.add(QStringLiteral(" AND (%1RP_NO >= ?)").arg(a), {fromSlip});
    if (withSlips && !toSlip.isEmpty()) sql.add(QStringLiteral(" AND (%1RP_NO <= ?)").arg(a), {toSlip});
    return sql;
}

// The slip numbers are left out, so what is already typed there does not narrow the lookup.
Sql QenSlipPrint::slipLookupCondition() const { return rangeConditions(false, QString()); }

void QenSlipPrint::openSlipQuery() {
    ++queryRuns_;
    rows_.clear();
    others_.clear();
    // Shared by both queries, so the other-account lines belong to exactly the range of party
    // lines loaded; both queries name TF_QEN Q for that reason.
    const Sql where = Sql(QStringLiteral(" WHERE ")) + rangeConditions(true, QStringLiteral("Q."));
    // fillBody depends on this order: it closes a slip when the number changes. If a slip's lines
    // were scattered, its numbering would restart and later totals would overwrite earlier ones.
    QSqlQuery q = Database::exec(ctx_.orvData(), Sql(QStringLiteral("SELECT Q.* FROM TF_QEN Q")) + where +
                                                     Sql(QStringLiteral(" ORDER BY Q.RP_NO, Q.ITM")));
    while (q.next()) {
        PartyLine line;
        const QSqlRecord r = q.record();
        // Upper-case keys let the fills look up names such as "AMTN_BC" whatever case the database
        // reports.
        for (int i = 0; i < r.count(); ++i) line.v.insert(r.fieldName(i).toUpper(), q.value(i));
        rows_ << line;
    }
    // The other-account lines of the same party lines, in one pass.
    QSqlQuery o = Database::exec(ctx_.orvData(),
                                 Sql(QStringLiteral("SELECT O.RP_NO, O.ITM, O.ACC_NO, O.AMTN FROM TF_QEN3 O "
                                                    "JOIN TF_QEN Q ON Q.RP_ID = O.RP_ID AND Q.RP_NO = O.RP_NO AND Q.ITM = O.ITM")) +
                                     where + Sql(QStringLiteral(" ORDER BY O.RP_NO, O.ITM, O.ITM2")));
    while (o.next()) others_[key(o.value(0), o.value(1))].append({o.value(2).toString(), o.value(3)});
}

void QenSlipPrint::attach(MExcelPrinter& printer) {
    printer.RptFileName = layoutName();
    // The pair that identifies a head row in fillHead and fillBody; each body line carries both
    // fields as well.
    printer.HUniqueFldName = QStringLiteral("RP_NO;CUS_NO");
    printer.LanguageID = ctx_.language();
    const int language = ctx_.language();
    // Captures only the language by value. The callbacks below capture this object, which must
    // live as long as the printer may call them.
    printer.DateFormat = [language](const QDate& d) { return SlipDateText(language, d); };
    printer.OnDefHeadFields = [this](MMemTable& t) { defineHead(t); };
    printer.OnDefBodyFields = [this](MMemTable& t) { defineBody(t); };
    printer.OnSetHeadTable = [this](MMemTable& t) { fillHead(t); };
    printer.OnSetBodyTable = [this](MMemTable& h, MMemTable& b) { fillBody(h, b); };
}

void QenSlipPrint::defineHead(MMemTable& t) const {
    const FieldType S = FieldType::String, N = FieldType::Decimal;
    t.addField({QStringLiteral("RP_NO"), S, 10});
    t.addField({QStringLiteral("RP_DD"), FieldType::DateTime});
    t.addField({QStringLiteral("VOH_NO"), S, 10});
    t.addField({QStringLiteral("USR_NO"), S, 8});
    t.addField({QStringLiteral("CUS_NO"), S, 12});
    t.addField({QStringLiteral("TABLEHEAD"), S, 50});
    t.addField({QStringLiteral("REM"), S, 200});
    // Declared here but left unset by fillHead; fillBody writes them when a slip is closed.
    for (const char* f : {"AMTN_BC", "AMTN_BB", "AMTN_CHK", "AMTN_OTHER", "AMTN_ARP", "AMTN_IRP"})
        t.addField({QString::fromLatin1(f), N});
}

void QenSlipPrint::defineBody(MMemTable& t) const {
    const FieldType S = FieldType::String;
    t.addField({QStringLiteral("RP_NO"), S, 10});
    t.addField({QStringLiteral("ITM"), FieldType::Integer});
    t.addField({QStringLiteral("CUS_NO"), S, 20});
    t.addField({QStringLiteral("CHK_NO"), S, 10});
    t.addField({QStringLiteral("CHK_TYPE"), S, 20});
    t.addField({QStringLiteral("AMTN_REV"), FieldType::Decimal});
    t.addField({QStringLiteral("CHK_KND"), S, 10});
    t.addField({QStringLiteral("CHK_KND_NAME"), S, 10});
    t.addField({QStringLiteral("BANK_NO"), S, 7});
    t.addField({QStringLiteral("END_DD"), FieldType::DateTime});
    t.addField({QStringLiteral("CHK_STS"), S, 10});
    t.addField({QStringLiteral("CHK_STS_NAME"), S, 10});
    // These fields exist on one side only. fillBody writes them under the same receipts() test, so
    // the two places must change together.
    if (receipts()) {
        t.addField({QStringLiteral("BACC_BNK"), S, 10});
        t.addField({QStringLiteral("CACC_NAME"), S, 40});
        t.addField({QStringLiteral("BACC_NAME"), S, 40});
    }
    t.addField({QStringLiteral("ACC_NO_OTHER"), S, 20});
    if (!receipts()) t.addField({QStringLiteral("ID_CODE"), S, 30});
}

void QenSlipPrint::fillHead(MMemTable& head) {
    // Printing needs the print right (the fourth letter) on the layout's program; none set: none.
    const QString rights = GetProgramRights(ctx_, layoutName());
    if (rights.size() < 4 || rights[3] != u'Y')
        throw DataSetError(LoadFormResourceStr(ctx_, QStringLiteral("QEN"), 14).arg(layoutName()));
    // Stays false if the print stops early, on a failed query as well as through progress.
    filled_ = false;
    openSlipQuery();
    for (int i = 0; i < rows_.size(); ++i) {
        const QVariantMap& v = rows_[i].v;
        const QString slip = v.value(QStringLiteral("RP_NO")).toString();
        // When progress returns false the fill ends here, keeping the head rows added so far.
        if (progress && !progress(i, int(rows_.size()), slip)) return;
        // One head row per slip and party: each party of a slip gets its own slip and totals.
        const QString party = v.value(QStringLiteral("CUS_NO")).toString();
        // A slip with lines for C1, C2 and C1 again gets two head rows. The third line is skipped
        // here, so date, voucher, user and remark come from the party's first line.
        if (head.locate(QStringLiteral("RP_NO;CUS_NO"), {slip, party})) continue;
        head.append();
        for (const char* f : {"RP_NO", "RP_DD", "VOH_NO", "USR_NO", "REM"})
            head.setValue(QString::fromLatin1(f), v.value(QString::fromLatin1(f)));
        head.setValue(QStringLiteral("CUS_NO"), party);
        head.setValue(QStringLiteral("TABLEHEAD"), MakeDateHead(fromDate, toDate));
        head.post();
    }
}

QString QenSlipPrint::NoteKindName(const QString& kind) const {
    bool ok = false;
    const int k = kind.trimmed().toInt(&ok);
    // Kind "1" gives text 16021. A kind that is not a number has no name.
    return ok ? text(QStringLiteral("QENAL"), 16020 + k) : QString();
}

QString QenSlipPrint::NoteStatusName(const QString& status) const {
    bool ok = false;
    const int d = status.trimmed().toInt(&ok);
    // Status "1" gives text 16000. Otherwise only the first character counts, and A to D give
    // 16010 to 16013, so "C" gives 16012; anything else gives an empty name.
    if (ok) return text(QStringLiteral("QENAL"), 15999 + d);
    static const QString letters = QStringLiteral("ABCD");
    const qsizetype at = status.isEmpty() ? -1 : letters.indexOf(status.at(0));
    return at < 0 ? QString() : text(QStringLiteral("QENAL"), 16010 + int(at));
}

// Goes through rows_ once, splitting each party line into body lines by kind of payment and
// summing them per party. Needs the rows_ and others_ of a preceding fillHead, and its head rows
// to take the totals.
void QenSlipPrint::fillBody(MMemTable& head, MMemTable& body) {
    SharedTables& shared = sharedTables(ctx_);
    MSQLTable& notes = shared.table(QStringLiteral("MF_CHK"));
    MSQLTable& accounts = shared.table(QStringLiteral("BACC"));
    const QString set = QStringLiteral("QENAA");
    const QString cashLabel = beforeSlash(text(set, 11009)), bankLabel = beforeSlash(text(set, 11011)),
                  noteLabel = beforeSlash(text(set, 11010)), otherLabel = text(set, 13001).trimmed(),
                  offsetLabel = text(set, receipts() ? 11013 : 12010).trimmed(),
                  advanceLabel = beforeSlash(text(set, receipts() ? 11014 : 12016));
    // These values index both totalFields and PartyTotals::totals, so the order and the count of
    // six must agree in all three.
    enum { Cash, Bank, Notes, Other, Offset, Advance };
    static const char* const totalFields[] = {"AMTN_BC", "AMTN_BB", "AMTN_CHK", "AMTN_OTHER", "AMTN_ARP", "AMTN_IRP"};

    // Lines are numbered and summed per party of the slip being filled, in the order met.
    struct PartyTotals {
        QString party;
        int counter = 0;
        Decimal totals[6];
    };
    QString current;
    QList<PartyTotals> parties;
    // Finds the party's entry or adds one. The reference points into the list and holds only until
    // the next append or clear; the main loop takes it anew for each row.
    auto partyOf = [&](const QString& party) -> PartyTotals& {
        for (PartyTotals& p : parties)
            if (p.party == party) return p;
        parties.append({party});
        return parties.last();
    };
    // Every party's slip has at least one line; then its totals go to its head row.
    auto closeSlip = [&] {
        for (PartyTotals& p : parties) {
            // Happens when all amounts of the party are zero: the slip then gets one line numbered
            // 1 without label or amount.
            if (p.counter == 0) {
                body.append();
                body.setValue(QStringLiteral("RP_NO"), current);
                body.setValue(QStringLiteral("ITM"), ++p.counter);
                body.setValue(QStringLiteral("CUS_NO"), p.party);
                body.post();
            }
            // Moves the head to the party's row before the edit. A party without a head row is
            // passed over.
            if (!head.locate(QStringLiteral("RP_NO;CUS_NO"), {current, p.party})) continue;
            head.edit();
            for (int k = 0; k < 6; ++k) head.setValue(QString::fromLatin1(totalFields[k]), p.totals[k].toVariant());
            head.post();
        }
        parties.clear();
    };
    // On success it leaves the accounts table standing on the found row, and the accounts.value
    // calls that follow rely on that. An empty number is not looked up.
    auto account = [&](const QVariant& no) { return !no.toString().isEmpty() && accounts.findKey({no.toString()}); };

    for (int i = 0; i < rows_.size(); ++i) {
        const QVariantMap& v = rows_[i].v;
        const QString slip = v.value(QStringLiteral("RP_NO")).toString();
        // Stopping here skips closeSlip, so the slip in progress gets no totals and filled_ stays
        // false.
        if (progress && !progress(i, int(rows_.size()), slip)) return;
        if (i == 0 || slip != current) {
            // The previous slip is closed while current still holds its number, because closeSlip
            // locates the head rows by it.
            if (i > 0) closeSlip();
            current = slip;
        }
        const QString party = v.value(QStringLiteral("CUS_NO")).toString();
        PartyTotals& mine = partyOf(party);
        auto line = [&](int kind, const QString& label, const QVariant& amount) {
            body.append();
            body.setValue(QStringLiteral("RP_NO"), slip);
            body.setValue(QStringLiteral("ITM"), ++mine.counter);
            body.setValue(QStringLiteral("CUS_NO"), party);
            body.setValue(QStringLiteral("CHK_TYPE"), label);
            const Decimal a = Decimal::fromStored(amount);
            body.setValue(QStringLiteral("AMTN_REV"), a.toVariant());
            mine.totals[kind] = mine.totals[kind] + a;
        };
        if (const QVariant a = v.value(QStringLiteral("AMTN_BC")); !isZero(a)) {
            line(Cash, cashLabel, a);
            if (receipts() && account(v.value(QStringLiteral("CACC_NO"))))
                body.setValue(QStringLiteral("CACC_NAME"), accounts.value(QStringLiteral("NAME")));
            body.post();
        }
        if (const QVariant a = v.value(QStringLiteral("AMTN_BB")); !isZero(a)) {
            line(Bank, bankLabel, a);
            if (account(v.value(QStringLiteral("BACC_NO")))) {
                body.setValue(QStringLiteral("BANK_NO"), accounts.value(QStringLiteral("BNK_NO")));
                if (receipts()) body.setValue(QStringLiteral("BACC_NAME"), accounts.value(QStringLiteral("NAME")));
            }
            body.post();
        }
        // A party line holds up to five notes, AMTN_CHK1 with CHK1_NO and so on. The amount
        // decides: a note number with a zero amount prints nothing.
        for (int n = 1; n <= 5; ++n) {
            const QVariant a = v.value(QStringLiteral("AMTN_CHK%1").arg(n));
            if (isZero(a)) continue;
            line(Notes, noteLabel, a);
            const QString no = v.value(QStringLiteral("CHK%1_NO").arg(n)).toString();
            body.setValue(QStringLiteral("CHK_NO"), no);
            // The first key part picks the side, "0" for receipts and "1" otherwise, the value the
            // cheque print also selects. If the note is not found, the line still prints its
            // number and amount.
            if (!no.isEmpty() && notes.findKey({receipts() ? QStringLiteral("0") : QStringLiteral("1"), no})) {
                const QString kind = notes.asString(QStringLiteral("CHK_KND")), sts = notes.asString(QStringLiteral("CHK_STS"));
                body.setValue(QStringLiteral("CHK_KND"), kind);
                body.setValue(QStringLiteral("CHK_KND_NAME"), NoteKindName(kind));
                body.setValue(QStringLiteral("BANK_NO"), notes.value(QStringLiteral("BANK_NO")));
                body.setValue(QStringLiteral("END_DD"), notes.value(QStringLiteral("END_DD")));
                body.setValue(QStringLiteral("CHK_STS"), sts);
                body.setValue(QStringLiteral("CHK_STS_NAME"), NoteStatusName(sts));
                // This is the note's own account, not the BACC_NO of the party line used for the
                // bank amount above.
                if (account(notes.value(QStringLiteral("BACC_NO"))))
                    body.setValue(receipts() ? QStringLiteral("BACC_BNK") : QStringLiteral("ID_CODE"),
                                  accounts.value(receipts() ? QStringLiteral("BNK_NO") : QStringLiteral("ID_CODE")));
            }
            body.post();
        }
        // value() gives an empty list for a line without other accounts and, unlike operator[],
        // adds no entry to others_.
        for (const auto& [acc, amount] : others_.value(key(slip, v.value(QStringLiteral("ITM"))))) {
            if (isZero(amount)) continue;
            line(Other, otherLabel, amount);
            body.setValue(QStringLiteral("ACC_NO_OTHER"), acc);
            body.post();
        }
        // The comma keeps the post under the if; without an open line there is nothing to post.
        if (const QVariant a = v.value(QStringLiteral("AMTN_ARP")); !isZero(a)) line(Offset, offsetLabel, a), body.post();
        if (const QVariant a = v.value(QStringLiteral("AMTN_IRP")); !isZero(a)) line(Advance, advanceLabel, a), body.post();
    }
    // The loop closes a slip only when the next one begins, so the last one is closed here.
    if (!rows_.isEmpty()) closeSlip();
    filled_ = true;
}

}  // namespace qen
