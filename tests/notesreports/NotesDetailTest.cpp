// The notes detail reports on real databases: every type and switch of the receivable and payable
// dialogs against stored rows, the three views of one note's history, page groups with their
// subtotals (also of notes without a customer), the summary's parameter string, the totals
// against MF_CHK and the drill-down targets.
#include <functional>

#include "NotesFixture.h"
#include "notesreports/NotesDetail.h"

using namespace qen;
using Side = NotesDetailReport::Side;

namespace {

// Checks the notes detail report for both sides, receivable and payable: its rows by type and
// switch, the views of a note's history, subtotals and group heads, and the string by which the
// summary calls it. The notes come from sharedNotes(); a test starts from defaults(), changes some
// conditions and passes them to run(), then reads report_ directly or through column(). Tests that
// need a second run on the same report, or parameters applied before it, call runReport()
// themselves, because run() always builds a new report.
class NotesDetailTest : public test::NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        sharedNotes();
    }
    // The report made before is destroyed here, and with it each table reference taken from it.
    // Conditions are set after show(), directly before the run.
    NotesDetailReport& run(Side side, const NotesDetailConditions& c) {
        report_ = std::make_unique<NotesDetailReport>(ctx(), side);
        report_->show();
        report_->conditions = c;
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    // The side matters because the default statuses depend on it: a payable report starts with D.
    // Page grouping is on by default and is switched off here, so that a test gets plain note rows
    // unless it asks for groups.
    NotesDetailConditions defaults(Side side, int type) {
        NotesDetailConditions c;
        NotesDetailReport::readSettings(side, QString(), type, c);
        c.pageGrouping = false;
        return c;
    }
    // Walks the table with its own cursor and leaves it at the end; go to a row again before
    // reading the current one.
    QStringList column(const char* field) {
        QStringList out;
        MMemTable& t = report_->frame().mainTable();
        for (t.first(); !t.eof(); t.next()) out << t.asString(QLatin1String(field)).trimmed();
        return out;
    }
    std::unique_ptr<NotesDetailReport> report_;
};

struct Case {
    const char* name;
    Side side;
    int type;
    std::function<void(NotesDetailConditions&, test::NotesTest&)> set;
};

}  // namespace

TEST_F(NotesDetailTest, EverySwitchGivesItsStoredRows) {
    // The conditions take dates as text, so they are converted once here. The lambdas below
    // capture these strings by reference, which holds because they are called within this test.
    const QString jan = shown(QDate(2026, 1, 1)), feb = shown(QDate(2026, 2, 1)), febEnd = shown(QDate(2026, 2, 28)),
                  dec = shown(QDate(2026, 12, 31));
    const std::vector<Case> cases = {
        {"detail_note_history", Side::Receivable, 0, [](NotesDetailConditions& c, auto&) { c.statuses = "0;1;7"; }},
        {"detail_note_range_current", Side::Receivable, 0,
         [](NotesDetailConditions& c, auto&) {
             c.statuses = "0;1;3;6;7";
             // View 1 shows a note's current status, 0 its history and 2 its last movement.
             c.view = 1;
             c.rangeFrom = "N04";
             // Exchanged, the range is N02 to N04.
             c.rangeTo = "N02";  // reversed: exchanged
         }},
        {"detail_due_date_pages", Side::Receivable, 1,
         [&](NotesDetailConditions& c, auto&) {
             c.pageGrouping = true;
             c.from = jan;
             c.to = dec;
         }},
        {"detail_account_received", Side::Receivable, 2,
         [&](NotesDetailConditions& c, auto&) {
             c.statuses = "0;1;7";
             c.from = jan;
             c.to = dec;
         }},
        {"detail_customer_to_code_only", Side::Receivable, 4,
         [&](NotesDetailConditions& c, auto&) {
             c.rangeTo = "C1";
             c.statuses = "0;3;7";
         }},
        {"detail_customer_pages", Side::Receivable, 5,
         [&](NotesDetailConditions& c, auto&) {
             c.pageGrouping = true;
             c.from = jan;
             c.to = dec;
             c.statuses = "0;1";
         }},
        {"detail_listed_department", Side::Receivable, 6,
         [&](NotesDetailConditions& c, auto&) {
             c.departments = "D1";
             // Only the listed department itself; the tree case below keeps the default depMode
             // and differs in nothing else.
             c.depMode = 0;
             c.from = jan;
             c.to = dec;
         }},
        {"detail_department_tree", Side::Receivable, 6,
         [&](NotesDetailConditions& c, auto&) {
             c.departments = "D1";
             c.from = jan;
             c.to = dec;
         }},
        {"detail_change_last_movement", Side::Receivable, 7,
         [&](NotesDetailConditions& c, auto&) {
             c.view = 2;
             c.statuses = "0;1;3;6;7";
             // The narrow range matters here: with February alone, movements outside that month
             // are put to the test together with the last-movement view.
             c.from = feb;
             c.to = febEnd;
         }},
        {"detail_change_history_unapproved", Side::Receivable, 7,
         [&](NotesDetailConditions& c, auto&) {
             c.approval = 2;
             c.statuses = "0;1";
             c.from = jan;
             c.to = dec;
         }},
        {"detail_payable_history_approved", Side::Payable, 0,
         [](NotesDetailConditions& c, auto&) {
             c.statuses = "D;7";
             c.approval = 1;
         }},
        {"detail_payable_supplier_current", Side::Payable, 4,
         [&](NotesDetailConditions& c, auto&) {
             c.statuses = "D;7";
             c.view = 1;
             c.from = jan;
             c.to = dec;
         }},
    };
    // Only these columns are compared, so a change in another column of the report does not show
    // up here.
    const QStringList fields{"CHK_NO", "END_DD", "BANK_NAME", "BACC_NAME", "CUS_NO", "CUS_NAME", "DEP_NAME", "RCV_DD", "CHK_STS",
                             "CHK_KND", "AMT", "AMTN", "RPC_NO", "TRS_DD", "CHK_MAN", "VOH_NO", "GROUP"};
    for (const Case& k : cases) {
        NotesDetailConditions c = defaults(k.side, k.type);
        k.set(c, *this);
        run(k.side, c);
        EXPECT_TRUE(test::MatchesStoredRows("notesreports", k.name, report_->frame().mainTable(), fields)) << k.name;
    }
}

// History 0, 1, 7 with the statuses 0;1;7: every row in the history view, the row in status 7 in
// the current-status view.
TEST_F(NotesDetailTest, ANoteHistoryGivesThreeRowsOrItsCurrentOne) {
    NotesDetailConditions c = defaults(Side::Receivable, 0);
    c.statuses = "0;1;7";
    c.rangeFrom = c.rangeTo = "N01";
    run(Side::Receivable, c);
    EXPECT_EQ(column("CHK_STS").size(), 3);
    // The voucher numbers tell the history rows apart: the receipt has none, the later two have
    // VN012 and VN013. The list therefore checks the order as well as the count.
    EXPECT_EQ(column("VOH_NO"), (QStringList{"", "VN012", "VN013"}));
    // Nothing but the view changes, so the drop from three rows to one is its doing.
    c.view = 1;
    run(Side::Receivable, c);
    EXPECT_EQ(column("VOH_NO"), QStringList{"VN013"});
    // A second receipt row of a note is passed over in the history view.
    c = defaults(Side::Receivable, 0);
    c.statuses = "0;1";
    c.rangeFrom = c.rangeTo = "N03";
    run(Side::Receivable, c);
    EXPECT_EQ(column("VOH_NO"), (QStringList{"", "VN032"}));
}

// A group without a customer keeps its subtotal and head; the heads are those of this run only.
TEST_F(NotesDetailTest, PageGroupsEndWithSubtotalsAndHeads) {
    NotesDetailConditions c = defaults(Side::Receivable, 4);
    c.pageGrouping = true;
    run(Side::Receivable, c);
    // The caption of a subtotal stands in CHK_NO. N04, the note without a customer, forms the
    // first group, followed by C1 and C2.
    EXPECT_EQ(column("CHK_NO"), (QStringList{"N04", "客户小计", "N01", "N02", "客户小计", "N03", "N05", "客户小计"}));
    // Each subtotal adds up its own group only: 30 for N04, 100 + 50.5 = 150.5 for C1, 200 + 75 =
    // 275 for C2.
    EXPECT_EQ(column("AMTN"), (QStringList{"30", "30", "100", "50.5", "150.5", "200", "75", "275"}));
    MMemTable& heads = report_->frame().groupHeadTable();
    // One head per group, found by its GROUP value; the group without a customer has one too.
    EXPECT_EQ(heads.recordCount(), 3);
    ASSERT_TRUE(heads.locate("GROUP", {"C1"}));
    EXPECT_TRUE(heads.asString("TABLEHEAD3").endsWith("C1(Cus one)")) << heads.asString("TABLEHEAD3").toStdString();
    c.rangeFrom = c.rangeTo = "C2";
    // The same report runs again on purpose. run() would build a new one with an empty head table,
    // which could not show whether old heads are cleared, and would leave heads dangling.
    report_->conditions = c;
    ASSERT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(heads.recordCount(), 1) << "the heads of the run before are gone";
}

// The summary's string for January, type 4, customer C1 in mode 1: every note of C1 with a history
// row in January, in every status, then the total; mode 0 with an empty department: C1's notes
// without one (none).
TEST_F(NotesDetailTest, TheSummaryParameterStringMakesItsReport) {
    NotesDetailReport report(ctx(), Side::Receivable);
    report.show();
    report.conditions.view = 1;  // a view saved before: the parameters decide
    const QString jan = shown(QDate(2026, 1, 1)), janEnd = shown(QDate(2026, 1, 31));
    // The fields are the two dates, the type, the mode, the customer range, then 0000, 1 and the
    // caller's name.
    ASSERT_TRUE(report.applyParameters(jan + "," + janEnd + ",4,1,C1,C1,0000,1,RUNQenCD,"));
    report.conditions.view = 0;
    EXPECT_EQ(report.conditions.type, 4);
    ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
    report_.reset();
    // The table belongs to the local report, so the reference holds for the later runs in this
    // test.
    MMemTable& t = report.frame().mainTable();
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) rows << t.asString("CHK_NO").trimmed() + " " + t.asDecimal("AMTN").toString();
    // A report called by the summary ends with a total row, which the ordinary one above does not
    // have. With C1 as the only customer, subtotal and total are both 100 + 50.5 = 150.5.
    EXPECT_EQ(rows, (QStringList{"N01 100", "N02 50.5", "客户小计 150.5", "合计 150.5"}));
    // The run uses the parameters up, so each further run from a string needs its own
    // applyParameters call first.
    EXPECT_FALSE(report.parameters.active) << "the next run is an ordinary one";

    // In mode 0 the string has one field more than in mode 1, the department between the customer
    // range and 0000; leaving it out would shift the fields behind it.
    ASSERT_TRUE(report.applyParameters(jan + "," + janEnd + ",4,0,C1,C1,,0000,1,RUNQenCD,"));
    ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(t.recordCount(), 1) << "only the total row";
    // Empty customer fields: the notes without a customer.
    ASSERT_TRUE(report.applyParameters(shown(QDate(2026, 2, 1)) + "," + shown(QDate(2026, 2, 28)) + ",4,1,,,0000,1,RUNQenCD,"));
    ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done);
    t.first();
    EXPECT_EQ(t.asString("CHK_NO").trimmed(), "N04");
    EXPECT_FALSE(report.applyParameters(QString()));
}

// Every note once at its receipt row: the sum of the history view with its first status is the
// sum of MF_CHK (of the notes with a due date where the type reads the due date), whatever the type.
TEST_F(NotesDetailTest, TotalsEqualTheStoredNotes) {
    for (Side side : {Side::Receivable, Side::Payable}) {
        for (int type = 0; type < 8; ++type) {
            // These types select by due date, so a note without END_DD cannot appear in them and
            // is left out of the stored sum as well.
            const bool due = type == 1 || type == 3 || type == 5;
            const Decimal stored = Decimal::fromVariant(company().scalar(
                Sql(QString("SELECT SUM(AMTN) FROM MF_CHK WHERE CHK_ID = ?") + (due ? " AND END_DD IS NOT NULL" : ""),
                    {side == Side::Receivable ? "0" : "1"})));
            NotesDetailConditions c = defaults(side, type);
            c.from = shown(QDate(2026, 1, 1));
            c.to = shown(QDate(2026, 12, 31));
            // Odd types run with page groups and even ones without, so the sum is checked with
            // subtotal rows present and absent.
            c.pageGrouping = type % 2 == 1;
            run(side, c);
            Decimal sum;
            MMemTable& t = report_->frame().mainTable();
            // Rows without TRS_DD are skipped, which keeps the subtotals out. With them, C1's
            // notes would count as 150.5 + 150.5 = 301.
            for (t.first(); !t.eof(); t.next())
                if (!t.value("TRS_DD").isNull()) sum = sum + t.asDecimal("AMTN");
            EXPECT_EQ(sum, stored) << int(side) << " " << type;
        }
    }
}

TEST_F(NotesDetailTest, SettingsRoundTripAndDrillTargets) {
    NotesDetailConditions c;
    // A text that cannot be read as settings gives the defaults of the side.
    NotesDetailReport::readSettings(Side::Payable, "x", 3, c);
    EXPECT_EQ(c.statuses, "D");
    EXPECT_TRUE(c.pageGrouping);
    c.departments = "D1;D2";
    c.depMode = 1;
    c.view = 2;
    c.pageGrouping = false;
    c.approval = 2;
    // In order: type, first department, depMode, statuses, view, page grouping, approval. D2 is
    // not saved.
    EXPECT_EQ(NotesDetailReport::settingsText(c), "3,D1,1,D,2,0,2");
    NotesDetailConditions back;
    NotesDetailReport::readSettings(Side::Payable, NotesDetailReport::settingsText(c), 5, back);
    // The type passed to readSettings wins over the 3 that stands in the saved text.
    EXPECT_EQ(back.type, 5);
    EXPECT_EQ(back.view, 2);
    EXPECT_FALSE(back.pageGrouping);
    EXPECT_EQ(back.approval, 2);

    // The two rows differ in ISMULTCUS, and that decides the target of RPC_NO below: T leads to
    // DR, F to RT.
    company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, ISMULTCUS) VALUES ('1', 'RTN01', 'T'), ('1', 'RTN02', 'F')"));
    NotesDetailConditions k = defaults(Side::Receivable, 0);
    // With the receipt status alone a note has one row, so locate cannot stop at a later history
    // row.
    k.statuses = "0";
    run(Side::Receivable, k);
    MMemTable& t = report_->frame().mainTable();
    ASSERT_TRUE(t.locate("CHK_NO", {"N01"}));
    // The field name is given in lower case here: drillTarget does not depend on the case.
    EXPECT_EQ(report_->drillTarget("chk_no"), (std::pair<QString, QString>{"R0", "N01"}));
    EXPECT_EQ(report_->drillTarget("RPC_NO"), (std::pair<QString, QString>{"DR", "RTN01"}));
    // A column that leads nowhere gives no target instead of an empty pair.
    EXPECT_EQ(report_->drillTarget("AMTN"), std::nullopt);
    ASSERT_TRUE(t.locate("CHK_NO", {"N02"}));
    EXPECT_EQ(report_->drillTarget("RPC_NO"), (std::pair<QString, QString>{"RT", "RTN02"}));
}
