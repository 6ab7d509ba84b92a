// Two desks at once, on two connections and in two processes: two worksheets paying one payable
// never settle it twice, and two batches never register one note number twice.
#include <mutex>

#include "ChequeFixture.h"
#include "DeskProcess.h"
#include "../posting/TwoDesks.h"

using namespace qen;
using namespace qen::test;

namespace {

// Stands in for the user on both desks at once. The desk threads may ask at the same moment, so
// the mutex guards the append to `shown`; read `shown` only once the desks are done.
class DeskPrompter : public Prompter {
public:
    int messageDlg(const QString& text, MsgDlgType, int buttons) override {
        std::lock_guard lock(mutex_);
        shown << text;
        // Any question offering Yes gets yes, and anything else gets OK. No list of answers is
        // used up, so the result does not depend on which desk asks first.
        return (buttons & mbYes) ? mrYes : mrOK;
    }
    std::mutex mutex_;
    QStringList shown;
};

// Gives the outcome as text so that the test can compare the desks afterwards: a refusal carries
// its message number, as in "refused 19036", and "missing" means the sheet could not be shown at
// all.
QString generated(ChequeSheet& s, const QString& no) {
    if (!s.showSheet(no)) return QStringLiteral("missing");
    return s.generate() ? QStringLiteral("generated") : QStringLiteral("refused %1").arg(s.lastTag());
}

}  // namespace

class ChequeDesksTest : public ChequeTest {
protected:
    void SetUp() override {
        ChequeTest::SetUp();
        LoadFormResourceStr(ctx(), "QENCJ", 19036);  // the catalogue is read before the threads start
        LoadFormResourceStr(ctx(), "QENCL", 19015);
        record_ = ctx().record;
        // Two saved sheets paying all of P1: W1 with cheque C1, W2 with cheque C2.
        for (const auto& [no, chk] : {std::pair{"W1", "C1"}, {"W2", "C2"}}) {
            company().exec(Sql("INSERT INTO MF_CHK1 (OPN_NO, CHK_DD, BACC_NO, BNK_NO, END_DD, OPN_MAN, DEP, USR, RP_FLAG) "
                               "VALUES (?, ?, 'B1', 'BK1', ?, ?, 'D1', ?, 'F')",
                               {no, at(kSheetDate), at(kDue), ctx().record.UserName, ctx().record.UserName}));
            // Each line pays 100 on P1, which is the whole payable, so whichever sheet is
            // generated first leaves nothing for the other.
            company().exec(Sql("INSERT INTO TF_CHK1 (OPN_NO, ITM, CUS_NO, AMTN, END_DD, CHK_NO, CHK_SW, ARP_NO, ARP_OPN_ID, CHK_DD) "
                               "VALUES (?, 1, 'S1', 100, ?, ?, 'Y', 'P1', '2', ?)",
                               {no, at(kDue), chk, at(kSheetDate)}));
        }
    }
    // Runs one job per desk and returns their outcomes in argument order. Each job writes only its
    // own element of `results`, so no lock is needed there. Both jobs must have ended when
    // onTwoDesks returns, as they use locals of this method.
    std::array<QString, 2> atOnce(const std::function<QString(CompanyContext&)>& first,
                                  const std::function<QString(CompanyContext&)>& second) {
        DeskPrompter messages;
        setPrompter(&messages);
        std::array<QString, 2> results;
        onTwoDesks(company().setting(), record_, [&](CompanyContext& c) { results[0] = first(c); },
                   [&](CompanyContext& c) { results[1] = second(c); });
        // `messages` dies with this call, so the fixture's prompter is put back first and the
        // texts are copied into it for the failure output.
        setPrompter(&prompts_);
        prompts_.shown = messages.shown;
        return results;
    }
    // Holds whichever sheet won. A second settlement would show as 200 received on P1 or in the
    // SARP sum, or as a second row in one of the counted tables.
    void expectPaidOnce() {
        EXPECT_EQ(received("2", "P1"), D("100"));
        EXPECT_EQ(count("MF_QEN"), 1);
        EXPECT_EQ(count("TC_QEN"), 1);
        EXPECT_EQ(count("MF_CHK"), 1);
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CLS) FROM SARP WHERE CUS_NO = 'S1'")), D("100"));
    }
    // Both desks type the same note number N7 and differ only in the amount, which later tells
    // whose batch was stored.
    static QString newBatch(CompanyContext& c, const char* amount) {
        IssueBatch b(c);
        b.newSheet();
        MSQLTable& h = b.head();
        h.setValue("KP_DD", at(kSheetDate));
        b.leaveDate();
        h.setValue("BACC_NO", "B1");
        b.leaveAccount();
        h.setValue("END_DD", at(kDue));
        h.setValue("KP_MAN", c.record.UserName);
        IssueLines& l = b.lines();
        l.append();
        l.setValue("CUS_NO", "S1");
        l.setValue("AMTN", D(amount).toVariant());
        l.setValue("END_DD", at(kDue));
        l.setValue("CHK_NO", "N7");
        l.post();
        return b.save() ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(b.lastTag());
    }
    TCompanyRecord record_;
};

TEST_F(ChequeDesksTest, TwoWorksheetsPayingOneItemSettleItOnce) {
    const auto r = atOnce([](CompanyContext& c) { ChequeSheet s(c); return generated(s, "W1"); },
                          [](CompanyContext& c) { ChequeSheet s(c); return generated(s, "W2"); });
    // Either desk may win, so the test counts the winners instead of naming one; neither "missing"
    // nor "refused ..." contains "generated".
    EXPECT_EQ(QStringList({r[0], r[1]}).filter("generated").size(), 1) << r[0].toStdString() << " / " << r[1].toStdString();
    EXPECT_TRUE(r[0] == "refused 19036" || r[1] == "refused 19036") << messages().toStdString();
    expectPaidOnce();
}

TEST_F(ChequeDesksTest, TwoBatchesDoNotRegisterOneNumberTwice) {
    const auto r = atOnce([](CompanyContext& c) { return newBatch(c, "10"); }, [](CompanyContext& c) { return newBatch(c, "20"); });
    EXPECT_EQ(QStringList({r[0], r[1]}).filter("saved").size(), 1) << r[0].toStdString() << " / " << r[1].toStdString();
    EXPECT_EQ(count("MF_KP"), 1);
    EXPECT_EQ(count("MF_CHK"), 1);
    // The note and the stored lines must come from the same batch: 10 with 10 or 20 with 20. A
    // note of 10 beside lines summing to 20 or 30 would mean the loser left something behind.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_CHK")), amount(Sql("SELECT SUM(AMTN) FROM TF_KP")));
}

// The other desk is this test program run again: it generates W2 when this process has
// generated W1.
TEST_F(ChequeDesksTest, TwoProcessesDoNotSettleOneItemTwice) {
    // The order is fixed here, unlike with the two threads, so the losing side is known and its
    // exact refusal can be expected.
    const QString result = RunDeskChild(company(), "ChequeDeskChild.GeneratesWhenTold", "W2", [&] {
        prompts_.answers = {mrYes};
        EXPECT_TRUE(sheet().showSheet("W1"));
        EXPECT_TRUE(sheet().generate()) << messages().toStdString();
    });
    EXPECT_EQ(result, "refused 19036");
    expectPaidOnce();
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(ChequeDeskChild, GeneratesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of ChequeDesksTest";
    DeskPrompter messages;
    setPrompter(&messages);
    RunChildDesk(*setup, ChildDeskRecord(), [&](CompanyContext& c) {
        ChequeSheet s(c);
        if (!s.showSheet(setup->plan)) return QStringLiteral("no sheet");
        // The sheet is shown before this wait, so W2 was loaded while P1 was still open, and
        // generate() has to notice the payment made since.
        if (!DeskChildReady(c)) return QStringLiteral("no go");
        return s.generate() ? QStringLiteral("generated") : QStringLiteral("refused %1").arg(s.lastTag());
    });
    // `messages` is a local, so it is unset before it goes out of scope.
    setPrompter(nullptr);
}
