/*
 * Brings signals into the Qt event loop through a pipe. OnSignal writes the signal number as one
 * byte, the notifier sees the pipe become readable, and Read passes each byte to onSignal_. If the
 * pipe cannot be made, no handler is installed and ok() stays false.
 */
#include "app/signal_bridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace vx {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler gets no object, so it finds the pipe here; -1 means there is no bridge.
std::atomic<int> gWriteFd{-1};

void OnSignal(int signal) {
    // write can change errno, which the interrupted code may be about to check.
    const int saved = errno;
    const int fd = gWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // The pipe does not block: when it is full the byte is dropped rather than the handler
        // hanging.
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

SignalBridge::SignalBridge(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    // Set before the handlers are installed, so the first signal already finds the pipe.
    gWriteFd.store(writeFd_);
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a call blocked in a read, a write or an open returns, so a stop is seen.
    sa.sa_flags = 0;
    for (int s : kSignals) sigaction(s, &sa, nullptr);
}

void SignalBridge::Disarm() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) sigaction(s, &sa, nullptr);
}

SignalBridge::~SignalBridge() {
    // A copy, because a failed exchange overwrites it and writeFd_ is still needed for the close.
    int mine = writeFd_;
    // Only the newest bridge owns the handlers.
    if (gWriteFd.compare_exchange_strong(mine, -1)) Disarm();
    // The notifier must go before the descriptor it watches is closed.
    notifier_.reset();
    if (writeFd_ >= 0) close(writeFd_);
    if (readFd_ >= 0) close(readFd_);
}

void SignalBridge::Read() {
    unsigned char bytes[16];
    // Takes up to 16 signals at once; any left keep the pipe readable and wake the notifier again.
    // A failed read gives -1 and the loop does not run.
    const ssize_t n = read(readFd_, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) onSignal_(bytes[i]);
}

}  // namespace vx
