#pragma once
// The graph table of a report: a measure (the series), a label (the category) and a value per
// row. Statistics write one row per figure and result row (measure, label, value); the ageing
// writes one row per bucket with an empty label, which draws as one series over the measures.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "DataSet.h"

namespace qen {

// Field positions: the first two text fields are measure and label, the first decimal the value.
struct GraphColumns {
    int measure = -1, label = -1, value = -1;
    bool valid() const { return measure >= 0 && value >= 0; }
};
GraphColumns GraphColumnsOf(const DataSet& graph);

// The graph as series: values[s][c] of series s and category c, empty where no row gives one.
// Series and categories stand in the order their first row comes; of two rows with the same
// measure and label the first counts. When every label is empty the measures become the
// categories of a single series named after the value field.
struct GraphData {
    QStringList series, categories;
    QVector<QVector<std::optional<Decimal>>> values;
    int points = 0;  // values present
};
GraphData ReadGraph(const DataSet& graph);

// Appends graph rows keeping (measure, label) unique, as the table's primary index would: a row
// whose pair is already there is dropped and add() answers false. Texts are cut to their field's
// size before they are compared, as they would be stored.
class GraphTableWriter {
public:
    explicit GraphTableWriter(MMemTable& graph);
    bool add(const QString& measure, const QString& label, const Decimal& value);

private:
    void reindex();
    MMemTable& graph_;
    GraphColumns cols_;
    QSet<QString> keys_;
    int indexed_ = -1;
};

}  // namespace qen
