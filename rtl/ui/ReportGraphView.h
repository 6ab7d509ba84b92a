#pragma once
// The chart of a report frame's graph table.

#include <QWidget>

#include "DataSet.h"

class QChartView;

namespace qen {

// The graph table drawn as a bar chart: the first column names a bar, the first decimal column
// gives its height.
class ReportGraphView : public QWidget {
    Q_OBJECT
public:
    explicit ReportGraphView(DataSet& graph, QWidget* parent = nullptr);
    void refresh();
    int barCount() const { return bars_; }

private:
    DataSet& graph_;
    QChartView* view_;
    int bars_ = 0;
};

}  // namespace qen
