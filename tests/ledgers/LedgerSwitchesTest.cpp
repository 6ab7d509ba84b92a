// Every switch of the ledgers' and summaries' condition dialogs over one set of books, each case's
// rows compared with its stored rows: the same rows on SQLite and PostgreSQL. The books hold a
// head customer with two members, foreign-currency items, an unapproved receipt, opening items,
// items cleared in full, and clearing lines that leave the item's opening flag empty.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "Language.h"
#include "SqlDataSets.h"
#include "StoredRows.h"
#include "TestCompany.h"
#include "ledgers/Ledger.h"
#include "ledgers/Summary.h"

using namespace qen;

namespace {

const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);
QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QVariant money(const QString& v) { return v.isEmpty() ? QVariant() : QVariant::fromValue(Decimal::fromString(v)); }
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
// The opening flag a clearing line carries: "1", "2", empty or NULL.
const QVariant kEmpty = QStringLiteral(""), kNull = QVariant();

class LedgerBooks : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // Customers: the head H with its members M1 and M2; C3; C4 without movement in March.
        // Suppliers: the head V1 with its member V2; V3.
        for (const auto& [no, snm, area] : {std::tuple{"H", "Head", "N"}, {"M1", "Member1", "N"}, {"M2", "Member2", "S"},
                                            {"C3", "Third", ""}, {"C4", "Quiet", "S"}, {"V1", "Vendor1", "N"},
                                            {"V2", "Vendor2", "N"}, {"V3", "Vendor3", "S"}})
            exec("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUS_ARE) VALUES (?, '3', ?, ?, ?)",
                 {no, QString(snm) + " Ltd", snm, orNull(area)});
        exec("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('H', 'M1'), ('H', 'M2'), ('V1', 'V2')");
        exec("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')");
        exec("INSERT INTO SALM (SAL_NO, NAME) VALUES ('E1', 'Amy'), ('E2', 'Ben')");
        exec("INSERT INTO CASN (CAS_NO, NAME) VALUES ('B1', 'Batch one'), ('B2', 'Batch two')");
        exec("INSERT INTO INDX (IDX_NO, NAME) VALUES ('K1', 'Writing'), ('K2', 'Supplies')");
        exec("INSERT INTO PRDT (PRD_NO, NAME, IDX1) VALUES ('P1', 'Pen', 'K1'), ('P2', 'Ink', 'K2')");

        // Receivable. O1: 100 opening, 30 received before March, 20 in it.
        opening("1", "O1", "H", {2025, 12, 1}, "100", "E1", "B1");
        clearing(2, "1", "R1", {2026, 1, 10}, "H", "O1", "1", "30");
        clearing(2, "1", "R2", {2026, 3, 12}, "H", "O1", "1", "20");
        // O2: an item of February, 50 of it written off in March by a line without its flag.
        item("1", "2", "O2", "M1", "AR", "O2", {2026, 2, 10}, "200", "E2", "B2");
        clearing(3, "1", "K1", {2026, 3, 16}, "M1", "O2", kNull, "50");
        // O3: an opening dollar item cleared in full in March.
        opening("1", "O3", "C3", {2025, 11, 1}, "700", "E1", "B1", "USD", "100");
        clearing(2, "1", "R3", {2026, 3, 14}, "C3", "O3", "1", "700", "100");
        // O4: the only item of C4. O5: an opening dollar item of the head.
        opening("1", "O4", "C4", {2025, 10, 1}, "50", "E2", "");
        opening("1", "O5", "H", {2025, 12, 15}, "140", "E1", "B1", "USD", "20");
        // S1: two lines; 60 received by a line with an empty flag.
        sale("1", "SA", "S1", "H", {2026, 3, 5}, "E1", "B1", {{"P1", "100", "10", ""}, {"P2", "50", "0", ""}});
        clearing(2, "1", "R4", {2026, 3, 20}, "H", "AS1", kEmpty, "60");
        // S2: a receipt of 30 that is not approved.
        sale("1", "SA", "S2", "M1", {2026, 3, 8}, "E2", "B2", {{"P1", "80", "0", ""}});
        clearing(2, "1", "R5", {2026, 3, 22}, "M1", "AS2", "2", "30", "", false);
        // S3: 30 dollars, 10 of them offset by a payment whose line has no flag.
        sale("1", "SA", "S3", "M2", {2026, 3, 10}, "E1", "B1", {{"P2", "210", "0", "30"}}, "USD");
        clearing(1, "2", "PAY1", {2026, 3, 25}, "M2", "AS3", kNull, "70", "10");
        // S4: received in full in March.
        sale("1", "SA", "S4", "C3", {2026, 3, 12}, "E2", "", {{"P1", "40", "0", ""}});
        clearing(2, "1", "R6", {2026, 3, 15}, "C3", "AS4", "2", "40");

        // Payable. PO1: 300 opening, 100 paid before March.
        opening("2", "PO1", "V1", {2025, 12, 1}, "300", "E1", "B1");
        clearing(2, "2", "Y0", {2026, 1, 5}, "V1", "PO1", "1", "100");
        // P1: two lines; 55 paid by a line with an empty flag.
        sale("2", "PC", "P1", "V2", {2026, 3, 6}, "E1", "B1", {{"P1", "120", "0", ""}, {"P2", "30", "5", ""}});
        clearing(2, "2", "Y1", {2026, 3, 18}, "V2", "AP1", kEmpty, "55");
        // P2: 20 dollars; a payment not approved, and 5 dollars offset by a receipt without flag.
        sale("2", "PC", "P2", "V3", {2026, 3, 9}, "E2", "B2", {{"P1", "140", "0", "20"}}, "USD");
        clearing(2, "2", "Y2", {2026, 3, 19}, "V3", "AP2", "2", "70", "10", false);
        clearing(1, "1", "RCV1", {2026, 3, 26}, "V3", "AP2", kEmpty, "35", "5");
        // PO3: an opening item written off in full in March by a line without its flag. PO4: an
        // opening dollar item.
        opening("2", "PO3", "V3", {2025, 11, 11}, "90", "E2", "B2");
        opening("2", "PO4", "V3", {2025, 12, 20}, "210", "E2", "B2", "USD", "30");
        clearing(3, "2", "K2", {2026, 3, 14}, "V3", "PO3", kNull, "90");
    }
    void exec(const char* sql, const QVariantList& values = {}) { company().exec(Sql(QString::fromUtf8(sql), values)); }
    // An open item of side "1" (receivable) or "2" (payable), due 30 days after its date; a
    // foreign amount at the rate 7.
    void item(const QString& side, const QString& opn, const QString& no, const QString& cus, const QString& bilId,
              const QString& bilNo, const QDate& dd, const QString& amtn, const QString& sal, const QString& bat,
              const QString& cur = {}, const QString& amt = {}) {
        exec("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN, CUR_ID, AMT, EXC_RTO, "
             "SAL_NO, BAT_NO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {side, opn, no, cus, bilId, bilNo, day(dd), day(dd.addDays(30)), money(amtn), orNull(cur), money(amt),
              money(cur.isEmpty() ? "1" : "7"), orNull(sal), orNull(bat)});
    }
    void opening(const QString& side, const QString& no, const QString& cus, const QDate& dd, const QString& amtn, const QString& sal,
                 const QString& bat, const QString& cur = {}, const QString& amt = {}) {
        item(side, "1", no, cus, side == u"1" ? "AR" : "AP", no, dd, amtn, sal, bat, cur, amt);
    }
    struct Line {
        const char *prd, *net, *tax, *amt;
    };
    // A sales (side 1) or purchase (side 2) bill with its lines and its item "A" + number.
    void sale(const QString& side, const QString& psId, const QString& no, const QString& cus, const QDate& dd, const QString& sal,
              const QString& bat, const QList<Line>& lines, const QString& cur = {}) {
        exec("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, DIS_CNT) VALUES (?, ?, ?, ?, 0)", {psId, no, day(dd), cus});
        Decimal total, totalAmt;
        int itm = 0;
        for (const Line& l : lines) {
            exec("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX, AMT) VALUES (?, ?, ?, ?, 1, ?, ?, ?)",
                 {psId, no, ++itm, l.prd, money(l.net), money(l.tax), money(l.amt)});
            total += Decimal::fromString(l.net) + Decimal::fromString(l.tax);
            if (*l.amt) totalAmt += Decimal::fromString(l.amt);
        }
        item(side, "2", "A" + no, cus, psId, no, dd, total.toString(), sal, bat, cur, cur.isEmpty() ? QString() : totalAmt.toString());
    }
    // A clearing line of `kind` (1 offset TF_QEN2, 2 receipt or payment TC_QEN, 3 batch write-off
    // TF_CLS) of bill `rpNo` of side `rpId`, with its head; approved unless told.
    void clearing(int kind, const QString& rpId, const QString& rpNo, const QDate& dd, const QString& cus, const QString& arpNo,
                  const QVariant& flag, const QString& amtn, const QString& amt = {}, bool approved = true) {
        const QVariant chk = approved ? QVariant("BOSS") : QVariant();
        if (kind == 3) {
            exec("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, CHK_MAN) VALUES (?, ?, ?, ?, ?)", {rpId, rpNo, day(dd), cus, chk});
            exec("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS, AMT_CLS) "
                 "VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?)",
                 {rpId, rpNo, rpId, flag, arpNo, day(dd), money(amtn), money(amt)});
            return;
        }
        exec("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES (?, ?, 1, ?, ?, ?)", {rpId, rpNo, day(dd), cus, chk});
        if (kind == 1)
            exec("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, CUS_NO, RP_DD, AMTN_CLS, AMT_CLS) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?)",
                 {rpId, rpNo, arpNo, flag, cus, day(dd), money(amtn), money(amt)});
        else
            exec("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS, AMT_CLS) "
                 "VALUES (?, ?, 1, 1, ?, ?, ?, ?, ?, ?)",
                 {rpId, rpNo, arpNo, flag, cus, day(dd), money(amtn), money(amt)});
    }

    // The rows of a result in the named fields; the total rows' marker is shown as "<total>".
    static QStringList rowsOf(MMemTable& t, const QStringList& fields) {
        QStringList rows = test::StoredRowsOf(t, fields);
        for (QString& r : rows) r.replace(QChar(29), QStringLiteral("<total>"));
        return rows;
    }
    QStringList ledgerFields(LedgerSide side) const {
        QStringList f{"CUS_UP", "CUS_SNM", "CUS_DW", "SAL_NO", "SAL_NAME", "BAT_NO", "BAT_NO_NAME", "AREA_NO", "AREA_NAME"};
        if (side == LedgerSide::Receivable) f << "IDX_NO" << "IDX_NAME";
        return f + QStringList{"Bil_ID", "BIL_NO", "BIL_DD", "PRD_NO", "CUR_ID", "AMTN", "Amtn_Rcv", "Amtn_Rcved", "Amtn_No",
                               "Amt", "Amt_Rcv", "Amt_Rcved", "Amt_No", "GROUP"};
    }
    static LedgerConditions plainLedger() {
        LedgerConditions c;
        c.pagePerGroup = false;
        c.showReceipts = true;
        c.from = kFrom;
        c.to = kTo;
        return c;
    }
    // A drill-in string with the period's dates for %1 and %2.
    QString drillText(const char* text) { return QString::fromUtf8(text).arg(R_ChinaToTWData(ctx(), kFrom), R_ChinaToTWData(ctx(), kTo)); }
    LedgerReport& runLedger(LedgerSide side, const LedgerConditions& c, const char* drill = nullptr) {
        ledger_ = std::make_unique<LedgerReport>(ctx(), side);
        ledger_->show();
        ledger_->conditions = c;
        if (drill) {
            ledger_->applyDrillIn(drillText(drill));
            EXPECT_TRUE(ledger_->drill.active);
            ledger_->conditions.pagePerGroup = false;
            ledger_->conditions.showReceipts = true;
        }
        EXPECT_EQ(ledger_->frame().runReport(), TFunctionButtons::RunResult::Done) << ledger_->frame().lastError().toStdString();
        return *ledger_;
    }
    static SummaryConditions plainSummary(CompanyContext& ctx) {
        SummaryConditions c;
        c.pagePerGroup = false;
        c.listReceipts = true;
        c.periodFrom = R_ChinaToTWData(ctx, kFrom);
        c.periodTo = R_ChinaToTWData(ctx, kTo);
        return c;
    }
    SummaryReport& runSummary(SummaryReport::Side side, const SummaryConditions& c) {
        summary_ = std::make_unique<SummaryReport>(ctx(), side);
        summary_->conditions = c;
        summary_->show();
        EXPECT_EQ(summary_->frame().runReport(), TFunctionButtons::RunResult::Done) << summary_->frame().lastError().toStdString();
        return *summary_;
    }
    // The rows of the last ledger run whose BIL_NO is `no`.
    QList<int> ledgerRowsOf(const QString& no) {
        MMemTable& t = ledger_->frame().mainTable();
        QList<int> out;
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.rowValue(r, t.fieldIndex("BIL_NO")).toString() == no) out << r;
        return out;
    }
    QString ledgerCell(int row, const char* field) {
        MMemTable& t = ledger_->frame().mainTable();
        return test::StoredCell(t.rowValue(row, t.fieldIndex(field)));
    }
    std::unique_ptr<LedgerReport> ledger_;
    std::unique_ptr<SummaryReport> summary_;
};

using SetLedger = void (*)(LedgerConditions&);
using SetSummary = void (*)(SummaryConditions&);

TEST_F(LedgerBooks, EveryLedgerSwitchGivesItsStoredRows) {
    constexpr auto R = LedgerSide::Receivable, P = LedgerSide::Payable;
    const struct {
        const char* name;
        LedgerSide side;
        SetLedger set;
        const char* drill;  // a drill-in string of the statistics instead
    } cases[] = {
        {"ar_party", R, [](LedgerConditions&) {}, nullptr},
        {"ar_party_no_members", R, [](LedgerConditions& c) { c.includeSubordinates = false; }, nullptr},
        {"ar_party_per_currency", R, [](LedgerConditions& c) { c.perCurrency = true; }, nullptr},
        {"ar_party_per_currency_no_members", R, [](LedgerConditions& c) { c.perCurrency = true, c.includeSubordinates = false; }, nullptr},
        {"ar_party_no_opening", R, [](LedgerConditions& c) { c.includeOpening = false; }, nullptr},
        {"ar_party_cleared_hidden", R, [](LedgerConditions& c) { c.showCleared = false; }, nullptr},
        {"ar_party_only_moving", R, [](LedgerConditions& c) { c.showWithoutMovement = false; }, nullptr},
        {"ar_party_no_receipts", R, [](LedgerConditions& c) { c.showReceipts = false; }, nullptr},
        {"ar_party_dollars", R, [](LedgerConditions& c) { c.currency = "USD"; }, nullptr},
        {"ar_party_range", R, [](LedgerConditions& c) { c.rangeFrom = "H", c.rangeTo = "H"; }, nullptr},
        {"ar_party_pages", R, [](LedgerConditions& c) { c.pagePerGroup = true; }, nullptr},
        {"ar_salesman", R, [](LedgerConditions& c) { c.type = 1; }, nullptr},
        {"ar_salesman_per_currency", R, [](LedgerConditions& c) { c.type = 1, c.perCurrency = true; }, nullptr},
        {"ar_salesman_only_moving", R, [](LedgerConditions& c) { c.type = 1, c.showWithoutMovement = false; }, nullptr},
        {"ar_date", R, [](LedgerConditions& c) { c.type = 2; }, nullptr},
        {"ar_bill", R, [](LedgerConditions& c) { c.type = 3; }, nullptr},
        {"ar_batch", R, [](LedgerConditions& c) { c.type = 4; }, nullptr},
        {"ar_category", R, [](LedgerConditions& c) { c.type = 5; }, nullptr},
        {"ar_area", R, [](LedgerConditions& c) { c.type = 6; }, nullptr},
        {"ar_area_no_members", R, [](LedgerConditions& c) { c.type = 6, c.includeSubordinates = false; }, nullptr},
        {"ar_area_per_currency", R, [](LedgerConditions& c) { c.type = 6, c.perCurrency = true; }, nullptr},
        {"ar_area_cleared_hidden", R, [](LedgerConditions& c) { c.type = 6, c.showCleared = false; }, nullptr},
        {"ap_party", P, [](LedgerConditions&) {}, nullptr},
        {"ap_party_no_members", P, [](LedgerConditions& c) { c.includeSubordinates = false; }, nullptr},
        {"ap_party_per_currency", P, [](LedgerConditions& c) { c.perCurrency = true; }, nullptr},
        {"ap_party_no_opening", P, [](LedgerConditions& c) { c.includeOpening = false; }, nullptr},
        {"ap_party_cleared_hidden", P, [](LedgerConditions& c) { c.showCleared = false; }, nullptr},
        {"ap_party_only_moving", P, [](LedgerConditions& c) { c.showWithoutMovement = false; }, nullptr},
        {"ap_salesman", P, [](LedgerConditions& c) { c.type = 1; }, nullptr},
        {"ap_salesman_per_currency", P, [](LedgerConditions& c) { c.type = 1, c.perCurrency = true; }, nullptr},
        {"ap_date", P, [](LedgerConditions& c) { c.type = 2; }, nullptr},
        {"ap_bill", P, [](LedgerConditions& c) { c.type = 3; }, nullptr},
        {"ap_batch", P, [](LedgerConditions& c) { c.type = 4; }, nullptr},
        {"ap_area", P, [](LedgerConditions& c) { c.type = 5; }, nullptr},
        {"ap_area_no_members", P, [](LedgerConditions& c) { c.type = 5, c.includeSubordinates = false; }, nullptr},
        // The statistics' drill-ins, all without members.
        {"ar_drill_party", R, [](LedgerConditions&) {}, "%1,%2,0,0,H,H,0000,1,1,0,0,0,0,RUNQenAF,"},
        {"ar_drill_party_of_salesman", R, [](LedgerConditions&) {}, "%1,%2,0,2,M1,M1,E2,0000,1,1,0,0,0,0,RUNQenAF,"},
        {"ar_drill_party_in_dollars", R, [](LedgerConditions&) {}, "%1,%2,0,0,M2,M2,0000,1,1,0,0,1,USD,0,RUNQenAF,"},
        {"ar_drill_salesman_of_party", R, [](LedgerConditions&) {}, "%1,%2,1,1,E1,H,0000,1,1,0,0,0,0,RUNQenAF,"},
        {"ar_drill_area", R, [](LedgerConditions&) {}, "%1,%2,6,4,N,H,0000,1,1,0,0,0,0,RUNQenAF,"},
        {"ap_drill_party_of_salesman", P, [](LedgerConditions&) {}, "%1,%2,0,2,V2,V2,E1,0000,1,1,0,0,,0,RUNQenBF,"},
        {"ap_drill_salesman_in_dollars", P, [](LedgerConditions&) {}, "%1,%2,1,1,E2,V3,0000,1,1,0,0,USD,1,RUNQenBF,"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LedgerConditions c = plainLedger();
        k.set(c);
        LedgerReport& r = runLedger(k.side, c, k.drill);
        const QStringList fields = ledgerFields(k.side);
        EXPECT_TRUE(test::MatchesStoredRows("ledgers", k.name, fields, rowsOf(r.frame().mainTable(), fields)));
    }
}

TEST_F(LedgerBooks, EverySummarySwitchGivesItsStoredRows) {
    constexpr auto R = SummaryReport::Side::Receivable, P = SummaryReport::Side::Payable;
    const struct {
        const char* name;
        SummaryReport::Side side;
        SetSummary set;
    } cases[] = {
        {"sum_ar_party", R, [](SummaryConditions&) {}},
        {"sum_ar_party_no_members", R, [](SummaryConditions& c) { c.includeSubordinates = false; }},
        {"sum_ar_party_per_currency", R, [](SummaryConditions& c) { c.perCurrency = true; }},
        {"sum_ar_party_settled_hidden", R, [](SummaryConditions& c) { c.listSettled = false; }},
        {"sum_ar_party_approved", R, [](SummaryConditions& c) { c.approval = 1; }},
        {"sum_ar_party_unapproved", R, [](SummaryConditions& c) { c.approval = 2; }},
        {"sum_ar_party_no_receipts", R, [](SummaryConditions& c) { c.listReceipts = false; }},
        {"sum_ar_party_dollars", R, [](SummaryConditions& c) { c.currency = "USD"; }},
        {"sum_ar_salesman", R, [](SummaryConditions& c) { c.view = 1; }},
        {"sum_ar_salesman_per_currency", R, [](SummaryConditions& c) { c.view = 1, c.perCurrency = true; }},
        {"sum_ar_area", R, [](SummaryConditions& c) { c.view = 2; }},
        {"sum_ar_area_no_members", R, [](SummaryConditions& c) { c.view = 2, c.includeSubordinates = false; }},
        {"sum_ap_party", P, [](SummaryConditions&) {}},
        {"sum_ap_party_no_members", P, [](SummaryConditions& c) { c.includeSubordinates = false; }},
        {"sum_ap_party_per_currency", P, [](SummaryConditions& c) { c.perCurrency = true; }},
        {"sum_ap_party_settled_hidden", P, [](SummaryConditions& c) { c.listSettled = false; }},
        {"sum_ap_party_approved", P, [](SummaryConditions& c) { c.approval = 1; }},
        {"sum_ap_salesman", P, [](SummaryConditions& c) { c.view = 1; }},
        {"sum_ap_area", P, [](SummaryConditions& c) { c.view = 2; }},
    };
    const QStringList fields{"CUS_UP", "CUS_SNM", "CUS_DW", "SAL_NO", "SAL_NAME", "AREA_NO", "AREA_NAME", "BIL_ID", "BIL_NO",
                             "BIL_DD", "CUR_ID", "AMTN", "AMTN_RCV", "AMTN_RCVED", "AMTN_NO", "AMT", "AMT_RCV", "AMT_RCVED",
                             "AMT_NO", "GROUP"};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SummaryConditions c = plainSummary(ctx());
        k.set(c);
        SummaryReport& r = runSummary(k.side, c);
        EXPECT_TRUE(test::MatchesStoredRows("ledgers", k.name, fields, rowsOf(r.frame().mainTable(), fields)));
    }
}

// A line that leaves its item's opening flag empty (TC_QEN, TF_QEN2, TF_CLS) clears the item of
// its side and number: its row is listed and the item shows what it cleared.
TEST_F(LedgerBooks, ALineWithoutTheOpeningFlagClearsItsItem) {
    runLedger(LedgerSide::Receivable, plainLedger());
    for (const char* no : {"R4", "PAY1", "K1"}) EXPECT_EQ(ledgerRowsOf(no).size(), 1) << no;
    ASSERT_EQ(ledgerRowsOf("S1").size(), 1);
    EXPECT_EQ(ledgerCell(ledgerRowsOf("S1")[0], "Amtn_Rcved"), "60");
    EXPECT_EQ(ledgerCell(ledgerRowsOf("S1")[0], "Amtn_No"), "100");
    EXPECT_EQ(ledgerCell(ledgerRowsOf("S3")[0], "Amt_No"), "20");
    runLedger(LedgerSide::Payable, plainLedger());
    for (const char* no : {"Y1", "RCV1", "K2"}) EXPECT_EQ(ledgerRowsOf(no).size(), 1) << no;
    EXPECT_EQ(ledgerCell(ledgerRowsOf("P1")[0], "Amtn_No"), "100");
    // Written off in full by its line without flag: hidden with it when cleared items are.
    LedgerConditions hidden = plainLedger();
    hidden.showCleared = false;
    runLedger(LedgerSide::Payable, hidden);
    EXPECT_TRUE(ledgerRowsOf("K2").isEmpty());

    SummaryConditions s = plainSummary(ctx());
    runSummary(SummaryReport::Side::Receivable, s);
    MMemTable& t = summary_->frame().mainTable();
    QHash<QString, QString> rcved;
    for (int r = 0; r < t.recordCount(); ++r)
        rcved.insert(t.rowValue(r, t.fieldIndex("BIL_NO")).toString(), test::StoredCell(t.rowValue(r, t.fieldIndex("AMTN_RCVED"))));
    EXPECT_EQ(rcved.value("S1"), "60");
    EXPECT_EQ(rcved.value("S3"), "70");
    EXPECT_TRUE(rcved.contains("R4") && rcved.contains("PAY1") && rcved.contains("K1"));
}

// Members and currencies sort empty first on both engines, and the rows written in the order
// read follow: the head's own opening row before its members', the local currency's before the
// dollars', in the party view with members and in the salesman view per currency.
TEST_F(LedgerBooks, EmptyMembersAndCurrenciesComeFirst) {
    const auto openings = [&](const char* set, const char* key) {
        const QString caption = LoadFormStr(ctx(), set, 10111);
        QStringList out;
        for (int r = 0; r < ledger_->frame().mainTable().recordCount(); ++r)
            if (ledgerCell(r, "BIL_NO").endsWith(caption))
                out << ledgerCell(r, key) + u'/' + ledgerCell(r, "CUS_DW") + u'/' + ledgerCell(r, "CUR_ID");
        return out;
    };
    LedgerConditions c = plainLedger();
    c.perCurrency = true;
    runLedger(LedgerSide::Receivable, c);
    EXPECT_EQ(openings("QENAF", "CUS_UP"), (QStringList{"C3//USD", "C4//", "H//", "H//USD", "H/M1/"}));
    c.type = 6;
    runLedger(LedgerSide::Receivable, c);
    EXPECT_EQ(openings("QENAF", "CUS_UP"), (QStringList{"C3//USD", "H//", "H//USD", "H/M1/", "C4//"}));
    c.type = 1;
    runLedger(LedgerSide::Payable, c);
    EXPECT_EQ(openings("QENBF", "SAL_NO"), (QStringList{"E1//", "E2//", "E2//USD"}));
    // The salesman's totals per currency follow the order of the rows.
    const QString total = LoadFormStr(ctx(), "QENBF", 10113);
    QStringList totals;
    for (int r = 0; r < ledger_->frame().mainTable().recordCount(); ++r)
        if (ledgerCell(r, "BIL_NO").endsWith(total)) totals << ledgerCell(r, "SAL_NO") + u'/' + ledgerCell(r, "CUR_ID");
    EXPECT_EQ(totals, (QStringList{"E1/", "E2/", "E2/USD"}));
}

}  // namespace
