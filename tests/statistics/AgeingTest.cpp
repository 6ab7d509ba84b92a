// The receivable and payable ageing on real databases: buckets and captions, the dialog's checks,
// what clears an item, roll-up and departments, settings per user and type, and what a failed
// or cancelled run leaves.
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "StatisticsFixture.h"
#include "TestCompany.h"
#include "statistics/Ageing.h"

using namespace qen;

namespace {

// Checks the ageing from its free functions up to whole runs on a company database. The bucket,
// dialog-check and settings-text functions are called directly; the other tests go through a
// report or its frame, mostly by storing items with add(), running the report with run() and
// reading amounts back with cell(). run() keeps only the latest report, so cell() and later reads
// of the frame see the last run. The base date is fixed here and due dates are counted from it, so
// the expected buckets do not depend on the day the tests run.
const QDate kBase(2026, 11, 30);

QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
QVariant money(const char* v) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v))); }

// One row of MF_ARP. Only side, number, customer, due date and local amount have to be given; an
// empty text or a null `amt` is stored by add() as NULL.
struct Item {
    QString side, no, cus;
    QDate pay;  // null: undated
    const char* amtn;
    QString cur = {};
    const char* amt = nullptr;
    QString dep = {};
    QString sal = {};
    // Earlier than every cut-off the tests run with, so the cut-off leaves out only an item whose
    // test gives it a later date.
    QDate bil = QDate(2026, 1, 5);
};

class AgeingTest : public test::CompanyTest {
protected:
    // The opening flag OPN_ID is fixed at '2', so a clearing line meant for an item added here
    // names '2' or leaves its own flag empty.
    void add(const Item& i) {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_DD, PAY_DD, CUR_ID, AMT, AMTN, DEP, SAL_NO) "
                           "VALUES (?, '2', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {i.side, i.no, i.cus, day(i.bil), i.pay.isValid() ? day(i.pay) : QVariant(), i.cur.isEmpty() ? QVariant() : i.cur,
                            i.amt ? money(i.amt) : QVariant(), money(i.amtn), i.dep.isEmpty() ? QVariant() : i.dep,
                            i.sal.isEmpty() ? QVariant() : i.sal}));
    }
    void customer(const QString& no, const QString& snm) {
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES (?, '3', ?, ?)", {no, snm + " Ltd", snm}));
    }
    // Runs the ageing of `side` with the conditions; the report stays for the checks.
    AgeingReport& run(AgeingConditions c, AgeingReport::Side side = AgeingReport::Side::Receivable) {
        // The previous report is destroyed here, so a reference returned by an earlier run() must
        // not be used after the next one.
        report_ = std::make_unique<AgeingReport>(ctx(), side);
        report_->conditions = c;
        if (!c.baseDate.isValid()) report_->conditions.baseDate = kBase;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    // The value of a result column in the row of a customer (and currency); nothing without a row.
    std::optional<QString> cell(const QString& cus, const QString& field, const QString& cur = {}) {
        MMemTable& t = report_->frame().mainTable();
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.rowValue(r, t.fieldIndex("CUS_NO")).toString() == cus &&
                (cur.isEmpty() || t.rowValue(r, t.fieldIndex("CUR_ID")).toString() == cur)) {
                const QVariant v = t.rowValue(r, t.fieldIndex(field));
                // A null amount gives empty text, which is still a value; only a missing row gives
                // nullopt. EXPECT_FALSE(cell(...)) therefore checks that the customer is not
                // listed at all.
                return v.isNull() ? QString() : Decimal::fromVariant(v).toString();
            }
        return std::nullopt;
    }
    std::unique_ptr<AgeingReport> report_;
};

}  // namespace

// Lengths add up to upper bounds and each bucket starts one day after the one before ends, so four
// lengths of 30 give 0..30, 31..60, 61..90, 91..120 and an open bucket from 121.
TEST(AgeingBuckets, BoundsAndTheBucketOfAnAge) {
    const QVector<AgeingBucket> b = AgeingBuckets({30, 30, 30, 30});
    ASSERT_EQ(b.size(), 5);
    const int bounds[][2] = {{0, 30}, {31, 60}, {61, 90}, {91, 120}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[i].lo, bounds[i][0]) << i;
        EXPECT_EQ(b[i].hi, bounds[i][1]) << i;
    }
    EXPECT_EQ(b[4].lo, 121);
    EXPECT_FALSE(b[4].hi.has_value()) << "the last bucket is open-ended";
    const struct {
        int age, bucket;
    } ages[] = {{0, 0}, {30, 0}, {31, 1}, {120, 3}, {121, 4}, {10000, 4}};
    for (const auto& a : ages) EXPECT_EQ(BucketOf(b, a.age), a.bucket) << a.age;

    const QVector<AgeingBucket> one = AgeingBuckets({45});
    EXPECT_EQ(one[0].hi, 45);
    EXPECT_EQ(one[1].lo, 46);
    EXPECT_EQ(AgeingBuckets({0, 30})[0].hi, 0) << "a first length of 0 gives bucket 0..0";
}

// `position` is the one-based place of the bad length, as 3 for 30;30;x;30, and is 0 when the
// number of lengths does not match the count. An empty list is accepted, because the dialog then
// fills in its own lengths.
TEST(AgeingChecks, TheDialogRefusesWrongCountsAndLengths) {
    const struct {
        const char *days, *count;
        int message, position;
    } cases[] = {
        {"30;30;x;30", "4", 19002, 3}, {"30;30;30;x", "4", 19002, 4}, {"30;30;30", "4", 19003, 0},
        {"30;-5;30;30", "4", 19002, 2}, {"30;30;30;30", "4", 0, 0},  {"", "4", 0, 0},
        {"45", "1", 0, 0},             {"30;30", "x", 19003, 0},
    };
    for (const auto& c : cases) {
        const AgeingCheck k = CheckIntervalDays(c.days, c.count);
        EXPECT_EQ(k.message, c.message) << c.days;
        EXPECT_EQ(k.position, c.position) << c.days;
    }
    // One to twelve intervals are accepted, and so is a blank count.
    for (const char* bad : {"0", "13", "x", "-1"}) EXPECT_EQ(CheckIntervalCount(bad).message, 19001) << bad;
    for (const char* good : {"", "1", "12"}) EXPECT_EQ(CheckIntervalCount(good).message, 0) << good;
}

TEST(AgeingSettings, TheTextRoundTripsAndFallsBackToTheDefaults) {
    AgeingConditions c;
    c.departments = "D1";
    c.departmentMode = 0;
    c.overdue = 1;
    c.count = 2;
    c.days = "15;45";
    c.includeSubordinates = false;
    c.currency = "USD";
    c.cutOff = "2026/10/31";
    // The fields in order are type, departments, department mode, aged side, count, lengths,
    // subordinates, currency and cut-off. The lengths are separated by semicolons, so the list
    // stays one field of the comma-separated text.
    const QString text = AgeingSettingsText(c);
    EXPECT_EQ(text, "0,D1,0,1,2,15;45,0,USD,2026/10/31");
    AgeingConditions back;
    // The type comes from the argument and not from the text: a text that starts with 0, read for
    // type 1, is written back starting with 1.
    ReadAgeingSettings(text, 1, back);
    EXPECT_EQ(AgeingSettingsText(back), "1,D1,0,1,2,15;45,0,USD,2026/10/31");

    // A text with too few fields gives all the defaults. When the count and the lengths do not fit
    // together, or a length is negative, just those two go back to four times 30, and the
    // department D2 is kept.
    const struct {
        const char* text;
        const char* expected;
    } fallbacks[] = {
        {"", "0,0000,1,0,4,30;30;30;30,1,,"},
        {"1", "0,0000,1,0,4,30;30;30;30,1,,"},
        {"0,D2,1,0,5,30;30;30,1,,", "0,D2,1,0,4,30;30;30;30,1,,"},  // five intervals with three lengths
        {"0,D2,1,0,3,30;-1;30,1,,", "0,D2,1,0,4,30;30;30;30,1,,"},
    };
    for (const auto& f : fallbacks) {
        AgeingConditions d;
        ReadAgeingSettings(f.text, 0, d);
        EXPECT_EQ(AgeingSettingsText(d), f.expected) << f.text;
    }
}

TEST_F(AgeingTest, BucketCaptionsFollowTheLengthsAndTheAgedSide) {
    AgeingReport r(ctx(), AgeingReport::Side::Receivable);
    const QString days = LoadFormStr(ctx(), "QENAI", 10070);
    // The first caption starts at 01, not 0, and the last one shows the upper bound of the bucket
    // before it, 120, although the last bucket begins at 121.
    EXPECT_EQ(r.bucketCaptions(), (QStringList{"01=>30" + days, "31=>60" + days, "61=>90" + days, "91=>120" + days,
                                               "120" + LoadFormStr(ctx(), "QENAI", 10071)}));
    r.conditions.overdue = 1;
    r.conditions.count = 1;
    r.conditions.days = "45";
    EXPECT_EQ(r.bucketCaptions(), (QStringList{"01=>45" + days, "45" + LoadFormStr(ctx(), "QENAI", 10072)}));
    // show() builds the columns from the conditions set so far, so the two buckets of one interval
    // give AMT1 but no AMTN2.
    r.show();
    EXPECT_TRUE(r.frame().mainTable().hasField("AMT1"));
    EXPECT_FALSE(r.frame().mainTable().hasField("AMTN2"));
    EXPECT_EQ(r.frame().mainTable().fieldDefs()[r.frame().mainTable().fieldIndex("AMTN")].displayLabel,
              LoadFormStr(ctx(), "QENAI", 10073));
}

// The age is the number of days from the base date to the due date. Due on the base date is age 0
// and lands in the first bucket; an item past due or undated goes to the unaged column AMTN.
TEST_F(AgeingTest, NotYetDueItemsLandInTheBucketOfTheirDaysUntilDue) {
    const struct {
        const char* cus;
        int dueInDays;  // from the base date; 99999: undated
        const char* field;
    } cases[] = {
        {"C01", 0, "AMTN0"},    {"C02", -1, "AMTN"},   {"C03", 99999, "AMTN"}, {"C04", 30, "AMTN0"},
        {"C05", 31, "AMTN1"},   {"C06", 120, "AMTN3"}, {"C07", 121, "AMTN4"},  {"C08", 10000, "AMTN4"},
    };
    for (const auto& c : cases)
        add({"1", QString::fromLatin1(c.cus), QString::fromLatin1(c.cus),
             c.dueInDays == 99999 ? QDate() : kBase.addDays(c.dueInDays), "100.25"});
    add({"2", "P1", "C01", kBase, "999"});  // a payable is never listed on the receivable side
    run({});
    for (const auto& c : cases) {
        EXPECT_EQ(cell(c.cus, c.field), "100.25") << c.cus << " " << c.field;
        EXPECT_EQ(cell(c.cus, "AMTN_SUM"), "100.25") << c.cus;
    }
    // Graph row 0 is the unaged amount of C02 and C03, and row 5 the last bucket with C07 and C08,
    // each 2 x 100.25 = 200.5. Column 2 holds the amount.
    const MMemTable& g = report_->frame().graphTable();
    ASSERT_EQ(g.recordCount(), 6) << "the unaged amount and five buckets";
    EXPECT_EQ(Decimal::fromVariant(g.rowValue(0, 2)).toString(), "200.5");
    EXPECT_EQ(Decimal::fromVariant(g.rowValue(5, 2)).toString(), "200.5") << "121 and 10000 days in the last bucket";
}

// The age counts from the due date to the base date and starts at 1. An item due on the base date
// is therefore unaged here, while it is in the first bucket when days until due are aged.
TEST_F(AgeingTest, OverdueItemsAgeByDaysPastDueAndUndatedOnesStayUnaged) {
    add({"2", "P1", "V01", kBase, "10"});
    add({"2", "P2", "V02", kBase.addDays(-1), "20"});
    add({"2", "P3", "V03", QDate(), "30"});
    add({"2", "P4", "V04", kBase.addDays(-121), "40"});
    AgeingConditions c;
    c.overdue = 1;
    run(c, AgeingReport::Side::Payable);
    EXPECT_EQ(cell("V01", "AMTN"), "10") << "due on the base date: not overdue";
    EXPECT_EQ(cell("V02", "AMTN0"), "20") << "one day overdue";
    EXPECT_EQ(cell("V03", "AMTN"), "30") << "an undated item is not aged";
    EXPECT_EQ(cell("V04", "AMTN4"), "40");
}

// The receivable of 1000 loses 300 on 1 October, 200 on 31 October and 100 on 1 November. The
// cut-off day itself counts: without a cut-off 400 is left, with 31 October 500, with 30 October
// 700. The foreign amount runs alike, 32 - 9.6 - 6.4 - 3.2 = 12.8.
TEST_F(AgeingTest, WriteOffsOffsetsAndBatchLinesOfTheItemClearItUpToTheCutOff) {
    add({"1", "A1", "C01", kBase.addDays(10), "1000", "USD", "32"});
    add({"2", "A1", "C01", kBase.addDays(10), "5000"});  // the same number on the other side
    company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS, AMT_CLS) VALUES "
                       "('1', 'R1', 1, 1, 'A1', '2', ?, 300, 9.6), ('2', 'R2', 1, 1, 'A1', '2', ?, 4000, NULL)",
                       {day(QDate(2026, 10, 1)), day(QDate(2026, 10, 1))}));
    // In TF_QEN2 the item is on the side opposite to RP_ID: this line has '2' and clears a
    // receivable. TC_QEN carries the item's own side in RP_ID, and TF_CLS in ARP_ID.
    company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, RP_DD, AMTN_CLS, AMT_CLS) VALUES "
                       "('2', 'P1', 1, 'A1', '2', ?, 200, 6.4)",
                       {day(QDate(2026, 10, 31))}));
    company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS, AMT_CLS) VALUES "
                       "('1', 'B1', 1, '1', '2', 'A1', ?, 100, 3.2)",
                       {day(QDate(2026, 11, 1))}));
    const struct {
        const char* cutOff;
        const char *amtn, *amt;
    } cases[] = {{"", "400", "12.8"}, {"2026/10/31", "500", "16"}, {"2026/10/30", "700", "22.4"}};
    for (const auto& k : cases) {
        AgeingConditions c;
        c.cutOff = k.cutOff;
        run(c);
        EXPECT_EQ(cell("C01", "AMTN0"), k.amtn) << k.cutOff;
        EXPECT_EQ(cell("C01", "AMT0"), k.amt) << k.cutOff;
        EXPECT_EQ(cell("C01", "AMT_SUM"), k.amt) << k.cutOff;
    }
}

// A line whose opening flag is empty (empty text or NULL) clears the item of its side and number.
TEST_F(AgeingTest, ALineWithAnEmptyOpeningFlagClearsTheItemOfItsSideAndNumber) {
    // Both sides get an item A1, and every amount of side 2 is twice that of side 1, so a line
    // that cleared the wrong side would change the results: 1000 - 300 - 200 - 100 = 400 and 2000
    // - 600 - 400 - 200 = 800.
    for (const char* side : {"1", "2"}) {
        const QString s = QString::fromLatin1(side), other = s == "1" ? "2" : "1";
        add({s, "A1", "C01", kBase.addDays(10), s == "1" ? "1000" : "2000", "USD", s == "1" ? "32" : "64"});
        const Decimal unit(s.toInt());
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS, AMT_CLS) VALUES "
                           "(?, 'R1', 1, 1, 'A1', '', ?, ?, ?)",
                           {s, day(QDate(2026, 10, 1)), QVariant::fromValue(Decimal(300) * unit), QVariant::fromValue(Decimal::fromString("9.6") * unit)}));
        company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, RP_DD, AMTN_CLS, AMT_CLS) VALUES "
                           "(?, 'P1', 1, 'A1', NULL, ?, ?, ?)",
                           {other, day(QDate(2026, 10, 31)), QVariant::fromValue(Decimal(200) * unit),
                            QVariant::fromValue(Decimal::fromString("6.4") * unit)}));
        company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS, AMT_CLS) VALUES "
                           "(?, 'B1', 1, ?, NULL, 'A1', ?, ?, ?)",
                           {s, s, day(QDate(2026, 11, 1)), QVariant::fromValue(Decimal(100) * unit),
                            QVariant::fromValue(Decimal::fromString("3.2") * unit)}));
    }
    // A line of no item at all clears nothing.
    company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS) VALUES "
                       "('1', 'R9', 1, 1, 'GONE', '', ?, 5)",
                       {day(QDate(2026, 10, 1))}));
    const struct {
        AgeingReport::Side side;
        const char *amtn, *amt;
    } cases[] = {{AgeingReport::Side::Receivable, "400", "12.8"}, {AgeingReport::Side::Payable, "800", "25.6"}};
    for (const auto& k : cases) {
        run({}, k.side);
        EXPECT_EQ(cell("C01", "AMTN0"), k.amtn) << int(k.side);
        EXPECT_EQ(cell("C01", "AMT_SUM"), k.amt) << int(k.side);
    }
}

TEST_F(AgeingTest, SubordinatesRollUpAndGroupsThatAddUpToZeroAreLeftOut) {
    customer("C10", "Parent");
    customer("C11", "Member");
    customer("C20", "Even");
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C10', 'C11')"));
    add({"1", "I1", "C10", kBase.addDays(5), "100"});
    add({"1", "I2", "C11", kBase.addDays(40), "50"});
    add({"1", "I3", "C20", kBase.addDays(5), "70"});
    // C20's two items fall into different columns, 70 in the first bucket and -70 in the unaged
    // one. It is the row's sum, not each column, that decides whether the row is left out.
    add({"1", "I4", "C20", kBase.addDays(-5), "-70"});
    AgeingConditions c;
    c.customerFrom = c.customerTo = "C10";
    run(c);
    EXPECT_EQ(cell("C10", "AMTN0"), "100");
    EXPECT_EQ(cell("C10", "AMTN1"), "50") << "the member's item in its parent's row";
    EXPECT_EQ(cell("C10", "AMTN_SUM"), "150");
    EXPECT_FALSE(cell("C11", "AMTN_SUM"));
    EXPECT_FALSE(cell("C20", "AMTN_SUM")) << "outside the range";
    EXPECT_EQ(report_->frame().mainTable().rowValue(0, report_->frame().mainTable().fieldIndex("CUS_SNM")).toString(), "Parent");

    run({});
    EXPECT_FALSE(cell("C20", "AMTN_SUM")) << "local amounts adding up to zero give no row";
    EXPECT_EQ(cell("C10", "AMTN_SUM"), "150");
    // c still holds the conditions of the first run, since run() works on a copy. Subordinates
    // stay switched on to show that type 1 does not roll up in spite of it.
    c.type = 1;
    c.includeSubordinates = true;
    c.customerFrom = c.customerTo = {};
    run(c);
    EXPECT_EQ(cell("C11", "AMTN_SUM"), "50") << "by salesman every customer stays itself";
}

TEST_F(AgeingTest, AllDepartmentsOrTheListedOnes) {
    // Each item has its own customer, so the number of rows is the number of items taken. "0000"
    // takes all three in either mode, including I3, which has no department. For D1 alone, mode 0
    // gives one row and mode 1 gives two.
    add({"1", "I1", "C01", kBase, "1", {}, nullptr, "D1"});
    add({"1", "I2", "C02", kBase, "2", {}, nullptr, "D2"});
    add({"1", "I3", "C03", kBase, "3"});
    const struct {
        const char* deps;
        int mode;
        int rows;
    } cases[] = {{"0000", 1, 3}, {"0000", 0, 3}, {"D1", 0, 1}, {"D1;D2", 0, 2}, {"D1", 1, 2}};
    for (const auto& k : cases) {
        AgeingConditions c;
        c.departments = k.deps;
        c.departmentMode = k.mode;
        run(c);
        EXPECT_EQ(report_->frame().mainTable().recordCount(), k.rows) << k.deps << " mode " << k.mode;
    }
}

TEST_F(AgeingTest, SettingsAreSavedAndLoadedPerUserAndType) {
    const auto saveAs = [&](const QString& user, int type, const QString& days) {
        ctx().record.UserName = user;
        AgeingReport r(ctx(), AgeingReport::Side::Receivable);
        // The type has to be chosen before the lengths are set, because selecting a type loads its
        // stored settings and would overwrite them.
        r.frame().selectType(type);
        // The count has to agree with the list, 2 for 10;20, since settings whose count and
        // lengths differ are read back as four times 30.
        r.conditions.count = int(days.split(';').size());
        r.conditions.days = days;
        r.frame().saveSettings();
    };
    saveAs("AMY", 0, "10;20");
    saveAs("AMY", 1, "7");
    saveAs("BEN", 0, "60;60;60");
    const struct {
        const char* user;
        int type;
        const char* days;
    } cases[] = {{"AMY", 0, "10;20"}, {"AMY", 1, "7"}, {"BEN", 0, "60;60;60"}, {"BEN", 1, "30;30;30;30"}};
    for (const auto& k : cases) {
        ctx().record.UserName = k.user;
        AgeingReport r(ctx(), AgeingReport::Side::Receivable);
        r.frame().selectType(k.type);
        r.frame().loadSettings();
        EXPECT_EQ(r.conditions.days, k.days) << k.user << " " << k.type;
        EXPECT_EQ(r.conditions.type, k.type);
    }
    // The user is still BEN, whose receivable type 0 has 60;60;60 stored, so the defaults here
    // show that the windows do not share settings.
    AgeingReport payable(ctx(), AgeingReport::Side::Payable);
    payable.frame().loadSettings();
    EXPECT_EQ(payable.conditions.days, "30;30;30;30") << "the other window's settings are its own";
}

TEST_F(AgeingTest, TheFrameCallsTheWindowInItsOrder) {
    TFunctionButtons f(ctx(), "QENAI");
    QStringList calls;
    f.ReportTypeCount = 2;
    // Each entry is caption, control class, an optional linked button, and the control's name
    // last. The entry without commas makes no control, which leaves three of the four.
    f.F2LabelToolFunctionID = {"1.A,Tedit,BTNX,ED_A", "2.B,TComboBox,COMBO_B", "no control", "3.C,TCheckBox,CHK_C"};
    f.LoadUserData = [&](const QString&, int t) { calls << QString("load %1").arg(t); };
    f.OnMakeTypeCaption = [&](int t) { calls << QString("caption %1").arg(t); };
    f.OnMakeSelectType = [&](int t) { calls << QString("select %1").arg(t); };
    f.F2UserInitValue = [&](DialogControl& c, const QString& n) { calls << "init " + n + " " + c.linked; };
    bool refuse = true;
    // Setting the flag refuses the dialog. The first confirm stops at COMBO_B: CHK_C is not
    // checked, and nothing is returned or saved. The second goes through all checks, then
    // F2UserCheck, and only then returns the values and saves.
    f.F2ClickF8 = [&](const QString& n, bool& r) {
        calls << "check " + n;
        r = refuse && n == "COMBO_B";
    };
    f.F2UserCheck = [&] { calls << "usercheck"; };
    f.F2ReturnUser = [&](DialogControl&, const QString& n) { calls << "return " + n; };
    f.SaveUserData = [&](QString& s) {
        calls << "save";
        s = "1,x";
    };
    f.loadSettings();
    calls << "show";
    f.selectType(1);
    ASSERT_EQ(f.openDialog().size(), 3);
    EXPECT_FALSE(f.confirmDialog());
    refuse = false;
    EXPECT_TRUE(f.confirmDialog());
    EXPECT_EQ(calls, (QStringList{"load 0", "show", "caption 1", "load 1", "select 1", "init ED_A BTNX", "init COMBO_B ", "init CHK_C ",
                                  "check ED_A", "check COMBO_B", "check ED_A", "check COMBO_B", "check CHK_C", "usercheck",
                                  "return ED_A", "return COMBO_B", "return CHK_C", "save"}));
    EXPECT_EQ(f.savedSettings(1), "1,x");
}

TEST_F(AgeingTest, TheDialogRefusesWithItsMessageAndRebuildsForANewCount) {
    ScriptedPrompter prompts;
    AgeingReport r(ctx(), AgeingReport::Side::Payable);
    r.show();
    r.frame().openDialog();
    const auto set = [&](const char* name, const QString& text) { r.frame().dialogControl(name)->text = text; };
    set("ED_DAYS", "30;30;x;30");
    EXPECT_FALSE(r.frame().confirmDialog());
    set("ED_DAYS", "30;30;30");
    EXPECT_FALSE(r.frame().confirmDialog());
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[0], LoadFormStr(ctx(), "QENAI", 19002).arg(3)) << "the receivable window's text";
    EXPECT_EQ(prompts.shown[1], LoadFormStr(ctx(), "QENAI", 19003));
    set("ED_NUM", "5");
    set("ED_DAYS", "");
    set("ED_DEP", " ");
    EXPECT_TRUE(r.frame().confirmDialog());
    EXPECT_EQ(r.conditions.days, "30;30;30;30;30") << "a blank length list gives thirty days per interval";
    EXPECT_EQ(r.conditions.departments, "0000");
    // Five intervals make six buckets, AMTN0 to AMTN5. With an AMT and an AMTN column each they
    // give the 12 of the sum columns below.
    EXPECT_TRUE(r.frame().mainTable().hasField("AMTN5"));
    EXPECT_EQ(r.frame().sumColumns(2).size(), 4 + 12);
}

namespace {
using CancelAtOnce = test::CancelledProgress;
}  // namespace

TEST_F(AgeingTest, AFailedRunIsShownAndMarkedIncompleteACancelledOneClearsTheResult) {
    add({"1", "I1", "C01", kBase, "10"});
    run({});
    ASSERT_EQ(report_->frame().mainTable().recordCount(), 1);

    CancelAtOnce cancel;
    report_->frame().setProgress(&cancel);
    EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Cancelled);
    EXPECT_EQ(report_->frame().mainTable().recordCount(), 0) << "no part of a stopped run is shown";
    EXPECT_EQ(report_->frame().graphTable().recordCount(), 0);
    EXPECT_FALSE(report_->frame().incomplete());
    // The report outlives this local object, and the next run must fail by its query and not by
    // the cancel.
    report_->frame().setProgress(nullptr);

    ScriptedPrompter prompts;
    company().exec(Sql("DROP TABLE TF_CLS"));
    EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Failed);
    EXPECT_TRUE(report_->frame().incomplete());
    ASSERT_EQ(prompts.shown.size(), 1) << "the error is shown";
    EXPECT_FALSE(report_->frame().running());
}

TEST_F(AgeingTest, DatesThatCannotBeReadAreRefusedWithTheirMessage) {
    add({"1", "I1", "C01", kBase.addDays(5), "10", {}, nullptr, {}, {}, QDate(2026, 11, 1)});
    add({"1", "I2", "C01", kBase.addDays(5), "20", {}, nullptr, {}, {}, QDate(2026, 3, 1)});
    ScriptedPrompter prompts;
    const struct {
        const char *cutOff, *baseDate;
        int message;
        const char* shown;
    } cases[] = {
        {"2026/13/45", "", 19005, "2026/13/45"}, {"soon", "", 19005, "soon"}, {"", "2026/02/30", 19004, "2026/02/30"},
        {"", "today", 19004, "today"},
    };
    for (const auto& k : cases) {
        prompts.shown.clear();
        AgeingReport r(ctx(), AgeingReport::Side::Receivable);
        r.conditions.cutOff = k.cutOff;
        r.conditions.baseDateText = k.baseDate;
        r.show();
        EXPECT_NE(r.frame().runReport(), TFunctionButtons::RunResult::Done) << k.cutOff << k.baseDate;
        EXPECT_EQ(r.frame().mainTable().recordCount(), 0) << "not every item, not aged against today";
        EXPECT_FALSE(r.conditions.baseDate.isValid()) << "today does not stand in for a mistyped base date";
        ASSERT_EQ(prompts.shown.size(), 1) << k.cutOff << k.baseDate;
        EXPECT_EQ(prompts.shown[0], LoadFormStr(ctx(), "QENAI", k.message).arg(k.shown));
    }

    // Read dates are taken: the typed base date, the cut-off leaving the later item out.
    prompts.shown.clear();
    AgeingConditions c;
    c.cutOff = "2026/06/30";
    c.baseDateText = "2026/11/30";
    // The typed text wins over this date: the run replaces 2020/01/01 with the parsed 2026/11/30.
    c.baseDate = QDate(2020, 1, 1);
    run(c);
    // I1 is dated 1 November and falls after the cut-off of 30 June; I2 of 1 March stays, which
    // gives 20.
    EXPECT_EQ(cell("C01", "AMTN_SUM"), "20");
    EXPECT_EQ(report_->conditions.baseDate, kBase);
    EXPECT_TRUE(prompts.shown.isEmpty());

    // The condition dialog refuses such a cut-off and reads the empty mask as none.
    AgeingReport r(ctx(), AgeingReport::Side::Payable);
    r.show();
    r.frame().openDialog();
    r.frame().dialogControl("ED_DATE")->text = "2026/02/30";
    EXPECT_FALSE(r.frame().confirmDialog());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("2026/02/30")) << prompts.shown[0].toStdString();
    r.frame().dialogControl("ED_DATE")->text = "  -  -  ";
    EXPECT_TRUE(r.frame().confirmDialog());
    EXPECT_EQ(r.conditions.cutOff, "");
}

TEST_F(AgeingTest, BucketTotalsAgreeWithTheItemsAndClearingsReadOnTheirOwn) {
    // Items spread over every bucket, some undated, some partly cleared by each kind of line.
    for (int i = 0; i < 120; ++i) {
        // The due dates lie between 100 days before the base date and 299 after it, and each
        // eleventh item is undated. The lowest amount is 100 and at most 40.5 + 12 is cleared, so
        // no item is cleared to zero or below.
        const QString no = QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0'));
        // The number is turned to text with six significant digits, enough for the highest amount,
        // 100 + 119 * 13.25 = 1676.75. The temporary text lives until add() has returned.
        add({"1", no, QStringLiteral("C%1").arg(i % 7), i % 11 == 0 ? QDate() : kBase.addDays((i * 37) % 400 - 100),
             QByteArray::number(100 + i * 13.25).constData()});
        if (i % 3 == 0)
            company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS) "
                               "VALUES ('1', ?, 1, 1, ?, '2', ?, ?)",
                               {"R" + no, no, day(QDate(2026, 6, 1)), money("40.5")}));
        if (i % 5 == 0)
            company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS) "
                               "VALUES ('1', ?, 1, '1', '2', ?, ?, ?)",
                               {"B" + no, no, day(QDate(2026, 7, 1)), money("12")}));
    }
    add({"2", "P1", "C1", kBase, "5000"});  // the other side counts nowhere
    run({});

    // The same totals from the raw rows, aged here.
    QHash<QString, Decimal> cleared;
    MQuery lines(ctx().orvDataName());
    lines.setSql(Sql("SELECT ARP_NO, AMTN_CLS FROM TC_QEN WHERE RP_ID = '1' UNION ALL "
                     "SELECT ARP_NO, AMTN_CLS FROM TF_CLS WHERE ARP_ID = '1'"));
    lines.setFieldType("AMTN_CLS", FieldType::Decimal);
    for (lines.open(); !lines.eof(); lines.next()) cleared[lines.asString("ARP_NO")] += Decimal::fromVariant(lines.value("AMTN_CLS"));
    QVector<Decimal> expected(6);
    MQuery items(ctx().orvDataName());
    items.setSql(Sql("SELECT ARP_NO, PAY_DD, AMTN FROM MF_ARP WHERE ARP_ID = '1'"));
    for (items.open(); !items.eof(); items.next()) {
        const Decimal open = Decimal::fromVariant(items.value("AMTN")) - cleared.value(items.asString("ARP_NO"));
        const QVariant pay = items.value("PAY_DD");
        // An undated item gets age -1 and shares slot 0 with the items already past due. Slots 1
        // to 5 are the buckets in graph order: i = 3 is due 3 * 37 - 100 = 11 days ahead, slot 1,
        // and i = 4 is 48 days ahead, slot 2.
        const qint64 age = pay.isNull() ? -1 : kBase.daysTo(pay.toDateTime().date());
        expected[age < 0 ? 0 : age <= 30 ? 1 : age <= 60 ? 2 : age <= 90 ? 3 : age <= 120 ? 4 : 5] += open;
    }
    const MMemTable& g = report_->frame().graphTable();
    ASSERT_EQ(g.recordCount(), 6);
    Decimal all;
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(Decimal::fromVariant(g.rowValue(r, 2)).toString(), expected[r].toString()) << "graph row " << r;
        all += expected[r];
    }
    const QHash<QString, Decimal> sums = report_->frame().columnSums();
    EXPECT_EQ(sums.value("AMTN_SUM").toString(), all.toString());
}
