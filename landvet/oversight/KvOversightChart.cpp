/*
 * Builds and refills the charts of the oversight screens with Qt Charts. KvNewOversightChart makes
 * an empty chart inside a view. KvShowOversightChart is called each time the data changes: it
 * discards the chart's previous series and axes, then puts bar series on a category axis at the
 * bottom and a count axis at the left. When line series are given, it adds a third axis at the
 * right for them. Bars and lines share the category axis, so a line point's x is read against the
 * category positions.
 */
#include "KvOversightChart.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

QChartView *KvNewOversightChart(QWidget *parent, const QString &name)
{
    // The view is given this chart and owns it from then on, so the caller keeps only the view.
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 240);
    return view;
}

namespace {
// An axis from 0 to a little above `top`; counts get whole ticks, at least five of them.
QValueAxis *valueAxis(double top, bool counts)
{
    auto *axis = new QValueAxis;
    if (counts) {
        // Worked example: a top of 12 gives an interval of ceil(2.4) = 3 and a range of 0 to 3 ×
        // max(5, 4) = 15. A top of 23 gives an interval of 5 and a range of 0 to 25. A top of 0
        // gives an interval of 1 and a range of 0 to 5, so an empty chart still shows five whole
        // ticks.
        const double interval = std::max(1.0, std::ceil(top / 5.0));
        axis->setTickType(QValueAxis::TicksDynamic);
        // Anchoring the ticks at 0 makes every tick a multiple of the interval from the axis
        // origin.
        axis->setTickAnchor(0);
        axis->setTickInterval(interval);
        axis->setRange(0, interval * std::max(5.0, std::ceil(top / interval)));
        axis->setLabelFormat(QStringLiteral("%d"));
        return axis;
    }
    // Measures get 10% headroom above their largest value; a top of zero or less falls back to 0
    // to 1. applyNiceNumbers may then widen the range to round bounds.
    axis->setRange(0, top > 0 ? top * 1.1 : 1);
    axis->applyNiceNumbers();
    return axis;
}
} // namespace

void KvShowOversightChart(QChart *chart, const QString &title, const QStringList &categories,
                          const QList<QAbstractBarSeries *> &bars, const QList<QLineSeries *> &lines,
                          const QString &lineAxisTitle)
{
    // removeAllSeries deletes the old series. This is why callers hand over new series on every
    // refresh and must not reuse the earlier ones.
    chart->removeAllSeries();
    // The chart gives a removed axis back to its caller, so it is deleted here.
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(title);

    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    chart->addAxis(categoryAxis, Qt::AlignBottom);

    // Starting at 0 means negative bar values never pull the top down, so the count axis always
    // begins at 0 and reaches at least 5.
    double barTop = 0;
    for (QAbstractBarSeries *series : bars) {
        for (const QBarSet *set : series->barSets()) {
            for (int i = 0; i < set->count(); ++i)
                barTop = std::max(barTop, set->at(i));
        }
    }
    // The count axis is sized before any series is attached, from the largest value in every set
    // of every bar series.
    QValueAxis *countAxis = valueAxis(barTop, true);
    chart->addAxis(countAxis, Qt::AlignLeft);
    for (QAbstractBarSeries *series : bars) {
        // A series must be added to the chart before attachAxis can bind it to axes that belong to
        // this chart.
        chart->addSeries(series);
        series->attachAxis(categoryAxis);
        series->attachAxis(countAxis);
    }
    // Without lines no right-hand axis is made, so the chart has exactly two axes in that case.
    if (lines.isEmpty())
        return;
    double lineTop = 0;
    for (const QLineSeries *series : lines) {
        for (const QPointF &point : series->points())
            lineTop = std::max(lineTop, point.y());
    }
    QValueAxis *lineAxis = valueAxis(lineTop, false);
    lineAxis->setTitleText(lineAxisTitle);
    chart->addAxis(lineAxis, Qt::AlignRight);
    for (QLineSeries *series : lines) {
        chart->addSeries(series);
        series->attachAxis(categoryAxis);
        series->attachAxis(lineAxis);
    }
}
