// Notes registered by bills and taken back, on the engine of the run.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <tuple>
#include <vector>

#include "DataSet.h"
#include "Prompt.h"
#include "posting/NotesRegister.h"
#include "posting/Takes.h"
#include "PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// Fixture for registering notes and taking them back. Registering and unregistering each run in a
// bill of their own through inBill(), and the tests then read two tables: MF_CHK with the present
// state of a note and TF_CHK with one row for each step it took. Side "1" is a note the company
// issued, side "0" one it received.
class NotesRegister : public PostingTest {
protected:
    // A complete record that registers as it stands; tests change single fields before passing it
    // on. BIL_ID and BIL_NO name the bill that owns the step, which unregister() has to name again
    // to undo it.
    TParaRec note(const char* chkId, const char* chkNo, const char* bilId, const char* bilNo, const char* cusNo) {
        TParaRec r;
        r.CHK_ID = chkId;
        r.CHK_NO = chkNo;
        r.TRS_DD = day(2026, 3, 2);
        r.BIL_ID = bilId;
        r.BIL_NO = bilNo;
        r.CUS_NO = cusNo;
        r.DEP = "D1";
        r.END_DD = day(2026, 4, 30);
        r.AMT = D("500");
        // The approval flow goes by the bill's own kind unless a test sets another, as the
        // approval test does.
        r.FLOW_BIL_ID = bilId;
        return r;
    }
    void registerNote(TParaRec r) {
        inBill([&] { RegisterNote(ctx(), r); });
    }
    int unregister(const char* chkId, const char* chkNo, const char* bilId, const char* bilNo) {
        // Starts at -1, which no test expects, so a call that was never reached cannot pass for
        // the 0 of "nothing undone".
        int done = -1;
        inBill([&] { done = UnregisterNote(ctx(), chkId, chkNo, bilId, "ADMIN", bilNo); });
        return done;
    }
    QString status(const char* chkId, const char* chkNo) {
        return text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {chkId, chkNo}));
    }
    // Counts the steps of a note: 1 after a plain registration, 2 once another bill has taken the
    // note over.
    int history(const char* chkId, const char* chkNo) {
        return count("TF_CHK", Sql("CHK_ID = ? AND CHK_NO = ?", {chkId, chkNo}));
    }
};

}  // namespace

TEST_F(NotesRegister, AReceivableNoteWithItsFirstHistoryRow) {
    TParaRec r = note("0", "N100", "RT", "R001", "K1");
    r.BANK_ACC = "BK1";
    r.CUR_ID = "USD";
    // A rate of zero is stored as 1, so the amount of 500 in AMT also becomes 500 in AMTN.
    r.EXC_RTO = D("0");
    registerNote(r);
    // Serves as a pattern only: each check puts a column name in place of %1 and runs the
    // resulting text as its own query.
    const Sql n("SELECT %1 FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'N100'");
    // Two one-character statuses are joined, so "00" means that both the first and the present
    // status are "0".
    EXPECT_EQ(text(Sql(n.text.arg("INT_STS"))) + text(Sql(n.text.arg("CHK_STS"))), "00");
    EXPECT_EQ(text(Sql(n.text.arg("ID_CODE"))), "622-01") << "the customer's own bank";
    EXPECT_EQ(company().scalar(Sql(n.text.arg("CAH_DD"))).toDateTime().date(), day(2026, 5, 3)) << "due date + 3 days";
    EXPECT_EQ(amount(Sql(n.text.arg("EXC_RTO"))), D("1"));
    EXPECT_EQ(amount(Sql(n.text.arg("AMTN"))), D("500"));
    EXPECT_EQ(text(Sql(n.text.arg("CHK_KND"))), "0");
    EXPECT_EQ(text(Sql(n.text.arg("CHK_MAN"))), "ADMIN");
    EXPECT_EQ(text(Sql("SELECT CHK_REM FROM TF_CHK WHERE CHK_NO = 'N100' AND ITM = 1")), "收到应收票据(Cus1):R001");

    // The wrong bill comes first, while the note is still there; after the successful call below,
    // a 0 would prove nothing about ownership.
    EXPECT_EQ(unregister("0", "N100", "RT", "R002"), 0) << "another bill's note stays";
    EXPECT_EQ(unregister("0", "N100", "RT", "R001"), 1);
    EXPECT_EQ(count("MF_CHK") + count("TF_CHK"), 0);
}

// The company's own note N200 comes in again on a receipt. Registering it on side "0" finds the
// issued note of that number, moves it from "D" to "8" and adds a second history row instead of
// making a new note.
TEST_F(NotesRegister, OwnNoteComingBackIsUndoneByUnregistering) {
    registerNote(note("1", "N200", "PT", "P001", "S1"));
    ASSERT_EQ(status("1", "N200"), "D");
    registerNote(note("0", "N200", "RT", "R001", "K1"));
    EXPECT_EQ(count("MF_CHK", Sql("CHK_ID = '0'")), 0) << "no receivable note";
    EXPECT_EQ(status("1", "N200"), "8");
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM TF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'N200' AND ITM = 2")), "8");

    // The call names the side of the receipt, "0", although the row to reset stands on side "1".
    // Undoing drops the second history row and leaves the note in place.
    EXPECT_EQ(unregister("0", "N200", "RT", "R001"), 1);
    EXPECT_EQ(status("1", "N200"), "D");
    EXPECT_EQ(history("1", "N200"), 1);
}

// The mirror case: a payment hands on a note received from a customer. The received note goes from
// "0" to "6" and takes the bank account of the payment, which undoing sets back to NULL.
TEST_F(NotesRegister, PassedOnCustomerNoteIsUndoneByUnregistering) {
    registerNote(note("0", "N300", "RT", "R001", "K1"));
    TParaRec pay = note("1", "N300", "PT", "P001", "S1");
    pay.BANK_ACC = "B1";
    registerNote(pay);
    EXPECT_EQ(count("MF_CHK", Sql("CHK_ID = '1'")), 0) << "no payable note";
    EXPECT_EQ(status("0", "N300"), "6");
    EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'N300'")), "B1");

    EXPECT_EQ(unregister("1", "N300", "PT", "P001"), 1);
    EXPECT_EQ(status("0", "N300"), "0");
    EXPECT_TRUE(isNull(Sql("SELECT BACC_NO FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'N300'")));
    EXPECT_EQ(history("0", "N300"), 1);
}

TEST_F(NotesRegister, TakingOverTheOtherSidesNoteApprovesItsRowAndGivingItBackRestoresIt) {
    // Under this flow a note registered by CLERK starts without approval, while one registered by
    // ADMIN is approved at once. This gives the two starting points of each pair of cases.
    addApprovalFlow("CLERK", "FLOW");
    const struct {
        const char* name;
        const char *firstSide, *firstBill, *takerSide, *takerBill;
        bool firstApproved;
    } cases[] = {
        {"own note back, issued unapproved", "1", "PT", "0", "RT", false},
        {"own note back, issued approved", "1", "PT", "0", "RT", true},
        {"customer's note passed on, received unapproved", "0", "RT", "1", "PT", false},
        {"customer's note passed on, received approved", "0", "RT", "1", "PT", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chkNo = QStringLiteral("N7%1").arg(++n);
        // The byte array has to live as long as the pointer taken from it, so it gets a name of
        // its own instead of being a temporary.
        const QByteArray noText = chkNo.toLatin1();
        const char* no = noText.constData();
        // The sides are compared by content through QLatin1String; comparing two char pointers
        // would compare addresses. A note issued goes to supplier S1, one received comes from
        // customer K1.
        TParaRec first = note(c.firstSide, no, c.firstBill, "B001", c.firstSide == QLatin1String("1") ? "S1" : "K1");
        first.USR = c.firstApproved ? "ADMIN" : "CLERK";
        first.FLOW_BIL_ID = "FLOW";
        registerNote(first);
        TParaRec taker = note(c.takerSide, no, c.takerBill, "B002", c.takerSide == QLatin1String("1") ? "S1" : "K1");
        // Three days after the first registration, so that the approval date tells which of the
        // two steps set it.
        taker.TRS_DD = day(2026, 3, 5);
        registerNote(taker);
        const Sql row("SELECT CHK_MAN, CLS_DATE FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {c.firstSide, chkNo});
        // Queries the first note anew on each call and joins approver and date, as in "ADMIN
        // 2026-03-05". Without approval a single space is left, and "none" stands for a missing
        // row, so a note deleted by mistake is not taken for an unapproved one.
        const auto approval = [&] {
            QSqlQuery q = Database::exec(company().orv(), row);
            return q.next() ? q.value(0).toString() + u' ' + q.value(1).toDate().toString(Qt::ISODate) : QString("none");
        };
        EXPECT_EQ(approval(), "ADMIN 2026-03-05") << "approved with the step";
        EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = 2", {c.firstSide, chkNo})),
                  "ADMIN");

        EXPECT_EQ(unregister(c.takerSide, no, c.takerBill, "B002"), 1);
        // Undoing must bring back the earlier approval with its own date, 2026-03-02, or the lack
        // of one; just clearing the fields would fail the approved cases.
        EXPECT_EQ(approval(), c.firstApproved ? "ADMIN 2026-03-02" : " ") << "as it stood before the step";
    }
}

TEST_F(NotesRegister, AnotherBillsNoteIsResetOnlyWhileItStandsWhereThisBillPutIt) {
    registerNote(note("0", "N400", "RT", "R001", "K1"));
    registerNote(note("1", "N400", "PT", "P001", "S1"));  // passed on: "6"
    // The supplier's bank returns it: a later step of the notes subsystem.
    company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '0' WHERE CHK_ID = '0' AND CHK_NO = 'N400'"));
    company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS) VALUES ('0', 'N400', 3, 'B')"));
    // The last history row is now the third, not the one payment P001 added, so unregistering
    // leaves the note and its three rows alone.
    EXPECT_EQ(unregister("1", "N400", "PT", "P001"), 0);
    EXPECT_EQ(history("0", "N400"), 3);

    // The company's own note received back by receipt R002: only that receipt undoes the step.
    registerNote(note("1", "N401", "PT", "P002", "S1"));
    registerNote(note("0", "N401", "RT", "R002", "K1"));
    // An empty bill number skips the test for the owner. The reset makes the note free again,
    // which is why R002 can register it a second time on the next line.
    EXPECT_EQ(unregister("0", "N401", "RT", ""), 1) << "without owner test it resets";
    registerNote(note("0", "N401", "RT", "R002", "K1"));
    // The note does stand at "8" as a receipt would leave it, so only the bill number keeps R009
    // from undoing the step.
    EXPECT_EQ(unregister("0", "N401", "RT", "R009"), 0) << "the step belongs to receipt R002";
    EXPECT_EQ(status("1", "N401"), "8");
}

// A note flagged "T" is cashed as it is registered: it ends in status "7" with a second history
// row that points to a bank document through BB_NO.
TEST_F(NotesRegister, ACashNoteHasTwoHistoryRowsAndABankDocument) {
    TParaRec r = note("0", "N500", "RT", "R001", "K1");
    r.CASH_ID = "T";
    r.CASH_BACC_NO = "C1";
    registerNote(r);
    EXPECT_EQ(status("0", "N500"), "7");
    EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_CHK WHERE CHK_NO = 'N500'")), "C1");
    ASSERT_EQ(history("0", "N500"), 2);
    const QString bb = text(Sql("SELECT BB_NO FROM TF_CHK WHERE CHK_NO = 'N500' AND ITM = 2"));
    ASSERT_FALSE(bb.isEmpty());
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_BAC WHERE BB_NO = ?", {bb})), "R0N500");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = ?", {bb})), D("500"));
    // The balance is booked in month 3, that of the transaction date 2026-03-02, and not in April,
    // when the note falls due.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'C1' AND MONTHS = 3")), D("500"));

    // One call has to undo everything the registration wrote: note, both history rows, bank
    // document and the 500 in the balance of C1.
    EXPECT_EQ(unregister("0", "N500", "RT", "R001"), 1);
    EXPECT_EQ(count("MF_CHK") + count("TF_CHK") + count("MF_BAC") + count("TF_BAC"), 0);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'C1' AND MONTHS = 3")), D("0"));
}

// The one test of every bill whether its note moved on: by status and kind, and by its history
// (a note that took a step and came back to its first status has moved on).
TEST_F(NotesRegister, NoteMovedOnByStatusKindAndHistory) {
    // INT_STS is the status a note started with and CHK_STS the present one. B1 has "1" in both,
    // so only its three history rows show that it moved; C3 likewise stands at "7" like C1 but has
    // four rows instead of two.
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, CASH_ID, INT_STS, CHK_STS) VALUES "
                       "('1', 'N1', 'F', '1', '1'), ('1', 'N2', 'F', '1', '3'), ('1', 'C1', 'T', '1', '7'),"
                       "('1', 'C2', 'T', '1', '1'), ('0', 'R6', 'F', '1', '6'), ('0', 'R2', 'F', '1', '2'),"
                       "('1', 'P8', 'F', '1', '8'), ('1', 'P2', 'F', '1', '2'), ('1', 'B1', 'F', '1', '1'),"
                       "('1', 'C3', 'T', '1', '7'), ('0', 'R7', 'F', '1', '6')"));
    // History rows: ITM, CHK_STS of each note.
    const std::vector<std::tuple<const char*, const char*, int, const char*>> rows{
        {"1", "N1", 1, "1"}, {"1", "N2", 1, "1"}, {"1", "N2", 2, "3"}, {"1", "C1", 1, "1"}, {"1", "C1", 2, "7"},
        {"1", "C2", 1, "1"}, {"0", "R6", 1, "1"}, {"0", "R6", 2, "6"}, {"0", "R2", 1, "2"}, {"1", "P8", 1, "1"},
        {"1", "P8", 2, "8"}, {"1", "P2", 1, "2"}, {"1", "B1", 1, "1"}, {"1", "B1", 2, "3"}, {"1", "B1", 3, "1"},
        {"1", "C3", 1, "1"}, {"1", "C3", 2, "7"}, {"1", "C3", 3, "3"}, {"1", "C3", 4, "7"}};
    for (const auto& [chkId, chkNo, itm, sts] : rows)
        company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS) VALUES (?, ?, ?, ?)", {chkId, chkNo, itm, sts}));
    struct Case {
        // The side the asking bill works on, which need not be the side the note is stored on: R6
        // is asked for on "1" and found on "0", P8 the other way round.
        const char* chkId;
        const char* chkNo;
        bool result;
    } cases[] = {
        {"1", "N1", false},  // issued, still in its entry status
        {"1", "N2", true},   // status changed
        {"1", "B1", true},   // a step and back to its entry status
        {"1", "C1", false},  // cash note, status 7 after its two rows
        {"1", "C2", true},   // cash note, any other status even when unchanged
        {"1", "C3", true},   // cash note, a step and back to 7
        {"1", "R6", false},  // only among notes received, status 6 as the bill set it
        {"1", "R2", true},
        {"0", "P8", false},  // only among notes issued, status 8
        {"0", "P2", true},
        {"0", "XX", false},  // nowhere
        {"1", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NoteMovedOn(ctx(), c.chkId, c.chkNo), c.result) << c.chkId << c.chkNo;
}

TEST_F(NotesRegister, RefusalsRollTheBillBackWithAMessage) {
    registerNote(note("0", "N600", "RT", "R001", "K1"));
    // Set up after the first registration, so shown holds the messages of the refusals alone.
    ScriptedPrompter prompter;
    // Each attempt has its own transaction, which is left without a commit when EAbort is thrown,
    // so nothing it wrote may remain.
    const auto refused = [&](TParaRec r) {
        Transaction t(company().orv());
        EXPECT_THROW(RegisterNote(ctx(), r), EAbort);
    };
    refused(note("0", "N600", "RT", "R002", "K2"));  // a second registration
    TParaRec noDate = note("0", "N601", "RT", "R002", "K2");
    noDate.TRS_DD = QDate();
    refused(noDate);
    // A customer's note that is no longer on hand cannot be passed on.
    company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '1' WHERE CHK_NO = 'N600'"));
    // N600 stands at "1" by now, and a payment can take over a customer's note only from "0".
    refused(note("1", "N600", "PT", "P001", "S1"));
    // One message for each of the three refusals. ASSERT stops the test on a wrong number, so that
    // shown[0] is not read from an empty list.
    ASSERT_EQ(prompter.shown.size(), 3);
    EXPECT_TRUE(prompter.shown[0].contains("N600"));
    // Only N600 and its first history row are left: N601 was not stored, and the failed payment
    // added no step.
    EXPECT_EQ(count("MF_CHK"), 1);
    EXPECT_EQ(count("TF_CHK"), 1);
}
