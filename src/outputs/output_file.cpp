/*
 * Writes whole lines to one file or to stdout and turns failures into notices. Open starts afresh
 * for a path and hands the descriptor to file_, WriteLine appends and syncs when due, and lines
 * that fail to be written or synced go through Fail, which adds them to lost_. broken_ marks a
 * file that could not be had, so that lines meant for it still count as lost; told_ holds back a
 * second message until the next Open.
 */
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
        // Read before the close below, which may change errno.
        why = std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        // From here WriteLine counts each line as lost; told_ is set because the failure is told
        // below or handed to the caller.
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
    file_.Adopt(fd);
    return true;
}

bool OutputFile::Holds(int fd) const {
    struct stat mine {
    }, other{};
    // Device and inode together identify a file, so it is recognised under another path too. A
    // closed file or a failed fstat gives false.
    return file_.IsOpen() && ::fstat(file_.fd(), &mine) == 0 && ::fstat(fd, &other) == 0 &&
           mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

void OutputFile::Abandon(const std::string& why) {
    if (!file_.IsOpen()) return;
    // Close clears broken_, so the flag has to be set after it.
    Close();
    broken_ = true;
    told_ = true;
    if (notices_) {
        const std::string text = what_ + ": not written to " + path_ + " (" + why + ")";
        notices_({text, text});
    }
}

bool OutputFile::OpenAnew(const std::string& path, std::string_view firstLine) {
    if (!Open(path, true)) return false;
    // A header that cannot be written counts as a lost line, and the result is still true.
    WriteLine(std::string(firstLine) + "\n");
    return true;
}

void OutputFile::UseStdout() {
    // Close also clears stdout_, hence the flag is set afterwards.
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
    if (!file_.IsOpen()) {
        // The ENOENT is not shown: while broken_ is set, Fail leaves the cause out of the status,
        // and told_ already holds back the message.
        if (broken_) Fail(ENOENT);
        return;
    }
    int error = 0;
    if (!file_.AppendWhole(line, &error)) {
        Fail(error);
        return;
    }
    file_.Written();
    FlushIfDue();
}

void OutputFile::FlushIfDue() {
    int error = 0;
    // The result is the number of lines lost, so one failed sync of a batch can add several to
    // lost_ at once.
    if (const int lost = file_.FlushIfDue(&error)) Fail(error, lost);
}

void OutputFile::Flush() {
    int error = 0;
    if (const int lost = file_.Flush(&error)) Fail(error, lost);
}

void OutputFile::Fail(int error, int lines) {
    // Counted before the sink is looked at, so LostLines is right without one.
    lost_ += lines;
    if (!notices_) return;
    const std::string why = std::strerror(error);
    OutputNotice n;
    // The status carries the running total at each failure, the message comes only with the first.
    n.status = what_ + ": " + std::to_string(lost_) + " line(s) not saved" +
               (broken_ ? "" : " (" + why + ")");
    if (!told_) n.message = what_ + ": cannot write " + path_ + "\n(" + why + ")";
    told_ = true;
    notices_(n);
}

void OutputFile::Close() {
    // Flushed while the path and flags still describe this file, so a failed sync is told under
    // its name. lost_ and told_ stay until the next Open.
    Flush();
    file_.Close();
    stdout_ = false;
    broken_ = false;
}

}  // namespace vx
