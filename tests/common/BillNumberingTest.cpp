// Bill numbers: patterns filled in by date, counters, freed numbers handed out again, and takes
// from two desks at once.
#include <gtest/gtest.h>

#include <QSet>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>

#include "common/BillNumbering.h"
#include "TestCompany.h"

using namespace qen;

namespace {
// In a YMDD pattern this date reads 4315: last digit of the year, month 3, day 15.
const QDate kMar15(2004, 3, 15);
}

// Three tables carry the state: BILN holds the pattern and reuse switch of a series, BILN1 a
// counter for each filled-in mask, and BILD the freed numbers. The helpers write or read these
// directly, so a test can check what a take left behind.
class BillNumberingTest : public test::CompanyTest {
protected:
    // DEL_ID is N by default, so freed numbers stay out of play with flag 0 unless a test passes
    // Y.
    void series(const QString& id, const QString& pattern, const QString& delId = QStringLiteral("N")) {
        company().exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID) VALUES (?, ?, ?)", {id, pattern, delId}));
    }
    void freed(const QString& no) {
        company().exec(Sql("INSERT INTO BILD (SQNO, USR) VALUES (?, ?)", {no, "OTHER"}));
    }
    // The key is the pattern with its date filled in and the counter letters left, such as
    // RT4315NNNN. The result is a null variant when no row exists, which toInt() would turn into
    // 0.
    QVariant sq(const QString& mask) {
        return company().scalar(Sql("SELECT SQ FROM BILN1 WHERE PAT = ?", {mask}));
    }
    // Exactly one row is asked for, so a number recorded twice fails as well.
    bool isFreed(const QString& no) { return company().count("BILD", Sql("SQNO = ?", {no})) == 1; }
    QString take(const QString& id, int flag = 0, const QDate& date = kMar15) {
        return TakeNextBillNo(ctx(), id, flag, date);
    }
    QString peek(const QString& id, int flag = 0, const QDate& date = kMar15) {
        return PeekNextBillNo(ctx(), id, flag, date);
    }
};

TEST_F(BillNumberingTest, PeekShowsTheFirstNumberAndTakeConsumesIt) {
    series("RT", "RTYMDDNNNN");
    EXPECT_EQ(peek("RT"), "RT43150001");
    // Comparing with QVariant(0) instead of using toInt() tells a row standing at 0 from a missing
    // row.
    EXPECT_EQ(sq("RT4315NNNN"), QVariant(0)) << "peek leaves the counter row at 0";
    EXPECT_EQ(peek("RT"), "RT43150001");
    EXPECT_EQ(take("RT"), "RT43150001");
    EXPECT_EQ(sq("RT4315NNNN").toInt(), 1);
    EXPECT_EQ(take("RT"), "RT43150002");
    // The new date gives the mask RT4316NNNN, which has its own row and starts at 1, while the
    // counter of the 15th stays at 2.
    EXPECT_EQ(take("RT", 0, QDate(2004, 3, 16)), "RT43160001") << "each day has its own counter";
    EXPECT_EQ(sq("RT4315NNNN").toInt(), 2);
}

// A single M or D is written as one character that goes on with letters after 9: month 12 is C,
// day 10 is A and day 31 is V. Calendar mode 1 counts years from 1911, so 2004 becomes 93, or 0093
// in four places. A longer pattern is cut to ten characters, which leaves two counter digits in
// the case with eight N.
TEST_F(BillNumberingTest, DateTokensFillThePattern) {
    struct Case {
        const char* pattern;
        QDate date;
        int calendar;
        const char* number;
    } cases[] = {
        {"RTYMDNNNNN", {2004, 3, 9}, 0, "RT43900001"},
        {"RTYMDNNNNN", {2004, 3, 10}, 0, "RT43A00001"},
        {"RTYMDNNNNN", {2004, 3, 31}, 0, "RT43V00001"},
        {"RTYMDNNNNN", {2004, 3, 23}, 0, "RT43N00001"},  // the day letter N is no counter
        {"RTYMDDNNNN", {2004, 12, 5}, 0, "RT4C050001"},
        {"RTYMMDDNNN", {2004, 12, 5}, 0, "RT41205001"},
        {"RTYYMMDDNN", {2004, 3, 15}, 1, "RT93031501"},
        {"RTYYYYMMNN", {2004, 3, 15}, 1, "RT00930301"},
        {"RTYYYYMMNN", {2004, 3, 15}, 0, "RT20040301"},
        {"RTYYYMMNNN", {2004, 3, 15}, 0, "RT00403001"},
        {"RTYMDDYNNN", {2004, 3, 15}, 0, "RT4315Y001"},  // only the first run of a letter counts
        {"RT-YMM.NNN", {2004, 3, 15}, 0, "RT-403.001"},
        {"RTYYMMDDNNNNNNNN", {2004, 3, 15}, 0, "RT04031501"},  // ten characters are used
        {"RTNNNNNNNN", {2004, 3, 15}, 0, "RT00000001"},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The mode stays in the shared context between cases, so it is set each time.
        ctx().record.CalendarMode = c.calendar;
        // Each case gets its own BILN row, but the counter belongs to the mask alone. Two cases
        // with the same filled-in mask would share a counter, and the second would not start at 1.
        const QString id = QStringLiteral("D%1").arg(i++);
        series(id, c.pattern);
        EXPECT_EQ(take(id, 0, c.date), c.number) << c.pattern << " " << c.date.toString().toStdString();
    }
}

// Without a run of N there is nothing to count: the mask, padded with blanks to ten characters, is
// returned on each call and BILN1 gets no row.
TEST_F(BillNumberingTest, PatternWithoutCounterGivesTheMaskAndCountsNothing) {
    series("RT", "RTYYMMDD");
    EXPECT_EQ(peek("RT"), "RT040315  ");
    EXPECT_EQ(take("RT"), "RT040315  ");
    EXPECT_EQ(take("RT"), "RT040315  ");
    EXPECT_EQ(company().count("BILN1"), 0);

    series("EM", "");
    EXPECT_EQ(take("EM"), QString(10, u' ')) << "an empty pattern loses its prefix too";
}

// The date is checked before the series is looked up, so the BILN row that a first call would
// otherwise create is not made either.
TEST_F(BillNumberingTest, NullDateGivesNoNumberAndWritesNothing) {
    EXPECT_EQ(peek("RT", 0, QDate()), "");
    EXPECT_EQ(take("RT", 1, QDate()), "");
    EXPECT_EQ(company().count("BILN"), 0);
    EXPECT_EQ(company().count("BILN1"), 0);
}

// No series exists beforehand, so the take itself writes the BILN row, with DEL_ID Y. Letters 1
// and 48 put A and z in front of a three-digit counter; 0, -1 and 49 lie outside that range and
// give the plain four-digit one.
TEST_F(BillNumberingTest, NewSeriesGetsTheDefaultPatternOfTheNumberLetter) {
    struct Case {
        int letter;
        const char* id;
        const char* pattern;
        const char* number;
    } cases[] = {
        {0, "RT", "RTYMDDNNNN", "RT43150001"},
        {1, "pt", "PTYMDDANNN", "PT4315A001"},  // the row is made under the upper-case id
        {48, "BT", "BTYMDDzNNN", "BT4315z001"},
        {49, "MK", "MKYMDDNNNN", "MK43150001"},
        {-1, "AR", "ARYMDDNNNN", "AR43150001"},
    };
    for (const Case& c : cases) {
        ctx().record.NumberLetter = c.letter;
        EXPECT_EQ(take(c.id), c.number) << c.letter;
        const QString id = QString::fromLatin1(c.id).toUpper();
        EXPECT_EQ(company().scalar(Sql("SELECT PAT FROM BILN WHERE BIL_ID = ?", {id})).toString(), c.pattern);
        EXPECT_EQ(company().scalar(Sql("SELECT DEL_ID FROM BILN WHERE BIL_ID = ?", {id})).toString(), "Y");
    }
}

// The call that creates the series goes straight to the counter, although 0003 is already waiting
// in BILD. From the second call on, the stored DEL_ID Y applies and 0003 comes first; the counter
// then goes on with 0002.
TEST_F(BillNumberingTest, FirstCallOfNewSeriesDoesNotReuseLaterCallsDo) {
    freed("RT43150003");
    EXPECT_EQ(take("RT"), "RT43150001");
    EXPECT_EQ(peek("RT"), "RT43150003");
    EXPECT_TRUE(isFreed("RT43150003")) << "peek leaves the freed number";
    EXPECT_EQ(take("RT"), "RT43150003");
    EXPECT_FALSE(isFreed("RT43150003"));
    EXPECT_EQ(sq("RT4315NNNN").toInt(), 1) << "a reused number does not advance the counter";
    EXPECT_EQ(take("RT"), "RT43150002");
}

// With flag 0 only an exact Y in DEL_ID allows reuse; N, blank and a small y do not. The flags 1
// and -1 allow it whatever DEL_ID says.
TEST_F(BillNumberingTest, FlagAndDelIdDecideWhetherFreedNumbersComeFirst) {
    struct Case {
        const char* delId;
        int flag;
        bool reuses;
    } cases[] = {{"Y", 0, true}, {"N", 0, false}, {"", 0, false}, {"y", 0, false}, {"N", 1, true}, {"Y", 1, true},
                 {"N", -1, true}};
    int i = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("F%1").arg(i++);
        // The two-character id and the eight letters after it fill the ten characters of a number.
        // An eleventh case would get a three-character id and lose its last counter digit.
        series(id, id + QStringLiteral("YMDDNNNN"), c.delId);
        freed(id + QStringLiteral("43150003"));
        const QString expected = id + (c.reuses ? QStringLiteral("43150003") : QStringLiteral("43150001"));
        EXPECT_EQ(peek(id, c.flag), expected) << c.delId << " flag " << c.flag;
        EXPECT_EQ(take(id, c.flag), expected) << c.delId << " flag " << c.flag;
        EXPECT_EQ(isFreed(id + QStringLiteral("43150003")), !c.reuses);
    }
}

// A freed number fits when it has the length of the mask, the same fixed characters in the same
// case, and a digit for each N. An underscore or percent sign stored in a number must not act as
// an SQL wildcard.
TEST_F(BillNumberingTest, FreedNumbersMatchTheMaskExactly) {
    series("RT", "RTYMDDNNNN", "Y");
    const QStringList others = {"RT4315_001", "RT43150001X", "RT4315001", "rt43150001", "RT4315 001", "RT4316%"};
    for (const QString& no : others) freed(no);
    EXPECT_EQ(take("RT"), "RT43150001");
    for (const QString& no : others) EXPECT_TRUE(isFreed(no)) << no.toStdString();
    freed("RT43150009");
    // The higher number was freed first, so getting 0005 shows that the order is by number and not
    // by entry.
    freed("RT43150005");
    EXPECT_EQ(peek("RT"), "RT43150005") << "lowest first";
    EXPECT_EQ(take("RT"), "RT43150005");
    EXPECT_EQ(take("RT"), "RT43150009");
    EXPECT_EQ(take("RT"), "RT43150002");

    // Wildcard characters of the pattern are ordinary characters.
    series("WC", "R_YMDDNNNN", "Y");
    freed("RX43150004");
    EXPECT_EQ(take("WC"), "R_43150001");
    freed("R_43150004");
    EXPECT_EQ(take("WC"), "R_43150004");
    EXPECT_TRUE(isFreed("RX43150004"));

    // Without a counter only the mask itself matches.
    series("NC", "NCYYMMDD", "Y");
    freed("NC040315XY");
    freed("NC040315  ");
    EXPECT_EQ(take("NC"), "NC040315  ");
    EXPECT_TRUE(isFreed("NC040315XY"));
}

// The return value is the number when a row was written and empty when not, both for an empty
// number and for one already recorded.
TEST_F(BillNumberingTest, RecycleRecordsEachNumberOnceAndExactly) {
    EXPECT_EQ(RecycleBillNo(ctx(), ""), "");
    EXPECT_EQ(company().count("BILD"), 0);

    // The stored time has no milliseconds. The starting time must be cut to the second too, or it
    // could lie after a row written in the same second.
    const QDateTime before = NowToSecond();
    EXPECT_EQ(RecycleBillNo(ctx(), "RT43150001"), "RT43150001");
    EXPECT_EQ(company().scalar(Sql("SELECT USR FROM BILD WHERE SQNO = ?", {"RT43150001"})).toString(), "ADMIN");
    const QDateTime at = company().scalar(Sql("SELECT DEL_DATE FROM BILD WHERE SQNO = ?", {"RT43150001"})).toDateTime();
    EXPECT_EQ(at.time().msec(), 0);
    EXPECT_GE(at, before);

    ctx().record.UserName = QStringLiteral("SECOND");
    // The first entry wins: the row keeps ADMIN although SECOND frees the number again.
    EXPECT_EQ(RecycleBillNo(ctx(), "RT43150001"), "") << "already recorded: nothing written";
    EXPECT_EQ(company().scalar(Sql("SELECT USR FROM BILD WHERE SQNO = ?", {"RT43150001"})).toString(), "ADMIN");

    for (const QString& no : {QStringLiteral("RT4315_001"), QStringLiteral("RT4315%"), QStringLiteral("RT43150001 ")})
        EXPECT_EQ(RecycleBillNo(ctx(), no), no) << "not the same number as RT43150001";
    // RT43150001 and the three lookalikes make four rows; a trailing blank counts as a difference.
    EXPECT_EQ(company().count("BILD"), 4);
}

// ANNN leaves three digits, so 999 is the last number. From 998 one take succeeds; the next throws
// and leaves the counter at 999, and a peek throws as well.
TEST_F(BillNumberingTest, ExhaustedCounterIsReportedAndWritesNothing) {
    series("RT", "RTYMDDANNN");
    company().exec(Sql("INSERT INTO BILN1 (PAT, SQ) VALUES (?, ?)", {"RT4315ANNN", 998}));
    EXPECT_EQ(take("RT"), "RT4315A999");
    // A plain try is used because the exception's series and message are checked, which
    // EXPECT_THROW alone cannot do.
    try {
        take("RT");
        ADD_FAILURE() << "the 1000th number was handed out";
    } catch (const BillNumberExhausted& e) {
        EXPECT_EQ(e.series(), "RT");
        EXPECT_EQ(e.message(), "The number series RT is exhausted for RT4315ANNN: widen the counter in its pattern.");
    }
    EXPECT_THROW(peek("RT"), BillNumberExhausted);
    EXPECT_EQ(sq("RT4315ANNN").toInt(), 999);

    // Inside a save the failed take leaves the save's own work alone.
    {
        // The take for 16 March comes first and the failing one after it, so the commit shows that
        // the failure undoes no more than its own work.
        Transaction save(company().orv());
        EXPECT_EQ(take("RT", 0, QDate(2004, 3, 16)), "RT4316A001");
        EXPECT_THROW(take("RT"), BillNumberExhausted);
        save.commit();
    }
    EXPECT_EQ(sq("RT4316ANNN").toInt(), 1);

    // A freed number of the mask can still be handed out.
    freed("RT4315A123");
    // Flag 1 is needed because this series has DEL_ID N. The freed number is found before the full
    // counter is touched, so nothing is thrown.
    EXPECT_EQ(take("RT", 1), "RT4315A123");
}

// Both sources are covered: one take uses up a freed number, the other moves the counter. Leaving
// the block without commit brings back the BILD row and the old count, so the same two numbers
// come again in the same order.
TEST_F(BillNumberingTest, TakeInsideARolledBackSaveGivesItsNumberAgain) {
    series("RT", "RTYMDDNNNN", "Y");
    freed("RT43150007");
    {
        Transaction save(company().orv());
        EXPECT_EQ(take("RT"), "RT43150007");
        EXPECT_EQ(take("RT"), "RT43150001");
    }
    EXPECT_TRUE(isFreed("RT43150007"));
    EXPECT_EQ(take("RT"), "RT43150007");
    EXPECT_EQ(take("RT"), "RT43150001");
}

// The step works from the right. A 9 turns to 0 and carries, a digit or letter that can go up ends
// the step, and a blank becomes 1. Z, z and signs such as the hyphen stay as they are and pass the
// carry on, so AZ9 gives BZ0. If nothing takes the carry, a 1 goes in front: 99 gives 100.
TEST(BillNumberingIncrement, StepsTheAlphanumericTail) {
    const std::pair<const char*, const char*> cases[] = {
        {"RT0001", "RT0002"}, {"A99", "B00"}, {"99", "100"}, {"999", "1000"}, {"AZ9", "BZ0"},
        {"Z", "1Z"},          {"zz", "1zz"},  {"Ay", "Az"},  {"RT01 ", "RT011"}, {"RT01  ", "RT01 1"},
        {"A-9", "B-0"},       {"", ""},       {"Y9", "Z0"},  {" 9", "10"},
    };
    for (const auto& [no, next] : cases) EXPECT_EQ(IncrementBillNo(no), next) << no;
}

// ---- two desks at once

namespace {
// Runs `work` on one context per thread, all on the same company and starting together. The
// runtime's table of transaction depths is shared by all connections, so contexts open, make their
// entry and close one at a time; only the work runs in parallel.
std::vector<QStringList> runOnDesks(const ConnectionSetting& setting, const TCompanyRecord& record, int desks,
                                    const std::function<QStringList(CompanyContext&)>& work) {
    std::mutex setup;
    // The first latch makes the work start together. The second keeps the contexts open until all
    // desks have finished, so none closes while another is still working.
    std::latch ready(desks), done(desks);
    // Sized before the threads start, so each thread writes to its own element without a lock and
    // nothing moves in memory.
    std::vector<QStringList> results(desks);
    std::vector<std::string> errors(desks);
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d) {
        // The desk number is copied because the loop goes on changing d; the rest is captured by
        // reference and lives until the joins below.
        threads.emplace_back([&, d] {
            std::unique_ptr<CompanyContext> ctx;
            try {
                std::lock_guard lock(setup);
                // An exception leaving a thread would end the whole program, so it is kept as text
                // and reported after the joins.
                ctx = test::OpenDesk(setting, record, QStringLiteral("_desk%1").arg(d));
            } catch (const std::exception& e) {
                errors[d] = e.what();
            }
            // A desk that failed to open must arrive here too, or the others would wait forever.
            ready.arrive_and_wait();
            // After a failed opening ctx is still null, so the work must be skipped.
            if (errors[d].empty()) {
                try {
                    results[d] = work(*ctx);
                } catch (const std::exception& e) {
                    errors[d] = e.what();
                }
            }
            done.arrive_and_wait();
            std::lock_guard lock(setup);
            // The reset is explicit because locals go in reverse order: the lock would be released
            // before ctx closed its connection.
            ctx.reset();
        });
    }
    for (auto& t : threads) t.join();
    for (int d = 0; d < desks; ++d) EXPECT_EQ(errors[d], "") << "desk " << d;
    return results;
}

QStringList takes(CompanyContext& ctx, int n) {
    QStringList numbers;
    for (int i = 0; i < n; ++i) numbers << TakeNextBillNo(ctx, QStringLiteral("RT"), 0, kMar15);
    return numbers;
}
}  // namespace

TEST_F(BillNumberingTest, TwoDesksNeverGetTheSameNumber) {
    // Enough takes that unlocked desks would collide: takes are short and seldom overlap.
    constexpr int kTakes = 100;
    // The row exists before the desks open, so they compete for the counter and not for creating
    // the series.
    series("RT", "RTYMDDNNNN");
    const auto results =
        runOnDesks(company().setting(), ctx().record, 2, [](CompanyContext& c) { return takes(c, kTakes); });
    QSet<QString> all;
    for (const QStringList& r : results) {
        EXPECT_EQ(r.size(), kTakes);
        for (const QString& no : r) all.insert(no);
    }
    EXPECT_EQ(all.size(), 2 * kTakes);
    // With 200 different numbers, both ends present and the counter at 200, the two desks left no
    // gap.
    EXPECT_TRUE(all.contains("RT43150001") && all.contains("RT43150200"));
    EXPECT_EQ(sq("RT4315NNNN").toInt(), 2 * kTakes);
}

TEST_F(BillNumberingTest, TwoDesksTakeEachFreedNumberOnce) {
    series("RT", "RTYMDDNNNN", "Y");
    QSet<QString> pool;
    for (int i = 1; i <= 20; ++i) {
        // The pool runs from RT43151001 to RT43151020. It fits the mask RT4315NNNN but lies far
        // above the first counter numbers, so a reused number cannot be confused with a counted
        // one.
        const QString no = QStringLiteral("RT43151%1").arg(i, 3, 10, QChar(u'0'));
        freed(no);
        pool.insert(no);
    }
    // Two desks take 15 each, 30 in total: the 20 freed numbers run out and the last 10 come from
    // the counter.
    const auto results = runOnDesks(company().setting(), ctx().record, 2, [](CompanyContext& c) { return takes(c, 15); });
    QSet<QString> all;
    int reused = 0;
    for (const QStringList& r : results) {
        for (const QString& no : r) {
            all.insert(no);
            reused += pool.contains(no);
        }
    }
    EXPECT_EQ(all.size(), 30);
    EXPECT_EQ(reused, 20);
    EXPECT_EQ(company().count("BILD"), 0);
    EXPECT_EQ(sq("RT4315NNNN").toInt(), 10);

    // One freed number, both desks at once: one gets it, the other the counter.
    freed("RT43159999");
    const auto once = runOnDesks(company().setting(), ctx().record, 2, [](CompanyContext& c) { return takes(c, 1); });
    QStringList both;
    for (const QStringList& r : once) both += r;
    // Which desk gets the freed number is not fixed, so the two results are sorted before
    // comparing. The counter stood at 10, hence 0011.
    both.sort();
    EXPECT_EQ(both, QStringList({"RT43150011", "RT43159999"}));
}
