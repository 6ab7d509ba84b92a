/*
 * Prints either kind of sheet along one path, with kind_ choosing the tables, the key field and
 * the layout. fillHead checks the print right and copies the sheet's head row; fillBody copies the
 * unprinted lines in range and keeps their ITM numbers in printed_; markPrinted turns that list
 * into updates. printed_ is the only link between filling and marking. It is emptied on a new fill
 * and after a successful marking, so marking twice in a row changes nothing the second time.
 */
#include "slips/IssuePrint.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "Database.h"
#include "Language.h"
#include "SqlDataSets.h"
#include "common/Rights.h"

namespace qen {

QenIssuePrint::QenIssuePrint(CompanyContext& ctx, Kind kind) : ctx_(ctx), kind_(kind) {}

int QenIssuePrint::lastItm() const {
    const QVariant v = Database::scalar(
        ctx_.orvData(), Sql(QStringLiteral("SELECT MAX(ITM) FROM %1 WHERE %2 = ?").arg(lineTable(), keyField()), {sheetNo}));
    // MAX over no lines gives SQL NULL, which becomes 0.
    return v.isNull() ? 0 : v.toInt();
}

// Lines of the sheet not printed yet, within the range; each bound only when given.
Sql QenIssuePrint::lineCondition() const {
    // NULL needs its own test: in SQL, NULL <> 'Y' is not true, so lines never marked would
    // otherwise drop out.
    Sql sql(QStringLiteral(" WHERE (PRT_SW IS NULL OR PRT_SW <> 'Y') AND %1 = ?").arg(keyField()), {sheetNo});
    auto bound = [](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        if (!ok) throw DataSetError(QStringLiteral("%1 ?").arg(t));
        return n;
    };
    if (!fromItm.trimmed().isEmpty()) sql.add(QStringLiteral(" AND ITM >= ?"), {bound(fromItm)});
    if (!toItm.trimmed().isEmpty()) sql.add(QStringLiteral(" AND ITM <= ?"), {bound(toItm)});
    return sql;
}

void QenIssuePrint::attach(MExcelPrinter& printer) {
    printer.RptFileName = layoutName();
    printer.HUniqueFldName.clear();
    printer.LanguageID = ctx_.language();
    printer.OnDefHeadFields = [this](MMemTable& t) { defineHead(t); };
    printer.OnDefBodyFields = [this](MMemTable& t) { defineBody(t); };
    printer.OnSetHeadTable = [this](MMemTable& t) { fillHead(t); };
    printer.OnSetBodyTable = [this](MMemTable&, MMemTable& b) { fillBody(b); };
}

void QenIssuePrint::defineHead(MMemTable& head) const {
    // The fields follow the table's actual columns. Names are upper-cased to match the names
    // appendRows writes.
    for (FieldDef d : tableColumns(ctx_.orvData(), headTable())) {
        d.name = d.name.toUpper();
        head.addField(d);
    }
    head.addField({QStringLiteral("COMPNO"), FieldType::String, 4});
}

void QenIssuePrint::defineBody(MMemTable& body) const {
    for (FieldDef d : tableColumns(ctx_.orvData(), lineTable())) {
        d.name = d.name.toUpper();
        body.addField(d);
    }
}

namespace {
// Copies by column name and skips columns the target lacks. With itms given, the line number of
// each posted row is collected in print order.
void appendRows(QSqlQuery& q, MMemTable& t, QList<int>* itms = nullptr) {
    while (q.next()) {
        const QSqlRecord r = q.record();
        t.append();
        for (int i = 0; i < r.count(); ++i)
            if (t.hasField(r.fieldName(i))) t.setValue(r.fieldName(i).toUpper(), q.value(i));
        t.post();
        if (itms) *itms << t.value(QStringLiteral("ITM")).toInt();
    }
}
}  // namespace

void QenIssuePrint::fillHead(MMemTable& head) {
    // Printing needs the print right (the fourth letter) on the layout's program; none set: none.
    const QString rights = GetProgramRights(ctx_, layoutName());
    if (rights.size() < 4 || rights[3] != u'Y')
        throw DataSetError(LoadFormResourceStr(ctx_, QStringLiteral("QEN"), 14).arg(layoutName()));
    // Emptied before the head is read, so a fill that fails cannot leave an earlier print's lines
    // to be marked.
    printed_.clear();
    QSqlQuery q = Database::exec(ctx_.orvData(),
                                 Sql(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(headTable(), keyField()), {sheetNo}));
    appendRows(q, head);
    // COMPNO is not taken from the query and is set afterwards; an unknown sheet number leaves no
    // row to edit.
    if (head.recordCount() > 0) {
        head.first();
        head.edit();
        head.setValue(QStringLiteral("COMPNO"), ctx_.record.CompNo);
        head.post();
    }
}

void QenIssuePrint::fillBody(MMemTable& body) {
    QSqlQuery q = Database::exec(ctx_.orvData(), Sql(QStringLiteral("SELECT * FROM %1").arg(lineTable())) + lineCondition() +
                                                     Sql(QStringLiteral(" ORDER BY ITM")));
    printed_.clear();
    appendRows(q, body, &printed_);
}

int QenIssuePrint::markPrinted() {
    if (printed_.isEmpty()) return 0;
    Transaction t(ctx_.orvData());
    int marked = 0;
    for (int itm : printed_) {
        QSqlQuery q = Database::exec(
            ctx_.orvData(),
            Sql(QStringLiteral("UPDATE %1 SET PRT_SW = 'Y' WHERE %2 = ? AND ITM = ? AND (PRT_SW IS NULL OR PRT_SW <> 'Y')")
                    .arg(lineTable(), keyField()),
                {sheetNo, itm}));
        marked += q.numRowsAffected();
    }
    t.commit();
    // Cleared only after the commit, so the list is still there if an update throws.
    printed_.clear();
    return marked;
}

}  // namespace qen
