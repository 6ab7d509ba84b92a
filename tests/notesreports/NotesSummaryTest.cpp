// The notes summaries on real databases: opening, received, disposed and closing amounts of the
// notes' histories, every switch against stored rows, the closing total against the notes held
// by MF_CHK at the period's end, and the parameter string a row hands to the detail.
#include <functional>

#include "NotesFixture.h"
#include "notesreports/NotesDetail.h"
#include "notesreports/NotesSummary.h"

using namespace qen;
using Side = NotesSummaryReport::Side;

namespace {

const QDate kFrom(2026, 2, 1), kTo(2026, 2, 28);

class NotesSummaryTest : public test::NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        for (const test::NoteRow& n : {
                 // Received before the period and cashed inside it.
                 test::NoteRow{"0", "E1", "C1", "D1", nullptr, "100", "BOSS", QDate(2026, 1, 10), kTo,
                               {{"0", QDate(2026, 1, 10)}, {"7", QDate(2026, 2, 15)}}},
                 // An opening note whose first row lies inside the period.
                 test::NoteRow{"0", "E2", "C1", "D2", nullptr, "40", "BOSS", QDate(2026, 2, 5), kTo, {{"0", QDate(2026, 2, 5)}}, "F"},
                 // An opening note first in collection; a later row in collection does not count.
                 test::NoteRow{"0", "E3", "C2", nullptr, nullptr, "30", nullptr, QDate(2026, 1, 15), kTo,
                               {{"1", QDate(2026, 1, 15)}, {"1", QDate(2026, 2, 20)}}, "F"},
                 // Received in the period, cashed after it.
                 test::NoteRow{"0", "E4", "C2", nullptr, nullptr, "60", "BOSS", QDate(2026, 2, 10), kTo,
                               {{"0", QDate(2026, 2, 10)}, {"7", QDate(2026, 3, 5)}}},
                 test::NoteRow{"0", "E5", "C2", "D1", nullptr, "25", "BOSS", QDate(2026, 1, 20), kTo,
                               {{"0", QDate(2026, 1, 20)}, {"1", QDate(2026, 2, 3)}}},
                 // Received before the period, back from collection inside it: still one note held.
                 test::NoteRow{"0", "E6", "C2", nullptr, nullptr, "8", "BOSS", QDate(2026, 1, 25), kTo,
                               {{"0", QDate(2026, 1, 25)}, {"1", QDate(2026, 2, 5)}, {"0", QDate(2026, 2, 12)}}},
                 test::NoteRow{"1", "F1", "S1", "D1", nullptr, "70", "BOSS", QDate(2026, 1, 10), kTo,
                               {{"D", QDate(2026, 1, 10)}, {"7", QDate(2026, 2, 15)}}},
                 test::NoteRow{"1", "F2", "S1", nullptr, nullptr, "90", "BOSS", QDate(2026, 2, 11), kTo, {{"D", QDate(2026, 2, 11)}}},
             })
            note(n);
    }
    NotesSummaryReport& run(Side side, const NotesSummaryConditions& c) {
        report_ = std::make_unique<NotesSummaryReport>(ctx(), side);
        report_->conditions = c;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    NotesSummaryConditions defaults(Side side, int type) {
        NotesSummaryConditions c;
        NotesSummaryReport::readSettings(side, QString(), type, c);
        c.from = shown(kFrom);
        c.to = shown(kTo);
        c.pagePerCustomer = false;
        return c;
    }
    QStringList rows() {
        QStringList out;
        MMemTable& t = report_->frame().mainTable();
        const QString in = report_->periodColumn();
        for (t.first(); !t.eof(); t.next())
            out << QStringList{t.asString("CUS_NO").trimmed(), t.asString("DEP").trimmed(), t.asDecimal("AMTN_FIRST").toString(),
                               t.asDecimal(in).toString(), t.asDecimal("AMTN_DX").toString(), t.asDecimal("AMTN_END").toString()}
                       .join(' ');
        return out;
    }
    std::unique_ptr<NotesSummaryReport> report_;
};

}  // namespace

// Opening = receipts before (or opening notes' receipts inside) less disposals before; received =
// regular receipts inside; disposed = disposals inside; closing = opening + received - disposed.
TEST_F(NotesSummaryTest, TheHistoriesGiveOpeningReceivedDisposedAndClosing) {
    NotesSummaryConditions c = defaults(Side::Receivable, 0);
    run(Side::Receivable, c);
    EXPECT_EQ(rows(), (QStringList{"C1 D2 40 0 0 40", "C2  38 60 0 98", "C2 D1 25 0 0 25", "  103 60 0 163"}))
        << "E1 closes at 0 and is left out";
    c.zeroRows = true;
    run(Side::Receivable, c);
    EXPECT_EQ(rows(), (QStringList{"C1 D1 100 0 100 0", "C1 D2 40 0 0 40", "C2  38 60 0 98", "C2 D1 25 0 0 25", "  203 60 100 163"}));
    // The payable summary lists a row that closes at 0 without being asked.
    run(Side::Payable, defaults(Side::Payable, 1));
    EXPECT_EQ(rows(), (QStringList{"S1  70 90 70 90", "  70 90 70 90"}));
}

TEST_F(NotesSummaryTest, EverySwitchGivesItsStoredRows) {
    struct Case {
        const char* name;
        Side side;
        int type;
        std::function<void(NotesSummaryConditions&)> set;
    };
    const std::vector<Case> cases = {
        {"summary_party_department_pages", Side::Receivable, 0, [](NotesSummaryConditions& c) { c.pagePerCustomer = true; }},
        {"summary_party_zero_rows", Side::Receivable, 1, [](NotesSummaryConditions& c) { c.zeroRows = true; }},
        {"summary_unapproved", Side::Receivable, 1, [](NotesSummaryConditions& c) { c.approval = 2; }},
        {"summary_listed_department", Side::Receivable, 0, [](NotesSummaryConditions& c) {
             c.departments = "D1";
             c.depMode = 0;
             c.zeroRows = true;
         }},
        {"summary_department_tree_range", Side::Receivable, 0, [](NotesSummaryConditions& c) {
             c.departments = "D1";
             c.rangeFrom = "C2";
             c.rangeTo = "C1";
         }},
        {"summary_payable_departments", Side::Payable, 0, [](NotesSummaryConditions&) {}},
    };
    for (const Case& k : cases) {
        NotesSummaryConditions c = defaults(k.side, k.type);
        k.set(c);
        run(k.side, c);
        EXPECT_TRUE(test::MatchesStoredRows("notesreports", k.name, report_->frame().mainTable())) << k.name;
    }
    // The graph of the last case: four rows per result row.
    EXPECT_EQ(report_->frame().graphTable().recordCount(), 4 * (report_->frame().mainTable().recordCount() - 1));
}

// The closing total is what MF_CHK's notes held at the period's end: their last row by then in a
// held status.
TEST_F(NotesSummaryTest, TheClosingTotalEqualsTheNotesHeld) {
    NotesSummaryConditions c = defaults(Side::Receivable, 1);
    c.zeroRows = true;
    run(Side::Receivable, c);
    MMemTable& t = report_->frame().mainTable();
    t.last();
    const Decimal held = Decimal::fromVariant(company().scalar(
        Sql("SELECT SUM(A.AMTN) FROM MF_CHK A WHERE A.CHK_ID = '0' AND (SELECT B.CHK_STS FROM TF_CHK B WHERE B.CHK_ID = A.CHK_ID "
            "AND B.CHK_NO = A.CHK_NO AND B.TRS_DD < ? ORDER BY B.ITM DESC LIMIT 1) IN ('0', '1', '2')",
            {day(kTo.addDays(1))})));
    EXPECT_EQ(t.asDecimal("AMTN_END"), held);
}

// A row hands its party and period to the detail, which lists that party's notes of the period.
TEST_F(NotesSummaryTest, ARowOpensTheDetailOfItsPartyAndPeriod) {
    NotesSummaryConditions c = defaults(Side::Receivable, 0);
    run(Side::Receivable, c);
    MMemTable& t = report_->frame().mainTable();
    ASSERT_TRUE(t.locate("DEP", {"D1"}));
    const auto target = report_->drillTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->first, "QenCD");
    EXPECT_EQ(target->second, shown(kFrom) + "," + shown(kTo) + ",4,0,C2,C2,D1,0000,1,RUNQenCD,")
        << "a later department row of a customer keeps the customer";
    t.last();
    EXPECT_EQ(report_->drillTarget(), std::nullopt) << "the total row";

    NotesDetailReport detail(ctx(), NotesDetailReport::Side::Receivable);
    detail.show();
    ASSERT_TRUE(detail.applyParameters(target->second));
    ASSERT_EQ(detail.frame().runReport(), TFunctionButtons::RunResult::Done);
    MMemTable& d = detail.frame().mainTable();
    QStringList notes;
    for (d.first(); !d.eof(); d.next()) notes << d.asString("CHK_NO").trimmed();
    EXPECT_EQ(notes, (QStringList{"E5", "客户小计", "合计"}));
}
