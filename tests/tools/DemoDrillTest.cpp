// On the demo company, in the host: a double click on a bill of the suite's sales or purchase
// programs in the detail ledgers and the account movements tells the clerk which program holds it.
#include <QApplication>
#include <QLibrary>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include "CompanyLogin.h"
#include "DemoCompany.h"
#include "Edits.h"
#include "HostInterface.h"
#include "HostWindow.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportWindowDriving.h"
#include "TestCompany.h"
#include "ledgers/ui/QenAF.h"
#include "statistics/ui/QenAJ.h"

// The entry points are linked into the test program. Declaring them here gives the test their
// addresses, which it hands to the host window instead of having them looked up in a library.
extern "C" int DoQenAF();
extern "C" int DoQenBF();
extern "C" int DoQenAJ();

using namespace qen;
using namespace qen::test;

namespace {

class DemoDrillTest : public ::testing::Test {
protected:
    // The company is generated before its record is loaded, because company '01' and its user
    // ADMIN exist only afterwards. The summary is kept for the first and last day of business,
    // which the tests enter as the period.
    void SetUp() override {
        demo::DemoOptions o;
        o.through = QDate(2026, 12, 16);
        o.months = 1;
        summary_ = demo::generateDemoCompany(company_.setting(), o);
        CompanyContext::setCurrent(&company_.ctx());
        LoadCompanyRecord(company_.ctx(), QStringLiteral("01"), QStringLiteral("ADMIN"));
    }
    // The host window is local to the test and gone by now, while company_ is destroyed only after
    // this. Emptying the host interface and the current context here leaves neither pointing at
    // something that no longer exists.
    void TearDown() override {
        host() = HostInterface();
        CompanyContext::setCurrent(nullptr);
    }
    CompanyContext& ctx() { return company_.ctx(); }

    // The first row of the bill kind in the window's result, double-clicked on its bill number;
    // the bill number clicked.
    template <typename W>
    QString doubleClickBillOf(W& w, const char* kindField, const QString& kind) {
        // Rows with an empty bill number are passed over, and an empty result means no row fitted,
        // which the callers check with ASSERT.
        MMemTable& t = w.report().frame().mainTable();
        for (int r = 0; r < t.recordCount(); ++r)
            if (CellText(t, r, kindField) == kind && !CellText(t, r, "BIL_NO").isEmpty()) {
                const QAbstractItemModel* model = w.grid().model();
                // The signal is sent directly, with no mouse event. The row number of the table is
                // used for the grid's model as well, so this relies on the grid showing the rows
                // in table order; only the column is looked up.
                emit w.grid().doubleClicked(model->index(r, GridColumnOf(model, "BIL_NO")));
                QApplication::processEvents();
                return CellText(t, r, "BIL_NO");
            }
        return {};
    }
    // The expected message is built from the host's own text 900, so the test holds in whatever
    // language is loaded. Both values go into one arg call, so a percent sign in the first isn't
    // taken for a place marker.
    QString heldBy(const QString& billNo, const char* menu) {
        return LoadFormResourceStr(ctx(), QStringLiteral("HOST"), 900).arg(billNo, QLatin1String(menu));
    }

    TestCompany company_{QStringLiteral("_drill")};
    demo::DemoSummary summary_;
};

template <typename W>
W* subWindow(qenhost::HostWindow& host) {
    // Gives the first window of the wanted type, so the test must not open two of one type and
    // expect the later one.
    for (QMdiSubWindow* s : host.mdiArea()->subWindowList())
        if (auto* w = qobject_cast<W*>(s->widget())) return w;
    return nullptr;
}

}  // namespace

TEST_F(DemoDrillTest, ASalesOrPurchaseRowSaysWhichProgramHoldsItsBill) {
    ScriptedPrompter prompts;
    QLibrary none;
    qenhost::HostWindow win(ctx(), none);
    // The library object is left empty; this function answers for the three programs the test
    // opens and returns null for other names.
    win.resolveExport = [](const QString& name) -> void* {
        if (name == "DoQenAF") return reinterpret_cast<void*>(&DoQenAF);
        if (name == "DoQenBF") return reinterpret_cast<void*>(&DoQenBF);
        if (name == "DoQenAJ") return reinterpret_cast<void*>(&DoQenAJ);
        return nullptr;
    };
    win.installHostFunctions();
    win.show();
    // An ASSERT in here leaves only the lambda, so a failure in the first ledger doesn't keep the
    // next window from being tested.
    const auto ledger = [&](auto* w, const char* kind, const char* menu) {
        ASSERT_NE(w, nullptr) << kind;
        w->B_DD->setDate(summary_.first);
        w->E_DD->setDate(summary_.last);
        ClickButton(*w, "btF3");
        ASSERT_GT(w->report().frame().mainTable().recordCount(), 0) << w->report().frame().lastError().toStdString();
        // Messages from opening the window or running the report are dropped here, because the
        // comparison below demands exactly one message, the one the double click brings.
        prompts.shown.clear();
        const QString no = doubleClickBillOf(*w, "Bil_ID", QLatin1String(kind));
        ASSERT_FALSE(no.isEmpty()) << "no row of a " << kind << " bill";
        EXPECT_EQ(prompts.shown, QStringList{heldBy(no, menu)}) << kind;
    };
    ASSERT_TRUE(win.callEntryPoint(QStringLiteral("DoQenAF")));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ledger(subWindow<TQenAFForm>(win), "SA", "INVSA");
    ASSERT_TRUE(win.callEntryPoint(QStringLiteral("DoQenBF")));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ledger(subWindow<TQenBFForm>(win), "PC", "INVPC");

    ASSERT_TRUE(win.callEntryPoint(QStringLiteral("DoQenAJ")));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // This window has date fields of other names and calls the kind column BIL_ID, so it is driven
    // step by step here and not through the lambda above.
    TQenAJForm* movements = subWindow<TQenAJForm>(win);
    ASSERT_NE(movements, nullptr);
    movements->MDateEdit1->setDate(summary_.first);
    movements->MDateEdit2->setDate(summary_.last);
    ClickButton(*movements, "btF3");
    ASSERT_GT(movements->report().frame().mainTable().recordCount(), 0);
    prompts.shown.clear();
    const QString no = doubleClickBillOf(*movements, "BIL_ID", QStringLiteral("SA"));
    ASSERT_FALSE(no.isEmpty()) << "no sales row in the customer movements";
    EXPECT_EQ(prompts.shown, QStringList{heldBy(no, "INVSA")});

    win.mdiArea()->closeAllSubWindows();
    // Qt puts off deletions asked for with deleteLater. They are carried out here, while the host
    // window and the company still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
