/*
 * Builds SQL conditions from code lists, ranges and picked items, with the values bound and the
 * field and table names pasted into the text after RequireFieldName or RequireTableName has
 * checked them. Lists given as text pass through NormalizeCodeList and are split at semicolons;
 * lists given as QStringList are taken item by item. Both end in equalsOrIn, which writes the
 * comparison. The builders differ in what they put in front (" And (", " AND (" or just a bracket)
 * and in how they treat an empty list, so one can't simply stand in for another.
 * ListCustomerGroupMembers runs a query instead and fills two lists.
 */
#include "common/ConditionBuilders.h"

#include <stdexcept>

#include "common/SharedTables.h"

namespace qen {

namespace {

const QString kIsNull = QString::fromLatin1(kIsNullItem);

// A null QString binds as SQL NULL; an empty code must bind as ''.
QVariant textValue(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// An empty text gives a list with one empty code, not an empty list, so equalsOrIn then compares
// with ''.
QStringList splitNormalized(const QString& codes) { return NormalizeCodeList(codes).split(u';'); }

// "F = ?" for one code, "F IN (?, ...)" for several.
Sql equalsOrIn(const QString& field, const QStringList& codes) {
    // Needs at least one code, since none would give "F IN ()"; callers whose list can be empty
    // test for that first. The field goes into the text as it stands and must have been checked
    // before.
    Sql s;
    if (codes.size() == 1) {
        s.add(field + QStringLiteral(" = ?"), {textValue(codes.first())});
        return s;
    }
    s.add(field + QStringLiteral(" IN ("));
    for (int i = 0; i < codes.size(); ++i) {
        s.add(i ? QStringLiteral(", ?") : QStringLiteral("?"));
        s.bind(textValue(codes[i]));
    }
    s.add(QStringLiteral(")"));
    return s;
}

// Removes the IsNull items; true when there was one.
bool takeIsNull(QStringList& codes) { return codes.removeAll(kIsNull) > 0; }

// Compares with ASCII ranges, so accented letters fail. "DEP_UP" passes; "", "1A" and "A-B" do
// not.
bool isIdentifier(QStringView s) {
    if (s.isEmpty() || s.front().isDigit()) return false;
    for (const QChar c : s)
        if (!(c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

}  // namespace

// Allows one qualifier: "A.CUST_UP" passes, "A.B.C" has too many parts and "A." has an empty one.
// The result is the caller's own string, so it must outlive the reference.
const QString& RequireFieldName(const QString& name) {
    const auto parts = QStringView(name).split(u'.');
    bool ok = parts.size() <= 2;
    for (const auto& p : parts) ok = ok && isIdentifier(p);
    if (!ok) throw std::invalid_argument(("Not a field name: " + name).toStdString());
    return name;
}

const QString& RequireTableName(const QString& name) {
    if (!isIdentifier(name)) throw std::invalid_argument(("Not a table name: " + name).toStdString());
    return name;
}

QString NormalizeCodeList(const QString& codes) {
    QString s = codes;
    // Spaces go first because removing them can bring semicolons together: ";A; ;B;" becomes
    // ";A;;B;", then ";A;B;", then "A;B". After the collapse at most one semicolon is left at
    // either end, so one removal on each side is enough. Spaces inside a code are lost too.
    s.remove(u' ');
    while (s.contains(QStringLiteral(";;"))) s.replace(QStringLiteral(";;"), QStringLiteral(";"));
    if (s.startsWith(u';')) s.remove(0, 1);
    if (s.endsWith(u';')) s.chop(1);
    return s;
}

Sql AddInListCondition(const QString& fieldName, const QString& codes) {
    const QString& f = RequireFieldName(fieldName);
    // Blank text means no condition, but ";" is not blank: it is reduced to one empty code and
    // gives "F = ''".
    if (codes.trimmed().isEmpty()) return {};
    QStringList list = splitNormalized(codes);
    const bool withNull = takeIsNull(list);
    Sql s(QStringLiteral(" And ("));
    if (!list.isEmpty()) s.add(equalsOrIn(f, list));
    // Codes A and B with the IsNull item give " And (F IN (?, ?) Or F IS NULL)"; the item alone
    // gives " And (F IS NULL)".
    if (withNull) s.add((list.isEmpty() ? QString() : QStringLiteral(" Or ")) + f + QStringLiteral(" IS NULL"));
    s.add(QStringLiteral(")"));
    return s;
}

Sql AddInListConditionOrEmpty(const QString& fieldName, const QString& codes) {
    const QString& f = RequireFieldName(fieldName);
    QStringList list = splitNormalized(codes);
    const bool withNull = takeIsNull(list);
    // Here an empty list still restricts the result, to rows whose field is ''. The list is also
    // empty when the IsNull item was its sole entry, and equalsOrIn needs a code.
    if (list.isEmpty()) list << QStringLiteral("");
    Sql s(QStringLiteral(" And ("));
    if (withNull) s.add(f + QStringLiteral(" = ? Or ") + f + QStringLiteral(" IS NULL Or "), {QStringLiteral("")});
    s.add(equalsOrIn(f, list));
    s.add(QStringLiteral(")"));
    return s;
}

Sql InListConditionText(const QString& fieldName, const QString& codes) {
    // The IsNull item isn't taken out here; it would be compared like an ordinary code. The text
    // starts without "And", so the caller has to join it.
    const QString& f = RequireFieldName(fieldName);
    return Sql(QStringLiteral(" (")) + equalsOrIn(f, splitNormalized(codes)) + Sql(QStringLiteral(")"));
}

Sql AddDeptCondition(CompanyContext& ctx, const QString& fieldName, const QString& departments) {
    RequireFieldName(fieldName);
    QString list = departments;
    // Goes down one level: the departments directly below are added, not those below them in turn.
    QSqlQuery q = Database::exec(
        ctx.orvData(),
        Sql(QStringLiteral("SELECT DEP_DW FROM DEPT_CHK WHERE DEP_UP = ? ORDER BY DEP_DW"), {textValue(departments)}));
    while (q.next()) list += u';' + q.value(0).toString();
    return InListConditionText(fieldName, list);
}

void AddRangeCondition(Sql& sql, const QStringList& items, const QString& fieldName, const QString& fromCode,
                       const QString& toCode, bool useItems) {
    const QString& f = RequireFieldName(fieldName);
    Sql c;
    if (!fromCode.isEmpty()) c.add(QStringLiteral("(") + f + QStringLiteral(" >= ?)"), {fromCode});
    // With just an upper limit, rows with a NULL field qualify as well, as if NULL sorted below
    // every code. With a lower limit they drop out, because NULL >= ? is not true.
    if (!toCode.isEmpty()) {
        if (fromCode.isEmpty())
            c.add(QStringLiteral("((") + f + QStringLiteral(" <= ?) Or (") + f + QStringLiteral(" IS NULL))"), {toCode});
        else
            c.add(QStringLiteral(" And (") + f + QStringLiteral(" <= ?)"), {toCode});
    }
    if (c.text.isEmpty()) return;  // no range: every value qualifies, extra codes add nothing
    // The range gets its own brackets, so extra codes widen it as a whole: "((F >= ?) And (F <=
    // ?)) Or (F IN (?, ?))". The brackets added below keep that Or from reaching the conditions
    // already in sql.
    if (useItems && !items.isEmpty())
        c = Sql(QStringLiteral("(")) + c + Sql(QStringLiteral(") Or (")) + equalsOrIn(f, items) + Sql(QStringLiteral(")"));
    sql += Sql(QStringLiteral(" AND (")) + c + Sql(QStringLiteral(")"));
}

void AddListConditionSql(Sql& sql, const QStringList& items, const QString& fieldName, const QString& selectField,
                         const QString& filterField, const QString& subTable) {
    const QString& f = RequireFieldName(fieldName);
    const QString& sf = RequireFieldName(selectField);
    const QString& ff = RequireFieldName(filterField);
    const QString& t = RequireTableName(subTable);
    QStringList codes;
    bool withNull = false;
    for (const QString& item : items) {
        // An item such as "A01 --- Name" gives the code A01. An item without the separator counts
        // as the empty code.
        const int at = item.indexOf(QStringLiteral(" --- "));
        const QString code = at < 0 ? QStringLiteral("") : item.left(at);
        if (code == kIsNull)
            withNull = true;
        else
            codes << code;
    }
    if (codes.isEmpty() && !withNull) return;
    Sql where;
    // The IsNull item matches '' as well as NULL here, unlike in AddInListCondition.
    if (withNull) where.add(QStringLiteral("(") + ff + QStringLiteral(" IS NULL Or ") + ff + QStringLiteral(" = ?)"),
                            {QStringLiteral("")});
    if (!codes.isEmpty()) {
        if (withNull) where.add(QStringLiteral(" Or "));
        where += Sql(QStringLiteral("(")) + equalsOrIn(ff, codes) + Sql(QStringLiteral(")"));
    }
    // Joins with "And" when sql already has text, so this condition can also be the first one.
    if (!sql.isEmpty()) sql.add(QStringLiteral(" And "));
    sql += Sql(QStringLiteral(" (%1 IN (SELECT %2 FROM %3 WHERE ").arg(f, sf, t)) + where + Sql(QStringLiteral("))"));
}

Sql AddEqualsAnyCondition(const QString& fieldName, const QStringList& codes) {
    // The codes are bound as given, with no splitting and no removal of spaces.
    const QString& f = RequireFieldName(fieldName);
    if (codes.isEmpty()) return {};
    return Sql(QStringLiteral(" And (")) + equalsOrIn(f, codes) + Sql(QStringLiteral(")"));
}

void ListCustomerGroupMembers(CompanyContext& ctx, QStringList& members, QStringList& parents,
                              const QString& fromGroup, const QString& toGroup) {
    members.clear();
    parents.clear();
    // Keeps the rows whose CUST_DW is not itself a CUST_UP, so members that have members of their
    // own are left out.
    Sql sql(QStringLiteral("SELECT A.CUST_UP, A.CUST_DW FROM CUST_CHK A WHERE NOT EXISTS "
                           "(SELECT 1 FROM CUST_CHK B WHERE B.CUST_UP = A.CUST_DW)"));
    if (!fromGroup.isEmpty()) sql.add(QStringLiteral(" AND A.CUST_UP >= ?"), {fromGroup});
    if (!toGroup.isEmpty()) sql.add(QStringLiteral(" AND A.CUST_UP <= ?"), {toGroup});
    sql.add(QStringLiteral(" ORDER BY A.CUST_UP, A.CUST_DW"));

    MADOQuery& q = sharedTables(ctx).SharedDataQuery;
    q.disableControls();
    // The destructor enables the controls again on each way out, also when open throws.
    struct Enable {
        MADOQuery& q;
        ~Enable() { q.enableControls(); }
    } enable{q};
    q.close();
    q.setSql(sql);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        // Both lists grow together, so members[i] belongs to parents[i]; a member under two groups
        // appears twice.
        members << q.asString(QStringLiteral("CUST_DW"));
        parents << q.asString(QStringLiteral("CUST_UP"));
    }
}

}  // namespace qen
