// The PortAudio path end to end without sound hardware: ALSA's `file` plugin reads a raw
// recording as a capture device that the test defines in an ALSA configuration of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "capture/capture_device.h"
#include "capture/portaudio_host.h"
#include "capture_fixtures.h"
#include "support/meter_fixture.h"
#include "support/prerequisite.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

constexpr int kRecordingBlocks = 40;  // fits in the ring: the plugin runs as fast as it can

class AlsaFileCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        VX_SKIP_UNLESS(std::filesystem::exists(test::kSystemAlsaConf), "no alsa.conf");
        // A pattern that never repeats within the recording, so any slip or loss shows.
        bytes.resize(kRecordingBlocks * kBlockBytes);
        for (size_t i = 0; i < bytes.size(); i += 2) {
            WriteSample(&bytes[i], static_cast<int16_t>((i / 2 * 37) % 7001 - 3500));
        }
        rawPath = folder.File("in.raw");
        test::WriteBytes(rawPath, bytes);
        const std::string conf = folder.File("asound.conf");
        test::WriteText(conf,
                        "pcm.vxfile {\n"
                        "    type file\n"
                        "    slave.pcm \"null\"\n"
                        "    file \"/dev/null\"\n"
                        "    infile \"" +
                            rawPath +
                            "\"\n"
                            "    format \"raw\"\n"
                            "}\n");
        env.emplace("ALSA_CONFIG_PATH", std::string(test::kSystemAlsaConf) + ":" + conf);
        meter.window = &window;
        meter.clock = &clock;
        ApplyStartupSettings(meter.settings);
    }

    test::ScratchFolder folder;
    std::optional<test::ScopedEnv> env;
    std::vector<uint8_t> bytes;
    std::string rawPath;
    Meter meter;
    test::BlockTapWindow window{meter};
    ManualClock clock{0, LocalTime{2012, 8, 15, 10, 0, 0}};
};

TEST_F(AlsaFileCapture, BlocksHoldTheFilesBytesExactlyAndLossIsShown) {
    CaptureOptions options;
    options.hideSimulator = true;
    CaptureDevice device(options);
    const int32_t index = test::FindDevice(device, "vxfile");
    ASSERT_GE(index, 0) << "PortAudio does not list the ALSA file device";
    EXPECT_EQ(device.KindOf(index), DeviceKind::SoundCard);
    PrepareCapture(meter);
    ASSERT_TRUE(device.OpenDevice(index)) << device.LastOpenError();

    // Start without draining: the plugin repeats its last period after the file's end until
    // the ring is full, so samples are lost for certain, and must be counted.
    device.OnDeviceOpened();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (device.Stats().bytesLost == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
    }
    const DrainResult r = device.Drain(meter);
    EXPECT_FALSE(r.opened);  // OnDeviceOpened ran already and took the notification
    ASSERT_GE(window.blocks.size(), static_cast<size_t>(kRecordingBlocks));
    for (const auto& block : window.blocks) ASSERT_EQ(block.size(), size_t{kBlockBytes});
    EXPECT_TRUE(window.Joined(kRecordingBlocks) == bytes) << "captured bytes differ";

    const CaptureStats stats = device.Stats();
    EXPECT_GT(stats.bytesLost, 0u);
    EXPECT_EQ(stats.bytesLost % kBlockAlign, 0u);
    // The plugin goes on flooding the ring: the status line shows the count of the drain.
    unsigned long long shown = 0;
    const std::string status = r.lossStatus.value_or("");
    ASSERT_EQ(std::sscanf(status.c_str(), "Samples lost: %llu bytes", &shown), 1) << status;
    EXPECT_GT(shown, 0u);
    EXPECT_LE(shown, stats.bytesLost);
    EXPECT_EQ(shown % kBlockAlign, 0u);

    // Another device counts afresh, and the old losses leave the status line.
    const std::string wav = folder.File("next.wav");
    test::WriteShorts(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 2,
                      std::vector<int16_t>(4000, 3));
    device.SelectRecording(wav);
    ASSERT_TRUE(device.ReopenDevice(meter, device.RecordingIndex()));
    const DrainResult next = device.Drain(meter);
    EXPECT_EQ(device.Stats(), CaptureStats{});
    EXPECT_EQ(next.lossStatus, std::optional<std::string>(""));
    device.CloseDevice();
}

// The window has its sound cards listed by a child process while it starts (or by one its
// launcher started before the exec): the same names in the same order, and a card of that list
// opens and captures as from a list made in the process itself.
TEST_F(AlsaFileCapture, AListMadeByAChildOpensTheSameCards) {
    CaptureOptions here;
    here.hideSimulator = true;
    std::vector<std::string> names;
    {
        CaptureDevice device(here);
        for (uint32_t i = 0; i < device.DeviceCount(); ++i)
            names.push_back(device.DeviceName(static_cast<int32_t>(i)));
    }
    ASSERT_NE(std::find(names.begin(), names.end(), "vxfile"), names.end());

    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "started before an exec" : "started by the device layer");
        if (handedOver) HandSoundListingToNextProgram();
        CaptureOptions child = here;
        child.listInChild = true;
        CaptureDevice device(child);
        EXPECT_EQ(std::getenv("VX_SOUND_LIST"), nullptr);
        std::vector<std::string> listed;
        for (uint32_t i = 0; i < device.DeviceCount(); ++i)
            listed.push_back(device.DeviceName(static_cast<int32_t>(i)));
        EXPECT_EQ(listed, names);

        window.blocks.clear();
        PrepareCapture(meter);
        ASSERT_TRUE(device.OpenDevice(test::FindDevice(device, "vxfile")))
            << device.LastOpenError();
        ASSERT_TRUE(
            test::DrainUntil(device, meter, 10s, [&] { return window.blocks.size() >= 2; }));
        EXPECT_TRUE(window.Joined(2) ==
                    std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2 * kBlockBytes));
        device.CloseDevice();
    }
}

// The plugin fills the ring far faster than this engine empties it: a drain takes the blocks
// that waited when it began and returns, so the window's other events still get their turn.
TEST_F(AlsaFileCapture, DrainReturnsWhenTheSourceOutrunsTheEngine) {
    CaptureOptions options;
    options.hideSimulator = true;
    CaptureDevice device(options);
    const int32_t index = test::FindDevice(device, "vxfile");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(device.OpenDevice(index)) << device.LastOpenError();
    device.OnDeviceOpened();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (device.Stats().bytesLost == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GT(device.Stats().bytesLost, 0u) << "the ring never filled";

    struct SlowListener : MeasurementListener {
        CaptureDevice* device = nullptr;
        int blocks = 0;
        void OnBlockScanned(const BlockScanned&) override {
            std::this_thread::sleep_for(2ms);
            // A drain that never ends is stopped here, so the test fails instead of hanging.
            if (++blocks == 1000) device->CloseDevice();
        }
    } slow;
    slow.device = &device;
    meter.events.AttachAddition(&slow);
    const DrainResult r = device.Drain(meter);
    meter.events.Detach(&slow);
    EXPECT_LE(r.blocks, 60);  // the ring's capacity
    EXPECT_GE(r.blocks, kRecordingBlocks);
    EXPECT_EQ(slow.blocks, r.blocks);
    EXPECT_TRUE(device.IsOpen());
}

TEST_F(AlsaFileCapture, DeviceThatCannotOpenFailsWithItsName) {
    CaptureOptions options;
    options.hideSimulator = true;
    CaptureDevice device(options);
    const int32_t index = test::FindDevice(device, "vxfile");
    ASSERT_GE(index, 0);
    // The plugin opens its input file when the device is opened.
    std::filesystem::remove(rawPath);
    EXPECT_FALSE(device.OpenDevice(index));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.LastOpenError().rfind("vxfile: ", 0), 0u) << device.LastOpenError();
    EXPECT_EQ(OpenFailureMessage(), "Fail to open Wave In device. (400)");
}

}  // namespace
}  // namespace vx
