#pragma once
// The multi-party receipt slip (side "1") and payment slip (side "2") as a plain object that the
// window drives: the head (MF_QEN, ISMULTCUS "T"), one line per party in a memory table (TF_QEN
// rows with the note details kept in memory only), the other-account rows of every line, the
// field exits, and the save and delete sequences in the events of the bill tool bar (one
// transaction each). Tests save and delete slips through it without a screen.

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "MHBKey.h"
#include "SqlDataSets.h"
#include "common/LineTable.h"
#include "common/Rights.h"
#include "posting/Takes.h"

namespace qen {

// A memory table whose rows the slip may rewrite in place (line numbers, restored rows).
class SlipTable : public LineTable {
    Q_OBJECT
public:
    using LineTable::LineTable;
};

class SlipBill : public QObject {
    Q_OBJECT
public:
    SlipBill(CompanyContext& ctx, const QString& side, QObject* parent = nullptr);
    ~SlipBill() override;

    CompanyContext& ctx;
    const QString side;      // "1" receipt slip, "2" payment slip
    const QString series;    // number series and voucher kind: "RT", "PT"
    const QString kind;      // approval, notes and bank book: "DR", "DP"
    const QString noteSide;  // CHK_ID of the slip's notes: "0", "1"
    MHBKey key;
    bool addAfterAdd = true;  // the property window's AddAfterAdd

    MSQLTable& head() { return head_; }
    SlipTable& lines() { return *lines_; }
    SlipTable& otherRows() { return *other_; }  // every line's other-account rows (ITM, ACC_NO, AMT, AMTN)

    // Moving between slips; false when there is no such slip.
    bool newSlip();
    bool showSlip(const QString& rpNo);
    bool move(int button);  // MHBKey::First, Prior, Next, Last
    bool save() { return key.save(); }
    bool remove() { return key.remove(); }
    bool cancelEdit();
    bool copySlip();  // the shown slip as a new one (date today, numbers, approval and notes cleared)

    // Puts the head into edit when a line or a dialog changes the slip.
    void editHead();
    // Field exits of the head; false: refused (the field keeps the entry and gets the focus back).
    // Entering the date remembers it: emptied, it comes back.
    void enterDate();
    bool leaveDate();
    // A typed number of a stored slip that the find window's visibility lets the user see shows
    // that slip.
    bool leaveNumber(const QString& numberOnEntry, const VisibilityScope& visible = {});
    void enterDepartment();
    bool leaveDepartment();
    bool leaveHandler();
    // Field exits of the current line.
    bool leaveParty();  // refuses a missing, wrong-type or expired party; takes its currency
    bool leaveAccount(bool bank);
    void enterTemplate();
    bool leaveTemplate();
    // The currency of the current line chosen (empty: local) at `rate`: a local line loses its
    // foreign amounts, and a line whose currency changed loses its other-account rows.
    void setLineCurrency(const QString& curId, const Decimal& rate);
    // Clears note place n (1..5) of the current line when it is open; false when it is not.
    bool clearNotePlace(int n);
    // True when note place n of the current line may be edited (no number, or a note not moved on).
    bool notePlaceOpen(int n);
    // A line that may not be changed: written off, or its advance used.
    bool lineLocked();
    // True when `number` (trimmed) is empty or differs from the other four numbers of the line.
    bool isNoteNumberUnique(int n, const QString& number);
    // Receipt slip: an empty note bank of place n takes the party's bank.
    void fillNoteBank(int n);
    // The program that opens the note of this number: the other side's ("P0" from a receipt slip,
    // "R0" from a payment slip) when the other side holds such a note, else the slip's own.
    QString noteProgram(const QString& number);

    // The other-account rows of the current line (the dialog's working copy), and OK on them:
    // false (message 16025 of "QENAA") when a row with an account has no amount.
    struct OtherRow {
        QString account;
        Decimal amt, amtn;
    };
    QList<OtherRow> otherRowsOfLine();
    bool setOtherRowsOfLine(QList<OtherRow> rows);
    Decimal otherTotalOfLine(bool foreign);
    bool rowsChanged = false;

    // What line `row` takes in all (cash, bank, notes and other accounts), local or foreign.
    Decimal lineTotal(int row, bool foreign) const;
    // Head totals from the lines.
    void recalcTotals();
    // The loaded slip may not be changed (rights letters 3 and 5 taken away).
    bool readOnly() const { return readOnly_; }
    // Write-off state: 1 none, 2 partly, 3 fully written off.
    int writeOffState() const { return writeOffState_; }
    QString shownNumber() const { return loadedNo_; }
    bool isStored() const { return !loadedNo_.isEmpty(); }
    QString proposedNumber() const { return proposedNo_; }

    // Message number and field of the last refused save or delete (0 when none).
    int lastTag() const { return lastTag_; }
    QString lastTagField() const { return lastTagField_; }

    std::function<void()> onShown;        // another slip (or a new one) is shown
    std::function<void()> onTotalsChanged;
    std::function<void(const QString& field)> onFocusField;

private:
    void defineLines();
    void setUpEvents();
    void loadLines(const QString& rpNo);
    void loadNoteStates();
    void loadOtherRows(const QString& rpNo);
    void afterShown(bool noApprovalRecord = false);
    bool keepSaved(const QString& rpNo);
    void lineInserted();
    void lineDeleting();
    void renumberLines();
    void amountChanged(const QString& field);
    void rateChanged();
    bool accountFits(const QString& account, const QString& type, const QString& currency);
    bool noteHasMoved(const QString& chkNo);
    // Both sides of every note of the lines `l`.
    void addLineNotes(TakeSet& set, const DataSet& l);
    [[noreturn]] void refuse(int tag, const QString& field, const QString& text = {});

    // The tool bar's events.
    void lockStoredSlip(bool saving);
    bool advancesUsed(const QString& rpNo);
    bool lineTaken(int itm) const;
    void keepStoredTakes();
    bool lineUnchanged(int row, int storedRow);
    bool notesKept(int row, int storedRow);
    void recordCheck();
    void gridTableCheck();
    void checkNotes(const QStringList& otherLines);
    void writeLinesAndRows();
    void dataFlush();
    void deleteGuard();
    void tableDelete();
    void saved();
    void deleted();

    // The postings of a set of lines (the lines as entered, or the stored ones).
    void registerLineNotes(DataSet& l);
    // saved: the lines the save writes (none: a delete); a note of the slip that moved on and that
    // they no longer name is refused.
    void unregisterLineNotes(DataSet& l, const DataSet* saved);
    // linesWritten: the lines are stored already and get the documents' numbers written.
    void postLineBankEntries(DataSet& l, bool linesWritten);
    void deleteLineBankEntries(DataSet& l);
    void postNoteBalances(const QString& sign, DataSet& l);

    MSQLTable head_;
    std::unique_ptr<SlipTable> lines_, other_, stored_;
    QString loadedNo_, proposedNo_, proposedAtStart_;
    QDateTime dateOnEntry_;
    QString storedUsr_;
    bool readOnly_ = false;
    bool approvedOnPost_ = false;  // this save stamped the new head approved before its insert
    bool guard_ = false;
    bool loading_ = false;  // lines read from the tables: no event of the clerk's
    int writeOffState_ = 1;
    int lastTag_ = 0;
    QString lastTagField_;
    DataSet::EditSnapshot saveStart_;
    QVector<QVariantList> linesAtStart_, otherAtStart_;
    // What other bills took from the stored lines, read under the lock of the save or delete.
    QHash<int, TakenReceiptLine> storedTakes_;
    bool storedAdvancesUsed_ = false;
    QSet<int> storedNotesMoved_;  // stored lines (ITM) a note of which moved on
    QSet<QString> keptNotes_;     // the save's notes that moved on: they stay as they stand
};

}  // namespace qen
