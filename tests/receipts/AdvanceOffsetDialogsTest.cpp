// The advance and offset dialogs open over their logic under the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "AdvanceOffsetFixture.h"
#include "MMemDBGrid.h"
#include "receipts/ui/QenAA1.h"
#include "receipts/ui/QenAA2.h"

using namespace qen;
using namespace qen::test;

using AdvanceOffsetDialogs = AdvanceOffsetTest;

TEST_F(AdvanceOffsetDialogs, AdvanceDialogShowsTheStoredChoiceAndConfirmsIt) {
    addAdvance("1", "A1", "K1", "100");
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES ('1', 'RT001', 1, 'A1', 1, 40)"));
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 40 WHERE RP_NO = 'A1'"));
    newHead("1", "RT001");
    saved();
    head.setValue("AMTN_IRP", D("40").toVariant());
    AdvanceWriteOff logic(ctx());
    logic.setup("1", "RT001", head, true, false, D("60"), false);
    TQenAA2Form form(logic, nullptr);
    form.captionText = form.LoadFormStr(10351);
    form.prepare();
    EXPECT_FALSE(form.IRPBox->isEnabled()) << "a stored bill keeps its kind";
    ASSERT_EQ(form.Grid->dataModel()->rowCount(), 1);
    EXPECT_EQ(form.Grid->dataModel()->columnOf("AMT_CLS"), -1);
    EXPECT_TRUE(form.windowTitle().endsWith("Customer one"));
    EXPECT_EQ(form.Amount2->text(), FormatNumber(D("40"), logic.displayMask()));
    form.OKBtnClick();
    EXPECT_EQ(form.ModalResult, mrOK);
    EXPECT_EQ(head.asDecimal("AMTN_IRP"), D("40"));
}

TEST_F(AdvanceOffsetDialogs, OffsetDialogAsksBeforeLeavingForASourceBill) {
    addItem("2", "P1", "K1", "100");
    newHead("1", "RT001");
    OffsetWriteOff logic(ctx());
    logic.setup("1", "", head, true, false, D("100"), false);
    TQenAA1Form form(logic, nullptr);
    form.prepare();
    EXPECT_EQ(form.Cus->text(), "Customer one");
    MMemTable list;
    logic.fillCandidates(list);
    tickAll(list);
    logic.takeCandidates(list);
    prompt.answers = {mrNo};
    form.GridDblClick(0);
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(form.ModalResult, mrCancel);
    EXPECT_TRUE(head.value("AMTN_ARP").isNull()) << "No keeps nothing";
}
