// Single-customer receipts saved through the bill object on a company with 100,000 open items
// (1,000 customers with 100 items each): each receipt takes cash 100 and bank 200 and writes off
// the customer's three oldest items of 100. Against the bare statements one such save needs (the
// head, the summary row, three lines, three item updates, two bank documents with one line each,
// their two monthly totals, the month's balance row and the three number counters), prepared and
// run in one transaction. Only the save is timed; the window's work before it (new bill, party,
// grid load and distribution) is not.
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>

#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"

using namespace qen;

namespace {

constexpr int kCustomers = 1000;
constexpr int kItemsEach = 100;

QString customer(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QChar(u'0')); }

void fill(test::TestCompany& c) {
    // The clerk holds every right on the bills.
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO) VALUES ('C1', 'Cash', '2', 'D1', '1001'), "
               "('B1', 'Bank', '1', 'D1', '1002')"));
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID, XG_ID) VALUES ('RT', 'RTYMDDNNNN', 'N', 'N'), "
               "('BT', 'BTYYMMNNNN', 'N', 'N')"));
    QSqlDatabase db = c.orv();
    Transaction t(db);
    QSqlQuery cust(db), item(db);
    cust.prepare(QStringLiteral("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME) VALUES (?, '1', ?)"));
    item.prepare(QStringLiteral("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, "
                                "AMTN, CLOSE_ID) VALUES ('1', '2', ?, ?, 'SA', ?, ?, ?, 100, 'F')"));
    int n = 0;
    for (int k = 0; k < kCustomers; ++k) {
        cust.bindValue(0, customer(k));
        cust.bindValue(1, QStringLiteral("Customer %1").arg(k));
        if (!cust.exec()) Database::raise(cust.lastError(), cust.lastQuery());
        for (int i = 0; i < kItemsEach; ++i) {
            const QString no = QStringLiteral("A%1").arg(++n, 8, 10, QChar(u'0'));
            const QDate d = QDate(2026, 1, 1).addDays(i * 3);
            item.bindValue(0, no);
            item.bindValue(1, customer(k));
            item.bindValue(2, QStringLiteral("SA%1").arg(n, 8, 10, QChar(u'0')));
            item.bindValue(3, QDateTime(d, QTime(0, 0)));
            item.bindValue(4, QDateTime(d.addDays(30), QTime(0, 0)));
            if (!item.exec()) Database::raise(item.lastError(), item.lastQuery());
        }
    }
    cust.finish();
    item.finish();
    t.commit();
    Database::exec(db, Sql(Database::engineOf(db) == Engine::SQLite ? "ANALYZE" : "ANALYZE MF_ARP"));
}

// The statements of one save, written straight.
class Baseline {
public:
    explicit Baseline(QSqlDatabase db) : db_(db) {
        const char* texts[] = {
            "INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, DEP, CACC_NO, AMTN_BC, BACC_NO, AMTN_BB, BC_NO, "
            "BB_NO, AMTN_CLS, CLS_ID, USR, CHK_MAN, CLS_DATE) VALUES ('9', ?, 1, ?, ?, '0000', 'C1', 100, 'B1', 200, ?, "
            "?, 300, 'T', 'ADMIN', 'ADMIN', ?)",
            "INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, DEP, AMTN, AMTN_ARP, AMTN_REST) VALUES ('9', ?, ?, '0000', 300, "
            "10000, 300)",
            "INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, BIL_DD, AMTN_CLS, RP_DD) "
            "VALUES ('9', ?, 1, ?, ?, '2', ?, ?, 100, ?)",
            "UPDATE MF_ARP SET AMTN_RCV = COALESCE(AMTN_RCV, 0) + 100, CLOSE_ID = CASE WHEN AMTN = COALESCE(AMTN_RCV, 0) + "
            "100 THEN 'T' ELSE 'F' END WHERE ARP_ID = '1' AND ARP_NO = ?",
            "INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BIL_NO, BACC_NO, DEP, AMTN, USR, CHK_MAN, CLS_DATE) VALUES "
            "('B9', ?, ?, ?, ?, 'D1', ?, 'ADMIN', 'ADMIN', ?)",
            "INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, AMTN, CUS_NO) VALUES ('B9', ?, 1, '+', ?, ?, ?)",
            "INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (9999, ?, 'D1', 1, 'F', ?) "
            "ON CONFLICT (YEARS, BACC_NO, DEP, MONTHS, OPN_ID) DO UPDATE SET AMTN = SBAC.AMTN + excluded.AMTN",
            "INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CLS) VALUES ('9', 9999, ?, 1, '', 300) "
            "ON CONFLICT (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO) DO UPDATE SET AMTN_CLS = SARP.AMTN_CLS + excluded.AMTN_CLS",
            "UPDATE BILN SET DEL_ID = DEL_ID WHERE BIL_ID = ?",
        };
        for (const char* text : texts) {
            auto q = std::make_unique<QSqlQuery>(db_);
            if (!q->prepare(QLatin1String(text))) Database::raise(q->lastError(), QLatin1String(text));
            q_.push_back(std::move(q));
        }
    }
    void save(int bill, const QString& cus, const QStringList& items) {
        const QString no = QStringLiteral("X%1").arg(bill, 9, 10, QChar(u'0'));
        const QVariant date = QDateTime(QDate(2026, 3, 10), QTime(0, 0));
        Transaction t(db_);
        run(8, {QStringLiteral("RT")});
        run(8, {QStringLiteral("BT")});
        run(8, {QStringLiteral("BT")});
        run(0, {no, date, cus, no + "C", no + "B", date});
        run(1, {no, date});
        for (int i = 0; i < items.size(); ++i) {
            run(2, {no, i + 1, items[i], cus, date, date});
            run(3, {items[i]});
        }
        for (const char* s : {"C", "B"}) {
            const QString bb = no + QLatin1String(s);
            run(4, {bb, date, "RT" + no, QLatin1String(s) + QStringLiteral("1"), 100, date});
            run(5, {bb, date, 100, cus});
            run(6, {QLatin1String(s) + QStringLiteral("1"), 100});
        }
        run(7, {cus});
        t.commit();
    }

private:
    void run(int i, const QVariantList& values) {
        QSqlQuery& q = *q_[i];
        for (int v = 0; v < values.size(); ++v) q.bindValue(v, values[v]);
        if (!q.exec()) Database::raise(q.lastError(), q.lastQuery());
    }
    QSqlDatabase db_;
    std::vector<std::unique_ptr<QSqlQuery>> q_;
};

void SaveReceipts(benchmark::State& state) {
    test::TestCompany c;
    fill(c);
    TQenAAData data(c.ctx());
    ReceiptBill bill(c.ctx(), data, QStringLiteral("1"));
    bill.options.LessPay = true;
    Baseline baseline(c.orv());
    ScriptedPrompter prompts;
    using clock = std::chrono::steady_clock;
    double projectNs = 0, baselineNs = 0;
    long calls = 0;
    int k = 0;
    for (auto _ : state) {
        const QString cus = customer(k++ % kCustomers);
        bill.newBill();
        MSQLTable& h = bill.head();
        h.setValue(QStringLiteral("RP_DD"), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        bill.leaveDate();
        h.setValue(QStringLiteral("CUS_NO"), cus);
        bill.leaveCustomer();
        h.setValue(QStringLiteral("CACC_NO"), QStringLiteral("C1"));
        h.setValue(QStringLiteral("AMTN_BC"), Decimal(100).toVariant());
        h.setValue(QStringLiteral("BACC_NO"), QStringLiteral("B1"));
        h.setValue(QStringLiteral("AMTN_BB"), Decimal(200).toVariant());
        bill.distribute();
        QStringList items;
        DataSet& g = bill.gridTable();
        for (int r = 0; r < g.recordCount() && items.size() < 3; ++r)
            items << g.rowValue(r, g.fieldIndex(QStringLiteral("ARP_NO"))).toString();
        const auto t0 = clock::now();
        if (!bill.save()) {
            state.SkipWithError(("the receipt was not saved: " + prompts.shown.join(" / ")).toStdString().c_str());
            break;
        }
        const auto t1 = clock::now();
        baseline.save(int(calls), cus, items);
        const auto t2 = clock::now();
        const double p = std::chrono::duration<double, std::nano>(t1 - t0).count();
        projectNs += p;
        baselineNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        state.SetIterationTime(p / 1e9);
        ++calls;
    }
    if (calls == 0) return;
    state.counters["project_ns"] = projectNs / double(calls);
    state.counters["baseline_ns"] = baselineNs / double(calls);
    state.counters["ratio"] = baselineNs > 0 ? projectNs / baselineNs : 0;
}

}  // namespace

BENCHMARK(SaveReceipts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qEnvironmentVariableIntValue("QEN_RECEIPT_SAVES") > 0 ? qEnvironmentVariableIntValue("QEN_RECEIPT_SAVES") : 200);
