// The five notes of a receipt and a payment: locks of notes that moved on, the number, bank and
// account checks and OK, on the engine of the run.
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "receipts/FiveNotes.h"
#include "../posting/PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives the logic of the five-note dialog without a window: a test writes registered notes and a
// saved bill head with SQL, open() fills `notes` from bill arrays, and the test then checks locks,
// single fields, OK and the copy back to the bill. Notes and heads are written before open() is
// called. Each open() refills the same object, so a test can go through several bills. Messages
// gather in prompts.shown, which a test clears before a step or reads by index.
class FiveNotesTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        notes = std::make_unique<FiveNotes>(ctx());
        // A bank account that exists but is kept in dollars, so a refusal of B2 comes from its
        // currency and not from an unknown number.
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, CURID) VALUES ('B2', 'Dollar bank', '1', 'USD')"));
        company().exec(Sql("INSERT INTO BANK (BNK_NO, NAME) VALUES ('BK2', 'Second bank')"));
    }
    // A note of side chkId registered by bill rpcNo (or entered by hand: empty).
    void note(const char* chkId, const char* no, const char* intSts, const char* chkSts, const char* rpcNo = "RT0001",
              const char* cash = "F") {
        // RT or PT follows the side of the note, not of the bill: a received note passed on by a
        // payment still gets RT. With an empty rpcNo the bill kind is stored as NULL, as for a
        // note entered by hand.
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, INT_STS, CHK_STS, CASH_ID, RPC_NO, BIL_ID) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {chkId, no, intSts, chkSts, cash, rpcNo, *rpcNo ? QVariant(*chkId == '0' ? "RT" : "PT") : QVariant()}));
    }
    // The saved head of bill `no` of side `rpId` with its note numbers.
    void head(const char* rpId, const char* no, const QStringList& numbers) {
        Sql sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, CHK1_NO, CHK2_NO, CHK3_NO, CHK4_NO, CHK5_NO) VALUES (?, ?, 1, ?, ?, ?, ?, ?)",
                {rpId, no});
        // Five values are appended whatever the list holds, to match the five placeholders left.
        // {"", "N1"} stores an empty first number, N1 second and NULL in the other three.
        for (int i = 0; i < 5; ++i) sql.values << (i < numbers.size() ? QVariant(numbers[i]) : QVariant());
        company().exec(sql);
    }
    // Opens the dialog on the bill with the given rows ("number:amount", cash rows end in "*").
    void open(const char* side, const QStringList& rows, bool newBill = false, const QString& number = "RT0001") {
        FiveNotesBill b;
        b.side = side;
        b.number = number;
        b.customer = "K1";
        b.newBill = newBill;
        FiveNotes::Numbers nos;
        FiveNotes::Amounts amts;
        FiveNotes::Slots kept;
        for (int i = 0; i < rows.size(); ++i) {
            QString r = rows[i];
            // The star has to come off before the split, or it would end up in the amount:
            // "N1:100*" gives a cash row on account B1 with number N1 and amount 100. ":70" gives
            // an amount without a number.
            kept[i].cash = r.endsWith('*');
            if (kept[i].cash) r.chop(1), kept[i].account = "B1";
            nos[i] = r.section(':', 0, 0);
            amts[i] = D(r.section(':', 1, 1).toLatin1().constData());
            // A payment names an own bank account here, a receipt a bank from BANK. The defaults
            // must pass OK, so that a test changing one field sees the effect of that field alone.
            kept[i].bank = *side == '2' ? "B1" : "BK1";
            kept[i].due = day(2026, 6, 30);
            kept[i].kind = "3";
        }
        notes->fill(b, nos, amts, kept);
    }
    QString q(int n) { return LoadFormStr(ctx(), "QENCHECK", n); }

    std::unique_ptr<FiveNotes> notes;
    ScriptedPrompter prompts;
};

TEST_F(FiveNotesTest, ARowWhoseSavedNoteMovedOnIsLocked) {
    // Each case pairs a bill side with one registered note and says whether its row must be
    // locked. Status alone does not decide: a receipt's note at 7 is free when the row is a cash
    // row and locked when it is not.
    const struct {
        const char* side;
        const char* chkId;
        const char *intSts, *chkSts;
        bool cashBox, locked;
    } cases[] = {
        {"1", "0", "0", "0", false, false},  // received and untouched
        {"1", "0", "0", "1", false, true},   // sent for collection
        {"1", "0", "0", "7", true, false},   // a cash note is registered as cashed
        {"1", "0", "0", "7", false, true},   // cashed by a cash-in
        {"1", "1", "D", "8", false, false},  // only a note payable that came back
        {"1", "1", "D", "7", false, true},
        {"2", "1", "D", "D", false, false},
        {"2", "1", "D", "9", false, true},   // cancelled
        {"2", "0", "0", "6", false, false},  // a received note passed on by this payment
        {"2", "0", "0", "1", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.side) + c.chkId + c.chkSts + (c.cashBox ? "*" : ""));
        // Every case reuses note N1 and bill RT0001, so what the case before stored has to go
        // first.
        company().exec(Sql("DELETE FROM MF_CHK"));
        company().exec(Sql("DELETE FROM TF_QEN"));
        note(c.chkId, "N1", c.intSts, c.chkSts);
        head(c.side, "RT0001", {"", "N1"});
        open(c.side, {"", QString("N1:100") + (c.cashBox ? "*" : "")});
        // The first row is empty in each case and shows that a lock stays on the row of its own
        // note.
        EXPECT_FALSE(notes->rows[0].locked);
        EXPECT_EQ(notes->rows[1].locked, c.locked);
        // Comes last because a successful clear changes the row.
        EXPECT_EQ(notes->clearRow(1), !c.locked) << "a locked row cannot be cleared";
    }
    // A new bill saved nothing, even when its previewed number names a saved bill.
    open("2", {"N1:100"}, true);
    // The last case left a head RT0001 of side 2 and its note N1 in the tables, so this new bill
    // is opened over data saved under its own number.
    EXPECT_FALSE(notes->rows[0].locked);
    EXPECT_EQ(notes->savedNumber(0), "");
}

TEST_F(FiveNotesTest, NumbersAreCheckedAgainstTheOtherRowsAndTheRegisteredNotes) {
    note("0", "N1", "0", "1");          // saved on this bill, collected since
    note("0", "N2", "0", "0", "RT0009"); // registered by another receipt
    note("0", "N3", "0", "0", "");       // entered by hand
    note("0", "N4", "0", "0");           // this bill's own
    // N5 is on the saved head but has no record in MF_CHK, while N1 has one whose status has moved
    // on. The first row may therefore be renumbered and the second may not.
    head("1", "RT0001", {"N5", "N1"});
    open("1", {"N5:10", "N1:20"});
    // Set after open(), so the BK2 expected below is looked up when the number is left, not when
    // the rows are filled.
    company().exec(Sql("UPDATE CUST SET BANK_NO = 'BK2' WHERE CUS_NO = 'K1'"));

    // The order of the cases matters, since the rows are not refilled between them: N6 is refused
    // on the third row only because the first case put it on the first row, with its blanks
    // trimmed.
    const struct {
        int row;
        const char *typed, *entered;
        bool ok;
        int message;
        const char* after;
    } cases[] = {
        {0, " N6 ", "N5", true, 0, "N6"},
        {0, "N6", "N6", true, 0, "N6"},
        {2, "N6", "", false, 12001, ""},     // another row holds it: back to the text before
        {0, "N2", "N6", false, 12001, "N5"}, // another bill's note: back to the saved number
        {0, "N3", "N6", false, 12001, "N5"},
        {0, "N4", "N6", true, 0, "N4"},
        {1, "N7", "N1", false, 12002, "N1"}, // the saved note moved on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.shown.clear();
        // Stands for typing in the field; `entered` is the text the field held when the user came
        // into it.
        notes->rows[c.row].number = c.typed;
        EXPECT_EQ(notes->leaveNumber(c.row, c.entered), c.ok);
        EXPECT_EQ(prompts.shown.value(0), c.message ? q(c.message) : QString());
        EXPECT_EQ(notes->rows[c.row].number, c.after);
    }
    notes->rows[2].number = "N8";
    // The third row got its empty number back in the loop; its bank is emptied too, so that
    // leaving the number has something to fill in.
    notes->rows[2].bank.clear();
    EXPECT_TRUE(notes->leaveNumber(2, ""));
    EXPECT_EQ(notes->rows[2].bank, "BK2") << "a receipt fills in the customer's bank";
    EXPECT_EQ(notes->noteProgramOf(2), "R0");
}

TEST_F(FiveNotesTest, OkChecksEveryRowAndTheRowsGoBackToTheBill) {
    // Each change spoils one field of a row that would pass. An empty bank is accepted on a
    // receipt but gives 10032 on a payment, and ticking cash moves the check to the cash account:
    // none gives 16001, C1 gives 10032 and B1 passes.
    const struct {
        const char* side;
        std::function<void(NoteRow&)> change;
        int message;
        FiveNotes::Field field;
    } cases[] = {
        {"1", [](NoteRow&) {}, 0, FiveNotes::Field::None},
        {"1", [](NoteRow& r) { r.amount = Decimal(); }, 10030, FiveNotes::Field::Amount},
        {"1", [](NoteRow& r) { r.amount = Decimal(-5); }, 10030, FiveNotes::Field::Amount},
        {"1", [](NoteRow& r) { r.bank = ""; }, 0, FiveNotes::Field::None},
        {"1", [](NoteRow& r) { r.bank = "BK9"; }, 10033, FiveNotes::Field::Bank},
        {"2", [](NoteRow& r) { r.bank = ""; }, 10032, FiveNotes::Field::Bank},
        {"2", [](NoteRow& r) { r.bank = "B2"; }, 10032, FiveNotes::Field::Bank},  // a dollar account
        {"2", [](NoteRow& r) { r.bank = "C1"; }, 10032, FiveNotes::Field::Bank},  // a cash account
        {"1", [](NoteRow& r) { r.due = QDate(); }, 10038, FiveNotes::Field::Due},
        {"1", [](NoteRow& r) { r.dueInvalid = true; }, 10034, FiveNotes::Field::Due},
        {"1", [](NoteRow& r) { r.cash = true; }, 16001, FiveNotes::Field::CashAccount},
        {"1", [](NoteRow& r) { r.cash = true, r.cashAccount = "C1"; }, 10032, FiveNotes::Field::CashAccount},
        {"1", [](NoteRow& r) { r.cash = true, r.cashAccount = "B1"; }, 0, FiveNotes::Field::None},
        {"1", [](NoteRow& r) { r.number = "N1"; }, 12001, FiveNotes::Field::Number},  // twice on the bill
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Opened anew for each case, as the change before would otherwise stay in the second row.
        open(c.side, {"N1:100", "N2:50"});
        c.change(notes->rows[1]);
        prompts.shown.clear();
        FiveNotes::Failure f;
        EXPECT_EQ(notes->accept(&f), c.message == 0);
        EXPECT_EQ(prompts.shown.value(0), c.message ? q(c.message) : QString());
        // Rows count from 0, so 1 is the changed row; -1 means that no row failed.
        EXPECT_EQ(f.row, c.message ? 1 : -1);
        EXPECT_EQ(f.field, c.field);
    }

    open("1", {"N1:100", ":70"});
    // Cash without an account would give 16001 on a numbered row, as above. This row has an amount
    // of 70 but no number, and OK passes over it.
    notes->rows[1].cash = true;
    notes->rows[1].kind = 6;
    ASSERT_TRUE(notes->accept());
    FiveNotes::Numbers nos;
    FiveNotes::Amounts amts;
    FiveNotes::Slots kept;
    // Put in beforehand to show that takeBack() leaves this field of the slot alone, although it
    // writes the row's number to `nos`.
    kept[0].number = "OLD";
    notes->takeBack(nos, amts, kept);
    EXPECT_EQ(nos[0], "N1");
    EXPECT_EQ(amts[0], D("100"));
    EXPECT_EQ(kept[0].number, "OLD") << "the number the bill was loaded with stays";
    EXPECT_EQ(kept[0].kind, "3");
    EXPECT_EQ(kept[0].due, day(2026, 6, 30));
    EXPECT_EQ(amts[1], Decimal()) << "a row without number is emptied";
    EXPECT_FALSE(kept[1].cash);
    EXPECT_TRUE(kept[1].bank.isEmpty());
    EXPECT_EQ(kept[1].kind, "6") << "the kind stays";
}

TEST_F(FiveNotesTest, ANewBillNeedsANoteUnlessOneWasCleared) {
    open("1", {}, true);
    EXPECT_FALSE(notes->accept());
    EXPECT_EQ(prompts.shown.value(0), q(10036));
    open("1", {"N1:100"}, true);
    // The bill is now as empty as the one refused above; the difference is that a note was
    // cleared.
    EXPECT_TRUE(notes->clearRow(0));
    EXPECT_TRUE(notes->accept());
    // A head with five NULL numbers: the bill is saved but held no notes.
    head("1", "RT0001", {});
    open("1", {}, false);
    EXPECT_TRUE(notes->accept()) << "a saved bill may drop all its notes";
    EXPECT_TRUE(notes->leaveBank(0, "BK1")) << "an empty bank on a receipt is fine";
    notes->rows[0].bank = "BK9";
    EXPECT_FALSE(notes->leaveBank(0, ""));
    // The messages are not cleared in this test: index 0 is still the 10036 of the first OK, and
    // the steps between showed none.
    EXPECT_EQ(prompts.shown.value(1), q(10033));
    EXPECT_EQ(notes->rows[0].bank, "") << "the text before returns";
}

}  // namespace

TEST_F(FiveNotesTest, AmountsAreRoundedToTheDecimalsOfTheirCurrency) {
    // Different decimals for the two currencies, so that the result tells which setting was used.
    ctx().record.AmtPoint = 2;
    ctx().record.ForeignAmtPoint = 3;
    for (const bool inBillCurrency : {false, true}) {
        SCOPED_TRACE(inBillCurrency);
        FiveNotesBill b;
        b.side = "1";
        b.number = "RT0001";
        b.customer = "K1";
        b.currency = "USD";
        b.inBillCurrency = inBillCurrency;
        FiveNotes::Numbers nos{"N1"};
        // Rounds to 100.01 with two decimals and to 100.012 with three. The arrays are built
        // inside the loop because takeBack() overwrites them.
        FiveNotes::Amounts amts{D("100.01249")};
        FiveNotes::Slots kept;
        kept[0].bank = "BK1";
        kept[0].due = day(2026, 6, 30);
        kept[0].kind = "3";
        notes->fill(b, nos, amts, kept);
        ASSERT_TRUE(notes->accept()) << prompts.shown.join(" / ").toStdString();
        notes->takeBack(nos, amts, kept);
        EXPECT_EQ(amts[0], inBillCurrency ? D("100.012") : D("100.01"));
    }
}
