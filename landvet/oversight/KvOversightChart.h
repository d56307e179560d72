#pragma once

// The charts of the oversight screens, drawn alike: bars of counts over categories (landing
// organisations, days or months) on an axis at the left and, where a screen has them, lines
// of another measure on an axis of their own at the right.

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractBarSeries;
class QChart;
class QChartView;
class QLineSeries;
class QWidget;

// An empty chart in a view, named `name`, legend at the bottom, antialiased.
QChartView *KvNewOversightChart(QWidget *parent, const QString &name);

// Replaces the chart's series and axes: `bars` over `categories` with a count axis at the left,
// `lines` (their x the category's index) with an axis titled `lineAxisTitle` at the right. The
// chart takes the series.
void KvShowOversightChart(QChart *chart, const QString &title, const QStringList &categories,
                          const QList<QAbstractBarSeries *> &bars, const QList<QLineSeries *> &lines,
                          const QString &lineAxisTitle = QString());
