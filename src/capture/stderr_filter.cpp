#include "capture/stderr_filter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "capture/sound_libraries.h"

namespace vx {

namespace {

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
void DropJackMessage(const char*) {}

// libjack comes with PortAudio, in the global scope; its message hooks are set only where it is
// loaded.
void QuietJack() {
    using Setter = void (*)(void (*)(const char*));
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<Setter>(::dlsym(RTLD_DEFAULT, name))) set(DropJackMessage);
}

void WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // nowhere to tell it
        data += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

bool IsSoundLibraryLine(const char* line, size_t length) {
    const std::string_view text(line, length);
    // PortAudio's PA_ENSURE and PA_UNLESS lines, and its ALSA host's own complaints.
    if (text.rfind("Expression '", 0) == 0 && text.find("' failed in '") != std::string_view::npos)
        return true;
    return text.rfind("PaAlsaStream", 0) == 0 || text.rfind("PaUnixThread", 0) == 0 ||
           text.rfind("ALSA lib ", 0) == 0;
}

struct SoundLibraryQuiet::Parts {
    int realStderr = -1;
    int readEnd = -1;
    std::thread forwarder;
    std::atomic<bool> stop{false};

    void Forward() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            // A child may hold the pipe too: the end is told by `stop`, not only by EOF.
            pollfd p{readEnd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                if (stop.load()) break;
                continue;
            }
            const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
            size_t at = 0;
            for (size_t end; (end = pending.find('\n', at)) != std::string::npos; at = end + 1)
                if (!IsSoundLibraryLine(pending.data() + at, end - at))
                    WriteAll(realStderr, pending.data() + at, end + 1 - at);
            pending.erase(0, at);
        }
        if (!pending.empty() && !IsSoundLibraryLine(pending.data(), pending.size()))
            WriteAll(realStderr, pending.data(), pending.size());
    }
};

SoundLibraryQuiet::SoundLibraryQuiet() : parts_(std::make_unique<Parts>()) {
    // Loaded now: the card about to be opened needs them.
    if (const AlsaLibrary* alsa = LoadAlsa(nullptr))
        alsa->snd_lib_error_set_handler(DropAlsaMessage);
    if (LoadPortAudio(nullptr)) QuietJack();
    int fds[2];
    std::fflush(stderr);
    parts_->realStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (parts_->realStderr < 0 || ::pipe2(fds, O_CLOEXEC) != 0) return;
    if (::dup2(fds[1], STDERR_FILENO) < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    ::close(fds[1]);
    parts_->readEnd = fds[0];
    parts_->forwarder = std::thread([p = parts_.get()] { p->Forward(); });
}

SoundLibraryQuiet::~SoundLibraryQuiet() {
    std::fflush(stderr);
    if (parts_->realStderr < 0) return;
    // The pipe's last write end goes: the forwarder reads to its end and stops.
    ::dup2(parts_->realStderr, STDERR_FILENO);
    parts_->stop.store(true);
    if (parts_->forwarder.joinable()) parts_->forwarder.join();
    if (parts_->readEnd >= 0) ::close(parts_->readEnd);
    ::close(parts_->realStderr);
}

}  // namespace vx
