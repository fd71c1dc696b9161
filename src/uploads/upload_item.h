#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/measurement_events.h"

namespace vx {

// A closed minute as the outbox keeps it: times in UTC seconds, the figures of the data file.
struct UploadMinute {
    int64_t startUtc = 0;
    int64_t endUtc = 0;
    int64_t counts = 0;
    double liveSeconds = 60.0;
    double cpm = 0.0;
    double cpmLow = 0.0;
    double cpmHigh = 0.0;
    std::optional<double> cpmDeadTimeCorrected;
    double usvH = 0.0;
    double usvHLow = 0.0;
    double usvHHigh = 0.0;
    int32_t conversionFactor = 1;
};

enum class EntryKind { Minute = 0, Event = 1 };

// One row of an outbox: a minute, or an event's JSON line (alarm, start, stop, upload).
struct OutboxEntry {
    int64_t id = 0;  // the outbox's own order
    EntryKind kind = EntryKind::Minute;
    UploadMinute minute;    // Minute
    std::string eventJson;  // Event, without its line end
    int64_t timeUtc = 0;    // the minute's end, or the event's time
};

// Consecutive minutes of one service's interval as one reading: the counts summed over their
// live time, the 95 % bounds of that sum.
struct Reading {
    int64_t startUtc = 0;
    int64_t endUtc = 0;
    int64_t counts = 0;
    double liveSeconds = 0.0;
    double cpm = 0.0;
    double cpmLow = 0.0;
    double cpmHigh = 0.0;
    double usvH = 0.0;
    double usvHLow = 0.0;
    double usvHHigh = 0.0;
    double lastMinuteCpm = 0.0;  // the newest minute's own rate
    std::vector<int64_t> ids;    // the outbox rows it stands for
};

// Seconds since 1970 in UTC of a local time that carries its offset.
int64_t UtcSeconds(const LocalTime& t);

// "2026-01-02T03:05:05Z" and "2026-01-02 03:05:05" of UTC seconds.
std::string UtcIsoText(int64_t utcSeconds);
std::string UtcSpaceText(int64_t utcSeconds);

UploadMinute UploadMinuteOf(const MinuteClosed& minute);

// The minutes `first`..`last` (an outbox's order, all of kind Minute) as one reading.
Reading ReadingOf(const std::vector<OutboxEntry>& entries, size_t first, size_t last);

}  // namespace vx
