#include "capture/gap_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {
namespace {

// A stream delivering `batchMs` of sound every `batchMs`, as a device calls back; `delay` says
// how late (ms) the delivery at a time comes, `lostAt`/`lostMs` drops sound once, `ratePpm` is
// how far the card's clock runs from the steady clock.
struct GapCase {
    std::string name;
    uint32_t startMs = 1'000'000;
    uint32_t seconds = 120;
    uint32_t batchMs = 500;
    std::function<uint32_t(uint32_t)> delay = [](uint32_t) { return 0u; };
    uint32_t lostAtMs = 0;  // 0: nothing lost
    uint32_t lostMs = 0;
    int32_t ratePpm = 0;
    std::vector<uint32_t> gaps = {};  // each gap reported, ms (within 50 ms)
};

class GapWatchCases : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapWatchCases, TellsEachGapOnceAndNoLateDeliveryOrDrift) {
    const GapCase& c = GetParam();
    GapWatch watch;
    std::vector<uint32_t> gaps;
    uint64_t soundMs = 0;
    for (uint32_t t = c.batchMs; t <= c.seconds * 1000; t += c.batchMs) {
        // Sound made by the card's clock in `t` of this one, less what was dropped.
        soundMs = static_cast<uint64_t>(t) * (1'000'000 + c.ratePpm) / 1'000'000;
        if (c.lostMs > 0 && t >= c.lostAtMs) soundMs -= c.lostMs;
        const uint32_t now = c.startMs + t + c.delay(t);
        if (const uint32_t gap = watch.Look(now, soundMs); gap > 0) gaps.push_back(gap);
    }
    ASSERT_EQ(gaps.size(), c.gaps.size()) << (gaps.empty() ? 0 : gaps[0]);
    for (size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], c.gaps[i], 50.0) << i;
}

std::vector<GapCase> Cases() {
    std::vector<GapCase> cases;
    cases.push_back({.name = "SteadyBatches"});
    cases.push_back(
        {.name = "JitteredBy80Ms", .delay = [](uint32_t t) { return (t / 500 * 37) % 81; }});
    // One delivery 900 ms late, the next on time again: nothing was lost.
    cases.push_back(
        {.name = "OneLateDelivery", .delay = [](uint32_t t) { return t == 30'000 ? 900u : 0u; }});
    // A server holding sound back for three deliveries, then handing it over in one go.
    cases.push_back({.name = "HeldBackThenBurst", .delay = [](uint32_t t) {
                         return t >= 30'000 && t < 31'500 ? 31'500 - t : 0;
                     }});
    cases.push_back(
        {.name = "TwentySecondsDropped", .lostAtMs = 40'000, .lostMs = 20'000, .gaps = {20'000}});
    cases.push_back({.name = "TwoBlocksDropped", .lostAtMs = 40'000, .lostMs = 200, .gaps = {200}});
    // The program stopped for 20 s; the server kept it all and hands it over at once.
    cases.push_back({.name = "StoppedButNothingLost", .delay = [](uint32_t t) {
                         return t >= 40'000 && t < 60'000 ? 60'000 - t : 0;
                     }});
    cases.push_back({.name = "CardSlowBy500ppmForAnHour", .seconds = 3600, .ratePpm = -500});
    cases.push_back({.name = "CardFastBy500ppmForAnHour", .seconds = 3600, .ratePpm = 500});
    cases.push_back({.name = "AcrossTheClockWrap",
                     .startMs = 0xFFFFFFFFu - 30'000u,
                     .lostAtMs = 40'000,
                     .lostMs = 5'000,
                     .gaps = {5'000}});
    cases.push_back({.name = "BlockAtATime",
                     .batchMs = 100,
                     .lostAtMs = 40'000,
                     .lostMs = 3'000,
                     .gaps = {3'000}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, GapWatchCases, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return p.param.name; });

TEST(GapWatch, AReopenedStreamIsAnchoredAnew) {
    GapWatch watch;
    EXPECT_EQ(watch.Look(1000, 0), 0u);
    EXPECT_EQ(watch.Look(1500, 500), 0u);
    watch.Reset();
    // 30 s later a new stream starts from nothing: no gap of its own.
    for (uint32_t t = 0; t <= 5000; t += 500) EXPECT_EQ(watch.Look(31'500 + t, t), 0u) << t;
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(GapWatch, ALatencyThatGrowsWithinTheBufferIsNoGapButMoreIs) {
    for (const uint32_t lost : {400u, 2500u}) {
        GapWatch watch;
        watch.Reset(1000);  // the stream's buffer holds a second
        std::vector<uint32_t> gaps;
        for (uint32_t t = 500; t <= 60'000; t += 500) {
            const uint64_t sound = t - (t >= 20'000 ? lost : 0);
            if (const uint32_t gap = watch.Look(5000 + t, sound); gap > 0) gaps.push_back(gap);
        }
        ASSERT_EQ(gaps.size(), lost > 1000 ? 1u : 0u) << lost;
        if (!gaps.empty()) {
            EXPECT_NEAR(gaps[0], lost, 50.0);
        }
    }
}

}  // namespace
}  // namespace vx
