// Approval flow: flows and their switches, approving at once or writing the pending record,
// the maker's and superiors' hold on a bill, the voucher and remark switches of the bill groups,
// the one-time takeover of the approval INI file and the administrator's company settings.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/Approval.h"
#include "common/BillGroups.h"
#include "common/CompanyData.h"
#include "common/CompanySettings.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "Edition.h"

using namespace qen;

namespace {
// The approval functions run here against a company database, and the outcome is read back from
// stored rows. A test stores flows, steps, users and settings through small insert helpers, puts a
// bill into a table of its own, calls the function and then reads the bill and its SH_DJ record
// again. A flow counts when the maker has one for the bill's kind, it has a step 1 and the
// switches leave flows on; a bill under it waits with a pending record, while others are mostly
// approved on saving. The helpers share two datasets, so a later call moves the row that an
// earlier reference shows.
const QDateTime kDay(QDate(2024, 3, 5), QTime(0, 0));
// Differs from kDay so that a second save shows whether the stored date was replaced.
const QDateTime kLater(QDate(2024, 4, 9), QTime(0, 0));

// Arguments left out by a caller must be stored as NULL, not as empty text, because tests look for
// them with IS NULL.
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
}  // namespace

// The current user is ADMIN until a test changes UserName, so ADMIN in CHK_MAN means that the
// saver approved the bill.
class ApprovalTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // One table serves bills of each kind, as the kind is passed to the functions separately
        // and is not a column here.
        company().exec(Sql("CREATE TABLE TST_BILL (BIL_NO VARCHAR(20) NOT NULL, USR VARCHAR(20), TRS_MAN VARCHAR(20), "
                           "CLS_DATE TIMESTAMP, CHK_MAN VARCHAR(20), EP_NO VARCHAR(20), EP_NO1 VARCHAR(20), "
                           "PRIMARY KEY (BIL_NO))"));
        // The datasets are just created here; reread and record open them on first use, when the
        // test has stored its rows. The three key fields of SH_DJ fix the order of the values that
        // record passes to findKey.
        bill_ = std::make_unique<MSQLTable>(ctx().orvDataName(), "TST_BILL", "BIL_NO");
        shdj_ = std::make_unique<MSQLTable>(ctx().orvDataName(), "SH_DJ", "BIL_ID;BIL_NO;BIL_ITM");
    }
    void TearDown() override {
        // Both datasets read from the company's database, so they are destroyed before the base
        // class takes it down.
        bill_.reset();
        shdj_.reset();
        CompanyTest::TearDown();
    }

    // A saved bill row, with the dataset positioned on it in browse state.
    MSQLTable& bill(const QString& no, const QString& usr, const QString& chkMan = {}, const QString& trsMan = {},
                    const QString& epNo = {}, const QString& epNo1 = {}) {
        // CLS_DATE is not in the list and starts as NULL, so a date found later was set by the
        // function under test.
        company().exec(Sql("INSERT INTO TST_BILL (BIL_NO, USR, TRS_MAN, CHK_MAN, EP_NO, EP_NO1) VALUES (?, ?, ?, ?, ?, ?)",
                           {no, usr, orNull(trsMan), orNull(chkMan), orNull(epNo), orNull(epNo1)}));
        return reread(no);
    }
    // Gives back the same dataset each time, so a reference obtained earlier shows the fresh
    // values too. A missing row is recorded as a failure, but the caller goes on.
    MSQLTable& reread(const QString& no) {
        if (bill_->isOpen())
            bill_->refresh();
        else
            bill_->open();
        EXPECT_TRUE(bill_->findKey({no}));
        return *bill_;
    }
    // The stored approval record, or nullptr.
    MSQLTable* record(const QString& bilId, const QString& no, int itm) {
        // The function under test does not write through this dataset, so it is read again before
        // each search. The pointer belongs to the fixture, and the next call may move it to
        // another row.
        if (shdj_->isOpen())
            shdj_->refresh();
        else
            shdj_->open();
        return shdj_->findKey({bilId, no, itm}) ? shdj_.get() : nullptr;
    }
    // Gives a user a flow for one bill kind. This row alone holds no bill: the flow also needs a
    // step with ITM 1.
    void flow(const QString& usr, const QString& bilId, const QString& mobId) {
        company().exec(Sql("INSERT INTO SH_USR (USR, BIL_ID, MOB_ID) VALUES (?, ?, ?)", {usr, bilId, mobId}));
    }
    // The USR of step 1 becomes USR_CHECK of the pending record, and othUsr is copied to its
    // OTHUSR.
    void step(const QString& bilId, const QString& mobId, int itm, const QString& usr, const QString& othUsr = {}) {
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR, OTHUSR) VALUES (?, ?, ?, ?, ?)",
                           {bilId, mobId, itm, usr, orNull(othUsr)}));
    }
    // A record with close or preChk filled counts as finished for IsApprovalFinished; with both
    // empty it is still open.
    void pendingRecord(const QString& bilId, const QString& no, int itm, const QString& close = {},
                       const QString& preChk = {}) {
        company().exec(Sql("INSERT INTO SH_DJ (BIL_ID, BIL_NO, BIL_ITM, USR_MAKE, USR_CLOSE, PRE_CHK_MAN) "
                           "VALUES (?, ?, ?, ?, ?, ?)",
                           {bilId, no, itm, "ADMIN", orNull(close), orNull(preChk)}));
    }
    // Switches as stored settings; nullptr leaves one unstored.
    void storeSwitches(const char* chk, const char* out) {
        // Clearing first makes each call replace the one before, so a nullptr really means a
        // missing row and not the previous case's value. Other settings go as well.
        company().exec(Sql("DELETE FROM QEN_SETTING"));
        if (chk) company().exec(Sql("INSERT INTO QEN_SETTING (NAME, VALUE) VALUES (?, ?)", {kSettingIsChkLimNrSH, chk}));
        if (out) company().exec(Sql("INSERT INTO QEN_SETTING (NAME, VALUE) VALUES (?, ?)", {kSettingIsOutLimNrDisCnt, out}));
    }
    void user(const QString& usr, const QString& dep, const QString& boss = {}) {
        // Users are kept in the users database, apart from the company's, and their rows also
        // carry the company number.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, DEP, COMP_BOSS) VALUES (?, ?, ?, ?)",
                                            {"01", usr, orNull(dep), orNull(boss)}));
    }

    std::unique_ptr<MSQLTable> bill_, shdj_;
};

TEST_F(ApprovalTest, FlowOfUserAndKindUnlessTheSwitchesTurnFlowsOff) {
    flow("U01", "SA", "M1");
    flow("ADMIN", "SA", "M2");
    step("SA", "M1", 1, "CHK1");
    step("SA", "M2", 1, "CHK2");
    flow("U03", "SA", "M3");  // a flow whose steps do not start at 1 holds no bill
    step("SA", "M3", 2, "CHK2");
    // Flows are off when the first switch is on and the second is off or not stored: T/F, 1/0 and
    // T alone. With the second on they apply again, as T/T shows.
    struct Case {
        const char* chk;
        const char* out;
        bool flowsApply;
    } cases[] = {{nullptr, nullptr, true}, {"F", "F", true}, {"T", "F", false}, {"T", "T", true}, {"F", "T", true},
                 {"1", "0", false},    {"T", nullptr, false}};
    for (const Case& c : cases) {
        storeSwitches(c.chk, c.out);
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.chk ? c.chk : "-", c.out ? c.out : "-").toStdString());
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA", "U01"), c.flowsApply ? "M1" : "");
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), c.flowsApply ? "M2" : "") << "an empty user is the current user";
        // U01's flow is for SA, so another kind finds nothing, and neither does an empty kind.
        EXPECT_EQ(GetApprovalFlow(ctx(), "PC", "U01"), "");
        EXPECT_EQ(GetApprovalFlow(ctx(), "", "U01"), "");
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA", "U03"), "") << "no first step";
    }
}

TEST_F(ApprovalTest, WithoutFlowTheBillIsApprovedAtOnceBySaver) {
    flow("U01", "SA", "NOSTEP1");  // a flow whose steps do not start at 1
    step("SA", "NOSTEP1", 2, "CHK2");
    flow("U02", "SA", "M1");
    step("SA", "M1", 1, "CHK1");
    // Approver and date are decided separately. An approver already there is kept and the bill
    // still gets its date; an existing approval record blocks the approver but not the date; a
    // voucher gets neither.
    struct Case {
        const char* what;
        const char* bilId;
        const char* maker;
        const char* chkMan;
        bool hasRecord;
        const char* switchChk;
        const char* expectChk;
        bool expectDated;
    } cases[] = {
        {"no flow", "SA", "U09", "", false, nullptr, "ADMIN", true},
        {"approver kept", "SA", "U09", "BOSS", false, nullptr, "BOSS", true},
        {"approval record exists", "SA", "U09", "", true, nullptr, "", true},
        {"flow without step 1", "SA", "U01", "", false, nullptr, "ADMIN", true},
        {"flows switched off", "SA", "U02", "", false, "T", "ADMIN", true},
        {"vouchers left alone", "VH", "U09", "", false, nullptr, "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases without a switch pass two nullptrs, which also removes what the case before
        // stored.
        storeSwitches(c.switchChk, c.switchChk ? "F" : nullptr);
        // Rows of earlier cases stay in the table and BIL_NO is its key, so each case needs a new
        // number.
        const QString no = QStringLiteral("B%1").arg(++n);
        if (c.hasRecord) pendingRecord(c.bilId, no, 0);
        MSQLTable& b = bill(no, c.maker, c.chkMan);
        RegisterForApproval(ctx(), c.bilId, no, 0, kDay, b);
        EXPECT_EQ(b.state(), DataSetState::Browse) << "a bill in browse state is posted";
        reread(no);
        EXPECT_EQ(b.asString("CHK_MAN"), c.expectChk);
        EXPECT_EQ(b.asDateTime("CLS_DATE"), c.expectDated ? kDay : QDateTime());
        // Checks both directions: a record that was there has to survive, and none may appear
        // where there was none.
        EXPECT_EQ(record(c.bilId, no, 0) != nullptr, c.hasRecord) << "no approval record is written";
    }
}

TEST_F(ApprovalTest, BillBeingEditedIsStampedButLeftForTheCallerToPost) {
    MSQLTable& b = bill("B1", "U01");
    b.edit();
    RegisterForApproval(ctx(), "SA", "B1", 0, kDay, b);
    EXPECT_EQ(b.state(), DataSetState::Edit);
    EXPECT_EQ(b.asString("CHK_MAN"), "ADMIN");
    // The stamp is so far in the edit buffer alone, so the stored row still has both columns empty
    // until the post below.
    EXPECT_EQ(company().count("TST_BILL", Sql("CHK_MAN IS NULL AND CLS_DATE IS NULL")), 1);
    b.post();
    EXPECT_EQ(company().count("TST_BILL", Sql("CHK_MAN = ?", {"ADMIN"})), 1);
}

TEST_F(ApprovalTest, FlowWritesPendingRecordAndResaveUpdatesOnlyDateAndLinks) {
    flow("U01", "SA", "M1");
    step("SA", "M1", 1, "CHK1", "O1;O2");
    // The department recorded is that of the user who saves, ADMIN, not that of the maker U01.
    user("ADMIN", "D1");
    MSQLTable& b = bill("S1", "U01", "", "", "E1", "E2");
    RegisterForApproval(ctx(), "SA", "S1", 0, kDay, b);
    // Reading the row again makes the checks see what is stored instead of values left in the
    // buffer.
    reread("S1");
    EXPECT_EQ(b.asString("CHK_MAN"), "") << "the bill waits for its approver";
    EXPECT_TRUE(b.value("CLS_DATE").isNull());
    MSQLTable* r = record("SA", "S1", 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->asDateTime("BIL_DD"), kDay);
    EXPECT_EQ(r->asString("DEP"), "D1");
    EXPECT_EQ(r->asString("USR_MAKE"), "ADMIN");
    EXPECT_EQ(r->asString("USR_CHECK"), "CHK1");
    EXPECT_EQ(r->asString("MOB_ID"), "M1");
    EXPECT_EQ(r->asString("OTHUSR"), "O1;O2");
    // Each link is a kind followed by a number: for a sale EP_NO gives ER with E1, and EP_NO1
    // gives EP with E2.
    EXPECT_EQ(r->asString("OT_ID") + r->asString("OT_NO") + "|" + r->asString("OT_ID2") + r->asString("OT_NO2"), "ERE1|EPE2");

    // The flow and the saver's department change; the second link goes.
    company().exec(Sql("UPDATE TF_SHLC SET USR = ?", {"CHK9"}));
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("UPDATE PSWD SET DEP = ?", {"D2"}));
    company().exec(Sql("UPDATE TST_BILL SET EP_NO1 = NULL"));
    // Another user saves this time. The flow is still found because it goes by the bill's maker,
    // U01, and USR_MAKE staying ADMIN shows that the record keeps its first saver.
    ctx().record.UserName = "CLERK2";
    reread("S1");
    RegisterForApproval(ctx(), "SA", "S1", 0, kLater, b);
    r = record("SA", "S1", 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->asDateTime("BIL_DD"), kLater);
    EXPECT_EQ(r->asString("USR_CHECK"), "CHK1");
    EXPECT_EQ(r->asString("DEP"), "D1");
    EXPECT_EQ(r->asString("USR_MAKE"), "ADMIN");
    EXPECT_EQ(r->asString("OT_ID") + r->asString("OT_NO"), "ERE1");
    // A link removed from the bill must be cleared in the record; leaving it would point to a bill
    // no longer connected.
    EXPECT_TRUE(r->value("OT_ID2").isNull());
    EXPECT_TRUE(r->value("OT_NO2").isNull());
    EXPECT_EQ(company().count("SH_DJ"), 1);
}

TEST_F(ApprovalTest, LinksOfSalesAndPurchaseBillsAndDefaultDepartment) {
    // SA and PC mirror each other: EP_NO is linked as ER for a sale and as EP for a purchase, and
    // EP_NO1 the other way round. SO gets no links although both numbers are filled.
    struct Case {
        const char* bilId;
        const char* epNo;
        const char* epNo1;
        const char* links;  // OT_ID OT_NO | OT_ID2 OT_NO2
    } cases[] = {
        {"SA", "E1", "", "ERE1|"},
        {"SA", "", "E2", "|EPE2"},
        {"PC", "E1", "E2", "EPE1|ERE2"},
        {"SO", "E1", "E2", "|"},
    };
    for (const char* kind : {"SA", "PC", "SO"}) {
        flow("U01", kind, "M1");
        step(kind, "M1", 1, "CHK1");
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bilId);
        const QString no = QStringLiteral("B%1").arg(++n);
        // The bill call is an argument, so the row is stored and the dataset stands on it before
        // registration begins.
        RegisterForApproval(ctx(), c.bilId, no, 0, kDay, bill(no, "U01", "", "", c.epNo, c.epNo1));
        MSQLTable* r = record(c.bilId, no, 0);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->asString("OT_ID") + r->asString("OT_NO") + "|" + r->asString("OT_ID2") + r->asString("OT_NO2"), c.links);
        EXPECT_EQ(r->asString("DEP"), "0000") << "a saver without a department";
        EXPECT_TRUE(r->value("OTHUSR").isNull());
    }
}

TEST_F(ApprovalTest, UnderFlowBillWithApproverIsLeftAlone) {
    flow("U01", "SA", "M1");
    step("SA", "M1", 1, "CHK1");
    // Without a flow such a bill would still be dated. Under a flow it gets neither a date nor a
    // pending record.
    MSQLTable& b = bill("S1", "U01", "BOSS");
    RegisterForApproval(ctx(), "SA", "S1", 0, kDay, b);
    reread("S1");
    EXPECT_EQ(b.asString("CHK_MAN"), "BOSS");
    EXPECT_TRUE(b.value("CLS_DATE").isNull());
    EXPECT_EQ(company().count("SH_DJ"), 0);
}

TEST_F(ApprovalTest, MakerOfNoteOperationLinesAfterTheFirstIsTrsMan) {
    for (const char* kind : {"R1", "P5", "SA"}) {
        flow("T01", kind, "M1");
        step(kind, "M1", 1, "CHK1");
    }
    struct Case {
        const char* bilId;
        int itm;
        bool pending;
    } cases[] = {{"R1", 2, true}, {"P5", 3, true}, {"R1", 1, false}, {"SA", 2, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 line %2").arg(c.bilId).arg(c.itm).toStdString());
        const QString no = QStringLiteral("N%1").arg(++n);
        MSQLTable& b = bill(no, "U01", "", "T01");
        RegisterForApproval(ctx(), c.bilId, no, c.itm, kDay, b);
        EXPECT_EQ(record(c.bilId, no, c.itm) != nullptr, c.pending);
        reread(no);
        EXPECT_EQ(b.asString("CHK_MAN"), c.pending ? "" : "ADMIN");
    }
}

TEST_F(ApprovalTest, VouchersUnderFlowFollowChangeCheckedVoucher) {
    flow("U01", "VH", "M1");
    step("VH", "M1", 1, "CHK1");
    // With T a voucher is not put up for approval even though its maker has a flow; with F the
    // same flow writes the pending record.
    ctx().record.ChangeCheckedVoucher = "T";
    RegisterForApproval(ctx(), "VH", "V1", 0, kDay, bill("V1", "U01"));
    EXPECT_EQ(company().count("SH_DJ"), 0);
    ctx().record.ChangeCheckedVoucher = "F";
    RegisterForApproval(ctx(), "VH", "V2", 0, kDay, bill("V2", "U01"));
    EXPECT_TRUE(record("VH", "V2", 0));
}

TEST_F(ApprovalTest, DeleteApprovalRecordRemovesOnlyThatLine) {
    pendingRecord("R1", "N1", 1);
    pendingRecord("R1", "N1", 2);
    DeleteApprovalRecord(ctx(), "R1", "N1", 1);
    EXPECT_EQ(company().count("SH_DJ"), 1);
    EXPECT_TRUE(record("R1", "N1", 2));
    // Deleting a record that does not exist does nothing and raises no error, so callers need not
    // look for it first.
    EXPECT_NO_THROW(DeleteApprovalRecord(ctx(), "R1", "N9", 1));
    EXPECT_EQ(company().count("SH_DJ"), 1);
}

TEST_F(ApprovalTest, ApprovalFinishedForClosedRecordsAndBillsOfOthers) {
    pendingRecord("SA", "S1", 0);
    pendingRecord("SA", "S2", 0, "CLOSER");
    pendingRecord("SA", "S3", 0, "", "PRECHK");
    // Makes ADMIN the superior of U01 for SA alone, which is why U01's PC bill below counts as
    // finished for ADMIN.
    company().exec(Sql("INSERT INTO TF_USR (USR, BIL_ID, ITM, USR_UP) VALUES (?, ?, ?, ?)", {"U01", "SA", 1, "ADMIN"}));
    // S1 is open, so the answer is 0 for the user's own bill, for an empty maker and for U01, but
    // 1 for U02, over whom ADMIN has no say. S2 and S3 are closed and give 1 even for one's own
    // bill. Without a record one's own bill gives 0, and so does an empty number, even with U02 as
    // maker.
    struct Case {
        const char* maker;
        const char* bilId;
        const char* bilNo;
        int finished;
    } cases[] = {
        {"ADMIN", "SA", "S1", 0}, {"", "SA", "S1", 0},     {"ADMIN", "SA", "S2", 1}, {"ADMIN", "SA", "S3", 1},
        {"U01", "SA", "S1", 0},   {"U02", "SA", "S1", 1},  {"U01", "PC", "P1", 1},   {"ADMIN", "SA", "S9", 0},
        {"U02", "SA", "", 0},     {"U01", "SA", "S2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.maker, c.bilId, c.bilNo).toStdString());
        EXPECT_EQ(IsApprovalFinished(ctx(), c.maker, "ANY", c.bilId, 0, c.bilNo), c.finished);
    }
    EXPECT_TRUE(CanActForUser(ctx(), "U01", "SA"));
    EXPECT_FALSE(CanActForUser(ctx(), "U01", "PC"));
    // From here U01 is the current user, so the same stored relation is asked about from below.
    ctx().record.UserName = "U01";
    EXPECT_FALSE(CanActForUser(ctx(), "ADMIN", "SA")) << "the superior relation is one way";
}

TEST_F(ApprovalTest, AutoVoucherByGroupSwitchUnlessAFlowApplies) {
    // One letter for each bill group, counted from 1; the T stands at the seventh place, the group
    // of CR.
    ctx().record.VoucherOnSave = "FFFFFFTFFFFFFFFFFFFF";
    struct Case {
        const char* bilId;
        bool group7Only;
        bool allOn;
    } cases[] = {{"DR", true, true},  {"CR", true, true},   {"RT", true, true}, {"PT", false, true},
                 {"SA", false, true}, {"P5", false, false}, {"RA", false, false}, {"", false, false}};
    for (const Case& c : cases) EXPECT_EQ(IsAutoVoucher(ctx(), c.bilId, "U01"), c.group7Only) << c.bilId;
    // With every letter on, P5, RA and an empty kind still give no voucher, since they belong to
    // no group.
    ctx().record.VoucherOnSave = QString(20, u'T');
    for (const Case& c : cases) EXPECT_EQ(IsAutoVoucher(ctx(), c.bilId, "U01"), c.allOn) << c.bilId;
    // The flow stops the automatic voucher for U01 alone; U02 has none for DR and keeps it.
    flow("U01", "DR", "M1");
    step("DR", "M1", 1, "CHK1");
    EXPECT_FALSE(IsAutoVoucher(ctx(), "DR", "U01")) << "a flow applies";
    EXPECT_TRUE(IsAutoVoucher(ctx(), "DR", "U02"));
    flow("ADMIN", "CR", "M1");
    step("CR", "M1", 1, "CHK1");
    EXPECT_FALSE(IsAutoVoucher(ctx(), "CR")) << "the current user's flow";
}

TEST_F(ApprovalTest, RemarkSwitchShorterThanTheGroupIsOff) {
    // The letters cover groups 1 to 3. PO and SD find a T and PC an F, while RT in group 7 and LZ
    // in group 20 lie past the end and count as off, without reading outside the text.
    ctx().record.RemarkToVoucher = "TFT";
    flow("ADMIN", "PO", "M1");
    const struct {
        const char* bilId;
        bool on;
    } cases[] = {{"PO", true}, {"PC", false}, {"SD", true}, {"RT", false}, {"LZ", false}, {"P5", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(UseBillRemarkInVoucher(ctx(), c.bilId), c.on) << c.bilId;
}

// A plain TEST, because the group table needs no company database.
TEST(BillGroups, FirstGroupListingTheBillId) {
    // Groups are numbered from 1, and 0 means that the kind is in no group.
    const struct {
        const char* bilId;
        int group;
    } cases[] = {{"PO", 1},  {"SO", 1},  {"BW", 2},  {"SD", 3},  {"BB", 4},  {"IC", 5},  {"M7", 6},
                 {"CR", 7},  {"CP", 8},  {"R0", 9},  {"KM", 9},  {"P4", 9},  {"BM", 10}, {"EP", 11},
                 {"F7", 12}, {"MD", 14}, {"TC", 15}, {"ML", 17}, {"MM", 18}, {"MC", 19}, {"LZ", 20},
                 {"P5", 0},  {"RA", 0},  {"VH", 0},  {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(BillGroupOf(c.bilId), c.group) << c.bilId;
    // The list is indexed from 0, so these are groups 13 and 16. They stay as empty places; taking
    // them out would shift the later groups against the letters of the switch texts.
    EXPECT_TRUE(BillGroups()[12].isEmpty());
    EXPECT_TRUE(BillGroups()[15].isEmpty());
    // The third letter of FFT is on, a fourth does not exist, and group 0 is off even if each
    // letter is T.
    EXPECT_TRUE(BillGroupSwitchOn("FFT", 3));
    EXPECT_FALSE(BillGroupSwitchOn("FFT", 4));
    EXPECT_FALSE(BillGroupSwitchOn("TTT", 0));
}

TEST_F(ApprovalTest, IniFileIsTakenOverOnceAndNeverReadAgain) {
    QTemporaryDir dir;
    auto writeIni = [&](const QByteArray& text) {
        // The file name is in lower case here, mixed case and upper case in the tests below, so it
        // has to be found whatever its case. The file closes when the lambda ends, which puts the
        // text on disk before it is read.
        QFile f(dir.filePath("orvsh.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    flow("ADMIN", "SA", "M1");
    step("SA", "M1", 1, "CHK1");
    EXPECT_FALSE(MigrateApprovalIni(ctx(), dir.path())) << "no file yet";
    // A missing file must leave nothing behind, since a stored setting would keep a file that
    // appears later from being taken over.
    EXPECT_EQ(company().count("QEN_SETTING"), 0);

    // Section and key match without regard to case or to spaces around the equals sign, and the
    // same key under OTHER is passed over. The 1 is stored as T and the 0 as F, a pair that turns
    // flows off.
    writeIni("[OTHER]\nIsChkLim_NrSH=0\n[lim_nrsh]\nischklim_nrsh = 1\nIsOutLimNr_DisCnt=0\n");
    EXPECT_TRUE(MigrateApprovalIni(ctx(), dir.path()));
    EXPECT_EQ(ReadCompanySetting(ctx(), kSettingIsChkLimNrSH), "T");
    EXPECT_EQ(ReadCompanySetting(ctx(), kSettingIsOutLimNrDisCnt), "F");
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "");

    // These values are the opposite pair and would turn flows on again, so a second reading would
    // show as M1 below.
    writeIni("[LIM_NRSH]\nIsChkLim_NrSH=0\nIsOutLimNr_DisCnt=1\n");
    EXPECT_FALSE(MigrateApprovalIni(ctx(), dir.path()));
    EXPECT_FALSE(MigrateApprovalIni(ctx(), dir.filePath("orvsh.ini")));
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "") << "the changed file has no effect";
    EXPECT_EQ(ReadCompanySetting(ctx(), kSettingIsChkLimNrSH), "T");
}

// Opening the company (SetCompanyData) takes the switches of an ORVSH.INI in its folder over once;
// later changes of the file have no effect.
TEST_F(ApprovalTest, SwitchesOfTheCompanyFoldersIniCountFromTheCompanysOpening) {
    flow("ADMIN", "SA", "M1");
    step("SA", "M1", 1, "CHK1");
    const QString folder = company().setting().folder;
    if (folder.isEmpty()) {
        // A company on a server has no folder: its switches are the stored ones alone.
        storeSwitches("T", "F");
        ApplyCompanyData(&ctx().record);
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "");
        storeSwitches(nullptr, nullptr);
        ApplyCompanyData(&ctx().record);
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "M1");
        // Opening a company without a folder must not store default switches of its own.
        EXPECT_EQ(company().count("QEN_SETTING"), 0);
        return;
    }
    // Writes into the company's real folder, where opening the company looks for the file, and not
    // into a temporary one.
    auto writeIni = [&](const QByteArray& text) {
        QFile f(QDir(folder).filePath("OrvSh.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    writeIni("[LIM_NRSH]\r\nIsChkLim_NrSH=1\r\nIsOutLimNr_DisCnt=0\r\n");
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "M1") << "before the company is opened";
    ApplyCompanyData(&ctx().record);
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "") << "every bill is approved at once";
    EXPECT_EQ(ReadCompanySetting(ctx(), kSettingIsChkLimNrSH), "T");

    // If this were read, the first switch would be off and the last check would find M1.
    writeIni("[LIM_NRSH]\r\nIsChkLim_NrSH=0\r\n");
    ApplyCompanyData(&ctx().record);
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "") << "the changed file is not read again";
}

TEST_F(ApprovalTest, IniTakeOverCases) {
    // A file without the section, or with a value that cannot be read, still counts as taken over
    // and stores F for both. One setting already stored stops the whole take-over: chk keeps its F
    // and out remains unstored, although the file has 1 for each.
    const struct {
        const char* what;
        const char* ini;        // nullptr: no file
        const char* storedChk;  // a setting already there
        bool migrated;
        const char* chk;
        const char* out;
    } cases[] = {
        {"both true", "[LIM_NRSH]\r\nIsChkLim_NrSH=1\r\nIsOutLimNr_DisCnt=1\r\n", nullptr, true, "T", "T"},
        {"words", "[LIM_NRSH]\nIsChkLim_NrSH=True\nIsOutLimNr_DisCnt=False\n", nullptr, true, "T", "F"},
        {"no section", "[X]\nIsChkLim_NrSH=1\n", nullptr, true, "F", "F"},
        {"unreadable value", "[LIM_NRSH]\nIsChkLim_NrSH=maybe\n", nullptr, true, "F", "F"},
        {"setting already stored", "[LIM_NRSH]\nIsChkLim_NrSH=1\nIsOutLimNr_DisCnt=1\n", "F", false, "F", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A setting left by the case before would block the next take-over.
        company().exec(Sql("DELETE FROM QEN_SETTING"));
        if (c.storedChk)
            company().exec(Sql("INSERT INTO QEN_SETTING (NAME, VALUE) VALUES (?, ?)", {kSettingIsChkLimNrSH, c.storedChk}));
        QTemporaryDir dir;
        QFile f(dir.filePath("ORVSH.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.ini);
        // Closing puts the text on disk before the migration opens the file by its path.
        f.close();
        EXPECT_EQ(MigrateApprovalIni(ctx(), dir.path()), c.migrated);
        // The dash marks a setting that is not stored, which has to be told apart from a stored F.
        EXPECT_EQ(ReadCompanySetting(ctx(), kSettingIsChkLimNrSH).value_or("-"), c.chk);
        EXPECT_EQ(ReadCompanySetting(ctx(), kSettingIsOutLimNrDisCnt).value_or("-"), c.out ? c.out : "-");
    }
}

TEST_F(ApprovalTest, OnlyABossWritesCompanySettings) {
    ScriptedPrompter prompts;
    const QString refused = LoadFormResourceStr("COMMON", 18101);
    EXPECT_FALSE(refused.startsWith("COMMON#"));

    EXPECT_FALSE(WriteCompanySetting(ctx(), "X.A", "1")) << "no user row";
    // A user row without the boss mark is refused in the same way as having no row at all.
    user("ADMIN", "", "F");
    EXPECT_FALSE(WriteCompanySetting(ctx(), "X.A", "1"));
    EXPECT_FALSE(WriteApprovalSwitches(ctx(), {true, false}));
    // One message for each refused call, including the one that would have written two switches.
    EXPECT_EQ(prompts.shown, QStringList({refused, refused, refused}));
    EXPECT_EQ(company().count("QEN_SETTING"), 0);

    Database::exec(qen::UsersDatabase(company().ctx()), Sql("UPDATE PSWD SET COMP_BOSS = ? WHERE USR = ?", {"T", "ADMIN"}));
    // The apostrophe checks that the value reaches the database as data and not as part of the SQL
    // text.
    EXPECT_TRUE(WriteCompanySetting(ctx(), "X.A", "it's 1"));
    EXPECT_EQ(ReadCompanySetting(ctx(), "X.A"), "it's 1");
    // Writing a name a second time replaces its value. The 2 also reads as true below, so a switch
    // need not be exactly 1 or T.
    EXPECT_TRUE(WriteCompanySetting(ctx(), "X.A", "2"));
    EXPECT_EQ(CompanySettingText(ctx(), "X.A"), "2");
    EXPECT_TRUE(CompanySettingBool(ctx(), "X.A"));
    // A setting that is not stored gives no value, which differs from an empty text.
    EXPECT_EQ(ReadCompanySetting(ctx(), "X.B"), std::nullopt);
    EXPECT_TRUE(WriteApprovalSwitches(ctx(), {true, true}));
    const ApprovalSwitches s = ReadApprovalSwitches(ctx());
    EXPECT_TRUE(s.isChkLimNrSH && s.isOutLimNrDisCnt);
    // Still the three refusals from above: successful writes show no message.
    EXPECT_EQ(prompts.shown.size(), 3);
    // An empty name is treated as an error of the calling code and throws, where a missing right
    // gives a message and false.
    EXPECT_THROW((void)WriteCompanySetting(ctx(), "", "1"), std::invalid_argument);
}

TEST_F(ApprovalTest, OtherInfoAndTheSourceBillItOpens) {
    // The head is an in-memory table, so the function has to take its values from the dataset
    // passed in and not from a stored bill.
    MMemTable head;
    for (const char* f : {"USR", "CHK_MAN", "PRT_SW", "SRC_NO"}) head.addField({f, FieldType::String});
    head.addField({"CLS_DATE", FieldType::DateTime});
    head.open();
    head.append();
    head.setValue("USR", "U01");
    head.setValue("CHK_MAN", "CHK1");
    head.setValue("PRT_SW", "T");
    head.setValue("CLS_DATE", kDay);
    head.post();

    BillOtherInfo info = GetBillOtherInfo(ctx(), head, "", "");
    EXPECT_EQ(info.maker, "U01");
    EXPECT_EQ(info.approver, "CHK1");
    EXPECT_EQ(info.approvedAt, kDay);
    EXPECT_EQ(info.printMark, "T");
    EXPECT_FALSE(info.showSource);

    // The kind is the text before a semicolon, so PC;x opens PC. PC without one is not taken as a
    // kind, and SA, the letters the number begins with, is expected. With PC; an empty number
    // still opens, as a kind alone; without a field name nothing opens, whatever the text says.
    const struct {
        const char* field;
        const char* number;
        const char* sourceText;
        const char* opens;  // "kind number", nullptr: nothing
    } cases[] = {
        {"SRC_NO", "SA0001", "", "SA SA0001"},   {"SRC_NO", "SA0001", "PC;x", "PC SA0001"},
        {"SRC_NO", "SA0001", "PC", "SA SA0001"}, {"SRC_NO", "", "", nullptr},
        {"SRC_NO", "", "PC;", "PC "},           {"", "SA0001", "SA;", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.field, c.number, c.sourceText).toStdString());
        head.edit();
        head.setValue("SRC_NO", c.number);
        head.post();
        info = GetBillOtherInfo(ctx(), head, c.field, c.sourceText);
        const auto target = SourceBillToOpen(ctx(), info);
        ASSERT_EQ(target.has_value(), c.opens != nullptr);
        // Kind and number are joined by a space, which is why the case with an empty number
        // expects a trailing one.
        if (target) EXPECT_EQ(target->first + " " + target->second, c.opens);
    }
}

// A flow answer lasts no longer than the transaction that asked for it: flows set up or removed
// between saves count at the next one, and switches written within the transaction at once.
TEST_F(ApprovalTest, FlowAnswerLastsOneTransaction) {
    // Writing the switches further down needs a boss; without this mark WriteApprovalSwitches
    // would be refused.
    user("ADMIN", "", "T");
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "");
    flow("ADMIN", "SA", "M1");
    step("SA", "M1", 1, "CHK1");
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "M1") << "outside a transaction nothing is kept";
    {
        // The first question finds M1, and the next two differ from it in user or in kind. An
        // answer kept without either of them would wrongly give M1 again.
        Transaction t(ctx().orvData());
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "M1");
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA", "U01"), "") << "per user";
        EXPECT_EQ(GetApprovalFlow(ctx(), "PC"), "") << "per bill kind";
        // The answer for this user and kind was already given in this transaction, so the write
        // has to discard it for the next line to hold.
        ASSERT_TRUE(WriteApprovalSwitches(ctx(), {true, false}));
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "") << "switched off within the transaction";
        t.commit();
    }
    // Switches flows back on between two transactions, so the next one must not reuse the empty
    // answer of the one before.
    ASSERT_TRUE(WriteApprovalSwitches(ctx(), {false, false}));
    {
        Transaction t(ctx().orvData());
        EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "M1");
        t.commit();
    }
    // Removed by plain SQL, which tells the approval code nothing; the new transaction has to ask
    // the database again.
    company().exec(Sql("DELETE FROM SH_USR"));
    Transaction t(ctx().orvData());
    EXPECT_EQ(GetApprovalFlow(ctx(), "SA"), "") << "a flow removed after the last transaction";
}
