// Taking over simulated payments into a payment: which ones the pick offers, the head and lines
// a payment takes from one, and the link that keeps two payments from taking the same one.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "Database.h"
#include "DataSet.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "receipts/SimulatedPayments.h"
#include "receipts/ui/QenBA1.h"
#include "receipts/ui/QenBA2.h"

using namespace qen;
using namespace qen::test;

namespace {

// Runs the pick, link, release and fill functions for simulated payments against a test company's
// database. A test inserts raw TF_QENML and TF_CLSML rows, calls the functions with the company
// context, then reads the outcome back by SQL, from the filled dataset or from the pick's forms.
// Link, release and renumber calls go through a transaction helper that commits on normal return
// and reports an EAbort as false. Messages the code shows collect in a scripted prompter, so their
// number grows over a test and tells whether a step was silent.
Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// sendEvent delivers the key synchronously and straight to the widget, whatever has the focus. The
// form has therefore finished handling it when this returns, and a test can check the result on
// the next line.
void press(QWidget& w, Qt::Key key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

class SimulatedPayments : public CompanyTest {
protected:
    // A simulated payment of supplier S1; approver "" or RP_NO "" stand for an empty text.
    void addSimulation(const char* no, const QVariant& date, const QVariant& approver = "BOSS",
                       const QVariant& rpNo = QVariant(), const char* kinds = "TFTFFT") {
        // The six letters fill CACC_ID, BACC_ID, CHK_ID, OTH_ID, DF_ID and IRP_ID in that order,
        // so kinds must hold at least six characters. They go between the rate and the approver to
        // match the placeholders of the insert.
        QVariantList k;
        for (int i = 0; i < 6; ++i) k << QString(QChar::fromLatin1(kinds[i]));
        company().exec(Sql("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, RP_ML_DD, CUS_NO, DEP, USR_NO, BAT_NO, CUR_ID, "
                           "EXC_RTO, REM, CACC_ID, BACC_ID, CHK_ID, OTH_ID, DF_ID, IRP_ID, CHK_MAN, RP_NO, ITM) "
                           "VALUES ('2', ?, ?, 'S1', 'D1', 'SM1', 'B01', 'USD', ?, 'plan', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           QVariantList{no, date, D("7.12345678").toVariant()} + k +
                               QVariantList{approver, rpNo, rpNo.isNull() ? QVariant() : QVariant(1)}));
    }
    // Amounts come in as text and are parsed to Decimal, so a value such as 1000.12345678 keeps
    // all its digits. The text must be a valid number because D dereferences the parse result
    // unchecked.
    void addLine(const char* rpMlId, const char* no, int itm, const char* arpNo, const char* amtn, const char* amt) {
        company().exec(Sql("INSERT INTO TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, CUS_NO, CUR_ID, AMTN_CLS, AMT_CLS) "
                           "VALUES (?, ?, ?, ?, 'S1', 'USD', ?, ?)",
                           {rpMlId, no, itm, arpNo, D(amtn).toVariant(), D(amt).toVariant()}));
    }
    // Runs a fresh search on each call, so it sees links made or released just before. The numbers
    // keep the order of the query, and the list comparisons in the tests check that order too.
    QStringList offered(const SimulatedPaymentConditions& c = {}) {
        MQuery q;
        SearchSimulatedPayments(ctx(), q, c);
        QStringList nos;
        for (q.first(); !q.eof(); q.next()) nos << q.asString("RP_ML_NO");
        return nos;
    }
    // Returns the raw variant, not a string, because the release test must tell a NULL link from
    // an empty text.
    QVariant takenBy(const char* no) {
        return company().scalar(Sql("SELECT RP_NO FROM TF_QENML WHERE RP_ML_ID = '2' AND RP_ML_NO = ?", {no}));
    }
    // Runs `work` in a bill's transaction; true when it committed, false when it aborted.
    bool inBill(const std::function<void()>& work) {
        // The commit is reached only when the work returns normally. On EAbort the function leaves
        // with the transaction uncommitted; other exceptions pass through and fail the test.
        Transaction t(company().orv());
        try {
            work();
        } catch (const EAbort&) {
            return false;
        }
        t.commit();
        return true;
    }
    // The tests read the texts from shown and the kinds from types. Both accumulate, so a later
    // count includes the messages of earlier steps in the same test.
    ScriptedPrompter prompts;
};

}  // namespace

TEST_F(SimulatedPayments, OnlyApprovedFreeSimulationsAreOfferedAndAReleaseOffersThemAgain) {
    const QDate d(2026, 3, 5);
    addSimulation("CM01", d);
    addSimulation("CM02", d, QVariant());          // never approved
    addSimulation("CM03", d, "");                  // approver cleared
    addSimulation("CM04", d, "BOSS", "PT0007");    // taken by a saved payment
    addSimulation("CM05", d, "BOSS", "");          // taken once, freed as an empty text
    // CM06 is approved and free as well, so only its RP_ML_ID of '1' keeps it out of the offer.
    company().exec(Sql("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, RP_ML_DD, CHK_MAN) VALUES ('1', 'CM06', ?, 'BOSS')",
                       {d}));
    EXPECT_EQ(offered(), QStringList({"CM01", "CM05"}));

    ASSERT_TRUE(inBill([&] { LinkSimulatedPayment(ctx(), "CM01", "PT0009"); }));
    EXPECT_EQ(takenBy("CM01").toString(), "PT0009");
    // The link writes ITM together with RP_NO, and the release below has to clear both.
    EXPECT_EQ(company().scalar(Sql("SELECT ITM FROM TF_QENML WHERE RP_ML_NO = 'CM01'")).toInt(), 1);
    EXPECT_EQ(offered(), QStringList({"CM05"}));

    // Deleting another payment does not free a simulation this payment took.
    ASSERT_TRUE(inBill([&] { ReleaseSimulatedPayment(ctx(), "CM01", "PT0008"); }));
    EXPECT_EQ(takenBy("CM01").toString(), "PT0009");

    // CM04 got its link from the insert, not from a link call; a release goes by the stored
    // payment number alone.
    ASSERT_TRUE(inBill([&] {
        ReleaseSimulatedPayment(ctx(), "CM01", "PT0009");
        ReleaseSimulatedPayment(ctx(), "CM04", "PT0007");
    }));
    EXPECT_TRUE(takenBy("CM01").isNull());
    EXPECT_TRUE(company().scalar(Sql("SELECT ITM FROM TF_QENML WHERE RP_ML_NO = 'CM01'")).isNull());
    EXPECT_EQ(offered(), QStringList({"CM01", "CM04", "CM05"}));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(SimulatedPayments, DateAndNumberRangesLimitTheOffer) {
    addSimulation("CM01", QDate(2026, 3, 1));
    // A to-date of March 10 must still include 15:30 on that day. A comparison with midnight of
    // the 10th would lose this row.
    addSimulation("CM02", QDateTime(QDate(2026, 3, 10), QTime(15, 30)));  // stored with a time of day
    addSimulation("CM03", QVariant());                                    // no date
    addSimulation("CM04", QDate(2026, 3, 11));
    const QDate mar1(2026, 3, 1), mar2(2026, 3, 2), mar10(2026, 3, 10);
    struct Case {
        const char* what;
        SimulatedPaymentConditions c;
        QStringList expected;
    };
    // The conditions are from-date, to-date, from-number and to-number. An invalid QDate or an
    // empty string leaves that end open, and both ends are inclusive: "CM02" to "CM03" returns
    // exactly these two.
    const Case cases[] = {
        {"nothing", {}, {"CM01", "CM02", "CM03", "CM04"}},
        {"to-date only takes undated ones too", {QDate(), mar10, {}, {}}, {"CM01", "CM02", "CM03"}},
        {"both dates leave undated ones out", {mar1, mar10, {}, {}}, {"CM01", "CM02"}},
        {"from-date only", {mar2, QDate(), {}, {}}, {"CM02", "CM04"}},
        {"number range", {QDate(), QDate(), "CM02", "CM03"}, {"CM02", "CM03"}},
        {"numbers and dates", {mar1, mar10, "CM02", {}}, {"CM02"}},
    };
    for (const Case& k : cases) EXPECT_EQ(offered(k.c), k.expected) << k.what;
}

TEST_F(SimulatedPayments, ASecondPaymentCannotLinkATakenSimulation) {
    addSimulation("CM01", QDate(2026, 3, 5));
    ASSERT_TRUE(inBill([&] { LinkSimulatedPayment(ctx(), "CM01", "PT0001"); }));

    // The refusal has two parts: an error message naming the simulation, then an EAbort that stops
    // the save. The first payment's link must survive it.
    EXPECT_FALSE(inBill([&] { LinkSimulatedPayment(ctx(), "CM01", "PT0002"); }));
    EXPECT_EQ(takenBy("CM01").toString(), "PT0001");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.types[0], MsgDlgType::Error);
    EXPECT_EQ(prompts.shown[0], LoadFormResourceStr(ctx(), "QENAA", kSimulatedPaymentTaken).arg("CM01"));
    EXPECT_TRUE(prompts.shown[0].contains("CM01"));

    // A simulation deleted meanwhile is refused the same way; no simulation links nothing.
    EXPECT_FALSE(inBill([&] { LinkSimulatedPayment(ctx(), "CM99", "PT0002"); }));
    // The count is still 1, so a link to an unknown number does not insert a row for it.
    EXPECT_EQ(company().count("TF_QENML"), 1);
    EXPECT_TRUE(inBill([&] { LinkSimulatedPayment(ctx(), "", "PT0002"); }));
    // One message for CM01 and one for CM99; the empty number added none.
    EXPECT_EQ(prompts.shown.size(), 2);

    // A payment renumbered at its first save takes its link along.
    ASSERT_TRUE(inBill([&] {
        // The old number must match the stored link. If this call ignored that, the link would
        // become PT0003, the next call would no longer find PT0001, and the final check for PT0004
        // would fail.
        FollowSimulatedPaymentLink(ctx(), "CM01", "PT0002", "PT0003");  // not this payment's link
        FollowSimulatedPaymentLink(ctx(), "CM01", "PT0001", "PT0004");
    }));
    EXPECT_EQ(takenBy("CM01").toString(), "PT0004");
}

TEST_F(SimulatedPayments, TheChosenRowFillsTheNewPaymentHead) {
    addSimulation("CM01", QDate(2026, 3, 5));
    MQuery q;
    SearchSimulatedPayments(ctx(), q, {});
    ASSERT_EQ(q.recordCount(), 1);
    // The kinds are read from the query's current row. The default letters "TFTFFT" switch on
    // cash, note and advance and leave bank, other and offset off.
    const SuggestedPaymentKinds k = SuggestedPaymentKindsOf(q);
    EXPECT_TRUE(k.cash && k.note && k.advance);
    EXPECT_FALSE(k.bank || k.other || k.offset);

    MSQLTable head(ctx().orvDataName(), "TF_QEN", "RP_ID;RP_NO;ITM");
    head.open();
    head.append();
    head.setValue("RP_ID", "2");
    head.setValue("RP_NO", "PT0001");
    head.setValue("ITM", 1);
    // Set before the fill on purpose: if the fill touched the amounts, this 5 would be overwritten
    // or emptied.
    head.setValue("AMTN_BC", D("5").toVariant());
    FillFromSimulatedPayment(head, q);
    head.post();
    // Reads the row back from the database after the post, which shows that the values were stored
    // and not just held in the dataset. There is one row in TF_QEN, so no WHERE is needed.
    const QVariantList stored = Database::firstRow(
        company().orv(), Sql("SELECT DEP, CUS_NO, BAT_NO, CUR_ID, USR_NO, REM, RP_ML_NO, AMTN_BC FROM TF_QEN"));
    EXPECT_EQ(stored.mid(0, 7), QVariantList({"D1", "S1", "B01", "USD", "SM1", "plan", "CM01"}));
    EXPECT_EQ(head.asDecimal("EXC_RTO"), D("7.12345678"));
    EXPECT_EQ(head.asDecimal("AMTN_BC"), D("5")) << "amounts are not taken over";

    // A copy of that payment does not carry the simulation.
    head.append();
    head.copyFieldsFrom(q);
    head.setValue("RP_ML_NO", "CM01");
    ClearSimulatedPaymentOfCopy(head);
    // Both NULL and an empty text count as no simulation here.
    EXPECT_TRUE(head.fieldByName("RP_ML_NO").isNull() || head.asString("RP_ML_NO").isEmpty());
    head.cancel();
}

TEST_F(SimulatedPayments, LinesAreAppendedInOrderAndCompletedByTheCaller) {
    addSimulation("CM01", QDate(2026, 3, 5));
    // Item 2 is inserted before item 1, so getting A0001 first below cannot come from the insert
    // order.
    addLine("2", "CM01", 2, "A0002", "250.5", "35.1");
    addLine("2", "CM01", 1, "A0001", "1000.12345678", "140.4");
    addLine("2", "CM02", 1, "A0009", "1", "1");  // another simulation
    addLine("1", "CM01", 1, "A0008", "1", "1");  // another side
    MMemTable grid;
    for (const char* f : {"ARP_NO", "CUR_ID", "BIL_NO", "AMT_CLS", "AMTN_CLS"}) {
        FieldDef def;
        def.name = f;
        // The two fields ending in _CLS are amounts and need the Decimal type; the others hold
        // text.
        def.type = QByteArray(f).endsWith("_CLS") ? FieldType::Decimal : FieldType::String;
        grid.addField(def);
    }
    grid.open();

    QStringList asked;
    // The callback runs once per line, while the new row is still in edit and already holds the
    // copied values. Returning false does not drop the line, so the count is 2 although A0002 was
    // not completed.
    const int n = AppendSimulatedWriteOffLines(ctx(), "CM01", grid, [&](const QString& arpNo) {
        asked << arpNo;
        EXPECT_TRUE(grid.isEditing());
        EXPECT_EQ(grid.asString("ARP_NO"), arpNo) << "the copied values come first";
        if (arpNo == "A0002") return false;  // gone from the open items: keeps the copied values
        grid.setValue("BIL_NO", "PC" + arpNo);
        return true;
    });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(asked, QStringList({"A0001", "A0002"}));
    ASSERT_EQ(grid.recordCount(), 2);
    grid.first();
    EXPECT_EQ(grid.asString("BIL_NO"), "PCA0001");
    EXPECT_EQ(grid.asDecimal("AMTN_CLS"), D("1000.12345678"));
    EXPECT_EQ(grid.asDecimal("AMT_CLS"), D("140.4"));
    EXPECT_EQ(grid.asString("CUR_ID"), "USD");
    grid.next();
    EXPECT_EQ(grid.asString("ARP_NO"), "A0002");
    EXPECT_EQ(grid.asString("BIL_NO"), "");
    EXPECT_EQ(grid.asDecimal("AMTN_CLS"), D("250.5"));

    // A line whose completion fails is dropped; the lines before it stay.
    grid.emptyTable();
    EXPECT_THROW(AppendSimulatedWriteOffLines(ctx(), "CM01", grid,
                                              [&](const QString& arpNo) {
                                                  if (arpNo == "A0002") throw DataSetError("no such item");
                                                  return true;
                                              }),
                 DataSetError);
    // The half-filled A0002 row is cancelled and the controls are enabled again before the
    // exception reaches the caller. Otherwise the grid would be left in edit or would stop
    // following its data.
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.recordCount(), 1);
    EXPECT_FALSE(grid.controlsDisabled());
}

TEST_F(SimulatedPayments, PickShowsTodaysSimulationsAndOkShowsTheirKinds) {
    // "FTFTFF" sets only the second and fourth kinds, which are the two boxes expected to be
    // checked below.
    addSimulation("CM01", QDate::currentDate(), "BOSS", QVariant(), "FTFTFF");
    addSimulation("CM02", QDate::currentDate().addDays(-40));
    TQenBA1Form pick(ctx());
    EXPECT_EQ(QenBA1Form, &pick);
    int rows = -1;
    int result = 0;
    // Queued before ShowModal because that call blocks; the timer fires inside its event loop. The
    // row count is taken before F8 closes the pick.
    QTimer::singleShot(0, [&] {
        rows = pick.SQL1.recordCount();
        press(pick, Qt::Key_F8);
    });
    result = pick.ShowModal();
    EXPECT_EQ(rows, 1) << "today as from- and to-date";
    EXPECT_EQ(result, mrOK);
    EXPECT_EQ(pick.SQL1.asString("RP_ML_NO"), "CM01");
    ASSERT_NE(QenBA2Form, nullptr);
    EXPECT_TRUE(QenBA2Form->isVisible());
    EXPECT_TRUE(QenBA2Form->windowTitle().endsWith("[CM01]"));
    EXPECT_FALSE(QenBA2Form->Cacc_IDBox->isChecked());
    EXPECT_TRUE(QenBA2Form->Bacc_IDBox->isChecked());
    EXPECT_TRUE(QenBA2Form->Oth_IDBox->isChecked());
    EXPECT_FALSE(QenBA2Form->Irp_IDBox->isChecked());

    // The next pick keeps the conditions; nothing found: OK tells so and the pick stays open.
    pick.B_NO->setText("CM05");
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        press(pick, Qt::Key_F8);
        stillOpen = pick.isVisible();
        // F8 must not close the empty pick, so Escape is needed to end the modal loop; without it
        // ShowModal would not return.
        press(pick, Qt::Key_Escape);
    });
    result = pick.ShowModal();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(pick.B_NO->text(), "CM05");
    // Exactly one message in the whole test, so the successful OK of the first round showed none.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0], LoadFormResourceStr(ctx(), "QENAA", kNoSimulatedPaymentChosen));
}
