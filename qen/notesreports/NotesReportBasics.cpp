/*
 * Supplies the steps a notes report runs around its own statement: building the result and
 * group-head tables, reading the panel's dates, and turning conditions into SQL pieces. Each piece
 * starts with " AND ", so it can only be appended behind an existing WHERE. DateRangeSql takes the
 * dates that ReadNotesDates has parsed and put in order. Nothing is kept here between calls; the
 * state lives in the frame's tables and in the caller's conditions.
 */
#include "notesreports/NotesReportBasics.h"

#include <QSqlQuery>

#include "Calendar.h"
#include "Database.h"
#include "FunctionButtons.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "common/ConditionBuilders.h"
#include "common/Formats.h"
#include "common/ReportLookups.h"

namespace qen {

void DefineNotesFields(CompanyContext& ctx, TFunctionButtons& frame, const QVector<NotesColumn>& fields, const QString& set,
                       int firstLabel) {
    MMemTable& t = frame.mainTable();
    t.close();
    t.clearFields();
    // The label number follows the position, so GROUP uses up a number although its own label
    // stays empty. With firstLabel 11021 the fifth field gets text 11025; a field inserted before
    // it would shift that label and those behind it.
    for (int i = 0; i < fields.size(); ++i) {
        const NotesColumn& c = fields[i];
        const QString name = QLatin1String(c.name);
        FieldDef f{name.toUpper(), c.type, c.size,
                   name.compare(QLatin1String("GROUP"), Qt::CaseInsensitive) == 0 ? QString() : LoadFormStr(ctx, set, firstLabel + i)};
        // Decimals have a fixed width; other fields take their size within 2 to 20, so size 40
        // shows 20 wide and size 12 stays 12.
        f.displayWidth = f.type == FieldType::Decimal ? 14 : qBound(2, f.size, 20);
        if (f.name == u"EXC_RTO") f.displayFormat = KindNumberFormat(ctx.record, ColumnKind::Rate);
        if (f.name == u"AMT") f.displayFormat = KindNumberFormat(ctx.record, ColumnKind::CurrencyAmount);
        t.addField(ReportField(ctx.record, f));
    }
}

void DefineGroupHeads(TFunctionButtons& frame, int width) {
    MMemTable& g = frame.groupHeadTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{QStringLiteral("GROUP"), FieldType::String, width, QString()});
    for (const char* f : {"TableHead1", "TableHead2", "TableHead3", "TableHead4"})
        g.addField(FieldDef{QLatin1String(f).toString().toUpper(), FieldType::String, 60, QString()});
    g.open();
}

void AddGroupHead(TFunctionButtons& frame, const QString& group, const QString& head1, const QString& head3) {
    MMemTable& g = frame.groupHeadTable();
    if (!g.isOpen() || g.locate(QStringLiteral("GROUP"), {group})) return;
    // The texts are cut to the 60 characters DefineGroupHeads gives the TableHead fields.
    g.appendRow(QVariantList{group, head1.left(60), QString(), head3.left(60), QString()});
}

QHash<QString, QString> CodeNames(CompanyContext& ctx, const Sql& sql) {
    QHash<QString, QString> out;
    // When a code comes twice, the later row replaces the earlier one. Keys are stored trimmed, so
    // look them up with a trimmed code.
    QSqlQuery q = Database::exec(ctx.orvData(), sql);
    while (q.next()) out.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    return out;
}

std::optional<NotesDates> ReadNotesDates(CompanyContext& ctx, QString& from, QString& to, bool keepEmpty,
                                         const QString& label) {
    // The caller's texts are rewritten from here on, even when an unreadable end makes the
    // function return nothing.
    from = DateIsEmpty(from) ? QString() : from.trimmed();
    to = DateIsEmpty(to) ? QString() : to.trimmed();
    if (!keepEmpty) InitDateRangeTexts(ctx, from, to, QDate::currentDate());
    NotesDates d;
    for (auto [text, date] : {std::pair{&from, &d.from}, std::pair{&to, &d.to}}) {
        if (text->isEmpty()) continue;
        *date = R_TWtoChina(ctx, *text);
        if (!date->isValid()) {
            MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10343).arg(label, *text), MsgDlgType::Information, mbOK);
            return std::nullopt;
        }
    }
    // The texts are exchanged together with the dates, so that the panel shows the range the
    // statement uses.
    if (d.from.isValid() && d.to.isValid() && d.from > d.to) {
        std::swap(d.from, d.to);
        std::swap(from, to);
    }
    return d;
}

Sql DateRangeSql(const QString& field, const NotesDates& d) {
    RequireFieldName(field);
    Sql sql;
    if (d.from.isValid()) sql.add(QStringLiteral(" AND %1 >= ?").arg(field), {Day(d.from)});
    // The upper bound is the start of the following day, which keeps rows with a time on the last
    // day: an end of 31 March becomes < 1 April. With no from-end the range is open downwards, so
    // undated rows belong to it.
    if (d.to.isValid())
        sql.add(d.from.isValid() ? QStringLiteral(" AND %1 < ?").arg(field) : QStringLiteral(" AND (%1 < ? OR %1 IS NULL)").arg(field),
                {Day(d.to.addDays(1))});
    return sql;
}

Sql CodeRangeSql(const QString& field, const QString& from, const QString& to) {
    RequireFieldName(field);
    Sql sql;
    if (!from.isEmpty()) sql.add(QStringLiteral(" AND %1 >= ?").arg(field), {from});
    if (!to.isEmpty())
        sql.add(from.isEmpty() ? QStringLiteral(" AND (%1 <= ? OR %1 IS NULL)").arg(field) : QStringLiteral(" AND %1 <= ?").arg(field),
                {to});
    return sql;
}

Sql ApprovalSql(const QString& field, int approval) {
    RequireFieldName(field);
    if (approval == 1) return Sql(QStringLiteral(" AND (%1 IS NOT NULL AND %1 <> '')").arg(field));
    // The brackets keep the OR together inside the chain of ANDs it is appended to.
    if (approval == 2) return Sql(QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(field));
    return {};
}

bool InitNotesDepartments(TFunctionButtons& frame, DialogControl& c, const QString& modeName, int firstText,
                          const QString& departments, int mode) {
    if (c.is(QStringLiteral("ED_DEP"))) {
        c.text = departments;
        return true;
    }
    if (!c.is(modeName)) return false;
    c.items = {LoadFormStr(frame.ctx(), frame.formRcId(), firstText), LoadFormStr(frame.ctx(), frame.formRcId(), firstText + 1)};
    c.itemIndex = mode;
    // Runs when the user changes the mode. It looks up ED_DEP at that moment and holds the frame
    // by reference, so the frame must outlive the control.
    c.onChange = [&frame](int index) {
        if (DialogControl* dep = frame.dialogControl(QStringLiteral("ED_DEP"))) dep->text = DepartmentsForMode(dep->text, index);
    };
    return true;
}

bool ReturnNotesDepartments(const DialogControl& c, const QString& modeName, QString& departments, int& mode) {
    if (c.is(QStringLiteral("ED_DEP"))) {
        departments = c.text.trimmed().isEmpty() ? QStringLiteral("0000") : c.text.trimmed();
        return true;
    }
    if (!c.is(modeName)) return false;
    // An index other than 0, also -1 for no selection, counts as mode 1. The list is shortened
    // here as well, which covers a list that was read back before its mode.
    mode = c.itemIndex == 0 ? 0 : 1;
    if (mode == 1) departments = DepartmentsForMode(departments, 1);
    return true;
}

QVector<std::pair<QString, QString>> NoteStatuses(CompanyContext& ctx, bool receivable, const QString& set, int firstText) {
    static const char* const kReceivable[] = {"0", "1", "2", "3", "5", "6", "7", "8", "A", "B", "C"};
    static const char* const kPayable[] = {"D", "4", "5", "7", "8", "9", "B"};
    QVector<std::pair<QString, QString>> out;
    // Names go by position, not by code: "5" takes firstText + 4 for receivables but firstText + 2
    // for payables. The arrays must keep the order of the resource texts.
    int i = 0;
    if (receivable)
        for (const char* s : kReceivable) out.push_back({QLatin1String(s), LoadFormStr(ctx, set, firstText + i++)});
    else
        for (const char* s : kPayable) out.push_back({QLatin1String(s), LoadFormStr(ctx, set, firstText + i++)});
    return out;
}

}  // namespace qen
