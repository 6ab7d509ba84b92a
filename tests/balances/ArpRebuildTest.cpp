// The rebuild of the receivable and payable balances: received amounts and closed marks of the
// open items from the approved write-off lines, offsets and batch write-offs of the customers of a
// range; the advances' used amounts; the receivable credit figures from the items, the suite's
// deliveries, loans, CK bills, orders, notes and fax remittances. After receipts and payments
// saved, changed and deleted at random through the bill object the rebuild gives back exactly
// what their postings wrote. A failure leaves everything as it was.
#include <gtest/gtest.h>

#include "../receipts/ReceiptBillFixture.h"
#include "RoundTrip.h"
#include "balances/ArpRebuild.h"
#include "posting/ArpBalances.h"

using namespace qen;
using namespace qen::test;

namespace {

class ArpRebuildTest : public ReceiptBillTest {
protected:
    bool rebuild(const CustomerRange& range = {}, bool advances = false, bool credit = false) {
        ArpRebuild r(ctx());
        r.range = range;
        r.advances = advances;
        r.credit = credit;
        return r.run();
    }
    // A receipt or payment line (approved or not) with write-off lines "item:amount".
    void receipt(const char* side, const char* no, const char* cus, bool approved,
                 std::initializer_list<std::pair<const char*, const char*>> lines, const char* opening = "2") {
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES (?, ?, 1, ?, ?, ?)",
                           {side, no, at(kDate), cus, approved ? QVariant("BOSS") : QVariant()}));
        int itm = 0;
        for (const auto& [arp, amtn] : lines)
            company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, AMTN_CLS, AMT_CLS, BIL_DD, CUS_NO) "
                               "VALUES (?, ?, 1, ?, ?, ?, ?, 0, ?, ?)",
                               {side, no, ++itm, arp, opening, D(amtn).toVariant(), at(kDate), cus}));
    }
    // The item's received amount and mark as a text: "100 T".
    QString state(const char* arpId, const char* arpNo) {
        return received(arpId, arpNo).toString() + " " + closeId(arpId, arpNo);
    }
    // The receivable credit figure of a customer's month, summed over indexes.
    Decimal credit(const char* field, const char* cus, int month, int year = 2026) {
        return amount(Sql(QString("SELECT SUM(%1) FROM SARP WHERE ARP_ID = '1' AND CUS_NO = ? AND YEARS = ? AND MONTHS = ?").arg(field),
                          {cus, year, month}));
    }
};

}  // namespace

TEST_F(ArpRebuildTest, ItemsGetWhatTheApprovedLinesSettled) {
    addItem("1", "B1", "K1", "100");
    addItem("1", "B2", "K1", "100");
    addItem("1", "B3", "K1", "100");
    addItem("2", "Q1", "S1", "100");
    addItem("1", "B4", "K2", "100");
    // Settled in full by two receipts; by one of them only, the other waiting for approval.
    receipt("1", "R1", "K1", true, {{"B1", "60"}, {"B2", "60"}});
    receipt("1", "R2", "K1", true, {{"B1", "40"}});
    receipt("1", "R3", "K1", false, {{"B2", "40"}});
    // Received beyond the amount: open, whatever order the lines came in.
    receipt("1", "R4", "K1", true, {{"B3", "100"}, {"B3", "20"}, {"NONE", "5"}});
    // An offset on a receipt settles the payable item; a batch write-off line with an empty
    // opening flag settles the regular item; a receipt of K1 settles an item of K2.
    company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, AMTN_CLS, AMT_CLS) VALUES ('1', 'R1', 1, 'Q1', '2', 30, 0)"));
    company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, CHK_MAN) VALUES ('2', 'W1', ?, 'S1', 'BOSS')", {at(kDate)}));
    company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, AMTN_CLS, AMT_CLS) VALUES "
                       "('2', 'W1', 1, '2', '', 'Q1', 70, 0)"));
    receipt("1", "R5", "K1", true, {{"B4", "25.10"}});
    // What was stored before counts for nothing.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 999, CLOSE_ID = 'T'"));

    ASSERT_TRUE(rebuild({"K1", "K1"}));
    EXPECT_EQ(state("1", "B1"), "100 T");
    EXPECT_EQ(state("1", "B2"), "60 F");
    EXPECT_EQ(state("1", "B3"), "120 F");
    EXPECT_EQ(state("1", "B4"), "999 T") << "outside the range";
    EXPECT_EQ(state("2", "Q1"), "999 T") << "outside the range";

    ASSERT_TRUE(rebuild());
    EXPECT_EQ(state("2", "Q1"), "100 T");
    EXPECT_EQ(state("1", "B4"), "25.1 F");
    EXPECT_EQ(state("1", "A1"), "0 F") << "nothing received";
}

TEST_F(ArpRebuildTest, AdvancesAreUsedByTheirUsesOrInFullWhenTakenOver) {
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'Dollar', 7)", {at(QDate(2025, 1, 1))}));
    company().exec(Sql("UPDATE CUST SET ID2_TAX = 'T' WHERE CUS_NO = 'K2'"));
    const auto advance = [&](const char* no, const char* cus, const char* cur, const char* clsNo) {
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CUR_ID, IRP_ID, CLS_NO, AMTN_BC, AMTN_BB, AMT_BC, "
                           "AMT_BB, AMTN_CLS, CLS_ID) VALUES ('1', ?, 1, ?, ?, ?, 'T', ?, 60, 40, 6, 4, 55, 'T')",
                           {no, at(kDate), cus, cur, clsNo}));
    };
    advance("V1", "K1", "", "");
    advance("V2", "K1", "", "");
    advance("V3", "K1", "USD", "W9");
    advance("V4", "K2", "USD", "W9");
    company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN, AMT) VALUES ('1', 'V4', 1, 1, '6605', 5, 0.5)"));
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS, AMT_CLS) VALUES "
                       "('1', 'R1', 1, 'V1', 1, 30, 0), ('1', 'R2', 1, 'V1', 1, 70, 0), ('1', 'R3', 1, 'V2', 1, 30, 0)"));
    ASSERT_TRUE(rebuild({}, true));
    const auto num = [&](const char* no) {
        return amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = ?", {no})).toString() + " " +
               amount(Sql("SELECT AMT_CLS FROM TF_QEN WHERE RP_NO = ?", {no})).toString() + " " +
               text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_NO = ?", {no}));
    };
    EXPECT_EQ(num("V1"), "100 0 T");
    EXPECT_EQ(num("V2"), "30 0 F");
    EXPECT_EQ(num("V3"), "100 0 T") << "the customer does not count currency amounts";
    EXPECT_EQ(num("V4"), "105 10.5 T");
    // Without the option the advances stay as they are.
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 1 WHERE RP_NO = 'V2'"));
    ASSERT_TRUE(rebuild());
    EXPECT_EQ(num("V2"), "1 0 F");
}

TEST_F(ArpRebuildTest, CreditFiguresComeFromTheSourcesOfTheReceivableSide) {
    company().exec(Sql("DELETE FROM MF_ARP"));
    // Deliveries: discounts as percentages (negative: off), 100 and -100 nothing, a "-" in the
    // order number keeps the amount; a return lowers; less what was received in advance.
    const auto sale = [&](const char* kind, const char* no, int month, const char* amount, const char* dis, const char* osNo = "",
                          const char* irp = "0", const char* zhang = "") {
        company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, OS_ID, OS_NO, DIS_CNT, AMTN_IRP, TAX_IRP, ZHANG_ID, "
                           "CHK_MAN) VALUES (?, ?, ?, 'K1', '', ?, ?, ?, 0, ?, 'BOSS')",
                           {kind, no, at(QDate(2026, month, 3)), osNo, D(dis).toVariant(), D(irp).toVariant(), zhang}));
        company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, AMTN_NET, TAX) VALUES (?, ?, 1, 'P', ?, 0)",
                           {kind, no, D(amount).toVariant()}));
    };
    const struct {
        int month;
        const char *kind, *amount, *dis, *osNo, *irp, *zhang, *expected;
    } sales[] = {
        {1, "SA", "1000", "95", "", "0", "", "950"},       {2, "SA", "1000", "-5", "", "0", "", "950"},
        {3, "SA", "1000", "100", "", "30", "", "-30"},     {4, "SA", "1000", "-100", "", "0", "", "0"},
        {5, "SA", "1000", "95", "A-1", "0", "", "1000"},   {6, "SB", "200", "0", "", "0", "", "-200"},
        {7, "SA", "1000", "0", "", "0", "2", "0"},         {8, "SA", "333.33", "33.33", "", "0", "", "111.098889"},
    };
    int n = 0;
    for (const auto& s : sales) sale(s.kind, qPrintable(QString("S%1").arg(++n)), s.month, s.amount, s.dis, s.osNo, s.irp, s.zhang);
    // CK bills: 100 and -100 keep the amount.
    for (const auto& [no, dis] : {std::pair{"C1", "100"}, std::pair{"C2", "-100"}}) {
        company().exec(Sql("INSERT INTO MF_CK (CK_NO, CK_DD, CUS_NO, DIS_CNT, CHK_MAN) VALUES (?, ?, 'K2', ?, 'BOSS')",
                           {no, at(QDate(2026, 1, 9)), D(dis).toVariant()}));
        company().exec(Sql("INSERT INTO TF_CK (CK_NO, ITM, PRD_NO, AMTN_NET, TAX) VALUES (?, 1, 'P', 900, 100)", {no}));
    }
    // An open order of 1000, a closed one; a return of 300 on the open one.
    const auto order = [&](const char* kind, const char* no, int month, const char* cls, const char* amount, const char* qtNo = "") {
        company().exec(Sql("INSERT INTO MF_POS (OS_ID, OS_NO, OS_DD, CUS_NO, CLS_ID, DIS_CNT, CHK_MAN) VALUES (?, ?, ?, 'K2', ?, 0, 'BOSS')",
                           {kind, no, at(QDate(2026, month, 2)), cls}));
        company().exec(Sql("INSERT INTO TF_POS (OS_ID, OS_NO, ITM, EST_ITM, PRD_NO, AMTN, TAX, QT_NO) VALUES (?, ?, 1, 1, 'P', ?, 0, ?)",
                           {kind, no, D(amount).toVariant(), qtNo}));
    };
    order("SO", "O1", 2, "F", "1000");
    order("SO", "O2", 2, "T", "1000");
    order("SR", "O3", 3, "F", "300", "O1");
    order("SR", "O4", 3, "F", "300", "O2");
    // Deliveries of the open order: 600 in April, then 700 in May and 700 in June of another
    // order of 1000: the first takes what it delivered, the second what is left.
    order("SO", "O5", 2, "F", "1000");
    const auto delivery = [&](const char* no, int month, const char* osNo, const char* amount) {
        company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, OS_ID, OS_NO, DIS_CNT, CHK_MAN) VALUES "
                           "('SA', ?, ?, 'K2', 'SO', ?, 0, 'BOSS')",
                           {no, at(QDate(2026, month, 3)), osNo}));
        company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, AMTN_NET, TAX, OS_ID, OS_NO, EST_ITM) VALUES "
                           "('SA', ?, 1, 'P', ?, 0, 'SO', ?, 1)",
                           {no, D(amount).toVariant(), osNo}));
    };
    delivery("D1", 4, "O1", "600");
    delivery("D2", 5, "O5", "700");
    delivery("D3", 6, "O5", "700");
    delivery("D4", 7, "O2", "500");
    // Notes held (received, at the bank for collection); pledged, unapproved and cash notes not.
    const auto note = [&](const char* no, const char* sts, const char* chkMan, const char* cash) {
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, CUS_NO, CHK_STS, CASH_ID, AMTN, CHK_MAN) VALUES "
                           "('0', ?, ?, 'K2', ?, ?, 50, ?)",
                           {no, at(QDate(2026, 8, 1)), sts, cash, *chkMan ? QVariant(chkMan) : QVariant()}));
    };
    note("N1", "0", "BOSS", "F");
    note("N2", "1", "BOSS", "");
    note("N3", "2", "BOSS", "F");
    note("N4", "0", "", "F");
    note("N5", "0", "BOSS", "T");
    // Fax remittances not taken over yet.
    company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, FAX_DD, CUS_NO, AMTN, CHK_MAN, CLS_ID) VALUES "
                       "('F1', ?, 'K2', 80, 'BOSS', 'F'), ('F2', ?, 'K2', 80, 'BOSS', 'T'), ('F3', ?, 'K2', 80, 'BOSS', NULL)",
                       {at(QDate(2026, 9, 1)), at(QDate(2026, 9, 1)), at(QDate(2026, 9, 1))}));
    // An item of another income bill raises what it is; one of a delivery only what was received.
    addItem("1", "X1", "K2", "75");
    company().exec(Sql("UPDATE MF_ARP SET BIL_DD = ?, AMTN_RCV = 10 WHERE ARP_NO = 'X1'", {at(QDate(2026, 10, 1))}));
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, AMTN, AMTN_RCV, CLOSE_ID) VALUES "
                       "('1', '2', 'X2', 'K2', 'SA', 'D9', ?, 500, 20, 'F')",
                       {at(QDate(2026, 10, 1))}));
    // A payable row stays as it is.
    company().exec(Sql("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_ARP) VALUES ('2', 2026, 'S1', 1, '', 42), "
                       "('1', 2026, 'K1', 12, '', 77)"));

    const auto rebuildCredit = [&](bool countsUnbooked) {
        company().exec(DeleteCreditRowsSql({}));
        company().exec(InsertCreditRowsSql(ctx().dialect(), {}, countsUnbooked));
    };
    rebuildCredit(false);

    n = 0;
    for (const auto& s : sales) EXPECT_EQ(credit("AMTN_ARP", "K1", s.month).toString(), D(s.expected).toString()) << "sale " << ++n;
    EXPECT_EQ(credit("AMTN_ARP", "K1", 12), Decimal()) << "made again";
    EXPECT_EQ(credit("AMTN_ARP", "K2", 1), D("2000"));
    EXPECT_EQ(credit("AMTN_SO", "K2", 2), D("2000")) << "the two open orders";
    EXPECT_EQ(credit("AMTN_SO", "K2", 3), D("-300")) << "only the return on the open order";
    EXPECT_EQ(credit("AMTN_SO", "K2", 4), D("-600"));
    EXPECT_EQ(credit("AMTN_SO", "K2", 5), D("-700"));
    EXPECT_EQ(credit("AMTN_SO", "K2", 6), D("-300"));
    EXPECT_EQ(credit("AMTN_SO", "K2", 7), Decimal()) << "a delivery of a closed order";
    EXPECT_EQ(credit("AMTN_CHK", "K2", 8), D("100"));
    EXPECT_EQ(credit("AMTN_FAX", "K2", 9), D("80"));
    EXPECT_EQ(credit("AMTN_ARP", "K2", 10), D("75"));
    EXPECT_EQ(credit("AMTN_CLS", "K2", 10), D("30"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_ARP FROM SARP WHERE ARP_ID = '2'")), D("42"));

    // A delivery of 1200 on an order of 1000 takes the whole order.
    delivery("D0", 4, "O1", "1200");
    rebuildCredit(false);
    EXPECT_EQ(credit("AMTN_SO", "K2", 4), D("-1000"));
    // The company that counts unbooked deliveries.
    rebuildCredit(true);
    EXPECT_EQ(credit("AMTN_ARP", "K1", 7), D("1000"));
}

TEST_F(ArpRebuildTest, AFailureLeavesEverythingAsItWas) {
    addItem("1", "B1", "K1", "100");
    receipt("1", "R1", "K1", true, {{"B1", "100"}});
    company().exec(Sql("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CLS) VALUES ('1', 2026, 'K1', 3, '', 5)"));
    if (usingPostgres()) {
        company().exec(Sql("CREATE OR REPLACE FUNCTION qen_fault() RETURNS trigger AS $$ BEGIN "
                           "RAISE EXCEPTION 'injected fault'; END $$ LANGUAGE plpgsql"));
        company().exec(Sql("CREATE TRIGGER qen_fault BEFORE INSERT ON SARP FOR EACH ROW EXECUTE FUNCTION qen_fault()"));
    } else {
        company().exec(Sql("CREATE TRIGGER qen_fault BEFORE INSERT ON SARP BEGIN SELECT RAISE(ABORT, 'injected fault'); END"));
    }
    prompts_.shown.clear();
    EXPECT_FALSE(rebuild({}, true, true));
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(prompts_.shown.first().contains("injected fault"));
    EXPECT_EQ(state("1", "B1"), "0 F");
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP")), D("5"));
    // Unattended: nothing shown, the failure kept.
    prompts_.shown.clear();
    ArpRebuild quiet(ctx());
    quiet.quiet = true;
    quiet.credit = true;
    EXPECT_FALSE(quiet.run());
    EXPECT_TRUE(prompts_.shown.isEmpty());
    EXPECT_TRUE(quiet.lastError().contains("injected fault"));
}

TEST_F(ArpRebuildTest, MaintenanceOperations) {
    // Item lines of other income and expense bills numbered per bill in item order.
    addItem("1", "E01", "K1", "10");
    addItem("1", "E02", "K1", "10");
    addItem("1", "E03", "K1", "10");
    company().exec(Sql("UPDATE MF_ARP SET BIL_NO = 'E100' WHERE ARP_NO IN ('E01', 'E02')"));
    company().exec(Sql("UPDATE MF_ARP SET BIL_NO = 'E200' WHERE ARP_NO = 'E03'"));
    company().exec(Sql("UPDATE MF_ARP SET BIL_ITM = 9"));
    ArpRebuild r(ctx());
    ASSERT_TRUE(r.renumberExpenseItems());
    EXPECT_EQ(text(Sql("SELECT BIL_ITM FROM MF_ARP WHERE ARP_NO = 'E01'")), "1");
    EXPECT_EQ(text(Sql("SELECT BIL_ITM FROM MF_ARP WHERE ARP_NO = 'E02'")), "2");
    EXPECT_EQ(text(Sql("SELECT BIL_ITM FROM MF_ARP WHERE ARP_NO = 'E03'")), "1");
    // Transaction methods from the source bills; a stock item whose bill is gone has none.
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, AMTN, PAY_REM) VALUES "
                       "('1', '2', 'T1', 'K1', 'TB', 'T9', 5, 'old'), ('1', '2', 'T2', 'K1', 'SA', 'S1', 5, 'old'), "
                       "('1', '2', 'T3', 'K1', 'ER', 'E001', 5, 'kept')"));
    company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, ARP_NO, PAY_REM) VALUES ('SA', 'S1', 'T2', 'monthly')"));
    ASSERT_TRUE(r.copyPaymentTerms());
    EXPECT_EQ(count("MF_ARP", Sql("ARP_NO = 'T1' AND PAY_REM IS NULL")), 1);
    EXPECT_EQ(text(Sql("SELECT PAY_REM FROM MF_ARP WHERE ARP_NO = 'T2'")), "monthly");
    EXPECT_EQ(text(Sql("SELECT PAY_REM FROM MF_ARP WHERE ARP_NO = 'T3'")), "kept");
    // Summary rows without a bill of their own side go.
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM) VALUES ('1', 'R1', 1)"));
    company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO) VALUES ('1', 'R1'), ('2', 'R1'), ('1', 'R2')"));
    ASSERT_TRUE(r.deleteOrphanSummaries());
    EXPECT_EQ(count("MF_QEN"), 1);
    EXPECT_EQ(count("MF_QEN", Sql("RP_ID = '1' AND RP_NO = 'R1'")), 1);
}

namespace {

// What the postings keep of the open items, the advances and the receivable figures, row by row.
QStringList balances(TestCompany& company) {
    QStringList out;
    const auto dump = [&](const char* sql, bool dropZero) {
        QSqlQuery q = Database::exec(company.orv(), Sql(sql));
        while (q.next()) {
            QStringList row;
            bool zero = dropZero;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                const bool number = q.record().fieldName(i).toUpper().startsWith("AMT");
                const QString t = number ? Decimal::fromStored(v).round(8).toString() : v.toString().trimmed();
                if (number && t != "0") zero = false;
                row << t;
            }
            if (!zero) out << row.join(u' ');
        }
    };
    dump("SELECT ARP_ID, OPN_ID, ARP_NO, AMTN_RCV, CLOSE_ID FROM MF_ARP ORDER BY ARP_ID, OPN_ID, ARP_NO", false);
    dump("SELECT RP_NO, ITM, AMTN_CLS, CLS_ID FROM TF_QEN WHERE IRP_ID = 'T' ORDER BY RP_ID, RP_NO, ITM", false);
    dump("SELECT ARP_ID, YEARS, MONTHS, CUS_NO, IDX_NO, AMTN_ARP, AMTN_CLS, AMTN_CHK, AMTN_SO, AMTN_FAX FROM SARP "
         "ORDER BY ARP_ID, YEARS, MONTHS, CUS_NO, IDX_NO",
         true);
    return out;
}

}  // namespace

// Receipts saved, changed and deleted at random, under an approval flow now and then, with notes
// and advances: the rebuild gives the items, the advances and the receivable figures back exactly
// as the saves posted them.
TEST_F(ArpRebuildTest, RandomReceiptsRebuildToWhatTheirSavesPosted) {
    bill().options.Accn_ZS = "2203";
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, SAL) VALUES ('K3', '1', 'Customer three', 'Cus3', 'SM1')"));
    const char* const customers[] = {"K1", "K2", "K3"};
    int n = 0;
    inBill([&] {
        for (const char* cus : customers)
            for (int month = 1; month <= 3; ++month) {
                const QString no = QString("I%1").arg(++n);
                const Decimal amtn = D(month == 2 ? "85.10" : "120.30");
                company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, DEP, CUR_ID, "
                                   "AMT, AMTN, CLOSE_ID) VALUES ('1', '2', ?, ?, 'ER', ?, ?, 'SM1', 'D1', '', 0, ?, 'F')",
                                   {no, cus, "E" + no, at(QDate(2026, month, 5)), amtn.toVariant()}));
                UpdateArpBalanceField(ctx(), "+", "1", cus, "AMTN_ARP", QDate(2026, month, 5), amtn, {});
            }
        UpdateArpBalanceField(ctx(), "+", "1", "K1", "AMTN_ARP", QDate(2026, 3, 1), D("300"), {});  // A1 and A2
    });
    RoundTripRandom r(31);
    QStringList live, log;
    bool flow = false;
    for (int step = 0; step < 24; ++step) {
        const int what = r.below(10);
        if (what == 0) {
            flow = !flow;
            if (flow) addApprovalFlow(ctx().record.UserName, "RT");
            else company().exec(Sql("DELETE FROM SH_USR WHERE BIL_ID = 'RT'"));
            log << (flow ? "flow on" : "flow off");
            continue;
        }
        if (what <= 2 && !live.isEmpty()) {
            const QString no = live.at(r.below(int(live.size())));
            ASSERT_TRUE(bill().showBill(no));
            ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
            live.removeAll(no);
            log << "deleted " + no;
            continue;
        }
        const bool edit = what <= 5 && !live.isEmpty();
        QString no;
        if (edit) {
            no = live.at(r.below(int(live.size())));
            ASSERT_TRUE(bill().showBill(no));
            head().edit();
            amounts(qPrintable(r.cents(5, 200).toString()), qPrintable(r.cents(0, 150).toString()));
        } else {
            start(customers[r.below(3)], qPrintable(r.cents(5, 200).toString()), qPrintable(r.cents(0, 150).toString()));
        }
        if (r.chance(30)) {
            head().setValue("CHK1_NO", QString("N%1").arg(step));
            head().setValue("AMTN_CHK1", r.cents(5, 60).toVariant());
            bill().notes[0].bank = "BK1";
            bill().notes[0].due = kDate.addDays(30);
        }
        bill().amountsChanged();
        bill().distribute();
        if (bill().receivedTotal() > bill().grid().totals().writtenOff) bill().chooseOverReceipt(2);
        prompts_.shown.clear();
        const bool saved = bill().save();
        log << QString("%1 %2 %3").arg(edit ? "edit" : "new", number(), saved ? "saved" : prompts_.shown.join(" / "));
        if (!saved) {
            bill().cancelEdit();
            continue;
        }
        if (!edit) live << number();
    }
    const QStringList posted = balances(company());
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 1, CLOSE_ID = 'T'"));
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 1 WHERE IRP_ID = 'T'"));
    company().exec(Sql("DELETE FROM SARP WHERE ARP_ID = '1'"));
    ASSERT_TRUE(rebuild({}, true, true)) << prompts_.shown.join(" / ").toStdString();
    const QStringList rebuilt = balances(company());
    EXPECT_EQ(rebuilt.join(u'\n').toStdString(), posted.join(u'\n').toStdString()) << log.join(u'\n').toStdString();
}
