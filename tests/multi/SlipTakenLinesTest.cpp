// A line of a multi-party slip that another desk takes while the slip is shown: a batch
// write-off, or a receipt using the line's advance. Saving the slip keeps what was taken (a
// second write-off of the line is refused) or refuses a change the take depends on, and nothing
// is written; deleting it is refused. Two connections, and once two processes.
#include <functional>

#include "SlipFixture.h"
#include "writeoff/WriteOffBill.h"

using namespace qen;
using namespace qen::test;

namespace {

enum class Taker { WriteOff, Advance };

// Writes line 1 of `slip` off against the receivable `arpNo` of K1 (600), as a desk's batch
// write-off; false when refused.
bool writeOff(CompanyContext& c, const QString& slip, const QString& arpNo) {
    WriteOffBill w(c, QStringLiteral("1"));
    WriteOffHead h;
    h.clsDd = kDate;
    h.cusNo = QStringLiteral("K1");
    return w.save(h, {{QStringLiteral("1"), QStringLiteral("2"), arpNo, D("600"), Decimal()}}, {{slip, 1}});
}

}  // namespace

class SlipTakenLinesTest : public SlipTest {
protected:
    // A stored slip: line 1 of K1 with 600 cash (an advance when asked), line 2 of K2 with 20.
    QString storedSlip(bool advance) {
        start();
        line("K1", "600", "");
        if (advance) {
            lines().edit();
            lines().setValue("IRP_ID", "T");
            lines().post();
        }
        line("K2", "20", "");
        EXPECT_TRUE(save()) << saveText().toStdString();
        return number();
    }
    // Another desk, on its own connection, takes line 1: writes it off against `arpNo`, or a
    // receipt uses 250 of its advance.
    void takeOnAnotherDesk(Taker taker, const QString& slip, const QString& arpNo) {
        auto desk = OpenDesk(company().setting(), ctx().record, QStringLiteral("_taker"));
        if (taker == Taker::WriteOff) {
            EXPECT_TRUE(writeOff(*desk, slip, arpNo));
            return;
        }
        Transaction t(desk->orvData());
        Database::exec(desk->orvData(), Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS, AMT_CLS) "
                                            "VALUES ('1', 'R9', 1, ?, 1, 250, 0)",
                                            {slip}));
        Database::exec(desk->orvData(),
                       Sql("UPDATE TF_QEN SET AMTN_CLS = 250 WHERE RP_ID = '1' AND RP_NO = ? AND ITM = 1", {slip}));
        t.commit();
    }
    // The stored lines of the slip, field by field.
    QStringList linesOf(const QString& slip) {
        QStringList out;
        QSqlQuery q = Database::exec(company().orv(), Sql("SELECT ITM, CUS_NO, AMTN_BC, REM, CLS_ID, CLS_NO, AMTN_CLS FROM TF_QEN "
                                                          "WHERE RP_ID = '1' AND RP_NO = ? ORDER BY ITM",
                                                          {slip}));
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < 7; ++i)
                f << (i == 2 || i == 6 ? Decimal::fromStored(q.value(i)).toString() : q.value(i).toString().trimmed());
            out << f.join(u' ');
        }
        return out;
    }
    QString takenState(const QString& slip) {
        return text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ? AND ITM = 1", {slip})) + " " +
               text(Sql("SELECT CLS_NO FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ? AND ITM = 1", {slip})) + " " +
               amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ? AND ITM = 1", {slip})).toString(2);
    }
};

TEST_F(SlipTakenLinesTest, ASaveKeepsWhatAnotherDeskTookOrRefusesAChangeOfIt) {
    SlipTable& l = lines();
    const auto editLine = [&](int row, const char* field, const QVariant& v) {
        l.setRecNo(row);
        l.edit();
        l.setValue(field, v);
        l.post();
    };
    const struct {
        const char* name;
        Taker taker;
        std::function<void()> edit;
        int tag;  // 0: saved
    } cases[] = {
        {"the taken line's remark", Taker::WriteOff, [&] { editLine(0, "REM", "paid at the desk"); }, 0},
        {"another line's cash", Taker::WriteOff, [&] { editLine(1, "AMTN_BC", D("25").toVariant()); }, 0},
        {"the taken line's cash", Taker::WriteOff, [&] { editLine(0, "AMTN_BC", D("500").toVariant()); }, 19026},
        {"the taken line's party", Taker::WriteOff,
         [&] {
             l.first();
             l.edit();
             l.setValue("CUS_NO", "K2");
             EXPECT_TRUE(bill().leaveParty());
             l.post();
         },
         19026},
        {"the taken line removed", Taker::WriteOff,
         [&] {
             l.first();
             l.remove();
         },
         19026},
        {"a line put before it", Taker::WriteOff,
         [&] {
             l.first();
             l.insert();
             fillLine("K2", "10", "");
         },
         19026},
        {"the used advance's remark", Taker::Advance, [&] { editLine(0, "REM", "paid at the desk"); }, 0},
        {"the used advance's cash", Taker::Advance, [&] { editLine(0, "AMTN_BC", D("500").toVariant()); }, 19026},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = QString("A%1").arg(++n), b = QString("B%1").arg(n);
        addItem("1", qPrintable(a), "K1", "600");
        addItem("1", qPrintable(b), "K1", "600");
        const QString slip = storedSlip(c.taker == Taker::Advance);
        ASSERT_TRUE(bill().showSlip(slip));
        takeOnAnotherDesk(c.taker, slip, a);
        const QString taken = takenState(slip);
        const QStringList before = linesOf(slip);
        c.edit();
        if (c.tag) {
            EXPECT_FALSE(save());
            EXPECT_EQ(bill().lastTag(), c.tag);
            EXPECT_TRUE(saveText().contains(LoadFormResourceStr(ctx(), "QENAB", c.tag).arg(1))) << saveText().toStdString();
            EXPECT_EQ(linesOf(slip), before) << "nothing is written";
        } else {
            EXPECT_TRUE(save()) << saveText().toStdString();
            EXPECT_NE(linesOf(slip), before) << "the change is saved";
        }
        EXPECT_EQ(takenState(slip), taken) << "the take stays";
        if (c.taker == Taker::WriteOff) {
            EXPECT_FALSE(writeOff(ctx(), slip, b)) << "the line is not written off twice";
            EXPECT_EQ(received("1", qPrintable(a)), D("600"));
            EXPECT_EQ(received("1", qPrintable(b)), D("0"));
        }
    }
}

// A note of line 1 moves on (a collection slip takes it) after the slip was shown: the note stands
// for K1 there, so the line keeps its party, notes and place; its cash and the other lines may
// change.
TEST_F(SlipTakenLinesTest, ALineWhoseNoteMovedOnKeepsItsParty) {
    SlipTable& l = lines();
    const struct {
        const char* name;
        std::function<void()> edit;
        int tag;  // 0: saved
    } cases[] = {
        {"the line's cash",
         [&] {
             l.first();
             l.edit();
             l.setValue("AMTN_BC", D("120").toVariant());
             l.post();
         },
         0},
        {"another line's cash",
         [&] {
             l.setRecNo(1);
             l.edit();
             l.setValue("AMTN_BC", D("25").toVariant());
             l.post();
         },
         0},
        {"the line's party",
         [&] {
             l.first();
             l.edit();
             l.setValue("CUS_NO", "K2");
             EXPECT_TRUE(bill().leaveParty());
             l.post();
         },
         19026},
        {"the line removed",
         [&] {
             l.first();
             l.remove();
         },
         19026},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString note = QString("N%1").arg(++n);
        start();
        line("K1", "100", "", note, "50");
        line("K2", "20", "");
        ASSERT_TRUE(save()) << saveText().toStdString();
        const QString slip = number();
        ASSERT_TRUE(bill().showSlip(slip));
        company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '4' WHERE CHK_ID = '0' AND CHK_NO = ?", {note}));
        const QStringList before = linesOf(slip);
        c.edit();
        if (c.tag) {
            EXPECT_FALSE(save());
            EXPECT_EQ(bill().lastTag(), c.tag);
            EXPECT_EQ(linesOf(slip), before) << "nothing is written";
        } else {
            EXPECT_TRUE(save()) << saveText().toStdString();
        }
        EXPECT_EQ(text(Sql("SELECT CUS_NO FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ? AND CHK1_NO = ?", {slip, note})), "K1");
        EXPECT_EQ(text(Sql("SELECT CUS_NO FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = ?", {note})), "K1");
    }
}

TEST_F(SlipTakenLinesTest, ASlipWhoseLineWasTakenSinceItWasShownIsNotDeleted) {
    int n = 0;
    for (const Taker taker : {Taker::WriteOff, Taker::Advance}) {
        SCOPED_TRACE(taker == Taker::WriteOff ? "written off" : "advance used");
        const QString a = QString("A%1").arg(++n);
        addItem("1", qPrintable(a), "K1", "600");
        const QString slip = storedSlip(taker == Taker::Advance);
        ASSERT_TRUE(bill().showSlip(slip));
        EXPECT_EQ(bill().writeOffState(), 1);
        takeOnAnotherDesk(taker, slip, a);
        const QStringList before = linesOf(slip);
        prompts_.answers = {mrYes, mrYes};
        EXPECT_FALSE(bill().remove());
        EXPECT_EQ(bill().lastTag(), 19025);
        EXPECT_EQ(linesOf(slip), before);
        EXPECT_EQ(count("MF_QEN", Sql("RP_ID = '1' AND RP_NO = ?", {slip})), 1);
    }
}

// The other desk is this test program run again: it shows the slip, changes line 1's remark,
// says so in DESK_SYNC and saves once this process has written the line off.
TEST_F(SlipTakenLinesTest, ADeskInAnotherProcessKeepsTheWriteOffOfALine) {
    addItem("1", "A", "K1", "600");
    addItem("1", "B", "K1", "600");
    const QString slip = storedSlip(false);
    const QString result =
        RunDeskChild(company(), "SlipTakenLineChild.SavesWhenTold", slip, [&] { EXPECT_TRUE(writeOff(ctx(), slip, "A")); });
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(text(Sql("SELECT REM FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ? AND ITM = 1", {slip})), "paid at the desk");
    EXPECT_EQ(takenState(slip).left(1), "T");
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ? AND ITM = 1", {slip})), D("600"));
    EXPECT_FALSE(writeOff(ctx(), slip, "B"));
    EXPECT_EQ(received("1", "A"), D("600"));
    EXPECT_EQ(received("1", "B"), D("0"));
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(SlipTakenLineChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of SlipTakenLinesTest";
    RunSlipChildDesk(*setup, [&](SlipBill& bill) {
        if (!bill.showSlip(setup->plan)) return QStringLiteral("no slip");
        bill.lines().first();
        bill.lines().edit();
        bill.lines().setValue("REM", "paid at the desk");
        bill.lines().post();
        if (!DeskChildReady(bill.ctx)) return QStringLiteral("no go");
        return bill.save() ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(bill.lastTag());
    });
}
