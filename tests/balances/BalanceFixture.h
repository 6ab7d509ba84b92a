/*
 * Fills a fresh company with the master rows the balances need and turns one-line calls into
 * stored items, receipts, offsets and batch write-offs. A test writes its items and the lines that
 * settle them, which are tied to an item by its number alone, and then run() builds a report over
 * what is stored. The readers below it look at the main table of the report that run() left in
 * report_, so they need a run first.
 */
#pragma once
// A company with customers, suppliers, salesmen, areas and departments, and the helpers that
// write open items and the three kinds of write-off lines the balances read.

#include <memory>

#include "Language.h"
#include "TestCompany.h"
#include "balances/Balance.h"

namespace qen::test {

// Dates are bound as midnight of their day.
inline QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
inline QVariant money(const QString& v) { return QVariant::fromValue(Decimal::fromString(v)); }
// Null comes back as an empty text, so a test can tell a missing amount from a zero.
inline QString dec(const QVariant& v) { return v.isNull() ? QString() : Decimal::fromVariant(v).toString(2); }

class BalanceTest : public CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        const struct {
            const char *no, *obj, *area;
        } parties[] = {{"C1", "1", "N"}, {"C2", "1", "S"}, {"C3", "1", "S"}, {"G1", "1", "N"}, {"V1", "2", ""}, {"V2", "3", ""}};
        // An empty area is stored as NULL, not as an empty text; V1 and V2 have none.
        for (const auto& p : parties)
            company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUS_ARE) VALUES (?, ?, ?, ?, ?)",
                               {p.no, p.obj, QString(p.no) + " Ltd", QString(p.no) + "s", *p.area ? QVariant(p.area) : QVariant()}));
        // C3 is a member of the group G1.
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('G1', 'C3')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Sally'), ('S2', 'Sam')"));
        company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales'), ('D2', 'Export')"));
        // Each department is also listed under itself, so the rows of D1 give D1 and D2, those of
        // D2 only D2. CUST_CHK above has no such row for G1.
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('D1', 'D1'), ('D1', 'D2'), ('D2', 'D2')"));
    }
    // Callers name the fields in designated initializers, which must follow the order declared
    // here.
    struct Item {
        QString side = "1", opn = "2", no, cus = "C1", bilNo;
        QDate bilDd, payDd;
        QString amtn, sal, dep, cur, amt, rate;
    };
    // Derives what the caller leaves out: item "A1" gets bill "BA1" and invoice "IA1", the due
    // date falls back to the bill date and the rate to 1. Salesman, department, currency and
    // currency amount stay NULL when empty.
    void item(const Item& i) {
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN, SAL_NO, DEP, "
                           "CUR_ID, AMT, EXC_RTO, INV_NO) VALUES (?, ?, ?, ?, 'SA', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {i.side, i.opn, i.no, i.cus, i.bilNo.isEmpty() ? "B" + i.no : i.bilNo,
                            i.bilDd.isValid() ? day(i.bilDd) : QVariant(), day(i.payDd.isValid() ? i.payDd : i.bilDd), money(i.amtn),
                            i.sal.isEmpty() ? QVariant() : i.sal, i.dep.isEmpty() ? QVariant() : i.dep,
                            i.cur.isEmpty() ? QVariant() : i.cur, i.amt.isEmpty() ? QVariant() : money(i.amt),
                            money(i.rate.isEmpty() ? "1" : i.rate), "I" + i.no}));
    }
    // A receipt (side "1") or payment line writing off `amtn` of item `arpNo`.
    void receipt(const QString& side, const QString& rpNo, const QString& arpNo, const QDate& dd, const QString& amtn,
                 const QString& amt = {}) {
        // Both line numbers are fixed at 1, so give each call its own rpNo. Without `amt` the
        // currency amount is NULL, not zero.
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS, AMT_CLS) "
                           "VALUES (?, ?, 1, 1, ?, '2', ?, ?, ?)",
                           {side, rpNo, arpNo, day(dd), money(amtn), amt.isEmpty() ? QVariant() : money(amt)}));
    }
    // An offset by a bill of the other side (`rpSide`) against item `arpNo`.
    void offset(const QString& rpSide, const QString& rpNo, const QString& arpNo, const QDate& dd, const QString& amtn) {
        company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, RP_DD, AMTN_CLS) VALUES (?, ?, 1, ?, '2', ?, ?)",
                           {rpSide, rpNo, arpNo, day(dd), money(amtn)}));
    }
    // A batch write-off line of the side against item `arpNo`.
    void batch(const QString& side, const QString& clsNo, const QString& arpNo, const QDate& dd, const QString& amtn) {
        // `side` goes in twice, as the side of the write-off and as that of the item, so the two
        // can't differ here.
        company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS) "
                           "VALUES (?, ?, 1, ?, '2', ?, ?, ?)",
                           {side, clsNo, side, arpNo, day(dd), money(amtn)}));
    }

    BalanceReport& run(const BalanceConditions& c, BalanceSide side = BalanceSide::Receivable) {
        // Replaces the report of the run before; references to it or to its tables are dead from
        // here on.
        report_ = std::make_unique<BalanceReport>(ctx(), side);
        report_->frame().FirstRows = 0;
        report_->show();
        // Set after show(), so these conditions replace whatever the report holds by then.
        report_->conditions = c;
        // EXPECT, because ASSERT can't be used in a function that returns a value; a test goes on
        // after a failed run.
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    // March 2026 by customer, without page breaks, zero balances listed.
    static BalanceConditions march(int type = 0) {
        BalanceConditions c;
        c.type = type;
        c.pagePerGroup = false;
        c.from = QDate(2026, 3, 1);
        c.to = QDate(2026, 3, 31);
        return c;
    }
    MMemTable& result() { return report_->frame().mainTable(); }
    QVariant at(int row, const char* f) { return result().rowValue(row, result().fieldIndex(f)); }
    // Gives the first match, or -1 when no row has the bill number; check it before handing it to
    // at().
    int rowOf(const QString& billNo) {
        for (int r = 0; r < result().recordCount(); ++r)
            if (at(r, "BIL_NO").toString() == billNo) return r;
        return -1;
    }
    QString openingLabel() { return LoadFormStr(ctx(), "QENAM", 10090); }
    // Opening rows carry the label in BIL_NO where others have a bill number, and there can be
    // several, which rowOf() would not show.
    QList<int> openingRows() {
        QList<int> out;
        for (int r = 0; r < result().recordCount(); ++r)
            if (at(r, "BIL_NO").toString() == openingLabel()) out << r;
        return out;
    }

    std::unique_ptr<BalanceReport> report_;
};

}  // namespace qen::test
