#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vx::test {

struct ChildResult {
    bool exited = false;  // false: killed by a signal, or still running at the timeout
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// A program started with its stdout and stderr read into memory; `environment` entries
// ("NAME=value") are added to this process's own.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    void Signal(int signal) const;
    // The child's memory map, while it runs.
    std::string Maps() const;
    // Reads the output until the child's stderr holds `text`, it ends, or `timeout` passes;
    // returns its stderr so far. What is read here is in Wait's result too.
    std::string ErrUntil(const std::string& text, std::chrono::milliseconds timeout);
    // Reads the output until the child ends; kills it with SIGKILL after `timeout`.
    ChildResult Wait(std::chrono::milliseconds timeout);

  private:
    // Reads both streams until `done`, their end (true) or `deadline` (false).
    bool ReadOutput(std::chrono::steady_clock::time_point deadline,
                    const std::function<bool()>& done);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    bool reaped_ = false;
    bool outOpen_ = true;
    bool errOpen_ = true;
    std::string out_;
    std::string err_;
};

ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(120));

}  // namespace vx::test
