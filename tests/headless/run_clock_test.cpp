#include "headless/run_clock.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <vector>

#include "temp_folder.h"

namespace vx {

namespace {

TEST(HeldClock, HoldsBothReadingsUntilReleased) {
    ManualClock base(5000, LocalTime{2024, 1, 15, 23, 59, 59});
    HeldClock clock(base);
    EXPECT_EQ(clock.NowMs(), 5000u);
    clock.Hold();
    base.Advance(1500);
    EXPECT_EQ(clock.NowMs(), 5000u);
    EXPECT_EQ(clock.Now(), (LocalTime{2024, 1, 15, 23, 59, 59}));
    clock.Release();
    EXPECT_EQ(clock.NowMs(), 6500u);
    EXPECT_EQ(clock.Now(), (LocalTime{2024, 1, 16, 0, 0, 0}));
}

// Feeds `clock` a live stream whose blocks reach the program in bursts: `burst` blocks at a time,
// handed over in drains of `drainBlocks`, a millisecond apart, each burst `lateMs` after its
// last sound ended. The card's clock runs `ppm` fast. Returns each block's reading.
std::vector<uint32_t> DateStream(BlockClock& clock, ManualClock& base, int bursts, int burst,
                                 int drainBlocks, double ppm,
                                 const std::function<uint32_t(int)>& lateMs) {
    std::vector<uint32_t> readings;
    const uint32_t start = base.NowMs();
    uint64_t received = 0;
    for (int b = 0; b < bursts; ++b) {
        const uint64_t end = received + static_cast<uint64_t>(burst);
        const double soundEnd = static_cast<double>(end * kMsPerBlock) * (1.0 - ppm * 1e-6);
        base.SetMs(start + static_cast<uint32_t>(soundEnd) + lateMs(b));
        while (received < end) {
            const uint64_t first = received;
            received = std::min<uint64_t>(end, received + static_cast<uint64_t>(drainBlocks));
            for (uint64_t k = first + 1; k <= received; ++k) {
                clock.DateBlock(k, received);
                readings.push_back(clock.NowMs());
                readings.push_back(clock.NowMs());
            }
            clock.Undate();
            if (received < end) base.Advance(1);
        }
    }
    return readings;
}

TEST(BlockClock, BlocksThatComeInBurstsAreATenthOfASecondApart) {
    // A sound server's bursts of a second, split over two drains, a little late by turns.
    ManualClock base(4'000'000'000u, LocalTime{2024, 1, 15, 10, 0, 0});
    BlockClock clock(base);
    const std::vector<uint32_t> r =
        DateStream(clock, base, 600, 10, 5, 0.0, [](int b) { return 20u + (b % 7) * 9u; });
    ASSERT_EQ(r.size(), 2u * 6000u);
    // The first burst's first drain cannot know that more of it is coming; from the second on
    // every block is a tenth of a second after the one before, within the arrivals' jitter.
    for (size_t i = 20; i + 2 < r.size(); i += 2) {
        ASSERT_EQ(r[i], r[i + 1]) << "one reading for the whole block, at " << i / 2;
        // Right across the millisecond clock's wrap.
        ASSERT_NEAR(static_cast<int32_t>(r[i + 2] - r[i]), 100, 10) << "block " << i / 2 + 1;
    }
    EXPECT_EQ(clock.Now(), base.Now());
}

TEST(BlockClock, FollowsACardsClockAndNeverGoesBack) {
    for (const double ppm : {-500.0, 0.0, 500.0}) {
        ManualClock base(1000, LocalTime{2024, 1, 15, 10, 0, 0});
        BlockClock clock(base);
        // An hour in bursts of half a second, 30 ms late.
        const std::vector<uint32_t> r =
            DateStream(clock, base, 7200, 5, 5, ppm, [](int) { return 30u; });
        for (size_t i = 0; i + 1 < r.size(); ++i)
            ASSERT_LE(static_cast<int32_t>(r[i] - r[i + 1]), 0) << ppm << " ppm, reading " << i;
        // The last block's reading stays within a few tens of ms of its sound's end.
        const uint32_t lastEnd = base.NowMs() - 30;
        EXPECT_NEAR(static_cast<int32_t>(r.back() - lastEnd), 0, 40) << ppm << " ppm";
    }
}

TEST(BlockClock, BetweenBlocksAndAfterAReopenItReadsTheClockItself) {
    ManualClock base(50'000, LocalTime{2024, 1, 15, 10, 0, 0});
    BlockClock clock(base);
    EXPECT_EQ(clock.NowMs(), 50'000u);
    base.Advance(600);
    // Five blocks came at once; the first ended four blocks ago.
    clock.DateBlock(1, 5);
    EXPECT_EQ(clock.NowMs(), 50'200u);
    clock.DateBlock(5, 5);
    EXPECT_EQ(clock.NowMs(), 50'600u);
    clock.Undate();
    base.Advance(50);
    EXPECT_EQ(clock.NowMs(), 50'650u);
    // A stream opened anew starts its count again; the readings still do not go back.
    base.Advance(1000);
    clock.DateBlock(1, 1);
    EXPECT_EQ(clock.NowMs(), 51'650u);
    clock.Undate();
    clock.DateBlock(1, 3);
    EXPECT_EQ(clock.NowMs(), 51'650u);
}

TEST(ReplayClock, RunsOnTheRecordingsOwnTime) {
    // A day of blocks: the milliseconds and the local time follow the sound, not the machine.
    ManualClock clock(kReplayStartMs, LocalTime{2024, 2, 28, 12, 0, 0});
    for (int b = 0; b < 864000; ++b) clock.Advance(kMsPerBlock);
    EXPECT_EQ(ElapsedMs(clock.NowMs(), kReplayStartMs), 86'400'000u);
    EXPECT_EQ(clock.Now(), (LocalTime{2024, 2, 29, 12, 0, 0}));
}

TEST(FileModificationTime, IsTheLocalTimeOfTheFile) {
    const char* savedTz = std::getenv("TZ");
    const std::string saved = savedTz ? savedTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    test::TempFolder folder;
    const std::string path = folder / "rec.wav";
    std::ofstream(path) << "x";
    struct utimbuf times {};
    times.actime = times.modtime = 1705312800;  // 2024-01-15 10:00:00 UTC
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    EXPECT_EQ(FileModificationTime(path), (LocalTime{2024, 1, 15, 10, 0, 0}));
    EXPECT_EQ(FileModificationTime(folder / "missing.wav"), std::nullopt);
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace

}  // namespace vx
