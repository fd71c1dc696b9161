// The `vextrion` program's metrics endpoint: promtool accepts a scrape, and a Prometheus server
// scraping three running programs answers the sum of their rates.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "../servers.h"
#include "headless/child_process.h"
#include "headless/run_support.h"
#include "headless/temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A live headless run on the simulated tube at `cpm`, serving metrics on `port`.
std::unique_ptr<ChildProcess> LiveRun(const std::string& folder, int port, int cpm) {
    std::filesystem::create_directories(folder);
    // The simulator's number goes last, as the device to measure. The caller owns the process and
    // ends it with SIGTERM and Wait.
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{kVextrion, "--headless", "--data-dir", folder, "--metrics",
                                 "127.0.0.1:" + std::to_string(port),
                                 std::to_string(SimulatorNumber())},
        std::vector<std::string>{"TZ=UTC", "VX_SIM_CPM=" + std::to_string(cpm)});
}

// Gives 0 both when the line is absent and when its count is 0, so callers can poll until the
// result is no longer 0. The key includes the space before the number, and stoull stops at the end
// of the digits.
uint64_t PulsesIn(const std::string& page) {
    const std::string key = "vextrion_pulses_total{device=\"Simulated GM tube\"} ";
    const size_t at = page.find(key);
    return at == std::string::npos ? 0 : std::stoull(page.substr(at + key.size()));
}

TEST(ProgramMetrics, AScrapeOfARunningProgramPassesPromtool) {
    TempFolder folder;
    const int port = FreePort();
    auto run = LiveRun(folder / "data", port, 3000);
    ASSERT_TRUE(WaitForPort(port, 20s));
    HttpReply reply;
    // The reply starts with an empty body, so the first scrape is made in any case. The pauses add
    // up to at most 5 s, while 3000 CPM is about 50 pulses a second.
    for (int i = 0; i < 100 && PulsesIn(reply.body) == 0; ++i) {
        std::this_thread::sleep_for(50ms);
        reply = HttpGet(port, "/metrics");
    }
    ASSERT_EQ(reply.status, 200);
    EXPECT_GT(PulsesIn(reply.body), 0u) << reply.body;
    EXPECT_NE(
        reply.body.find("vextrion_build_info{device=\"Simulated GM tube\",version=\"1.05\"} 1"),
        std::string::npos)
        << reply.body;
    const std::string page = folder / "page.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before promtool reads it.
    std::ofstream(page, std::ios::binary) << reply.body;
    EXPECT_EQ(std::system(("promtool check metrics < " + page).c_str()), 0) << reply.body;
    run->Signal(SIGTERM);
    const ChildResult result = run->Wait(20s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

struct ChosenPortCase {
    const char* name;
    std::vector<std::string> front;  // before the common options
    std::vector<std::string> environment;
    bool counts;  // measuring from the start (the window waits for Start)
};

// With port 0 the system chooses: the run says which on stderr, and a scrape there is answered.
TEST(ProgramMetrics, APortTheSystemChoseIsPrintedAndServes) {
    const ChosenPortCase kCases[] = {
        {"headless", {"--headless"}, {}, true},
        {"window", {}, {"QT_QPA_PLATFORM=offscreen"}, false},
    };
    const std::string said = "vextrion: metrics at http://127.0.0.1:";
    for (const ChosenPortCase& c : kCases) {
        TempFolder folder;
        std::vector<std::string> argv{kVextrion};
        argv.insert(argv.end(), c.front.begin(), c.front.end());
        for (const std::string& a :
             {std::string("--data-dir"), folder / "data", std::string("--metrics"),
              std::string("127.0.0.1:0"), std::to_string(SimulatorNumber())})
            argv.push_back(a);
        std::vector<std::string> environment{"TZ=UTC", "VX_SIM_CPM=3000"};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        ChildProcess run(argv, environment);
        const std::string err = run.ErrUntil(said, 20s);
        const size_t at = err.find(said);
        ASSERT_NE(at, std::string::npos) << c.name << ": " << err;
        const size_t digits = at + said.size();
        const size_t end = err.find("/metrics\n", digits);
        ASSERT_NE(end, std::string::npos) << c.name << ": " << err;
        // Takes what stands between the known start of the line and "/metrics": from
        // "40123/metrics" it reads 40123.
        const int port = std::stoi(err.substr(digits, end - digits));
        ASSERT_GT(port, 0) << c.name;
        HttpReply reply = HttpGet(port, "/metrics");
        // Only a run that measures from the start is polled for pulses. For the window the first
        // reply has to do, since its count would not rise however long the loop went on.
        for (int i = 0; i < 100 && c.counts && PulsesIn(reply.body) == 0; ++i) {
            std::this_thread::sleep_for(50ms);
            reply = HttpGet(port, "/metrics");
        }
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_NE(reply.body.find("vextrion_build_info{device=\"Simulated GM tube\""),
                  std::string::npos)
            << c.name << ": " << reply.body;
        if (c.counts) {
            EXPECT_GT(PulsesIn(reply.body), 0u) << c.name << ": " << reply.body;
        }
        run.Signal(SIGTERM);
        const ChildResult result = run.Wait(20s);
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        // The line must stand at the same offset in the full stderr from Wait, so ErrUntil has not
        // taken away what it read.
        EXPECT_EQ(result.err.find(said), at) << "what was read first is kept";
    }
}

// A connection to 127.0.0.1:port from the loopback address `from`, holding what it sent; -1
// when it cannot be made.
int IdleConnection(const std::string& from, int port, const std::string& sent) {
    // The flag closes the descriptor in programs started later, which would otherwise hold the
    // connection open as well.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The local port is left at 0, so the system picks one and only the address is fixed.
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE that would end
    // the test program. On success the caller has to close the descriptor.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        (!sent.empty() && ::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) < 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has closed `fd` (within `timeout`).
bool ClosedByServer(int fd, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    char byte;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // A recv of 0 is an orderly close and a negative one an error such as a reset; both count
        // as closed. If the server sends something first, it is read away byte by byte and the
        // wait goes on.
        if (::poll(&p, 1, 100) > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) return true;
    }
    return false;
}

struct SlowlorisCase {
    const char* name;
    int addresses;     // the 40 idle connections come from 127.0.0.2, 127.0.0.3, ...
    const char* sent;  // what each sent before it fell silent
};

// One program serves all the cases in turn, so connections it failed to let go in one case would
// still weigh on the next.
TEST(ProgramMetrics, IdleConnectionsNeitherDenyAScrapeNorStay) {
    TempFolder folder;
    const int port = FreePort();
    auto run = LiveRun(folder / "data", port, 600);
    ASSERT_TRUE(WaitForPort(port, 20s));
    const SlowlorisCase kCases[] = {
        {"one_address_silent", 1, ""},
        {"one_address_half_a_request", 1, "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Slow: "},
        {"forty_addresses_silent", 40, ""},
    };
    for (const SlowlorisCase& c : kCases) {
        std::vector<int> idle;
        for (int i = 0; i < 40; ++i) {
            // With one address each connection comes from the one ending in 2; with forty, the
            // last number runs from 2 to 41. Linux treats the whole 127 block as loopback, so
            // these need no setup.
            const std::string from = "127.0.0." + std::to_string(2 + i % c.addresses);
            const int fd = IdleConnection(from, port, c.sent);
            if (fd >= 0) idle.push_back(fd);
        }
        // A connection that was refused is missing from the list, so this shows whether the scrape
        // below really faces all forty.
        EXPECT_EQ(idle.size(), 40u) << c.name;
        // At once, while all forty are still open.
        const HttpReply reply = HttpGet(port, "/metrics");
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_NE(reply.body.find("vextrion_pulses_total"), std::string::npos) << c.name;
        // None is kept open for long by doing nothing.
        int closed = 0;
        // The waits run one after another, but the time spent on one counts for the others too, so
        // later connections may already be closed when their turn comes.
        for (const int fd : idle) closed += ClosedByServer(fd, 15s) ? 1 : 0;
        EXPECT_EQ(closed, 40) << c.name;
        // The server's close does not free the descriptor on this side.
        for (const int fd : idle) ::close(fd);
    }
    run->Signal(SIGTERM);
    EXPECT_EQ(run->Wait(20s).exitCode, 0);
}

TEST(ProgramMetrics, PrometheusSumsTheRatesOfThreePrograms) {
    TempFolder folder;
    const int kCpm[] = {600, 1200, 1800};  // 10, 20 and 30 pulses a second
    std::vector<int> ports;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    // Each program gets its own data folder and port. Ports and runs keep the order of kCpm, so
    // the rates printed on failure should read about 10, 20 and 30.
    for (int i = 0; i < 3; ++i) {
        ports.push_back(FreePort());
        runs.push_back(LiveRun(folder / ("data" + std::to_string(i)), ports.back(), kCpm[i]));
    }
    for (int port : ports) ASSERT_TRUE(WaitForPort(port, 20s));

    PrometheusServer prometheus(folder.path(), "vextrion", ports);
    // Checked before the server starts, so a mistake in the config is reported as such and not as
    // a server that does not come up.
    ASSERT_EQ(
        std::system(("promtool check config " + prometheus.ConfigPath() + " >/dev/null").c_str()),
        0);
    ASSERT_TRUE(prometheus.Start()) << prometheus.Log();

    const std::string sum = "sum(rate(vextrion_pulses_total[8s]))";
    // No count or rate can be -1, so a value still at -1 shows which stage was not reached. If the
    // loop runs out, total stays there and the comparison at the end fails.
    double up = -1, series = -1, total = -1;
    for (int i = 0; i < 300; ++i) {
        // The comparison inside the query filters out targets whose last scrape failed, so the
        // count reaches 3 only when all three programs answer.
        up = prometheus.Query("count(up{job=\"vextrion\"} == 1)");
        series = prometheus.Query("count(rate(vextrion_pulses_total[8s]))");
        // rate() divides by the whole window: wait until every series spans more than it.
        if (up == 3 && series == 3 &&
            prometheus.Query("min(count_over_time(vextrion_pulses_total[30s]))") >= 10) {
            total = prometheus.Query(sum);
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(up, 3) << prometheus.Log();
    ASSERT_EQ(series, 3) << prometheus.Log();
    // 60 pulses a second in all; eight seconds of Poisson counts stay well within a fifth of it.
    std::string each;
    for (int port : ports)
        each += std::to_string(prometheus.Query("rate(vextrion_pulses_total{instance=\"127.0.0.1:" +
                                                std::to_string(port) + "\"}[8s])")) +
                " ";
    // Eight seconds at 60 a second are 480 pulses, with a Poisson spread of about 22, or 2.7 a
    // second. The tolerance of 12 is more than four times that.
    EXPECT_NEAR(total, 60.0, 12.0) << "each: " << each;
    // All three get the signal before the first wait, so they shut down side by side.
    for (auto& r : runs) r->Signal(SIGTERM);
    for (auto& r : runs) EXPECT_EQ(r->Wait(20s).exitCode, 0);
}

}  // namespace
}  // namespace vx::test
