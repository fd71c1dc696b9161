/*
 * Runs a program with its stdout and stderr caught in two pipes. The constructor forks and keeps
 * the read ends; ReadOutput gathers both streams into out_ and err_, either until a text appears
 * (ErrUntil) or until both streams end (Wait). Wait hands over the collected text and reaps the
 * child, and reaped_ then keeps Signal and the destructor away from a pid the system may have
 * given to another process.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

extern char** environ;

namespace vx::test {

namespace {

// Appends what is readable; false at the end of the stream.
bool Drain(int fd, std::string& into) {
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // An interrupted or empty read is not the end of the stream; a read of 0 bytes is.
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of other programs the test starts: a stray copy of
    // a write end would hold back the end of the stream. The dup2 copies made in the child do
    // survive the exec.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    // The given entries replace this process's entries of the same name.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // The name is what precedes '='. Given "HOME=/tmp/x", the inherited "HOME=/root" is left
        // out and the given entry is added after the loop.
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& mine : environment)
            replaced = replaced || mine.substr(0, mine.find('=')) == name;
        if (!replaced) env.emplace_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // Pointers are taken once `env` is complete, since a growing vector would move its strings.
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);

    // Both arrays are ready before the fork, so the child has little to do before execve. That
    // call does not search PATH: argv[0] must be a path.
    pid_ = ::fork();
    if (pid_ == 0) {
        // A group of its own: one stopped (SIGSTOP) in the suite's group would get SIGHUP from
        // the kernel should that group be orphaned (a suite started in the background whose
        // shell has gone).
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent has just closed its write ends; with them open, the pipes would never report
    // their end.
    outFd_ = out[0];
    errFd_ = err[0];
    if (pid_ < 0) {
        ::close(outFd_);
        ::close(errFd_);
        outFd_ = errFd_ = -1;
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
}

void ChildProcess::Signal(int signal) const {
    if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

std::string ChildProcess::Maps() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/maps");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool ChildProcess::ReadOutput(std::chrono::steady_clock::time_point deadline,
                              const std::function<bool()>& done) {
    // `done` is checked before the deadline, so text that came with the last read still counts.
    // False means the deadline passed; true also covers both streams having ended.
    while ((outOpen_ || errOpen_) && !done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Both pipes are watched together, because a child blocked on a full stderr would never
        // finish its stdout. poll() skips an entry whose descriptor is -1, which is how a finished
        // stream drops out.
        pollfd fds[2] = {{outOpen_ ? outFd_ : -1, POLLIN, 0}, {errOpen_ ? errFd_ : -1, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        if (outOpen_ && (fds[0].revents & (POLLIN | POLLHUP))) outOpen_ = Drain(outFd_, out_);
        if (errOpen_ && (fds[1].revents & (POLLIN | POLLHUP))) errOpen_ = Drain(errFd_, err_);
    }
    return true;
}

std::string ChildProcess::ErrUntil(const std::string& text, std::chrono::milliseconds timeout) {
    // The caller gets all of stderr so far, found or not, and must check it. Any stdout read
    // meanwhile stays in out_ for Wait.
    if (pid_ > 0)
        ReadOutput(std::chrono::steady_clock::now() + timeout,
                   [&] { return err_.find(text) != std::string::npos; });
    return err_;
}

ChildResult ChildProcess::Wait(std::chrono::milliseconds timeout) {
    ChildResult result;
    if (pid_ <= 0) return result;
    // The condition never holds, so this reads until both streams end or time runs out.
    if (!ReadOutput(std::chrono::steady_clock::now() + timeout, [] { return false; })) {
        result.timedOut = true;
        ::kill(pid_, SIGKILL);
    }
    // Moves the text out, so Wait is meant to be called once.
    result.out = std::move(out_);
    result.err = std::move(err_);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) {
        reaped_ = true;
        if (WIFEXITED(status)) {
            // After a timeout `exited` stays false even if the child managed to exit before the
            // SIGKILL reached it.
            result.exited = !result.timedOut;
            result.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
    }
    return result;
}

ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment,
                     std::chrono::milliseconds timeout) {
    ChildProcess child(argv, environment);
    return child.Wait(timeout);
}

}  // namespace vx::test
