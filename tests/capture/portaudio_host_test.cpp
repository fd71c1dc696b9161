/*
 * Checks, through ALSA configurations written for each test, that the project's PortAudio wrapper
 * starts without printing to stderr and still lists what plain PortAudio lists. Both tests compare
 * a bare PortAudio run with the wrapper's. The first captures file descriptor 2 around each run.
 * The second lists the bare names in a forked child, so that the libraries loaded there do not
 * show up in this process's memory map, which is read before and after the wrapper starts.
 */
#include "capture/portaudio_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <portaudio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "capture_fixtures.h"
#include "support/prerequisite.h"

namespace vx {
namespace {

// What `run` writes to file descriptor 2.
std::string Stderr(const test::ScratchFolder& folder, const std::function<void()>& run) {
    const std::string path = folder.File("stderr.txt");
    // Text already buffered goes to the real stderr before the descriptor is switched; the flush
    // after the run likewise happens while 2 still points at the file.
    std::fflush(stderr);
    const int saved = ::dup(2);
    // Truncating lets a second call in the same folder return only its own output.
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
    // With a silent PortAudio, an empty result from the wrapper would prove nothing.
    if (bare.empty()) GTEST_SKIP() << "PortAudio prints nothing at start-up here";

    // The names show that the quiet run really enumerated devices.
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

// The input names PortAudio lists when left to itself, from a child process (the listing loads
// what it loads there, not here).
std::vector<std::string> BareInputNames() {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(::open("/dev/null", O_WRONLY), 2);
        std::string text;
        if (Pa_Initialize() == paNoError) {
            for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
                const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
                if (info != nullptr && info->maxInputChannels > 0)
                    text += info->name + std::string("\n");
            }
        }
        const bool written =
            ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    // Reads until the child's end of the pipe closes, and only then waits for it: a child blocked
    // on a full pipe would never exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    std::vector<std::string> names;
    // "mic\nvxquiet\n" gives [0, 3) and [4, 11); the search from 12 finds no newline and ends the
    // loop.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(text.substr(at, end - at));
    return names;
}

std::string Mapped() {
    std::ifstream maps("/proc/self/maps");
    return std::string(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
}

// The AC-3 encoder PCM is kept from PortAudio: it only plays, and of the codec libraries its
// probe loads, x265 and GLib's never leave the process.
TEST(PortAudioHost, ListsEveryInputWithoutLoadingThePlayOnlyEncoder) {
    VX_SKIP_UNLESS(std::filesystem::exists(test::kSystemAlsaConf), "no alsa.conf");
    test::ScratchFolder folder;
    const std::string conf = folder.File("asound.conf");
    test::WriteText(conf, "pcm.vxquiet {\n    type null\n}\n");
    test::ScopedEnv path("ALSA_CONFIG_PATH", std::string(test::kSystemAlsaConf) + ":" + conf);

    const std::vector<std::string> bare = BareInputNames();
    const std::string before = Mapped();
    PortAudioHost host;
    ASSERT_TRUE(host.Ready());
    std::vector<std::string> ours;
    for (int32_t i = 0; i < host.InputCount(); ++i) ours.push_back(host.InputName(i));
    // Compares order and duplicates too, not just the set of names.
    EXPECT_EQ(ours, bare);
    // Two empty lists would also be equal, so the device defined above must appear.
    EXPECT_NE(std::find(ours.begin(), ours.end(), "vxquiet"), ours.end());

    const std::string after = Mapped();
    for (const char* library : {"libx265", "libgio-2.0", "libgobject-2.0"}) {
        // A library mapped before the host started, perhaps by an earlier test in this process,
        // says nothing about the host and is passed over.
        if (before.find(library) == std::string::npos) {
            EXPECT_EQ(after.find(library), std::string::npos) << library << " stayed";
        }
    }
}

}  // namespace
}  // namespace vx
