// A sound card that will not record 11025 Hz: an ALSA device the test defines, which only
// records at 48 kHz (a `plug` whose rate converter does not exist, over a `file` plugin reading
// a raw 48 kHz recording). The device layer records it at 48 kHz and converts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "capture/capture_device.h"
#include "capture_fixtures.h"
#include "support/meter_fixture.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

constexpr int kCardRate = 48000;
constexpr int kClicks = 12;
constexpr double kClickEvery = 0.1;  // s, from 0.05 s on

class RateFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(test::kSystemAlsaConf)) GTEST_SKIP() << "no alsa.conf";
        // 1.5 s at 48 kHz, 16-bit stereo: a click of 0.1 ms every 0.1 s, then silence.
        const int frames = kCardRate * 3 / 2;
        std::vector<uint8_t> raw(static_cast<size_t>(frames) * 4, 0);
        for (int k = 0; k < kClicks; ++k) {
            const int at = static_cast<int>((0.05 + k * kClickEvery) * kCardRate);
            for (int i = at; i < at + 5; ++i) {
                WriteSample(&raw[static_cast<size_t>(i) * 4], 24000);
                WriteSample(&raw[static_cast<size_t>(i) * 4 + 2], 24000);
            }
        }
        const std::string rawPath = folder.File("card48.raw");
        test::WriteBytes(rawPath, raw);
        const std::string conf = folder.File("asound.conf");
        test::WriteText(conf,
                        "pcm.vxcard48raw {\n"
                        "    type file\n"
                        "    slave.pcm \"null\"\n"
                        "    file \"/dev/null\"\n"
                        "    infile \"" +
                            rawPath +
                            "\"\n"
                            "    format \"raw\"\n"
                            "}\n"
                            "pcm.vxcard48 {\n"
                            "    type plug\n"
                            "    slave { pcm \"vxcard48raw\" rate 48000 }\n"
                            "    rate_converter \"vx_no_such_converter\"\n"
                            "}\n");
        env.emplace("ALSA_CONFIG_PATH", std::string(test::kSystemAlsaConf) + ":" + conf);
        meter.window = &window;
        meter.clock = &clock;
        ApplyStartupSettings(meter.settings);
        meter.settings.triggerThreshold = 8000;
    }

    test::ScratchFolder folder;
    std::optional<test::ScopedEnv> env;
    Meter meter;
    test::BlockTapWindow window{meter};
    ManualClock clock{0, LocalTime{2012, 8, 15, 10, 0, 0}};
};

TEST_F(RateFallback, ACardThatRefuses11025HzIsRecordedAtItsOwnRateAndConverted) {
    CaptureOptions options;
    options.hideSimulator = true;
    CaptureDevice device(options);
    const int32_t index = test::FindDevice(device, "vxcard48");
    ASSERT_GE(index, 0) << "PortAudio does not list the ALSA device";
    PrepareCapture(meter);
    ASSERT_TRUE(device.OpenDevice(index)) << device.LastOpenError();
    EXPECT_NE(device.ConversionNote().find("48000 Hz stereo, converted to 11025 Hz"),
              std::string::npos)
        << device.ConversionNote();

    // Every click of the card's 1.5 s, each once, where it belongs in the 11025 Hz stream.
    ASSERT_TRUE(test::DrainUntil(device, meter, 10s, [&] { return window.blocks.size() >= 18; }));
    EXPECT_EQ(meter.state.totalCount, kClicks);
    const std::vector<uint8_t> stream = window.Joined(16);
    std::vector<int64_t> peaks;
    for (size_t f = 0; f + 1 < stream.size() / 4; ++f) {
        const int16_t v = ReadSample(&stream[f * 4]);
        if (v > 8000 && (peaks.empty() || static_cast<int64_t>(f) - peaks.back() > 100))
            peaks.push_back(static_cast<int64_t>(f));
    }
    ASSERT_EQ(peaks.size(), static_cast<size_t>(kClicks));
    for (int k = 0; k < kClicks; ++k)
        EXPECT_NEAR(static_cast<double>(peaks[static_cast<size_t>(k)]),
                    (0.05 + k * kClickEvery) * kSampleRate, 3.0)
            << "click " << k;
    device.CloseDevice();
}

TEST_F(RateFallback, SamplesLostBeforeTheConversionAreCounted) {
    CaptureOptions options;
    options.hideSimulator = true;
    CaptureDevice device(options);
    const int32_t index = test::FindDevice(device, "vxcard48");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(device.OpenDevice(index)) << device.LastOpenError();
    // Undrained, the plugin floods both rings (it repeats its last period after the file).
    device.OnDeviceOpened();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (device.Stats().bytesLost == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    const CaptureStats stats = device.Stats();
    EXPECT_GT(stats.bytesLost, 0u);
    EXPECT_EQ(stats.bytesLost % kBlockAlign, 0u);
    const std::string status = device.Drain(meter).lossStatus.value_or("");
    EXPECT_NE(status.find("Samples lost:"), std::string::npos) << status;
    device.CloseDevice();
}

}  // namespace
}  // namespace vx
