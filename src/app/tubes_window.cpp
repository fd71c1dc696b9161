/*
 * Shows the two tubes' rates as a table, a counts line and a trend plot, all drawn from one
 * TubesView. Begin, Add and End each change that view through the session functions and then call
 * Show, which rewrites every text and the plot from it, so the widgets hold no state of their own.
 * The feed receives the events on the counting thread and posts them to the GUI queue, so the view
 * is touched on the GUI thread alone.
 */
#include "app/tubes_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "app/plot_widget.h"

namespace vx {

namespace {

QLabel* TextLabel(const QString& text = {}) {
    auto* label = new QLabel(text);
    // Plain, so that a "<" in a text is shown as it is and not taken for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The net rate of each closed minute, and since Start: one jumps about, the other settles.
std::vector<PlotSeries> NetTrend(const TubesView& view) {
    PlotSeries each, since;
    each.label = QStringLiteral("Net, each minute");
    each.color = SeriesColor(1);
    since.label = QStringLiteral("Net since Start");
    since.color = SeriesColor(0);
    each.offsetSeconds = since.offsetSeconds = view.startedAt.utcOffsetSeconds;
    for (const TubesMinute& m : view.minutes) {
        const double t = static_cast<double>(m.closedAt);
        // Each point carries the rate with its lower and upper bounds, at the time the minute
        // closed.
        each.points.push_back({t, m.rates.net, m.rates.netLow, m.rates.netHigh});
        since.points.push_back({t, m.sinceStart.net, m.sinceStart.netLow, m.sinceStart.netHigh});
    }
    return {std::move(each), std::move(since)};
}

}  // namespace

TubesWindow::TubesWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TubesWindow"));
    setWindowTitle(QStringLiteral("Two tubes"));
    resize(720, 600);

    heading_ = TextLabel();
    heading_->setObjectName(QStringLiteral("TubesHeading"));
    heading_->setWordWrap(true);
    auto* table = new QGridLayout;
    table->addWidget(TextLabel(QStringLiteral("Last minute")), 0, 1, Qt::AlignRight);
    table->addWidget(TextLabel(QStringLiteral("Since Start")), 0, 2, Qt::AlignRight);
    // The view is still empty here; only the row names are used, and Show fills in the figures.
    const std::array<TubesRow, kTubesRows> rows = TubesRows(view_);
    for (size_t r = 0; r < kTubesRows; ++r) {
        const int line = static_cast<int>(r) + 1;
        table->addWidget(TextLabel(Q(rows[r].name)), line, 0);
        for (int c = 0; c < 2; ++c) {
            cells_[r][c] = TextLabel();
            cells_[r][c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->addWidget(cells_[r][c], line, c + 1);
        }
    }
    table->setColumnStretch(0, 1);
    // Room for a wide interval from the start, so the columns do not jump as the figures grow.
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("-00000.0 to 000000.0 /h"));
    table->setColumnMinimumWidth(1, wide);
    table->setColumnMinimumWidth(2, wide);
    counts_ = TextLabel();
    counts_->setObjectName(QStringLiteral("TubesCounts"));
    counts_->setWordWrap(true);
    trend_ = new PlotWidget;
    trend_->setObjectName(QStringLiteral("TubesTrend"));
    trend_->setMinimumHeight(240);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addLayout(table);
    layout->addWidget(counts_);
    layout->addWidget(trend_, 1);
    // Gives the plot its unit before the first Show, which only updates the series.
    trend_->SetSeries({}, PlotUnit::PerHour);
    Show();
}

void TubesWindow::ShowBeside(const QWidget& main) {
    // Placed once only, so a window the user has moved stays where it was put.
    if (!placed_) {
        const QRect frame = main.frameGeometry();
        move(frame.right() + 8, frame.top());
        placed_ = true;
    }
    show();
    raise();
}

void TubesWindow::Begin(const CoincidenceStarted& e) {
    BeginTubes(view_, e);
    // A new pass sets the series afresh, with its own offset from UTC; later minutes go through
    // UpdateSeries in Show.
    trend_->SetSeries(NetTrend(view_), PlotUnit::PerHour);
    Show();
}

void TubesWindow::Add(const CoincidenceMinute& e) {
    AddTubesMinute(view_, e);
    Show();
}

void TubesWindow::End() {
    EndTubes(view_);
    Show();
}

void TubesWindow::Show() {
    heading_->setText(Q(TubesHeading(view_)));
    const std::array<TubesRow, kTubesRows> rows = TubesRows(view_);
    for (size_t r = 0; r < kTubesRows; ++r) {
        cells_[r][0]->setText(Q(rows[r].lastMinute));
        cells_[r][1]->setText(Q(rows[r].sinceStart));
    }
    // Blank until a pass has started, since there are no counts to tell before that.
    counts_->setText(view_.started ? Q(TubesCountsLine(view_)) : QString());
    trend_->UpdateSeries(NetTrend(view_));
    // Lays the window out at once instead of at the next event, as the wrapped texts may have
    // changed height.
    layout()->activate();
}

void TubesWindowFeed::OnCoincidenceStarted(const CoincidenceStarted& e) {
    // The event is captured by value: the reference may be gone by the time the GUI thread runs
    // this. The feed is captured by pointer, so it must outlive what it has posted.
    gui_.Post([this, e] { window_.Begin(e); });
}

void TubesWindowFeed::OnCoincidenceMinute(const CoincidenceMinute& e) {
    gui_.Post([this, e] { window_.Add(e); });
}

void TubesWindowFeed::OnCoincidenceStopped(const MeasurementStopped&) {
    gui_.Post([this] { window_.End(); });
}

}  // namespace vx
