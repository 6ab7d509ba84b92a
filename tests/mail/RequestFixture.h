/*
 * Sets up a company for the request and statement tests and writes their data straight into the
 * tables by SQL. SetUp adds the user's rights and three customers; item then writes a receivable
 * and clearing writes an amount settled against it, the two tied by the item's ARP_NO. Clearing
 * only inserts its own row, so whether an item counts as closed is whatever the caller passed to
 * item.
 */
#pragma once
// A company printing payment requests and statements: a boss who may print, customers with and
// without an address, and helpers writing receivable items and their clearings.
#include <QDateTime>

#include "Database.h"
#include "Decimal.h"
#include "TestCompany.h"
#include "Edition.h"

namespace qen::test {

inline QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
// Null becomes an empty string, not 0, so expected rows can tell an unset amount from a zero one.
inline QString money(const QVariant& v) { return v.isNull() ? QString() : Decimal::fromStored(v).toString(); }

class RequestTest : public CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        ctx().record.LanguageNo = 2;
        // Goes to the users' database, not the company's, under the company and user of the
        // context.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        // K1 has two different addresses, so a test can see which was chosen; the nulls of K2 and
        // K3 cover missing contact data.
        company().exec(Sql("INSERT INTO CUST (CUS_NO, NAME, SNM, ADR1, ADR2, TEL1, E_MAIL) VALUES ('K1', 'East Hardware', "
                           "'East', 'Pier 9', 'Dock 1', '555-1', 'k1@east.example'), ('K2', 'Harbour', 'Harb', NULL, NULL, "
                           "NULL, NULL), ('K3', 'Quiet', 'Quiet', NULL, NULL, NULL, NULL)"));
    }
    // The amount includes the tax, and the net is worked out from both: 113 with tax 13 gives 100.
    // Payment falls due 30 days after the bill date. OPN_ID is stored as passed and not checked
    // against the date.
    void item(const char* opn, const char* no, const char* cus, const char* bil, const char* bilNo, const QDateTime& dd,
              const char* amtn, const char* tax = "0", const char* close = "F") {
        const Decimal net = Decimal::fromString(QString::fromLatin1(amtn)) - Decimal::fromString(QString::fromLatin1(tax));
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_ITM, BIL_DD, PAY_DD, AMT, AMTN, "
                           "AMTN_NET, TAX, CLOSE_ID) VALUES ('1', ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)",
                           {opn, no, cus, bil, bilNo, dd, dd.addDays(30), amtn, amtn, net.toString(), tax, close}));
    }
    // Picks the table by name; a name other than the first two goes to TC_QEN. The item number is
    // the table's row count plus one, so one receipt can settle several items without repeating a
    // number. In TC_QEN that number goes to ITM2 and ITM stays 1.
    void clearing(const char* table, const char* no, const char* arp, const QDateTime& dd, const char* amtn) {
        if (QLatin1String(table) == QLatin1String("TF_CLS"))
            company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_NO, CLS_DD, AMTN_CLS, AMT_CLS) VALUES "
                               "('1', ?, (SELECT COUNT(*) + 1 FROM TF_CLS), '1', ?, ?, ?, ?)",
                               {no, arp, dd, amtn, amtn}));
        else if (QLatin1String(table) == QLatin1String("TF_QEN2"))
            company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, RP_DD, AMTN_CLS, AMT_CLS) VALUES "
                               "('2', ?, (SELECT COUNT(*) + 1 FROM TF_QEN2), ?, ?, ?, ?)",
                               {no, arp, dd, amtn, amtn}));
        else
            company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, RP_DD, AMTN_CLS, AMT_CLS) VALUES "
                               "('1', ?, 1, (SELECT COUNT(*) + 1 FROM TC_QEN), ?, ?, ?, ?)",
                               {no, arp, dd, amtn, amtn}));
    }
};

}  // namespace qen::test
