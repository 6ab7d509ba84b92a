#include "ReportGraphView.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ReportGraph.h"

namespace qen {

namespace {
// A step of 1, 2 or 5 times a power of ten that splits the span into about five parts.
double niceStep(double span) {
    if (span <= 0) return 1;
    const double raw = span / 5, power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}
}  // namespace

ReportGraphView::ReportGraphView(DataSet& graph, QWidget* parent) : QWidget(parent), graph_(graph), view_(new QChartView(this)) {
    setObjectName(QStringLiteral("Graph"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(view_);
    view_->setRenderHint(QPainter::Antialiasing);
    refresh();
}

QChart* ReportGraphView::chart() const { return view_->chart(); }

void ReportGraphView::refresh() {
    auto* chart = new QChart;
    const GraphData d = ReadGraph(graph_);
    bars_ = d.points;
    series_ = int(d.series.size());
    categories_ = d.categories;
    axisLabels_.clear();
    chart->legend()->setVisible(series_ > 1);
    if (!d.categories.isEmpty()) {
        QString format = valueFormat;
        const GraphColumns cols = GraphColumnsOf(graph_);
        if (format.isEmpty() && cols.value >= 0) format = graph_.fieldDefs()[cols.value].displayFormat;
        if (format.isEmpty()) format = QStringLiteral(",0.00");
        // Bars lie across, so that long captions stay readable beside them.
        auto* series = new QHorizontalBarSeries;
        double top = 0, bottom = 0;
        for (int s = 0; s < d.series.size(); ++s) {
            auto* set = new QBarSet(d.series[s]);
            for (const auto& v : d.values[s]) {
                const double x = v ? v->toDouble() : 0;  // drawing only
                *set << x;
                top = std::max(top, x);
                bottom = std::min(bottom, x);
            }
            series->append(set);
        }
        chart->addSeries(series);
        auto* cat = new QBarCategoryAxis;
        cat->append(d.categories);
        chart->addAxis(cat, Qt::AlignLeft);
        series->attachAxis(cat);
        // The value axis labels its ticks in the amount format.
        const double step = niceStep(top - bottom);
        const double lo = std::floor(bottom / step) * step, hi = std::max(std::ceil(top / step) * step, lo + step);
        auto* value = new QCategoryAxis;
        value->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Half a step of air on the right, so that the last label is not cut at the edge.
        value->setRange(lo, hi + step / 2);
        value->setStartValue(lo);
        for (double t = lo; t <= hi + step / 2; t += step) {
            const QString label = FormatNumber(Decimal::fromDouble(t), format);
            if (axisLabels_.contains(label)) continue;
            axisLabels_ << label;
            value->append(label, t);
        }
        chart->addAxis(value, Qt::AlignBottom);
        series->attachAxis(value);
    }
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
}

}  // namespace qen
