#pragma once
// Invoice books (INV_ID): ranges of sales invoice numbers per period, book kind and department.
// A book proposes TRACK_ID + SEQ_NO; the number is handed out at confirm, atomically under a lock
// of the book row, so two desks never confirm the same number. Messages of set INV_NO.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Sql.h"

namespace qen {

// One row of INV_ID.
struct InvoiceBook {
    QDate yymm;
    QString invId, dep;
    int invBook = 0;
    QString trackId, fSeqNo, eSeqNo, seqNo, seqRule;
    int cntInv = 0;
    bool usedUp() const;  // SEQ_NO above E_SEQ_NO
    QString nextInvoiceNo() const { return trackId + seqNo; }
};

// Period, book kind and department of an invoice, as the books are registered.
struct InvoiceBookKey {
    QDate period;  // InvoicePeriodDate
    QString kind;  // InvoiceBookKind; empty: no books
    QString dep;   // InvoiceBookDepartment
};

// The book state of one invoice window.
struct InvoiceBookState {
    bool bookFound = false;   // the invoice number came from `book`
    InvoiceBook book;         // the remembered book row
    QString bookNo;           // the remembered book number, as the book-number field shows it
    QString proposedNo;       // the number the book proposed
    bool beyondBook = false;  // set by AdvanceBookNumber
    bool checkCodeFailed = false;  // AdvanceBookNumber took another number whose code failed (not told yet)
};

// Digit texts compared as numbers would be: by length, then character by character.
int CompareSeqNo(const QString& a, const QString& b);
// Book kind of a format list entry (0 "3", 1 "2", 2 "4", 3 "5", 4 "6"; others empty) when the user
// changed the format (entry >= 0), else of the format code ("32"/"34" "2", "31"/"33" "3", "35" "4",
// "36" "5", "37" "6"; others empty).
QString InvoiceBookKind(const QString& formatCode, int formatEntry = -1);
// First day of the invoice date's month; with two-month periods an odd month gives the next one.
QDate InvoicePeriodDate(CompanyContext& ctx, const QDate& invoiceDate);
// The department trimmed, "0000" when empty.
QString InvoiceBookDepartment(const QString& dep);
InvoiceBookKey InvoiceBookKeyOf(CompanyContext& ctx, const QDate& invoiceDate, const QString& formatCode,
                                int formatEntry, const QString& dep);
// True when a date change needs another book number (the period changed).
bool BookPeriodChanged(CompanyContext& ctx, const QDate& before, const QDate& after);

// Keys of the department chain (DEPT.UP): a department with an upper department gives its upper
// departments up to the top (the top one twice), a top department itself.
QStringList UpperDepartment(CompanyContext& ctx, const QString& dep);
// "?" list with the values "" and the chain's keys, for an IN (...).
Sql DepartmentChainText(CompanyContext& ctx, const QString& dep);
// Condition of the book query window: the department's own "T" books and the chain's "F" books.
Sql BookFilterText(CompanyContext& ctx, const InvoiceBookKey& key);
// Caption of the book query window for a format list entry (-1: none).
QString BookQueryCaption(CompanyContext& ctx, const QDate& period, int formatEntry);

// Books of the period and kind that have numbers left, by department and book number.
QVector<InvoiceBook> BooksOfPeriod(CompanyContext& ctx, const InvoiceBookKey& key);
// The first shared ("F") book with numbers left of the chain of key.dep.
std::optional<InvoiceBook> FindSharedBook(CompanyContext& ctx, const InvoiceBookKey& key);
// The shared book number `bookNo` with numbers left of the chain of key.dep.
std::optional<InvoiceBook> FindSharedBookNo(CompanyContext& ctx, const InvoiceBookKey& key, int bookNo);

// Proposes the next number for the current invoice row: the department's own book with numbers
// left, else a shared book of its chain. Sets INV_NO (cleared without a book) and CHK_CODE.
bool TakeNumberFromBook(CompanyContext& ctx, InvoiceBookState& state, DataSet& invoice, const InvoiceBookKey& key);

enum class BookNoResult { Restored, Taken, NoSuchBook, UsedUp };
// Leaving the book-number field with `bookNoText`: the department's own book of that number or a
// shared one of its chain gives the invoice number. NoSuchBook (10311) puts the remembered number
// back into `bookNoText`; UsedUp shows 10310.
BookNoResult EnterBookNumber(CompanyContext& ctx, InvoiceBookState& state, DataSet& invoice,
                             const InvoiceBookKey& key, QString& bookNoText);

// Book number of an existing invoice number ("1" when no book holds it).
QString FindBookOfNumber(CompanyContext& ctx, const QDate& period, const QString& formatCode, const QString& dep,
                         const QString& invNo);

enum class AdvanceResult { NoBook, Unchanged, Advanced, Retaken, BeyondBook, UsedUp };
// At confirm: hands out the invoice's number by moving the book's SEQ_NO past it, in a transaction
// with the book row locked. A proposed number another desk handed out meanwhile is replaced by the
// book's next one (Retaken, check code recomputed); UsedUp when none is left (INV_NO cleared).
// BeyondBook (state.beyondBook): the number lies above E_SEQ_NO; the confirm shows 12010.
// Nothing is shown here: a failed check code of a retaken number sets state.checkCodeFailed.
// Called inside the confirm's transaction, the lock lasts until the invoice row is written.
AdvanceResult AdvanceBookNumber(CompanyContext& ctx, InvoiceBookState& state, DataSet& invoice);

}  // namespace qen
