// Times two commands side by side, A B A B ..., as whole processes (wall clock, user + system
// CPU from wait4, peak resident memory), and prints the medians and the ratio A/B taken pair by
// pair, so that the ratio holds while a shared machine's speed drifts.
//
//   compare_runs [-n RUNS] [-w WARMUP] [-t SECONDS [-s SETTLE]] [-a NAME_A] [-b NAME_B] --
//                COMMAND_A ... --vs COMMAND_B ...
//
// With -t each command runs for SECONDS and is then sent SIGTERM (a live capture); the table then
// adds its share of one core after the first SETTLE seconds (-s, default 3: the start-up is
// left out; from the kernel's per-thread run times) and its resident memory just before the
// signal. The commands'
// output goes to /dev/null. The last lines are "ratio_wall R", "ratio_cpu R" (and with -t
// "ratio_core R", "ratio_rss R"), medians of the pairs' ratios, for scripts to pick up. Exit 1 when
// a command fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Run {
    double wall = 0, cpu = 0, rssMb = 0;
    double liveRssMb = 0;  // VmRSS just before SIGTERM (with -t)
    double share = 0;      // percent of one core between the settling and SIGTERM (with -t)
};

// CPU time of every thread of the process so far, in seconds.
double ThreadSeconds(pid_t pid) {
    double sum = 0;
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(entry.path() / "schedstat");
        double ns = 0;
        if (in >> ns) sum += ns * 1e-9;
    }
    return sum;
}

double StatusMb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return 0;
}

bool RunOnce(const std::vector<char*>& args, double seconds, double settle, Run* run) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid > 0 && seconds > 0) {
        settle = std::min(settle, seconds / 2);
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        const double cpu0 = ThreadSeconds(pid);
        const auto s0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds - settle));
        const double cpu1 = ThreadSeconds(pid);
        const double span =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
        run->share = 100.0 * (cpu1 - cpu0) / span;
        run->liveRssMb = StatusMb(pid, "VmRSS");
        kill(pid, SIGTERM);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    run->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run->cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run->rssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // Told to stop, a capture may exit by the signal or with its own code.
    if (seconds > 0) return true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "compare_runs: %s exited with status %d\n", args[0],
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Row(const char* name, const std::vector<Run>& runs, bool live) {
    std::vector<double> wall, cpu, rss, share, liveRss;
    for (const Run& r : runs) {
        wall.push_back(r.wall);
        cpu.push_back(r.cpu);
        rss.push_back(r.rssMb);
        share.push_back(r.share);
        liveRss.push_back(r.liveRssMb);
    }
    std::printf("%-12s %10.4f %10.4f %10.4f %10.4f %10.1f", name, Median(wall),
                *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()), Median(cpu), Median(rss));
    if (live) std::printf(" %10.3f %10.1f", Median(share), Median(liveRss));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5, warmup = 1;
    double seconds = 0, settle = 3;
    std::string nameA = "A", nameB = "B";
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc) break;
        const std::string opt = argv[i];
        if (opt == "-n")
            runs = std::max(1, std::atoi(argv[++i]));
        else if (opt == "-w")
            warmup = std::max(0, std::atoi(argv[++i]));
        else if (opt == "-t")
            seconds = std::atof(argv[++i]);
        else if (opt == "-s")
            settle = std::atof(argv[++i]);
        else if (opt == "-a")
            nameA = argv[++i];
        else if (opt == "-b")
            nameB = argv[++i];
    }
    std::vector<char*> a, b;
    bool second = false;
    for (++i; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vs") == 0) {
            second = true;
            continue;
        }
        (second ? b : a).push_back(argv[i]);
    }
    if (a.empty() || b.empty()) {
        std::fprintf(stderr,
                     "usage: compare_runs [-n RUNS] [-w WARMUP] [-t SECONDS [-s SETTLE]] [-a NAME] "
                     "[-b NAME] -- "
                     "COMMAND_A ... --vs COMMAND_B ...\n");
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);

    std::vector<Run> ra, rb;
    std::vector<double> wallRatio, cpuRatio, rssRatio, shareRatio;
    for (int k = 0; k < warmup + runs; ++k) {
        Run x, y;
        if (!RunOnce(a, seconds, settle, &x) || !RunOnce(b, seconds, settle, &y)) return 1;
        if (k < warmup) continue;
        ra.push_back(x);
        rb.push_back(y);
        wallRatio.push_back(x.wall / y.wall);
        cpuRatio.push_back(y.cpu > 0 ? x.cpu / y.cpu : 0);
        rssRatio.push_back(y.liveRssMb > 0 ? x.liveRssMb / y.liveRssMb : 0);
        shareRatio.push_back(y.share > 0 ? x.share / y.share : 0);
    }
    const bool live = seconds > 0;
    std::printf("%-12s %10s %10s %10s %10s %10s", "", "wall_s", "wall_min", "wall_max", "cpu_s",
                "peak_MB");
    if (live) std::printf(" %10s %10s", "core_%", "rss_MB");
    std::printf("\n");
    Row(nameA.c_str(), ra, live);
    Row(nameB.c_str(), rb, live);
    std::printf("ratio %s/%s over %d pairs: wall %.2f (%.2f ... %.2f), cpu %.2f\n", nameA.c_str(),
                nameB.c_str(), runs, Median(wallRatio),
                *std::min_element(wallRatio.begin(), wallRatio.end()),
                *std::max_element(wallRatio.begin(), wallRatio.end()), Median(cpuRatio));
    std::printf("ratio_wall %.3f\nratio_cpu %.3f\n", Median(wallRatio), Median(cpuRatio));
    if (live)
        std::printf("ratio_core %.3f\nratio_rss %.3f\n", Median(shareRatio), Median(rssRatio));
    return 0;
}
