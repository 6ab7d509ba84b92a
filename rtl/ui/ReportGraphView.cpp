#include "ReportGraphView.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

namespace qen {

ReportGraphView::ReportGraphView(DataSet& graph, QWidget* parent) : QWidget(parent), graph_(graph), view_(new QChartView(this)) {
    setObjectName(QStringLiteral("Graph"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(view_);
    view_->setRenderHint(QPainter::Antialiasing);
    refresh();
}

void ReportGraphView::refresh() {
    auto* chart = new QChart;
    chart->legend()->hide();
    bars_ = 0;
    if (graph_.isOpen() && !graph_.fieldDefs().isEmpty()) {
        int valueField = -1;
        for (int i = 0; i < graph_.fieldDefs().size(); ++i)
            if (graph_.fieldDefs()[i].type == FieldType::Decimal) {
                valueField = i;
                break;
            }
        if (valueField >= 0) {
            auto* set = new QBarSet(graph_.fieldDefs()[valueField].displayLabel);
            QStringList cats;
            double top = 0, bottom = 0;
            for (int r = 0; r < graph_.recordCount(); ++r) {
                cats << graph_.rowValue(r, 0).toString();
                const double v = Decimal::fromVariant(graph_.rowValue(r, valueField)).toDouble();  // drawing only
                *set << v;
                top = std::max(top, v);
                bottom = std::min(bottom, v);
                ++bars_;
            }
            // Bars lie across, so that long captions stay readable beside them.
            auto* series = new QHorizontalBarSeries;
            series->append(set);
            series->setLabelsVisible(true);
            series->setLabelsFormat(QStringLiteral("@value"));
            series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
            chart->addSeries(series);
            auto* cat = new QBarCategoryAxis;
            cat->append(cats);
            chart->addAxis(cat, Qt::AlignLeft);
            series->attachAxis(cat);
            auto* value = new QValueAxis;
            value->setRange(bottom, top > bottom ? top * 1.15 : bottom + 1);
            value->setLabelFormat(QStringLiteral("%.0f"));
            chart->addAxis(value, Qt::AlignBottom);
            series->attachAxis(value);
        }
    }
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
}

}  // namespace qen
