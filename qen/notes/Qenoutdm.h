#pragma once
// The data module of the note entry windows (the notes half; the bank windows add theirs): the
// head of each side (MF_CHK, one note at a time), the history rows the window's grid holds, a key
// lookup of notes, and the per-record work of the windows: defaults of a new note, the amount and
// rate pair, the expected cash date, the display texts of codes, and the rebuild and removal of
// the history rows' vouchers. Events that concern the open window go to the entry registered for
// the side and do nothing when none is.

#include <QObject>
#include <QString>

#include "CompanyContext.h"
#include "SqlDataSets.h"

namespace qen {

class NoteEntry;

class TQENOUTDATA : public QObject {
    Q_OBJECT
public:
    explicit TQENOUTDATA(CompanyContext& ctx, QObject* parent = nullptr);
    ~TQENOUTDATA() override;

    CompanyContext& ctx;
    MSQLTable Mf_Chk_Tbl, Mf_Chk1_Tbl;  // receivable and payable heads
    MMemTable Tf_Chk_Tbl, Tf_Chk1_Tbl;  // their history rows as the grids hold them
    MSQLTable Mf_Chk;                   // notes by key

    MSQLTable& head(const QString& chkId) { return chkId == u"1" ? Mf_Chk1_Tbl : Mf_Chk_Tbl; }
    MMemTable& history(const QString& chkId) { return chkId == u"1" ? Tf_Chk1_Tbl : Tf_Chk_Tbl; }
    NoteEntry*& entry(const QString& chkId) { return chkId == u"1" ? payable_ : receivable_; }

    // Positions the side's head on one note (false when there is none) and reads its history;
    // an empty number empties both.
    bool loadNote(const QString& chkId, const QString& chkNo);
    // After a save: the head holds the note as written and is kept (filtered on it) instead of
    // read back; false when it does not hold just that note.
    bool keepSavedNote(const QString& chkId, const QString& chkNo);
    void loadHistory(const QString& chkId, const QString& chkNo);

    // After a note is posted: the voucher of each history row the entry window answers for, when
    // vouchers are built on save and the window is not the voucher program's. True when a row
    // got another voucher number (the history is read again).
    bool RebuildHistoryVouchers(const QString& chkId, bool fromVoucher);
    // Before a note is deleted: the voucher of each history row, unless fromVoucher.
    void DeleteHistoryVouchers(const QString& chkId, bool fromVoucher);

    // The expected cash date of a due date at the bank: plus the bank's clearing days when the
    // bank is found.
    QDate ExpectedCashDate(const QDate& due, const QString& bankNo);

    // Display texts of codes (the stored code when the name is empty).
    QString CustomerName(const QString& cusNo);
    QString DepartmentName(const QString& dep);
    QString BankName(const QString& bankNo);
    QString AccountIdCode(const QString& baccNo);
    QString StaffName(const QString& salNo);
    QString UserName(const QString& usr);

private:
    void setUpHead(MSQLTable& head, const QString& chkId);
    void setUpHistory(MMemTable& history);
    void newRecord(DataSet& head, const QString& chkId);
    void amountChanged(DataSet& head, const QString& chkId, const QString& field);

    NoteEntry* receivable_ = nullptr;
    NoteEntry* payable_ = nullptr;
    bool syncing_ = false;
};

}  // namespace qen
