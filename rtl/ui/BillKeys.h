#pragma once
// The keys of a bill window's tool bar, wherever the focus is in the window: a key of a visible,
// enabled button of the window (its shortcut, F2 ... F8, Esc) presses that button, also from a
// lines grid or a cell editor. Before a button acts, what is typed in the focused edit or cell is
// taken in, as if the focus had left it. Esc closes an open cell editor or drop-down and nothing
// else; with the bill being entered or changed, the Esc button asks before it throws the changes
// away (by key and by mouse).
//
//   new BillKeys(window);   // owned by the window

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace qen {

class CompanyContext;

class BillKeys : public QObject {
    Q_OBJECT
public:
    BillKeys(CompanyContext& ctx, QWidget* window);
    ~BillKeys() override;

    // Whether the bill shown has changes; by default: a head panel's or a grid's dataset of the
    // window in edit or insert state.
    std::function<bool()> hasChanges;
    // Shown while a grid of the window takes new lines.
    QPointer<QLabel> lineKeysHint;
    bool changed() const;

    // Takes in what is typed in the focused edit or cell of `window`; false when a cell's check
    // refused it (the cell keeps the focus).
    static bool commitPendingEdit(QWidget* window);

    // The button of the window a key presses; none when no visible, enabled one has it.
    QPushButton* buttonFor(const QKeyEvent& key) const;
    // Presses `button` as its key does: the pending edit is taken in, Esc asks first.
    void press(QPushButton* button);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool inWindow(QObject* o) const;
    bool mayDiscard();
    bool isCancel(QPushButton* button) const;
    void showLineKeys();
    CompanyContext& ctx_;
    QPointer<QWidget> window_;
};

}  // namespace qen
