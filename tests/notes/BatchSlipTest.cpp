// The batch slips of notes saved, edited and deleted through BatchSlip: the notes' statuses and
// history, the bank document and its month total, the notes on hand, and the refusals.
#include "BatchSlipFixture.h"

using namespace qen;
using namespace qen::test;

// Follows two notes through a collection slip: sent, refused to a second slip, one released by an
// edit and the other by the delete. Passing a stored number to saveSlip makes it an edit, and a
// note missing from the new list is given back.
TEST_F(BatchSlipTest, CollectionSlipSendsNotesAndARemovedLineComesBack) {
    note("N1", "100");
    note("N2", "250");
    const QString no = saveSlip("R1", head(), {"N1", "N2"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    EXPECT_EQ(status("N1"), "1");
    EXPECT_EQ(flag("N2"), "R1");
    EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_CHK WHERE CHK_NO = 'N2'")).trimmed(), "B1");
    // No approval flow is set, so the history rows carry an approver at once.
    EXPECT_EQ(count("TF_CHK", Sql("PZ_NO = ? AND CHK_STS = '1' AND CHK_MAN IS NOT NULL", {no})), 2);
    EXPECT_EQ(count("MF_BAC"), 0) << "a collection moves no money";

    // The collected note is not offered again, and another slip cannot take it.
    BatchSlip other(ctx(), "R1");
    // With no ranges nothing is filtered out, so the empty result shows that notes already in
    // collection are left out by their status.
    QVector<BatchSlipRange> none;
    EXPECT_TRUE(other.selectNotes(none, 0, "B3").isEmpty());
    note("N3", "40");
    EXPECT_EQ(other.candidates("B3", {}), QStringList{"N3"});
    EXPECT_TRUE(other.candidates("B3", {"N3"}).isEmpty()) << "a note on the slip is not offered again";
    EXPECT_TRUE(saveSlip("R1", head("B3"), {"N1"}).isEmpty());
    // The same tag is returned when a slip names a note whose status does not allow the change.
    EXPECT_EQ(lastTag_, 15005);

    // N2 is left out of the list, so it goes back to status 0 with its flag and bank account
    // cleared, while N1 stays on the slip under the same number.
    const QString same = saveSlip("R1", head(), {"N1"}, no);
    ASSERT_EQ(same, no) << messages().toStdString();
    EXPECT_EQ(status("N2"), "0");
    EXPECT_EQ(flag("N2"), "F");
    EXPECT_EQ(text(Sql("SELECT COALESCE(BACC_NO, '') FROM MF_CHK WHERE CHK_NO = 'N2'")).trimmed(), "");
    EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = 'N2'")), 1) << "its slip row is gone";
    EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = 'N1'")), 2);
    EXPECT_EQ(count("TF_TCHK"), 1);

    BatchSlip slip(ctx(), "R1");
    ASSERT_TRUE(slip.remove(no)) << messages().toStdString();
    EXPECT_EQ(status("N1"), "0");
    EXPECT_EQ(count("MF_TCHK"), 0);
    // One row each for N1, N2 and N3, from their entry; the slip has left none behind.
    EXPECT_EQ(count("TF_CHK"), 3);
}

// An edit has to take back the earlier posting before it posts again. Without that the total at B1
// would grow with each save, to 100 + 350 + 350 = 800 instead of 350.
TEST_F(BatchSlipTest, CashInSlipSavedTwiceNetsItsBankDocumentUnderOneNumber) {
    note("N1", "100");
    note("N2", "250");
    ASSERT_EQ(notesHeld("K1"), D("350"));
    const QString no = saveSlip("R2", head(), {"N1"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    const QString bb = text(Sql("SELECT BB_NO FROM MF_TCHK WHERE PC_NO = ?", {no})).trimmed();
    ASSERT_FALSE(bb.isEmpty());
    // The bank document refers to its slip by the series and the slip number joined together.
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_BAC WHERE BB_NO = ?", {bb})).trimmed(), "AD" + no);
    EXPECT_EQ(bankTotal("B1"), D("100"));
    EXPECT_EQ(notesHeld("K1"), D("250"));
    EXPECT_EQ(status("N1"), "7");

    ASSERT_EQ(saveSlip("R2", head(), {"N1", "N2"}, no), no) << messages().toStdString();
    // Saved a second time with nothing changed, which must leave the totals, the single document
    // and its number as they are.
    ASSERT_EQ(saveSlip("R2", head(), {"N1", "N2"}, no), no) << messages().toStdString();
    EXPECT_EQ(text(Sql("SELECT BB_NO FROM MF_TCHK WHERE PC_NO = ?", {no})).trimmed(), bb);
    EXPECT_EQ(count("MF_BAC"), 1);
    // The document has one line per note.
    EXPECT_EQ(count("TF_BAC", Sql("BB_NO = ?", {bb})), 2);
    EXPECT_EQ(bankTotal("B1"), D("350"));
    EXPECT_EQ(notesHeld("K1"), D("0"));
    EXPECT_EQ(count("BILD"), 0) << "the bank document keeps its number";

    BatchSlip slip(ctx(), "R2");
    ASSERT_TRUE(slip.remove(no)) << messages().toStdString();
    EXPECT_EQ(bankTotal("B1"), D("0"));
    EXPECT_EQ(notesHeld("K1"), D("350"));
    EXPECT_EQ(count("MF_BAC"), 0);
    EXPECT_EQ(status("N2"), "0");
    EXPECT_EQ(flag("N2"), "F");
}

// A cash-in slip may take a note straight from hand or out of collection, but in the second case
// only at the account where it is being collected. Deleting the slip restores the state before it,
// here status 1 and flag R1 at B1, and not status 0.
TEST_F(BatchSlipTest, CashInOfACollectedNoteGivesItBackToItsCollection) {
    note("N1", "100");
    const QString pc = saveSlip("R1", head(), {"N1"});
    ASSERT_FALSE(pc.isEmpty());
    EXPECT_TRUE(saveSlip("R2", head("B3"), {"N1"}).isEmpty()) << "in collection at another account";
    EXPECT_EQ(lastTag_, 15005);
    const QString cash = saveSlip("R2", head("B1"), {"N1"});
    ASSERT_FALSE(cash.isEmpty()) << messages().toStdString();
    EXPECT_EQ(status("N1"), "7");
    BatchSlip slip(ctx(), "R2");
    ASSERT_TRUE(slip.remove(cash));
    EXPECT_EQ(status("N1"), "1");
    EXPECT_EQ(flag("N1"), "R1");
    EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_CHK WHERE CHK_NO = 'N1'")).trimmed(), "B1");
}

// The face total is 60,000 + 41,500 = 101,500, and proceeds plus interest must equal it exactly
// after rounding to the company's decimals.
TEST_F(BatchSlipTest, DiscountSumMustMeetTheFaceTotalAtTheCompanysDecimals) {
    note("N1", "60000");
    note("N2", "41500");
    // The first pair is a cent short at 101,499.99 and the second a cent over at 101,500.01. The
    // next two add up correctly but are refused because one of the amounts is zero, each with its
    // own tag. In the last, 99,999.996 rounds to 100,000.00 and the sum fits.
    const struct {
        const char *proceeds, *interest;
        int tag;
    } cases[] = {{"100000", "1499.99", 19010}, {"100000.01", "1500", 19010}, {"0", "101500", 19007},
                 {"101500", "0", 19009},       {"99999.996", "1500", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proceeds);
        BatchSlipHead h = head();
        h.amtnCas = D(c.proceeds);
        h.amtnDifCas = D(c.interest);
        const QString no = saveSlip("R8", h, {"N1", "N2"});
        EXPECT_EQ(lastTag_, c.tag) << messages().toStdString();
        if (c.tag) {
            EXPECT_TRUE(no.isEmpty());
            EXPECT_EQ(count("MF_TCHK"), 0);
            continue;
        }
        ASSERT_FALSE(no.isEmpty());
        EXPECT_EQ(amount(Sql("SELECT AMTN_CAS FROM MF_TCHK WHERE PC_NO = ?", {no})), D("100000")) << "rounded on entry";
        BatchSlip slip(ctx(), "R8");
        // Puts both notes back in hand, since the slip saved after the loop uses them again.
        ASSERT_TRUE(slip.remove(no));
    }
    BatchSlipHead h = head();
    h.amtnCas = D("100000");
    h.amtnDifCas = D("1500");
    const QString no = saveSlip("R8", h, {"N1", "N2"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    EXPECT_EQ(status("N1"), "3");
    // The bank gets the proceeds of 100,000 and not the face total, while the notes on hand fall
    // by their full face.
    EXPECT_EQ(bankTotal("B1"), D("100000"));
    EXPECT_EQ(notesHeld("K1"), D("0"));
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_BAC")).trimmed(), "TX" + no);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_BAC")), D("100000"));

    // An edit without N2 and proceeds that fit: N2 back in hand with its amount.
    h.amtnCas = D("59000");
    // 59,000 + 1,000 meets the 60,000 face of N1, the one note left on the slip.
    h.amtnDifCas = D("1000");
    ASSERT_EQ(saveSlip("R8", h, {"N1"}, no), no) << messages().toStdString();
    EXPECT_EQ(status("N2"), "0");
    EXPECT_EQ(notesHeld("K1"), D("41500"));
    EXPECT_EQ(bankTotal("B1"), D("59000"));
}

// A collection slip and a discount slip may both be numbered X1, so the number alone does not tell
// whose history rows and lines they are. Editing and deleting the discount slip must leave the
// rows of N1 alone.
TEST_F(BatchSlipTest, AnotherSeriesRowsWithTheSameNumberSurviveAnEdit) {
    note("N1", "100");
    note("N2", "200");
    BatchSlipHead collect = head();
    collect.pcNo = "X1";
    ASSERT_EQ(saveSlip("R1", collect, {"N1"}), "X1") << messages().toStdString();
    BatchSlipHead discount = head();
    discount.pcNo = "X1";
    discount.amtnCas = D("190");
    discount.amtnDifCas = D("10");
    ASSERT_EQ(saveSlip("R8", discount, {"N2"}), "X1") << messages().toStdString();
    // 195 + 5 still meets the 200 face of N2, so the edit goes through and rewrites the discount
    // slip's rows.
    discount.amtnCas = D("195");
    discount.amtnDifCas = D("5");
    ASSERT_EQ(saveSlip("R8", discount, {"N2"}, "X1"), "X1") << messages().toStdString();
    EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = 'N1' AND PZ_NO = 'X1' AND CHK_STS = '1'")), 1);
    EXPECT_EQ(status("N1"), "1");
    BatchSlip slip(ctx(), "R8");
    ASSERT_TRUE(slip.remove("X1"));
    EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = 'N1' AND PZ_NO = 'X1'")), 1);
    // The header left over is the collection slip's.
    EXPECT_EQ(count("MF_TCHK"), 1);
}

// Cashing issued notes takes money out of the bank, so the totals go negative: 300 + 120 gives
// -420, and -300 once P2 is dropped. A released payable goes back to status D, where a received
// note would go back to 0.
TEST_F(BatchSlipTest, PayableCashingWithdrawsPerNoteAndReleasesToIssued) {
    note("P1", "300", "1");
    note("P2", "120", "1");
    note("P3", "80", "1", "B3");
    EXPECT_TRUE(saveSlip("P2", head(), {"P1", "P3"}).isEmpty()) << "a note drawn on another account";
    // P3 is drawn on B3, and this one note is enough to refuse the whole slip at B1.
    EXPECT_EQ(lastTag_, 15011);
    const QString no = saveSlip("P2", head(), {"P1", "P2"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    EXPECT_EQ(status("P1", "1"), "7");
    EXPECT_EQ(bankTotal("B1"), D("-420"));
    // Each note has a withdrawal line of its own, and the document head holds their signed sum.
    EXPECT_EQ(count("TF_BAC", Sql("ADD_ID = '-'")), 2);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC")), D("-420"));
    ASSERT_EQ(saveSlip("P2", head(), {"P1"}, no), no) << messages().toStdString();
    EXPECT_EQ(status("P2", "1"), "D");
    EXPECT_EQ(flag("P2", "1"), "F");
    EXPECT_EQ(bankTotal("B1"), D("-300"));
    BatchSlip slip(ctx(), "P2");
    ASSERT_TRUE(slip.remove(no));
    EXPECT_EQ(bankTotal("B1"), D("0"));
    EXPECT_EQ(status("P1", "1"), "D");
}

// Each case breaks one rule, and afterwards there must be no slip, no bank document and no change
// to N1. As the cases share the company, anything left by one would show in the next.
TEST_F(BatchSlipTest, RefusalsLeaveNothingWritten) {
    note("N1", "100");
    Typed dollar;
    dollar.no = "U1";
    dollar.amount = "10";
    ASSERT_TRUE(typeNote(dollar));
    // The note is typed as an ordinary one and then turned into a dollar note directly in the
    // table.
    company().exec(Sql("UPDATE MF_CHK SET CUR_ID = 'USD', EXC_RTO = 7 WHERE CHK_NO = 'U1'"));
    // Closes the books up to 5 March, so the case dated 4 March is refused while 20 March stays
    // open.
    ctx().record.CloseDate = QDate(2026, 3, 5);
    const struct {
        const char* name;
        const char* kind;
        QString account;
        QDate date;
        QStringList notes;
        int tag;
    } cases[] = {
        {"a note in another currency than the account", "R2", "B1", QDate(2026, 3, 20), {"U1"}, 15010},
        {"a dollar account for a local note", "R2", "B2", QDate(2026, 3, 20), {"N1"}, 15010},
        {"a date in the closed period", "R2", "B1", QDate(2026, 3, 4), {"N1"}, -1},
        {"no account", "R1", "", QDate(2026, 3, 20), {"N1"}, 15002},
        {"no note", "R1", "B1", QDate(2026, 3, 20), {""}, 15005},
        {"a note twice", "R2", "B1", QDate(2026, 3, 20), {"N1", "N1"}, 19010},
        {"a missing note", "R2", "B1", QDate(2026, 3, 20), {"N9"}, 15006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(saveSlip(c.kind, head(c.account, c.date), c.notes).isEmpty());
        EXPECT_EQ(lastTag_, c.tag);
        EXPECT_EQ(count("MF_TCHK"), 0);
        EXPECT_EQ(count("MF_BAC"), 0);
        EXPECT_EQ(status("N1"), "0");
    }
}

// Peeking at a number does not reserve it, so another writer may take it before the save. The save
// must then move on to a free number, return it in the head, and use it in the bank document as
// well.
TEST_F(BatchSlipTest, ADuplicateNumberTakesTheNextAndTheBankDocumentNamesIt) {
    note("N1", "100");
    BatchSlip slip(ctx(), "R2");
    const QString next = slip.peekNumber(QDate(2026, 3, 20));
    // Another program wrote a slip under the number the series gives next.
    company().exec(Sql("INSERT INTO MF_TCHK (PC_ID, PC_NO, PC_DD) VALUES ('R2', ?, ?)", {next, at(QDate(2026, 3, 20))}));
    BatchSlipHead h = head();
    ASSERT_TRUE(slip.save(h, {"N1"})) << messages().toStdString();
    EXPECT_NE(h.pcNo, next);
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_BAC")).trimmed(), "AD" + h.pcNo);
}

// Covers the rules for a range with an open end: N1 is due on 1 April, N2 on 1 May, and N3 has no
// date.
TEST_F(BatchSlipTest, SelectionRanges) {
    note("N1", "100", "0", {}, QDate(2026, 4, 1));
    note("N2", "100", "0", {}, QDate(2026, 5, 1));
    note("N3", "100");
    company().exec(Sql("UPDATE MF_CHK SET CAH_DD = NULL WHERE CHK_NO = 'N3'"));
    BatchSlip slip(ctx(), "R1");
    // An upper bound alone lets an empty date through, so up to 15 April finds N1 and N3. Any
    // lower bound shuts it out, so N3 is missing from the other three cases. A reversed pair gives
    // the same result as the pair in order.
    const struct {
        const char* name;
        QVariant from, to;
        QStringList found;
    } cases[] = {
        {"to alone takes empty dates", QVariant(), QDate(2026, 4, 15), {"N1", "N3"}},
        {"from alone does not", QDate(2026, 4, 15), QVariant(), {"N2"}},
        {"both", QDate(2026, 3, 1), QDate(2026, 4, 30), {"N1"}},
        {"reversed", QDate(2026, 4, 30), QDate(2026, 3, 1), {"N1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Not const, because selectNotes swaps a reversed pair in place so that the caller can
        // show it.
        QVector<BatchSlipRange> ranges{{"CAH_DD", c.from, c.to}};
        QStringList found = slip.selectNotes(ranges, 0, "B1");
        found.sort();
        EXPECT_EQ(found, c.found);
        if (QString(c.name) == "reversed") EXPECT_EQ(ranges[0].from.toDate(), QDate(2026, 3, 1)) << "shown swapped";
    }
    // Several ranges must all hold: numbers from N2 upwards leave out N1, and customers up to K1
    // keep both of the others.
    QVector<BatchSlipRange> texts{{"CHK_NO", "N2", QVariant()}, {"CUS_NO", QVariant(), "K1"}};
    QStringList found = slip.selectNotes(texts, 0, "B1");
    found.sort();
    EXPECT_EQ(found, QStringList({"N2", "N3"}));
}

// Under a flow the slip is saved and the note's status moves at once, but the history row and the
// bank document stay unapproved and neither total changes.
TEST_F(BatchSlipTest, UnderAnApprovalFlowNoTotalMoves) {
    note("N1", "100");
    addApprovalFlow(ctx().record.UserName, "AD");
    const QString no = saveSlip("R2", head(), {"N1"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    EXPECT_EQ(status("N1"), "7");
    EXPECT_EQ(bankTotal("B1"), D("0"));
    EXPECT_EQ(notesHeld("K1"), D("100"));
    EXPECT_EQ(count("TF_CHK", Sql("PZ_NO = ? AND CHK_MAN IS NULL", {no})), 1);
    EXPECT_EQ(count("MF_BAC", Sql("CHK_MAN IS NULL")), 1);
    // The flow is gone by the time of the delete, so the slip has to go by the missing approver on
    // its stored rows. Going by the present settings, it would take back 100 never posted and
    // leave B1 at -100.
    company().exec(Sql("DELETE FROM SH_USR"));
    BatchSlip slip(ctx(), "R2");
    ASSERT_TRUE(slip.remove(no)) << messages().toStdString();
    EXPECT_EQ(notesHeld("K1"), D("100")) << "what was not posted is not taken back";
    EXPECT_EQ(bankTotal("B1"), D("0"));
}
