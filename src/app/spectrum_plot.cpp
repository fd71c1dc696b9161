/*
 * Draws a channel histogram and maps between pixel columns and channels for zooming, hovering and
 * picking. SetPicture replaces all the data at once, while first_ and last_ hold the channels in
 * view; ChannelAt and ColumnOf both work from that pair, so the painting and the mouse handlers
 * agree. Changes only store state and call update(), and paintEvent later draws from what is
 * stored. A region dragged with the mouse is not kept here: it goes out through onRoi and shows
 * once a picture comes back with it.
 */
#include "app/spectrum_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace vx {

namespace {

constexpr int kMarginLeft = 56;
constexpr int kMarginRight = 10;
constexpr int kMarginTop = 22;
constexpr int kMarginBottom = 28;
constexpr int kFewestChannels = 16;
const QColor kCounts(20, 70, 160);
const QColor kBackground(200, 110, 20);
const QColor kRoi(255, 220, 120, 110);
const QColor kPeak(170, 30, 30);

}  // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumSize(480, 260);
}

void SpectrumPlot::SetPicture(SpectrumPicture picture) {
    // The zoom survives a refresh as long as the number of channels is the same. With another size
    // first_ and last_ could index past the end of counts, so the view starts afresh.
    const bool resized = picture.counts.size() != picture_.counts.size();
    picture_ = std::move(picture);
    if (resized) ShowAll();
    // The pointer may rest while the counts grow, so the read-out is made again from the new
    // picture, after any change of view.
    if (cursor_) HoverAt(ColumnOf(*cursor_));
    update();
}

void SpectrumPlot::ShowAll() {
    first_ = 0;
    // With no counts the view is still one channel wide, which keeps the divisor last_ + 1 -
    // first_ from being zero.
    last_ = std::max(0, static_cast<int>(picture_.counts.size()) - 1);
    update();
}

QRect SpectrumPlot::plotArea() const {
    return rect().adjusted(kMarginLeft, kMarginTop, -kMarginRight, -kMarginBottom);
}

// The result is not clamped: a column in the margin gives a channel outside the view, and callers
// check or clamp it. With channels 100 to 199 in view, the middle of the plot gives 150.0.
double SpectrumPlot::ChannelAt(double px) const {
    const QRect a = plotArea();
    const double f = (px - a.left()) / std::max(1, a.width());
    return first_ + f * (last_ + 1 - first_);
}

double SpectrumPlot::ColumnOf(double channel) const {
    const QRect a = plotArea();
    return a.left() + (channel - first_) / (last_ + 1 - first_) * a.width();
}

// With 1024 channels all in view, the pointer at channel 256 and a factor of 0.5, the span becomes
// 512, the share is 0.25 and the view starts at 256 - 128 = 128, so it shows 128 to 639.
void SpectrumPlot::ZoomAt(double px, double factor) {
    const int total = static_cast<int>(picture_.counts.size());
    if (total == 0) return;
    const double at = std::clamp(ChannelAt(px), 0.0, static_cast<double>(total));
    const double span = std::clamp((last_ + 1 - first_) * factor,
                                   static_cast<double>(std::min(kFewestChannels, total)),
                                   static_cast<double>(total));
    // The channel under the pointer stays under it.
    const double share = (at - first_) / (last_ + 1 - first_);
    double from = at - share * span;
    // Near either end the view stops at the edge of the spectrum, and there the channel may move
    // away from the pointer.
    from = std::clamp(from, 0.0, total - span);
    first_ = static_cast<int>(std::lround(from));
    // Start and span are rounded apart and may both go up: with 1024 channels and a span of 511.5
    // they become 513 and 512, one past the end without the min.
    last_ = std::min(total - 1, first_ + static_cast<int>(std::lround(span)) - 1);
    update();
}

void SpectrumPlot::HoverAt(double px) {
    const int total = static_cast<int>(picture_.counts.size());
    const double ch = ChannelAt(px);
    if (total == 0 || ch < first_ || ch >= last_ + 1) {
        cursor_.reset();
        readout_.clear();
        update();
        return;
    }
    cursor_ = ch;
    const int c = static_cast<int>(ch);
    // The energy is taken at the middle of the channel, not at its lower edge.
    const double e = EnergyAt(picture_.calibration, c + 0.5);
    readout_ =
        QStringLiteral("ch %1   %2   %3 counts")
            .arg(c)
            .arg(picture_.calibration.Calibrated() ? QStringLiteral("%1 keV").arg(e, 0, 'f', 1)
                                                   : QStringLiteral("(uncalibrated)"))
            .arg(picture_.counts[static_cast<size_t>(c)], 0, 'f', 0);
    update();
}

// The logarithmic scale adds 1 to the value, so an empty channel lies on the base line. With a top
// of 99, a value of 9 gives 1 / 2 and is drawn halfway up.
double SpectrumPlot::ValueY(double value, double top) const {
    const QRect a = plotArea();
    double f = 0;
    if (picture_.logarithmic)
        f = std::log10(1 + std::max(0.0, value)) / std::log10(1 + top);
    else
        f = value / top;
    return a.bottom() - std::clamp(f, 0.0, 1.0) * a.height();
}

void SpectrumPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect a = plotArea();
    p.setPen(QColor(160, 160, 160));
    p.drawRect(a);
    const auto& counts = picture_.counts;
    if (counts.empty()) {
        p.drawText(a, Qt::AlignCenter, QStringLiteral("Learning the pulse shape..."));
        return;
    }
    // Only the channels in view set the scale, so zooming in on a weak part stretches it. Starting
    // from 1 keeps ValueY from dividing by zero when they are all empty.
    double top = 1;
    for (int c = first_; c <= last_; ++c) top = std::max(top, counts[static_cast<size_t>(c)]);
    top *= 1.1;
    if (picture_.roi) {
        // The last channel belongs to the region, so the fill runs to the left edge of the one
        // after it.
        const double x0 = ColumnOf(picture_.roi->first), x1 = ColumnOf(picture_.roi->second + 1);
        p.fillRect(QRectF(QPointF(x0, a.top()), QPointF(x1, a.bottom())), kRoi);
    }
    const auto trace = [&](const std::vector<double>& values, const QColor& colour) {
        // The loop indexes by the channels of counts, so a curve of another length, such as an
        // absent background, is not drawn.
        if (values.size() != counts.size()) return;
        QPainterPath path;
        for (int c = first_; c <= last_; ++c) {
            const double y = ValueY(values[static_cast<size_t>(c)], top);
            const QPointF l(ColumnOf(c), y), r(ColumnOf(c + 1), y);
            if (c == first_)
                path.moveTo(l);
            else
                path.lineTo(l);
            // Each channel is a flat step from its left to its right edge; the line to the next
            // step's left end makes the riser.
            path.lineTo(r);
        }
        p.setPen(QPen(colour, 1));
        p.drawPath(path);
    };
    // Peaks are not sorted out by view, so the clip hides those that fall outside the channels
    // shown.
    p.setClipRect(a);
    trace(picture_.background, kBackground);
    trace(counts, kCounts);
    p.setPen(QPen(kPeak, 1, Qt::DashLine));
    for (const Peak& k : picture_.peaks) {
        const double x = ColumnOf(k.centroid + 0.5);
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
        p.drawText(QPointF(x + 3, a.top() + 12), k.line ? QString::fromUtf8(k.line->nuclide)
                                                        : QString::number(k.energyKeV, 'f', 0));
    }
    if (cursor_) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        const double x = ColumnOf(std::floor(*cursor_) + 0.5);
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
    }
    p.setClipping(false);
    // The labels below lie in the margins, so the clip had to be lifted first.
    p.setPen(Qt::black);
    p.drawText(QRect(a.left(), 2, a.width(), kMarginTop - 4), Qt::AlignLeft | Qt::AlignVCenter,
               readout_);
    p.drawText(QRect(a.left(), a.bottom() + 4, 80, 20), Qt::AlignLeft, QString::number(first_));
    p.drawText(QRect(a.right() - 80, a.bottom() + 4, 80, 20), Qt::AlignRight,
               QString::number(last_ + 1));
    p.drawText(QRect(a.left(), a.bottom() + 4, a.width(), 20), Qt::AlignHCenter,
               picture_.calibration.Calibrated() ? QStringLiteral("channel (keV in the read-out)")
                                                 : QStringLiteral("channel"));
    // Dividing by 1.1 takes out the headroom, so the label gives the highest count in view, or 1
    // at the least.
    p.drawText(QRect(0, a.top(), kMarginLeft - 4, 16), Qt::AlignRight,
               QString::number(top / 1.1, 'g', 3));
    p.drawText(QRect(0, a.bottom() - 16, kMarginLeft - 4, 16), Qt::AlignRight,
               picture_.logarithmic ? QStringLiteral("log") : QStringLiteral("0"));
}

void SpectrumPlot::wheelEvent(QWheelEvent* event) {
    // The two factors are reciprocal, so a step in and a step out give the same span again, apart
    // from rounding and the limits.
    ZoomAt(event->position().x(), event->angleDelta().y() > 0 ? 0.8 : 1.25);
}

void SpectrumPlot::mousePressEvent(QMouseEvent* event) {
    const double ch = ChannelAt(event->position().x());
    if (event->button() == Qt::RightButton) roiFrom_ = ch;
    if (event->button() == Qt::LeftButton && onPick && ch >= first_ && ch < last_ + 1) onPick(ch);
}

void SpectrumPlot::mouseMoveEvent(QMouseEvent* event) {
    HoverAt(event->position().x());
}

void SpectrumPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton || !roiFrom_) return;
    const int total = static_cast<int>(picture_.counts.size());
    const double to = ChannelAt(event->position().x());
    // The drag may go either way: from 40.7 back to 12.2 gives channels 12 to 40.
    const int a = std::clamp(static_cast<int>(std::min(*roiFrom_, to)), 0, total - 1);
    const int b = std::clamp(static_cast<int>(std::max(*roiFrom_, to)), 0, total - 1);
    roiFrom_.reset();
    if (onRoi) onRoi(a, b);
}

void SpectrumPlot::mouseDoubleClickEvent(QMouseEvent*) {
    ShowAll();
}

void SpectrumPlot::leaveEvent(QEvent*) {
    // No moves arrive once the pointer is outside, and a cursor left set would be read out again
    // by each SetPicture.
    cursor_.reset();
    readout_.clear();
    update();
}

}  // namespace vx
