/*
 * Supplies the company data that the slip, cheque and issue print tests share. SlipTest builds on
 * CompanyTest and adds the default slip templates, a user who may print, three accounts and three
 * notes. Derived fixtures must run this SetUp first and then add their own slips with partyLine()
 * and otherLine(), which write directly to the tables and so can also store cases such as NULL
 * amounts or unknown notes.
 */
#pragma once
// A company with receipt and payment slips: party lines of TF_QEN, other-account lines, notes
// and bank accounts, and a boss who may print.
#include <QDate>

#include "Database.h"
#include "MExcelPrinter.h"
#include "TestCompany.h"
#include "slips/SlipPrint.h"
#include "Edition.h"

namespace qen::test {

// Midnight, so the stored value stands for the day alone.
inline QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

class SlipTest : public CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        RegisterSlipTemplates();
        // The print tests depend on this entry: those for a missing right delete it and expect
        // prepare() to throw.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        // B1 and B2 differ in name, bank and code, so a line that took the wrong account would
        // show. CASH1 has neither bank nor code.
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BNK_NO, ID_CODE) VALUES ('CASH1', 'Till', NULL, NULL), "
                           "('B1', 'Current account', 'BK01', 'ID-B1'), ('B2', 'Notes account', 'BK02', 'ID-B2')"));
        // N1 and N2 are received notes and P1 is an issued one. N2 has no account, and P1 has no
        // issue date.
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, CHK_KND, BANK_NO, END_DD, CHK_STS, BACC_NO) VALUES "
                           "('0', 'N1', '1', 'BK09', ?, 'A', 'B2'), ('0', 'N2', '2', 'BK08', ?, '0', NULL), "
                           "('1', 'P1', '1', 'BK07', ?, 'E', 'B1')",
                           {day(2026, 6, 30), day(2026, 7, 31), day(2026, 5, 31)}));
    }

    // A party line; amounts in the order cash, bank, note 1..5, offset, advance.
    void partyLine(const char* side, const char* no, int itm, const QDateTime& date, const QVariant& cus,
                   std::initializer_list<const char*> amounts, std::initializer_list<const char*> notes = {}) {
        // These ten values match the first ten columns of the INSERT below by position, so a
        // change to one needs the same change in the other.
        QVariantList v{side, no, itm, date, cus, "V-" + QString::fromLatin1(no), "ADMIN", "remark " + QString::fromLatin1(no),
                       "CASH1", "B1"};
        // An empty text is stored as NULL while "0" stays a zero, so tests can have both. Ten
        // fixed values and nine amounts make 19; missing ones are filled with NULL.
        for (const char* a : amounts) v << (*a ? QVariant(QString::fromLatin1(a)) : QVariant());
        while (v.size() < 19) v << QVariant();
        // Five note numbers bring the list to 24, one for each placeholder. More than nine amounts
        // or five notes would no longer fit the columns.
        for (const char* n : notes) v << (*n ? QVariant(QString::fromLatin1(n)) : QVariant());
        while (v.size() < 24) v << QVariant();
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, VOH_NO, USR_NO, REM, CACC_NO, BACC_NO, "
                           "AMTN_BC, AMTN_BB, AMTN_CHK1, AMTN_CHK2, AMTN_CHK3, AMTN_CHK4, AMTN_CHK5, AMTN_ARP, AMTN_IRP, "
                           "CHK1_NO, CHK2_NO, CHK3_NO, CHK4_NO, CHK5_NO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           v));
    }
    // ITM names the party line the account belongs to, and ITM2 numbers the accounts within that
    // line.
    void otherLine(const char* side, const char* no, int itm, int itm2, const char* acc, const char* amtn) {
        company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN) VALUES (?, ?, ?, ?, ?, ?)",
                           {side, no, itm, itm2, acc, amtn}));
    }
};

}  // namespace qen::test
