#pragma once
// The column picker of the advance dialog's grid without widgets: the hidden columns (kept
// sorted by text) and the shown ones in column order, multi-selection in each, the moves and the
// drag and drop between them. Three columns stay shown: IRP_NO and the maximum and written-off
// amounts of the mode. Every move changes the columns at once through applyColumn (shown or
// hidden, and the column's place among the shown ones), so closing with Cancel keeps them too.

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace qen {

struct PickerEntry {
    QString text;   // "07.Label": the column's 1-based place in the table's fields and its label
    QString field;  // the field it stands for
    bool operator==(const PickerEntry&) const = default;
};

class ColumnPicker {
public:
    enum Side { Hidden, Shown };

    // Fills both lists (the hidden one is sorted); nothing selected.
    void setLists(const QList<PickerEntry>& hidden, const QList<PickerEntry>& shown);
    // True: bill-currency mode, the locked columns are IRP_NO, AMT_MAX and AMT_CLS; false:
    // IRP_NO, AMTN_MAX and AMTN_CLS.
    bool lockedColumnsMode = false;
    bool isLocked(const QString& field) const;

    // A column is shown at `index` among the shown columns, or hidden (index -1).
    std::function<void(const QString& field, bool visible, int index)> applyColumn;

    const QList<PickerEntry>& list(Side side) const { return side == Hidden ? hidden_ : shown_; }
    const QSet<int>& selection(Side side) const { return side == Hidden ? hiddenSel_ : shownSel_; }
    void setSelection(Side side, const QSet<int>& rows);
    Side focus() const { return focus_; }

    bool includeEnabled() const { return !hidden_.isEmpty(); }  // include and include all
    bool excludeEnabled() const { return shown_.size() != 3; }  // exclude and exclude all

    void include();
    void includeAll();
    // Refused (nothing moved) when a locked column is selected: that one is deselected and the
    // entry below it selected.
    void exclude();
    void excludeAll();

    // Left press on an entry: a drag of it starts.
    void press(Side side, int index);
    // Whether `target` takes the drag, the pointer over entry `indexAtPointer` (-1 none).
    bool acceptsDrag(Side target, int indexAtPointer) const;
    // The drag dropped on `target` at row `indexAtPointer` (past the end: the last row).
    void drop(Side target, int indexAtPointer);

private:
    void moveToShown(int hiddenIndex);
    void moveToHidden(int shownIndex);
    void afterMove(Side from, int firstSelected);
    int insertSorted(const PickerEntry& e);
    void applyShownFrom(int index);
    QList<PickerEntry> hidden_, shown_;
    QSet<int> hiddenSel_, shownSel_;
    Side focus_ = Hidden;
    Side dragSide_ = Hidden;
    int dragIndex_ = -1;
};

}  // namespace qen
