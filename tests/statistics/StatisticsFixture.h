/*
 * Writes open items and clearing lines straight into the test company's tables and reads a
 * report's result back as text. A test describes its rows as plain values, the two add overloads
 * turn them into inserts, and after a run val and rowOf compare cells by field name. An item and
 * its clearing lines meet through the side, number and opening flag the test gives them; nothing
 * here checks that a cleared item exists. Several optional values turn from empty text into NULL
 * on the way in, and NULL reads as empty text on the way out.
 */
#pragma once
// Open items and the three kinds of clearing line for the statistics tests, and cell access of
// a frame's result.
#include <QDateTime>

#include "Progress.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

namespace qen::test {

inline QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
inline QVariant money(const QString& v) { return QVariant::fromValue(Decimal::fromString(v)); }
// A test that needs empty text in such a column has to update the row afterwards, because this
// stores NULL.
inline QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// A progress window whose clerk has already pressed cancel.
struct CancelledProgress : ProgressSink {
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void setText(const QString&) override {}
    bool cancelled() const override { return true; }
};

// Tests fill this by position and most fields are strings, so a field put in the middle would
// shift the later values without a compile error.
struct OpenItem {
    QString no, cus;
    QDate bil;  // null: undated
    QString amtn;
    QString side = QStringLiteral("1");
    // 1 marks an opening item, 2 a regular one. It is stored as given, so empty text stays empty
    // text and does not become NULL.
    QString opn = QStringLiteral("2");
    QString cur = {};
    QString amt = {};
    QString sal = {};
    QString dep = {};
    QString bilId = QStringLiteral("SA");
    QString bilNo = {};
};

// 1 offset by the other side (TF_QEN2), 2 write-off of a receipt or payment (TC_QEN), 3 batch (TF_CLS).
struct ClearingLine {
    int kind;
    // For kinds 2 and 3 this is the side of the cleared item; an offset carries the opposite side,
    // so a receipt (1) offsets a payable (2).
    QString rpId, rpNo;
    QString arpNo, cus;
    QDate date;  // null: undated
    QString amtn;
    // Empty is stored as NULL and makes the line unapproved.
    QString chkMan = QStringLiteral("BOSS");
    QString arpOpn = QStringLiteral("2");
    QString amt = {};
    int itm = 1, itm2 = 1;
};

class StatisticsCompanyTest : public CompanyTest {
protected:
    // The due date is derived: 30 days after the bill date, or NULL for an undated item. Without a
    // bill number of its own, item A1 gets bill BA1.
    void add(const OpenItem& i) {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, CUR_ID, AMT, AMTN, SAL_NO, DEP) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {i.side, i.opn, i.no, orNull(i.cus), i.bilId, i.bilNo.isEmpty() ? "B" + i.no : i.bilNo,
                            i.bil.isValid() ? day(i.bil) : QVariant(), i.bil.isValid() ? day(i.bil.addDays(30)) : QVariant(),
                            orNull(i.cur), i.amt.isEmpty() ? QVariant() : money(i.amt), money(i.amtn), orNull(i.sal), orNull(i.dep)}));
    }
    void add(const ClearingLine& l) {
        const QVariant date = l.date.isValid() ? day(l.date) : QVariant();
        const QVariant amt = l.amt.isEmpty() ? QVariant() : money(l.amt);
        if (l.kind == 3) {
            // The header is written once per batch number, so later lines of the batch leave its
            // first date, customer and approver in place.
            if (company().count("MF_CLS", Sql("RP_ID = ? AND CLS_NO = ?", {l.rpId, l.rpNo})) == 0)
                company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, CHK_MAN) VALUES (?, ?, ?, ?, ?)",
                                   {l.rpId, l.rpNo, date, l.cus, orNull(l.chkMan)}));
            // Both line numbers are folded into ITM: itm 1 with itm2 2 gives 102, which stays
            // distinct while itm2 is below 100.
            company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CUS_NO, CLS_DD, AMTN_CLS, AMT_CLS) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {l.rpId, l.rpNo, l.itm * 100 + l.itm2, l.rpId, l.arpOpn, l.arpNo, l.cus, date, money(l.amtn), amt}));
            return;
        }
        if (company().count("TF_QEN", Sql("RP_ID = ? AND RP_NO = ? AND ITM = ?", {l.rpId, l.rpNo, l.itm})) == 0)
            company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES (?, ?, ?, ?, ?, ?)",
                               {l.rpId, l.rpNo, l.itm, date, l.cus, orNull(l.chkMan)}));
        // An offset has no second line number, so itm2 has no effect here.
        if (l.kind == 1)
            company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, CUS_NO, RP_DD, AMTN_CLS, AMT_CLS) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {l.rpId, l.rpNo, l.itm, l.arpNo, l.arpOpn, l.cus, date, money(l.amtn), amt}));
        else
            company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS, AMT_CLS) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {l.rpId, l.rpNo, l.itm, l.itm2, l.arpNo, l.arpOpn, l.cus, date, money(l.amtn), amt}));
    }
    // The exact sum of a money column over the rows of a table that the condition picks.
    Decimal sumOf(const QString& table, const QString& field, const Sql& where) {
        Sql sql(QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(ctx().dialect().sum(field), table));
        return Decimal::fromVariant(company().scalar(sql.add(where)));
    }
    void customer(const QString& no, const QString& snm, const QString& area = {}) {
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUS_ARE) VALUES (?, '3', ?, ?, ?)", {no, snm + " Ltd", snm, orNull(area)}));
    }
    // The text of a cell (decimals as numbers, empty for null).
    static QString val(const MMemTable& t, int row, const QString& field) {
        const int f = t.fieldIndex(field);
        EXPECT_GE(f, 0) << field.toStdString();
        const QVariant v = t.rowValue(row, f);
        // NULL and empty text look alike to the caller, so a search for an empty value finds both.
        if (v.isNull()) return {};
        return t.fieldDefs()[f].type == FieldType::Decimal ? Decimal::fromVariant(v).toString() : v.toString();
    }
    // The row whose fields hold the values; -1 (and a failure) unless exactly one.
    static int rowOf(const MMemTable& t, const QStringList& fieldsAndValues) {
        QVector<int> found;
        for (int r = 0; r < t.recordCount(); ++r) {
            bool all = true;
            // The list alternates field and value; an entry left over at the end is ignored.
            for (int i = 0; i + 1 < fieldsAndValues.size(); i += 2) all = all && val(t, r, fieldsAndValues[i]) == fieldsAndValues[i + 1];
            if (all) found << r;
        }
        // Two matches fail just as none does, so a row split in two is noticed.
        EXPECT_EQ(found.size(), 1) << fieldsAndValues.join(' ').toStdString();
        return found.size() == 1 ? found[0] : -1;
    }
};

}  // namespace qen::test
