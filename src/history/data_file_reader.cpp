#include "history/data_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace vx {

namespace {

// A day of minutes is 1440 rows of under 100 bytes; far larger is no data file of ours.
constexpr size_t kMaxBytes = 64u << 20;
constexpr size_t kProblemsShown = 8;

enum Column {
    kTime,
    kMinute,
    kCounts,
    kCpm,
    kCpmLow,
    kCpmHigh,
    kCpmCorrected,
    kUsv,
    kUsvLow,
    kUsvHigh,
    kColumns
};
constexpr std::array<std::string_view, kColumns> kNames = {
    "time",  "minute",    "counts",    "cpm", "cpm_low", "cpm_high", "cpm_dead_time_corrected",
    "usv_h", "usv_h_low", "usv_h_high"};

std::vector<std::string_view> SplitCommas(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    for (;;) {
        const size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

bool ReadInt(std::string_view s, int64_t& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// '.' is the decimal point whatever the locale: from_chars never looks at it.
bool ReadNumber(std::string_view s, double& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && v == v;
}

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

bool Digits(std::string_view s, size_t at, size_t n, int& v) {
    if (at + n > s.size()) return false;
    v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    return out + (s.size() > 40 ? "...\"" : "\"");
}

}  // namespace

std::string FileTime::LocalText() const {
    const int64_t local = utcSeconds + offsetMinutes * 60;
    const int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    const int64_t secs = local - days * 86400;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d,
                  static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60));
    return text;
}

std::optional<FileTime> ParseFileTime(std::string_view s) {
    int y, mo, d, h, mi, sec;
    if (s.size() < 20 || !Digits(s, 0, 4, y) || s[4] != '-' || !Digits(s, 5, 2, mo) ||
        s[7] != '-' || !Digits(s, 8, 2, d) || s[10] != 'T' || !Digits(s, 11, 2, h) ||
        s[13] != ':' || !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, sec))
        return std::nullopt;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || sec > 60)
        return std::nullopt;
    std::string_view zone = s.substr(19);
    int offset = 0;
    if (zone != "Z") {
        int oh, om;
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if ((zone.size() != 6 && zone.size() != 5) || (zone[0] != '+' && zone[0] != '-') ||
            !Digits(zone, 1, 2, oh) || !Digits(zone, colon ? 4 : 3, 2, om) ||
            (zone.size() == 6 && !colon) || oh > 23 || om > 59)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (oh * 60 + om);
    }
    FileTime t;
    t.offsetMinutes = offset;
    t.utcSeconds = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                   h * 3600 + mi * 60 + sec - offset * 60;
    return t;
}

DataFile ParseDataFile(std::string_view bytes, std::string path) {
    DataFile file;
    file.path = std::move(path);
    using K = DataProblem::Kind;
    size_t skipped = 0;
    auto problem = [&](K kind, size_t line, std::string detail = {}, size_t count = 0) {
        if (file.problems.size() < kProblemsShown)
            file.problems.push_back({kind, line, count, std::move(detail)});
        else
            ++skipped;
    };
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (bytes.empty()) {
        problem(K::Empty, 0);
        return file;
    }
    // Lines, each without its LF (and a CR an editor may have added).
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        const bool whole = end != std::string_view::npos;
        if (!whole) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    const bool endsInLf = bytes.back() == '\n';

    // The columns by their names: a newer version may add some, an editor may move them.
    const std::vector<std::string_view> names = SplitCommas(lines[0]);
    std::array<int, kColumns> where{};
    where.fill(-1);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t c = 0; c < kColumns; ++c)
            if (names[i] == kNames[c] && where[c] < 0) where[c] = static_cast<int>(i);
    for (Column c : {kTime, kCounts, kCpm, kCpmLow, kCpmHigh, kUsv, kUsvLow, kUsvHigh}) {
        if (where[c] < 0) {
            problem(K::NotDataFile, 1, Quote(lines[0]));
            return file;
        }
    }
    file.readable = true;
    if (names.size() > kColumns) problem(K::NewerColumns, 1, {}, names.size() - kColumns);

    const size_t wanted = names.size();
    for (size_t n = 1; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.empty()) continue;
        const bool last = n + 1 == lines.size() && !endsInLf;
        // Every row is written whole with its line feed: a last line without one was cut off.
        if (last) {
            problem(K::CutShort, n + 1);
            continue;
        }
        const std::vector<std::string_view> f = SplitCommas(line);
        if (f.size() < wanted) {
            problem(K::TooFewColumns, n + 1);
            continue;
        }
        if (f.size() > wanted) {
            problem(K::TooManyColumns, n + 1);
            continue;
        }
        DataRow r;
        const auto time = ParseFileTime(f[static_cast<size_t>(where[kTime])]);
        if (!time) {
            problem(K::BadTime, n + 1, Quote(f[static_cast<size_t>(where[kTime])]));
            continue;
        }
        r.time = *time;
        bool ok = true;
        std::string bad;
        auto number = [&](Column c, double& v) {
            const std::string_view s = f[static_cast<size_t>(where[c])];
            if (!ok || ReadNumber(s, v)) return;
            ok = false;
            bad = std::string(kNames[c]) + " " + Quote(s);
        };
        int64_t counts = 0;
        if (!ReadInt(f[static_cast<size_t>(where[kCounts])], counts) || counts < 0) {
            ok = false;
            bad = "counts " + Quote(f[static_cast<size_t>(where[kCounts])]);
        }
        r.counts = counts;
        number(kCpm, r.cpm);
        number(kCpmLow, r.cpmLow);
        number(kCpmHigh, r.cpmHigh);
        number(kUsv, r.usvH);
        number(kUsvLow, r.usvHLow);
        number(kUsvHigh, r.usvHHigh);
        if (ok && where[kMinute] >= 0) {
            int64_t minute = 0;
            if (ReadInt(f[static_cast<size_t>(where[kMinute])], minute))
                r.minute = static_cast<int>(minute);
        }
        if (ok && where[kCpmCorrected] >= 0) {
            double v = 0;
            if (ReadNumber(f[static_cast<size_t>(where[kCpmCorrected])], v))
                r.cpmDeadTimeCorrected = v;
        }
        if (!ok) {
            problem(K::BadNumber, n + 1, bad);
            continue;
        }
        file.rows.push_back(r);
    }
    if (skipped > 0) file.problems.push_back({K::More, 0, skipped, {}});
    if (file.rows.empty()) file.problems.push_back({K::NoRows, 0, 0, {}});
    return file;
}

DataFile ReadDataFile(const std::string& path) {
    DataFile failed;
    failed.path = path;
    // Read-only, and never waiting on a pipe someone left under a data file's name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failed.problems.push_back({DataProblem::Kind::CannotOpen, 0, 0, std::strerror(errno)});
        return failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        failed.problems.push_back({DataProblem::Kind::NotPlainFile, 0, 0, {}});
        return failed;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxBytes) {
        ::close(fd);
        failed.problems.push_back({DataProblem::Kind::TooLarge, 0, 0, {}});
        return failed;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank while it was read is taken as far as it went.
    bytes.resize(got);
    return ParseDataFile(bytes, path);
}

}  // namespace vx
