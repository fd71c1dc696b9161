/*
 * Converts a closed minute into the UTC form that the outbox keeps, and joins several of these
 * into one reading. UploadMinuteOf prepares a single minute; ReadingOf folds a run of stored rows
 * together and carries their ids along, so the reading can be traced back to its rows.
 */
#include "uploads/upload_item.h"

#include <cstdio>

#include "outputs/minute_figures.h"
#include "outputs/poisson_interval.h"

namespace vx {

namespace {

LocalTime UtcOf(int64_t utcSeconds) {
    return AddSeconds(LocalTime{1970, 1, 1, 0, 0, 0, 0}, utcSeconds);
}

}  // namespace

int64_t UtcSeconds(const LocalTime& t) {
    return SecondsSinceEpoch(t);
}

std::string UtcIsoText(int64_t utcSeconds) {
    const LocalTime t = UtcOf(utcSeconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string UtcSpaceText(int64_t utcSeconds) {
    const LocalTime t = UtcOf(utcSeconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

UploadMinute UploadMinuteOf(const MinuteClosed& e) {
    const MinuteFigures f = FiguresOf(e);
    UploadMinute m;
    m.endUtc = UtcSeconds(e.time);
    // A minute is 600 blocks of 0.1 s of sound; its start is that much before its close.
    m.liveSeconds = e.blocks / 10.0;
    // A short minute of 300 blocks has 30 s of live time and starts 30 s before its end.
    m.startUtc = m.endUtc - e.blocks / 10;
    m.counts = e.count;
    m.cpm = f.cpm;
    m.cpmLow = f.cpmLow;
    m.cpmHigh = f.cpmHigh;
    m.cpmDeadTimeCorrected = f.cpmDeadTimeCorrected;
    m.usvH = f.usvH;
    m.usvHLow = f.usvHLow;
    m.usvHHigh = f.usvHHigh;
    // ReadingOf divides by this factor, so zero or less becomes 1.
    m.conversionFactor = e.conversionFactor > 0 ? e.conversionFactor : 1;
    return m;
}

// `first` and `last` are both included and must be valid indices, with `first` not above `last`.
Reading ReadingOf(const std::vector<OutboxEntry>& entries, size_t first, size_t last) {
    Reading r;
    r.startUtc = entries[first].minute.startUtc;
    r.endUtc = entries[last].minute.endUtc;
    for (size_t i = first; i <= last; ++i) {
        r.counts += entries[i].minute.counts;
        r.liveSeconds += entries[i].minute.liveSeconds;
        r.ids.push_back(entries[i].id);
    }
    const UploadMinute& newest = entries[last].minute;
    r.lastMinuteCpm = newest.cpm;
    // A single minute passes on its stored figures instead of having them computed anew.
    if (first == last) {
        r.cpm = newest.cpm;
        r.cpmLow = newest.cpmLow;
        r.cpmHigh = newest.cpmHigh;
        r.usvH = newest.usvH;
        r.usvHLow = newest.usvHLow;
        r.usvHHigh = newest.usvHHigh;
        return r;
    }
    // The bounds are taken on the summed counts and only then scaled, since a Poisson interval
    // holds for counts, not for rates. Counts of 20, 25 and 30 over 180 s give 75 * 60 / 180 = 25
    // cpm.
    const double perMinute = r.liveSeconds > 0 ? 60.0 / r.liveSeconds : 0.0;
    const PoissonInterval bounds = GarwoodInterval(r.counts);
    r.cpm = static_cast<double>(r.counts) * perMinute;
    r.cpmLow = bounds.low * perMinute;
    r.cpmHigh = bounds.high * perMinute;
    const double factor = newest.conversionFactor;
    r.usvH = r.cpm / factor;
    r.usvHLow = r.cpmLow / factor;
    r.usvHHigh = r.cpmHigh / factor;
    return r;
}

}  // namespace vx
