#include "outputs/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/regular_file.h"

namespace vx {

bool OutputFile::Open(const std::string& path, bool empty, std::string* reason) {
    Close();
    path_ = path;
    if ((lost_ > 0 || broken_) && notices_) notices_({"", ""});
    lost_ = 0;
    broken_ = false;
    told_ = false;
    std::string why;
    int fd = OpenRegularFileForAppend(path, &why);
    if (fd >= 0 && opened) opened(fd);
    if (fd >= 0 && empty && ::ftruncate(fd, 0) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        broken_ = true;
        told_ = true;
        if (reason) {
            *reason = why;
        } else if (notices_) {
            const std::string text = what_ + ": cannot write " + path + " (" + why + ")";
            notices_({text, text});
        }
        return false;
    }
    fd_ = fd;
    return true;
}

bool OutputFile::Holds(int fd) const {
    struct stat mine {
    }, other{};
    return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::fstat(fd, &other) == 0 &&
           mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

void OutputFile::Abandon(const std::string& why) {
    if (fd_ < 0) return;
    Close();
    broken_ = true;
    told_ = true;
    if (notices_) {
        const std::string text = what_ + ": not written to " + path_ + " (" + why + ")";
        notices_({text, text});
    }
}

void OutputFile::UseStdout() {
    Close();
    path_ = "stdout";
    stdout_ = true;
}

void OutputFile::WriteLine(std::string_view line) {
    if (stdout_) {
        // stdout may be a pipe that closed: SIGPIPE is ignored where the program runs unattended.
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
            std::fflush(stdout) != 0)
            Fail(errno ? errno : EIO);
        return;
    }
    if (fd_ < 0) {
        if (broken_) Fail(ENOENT);
        return;
    }
    // Where the line starts, so that a line a full disk cuts short can be taken back.
    const off_t start = ::lseek(fd_, 0, SEEK_END);
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            if (start >= 0) (void)::ftruncate(fd_, start);
            Fail(error);
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (unsynced_++ == 0) firstUnsynced_ = std::chrono::steady_clock::now();
    FlushIfDue();
}

void OutputFile::FlushIfDue() {
    if (unsynced_ == 0) return;
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - firstUnsynced_;
    if (batchSeconds_ <= 0 || waited.count() >= batchSeconds_) Flush();
}

void OutputFile::Flush() {
    if (fd_ < 0 || unsynced_ == 0) return;
    const int lines = unsynced_;
    unsynced_ = 0;
    // As the log: lines reach the disk at once. A device that cannot sync loses nothing; any
    // other failure may have lost every line since the last sync.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(errno, lines);
}

void OutputFile::Fail(int error, int lines) {
    lost_ += lines;
    if (!notices_) return;
    const std::string why = std::strerror(error);
    OutputNotice n;
    n.status = what_ + ": " + std::to_string(lost_) + " line(s) not saved" +
               (broken_ ? "" : " (" + why + ")");
    if (!told_) n.message = what_ + ": cannot write " + path_ + "\n(" + why + ")";
    told_ = true;
    notices_(n);
}

void OutputFile::Close() {
    Flush();
    unsynced_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    stdout_ = false;
    broken_ = false;
}

}  // namespace vx
