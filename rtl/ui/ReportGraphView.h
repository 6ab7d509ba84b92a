#pragma once
// The chart of a report frame's graph table: a bar series per measure over the labels (see
// ReportGraph.h), the value axis written in the amount format.

#include <QStringList>
#include <QWidget>

#include "DataSet.h"

class QChart;
class QChartView;

namespace qen {

class ReportGraphView : public QWidget {
    Q_OBJECT
public:
    explicit ReportGraphView(DataSet& graph, QWidget* parent = nullptr);
    // The display format of the values; empty: the value field's own, else ",0.00".
    QString valueFormat;
    void refresh();
    int barCount() const { return bars_; }
    int seriesCount() const { return series_; }
    QStringList categories() const { return categories_; }
    QStringList valueAxisLabels() const { return axisLabels_; }
    QChart* chart() const;

private:
    DataSet& graph_;
    QChartView* view_;
    int bars_ = 0, series_ = 0;
    QStringList categories_, axisLabels_;
};

}  // namespace qen
