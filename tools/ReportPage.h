#pragma once

#include "SpeedReport.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

// The report as one self-contained HTML page in Swedish: no script, nothing fetched, the chart
// inline as SVG drawn with QPainter. Needs a QGuiApplication for the fonts of the chart.
struct ReportPage
{
    QDate first;
    QDate last;
    QString device; // empty: all devices
    SpeedReport::Limits limits;
    QDateTime madeAt;
    SpeedReport::Result result;

    QByteArray html() const;
    // The chart of tickets made and their median wait by hour, as an <svg> element.
    QByteArray hourChart() const;
};
