/*
 * Moves columns between a hidden list, kept sorted by text, and a shown list, whose order is the
 * column order. Buttons act on the selected rows, while a drag goes through press, acceptsDrag and
 * drop. Each move between the lists is reported through applyColumn, if set, so the display can
 * follow. Selections and the drag source are plain row indexes, so they are reset once rows have
 * moved.
 */
#include "receipts/ColumnPicker.h"

#include <algorithm>

namespace qen {

namespace {
// Removing from the highest index down keeps the remaining indexes valid, since taking a row
// shifts only those after it.
QList<int> descending(const QSet<int>& s) {
    QList<int> l(s.begin(), s.end());
    std::sort(l.begin(), l.end(), std::greater<int>());
    return l;
}
int first(const QSet<int>& s) { return s.isEmpty() ? -1 : *std::min_element(s.begin(), s.end()); }
}  // namespace

void ColumnPicker::setLists(const QList<PickerEntry>& hidden, const QList<PickerEntry>& shown) {
    hidden_.clear();
    for (const PickerEntry& e : hidden) insertSorted(e);
    shown_ = shown;
    hiddenSel_.clear();
    shownSel_.clear();
    dragIndex_ = -1;
}

// IRP_NO is locked in both modes; the mode decides which pair of amount columns joins it.
bool ColumnPicker::isLocked(const QString& field) const {
    const QString f = field.trimmed().toUpper();
    if (f == u"IRP_NO") return true;
    return lockedColumnsMode ? (f == u"AMT_MAX" || f == u"AMT_CLS") : (f == u"AMTN_MAX" || f == u"AMTN_CLS");
}

void ColumnPicker::setSelection(Side side, const QSet<int>& rows) {
    QSet<int>& sel = side == Hidden ? hiddenSel_ : shownSel_;
    const int n = int(list(side).size());
    sel.clear();
    for (int r : rows)
        if (r >= 0 && r < n) sel.insert(r);
}

// Relies on hidden_ being sorted already; an entry with an equal text goes after the existing
// ones.
int ColumnPicker::insertSorted(const PickerEntry& e) {
    const auto at = std::upper_bound(hidden_.begin(), hidden_.end(), e,
                                     [](const PickerEntry& a, const PickerEntry& b) { return a.text < b.text; });
    const int i = int(at - hidden_.begin());
    hidden_.insert(i, e);
    return i;
}

void ColumnPicker::moveToShown(int hiddenIndex) {
    const PickerEntry e = hidden_.takeAt(hiddenIndex);
    shown_.append(e);
    if (applyColumn) applyColumn(e.field, true, int(shown_.size()) - 1);
}

void ColumnPicker::moveToHidden(int shownIndex) {
    const PickerEntry e = shown_.takeAt(shownIndex);
    insertSorted(e);
    if (applyColumn) applyColumn(e.field, false, -1);
}

void ColumnPicker::afterMove(Side from, int firstSelected) {
    hiddenSel_.clear();
    shownSel_.clear();
    focus_ = from;
    const int n = int(list(from).size());
    if (n == 0) return;
    // Selects the row that took the place of the first one moved, or the last row: with
    // firstSelected 4 and three rows left, row 2.
    const int row = firstSelected < 0 ? 0 : std::min(firstSelected, n - 1);
    (from == Hidden ? hiddenSel_ : shownSel_).insert(row);
}

void ColumnPicker::include() {
    const int top = first(hiddenSel_);
    // Rows are appended in this descending order, so selecting 1 and 3 puts 3 before 1 in the
    // shown list.
    for (int i : descending(hiddenSel_)) moveToShown(i);
    afterMove(Hidden, top);
}

void ColumnPicker::includeAll() {
    while (!hidden_.isEmpty()) moveToShown(0);
    afterMove(Hidden, -1);
}

void ColumnPicker::exclude() {
    const QList<int> rows = descending(shownSel_);
    for (int i : rows) {
        // One locked row in the selection stops the whole move; the selection then passes from
        // that row to the next one, if there is one.
        if (!isLocked(shown_.at(i).field)) continue;
        shownSel_.remove(i);
        if (i + 1 < shown_.size()) shownSel_.insert(i + 1);
        return;
    }
    const int top = first(shownSel_);
    for (int i : rows) moveToHidden(i);
    afterMove(Shown, top);
}

void ColumnPicker::excludeAll() {
    for (int i = int(shown_.size()) - 1; i >= 0; --i)
        if (!isLocked(shown_.at(i).field)) moveToHidden(i);
    afterMove(Shown, -1);
}

void ColumnPicker::press(Side side, int index) {
    dragSide_ = side;
    // An index outside the list stores -1, which acceptsDrag refuses.
    dragIndex_ = index >= 0 && index < list(side).size() ? index : -1;
}

bool ColumnPicker::acceptsDrag(Side target, int indexAtPointer) const {
    if (dragIndex_ < 0) return false;
    // Within the shown list a row may go anywhere but onto itself; the hidden list takes only
    // shown rows, as its order is fixed by the sort.
    if (target == Shown) return dragSide_ == Hidden || indexAtPointer != dragIndex_;
    return dragSide_ == Shown;
}

void ColumnPicker::applyShownFrom(int index) {
    if (!applyColumn) return;
    for (int i = index; i < shown_.size(); ++i) applyColumn(shown_.at(i).field, true, i);
}

void ColumnPicker::drop(Side target, int indexAtPointer) {
    if (!acceptsDrag(target, indexAtPointer)) return;
    const int from = dragIndex_;
    dragIndex_ = -1;
    if (target == Shown && dragSide_ == Hidden) {
        moveToShown(from);
    } else if (target == Shown) {
        const int last = int(shown_.size()) - 1;
        // Dropping outside the rows means the last position.
        const int to = indexAtPointer < 0 || indexAtPointer > last ? last : indexAtPointer;
        shown_.move(from, to);
        // Positions change from the smaller index on, so moving 4 to 1 reapplies every column from
        // 1.
        applyShownFrom(std::min(from, to));
    } else {
        moveToHidden(from);
    }
    hiddenSel_.clear();
    shownSel_.clear();
}

}  // namespace qen
