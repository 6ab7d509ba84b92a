// The pickers every report window takes from the frame, on a bare window: the code-list picker
// of an edit (not while the report runs) and the check on leaving the edit.
#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "FunctionButtonsBar.h"
#include "TestCompany.h"
#include "common/ConditionLists.h"
#include "common/ui/ReportPickers.h"

using namespace qen;

namespace {
class ReportPickersTest : public test::CompanyTest {};
}  // namespace

TEST_F(ReportPickersTest, ACodeListEditPicksFromItsTableAndForgetsUnknownCodes) {
    company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
    QWidget window;
    TFunctionButtons frame(ctx(), "QENAI");
    FunctionButtonsBar bar(frame, &window);
    ReportPickers pickers(ctx(), bar, &window);
    auto* areas = new QLineEdit(&window);
    areas->setObjectName("EditPRD_DSC");
    QAction* button = pickers.attachCodeList(CodeKind::Area, areas);
    int shown = 0;
    SetSelectItemsRunner([&](ItemSelection& s) {
        ++shown;
        s.includeAll();
        return true;
    });
    frame.OnMakeTable = [&] { button->trigger(); };
    frame.runReport();
    EXPECT_EQ(shown, 0) << "no picker while the report runs";
    button->trigger();
    SetSelectItemsRunner(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(areas->text(), "IsNull;N;S");

    int before = 0;
    pickers.checkCodeListOnLeaving(CodeKind::Area, areas, [&] { ++before; });
    for (const auto& [typed, kept] : {std::pair{"S;X", true}, {"X;Y", false}, {"", true}}) {
        areas->setText(typed);
        emit areas->editingFinished();
        EXPECT_EQ(areas->text(), kept ? QString(typed) : QString()) << typed;
    }
    EXPECT_EQ(before, 1);
}
