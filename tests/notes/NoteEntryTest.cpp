// Notes entered, changed and deleted through the entry object: the postings of cash notes, the
// notes held by a customer, the expected cash date, the record checks, the approval of the first
// history row and its voucher, the approval gate, the locks of a note that moved on or came from
// a bill, and the one-time repair of the source kind.
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "NoteFixture.h"
#include "ShownRows.h"
#include "Schema.h"
#include "WindowMessages.h"

using namespace qen;
using namespace qen::test;

namespace {
struct SideCase {
    const char* side;
    const char* party;
    const char* cashKind;  // bank document of a cash note
    const char* sign;
};
const SideCase kSides[] = {{"0", "K1", "R2", "+"}, {"1", "S1", "P2", "-"}};
}  // namespace

class NoteEntryTest : public NoteTest {};

// A cash note is cashed on entry: its bank document moves money into the account (receivable)
// or out of it (payable), and it holds nothing in the customer's notes; a delete takes it back.
TEST_F(NoteEntryTest, ACashNotePostsItsBankDocumentAndHoldsNothing) {
    for (const SideCase& c : kSides) {
        SCOPED_TRACE(c.side);
        Typed t;
        t.side = c.side;
        t.no = "C1";
        t.account = "B1";
        t.cash = true;
        t.status = 1;
        ASSERT_TRUE(typeNote(t)) << messages().toStdString();
        const QString bbNo = text(Sql("SELECT BB_NO FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = 'C1' AND ITM = 1", {c.side}));
        ASSERT_FALSE(bbNo.isEmpty());
        EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_BAC WHERE BB_NO = ?", {bbNo})), QString(c.cashKind) + "C1");
        EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_BAC WHERE BB_NO = ?", {bbNo})), "B1");
        EXPECT_EQ(text(Sql("SELECT ADD_ID FROM TF_BAC WHERE BB_NO = ?", {bbNo})), c.sign);
        EXPECT_EQ(amount(Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'B1'")), D(QLatin1String(c.sign) == "+" ? "100" : "-100"));
        EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = 'C1'", {c.side})), "7");
        EXPECT_EQ(count("SARP"), 0) << "a cash note adds nothing to the notes held";

        // Saved again, it keeps one document; deleted, it leaves none.
        NoteEntry& e = entry(c.side);
        e.head().edit();
        e.head().setValue("AMT", D("80").toVariant());
        ASSERT_TRUE(e.save()) << messages().toStdString();
        EXPECT_EQ(count("MF_BAC"), 1);
        EXPECT_EQ(amount(Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'B1'")), D(QLatin1String(c.sign) == "+" ? "80" : "-80"));
        prompts_.answers = {mrYes};
        ASSERT_TRUE(e.remove()) << messages().toStdString();
        EXPECT_EQ(count("MF_BAC"), 0);
        EXPECT_EQ(count("TF_BAC"), 0);
        EXPECT_EQ(amount(Sql("SELECT COALESCE(SUM(AMTN), 0) FROM SBAC")), D("0"));
        EXPECT_EQ(count("MF_CHK"), 0);
        EXPECT_EQ(count("TF_CHK"), 0);
    }
}

// The expected cash date is the due date plus the clearing days of the note's bank.
TEST_F(NoteEntryTest, TheExpectedCashDateFollowsTheBanksClearingDays) {
    const struct {
        const char* bank;
        QDate expected;
    } cases[] = {{"BK1", QDate(2026, 3, 13)}, {"", QDate(2026, 3, 10)}, {"NOSUCH", QDate(2026, 3, 10)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        NoteEntry& e = entry("0");
        e.newNote();
        e.head().setValue("BANK_NO", QString::fromLatin1(c.bank));
        e.head().setValue("END_DD", at(QDate(2026, 3, 10)));
        EXPECT_EQ(e.head().asDateTime("CAH_DD").date(), c.expected);
        e.cancelEdit();
    }
    // The customer's bank, taken over after the due date, counts too.
    Typed t;
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    EXPECT_EQ(company().scalar(Sql("SELECT CAH_DD FROM MF_CHK WHERE CHK_NO = 'N1'")).toDateTime().date(), QDate(2026, 3, 13));
}

// The record checks, each with its message number in the field that fails.
TEST_F(NoteEntryTest, TheRecordCheckRefusesWhatANoteCannotBe) {
    struct Case {
        const char* name;
        const char* side;
        std::function<void(Typed&)> change;
        int tag;
        const char* field;
    };
    const Case cases[] = {
        {"no number", "0", [](Typed& t) { t.no = ""; }, 15004, "CHK_NO"},
        {"no amount", "0", [](Typed& t) { t.amount = "0"; }, 15008, "AMT"},
        {"cash opening note", "0", [](Typed& t) { t.cash = true; t.opening = true; t.account = "B1"; }, 15016, "CASH_ID"},
        {"cash note on the first item", "0", [](Typed& t) { t.cash = true; t.account = "B1"; }, 15012, "CASH_ID"},
        {"cash note without account", "0", [](Typed& t) { t.cash = true; t.status = 1; }, 15013, "BACC_NO"},
        {"opening note in collection without account", "0", [](Typed& t) { t.opening = true; t.status = 1; }, 15014, "BACC_NO"},
        {"payable without account", "1", [](Typed& t) { t.account = "NONE"; }, 15011, "BACC_NO"},
        {"payable cash opening note", "1", [](Typed& t) { t.cash = true; t.opening = true; }, 15017, "CASH_ID"},
        {"payable cash note on the first item", "1", [](Typed& t) { t.cash = true; }, 15013, "CASH_ID"},
        {"a party of the other side", "0", [](Typed& t) { t.party = "S1"; }, 18001, "CUS_NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t;
        t.side = c.side;
        c.change(t);
        EXPECT_FALSE(typeNote(t));
        EXPECT_EQ(entry(c.side).lastTag(), c.tag) << messages().toStdString();
        EXPECT_EQ(entry(c.side).lastTagField(), c.field);
        EXPECT_EQ(count("MF_CHK"), 0);
        EXPECT_EQ(count("TF_CHK"), 0);
        entry(c.side).cancelEdit();
    }
    // The expected cash date before the due date.
    Typed t;
    NoteEntry& e = entry("0");
    e.newNote();
    e.head().setValue("CHK_NO", "N9");
    e.head().setValue("CUS_NO", "K1");
    e.head().setValue("AMT", D("5").toVariant());
    e.head().setValue("END_DD", at(QDate(2026, 3, 10)));
    e.head().setValue("CAH_DD", at(QDate(2026, 3, 9)));
    EXPECT_FALSE(e.save());
    EXPECT_EQ(e.lastTag(), 15007);
    // An account kept in another currency than the note (the account's exit would take it over).
    e.head().setValue("CAH_DD", at(QDate(2026, 3, 13)));
    e.head().setValue("BACC_NO", "B2");
    EXPECT_FALSE(e.save());
    EXPECT_EQ(e.lastTag(), 15015);
    EXPECT_EQ(count("MF_CHK"), 0);
}

// A payable note needs its paying account, also when it is not a cash note; an account gives the
// note its bank and currency, a supplier never its bank.
TEST_F(NoteEntryTest, APayableNoteTakesItsBankAndCurrencyFromItsAccount) {
    Typed t;
    t.side = "1";
    t.account = "NONE";
    EXPECT_FALSE(typeNote(t));
    EXPECT_EQ(entry("1").lastTag(), 15011);
    entry("1").cancelEdit();

    NoteEntry& e = entry("1");
    e.newNote();
    e.head().setValue("BANK_NO", "XX");
    e.head().setValue("CUS_NO", "S1");
    EXPECT_TRUE(e.leaveCustomer({}));
    EXPECT_EQ(e.head().asString("BANK_NO"), "XX") << "the supplier leaves the bank alone";
    e.head().setValue("BACC_NO", "B2");
    EXPECT_TRUE(e.leaveAccount({}));
    EXPECT_EQ(e.head().asString("BANK_NO"), "BK1");
    EXPECT_EQ(e.head().asString("CUR_ID"), "USD");
    EXPECT_EQ(e.head().asDecimal("EXC_RTO"), D("7"));
    e.head().setValue("AMT", D("10.005").toVariant());
    EXPECT_EQ(e.head().asDecimal("AMT"), D("10.01")) << "rounded as entered";
    EXPECT_EQ(e.head().asDecimal("AMTN"), D("70.07"));
    e.cancelEdit();

    t.account.clear();
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    EXPECT_EQ(count("SARP"), 0) << "notes payable move no balance";
}

// A saved note: its first history row is approved with the note, its voucher is built from the
// row's template, and the customer holds the note in the month it was received.
TEST_F(NoteEntryTest, ASavedNoteIsApprovedWithItsVoucherAndHeldByTheCustomer) {
    Typed t;
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM MF_CHK WHERE CHK_NO = 'N1'")), ctx().record.UserName);
    EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM TF_CHK WHERE CHK_NO = 'N1' AND ITM = 1")), ctx().record.UserName);
    EXPECT_EQ(company().scalar(Sql("SELECT CLS_DATE FROM TF_CHK WHERE CHK_NO = 'N1'")).toDateTime().date(), kNoteDate);
    const QString voucher = text(Sql("SELECT VOH_NO FROM TF_CHK WHERE CHK_NO = 'N1' AND ITM = 1"));
    ASSERT_FALSE(voucher.isEmpty());
    EXPECT_EQ(voucherLines(voucher), (QStringList{"C 1122 100 K1", "D 1121 100"}));
    EXPECT_EQ(notesHeld("K1"), D("100"));
    const QString rem = text(Sql("SELECT CHK_REM FROM TF_CHK WHERE CHK_NO = 'N1'"));
    EXPECT_TRUE(rem.startsWith(LoadFormResourceStr(ctx(), "QENCA", 13020) + "(Cus1):2026/03/02,")) << rem.toStdString();
    EXPECT_EQ(entry("0").head().state(), DataSetState::Browse);
    EXPECT_EQ(entry("0").head().asString("CHK_MAN"), ctx().record.UserName) << "the stored note is shown";

    // Another customer and month: the old month gives back, the new one takes.
    NoteEntry& e = entry("0");
    e.head().edit();
    e.head().setValue("CUS_NO", "K2");
    ASSERT_TRUE(e.leaveCustomer("K1"));
    e.head().setValue("RCV_DD", at(QDate(2026, 4, 3)));
    e.head().setValue("TRS_DD", at(QDate(2026, 4, 3)));
    e.head().setValue("AMT", D("60").toVariant());
    ASSERT_TRUE(e.save()) << messages().toStdString();
    EXPECT_EQ(notesHeld("K1"), D("0"));
    EXPECT_EQ(notesHeld("K2", 4), D("60"));
    EXPECT_EQ(voucherLines(text(Sql("SELECT VOH_NO FROM TF_CHK WHERE CHK_NO = 'N1'"))),
              (QStringList{"C 1122 60 K2", "D 1121 60"}));
    prompts_.answers = {mrYes};
    ASSERT_TRUE(e.remove()) << messages().toStdString();
    EXPECT_EQ(notesHeld("K2", 4), D("0"));
    EXPECT_EQ(count("VHED"), 0);
    EXPECT_EQ(count("SH_DJ"), 0);
}

// An opening note entered as pledged holds nothing; one in collection holds it with its account.
TEST_F(NoteEntryTest, APledgedOpeningNoteHoldsNothing) {
    Typed t;
    t.opening = true;
    t.status = 2;
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    EXPECT_EQ(text(Sql("SELECT INT_STS || CHK_STS || OPN_ID FROM MF_CHK WHERE CHK_NO = 'N1'")), "22F");
    EXPECT_EQ(count("SARP"), 0);
    t.no = "N2";
    t.status = 1;
    t.account = "B1";
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    EXPECT_EQ(notesHeld("K1"), D("100"));
}

// Under an approval flow the note waits: no stamp, no voucher, nothing held; and its next
// operation is refused until the newest history row is approved.
TEST_F(NoteEntryTest, AnUnapprovedNewestChangeShutsTheGate) {
    addApprovalFlow(ctx().record.UserName, "R0");
    Typed t;
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    EXPECT_TRUE(isNull(Sql("SELECT CHK_MAN FROM TF_CHK WHERE CHK_NO = 'N1'")));
    EXPECT_TRUE(text(Sql("SELECT COALESCE(VOH_NO, '') FROM TF_CHK WHERE CHK_NO = 'N1'")).isEmpty());
    EXPECT_EQ(count("SH_DJ", Sql("BIL_ID = 'R0' AND BIL_NO = 'N1'")), 1);
    EXPECT_EQ(count("SARP"), 0);

    EXPECT_FALSE(NoteNewestChangeApproved(ctx(), "0", "N1"));
    prompts_.shown.clear();
    EXPECT_THROW(CheckNoteApprovalGate(ctx(), "0", "N1"), EAbort);
    EXPECT_EQ(messages(), LoadFormResourceStr(ctx(), "QENCC", 19006));
    // Approved, the next change may start; a newer unapproved change shuts it again, whatever
    // the rows before hold.
    company().exec(Sql("UPDATE TF_CHK SET CHK_MAN = 'BOSS' WHERE CHK_NO = 'N1'"));
    EXPECT_TRUE(NoteNewestChangeApproved(ctx(), "0", "N1"));
    company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD) VALUES ('0', 'N1', 2, '1', ?)", {kNoteDate}));
    EXPECT_FALSE(NoteNewestChangeApproved(ctx(), "0", "N1"));
    EXPECT_TRUE(NoteNewestChangeApproved(ctx(), "0", "NOSUCH")) << "a note without history passes";
}

// A note that moved on, or that a bill registered, is not deleted here; typing the number of a
// stored note shows that note; a refused customer leaves the note's bank as it was.
TEST_F(NoteEntryTest, WhatTheEntryMayNotTouch) {
    Typed t;
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    NoteEntry& e = entry("0");
    e.newNote();
    e.head().setValue("CHK_NO", "N1");
    EXPECT_FALSE(e.leaveNumber({}));
    EXPECT_EQ(e.head().state(), DataSetState::Browse);
    EXPECT_EQ(e.head().asDecimal("AMT"), D("100"));

    e.newNote();
    e.head().setValue("BANK_NO", "BK1");
    e.head().setValue("ID_CODE", "X-1");
    e.head().setValue("CUS_NO", "S1");
    EXPECT_FALSE(e.leaveCustomer("K2"));
    EXPECT_EQ(e.lastTag(), 18001);
    EXPECT_EQ(e.head().asString("CUS_NO"), "K2");
    EXPECT_EQ(e.head().asString("ID_CODE"), "X-1");
    e.cancelEdit();

    // Moved on by an operation: refused (15009), and the edit of its amount too.
    company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '1' WHERE CHK_NO = 'N1'"));
    company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, CHK_MAN) VALUES ('0', 'N1', 2, '1', ?, 'X')",
                       {kNoteDate}));
    ASSERT_TRUE(e.showNote("N1"));
    EXPECT_TRUE(e.locked());
    EXPECT_FALSE(e.remove());
    e.head().edit();
    e.head().setValue("AMT", D("5").toVariant());
    EXPECT_FALSE(e.save());
    EXPECT_EQ(e.lastTag(), 15009);
    e.cancelEdit();
    // Its remark stays free while it lies after the close date.
    e.head().edit();
    e.head().setValue("REM", "kept");
    ASSERT_TRUE(e.save()) << messages().toStdString();
    EXPECT_EQ(text(Sql("SELECT REM FROM MF_CHK WHERE CHK_NO = 'N1'")), "kept");
    EXPECT_EQ(notesHeld("K1"), D("100"));
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM TF_CHK WHERE CHK_NO = 'N1' AND ITM = 2")), "1");

    // Registered by a receipt: refused with 15011 (payable 15012), unless opened by the voucher program.
    for (const SideCase& c : kSides) {
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, TRS_DD, INT_STS, CHK_STS, CASH_ID, CUS_NO, AMT, AMTN, "
                           "EXC_RTO, RPC_NO, BIL_ID, USR, CHK_MAN) VALUES (?, 'R1', ?, ?, ?, ?, 'F', ?, 10, 10, 1, 'RT01', "
                           "'RT', ?, ?)",
                           {c.side, kNoteDate, kNoteDate, c.side == QString("0") ? "0" : "D",
                            c.side == QString("0") ? "0" : "D", c.party, ctx().record.UserName, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD) VALUES (?, 'R1', 1, ?, ?)",
                           {c.side, c.side == QString("0") ? "0" : "D", kNoteDate}));
        NoteEntry& r = entry(c.side);
        ASSERT_TRUE(r.showNote("R1"));
        EXPECT_TRUE(r.locked());
        EXPECT_TRUE(r.cashDateButton());
        EXPECT_TRUE(r.kindEditable());
        EXPECT_FALSE(r.remove());
        EXPECT_EQ(r.lastTag(), c.side == QString("0") ? 15011 : 15012);
        // Its expected cash date is changed on its own, as a date.
        ASSERT_TRUE(r.setCashDate(QDate(2026, 5, 31)));
        EXPECT_EQ(company().scalar(Sql("SELECT CAH_DD FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = 'R1'", {c.side}))
                      .toDateTime()
                      .date(),
                  QDate(2026, 5, 31));
    }
}

// Text of every status of both sides, as the history grid and the label show them.
TEST_F(NoteEntryTest, StatusesKindsAndBillIds) {
    EXPECT_EQ(NoteStatusName(ctx(), "0", "B"), LoadFormResourceStr(ctx(), "QENCA", 13029));
    EXPECT_EQ(NoteStatusName(ctx(), "1", "5"), LoadFormResourceStr(ctx(), "QENCB", 13024));
    EXPECT_EQ(NoteStatusName(ctx(), "1", "Z"), LoadFormResourceStr(ctx(), "QENCB", 13020));
    EXPECT_EQ(NoteStatusName(ctx(), "0", "Z"), "");
    EXPECT_EQ(NoteStatusBillId("0", "5"), "R4");
    EXPECT_EQ(NoteStatusBillId("1", "5"), "R4");
    EXPECT_EQ(NoteStatusBillId("0", "B"), "");
    EXPECT_EQ(NoteVoucherBillId("0", "3"), "R2") << "a discounted row is rebuilt as a cash-in";
    EXPECT_EQ(NoteEntryBillId("1", "4"), "P5");
    EXPECT_EQ(NoteKindTexts(ctx()).value(6).mid(2), "LC");
    Typed t;
    ASSERT_TRUE(typeNote(t));
    entry("0").head().edit();
    entry("0").chooseKind(5);
    ASSERT_TRUE(entry("0").save()) << messages().toStdString();
    EXPECT_EQ(text(Sql("SELECT CHK_KND FROM MF_CHK WHERE CHK_NO = 'N1'")), "5");
}

// A window of the voucher program builds and removes no voucher of the note.
TEST_F(NoteEntryTest, FromTheVoucherProgramNoVoucherIsBuiltOrRemoved) {
    NoteEntry& e = entry("0");
    e.fromVoucher = true;
    Typed t;
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    EXPECT_EQ(count("VHED"), 0);
    EXPECT_TRUE(text(Sql("SELECT COALESCE(VOH_ID, '') FROM TF_CHK WHERE CHK_NO = 'N1'")).isEmpty())
        << "no template is assigned there";
}

// Notes registered before their source kind was stored get it once, when the database is upgraded.
TEST_F(NoteEntryTest, TheSourceKindIsRepairedOnceByTheUpgrade) {
    company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, ISMULTCUS) VALUES ('1', 'A1', NULL), ('1', 'A2', 'T'), "
                       "('2', 'B1', 'F')"));
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RPC_NO, BIL_ID) VALUES ('0', 'N1', 'A1', NULL), "
                       "('0', 'N2', 'A2', ''), ('1', 'N3', 'B1', NULL), ('0', 'N4', '', NULL), ('0', 'N5', 'A1', 'XX')"));
    // The upgrade step itself, run again on these rows.
    const QDir steps(":/schema/company");
    const QStringList found = steps.entryList({"*_notes_source_kind.sql"});
    ASSERT_EQ(found.size(), 1);
    QFile file(steps.filePath(found.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QString& st : schema::splitStatements(QString::fromUtf8(file.readAll()))) company().exec(Sql(st));
    QSqlQuery q = Database::exec(company().orv(), Sql("SELECT CHK_NO, COALESCE(BIL_ID, '') FROM MF_CHK ORDER BY CHK_NO"));
    QStringList kinds;
    while (q.next()) kinds << q.value(0).toString() + ":" + q.value(1).toString();
    EXPECT_EQ(kinds, (QStringList{"N1:RT", "N2:DR", "N3:PT", "N4:", "N5:XX"}));
}

// The local amount of a note follows its face amount at the rate; typed on a note in another
// currency it gives the rate, on a local note it never does.
TEST_F(NoteEntryTest, AmountsAndRates) {
    NoteEntry& e = entry("0");
    e.newNote();
    MSQLTable& h = e.head();
    h.setValue("AMT", D("50").toVariant());
    EXPECT_EQ(h.asDecimal("AMTN"), D("50"));
    h.setValue("AMTN", D("60").toVariant());
    EXPECT_EQ(h.asDecimal("EXC_RTO"), D("1")) << "no currency: the rate stays";
    h.setValue("CUR_ID", "USD");
    h.setValue("EXC_RTO", D("7").toVariant());
    EXPECT_EQ(h.asDecimal("AMTN"), D("350"));
    h.setValue("AMTN", D("360").toVariant());
    EXPECT_EQ(h.asDecimal("EXC_RTO"), D("7.2"));
    h.setValue("EXC_RTO", D("0").toVariant());
    EXPECT_EQ(h.asDecimal("EXC_RTO"), D("1"));
    EXPECT_EQ(h.asDecimal("AMTN"), D("50"));
    e.cancelEdit();
}

// A copy of a stored cash note is a new note: the original keeps its number, bank document and
// approval; the copy posts a document of its own.
TEST_F(NoteEntryTest, ACopyIsANewNoteOfItsOwn) {
    Typed t;
    t.account = "B1";
    t.cash = true;
    t.status = 1;
    ASSERT_TRUE(typeNote(t)) << messages().toStdString();
    const QString original = text(Sql("SELECT BB_NO FROM TF_CHK WHERE CHK_NO = 'N1'"));
    NoteEntry& e = entry("0");
    ASSERT_TRUE(e.copyNote());
    EXPECT_EQ(e.head().state(), DataSetState::Insert);
    EXPECT_TRUE(e.head().asString("CHK_NO").isEmpty());
    EXPECT_TRUE(e.head().asString("CHK_MAN").isEmpty());
    EXPECT_EQ(e.history().recordCount(), 1);
    e.head().setValue("CHK_NO", "N2");
    ASSERT_TRUE(e.save()) << messages().toStdString();
    EXPECT_EQ(text(Sql("SELECT BB_NO FROM TF_CHK WHERE CHK_NO = 'N1'")), original);
    EXPECT_EQ(count("MF_BAC"), 2);
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM SBAC WHERE BACC_NO = 'B1'")), D("200"));
}

// What a note shows after its save is what a fresh load of it reads (head, history and locks): a
// new note of each side with and without its voucher, a cash note, and a note changed.
TEST_F(NoteEntryTest, ASavedNoteShowsWhatWasStored) {
    const auto shown = [](NoteEntry& e) {
        return QStringList{QStringLiteral("locked %1 closed %2 rights %3").arg(e.locked()).arg(e.closedLock()).arg(e.key.rightsMask)} +
               ShownRows(e.head()) + ShownRows(e.history());
    };
    struct Case {
        const char* name;
        const char* side;
        const char* voucher;
        bool cash;
    } cases[] = {{"receivable", "0", "", false},
                 {"receivable with voucher", "0", "01", false},
                 {"payable", "1", "", false},
                 {"cash", "0", "", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t;
        t.side = c.side;
        t.no = QStringLiteral("K%1").arg(++n);
        t.voucher = c.voucher;
        if (c.cash) {
            t.account = "B1";
            t.cash = true;
            t.status = 1;
        }
        ASSERT_TRUE(typeNote(t)) << messages().toStdString();
        NoteEntry& e = entry(c.side);
        QStringList kept = shown(e);
        ASSERT_TRUE(e.showNote(t.no));
        EXPECT_EQ(kept, shown(e));
        e.head().edit();
        e.head().setValue("AMT", D("80").toVariant());
        ASSERT_TRUE(e.save()) << messages().toStdString();
        kept = shown(e);
        ASSERT_TRUE(e.showNote(t.no));
        EXPECT_EQ(kept, shown(e)) << "after a change";
    }
}
