#pragma once

#include <cstdint>
#include <optional>

namespace vx {

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int utcOffsetSeconds = 0;  // east of UTC; 0 for a clock that does not know its zone

    bool operator==(const LocalTime&) const = default;
};

// The millisecond clock and the local time, injected: live capture uses the steady clock, a
// replay the recording's own position, tests a clock they set.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds as an unsigned 32-bit number that wraps; take differences unsigned.
    virtual uint32_t NowMs() = 0;
    virtual LocalTime Now() = 0;
};

// Steady milliseconds since the process started, and the system's local time.
class SystemClock final : public Clock {
  public:
    uint32_t NowMs() override;
    LocalTime Now() override;
};

// A clock that moves only when told to; the local time advances with the milliseconds.
class ManualClock final : public Clock {
  public:
    ManualClock(uint32_t startMs, LocalTime start) : ms_(startMs), start_(start) {}
    uint32_t NowMs() override { return ms_; }
    LocalTime Now() override;
    void Advance(uint32_t ms) {
        ms_ += ms;
        elapsedMs_ += ms;
    }
    void SetMs(uint32_t ms) {
        elapsedMs_ += static_cast<uint32_t>(ms - ms_);
        ms_ = ms;
    }

  private:
    uint32_t ms_;
    uint64_t elapsedMs_ = 0;
    LocalTime start_;
};

// Elapsed milliseconds from `earlier` to `later`, right across the 49.7-day wrap.
inline uint32_t ElapsedMs(uint32_t later, uint32_t earlier) {
    return later - earlier;
}

// Adds whole seconds to a civil time (proleptic Gregorian calendar).
LocalTime AddSeconds(const LocalTime& t, int64_t seconds);

// The instant of a civil time with its UTC offset, in seconds since 1970-01-01 00:00 UTC.
int64_t SecondsSinceEpoch(const LocalTime& t);

// `secondsSinceEpoch` as this machine's local time, with its zone's UTC offset then; nothing when
// the C library cannot convert it.
std::optional<LocalTime> LocalTimeAt(int64_t secondsSinceEpoch);

}  // namespace vx
