// The cheque issuing worksheet: numbering of the approved lines, the save checks, and the
// payments, notes and settlements F12 makes of a saved sheet, all or nothing.
#include "ChequeFixture.h"
#include "QtPrinters.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {
// Drives the worksheet through its own methods and then checks the stored tables with SQL. A
// typical test types and saves a sheet, generates its payments, and compares payments, notes,
// settlements and the sheet's flag with worked amounts; others stay in the grid and check
// numbering, the payables query or the copy. Scripted prompt answers must be set before the call
// that asks, and messages are cleared before a call whose text is compared whole. This date is a
// second due date, which makes a cheque differ from one due on kDue.
const QDate kD2(2026, 5, 31);
}  // namespace

class ChequeSheetTest : public ChequeTest {};

// Numbering hands out the current line's number and steps it for each new cheque. In the first
// case S1 holds 100, S2 gets 101, the second S1 line with the same due date takes 100 again, and
// S3 gets 102. Without the option the S1 line gets 102 and S3 gets 103.
TEST_F(ChequeSheetTest, NumberingCountsOnFromTheCurrentLine) {
    const struct {
        const char* name;
        bool same;
        // The number typed on the first line. Stepping carries to the left: after A9 the digit
        // wraps to 0 and the letter moves on, giving B0.
        const char* start;
        std::vector<Line> rest;
        QStringList expected;
    } cases[] = {
        // A/d1 at 100, then B/d1, A/d1, C/d1 approved.
        {"one number per supplier and due", true, "100",
         {{"S2", "1", "", kDue, true}, {"S1", "1", "", kDue, true}, {"S3", "1", "", kDue, true}},
         {"100", "101", "100", "102"}},
        {"every line its own number", false, "100",
         {{"S2", "1", "", kDue, true}, {"S1", "1", "", kDue, true}, {"S3", "1", "", kDue, true}},
         {"100", "101", "102", "103"}},
        {"another due date is another cheque", true, "100",
         {{"S1", "1", "", kD2, true}, {"S1", "1", "", kDue, true}},
         {"100", "101", "100"}},
        {"the last letter or digit steps", true, "A9", {{"S2", "1", "", kDue, true}}, {"A9", "B0"}},
        {"unapproved lines keep their number", true, "100", {{"S2", "1", "X1", kDue, false}, {"S3", "1", "", kDue, true}},
         {"100", "X1", "101"}},
        {"no starting number numbers nothing", true, "", {{"S2", "1", "", kDue, true}}, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChequeSheet s(ctx());
        s.sameSupplierAndDue = c.same;
        typeHead(s);
        // The starting line is itself unapproved: it only supplies the number, and approval
        // matters for the lines below it.
        std::vector<Line> lines{{"S1", "1", c.start, kDue, false}};
        lines.insert(lines.end(), c.rest.begin(), c.rest.end());
        typeLines(s, lines);
        // Numbering starts at the cursor, so the cursor must stand on the line that holds the
        // starting number.
        s.lines().first();
        EXPECT_TRUE(s.numberFromCurrent());
        EXPECT_EQ(lineNumbers(s), c.expected);
        EXPECT_EQ(s.lines().recNo(), 0) << "the grid returns to the starting line";
    }
    // Nothing approved below the current line: 19032, nothing changes.
    ChequeSheet s(ctx());
    typeHead(s);
    typeLines(s, {{"S1", "1", "100", kDue, true}, {"S2", "1", "", kDue, false}});
    // From the last line there is nothing below to number, and the approved first line lies above
    // the cursor, so it does not count.
    s.lines().last();
    prompts_.shown.clear();
    EXPECT_FALSE(s.numberFromCurrent());
    EXPECT_EQ(messages(), LoadFormResourceStr(ctx(), "QENCJ", 19032));
    EXPECT_EQ(lineNumbers(s), (QStringList{"100", ""}));
}

TEST_F(ChequeSheetTest, TheSaveRefusesWhatWouldMakeAWrongCheque) {
    // This note payable belongs to another payment, so its number is not free for a new cheque.
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RPC_NO, BIL_ID, CUS_NO, AMTN, CHK_STS, INT_STS) "
                       "VALUES ('1', 'TAKEN', 'PT0001', 'PT', 'S1', 5, 'D', 'D')"));
    company().exec(Sql("INSERT INTO MF_CHK1 (OPN_NO, CHK_DD, BACC_NO, RP_FLAG) VALUES ('OTHER', ?, 'B1', 'F')", {at(kSheetDate)}));
    // The line has no PT_NO, which is what makes P3 count as held by an unpaid sheet.
    company().exec(Sql("INSERT INTO TF_CHK1 (OPN_NO, ITM, CUS_NO, AMTN, CHK_NO, ARP_NO, ARP_OPN_ID) VALUES "
                       "('OTHER', 1, 'S2', 80, 'Z1', 'P3', '2')"));
    // Each case names its lines, the same-supplier option and the expected message number. The
    // last case totals 50 - 30 = 20, yet is refused, so the sign is checked for each line and not
    // for the cheque's sum. In the case of dropped lines both go, one for its empty number and one
    // for its zero amount, which leaves a sheet without lines. The closing 1 matches the OTHER
    // sheet inserted above.
    expectRefused([this] { return std::make_unique<ChequeSheet>(ctx()); }, {
        {"a number another note payable holds", true, {{"S1", "10", "TAKEN"}}, 19034},
        {"an item another sheet holds unpaid", true, {{"S2", "10", "C1", kDue, false, "P3"}}, 20000},
        {"one number on two suppliers", true, {{"S1", "10", "C1"}, {"S2", "10", "C1"}}, 19028},
        {"one number on two due dates", true, {{"S1", "10", "C1"}, {"S1", "10", "C1", kD2}}, 19028},
        {"one number twice without the option", false, {{"S1", "10", "C1"}, {"S1", "10", "C1"}}, 19028},
        {"one supplier and due with two numbers", true, {{"S1", "10", "C1"}, {"S1", "10", "C2"}}, 19029},
        {"lines without number or amount are dropped", true, {{"S1", "10", ""}, {"S2", "0", "C9"}}, 19024},
        // A cheque below zero would register no note and pay its item back.
        {"an amount below zero", true, {{"S1", "-30", "C9", kDue, true, "P1"}}, 19022},
        {"a line below zero in a cheque above it", true, {{"S1", "50", "C9", kDue, true, "P1"}, {"S1", "-30", "C9", kDue, true, "P2"}}, 19022},
    }, "MF_CHK1", 1);
    // Once the other sheet's line is paid, its item may be used again.
    company().exec(Sql("UPDATE TF_CHK1 SET PT_NO = 'PT9' WHERE OPN_NO = 'OTHER'"));
    EXPECT_TRUE(saveSheet(sheet(), {{"S2", "10", "C1", kDue, false, "P3"}})) << messages().toStdString();
}

TEST_F(ChequeSheetTest, TwoLinesOfOneChequeMakeOnePaymentWithTwoWriteOffLines) {
    // Three lines but two cheque numbers: C100 collects 100 + 30 = 130 and C101 stands for 80, so
    // two payments are expected.
    ASSERT_TRUE(saveSheet(sheet(), {{"S1", "100", "C100", kDue, true, "P1"}, {"S1", "30", "C100", kDue, true, "P2"},
                                    {"S2", "80", "C101", kDue, true, "P3"}}))
        << messages().toStdString();
    const QString no = sheet().shownNumber();
    sheet().noteKind = "2";  // the option Chk_Knd
    ASSERT_TRUE(generate()) << messages().toStdString();
    // Both messages are compared in the order shown, so an extra prompt or a changed order fails
    // here too.
    EXPECT_EQ(messages(), LoadFormResourceStr(ctx(), "QENCJ", 19027) + " / " + LoadFormResourceStr(ctx(), "QENCJ", 19026));
    EXPECT_EQ(column("MF_CHK", "CHK_KND"), (QStringList{"2", "2"}));
    ASSERT_EQ(count("MF_QEN", Sql("RP_ID = '2' AND BIL_ID = 'KL' AND BIL_NO = ?", {no})), 2);
    const QString pt = text(Sql("SELECT RP_NO FROM TF_QEN WHERE RP_ID = '2' AND CUS_NO = 'S1'"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {pt})), D("130"));
    // One write-off row for each sheet line, numbered 1 and 2 within the payment, although the two
    // lines share one cheque.
    EXPECT_EQ(column("TC_QEN", "ARP_NO || ':' || CAST(ITM2 AS VARCHAR(4))", Sql("RP_NO = ?", {pt})),
              (QStringList{"P1:1", "P2:2"}));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'C100'")), D("130"));
    EXPECT_EQ(text(Sql("SELECT RPC_NO FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'C100'")), pt);
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'C100'")), "D");
    // P1 fully paid is closed, P2 partly paid stays open.
    EXPECT_EQ(closeId("2", "P1"), "T");
    EXPECT_EQ(closeId("2", "P2"), "F");
    EXPECT_EQ(received("2", "P2"), D("30"));
    // The supplier's balance moves by the whole cheque, 130, and not only by the item that was
    // closed.
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CLS) FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S1'")), D("130"));
    // The lines carry their payments, the sheet is generated, and shown so.
    EXPECT_EQ(column("TF_CHK1", "PT_NO", Sql("OPN_NO = ? AND CUS_NO = 'S1'", {no})), (QStringList{pt, pt}));
    EXPECT_EQ(text(Sql("SELECT RP_FLAG FROM MF_CHK1 WHERE OPN_NO = ?", {no})), "T");
    // Read from the grid and not from the table: generating must also refresh what the sheet
    // shows.
    EXPECT_EQ(sheet().lines().textOf(0, "PT_NO"), pt);
    EXPECT_EQ(sheet().lines().textOf(0, "CHK_STS"), NoteStatusName(ctx(), "1", "D"));
    EXPECT_FALSE(text(Sql("SELECT VOH_NO FROM MF_CHK1 WHERE OPN_NO = ?", {no})).isEmpty()) << "the sheet's voucher";
    // Two payments were made, but they share the sheet's single voucher.
    EXPECT_EQ(count("VHED"), 1) << "built once";
    // A generated sheet takes no new line.
    EXPECT_THROW(sheet().lines().append(), EAbort);
    EXPECT_EQ(sheet().lines().recordCount(), 3);
}

TEST_F(ChequeSheetTest, ALineAboveItsItemsOpenAmountIsRefusedAndNothingIsWritten) {
    ASSERT_TRUE(saveSheet(sheet(), {{"S1", "60", "C1", kDue, true, "P1"}, {"S1", "50", "C1", kDue, true, "P1"}}));
    EXPECT_FALSE(generate());
    EXPECT_TRUE(messages().contains(LoadFormResourceStr(ctx(), "QENCJ", 19036).arg(2).arg("P1", "40.00"))) << messages().toStdString();
    // The first line would have fitted by itself, but it is not paid either.
    EXPECT_EQ(count("MF_QEN"), 0);
    EXPECT_EQ(count("MF_CHK"), 0);
    EXPECT_EQ(received("2", "P1"), D("0"));
    EXPECT_EQ(text(Sql("SELECT RP_FLAG FROM MF_CHK1")), "F");
}

TEST_F(ChequeSheetTest, AFaultInTheMiddleRollsTheWholeGenerationBack) {
    ASSERT_TRUE(saveSheet(sheet(), {{"S1", "100", "C1", kDue, true, "P1"}, {"S2", "80", "C2", kDue, true, "P3"}}));
    const QString no = sheet().shownNumber();
    int made = 0;
    // The hook runs after a payment has been made, so throwing on its second call leaves one
    // finished payment and one just made to be undone.
    sheet().afterPayment = [&](const QString&) {
        if (++made == 2) throw DbError("injected fault");
    };
    EXPECT_FALSE(generate());
    // Shows that the fault really struck at the second payment; a failure before that would leave
    // the tables empty as well and prove nothing about the rollback.
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(messages().contains(LoadFormResourceStr(ctx(), "QENCJ", 19030))) << messages().toStdString();
    for (const char* t : {"MF_QEN", "TF_QEN", "TC_QEN", "MF_CHK", "TF_CHK", "SARP", "VHED"}) EXPECT_EQ(count(t), 0) << t;
    EXPECT_EQ(received("2", "P1"), D("0"));
    EXPECT_EQ(closeId("2", "P1"), "F");
    EXPECT_EQ(text(Sql("SELECT RP_FLAG FROM MF_CHK1 WHERE OPN_NO = ?", {no})), "F");
    // Null and empty both become an empty string, so the joined text is empty only if no line kept
    // a payment number.
    EXPECT_TRUE(column("TF_CHK1", "COALESCE(PT_NO, '')").join("").isEmpty());
    // Without the fault the same sheet generates.
    sheet().afterPayment = nullptr;
    // The same sheet object is used without showing it again, so the failed attempt must not leave
    // it in a state that blocks generating.
    EXPECT_TRUE(generate()) << messages().toStdString();
    EXPECT_EQ(count("MF_QEN"), 2);
}

TEST_F(ChequeSheetTest, GeneratingAgainKeepsTheChequesThatMovedOn) {
    ASSERT_TRUE(saveSheet(sheet(), {{"S1", "100", "C1", kDue, true, "P1"}, {"S2", "40", "C2", kDue, true, "P3"}}));
    const QString no = sheet().shownNumber();
    ASSERT_TRUE(generate());
    const QString kept = text(Sql("SELECT PT_NO FROM TF_CHK1 WHERE OPN_NO = ? AND ITM = 1", {no}));
    const QString old = text(Sql("SELECT PT_NO FROM TF_CHK1 WHERE OPN_NO = ? AND ITM = 2", {no}));
    // C1 is cashed meanwhile; C2 goes up to 60.
    company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '7' WHERE CHK_ID = '1' AND CHK_NO = 'C1'"));
    ASSERT_TRUE(sheet().showSheet(no));
    EXPECT_TRUE(sheet().lineLocked(0));
    IssueLines& l = sheet().lines();
    l.setRecNo(1);
    l.edit();
    l.setValue("AMTN", D("60").toVariant());
    l.post();
    // The yes answers the question the save of an already generated sheet asks.
    prompts_.answers = {mrYes};
    ASSERT_TRUE(sheet().save()) << messages().toStdString();
    ASSERT_TRUE(generate()) << messages().toStdString();
    EXPECT_EQ(text(Sql("SELECT PT_NO FROM TF_CHK1 WHERE OPN_NO = ? AND ITM = 1", {no})), kept);
    const QString made = text(Sql("SELECT PT_NO FROM TF_CHK1 WHERE OPN_NO = ? AND ITM = 2", {no}));
    // The kept payment of C1 and the new one of C2; a leftover of the old C2 payment would make
    // three.
    EXPECT_EQ(count("MF_QEN", Sql("RP_ID = '2'")), 2);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {made})), D("60"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'C2'")), D("60"));
    EXPECT_EQ(received("2", "P1"), D("100"));
    // 60 and not 40 + 60 = 100: the first payment's settlement is taken back before the new one
    // counts. The supplier's balance below follows the same sum.
    EXPECT_EQ(received("2", "P3"), D("60"));
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CLS) FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S2'")), D("60"));
    // The new payment may get the old one's number again, in which case one row is right; under a
    // different number the old row must be gone.
    EXPECT_EQ(count("MF_QEN", Sql("RP_ID = '2' AND RP_NO = ?", {old})), made == old ? 1 : 0) << "the old payment is gone";

    // Deleting the sheet takes its untouched payment with it; the cashed cheque's stays.
    prompts_.answers = {mrYes, mrYes};
    ASSERT_TRUE(sheet().showSheet(no));
    ASSERT_TRUE(sheet().remove()) << messages().toStdString();
    // Only the payment of the cashed cheque is left, while P3 is open again in full and note C2 is
    // gone.
    EXPECT_EQ(column("MF_QEN", "RP_NO", Sql("RP_ID = '2'")), QStringList{kept});
    EXPECT_EQ(received("2", "P3"), D("0"));
    EXPECT_EQ(count("MF_CHK", Sql("CHK_NO = 'C2'")), 0);
}

TEST_F(ChequeSheetTest, UnderAnApprovalFlowThePaymentsWaitAndNoItemIsSettled) {
    // The flow has to exist before the sheet is saved and generated, since it decides whether the
    // payment is approved at once.
    addApprovalFlow(ctx().record.UserName, "KL");
    ASSERT_TRUE(saveSheet(sheet(), {{"S1", "100", "C1", kDue, true, "P1"}}));
    ASSERT_TRUE(generate()) << messages().toStdString();
    EXPECT_EQ(count("MF_QEN"), 1);
    // An empty CHK_MAN marks the payment as not yet approved; for that reason the item, the
    // balance and the voucher stay untouched below.
    EXPECT_TRUE(isNull(Sql("SELECT CHK_MAN FROM MF_QEN")));
    EXPECT_EQ(received("2", "P1"), D("0"));
    EXPECT_EQ(count("SARP"), 0);
    EXPECT_EQ(count("VHED"), 0);
}

TEST_F(ChequeSheetTest, AReceivedNotesNumberPassesThatNoteOn) {
    // The note is on hand with status 0, and its amount of 100 equals the line that will use its
    // number.
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, CUS_NO, AMTN, AMT, CHK_STS, INT_STS, CHK_MAN) "
                       "VALUES ('0', 'R77', ?, 'K1', 100, 100, '0', '0', 'ADMIN')",
                       {at(kNoteDate)}));
    company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, CHK_MAN) VALUES ('0', 'R77', 1, '0', ?, 'ADMIN')",
                       {at(kNoteDate)}));
    ASSERT_TRUE(saveSheet(sheet(), {{"S1", "100", "R77", kDue, true, "P1"}})) << messages().toStdString();
    ASSERT_TRUE(generate()) << messages().toStdString();
    // No note payable is registered under the number; the customer's own note changes from status
    // 0 to 6 instead.
    EXPECT_EQ(count("MF_CHK", Sql("CHK_ID = '1'")), 0);
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'R77'")), "6");
    EXPECT_EQ(sheet().noteProgram("R77"), "R0");
    // Deleting the sheet gives the customer's note back as it was.
    prompts_.answers = {mrYes, mrYes, mrYes};
    ASSERT_TRUE(sheet().remove()) << messages().toStdString();
    EXPECT_EQ(count("MF_QEN"), 0);
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'R77'")), "0");
    // Only the history row inserted at the start is left, so the step that passing the note on
    // added has been taken out again.
    EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = 'R77'")), 1);
}

TEST_F(ChequeSheetTest, ThePayablesQueryLoadsTheOpenItemsOfTheAccountsCurrency) {
    addPayable("P5", "S2", "0");
    // P6 differs by its currency, USD, and P7 is partly received, so 70 - 20 = 50 is what should
    // load. P5 has nothing open, and P2 is closed next.
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_DD, AMTN, AMTN_RCV, CUR_ID) VALUES "
                       "('2', '2', 'P6', 'S2', 'PC', ?, 70, 0, 'USD'), ('2', '2', 'P7', 'S2', 'PB', ?, 70, 20, '')",
                       {QDate(2026, 3, 1), QDate(2026, 3, 1)}));
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 50, CLOSE_ID = 'T' WHERE ARP_NO = 'P2'"));
    ChequeSheet& s = sheet();
    s.newSheet();
    prompts_.shown.clear();
    // A new sheet with its head not yet filled cannot query; after typeHead the same sheet can.
    EXPECT_FALSE(s.canQueryPayables());
    EXPECT_EQ(messages(), LoadFormResourceStr(ctx(), "QENCJ", 19002));
    typeHead(s);
    ChequeSheet::PayablesQuery q;
    EXPECT_TRUE(s.queryPayables(q));
    QStringList loaded;
    for (int r = 0; r < s.lines().recordCount(); ++r)
        loaded << s.lines().textOf(r, "ARP_NO") + "=" + Decimal::fromVariant(s.lines().rowValueOf(r, "AMTN")).toString();
    // The list runs by supplier: P1 of S1, then P3 and P7 of S2, then P4 of S3. P2, P5 and P6 are
    // left out.
    EXPECT_EQ(loaded, (QStringList{"P1=100", "P3=80", "P7=50", "P4=60"}));
    // Without kind PB the item P7 falls away, and with the range narrowed to S2 only P3 is left.
    q.kindPB = false;
    q.fromSupplier = "S2";
    q.toSupplier = "S2";
    EXPECT_TRUE(s.queryPayables(q));
    EXPECT_EQ(s.lines().recordCount(), 1);
    // P3's bill is older than this date, so nothing matches. A query that finds nothing gives a
    // message and does not empty the grid.
    q.fromBillDate = QDate(2026, 4, 1);
    prompts_.shown.clear();
    EXPECT_FALSE(s.queryPayables(q));
    EXPECT_EQ(messages(), LoadFormResourceStr(ctx(), "QENCJ", 15008));
    EXPECT_EQ(s.lines().recordCount(), 1) << "the grid keeps its lines";
    // With Chk_End_DD "1" a line's due date is the cheque date of its source bill.
    company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, CHK_DD) VALUES ('PC', 'PCP1', ?)", {at(QDate(2026, 6, 15))}));
    s.dueFromSourceBill = true;
    // A default query lifts the limits set on q, so several suppliers load again and the second
    // row can show the fallback date.
    EXPECT_TRUE(s.queryPayables({}));
    EXPECT_EQ(s.lines().textOf(0, "ARP_NO"), "P1");
    EXPECT_EQ(s.lines().rowValueOf(0, "END_DD").toDateTime().date(), QDate(2026, 6, 15));
    EXPECT_EQ(s.lines().rowValueOf(1, "END_DD").toDateTime().date(), kDue) << "a bill without cheque date: the sheet's";
}

TEST_F(ChequeSheetTest, AnIssuingPersonWhoLeftOnTheIssueDateIsRefusedOnLeavingTheField) {
    // The leaving date equals the sheet's issue date, which tests the border: on that day the
    // person already counts as gone. Users are kept in a database of their own, not in the
    // company's.
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, E_DAT) VALUES (?, 'GONE', 'Gone', ?)",
                                        {ctx().record.CompNo, at(kSheetDate)}));
    ChequeSheet& s = sheet();
    typeHead(s);
    s.head().setValue("OPN_MAN", "GONE");
    prompts_.shown.clear();
    EXPECT_FALSE(s.leaveIssuer());
    EXPECT_TRUE(messages().contains(LoadFormResourceStr(ctx(), "MNGAA", 10134))) << messages().toStdString();
    // A person who does not exist is refused on leaving the field too, and the save repeats the
    // check with its own message number.
    s.head().setValue("OPN_MAN", "NOBODY");
    EXPECT_FALSE(s.leaveIssuer());
    typeLines(s, {{"S1", "10", "C1"}});
    EXPECT_FALSE(s.save());
    EXPECT_EQ(s.lastTag(), 19005);
    s.head().setValue("OPN_MAN", "GONE");
    // One day earlier the same person had not left yet, so the field is accepted.
    s.head().setValue("CHK_DD", at(kSheetDate.addDays(-1)));
    EXPECT_TRUE(s.leaveIssuer());
}

TEST_F(ChequeSheetTest, ACopyIsANewSheetOfTheSameLinesWithoutPaymentsOrItems) {
    ASSERT_TRUE(saveSheet(sheet(), {{"S1", "100", "C1", kDue, true, "P1"}}));
    ASSERT_TRUE(generate());
    ChequeSheet& s = sheet();
    // The source sheet is generated, so the copy has to drop its flag, voucher and payment numbers
    // to become an ordinary unsaved sheet.
    ASSERT_TRUE(s.copySheet());
    EXPECT_FALSE(s.isStored());
    EXPECT_EQ(s.head().asString("RP_FLAG").trimmed(), "F");
    // The copy is dated today and does not take over the source's issue date.
    EXPECT_EQ(s.head().asDateTime("CHK_DD").date(), QDate::currentDate());
    EXPECT_EQ(s.head().asString("OPN_NO").trimmed(), s.proposedNumber());
    EXPECT_TRUE(s.head().asString("VOH_NO").trimmed().isEmpty());
    ASSERT_EQ(s.lines().recordCount(), 1);
    EXPECT_EQ(s.lines().textOf(0, "CUS_NO"), "S1");
    EXPECT_TRUE(s.lines().textOf(0, "PT_NO").isEmpty());
    // The payable is dropped because the source sheet has already paid P1; the supplier stays on
    // the line.
    EXPECT_TRUE(s.lines().textOf(0, "ARP_NO").isEmpty());
}
