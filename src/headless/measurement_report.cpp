/*
 * Turns the measurement's events into lines of text for one output stream. The free functions only
 * format, each ending its line with a newline, and the On... handlers pick the fields and hand the
 * result to Write. Write brackets the output with the two hooks and keeps count of lines that
 * failed, so a broken output does not stop the events from being handled.
 */
#include "headless/measurement_report.h"

#include "headless/report_output.h"
#include "log/format_text.h"
#include "log/time_text.h"

namespace vx {

namespace {

std::string Hms(const LocalTime& t) {
    return TimeText(t, TimeForm::Time);
}

}  // namespace

// The count of one minute is itself the cpm, hence a whole number: number 3, count 42 and dose
// 0.25 at 12:03:00 give "12:03:00 minute 3 42 cpm 0.2500 uSv/h".
std::string MinuteLine(const std::string& time, int32_t number, int32_t count, double dose) {
    return FormatText("%s minute %d %d cpm %.4f uSv/h\n", time.c_str(), number, count, dose);
}

std::string MinuteBlockLine(const std::string& time, int32_t number, double cpm, double dose) {
    return FormatText("%s 5min %d %.1f cpm %.4f uSv/h\n", time.c_str(), number, cpm, dose);
}

std::string RunBlockLine(const std::string& time, int32_t number, double seconds, double cpm,
                         double dose) {
    return FormatText("%s 10runs %d %.3f s %.1f cpm %.4f uSv/h\n", time.c_str(), number, seconds,
                      cpm, dose);
}

std::string SpoiledRunBlockLine(const std::string& time, int32_t number) {
    return FormatText("%s 10runs %d scale-over\n", time.c_str(), number);
}

std::string TotalsLine(const std::string& time, const MeasurementTotals& t) {
    return FormatText("%s total %lld counts %lld s %d min %.4f uSv/h %d runs %.4f uSv/h\n",
                      time.c_str(), static_cast<long long>(t.count),
                      static_cast<long long>(t.seconds), t.minutes, t.minuteDose, t.runs,
                      t.runDose);
}

MeasurementTotals TotalsOf(const SummaryWritten& e) {
    MeasurementTotals t;
    t.count = e.totalCount;
    t.seconds = e.totalSeconds;
    t.minutes = e.minutesTotal;
    t.minuteDose = e.totalMinuteDose;
    t.runs = e.runsTotal;
    t.runDose = e.totalRunDose;
    return t;
}

void MeasurementReport::OnMinuteClosed(const MinuteClosed& e) {
    // Set before the line is written, so the minute counts as seen even when its line is lost.
    minutesSeen_ = e.number;
    Write(MinuteLine(Hms(e.time), e.number, e.count, e.dose));
}

void MeasurementReport::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    Write(MinuteBlockLine(Hms(e.time), e.number, e.cpm, e.dose));
}

void MeasurementReport::OnRunBlockClosed(const RunBlockClosed& e) {
    // A block that was not recorded moves the number on as well; its line carries no rate or dose.
    runBlocks_ = e.number;
    if (e.recorded)
        Write(RunBlockLine(Hms(e.time), e.number, e.averageSeconds, e.cpm, e.dose));
    else
        Write(SpoiledRunBlockLine(Hms(e.time), e.number));
}

void MeasurementReport::OnSummaryWritten(const SummaryWritten& e) {
    // Other kinds of summary, and a Stop summary with no measurement going, print nothing.
    if (e.kind == SummaryKind::Stop && e.measuring) Write(TotalsLine(Hms(e.time), TotalsOf(e)));
}

void MeasurementReport::Write(const std::string& line) {
    if (beforeLine) beforeLine();
    // One line a minute at most in a live run: a pipe or a file sees it at once.
    std::string error;
    const bool ok = WriteReportLine(out_, line, &error);
    // Runs after a failed write too, so whatever stepped aside comes back before onWriteFailed is
    // told.
    if (afterLine) afterLine();
    if (ok) return;
    ++linesLost_;
    // Later failures only raise the count. A handler set after the first loss is never called.
    if (linesLost_ == 1 && onWriteFailed)
        onWriteFailed("the report cannot be written to stdout: " + error);
}

}  // namespace vx
