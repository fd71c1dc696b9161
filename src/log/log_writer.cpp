#include "log/log_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/cp932.h"
#include "log/regular_file.h"

namespace vx {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The log's folder is missing: say why it could not be made, as making it would fail now.
std::string MissingFolderReason(const std::string& folder) {
    if (::access(FolderOf(folder).c_str(), W_OK | X_OK) != 0)
        return "the log folder " + folder + " cannot be made (" + std::strerror(errno) + ")";
    return "the log folder " + folder + " is missing";
}

}  // namespace

bool LogWriter::Create(const std::string& path, std::string* reason) {
    Close();
    path_ = path;
    if (lostRecords_ > 0) Tell("");
    lostRecords_ = 0;
    replacedReported_ = false;
    // No O_TRUNC here: a file another program holds locked must not be emptied under it.
    std::string why;
    const int fd = OpenRegularFileForAppend(path, &why);
    if (fd < 0) {
        struct stat folder {};
        const std::string folderPath = FolderOf(path);
        if (::stat(folderPath.c_str(), &folder) != 0 && errno == ENOENT)
            why = MissingFolderReason(folderPath);
        if (reason) *reason = why;
        return false;
    }
    if (opened) opened(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (reason)
            *reason = error == EWOULDBLOCK ? "the file is in use by another program"
                                           : std::strerror(error);
        ::close(fd);
        return false;
    }
    if (::ftruncate(fd, 0) != 0) {
        if (reason) *reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    file_.Adopt(fd);
    return true;
}

bool LogWriter::FileWasReplaced() const {
    struct stat open {};
    if (::fstat(file_.fd(), &open) != 0 || !S_ISREG(open.st_mode)) return false;
    if (open.st_nlink == 0) return true;
    // lstat: a link put in the file's place is a replacement, whatever it points to.
    struct stat named {};
    return ::lstat(path_.c_str(), &named) != 0 || named.st_dev != open.st_dev ||
           named.st_ino != open.st_ino;
}

void LogWriter::ReopenReplacedFile() {
    // Appending: a file someone put in its place keeps what it holds; a link or a FIFO put
    // there is refused, so no record goes anywhere but a regular file at the log's path.
    std::string why;
    const int fd = OpenRegularFileForAppend(path_, &why);
    const bool ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0 && !ok) why = std::strerror(EWOULDBLOCK);
    if (ok) {
        Flush();
        file_.Adopt(fd);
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
    if (!file_.IsOpen()) return;
    if (FileWasReplaced()) ReopenReplacedFile();
    std::string bytes = ToCp932(utf8Record);
    bytes.push_back('\0');
    int error = 0;
    bool ok = file_.AppendWhole(bytes, &error);
    // Still the deleted file: the record did not reach any file the user can see.
    if (ok && FileWasReplaced()) {
        ok = false;
        error = ENOENT;
    }
    if (!ok) {
        ReportFailure(error);
        return;
    }
    file_.Written();
    FlushIfDue();
}

void LogWriter::FlushIfDue() {
    int error = 0;
    if (const int lost = file_.FlushIfDue(&error)) ReportFailure(error, lost);
}

void LogWriter::Flush() {
    int error = 0;
    if (const int lost = file_.Flush(&error)) ReportFailure(error, lost);
}

void LogWriter::ReportFailure(int error, int records) {
    lostRecords_ += records;
    const std::string why = std::strerror(error);
    std::string status =
        "Log: " + std::to_string(lostRecords_) + " record(s) not saved (" + why + ")";
    std::string message;
    if (lostRecords_ == records)
        message = "Fail to write the log file.\n" + path_ + "\n(" + why + ")";
    Tell(std::move(status), std::move(message));
}

void LogWriter::Close() {
    if (!file_.IsOpen()) return;
    Flush();
    file_.Close();  // also releases the lock
}

}  // namespace vx
