// The notes ageing reports on real databases: the widths as typed and their buckets and
// captions, thirteen widths refused, every switch against stored rows, the graph of the bucket
// totals, and the held notes against MF_CHK.
#include <QFile>
#include <functional>

#include "NotesFixture.h"
#include "Schema.h"
#include "notesreports/NotesAgeing.h"

using namespace qen;
using Side = NotesAgeingReport::Side;

namespace {

const QDate kBase(2026, 3, 1);

class NotesAgeingTest : public test::NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        sharedNotes();
        // Held notes: due at the base date, ahead by 92 days to cash in, undated, far ahead; two
        // of a party that cancel out.
        for (const test::NoteRow& n : {
                 test::NoteRow{"0", "A01", "C1", "D1", nullptr, "10", "BOSS", kBase, kBase, {{"0", kBase}, {"1", kBase}},
                               "T", kBase.addDays(92)},
                 test::NoteRow{"0", "A02", "C1", "D2", nullptr, "5", "BOSS", kBase, QDate(), {{"0", kBase}, {"2", kBase}}},
                 test::NoteRow{"0", "A03", "C2", nullptr, nullptr, "7", nullptr, kBase, kBase.addDays(200), {{"0", kBase}}},
                 test::NoteRow{"0", "A04", "S1", "D1", nullptr, "20", "BOSS", kBase, kBase.addDays(5), {{"0", kBase}}},
                 test::NoteRow{"0", "A05", "S1", "D1", nullptr, "-20", "BOSS", kBase, kBase.addDays(5), {{"0", kBase}}},
             })
            note(n);
    }
    NotesAgeingReport& run(Side side, const NotesAgeingConditions& c) {
        report_ = std::make_unique<NotesAgeingReport>(ctx(), side);
        report_->conditions = c;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    NotesAgeingConditions defaults() {
        NotesAgeingConditions c;
        c.from = shown(kBase);
        return c;
    }
    std::unique_ptr<NotesAgeingReport> report_;
};

}  // namespace

TEST_F(NotesAgeingTest, TypedWidthsGiveTheirBucketsAndCaptions) {
    EXPECT_EQ(NotesAgeingReport::NormaliseWidths("10 20;30"), "10;20;30");
    EXPECT_EQ(NotesAgeingReport::NormaliseWidths("30,30  60"), "30;30;60");
    EXPECT_EQ(NotesAgeingReport::NormaliseWidths(";;"), std::nullopt);
    EXPECT_EQ(NotesAgeingReport::NormaliseWidths("1 2 3 4 5 6 7 8 9 10 11 12 13"), std::nullopt) << "thirteen widths";
    const QVector<AgeBucket> b = NotesAgeingReport::Buckets(ctx(), "QENCF", "10;20;30");
    ASSERT_EQ(b.size(), 4);
    QStringList shownBuckets;
    for (const AgeBucket& x : b) shownBuckets << QString("%1-%2 %3").arg(x.from).arg(x.to).arg(x.caption);
    EXPECT_EQ(shownBuckets, (QStringList{"0-10 1=>10天", "11-30 11=>30天", "31-60 31=>60天", "61-9999 60天以上"}));

    // The dialog's check writes the normalised text back, refuses thirteen and lays the columns out anew.
    NotesAgeingReport report(ctx(), Side::Receivable);
    report.show();
    TFunctionButtons& frame = report.frame();
    frame.openDialog();
    frame.dialogControl("ED_DAYS")->text = "1 2 3 4 5 6 7 8 9 10 11 12 13";
    EXPECT_FALSE(frame.confirmDialog());
    EXPECT_EQ(prompts_.shown.size(), 1u);
    frame.dialogControl("ED_DAYS")->text = "10 20;30";
    ASSERT_TRUE(frame.confirmDialog());
    EXPECT_EQ(report.conditions.widths, "10;20;30");
    EXPECT_TRUE(frame.mainTable().hasField("AMTN3"));
    EXPECT_FALSE(frame.mainTable().hasField("AMTN4"));

    // Twelve widths: thirteen buckets, thirteen graph rows lettered A to M.
    NotesAgeingConditions c = defaults();
    c.widths = "1;1;1;1;1;1;1;1;1;1;1;1";
    run(Side::Receivable, c);
    MMemTable& graph = report_->frame().graphTable();
    ASSERT_EQ(graph.recordCount(), 13);
    graph.last();
    EXPECT_TRUE(graph.asString("ITEM").startsWith("M:12天以上")) << graph.asString("ITEM").toStdString();
}

TEST_F(NotesAgeingTest, EverySwitchGivesItsStoredRows) {
    struct Case {
        const char* name;
        Side side;
        std::function<void(NotesAgeingConditions&)> set;
    };
    const std::vector<Case> cases = {
        {"ageing_default", Side::Receivable, [](NotesAgeingConditions&) {}},
        {"ageing_cash_in_date", Side::Receivable, [](NotesAgeingConditions& c) { c.dateBasis = 1; }},
        {"ageing_unapproved", Side::Receivable, [](NotesAgeingConditions& c) { c.approval = 2; }},
        {"ageing_listed_department", Side::Receivable, [](NotesAgeingConditions& c) {
             c.departments = "D1";
             c.depMode = 0;
         }},
        {"ageing_range_reversed_widths", Side::Receivable, [](NotesAgeingConditions& c) {
             c.rangeFrom = "C2";
             c.rangeTo = "C1";
             c.widths = "10;20;30";
         }},
        {"ageing_payable", Side::Payable, [](NotesAgeingConditions&) {}},
    };
    for (const Case& k : cases) {
        NotesAgeingConditions c = defaults();
        k.set(c);
        run(k.side, c);
        EXPECT_TRUE(test::MatchesStoredRows("notesreports", k.name, report_->frame().mainTable())) << k.name;
        EXPECT_TRUE(test::MatchesStoredRows("notesreports", QString(k.name) + "_graph", report_->frame().graphTable())) << k.name;
    }
}

// The report's totals are the held notes of MF_CHK, each bucket's counted once.
TEST_F(NotesAgeingTest, TotalsEqualTheHeldNotes) {
    run(Side::Receivable, defaults());
    const Decimal stored = Decimal::fromVariant(company().scalar(
        Sql("SELECT SUM(AMTN) FROM MF_CHK WHERE CHK_ID = '0' AND CHK_STS IN ('0', '1', '2') AND COALESCE(CUS_NO, '') <> 'S1'")));
    MMemTable& t = report_->frame().mainTable();
    Decimal sum, buckets;
    int count = 0;
    for (t.first(); !t.eof(); t.next()) {
        sum = sum + t.asDecimal("AMTN");
        count += t.asInteger("QTY");
        for (int k = 0; k < 5; ++k) buckets = buckets + t.asDecimal(QString("AMTN%1").arg(k));
    }
    EXPECT_EQ(sum, stored);
    EXPECT_EQ(count, 5);
    // Past due (N02) and undated (A02) count in no bucket.
    EXPECT_EQ(buckets, stored - test::D("50.5") - test::D("5"));
}

// Settings of the ageing windows saved before their step went in are dropped once; those of other
// windows stay.
TEST_F(NotesAgeingTest, SettingsSavedUnderTheEarlierLayoutAreDroppedOnce) {
    company().exec(Sql("INSERT INTO REPORTS (FORMRCID, RTYPE, REPORTNAME, USERDATA) VALUES "
                       "('QENCF', 0, 'ADMIN', '1,0000,0,0,4,30;30;30;30,0'), ('QENCI', 0, 'ADMIN', '1,0000,0,4,30;30;30;30,0'), "
                       "('QENAI', 0, 'ADMIN', 'kept')"));
    // The step's own statements are replayed, as the upgrade ran them.
    const QString name = company().scalar(Sql("SELECT NAME FROM QEN_SCHEMA WHERE NAME LIKE ?", {"%notes_ageing_settings%"})).toString();
    ASSERT_FALSE(name.isEmpty());
    QFile step(":/schema/company/" + name);
    ASSERT_TRUE(step.open(QIODevice::ReadOnly));
    for (const QString& st : schema::splitStatements(QString::fromUtf8(step.readAll()))) company().exec(Sql(st));
    EXPECT_EQ(company().scalar(Sql("SELECT COUNT(*) FROM REPORTS WHERE FORMRCID IN ('QENCF', 'QENCI')")).toInt(), 0);
    EXPECT_EQ(company().scalar(Sql("SELECT COUNT(*) FROM REPORTS WHERE FORMRCID = 'QENAI'")).toInt(), 1);
}
