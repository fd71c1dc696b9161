/*
 * Runs `CaptureDevice` end to end with the simulator and with sound files written on the spot,
 * leaving real sound cards out. A test opens a device by its index, then drains it into the meter
 * whenever the event descriptor wakes it, and compares counts, block order and timing. The first
 * tests cover the device list and the options read from the environment; the later ones cover
 * pacing, batches, reopening and closing. Since sound arrives in real time, several checks depend
 * on the steady clock.
 */
#include "capture/capture_device.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sndfile.h>

#include <chrono>
#include <thread>
#include <vector>

#include "capture_fixtures.h"
#include "support/meter_fixture.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Without the cards the list is the same on every machine, so the tests can rely on fixed indices.
CaptureOptions NoCards() {
    CaptureOptions o;
    o.listSoundCards = false;
    return o;
}

TEST(DeviceList, SimulatorAfterTheCardsThenTheRecording) {
    CaptureDevice device(NoCards());
    ASSERT_EQ(device.DeviceCount(), 1u);
    EXPECT_EQ(device.SimulatorIndex(), 0);
    EXPECT_EQ(device.KindOf(0), DeviceKind::Simulator);
    EXPECT_EQ(device.DeviceName(0), "Simulated GM tube");
    EXPECT_EQ(device.RecordingIndex(), -1);
    EXPECT_EQ(device.DeviceName(1), "");
    EXPECT_EQ(device.KindOf(1), DeviceKind::None);
    EXPECT_EQ(device.KindOf(-1), DeviceKind::None);

    // Selecting only puts the recording in the list under its file name; the test creates no such
    // file, and nothing is opened here.
    device.SelectRecording("/data/runs/background.wav");
    ASSERT_EQ(device.DeviceCount(), 2u);
    EXPECT_EQ(device.RecordingIndex(), 1);
    EXPECT_EQ(device.KindOf(1), DeviceKind::Recording);
    EXPECT_EQ(device.DeviceName(1), "background.wav");
    device.SelectRecording("");
    EXPECT_EQ(device.DeviceCount(), 1u);
}

TEST(DeviceList, HiddenSimulatorLeavesNoDeviceAtAll) {
    CaptureOptions o = NoCards();
    o.hideSimulator = true;
    CaptureDevice device(o);
    EXPECT_EQ(device.DeviceCount(), 0u);
    EXPECT_EQ(device.SimulatorIndex(), -1);
    EXPECT_FALSE(device.OpenDevice(0));
    EXPECT_FALSE(device.LastOpenError().empty());
    // With the simulator hidden the recording moves up to index 0, so callers must ask for the
    // index instead of assuming 1.
    device.SelectRecording("take.flac");
    EXPECT_EQ(device.RecordingIndex(), 0);
}

// The raw text of the two variables, and what the options must hold after reading them.
struct EnvCase {
    const char* hide;
    const char* cpm;
    bool hidden;
    double expectedCpm;
};

class EnvironmentOptions : public ::testing::TestWithParam<EnvCase> {};

// Only "1" hides the simulator; "0" and "yes" leave it listed. The rate must be a usable number as
// a whole: "2.5" is taken, while "-5", "abc" and "40x" keep the default of 30.
TEST_P(EnvironmentOptions, AreReadAndCheckedWithDefaultsKept) {
    const EnvCase c = GetParam();
    test::ScopedEnv hide("VX_HIDE_SIMULATOR", c.hide);
    test::ScopedEnv cpm("VX_SIM_CPM", c.cpm);
    const CaptureOptions o = CaptureOptionsFromEnvironment();
    EXPECT_EQ(o.hideSimulator, c.hidden);
    EXPECT_DOUBLE_EQ(o.simulatorCpm, c.expectedCpm);
    EXPECT_TRUE(o.listSoundCards);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnvironmentOptions,
    ::testing::Values(EnvCase{"1", "", true, 30.0}, EnvCase{"0", "120", false, 120.0},
                      EnvCase{"", "2.5", false, 2.5}, EnvCase{"yes", "abc", false, 30.0},
                      EnvCase{"1", "-5", true, 30.0}, EnvCase{"1", "40x", true, 30.0}));

class Device : public test::MeterTest {
  protected:
    // A recording of `blocks` blocks of 16-bit stereo, `value` everywhere, with one click of
    // 3 frames in each of the first `clicks` blocks.
    std::string MakeRecording(const std::string& name, int blocks, int16_t value, int clicks) {
        // Multiplies before dividing because a block is 1102.5 frames: 12 blocks give 12 * 4410 /
        // 4 = 13230 frames, where 12 times a rounded 1102 would fall 6 short.
        const int frames = blocks * kBlockBytes / kBlockAlign;
        std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, value);
        for (int k = 0; k < clicks; ++k) {
            // Places the click 300 frames into block `k`, clear of the block's edges: for `k` = 1
            // that is 1102 + 300 = 1402.
            const int at = k * kBlockBytes / kBlockAlign + 300;
            for (int i = 0; i < 3; ++i) {
                samples[static_cast<size_t>(at + i) * 2] = 20000;
                samples[static_cast<size_t>(at + i) * 2 + 1] = 20000;
            }
        }
        const std::string path = folder.File(name);
        test::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 2, samples);
        return path;
    }

    CaptureDevice device{NoCards()};
    test::ScratchFolder folder;
};

TEST_F(Device, RecordingIsPacedAtTenBlocksASecondAndItsEndReportedOnce) {
    // A click in every block, the last one included.
    device.SelectRecording(MakeRecording("paced.wav", 12, 50, 12));
    // `OpenDevice` is not given the meter, so its buffers and history are cleared separately
    // before the first drain.
    PrepareCapture(meter);
    ASSERT_TRUE(device.OpenDevice(device.RecordingIndex())) << device.LastOpenError();
    EXPECT_EQ(device.ConversionNote(), "");
    std::vector<DrainResult> results;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::DrainUntil(
        device, meter, 10s, [&] { return device.RecordingEnded(); }, &results));
    const auto took = std::chrono::steady_clock::now() - start;
    // One more drain to be sure nothing else comes.
    results.push_back(device.Drain(meter));

    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results.front().opened);
    int blocks = 0, opened = 0, ended = 0;
    for (const DrainResult& r : results) {
        // The flags add up as 0 or 1, so the sums show how many drains reported the opening and
        // the end. `ended` is reported once, whereas `RecordingEnded` can be asked at any time.
        blocks += r.blocks;
        opened += r.opened;
        ended += r.ended;
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(blocks, 12);
    // One silent block more lets the detector, a block behind, scan the last one; it is no
    // sound of the recording, so the minute does not count it.
    EXPECT_EQ(meter.state.blocksThisMinute, 12);
    EXPECT_EQ(device.Stats().blocksDelivered, 12u);
    EXPECT_FALSE(device.Stats().AnyLoss());
    EXPECT_EQ(meter.state.totalCount, 12);
    // Twelve blocks cannot come sooner than 1.2 s after the open.
    EXPECT_GE(took, 1150ms);
    EXPECT_EQ(device.RecordingError(), "");
}

TEST_F(Device, ConvertedRecordingSaysHow) {
    const std::string path = folder.File("mono.wav");
    test::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 1,
                     std::vector<float>(2000, 0.1f));
    // The note is there right after the open, before any block is drained.
    device.SelectRecording(path);
    ASSERT_TRUE(device.OpenDevice(device.RecordingIndex()));
    EXPECT_NE(device.ConversionNote().find("mono to both channels"), std::string::npos);
}

// A run without a window takes its blocks five at a time: in order, none lost, each numbered
// with the blocks received by then, and no sooner than the sound could have been recorded.
TEST_F(Device, BatchesHandOverWholeBlocksInOrderAndNumbered) {
    CaptureOptions o = NoCards();
    o.batchBlocks = 5;
    CaptureDevice batched(o);
    std::vector<int16_t> samples(static_cast<size_t>(12 * kBlockBytes / 2));
    // A block has 4410 / 2 = 2205 samples, so index 2204 still gives 1 and index 2205 gives 2. One
    // sample is then enough to tell which block it came from.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 2 / kBlockBytes + 1);  // the block's number
    const std::string path = folder.File("numbered.wav");
    test::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 2, samples);
    batched.SelectRecording(path);
    std::vector<std::pair<uint64_t, uint64_t>> positions;
    std::vector<int16_t> firstSamples;
    // Both callbacks are in place before the open, so the first block is seen as well.
    batched.SetBlockPosition(
        [&](uint64_t block, uint64_t received) { positions.emplace_back(block, received); });
    batched.SetBlockTap(
        [&](std::span<const uint8_t> bytes) { firstSamples.push_back(ReadSample(bytes.data())); });
    PrepareCapture(meter);
    ASSERT_TRUE(batched.OpenDevice(batched.RecordingIndex())) << batched.LastOpenError();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::DrainUntil(batched, meter, 10s, [&] {
        return batched.RecordingEnded() && batched.Stats().blocksDelivered == 12;
    }));
    ASSERT_EQ(positions.size(), 12u);
    for (uint64_t k = 0; k < 12; ++k) {
        // Blocks are numbered from 1, and the tap must have seen the same block as the position
        // callback.
        EXPECT_EQ(positions[k].first, k + 1);
        EXPECT_EQ(firstSamples[k], static_cast<int16_t>(k + 1));
        // Handed over five at a time (the recording's last two together).
        EXPECT_GE(positions[k].second, k + 1);
        // The received count stops only at 5, 10 and 12. Block 1 is therefore never numbered with
        // less than 5 received, and blocks 11 and 12 both carry 12.
        EXPECT_TRUE(positions[k].second % 5 == 0 || positions[k].second == 12)
            << positions[k].second;
    }
    EXPECT_FALSE(batched.Stats().AnyLoss());
    // The last batch is due 1.5 s after the open.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1450ms);
}

TEST_F(Device, SimulatorDeliversClicks) {
    CaptureOptions o = NoCards();
    // 6000 a minute is 100 a second, or about 10 in each block, so four blocks are ample for a
    // count even with the detector one block behind. The fixed seed keeps the clicks the same from
    // run to run.
    o.simulatorCpm = 6000.0;
    o.simulatorSeed = 99;
    CaptureDevice sim(o);
    ASSERT_TRUE(sim.OpenDevice(sim.SimulatorIndex()));
    ASSERT_TRUE(
        test::DrainUntil(sim, meter, 10s, [&] { return meter.state.blocksThisMinute >= 4; }));
    EXPECT_GT(meter.state.totalCount, 0);
    EXPECT_FALSE(sim.RecordingEnded());
}

TEST_F(Device, ReopenLetsNoSampleOfTheOldDeviceThrough) {
    CaptureOptions o = NoCards();
    o.simulatorCpm = 60000.0;  // a click in every block
    o.simulatorSeed = 5;
    CaptureDevice dev(o);
    // The recording has no click and a single value throughout, so a new count or any sample other
    // than 1234 must stem from the simulator. Its 20 blocks last 2 s, well beyond the three needed
    // below.
    dev.SelectRecording(MakeRecording("quiet.wav", 20, 1234, 0));
    ASSERT_TRUE(dev.OpenDevice(dev.SimulatorIndex()));
    ASSERT_TRUE(test::DrainUntil(dev, meter, 10s, [&] { return meter.state.totalCount > 0; }));
    // Let old blocks wait undrained, with a dead time running, then reopen.
    std::this_thread::sleep_for(350ms);
    // Set after the last drain, so that only the reopen can clear it.
    meter.state.deadCountdown = 99;
    const int64_t counted = meter.state.totalCount;
    const int32_t blocksBefore = meter.state.blocksThisMinute;
    // Unlike `OpenDevice`, this takes the meter and clears its history, block and dead time
    // itself, while the counts go on. Old sound left in the history would otherwise be scanned
    // together with the new.
    ASSERT_TRUE(dev.ReopenDevice(meter, dev.RecordingIndex()));
    EXPECT_EQ(meter.state.deadCountdown, 0);
    EXPECT_EQ(meter.history.storage, SampleHistory{}.storage);
    EXPECT_EQ(meter.block.byteCount, 0);

    // Three new blocks push everything else out of the three-block history, which is why each
    // sample of it can be checked.
    ASSERT_TRUE(test::DrainUntil(dev, meter, 10s,
                                 [&] { return meter.state.blocksThisMinute >= blocksBefore + 3; }));
    EXPECT_EQ(meter.state.totalCount, counted);
    // The three blocks of the history are all the recording's.
    for (int32_t i = 0; i < 3 * kBlockBytes; i += 2) {
        ASSERT_EQ(ReadSample(&meter.history.storage[static_cast<size_t>(i)]), 1234) << i;
    }
}

TEST_F(Device, CloseStopsEverythingAndAFailedReopenLeavesCaptureOff) {
    ASSERT_TRUE(device.OpenDevice(device.SimulatorIndex()));
    ASSERT_TRUE(
        test::DrainUntil(device, meter, 10s, [&] { return meter.state.blocksThisMinute >= 1; }));
    // Only index 0 exists here, so 7 cannot be opened. The simulator that was running is closed
    // all the same and is not brought back.
    EXPECT_FALSE(device.ReopenDevice(meter, 7));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.OpenIndex(), -1);
    const int32_t blocks = meter.state.blocksThisMinute;
    // Long enough for two more blocks if a producer were still running.
    std::this_thread::sleep_for(250ms);
    pollfd p{device.EventFd(), POLLIN, 0};
    // No wake-up may be left pending either, or a window waiting on the descriptor would be roused
    // for nothing.
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    EXPECT_EQ(device.Drain(meter).blocks, 0);
    EXPECT_EQ(meter.state.blocksThisMinute, blocks);

    // A failed reopen does not spoil the object: the same device opens again.
    ASSERT_TRUE(device.OpenDevice(device.SimulatorIndex()));
    device.CloseDevice();
    std::this_thread::sleep_for(250ms);
    const DrainResult r = device.Drain(meter);
    // The close came before any drain, so the notice of the opening is dropped along with the
    // sound and is not delivered late.
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.blocks, 0);
}

}  // namespace
}  // namespace vx
