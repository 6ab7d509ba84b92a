/*
 * Gathers cheques or notes onto one slip, moves them to the status its kind prescribes, and undoes
 * that when the slip is changed or deleted. A row of kKinds picks the source statuses, the target
 * status and the message numbers, so the slip kinds share one code path. Field checks and
 * selection serve the window, while save repeats the decisive checks under lock: checkHead first,
 * then writeSlip. A stored slip is first locked and taken back, then written again as if new;
 * remove uses the same lockStored and takeBack. History rows in TF_CHK tie a note to its slip, and
 * the lastTag_, lastSet_ and lastField_ members tell the caller what was refused.
 */
#include "notes/BatchSlip.h"

#include "AccessRights.h"
#include "Database.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "notes/NoteChanges.h"
#include "posting/ArpBalances.h"
#include "posting/BankBook.h"
#include "posting/PostingRows.h"
#include "posting/Takes.h"
#include "posting/VoucherEngine.h"

namespace qen {

using namespace posting;

namespace {

const QString F(const char* s) { return QLatin1String(s); }
// An invalid date becomes an empty QVariant, so the column gets no value rather than a bogus
// timestamp. A valid one is stamped at midnight: 5 March becomes 5 March 00:00.
QVariant at(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }

//                pcId  series chkId sources target textSet    dialogSet  rights  window           dialog
const BatchSlipKind kKinds[] = {
    {"R1", "AT", "0", "0", "1", "QENCC41", "QENCC43", "UCCB", "TQenCC41Form", "TQenCc43Form", "R0", 10001,
     15002, 15005, 19010, 15005, 15005, 15003, 15004, 19014},
    {"R2", "AD", "0", "0,1", "7", "QENCC42", "QENCC44", "UCCC", "TQenCc42Form", "TQenCc44Form", "R0", 10001,
     15003, 15007, 19010, 15006, 15009, 15008, 15002, 19014},
    {"R8", "TX", "0", "0", "3", "QENCC45", "QENCC43", "UCCD", "TQenCc45Form", "TQenCc46Form", "R0", 10001,
     19001, 19002, 19003, 19004, 15009, 19012, 19005, 19011},
    {"P2", "FD", "1", "D", "7", "QENCC42", "QENCC44", "UCCE", "TQenCc421Form", "TQenCc441Form", "P0", 10002,
     15003, 15007, 19010, 15006, 15009, 15008, 15002, 19014},
};

// Message of the window's set: a note of the stored slip has moved on since the slip took it.
constexpr int kMovedOn = 15012;

// Messages of "QENCC42" for the checks the cash-in and cashing slips add.
constexpr int kCurrencyDiffers = 15010;
// Raised when a payable slip's note names another account than the slip.
constexpr int kOtherAccount = 15011;
// Raised when a cash-in slip meets a note in status 1 that names another account than the slip.
constexpr int kCollectedElsewhere = 15005;

// The status names of "QENCC" the batch slips show.
const struct {
    const char* sts;
    int text;
} kNames[] = {{"0", 13032}, {"1", 13033}, {"3", 13038}, {"7", 13034}, {"8", 13035}, {"D", 13051}};

// The columns a selection range may name.
const char* kRangeColumns[] = {"CUS_NO", "BANK_NO", "RCV_DD", "CAH_DD", "END_DD", "CHK_NO"};

// Splits a source list into whole codes, so "0,1" gives "0" and "1" and membership is tested on
// full codes instead of on a substring.
QStringList codes(const char* s) { return QString::fromLatin1(s).split(u','); }

// The suffix alone decides: RCV_DD, CAH_DD and END_DD are compared as dates, CUS_NO, BANK_NO and
// CHK_NO as text. A new column in kRangeColumns has to follow the same naming.
bool isDateColumn(const QString& c) { return c.endsWith(u"_DD"); }

// Null values, invalid dates and blank text count as no bound, so an untouched edit in the
// selection dialog adds no condition to the query.
bool emptyBound(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return true;
    if (v.typeId() == QMetaType::QDate) return !v.toDate().isValid();
    if (v.typeId() == QMetaType::QDateTime) return !v.toDateTime().isValid();
    return v.toString().trimmed().isEmpty();
}

// Brings a bound to the form the query compares: text is trimmed, and a date loses its time of
// day, so 5 March 14:30 is bound as 5 March 00:00.
QVariant bound(const QString& column, const QVariant& v) {
    if (!isDateColumn(column)) return v.toString().trimmed();
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return at(d);
}

// True when b sorts before a, that is, when the pair is reversed. Text is compared by UTF-8 bytes
// and not by numeric value: for a = "9" and b = "10" the result is true, because "1" sorts before
// "9".
bool before(const QString& column, const QVariant& a, const QVariant& b) {
    if (isDateColumn(column)) return bound(column, b).toDateTime() < bound(column, a).toDateTime();
    return bound(column, b).toString().toUtf8() < bound(column, a).toString().toUtf8();
}

// The newest history row of note A is approved.
const QString kApprovedNewest = QStringLiteral(
    " AND EXISTS (SELECT 1 FROM TF_CHK B WHERE B.CHK_ID = A.CHK_ID AND B.CHK_NO = A.CHK_NO AND B.ITM = (SELECT MAX(L.ITM) "
    "FROM TF_CHK L WHERE L.CHK_ID = A.CHK_ID AND L.CHK_NO = A.CHK_NO) AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> '')");

}  // namespace

// An unknown id falls back to the first row, R1, so the reference is valid in either case; a wrong
// id therefore shows up as R1 behaviour and not as an error.
const BatchSlipKind& BatchSlipKindOf(const QString& pcId) {
    for (const BatchSlipKind& k : kKinds)
        if (pcId == QLatin1String(k.pcId)) return k;
    return kKinds[0];
}

// Both the slip window and its selection dialog lead to the same kind. Other class names give
// nullptr, which the caller has to test for.
const BatchSlipKind* BatchSlipKindOfClass(const QString& windowClass) {
    for (const BatchSlipKind& k : kKinds)
        if (windowClass == QLatin1String(k.windowClass) || windowClass == QLatin1String(k.dialogClass)) return &k;
    return nullptr;
}

BatchSlip::BatchSlip(CompanyContext& c, const QString& pcId) : ctx(c), kind(BatchSlipKindOf(pcId)) {}

// With the department check on, a cash-in slip uses its own voucher kind, R22. writeSlip passes
// this value both to the question whether a voucher is made automatically and to its generation,
// so the two agree.
QString BatchSlip::voucherKind() const { return kind.cashIn() && checkDep ? QStringLiteral("R22") : pcId(); }

// Proposes today unless that day is already closed. With a close date of 31 March and today 28
// March it gives 1 April, the first date closedOrApproved does not treat as closed.
QDate BatchSlip::defaultDate() const {
    const QDate today = QDate::currentDate();
    const QDate close = ctx.record.CloseDate;
    return close.isValid() && today <= close ? close.addDays(1) : today;
}

// Looks at the next number without taking it and does not set peekedNo itself. writeSlip draws a
// number when the head's number is empty or equals peekedNo, so a shown number missing from
// peekedNo would be handled as a typed one.
QString BatchSlip::peekNumber(const QDate& date) const { return PeekNextBillNo(ctx, series(), 0, date); }

// The text is cut to 4 bytes, not 4 characters. A status without a row in kNames gives an empty
// name.
QString BatchSlip::statusName(const QString& sts) const {
    for (const auto& n : kNames)
        if (sts == QLatin1String(n.sts)) return LeftBytes(LoadFormResourceStr(ctx, F("QENCC"), n.text), 4);
    return {};
}

// The form for use inside a save or delete: it reports and then aborts the running operation.
// Callers go straight on to code that relies on the check having passed, so it must not return.
void BatchSlip::refuse(int tag, const QString& field, const QString& set) {
    refused(tag, field, set);
    Abort();
}

// The form for field checks. It stores the tag, set and field before the message is shown, so they
// are in place once the box closes. An empty set means the kind's own texts, and the constant
// false lets callers write "return refused(...)".
bool BatchSlip::refused(int tag, const QString& field, const QString& set) {
    lastTag_ = tag;
    lastSet_ = set.isEmpty() ? QLatin1String(kind.textSet) : set;
    lastField_ = field;
    MessageDlg(LoadFormResourceStr(ctx, lastSet_, tag), MsgDlgType::Information, mbOK);
    return false;
}

// ---------------------------------------------------------------- notes and lines

BatchSlipLine BatchSlip::readNote(const QString& chkNo) {
    // The trimmed number is set before the query, so even a note that is not found comes back
    // carrying its number.
    BatchSlipLine l;
    l.chkNo = chkNo.trimmed();
    auto q = select(ctx, Sql(QStringLiteral("SELECT N.CHK_STS, N.CUS_NO, N.BACC_NO, N.CUR_ID, N.DEP, N.CAH_DD, N.END_DD, "
                                            "N.RCV_DD, N.AMT, N.AMTN, N.EXC_RTO, C.SNM, A.ID_CODE FROM MF_CHK N LEFT JOIN "
                                            "CUST C ON C.CUS_NO = N.CUS_NO LEFT JOIN BACC A ON A.BACC_NO = N.BACC_NO "
                                            "WHERE N.CHK_ID = ? AND N.CHK_NO = ?"),
                             {chkId(), l.chkNo}));
    // Here found is still false, and callers must test it before using the other fields. A missing
    // customer or account does not end up here, because both are left joins.
    if (q->isEmpty()) return l;
    const auto s = [&](const char* f) { return q->asString(F(f)).trimmed(); };
    l.found = true;
    l.sts = s("CHK_STS");
    l.stsName = statusName(l.sts);
    l.cusNo = s("CUS_NO");
    // A customer without a short name is shown by its number, and the account code below falls
    // back in the same way.
    l.cusName = s("SNM").isEmpty() ? l.cusNo : s("SNM");
    l.baccNo = s("BACC_NO");
    l.accountCode = s("ID_CODE").isEmpty() ? l.baccNo : s("ID_CODE");
    l.curId = s("CUR_ID");
    l.dep = s("DEP");
    l.cahDd = q->asDateTime(F("CAH_DD")).date();
    l.endDd = q->asDateTime(F("END_DD")).date();
    l.rcvDd = q->asDateTime(F("RCV_DD")).date();
    l.amt = q->asDecimal(F("AMT"));
    l.amtn = q->asDecimal(F("AMTN"));
    l.excRto = rateOf(l.curId, q->asDecimal(F("EXC_RTO")));
    return l;
}

// Checks one note against the slip's kind and account as it is entered. writeSlip makes the same
// checks again under lock, so a rule changed here has to be changed there too. A refusal leaves
// the caller's line untouched.
bool BatchSlip::fillLine(const QString& chkNo, const QString& account, BatchSlipLine& line) {
    lastTag_ = 0;
    const BatchSlipLine n = readNote(chkNo);
    if (!n.found) return refused(kind.noteMissing, F("CHK_NO"));
    const QString set = kind.discount() ? F("QENCC42") : QString();
    if (!codes(kind.sources).contains(n.sts)) return refused(kind.noteStatus, F("CHK_NO"), set);
    const QString acc = account.trimmed();
    // A note in status 1 already belongs to an account, so this test also runs while the slip's
    // account is still empty. The two tests after it wait until an account has been entered.
    if (kind.cashIn() && n.sts == u"1" && n.baccNo != acc) return refused(kCollectedElsewhere, F("CHK_NO"));
    if (kind.payable() && !acc.isEmpty() && n.baccNo != acc) return refused(kOtherAccount, F("CHK_NO"));
    if ((kind.cashIn() || kind.payable()) && !acc.isEmpty() && n.curId != BankAccountOf(ctx, acc).currency)
        return refused(kCurrencyDiffers, F("CHK_NO"));
    line = n;
    // The collection slip shows the account the note goes to.
    if (QLatin1String(kind.pcId) == u"R1" && !account.trimmed().isEmpty()) {
        // This replaces the displayed code alone; line.baccNo keeps what the note's own row holds.
        // An account without an ID_CODE is shown by its number.
        const QVariant code = Database::scalar(
            ctx.orvData(), Sql(QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"), {key(account.trimmed())}));
        line.accountCode = code.toString().trimmed().isEmpty() ? account.trimmed() : code.toString().trimmed();
    }
    return true;
}

Decimal BatchSlip::faceTotal(const QVector<BatchSlipLine>& lines) const {
    Decimal sum;
    for (const BatchSlipLine& l : lines) sum += l.amt;
    return sum.round(totalPlaces(lines));
}

// R1 totals use the local decimals. For the other kinds one line with a currency is enough to
// switch to the foreign decimals; if the lines have none, the local ones apply.
int BatchSlip::totalPlaces(const QVector<BatchSlipLine>& lines) const {
    if (QLatin1String(kind.pcId) != u"R1")
        for (const BatchSlipLine& l : lines)
            if (!l.curId.isEmpty()) return ctx.record.ForeignAmtPoint;
    return ctx.record.AmtPoint;
}

// Returns false for an unknown slip before head or lines are touched, so the caller keeps what it
// had.
bool BatchSlip::load(const QString& pcNo, BatchSlipHead& head, QVector<BatchSlipLine>& lines) {
    auto h = select(ctx, Sql(QStringLiteral("SELECT PC_DD, BACC_NO, REF_NO, SAL_NO, REM, VOH_ID, VOH_NO, DEP, AMTN_CAS, "
                                            "AMTN_DIF_CAS, AMTN_CHK_RTO, CAS_DAYS, USR, CHK_MAN, BB_NO FROM MF_TCHK "
                                            "WHERE PC_ID = ? AND PC_NO = ?"),
                             {pcId(), pcNo.trimmed()}));
    if (h->isEmpty()) return false;
    const auto s = [&](const char* f) { return h->asString(F(f)).trimmed(); };
    // Starts from an empty head so that nothing of a previously loaded slip survives in fields
    // this query does not fill.
    head = BatchSlipHead{};
    head.pcNo = pcNo.trimmed();
    head.pcDd = h->asDateTime(F("PC_DD")).date();
    head.baccNo = s("BACC_NO");
    head.refNo = s("REF_NO");
    head.salNo = s("SAL_NO");
    head.rem = h->asString(F("REM"));
    head.vohId = s("VOH_ID");
    head.vohNo = s("VOH_NO");
    head.dep = s("DEP");
    head.amtnCas = h->asDecimal(F("AMTN_CAS"));
    head.amtnDifCas = h->asDecimal(F("AMTN_DIF_CAS"));
    head.amtnChkRto = h->asDecimal(F("AMTN_CHK_RTO"));
    head.casDays = h->asInteger(F("CAS_DAYS"));
    head.usr = s("USR");
    head.chkMan = s("CHK_MAN");
    head.bbNo = s("BB_NO");
    lines.clear();
    // TF_TCHK supplies just the numbers, in slip order. Amounts, status and account are read from
    // the notes themselves, so the grid shows how they stand now and not how they stood at the
    // save.
    auto l = select(ctx, Sql(QStringLiteral("SELECT CHK_NO FROM TF_TCHK WHERE PC_ID = ? AND PC_NO = ? ORDER BY ITM"),
                             {pcId(), head.pcNo}));
    for (l->first(); !l->eof(); l->next()) {
        BatchSlipLine line = readNote(l->asString(F("CHK_NO")));
        // A note that is gone keeps its number only.
        if (!line.found) line.chkNo = l->asString(F("CHK_NO")).trimmed();
        lines << line;
    }
    return true;
}

// A slip without a number is new and stays editable. Otherwise it is locked by the close date, by
// finished approval, or by a note that has moved on. A note that no longer exists does not lock
// the slip.
bool BatchSlip::readOnly(const BatchSlipHead& head, const QVector<BatchSlipLine>& lines) {
    if (head.pcNo.isEmpty()) return false;
    if (closedOrApproved(head.pcDd, head.usr, head.chkMan, head.pcNo)) return true;
    // The keys are collected first and read together; note() is asked after read(). This check for
    // the window takes no locks, which is why lockStored tests the same conditions again.
    TakeSet notes(ctx);
    for (const BatchSlipLine& l : lines) notes.addNote(chkId(), l.chkNo);
    notes.read();
    for (const BatchSlipLine& l : lines) {
        const TakenNote& n = notes.note(chkId(), l.chkNo);
        if (n.found && !holds(n, head.pcNo)) return true;
    }
    return false;
}

// The close date itself counts as closed: with a close on 31 March, a slip of 31 March is refused
// and one of 1 April is open. For the approval, a result of 1 is what counts as finished.
bool BatchSlip::closedOrApproved(const QDate& pcDd, const QString& usr, const QString& chkMan, const QString& pcNo) {
    const QDate close = ctx.record.CloseDate;
    if (close.isValid() && pcDd.isValid() && pcDd <= close) return true;
    return IsApprovalFinished(ctx, usr, chkMan, series(), 0, pcNo) == 1;
}

// Whether the note still stands where the slip put it: the slip's history row is its newest and
// it is in the slip's status. A note without any history moved with the slip alone.
bool BatchSlip::holds(const TakenNote& note, const QString& pcNo) const {
    if (note.heldBy(pcNo, F(kind.target))) return true;
    // Without history there is no row carrying the slip's number, so the status and PC_FLAG that
    // postNote wrote take its place. releaseNote changes the flag, and another slip kind would
    // write its own.
    return note.found && note.lastItm == 0 && note.sts == F(kind.target) && note.pcFlag == pcId();
}

// ---------------------------------------------------------------- selection

Sql BatchSlip::noteQuery(QVector<BatchSlipRange>& ranges, int choice, const QString& account) {
    // Builds the selection by kind, then by the ranges. The ranges are in-out: reversed bounds are
    // swapped in the caller's vector as well. The choice matters to cash-in slips alone.
    Sql sql(QStringLiteral("SELECT A.CHK_NO FROM MF_CHK A WHERE A.CHK_ID = ?"), {chkId()});
    const QString acc = account.trimmed();
    if (kind.cashIn()) {
        // Choice 0 offers notes in status 0 plus those in status 1 on the slip's account, 1 offers
        // the first group, and other values the second.
        if (choice == 0) sql.add(QStringLiteral(" AND (A.CHK_STS = '0' OR (A.CHK_STS = '1' AND A.BACC_NO = ?))"), {key(acc)});
        else if (choice == 1) sql.add(QStringLiteral(" AND A.CHK_STS = '0'"));
        else sql.add(QStringLiteral(" AND A.CHK_STS = '1' AND A.BACC_NO = ?"), {key(acc)});
        if (checkDep) sql.add(QStringLiteral(" AND A.DEP = ?"), {key(deptNo.trimmed())});
    } else if (kind.payable()) {
        sql.add(QStringLiteral(" AND A.CHK_STS = 'D' AND A.BACC_NO = ?"), {key(acc)});
    } else {
        sql.add(QStringLiteral(" AND A.CHK_STS = '0'"));
    }
    for (BatchSlipRange& r : ranges) {
        // The column name is spliced into the statement text, so just the names in kRangeColumns
        // go through and other ranges are skipped without a message. The bounds themselves travel
        // as parameters.
        bool known = false;
        for (const char* c : kRangeColumns) known = known || r.column == QLatin1String(c);
        if (!known) continue;
        const bool hasFrom = !emptyBound(r.from), hasTo = !emptyBound(r.to);
        if (hasFrom && hasTo && before(r.column, r.from, r.to)) std::swap(r.from, r.to);
        const QString col = QStringLiteral("A.") + r.column;
        if (hasFrom) sql.add(QStringLiteral(" AND %1 >= ?").arg(col), {bound(r.column, r.from)});
        // A closed range leaves out notes whose column is NULL, since NULL fails both comparisons.
        // With an upper bound alone they are kept: CAH_DD up to 31 March also lists notes that
        // have no CAH_DD.
        if (hasFrom && hasTo) sql.add(QStringLiteral(" AND %1 <= ?").arg(col), {bound(r.column, r.to)});
        else if (hasTo) sql.add(QStringLiteral(" AND (%1 <= ? OR %1 IS NULL)").arg(col), {bound(r.column, r.to)});
    }
    // The notes payable are offered whatever the approval of their newest row.
    if (kind.receivable()) sql.add(kApprovedNewest);
    return sql;
}

// Runs the selection and returns trimmed numbers. The query has no ORDER BY, so callers cannot
// count on a particular order.
QStringList BatchSlip::selectNotes(QVector<BatchSlipRange>& ranges, int choice, const QString& account) {
    QStringList out;
    auto q = posting::select(ctx, noteQuery(ranges, choice, account));
    for (q->first(); !q->eof(); q->next()) out << q->asString(F("CHK_NO")).trimmed();
    return out;
}

// Yields a bare condition, without WHERE or AND, for placing in a larger statement. It uses no
// ranges and choice 0, the widest selection. CHK_ID is tested outside the subquery too, because
// CHK_NO alone does not identify a note.
Sql BatchSlip::candidateCondition(const QString& account, const QStringList& onSlip) {
    QVector<BatchSlipRange> none;
    Sql sql(QStringLiteral("CHK_ID = ? AND CHK_NO IN ("), {chkId()});
    sql.add(noteQuery(none, 0, account));
    sql.add(QStringLiteral(")"));
    // Notes already on the slip are not offered again.
    for (const QString& n : onSlip)
        if (!n.trimmed().isEmpty()) sql.add(QStringLiteral(" AND CHK_NO <> ?"), {n.trimmed()});
    return sql;
}

QStringList BatchSlip::candidates(const QString& account, const QStringList& onSlip) {
    Sql sql(QStringLiteral("SELECT CHK_NO FROM MF_CHK WHERE "));
    sql.add(candidateCondition(account, onSlip));
    QStringList out;
    auto q = posting::select(ctx, sql);
    for (q->first(); !q->eof(); q->next()) out << q->asString(F("CHK_NO")).trimmed();
    return out;
}

// ---------------------------------------------------------------- head fields

bool BatchSlip::accountAccepted(const QString& baccNo, const QDate& date) {
    const QString acc = baccNo.trimmed();
    // An empty account passes here so that the field can be left blank while typing; checkHead
    // refuses it at the save.
    if (acc.isEmpty()) return true;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT BACC_TYPE FROM BACC WHERE BACC_NO = ?"), {key(acc)}));
    // R1 takes an account of whatever BACC_TYPE, the other kinds need type 1. The conditions below
    // run in order, so the type is read and the expiry asked for only after the row was found.
    const bool bankOnly = QLatin1String(kind.pcId) != u"R1";
    if (r.isEmpty() || (bankOnly && r.at(0).toString().trimmed() != u"1") ||
        CheckMasterExpired(ctx, 8, acc, QDateTime(date, QTime(0, 0))))
        return refused(kind.accountRefused, F("BACC_NO"));
    return true;
}

// The template has to exist for this slip kind, not merely under its number. An empty one is
// accepted because save fills in "01".
bool BatchSlip::templateAccepted(const QString& vohId) {
    const QString v = vohId.trimmed();
    if (v.isEmpty()) return true;
    if (!Database::firstRow(ctx.orvData(),
                            Sql(QStringLiteral("SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"), {pcId(), v}))
             .isEmpty())
        return true;
    return refused(kind.templateRefused, F("VOH_ID"));
}

// An unknown code is reported through lastTag_ and lastField_ without a message box, unlike in
// accountAccepted. An empty code passes; an existing one still has to be valid on the slip's date.
bool BatchSlip::staffAccepted(const QString& salNo, const QDate& date) {
    const QString s = salNo.trimmed();
    if (s.isEmpty()) return true;
    if (Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {s})).isEmpty()) {
        lastTag_ = kind.staffMissing;
        lastField_ = F("SAL_NO");
        return false;
    }
    return !CheckMasterExpired(ctx, 4, s, QDateTime(date, QTime(0, 0)));
}

// Works as staffAccepted does, for the DEPT table: an unknown department sets the tag and field
// and leaves the message to the caller.
bool BatchSlip::departmentAccepted(const QString& dep, const QDate& date) {
    const QString d = dep.trimmed();
    if (d.isEmpty()) return true;
    if (Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {d})).isEmpty()) {
        lastTag_ = 19008;
        lastField_ = F("DEP");
        return false;
    }
    return !CheckMasterExpired(ctx, 6, d, QDateTime(date, QTime(0, 0)));
}

// ---------------------------------------------------------------- save

// The checks that read nothing locked; they refuse before the transaction starts.
void BatchSlip::checkHead(const BatchSlipHead& head, const QStringList& notes) {
    if (kind.discount() && !head.dep.trimmed().isEmpty() &&
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {head.dep.trimmed()})).isEmpty())
        refuse(19008, F("DEP"));
    if (head.baccNo.trimmed().isEmpty()) refuse(kind.noAccount, F("BACC_NO"));
    if (kind.discount()) {
        // Both parts must be non-zero; whether they add up to the notes is tested in writeSlip,
        // once the notes have been read under lock.
        if (head.amtnCas.isZero()) refuse(19007, F("AMTN_CAS"));
        if (head.amtnDifCas.isZero()) refuse(19009, F("AMTN_DIF_CAS"));
    }
    if (!head.salNo.trimmed().isEmpty() &&
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {head.salNo.trimmed()}))
            .isEmpty())
        refuse(kind.staffMissing, F("SAL_NO"));
    // The close date again: the date may have been typed after the field check.
    if (!head.pcDd.isValid() || WarnDateBeforeClose(ctx, head.pcDd)) {
        // -1 is no message number: this path shows no text from the slip's sets, and lastField_
        // tells the window where to put the cursor.
        lastTag_ = -1;
        lastField_ = F("PC_DD");
        Abort();
    }
    if (notes.isEmpty()) refuse(kind.noLines, F("CHK_NO"));
    // indexOf finds the first occurrence, so an earlier index means a repeat: in A, B, A the third
    // entry finds index 0, which is less than 2. save has already trimmed the numbers, so stray
    // blanks do not hide a duplicate.
    for (int i = 0; i < notes.size(); ++i)
        if (notes.indexOf(notes[i]) < i) refuse(kind.twice, F("CHK_NO"));
}

// The order by ITM matters beyond display: lockStored compares two of these lists, and a changing
// order would look like a change by another desk.
QStringList BatchSlip::slipNotes(const QString& pcNo) {
    auto q = posting::select(ctx, Sql(QStringLiteral("SELECT CHK_NO FROM TF_TCHK WHERE PC_ID = ? AND PC_NO = ? ORDER BY ITM"),
                                      {pcId(), pcNo}));
    QStringList out;
    for (q->first(); !q->eof(); q->next()) out << q->asString(F("CHK_NO")).trimmed();
    return out;
}

// The stored slip as a save or a delete takes it back. Its notes and `more` (those the save takes
// anew) are locked first, through the take service, and the slip's head after them: a single
// change of a note marks the head of its collection slip once it holds the note. A slip that
// another desk saved between the two reads, that is closed or approved, or one of whose notes has
// moved on is refused (`refusal` of "QEN" for the closed or approved slip).
BatchSlip::Stored BatchSlip::lockStored(const QString& pcNo, TakeSet& takes, const QStringList& more, int refusal) {
    Stored s;
    // This list is read before anything is locked, because it says which notes to lock. It may be
    // out of date by the time the locks are held and is compared again below.
    s.notes = slipNotes(pcNo);
    for (const QString& n : s.notes + more) takes.addNote(chkId(), n);
    takes.lock();
    auto h = posting::select(ctx, Sql(QStringLiteral("SELECT USR, VOH_NO, BB_NO, CHK_MAN, PC_DD FROM MF_TCHK WHERE PC_ID = ? "
                                                     "AND PC_NO = ?") +
                                          forUpdate(ctx),
                                      {pcId(), pcNo}));
    if (h->isEmpty() || slipNotes(pcNo) != s.notes)
        throw DbError(QStringLiteral("The record of MF_TCHK was changed or deleted by another user."));
    s.usr = h->asString(F("USR")).trimmed();
    s.vohNo = h->asString(F("VOH_NO")).trimmed();
    s.bbNo = h->asString(F("BB_NO")).trimmed();
    s.chkMan = h->asString(F("CHK_MAN")).trimmed();
    s.pcDd = h->asDateTime(F("PC_DD")).date();
    // Tests the stored date, user and approver, not those in the window. Typing a later date
    // therefore does not open a slip that lies in a closed period.
    if (closedOrApproved(s.pcDd, s.usr, s.chkMan, pcNo)) refuse(refusal, {}, F("QEN"));
    for (const QString& n : s.notes) {
        const TakenNote& t = takes.note(chkId(), n);
        if (t.found && !holds(t, pcNo)) refuse(kMovedOn, F("CHK_NO"));
    }
    return s;
}

// What the stored slip wrote comes out, by what its rows carry: the history row of each note it
// holds (the note's newest), the notes back, the notes on hand as the row's stamp says they moved,
// the bank document and its month total. The bank document's number stays when the slip is
// written again.
void BatchSlip::takeBack(const QString& pcNo, const Stored& stored, const TakeSet& takes, bool keepBankNumber) {
    // A note without history moved the notes on hand as the slip's bank document was stamped.
    bool documentPosted = false;
    // writeBankDocument fills CHK_MAN on approved documents alone, so a stamp here means the
    // amounts were posted. It has to be read now, because the document is deleted further down.
    if (!stored.bbNo.isEmpty())
        documentPosted = !Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM MF_BAC WHERE BB_ID = 'BT' "
                                                                             "AND BB_NO = ?"),
                                                              {stored.bbNo}))
                              .toString()
                              .trimmed()
                              .isEmpty();
    for (const QString& n : stored.notes) {
        const TakenNote& t = takes.note(chkId(), n);
        if (!t.found) continue;
        // The slip's own history row must go before releaseNote runs, which takes the note's
        // status from the newest row that remains.
        if (t.lastItm > 0)
            exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = ?"), {chkId(), n, t.lastItm}));
        releaseNote(n, t.lastItm > 0 ? !t.lastChkMan.isEmpty() : documentPosted);
    }
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_TCHK WHERE PC_ID = ? AND PC_NO = ?"), {pcId(), pcNo}));
    if (stored.bbNo.isEmpty()) return;
    if (keepBankNumber) {
        // The month total is reversed while the document still exists, since the call gets nothing
        // but its number. Deleting first would leave no amounts to reverse.
        ReverseBankMonthTotal(ctx, stored.bbNo);
        exec(ctx, Sql(QStringLiteral("DELETE FROM TF_BAC WHERE BB_ID = 'BT' AND BB_NO = ?"), {stored.bbNo}));
        exec(ctx, Sql(QStringLiteral("DELETE FROM MF_BAC WHERE BB_ID = 'BT' AND BB_NO = ?"), {stored.bbNo}));
    } else {
        // When the slip itself goes, the whole bank book entry is removed under its number; this
        // branch serves remove.
        TParaRec2 rec;
        rec.BB_NO = stored.bbNo;
        DeleteBankBookEntry(ctx, rec);
    }
}

// A released note goes back to the status of its newest remaining row; a cash-in slip's note
// back in collection stands again on the collection slip of that row.
void BatchSlip::releaseNote(const QString& chkNo, bool posted) {
    const BatchSlipLine n = readNote(chkNo);
    if (!n.found) return;
    const QVariantList newest = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT CHK_STS, PZ_NO FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? ORDER BY ITM DESC") +
                               ctx.dialect().limit(1),
                           {chkId(), chkNo}));
    const QString last = newest.isEmpty() ? QString() : newest.at(0).toString().trimmed();
    // Status 1 counts as collected only if the row also names a slip in PZ_NO. The second column
    // is read after the status has matched, so an empty result is not indexed.
    const bool collected = last == u"1" && !newest.at(1).toString().trimmed().isEmpty();
    Sql sql(QStringLiteral("UPDATE MF_CHK SET PC_FLAG = ?"), {kind.cashIn() && collected ? F("R1") : F("F")});
    // R1 notes go back to 0 and lose the account that postNote gave them, and payable notes return
    // to D. The other kinds restore the status of the remaining row, so a cashed note that had
    // been in collection returns to 1.
    if (QLatin1String(kind.pcId) == u"R1") sql.add(QStringLiteral(", CHK_STS = '0', BACC_NO = ''"));
    else if (kind.payable()) sql.add(QStringLiteral(", CHK_STS = 'D'"));
    else if (!last.isEmpty()) sql.add(QStringLiteral(", CHK_STS = ?"), {last});
    sql.add(QStringLiteral(" WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId(), chkNo});
    exec(ctx, sql);
    // Mirror of the subtraction in postNote: a note of 1000 taken out of AMTN_CHK when posted is
    // added back here. Both sides must keep the same conditions, or the customer's balance drifts
    // with repeated saves.
    if (posted && (kind.cashIn() || kind.discount()) && arrivalPosted(chkNo))
        UpdateArpBalanceField(ctx, F("+"), F("1"), n.cusNo, F("AMTN_CHK"), n.rcvDd, n.amtn, QString());
}

// The note's arrival was posted (its register row is stamped): it is in the customer's notes in hand.
bool BatchSlip::arrivalPosted(const QString& chkNo) {
    return !Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                                                {chkId(), chkNo}))
                .toString()
                .trimmed()
                .isEmpty();
}

// Moves one note to the kind's target status and records the step. The line must hold the note as
// it stood before the slip, because its old status decides about the account.
void BatchSlip::postNote(const BatchSlipHead& head, const BatchSlipLine& line, bool approved) {
    Sql sql(QStringLiteral("UPDATE MF_CHK SET CHK_STS = ?, PC_FLAG = ?, TRS_DD = ?"), {F(kind.target), pcId(), at(head.pcDd)});
    // A cash-in note from status 1 already carries the slip's account, as writeSlip has checked,
    // so it is written just for notes from status 0. Payable notes keep the account they were
    // issued on.
    const bool takesAccount = QLatin1String(kind.pcId) == u"R1" || kind.discount() || (kind.cashIn() && line.sts == u"0");
    if (takesAccount) sql.add(QStringLiteral(", BACC_NO = ?"), {head.baccNo.trimmed()});
    sql.add(QStringLiteral(" WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId(), line.chkNo});
    exec(ctx, sql);
    if (approved && (kind.cashIn() || kind.discount()) && arrivalPosted(line.chkNo))
        UpdateArpBalanceField(ctx, F("-"), F("1"), line.cusNo, F("AMTN_CHK"), line.rcvDd, line.amtn, QString());
    // The next row after the highest: rows taken back before may have left gaps.
    const int newest = Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT MAX(ITM) FROM TF_CHK WHERE CHK_ID = ? AND "
                                                                           "CHK_NO = ?"),
                                                           {chkId(), line.chkNo}))
                           .toInt();
    // A note without history gets no first row here. holds and takeBack recognise such notes by
    // lastItm being 0.
    if (newest == 0) return;
    const QVariant user = ctx.record.UserName;
    // With a highest ITM of 3 this becomes row 4. PZ_NO ties it to the slip, and CHK_MAN records
    // whether the step was posted, which takeBack reads later. VOH_NO may still be empty or old;
    // writeSlip corrects it after the voucher is made.
    exec(ctx, Sql(QStringLiteral("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, VOH_NO, PZ_NO, CHK_MAN, "
                                 "CLS_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {chkId(), line.chkNo, newest + 1, F(kind.target), at(head.pcDd), user, textOrNull(head.vohNo), head.pcNo,
                   approved ? user : QVariant(), approved ? at(head.pcDd) : QVariant()}));
}

// Writes the MF_BAC head and its TF_BAC rows, then links them to the slip. A slip written again
// passes its former number in head.bbNo and keeps it; otherwise a new one is taken. The MF_TCHK
// row must already exist for the final update to find it.
void BatchSlip::writeBankDocument(BatchSlipHead& head, const QVector<BatchSlipLine>& lines, bool approved) {
    const QString bbNo = head.bbNo.isEmpty() ? TakeNextBillNo(ctx, F("BT"), 0, head.pcDd) : head.bbNo;
    const BankAccount& bacc = BankAccountOf(ctx, head.baccNo.trimmed());
    const QString curId = kind.discount() ? QString() : bacc.currency;
    // The rate stays 1 for an account without a currency, and also when no rate is found for the
    // date.
    Decimal rate(1);
    if (!curId.isEmpty())
        if (const auto r = GetExchangeRate(ctx, curId, series(), head.pcDd)) rate = rateOf(curId, *r);
    const QString user = ctx.record.UserName;
    struct Out {
        Decimal amt, amtn;
        QString curId, dep, cusNo, rem;
        Decimal rate;
    };
    QVector<Out> out;
    const int places = ctx.record.AmtPoint;
    if (kind.discount()) {
        // A discount gives one row with the proceeds alone, in local money; the interest is not
        // part of the bank movement.
        out << Out{Decimal(), head.amtnCas.round(places), QString(), head.dep.trimmed(), QString(),
                   LoadFormResourceStr(ctx, F("QENCC45"), 19006) + F(": ") + head.pcNo, Decimal(1)};
    } else {
        // The other kinds give one row per note, and the local amount is worked out from face
        // amount and rate: 100 at 7.1234 with two places gives 712.34.
        for (const BatchSlipLine& l : lines)
            out << Out{l.amt, (l.amt * l.excRto).round(places), l.curId, l.dep, l.cusNo,
                       LoadFormResourceStr(ctx, F("ACCDC"), 19002) + u'(' + l.cusName + F("):") + head.pcNo + u',' +
                           LoadFormResourceStr(ctx, F("QENCD"), 13001) + u':' + l.chkNo,
                       l.excRto};
    }
    // The head adds up the rounded rows, so its total agrees with them to the last decimal.
    Decimal amtn, amt;
    for (const Out& o : out) {
        amtn += o.amtn;
        amt += o.amt;
    }
    const bool moneyIn = !kind.payable();
    // Outgoing money is negative in the head alone. Two payable notes of 300 and 200 give a head
    // of -500, while their rows stay at 300 and 200 and carry "-" in ADD_ID.
    if (!moneyIn) {
        amtn = -amtn;
        amt = -amt;
    }
    // An account without a currency has no foreign amount, so AMT stays empty in the head and
    // likewise in the rows.
    const QVariant foreign = curId.isEmpty() ? QVariant() : dec(amt);
    exec(ctx, Sql(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BIL_NO, USR, OPN_ID, BACC_NO, DEP, ACC_NO, "
                                 "CUR_ID, EXC_RTO, AMTN, AMT, PRT_SW, CHK_MAN, CLS_DATE) VALUES ('BT', ?, ?, ?, ?, 'F', ?, ?, "
                                 "?, ?, ?, ?, ?, 'N', ?, ?)"),
                  {bbNo, at(head.pcDd), series() + head.pcNo, user, head.baccNo.trimmed(), key(bacc.dep), bacc.accNo,
                   textOrNull(curId), dec(rate), dec(amtn), foreign, approved ? QVariant(user) : QVariant(),
                   approved ? at(head.pcDd) : QVariant()}));
    for (int i = 0; i < out.size(); ++i) {
        const Out& o = out[i];
        exec(ctx, Sql(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, CUR_ID, EXC_RTO, AMTN, AMT, DEP, "
                                     "CUS_NO, REM) VALUES ('BT', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {bbNo, i + 1, moneyIn ? F("+") : F("-"), at(head.pcDd), textOrNull(o.curId), dec(o.rate), dec(o.amtn),
                       curId.isEmpty() ? QVariant() : dec(o.amt), textOrNull(o.dep), textOrNull(o.cusNo), o.rem}));
    }
    // The total receives the signed amounts, so a payable slip lowers it. An unapproved document
    // leaves it alone and has no stamp in CHK_MAN.
    if (approved) PostBankMonthTotal(ctx, head.pcDd, head.baccNo.trimmed(), bacc.dep, amtn, foreign);
    head.bbNo = bbNo;
    exec(ctx, Sql(QStringLiteral("UPDATE MF_TCHK SET BB_NO = ? WHERE PC_ID = ? AND PC_NO = ?"), {bbNo, pcId(), head.pcNo}));
}

// Runs inside save's transaction and depends on its order: lock, take back, check the notes, write
// head and lines, bank document, approval, notes, voucher. The later steps need the final slip
// number and the stored rows of the earlier ones.
void BatchSlip::writeSlip(BatchSlipHead& head, const QStringList& notes, bool stored) {
    const QString user = ctx.record.UserName;
    // Every note the save takes or gives back is locked and read again; what is no longer there
    // to take is refused.
    TakeSet takes(ctx);
    if (stored) {
        const Stored s = lockStored(head.pcNo, takes, notes, 12);
        CheckMergedVoucher(ctx, F("1"), s.vohNo, pcId(), head.pcNo, 0);
        // User, voucher, bank number and approver come from the locked row, not from the window,
        // whose copy may be older.
        head.usr = s.usr;
        head.vohNo = s.vohNo;
        head.bbNo = s.bbNo;
        head.chkMan = s.chkMan;
        // This must precede the checks below. A note kept on an R1 slip stands in status 1, while
        // R1 accepts status 0 alone; taking it back first makes it acceptable again.
        takeBack(head.pcNo, s, takes, true);
    } else {
        for (const QString& n : notes) takes.addNote(chkId(), n);
        takes.lock();
        head.usr = user;
        head.vohNo.clear();
        head.bbNo.clear();
        head.chkMan.clear();
    }

    const QStringList sources = codes(kind.sources);
    QVector<BatchSlipLine> lines;
    const QString acc = head.baccNo.trimmed();
    const QString accountCurrency = BankAccountOf(ctx, acc).currency;
    const QString set = kind.discount() ? F("QENCC42") : QString();
    for (const QString& n : notes) {
        // The note is read again under lock because it may have changed since fillLine accepted
        // it. For a stored slip this also picks up the status that takeBack restored.
        const BatchSlipLine l = readNote(n);
        if (!l.found) refuse(kind.noteMissing, F("CHK_NO"));
        if (!sources.contains(l.sts)) refuse(kind.noteStatus, F("CHK_NO"), set);
        if (kind.cashIn() && l.sts == u"1" && l.baccNo != acc) refuse(kCollectedElsewhere, F("CHK_NO"));
        if (kind.payable() && l.baccNo != acc) refuse(kOtherAccount, F("CHK_NO"), F("QENCC42"));
        if ((kind.cashIn() || kind.payable()) && l.curId != accountCurrency) refuse(kCurrencyDiffers, F("CHK_NO"), F("QENCC42"));
        lines << l;
    }
    // The proceeds and the interest make up the notes' local amount, at the company's decimals.
    if (kind.discount()) {
        const int places = ctx.record.AmtPoint;
        Decimal local;
        for (const BatchSlipLine& l : lines) local += l.amtn;
        // Both sides are rounded before they are compared: proceeds of 980 and interest of 20
        // match notes of 1000, and digits beyond the company's decimals do not cause a refusal.
        if ((head.amtnCas + head.amtnDifCas).round(places) != local.round(places)) refuse(19010, F("AMTN_CAS"));
    }

    // The order must match the placeholders of both statements below. Department, proceeds,
    // interest, AMTN_CHK_RTO and days are written for a discount slip and left empty for the other
    // kinds.
    const QVariantList values{at(head.pcDd),
                              head.baccNo.trimmed(),
                              textOrNull(head.refNo.trimmed()),
                              textOrNull(head.salNo.trimmed()),
                              textOrNull(head.rem),
                              textOrNull(head.vohId.trimmed()),
                              kind.discount() ? textOrNull(head.dep.trimmed()) : QVariant(),
                              kind.discount() ? dec(head.amtnCas.round(ctx.record.AmtPoint)) : QVariant(),
                              kind.discount() ? dec(head.amtnDifCas.round(ctx.record.AmtPoint)) : QVariant(),
                              kind.discount() ? dec(head.amtnChkRto.round(ctx.record.AmtPoint)) : QVariant(),
                              kind.discount() ? QVariant(head.casDays) : QVariant()};
    if (stored) {
        QVariantList v = values;
        v << pcId() << head.pcNo;
        exec(ctx, Sql(QStringLiteral("UPDATE MF_TCHK SET PC_DD = ?, BACC_NO = ?, REF_NO = ?, SAL_NO = ?, REM = ?, VOH_ID = ?, "
                                     "DEP = ?, AMTN_CAS = ?, AMTN_DIF_CAS = ?, AMTN_CHK_RTO = ?, CAS_DAYS = ?, PRT_SW = 'N' "
                                     "WHERE PC_ID = ? AND PC_NO = ?"),
                      v));
    } else {
        // A typed number stays; a shown or empty one is taken now. A number that another desk
        // took meanwhile gives way to the next one.
        QString no = head.pcNo.trimmed();
        if (no.isEmpty() || no == peekedNo) no = TakeNextBillNo(ctx, series(), 0, head.pcDd);
        // The callback reports whether the row went in. ON CONFLICT DO NOTHING turns an occupied
        // number into zero rows instead of an error, so another number can be tried within the
        // same transaction. head.pcNo receives the one that worked.
        head.pcNo = insertUnderFreeNumber(ctx, no, series(), head.pcDd, [&](const QString& n) {
            QVariantList v{pcId(), n, user, user, pcId()};
            v << values;
            return exec(ctx, Sql(QStringLiteral("INSERT INTO MF_TCHK (PC_ID, PC_NO, USR, USR_ID, PC_FLAG, PC_DD, BACC_NO, "
                                                "REF_NO, SAL_NO, REM, VOH_ID, DEP, AMTN_CAS, AMTN_DIF_CAS, AMTN_CHK_RTO, "
                                                "CAS_DAYS, PRT_SW) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                                "'N') ON CONFLICT (PC_ID, PC_NO) DO NOTHING"),
                                 v)) > 0;
        });
    }
    for (int i = 0; i < lines.size(); ++i)
        exec(ctx, Sql(QStringLiteral("INSERT INTO TF_TCHK (PC_ID, PC_NO, ITM, CHK_NO, PC_DD) VALUES (?, ?, ?, ?, ?)"),
                      {pcId(), head.pcNo, i + 1, lines[i].chkNo, at(head.pcDd)}));

    // Decided once, so that the bank document and the notes carry the same state. It goes by
    // head.usr, which on a stored slip is the original user and not the one saving now.
    const bool approved = approvedAtOnce(ctx, series(), head.usr);
    if (kind.bankDocument()) writeBankDocument(head, lines, approved);
    {
        // The approval registration works on an open record of the slip, so the row just written
        // is fetched by its key. The approver is read back afterwards because registering may have
        // stamped it.
        MSQLTable h(ctx.orvDataName(), F("MF_TCHK"), F("PC_ID;PC_NO"));
        h.keyRecordOnly = true;
        h.open();
        if (h.findKey({pcId(), head.pcNo})) {
            RegisterForApproval(ctx, series(), head.pcNo, 0, at(head.pcDd).toDateTime(), h);
            head.chkMan = h.asString(F("CHK_MAN")).trimmed();
        }
    }
    for (const BatchSlipLine& l : lines) postNote(head, l, approved);
    if (IsAutoVoucher(ctx, voucherKind(), head.usr)) {
        QString newMakNo;
        GenerateBillVoucher(ctx, head.vohId.trimmed(), head.vohNo, voucherKind(), head.pcNo, head.pcDd, 0, newMakNo);
        // The voucher number is read back from the slip's row, where the generation leaves it. The
        // history rows were inserted before it was known and are brought up to date next, narrowed
        // to this slip by PZ_NO, status and note.
        head.vohNo = Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT VOH_NO FROM MF_TCHK WHERE PC_ID = ? AND "
                                                                         "PC_NO = ?"),
                                                         {pcId(), head.pcNo}))
                         .toString()
                         .trimmed();
        exec(ctx, Sql(QStringLiteral("UPDATE TF_CHK SET VOH_NO = ? WHERE CHK_ID = ? AND PZ_NO = ? AND CHK_STS = ? AND CHK_NO IN "
                                     "(SELECT CHK_NO FROM TF_TCHK WHERE PC_ID = ? AND PC_NO = ?)"),
                      {textOrNull(head.vohNo), chkId(), head.pcNo, F(kind.target), pcId(), head.pcNo}));
    }
}

// Saves a new slip when storedNo is empty and otherwise rewrites that one. Position 1 of the
// rights string allows new slips and position 2 changes. On success head carries the numbers
// assigned; on failure it returns as it was passed to the operation.
bool BatchSlip::save(BatchSlipHead& head, const QStringList& rawNotes, const QString& storedNo) {
    lastTag_ = 0;
    lastSet_.clear();
    lastField_.clear();
    QStringList notes;
    for (const QString& n : rawNotes)
        if (!n.trimmed().isEmpty()) notes << n.trimmed();
    const bool stored = !storedNo.trimmed().isEmpty();
    const QString rights = ProgramRightsOf(&ctx, QLatin1String(kind.rights));
    const int right = stored ? 2 : 1;
    if (right >= rights.size() || rights[right] != u'Y')
        return refused(stored ? 12 : 11, {}, F("QEN"));
    if (stored) head.pcNo = storedNo.trimmed();
    if (head.vohId.trimmed().isEmpty()) head.vohId = QStringLiteral("01");
    // The body can run more than once, so it starts from this copy on each run. Otherwise a number
    // set by an abandoned run would be taken for a typed one in the next.
    const BatchSlipHead start = head;
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    bool ok = op.run([&] {
        head = start;
        checkHead(head, notes);
        if (!stored) {
            // A typed number of a stored slip is refused.
            const QString typed = head.pcNo.trimmed();
            if (!typed.isEmpty() && typed != peekedNo &&
                !Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_TCHK WHERE PC_ID = ? AND PC_NO = ?"),
                                                       {pcId(), typed}))
                     .isEmpty())
                refuse(10208, F("PC_NO"), F("INVAD"));
        }
        writeSlip(head, notes, stored);
    });
    if (!ok) head = start;
    // The number shown was taken (a question asked inside the save runs it again with it).
    else peekedNo.clear();
    return ok;
}

// Returns false if no such slip exists. Saving the slip again sets PRT_SW back to N, so a changed
// slip counts as not printed.
bool BatchSlip::markPrinted(const QString& pcNo) {
    return exec(ctx, Sql(QStringLiteral("UPDATE MF_TCHK SET PRT_SW = 'Y' WHERE PC_ID = ? AND PC_NO = ?"), {pcId(), pcNo.trimmed()})) > 0;
}

// Needs a Y at position 4 of the rights string. It takes the same locks and makes the same
// refusals as a save, then undoes the notes and bank entry before voucher, number, approval record
// and head are removed.
bool BatchSlip::remove(const QString& pcNo) {
    lastTag_ = 0;
    lastSet_.clear();
    const QString no = pcNo.trimmed();
    const QString rights = ProgramRightsOf(&ctx, QLatin1String(kind.rights));
    if (rights.size() < 5 || rights[4] != u'Y') return refused(13, {}, F("QEN"));
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    return op.run([&] {
        TakeSet takes(ctx);
        const Stored stored = lockStored(no, takes, {}, 13);
        const QString usr = stored.usr;
        const QString voh = stored.vohNo;
        const bool asksChecked = QLatin1String(kind.pcId) == u"R1" || kind.cashIn();
        // For these kinds, a voucher that IsVoucherChecked does not confirm brings up a question.
        // An answer other than Yes aborts here, before the slip's effects are taken back.
        if (asksChecked && !voh.isEmpty() && !IsVoucherChecked(ctx, voh, usr) &&
            MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 19044), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
            Abort();
        CheckMergedVoucher(ctx, F("2"), voh, pcId(), no, 0);
        takeBack(no, stored, takes, false);
        if (!voh.isEmpty()) {
            CheckMergedVoucher(ctx, F("0"), voh, pcId(), no, 0);
            DeleteBillVoucher(ctx, voh);
        }
        RecycleBillNo(ctx, no);
        DeleteApprovalRecord(ctx, series(), no, 0);
        // The head goes last; its lines in TF_TCHK were already deleted by takeBack.
        exec(ctx, Sql(QStringLiteral("DELETE FROM MF_TCHK WHERE PC_ID = ? AND PC_NO = ?"), {pcId(), no}));
    });
}

}  // namespace qen
