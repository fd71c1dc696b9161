#include "settings/settings_file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "log/regular_file.h"

namespace vx {

namespace {

// Temporary files are "<name>.tmp-" and six random characters.
constexpr std::string_view kTempMark = ".tmp-";
constexpr int kTempNameTries = 100;
// Opens of a file that keeps coming and going between the open and the look.
constexpr int kOpenTries = 5;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Fail(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The file a save replaces: the path itself, or the end of the links it names. Empty, with
// `error` set, for a link that leads nowhere (a file is never made where a dangling link points).
std::string SaveTarget(const std::string& path, std::string* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        Fail(error, path + " is a symbolic link whose target cannot be reached", errno);
        return {};
    }
    std::string target = real;
    std::free(real);
    return target;
}

// A temporary file that holds its own lock from the start: an unlocked one is a killed save's
// leftover, which RemoveLeftovers may take away at any moment.
int CreateTempFile(const std::string& target, std::string* tempPath, int* err) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        std::string name = target + std::string(kTempMark);
        for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *err = errno;
            return -1;
        }
        struct stat st {};
        // Taken for a leftover between the open and the lock: that one is gone, try another.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        *tempPath = std::move(name);
        return fd;
    }
    *err = EEXIST;
    return -1;
}

// Removes the temporary files of `target` that no save holds: what a kill in a save left.
void RemoveLeftovers(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string prefix = NameOf(target) + std::string(kTempMark);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat open {
        }, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0 &&
            S_ISREG(open.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
            named.st_ino == open.st_ino && named.st_dev == open.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

std::string LargerThan(size_t limit) {
    return limit >= (1u << 20) ? "larger than " + std::to_string(limit >> 20) + " MB"
                               : "larger than " + std::to_string(limit >> 10) + " KB";
}

}  // namespace

SmallFile ReadSmallFile(const std::string& path, size_t limit) {
    SmallFile result;
    int fd = -1;
    int err = 0;
    bool appeared = false;
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) break;
        err = errno;
        struct stat st {};
        // There after all: another save renamed its file into place just now. Opened again.
        appeared = err == ENOENT && ::stat(path.c_str(), &st) == 0;
        if (!appeared) break;
    }
    if (fd < 0) {
        // A dangling link is as good as no file: nothing of the user's is in it.
        result.missing = err == ENOENT && !appeared;
        if (!result.missing) result.reason = std::strerror(err);
        return result;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (known) result.mode = st.st_mode;
    if (!known) {
        result.reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result.reason = NotRegularReason(st.st_mode);
    } else if (static_cast<size_t>(st.st_size) > limit) {
        result.reason = LargerThan(limit);
    } else {
        std::string bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.reason = std::strerror(errno);
                break;
            }
            if (n == 0) {
                result.bytes = std::move(bytes);
                break;
            }
            // The file may grow while it is read.
            if (bytes.size() + static_cast<size_t>(n) > limit) {
                result.reason = LargerThan(limit);
                break;
            }
            bytes.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

void MakeUserWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if ((st.st_mode & S_IWUSR) != 0) return;
    (void)::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    const std::string target = SaveTarget(path, error);
    if (target.empty()) return false;
    struct stat old {};
    const bool hadFile = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    RemoveLeftovers(target);
    std::string temp;
    int err = 0;
    const int fd = CreateTempFile(target, &temp, &err);
    if (fd < 0) return Fail(error, target + std::string(kTempMark) + "*", err);

    if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
    if (err == 0 && !WriteAll(fd, bytes)) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // Renamed while still locked, so no other save can take it for a leftover.
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) ::unlink(temp.c_str());
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) return Fail(error, path, err);

    // The rename itself is durable only once the folder is synced.
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace vx
