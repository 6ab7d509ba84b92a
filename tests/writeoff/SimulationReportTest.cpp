// The clearing simulation report: its conditions in SQL (payment kinds, dates, approval, ranges),
// its totals against an independent query, its settings, each type and filter against stored
// rows, a line without an opening flag that still finds its item's bill, and the window driven
// through its widgets with the spreadsheet and PDF read back.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "Database.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "common/ConditionLists.h"
#include "Prompt.h"
#include "ReportGroups.h"
#include "StoredRows.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "writeoff/SimulationReport.h"
#include "writeoff/ui/QenBS.h"
#include "Edition.h"

using namespace qen;

namespace {

// Seeds a company with four simulations, their clearing lines and the payable item behind each
// line, then runs SimulationReport over them and checks the resulting table. Tests that need other
// data change or add rows before the run. Direct runs choose a type, call show, set the conditions
// and then call runReport; the last two tests go through the window's widgets and the condition
// dialog instead. The settings test needs no database and stands outside the fixture.
class SimulationReportTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // The current user is the boss of the company; BOSS is an ordinary user whose name differs
        // from his code, so the approver's name column can be told from the stored CHK_MAN.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'Admin', 'T'), (?, 'BOSS', 'Big Boss', 'F')",
                                            {ctx().record.CompNo, ctx().record.UserName, ctx().record.CompNo}));
        // Short and full names differ, so a report column that showed the wrong one would be
        // noticed.
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('V1', '2', 'Vendor One', 'One'), "
                           "('V2', '2', 'Vendor Two', 'Two')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Amy')"));
        // S1 cash, approved; S2 offset and advance only; S3 bank, undated; S4 no kind at all.
        const struct {
            const char *no, *cus, *kinds, *chk;
            QDate dd;
        } heads[] = {{"M1", "V1", "C", "BOSS", QDate(2026, 5, 3)},
                     {"M2", "V1", "DI", "", QDate(2026, 5, 10)},
                     {"M3", "V2", "B", "BOSS", QDate()},
                     {"M4", "V2", "", "BOSS", QDate(2026, 5, 20)}};
        // Each letter in kinds turns one flag column to 'T' and the rest get 'F': M2 with "DI"
        // stores DF_ID and IRP_ID as 'T', CACC_ID and BACC_ID as 'F'. CHK_ID and OTH_ID are 'F'
        // throughout. An invalid date, as for M3, is stored as NULL.
        for (const auto& h : heads) {
            const QString k = QString::fromLatin1(h.kinds);
            const auto t = [&](char c) { return k.contains(QLatin1Char(c)) ? "T" : "F"; };
            company().exec(Sql("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, RP_ML_DD, CUS_NO, USR_NO, CHK_MAN, CACC_ID, BACC_ID, "
                               "CHK_ID, OTH_ID, DF_ID, IRP_ID, USR) VALUES ('2', ?, ?, ?, 'S1', ?, ?, ?, 'F', 'F', ?, ?, ?)",
                               {h.no, h.dd.isValid() ? QVariant(QDateTime(h.dd, QTime())) : QVariant(), h.cus, h.chk, t('C'),
                                t('B'), t('D'), t('I'), ctx().record.UserName}));
        }
        // The amounts of M1 to M3 add up to 100 + 50.5 + 70 + 30 = 250.5. M4 has no kind and a
        // large 999, so it stands out in a total if it slips through.
        const struct {
            const char *no, *arp, *amtn;
            int itm;
        } lines[] = {{"M1", "P1", "100", 1}, {"M1", "P2", "50.5", 2}, {"M2", "P3", "70", 1}, {"M3", "P4", "30", 1}, {"M4", "P5", "999", 1}};
        for (const auto& l : lines) {
            // The opening flag '2' on the line equals OPN_ID of the item inserted next, which ties
            // the line to its bill.
            company().exec(Sql("INSERT INTO TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, ARP_OPN_ID, AMTN_CLS) VALUES ('2', ?, ?, ?, '2', ?)",
                               {l.no, l.itm, l.arp, QVariant::fromValue(Decimal::fromString(l.amtn))}));
            // Each item belongs to V1, even P4, which M3 of V2 clears. The supplier range case
            // expects M3/P4 for V2, so the range has to go by the simulation's supplier and not
            // the item's. The bill number is "PC" plus the item number, as in PCP2.
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_NO, AMTN) VALUES ('2', '2', ?, 'V1', ?, 1000)",
                               {l.arp, QStringLiteral("PC%1").arg(l.arp)}));
        }
    }
    // Keeps the order of the table, so a comparison can check the sorting as well as the rows.
    static QStringList keys(SimulationReport& r) {
        QStringList out;
        MMemTable& t = r.frame().mainTable();
        for (int i = 0; i < t.recordCount(); ++i)
            out << t.rowValue(i, t.fieldIndex("RP_ML_NO")).toString() + "/" + t.rowValue(i, t.fieldIndex("ARP_NO")).toString();
        return out;
    }
};

TEST_F(SimulationReportTest, ConditionsRunInTheQuery) {
    const QDate may1(2026, 5, 1), may31(2026, 5, 31);
    struct Case {
        const char* name;
        int type;
        const char* kinds;
        QDate from, to;
        int approval;
        const char *rangeFrom, *rangeTo, *codes;
        QStringList expected;
    };
    // M4 lies within May but has no kind, so it is missing from every expected list. M3 has no
    // date, so a start date drops it and an end date alone keeps it. Approval 1 asks for
    // simulations with an approver, 2 for those without.
    const Case cases[] = {
        {"every kind in May", 3, "1;2;3;4;5;6", may1, may31, 0, "", "", "", {"M1/P1", "M1/P2", "M2/P3"}},
        {"cash and bank drop the offset/advance one", 3, "1;2", may1, may31, 0, "", "", "", {"M1/P1", "M1/P2"}},
        {"advance alone", 3, "6", may1, may31, 0, "", "", "", {"M2/P3"}},
        {"no kind listed", 3, "", may1, may31, 0, "", "", "", {}},
        {"an end date alone lets undated ones through", 3, "1;2;3;4;5;6", QDate(), may31, 0, "", "", "", {"M3/P4", "M1/P1", "M1/P2", "M2/P3"}},
        {"unapproved by approver", 4, "1;2;3;4;5;6", may1, may31, 2, "", "", "", {"M2/P3"}},
        {"approved by BOSS", 4, "1;2;3;4;5;6", may1, may31, 1, "", "", "BOSS", {"M1/P1", "M1/P2"}},
        {"supplier range", 0, "1;2;3;4;5;6", QDate(), may31, 0, "V2", "V2", "", {"M3/P4"}},
        {"number range reversed", 2, "1;2;3;4;5;6", may1, may31, 0, "M2", "M1", "", {"M1/P1", "M1/P2", "M2/P3"}},
    };
    for (const Case& c : cases) {
        // A fresh report for each case keeps the conditions of one from leaking into the next.
        SimulationReport r(ctx());
        r.frame().selectType(c.type);
        r.show();
        r.conditions.kinds = c.kinds;
        r.conditions.from = c.from;
        r.conditions.to = c.to;
        r.conditions.approval = c.approval;
        r.conditions.rangeFrom = c.rangeFrom;
        r.conditions.rangeTo = c.rangeTo;
        r.conditions.codes = c.codes;
        ASSERT_EQ(r.frame().runReport(), TFunctionButtons::RunResult::Done) << c.name << r.frame().lastError().toStdString();
        QStringList got = keys(r), want = c.expected;
        // Only type 3, by date, is checked in order, with the undated M3 first. For the other
        // types both lists are sorted, so just the set of rows counts.
        if (c.type != 3) {
            got.sort();
            want.sort();
        }
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST_F(SimulationReportTest, RowsAndTotalsAgreeWithTheTables) {
    SimulationReport r(ctx());
    r.frame().selectType(0);
    r.show();
    r.conditions.to = QDate(2026, 5, 31);
    ASSERT_EQ(r.frame().runReport(), TFunctionButtons::RunResult::Done);
    MMemTable& t = r.frame().mainTable();
    // locate moves the table to the row of P2, and the value calls below read from that row.
    ASSERT_TRUE(t.locate("ARP_NO", {"P2"}));
    EXPECT_EQ(t.value("CUS_SNM").toString(), "One");
    EXPECT_EQ(t.value("CUS_NAME").toString(), "Vendor One");
    EXPECT_EQ(t.value("SAL_NAME").toString(), "Amy");
    EXPECT_EQ(t.value("CHK_MAN_NAME").toString(), "Big Boss");
    EXPECT_EQ(t.value("BIL_NO").toString(), "PCP2");
    // A stored 'T' is shown as it is, while a stored 'F' comes out as empty text.
    EXPECT_EQ(t.value("CACC_ID").toString(), "T");
    EXPECT_EQ(t.value("BACC_ID").toString(), "");
    // The independent total: lines of simulations with any kind, dated up to May or undated.
    const Decimal expected = Decimal::fromVariant(Database::scalar(
        company().orv(), Sql("SELECT SUM(B.AMTN_CLS) FROM TF_CLSML B, TF_QENML A WHERE A.RP_ML_ID = B.RP_ML_ID AND "
                             "A.RP_ML_NO = B.RP_ML_NO AND 'T' IN (A.CACC_ID, A.BACC_ID, A.CHK_ID, A.OTH_ID, A.DF_ID, A.IRP_ID) "
                             "AND (A.RP_ML_DD IS NULL OR A.RP_ML_DD < ?)",
                             {QDateTime(QDate(2026, 6, 1), QTime())})));
    // The query's upper limit is before June 1, which takes in the whole of May 31, just as the
    // report's end date does.
    EXPECT_EQ(r.frame().columnSums().value("AMTN_CLS").toString(2), expected.toString(2));
    // The fixed figure guards the query itself: if both it and the report went wrong in the same
    // way, comparing them would still pass.
    EXPECT_EQ(expected.toString(2), "250.50");
    // Printouts and exports subtotal the amounts at each break, not only in the grand total.
    const ReportOutput out = FrameOutput(r.frame());
    EXPECT_TRUE(out.subtotalFields.contains(QStringLiteral("AMTN_CLS")));
    EXPECT_TRUE(out.subtotalFields.contains(QStringLiteral("AMT_CLS")));
}

TEST_F(SimulationReportTest, AKindColumnHoldingAnEmptyTextIsNoKind) {
    // M2 is offset and advance; an empty text in its cash column must not shift the others.
    company().exec(Sql("UPDATE TF_QENML SET CACC_ID = '', BACC_ID = NULL WHERE RP_ML_NO = 'M2'"));
    SimulationReport r(ctx());
    r.frame().selectType(3);
    r.show();
    r.conditions.from = QDate(2026, 5, 1);
    r.conditions.to = QDate(2026, 5, 31);
    ASSERT_EQ(r.frame().runReport(), TFunctionButtons::RunResult::Done) << r.frame().lastError().toStdString();
    MMemTable& t = r.frame().mainTable();
    ASSERT_TRUE(t.locate("ARP_NO", {"P3"}));
    // The kinds that are not chosen are stored here in three ways, '' in CACC_ID, NULL in BACC_ID
    // and 'F' in CHK_ID and OTH_ID, and each has to be shown as empty.
    for (const auto& [field, shown] : {std::pair{"CACC_ID", ""}, {"BACC_ID", ""}, {"CHK_ID", ""}, {"OTH_ID", ""},
                                       {"DF_ID", "T"}, {"IRP_ID", "T"}})
        EXPECT_EQ(t.value(QLatin1String(field)).toString(), QLatin1String(shown)) << field;
}

// A run that shows its first rows: for every type they are the first rows of the whole result,
// cut inside a simulation, with nothing after them; heads without lines take none of the rows;
// the rest is read on demand and then equals the whole; a result within its first rows is whole.
TEST_F(SimulationReportTest, FirstRowsAreTheWholeResultsFirstRows) {
    // Two batches give type 5, by batch, a grouping to order by.
    company().exec(Sql("UPDATE TF_QENML SET BAT_NO = CASE WHEN RP_ML_NO = 'M3' THEN 'B2' ELSE 'B1' END"));
    // These heads pass the kind filter but have no lines, and their numbers and batch B0 sort
    // ahead of M1 and B1. If the limit counted heads, a run for the first 2 rows by number would
    // spend it on them and show nothing.
    for (const char* no : {"M0A", "M0B", "M0C"})
        company().exec(Sql("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, CUS_NO, USR_NO, CHK_MAN, BAT_NO, CACC_ID, USR) "
                           "VALUES ('2', ?, 'V1', 'S1', '', 'B0', 'T', ?)",
                           {no, ctx().record.UserName}));
    // Takes every field of each row, so a difference in a name or an amount fails the comparison
    // even when the keys agree.
    const auto rows = [](SimulationReport& r) {
        QList<QVariantList> out;
        MMemTable& t = r.frame().mainTable();
        for (int i = 0; i < t.recordCount(); ++i) {
            QVariantList row;
            for (int f = 0; f < t.fieldDefs().size(); ++f) row << t.rowValue(i, f);
            out << row;
        }
        return out;
    };
    // Only the end date is set, which keeps the undated M3 in the result. The whole-result runs
    // pass 0 as firstRows, meaning no limit.
    const auto run = [](SimulationReport& r, int type, int firstRows) {
        r.frame().selectType(type);
        r.show();
        r.conditions.to = QDate(2026, 5, 31);
        r.frame().FirstRows = firstRows;
        return r.frame().runReport();
    };
    const struct {
        // The result has 4 rows, so limits 1 to 3 cut it, 4 meets it exactly and 5 goes beyond it.
        int type, firstRows;
    } cases[] = {{0, 2}, {1, 3}, {2, 2}, {3, 1}, {3, 3}, {4, 2}, {5, 3}, {3, 4}, {3, 5}};
    for (const auto& c : cases) {
        const std::string name = "type " + std::to_string(c.type) + ", first " + std::to_string(c.firstRows);
        SimulationReport whole(ctx()), first(ctx());
        ASSERT_EQ(run(whole, c.type, 0), TFunctionButtons::RunResult::Done) << name;
        const QList<QVariantList> all = rows(whole);
        // Two lines of M1 and one each of M2 and M3; M4 has no kind and the M0 heads have no
        // lines.
        ASSERT_EQ(all.size(), 4) << name;
        ASSERT_EQ(run(first, c.type, c.firstRows), TFunctionButtons::RunResult::Done) << name;
        // At a limit of 4 nothing is left over, so the frame must not claim more rows merely
        // because the limit was reached.
        const bool cut = c.firstRows < all.size();
        EXPECT_EQ(first.frame().hasMoreRows(), cut) << name;
        EXPECT_EQ(rows(first), all.mid(0, std::min<qsizetype>(c.firstRows, all.size()))) << name;
        // Completing must also succeed when the result was whole already, and must then add no row
        // twice.
        ASSERT_TRUE(first.frame().completeResult()) << name;
        EXPECT_FALSE(first.frame().hasMoreRows()) << name;
        EXPECT_EQ(rows(first), all) << name;
    }
}

namespace {
// M5: a dollar simulation of staff S2 in batch B1 suggesting cash and cheque; its lines name their
// items without an opening flag, one empty (a regular item) and one NULL (an opening item).
void addDollarSimulation(test::TestCompany& company, const QString& user) {
    company.exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'US dollar', 7)",
                     {QDateTime(QDate(2026, 1, 1), QTime())}));
    company.exec(Sql("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, RP_ML_DD, CUS_NO, USR_NO, CHK_MAN, BAT_NO, CUR_ID, EXC_RTO, "
                     "CACC_ID, BACC_ID, CHK_ID, OTH_ID, DF_ID, IRP_ID, USR) "
                     "VALUES ('2', 'M5', ?, 'V2', 'S2', 'BOSS', 'B1', 'USD', 7, 'T', 'F', 'T', 'F', 'F', 'F', ?)",
                     {QDateTime(QDate(2026, 5, 15), QTime()), user}));
    // The local amounts are the dollar ones at the head's rate of 7: 10.10 * 7 = 70.70 and 2 * 7 =
    // 14.
    company.exec(Sql("INSERT INTO TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, ARP_OPN_ID, AMTN_CLS, AMT_CLS) "
                     "VALUES ('2', 'M5', 1, 'P6', '', 70.70, 10.10), ('2', 'M5', 2, 'P7', NULL, 14, 2)"));
    // P7 exists twice, as a payable with bill OPP7 and as a receivable with bill SAP7, so a lookup
    // by number without the side would find both.
    company.exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_NO, AMTN) VALUES ('2', '2', 'P6', 'V2', 'PCP6', 500), "
                     "('2', '1', 'P7', 'V2', 'OPP7', 20), ('1', '2', 'P7', 'V2', 'SAP7', 20)"));
    // The CASE has no ELSE, so M2 and M4 end up with a NULL batch. M5 is left out to keep the B1
    // it was inserted with.
    company.exec(Sql("UPDATE TF_QENML SET BAT_NO = CASE WHEN RP_ML_NO = 'M3' THEN 'B2' WHEN RP_ML_NO = 'M1' THEN 'B1' END "
                     "WHERE RP_ML_NO <> 'M5'"));
}
}  // namespace

// A line whose opening flag is empty or NULL takes the item of its side and number: its bill is
// shown (the receivable of the same number is not its item).
TEST_F(SimulationReportTest, ALineWithoutAnOpeningFlagShowsTheBillOfItsItem) {
    addDollarSimulation(company(), ctx().record.UserName);
    SimulationReport r(ctx());
    r.frame().selectType(2);
    r.show();
    // The same number at both ends narrows the report to M5 alone.
    r.conditions.rangeFrom = r.conditions.rangeTo = "M5";
    ASSERT_EQ(r.frame().runReport(), TFunctionButtons::RunResult::Done) << r.frame().lastError().toStdString();
    MMemTable& t = r.frame().mainTable();
    QStringList bills;
    for (int i = 0; i < t.recordCount(); ++i) bills << t.rowValue(i, t.fieldIndex("BIL_NO")).toString();
    // The exact list also catches a doubled row: a match on the receivable would add SAP7 to the
    // two bills.
    EXPECT_EQ(bills, (QStringList{"PCP6", "OPP7"}));
}

// Each type and filter of the dialog: the rows are the stored ones on both engines.
TEST_F(SimulationReportTest, EachSwitchGivesTheStoredRows) {
    addDollarSimulation(company(), ctx().record.UserName);
    // The name selects the stored rows to compare with, so it has to change together with them. In
    // the "1;3" case M5 carries both flags asked for, while M1 has only cash.
    const struct {
        const char* name;
        int type;
        const char* kinds;
        int approval;
        const char* currency;
    } cases[] = {
        {"simulation", 0, "1;2;3;4;5;6", 0, ""},
        {"simulation-by-staff", 1, "1;2;3;4;5;6", 0, ""},
        {"simulation-by-number", 2, "1;2;3;4;5;6", 0, ""},
        {"simulation-by-date", 3, "1;2;3;4;5;6", 0, ""},
        {"simulation-by-approver", 4, "1;2;3;4;5;6", 0, ""},
        {"simulation-by-batch", 5, "1;2;3;4;5;6", 0, ""},
        {"simulation-cash-and-cheques", 3, "1;3", 0, ""},
        {"simulation-approved", 3, "1;2;3;4;5;6", 1, ""},
        {"simulation-unapproved", 3, "1;2;3;4;5;6", 2, ""},
        {"simulation-dollars", 3, "1;2;3;4;5;6", 0, "USD"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SimulationReport r(ctx());
        r.frame().selectType(k.type);
        r.show();
        // Without a limit on the first rows, the comparison covers the complete result.
        r.frame().FirstRows = 0;
        r.conditions.to = QDate(2026, 5, 31);
        r.conditions.kinds = k.kinds;
        r.conditions.approval = k.approval;
        r.conditions.currency = k.currency;
        ASSERT_EQ(r.frame().runReport(), TFunctionButtons::RunResult::Done) << r.frame().lastError().toStdString();
        // The listed columns are the ones compared, among them the bill found through the item and
        // the six kind flags.
        EXPECT_TRUE(test::MatchesStoredRows("writeoff", k.name, r.frame().mainTable(),
                                            {"CUS_NO", "RP_ML_DD", "RP_ML_NO", "SAL_NO", "CHK_MAN", "BAT_NO", "CUR_NAME", "EXC_RTO",
                                             "ARP_NO", "AMTN_CLS", "AMT_CLS", "BIL_NO", "CACC_ID", "BACC_ID", "CHK_ID", "OTH_ID",
                                             "DF_ID", "IRP_ID"}));
    }
}

TEST(SimulationReportSettings, TextAndDefaults) {
    SimulationReportConditions c;
    c.approval = 2;
    c.departments = "D1;D2";
    c.kinds = "1;2";
    c.currency = "USD";
    // The fields are type, approval, departments, department mode, kinds and currency, separated
    // by commas, which is why lists inside a field use semicolons.
    EXPECT_EQ(SimulationSettingsText(c), "0,2,D1,1,1;2,USD") << "mode 1 keeps the first department";
    SimulationReportConditions back;
    ReadSimulationSettings("3,2,D1,0,1;2,USD", 3, back);
    EXPECT_EQ(QStringList({QString::number(back.type), QString::number(back.approval), back.departments,
                           QString::number(back.departmentMode), back.kinds, back.currency}),
              QStringList({"3", "2", "D1", "0", "1;2", "USD"}));
    // back still holds D1, mode 0 and "1;2" from the reading above. Fields missing from a short
    // text must be reset to their defaults rather than keep those values.
    ReadSimulationSettings("4", 4, back);
    EXPECT_EQ(QStringList({back.departments, QString::number(back.departmentMode), back.kinds}),
              QStringList({"0000", "1", "1;2;3;4;5;6"}));
    // An entry that is no kind is skipped and a repeated one counts once, so "5;x;6;5" gives two
    // columns.
    EXPECT_EQ(SimulationKindFields("5;x;6;5"), QStringList({"DF_ID", "IRP_ID"}));
}

TEST_F(SimulationReportTest, WindowRunsPrintsAndExports) {
    ScriptedPrompter prompts;
    TQENBSForm w(ctx());
    w.show();
    QApplication::processEvents();
    TFunctionButtons& frame = w.report().frame();
    auto* types = w.findChild<QComboBox*>("ReportType");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(4);
    // Qt sends activated only when a user picks an entry, so the test emits it after setting the
    // index from code.
    emit types->activated(4);
    EXPECT_EQ(frame.reportType(), 4);
    // Type 4 offers the approver field in place of the from/to range, and type 2 brings the range
    // back.
    EXPECT_TRUE(w.EditPRD_DSC->isVisibleTo(&w));
    EXPECT_FALSE(w.B_Condition->isVisibleTo(&w));
    types->setCurrentIndex(2);
    emit types->activated(2);
    EXPECT_TRUE(w.B_Condition->isVisibleTo(&w));

    // A date that is no date is refused and nothing runs.
    w.B_DD->setText("2026/13/45");
    w.findChild<QToolButton*>("btF3")->click();
    EXPECT_EQ(frame.mainTable().recordCount(), 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    // Dropping the expected refusal lets the check at the end of the test prove that nothing after
    // it prompted.
    prompts.shown.clear();

    w.B_DD->setDate(QDate(2026, 5, 1));
    w.E_DD->setDate(QDate(2026, 5, 31));
    // The ends are entered in reverse on purpose; the run swaps them and writes them back to the
    // edits.
    w.B_Condition->setText("M2");
    w.E_Condition->setText("M1");
    w.findChild<QToolButton*>("btF3")->click();
    ASSERT_EQ(frame.mainTable().recordCount(), 3) << frame.lastError().toStdString();
    EXPECT_EQ(w.B_Condition->text(), "M1") << "the range as the run read it";
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    EXPECT_EQ(model->fieldAt(0), "RP_ML_NO");
    EXPECT_EQ(model->fieldAt(3), "CACC_ID");
    // Drilling down from the first row leads to the simulation itself, given as its bill kind and
    // number.
    EXPECT_EQ(w.drillDown(0, 0), std::make_pair(QString("CM"), QString("M1")));

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("sim.xlsx"), pdf = dir.filePath("sim.pdf");
    w.bar().exportXlsx(xlsx);
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    // A workbook can keep its cell texts in this shared part, so the report's texts are looked for
    // here instead of in the sheet.
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("M2") && strings.contains("One")) << strings.toStdString();
    w.bar().exportPdf(pdf);
    QProcess p;
    // Needs the pdftotext program on the machine; if it cannot start, the text stays empty and the
    // check below fails.
    p.start("pdftotext", {pdf, "-"});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // 220.50 is the total of the three rows, 100 + 50.5 + 70, so finding it shows that the total
    // was printed too.
    EXPECT_TRUE(text.contains("M2") && text.contains("220.50")) << text.toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}

// The condition dialog's widgets: the payment kinds through their picker, the approval filter;
// "1;2" then drops the simulation that suggests only an offset and an advance.
TEST_F(SimulationReportTest, DialogKindsAndApprovalThroughTheWidgets) {
    ScriptedPrompter prompts;
    TQENBSForm w(ctx());
    w.show();
    QApplication::processEvents();
    TFunctionButtons& frame = w.report().frame();
    frame.selectType(4);
    {
        ConditionDialog dlg(frame, &w);
        // The dialog gets its buttons from the window's bar before build is called.
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        auto* kinds = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_AMTN"));
        auto* approval = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOCHK"));
        ASSERT_TRUE(kinds && approval);
        EXPECT_EQ(kinds->text(), "1;2;3;4;5;6");
        ASSERT_EQ(approval->count(), 3);
        // Stands in for the picker window, so the click below returns without a user. It clears
        // the selection and then, for digits 1 and 2, includes the first available entry starting
        // with that digit; returning true accepts the choice.
        SetSelectItemsRunner([](ItemSelection& s) {
            s.excludeAll();
            for (const QChar digit : {QChar('1'), QChar('2')})
                for (int i = 0; i < s.available.size(); ++i)
                    if (s.available[i].startsWith(digit)) {
                        s.include(i);
                        break;
                    }
            return true;
        });
        kinds->parentWidget()->findChild<QToolButton*>()->click();
        // The runner is set globally, so it is taken out again before anything else can open a
        // picker.
        SetSelectItemsRunner(nullptr);
        EXPECT_EQ(kinds->text(), "1;2");
        // Index 2 is the unapproved filter, the same value that the approval condition holds.
        approval->setCurrentIndex(2);
        EXPECT_TRUE(dlg.confirm());
    }
    EXPECT_EQ(w.report().conditions.kinds, "1;2");
    EXPECT_FALSE(w.EditPRD_DSC->isVisibleTo(&w)) << "no approver list for the unapproved";
    // Read as type 4, approval 2, department 0000, mode 1, kinds "1;2" and an empty currency after
    // the last comma.
    EXPECT_EQ(frame.savedSettings(4), "4,2,0000,1,1;2,");
    w.B_DD->setDate(QDate(2026, 5, 1));
    w.E_DD->setDate(QDate(2026, 5, 31));
    w.findChild<QToolButton*>("btF3")->click();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "M2 is the only unapproved one, and it is offset/advance only";
    // Kind 5 is the DF_ID flag, which M2 has. The approval filter from the dialog still applies,
    // so its single line is the one row that comes back.
    w.report().conditions.kinds = "5";
    w.findChild<QToolButton*>("btF3")->click();
    EXPECT_EQ(frame.mainTable().recordCount(), 1);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}

}  // namespace
