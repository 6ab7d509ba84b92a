// Saving, changing and deleting fax remittance advices, and what they move in SARP.AMTN_FAX.
#include "FaxFixture.h"
#include "common/BillNumbering.h"

using namespace qen;
using namespace qen::test;

namespace {

// Makes every write of `op` ("INSERT", "UPDATE", "DELETE") on FAX_DATA fail in the engine.
void RefuseFaxWrites(TestCompany& company, const char* op) {
    if (usingPostgres()) {
        company.exec(Sql("CREATE OR REPLACE FUNCTION fax_refuse() RETURNS trigger AS $$ BEGIN "
                         "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        company.exec(Sql(QString("CREATE TRIGGER fax_refuse BEFORE %1 ON FAX_DATA FOR EACH ROW "
                                 "EXECUTE FUNCTION fax_refuse()")
                             .arg(op)));
    } else {
        company.exec(Sql(QString("CREATE TRIGGER fax_refuse BEFORE %1 ON FAX_DATA BEGIN "
                                 "SELECT RAISE(ABORT, 'refused'); END")
                             .arg(op)));
    }
}

class FaxAdviceTest : public FaxTest {};

}  // namespace

// One advice of K1 for 500 in March, then each change moves the old amount out of its balance row
// and the new one into the new row; the delete takes it out.
TEST_F(FaxAdviceTest, SaveEditAndDeleteMoveTheAdvisedBalance) {
    const QString no = enter("K1", "500");
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(advised(), QStringList{"K1 2026/3  500"});
    EXPECT_EQ(fax().table.asString("USR").trimmed(), ctx().record.UserName);
    EXPECT_EQ(fax().table.asString("CHK_MAN").trimmed(), ctx().record.UserName);  // no flow: approved at once

    struct Case {
        const char* change;
        std::function<void(DataSet&)> edit;
        QStringList after;
    };
    const std::vector<Case> cases = {
        {"amount", [](DataSet& t) { t.setValue("AMTN", D("700.25").toVariant()); }, {"K1 2026/3  700.25"}},
        {"month", [](DataSet& t) { t.setValue("FAX_DD", QDateTime(QDate(2026, 4, 2), QTime(0, 0))); },
         {"K1 2026/4  700.25"}},
        {"customer", [](DataSet& t) { t.setValue("CUS_NO", "K2"); }, {"K2 2026/4  700.25"}},
        // K2 keeps no balances by item class: the class does not move it.
        {"item class of K2", [](DataSet& t) { t.setValue("IDX_NO", "I1"); }, {"K2 2026/4  700.25"}},
        {"customer by class", [](DataSet& t) { t.setValue("CUS_NO", "K3"); }, {"K3 2026/4 I1 700.25"}},
        {"item class", [](DataSet& t) { t.setValue("IDX_NO", "I2"); }, {"K3 2026/4 I2 700.25"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fax().table.locate("FAX_ID", {no}));
        fax().table.edit();
        c.edit(fax().table);
        const QString why = saveOrWhy();
        EXPECT_TRUE(why.isEmpty()) << c.change << ": " << why.toStdString();
        EXPECT_EQ(advised(), c.after) << c.change;
    }
    ASSERT_TRUE(fax().table.locate("FAX_ID", {no}));
    EXPECT_TRUE(fax().remove());
    EXPECT_EQ(advised(), QStringList{});
    EXPECT_EQ(company().count("FAX_DATA"), 0);
    EXPECT_EQ(company().count("BILD", Sql("SQNO = ?", {no})), 1);  // the number can be handed out again
}

// Amounts of the clerk's input are rounded to the company's decimals, and the foreign amount
// follows through the rate: the stored sums are what was shown.
TEST_F(FaxAdviceTest, AmountsFollowTheRateAndAreRoundedOnEntry) {
    DataSet& t = fax().table;
    t.append();
    t.setValue("FAX_DD", QDateTime(kFaxDate, QTime(0, 0)));
    ASSERT_TRUE(fax().leaveDate());
    t.setValue("CUS_NO", "K3");
    ASSERT_TRUE(fax().leaveCustomer({}));
    EXPECT_EQ(t.asString("CUR_ID").trimmed(), "USD");
    EXPECT_EQ(t.asDecimal("EXC_RTO"), D("30"));
    t.setValue("AMT", D("10.005").toVariant());
    EXPECT_EQ(t.asDecimal("AMT"), D("10.01"));
    EXPECT_EQ(t.asDecimal("AMTN"), D("300.3"));
    t.setValue("IDX_NO", "I1");
    ASSERT_TRUE(saveOrWhy().isEmpty());
    EXPECT_EQ(advised(), QStringList{"K3 2026/3 I1 300.3"});
    // A customer without a currency clears the rate; a local amount then stands for itself.
    t.edit();
    t.setValue("CUS_NO", "K1");
    ASSERT_TRUE(fax().leaveCustomer("K3"));
    EXPECT_TRUE(t.value("EXC_RTO").isNull());
    t.setValue("AMTN", D("0.1").toVariant());
    EXPECT_EQ(t.asDecimal("AMT"), D("0.1"));
}

TEST_F(FaxAdviceTest, RefusedChecksWriteNothing) {
    struct Case {
        const char* what;
        const char* cusNo;
        const char* amtn;
        int tag;
    };
    for (const Case& c : {Case{"no customer", "", "10", 10114}, Case{"unknown customer", "X9", "10", 10116},
                          Case{"nothing received", "K1", "0", 10115}}) {
        DataSet& t = fax().table;
        t.append();
        t.setValue("FAX_DD", QDateTime(kFaxDate, QTime(0, 0)));
        ASSERT_TRUE(fax().leaveDate());
        t.setValue("CUS_NO", c.cusNo);
        t.setValue("AMTN", D(c.amtn).toVariant());
        EXPECT_FALSE(fax().save()) << c.what;
        EXPECT_EQ(fax().lastTag(), c.tag) << c.what;
        t.cancel();
    }
    EXPECT_EQ(company().count("FAX_DATA"), 0);
    EXPECT_EQ(advised(), QStringList{});
    // A number typed over the peeked one that another advice has is refused.
    const QString first = enter("K1", "5");
    DataSet& t = fax().table;
    t.append();
    t.setValue("FAX_DD", QDateTime(kFaxDate, QTime(0, 0)));
    ASSERT_TRUE(fax().leaveDate());
    t.setValue("FAX_ID", first);
    t.setValue("CUS_NO", "K1");
    t.setValue("AMTN", D("7").toVariant());
    EXPECT_FALSE(fax().save());
    EXPECT_EQ(fax().lastTag(), 10112);
    t.cancel();
    EXPECT_EQ(advised(), QStringList{"K1 2026/3  5"});
}

// A receipt took the advice over: it is read-only, and the service refuses its delete and any
// change, whatever the window let through.
TEST_F(FaxAdviceTest, AnAdviceTakenOverByAReceiptCannotBeDeletedOrChanged) {
    const QString no = enter("K1", "500");
    const auto takeOver = [&](const char* clsId) {
        company().exec(Sql("UPDATE FAX_DATA SET CLS_ID = ? WHERE FAX_ID = ?", {clsId, no}));
    };
    takeOver("T");
    fax().table.refresh();
    ASSERT_TRUE(fax().table.locate("FAX_ID", {no}));
    EXPECT_TRUE(fax().readOnly());
    EXPECT_FALSE(fax().remove());
    // The window's copy still says open: the stored row decides, in the delete's transaction.
    takeOver("F");
    fax().table.refresh();
    ASSERT_TRUE(fax().table.locate("FAX_ID", {no}));
    ASSERT_FALSE(fax().readOnly());
    takeOver("T");
    prompts_.shown.clear();
    EXPECT_FALSE(fax().remove());
    EXPECT_EQ(fax().lastTag(), 10110);
    EXPECT_EQ(prompts_.shown, QStringList{fax().text(10110)});
    // And a change of it.
    takeOver("F");
    fax().table.refresh();
    ASSERT_TRUE(fax().table.locate("FAX_ID", {no}));
    fax().table.edit();
    fax().table.setValue("AMTN", D("9").toVariant());
    takeOver("T");
    EXPECT_FALSE(fax().save());
    EXPECT_EQ(fax().lastTag(), 10110);
    EXPECT_EQ(company().count("FAX_DATA"), 1);
    EXPECT_EQ(advised(), QStringList{"K1 2026/3  500"});
}

// The balance moves and the row's write are one transaction: a write the engine refuses leaves
// the balances as they were.
TEST_F(FaxAdviceTest, AFailingWriteRollsBackTheBalanceMove) {
    const QString no = enter("K1", "500");
    RefuseFaxWrites(company(), "DELETE");
    ASSERT_TRUE(fax().table.locate("FAX_ID", {no}));
    EXPECT_FALSE(fax().remove());
    EXPECT_EQ(advised(), QStringList{"K1 2026/3  500"});
    EXPECT_EQ(company().count("BILD"), 0);
    company().exec(Sql(usingPostgres() ? "DROP TRIGGER fax_refuse ON FAX_DATA" : "DROP TRIGGER fax_refuse"));
    // The approval stamp of a new advice is written after its balance moved in.
    RefuseFaxWrites(company(), "UPDATE");
    DataSet& t = fax().table;
    t.append();
    t.setValue("FAX_DD", QDateTime(kFaxDate, QTime(0, 0)));
    ASSERT_TRUE(fax().leaveDate());
    t.setValue("CUS_NO", "K2");
    t.setValue("AMTN", D("80").toVariant());
    EXPECT_FALSE(fax().save());
    EXPECT_EQ(advised(), QStringList{"K1 2026/3  500"});
    EXPECT_EQ(company().count("FAX_DATA"), 1);
}

// The number shown while typing is only peeked: the save takes the series' next number, also
// when another desk took the peeked one meanwhile or none was peeked.
TEST_F(FaxAdviceTest, ANewAdviceTakesItsNumberAtSave) {
    DataSet& t = fax().table;
    t.append();
    t.setValue("FAX_DD", QDateTime(kFaxDate, QTime(0, 0)));
    ASSERT_TRUE(fax().leaveDate());
    const QString peeked = t.asString("FAX_ID").trimmed();
    ASSERT_FALSE(peeked.isEmpty());
    {
        Transaction other(company().orv());
        EXPECT_EQ(TakeNextBillNo(ctx(), "CZ", 0, kFaxDate), peeked);
        other.commit();
    }
    t.setValue("CUS_NO", "K1");
    t.setValue("AMTN", D("1").toVariant());
    ASSERT_TRUE(saveOrWhy().isEmpty());
    const QString taken = t.asString("FAX_ID").trimmed();
    EXPECT_NE(taken, peeked);
    // Saved without the date ever being left.
    t.append();
    t.setValue("CUS_NO", "K2");
    t.setValue("AMTN", D("2").toVariant());
    ASSERT_TRUE(saveOrWhy().isEmpty());
    EXPECT_FALSE(t.asString("FAX_ID").trimmed().isEmpty());
    EXPECT_NE(t.asString("FAX_ID").trimmed(), taken);
    EXPECT_EQ(advised(), (QStringList{"K1 2026/3  1", "K2 " + QString("%1/%2  2").arg(QDate::currentDate().year()).arg(QDate::currentDate().month())}));
}

// Under an approval flow nothing is posted until the advice is approved, and its take-back gives
// back only what was posted: an advice saved before the flow was set comes off in full.
TEST_F(FaxAdviceTest, TheBalanceFollowsTheApprovalStamp) {
    const QString before = enter("K1", "500");
    addApprovalFlow(ctx().record.UserName, "CZ");
    const QString pending = enter("K2", "40");
    EXPECT_TRUE(fax().table.asString("CHK_MAN").trimmed().isEmpty());
    EXPECT_EQ(advised(), QStringList{"K1 2026/3  500"});
    ASSERT_TRUE(fax().table.locate("FAX_ID", {pending}));
    EXPECT_TRUE(fax().remove());
    ASSERT_TRUE(fax().table.locate("FAX_ID", {before}));
    EXPECT_TRUE(fax().remove());
    EXPECT_EQ(advised(), QStringList{});
}

// Two desks on one advice, each with the copy it read before the other saved: the second save
// takes back what the first one posted (the stored advice, read again under its lock), not what
// its own copy says, so the balance ends at the last amount saved.
TEST_F(FaxAdviceTest, TwoDesksChangingOneAdviceLeaveTheLastAmountInTheBalance) {
    const QString no = enter("K1", "500");
    auto other = OpenDesk(company().setting(), ctx().record, QStringLiteral("_fax2"));
    FaxAdvices second(*other);
    second.open();
    ASSERT_TRUE(second.table.locate("FAX_ID", {no}));
    ASSERT_TRUE(fax().table.locate("FAX_ID", {no}));
    fax().table.edit();
    fax().table.setValue("AMTN", D("700").toVariant());
    ASSERT_TRUE(saveOrWhy().isEmpty());
    second.table.edit();
    second.table.setValue("AMTN", D("800").toVariant());
    second.table.setValue("FAX_DD", QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
    ASSERT_TRUE(second.save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(advised(), QStringList{"K1 2026/5  800"});
}
