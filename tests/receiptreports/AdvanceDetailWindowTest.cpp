// The advance detail windows driven through their widgets: F3 over this month, the customer range
// picked in its lookup, the bill-number view, the lines' kind chosen in the condition dialog
// re-laying the columns, a double click opening the bill that used an advance, the spreadsheet and
// PDF read back; and, in the host, a double click on a row of the advance statistics opening the
// advance detail on that row, then bringing the same window back for another row.
#include <QApplication>
#include <QComboBox>
#include <QLibrary>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Edits.h"
#include "HostInterface.h"
#include "HostWindow.h"
#include "Prompt.h"
#include "ReceiptReportsFixture.h"
#include "ReportWindowDriving.h"
#include "ZipEntries.h"
#include "receiptreports/ui/QenAO.h"
#include "receiptreports/ui/QenAP.h"
#include "Edition.h"

extern "C" int DoQenAO();
extern "C" int DoQenAP();

using namespace qen;
using namespace qen::test;

namespace {

class AdvanceDetailWindowTest : public ReceiptReportsTest {
protected:
    void SetUp() override {
        ReceiptReportsTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'The boss', 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
        customer("C001", "North");
        customer("C002", "South");
        const QDate today = QDate::currentDate();
        line("1", "Y01", 1, today, "C001", {{"AMTN_BC", money("100")}, {"IRP_ID", "T"}});
        line("1", "Y02", 1, today, "C001", {{"AMTN_IRP", money("30")}, {"IRP_ID", "F"}});
        company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES ('1', 'Y02', 1, 'Y01', 1, 30)"));
        line("1", "Y03", 1, today, "C002", {{"AMTN_BB", money("45.5")}, {"IRP_ID", "T"}});
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('RT', 'QenAA')"));
    }
    template <typename W>
    void open(W& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

template <typename W>
W* subWindow(qenhost::HostWindow& host, int* count = nullptr) {
    W* found = nullptr;
    int n = 0;
    for (QMdiSubWindow* s : host.mdiArea()->subWindowList())
        if (auto* w = qobject_cast<W*>(s->widget())) {
            found = w;
            ++n;
        }
    if (count) *count = n;
    return found;
}

}  // namespace

TEST_F(AdvanceDetailWindowTest, TheAdvanceReceiptsDetailRunsOnF3AndOpensTheBills) {
    ScriptedPrompter prompts;
    Tqenaoform w(ctx());
    open(w);
    MMemTable& t = w.report().frame().mainTable();
    EXPECT_EQ(t.recordCount(), 0) << "nothing runs before F3";
    EXPECT_FALSE(w.B_Condition->isHidden()) << "the customer range";
    PickInLookup("C001");
    PressF9(w.B_Condition);
    EXPECT_EQ(w.B_Condition->text(), "C001");
    w.E_Condition->setText("C001");
    ClickButton(w, "btF3");
    ASSERT_EQ(t.recordCount(), 2) << w.report().frame().lastError().toStdString();
    EXPECT_EQ(CellText(t, 0, "RP_NO"), "Y01");
    EXPECT_EQ(CellText(t, 1, "CLS_NO"), "Y02");
    EXPECT_EQ(CellText(t, 1, "AMTN_CLS"), "30");

    // The receipt that used the advance.
    auto* model = w.grid().model();
    QStringList opened;
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    emit w.grid().doubleClicked(model->index(1, GridColumnOf(model, "CLS_NO")));
    host().RunDLL1 = nullptr;
    EXPECT_EQ(opened, QStringList{"QenAA:Y02"});

    // The bill-number view; advances only, chosen in the condition dialog, lose the cleared columns.
    ChooseReportType(w.bar(), 3);
    EXPECT_FALSE(w.B_Condition->isHidden());
    EXPECT_TRUE(w.B_Condition->text().isEmpty()) << "the range is emptied with the view";
    ConditionDialog dlg(w.report().frame(), &w);
    dlg.buttons = w.bar().dialogButtons;
    dlg.build();
    auto* kind = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOTYPE"));
    ASSERT_NE(kind, nullptr);
    kind->setCurrentIndex(2);
    ASSERT_TRUE(dlg.confirm());
    EXPECT_FALSE(w.report().frame().columnOrder().contains("CLS_NO"));
    EXPECT_TRUE(w.report().frame().columnOrder().contains("AMTN"));
    ClickButton(w, "btF3");
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(CellText(t, 1, "RP_NO"), "Y03");

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("advances.xlsx"), pdf = dir.filePath("advances.pdf");
    w.bar().exportXlsx(xlsx);
    const ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("Y03"));
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml")).contains("<v>45.5</v>"));
    w.bar().exportPdf(pdf);
    const QString page = PdfText(pdf);
    EXPECT_TRUE(page.contains("Y01") && page.contains("45.5")) << page.toStdString();
    w.close();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}

// In the host: the statistics' row goes to the advance detail through the registered message; the
// detail opens on the row and runs; a second row brings the same detail back, minimised or not.
TEST_F(AdvanceDetailWindowTest, ADoubleClickOnTheStatisticsOpensTheDetailOfTheRow) {
    ScriptedPrompter prompts;
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    win.resolveExport = [](const QString& name) -> void* {
        if (name == "DoQenAP") return reinterpret_cast<void*>(&DoQenAP);
        if (name == "DoQenAO") return reinterpret_cast<void*>(&DoQenAO);
        return nullptr;
    };
    win.installHostFunctions();
    win.show();
    ASSERT_TRUE(win.callEntryPoint("DoQenAP"));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    Tqenapform* stats = subWindow<Tqenapform>(win);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(subWindow<Tqenaoform>(win), nullptr);
    stats->report().conditions.perCurrency = false;
    ClickButton(*stats, "btF3");
    MMemTable& rows = stats->report().frame().mainTable();
    ASSERT_EQ(rows.recordCount(), 2) << stats->report().frame().lastError().toStdString();
    auto* model = stats->grid().model();
    emit stats->grid().doubleClicked(model->index(0, GridColumnOf(model, "CUS_SNM")));
    QApplication::processEvents();
    Tqenaoform* detail = subWindow<Tqenaoform>(win);
    ASSERT_NE(detail, nullptr) << "the detail opened";
    MMemTable& t = detail->report().frame().mainTable();
    EXPECT_EQ(column(t, "RP_NO"), (QStringList{"Y01", "", ""})) << "C001's advance, its use and the total";
    EXPECT_EQ(column(t, "AMTN_CLS"), (QStringList{"", "30", "30"}));
    EXPECT_EQ(detail->B_Condition->text(), "C001");
    EXPECT_EQ(detail->B_DD->text(), stats->B_DD->text()) << "the period as a date in the detail's own edit";

    // The second row: the same detail, restored, on C002.
    qobject_cast<QMdiSubWindow*>(detail->parentWidget())->showMinimized();
    emit stats->grid().doubleClicked(model->index(1, GridColumnOf(model, "CUS_SNM")));
    QApplication::processEvents();
    int details = 0;
    EXPECT_EQ(subWindow<Tqenaoform>(win, &details), detail);
    EXPECT_EQ(details, 1);
    EXPECT_FALSE(detail->parentWidget()->isMinimized());
    EXPECT_EQ(column(t, "RP_NO"), (QStringList{"Y03", ""}));
    EXPECT_EQ(CellText(t, 1, "AMTN"), "45.5");

    win.mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    host() = HostInterface();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}
