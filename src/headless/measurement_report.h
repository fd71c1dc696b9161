#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "present/meter.h"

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

// The summary's totals of the running measurement, as a Stop now would report them.
MeasurementTotals CurrentTotals(const Meter& meter);

// Watches the measurement state of one measurement from Start and prints a line for every
// minute, 5-minute block and block of ten runs that closed since the last look. Between two
// looks at most one minute and one run may end (a run lasts more than 200 ms of the clock):
// look after every block.
class MeasurementReport {
  public:
    MeasurementReport(const Meter& meter, std::FILE* out) : meter_(meter), out_(out) {}

    // Called around a line, so a progress bar on the same terminal can step aside.
    std::function<void()> beforeLine;
    std::function<void()> afterLine;

    // Takes the state right after Start as the starting point.
    void Begin();
    void Observe();
    // The totals line, right before Stop.
    void WriteTotals();

    int32_t minutesSeen() const { return minutesSeen_; }
    int32_t runBlocksSeen() const { return runBlocks_; }

  private:
    void Write(const std::string& line);
    std::string TimeNow() const;

    const Meter& meter_;
    std::FILE* out_;
    int32_t minutesSeen_ = 0;
    int32_t runIndexSeen_ = 0;
    int32_t runsTotalSeen_ = 0;
    bool blockSpoiled_ = false;
    int32_t runBlocks_ = 0;
};

}  // namespace vx
