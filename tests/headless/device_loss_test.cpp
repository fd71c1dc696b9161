// A live sound device that disappears mid-run: a PulseAudio server of the test's own, captured
// through ALSA's pulse plugin, is killed under a measurement and started anew. The run says so,
// opens the same device again by its name, marks the time without sound as a gap and counts on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/capture_format.h"
#include "run_support.h"
#include "sound_servers.h"
#include "support/prerequisite.h"
#include "temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

constexpr int kClicks = 8;

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<nlohmann::json> Events(const std::string& path) {
    std::vector<nlohmann::json> events;
    for (const std::string& line : Lines(ReadBytes(path)))
        if (!line.empty() && line.back() == '}') events.push_back(nlohmann::json::parse(line));
    return events;
}

// 11025 Hz 16-bit stereo: a little noise, a click of 3 frames every half second after the first.
void WriteClicks(const std::string& path) {
    std::vector<int16_t> samples;
    for (size_t f = 0; f < static_cast<size_t>(kSampleRate) * (kClicks + 4) / 2; ++f) {
        const size_t since = f >= kSampleRate ? f - kSampleRate : SIZE_MAX;
        const bool click = since != SIZE_MAX && since % (kSampleRate / 2) < 3 &&
                           since / (kSampleRate / 2) < kClicks;
        const auto noise = static_cast<int16_t>((f * 7919) % 401 - 200);
        samples.push_back(click ? 20000 : noise);
        samples.push_back(click ? 20000 : static_cast<int16_t>(-noise));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
}

TEST(DeviceLoss, ARestartedSoundServerIsOpenedAgainByNameAndTheRunCountsOn) {
    VX_SKIP_UNLESS(::access("/usr/bin/pulseaudio", X_OK) == 0, "no pulseaudio");
    VX_SKIP_UNLESS(std::filesystem::exists(kSystemAlsaConf), "no alsa.conf");
    TempFolder folder;
    const std::string data = folder / "data", events = folder / "events.jsonl";
    std::filesystem::create_directories(data);
    // Names that hold one another: the whole name wins.
    PulseServer pulse(folder.path(), {"mon48b", "mon48", "mon48c"});
    ASSERT_TRUE(pulse.Start()) << ReadBytes(folder / "pulseaudio.log");
    VX_SKIP_UNLESS(
        RunVextrion({"--list-devices"}, pulse.env()).out.find(": mon48\n") != std::string::npos,
        "PortAudio does not list the pulse PCMs");

    ChildProcess child(
        {kVextrion, "--headless", "--data-dir", data, "--device", "mon48", "--events", events},
        pulse.env());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(WaitFor([&] { return !LogFiles(data).empty(); }, 30s));
    // Past the watchdog's 3 s from the open: the run still going shows the sound arrives.
    std::this_thread::sleep_for(3500ms);
    ASSERT_TRUE(Running(child.pid())) << "the run ended before the server was killed";
    pulse.Kill();
    std::this_thread::sleep_for(4s);
    ASSERT_TRUE(Running(child.pid())) << "the run ended with its server";
    ASSERT_TRUE(pulse.Start()) << ReadBytes(folder / "pulseaudio.log");
    auto reopened = [&] {
        for (const nlohmann::json& e : Events(events))
            if (e.at("event") == "gap" && e.at("cause") == "device reopened") return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(reopened, 30s)) << ReadBytes(events);

    WriteClicks(folder / "clicks.raw");
    ChildProcess player(
        LoggedTo(folder / "pacat.log",
                 {"/usr/bin/pacat", "--playback", "--raw", "--device=vxnull", "--rate=11025",
                  "--channels=2", "--format=s16le", folder / "clicks.raw"}),
        pulse.env());
    EXPECT_EQ(player.Wait(30s).exitCode, 0) << ReadBytes(folder / "pacat.log");
    std::this_thread::sleep_for(2s);
    child.Signal(SIGTERM);
    const ChildResult result = child.Wait(30s);
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Occurrences(result.err, "vextrion: Input device lost: mon48 — no sound"), 1u)
        << result.err;
    EXPECT_EQ(Occurrences(result.err, "vextrion: Input device back: mon48, after "), 1u)
        << result.err;
    EXPECT_EQ(result.err.find("Expression '"), std::string::npos) << result.err;
    // The server may move the stream elsewhere without a word to the program: said at the start.
    EXPECT_EQ(Occurrences(result.err, "mon48 goes through PulseAudio: should the server move it"),
              1u)
        << result.err;

    const std::vector<nlohmann::json> e = Events(events);
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front().at("device"), "mon48");
    EXPECT_EQ(e.back().at("reason"), "signal");
    double gap = 0;
    int64_t total = -1;
    for (const nlohmann::json& j : e) {
        if (j.at("event") == "gap") gap += j.at("seconds").get<double>();
        if (j.at("event") == "summary") total = j.at("total_counts").get<int64_t>();
    }
    // From the last sound before the kill to the first after the restart.
    EXPECT_GT(gap, 4.0);
    EXPECT_LT(gap, 40.0);
    EXPECT_EQ(total, kClicks);
    // The Stop summary, as ever.
    const std::vector<std::string> logs = LogFiles(data);
    ASSERT_EQ(logs.size(), 1u);
    const std::vector<std::string> records = LogRecords(ReadBytes(logs[0]));
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.back().find("Start ～ Stop までの　総カウント数 = "), std::string::npos)
        << records.back();
}

}  // namespace
}  // namespace vx::test
