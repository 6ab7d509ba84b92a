#pragma once
// The note status hub without its window: the list of one side's notes that match the filters
// (a snapshot, held in a memory table), the operations the selected note offers, the approval
// gate, and what a change or an undo writes back into the selected row.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "notes/NoteChanges.h"

namespace qen {

struct NoteHubFilter {
    int side = 0;         // 0 receivable, 1 payable
    int statusIndex = 0;  // position in the side's status list; 0 all
    int kindIndex = 0;    // 0 all, n kind n - 1
    QDate from, to;
    int dateKind = 0;     // 0 CAH_DD, 1 END_DD, 2 RCV_DD, 3 TRS_DD, -1 none
    QString cusNo, baccNo;
    int sortIndex = 0;    // "IndexItem"
    int approval = 0;     // "Chk_ManItem": 0 all, 1 approved, 2 unapproved
};

// The settings of [QENCC1].
struct NoteHubSettings {
    int indexItem = 0, chkManItem = 0, dateType = 0;
};
NoteHubSettings ReadNoteHubSettings();
void WriteNoteHubSettings(const NoteHubSettings& s);

class NoteHub : public QObject {
    Q_OBJECT
public:
    explicit NoteHub(CompanyContext& ctx, QObject* parent = nullptr);

    CompanyContext& ctx;
    MMemTable List;  // the work table the grid shows
    int side = 0;
    QString chkId() const { return side == 1 ? QStringLiteral("1") : QStringLiteral("0"); }
    QString userName;

    // The status list of a side, and the code a position filters (empty for all).
    static QStringList StatusTexts(CompanyContext& ctx, int side);
    static QString StatusOfIndex(int side, int index);
    static QStringList KindTexts();
    // The date label's text of a date kind on a side.
    static QString DateKindText(CompanyContext& ctx, int side, int dateKind);

    // Runs the query (a reversed range is put in order in `f`); the row count.
    int query(NoteHubFilter& f);
    Decimal total() const;

    // The selected row.
    bool hasRow() const { return !List.isEmpty() && List.recNo() >= 0; }
    QString rowText(const char* field) const;
    QList<NoteOperation> enabledOperations() const;
    bool undoEnabled() const;
    // The gate before an operation opens: false (after message 19006) when the newest change
    // waits for approval.
    bool gateOpen();
    NoteChangeInput input(NoteOperation op) const;
    void applyChange(const NoteChangeResult& r, const QString& accountName);
    void applyUndo(const NoteUndoResult& r);
    void removeRow();

private:
    void fillRow(DataSet& q);
};

}  // namespace qen
