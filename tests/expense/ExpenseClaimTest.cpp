// Expense claims through the claim object: line identities kept across edits, a typed total
// spread over the lines, the department budget check, the user's limit, approved amounts, what
// the bank side paid kept by every save, copies, closing by hand, approval and the repair step.
#include <QDir>
#include <QFile>

#include "../support/ScopedProgramRights.h"
#include "ExpenseClaimFixture.h"
#include "ExpenseDesks.h"
#include "Language.h"
#include "Schema.h"
#include "ShownRows.h"
#include "posting/PostingRows.h"

using namespace qen;
using namespace qen::test;

TEST(ExpenseClaimRules, ATypedTotalIsSpreadByShareOrEvenly) {
    struct Case {
        std::vector<const char*> amounts;
        const char* total;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {{"10", "20", "0"}, "100", {"33.33", "66.67", "0"}},  // the remainder 0.00 goes to the second line
        {{"0", "0", "0"}, "90", {"30", "30", "30"}},
        {{"0"}, "90", {"90"}},
        {{"1", "1", "1"}, "100", {"33.33", "33.33", "33.34"}},
        {{"0", "0", "0"}, "100", {"33.33", "33.33", "33.34"}},
    };
    for (const Case& c : cases) {
        std::vector<Decimal> amounts;
        Decimal old;
        for (const char* a : c.amounts) {
            amounts.push_back(D(a));
            old += D(a);
        }
        const std::vector<Decimal> got = SpreadTotalOverLines(amounts, D(c.total), old, 2);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], D(c.expected[i])) << c.total << " line " << i;
    }
}

TEST(ExpenseClaimRules, OutstandingNeverBelowZero) {
    EXPECT_EQ(ClaimLineOutstanding(D("100"), D("120")), Decimal());
    EXPECT_EQ(ClaimLineOutstanding(D("100"), D("100")), Decimal());
    EXPECT_EQ(ClaimLineOutstanding(D("100"), D("30")), D("70"));
}

// What a claim shows after its save is what a fresh load of it reads: the head, the lines and
// whether it can be changed, new and changed.
TEST_F(ExpenseClaimTest, ASavedClaimShowsWhatWasStored) {
    const auto shown = [this] {
        return QStringList{QStringLiteral("read only %1").arg(claim().readOnly())} + ShownRows(head()) + ShownRows(lines());
    };
    start();
    line("6601", "300");
    line("6602", "120");
    ASSERT_TRUE(save()) << saveText().toStdString();
    QStringList kept = shown();
    ASSERT_TRUE(claim().showClaim(number()));
    EXPECT_EQ(kept, shown());
    claim().editHead();
    lines().first();
    lines().edit();
    lines().setValue("AMT", D("350").toVariant());
    lines().post();
    ASSERT_TRUE(save()) << saveText().toStdString();
    kept = shown();
    ASSERT_TRUE(claim().showClaim(number()));
    EXPECT_EQ(kept, shown()) << "after a change";
}

TEST_F(ExpenseClaimTest, LineIdentitiesStayWhenALineIsDeletedAndANewOneGetsTheNext) {
    const QString no = storedClaim({{"6601", "10"}, {"6602", "20"}, {"6601", "30"}});
    EXPECT_EQ(storedLines(no), (QStringList{"1:1:10.00:0.00", "2:2:20.00:0.00", "3:3:30.00:0.00"}));
    ASSERT_TRUE(claim().showClaim(no));
    lines().setRecNo(1);
    lines().remove();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(storedLines(no), (QStringList{"1:1:10.00:0.00", "2:3:30.00:0.00"}));
    ASSERT_TRUE(claim().showClaim(no));
    line("6602", "40");
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(storedLines(no), (QStringList{"1:1:10.00:0.00", "2:3:30.00:0.00", "3:4:40.00:0.00"}));
    // A line with neither account nor amount is not saved; a claim without lines is refused.
    ASSERT_TRUE(claim().showClaim(no));
    line("", "0");
    ASSERT_TRUE(save());
    EXPECT_EQ(storedLines(no).size(), 3);
    start();
    line("", "0");
    EXPECT_FALSE(save());
    EXPECT_EQ(claim().lastTag(), 19039);
}

TEST_F(ExpenseClaimTest, ATypedTotalIsSpreadOverTheLinesAndTheirLocalAmounts) {
    start();
    head().setValue("CUR_ID", "USD");
    head().setValue("EXC_RTO", D("7").toVariant());
    line("6601", "10");
    line("6602", "20");
    line("6601", "0");
    claim().spreadTotal(D("100"));
    EXPECT_EQ(claim().total(), D("100"));
    QStringList got;
    for (int r = 0; r < lines().recordCount(); ++r)
        got << Decimal::fromVariant(lines().rowValue(r, lines().fieldIndex("AMT"))).toString(2) + "/" +
                   Decimal::fromVariant(lines().rowValue(r, lines().fieldIndex("AMTN"))).toString(2);
    EXPECT_EQ(got, (QStringList{"33.33/233.31", "66.67/466.69", "0.00/0.00"}));
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM TF_BX WHERE BX_NO = ?", {number()})), D("700"));
}

TEST_F(ExpenseClaimTest, TheBudgetCheckAsksRefusesOrIsOff) {
    company().exec(Sql("INSERT INTO ABGT1 (YEARS, DEP, ACC_NO, ITM, AMTN3) VALUES (2026, 'D1', '6601', 1, 1000), "
                       "(2026, 'D1', '6601', 2, 500)"));
    company().exec(Sql("INSERT INTO SDEP (YEARS, DEP, ACC_NO, AMTN_D3, AMTN_C3) VALUES (2026, 'D1', '6601', 1200, 100)"));
    const auto claimOf = [&](const char* second) {
        start();
        line("6601", "300");
        line("6601", second);
        line("6602", "5000");  // no budget rows: never over
    };
    // 1100 + 450 > 1500.
    claim().budgetMode = 0;
    claimOf("150");
    prompts_.answers = {mrNo};
    EXPECT_FALSE(save());
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(prompts_.shown[0].contains("6601  Travel")) << saveText().toStdString();
    EXPECT_TRUE(prompts_.shown[0].contains(LoadFormResourceStr(ctx(), "COMMON", 19009)));
    EXPECT_EQ(count("MF_BX"), 0);
    prompts_.answers = {mrYes};
    EXPECT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(count("MF_BX"), 1);

    claim().budgetMode = 1;
    claimOf("150");
    EXPECT_FALSE(save());
    EXPECT_EQ(prompts_.types.last(), MsgDlgType::Warning);
    EXPECT_EQ(count("MF_BX"), 1);
    // 1100 + 400 is within the budget.
    claimOf("100");
    EXPECT_TRUE(save()) << saveText().toStdString();
    claim().budgetMode = 2;
    claimOf("150");
    EXPECT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(count("MF_BX"), 3);
}

TEST_F(ExpenseClaimTest, AClaimAboveTheUsersLimitIsRefused) {
    ctx().record.UserName = "CLERK";
    company().exec(Sql("INSERT INTO SPC_PSWD (USR, CTRL_ID, SPC_ID) VALUES ('CLERK', 'QENDA_CHK_SW', '1,000')"));
    ScopedProgramRights rights([](const QString&) { return QString("YYYYYY"); });
    makeClaim();
    EXPECT_FALSE(claim().canApprove());
    start();
    line("6601", "1000");
    EXPECT_TRUE(save()) << saveText().toStdString();
    start();
    line("6601", "1000.01");
    EXPECT_FALSE(save());
    EXPECT_EQ(claim().lastTag(), 19012);
    EXPECT_TRUE(saveText().contains("1,000.00")) << saveText().toStdString();
    EXPECT_EQ(count("MF_BX"), 1);
    // "T" is no limit and grants the approve right.
    ctx().record.UserName = "CLERK2";
    company().exec(Sql("INSERT INTO SPC_PSWD (USR, CTRL_ID, SPC_ID) VALUES ('CLERK2', 'QENDA_CHK_SW', 'T')"));
    makeClaim();
    EXPECT_TRUE(claim().canApprove());
    start();
    line("6601", "99999");
    EXPECT_TRUE(save()) << saveText().toStdString();
}

TEST_F(ExpenseClaimTest, ApprovedAmountsComeOnlyFromTheApproverAndNeverExceedTheClaim) {
    start();
    line("6601", "100");
    // Typed into the grid, anything but 0 is refused silently.
    lines().edit();
    EXPECT_THROW(lines().setValue("AMT_SH", D("50").toVariant()), EAbort);
    lines().setValue("AMT_SH", D("0").toVariant());
    lines().post();
    EXPECT_TRUE(prompts_.shown.isEmpty());
    ASSERT_TRUE(claim().setApprovedAmount(D("100")));
    EXPECT_FALSE(claim().setApprovedAmount(D("120")));
    EXPECT_EQ(lines().asDecimal("AMT_SH"), D("100"));
    // The claimed amount lowered below the approved one: refused.
    lines().edit();
    lines().setValue("AMT", D("80").toVariant());
    lines().post();
    EXPECT_FALSE(save());
    EXPECT_EQ(claim().lastTag(), 19041);
    lines().edit();
    lines().setValue("AMT", D("100").toVariant());
    lines().post();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN_SH FROM TF_BX WHERE BX_NO = ?", {number()})), D("100"));
    // Without the right the dialog's amount is refused with a message.
    ctx().record.UserName = "CLERK";
    ScopedProgramRights rights([](const QString&) { return QString("YYYYYY"); });
    makeClaim();
    start();
    line("6601", "100");
    prompts_.shown.clear();
    EXPECT_FALSE(claim().setApprovedAmount(D("50")));
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "QENDA", 11024)});
}

TEST_F(ExpenseClaimTest, WhatTheBankPaidIsKeptAndPaidLinesAndClaimsStay) {
    const QString no = storedClaim({{"6601", "100"}, {"6602", "50"}});
    ASSERT_TRUE(claim().showClaim(no));
    // The bank pays line 2 while the claim is on screen; the clerk's save keeps the payment.
    pay(no, 2, "50");
    lines().setRecNo(0);
    lines().edit();
    lines().setValue("REM", "taxi");
    lines().post();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(storedLines(no), (QStringList{"1:1:100.00:0.00", "2:2:50.00:50.00"}));
    // A paid line cannot be deleted, nor a claim with paid lines.
    ASSERT_TRUE(claim().showClaim(no));
    lines().setRecNo(1);
    EXPECT_THROW(lines().remove(), EAbort);
    EXPECT_EQ(prompts_.shown.last(), LoadFormResourceStr(ctx(), "QENDA", 11031));
    EXPECT_FALSE(claim().remove());
    EXPECT_EQ(claim().lastTag(), 11032);
    EXPECT_EQ(count("TF_BX"), 2);
    // A claim the bank closed meanwhile is not overwritten.
    ASSERT_TRUE(claim().showClaim(no));
    Database::exec(other(), Sql("UPDATE MF_BX SET CLS_ID = 'T' WHERE BX_NO = ?", {no}));
    head().edit();
    head().setValue("REM", "changed");
    EXPECT_FALSE(save());
    EXPECT_EQ(claim().lastTag(), 11033);
    EXPECT_TRUE(text(Sql("SELECT COALESCE(REM, '') FROM MF_BX WHERE BX_NO = ?", {no})).isEmpty());
    // Deleting a closed claim is refused.
    ASSERT_TRUE(claim().showClaim(no));
    pay(no, 2, "0");
    EXPECT_FALSE(claim().remove());
    EXPECT_EQ(claim().lastTag(), 10212);
}

// A line the bank has paid goes no lower than what was paid, as stored when the claim is saved:
// also when the payment came while the claim was on screen.
TEST_F(ExpenseClaimTest, APaidLineIsNotLoweredBelowWhatWasPaid) {
    const struct {
        const char* what;
        bool paidBeforeShown;
        const char* amount;
        bool saved;
    } cases[] = {
        {"below the payment", true, "10", false},
        {"below a payment made while shown", false, "10", false},
        {"to the payment", false, "50", true},
        {"above it", true, "70", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString no = storedClaim({{"6601", "100"}});
        if (c.paidBeforeShown) pay(no, 1, "50");
        ASSERT_TRUE(claim().showClaim(no));
        if (!c.paidBeforeShown) pay(no, 1, "50");
        lines().edit();
        lines().setValue("AMT", D(c.amount).toVariant());
        lines().post();
        EXPECT_EQ(save(), c.saved) << saveText().toStdString();
        const QString kept = c.saved ? D(c.amount).toString(2) : QString("100.00");
        EXPECT_EQ(storedLines(no), QStringList{"1:1:" + kept + ":50.00"});
        if (!c.saved) {
            EXPECT_EQ(claim().lastTag(), 11031);
            EXPECT_EQ(claim().lastTagField(), "AMT");
            claim().cancelEdit();
        }
    }
}

TEST_F(ExpenseClaimTest, ACopyStartsUnpaidUnapprovedAndOpen) {
    const QString no = storedClaim({{"6601", "100"}, {"6602", "50"}});
    ASSERT_TRUE(claim().showClaim(no));
    lines().setRecNo(0);
    ASSERT_TRUE(claim().setApprovedAmount(D("100")));
    ASSERT_TRUE(save());
    pay(no, 1, "100");
    company().exec(Sql("UPDATE MF_BX SET CLS_ID = 'T', PRT_SW = 'Y' WHERE BX_NO = ?", {no}));
    ASSERT_TRUE(claim().showClaim(no));
    ASSERT_TRUE(claim().copyClaim());
    EXPECT_EQ(head().state(), DataSetState::Insert);
    EXPECT_EQ(head().asDateTime("BX_DD").date(), QDate::currentDate());
    EXPECT_EQ(head().asString("CLS_ID"), "F");
    EXPECT_TRUE(head().asString("CHK_MAN").trimmed().isEmpty());
    head().setValue("BX_DD", claimAt(kClaimDate));
    claim().leaveDate();
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString copy = number();
    EXPECT_NE(copy, no);
    EXPECT_EQ(storedLines(copy), (QStringList{"1:1:100.00:0.00", "2:2:50.00:0.00"}));
    EXPECT_EQ(amount(Sql("SELECT SUM(AMT_SH) FROM TF_BX WHERE BX_NO = ?", {copy})), Decimal());
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {copy})), "F");
    EXPECT_EQ(storedLines(no), (QStringList{"1:1:100.00:100.00", "2:2:50.00:0.00"}));
}

TEST_F(ExpenseClaimTest, ClosingByHandNeedsTheUpdateRightAndAnUnlockedClaim) {
    addClaimFlow(ctx().record.UserName);
    const QString no = storedClaim({{"6601", "100"}});
    EXPECT_TRUE(text(Sql("SELECT COALESCE(CHK_MAN, '') FROM MF_BX WHERE BX_NO = ?", {no})).isEmpty());
    EXPECT_EQ(count("SH_DJ", Sql("BIL_ID = 'BX' AND BIL_NO = ?", {no})), 1);
    ASSERT_TRUE(claim().showClaim(no));
    EXPECT_FALSE(claim().closeButtonShown()) << "not approved yet";
    company().exec(Sql("UPDATE MF_BX SET CHK_MAN = 'BOSS' WHERE BX_NO = ?", {no}));
    ASSERT_TRUE(claim().showClaim(no));
    EXPECT_TRUE(claim().closeButtonShown());
    {
        ScopedProgramRights rights([](const QString&) { return QString("YYNYYY"); });
        EXPECT_FALSE(claim().toggleClosed());
        EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "F");
    }
    ASSERT_TRUE(claim().toggleClosed());
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "T");
    EXPECT_TRUE(claim().closed());
    EXPECT_TRUE(claim().cellReadOnly(0, "AMT"));
    ASSERT_TRUE(claim().toggleClosed());
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "F");
    // A claim in the closed period is locked.
    ctx().record.CloseDate = kClaimDate;
    ASSERT_TRUE(claim().showClaim(no));
    EXPECT_TRUE(claim().readOnly());
    EXPECT_FALSE(claim().toggleClosed());
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "F");
}

TEST_F(ExpenseClaimTest, WithoutAFlowTheSaverApprovesAndTheClosedBoxClosesOnSave) {
    const QString no = storedClaim({{"6601", "100"}});
    EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM MF_BX WHERE BX_NO = ?", {no})), ctx().record.UserName);
    EXPECT_EQ(company().scalar(Sql("SELECT CLS_DATE FROM MF_BX WHERE BX_NO = ?", {no})).toDateTime().date(), kClaimDate);
    EXPECT_EQ(text(Sql("SELECT PRT_SW FROM MF_BX WHERE BX_NO = ?", {no})), "N");
    ASSERT_TRUE(claim().showClaim(no));
    EXPECT_FALSE(claim().closeButtonShown());
    head().edit();
    head().setValue("CLS_ID", "T");
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "T");
    // Ticked off again and saved, the claim is open.
    head().edit();
    head().setValue("CLS_ID", "F");
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?", {no})), "F");
}

TEST_F(ExpenseClaimTest, HeadChecksRefuseBeforeAnythingIsWritten) {
    struct Case {
        std::function<void()> spoil;
        int tag;
    };
    const Case cases[] = {
        {[&] { head().setValue("BX_NO", ""); }, 19031},
        {[&] { head().setValue("USR_NO", "NOBODY"); }, 19028},
        {[&] { ctx().record.CloseDate = kClaimDate; }, 19030},
    };
    for (const Case& c : cases) {
        ctx().record.CloseDate = QDate();
        start();
        line("6601", "100");
        c.spoil();
        EXPECT_FALSE(save());
        EXPECT_EQ(claim().lastTag(), c.tag);
        EXPECT_EQ(count("MF_BX"), 0);
        EXPECT_EQ(count("TF_BX"), 0);
    }
    ctx().record.CloseDate = QDate();
    // A typed number of a stored claim is refused on insert.
    const QString no = storedClaim({{"6601", "1"}});
    start();
    line("6601", "2");
    head().setValue("BX_NO", no);
    EXPECT_FALSE(save());
    EXPECT_EQ(claim().lastTag(), 10208);
    EXPECT_EQ(count("MF_BX"), 1);
}

namespace {
// A desk of its own: a connection and a claim on it.
struct ClaimDesk {
    ClaimDesk(TestCompany& company, const TCompanyRecord& record, int d)
        : ctx(OpenDesk(company.setting(), record, QStringLiteral("_desk%1").arg(d))), claim(std::make_unique<ExpenseClaim>(*ctx)) {}
    ~ClaimDesk() {
        claim.reset();
        ctx.reset();
    }
    std::unique_ptr<CompanyContext> ctx;
    std::unique_ptr<ExpenseClaim> claim;
};
}  // namespace

class ExpenseClaimDesksTest : public ExpenseClaimTest {
protected:
    // Each desk is made ready by `prepare`; desk 0 runs `save` and holds its transaction a
    // moment, desk 1 runs `save` then.
    std::array<bool, 2> atOnce(const std::function<void(ExpenseClaim&, int)>& prepare,
                               const std::function<bool(ClaimDesk&, int)>& save) {
        const TCompanyRecord record = ctx().record;
        for (const char* set : {"QENDA", "INVAD", "ACCAB"}) LoadFormResourceStr(ctx(), set, 10000);
        DeskPrompter messages;
        setPrompter(&messages);
        std::array<std::string, 2> errors;
        const auto results = RunOnTwoDesks<ClaimDesk>(
            [&](int d) {
                auto desk = std::make_unique<ClaimDesk>(company(), record, d);
                prepare(*desk->claim, d);
                return desk;
            },
            save, errors);
        setPrompter(&prompts_);
        for (int d = 0; d < 2; ++d) EXPECT_EQ(errors[d], "") << "desk " << d;
        shown_ = messages.shown;
        return results;
    }
    QStringList shown_;
};

TEST_F(ExpenseClaimDesksTest, TwoDesksNeverTakeOneNumber) {
    std::array<QString, 2> proposed;
    const auto results = atOnce(
        [&](ExpenseClaim& c, int d) {
            c.newClaim();
            c.head().setValue("BX_DD", claimAt(kClaimDate));
            c.leaveDate();
            c.lines().append();
            c.lines().setValue("ACC_NO", "6601");
            c.lines().setValue("AMT", D(d ? "2" : "1").toVariant());
            c.lines().post();
            proposed[size_t(d)] = c.proposedNumber();
        },
        [](ClaimDesk& desk, int) { return desk.claim->save(); });
    EXPECT_TRUE(results[0] && results[1]) << shown_.join(" / ").toStdString();
    EXPECT_EQ(proposed[0], proposed[1]);
    EXPECT_EQ(count("MF_BX"), 2);
    EXPECT_EQ(company().scalar(Sql("SELECT COUNT(DISTINCT BX_NO) FROM TF_BX")).toInt(), 2);
}

// The bank pays a line while the clerk's save of the claim is waiting for the claim: the save
// keeps the payment.
TEST_F(ExpenseClaimDesksTest, APaymentTheBankHoldsIsKeptByTheClerksSave) {
    const QString no = storedClaim({{"6601", "100"}, {"6602", "50"}});
    const auto results = atOnce(
        [&](ExpenseClaim& c, int d) {
            if (d == 0) return;
            if (!c.showClaim(no)) throw DbError("no claim");
            c.lines().setRecNo(0);
            c.lines().edit();
            c.lines().setValue("REM", "taxi");
            c.lines().post();
        },
        [&](ClaimDesk& desk, int d) {
            if (d == 1) return desk.claim->save();
            Database::exec(desk.ctx->orvData(), Sql("SELECT CLS_ID FROM MF_BX WHERE BX_NO = ?" + posting::forUpdate(*desk.ctx), {no}));
            Database::exec(desk.ctx->orvData(), Sql("UPDATE TF_BX SET BX_AMT = 50 WHERE BX_NO = ? AND BX_ITM = 2", {no}));
            return true;
        });
    EXPECT_TRUE(results[0] && results[1]) << shown_.join(" / ").toStdString();
    EXPECT_EQ(storedLines(no), (QStringList{"1:1:100.00:0.00", "2:2:50.00:50.00"}));
    EXPECT_EQ(text(Sql("SELECT REM FROM TF_BX WHERE BX_NO = ? AND ITM = 1", {no})), "taxi");
}

TEST_F(ExpenseClaimTest, DeletingAClaimTakesItsLinesAndApprovalRecord) {
    addClaimFlow(ctx().record.UserName);
    const QString no = storedClaim({{"6601", "100"}, {"6602", "5"}});
    ASSERT_TRUE(claim().showClaim(no));
    ASSERT_TRUE(claim().remove()) << saveText().toStdString();
    EXPECT_EQ(count("MF_BX"), 0);
    EXPECT_EQ(count("TF_BX"), 0);
    EXPECT_EQ(count("SH_DJ"), 0);
}

// Claims saved before the rate, the line identity and the claim-currency amounts were kept get
// them once, when the database is upgraded; rows that have them stay.
TEST_F(ExpenseClaimTest, OlderClaimsAreRepairedOnceByTheUpgrade) {
    company().exec(Sql("INSERT INTO MF_BX (BX_NO, EXC_RTO) VALUES ('A1', NULL), ('A2', 4), ('A3', 0)"));
    company().exec(Sql("INSERT INTO TF_BX (BX_NO, ITM, AMTN, AMTN_SH, AMT, AMT_SH, BX_ITM) VALUES "
                       "('A1', 1, 100, 80, NULL, NULL, NULL), ('A2', 1, 100, 80, NULL, NULL, NULL), "
                       "('A2', 2, 41, 20, 10, 5, 7), ('A3', 1, 30, NULL, NULL, NULL, NULL)"));
    const QDir steps(":/schema/company");
    const QStringList found = steps.entryList({"*_expense_claim_amounts.sql"});
    ASSERT_EQ(found.size(), 1);
    QFile file(steps.filePath(found.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList statements = schema::splitStatements(QString::fromUtf8(file.readAll()));
    const auto rows = [&] {
        QStringList out;
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT L.BX_NO, L.ITM, L.BX_ITM, L.AMT, L.AMT_SH, H.EXC_RTO FROM TF_BX L "
                                                          "JOIN MF_BX H ON H.BX_NO = L.BX_NO ORDER BY L.BX_NO, L.ITM"));
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               Decimal::fromVariant(q.value(3)).toString(2), Decimal::fromVariant(q.value(4)).toString(2),
                               Decimal::fromVariant(q.value(5)).toString(2)}
                       .join(u':');
        return out;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& st : statements) company().exec(Sql(st));
        EXPECT_EQ(rows(), (QStringList{"A1:1:1:100.00:80.00:1.00", "A2:1:1:25.00:20.00:4.00", "A2:2:7:10.00:5.00:4.00",
                                       "A3:1:1:30.00:0.00:1.00"}))
            << "pass " << pass;
    }
    // A later edit of the remark keeps the local amounts as stored.
    company().exec(Sql("UPDATE MF_BX SET BX_DD = ?, USR = ? WHERE BX_NO = 'A2'", {claimAt(kClaimDate), ctx().record.UserName}));
    ASSERT_TRUE(claim().showClaim("A2"));
    head().edit();
    head().setValue("REM", "checked");
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(storedAmounts("A2"), (QStringList{"25.00/100.00", "10.00/41.00"}));
}

// The local amounts follow the rate only for a line whose amount changes, or for every line when
// the rate changes; a save never computes a stored line's local amount again.
TEST_F(ExpenseClaimTest, ASaveKeepsTheLocalAmountsOfLinesThatDidNotChange) {
    start();
    head().setValue("CUR_ID", "USD");
    head().setValue("EXC_RTO", D("7").toVariant());
    line("6601", "10");
    line("6602", "20");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    EXPECT_EQ(storedAmounts(no), (QStringList{"10.00/70.00", "20.00/140.00"}));
    company().exec(Sql("UPDATE TF_BX SET AMTN = AMTN + 1 WHERE BX_NO = ?", {no}));
    struct Case {
        std::function<void()> change;
        QStringList expected;
    };
    const Case cases[] = {
        {[&] { head().setValue("REM", "trip"); }, {"10.00/71.00", "20.00/141.00"}},
        {[&] {
             lines().setRecNo(1);
             lines().edit();
             lines().setValue("AMT", D("30").toVariant());
             lines().post();
         },
         {"10.00/71.00", "30.00/210.00"}},
        {[&] {
             head().setValue("EXC_RTO", D("8").toVariant());
             claim().currencyChosen();
         },
         {"10.00/80.00", "30.00/240.00"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(claim().showClaim(no));
        head().edit();
        c.change();
        ASSERT_TRUE(save()) << saveText().toStdString();
        EXPECT_EQ(storedAmounts(no), c.expected);
    }
}

TEST_F(ExpenseClaimTest, AClaimApprovedMeanwhileIsNotOverwritten) {
    addClaimFlow(ctx().record.UserName);
    const QString no = storedClaim({{"6601", "100"}});
    ASSERT_TRUE(claim().showClaim(no));
    ASSERT_FALSE(claim().readOnly());
    Database::exec(other(), Sql("UPDATE MF_BX SET CHK_MAN = 'BOSS' WHERE BX_NO = ?", {no}));
    head().edit();
    head().setValue("REM", "changed");
    EXPECT_FALSE(save());
    EXPECT_EQ(claim().lastTag(), 11033);
    EXPECT_TRUE(text(Sql("SELECT COALESCE(REM, '') FROM MF_BX WHERE BX_NO = ?", {no})).isEmpty());
    EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM MF_BX WHERE BX_NO = ?", {no})), "BOSS");
}

// A closed claim takes no change and is not registered for approval; ticked open, it is saved.
TEST_F(ExpenseClaimTest, AClosedClaimTakesNoChangeUntilItIsOpenedAgain) {
    addClaimFlow(ctx().record.UserName);
    const QString no = storedClaim({{"6601", "100"}, {"6602", "50"}});
    company().exec(Sql("UPDATE MF_BX SET CLS_ID = 'T' WHERE BX_NO = ?", {no}));
    company().exec(Sql("DELETE FROM SH_DJ"));
    const std::function<void()> changes[] = {
        [&] { head().setValue("REM", "changed"); },
        [&] { head().setValue("PAY_ID", "cash"); },
        [&] {
            lines().setRecNo(0);
            lines().edit();
            lines().setValue("AMT", D("90").toVariant());
            lines().post();
        },
        [&] { line("6602", "5"); },
    };
    for (const auto& change : changes) {
        ASSERT_TRUE(claim().showClaim(no));
        head().edit();
        try {
            change();
        } catch (const EAbort&) {
            continue;  // refused already
        }
        EXPECT_FALSE(save());
        EXPECT_EQ(claim().lastTag(), 10212);
    }
    EXPECT_EQ(amount(Sql("SELECT SUM(AMT) FROM TF_BX WHERE BX_NO = ?", {no})), D("150"));
    EXPECT_TRUE(text(Sql("SELECT COALESCE(REM, '') FROM MF_BX WHERE BX_NO = ?", {no})).isEmpty());
    // Saved as it stands it stays closed and is not registered for approval.
    ASSERT_TRUE(claim().showClaim(no));
    head().edit();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(count("SH_DJ"), 0);
    // Ticked open, the change goes in.
    ASSERT_TRUE(claim().showClaim(no));
    head().edit();
    head().setValue("CLS_ID", "F");
    head().setValue("REM", "changed");
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT REM FROM MF_BX WHERE BX_NO = ?", {no})), "changed");
    EXPECT_EQ(count("SH_DJ"), 1);
}
