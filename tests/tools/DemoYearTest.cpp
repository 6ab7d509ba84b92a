// Four months of the demo company's business, made through the bill services: its balances equal
// their rebuilds, its bills have their vouchers, the bill windows offer open items, every report
// shows rows and every note operation finds its template.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <functional>

#include "Calendar.h"
#include "DemoCompany.h"
#include "DemoRebuilds.h"
#include "Progress.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "bank/AccountMovements.h"
#include "bank/AccountTotalsRebuild.h"
#include "bank/BankReconciliation.h"
#include "bank/FundsForecast.h"
#include "bank/WorkingCapitalForecast.h"
#include "expense/ClaimReports.h"
#include "expense/IncomeExpenseReports.h"
#include "ledgers/Ledger.h"
#include "ledgers/Summary.h"
#include "notes/BatchSlip.h"
#include "notes/NoteChanges.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"
#include "statistics/AccountStatement.h"
#include "statistics/Ageing.h"
#include "statistics/Statistics.h"
#include "statistics/YearlyStatistics.h"
#include "writeoff/SimulationReport.h"
#include "writeoff/WriteOffLists.h"
#include "CompanyLogin.h"

using namespace qen;
using namespace qen::test;

namespace {

const QDate kThrough(2026, 12, 16);

// One demo of four months per test program run: the tests only read it.
class DemoYear : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the class, so the tests share one
    // company. A test that changes it changes it for those that run later.
    static void SetUpTestSuite() {
        company_ = new TestCompany(QStringLiteral("_year"));
        demo::DemoOptions o;
        o.through = kThrough;
        o.months = 4;
        summary_ = new demo::DemoSummary(demo::generateDemoCompany(company_->setting(), o));
    }
    // The pointers are static and outlive the objects, so they are set to null.
    static void TearDownTestSuite() {
        delete summary_;
        delete company_;
        summary_ = nullptr;
        company_ = nullptr;
    }
    // Context and company record are set again for each test, since TearDown clears the context
    // and a test may have changed the record. The company itself isn't made anew.
    void SetUp() override {
        CompanyContext::setCurrent(&ctx());
        LoadCompanyRecord(ctx(), QStringLiteral("01"), QStringLiteral("ADMIN"));
    }
    void TearDown() override { CompanyContext::setCurrent(nullptr); }

    CompanyContext& ctx() { return company_->ctx(); }
    QSqlDatabase db() { return company_->orv(); }
    // Blanks around a stored code are cut off, so the result can be used as a key or tested with
    // isEmpty(); a query without rows gives an empty text.
    QString text(const Sql& sql) { return company_->scalar(sql).toString().trimmed(); }
    // A null result turns into 0. Checks that expect zero are therefore paired in this file with
    // others that demand rows.
    int number(const Sql& sql) { return company_->scalar(sql).toInt(); }
    // Several reports take their period as text, as a clerk would type it. The context decides the
    // form, so dates aren't written out by hand in the tests.
    QString date(const QDate& d) { return R_ChinaToTWData(ctx(), d); }
    QDate first() const { return summary_->first; }
    QDate last() const { return summary_->last; }

    static TestCompany* company_;
    static demo::DemoSummary* summary_;
    ScriptedPrompter prompts_;
};

TestCompany* DemoYear::company_ = nullptr;
demo::DemoSummary* DemoYear::summary_ = nullptr;

}  // namespace

TEST_F(DemoYear, HoldsEveryKindOfBill) {
    // The names are the keys under which the generator counts its work, and not all are bill ids:
    // "undo" and "BX approved" are counts too. A kind that dropped out of the demo would let the
    // balance and voucher tests pass with nothing to look at, so its absence must show here.
    for (const char* kind : {"SA", "PC", "RT",          "PT", "DR", "DP", "CR", "CP", "BT", "BM", "EP", "ER",   "E1",
                             "E2", "BX", "BX approved", "AT", "AD", "FD", "R2", "R3", "R7", "R8", "R9", "undo", "CM"})
        EXPECT_GT(summary_->billsOf(kind), 0) << kind;
    // The number of voucher templates the summary reports must be the number stored.
    EXPECT_EQ(summary_->billsOf("MF_VHID"), number(Sql("SELECT COUNT(*) FROM MF_VHID")));
    EXPECT_GT(number(Sql("SELECT COUNT(*) FROM TF_QEN WHERE IRP_ID = 'T'")), 0) << "advances";
    EXPECT_GT(number(Sql("SELECT COUNT(*) FROM TF_QEN1")), 0) << "advances used";
    EXPECT_GT(number(Sql("SELECT COUNT(*) FROM MF_ARP WHERE OPN_ID = '1'")), 0) << "opening items";
    EXPECT_GT(number(Sql("SELECT COUNT(*) FROM MF_ARP WHERE COALESCE(CUR_ID, '') <> ''")), 0) << "items in currency";
    // A batch write-off line whose item is on the other side than the slip is an offset, for
    // example a payable item cleared on a receivable slip.
    EXPECT_GT(number(Sql("SELECT COUNT(*) FROM TF_CLS WHERE ARP_ID <> RP_ID")), 0) << "offsets";
    // Claims wait for the manager's approval: those of the last month still do.
    EXPECT_GT(number(Sql("SELECT COUNT(*) FROM SH_DJ WHERE BIL_ID = 'BX' AND COALESCE(USR_CLOSE, '') = ''")), 0);
    // A claim that is approved needs a row in SH_DJ, which shows it went through the approval
    // steps; without one it was approved directly when saved. Claims of the user MANAGER are left
    // out of this rule.
    EXPECT_EQ(number(Sql("SELECT COUNT(*) FROM MF_BX WHERE COALESCE(CHK_MAN, '') <> '' AND USR <> 'MANAGER' AND "
                         "NOT EXISTS (SELECT 1 FROM SH_DJ D WHERE D.BIL_ID = 'BX' AND D.BIL_NO = MF_BX.BX_NO)")),
              0)
        << "a clerk's claim approved at save";
    // Every sales and purchase item has its bill's lines, which the open-item filter needs.
    EXPECT_EQ(number(Sql("SELECT COUNT(*) FROM MF_ARP A WHERE A.BIL_ID IN ('SA', 'PC') AND NOT EXISTS (SELECT 1 FROM "
                         "TF_PSS L WHERE L.PS_ID = A.BIL_ID AND L.PS_NO = A.BIL_NO)")),
              0);
}

TEST_F(DemoYear, NoBillWritesOffAnItemBilledAfterIt) {
    // Each line carries the date of its item and that of its bill. The same day is allowed; only a
    // later item counts as wrong.
    EXPECT_EQ(number(Sql("SELECT COUNT(*) FROM TC_QEN WHERE BIL_DD > RP_DD")), 0) << "receipts and payments";
    // The lines of a batch write-off are compared with the date of their slip's header, found
    // through RP_ID and CLS_NO together.
    EXPECT_EQ(number(Sql("SELECT COUNT(*) FROM TF_CLS C JOIN MF_CLS H ON H.RP_ID = C.RP_ID AND H.CLS_NO = C.CLS_NO "
                         "WHERE C.BIL_DD > H.CLS_DD")),
              0)
        << "batch write-offs";
}

TEST_F(DemoYear, EveryBalanceEqualsItsRebuild) {
    // The result is a text describing differences, so an empty one means that each rebuild agreed.
    // This check works from the stored bills with plain SQL, independent of the module's own
    // rebuild used below.
    EXPECT_EQ(CheckRoundTripRebuilds(db(), DemoRoundTripTables()), QString());
    // The module's own rebuild of the monthly account totals gives what the bills posted.
    const std::vector<RoundTripTable> totals = {{"SBAC", true, {"YEARS", "BACC_NO", "DEP", "MONTHS", "OPN_ID"}, {}}};
    // The snapshot must be taken before the rebuild runs; afterwards the totals posted by the
    // bills could no longer be told from the rebuilt ones.
    const RoundTripSnapshot posted = TakeRoundTripSnapshot(db(), totals);
    // Two empty snapshots would show no difference either, so there must be rows to compare.
    ASSERT_FALSE(posted.at("SBAC").isEmpty());
    // The range goes from the month of the first day to the month of the last, so it covers the
    // whole period of business. The rebuild works on the company the tests share; the comparison
    // below also shows that the later tests find the same totals as before.
    ASSERT_EQ(AccountTotalsRebuild(ctx()).run({first().year(), first().month()}, {last().year(), last().month()}, true),
              AccountTotalsRebuild::Result::Done);
    EXPECT_EQ(DiffRoundTripSnapshots(posted, TakeRoundTripSnapshot(db(), totals)), QString());
}

TEST_F(DemoYear, TheBillWindowsOfferOpenItems) {
    // The customer and the supplier with the most open items.
    const auto busiest = [&](const char* arpId) {
        // Only the first row of the result is used. Equal counts are settled by the lower CUS_NO,
        // so the same party is chosen on each run. A CLOSE_ID that is null counts as open.
        return text(
            Sql("SELECT CUS_NO FROM MF_ARP WHERE ARP_ID = ? AND COALESCE(CLOSE_ID, 'F') <> 'T' AND BIL_ID IN "
                "('SA', 'PC') GROUP BY CUS_NO ORDER BY COUNT(*) DESC, CUS_NO",
                {QString::fromLatin1(arpId)}));
    };
    // The side is used three times: as ARP_ID in the search, as the kind of bill and as the side
    // of the batch write-off.
    for (const char* side : {"1", "2"}) {
        const QString party = busiest(side);
        ASSERT_FALSE(party.isEmpty()) << side;
        TQenAAData data(ctx());
        ReceiptBill bill(ctx(), data, QString::fromLatin1(side));
        bill.newBill();
        // The steps follow a clerk's way through the window: new bill, date, then customer. Each
        // value is set in the head first and the leave call comes after it, since that call works
        // on what the field holds. The bill is dated on the last day of business, so the demo's
        // items aren't later than the bill.
        bill.head().setValue("RP_DD", QDateTime(last(), QTime(0, 0)));
        bill.leaveDate();
        bill.head().setValue("CUS_NO", party);
        ASSERT_TRUE(bill.leaveCustomer()) << prompts_.shown.join(" / ").toStdString();
        EXPECT_GT(bill.gridTable().recordCount(), 0) << "receipt or payment of " << party.toStdString();
        // Nothing is saved: the bill is dropped, so the shared company stays as it was for the
        // other tests.
        bill.cancelEdit();

        // The same party is asked for a second time by the other way, the batch write-off list.
        // Only the party is set and the other conditions keep their defaults.
        WriteOffItemQuery q;
        q.cusNo = party;
        EXPECT_FALSE(LoadWriteOffItems(ctx(), QString::fromLatin1(side), q).isEmpty())
            << "batch write-off of " << party.toStdString();
    }
}

// The rows of a report's run; -1 when it does not finish.
int rowsOf(TFunctionButtons& frame) {
    // A run that stops, perhaps with a message, gives -1 and so differs from a finished report
    // without rows, which gives 0.
    return frame.runReport() == TFunctionButtons::RunResult::Done ? frame.mainTable().recordCount() : -1;
}

// Runs the report of each side (or kind) on its first type with the period set: the rows of all,
// or what the first one that shows none gives.
template <typename Report, typename Side>
int eachSide(CompanyContext& ctx, std::initializer_list<Side> sides, const std::function<void(Report&)>& period) {
    int n = 0;
    // The first side without rows ends the loop, so a full side can't hide an empty one: with 12
    // rows and then none the result is 0, not 12. Each side gets a report object of its own, so no
    // conditions carry over.
    for (Side side : sides) {
        Report r(ctx, side);
        r.show();
        // The period is set after show(), so nothing show() does to the conditions can replace it.
        period(r);
        const int k = rowsOf(r.frame());
        if (k <= 0) return k;
        n += k;
    }
    return n;
}

TEST_F(DemoYear, EveryReportsFirstTypeShowsRows) {
    const QString from = date(first()), to = date(last());
    // The reports share no base type for their conditions, and the period fields have different
    // names. This lambda and the next are generic, so each fits any report whose conditions have
    // its two field names.
    const auto periodTexts = [&](auto& r) {
        r.conditions.periodFrom = from;
        r.conditions.periodTo = to;
    };
    const auto fromTo = [&](auto& r) {
        r.conditions.from = from;
        r.conditions.to = to;
    };
    using Ledger = LedgerReport;
    using Summary = SummaryReport;
    using Movements = AccountStatementReport;
    struct Case {
        const char* name;
        std::function<int()> run;
    };
    // Each entry opens, sets and runs its own report and returns the number of rows, or -1 for a
    // run that didn't finish. The lambdas refer to the local texts and helpers by reference, so
    // they may be called only within this test.
    const Case cases[] = {
        {"detail ledgers",
         [&] {
             return eachSide<Ledger>(ctx(), {LedgerSide::Receivable, LedgerSide::Payable}, [&](Ledger& r) {
                 // The ledgers hold the period twice, as dates and as texts, so the four fields
                 // are set together to agree.
                 r.conditions.from = first();
                 r.conditions.to = last();
                 r.conditions.fromText = from;
                 r.conditions.toText = to;
             });
         }},
        {"summaries",
         [&] {
             return eachSide<Summary>(ctx(), {Summary::Side::Receivable, Summary::Side::Payable}, periodTexts);
         }},
        {"statistics",
         [&] {
             return eachSide<StatisticsReport>(ctx(), {StatisticsSide::Receivable, StatisticsSide::Payable},
                                               periodTexts);
         }},
        {"customer and supplier movements",
         [&] {
             return eachSide<Movements>(ctx(), {Movements::Side::Receivable, Movements::Side::Payable}, periodTexts);
         }},
        {"ageing",
         [&] {
             // Ageing looks from one day, not over a period, so the last day of business is its
             // only condition.
             return eachSide<AgeingReport>(ctx(), {AgeingReport::Side::Receivable, AgeingReport::Side::Payable},
                                           [&](AgeingReport& r) { r.conditions.baseDate = last(); });
         }},
        {"claim detail and summary",
         [&] {
             return eachSide<ClaimReport>(ctx(), {ClaimReport::Kind::Detail, ClaimReport::Kind::Summary}, fromTo);
         }},
        {"other income and expense details",
         [&] {
             return eachSide<IncomeExpenseReport>(
                 ctx(), {IncomeExpenseReport::Side::Income, IncomeExpenseReport::Side::Expense}, fromTo);
         }},
        {"yearly statistics",
         [&] {
             YearlyStatisticsReport r(ctx());
             r.show();
             r.conditions.year = QString::number(last().year());
             return rowsOf(r.frame());
         }},
        {"account movement detail",
         [&] {
             AccountMovementDetail r(ctx());
             r.show();
             fromTo(r);
             return rowsOf(r.frame());
         }},
        {"account movement summary",
         [&] {
             AccountMovementSummary r(ctx());
             r.show();
             fromTo(r);
             return rowsOf(r.frame());
         }},
        {"bank funds forecast",
         [&] {
             BankFundsForecast r(ctx());
             r.show();
             r.conditions.from = from;
             // The forecast needs days ahead of the business: from a last day of 16 December 2026
             // the period reaches to 16 February 2027.
             r.conditions.to = date(last().addMonths(2));
             return rowsOf(r.frame());
         }},
        {"bank reconciliation",
         [&] {
             BankReconciliation r(ctx());
             r.show();
             fromTo(r);
             r.conditions.account = QStringLiteral("BK01");
             // The frame's run tells only whether the report finished; the rows that count are
             // those of the worksheet, so an empty one gives 0 and fails the test.
             return rowsOf(r.frame()) < 0 ? -1 : r.worksheet().recordCount();
         }},
        {"working-capital forecast",
         [&] {
             WorkingCapitalForecast f(ctx());
             f.from = date(last());
             f.to = date(last().addMonths(2));
             NullProgress progress;
             // This forecast is run without a report frame. An empty result stands for a run that
             // didn't finish and becomes -1 like the others; otherwise the days are counted.
             const auto result = f.run(progress);
             return result ? int(result->days.size()) : -1;
         }},
        {"clearing simulations",
         [&] {
             SimulationReport r(ctx());
             r.show();
             r.conditions.from = first();
             r.conditions.to = last();
             return rowsOf(r.frame());
         }},
    };
    for (const Case& c : cases) {
        // Clearing the messages for each report means a failure shows only what that report said,
        // which is often why it has no rows.
        prompts_.shown.clear();
        EXPECT_GT(c.run(), 0) << c.name << ": " << prompts_.shown.join(" / ").toStdString();
    }
}

TEST_F(DemoYear, EveryNoteOperationFindsItsTemplate) {
    const auto has = [&](const QString& bilId) {
        // Exactly one is demanded, so a template stored twice under the same bill id and number
        // fails as well as a missing one.
        return number(Sql("SELECT COUNT(*) FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = '01'", {bilId})) == 1;
    };
    // The number is turned straight into an operation, so this relies on the operations being
    // numbered from 0 without gaps up to the count.
    for (int i = 0; i < kNoteOperationCount; ++i) {
        const NoteOperation op = NoteOperation(i);
        if (!NoteOperationHasTemplate(op)) continue;
        for (const char* side : {"0", "1"}) {
            const QString bilId = NoteOperationBillId(op, QString::fromLatin1(side));
            // An empty bill id means there is nothing to look up for this operation on this side
            // of the notes.
            if (bilId.isEmpty()) continue;
            EXPECT_TRUE(has(bilId)) << bilId.toStdString();
        }
    }
    for (const QString& kind : kBatchSlipKinds) {
        BatchSlip slip(ctx(), kind);
        // The batch slip is asked itself whether it takes template 01, so its own check is tested
        // too and not just the stored row.
        EXPECT_TRUE(slip.templateAccepted(QStringLiteral("01")))
            << kind.toStdString() << prompts_.shown.join(" / ").toStdString();
    }
    EXPECT_TRUE(has("R0"));
    EXPECT_TRUE(has("P0"));
}

TEST_F(DemoYear, EveryBillThatPostsHasItsVoucher) {
    // Approved bills of a kind with a template carry their voucher.
    const struct {
        // Each query leaves out the rows that need no voucher of their own, such as opening
        // documents, advance lines, bank documents that belong to another bill, the first line of
        // a note and changes that carry a PZ_NO. A condition taken away here would report those as
        // missing.
        const char* what;
        const char* missing;
    } cases[] = {
        {"receipts, payments, slip lines and automatic bills",
         "SELECT COUNT(*) FROM TF_QEN WHERE COALESCE(CHK_MAN, '') <> '' AND COALESCE(VOH_NO, '') = '' AND "
         "COALESCE(VOH_ID, '') <> '' AND COALESCE(IRP_ID, 'F') <> 'T'"},
        {"sales and purchase bills", "SELECT COUNT(*) FROM MF_PSS WHERE COALESCE(VOH_NO, '') = ''"},
        {"bank documents of the bank window",
         "SELECT COUNT(*) FROM MF_BAC WHERE COALESCE(BIL_NO, '') = '' AND COALESCE(OPN_ID, 'F') <> 'T' AND "
         "COALESCE(VOH_NO, '') = ''"},
        {"other income and expense",
         "SELECT COUNT(*) FROM MF_EXP WHERE COALESCE(OPN_ID, '2') <> '1' AND COALESCE(VOH_NO, '') = ''"},
        {"note changes",
         "SELECT COUNT(*) FROM TF_CHK WHERE ITM > 1 AND COALESCE(PZ_NO, '') = '' AND COALESCE(VOH_ID, '') <> '' "
         "AND COALESCE(VOH_NO, '') = ''"},
        {"batch slips", "SELECT COUNT(*) FROM MF_TCHK WHERE COALESCE(VOH_NO, '') = ''"},
    };
    // The text after a failure names the kind of bill, and the loop goes on to the next kind.
    for (const auto& c : cases) EXPECT_EQ(number(Sql(QString::fromLatin1(c.missing))), 0) << c.what;
    // Shows that vouchers were made at all, since the counts above would also be zero for empty
    // tables.
    EXPECT_GT(number(Sql("SELECT COUNT(*) FROM VHED")), 0);
}
