// The ageing windows of the earlier edition by area: the receivable and payable ageing's third
// type (its columns, both sum lists, the area list on leaving SalmEdit) and the notes ageing's
// second type (AREAEdit, the switch to the range, a type change starting afresh).
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../notesreports/NotesFixture.h"
#include "EarlierEdition.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "ReportWindowDriving.h"
#include "notesreports/ui/Qenci.h"
#include "notesreports/ui/qencf.h"
#include "statistics/ui/QenAI.h"

using namespace qen;
using namespace qen::test;

namespace {

// Goes round the event loop five times, so that events posted while earlier ones are handled, such
// as a focus handed back, are dealt with before a test reads the window.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The values come in table order, one for each row, so a comparison with a list checks the number
// and order of the rows as well. Trimming lets padded codes equal the plain ones.
QStringList column(MMemTable& t, const char* field) {
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r) out << CellText(t, r, field).trimmed();
    return out;
}

// Shows `w` as the active window, so that the focus can be followed.
void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    // ASSERT macros return from the function they stand in, so this helper has to stay void. The
    // wait matters because Qt reports no focus widget while the application has no active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    settle();
}

// Leaves `edit` with `text` typed into it, the focus going to `next`.
void typeAndLeave(QLineEdit* edit, const QString& text, QWidget* next) {
    // Selecting the old text first makes the typed keys replace it. The check under test runs as
    // the focus leaves the edit, and settling afterwards gives it the time to clear the text or
    // take the focus back.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    next->setFocus();
    settle();
}

// A company with parties C1 and C3 in area N and C2 in area S. C1 has two receivable items, C2 and
// C3 one each, and C2 also has the only payable one.
class AreaAgeingTest : public CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUS_ARE) VALUES ('C1', '3', 'Pacific Lighting', 'Pacific', 'N'), "
                           "('C2', '3', 'Harbour Trading', 'Harbour', 'S'), ('C3', '3', 'Summit Foods', 'Summit', 'N')"));
        const QDate today = QDate::currentDate();
        // Due dates are counted from today and not fixed, so the items keep their ages on whatever
        // day the test runs. The first value of a tuple is the side, 1 for receivable and 2 for
        // payable, and n gives the numbers A1 to A5.
        int n = 0;
        for (const auto& [side, cus, due, amount] : {std::tuple{"1", "C1", 5, "100"}, {"1", "C1", 70, "40"}, {"1", "C2", 10, "300"},
                                                     {"1", "C3", 200, "7"}, {"2", "C2", 15, "55"}})
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_DD, PAY_DD, AMTN) VALUES (?, '2', ?, ?, ?, ?, ?)",
                               {side, QStringLiteral("A%1").arg(++n), cus, QDateTime(today.addDays(-30), QTime()),
                                QDateTime(today.addDays(due), QTime()), QVariant::fromValue(Decimal::fromString(amount))}));
    }
    // As a member it is set before SetUp runs and undone after TearDown, so the company is also
    // filled under the earlier edition.
    ScopedEdition earlier_{Edition::Earlier};
    ScriptedPrompter prompts_;
};

TEST_F(AreaAgeingTest, TheAreaTypeShowsFiveBucketsSumsTenNamesAndRunsByArea) {
    // Both windows go through the same steps by way of their common base class. Only the captions
    // and the expected rows depend on the side.
    for (const bool payable : {false, true}) {
        SCOPED_TRACE(payable ? "payable" : "receivable");
        std::unique_ptr<TQenAgeingForm> w;
        if (payable)
            w = std::make_unique<TQenBIForm>(ctx());
        else
            w = std::make_unique<TQenAIForm>(ctx());
        w->show();
        settle();
        TFunctionButtons& frame = w->report().frame();
        // Types count from 0, so the area type is number 2 and exists only if there are three. The
        // steps below choose it, hence an ASSERT.
        ASSERT_EQ(frame.ReportTypeCount, 3);
        EXPECT_EQ(frame.F12SwitchTable.last(), "AREA_NO;AREA_NAME");
        EXPECT_EQ(frame.typeCaption(2), LoadFormResourceStr(ctx(), payable ? "QENBI" : "QENAI", 10012));
        ASSERT_EQ(w->report().conditions.count, 4);

        ChooseReportType(w->bar(), 2);
        settle();
        EXPECT_EQ(w->report().conditions.type, 2);
        EXPECT_EQ(frame.columnOrder(), (QStringList{"AREA_NAME", "CUS_SNM", "PAYMODE", "AMTN_SUM", "AMTN0", "AMTN1", "AMTN2", "AMTN3",
                                                    "AMTN4", "AMTN"}));
        EXPECT_EQ(frame.keyColumns().mid(0, 3), (QStringList{"AREA_NO", "AREA_NAME", "CUS_SNM"}));
        const QStringList sums{"AMTN", "AMT", "AMTN_SUM", "AMT_SUM", "AMTN0", "AMT0", "AMTN1", "AMT1", "AMTN2",
                               "AMT2", "AMTN3", "AMT3", "AMTN4", "AMT4"};
        // The loop ends on type 2 on purpose: the checks below of SalmEdit, MEdit1 and the label
        // need the area type to be the chosen one.
        for (int type : {0, 1, 2}) {
            ChooseReportType(w->bar(), type);
            settle();
            for (int list : {1, 2})
                EXPECT_EQ(frame.sumColumns(list).mid(0, sums.size()), sums) << "type " << type << " list " << list;
        }
        EXPECT_FALSE(w->SalmEdit->isHidden());
        EXPECT_TRUE(w->MEdit1->isHidden());
        EXPECT_FALSE(w->Btn->isHidden());
        const QString areas = LoadFormResourceStr(ctx(), "QENAF", 10123);
        // One visible label with the areas' text is enough. Hidden labels are passed over, as a
        // label that is there but not shown would prove nothing.
        bool labelled = false;
        for (QLabel* l : w->findChildren<QLabel*>()) labelled |= l->isVisible() && l->text() == areas;
        EXPECT_TRUE(labelled) << "the list is labelled as areas";
        // Btn (Ctrl+1) switches to the party range and back.
        w->Btn->click();
        // The first click trades the list for the range and the second brings the list back, which
        // the picker step below needs.
        EXPECT_TRUE(w->SalmEdit->isHidden());
        EXPECT_FALSE(w->MEdit1->isHidden());
        w->Btn->click();
        EXPECT_FALSE(w->SalmEdit->isHidden());
        {
            // The block limits the scripted pick to this one press of the button, so it is gone
            // before the search runs.
            PickCodes pick({"N"});
            auto* button = w->SalmEdit->findChild<QAction*>("SalmEditButton");
            ASSERT_NE(button, nullptr);
            button->trigger();
        }
        EXPECT_EQ(w->SalmEdit->text(), "N") << "the picker offers the areas";
        ClickButton(*w, "btF3");
        MMemTable& t = frame.mainTable();
        if (payable) {
            // Only N is picked and the single payable item belongs to C2 in S, so an empty table
            // is the right result here.
            EXPECT_EQ(t.recordCount(), 0) << "the payable item's party is in the south";
        } else {
            EXPECT_EQ(column(t, "CUS_NO"), (QStringList{"C1", "C3"})) << frame.lastError().toStdString();
            EXPECT_EQ(column(t, "AREA_NAME"), (QStringList{"North", "North"}));
            // C1's two items are added up, 100 + 40 = 140, and C3 has its 7. C2's 300 is left out
            // because its area is S.
            EXPECT_EQ(column(t, "AMTN_SUM"), (QStringList{"140", "7"}));
            EXPECT_TRUE(frame.heading(1).contains("N(North)")) << frame.heading(1).toStdString();
        }
        // An empty list sets no limit. The receivable side then has one row for each party, C1 and
        // C3 in N before C2 in S; in order of party the S would stand in the middle.
        w->SalmEdit->clear();
        ClickButton(*w, "btF3");
        EXPECT_EQ(column(t, "AREA_NO"), payable ? QStringList{"S"} : (QStringList{"N", "N", "S"}));
        w->close();
    }
}

TEST_F(AreaAgeingTest, AnAreaListWithNoKnownCodeIsClearedAndKeepsTheFocus) {
    TQenAIForm w(ctx());
    showActive(w);
    ChooseReportType(w.bar(), 2);
    settle();
    // Neither ZZ nor QQ is in AREA, so the whole text goes and the focus returns from B_DD. The
    // next entry keeps its unknown ZZ, since S beside it is known.
    typeAndLeave(w.SalmEdit, "ZZ;QQ", w.B_DD);
    EXPECT_TRUE(w.SalmEdit->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.SalmEdit);
    typeAndLeave(w.SalmEdit, "ZZ;S", w.B_DD);
    EXPECT_EQ(w.SalmEdit->text(), "ZZ;S") << "one known area is enough";
    EXPECT_EQ(QApplication::focusWidget(), w.B_DD);
    // The salesmen of type 1 are not checked against the areas.
    ChooseReportType(w.bar(), 1);
    settle();
    typeAndLeave(w.SalmEdit, "S9", w.B_DD);
    EXPECT_EQ(w.SalmEdit->text(), "S9");
    // The refusal above is silent: text and focus are the only signs of it, and no prompt was
    // shown in the whole test.
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join('\n').toStdString();
    w.close();
}

// Puts areas on the parties of the shared notes: C1 in N, C2 and S1 in S. The updates change only
// parties that already exist, so they come after the base class and sharedNotes() have run.
class NotesAreaAgeingTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        sharedNotes();
        company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
        company().exec(Sql("UPDATE CUST SET CUS_ARE = 'N' WHERE CUS_NO = 'C1'"));
        company().exec(Sql("UPDATE CUST SET CUS_ARE = 'S' WHERE CUS_NO IN ('C2', 'S1')"));
    }
    ScopedEdition earlier_{Edition::Earlier};
};

TEST_F(NotesAreaAgeingTest, TheTypeChangeClearsTheEditsAndLaysTheAreaFirst) {
    TQenCFForm w(ctx());
    w.show();
    settle();
    TFunctionButtons& frame = w.report().frame();
    ASSERT_EQ(frame.ReportTypeCount, 2);
    // AREAEdit and Btn are pointers used throughout the test, so a missing one has to end it here
    // and not crash it further down.
    ASSERT_NE(w.AREAEdit, nullptr);
    ASSERT_NE(w.Btn, nullptr);
    EXPECT_EQ(frame.typeCaption(1), LoadFormStr(ctx(), "QENCF", 10004));
    EXPECT_TRUE(w.AREAEdit->isHidden());
    EXPECT_TRUE(w.Btn->isHidden());
    EXPECT_FALSE(w.B_Condition->isHidden());
    // The date and both range edits are filled before the type changes, to tell what the change
    // clears from what it keeps.
    w.B_DD->setDate(QDate(2026, 3, 1));
    w.B_Condition->setText("C1");
    w.E_Condition->setText("C2");

    ChooseReportType(w.bar(), 1);
    settle();
    EXPECT_TRUE(w.B_Condition->text().isEmpty() && w.E_Condition->text().isEmpty()) << "the edits start afresh";
    EXPECT_EQ(w.B_DD->date(), QDate(2026, 3, 1)) << "the base date stays";
    EXPECT_FALSE(w.AREAEdit->isHidden());
    EXPECT_FALSE(w.Btn->isHidden());
    EXPECT_TRUE(w.B_Condition->isHidden());
    EXPECT_EQ(frame.columnOrder().value(0), "AREA_NAME");
    // Read before F3 is pressed: the type change alone marks the report for rebuilding.
    EXPECT_TRUE(frame.NeedRebuild);
    {
        QString caption;
        QStringList offered;
        // Stands in for the selection dialog: it notes what is offered, includes S and returns
        // true as if confirmed. include() takes a position, so S is looked up among the codes
        // gathered just before, where it is number 2 after IsNull and N.
        SetSelectItemsRunner([&](ItemSelection& s) {
            caption = s.caption;
            for (const QString& item : s.available) offered << DisplayItemCode(item);
            s.include(int(offered.indexOf("S")));
            return true;
        });
        auto* button = w.AREAEdit->findChild<QAction*>("AREAEditButton");
        ASSERT_NE(button, nullptr);
        button->trigger();
        // The runner refers to caption and offered, which end with this block, so it must be taken
        // away before they do.
        SetSelectItemsRunner(nullptr);
        EXPECT_EQ(caption, LoadFormResourceStr(ctx(), "COMMON", 10168)) << "the areas' title";
        EXPECT_EQ(offered, (QStringList{"IsNull", "N", "S"})) << "the areas, and the entry for none";
    }
    EXPECT_EQ(w.AREAEdit->text(), "S");
    ClickButton(w, "btF3");
    // Bound once and read again after the later searches, so the test relies on the frame keeping
    // the same table from run to run.
    MMemTable& t = frame.mainTable();
    EXPECT_EQ(column(t, "CUS_NO"), QStringList{"C2"}) << frame.lastError().toStdString();
    EXPECT_EQ(column(t, "AREA_NAME"), QStringList{"South"});

    // Ctrl+1's button: the party range within the area type.
    w.Btn->click();
    settle();
    EXPECT_TRUE(w.AREAEdit->isHidden());
    EXPECT_FALSE(w.B_Condition->isHidden());
    w.B_Condition->setText("C1");
    w.E_Condition->setText("C1");
    ClickButton(w, "btF3");
    // C1 lies in N, so its row also shows that the S picked earlier no longer limits the rows once
    // the range is in use.
    EXPECT_EQ(column(t, "AREA_NO"), QStringList{"N"});

    // Back in type 0 the range has to be empty again. If C1 to C1 had stayed, the search below
    // would miss C2.
    ChooseReportType(w.bar(), 0);
    settle();
    EXPECT_TRUE(w.B_Condition->text().isEmpty());
    EXPECT_TRUE(w.AREAEdit->isHidden());
    EXPECT_EQ(frame.columnOrder().value(0), "CUS_SNM");
    ClickButton(w, "btF3");
    EXPECT_EQ(column(t, "CUS_NO"), (QStringList{"C1", "C2"}));
    w.close();

    // The payable window, with no area picked, has a single row under the area type, and its party
    // is in the south.
    TQenCIForm p(ctx());
    p.show();
    settle();
    ChooseReportType(p.bar(), 1);
    settle();
    p.B_DD->setDate(QDate(2026, 3, 1));
    ClickButton(p, "btF3");
    EXPECT_EQ(column(p.report().frame().mainTable(), "AREA_NAME"), QStringList{"South"});
    p.close();
}

// The same rule as in the receivable window above, here for the notes window's own edit. The
// window must be active, or the focus could not be followed.
TEST_F(NotesAreaAgeingTest, AnAreaListWithNoKnownCodeIsClearedAndKeepsTheFocus) {
    TQenCFForm w(ctx());
    showActive(w);
    ChooseReportType(w.bar(), 1);
    settle();
    typeAndLeave(w.AREAEdit, "XX", w.B_DD);
    EXPECT_TRUE(w.AREAEdit->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.AREAEdit);
    w.close();
}

}  // namespace
