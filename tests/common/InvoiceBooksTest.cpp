// Invoice books: periods, kinds, department chains, proposing and handing out numbers, shared
// books of upper departments and two desks on one book.
#include <gtest/gtest.h>

#include <QSet>
#include <latch>
#include <mutex>
#include <thread>

#include "common/InvoiceBooks.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

namespace {
// Books are stored under the first day of their period's last month, so this date stands for
// January and February 2024 together when periods last two months.
const QDate kFeb(2024, 2, 1);

// An invoice row in memory, as the invoice window holds it before it is posted.
std::unique_ptr<MMemTable> invoiceRow() {
    auto t = std::make_unique<MMemTable>();
    // The fields are defined before the table opens, and the appended row is then the current one
    // that the tests read and write.
    for (const auto& [name, size] : {std::pair{"INV_NO", 14}, std::pair{"CHK_CODE", 10}}) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.size = size;
        t->addField(f);
    }
    t->open();
    t->append();
    return t;
}
}  // namespace

// Gives each test a department tree, an unposted invoice row and an empty book state. The usual
// path is TakeNumberFromBook, which proposes a number and notes its book in the state, followed by
// AdvanceBookNumber, which uses that state to move SEQ_NO in the database. The same state and
// invoice must therefore be passed to both calls.
class InvoiceBooksTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // Selects two-month periods. The default key is dated in January, so without this setting
        // it would not find books stored under kFeb.
        ctx().record.InvoicePeriod = "1";
        // TOP <- MID <- LEAF, and OTHER beside them.
        dept("TOP", "");
        dept("MID", "TOP");
        dept("LEAF", "MID");
        dept("OTHER", "");
        invoice = invoiceRow();
    }
    void TearDown() override {
        // The row is released before the base class takes down the company.
        invoice.reset();
        CompanyTest::TearDown();
    }
    // An empty upper department marks the top of a tree.
    void dept(const QString& dep, const QString& up) {
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME, UP) VALUES (?, ?, ?)", {dep, dep, up}));
    }
    // SEQ_NO is the next number to hand out, and a book is used up once it lies past E_SEQ_NO.
    // Rule "F" lets lower departments use the book, while "T" keeps it to its own department.
    // CNT_INV is 50 whatever the range, so the tests' ranges rest on the first and last numbers.
    void book(const QString& dep, int no, const QString& track, const QString& first, const QString& last,
              const QString& next, const QString& rule, const QString& kind = "3", const QDate& period = kFeb) {
        company().exec(Sql("INSERT INTO INV_ID (YYMM, INV_ID, DEP, INV_BOOK, TRACK_ID, F_SEQ_NO, E_SEQ_NO, SEQ_NO, "
                           "CNT_INV, SEQ_RULE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {period, kind, dep, no, track, first, last, next, 50, rule}));
    }
    // Reads the stored row afresh, which shows whether a call really moved the book or only
    // changed the state in memory. It looks in the kFeb period only.
    QString seqNo(const QString& dep, int no, const QString& kind = "3") {
        return company()
            .scalar(Sql("SELECT SEQ_NO FROM INV_ID WHERE YYMM = ? AND INV_ID = ? AND DEP = ? AND INV_BOOK = ?",
                        {kFeb, kind, dep, no}))
            .toString();
    }
    // Format "31" leads to kind "3", the default kind of book(), and -1 means that no format entry
    // overrides it. An empty department finds the books stored under "0000".
    InvoiceBookKey key(const QString& dep, const QDate& date = QDate(2024, 1, 15), const QString& format = "31") {
        return InvoiceBookKeyOf(ctx(), date, format, -1, dep);
    }
    QString invNo() const { return invoice->asString("INV_NO"); }
    static QString inv(int text) { return LoadFormResourceStr("INV_NO", text); }

    std::unique_ptr<MMemTable> invoice;
    InvoiceBookState state;
};

TEST_F(InvoiceBooksTest, PeriodsFollowTheInvoicePeriodSetting) {
    struct Case {
        const char* setting;
        QDate date, period;
    } cases[] = {
        {"1", {2024, 1, 15}, {2024, 2, 1}},  {"1", {2024, 2, 29}, {2024, 2, 1}}, {"1", {2024, 11, 30}, {2024, 12, 1}},
        {"1", {2024, 12, 5}, {2024, 12, 1}}, {"", {2024, 1, 15}, {2024, 1, 1}},  {"0", {2024, 3, 10}, {2024, 3, 1}},
        {"1", {}, {}},
    };
    // An odd month moves on to the even month after it, so 2024-11-30 belongs to 2024-12-01, while
    // an even month goes to its own first day. Both "" and "0" mean one-month periods. An invalid
    // date stays invalid.
    for (const Case& c : cases) {
        ctx().record.InvoicePeriod = c.setting;
        EXPECT_EQ(InvoicePeriodDate(ctx(), c.date), c.period) << c.setting << c.date.toString().toStdString();
    }

    struct Move {
        const char* setting;
        QDate from, to;
        bool newNumber;
    } moves[] = {
        {"1", {2024, 1, 5}, {2024, 2, 20}, false}, {"1", {2024, 2, 5}, {2024, 3, 1}, true},
        {"1", {2023, 12, 31}, {2024, 1, 1}, true}, {"1", {2023, 1, 5}, {2024, 1, 5}, true},
        {"", {2024, 1, 5}, {2024, 2, 20}, true},   {"", {2024, 1, 5}, {2024, 1, 31}, false},
    };
    // A new number is needed only when the two dates fall in different periods. January 5 to
    // February 20 stays within one two-month period, but the same day a year later does not, so
    // the year counts too.
    for (const Move& m : moves) {
        ctx().record.InvoicePeriod = m.setting;
        EXPECT_EQ(BookPeriodChanged(ctx(), m.from, m.to), m.newNumber) << m.from.toString().toStdString();
    }
}

TEST_F(InvoiceBooksTest, BookKindsOfFormatsAndFormatEntries) {
    struct Case {
        const char* format;
        int entry;
        const char* kind;
    } cases[] = {
        {"31", -1, "3"}, {"33", -1, "3"}, {"32", -1, "2"}, {"34", -1, "2"}, {"35", -1, "4"}, {"36", -1, "5"},
        {"37", -1, "6"}, {"21", -1, ""},  {"", -1, ""},    {"31", 1, "2"},  {"32", 0, "3"},  {"", 2, "4"},
        {"", 3, "5"},    {"", 4, "6"},    {"31", 5, ""},
    };
    // An entry of 0 or more wins over the format: "31" with entry 1 gives kind "2", not "3". An
    // entry outside 0 to 4 gives no kind even though the format alone would have one.
    for (const Case& c : cases) EXPECT_EQ(InvoiceBookKind(c.format, c.entry), c.kind) << c.format << " " << c.entry;
}

TEST_F(InvoiceBooksTest, DepartmentChainsClimbToTheTop) {
    // These two name each other as upper department. The climb has to stop when it comes back to
    // its start, or it would not end.
    dept("LOOP1", "LOOP2");
    dept("LOOP2", "LOOP1");
    struct Case {
        const char* dep;
        QStringList chain;
    } cases[] = {
        {"LEAF", {"MID", "TOP", "TOP"}},
        {"MID", {"TOP", "TOP"}},
        {"TOP", {"TOP"}},
        {"0000", {"0000"}},  // no department row: itself
        {"LOOP1", {"LOOP2", "LOOP1"}},
    };
    // The climb closes with the top department itself, which is why TOP appears twice for LEAF:
    // once as the upper of MID and once as the end of the chain. The starting department is not
    // included unless it is the top or part of a loop.
    for (const Case& c : cases) EXPECT_EQ(UpperDepartment(ctx(), c.dep), c.chain) << c.dep;
    const Sql list = DepartmentChainText(ctx(), "LEAF");
    EXPECT_EQ(list.text, "?, ?, ?, ?");
    // An empty value leads the list, followed by the chain, so three departments give four
    // placeholders. LEAF itself is absent, which matters for its own shared books.
    EXPECT_EQ(list.values, (QVariantList{"", "MID", "TOP", "TOP"}));
}

TEST_F(InvoiceBooksTest, AJanuaryInvoiceTakesTheBookOfFebruaryWithTwoMonthPeriods) {
    // The key's date, 2024-01-15, becomes period 2024-02-01, where this book lies. The proposal is
    // the track followed by SEQ_NO, and it replaces whatever INV_NO held.
    book("0000", 1, "AB", "00000001", "00000250", "00000100", "T");
    invoice->setValue("INV_NO", "OLD");
    EXPECT_TRUE(TakeNumberFromBook(ctx(), state, *invoice, key("")));
    EXPECT_EQ(invNo(), "AB00000100");
    EXPECT_EQ(invoice->asString("CHK_CODE"), "1");
    EXPECT_TRUE(state.bookFound);
    EXPECT_EQ(state.bookNo, "1");
    EXPECT_EQ(seqNo("0000", 1), "00000100") << "proposing hands nothing out";

    // The key has to be built again after the setting changes, because the period is worked out
    // from it. A failed take also clears the number, the check code and the state, so no earlier
    // proposal is left behind.
    ctx().record.InvoicePeriod = "0";  // one-month periods: January has no book
    EXPECT_FALSE(TakeNumberFromBook(ctx(), state, *invoice, key("")));
    EXPECT_EQ(invNo(), "");
    EXPECT_EQ(invoice->asString("CHK_CODE"), "");
    EXPECT_FALSE(state.bookFound);

    ctx().record.InvoicePeriod = "1";
    EXPECT_FALSE(TakeNumberFromBook(ctx(), state, *invoice, key("", QDate(2024, 1, 15), "32"))) << "other kind";
}

TEST_F(InvoiceBooksTest, TheLastNumberIsHandedOutAndTheBookIsThenUsedUp) {
    book("0000", 1, "AB", "00000101", "00000150", "00000150", "T");
    ASSERT_TRUE(TakeNumberFromBook(ctx(), state, *invoice, key("")));
    EXPECT_EQ(invNo(), "AB00000150");
    EXPECT_EQ(AdvanceBookNumber(ctx(), state, *invoice), AdvanceResult::Advanced);
    EXPECT_EQ(invNo(), "AB00000150");
    // Handing out 150 moves SEQ_NO to 151, one past the end. That alone marks the book as used up
    // and takes it out of BooksOfPeriod.
    EXPECT_EQ(seqNo("0000", 1), "00000151");
    EXPECT_TRUE(BooksOfPeriod(ctx(), key("")).isEmpty());

    auto next = invoiceRow();
    InvoiceBookState nextState;
    EXPECT_FALSE(TakeNumberFromBook(ctx(), nextState, *next, key("")));
    EXPECT_EQ(next->asString("INV_NO"), "");

    book("0000", 2, "AC", "00000001", "00000050", "00000001", "T");
    // Book 1 is still in the table but used up, so the search passes over it and proposes from
    // book 2.
    EXPECT_TRUE(TakeNumberFromBook(ctx(), nextState, *next, key("")));
    EXPECT_EQ(next->asString("INV_NO"), "AC00000001");
    EXPECT_EQ(nextState.bookNo, "2");

    // The last number of a book ending at 99999999 uses it up as well.
    book("0000", 3, "AD", "99999990", "99999999", "99999999", "T", "2");
    auto last = invoiceRow();
    InvoiceBookState lastState;
    const InvoiceBookKey kind2 = key("", QDate(2024, 1, 15), "32");
    ASSERT_TRUE(TakeNumberFromBook(ctx(), lastState, *last, kind2));
    EXPECT_EQ(AdvanceBookNumber(ctx(), lastState, *last), AdvanceResult::Advanced);
    // One past 99999999 needs a ninth digit. As plain text "100000000" sorts before "99999999", so
    // a comparison by text order alone would still take this book for an open one.
    EXPECT_EQ(seqNo("0000", 3, "2"), "100000000");
    EXPECT_TRUE(BooksOfPeriod(ctx(), kind2).isEmpty());
}

TEST_F(InvoiceBooksTest, ConfirmMovesTheBookFromTheNumberUsed) {
    struct Case {
        const char* typed;
        AdvanceResult result;
        const char* seqAfter;
    } cases[] = {
        {"AB00000120", AdvanceResult::Advanced, "00000121"},  // the number proposed
        {"AB00000110", AdvanceResult::Unchanged, "00000120"},  // below SEQ_NO
        {"AB00000130", AdvanceResult::Advanced, "00000131"},   // above it
        {"AB00000200", AdvanceResult::Advanced, "00000201"},   // the last one
        {"AB00000201", AdvanceResult::BeyondBook, "00000120"},
    };
    for (const Case& c : cases) {
        // Every case starts from the same book at 120 and a new state, so a SEQ_NO moved by one
        // case does not affect the next.
        company().exec("DELETE FROM INV_ID");
        book("0000", 1, "AB", "00000101", "00000200", "00000120", "T");
        InvoiceBookState s;
        ASSERT_TRUE(TakeNumberFromBook(ctx(), s, *invoice, key("")));
        // The number is typed over after the proposal, so the state still knows the book. Typing
        // 130 skips the numbers between and moves SEQ_NO to 131; 110 lies below 120 and leaves it
        // alone; 201 lies past the end at 200 and leaves it alone too.
        invoice->setValue("INV_NO", c.typed);
        EXPECT_EQ(AdvanceBookNumber(ctx(), s, *invoice), c.result) << c.typed;
        EXPECT_EQ(s.beyondBook, c.result == AdvanceResult::BeyondBook) << c.typed;
        EXPECT_EQ(seqNo("0000", 1), c.seqAfter) << c.typed;
        EXPECT_EQ(invNo(), c.typed);
    }
    InvoiceBookState none;
    invoice->setValue("INV_NO", "ZZ00000001");
    EXPECT_EQ(AdvanceBookNumber(ctx(), none, *invoice), AdvanceResult::NoBook) << "a number typed without a book";
}

TEST_F(InvoiceBooksTest, DepartmentsUseTheirOwnBooksOrSharedBooksAbove) {
    // LEAF climbs through MID to TOP. The book of MID has rule "T" and is passed over for LEAF,
    // yet MID itself gets it ahead of the shared one.
    book("TOP", 1, "SH", "00000001", "00000100", "00000010", "F");
    book("MID", 2, "MT", "00000001", "00000100", "00000020", "T");
    book("OTHER", 3, "OT", "00000001", "00000100", "00000030", "F");
    struct Case {
        const char* dep;
        const char* number;  // "" for none
    } cases[] = {
        {"LEAF", "SH00000010"},  // no own book: the shared book of the top
        {"MID", "MT00000020"},   // its own book first
        {"TOP", "SH00000010"},
        {"OTHER", "OT00000030"},
        {"NEWDEP", ""},          // no own book, nothing shared above
        {"", ""},
    };
    for (const Case& c : cases) {
        InvoiceBookState s;
        // An empty expected number begins with the terminating zero, so the comparison then
        // expects the take to fail.
        EXPECT_EQ(TakeNumberFromBook(ctx(), s, *invoice, key(c.dep)), *c.number != 0) << c.dep;
        EXPECT_EQ(invNo(), c.number) << c.dep;
    }
    // An upper department's own book serves nobody below it.
    company().exec("DELETE FROM INV_ID WHERE DEP = 'TOP'");
    // The book of MID is still there but not shared, and the shared book of OTHER lies outside the
    // chain, so nothing is left for LEAF.
    EXPECT_FALSE(TakeNumberFromBook(ctx(), state, *invoice, key("LEAF")));
    // Nor does a used-up shared book.
    book("TOP", 1, "SH", "00000001", "00000100", "00000101", "F");
    EXPECT_FALSE(FindSharedBook(ctx(), key("LEAF")).has_value());
}

TEST_F(InvoiceBooksTest, ATypedBookNumberMayBeASharedBookOfAnUpperDepartment) {
    book("TOP", 1, "SH", "00000001", "00000100", "00000010", "F");
    book("LEAF", 2, "LF", "00000001", "00000100", "00000005", "T");
    book("LEAF", 4, "LX", "00000001", "00000100", "00000101", "T");  // used up
    book("OTHER", 3, "OT", "00000001", "00000100", "00000030", "F");
    book("MID", 5, "MT", "00000001", "00000100", "00000020", "T");
    ASSERT_TRUE(TakeNumberFromBook(ctx(), state, *invoice, key("LEAF")));
    EXPECT_EQ(invNo(), "LF00000005");

    struct Case {
        const char* typed;
        BookNoResult result;
        const char* field;   // the book-number field afterwards
        const char* number;  // INV_NO afterwards
        int message;         // 0: none
    } cases[] = {
        {"1", BookNoResult::Taken, "1", "SH00000010", 0},
        {"", BookNoResult::Restored, "1", "SH00000010", 0},
        {"2", BookNoResult::Taken, "2", "LF00000005", 0},
        {"3", BookNoResult::NoSuchBook, "2", "LF00000005", 10311},  // outside the chain
        {"5", BookNoResult::NoSuchBook, "2", "LF00000005", 10311},  // the upper department's own book
        {"x", BookNoResult::NoSuchBook, "2", "LF00000005", 10311},
        {"4", BookNoResult::UsedUp, "2", "LF00000005", 10310},  // the field shows the book in use again
    };
    // The cases run in order on one state and one invoice. "1" switches to the shared book, empty
    // text restores it, and "2" goes back to the own book. The refused entries after that must
    // each leave book 2 and its number in place.
    for (const Case& c : cases) {
        // A new prompter for each case keeps the messages of earlier cases out of the comparison.
        ScriptedPrompter prompts;
        // The field is both input and output: a refused entry is overwritten with the number of
        // the book in use.
        QString field = c.typed;
        EXPECT_EQ(EnterBookNumber(ctx(), state, *invoice, key("LEAF"), field), c.result) << c.typed;
        EXPECT_EQ(field, c.field) << c.typed;
        EXPECT_EQ(invNo(), c.number) << c.typed;
        EXPECT_EQ(prompts.shown, c.message ? QStringList{inv(c.message)} : QStringList{}) << c.typed;
    }
    // The shared book is handed out like an own one.
    QString field = "1";
    EnterBookNumber(ctx(), state, *invoice, key("LEAF"), field);
    EXPECT_EQ(AdvanceBookNumber(ctx(), state, *invoice), AdvanceResult::Advanced);
    // The key names LEAF, but the row that moves belongs to TOP, so the state must keep the
    // department of the book as well as its number.
    EXPECT_EQ(seqNo("TOP", 1), "00000011");
}

TEST_F(InvoiceBooksTest, TheBookQueryShowsOwnAndSharedBooks) {
    book("LEAF", 1, "LF", "00000001", "00000100", "00000005", "T");
    book("LEAF", 2, "LG", "00000001", "00000100", "00000005", "F");  // own shared book: not in the chain
    book("MID", 3, "MT", "00000001", "00000100", "00000020", "T");
    book("MID", 4, "MF", "00000001", "00000100", "00000020", "F");
    book("TOP", 5, "SH", "00000001", "00000100", "00000101", "F");  // used up, still listed
    book("OTHER", 6, "OT", "00000001", "00000100", "00000030", "F");
    book("LEAF", 7, "LK", "00000001", "00000100", "00000005", "T", "2");
    book("LEAF", 8, "LP", "00000001", "00000100", "00000005", "T", "3", QDate(2024, 4, 1));
    // The filter is joined into the WHERE clause together with its bound values. Sorting by
    // INV_BOOK gives a fixed order to compare.
    const auto listed = [&](const InvoiceBookKey& k) {
        QSqlQuery q = Database::exec(
            company().orv(), Sql("SELECT INV_BOOK FROM INV_ID WHERE ") + BookFilterText(ctx(), k) + Sql(" ORDER BY INV_BOOK"));
        QList<int> books;
        while (q.next()) books << q.value(0).toInt();
        return books;
    };
    // Own books need rule "T" and books from the chain need rule "F". That leaves 1 from LEAF, 4
    // from MID and 5 from TOP; 7 drops out for its kind and 8 for its period.
    EXPECT_EQ(listed(key("LEAF")), (QList<int>{1, 4, 5}));
    // The chain of TOP contains TOP itself, so its shared book is listed, unlike the shared book
    // of LEAF above.
    EXPECT_EQ(listed(key("TOP")), (QList<int>{5}));
    EXPECT_EQ(listed(key("NEWDEP")), QList<int>{});

    ctx().record.CalendarMode = 1;
    EXPECT_TRUE(BookQueryCaption(ctx(), kFeb, 0).startsWith("113" + LoadFormResourceStr("TAXBA", 10600) + "02"));
    ctx().record.CalendarMode = 0;
    EXPECT_TRUE(BookQueryCaption(ctx(), kFeb, 0).startsWith("2024"));
    EXPECT_TRUE(BookQueryCaption(ctx(), kFeb, 0).contains(LoadFormResourceStr("INVCN", 10006)));
}

TEST_F(InvoiceBooksTest, TheBookOfAStoredNumber) {
    book("0000", 4, "AB", "00000001", "00000050", "00000051", "T");
    book("0000", 2, "AB", "00000051", "00000100", "00000060", "T");
    book("0000", 3, "AB", "00000001", "00000050", "00000001", "T", "2");
    struct Case {
        const char* format;
        const char* dep;
        const char* number;
        const char* bookNo;
    } cases[] = {
        {"31", "", "AB00000060", "2"},  {"31", "", "AB00000050", "4"}, {"31", "0000", "AB00000001", "4"},
        {"32", "", "AB00000020", "3"},  {"31", "", "AC00000060", "1"}, {"31", "", "AB00000101", "1"},
        {"99", "", "AB00000070", "2"},  // a format outside the table looks in kind 3
        {"31", "MID", "AB00000060", "1"},
    };
    // The book is found by track and number range, not by SEQ_NO: AB00000050 leads to book 4
    // although that book is used up. "1" is the answer when nothing fits, since no book 1 exists
    // here. MID has no book of its own and gets "1" too.
    for (const Case& c : cases)
        EXPECT_EQ(FindBookOfNumber(ctx(), kFeb, c.format, c.dep, c.number), c.bookNo) << c.number << " " << c.format;
}

// ---- two desks on one book

TEST_F(InvoiceBooksTest, TwoDesksProposingTheSameNumberConfirmDifferentOnes) {
    // Two numbers are left, 100 and 101, exactly enough for both desks.
    book("0000", 1, "AB", "00000001", "00000101", "00000100", "T");
    // The second desk has its own connection to the same database. It copies the record so that
    // both desks work with the same period setting.
    CompanyContext other(QStringLiteral("_desk2"));
    other.open(company().setting());
    other.record = ctx().record;
    auto otherInvoice = invoiceRow();
    InvoiceBookState otherState;

    ASSERT_TRUE(TakeNumberFromBook(ctx(), state, *invoice, key("")));
    ASSERT_TRUE(TakeNumberFromBook(other, otherState, *otherInvoice, key("")));
    EXPECT_EQ(invNo(), "AB00000100");
    EXPECT_EQ(otherInvoice->asString("INV_NO"), "AB00000100");

    EXPECT_EQ(AdvanceBookNumber(ctx(), state, *invoice), AdvanceResult::Advanced);
    // This desk also proposed 100, but the stored SEQ_NO is already 101. It takes 101 in its place
    // and moves the book to 102. A number typed below SEQ_NO is merely left alone, whereas here
    // the proposal itself was lost.
    EXPECT_EQ(AdvanceBookNumber(other, otherState, *otherInvoice), AdvanceResult::Retaken);
    EXPECT_EQ(invNo(), "AB00000100");
    EXPECT_EQ(otherInvoice->asString("INV_NO"), "AB00000101");
    EXPECT_EQ(otherInvoice->asString("CHK_CODE"), "3") << "recomputed for the new number";
    EXPECT_EQ(seqNo("0000", 1), "00000102");

    // The book's last number goes to the desk that confirms first; the other gets none.
    auto third = invoiceRow(), fourth = invoiceRow();
    InvoiceBookState s3, s4;
    // Sets the book back so that just its last number, 101, is open to both proposals.
    company().exec("UPDATE INV_ID SET SEQ_NO = '00000101'");
    ASSERT_TRUE(TakeNumberFromBook(ctx(), s3, *third, key("")));
    ASSERT_TRUE(TakeNumberFromBook(other, s4, *fourth, key("")));
    EXPECT_EQ(AdvanceBookNumber(other, s4, *fourth), AdvanceResult::Advanced);
    // Nothing is left to retake, so the lost proposal is cleared and the row does not keep a
    // number that the other desk owns.
    EXPECT_EQ(AdvanceBookNumber(ctx(), s3, *third), AdvanceResult::UsedUp);
    EXPECT_EQ(third->asString("INV_NO"), "");
    EXPECT_EQ(fourth->asString("INV_NO"), "AB00000101");
    other.close();
}

TEST_F(InvoiceBooksTest, DesksConfirmingAtOnceNeverShareANumber) {
    constexpr int kDesks = 2, kInvoices = 40;
    book("0000", 1, "AB", "00000001", "00009999", "00000001", "T");
    std::mutex setup;
    // The first latch lets both desks start together, so their calls overlap. The second keeps
    // either from closing its context while the other still draws numbers.
    std::latch ready(kDesks), done(kDesks);
    // The vectors have their full size before the threads start and each desk writes only to its
    // own slot, so they need no lock.
    std::vector<QStringList> numbers(kDesks);
    std::vector<std::string> errors(kDesks);
    std::vector<std::thread> desks;
    // These are copied out on the main thread, so the desks do not touch the fixture's own
    // context.
    const ConnectionSetting setting = company().setting();
    const TCompanyRecord record = ctx().record;
    for (int d = 0; d < kDesks; ++d) {
        desks.emplace_back([&, d] {
            // Declared outside the try block so that it lives until the locked reset at the end.
            std::unique_ptr<CompanyContext> desk;
            try {
                std::lock_guard lock(setup);  // contexts open and close one at a time
                desk = test::OpenDesk(setting, record, QStringLiteral("_desk%1").arg(d));
            } catch (const std::exception& e) {
                // The error is stored and the thread goes on to both latches. Leaving early would
                // keep the other desk waiting forever, and an exception escaping a thread would
                // end the process.
                errors[d] = e.what();
            }
            ready.arrive_and_wait();
            try {
                // If opening failed, desk is null; the check on the stored error then skips the
                // loop.
                for (int i = 0; errors[d].empty() && i < kInvoices; ++i) {
                    auto row = invoiceRow();
                    InvoiceBookState s;
                    const InvoiceBookKey k = InvoiceBookKeyOf(*desk, QDate(2024, 1, 15), "31", -1, "");
                    if (!TakeNumberFromBook(*desk, s, *row, k)) throw std::runtime_error("no book");
                    const AdvanceResult r = AdvanceBookNumber(*desk, s, *row);
                    // Retaken is an ordinary outcome here: the other desk confirmed between this
                    // desk's proposal and its own confirmation.
                    if (r != AdvanceResult::Advanced && r != AdvanceResult::Retaken) throw std::runtime_error("refused");
                    numbers[d] << row->asString("INV_NO");
                }
            } catch (const std::exception& e) {
                errors[d] = e.what();
            }
            done.arrive_and_wait();
            std::lock_guard lock(setup);
            desk.reset();
        });
    }
    for (auto& t : desks) t.join();
    QSet<QString> all;
    for (int d = 0; d < kDesks; ++d) {
        EXPECT_EQ(errors[d], "") << "desk " << d;
        EXPECT_EQ(numbers[d].size(), kInvoices);
        for (const QString& no : numbers[d]) all.insert(no);
    }
    EXPECT_EQ(all.size(), kDesks * kInvoices);
    EXPECT_TRUE(all.contains("AB00000001") && all.contains("AB00000080"));
    // Two desks with 40 invoices each draw 80 numbers from 1. With 80 different numbers and SEQ_NO
    // at 81, none was given twice and none was skipped.
    EXPECT_EQ(seqNo("0000", 1), "00000081");
}
