/*
 * Checks how a captured block is conditioned and stored in the sample history. ConditionBlock
 * changes the block in place, then moves the history bytes from n to 3n down to 0 and puts the
 * block at 2n, where n is the block's own length. Equal blocks therefore lie in order of age with
 * the newest last, and the result depends on the order of the calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/sample_history.h"
#include "support/signals.h"

namespace vx {
namespace {

// Fills the whole 16-bit samples with `level`. An odd length leaves one byte over, which gets 0x5A
// so that a test can recognise it; a length of 0 writes nothing.
CaptureBlock BlockOf(int32_t bytes, int16_t level) {
    CaptureBlock b;
    for (int32_t i = 0; i + 1 < bytes; i += 2) WriteSample(&b.bytes[i], level);
    if (bytes % 2) b.bytes[bytes - 1] = 0x5A;
    b.byteCount = bytes;
    return b;
}

int16_t HistorySample(const SampleHistory& h, int32_t offset) {
    return ReadSample(h.storage.data() + offset);
}

struct ConditionCase {
    int16_t sample;
    int16_t offset;
    int32_t inverted;
    int16_t expected;
};

class ConditionValues : public ::testing::TestWithParam<ConditionCase> {};

// The sum wraps at 16 bits before the sign is changed: 1000 + 100 gives -1100, and 32767 + 1 gives
// -32768. Inverting -32768 leaves it as it is, since 32768 does not fit.
TEST_P(ConditionValues, OffsetWrapsThenInverts) {
    const auto c = GetParam();
    CounterSettings s;
    s.dcOffset = c.offset;
    s.polarityInverted = c.inverted;
    CaptureBlock b = BlockOf(8, c.sample);
    SampleHistory h;
    ConditionBlock(b, h, s);
    EXPECT_EQ(ReadSample(&b.bytes[0]), c.expected);
    EXPECT_EQ(HistorySample(h, 16), c.expected);  // newest block at 2n
    EXPECT_EQ(HistorySample(h, 18), c.expected);  // right channel alike
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConditionValues,
    ::testing::Values(ConditionCase{1234, 0, 0, 1234}, ConditionCase{1000, 100, 1, -1100},
                      ConditionCase{-32768, 0, 1, -32768}, ConditionCase{32767, 1, 0, -32768},
                      ConditionCase{-32768, -1, 0, 32767}, ConditionCase{-5, 0, 1, 5},
                      ConditionCase{100, -100, 1, 0}));

TEST(ConditionBlock, ThreeBlocksLayOutOlderScannedNewest) {
    CounterSettings s;
    SampleHistory h;
    for (int16_t level : {int16_t{11}, int16_t{22}, int16_t{33}}) {
        CaptureBlock b = BlockOf(kBlockBytes, level);
        ConditionBlock(b, h, s);
    }
    EXPECT_EQ(HistorySample(h, 0), 11);
    EXPECT_EQ(HistorySample(h, 4408), 11);
    EXPECT_EQ(HistorySample(h, 4410), 22);
    EXPECT_EQ(HistorySample(h, 8818), 22);
    EXPECT_EQ(HistorySample(h, 8820), 33);
    EXPECT_EQ(HistorySample(h, 13228), 33);
    EXPECT_EQ(HistorySample(h, 13230), 0);  // slack untouched
}

// 4410 bytes are 1102 frames of 4 bytes and 2 bytes more. The offset goes to whole frames, so the
// last sample keeps 100 while the others become 110.
TEST(ConditionBlock, TrailingHalfFrameIsStoredUnconditioned) {
    CounterSettings s;
    s.dcOffset = 10;
    SampleHistory h;
    CaptureBlock b = BlockOf(kBlockBytes, 100);
    ConditionBlock(b, h, s);
    EXPECT_EQ(HistorySample(h, 2 * kBlockBytes + 4404), 110);  // last left sample of frame 1101
    EXPECT_EQ(HistorySample(h, 2 * kBlockBytes + 4406), 110);
    EXPECT_EQ(HistorySample(h, 2 * kBlockBytes + 4408), 100);  // the half frame
}

// 4409 bytes are 1102 frames and a single byte, which must be copied along although it is not a
// whole sample.
TEST(ConditionBlock, OddBlockKeepsItsLastByte) {
    CounterSettings s;
    s.dcOffset = 10;
    SampleHistory h;
    CaptureBlock b = BlockOf(4409, 100);
    ConditionBlock(b, h, s);
    EXPECT_EQ(HistorySample(h, 2 * 4409 + 4404), 110);
    EXPECT_EQ(HistorySample(h, 2 * 4409 + 4406), 110);
    EXPECT_EQ(h.storage[2 * 4409 + 4408], 0x5A);
}

// The first block lies at 8820, so the bytes that the short one moves down are still zero.
TEST(ConditionBlock, ShortBlockShiftsByItsOwnLength) {
    CounterSettings s;
    SampleHistory h;
    CaptureBlock full = BlockOf(kBlockBytes, 7);
    ConditionBlock(full, h, s);
    CaptureBlock shortBlock = BlockOf(400, 9);
    ConditionBlock(shortBlock, h, s);
    // The 800 bytes at offset 400 moved to 0, then the short block went to 800.
    EXPECT_EQ(HistorySample(h, 0), 0);
    EXPECT_EQ(HistorySample(h, 798), 0);
    EXPECT_EQ(HistorySample(h, 800), 9);
    EXPECT_EQ(HistorySample(h, 1198), 9);
    EXPECT_EQ(HistorySample(h, 1200), 0);
    EXPECT_EQ(HistorySample(h, 2 * kBlockBytes), 7);  // beyond 3n keeps what it held
}

TEST(ConditionBlock, EmptyBlockLeavesHistoryAsItWas) {
    CounterSettings s;
    // With inversion on, a pass over the stored samples would turn 7 into -7 and fail the
    // comparison.
    s.polarityInverted = 1;
    SampleHistory h;
    CaptureBlock full = BlockOf(kBlockBytes, 7);
    ConditionBlock(full, h, s);
    const SampleHistory before = h;
    CaptureBlock empty = BlockOf(0, 0);
    ConditionBlock(empty, h, s);
    EXPECT_EQ(std::memcmp(before.storage.data(), h.storage.data(), kHistoryBytes), 0);
}

}  // namespace
}  // namespace vx
