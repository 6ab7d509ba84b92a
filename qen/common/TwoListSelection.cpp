/*
 * Keeps two lists of entries and moves entries between them one at a time, all at once or by drag
 * and drop. Each list has a selected index, -1 for none, which is corrected after a move. A drag
 * runs from press() through acceptsDrag() to drop(), and moveAt() does the single moves.
 */
#include "common/TwoListSelection.h"

#include <algorithm>

#include "Language.h"
#include "Prompt.h"

namespace qen {

namespace {
TwoListSelection::Side other(TwoListSelection::Side s) {
    return s == TwoListSelection::Available ? TwoListSelection::Chosen : TwoListSelection::Available;
}
}  // namespace

void TwoListSelection::tell(int number) const {
    MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), number), MsgDlgType::Information, mbOK);
}

void TwoListSelection::setLists(const QList<ListEntry>& available, const QList<ListEntry>& chosen) {
    available_ = available;
    chosen_ = chosen;
    availableSel_ = chosenSel_ = -1;
    dragIndex_ = -1;
}

void TwoListSelection::select(Side side, int index) {
    sel(side) = index >= 0 && index < list(side).size() ? index : -1;
}

void TwoListSelection::setItem(Side side, int index) {
    const int n = int(list(side).size());
    // The empty case is split off because std::clamp needs a low bound no greater than the high
    // one, and n - 1 would be -1.
    sel(side) = n == 0 ? -1 : std::clamp(index, 0, n - 1);
}

// Takes the entry out of its list, keeping the selection on the entry it was on.
void TwoListSelection::moveAt(Side from, int index) {
    QList<ListEntry>& src = list(from);
    list(other(from)).append(src.takeAt(index));
    // Entries behind the removed one slide up: with 3 selected and entry 1 taken out, the
    // selection becomes 2.
    int& s = sel(from);
    if (s == index)
        s = -1;
    else if (s > index)
        --s;
}

void TwoListSelection::moveSelected(Side from) {
    if (sel(from) >= 0) moveAt(from, sel(from));
}

void TwoListSelection::include() {
    const int a = availableSel_;
    moveSelected(Available);
    // moveAt() has cleared the selection, so the old index is put back: with 2 selected out of 3
    // entries, 2 remain and the clamp gives 1.
    setItem(Available, a);
}

void TwoListSelection::exclude() {
    const int a = chosenSel_;
    moveSelected(Chosen);
    setItem(Chosen, a);
}

bool TwoListSelection::includeAll() {
    if (available_.size() + chosen_.size() >= kMoveAllLimit) {
        tell(19001);
        return false;
    }
    chosen_ += available_;
    available_.clear();
    setItem(Available, 0);
    return true;
}

void TwoListSelection::excludeAll() {
    available_ += chosen_;
    chosen_.clear();
    setItem(Chosen, 0);
}

bool TwoListSelection::press(Side side, int index) {
    dragSide_ = side;
    dragIndex_ = index >= 0 && index < list(side).size() ? index : -1;
    return dragIndex_ >= 0;
}

bool TwoListSelection::acceptsDrag(Side target, int indexAtPointer) const {
    if (dragIndex_ < 0) return false;
    if (target == Chosen) return dragSide_ == Available;
    return dragSide_ == Chosen || indexAtPointer == dragIndex_;
}

bool TwoListSelection::drop(Side target, int indexAtPointer) {
    if (!acceptsDrag(target, indexAtPointer) || dragSide_ == target) return false;
    if (target == Chosen && chosen_.size() >= kDropLimit) {
        tell(10100);
        return false;
    }
    // The list may have shrunk since the press, for instance through include(), and takeAt() needs
    // an index inside it.
    if (dragIndex_ >= list(dragSide_).size()) return false;
    moveAt(dragSide_, dragIndex_);
    dragIndex_ = -1;
    return true;
}

}  // namespace qen
