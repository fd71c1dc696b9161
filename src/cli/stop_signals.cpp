#include "cli/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace vx {

namespace {

constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gRequested{0};
std::atomic<int> gWakeFd{-1};
struct sigaction gOld[kStopSignals.size()];
struct sigaction gOldPipe;

void OnStopSignal(int signal) {
    const int saved = errno;
    int expected = 0;
    gRequested.compare_exchange_strong(expected, signal);
    const int fd = gWakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already wakes the loop; nothing to do about a failed write here.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
    gRequested.store(0);
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) == 0) gWakeFd.store(pipe_[1]);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call blocked in a read, a write or an open returns, so a stop is seen.
    action.sa_flags = 0;
    for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &action, &gOld[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &gOldPipe);
}

StopSignals::~StopSignals() {
    for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &gOld[i], nullptr);
    sigaction(SIGPIPE, &gOldPipe, nullptr);
    gWakeFd.store(-1);
    for (int fd : pipe_)
        if (fd >= 0) ::close(fd);
}

int StopSignals::Requested() {
    return gRequested.load(std::memory_order_relaxed);
}

}  // namespace vx
