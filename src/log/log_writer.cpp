#include "log/log_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/window_ops.h"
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
    if (lostRecords_ > 0 && window_) window_->ShowStatus(StatusField::LogWrite, "");
    lostRecords_ = 0;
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

void LogWriter::WriteLogRecord(std::string_view utf8Record) {
    if (fd_ < 0) return;
    std::string bytes = ToCp932(utf8Record);
    bytes.push_back('\0');
    int error = 0;
    bool ok = WriteAll(fd_, bytes.data(), bytes.size(), &error);
    // A device that cannot sync (EINVAL, EROFS) has nothing to lose; any other failure has.
    if (ok && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        error = errno;
        ok = false;
    }
    if (!ok) ReportFailure(error);
}

void LogWriter::ReportFailure(int error) {
    ++lostRecords_;
    if (!window_) return;
    const std::string why = std::strerror(error);
    std::string status =
        "Log: " + std::to_string(lostRecords_) + " record(s) not saved (" + why + ")";
    window_->ShowStatus(StatusField::LogWrite, status);
    if (lostRecords_ == 1) {
        // Counted before the box: blocks processed while it is open must not show it again.
        const std::string text = "Fail to write the log file.\n" + path_ + "\n(" + why + ")";
        window_->ShowMessage(text, "", MessageIcon::Warning, true);
    }
}

void LogWriter::Close() {
    if (fd_ < 0) return;
    ::close(fd_);  // also releases the lock
    fd_ = -1;
}

}  // namespace vx
