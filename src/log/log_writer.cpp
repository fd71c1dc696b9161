#include "log/log_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/cp932.h"

namespace vx {

namespace {

bool WriteAll(int fd, const char* data, size_t size, int* error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool LogWriter::Create(const std::string& path, std::string* reason) {
    Close();
    path_ = path;
    if (lostRecords_ > 0) Tell("");
    lostRecords_ = 0;
    replacedReported_ = false;
    // No O_TRUNC here: a file another program holds locked must not be emptied under it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (reason) *reason = std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (reason)
            *reason = error == EWOULDBLOCK ? "the file is in use by another program"
                                           : std::strerror(error);
        ::close(fd);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        if (reason) *reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool LogWriter::FileWasReplaced() const {
    struct stat open {};
    if (::fstat(fd_, &open) != 0 || !S_ISREG(open.st_mode)) return false;
    if (open.st_nlink == 0) return true;
    struct stat named {};
    return ::stat(path_.c_str(), &named) != 0 || named.st_dev != open.st_dev ||
           named.st_ino != open.st_ino;
}

void LogWriter::ReopenReplacedFile() {
    // Appending: a file someone put in its place keeps what it holds.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const std::string why = ok ? "" : std::strerror(fd < 0 ? errno : EWOULDBLOCK);
    if (ok) {
        ::close(fd_);
        fd_ = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
    const std::string tail = ok ? "the records go on in a new file of that name"
                                : "it cannot be made again (" + why + ")";
    std::string message;
    if (!replacedReported_) {
        replacedReported_ = true;
        message = "The log file was deleted or replaced while open.\n" + path_ + "\n(" + tail + ")";
    }
    Tell("Log: file deleted or replaced; " + tail, std::move(message));
}

void LogWriter::WriteLogRecord(std::string_view utf8Record) {
    if (fd_ < 0) return;
    if (FileWasReplaced()) ReopenReplacedFile();
    std::string bytes = ToCp932(utf8Record);
    bytes.push_back('\0');
    int error = 0;
    // Where the record starts, so that a write cut short (a full disk) can be taken back.
    const off_t start = ::lseek(fd_, 0, SEEK_END);
    bool ok = WriteAll(fd_, bytes.data(), bytes.size(), &error);
    // A record cut short is worse than none: the file stays a sequence of whole records.
    if (!ok && start >= 0 && ::ftruncate(fd_, start) == 0) (void)::lseek(fd_, start, SEEK_SET);
    // Still the deleted file: the record did not reach any file the user can see.
    if (ok && FileWasReplaced()) {
        ok = false;
        error = ENOENT;
    }
    // A device that cannot sync (EINVAL, EROFS) has nothing to lose; any other failure has.
    if (ok && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        error = errno;
        ok = false;
    }
    if (!ok) ReportFailure(error);
}

void LogWriter::ReportFailure(int error) {
    ++lostRecords_;
    const std::string why = std::strerror(error);
    std::string status =
        "Log: " + std::to_string(lostRecords_) + " record(s) not saved (" + why + ")";
    std::string message;
    if (lostRecords_ == 1) message = "Fail to write the log file.\n" + path_ + "\n(" + why + ")";
    Tell(std::move(status), std::move(message));
}

void LogWriter::Close() {
    if (fd_ < 0) return;
    ::close(fd_);  // also releases the lock
    fd_ = -1;
}

}  // namespace vx
