#include "log/durable_file.h"

#include <unistd.h>

#include <cerrno>

namespace vx {

void DurableFile::Adopt(int fd) {
    Close();
    fd_ = fd;
}

bool DurableFile::AppendWhole(std::string_view bytes, int* error) {
    // Where the piece starts, so that a write cut short can be taken back.
    const off_t start = ::lseek(fd_, 0, SEEK_END);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = n < 0 ? errno : EIO;
            // A piece cut short is worse than none: the file stays a sequence of whole ones.
            if (start >= 0 && ::ftruncate(fd_, start) == 0) (void)::lseek(fd_, start, SEEK_SET);
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void DurableFile::Written() {
    if (unsynced_++ == 0) firstUnsynced_ = std::chrono::steady_clock::now();
}

int DurableFile::FlushIfDue(int* error) {
    if (unsynced_ == 0) return 0;
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - firstUnsynced_;
    if (batchSeconds_ > 0 && waited.count() < batchSeconds_) return 0;
    return Flush(error);
}

int DurableFile::Flush(int* error) {
    if (fd_ < 0 || unsynced_ == 0) return 0;
    const int pieces = unsynced_;
    unsynced_ = 0;
    ++syncs_;
    // A device that cannot sync (EINVAL, EROFS) has nothing to lose; any other failure may have
    // lost every piece since the last sync.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        *error = errno;
        return pieces;
    }
    return 0;
}

void DurableFile::Close() {
    unsynced_ = 0;
    if (fd_ >= 0) ::close(fd_);  // also releases a lock on it
    fd_ = -1;
}

}  // namespace vx
