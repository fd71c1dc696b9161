#pragma once

#include <string>

#include "engine/clock.h"
#include "engine/counter_settings.h"
#include "engine/measurement_events.h"
#include "present/panel_text.h"
#include "present/panel_texts.h"
#include "present/window_ops.h"

namespace vx {

inline constexpr size_t kListTextCapacity = 1000;
inline constexpr size_t kHistoryTextCapacity = 10000;
inline constexpr int kLogCreateFailedCode = 400;

// The panels' listener: owns every text the main window's measurement panels show and the four
// accumulated panel buffers, and formats the events' numbers with the texts of `PanelTexts`.
// The measurement control calls the Show functions for what is not an event of the engine.
class PanelPresenter final : public MeasurementListener {
  public:
    explicit PanelPresenter(WindowOps& window, PanelTexts texts = {})
        : window_(window), texts_(CheckedPanelTexts(std::move(texts))) {}

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnBlockScanned(const BlockScanned& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnMinuteBlockClosed(const MinuteBlockClosed& e) override;
    void OnRunEnded(const RunEnded& e) override;
    void OnRunBlockClosed(const RunBlockClosed& e) override;
    void OnSummaryWritten(const SummaryWritten& e) override;

    // " 2012-08-15 ( Inp.Device : name )".
    void ShowTitle(const LocalTime& date, const std::string& deviceName);
    // The first display of a startup whose device opened.
    void ShowInitialState(const CounterSettings& settings, const std::string& logBaseName);
    // Start: the buttons, then "%s (400)" when the log could not be created.
    void ShowStartButtons(bool logCreated);
    void ShowLogCreateFailed(const std::string& path, const std::string& reason);
    // ReStart, after its summary.
    void ShowReStarted();
    // Stop: before the summary, and after it (`saved` false: the log lost records or none was
    // made).
    void ShowStopping();
    void ShowStopped(bool wasMeasuring, bool saved);
    void ShowBlink(bool on) { window_.SetEnabled(Control::LogLabel, on); }
    // Whether the two live lines (interval, count) are shown at every block; a run without a
    // window has no one to read them and leaves them out.
    void SetLiveLinesShown(bool shown) { liveLines_ = shown; }

    const PanelTexts& texts() const { return texts_; }
    const PanelText& minuteList() const { return minuteList_; }
    const PanelText& minuteHistory() const { return minuteHistory_; }
    const PanelText& runList() const { return runList_; }
    const PanelText& runHistory() const { return runHistory_; }

  private:
    void Show(Control control, const PanelText& text) { window_.SetText(control, text.str()); }

    WindowOps& window_;
    PanelTexts texts_;
    PanelText minuteList_{kListTextCapacity};
    PanelText minuteHistory_{kHistoryTextCapacity};
    PanelText runList_{kListTextCapacity};
    PanelText runHistory_{kHistoryTextCapacity};
    bool liveLines_ = true;
};

}  // namespace vx
