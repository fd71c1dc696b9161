/*
 * Checks how one captured block travels through `OnBlockFilled` into the meter's block, history,
 * counters and window text, along with the messages for a failed open and for lost samples. The
 * fixture builds synthetic blocks and the tests feed them in by hand, without opening a device.
 * The order inside one call matters most: copy, hand the buffer back, then count, condition and
 * detect. Detection runs one block behind, so a click reaches the total only when the following
 * block arrives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "capture/capture_device.h"
#include "support/meter_fixture.h"
#include "support/signals.h"

namespace vx {
namespace {

TEST(OpenFailure, MessageText) {
    EXPECT_EQ(OpenFailureMessage(), "Fail to open Wave In device. (400)");
}

struct LostCase {
    CaptureStats stats;
    const char* text;
};

class LostText : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostText, SaysWhatWasLost) {
    EXPECT_EQ(LostSamplesText(GetParam().stats), GetParam().text);
}

// The block count stands on its own and is not worked out from the bytes: 9000 bytes go with 3
// blocks, 8 bytes with 1. Each number picks its own singular or plural.
INSTANTIATE_TEST_SUITE_P(
    Table, LostText,
    ::testing::Values(LostCase{{}, ""}, LostCase{{5, 0, 0, 0}, ""},
                      LostCase{{0, 4410, 1, 0}, "Samples lost: 4410 bytes (1 block)"},
                      LostCase{{0, 9000, 3, 0}, "Samples lost: 9000 bytes (3 blocks)"},
                      LostCase{{0, 0, 0, 1}, "Samples lost, input overflow 1 time"},
                      LostCase{{0, 8, 1, 2},
                               "Samples lost: 8 bytes (1 block), input overflow 2 times"}));

class BlockFilled : public test::MeterTest {
  protected:
    // A block of `level` everywhere, with a click of 3 frames at frame 500.
    static std::vector<uint8_t> BlockBytes(int16_t level, int16_t click) {
        // 1103 frames of 4 bytes give 4412 bytes, 2 more than a block of 4410, so the resize below
        // only cuts the tail and never pads with zeros.
        test::SignalBuilder s(1103);
        s.Fill(level).Click(500, 3, click);
        std::vector<uint8_t> bytes = s.Bytes();
        bytes.resize(kBlockBytes);
        return bytes;
    }
};

TEST_F(BlockFilled, CopiesThenHandsBackThenCountsConditionsAndDetects) {
    // A nonzero offset tells a conditioned sample, 10 + 100 = 110, from a raw one of 10.
    meter.settings.dcOffset = 100;
    const std::vector<uint8_t> first = BlockBytes(10, 20000);
    const SampleHistory emptyHistory = meter.history;
    bool handedBack = false;
    const auto handBack = [&] {
        handedBack = true;
        // Copied, not yet counted, conditioned or scanned.
        EXPECT_EQ(meter.block.byteCount, kBlockBytes);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), meter.block.bytes.begin()));
        EXPECT_EQ(meter.state.blocksThisMinute, 0);
        EXPECT_EQ(meter.history.storage, emptyHistory.storage);
        EXPECT_TRUE(scope.calls.empty());
        EXPECT_EQ(window.at(Control::MinuteCountLine).textSets, 0);
    };
    ASSERT_TRUE(OnBlockFilled(meter, first, handBack));
    EXPECT_TRUE(handedBack);
    EXPECT_EQ(meter.state.blocksThisMinute, 1);
    // Conditioned in place and stored as the newest block of the history.
    EXPECT_EQ(ReadSample(&meter.block.bytes[0]), 110);
    // The history spans three blocks with the newest last, so that one starts at byte 2 * 4410 =
    // 8820.
    EXPECT_EQ(ReadSample(&meter.history.storage[2 * kBlockBytes]), 110);
    EXPECT_EQ(window.text(Control::MinuteCountLine), " Count = 0");
    EXPECT_FALSE(scope.calls.empty());

    // The detector scans the middle block: the click counts once the next block is in.
    ASSERT_TRUE(OnBlockFilled(meter, BlockBytes(10, 10), [] {}));
    EXPECT_EQ(meter.state.blocksThisMinute, 2);
    EXPECT_EQ(meter.state.totalCount, 1);
    EXPECT_EQ(window.text(Control::MinuteCountLine), " Count = 1");
}

TEST_F(BlockFilled, ZeroBytesAreHandedBackAndDropped) {
    const std::vector<uint8_t> first = BlockBytes(10, 20000);
    ASSERT_TRUE(OnBlockFilled(meter, first, {}));
    const CaptureBlock before = meter.block;
    const SampleHistory history = meter.history;
    const int sets = window.at(Control::MinuteCountLine).textSets;
    const size_t snapshots = scope.calls.size();

    int handBacks = 0;
    EXPECT_FALSE(
        OnBlockFilled(meter, std::span<const uint8_t>(first.data(), 0), [&] { ++handBacks; }));
    // An empty buffer still has to go back exactly once, although nothing else in the meter or
    // window may change.
    EXPECT_EQ(handBacks, 1);
    EXPECT_EQ(meter.state.blocksThisMinute, 1);
    EXPECT_EQ(meter.block.byteCount, before.byteCount);
    EXPECT_EQ(meter.block.bytes, before.bytes);
    EXPECT_EQ(meter.history.storage, history.storage);
    EXPECT_EQ(window.at(Control::MinuteCountLine).textSets, sets);
    EXPECT_EQ(scope.calls.size(), snapshots);
}

TEST_F(BlockFilled, ShortBlockKeepsItsLengthAndLongOneIsCut) {
    std::vector<uint8_t> bytes(kBlockBytes + 600, 1);
    ASSERT_TRUE(OnBlockFilled(meter, std::span<const uint8_t>(bytes.data(), 2000), {}));
    EXPECT_EQ(meter.block.byteCount, 2000);
    ASSERT_TRUE(OnBlockFilled(meter, bytes, {}));
    EXPECT_EQ(meter.block.byteCount, kBlockBytes);
    // Every input byte is 1, so a copy running one byte too far would show up here as a 1.
    EXPECT_EQ(meter.block.bytes[kBlockBytes], 0);  // the slack stays untouched
}

TEST_F(BlockFilled, PrepareCaptureZeroesBuffersHistoryAndDeadTime) {
    const std::vector<uint8_t> bytes = BlockBytes(300, 20000);
    ASSERT_TRUE(OnBlockFilled(meter, bytes, {}));
    ASSERT_TRUE(OnBlockFilled(meter, bytes, {}));
    // Set by hand to a nonzero value, so that the zero checked below can only come from
    // `PrepareCapture`.
    meter.state.deadCountdown = 17;
    const int32_t counted = meter.state.blocksThisMinute;
    PrepareCapture(meter);
    EXPECT_EQ(meter.block.byteCount, 0);
    EXPECT_EQ(meter.block.bytes, CaptureBlock{}.bytes);
    EXPECT_EQ(meter.history.storage, SampleHistory{}.storage);
    EXPECT_EQ(meter.state.deadCountdown, 0);
    EXPECT_EQ(meter.state.blocksThisMinute, counted);  // the minute goes on
}

}  // namespace
}  // namespace vx
