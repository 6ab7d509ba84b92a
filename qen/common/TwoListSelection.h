#pragma once
// The two-list selection dialog without widgets: the available and the chosen entries, the
// selected entry of each list, the drag in progress, and the moves with their limits. A window
// shows the two lists and calls these on its buttons, keys and drops.

#include <QList>
#include <QString>
#include <QVariant>

#include "common/ConditionLists.h"

namespace qen {

// A list entry: its text and the object attached to it, which every move carries along.
struct ListEntry {
    QString text;
    QVariant object;
    bool operator==(const ListEntry&) const = default;
};

class TwoListSelection {
public:
    // "All" is refused when both lists together hold this many; a drop onto the chosen list
    // when it already holds this many. A single include has no limit.
    static constexpr int kMoveAllLimit = ItemSelection::kMoveAllLimit;
    static constexpr int kDropLimit = ItemSelection::kDropLimit;

    enum Side { Available, Chosen };

    // Messages in the language of `ctx`'s company.
    explicit TwoListSelection(const CompanyContext& ctx) : ctx_(ctx) {}

    QList<ListEntry>& list(Side side) { return side == Available ? available_ : chosen_; }
    const QList<ListEntry>& list(Side side) const { return side == Available ? available_ : chosen_; }
    // Replaces both lists; nothing selected, no drag.
    void setLists(const QList<ListEntry>& available, const QList<ListEntry>& chosen);

    // The selected entry of a list, -1 for none; select() takes -1 or an index of the list.
    int selected(Side side) const { return side == Available ? availableSel_ : chosenSel_; }
    void select(Side side, int index);

    bool includeEnabled() const { return !available_.isEmpty(); }  // include and "all"
    bool excludeEnabled() const { return !chosen_.isEmpty(); }

    // The selected entry moves to the end of the other list; the list it left then selects the
    // same place (the first entry when none was selected, the last when beyond it).
    void include();
    void exclude();
    // Every available entry, in order, after the chosen ones; false (after COMMON 19001) when
    // both lists together hold kMoveAllLimit or more.
    bool includeAll();
    void excludeAll();

    // A left press on a list at an entry (-1: on no entry). True when a drag may start from it.
    bool press(Side side, int index);
    int dragIndex() const { return dragIndex_; }
    Side dragSide() const { return dragSide_; }
    // Whether the list `target` accepts the drag begun by the last press, with the pointer
    // over the entry `indexAtPointer` (-1: none). Within the available list only over the
    // dragged entry (and dropping there changes nothing); within the chosen list never.
    bool acceptsDrag(Side target, int indexAtPointer) const;
    // The dragged entry dropped on `target`: moves to its end. False when nothing moved; a drop
    // on a chosen list of kDropLimit or more entries is refused with COMMON 10100. The drop
    // selects nothing new.
    bool drop(Side target, int indexAtPointer);

private:
    void moveSelected(Side from);
    void moveAt(Side from, int index);
    void setItem(Side side, int index);
    int& sel(Side side) { return side == Available ? availableSel_ : chosenSel_; }
    void tell(int number) const;
    const CompanyContext& ctx_;
    QList<ListEntry> available_, chosen_;
    int availableSel_ = -1, chosenSel_ = -1;
    int dragIndex_ = -1;
    Side dragSide_ = Available;
};

}  // namespace qen
