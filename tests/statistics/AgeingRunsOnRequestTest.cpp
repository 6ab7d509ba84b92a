// The ageing window opens without a result: the report runs when the clerk asks for it.
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "FunctionButtonsBar.h"
#include "TestCompany.h"
#include "statistics/ui/QenAI.h"

using namespace qen;

namespace {
// Opens the receivable and the payable ageing window over one open receivable item and checks that
// each stays empty until an F3 key press reaches its button bar. After that the receivable window
// has one row, the payable one has none, and neither still asks for a rebuild.
class AgeingRunsOnRequestTest : public test::CompanyTest {};
}  // namespace

TEST_F(AgeingRunsOnRequestTest, TheWindowOpensEmptyAndRunsOnF3) {
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C01', '1', 'Pacific Lighting', 'Pacific')"));
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_DD, PAY_DD, AMTN) VALUES ('1', '2', 'A1', 'C01', ?, ?, 100)",
                       {QDateTime(QDate::currentDate().addDays(-40), QTime()), QDateTime(QDate::currentDate().addDays(10), QTime())}));
    for (auto* w : {static_cast<TQenAgeingForm*>(new TQenAIForm(ctx())), static_cast<TQenAgeingForm*>(new TQenBIForm(ctx()))}) {
        std::unique_ptr<TQenAgeingForm> keep(w);
        w->show();
        // Lets anything the window posted on opening run first, so that a report started by a
        // queued event would show up in the zero-row check.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(w->report().frame().mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
        QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
        QApplication::sendEvent(&w->bar(), &f3);
        const bool receivable = w->report().side() == AgeingReport::Side::Receivable;
        EXPECT_EQ(w->report().frame().mainTable().recordCount(), receivable ? 1 : 0);
        EXPECT_FALSE(w->report().frame().NeedRebuild);
        w->close();
    }
}
