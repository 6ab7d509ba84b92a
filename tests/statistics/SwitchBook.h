#pragma once
// One book of receivables and payables for the tables of switch cases of the statistics
// reports: a customer group (C1 heads C2), two areas, two salesmen, departments with a
// sub-department and items without one, local and dollar items, an opening item, undated ones,
// items before, in and after November 2026 (the period), returns, settled items, a party without
// movement in the period, approved and unapproved clearings of the three kinds, an undated one,
// one whose opening flag is empty and one of no item. The payable side holds the same items of
// the purchase kinds at twice the amounts. Each case's rows are compared with the stored rows of
// tests/statistics/rows/, the same file on SQLite and PostgreSQL.
#include "ReportFormats.h"
#include "StatisticsFixture.h"
#include "StoredRows.h"

namespace qen::test {

class SwitchBookTest : public StatisticsCompanyTest {
protected:
    void seedBook() {
        customer("C1", "Pacific", "N");
        customer("C2", "Branch", "S");
        customer("C3", "Summit", "N");
        customer("C4", "Quiet", "S");
        customer("C5", "Even");
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C1', 'C2')"));
        company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North area'), ('S', 'South area')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('E1', 'Amy'), ('E2', 'Ben')"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North'), ('D11', 'North-east'), ('D2', 'South')"));
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('D1', 'D11')"));
        company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('M1', 'Lamps'), ('M2', 'Cables')"));
        company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, IDX1, UT) VALUES ('P1', 'Lamp', 'M1', 'PCS'), ('P2', 'Cable', 'M2', 'M')"));
        seedSide("1");
        seedSide("2");
    }

    // The rows of a result table as the stored files spell them, the total-row mark of CUR_ID
    // shown as "(sum)".
    static QStringList bookRows(DataSet& t, const QStringList& fields = {}) {
        QStringList rows = StoredRowsOf(t, fields);
        for (QString& r : rows) r.replace(kTotalRowMark, QStringLiteral("(sum)"));
        return rows;
    }
    static QStringList fieldNames(const DataSet& t) {
        QStringList names;
        for (const FieldDef& f : t.fieldDefs()) names << f.name;
        return names;
    }
    ::testing::AssertionResult matchesBook(const QString& name, DataSet& t, const QStringList& fields = {}) {
        return MatchesStoredRows(QStringLiteral("statistics"), name, fields.isEmpty() ? fieldNames(t) : fields, bookRows(t, fields));
    }

private:
    void seedSide(const QString& side) {
        const bool ar = side == u"1";
        const QString other = ar ? QStringLiteral("2") : QStringLiteral("1");
        // The purchase kinds of the sales kinds.
        const auto kind = [ar](const QString& k) {
            if (ar) return k;
            return k == u"SA" ? QStringLiteral("PC") : k == u"SD" ? QStringLiteral("PD") : k == u"LN" ? QStringLiteral("BN")
                                                                                                       : QStringLiteral("EP");
        };
        const auto amount = [ar](const QString& v) { return ar ? v : (Decimal::fromString(v) * Decimal(2)).toString(); };
        struct ItemRow {
            const char *no, *cus;
            QDate bil;
            const char *amtn, *opn, *cur, *amt, *sal, *dep, *kind;
        };
        const ItemRow items[] = {
            {"I01", "C1", QDate(2025, 12, 10), "500", "1", "", "", "E1", "D1", "SA"},      // opening item
            {"I02", "C1", QDate(2026, 3, 5), "200", "2", "USD", "20", "E1", "D11", "SA"},  // before the period
            {"I03", "C1", QDate(2026, 11, 5), "300", "2", "", "", "E2", "D2", "SA"},
            {"I04", "C2", QDate(2026, 11, 12), "150", "2", "USD", "15", "E2", "D1", "SA"},  // of the member
            {"I05", "C2", QDate(2026, 10, 5), "80", "2", "", "", "E1", "D2", "SA"},        // settled; due in the period
            {"I06", "C3", QDate(2026, 11, 20), "120", "2", "USD", "12", "E1", "", "LN"},    // of no department
            {"I07", "C3", QDate(2026, 12, 5), "999", "2", "", "", "E1", "D1", "SA"},       // after the period
            {"I08", "C4", QDate(2026, 9, 1), "60", "2", "", "", "E2", "D1", "ER"},         // no movement in the period
            {"I09", "C3", QDate(2026, 11, 25), "-40", "2", "", "", "E2", "D2", "SD"},      // a return
            {"I10", "C5", QDate(2026, 11, 8), "90", "2", "", "", "E1", "D2", "SA"},        // settled, a zero balance
            {"I11", "C1", QDate(), "25", "2", "", "", "E1", "D1", "SA"},                   // undated
        };
        for (const ItemRow& i : items) {
            OpenItem o{i.no, i.cus, i.bil, amount(i.amtn), side, i.opn, i.cur};
            if (*i.amt) o.amt = amount(i.amt);
            o.sal = i.sal, o.dep = i.dep, o.bilId = kind(i.kind);
            add(o);
        }
        // The lines of the bills, with the products of two middle categories.
        const QString pss = QStringLiteral("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, QTY, UP, AMTN_NET, TAX, AMT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const auto line = [&](const QString& k, const char* bill, int itm, const char* prd, const char* qty, const char* up,
                              const char* net, const char* tax, const QVariant& amt) {
            company().exec(Sql(pss, {kind(k), QString::fromLatin1(bill), itm, QString::fromLatin1(prd), money(qty), money(amount(up)),
                                     money(amount(net)), money(amount(tax)), amt}));
        };
        line("SA", "BI02", 1, "P1", "4", "50", "200", "0", money(amount("20")));
        line("SA", "BI03", 1, "P2", "2", "100", "190", "10", QVariant());
        line("SA", "BI03", 2, "P1", "1", "95", "95", "5", QVariant());
        line("SA", "BI04", 1, "P1", "3", "50", "150", "0", money(amount("15")));
        line("SD", "BI09", 1, "P2", "1", "40", "40", "0", QVariant());
        line("SA", "BI10", 1, "P1", "1", "90", "90", "0", QVariant());
        company().exec(Sql("INSERT INTO TF_BLN (BL_ID, BL_NO, ITM, PRD_NO, QTY, UP, AMTN_RNT_NET, TAX_RNT, AMT_RNT) "
                           "VALUES (?, 'BI06', 1, 'P1', 4, ?, ?, 0, ?)",
                           {kind("LN"), money(amount("30")), money(amount("120")), money(amount("12"))}));

        struct LineRow {
            int kind;
            const char *rp, *arp, *cus;
            QDate date;
            const char *amtn, *chk, *opn, *amt;
        };
        const LineRow lines[] = {
            {2, "R01", "I02", "C1", QDate(2026, 4, 20), "50", "BOSS", "2", "5"},
            {2, "R02", "I03", "C1", QDate(2026, 11, 15), "100", "BOSS", "2", ""},
            {2, "R03", "I04", "C2", QDate(2026, 11, 18), "60", "", "2", "6"},          // unapproved
            {1, "P01", "I05", "C2", QDate(2026, 10, 25), "50", "BOSS", "2", ""},       // offset by the other side
            {3, "B01", "I05", "C2", QDate(2026, 11, 3), "30", "BOSS", "2", ""},        // batch write-off
            {3, "B02", "I06", "C3", QDate(2026, 11, 28), "20", "BOSS", "", "2"},       // its opening flag empty
            {2, "R04", "I01", "C1", QDate(2026, 11, 10), "100", "", "1", ""},          // unapproved, of the opening item
            {2, "R05", "I01", "C1", QDate(), "25", "BOSS", "1", ""},                   // undated
            {2, "R06", "I10", "C5", QDate(2026, 11, 9), "90", "BOSS", "2", ""},
            {1, "P02", "I07", "C3", QDate(2026, 12, 10), "100", "BOSS", "2", ""},      // after the period
            {2, "R07", "GONE", "C3", QDate(2026, 11, 22), "7", "BOSS", "2", ""},       // of no item
        };
        for (const LineRow& l : lines) {
            ClearingLine c{l.kind, l.kind == 1 ? other : side, QString::fromLatin1(l.rp), QString::fromLatin1(l.arp),
                           QString::fromLatin1(l.cus), l.date, amount(l.amtn), QString::fromLatin1(l.chk), QString::fromLatin1(l.opn)};
            if (*l.amt) c.amt = amount(l.amt);
            add(c);
        }
    }
};

}  // namespace qen::test
