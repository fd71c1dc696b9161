/*
 * Loads and saves spectrum records, with the extension of the file name alone choosing the format.
 * WriteSpectrumFile builds the whole text in memory and passes it to ReplaceFile, which puts it in
 * place by a rename. ReadSpectrumFile goes the other way: ReadWholeFile fetches the bytes within a
 * size limit, and the reader of that format fills the record. An error message starts with the
 * path, whichever step failed.
 */
#include "spectrum/spectrum_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace vx {

namespace {

constexpr off_t kLargestFile = 64 << 20;

std::string Lower(std::string s) {
    // The lambda takes an unsigned char because tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // The size is tested first, so the subtraction cannot wrap around for a name shorter than the
    // tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool WriteAll(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        // write may take only part of the text, so at moves on by what was taken and the rest is
        // offered again. An interrupted call is repeated; a result of 0 counts as failure, so the
        // loop cannot spin.
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

SpectrumFormat FormatOfPath(const std::string& path) {
    const std::string p = Lower(path);
    if (EndsWith(p, ".n42")) return SpectrumFormat::N42;
    if (EndsWith(p, ".json")) return SpectrumFormat::Npes;
    if (EndsWith(p, ".spe")) return SpectrumFormat::Spe;
    if (EndsWith(p, ".csv")) return SpectrumFormat::Csv;
    return SpectrumFormat::Unknown;
}

bool WriteSpectrumFile(const std::string& path, const SpectrumRecord& record, std::string* error) {
    std::string text;
    switch (FormatOfPath(path)) {
        case SpectrumFormat::N42:
            text = N42Text(record);
            break;
        case SpectrumFormat::Npes:
            text = NpesText(record);
            break;
        case SpectrumFormat::Spe:
            text = SpeText(record.foreground, record.deviceName);
            break;
        case SpectrumFormat::Csv:
            text = CsvText(record.foreground);
            break;
        // An unknown extension returns here, before a file is created or replaced.
        case SpectrumFormat::Unknown:
            *error = path + ": the name must end in .n42, .json, .spe or .csv";
            return false;
    }
    return ReplaceFile(path, text, error);
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string* error) {
    std::random_device seed;
    // The temporary file lies beside the target because rename works only within one file system.
    // The random number makes it unlikely that two writers pick the same name.
    const std::string temp = path + ".part" + std::to_string(seed() % 1000000);
    // O_EXCL makes the open fail when the name is already taken, so an existing file is never
    // written into.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved at once, since close may change errno.
    const int writeErrno = errno;
    ::close(fd);
    // rename replaces whatever is at the path, a link too, and never writes through it.
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        // Takes the rename's errno when the writing went well, else the saved one, and does so
        // before unlink can change it.
        const int e = written ? errno : writeErrno;
        ::unlink(temp.c_str());
        *error = path + ": " + std::strerror(e);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, int64_t largest, std::string* text,
                   std::string* error) {
    // Non-blocking: a FIFO at the path must not hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // fstat asks about the open descriptor, not the path, so the file that is checked is the file
    // that is read, even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > largest) {
        ::close(fd);
        *error = path + ": not a regular file of at most " +
                 (largest >= (1 << 20) ? std::to_string(largest >> 20) + " MB"
                                       : std::to_string(largest >> 10) + " kB");
        return false;
    }
    // The size seen by fstat bounds the reading, so a file that grows meanwhile cannot exceed the
    // limit.
    text->assign(static_cast<size_t>(st.st_size), '\0');
    size_t at = 0;
    while (at < text->size()) {
        const ssize_t n = ::read(fd, text->data() + at, text->size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
    ::close(fd);
    // If the file shrank after fstat, this cuts off the zero bytes that were not filled.
    text->resize(at);
    return true;
}

bool ReadSpectrumFile(const std::string& path, SpectrumRecord* record, std::string* error) {
    const SpectrumFormat format = FormatOfPath(path);
    if (format == SpectrumFormat::Unknown) {
        *error = path + ": the name must end in .n42, .json, .spe or .csv";
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, kLargestFile, &text, error)) return false;
    // The readers know only the text, so their reason is collected here and the path is put in
    // front below. ReadWholeFile names the path itself.
    std::string why;
    bool ok = false;
    switch (format) {
        case SpectrumFormat::N42:
            ok = ReadN42(text, record, &why);
            break;
        case SpectrumFormat::Npes:
            ok = ReadNpes(text, record, &why);
            break;
        case SpectrumFormat::Spe:
            ok = ReadSpe(text, record, &why);
            break;
        case SpectrumFormat::Csv:
            ok = ReadCsv(text, record, &why);
            break;
        case SpectrumFormat::Unknown:
            break;
    }
    if (!ok) *error = path + ": " + why;
    return ok;
}

}  // namespace vx
