/*
 * Lays a report's result out as lines, sums its fields and sorts its rows. FrameOutput gathers
 * columns, keys and sum lists from the frame, and OutputLines walks the result once with them,
 * closing a group before it opens the next. Layout, sums and sort share one test for rows the
 * report wrote as totals: the caller's, or IsMarkedTotalRow when none is given. The group-head
 * table is held by pointer, so it must live as long as the ReportOutput is used.
 */
#include "ReportGroups.h"

#include <QHash>
#include <algorithm>

#include "FunctionButtons.h"
#include "ReportFormats.h"

namespace qen {

namespace {

bool isNumber(FieldType t) { return t == FieldType::Decimal || t == FieldType::Integer; }

// Positions follow the order of the names. Unknown names and repeats drop out, so the result can
// be shorter than the list and must not be indexed by the list's positions.
QVector<int> indexes(const DataSet& t, const QStringList& fields) {
    QVector<int> out;
    for (const QString& f : fields) {
        const int i = t.fieldIndex(f.trimmed());
        if (i >= 0 && !out.contains(i)) out << i;
    }
    return out;
}

// Values are compared as trimmed text, so "A1" and "A1 " belong to the same group.
QStringList valuesAt(const DataSet& t, int row, const QVector<int>& idx) {
    QStringList out;
    for (int i : idx) out << t.rowValue(row, i).toString().trimmed();
    return out;
}

bool containsField(const QStringList& list, const QString& field) { return list.contains(field, Qt::CaseInsensitive); }

TotalRowTest totalRowTest(const TotalRowTest& given) { return given ? given : TotalRowTest(&IsMarkedTotalRow); }

// -1, 0, 1 by type: empty values first, codes byte-wise.
int compareValues(FieldType type, const QVariant& x, const QVariant& y) {
    if (x.isNull() != y.isNull()) return x.isNull() ? -1 : 1;
    if (x.isNull()) return 0;
    switch (type) {
    case FieldType::Decimal: {
        const auto o = Decimal::fromVariant(x) <=> Decimal::fromVariant(y);
        return o < 0 ? -1 : o > 0 ? 1 : 0;
    }
    case FieldType::Integer: return x.toLongLong() < y.toLongLong() ? -1 : x.toLongLong() > y.toLongLong() ? 1 : 0;
    case FieldType::DateTime: return x.toDateTime() < y.toDateTime() ? -1 : x.toDateTime() > y.toDateTime() ? 1 : 0;
    default: {
        // Comparing UTF-8 bytes keeps the order independent of the locale: "Z" (0x5A) comes before
        // "a" (0x61).
        const QByteArray bx = x.toString().toUtf8(), by = y.toString().toUtf8();
        return bx < by ? -1 : bx > by ? 1 : 0;
    }
    }
}

}  // namespace

QString SubtotalCaption(int language) {
    return language == 2 ? QStringLiteral("Subtotal") : language == 1 ? QStringLiteral("小計") : QStringLiteral("小计");
}

QString TotalCaption(int language) {
    return language == 2 ? QStringLiteral("Total") : language == 1 ? QStringLiteral("合計") : QStringLiteral("合计");
}

ReportOutput FrameOutput(TFunctionButtons& frame, const ReportPrintExtras& extras) {
    ReportOutput out;
    for (int i = 1; i <= 5; ++i)
        if (!frame.heading(i).isEmpty()) out.headings << frame.heading(i);
    out.columns = frame.columnOrder();
    // A frame without a column order of its own falls back to the table's field order, less the
    // invisible and hidden fields.
    if (out.columns.isEmpty())
        for (const FieldDef& f : frame.mainTable().fieldDefs())
            if (f.visible && !frame.isHidden(f.name)) out.columns << f.name;
    const QStringList keys = frame.keyColumns();
    // Only the first key breaks groups; the full key list goes to keyFields, which merely shows
    // values on a subtotal.
    if (!keys.isEmpty()) out.breakFields << keys.first();
    out.keyFields = keys;
    out.subtotalFields = frame.sumColumns(1);
    out.totalFields = frame.sumColumns(1);
    // A field in both sum lists is entered once, compared without case.
    for (const QString& f : frame.sumColumns(2))
        if (!containsField(out.totalFields, f)) out.totalFields << f;
    if (!frame.GroupFieldName.isEmpty() && frame.groupHeadTable().isOpen() && !frame.groupHeadTable().isEmpty()) {
        out.groupField = frame.GroupFieldName;
        out.groupHeads = &frame.groupHeadTable();
        // Set only together with group heads; without them pagePerGroup stays false.
        out.pagePerGroup = frame.pageGrouping();
    }
    out.extras = extras;
    return out;
}

QVector<OutputLine> OutputLines(const TCompanyRecord& company, const DataSet& result, const ReportOutput& out) {
    QVector<OutputLine> lines;
    const TotalRowTest marked = totalRowTest(out.extras.isTotalRow);
    const QVector<int> cols = indexes(result, out.columns);
    const QVector<int> breaks = indexes(result, out.breakFields);
    // Both lists run parallel to `cols`. A text field named in a sum list is not summed, and a sum
    // field that is not among the columns has no place here.
    QVector<bool> subtotalled, totalled;
    for (int c : cols) {
        const FieldDef& f = result.fieldDefs()[c];
        subtotalled << (isNumber(f.type) && containsField(out.subtotalFields, f.name));
        totalled << (isNumber(f.type) && containsField(out.totalFields, f.name));
    }
    const bool subtotals = !breaks.isEmpty() && subtotalled.contains(true);
    const bool totals = totalled.contains(true);

    // Group heads by the group field.
    const int groupAt = out.groupField.isEmpty() ? -1 : result.fieldIndex(out.groupField);
    QHash<QString, int> headRow;
    QVector<int> headLines;
    if (groupAt >= 0 && out.groupHeads) {
        const int key = out.groupHeads->fieldIndex(out.groupField);
        for (int i = 0; i < out.groupHeads->fieldDefs().size(); ++i)
            if (out.groupHeads->fieldDefs()[i].name.startsWith(u"TABLEHEAD", Qt::CaseInsensitive)) headLines << i;
        if (key >= 0)
            for (int r = 0; r < out.groupHeads->recordCount(); ++r) {
                const QString k = out.groupHeads->rowValue(r, key).toString().trimmed();
                // When several head rows have the same key, the first one counts.
                if (!headRow.contains(k)) headRow.insert(k, r);
            }
    }

    // Sums the rows from `from` up to but not including `to`. Marked rows are skipped, as their
    // amounts are already contained in the detail rows.
    const auto sumLine = [&](OutputLine::Kind kind, int from, int to, const QVector<bool>& summed) {
        OutputLine l;
        l.kind = kind;
        l.sums.resize(cols.size());
        for (int i = 0; i < cols.size(); ++i) {
            const FieldDef& f = result.fieldDefs()[cols[i]];
            QString text;
            if (summed[i]) {
                Decimal s;
                for (int r = from; r < to; ++r)
                    if (!marked(result, r)) s += Decimal::fromVariant(result.rowValue(r, cols[i]));
                l.sums[i] = s;
                text = FormatNumber(s, FieldNumberFormat(company, f));
            } else if (kind == OutputLine::Kind::Subtotal && !isNumber(f.type) && to > from &&
                       (containsField(out.breakFields, f.name) || containsField(out.keyFields, f.name))) {
                // A key the same on every row of the group shows on its subtotal.
                text = ReportCellText(company, result, from, cols[i]);
                // The first differing row clears the text and ends the loop, so a key that varies
                // within the group is left blank.
                for (int r = from + 1; r < to && !text.isEmpty(); ++r)
                    if (ReportCellText(company, result, r, cols[i]) != text) text.clear();
            }
            l.texts << text;
        }
        // The caption goes to the first empty text column, else to the first empty column.
        int at = -1;
        // With the columns CUS_NO (the key), BIL_NO (no key) and AMTN (summed), a subtotal shows
        // the customer under CUS_NO and its caption under BIL_NO. The total shows no keys, so its
        // caption stands under CUS_NO.
        for (int i = 0; i < cols.size() && at < 0; ++i)
            if (l.texts[i].isEmpty() && !isNumber(result.fieldDefs()[cols[i]].type)) at = i;
        for (int i = 0; i < cols.size() && at < 0; ++i)
            if (l.texts[i].isEmpty() && !summed[i]) at = i;
        // When no column is free the line goes out without a caption.
        if (at >= 0)
            l.texts[at] = kind == OutputLine::Kind::Subtotal ? SubtotalCaption(company.LanguageNo) : TotalCaption(company.LanguageNo);
        lines << l;
    };

    QStringList previous;
    QString group;
    int start = 0;
    for (int r = 0; r < result.recordCount(); ++r) {
        const QStringList now = valuesAt(result, r, breaks);
        // The subtotal must be written before the new group's head and first row. For keys A, A, B
        // the change is seen at row 2: the subtotal covers rows 0 and 1, and `start` moves to 2.
        if (subtotals && r > 0 && now != previous) {
            sumLine(OutputLine::Kind::Subtotal, start, r, subtotalled);
            start = r;
        }
        previous = now;
        if (groupAt >= 0) {
            const QString key = result.rowValue(r, groupAt).toString().trimmed();
            // The test for row 0 is needed because a first key that is empty equals the initial
            // `group` and would get no head.
            if (r == 0 || key != group) {
                group = key;
                OutputLine head;
                head.kind = OutputLine::Kind::GroupHead;
                head.groupKey = key;
                const auto it = headRow.constFind(key);
                // A key without a head row still yields a GroupHead line, with its groupKey but no
                // texts.
                if (it != headRow.constEnd())
                    for (int h : headLines) {
                        const QString t = out.groupHeads->rowValue(*it, h).toString().trimmed();
                        if (!t.isEmpty()) head.texts << t;
                    }
                lines << head;
            }
        }
        OutputLine d;
        d.kind = OutputLine::Kind::Detail;
        d.row = r;
        d.groupKey = group;
        for (int c : cols) d.texts << ReportCellText(company, result, r, c);
        lines << d;
    }
    // The last group has no following row to close it, so it is closed here. An empty result gets
    // no subtotal, but it does get a total line when a column is totalled.
    if (subtotals && result.recordCount() > 0) sumLine(OutputLine::Kind::Subtotal, start, result.recordCount(), subtotalled);
    if (totals) sumLine(OutputLine::Kind::Total, 0, result.recordCount(), totalled);
    return lines;
}

QHash<QString, Decimal> ResultSums(const DataSet& result, const QStringList& fields, const TotalRowTest& isTotalRow) {
    QHash<QString, Decimal> sums;
    const TotalRowTest marked = totalRowTest(isTotalRow);
    const QVector<int> idx = indexes(result, fields);
    // Each field found gets its entry beforehand, so it is in the answer even when no row adds to
    // it. The key is the table's own field name in upper case, whatever the caller's spelling.
    for (int c : idx) sums.insert(result.fieldDefs()[c].name.toUpper(), Decimal());
    for (int r = 0; r < result.recordCount(); ++r) {
        if (marked(result, r)) continue;
        for (int c : idx) {
            const QVariant v = result.rowValue(r, c);
            if (!v.isNull()) sums[result.fieldDefs()[c].name.toUpper()] += Decimal::fromVariant(v);
        }
    }
    return sums;
}

// Copies the rows out, sorts the copy and writes the table anew, so the current record is not
// kept: the table ends on its first row.
void SortKeepingGroups(MMemTable& table, const QString& fields, bool descending, const QStringList& breakFields,
                       const TotalRowTest& isTotalRow) {
    if (!table.isOpen()) return;
    const TotalRowTest marked = totalRowTest(isTotalRow);
    const QVector<int> lead = indexes(table, breakFields);
    QVector<int> by;
    // A break field that is also a sort field stays only in `lead`, which sorts ascending even
    // when `descending` is set.
    for (int i : indexes(table, fields.split(u';', Qt::SkipEmptyParts)))
        if (!lead.contains(i)) by << i;
    if (by.isEmpty() && lead.isEmpty()) return;
    const int width = int(table.fieldDefs().size());
    QVector<QVariantList> rows;
    QVector<bool> fixed;
    for (int r = 0; r < table.recordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < width; ++c) row << table.rowValue(r, c);
        rows << row;
        // Marks are taken by position before sorting. They stay valid because each sort moves rows
        // only within a stretch that has no marked row.
        fixed << marked(table, r);
    }
    const auto less = [&](const QVariantList& a, const QVariantList& b) {
        for (int c : lead)
            if (const int cmp = compareValues(table.fieldDefs()[c].type, a[c], b[c])) return cmp < 0;
        // Descending reverses the whole comparison, so null values then come last within their
        // group.
        for (int c : by)
            if (const int cmp = compareValues(table.fieldDefs()[c].type, a[c], b[c])) return descending ? cmp > 0 : cmp < 0;
        return false;
    };
    // The rows between two marked rows are sorted among themselves; marked rows stay put.
    for (int from = 0; from < rows.size();) {
        if (fixed[from]) {
            ++from;
            continue;
        }
        int to = from;
        while (to < rows.size() && !fixed[to]) ++to;
        // For rows 1, 2, T, 3, 4 with T marked, positions 0 to 1 and 3 to 4 are sorted separately.
        // The stable sort leaves rows that are equal in all the fields in their former order.
        std::stable_sort(rows.begin() + from, rows.begin() + to, less);
        from = to;
    }
    table.disableControls();
    // The destructor enables the controls again on every way out, also when refilling the table
    // throws.
    struct Enable {
        MMemTable& t;
        ~Enable() { t.enableControls(); }
    } enable{table};
    // From here on the rows exist only in `rows`, so everything needed from the table must have
    // been read before.
    table.emptyTable();
    for (const QVariantList& row : rows) {
        table.append();
        for (int c = 0; c < width; ++c)
            if (!row[c].isNull()) table.setValue(c, row[c]);
        table.post();
    }
    table.first();
}

}  // namespace qen
