#include "history/data_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vx {

namespace {

// A day of minutes is 1440 rows of under 100 bytes; far larger is no data file of ours.
constexpr size_t kMaxBytes = 64u << 20;
constexpr size_t kProblemsShown = 8;
// A row is under 200 bytes and the header under 200: a longer line is no line of ours.
constexpr size_t kMaxLineBytes = 4096;
constexpr size_t kReadChunkBytes = 256u << 10;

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
    kGap,
    kColumns
};
constexpr std::array<std::string_view, kColumns> kNames = {
    "time",  "minute",    "counts",     "cpm",  "cpm_low", "cpm_high", "cpm_dead_time_corrected",
    "usv_h", "usv_h_low", "usv_h_high", "gap_s"};

// At most `most` fields: the rest of the line is not looked at.
std::vector<std::string_view> SplitCommas(std::string_view line,
                                          size_t most = static_cast<size_t>(-1)) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (fields.size() < most) {
        const size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return fields;
}

bool ReadInt(std::string_view s, int64_t& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// '.' is the decimal point whatever the locale: from_chars never looks at it. "inf" and "nan"
// are no measurement (and would leave a plot without a scale).
bool ReadNumber(std::string_view s, double& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(v);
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

namespace {

// The rows of a data file, one line at a time: nothing of a line is kept once it is read, so a
// file of 64 MiB of line feeds or commas costs no more than its rows.
class RowReader {
  public:
    explicit RowReader(std::string path) { file_.path = std::move(path); }

    // One line without its line end; `whole`: a line feed ended it; `tooLong`: only the first
    // kMaxLineBytes of it are in `line`. False once the rest of the file is of no use.
    bool Line(std::string_view line, bool whole, bool tooLong);
    DataFile Finish(bool empty);

  private:
    using K = DataProblem::Kind;
    void Problem(K kind, size_t line, std::string detail = {}, size_t count = 0) {
        if (file_.problems.size() < kProblemsShown)
            file_.problems.push_back({kind, line, count, std::move(detail)});
        else
            ++skipped_;
    }
    bool Header(std::string_view line);
    void Row(std::string_view line);

    DataFile file_;
    size_t lineNumber_ = 0;
    size_t skipped_ = 0;
    size_t wanted_ = 0;
    std::array<int, kColumns> where_{};
};

bool RowReader::Line(std::string_view line, bool whole, bool tooLong) {
    ++lineNumber_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber_ == 1) return Header(line);
    if (line.empty()) return true;
    // Every row is written whole with its line feed: a last line without one was cut off.
    if (!whole) {
        Problem(K::CutShort, lineNumber_);
    } else if (tooLong) {
        Problem(K::LineTooLong, lineNumber_);
    } else {
        Row(line);
    }
    return true;
}

bool RowReader::Header(std::string_view line) {
    // The columns by their names: a newer version may add some, an editor may move them.
    const std::vector<std::string_view> names = SplitCommas(line);
    where_.fill(-1);
    size_t unknown = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        bool known = false;
        for (size_t c = 0; c < kColumns; ++c) {
            if (names[i] != kNames[c]) continue;
            known = true;
            if (where_[c] < 0) where_[c] = static_cast<int>(i);
        }
        if (!known) ++unknown;
    }
    for (Column c : {kTime, kCounts, kCpm, kCpmLow, kCpmHigh, kUsv, kUsvLow, kUsvHigh}) {
        if (where_[c] < 0) {
            Problem(K::NotDataFile, 1, Quote(line));
            return false;
        }
    }
    file_.readable = true;
    if (unknown > 0) Problem(K::NewerColumns, 1, {}, unknown);
    wanted_ = names.size();
    return true;
}

void RowReader::Row(std::string_view line) {
    const size_t n = lineNumber_;
    // One field more than wanted is enough to tell a row of too many.
    const std::vector<std::string_view> f = SplitCommas(line, wanted_ + 1);
    if (f.size() < wanted_) {
        Problem(K::TooFewColumns, n);
        return;
    }
    if (f.size() > wanted_) {
        Problem(K::TooManyColumns, n);
        return;
    }
    const auto field = [&](Column c) { return f[static_cast<size_t>(where_[c])]; };
    DataRow r;
    const auto time = ParseFileTime(field(kTime));
    if (!time) {
        Problem(K::BadTime, n, Quote(field(kTime)));
        return;
    }
    r.time = *time;
    bool ok = true;
    std::string bad;
    auto number = [&](Column c, double& v) {
        if (!ok || ReadNumber(field(c), v)) return;
        ok = false;
        bad = std::string(kNames[c]) + " " + Quote(field(c));
    };
    int64_t counts = 0;
    if (!ReadInt(field(kCounts), counts) || counts < 0) {
        ok = false;
        bad = "counts " + Quote(field(kCounts));
    }
    r.counts = counts;
    number(kCpm, r.cpm);
    number(kCpmLow, r.cpmLow);
    number(kCpmHigh, r.cpmHigh);
    number(kUsv, r.usvH);
    number(kUsvLow, r.usvHLow);
    number(kUsvHigh, r.usvHHigh);
    if (ok && where_[kMinute] >= 0) {
        int64_t minute = 0;
        if (ReadInt(field(kMinute), minute)) r.minute = static_cast<int>(minute);
    }
    if (ok && where_[kCpmCorrected] >= 0) {
        double v = 0;
        if (ReadNumber(field(kCpmCorrected), v)) r.cpmDeadTimeCorrected = v;
    }
    if (ok && where_[kGap] >= 0) {
        double v = 0;
        if (ReadNumber(field(kGap), v) && v >= 0) r.gapSeconds = v;
    }
    if (!ok) {
        Problem(K::BadNumber, n, bad);
        return;
    }
    file_.rows.push_back(r);
}

DataFile RowReader::Finish(bool empty) {
    if (empty) {
        Problem(K::Empty, 0);
        return std::move(file_);
    }
    if (!file_.readable) return std::move(file_);
    if (skipped_ > 0) file_.problems.push_back({K::More, 0, skipped_, {}});
    if (file_.rows.empty()) file_.problems.push_back({K::NoRows, 0, 0, {}});
    file_.rows.shrink_to_fit();
    return std::move(file_);
}

// Cuts bytes that come in pieces into lines for a RowReader, keeping at most kMaxLineBytes of a
// line that has not ended yet.
class LineCutter {
  public:
    explicit LineCutter(RowReader& reader) : reader_(reader) {}

    // False once the reader wants no more.
    bool Take(std::string_view bytes) {
        if (!started_) {
            started_ = true;
            if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        }
        any_ = any_ || !bytes.empty();
        while (!bytes.empty() && going_) {
            const size_t lf = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, lf);
            const size_t room = kMaxLineBytes - std::min(kMaxLineBytes, pending_.size());
            if (piece.size() > room) tooLong_ = true;
            if (lf == std::string_view::npos) {
                pending_.append(piece.substr(0, room));
                return going_;
            }
            if (pending_.empty() && !tooLong_) {
                going_ = reader_.Line(piece, true, false);
            } else {
                pending_.append(piece.substr(0, room));
                going_ = reader_.Line(pending_, true, tooLong_);
            }
            pending_.clear();
            tooLong_ = false;
            bytes.remove_prefix(lf + 1);
        }
        return going_;
    }
    DataFile Finish(RowReader& reader) {
        if (going_ && (!pending_.empty() || tooLong_)) reader.Line(pending_, false, tooLong_);
        return reader.Finish(!any_);
    }

  private:
    RowReader& reader_;
    std::string pending_;
    bool tooLong_ = false;
    bool started_ = false;
    bool any_ = false;
    bool going_ = true;
};

}  // namespace

DataFile ParseDataFile(std::string_view bytes, std::string path) {
    RowReader reader(std::move(path));
    LineCutter cutter(reader);
    cutter.Take(bytes);
    return cutter.Finish(reader);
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
    // In pieces: only the rows stay, never the file's bytes.
    RowReader reader(path);
    LineCutter cutter(reader);
    std::vector<char> chunk(kReadChunkBytes);
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<uint64_t>(n);
        // A file that grew while it was read is taken as far as it was when opened.
        if (total > kMaxBytes) break;
        if (!cutter.Take(std::string_view(chunk.data(), static_cast<size_t>(n)))) break;
    }
    ::close(fd);
    // A file that shrank while it was read is taken as far as it went.
    return cutter.Finish(reader);
}

}  // namespace vx
