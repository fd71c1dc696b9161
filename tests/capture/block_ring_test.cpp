/*
 * Checks the byte ring between a capture producer and the draining consumer, with an eventfd as
 * the wake-up signal. The producer pushes chunks of any length and the consumer takes whole blocks
 * with `Front` and then `Consume`. What does not fit is counted as lost rather than overwriting
 * older sound, so received plus lost bytes must equal the bytes sent. The single-threaded tests
 * pin down wake-ups, limits and order; the last one runs both sides at once.
 */
#include "capture/block_ring.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <random>
#include <thread>
#include <vector>

namespace vx {
namespace {

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

class Ring : public ::testing::Test {
  protected:
    // The fixture owns the descriptor and the ring only borrows it. Nonblocking mode makes a read
    // of a zero counter fail at once instead of hanging.
    Ring() : fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Ring() override { ::close(fd); }
    int fd;
};

TEST_F(Ring, WakesOnlyWhenAWholeBlockIsReady) {
    BlockRing ring(4, fd);
    const std::vector<uint8_t> part(4000, 1);
    ASSERT_EQ(ring.Push(part), part.size());
    EXPECT_FALSE(Readable(fd));
    ASSERT_EQ(ring.Push({part.data(), 412}), 412u);
    EXPECT_TRUE(Readable(fd));
    ring.ClearWake();
    EXPECT_FALSE(Readable(fd));
    // Clearing the wake-up takes no data out: all 4000 + 412 = 4412 bytes still wait.
    EXPECT_EQ(ring.Readable(), 4412u);
}

TEST_F(Ring, FullRingTakesWholeFramesAndCountsTheRest) {
    BlockRing ring(1, fd);
    std::vector<uint8_t> bytes(4408, 7);
    EXPECT_EQ(ring.Push(bytes), 4408u);
    // Two bytes are free, not a whole frame: nothing goes in.
    EXPECT_EQ(ring.Push({bytes.data(), 8}), 0u);
    EXPECT_EQ(ring.BytesLost(), 8u);
    ring.Consume(kBlockBytes - 2);  // as if a block had been taken
    EXPECT_EQ(ring.Push({bytes.data(), 4400}), 4400u);
    // Ten bytes are free: all of twelve do not fit, and a try loses nothing.
    EXPECT_FALSE(ring.TryPushAll({bytes.data(), 12}));
    // `TryPushAll` asks only for room, not for whole frames: 10 bytes go in although a frame has
    // 4.
    EXPECT_TRUE(ring.TryPushAll({bytes.data(), 10}));
    EXPECT_EQ(ring.BytesLost(), 8u);
    ring.CountInputOverflow();
    EXPECT_EQ(ring.InputOverflows(), 1u);
    ring.Reset();
    EXPECT_EQ(ring.Readable(), 0u);
    EXPECT_EQ(ring.BytesLost(), 0u);
    EXPECT_EQ(ring.InputOverflows(), 0u);
}

TEST_F(Ring, BlocksComeOutInOrderAcrossTheWrap) {
    BlockRing ring(2, fd);
    uint8_t next = 0, expect = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> chunk(1000 + 4 * (round % 7));
        for (uint8_t& b : chunk) b = next++;
        // Fewer than 4410 bytes are left from the round before and a chunk has at most 1024, so
        // the two-block ring always has room and every push must be taken whole.
        ASSERT_EQ(ring.Push(chunk), chunk.size());
        while (ring.Readable() >= kBlockBytes) {
            const auto block = ring.Front(kBlockBytes);
            ASSERT_EQ(block.size(), static_cast<size_t>(kBlockBytes));
            for (uint8_t b : block) ASSERT_EQ(b, expect++);
            ring.Consume(kBlockBytes);
        }
    }
}

// A real producer thread against a real consumer: every frame comes out once, in order, or is
// counted as lost; no wake-up goes missing.
TEST_F(Ring, ProducerThreadAndConsumerAgree) {
    BlockRing ring(3, fd);
    constexpr uint32_t kFrames = 600'000;
    std::thread producer([&] {
        std::mt19937 random(5);
        std::vector<uint8_t> chunk;
        uint32_t frame = 0;
        while (frame < kFrames) {
            const uint32_t n =
                std::min<uint32_t>(kFrames - frame, static_cast<uint32_t>(16 + random() % 600));
            chunk.resize(n * 4);
            // Each frame carries its own index, low byte first, so the consumer can tell exactly
            // which frames are missing.
            for (uint32_t i = 0; i < n; ++i, ++frame) {
                for (int k = 0; k < 4; ++k)
                    chunk[i * 4 + k] = static_cast<uint8_t>(frame >> (8 * k));
            }
            ring.Push(chunk);
            if (random() % 8 == 0) std::this_thread::yield();
        }
    });
    std::vector<uint8_t> received;
    const uint64_t totalBytes = uint64_t{kFrames} * 4;
    // Goes on while at least a whole block is unaccounted for. A smaller remainder never raises a
    // wake-up, so waiting for it would only time out; it is collected after the join.
    while (received.size() + ring.BytesLost() + kBlockBytes <= totalBytes) {
        pollfd p{fd, POLLIN, 0};
        const bool woke = ::poll(&p, 1, 2000) == 1;
        // Clear first, drain second: a block arriving after the clear raises a new wake-up, while
        // clearing after the drain could wipe out the signal of a block not yet seen.
        ring.ClearWake();
        if (!woke) {
            ASSERT_LT(ring.Readable(), static_cast<size_t>(kBlockBytes)) << "a wake-up was lost";
        }
        while (ring.Readable() >= kBlockBytes) {
            const auto block = ring.Front(kBlockBytes);
            received.insert(received.end(), block.begin(), block.end());
            ring.Consume(kBlockBytes);
        }
    }
    producer.join();
    const size_t rest = ring.Readable();
    received.insert(received.end(), ring.Front(rest).begin(), ring.Front(rest).end());
    EXPECT_EQ(received.size() + ring.BytesLost(), totalBytes);
    ASSERT_EQ(received.size() % 4, 0u);
    int64_t previous = -1;
    uint64_t missing = 0;
    for (size_t i = 0; i < received.size(); i += 4) {
        const uint32_t frame = received[i] | received[i + 1] << 8 | received[i + 2] << 16 |
                               static_cast<uint32_t>(received[i + 3]) << 24;
        ASSERT_GT(static_cast<int64_t>(frame), previous);
        // Counts the indices skipped: after frame 1, frame 5 adds 5 - 1 - 1 = 3. Starting
        // `previous` at -1 makes a lost frame 0 count too.
        missing += static_cast<uint64_t>(frame - previous - 1);
        previous = frame;
    }
    missing += kFrames - 1 - static_cast<uint64_t>(previous);
    EXPECT_EQ(missing * 4, ring.BytesLost());
}

}  // namespace
}  // namespace vx
