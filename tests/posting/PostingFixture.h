#pragma once
// A company with a cash and a bank account, two customers and a supplier, and the helpers the
// posting tests read their results with. Each posting runs inside a bill's transaction.

#include <QDate>
#include <functional>

#include "CompanyContext.h"
#include "Database.h"
#include "Decimal.h"
#include "SqlDataSets.h"
#include "TestCompany.h"
#include "posting/VoucherEngine.h"

namespace qen::test {

inline Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }
inline QDate day(int y, int m, int d) { return QDate(y, m, d); }
inline QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

class PostingTest : public CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, BNK_NO) VALUES "
                           "('C1', 'Cash', '2', 'D1', '1001', NULL), ('B1', 'Bank', '1', 'D2', '1002', 'BK1')"));
        company().exec(Sql("INSERT INTO BANK (BNK_NO, NAME, CHK_DAYS) VALUES ('BK1', 'First bank', 3)"));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, BANK_NO, ID_CODE, SO_CRD) VALUES "
                           "('K1', '1', 'Customer one', 'Cus1', 'BK1', '622-01', 'F'), "
                           "('K2', '1', 'Customer two', 'Cus2', NULL, NULL, 'T'), "
                           "('S1', '2', 'Supplier one', 'Sup1', NULL, NULL, NULL)"));
    }

    // Runs a bill's postings in one transaction, committed when they succeed.
    void inBill(const std::function<void()>& postings) {
        Transaction t(company().orv());
        postings();
        t.commit();
    }
    // Bills of `bilId` made by `usr` need approval: flow "M1", whose first step the boss approves.
    void addApprovalFlow(const QString& usr, const QString& bilId) {
        company().exec(Sql("INSERT INTO SH_USR (USR, BIL_ID, MOB_ID) VALUES (?, ?, 'M1')", {usr, bilId}));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES (?, 'M1', 1, 'BOSS') "
                           "ON CONFLICT (BIL_ID, MOB_ID, ITM) DO NOTHING",
                           {bilId}));
    }

    // An open item of an ordinary bill line (OPN_ID "2").
    void addItem(const char* arpId, const char* arpNo, const char* cusNo, const char* amtn, const char* curId = "",
                 const char* amt = "0") {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, DEP, "
                           "CUR_ID, AMT, AMTN, CLOSE_ID) VALUES (?, '2', ?, ?, 'ER', 'E001', ?, 'SM1', 'D7', ?, ?, ?, 'F')",
                           {arpId, arpNo, cusNo, QDate(2026, 3, 1), curId, D(amt).toVariant(), D(amtn).toVariant()}));
    }
    QString closeId(const char* arpId, const char* arpNo) {
        return text(Sql("SELECT CLOSE_ID FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?", {arpId, arpNo}));
    }
    Decimal received(const char* arpId, const char* arpNo) {
        return amount(Sql("SELECT AMTN_RCV FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?", {arpId, arpNo}));
    }

    // Template "01" of a bill kind, one line per account in ITM order (an empty text: no account).
    void addTemplate(const char* bilId, std::initializer_list<const char*> accounts) {
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, '01', 'T')", {bilId}));
        int itm = 0;
        for (const char* acc : accounts)
            company().exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES (?, '01', ?, 'D', ?)",
                               {bilId, ++itm, *acc ? QVariant(acc) : QVariant()}));
    }
    // A voucher's lines as "DC ACC_NO AMTN OBJ", sorted; empty for no voucher.
    QStringList voucherLines(const QString& makNo) {
        QStringList out;
        if (makNo.isEmpty()) return out;
        MQuery q(ctx().orvDataName());
        q.setSql(Sql("SELECT DC, ACC_NO, AMTN, OBJ FROM VDTL WHERE MAK_NO = ?", {makNo}));
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << QStringList{q.asString("DC"), q.asString("ACC_NO"), q.asDecimal("AMTN").toString(),
                               q.asString("OBJ").trimmed()}
                       .join(u' ')
                       .trimmed();
        out.sort();
        return out;
    }
    // The remark the last voucher built gave its first line on an account.
    QString lineRemark(const char* accNo) {
        if (const VoucherGeneration* g = LastVoucherGeneration(ctx()))
            for (const VoucherLine& l : g->tables.Lines)
                if (l.AccNo == QLatin1String(accNo)) return l.AccRem;
        return {};
    }

    // One value of the first row of a select (a null Decimal reads as 0).
    Decimal amount(const Sql& sql) {
        MQuery q(ctx().orvDataName());
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? Decimal(0) : q.field(0).asDecimal();
    }
    QString text(const Sql& sql) { return company().scalar(sql).toString(); }
    bool isNull(const Sql& sql) { return company().scalar(sql).isNull(); }
    int count(const QString& table, const Sql& where = {}) { return company().count(table, where); }
};

}  // namespace qen::test
