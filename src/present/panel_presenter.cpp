/*
 * Formats measurement events with the translated texts and sends the results to the window's
 * controls. Minute and run events gather in two list buffers, which start afresh with a new block,
 * and in two history buffers, which are reset only by a start. A handler appends to a buffer and
 * then sends it whole, because SetText replaces a control's entire text. The Show functions set
 * buttons, labels and captions directly and leave the buffers alone.
 */
#include "present/panel_presenter.h"

#include "log/format_text.h"
#include "log/time_text.h"

namespace vx {

namespace {

std::string TimeOfDay(const LocalTime& t) {
    return TimeText(t, TimeForm::Time);
}

}  // namespace

void PanelPresenter::ShowTitle(const LocalTime& date, const std::string& deviceName) {
    window_.SetText(Control::TitleFrame,
                    FormatText(texts_.title.c_str(), TimeText(date, TimeForm::Date).c_str(),
                               deviceName.c_str()));
}

void PanelPresenter::ShowInitialState(const CounterSettings& s, const std::string& logBaseName) {
    WindowOps& w = window_;
    w.SetText(Control::FactorEdit, std::to_string(s.conversionFactor));
    // A shape other than Pulse selects Tone; both radios are set, so neither keeps an earlier
    // state.
    const bool pulse = s.pulseShape == PulseShape::Pulse;
    w.SetChecked(Control::PulseRadio, pulse);
    w.SetChecked(Control::ToneRadio, !pulse);
    w.SetText(Control::MinuteCountLine, texts_.countAtStartup);
    w.SetText(Control::IntervalLine, texts_.intervalAtStartup);
    w.SetText(Control::LogLabel, texts_.logLabelIdle);
    w.SetText(Control::LogNameLine, FormatText(texts_.logName.c_str(), logBaseName.c_str()));
    w.SetEnabled(Control::ReStartButton, false);
    w.SetEnabled(Control::StopButton, false);
}

void PanelPresenter::OnMeasurementStarted(const MeasurementStarted& e) {
    WindowOps& w = window_;
    minuteList_.Clear();
    runList_.Clear();
    minuteHistory_.Assign(texts_.historyHeader);
    Show(Control::MinuteHistoryBox, minuteHistory_);
    runHistory_.Assign(texts_.historyHeader);
    Show(Control::RunHistoryBox, runHistory_);
    // Set past the list buffers, which are empty now: the first line shown later replaces this
    // notice instead of following it.
    w.SetText(Control::MinuteListPanel, texts_.nowMeasuring);
    w.SetText(Control::RunListPanel, texts_.nowMeasuring);
    w.SetText(Control::IntervalLine, texts_.intervalAtStart);
    ShowTitle(e.time, e.deviceName);
    w.SetText(Control::LogLabel, texts_.logLabelSaving);
    w.SetText(Control::LogNameLine, FormatText(texts_.logName.c_str(), e.logBaseName.c_str()));
}

void PanelPresenter::ShowStartButtons(bool logCreated) {
    window_.SetEnabled(Control::ReStartButton, true);
    window_.SetEnabled(Control::StopButton, true);
    // Without a log, Start keeps its state, so it can still be pressed beside ReStart and Stop.
    if (logCreated) window_.SetEnabled(Control::StartButton, false);
}

void PanelPresenter::ShowLogCreateFailed(const std::string& path, const std::string& reason) {
    // The status line comes first because the message box below is modal: path and reason can
    // already be read while it is open, and they remain after it is closed.
    window_.ShowStatus(
        StatusField::LogWrite,
        reason.empty()
            ? FormatText(texts_.logCreateFailedStatus.c_str(), path.c_str())
            : FormatText(texts_.logCreateFailedStatusWhy.c_str(), path.c_str(), reason.c_str()));
    window_.ShowMessage(FormatText(texts_.logCreateFailedMessage.c_str(),
                                   texts_.logCreateFailed.c_str(), kLogCreateFailedCode),
                        "", MessageIcon::Warning, true);
}

void PanelPresenter::OnBlockScanned(const BlockScanned& e) {
    if (!liveLines_) return;
    WindowOps& w = window_;
    // At most once per block, with the interval and run place at its first pulse.
    if (e.anyPulse) {
        w.SetText(Control::IntervalLine,
                  e.measuring ? FormatText(texts_.intervalMeasuring.c_str(), e.firstPulseInterval,
                                           e.firstPulseRunPosition)
                              : FormatText(texts_.intervalIdle.c_str(), e.firstPulseInterval));
    }
    // Set with or without a pulse, while the interval line keeps its last figure when a block had
    // none. The casts give %lld the argument type it reads, whatever the event's own type.
    w.SetText(Control::MinuteCountLine,
              e.measuring
                  ? FormatText(texts_.countMeasuring.c_str(), static_cast<long long>(e.minuteCount),
                               e.secondsThisMinute)
                  : FormatText(texts_.countIdle.c_str(), static_cast<long long>(e.minuteCount)));
}

void PanelPresenter::OnMinuteClosed(const MinuteClosed& e) {
    // Cleared by the first minute of a block, not at the end of the last one, so the five-minute
    // result or a summary stays readable until the next minute closes.
    if (e.indexInBlock == 1) minuteList_.Clear();
    minuteList_.Append(FormatText(texts_.minuteLine.c_str(), e.indexInBlock, e.count, e.dose));
    Show(Control::MinuteListPanel, minuteList_);
}

void PanelPresenter::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    // The history line carries the time the block began, not the time it closed.
    minuteHistory_.Append(
        FormatText(texts_.blockHistoryLine.c_str(), TimeOfDay(e.start).c_str(), e.dose));
    Show(Control::MinuteHistoryBox, minuteHistory_);
    // The result goes below the minute lines already in the list, so the block's last
    // OnMinuteClosed has to come before this event.
    minuteList_.Append(FormatText(texts_.minuteBlockResult.c_str(), 5, e.cpm, e.dose));
    Show(Control::MinuteListPanel, minuteList_);
}

void PanelPresenter::OnRunEnded(const RunEnded& e) {
    // Comes before the `recorded` check so that an unrecorded first run also drops old lines, such
    // as those of a summary. The panel itself is left as it is until something is next shown.
    if (e.indexInBlock == 1) runList_.Clear();
    if (!e.recorded) return;
    runList_.Append(FormatText(texts_.runLine.c_str(), e.seconds, e.cpm, e.dose));
    Show(Control::RunListPanel, runList_);
    window_.SetText(Control::FixedCountFrame,
                    FormatText(texts_.fixedCountCaption.c_str(), e.averageDose));
}

void PanelPresenter::OnRunBlockClosed(const RunBlockClosed& e) {
    runList_.Append(texts_.runBlockRule);
    runList_.Append(
        e.recorded ? FormatText(texts_.runBlockResult.c_str(), e.target, e.averageSeconds, e.dose)
                   : FormatText(texts_.scaleOver.c_str(), e.target));
    Show(Control::RunListPanel, runList_);
    // The panel keeps showing the text until it is next set.
    runList_.Clear();
    // An unrecorded block leaves only the scale-over text in the list panel and gets no history
    // line.
    if (!e.recorded) return;
    runHistory_.Append(
        FormatText(texts_.blockHistoryLine.c_str(), TimeOfDay(e.start).c_str(), e.dose));
    Show(Control::RunHistoryBox, runHistory_);
}

// Adds the closing lines to all four panels. Each list gets the average of its unfinished block,
// or just the word line when there is nothing to report; each history gets the unfinished block as
// an ordinary line, if there is one, and then the total average.
void PanelPresenter::OnSummaryWritten(const SummaryWritten& e) {
    const char* word = SummaryWord(e.kind);
    // The minute side goes by the number of minutes, the run side below by its own flag, so one
    // side can have figures while the other shows its empty form.
    if (e.partialMinutes > 0)
        minuteList_.Append(FormatText(texts_.summaryMinuteList.c_str(), word, e.partialMinutes,
                                      e.partialMinuteCpm, e.partialMinuteDose));
    else
        minuteList_.Append(FormatText(texts_.summaryMinuteListEmpty.c_str(), word));
    Show(Control::MinuteListPanel, minuteList_);

    std::string piece;
    if (e.partialMinutes > 0)
        piece = FormatText(texts_.blockHistoryLine.c_str(), TimeOfDay(e.minuteBlockStart).c_str(),
                           e.partialMinuteDose);
    piece += FormatText(texts_.summaryMinuteHistory.c_str(), word, e.totalMinuteDose);
    minuteHistory_.Append(piece);
    Show(Control::MinuteHistoryBox, minuteHistory_);

    if (e.partialRunsReported)
        runList_.Append(FormatText(texts_.summaryRunList.c_str(), word, e.partialRuns,
                                   e.partialRunCpm, e.partialRunDose));
    else
        runList_.Append(FormatText(texts_.summaryRunListEmpty.c_str(), word));
    Show(Control::RunListPanel, runList_);

    // `piece` still holds the minute history text. Since the total is added with +=, that text
    // would slip into the run history whenever no partial runs are reported.
    piece.clear();
    if (e.partialRunsReported)
        piece = FormatText(texts_.blockHistoryLine.c_str(), TimeOfDay(e.runBlockStart).c_str(),
                           e.partialRunDose);
    piece += FormatText(texts_.summaryRunHistory.c_str(), word, e.totalRunDose);
    runHistory_.Append(piece);
    Show(Control::RunHistoryBox, runHistory_);
}

void PanelPresenter::ShowReStarted() {
    window_.SetText(Control::IntervalLine, texts_.intervalAtStart);
    window_.SetText(Control::FixedCountFrame, texts_.fixedCountCaptionAtReStart);
}

void PanelPresenter::ShowStopping() {
    window_.SetEnabled(Control::StartButton, true);
    // Says saved before the outcome is known; ShowStopped changes it if the log turns out not to
    // be saved.
    window_.SetText(Control::LogLabel, texts_.logLabelSaved);
    // Never left greyed by the blink.
    window_.SetEnabled(Control::LogLabel, true);
}

void PanelPresenter::ShowStopped(bool wasMeasuring, bool saved) {
    // Only a measurement can have lost its log, so a stop while idle leaves the label alone.
    if (wasMeasuring && !saved) window_.SetText(Control::LogLabel, texts_.logLabelNotSaved);
    window_.SetEnabled(Control::ReStartButton, false);
    window_.SetEnabled(Control::StopButton, false);
    window_.SetEnabled(Control::StartButton, true);
}

}  // namespace vx
