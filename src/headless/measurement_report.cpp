#include "headless/measurement_report.h"

#include <cstdarg>

#include "engine/pulse_detector.h"
#include "headless/report_output.h"
#include "log/time_text.h"

namespace vx {

namespace {

constexpr int32_t kMinutesPerBlock = 5;
constexpr int32_t kRunsPerBlock = 10;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

std::string MinuteLine(const std::string& time, int32_t number, int32_t count, double dose) {
    return Format("%s minute %d %d cpm %.4f uSv/h\n", time.c_str(), number, count, dose);
}

std::string MinuteBlockLine(const std::string& time, int32_t number, double cpm, double dose) {
    return Format("%s 5min %d %.1f cpm %.4f uSv/h\n", time.c_str(), number, cpm, dose);
}

std::string RunBlockLine(const std::string& time, int32_t number, double seconds, double cpm,
                         double dose) {
    return Format("%s 10runs %d %.3f s %.1f cpm %.4f uSv/h\n", time.c_str(), number, seconds, cpm,
                  dose);
}

std::string SpoiledRunBlockLine(const std::string& time, int32_t number) {
    return Format("%s 10runs %d scale-over\n", time.c_str(), number);
}

std::string TotalsLine(const std::string& time, const MeasurementTotals& t) {
    return Format("%s total %lld counts %lld s %d min %.4f uSv/h %d runs %.4f uSv/h\n",
                  time.c_str(), static_cast<long long>(t.count), static_cast<long long>(t.seconds),
                  t.minutes, t.minuteDose, t.runs, t.runDose);
}

MeasurementTotals CurrentTotals(const Meter& m) {
    const MeasurementState& st = m.state;
    const double factor = m.settings.conversionFactor;
    MeasurementTotals t;
    t.count = st.totalCount;
    t.seconds = TruncToInt(ElapsedMs(m.clock->NowMs(), st.measurementStartTime) * 0.001);
    t.minutes = st.minutesTotal;
    if (st.minutesTotal > 0)
        t.minuteDose = static_cast<double>(st.minuteCountSum) / (factor * st.minutesTotal);
    t.runs = st.runsTotal;
    if (st.runsTotal > 0)
        t.runDose = m.settings.fixedCountTarget / (st.runSecondsSum / st.runsTotal) * 60 / factor;
    return t;
}

void MeasurementReport::Begin() {
    const MeasurementState& st = meter_.state;
    minutesSeen_ = st.minutesTotal;
    runIndexSeen_ = st.runIndex;
    runsTotalSeen_ = st.runsTotal;
    blockSpoiled_ = st.scaleOver;
    runBlocks_ = 0;
}

void MeasurementReport::Observe() {
    const MeasurementState& st = meter_.state;
    if (!st.measuring) return;
    const CounterSettings& s = meter_.settings;
    const double factor = s.conversionFactor;

    if (st.minutesTotal != minutesSeen_) {
        const std::string time = TimeNow();
        // Several at once only when looks were missed; the last five counts are still held.
        for (int32_t n = minutesSeen_ + 1; n <= st.minutesTotal; ++n) {
            const int32_t count = st.minuteCounts[static_cast<size_t>((n - 1) % kMinutesPerBlock)];
            Write(MinuteLine(time, n, count, count / factor));
            if (n % kMinutesPerBlock != 0) continue;
            int32_t sum = 0;
            for (int32_t c : st.minuteCounts) sum += c;
            Write(MinuteBlockLine(time, n / kMinutesPerBlock, sum / 5.0,
                                  sum / (factor * kMinutesPerBlock)));
        }
        minutesSeen_ = st.minutesTotal;
    }

    if (st.runIndex != runIndexSeen_) {
        const int32_t ended = (st.runIndex - runIndexSeen_ + kRunsPerBlock) % kRunsPerBlock;
        const int32_t recorded = st.runsTotal - runsTotalSeen_;
        // A run that ended without being recorded belongs to a spoiled block.
        if (recorded < ended) blockSpoiled_ = true;
        if (runIndexSeen_ + ended >= kRunsPerBlock) {
            ++runBlocks_;
            const std::string time = TimeNow();
            if (blockSpoiled_) {
                Write(SpoiledRunBlockLine(time, runBlocks_));
            } else {
                double sum = 0.0;
                for (double d : st.runDurations) sum += d;
                const double avg = sum * 0.1;
                const double cpm = s.fixedCountTarget / avg * 60;
                Write(RunBlockLine(time, runBlocks_, avg, cpm, cpm / factor));
            }
            blockSpoiled_ = false;
        }
        runIndexSeen_ = st.runIndex;
    }
    runsTotalSeen_ = st.runsTotal;
    if (st.scaleOver) blockSpoiled_ = true;
}

void MeasurementReport::WriteTotals() {
    Write(TotalsLine(TimeNow(), CurrentTotals(meter_)));
}

std::string MeasurementReport::TimeNow() const {
    return TimeText(meter_.clock->Now(), TimeForm::Time);
}

void MeasurementReport::Write(const std::string& line) {
    if (beforeLine) beforeLine();
    // One line a minute at most in a live run: a pipe or a file sees it at once.
    std::string error;
    const bool ok = WriteReportLine(out_, line, &error);
    if (afterLine) afterLine();
    if (ok) return;
    ++linesLost_;
    if (linesLost_ == 1 && onWriteFailed)
        onWriteFailed("the report cannot be written to stdout: " + error);
}

}  // namespace vx
