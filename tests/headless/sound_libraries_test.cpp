// The sound libraries are loaded where they are first used: a window on the simulated tube loads
// none of them, a recording brings libsndfile, one at another rate libsoxr too.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// Ten seconds of 48 kHz 16-bit stereo silence: a recording the program converts.
bool Write48kRecording(const std::string& path) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const std::vector<short> frames(48000 * 2, 0);
    bool ok = true;
    for (int s = 0; s < 10 && ok; ++s) ok = sf_writef_short(file, frames.data(), 48000) == 48000;
    return sf_close(file) == 0 && ok;
}

bool Mapped(const std::string& maps, const char* library) {
    return maps.find(library) != std::string::npos;
}

struct LibraryCase {
    const char* name;
    bool window;
    bool recording;  // the 48 kHz recording, else the simulated tube
};

class SoundLibraries : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(SoundLibraries, AreLoadedWhereFirstUsed) {
    const LibraryCase& c = GetParam();
    TempFolder folder;
    ASSERT_TRUE(Write48kRecording(folder / "rec.wav"));
    std::vector<std::string> argv{kVextrion};
    if (!c.window) argv.push_back("--headless");
    for (const std::string& a : {std::string("--data-dir"), folder / "data",
                                 std::string("--metrics"), std::string("127.0.0.1:0")})
        argv.push_back(a);
    if (c.recording)
        argv.insert(argv.end(), {"--input", folder / "rec.wav"});
    else
        argv.push_back(std::to_string(SimulatorNumber()));
    ChildProcess run(argv, {"TZ=UTC", "QT_QPA_PLATFORM=offscreen"});
    // Started (the metrics come before the input opens), then a second or more for the input.
    const std::string err = run.ErrUntil("vextrion: metrics at", 20s);
    ASSERT_NE(err.find("vextrion: metrics at"), std::string::npos) << err;
    std::string maps;
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(100ms);
        maps = run.Maps();
        if (i >= 10 && Mapped(maps, "libsndfile.so") == c.recording) break;
    }
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(Mapped(maps, "libsndfile.so"), c.recording) << maps;
    EXPECT_EQ(Mapped(maps, "libsoxr.so"), c.recording) << maps;
    EXPECT_EQ(Mapped(maps, "libvorbis.so"), c.recording);
    EXPECT_EQ(Mapped(maps, "libFLAC.so"), c.recording);
    if (c.window) {
        // The cards were listed by a child of its own: the window keeps none of it.
        EXPECT_FALSE(Mapped(maps, "libportaudio.so")) << maps;
        EXPECT_FALSE(Mapped(maps, "libasound.so")) << maps;
        EXPECT_FALSE(Mapped(maps, "libjack.so")) << maps;
    }
    run.Signal(SIGTERM);
    const ChildResult result = run.Wait(20s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Table, SoundLibraries,
                         ::testing::Values(LibraryCase{"window_simulated_tube", true, false},
                                           LibraryCase{"window_48k_recording", true, true},
                                           LibraryCase{"headless_simulated_tube", false, false},
                                           LibraryCase{"headless_48k_recording", false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vx::test
