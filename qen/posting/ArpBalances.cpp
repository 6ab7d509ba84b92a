#include "posting/ArpBalances.h"

#include <QStringList>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "common/SharedTables.h"
#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

namespace {

const QStringList kAmountFields = {QStringLiteral("AMTN_ARP"), QStringLiteral("AMTN_CLS"), QStringLiteral("AMTN_CHK"),
                                   QStringLiteral("AMTN_SO"), QStringLiteral("AMTN_FAX")};

using Amounts = std::vector<std::pair<QString, Decimal>>;

struct BalanceKey {
    QString arpId;
    QDate date;
    QString cusNo, idxNo;
};

// The customer code as the balance rows spell it: codes that differ only by letter case are one
// customer, under the master's spelling, else under the spelling the side's rows already have.
QString balanceCustomer(CompanyContext& ctx, const QString& arpId, const QString& cusNo) {
    if (cusNo.isEmpty() || sharedTables(ctx).table(QStringLiteral("CUST")).findKey({cusNo})) return cusNo;
    const QString order = QStringLiteral(" ORDER BY CASE WHEN CUS_NO = ? THEN 0 ELSE 1 END, CUS_NO") + ctx.dialect().limit(1);
    QVariant spelt = Database::scalar(
        ctx.orvData(), Sql(QStringLiteral("SELECT CUS_NO FROM CUST WHERE UPPER(CUS_NO) = UPPER(?)") + order, {cusNo, cusNo}));
    if (spelt.isNull())
        spelt = Database::scalar(ctx.orvData(),
                                 Sql(QStringLiteral("SELECT CUS_NO FROM SARP WHERE ARP_ID = ? AND UPPER(CUS_NO) = UPPER(?)") +
                                         order,
                                     {key(arpId), cusNo, cusNo}));
    return spelt.isNull() ? cusNo : spelt.toString();
}

BalanceKey balanceKey(CompanyContext& ctx, const QString& arpId, const QDate& date, const QString& cusNo,
                      const QString& idxNo) {
    return {arpId, date, balanceCustomer(ctx, arpId, cusNo), idxNo};
}

// Whether the amounts are (or were) in the balances: the stamp given, else today's approval flow.
bool inBalances(CompanyContext& ctx, std::optional<bool> posted, const QString& bilId, const QString& usr) {
    return posted.has_value() ? *posted : approvedAtOnce(ctx, bilId, usr);
}

// A field name as the table has it; anything else is refused.
QString checkedField(const QString& name) {
    const QString f = name.trimmed().toUpper();
    if (!kAmountFields.contains(f)) throw DbError(QStringLiteral("SARP has no amount field %1.").arg(name));
    return f;
}

Sql keyWhere(const BalanceKey& k) {
    return Sql(QStringLiteral(" WHERE ARP_ID = ? AND YEARS = ? AND CUS_NO = ? AND MONTHS = ? AND IDX_NO = ?"),
               {key(k.arpId), k.date.year(), key(k.cusNo), k.date.month(), key(k.idxNo)});
}

Sql upsert(CompanyContext& ctx, const BalanceKey& k, const Amounts& amounts) {
    if (!k.date.isValid()) throw DbError(QStringLiteral("A balance needs a date."));
    const Dialect d = ctx.dialect();
    QStringList cols, sets;
    Sql values(QString(), {key(k.arpId), k.date.year(), key(k.cusNo), k.date.month(), key(k.idxNo)});
    for (const auto& [f, v] : amounts) {
        cols << f;
        sets << QStringLiteral("%1 = ").arg(f) + d.plus(QStringLiteral("COALESCE(SARP.%1, 0)").arg(f), QStringLiteral("excluded.") + f);
        values.bind(dec(roundAmount(ctx, v)));
    }
    // Only zeros to add: the row is made sure of, an existing one stays as it is.
    bool zeros = true;
    for (const auto& [f, v] : amounts) zeros = zeros && roundAmount(ctx, v).isZero();
    values.text = QStringLiteral("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, %1) VALUES (?, ?, ?, ?, ?%2) "
                                 "ON CONFLICT (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO) DO ")
                      .arg(cols.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(int(cols.size()))) +
                  (zeros ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", ")));
    return values;
}

void add(CompanyContext& ctx, const BalanceKey& k, const Amounts& amounts) { exec(ctx, upsert(ctx, k, amounts)); }

// The update that subtracts from an existing row.
Sql subtraction(CompanyContext& ctx, const BalanceKey& k, const Amounts& amounts) {
    const Dialect d = ctx.dialect();
    QStringList sets;
    Sql sql;
    for (const auto& [f, v] : amounts) {
        sets << QStringLiteral("%1 = ").arg(f) + d.minus(QStringLiteral("COALESCE(%1, 0)").arg(f), QStringLiteral("?"));
        sql.bind(dec(roundAmount(ctx, v)));
    }
    sql.text = QStringLiteral("UPDATE SARP SET ") + sets.join(QStringLiteral(", "));
    sql.add(keyWhere(k));
    return sql;
}

// Subtracts from an existing row; false when there is none.
bool subtract(CompanyContext& ctx, const BalanceKey& k, const Amounts& amounts) {
    return k.date.isValid() && exec(ctx, subtraction(ctx, k, amounts)) > 0;
}

// Deletes the row when every amount is zero at the company's decimals.
void dropWhenZero(CompanyContext& ctx, const BalanceKey& k) {
    const Dialect d = ctx.dialect();
    Sql sql(QStringLiteral("DELETE FROM SARP"));
    sql.add(keyWhere(k));
    for (const QString& f : kAmountFields)
        sql.add(QStringLiteral(" AND ") + d.isZero(QStringLiteral("COALESCE(%1, 0)").arg(f), ctx.record.AmtPoint));
    exec(ctx, sql);
}

// Runs a write of the row that returns its amounts (RETURNING the amount fields is appended);
// the row goes when every amount is zero at the company's decimals. Whether a row was written.
// Reading the amounts back with the write spares the conditional delete in the common case.
bool writeThenDropWhenZero(CompanyContext& ctx, const BalanceKey& k, Sql write) {
    write.add(QStringLiteral(" RETURNING ") + kAmountFields.join(QStringLiteral(", ")));
    const QVariantList row = Database::firstRow(ctx.orvData(), write);
    if (row.isEmpty()) return false;
    for (const QVariant& v : row)
        if (!roundAmount(ctx, Decimal::fromStored(v)).isZero()) return true;
    exec(ctx, Sql(QStringLiteral("DELETE FROM SARP")).add(keyWhere(k)));
    return true;
}

bool receivable(const QString& arpId) { return arpId == QLatin1String("1"); }
int signOf(const QString& sign) { return sign == QLatin1String("-") ? -1 : 1; }

// "AMTN_SO" is kept only for customers whose SO_CRD is "T".
bool keepsField(CompanyContext& ctx, const QString& field, const QString& cusNo) {
    if (field != QLatin1String("AMTN_SO")) return true;
    return Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT SO_CRD FROM CUST WHERE CUS_NO = ?"), {cusNo}))
               .toString() == QLatin1String("T");
}

}  // namespace

bool ReplaceArpBalance(CompanyContext& ctx, const ArpBalanceChange& c) {
    const bool newPosted = approvedAtOnce(ctx, c.BilId, c.Usr);
    const bool oldPosted = c.OldPosted.value_or(newPosted);
    const bool withNotes = receivable(c.ArpId);
    if (oldPosted) {
        const BalanceKey old = balanceKey(ctx, c.ArpId, c.OldDate.isValid() ? c.OldDate : c.NewDate,
                                          c.OldCusNo.trimmed().isEmpty() ? c.NewCusNo : c.OldCusNo, c.OldIdxNo);
        Amounts a{{QStringLiteral("AMTN_ARP"), c.OldAmtnArp}, {QStringLiteral("AMTN_CLS"), c.OldAmtnCls}};
        if (withNotes) a.emplace_back(QStringLiteral("AMTN_CHK"), c.OldAmtnChk);
        subtract(ctx, old, a);
    }
    if (!newPosted) return false;
    Amounts a{{QStringLiteral("AMTN_ARP"), c.NewAmtnArp}, {QStringLiteral("AMTN_CLS"), c.NewAmtnCls}};
    if (withNotes) a.emplace_back(QStringLiteral("AMTN_CHK"), c.NewAmtnChk);
    add(ctx, balanceKey(ctx, c.ArpId, c.NewDate, c.NewCusNo, c.NewIdxNo), a);
    return true;
}

int ReverseArpBalance(CompanyContext& ctx, const QString& bilId, const QString& arpId, const QString& cusNo,
                      const QDate& date, const Decimal& amtnCls, const Decimal& amtnChk, const QString& usr,
                      const QString& idxNo, std::optional<bool> posted) {
    if (!inBalances(ctx, posted, bilId, usr)) return 0;
    Amounts a{{QStringLiteral("AMTN_CLS"), amtnCls}};
    if (receivable(arpId)) a.emplace_back(QStringLiteral("AMTN_CHK"), amtnChk);
    return subtract(ctx, balanceKey(ctx, arpId, date, cusNo, idxNo), a) ? 1 : 0;
}

void AddArpBalanceField(CompanyContext& ctx, const QString& bilId, const QString& arpId, const QString& cusNo,
                        const QString& fieldName, const QDate& date, const Decimal& amount, const QString& usr,
                        const QString& idxNo, std::optional<bool> posted) {
    const QString f = checkedField(fieldName);
    const BalanceKey k = balanceKey(ctx, arpId, date, cusNo, idxNo);
    if (!keepsField(ctx, f, k.cusNo) || !inBalances(ctx, posted, bilId, usr)) return;
    // (only zeros to add and the row there already: it is not written, and is looked at as it is)
    if (!writeThenDropWhenZero(ctx, k, upsert(ctx, k, {{f, amount}}))) dropWhenZero(ctx, k);
}

void SubArpBalanceField(CompanyContext& ctx, const QString& bilId, const QString& arpId, const QString& cusNo,
                        const QString& fieldName, const QDate& date, const Decimal& amount, const QString& usr,
                        const QString& idxNo, std::optional<bool> posted) {
    const QString f = checkedField(fieldName);
    const BalanceKey k = balanceKey(ctx, arpId, date, cusNo, idxNo);
    if (!keepsField(ctx, f, k.cusNo) || !inBalances(ctx, posted, bilId, usr)) return;
    if (k.date.isValid()) writeThenDropWhenZero(ctx, k, subtraction(ctx, k, {{f, amount}}));
}

void UpdateArpBalanceField(CompanyContext& ctx, const QString& sign, const QString& arpId, const QString& cusNo,
                           const QString& fieldName, const QDate& date, const Decimal& amount, const QString& idxNo) {
    const QString f = checkedField(fieldName);
    const BalanceKey k = balanceKey(ctx, arpId, date, cusNo, idxNo);
    if (!keepsField(ctx, f, k.cusNo)) return;
    add(ctx, k, {{f, amount * Decimal(signOf(sign))}});
}

void UpdateArpBalance(CompanyContext& ctx, const QString& sign, const QString& bilId, const QString& arpId,
                      const QString& cusNo, const QDate& date, const Decimal& amtnCls, const Decimal& amtnChk,
                      const Decimal& amtnFax, const QString& usr, const QString& idxNo, std::optional<bool> posted) {
    if (!inBalances(ctx, posted, bilId, usr)) return;
    const Decimal s(signOf(sign));
    Amounts a{{QStringLiteral("AMTN_CLS"), amtnCls * s}};
    if (receivable(arpId)) {
        // A receipt that takes over fax remittances lowers the fax total when it is posted.
        const Decimal f = bilId == QLatin1String("RT") ? -s : s;
        a.emplace_back(QStringLiteral("AMTN_CHK"), amtnChk * s);
        a.emplace_back(QStringLiteral("AMTN_FAX"), amtnFax * f);
    }
    add(ctx, balanceKey(ctx, arpId, date, cusNo, idxNo), a);
}

void PostArpClosing(CompanyContext& ctx, const QString& sign, const QString& bilId, const QString& arpId,
                    DataSet& lines, const QString& usr, const QString& idxNo, std::optional<bool> posted) {
    if (!inBalances(ctx, posted, bilId, usr)) return;
    const Decimal s(signOf(sign));
    // One upsert per customer and month, in key order.
    std::map<std::tuple<QString, int, int>, std::pair<QDate, Decimal>> rows;
    for (lines.first(); !lines.eof(); lines.next()) {
        const QDate d = lines.asDateTime(QStringLiteral("BIL_DD")).date();
        if (!d.isValid()) throw DbError(QStringLiteral("A balance needs a date."));
        const QString cus = balanceCustomer(ctx, arpId, lines.asString(QStringLiteral("CUS_NO")));
        auto& row = rows[{cus, d.year(), d.month()}];
        if (!row.first.isValid()) row.first = d;
        row.second = row.second + roundAmount(ctx, lines.asDecimal(QStringLiteral("AMTN_CLS")) * s);
    }
    for (const auto& [k, row] : rows)
        add(ctx, {arpId, row.first, std::get<0>(k), idxNo}, {{QStringLiteral("AMTN_CLS"), row.second}});
}

}  // namespace qen
