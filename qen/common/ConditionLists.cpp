/*
 * Turns a stored code list into the two item lists of a selection dialog, and the chosen items
 * back into a code list. The build functions walk a dataset from its first row and sort its items
 * into available and selected; SelectItemsDialog hands both lists to the installed runner in an
 * ItemSelection, and the ConditionListToCodes functions join the outcome. The runner and the open
 * flag are shared by all callers, so a runner must be set before a dialog can appear. The
 * remaining functions test row codes against a split list and map payment kinds to amount columns.
 */
#include "common/ConditionLists.h"

#include <QSet>
#include <algorithm>

#include "common/ConditionBuilders.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

namespace {

const QString kSeparator = QStringLiteral(" --- ");
const QString kIsNull = QString::fromLatin1(kIsNullItem);

// The items of a code list as the condition builders read it.
QStringList codeItems(const QString& codes) { return NormalizeCodeList(codes).split(u';'); }

void addOnce(QStringList& list, const QString& item) {
    if (!list.contains(item)) list << item;
}

// An empty result means there is no usable name column; BuildConditionText then lists the codes
// with an empty name.
QString nameField(const CompanyContext& ctx, const DataSet& ds) {
    if (ctx.record.LanguageNo == 2) {
        if (ds.hasField(QStringLiteral("ENG_NAME"))) return QStringLiteral("ENG_NAME");
        if (ds.hasField(QStringLiteral("NAME_ENG"))) return QStringLiteral("NAME_ENG");
    }
    return ds.hasField(QStringLiteral("NAME")) ? QStringLiteral("NAME") : QString();
}

// An open dataset is rewound, not reopened. The callers walk it to the end and leave it open, so a
// row position that is still needed must be saved beforehand.
void openAtFirst(DataSet& ds) {
    if (!ds.isOpen()) ds.open();
    ds.first();
}

// Payment-kind items; the chosen kinds are read back from the first character, so an item whose
// text does not begin with its digit gets it in front.
void buildKindLists(CompanyContext& ctx, const QString& set, const QString& codes, bool withExtras,
                    QStringList& available, QStringList& selected) {
    selected.clear();
    available.clear();
    const QStringList chosen = codeItems(codes);
    for (int k = 1; k <= 6; ++k) {
        // A skipped kind goes to neither list even when it is chosen: without extras, "1;4"
        // selects only kind 1.
        if (!withExtras && (k == 4 || k == 5)) continue;
        const QString digit = QString::number(k);
        QString item = LoadFormResourceStr(ctx, set, 10040 + k);
        if (!item.startsWith(digit)) item = digit + u' ' + item;
        (chosen.contains(digit) ? selected : available) << item;
    }
}

int clampRow(int index, int count) {
    // Tested first because std::clamp is undefined when its upper bound, here -1, lies below its
    // lower bound 0.
    if (count == 0) return -1;
    return std::clamp(index, 0, count - 1);
}

bool moveOne(QStringList& from, QStringList& to, int index) {
    if (index < 0 || index >= from.size()) return false;
    to << from.takeAt(index);
    return true;
}

SelectItemsRunner& runner() {
    static SelectItemsRunner r;
    return r;
}
// Stops a second dialog, for whatever company, while the runner is still busy with the first. It
// is a plain flag without locking, so calls belong on one thread.
bool dialogOpen = false;

QString joinCodes(bool all, const QStringList& list, const std::function<QString(const QString&)>& code) {
    QStringList codes;
    for (const QString& e : list) {
        codes << code(e);
        if (!all) break;
    }
    return codes.join(u';');
}

// Indexed by payment kind minus 1. kAmtColumns must keep the same order, since amountColumns reads
// both tables alike.
const QStringList kAmtnColumns[6] = {
    {"Amtn_Bc"},
    {"Amtn_Bb"},
    {"Amtn_Chk1", "Amtn_Chk2", "Amtn_Chk3", "Amtn_Chk4", "Amtn_Chk5"},
    {"Amtn_IRP"},
    {"Amtn_ARP"},
    {"Amtn_Other"},
};
const QStringList kAmtColumns[6] = {
    {"Amt_Bc"},
    {"Amt_Bb"},
    {"Amt_Chk1", "Amt_Chk2", "Amt_Chk3", "Amt_Chk4", "Amt_Chk5"},
    {"Amt_IRP"},
    {"Amt_ARP"},
    {"Amt_Other"},
};

QStringList amountColumns(const QString& kinds, const QStringList (&columns)[6]) {
    // Only an empty text means all kinds; a blank or ";" yields no columns.
    const QStringList pieces = kinds.isEmpty() ? QStringList{"1", "2", "3", "4", "5", "6"} : kinds.split(u';');
    QStringList out;
    for (const QString& p : pieces) {
        bool ok = false;
        const int k = p.trimmed().toInt(&ok);
        // "3;1" gives the five columns of kind 3, then the one of kind 1; a repeated kind repeats
        // its columns.
        if (ok && k >= 1 && k <= 6) out += columns[k - 1];
    }
    return out;
}

}  // namespace

QString DisplayItem(const QString& code, const QString& name) { return code + kSeparator + name; }

QString DisplayItemCode(const QString& item) {
    const int at = item.indexOf(kSeparator);
    return at < 0 ? QString() : item.left(at);
}

QString EmptyCodeItem(CompanyContext& ctx, const QString& fieldName) {
    const int number = fieldName.toUpper() == QLatin1String("CUR_ID") ? 10203 : 10200;
    return DisplayItem(kIsNull, LoadFormResourceStr(ctx, QStringLiteral("INVAH"), number));
}

void BuildConditionText(CompanyContext& ctx, const QString& codes, const QString& fieldName, QStringList& available,
                        QStringList& selected, DataSet& dataSet) {
    selected.clear();
    available.clear();
    const QStringList chosen = codeItems(codes);
    if (fieldName.toUpper() != QLatin1String("CHK_STS"))
        (chosen.contains(kIsNull) ? selected : available) << EmptyCodeItem(ctx, fieldName);
    openAtFirst(dataSet);
    const QString name = nameField(ctx, dataSet);
    QSet<QString> met;  // codes already listed, without regard to letter case
    for (; !dataSet.eof(); dataSet.next()) {
        const QString code = dataSet.asString(fieldName);
        const QString folded = code.toCaseFolded();
        // The first row of a code supplies its item, so the dataset's order decides which spelling
        // and name are shown.
        if (met.contains(folded)) continue;
        met.insert(folded);
        // The separator is added even without a name, because DisplayItemCode returns an empty
        // code for an item that lacks it.
        const QString item = DisplayItem(code, name.isEmpty() ? QString() : dataSet.asString(name));
        addOnce(chosen.contains(code) ? selected : available, item);
    }
}

void BuildConditionText2(CompanyContext& ctx, const QString& codes, const QString& fieldName,
                         const QString& filterField, QStringList& available, QStringList& selected,
                         DataSet& dataSet) {
    selected.clear();
    available.clear();
    const QStringList chosen = codeItems(codes);
    if (fieldName.toUpper() != QLatin1String("CHK_STS"))
        (chosen.contains(kIsNull) ? selected : available) << EmptyCodeItem(ctx, QString());
    openAtFirst(dataSet);
    for (; !dataSet.eof(); dataSet.next()) {
        // Rows that fail the filter are left out of both lists, even when their code is chosen.
        if (dataSet.asString(filterField) != QLatin1String("1")) continue;
        const QString code = dataSet.asString(fieldName);
        (chosen.contains(code) ? selected : available) << DisplayItem(code, dataSet.asString(QStringLiteral("NAME")));
    }
}

void PartitionByCodeList(const QString& codes, const QString& fieldName, QStringList& others,
                         QStringList& selected, DataSet& dataSet) {
    others.clear();
    selected.clear();
    // Pieces before a ";" count even when empty, the last one only when it is not; a text
    // without ";" is taken whole. Pieces and values compare without regard to letter case.
    QStringList taken;
    auto takeOnce = [&taken](const QString& p) {
        if (!taken.contains(p, Qt::CaseInsensitive)) taken << p;
    };
    if (!codes.contains(u';')) {
        if (!codes.isEmpty()) taken << codes;
    } else {
        const QStringList pieces = codes.split(u';');
        // "a;;b;" gives a, the empty text and b, so rows with an empty value are selected; "a;"
        // gives only a.
        for (int i = 0; i + 1 < pieces.size(); ++i) takeOnce(pieces[i].trimmed());
        if (const QString last = pieces.last().trimmed(); !last.isEmpty()) takeOnce(last);
    }
    openAtFirst(dataSet);
    for (; !dataSet.eof(); dataSet.next()) {
        const QString v = dataSet.asString(fieldName);
        (taken.contains(v, Qt::CaseInsensitive) ? selected : others) << v;
    }
}

void BuildStatusConditionText(CompanyContext& ctx, const QString& codes, QStringList& available,
                              QStringList& selected) {
    buildKindLists(ctx, QStringLiteral("QENBS"), codes, true, available, selected);
}

void BuildNoteStatusConditionText(CompanyContext& ctx, const QString& codes, QStringList& available,
                                  QStringList& selected) {
    buildKindLists(ctx, QStringLiteral("QENAE"), codes, ctx.record.ShowExtras != 0, available, selected);
}

// After the move the same index points at the entry that followed: taking row 0 of three returns
// 0, taking the last, row 2, returns 1. An index of -1 moves nothing.
int ItemSelection::include(int index) {
    moveOne(available, selected, index);
    return clampRow(index, int(available.size()));
}

int ItemSelection::exclude(int index) {
    moveOne(selected, available, index);
    return clampRow(index, int(selected.size()));
}

bool ItemSelection::includeAll() {
    // The sum is the size the chosen list would reach: 60 and 39 entries may move, 60 and 40 may
    // not.
    if (available.size() + selected.size() >= kMoveAllLimit) {
        MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 19001), MsgDlgType::Information, mbOK);
        return false;
    }
    selected += available;
    available.clear();
    return true;
}

void ItemSelection::excludeAll() {
    available += selected;
    selected.clear();
}

bool ItemSelection::dropOnSelected(int index) {
    // Checked before the move, so the 30th entry can still be dropped but the 31st cannot.
    // include() ignores this limit, so the list may already be longer.
    if (selected.size() >= kDropLimit) {
        MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10100), MsgDlgType::Information, mbOK);
        return false;
    }
    return moveOne(available, selected, index);
}

bool ItemSelection::dropOnAvailable(int index) { return moveOne(selected, available, index); }

void SetSelectItemsRunner(SelectItemsRunner r) { runner() = std::move(r); }

bool SelectItemsDialog(CompanyContext& ctx, QStringList& available, QStringList& selected, qint16 titleIndex) {
    if (!runner() || dialogOpen) return false;
    ItemSelection s(ctx);
    s.caption = LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10100 + titleIndex);
    s.available = available;
    s.selected = selected;
    // Set only once the caption and lists are ready, so an exception while preparing them cannot
    // leave the flag on.
    dialogOpen = true;
    // Clears the flag on each way out, also when the runner throws; otherwise later calls would
    // keep returning false.
    struct Reset {
        ~Reset() { dialogOpen = false; }
    } reset;
    if (!runner()(s)) return false;
    available = s.available;
    selected = s.selected;
    return true;
}

// The empty-code item yields IsNull, so that choice survives the way back: "IsNull --- none" and
// "A1 --- Bank" give "IsNull;A1".
QString ConditionListToCodes(bool all, const QStringList& list) {
    return joinCodes(all, list, [](const QString& e) { return DisplayItemCode(e); });
}

QString ConditionListToCodes2(bool all, const QStringList& list) {
    return joinCodes(all, list, [](const QString& e) { return e.left(1); });
}

QString ConditionListToCodes3(bool all, const QStringList& list) {
    return joinCodes(all, list, [](const QString& e) { return e; });
}

QStringList SplitCodeList(const QString& codes) {
    // Splitting an empty text would return one empty entry, which CheckCodeInList would match with
    // rows that have no code.
    if (codes.isEmpty()) return {};
    QStringList list = codes.split(u';');
    for (QString& p : list)
        if (p == kIsNull) p.clear();
    return list;
}

bool CheckCodeInList(const QString& code, int mode, QStringList& list, MSQLTable* hierarchyTable) {
    // Changes the caller's list for good, so that an empty row code equals the entry in the plain
    // comparison below.
    for (QString& e : list)
        if (e == kIsNull) e = QString();
    for (const QString& e : list) {
        if (e == code) return true;
        if (mode == 0) continue;
        if (code.isEmpty() && e == QLatin1String("0000")) return true;
        // One lookup per entry, without climbing further levels: a deeper descendant matches only
        // if the table holds its pair with the entry directly.
        if (hierarchyTable && !code.isEmpty() && !e.isEmpty() && hierarchyTable->findKey({e, code})) return true;
    }
    return false;
}

bool StringsHasText(const QString& text, const QStringList& strings) {
    return strings.contains(text, Qt::CaseSensitive);
}

QStringList SplitAmtnFieldList(const QString& kinds) { return amountColumns(kinds, kAmtnColumns); }

QStringList SplitAmtFieldList(const QString& kinds) { return amountColumns(kinds, kAmtColumns); }

}  // namespace qen
