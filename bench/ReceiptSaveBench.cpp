// Single-party receipts (payments) saved through the bill object on a company with 100,000 open
// items (1,000 customers, or suppliers, with 100 items each): each takes cash 100 and bank 200 and
// writes off the party's three oldest items of 100. Against the bare statements that write the
// same rows: the head, the summary row, three lines, three item updates, two bank documents with
// one line each, their two monthly totals, the month's balance row and the three number counters,
// prepared and run in one transaction. Only the save is timed; the window's work before it (new
// bill, party, grid load and distribution) is not.
#include <QSqlError>
#include <QSqlQuery>

#include <map>

#include "BenchSupport.h"
#include "Database.h"
#include "Prompt.h"
#include "SaveSupport.h"
#include "TestCompany.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"

using namespace qen;

namespace {

constexpr int kParties = 1000;
constexpr int kItemsEach = 100;

QString party(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QChar(u'0')); }

// Side "1": customers and receivable items; "2": suppliers and payable items.
void fill(test::TestCompany& c, const QString& side) {
    // The clerk holds every right on the bills.
    Database::exec(c.sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                {c.ctx().record.CompNo, c.ctx().record.UserName}));
    c.exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO) VALUES ('C1', 'Cash', '2', 'D1', '1001'), "
               "('B1', 'Bank', '1', 'D1', '1002')"));
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID, XG_ID) VALUES ('RT', 'RTYMDDNNNN', 'N', 'N'), "
               "('PT', 'PTYMDDNNNN', 'N', 'N'), ('BT', 'BTYYMMNNNN', 'N', 'N')"));
    c.exec(Sql("INSERT INTO BILN1 (PAT, SQ) VALUES ('RT6310NNNN', 0), ('PT6310NNNN', 0), ('BT2603NNNN', 0)"));
    QSqlDatabase db = c.orv();
    const Engine engine = Database::engineOf(db);
    Transaction t(db);
    QSqlQuery cust(db), item(db);
    cust.prepare(QStringLiteral("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME) VALUES (?, ?, ?)"));
    item.prepare(QStringLiteral("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, "
                                "AMTN, CLOSE_ID) VALUES (?, '2', ?, ?, ?, ?, ?, ?, 100, 'F')"));
    int n = 0;
    for (int k = 0; k < kParties; ++k) {
        cust.bindValue(0, party(k));
        cust.bindValue(1, side);
        cust.bindValue(2, QStringLiteral("Party %1").arg(k));
        if (!cust.exec()) Database::raise(cust.lastError(), cust.lastQuery());
        for (int i = 0; i < kItemsEach; ++i) {
            const QString no = QStringLiteral("A%1").arg(++n, 8, 10, QChar(u'0'));
            const QDate d = QDate(2026, 1, 1).addDays(i * 3);
            const QVariantList values{side, no, party(k), side == u"1" ? QStringLiteral("SA") : QStringLiteral("PC"),
                                      QStringLiteral("SA%1").arg(n, 8, 10, QChar(u'0')), QDateTime(d, QTime(0, 0)),
                                      QDateTime(d.addDays(30), QTime(0, 0))};
            for (int v = 0; v < values.size(); ++v) item.bindValue(v, Database::bindable(values[v], engine));
            if (!item.exec()) Database::raise(item.lastError(), item.lastQuery());
        }
    }
    cust.finish();
    item.finish();
    t.commit();
    Database::exec(db, Sql(engine == Engine::SQLite ? "ANALYZE" : "ANALYZE MF_ARP"));
}

// What the clerk typed in: the party and the items the distribution wrote off, with their dates.
struct Typed {
    QString party;
    QStringList items;
    QList<QDateTime> itemDates;
};

// The statements of one save, written straight.
class Baseline {
public:
    Baseline(QSqlDatabase db, const QString& side) : bare_(db), side_(side) {}
    void save(const Typed& t) {
        const Dialect d = bare_.dialect();
        const bool payment = side_ == u"2";
        const QString kind = payment ? QStringLiteral("PT") : QStringLiteral("RT");
        const QVariant date = QDateTime(QDate(2026, 3, 10), QTime(0, 0));
        Transaction tx(bare_.db());
        const QString no = bare_.number(kind + QStringLiteral("6310NNNN"));
        const QString bc = bare_.number(QStringLiteral("BT2603NNNN")), bb = bare_.number(QStringLiteral("BT2603NNNN"));
        bare_.run(QStringLiteral("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, DEP, EXC_RTO, CACC_NO, AMTN_BC, "
                                 "BC_NO, BACC_NO, AMTN_BB, BB_NO, AMTN_CLS, CLS_ID, IRP_ID, INCLUDESON, USR, PRT_SW, "
                                 "CHK_MAN, CLS_DATE) VALUES (?, ?, 1, ?, ?, '0000', 1, 'C1', 100, ?, 'B1', 200, ?, 300, "
                                 "'T', 'F', 'F', 'ADMIN', 'N', 'ADMIN', ?)"),
                  {side_, no, date, t.party, bc, bb, date});
        bare_.run(QStringLiteral("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, DEP, AMTN, AMTN_ARP, AMTN_REST) "
                                 "VALUES (?, ?, ?, '0000', 300, 10000, 300)"),
                  {side_, no, date});
        // The items' write-offs by the month of their bills.
        std::map<std::pair<int, int>, Decimal> months;
        for (int i = 0; i < t.items.size(); ++i) {
            bare_.run(QStringLiteral("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, BIL_DD, "
                                     "AMTN_CLS, AMT_CLS, RP_DD) VALUES (?, ?, 1, ?, ?, '2', ?, ?, 100, 0, ?)"),
                      {side_, no, i + 1, t.items[i], t.party, t.itemDates[i], date});
            bare_.run(QStringLiteral("UPDATE MF_ARP SET AMTN_RCV = ") + d.plus(QStringLiteral("COALESCE(AMTN_RCV, 0)"), QStringLiteral("?")) +
                          QStringLiteral(", CLOSE_ID = 'T' WHERE ARP_ID = ? AND ARP_NO = ? AND OPN_ID = '2'"),
                      {Decimal(100).toVariant(), side_, t.items[i]});
            Decimal& m = months[{t.itemDates[i].date().year(), t.itemDates[i].date().month()}];
            m = m + Decimal(100);
        }
        const struct {
            const QString& no;
            const char* account;
            const char* ledger;
            int amount;
        } entries[] = {{bc, "C1", "1001", 100}, {bb, "B1", "1002", 200}};
        for (const auto& e : entries) {
            const QVariant amount = Decimal(e.amount).toVariant();
            const QVariant signedAmount = Decimal(payment ? -e.amount : e.amount).toVariant();
            // The empty texts bound as the save binds them (NULL).
            const QString none;
            bare_.run(QStringLiteral("INSERT INTO MF_BAC (BB_ID, BB_NO, BB_DD, BIL_NO, PAY_MAN, USR, OPN_ID, BACC_NO, DEP, "
                                     "ACC_NO, CUR_ID, EXC_RTO, AMTN, PRT_SW, CHK_MAN, CLS_DATE) VALUES ('BT', ?, ?, ?, ?, "
                                     "'ADMIN', 'F', ?, 'D1', ?, ?, 1, ?, 'N', 'ADMIN', ?)"),
                      {e.no, date, kind + no, none, QLatin1String(e.account), QLatin1String(e.ledger), none,
                       signedAmount, date});
            bare_.run(QStringLiteral("INSERT INTO TF_BAC (BB_ID, BB_NO, ITM, ADD_ID, BB_DD, CUR_ID, EXC_RTO, AMTN, DEP, "
                                     "CUS_NO, INV_NO, REM) VALUES ('BT', ?, 1, ?, ?, ?, 1, ?, '0000', ?, ?, ?)"),
                      {e.no, payment ? QStringLiteral("-") : QStringLiteral("+"), date, none, amount, t.party, none, none});
            bare_.run(QStringLiteral("INSERT INTO SBAC (YEARS, BACC_NO, DEP, MONTHS, OPN_ID, AMTN) VALUES (2026, ?, 'D1', "
                                     "3, 'F', ?) ON CONFLICT (YEARS, BACC_NO, DEP, MONTHS, OPN_ID) DO UPDATE SET AMTN = ") +
                          d.plus(QStringLiteral("SBAC.AMTN"), QStringLiteral("excluded.AMTN")),
                      {QLatin1String(e.account), signedAmount});
        }
        // A receipt makes sure of the party's row of its own month.
        if (!payment)
            bare_.run(QStringLiteral("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CLS, AMTN_CHK, AMTN_FAX) "
                                     "VALUES (?, 2026, ?, 3, '', 0, 0, 0) ON CONFLICT (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO) "
                                     "DO NOTHING"),
                      {side_, t.party});
        for (const auto& [month, amount] : months)
            bare_.run(QStringLiteral("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_CLS) VALUES (?, ?, ?, "
                                     "?, '', ?) ON CONFLICT (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO) DO UPDATE SET AMTN_CLS = ") +
                          d.plus(QStringLiteral("SARP.AMTN_CLS"), QStringLiteral("excluded.AMTN_CLS")),
                      {side_, month.first, t.party, month.second, amount.toVariant()});
        tx.commit();
    }

private:
    bench::BareStatements bare_;
    QString side_;
};

// The party's three oldest open items, as the distribution takes them.
Typed openItems(QSqlDatabase db, const QString& side, const QString& cus) {
    Typed t;
    t.party = cus;
    QSqlQuery q = Database::exec(db, Sql(QStringLiteral("SELECT ARP_NO, BIL_DD FROM MF_ARP WHERE ARP_ID = ? AND CUS_NO = ? "
                                                        "AND CLOSE_ID = 'F' ORDER BY BIL_DD, ARP_NO LIMIT 3"),
                                         {side, cus}));
    while (q.next()) {
        t.items << q.value(0).toString();
        t.itemDates << q.value(1).toDateTime();
    }
    return t;
}

void SaveSide(benchmark::State& state, const QString& side) {
    test::TestCompany c;
    fill(c, side);
    TQenAAData data(c.ctx());
    ReceiptBill bill(c.ctx(), data, side);
    bill.options.LessPay = true;
    Baseline baseline(c.orv(), side);
    ScriptedPrompter prompts;
    int k = 0;
    Typed typed;
    const auto type = [&] {
        typed.party = party(k % kParties);
        bill.newBill();
        MSQLTable& h = bill.head();
        h.setValue(QStringLiteral("RP_DD"), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        bill.leaveDate();
        h.setValue(QStringLiteral("CUS_NO"), typed.party);
        bill.leaveCustomer();
        h.setValue(QStringLiteral("CACC_NO"), QStringLiteral("C1"));
        h.setValue(QStringLiteral("AMTN_BC"), Decimal(100).toVariant());
        h.setValue(QStringLiteral("BACC_NO"), QStringLiteral("B1"));
        h.setValue(QStringLiteral("AMTN_BB"), Decimal(200).toVariant());
        bill.distribute();
        typed.items.clear();
        typed.itemDates.clear();
        DataSet& g = bill.gridTable();
        for (int r = 0; r < g.recordCount() && typed.items.size() < 3; ++r) {
            typed.items << g.rowValue(r, g.fieldIndex(QStringLiteral("ARP_NO"))).toString();
            typed.itemDates << g.rowValue(r, g.fieldIndex(QStringLiteral("BIL_DD"))).toDateTime();
        }
    };
    const auto save = [&] {
        if (!bill.save()) throw std::runtime_error(("the bill was not saved: " + prompts.shown.join(" / ")).toStdString());
    };
    // The check: the baseline writes what the save of the same bill writes. In the loop it takes
    // another party's oldest open items, so that the two sides never take the same item.
    if (!bench::SameWrites(state, c.orv(), type, save, [&] { baseline.save(typed); })) return;
    bench::CountLoopStatements(state, c.orv(), [&] { ++k; type(); }, save);
    Typed other;
    bench::PairedSaves(
        state, c.orv(), save, [&] { baseline.save(other); },
        [&] {
            ++k;
            type();
            other = openItems(c.orv(), side, party((k + kParties / 2) % kParties));
        });
}

void SaveReceipts(benchmark::State& state) { SaveSide(state, QStringLiteral("1")); }
void SavePayments(benchmark::State& state) { SaveSide(state, QStringLiteral("2")); }

const int saves = bench::SaveCount("QEN_RECEIPT_SAVES", 200);

}  // namespace

BENCHMARK(SaveReceipts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
BENCHMARK(SavePayments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(saves);
