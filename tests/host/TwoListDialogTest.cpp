// The two-list selection dialog: its moves and limits, and the window with its keys, mouse and
// drops, shown by SelectItemsDialog.
#include <QApplication>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "common/ConditionLists.h"
#include "Language.h"
#include "common/ui/PRD_DSCForm.h"
#include "Prompt.h"
#include "common/TwoListSelection.h"

using namespace qen;

namespace {

using Side = TwoListSelection::Side;
// Short names for the two sides keep the case tables below readable. In the loops a lower-case c
// is the current case, not the chosen side.
constexpr Side A = TwoListSelection::Available, C = TwoListSelection::Chosen;

// Entries "<prefix>0".. with the number as their object.
QList<ListEntry> entries(const QString& prefix, int n) {
    // The number is kept both in the text and in the object, so a test can tell after several
    // moves whether an entry still carries its own object: entries("a", 3) gives a0, a1, a2 with
    // the objects 0, 1, 2.
    QList<ListEntry> out;
    for (int i = 0; i < n; ++i) out << ListEntry{prefix + QString::number(i), i};
    return out;
}

QStringList texts(const QList<ListEntry>& list) {
    QStringList out;
    for (const ListEntry& e : list) out << e.text;
    return out;
}

// The same reading for the list on screen, so the window tests compare texts in row order just as
// the tests of the bare selection do.
QStringList texts(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

QString common(int n) { return LoadFormResourceStr("COMMON", n); }

// The company whose language the dialogs speak; no database is needed.
const CompanyContext company;

}  // namespace

// Each case builds "a" and "c" entries by count, selects one index on the side moved from (-1 for
// none) and makes a single move. With three available and index 2 selected, a2 leaves, two entries
// remain and the selection falls back to 1.
TEST(TwoListSelection, OneEntryMovesAndTheSelectionStaysInPlace) {
    struct Case {
        const char* name;
        int available, chosen;
        Side from;
        int selected;
        QStringList availableAfter, chosenAfter;
        int selectedAfter;  // in the list moved from
    } cases[] = {
        {"nothing selected: nothing moves, first selected", 3, 1, A, -1, {"a0", "a1", "a2"}, {"c0"}, 0},
        {"the next entry moves up into place", 3, 1, A, 1, {"a0", "a2"}, {"c0", "a1"}, 1},
        {"the last entry: the new last is selected", 3, 1, A, 2, {"a0", "a1"}, {"c0", "a2"}, 1},
        {"the only entry: nothing left to select", 1, 0, A, 0, {}, {"a0"}, -1},
        {"empty list", 0, 2, A, -1, {}, {"c0", "c1"}, -1},
        {"exclude with nothing selected", 1, 2, C, -1, {"a0"}, {"c0", "c1"}, 0},
        {"exclude appends at the end", 1, 2, C, 0, {"a0", "c0"}, {"c1"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoListSelection s(company);
        s.setLists(entries("a", c.available), entries("c", c.chosen));
        s.select(c.from, c.selected);
        c.from == A ? s.include() : s.exclude();
        EXPECT_EQ(texts(s.list(A)), c.availableAfter);
        EXPECT_EQ(texts(s.list(C)), c.chosenAfter);
        EXPECT_EQ(s.selected(c.from), c.selectedAfter);
        // The buttons follow whether their list has entries, not whether one is selected: in the
        // first case nothing is selected and nothing moves, yet including stays enabled.
        EXPECT_EQ(s.includeEnabled(), !c.availableAfter.isEmpty());
        EXPECT_EQ(s.excludeEnabled(), !c.chosenAfter.isEmpty());
    }
}

TEST(TwoListSelection, LimitsDifferByPath) {
    struct Case {
        int available, chosen;
        // The two counts together must stay below 100: 59+40 = 99 moves, 60+40 = 100 does not. The
        // sum decides even when there is nothing to move, so 0+100 is refused as well.
        bool allMoves;
    } all[] = {{60, 40, false}, {59, 40, true}, {0, 100, false}, {99, 0, true}, {100, 0, false}};
    for (const Case& c : all) {
        SCOPED_TRACE(QString("%1+%2").arg(c.available).arg(c.chosen).toStdString());
        // A prompter made anew for each case holds only that case's messages, so an earlier
        // refusal cannot satisfy the check.
        ScriptedPrompter prompts;
        TwoListSelection s(company);
        s.setLists(entries("a", c.available), entries("c", c.chosen));
        EXPECT_EQ(s.includeAll(), c.allMoves);
        if (c.allMoves) {
            EXPECT_TRUE(s.list(A).isEmpty());
            // The chosen entries keep their places and the available ones follow in order. Whole
            // entries are compared here, not just their texts.
            EXPECT_EQ(s.list(C), entries("c", c.chosen) + entries("a", c.available));
            EXPECT_TRUE(prompts.shown.isEmpty());
        } else {
            EXPECT_EQ(s.list(A), entries("a", c.available));
            EXPECT_EQ(s.list(C), entries("c", c.chosen));
            EXPECT_EQ(prompts.shown, QStringList{common(19001)});
        }
    }

    // A drop needs fewer than kDropLimit chosen entries beforehand; at exactly the limit it is
    // refused with a message and both lists keep their size.
    for (int chosen : {29, 30, 31}) {
        SCOPED_TRACE(chosen);
        ScriptedPrompter prompts;
        TwoListSelection s(company);
        s.setLists(entries("a", 2), entries("c", chosen));
        ASSERT_TRUE(s.press(A, 1));
        const bool dropped = s.drop(C, -1);
        EXPECT_EQ(dropped, chosen < TwoListSelection::kDropLimit);
        EXPECT_EQ(s.list(C).size(), dropped ? chosen + 1 : chosen);
        EXPECT_EQ(prompts.shown, dropped ? QStringList{} : QStringList{common(10100)});
        // Index 0 is a0 on both paths: an accepted drop took a1 away, and a refused one left both
        // entries. So the include must append a0 whatever the drop did.
        s.select(A, 0);
        s.include();  // a single include has no limit
        EXPECT_EQ(s.list(C).last().text, "a0");
    }

    TwoListSelection s(company);
    s.setLists(entries("a", 2), entries("c", 150));
    // This leaves 152 entries on the available side, well above the total at which includeAll
    // refuses.
    s.excludeAll();  // no limit, after the available ones in order
    EXPECT_EQ(s.list(A), entries("a", 2) + entries("c", 150));
    EXPECT_TRUE(s.list(C).isEmpty());
    EXPECT_EQ(s.selected(C), -1);
}

TEST(TwoListSelection, WhichDragsAreAccepted) {
    struct Case {
        const char* name;
        Side pressed;
        int pressIndex;
        Side target;
        int pointer;
        bool accepted, moves;
    } cases[] = {
        {"available to chosen", A, 1, C, -1, true, true},
        {"chosen to available", C, 0, A, 2, true, true},
        {"within the chosen list", C, 0, C, 0, false, false},
        {"within the available list, on the dragged entry", A, 1, A, 1, true, false},
        {"within the available list, elsewhere", A, 1, A, 0, false, false},
        {"a press on no entry starts no drag", A, -1, C, -1, false, false},
        {"a press beyond the last entry", A, 3, C, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoListSelection s(company);
        s.setLists(entries("a", 3), entries("c", 2));
        // A press reports whether it hit an entry. The available list has three, so index 3 is the
        // first one past its end; the presses on the chosen list use index 0, which fits both
        // lists.
        EXPECT_EQ(s.press(c.pressed, c.pressIndex), c.pressIndex >= 0 && c.pressIndex < 3);
        // Accepting a drag and moving an entry are separate answers: an available entry held over
        // itself is accepted, but dropping it there changes nothing.
        EXPECT_EQ(s.acceptsDrag(c.target, c.pointer), c.accepted);
        EXPECT_EQ(s.drop(c.target, c.pointer), c.moves);
        EXPECT_EQ(s.list(A).size() + s.list(C).size(), 5);
        // A move shifts one entry between the starting 3 and 2: the available list ends with 4
        // when it is the target and with 2 when the chosen list is. Otherwise it keeps 3.
        EXPECT_EQ(s.list(A).size(), c.moves ? (c.target == A ? 4 : 2) : 3);
    }
}

TEST(TwoListSelection, EntriesKeepTheirObjectsAndADropSelectsNothingNew) {
    TwoListSelection s(company);
    s.setLists(entries("a", 4), entries("c", 2));
    s.select(A, 2);  // a2
    // The pressed entry is a0, not the selected a2. Once a0 has left, a2 sits at index 1, so the
    // selection has to move down with it; a selection left at index 2 would point to a3.
    s.press(A, 0);
    ASSERT_TRUE(s.drop(C, -1));
    EXPECT_EQ(s.list(A).at(s.selected(A)).text, "a2") << "the selection stays on its entry";
    EXPECT_EQ(s.selected(C), -1);
    s.select(C, 0);
    s.exclude();
    // Before this call the available side holds a1, a2, a3, c0 and the chosen side c1, a0.
    // Afterwards the chosen side is c1, a0, a1, a2, a3, c0, so the press on index 1 below picks up
    // a0.
    ASSERT_TRUE(s.includeAll());
    s.press(C, 1);
    s.drop(A, -1);
    s.excludeAll();
    ASSERT_EQ(s.list(A).size(), 6);
    for (const ListEntry& e : s.list(A)) EXPECT_EQ(e.object.toInt(), e.text.mid(1).toInt()) << e.text.toStdString();
}

// Shows the form without a modal loop, so a test can send keys, mouse and drag events and check
// the lists right after each one.
class TwoListDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.setLists(entries("a", 3), entries("c", 2));
        form.show();
    }
    // The point is in viewport coordinates, so events that use it must go to the list's viewport
    // and not to the list itself.
    QPoint at(QListWidget* l, int row) { return l->visualItemRect(l->item(row)).center(); }
    // A drag of the last press let go over a list at the point.
    bool dropOn(QListWidget* l, const QPoint& p) {
        // The events are sent directly, without a real drag. What moves is the entry of the last
        // press, not the one the data names: the data is "0" even when a test drags row 2. The
        // result tells whether the list accepted the drag, not whether an entry moved.
        QMimeData mime;
        mime.setData(TPRD_DSCForm::dragFormat(), "0");
        QDragEnterEvent enter(p, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(l->viewport(), &enter);
        QDragMoveEvent move(p, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(l->viewport(), &move);
        // A list that refuses the move gets a leave event instead of a drop, as it would in a real
        // drag.
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(l->viewport(), &leave);
            return false;
        }
        QDropEvent drop(QPointF(p), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(l->viewport(), &drop);
        return true;
    }
    CompanyContext ctx;
    // Built from ctx, which is therefore declared first: members are constructed in the order of
    // declaration and destroyed in reverse.
    TPRD_DSCForm form{ctx};
};

TEST_F(TwoListDialogTest, ShowsNothingSelectedAndTheButtonsByTheLists) {
    EXPECT_TRUE(form.SrcList->selectedItems().isEmpty());
    EXPECT_TRUE(form.DstList->selectedItems().isEmpty());
    EXPECT_EQ(form.F8Btn->text(), common(10002));
    EXPECT_EQ(form.ESCBtn->text(), common(10003));
    for (QToolButton* b : {form.IncludeBtn, form.IncAllBtn, form.ExcludeBtn, form.ExcAllBtn}) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << "Tab skips the move buttons";
    }
    form.SrcList->setCurrentRow(2);
    form.IncAllBtn->click();
    EXPECT_EQ(texts(form.DstList), (QStringList{"c0", "c1", "a0", "a1", "a2"}));
    EXPECT_FALSE(form.IncludeBtn->isEnabled());
    EXPECT_FALSE(form.IncAllBtn->isEnabled());
    form.ExcAllBtn->click();
    EXPECT_EQ(texts(form.SrcList), (QStringList{"c0", "c1", "a0", "a1", "a2"}));
    EXPECT_FALSE(form.ExcludeBtn->isEnabled());
    // Row 4 is a2 after the trip through both lists, so its object must still be 2.
    EXPECT_EQ(form.SrcList->item(4)->data(Qt::UserRole).toInt(), 2) << "objects travel with the entries";
}

TEST_F(TwoListDialogTest, EnterDoubleClickAndArrowsInTheLists) {
    form.SrcList->setCurrentRow(1);
    QTest::keyClick(form.SrcList, Qt::Key_Return);
    EXPECT_EQ(texts(form.DstList), (QStringList{"c0", "c1", "a1"}));
    EXPECT_EQ(form.SrcList->currentRow(), 1);
    EXPECT_TRUE(form.SrcList->item(1)->isSelected()) << "a2 moved up into place";

    QTest::mouseDClick(form.DstList->viewport(), Qt::LeftButton, {}, at(form.DstList, 0));
    EXPECT_EQ(texts(form.SrcList), (QStringList{"a0", "a2", "c0"}));
    EXPECT_EQ(texts(form.DstList), (QStringList{"c1", "a1"}));

    form.SrcList->setFocus();
    QTest::keyClick(form.SrcList, Qt::Key_Right);
    // The form's focusWidget() names the child that last took the focus within the form, so the
    // check does not depend on the window being active.
    EXPECT_EQ(form.focusWidget(), form.DstList);
    QTest::keyClick(form.DstList, Qt::Key_Left);
    EXPECT_EQ(form.focusWidget(), form.SrcList);
}

TEST_F(TwoListDialogTest, DropsOnAFullChosenListAreRefusedButEnterStillAdds) {
    ScriptedPrompter prompts;
    form.setLists(entries("a", 3), entries("c", 30));
    QTest::mousePress(form.SrcList->viewport(), Qt::LeftButton, {}, at(form.SrcList, 0));
    QTest::mouseRelease(form.SrcList->viewport(), Qt::LeftButton, {}, at(form.SrcList, 0));
    // The release does not clear the remembered press, so the drop below still has an entry to
    // work on.
    EXPECT_EQ(form.selection().dragIndex(), 0);
    // The drag over the full list is accepted; the limit only shows at the drop, which raises the
    // message and leaves both lists as they were.
    EXPECT_TRUE(dropOn(form.DstList, QPoint(5, 5)));
    EXPECT_EQ(prompts.shown, QStringList{common(10100)});
    EXPECT_EQ(form.DstList->count(), 30);
    EXPECT_EQ(form.SrcList->count(), 3);

    // Row 0 is still selected from the mouse press, so Enter moves a0. This path has no drop
    // limit, and the list grows from 30 to 31.
    QTest::keyClick(form.SrcList, Qt::Key_Enter);
    EXPECT_EQ(form.DstList->count(), 31);
    EXPECT_EQ(form.DstList->item(30)->text(), "a0");
}

TEST_F(TwoListDialogTest, DragsBetweenAndWithinTheLists) {
    // One press on a2 serves the next three drops: neither the refused drag nor the drop on itself
    // may forget the dragged entry, or the last one would move nothing.
    QTest::mousePress(form.SrcList->viewport(), Qt::LeftButton, {}, at(form.SrcList, 2));
    EXPECT_FALSE(dropOn(form.SrcList, at(form.SrcList, 0)));
    EXPECT_TRUE(dropOn(form.SrcList, at(form.SrcList, 2)));
    EXPECT_EQ(texts(form.SrcList), (QStringList{"a0", "a1", "a2"})) << "dropped on itself: nothing changes";
    EXPECT_TRUE(dropOn(form.DstList, QPoint(5, 5)));
    EXPECT_EQ(texts(form.DstList), (QStringList{"c0", "c1", "a2"}));

    QTest::mousePress(form.DstList->viewport(), Qt::LeftButton, {}, at(form.DstList, 0));
    EXPECT_FALSE(dropOn(form.DstList, at(form.DstList, 1))) << "never within the chosen list";
    EXPECT_TRUE(dropOn(form.SrcList, QPoint(5, 5)));
    EXPECT_EQ(texts(form.SrcList), (QStringList{"a0", "a1", "c0"}));

    // A point near the bottom edge, below the three rows. The assertion makes sure that no entry
    // lies there, as otherwise the press would start a drag.
    const QPoint below(5, form.SrcList->viewport()->height() - 3);
    ASSERT_FALSE(form.SrcList->itemAt(below));
    QTest::mousePress(form.SrcList->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(form.selection().dragIndex(), -1);
    EXPECT_FALSE(dropOn(form.DstList, QPoint(5, 5))) << "a press on empty space starts no drag";
}

TEST_F(TwoListDialogTest, EscAndF8EndTheDialogFromAnyControl) {
    for (QWidget* w : std::initializer_list<QWidget*>{form.SrcList, form.DstList, form.F8Btn, form.ESCBtn, &form}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Reset before each key, so that the result of the key before cannot pass for this one.
        form.ModalResult = 0;
        QTest::keyClick(w, Qt::Key_F8);
        EXPECT_EQ(form.ModalResult, mrOK);
        form.ModalResult = 0;
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_EQ(form.ModalResult, mrCancel);
    }
}

TEST(TwoListDialog, SelectItemsDialogTakesBothListsBackOnF8Only) {
    const QStringList available0{"A --- a", "B --- b", "IsNull --- none"}, selected0{"C --- c"};
    struct Case {
        Qt::Key key;
        bool confirmed;
        QStringList available, selected;
    } cases[] = {
        {Qt::Key_F8, true, {"A --- a", "IsNull --- none"}, {"C --- c", "B --- b"}},
        {Qt::Key_Escape, false, available0, selected0},
    };
    // Both cases include "B --- b" before the closing key. F8 hands the changed lists back; Esc
    // must leave the caller's lists as they were, although the move was already made in the
    // dialog.
    for (const Case& c : cases) {
        QStringList available = available0, selected = selected0;
        QString caption;
        // Queued before the call because SelectItemsDialog returns only once the dialog is closed;
        // the steps run from the event loop while it is open.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TPRD_DSCForm*>(QApplication::activeModalWidget());
            // When the active modal widget is not this dialog, the visible top-level windows are
            // searched for it.
            if (!form)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* f = qobject_cast<TPRD_DSCForm*>(w); f && f->isVisible()) form = f;
            if (!form) return ADD_FAILURE() << "the dialog is not shown";
            caption = form->windowTitle();
            form->SrcList->setCurrentRow(1);
            QTest::keyClick(form->SrcList, Qt::Key_Return);
            QTest::keyClick(form->DstList, c.key);
            // If the key gave no result, the dialog is cancelled here, so the call below can
            // return and the test fails instead of hanging.
            if (form->ModalResult == 0) form->setModalResult(mrCancel);
        });
        CompanyContext ctx;
        EXPECT_EQ(SelectItemsDialog(ctx, available, selected, 50), c.confirmed);
        EXPECT_EQ(caption, common(10150));
        EXPECT_EQ(available, c.available);
        EXPECT_EQ(selected, c.selected);
    }
}
