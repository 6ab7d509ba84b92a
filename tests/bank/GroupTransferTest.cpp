// Transfers between two group companies through the transfer object: what each company's books
// get, the user check, the undo, and failures that leave neither company written.
#include "GroupFixture.h"
#include "bank/AccountTotalsRebuild.h"
#include "common/BillNumbering.h"

using namespace qen;
using namespace qen::test;

namespace {

class GroupTransferTest : public GroupTest {};

}  // namespace

// 1,000 dollars at 7.8 and 7.85, with and without a fee; a local transfer likewise. Each company
// gets one approved document with a signed net head, its totals and a voucher; a rebuild of the
// month gives the same totals.
TEST_F(GroupTransferTest, EachCompanyBooksItsHalfAtItsOwnRate) {
    struct Case {
        const char *cur, *amount, *fee;
        QStringList out, in;
    };
    const std::vector<Case> cases = {
        {"USD", "1000", "0",
         {"head BT1 B1 D2 USD 7.80 -7800.00 -1000.00 ADMIN", "line BT1 1 - 1221 7800.00 1000.00 BT2",
          "link BT1 O 02 BT2", "total B1 D2 2026 3 -7800.00 -1000.00"},
         {"head BT2 G1 D9 USD 7.85 7850.00 1000.00 BUSR", "line BT2 1 + 2241 7850.00 1000.00 BT1",
          "link BT2 I 01 BT1", "total G1 D9 2026 3 7850.00 1000.00"}},
        {"USD", "1000", "2.5",
         {"head BT1 B1 D2 USD 7.80 -7819.50 -1002.50 ADMIN", "line BT1 1 - 1221 7800.00 1000.00 BT2",
          "line BT1 2 - 6601 19.50 2.50 BT2", "link BT1 O 02 BT2", "total B1 D2 2026 3 -7819.50 -1002.50"},
         {"head BT2 G1 D9 USD 7.85 7850.00 1000.00 BUSR", "line BT2 1 + 2241 7850.00 1000.00 BT1",
          "link BT2 I 01 BT1", "total G1 D9 2026 3 7850.00 1000.00"}},
        {"", "500.25", "0",
         {"head BT1 B1 D2 - - -500.25 - ADMIN", "line BT1 1 - 1221 500.25 - BT2", "link BT1 O 02 BT2",
          "total B1 D2 2026 3 -500.25 0.00"},
         {"head BT2 G1 D9 - - 500.25 - BUSR", "line BT2 1 + 2241 500.25 - BT1", "link BT2 I 01 BT1",
          "total G1 D9 2026 3 500.25 0.00"}},
    };
    // The second company's series is one ahead, so that the two numbers differ.
    {
        Transaction t(bctx().orvData());
        TakeNextBillNo(bctx(), "BT", 0, kMar);
        t.commit();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 fee %3").arg(c.cur, c.amount, c.fee).toStdString());
        GroupTransfer t(ctx());
        fill(t, c.amount, c.cur, c.fee, "6601");
        ASSERT_TRUE(run(t)) << prompts_.shown.join(" / ").toStdString();
        const QString no1 = t.written().no[kOut], no2 = t.written().no[kIn];
        auto named = [&](QStringList rows) {
            for (QString& r : rows) r.replace(no1, "BT1").replace(no2, "BT2");
            rows.sort();
            return rows;
        };
        QStringList out = c.out, in = c.in;
        out.sort();
        in.sort();
        EXPECT_EQ(named(book(company().orv())), out);
        EXPECT_EQ(named(book(bctx().orvData())), in);
        EXPECT_EQ(vouchers(company().orv()), 1);
        EXPECT_EQ(vouchers(bctx().orvData()), 1);
        EXPECT_FALSE(t.written().voucher[kOut].isEmpty());
        EXPECT_FALSE(t.written().voucher[kIn].isEmpty());
        // A rebuild of March counts both approved documents again.
        const QStringList before = book(company().orv()), beforeB = book(bctx().orvData());
        ASSERT_EQ(AccountTotalsRebuild(ctx()).run({2026, 3}, {2026, 3}, true), AccountTotalsRebuild::Result::Done);
        ASSERT_EQ(AccountTotalsRebuild(bctx()).run({2026, 3}, {2026, 3}, true), AccountTotalsRebuild::Result::Done);
        EXPECT_EQ(book(company().orv()), before);
        EXPECT_EQ(book(bctx().orvData()), beforeB);
        ASSERT_TRUE(t.undo()) << prompts_.shown.join(" / ").toStdString();
    }
}

// The currencies offered are those with a rate in both companies on the date, at each one's rate.
TEST_F(GroupTransferTest, OnlyCurrenciesBothCompaniesKnowAreOffered) {
    fill(gt(), "1");
    QStringList offered;
    for (const GroupTransfer::Currency& c : gt().commonCurrencies())
        offered << c.curId + " " + c.rateOut.toString(2) + " " + c.rateIn.toString(2);
    EXPECT_EQ(offered, QStringList{"USD 7.80 7.85"});
    gt().date = QDate(2026, 2, 1);
    offered.clear();
    for (const GroupTransfer::Currency& c : gt().commonCurrencies())
        offered << c.curId + " " + c.rateOut.toString(2) + " " + c.rateIn.toString(2);
    EXPECT_EQ(offered, QStringList{"USD 7.00 7.05"}) << "the rates in force on the date";
    gt().curId = "JPY";
    EXPECT_EQ(gt().checkEntry(), 10065);
}

// The undo takes both halves back: documents, links, totals and vouchers go and both numbers are
// free again for the next transfer; a second undo finds nothing.
TEST_F(GroupTransferTest, UndoRestoresBothTotalsAndRecyclesBothNumbers) {
    fill(gt(), "1000", "USD", "2.5", "6601");
    ASSERT_TRUE(run(gt()));
    const auto no = gt().written().no;
    ASSERT_TRUE(gt().undo()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(book(company().orv()).isEmpty()) << book(company().orv()).join("\n").toStdString();
    EXPECT_TRUE(book(bctx().orvData()).isEmpty()) << book(bctx().orvData()).join("\n").toStdString();
    EXPECT_EQ(vouchers(company().orv()), 0);
    EXPECT_EQ(vouchers(bctx().orvData()), 0);
    EXPECT_EQ(Database::scalar(company().orv(), Sql("SELECT COUNT(*) FROM BILD WHERE SQNO = ?", {no[kOut]})).toInt(), 1);
    EXPECT_EQ(Database::scalar(bctx().orvData(), Sql("SELECT COUNT(*) FROM BILD WHERE SQNO = ?", {no[kIn]})).toInt(), 1);
    EXPECT_FALSE(gt().written().exists());
    EXPECT_FALSE(gt().undo());

    // The next transfer of the same month takes the same numbers again.
    fill(gt(), "10");
    ASSERT_TRUE(run(gt()));
    EXPECT_EQ(gt().written().no, no);
}

// The user check: a wrong password of either company, or a user without the transfer's right in
// its company, is refused and nothing can be written.
TEST_F(GroupTransferTest, AWrongPasswordOrMissingRightWritesNothing) {
    struct Case {
        const char *outUser, *outPw, *inUser, *inPw;
        int tag;
        Side failed;
    };
    const std::vector<Case> cases = {
        {"ADMIN", "pa", "BUSR", "wrong", 10056, kIn},
        {"ADMIN", "PA", "BUSR", "pb", 10056, kOut},
        {"ADMIN", "pa", "BUSR", "", 10056, kIn},
        {"ADMIN", "pa", "NOBODY", "pb", 10056, kIn},
        {"BUSR", "pb", "BUSR", "pb", 10056, kOut},  // a user of the other company
        {"ADMIN", "pa", "NORIGHT", "pn", 10066, kIn},
    };
    fill(gt(), "1000", "USD");
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1/%2 %3/%4").arg(c.outUser, c.outPw, c.inUser, c.inPw).toStdString());
        Side failed = c.failed == kOut ? kIn : kOut;
        EXPECT_EQ(gt().checkUsers(c.outUser, c.outPw, c.inUser, c.inPw, &failed), c.tag);
        EXPECT_EQ(failed, c.failed);
        EXPECT_FALSE(gt().usersChecked());
        EXPECT_FALSE(gt().execute());
    }
    // A passed check is lost when a company is chosen again.
    ASSERT_EQ(gt().checkUsers("ADMIN", "pa", "BUSR", "pb"), 0);
    ASSERT_TRUE(gt().openCompany(kIn, "02"));
    EXPECT_FALSE(gt().execute());
    EXPECT_TRUE(book(company().orv()).isEmpty());
    EXPECT_TRUE(book(bctx().orvData()).isEmpty());
    EXPECT_EQ(vouchers(company().orv()) + vouchers(bctx().orvData()), 0);
}

// A failure in the receiving company rolls both back; so does a failed commit of the company that
// commits last, whose partner's committed half is taken back again. Numbers stay free.
TEST_F(GroupTransferTest, AFailureInEitherCompanyLeavesNeitherWritten) {
    fill(gt(), "1000", "USD", "2.5", "6601");
    gt().previewNumbers();
    const auto previewed = gt().previewed;
    b(Sql("ALTER TABLE SBAC RENAME TO SBAC_AWAY"));
    EXPECT_FALSE(run(gt()));
    EXPECT_FALSE(prompts_.shown.isEmpty()) << "the database's message is shown";
    b(Sql("ALTER TABLE SBAC_AWAY RENAME TO SBAC"));
    EXPECT_TRUE(book(company().orv()).isEmpty());
    EXPECT_TRUE(book(bctx().orvData()).isEmpty());
    EXPECT_FALSE(gt().written().exists());

    // "02" commits first, then "01" fails to: the half in "02" goes again and its number is free.
    gt().beforeFirstCommit = [] { throw DbError("commit refused"); };
    EXPECT_FALSE(run(gt()));
    gt().beforeFirstCommit = nullptr;
    EXPECT_TRUE(book(company().orv()).isEmpty()) << book(company().orv()).join("\n").toStdString();
    EXPECT_TRUE(book(bctx().orvData()).isEmpty()) << book(bctx().orvData()).join("\n").toStdString();
    EXPECT_EQ(vouchers(company().orv()) + vouchers(bctx().orvData()), 0);
    gt().previewNumbers();
    EXPECT_EQ(gt().previewed, previewed);
}

// What the execute refuses before the user check, with its message and the field to go to.
TEST_F(GroupTransferTest, TheEntryIsCheckedBeforeAnythingIsAsked) {
    struct Case {
        const char* what;
        std::function<void(GroupTransfer&)> change;
        int tag;
        const char* field;
    };
    const std::vector<Case> cases = {
        {"no amount", [](GroupTransfer& t) { t.amount = Decimal(); }, 10034, "Amount"},
        {"negative amount", [](GroupTransfer& t) { t.amount = D("-5"); }, 10034, "Amount"},
        {"no paying account", [](GroupTransfer& t) { t.entry[kOut].baccNo.clear(); }, 10035, "OutBacc"},
        {"no receiving department", [](GroupTransfer& t) { t.entry[kIn].dep.clear(); }, 10035, "InDep"},
        {"no staff", [](GroupTransfer& t) { t.entry[kIn].salNo.clear(); }, 10036, "InSal"},
        {"no inter-company account", [](GroupTransfer& t) { t.entry[kOut].accNo.clear(); }, 10037, "OutAcc"},
        {"a fee without its account", [](GroupTransfer& t) { t.fee = D("3"); }, 10063, "FeeAcc"},
        {"a negative fee", [](GroupTransfer& t) {
             t.fee = D("-3");
             t.feeAccNo = "6601";
         }, 10063, "FeeAcc"},
        {"an account of the other company", [](GroupTransfer& t) { t.entry[kIn].baccNo = "B1"; }, 10058, "InBacc"},
        {"an unknown department", [](GroupTransfer& t) { t.entry[kOut].dep = "D9"; }, 10059, "OutDep"},
        {"an unknown ledger account", [](GroupTransfer& t) { t.entry[kIn].accNo = "1221"; }, 10061, "InAcc"},
        {"the same company twice", [](GroupTransfer& t) { ASSERT_TRUE(t.openCompany(kIn, "01")); }, 10057, "InComp"},
        {"two codes on one database",
         [this](GroupTransfer& t) {
             Database::exec(company().sys(), Sql("UPDATE COMP SET DB_NAME = (SELECT DB_NAME FROM COMP WHERE COMPNO = '02') "
                                                 "WHERE COMPNO = '03'"));
             ASSERT_TRUE(t.openCompany(kOut, "03"));
         },
         10057, "InComp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupTransfer t(ctx());
        fill(t, "100");
        c.change(t);
        prompts_.shown.clear();
        QString field;
        EXPECT_EQ(t.checkEntry(&field), c.tag);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(prompts_.shown.size(), c.tag ? 1 : 0);
    }
    // The receiving company's close date is its own.
    Database::exec(company().sys(), Sql("UPDATE COMP SET CLOSE_DD = ? WHERE COMPNO = '02'", {at(QDate(2026, 3, 31))}));
    GroupTransfer t(ctx());
    fill(t, "100");
    QString field;
    EXPECT_EQ(t.checkEntry(&field), 10064);
    EXPECT_EQ(field, "InDate");
}

// Field exits check codes in the side's own company; an empty department becomes "0000".
TEST_F(GroupTransferTest, CodesAreCheckedInTheirOwnCompany) {
    fill(gt(), "1");
    gt().entry[kIn].baccNo = "G1";
    EXPECT_EQ(gt().checkAccount(kIn), 0);
    EXPECT_EQ(gt().entry[kIn].bankAccNo, "1002");
    gt().entry[kOut].baccNo = "G1";
    EXPECT_EQ(gt().checkAccount(kOut), 10058);
    gt().entry[kOut].dep.clear();
    EXPECT_EQ(gt().checkDepartment(kOut), 0);
    EXPECT_EQ(gt().entry[kOut].dep, "0000");
    gt().entry[kIn].salNo = "SM1";
    EXPECT_EQ(gt().checkStaff(kIn), 10060);
    EXPECT_EQ(gt().checkLedgerAccount(kIn, "6601"), 0);
    EXPECT_EQ(gt().checkLedgerAccount(kIn, "1221"), 10061);
    // A company whose database is missing cannot be opened.
    EXPECT_FALSE(gt().openCompany(kIn, "03"));
    EXPECT_EQ(gt().company(kIn), nullptr);
    EXPECT_EQ(gt().companies(), (QStringList{"01", "02", "03"}));
}

// Two desks preview the same numbers; each takes its own at the execute.
TEST_F(GroupTransferTest, TwoDesksTakeTheirNumbersAtTheExecute) {
    GroupTransfer other(ctx());
    fill(gt(), "100");
    fill(other, "40");
    gt().previewNumbers();
    other.previewNumbers();
    EXPECT_EQ(gt().previewed, other.previewed);
    const auto previewed = gt().previewed;
    ASSERT_TRUE(run(gt()));
    ASSERT_TRUE(run(other));
    EXPECT_EQ(gt().written().no, previewed);
    EXPECT_NE(other.written().no[kOut], gt().written().no[kOut]);
    EXPECT_NE(other.written().no[kIn], gt().written().no[kIn]);
    EXPECT_EQ(rows(company().orv(), Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'B1'")), QStringList{"-140.00"});
    EXPECT_EQ(rows(bctx().orvData(), Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'G1'")), QStringList{"140.00"});
    // Each desk takes back its own transfer only.
    ASSERT_TRUE(gt().undo());
    EXPECT_EQ(rows(company().orv(), Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'B1'")), QStringList{"-40.00"});
    EXPECT_EQ(rows(bctx().orvData(), Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'G1'")), QStringList{"40.00"});
}

// The first company's commit fails and so does the take-back of the second company's half: that
// half stands alone and the desk that wrote it holds nothing to undo. A transfer between the two
// companies finds it through BAC_GRP and undoes it alone, once.
TEST_F(GroupTransferTest, AHalfLeftAloneIsFoundAndUndone) {
    fill(gt(), "1000", "USD", "2.5", "6601");
    gt().beforeFirstCommit = [this] {
        b(Sql("ALTER TABLE TF_BAC RENAME TO TF_BAC_AWAY"));
        throw DbError("commit refused");
    };
    EXPECT_FALSE(run(gt()));
    gt().beforeFirstCommit = nullptr;
    b(Sql("ALTER TABLE TF_BAC_AWAY RENAME TO TF_BAC"));
    EXPECT_FALSE(gt().written().exists());
    EXPECT_TRUE(book(company().orv()).isEmpty());
    ASSERT_FALSE(book(bctx().orvData()).isEmpty()) << "the second company's half stays";

    GroupTransfer t(ctx());
    fill(t, "1");
    ASSERT_TRUE(t.findUnpaired());
    EXPECT_EQ(t.unpairedSide(), kIn);
    const QString no = t.unpaired().no[kIn];
    EXPECT_EQ(rows(bctx().orvData(), Sql("SELECT OTH_BB_NO FROM BAC_GRP WHERE BB_NO = ?", {no})),
              QStringList{t.unpaired().no[kOut]});
    ASSERT_EQ(t.checkUsers("ADMIN", "pa", "BUSR", "pb"), 0);
    ASSERT_TRUE(t.undo()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(book(bctx().orvData()).isEmpty()) << book(bctx().orvData()).join("\n").toStdString();
    EXPECT_EQ(vouchers(bctx().orvData()), 0);
    EXPECT_EQ(Database::scalar(bctx().orvData(), Sql("SELECT COUNT(*) FROM BILD WHERE SQNO = ?", {no})).toInt(), 1);
    EXPECT_TRUE(book(company().orv()).isEmpty());
    EXPECT_FALSE(t.findUnpaired());
    EXPECT_FALSE(t.undo());
}

// A whole transfer is no half alone: nothing is found, and a half whose other half came back
// meanwhile is not undone alone.
TEST_F(GroupTransferTest, AWholeTransferIsNotUndoneAsAHalf) {
    fill(gt(), "100");
    ASSERT_TRUE(run(gt()));
    const QStringList out = book(company().orv()), in = book(bctx().orvData());
    GroupTransfer t(ctx());
    fill(t, "1");
    EXPECT_FALSE(t.findUnpaired());
    // The receiving half's link away while the other desk looks (as if it were not yet committed),
    // then back: the paying half looks alone and is not undone.
    const QString inNo = gt().written().no[kIn];
    b(Sql("UPDATE BAC_GRP SET BB_NO = 'AWAY' WHERE BB_NO = ?", {inNo}));
    ASSERT_TRUE(t.findUnpaired());
    EXPECT_EQ(t.unpairedSide(), kOut);
    b(Sql("UPDATE BAC_GRP SET BB_NO = ? WHERE BB_NO = 'AWAY'", {inNo}));
    ASSERT_EQ(t.checkUsers("ADMIN", "pa", "BUSR", "pb"), 0);
    prompts_.shown.clear();
    EXPECT_FALSE(t.undo());
    EXPECT_EQ(t.lastTag(), 10068);
    EXPECT_EQ(book(company().orv()), out);
    EXPECT_EQ(book(bctx().orvData()), in);
}
