/*
 * Turns the semicolon-separated code lists of report conditions into dialog choices, heading texts
 * and SQL. CodeListSourceOf names the master table of a kind, and the picker, the known-code check
 * and the heading all start from it. For departments the values go round: InitDepartmentControl
 * fills the dialog, PickDialogDepartments may change the list while it is open,
 * ReturnDepartmentControl reads list and mode back, and DepartmentConditionSql makes the condition
 * from them. The last functions build conditions for open items, parties and currencies.
 */
#include "common/ReportLookups.h"

#include "BatchLookup.h"
#include "ChineseConv.h"
#include "Language.h"
#include "SqlDataSets.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"

namespace qen {

CodeListSource CodeListSourceOf(CodeKind kind) {
    switch (kind) {
    case CodeKind::Salesman: return {QStringLiteral("SALM"), QStringLiteral("SAL_NO"), {QStringLiteral("NAME"), QStringLiteral("ENG_NAME")}, 3};
    case CodeKind::Department: return {QStringLiteral("DEPT"), QStringLiteral("DEP"), {QStringLiteral("NAME"), QStringLiteral("ENG_NAME")}, 1};
    // Area leaves the switch and shares the return below with a value outside the enum, so a
    // source comes back in either case.
    case CodeKind::Area: break;
    case CodeKind::BankAccount: return {QStringLiteral("BACC"), QStringLiteral("BACC_NO"), {QStringLiteral("NAME")}, 6};
    }
    return {QStringLiteral("AREA"), QStringLiteral("AREA_NO"), {QStringLiteral("NAME")}, -1};
}

std::optional<QString> PickCodeList(CompanyContext& ctx, CodeKind kind, const QString& codes, bool several) {
    const CodeListSource src = CodeListSourceOf(kind);
    MQuery rows(ctx.orvDataName());
    // For departments this reads SELECT DEP, NAME,ENG_NAME FROM DEPT ORDER BY DEP. The names come
    // from CodeListSourceOf and not from the caller, so they can stand in the text.
    rows.setSql(Sql(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(src.keyField, src.nameFields.join(u','), src.table)));
    rows.open();
    QStringList available, selected;
    // Only the first 255 characters of the list are handed over for the starting choice.
    BuildConditionText(ctx, codes.left(255), src.keyField, available, selected, rows);
    // Cancelling gives nullopt rather than an empty list, so the caller can keep its old codes.
    if (!SelectItemsDialog(ctx, available, selected, src.titleIndex)) return std::nullopt;
    return ConditionListToCodes(several, selected);
}

namespace {
// The codes of a list (IsNull stays as it is, empty places are dropped).
QStringList codesOf(const QString& codes) {
    // Keeps the order of first appearance: "A; B;;A" becomes A, B. The comparison is
    // case-sensitive.
    QStringList out;
    for (const QString& c : codes.split(u';'))
        if (!c.trimmed().isEmpty() && !out.contains(c.trimmed())) out << c.trimmed();
    return out;
}
}  // namespace

bool CodeListHasKnownCode(CompanyContext& ctx, CodeKind kind, const QString& codes) {
    const QStringList list = codesOf(codes);
    // Both cases return before the database is asked. One IsNull is enough, whatever else the list
    // holds.
    if (list.isEmpty() || list.contains(QStringLiteral("IsNull"))) return true;
    const CodeListSource src = CodeListSourceOf(kind);
    // The names are not used here, so one name field is enough.
    BatchLookup lookup(ctx.orvData(), src.table, src.keyField, {src.nameFields.first()});
    return !lookup.fetch(list).isEmpty();
}

QString CodeListHeading(CompanyContext& ctx, CodeKind kind, const QString& codes) {
    const QStringList list = codesOf(codes);
    if (list.isEmpty()) return LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10010);
    const CodeListSource src = CodeListSourceOf(kind);
    BatchLookup lookup(ctx.orvData(), src.table, src.keyField, src.nameFields);
    const QHash<QString, QVariantList> found = lookup.fetch(list);
    QStringList shown;
    // Walking the list and not the hash keeps the codes in the order entered, since a QHash has no
    // fixed order.
    for (const QString& code : list) {
        const auto it = found.constFind(code);
        if (it == found.constEnd()) {
            shown << code;
            continue;
        }
        QString name = it->value(0).toString();
        // Areas and bank accounts read a single name field, hence the size test. An empty second
        // name leaves the first one in place.
        if (ctx.record.LanguageNo == 2 && it->size() > 1 && !it->value(1).toString().isEmpty()) name = it->value(1).toString();
        shown << code + u'(' + DisplayText(ctx, name) + u')';
    }
    return shown.join(u',');
}

// ---------------------------------------------------------------- departments

QString DepartmentsForMode(const QString& departments, int mode) {
    return mode == 1 && departments.contains(u';') ? departments.section(u';', 0, 0) : departments;
}

bool InitDepartmentControl(TFunctionButtons& frame, DialogControl& control, const QString& departments, int mode, int items) {
    if (control.is(QStringLiteral("ED_DEP"))) {
        control.text = departments;
        return true;
    }
    if (!control.is(QStringLiteral("COMBODEP"))) return false;
    control.items = {LoadFormStr(frame.ctx(), frame.formRcId(), items), LoadFormStr(frame.ctx(), frame.formRcId(), items + 1)};
    control.itemIndex = mode;
    // ED_DEP is looked up when the change happens, not when the handler is made. The frame is
    // captured by reference and must outlive the handler. Cutting "D1;D2" to "D1" is not undone by
    // switching back to item 0.
    control.onChange = [&frame](int index) {
        if (DialogControl* dep = frame.dialogControl(QStringLiteral("ED_DEP"))) dep->text = DepartmentsForMode(dep->text, index);
    };
    return true;
}

bool ReturnDepartmentControl(const DialogControl& control, QString& departments, int& mode) {
    if (control.is(QStringLiteral("ED_DEP"))) {
        departments = control.text.trimmed().isEmpty() ? QString::fromLatin1(kAllDepartments) : control.text.trimmed();
        return true;
    }
    if (!control.is(QStringLiteral("COMBODEP"))) return false;
    // An index other than 0, also -1 for no selection, is read back as mode 1.
    mode = control.itemIndex == 0 ? 0 : 1;
    return true;
}

Sql DepartmentConditionSql(CompanyContext& ctx, const QString& field, const QString& departments, int mode) {
    const QString deps = departments.trimmed();
    if (deps.isEmpty() || deps == QLatin1String(kAllDepartments)) return {};
    // The bracket keeps the OR parts below from widening the conditions this text is appended to.
    Sql sql(QStringLiteral(" AND ("));
    if (mode == 0) {
        // A blank department is stored as NULL or as '': "IsNull" picks both.
        QStringList codes = NormalizeCodeList(deps).split(u';');
        // Without an IsNull item the text begun above is dropped and the plain list condition
        // returned. With "D1;IsNull" only D1 remains, giving the list test on D1 followed by the
        // two blank tests. For "IsNull" alone there is no list test, as no codes are left for it.
        if (codes.removeAll(QLatin1String(kIsNullItem)) == 0) return AddInListCondition(field, deps);
        if (!codes.isEmpty()) sql.add(InListConditionText(field, codes.join(u';'))).add(QStringLiteral(" OR"));
        sql.add(QStringLiteral(" %1 IS NULL OR %1 = '')").arg(RequireFieldName(field)));
        return sql;
    }
    sql.add(AddDeptCondition(ctx, field, deps));
    sql.add(QStringLiteral(" OR %1 IS NULL OR %1 = '')").arg(field));
    return sql;
}

Sql OpeningItemCondition(const QString& alias, const QString& dateField, const QVariant& start, const Dialect* bareDate) {
    const QString date = RequireFieldName(alias) + u'.' + RequireFieldName(dateField);
    // A NULL in OPN_ID fails both branches, because a comparison with NULL is not true. The date
    // test is strict, so a non-opening item dated exactly on the start is left out.
    return Sql(QStringLiteral("(%1.OPN_ID = '1' OR (%1.OPN_ID <> '' AND (%2 < ? OR %2 IS NULL)))")
                   .arg(RequireFieldName(alias), bareDate ? bareDate->unindexed(date) : date),
               {start});
}

bool PickDialogDepartments(TFunctionButtons& frame, DialogControl& departments) {
    const DialogControl* mode = frame.dialogControl(QStringLiteral("COMBODEP"));
    // A dialog without COMBODEP allows several departments, just as item 0 does.
    const auto picked = PickCodeList(frame.ctx(), CodeKind::Department, departments.text, !mode || mode->itemIndex == 0);
    if (!picked) return false;
    departments.text = *picked;
    return true;
}

// ---------------------------------------------------------------- lookup windows

Sql PartyLookupCondition(PartySide side) {
    return Sql(QStringLiteral("OBJ_ID <> ?"), {side == PartySide::Customers ? QStringLiteral("2") : QStringLiteral("1")});
}

Sql CurrencyLookupCondition() {
    // The alias E is what lets CUR_ID.CUR_ID mean the outer row, so the select using this
    // condition must name the table CUR_ID without an alias. With rates of day 1 and day 5, the
    // day 1 row finds a newer one and drops out.
    return Sql(QStringLiteral("NOT EXISTS (SELECT 1 FROM CUR_ID E WHERE E.CUR_ID = CUR_ID.CUR_ID AND E.IJ_DD > CUR_ID.IJ_DD)"));
}

}  // namespace qen
