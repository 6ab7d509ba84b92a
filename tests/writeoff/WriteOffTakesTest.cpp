// What a batch write-off takes, it takes once: the items and receipt lines read again under the
// lock (also when another desk or another bill kind took them meanwhile), the take-back by what
// the stored bill posted, a failing save that reports and leaves nothing, and the questions about
// a checked or merged voucher.
#include <thread>

#include "DeskProcess.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "WriteOffFixture.h"

namespace qen::test {
namespace {

class WriteOffTakes : public WriteOffTest {
protected:
    void SetUp() override {
        WriteOffTest::SetUp();
        addReceipt("R2", 1, "K1", "600", "0");
        addReceipt("R3", 1, "K1", "600", "0");
    }
    Decimal balance() { return writtenOff(3); }
    ScriptedPrompter prompts_;
};

// Two desks write item A (600) off in full at once, each against its own receipt line: the one
// that saves second finds A settled and writes nothing.
TEST_F(WriteOffTakes, TwoDesksAtOnceSettleAnItemOnce) {
    int saved = 0;
    QList<int> tags;
    std::mutex m;
    onTwoDesks(
        company().setting(), ctx().record,
        [&](CompanyContext& c) {
            WriteOffBill bill(c, "1");
            WriteOffHead h = head();
            const bool ok = bill.save(h, {item("1", "A", "600")}, {{"R2", 1}});
            std::lock_guard l(m);
            saved += ok;
            if (!ok) tags << bill.lastTag();
        },
        [&](CompanyContext& c) {
            WriteOffBill bill(c, "1");
            WriteOffHead h = head();
            const bool ok = bill.save(h, {item("1", "A", "600")}, {{"R3", 1}});
            std::lock_guard l(m);
            saved += ok;
            if (!ok) tags << bill.lastTag();
        });
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(tags, QList<int>{10651});
    EXPECT_EQ(itemState("1", "A"), "600.00 T T");
    EXPECT_EQ(balance(), D("600"));
    EXPECT_EQ(count("MF_CLS"), 1);
    EXPECT_EQ(count("TF_QEN", Sql("CLS_ID = 'T'")), 1);
}

TEST_F(WriteOffTakes, ADeskInAnotherProcessFindsTheItemSettled) {
    const QString child = RunDeskChild(company(), "WriteOffDeskChild.SavesWhenTold", "R3", [&] {
        WriteOffBill bill(ctx(), "1");
        WriteOffHead h = head();
        ASSERT_TRUE(bill.save(h, {item("1", "A", "600")}, {{"R2", 1}})) << bill.lastTag();
    });
    EXPECT_EQ(child, "10651");
    EXPECT_EQ(itemState("1", "A"), "600.00 T T");
    EXPECT_EQ(balance(), D("600"));
    EXPECT_EQ(count("MF_CLS"), 1);
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(WriteOffDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of ADeskInAnotherProcessFindsTheItemSettled";
    ScriptedPrompter messages;
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    QString out;
    {
        auto ctx = OpenDesk(setup->company, record, QStringLiteral("_child"));
        CompanyContext::setCurrent(ctx.get());
        WriteOffBill bill(*ctx, "1");
        WriteOffHead h;
        h.clsDd = QDate(2026, 5, 10);
        h.cusNo = "K1";
        // A as this desk was shown it: 600 open.
        const WriteOffLine a{"1", "2", "A", D("600"), Decimal(), D("600")};
        if (DeskChildReady(*ctx))
            out = bill.save(h, {a}, {{setup->plan, 1}}) ? QStringLiteral("saved") : QString::number(bill.lastTag());
        CompanyContext::setCurrent(nullptr);
    }
    PrintDeskResult(out);
}

// A single receipt settled 100 of A after the list showed it with 600 open: taking 600 is
// refused; a clerk shown 500 open who confirmed writing off 600 may.
TEST_F(WriteOffTakes, AnItemSettledInPartSinceItWasListedIsRefused) {
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 100 WHERE ARP_NO = 'A'"));
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    const WriteOffLine shown600{"1", "2", "A", D("600"), Decimal(), D("600")};
    EXPECT_FALSE(bill.save(h, {shown600}, {{"R2", 1}}));
    EXPECT_EQ(bill.lastTag(), 10651);
    EXPECT_TRUE(bill.lastText().contains("500")) << bill.lastText().toStdString();
    EXPECT_EQ(received("1", "A"), D("100"));
    EXPECT_EQ(count("MF_CLS"), 0);
    EXPECT_EQ(receiptState(1 /* R1 untouched */), "F  0.00");
    EXPECT_FALSE(bill.save(h, {item("1", "A", "600")}, {{"R2", 1}})) << "nothing shown: only what is open";

    const WriteOffLine shown500{"1", "2", "A", D("600"), Decimal(), D("500")};
    ASSERT_TRUE(bill.save(h, {shown500}, {{"R2", 1}})) << bill.lastTag();
    EXPECT_EQ(received("1", "A"), D("700"));
}

// The take-back follows what the stored bill posted (its approval stamp), not today's flow.
TEST_F(WriteOffTakes, TheTakeBackFollowsWhatTheSavePosted) {
    struct Case {
        const char* name;
        bool flowAtSave;
    } cases[] = {{"posted, a flow added before the delete", false}, {"under a flow, the flow removed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        company().exec(Sql("DELETE FROM SH_USR"));
        company().exec(Sql("DELETE FROM TF_SHLC"));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('CR', 'M1', 1, 'BOSS')"));
        if (c.flowAtSave) addApprovalFlow(ctx().record.UserName, "CR");
        WriteOffBill bill(ctx(), "1");
        WriteOffHead h = head();
        ASSERT_TRUE(bill.save(h, {item("1", "A", "400")}, {{"R1", 1}, {"R1", 2}})) << bill.lastTag();
        EXPECT_EQ(received("1", "A"), c.flowAtSave ? D("0") : D("400"));
        company().exec(Sql("DELETE FROM SH_USR"));
        if (!c.flowAtSave) addApprovalFlow(ctx().record.UserName, "CR");
        // An edit takes back by the stored stamp and posts by the stamp it keeps (an approved bill
        // stays approved, one waiting for approval keeps waiting).
        WriteOffHead e = head(h.clsNo);
        ASSERT_TRUE(bill.save(e, {item("1", "A", "400")}, {{"R1", 1}, {"R1", 2}})) << bill.lastTag();
        EXPECT_EQ(received("1", "A"), c.flowAtSave ? D("0") : D("400"));
        ASSERT_TRUE(bill.remove(h.clsNo));
        EXPECT_EQ(received("1", "A"), D("0"));
        EXPECT_EQ(closeId("1", "A"), "F");
        EXPECT_TRUE(balance().isZero()) << balance().toString().toStdString();
        EXPECT_EQ(count("MF_CLS"), 0);
    }
}

// A database error anywhere in the save leaves nothing written and is reported: the save
// returns false, the error is shown, nothing leaves it as an exception.
TEST_F(WriteOffTakes, AFailingSaveReportsAndLeavesNothing) {
    const bool pg = usingPostgres();
    const struct {
        const char* name;
        const char* table;
        const char* when;  // the rows the fault hits
    } faults[] = {{"second item", "MF_ARP", "NEW.ARP_NO = 'C'"},
                  {"balance", "SARP", "1 = 1"},
                  {"receipt line mark", "TF_QEN", "NEW.CLS_ID = 'T'"}};
    addItem("1", "C", "K1", "250");
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        if (pg) {
            company().exec(Sql("CREATE OR REPLACE FUNCTION qen_fault() RETURNS trigger AS $$ BEGIN "
                               "RAISE EXCEPTION 'injected fault'; END $$ LANGUAGE plpgsql"));
            company().exec(Sql(QString("CREATE TRIGGER qen_fault BEFORE UPDATE OR INSERT ON %1 FOR EACH ROW WHEN (%2) "
                                       "EXECUTE FUNCTION qen_fault()")
                                   .arg(f.table, f.when)));
        } else {
            for (const char* op : {"UPDATE", "INSERT"})
                company().exec(Sql(QString("CREATE TRIGGER qen_fault_%1 BEFORE %1 ON %2 FOR EACH ROW WHEN %3 "
                                           "BEGIN SELECT RAISE(ABORT, 'injected fault'); END")
                                       .arg(op, f.table, f.when)));
        }
        prompts_.shown.clear();
        WriteOffBill bill(ctx(), "1");
        WriteOffHead h = head();
        bool ok = true;
        EXPECT_NO_THROW(ok = bill.save(h, {item("1", "A", "600"), item("1", "C", "250")}, {{"R2", 1}, {"R1", 1}}));
        EXPECT_FALSE(ok);
        ASSERT_EQ(prompts_.shown.size(), 1);
        EXPECT_TRUE(prompts_.shown.first().contains("injected fault")) << prompts_.shown.first().toStdString();
        EXPECT_EQ(count("MF_CLS"), 0);
        EXPECT_EQ(count("TF_CLS"), 0);
        EXPECT_EQ(itemState("1", "A"), "0 F");
        EXPECT_EQ(count("SARP"), 0);
        EXPECT_EQ(count("TF_QEN", Sql("CLS_ID = 'T'")), 0);
        if (pg) {
            company().exec(Sql(QString("DROP TRIGGER qen_fault ON %1").arg(f.table)));
        } else {
            company().exec(Sql("DROP TRIGGER qen_fault_UPDATE"));
            company().exec(Sql("DROP TRIGGER qen_fault_INSERT"));
        }
    }
}

// A voucher checked by another user or merged into an accumulated voucher: the save says so
// (19034), the delete asks (19044, 19035) and a No keeps the bill with its postings.
TEST_F(WriteOffTakes, ACheckedOrMergedVoucherIsAskedAboutBeforeTheDelete) {
    ctx().record.VoucherOnSave = QString(20, u'T');
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1122', 'Receivable', '0', '2'), "
                       "('2203', 'Advances', '0', '2')"));
    addTemplate("CR", {"2203", "1122"});
    company().exec(Sql("UPDATE TF_QEN SET IRP_ID = 'T' WHERE RP_NO = 'R1'"));
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    h.vohId = "01";
    ASSERT_TRUE(bill.save(h, {item("1", "A", "400")}, {{"R1", 1}, {"R1", 2}})) << bill.lastTag();
    const QString makNo = text(Sql("SELECT VOH_NO FROM MF_CLS WHERE RP_ID = '1' AND CLS_NO = ?", {h.clsNo}));
    ASSERT_FALSE(makNo.isEmpty());
    company().exec(Sql("UPDATE VHED SET CHK_MAN = 'ANN' WHERE MAK_NO = ?", {makNo}));
    company().exec(Sql("INSERT INTO TF_AC1 (MAK_NO, BIL_ID, BIL_NO, BIL_ITM) VALUES (?, 'CR', ?, 0)", {makNo, h.clsNo}));
    company().exec(Sql("INSERT INTO TF_AC (MAK_NO, AC_NO) VALUES (?, 'AC01')", {makNo}));
    company().exec(Sql("INSERT INTO MF_AC (AC_NO, AC_TYPE) VALUES ('AC01', '0')"));
    const QString checked = LoadFormResourceStr(ctx(), "COMMON", 19044);
    const QString merged = LoadFormResourceStr(ctx(), "COMMON", 19035).arg("AC01");

    prompts_.shown.clear();
    WriteOffHead e = head(h.clsNo);
    e.vohId = "01";
    e.rem = "again";
    ASSERT_TRUE(bill.save(e, {item("1", "A", "400")}, {{"R1", 1}, {"R1", 2}})) << bill.lastTag();
    EXPECT_TRUE(prompts_.shown.contains(LoadFormResourceStr(ctx(), "COMMON", 19034).arg("AC01")))
        << prompts_.shown.join(" / ").toStdString();
    const QString makNo2 = text(Sql("SELECT VOH_NO FROM MF_CLS WHERE RP_ID = '1' AND CLS_NO = ?", {h.clsNo}));
    company().exec(Sql("UPDATE VHED SET CHK_MAN = 'ANN' WHERE MAK_NO = ?", {makNo2}));
    if (makNo2 != makNo) company().exec(Sql("UPDATE TF_AC1 SET MAK_NO = ?", {makNo2}));
    if (makNo2 != makNo) company().exec(Sql("UPDATE TF_AC SET MAK_NO = ?", {makNo2}));

    const struct {
        QList<int> answers;
        QStringList asked;
        bool deleted;
    } cases[] = {{{mrNo}, {checked}, false}, {{mrYes, mrNo}, {checked, merged}, false}, {{mrYes, mrYes}, {checked, merged}, true}};
    for (const auto& c : cases) {
        prompts_.shown.clear();
        prompts_.answers = c.answers;
        EXPECT_EQ(bill.remove(h.clsNo), c.deleted);
        EXPECT_EQ(prompts_.shown, c.asked);
        EXPECT_EQ(count("MF_CLS"), c.deleted ? 0 : 1);
        EXPECT_EQ(received("1", "A"), c.deleted ? D("0") : D("400"));
    }
    EXPECT_EQ(count("VHED", Sql("MAK_NO = ?", {makNo2})), 0) << "the voucher goes with the bill";
    EXPECT_EQ(count("TF_QEN", Sql("VOH_NO = ?", {makNo2})), 0);
}

}  // namespace
}  // namespace qen::test
