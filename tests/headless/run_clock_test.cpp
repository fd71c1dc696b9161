#include "headless/run_clock.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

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
