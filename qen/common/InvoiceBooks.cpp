/*
 * Finds the invoice book a sales invoice draws its number from, proposes the next number and later
 * hands it out. An InvoiceBookKey of period, kind and department selects the books;
 * TakeNumberFromBook or EnterBookNumber picks one and keeps it in the window's InvoiceBookState
 * while writing the number to the invoice row. Proposing reserves nothing, so several windows can
 * show the same number. AdvanceBookNumber settles this at confirm: it reads the row again under a
 * lock, compares it with the remembered proposal and moves SEQ_NO. It needs a state filled by one
 * of the two picking functions, otherwise it returns NoBook.
 */
#include "common/InvoiceBooks.h"

#include <QSet>

#include "common/BillNumbering.h"
#include "Database.h"
#include "common/InvoiceCheckCode.h"
#include "Language.h"
#include "Prompt.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

const QString kSet = QStringLiteral("INV_NO");
const QString kRuleOwn = QStringLiteral("T");
const QString kRuleShared = QStringLiteral("F");

// bookFrom reads these columns by position, so a change of order or a new column must be made in
// both places.
const char* const kBookColumns = "INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, CNT_INV, SEQ_RULE";

InvoiceBook bookFrom(const QSqlQuery& q, const QDate& period) {
    InvoiceBook b;
    b.yymm = period;
    b.invId = q.value(0).toString().trimmed();
    b.dep = q.value(1).toString().trimmed();
    b.invBook = q.value(2).toInt();
    b.trackId = q.value(3).toString().trimmed();
    b.fSeqNo = q.value(4).toString().trimmed();
    b.eSeqNo = q.value(5).toString().trimmed();
    b.seqNo = q.value(6).toString().trimmed();
    b.cntInv = q.value(7).toInt();
    b.seqRule = q.value(8).toString().trimmed();
    return b;
}

// Every book of the period and kind, used up or not.
QVector<InvoiceBook> allBooks(CompanyContext& ctx, const InvoiceBookKey& key, const Sql& more = {}) {
    // The text in `more` lands between the WHERE conditions and ORDER BY, so it has to start with
    // " AND". Thanks to the ordering, the first match within a department is its lowest book
    // number.
    Sql sql(QStringLiteral("SELECT %1 FROM INV_ID WHERE YYMM = ? AND INV_ID = ?").arg(QLatin1String(kBookColumns)),
            {key.period, key.kind});
    sql.add(more);
    sql.add(QStringLiteral(" ORDER BY DEP, INV_BOOK"));
    QSqlQuery q = Database::exec(ctx.orvData(), sql);
    QVector<InvoiceBook> books;
    while (q.next()) books << bookFrom(q, key.period);
    return books;
}

// The chain is the outer loop, so the nearest upper department with a usable shared book wins,
// even if a book of a higher department comes earlier in the list. A negative bookNo accepts any
// book number.
std::optional<InvoiceBook> sharedBookIn(CompanyContext& ctx, const QVector<InvoiceBook>& books,
                                        const InvoiceBookKey& key, int bookNo = -1) {
    for (const QString& k : UpperDepartment(ctx, key.dep))
        for (const InvoiceBook& b : books)
            if (b.dep == k && b.seqRule == kRuleShared && !b.usedUp() && (bookNo < 0 || b.invBook == bookNo)) return b;
    return std::nullopt;
}

bool setInvoiceNo(CompanyContext& ctx, DataSet& invoice, const QString& no, bool tell = true) {
    // The number goes into the row first because the check code is computed from that row.
    invoice.setValue(QStringLiteral("INV_NO"), no);
    return ComputeCheckCodeByFormula(ctx, invoice, tell);
}

// Besides the display values, the whole book is kept: its period, kind, department and book number
// are how AdvanceBookNumber finds the row again.
void remember(CompanyContext& ctx, InvoiceBookState& state, DataSet& invoice, const InvoiceBook& book) {
    state.book = book;
    state.bookNo = QString::number(book.invBook);
    state.proposedNo = book.nextInvoiceNo();
    state.bookFound = true;
    setInvoiceNo(ctx, invoice, state.proposedNo);
}

}  // namespace

// SEQ_NO is the next number to hand out, so a book whose SEQ_NO equals E_SEQ_NO still has one
// left. With an end of 00000050, it is used up at 00000051.
bool InvoiceBook::usedUp() const { return CompareSeqNo(seqNo, eSeqNo) > 0; }

// Length decides first, so "99" is below "100", which plain text order would reverse. Leading
// zeros count as length: "0099" is above "100", so the texts compared should have the same width.
int CompareSeqNo(const QString& a, const QString& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

QString InvoiceBookKind(const QString& formatCode, int formatEntry) {
    // A chosen list entry overrides the format code completely: entry 7 gives no kind even when
    // the code is "31".
    if (formatEntry >= 0) {
        static const char* const byEntry[] = {"3", "2", "4", "5", "6"};
        return formatEntry < 5 ? QString::fromLatin1(byEntry[formatEntry]) : QString();
    }
    const QString f = formatCode.trimmed();
    if (f == u"32" || f == u"34") return QStringLiteral("2");
    if (f == u"31" || f == u"33") return QStringLiteral("3");
    if (f == u"35") return QStringLiteral("4");
    if (f == u"36") return QStringLiteral("5");
    if (f == u"37") return QStringLiteral("6");
    return {};
}

QDate InvoicePeriodDate(CompanyContext& ctx, const QDate& invoiceDate) {
    if (!invoiceDate.isValid()) return {};
    const QDate first(invoiceDate.year(), invoiceDate.month(), 1);
    // Two-month periods are registered under their even month: 15 March and 2 April 2024 both give
    // 1 April 2024. The last odd month is November, so the step never leaves the year.
    return ctx.record.InvoicePeriod == u"1" && invoiceDate.month() % 2 == 1 ? first.addMonths(1) : first;
}

QString InvoiceBookDepartment(const QString& dep) {
    const QString d = dep.trimmed();
    return d.isEmpty() ? QStringLiteral("0000") : d;
}

InvoiceBookKey InvoiceBookKeyOf(CompanyContext& ctx, const QDate& invoiceDate, const QString& formatCode,
                                int formatEntry, const QString& dep) {
    return {InvoicePeriodDate(ctx, invoiceDate), InvoiceBookKind(formatCode, formatEntry), InvoiceBookDepartment(dep)};
}

bool BookPeriodChanged(CompanyContext& ctx, const QDate& before, const QDate& after) {
    // With two-month periods, going from March to April keeps the number, while April to May asks
    // for another.
    return InvoicePeriodDate(ctx, before) != InvoicePeriodDate(ctx, after);
}

QStringList UpperDepartment(CompanyContext& ctx, const QString& dep) {
    MSQLTable& dept = sharedTables(ctx).table(QStringLiteral("DEPT"));
    const auto upOf = [&](const QString& d) {
        return dept.findKey({d}) ? dept.asString(QStringLiteral("UP")).trimmed() : QString();
    };
    QStringList keys;
    QSet<QString> seen;
    QString d = dep.trimmed();
    // For A under B under C, the steps give B, C and, since C has no upper department, C again. A
    // itself is not in the list. A department not found in DEPT counts as a top one and gives
    // itself.
    while (!d.isEmpty() && !seen.contains(d)) {  // a loop in DEPT.UP ends the chain
        seen.insert(d);
        const QString up = upOf(d);
        keys << (up.isEmpty() ? d : up);
        d = up;
    }
    return keys;
}

Sql DepartmentChainText(CompanyContext& ctx, const QString& dep) {
    // The leading placeholder keeps the IN list valid when the chain has no keys, as for a blank
    // department.
    Sql sql(QStringLiteral("?"), {QString()});
    for (const QString& k : UpperDepartment(ctx, dep)) sql.add(QStringLiteral(", ?"), {k});
    return sql;
}

Sql BookFilterText(CompanyContext& ctx, const InvoiceBookKey& key) {
    // Each piece of SQL carries its own values, so the pieces must be added in the order of their
    // placeholders.
    Sql sql(QStringLiteral("(YYMM = ?) AND (INV_ID = ?) AND ((DEP = ? AND SEQ_RULE = ?) OR (DEP IN ("),
            {key.period, key.kind, key.dep, kRuleOwn});
    sql.add(DepartmentChainText(ctx, key.dep));
    sql.add(QStringLiteral(") AND SEQ_RULE = ?))"), {kRuleShared});
    return sql;
}

QString BookQueryCaption(CompanyContext& ctx, const QDate& period, int formatEntry) {
    const QString taxba = QStringLiteral("TAXBA");
    // In calendar mode 1 the year counts from 1911: 2024 is shown as 113.
    const int year = ctx.record.CalendarMode == 1 ? period.year() - 1911 : period.year();
    const QString kind = formatEntry >= 0 ? InvoiceBookKind(QString(), formatEntry) : QString();
    int kindText = 0;
    if (kind == u"3") kindText = 10006;
    else if (kind == u"2") kindText = 10005;
    else if (kind == u"4") kindText = 10107;
    else if (kind == u"5") kindText = 10108;
    else if (kind == u"6") kindText = 10109;
    const QString kindName = kindText ? LoadFormResourceStr(ctx, QStringLiteral("INVCN"), kindText) : QString();
    return QString::number(year) + LoadFormResourceStr(ctx, taxba, 10600) +
           QStringLiteral("%1").arg(period.month(), 2, 10, QLatin1Char('0')) + LoadFormResourceStr(ctx, taxba, 10601) +
           u' ' + kindName + u' ' + LoadFormResourceStr(ctx, taxba, 10430);
}

QVector<InvoiceBook> BooksOfPeriod(CompanyContext& ctx, const InvoiceBookKey& key) {
    QVector<InvoiceBook> books;
    if (key.kind.isEmpty() || !key.period.isValid()) return books;
    // Used-up books are dropped here rather than in the query, so the test follows CompareSeqNo
    // and its rule of length first.
    for (const InvoiceBook& b : allBooks(ctx, key))
        if (!b.usedUp()) books << b;
    return books;
}

std::optional<InvoiceBook> FindSharedBook(CompanyContext& ctx, const InvoiceBookKey& key) {
    return sharedBookIn(ctx, BooksOfPeriod(ctx, key), key);
}

std::optional<InvoiceBook> FindSharedBookNo(CompanyContext& ctx, const InvoiceBookKey& key, int bookNo) {
    return sharedBookIn(ctx, BooksOfPeriod(ctx, key), key, bookNo);
}

bool TakeNumberFromBook(CompanyContext& ctx, InvoiceBookState& state, DataSet& invoice, const InvoiceBookKey& key) {
    // The old proposal is dropped before the search. If no book turns up, state.book keeps its
    // former content, and bookFound is what marks it as invalid.
    state.bookFound = false;
    state.proposedNo.clear();
    const QVector<InvoiceBook> books = BooksOfPeriod(ctx, key);
    std::optional<InvoiceBook> book;
    for (const InvoiceBook& b : books) {
        // The department's first book with numbers left is taken whatever its SEQ_RULE; the chain
        // is tried only when there is none.
        if (b.dep == key.dep) {
            book = b;
            break;
        }
    }
    if (!book) book = sharedBookIn(ctx, books, key);
    if (!book) {
        state.bookNo.clear();
        setInvoiceNo(ctx, invoice, QString());
        return false;
    }
    remember(ctx, state, invoice, *book);
    return true;
}

BookNoResult EnterBookNumber(CompanyContext& ctx, InvoiceBookState& state, DataSet& invoice,
                             const InvoiceBookKey& key, QString& bookNoText) {
    const QString typed = bookNoText.trimmed();
    if (typed.isEmpty()) {
        if (!state.bookNo.isEmpty()) bookNoText = state.bookNo;
        return BookNoResult::Restored;
    }
    bool ok = false;
    int n = typed.toInt(&ok);
    // A text that is no number is looked up as book 0.
    if (!ok) n = 0;

    std::optional<InvoiceBook> book;
    if (!key.kind.isEmpty() && key.period.isValid()) {
        // Used-up books are included here so that the user can be told UsedUp instead of
        // NoSuchBook. An own book found this way also ends the search, and no shared book of that
        // number is tried. Shared books are searched without the used-up ones, so a used-up shared
        // book is reported as NoSuchBook.
        const QVector<InvoiceBook> own =
            allBooks(ctx, key, Sql(QStringLiteral(" AND DEP = ? AND INV_BOOK = ?"), {key.dep, n}));
        if (!own.isEmpty()) book = own.first();
    }
    if (!book) book = FindSharedBookNo(ctx, key, n);
    if (!book) {
        MessageDlg(LoadFormResourceStr(ctx, kSet, 10311), MsgDlgType::Information, mbOK);
        // State and invoice row are still unchanged at this point; only the field text goes back
        // to the remembered book.
        bookNoText = state.bookNo;
        return BookNoResult::NoSuchBook;
    }
    if (book->usedUp()) {
        MessageDlg(LoadFormResourceStr(ctx, kSet, 10310), MsgDlgType::Information, mbOK);
        bookNoText = state.bookNo;
        return BookNoResult::UsedUp;
    }
    remember(ctx, state, invoice, *book);
    bookNoText = state.bookNo;
    return BookNoResult::Taken;
}

QString FindBookOfNumber(CompanyContext& ctx, const QDate& period, const QString& formatCode, const QString& dep,
                         const QString& invNo) {
    QString kind = InvoiceBookKind(formatCode);
    if (kind.isEmpty()) kind = QStringLiteral("3");
    const QString no = invNo.trimmed();
    // The first two characters are the track, the rest the sequence: AB00000012 is looked up as
    // track AB and 00000012. Both ends of a book's range belong to it, and used-up books count
    // too.
    const QString seq = no.mid(2);
    QSqlQuery q = Database::exec(
        ctx.orvData(),
        Sql(QStringLiteral("SELECT INV_BOOK, F_SEQ_NO, E_SEQ_NO FROM INV_ID WHERE YYMM = ? AND INV_ID = ? AND DEP = ? "
                           "AND TRACK_ID = ? ORDER BY INV_BOOK"),
            {period, kind, InvoiceBookDepartment(dep), no.left(2)}));
    while (q.next()) {
        if (CompareSeqNo(q.value(1).toString().trimmed(), seq) <= 0 &&
            CompareSeqNo(q.value(2).toString().trimmed(), seq) >= 0)
            return QString::number(q.value(0).toInt());
    }
    return QStringLiteral("1");
}

AdvanceResult AdvanceBookNumber(CompanyContext& ctx, InvoiceBookState& state, DataSet& invoice) {
    state.beyondBook = false;
    state.checkCodeFailed = false;
    if (!state.bookFound) return AdvanceResult::NoBook;
    QSqlDatabase db = ctx.orvData();
    const InvoiceBook& b = state.book;
    // Shared by the SELECT and the UPDATE, so the row that is locked is the row that is changed.
    const Sql where(QStringLiteral(" WHERE YYMM = ? AND INV_ID = ? AND DEP = ? AND INV_BOOK = ?"),
                    {b.yymm, b.invId, b.dep, b.invBook});

    // SQLite's transaction takes the write lock at its start; PostgreSQL locks the row.
    Transaction tx(db);
    Sql select = Sql(QStringLiteral("SELECT TRACK_ID, E_SEQ_NO, SEQ_NO FROM INV_ID")) + where;
    if (ctx.dialect().engine() == Engine::PostgreSQL) select.add(QStringLiteral(" FOR UPDATE"));
    QSqlQuery q = Database::exec(db, select);
    if (!q.next()) {
        state.bookFound = false;
        return AdvanceResult::NoBook;
    }
    // These values replace those in state.book, which may be out of date since the number was
    // proposed.
    const QString track = q.value(0).toString().trimmed();
    const QString last = q.value(1).toString().trimmed();
    const QString next = q.value(2).toString().trimmed();
    // Lets go of the SELECT's result so that no read is left open on this connection during the
    // UPDATE and commit.
    q = QSqlQuery();

    QString no = invoice.asString(QStringLiteral("INV_NO")).trimmed();
    QString n = no.mid(2, 8);
    if (CompareSeqNo(n, last) > 0) {
        state.beyondBook = true;
        return AdvanceResult::BeyondBook;
    }
    AdvanceResult result = AdvanceResult::Advanced;
    // Only an unchanged proposal is replaced; a number the user typed is kept. Example: AB00000012
    // was proposed and SEQ_NO now stands at 00000014, so the invoice gets AB00000014 and the book
    // moves on. Had the book ended at 00000013, the result would be UsedUp.
    if (no == state.proposedNo && CompareSeqNo(n, next) < 0) {
        // Another desk handed the proposed number out: take the book's next one.
        if (CompareSeqNo(next, last) > 0) {
            state.bookFound = false;
            state.proposedNo.clear();
            setInvoiceNo(ctx, invoice, QString(), false);
            return AdvanceResult::UsedUp;
        }
        n = next;
        no = track + next;
        state.proposedNo = no;
        state.checkCodeFailed = !setInvoiceNo(ctx, invoice, no, false);
        result = AdvanceResult::Retaken;
    }
    // A typed number below SEQ_NO leaves the book where it is, since moving it back would propose
    // numbers already passed. A retaken number equals SEQ_NO and goes on.
    if (CompareSeqNo(n, next) < 0) return AdvanceResult::Unchanged;
    // Counts on from the invoice's number, not from SEQ_NO: typing 00000020 while the book stands
    // at 00000014 means 14 to 19 are no longer proposed.
    const QString after = IncrementBillNo(n);
    Database::exec(db, Sql(QStringLiteral("UPDATE INV_ID SET SEQ_NO = ?"), {after}) + where);
    tx.commit();
    // Set after the commit, so the remembered book does not run ahead of the table if the update
    // fails.
    state.book.seqNo = after;
    return result;
}

}  // namespace qen
