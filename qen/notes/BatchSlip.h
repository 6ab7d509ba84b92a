#pragma once
// The batch slips of notes (MF_TCHK / TF_TCHK) on one configurable kind: the collection ("R1")
// and cash-in ("R2") slips of notes receivable, the discount slip of notes receivable ("R8") and
// the cashing slip of notes payable ("P2"). A slip moves every note on it into the kind's status
// with a history row; the cash-in, discount and cashing slips also write one bank document "BT"
// with its monthly account total, the cash-in and discount slips take the notes out of the
// customers' notes on hand. A save or a delete is one transaction: every note it takes or gives
// back is locked and read again through the take service, the stored slip is taken back by what
// its rows carry, and the new slip is posted. A slip releases only the notes it still holds; once
// one of them has moved on (a single change, another slip) the slip is read-only. Refusals show
// their message and leave nothing written.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include "CompanyContext.h"
#include "Decimal.h"
#include "Sql.h"

namespace qen {

class TakeSet;
struct TakenNote;

struct BatchSlipKind {
    const char* pcId;         // slip kind and the notes' PC_FLAG while on it
    const char* series;       // number series, approval kind, bank document BIL_NO prefix
    const char* chkId;        // "0" receivable, "1" payable
    const char* sources;      // statuses a note may come from (comma-separated)
    const char* target;       // status the slip gives
    const char* textSet;      // the window's messages
    const char* dialogSet;    // the selection dialog's messages
    const char* rights;       // program code
    const char* windowClass;
    const char* dialogClass;
    const char* noteBill;     // bill id that opens a note
    int title;                // window caption (text of textSet)
    // Messages of textSet (set named otherwise).
    int noAccount, noLines, twice, noteMissing, noteStatus, accountRefused, templateRefused, staffMissing;
    bool bankDocument() const { return pcId[0] != 'R' || pcId[1] != '1'; }
    bool receivable() const { return chkId[0] == '0'; }
    bool discount() const { return QLatin1String(pcId) == u"R8"; }
    bool cashIn() const { return QLatin1String(pcId) == u"R2"; }
    bool payable() const { return !receivable(); }
};
const BatchSlipKind& BatchSlipKindOf(const QString& pcId);
const BatchSlipKind* BatchSlipKindOfClass(const QString& windowClass);
inline const QStringList kBatchSlipKinds{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R8"),
                                         QStringLiteral("P2")};

struct BatchSlipHead {
    QString pcNo;  // empty on a new slip: numbered at save
    QDate pcDd;
    QString baccNo, refNo, salNo, rem, vohId, dep;
    Decimal amtnCas, amtnDifCas, amtnChkRto;  // discount slip
    int casDays = 0;
    // What the stored slip carries (filled by load and save).
    QString usr, chkMan, vohNo, bbNo;
};

// A line as the grid shows it, filled from its note.
struct BatchSlipLine {
    QString chkNo;
    bool found = false;
    QString sts, stsName, cusNo, cusName, baccNo, accountCode, curId, dep;
    QDate cahDd, endDd, rcvDd;
    Decimal amt, amtn, excRto;
};

// One range of the selection dialogs: the MF_CHK column (a code of this file, never typed) and
// its bounds; a date range holds dates, a text range texts; empty bounds add nothing.
struct BatchSlipRange {
    QString column;  // "CUS_NO", "BANK_NO", "RCV_DD", "CAH_DD", "END_DD", "CHK_NO"
    QVariant from, to;
};

class BatchSlip {
public:
    BatchSlip(CompanyContext& ctx, const QString& pcId);
    CompanyContext& ctx;
    const BatchSlipKind& kind;

    QString pcId() const { return QLatin1String(kind.pcId); }
    QString series() const { return QLatin1String(kind.series); }
    QString chkId() const { return QLatin1String(kind.chkId); }
    // The voucher kind: the slip kind, the cash-in slip "R22" by department.
    QString voucherKind() const;
    bool checkDep = false;  // cash-in slip: notes of one department and the voucher under "R22"
    QString deptNo;

    // A new slip's date: today, or the day after the module close date when today is not after it.
    QDate defaultDate() const;
    QString peekNumber(const QDate& date) const;
    QString peekedNo;  // the number shown on a new slip before it is taken

    // The note typed into a line; false after a refusal (its message shown): lastTag().
    bool fillLine(const QString& chkNo, const QString& account, BatchSlipLine& line);
    // The stored slip and its lines, read as stored; false when it does not exist.
    bool load(const QString& pcNo, BatchSlipHead& head, QVector<BatchSlipLine>& lines);
    // Whether the stored slip may no longer be changed (closed period, approved, a note of it
    // moved on).
    bool readOnly(const BatchSlipHead& head, const QVector<BatchSlipLine>& lines);
    // The sum of the lines' face amounts, rounded as the footer shows it.
    Decimal faceTotal(const QVector<BatchSlipLine>& lines) const;
    int totalPlaces(const QVector<BatchSlipLine>& lines) const;

    // The notes the selection finds, in the order of the server (reversed ranges are swapped in
    // place). `choice` is the cash-in dialog's status item (0, 1, 2); `account` the slip's.
    QStringList selectNotes(QVector<BatchSlipRange>& ranges, int choice, const QString& account);
    // The note lookup of a line: the candidates not on the slip yet, and their condition on MF_CHK.
    QStringList candidates(const QString& account, const QStringList& onSlip);
    Sql candidateCondition(const QString& account, const QStringList& onSlip);

    // Saves the slip (new when head.pcNo is empty or was only peeked, else an edit of `storedNo`).
    bool save(BatchSlipHead& head, const QStringList& notes, const QString& storedNo = {});
    bool remove(const QString& pcNo);
    // After a print that was carried out; false when the slip is gone.
    bool markPrinted(const QString& pcNo);

    // The short name of a note status as the lines and the note lookup show it; empty for others.
    QString statusName(const QString& sts) const;

    int lastTag() const { return lastTag_; }
    QString lastSet() const { return lastSet_; }
    QString lastField() const { return lastField_; }

    // Field checks of the head; false after their message.
    bool accountAccepted(const QString& baccNo, const QDate& date);
    bool templateAccepted(const QString& vohId);
    bool staffAccepted(const QString& salNo, const QDate& date);
    bool departmentAccepted(const QString& dep, const QDate& date);

private:
    [[noreturn]] void refuse(int tag, const QString& field = {}, const QString& set = {});
    bool refused(int tag, const QString& field = {}, const QString& set = {});
    void checkHead(const BatchSlipHead& head, const QStringList& notes);
    // What a save or a delete finds of the stored slip under its lock.
    struct Stored {
        QString usr, vohNo, bbNo, chkMan;
        QDate pcDd;
        QStringList notes;
    };
    QStringList slipNotes(const QString& pcNo);
    Stored lockStored(const QString& pcNo, TakeSet& takes, const QStringList& more, int refusal);
    bool closedOrApproved(const QDate& pcDd, const QString& usr, const QString& chkMan, const QString& pcNo);
    bool holds(const TakenNote& note, const QString& pcNo) const;
    void takeBack(const QString& pcNo, const Stored& stored, const TakeSet& takes, bool keepBankNumber);
    bool arrivalPosted(const QString& chkNo);
    void releaseNote(const QString& chkNo, bool posted);
    void writeSlip(BatchSlipHead& head, const QStringList& notes, bool stored);
    void writeBankDocument(BatchSlipHead& head, const QVector<BatchSlipLine>& lines, bool approved);
    void postNote(const BatchSlipHead& head, const BatchSlipLine& line, bool approved);
    BatchSlipLine readNote(const QString& chkNo);
    Sql noteQuery(QVector<BatchSlipRange>& ranges, int choice, const QString& account);
    int lastTag_ = 0;
    QString lastSet_, lastField_;
};

}  // namespace qen
