// The advance grid's column picker and the candidate tick list.
#include <gtest/gtest.h>

#include <QStringList>

#include "Prompt.h"
#include "TestCompany.h"
#include "receipts/ColumnPicker.h"
#include "receipts/TickList.h"

using namespace qen;
using namespace qen::test;

namespace {

// The text starts with the place padded to two digits, so sorting by text also sorts by place:
// entry(4, "BIL_DD") gives "04.BIL_DD". Without the padding a place of 10 would come before 2.
PickerEntry entry(int place, const char* field) {
    return {QStringLiteral("%1.%2").arg(place, 2, 10, QLatin1Char('0')).arg(QLatin1String(field)),
            QString::fromLatin1(field)};
}

QStringList fields(const QList<PickerEntry>& l) {
    QStringList r;
    for (const PickerEntry& e : l) r << e.field;
    return r;
}

class ColumnPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Logs each call as field, state and index, for example "REM:shown:4". The tests compare
        // the whole log, so they see the order of the calls as well as their values.
        picker.applyColumn = [this](const QString& f, bool visible, int index) {
            applied << QStringLiteral("%1:%2:%3").arg(f).arg(visible ? "shown" : "hidden").arg(index);
        };
        // The hidden entries are passed out of order on purpose, to show that the picker sorts
        // them. Filling the lists makes no calls to applyColumn, as the logs compared below start
        // with the first move.
        picker.setLists({entry(9, "REM"), entry(4, "BIL_DD"), entry(7, "CUS_NO"), entry(5, "AMTN"), entry(8, "DEP")},
                        {entry(1, "IRP_NO"), entry(2, "AMTN_MAX"), entry(3, "AMTN_CLS"), entry(6, "BIL_NO")});
    }
    ColumnPicker picker;
    QStringList applied;
};

}  // namespace

// Entries are taken from the bottom of the selection upwards and appended to the shown list, so
// REM arrives before AMTN although it stands below it.
TEST_F(ColumnPickerTest, HiddenListSortedAndIncludeTakesTheSelectionBottomUp) {
    EXPECT_EQ(fields(picker.list(ColumnPicker::Hidden)), QStringList({"BIL_DD", "AMTN", "CUS_NO", "DEP", "REM"}));
    picker.setSelection(ColumnPicker::Hidden, {1, 4});  // entries 2 and 5
    picker.include();
    EXPECT_EQ(fields(picker.list(ColumnPicker::Shown)),
              QStringList({"IRP_NO", "AMTN_MAX", "AMTN_CLS", "BIL_NO", "REM", "AMTN"}));
    EXPECT_EQ(applied, QStringList({"REM:shown:4", "AMTN:shown:5"}));
    EXPECT_EQ(picker.focus(), ColumnPicker::Hidden);
    // BIL_DD, CUS_NO and DEP are left, so place 1 is now CUS_NO.
    EXPECT_EQ(picker.selection(ColumnPicker::Hidden), QSet<int>({1})) << "the first selected place again";

    // DEP, the last of three. Once it has moved, place 2 no longer exists and the selection falls
    // back to 1.
    picker.setSelection(ColumnPicker::Hidden, {2});
    picker.include();
    EXPECT_EQ(picker.selection(ColumnPicker::Hidden), QSet<int>({1})) << "the last entry once the list is shorter";
    picker.includeAll();
    EXPECT_TRUE(picker.list(ColumnPicker::Hidden).isEmpty());
    EXPECT_FALSE(picker.includeEnabled());
}

// Which amount columns are locked depends on lockedColumnsMode: AMTN_CLS is locked with false,
// AMT_MAX with true. IRP_NO is locked either way, and the name is compared without regard to case.
TEST_F(ColumnPickerTest, LockedColumnsStayShown) {
    for (const bool billCurrency : {false, true}) {
        SCOPED_TRACE(billCurrency);
        picker.lockedColumnsMode = billCurrency;
        EXPECT_EQ(picker.isLocked("AMTN_CLS"), !billCurrency);
        EXPECT_EQ(picker.isLocked("AMT_MAX"), billCurrency);
        EXPECT_TRUE(picker.isLocked("irp_no"));
    }
    picker.lockedColumnsMode = false;
    // IRP_NO and BIL_NO together. One locked column in the selection holds back the whole move,
    // including BIL_NO, which could go on its own.
    picker.setSelection(ColumnPicker::Shown, {0, 3});
    picker.exclude();
    EXPECT_EQ(picker.list(ColumnPicker::Shown).size(), 4) << "nothing moves while IRP_NO is selected";
    EXPECT_EQ(picker.selection(ColumnPicker::Shown), QSet<int>({1, 3})) << "IRP_NO deselected, the entry below selected";
    EXPECT_TRUE(applied.isEmpty());

    // Unlike exclude, this passes over the locked columns and moves the rest, here BIL_NO alone. A
    // hidden column is reported with index -1.
    picker.excludeAll();
    EXPECT_EQ(fields(picker.list(ColumnPicker::Shown)), QStringList({"IRP_NO", "AMTN_MAX", "AMTN_CLS"}));
    EXPECT_EQ(applied, QStringList({"BIL_NO:hidden:-1"}));
    EXPECT_FALSE(picker.excludeEnabled());
    // Its place is 6, so it comes after BIL_DD (4) and AMTN (5) and before CUS_NO (7).
    EXPECT_EQ(fields(picker.list(ColumnPicker::Hidden)).indexOf("BIL_NO"), 2) << "in text order among the hidden";

    // A drag to the hidden list does not ask about locks.
    picker.press(ColumnPicker::Shown, 0);
    EXPECT_TRUE(picker.acceptsDrag(ColumnPicker::Hidden, -1));
    // A target of -1 stands for no row. The hidden list keeps its own order, so a target row is
    // not needed there.
    picker.drop(ColumnPicker::Hidden, -1);
    EXPECT_EQ(fields(picker.list(ColumnPicker::Shown)), QStringList({"AMTN_MAX", "AMTN_CLS"}));
    EXPECT_EQ(applied.last(), "IRP_NO:hidden:-1");
    EXPECT_TRUE(picker.excludeEnabled());
}

// Within the shown list a drop sets the new place. From the hidden list it always appends, and the
// hidden list itself can't be reordered.
TEST_F(ColumnPickerTest, DragsMoveAndReorderColumns) {
    picker.press(ColumnPicker::Shown, 3);
    EXPECT_FALSE(picker.acceptsDrag(ColumnPicker::Shown, 3)) << "not onto itself";
    EXPECT_TRUE(picker.acceptsDrag(ColumnPicker::Shown, 1));
    picker.drop(ColumnPicker::Shown, 1);
    EXPECT_EQ(fields(picker.list(ColumnPicker::Shown)), QStringList({"IRP_NO", "BIL_NO", "AMTN_MAX", "AMTN_CLS"}));
    // BIL_NO moves up from 3 to 1 and pushes two columns down. Places 1 to 3 are reported, while
    // IRP_NO at 0 has not moved and is left out.
    EXPECT_EQ(applied, QStringList({"BIL_NO:shown:1", "AMTN_MAX:shown:2", "AMTN_CLS:shown:3"}));

    applied.clear();
    picker.press(ColumnPicker::Hidden, 0);
    EXPECT_FALSE(picker.acceptsDrag(ColumnPicker::Hidden, 2));
    // Dropped on row 0, yet BIL_DD goes to the end, index 4 after the four columns already shown.
    picker.drop(ColumnPicker::Shown, 0);
    EXPECT_EQ(fields(picker.list(ColumnPicker::Shown)).last(), "BIL_DD");
    EXPECT_EQ(applied, QStringList({"BIL_DD:shown:4"}));

    picker.press(ColumnPicker::Shown, 0);
    // A row past the end counts as the last place, so IRP_NO moves from first to last.
    picker.drop(ColumnPicker::Shown, 99);  // below the last row
    EXPECT_EQ(fields(picker.list(ColumnPicker::Shown)).last(), "IRP_NO");
}

namespace {
// Needs the company fixture because a TickList is built on its context; the column picker above
// does without one.
class TickListTest : public CompanyTest {};
}  // namespace

// The ticks are kept per row, so the order of clicking does not matter to the result. A confirm
// with nothing ticked is refused with one message and leaves the list usable.
TEST_F(TickListTest, TickedRowsInOrderAndNothingTickedStaysOpen) {
    MMemTable rows;
    for (const char* f : {"BIL_NO", "ARP_NO", "OTHER"}) {
        FieldDef d;
        d.name = f;
        rows.addField(d);
    }
    rows.open();
    for (const char* no : {"R1", "R2", "R3"}) {
        rows.append();
        rows.setValue("BIL_NO", no);
        rows.setValue("OTHER", "x");
        rows.post();
    }
    TickList list(ctx());
    list.fill(rows);
    ASSERT_EQ(list.table().recordCount(), 3);

    ScriptedPrompter prompts;
    EXPECT_FALSE(list.confirm());
    EXPECT_EQ(prompts.shown.size(), 1);

    // Ticked from the bottom up, but reported in row order as 0, 2. A second toggle of row 2 takes
    // its tick away again.
    list.toggle(2);
    list.toggle(0);
    EXPECT_EQ(list.tickedRows(), QList<int>({0, 2}));
    list.toggle(2);
    EXPECT_EQ(list.tickedRows(), QList<int>({0}));
    EXPECT_TRUE(list.confirm());

    list.setAll(true);
    EXPECT_EQ(list.tickedRows(), QList<int>({0, 1, 2}));
    // Ticking all rows walks through the table and must leave the cursor on the first row, not at
    // the end.
    EXPECT_EQ(list.table().recNo(), 0);
    list.setAll(false);
    EXPECT_TRUE(list.tickedRows().isEmpty());
    // Asked of the class and not of a list: the answer depends on the field name alone.
    EXPECT_TRUE(TickList::showsHint("BIL_NO"));
    EXPECT_FALSE(TickList::showsHint("ARP_NO"));
}
