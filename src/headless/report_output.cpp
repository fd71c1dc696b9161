#include "headless/report_output.h"

#include <poll.h>
#include <stdio_ext.h>

#include <cerrno>
#include <cstring>

#include "cli/stop_signals.h"

namespace vx {

namespace {

constexpr int kWaitStepMs = 250;

// False once a stop was asked for while the output still cannot take a line.
bool WaitUntilWritable(int fd) {
    // A stream in memory has no descriptor and never waits.
    if (fd < 0) return true;
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, kWaitStepMs);
        // Ready, or an error the write itself will name.
        if (n > 0 || (n < 0 && errno != EINTR)) return true;
        if (StopSignals::Requested()) return false;
    }
}

}  // namespace

bool WriteReportLine(std::FILE* out, std::string_view line, std::string* error) {
    if (!WaitUntilWritable(::fileno(out))) {
        if (error) *error = "nobody reads it (a stop was asked for while it was full)";
        return false;
    }
    errno = 0;
    const bool ok =
        std::fwrite(line.data(), 1, line.size(), out) == line.size() && std::fflush(out) == 0;
    if (ok) return true;
    if (error) *error = errno != 0 ? std::strerror(errno) : "write failed";
    // What stayed in the buffer would go out later, glued to another line.
    ::__fpurge(out);
    std::clearerr(out);
    return false;
}

}  // namespace vx
