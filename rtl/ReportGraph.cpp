/*
 * Turns a graph table into series and categories, and appends rows to such a table. Both
 * directions find their columns through GraphColumnsOf, by type and order and not by name. A row
 * is identified by its measure and label: reading keeps the first row of a pair, and the writer
 * drops a pair it already knows.
 */
#include "ReportGraph.h"

#include "Language.h"

namespace qen {

namespace {
bool isText(FieldType t) { return t == FieldType::String || t == FieldType::Text; }
// The zero character keeps apart pairs that would otherwise join to the same text, such as "AB"
// with "C" and "A" with "BC".
QString pairKey(const QString& measure, const QString& label) { return measure + QChar(0) + label; }
QString cut(const QString& s, const FieldDef& f) { return f.size > 0 ? s.left(f.size) : s; }
}  // namespace

GraphColumns GraphColumnsOf(const DataSet& graph) {
    GraphColumns c;
    const QVector<FieldDef>& f = graph.fieldDefs();
    for (int i = 0; i < f.size(); ++i) {
        if (isText(f[i].type)) {
            if (c.measure < 0) c.measure = i;
            else if (c.label < 0) c.label = i;
        } else if (f[i].type == FieldType::Decimal && c.value < 0) {
            // Integer fields are passed over; without a decimal field `value` stays -1 and valid()
            // is false.
            c.value = i;
        }
    }
    return c;
}

GraphData ReadGraph(const DataSet& graph) {
    GraphData d;
    const GraphColumns c = GraphColumnsOf(graph);
    if (!graph.isOpen() || !c.valid()) return d;
    struct Row {
        QString measure, label;
        Decimal value;
    };
    QVector<Row> rows;
    // One non-empty label in the whole table is enough for the labelled layout; rows without a
    // label then share a category with an empty name.
    bool labelled = false;
    for (int r = 0; r < graph.recordCount(); ++r) {
        Row row{graph.rowValue(r, c.measure).toString().trimmed(),
                c.label >= 0 ? graph.rowValue(r, c.label).toString().trimmed() : QString(),
                Decimal::fromVariant(graph.rowValue(r, c.value))};
        labelled = labelled || !row.label.isEmpty();
        rows << row;
    }
    if (!labelled) {
        const FieldDef& v = graph.fieldDefs()[c.value];
        d.series << ColumnCaption(v.displayLabel, v.name);
        d.values.resize(1);
        for (const Row& row : rows) {
            if (d.categories.contains(row.measure)) continue;
            d.categories << row.measure;
            d.values[0] << row.value;
            ++d.points;
        }
        return d;
    }
    QSet<QString> seen;
    for (const Row& row : rows) {
        if (seen.contains(pairKey(row.measure, row.label))) continue;
        seen.insert(pairKey(row.measure, row.label));
        int s = int(d.series.indexOf(row.measure));
        if (s < 0) {
            s = int(d.series.size());
            d.series << row.measure;
            // A new series starts with an empty value for each category known so far, and a new
            // category widens every series, so each row of `values` stays as long as `categories`.
            d.values << QVector<std::optional<Decimal>>(d.categories.size());
        }
        int k = int(d.categories.indexOf(row.label));
        if (k < 0) {
            k = int(d.categories.size());
            d.categories << row.label;
            for (auto& v : d.values) v.resize(d.categories.size());
        }
        d.values[s][k] = row.value;
        ++d.points;
    }
    return d;
}

GraphTableWriter::GraphTableWriter(MMemTable& graph) : graph_(graph), cols_(GraphColumnsOf(graph)) {}

// indexed_ starts at -1, so the first add() comes here and picks up the rows the table already
// holds.
void GraphTableWriter::reindex() {
    keys_.clear();
    for (int r = 0; r < graph_.recordCount(); ++r)
        keys_.insert(pairKey(graph_.rowValue(r, cols_.measure).toString(),
                             cols_.label >= 0 ? graph_.rowValue(r, cols_.label).toString() : QString()));
    indexed_ = graph_.recordCount();
}

bool GraphTableWriter::add(const QString& measure, const QString& label, const Decimal& value) {
    if (!cols_.valid()) throw DataSetError(QStringLiteral("The graph table has no measure and value fields"));
    // Rows appended or removed by others since the last call are indexed again.
    if (indexed_ != graph_.recordCount()) reindex();
    const FieldDef& mf = graph_.fieldDefs()[cols_.measure];
    const QString m = cut(measure, mf);
    const QString l = cols_.label >= 0 ? cut(label, graph_.fieldDefs()[cols_.label]) : QString();
    const QString key = pairKey(m, l);
    if (keys_.contains(key)) return false;
    graph_.append();
    graph_.setValue(cols_.measure, m);
    if (cols_.label >= 0) graph_.setValue(cols_.label, l);
    graph_.setValue(cols_.value, QVariant::fromValue(value));
    graph_.post();
    keys_.insert(key);
    // Counting the own row keeps indexed_ equal to the record count; otherwise each add() would
    // read the whole table again.
    ++indexed_;
    return true;
}

}  // namespace qen
