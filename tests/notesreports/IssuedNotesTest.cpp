// The reports of batch-issued notes and of the worksheets' cheques on real databases: every type
// and switch against stored rows, the issuer range's four cases, the note's status looked up on
// its own side, groups without a value keeping their subtotal, the settled open item of a cheque,
// the totals against the bills, and the windows driven through their widgets.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>

#include "Edits.h"
#include "HostInterface.h"
#include "NotesFixture.h"
#include "ReportWindowDriving.h"
#include "ZipEntries.h"
#include "notesreports/IssuedNotes.h"
#include "notesreports/ui/Qenck.h"
#include "notesreports/ui/Qencn.h"
#include "Edition.h"

using namespace qen;
using Kind = IssuedNotesReport::Kind;

namespace {

// Runs the Batch and Worksheet kinds of the issued-notes report on a few bills and cheques and
// compares rows, totals, settings and drill targets with what was stored. SetUp adds that data to
// the shared notes; a test takes defaults(), changes the conditions it is about and hands them to
// run(), which leaves the report in report_ for column() and direct table reads. KP02 and OP02 are
// saved without department, account, issuer, supplier or approver, and several expected results
// turn on them. The last test drives the two windows, which hold reports of their own.
class IssuedNotesTest : public test::NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        sharedNotes();
        // The users go into the users database, not the company's, under the context's company
        // number; ISS1 and ISS2 are the codes the bills and sheets below name as issuer.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, 'ISS1', 'Issuer one', 'F'), "
                                            "(?, 'ISS2', 'Issuer two', 'F'), (?, ?, 'Clerk', 'T')",
                                            {ctx().record.CompNo, ctx().record.CompNo, ctx().record.CompNo, ctx().record.UserName}));
        const auto bill = [&](const char* no, QDate dd, const char* dep, const char* bacc, const char* man, const char* approver) {
            // The bank is bound only together with an account, so KP02 has neither. The voucher
            // number is made from the bill's: KP01 gets VKP01.
            company().exec(Sql("INSERT INTO MF_KP (KP_NO, KP_DD, DEP, BACC_NO, BNK_NO, KP_MAN, VOH_NO, REM, CHK_MAN) VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, 'bill', ?)",
                               {no, day(dd), text(dep), text(bacc), bacc ? QVariant("BK1") : QVariant(), text(man),
                                QString("V") + no, text(approver)}));
        };
        const auto line = [&](const char* no, int itm, const char* cus, const char* amtn, const char* chk, const char* sw) {
            // Each line falls due on 1 May 2026, outside the March range of the tests, so a report
            // that filtered by due date instead of bill date would come back empty.
            company().exec(Sql("INSERT INTO TF_KP (KP_NO, ITM, CUS_NO, AMTN, END_DD, CHK_NO, CHK_SW, PRT_SW, REM) VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, 'N', 'line')",
                               {no, itm, text(cus), money(amtn), day(QDate(2026, 5, 1)), chk, sw}));
        };
        bill("KP01", QDate(2026, 3, 2), "D1", "BA1", "ISS1", "BOSS");
        line("KP01", 1, "S1", "100", "P01", "Y");
        line("KP01", 2, "S1", "50", "X01", "N");
        // N01 is a note receivable: a payable note of that number there is not.
        bill("KP02", QDate(2026, 3, 5), nullptr, nullptr, nullptr, nullptr);
        line("KP02", 1, nullptr, "30", "N01", nullptr);
        bill("KP03", QDate(2026, 3, 9), "D2", "BA1", "ISS2", "BOSS");
        line("KP03", 1, "S1", "20", "P02", "Y");

        const auto sheet = [&](const char* no, QDate dd, const char* dep, const char* bacc, const char* man, const char* approver) {
            // The arguments come in the same order as for bill, but MF_CHK1 is filled account
            // first and department after the issuer; the value list has to follow the columns, not
            // the parameters.
            company().exec(Sql("INSERT INTO MF_CHK1 (OPN_NO, CHK_DD, BACC_NO, END_DD, OPN_MAN, DEP, VOH_NO, REM, CHK_MAN) VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, 'sheet', ?)",
                               {no, day(dd), text(bacc), day(QDate(2026, 4, 30)), text(man), text(dep), QString("V") + no,
                                text(approver)}));
        };
        const auto cheque = [&](const char* no, int itm, const char* cus, const char* amtn, const char* chk, const char* arp) {
            // ARP_OPN_ID is '2' even where no open item is given, so for C02 and C03 it is the
            // missing ARP_NO alone that keeps them from finding one.
            company().exec(Sql("INSERT INTO TF_CHK1 (OPN_NO, ITM, CUS_NO, AMTN, CHK_NO, CHK_SW, PRT_SW, PT_NO, ARP_NO, ARP_OPN_ID) VALUES "
                               "(?, ?, ?, ?, ?, 'Y', 'N', ?, ?, '2')",
                               {no, itm, text(cus), money(amtn), chk, QString("PT") + chk, text(arp)}));
        };
        sheet("OP01", QDate(2026, 3, 3), "D1", "BA1", "ISS1", "BOSS");
        cheque("OP01", 1, "S1", "60", "C01", "AP01");
        cheque("OP01", 2, "S1", "40", "C02", nullptr);
        sheet("OP02", QDate(2026, 3, 8), nullptr, nullptr, nullptr, nullptr);
        cheque("OP02", 1, nullptr, "25", "C03", nullptr);
        // The one open item, reached from cheque C01 through ARP_NO AP01 and the '2' in OPN_ID. It
        // stands at 100 with 60 received, the 60 being C01's amount.
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_NO, BIL_DD, AMTN, AMTN_RCV) VALUES "
                           "('2', '2', 'AP01', 'S1', 'PC0001', ?, 100, 60)",
                           {day(QDate(2026, 2, 20))}));
    }
    // Builds a new report each time and drops the one before, so a table reference taken from
    // report_ is dead after the next call. The conditions are assigned after show(), as the last
    // write before the run. A failed run is recorded with EXPECT, because ASSERT cannot be used in
    // a function that returns a value.
    IssuedNotesReport& run(Kind kind, const IssuedNotesConditions& c) {
        report_ = std::make_unique<IssuedNotesReport>(ctx(), kind);
        report_->show();
        report_->conditions = c;
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    // Starts from what readSettings gives for no saved text, then turns page grouping off so that
    // only note rows are left to count. March covers the bills (2, 5 and 9 March) and the sheets
    // (3 and 8 March).
    IssuedNotesConditions defaults(int type) {
        IssuedNotesConditions c;
        IssuedNotesReport::readSettings(QString(), type, c);
        c.pageGrouping = false;
        c.from = shown(QDate(2026, 3, 1));
        c.to = shown(QDate(2026, 3, 31));
        return c;
    }
    QStringList column(const char* field) {
        QStringList out;
        MMemTable& t = report_->frame().mainTable();
        for (int r = 0; r < t.recordCount(); ++r) out << test::CellText(t, r, field).trimmed();
        return out;
    }
    std::unique_ptr<IssuedNotesReport> report_;
};

// One run of the table-driven test: set changes the defaults of the given type, and name both
// finds the stored rows and marks a failure.
struct Case {
    const char* name;
    Kind kind;
    int type;
    std::function<void(IssuedNotesConditions&)> set;
};

}  // namespace

TEST_F(IssuedNotesTest, EverySwitchGivesItsStoredRows) {
    // The type numbers of the two kinds differ: Batch has the bill range as type 3, Worksheet has
    // not, so supplier, approver and note numbers are 4, 5, 6 in the one and 3, 4, 5 in the other.
    const std::vector<Case> cases = {
        {"issued_batch_account_pages", Kind::Batch, 0, [](IssuedNotesConditions& c) { c.pageGrouping = true; }},
        {"issued_batch_date_authorised", Kind::Batch, 1, [](IssuedNotesConditions& c) { c.authorisation = 1; }},
        {"issued_batch_bill_range", Kind::Batch, 3, [](IssuedNotesConditions& c) {
             // Once exchanged, the range runs from KP01 to KP02 and leaves KP03 outside.
             c.rangeFrom = "KP02";
             c.rangeTo = "KP01";  // reversed: exchanged
         }},
        {"issued_batch_supplier_pages", Kind::Batch, 4, [](IssuedNotesConditions& c) { c.pageGrouping = true; }},
        {"issued_batch_approver_list", Kind::Batch, 5, [](IssuedNotesConditions& c) {
             c.approval = 1;
             c.list = "BOSS";
         }},
        {"issued_batch_unapproved_unauthorised", Kind::Batch, 5, [](IssuedNotesConditions& c) {
             // KP02 is the only bill saved without CHK_MAN, and its one line has a null CHK_SW,
             // neither Y nor N.
             c.approval = 2;
             c.authorisation = 2;
         }},
        {"issued_batch_note_numbers", Kind::Batch, 6, [](IssuedNotesConditions& c) {
             c.rangeFrom = "P01";
             c.from = "";
         }},
        {"issued_batch_listed_department", Kind::Batch, 1, [](IssuedNotesConditions& c) {
             c.departments = "D1";
             // The default is 1, which the department tree case below keeps; the two cases differ
             // in this value alone.
             c.depMode = 0;
         }},
        {"issued_batch_department_tree", Kind::Batch, 1, [](IssuedNotesConditions& c) { c.departments = "D1"; }},
        {"issued_sheet_account_pages", Kind::Worksheet, 0, [](IssuedNotesConditions& c) { c.pageGrouping = true; }},
        {"issued_sheet_supplier", Kind::Worksheet, 3, [](IssuedNotesConditions& c) { c.rangeTo = "S1"; }},
        {"issued_sheet_approver_pages", Kind::Worksheet, 4, [](IssuedNotesConditions& c) { c.pageGrouping = true; }},
        {"issued_sheet_cheque_numbers", Kind::Worksheet, 5, [](IssuedNotesConditions& c) { c.rangeTo = "C02"; }},
    };
    for (const Case& k : cases) {
        // Fresh defaults for each case, so no switch set by one case leaks into the next.
        IssuedNotesConditions c = defaults(k.type);
        k.set(c);
        run(k.kind, c);
        const QStringList fields = k.kind == Kind::Batch
                                       ? QStringList{"KP_DD", "KP_NO", "DEP_NAME", "BACC_NAME", "BNK_NAME", "KPR_NAME", "CHK_SW",
                                                     "CUS_NO", "CUS_SNM", "AMTN", "CHK_NO", "CHK_STS", "CHK_MAN_NAME", "GROUP"}
                                       : QStringList{"CUS_NO", "CUS_NAME", "CHK_DD", "OPN_NO", "AMTN_CLS", "BACC_NAME", "CHK_NO",
                                                     "PT_NO", "ARP_NO", "AMTN", "AMTN_RCV", "BIL_NO", "OPN_MAN_NAME", "DEP_NAME",
                                                     "CHK_MAN_NAME", "GROUP"};
        EXPECT_TRUE(test::MatchesStoredRows("notesreports", k.name, report_->frame().mainTable(), fields)) << k.name;
    }
}

// The issuer range: both ends, the from-end alone, the to-end alone (not without an issuer), none
// (every bill with an issuer).
TEST_F(IssuedNotesTest, TheIssuerRangeHasFourCases) {
    const struct {
        const char *from, *to;
        QStringList bills;
    } cases[] = {
        {"ISS1", "ISS2", {"KP01", "KP01", "KP03"}},
        {"ISS2", "", {"KP03"}},
        {"", "ISS1", {"KP01", "KP01"}},
        {"", "", {"KP01", "KP01", "KP03"}},
    };
    // A bill appears once per line, so KP01 is expected twice wherever ISS1 is in the range. KP02
    // has no issuer and must stay out of all four, also where only the upper end is given.
    for (const auto& k : cases) {
        IssuedNotesConditions c = defaults(2);
        c.rangeFrom = k.from;
        c.rangeTo = k.to;
        run(Kind::Batch, c);
        EXPECT_EQ(column("KP_NO"), k.bills) << k.from << ".." << k.to;
    }
    // The worksheets' issuer the same way.
    IssuedNotesConditions c = defaults(2);
    // OP01 comes twice for its two cheques; OP02, without an issuer, stays out.
    c.rangeTo = "ISS1";
    run(Kind::Worksheet, c);
    EXPECT_EQ(column("OPN_NO"), (QStringList{"OP01", "OP01"}));
}

// Every note of the bills once; each group's subtotal, also of the bill without an issuer.
TEST_F(IssuedNotesTest, TotalsEqualTheBillsAndEmptyGroupsKeepTheirSubtotal) {
    for (Kind kind : {Kind::Batch, Kind::Worksheet}) {
        // The sums come straight from the line tables: 100 + 50 + 30 + 20 = 200 for the bills, 60
        // + 40 + 25 = 125 for the worksheets.
        const Decimal stored = Decimal::fromVariant(
            company().scalar(Sql(kind == Kind::Batch ? "SELECT SUM(AMTN) FROM TF_KP" : "SELECT SUM(AMTN) FROM TF_CHK1")));
        // The cheque's own amount is AMTN_CLS in the worksheet report, which has an AMTN column
        // besides.
        const char* amount = kind == Kind::Batch ? "AMTN" : "AMTN_CLS";
        // The bounds stop before the last type of each kind, the one by note or cheque number.
        for (int type = 0; type < (kind == Kind::Batch ? 6 : 5); ++type) {
            if (type == 2 || (kind == Kind::Batch && type == 3)) continue;  // an empty range: only bills with an issuer
            IssuedNotesConditions c = defaults(type);
            c.pageGrouping = true;
            run(kind, c);
            Decimal rows, subtotals;
            MMemTable& t = report_->frame().mainTable();
            const char* mark = kind == Kind::Batch ? "KP_NO" : "CHK_NO";
            // A subtotal row is known by the caption text(12000) in the mark column; its amount
            // goes into subtotals, that of any other row into rows. Without the split each amount
            // would count twice.
            for (t.first(); !t.eof(); t.next())
                (t.asString(mark) == report_->text(12000) ? subtotals : rows) =
                    (t.asString(mark) == report_->text(12000) ? subtotals : rows) + t.asDecimal(amount);
            EXPECT_EQ(rows, stored) << int(kind) << " " << type;
            // This catches a lost group without a value: by account, BA1 gives 170 and the bill
            // without an account 30. Were that last subtotal missing, 170 would stand against 200.
            EXPECT_EQ(subtotals, stored) << int(kind) << " " << type;
        }
    }
}

TEST_F(IssuedNotesTest, SettingsAndDrillTargets) {
    IssuedNotesConditions c;
    IssuedNotesReport::readSettings("", 2, c);
    // The text holds approval, department, depMode, authorisation and page grouping, in that
    // order. The type is not in it; it comes from the argument of readSettings.
    EXPECT_EQ(IssuedNotesReport::settingsText(c), "0,0000,1,0,1");
    c.departments = "D1;D2";
    c.authorisation = 2;
    c.pageGrouping = false;
    // Of several departments only the first is written, so D1;D2 is saved as D1.
    EXPECT_EQ(IssuedNotesReport::settingsText(c), "0,D1,1,2,0");
    IssuedNotesReport::readSettings("1,D2,0,1,0", 4, c);
    EXPECT_EQ(c.type, 4);
    EXPECT_EQ(c.approval, 1);
    EXPECT_EQ(c.depMode, 0);
    EXPECT_FALSE(c.pageGrouping);

    run(Kind::Worksheet, defaults(5));
    MMemTable& t = report_->frame().mainTable();
    // drillTarget answers for the table's current row, so the cursor has to be on the cheque
    // first.
    ASSERT_TRUE(t.locate("CHK_NO", {"C01"}));
    // The open item's column leads to the bill behind the item, PC0001 from MF_ARP, not to AP01
    // itself.
    EXPECT_EQ(report_->drillTarget("ARP_NO"), (std::pair<QString, QString>{"PC", "PC0001"}));
    EXPECT_EQ(report_->drillTarget("OPN_NO"), (std::pair<QString, QString>{"KL", "OP01"}));
    EXPECT_EQ(report_->drillTarget("PT_NO"), (std::pair<QString, QString>{"PT", "PTC01"}));
    ASSERT_TRUE(t.locate("CHK_NO", {"C02"}));
    EXPECT_EQ(report_->drillTarget("BIL_NO"), std::nullopt) << "no settled item";
    // This replaces report_, so t must not be used from here on; the next line fetches the table
    // anew.
    run(Kind::Batch, defaults(1));
    report_->frame().mainTable().first();
    EXPECT_EQ(report_->drillTarget("KP_NO"), (std::pair<QString, QString>{"KM", "KP01"}));
}

TEST_F(IssuedNotesTest, TheWindowsRunTheirTypesAndExport) {
    // Gives the bill id KM, the drill target of KP_NO, its menu name; the double click below is
    // expected to open QenCL.
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('KM', 'QenCL')"));
    TQENCNFORM w(ctx());
    w.show();
    // Lets the events posted by show() run before the widgets are driven; handling one may post
    // others, hence several passes.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    test::ChooseReportType(w.bar(), 6);
    EXPECT_TRUE(w.B_DD->isHidden()) << "the note numbers have no dates";
    w.B_Condition->setText("P01");
    w.E_Condition->setText("P02");
    test::ClickButton(w, "btF3");
    // The window keeps its report between runs, so this reference also serves the second run
    // below.
    MMemTable& t = w.report().frame().mainTable();
    ASSERT_EQ(t.recordCount(), 2) << w.report().frame().lastError().toStdString();
    test::ChooseReportType(w.bar(), 1);
    w.B_DD->setDate(QDate(2026, 3, 1));
    w.E_DD->setDate(QDate(2026, 3, 31));
    test::ClickButton(w, "btF3");
    // By date there is one subtotal for each of 2, 5 and 9 March. The run by note numbers above
    // gave P01 and P02 with no subtotal row.
    ASSERT_EQ(t.recordCount(), 7) << "four notes and three subtotals";
    QStringList opened;
    // The hook captures the local list by reference, so it is taken off again right after the
    // double click.
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    auto* model = w.grid().model();
    emit w.grid().doubleClicked(model->index(0, test::GridColumnOf(model, "KP_NO")));
    host().RunDLL1 = nullptr;
    EXPECT_EQ(opened, QStringList{"QenCL:KP01"});
    QTemporaryDir dir;
    w.bar().exportXlsx(dir.filePath("issued.xlsx"));
    const test::ZipEntries zip(dir.filePath("issued.xlsx"));
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("Sup one"));
    w.bar().exportPdf(dir.filePath("issued.pdf"));
    // KP03 is the bill with the latest date, so finding it shows that the export got as far as the
    // last group.
    EXPECT_TRUE(test::PdfText(dir.filePath("issued.pdf")).contains("KP03"));
    w.close();

    TQenckForm k(ctx());
    k.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    test::ChooseReportType(k.bar(), 3);
    k.B_DD->setDate(QDate(2026, 3, 1));
    k.E_DD->setDate(QDate(2026, 3, 31));
    test::ClickButton(k, "btF3");
    // S1 has C01 and C02, and C03 has no supplier but still gets a subtotal of its own.
    EXPECT_EQ(k.report().frame().mainTable().recordCount(), 3 + 2) << "three cheques, two suppliers' subtotals";
    k.close();
}
