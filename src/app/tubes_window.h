#pragma once

#include <QWidget>
#include <array>

#include "app/gui_queue.h"
#include "session/tubes_view.h"

class QLabel;

namespace vx {

class PlotWidget;

// --coincidence: the two tubes beside the main window, the left, right, coincident, chance and
// net rates per hour of the last minute and since Start, and a trend of the net rate.
class TubesWindow final : public QWidget {
  public:
    explicit TubesWindow(QWidget* parent = nullptr);

    // Shows it and brings it up: the first time to the right of `main`, afterwards where the
    // user left it.
    void ShowBeside(const QWidget& main);

    void Begin(const CoincidenceStarted& e);
    void Add(const CoincidenceMinute& e);
    void End();

    const TubesView& view() const { return view_; }
    QLabel& heading() { return *heading_; }
    // The table's texts: `row` as TubesRows numbers them, column 0 the last minute, 1 since Start.
    QLabel& cell(size_t row, int column) { return *cells_[row][column]; }
    QLabel& countsLine() { return *counts_; }
    PlotWidget& trend() { return *trend_; }

  private:
    void Show();

    TubesView view_;
    QLabel* heading_ = nullptr;
    std::array<std::array<QLabel*, 2>, kTubesRows> cells_{};
    QLabel* counts_ = nullptr;
    PlotWidget* trend_ = nullptr;
    bool placed_ = false;
};

// The pass's events, heard on the counting thread, each handed to the window on the GUI thread
// in the order they came; the counting never waits for the window.
class TubesWindowFeed final : public CoincidenceListener {
  public:
    TubesWindowFeed(TubesWindow& window, GuiQueue& gui) : window_(window), gui_(gui) {}
    void OnCoincidenceStarted(const CoincidenceStarted& e) override;
    void OnCoincidenceMinute(const CoincidenceMinute& e) override;
    void OnCoincidenceStopped(const MeasurementStopped& e) override;

  private:
    TubesWindow& window_;
    GuiQueue& gui_;
};

}  // namespace vx
