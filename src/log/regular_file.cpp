#include "log/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx {

namespace {

// Opens `path` (made when missing) only as a regular file of its own; `flags` are added to the
// write-only open. The descriptor is blocking again once the checks are passed.
int OpenOwnRegularFile(const std::string& path, int flags, std::string* reason) {
    auto refuse = [&](const std::string& why) {
        if (reason) *reason = why;
        return -1;
    };
    // O_NONBLOCK: a FIFO without a reader must not hold the program at the open.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        const int error = errno;
        // ELOOP is how O_NOFOLLOW refuses a link; ENXIO a FIFO nobody reads. Say what is there.
        struct stat there {};
        if ((error == ELOOP || error == ENXIO || error == EISDIR || error == EOPNOTSUPP) &&
            ::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode))
            return refuse(NotRegularReason(there.st_mode));
        return refuse(std::strerror(error));
    }
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = NotRegularReason(st.st_mode);
    else if (st.st_nlink > 1)
        why = "the file has another name (a hard link); it is not written through";
    else if (::fcntl(fd, F_SETFL, flags & O_APPEND) != 0)
        why = std::strerror(errno);
    if (!why.empty()) {
        ::close(fd);
        return refuse(why);
    }
    return fd;
}

}  // namespace

std::string NotRegularReason(unsigned mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISLNK(mode)) return "it is a symbolic link, not a regular file";
    if (S_ISFIFO(mode)) return "it is a FIFO (named pipe), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISDIR(mode)) return "it is a folder, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

int OpenRegularFileForAppend(const std::string& path, std::string* reason) {
    return OpenOwnRegularFile(path, O_APPEND, reason);
}

bool WriteRegularFile(const std::string& path, std::string_view bytes, std::string* reason) {
    const int fd = OpenOwnRegularFile(path, 0, reason);
    if (fd < 0) return false;
    int error = ::ftruncate(fd, 0) == 0 ? 0 : errno;
    while (error == 0 && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0 && reason) *reason = std::strerror(error);
    return error == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace vx
