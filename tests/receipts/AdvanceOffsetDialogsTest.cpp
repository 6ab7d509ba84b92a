// The advance and offset dialogs open over their logic under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include "AdvanceOffsetFixture.h"
#include "MMemDBGrid.h"
#include "receipts/ui/QenAA1.h"
#include "receipts/ui/QenAA2.h"
#include "receipts/ui/QenAA21.h"

using namespace qen;
using namespace qen::test;

using AdvanceOffsetDialogs = AdvanceOffsetTest;

namespace {

// Opens the advance, offset and column picker dialogs over real logic objects and works them by
// direct calls, key presses and drops. The helpers here send the events straight to a widget, so
// no mouse or real drag is needed, and read or select list entries by field name. Each dialog test
// stores its bills first, calls setup() on the logic, then builds the form and calls prepare()
// before it looks at the controls. What a dialog did is read from its result, the head record or
// the grid's columns.
void key(QWidget* w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drops the entry `row` of `from` on `to` at `pos`, as a drag ends; true when the drop was taken.
bool drop(ColumnList* from, int row, ColumnList* to, const QPoint& pos) {
    QMimeData data;
    // The dragged data names its source list and the row in it, as "name:row"; the receiving list
    // has only this to go by.
    data.setData(ColumnList::mimeType(), QStringLiteral("%1:%2").arg(from->objectName()).arg(row).toUtf8());
    // Item views get their drag events on the viewport, not on the list widget itself. sendEvent
    // returns after handling, so `data` may live on the stack.
    QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &enter);
    // A drag refused on entering never gets as far as a drop, so none is sent.
    if (!enter.isAccepted()) return false;
    QDropEvent e(QPointF(pos), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &e);
    return e.isAccepted();
}

QStringList fields(QListWidget* list) {
    QStringList out;
    // The field name is stored under UserRole; the visible text is the caption, such as "01.No".
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->data(Qt::UserRole).toString();
    return out;
}

void selectOnly(QListWidget* list, const QString& field) {
    // Space moves every selected entry, so a leftover selection would move as well. A field that
    // is not in the list leaves nothing selected.
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == field) list->item(i)->setSelected(true);
}

}  // namespace

TEST_F(AdvanceOffsetDialogs, AdvanceDialogShowsTheStoredChoiceAndConfirmsIt) {
    addAdvance("1", "A1", "K1", "100");
    // RT001 has already taken 40 of the advance of 100. The next statement stores the same 40 on
    // the advance itself, so that both records agree.
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES ('1', 'RT001', 1, 'A1', 1, 40)"));
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 40 WHERE RP_NO = 'A1'"));
    newHead("1", "RT001");
    saved();
    head.setValue("AMTN_IRP", D("40").toVariant());
    AdvanceWriteOff logic(ctx());
    // A bill number is passed, which makes this a stored bill; the tests of a new bill pass an
    // empty one.
    logic.setup("1", "RT001", head, true, false, D("60"), false);
    TQenAA2Form form(logic, nullptr);
    form.captionText = form.LoadFormStr(10351);
    form.prepare();
    EXPECT_FALSE(form.IRPBox->isEnabled()) << "a stored bill keeps its kind";
    ASSERT_EQ(form.Grid->dataModel()->rowCount(), 1);
    EXPECT_EQ(form.Grid->dataModel()->columnOf("AMT_CLS"), -1);
    EXPECT_TRUE(form.windowTitle().endsWith("Customer one"));
    // Formatted with the dialog's own mask, so the check does not depend on the number of
    // decimals.
    EXPECT_EQ(form.Amount2->text(), FormatNumber(D("40"), logic.displayMask()));
    // Confirming without a change must leave the 40 in the head as it was.
    form.OKBtnClick();
    EXPECT_EQ(form.ModalResult, mrOK);
    EXPECT_EQ(head.asDecimal("AMTN_IRP"), D("40"));
}

TEST_F(AdvanceOffsetDialogs, OffsetDialogAsksBeforeLeavingForASourceBill) {
    // The open item is of side 2 while the bill is a receipt of side 1, since an offset sets one
    // side against the other.
    addItem("2", "P1", "K1", "100");
    newHead("1", "RT001");
    OffsetWriteOff logic(ctx());
    logic.setup("1", "", head, true, false, D("100"), false);
    TQenAA1Form form(logic, nullptr);
    form.prepare();
    EXPECT_EQ(form.Cus->text(), "Customer one");
    MMemTable list;
    // Ticks in this separate table mean nothing to the logic until takeCandidates() hands them
    // over. Only then is there a choice the dialog could lose.
    logic.fillCandidates(list);
    tickAll(list);
    logic.takeCandidates(list);
    // The answer has to be waiting before the double click, because the question is asked inside
    // that call.
    prompt.answers = {mrNo};
    form.GridDblClick(0);
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(form.ModalResult, mrCancel);
    EXPECT_TRUE(head.value("AMTN_ARP").isNull()) << "No keeps nothing";
}

TEST_F(AdvanceOffsetDialogs, ColumnPickerTakesDragAndDropAndItsKeys) {
    // The first list given to fill() is the shown one, the second the hidden one. The number at
    // the front of each caption gives the order in which the hidden list sorts.
    TQenAA21Form picker(ctx(), nullptr);
    picker.fill({{"01.No", "IRP_NO"}, {"02.Line", "ITM"}, {"05.Free", "AMTN_MAX"}, {"06.Amount", "AMTN_CLS"}},
                {{"03.Party", "CUS_NO"}, {"10.Remark", "REM"}});
    picker.show();
    // Used to aim at rows: n * row + 2 is a point just inside row n. The lower bound of 1 keeps
    // the points apart if the size hint is not positive.
    const int row = std::max(1, picker.DstList->sizeHintForRow(0));

    // A hidden entry dropped on the shown list is appended there.
    EXPECT_TRUE(drop(picker.SrcList, 0, picker.DstList, {5, 2}));
    EXPECT_EQ(fields(picker.DstList), (QStringList{"IRP_NO", "ITM", "AMTN_MAX", "AMTN_CLS", "CUS_NO"}));
    // Within the shown list an entry moves to the row under the mouse, not onto itself.
    EXPECT_FALSE(drop(picker.DstList, 4, picker.DstList, {5, 4 * row + 2}));
    EXPECT_TRUE(drop(picker.DstList, 4, picker.DstList, {5, row + 2}));
    EXPECT_EQ(fields(picker.DstList), (QStringList{"IRP_NO", "CUS_NO", "ITM", "AMTN_MAX", "AMTN_CLS"}));
    // Far below the last entry, so the target is cut back to the last row.
    EXPECT_TRUE(drop(picker.DstList, 1, picker.DstList, {5, 40 * row}));
    EXPECT_EQ(fields(picker.DstList), (QStringList{"IRP_NO", "ITM", "AMTN_MAX", "AMTN_CLS", "CUS_NO"})) << "at most the last row";
    // The hidden list takes entries of the shown one only; a locked column dragged there is hidden.
    EXPECT_FALSE(drop(picker.SrcList, 0, picker.SrcList, {5, 2}));
    EXPECT_TRUE(drop(picker.DstList, 0, picker.SrcList, {5, 2}));
    // "01.No" sorts before "10.Remark", although it was added later.
    EXPECT_EQ(fields(picker.SrcList), (QStringList{"IRP_NO", "REM"})) << "kept sorted";

    // Space moves the selected entries of a list that has any; a locked one stays.
    picker.DstList->setFocus();
    selectOnly(picker.DstList, "CUS_NO");
    key(picker.DstList, Qt::Key_Space);
    EXPECT_TRUE(fields(picker.SrcList).contains("CUS_NO"));
    // AMTN_CLS is locked against Space. IRP_NO, dragged out above, shows that the lock does not
    // hold for dragging.
    selectOnly(picker.DstList, "AMTN_CLS");
    key(picker.DstList, Qt::Key_Space);
    EXPECT_TRUE(fields(picker.DstList).contains("AMTN_CLS"));
    selectOnly(picker.SrcList, "REM");
    key(picker.SrcList, Qt::Key_Space);
    EXPECT_EQ(fields(picker.DstList).last(), "REM");

    // Left and Right go on to the next control; F8 closes with OK, Esc with Cancel.
    QApplication::setActiveWindow(&picker);
    // Qt gives the focus only to widgets of the active window, so the picker had to be made active
    // first.
    picker.SrcList->setFocus();
    ASSERT_TRUE(picker.SrcList->hasFocus());
    key(picker.SrcList, Qt::Key_Right);
    EXPECT_TRUE(picker.DstList->hasFocus()) << "forward from the hidden list";
    key(picker.DstList, Qt::Key_Left);
    EXPECT_TRUE(picker.SrcList->hasFocus()) << "backward from the shown list";
    key(picker.DstList, Qt::Key_F8);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    // F8 closed the picker, so it is opened again for Esc. The result is still Accepted at this
    // point, so Rejected can only come from the key.
    picker.show();
    key(picker.SrcList, Qt::Key_Escape);
    EXPECT_EQ(picker.result(), QDialog::Rejected);
}

TEST_F(AdvanceOffsetDialogs, F5OpensTheColumnPickerWhoseMovesCountAfterCancel) {
    newHead("1", "RT001");
    AdvanceWriteOff logic(ctx());
    logic.setup("1", "", head, true, false, D("60"), false);
    TQenAA2Form form(logic, nullptr);
    form.prepare();
    // Makes sure that ITM is shown at first; otherwise its absence at the end would prove nothing.
    ASSERT_GE(form.Grid->dataModel()->columnOf("ITM"), 0);
    // F5 below does not return until the picker is closed, so its handling is queued beforehand
    // and runs in the picker's own event loop. The captured locals are still alive then.
    QTimer::singleShot(0, [&] {
        auto* picker = form.findChild<TQenAA21Form*>();
        ASSERT_NE(picker, nullptr);
        picker->ExAllBtnClick();
        // Excluding all leaves the three locked columns, and with nothing more to hide the button
        // is disabled.
        EXPECT_EQ(fields(picker->DstList), (QStringList{"IRP_NO", "AMTN_MAX", "AMTN_CLS"}));
        EXPECT_FALSE(picker->ExcludeBtn->isEnabled());
        key(picker->DstList, Qt::Key_Escape);
    });
    key(&form, Qt::Key_F5);
    // The picker was left with Esc, yet ITM is gone: moves take effect at once and Cancel does not
    // undo them. The box below likewise lists just the three columns still shown.
    EXPECT_EQ(form.Grid->dataModel()->columnOf("ITM"), -1);
    EXPECT_EQ(form.DxField_Box->count(), 3);
}
