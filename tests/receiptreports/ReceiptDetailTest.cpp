// The receipt and payment detail lists on real databases: the rows of a line in the order of the
// chosen kinds, the bills its write-offs took, the notes of the right side, the summary's fixed
// widths, the kinds' list, the settings text, the totals against the stored lines, and each
// switch of the condition dialog against stored rows on both engines.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "Language.h"
#include "ReceiptReportsFixture.h"
#include "StoredRows.h"
#include "receiptreports/ReceiptDetail.h"

using namespace qen;
using namespace qen::test;

namespace {

class ReceiptDetailTest : public ReceiptReportsTest {
protected:
    // Each call replaces the report and destroys the one before, so finish with a returned table
    // before calling again. The changes passed in are applied after the March period is set and
    // may override it, and a failed run shows the frame's last error.
    MMemTable& run(ReceiptSide side, const std::function<void(ReceiptDetailConditions&)>& set = {}) {
        report_ = std::make_unique<ReceiptDetailReport>(ctx(), side);
        report_->conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        report_->conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        if (set) set(report_->conditions);
        report_->frame().FirstRows = 0;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return report_->frame().mainTable();
    }
    std::unique_ptr<ReceiptDetailReport> report_;
};

}  // namespace

TEST_F(ReceiptDetailTest, ALineGivesOneRowPerChosenKindInTheKindsOrderAndItsFirstRowNamesTheBills) {
    customer("C001", "North");
    // The first argument tells the books of notes apart: 0 for received and 1 for issued ones. N1
    // exists in both with different due dates, so reading the wrong side shows up in END_DD.
    note("0", "N1", QDate(2026, 5, 1), "0");
    note("0", "N3", QDate(2026, 6, 1), "6");
    note("1", "N1", QDate(2027, 1, 1), "D");  // an issued note of the same number
    line("1", "R001", 1, kMarch3, "C001",
         {{"AMTN_BC", money("100")}, {"AMTN_BB", money("0")}, {"AMTN_CHK1", money("50")}, {"CHK1_NO", "N1"},
          {"AMTN_CHK3", money("30")}, {"CHK3_NO", "N3"}, {"AMTN_OTHER", money("0")}});
    // Two write-off lines against two items of one bill.
    item("1", "A1", "C001", "SA", "S0001", "INV1");
    item("1", "A2", "C001", "SA", "S0001", "INV2");
    writeOff("1", "R001", 1, 1, "A1", "60");
    writeOff("1", "R001", 1, 2, "A2", "40");

    // Kind 1 gives the cash of 100, kind 2 gives nothing because the bank amount is zero, and kind
    // 3 gives a row for each note with an amount, N1 with 50 and N3 with 30. So one kind can give
    // several rows or none.
    MMemTable& t = run(ReceiptSide::Receipt, [](ReceiptDetailConditions& c) { c.kinds = "1;2;3"; });
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(column(t, "AMTN"), (QStringList{"100", "50", "30"}));
    EXPECT_EQ(column(t, "AMTN_TYPE"), (QStringList{"现金", "票据", "票据"}));
    EXPECT_EQ(column(t, "Chk_No"), (QStringList{"", "N1", "N3"}));
    // The cash row has no note and so no due date to compare; the check starts at the second row.
    EXPECT_EQ(column(t, "END_DD").mid(1), (QStringList{day(QDate(2026, 5, 1)).toString(), day(QDate(2026, 6, 1)).toString()}))
        << "the received notes' due dates";
    // The status is shown as a text of the form: status 0 of N1 is string 10150 and status 6 of N3
    // is string 10156.
    EXPECT_EQ(column(t, "CHK_STS"), (QStringList{"", LoadFormStr(ctx(), "QENAE", 10150), LoadFormStr(ctx(), "QENAE", 10156)}));
    EXPECT_EQ(column(t, "BodyBIL"), (QStringList{"SA&S0001", "", ""})) << "one item for the bill, on the first row only";
    EXPECT_EQ(column(t, "INV_NO"), (QStringList{"INV1;INV2", "", ""})) << "both invoices";
    EXPECT_EQ(column(t, "CUS_SNM"), (QStringList{"North", "North", "North"}));

    // Other accounts before cash when chosen first; a negative amount gives a row, zero none.
    company().exec(Sql("UPDATE TF_QEN SET AMTN_BB = -5, AMTN_OTHER = 7"));
    // The line's own other-account amount is 7, and so are its two detail lines, 4 and 3. The
    // second has no bill-currency amount, which must not lose its 3.
    company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN, AMT) VALUES ('1', 'R001', 1, 1, 4, 4), ('1', 'R001', 1, 2, 3, NULL)"));
    MMemTable& u = run(ReceiptSide::Receipt, [](ReceiptDetailConditions& c) { c.kinds = "6;1;2"; });
    EXPECT_EQ(column(u, "AMTN"), (QStringList{"7", "100", "-5"})) << "the other accounts are the sum of their lines";
    // The bills belong to the first row given out, whatever its kind: here that is the
    // other-accounts row, since kind 6 was chosen first.
    EXPECT_EQ(column(u, "BodyBIL"), (QStringList{"SA&S0001", "", ""}));

    // The payment list reads the issued note of the number.
    line("2", "P001", 1, kMarch3, "C001", {{"AMTN_CHK1", money("20")}, {"CHK1_NO", "N1"}});
    // N1 was also received, due in May 2026 with status 0. The payment side must find the issued
    // one instead, due in January 2027 with status D, and take its text from the payment form.
    MMemTable& p = run(ReceiptSide::Payment, [](ReceiptDetailConditions& c) { c.kinds = "3"; });
    ASSERT_EQ(p.recordCount(), 1);
    EXPECT_EQ(column(p, "END_DD"), QStringList{day(QDate(2027, 1, 1)).toString()});
    EXPECT_EQ(column(p, "CHK_STS"), QStringList{LoadFormStr(ctx(), "QENBE", 10163)});
}

TEST_F(ReceiptDetailTest, AMultiPartyLineNamesTheBillsOfItsBatchWriteOff) {
    item("1", "A1", "C001", "SA", "S0001", "INV1");
    item("1", "A2", "C002", "SB", "S0002", "");
    // Batch K01 writes off A1 and A2, which lead to two bills of different kinds. Only the first
    // line of R002 below names this batch.
    company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, AMTN_CLS) VALUES "
                       "('1', 'K01', 1, '1', '2', 'A1', 10), ('1', 'K01', 2, '1', '2', 'A2', 10)"));
    line("1", "R002", 1, kMarch9, "C001", {{"AMTN_BC", money("20")}, {"ISMULTCUS", "T"}, {"CLS_NO", "K01"}});
    line("1", "R002", 2, kMarch9, "C002", {{"AMTN_BC", money("5")}, {"ISMULTCUS", "T"}});
    // If the line's own write-offs were read, it would name SB&S0002 alone instead of both bills.
    writeOff("1", "R002", 1, 1, "A2", "10");  // not what a multi-party line reads
    MMemTable& t = run(ReceiptSide::Receipt, [](ReceiptDetailConditions& c) { c.type = 2; });
    EXPECT_EQ(column(t, "BodyBIL"), (QStringList{"SA&S0001;SB&S0002", ""})) << "no batch write-off, no bills";
    // A2 has no invoice number, so INV1 stands alone, without a trailing separator.
    EXPECT_EQ(column(t, "INV_NO"), (QStringList{"INV1", ""}));
    // The drill-down works on the table's current record, so the row has to be chosen before
    // asking for a target.
    t.setRecNo(0);
    const auto pick = report_->drillTarget("BodyBIL");
    ASSERT_TRUE(pick);
    // Two bills in one cell give a list of choices in the order of the cell, whereas the receipt
    // number leads straight to a target with a kind.
    EXPECT_EQ(pick->choices, (QStringList{"SA&S0001", "SB&S0002"}));
    const auto receipt = report_->drillTarget("RP_NO");
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->kind, "DR");
    EXPECT_FALSE(report_->drillTarget("VOH_NO")) << "no voucher, nothing to open";
}

TEST(AmountKinds, AListIsDigitsOneToSixEachOnce) {
    // No value means a refused list, which differs from the empty list that an empty text gives.
    // Blanks around a digit and empty entries between separators are skipped, and the order is
    // kept, so 6 before 1 stays that way. An entry is read whole: 12 is out of range and not the
    // kinds 1 and 2.
    struct Case {
        const char* text;
        std::optional<QVector<int>> kinds;
    } cases[] = {
        {"1;2;3", QVector<int>{1, 2, 3}}, {" 6 ; 1", QVector<int>{6, 1}}, {"", QVector<int>{}}, {"1;;2", QVector<int>{1, 2}},
        {"1;1", std::nullopt},           {"7", std::nullopt},           {"12", std::nullopt}, {"0;1", std::nullopt},
        {"a", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AmountKindsOf(c.text), c.kinds) << c.text;
}

TEST(ReceiptSummary, EntriesArePaddedToTwentyFourBytes) {
    // Builds the six totals from names and amounts. A null amount leaves the total unset, which is
    // how a kind that was not chosen reaches the summary; that is not the same as a total of zero.
    const auto kinds = [](std::initializer_list<std::pair<const char*, const char*>> given) {
        std::array<KindTotal, 6> k;
        int i = 0;
        for (const auto& [name, total] : given) {
            k[i].name = QString::fromUtf8(name);
            if (total) k[i].total = Decimal::fromString(total);
            ++i;
        }
        return k;
    };
    // The function under test takes a plain array of six, so the totals are copied into one first.
    const auto lines = [](const std::array<KindTotal, 6>& k) {
        KindTotal a[6];
        std::copy(k.begin(), k.end(), a);
        return ReceiptSummaryLines(a);
    };
    // Only cash and bank: the notes' place is blank and the second line of kinds all blanks.
    const QStringList onlyTwo = lines(kinds({{"Cash", "1500"}, {"Bank", "20.5"}, {"Notes", nullptr}, {"Adv", nullptr}, {"Off", nullptr}, {"Oth", nullptr}}));
    ASSERT_EQ(onlyTwo.size(), 4);
    EXPECT_EQ(onlyTwo[0], QString(70, '='));
    // The first entry has four blanks between name and colon: Cash, the blanks, the colon and 1500
    // make 13 bytes, so 11 blanks fill it to 24. Bank:20.5 has 9 and gets 15. The place of the
    // notes is 24 blanks.
    EXPECT_EQ(onlyTwo[1], QString("Cash    :1500") + QString(11, ' ') + "Bank:20.5" + QString(15, ' ') + QString(24, ' '));
    // Three blank places of 24 make 72, two more than the 70 signs of the rule above.
    EXPECT_EQ(onlyTwo[2], QString(72, ' '));
    // An entry of 24 bytes or more is followed at once by the next; a Chinese character counts two.
    const QStringList wide = lines(kinds({{"CashCashCashCashCash", "12"}, {"银行", "3"}, {"N", nullptr}, {"A", nullptr}, {"O", nullptr}, {"X", nullptr}}));
    // The first entry takes 20 + 4 + 1 + 2 = 27 bytes and gets no padding. The two Chinese
    // characters count 4, with colon and digit 6, so 18 blanks follow. Counting characters instead
    // would give 20 and shift the columns.
    EXPECT_EQ(wide[1], QString("CashCashCashCashCash    :12") + QString::fromUtf8("银行:3") + QString(18, ' ') + QString(24, ' '));
}

TEST(ReceiptDetailSettings, TheTextRoundTripsAndAShortTextTakesTheDefaults) {
    ReceiptDetailConditions c;
    c.type = 4;
    c.approval = 1;
    c.departments = "D01;D02";
    c.departmentMode = 1;
    c.kinds = "1;3";
    c.lineKind = 2;
    c.includeSubordinates = false;
    c.currency = "U,SD";
    // The fields are type, approval, department, department mode, kinds, line kind, subordinates
    // and currency. The kinds keep their semicolons inside one field, and the currency must stay
    // last because its own comma would otherwise split it.
    EXPECT_EQ(ReceiptDetailSettingsText(c), "4,1,D01,1,1;3,2,0,U,SD") << "one department in the tree mode";
    ReceiptDetailConditions back;
    ReadReceiptDetailSettings(ReceiptDetailSettingsText(c), 4, "1;2;3;6", back);
    EXPECT_EQ(back.approval, 1);
    EXPECT_EQ(back.departments, "D01");
    EXPECT_EQ(back.kinds, "1;3");
    EXPECT_EQ(back.lineKind, 2);
    EXPECT_FALSE(back.includeSubordinates);
    EXPECT_EQ(back.currency, "U,SD") << "the currency is the rest of the text";
    // The target is reused on purpose: it still holds the values read above, so the checks below
    // can tell a field that is reset from one left alone. Kinds go from 1;3 to the default passed
    // in and the line kind from 2 to 0, while approval 1 stays.
    ReadReceiptDetailSettings("3", 3, "1;2;3;6", back);
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.departments, "0000");
    EXPECT_EQ(back.departmentMode, 1);
    EXPECT_EQ(back.kinds, "1;2;3;6");
    EXPECT_EQ(back.lineKind, 0);
    EXPECT_TRUE(back.includeSubordinates);
    EXPECT_EQ(back.approval, 1) << "the approval and the currency keep their values";
    EXPECT_EQ(back.currency, "U,SD");
}

namespace {
// Receipts and payments that make every switch matter: two customers, one a member of a group,
// salesmen, approved and unapproved lines, an advance, batches, middle categories, a dollar line,
// departments inside and outside a tree, a line of another month.
void switchBook(ReceiptReportsTest& t, const std::function<void(const char*, const char*, int, const QDate&, const char*,
                                                                  const QList<std::pair<const char*, QVariant>>&, const char*, const char*)>& line) {
    // Both sides get the same lines under the same numbers, so a report that mixed them up would
    // show doubled rows.
    for (const char* side : {"1", "2"}) {
        line(side, "X01", 1, kMarch3, "C001", {{"AMTN_BC", money("100")}, {"AMTN_BB", money("40")}, {"CHK_MAN", "U1"}, {"BAT_NO", "B1"}, {"IDX_NO", "I1"}}, "0000", "SM1");
        // The second line of X01 differs from the first in customer, approver and advance mark, so
        // a condition on any of these has to split one receipt by its lines.
        line(side, "X01", 2, kMarch3, "C002", {{"AMTN_CHK1", money("30")}, {"CHK1_NO", "N1"}, {"IRP_ID", "T"}, {"CHK_MAN", "U2"}}, "0000", "SM1");
        // The dollar line: 12.5 at a rate of 7 is 1.79 in the bill currency, rounded to two
        // places.
        line(side, "X02", 1, kMarch9, "C003", {{"AMTN_BC", money("12.5")}, {"CUR_ID", "USD"}, {"EXC_RTO", money("7")}, {"AMT_BC", money("1.79")},
                                              {"IDX_NO", "I2"}, {"BAT_NO", "B2"}}, "D1", "SM2");
        // Has no salesman, approver or batch, and a negative amount among its kinds, which must
        // still give a row.
        line(side, "X03", 1, kMarch20, "C001", {{"AMTN_IRP", money("8")}, {"AMTN_ARP", money("-3")}, {"AMTN_OTHER", money("6")}}, "D2", "");
        // Lies in February, outside the period, and its 999 would stand out at once in any row or
        // total.
        line(side, "X04", 1, kFebruary, "C001", {{"AMTN_BC", money("999")}}, "0000", "SM1");
    }
    (void)t;
}
}  // namespace

TEST_F(ReceiptDetailTest, EachSwitchGivesTheStoredRows) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D1', 'Sales'), ('D2', 'Other')"));
    // D1 is in the tree of 0000 and D2 is not, so the listed department, its tree and the whole
    // company each give different rows.
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D1')"));
    // C003 becomes a member of C001; the two cases with the range C001 differ only in whether it
    // is left out.
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C001', 'C003')"));
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME) VALUES ('USD', ?, 'Dollar')", {day(kFebruary)}));
    for (const auto& [no, snm] : {std::pair{"C001", "North"}, {"C002", "South"}, {"C003", "East"}}) customer(no, snm);
    note("0", "N1", QDate(2026, 5, 1), "0");
    note("1", "N1", QDate(2026, 7, 1), "D");
    switchBook(*this, [this](auto... a) { line(a...); });
    // Other accounts are summed from these lines, so the 6 in X03 needs its line here on both
    // sides.
    for (const char* side : {"1", "2"}) company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN, AMT) VALUES (?, 'X03', 1, 1, 6, 6)", {side}));

    // The name of a case is also the key of its stored rows, so renaming one means renaming the
    // other.
    struct Case {
        const char* name;
        ReceiptSide side;
        std::function<void(ReceiptDetailConditions&)> set;
    };
    const auto type = [](int t) { return [t](ReceiptDetailConditions& c) { c.type = t; }; };
    using S = ReceiptSide;
    const Case cases[] = {
        {"receipt-detail-by-customer", S::Receipt, type(0)},
        {"receipt-detail-by-customer-range", S::Receipt, [](ReceiptDetailConditions& c) { c.rangeFrom = "C001"; c.rangeTo = "C001"; }},
        {"receipt-detail-by-customer-range-alone", S::Receipt,
         [](ReceiptDetailConditions& c) { c.rangeFrom = "C001"; c.rangeTo = "C001"; c.includeSubordinates = false; }},
        {"receipt-detail-by-salesman", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 1; c.list = "SM2"; }},
        {"receipt-detail-by-date", S::Receipt, type(2)},
        {"receipt-detail-by-kind", S::Receipt, type(3)},
        {"receipt-detail-by-approver", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 4; c.approval = 1; c.list = "U2"; }},
        {"receipt-detail-unapproved", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 4; c.approval = 2; }},
        {"receipt-detail-by-batch", S::Receipt, type(5)},
        {"receipt-detail-by-category", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 6; c.rangeTo = "I1"; }},
        {"receipt-detail-by-number", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 7; c.rangeFrom = "X02"; }},
        {"receipt-detail-advances", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 2; c.lineKind = 2; }},
        {"receipt-detail-no-advances", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 2; c.lineKind = 1; }},
        {"receipt-detail-listed-department", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 2; c.departments = "0000"; c.departmentMode = 0; }},
        {"receipt-detail-department-tree", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 2; c.departments = "0000"; c.departmentMode = 1; }},
        {"receipt-detail-dollars", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 2; c.currency = " USD "; }},
        {"receipt-detail-kinds", S::Receipt, [](ReceiptDetailConditions& c) { c.type = 2; c.kinds = "5;4;6"; c.departments = "D2"; c.departmentMode = 0; }},
        {"payment-detail-by-supplier", S::Payment, type(0)},
        {"payment-detail-by-kind", S::Payment, type(3)},
        {"payment-detail-approved", S::Payment, [](ReceiptDetailConditions& c) { c.type = 2; c.approval = 1; }},
        {"payment-detail-by-batch", S::Payment, [](ReceiptDetailConditions& c) { c.type = 5; c.rangeFrom = "B2"; }},
    };
    // Only these fields are compared with the stored rows; the bills and invoices have tests of
    // their own above.
    const QStringList fields{"CUS_UP", "CUS_DW", "RP_DD", "RP_NO", "IRP_ID", "AMTN_TYPE", "AMTN", "AMT", "Chk_No", "END_DD", "CHK_STS",
                             "SAL_NO", "DEP", "CHK_MAN", "CUR_ID", "CUR_NAME", "BAT_NO"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // All six kinds are set before the case makes its own changes, so a case can still narrow
        // or reorder them, as the one with 5;4;6 does.
        MMemTable& t = run(k.side, [&](ReceiptDetailConditions& c) {
            c.kinds = "1;2;3;4;5;6";
            k.set(c);
        });
        EXPECT_TRUE(test::MatchesStoredRows("receiptreports", k.name, t, fields));
    }
}

// The totals of the kinds against the stored lines of the period.
TEST_F(ReceiptDetailTest, TheKindTotalsAreThoseOfTheStoredLines) {
    switchBook(*this, [this](auto... a) { line(a...); });
    for (const char* side : {"1", "2"}) company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN, AMT) VALUES (?, 'X03', 1, 1, 6, 6)", {side}));
    // Here D2 is in the tree as well. The query below has no condition on departments, so the
    // report has to cover all of them for the two to agree.
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D1'), ('0000', 'D2')"));
    run(ReceiptSide::Receipt, [](ReceiptDetailConditions& c) { c.kinds = "1;2;3;4;5;6"; c.departments = "0000"; c.departmentMode = 1; });
    // The sums are taken straight from the tables, apart from the report's own query. The period
    // is half open, from March 1 up to but not including April 1, so that the last day counts in
    // full.
    const QString sums = QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM TF_QEN B JOIN MF_QEN A ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO "
                                        "WHERE B.RP_ID = '1' AND A.RP_DD >= ? AND A.RP_DD < ?")
                             .arg(ctx().dialect().sum("B.AMTN_BC"), ctx().dialect().sum("B.AMTN_BB"), ctx().dialect().sum("B.AMTN_CHK1"),
                                  ctx().dialect().sum("B.AMTN_IRP"), ctx().dialect().sum("B.AMTN_ARP"));
    QSqlQuery q = Database::exec(company().orv(), Sql(sums, {day(QDate(2026, 3, 1)), day(QDate(2026, 4, 1))}));
    ASSERT_TRUE(q.next());
    QHash<int, Decimal> got;
    // Gathered by kind number, so the checks do not depend on the order in which the report gives
    // its totals.
    for (const auto& [kind, total] : report_->kindTotals()) got[kind] = total;
    // Cash is 100 from X01 and 12.5 from X02, together 112.5, the figure the first summary line
    // must show below.
    EXPECT_EQ(got[1], Decimal::fromVariant(q.value(0)));
    EXPECT_EQ(got[2], Decimal::fromVariant(q.value(1)));
    // The first note amount is enough for kind 3, because the book fills no other note of a line.
    EXPECT_EQ(got[3], Decimal::fromVariant(q.value(2)));
    EXPECT_EQ(got[4], Decimal::fromVariant(q.value(3)));
    EXPECT_EQ(got[5], Decimal::fromVariant(q.value(4)));
    // Compared with a fixed 6, the one other-account line of X03, since the query above does not
    // read that table.
    EXPECT_EQ(got[6], Decimal::fromString("6"));
    const QStringList summary = report_->frame().PrintExtras.footerLines;
    ASSERT_GE(summary.size(), 4);
    EXPECT_TRUE(summary[1].startsWith(report_->kindName(1) + "    :112.5")) << summary[1].toStdString();
}
