/*
 * Turns the rows of data files into plotted series and draws them as a chart. SeriesOf builds a
 * series, AlignStarts can move several onto a common start, and FitView picks the axis ranges.
 * PixelOfTime, PixelOfValue and TimeAtPixel map between those ranges and the rectangle from
 * PlotArea, and both the painting and the search for a hovered point go through them. Nothing is
 * kept between calls: the caller holds the series and the view, and must align the series before
 * fitting a view with elapsed time.
 */
#include "app/history_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "settings/dialog/ui_text.h"

namespace vx {

namespace {

constexpr int kLeft = 64, kRight = 16, kTop = 28, kBottom = 44;
constexpr int kValueTicks = 6, kTimeTicks = 7;
// One minute: the room at each end of the time axis, and the time AlignStarts gives a first point.
constexpr double kEdgeSeconds = 60;

QString UnitName(PlotUnit unit) {
    switch (unit) {
        case PlotUnit::Cpm:
            return QStringLiteral("CPM");
        case PlotUnit::DoseRate:
            return QStringLiteral("μSv/h");
        case PlotUnit::PerHour:
            break;
    }
    return QStringLiteral("/h");
}

// The least span of the value axis: counts need no finer steps than whole ones.
double ValueFloor(PlotUnit unit) {
    return unit == PlotUnit::DoseRate ? 0.05 : 10;
}

// The decimals follow the step, so that neighbouring labels differ: a step of 0.05 has -log10 of
// about 1.3, rounded up to 2 decimals. Dose rates keep at least one decimal even for steps of 1 or
// more.
QString ValueText(double v, PlotUnit unit, double step) {
    if (unit != PlotUnit::DoseRate && step >= 1) return QString::number(v, 'f', 0);
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step))), 1, 4);
    return QString::number(v, 'f', decimals);
}

// Cuts "2026-01-02 03:05:05" down to "01-02 03:05" with the date or "03:05" without. PaintPlot
// relies on the date being the first five characters.
QString ClockText(double t, int offsetSeconds, bool withDate) {
    FileTime ft;
    ft.utcSeconds = static_cast<int64_t>(std::llround(t));
    ft.offsetMinutes = offsetSeconds / 60;
    const QString full = QString::fromStdString(ft.LocalText());  // YYYY-MM-DD HH:MM:SS
    return withDate ? full.mid(5, 11) : full.mid(11, 5);
}

// "1:30" for an hour and a half since the start.
QString ElapsedText(double seconds) {
    // Hours run on past a day: 90000 seconds are 1500 minutes, shown as "25:00".
    const long long minutes = std::llround(seconds / 60);
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The clock offset comes from the first row as the file has it, before the sort, and holds for the
// whole series. Rows with equal times keep their file order, because the sort is stable.
PlotSeries SeriesOf(const DataFile& file, PlotUnit unit, const QString& label, QColor color) {
    PlotSeries s;
    s.label = label;
    s.color = color;
    if (!file.rows.empty()) s.offsetSeconds = file.rows.front().time.offsetMinutes * 60;
    s.points.reserve(file.rows.size());
    for (const DataRow& r : file.rows) {
        const double t = static_cast<double>(r.time.utcSeconds);
        if (unit == PlotUnit::Cpm)
            s.points.push_back({t, r.cpm, r.cpmLow, r.cpmHigh});
        else
            s.points.push_back({t, r.usvH, r.usvHLow, r.usvHHigh});
    }
    // An edited file may have its rows out of order; the trace goes along the time.
    std::stable_sort(s.points.begin(), s.points.end(),
                     [](const PlotPoint& a, const PlotPoint& b) { return a.t < b.t; });
    return s;
}

// A point is stamped with the close of its minute, so the first one lands on 60, not 0: points at
// 1000 and 1060 get a shift of 940 and move to 60 and 120. Call it once per series: a second call
// would find the first point at 60, set the shift to 0 and lose the real times.
void AlignStarts(std::vector<PlotSeries>& series) {
    for (PlotSeries& s : series) {
        if (s.points.empty()) continue;
        s.shift = s.points.front().t - kEdgeSeconds;
        for (PlotPoint& p : s.points) p.t -= s.shift;
    }
}

// The colours repeat after the sixth.
QColor SeriesColor(size_t n) {
    static const QColor kColors[] = {QColor(200, 30, 30),  QColor(30, 90, 200),
                                     QColor(20, 140, 60),  QColor(220, 130, 0),
                                     QColor(130, 50, 170), QColor(0, 150, 160)};
    return kColors[n % std::size(kColors)];
}

// A single point at 600 gives 540 to 660, so the range has a width to divide by even then.
AxisRange TimeLimits(const std::vector<PlotSeries>& series) {
    double lo = INFINITY, hi = -INFINITY;
    for (const PlotSeries& s : series)
        for (const PlotPoint& p : s.points) {
            lo = std::min(lo, p.t);
            hi = std::max(hi, p.t);
        }
    // With no points, lo is still above hi.
    if (!(lo <= hi)) return {0, 1};
    // The first minute began a minute before its close.
    return {lo - kEdgeSeconds, hi + kEdgeSeconds};
}

// Points on either edge of `x` count. Both extremes start at 0, so the range takes in 0 even when
// the values all lie far from it.
AxisRange ValueRangeIn(const std::vector<PlotSeries>& series, AxisRange x, PlotUnit unit) {
    double top = 0, bottom = 0;
    for (const PlotSeries& s : series)
        for (const PlotPoint& p : s.points)
            if (p.t >= x.lo && p.t <= x.hi) {
                // The value is compared as well as its bound, so a trace that lies outside its own
                // interval still fits.
                top = std::max(top, std::max(p.high, p.value));
                bottom = std::min(bottom, std::min(p.low, p.value));
            }
    AxisRange range = ValueRangeFor(top, ValueFloor(unit));
    // A net rate (coincidences less the chance ones) can fall below 0; rates and doses cannot.
    if (bottom < 0) range.lo = -ValueRangeFor(-bottom, ValueFloor(unit)).hi;
    return range;
}

// The time range comes first, since the value range looks only at points inside it. `elapsed` is
// just recorded here; the times themselves are moved by AlignStarts.
PlotView FitView(const std::vector<PlotSeries>& series, PlotUnit unit, bool elapsed) {
    PlotView v;
    v.unit = unit;
    v.elapsed = elapsed;
    v.x = TimeLimits(series);
    v.y = ValueRangeIn(series, v.x, unit);
    return v;
}

QRect PlotArea(const QRect& bounds) {
    return bounds.adjusted(kLeft, kTop, -kRight, -kBottom);
}

// With the area's left edge at 64, a width of 600 and a range of 0 to 3600, t = 1800 falls on 64 +
// 0.5 * 600 = 364. The range must have a span other than 0.
double PixelOfTime(const QRect& area, const PlotView& view, double t) {
    return area.left() + (t - view.x.lo) / view.x.span() * area.width();
}

// The inverse of PixelOfTime. The width counts as at least 1, so an area squeezed to nothing by a
// tiny window does not divide by 0.
double TimeAtPixel(const QRect& area, const PlotView& view, double px) {
    return view.x.lo + (px - area.left()) / std::max(area.width(), 1) * view.x.span();
}

// Pixel rows grow downwards, so the value is taken from the lower edge: y.lo falls on top + height
// and y.hi on top.
double PixelOfValue(const QRect& area, const PlotView& view, double v) {
    return area.top() + area.height() - (v - view.y.lo) / view.y.span() * area.height();
}

// Only the horizontal distance counts. Each series must be in time order, as SeriesOf leaves it,
// because the search is binary.
std::optional<PlotHit> NearestPoint(const std::vector<PlotSeries>& series, const QRect& area,
                                    const PlotView& view, double px, double reach) {
    std::optional<PlotHit> best;
    double bestDistance = reach;
    for (size_t s = 0; s < series.size(); ++s) {
        const std::vector<PlotPoint>& pts = series[s].points;
        const double t = TimeAtPixel(area, view, px);
        auto it = std::lower_bound(pts.begin(), pts.end(), t,
                                   [](const PlotPoint& p, double v) { return p.t < v; });
        // The nearest point is either the first one at or after `t` or the one before it. Past the
        // last point only the one before exists, and in an empty series both are the end and are
        // skipped.
        for (auto c : {it, it == pts.begin() ? it : it - 1}) {
            if (c == pts.end()) continue;
            const double d = std::abs(PixelOfTime(area, view, c->t) - px);
            // Equality lets a point exactly `reach` away count, and gives a tie to the later
            // series, whose trace is painted on top.
            if (d <= bestDistance) {
                bestDistance = d;
                best = PlotHit{s, static_cast<size_t>(c - pts.begin())};
            }
        }
    }
    return best;
}

// Adding the shift back gives the real time of an aligned point. The steps serve only to choose
// the decimals: four for dose rates, one for the other units. A single arg call fills the markers
// in one pass, so a "%2" inside a label stays as it is.
QString ReadoutText(const PlotSeries& series, const PlotPoint& p, PlotUnit unit) {
    const double step = unit == PlotUnit::DoseRate ? 0.0001 : 0.1;
    FileTime ft;
    ft.utcSeconds = static_cast<int64_t>(std::llround(p.t + series.shift));
    ft.offsetMinutes = series.offsetSeconds / 60;
    return QStringLiteral("%1  %2  %3 %4  (95 %: %5 - %6)")
        .arg(series.label, QString::fromStdString(ft.LocalText()), ValueText(p.value, unit, step),
             UnitName(unit), ValueText(p.low, unit, step), ValueText(p.high, unit, step));
}

void PaintPlot(QPainter& painter, const QRect& bounds, const std::vector<PlotSeries>& series,
               const PlotView& view, std::optional<PlotHit> hover) {
    // Pen, brush, clip and render hints all change below; the restore at the end gives the caller
    // its painter back as it was.
    painter.save();
    painter.fillRect(bounds, Qt::white);
    const QRect area = PlotArea(bounds);
    const QFontMetrics fm = painter.fontMetrics();
    // Aligned starts count hours and minutes from 0; otherwise the first writer's clock.
    const int offset = series.empty() || view.elapsed ? 0 : series.front().offsetSeconds;

    // The grid and the value labels.
    const double valueStep = NiceStep(view.y.span(), kValueTicks);
    painter.setPen(QColor(225, 225, 225));
    for (double v : ValueTicks(view.y, kValueTicks)) {
        const int y = static_cast<int>(std::lround(PixelOfValue(area, view, v)));
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(Qt::black);
        const QString text = ValueText(v, view.unit, valueStep);
        painter.drawText(area.left() - 6 - fm.horizontalAdvance(text), y + fm.ascent() / 2, text);
    }
    // Clock times alone would be ambiguous over more than a day or across midnight: 23:50 to 00:20
    // spans half an hour but has two dates, so its labels carry them.
    const bool withDate =
        !view.elapsed && (view.x.span() > 86400 || ClockText(view.x.lo, offset, true).left(5) !=
                                                       ClockText(view.x.hi, offset, true).left(5));
    for (double t : TimeTicks(view.x, kTimeTicks, offset)) {
        const int x = static_cast<int>(std::lround(PixelOfTime(area, view, t)));
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(Qt::black);
        const QString text = view.elapsed ? ElapsedText(t) : ClockText(t, offset, withDate);
        painter.drawText(x - fm.horizontalAdvance(text) / 2, area.bottom() + 4 + fm.ascent(), text);
    }
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is
    // drawn one smaller to stay inside the area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(bounds.left() + 6, bounds.top() + 4 + fm.ascent(), UnitName(view.unit));
    const QString timeLabel = view.elapsed ? UiText("開始からの時間") : UiText("時刻");
    painter.drawText(area.right() - fm.horizontalAdvance(timeLabel), bounds.bottom() - 4,
                     timeLabel);

    // The bands, then the traces over them, inside the plot area only.
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const PlotSeries& s : series) {
        if (s.points.empty()) continue;
        // The outline runs along the upper bounds from left to right and back along the lower
        // ones, which closes it without crossing itself.
        QPolygonF band;
        for (const PlotPoint& p : s.points)
            band << QPointF(PixelOfTime(area, view, p.t), PixelOfValue(area, view, p.high));
        for (auto it = s.points.rbegin(); it != s.points.rend(); ++it)
            band << QPointF(PixelOfTime(area, view, it->t), PixelOfValue(area, view, it->low));
        QColor fill = s.color;
        fill.setAlpha(50);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(band);
    }
    // A loop of its own, so that no series' band covers another's trace.
    for (const PlotSeries& s : series) {
        QPolygonF line;
        for (const PlotPoint& p : s.points)
            line << QPointF(PixelOfTime(area, view, p.t), PixelOfValue(area, view, p.value));
        painter.setPen(QPen(s.color, 2));
        painter.setBrush(Qt::NoBrush);
        // A polyline through one point would show nothing, so a single minute becomes a dot.
        if (line.size() == 1)
            painter.drawEllipse(line.front(), 2.5, 2.5);
        else
            painter.drawPolyline(line);
    }
    // A hit that does not index into these series is ignored, so one found before the series
    // changed cannot read past the end.
    if (hover && hover->series < series.size() &&
        hover->point < series[hover->series].points.size()) {
        const PlotSeries& s = series[hover->series];
        const PlotPoint& p = s.points[hover->point];
        const QPointF at(PixelOfTime(area, view, p.t), PixelOfValue(area, view, p.value));
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        painter.setPen(QPen(s.color, 2));
        painter.drawEllipse(at, 4, 4);
        // The read-out may be wider than the plot area and must not be cut off there.
        painter.setClipping(false);
        const QString text = ReadoutText(s, p, view.unit);
        // The read-out stays off the point it reads: at the top, or at the bottom for a high one.
        const int height = fm.height() + 6;
        // With a font 16 pixels high the box takes 22, and a point less than 38 pixels below the
        // area's top sends it to the bottom.
        const int top =
            at.y() < area.top() + height + 16 ? area.bottom() - height - 6 : area.top() + 6;
        const QRect box(area.left() + 6, top, fm.horizontalAdvance(text) + 10, height);
        painter.setPen(Qt::black);
        painter.setBrush(QColor(255, 255, 240));
        painter.drawRect(box);
        painter.drawText(box.adjusted(5, 3, -5, -3), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The legend above the plot, one colour and label per measurement.
    int x = area.left() + 40;
    for (const PlotSeries& s : series) {
        painter.fillRect(x, bounds.top() + 8, 14, 8, s.color);
        painter.setPen(Qt::black);
        painter.drawText(x + 18, bounds.top() + 4 + fm.ascent(), s.label);
        // The label starts 18 pixels after the colour's left edge, which leaves 12 between it and
        // the next entry.
        x += 30 + fm.horizontalAdvance(s.label);
    }
    painter.restore();
}

// Draws the same chart without a window. The font is set in pixels, so the text does not grow or
// shrink with a screen's resolution.
QImage RenderPlot(const std::vector<PlotSeries>& series, const PlotView& view, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(13);
    painter.setFont(font);
    PaintPlot(painter, image.rect(), series, view);
    // The painter must let go of the image before it is handed out.
    painter.end();
    return image;
}

}  // namespace vx
