// Bill checks: checked vouchers, notes, expired masters, typed numbers, sub-line sums, payment-term
// texts, the expense index move, open-item bill numbers and merged vouchers.
#include <gtest/gtest.h>

#include <QSet>

#include "common/BillChecks.h"
#include "Calendar.h"
#include "common/CompanySettings.h"
#include "Language.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// Bill tables the routines read, made here where no schema step creates them.
const char* const kBillTables[] = {
    "CREATE TABLE IF NOT EXISTS MF_CLS (RP_ID VARCHAR(1), CLS_NO VARCHAR(40), VOH_NO VARCHAR(20), PRIMARY KEY (RP_ID, CLS_NO))",
};

// Expected texts come through the same lookup by number, so a change of wording does not break the
// tests; a wrong text number does.
QString common(int n) { return LoadFormResourceStr("COMMON", n); }
QString invpay(int n) { return LoadFormResourceStr("INVPAY", n); }

}  // namespace

// Gives the tests a company with the extra bill tables and short helpers for statements, counts
// and the merged-voucher links. The tests write raw rows, call one routine and read the tables
// back.
class BillChecksTest : public test::CompanyTest {
protected:
    // The base SetUp has to run first, because company() is used right after it. IF NOT EXISTS
    // lets a table that the schema already made stand as it is.
    void SetUp() override {
        CompanyTest::SetUp();
        for (const char* ddl : kBillTables) company().exec(Sql(ddl));
    }
    void exec(const Sql& s) { company().exec(s); }
    int count(const QString& table, const Sql& where = {}) { return company().count(table, where); }
    // VOH_NO of every row of a table, keyed by its other columns.
    QSet<QString> cleared(const QString& table, const QString& keyExpr) {
        // The set holds the key expression of the rows whose VOH_NO is NULL. A row with an empty
        // string in VOH_NO is not in it, and rows with the same key count once, so keyExpr must
        // tell the seeded rows apart.
        QSet<QString> out;
        QSqlQuery q = Database::exec(company().orv(),
                                     Sql(QStringLiteral("SELECT %1 FROM %2 WHERE VOH_NO IS NULL").arg(keyExpr, table)));
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    // Links a bill line to a voucher in three steps: TF_AC1 ties the line to makNo, TF_AC ties
    // makNo to AC01, and MF_AC gives AC01 its type. AC01 is fixed, so a test that calls this again
    // must empty the three tables first.
    void merged(const QString& makNo, const QString& bilId, const QString& bilNo, int itm, const QString& acType) {
        exec(Sql("INSERT INTO TF_AC1 (MAK_NO, BIL_ID, BIL_NO, BIL_ITM) VALUES (?, ?, ?, ?)", {makNo, bilId, bilNo, itm}));
        exec(Sql("INSERT INTO TF_AC (MAK_NO, AC_NO) VALUES (?, 'AC01')", {makNo}));
        exec(Sql("INSERT INTO MF_AC (AC_NO, AC_TYPE) VALUES ('AC01', ?)", {acType}));
    }
};

// True means the change may go ahead, whatever the routine's name suggests. Only V1 for BOB is
// refused, because ANN checked it. ANN herself, a blank or NULL CHK_MAN, a voucher without a row
// and an empty number all give true.
TEST_F(BillChecksTest, VoucherCheckedByAnotherUserCannotChange) {
    exec(Sql("INSERT INTO VHED (MAK_NO, CHK_MAN) VALUES ('V1', 'ANN'), ('V2', ''), ('V3', NULL)"));
    struct Case {
        const char* makNo;
        const char* usr;
        bool result;
    } cases[] = {
        {"V1", "BOB", false}, {"V1", "ANN", true}, {"V2", "BOB", true},
        {"V3", "BOB", true},  {"V9", "BOB", true}, {"", "BOB", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsVoucherChecked(ctx(), c.makNo, c.usr), c.result) << c.makNo << " " << c.usr;

    ctx().record.ChangeCheckedVoucher = "T";
    // With the table gone, a query on VHED would fail, so the true result shows that the setting
    // is looked at before the voucher.
    exec(Sql("DROP TABLE VHED"));
    EXPECT_TRUE(IsVoucherChecked(ctx(), "V1", "BOB")) << "the voucher is not read at all";
}

// The comparison goes by day, not by time. The bill is dated 15 March 09:00, yet C4, which ends at
// 18:30 that day, counts as expired, just as C1 does at midnight. C2 ends a day later and passes;
// a NULL end date and an unknown code pass too.
TEST_F(BillChecksTest, MasterExpiredOnOrBeforeTheBillDate) {
    exec(Sql("INSERT INTO CUST (CUS_NO, END_DD) VALUES ('C1', '2024-03-15 00:00:00'), ('C2', '2024-03-16 00:00:00'),"
             "('C3', NULL), ('C4', '2024-03-15 18:30:00')"));
    const QDateTime bill(QDate(2024, 3, 15), QTime(9, 0));
    struct Case {
        const char* code;
        bool result;
    } cases[] = {{"C1", true}, {"C2", false}, {"C3", false}, {"C4", true}, {"C9", false}};
    for (const auto& c : cases) {
        // A new prompter for each code starts with an empty list, so the count below belongs to
        // this call alone.
        ScriptedPrompter p;
        // Kind 3 is looked up in CUST here, and its heading is text 10063, that is 10060 plus the
        // kind.
        EXPECT_EQ(CheckMasterExpired(ctx(), 3, c.code, bill), c.result) << c.code;
        // This is an ASSERT because the lines below index the first message and would read past an
        // empty list.
        ASSERT_EQ(p.shown.size(), c.result ? 1 : 0) << c.code;
        if (c.result) {
            EXPECT_TRUE(p.shown[0].startsWith(common(10063) + "\n")) << p.shown[0].toStdString();
            EXPECT_TRUE(p.shown[0].endsWith(" : " + R_ChinaToTWData(QDate(2024, 3, 15))));
            EXPECT_EQ(p.types[0], MsgDlgType::Information);
        }
    }
}

TEST_F(BillChecksTest, MasterExpiriesNameTheirMessages) {
    QSet<int> seen;
    for (const auto& m : masterExpiries()) {
        // The set drops repeats, so two entries sharing a message index would still pass the final
        // comparison.
        seen << m.msgIndex;
        EXPECT_FALSE(common(10060 + m.msgIndex).startsWith("COMMON#")) << m.msgIndex;
        // The table and fields exist in the schema.
        EXPECT_NO_THROW(Database::exec(company().orv(), Sql(QStringLiteral("SELECT %1, %2 FROM %3")
                                                                .arg(m.keyField, m.dateField, m.table))));
    }
    EXPECT_EQ(seen, (QSet<int>{3, 4, 5, 6, 7, 8}));
}

// A kind can be edited when its BILN row exists and XG_ID is not Y in either case. Blank, NULL and
// N therefore give true, while RT with y, ER with Y and ZZ, which has no row, give false.
TEST_F(BillChecksTest, BillNumbersMayBeTypedOnlyWithXgIdY) {
    exec(Sql("INSERT INTO BILN (BIL_ID, XG_ID) VALUES ('RT', 'y'), ('PT', ''), ('SA', NULL), ('EP', 'N'), ('ER', 'Y')"));
    struct Case {
        const char* id;
        bool result;
    } cases[] = {{"RT", false}, {"PT", true}, {"SA", true}, {"EP", true}, {"ER", false}, {"ZZ", false}};
    for (const auto& c : cases) EXPECT_EQ(IsBillKindEditable(ctx(), c.id), c.result) << c.id;
}

// The amounts are chosen to show up binary floating point: as doubles, 0.1 + 0.2 is not 0.3 and
// 0.7 + 0.1 is not 0.8. The row of side 2 must stay out of the sums, and an empty receipt number
// gives zero although a row with 4 exists for it.
TEST_F(BillChecksTest, ReceiptSubLinesSumExactlyPerLine) {
    exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN, AMT) VALUES "
             "('1', 'RT1', 1, 1, 0.1, 0.7), ('1', 'RT1', 1, 2, 0.2, 0.1), ('1', 'RT1', 2, 1, 5, 5),"
             "('2', 'RT1', 1, 1, 9, 9), ('1', '', 1, 1, 4, 4)"));
    struct Case {
        const char* rpId;
        const char* rpNo;
        int itm;
        const char* amtn;
        const char* amt;
    } cases[] = {
        {"1", "RT1", 1, "0.3", "0.8"}, {"1", "RT1", 2, "5", "5"}, {"1", "RT1", 3, "0", "0"}, {"1", "", 1, "0", "0"},
    };
    for (const auto& c : cases) {
        Decimal amtn = Decimal(7), amt = Decimal(7);
        SumReceiptSubLines(ctx(), c.rpId, c.rpNo, c.itm, amtn, amt);
        EXPECT_EQ(amtn, Decimal::fromString(c.amtn)) << c.rpNo << c.itm;
        EXPECT_EQ(amt, Decimal::fromString(c.amt)) << c.rpNo << c.itm;
    }
}

// CLS_MTH picks the sentence, and the kind picks the wording for codes 2, 3 and 4; code 1 reads
// the same for both. K2 shows which numbers go in: CLS_DD 10 and CHK_DD 30, with MM_END left out.
// An unknown code 9, a NULL code and a missing customer give an empty text.
TEST_F(BillChecksTest, PayTermsTextBySideAndKind) {
    exec(Sql("INSERT INTO CUST (CUS_NO, CLS_MTH, CLS_DD, MM_END, CHK_DD) VALUES ('K1', '1', 25, 30, 60),"
             "('K2', '2', 10, 0, 30), ('K3', '3', 0, 0, 0), ('K4', '4', 0, 0, 90), ('K5', '5', 0, 0, 0),"
             "('K6', '6', 0, 0, 0), ('K7', '9', 0, 0, 0), ('K8', NULL, 0, 0, 0)"));
    struct Case {
        const char* kind;
        const char* cus;
        QString text;
    } cases[] = {
        {"1", "K1", invpay(11001) + ":" + invpay(14019) + "25;" + invpay(14020) + "30;" + invpay(14021) + "60"},
        {"2", "K1", invpay(11001) + ":" + invpay(14019) + "25;" + invpay(14020) + "30;" + invpay(14021) + "60"},
        {"1", "K2", invpay(11014) + ":" + invpay(11006) + "10" + invpay(11007) + "30" + invpay(11008)},
        {"2", "K2", invpay(11005) + ":" + invpay(11016) + "10" + invpay(11007) + "30" + invpay(11008)},
        {"1", "K3", invpay(11012)},
        {"2", "K3", invpay(11003)},
        {"1", "K4", invpay(11015) + ":" + invpay(11010) + "90" + invpay(11008)},
        {"2", "K4", invpay(11009) + ":" + invpay(11010) + "90" + invpay(11008)},
        {"1", "K5", invpay(11011)},
        {"2", "K6", invpay(11021)},
        {"1", "K7", ""},
        {"1", "K8", ""},
        {"1", "NONE", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribePayTerms(ctx(), c.kind, c.cus), c.text) << c.kind << c.cus;
}

// Codes used by expense lines are copied to INDX1, then deleted from INDX unless a product refers
// to them. E1 moves, E2 is copied but also stays because product A has it in IDX1, and P1 is
// untouched because no expense line uses it.
TEST_F(BillChecksTest, ExpenseIndexMovesOnceAndKeepsCodesOfProducts) {
    exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('E1', 'Rent'), ('E2', 'Fuel'), ('P1', 'Bolts')"));
    exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO) VALUES ('EP', 'X1', 1, 'E1'), ('EP', 'X1', 2, 'E2'),"
             "('EP', 'X1', 3, NULL)"));
    // Product B has a NULL IDX1 on purpose. In SQL a NULL inside a NOT IN list keeps the condition
    // from becoming true, and E1 would then never be deleted.
    exec(Sql("INSERT INTO PRDT (PRD_NO, IDX1) VALUES ('A', 'E2'), ('B', NULL)"));

    EXPECT_TRUE(CleanUnusedExpenseIndex(ctx()));
    // E1 and E2 arrive; the expense line with a NULL code adds no row.
    EXPECT_EQ(count("INDX1"), 2);
    EXPECT_EQ(company().scalar(Sql("SELECT NAME FROM INDX1 WHERE IDX1 = 'E1'")).toString(), "Rent");
    EXPECT_EQ(count("INDX", Sql("IDX_NO = 'E1'")), 0);
    EXPECT_EQ(count("INDX", Sql("IDX_NO = 'E2'")), 1) << "a product still uses it";
    EXPECT_EQ(count("INDX", Sql("IDX_NO = 'P1'")), 1);
    EXPECT_EQ(CompanySettingText(ctx(), kExpenseIndexMovedSetting), "T");

    // Even with INDX1 emptied again, a second run changes nothing.
    exec(Sql("DELETE FROM INDX1"));
    // E1 is put back so that a second move would have something to do. INDX then holds E1, E2 and
    // P1, the three rows counted at the end.
    exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('E1', 'Rent')"));
    EXPECT_FALSE(CleanUnusedExpenseIndex(ctx()));
    EXPECT_EQ(count("INDX1"), 0);
    EXPECT_EQ(count("INDX"), 3);
}

// Rows already in INDX1 stop the move, so nothing is copied or deleted and the result is false.
// The setting is still written as T, and that blocks later runs even if INDX1 is emptied.
TEST_F(BillChecksTest, ExpenseIndexLeftAloneWhenIndx1HasRowsButRemembered) {
    exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('E1', 'Rent')"));
    exec(Sql("INSERT INTO INDX1 (IDX1, NAME) VALUES ('OLD', 'Old')"));
    exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO) VALUES ('EP', 'X1', 1, 'E1')"));
    EXPECT_FALSE(CleanUnusedExpenseIndex(ctx()));
    EXPECT_EQ(count("INDX"), 1);
    EXPECT_EQ(count("INDX1"), 1);
    EXPECT_EQ(CompanySettingText(ctx(), kExpenseIndexMovedSetting), "T");
}

// The copy, the delete and the setting stand or fall together. When the delete fails, the copied
// row is rolled back and the setting is not written.
TEST_F(BillChecksTest, ExpenseIndexMoveFailingHalfWayLeavesNothing) {
    exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('E1', 'Rent')"));
    exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO) VALUES ('EP', 'X1', 1, 'E1')"));
    exec(Sql("DROP TABLE PRDT"));  // the delete after the copy fails
    EXPECT_THROW(CleanUnusedExpenseIndex(ctx()), DbError);
    EXPECT_EQ(count("INDX1"), 0);
    EXPECT_EQ(count("INDX"), 1);
    EXPECT_FALSE(ReadCompanySetting(ctx(), kExpenseIndexMovedSetting).has_value()) << "it runs again next time";
}

// Of the five rows only A1 and A2 with ARP_ID 2 and OPN_ID 2 may change. Two more rows named A1
// differ in one of those ids, and A3 is missing from the list of rows.
TEST_F(BillChecksTest, OpenItemsTakeTheNewBillNumber) {
    exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, BIL_NO) VALUES ('2', '2', 'A1', 'OLD'), ('2', '2', 'A2', 'OLD'),"
             "('2', '1', 'A1', 'OLD'), ('1', '2', 'A1', 'OLD'), ('2', '2', 'A3', 'OLD')"));
    MMemTable rows;
    rows.addField(FieldDef{"ARP_NO"});
    rows.open();
    // The blank number sits in the middle, so the walk must skip it and still reach A2.
    for (const char* no : {"A1", "", "A2"}) {
        rows.append();
        rows.setValue("ARP_NO", QString::fromLatin1(no));
        rows.post();
    }
    // The cursor starts on the last row, so the routine has to go back to the first one itself to
    // find A1.
    rows.last();
    SetBillNoOfArpItems(ctx(), rows, "2", "OLD", "NEW");
    EXPECT_EQ(rows.recNo(), 0) << "the first row is current again";
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = 'NEW'")), 2);
    // The count before shows that two rows changed; this one shows that they are the right two.
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = 'NEW' AND ARP_ID = '2' AND OPN_ID = '2' AND ARP_NO IN ('A1', 'A2')")), 2);

    // When old and new number are equal, nothing is written: A3 keeps OLD and does not become
    // SAME.
    SetBillNoOfArpItem(ctx(), "2", "A3", "SAME", "SAME");
    EXPECT_EQ(count("MF_ARP", Sql("ARP_NO = 'A3' AND BIL_NO = 'OLD'")), 1);
}

TEST_F(BillChecksTest, BillKindListsAreDisjointAndNameTheirTables) {
    QSet<QString> ids;
    for (const auto& l : billKindLists()) {
        for (const QString& id : QString::fromLatin1(l.billIds).split(',')) {
            // A kind that stood in two lists would be found in one of them only, so the lists may
            // not overlap.
            EXPECT_FALSE(ids.contains(id)) << id.toStdString();
            ids << id;
            // This compares addresses, so billKindLists() must hand out the same objects on each
            // call and the search must point into them.
            EXPECT_EQ(FindBillKindList(id), &l) << id.toStdString();
        }
    }
    // The total is fixed, so adding or removing a bill kind means changing this number as well.
    EXPECT_EQ(ids.size(), 63);
    // The search matches whole ids: neither the single letter R nor the joined text R0,R1 may hit
    // part of a list.
    for (const char* unknown : {"", "R", "ZZ", "R0,R1"}) EXPECT_EQ(FindBillKindList(unknown), nullptr) << unknown;
    EXPECT_EQ(billKindLists().front().row, 9) << "notes are tried first";
}

// Deleting bill B1 sets VOH_NO to NULL in the other bills that carry the same voucher V1, within
// the table and side that belong to the bill kind. RT touches RP_ID 1 and PT RP_ID 2; R1 touches
// CHK_ID 0 and P2 CHK_ID 1. For FX the line number decides: 1 means MF_FX and 0 means MF_BD.
TEST_F(BillChecksTest, DeletingClearsTheVoucherOfOtherBillsOfTheKind) {
    struct Case {
        const char* bilId;
        int itm;
        const char* table;
        const char* seed;   // rows (key, VOH_NO)
        const char* key;    // key expression for the check
        QSet<QString> expectCleared;
    } cases[] = {
        {"RT", 1, "TF_QEN",
         "INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, VOH_NO) VALUES ('1', 'B1', 1, 'V1'), ('1', 'B2', 1, 'V1'),"
         "('2', 'B3', 1, 'V1'), ('1', 'B4', 1, 'V2')",
         "RP_ID || RP_NO", {"1B2"}},
        {"PT", 1, "TF_QEN",
         "INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, VOH_NO) VALUES ('1', 'B2', 1, 'V1'), ('2', 'B3', 1, 'V1')",
         "RP_ID || RP_NO", {"2B3"}},
        {"R1", 1, "MF_CHK",
         "INSERT INTO MF_CHK (CHK_ID, CHK_NO, VOH_NO) VALUES ('0', 'B2', 'V1'), ('1', 'B3', 'V1'), ('0', 'B1', 'V1')",
         "CHK_ID || CHK_NO", {"0B2"}},
        {"P2", 1, "MF_CHK",
         "INSERT INTO MF_CHK (CHK_ID, CHK_NO, VOH_NO) VALUES ('0', 'B2', 'V1'), ('1', 'B3', 'V1')",
         "CHK_ID || CHK_NO", {"1B3"}},
        {"FX", 1, "MF_FX", "INSERT INTO MF_FX (FX_NO, VOH_NO) VALUES ('B1', 'V1'), ('B2', 'V1')", "FX_NO", {"B2"}},
        {"FX", 0, "MF_BD", "INSERT INTO MF_BD (BD_NO, FX_NO, VOH_NO) VALUES ('D1', 'B1', 'V1'), ('D2', 'B2', 'V1')",
         "FX_NO", {"B2"}},
        {"CP", 1, "MF_CLS",
         "INSERT INTO MF_CLS (RP_ID, CLS_NO, VOH_NO) VALUES ('1', 'B2', 'V1'), ('2', 'B3', 'V1')",
         "RP_ID || CLS_NO", {"2B3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bilId) + " " + c.table);
        // The cases reuse the keys B1 to B3 and AC01, so rows left from the case before would
        // clash or show up in the result.
        for (const char* t : {"TF_QEN", "MF_CHK", "MF_FX", "MF_BD", "MF_CLS", "TF_AC1", "TF_AC", "MF_AC"})
            exec(Sql(QStringLiteral("DELETE FROM %1").arg(t)));
        exec(Sql(c.seed));
        // Type 2 is needed here: with type 1 the voucher is left alone, as the next test shows.
        merged("V1", c.bilId, "B1", c.itm, "2");
        CheckMergedVoucher(ctx(), "0", "V1", c.bilId, "B1", c.itm);
        EXPECT_EQ(cleared(c.table, c.key), c.expectCleared);
    }
}

// Four calls in deleting mode must each leave B2 with its voucher: no link at all, a link for
// another bill line, a summary of type 1, and an empty voucher number.
TEST_F(BillChecksTest, MergedVoucherLeftAloneWhenNotMergedOrSummaryKindOne) {
    exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, VOH_NO) VALUES ('1', 'B2', 1, 'V1')"));
    CheckMergedVoucher(ctx(), "0", "V1", "RT", "B1", 1);  // not in TF_AC1
    EXPECT_TRUE(cleared("TF_QEN", "RP_NO").isEmpty());
    merged("V1", "RT", "B1", 1, "1");
    CheckMergedVoucher(ctx(), "0", "V1", "RT", "B1", 2);  // another line
    CheckMergedVoucher(ctx(), "0", "V1", "RT", "B1", 1);  // AC_TYPE 1
    CheckMergedVoucher(ctx(), "0", "", "RT", "B1", 1);
    EXPECT_TRUE(cleared("TF_QEN", "RP_NO").isEmpty());
}

// The first argument after the context sets the mode. 1 shows a message and goes on; 2 asks,
// returns on Yes and throws EAbort on No, which stops the caller. Both name AC01, found through
// the link rows.
TEST_F(BillChecksTest, MergedVoucherInformsOrAsks) {
    exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, VOH_NO) VALUES ('1', 'B2', 1, 'V1')"));
    merged("V1", "RT", "B1", 1, "2");
    ScriptedPrompter p;
    CheckMergedVoucher(ctx(), "1", "V1", "RT", "B1", 1);
    // The answer is set just before the call that asks, because the informing call before it needs
    // none.
    p.answers = {mrYes};
    EXPECT_NO_THROW(CheckMergedVoucher(ctx(), "2", "V1", "RT", "B1", 1));
    p.answers = {mrNo};
    EXPECT_THROW(CheckMergedVoucher(ctx(), "2", "V1", "RT", "B1", 1), EAbort);
    ASSERT_EQ(p.shown.size(), 3);
    EXPECT_EQ(p.shown[0], common(19034).arg("AC01"));
    EXPECT_EQ(p.types[0], MsgDlgType::Information);
    EXPECT_EQ(p.shown[1], common(19035).arg("AC01"));
    EXPECT_EQ(p.types[1], MsgDlgType::Confirmation);
    EXPECT_TRUE(cleared("TF_QEN", "RP_NO").isEmpty()) << "informing and asking change nothing";
}
