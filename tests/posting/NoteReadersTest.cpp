// Vouchers of notes: the notes on receipts and payments, one status change of a note, batch
// slips and issues of notes payable, built from rows written straight into their tables.
#include <gtest/gtest.h>

#include "Language.h"
#include "PostingFixture.h"
#include "Prompt.h"
#include "posting/BillKinds.h"
#include "posting/NoteReaders.h"
#include "posting/ReceiptReaders.h"
#include "posting/VoucherEngine.h"

using namespace qen;
using namespace qen::test;

namespace {

// Notes, bills, slips and history rows are dated with this day, and generate() passes the same day
// to the engine, so no case depends on a gap between a document and its voucher.
const QDate kDate(2024, 5, 15);

// Filled by position, so a new field belongs at the end: {"0", "N1", "100", "K1", "7", "T", "B1"}
// sets side, number, amount, customer, status, cash flag and bank account in that order. What is
// left out keeps its default, here an ordinary receivable note of K1 in status "0".
struct Note {
    const char* side;
    const char* no;
    const char* amtn;
    const char* cusNo = "K1";
    const char* sts = "0";
    const char* cashId = "F";
    const char* baccNo = "";
};

}  // namespace

// Fixture for the tests of the note readers. A test writes a template and the rows of its bill,
// lets generate() make the voucher and compares voucherLines() with texts such as "D 1121 150":
// side, account, amount and, where the line carries one, the party. The expected lists are written
// in text order, which puts credits before debits and "D 2209 100 S1" before "D 2209 30 S1".
class NoteReadersTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterReceiptReaders();
        RegisterNoteReaders();
        // SW_OBJ decides how lines come out in the cases below. Accounts with NULL take a sum
        // without a party, those with '2' carry the customer or supplier, and those with '5' get a
        // line for each note. Changing a value here changes the expected lines of several tests.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                           "('1002', 'Bank', '0', NULL), ('1121', 'Notes receivable', '0', NULL), "
                           "('1123', 'Notes by note', '0', '5'), ('1122', 'Receivable', '0', '2'), "
                           "('2201', 'Notes payable', '0', NULL), ('2205', 'Notes payable by note', '0', '5'), "
                           "('2202', 'Payable', '0', '2'), ('6001', 'Interest', '0', NULL), "
                           "('6603', 'Discount', '0', NULL), ('2203', 'Other', '0', NULL)"));
        // A second supplier, so that the issues of notes payable can show one sum per supplier.
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2')"));
    }
    void TearDown() override {
        // Registering nullptr under a name withdraws its reader, so that what SetUp() registered
        // does not outlast the test. The names are listed by hand: a reader added to the
        // registration calls needs its name here as well.
        for (const char* r : {"ReadReceiptPayment", "ReadBatchWriteOff", "ReadNoteChange", "ReadNoteBatchSlip",
                              "ReadDiscountSlip", "ReadIssueBatch"})
            RegisterBillReader(r, nullptr);
        PostingTest::TearDown();
    }
    // Stores the note itself in MF_CHK, which a bill only refers to by number. The rate is 1 and
    // both amounts are equal, so currency plays no part. CT_SUP is S1 on each note; that is where
    // the supplier on the payable line of the R9 case comes from, as the note's CUS_NO is K1.
    void note(const Note& n) {
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, END_DD, CHK_KND, CHK_STS, CASH_ID, CUS_NO, DEP, "
                           "BACC_NO, EXC_RTO, AMTN, AMT, CT_SUP) VALUES (?, ?, ?, ?, '0', ?, ?, ?, 'D1', ?, 1, ?, ?, 'S1')",
                           {n.side, n.no, kDate, kDate.addDays(30), n.sts, n.cashId, n.cusNo, n.baccNo,
                            D(n.amtn).toVariant(), D(n.amtn).toVariant()}));
    }
    // A receipt ("1") or payment ("2") part paid with the notes, their amounts in AMTN_CHK1.. .
    void partWithNotes(const char* rpId, const char* cusNo, const std::vector<Note>& notes) {
        // The bill has one header and one line, both under number B001, so a test that makes
        // several bills has to empty the tables between them.
        company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, VOH_ID) VALUES (?, 'B001', ?, '01')", {rpId, kDate}));
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, EXC_RTO) VALUES (?, 'B001', 1, ?, ?, 1)",
                           {rpId, kDate, cusNo}));
        int i = 0;
        // The notes go into numbered columns of the same line: the first into CHK1_NO and
        // AMTN_CHK1, the second into CHK2_NO and AMTN_CHK2. Only number and amount are used here;
        // side and status of the note have to come from MF_CHK. RP_ID is enough as a condition
        // because the side has a single line.
        for (const Note& n : notes) {
            ++i;
            company().exec(Sql(QStringLiteral("UPDATE TF_QEN SET CHK%1_NO = ?, AMTN_CHK%1 = ? WHERE RP_ID = ?").arg(i),
                               {n.no, D(n.amtn).toVariant(), rpId}));
        }
    }
    // Returns the number of the voucher made, or an empty string when the engine made none. itm
    // matters to the status change test, where it picks the history row of the note.
    QString generate(const char* bilId, const char* bilNo, int itm = 0, const char* vohId = "01") {
        QString made;
        inBill([&] { GenerateBillVoucher(ctx(), vohId, QString(), bilId, bilNo, kDate, itm, made); });
        return made;
    }
    // The language of the run is the index, so it has to lie between 0 and 2. With index 0,
    // countText(2) gives "等2张".
    QString countText(int n) {
        const char* const texts[] = {"等%1张", "等%1張", "etc. %1 set"};
        return QString::fromUtf8(texts[ctx().language()]).arg(n);
    }
};

TEST_F(NoteReadersTest, TwoOrdinaryNotesOfAReceiptMakeOneLineWithTheirCount) {
    // A template is a list of accounts by position, and the empty strings hold the places of lines
    // not needed. For a receipt the third account takes the notes and the ninth the receivable.
    addTemplate("RT", {"1001", "1002", "1121", "", "", "", "", "", "1122"});
    note({"0", "N1", "100"});
    note({"0", "N2", "50"});
    partWithNotes("1", "K1", {{"0", "N1", "100"}, {"0", "N2", "50"}});
    const QString made = generate("RT", "B001");
    EXPECT_EQ(voucherLines(made), (QStringList{"C 1122 150 K1", "D 1121 150"}));
    const QString rem = lineRemark("1121");
    // The summed line names just the first note and then the count, so N1 is followed directly by
    // the text for 2.
    EXPECT_TRUE(rem.contains("N1" + countText(2))) << rem.toStdString();
}

// Each case stores its notes, enters them on a receipt or payment and compares the whole voucher.
// In the cash case N1 and N2 are flagged "T" on bank account B1 and give 100 + 60 = 160 on 1002,
// while N3 stays on the notes account with 40; the credit is the sum, 200.
TEST_F(NoteReadersTest, NotesOfReceiptsAndPayments) {
    struct Case {
        const char* name;
        const char* rpId;
        const char* bilId;
        const char* cusNo;
        const char* notesAccount;  // template line 3 (receipt) or 7 (payment)
        std::vector<Note> notes;
        // An empty list means that no voucher is made.
        QStringList expected;
        const char* ownNotesAccount = "";  // the party's own notes account
    } cases[] = {
        {"per note when the notes account carries the note", "1", "RT", "K1", "1123",
         {{"0", "N1", "100"}, {"0", "N2", "50"}}, {"C 1122 150 K1", "D 1123 100 K1", "D 1123 50 K1"}},
        {"cash notes on the bank account's ledger account", "1", "RT", "K1", "1121",
         {{"0", "N1", "100", "K1", "7", "T", "B1"}, {"0", "N2", "60", "K1", "7", "T", "B1"}, {"0", "N3", "40"}},
         {"C 1122 200 K1", "D 1002 160", "D 1121 40"}},
        {"endorsed receivable note names its own customer", "2", "PT", "S1", "2205",
         {{"0", "N1", "100", "K2", "6"}}, {"C 2205 100 K2", "D 2202 100 S1"}},
        {"template line without account: the customer's own notes account", "1", "RT", "K1", "",
         {{"0", "N1", "100"}}, {"C 1122 100 K1", "D 1121 100"}, "1121"},
        {"bounced payable note on a receipt", "1", "RT", "K1", "1121",
         {{"1", "N1", "80", "S1", "8"}}, {"C 1122 80 K1", "D 1121 80"}},
        // Not taken: its amount is still in the payment, which no longer balances.
        {"receivable note still on hand on a payment", "2", "PT", "S1", "2201",
         {{"0", "N1", "100", "K2", "0"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter quiet;  // the refused voucher's message
        // The cases reuse bill B001 and note N1, so rows left from the case before would clash or
        // be read again.
        for (const char* t : {"MF_VHID", "TF_VHID", "MF_CHK", "MF_QEN", "TF_QEN"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        if (QLatin1String(c.bilId) == u"RT")
            addTemplate("RT", {"1001", "1002", c.notesAccount, "", "", "", "", "", "1122"});
        else
            addTemplate("PT", {"2202", "", "", "", "1001", "1002", c.notesAccount});
        // Written for every customer in every case, so that the 1121 of the fourth case does not
        // carry over into the next ones.
        company().exec(Sql("UPDATE CUST SET ACC_NO_R0 = ?", {c.ownNotesAccount}));
        for (const Note& n : c.notes) note(n);
        // The bill does not say on which side a note stands. The bounced note is stored on side
        // "1" but comes in on a receipt, so the reader has to find it among the notes issued.
        partWithNotes(c.rpId, c.cusNo, c.notes);
        const QString made = generate(c.bilId, "B001");
        EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
    }
}

TEST_F(NoteReadersTest, EndorsedNoteOfAPaymentIsMarkedOnItsLine) {
    addTemplate("PT", {"2202", "", "", "", "1001", "1002", "2205"});
    note({"0", "N1", "100", "K2", "6"});
    // The status is left out here because partWithNotes() does not store it; the "6" that makes
    // the note an endorsed one was written by note() above.
    partWithNotes("2", "S1", {{"0", "N1", "100"}});
    const QString made = generate("PT", "B001");
    const QString rem = lineRemark("2205");
    // The mark is read from the form's resource texts with the context of the run, so the test
    // holds in whichever language that is.
    EXPECT_TRUE(rem.endsWith("," + LoadFormResourceStr(ctx(), "QENCA", 13026))) << rem.toStdString();
}

// For these bills the note number is the bill number and the line number is the ITM of a TF_CHK
// row. Only row 1 is written, so the last case asks for row 2 and gets no voucher although note
// and template are there.
TEST_F(NoteReadersTest, StatusChangesOfOneNote) {
    struct Case {
        const char* bilId;
        std::initializer_list<const char*> accounts;
        int itm;
        QStringList expected;
    } cases[] = {
        {"R0", {"1121", "1122"}, 1, {"C 1122 100 K1", "D 1121 100"}},
        // Passed on to the supplier: the payable names the supplier, the notes line the customer.
        {"R9", {"2202", "1123"}, 1, {"C 1123 100 K1", "D 2202 100 S1"}},
        {"R2", {"1002", "1121"}, 1, {"C 1121 100", "D 1002 100"}},
        {"R0", {"1121", "1122"}, 2, {}},  // no such history row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bilId) + " line " + std::to_string(c.itm));
        for (const char* t : {"MF_VHID", "TF_VHID", "MF_CHK", "TF_CHK"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        addTemplate(c.bilId, c.accounts);
        note({"0", "N1", "100", "K1", "0", "F", "B1"});
        company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, CHK_MAN) VALUES "
                           "('0', 'N1', 1, '0', ?, 'U1')",
                           {kDate}));
        const QString made = generate(c.bilId, "N1", c.itm);
        EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
        // The voucher number has to be written back to the history row it was made from. The cases
        // that make a voucher use row 1, so the fixed ITM = 1 fits them.
        if (!made.isEmpty()) EXPECT_EQ(text(Sql("SELECT VOH_NO FROM TF_CHK WHERE CHK_NO = 'N1' AND ITM = 1")), made);
    }
}

// Both notes are on one slip and belong to different customers, so a line per note shows its own
// party: 100 for K1 and 50 for K2, against 150 in one sum.
TEST_F(NoteReadersTest, BatchSlipsOfNotes) {
    struct Case {
        const char* name;
        const char* bilId;
        const char* pcId;  // as the slip is kept
        std::initializer_list<const char*> accounts;
        QStringList expected;
    } cases[] = {
        {"collection through the template", "R1", "R1", {"1002", "1121"}, {"C 1121 150", "D 1002 150"}},
        {"collection on a notes account by note", "R1", "R1", {"1002", "1123"},
         {"C 1123 100 K1", "C 1123 50 K2", "D 1002 150"}},
        {"cash-in by department: one line per note, kept as a cash-in slip", "R22", "R2", {"1002", "1121"},
         {"C 1121 100", "C 1121 50", "D 1002 150"}},
        // Discount of 95 received and 5 interest: the layout's bank, interest and notes lines.
        {"discount", "R8", "R8", {"1002", "2203", "6001", "1121", "6603", "2203"},
         {"C 1121 95", "C 2203 5", "C 6603 5", "D 1002 100", "D 6001 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"MF_VHID", "TF_VHID", "MF_CHK", "MF_TCHK", "TF_TCHK"})
            company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        // The cash-in by department is asked for as R22, but its template, like its slip, is kept
        // under R2.
        addTemplate(QLatin1String(c.bilId) == u"R22" ? "R2" : c.bilId, c.accounts);
        note({"0", "N1", "100", "K1"});
        note({"0", "N2", "50", "K2"});
        // The cash and interest amounts are the same on every slip and show up only in the
        // discount case. There the debits 100 + 5 and the credits 95 + 5 + 5 both come to 105.
        company().exec(Sql("INSERT INTO MF_TCHK (PC_ID, PC_NO, PC_DD, BACC_NO, AMTN_CAS, AMTN_DIF_CAS, AMTN_CHK_RTO, "
                           "VOH_ID) VALUES (?, 'P001', ?, 'B1', 95, 0, 5, '01')",
                           {c.pcId, kDate}));
        company().exec(Sql("INSERT INTO TF_TCHK (PC_ID, PC_NO, ITM, CHK_NO) VALUES (?, 'P001', 1, 'N1'), "
                           "(?, 'P001', 2, 'N2')",
                           {c.pcId, c.pcId}));
        const QString made = generate(c.bilId, "P001");
        EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
        // The number is looked up under the kind the slip is kept as, so for R22 the write-back
        // has to reach the R2 row.
        EXPECT_EQ(text(Sql("SELECT VOH_NO FROM MF_TCHK WHERE PC_ID = ? AND PC_NO = 'P001'", {c.pcId})), made);
    }
}

// The same cases run for two kinds of bill that differ in their tables: KM reads MF_KP and TF_KP
// by KP_NO, KL reads MF_CHK1 and TF_CHK1 by OPN_NO. Both have to give the same vouchers.
TEST_F(NoteReadersTest, IssuesOfNotesPayable) {
    struct Case {
        const char* name;
        const char* debitAccount;
        const char* ownPayable;  // S1's own payable account
        QStringList expected;
    } cases[] = {
        {"suppliers' notes summed per supplier", "2202", "",
         {"C 2201 180", "D 2202 130 S1", "D 2202 50 S2"}},
        {"a supplier with its own payable account: a line per note", "2202", "2209",
         {"C 2201 180", "D 2202 50 S2", "D 2209 100 S1", "D 2209 30 S1"}},
        {"no object on the template: the template's lines", "6001", "", {"C 2201 180", "D 6001 180"}},
    };
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('2209', 'Own payable', '0', '2')"));
    for (const char* bilId : {"KM", "KL"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(bilId) + ": " + c.name);
            for (const char* t : {"MF_VHID", "TF_VHID", "MF_KP", "TF_KP", "MF_CHK1", "TF_CHK1"})
                company().exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
            // Set anew for each case, which also takes 2209 away again before the third case and
            // before the second kind of bill.
            company().exec(Sql("UPDATE CUST SET ACC_NO_AP = ? WHERE CUS_NO = 'S1'", {c.ownPayable}));
            addTemplate(bilId, {c.debitAccount, "2201"});
            const bool sheet = QLatin1String(bilId) == u"KL";
            company().exec(Sql(sheet ? "INSERT INTO MF_CHK1 (OPN_NO, CHK_DD, BACC_NO, DEP, END_DD, VOH_ID) VALUES "
                                       "('K001', ?, 'B1', 'D1', ?, '01')"
                                     : "INSERT INTO MF_KP (KP_NO, KP_DD, BACC_NO, DEP, END_DD, VOH_ID) VALUES "
                                       "('K001', ?, 'B1', 'D1', ?, '01')",
                               {kDate, kDate.addDays(60)}));
            // S1 has rows 1 and 3 with S2 between them, so its sum of 100 + 30 = 130 shows that
            // rows are put together by supplier and not just when they are adjacent. With the 50
            // of S2 the credit is 180.
            company().exec(Sql(QStringLiteral("INSERT INTO %1 (%2, ITM, CUS_NO, AMTN, END_DD, CHK_NO) VALUES "
                                              "('K001', 1, 'S1', 100, ?, 'C1'), ('K001', 2, 'S2', 50, ?, 'C2'), "
                                              "('K001', 3, 'S1', 30, ?, 'C3')")
                                   .arg(sheet ? "TF_CHK1" : "TF_KP", sheet ? "OPN_NO" : "KP_NO"),
                               {kDate, kDate, kDate}));
            const QString made = generate(bilId, "K001");
            EXPECT_EQ(voucherLines(made), c.expected) << voucherLines(made).join(", ").toStdString();
        }
    }
}
