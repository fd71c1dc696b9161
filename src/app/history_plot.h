#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "history/data_file_reader.h"
#include "history/plot_scale.h"

class QPainter;

namespace vx {

// PerHour: the two tubes' net coincidence rate, which may be below 0.
enum class PlotUnit { Cpm, DoseRate, PerHour };

// One minute as plotted: its close (UTC seconds) and its value with the 95 % interval.
struct PlotPoint {
    double t = 0;
    double value = 0, low = 0, high = 0;
};

struct PlotSeries {
    QString label;
    QColor color;
    int offsetSeconds = 0;          // the writer's clock, east of UTC, for the time labels
    double shift = 0;               // subtracted from the times when the starts are aligned
    std::vector<PlotPoint> points;  // in time order
};

struct PlotView {
    AxisRange x;  // UTC seconds, or seconds since the start when the starts are aligned
    AxisRange y;
    PlotUnit unit = PlotUnit::Cpm;
    bool elapsed = false;  // the time axis counts from each measurement's start
};

// The series of a data file's rows in the unit, in time order.
PlotSeries SeriesOf(const DataFile& file, PlotUnit unit, const QString& label, QColor color);

// Moves every series to begin at 0 (its first minute's start), so measurements of other days lie
// over each other; their real times stay for the read-out.
void AlignStarts(std::vector<PlotSeries>& series);

// The n-th colour of the plots, distinct for a few overlaid measurements.
QColor SeriesColor(size_t n);

// Every point of every series in view: the whole time span, the values from 0 to a little
// above the highest upper bound.
PlotView FitView(const std::vector<PlotSeries>& series, PlotUnit unit, bool elapsed = false);
// The time span of all series (a little room at both ends); {0, 1} when there is no point.
AxisRange TimeLimits(const std::vector<PlotSeries>& series);
// The value range for the points inside `x`: from 0, or from below the lowest when one is below 0.
AxisRange ValueRangeIn(const std::vector<PlotSeries>& series, AxisRange x, PlotUnit unit);

// The rectangle the data is drawn in, inside `bounds` (room for the axes and the legend).
QRect PlotArea(const QRect& bounds);
double TimeAtPixel(const QRect& area, const PlotView& view, double px);
double PixelOfTime(const QRect& area, const PlotView& view, double t);
double PixelOfValue(const QRect& area, const PlotView& view, double v);

// The point nearest to pixel column `px` (within `reach` pixels), as series and point index.
struct PlotHit {
    size_t series = 0;
    size_t point = 0;
};
std::optional<PlotHit> NearestPoint(const std::vector<PlotSeries>& series, const QRect& area,
                                    const PlotView& view, double px, double reach);
// "Label  2026-01-02 03:05:05  121 CPM  (95 %: 100.4 - 144.6)".
QString ReadoutText(const PlotSeries& series, const PlotPoint& p, PlotUnit unit);

// Axes, grid, the 95 % bands, the traces and the legend; a hovered point gets its mark and
// read-out.
void PaintPlot(QPainter& painter, const QRect& bounds, const std::vector<PlotSeries>& series,
               const PlotView& view, std::optional<PlotHit> hover = std::nullopt);

QImage RenderPlot(const std::vector<PlotSeries>& series, const PlotView& view, QSize size);

}  // namespace vx
