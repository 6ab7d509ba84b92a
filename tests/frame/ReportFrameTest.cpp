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
