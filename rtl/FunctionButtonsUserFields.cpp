// The report frame's user-defined fields: the columns of the tables named in AddToFldInfoTable
// (kept by another program of the suite) other than their primary key.
#include <QRegularExpression>
#include <QSqlIndex>

#include "CompanyContext.h"
#include "Database.h"
#include "FunctionButtons.h"
#include "SqlDataSets.h"

namespace qen {

namespace {

bool isName(const QString& s) {
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return ident.match(s).hasMatch();
}

// The tables a condition such as "TABLE='TF_QEN_Z' OR Table='TC_QEN_Z'" names; every table for an
// empty condition. Only the quoted names are read: the condition never reaches the database.
QStringList tablesOf(const QString& condition) {
    QStringList out;
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    for (auto it = quoted.globalMatch(condition); it.hasNext();) out << it.next().captured(1).trimmed().toUpper();
    return out;
}

bool selected(const QString& condition, const QStringList& tables, const QString& table) {
    return condition.trimmed().isEmpty() || tables.contains(table);
}

}  // namespace

const QVector<TFunctionButtons::UserField>& TFunctionButtons::userFields() {
    if (userFields_) return *userFields_;
    QVector<UserField> out;
    for (const QString& entry : AddToFldInfoTable) {
        const QStringList parts = entry.split(u',');
        if (parts.size() < 2 || parts[0].trimmed().compare(QLatin1String("ORVDATA"), Qt::CaseInsensitive) != 0) continue;
        const QString table = parts[1].trimmed().toUpper();
        QSqlDatabase db = ctx_.orvData();
        // A table the company does not have gives no fields.
        if (!isName(table) || !Database::dialectOf(db).tableExists(db, table)) continue;
        const QSqlIndex key =
            db.primaryIndex(Database::engineOf(db) == Engine::PostgreSQL ? table.toLower() : table);
        QStringList keyFields;
        for (int i = 0; i < key.count(); ++i) keyFields << key.fieldName(i).toUpper();
        for (FieldDef f : tableColumns(db, table)) {
            if (keyFields.contains(f.name)) continue;
            bool taken = false;
            for (const UserField& u : out) taken = taken || u.def.name == f.name;
            if (taken) continue;  // the first table's field of a name stands
            f.displayLabel = f.name;
            f.displayWidth = f.type == FieldType::String ? qBound(4, f.size, 30) : 14;
            out << UserField{table, f};
        }
    }
    userFields_ = out;
    return *userFields_;
}

QString TFunctionButtons::AddSQLString(const QString& condition) {
    const QStringList tables = tablesOf(condition);
    const QStringList shown = columnOrder();
    QString text;
    for (const UserField& u : userFields())
        if (selected(condition, tables, u.table) && shown.contains(u.def.name))
            text += QStringLiteral(", %1.%2 AS %2").arg(u.table, u.def.name);
    return text;
}

void TFunctionButtons::TableAddFields(DataSet& table, const QString& condition, int) {
    const QStringList tables = tablesOf(condition);
    for (const UserField& u : userFields())
        if (selected(condition, tables, u.table) && !table.hasField(u.def.name)) table.addField(u.def);
}

void TFunctionButtons::DataMove(const QString& condition, const DataSet& source, DataSet& destination, int) {
    const QStringList tables = tablesOf(condition);
    for (const UserField& u : userFields())
        if (selected(condition, tables, u.table) && source.hasField(u.def.name) && destination.hasField(u.def.name))
            destination.setValue(u.def.name, source.value(u.def.name));
}

}  // namespace qen
