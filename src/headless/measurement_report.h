#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/measurement_events.h"

namespace vx {

// What a headless run prints on stdout, one line per event, fields separated by blanks:
//
//   HH:MM:SS minute N COUNT cpm DOSE uSv/h
//   HH:MM:SS 5min N CPM cpm DOSE uSv/h
//   HH:MM:SS 10runs N SECONDS s CPM cpm DOSE uSv/h
//   HH:MM:SS 10runs N scale-over
//   HH:MM:SS total COUNT counts SECONDS s MINUTES min DOSE uSv/h RUNS runs DOSE uSv/h
//
// N counts from 1 since Start (minutes, 5-minute blocks, blocks of ten runs); the time is the
// local time of the event. "total" is the Stop summary's: the pulses and whole seconds since
// Start, then the per-minute and the fixed-count average over the whole measurement.
std::string MinuteLine(const std::string& time, int32_t number, int32_t count, double dose);
std::string MinuteBlockLine(const std::string& time, int32_t number, double cpm, double dose);
std::string RunBlockLine(const std::string& time, int32_t number, double seconds, double cpm,
                         double dose);
std::string SpoiledRunBlockLine(const std::string& time, int32_t number);

struct MeasurementTotals {
    int64_t count = 0;
    int64_t seconds = 0;
    int32_t minutes = 0;
    double minuteDose = 0.0;
    int32_t runs = 0;
    double runDose = 0.0;
};
std::string TotalsLine(const std::string& time, const MeasurementTotals& totals);

// The Stop summary's totals.
MeasurementTotals TotalsOf(const SummaryWritten& summary);

// Prints a line for every minute, 5-minute block and block of ten runs of the measurement as it
// closes, and the totals of the Stop summary: a listener of the measurement's events.
class MeasurementReport final : public MeasurementListener {
  public:
    explicit MeasurementReport(std::FILE* out) : out_(out) {}

    // Called around a line, so a progress bar on the same terminal can step aside.
    std::function<void()> beforeLine;
    std::function<void()> afterLine;
    // Told once, at the first line that could not be written.
    std::function<void(const std::string&)> onWriteFailed;

    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnMinuteBlockClosed(const MinuteBlockClosed& e) override;
    void OnRunBlockClosed(const RunBlockClosed& e) override;
    void OnSummaryWritten(const SummaryWritten& e) override;

    // A line of another listener into the same report (the two tubes').
    void Write(const std::string& line);

    int32_t minutesSeen() const { return minutesSeen_; }
    int32_t runBlocksSeen() const { return runBlocks_; }
    // Lines that did not reach the output.
    int32_t linesLost() const { return linesLost_; }

  private:
    std::FILE* out_;
    int32_t minutesSeen_ = 0;
    int32_t runBlocks_ = 0;
    int32_t linesLost_ = 0;
};

}  // namespace vx
