#include "log/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx {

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
    auto refuse = [&](const std::string& why) {
        if (reason) *reason = why;
        return -1;
    };
    // O_NONBLOCK: a FIFO without a reader must not hold the program at the open.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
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
    else if (::fcntl(fd, F_SETFL, O_APPEND) != 0)
        why = std::strerror(errno);
    if (!why.empty()) {
        ::close(fd);
        return refuse(why);
    }
    return fd;
}

}  // namespace vx
