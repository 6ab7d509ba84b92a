// The report frame's contract with its window: settings per report type, the result cleared and
// refused for output once its conditions change, stored settings and layouts through the
// operation boundary, a run that leaves the grid live whatever it throws, the Click event and
// the rights of print and export.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "Prompt.h"
#include "ScopedProgramRights.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

namespace {

class ReportFrameTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        frame = std::make_unique<TFunctionButtons>(ctx(), "QENZZ");
        TFunctionButtons& f = *frame;
        f.ReportTypeCount = 2;
        f.ProgramCode = "UZZ";
        f.F2LabelToolFunctionID = {"1.Department,Tedit,ED_DEP", "2.Cut-off date,MDateEdit,ED_DATE"};
        f.SaveUserData = [this](QString& t) { t = settings; };
        f.LoadUserData = [this](const QString& t, int type) { loaded << QStringLiteral("%1:%2").arg(type).arg(t); };
        MMemTable& t = f.mainTable();
        t.addField({"CUS_NO", FieldType::String, 12, "Customer"});
        t.addField({"AMTN", FieldType::Decimal, 0, "Amount"});
        t.open();
        f.OnMakeTable = [this] {
            MMemTable& r = frame->mainTable();
            r.emptyTable();
            for (const char* c : {"C1", "C2"}) {
                r.append();
                r.setValue("CUS_NO", c);
                r.setValue("AMTN", QVariant::fromValue(Decimal(5)));
                r.post();
            }
        };
    }
    void TearDown() override {
        frame.reset();
        CompanyTest::TearDown();
    }
    bool confirm(const QString& text) {
        settings = text;
        frame->openDialog();
        return frame->confirmDialog();
    }
    QString common(int n) { return LoadFormResourceStr(ctx(), "COMMON", n); }

    std::unique_ptr<TFunctionButtons> frame;
    QString settings, letters = "YYYYYY";
    QStringList loaded;
    test::ScopedProgramRights rights{[this](const QString& pgm) { return pgm == "UZZ" ? letters : QString(); }};
    ScriptedPrompter prompts;
    QTemporaryDir dir;
};

}  // namespace

// Each report type reads back the settings saved under it when the clerk switches to it.
TEST_F(ReportFrameTest, ATypeChangeReadsBackThatTypesSettings) {
    frame->loadSettings();
    ASSERT_TRUE(confirm("0,zero"));
    frame->selectType(1);
    ASSERT_TRUE(confirm("1,one"));
    frame->selectType(0);
    frame->selectType(1);
    frame->selectType(1);  // the same type again reads nothing
    EXPECT_EQ(loaded, (QStringList{"0:", "1:", "0:0,zero", "1:1,one"}));

    // Another window of the same user starts on type 0 and finds type 1's settings on a change.
    loaded.clear();
    TFunctionButtons again(ctx(), "QENZZ");
    again.ReportTypeCount = 2;
    again.LoadUserData = frame->LoadUserData;
    again.loadSettings();
    again.selectType(1);
    EXPECT_EQ(loaded, (QStringList{"0:0,zero", "1:1,one"}));
}

// A type change or a confirmed dialog clears the old rows; print and export refuse a result that
// no longer matches its conditions until the report runs again.
TEST_F(ReportFrameTest, AChangedConditionClearsTheResultAndRefusesItsOutput) {
    const QString xlsx = dir.filePath("r.xlsx"), pdf = dir.filePath("r.pdf");
    const std::function<void()> changes[] = {[this] { frame->selectType(1); },
                                             [this] { ASSERT_TRUE(confirm("1")); },
                                             [this] { frame->NeedRebuild = true; }};  // a panel edit
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        prompts.shown.clear();
        ASSERT_EQ(frame->runReport(), TFunctionButtons::RunResult::Done);
        ASSERT_EQ(frame->mainTable().recordCount(), 2);
        EXPECT_TRUE(frame->exportXlsx(xlsx)) << frame->lastError().toStdString();
        EXPECT_TRUE(FramePrintToPdf(*frame, "R", pdf));
        changes[i]();
        EXPECT_TRUE(frame->NeedRebuild);
        if (i < 2) EXPECT_EQ(frame->mainTable().recordCount(), 0) << "new columns never lie over old rows";
        EXPECT_FALSE(frame->exportXlsx(xlsx));
        EXPECT_EQ(frame->lastError(), common(10340));
        QString why;
        EXPECT_FALSE(FramePrintToPdf(*frame, "R", pdf, &why));
        EXPECT_EQ(why, common(10340));
        EXPECT_FALSE(frame->mayOutput(TFunctionButtons::Output::Print));
        EXPECT_EQ(prompts.shown, QStringList{common(10340)});
    }
}

// Storing the settings on OK and the column layout on close go through the operation boundary:
// a database error is shown and the window goes on.
TEST_F(ReportFrameTest, ADatabaseErrorStoringSettingsOrLayoutIsShownNotThrown) {
    company().exec(Sql("ALTER TABLE REPORTS RENAME TO REPORTS_GONE"));
    bool ok = false;
    EXPECT_NO_THROW(ok = confirm("0,x"));
    EXPECT_TRUE(ok) << "the conditions hold for this window";
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.types.value(0), MsgDlgType::Error);
    bool stored = true;
    EXPECT_NO_THROW(stored = frame->saveColumnLayout("CUS_NO:80"));
    EXPECT_FALSE(stored);
    EXPECT_EQ(prompts.shown.size(), 2);
    EXPECT_NO_THROW(frame->selectType(1)) << "settings that cannot be read leave the defaults";
    EXPECT_EQ(loaded.value(loaded.size() - 1), "1:");
}

// Whatever a run throws, and wherever, the grid is live again afterwards and a new run can start.
TEST_F(ReportFrameTest, ARunThatThrowsLeavesTheGridLive) {
    DataSetModel model(&frame->mainTable());
    const auto make = frame->OnMakeTable;
    const std::function<void()> failures[] = {
        [&] {
            frame->mainTable().disableControls();
            make();
            throw std::runtime_error("disk full");
        },
        [&] {
            frame->mainTable().disableControls();
            frame->mainTable().disableControls();
            make();
            throw 42;  // not a std::exception
        },
    };
    for (const auto& fail : failures) {
        frame->OnMakeTable = fail;
        EXPECT_EQ(frame->runReport(), TFunctionButtons::RunResult::Failed);
        EXPECT_FALSE(frame->mainTable().controlsDisabled());
        EXPECT_EQ(model.rowCount(), 2) << "the grid shows what the table holds";
        EXPECT_TRUE(frame->incomplete());
        EXPECT_FALSE(frame->running());
    }
    frame->OnMakeTable = make;
    QObject::connect(frame.get(), &TFunctionButtons::runStarted, [] { throw std::runtime_error("panel"); });
    TFunctionButtons::RunResult r = TFunctionButtons::RunResult::Done;
    EXPECT_NO_THROW(r = frame->runReport());
    EXPECT_EQ(r, TFunctionButtons::RunResult::Failed);
    EXPECT_FALSE(frame->running()) << "a failed start does not leave the frame running";
}

// The Click event runs before a button's action and may abort it; the output buttons need the
// print letter in the frame's rights, in GridRights for the export, and the user's.
TEST_F(ReportFrameTest, ClickComesFirstAndRightsFailClosed) {
    ASSERT_EQ(frame->runReport(), TFunctionButtons::RunResult::Done);
    QList<int> clicks;
    frame->OnClick = [&](int b) {
        clicks << b;
        if (b == fbExport) Abort();
    };
    FunctionButtonsBar bar(*frame);
    bar.exportXlsx(dir.filePath("a.xlsx"));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.xlsx"))) << "aborted by the window";
    bar.exportPdf(dir.filePath("a.pdf"));
    EXPECT_TRUE(QFile::exists(dir.filePath("a.pdf")));
    EXPECT_EQ(clicks, (QList<int>{fbExport, fbPrint}));
    frame->OnClick = nullptr;

    frame->setButtonCaption(fbMail, "Send");
    frame->RemoveCaption = false;
    EXPECT_EQ(frame->buttonCaption(fbMail), "Send");
    EXPECT_EQ(frame->buttonCaption(fbRun), common(10302));

    const struct {
        const char *rights, *grid, *user;
        bool print, exportOk;
    } cases[] = {
        {"YYYYY", "YYYYY", "YYYYYY", true, true},   {"YYYYY", "YYYNY", "YYYYYY", true, false},
        {"YYYNY", "YYYYY", "YYYYYY", false, false}, {"YYYYY", "YYYYY", "YYYNYY", false, false},
        {"YYY", "YYYYY", "YYYYYY", false, false},   {"YYYYY", "YYYYY", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rights) + " " + c.grid + " " + c.user);
        frame->Rights = c.rights;
        frame->GridRights = c.grid;
        letters = c.user;
        EXPECT_EQ(frame->hasRightFor(TFunctionButtons::Output::Print), c.print);
        EXPECT_EQ(frame->exportXlsx(dir.filePath("b.xlsx")), c.exportOk);
    }
    frame->Rights = frame->GridRights = "YYYYY";
    letters = "YYYYYY";
    frame->ProgramCode.clear();
    EXPECT_FALSE(frame->hasRightFor(TFunctionButtons::Output::Print)) << "no program code, no rights";
}

// A report that shows its first rows at once: the run reads one row past them from a LIMIT-ed
// statement and marks the result as having more; the grid reaching its end, the outputs, sort,
// sums and the move to the last row read it whole, keeping the current row; a cleared result
// has no more rows to read.
TEST_F(ReportFrameTest, AFirstRowsRunIsCompletedBeforeAnythingUsesTheWhole) {
    company().exec(Sql("CREATE TABLE FIRST_ROWS (CUS_NO VARCHAR(12), AMTN DECIMAL(18, 2))"));
    for (int i = 1; i <= 7; ++i) company().exec(Sql("INSERT INTO FIRST_ROWS VALUES (?, ?)", {QStringLiteral("C%1").arg(i), i}));
    QList<int> limits;
    frame->FirstRows = 3;
    frame->OnMakeTable = [&] {
        limits << frame->rowLimit();
        MMemTable& r = frame->mainTable();
        r.emptyTable();
        Sql sql("SELECT CUS_NO, AMTN FROM FIRST_ROWS ORDER BY CUS_NO");
        if (frame->rowLimit() > 0) sql.add(" LIMIT ?", {frame->rowLimit() + 1});
        MQuery q(ctx().orvDataName());
        q.setSql(sql);
        qint64 rows = 0;
        Decimal total;
        bool stopped = false;
        q.forEachRow([&](const DataSet& s) {
            if (stopped || (stopped = frame->pastRowLimit(++rows))) return;
            r.append();
            r.setValue("CUS_NO", s.value(0));
            r.setValue("AMTN", s.value(1));
            r.post();
            total += Decimal::fromVariant(s.value(1));
        });
        if (stopped) return;
        r.append();
        r.setValue("CUS_NO", "TOTAL");
        r.setValue("AMTN", QVariant::fromValue(total));
        r.post();
    };
    const auto customers = [&] {
        QStringList out;
        for (int i = 0; i < frame->mainTable().recordCount(); ++i) out << frame->mainTable().rowValue(i, 0).toString();
        return out;
    };

    ASSERT_EQ(frame->runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_EQ(customers(), (QStringList{"C1", "C2", "C3"}));
    EXPECT_TRUE(frame->hasMoreRows());
    DataSetModel model(&frame->mainTable());
    model.moreRows = [&] { return frame->hasMoreRows(); };
    model.readMoreRows = [&] { frame->completeResult(); };
    ASSERT_TRUE(model.canFetchMore({}));
    frame->mainTable().setRecNo(1);
    model.fetchMore({});
    EXPECT_EQ(customers(), (QStringList{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "TOTAL"}));
    EXPECT_EQ(frame->mainTable().recNo(), 1) << "the current row stays";
    EXPECT_FALSE(frame->hasMoreRows());
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(limits, (QList<int>{3, 0}));

    const std::function<void()> uses[] = {
        [&] { EXPECT_TRUE(frame->exportXlsx(dir.filePath("whole.xlsx"))); },
        [&] { EXPECT_TRUE(FramePrintToPdf(*frame, "t", dir.filePath("whole.pdf"))); },
        [&] { EXPECT_TRUE(frame->mayOutput(TFunctionButtons::Output::Print)); },
        [&] { frame->sortBy("AMTN", true); },
        [&] { EXPECT_EQ(frame->columnSums().value("AMTN"), Decimal(56)); },
    };
    frame->setSumColumns(1, {"AMTN"});
    for (const auto& use : uses) {
        ASSERT_EQ(frame->runReport(), TFunctionButtons::RunResult::Done);
        ASSERT_TRUE(frame->hasMoreRows());
        use();
        EXPECT_FALSE(frame->hasMoreRows());
        EXPECT_EQ(frame->mainTable().recordCount(), 8);
    }

    // Conditions changed on the window's panel: the rest is not read under them, and the clerk
    // is told so.
    ASSERT_EQ(frame->runReport(), TFunctionButtons::RunResult::Done);
    frame->NeedRebuild = true;
    prompts.shown.clear();
    EXPECT_TRUE(frame->columnSums().isEmpty());
    frame->sortBy("AMTN");
    EXPECT_EQ(prompts.shown, (QStringList{common(10340), common(10340)}));
    EXPECT_EQ(frame->mainTable().recordCount(), 3);

    ASSERT_EQ(frame->runReport(), TFunctionButtons::RunResult::Done);
    frame->selectType(1);
    EXPECT_FALSE(frame->hasMoreRows()) << "a cleared result has nothing to read";
    EXPECT_FALSE(frame->completeResult() && frame->mainTable().recordCount() > 0);

    frame->FirstRows = 10;
    ASSERT_EQ(frame->runReport(), TFunctionButtons::RunResult::Done);
    EXPECT_FALSE(frame->hasMoreRows()) << "a result within its first rows is whole";
    EXPECT_EQ(frame->mainTable().recordCount(), 8);
}
