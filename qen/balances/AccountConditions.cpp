/*
 * Prepares what balance reports need before and around their main query: a checked date range, an
 * SQL fragment that picks customers by group, column definitions, an empty heading table and
 * code-to-name lookups. The functions keep no state between calls; whatever they work out goes
 * back through the reference arguments or the return value. Typed dates and master names pass
 * through the company context, which the conversion for reading and display needs.
 */
#include "balances/AccountConditions.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "ChineseConv.h"
#include "DataSet.h"
#include "Database.h"
#include "Prompt.h"

namespace qen {

void ReadReportPeriod(CompanyContext& ctx, const QString& fromText, const QString& toText, QDate& from, QDate& to,
                      const QString& unreadable) {
    const auto read = [&](const QString& typed, QDate& into) {
        // Null keeps the caller's date, while a blank text clears it so that the month default
        // below applies. A kept date that is invalid gets the default too.
        if (typed.isNull()) return;
        into = QDate();
        if (DateIsEmpty(typed)) return;
        into = R_TWtoChina(ctx, typed.trimmed());
        if (into.isValid()) return;
        MessageDlg(unreadable.arg(typed.trimmed()), MsgDlgType::Information, mbOK);
        Abort();
    };
    read(fromText, from);
    read(toText, to);
    const QDate today = QDate::currentDate();
    if (!from.isValid()) from = QDate(today.year(), today.month(), 1);
    // Stepping from the first of next month back one day handles every month length: in February
    // 2024, 1 March less a day gives the 29th.
    if (!to.isValid()) to = QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1);
    // Runs after the defaults, so a lone start beyond this month also ends up in order: 10 July
    // typed in May gives 31 May to 10 July.
    if (to < from) std::swap(from, to);
}

Sql CustomerGroupsCte(const QString& fromGroup, const QString& toGroup, const QString& readInPlace) {
    // MIN with the grouping gives one row per member, so a join on DW does not double amounts. The
    // bounds filter before grouping: a member of groups A and C, asked for from B, gets C. The
    // text ends in a comma, so another table expression must follow.
    Sql s(QStringLiteral("G AS%1 (SELECT MIN(A.CUST_UP) AS UP, A.CUST_DW AS DW FROM CUST_CHK A WHERE NOT EXISTS "
                         "(SELECT 1 FROM CUST_CHK B WHERE B.CUST_UP = A.CUST_DW)")
              .arg(readInPlace));
    if (!fromGroup.isEmpty()) s.add(QStringLiteral(" AND A.CUST_UP >= ?"), {fromGroup});
    if (!toGroup.isEmpty()) s.add(QStringLiteral(" AND A.CUST_UP <= ?"), {toGroup});
    return s.add(QStringLiteral(" GROUP BY A.CUST_DW), "));
}

FieldDef AccountResultField(const QString& name, char kind, int size, const QString& label) {
    FieldDef f;
    f.name = name;
    f.type = kind == 'F' ? FieldType::Decimal : kind == 'D' ? FieldType::DateTime : FieldType::String;
    f.size = size;
    f.displayLabel = label;
    const bool rate = name.compare(QLatin1String("EXC_RTO"), Qt::CaseInsensitive) == 0;
    if (f.type == FieldType::Decimal) {
        f.displayFormat = rate ? QStringLiteral(",0.0000") : QStringLiteral(",0.00");
        f.displayWidth = rate ? 6 : 14;
    } else {
        // Text widths stay between 4 and 20: size 2 gives 4, size 60 gives 20.
        f.displayWidth = f.type == FieldType::DateTime ? 10 : name == u"CUR_ID" ? 4 : std::min(std::max(size, 4), 20);
    }
    return f;
}

void DefineGroupHeadTable(MMemTable& heads) {
    heads.close();
    heads.clearFields();
    heads.addField(FieldDef{QStringLiteral("GROUP"), FieldType::String, 40});
    for (int i = 1; i <= 4; ++i) heads.addField(FieldDef{QStringLiteral("TableHead%1").arg(i), FieldType::String, 60});
    heads.open();
}

MasterNames ReadMasterNames(CompanyContext& ctx, bool withAreas) {
    // The letter tells the rows apart after the union, and the NULLs pad each branch to the
    // customers' five columns.
    Sql sql(QStringLiteral("SELECT 'C', CUS_NO, SNM, NAME, CUS_ARE FROM CUST UNION ALL SELECT 'S', SAL_NO, NAME, NULL, NULL FROM SALM "
                           "UNION ALL SELECT 'D', DEP, NAME, NULL, NULL FROM DEPT"));
    if (withAreas) sql.add(QStringLiteral(" UNION ALL SELECT 'A', AREA_NO, NAME, NULL, NULL FROM AREA"));
    MasterNames out;
    const auto shown = [&](const QVariant& v) { return DisplayText(ctx, v.toString()); };
    QSqlQuery m = Database::exec(ctx.orvData(), sql);
    while (m.next()) {
        const QString kind = m.value(0).toString(), code = m.value(1).toString();
        if (kind == u"C") {
            out.shortNames.insert(code, shown(m.value(2)));
            out.names.insert(code, shown(m.value(3)));
            // Stays unconverted because it is a code, matching the keys of the areas map.
            out.customerAreas.insert(code, m.value(4).toString());
        } else if (kind == u"S") {
            if (!m.value(2).isNull()) out.salesmen.insert(code, shown(m.value(2)));
        } else if (kind == u"D") {
            out.departments.insert(code, shown(m.value(2)));
        } else {
            out.areas.insert(code, shown(m.value(2)));
        }
    }
    return out;
}

}  // namespace qen
