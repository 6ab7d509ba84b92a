// The computation of the detail ledgers: temporary tables of the run, the passes that fill the
// work table, and the ordered pass that writes the result with its group rows.
#include <QAtomicInt>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "ResultRow.h"
#include "SqlDataSets.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/FirstRowsRest.h"
#include "common/Formats.h"
#include "common/ReportLookups.h"
#include "common/Rights.h"
#include "common/SharedTables.h"
#include "ledgers/ClearedItem.h"
#include "ledgers/Ledger.h"
#include "Edition.h"
#include "earlier/LedgerOptions.h"
#include "earlier/ReportOptions.h"

namespace qen {

namespace {

QAtomicInt g_runs;

// Temporary tables of one run, dropped when the run ends however it ends.
class RunTables {
public:
    explicit RunTables(QSqlDatabase db) : db_(db) {}
    ~RunTables() {
        for (const QString& t : names_) {
            try {
                Database::exec(db_, Sql(Database::dialectOf(db_).dropTempTableIfExists(t)));
            } catch (const std::exception&) {
                // The table goes with the connection.
            }
        }
    }
    void add(const QString& name) { names_ << name; }

private:
    QSqlDatabase db_;
    QStringList names_;
};

// A setting of a PostgreSQL connection for one run, given back when the run ends however it ends.
class RunSetting {
public:
    RunSetting(QSqlDatabase db, const QString& name, const QString& value) : db_(db), name_(name) {
        QSqlQuery q = Database::exec(db_, Sql(QStringLiteral("SELECT current_setting(?), set_config(?, ?, false)"), {name_, name_, value}));
        if (q.next()) old_ = q.value(0).toString();
    }
    ~RunSetting() {
        if (old_.isEmpty()) return;
        try {
            Database::exec(db_, Sql(QStringLiteral("SELECT set_config(?, ?, false)"), {name_, old_}));
        } catch (const std::exception&) {
            // The setting goes with the connection.
        }
    }

private:
    QSqlDatabase db_;
    QString name_, old_;
};

QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }

// "f = ?" or, for an empty value, the rows whose f is empty or null.
Sql eqOrEmpty(const QString& field, const QString& value) {
    if (value.isEmpty()) return Sql(QStringLiteral(" AND COALESCE(%1, '') = ''").arg(field));
    return Sql(QStringLiteral(" AND %1 = ?").arg(field), {value});
}

// The twelve measures, in the order of the group rows.
enum Measure { mQty, mAmtn, mAmtnRcv, mAmtnRcved, mAmtnNet, mTax, mAmtnNo, mAmt, mAmtRcv, mAmtRcved, mAmtNo, mQty1, kMeasures };
const char* const kMeasureFields[kMeasures] = {"QTY", "AMTN", "Amtn_Rcv", "Amtn_Rcved", "Amtn_Net", "TAX",
                                               "Amtn_No", "Amt", "Amt_Rcv", "Amt_Rcved", "Amt_No", "QTY1"};
using Sums = std::array<Decimal, kMeasures>;

bool allZero(const Sums& s) {
    for (const Decimal& d : s)
        if (!d.isZero()) return false;
    return true;
}
void addInto(Sums& into, const Sums& s) {
    for (int i = 0; i < kMeasures; ++i) into[i] += s[i];
}

// Sums per currency in the order the currencies first appeared; "00000" for none.
struct CurrencySums {
    QStringList keys;
    QHash<QString, Sums> sums;
    Sums& operator[](const QString& key) {
        auto it = sums.find(key);
        if (it == sums.end()) {
            keys << key;
            it = sums.insert(key, Sums{});
        }
        return *it;
    }
    void clear() {
        keys.clear();
        sums.clear();
    }
};

}  // namespace

// The rest of a first-rows run in a view grouped by key (party, salesman, batch, category, area):
// the groups from `from` on (after it, when not `included`) are still to read, after the first
// `keptRows` rows; the totals of the groups before and the last group's key go on into the rest's
// totals. In the date and bill-number views, whose one group is the whole report, the rest begins
// at a run: from a day, or from a row kind and bill kind, and what the runs before added.
struct LedgerReport::Rest {
    QVariant from;
    bool included = false;
    int keptRows = 0;
    Sums tot{};
    CurrencySums totC;
    QString groupKey;
    QString kind;
    Sums grp{};
};

void LedgerReport::makeTable() {
    QSqlDatabase db = ctx_.orvData();
    const Dialect d = ctx_.dialect();
    const bool sqlite = d.engine() == Engine::SQLite;
    const bool pay = !receivable();
    LedgerConditions& c = conditions;
    MMemTable& report = frame_.mainTable();
    MMemTable& heads = frame_.groupHeadTable();
    // The rest of a first-rows run keeps the whole groups that run wrote and reads the others.
    const std::shared_ptr<Rest> rest = TakeRest(frame_, rest_);
    // The rest of a first-rows run after a drill-in is read under the same drill-in.
    if (frame_.rowLimit() == 0 && drillForRest_.active) drill = drillForRest_;
    drillForRest_ = LedgerDrillState{};
    normalizeConditions();
    statements_ = 0;
    const auto run = [&](const Sql& sql) {
        ++statements_;
        return Database::exec(db, sql);
    };
    const int type = c.type;
    const QString side = pay ? QStringLiteral("2") : QStringLiteral("1");
    const QDate from = c.from, next = c.to.addDays(1);
    const int places = ctx_.record.AmtPoint;
    const bool groups = c.includeSubordinates && (type == 0 || areaView());
    const bool partyRange = type == 0 || areaView();
    const bool category = receivable() && type == 5;
    // The views whose rest can be read by group key (the others read it as a whole run).
    const bool restByKey = type == 0 || type == 1 || type == 4 || category || areaView();
    // The rest's groups: after its key (from it on when included).
    const QString restOp = rest && rest->included ? QStringLiteral(">=") : QStringLiteral(">");
    // The rest of the date view reads from its day, that of the bill-number view from its row kind
    // and bill kind on.
    const bool restByDay = rest && type == 2, restByBill = rest && type == 3;
    const QDate readFrom = restByDay ? rest->from.toDateTime().date() : from;
    // Of a row kind k and bill kind b in the rest of the bill-number view: 1 whole, 0 from the
    // rest's bill kind on, -1 none.
    const auto billRest = [&](const QString& k) { return !restByBill || k > rest->kind ? 1 : k == rest->kind ? 0 : -1; };
    const bool drilled = drill.active;
    const QString dateField = c.dateBasis == 1 ? QStringLiteral("PAY_DD") : QStringLiteral("BIL_DD");

    const int serial = g_runs.fetchAndAddRelaxed(1) + 1;
    const QString K = QStringLiteral("LEDG_K%1").arg(serial), H = QStringLiteral("LEDG_H%1").arg(serial),
                  W = QStringLiteral("LEDG_W%1").arg(serial), C = QStringLiteral("LEDG_C%1").arg(serial);
    RunTables tables(db);
    for (const QString& t : {K, H, W, C}) run(Sql(d.dropTempTableIfExists(t)));
    // PostgreSQL hashes the items and clearings in memory and sorts the work table in fewer
    // batches on disk (the connection's own value comes back after the run).
    std::optional<RunSetting> memory;
    if (!sqlite) {
        memory.emplace(db, QStringLiteral("work_mem"), QStringLiteral("64MB"));
        statements_ += 2;
    }
    const QString amount = QStringLiteral(" NUMERIC(28,8)");
    // One row an item. PostgreSQL joins it by hash, so it is spared the index; SQLite looks it up.
    run(Sql(d.createTempTable(K) + QStringLiteral(" (ARP_ID VARCHAR(1) NOT NULL, OPN_ID VARCHAR(1) NOT NULL, ARP_NO VARCHAR(10) NOT NULL, "
                                                  "BN%1, BA%1, IN_N%1, IN_A%1%2)")
                                        .arg(amount, sqlite ? QStringLiteral(", PRIMARY KEY (ARP_ID, OPN_ID, ARP_NO)") : QString())));
    tables.add(K);
    run(Sql(d.createTempTable(H) + QStringLiteral(" (ARP_ID VARCHAR(1) NOT NULL, OPN_ID VARCHAR(1) NOT NULL, ARP_NO VARCHAR(10) NOT NULL, "
                                                  "PRIMARY KEY (ARP_ID, OPN_ID, ARP_NO))")));
    tables.add(H);
    run(Sql(d.createTempTable(W) +
            QStringLiteral(" (KIND VARCHAR(1), CLR INTEGER, HIDE INTEGER, CUS_UP VARCHAR(20), CUS_DW VARCHAR(20), SAL_NO VARCHAR(20), "
                           "DEP VARCHAR(20), BAT_NO VARCHAR(40), IDX_NO VARCHAR(20), AREA_NO VARCHAR(20), BIL_ID VARCHAR(2), "
                           "BIL_NO VARCHAR(40), ITM INTEGER, BIL_DD TIMESTAMP, PAY_DD TIMESTAMP, RP_DD TIMESTAMP, INV_NO VARCHAR(20), "
                           "PRD_NO VARCHAR(30), PRD_NAME VARCHAR(120), UNIT VARCHAR(20), QTY%1, UP%1, QTY1%1, UP_QTY1%1, AMTN%1, "
                           "TAX%1, AMTN_NET%1, AMT%1, AMTN_RCV%1, AMT_RCV%1, AMTN_RCVED%1, AMT_RCVED%1, AMTN_NO%1, AMT_NO%1, "
                           "AMTN_CUT%1, CUR_ID VARCHAR(20), EXC_RTO%1, REM VARCHAR(200), PAY_REM VARCHAR(120), MAK_NO VARCHAR(20), "
                           "VOH_NO VARCHAR(20), CK_NO VARCHAR(40), SOPO_NO VARCHAR(40), ARP_ID VARCHAR(1), ARP_OPN VARCHAR(1), "
                           "ARP_NO VARCHAR(10))")
                .arg(amount)));
    tables.add(W);
    ProgressSink& progress = frame_.progress();
    const auto checkCancel = [&] {
        if (progress.cancelled()) Abort();
    };

    // ---- a run that shows its first rows in the party, salesman or area view reads only the
    // groups whose key is at most that of the item after the first rows in key order (or have no
    // key); those groups are read whole, so their rows, subtotals and balances are final.
    // The date view reads the days up to the bound, and keeps its opening row only if a day has
    // movement, so it is bounded only when that row stays anyway. (The bounds are read over keys
    // that are not NULL, so they need no NULLS FIRST, which would cost PostgreSQL the index order.)
    const QString boundColumn = !c.showCleared                      ? QString()
                                : type == 0                         ? QStringLiteral("A.CUS_NO")
                                : type == 1                         ? QStringLiteral("A.SAL_NO")
                                : areaView()                        ? QStringLiteral("CA.CUS_ARE")
                                : type == 4                         ? QStringLiteral("A.BAT_NO")
                                : type == 2 && c.showWithoutMovement ? QStringLiteral("A.") + dateField
                                                                    : QString();
    QVariant bound;       // null: every group
    QVariant partyBound;  // type 0: no party above it has a group key up to the bound
    if (frame_.rowLimit() > 0 && !boundColumn.isEmpty()) {
        // With subordinates a party's key is its head's: the parties of the groups read are at
        // most the bound or members of a head up to it.
        const QString members = type == 0 && groups ? QStringLiteral("(SELECT MAX(X.CUST_DW) FROM CUST_CHK X WHERE X.CUST_UP <= B.K)")
                                                    : QStringLiteral("NULL");
        QSqlQuery q = run(Sql(QStringLiteral("SELECT B.K, CASE WHEN %4 > B.K THEN %4 ELSE B.K END FROM (SELECT %1 AS K FROM MF_ARP A%2 "
                                             "WHERE A.ARP_ID = ? AND A.OPN_ID = '2' AND A.%3 >= ? AND A.%3 < ? AND %1 IS NOT NULL "
                                             "ORDER BY %1 LIMIT 1 OFFSET ?) B")
                                  .arg(boundColumn, areaView() ? QStringLiteral(" JOIN CUST CA ON CA.CUS_NO = A.CUS_NO") : QString(),
                                       dateField, members),
                              {side, at(from), at(next), frame_.rowLimit()}));
        if (q.next()) {
            bound = q.value(0);
            partyBound = q.value(1);
        }
    }
    // The bill-number view reads the bills up to the kind and number of the item after the first
    // rows in bill order; the rows of its first kind of row come first, and only they are read.
    // Items without a kind or number (sorted apart by each engine) leave the run unbounded.
    QVariant billBound;
    if (frame_.rowLimit() > 0 && type == 3 && c.showCleared) {
        QSqlQuery q = run(Sql(QStringLiteral("SELECT BIL_ID, BIL_NO FROM MF_ARP WHERE ARP_ID = ? AND %1 >= ? AND %1 < ? "
                                             "AND BIL_ID IS NOT NULL AND BIL_NO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM MF_ARP X "
                                             "WHERE X.ARP_ID = ? AND (X.BIL_ID IS NULL OR X.BIL_NO IS NULL)) ORDER BY BIL_ID, BIL_NO "
                                             "LIMIT 1 OFFSET ?")
                                  .arg(dateField),
                              {side, at(from), at(next), side, frame_.rowLimit()}));
        if (q.next()) {
            bound = q.value(0);
            billBound = q.value(1);
        }
    }
    // The category range asked, on a category column f (either end leaves out an empty category).
    const auto categoryRange = [&](const QString& f) {
        Sql s;
        if (!c.categoryFrom.isEmpty()) s.add(QStringLiteral(" AND %1 >= ?").arg(f), {c.categoryFrom});
        if (!c.categoryTo.isEmpty()) s.add(QStringLiteral(" AND %1 <= ? AND %1 <> ''").arg(f), {c.categoryTo});
        return s;
    };
    // The category view reads the categories up to that of the sales line after the first rows
    // in category order; lines without a category come first and are read whole.
    if (frame_.rowLimit() > 0 && category && c.showCleared) {
        // (Written as cross joins, and the item found by its bill, so that SQLite walks the
        // categories in order.)
        Sql q(QStringLiteral("SELECT P.IDX1 FROM PRDT P CROSS JOIN TF_PSS L CROSS JOIN MF_ARP A WHERE L.PRD_NO = P.PRD_NO "
                             "AND A.BIL_ID = L.PS_ID AND A.BIL_NO = L.PS_NO AND %2A.ARP_ID = ? AND A.OPN_ID = '2' AND A.%1 >= ? "
                             "AND A.%1 < ? AND P.IDX1 IS NOT NULL")
                  .arg(dateField, sqlite ? QStringLiteral("+") : QString()),
              {side, at(from), at(next)});
        q.add(categoryRange(QStringLiteral("P.IDX1")));
        q.add(QStringLiteral(" ORDER BY P.IDX1 LIMIT 1 OFFSET ?"), {frame_.rowLimit()});
        QSqlQuery r = run(q);
        if (r.next()) bound = r.value(0);
    }
    const bool bounded = !bound.isNull() && type != 2;
    const auto upToBill = [&](const QString& I) {
        return Sql(QStringLiteral(" AND (%1.BIL_ID, %1.BIL_NO) <= (?, ?)").arg(I), {bound, billBound});
    };
    // In the batch view the bill kinds whose rows do not carry their item's own batch (a sales
    // revision's lines carry their source's, a payable expense line its own, notes none) are
    // read whole; their rows past the bound are left out when read.
    const QStringList ownBatchless = pay ? QStringList{"EP", "P3", "P4", "R9"} : QStringList{"LZ", "R3", "R4", "R5", "R6", "R7"};
    // In the category view the kinds without product lines (their rows have no category) are read whole.
    const QStringList categoryless{"ER", "R3", "R4", "R5", "R6", "R7"};
    // The end of the days the items and clearings are read for.
    const QDate readTo = type == 2 && !bound.isNull() ? bound.toDateTime().date().addDays(1) : next;
    // The numbers of the items of the side that may belong to the groups read (more is harmless).
    const auto boundedItems = [&](const QString& no) {
        // The items of the bills in the category table, and those of the kinds without lines.
        const auto categoryItems = [&] {
            Sql s(QStringLiteral(" AND %1 IN (SELECT X.ARP_NO FROM %2 Y CROSS JOIN MF_ARP X WHERE X.BIL_ID = Y.BIL_ID AND "
                                 "X.BIL_NO = Y.BIL_NO AND %3X.ARP_ID = ? UNION ALL SELECT ARP_NO FROM MF_ARP WHERE %3ARP_ID = ?")
                      .arg(no, C, sqlite ? QStringLiteral("+") : QString()),
                  {side, side});
            s.add(AddEqualsAnyCondition(QStringLiteral("BIL_ID"), categoryless));
            return s.add(QStringLiteral(")"));
        };
        if (rest) {
            // The items of the groups of the rest (with subordinates, a member's items may be
            // in any group: all of them).
            const QString op = restOp;
            if (type == 3) return Sql();
            if (type == 2) {
                if (pay && c.dateBasis == 1) return Sql();
                return Sql(QStringLiteral(" AND %1 IN (SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND %2 >= ?)").arg(no, dateField),
                           {side, at(readFrom)});
            }
            if (type == 4) {
                Sql s(QStringLiteral(" AND %1 IN (SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND BAT_NO %2 ? UNION ALL SELECT ARP_NO "
                                     "FROM MF_ARP WHERE %3ARP_ID = ?")
                          .arg(no, op, sqlite ? QStringLiteral("+") : QString()),
                      {side, rest->from, side});
                s.add(AddEqualsAnyCondition(QStringLiteral("BIL_ID"), ownBatchless));
                return s.add(QStringLiteral(")"));
            }
            if (category) return categoryItems();
            if (type == 0 && !groups)
                return Sql(QStringLiteral(" AND %1 IN (SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND CUS_NO %2 ?)").arg(no, op),
                           {side, rest->from});
            if (type == 1)
                return Sql(QStringLiteral(" AND %1 IN (SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND SAL_NO %2 ?)").arg(no, op),
                           {side, rest->from});
            if (type != 0)
                return Sql(QStringLiteral(" AND %1 IN (SELECT A.ARP_NO FROM MF_ARP A JOIN CUST CA ON CA.CUS_NO = A.CUS_NO "
                                          "WHERE A.ARP_ID = ? AND CA.CUS_ARE %2 ?)")
                               .arg(no, op),
                           {side, rest->from});
            return Sql();
        }
        if (readTo != next) {
            // The opening items and those of the days read; a payable expense item is read by
            // its line's due date, which its own does not bound.
            if (pay && c.dateBasis == 1) return Sql();
            return Sql(QStringLiteral(" AND %1 IN (SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND (OPN_ID = '1' OR %2 < ? OR %2 IS NULL))")
                           .arg(no, dateField),
                       {side, at(readTo)});
        }
        if (!bounded) return Sql();
        Sql s(QStringLiteral(" AND %1 IN (").arg(no));
        if (category) {
            return categoryItems();
        } else if (type == 0) {
            s.add(QStringLiteral("SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND CUS_NO <= ? UNION ALL SELECT ARP_NO FROM MF_ARP "
                                 "WHERE ARP_ID = ? AND CUS_NO IS NULL"),
                  {side, partyBound, side});
        } else if (type == 1) {
            s.add(QStringLiteral("SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND (SAL_NO IS NULL OR SAL_NO <= ?)"), {side, bound});
        } else if (type == 3) {
            s.add(QStringLiteral("SELECT A.ARP_NO FROM MF_ARP A WHERE A.ARP_ID = ?"), {side});
            s.add(upToBill(QStringLiteral("A")));
        } else if (type == 4) {
            // (SQLite finds the kinds read whole by kind, not by every item of the side.)
            s.add(QStringLiteral("SELECT ARP_NO FROM MF_ARP WHERE ARP_ID = ? AND BAT_NO <= ? UNION ALL SELECT ARP_NO FROM MF_ARP "
                                 "WHERE %1ARP_ID = ?")
                      .arg(sqlite ? QStringLiteral("+") : QString()),
                  {side, bound, side});
            s.add(AddEqualsAnyCondition(QStringLiteral("BIL_ID"), ownBatchless));
        } else {
            s.add(QStringLiteral("SELECT A.ARP_NO FROM MF_ARP A LEFT JOIN CUST CA ON CA.CUS_NO = A.CUS_NO WHERE A.ARP_ID = ? "
                                 "AND (CA.CUS_ARE IS NULL OR CA.CUS_ARE <= ?)"),
                  {side, bound});
        }
        s.add(QStringLiteral(")"));
        return s;
    };

    // ---- the category of each bill, the least of its lines' in the range asked: a bounded run
    // keeps the bills with a line up to the bound or without a category, whose rows it reads.
    if (category) {
        run(Sql(d.createTempTable(C) + QStringLiteral(" (BIL_ID VARCHAR(2), BIL_NO VARCHAR(40), IDX1 VARCHAR(20))")));
        tables.add(C);
        const Sql range = Sql(QStringLiteral(" WHERE 1 = 1")).add(categoryRange(QStringLiteral("P.IDX1")));
        Sql ins(QStringLiteral("INSERT INTO %1 (BIL_ID, BIL_NO, IDX1) ").arg(C));
        const struct {
            const char *id, *no, *table;
        } families[] = {{"L.PS_ID", "L.PS_NO", "TF_PSS"}, {"L.BL_ID", "L.BL_NO", "TF_BLN"}, {"'LZ'", "L.LZ_NO", "TF_LZ"},
                        {"'TB'", "L.TB_NO", "TF_TB"},     {"'TC'", "L.TC_NO", "TF_TC"}};
        bool first = true;
        for (const auto& f : families) {
            ins.add(QStringLiteral("%1SELECT %2, %3, MIN(P.IDX1) FROM %4 L LEFT JOIN PRDT P ON P.PRD_NO = L.PRD_NO")
                        .arg(first ? QString() : QStringLiteral(" UNION ALL "), QLatin1String(f.id), QLatin1String(f.no),
                             QLatin1String(f.table)));
            ins.add(range);
            // A kind given as a constant is not grouped by (PostgreSQL refuses a constant there).
            ins.add(f.id[0] == '\'' ? QStringLiteral(" GROUP BY %1").arg(QLatin1String(f.no))
                                    : QStringLiteral(" GROUP BY %1, %2").arg(QLatin1String(f.id), QLatin1String(f.no)));
            if (bounded) ins.add(QStringLiteral(" HAVING MIN(P.IDX1) <= ? OR COUNT(*) > COUNT(P.IDX1)"), {bound});
            // The rest: the bills with a line in its categories.
            if (rest) ins.add(QStringLiteral(" HAVING MAX(P.IDX1) %1 ?").arg(restOp), {rest->from});
            first = false;
        }
        run(ins);
        run(Sql(QStringLiteral("CREATE INDEX %1_BIL ON %1 (BIL_ID, BIL_NO)").arg(C)));
        if (!sqlite) run(Sql(QStringLiteral("ANALYZE ") + C));
        checkCancel();
    }

    // ---- 1. what the approved clearing lines of the side took off each item, before and within
    // the period (lines after the to-date count for nothing).
    {
        const QString within = QStringLiteral("L.D >= ?");
        Sql lines;
        // (head, the line's opening flag, the rest); a line without a flag clears the side's item
        // of its number (the lines of the other side are left out below).
        const auto part = [&](const QString& head, const QString& flag, const QString& rest) {
            if (!lines.text.isEmpty()) lines.add(QStringLiteral(" UNION ALL "));
            lines.add(head).add(QStringLiteral("COALESCE("));
            lines.add(ClearedItemOpening(QStringLiteral("T.") + flag, QStringLiteral("T.ARP_NO"), side));
            lines.add(QStringLiteral(", '')")).add(rest);
            if (const Sql items = boundedItems(QStringLiteral("T.ARP_NO")); !items.isEmpty()) lines.add(QStringLiteral(" WHERE 1 = 1")).add(items);
        };
        part(QStringLiteral("SELECT T.RP_ID AS S, "), QStringLiteral("ARP_OPN_ID"),
             QStringLiteral(" AS O, T.ARP_NO AS N, T.RP_DD AS D, T.AMTN_CLS AS AN, T.AMT_CLS AS AA, B.CHK_MAN AS CM FROM TC_QEN T "
                            "JOIN TF_QEN B ON B.RP_ID = T.RP_ID AND B.RP_NO = T.RP_NO AND B.ITM = T.ITM"));
        part(QStringLiteral("SELECT CASE WHEN T.RP_ID = '1' THEN '2' ELSE '1' END, "), QStringLiteral("OPN_ID"),
             QStringLiteral(", T.ARP_NO, T.RP_DD, T.AMTN_CLS, T.AMT_CLS, B.CHK_MAN FROM TF_QEN2 T JOIN TF_QEN B ON B.RP_ID = T.RP_ID "
                            "AND B.RP_NO = T.RP_NO AND B.ITM = T.ITM"));
        part(QStringLiteral("SELECT COALESCE(T.ARP_ID, T.RP_ID), "), QStringLiteral("ARP_OPN_ID"),
             QStringLiteral(", T.ARP_NO, T.CLS_DD, T.AMTN_CLS, T.AMT_CLS, B.CHK_MAN FROM TF_CLS T JOIN MF_CLS B ON B.RP_ID = T.RP_ID "
                            "AND B.CLS_NO = T.CLS_NO"));
        Sql insert(QStringLiteral("INSERT INTO %1 (ARP_ID, OPN_ID, ARP_NO, BN, BA, IN_N, IN_A) SELECT L.S, L.O, L.N, "
                                  "%2, %3, %4, %5 FROM (")
                       .arg(K, d.sum(QStringLiteral("CASE WHEN L.D < ? OR L.D IS NULL THEN L.AN END")),
                            d.sum(QStringLiteral("CASE WHEN L.D < ? OR L.D IS NULL THEN L.AA END")),
                            d.sum(QStringLiteral("CASE WHEN ") + within + QStringLiteral(" THEN L.AN END")),
                            d.sum(QStringLiteral("CASE WHEN ") + within + QStringLiteral(" THEN L.AA END"))),
                   {at(from), at(from), at(from), at(from)});
        insert.add(lines);
        insert.add(QStringLiteral(") L WHERE L.S = ? AND L.N IS NOT NULL AND L.CM IS NOT NULL AND L.CM <> '' "
                                  "AND (L.D < ? OR L.D IS NULL) GROUP BY L.S, L.O, L.N"),
                   {side, at(next)});
        run(insert);
        if (!sqlite) run(Sql(QStringLiteral("ANALYZE ") + K));
    }
    checkCancel();

    // ---- shared pieces of the passes
    const auto membersJoin = [&](const QString& L) {
        if (!groups) return Sql();
        Sql j(QStringLiteral(" LEFT JOIN (SELECT X.CUST_DW AS CUS_DW, MIN(X.CUST_UP) AS CUS_UP FROM CUST_CHK X WHERE NOT EXISTS "
                             "(SELECT 1 FROM CUST_CHK Y WHERE Y.CUST_UP = X.CUST_DW)"));
        if (!c.rangeFrom.isEmpty()) j.add(QStringLiteral(" AND X.CUST_UP >= ?"), {c.rangeFrom});
        if (!c.rangeTo.isEmpty()) j.add(QStringLiteral(" AND X.CUST_UP <= ?"), {c.rangeTo});
        j.add(QStringLiteral(" GROUP BY X.CUST_DW) M ON M.CUS_DW = %1.CUS_NO").arg(L));
        return j;
    };
    const auto cusUp = [&](const QString& L) {
        return groups ? QStringLiteral("COALESCE(M.CUS_UP, %1.CUS_NO)").arg(L) : L + QStringLiteral(".CUS_NO");
    };
    const QString cusDw = groups ? QStringLiteral("M.CUS_DW") : QStringLiteral("NULL");
    const auto categoryJoin = [&](const QString& I) {
        if (!category) return Sql();
        return Sql(QStringLiteral(" JOIN %1 CAT ON CAT.BIL_ID = %2.BIL_ID AND CAT.BIL_NO = %2.BIL_NO").arg(C, I));
    };
    // The joins every pass makes for its party L and item I.
    const auto partyJoins = [&](const QString& L, const QString& I) {
        Sql j = membersJoin(L);
        j.add(QStringLiteral(" LEFT JOIN CUST CA ON CA.CUS_NO = %1.CUS_NO").arg(L));
        j.add(categoryJoin(I));
        return j;
    };
    // boundRows: the rows are left out past the bound (else read whole, or left out elsewhere).
    const auto common = [&](const QString& L, const QString& I, const QString& batch, bool boundRows = true) {
        Sql s;
        if (partyRange && (!c.rangeFrom.isEmpty() || !c.rangeTo.isEmpty())) {
            const QString f = L + QStringLiteral(".CUS_NO");
            Sql r;
            if (!c.rangeFrom.isEmpty() && !c.rangeTo.isEmpty())
                r = Sql(QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(f), {c.rangeFrom, c.rangeTo});
            else if (!c.rangeTo.isEmpty())
                r = Sql(QStringLiteral("(%1 <= ? OR %1 IS NULL)").arg(f), {c.rangeTo});
            else
                r = Sql(QStringLiteral("(%1 >= ?)").arg(f), {c.rangeFrom});
            s.add(QStringLiteral(" AND ("));
            s.add(r);
            if (groups) s.add(QStringLiteral(" OR M.CUS_DW IS NOT NULL"));
            s.add(QStringLiteral(")"));
        }
        if (areaView() && !c.list.trimmed().isEmpty()) {
            s.add(QStringLiteral(" AND %1.CUS_NO IN (SELECT CUS_NO FROM CUST WHERE 1 = 1").arg(L));
            s.add(AddInListConditionOrEmpty(QStringLiteral("CUS_ARE"), c.list));
            s.add(QStringLiteral(")"));
        }
        if (type == 1 && !c.list.trimmed().isEmpty()) s.add(AddEqualsAnyCondition(I + QStringLiteral(".SAL_NO"), SplitCodeList(c.list)));
        if (!c.currency.trimmed().isEmpty()) s.add(QStringLiteral(" AND %1.CUR_ID = ?").arg(I), {c.currency.trimmed()});
        if (type == 4) {
            s.add(QStringLiteral(" AND COALESCE(%1, '') <> ''").arg(batch));
            if (!c.batchFrom.isEmpty()) s.add(QStringLiteral(" AND %1 >= ?").arg(batch), {c.batchFrom});
            if (!c.batchTo.isEmpty()) s.add(QStringLiteral(" AND %1 <= ?").arg(batch), {c.batchTo});
        }
        s.add(DepartmentConditionSql(ctx_, I + QStringLiteral(".DEP"), c.departments, c.departmentMode));
        if (bounded && type == 3) {
            s.add(upToBill(I));
        } else if (bounded && type == 4) {
            if (boundRows) s.add(QStringLiteral(" AND %1 <= ?").arg(batch), {bound});  // a batch is required
        } else if (bounded && category) {
            if (boundRows) s.add(boundedItems(I + QStringLiteral(".ARP_NO")));
        } else if (bounded) {
            const QString k = type == 0 ? cusUp(L) : type == 1 ? I + QStringLiteral(".SAL_NO") : QStringLiteral("CA.CUS_ARE");
            s.add(QStringLiteral(" AND (%1 IS NULL OR %1 <= ?)").arg(k), {bound});
            // The same on the party's own column, so that the rows drop out before any join.
            const QString party = L + QStringLiteral(".CUS_NO");
            if (type == 0) s.add(QStringLiteral(" AND (%1 <= ? OR %1 IS NULL)").arg(party), {partyBound});
            else if (type != 1)
                s.add(QStringLiteral(" AND (%1 IS NULL OR %1 NOT IN (SELECT CUS_NO FROM CUST WHERE CUS_ARE > ?))").arg(party), {bound});
        } else if (rest && (type == 2 || type == 3)) {
            // (bounded by the passes' dates and kinds)
        } else if (rest && type == 4) {
            if (boundRows) s.add(QStringLiteral(" AND %1 %2 ?").arg(batch, restOp), {rest->from});
        } else if (rest && category) {
            if (boundRows) s.add(boundedItems(I + QStringLiteral(".ARP_NO")));
        } else if (rest) {
            const QString k = type == 0 ? cusUp(L) : type == 1 ? I + QStringLiteral(".SAL_NO") : QStringLiteral("CA.CUS_ARE");
            s.add(QStringLiteral(" AND %1 %2 ?").arg(k, rest->included ? QStringLiteral(">=") : QStringLiteral(">")), {rest->from});
            // The same on the party's own column, so that the rows drop out before any join.
            if (type == 0 && !groups)
                s.add(QStringLiteral(" AND %1.CUS_NO %2 ?").arg(L, rest->included ? QStringLiteral(">=") : QStringLiteral(">")), {rest->from});
        }
        // The drill-in restrictions of the first run after a drill-in.
        if (drilled) {
            const QString party = L + QStringLiteral(".CUS_NO"), sal = I + QStringLiteral(".SAL_NO"), cur = I + QStringLiteral(".CUR_ID");
            if (receivable()) {
                if (type == 0) {
                    if (drill.fromParty.isEmpty()) s.add(eqOrEmpty(party, QString()));
                    if (drill.kind == 2) s.add(eqOrEmpty(sal, drill.salesman));
                    if (drill.kind == 0 && drill.byCurrency) s.add(eqOrEmpty(cur, drill.currency));
                } else if (type == 1) {
                    if (drill.salesmen.isEmpty()) s.add(eqOrEmpty(sal, QString()));
                    if (drill.kind == 1) s.add(eqOrEmpty(party, drill.party));
                }
            } else if (drill.kind == 1) {
                s.add(eqOrEmpty(party, drill.party));
                if (drill.salesmen.isEmpty()) s.add(eqOrEmpty(sal, QString()));
            } else if (drill.kind == 2) {
                s.add(eqOrEmpty(sal, drill.salesman));
                if (drill.byCurrency) s.add(eqOrEmpty(cur, drill.currency));
            }
        }
        return s;
    };
    const auto notHidden = [&](const QString& I) {
        return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 HX WHERE HX.ARP_ID = %2.ARP_ID AND HX.OPN_ID = %2.OPN_ID "
                              "AND HX.ARP_NO = %2.ARP_NO)")
            .arg(H, I);
    };
    const auto billRange = [&](const QString& f) {
        Sql s;
        if (type != 3) return s;
        if (!c.rangeFrom.isEmpty()) s.add(QStringLiteral(" AND %1 >= ?").arg(f), {c.rangeFrom});
        if (!c.rangeTo.isEmpty())
            s.add(c.rangeFrom.isEmpty() ? QStringLiteral(" AND (%1 <= ? OR %1 IS NULL)").arg(f) : QStringLiteral(" AND %1 <= ?").arg(f),
                  {c.rangeTo});
        return s;
    };
    // The period items' range in the bill-number view; the earlier edition's also by the kinds chosen.
    const auto periodBillRange = [&] {
        if (IsEarlierEdition() && type == 3)
            return earlier::BillNumberLimits(QStringLiteral("A.BIL_NO"), QStringLiteral("A.BIL_ID"), c.rangeFrom, c.rangeTo, c.billKinds);
        return billRange(QStringLiteral("A.BIL_NO"));
    };
    const auto visible = [&](const QString& field) {
        Sql s(QStringLiteral(" AND "));
        s.add(UserFilterSql(ctx_, field, frame_.Tag));
        return s;
    };
    const QString hasCur = QStringLiteral("COALESCE(%1.CUR_ID, '') <> ''");

    // ---- 2. items of a sales or purchase bill made from an order that is not closed are left
    // out, with their clearings.
    if (!c.showOpenOrders) {
        run(Sql(QStringLiteral("INSERT INTO %1 (ARP_ID, OPN_ID, ARP_NO) SELECT A.ARP_ID, A.OPN_ID, A.ARP_NO FROM MF_ARP A "
                               "WHERE A.ARP_ID = ? AND A.BIL_ID = ? AND EXISTS (SELECT 1 FROM MF_PSS S JOIN MF_POS P ON "
                               "P.OS_ID = S.OS_ID AND P.OS_NO = S.OS_NO WHERE S.PS_ID = A.BIL_ID AND S.PS_NO = A.BIL_NO "
                               "AND COALESCE(S.OS_NO, '') <> '' AND COALESCE(P.CLS_ID, '') <> 'T')")
                    .arg(H),
                {side, pay ? QStringLiteral("PC") : QStringLiteral("SA")}));
    }

    // ---- 3. the opening phase: one balance row per group
    if (c.includeOpening && type != 3 && !restByDay) {
        // Of an opening item: what was left of it at the from-date, and at the to-date.
        const QString atFromN = d.minus(QStringLiteral("A.AMTN"), QStringLiteral("COALESCE(K.BN, 0)"));
        const QString atFromA = d.minus(QStringLiteral("A.AMT"), QStringLiteral("COALESCE(K.BA, 0)"));
        const QString leftN = d.minus(atFromN, QStringLiteral("COALESCE(K.IN_N, 0)"));
        const QString leftA = d.minus(atFromA, QStringLiteral("COALESCE(K.IN_A, 0)"));
        Sql opening(QStringLiteral(" FROM MF_ARP A LEFT JOIN %1 K ON K.ARP_ID = A.ARP_ID AND K.OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO").arg(K));
        opening.add(partyJoins(QStringLiteral("A"), QStringLiteral("A")));
        opening.add(QStringLiteral(" WHERE A.ARP_ID = ? AND "), {side}).add(OpeningItemCondition(QStringLiteral("A"), dateField, at(from)));
        opening.add(common(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A.BAT_NO")));
        if (!c.showCleared) {
            // Cleared in full by the to-date: hidden, with its clearings.
            Sql hide(QStringLiteral("INSERT INTO %1 (ARP_ID, OPN_ID, ARP_NO) SELECT A.ARP_ID, A.OPN_ID, A.ARP_NO").arg(H));
            hide.add(opening);
            hide.add(notHidden(QStringLiteral("A")));
            hide.add(QStringLiteral(" AND NOT %1 AND %2").arg(d.isZero(QStringLiteral("A.AMTN"), places), d.isZero(leftN, places)));
            run(hide);
        }
        QStringList keys;   // result columns
        QStringList exprs;  // their expressions, grouped by
        const auto key = [&](const QString& col, const QString& e) {
            keys << col;
            exprs << e;
        };
        if (type == 0) {
            key(QStringLiteral("CUS_UP"), cusUp(QStringLiteral("A")));
            key(QStringLiteral("CUS_DW"), cusDw);
        } else if (type == 1) {
            key(QStringLiteral("SAL_NO"), QStringLiteral("A.SAL_NO"));
        } else if (type == 4) {
            key(QStringLiteral("BAT_NO"), QStringLiteral("A.BAT_NO"));
        } else if (category) {
            key(QStringLiteral("IDX_NO"), QStringLiteral("CAT.IDX1"));
        } else if (areaView()) {
            key(QStringLiteral("AREA_NO"), QStringLiteral("CA.CUS_ARE"));
            key(QStringLiteral("CUS_UP"), QStringLiteral("CASE WHEN CA.CUS_NO IS NOT NULL THEN %1 END").arg(cusUp(QStringLiteral("A"))));
            key(QStringLiteral("CUS_DW"), QStringLiteral("CASE WHEN CA.CUS_NO IS NOT NULL THEN %1 END").arg(cusDw));
        }
        if (c.perCurrency && type != 2) key(QStringLiteral("CUR_ID"), QStringLiteral("A.CUR_ID"));
        Sql ins(QStringLiteral("INSERT INTO %1 (KIND, ITM, EXC_RTO, AMTN, AMT, AMTN_RCVED, AMT_RCVED, AMTN_NO, AMT_NO%2%3) SELECT '1', 0, 1")
                    .arg(W, keys.isEmpty() ? QString() : QStringLiteral(", ") + keys.join(QStringLiteral(", ")),
                         !c.perCurrency && type == 0 && !c.currency.trimmed().isEmpty() ? QStringLiteral(", CUR_ID") : QString()));
        const QString withAmt = !c.currency.trimmed().isEmpty() ? QStringLiteral("1 = 1") : c.perCurrency ? hasCur.arg(QStringLiteral("A")) : QStringLiteral("1 = 0");
        const auto amt = [&](const QString& e) { return d.sum(QStringLiteral("CASE WHEN %1 THEN %2 END").arg(withAmt, e)); };
        ins.add(QStringLiteral(", %1, %2, %3, %4, %5, %6")
                    .arg(d.sum(atFromN), amt(atFromA), d.sum(QStringLiteral("COALESCE(K.IN_N, 0)")),
                         amt(QStringLiteral("COALESCE(K.IN_A, 0)")), d.sum(leftN), amt(leftA)));
        if (!keys.isEmpty()) ins.add(QStringLiteral(", ") + exprs.join(QStringLiteral(", ")));
        if (!c.perCurrency && type == 0 && !c.currency.trimmed().isEmpty()) ins.add(QStringLiteral(", ?"), {c.currency.trimmed()});
        ins.add(opening);
        ins.add(notHidden(QStringLiteral("A")));
        // A key that is a constant (no member without subordinates) is not grouped by: PostgreSQL
        // refuses a constant there.
        QStringList grouped = exprs;
        grouped.removeAll(QStringLiteral("NULL"));
        if (!grouped.isEmpty()) ins.add(QStringLiteral(" GROUP BY ") + grouped.join(QStringLiteral(", ")));
        ins.add(QStringLiteral(" HAVING COUNT(*) > 0"));
        run(ins);
        checkCancel();
    }

    // ---- 4. the items of the period, one row per line of their source bill
    struct Family {
        QString kind;          // row kind
        QStringList bills;     // MF_ARP.BIL_ID
        QString joins;         // after "FROM MF_ARP A"
        QString extra;         // more conditions
        QString userField;     // of the visibility test
        QString payDd;         // the due date column
        QString batch;         // the batch tested in type 4
        QStringList cols, exprs;  // the family's columns beyond the item's
        QString amt;           // bill-currency amount of the line
        bool notes = false;
    };
    const auto col = [](Family& f, const char* c0, const QString& e) {
        f.cols << QLatin1String(c0);
        f.exprs << e;
    };
    // Base-unit quantity and price of a line with unit kind U and product G; the price at the
    // work table's eight decimals on both engines (and of decimals on SQLite when both are whole).
    const auto packQty = [](const QString& line, const QString& prdt) {
        return QStringLiteral("%1.QTY * CASE WHEN %1.UNIT = '2' AND COALESCE(%2.PK2_QTY, 0) <> 0 THEN %2.PK2_QTY "
                              "WHEN %1.UNIT = '3' AND COALESCE(%2.PK3_QTY, 0) <> 0 THEN %2.PK3_QTY ELSE 1 END")
            .arg(line, prdt);
    };
    const auto packUp = [&](const QString& line, const QString& prdt) {
        return d.round(QStringLiteral("%1.UP * 1.0 / CASE WHEN %1.UNIT = '2' AND COALESCE(%2.PK2_QTY, 0) <> 0 THEN %2.PK2_QTY "
                                      "WHEN %1.UNIT = '3' AND COALESCE(%2.PK3_QTY, 0) <> 0 THEN %2.PK3_QTY ELSE 1 END")
                           .arg(line, prdt),
                       8);
    };
    // A line's amount with its tax, exact on both engines.
    const auto lineAmount = [&](const QString& net, const QString& tax) {
        return d.plus(QStringLiteral("COALESCE(%1, 0)").arg(net), QStringLiteral("COALESCE(%1, 0)").arg(tax));
    };
    // A line's bill-currency amount and, when the head's tax kind is "3", its tax at the item's
    // rate, that converted tax at the foreign amounts' decimals (so that it adds exactly).
    const auto withForeignTax = [&](const QString& amt, const QString& tax) {
        return d.plus(QStringLiteral("COALESCE(%1, 0)").arg(amt),
                      QStringLiteral("CASE WHEN B.TAX_ID = '3' AND COALESCE(A.EXC_RTO, 0) <> 0 THEN %1 ELSE 0 END")
                          .arg(d.round(QStringLiteral("COALESCE(%1, 0) * 1.0 / A.EXC_RTO").arg(tax), ctx_.record.ForeignAmtPoint)));
    };
    std::vector<Family> families;
    {
        // Sales and purchases: the head's discount, returns negated.
        Family f;
        const QString ret = pay ? QStringLiteral("('PB', 'PD')") : QStringLiteral("('SB', 'SD')");
        f.kind = QStringLiteral("2");
        f.bills = pay ? QStringList{"PC", "PB", "PD"} : QStringList{"SA", "SB", "SD"};
        f.joins = QStringLiteral(" JOIN MF_PSS B ON B.PS_ID = A.BIL_ID AND B.PS_NO = A.BIL_NO JOIN TF_PSS C ON C.PS_ID = B.PS_ID "
                                 "AND C.PS_NO = B.PS_NO LEFT JOIN PRDT G ON G.PRD_NO = C.PRD_NO LEFT JOIN VHED H ON H.MAK_NO = B.VOH_NO");
        f.userField = QStringLiteral("B.USR");
        const QString dis = QStringLiteral("COALESCE(B.DIS_CNT, 0)");
        const QString factor =
            QStringLiteral("(CASE WHEN A.BIL_ID IN %1 THEN -1 WHEN %2 = 100 OR %2 = -100 THEN 0 WHEN %2 <> 0 AND COALESCE(B.OS_NO, '') "
                           "NOT LIKE '%-%' THEN (CASE WHEN %2 < 0 THEN 100 + %2 ELSE %2 END) / 100.0 ELSE 1 END)")
                .arg(ret, dis);
        const QString sign = QStringLiteral("(CASE WHEN A.BIL_ID IN %1 THEN -1 ELSE 1 END)").arg(ret);
        col(f, "ITM", QStringLiteral("C.ITM"));
        col(f, "BAT_NO", QStringLiteral("A.BAT_NO"));
        col(f, "PAY_REM", QStringLiteral("B.PAY_REM"));
        col(f, "IDX_NO", QStringLiteral("G.IDX1"));
        col(f, "PRD_NO", QStringLiteral("C.PRD_NO"));
        col(f, "PRD_NAME", QStringLiteral("C.PRD_NAME"));
        col(f, "REM", QStringLiteral("C.REM"));
        col(f, "UNIT", QStringLiteral("G.UT"));
        col(f, "QTY", packQty(QStringLiteral("C"), QStringLiteral("G")) + QStringLiteral(" * ") + sign);
        col(f, "UP", packUp(QStringLiteral("C"), QStringLiteral("G")));
        col(f, "QTY1", QStringLiteral("C.QTY1 * ") + sign);
        col(f, "UP_QTY1", QStringLiteral("C.UP_QTY1"));
        col(f, "TAX", QStringLiteral("C.TAX * ") + factor);
        col(f, "AMTN", lineAmount(QStringLiteral("C.AMTN_NET"), QStringLiteral("C.TAX")) + QStringLiteral(" * ") + factor);
        col(f, "AMTN_NET", QStringLiteral("C.AMTN_NET * ") + factor);
        col(f, "MAK_NO", QStringLiteral("B.VOH_NO"));
        col(f, "SOPO_NO", QStringLiteral("CASE WHEN C.OS_ID = '%1' THEN C.OS_NO END").arg(pay ? QStringLiteral("PO") : QStringLiteral("SO")));
        f.amt = QStringLiteral("(CASE WHEN B.TAX_ID = '3' THEN C.AMT * (1 + COALESCE(C.TAX_RTO, 0) / 100.0) ELSE C.AMT END) * ") + factor;
        families.push_back(f);
    }
    if (!pay) {
        Family f;  // LZ bills: batch and payment remark of each line's source
        f.kind = QStringLiteral("2");
        f.bills = {"LZ"};
        f.joins = QStringLiteral(" JOIN MF_LZ B ON B.LZ_NO = A.BIL_NO JOIN TF_LZ C ON C.LZ_NO = A.BIL_NO LEFT JOIN PRDT G ON G.PRD_NO = C.PRD_NO "
                                 "LEFT JOIN MF_CK GK ON GK.CK_NO = C.CK_NO AND COALESCE(C.BIL_ID, '') <> 'SA' "
                                 "LEFT JOIN MF_PSS N ON N.PS_ID = 'SA' AND N.PS_NO = C.CK_NO AND C.BIL_ID = 'SA' "
                                 "LEFT JOIN VHED H ON H.MAK_NO = B.VOH_NO");
        f.extra = QStringLiteral(" AND (COALESCE(C.AMT, 0) <> 0 OR COALESCE(C.AMTN_NET, 0) <> 0 OR COALESCE(C.TAX, 0) <> 0)");
        f.userField = QStringLiteral("B.USR");
        f.batch = QStringLiteral("COALESCE(N.BAT_NO, GK.BAT_NO)");
        col(f, "BAT_NO", QStringLiteral("CASE WHEN C.BIL_ID = 'SA' THEN N.BAT_NO ELSE GK.BAT_NO END"));
        col(f, "PAY_REM", QStringLiteral("CASE WHEN C.BIL_ID = 'SA' THEN N.PAY_REM ELSE GK.PAY_REM END"));
        col(f, "IDX_NO", QStringLiteral("G.IDX1"));
        col(f, "PRD_NO", QStringLiteral("C.PRD_NO"));
        col(f, "PRD_NAME", QStringLiteral("G.NAME"));
        col(f, "REM", QStringLiteral("B.REM"));
        col(f, "TAX", QStringLiteral("C.TAX"));
        col(f, "AMTN", lineAmount(QStringLiteral("C.AMTN_NET"), QStringLiteral("C.TAX")));
        col(f, "AMTN_NET", QStringLiteral("C.AMTN_NET"));
        col(f, "MAK_NO", QStringLiteral("B.VOH_NO"));
        col(f, "CK_NO", QStringLiteral("C.CK_NO"));
        f.amt = withForeignTax(QStringLiteral("C.AMT"), QStringLiteral("C.TAX"));
        families.push_back(f);
    }
    {
        Family f;  // loans and borrowings
        f.kind = QStringLiteral("3");
        f.bills = pay ? QStringList{"BN", "BB"} : QStringList{"LN", "LB"};
        f.joins = QStringLiteral(" JOIN MF_BLN B ON B.BL_ID = A.BIL_ID AND B.BL_NO = A.BIL_NO JOIN TF_BLN C ON C.BL_ID = B.BL_ID "
                                 "AND C.BL_NO = B.BL_NO LEFT JOIN PRDT G ON G.PRD_NO = C.PRD_NO LEFT JOIN VHED H ON H.MAK_NO = B.VOH_NO");
        f.userField = QStringLiteral("B.USR");
        col(f, "ITM", QStringLiteral("C.ITM"));
        col(f, "BAT_NO", QStringLiteral("A.BAT_NO"));
        col(f, "PAY_REM", QStringLiteral("B.PAY_REM"));
        col(f, "IDX_NO", QStringLiteral("G.IDX1"));
        col(f, "PRD_NO", QStringLiteral("C.PRD_NO"));
        col(f, "PRD_NAME", QStringLiteral("C.PRD_NAME"));
        col(f, "REM", QStringLiteral("C.REM"));
        col(f, "UNIT", QStringLiteral("G.UT"));
        col(f, "QTY", packQty(QStringLiteral("C"), QStringLiteral("G")));
        col(f, "UP", packUp(QStringLiteral("C"), QStringLiteral("G")));
        col(f, "QTY1", QStringLiteral("C.QTY1"));
        col(f, "UP_QTY1", QStringLiteral("C.UP_QTY1"));
        col(f, "TAX", QStringLiteral("C.TAX_RNT"));
        col(f, "AMTN", lineAmount(QStringLiteral("C.AMTN_RNT_NET"), QStringLiteral("C.TAX_RNT")));
        col(f, "AMTN_NET", QStringLiteral("C.AMTN_RNT_NET"));
        col(f, "MAK_NO", QStringLiteral("B.VOH_NO"));
        f.amt = withForeignTax(QStringLiteral("C.AMT_RNT"), QStringLiteral("C.TAX_RNT"));
        families.push_back(f);
    }
    {
        Family f;  // other income and other expense bills: one line per item
        f.kind = QStringLiteral("4");
        f.bills = {pay ? QStringLiteral("EP") : QStringLiteral("ER")};
        f.joins = QStringLiteral(" JOIN MF_EXP B ON B.EP_ID = A.BIL_ID AND B.EP_NO = A.BIL_NO LEFT JOIN TF_EXP E ON E.EP_ID = A.BIL_ID "
                                 "AND E.EP_NO = A.BIL_NO AND E.ARP_NO = A.ARP_NO LEFT JOIN VHED H ON H.MAK_NO = B.VOH_NO");
        f.userField = QStringLiteral("B.USR");
        if (pay) f.payDd = QStringLiteral("E.PAY_DD");
        col(f, "ITM", QStringLiteral("A.BIL_ITM"));
        col(f, "BAT_NO", pay ? QStringLiteral("E.BAT_NO") : QStringLiteral("A.BAT_NO"));
        col(f, "PAY_REM", QStringLiteral("E.PAY_REM"));
        col(f, "PRD_NO", QStringLiteral("E.IDX_NO"));
        col(f, "REM", QStringLiteral("E.REM"));
        col(f, "TAX", QStringLiteral("E.TAX"));
        col(f, "AMTN", QStringLiteral("A.AMTN"));
        col(f, "AMTN_NET", pay ? QStringLiteral("E.AMTN_NET") : QStringLiteral("A.AMTN_NET"));
        col(f, "MAK_NO", QStringLiteral("B.VOH_NO"));
        f.amt = pay ? QStringLiteral("E.AMT") : QStringLiteral("A.AMT");
        families.push_back(f);
    }
    if (pay) {
        for (const bool tc : {false, true}) {
            Family f;  // TB and TC bills (TC negated)
            const QString t = tc ? QStringLiteral("TC") : QStringLiteral("TB");
            const QString sign = tc ? QStringLiteral(" * -1") : QString();
            f.kind = tc ? QStringLiteral("6") : QStringLiteral("5");
            f.bills = {t};
            f.joins = QStringLiteral(" JOIN MF_%1 B ON B.%1_NO = A.BIL_NO JOIN TF_%1 C ON C.%1_NO = A.BIL_NO LEFT JOIN PRDT G ON "
                                     "G.PRD_NO = C.PRD_NO LEFT JOIN VHED H ON H.MAK_NO = B.VOH_NO")
                          .arg(t);
            f.userField = QStringLiteral("B.USR");
            col(f, "BAT_NO", QStringLiteral("A.BAT_NO"));
            col(f, "PRD_NO", QStringLiteral("C.PRD_NO"));
            if (!tc) col(f, "PRD_NAME", QStringLiteral("C.PRD_NAME"));
            col(f, "REM", QStringLiteral("C.REM"));
            col(f, "UNIT", QStringLiteral("G.UT"));
            col(f, "QTY", packQty(QStringLiteral("C"), QStringLiteral("G")) + sign);
            col(f, "UP", QStringLiteral("C.UP"));
            col(f, "QTY1", QStringLiteral("C.QTY1") + sign);
            col(f, "UP_QTY1", QStringLiteral("C.UP_QTY1"));
            col(f, "TAX", QStringLiteral("C.TAX") + sign);
            col(f, "AMTN", lineAmount(QStringLiteral("C.AMTN_NET"), QStringLiteral("C.TAX")) + sign);
            col(f, "AMTN_NET", QStringLiteral("C.AMTN_NET") + sign);
            col(f, "MAK_NO", QStringLiteral("B.VOH_NO"));
            f.amt = withForeignTax(QStringLiteral("C.AMT"), QStringLiteral("C.TAX")) + sign;
            families.push_back(f);
        }
    }
    {
        Family f;  // notes: each history row that carries the item
        f.notes = true;
        f.kind = QStringLiteral("2");
        f.bills = pay ? QStringList{"P3", "P4", "R9"} : QStringList{"R3", "R4", "R5", "R6", "R7"};
        f.joins = QStringLiteral(" JOIN TF_CHK B ON B.CHK_NO = A.BIL_NO AND B.ARP_NO = A.ARP_NO JOIN MF_CHK C ON C.CHK_ID = B.CHK_ID "
                                 "AND C.CHK_NO = B.CHK_NO LEFT JOIN VHED H ON H.MAK_NO = B.VOH_NO");
        f.extra = pay ? QStringLiteral(" AND ((A.BIL_ID IN ('P3', 'P4') AND B.CHK_ID = '1') OR (A.BIL_ID = 'R9' AND B.CHK_ID = '0'))")
                      : QStringLiteral(" AND B.CHK_ID = '0'");
        f.userField = QStringLiteral("C.USR");
        col(f, "ITM", QStringLiteral("B.ITM"));
        col(f, "REM", QStringLiteral("B.CHK_REM"));
        col(f, "AMTN", QStringLiteral("A.AMTN"));
        col(f, "AMTN_NET", QStringLiteral("A.AMTN"));
        col(f, "MAK_NO", QStringLiteral("B.VOH_NO"));
        f.amt = QStringLiteral("A.AMT");
        families.push_back(f);
    }
    const bool reval = receivable() && !c.revalCurrency.trimmed().isEmpty();
    for (const Family& f : families) {
        if (billRest(f.kind) < 0) continue;
        QStringList cols{QStringLiteral("KIND"), QStringLiteral("CUS_UP"), QStringLiteral("CUS_DW"), QStringLiteral("AREA_NO"),
                         QStringLiteral("SAL_NO"), QStringLiteral("BIL_DD"), QStringLiteral("PAY_DD"), QStringLiteral("DEP"),
                         QStringLiteral("BIL_ID"), QStringLiteral("BIL_NO"), QStringLiteral("INV_NO"), QStringLiteral("CUR_ID"),
                         QStringLiteral("EXC_RTO"), QStringLiteral("VOH_NO"), QStringLiteral("ARP_ID"), QStringLiteral("ARP_OPN"),
                         QStringLiteral("ARP_NO"), QStringLiteral("AMTN_RCVED"), QStringLiteral("AMT_RCVED"), QStringLiteral("AMT")};
        const QString cur = hasCur.arg(QStringLiteral("A"));
        const QString amtExpr = QStringLiteral("CASE WHEN %1 THEN %2 END").arg(cur, f.amt);
        Sql ins;
        QStringList exprs{QStringLiteral("'%1'").arg(f.kind), cusUp(QStringLiteral("A")), cusDw, QStringLiteral("CA.CUS_ARE"),
                          QStringLiteral("A.SAL_NO"), QStringLiteral("A.BIL_DD"), f.payDd.isEmpty() ? QStringLiteral("A.PAY_DD") : f.payDd,
                          QStringLiteral("A.DEP"), QStringLiteral("A.BIL_ID"), QStringLiteral("A.BIL_NO"),
                          f.notes ? QStringLiteral("NULL") : QStringLiteral("A.INV_NO"),
                          QStringLiteral("A.CUR_ID"), QStringLiteral("CASE WHEN %1 THEN A.EXC_RTO ELSE 1 END").arg(cur),
                          QStringLiteral("H.VOH_NO"), QStringLiteral("A.ARP_ID"), QStringLiteral("A.OPN_ID"), QStringLiteral("A.ARP_NO"),
                          QStringLiteral("COALESCE(K.IN_N, 0)"), QStringLiteral("CASE WHEN %1 THEN COALESCE(K.IN_A, 0) END").arg(cur), amtExpr};
        cols += f.cols;
        exprs += f.exprs;
        ins.add(QStringLiteral("INSERT INTO %1 (%2%3) SELECT %4").arg(W, cols.join(QStringLiteral(", ")),
                                                                     reval ? QStringLiteral(", AMTN_CUT") : QString(),
                                                                     exprs.join(QStringLiteral(", "))));
        if (reval)
            ins.add(QStringLiteral(", CASE WHEN A.CUR_ID = ? THEN (%1) * (? - A.EXC_RTO) END").arg(f.amt),
                    {c.revalCurrency.trimmed(), c.revalRate.toVariant()});
        ins.add(QStringLiteral(" FROM MF_ARP A LEFT JOIN %1 K ON K.ARP_ID = A.ARP_ID AND K.OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO").arg(K));
        ins.add(f.joins);
        ins.add(membersJoin(QStringLiteral("A")));
        ins.add(QStringLiteral(" LEFT JOIN CUST CA ON CA.CUS_NO = A.CUS_NO"));
        const QString dateCol = c.dateBasis == 1 && !f.payDd.isEmpty() ? f.payDd : QStringLiteral("A.") + dateField;
        // The kinds after the trade bills find their items by kind (SQLite, which has no
        // statistics here, would otherwise walk every item of the side).
        const bool byKind = sqlite && &f != &families.front();
        ins.add(QStringLiteral(" WHERE %3A.ARP_ID = ?%1 AND %2 >= ? AND %2 < ?")
                    .arg(type == 3 ? QString() : QStringLiteral(" AND A.OPN_ID = '2'"), dateCol,
                         byKind ? QStringLiteral("+") : QString()),
                {side, at(readFrom), at(readTo)});
        if (billRest(f.kind) == 0) ins.add(QStringLiteral(" AND A.BIL_ID >= ?"), {rest->from});
        ins.add(AddEqualsAnyCondition(QStringLiteral("A.BIL_ID"), f.bills));
        ins.add(f.extra);
        const QStringList& whole = category ? categoryless : ownBatchless;
        const bool readWhole = std::any_of(f.bills.begin(), f.bills.end(), [&](const QString& b) { return whole.contains(b); });
        ins.add(common(QStringLiteral("A"), QStringLiteral("A"), f.batch.isEmpty() ? QStringLiteral("A.BAT_NO") : f.batch, !readWhole));
        ins.add(periodBillRange());
        ins.add(visible(f.userField));
        ins.add(notHidden(QStringLiteral("A")));
        run(ins);
        checkCancel();
    }

    // Items of the period that gave no line (a kind without lines here, or a bill the suite has
    // not stored) are listed with their own amounts, so that the balance holds every item. A user
    // who sees only some bills does not get them: their maker cannot be told.
    // (SQLite finds them by an index of the work table; PostgreSQL, told the table's size, joins
    // it by hash, sooner than it builds that index.)
    if (sqlite) run(Sql(QStringLiteral("CREATE INDEX %1_ARP ON %1 (ARP_ID, ARP_OPN, ARP_NO)").arg(W)));
    else run(Sql(QStringLiteral("ANALYZE ") + W));
    if (frame_.Tag <= 1 && !category && billRest(QStringLiteral("2")) >= 0) {
        const QString cur = hasCur.arg(QStringLiteral("A"));
        Sql ins(QStringLiteral("INSERT INTO %1 (KIND, CUS_UP, CUS_DW, AREA_NO, SAL_NO, BIL_DD, PAY_DD, DEP, BIL_ID, BIL_NO, ITM, "
                               "INV_NO, BAT_NO, REM, CUR_ID, EXC_RTO, ARP_ID, ARP_OPN, ARP_NO, AMTN, AMTN_NET, AMT, AMTN_RCVED, "
                               "AMT_RCVED%2) SELECT '2', %3, %4, CA.CUS_ARE, A.SAL_NO, A.BIL_DD, A.PAY_DD, A.DEP, A.BIL_ID, "
                               "A.BIL_NO, A.BIL_ITM, A.INV_NO, A.BAT_NO, A.REM, A.CUR_ID, CASE WHEN %5 THEN A.EXC_RTO ELSE 1 END, "
                               "A.ARP_ID, A.OPN_ID, A.ARP_NO, A.AMTN, A.AMTN_NET, CASE WHEN %5 THEN A.AMT END, "
                               "COALESCE(K.IN_N, 0), CASE WHEN %5 THEN COALESCE(K.IN_A, 0) END")
                    .arg(W, reval ? QStringLiteral(", AMTN_CUT") : QString(), cusUp(QStringLiteral("A")), cusDw, cur));
        if (reval)
            ins.add(QStringLiteral(", CASE WHEN A.CUR_ID = ? THEN A.AMT * (? - A.EXC_RTO) END"),
                    {c.revalCurrency.trimmed(), c.revalRate.toVariant()});
        ins.add(QStringLiteral(" FROM MF_ARP A LEFT JOIN %1 K ON K.ARP_ID = A.ARP_ID AND K.OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO").arg(K));
        ins.add(partyJoins(QStringLiteral("A"), QStringLiteral("A")));
        ins.add(QStringLiteral(" WHERE A.ARP_ID = ?%1 AND A.%2 >= ? AND A.%2 < ?")
                    .arg(type == 3 ? QString() : QStringLiteral(" AND A.OPN_ID = '2'"), dateField),
                {side, at(readFrom), at(readTo)});
        if (billRest(QStringLiteral("2")) == 0) ins.add(QStringLiteral(" AND A.BIL_ID >= ?"), {rest->from});
        ins.add(common(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A.BAT_NO")));
        ins.add(periodBillRange());
        ins.add(notHidden(QStringLiteral("A")));
        ins.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 X WHERE X.ARP_ID = A.ARP_ID AND X.ARP_OPN = A.OPN_ID "
                               "AND X.ARP_NO = A.ARP_NO)")
                    .arg(W));
        run(ins);
        checkCancel();
    }

    // ---- 5. period items cleared in full within the period are hidden (compared by item)
    if (!c.showCleared) {
        run(Sql(QStringLiteral("INSERT INTO %1 (ARP_ID, OPN_ID, ARP_NO) SELECT W.ARP_ID, W.ARP_OPN, W.ARP_NO FROM %2 W "
                               "WHERE W.ARP_NO IS NOT NULL GROUP BY W.ARP_ID, W.ARP_OPN, W.ARP_NO HAVING NOT %3 AND %4")
                    .arg(H, W, d.isZero(d.sum(QStringLiteral("W.AMTN")), places),
                         d.isZero(d.minus(d.sum(QStringLiteral("W.AMTN")), QStringLiteral("MAX(W.AMTN_RCVED)")), places))));
        run(Sql(QStringLiteral("UPDATE %1 SET HIDE = 1 WHERE ARP_NO IS NOT NULL AND EXISTS (SELECT 1 FROM %2 HX WHERE "
                               "HX.ARP_ID = %1.ARP_ID AND HX.OPN_ID = %1.ARP_OPN AND HX.ARP_NO = %1.ARP_NO)")
                    .arg(W, H)));
    }

    // ---- 6. the clearings of the period (rows after those a bounded bill-number view reads)
    if (!(bounded && type == 3)) {
        struct Source {
            QString lines, head, headJoin, itemSide, opn, no, date, itm, party, bilId, rpId;
        };
        const QString other = pay ? QStringLiteral("1") : QStringLiteral("2");
        const Source sources[] = {
            {QStringLiteral("TF_QEN2"), QStringLiteral("TF_QEN"), QStringLiteral("B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO AND B.ITM = A.ITM"),
             side, QStringLiteral("A.OPN_ID"), QStringLiteral("A.RP_NO"), QStringLiteral("A.RP_DD"), QStringLiteral("A.ITM"),
             QStringLiteral("A"), pay ? QStringLiteral("RT") : QStringLiteral("PT"), other},
            {QStringLiteral("TC_QEN"), QStringLiteral("TF_QEN"), QStringLiteral("B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO AND B.ITM = A.ITM"),
             side, QStringLiteral("A.ARP_OPN_ID"), QStringLiteral("A.RP_NO"), QStringLiteral("A.RP_DD"), QStringLiteral("A.ITM2"),
             QStringLiteral("A"), pay ? QStringLiteral("PT") : QStringLiteral("RT"), side},
            {QStringLiteral("TF_CLS"), QStringLiteral("MF_CLS"), QStringLiteral("B.RP_ID = A.RP_ID AND B.CLS_NO = A.CLS_NO"), side,
             QStringLiteral("A.ARP_OPN_ID"), QStringLiteral("A.CLS_NO"), QStringLiteral("A.CLS_DD"), QStringLiteral("A.ITM"),
             QStringLiteral("G"), pay ? QStringLiteral("CP") : QStringLiteral("CR"), side},
        };
        for (const Source& s : sources) {
            const int part = billRest(pay ? QStringLiteral("6") : QStringLiteral("5"));
            if (part < 0 || (part == 0 && s.bilId < rest->from.toString())) continue;
            const QString cur = hasCur.arg(QStringLiteral("G"));
            Sql ins(QStringLiteral("INSERT INTO %1 (KIND, CLR, ITM, CUS_UP, CUS_DW, AREA_NO, IDX_NO, SAL_NO, BAT_NO, DEP, BIL_ID, BIL_NO, "
                                   "BIL_DD, PAY_DD, RP_DD, AMTN_RCV, AMT_RCV, CUR_ID, EXC_RTO, MAK_NO, VOH_NO%2) SELECT '%3', 1, %4, "
                                   "%5, %6, CA.CUS_ARE, %7, G.SAL_NO, G.BAT_NO, G.DEP, '%8', %9, %10, %10, %10, A.AMTN_CLS, A.AMT_CLS, "
                                   "G.CUR_ID, CASE WHEN %11 THEN G.EXC_RTO ELSE 1 END, B.VOH_NO, H.VOH_NO")
                        .arg(W, reval ? QStringLiteral(", AMTN_CUT") : QString(), pay ? QStringLiteral("6") : QStringLiteral("5"), s.itm,
                             cusUp(s.party), cusDw, category ? QStringLiteral("CAT.IDX1") : QStringLiteral("NULL"), s.bilId, s.no)
                        .arg(s.date, cur));
            if (reval)
                ins.add(QStringLiteral(", CASE WHEN G.CUR_ID = ? THEN A.AMT_CLS * (? - G.EXC_RTO) END"),
                        {c.revalCurrency.trimmed(), c.revalRate.toVariant()});
            ins.add(QStringLiteral(" FROM %1 A JOIN %2 B ON %3 JOIN MF_ARP G ON G.ARP_ID = ? AND G.ARP_NO = A.ARP_NO AND G.OPN_ID = ")
                        .arg(s.lines, s.head, s.headJoin),
                    {side});
            ins.add(ClearedItemOpening(s.opn, QStringLiteral("A.ARP_NO"), side));
            ins.add(QStringLiteral(" LEFT JOIN VHED H ON H.MAK_NO = B.VOH_NO"));
            ins.add(partyJoins(s.party, QStringLiteral("G")));
            ins.add(QStringLiteral(" WHERE A.RP_ID = ? AND %1 >= ? AND %1 < ? AND B.CHK_MAN IS NOT NULL AND B.CHK_MAN <> ''").arg(s.date),
                    {s.rpId, at(readFrom), at(readTo)});
            ins.add(common(s.party, QStringLiteral("G"), QStringLiteral("G.BAT_NO"), !category));
            ins.add(billRange(s.no));
            ins.add(visible(QStringLiteral("B.USR")));
            ins.add(notHidden(QStringLiteral("G")));
            if ((bounded || rest) && (type == 4 || category)) ins.add(boundedItems(QStringLiteral("A.ARP_NO")));  // found from the items, not the period
            run(ins);
            checkCancel();
        }
    }

    // ---- 6a. the earlier edition lists the approved advance receipts (payments) of the period
    const bool advanceColumns = IsEarlierEdition() && !(bounded && type == 3);
    if (advanceColumns) {
        for (const QString& alter : earlier::AdvanceColumnStatements(W)) run(Sql(alter));
        earlier::AdvanceRows a{W, receivable(), at(readFrom).toDateTime(), at(readTo).toDateTime(), cusUp(QStringLiteral("V")), cusDw};
        a.joins = membersJoin(QStringLiteral("V"));
        a.joins.add(QStringLiteral(" LEFT JOIN CUST CA ON CA.CUS_NO = V.CUS_NO"));
        // (The category view leaves its rows past the bound out when read.)
        a.filter = common(QStringLiteral("V"), QStringLiteral("V"), QStringLiteral("V.BAT_NO"), !category);
        if (category) a.filter.add(categoryRange(QStringLiteral("V.IDX_NO")));
        a.filter.add(visible(QStringLiteral("V.USR")));
        run(earlier::AdvanceRowsInsert(a, ctx_));
        checkCancel();
    }

    // ---- 7. groups without movement in the period lose their opening row
    const QString moveKey = type == 1 ? QStringLiteral("SAL_NO")
                            : type == 4 ? QStringLiteral("BAT_NO")
                            : category  ? QStringLiteral("IDX_NO")
                            : type == 2 || type == 3 ? QString()
                                                     : QStringLiteral("CUS_UP");
    if (!c.showWithoutMovement) {
        if (moveKey.isEmpty())
            run(Sql(QStringLiteral("DELETE FROM %1 WHERE KIND = '1' AND NOT EXISTS (SELECT 1 FROM %1 X WHERE X.KIND <> '1')").arg(W)));
        else
            run(Sql(QStringLiteral("DELETE FROM %1 WHERE KIND = '1' AND COALESCE(%2, '') NOT IN (SELECT DISTINCT COALESCE(X.%2, '') "
                                   "FROM %1 X WHERE X.KIND <> '1')")
                        .arg(W, moveKey)));
    }
    checkCancel();

    // ---- 8. one ordered read of the work table with its names, and the rows
    // Every key sorts empty and NULL first, the same on both engines; a text key the writer groups
    // or totals by (party, member, salesman, batch, category, area, currency) takes NULL and
    // empty as one value, as the writer does.
    const QString date = QStringLiteral("W.") + dateField;
    const auto key = [](const char* f) { return QStringLiteral("COALESCE(W.%1, '')").arg(QLatin1String(f)); };
    const QStringList tail{date, QStringLiteral("W.KIND"), QStringLiteral("W.BIL_ID"), QStringLiteral("W.BIL_NO")};
    QStringList order;
    switch (type) {
    case 0: order = QStringList{key("CUS_UP")} + tail + QStringList{QStringLiteral("W.ITM")}; break;
    case 1: order = QStringList{key("SAL_NO")} + tail + QStringList{QStringLiteral("W.PRD_NO")}; break;
    case 2: order = tail + QStringList{QStringLiteral("W.ITM")}; break;
    case 3: order = QStringList{QStringLiteral("W.KIND"), QStringLiteral("W.BIL_ID"), QStringLiteral("W.BIL_NO"), QStringLiteral("W.ITM"), date}; break;
    case 4: order = QStringList{key("BAT_NO")} + tail + QStringList{QStringLiteral("W.PRD_NO")}; break;
    default:
        if (category) order = QStringList{key("IDX_NO")} + tail + QStringList{QStringLiteral("W.PRD_NO")};
        else order = QStringList{key("AREA_NO"), key("CUS_UP")} + tail + QStringList{pay ? QStringLiteral("W.PRD_NO") : QStringLiteral("W.ITM")};
    }
    // Ties end on the member, the currency, the item and its line, so that the first rows and the
    // whole agree.
    order << key("CUS_DW") << key("CUR_ID") << QStringLiteral("W.ARP_ID") << QStringLiteral("W.ARP_OPN") << QStringLiteral("W.ARP_NO")
          << QStringLiteral("W.ITM") << QStringLiteral("W.PRD_NO");
    // The columns the rows are written from; the names are read apart, once per code the work
    // table holds: the rows sort narrower.
    const char* const kCols[] = {"KIND", "CUS_UP", "CUS_DW", "SAL_NO", "DEP", "BAT_NO", "IDX_NO", "AREA_NO", "BIL_ID", "BIL_NO",
                                 "ITM", "BIL_DD", "PAY_DD", "RP_DD", "INV_NO", "PRD_NO", "PRD_NAME", "UNIT", "QTY", "UP",
                                 "QTY1", "UP_QTY1", "AMTN", "TAX", "AMTN_NET", "AMT", "AMTN_RCV", "AMT_RCV", "AMTN_RCVED",
                                 "AMT_RCVED", "AMTN_NO", "AMT_NO", "AMTN_CUT", "CUR_ID", "EXC_RTO", "REM", "PAY_REM", "MAK_NO",
                                 "VOH_NO", "CK_NO", "SOPO_NO"};
    QStringList readColumns;
    for (const char* f : kCols) readColumns << QStringLiteral("W.") + QLatin1String(f);
    // (AMT_IRP right after AMTN_IRP.)
    if (advanceColumns) readColumns << QStringLiteral("W.AMTN_IRP") << QStringLiteral("W.AMT_IRP");
    Sql read(QStringLiteral("SELECT %1 FROM %2 W WHERE COALESCE(W.HIDE, 0) = 0").arg(readColumns.join(QStringLiteral(", ")), W));
    if (!c.showReceipts) read.add(QStringLiteral(" AND COALESCE(W.CLR, 0) = 0"));  // left out before the rows are written
    if (bounded && type == 3) read.add(QStringLiteral(" AND W.KIND = '2'"));
    if (bounded && type == 4) read.add(QStringLiteral(" AND (W.BAT_NO IS NULL OR W.BAT_NO <= ?)"), {bound});
    if (bounded && category) read.add(QStringLiteral(" AND (W.IDX_NO IS NULL OR W.IDX_NO <= ?)"), {bound});
    // The rest of a first-rows run in the batch or category view: rows of its groups only (the
    // bills and kinds read whole hold rows of the groups shown too).
    if (restByBill)
        read.add(QStringLiteral(" AND (W.KIND > ? OR (W.KIND = ? AND W.BIL_ID >= ?))"), {rest->kind, rest->kind, rest->from});
    if (rest && (type == 4 || category))
        read.add(QStringLiteral(" AND W.%1 %2 ?").arg(type == 4 ? QStringLiteral("BAT_NO") : QStringLiteral("IDX_NO"), restOp), {rest->from});
    if (category) read.add(categoryRange(QStringLiteral("W.IDX_NO")));
    read.add(QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(" NULLS FIRST, ")) + QStringLiteral(" NULLS FIRST"));
    if (frame_.rowLimit() > 0) read.add(QStringLiteral(" LIMIT ?"), {frame_.rowLimit() + 1});

    // Bill kind names, once per run.
    QHash<QString, QString> billNames;
    {
        const int lang = ctx_.record.LanguageNo;
        const QString remField = lang == 2 ? QStringLiteral("REM_ENG") : lang == 1 ? QStringLiteral("REM_BIG5") : QStringLiteral("REM_GB");
        QSqlQuery q = Database::exec(ctx_.templateDb(), Sql(QStringLiteral("SELECT BIL_ID, %1 FROM DATAEX").arg(remField)));
        ++statements_;
        while (q.next()) billNames.insert(q.value(0).toString(), q.value(1).toString());
        billNames.insert(pay ? QStringLiteral("RT") : QStringLiteral("PT"), text(11001));
    }
    // The names of the codes of the work table, by master: customer (short name, name, area),
    // salesman, batch, category, area, department, product (its code, name, English name and
    // SPC), expense kind and the customer's own product code.
    enum NameKind { nCust, nSalm, nCasn, nIndx, nArea, nDept, nPrdt, nIndx1, nPrdtCus, kNameKinds };
    std::array<QHash<QString, std::array<QVariant, 3>>, kNameKinds> names;
    {
        const auto in = [&](const char* column, const char* code) {
            return QStringLiteral("%1 IN (SELECT %2 FROM %3)").arg(QLatin1String(column), QLatin1String(code), W);
        };
        QStringList parts;
        // The customers of the groups and, with subordinates, of the members, each list apart (an
        // OR of the two is not hashed on PostgreSQL once the work table outgrows its memory, and
        // every customer then walks the work table); a customer in both comes twice, the same.
        parts << QStringLiteral("SELECT %1, CUS_NO, '', SNM, NAME, CUS_ARE FROM CUST WHERE %2").arg(nCust).arg(in("CUS_NO", "CUS_UP"));
        if (groups)
            parts << QStringLiteral("SELECT %1, CUS_NO, '', SNM, NAME, CUS_ARE FROM CUST WHERE %2").arg(nCust).arg(in("CUS_NO", "CUS_DW"));
        const struct {
            NameKind kind;
            const char *table, *key, *code;
        } masters[] = {{nSalm, "SALM", "SAL_NO", "SAL_NO"}, {nCasn, "CASN", "CAS_NO", "BAT_NO"}, {nIndx, "INDX", "IDX_NO", "IDX_NO"},
                       {nArea, "AREA", "AREA_NO", "AREA_NO"}, {nDept, "DEPT", "DEP", "DEP"}};
        for (const auto& m : masters)
            parts << QStringLiteral("SELECT %1, %2, '', NAME, NULL, NULL FROM %3 WHERE %4")
                         .arg(m.kind)
                         .arg(QLatin1String(m.key), QLatin1String(m.table), in(m.key, m.code));
        parts << QStringLiteral("SELECT %1, PRD_NO, '', NAME, NAME_ENG, SPC FROM PRDT WHERE %2").arg(nPrdt).arg(in("PRD_NO", "PRD_NO"));
        parts << QStringLiteral("SELECT %1, IDX1, '', NAME, NULL, NULL FROM INDX1 WHERE IDX1 IN (SELECT PRD_NO FROM %2 "
                                "WHERE BIL_ID IN ('ER', 'EP'))")
                     .arg(nIndx1)
                     .arg(W);
        parts << QStringLiteral("SELECT %1, PC.PRD_NO, PC.CUS_NO, PC.PRD_NO_SUP, NULL, NULL FROM PRDT_CUS PC WHERE EXISTS (SELECT 1 "
                                "FROM %2 X WHERE X.PRD_NO = PC.PRD_NO AND X.CUS_UP = PC.CUS_NO)")
                     .arg(nPrdtCus)
                     .arg(W);
        QSqlQuery q = run(Sql(parts.join(QStringLiteral(" UNION ALL "))));
        while (q.next()) {
            const int kind = q.value(0).toInt();
            const QString code = kind == nPrdtCus ? q.value(1).toString() + QChar(0) + q.value(2).toString() : q.value(1).toString();
            const auto textOf = [&](int i) { return q.value(i).isNull() ? QVariant() : QVariant(q.value(i).toString()); };
            names[size_t(kind)].insert(code, {textOf(3), textOf(4), textOf(5)});
        }
        checkCancel();
    }
    const QString openingCaption = text(10111);
    const QString subtotalText = text(10112), groupText = text(10113), totalText = LoadFormStr(ctx_, QStringLiteral("QENAF"), 10114);
    const QString mark(QChar(29));
    const bool keyGrouping = type == 0 || type == 1 || type == 4 || type == 5 || type == 6;
    const bool byCurrency = c.perCurrency && keyGrouping;
    const QString continuationException = pay ? QStringLiteral("EP") : QStringLiteral("ER");
    const QString keyField = type == 0 ? QStringLiteral("CUS_UP")
                             : type == 1 ? QStringLiteral("SAL_NO")
                             : type == 4 ? QStringLiteral("BAT_NO")
                             : category  ? QStringLiteral("IDX_NO")
                                         : QStringLiteral("AREA_NO");
    const QString nameField = type == 0 ? QStringLiteral("CUS_SNM")
                              : type == 1 ? QStringLiteral("SAL_NAME")
                              : type == 4 ? QStringLiteral("BAT_NO_NAME")
                              : category  ? QStringLiteral("IDX_NAME")
                                          : QStringLiteral("AREA_NAME");

    MQuery q(ctx_.orvDataName());
    q.setSql(read);
    for (const char* f : {"QTY", "UP", "QTY1", "UP_QTY1", "AMTN", "TAX", "AMTN_NET", "AMT", "AMTN_RCV", "AMT_RCV", "AMTN_RCVED",
                          "AMT_RCVED", "AMTN_NO", "AMT_NO", "AMTN_CUT", "EXC_RTO"})
        q.setFieldType(QLatin1String(f), FieldType::Decimal);
    if (IsEarlierEdition())
        for (const char* f : {"AMTN_IRP", "AMT_IRP"}) q.setFieldType(QLatin1String(f), FieldType::Decimal);
    ++statements_;

    // The work rows of the bill being written and the row read after it, packed as read; with
    // each its run and group flags and the master records of its codes.
    PackedRows work;
    using Names = std::array<QVariant, 3>;
    enum NameSlot { sCust, sCustDw, sSalm, sCasn, sIndx, sArea, sDept, sPrdt, sIndx1, sPrdtCus, kNameSlots };
    struct RowInfo {
        bool newRun = false, newGroup = false;
        std::array<const Names*, kNameSlots> names{};
    };
    std::vector<RowInfo> info;
    enum {
        cKind, cCusUp, cCusDw, cSalNo, cDep, cBatNo, cIdxNo, cAreaNo, cBilId, cBilNo, cItm, cBilDd, cPayDd, cRpDd, cInvNo, cPrdNo,
        cPrdName, cUnit, cQty, cUp, cQty1, cUpQty1, cAmtn, cTax, cAmtnNet, cAmt, cAmtnRcv, cAmtRcv, cAmtnRcved, cAmtRcved, cAmtnNo,
        cAmtNo, cAmtnCut, cCurId, cExcRto, cRem, cPayRem, cMakNo, cVohNo, cCkNo, cSopoNo, kCols_
    };
    int ix[kCols_];
    bool indexed = false;
    // Cells of work row r.
    const auto str = [&](int r, int ci) { return work.text(r, ix[ci]); };
    const auto dec = [&](int r, int ci) { return work.decimal(r, ix[ci]); };
    const auto isNull = [&](int r, int ci) { return work.isNull(r, ix[ci]); };
    const auto is = [&](int r, int ci, QLatin1StringView t) { return work.textEquals(r, ix[ci], t); };
    // A master record's value k of a row's code (null when the code has none).
    const auto nm = [&](int r, NameSlot s, int k) -> const QVariant& {
        static const QVariant none;
        const Names* n = info[size_t(r)].names[s];
        return n ? (*n)[size_t(k)] : none;
    };
    const auto nmText = [&](int r, NameSlot s, int k) { return nm(r, s, k).toString(); };
    int irpAt = -1;  // AMTN_IRP, then AMT_IRP (the earlier edition's work table)

    // Result columns by name, once.
    const auto rf = [&](const char* n) { return report.fieldIndex(QLatin1String(n)); };
    const int rGroup = rf("GROUP"), rBilId = rf("Bil_ID"), rBilNo = rf("BIL_NO"), rCurId = rf("CUR_ID");
    int rMeasure[kMeasures];
    for (int i = 0; i < kMeasures; ++i) rMeasure[i] = rf(kMeasureFields[i]);
    // Result rows are set by field and appended packed in field order.
    ResultRow out(report);
    const auto begin = [&] { out.begin(); };
    const auto end = [&] { out.end(); };
    const auto put = [&](int index, const QVariant& v) { out.value(index, v); };
    const auto putNamed = [&](const QString& name, const QVariant& v) { put(report.fieldIndex(name), v); };
    const auto F = [&](const char* n) { return out.field(n); };

    Sums sub{}, grp{}, tot{};
    CurrencySums subC, grpC, totC;
    QString groupKey;
    const auto curKey = [](const QString& cur) { return cur.isEmpty() ? QStringLiteral("00000") : cur; };

    // Names of a group key for the group rows.
    struct KeyNames {
        QString snm, name, keyName;
    };
    KeyNames groupNames;

    const auto writeMeasures = [&](const Sums& s) {
        for (int i = 0; i < kMeasures; ++i) {
            if ((i == mAmtnRcv || i == mAmtRcv) && !c.showReceipts) continue;
            out.decimal(rMeasure[i], s[i]);
        }
    };
    const auto writeKeyColumns = [&](const QString& label, bool total) {
        if (type == 2 || type == 3) return;
        if (pay && type == 4) return;  // no key or name on the payable batch rows
        putNamed(keyField, groupKey);
        if (type == 0) {
            putNamed(QStringLiteral("CUS_SNM"), label.isEmpty() ? groupNames.snm : label);
            if (label.isEmpty()) putNamed(QStringLiteral("CUS_NAME"), groupNames.name);
        } else {
            putNamed(nameField, label.isEmpty() ? groupNames.keyName : label);
        }
        Q_UNUSED(total);
    };
    const auto groupValue = [&] {
        if (c.pagePerGroup && type != 3) put(rGroup, groupKey.left(40));
    };
    const auto subtotalRow = [&](const Sums& s, const QString& cur, bool bracket, const QDate& runDate) {
        begin();
        put(rBilId, QStringLiteral("XJ"));
        groupValue();
        writeKeyColumns(QString(), false);
        if (type == 2) putNamed(dateField, QDateTime(runDate, QTime(0, 0)));
        put(rCurId, bracket ? cur : mark);
        put(rBilNo, bracket && !cur.isEmpty() ? u'[' + cur + u']' + subtotalText : subtotalText);
        writeMeasures(s);
        end();
    };
    QSet<QString> headKeys;  // the groups that have their head
    const auto writeHead = [&](const QString& periodLabel) {
        if (!c.pagePerGroup || type == 3) return;
        const QString k = groupKey.left(40);
        if (headKeys.contains(k)) return;
        headKeys.insert(k);
        heads.append();
        heads.setValue(QStringLiteral("GROUP"), k);
        heads.setValue(QStringLiteral("TableHead1"), (periodLabel + u':' + R_ChinaToTWData(ctx_, c.from) + QStringLiteral(" -- ") +
                                                      R_ChinaToTWData(ctx_, c.to)).left(60));
        QString label, name;
        switch (type) {
        case 0: label = text(12002), name = groupNames.name; break;
        case 1: label = text(12003), name = groupNames.keyName; break;
        case 4: if (!pay) label = text(12005), name = groupNames.keyName; break;
        default:
            if (category) label = text(12006), name = groupNames.keyName;
            else if (areaView()) label = LoadFormStr(ctx_, QStringLiteral("INVCG"), 10137), name = groupNames.keyName;
        }
        if (!label.isEmpty() && type != 2)
            heads.setValue(QStringLiteral("TableHead3"), (label + u':' + k + (name.isEmpty() ? QString() : u'(' + name + u')')).left(60));
        if (receivable() && areaView()) heads.setValue(QStringLiteral("TableHead5"), frame_.heading(3).left(60));
        heads.post();
    };
    const auto groupTotal = [&] {
        writeHead(receivable() ? text(c.dateBasis == 1 ? 10002 : 10001) : text(12001));
        if (!allZero(grp)) {
            begin();
            groupValue();
            writeKeyColumns(QString(), true);
            put(rCurId, mark);
            put(rBilNo, groupText);
            writeMeasures(grp);
            end();
        }
        addInto(tot, grp);
    };
    const auto groupTotalsByCurrency = [&] {
        writeHead(text(12001));
        for (const QString& k : grpC.keys) {
            const Sums& s = grpC.sums[k];
            begin();
            groupValue();
            writeKeyColumns(QString(), true);
            const QString cur = k == u"00000" ? QString() : k;
            put(rCurId, cur);
            put(rBilNo, cur.isEmpty() ? groupText : u'[' + cur + u']' + groupText);
            writeMeasures(s);
            end();
            addInto(totC[k], s);
        }
    };

    constexpr int kProgressEvery = 200;
    ProgressPass pass(progress, 0, kProgressEvery);
    const QString progressText = LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10014);
    QString lastKind;
    QDate runDate;
    bool inGroup = false, inRun = false;
    QString runBilId;

    const auto addSums = [&](Sums& target, CurrencySums* byCur, const QString& cur, const Sums& s) {
        if (byCur) {
            Sums& a = subC[curKey(cur)];
            Sums& b = grpC[curKey(cur)];
            addInto(a, s);
            addInto(b, s);
        } else {
            addInto(target, s);
        }
    };
    const auto endRun = [&] {
        if (!inRun) return;
        inRun = false;
        if (byCurrency) {
            if (c.subtotals && lastKind != u"1")
                for (const QString& k : subC.keys) subtotalRow(subC.sums[k], k == u"00000" ? QString() : k, true, runDate);
        } else {
            addInto(grp, sub);
            if (c.subtotals && (type == 3 || lastKind != u"1") && !allZero(sub)) subtotalRow(sub, QString(), false, runDate);
        }
    };
    const auto endGroup = [&] {
        if (!inGroup) return;
        inGroup = false;
        if (byCurrency) groupTotalsByCurrency();
        else if (keyGrouping) groupTotal();
    };
    // Writes the rows of one bill (the first `count` work rows, dropped then): the first carries
    // the number, the bill's open amount and what the period cleared; further lines of the same
    // bill (kind and number) show neither.
    const auto flushBill = [&](int count) {
        if (count <= 0) return;
        Decimal billN, billA;
        for (int r = 0; r < count; ++r) {
            billN += dec(r, cAmtn);
            billA += dec(r, cAmt);
        }
        const bool own = str(0, cBilId) == continuationException;
        for (int i = 0; i < count; ++i) {
            const bool opening = is(i, cKind, QLatin1StringView("1"));
            const bool continuation = !own && !opening && i > 0;
            const QString cur = str(i, cCurId);
            const bool hasCurrency = !cur.isEmpty();
            begin();
            for (const auto& [n, ci] : {std::pair{"CUS_UP", int(cCusUp)}, {"CUS_DW", cCusDw}, {"SAL_NO", cSalNo}, {"BAT_NO", cBatNo},
                                        {"IDX_NO", cIdxNo}, {"AREA_NO", cAreaNo}, {"Bil_ID", cBilId}, {"PRD_NO", cPrdNo},
                                        {"PAY_REM", cPayRem}, {"INV_NO", cInvNo}, {"DEP", cDep}, {"UNIT", cUnit}, {"REM", cRem},
                                        {"MAK_NO", cMakNo}, {"VOH_NO", cVohNo}, {"SOPO_NO", cSopoNo}, {"ITM", cItm}})
                if (!isNull(i, ci)) out.cell(F(n), i, ix[ci]);
            if (!pay && !isNull(i, cCkNo)) out.cell(F("CK_NO"), i, ix[cCkNo]);
            if (!pay && !isNull(i, cRpDd)) out.cell(F("RP_DD"), i, ix[cRpDd]);
            // Names; the key's own name stands on the group's first row only.
            const bool firstOfGroup = info[size_t(i)].newGroup;
            const auto keyName = [&](int t) { return firstOfGroup || type != t; };
            if (keyName(0)) {
                out.text(F("CUS_SNM"), DisplayText(ctx_, nmText(i, sCust, 0)));
                out.text(F("CUS_NAME"), DisplayText(ctx_, nmText(i, sCust, 1)));
            }
            if (!nm(i, sCustDw, 0).isNull()) out.text(F("CUS_DW_SNM"), DisplayText(ctx_, nmText(i, sCustDw, 0)));
            // The name of a code, or the code itself when it has none.
            const auto codeName = [&](int ci, NameSlot s) { return DisplayText(ctx_, nm(i, s, 0).isNull() ? str(i, ci) : nmText(i, s, 0)); };
            if (!str(i, cSalNo).isEmpty() && keyName(1)) out.text(F("SAL_NAME"), codeName(cSalNo, sSalm));
            if (!str(i, cBatNo).isEmpty() && keyName(4)) out.text(F("BAT_NO_NAME"), codeName(cBatNo, sCasn));
            if (!str(i, cIdxNo).isEmpty() && (!category || firstOfGroup)) out.text(F("IDX_NAME"), codeName(cIdxNo, sIndx));
            if (!str(i, cAreaNo).isEmpty() && (!areaView() || firstOfGroup)) out.text(F("AREA_NAME"), codeName(cAreaNo, sArea));
            if (!nm(i, sDept, 0).isNull()) out.text(F("DEP_NAME"), DisplayText(ctx_, nmText(i, sDept, 0)));
            out.text(F("Bil_NAME"), billNames.value(str(i, cBilId)));
            if (str(i, cBilId) == continuationException) {
                out.text(F("PRD_NAME"), DisplayText(ctx_, nmText(i, sIndx1, 0)));
            } else {
                const QString lineName = str(i, cPrdName);
                out.text(F("PRD_NAME"), DisplayText(ctx_, lineName.isEmpty() ? nmText(i, sPrdt, 0) : lineName));
                if (!nm(i, sPrdt, 1).isNull()) out.value(F("NAME_ENG"), nm(i, sPrdt, 1));
            }
            if (!nm(i, sPrdtCus, 0).isNull()) out.value(F("Prd_No_Sup"), nm(i, sPrdtCus, 0));
            if (info[size_t(i)].names[sPrdt] && !nm(i, sPrdt, 2).isNull())
                out.text(F("SPC"), ReplaceLineBreaks(nmText(i, sPrdt, 2), QStringLiteral(" | ")));
            // Dates: the date basis shows once per run, in the bill-number view on every row.
            const bool firstOfRun = info[size_t(i)].newRun;
            if (type == 3 || firstOfRun) {
                out.cell(F("BIL_DD"), i, ix[cBilDd]);
                out.cell(F("PAY_DD"), i, ix[cPayDd]);
            } else {
                out.cell(F(c.dateBasis == 1 ? "BIL_DD" : "PAY_DD"), i, ix[c.dateBasis == 1 ? cBilDd : cPayDd]);
            }
            groupValue();
            // Amounts.
            Sums s{};
            s[mQty] = dec(i, cQty);
            s[mAmtn] = dec(i, cAmtn);
            s[mAmtnRcv] = dec(i, cAmtnRcv);
            s[mAmtnNet] = dec(i, cAmtnNet);
            s[mTax] = dec(i, cTax);
            s[mQty1] = dec(i, cQty1);
            for (const auto& [n, ci] : {std::pair{"QTY", int(cQty)}, {"QTY1", cQty1}, {"AMTN", cAmtn}, {"Amtn_Rcv", cAmtnRcv},
                                        {"Amtn_Net", cAmtnNet}, {"TAX", cTax}, {"UP", cUp}, {"UP_QTY1", cUpQty1}})
                if (!isNull(i, ci)) out.cell(F(n), i, ix[ci]);
            out.decimal(F("Exc_Rto"), Decimal(1));
            if (hasCurrency) {
                out.text(F("CUR_ID"), cur);
                out.cell(F("Exc_Rto"), i, ix[cExcRto]);
                for (const auto& [n, ci] : {std::pair{"Amt", int(cAmt)}, {"Amtn_Cut", cAmtnCut}, {"Amt_Rcv", cAmtRcv}})
                    if (!isNull(i, ci)) out.cell(F(n), i, ix[ci]);
                s[mAmt] = dec(i, cAmt);
                s[mAmtRcv] = dec(i, cAmtRcv);
            } else if (!isNull(i, cAmtnCut)) {
                out.cell(F("Amtn_Cut"), i, ix[cAmtnCut]);
            }
            if (irpAt >= 0 && !work.isNull(i, irpAt)) out.cell(F("Amtn_Irp"), i, irpAt);
            if (irpAt >= 0 && !work.isNull(i, irpAt + 1)) out.cell(F("Amt_Irp"), i, irpAt + 1);
            if (opening) {
                QString caption = openingCaption;
                if (c.perCurrency && hasCurrency && type != 2 && type != 3 && !category) caption = u'[' + cur + u']' + caption;
                out.text(F("BIL_NO"), caption);
                s[mAmtnRcved] = dec(i, cAmtnRcved);
                s[mAmtnNo] = dec(i, cAmtnNo);
                out.decimal(F("Amtn_Rcved"), s[mAmtnRcved]);
                out.decimal(F("Amtn_No"), s[mAmtnNo]);
                if (hasCurrency) {
                    s[mAmtRcved] = dec(i, cAmtRcved);
                    s[mAmtNo] = dec(i, cAmtNo);
                    out.decimal(F("Amt_Rcved"), s[mAmtRcved]);
                    out.decimal(F("Amt_No"), s[mAmtNo]);
                }
            } else if (continuation) {
                out.decimal(F("Amtn_Rcved"), Decimal());
                out.decimal(F("Amtn_No"), Decimal());
                if (hasCurrency) {
                    out.decimal(F("Amt_Rcved"), Decimal());
                    out.decimal(F("Amt_No"), Decimal());
                }
            } else {
                out.cell(F("BIL_NO"), i, ix[cBilNo]);
                const Decimal total = own ? s[mAmtn] : billN;
                s[mAmtnRcved] = dec(i, cAmtnRcved);
                s[mAmtnNo] = total - s[mAmtnRcved];
                out.decimal(F("Amtn_Rcved"), s[mAmtnRcved]);
                out.decimal(F("Amtn_No"), s[mAmtnNo]);
                if (hasCurrency) {
                    s[mAmtRcved] = dec(i, cAmtRcved);
                    s[mAmtNo] = (own ? s[mAmt] : billA) - s[mAmtRcved];
                    out.decimal(F("Amt_Rcved"), s[mAmtRcved]);
                    out.decimal(F("Amt_No"), s[mAmtNo]);
                }
            }
            end();
            addSums(sub, byCurrency ? &subC : nullptr, cur, s);
            lastKind = str(i, cKind);
        }
        work.removeFirst(count);
        info.erase(info.begin(), info.begin() + count);
    };

    report.disableControls();
    heads.disableControls();
    struct Enable {
        MMemTable &a, &b;
        ~Enable() {
            a.enableControls();
            b.enableControls();
        }
    } enable{report, heads};
    tot = Sums{};
    totC.clear();
    if (rest) {
        tot = rest->tot;
        totC = rest->totC;
        groupKey = rest->groupKey;
        if (type == 2 || type == 3) {
            // The one group of the view goes on.
            grp = rest->grp;
            inGroup = true;
        }
    }
    int groupRow = report.recordCount();  // where the group being written began
    int runRow = groupRow;                 // and the run
    QString runKind;                       // the row kind of the run's first row
    // The date and bill-number views: the rest begins at a run (`from`, a day or a bill kind, of
    // row kind `kind`), after the first `keptRows` rows.
    const auto keepRunRest = [&](const QVariant& from, const QString& kind, int keptRows) {
        if (!(type == 2 || type == 3) || !frame_.hasMoreRows() || !c.showCleared || from.isNull() || from.toString().isEmpty()) return;
        rest_ = std::make_shared<Rest>(Rest{from, true, keptRows, tot, totC, groupKey, kind, grp});
    };
    // The rest of this run begins at a group: after the groups written whole.
    const auto keepRest = [&](const QVariant& from, bool included, int keptRows) {
        if (!restByKey || !frame_.hasMoreRows() || from.isNull() || from.toString().isEmpty()) return;
        // (An item's lines may stand in several batches or categories: whether it is cleared in
        // full is told from all of them, in a whole run.)
        if ((type == 4 || category) && !c.showCleared) return;
        rest_ = std::make_shared<Rest>(Rest{from, included, keptRows, tot, totC, groupKey});
    };
    QString runKey;
    qint64 runDay = 0;
    constexpr qint64 kNoDate = std::numeric_limits<qint64>::min() + 1;
    const auto finish = [&] {
        report.first();
        if (!c.pagePerGroup || type == 3) makeHeadingLines();
        // A drill-in restricts the first run only, and the reading of the rest of it.
        if (drill.active) {
            if (frame_.hasMoreRows()) drillForRest_ = drill;
            drill.active = false;
            drill.salesman.clear();
            drill.party.clear();
            drill.fromParty.clear();
            layoutType();
        }
    };
    qint64 rowsRead = 0;
    bool stopped = false;
    // The last code looked up of each kind, for the rows of one code that follow each other.
    struct LastName {
        bool valid = false;
        QByteArray latin1;  // the code, when all its characters are below 256
        const Names* hit = nullptr;
    };
    std::array<LastName, kNameSlots> lastNames;
    // The master record of the code in column ci of work row r (none for no code or one not found).
    const auto lookup = [&](int r, NameSlot slot, NameKind kind, int ci) -> const Names* {
        if (isNull(r, ci)) return nullptr;
        LastName& last = lastNames[slot];
        if (last.valid && is(r, ci, QLatin1StringView(last.latin1))) return last.hit;
        const QString code = str(r, ci);
        const auto& byCode = names[size_t(kind)];
        const auto it = byCode.constFind(code);
        last.hit = it == byCode.constEnd() ? nullptr : &*it;
        last.latin1 = code.toLatin1();
        last.valid = QString::fromLatin1(last.latin1) == code;
        return last.hit;
    };
    q.forEachPackedRow(work, [&] {
        if (stopped) {
            work.clear();
            return;
        }
        stopped = frame_.pastRowLimit(++rowsRead);
        if (!indexed) {
            for (int i = 0; i < kCols_; ++i) ix[i] = q.fieldIndex(QLatin1String(kCols[i]));
            out.setWork(&work, &q.fieldDefs());
            irpAt = q.fieldIndex(QStringLiteral("AMTN_IRP"));
            indexed = true;
        }
        const int r = work.size() - 1;
        RowInfo row;
        // The names, as the joins of the codes would give them.
        row.names[sCust] = lookup(r, sCust, nCust, cCusUp);
        row.names[sCustDw] = lookup(r, sCustDw, nCust, cCusDw);
        row.names[sSalm] = lookup(r, sSalm, nSalm, cSalNo);
        row.names[sCasn] = lookup(r, sCasn, nCasn, cBatNo);
        row.names[sIndx] = lookup(r, sIndx, nIndx, cIdxNo);
        row.names[sArea] = lookup(r, sArea, nArea, cAreaNo);
        row.names[sDept] = lookup(r, sDept, nDept, cDep);
        row.names[sPrdt] = lookup(r, sPrdt, nPrdt, cPrdNo);
        if (is(r, cBilId, QLatin1StringView("ER")) || is(r, cBilId, QLatin1StringView("EP")))
            row.names[sIndx1] = lookup(r, sIndx1, nIndx1, cPrdNo);
        if (!isNull(r, cPrdNo) && !isNull(r, cCusUp)) {
            const auto it = names[nPrdtCus].constFind(str(r, cPrdNo) + QChar(0) + str(r, cCusUp));
            if (it != names[nPrdtCus].constEnd()) row.names[sPrdtCus] = &*it;
        }
        info.push_back(row);
        // (The text is made only for the rows the pass reports.)
        if (!pass.step((pass.done() + 1) % kProgressEvery == 0 ? progressText + str(r, cBilNo) : QString())) Abort();
        const int dateCol = dateField == u"PAY_DD" ? cPayDd : cBilDd;
        const bool noDate = isNull(r, dateCol);
        const QDate rowDate = work.day(r, ix[dateCol]);
        // Group and run keys of the type.
        const QString gk = keyGrouping ? str(r, type == 0 ? cCusUp : type == 1 ? cSalNo : type == 4 ? cBatNo : category ? cIdxNo : cAreaNo)
                                       : QString();
        // The run key: the bill kind in the bill-number view, else the group key and the day.
        const QString rk = type == 3 ? str(r, cBilId) : gk;
        const qint64 rd = type == 3 ? 0 : noDate ? kNoDate : rowDate.toJulianDay();
        const bool newGroup = !inGroup || (keyGrouping && gk != groupKey);
        const bool newRun = newGroup || !inRun || rk != runKey || rd != runDay;
        const bool sameBill = !newRun && r > 0 && str(r - 1, cBilId) == str(r, cBilId) && str(r - 1, cBilNo) == str(r, cBilNo) &&
                              !is(r, cKind, QLatin1StringView("1"));
        if (!sameBill) flushBill(r);
        if (stopped) {
            // Past the first rows: the bill read so far is dropped unless whole, and the run,
            // group and report totals stay unwritten.
            work.clear();
            info.clear();
            return;
        }
        // The row read is now the first of the bill.
        const int at = work.size() - 1;
        if (newRun) endRun();
        if (newGroup) {
            endGroup();
            groupRow = report.recordCount();
            inGroup = true;
            grp = Sums{};
            grpC.clear();
            if (keyGrouping) groupKey = gk;
            groupNames = KeyNames{};
            const auto keyName = [&](NameSlot s) { return DisplayText(ctx_, nm(at, s, 0).isNull() ? gk : nmText(at, s, 0)); };
            if (type == 0) {
                groupNames.snm = DisplayText(ctx_, nmText(at, sCust, 0));
                groupNames.name = DisplayText(ctx_, nmText(at, sCust, 1));
                groupNames.keyName = groupNames.snm;
            } else if (type == 1) {
                groupNames.keyName = keyName(sSalm);
            } else if (type == 4) {
                groupNames.keyName = keyName(sCasn);
            } else if (category) {
                groupNames.keyName = keyName(sIndx);
            } else if (keyGrouping) {
                groupNames.keyName = keyName(sArea);
            }
        }
        if (newRun) {
            runRow = report.recordCount();
            runKind = str(at, cKind);
            inRun = true;
            runKey = rk;
            runDay = rd;
            runDate = rowDate;
            if (type == 2) groupKey = rowDate.toString(Qt::ISODate);
            sub = Sums{};
            subC.clear();
            lastKind.clear();
        }
        info[size_t(at)].newRun = newRun;
        info[size_t(at)].newGroup = newGroup;
    });
    if (stopped) {
        // The group it stopped in is read again whole.
        if (inGroup) keepRest(groupKey, true, groupRow);
        // (Not at the opening row, which has no day.)
        if (inRun && type == 2 && runDay != kNoDate) keepRunRest(at(runDate), QString(), runRow);
        if (inRun && type == 3) keepRunRest(runKey, runKind, runRow);
        finish();
        return;
    }
    flushBill(work.size());
    if (!(bounded && type == 3)) endRun();  // the bill kind read last may go on past the bound
    if (bounded || readTo != next) {
        // The groups or days after the bound are still to read.
        endGroup();
        frame_.setMoreRows();
        if (bounded) keepRest(bound, false, report.recordCount());
        if (type == 2) keepRunRest(at(readTo), QString(), report.recordCount());
        if (bounded && type == 3 && inRun) keepRunRest(runKey, runKind, runRow);
        finish();
        return;
    }
    if (inGroup && (type == 2 || type == 3)) {
        // The date and bill-number views close with one total.
        writeHead(receivable() ? text(c.dateBasis == 1 ? 10002 : 10001) : text(12001));
        if (!allZero(grp)) {
            begin();
            put(rCurId, mark);
            put(rBilNo, groupText);
            writeMeasures(grp);
            end();
        }
        addInto(tot, grp);
        inGroup = false;
    }
    endGroup();
    // The report totals.
    if (!c.pagePerGroup && keyGrouping) {
        if (byCurrency) {
            for (const QString& k : totC.keys) {
                const Sums& s = totC.sums[k];
                if (allZero(s)) continue;
                begin();
                const QString cur = k == u"00000" ? QString() : k;
                if (!(pay && type == 4)) {
                    putNamed(keyField, groupKey);
                    putNamed(nameField, cur.isEmpty() ? totalText : u'[' + cur + u']' + totalText);
                }
                put(rCurId, cur);
                writeMeasures(s);
                end();
            }
        } else if (!allZero(tot)) {
            begin();
            if (!(pay && type == 4)) {
                putNamed(keyField, groupKey);
                putNamed(nameField, totalText);
            }
            put(rCurId, mark);
            writeMeasures(tot);
            end();
        }
    }
    finish();
    // The earlier edition drops the opening rows when opening items are not wanted.
    if (IsEarlierEdition()) earlier::DropOpeningRows(report, c.includeOpening, type == 3, openingCaption);
}

}  // namespace qen
