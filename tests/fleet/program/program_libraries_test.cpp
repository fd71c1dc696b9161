// The MQTT and HTTP libraries, and the TLS libraries they pull in, are in a run's memory only
// when an option asks for them.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "../servers.h"
#include "../subscriber.h"
#include "headless/child_process.h"
#include "headless/run_support.h"
#include "headless/temp_folder.h"

namespace vx::test {
namespace {

// Searches all levels below the folder every 50 ms until kPatience runs out. The folder must exist
// before the call, since the directory iterator throws on a missing one.
bool LogAppears(const std::string& folder) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file() && e.path().extension() == ".txt") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The library name must begin a file name, and nothing after it on the line may be a slash. So a
// version suffix such as "libssl.so.3" matches, while a directory of that name does not.
bool Maps(const std::string& maps, const char* library) {
    return std::regex_search(
        maps, std::regex(std::string("/") + library + "[^/\n]*$", std::regex::multiline));
}

struct LibraryCase {
    const char* name;
    bool mqtt, metrics;
};

class ProgramLibraries : public testing::TestWithParam<LibraryCase> {};

TEST_P(ProgramLibraries, OnlyWhatTheOptionsAskForIsLoaded) {
    const LibraryCase c = GetParam();
    TempFolder folder;
    MosquittoBroker broker(folder.path());
    // Subscribed before the program starts, so that its "online" message cannot pass unseen.
    std::unique_ptr<Subscriber> online;
    if (c.mqtt) {
        ASSERT_TRUE(broker.Start()) << broker.Log();
        online = std::make_unique<Subscriber>(broker.port(), "vextrion/libs/availability");
        ASSERT_TRUE(online->WaitSubscribed(kPatience));
    }
    const int port = FreePort();
    std::vector<std::string> argv = {kVextrion, "--headless", "--data-dir", folder / "data"};
    if (c.mqtt) argv.insert(argv.end(), {"--mqtt", broker.Url(), "--id", "libs"});
    if (c.metrics) argv.insert(argv.end(), {"--metrics", "127.0.0.1:" + std::to_string(port)});
    argv.push_back(std::to_string(SimulatorNumber()));
    // The test makes this folder itself because LogAppears may look into it before the program has
    // written anything.
    std::filesystem::create_directories(folder / "data");
    ChildProcess run(argv, {"TZ=UTC"});
    // Measuring (its log is there), with what it was asked for started.
    ASSERT_TRUE(LogAppears(folder / "data"));
    if (c.metrics) {
        ASSERT_TRUE(WaitForPort(port, kPatience));
    }
    if (c.mqtt) {
        ASSERT_TRUE(online->WaitFor(
            [](const auto& m) { return !m.empty() && m.back().payload == "online"; }, kPatience));
    }
    // Read while the program still runs, and after the waits above: the memory map is gone once
    // the process ends, and earlier the libraries might not be loaded yet.
    const std::string maps = run.Maps();
    run.Signal(SIGTERM);
    const ChildResult result = run.Wait(kPatience);
    // With an empty map, each check that a library is absent would pass without proving anything.
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(result.exitCode, 0) << result.err;

    EXPECT_EQ(Maps(maps, "libmosquitto.so"), c.mqtt) << maps;
    EXPECT_EQ(Maps(maps, "libssl.so"), c.mqtt);
    EXPECT_EQ(Maps(maps, "libmicrohttpd.so"), c.metrics);
    EXPECT_EQ(Maps(maps, "libgnutls.so"), c.metrics);
    // Only the plain run makes a claim about these two. With an option on, a TLS library may bring
    // them in.
    if (!c.mqtt && !c.metrics) {
        EXPECT_FALSE(Maps(maps, "libcrypto.so")) << maps;
        EXPECT_FALSE(Maps(maps, "libp11-kit.so")) << maps;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, ProgramLibraries,
                         testing::Values(LibraryCase{"plain", false, false},
                                         LibraryCase{"mqtt", true, false},
                                         LibraryCase{"metrics", false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vx::test
