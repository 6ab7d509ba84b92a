// A cheque issuing worksheet that one desk generates while a second desk shows it: the second
// desk's save from the copy it showed before the generation is refused and leaves the lines
// with their payments, so that the sheet's delete takes the payment, the item's settlement and
// the passed-on received note back. Two connections, and once two processes.
#include <functional>

#include "ChequeFixture.h"
#include "DeskProcess.h"

using namespace qen;
using namespace qen::test;

class ChequeSheetDesksTest : public ChequeTest {
protected:
    void SetUp() override {
        ChequeTest::SetUp();
        // R77: a customer's note on hand, which a cheque of that number passes on.
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, CUS_NO, AMTN, AMT, CHK_STS, INT_STS, CHK_MAN) "
                           "VALUES ('0', 'R77', ?, 'K1', 100, 100, '0', '0', 'ADMIN')",
                           {at(kNoteDate)}));
        company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, CHK_MAN) VALUES ('0', 'R77', 1, '0', ?, 'ADMIN')",
                           {at(kNoteDate)}));
    }
    // The stored lines of the sheet, field by field.
    QStringList sheetRows(const QString& no) {
        QStringList out;
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT ITM, CUS_NO, AMTN, END_DD, CHK_NO, PT_NO FROM TF_CHK1 WHERE "
                                                          "OPN_NO = ? ORDER BY ITM",
                                                          {no}));
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), Decimal::fromStored(q.value(2)).toString(),
                               q.value(3).toDateTime().date().toString(Qt::ISODate), q.value(4).toString(), q.value(5).toString()}
                       .join(u' ');
        return out;
    }
    // Deleting the sheet on a desk that shows it now leaves nothing of its payments.
    void expectDeleteTakesThePaymentsBack(const QString& no) {
        ChequeSheet fresh(ctx());
        ASSERT_TRUE(fresh.showSheet(no));
        prompts_.answers = {mrYes, mrYes, mrYes};
        ASSERT_TRUE(fresh.remove()) << messages().toStdString();
        for (const char* t : {"MF_QEN", "TF_QEN", "TC_QEN", "TF_CHK1"}) EXPECT_EQ(count(t), 0) << t;
        EXPECT_EQ(received("2", "P1"), D("0"));
        EXPECT_EQ(received("2", "P3"), D("0"));
        EXPECT_EQ(count("MF_CHK", Sql("CHK_ID = '1'")), 0);
        EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'R77'")), "0");
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CLS) FROM SARP WHERE ARP_ID = '2'")), D("0"));
    }
};

TEST_F(ChequeSheetDesksTest, ASaveKeepsTheLinesPaymentsOrIsRefused) {
    const auto changeLine = [](ChequeSheet& s, int row, const char* field, const QVariant& v) {
        IssueLines& l = s.lines();
        l.setRecNo(row);
        l.edit();
        l.setValue(field, v);
        l.post();
    };
    const std::vector<Line> passedOn{{"S1", "40", "R77", kDue, true, "P1"}};
    const std::vector<Line> twoCheques{{"S1", "40", "R77", kDue, true, "P1"}, {"S2", "30", "C2", kDue, true, "P3"}};
    const struct {
        const char* name;
        std::vector<Line> lines;
        bool shownBeforeGeneration;
        std::function<void(ChequeSheet&)> edit;
        int tag;  // 0: saved
    } cases[] = {
        {"an amount from the copy shown before", passedOn, true,
         [&](ChequeSheet& s) { changeLine(s, 0, "AMTN", D("30").toVariant()); }, 19039},
        {"a due date from the copy shown before", passedOn, true,
         [&](ChequeSheet& s) { changeLine(s, 0, "END_DD", at(kDue.addDays(1))); }, 19039},
        {"an amount from the copy shown after", passedOn, false,
         [&](ChequeSheet& s) { changeLine(s, 0, "AMTN", D("30").toVariant()); }, 0},
        {"a paid line dropped", twoCheques, false, [&](ChequeSheet& s) { changeLine(s, 1, "AMTN", D("0").toVariant()); },
         19040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(saveSheet(sheet(), c.lines)) << messages().toStdString();
        const QString no = sheet().shownNumber();
        auto desk = OpenDesk(company().setting(), ctx().record, QStringLiteral("_second"));
        ChequeSheet second(*desk);
        if (c.shownBeforeGeneration) ASSERT_TRUE(second.showSheet(no));
        ASSERT_TRUE(generate()) << messages().toStdString();
        if (!c.shownBeforeGeneration) ASSERT_TRUE(second.showSheet(no));
        const QStringList generated = sheetRows(no);
        ASSERT_FALSE(text(Sql("SELECT PT_NO FROM TF_CHK1 WHERE OPN_NO = ? AND ITM = 1", {no})).isEmpty());
        c.edit(second);
        prompts_.shown.clear();
        prompts_.answers = {mrYes};  // rebuild the sheet's voucher
        if (c.tag) {
            EXPECT_FALSE(second.save());
            EXPECT_EQ(second.lastTag(), c.tag) << messages().toStdString();
            EXPECT_EQ(sheetRows(no), generated) << "nothing is written";
        } else {
            EXPECT_TRUE(second.save()) << messages().toStdString();
            const QStringList saved = sheetRows(no);
            ASSERT_EQ(saved.size(), generated.size());
            for (int i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i].section(u' ', -1), generated[i].section(u' ', -1));
        }
        EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'R77'")), "6");
        expectDeleteTakesThePaymentsBack(no);
    }
}

// The other desk is this test program run again: it shows the sheet, changes the amount, says
// so in DESK_SYNC and saves once this process has generated the sheet.
TEST_F(ChequeSheetDesksTest, ADeskInAnotherProcessDoesNotPartTheLinesFromTheirPayments) {
    ASSERT_TRUE(saveSheet(sheet(), {{"S1", "40", "R77", kDue, true, "P1"}})) << messages().toStdString();
    const QString no = sheet().shownNumber();
    const QString result = RunDeskChild(company(), "ChequeSheetDeskChild.SavesWhenTold", no, [&] {
        ASSERT_TRUE(sheet().showSheet(no));
        EXPECT_TRUE(generate()) << messages().toStdString();
    });
    EXPECT_EQ(result, "refused 19039");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_CHK1 WHERE OPN_NO = ?", {no})), D("40"));
    EXPECT_EQ(text(Sql("SELECT PT_NO FROM TF_CHK1 WHERE OPN_NO = ?", {no})),
              text(Sql("SELECT RP_NO FROM MF_QEN WHERE RP_ID = '2' AND BIL_NO = ?", {no})));
    EXPECT_EQ(received("2", "P1"), D("40"));
    expectDeleteTakesThePaymentsBack(no);
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(ChequeSheetDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of ChequeSheetDesksTest";
    ScriptedPrompter messages;
    RunChildDesk(*setup, ChildDeskRecord(), [&](CompanyContext& c) {
        ChequeSheet s(c);
        if (!s.showSheet(setup->plan)) return QStringLiteral("no sheet");
        IssueLines& l = s.lines();
        l.first();
        l.edit();
        l.setValue("AMTN", D("30").toVariant());
        l.post();
        if (!DeskChildReady(c)) return QStringLiteral("no go");
        return s.save() ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(s.lastTag());
    });
}
