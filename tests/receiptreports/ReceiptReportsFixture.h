#pragma once
// Receipts and payments written as the bill programs store them, for the receipt report tests:
// a head with its lines, the write-off lines of a line, the open items they took, notes.
#include <QDateTime>

#include "../expense/ReportColumns.h"
#include "TestCompany.h"

namespace qen::test {

inline QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
inline QVariant money(const char* v) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v))); }
inline QVariant orNull(const char* s) { return s && *s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

const QDate kMarch3(2026, 3, 3), kMarch9(2026, 3, 9), kMarch20(2026, 3, 20), kFebruary(2026, 2, 10);

class ReceiptReportsTest : public CompanyTest {
protected:
    // The head of receipt (side "1") or payment ("2") `no` on `date`, once; then its line `itm`
    // with `columns` (field and value; amounts as money()).
    void line(const char* side, const char* no, int itm, const QDate& date, const char* cus,
              const QList<std::pair<const char*, QVariant>>& columns = {}, const char* dep = "0000", const char* sal = "SM1") {
        if (company().count("MF_QEN", Sql("RP_ID = ? AND RP_NO = ?", {side, no})) == 0)
            company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, DEP, USR_NO, BIL_NO) VALUES (?, ?, ?, ?, ?, ?)",
                               {side, no, day(date), orNull(dep), orNull(sal), QVariant()}));
        QStringList names{"RP_ID", "RP_NO", "ITM", "RP_DD", "CUS_NO"};
        QVariantList values{side, no, itm, day(date), orNull(cus)};
        for (const auto& [name, value] : columns) {
            names << QString::fromLatin1(name);
            values << value;
        }
        company().exec(Sql(QStringLiteral("INSERT INTO TF_QEN (%1) VALUES (%2)").arg(names.join(", "), QStringList(names.size(), "?").join(", ")),
                           values));
    }
    // An open item of `side` from bill `bilId` `bilNo` with invoice `inv`.
    void item(const char* side, const char* arpNo, const char* cus, const char* bilId, const char* bilNo, const char* inv) {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, INV_NO, AMTN) VALUES (?, '2', ?, ?, ?, ?, ?, 100)",
                           {side, arpNo, cus, bilId, bilNo, orNull(inv)}));
    }
    // Write-off line `itm2` of line `itm` of a receipt or payment, taking `amtn` of the item.
    void writeOff(const char* side, const char* no, int itm, int itm2, const char* arpNo, const char* amtn) {
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, AMTN_CLS) VALUES (?, ?, ?, ?, ?, '2', ?)",
                           {side, no, itm, itm2, arpNo, money(amtn)}));
    }
    // A note received ("0") or issued ("1").
    void note(const char* chkId, const char* no, const QDate& due, const char* status) {
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, END_DD, CHK_STS, AMTN) VALUES (?, ?, ?, ?, 0)", {chkId, no, day(due), status}));
    }
    void customer(const char* no, const char* snm) {
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES (?, '3', ?, ?)", {no, QString(snm) + " Ltd", snm}));
    }
    QStringList column(MMemTable& t, const char* field) { return ColumnTexts(t, field); }
};

}  // namespace qen::test
