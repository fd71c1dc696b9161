/*
 * Runs the count callback on its own thread whenever the device's descriptor reports something,
 * sleeping in poll in between; an eventfd beside it wakes the same poll to end the loop.
 */
#include "app/counting_thread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vx {

// thread_ is the last member, so both descriptors and count_ are ready before Run starts.
CountingThread::CountingThread(int deviceFd, std::function<void()> count)
    : deviceFd_(deviceFd),
      stopFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      count_(std::move(count)),
      thread_([this] { Run(); }) {}

CountingThread::~CountingThread() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
    // Join before close: Run still polls stopFd_.
    if (thread_.joinable()) thread_.join();
    ::close(stopFd_);
}

void CountingThread::Run() {
    pthread_setname_np(pthread_self(), "vx-counting");
    for (;;) {
        pollfd fds[2] = {{deviceFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0 || (fds[0].revents & POLLNVAL) != 0) return;
        // The drain clears the descriptor: a block that comes after it wakes the poll again.
        if (fds[0].revents != 0) count_();
    }
}

}  // namespace vx
