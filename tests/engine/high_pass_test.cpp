// The hum filter: what it takes out, what it leaves of a click, and that blocks do not show in
// what it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/high_pass.h"
#include "engine/sample_history.h"

namespace vx {
namespace {

// `seconds` of the same samples on both channels, `at(i)` for frame i.
template <typename At>
std::vector<uint8_t> StereoOf(int64_t frames, At at) {
    std::vector<uint8_t> bytes(static_cast<size_t>(frames * kBlockAlign));
    for (int64_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(at(i)));
        WriteSample(bytes.data() + i * kBlockAlign, v);
        WriteSample(bytes.data() + i * kBlockAlign + 2, v);
    }
    return bytes;
}

std::vector<uint8_t> Filtered(std::vector<uint8_t> bytes, int32_t hz) {
    HighPassState state;
    HighPassSamples(bytes.data(), static_cast<int32_t>(bytes.size() / 2), 0, hz, state);
    return bytes;
}

// The largest excursion of channel `channel` from frame `from` on.
int32_t Largest(const std::vector<uint8_t>& bytes, int64_t from, int channel) {
    int32_t largest = 0;
    for (size_t at = static_cast<size_t>(from * kBlockAlign) + 2 * channel; at < bytes.size();
         at += kBlockAlign)
        largest = std::max(largest, std::abs(static_cast<int32_t>(ReadSample(&bytes[at]))));
    return largest;
}

TEST(HighPass, TakesTheHumOutAndLeavesTheClicksBand) {
    struct Case {
        int32_t corner;
        double toneHz;
        double lowestDb;  // the tone's change after the filter, within these two
        double highestDb;
    };
    const Case cases[] = {
        {200, 50.0, -99.0, -22.0}, {200, 60.0, -99.0, -19.0}, {100, 50.0, -99.0, -11.0},
        {400, 60.0, -99.0, -30.0}, {200, 150.0, -8.0, -4.0},  {200, 1000.0, -0.2, 0.2},
        {200, 2300.0, -0.2, 0.2},  {1000, 4000.0, -0.3, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.corner << " Hz, a tone at " << c.toneHz);
        constexpr double kAmplitude = 10000.0;
        const auto tone = StereoOf(2 * kSampleRate, [&](int64_t i) {
            return kAmplitude * std::sin(2.0 * std::numbers::pi * c.toneHz *
                                         static_cast<double>(i) / kSampleRate);
        });
        const auto out = Filtered(tone, c.corner);
        // Once the filter has settled: the second second.
        for (int channel : {0, 1}) {
            const double db = 20.0 * std::log10(Largest(out, kSampleRate, channel) /
                                                static_cast<double>(Largest(tone, 0, channel)));
            EXPECT_GE(db, c.lowestDb);
            EXPECT_LE(db, c.highestDb);
        }
    }
}

TEST(HighPass, AClickKeepsItsHeight) {
    struct Case {
        const char* name;
        double (*shape)(double seconds);
    };
    const Case cases[] = {
        {"a speaker's burst",
         [](double s) {
             return std::exp(-s / 0.0015) * std::sin(2.0 * std::numbers::pi * 2300.0 * s);
         }},
        {"a short pulse", [](double s) { return std::exp(-s / 0.0003); }},
        {"a long pulse", [](double s) { return std::exp(-s / 0.001); }},
    };
    constexpr double kHeight = 6000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A click every 50 ms on a 50 Hz hum as tall as the clicks.
        const auto click = [&](int64_t i) {
            const int64_t k = i % (kSampleRate / 20);
            return k < 60 ? kHeight * c.shape(static_cast<double>(k) / kSampleRate) : 0.0;
        };
        const auto clicks = StereoOf(kSampleRate, click);
        const auto hummed = StereoOf(kSampleRate, [&](int64_t i) {
            return click(i) + kHeight * std::sin(2.0 * std::numbers::pi * 50.0 *
                                                 static_cast<double>(i) / kSampleRate);
        });
        const double plain = Largest(clicks, 0, 0);
        const double kept = Largest(Filtered(hummed, 200), kSampleRate / 2, 0);
        // The hum twice as tall at the crests: without the filter a click there reaches 2x.
        EXPECT_GE(kept, 0.88 * plain);
        EXPECT_LE(kept, 1.12 * plain);
    }
}

TEST(HighPass, BlocksFilterAsOnePiece) {
    // A stream whose samples differ channel by channel, so a channel mixed up shows.
    const auto stream = StereoOf(3 * kSampleRate, [](int64_t i) {
        return 9000.0 * std::sin(0.031 * static_cast<double>(i)) + static_cast<double>(i % 97);
    });
    std::vector<uint8_t> right = stream;
    for (size_t at = 2; at < right.size(); at += kBlockAlign)
        WriteSample(&right[at], static_cast<int16_t>(-ReadSample(&right[at]) / 2));
    const std::vector<uint8_t> whole = Filtered(right, 200);
    // 4410 bytes is an odd count of samples: every other block begins on a right-hand one.
    for (const int32_t blockBytes : {kBlockBytes, 4408, 1002, 6}) {
        SCOPED_TRACE(blockBytes);
        CounterSettings s;
        s.highPassHz = 200;
        SampleHistory h;
        std::vector<uint8_t> inBlocks;
        for (size_t at = 0; at < right.size(); at += static_cast<size_t>(blockBytes)) {
            CaptureBlock b;
            const size_t n = std::min(right.size() - at, static_cast<size_t>(blockBytes));
            std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(at), n, b.bytes.begin());
            b.byteCount = static_cast<int32_t>(n);
            ConditionBlock(b, h, s);
            inBlocks.insert(inBlocks.end(), b.bytes.begin(),
                            b.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        }
        EXPECT_EQ(inBlocks, whole);
    }
}

TEST(HighPass, GoesBeforeTheOffsetAndThePolarity) {
    const auto stream = StereoOf(kBlockBytes / kBlockAlign, [](int64_t i) {
        return 5000.0 * std::sin(0.7 * static_cast<double>(i)) + 3000.0;
    });
    const std::vector<uint8_t> filtered = Filtered(stream, 150);
    CounterSettings s;
    s.highPassHz = 150;
    s.dcOffset = 250;
    s.polarityInverted = 1;
    CaptureBlock b;
    std::copy(stream.begin(), stream.end(), b.bytes.begin());
    b.byteCount = kBlockBytes;
    SampleHistory h;
    ConditionBlock(b, h, s);
    // The conditioned samples: the offset and the inversion of the filtered ones.
    for (int32_t i = 0; i < kBlockBytes / kBlockAlign * 2; ++i)
        ASSERT_EQ(ReadSample(&b.bytes[2 * i]),
                  ConditionedSample(ReadSample(&filtered[2 * i]), 250, true))
            << i;
}

TEST(HighPass, OffLeavesTheSamplesAsTheyCame) {
    const auto stream = StereoOf(kBlockBytes / kBlockAlign, [](int64_t i) {
        return 7000.0 * std::sin(0.01 * static_cast<double>(i));
    });
    CounterSettings s;
    CaptureBlock b;
    std::copy(stream.begin(), stream.end(), b.bytes.begin());
    b.byteCount = kBlockBytes;
    SampleHistory h;
    ConditionBlock(b, h, s);
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), b.bytes.begin()));
    EXPECT_EQ(h.highPass.channels[0].s1, 0.0);
}

}  // namespace
}  // namespace vx
