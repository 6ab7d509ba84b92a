// The multi-party slips through their bill object: what a save posts and stores, what an edit
// moves, what a delete leaves, and the checks that refuse a save.
#include "ShownRows.h"
#include "SlipFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

class SlipSides : public SlipTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        side_ = GetParam();
        SlipTest::SetUp();
    }
};

}  // namespace

// Cash and bank of one line give two bank book entries of the slip's sign ("DR"/"DP"), whose
// numbers stand in the stored line; each line gets its own voucher; a delete leaves nothing and
// frees the number for the next slip.
TEST_P(SlipSides, LinesPostBankEntriesAndVouchersAndADeleteTakesAllBack) {
    const QStringList before = snapshot();
    start();
    const QString proposed = number();
    line(party(1), "100", "200");
    line(party(2), "", "50");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    EXPECT_EQ(no, proposed);
    const QString kind = side_ == "1" ? "DR" : "DP", sign = side_ == "1" ? "+" : "-";
    EXPECT_EQ(text(Sql("SELECT ISMULTCUS FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?", {side_, no})), "T");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN WHERE RP_NO = ?", {no})), D("350"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_BB FROM MF_QEN WHERE RP_NO = ?", {no})), D("250"));
    const QString bc = text(Sql("SELECT BC_NO FROM TF_QEN WHERE RP_NO = ? AND ITM = 1", {no}));
    const QString bb = text(Sql("SELECT BB_NO FROM TF_QEN WHERE RP_NO = ? AND ITM = 1", {no}));
    ASSERT_FALSE(bc.isEmpty());
    ASSERT_FALSE(bb.isEmpty());
    EXPECT_NE(bc, bb);
    for (const auto& [entry, acc, amtn] : {std::tuple{bc, "C1", "100"}, std::tuple{bb, "B1", "200"}}) {
        EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_BAC WHERE BB_NO = ?", {entry})), acc);
        EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_BAC WHERE BB_NO = ?", {entry})), kind + no);
        EXPECT_EQ(text(Sql("SELECT ADD_ID FROM TF_BAC WHERE BB_NO = ?", {entry})), sign);
        EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_BAC WHERE BB_NO = ?", {entry})), D(amtn));
    }
    EXPECT_TRUE(text(Sql("SELECT BC_NO FROM TF_QEN WHERE RP_NO = ? AND ITM = 2", {no})).isEmpty());
    // Approved at once: head and lines.
    EXPECT_FALSE(text(Sql("SELECT CHK_MAN FROM MF_QEN WHERE RP_NO = ?", {no})).isEmpty());
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM TF_QEN WHERE RP_NO = ? AND COALESCE(CHK_MAN, '') <> ''", {no})), "2");
    // One voucher per line, named in the line.
    const QString v1 = text(Sql("SELECT VOH_NO FROM TF_QEN WHERE RP_NO = ? AND ITM = 1", {no}));
    const QString v2 = text(Sql("SELECT VOH_NO FROM TF_QEN WHERE RP_NO = ? AND ITM = 2", {no}));
    EXPECT_FALSE(v1.isEmpty());
    EXPECT_FALSE(v2.isEmpty());
    EXPECT_NE(v1, v2);
    EXPECT_EQ(lines().recordCount(), 2);
    EXPECT_FALSE(head().isEditing()) << "the stored slip is shown as stored";

    ASSERT_TRUE(bill().showSlip(no));
    ASSERT_TRUE(bill().remove()) << saveText().toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM BILD WHERE SQNO = ?", {no})), "1") << "the number is recycled";
    start();
    EXPECT_EQ(number(), no) << "the next slip takes the freed number";
}

INSTANTIATE_TEST_SUITE_P(Sides, SlipSides, ::testing::Values("1", "2"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param[0] == '1' ? "Receipt" : "Payment");
                         });

// A note amount edit moves the customer's notes held by the difference; a new date moves it to
// the other month; the note itself follows.
TEST_F(SlipTest, NoteEditsMoveTheNotesHeldOfTheMonth) {
    start();
    line("K1", "10", "", "N100", "100");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    EXPECT_EQ(notesHeld("K1", 3), D("100"));
    EXPECT_EQ(text(Sql("SELECT BIL_ID || ':' || RPC_NO FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'N100'")), "DR:" + no);

    ASSERT_TRUE(bill().showSlip(no));
    lines().first();
    lines().setValue("AMTN_CHK1", D("130").toVariant());
    lines().post();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(notesHeld("K1", 3), D("130"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_NO = 'N100'")), D("130"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_CHK FROM MF_QEN WHERE RP_NO = ?", {no})), D("130"));

    ASSERT_TRUE(bill().showSlip(no));
    head().edit();
    head().setValue("RP_DD", at(QDate(2026, 4, 2)));
    ASSERT_TRUE(bill().leaveDate());
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(notesHeld("K1", 3), D("0"));
    EXPECT_EQ(notesHeld("K1", 4), D("130"));
    EXPECT_EQ(number(), no) << "a stored slip keeps its number";
}

// Under an approval flow for "DR" the save writes the approval record and no stamp, and moves no
// monthly balance; the bank entries stay out of the month totals.
TEST_F(SlipTest, UnderAnApprovalFlowNothingIsStampedOrBalanced) {
    addApprovalFlow(ctx().record.UserName, "DR");
    start();
    line("K1", "10", "20", "N7", "55");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM MF_QEN WHERE RP_NO = ?", {no})).isEmpty());
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM TF_QEN WHERE RP_NO = ? AND COALESCE(CHK_MAN, '') <> ''", {no})), "0");
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM SH_DJ WHERE BIL_ID = 'DR' AND BIL_NO = ?", {no})), "1");
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM SARP")), "0");
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM SBAC WHERE COALESCE(AMTN, 0) <> 0")), "0");
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM MF_CHK WHERE CHK_NO = 'N7'")), "1");
    ASSERT_TRUE(bill().remove()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM SH_DJ")), "0");
}

// One note number on two lines is refused (19017); "12" and "112" are two numbers; a number twice
// on one line is caught when it is typed.
TEST_F(SlipTest, ANoteNumberStandsOnOneLineOnly) {
    start();
    line("K1", "", "", "12", "10");
    line("K2", "", "", "112", "20");
    lines().first();
    EXPECT_FALSE(bill().isNoteNumberUnique(2, "12"));
    EXPECT_TRUE(bill().isNoteNumberUnique(2, "112"));
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QStringList after = snapshot();

    start();
    line("K1", "", "", "N5", "10");
    line("K2", "", "", "N5", "20");
    EXPECT_FALSE(save());
    EXPECT_EQ(bill().lastTag(), 19017);
    EXPECT_TRUE(saveText().contains("N5"));
    EXPECT_EQ(snapshot(), after) << "a refused save writes nothing";
    EXPECT_TRUE(head().isEditing()) << "the slip stays as entered";
    EXPECT_EQ(lines().recordCount(), 2);
}

// A note registered by another bill, even under the slip's own number, is refused (19015);
// re-saving the slip's own notes is not.
TEST_F(SlipTest, ANoteOfAnotherBillIsRefused) {
    start();
    const QString proposed = number();
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, BIL_ID, RPC_NO, CUS_NO, AMTN) VALUES ('0', 'N9', 'RT', ?, 'K2', 5)",
                       {proposed}));
    company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM) VALUES ('0', 'N9', 1)"));
    line("K1", "", "", "N9", "10");
    EXPECT_FALSE(save());
    EXPECT_EQ(bill().lastTag(), 19015);
    lines().first();
    setNote(1, "N10", "10");
    lines().post();
    ASSERT_TRUE(save()) << saveText().toStdString() << " tag " << bill().lastTag() << " state " << int(head().state());
    ASSERT_TRUE(bill().showSlip(number()));
    lines().first();
    lines().setValue("REM", "again");
    lines().post();
    EXPECT_TRUE(save()) << saveText().toStdString();
}

// Other-account rows follow their lines: an inserted line moves the rows of the lines after it,
// a deleted line takes its rows and moves the later ones up; rows are stored under the final
// number, numbered per line.
TEST_F(SlipTest, OtherAccountRowsFollowInsertedAndDeletedLines) {
    start();
    line("K1", "10", "");
    line("K2", "20", "");
    line("X1", "30", "");
    for (int itm : {2, 3}) {
        lines().setRecNo(itm - 1);
        ASSERT_TRUE(bill().setOtherRowsOfLine({{"6605", {}, D("1.5") * Decimal(itm)}, {"6605", {}, D("2")}}));
    }
    EXPECT_EQ(head().asDecimal("AMTN_OTHER"), D("11.5"));
    lines().setRecNo(1);
    lines().insert();
    fillLine("K2", "5", "");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    const auto rows = [&] {
        QStringList out;
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT ITM, ITM2, AMTN FROM TF_QEN3 WHERE RP_NO = ? ORDER BY ITM, ITM2", {no}));
        while (q.next()) out << QString("%1.%2 %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(Decimal::fromStored(q.value(2)).toString());
        return out;
    };
    EXPECT_EQ(rows(), (QStringList{"3.1 3", "3.2 2", "4.1 4.5", "4.2 2"}));
    EXPECT_EQ(text(Sql("SELECT CUS_NO FROM TF_QEN WHERE RP_NO = ? AND ITM = 2", {no})), "K2");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN WHERE RP_NO = ?", {no})), D("76.5"));

    ASSERT_TRUE(bill().showSlip(no));
    lines().setRecNo(2);
    lines().remove();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(rows(), (QStringList{"3.1 4.5", "3.2 2"}));
    EXPECT_EQ(amount(Sql("SELECT AMTN_OTHER FROM MF_QEN WHERE RP_NO = ?", {no})), D("6.5"));

    // A save that changes no row leaves them as they are.
    company().exec(Sql("UPDATE TF_QEN3 SET YS_ID = 'X' WHERE RP_NO = ?", {no}));
    ASSERT_TRUE(bill().showSlip(no));
    head().edit();
    head().setValue("REM", "remark");
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM TF_QEN3 WHERE RP_NO = ? AND YS_ID = 'X'", {no})), "2");
}

// A dollar line: its local amounts and other-account rows follow the rate; the party's
// currency comes with it, and a local party makes the line local again.
TEST_F(SlipTest, AForeignLineFollowsItsRate) {
    start();
    line("K3", "10", "");
    lines().first();
    EXPECT_EQ(lines().asString("CUR_ID"), "USD");
    EXPECT_EQ(lines().asDecimal("AMTN_BC"), D("70"));
    ASSERT_TRUE(bill().setOtherRowsOfLine({{"6605", D("2"), {}}}));
    lines().setValue("EXC_RTO", D("7.5").toVariant());
    lines().post();
    EXPECT_EQ(lines().asDecimal("AMTN_BC"), D("75"));
    EXPECT_EQ(bill().otherTotalOfLine(false), D("15"));
    EXPECT_EQ(head().asDecimal("AMTN"), D("90"));
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_NO = ?", {number()})), D("15"));
    EXPECT_EQ(amount(Sql("SELECT AMT FROM TF_BAC WHERE BB_NO = (SELECT BC_NO FROM TF_QEN WHERE RP_NO = ?)", {number()})), D("10"));

    ASSERT_TRUE(bill().showSlip(number()));
    lines().first();
    lines().setValue("CUS_NO", "K2");
    ASSERT_TRUE(bill().leaveParty());
    EXPECT_TRUE(lines().asString("CUR_ID").isEmpty());
    EXPECT_EQ(lines().asDecimal("EXC_RTO"), D("1"));
    EXPECT_TRUE(lines().fieldByName("AMT_BC").isNull());
    EXPECT_TRUE(bill().otherRowsOfLine().isEmpty()) << "a currency change drops the line's rows";
}

// Amounts are rounded as they are entered, so the slip, its postings and its voucher agree.
TEST_F(SlipTest, AmountsAreRoundedOnEntry) {
    start();
    line("K1", "10.006", "");
    line("K3", "1.234", "");
    lines().first();
    EXPECT_EQ(lines().asDecimal("AMTN_BC"), D("10.01"));
    lines().next();
    EXPECT_EQ(lines().asDecimal("AMT_BC"), D("1.23"));
    EXPECT_EQ(lines().asDecimal("AMTN_BC"), D("8.61"));
    EXPECT_EQ(head().asDecimal("AMTN"), D("18.62"));
}

// The checks of a save, each on a slip otherwise fine: the tag and nothing written.
TEST_F(SlipTest, RefusedSavesNameTheirReason) {
    const QStringList before = snapshot();
    struct Case {
        const char* what;
        int tag;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"no line", 19016, [] {}},
        {"zero total", 19022, [&] { line("K1", "", ""); }},
        {"cash account of the bank type", 19008,
         [&] {
             line("K1", "10", "");
             lines().first();
             lines().setValue("CACC_NO", "B1");
             lines().post();
         }},
        {"dollar cash on a local line", 19008,
         [&] {
             line("K1", "10", "");
             lines().first();
             lines().setValue("CACC_NO", "C2");
             lines().post();
         }},
        {"note without amount", 19011,
         [&] {
             line("K1", "10", "", "N1", "0");
         }},
        {"note without due date", 19013,
         [&] {
             line("K1", "10", "", "N1", "5");
             lines().first();
             lines().setValue("END_DD1", QVariant());
             lines().post();
         }},
        {"cash note without cash account", 19018,
         [&] {
             line("K1", "10", "", "N1", "5");
             lines().first();
             lines().setValue("CASH_ID1", "T");
             lines().post();
         }},
        {"unknown template", 19007,
         [&] {
             line("K1", "10", "");
             lines().first();
             lines().setValue("VOH_ID", "99");
             lines().post();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        c.make();
        EXPECT_FALSE(save());
        EXPECT_EQ(bill().lastTag(), c.tag);
        EXPECT_EQ(snapshot(), before);
    }
    // The close date: a new slip starts the day after it, and an earlier date is refused.
    ctx().record.CloseDate = QDate::currentDate().addDays(5);
    bill().newSlip();
    EXPECT_EQ(head().asDateTime("RP_DD").date(), ctx().record.CloseDate.addDays(1));
    head().setValue("RP_DD", at(QDate::currentDate()));
    EXPECT_FALSE(bill().leaveDate());
    line("K1", "10", "");
    EXPECT_FALSE(save());
    EXPECT_EQ(bill().lastTag(), 19002);
}

// A party of the other side is refused on the line; one of both sides is taken.
TEST_F(SlipTest, OnlyPartiesOfTheSlipsSide) {
    start();
    lines().append();
    lines().setValue("CUS_NO", "S1");
    EXPECT_FALSE(bill().leaveParty());
    lines().setValue("CUS_NO", "X1");
    EXPECT_TRUE(bill().leaveParty());
    lines().setValue("CUS_NO", "NOBODY");
    EXPECT_FALSE(bill().leaveParty());
}

// A note that moved on since the save locks its place and keeps the slip from being deleted; an
// edit leaves it as it is.
TEST_F(SlipTest, ANoteThatMovedOnIsLocked) {
    start();
    line("K1", "10", "", "N50", "40");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '3' WHERE CHK_NO = 'N50'"));
    ASSERT_TRUE(bill().showSlip(no));
    lines().first();
    EXPECT_EQ(lines().asString("HASCHANGE1"), "T");
    EXPECT_FALSE(bill().notePlaceOpen(1));
    EXPECT_TRUE(bill().notePlaceOpen(2));
    EXPECT_FALSE(bill().clearNotePlace(1));
    EXPECT_FALSE(bill().remove());
    EXPECT_EQ(bill().lastTag(), 19021);
    ASSERT_TRUE(bill().showSlip(no));
    lines().first();
    lines().setValue("AMTN_BC", D("12").toVariant());
    lines().post();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_NO = 'N50'")), "3");
    EXPECT_EQ(notesHeld("K1", 3), D("40"));
}

// A note that moved on and came back to its first status (collected, then withdrawn) is still
// a moved note, by the register's one test: shown again its place is locked; a desk that showed
// the slip before cannot drop it nor delete the slip, and it stays the slip's, named by it.
TEST_F(SlipTest, ANoteThatMovedOnAndCameBackStaysNamedByItsSlip) {
    struct Case {
        const char* name;
        bool deleting;
        int refusal;
    };
    for (const Case& c : {Case{"edit dropping the note", false, 19026}, Case{"delete", true, 19021}}) {
        SCOPED_TRACE(c.name);
        start();
        line("K1", "10", "", "N50", "40");
        ASSERT_TRUE(save()) << saveText().toStdString();
        const QString no = number();
        ASSERT_TRUE(bill().showSlip(no));
        company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD) VALUES ('0', 'N50', 2, '1', ?), "
                           "('0', 'N50', 3, '0', ?)",
                           {QDateTime(kDate, QTime(0, 0)), QDateTime(kDate, QTime(0, 0))}));
        if (c.deleting) {
            EXPECT_FALSE(bill().remove());
        } else {
            lines().first();
            ASSERT_TRUE(bill().clearNotePlace(1));
            EXPECT_FALSE(save());
        }
        EXPECT_EQ(bill().lastTag(), c.refusal);
        EXPECT_EQ(text(Sql("SELECT RPC_NO FROM MF_CHK WHERE CHK_NO = 'N50'")), no);
        EXPECT_EQ(text(Sql("SELECT CHK1_NO FROM TF_QEN WHERE RP_NO = ?", {no})), "N50");
        ASSERT_TRUE(bill().showSlip(no));
        lines().first();
        EXPECT_EQ(lines().asString("HASCHANGE1"), "T");
        EXPECT_FALSE(bill().clearNotePlace(1));
        company().exec(Sql("DELETE FROM TF_CHK WHERE ITM > 1"));
        ASSERT_TRUE(bill().showSlip(no));
        ASSERT_TRUE(bill().remove());
        EXPECT_EQ(count("MF_CHK"), 0);
    }
}

// The slip was shown while its note stood moved on; another desk undid the note's steps before
// the save: the save finds the note where the slip put it and registers it again, as the slip
// names it (the window's copy of the note's state is not what the save goes by).
TEST_F(SlipTest, ANoteUndoneAfterTheSlipWasShownIsRegisteredAgain) {
    start();
    line("K1", "10", "", "N50", "40");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    company().exec(Sql("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD) VALUES ('0', 'N50', 2, '1', ?), "
                       "('0', 'N50', 3, '0', ?)",
                       {QDateTime(kDate, QTime(0, 0)), QDateTime(kDate, QTime(0, 0))}));
    ASSERT_TRUE(bill().showSlip(no));
    lines().first();
    ASSERT_EQ(lines().asString("HASCHANGE1"), "T");
    company().exec(Sql("DELETE FROM TF_CHK WHERE ITM > 1"));
    lines().setValue("AMTN_BC", D("12").toVariant());
    lines().post();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT RPC_NO FROM MF_CHK WHERE CHK_NO = 'N50'")), no);
    EXPECT_EQ(count("TF_CHK"), 1);
    EXPECT_EQ(notesHeld("K1", 3), D("40"));
}

// A slip shown again is exactly as stored: nothing re-defaulted or put in edit.
TEST_F(SlipTest, AStoredSlipIsShownAsStored) {
    start();
    head().setValue("REM", "slip");
    line("K1", "10", "20", "N60", "30");
    line("K3", "5", "");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    // Change the company's defaults: the stored slip must not follow them.
    company().exec(Sql("UPDATE CUR_ID SET EXC_RTO = 9, EXC_RTO_I = 9, EXC_RTO_O = 9"));
    makeBill();
    ASSERT_TRUE(bill().showSlip(no));
    EXPECT_FALSE(head().isEditing());
    EXPECT_FALSE(lines().isEditing());
    EXPECT_EQ(head().asString("REM"), "slip");
    lines().setRecNo(1);
    EXPECT_EQ(lines().asDecimal("EXC_RTO"), D("7"));
    EXPECT_EQ(lines().asDecimal("AMTN_BC"), D("35"));
    lines().setRecNo(0);
    EXPECT_EQ(lines().asString("BACC_NO1"), "BK1");
    EXPECT_EQ(lines().asDateTime("END_DD1").date(), kDate.addDays(30));
    EXPECT_EQ(head().asDecimal("AMTN"), D("95"));
}

// A number another program took meanwhile: the head's post takes the next one, and the lines and
// other-account rows are stored under the number the slip ends with.
TEST_F(SlipTest, ANumberTakenMeanwhileGivesTheNextOneToHeadLinesAndRows) {
    start();
    const QString proposed = number();
    line("K1", "10", "");
    lines().first();
    ASSERT_TRUE(bill().setOtherRowsOfLine({{"6605", {}, D("3")}}));
    company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, ISMULTCUS) VALUES ('1', ?, 'F')", {proposed}));
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    EXPECT_NE(no, proposed);
    EXPECT_EQ(count("TF_QEN", Sql("RP_NO = ?", {no})), 1);
    EXPECT_EQ(count("TF_QEN3", Sql("RP_NO = ?", {no})), 1);
    EXPECT_EQ(count("TF_QEN", Sql("RP_NO = ?", {proposed})), 0);
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_BAC")), "DR" + no);
}

// A slip in the closed period, or one whose approval is finished, opens without update and
// delete rights; an open slip shown next gets them back. A copy is a new slip without numbers,
// notes, vouchers or approval.
TEST_F(SlipTest, LockedSlipsAndCopies) {
    start();
    line("K1", "10", "", "C9", "20");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString early = number();
    start(QDate(2026, 5, 4));
    line("K2", "30", "");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString later = number();

    ctx().record.CloseDate = QDate(2026, 3, 31);
    ASSERT_TRUE(bill().showSlip(early));
    EXPECT_TRUE(bill().readOnly());
    EXPECT_FALSE(bill().key.hasRight(2));
    EXPECT_FALSE(bill().remove());
    EXPECT_EQ(count("MF_QEN", Sql("RP_NO = ?", {early})), 1);
    ASSERT_TRUE(bill().showSlip(later));
    EXPECT_FALSE(bill().readOnly());
    EXPECT_TRUE(bill().key.hasRight(2));

    ctx().record.CloseDate = QDate();
    // Another user's slip, for whom this user does not act.
    company().exec(Sql("UPDATE MF_QEN SET USR = 'OTHER' WHERE RP_NO = ?", {later}));
    ASSERT_TRUE(bill().showSlip(later));
    EXPECT_TRUE(bill().readOnly());
    EXPECT_FALSE(bill().key.hasRight(4));

    ASSERT_TRUE(bill().showSlip(early));
    ASSERT_TRUE(bill().copySlip());
    EXPECT_EQ(head().state(), DataSetState::Insert);
    EXPECT_NE(number(), early);
    lines().first();
    EXPECT_TRUE(lines().asString("CHK1_NO").trimmed().isEmpty());
    EXPECT_TRUE(lines().asString("VOH_NO").trimmed().isEmpty());
    EXPECT_TRUE(lines().asString("BC_NO").trimmed().isEmpty());
    EXPECT_EQ(head().asDecimal("AMTN"), D("10"));
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(count("MF_QEN"), 3);
    EXPECT_EQ(count("MF_BAC"), 3) << "the copy has its own bank entry";
}

// A slip written off in part keeps its lines where they are (the write-off names them by their
// numbers) and cannot be deleted (19025).
TEST_F(SlipTest, ASlipWrittenOffInPartKeepsItsLines) {
    start();
    line("K1", "10", "");
    line("K2", "20", "");
    ASSERT_TRUE(save()) << saveText().toStdString();
    const QString no = number();
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 5, CLS_NO = 'CR1' WHERE RP_NO = ? AND ITM = 2", {no}));
    ASSERT_TRUE(bill().showSlip(no));
    EXPECT_EQ(bill().writeOffState(), 2);
    EXPECT_FALSE(bill().readOnly());
    lines().setRecNo(1);
    EXPECT_THROW(lines().insert(), EAbort);
    EXPECT_THROW(lines().remove(), EAbort);
    EXPECT_EQ(lines().recordCount(), 2);
    EXPECT_FALSE(bill().remove());
    EXPECT_EQ(bill().lastTag(), 19025);
    ASSERT_TRUE(bill().showSlip(no));
    lines().first();
    lines().setValue("AMTN_BC", D("12").toVariant());
    lines().post();
    ASSERT_TRUE(save()) << saveText().toStdString();
    EXPECT_EQ(text(Sql("SELECT CLS_NO FROM TF_QEN WHERE RP_NO = ? AND ITM = 2", {no})), "CR1");
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = ? AND ITM = 2", {no})), D("5"));
}

// What a slip shows after its save is what a fresh load of it reads (head, lines and locks): a
// new slip of a cash line and a bank line, with and without its vouchers, and the slip changed.
TEST_F(SlipTest, ASavedSlipShowsWhatWasStored) {
    const auto shown = [this] {
        return QStringList{QStringLiteral("read only %1 rights %2 state %3")
                               .arg(bill().readOnly())
                               .arg(bill().key.rightsMask)
                               .arg(bill().writeOffState())} +
               ShownRows(head()) + ShownRows(lines()) + ShownRows(bill().otherRows());
    };
    for (bool vouchers : {false, true}) {
        SCOPED_TRACE(vouchers ? "with vouchers" : "without vouchers");
        ctx().record.VoucherOnSave = QString(20, vouchers ? u'T' : u'F');
        start();
        line("K1", "100", "");
        line("K2", "", "50");
        ASSERT_TRUE(save()) << saveText().toStdString();
        QStringList kept = shown();
        ASSERT_TRUE(bill().showSlip(number()));
        EXPECT_EQ(kept, shown());
        bill().editHead();
        lines().first();
        lines().edit();
        lines().setValue("AMTN_BC", D("90").toVariant());
        lines().post();
        ASSERT_TRUE(save()) << saveText().toStdString();
        kept = shown();
        ASSERT_TRUE(bill().showSlip(number()));
        EXPECT_EQ(kept, shown()) << "after a change";
    }
}
