#pragma once
// The two lists of a batch write-off: the party's approved multi-party receipt (payment) lines
// that no write-off has taken, and the open items it may write off, own side first in the
// chosen order, opposite-side items (offsets) shown negated.

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

struct WriteOffReceiptRow {
    bool advance = false;  // IRP_ID "T": shown "Y"
    QDate rpDd;
    QString rpNo;
    int itm = 0;
    Decimal amtn, amt;
    QString rem;
    bool chosen = false;  // FLAG "Y"
};

// The free, approved lines of `cusNo` on the side's multi-party slips; with a batch the batch and
// the batches under it, with a currency that currency only (else lines without currency).
// rpSortFld: "0" RP_DD, RP_NO, ITM; "1" RP_NO, RP_DD; "2" advances first.
QVector<WriteOffReceiptRow> LoadWriteOffReceipts(CompanyContext& ctx, const QString& side, const QString& cusNo,
                                                 const QString& batNo, const QString& curId, const QString& rpSortFld);
// The lines a stored bill wrote off, all chosen.
QVector<WriteOffReceiptRow> LoadStoredWriteOffReceipts(CompanyContext& ctx, const QString& side, const QString& clsNo);
Decimal ChosenReceiptTotal(const QVector<WriteOffReceiptRow>& rows, bool foreign);

struct WriteOffGridLine {
    QString arpId, opnId, arpNo, cusNo, curId, dep, rem, bilId, bilNo, invNo, batNo;
    QDate bilDd, payDd;
    Decimal excRto;
    Decimal amtn, amtnOther, amtnUncls, amt, amtOther, amtUncls;  // negated for the opposite side
    Decimal amtnCls, amtCls;
};

struct WriteOffItemQuery {
    QString cusNo;
    bool includeSub = false;
    bool listOpposite = true;  // ListAmtn_RP
    bool foreign = false;      // the foreign-currency display: items of the head currency only
    QString curId, batNo;
    QString sortFld = QStringLiteral("0");
};

// The open items offered to a new bill (AMTN_CLS 0).
QVector<WriteOffGridLine> LoadWriteOffItems(CompanyContext& ctx, const QString& side, const WriteOffItemQuery& q);
class OpenItemFilter;
// The open-item filter set up for the query; its result rows as grid lines (AMTN_CLS 0).
void SetUpWriteOffFilter(OpenItemFilter& f, const QString& side, const WriteOffItemQuery& q);
QVector<WriteOffGridLine> WriteOffLinesOf(OpenItemFilter& f, const QString& side);

// The side of an item typed by number only: receivables "2" for a number that begins with "AP",
// else "1"; payables "1" for "AR", else "2".
QString WriteOffSideOfNumber(const QString& side, const QString& arpNo);
// The line of a typed item: an item of the party (or of a subordinate with includeSub) that is
// not closed; nothing when it does not qualify.
std::optional<WriteOffGridLine> WriteOffTypedItem(CompanyContext& ctx, const QString& side, const QString& arpNo,
                                                  const QString& cusNo, bool includeSub);

// Sets a line's written-off amount and the open amount that follows.
void SetLineWriteOff(WriteOffGridLine& l, const Decimal& amtnCls, const Decimal& amtCls);

}  // namespace qen
