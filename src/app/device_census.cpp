/*
 * Asks a separate program for its device list: ListDevicesWith runs it in a child process and
 * collects its standard output through a pipe, and DeviceNamesOfListing turns that text into
 * names. One deadline covers all the reading. The child is reaped on each path once the fork has
 * worked, and its output counts only if it ended by itself with exit code 0.
 */
#include "app/device_census.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>

namespace vx {

namespace {

constexpr auto kListingTimeout = std::chrono::seconds(5);

}  // namespace

std::vector<std::string> DeviceNamesOfListing(const std::string& listing) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        // A last line without a newline still counts.
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
            ++digits;
        if (digits == 0 || line.compare(digits, 2, ": ") != 0) continue;
        // The number must be the next index, so a name's position in the result is its number in
        // the listing: "0: A", "2: B", "1: C" gives A and C.
        if (std::stoul(line.substr(0, digits)) != names.size()) continue;
        names.push_back(line.substr(digits + 2));
    }
    return names;
}

std::optional<std::vector<std::string>> ListDevicesWith(const std::string& program,
                                                        const std::vector<std::string>& extra) {
    std::vector<std::string> args{program, "--list-devices"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must stay unchanged until the exec.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // Both ends close on exec; only the copy that dup2 puts on standard output stays open in the
    // new program.
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    // Only calls that are safe in the child of a threaded program, until the exec.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string listing;
    const auto deadline = std::chrono::steady_clock::now() + kListingTimeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // anew.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // Zero means that no process holds the write end any more, which is why the parent closes
        // its own copy first.
        if (n <= 0) break;
        listing.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // Without the kill, the wait below would last as long as the child does.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed exec ends here too, as exit code 127. A run that succeeds but lists nothing gives
    // an empty vector, not nullopt.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return DeviceNamesOfListing(listing);
}

}  // namespace vx
