#pragma once
// The multi-code conditions of the report windows: building the two item lists of the selection
// dialog from a master table, the dialog's moves and limits without widgets, the way back from the
// chosen items to a code list, and splitting a code list for tests row by row.
//
// A display item is "CODE --- NAME"; the empty-code item is "IsNull --- " and a text. Code lists
// are codes joined by ";" (see ConditionBuilders.h) and are never cut.

#include <QString>
#include <QStringList>
#include <functional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "SqlDataSets.h"

namespace qen {

QString DisplayItem(const QString& code, const QString& name);
// The text before the first " --- "; empty for an entry without one.
QString DisplayItemCode(const QString& item);
// The empty-code item of a condition field: INVAH 10203 for CUR_ID, else INVAH 10200.
QString EmptyCodeItem(CompanyContext& ctx, const QString& fieldName);

// Fills Selected with the items of the dataset's rows whose code (field `fieldName`) is an item of
// the normalised code list, Available with the others; the empty-code item (none for CHK_STS)
// goes first to the side the IsNull item says. One item per code, codes that differ only in
// letter case counting as one; names by the context's language
// (2: ENG_NAME, else NAME_ENG, else NAME). Throws DataSetError when the dataset has no field `fieldName`.
void BuildConditionText(CompanyContext& ctx, const QString& codes, const QString& fieldName, QStringList& available,
                        QStringList& selected, DataSet& dataSet);
// The same over the rows whose `filterField` is "1" (bank accounts of BACC), one item per row,
// names from NAME; the empty-code item is always INVAH 10200 (none for CHK_STS).
void BuildConditionText2(CompanyContext& ctx, const QString& codes, const QString& fieldName,
                         const QString& filterField, QStringList& available, QStringList& selected,
                         DataSet& dataSet);
// Bare values of `fieldName`, row by row with duplicates: to Selected when it is one of the
// codes, else to Others, compared without regard to letter case ("a;A;b" holds two codes). The
// pieces of a list are trimmed; a text without ";" is one code, as it is. No empty-code item.
void PartitionByCodeList(const QString& codes, const QString& fieldName, QStringList& others,
                         QStringList& selected, DataSet& dataSet);

// Payment kinds 1..6 as items (QENBS / QENAE 10040 + kind); each item begins with its digit.
void BuildStatusConditionText(CompanyContext& ctx, const QString& codes, QStringList& available,
                              QStringList& selected);
// As above from QENAE; kinds 4 and 5 only when the company record's ShowExtras is not 0.
void BuildNoteStatusConditionText(CompanyContext& ctx, const QString& codes, QStringList& available,
                                  QStringList& selected);

// The state of the two-list selection dialog and its moves; a window binds its two list boxes to
// it. Moves append at the end of the other list and never reorder. Messages in the language of
// the company it was made for.
class ItemSelection {
public:
    static constexpr int kMoveAllLimit = 100;  // both lists together: "move all" is refused
    static constexpr int kDropLimit = 30;      // chosen entries: a drop onto them is refused

    explicit ItemSelection(CompanyContext& ctx) : ctx_(ctx) {}
    CompanyContext& ctx() const { return ctx_; }

    QString caption;
    QStringList available, selected;

    // Moves one entry (button, double-click, Enter: no limit). Returns the row to select next in
    // the list it left (-1 when that list is empty).
    int include(int index);
    int exclude(int index);
    // Refused with COMMON 19001 when both lists together hold kMoveAllLimit or more.
    bool includeAll();
    void excludeAll();
    // A dragged entry dropped on the other list; onto the chosen list refused with COMMON 10100
    // when it already holds kDropLimit or more.
    bool dropOnSelected(int index);
    bool dropOnAvailable(int index);

private:
    CompanyContext& ctx_;
};

// Shows the dialog on `selection` and returns true when the user confirmed. The window layer
// installs it; tests install a scripted one. nullptr removes it.
using SelectItemsRunner = std::function<bool(ItemSelection& selection)>;
void SetSelectItemsRunner(SelectItemsRunner runner);

// The dialog titled COMMON 10100 + titleIndex over copies of both lists; on confirmation both
// lists take its final contents, else they stay. False without a runner, or while one is open.
bool SelectItemsDialog(CompanyContext& ctx, QStringList& available, QStringList& selected, qint16 titleIndex);

// The codes of the entries joined by ";" (only the first entry's unless `all`): the text before
// " --- ", the first character (payment kinds), or the whole entry (bare codes).
QString ConditionListToCodes(bool all, const QStringList& list);
QString ConditionListToCodes2(bool all, const QStringList& list);
QString ConditionListToCodes3(bool all, const QStringList& list);

// The pieces between ";" as they are; IsNull becomes the empty entry, and so do empty places and a
// trailing separator. Empty for an empty text.
QStringList SplitCodeList(const QString& codes);

// Whether a row's code satisfies a split list (IsNull entries are first emptied in the list).
// Mode 0: equal to an entry. Other modes: also when the hierarchy table (key UP;DOWN, e.g.
// DEPT_CHK) holds (entry, code), or when the code is empty and an entry is "0000".
bool CheckCodeInList(const QString& code, int mode, QStringList& list, MSQLTable* hierarchyTable);

// Exact, case-sensitive membership.
bool StringsHasText(const QString& text, const QStringList& strings);

// Amount columns of a payment-kind list (empty: all six) in local or bill currency, in list
// order; pieces that are no kind 1..6 are left out.
QStringList SplitAmtnFieldList(const QString& kinds);
QStringList SplitAmtFieldList(const QString& kinds);

}  // namespace qen
