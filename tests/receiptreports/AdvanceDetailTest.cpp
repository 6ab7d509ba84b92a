// The advance receipts and payments detail on real databases: the advance lines of the period, the
// lines that used or returned an advance, the batch write-off after a multi-party advance; an
// advance cleared in full within the period left out with its uses; each switch of the condition
// dialog against stored rows on both engines; the totals against the stored lines; the settings
// text; the hand-over of the advance statistics with a total row under each group; the bills a
// double click opens.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "ReceiptReportsFixture.h"
#include "StoredRows.h"
#include "receiptreports/AdvanceDetail.h"
#include "receiptreports/AdvanceHandOver.h"

using namespace qen;
using namespace qen::test;

namespace {

const QDate kMarch5(2026, 3, 5), kMarch10(2026, 3, 10), kMarch15(2026, 3, 15), kApril(2026, 4, 2);

class AdvanceDetailTest : public ReceiptReportsTest {
protected:
    MMemTable& run(ReceiptSide side, const std::function<void(AdvanceDetailConditions&)>& set = {}, int firstRows = 0) {
        report_ = std::make_unique<AdvanceDetailReport>(ctx(), side);
        report_->conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        report_->conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        if (set) set(report_->conditions);
        report_->frame().FirstRows = firstRows;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return report_->frame().mainTable();
    }
    void use(const char* side, const char* no, const char* advance, const char* amtn) {
        company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES (?, ?, 1, ?, 1, ?)",
                           {side, no, advance, money(amtn)}));
    }
    // Advances and what became of them, on both sides:
    // C001: Y01 of February (50) used by Y09 in March (20), returned by payment Z01 (5); Y03 of
    //   March (100, a note) used by Y04 in March (30) and by Y10 in April (70).
    // C002: Y05 (25) used by Y06 (20) and returned by Z02 (5), all in March; Y12 an advance of 0.
    // C003: Y08 a multi-party advance (40) of which batch write-off K01 took 15 in March.
    // C004, a member of C001's group: Y11, 12 in dollars, another salesman and department, approved.
    // V001: the payment P01 (70) used by P02 (10), returned by receipt R09 (3).
    void book() {
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D1', 'Sales')"));
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D1')"));
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C001', 'C004')"));
        for (const auto& [no, snm] : {std::pair{"C001", "North"}, {"C002", "South"}, {"C003", "East"}, {"C004", "West"}, {"V001", "Maker"}})
            customer(no, snm);
        note("0", "N1", QDate(2026, 5, 1), "0");
        line("1", "Y01", 1, kFebruary, "C001", {{"AMTN_BC", money("50")}, {"IRP_ID", "T"}});
        line("1", "Y09", 1, kMarch9, "C001", {{"AMTN_IRP", money("20")}, {"IRP_ID", "F"}});
        use("1", "Y09", "Y01", "20");
        line("2", "Z01", 1, kMarch10, "C001", {{"AMTN_IRP", money("5")}, {"IRP_ID", "F"}, {"RT_ID", "T"}});
        use("1", "Z01", "Y01", "5");
        line("1", "Y03", 1, kMarch3, "C001", {{"AMTN_BC", money("60")}, {"AMTN_CHK1", money("40")}, {"CHK1_NO", "N1"}, {"IRP_ID", "T"},
                                              {"CHK_MAN", "U1"}});
        line("1", "Y04", 1, kMarch20, "C001", {{"AMTN_IRP", money("30")}, {"AMTN_BC", money("9")}, {"IRP_ID", "F"}});
        use("1", "Y04", "Y03", "30");
        line("1", "Y10", 1, kApril, "C001", {{"AMTN_IRP", money("70")}, {"IRP_ID", "F"}});
        use("1", "Y10", "Y03", "70");
        line("1", "Y05", 1, kMarch3, "C002", {{"AMTN_BC", money("25")}, {"IRP_ID", "T"}});
        line("1", "Y06", 1, kMarch9, "C002", {{"AMTN_IRP", money("20")}, {"IRP_ID", "F"}});
        use("1", "Y06", "Y05", "20");
        line("2", "Z02", 1, kMarch10, "C002", {{"AMTN_IRP", money("5")}, {"IRP_ID", "F"}, {"RT_ID", "T"}});
        use("1", "Z02", "Y05", "5");
        line("1", "Y12", 1, kMarch20, "C002", {{"IRP_ID", "T"}});
        line("1", "Y08", 1, kMarch9, "C003", {{"AMTN_BC", money("40")}, {"IRP_ID", "T"}, {"ISMULTCUS", "T"}, {"CLS_NO", "K01"},
                                              {"AMTN_CLS", money("15")}});
        company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, DEP, USR_NO) VALUES ('1', 'K01', ?, 'C003', '0000', 'SM1')",
                           {day(kMarch15)}));
        company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, CLS_DD, AMTN_CLS) VALUES ('1', 'K01', 1, ?, 15)", {day(kMarch15)}));
        line("1", "Y11", 1, kMarch20, "C004", {{"AMTN_BC", money("12")}, {"AMT_BC", money("2")}, {"CUR_ID", "USD"}, {"EXC_RTO", money("6")},
                                              {"IRP_ID", "T"}, {"CHK_MAN", "U1"}},
             "D1", "SM2");
        line("2", "P01", 1, kMarch5, "V001", {{"AMTN_BB", money("70")}, {"IRP_ID", "T"}});
        line("2", "P02", 1, kMarch9, "V001", {{"AMTN_IRP", money("10")}, {"IRP_ID", "F"}});
        use("2", "P02", "P01", "10");
        line("1", "R09", 1, kMarch10, "V001", {{"AMTN_IRP", money("3")}, {"IRP_ID", "F"}, {"RT_ID", "T"}});
    }
    std::unique_ptr<AdvanceDetailReport> report_;
};

}  // namespace

TEST_F(AdvanceDetailTest, AnAdvanceClearedInFullInThePeriodIsLeftOutWithItsUses) {
    book();
    MMemTable& all = run(ReceiptSide::Receipt, [](AdvanceDetailConditions& c) { c.type = 2; });
    EXPECT_EQ(column(all, "RP_NO"), (QStringList{"Y03", "Y05", "", "Y08", "", "", "", "", "", "Y11", "Y12"}));
    EXPECT_EQ(column(all, "CLS_NO"), (QStringList{"", "", "Y06", "", "K01", "Y09", "Z01", "Z02", "Y04", "", ""}));
    EXPECT_EQ(column(all, "AMTN_CLS"), (QStringList{"", "", "20", "", "15", "20", "-5", "-5", "30", "", ""}))
        << "a return signed the other way; the write-off of the multi-party advance after it";
    EXPECT_EQ(column(all, "AMTN"), (QStringList{"100", "25", "", "40", "", "", "", "", "", "12", "0"}));
    EXPECT_EQ(column(all, "Chk_No"), (QStringList{"N1", "", "", "", "", "", "", "", "", "", ""}));

    // Y05 is cleared by Y06 and Z02 within the period; Y03's April use does not count, the
    // batch write-off took only part of Y08, an advance of nothing is never cleared.
    MMemTable& open = run(ReceiptSide::Receipt, [](AdvanceDetailConditions& c) {
        c.type = 2;
        c.listCleared = false;
    });
    EXPECT_EQ(column(open, "RP_NO"), (QStringList{"Y03", "Y08", "", "", "", "", "Y11", "Y12"}));
    EXPECT_EQ(column(open, "CLS_NO"), (QStringList{"", "", "K01", "Y09", "Z01", "Y04", "", ""}));

    // Used up by the March 20 use once April counts too: then Y03 and both its uses go.
    MMemTable& longer = run(ReceiptSide::Receipt, [this](AdvanceDetailConditions& c) {
        c.type = 2;
        c.listCleared = false;
        c.to = R_ChinaToTWData(ctx(), QDate(2026, 4, 30));
    });
    EXPECT_FALSE(column(longer, "RP_NO").contains("Y03"));
    EXPECT_FALSE(column(longer, "CLS_NO").contains("Y04"));
    EXPECT_FALSE(column(longer, "CLS_NO").contains("Y10"));
}

// The first rows of each order are the whole result's first lines, the other side's returns
// among them in their place.
TEST_F(AdvanceDetailTest, TheFirstRowsAreTheWholeResultsFirstLines) {
    book();
    for (const ReceiptSide side : {ReceiptSide::Receipt, ReceiptSide::Payment})
        for (int type = 0; type < 4; ++type) {
            const auto lines = [&](int firstRows) {
                MMemTable& t = run(side, [type](AdvanceDetailConditions& c) { c.type = type; }, firstRows);
                const QStringList no = column(t, "RP_NO"), cls = column(t, "CLS_NO"), itm = column(t, "ITM");
                QStringList out;
                for (int i = 0; i < no.size(); ++i)
                    if (!no[i].isEmpty() || !cls[i].isEmpty()) out << no[i] + u'/' + cls[i] + u'/' + itm[i];
                return out;
            };
            SCOPED_TRACE(testing::Message() << "side " << int(side) << ", type " << type);
            // A batch write-off shows under its advance beyond the lines counted.
            const QStringList whole = lines(0), first = lines(7);
            EXPECT_GE(first.size(), std::min<qsizetype>(7, whole.size()));
            EXPECT_EQ(first, whole.mid(0, first.size()));
        }
}

TEST_F(AdvanceDetailTest, EachSwitchGivesTheStoredRows) {
    book();
    struct Case {
        const char* name;
        ReceiptSide side;
        std::function<void(AdvanceDetailConditions&)> set;
    };
    const auto type = [](int t) { return [t](AdvanceDetailConditions& c) { c.type = t; }; };
    using S = ReceiptSide;
    const Case cases[] = {
        {"advance-receipts-by-customer", S::Receipt, type(0)},
        {"advance-receipts-customer-group", S::Receipt, [](AdvanceDetailConditions& c) { c.rangeFrom = c.rangeTo = "C001"; }},
        {"advance-receipts-customer-alone", S::Receipt,
         [](AdvanceDetailConditions& c) { c.rangeFrom = c.rangeTo = "C001"; c.includeSubordinates = false; }},
        {"advance-receipts-by-salesman", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 1; c.list = "SM2"; }},
        {"advance-receipts-by-date", S::Receipt, type(2)},
        {"advance-receipts-by-number", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 3; c.rangeFrom = "Y05"; c.rangeTo = "Y09"; }},
        {"advance-receipts-uses", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 2; c.lineKind = 1; }},
        {"advance-receipts-advances", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 2; c.lineKind = 2; }},
        {"advance-receipts-not-cleared", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 0; c.listCleared = false; }},
        {"advance-receipts-dollars", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 2; c.currency = " USD "; }},
        {"advance-receipts-approved", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 2; c.approval = 1; }},
        {"advance-receipts-unapproved", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 2; c.approval = 2; }},
        {"advance-receipts-listed-department", S::Receipt,
         [](AdvanceDetailConditions& c) { c.type = 2; c.departments = "D1"; c.departmentMode = 0; }},
        {"advance-receipts-one-list", S::Receipt, [](AdvanceDetailConditions& c) { c.type = 1; c.pageGroups = false; }},
        {"advance-payments-by-supplier", S::Payment, type(0)},
        {"advance-payments-by-date-not-cleared", S::Payment, [](AdvanceDetailConditions& c) { c.type = 2; c.listCleared = false; }},
    };
    const QStringList fields{"GROUP", "CUS_UP", "CUS_SNM", "CUS_DW", "RP_DD", "RP_NO", "IRP_ID", "AMTN", "AMT", "Chk_No", "END_DD",
                             "CHK_STS", "SAL_NO", "DEP", "CUR_ID", "CLS_NO", "AMTN_CLS", "AMT_CLS", "RT_ID"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MMemTable& t = run(k.side, k.set);
        EXPECT_TRUE(test::MatchesStoredRows("receiptreports", k.name, t, fields));
    }
    // A run is the same few statements whatever it reads.
    run(ReceiptSide::Receipt, [](AdvanceDetailConditions& c) { c.type = 2; c.listCleared = false; });
    const int many = report_->statementsOfLastRun();
    run(ReceiptSide::Receipt, [](AdvanceDetailConditions& c) { c.type = 3; c.rangeFrom = "Y03"; c.rangeTo = "Y05"; c.listCleared = false; });
    EXPECT_EQ(report_->statementsOfLastRun(), many);
}

// The totals of the advances and of what cleared them against the stored lines of March.
TEST_F(AdvanceDetailTest, TheTotalsAreThoseOfTheStoredLines) {
    book();
    run(ReceiptSide::Receipt, [](AdvanceDetailConditions& c) { c.type = 2; });
    const QHash<QString, Decimal> sums = report_->frame().columnSums();
    const Dialect d = ctx().dialect();
    const QString march = QStringLiteral(" JOIN MF_QEN A ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO WHERE A.RP_DD >= ? AND A.RP_DD < ?");
    const QVariantList period{day(QDate(2026, 3, 1)), day(QDate(2026, 4, 1))};
    const auto one = [&](const QString& sql, const QVariantList& values) {
        QSqlQuery q = Database::exec(company().orv(), Sql(sql, values));
        EXPECT_TRUE(q.next());
        return Decimal::fromVariant(q.value(0));
    };
    const Decimal advances = one(QStringLiteral("SELECT %1 FROM TF_QEN B%2 AND B.RP_ID = '1' AND B.IRP_ID = 'T'")
                                     .arg(d.sum(QStringLiteral("COALESCE(B.AMTN_BC, 0) + COALESCE(B.AMTN_CHK1, 0)")), march),
                                 period);
    const Decimal uses = one(QStringLiteral("SELECT %1 FROM TF_QEN B%2 AND B.IRP_ID = 'F'")
                                 .arg(d.sum(QStringLiteral("CASE WHEN B.RP_ID = '1' AND B.RT_ID IS NULL THEN B.AMTN_IRP "
                                                           "WHEN B.RP_ID = '2' AND B.RT_ID = 'T' THEN -B.AMTN_IRP END")),
                                      march),
                             period);
    const Decimal batches = one(QStringLiteral("SELECT %1 FROM TF_CLS S WHERE S.RP_ID = '1' AND S.CLS_DD >= ? AND S.CLS_DD < ?")
                                    .arg(d.sum(QStringLiteral("S.AMTN_CLS"))),
                                period);
    EXPECT_EQ(sums.value("AMTN"), advances);
    EXPECT_EQ(sums.value("AMTN_CLS"), uses + batches);
}

TEST(AdvanceDetailSettings, TheTextRoundTripsAndAHandOverReadsOnlyItsSwitches) {
    AdvanceDetailConditions c;
    c.type = 1;
    c.departments = "D01;D02";
    c.lineKind = 1;
    c.includeSubordinates = false;
    c.pageGroups = false;
    c.currency = " USD ";
    c.approval = 2;
    c.listCleared = false;
    EXPECT_EQ(AdvanceDetailSettingsText(c), "1,D01,1,1,0,0,USD,2,0");
    AdvanceDetailConditions back;
    ReadAdvanceDetailSettings(ReceiptSide::Receipt, AdvanceDetailSettingsText(c), 1, false, back);
    EXPECT_EQ(back.type, 1);
    EXPECT_EQ(back.departments, "D01");
    EXPECT_EQ(back.lineKind, 1);
    EXPECT_FALSE(back.includeSubordinates);
    EXPECT_FALSE(back.pageGroups);
    EXPECT_EQ(back.currency, "USD");
    EXPECT_EQ(back.approval, 2);
    EXPECT_FALSE(back.listCleared);
    // Without ",": the defaults; the approval and the currency keep their values.
    ReadAdvanceDetailSettings(ReceiptSide::Receipt, "2", 2, false, back);
    EXPECT_EQ(back.departments, "0000");
    EXPECT_EQ(back.departmentMode, 1);
    EXPECT_EQ(back.lineKind, 0);
    EXPECT_TRUE(back.includeSubordinates && back.pageGroups && back.listCleared);
    EXPECT_EQ(back.currency, "USD");
    // A pending hand-over keeps its type, departments, subordinates and currency; the payable
    // side also its advances-only line kind.
    AdvanceDetailConditions drilled;
    drilled.type = 0;
    drilled.departments = "D9";
    drilled.lineKind = 2;
    ReadAdvanceDetailSettings(ReceiptSide::Payment, "1,D01,0,1,0,0,EUR,1,0", 1, true, drilled);
    EXPECT_EQ(drilled.type, 0);
    EXPECT_EQ(drilled.departments, "D9");
    EXPECT_EQ(drilled.lineKind, 2);
    EXPECT_TRUE(drilled.currency.isEmpty());
    EXPECT_FALSE(drilled.pageGroups);
    EXPECT_FALSE(drilled.listCleared);
}

// The text the advance statistics hand over, on both sides, runs the detail for the row: its
// party's lines only (the payable side its advances only), a total row of each group's sums.
TEST_F(AdvanceDetailTest, TheHandOverOfTheStatisticsRunsTheRowWithTheTotalsOfEachGroup) {
    book();
    AdvanceStatisticsConditions s;
    s.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
    s.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
    s.perCurrency = false;
    report_ = std::make_unique<AdvanceDetailReport>(ctx(), ReceiptSide::Receipt);
    report_->show();
    ASSERT_TRUE(report_->takeHandOver(AdvanceHandOverText(ReceiptSide::Receipt, s, {"C001", "", ""})));
    EXPECT_EQ(report_->conditions.rangeFrom, "C001");
    EXPECT_EQ(report_->conditions.from, s.from) << "the dates as this window writes them";
    ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
    MMemTable& t = report_->frame().mainTable();
    const QString total = report_->text(10162);
    // C001's lines, then the member C004's, each group closed by its own totals.
    EXPECT_EQ(column(t, "CUS_DW"), (QStringList{"", "", "", "", "", "C004", ""}));
    EXPECT_EQ(column(t, "IRP_ID").mid(4, 1), QStringList{total});
    EXPECT_EQ(column(t, "AMTN"), (QStringList{"100", "", "", "", "100", "12", "12"}));
    EXPECT_EQ(column(t, "AMTN_CLS"), (QStringList{"", "20", "-5", "30", "45", "", "0"}));
    EXPECT_FALSE(report_->drill().pending) << "the hand-over was for that run only";
    EXPECT_EQ(report_->frame().columnSums().value("AMTN"), Decimal(112)) << "the total rows are not summed again";

    // By salesman, in dollars: the row's salesman and party.
    s.type = 1;
    s.perCurrency = true;
    ASSERT_TRUE(report_->takeHandOver(AdvanceHandOverText(ReceiptSide::Receipt, s, {"C004", "SM2", "USD"})));
    ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(column(t, "RP_NO"), (QStringList{"Y11", ""}));
    EXPECT_EQ(column(t, "AMT"), (QStringList{"2", "2"}));

    // The payable text, blanks after some commas: the supplier's advances only.
    AdvanceDetailReport payable(ctx(), ReceiptSide::Payment);
    payable.show();
    s.type = 0;
    s.perCurrency = false;
    const QString text = AdvanceHandOverText(ReceiptSide::Payment, s, {"V001", "", ""});
    ASSERT_TRUE(text.contains(", V001")) << text.toStdString();
    ASSERT_TRUE(payable.takeHandOver(text));
    EXPECT_EQ(payable.conditions.lineKind, 2);
    ASSERT_EQ(payable.frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(column(payable.frame().mainTable(), "RP_NO"), (QStringList{"P01", ""}));
    EXPECT_FALSE(report_->takeHandOver("no,dates,9,")) << "a text of no type";
}

TEST_F(AdvanceDetailTest, ADoubleClickOpensTheBillOfTheColumn) {
    book();
    struct Case {
        ReceiptSide side;
        const char* number;  // of the row's RP_NO or CLS_NO
        const char* field;
        const char* kind;
    } cases[] = {
        {ReceiptSide::Receipt, "Y03", "RP_NO", "RT"},  {ReceiptSide::Receipt, "Y03", "CHK_NO", "CK"},
        {ReceiptSide::Receipt, "Y08", "RP_NO", "DR"},  {ReceiptSide::Receipt, "K01", "CLS_NO", "CR"},
        {ReceiptSide::Receipt, "Z01", "CLS_NO", "PT"}, {ReceiptSide::Receipt, "Y09", "CLS_NO", "RT"},
        {ReceiptSide::Payment, "P01", "RP_NO", "PT"},  {ReceiptSide::Payment, "R09", "CLS_NO", "RT"},
        {ReceiptSide::Payment, "P02", "CLS_NO", "PT"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.number) + " " + k.field);
        MMemTable& t = run(k.side, [](AdvanceDetailConditions& c) { c.type = 2; });
        bool found = false;
        for (int r = 0; r < t.recordCount() && !found; ++r) {
            t.setRecNo(r);
            found = t.asString("RP_NO") == k.number || t.asString("CLS_NO") == k.number;
        }
        ASSERT_TRUE(found);
        const auto target = report_->drillTarget(k.field);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->first, k.kind);
    }
    EXPECT_FALSE(report_->drillTarget("VOH_NO")) << "no voucher, nothing to open";
}
