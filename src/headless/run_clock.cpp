/*
 * Supplies the engine's time for live sound and for replays. For live sound, DateBlock fixes the
 * reading for one block until Undate; in a replay only Advance moves the time.
 */
#include "headless/run_clock.h"

#include <sys/stat.h>

#include <ctime>

namespace vx {

uint32_t BlockClock::Forward(uint32_t ms) {
    // Compared as a signed difference, so a wrap counts as forward; an earlier reading is replaced
    // by the last one.
    if (given_ && static_cast<int32_t>(ms - lastMs_) < 0) ms = lastMs_;
    given_ = true;
    lastMs_ = ms;
    return ms;
}

uint32_t BlockClock::NowMs() {
    return Forward(dated_ ? blockMs_ : base_.NowMs());
}

void BlockClock::DateBlock(uint64_t block, uint64_t received) {
    const uint32_t now = base_.NowMs();
    if (block < lastBlock_) anchored_ = false;
    lastBlock_ = block;
    // Unsigned arithmetic throughout: right across the wrap of the millisecond clock.
    const uint32_t latest = now - static_cast<uint32_t>(received * kMsPerBlock);
    // At 10000 ms with 3 blocks received the start is 9700, so blocks 1, 2 and 3 end at 9800, 9900
    // and 10000.
    if (!anchored_) {
        startMs_ = latest;
        sinceLookMs_ = 0;
        anchored_ = true;
    } else {
        sinceLookMs_ += now - lookMs_;
        const uint32_t later = startMs_ + sinceLookMs_ / 1000;
        // The rest is carried over: 2500 ms allow 2 ms now and leave 500.
        sinceLookMs_ %= 1000;
        startMs_ = static_cast<int32_t>(latest - later) < 0 ? latest : later;
    }
    lookMs_ = now;
    blockMs_ = startMs_ + static_cast<uint32_t>(block * kMsPerBlock);
    dated_ = true;
}

LocalTime ReplayClock::Now() {
    // elapsedMs_ has 64 bits, so the local time goes on correctly after ms_ wraps.
    const int64_t at = startSeconds_ + static_cast<int64_t>(elapsedMs_ / 1000);
    // Beyond what the C library can convert: the start's offset carried on.
    if (const std::optional<LocalTime> local = LocalTimeAt(at)) return *local;
    return AddSeconds(LocalTime{1970, 1, 1, 0, 0, 0, 0}, at);
}

LocalTime WithLocalOffset(LocalTime t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Lets the C library decide whether summer time applies.
    tm.tm_isdst = -1;
    if (std::mktime(&tm) != static_cast<std::time_t>(-1))
        t.utcOffsetSeconds = static_cast<int>(tm.tm_gmtoff);
    return t;
}

std::optional<LocalTime> FileModificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return LocalTimeAt(static_cast<int64_t>(st.st_mtime));
}

}  // namespace vx
