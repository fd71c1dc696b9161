#include "capture/portaudio_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <portaudio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "capture/capture_device.h"
#include "capture_fixtures.h"
#include "support/prerequisite.h"

namespace vx {
namespace {

// What `run` writes to file descriptor 2.
std::string Stderr(const test::ScratchFolder& folder, const std::function<void()>& run) {
    const std::string path = folder.File("stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(file, 2);
    ::close(file);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PortAudioHost, StartUpNoiseStaysOutOfTheTerminal) {
    VX_SKIP_UNLESS(std::filesystem::exists(test::kSystemAlsaConf), "no alsa.conf");
    test::ScratchFolder folder;
    // A device the ALSA probing cannot find, so there is noise to keep out on any machine.
    const std::string conf = folder.File("asound.conf");
    test::WriteText(conf, "pcm.vxmissing {\n    type hw\n    card 42\n}\n");
    test::ScopedEnv path("ALSA_CONFIG_PATH", std::string(test::kSystemAlsaConf) + ":" + conf);

    const std::string bare = Stderr(folder, [] {
        if (Pa_Initialize() == paNoError) Pa_Terminate();
    });
    if (bare.empty()) GTEST_SKIP() << "PortAudio prints nothing at start-up here";

    std::string listed;
    const std::string ours = Stderr(folder, [&] {
        CaptureDevice device;
        for (uint32_t i = 0; i < device.DeviceCount(); ++i) {
            listed += device.DeviceName(static_cast<int32_t>(i)) + "\n";
        }
    });
    EXPECT_EQ(ours, "") << "PortAudio alone printed:\n" << bare;
    EXPECT_NE(listed.find("Simulated GM tube"), std::string::npos);
}

}  // namespace
}  // namespace vx
