#pragma once
// Types shared by the single receipt and payment bills and their dialogs.

#include <QDate>
#include <QString>

#include "DataSet.h"
#include "Decimal.h"

namespace qen {

// The bill window's options (property window), as stored texts turned into values.
struct ReceiptOptions {
    bool AddAfterAdd = true;
    bool ClearNow = false;
    QString QenSource;            // "" no filter, "1" only items whose source order is closed
    bool LessPay = true;          // false: only items due on or before the bill date
    QString SortFld = QStringLiteral("0");
    QString Accn_QT;              // account of the over-receipt choice "3"
    QString Accn_YS;              // choice "1"
    QString Accn_ZS;              // choice "2" and the advance bill it makes
    bool DiffCur = false;
    bool IsLoadAmtn_UnSH = false;
    bool IsBackAmtn = false;
    bool FilterByDep = false;
    bool IncludeDep = false;
    bool IsML_NO = false;         // payment only
};

// One of the five notes of a bill as the window keeps it besides the head's number and amount.
struct NoteSlot {
    QString number;               // the number it had when the bill was loaded (or saved)
    bool cash = false;            // cash note: "Cash_ID" "T"
    QString kind = QStringLiteral("0");
    QString account;              // cash account of a cash note
    QString bank;
    QDate due;
};

// A column of a memory table.
inline FieldDef FieldOf(const QString& name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return d;
}

// Side helpers: "1" receipt (bill id "RT", notes CHK_ID "0"), "2" payment ("PT", "1").
inline QString BillIdOfSide(const QString& side) { return side == u"2" ? QStringLiteral("PT") : QStringLiteral("RT"); }
inline QString NoteSideOfBill(const QString& side) { return side == u"2" ? QStringLiteral("1") : QStringLiteral("0"); }
inline QString OppositeSide(const QString& side) { return side == u"2" ? QStringLiteral("1") : QStringLiteral("2"); }

}  // namespace qen
